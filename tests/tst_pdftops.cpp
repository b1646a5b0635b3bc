#include "convert/PdfToPs.h"
#include "convert/StagedOutput.h"
#include "support/FormFixture.h"
#include "support/PdfMaker.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kProtected =
    QStringLiteral("Could be password protected or unsupported format of pdf file.");
const QString kInvalidPassword = QStringLiteral(
    "Could be invalid password, no password protected or unsupported format of pdf file.");
const QString kAesPassword = QStringLiteral("user");
const QString kRc4Password = QStringLiteral("us er \"1\"");
const QString kUnicodePassword = QStringLiteral("pä ss\"wörd 日本");

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

QString failureText(const QString& source, const QString& reason) {
    return QStringLiteral("Could not create PS on ") + source + QStringLiteral("\r\n") + reason;
}

} // namespace

class TestPdfToPs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    void converts_data();
    void converts();
    void relativeNameBeginningWithADash();
    void hourglassWhileAskingAndAfter();
    void staleOutputNeverCounts();
    void cutOffOutputIsThrownAway();
    void missingConverter();
    void unwritableOutput_data();
    void unwritableOutput();
    void outputIsTheSourceItself();
    void closingTheWindowLeavesNoTemporaryFile();
    void completePostScript_data();
    void completePostScript();
    void incompleteOrFailedResultIsRemoved_data();
    void incompleteOrFailedResultIsRemoved();

private:
    QString pdf(const QString& name) const { return m_pdfs.filePath(name); }
    QTemporaryDir m_pdfs;
};

void TestPdfToPs::initTestCase() {
    QVERIFY(m_pdfs.isValid());
    QVERIFY(makePdf(pdf("plain.pdf"), 1));
    QVERIFY(makePdf(pdf("multi.pdf"), 3));
    QVERIFY(makePdf(pdf("long.pdf"), 60));
    QVERIFY(
        encryptPdf(pdf("multi.pdf"), pdf("aes.pdf"), kAesPassword, "owner", Encryption::Aes256));
    QVERIFY(encryptPdf(pdf("plain.pdf"), pdf("rc4.pdf"), kRc4Password, "owner", Encryption::Rc4));
    QVERIFY(encryptPdf(pdf("plain.pdf"), pdf("unicode.pdf"), kUnicodePassword, "owner",
                       Encryption::Aes256));
    QVERIFY(encryptPdf(pdf("plain.pdf"), pdf("owner-only.pdf"), QString(), "owner",
                       Encryption::Aes256));
    QVERIFY(makeTruncatedCopy(pdf("multi.pdf"), pdf("corrupt.pdf")));
    QVERIFY(makeTextFile(pdf("text.pdf"), "This is a text file, not a PDF.\n"));
}

void TestPdfToPs::arguments_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no password") << "/in/a.pdf" << QString() << "/out/a.ps"
                                 << QStringList{"--", "/in/a.pdf", "/out/a.ps"};
    QTest::newRow("password") << "/in/a.pdf"
                              << "secret"
                              << "/out/a.ps"
                              << QStringList{"-opw", "secret",    "-upw",     "secret",
                                             "--",   "/in/a.pdf", "/out/a.ps"};
    QTest::newRow("quotes, spaces and non-ASCII pass unchanged")
        << "/in/my \"files\"/é 日.pdf"
        << "a \"b\" 'c' ü"
        << "/out dir/é 日.ps"
        << QStringList{"-opw",
                       "a \"b\" 'c' ü",
                       "-upw",
                       "a \"b\" 'c' ü",
                       "--",
                       "/in/my \"files\"/é 日.pdf",
                       "/out dir/é 日.ps"};
    QTest::newRow("a name beginning with a dash")
        << "-opw.pdf" << QString() << "-out.ps" << QStringList{"--", "-opw.pdf", "-out.ps"};
    QTest::newRow("a password beginning with a dash")
        << "/a.pdf"
        << "--"
        << "/a.ps" << QStringList{"-opw", "--", "-upw", "--", "--", "/a.pdf", "/a.ps"};
}

