#include "convert/Decryption.h"
#include "support/PdfMaker.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <iostream>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

Q_DECLARE_METATYPE(orvane::Decryption::Result)

namespace {

const QString kUser = QStringLiteral("harbour");
const QString kOwner = QStringLiteral("keeper");
// Beyond ASCII: AES-256 spells it in UTF-8, RC4 in PDFDocEncoding, so each needs its own bytes.
const QString kAccented = QStringLiteral("h\u00e5r b\u00f6ur \"1\"");
const QString kWide = QStringLiteral("p\u00e4 ss\"w\u00f6rd \u65e5\u672c");
constexpr int kPages = 3;

QString converter() {
    const QByteArray chosen = qgetenv("ORVANE_PDFTOPS");
    return chosen.isEmpty() ? QStringLiteral("/usr/bin/pdftops") : QString::fromLocal8Bit(chosen);
}

QString nameOf(Decryption::Result result) {
    switch (result) {
    case Decryption::Decrypted:
        return QStringLiteral("decrypted");
    case Decryption::NotEncrypted:
        return QStringLiteral("not encrypted");
    case Decryption::WrongPassword:
        return QStringLiteral("wrong password");
    case Decryption::Unreadable:
        return QStringLiteral("unreadable");
    case Decryption::SystemError:
        return QStringLiteral("system error");
    }
    return QStringLiteral("?");
}

// A descriptor closed when the test leaves its scope, pass or fail.
struct Descriptor {
    int number = -1;
    explicit Descriptor(int opened) : number(opened) {}
    ~Descriptor() {
        if (number >= 0)
            ::close(number);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

int openDescriptorCount() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd"))
                                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                                .size());
}

bool isOpen(int descriptor) {
    return ::fcntl(descriptor, F_GETFD) != -1;
}

// What `work` printed on standard error, led into a pipe while it ran. The pipe does not block,
// so a chatty call cannot hang the test; it only loses what does not fit.
template <typename Work> QByteArray standardErrorOf(Work&& work) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return QByteArrayLiteral("(no pipe for standard error)");
    std::fflush(stderr);
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    ::dup2(ends[1], STDERR_FILENO);
    work();
    std::cerr.flush();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(ends[1]);
    QByteArray printed;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(ends[0], buffer, sizeof buffer)) > 0)
        printed.append(buffer, count);
    ::close(ends[0]);
    return printed;
}

// pdftops reading the PDF from `descriptor` as its standard input, at whatever offset the
// descriptor stands, and writing PostScript to `output`; true when it exited with 0.
bool convertFromDescriptor(int descriptor, const QString& output) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // dup2's copy is not close-on-exec, so the converter keeps it as its standard input.
    process.setChildProcessModifier([descriptor] { ::dup2(descriptor, STDIN_FILENO); });
    process.start(converter(), {QStringLiteral("-"), output});
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

class TestDecryption : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void opensEachKindOfFile_data();
    void opensEachKindOfFile();
    void readsTheSourceWhereverItsOffsetStands();
    void systemFailuresAreNotBlamedOnThePassword_data();
    void systemFailuresAreNotBlamedOnThePassword();
    void theCaptureSeesWhatIsPrinted();

private:
    QString source(const QString& name) const { return m_sources.filePath(name); }

    QTemporaryDir m_sources;
    QStringList m_madeSources;
};

void TestDecryption::initTestCase() {
    QVERIFY(m_sources.isValid());
    QVERIFY(makePdf(source("plain.pdf"), kPages));
    struct Encrypted {
        const char* name;
        QString user;
        Encryption encryption;
    };
    const QList<Encrypted> encrypted{
        {"aes.pdf", kUser, Encryption::Aes256},
        {"rc4.pdf", kUser, Encryption::Rc4},
        {"aes-owner-only.pdf", QString(), Encryption::Aes256},
        {"rc4-owner-only.pdf", QString(), Encryption::Rc4},
        {"aes-accented.pdf", kAccented, Encryption::Aes256},
        {"rc4-accented.pdf", kAccented, Encryption::Rc4},
        {"aes-wide.pdf", kWide, Encryption::Aes256},
    };
    for (const Encrypted& file : encrypted) {
        QVERIFY2(
            encryptPdf(source("plain.pdf"), source(file.name), file.user, kOwner, file.encryption),
            file.name);
    }
    QVERIFY(makeTextFile(source("text.pdf"), "Minutes of the harbour meeting\n"));
    QVERIFY(makeTruncatedCopy(source("plain.pdf"), source("truncated.pdf")));
    QVERIFY(makeTruncatedCopy(source("aes.pdf"), source("truncated-aes.pdf")));
    m_madeSources = entries(m_sources.path());
}

