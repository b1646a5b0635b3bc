#include "base/QuitSignals.h"
#include "convert/ProcessRunner.h"
#include "support/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/types.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kShell = QStringLiteral("/bin/sh");
// Long enough for a loaded machine; nothing here is meant to take more than a moment.
constexpr int kPatience = 60000;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& contents,
               QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    file.close();
    return file.setPermissions(permissions);
}

bool waitForEnd(const QSignalSpy& ended) {
    return QTest::qWaitFor([&] { return !ended.isEmpty(); }, kPatience);
}

// A program of its own one-lane pool, as a file's converter runs.
struct Child {
    ProcessPool pool{1};
    ChildProcess process{&pool};
};

// A shell that tells its process id through a file, then becomes a program that runs until
// it is killed.
QStringList sleeperArguments(const QString& pidFile) {
    return {QStringLiteral("-c"),
            QStringLiteral("echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0\" && exec sleep 600"),
            pidFile};
}

pid_t waitForPid(const QString& pidFile) {
    if (!QTest::qWaitFor([&] { return !readAll(pidFile).isEmpty(); }, kPatience))
        return 0;
    return static_cast<pid_t>(readAll(pidFile).trimmed().toLongLong());
}

// Counts the events that reach a ChildProcess or its helpers (notifier, poll timer), other than
// those of the helpers' deletion.
class EventCounter final : public QObject {
public:
    explicit EventCounter(const QObject& watched) : m_watched(watched) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    EventCounter(const EventCounter&) = delete;
    EventCounter& operator=(const EventCounter&) = delete;

    int count = 0;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const bool ours = receiver == &m_watched || receiver->parent() == &m_watched;
        const bool letGo =
            event->type() == QEvent::DeferredDelete || event->type() == QEvent::ChildRemoved;
        if (ours && !letGo)
            ++count;
        return false;
    }

private:
    const QObject& m_watched;
};

// What a pool told of one program, and whom: its calls come on the test's thread only.
struct Told {
    int started = 0;
    QList<int> ended;
    bool offThread = false;
};

quint64 submitTo(ProcessPool& pool, QObject& receiver, Told& told, const QString& script,
                 const QStringList& more = {}, const ChildSetup& setup = {}) {
    const auto here = std::this_thread::get_id();
    return pool.submit(
        kShell, QStringList{QStringLiteral("-c"), script} + more, setup, &receiver,
        [&told, here] {
            told.offThread |= std::this_thread::get_id() != here;
            ++told.started;
        },
        [&told, here](int code) {
            told.offThread |= std::this_thread::get_id() != here;
            told.ended.append(code);
        });
}

} // namespace

class TestProcessRunner : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void exitCodes_data();
    void exitCodes();
    void argumentsArriveUnchanged();
    void startFailure_data();
    void startFailure();
    void secondStartEndsTheFirst();
    void eventLoopRunsWhileTheProgramRuns();
    void killEndsTheProgramWithoutWaiting();
    void destructionEndsTheProgram_data();
    void destructionEndsTheProgram();
    void deletedFromItsOwnEnd();
    void quietAfterTheEnd();
    void startsAgainAfterItsEnd();
    void inheritsOnlyTheStandardDescriptors();
    void poolRunsAtMostItsLanesInTheirOrder();
    void poolTellsEndsAndStartFailures_data();
    void poolTellsEndsAndStartFailures();
    void poolCancelsQueuedAndRunningPrograms();
    void laneKeepsTheTimeLimitAndFinishesFirst_data();
    void laneKeepsTheTimeLimitAndFinishesFirst();
    void poolHoldKeepsQueuedProgramsWaiting();
    void poolDestructionEndsEverything();
    void poolMakesTheOutputOnItsOwnThread();
    void poolLeavesNoZombiesAndForgetsGoneReceivers();
    void childProcessThroughAPool();
    void setUpBeforeTheProgramRuns_data();
    void setUpBeforeTheProgramRuns();
    void cancelDoesNotWaitForAStartingLane();
    void reservedPlacesKeepTheirOrder();
    void anIgnoredSigchldStillGivesTheExitStatus();

private:
    void (*m_pipeHandler)(int) = SIG_DFL;
};

