// What the command line does with the state it is started in and with the signals it gets, tried
// on the real program as shells, nohup and careless starters run it.
#include "support/PdfMaker.h"
#include "support/Processes.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvane::test;

namespace {

constexpr int kPatience = 60000;

// The converter beside the program: the real one, after an optional delay, with an optional
// failure status after a complete result, or a stand-in that never ends. It runs other programs,
// so it runs outside the sandbox.
const QByteArray kConverter =
    "#!/bin/sh\n"
    "if [ -n \"$ORVANE_TEST_HANG\" ]; then exec sleep 600; fi\n"
    "if [ -n \"$ORVANE_TEST_DELAY\" ]; then sleep \"$ORVANE_TEST_DELAY\"; fi\n"
    "/usr/bin/pdftops \"$@\"\n"
    "status=$?\n"
    "if [ -n \"$ORVANE_TEST_FAIL\" ]; then exit 1; fi\n"
    "exit $status\n";

} // namespace

class TestSignals : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startedInAStrangeState_data();
    void startedInAStrangeState();
    void ctrlCStopsAShellLoop();
    void nohupSurvivesAHangupOfItsGroup();
    void stoppedFilesAreToldInJson();
    void killedHardLeavesNoConverter();

private:
    QString program() const { return m_program.filePath(QStringLiteral("orvane")); }
    QString pdf(const QString& name) const { return m_pdfs.filePath(name); }
    // A process set up for the program, its converter slowed or failing through `environment`.
    void prepare(QProcess& process, const QStringList& environment = {}) const;
    QList<pid_t> waitForConverters(qint64 parent, const QByteArray& command, int count) const;

    QTemporaryDir m_program;
    QTemporaryDir m_pdfs;
};

void TestSignals::initTestCase() {
    QVERIFY(m_program.isValid() && m_pdfs.isValid());
    QVERIFY(copyProgram(QStringLiteral(ORVANE_BINARY), program()));
    const QString converter = m_program.filePath(QStringLiteral("pdftops"));
    QVERIFY(makeTextFile(converter, kConverter));
    QVERIFY(
        QFile::setPermissions(converter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(makePdf(pdf("a.pdf"), 1));
    QVERIFY(makePdf(pdf("b.pdf"), 2));
    QVERIFY(makePdf(pdf("c.pdf"), 3));
    // Long enough to be killed in the middle of.
    QVERIFY(makeRepeatedPdf(pdf("c.pdf"), pdf("long1.pdf"), 3000));
    QVERIFY(QFile::copy(pdf("long1.pdf"), pdf("long2.pdf")));
    // Orphans of a program killed here come back to this test, which reaps them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void TestSignals::prepare(QProcess& process, const QStringList& environment) const {
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString& setting : environment)
        variables.insert(setting.section(QLatin1Char('='), 0, 0),
                         setting.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(variables);
}

QList<pid_t> TestSignals::waitForConverters(qint64 parent, const QByteArray& command,
                                            int count) const {
    QList<pid_t> found;
    if (!QTest::qWaitFor([&] { return (found = childrenOf(parent, command)).size() >= count; },
                         kPatience))
        return {};
    return found;
}

void TestSignals::startedInAStrangeState_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("failing");
    QTest::addColumn<int>("exitCode");
    // 0: descriptor 0 closed; 1: SIGCHLD ignored.
    QTest::newRow("standard input closed") << 0 << false << 0;
    QTest::newRow("standard input closed, converter fails") << 0 << true << 1;
    QTest::newRow("SIGCHLD ignored") << 1 << false << 0;
    QTest::newRow("SIGCHLD ignored, converter fails") << 1 << true << 1;
}

// Started with descriptor 0 closed, the PDF opened first would take its number and be replaced
// in the converter by /dev/null; with SIGCHLD ignored, the kernel would take every exit status.
// Either way a good file converts and a failure is a failure.
void TestSignals::startedInAStrangeState() {
    QFETCH(int, state);
    QFETCH(bool, failing);
    QFETCH(int, exitCode);
    QTemporaryDir out;
    QProcess process;
    prepare(process, failing ? QStringList{QStringLiteral("ORVANE_TEST_FAIL=1")} : QStringList());
    process.setChildProcessModifier([state] {
        if (state == 0)
            ::close(STDIN_FILENO);
        else
            ::signal(SIGCHLD, SIG_IGN);
    });
    process.start(program(), {QStringLiteral("--convert"), QStringLiteral("--no-sandbox"),
                              QStringLiteral("-o"), out.path(), pdf("c.pdf"), pdf("a.pdf")});
    QVERIFY(process.waitForFinished(kPatience));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    if (failing) {
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        return;
    }
    QCOMPARE(postScriptPageCount(out.filePath("c.ps")), 3);
    QCOMPARE(postScriptPageCount(out.filePath("a.ps")), 1);
}

// Ctrl+C reaches the terminal's whole foreground group: the shell and Orvane, not the converters,
// which have a group of their own. Orvane ends them, removes their partial output and then ends
// by SIGINT itself, so the shell sees that and stops its loop instead of going on.
void TestSignals::ctrlCStopsAShellLoop() {
    QTemporaryDir out;
    const QString log = out.filePath(QStringLiteral("loop.log"));
    QProcess shell;
    prepare(shell, {QStringLiteral("ORVANE_TEST_DELAY=30")});
    shell.setChildProcessModifier([] { ::setpgid(0, 0); });
    shell.start(QStringLiteral("/bin/bash"),
                {QStringLiteral("-c"),
                 QStringLiteral(
                     "for f in \"$3\" \"$4\"; do \"$0\" --convert --no-sandbox -o \"$1\" \"$f\"; "
                     "echo \"went on after $?\" >> \"$2\"; done"),
                 program(), out.filePath(QStringLiteral("results")), log, pdf("a.pdf"),
                 pdf("b.pdf")});
    QVERIFY(shell.waitForStarted());
    const qint64 group = shell.processId();
    QList<pid_t> orvane;
    QVERIFY(QTest::qWaitFor([&] { return !(orvane = childrenOf(group, "orvane")).isEmpty(); },
                            kPatience));
    const QList<pid_t> converters = waitForConverters(orvane.constFirst(), "pdftops", 1);
    QCOMPARE(converters.size(), 1);
    QVERIFY(::getpgid(converters.constFirst()) != group);

    ::kill(-pid_t(group), SIGINT);
    QVERIFY(shell.waitForFinished(kPatience));
    QVERIFY(!QFile::exists(log));
    QTRY_VERIFY_WITH_TIMEOUT(isGone(converters.constFirst()), 5000);
    QCOMPARE(QDir(out.filePath(QStringLiteral("results")))
                 .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// nohup leaves SIGHUP ignored: a logout's hangup to the whole group ends neither Orvane nor its
// converters, and the run finishes.
void TestSignals::nohupSurvivesAHangupOfItsGroup() {
    QTemporaryDir out;
    QProcess process;
    prepare(process, {QStringLiteral("ORVANE_TEST_DELAY=1")});
    process.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::signal(SIGHUP, SIG_IGN);
    });
    process.start(program(), {QStringLiteral("--convert"), QStringLiteral("--no-sandbox"),
                              QStringLiteral("-o"), out.path(), pdf("a.pdf"), pdf("b.pdf")});
    QVERIFY(process.waitForStarted());
    const QList<pid_t> converters = waitForConverters(process.processId(), "pdftops", 1);
    QVERIFY(!converters.isEmpty());
    ::kill(-pid_t(process.processId()), SIGHUP);
    ::kill(-converters.constFirst(), SIGHUP);
    QVERIFY(process.waitForFinished(kPatience));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(postScriptPageCount(out.filePath("a.ps")), 1);
    QCOMPARE(postScriptPageCount(out.filePath("b.ps")), 2);
}

// A file that a stop left unconverted is still a record of --json, marked stopped.
void TestSignals::stoppedFilesAreToldInJson() {
    QTemporaryDir out;
    QProcess process;
    prepare(process, {QStringLiteral("ORVANE_TEST_DELAY=30")});
    process.start(program(), {QStringLiteral("--convert"), QStringLiteral("--no-sandbox"),
                              QStringLiteral("--json"), QStringLiteral("-o"), out.path(),
                              pdf("a.pdf"), pdf("b.pdf")});
    QVERIFY(process.waitForStarted());
    QVERIFY(!waitForConverters(process.processId(), "pdftops", 1).isEmpty());
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(kPatience));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit); // ended by SIGTERM, after its clean-up
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    for (const QByteArray& line : lines) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        QCOMPARE(record.value(QStringLiteral("stopped")).toBool(), true);
        QCOMPARE(record.value(QStringLiteral("ok")).toBool(), false);
    }
    QVERIFY(process.readAllStandardError().contains("stopped by SIGTERM"));
}

