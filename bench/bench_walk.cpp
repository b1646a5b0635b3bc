// Times "Add All PDF File(s) In Folder" on a tree of 1,000 folders and 100,000 small files (a tenth
// of them .pdf) against `find TREE -iname '*.pdf'`: the window's command from the click until it
// is idle again, and the file collector alone on this thread. Reports the longest time the
// window's event loop went without a turn and the peak memory with every file in the list.
//
// Usage: bench_walk [--files N] [--levels N] [--rounds N] [folder]
//   --files: files per folder (100); --levels: levels below the start folder, 1 to 3 (3, which
//   makes 1 + 9 + 90 + 900 folders); --rounds: timed rounds (5). The tree is built in `folder`
//   and kept there for the next run, or in a temporary folder.

#include "BenchTools.h"

#include "base/ReportPlaces.h"
#include "filelist/FileCollector.h"
#include "filelist/FileListView.h"
#include "fs/FolderWalker.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::bench;

namespace {

struct Tree {
    QString root;
    int folders = 0;
    int files = 0;
    int pdfs = 0;
};

// The start folder and `levels` levels beneath it, 9, then 10, then 10 folders wide; a tenth of
// each folder's files are .pdf.
QStringList treeFolders(const QString& root, int levels) {
    QStringList folders{root};
    QStringList level{root};
    const int widths[] = {9, 10, 10};
    for (int depth = 0; depth < levels; ++depth) {
        QStringList next;
        for (const QString& parent : std::as_const(level))
            for (int i = 0; i < widths[depth]; ++i)
                next.append(parent + QStringLiteral("/folder%1").arg(i));
        folders += next;
        level = next;
    }
    return folders;
}

bool isPdfFile(int index) {
    return index % 10 == 0;
}

Tree treeShape(const QString& root, int levels, int filesPerFolder) {
    const int folders = static_cast<int>(treeFolders(root, levels).size());
    int pdfs = 0;
    for (int i = 0; i < filesPerFolder; ++i)
        pdfs += isPdfFile(i) ? 1 : 0;
    return {root, folders, folders * filesPerFolder, folders * pdfs};
}

// Written with plain system calls: building 100,000 files through Qt would take longer than the
// benchmark itself. False when a file could not be made.
bool buildTree(const QString& root, int levels, int filesPerFolder) {
    QDir().mkpath(root);
    for (const QString& folder : treeFolders(root, levels)) {
        const QByteArray native = QFile::encodeName(folder);
        ::mkdir(native.constData(), 0755);
        for (int i = 0; i < filesPerFolder; ++i) {
            const QByteArray name =
                native + "/file" + QByteArray::number(i) + (isPdfFile(i) ? ".pdf" : ".txt");
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                return false;
            const bool written = ::write(fd, "%PDF-1.4\n", 9) == 9;
            ::close(fd);
            if (!written)
                return false;
        }
    }
    return true;
}

double findMs(const QString& root, qint64* matches) {
    QProcess find;
    if (!matches)
        find.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    find.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), QStringLiteral("*.pdf")});
    find.waitForFinished(-1);
    const double ms = millisecondsSince(clock);
    if (matches)
        *matches = find.readAllStandardOutput().count('\n');
    return ms;
}

struct CommandRun {
    double ms = 0;
    double longestGapMs = 0;
    int rows = 0;
};

// One click of "Add All PDF File(s) In Folder" on the shown window, answered by script, until the
// window is idle and the rows are painted.
CommandRun addAll(test::WindowFixture& fixture, const QString& root, const QString& extension) {
    MainWindow& window = fixture.window();
    const test::Controls ui = fixture.controls();
    ui.clearButton->click();
    QCoreApplication::processEvents();
    fixture.dialogs.inputAnswers.enqueue(extension);
    fixture.dialogs.folderAnswers.enqueue(root);
    LoopWatch watch;
    QElapsedTimer clock;
    watch.start();
    clock.start();
    ui.addFolderButton->click();
    const bool idle = runUntilIdle(window);
    QCoreApplication::processEvents();
    CommandRun run{millisecondsSince(clock), watch.stopMs(), ui.fileList->count()};
    if (!idle)
        std::fprintf(stderr, "the window did not become idle\n");
    if (!fixture.dialogs.messageTexts().isEmpty())
        std::fprintf(stderr, "unexpected boxes: %s\n",
                     qPrintable(fixture.dialogs.messageTexts().join(QStringLiteral(" | "))));
    fixture.dialogs.clear();
    return run;
}

// The file collector alone, on this thread, as the window's worker runs it.
CommandRun collectAlone(const QString& root) {
    FileCollector::Request request;
    request.entries = {{root, FileCollector::Entry::Folder}};
    request.pattern = QStringLiteral("*.pdf");
    request.listingPlace = places::AddFolder;
    const ReportSink reports = [](const QString& place, const QString& description, int line) {
        std::fprintf(stderr, "report: %s at line %d: %s\n", qPrintable(place), line,
                     qPrintable(description));
    };
    CommandRun run;
    QElapsedTimer clock;
    clock.start();
    FileCollector::collect(request, reports, [&](QStringList paths, const QString&) {
        run.rows += static_cast<int>(paths.size());
    });
    run.ms = millisecondsSince(clock);
    return run;
}

