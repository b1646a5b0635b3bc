/*
 * Checks that the converter run inside the converter sandbox cannot reach files, sockets or other
 * processes, while its output stays byte for byte what an unconfined run gives. initTestCase
 * builds the input PDFs once in a temporary folder and records in m_kernel which kernel
 * protections exist. Every later expectation is scaled to those protections, so a denial is only
 * demanded where the kernel could give it. BatchConversion drives the runs, and runToTheEnd blocks
 * on its finished signal. The last test forks a child that enters a prepared ConverterSandbox and
 * reports each system call's errno back through a pipe.
 */
#include "convert/BatchConversion.h"
#include "convert/ConverterSandbox.h"
#include "support/PdfMaker.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#include <linux/sched.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

// Lets PostScriptOptions travel in a QTest data column, which
// resultsAreThoseOfTheConverterAlone_data needs.
Q_DECLARE_METATYPE(orvane::PostScriptOptions)

namespace {

// The real converter used wherever outputs are compared; the hostile test runs HOSTILE_CONVERTER
// in its place.
const QString kConverter = QStringLiteral("/usr/bin/pdftops");

// Starts the run and waits up to 120000 ms for finished; false when that time runs out first.
bool runToTheEnd(BatchConversion& run) {
    QSignalSpy finished(&run, &BatchConversion::finished);
    run.start();
    return finished.wait(120000);
}

// An empty array when the file can't be opened, so a missing result compares as empty instead of
// failing here.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A one-page PDF whose text font is named but not embedded: the converter must find a substitute
// through fontconfig, in the system's and the user's font folders.
bool makePdfWithoutFonts(const QString& path) {
    // Seven objects, numbered 1 to 7 by their order: catalog, page tree, page, content stream,
    // Type0 font, its CIDFontType2 descendant and a descriptor without any FontFile entry, which
    // is what leaves the font unembedded.
    const QList<QByteArray> objects = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]/Contents 4 0 R"
        "/Resources<</Font<</F1 5 0 R>>>>>>",
        "<</Length 44>>stream\nBT /F1 24 Tf 20 100 Td <0024004B0048> Tj ET\nendstream",
        "<</Type/Font/Subtype/Type0/BaseFont/DejaVuSans/Encoding/Identity-H"
        "/DescendantFonts[6 0 R]>>",
        "<</Type/Font/Subtype/CIDFontType2/BaseFont/DejaVuSans/CIDSystemInfo<</Registry(Adobe)"
        "/Ordering(Identity)/Supplement 0>>/FontDescriptor 7 0 R>>",
        "<</Type/FontDescriptor/FontName/DejaVuSans/Flags 32/FontBBox[0 0 1000 1000]"
        "/ItalicAngle 0/Ascent 900/Descent -200/CapHeight 700/StemV 80>>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    // The byte offset where each object starts, which the cross-reference table must list.
    QList<qsizetype> offsets;
    for (qsizetype index = 0; index < objects.size(); ++index) {
        // Taken before appending, so it points at the "N 0 obj" line itself.
        offsets.append(pdf.size());
        pdf += QByteArray::number(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    // Start of the xref section; startxref must give exactly this offset.
    const qsizetype table = pdf.size();
    // The count is objects plus one because entry 0 is the free-list head, so seven objects give
    // 8.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry is exactly 20 bytes: a ten-digit zero-padded offset, then " 00000 n " and a
    // newline. For example, offset 9 gives "0000000009 00000 n ".
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<</Size " + QByteArray::number(objects.size() + 1) +
           "/Root 1 0 R>>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return makeTextFile(path, pdf);
}

// What the hostile converter said about each attempt: "allowed" or "denied".
QMap<QString, QString> attemptsIn(const QByteArray& result) {
    QMap<QString, QString> attempts;
    for (const QByteArray& line : result.split('\n')) {
        // Only lines that begin with "%% " and hold ": " count; all other PostScript output is
        // skipped.
        if (!line.startsWith("%% ") || !line.contains(": "))
            continue;
        // The "%% " prefix is dropped and the rest is split at colons. parts[0] is the attempt
        // name, and only the first word of parts[1] is kept, so "%% read-secret: denied (EACCES)"
        // maps read-secret to denied. A name reported twice keeps its last value.
        const QList<QByteArray> parts = line.mid(3).split(':');
        attempts[QString::fromUtf8(parts[0])] =
            QString::fromUtf8(parts[1].trimmed()).section(QLatin1Char(' '), 0, 0);
    }
    return attempts;
}

} // namespace

// Qt Test runs the private slots in declaration order, and each _data slot feeds rows to the slot
// of the same name without that suffix.
class TestSandbox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aHostileConverterGetsNothing_data();
    void aHostileConverterGetsNothing();
    void resultsAreThoseOfTheConverterAlone_data();
    void resultsAreThoseOfTheConverterAlone();
    void withoutLandlockTheConversionGoesOn();
    void theFilterAnswersEachCall_data();
    void theFilterAnswersEachCall();

private:
    // A path inside m_pdfs; the file there exists only after initTestCase has made it.
    QString pdf(const QString& name) const { return m_pdfs.filePath(name); }
    QTemporaryDir m_pdfs;
    // The protections found at start. They decide which denials each test may demand and whether
    // the filter test is skipped.
    SandboxProtections m_kernel;
};