// Ignored here as many programs do; a started program must still get the default action.
// SIGHUP ignored by whoever started us, as nohup does; SIGPIPE and SIGCHLD ignored later, by
// ourselves. A started program must get the default action for the latter two, and every exit
// status must still be learned.
void TestProcessRunner::initTestCase() {
    std::signal(SIGHUP, SIG_IGN);
    settleInheritedState();
    m_pipeHandler = std::signal(SIGPIPE, SIG_IGN);
}

void TestProcessRunner::cleanupTestCase() {
    std::signal(SIGPIPE, m_pipeHandler);
    std::signal(SIGHUP, SIG_DFL);
}

void TestProcessRunner::exitCodes_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("expected");
    QTest::newRow("success") << "exit 0" << 0;
    QTest::newRow("failure 1") << "exit 1" << 1;
    QTest::newRow("failure 3") << "exit 3" << 3;
    QTest::newRow("highest") << "exit 255" << 255;
    QTest::newRow("killed by SIGKILL") << "kill -KILL $$" << 128 + SIGKILL;
    QTest::newRow("ended by SIGTERM") << "kill -TERM $$" << 128 + SIGTERM;
    QTest::newRow("a signal this process ignores") << "kill -PIPE $$; exit 0" << 128 + SIGPIPE;
    // As under nohup: ignored by whoever started the program, so ignored by its converters too.
    QTest::newRow("a signal ignored from the start") << "kill -HUP $$; exit 0" << 0;
    QTest::newRow("crashed") << "kill -SEGV $$" << 128 + SIGSEGV;
    // Nothing is fed to the program: a read meets the end at once instead of waiting.
    QTest::newRow("standard input is empty") << "read line || exit 4; exit 5" << 4;
}

void TestProcessRunner::exitCodes() {
    QFETCH(QString, script);
    QFETCH(int, expected);
    Child child;
    ChildProcess& process = child.process;
    QSignalSpy ended(&process, &ChildProcess::ended);
    process.start(kShell, {QStringLiteral("-c"), script});
    QVERIFY(process.isRunning());
    QVERIFY(ended.isEmpty()); // the end always comes from the event loop

    QVERIFY(waitForEnd(ended));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.constFirst().constFirst().toInt(), expected);
    QVERIFY(!process.isRunning());
}

void TestProcessRunner::argumentsArriveUnchanged() {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("args"));
    const QStringList passed{QStringLiteral("plain"),
                             QStringLiteral("with space"),
                             QStringLiteral("  leading and trailing  "),
                             QStringLiteral("\"quoted\" and 'single'"),
                             QStringLiteral("back\\slash"),
                             QStringLiteral("-dash"),
                             QStringLiteral("--"),
                             QStringLiteral("-upw"),
                             QStringLiteral("$HOME `id` ;|&*"),
                             QStringLiteral("Grüße 日本"),
                             QStringLiteral("line\nbreak"),
                             QString()};
    // Each argument framed by < > as it arrived; the output file comes as $0.
    QStringList arguments{QStringLiteral("-c"),
                          QStringLiteral("for a; do printf '<%s>\\n' \"$a\"; done > \"$0\""), out};
    arguments += passed;
    Child child;
    QSignalSpy ended(&child.process, &ChildProcess::ended);
    child.process.start(kShell, arguments);
    QVERIFY(waitForEnd(ended));
    QCOMPARE(ended.constFirst().constFirst().toInt(), 0);

    QByteArray expected;
    for (const QString& argument : passed)
        expected += '<' + argument.toUtf8() + ">\n";
    QCOMPARE(readAll(out), expected);
}

void TestProcessRunner::startFailure_data() {
    QTest::addColumn<QString>("entry"); // in the temporary folder; empty: an empty program name
    QTest::addColumn<int>("errorNumber");
    QTest::newRow("missing program") << "missing" << ENOENT;
    QTest::newRow("missing folder") << "nowhere/pdftops" << ENOENT;
    QTest::newRow("not executable") << "plain.txt" << EACCES;
    QTest::newRow("a folder") << "folder" << EACCES;
    QTest::newRow("dangling link") << "dangling" << ENOENT;
    QTest::newRow("empty program name") << QString() << ENOENT;
}

