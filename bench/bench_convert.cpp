// Converts the same one-page PDFs through Orvane's batch run and through a plain sequential shell
// loop of pdftops, round after round, and prints both times, their ratio, the longest time the
// event loop went without a turn during the batch run, and the peak memory. With --window the
// same files also go through the window (Start Converting, answers scripted), so the three can
// be compared. Goal: the batch run takes at most 1.05 times the shell loop.
//
// Usage: bench_convert [--window] [files] [rounds]   (200 files, 5 rounds)

#include "BenchTools.h"

#include "convert/BatchConversion.h"
#include "convert/ResultPath.h"
#include "filelist/FileListView.h"
#include "support/PdfMaker.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>

using namespace orvane;
using namespace orvane::bench;
using namespace orvane::test;

namespace {

struct Timing {
    double seconds = 0;
    double longestGapMs = 0;
    double cpuSeconds = 0; // Orvane's own processor time, the converter's not included
};

int countResults(const QString& folder) {
    return static_cast<int>(QDir(folder).entryList({QStringLiteral("*.ps")}, QDir::Files).size());
}

void emptyFolder(const QString& folder) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

double cpuSeconds() {
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    return static_cast<double>(self.ru_utime.tv_sec + self.ru_stime.tv_sec) +
           static_cast<double>(self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6;
}

Timing shellLoop(const QString& converter, const QString& in, const QString& out) {
    // Parameter expansion only, so the loop starts nothing but the converter.
    const QString loop = QStringLiteral(
        "for f in \"$1\"/*.pdf; do b=${f##*/}; \"$0\" \"$f\" \"$2/${b%.pdf}.ps\"; done");
    QElapsedTimer clock;
    clock.start();
    QProcess shell;
    shell.setProcessChannelMode(QProcess::ForwardedChannels);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), loop, converter, in, out});
    shell.waitForFinished(-1);
    return {secondsSince(clock), 0, 0};
}

// The engine alone: one BatchConversion over the files, run by the event loop to its end.
Timing batchRun(const QString& converter, const QStringList& sources, const QString& out) {
    const double cpuBefore = cpuSeconds();
    LoopWatch watch;
    QElapsedTimer clock;
    watch.start();
    clock.start();
    QList<ConversionJob> jobs;
    jobs.reserve(sources.size());
    for (const QString& source : sources)
        jobs.append({source, resultPath(source, SaveTarget::OutputFolder, out), false});
    BatchConversion run(converter, std::move(jobs));
    run.setReportSink([](const QString& place, const QString& description, int line) {
        std::fprintf(stderr, "report: %s at line %d: %s\n", qPrintable(place), line,
                     qPrintable(description));
    });
    int failed = 0;
    QObject::connect(&run, &BatchConversion::fileFinished,
                     [&](int, Outcome outcome, const QString&) {
                         if (outcome != Outcome::Converted)
                             ++failed;
                     });
    QEventLoop loop;
    QObject::connect(&run, &BatchConversion::finished, &loop, &QEventLoop::quit);
    run.start();
    loop.exec();
    Timing timing{secondsSince(clock), watch.stopMs(), cpuSeconds() - cpuBefore};
    if (failed > 0)
        std::fprintf(stderr, "batch run: %d files gave no result\n", failed);
    return timing;
}

