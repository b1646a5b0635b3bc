#include "app/RunPresenter.h"
#include "convert/BatchConversion.h"
#include "convert/ConverterArguments.h"
#include "convert/StagedOutput.h"
#include "support/PdfMaker.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The reasons as users read them; the program's constants must not drift from these.
const QString kProtected =
    QStringLiteral("Could be password protected or unsupported format of pdf file.");
const QString kInvalidPassword = QStringLiteral(
    "Could be invalid password, no password protected or unsupported format of pdf file.");
const QString kDone = QStringLiteral("Done.");
const QString kAesPassword = QStringLiteral("user");
const QString kRc4Password = QStringLiteral("us er \"1\"");
const QString kUnicodePassword = QStringLiteral("pä ss\"wörd 日本");
constexpr int kPatience = 120000;

QString converter() {
    const QByteArray chosen = qgetenv("ORVANE_PDFTOPS");
    return chosen.isEmpty() ? QStringLiteral("/usr/bin/pdftops") : QString::fromLocal8Bit(chosen);
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QString nameOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::Converted:
        return QStringLiteral("converted");
    case Outcome::NoResult:
        return QStringLiteral("no result");
    case Outcome::Stopped:
        return QStringLiteral("stopped");
    }
    return QStringLiteral("?");
}

// What a run of one file said through its signals.
struct OneFile {
    int started = 0;
    QStringList outcomes; // nameOf() of each fileFinished
    QStringList reasons;
    int finished = 0;
    int converted = 0;
    bool stopped = false;
    QStringList asked;   // sources whose password was asked
    QStringList reports; // failure reports, "tag|description|line"
};

// Wires a run so that `seen` records what it says.
void observe(BatchConversion& run, OneFile& seen, const QString& password) {
    run.setPasswordQuestion([&seen, password](const QString& source) {
        seen.asked.append(source);
        return password;
    });
    run.setReportSink([&seen](const QString& tag, const QString& description, int line) {
        seen.reports.append(tag + QLatin1Char('|') + description + QLatin1Char('|') +
                            QString::number(line));
    });
    QObject::connect(&run, &BatchConversion::fileStarted, &run, [&seen] { ++seen.started; });
    QObject::connect(&run, &BatchConversion::fileFinished, &run,
                     [&seen](int, Outcome outcome, const QString& reason) {
                         seen.outcomes.append(nameOf(outcome));
                         seen.reasons.append(reason);
                     });
    QObject::connect(&run, &BatchConversion::finished, &run, [&seen, &run] {
        ++seen.finished;
        seen.converted = run.convertedCount();
        seen.stopped = run.wasStopped();
    });
}

// Converts one file with a run of its own and waits for the run's end.
OneFile convertOne(const ConversionJob& job, const QString& password = QString(),
                   const QString& program = converter()) {
    OneFile seen;
    BatchConversion run(program, {job});
    observe(run, seen, password);
    run.start();
    if (!QTest::qWaitFor([&] { return seen.finished > 0; }, kPatience))
        qWarning("The run did not end");
    return seen;
}

// The process ids of this process's children that run `command`.
QList<pid_t> childrenRunning(const QString& command) {
    QList<pid_t> found;
    const QString self = QString::number(::getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QByteArray stat =
            contents(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self.toLatin1() &&
            stat.mid(open + 1, close - open - 1) == command.toLocal8Bit())
            found.append(static_cast<pid_t>(entry.toLongLong()));
    }
    return found;
}

bool isGone(pid_t pid) {
    errno = 0;
    return ::kill(pid, 0) == -1 && errno == ESRCH;
}

// A window that converts into `outputFolder`, with the real converter beside it.
MainWindow& loadSavingTo(WindowFixture& fixture, const QString& outputFolder) {
    fixture.layConverter();
    MainWindow& window = fixture.load();
    const Controls ui = fixture.controls();
    ui.saveToFolderOption->setChecked(true);
    ui.outputFolderEdit->setText(outputFolder);
    return window;
}

QList<ScriptedDialogs::Shown> inputsOf(const ScriptedDialogs& dialogs) {
    QList<ScriptedDialogs::Shown> inputs;
    for (const ScriptedDialogs::Shown& box : dialogs.shown)
        if (box.kind == QLatin1String("input"))
            inputs.append(box);
    return inputs;
}

} // namespace

class TestPdfToPs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    void texts();
    void converts_data();
    void converts();
    void relativeNameBeginningWithADash();
    void hourglassWhileAskingAndAfter();
    void staleOutputNeverCounts();
    void cutOffOutputIsThrownAway();
    void missingConverter();
    void converterThatCannotStart_data();
    void converterThatCannotStart();
    void unwritableOutput_data();
    void unwritableOutput();
    void outputIsTheSourceItself();
    void endedMidFileLeavesNoTemporaryFile_data();
    void endedMidFileLeavesNoTemporaryFile();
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