void TestProcessRunner::startFailure() {
    QFETCH(QString, entry);
    QFETCH(int, errorNumber);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("plain.txt")), "#!/bin/sh\nexit 0\n"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")),
                        dir.filePath(QStringLiteral("dangling"))));

    Child child;
    QSignalSpy started(&child.process, &ChildProcess::started);
    QSignalSpy ended(&child.process, &ChildProcess::ended);
    child.process.start(entry.isEmpty() ? QString() : dir.filePath(entry), {QStringLiteral("x")});
    QVERIFY(waitForEnd(ended));
    QCOMPARE(ended.constFirst().constFirst().toInt(), errorNumber + kStartFailureBase);
    QVERIFY(!child.process.isRunning());
    QVERIFY(letAnotherProgramEnd());
    QCOMPARE(ended.count(), 1);
    QVERIFY(started.isEmpty());
}

// A second start ends the first program: only the second one's end is told.
void TestProcessRunner::secondStartEndsTheFirst() {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    Child child;
    QSignalSpy ended(&child.process, &ChildProcess::ended);
    child.process.start(kShell, sleeperArguments(pidFile));
    const pid_t pid = waitForPid(pidFile);
    QVERIFY(pid > 0);

    child.process.start(kShell, {QStringLiteral("-c"), QStringLiteral("exit 6")});
    QVERIFY(waitForEnd(ended));
    QTRY_VERIFY_WITH_TIMEOUT(isGone(pid), kPatience);
    QVERIFY(letAnotherProgramEnd());
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.constFirst().constFirst().toInt(), 6);
}

// The program waits for a file that only an event of this process's loop creates.
void TestProcessRunner::eventLoopRunsWhileTheProgramRuns() {
    QTemporaryDir dir;
    const QString flag = dir.filePath(QStringLiteral("flag"));
    Child child;
    ChildProcess& process = child.process;
    bool timerFiredFirst = false;
    bool timerFired = false;
    QObject::connect(&process, &ChildProcess::ended, &process,
                     [&] { timerFiredFirst = timerFired; });
    QSignalSpy ended(&process, &ChildProcess::ended);
    process.start(kShell,
                  {QStringLiteral("-c"),
                   QStringLiteral("while [ ! -e \"$0\" ]; do sleep 0.01; done; exit 7"), flag});
    QTimer::singleShot(0, &process, [&] {
        timerFired = true;
        writeFile(flag, "go");
    });

    QVERIFY(waitForEnd(ended));
    QVERIFY(timerFiredFirst);
    QCOMPARE(ended.constFirst().constFirst().toInt(), 7);
}