// The same files through the window: the list filled, "Save results to this folder", Start.
Timing windowRun(WindowFixture& fixture, const QStringList& sources, const QString& out) {
    MainWindow& window = fixture.window();
    const Controls ui = fixture.controls();
    ui.clearButton->click();
    window.addFiles(sources);
    ui.saveToFolderOption->setChecked(true);
    ui.outputFolderEdit->setText(out);
    fixture.dialogs.clear();
    QCoreApplication::processEvents();

    const double cpuBefore = cpuSeconds();
    LoopWatch watch;
    QElapsedTimer clock;
    watch.start();
    clock.start();
    ui.convertButton->click();
    const bool ended = runUntilIdle(window);
    Timing timing{secondsSince(clock), watch.stopMs(), cpuSeconds() - cpuBefore};
    if (!ended)
        std::fprintf(stderr, "the window's run did not end\n");
    if (fixture.dialogs.messageTexts() != QStringList{QStringLiteral("Done.")})
        std::fprintf(stderr, "unexpected boxes: %s\n",
                     qPrintable(fixture.dialogs.messageTexts().join(QStringLiteral(" | "))));
    return timing;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption windowOption(
        QStringLiteral("window"), QStringLiteral("Also time the files through the window."));
    parser.addOption(windowOption);
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("PDFs (200)"));
    parser.addPositionalArgument(QStringLiteral("rounds"), QStringLiteral("Rounds (5)"));
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    const int files = args.size() > 0 ? std::max(1, args.at(0).toInt()) : 200;
    const int rounds = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 5;
    const bool throughWindow = parser.isSet(windowOption);

    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    const QString outShell = work.filePath(QStringLiteral("out-shell"));
    const QString outBatch = work.filePath(QStringLiteral("out-batch"));
    const QString outWindow = work.filePath(QStringLiteral("out-window"));
    QDir().mkpath(in);
    // One PDF drawn, the rest copies: the converter's work is the same for each.
    const QString first = in + QStringLiteral("/page-000.pdf");
    if (!makePdf(first, 1)) {
        std::fprintf(stderr, "Ghostscript could not make the PDF\n");
        return 1;
    }
    QStringList sources{first};
    for (int i = 1; i < files; ++i) {
        sources.append(in + QStringLiteral("/page-%1.pdf").arg(i, 3, 10, QLatin1Char('0')));
        QFile::copy(first, sources.constLast());
    }

    WindowFixture fixture;
    fixture.layConverter();
    const QString converter = fixture.programFolder() + QStringLiteral("/pdftops");
    if (throughWindow) {
        fixture.load();
        fixture.window().show();
    }

    // One untimed pass of each warms the file cache and the converter's libraries.
    emptyFolder(outShell);
    shellLoop(converter, in, outShell);
    emptyFolder(outBatch);
    batchRun(converter, sources.mid(0, 10), outBatch);
    if (throughWindow) {
        emptyFolder(outWindow);
        windowRun(fixture, sources.mid(0, 10), outWindow);
    }

    enum Contender { Shell, Batch, Window };
    const int contenders = throughWindow ? 3 : 2;
    std::printf("%5s %10s %10s %7s %8s", "round", "shell s", "batch s", "ratio", "gap ms");
    if (throughWindow)
        std::printf(" %10s %7s %8s", "window s", "ratio", "gap ms");
    std::printf("\n");

    Timing total[3];
    double longestGap[3] = {};
    for (int round = 1; round <= rounds; ++round) {
        emptyFolder(outShell);
        emptyFolder(outBatch);
        emptyFolder(outWindow);
        // Each round another one goes first, so a drift of the machine's speed favours none.
        Timing timing[3];
        for (int turn = 0; turn < contenders; ++turn) {
            switch ((round + turn) % contenders) {
            case Shell:
                timing[Shell] = shellLoop(converter, in, outShell);
                break;
            case Batch:
                timing[Batch] = batchRun(converter, sources, outBatch);
                break;
            case Window:
                timing[Window] = windowRun(fixture, sources, outWindow);
                break;
            }
        }
        if (countResults(outShell) != files || countResults(outBatch) != files ||
            (throughWindow && countResults(outWindow) != files)) {
            std::fprintf(stderr, "missing results: shell %d, batch %d, window %d of %d\n",
                         countResults(outShell), countResults(outBatch), countResults(outWindow),
                         files);
            return 1;
        }
        std::printf("%5d %10.3f %10.3f %7.3f %8.1f", round, timing[Shell].seconds,
                    timing[Batch].seconds, timing[Batch].seconds / timing[Shell].seconds,
                    timing[Batch].longestGapMs);
        if (throughWindow)
            std::printf(" %10.3f %7.3f %8.1f", timing[Window].seconds,
                        timing[Window].seconds / timing[Shell].seconds,
                        timing[Window].longestGapMs);
        std::printf("\n");
        for (int c = 0; c < contenders; ++c) {
            total[c].seconds += timing[c].seconds;
            total[c].cpuSeconds += timing[c].cpuSeconds;
            longestGap[c] = std::max(longestGap[c], timing[c].longestGapMs);
        }
        std::fflush(stdout);
    }
    std::printf("%5s %10.3f %10.3f %7.3f %8.1f", "all", total[Shell].seconds, total[Batch].seconds,
                total[Batch].seconds / total[Shell].seconds, longestGap[Batch]);
    if (throughWindow)
        std::printf(" %10.3f %7.3f %8.1f", total[Window].seconds,
                    total[Window].seconds / total[Shell].seconds, longestGap[Window]);
    std::printf("\n\n");

    const double perFile = 1000.0 / (files * rounds);
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    std::printf("files: %d, rounds: %d\n", files, rounds);
    std::printf("shell loop:  %.2f ms per file\n", total[Shell].seconds * perFile);
    std::printf("batch run:   %.2f ms per file, Orvane's own processor time %.2f ms per file\n",
                total[Batch].seconds * perFile, total[Batch].cpuSeconds * perFile);
    if (throughWindow)
        std::printf("window run:  %.2f ms per file, Orvane's own processor time %.2f ms per file\n",
                    total[Window].seconds * perFile, total[Window].cpuSeconds * perFile);
    const double ratio = total[Batch].seconds / total[Shell].seconds;
    std::printf("ratio of totals, batch / shell: %.3f (goal <= 1.05)%s\n", ratio,
                ratio <= 1.05 ? "" : "  MISSED");
    if (throughWindow)
        std::printf("ratio of totals, window / shell: %.3f\n",
                    total[Window].seconds / total[Shell].seconds);
    std::printf("longest event-loop gap: batch run %.1f ms", longestGap[Batch]);
    if (throughWindow)
        std::printf(", window run %.1f ms", longestGap[Window]);
    std::printf("\n");
    std::printf("peak memory: Orvane %.1f MiB, largest child %.1f MiB\n", peakMemoryMiB(),
                static_cast<double>(children.ru_maxrss) / 1024.0);
    return 0;
}