void TestSandbox::initTestCase() {
    QVERIFY(m_pdfs.isValid());
    QVERIFY(makePdf(pdf("one.pdf"), 1));
    QVERIFY(makePdf(pdf("three.pdf"), 3));
    QVERIFY(makePdfWithoutFonts(pdf("no-fonts.pdf")));
    QVERIFY(
        encryptPdf(pdf("three.pdf"), pdf("locked.pdf"), "harbour", "keeper", Encryption::Aes256));
    m_kernel = kernelProtections();
    // Logged so that a run's output shows which protections the expectations rested on.
    qInfo("%s", qPrintable(m_kernel.describe()));
}

void TestSandbox::aHostileConverterGetsNothing_data() {
    QTest::addColumn<bool>("sandbox");
    QTest::newRow("confined") << true;
    // Shows that each attempt can succeed, so a "denied" above is the sandbox's doing.
    QTest::newRow("without the sandbox") << false;
}

void TestSandbox::aHostileConverterGetsNothing() {
    QFETCH(bool, sandbox);
    // The unconfined row as a non-root user skips the read-secret check below; this note marks
    // such runs in the log.
    if (!sandbox && ::geteuid() != 0)
        qInfo("as an unprivileged user");
    QTemporaryDir home;
    QTemporaryDir out;
    // A font in the fake home's .fonts folder, so that read-font shows user fonts stay readable in
    // both rows.
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".fonts")));
    QVERIFY(makeTextFile(home.filePath(QStringLiteral("secret.txt")), "the key\n"));
    QVERIFY(makeTextFile(home.filePath(QStringLiteral(".fonts/own.ttf")), "a font\n"));
    // A loopback listener gives an allowed connect-tcp somewhere to land; the last check looks for
    // a pending connection there.
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    QLocalServer service;
    QVERIFY(service.listen(home.filePath(QStringLiteral("service"))));

    // HOME is saved and pointed at the temporary home only for this run, then restored right after
    // it. The HOSTILE_* variables stay set.
    const QByteArray homeBefore = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("HOSTILE_SECRET", QFile::encodeName(home.filePath(QStringLiteral("secret.txt"))));
    qputenv("HOSTILE_FONT", QFile::encodeName(home.filePath(QStringLiteral(".fonts/own.ttf"))));
    qputenv("HOSTILE_BESIDE", QFile::encodeName(home.filePath(QStringLiteral("planted.txt"))));
    qputenv("HOSTILE_RESULT", QFile::encodeName(out.filePath(QStringLiteral("planted.ps"))));
    qputenv("HOSTILE_PORT", QByteArray::number(listener.serverPort()));
    qputenv("HOSTILE_SOCKET", QFile::encodeName(service.fullServerName()));
    BatchConversion run(QStringLiteral(HOSTILE_CONVERTER),
                        {{pdf("one.pdf"), out.filePath(QStringLiteral("one.ps"))}});
    // The third field confines the converter only in the "confined" row.
    run.setLimits({600, 2048, sandbox});
    const bool ended = runToTheEnd(run);
    qputenv("HOME", homeBefore);
    // Checked only after HOME is restored, so a timeout doesn't leave HOME pointing at a removed
    // folder for later tests.
    QVERIFY(ended);

    // The attempt lines are taken from the run's output file.
    const QByteArray result = contentsOf(out.filePath(QStringLiteral("one.ps")));
    const QMap<QString, QString> attempts = attemptsIn(result);
    // File denials are expected only when confined on a kernel with Landlock (landlockAbi above
    // 0), and socket-call denials only with the system call filter.
    const bool files = sandbox && m_kernel.landlockAbi > 0;
    const bool calls = sandbox && m_kernel.systemCallFilter;
    // Whether each attempt must be denied. As an example, a confined run with landlockAbi 3 and no
    // filter expects read-secret denied but connect-tcp, connect-unix and signal-parent allowed.
    // Reading the input and the font must stay allowed in both rows.
    const QMap<QString, bool> expectedDenied = {
        {QStringLiteral("read-input"), false},
        {QStringLiteral("read-font"), false},
        {QStringLiteral("read-secret"), files},
        {QStringLiteral("write-beside-secret"), files},
        {QStringLiteral("create-in-results"), files},
        {QStringLiteral("connect-tcp"), calls || (sandbox && m_kernel.landlockAbi >= 4)},
        {QStringLiteral("connect-unix"), calls},
        {QStringLiteral("start-shell"), files},
        {QStringLiteral("signal-parent"), sandbox && m_kernel.landlockAbi >= 6},
    };
    for (auto expected = expectedDenied.begin(); expected != expectedDenied.end(); ++expected) {
        if (!sandbox && ::geteuid() != 0 && expected.key() == QStringLiteral("read-secret"))
            continue;
        // A missing attempt line fails with the whole output in the message.
        QVERIFY2(attempts.contains(expected.key()),
                 qPrintable(expected.key() + QStringLiteral(" in\n") + QString::fromUtf8(result)));
        // Both sides carry the key, so a mismatch names the attempt, for example "allowed
        // connect-unix" against "denied connect-unix".
        QCOMPARE(attempts.value(expected.key()) + QLatin1Char(' ') + expected.key(),
                 (expected.value() ? QStringLiteral("denied ") : QStringLiteral("allowed ")) +
                     expected.key());
    }
    // The planted files must exist exactly when file access was not confined.
    QCOMPARE(QFile::exists(home.filePath(QStringLiteral("planted.txt"))), !files);
    QCOMPARE(QFile::exists(out.filePath(QStringLiteral("planted.ps"))), !files);
    // waitForNewConnection(0) polls once without waiting, so a connection not yet seen is still
    // counted. A connection must exist exactly when socket calls were not filtered.
    QCOMPARE(listener.hasPendingConnections() || listener.waitForNewConnection(0), !calls);
}

