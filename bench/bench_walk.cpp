// Times "Add All PDF File(s) In Folder" on a tree of 1,000 folders and 100,000 small files (a tenth
// of them .pdf) against `find TREE -iname '*.pdf'`, and reports the longest time the window's
// event loop went without running and the peak memory with 100,000 rows in the list.
//
// Usage: bench_walk [folder]   (the tree is built in the folder, or in a temporary one, and kept
// there for the next run when a folder is given)

#include "app/Form1.h"
#include "filelist/FileListView.h"
#include "fs/FolderWalker.h"
#include "support/FormFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

namespace {

constexpr int kFilesPerFolder = 100;

// 1 + 9 + 90 + 900 folders: the start folder and three levels beneath it.
int buildTree(const QString& root) {
    QStringList folders{root};
    QStringList level{root};
    for (int width : {9, 10, 10}) {
        QStringList next;
        for (const QString& parent : std::as_const(level))
            for (int i = 0; i < width; ++i)
                next.append(parent + QStringLiteral("/folder%1").arg(i));
        folders += next;
        level = next;
    }
    QDir().mkpath(root);
    int files = 0;
    for (const QString& folder : std::as_const(folders)) {
        const QByteArray native = QFile::encodeName(folder);
        ::mkdir(native.constData(), 0755);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            const QByteArray name =
                native + "/file" + QByteArray::number(i) + (i % 10 == 0 ? ".pdf" : ".txt");
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                (void)::write(fd, "%PDF-1.4\n", 9);
                ::close(fd);
                ++files;
            }
        }
    }
    std::printf("tree: %lld folders, %d files in %s\n", static_cast<long long>(folders.size()),
                files, qPrintable(root));
    return files;
}

// Records the longest stretch between two runs of the event loop while it is armed.
class LoopWatch {
public:
    LoopWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stopMs() {
        tick();
        m_timer.stop();
        return static_cast<double>(m_longest) / 1e6;
    }

private:
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

double findMs(const QString& root, qint64* matches) {
    QProcess find;
    if (!matches)
        find.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    find.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), QStringLiteral("*.pdf")});
    find.waitForFinished(-1);
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (matches)
        *matches = find.readAllStandardOutput().count('\n');
    return ms;
}

struct CommandRun {
    double ms = 0;
    double longestGapMs = 0;
    int rows = 0;
};

// One click of "Add All PDF File(s) In Folder" on a shown window, answered by script.
CommandRun runCommand(test::FormFixture& fixture, const QString& root, const QString& extension) {
    Form1& form = fixture.form();
    form.ListView1->clear();
    QCoreApplication::processEvents();
    fixture.dialogs.inputAnswers.enqueue(extension);
    fixture.dialogs.folderAnswers.enqueue(root);
    LoopWatch watch;
    QElapsedTimer clock;
    watch.start();
    clock.start();
    form.PushButton4_Click();
    CommandRun run;
    run.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    run.longestGapMs = watch.stopMs();
    run.rows = form.ListView1->count();
    QCoreApplication::processEvents();
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir temporary;
    QString root = temporary.path() + QStringLiteral("/tree");
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1)
        root = QDir(arguments.at(1)).absolutePath() + QStringLiteral("/tree");
    if (!QFileInfo::exists(root + QStringLiteral("/folder8/folder9/folder9")))
        buildTree(root);

    test::FormFixture fixture;
    Form1& form = fixture.load();
    form.show();
    QCoreApplication::processEvents();

    qint64 expected = 0;
    findMs(root, &expected); // warms the cache and counts the matches
    std::vector<double> finds;
    std::vector<double> commands;
    std::vector<double> gaps;
    int rows = 0;
    for (int round = 0; round < 5; ++round) {
        finds.push_back(findMs(root, nullptr));
        const CommandRun run = runCommand(fixture, root, QStringLiteral("pdf"));
        commands.push_back(run.ms);
        gaps.push_back(run.longestGapMs);
        rows = run.rows;
    }

    // The walk alone, for the record.
    LoopWatch walkWatch;
    QStringList folders{root + QLatin1Char('/')};
    QElapsedTimer walkClock;
    walkWatch.start();
    walkClock.start();
    GetSubDirectories2016(fixture.dialogs, folders, true, &form);
    const double walkMs = static_cast<double>(walkClock.nsecsElapsed()) / 1e6;
    const double walkGapMs = walkWatch.stopMs();

    const CommandRun all = runCommand(fixture, root, QStringLiteral("*"));
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;

    const double ratio = median(commands) / median(finds);
    std::printf("find -iname '*.pdf': %lld matches, median %.1f ms (runs:", expected,
                median(finds));
    for (double ms : finds)
        std::printf(" %.1f", ms);
    std::printf(")\n");
    std::printf("Orvane walk + list (pdf): %d rows, median %.1f ms (runs:", rows, median(commands));
    for (double ms : commands)
        std::printf(" %.1f", ms);
    std::printf(")\n");
    std::printf("ratio Orvane / find: %.2f (goal <= 3)%s\n", ratio, ratio <= 3 ? "" : "  MISSED");
    const double worstGap = *std::max_element(gaps.begin(), gaps.end());
    std::printf("longest event-loop gap, pdf runs: %.1f ms (goal <= 100)%s\n", worstGap,
                worstGap <= 100 ? "" : "  MISSED");
    std::printf("walk alone: %lld folders in %.1f ms, longest gap %.1f ms\n",
                static_cast<long long>(folders.size()), walkMs, walkGapMs);
    std::printf("Orvane walk + list (*): %d rows in %.1f ms, longest gap %.1f ms%s\n", all.rows,
                all.ms, all.longestGapMs, all.longestGapMs <= 100 ? "" : "  MISSED");
    std::printf("peak memory with %d rows: %.1f MB (goal < 150)%s\n", all.rows, peakMb,
                peakMb < 150 ? "" : "  MISSED");
    const bool complete = rows == expected && all.rows == 100000;
    if (!complete)
        std::printf("row counts do not match the tree\n");
    return complete ? 0 : 1;
}