void printRuns(const std::vector<double>& values) {
    std::printf(" (runs:");
    for (double ms : values)
        std::printf(" %.1f", ms);
    std::printf(")\n");
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption filesOption(QStringLiteral("files"),
                                         QStringLiteral("Files per folder (100)."),
                                         QStringLiteral("n"), QStringLiteral("100"));
    const QCommandLineOption levelsOption(QStringLiteral("levels"),
                                          QStringLiteral("Levels below the start folder (3)."),
                                          QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"),
                                          QStringLiteral("Timed rounds (5)."), QStringLiteral("n"),
                                          QStringLiteral("5"));
    parser.addOptions({filesOption, levelsOption, roundsOption});
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("Where the tree is built and kept."));
    parser.process(app);
    const int filesPerFolder = std::max(1, parser.value(filesOption).toInt());
    const int levels = std::clamp(parser.value(levelsOption).toInt(), 1, 3);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());

    QTemporaryDir temporary;
    QString base = temporary.path();
    if (!parser.positionalArguments().isEmpty())
        base = QDir(parser.positionalArguments().constFirst()).absolutePath();
    // The shape is in the name, so a kept tree is only reused for the same sizes.
    const QString root = base + QStringLiteral("/tree-%1x%2").arg(levels).arg(filesPerFolder);
    const QString done = root + QStringLiteral(".complete");
    // A tree is kept only once it is complete.
    if (!QFileInfo::exists(done)) {
        if (!buildTree(root, levels, filesPerFolder)) {
            std::fprintf(stderr, "could not build the tree in %s\n", qPrintable(root));
            return 1;
        }
        QFile mark(done);
        if (!mark.open(QIODevice::WriteOnly))
            return 1;
    }
    const Tree tree = treeShape(root, levels, filesPerFolder);
    std::printf("tree: %d folders, %d files, %d of them .pdf, in %s\n", tree.folders, tree.files,
                tree.pdfs, qPrintable(root));

    test::WindowFixture fixture;
    fixture.load();
    fixture.window().show();
    QCoreApplication::processEvents();

    qint64 expected = 0;
    findMs(root, &expected); // warms the cache and counts the matches
    std::vector<double> finds;
    std::vector<double> commands;
    std::vector<double> collects;
    double longestGap = 0;
    int rows = 0;
    int collected = 0;
    for (int round = 0; round < rounds; ++round) {
        finds.push_back(findMs(root, nullptr));
        const CommandRun command = addAll(fixture, root, QStringLiteral("pdf"));
        commands.push_back(command.ms);
        longestGap = std::max(longestGap, command.longestGapMs);
        rows = command.rows;
        const CommandRun alone = collectAlone(root);
        collects.push_back(alone.ms);
        collected = alone.rows;
    }

    // The folder walk by itself, for the record: how much of the time is spent listing files.
    QStringList folders{root + QLatin1Char('/')};
    QElapsedTimer walkClock;
    walkClock.start();
    walkSubFolders(fixture.dialogs, folders, true, &fixture.window());
    const double walkMs = millisecondsSince(walkClock);

    // Every file into the list, for the memory a full list takes.
    const CommandRun all = addAll(fixture, root, QStringLiteral("*"));
    const double peakMiB = peakMemoryMiB();

    const double findMedian = median(finds);
    const double commandRatio = median(commands) / findMedian;
    std::printf("\n%-34s %8s %12s %8s\n", "", "rows", "median ms", "ratio");
    std::printf("%-34s %8lld %12.1f %8s", "find -iname '*.pdf'", expected, findMedian, "1.00");
    printRuns(finds);
    std::printf("%-34s %8d %12.1f %8.2f", "window, Add All (pdf)", rows, median(commands),
                commandRatio);
    printRuns(commands);
    std::printf("%-34s %8d %12.1f %8.2f", "FileCollector::collect() (pdf)", collected,
                median(collects), median(collects) / findMedian);
    printRuns(collects);
    std::printf("%-34s %8lld %12.1f\n", "walkSubFolders() alone (folders)",
                static_cast<long long>(folders.size()), walkMs);
    std::printf("%-34s %8d %12.1f\n\n", "window, Add All (*)", all.rows, all.ms);

    std::printf("ratio window / find: %.2f (goal <= 3)%s\n", commandRatio,
                commandRatio <= 3 ? "" : "  MISSED");
    std::printf("longest event-loop gap, window runs (pdf): %.1f ms (goal <= 100)%s\n", longestGap,
                longestGap <= 100 ? "" : "  MISSED");
    std::printf("longest event-loop gap, window run (*): %.1f ms%s\n", all.longestGapMs,
                all.longestGapMs <= 100 ? "" : "  MISSED");
    std::printf("peak memory with %d rows: %.1f MiB (goal < 150)%s\n", all.rows, peakMiB,
                peakMiB < 150 ? "" : "  MISSED");
    const bool complete = rows == expected && collected == expected && all.rows == tree.files;
    if (!complete)
        std::printf("row counts do not match the tree\n");
    return complete ? 0 : 1;
}