void TestPdfToPs::arguments() {
    QFETCH(QString, source);
    QFETCH(QString, password);
    QFETCH(QString, output);
    QFETCH(QStringList, expected);
    QCOMPARE(pdftopsArguments(source, password, output), expected);
}

void TestPdfToPs::converts_data() {
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<bool>("ask");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("pages"); // 0: no result
    QTest::addColumn<QString>("reason");

    QTest::newRow("plain") << "plain.pdf"
                           << "plain.pdf" << false << QString() << 1 << QString();
    QTest::newRow("several pages") << "multi.pdf"
                                   << "multi.pdf" << false << QString() << 3 << QString();
    QTest::newRow("asked, left blank") << "multi.pdf"
                                       << "multi.pdf" << true << QString() << 3 << QString();
    QTest::newRow("AES-256 with its user password")
        << "aes.pdf"
        << "aes.pdf" << true << kAesPassword << 3 << QString();
    QTest::newRow("AES-256 with its owner password")
        << "aes.pdf"
        << "aes.pdf" << true << "owner" << 3 << QString();
    QTest::newRow("RC4 with a user password holding spaces and quotes")
        << "rc4.pdf"
        << "rc4.pdf" << true << kRc4Password << 1 << QString();
    QTest::newRow("non-ASCII password")
        << "unicode.pdf"
        << "unicode.pdf" << true << kUnicodePassword << 1 << QString();
    QTest::newRow("owner password only, not asked")
        << "owner-only.pdf"
        << "owner-only.pdf" << false << QString() << 1 << QString();
    QTest::newRow("encrypted, not asked") << "aes.pdf"
                                          << "aes.pdf" << false << QString() << 0 << kProtected;
    QTest::newRow("encrypted, asked, left blank")
        << "aes.pdf"
        << "aes.pdf" << true << QString() << 0 << kProtected;
    QTest::newRow("encrypted, wrong password")
        << "rc4.pdf"
        << "rc4.pdf" << true << "wrong" << 0 << kInvalidPassword;
    QTest::newRow("plain file, a password typed anyway")
        << "plain.pdf"
        << "plain.pdf" << true << "typed-anyway" << 1 << QString();
    QTest::newRow("corrupt") << "corrupt.pdf"
                             << "corrupt.pdf" << false << QString() << 0 << kProtected;
    QTest::newRow("text file named .pdf") << "text.pdf"
                                          << "text.pdf" << false << QString() << 0 << kProtected;
    QTest::newRow("missing source")
        << QString() << "missing.pdf" << false << QString() << 0 << kProtected;
    QTest::newRow("name beginning with a dash")
        << "plain.pdf"
        << "-opw.pdf" << false << QString() << 1 << QString();
    QTest::newRow("spaces, quotes and non-ASCII in the name")
        << "multi.pdf"
        << "Bericht \"final\" für 日本 'x'.pdf" << false << QString() << 3 << QString();
}