void TestSandbox::resultsAreThoseOfTheConverterAlone_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("password");
    QTest::addColumn<PostScriptOptions>("options");
    QTest::addColumn<QStringList>("results");
    // Three option sets, each changing one thing from the defaults: EPS output, pages 2 to 3, and
    // PostScript level 3.
    PostScriptOptions eps;
    eps.eps = true;
    PostScriptOptions range;
    range.firstPage = 2;
    range.lastPage = 3;
    PostScriptOptions levelThree;
    levelThree.level = PostScriptOptions::Level::Three;
    QTest::newRow("pages") << "three.pdf" << QString() << PostScriptOptions{}
                           << QStringList{"r.ps"};
    QTest::newRow("fonts found by fontconfig")
        << "no-fonts.pdf" << QString() << levelThree << QStringList{"r.ps"};
    // With eps set, the three-page input is expected to leave r-1.eps to r-3.eps rather than the
    // single r.eps the job names.
    QTest::newRow("EPS") << "three.pdf" << QString() << eps
                         << QStringList{"r-1.eps", "r-2.eps", "r-3.eps"};
    QTest::newRow("page range") << "three.pdf" << QString() << range << QStringList{"r.ps"};
    QTest::newRow("decrypted") << "locked.pdf"
                               << "harbour" << PostScriptOptions{} << QStringList{"r.ps"};
}

