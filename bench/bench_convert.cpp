// Converts the same PDFs round after round, side by side in one process: through a plain
// sequential shell loop of pdftops, through `xargs -P N pdftops` in list order and through
// Orvane's batch run with N parallel jobs. Prints each round's times, the totals, the ratios
// Orvane / loop and Orvane / xargs, the longest time the event loop went without a turn during
// the batch run and the peak memory. With --window the files also go through the window (Start
// Converting, answers scripted), told the jobs through its settings file.
//
// Sets: "one-page", copies of one one-page PDF; "manuals", about 120 manuals rendered from this
// machine's man pages of section 1, smallest first, then one much bigger manual at the end, so
// a run that starts files in list order ends with the big one running alone.
//
// Goals on 2 cores: one-page with 2 jobs at most 0.55 times the loop and 1.05 times xargs -P 2;
// manuals with 2 jobs at most 0.55 times the loop and faster than xargs -P 2; one job at most
// 1.05 times the loop.
//
// With --cli the files also go through `orvane --convert`, the built program started each round.
// Each batch run ends with one sync of the results' file system; its time is printed apart.
//
// With --big, a PDF of about 500 MB (the manuals' big one concatenated with qpdf, made once) is
// converted alone while the event loop is watched, and stopped after a few seconds: goals are a
// longest event-loop gap of at most 50 ms and a stop that takes effect within 1 s.
//
// With --unconfined the engine also runs with its converters outside their sandbox: the
// difference of the two ratios to the loop is what the sandbox costs (goal: at most 2 %).
//
// With --no-watch the engine's event loop is not watched: the watch's timer wakes the loop every
// millisecond, and that work, the bench's own, then stays out of Orvane's processor time.
//
// Usage: bench_convert [--set one-page|manuals] [--jobs N] [--files N] [--window] [--cli] [--big]
//        [--unconfined] [--no-watch] [rounds]
//   --jobs: converters at once (as many as cores); --files: one-page PDFs (200); rounds: 5.
//   The manuals are rendered once into a folder under /tmp and reused.

#include "BenchTools.h"

#include "convert/BatchConversion.h"
#include "convert/ResultPath.h"
#include "filelist/FileListView.h"
#include "support/PdfMaker.h"
#include "support/Processes.h"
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
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::bench;
using namespace orvane::test;

