#include "convert/BatchConversion.h"
#include "convert/ConverterArguments.h"
#include "convert/ProcessRunner.h"
#include "support/PdfMaker.h"
#include "support/Processes.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

QString converter() {
    const QByteArray configured = qgetenv("ORVANE_PDFTOPS");
    return configured.isEmpty() ? QStringLiteral("/usr/bin/pdftops")
                                : QString::fromLocal8Bit(configured);
}

// What a run said, in the order it said it.
struct Transcript {
    explicit Transcript(BatchConversion& run) {
        QObject::connect(&run, &BatchConversion::fileStarted, &run, [this](int index) {
            events.append(QStringLiteral("start %1").arg(index));
        });
        QObject::connect(&run, &BatchConversion::fileFinished, &run,
                         [this](int index, Outcome outcome, const QString& reason) {
                             events.append(
                                 QStringLiteral("end %1 %2").arg(index).arg(int(outcome)));
                             reasons.append(reason);
                         });
        QObject::connect(&run, &BatchConversion::finished, &run,
                         [this] { events.append(QStringLiteral("finished")); });
    }
    QStringList events;
    QStringList reasons;
};

// Shell stand-ins run other programs (sleep, the converter), which the sandbox forbids.
constexpr ConversionLimits kUnconfined{600, 2048, false};