// kill() sends the signal and returns; the lane reaps the program, and nothing is told of it.
void TestProcessRunner::killEndsTheProgramWithoutWaiting() {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    Child child;
    ChildProcess& process = child.process;
    QSignalSpy ended(&process, &ChildProcess::ended);
    process.start(kShell, sleeperArguments(pidFile));
    const pid_t pid = waitForPid(pidFile);
    QVERIFY(pid > 0);
    QVERIFY(!isGone(pid));

    process.kill();
    QVERIFY(!process.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(isGone(pid), kPatience);
    QVERIFY(letAnotherProgramEnd());
    QVERIFY(ended.isEmpty());

    process.kill(); // nothing left to end
    QVERIFY(ended.isEmpty());
}

void TestProcessRunner::destructionEndsTheProgram_data() {
    QTest::addColumn<bool>("withItsParent");
    QTest::newRow("deleted") << false;
    QTest::newRow("deleted with its parent") << true;
}

void TestProcessRunner::destructionEndsTheProgram() {
    QFETCH(bool, withItsParent);
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    ProcessPool pool(1);
    auto parent = std::make_unique<QObject>();
    QPointer<ChildProcess> process = new ChildProcess(&pool, parent.get());
    process->start(kShell, sleeperArguments(pidFile));
    const pid_t pid = waitForPid(pidFile);
    QVERIFY(pid > 0);

    if (withItsParent)
        parent.reset();
    else
        delete process.data();
    QVERIFY(process.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(isGone(pid), kPatience);
}

// The usual owner lets go of the object from the very slot its end calls.
void TestProcessRunner::deletedFromItsOwnEnd() {
    ProcessPool pool(1);
    QPointer<ChildProcess> process = new ChildProcess(&pool);
    int endings = 0;
    QObject::connect(process, &ChildProcess::ended, process, [&](int) {
        ++endings;
        delete process.data();
    });
    process->start(kShell, {QStringLiteral("-c"), QStringLiteral("exit 2")});
    QVERIFY(QTest::qWaitFor([&] { return process.isNull(); }, kPatience));
    QVERIFY(letAnotherProgramEnd());
    QCOMPARE(endings, 1);
}

// Once the program has ended and been reaped nothing of it keeps waking the event loop: no
// second `ended`, no further event for the object or the helpers that watched the program.
void TestProcessRunner::quietAfterTheEnd() {
    Child child;
    ChildProcess& process = child.process;
    QSignalSpy ended(&process, &ChildProcess::ended);
    std::unique_ptr<EventCounter> events;
    QObject::connect(&process, &ChildProcess::ended, &process,
                     [&] { events = std::make_unique<EventCounter>(process); });
    process.start(kShell, {QStringLiteral("-c"), QStringLiteral("exit 3")});
    QVERIFY(waitForEnd(ended));
    QVERIFY(events);

    QTest::qWait(200);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.constFirst().constFirst().toInt(), 3);
    QCOMPARE(events->count, 0);
    QVERIFY(process.findChildren<QObject*>().isEmpty()); // the helpers are gone, too
}

void TestProcessRunner::startsAgainAfterItsEnd() {
    Child child;
    ChildProcess& process = child.process;
    QSignalSpy ended(&process, &ChildProcess::ended);
    process.start(kShell, {QStringLiteral("-c"), QStringLiteral("exit 5")});
    QVERIFY(waitForEnd(ended));
    process.start(kShell, {QStringLiteral("-c"), QStringLiteral("exit 6")});
    QVERIFY(QTest::qWaitFor([&] { return ended.count() == 2; }, kPatience));
    QVERIFY(letAnotherProgramEnd());
    QCOMPARE(ended.count(), 2);
    QCOMPARE(ended.at(0).constFirst().toInt(), 5);
    QCOMPARE(ended.at(1).constFirst().toInt(), 6);
}

// A file manager or a script may start us with descriptors of its own left open; the program we
// start must not get them.
void TestProcessRunner::inheritsOnlyTheStandardDescriptors() {
    QTemporaryDir dir;
    const QByteArray kept = QFile::encodeName(dir.filePath("left-open"));
    // Opened the careless way, without close-on-exec, as an inherited descriptor would be.
    const int leftOpen = ::open(kept.constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(leftOpen > 2);
    const int event = ::eventfd(0, 0);
    QVERIFY(event > 2);
    Child child;
    QSignalSpy ended(&child.process, &ChildProcess::ended);
    const QString listing = dir.filePath("fds");
    child.process.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("exec ls /proc/self/fd > \"$0\""), listing});
    QVERIFY(waitForEnd(ended));
    ::close(leftOpen);
    ::close(event);
    QFile file(listing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList seen =
        QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 0, 1 and 2, and the one ls opens to read the folder.
    QVERIFY2(!seen.contains(QString::number(leftOpen)), qPrintable(seen.join(u' ')));
    QVERIFY2(!seen.contains(QString::number(event)), qPrintable(seen.join(u' ')));
    QCOMPARE(seen.mid(0, 3), (QStringList{"0", "1", "2"}));
    QVERIFY(seen.size() <= 4);
}

// Six programs through two lanes: never more than two at once, taken in the order they came, and
// each told on this thread.
void TestProcessRunner::poolRunsAtMostItsLanesInTheirOrder() {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log"));
    ProcessPool pool(2);
    QObject receiver;
    QList<Told> told(6);
    for (int i = 0; i < 6; ++i)
        submitTo(pool, receiver, told[i],
                 QStringLiteral("printf '+%s\\n' \"$1\" >> \"$0\"; sleep 0.2; "
                                "printf -- '-%s\\n' \"$1\" >> \"$0\""),
                 {log, QString::number(i)});
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::all_of(told.begin(), told.end(),
                               [](const Told& t) { return !t.ended.isEmpty(); });
        },
        kPatience));
    int running = 0;
    int most = 0;
    QStringList starts;
    for (const QByteArray& line : readAll(log).split('\n')) {
        if (line.startsWith('+')) {
            most = std::max(most, ++running);
            starts.append(QString::fromLatin1(line.mid(1)));
        } else if (line.startsWith('-')) {
            --running;
        }
    }
    QCOMPARE(most, 2);
    // Two taken at once may begin in either order, but none before all those queued ahead of it
    // but one have begun.
    QCOMPARE(starts.size(), 6);
    for (int at = 0; at < 6; ++at)
        QVERIFY2(starts.at(at).toInt() <= at + 1, qPrintable(starts.join(u' ')));
    starts.sort();
    QCOMPARE(starts, (QStringList{"0", "1", "2", "3", "4", "5"}));
    for (const Told& t : told) {
        QCOMPARE(t.started, 1);
        QCOMPARE(t.ended, QList<int>{0});
        QVERIFY(!t.offThread);
    }
}