void TestDecryption::opensEachKindOfFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("password");
    QTest::addColumn<Decryption::Result>("expected");

    const struct {
        const char* label;
        const char* file;
    } ciphers[] = {{"AES-256", "aes.pdf"}, {"RC4", "rc4.pdf"}};
    for (const auto& cipher : ciphers) {
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::addRow("%s, %s", cipher.label, what) << QString::fromLatin1(cipher.file);
        };
        row("user password") << kUser << Decryption::Decrypted;
        row("owner password") << kOwner << Decryption::Decrypted;
        row("wrong password") << QStringLiteral("harbor") << Decryption::WrongPassword;
        row("empty password") << QString() << Decryption::WrongPassword;
        row("password in other case") << QStringLiteral("HARBOUR") << Decryption::WrongPassword;
    }
    QTest::newRow("AES-256 without user password, empty password")
        << "aes-owner-only.pdf" << QString() << Decryption::Decrypted;
    QTest::newRow("RC4 without user password, empty password")
        << "rc4-owner-only.pdf" << QString() << Decryption::Decrypted;
    QTest::newRow("AES-256, accented password with spaces and quotes")
        << "aes-accented.pdf" << kAccented << Decryption::Decrypted;
    QTest::newRow("RC4, accented password with spaces and quotes")
        << "rc4-accented.pdf" << kAccented << Decryption::Decrypted;
    QTest::newRow("RC4, accented password, one letter wrong")
        << "rc4-accented.pdf" << QStringLiteral("h\u00e4r b\u00f6ur \"1\"")
        << Decryption::WrongPassword;
    QTest::newRow("AES-256, password in several scripts")
        << "aes-wide.pdf" << kWide << Decryption::Decrypted;

    QTest::newRow("not encrypted, no password")
        << "plain.pdf" << QString() << Decryption::NotEncrypted;
    QTest::newRow("not encrypted, a password given")
        << "plain.pdf" << kUser << Decryption::NotEncrypted;
    QTest::newRow("text named .pdf") << "text.pdf" << kUser << Decryption::Unreadable;
    // Cut in half, a file loses its trailer, which qpdf cannot rebuild: it is not taken for an
    // unencrypted file, whether it was encrypted or not.
    QTest::newRow("truncated, not encrypted") << "truncated.pdf" << kUser << Decryption::Unreadable;
    QTest::newRow("truncated, encrypted") << "truncated-aes.pdf" << kUser << Decryption::Unreadable;
}

void TestDecryption::opensEachKindOfFile() {
    QFETCH(QString, file);
    QFETCH(QString, password);
    QFETCH(Decryption::Result, expected);

    const Descriptor sourceFile(
        ::open(QFile::encodeName(source(file)).constData(), O_RDONLY | O_CLOEXEC));
    QVERIFY(sourceFile.number >= 0);
    const int descriptorsBefore = openDescriptorCount();
    Decryption decryption;
    const QByteArray printed =
        standardErrorOf([&] { decryption = decryptPdf(sourceFile.number, password); });
    const Descriptor decrypted(decryption.descriptor);

    QCOMPARE(nameOf(decryption.result), nameOf(expected));
    QVERIFY2(printed.isEmpty(), printed.constData());
    QVERIFY2(isOpen(sourceFile.number), "the source's descriptor was closed");
    QCOMPARE(entries(m_sources.path()), m_madeSources);
    if (expected == Decryption::Unreadable)
        QVERIFY(!decryption.detail.isEmpty());
    if (expected != Decryption::Decrypted) {
        QCOMPARE(decryption.descriptor, -1);
        QCOMPARE(openDescriptorCount(), descriptorsBefore);
        return;
    }

    // Nothing but the one descriptor handed over is left open.
    QCOMPARE(openDescriptorCount(), descriptorsBefore + 1);
    const int flags = ::fcntl(decryption.descriptor, F_GETFD);
    QVERIFY(flags != -1);
    QVERIFY2(flags & FD_CLOEXEC, "a converter started meanwhile would inherit it");
    QCOMPARE(::lseek(decryption.descriptor, 0, SEEK_CUR), off_t(0));
    // The decrypted file lives in memory, not in a folder.
    const QString target =
        QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(decryption.descriptor));
    QVERIFY2(target.startsWith(QLatin1String("/memfd:")), qPrintable(target));

    QTemporaryDir output;
    QVERIFY(output.isValid());
    const QString postScript = output.filePath(QStringLiteral("out.ps"));
    QVERIFY(convertFromDescriptor(decryption.descriptor, postScript));
    QCOMPARE(postScriptPageCount(postScript), kPages);
    QCOMPARE(entries(output.path()), QStringList{QStringLiteral("out.ps")});
    QCOMPARE(entries(m_sources.path()), m_madeSources);

    // What the converter got has no encryption left.
    const Decryption again = decryptPdf(decryption.descriptor, QString());
    const Descriptor againDescriptor(again.descriptor);
    QCOMPARE(nameOf(again.result), nameOf(Decryption::NotEncrypted));
}