namespace {

struct Timing {
    double seconds = 0;
    double longestGapMs = 0;
    double cpuSeconds = 0;  // Orvane's own processor time, the converters' not included
    double syncSeconds = 0; // from the last file's end to the run's, the results' sync
};

// The files of one run in list order.
struct FileSet {
    QString name;
    QStringList sources;
    int pages = 0;
    QString big; // the manuals' big one, last in the list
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

// ---- The contenders ----

// Runs a program to its end, its output and errors on ours; the seconds it took.
double secondsOf(const QString& program, const QStringList& arguments) {
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    process.waitForFinished(-1);
    return secondsSince(clock);
}

Timing shellLoop(const QString& converter, const QStringList& sources, const QString& out) {
    // Parameter expansion only, so the loop starts nothing but the converter.
    const QString loop = QStringLiteral(
        "out=$1; shift; for f; do b=${f##*/}; \"$0\" \"$f\" \"$out/${b%.pdf}.ps\"; done");
    return {secondsOf(QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral("-c"), loop, converter, out} + sources),
            0, 0};
}

// Source and result, one pair per converter call, separated by NUL bytes for `xargs -0 -n 2`.
QByteArray xargsPairs(const QStringList& sources, const QString& out) {
    QByteArray pairs;
    for (const QString& source : sources) {
        pairs += QFile::encodeName(source) + '\0';
        pairs += QFile::encodeName(resultPath(source, SaveTarget::OutputFolder, out)) + '\0';
    }
    return pairs;
}

// The pairs come from a file written before the clock starts, so xargs alone is timed.
Timing xargsRun(const QString& converter, const QStringList& sources, const QString& out,
                int jobs) {
    const QString pairsFile = out + QStringLiteral(".pairs");
    QFile file(pairsFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(xargsPairs(sources, out)) < 0)
        std::fprintf(stderr, "could not write %s\n", qPrintable(pairsFile));
    file.close();
    return {secondsOf(QStringLiteral("xargs"),
                      {QStringLiteral("-0"), QStringLiteral("-n"), QStringLiteral("2"),
                       QStringLiteral("-P"), QString::number(jobs), QStringLiteral("-a"), pairsFile,
                       converter}),
            0, 0};
}

// Off with --no-watch.
bool watchEngineLoop = true;

// The engine alone: one BatchConversion over the files, run by the event loop to its end.
Timing batchRun(const QString& converter, const QStringList& sources, const QString& out,
                int parallelJobs, bool sandbox = true) {
    const double cpuBefore = cpuSeconds();
    LoopWatch watch;
    QElapsedTimer clock;
    if (watchEngineLoop)
        watch.start();
    clock.start();
    QList<ConversionJob> jobs;
    jobs.reserve(sources.size());
    for (const QString& source : sources)
        jobs.append({source, resultPath(source, SaveTarget::OutputFolder, out), false});
    BatchConversion run(converter, std::move(jobs));
    run.setParallelJobs(parallelJobs);
    run.setLimits({600, 2048, sandbox});
    run.setReportSink([](const QString& place, const QString& description, int line) {
        std::fprintf(stderr, "report: %s at line %d: %s\n", qPrintable(place), line,
                     qPrintable(description));
    });
    int failed = 0;
    qint64 lastEnd = 0;
    QObject::connect(&run, &BatchConversion::fileFinished,
                     [&](int, Outcome outcome, const QString&) {
                         lastEnd = clock.nsecsElapsed();
                         if (outcome != Outcome::Converted)
                             ++failed;
                     });
    QEventLoop loop;
    QObject::connect(&run, &BatchConversion::finished, &loop, &QEventLoop::quit);
    run.start();
    loop.exec();
    Timing timing{secondsSince(clock), watchEngineLoop ? watch.stopMs() : 0,
                  cpuSeconds() - cpuBefore, double(clock.nsecsElapsed() - lastEnd) / 1e9};
    if (failed > 0)
        std::fprintf(stderr, "batch run: %d files gave no result\n", failed);
    return timing;
}

// The same files through the command line: `orvane --convert -q -j N -o OUT FILE...`, the
// program started fresh each round, as a script would.
Timing commandLineRun(const QStringList& sources, const QString& out, int jobs) {
    QStringList arguments{QStringLiteral("--convert"), QStringLiteral("-q"), QStringLiteral("-j"),
                          QString::number(jobs),       QStringLiteral("-o"), out};
    arguments += sources;
    return {secondsOf(QStringLiteral(ORVANE_BINARY), arguments), 0, 0};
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

// ---- The one-page set ----

// One PDF drawn, the rest copies: the converter's work is the same for each.
std::optional<FileSet> onePageSet(const QString& folder, int files) {
    QDir().mkpath(folder);
    FileSet set{QStringLiteral("one-page"), {}, files, {}};
    for (int i = 0; i < files; ++i)
        set.sources.append(folder + QStringLiteral("/page-%1.pdf").arg(i, 3, 10, QLatin1Char('0')));
    if (!makePdf(set.sources.constFirst(), 1)) {
        std::fprintf(stderr, "Ghostscript could not make the PDF\n");
        return std::nullopt;
    }
    for (int i = 1; i < files; ++i)
        QFile::copy(set.sources.constFirst(), set.sources.at(i));
    return set;
}

// ---- The manuals set ----

constexpr int kManuals = 120;
constexpr int kBigParts = 6;
// The big one's share of the sequential time aimed at when it is made.
constexpr double kBigShare = 0.4;

struct Manual {
    QString file; // name in the set's folder
    int pages = 0;
};

bool manualToolsPresent() {
    const char* const tools[][2] = {
        {"man", "man-db"}, {"grops", "groff-base"}, {"ps2pdf", "ghostscript"}, {"qpdf", "qpdf"}};
    bool present = true;
    for (const auto& [tool, package] : tools) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is missing: apt-get install %s\n", tool, package);
            present = false;
        }
    }
    return present;
}