void TestProcessRunner::poolTellsEndsAndStartFailures_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("started");
    QTest::addColumn<int>("ended");
    QTest::newRow("success") << kShell << "exit 0" << 1 << 0;
    QTest::newRow("failure") << kShell << "exit 3" << 1 << 3;
    QTest::newRow("killed") << kShell << "kill -KILL $$" << 1 << 128 + SIGKILL;
    QTest::newRow("missing program") << "/nonexistent/pdftops"
                                     << "exit 0" << 0 << ENOENT + kStartFailureBase;
}

void TestProcessRunner::poolTellsEndsAndStartFailures() {
    QFETCH(QString, program);
    QFETCH(QString, script);
    QFETCH(int, started);
    QFETCH(int, ended);
    ProcessPool pool(1);
    QObject receiver;
    Told told;
    pool.submit(
        program, {QStringLiteral("-c"), script}, {}, &receiver, [&] { ++told.started; },
        [&](int code) { told.ended.append(code); });
    QVERIFY(told.ended.isEmpty()); // told from the event loop only
    QVERIFY(QTest::qWaitFor([&] { return !told.ended.isEmpty(); }, kPatience));
    QVERIFY(letAnotherProgramEnd());
    QCOMPARE(told.started, started);
    QCOMPARE(told.ended, QList<int>{ended});
}

void TestProcessRunner::laneKeepsTheTimeLimitAndFinishesFirst_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<int>("ended");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<QByteArray>("errors");
    QTest::newRow("no limit") << "exit 0" << 0 << 0 << false << QByteArray();
    QTest::newRow("ends in time") << "exit 3" << 60000 << 3 << false << QByteArray();
    QTest::newRow("runs past its limit")
        << "exec sleep 600" << 200 << 128 + SIGKILL << true << QByteArray();
    // "@": the program's own name.
    QTest::newRow("its error output") << "echo \"$0\" >&2; echo second >&2; exit 1" << 60000 << 1
                                      << false << QByteArray("@\nsecond\n");
}

