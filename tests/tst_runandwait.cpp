/*
 * Checks RunAndWait from the outside. The cases cover the value it returns for a normal exit or a
 * death by signal, that each argument reaches the program byte for byte, and the negative value
 * built from errno when a start fails. They also check that the event loop keeps running during
 * the wait, and that a window passed in ends the program when it closes or keeps it from starting.
 * All but the start-failure cases run /bin/sh -c with a short script and pass paths as $0, so no
 * path is spliced into script text.
 */
#include "convert/ProcessRunner.h"
#include "support/FormFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <csignal>

using namespace orvane;
using namespace orvane::test;

namespace {

// Each script follows -c, and the next argument, when one is given, becomes the script's $0.
const QString kShell = QStringLiteral("/bin/sh");

// Gives an empty array for a file that cannot be opened, so a missing file and an empty one read
// the same; the kill test's poll relies on that while the pid file is still absent.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns false when the open fails, the write comes up short or the permission change fails; the
// default leaves no execute bit, which the "not executable" row needs.
bool writeFile(const QString& path, const QByteArray& contents,
               QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    file.close();
    return file.setPermissions(permissions);
}

} // namespace

class TestRunAndWait : public QObject {
    Q_OBJECT
private slots:
    void returnsExitCode_data();
    void returnsExitCode();
    void argumentsArriveUnchanged();
    void startFailure_data();
    void startFailure();
    void windowRunsDuringTheWait();
    void closingTheWindowKillsTheProgram();
    void nothingStartsOnceTheWindowIsClosing();
};

void TestRunAndWait::returnsExitCode_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("expected");
    QTest::newRow("success") << "exit 0" << 0;
    QTest::newRow("failure 1") << "exit 1" << 1;
    QTest::newRow("failure 3") << "exit 3" << 3;
    QTest::newRow("highest") << "exit 255" << 255;
    // The shell kills itself, so it has no exit status; the expected value is 128 plus the signal
    // number, 137 for SIGKILL's 9.
    QTest::newRow("killed by a signal") << "kill -KILL $$" << 128 + SIGKILL;
}

void TestRunAndWait::returnsExitCode() {
    QFETCH(QString, script);
    QFETCH(int, expected);
    QCOMPARE(RunAndWait(kShell, {QStringLiteral("-c"), script}), expected);
}

void TestRunAndWait::argumentsArriveUnchanged() {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("args"));
    // Spaces, both quote kinds, shell metacharacters, a leading dash, a bare "--", non-ASCII text
    // and an empty string: any quoting or splitting on the way would change the written file.
    const QStringList passed{QStringLiteral("plain"),
                             QStringLiteral("with space"),
                             QStringLiteral("\"quoted\" and 'single'"),
                             QStringLiteral("-dash"),
                             QStringLiteral("--"),
                             QStringLiteral("$HOME `id` ;|&*"),
                             QStringLiteral("Grüße 日本"),
                             QString()};
    // Each argument framed by < > on a line of its own.
    QStringList arguments{QStringLiteral("-c"),
                          QStringLiteral("for a; do printf '<%s>\\n' \"$a\"; done > \"$0\""), out};
    // out becomes $0 and the passed strings $1 onwards, which is what a for loop without a word
    // list walks.
    arguments += passed;
    QCOMPARE(RunAndWait(kShell, arguments), 0);

    QByteArray expected;
    for (const QString& argument : passed)
        expected += '<' + argument.toUtf8() + ">\n";
    QCOMPARE(readAll(out), expected);
}

void TestRunAndWait::startFailure_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("errorNumber");
    // ENOENT where the path leads nowhere, EACCES where it exists but cannot be run; each entry
    // names something made in the temporary folder below.
    QTest::newRow("missing program") << "missing" << ENOENT;
    QTest::newRow("missing folder") << "nowhere/pdftops" << ENOENT;
    QTest::newRow("not executable") << "plain.txt" << EACCES;
    QTest::newRow("a folder") << "folder" << EACCES;
    QTest::newRow("dangling link") << "dangling" << ENOENT;
}

void TestRunAndWait::startFailure() {
    QFETCH(QString, entry);
    QFETCH(int, errorNumber);
    QTemporaryDir dir;
    // Has a shebang line but no execute bit, so only the permission keeps it from running.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("plain.txt")), "#!/bin/sh\nexit 0\n"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // The target "gone" is never created, so following the link finds nothing.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")),
                        dir.filePath(QStringLiteral("dangling"))));

    const int result = RunAndWait(dir.filePath(entry), {QStringLiteral("x")});
    // A start failure comes back as errno plus kStartFailureBase, and the sum must stay below
    // zero, apart from every exit and signal code.
    QCOMPARE(result, errorNumber + kStartFailureBase);
    QVERIFY(result < 0);
}

// The program waits for a file that only an event of the window's loop creates.
void TestRunAndWait::windowRunsDuringTheWait() {
    QTemporaryDir dir;
    const QString flag = dir.filePath(QStringLiteral("flag"));
    bool ran = false;
    // A zero-delay timer fires only when the event loop runs, which here can happen only inside
    // RunAndWait; if the wait blocked the loop, the script would spin forever.
    QTimer::singleShot(0, [&] {
        ran = true;
        writeFile(flag, "go");
    });
    const int result = RunAndWait(
        kShell, {QStringLiteral("-c"),
                 QStringLiteral("while [ ! -e \"$0\" ]; do sleep 0.01; done; exit 7"), flag});
    QVERIFY(ran);
    QCOMPARE(result, 7);
}

void TestRunAndWait::closingTheWindowKillsTheProgram() {
    FormFixture fixture;
    Form1& form = fixture.load();
    form.show();
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    // Closes the window once the program has told its process id.
    QTimer poll;
    // The poll is needed because the pid file comes from the child, with no signal to the test;
    // the form as context drops the connection with the form.
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (!readAll(pidFile).isEmpty()) {
            poll.stop();
            form.close();
        }
    });
    poll.start(5);

    const int result = RunAndWait(
        kShell,
        {QStringLiteral("-c"),
         QStringLiteral("echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0\" && exec sleep 600"), pidFile},
        &form);

    QVERIFY(form.isUnloading());
    // Closing the form ends the program with SIGKILL, reported as 128 plus the signal like the
    // shell row above.
    QCOMPARE(result, 128 + SIGKILL);
    // trimmed drops the newline echo wrote.
    const pid_t pid = static_cast<pid_t>(readAll(pidFile).trimmed().toLongLong());
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid, 0), -1); // gone, and reaped
    QCOMPARE(errno, ESRCH);
}

void TestRunAndWait::nothingStartsOnceTheWindowIsClosing() {
    FormFixture fixture;
    Form1& form = fixture.load();
    form.show();
    // Closed before the call, so the form is already unloading when RunAndWait sees it.
    form.close();
    QVERIFY(form.isUnloading());
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("ran"));
    const int result =
        RunAndWait(kShell, {QStringLiteral("-c"), QStringLiteral("touch \"$0\""), marker}, &form);
    // Refused with a negative value, and the absent marker shows the script never ran.
    QVERIFY(result < 0);
    QVERIFY(!QFile::exists(marker));
}

QTEST_MAIN(TestRunAndWait)
#include "tst_runandwait.moc"