// The words of the password box and of a file's failure, exactly as users know them.
void TestPdfToPs::texts() {
    QCOMPARE(kNoPasswordReason, kProtected);
    QCOMPARE(kWrongPasswordReason, kInvalidPassword);
    const QString source = QStringLiteral("/in dir/a \"b\".pdf");
    QCOMPARE(noResultMessage(source, kNoPasswordReason),
             "Could not create PS on " + source + "\r\n" + kProtected);
    QCOMPARE(noResultMessage(source, kWrongPasswordReason),
             "Could not create PS on " + source + "\r\n" + kInvalidPassword);
    QCOMPARE(passwordPrompt(source),
             "Enter password for file (" + source +
                 "): \r\nNote: Leave this box blank if file is not password protected");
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
    QTest::newRow("encrypted, not asked")
        << "aes.pdf"
        << "aes.pdf" << false << QString() << 0 << kNoPasswordReason;
    QTest::newRow("encrypted, asked, left blank")
        << "aes.pdf"
        << "aes.pdf" << true << QString() << 0 << kNoPasswordReason;
    QTest::newRow("encrypted, wrong password")
        << "rc4.pdf"
        << "rc4.pdf" << true << "wrong" << 0 << kWrongPasswordReason;
    QTest::newRow("plain file, a password typed anyway")
        << "plain.pdf"
        << "plain.pdf" << true << "typed-anyway" << 1 << QString();
    QTest::newRow("corrupt") << "corrupt.pdf"
                             << "corrupt.pdf" << false << QString() << 0 << kNoPasswordReason;
    QTest::newRow("corrupt, a password typed")
        << "corrupt.pdf"
        << "corrupt.pdf" << true << "typed" << 0 << kWrongPasswordReason;
    QTest::newRow("text file named .pdf")
        << "text.pdf"
        << "text.pdf" << false << QString() << 0 << kNoPasswordReason;
    QTest::newRow("missing source")
        << QString() << "missing.pdf" << false << QString() << 0 << kNoPasswordReason;
    QTest::newRow("name beginning with a dash")
        << "plain.pdf"
        << "-opw.pdf" << false << QString() << 1 << QString();
    QTest::newRow("spaces, quotes and non-ASCII in the name")
        << "multi.pdf"
        << "Bericht \"final\" für 日本 'x'.pdf" << false << QString() << 3 << QString();
}

// One row through the real window: the password box when the check box is ticked, the result
// in the chosen folder, or the file's failure box and nothing in the folder.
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

    WindowFixture fixture;
    MainWindow& window = loadSavingTo(fixture, outputFolder);
    const Controls ui = fixture.controls();
    ui.askPasswordCheck->setChecked(ask);
    window.addFiles({source});
    fixture.dialogs.clear();
    fixture.dialogs.inputAnswers.enqueue(answer);

    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window, kPatience));

    const QList<ScriptedDialogs::Shown> inputs = inputsOf(fixture.dialogs);
    if (ask) {
        QCOMPARE(inputs.size(), 1);
        QCOMPARE(inputs.constFirst().caption, QStringLiteral("Input Password"));
        QCOMPARE(inputs.constFirst().text, passwordPrompt(source));
        QCOMPARE(inputs.constFirst().defaultText, QString());
        QVERIFY(inputs.constFirst().masked);
    } else {
        QVERIFY(inputs.isEmpty());
    }

    const QList<ScriptedDialogs::Shown> boxes = fixture.dialogs.messages();
    if (pages > 0) {
        QCOMPARE(fixture.dialogs.messageTexts(), QStringList{kDone});
        QCOMPARE(entries(outputFolder), QStringList{QFileInfo(output).fileName()});
        QCOMPARE(postScriptPageCount(output), pages);
        QVERIFY(ghostscriptAccepts(output));
        QVERIFY(StagedOutput::isCompletePostScript(output));
    } else {
        QCOMPARE(fixture.dialogs.messageTexts(),
                 (QStringList{noResultMessage(source, reason), kDone}));
        QCOMPARE(boxes.constFirst().caption, window.applicationTitle());
        QCOMPARE(boxes.constFirst().icon, MessageIcon::None);
        QCOMPARE(boxes.constFirst().checkBox, RunPresenter::kDontShowAgain);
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
    const OneFile seen = convertOne({QStringLiteral("-upw"), QStringLiteral("-upw.ps"), false});
    QDir::setCurrent(previous);
    QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::Converted)});
    QCOMPARE(seen.reasons, QStringList{QString()});
    QCOMPARE(seen.converted, 1);
    QVERIFY(seen.reports.isEmpty());
    QCOMPARE(entries(work.path()), (QStringList{"-upw", "-upw.ps"}));
    QCOMPARE(postScriptPageCount(work.filePath("-upw.ps")), 3);
}