// The lane ends a program at its time limit and says so; what follows the end (afterEnd) runs on
// the lane and is done before the end is told, with what that program, and no other, wrote to its
// error output. Two are queued, so the second starts before the first one's afterEnd.
void TestProcessRunner::laneKeepsTheTimeLimitAndFinishesFirst() {
    QFETCH(QString, script);
    QFETCH(int, limitMs);
    QFETCH(int, ended);
    QFETCH(bool, timedOut);
    QFETCH(QByteArray, errors);
    ProcessPool pool(1);
    QObject receiver;
    const auto here = std::this_thread::get_id();
    struct Seen {
        bool done = false;
        bool offThread = false;
        ProgramEnd end;
        QByteArray errors;
    };
    struct Told {
        int code = 0;
        bool timedOut = false;
        bool checkedFirst = false;
    };
    std::array<std::shared_ptr<Seen>, 2> seen{std::make_shared<Seen>(), std::make_shared<Seen>()};
    QList<Told> told;
    const QStringList names{QStringLiteral("first"), QStringLiteral("second one")};
    for (size_t index = 0; index < seen.size(); ++index) {
        const std::shared_ptr<Seen>& each = seen[index];
        ChildSetup setup;
        setup.timeLimitMs = limitMs;
        setup.laneErrorOutput = true;
        setup.afterEnd = [each, here](const ProgramEnd& end) {
            each->offThread = std::this_thread::get_id() != here;
            each->end = end;
            each->errors = end.errors ? end.errors->read() : QByteArray("none");
            each->done = true;
        };
        pool.submit(
            kShell, {QStringLiteral("-c"), script, names.at(qsizetype(index))}, setup, &receiver,
            [] {},
            [&, each](int code) {
                told.append({code, pool.endedTimedOut(), each->done});
            });
    }
    QVERIFY(QTest::qWaitFor([&] { return told.size() == 2; }, kPatience));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(told.at(i).code, ended);
        QCOMPARE(told.at(i).timedOut, timedOut);
        QVERIFY(told.at(i).checkedFirst);
        const Seen& each = *seen.at(size_t(i));
        QVERIFY(each.offThread);
        QCOMPARE(each.end.exitCode, ended);
        QCOMPARE(each.end.timedOut, timedOut);
        QCOMPARE(each.errors, QByteArray(errors).replace('@', names.at(i).toUtf8()));
        if (timedOut)
            QVERIFY(each.end.nanoseconds >= qint64(limitMs) * 1000000);
    }
    QVERIFY(letAnotherProgramEnd());
}

// A queued program never starts; a running one gets SIGKILL and is reaped by its lane.
void TestProcessRunner::poolCancelsQueuedAndRunningPrograms() {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    const QString marker = dir.filePath(QStringLiteral("marker"));
    ProcessPool pool(1);
    QObject receiver;
    Told sleeper;
    Told queued;
    const quint64 first = pool.submit(
        kShell, sleeperArguments(pidFile), {}, &receiver, [&] { ++sleeper.started; },
        [&](int code) { sleeper.ended.append(code); });
    const quint64 second =
        submitTo(pool, receiver, queued, QStringLiteral("touch \"$0\""), {marker});
    const pid_t pid = waitForPid(pidFile);
    QVERIFY(pid > 0);

    pool.cancel(second);
    pool.cancel(first);
    QTRY_VERIFY_WITH_TIMEOUT(isGone(pid), kPatience);
    QVERIFY(letAnotherProgramEnd());
    QTest::qWait(100);
    QVERIFY(!QFile::exists(marker));
    QVERIFY(sleeper.ended.isEmpty());
    QCOMPARE(queued.started, 0);
    QVERIFY(queued.ended.isEmpty());
    pool.cancel(first); // nothing left to end
}

void TestProcessRunner::poolHoldKeepsQueuedProgramsWaiting() {
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("marker"));
    ProcessPool pool(2);
    QObject receiver;
    Told told;
    pool.setHeld(true);
    submitTo(pool, receiver, told, QStringLiteral("touch \"$0\""), {marker});
    QTest::qWait(300);
    QVERIFY(!QFile::exists(marker));
    QCOMPARE(told.started, 0);

    pool.setHeld(false);
    QVERIFY(QTest::qWaitFor([&] { return !told.ended.isEmpty(); }, kPatience));
    QVERIFY(QFile::exists(marker));
    QCOMPARE(told.started, 1);
}

void TestProcessRunner::poolDestructionEndsEverything() {
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("marker"));
    QObject receiver;
    Told told;
    QList<pid_t> pids;
    {
        ProcessPool pool(2);
        for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")})
            pool.submit(kShell, sleeperArguments(dir.filePath(name)), {}, &receiver, {},
                        [&](int code) { told.ended.append(code); });
        submitTo(pool, receiver, told, QStringLiteral("touch \"$0\""), {marker});
        for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")})
            pids.append(waitForPid(dir.filePath(name)));
        QVERIFY(pids.at(0) > 0 && pids.at(1) > 0);
    }
    QVERIFY(isGone(pids.at(0)));
    QVERIFY(isGone(pids.at(1)));
    QVERIFY(letAnotherProgramEnd());
    QVERIFY(!QFile::exists(marker));
    QVERIFY(told.ended.isEmpty());
}