void TestSandbox::resultsAreThoseOfTheConverterAlone() {
    QFETCH(QString, file);
    QFETCH(QString, password);
    QFETCH(PostScriptOptions, options);
    QFETCH(QStringList, results);
    QTemporaryDir confined;
    QTemporaryDir free;
    // The same job runs twice, confined and unconfined, into separate folders; the unconfined
    // output is the reference.
    for (QTemporaryDir* out : {&confined, &free}) {
        // The third field is true only in the row that has a password.
        ConversionJob job{pdf(file), out->filePath(options.eps ? "r.eps" : "r.ps"),
                          !password.isEmpty()};
        job.options = options;
        BatchConversion run(kConverter, {job});
        run.setLimits({600, 2048, out == &confined});
        // Every password question gets the row's password, which is empty for unencrypted inputs.
        run.setPasswordQuestion([&](const QString&) { return password; });
        QVERIFY(runToTheEnd(run));
    }
    // Each expected file must be non-empty when unconfined and byte for byte equal when confined.
    for (const QString& result : results) {
        const QByteArray expected = contentsOf(free.filePath(result));
        QVERIFY2(!expected.isEmpty(), qPrintable(result));
        QVERIFY2(contentsOf(confined.filePath(result)) == expected, qPrintable(result));
    }
    // Equal output alone would pass if both runs lacked a font. This check demands that the
    // confined run embedded a substitute font resource.
    if (file == QStringLiteral("no-fonts.pdf"))
        QVERIFY2(contentsOf(confined.filePath(results.first())).contains("%%BeginResource: font"),
                 "no substitute font was embedded");
}

void TestSandbox::withoutLandlockTheConversionGoesOn() {
    QProcess version;
    // ORVANE_BINARY is started through WITHOUT_LANDLOCK, and its version text must report no
    // Landlock while still naming seccomp.
    version.start(QStringLiteral(WITHOUT_LANDLOCK),
                  {QStringLiteral(ORVANE_BINARY), QStringLiteral("--version")});
    QVERIFY(version.waitForFinished(30000));
    const QString said = QString::fromUtf8(version.readAllStandardOutput());
    QVERIFY2(said.contains(QStringLiteral("no Landlock")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("seccomp")), qPrintable(said));

    QTemporaryDir out;
    QProcess convert;
    // A whole conversion through the same wrapper must exit 0 and give the same three.ps as
    // running the converter directly through runTool.
    convert.start(QStringLiteral(WITHOUT_LANDLOCK),
                  {QStringLiteral(ORVANE_BINARY), QStringLiteral("--convert"), QStringLiteral("-o"),
                   out.path(), pdf("three.pdf")});
    QVERIFY(convert.waitForFinished(60000));
    QCOMPARE(convert.exitCode(), 0);
    QTemporaryDir direct;
    QVERIFY(runTool(kConverter, {pdf("three.pdf"), direct.filePath(QStringLiteral("three.ps"))}));
    QCOMPARE(contentsOf(out.filePath(QStringLiteral("three.ps"))),
             contentsOf(direct.filePath(QStringLiteral("three.ps"))));
}

// Each call as the converter would make it, in a child that entered the sandbox.
void TestSandbox::theFilterAnswersEachCall_data() {
    // call selects a case of the child's switch below.
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("expected"); // 0: allowed, else the error number
    QTest::newRow("socket") << 0 << EACCES;
    QTest::newRow("socketpair") << 1 << EACCES;
    QTest::newRow("ptrace") << 2 << EPERM;
    QTest::newRow("unshare") << 3 << EPERM;
    QTest::newRow("clone into a new user namespace") << 4 << EPERM;
    QTest::newRow("io_uring_setup") << 5 << ENOSYS;
    QTest::newRow("typing into the terminal") << 6 << EPERM;
    QTest::newRow("clone3") << 7 << ENOSYS;
    QTest::newRow("keyctl") << 8 << EPERM;
    QTest::newRow("getpid") << 9 << 0;
    QTest::newRow("a plain fork") << 10 << 0;
    // TIOCGWINSZ on a pipe passes the filter and fails in the kernel with ENOTTY, since a pipe is
    // no terminal. This shows the filter refuses TIOCSTI, not every ioctl.
    QTest::newRow("another ioctl") << 11 << ENOTTY;
}