void TestPdfToPs::hourglassWhileAskingAndAfter() {
    QTemporaryDir work;
    WindowFixture fixture;
    MainWindow& window = loadSavingTo(fixture, work.path());
    const Controls ui = fixture.controls();
    ui.askPasswordCheck->setChecked(true);
    window.addFiles({pdf("plain.pdf")});
    Qt::CursorShape whileAsking = Qt::ArrowCursor;
    fixture.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        if (box.kind != QLatin1String("input"))
            return;
        if (const QCursor* cursor = QApplication::overrideCursor())
            whileAsking = cursor->shape();
    };
    // Set twice and reset once leaves the default: the pointer is one setting, not a stack.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window, kPatience));
    QCOMPARE(whileAsking, Qt::WaitCursor);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(QFile::exists(work.filePath("plain.ps")));
}

void TestPdfToPs::staleOutputNeverCounts() {
    QTemporaryDir work;
    const QString output = work.filePath("report.ps");
    QVERIFY(writeFile(output, "%!PS earlier result\n%%EOF\n"));

    // A failing conversion says so, and the earlier result stays as it was.
    OneFile seen = convertOne({pdf("aes.pdf"), output, false});
    QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::NoResult)});
    QCOMPARE(seen.reasons, QStringList{kNoPasswordReason});
    QCOMPARE(seen.converted, 0);
    QCOMPARE(contents(output), QByteArray("%!PS earlier result\n%%EOF\n"));
    QCOMPARE(entries(work.path()), QStringList{"report.ps"});

    // So does a wrong password.
    seen = convertOne({pdf("aes.pdf"), output, true}, QStringLiteral("wrong"));
    QCOMPARE(seen.asked, QStringList{pdf("aes.pdf")});
    QCOMPARE(seen.reasons, QStringList{kWrongPasswordReason});
    QCOMPARE(contents(output), QByteArray("%!PS earlier result\n%%EOF\n"));

    // A complete new result replaces it.
    seen = convertOne({pdf("multi.pdf"), output, false});
    QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::Converted)});
    QCOMPARE(seen.converted, 1);
    QVERIFY(seen.reports.isEmpty());
    QCOMPARE(postScriptPageCount(output), 3);
    QCOMPARE(entries(work.path()), QStringList{"report.ps"});
}

// A size limit with SIGXFSZ ignored does to the converter what a full disk does: its writes
// fail, and it still ends with status 0 and leaves a cut-off file. The wrapper records that
// status, so the test knows the completeness check is what turned the file away.
void TestPdfToPs::cutOffOutputIsThrownAway() {
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("out"));
    const QString output = work.filePath("out/long.ps");
    const QString status = work.filePath("status");
    const QString wrapper = work.filePath("limited-pdftops");
    const auto writeWrapper = [&](const QString& limit) {
        const QString script = QStringLiteral("#!/bin/sh\ntrap '' XFSZ\nulimit -f %1\n"
                                              "\"%2\" \"$@\"\ncode=$?\necho $code > \"%3\"\n"
                                              "exit $code\n")
                                   .arg(limit, converter(), status);
        return writeFile(wrapper, script.toUtf8()) &&
               QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::ExeOwner);
    };

    // Unlimited, the result is larger than the limit below.
    QVERIFY(writeWrapper(QStringLiteral("unlimited")));
    OneFile seen = convertOne({pdf("long.pdf"), output, false}, QString(), wrapper);
    QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::Converted)});
    QVERIFY(QFileInfo(output).size() > 16 * 1024);
    QVERIFY(writeFile(output, "%!PS earlier result\n%%EOF\n"));

    QVERIFY(writeWrapper(QStringLiteral("32"))); // 32 blocks of 512 bytes
    seen = convertOne({pdf("long.pdf"), output, false}, QString(), wrapper);
    QCOMPARE(contents(status).trimmed(), QByteArray("0"));
    QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::NoResult)});
    QCOMPARE(seen.reasons, QStringList{kNoPasswordReason});
    QCOMPARE(contents(output), QByteArray("%!PS earlier result\n%%EOF\n"));
    QCOMPARE(entries(work.filePath("out")), QStringList{"long.ps"});
}

void TestPdfToPs::missingConverter() {
    QTemporaryDir work;
    WindowFixture fixture; // nothing laid into the program folder
    MainWindow& window = fixture.load();
    const Controls ui = fixture.controls();
    ui.saveToFolderOption->setChecked(true);
    ui.outputFolderEdit->setText(work.path());
    window.addFiles({pdf("plain.pdf")});
    fixture.dialogs.clear();
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window, kPatience));
    QCOMPARE(fixture.dialogs.messageTexts(),
             (QStringList{noResultMessage(pdf("plain.pdf"), kNoPasswordReason), kDone}));
    QCOMPARE(entries(work.path()), QStringList());
}