// The caller may have read from the source before, e.g. to see that it is a PDF.
void TestDecryption::readsTheSourceWhereverItsOffsetStands() {
    const Descriptor sourceFile(::open(
        QFile::encodeName(source(QStringLiteral("aes.pdf"))).constData(), O_RDONLY | O_CLOEXEC));
    QVERIFY(sourceFile.number >= 0);
    for (const int whence : {SEEK_END, SEEK_SET}) {
        QVERIFY(::lseek(sourceFile.number, whence == SEEK_SET ? 100 : 0, whence) >= 0);
        const Decryption decryption = decryptPdf(sourceFile.number, kUser);
        const Descriptor decrypted(decryption.descriptor);
        QCOMPARE(nameOf(decryption.result), nameOf(Decryption::Decrypted));
    }
}

void TestDecryption::systemFailuresAreNotBlamedOnThePassword_data() {
    QTest::addColumn<bool>("descriptorsLeft");
    QTest::addColumn<int>("expected");
    // A descriptor that is gone reads as a file that cannot be read.
    QTest::newRow("a closed descriptor") << true << int(Decryption::Unreadable);
    QTest::newRow("no descriptor left (EMFILE)") << false << int(Decryption::SystemError);
}

// What fails for want of descriptors or memory, or for a descriptor that is gone, is this
// system's failure, said in words; never taken for a wrong password.
void TestDecryption::systemFailuresAreNotBlamedOnThePassword() {
    QFETCH(bool, descriptorsLeft);
    QFETCH(int, expected);
#ifdef __SANITIZE_ADDRESS__
    if (!descriptorsLeft)
        QSKIP("Out of descriptors, the sanitizer's own run-time ends the process");
#endif
    const int descriptor = ::open(QFile::encodeName(source(QStringLiteral("aes.pdf"))).constData(),
                                  O_RDONLY | O_CLOEXEC);
    QVERIFY(descriptor >= 0);
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
    if (descriptorsLeft)
        ::close(descriptor);
    Decryption decryption;
    const QByteArray printed = standardErrorOf([&] {
        if (!descriptorsLeft) {
            // No number free below the limit: every new descriptor fails with EMFILE.
            const int lowestFree = ::fcntl(descriptor, F_DUPFD, 0);
            ::close(lowestFree);
            rlimit tight = before;
            tight.rlim_cur = rlim_t(lowestFree);
            ::setrlimit(RLIMIT_NOFILE, &tight);
        }
        decryption = decryptPdf(descriptor, kUser);
        ::setrlimit(RLIMIT_NOFILE, &before);
    });
    if (!descriptorsLeft)
        ::close(descriptor);
    QCOMPARE(nameOf(decryption.result), nameOf(Decryption::Result(expected)));
    QVERIFY(!decryption.detail.isEmpty());
    QCOMPARE(decryption.descriptor, -1);
    QVERIFY2(printed.isEmpty(), printed.constData());
}

// The checks that decryptPdf prints nothing are only worth something if the capture catches
// both ways qpdf could print.
void TestDecryption::theCaptureSeesWhatIsPrinted() {
    QCOMPARE(standardErrorOf([] { std::fputs("stdio\n", stderr); }), QByteArray("stdio\n"));
    QCOMPARE(standardErrorOf([] { std::cerr << "stream\n"; }), QByteArray("stream\n"));
    QCOMPARE(standardErrorOf([] {}), QByteArray());
}

QTEST_GUILESS_MAIN(TestDecryption)
#include "tst_decryption.moc"