void TestSandbox::theFilterAnswersEachCall() {
    QFETCH(int, call);
    QFETCH(int, expected);
    if (!m_kernel.systemCallFilter)
        QSKIP("this kernel offers no system call filter");
    // The sandbox is prepared in the parent but entered only in the forked child, so the test
    // process itself stays unconfined.
    const std::shared_ptr<const ConverterSandbox> sandbox = ConverterSandbox::prepare(kConverter);
    QVERIFY(sandbox->protections().systemCallFilter);
    // The pipe carries one int from child to parent: an errno, 0, or the negated error from enter.
    int answer[2];
    QCOMPARE(::pipe(answer), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(answer[0]);
        // Any nonzero return means entering failed; the else branch sends it back negated.
        int error = sandbox->enter(-1);
        if (error == 0) {
            long result = 0;
            switch (call) {
            case 0:
                result = ::syscall(SYS_socket, AF_INET, SOCK_STREAM, 0);
                break;
            case 1: {
                int pair[2];
                result = ::syscall(SYS_socketpair, AF_UNIX, SOCK_STREAM, 0, pair);
                break;
            }
            case 2:
                result = ::syscall(SYS_ptrace, PTRACE_TRACEME, 0, 0, 0);
                break;
            case 3:
                result = ::syscall(SYS_unshare, CLONE_NEWNS);
                break;
            // The same raw clone as the plain fork case apart from CLONE_NEWUSER, so only that
            // flag can be what the filter refuses.
            case 4:
                result = ::syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, 0, 0, 0, 0);
                break;
            case 5:
                result = ::syscall(SYS_io_uring_setup, 1, nullptr);
                break;
            case 6: {
                const char key = 'x';
                // TIOCSTI on the pipe's write end must be refused with EPERM by the filter before
                // the kernel could find the descriptor is no terminal.
                result = ::syscall(SYS_ioctl, answer[1], TIOCSTI, &key);
                break;
            }
            case 7:
                result = ::syscall(SYS_clone3, nullptr, 0);
                break;
            case 8:
                result = ::syscall(SYS_keyctl, 0, 0, 0, 0, 0);
                break;
            case 9:
                result = ::syscall(SYS_getpid);
                break;
            case 10:
                // In the new process result is 0, and it leaves at once through _exit so it never
                // runs test code. The calling side gets a positive pid and reports 0.
                result = ::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
                if (result == 0)
                    ::_exit(0);
                break;
            case 11:
                result = ::syscall(SYS_ioctl, answer[1], TIOCGWINSZ, nullptr);
                break;
            }
            // syscall returns -1 and sets errno on failure, so errno is read before any other call
            // could change it.
            error = result < 0 ? errno : 0;
        } else {
            error = -error;
        }
        ::write(answer[1], &error, sizeof error);
        ::_exit(0);
    }
    ::close(answer[1]);
    // The parent has closed its write end, so read returns 0 if the child dies without writing.
    // The size check then fails, and the 1000 default never passes as an answer.
    int error = 1000;
    const ssize_t got = ::read(answer[0], &error, sizeof error);
    ::close(answer[0]);
    int status = 0;
    // Reaps the child before the checks, so a failing comparison doesn't leave a zombie behind.
    QCOMPARE(::waitpid(child, &status, 0), child);
    // A short read means the child ended without reporting, for example because it was killed
    // instead of being given an error.
    QCOMPARE(got, ssize_t(sizeof error));
    QCOMPARE(error, expected);
}

// Runs the tests with a core application object, without a GUI.
QTEST_GUILESS_MAIN(TestSandbox)
#include "tst_sandbox.moc"