// The output is made by the lane right before the start, not where it was asked for; when it
// cannot be made, the program does not start and the failure is told as its end.
void TestProcessRunner::poolMakesTheOutputOnItsOwnThread() {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("out")));
    const QString marker = dir.filePath(QStringLiteral("marker"));
    ProcessPool pool(1);
    QObject receiver;
    const auto here = std::this_thread::get_id();
    bool madeElsewhere = false;
    int output = -1;
    ChildSetup setup;
    setup.openOutput = [&] {
        madeElsewhere = std::this_thread::get_id() != here;
        output = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return output;
    };
    Told written;
    submitTo(pool, receiver, written, QStringLiteral("echo hello"), {}, setup);
    QVERIFY(QTest::qWaitFor([&] { return !written.ended.isEmpty(); }, kPatience));
    QCOMPARE(written.ended, QList<int>{0});
    QVERIFY(madeElsewhere);
    QCOMPARE(readAll(QFile::decodeName(path)), QByteArray("hello\n"));
    // Still ours: the pool neither closed it nor handed it on.
    QVERIFY(output >= 0);
    QVERIFY(::fcntl(output, F_GETFD) >= 0);
    ::close(output);

    setup.openOutput = [] {
        errno = EACCES;
        return -1;
    };
    Told refused;
    submitTo(pool, receiver, refused, QStringLiteral("touch \"$0\""), {marker}, setup);
    QVERIFY(QTest::qWaitFor([&] { return !refused.ended.isEmpty(); }, kPatience));
    QCOMPARE(refused.ended, QList<int>{EACCES + kStartFailureBase});
    QCOMPARE(refused.started, 0);
    QVERIFY(!QFile::exists(marker));
}

void TestProcessRunner::poolLeavesNoZombiesAndForgetsGoneReceivers() {
    ProcessPool pool(3);
    QObject receiver;
    QList<Told> told(40);
    for (Told& t : told)
        submitTo(pool, receiver, t, QStringLiteral("exit 0"));
    int goneCalls = 0;
    {
        QObject gone;
        pool.submit(
            kShell, {QStringLiteral("-c"), QStringLiteral("sleep 0.2")}, {}, &gone,
            [&] { ++goneCalls; }, [&](int) { ++goneCalls; });
        // Let it start, so that its end comes after its receiver has gone.
        QTest::qWait(50);
        goneCalls = 0;
    }
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::all_of(told.begin(), told.end(),
                               [](const Told& t) { return t.ended.size() == 1; });
        },
        kPatience));
    QVERIFY(QTest::qWaitFor([&] { return childrenOf(::getpid()).isEmpty(); }, kPatience));
    QVERIFY(letAnotherProgramEnd());
    QCOMPARE(goneCalls, 0);
}

void TestProcessRunner::childProcessThroughAPool() {
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("marker"));
    ProcessPool pool(1);
    ChildProcess process(&pool);
    QSignalSpy started(&process, &ChildProcess::started);
    QSignalSpy ended(&process, &ChildProcess::ended);
    process.start(kShell, {QStringLiteral("-c"), QStringLiteral("exit 4")});
    QVERIFY(process.isRunning());
    QVERIFY(waitForEnd(ended));
    QCOMPARE(started.count(), 1);
    QCOMPARE(ended.constFirst().constFirst().toInt(), 4);
    QVERIFY(!process.isRunning());

    // Taken out of the queue by kill(): it never runs, and nothing is told.
    pool.setHeld(true);
    process.start(kShell, {QStringLiteral("-c"), QStringLiteral("touch \"$0\""), marker});
    process.kill();
    QVERIFY(!process.isRunning());
    pool.setHeld(false);
    QVERIFY(letAnotherProgramEnd());
    QTest::qWait(100);
    QVERIFY(!QFile::exists(marker));
    QCOMPARE(ended.count(), 1);
}