// However Orvane ends, even by SIGKILL, its converters end with it, and nothing but complete
// results stands in the results folder: the files being written had no name yet.
void TestSignals::killedHardLeavesNoConverter() {
    QTemporaryDir out;
    QProcess process;
    prepare(process);
    process.start(program(), {QStringLiteral("--convert"), QStringLiteral("--no-sandbox"),
                              QStringLiteral("-j"), QStringLiteral("2"), QStringLiteral("-o"),
                              out.path(), pdf("a.pdf"), pdf("long1.pdf"), pdf("long2.pdf")});
    QVERIFY(process.waitForStarted());
    QList<pid_t> converters;
    QVERIFY(QTest::qWaitFor(
        [&] {
            converters = childrenOf(process.processId(), "pdftops");
            return converters.size() == 2 &&
                   std::all_of(converters.begin(), converters.end(), [](pid_t pid) {
                       return QFileInfo(QStringLiteral("/proc/%1/fd/1").arg(pid)).size() > 0;
                   });
        },
        kPatience));
    ::kill(pid_t(process.processId()), SIGKILL);
    QVERIFY(process.waitForFinished(kPatience));
    // Handed to this test as orphans; reaped here once they are dead.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(converters.begin(), converters.end(),
                                         [](pid_t pid) {
                                             ::waitpid(pid, nullptr, WNOHANG);
                                             return isGone(pid);
                                         }),
                             1000);
    const QStringList left = QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : left)
        QVERIFY2(name.endsWith(QLatin1String(".ps")) && postScriptPageCount(out.filePath(name)) > 0,
                 qPrintable(left.join(QLatin1Char(' '))));
}

QTEST_GUILESS_MAIN(TestSignals)
#include "tst_signals.moc"
