// How long a small file waits in a watched folder while a long one converts: `orvane --convert
// --watch IN -o OUT -j 2` is given a long PDF and, once its converter runs, a one-page one; the
// time from the one-page file's arrival to its result, whether the long one was still converting
// then, and how long SIGTERM took to end the watch with nothing partial left.
//
// Usage: bench_watch [rounds] [pages of the long PDF]   (defaults: 5 and 60,000)

#include "BenchTools.h"
#include "support/PdfMaker.h"
#include "support/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <vector>

#include <csignal>

using namespace orvane;
using namespace orvane::bench;
using namespace orvane::test;

namespace {

// Polls every 2 ms until the condition holds and returns false once more than the limit has
// passed; the default allows two minutes.
template <typename Condition> bool waitUntil(Condition condition, int milliseconds = 120000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// One round's measurements; clean means the output folder held nothing but the small file's result
// after the stop.
struct Round {
    double arrivalToResultMs = 0;
    bool longStillConverting = false;
    double stopMs = 0;
    bool clean = false;
};

// Returns false as soon as any wait runs out; the work folder and everything in it go with the
// QTemporaryDir when the round returns.
bool runRound(const QString& longPdf, const QString& onePdf, Round& round) {
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    const QString out = work.filePath(QStringLiteral("out"));
    QDir().mkpath(in);
    QProcess watch;
    // Standard output is discarded; standard error is read below for the line announcing the
    // watch.
    watch.setStandardOutputFile(QProcess::nullDevice());
    watch.start(QStringLiteral(ORVANE_BINARY),
                {QStringLiteral("--convert"), QStringLiteral("--watch"), in, QStringLiteral("-o"),
                 out, QStringLiteral("-j"), QStringLiteral("2")});
    QByteArray said;
    // Files are copied only after the watch says it is watching, so neither can arrive before the
    // folder is being watched.
    if (!waitUntil([&] {
            watch.waitForReadyRead(10);
            said += watch.readAllStandardError();
            return said.contains("orvane: watching ");
        }))
        return false;
    QFile::copy(longPdf, in + QStringLiteral("/long.pdf"));
    QList<pid_t> converters;
    // The small file is dropped only once a pdftops child of the watch process exists, so the long
    // conversion is already under way.
    if (!waitUntil([&] {
            converters = childrenOf(watch.processId(), "pdftops");
            return !converters.isEmpty();
        }))
        return false;
    // The clock starts just before the copy, so the measured wait covers the copy, the pickup and
    // the conversion of the one-page file.
    QElapsedTimer clock;
    clock.start();
    QFile::copy(onePdf, in + QStringLiteral("/one.pdf"));
    if (!waitUntil([&] { return QFileInfo::exists(out + QStringLiteral("/one.ps")); }))
        return false;
    round.arrivalToResultMs = millisecondsSince(clock);
    // Checked against the first converter found; if it is gone, the long file finished before the
    // small result appeared.
    round.longStillConverting = !isGone(converters.first());

    // The stop time runs from SIGTERM to the process's exit, with at most 60 s allowed.
    clock.restart();
    ::kill(pid_t(watch.processId()), SIGTERM);
    if (!watch.waitForFinished(60000))
        return false;
    round.stopMs = millisecondsSince(clock);
    // Hidden files count too, so any partial or temporary output beside one.ps makes the round
    // unclean.
    round.clean =
        QDir(out).entryList(QDir::Files | QDir::Hidden) == QStringList{QStringLiteral("one.ps")};
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // A non-numeric argument reads as 0 and is rejected below, as is a page count under 20.
    const int rounds = arguments.size() > 1 ? arguments.at(1).toInt() : 5;
    const int pages = arguments.size() > 2 ? arguments.at(2).toInt() : 60000;
    QTemporaryDir pdfs;
    const QString onePdf = pdfs.filePath(QStringLiteral("one.pdf"));
    const QString twenty = pdfs.filePath(QStringLiteral("twenty.pdf"));
    const QString longPdf = pdfs.filePath(QStringLiteral("long.pdf"));
    // The long PDF repeats the twenty-page file pages/20 times, so 60,000 gives 3,000 repeats and
    // 60,010 gives the same.
    if (rounds < 1 || pages < 20 || !makePdf(onePdf, 1) || !makePdf(twenty, 20) ||
        !makeRepeatedPdf(twenty, longPdf, pages / 20)) {
        std::fprintf(stderr, "bench_watch: cannot make the PDFs\n");
        // Exit code 2 means the PDFs could not be made; 1 means a round did not complete.
        return 2;
    }
    std::printf("a one-page file dropped while a %d-page PDF converts, -j 2, %d rounds\n", pages,
                rounds);
    std::vector<double> waits;
    std::vector<double> stops;
    for (int i = 0; i < rounds; ++i) {
        Round round;
        if (!runRound(longPdf, onePdf, round)) {
            std::fprintf(stderr, "bench_watch: round %d did not complete\n", i + 1);
            return 1;
        }
        waits.push_back(round.arrivalToResultMs);
        stops.push_back(round.stopMs);
        std::printf(
            "round %d: result after %.0f ms, long one %s; SIGTERM ended it in %.0f ms, %s\n", i + 1,
            round.arrivalToResultMs,
            round.longStillConverting ? "still converting" : "already done", round.stopMs,
            round.clean ? "nothing partial left" : "FILES LEFT");
    }
    // Medians over all rounds; the goals are printed beside them, not checked.
    std::printf("median: result after %.0f ms (goal: about 1 s); stop %.0f ms (goal: under 2 s)\n",
                median(waits), median(stops));
    return 0;
}