void TestPdfToPs::converts() {
    QFETCH(QString, fixtureName);
    QFETCH(QString, sourceName);
    QFETCH(bool, ask);
    QFETCH(QString, answer);
    QFETCH(int, pages);
    QFETCH(QString, reason);

    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkpath("in dir"));
    QVERIFY(QDir(work.path()).mkpath("out dir"));
    const QString source = work.filePath("in dir/") + sourceName;
    if (!fixtureName.isEmpty())
        QVERIFY(QFile::copy(pdf(fixtureName), source));
    const QByteArray sourceBefore = contents(source);
    const QString outputFolder = work.filePath("out dir");
    const QString output =
        outputFolder + QLatin1Char('/') + QFileInfo(sourceName).completeBaseName() + ".ps";

    FormFixture fixture;
    fixture.layConverter();
    Form1& form = fixture.load();
    form.Check1->setChecked(ask);
    fixture.dialogs.clear();
    fixture.dialogs.inputAnswers.enqueue(answer);

    PDF_To_PS(form, source, output);

    QList<ScriptedDialogs::Shown> inputs;
    for (const ScriptedDialogs::Shown& box : fixture.dialogs.shown)
        if (box.kind == QLatin1String("input"))
            inputs.append(box);
    if (ask) {
        QCOMPARE(inputs.size(), 1);
        QCOMPARE(inputs.constFirst().caption, QStringLiteral("Input Password"));
        QCOMPARE(inputs.constFirst().text,
                 "Enter password for file (" + source +
                     "): \r\nNote: Leave this box blank if file is not password protected");
        QCOMPARE(inputs.constFirst().defaultText, QString());
        QVERIFY(inputs.constFirst().masked);
    } else {
        QVERIFY(inputs.isEmpty());
    }

    if (pages > 0) {
        QVERIFY(fixture.dialogs.messages().isEmpty());
        QCOMPARE(entries(outputFolder), QStringList{QFileInfo(output).fileName()});
        QCOMPARE(postScriptPageCount(output), pages);
        QVERIFY(ghostscriptAccepts(output));
        QVERIFY(StagedOutput::isCompletePostScript(output));
    } else {
        const QList<ScriptedDialogs::Shown> boxes = fixture.dialogs.messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.constFirst().text, failureText(source, reason));
        QCOMPARE(boxes.constFirst().caption, form.applicationTitle());
        QCOMPARE(boxes.constFirst().icon, MessageIcon::None);
        QCOMPARE(entries(outputFolder), QStringList()); // no result, no temporary file
    }
    QCOMPARE(contents(source), sourceBefore);
    QVERIFY(!QApplication::overrideCursor());
    if (!answer.isEmpty()) {
        QVERIFY(!contents(fixture.settingsFile()).contains(answer.toUtf8()));
        for (const QString& text : fixture.dialogs.messageTexts())
            QVERIFY(!text.contains(answer));
    }
}

// Only a relative name can begin with "-"; one spelled like an option must still reach the
// converter as a file.
void TestPdfToPs::relativeNameBeginningWithADash() {
    QTemporaryDir work;
    QVERIFY(QFile::copy(pdf("multi.pdf"), work.filePath("-upw")));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    FormFixture fixture;
    fixture.layConverter();
    Form1& form = fixture.load();
    fixture.dialogs.clear();
    PDF_To_PS(form, "-upw", "-upw.ps");
    QDir::setCurrent(previous);
    QVERIFY(fixture.dialogs.messages().isEmpty());
    QCOMPARE(entries(work.path()), (QStringList{"-upw", "-upw.ps"}));
    QCOMPARE(postScriptPageCount(work.filePath("-upw.ps")), 3);
}

void TestPdfToPs::hourglassWhileAskingAndAfter() {
    QTemporaryDir work;
    FormFixture fixture;
    fixture.layConverter();
    Form1& form = fixture.load();
    form.Check1->setChecked(true);
    Qt::CursorShape whileAsking = Qt::ArrowCursor;
    fixture.dialogs.whileShown = [&](const ScriptedDialogs::Shown&) {
        if (const QCursor* cursor = QApplication::overrideCursor())
            whileAsking = cursor->shape();
    };
    // Set twice and reset once leaves the default: the pointer is one setting, not a stack.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PDF_To_PS(form, pdf("plain.pdf"), work.filePath("plain.ps"));
    QCOMPARE(whileAsking, Qt::WaitCursor);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(QFile::exists(work.filePath("plain.ps")));
}