void TestPdfToPs::converterThatCannotStart_data() {
    QTest::addColumn<QString>("program"); // in the work folder
    QTest::newRow("missing") << "pdftops";
    QTest::newRow("not executable") << "plain-file";
    QTest::newRow("a folder") << "folder";
}

void TestPdfToPs::converterThatCannotStart() {
    QFETCH(QString, program);
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("folder") && QDir(work.path()).mkdir("out"));
    QVERIFY(writeFile(work.filePath("plain-file"), "#!/bin/sh\nexit 0\n"));
    const OneFile seen = convertOne({pdf("plain.pdf"), work.filePath("out/plain.ps"), true},
                                    QStringLiteral("pw"), work.filePath(program));
    QCOMPARE(seen.started, 1);
    QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::NoResult)});
    QCOMPARE(seen.reasons, QStringList{kWrongPasswordReason});
    QCOMPARE(seen.finished, 1);
    QCOMPARE(seen.converted, 0);
    QVERIFY(!seen.stopped);
    QVERIFY(seen.reports.isEmpty());
    QCOMPARE(entries(work.filePath("out")), QStringList());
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

    const OneFile seen = convertOne({pdf("plain.pdf"), path, false});
    QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::NoResult)});
    QCOMPARE(seen.reasons, QStringList{kNoPasswordReason});
    QCOMPARE(seen.finished, 1);
    QVERIFY(!QFileInfo(path).isFile());
    QCOMPARE(entries(work.path()), (QStringList{"locked", "taken.ps"}));
    QCOMPARE(entries(work.filePath("taken.ps")), QStringList());
}

// A PDF whose name ends in .ps is its own result beside itself; it must never be overwritten.
void TestPdfToPs::outputIsTheSourceItself() {
    QTemporaryDir work;
    const QString source = work.filePath("odd.ps");
    QVERIFY(QFile::copy(pdf("plain.pdf"), source));
    WindowFixture fixture;
    fixture.layConverter();
    MainWindow& window = fixture.load();
    const Controls ui = fixture.controls();
    ui.saveBesideSourceOption->setChecked(true);
    window.addFiles({source});
    fixture.dialogs.clear();
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window, kPatience));
    QCOMPARE(contents(source), contents(pdf("plain.pdf")));
    QCOMPARE(fixture.dialogs.messageTexts(),
             (QStringList{noResultMessage(source, kNoPasswordReason), kDone}));
    QCOMPARE(entries(work.path()), QStringList{"odd.ps"});
}

void TestPdfToPs::endedMidFileLeavesNoTemporaryFile_data() {
    QTest::addColumn<bool>("destroy");
    QTest::newRow("stopped") << false;
    QTest::newRow("destroyed") << true;
}

// The source is a FIFO that nobody writes to, so the converter waits until it is ended.
void TestPdfToPs::endedMidFileLeavesNoTemporaryFile() {
    QFETCH(bool, destroy);
    QTemporaryDir work;
    const QString source = work.filePath("waiting.pdf");
    QVERIFY(::mkfifo(QFile::encodeName(source).constData(), 0600) == 0);
    QVERIFY(QDir(work.path()).mkdir("out"));
    const QString output = work.filePath("out/waiting.ps");

    OneFile seen;
    auto run =
        std::make_unique<BatchConversion>(converter(), QList<ConversionJob>{{source, output}});
    observe(*run, seen, QString());
    run->start();
    QList<pid_t> converters;
    QVERIFY(QTest::qWaitFor(
        [&] { return !(converters = childrenRunning(QStringLiteral("pdftops"))).isEmpty(); },
        kPatience));
    QCOMPARE(converters.size(), 1);
    QCOMPARE(entries(work.filePath("out")).size(), 1); // the temporary file
    QVERIFY(entries(work.filePath("out")).constFirst().endsWith(".part"));

    if (destroy) {
        run.reset();
    } else {
        run->stop();
        QVERIFY(run->wasStopped());
    }
    // Gone at once: the converter reaped, its partial output removed.
    QVERIFY(isGone(converters.constFirst()));
    QCOMPARE(entries(work.filePath("out")), QStringList());

    if (!destroy) {
        QVERIFY(QTest::qWaitFor([&] { return seen.finished > 0; }, kPatience));
        QVERIFY(seen.stopped);
        QCOMPARE(seen.converted, 0);
        QVERIFY(!run->isRunning());
    }
    QCOMPARE(seen.started, 1);
    QVERIFY(seen.outcomes.isEmpty()); // a stopped file is not counted as done
    QVERIFY(seen.reports.isEmpty());
    QCOMPARE(entries(work.filePath("out")), QStringList());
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