int pageCount(const QString& pdf) {
    QProcess qpdf;
    qpdf.setStandardErrorFile(QProcess::nullDevice());
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), pdf});
    if (!qpdf.waitForFinished(-1) || qpdf.exitCode() != 0)
        return 0;
    return qpdf.readAllStandardOutput().trimmed().toInt();
}

// `man -t PAGE | ps2pdf - PDF`; the number of pages, 0 when it gave none.
int renderManPage(const QString& page, const QString& pdf) {
    runTool(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("man -t \"$1\" 2>/dev/null | ps2pdf - \"$2\""),
             QStringLiteral("sh"), page, pdf});
    const int pages = pageCount(pdf);
    if (pages < 1)
        QFile::remove(pdf);
    return pages;
}

// The manual pages of section 1, each once (aliases lead to the same file).
QFileInfoList manPages(QDir::SortFlags order) {
    const QFileInfoList entries =
        QDir(QStringLiteral("/usr/share/man/man1")).entryInfoList(QDir::Files, order);
    QFileInfoList pages;
    QSet<QString> seen;
    for (const QFileInfo& entry : entries) {
        const QString file = entry.canonicalFilePath();
        if (!seen.contains(file)) {
            seen.insert(file);
            pages.append(entry);
        }
    }
    return pages;
}

QString pdfNameFor(const QFileInfo& page) {
    QString name = page.fileName();
    if (name.endsWith(QStringLiteral(".gz")))
        name.chop(3);
    return name + QStringLiteral(".pdf");
}

// The first `count` pages in name order that render to at least one page, smallest file first.
QList<Manual> renderManuals(const QFileInfoList& pages, const QString& folder, int count) {
    QList<Manual> manuals;
    for (const QFileInfo& page : pages) {
        if (manuals.size() == count)
            break;
        const QString file = pdfNameFor(page);
        const int pageTotal = renderManPage(page.filePath(), folder + QLatin1Char('/') + file);
        if (pageTotal > 0)
            manuals.append({file, pageTotal});
    }
    const QDir dir(folder);
    std::stable_sort(manuals.begin(), manuals.end(), [&](const Manual& a, const Manual& b) {
        return QFileInfo(dir.filePath(a.file)).size() < QFileInfo(dir.filePath(b.file)).size();
    });
    return manuals;
}

QStringList pathsOf(const QList<Manual>& manuals, const QString& folder) {
    QStringList paths;
    for (const Manual& manual : manuals)
        paths.append(folder + QLatin1Char('/') + manual.file);
    return paths;
}

// The biggest manual pages, each timed alone, taken in turn until their times add up to
// `target` seconds: that many pages, one after another, make the big one.
QStringList bigManualParts(const QString& converter, const QString& folder, const QString& scratch,
                           double target) {
    const QString parts = folder + QStringLiteral("/parts");
    QDir().mkpath(parts);
    QStringList rendered;
    std::vector<double> seconds;
    for (const QFileInfo& page : manPages(QDir::Size)) {
        if (rendered.size() == kBigParts)
            break;
        const QString pdf = parts + QLatin1Char('/') + pdfNameFor(page);
        if (renderManPage(page.filePath(), pdf) == 0)
            continue;
        emptyFolder(scratch);
        shellLoop(converter, {pdf}, scratch); // warms the converter's libraries
        rendered.append(pdf);
        seconds.push_back(shellLoop(converter, {pdf}, scratch).seconds);
    }
    QStringList chosen;
    for (double sum = 0; sum < target && !rendered.isEmpty();) {
        const auto next = static_cast<qsizetype>(chosen.size() % rendered.size());
        chosen.append(rendered.at(next));
        sum += seconds.at(static_cast<size_t>(next));
    }
    return chosen;
}

bool concatenatePdfs(const QStringList& parts, const QString& target) {
    QStringList arguments{QStringLiteral("--empty"), QStringLiteral("--pages")};
    arguments << parts << QStringLiteral("--") << target;
    runTool(QStringLiteral("qpdf"), arguments); // exit code 3 is warnings only
    return pageCount(target) > 0;
}