// A converter that first waits `seconds`, so that a test can look while it runs.
QString slowConverter(const QTemporaryDir& dir, const QByteArray& seconds) {
    const QString path = dir.filePath(QStringLiteral("slow-pdftops"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write("#!/bin/sh\nsleep " + seconds + "\nexec " + QFile::encodeName(converter()) +
                 " \"$@\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A real event loop, not a polling wait: each turn of a run must cost what it costs in the program.
bool waitForEnd(BatchConversion& run) {
    if (!run.isRunning())
        return true;
    QSignalSpy finished(&run, &BatchConversion::finished);
    return finished.wait(120000);
}

} // namespace

class TestBatchConversion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void convertsEveryJobInListOrder();
    void reasonsFollowThePassword_data();
    void reasonsFollowThePassword();
    void stopEndsTheConverterAndLeavesNothing();
    void stopWhileAskingForAPasswordStartsNothingMore();
    void filesDoneBeforeTheStopCount();
    void aThousandFailuresInARowDoNotPileUp();
    void anEmptyRunFinishesAtOnce();
    void severalAtOnceStartLargestFirst_data();
    void severalAtOnceStartLargestFirst();
    void endsAreToldInListOrder();
    void nothingStartsWhileAnEndIsBeingShown();
    void stopEndsEveryConverter();
    void stopAfterAResultTookItsPlaceTellsItConverted_data();
    void stopAfterAResultTookItsPlaceTellsItConverted();
    void aQueuedFileStartsWhenItsConverterRuns();
    void aQueuedFileMakesItsTemporaryFileOnlyWhenItRuns();
    void oneAtATimeTheNextFileIsReadyBeforeItsTurn();
    void oneAtATimeAFileThatCannotBePreparedIsToldInItsTurn();
    void jobsAddedWhileItRunsJoinTheRun_data();
    void jobsAddedWhileItRunsJoinTheRun();
    void aRunThatEndedTakesNoMoreJobs_data();
    void aRunThatEndedTakesNoMoreJobs();

private:
    QString pdf(const QString& name) const { return m_pdfs.filePath(name); }
    QTemporaryDir m_pdfs;
};

void TestBatchConversion::initTestCase() {
    QVERIFY(m_pdfs.isValid());
    QVERIFY(makePdf(pdf("plain.pdf"), 1));
    QVERIFY(makePdf(pdf("three.pdf"), 3));
    QVERIFY(makeTruncatedCopy(pdf("three.pdf"), pdf("corrupt.pdf")));
    QVERIFY(
        encryptPdf(pdf("plain.pdf"), pdf("locked.pdf"), "harbour", "keeper", Encryption::Aes256));
    // About four seconds of work for the converter.
    QVERIFY(makeRepeatedPdf(pdf("plain.pdf"), pdf("long.pdf"), 20000));
}

void TestBatchConversion::convertsEveryJobInListOrder() {
    QTemporaryDir out;
    const QList<ConversionJob> jobs = {
        {pdf("plain.pdf"), out.filePath("a.ps"), false},
        {pdf("corrupt.pdf"), out.filePath("b.ps"), false},
        {pdf("three.pdf"), out.filePath("c.ps"), false},
    };
    BatchConversion run(converter(), jobs);
    Transcript said(run);
    run.start();
    QVERIFY(run.isRunning());
    QVERIFY(said.events.isEmpty()); // nothing happens inside start()
    QVERIFY(waitForEnd(run));
    QCOMPARE(said.events, (QStringList{"start 0", "end 0 0", "start 1", "end 1 1", "start 2",
                                       "end 2 0", "finished"}));
    QCOMPARE(said.reasons, (QStringList{QString(), kNoPasswordReason, QString()}));
    QCOMPARE(run.convertedCount(), 2);
    QVERIFY(!run.wasStopped());
    QCOMPARE(postScriptPageCount(out.filePath("a.ps")), 1);
    QCOMPARE(postScriptPageCount(out.filePath("c.ps")), 3);
    QCOMPARE(entries(out.path()), (QStringList{"a.ps", "c.ps"}));
}

void TestBatchConversion::reasonsFollowThePassword_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("ask");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("questions");
    const int converted = int(Outcome::Converted);
    const int none = int(Outcome::NoResult);
    QTest::newRow("locked, not asked")
        << "locked.pdf" << false << "" << none << kNoPasswordReason << 0;
    QTest::newRow("locked, nothing typed")
        << "locked.pdf" << true << "" << none << kNoPasswordReason << 1;
    QTest::newRow("locked, wrong password")
        << "locked.pdf" << true << "anchor" << none << kWrongPasswordReason << 1;
    QTest::newRow("locked, right password")
        << "locked.pdf" << true << "harbour" << converted << QString() << 1;
    QTest::newRow("plain, a password typed anyway")
        << "plain.pdf" << true << "anchor" << converted << QString() << 1;
}

void TestBatchConversion::reasonsFollowThePassword() {
    QFETCH(QString, file);
    QFETCH(bool, ask);
    QFETCH(QString, typed);
    QFETCH(int, outcome);
    QFETCH(QString, reason);
    QFETCH(int, questions);
    QTemporaryDir out;
    BatchConversion run(converter(), {{pdf(file), out.filePath("r.ps"), ask}});
    QStringList asked;
    run.setPasswordQuestion([&](const QString& source) {
        asked.append(source);
        return typed;
    });
    QSignalSpy finished(&run, &BatchConversion::fileFinished);
    run.start();
    QVERIFY(waitForEnd(run));
    QCOMPARE(asked.size(), questions);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(int(finished.at(0).at(1).value<Outcome>()), outcome);
    QCOMPARE(finished.at(0).at(2).toString(), reason);
    QCOMPARE(QFile::exists(out.filePath("r.ps")), outcome == int(Outcome::Converted));
}

void TestBatchConversion::stopEndsTheConverterAndLeavesNothing() {
    QTemporaryDir out;
    QVERIFY(QFile::copy(pdf("plain.pdf"), out.filePath("old.pdf")));
    // An older result under the name must survive a stopped conversion.
    QVERIFY(makeTextFile(out.filePath("long.ps"), "older result\n"));
    BatchConversion run(converter(), {{pdf("long.pdf"), out.filePath("long.ps"), false},
                                      {pdf("plain.pdf"), out.filePath("after.ps"), false}});
    Transcript said(run);
    run.start();
    // Stop once the converter is writing.
    QVERIFY(QTest::qWaitFor([&] { return convertersWritingInto(out.path()) > 0; }, 60000));
    QVERIFY(!childrenRunning(QStringLiteral("pdftops")).isEmpty());
    run.stop();
    // The converter's end and the clean-up take a moment; nothing waits for them.
    QTRY_VERIFY_WITH_TIMEOUT(childrenRunning(QStringLiteral("pdftops")).isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(entries(out.path()), (QStringList{"long.ps", "old.pdf"}), 10000);
    QFile older(out.filePath("long.ps"));
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older result\n"));
    QVERIFY(waitForEnd(run));
    QVERIFY(run.wasStopped());
    QCOMPARE(run.convertedCount(), 0);
    // Both files are told as stopped.
    QCOMPARE(said.events, (QStringList{"start 0", "end 0 2", "end 1 2", "finished"}));
}

void TestBatchConversion::stopWhileAskingForAPasswordStartsNothingMore() {
    QTemporaryDir out;
    BatchConversion run(converter(), {{pdf("plain.pdf"), out.filePath("a.ps"), true},
                                      {pdf("plain.pdf"), out.filePath("b.ps"), true}});
    int asked = 0;
    run.setPasswordQuestion([&](const QString&) {
        ++asked;
        run.stop(); // the user stops the run while the box is open
        return QString();
    });
    Transcript said(run);
    run.start();
    QVERIFY(waitForEnd(run));
    QCOMPARE(asked, 1);
    QCOMPARE(said.events, (QStringList{"start 0", "end 0 2", "end 1 2", "finished"}));
    QVERIFY(entries(out.path()).isEmpty());
}

void TestBatchConversion::filesDoneBeforeTheStopCount() {
    QTemporaryDir out;
    BatchConversion run(converter(), {{pdf("plain.pdf"), out.filePath("a.ps"), false},
                                      {pdf("three.pdf"), out.filePath("b.ps"), false},
                                      {pdf("long.pdf"), out.filePath("c.ps"), false},
                                      {pdf("plain.pdf"), out.filePath("d.ps"), false}});
    connect(&run, &BatchConversion::fileStarted, &run, [&](int index) {
        if (index == 2)
            QTimer::singleShot(200, &run, [&] { run.stop(); });
    });
    run.start();
    QVERIFY(waitForEnd(run));
    QVERIFY(run.wasStopped());
    QCOMPARE(run.convertedCount(), 2);
    QCOMPARE(run.total(), 4);
    QCOMPARE(entries(out.path()), (QStringList{"a.ps", "b.ps"}));
}

void TestBatchConversion::aThousandFailuresInARowDoNotPileUp() {
    QTemporaryDir out;
    QList<ConversionJob> jobs;
    for (int i = 0; i < 1000; ++i)
        jobs.append({pdf("plain.pdf"), out.filePath(QStringLiteral("%1.ps").arg(i)), false});
    // No converter at all: every start fails at once.
    BatchConversion run(out.filePath("missing/pdftops"), jobs);
    QSignalSpy ends(&run, &BatchConversion::fileFinished);
    run.start();
    QVERIFY(waitForEnd(run));
    QCOMPARE(ends.size(), 1000);
    QCOMPARE(run.convertedCount(), 0);
    QVERIFY(entries(out.path()).isEmpty());
}

void TestBatchConversion::anEmptyRunFinishesAtOnce() {
    BatchConversion run(converter(), {});
    QSignalSpy finished(&run, &BatchConversion::finished);
    run.start();
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.size(), 1);
    run.stop(); // after the end: nothing
    QTest::qWait(50);
    QCOMPARE(finished.size(), 1);
}

void TestBatchConversion::severalAtOnceStartLargestFirst_data() {
    QTest::addColumn<int>("parallel");
    QTest::addColumn<QStringList>("started");
    // Listed smallest first: plain (1 page), three (3 pages), long (20,000 pages).
    QTest::newRow("one at a time: list order") << 1 << QStringList{"0", "1", "2"};
    // The first two start together, in either order; the smallest waits for a free lane.
    QTest::newRow("two at once: largest first") << 2 << QStringList{"1", "2", "0"};
}

void TestBatchConversion::severalAtOnceStartLargestFirst() {
    QFETCH(int, parallel);
    QFETCH(QStringList, started);
    QTemporaryDir out;
    BatchConversion run(converter(), {{pdf("plain.pdf"), out.filePath("a.ps"), false},
                                      {pdf("three.pdf"), out.filePath("b.ps"), false},
                                      {pdf("long.pdf"), out.filePath("c.ps"), false}});
    run.setParallelJobs(parallel);
    QStringList order;
    QStringList ends;
    connect(&run, &BatchConversion::fileStarted, &run,
            [&](int index) { order.append(QString::number(index)); });
    connect(&run, &BatchConversion::fileFinished, &run,
            [&](int index, Outcome, const QString&) { ends.append(QString::number(index)); });
    run.start();
    QVERIFY(waitForEnd(run));
    if (parallel > 1)
        std::sort(order.begin(), order.begin() + parallel);
    QCOMPARE(order, started);
    QCOMPARE(ends, (QStringList{"0", "1", "2"}));
    QCOMPARE(run.convertedCount(), 3);
    QCOMPARE(postScriptPageCount(out.filePath("c.ps")), 20000);
}

// The slow file comes first in the list; the quick ones behind it end long before it, but their
// ends are told after its own.
void TestBatchConversion::endsAreToldInListOrder() {
    QTemporaryDir out;
    BatchConversion run(converter(), {{pdf("long.pdf"), out.filePath("long.ps"), false},
                                      {pdf("corrupt.pdf"), out.filePath("x.ps"), false},
                                      {pdf("plain.pdf"), out.filePath("y.ps"), false},
                                      {pdf("corrupt.pdf"), out.filePath("z.ps"), false}});
    run.setParallelJobs(2);
    QStringList events;
    connect(&run, &BatchConversion::progress, &run,
            [&](int done, int) { events.append(QStringLiteral("done %1").arg(done)); });
    connect(&run, &BatchConversion::fileFinished, &run,
            [&](int index, Outcome outcome, const QString&) {
                events.append(QStringLiteral("end %1 %2").arg(index).arg(int(outcome)));
            });
    run.start();
    QVERIFY(waitForEnd(run));
    // The three quick files were done while the long one ran, and waited for it.
    QCOMPARE(events, (QStringList{"done 1", "done 2", "done 3", "done 4", "end 0 0", "end 1 1",
                                  "end 2 0", "end 3 1"}));
}

// While the listener is busy with an end (a box waiting for OK), running converters may end but
// no new one starts.
void TestBatchConversion::nothingStartsWhileAnEndIsBeingShown() {
    QTemporaryDir out;
    QList<ConversionJob> jobs{{pdf("corrupt.pdf"), out.filePath("bad.ps"), false}};
    for (int i = 0; i < 6; ++i)
        jobs.append({pdf("plain.pdf"), out.filePath(QStringLiteral("%1.ps").arg(i)), false});
    BatchConversion run(converter(), jobs);
    run.setParallelJobs(2);
    int startedDuringTheBox = -1;
    int started = 0;
    connect(&run, &BatchConversion::fileStarted, &run, [&] { ++started; });
    connect(&run, &BatchConversion::fileFinished, &run, [&](int, Outcome outcome, const QString&) {
        if (outcome != Outcome::NoResult)
            return;
        // A modal box: an event loop of its own, long enough for converters to end.
        const int before = started;
        QEventLoop box;
        QTimer::singleShot(1500, &box, &QEventLoop::quit);
        box.exec();
        startedDuringTheBox = started - before;
    });
    run.start();
    QVERIFY(waitForEnd(run));
    QCOMPARE(startedDuringTheBox, 0);
    QCOMPARE(run.convertedCount(), 6);
}

// A Stop that comes once a file's result has taken its place, before the event loop has heard of
// its end: the file is told as converted, as it is, not as stopped.
void TestBatchConversion::stopAfterAResultTookItsPlaceTellsItConverted_data() {
    QTest::addColumn<int>("jobs");
    QTest::newRow("one at a time") << 1;
    QTest::newRow("two at once") << 2;
}

void TestBatchConversion::stopAfterAResultTookItsPlaceTellsItConverted() {
    QFETCH(int, jobs);
    QTemporaryDir out;
    QTemporaryDir work;
    // A valid one-page result of 128 MiB, so that its check takes a while.
    const QString big = work.filePath(QStringLiteral("big.ps"));
    QFile result(big);
    QVERIFY(result.open(QIODevice::WriteOnly));
    result.write("%!PS-Adobe-3.0\n%%Pages: 1\n%%Page: 1 1\n");
    const QByteArray block = (QByteArray(1023, '%') + '\n').repeated(1024);
    for (int i = 0; i < 128; ++i)
        QVERIFY(result.write(block) == block.size());
    result.write("showpage\n%%EOF\n");
    result.close();
    const QString standIn = work.filePath(QStringLiteral("pdftops"));
    QVERIFY(makeTextFile(standIn, "#!/bin/sh\nexec cat '" + QFile::encodeName(big) + "'\n"));
    QVERIFY(QFile::setPermissions(standIn, QFile::ReadOwner | QFile::ExeOwner));
    const QString placed = out.filePath(QStringLiteral("plain.ps"));
    BatchConversion run(standIn, {{pdf("plain.pdf"), placed, false}});
    run.setLimits(kUnconfined);
    run.setParallelJobs(jobs);
    Transcript said(run);
    run.start();
    QVERIFY(QTest::qWaitFor([] { return !childrenOf(::getpid()).isEmpty(); }, 60000));
    // The converter runs. Watched from now on without a turn of the event loop, so that the end
    // waits to be heard of.
    QElapsedTimer watching;
    watching.start();
    while (!QFileInfo::exists(placed) && watching.elapsed() < 60000) {
    }
    QVERIFY(QFileInfo::exists(placed));
    run.stop();
    QVERIFY(waitForEnd(run));
    QCOMPARE(entries(out.path()), QStringList{"plain.ps"});
    QCOMPARE(QFileInfo(placed).size(), QFileInfo(big).size());
    QCOMPARE(said.events, (QStringList{"start 0", "end 0 0", "finished"}));
    QCOMPARE(run.convertedCount(), 1);
}

void TestBatchConversion::stopEndsEveryConverter() {
    QTemporaryDir out;
    QVERIFY(QFile::copy(pdf("long.pdf"), out.filePath("long2.pdf")));
    BatchConversion run(converter(), {{pdf("long.pdf"), out.filePath("a.ps"), false},
                                      {out.filePath("long2.pdf"), out.filePath("b.ps"), false},
                                      {pdf("plain.pdf"), out.filePath("c.ps"), false}});
    run.setParallelJobs(2);
    run.start();
    // Both long files are being written.
    QVERIFY(QTest::qWaitFor([&] { return convertersWritingInto(out.path()) == 2; }, 60000));
    QCOMPARE(childrenRunning(QStringLiteral("pdftops")).size(), 2);
    run.stop();
    QTRY_VERIFY_WITH_TIMEOUT(childrenRunning(QStringLiteral("pdftops")).isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(entries(out.path()), QStringList{"long2.pdf"}, 10000);
    QVERIFY(waitForEnd(run));
    QVERIFY(run.wasStopped());
    QCOMPARE(run.convertedCount(), 0);
}

// With several at once, files wait in a queue for a free converter; a file's start, which the
// window's caption and the command line's time follow, is when its converter runs. Here each
// converter takes at least half a second, so the third and fourth file start no sooner.
void TestBatchConversion::aQueuedFileStartsWhenItsConverterRuns() {
    QTemporaryDir out;
    const QString slow = slowConverter(out, "0.5");
    QVERIFY(!slow.isEmpty());
    QList<ConversionJob> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.append({pdf("plain.pdf"), out.filePath(QStringLiteral("%1.ps").arg(i)), false});
    BatchConversion run(slow, jobs);
    run.setLimits(kUnconfined);
    run.setParallelJobs(2);
    QElapsedTimer clock;
    QList<qint64> startedAt(jobs.size(), -1);
    QList<int> startedTimes(jobs.size());
    connect(&run, &BatchConversion::fileStarted, &run, [&](int index) {
        ++startedTimes[index];
        startedAt[index] = clock.elapsed();
    });
    clock.start();
    run.start();
    QVERIFY(waitForEnd(run));
    QCOMPARE(run.convertedCount(), 4);
    QCOMPARE(startedTimes, QList<int>(jobs.size(), 1));
    std::sort(startedAt.begin(), startedAt.end());
    QVERIFY2(startedAt.at(2) >= 450 && startedAt.at(3) >= 450,
             qPrintable(QStringLiteral("%1 %2").arg(startedAt.at(2)).arg(startedAt.at(3))));
}

// A queued file has opened its result's folder but made nothing in it yet: the lane that starts
// its converter makes the temporary file. A folder that goes meanwhile is a failure of that file.
void TestBatchConversion::aQueuedFileMakesItsTemporaryFileOnlyWhenItRuns() {
    QTemporaryDir out;
    QVERIFY(QDir(out.path()).mkdir(QStringLiteral("sub")));
    ProcessPool pool(1);
    pool.setHeld(true);
    FileConversion conversion(converter(), {}, &pool);
    QSignalSpy finished(&conversion, &FileConversion::finished);
    conversion.start({pdf("plain.pdf"), out.filePath("sub/x.ps"), false}, QString());
    QTest::qWait(100);
    QCOMPARE(entries(out.filePath("sub")), QStringList());
    QVERIFY(QDir(out.path()).rmdir(QStringLiteral("sub")));
    pool.setHeld(false);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.constFirst().at(0).value<Outcome>(), Outcome::NoResult);
    QCOMPARE(finished.constFirst().at(1).toString(),
             QStringLiteral("Cannot write into the folder %1: the folder does not exist.")
                 .arg(out.filePath("sub/")));
    QCOMPARE(entries(out.path()), QStringList());
}

// One at a time, the next file is opened and its temporary file made while the one before
// converts; its converter does not start before, and a stop removes what was prepared.
void TestBatchConversion::oneAtATimeTheNextFileIsReadyBeforeItsTurn() {
    QTemporaryDir out;
    const QString slow = slowConverter(out, "0.4");
    QVERIFY(!slow.isEmpty());
    QList<ConversionJob> jobs;
    for (int i = 0; i < 3; ++i)
        jobs.append({pdf("plain.pdf"), out.filePath(QStringLiteral("%1.ps").arg(i)), false});
    {
        BatchConversion run(slow, jobs);
        run.setLimits(kUnconfined);
        run.setParallelJobs(1);
        Transcript transcript(run);
        int mostParts = 0;
        QTimer look;
        connect(&look, &QTimer::timeout, &run,
                [&] { mostParts = std::max(mostParts, unnamedFilesOpenIn(out.path())); });
        look.start(20);
        run.start();
        QVERIFY(waitForEnd(run));
        QCOMPARE(mostParts, 2);
        QCOMPARE(transcript.events, (QStringList{"start 0", "end 0 0", "start 1", "end 1 0",
                                                 "start 2", "end 2 0", "finished"}));
        QCOMPARE(run.convertedCount(), 3);
    }
    // Stopped while the second file waits, prepared: nothing of it stays.
    for (int i = 0; i < 3; ++i)
        QVERIFY(QFile::remove(out.filePath(QStringLiteral("%1.ps").arg(i))));
    BatchConversion run(slow, jobs);
    run.setLimits(kUnconfined);
    run.setParallelJobs(1);
    run.start();
    QVERIFY(QTest::qWaitFor([&] { return unnamedFilesOpenIn(out.path()) == 2; }, 60000));
    run.stop();
    QVERIFY(waitForEnd(run));
    QTRY_COMPARE_WITH_TIMEOUT(entries(out.path()), QStringList{"slow-pdftops"}, 10000);
    QCOMPARE(run.convertedCount(), 0);
}

// The second file is gone by the time it is prepared; its end still comes after the first's,
// as it would have without preparing.
void TestBatchConversion::oneAtATimeAFileThatCannotBePreparedIsToldInItsTurn() {
    QTemporaryDir out;
    const QString slow = slowConverter(out, "0.4");
    QVERIFY(!slow.isEmpty());
    BatchConversion run(slow, {{pdf("plain.pdf"), out.filePath("a.ps"), false},
                               {out.filePath("gone.pdf"), out.filePath("b.ps"), false},
                               {pdf("plain.pdf"), out.filePath("c.ps"), false}});
    run.setLimits(kUnconfined);
    run.setParallelJobs(1);
    Transcript transcript(run);
    QList<int> done;
    connect(&run, &BatchConversion::fileEnded, &run, [&](int index) { done.append(index); });
    run.start();
    QVERIFY(waitForEnd(run));
    QCOMPARE(transcript.events, (QStringList{"start 0", "end 0 0", "start 1", "end 1 1", "start 2",
                                             "end 2 0", "finished"}));
    QCOMPARE(done, (QList<int>{0, 1, 2}));
    QCOMPARE(transcript.reasons.at(1), QStringLiteral("The file does not exist (any more)."));
}

QTEST_GUILESS_MAIN(TestBatchConversion)
#include "tst_batchconversion.moc"

void TestBatchConversion::jobsAddedWhileItRunsJoinTheRun_data() {
    QTest::addColumn<int>("parallel");
    // Per file, when its conversion ended (fileEnded), in the order that happened.
    QTest::addColumn<QStringList>("ended");
    // One at a time, the added files wait for the long one.
    QTest::newRow("one at a time") << 1 << QStringList{"0", "1", "2", "3"};
    // Two at once, a free lane takes them while the long one converts; the larger first.
    QTest::newRow("two at once") << 2 << QStringList{"2", "1", "3", "0"};
}

// A run that converts a long file is given more: they become part of it, start as converters come
// free, and are told as the files it started with, every end in list order.
void TestBatchConversion::jobsAddedWhileItRunsJoinTheRun() {
    QFETCH(int, parallel);
    QFETCH(QStringList, ended);
    QTemporaryDir out;
    BatchConversion run(converter(), {{pdf("long.pdf"), out.filePath("long.ps"), false}});
    run.setParallelJobs(parallel);
    Transcript said(run);
    QStringList endedOrder;
    connect(&run, &BatchConversion::fileEnded, &run,
            [&](int index) { endedOrder.append(QString::number(index)); });
    QStringList progress;
    connect(&run, &BatchConversion::progress, &run, [&](int done, int total) {
        progress.append(QStringLiteral("%1/%2").arg(done).arg(total));
    });
    bool added = false;
    connect(&run, &BatchConversion::fileStarted, &run, [&](int index) {
        if (index != 0)
            return;
        // From the event loop, as a watched folder adds them.
        QTimer::singleShot(0, &run, [&] {
            added = run.addJobs({{pdf("plain.pdf"), out.filePath("plain.ps"), false},
                                 {pdf("three.pdf"), out.filePath("three.ps"), false}});
        });
    });
    run.start();
    QVERIFY(QTest::qWaitFor([&] { return added; }, 60000));
    QCOMPARE(run.total(), 3);
    QVERIFY(run.isRunning());
    // A second lot, added while the first waits or converts.
    QVERIFY(run.addJobs({{pdf("corrupt.pdf"), out.filePath("bad.ps"), false}}));
    QVERIFY(waitForEnd(run));

    ended.removeAll(QStringLiteral("3"));
    endedOrder.removeAll(QStringLiteral("3"));
    // The failed one may end at any time after the first lot: only the others' order counts.
    QCOMPARE(endedOrder, ended);
    QStringList finishes = said.events.filter(QStringLiteral("end "));
    QCOMPARE(finishes, (QStringList{"end 0 0", "end 1 0", "end 2 0", "end 3 1"}));
    QCOMPARE(said.events.filter(QStringLiteral("start ")).size(), 4);
    QCOMPARE(said.events.constLast(), QStringLiteral("finished"));
    QCOMPARE(progress.constLast(), QStringLiteral("4/4"));
    QCOMPARE(run.convertedCount(), 3);
    QCOMPARE(run.resultsOf(1), QStringList{out.filePath("plain.ps")});
    QCOMPARE(postScriptPageCount(out.filePath("plain.ps")), 1);
    QCOMPARE(postScriptPageCount(out.filePath("three.ps")), 3);
    QCOMPARE(entries(out.path()), (QStringList{"long.ps", "plain.ps", "three.ps"}));
}

void TestBatchConversion::aRunThatEndedTakesNoMoreJobs_data() {
    QTest::addColumn<bool>("stopped");
    QTest::newRow("finished") << false;
    QTest::newRow("stopped") << true;
}

// Once its files are done or it was stopped, a run takes nothing more: a job added then would
// never be told.
void TestBatchConversion::aRunThatEndedTakesNoMoreJobs() {
    QFETCH(bool, stopped);
    QTemporaryDir out;
    BatchConversion run(converter(), {{pdf("plain.pdf"), out.filePath("a.ps"), false}});
    QVERIFY(run.takesJobs());
    // Before the start, added jobs are simply part of the list.
    QVERIFY(run.addJobs({{pdf("three.pdf"), out.filePath("b.ps"), false}}));
    QSignalSpy ends(&run, &BatchConversion::fileFinished);
    run.start();
    if (stopped)
        run.stop();
    else
        QVERIFY(QTest::qWaitFor([&] { return ends.size() == 2; }, 60000));
    // Writing its results to disk or stopping, it is over for new jobs.
    QVERIFY(QTest::qWaitFor([&] { return !run.takesJobs(); }, 60000));
    QVERIFY(!run.addJobs({{pdf("plain.pdf"), out.filePath("late.ps"), false}}));
    QCOMPARE(run.total(), 2);
    QVERIFY(waitForEnd(run));
    QVERIFY(!run.addJobs({{pdf("plain.pdf"), out.filePath("late.ps"), false}}));
    QCOMPARE(run.total(), 2);
    QCOMPARE(ends.size(), 2);
    QVERIFY(!QFileInfo::exists(out.filePath("late.ps")));
    if (!stopped)
        QCOMPARE(entries(out.path()), (QStringList{"a.ps", "b.ps"}));
}