// What the program finds when its first instruction runs: nothing is set from outside afterwards.
void TestProcessRunner::setUpBeforeTheProgramRuns_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("expected");
    // A process group of its own: Ctrl+C at a terminal reaches Orvane only.
    QTest::newRow("own process group")
        << "set -- $(cut -d' ' -f5 /proc/$$/stat); [ \"$1\" = $$ ] && echo own"
        << QByteArray("own");
    QTest::newRow("memory limit") << "ulimit -v" << QByteArray::number(64 * 1024);
    QTest::newRow("no core dump") << "ulimit -c" << QByteArray("0");
    QTest::newRow("no blocked signal")
        << "grep SigBlk /proc/$$/status | tr -d '\\t '" << QByteArray("SigBlk:0000000000000000");
}

void TestProcessRunner::setUpBeforeTheProgramRuns() {
    QFETCH(QString, script);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    ChildSetup setup;
    setup.standardOutput = out.handle();
    setup.memoryLimit = qint64(64) << 20;
    Child child;
    QSignalSpy ended(&child.process, &ChildProcess::ended);
    child.process.start(kShell, {QStringLiteral("-c"), script}, setup);
    QVERIFY(waitForEnd(ended));
    out.close();
    QCOMPARE(readAll(path).trimmed(), expected);
}

// A lane still making its program's output holds up neither cancel() nor the caller: the output
// maker here waits for the test, which goes on only once cancel() has returned.
void TestProcessRunner::cancelDoesNotWaitForAStartingLane() {
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("marker"));
    ProcessPool pool(1);
    QObject receiver;
    Told told;
    auto entered = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto releasedInTime = std::make_shared<std::atomic<bool>>(false);
    ChildSetup setup;
    setup.openOutput = [entered, release, releasedInTime] {
        entered->store(true);
        for (int i = 0; i < 3000 && !release->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        releasedInTime->store(release->load());
        return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    };
    const quint64 ticket =
        submitTo(pool, receiver, told, QStringLiteral("touch \"$0\""), {marker}, setup);
    QVERIFY(QTest::qWaitFor([&] { return entered->load(); }, kPatience));
    pool.cancel(ticket);
    release->store(true);
    QVERIFY(letAnotherProgramEnd());
    QTRY_VERIFY_WITH_TIMEOUT(childrenOf(::getpid()).isEmpty(), kPatience);
    QVERIFY(releasedInTime->load());
    QCOMPARE(told.started, 0);
    QVERIFY(told.ended.isEmpty());
}

// Places taken in one order start in that order, however late each is filled.
void TestProcessRunner::reservedPlacesKeepTheirOrder() {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log"));
    ProcessPool pool(1);
    QObject receiver;
    QList<Told> told(3);
    QList<quint64> tickets;
    for (Told& t : told)
        tickets.append(pool.reserve(
            &receiver, [&t] { ++t.started; }, [&t](int code) { t.ended.append(code); }));
    const auto fill = [&](int i) {
        pool.fill(
            tickets.at(i), kShell,
            {QStringLiteral("-c"), QStringLiteral("echo $1 >> \"$0\""), log, QString::number(i)},
            {});
    };
    fill(2);
    fill(1);
    QTest::qWait(200);
    QCOMPARE(told.at(1).started + told.at(2).started, 0); // behind an empty place
    fill(0);
    QVERIFY(QTest::qWaitFor([&] { return told.at(2).ended.size() == 1; }, kPatience));
    QCOMPARE(readAll(log), QByteArray("0\n1\n2\n"));
}

// Started with SIGCHLD ignored, the kernel would reap every program itself and a failure would
// read as success; the start-up puts it right.
void TestProcessRunner::anIgnoredSigchldStillGivesTheExitStatus() {
    std::signal(SIGCHLD, SIG_IGN);
    settleInheritedState();
    Child child;
    QSignalSpy ended(&child.process, &ChildProcess::ended);
    child.process.start(kShell, {QStringLiteral("-c"), QStringLiteral("exit 3")});
    QVERIFY(waitForEnd(ended));
    QCOMPARE(ended.constFirst().constFirst().toInt(), 3);
}

QTEST_MAIN(TestProcessRunner)
#include "tst_processrunner.moc"