void writeManualList(const QString& folder, const QList<Manual>& manuals) {
    QFile file(folder + QStringLiteral("/list.txt"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const Manual& manual : manuals)
        file.write(QByteArray::number(manual.pages) + '\t' + manual.file.toUtf8() + '\n');
}

// The list of a complete earlier rendering, or nothing.
QList<Manual> readManualList(const QString& folder) {
    QFile file(folder + QStringLiteral("/list.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Manual> manuals;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 2)
            continue;
        manuals.append({QString::fromUtf8(fields.at(1)), fields.at(0).toInt()});
        if (!QFile::exists(folder + QLatin1Char('/') + manuals.constLast().file))
            return {};
    }
    return manuals;
}

// Renders the set into `folder`; the list is written last, so a half-made set is made again.
QList<Manual> makeManuals(const QString& converter, const QString& folder) {
    std::printf("rendering the manuals into %s (once) ...\n", qPrintable(folder));
    std::fflush(stdout);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QList<Manual> manuals = renderManuals(manPages(QDir::Name), folder, kManuals);
    if (manuals.size() < kManuals)
        return {};
    // The big one is sized by the time the others take one after another.
    const QString scratch = folder + QStringLiteral("/scratch");
    emptyFolder(scratch);
    const QStringList small = pathsOf(manuals, folder);
    shellLoop(converter, small, scratch);
    const double smallSeconds = shellLoop(converter, small, scratch).seconds;
    const QStringList parts =
        bigManualParts(converter, folder, scratch, smallSeconds * kBigShare / (1 - kBigShare));
    QDir(scratch).removeRecursively();
    const QString big = QStringLiteral("big-manual.pdf");
    if (!concatenatePdfs(parts, folder + QLatin1Char('/') + big))
        return {};
    manuals.append({big, pageCount(folder + QLatin1Char('/') + big)});
    writeManualList(folder, manuals);
    return manuals;
}

std::optional<FileSet> manualSet(const QString& converter) {
    if (!manualToolsPresent())
        return std::nullopt;
    const QString folder = QDir::tempPath() + QStringLiteral("/orvane-bench-manuals");
    QList<Manual> manuals = readManualList(folder);
    if (manuals.isEmpty())
        manuals = makeManuals(converter, folder);
    if (manuals.isEmpty()) {
        std::fprintf(stderr, "could not render %d manuals\n", kManuals);
        return std::nullopt;
    }
    FileSet set{QStringLiteral("manuals"), pathsOf(manuals, folder), 0, {}};
    for (const Manual& manual : std::as_const(manuals))
        set.pages += manual.pages;
    set.big = set.sources.constLast();
    return set;
}

// ---- The rounds ----

struct Contender {
    using Run = std::function<Timing(const QStringList& sources, const QString& out)>;
    QString name;
    Run run;
    QString out;
    bool orvane = false; // an Orvane run: compared with the others, its event-loop gap shown
};

enum : size_t { kLoop, kXargs, kBatch };

Timing addedUp(Timing total, const Timing& round) {
    total.seconds += round.seconds;
    total.cpuSeconds += round.cpuSeconds;
    total.longestGapMs = std::max(total.longestGapMs, round.longestGapMs);
    total.syncSeconds += round.syncSeconds;
    return total;
}

void printHeader(const std::vector<Contender>& contenders) {
    std::printf("%5s", "round");
    for (const Contender& contender : contenders) {
        std::printf(" %9s", qPrintable(contender.name));
        if (contender.orvane)
            std::printf(" %7s %7s %8s", "/loop", "/xargs", "gap ms");
    }
    std::printf("\n");
}

void printRow(const char* label, const std::vector<Contender>& contenders,
              const std::vector<Timing>& timings) {
    std::printf("%5s", label);
    for (size_t c = 0; c < contenders.size(); ++c) {
        std::printf(" %9.3f", timings[c].seconds);
        if (contenders[c].orvane)
            std::printf(" %7.3f %7.3f %8.1f", timings[c].seconds / timings[kLoop].seconds,
                        timings[c].seconds / timings[kXargs].seconds, timings[c].longestGapMs);
    }
    std::printf("\n");
    std::fflush(stdout);
}

bool resultsComplete(const std::vector<Contender>& contenders, int files) {
    bool complete = true;
    for (const Contender& contender : contenders) {
        const int results = countResults(contender.out);
        if (results != files) {
            std::fprintf(stderr, "%s: %d results of %d\n", qPrintable(contender.name), results,
                         files);
            complete = false;
        }
    }
    return complete;
}

// Each round another one goes first, so a drift of the machine's speed favours none. Returns
// the totals, or nothing when a result is missing.
std::optional<std::vector<Timing>> runRounds(const std::vector<Contender>& contenders,
                                             const QStringList& sources, int rounds) {
    std::vector<Timing> total(contenders.size());
    printHeader(contenders);
    for (int round = 1; round <= rounds; ++round) {
        for (const Contender& contender : contenders)
            emptyFolder(contender.out);
        std::vector<Timing> timings(contenders.size());
        for (size_t turn = 0; turn < contenders.size(); ++turn) {
            const size_t c = (static_cast<size_t>(round) + turn) % contenders.size();
            timings[c] = contenders[c].run(sources, contenders[c].out);
        }
        if (!resultsComplete(contenders, static_cast<int>(sources.size())))
            return std::nullopt;
        printRow(qPrintable(QString::number(round)), contenders, timings);
        for (size_t c = 0; c < contenders.size(); ++c)
            total[c] = addedUp(total[c], timings[c]);
    }
    printRow("all", contenders, total);
    return total;
}

// One untimed pass warms the file cache (the loop reads every file) and the others' code.
void warmUp(const std::vector<Contender>& contenders, const QStringList& sources) {
    for (size_t c = 0; c < contenders.size(); ++c) {
        emptyFolder(contenders[c].out);
        contenders[c].run(c == kLoop ? sources : sources.mid(0, 10), contenders[c].out);
    }
}

// ---- The summary ----

struct Goal {
    double loop = 0;  // at most this times the loop
    double xargs = 0; // at most this times xargs, 0 for none
    bool belowXargs = false;
};

Goal goalFor(const FileSet& set, int jobs) {
    if (jobs == 1)
        return {1.05, 0, false};
    if (set.name == QStringLiteral("manuals"))
        return {0.55, 1.0, true};
    return {0.55, 1.05, false};
}

void printRatio(const char* what, double ratio, double goal, bool strictlyBelow) {
    const bool met = strictlyBelow ? ratio < goal : ratio <= goal;
    std::printf("%s: %.3f (goal %s %.2f)%s\n", what, ratio, strictlyBelow ? "<" : "<=", goal,
                met ? "" : "  MISSED");
}

// `childrenBefore`: the largest child before the rounds, one of the tools that made the files.
void printSummary(const FileSet& set, const std::vector<Contender>& contenders,
                  const std::vector<Timing>& total, int jobs, int rounds, double childrenBefore) {
    const double perFile = 1000.0 / static_cast<double>(set.sources.size() * rounds);
    std::printf("\nset: %s, %lld files, %d pages, %d jobs, %d rounds\n", qPrintable(set.name),
                static_cast<long long>(set.sources.size()), set.pages, jobs, rounds);
    for (size_t c = 0; c < contenders.size(); ++c) {
        std::printf("%-9s %.2f ms per file", qPrintable(contenders[c].name),
                    total[c].seconds * perFile);
        if (contenders[c].orvane)
            std::printf(", Orvane's own processor time %.2f ms per file, longest event-loop gap "
                        "%.1f ms",
                        total[c].cpuSeconds * perFile, total[c].longestGapMs);
        if (c == kBatch)
            std::printf(", the sync at the end %.1f ms per run (%.1f %% of the run)",
                        total[c].syncSeconds * 1000.0 / rounds,
                        100.0 * total[c].syncSeconds / total[c].seconds);
        std::printf("\n");
    }
    const Goal goal = goalFor(set, jobs);
    const double batch = total[kBatch].seconds;
    printRatio("ratio of totals, Orvane / loop", batch / total[kLoop].seconds, goal.loop, false);
    const QByteArray xargs = "ratio of totals, Orvane / xargs -P " + QByteArray::number(jobs);
    if (goal.xargs > 0)
        printRatio(xargs.constData(), batch / total[kXargs].seconds, goal.xargs, goal.belowXargs);
    else
        std::printf("%s: %.3f\n", xargs.constData(), batch / total[kXargs].seconds);
    // The other ways through Orvane, against the same goal as the engine.
    for (size_t c = kBatch + 1; c < contenders.size(); ++c) {
        const QByteArray what = "ratio of totals, " + contenders[c].name.toUtf8() + " / xargs -P " +
                                QByteArray::number(jobs);
        if (goal.xargs > 0)
            printRatio(what.constData(), total[c].seconds / total[kXargs].seconds, goal.xargs,
                       goal.belowXargs);
    }
    for (size_t c = kBatch + 1; c < contenders.size(); ++c)
        if (contenders[c].name == QStringLiteral("unconfined")) {
            const double cost = batch / total[c].seconds - 1.0;
            std::printf("the sandbox's cost: Orvane / loop %.3f confined, %.3f unconfined: "
                        "%+.1f %% (goal <= 2 %%)%s\n",
                        batch / total[kLoop].seconds, total[c].seconds / total[kLoop].seconds,
                        100.0 * cost, cost <= 0.02 ? "" : "  MISSED");
        }
    std::printf("peak memory: Orvane's process %.1f MiB; largest child %.1f MiB, before the rounds "
                "%.1f MiB (a child counts at least this process's size at its start)\n",
                peakMemoryMiB(), childrenPeakMemoryMiB(), childrenBefore);
}

void printBigOne(const FileSet& set, const QString& converter, const QString& out,
                 double loopSeconds) {
    emptyFolder(out);
    const double alone = shellLoop(converter, {set.big}, out).seconds;
    std::printf("the big one: %d pages, %.3f s alone, %.0f %% of the loop's time\n",
                pageCount(set.big), alone, 100.0 * alone / loopSeconds);
}

// ---- One big PDF ----

// About 500 MB: copies of the manuals' big one under names of their own (so qpdf copies each
// one's pages anew), concatenated once and kept under /tmp.
std::optional<QString> bigPdf(const QString& converter) {
    const QString path = QDir::tempPath() + QStringLiteral("/orvane-bench-big.pdf");
    constexpr qint64 kSize = qint64(500) << 20;
    if (QFileInfo(path).size() >= kSize * 9 / 10)
        return path;
    const std::optional<FileSet> manuals = manualSet(converter);
    if (!manuals)
        return std::nullopt;
    const qint64 partSize = std::max<qint64>(1, QFileInfo(manuals->big).size());
    const QString parts = QDir::tempPath() + QStringLiteral("/orvane-bench-big-parts");
    QDir().mkpath(parts);
    QStringList copies;
    for (qint64 made = 0; made < kSize; made += partSize) {
        copies.append(parts + QStringLiteral("/%1.pdf").arg(copies.size()));
        QFile::copy(manuals->big, copies.constLast());
    }
    std::printf("making the big PDF from %lld copies ...\n", static_cast<long long>(copies.size()));
    std::fflush(stdout);
    const bool made = concatenatePdfs(copies, path);
    QDir(parts).removeRecursively();
    if (!made)
        return std::nullopt;
    return path;
}

// The big PDF alone, one converter: how long until its converter runs (opened and counted
// meanwhile, off the event loop), the longest event-loop gap, and a stop after a few seconds of
// converting: how long until the run says it is over and until the converter is gone.
int bigRun(const QString& converter, const QString& out) {
    const std::optional<QString> big = bigPdf(converter);
    if (!big) {
        std::fprintf(stderr, "could not make the big PDF\n");
        return 1;
    }
    std::printf("big PDF: %s, %.0f MiB, %d pages\n", qPrintable(*big),
                double(QFileInfo(*big).size()) / (1 << 20), pageCount(*big));
    emptyFolder(out);
    LoopWatch watch;
    QElapsedTimer clock;
    BatchConversion run(converter, {{*big, out + QStringLiteral("/big.ps"), false}});
    double startedMs = -1;
    double stoppedAtMs = -1;
    double finishedMs = -1;
    double goneMs = -1;
    QTimer look;
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (stoppedAtMs >= 0 && goneMs < 0 && childrenOf(::getpid(), "pdftops").isEmpty())
            goneMs = double(clock.nsecsElapsed()) / 1e6;
    });
    QObject::connect(&run, &BatchConversion::fileStarted, [&] {
        startedMs = double(clock.nsecsElapsed()) / 1e6;
        QTimer::singleShot(3000, &run, [&] {
            stoppedAtMs = double(clock.nsecsElapsed()) / 1e6;
            look.start();
            run.stop();
        });
    });
    QEventLoop loop;
    QObject::connect(&run, &BatchConversion::finished, [&] {
        finishedMs = double(clock.nsecsElapsed()) / 1e6;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    });
    watch.start();
    clock.start();
    run.start();
    loop.exec();
    const double gap = watch.stopMs();
    std::printf("its converter ran after %.0f ms (the PDF opened and counted off the event loop)\n",
                startedMs);
    std::printf("longest event-loop gap: %.1f ms (goal <= 50)%s\n", gap,
                gap <= 50 ? "" : "  MISSED");
    const double stopMs = std::max(finishedMs, goneMs) - stoppedAtMs;
    std::printf("stopped after %.0f ms of converting: the run over after %.1f ms, the converter "
                "gone after %.1f ms (goal <= 1000)%s\n",
                stoppedAtMs - startedMs, finishedMs - stoppedAtMs, goneMs - stoppedAtMs,
                goneMs >= 0 && stopMs <= 1000 ? "" : "  MISSED");
    std::printf("left in the results folder: %lld files\n",
                static_cast<long long>(
                    QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size()));
    return 0;
}