void TestPdfToPs::staleOutputNeverCounts() {
    QTemporaryDir work;
    const QString output = work.filePath("report.ps");
    QVERIFY(writeFile(output, "%!PS earlier result\n%%EOF\n"));
    FormFixture fixture;
    fixture.layConverter();
    Form1& form = fixture.load();
    fixture.dialogs.clear();

    // A failing conversion is told, and the earlier result stays as it was.
    PDF_To_PS(form, pdf("aes.pdf"), output);
    QCOMPARE(fixture.dialogs.messageTexts(), QStringList{failureText(pdf("aes.pdf"), kProtected)});
    QCOMPARE(contents(output), QByteArray("%!PS earlier result\n%%EOF\n"));

    // A complete new result replaces it.
    fixture.dialogs.clear();
    PDF_To_PS(form, pdf("multi.pdf"), output);
    QVERIFY(fixture.dialogs.messages().isEmpty());
    QCOMPARE(postScriptPageCount(output), 3);
    QCOMPARE(entries(work.path()), QStringList{"report.ps"});
}

// With a file size limit and SIGXFSZ ignored, the converter meets what a full disk does to it:
// its writes fail, and it still ends with status 0 and leaves a cut-off file.
void TestPdfToPs::cutOffOutputIsThrownAway() {
    QTemporaryDir work;
    const QString output = work.filePath("long.ps");
    QVERIFY(writeFile(output, "%!PS earlier result\n%%EOF\n"));
    FormFixture fixture;
    fixture.layConverter();
    Form1& form = fixture.load();
    fixture.dialogs.clear();

    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 16 * 1024;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    PDF_To_PS(form, pdf("long.pdf"), output);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(fixture.dialogs.messageTexts(), QStringList{failureText(pdf("long.pdf"), kProtected)});
    QCOMPARE(contents(output), QByteArray("%!PS earlier result\n%%EOF\n"));
    QCOMPARE(entries(work.path()), QStringList{"long.ps"});
}

void TestPdfToPs::missingConverter() {
    QTemporaryDir work;
    FormFixture fixture; // nothing laid into the program folder
    Form1& form = fixture.load();
    fixture.dialogs.clear();
    PDF_To_PS(form, pdf("plain.pdf"), work.filePath("plain.ps"));
    QCOMPARE(fixture.dialogs.messageTexts(),
             QStringList{failureText(pdf("plain.pdf"), kProtected)});
    QCOMPARE(entries(work.path()), QStringList());
}

void TestPdfToPs::unwritableOutput_data() {
    QTest::addColumn<QString>("output");
    QTest::newRow("missing folder") << "missing/plain.ps";
    QTest::newRow("read-only folder") << "locked/plain.ps";
    QTest::newRow("a folder where no file can be made") << "/proc/orvane-plain.ps";
    QTest::newRow("the output path is a folder") << "taken.ps";
}

void TestPdfToPs::unwritableOutput() {
    QFETCH(QString, output);
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("locked"));
    QVERIFY(QDir(work.path()).mkdir("taken.ps"));
    QVERIFY(QFile::setPermissions(work.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
    if (output.startsWith("locked") && ::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    const QString path = output.startsWith('/') ? output : work.filePath(output);

    FormFixture fixture;
    fixture.layConverter();
    Form1& form = fixture.load();
    fixture.dialogs.clear();
    PDF_To_PS(form, pdf("plain.pdf"), path);
    QCOMPARE(fixture.dialogs.messageTexts(),
             QStringList{failureText(pdf("plain.pdf"), kProtected)});
    QVERIFY(!QFileInfo(path).isFile());
    QCOMPARE(entries(work.path()), (QStringList{"locked", "taken.ps"}));
    QCOMPARE(entries(work.filePath("taken.ps")), QStringList());
}

// A PDF whose name ends in .ps would be its own output; it must never be overwritten.
void TestPdfToPs::outputIsTheSourceItself() {
    QTemporaryDir work;
    const QString source = work.filePath("odd.ps");
    QVERIFY(QFile::copy(pdf("plain.pdf"), source));
    FormFixture fixture;
    fixture.layConverter();
    Form1& form = fixture.load();
    fixture.dialogs.clear();
    PDF_To_PS(form, source, source);
    QCOMPARE(contents(source), contents(pdf("plain.pdf")));
    QCOMPARE(fixture.dialogs.messageTexts(), QStringList{failureText(source, kProtected)});
    QCOMPARE(entries(work.path()), QStringList{"odd.ps"});
}

// The source is a FIFO that nobody writes to, so the converter waits until it is killed.
void TestPdfToPs::closingTheWindowLeavesNoTemporaryFile() {
    QTemporaryDir work;
    const QString source = work.filePath("waiting.pdf");
    QVERIFY(::mkfifo(QFile::encodeName(source).constData(), 0600) == 0);
    QVERIFY(QDir(work.path()).mkdir("out"));
    const QString output = work.filePath("out/waiting.ps");

    FormFixture fixture;
    fixture.layConverter();
    Form1& form = fixture.load();
    form.show();
    fixture.dialogs.clear();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (!entries(work.filePath("out")).isEmpty()) {
            poll.stop();
            form.close();
        }
    });
    poll.start(5);

    PDF_To_PS(form, source, output);

    QVERIFY(form.isUnloading());
    QCOMPARE(entries(work.filePath("out")), QStringList());
    QVERIFY(fixture.dialogs.messages().isEmpty());
    QVERIFY(!QApplication::overrideCursor());
}