struct Options {
    QString set;
    int jobs = 1;
    int files = 200;
    int rounds = 5;
    bool window = false;
    bool commandLine = false;
    bool big = false;
    bool unconfined = false;
    bool watch = true;
};

std::optional<Options> parseOptions(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption windowOption(
        QStringLiteral("window"), QStringLiteral("Also time the files through the window."));
    const QCommandLineOption setOption(QStringLiteral("set"),
                                       QStringLiteral("one-page or manuals (one-page)."),
                                       QStringLiteral("set"), QStringLiteral("one-page"));
    const QCommandLineOption jobsOption(
        QStringLiteral("jobs"), QStringLiteral("Converters at once (as many as cores)."),
        QStringLiteral("n"), QString::number(QThread::idealThreadCount()));
    const QCommandLineOption filesOption(QStringLiteral("files"),
                                         QStringLiteral("One-page PDFs (200)."),
                                         QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption commandLineOption(
        QStringLiteral("cli"), QStringLiteral("Also time the files through orvane --convert."));
    const QCommandLineOption bigOption(
        QStringLiteral("big"), QStringLiteral("Convert and stop one PDF of about 500 MB instead."));
    const QCommandLineOption unconfinedOption(
        QStringLiteral("unconfined"),
        QStringLiteral("Also time the engine with its converters outside their sandbox."));
    const QCommandLineOption noWatchOption(
        QStringLiteral("no-watch"),
        QStringLiteral("Leave the engine's event loop unwatched: its gap is not measured, and the "
                       "watch's wakeups stay out of Orvane's processor time."));
    parser.addOptions({windowOption, setOption, jobsOption, filesOption, commandLineOption,
                       bigOption, unconfinedOption, noWatchOption});
    parser.addPositionalArgument(QStringLiteral("rounds"), QStringLiteral("Rounds (5)"));
    parser.process(app);
    Options options;
    options.set = parser.value(setOption);
    options.jobs = std::max(1, parser.value(jobsOption).toInt());
    options.files = std::max(1, parser.value(filesOption).toInt());
    if (!parser.positionalArguments().isEmpty())
        options.rounds = std::max(1, parser.positionalArguments().constFirst().toInt());
    options.window = parser.isSet(windowOption);
    options.commandLine = parser.isSet(commandLineOption);
    options.big = parser.isSet(bigOption);
    options.unconfined = parser.isSet(unconfinedOption);
    options.watch = !parser.isSet(noWatchOption);
    if (options.set != QStringLiteral("one-page") && options.set != QStringLiteral("manuals")) {
        std::fprintf(stderr, "unknown set %s: one-page or manuals\n", qPrintable(options.set));
        return std::nullopt;
    }
    return options;
}

std::vector<Contender> contendersFor(const QString& converter, int jobs, WindowFixture* fixture,
                                     bool commandLine, bool unconfined, const QTemporaryDir& work) {
    std::vector<Contender> contenders;
    const auto add = [&](const QString& name, bool orvane, Contender::Run run) {
        contenders.push_back(
            {name, std::move(run), work.filePath(QStringLiteral("out-") + name), orvane});
    };
    add(QStringLiteral("loop"), false, [=](const QStringList& sources, const QString& out) {
        return shellLoop(converter, sources, out);
    });
    add(QStringLiteral("xargs"), false, [=](const QStringList& sources, const QString& out) {
        return xargsRun(converter, sources, out, jobs);
    });
    add(QStringLiteral("orvane"), true, [=](const QStringList& sources, const QString& out) {
        return batchRun(converter, sources, out, jobs);
    });
    if (unconfined)
        add(QStringLiteral("unconfined"), true,
            [=](const QStringList& sources, const QString& out) {
                return batchRun(converter, sources, out, jobs, false);
            });
    if (commandLine)
        add(QStringLiteral("cli"), true, [=](const QStringList& sources, const QString& out) {
            return commandLineRun(sources, out, jobs);
        });
    if (fixture)
        add(QStringLiteral("window"), true, [=](const QStringList& sources, const QString& out) {
            return windowRun(*fixture, sources, out);
        });
    return contenders;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<Options> options = parseOptions(app);
    if (!options)
        return 2;
    watchEngineLoop = options->watch;

    QTemporaryDir work;
    WindowFixture fixture;
    fixture.layConverter();
    const QString converter = fixture.programFolder() + QStringLiteral("/pdftops");
    if (options->big)
        return bigRun(converter, work.filePath(QStringLiteral("out-big")));
    const std::optional<FileSet> set =
        options->set == QStringLiteral("manuals")
            ? manualSet(converter)
            : onePageSet(work.filePath(QStringLiteral("in")), options->files);
    if (!set)
        return 1;
    const double childrenBefore = childrenPeakMemoryMiB();
    if (options->window) {
        fixture.writeSettingsFile("[Orvane]\nJobs=" + QByteArray::number(options->jobs) + '\n');
        fixture.load();
        fixture.window().show();
    }
    const std::vector<Contender> contenders =
        contendersFor(converter, options->jobs, options->window ? &fixture : nullptr,
                      options->commandLine, options->unconfined, work);

    std::printf("%s: %lld files, %d pages; %d jobs on %d cores; load average %s\n",
                qPrintable(set->name), static_cast<long long>(set->sources.size()), set->pages,
                options->jobs, QThread::idealThreadCount(), qPrintable(loadAverage()));
    // Making files costs what the file system makes it cost, the same for every contender: on
    // ext4 without a journal, each new file looks at every file removed in the last minutes.
    std::printf("results written to %s (%s); TMPDIR chooses the place\n", qPrintable(work.path()),
                QStorageInfo(work.path()).fileSystemType().constData());
    warmUp(contenders, set->sources);
    const std::optional<std::vector<Timing>> total =
        runRounds(contenders, set->sources, options->rounds);
    if (!total)
        return 1;
    printSummary(*set, contenders, *total, options->jobs, options->rounds, childrenBefore);
    if (!set->big.isEmpty())
        printBigOne(*set, converter, contenders[kLoop].out,
                    (*total)[kLoop].seconds / options->rounds);
    std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
    return 0;
}