void TestPdfToPs::completePostScript_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("complete");
    QTest::newRow("ends with the comment") << QByteArray("%!PS\nx\n%%EOF\n") << true;
    QTest::newRow("without the last newline") << QByteArray("%!PS\n%%EOF") << true;
    QTest::newRow("trailing blanks and CR LF") << QByteArray("%!PS\r\n%%EOF \t\r\n\n") << true;
    QTest::newRow("only the comment") << QByteArray("%%EOF\n") << true;
    QTest::newRow("cut off") << QByteArray("%!PS\nshowpage\n") << false;
    QTest::newRow("comment not at the end") << QByteArray("%!PS\n%%EOF\nmore\n") << false;
    QTest::newRow("comment inside a line") << QByteArray("%!PS\nx%%EOF\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QByteArray large(100000, 'x');
    QTest::newRow("large and complete") << large + "\n%%EOF\n" << true;
    QTest::newRow("large and cut off") << "%%EOF\n" + large << false;
}

void TestPdfToPs::completePostScript() {
    QFETCH(QByteArray, data);
    QFETCH(bool, complete);
    QTemporaryDir work;
    QVERIFY(writeFile(work.filePath("x.ps"), data));
    QCOMPARE(StagedOutput::isCompletePostScript(work.filePath("x.ps")), complete);
}

void TestPdfToPs::incompleteOrFailedResultIsRemoved_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("committed");
    QTest::newRow("complete, status 0") << 0 << QByteArray("%!PS\n%%EOF\n") << true;
    QTest::newRow("complete, status 1") << 1 << QByteArray("%!PS\n%%EOF\n") << false;
    QTest::newRow("cut off, status 0") << 0 << QByteArray("%!PS\n") << false;
    QTest::newRow("killed") << 128 + SIGKILL << QByteArray("%!PS\n") << false;
}

void TestPdfToPs::incompleteOrFailedResultIsRemoved() {
    QFETCH(int, exitCode);
    QFETCH(QByteArray, data);
    QFETCH(bool, committed);
    QTemporaryDir work;
    const QString output = work.filePath("r.ps");
    {
        StagedOutput staged(output);
        QVERIFY(staged.isReady());
        QCOMPARE(QFileInfo(staged.temporaryPath()).absolutePath(), work.path());
        QVERIFY(writeFile(staged.temporaryPath(), data));
        QCOMPARE(staged.commit(exitCode, work.filePath("source.pdf")), committed);
    }
    QCOMPARE(entries(work.path()), committed ? QStringList{"r.ps"} : QStringList());
    if (committed) {
        QCOMPARE(contents(output), data);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(output).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, 0666 & ~mask);
    }
}

QTEST_MAIN(TestPdfToPs)
#include "tst_pdftops.moc"
