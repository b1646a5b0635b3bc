#include "app/RunPresenter.h"
#include "convert/BatchConversion.h"
#include "convert/ConverterArguments.h"
#include "convert/OutputOptions.h"
#include "convert/PageCount.h"
#include "convert/ProcessRunner.h"
#include "convert/StagedOutput.h"
#include "support/PdfMaker.h"
#include "support/Processes.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The reasons as users read them; the program's constants must not drift from these.
const QString kProtected =
    QStringLiteral("Could be password protected or unsupported format of pdf file.");
const QString kInvalidPassword = QStringLiteral(
    "Could be invalid password, no password protected or unsupported format of pdf file.");
const QString kMissingConverter = QStringLiteral(
    "The converter pdftops is missing. Install it with: sudo apt install poppler-utils");
const QString kNotRegular =
    QStringLiteral("It is not a regular file (a named pipe, socket or device).");
const QString kVanished = QStringLiteral("The file does not exist (any more).");
const QString kCutOff = QStringLiteral("The converter's output was cut off.");
const QString kReplacedWhileWritten =
    QStringLiteral("The result's temporary file was replaced while it was written.");
const QString kDone = QStringLiteral("Done.");
const QString kAesPassword = QStringLiteral("user");
const QString kRc4Password = QStringLiteral("us er \"1\"");
const QString kUnicodePassword = QStringLiteral("pä ss\"wörd 日本");
const QByteArray kEarlierResult = "%!PS earlier result\n%%EOF\n";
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

// A shell script standing in for the converter: a broken one, or the real one under a limit.
bool writeScript(const QString& path, const QString& body) {
    return writeFile(path, "#!/bin/sh\n" + body.toUtf8()) &&
           ::chmod(QFile::encodeName(path).constData(), 0755) == 0;
}

bool writeAll(int descriptor, const QByteArray& data) {
    return ::write(descriptor, data.constData(), size_t(data.size())) == ssize_t(data.size());
}

// The permission bits of the entry itself (a link is not followed); -1 when there is none.
int modeOf(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}

bool isLink(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool entryExists(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

int newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return int(0666 & ~mask);
}

// The pages of a complete PostScript file, as the program counts them before it keeps a
// result; -1 when the file is missing or cut off.
int completePages(const QString& path) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    const int pages =
        StagedOutput::endsComplete(descriptor) ? StagedOutput::countPages(descriptor) : -1;
    ::close(descriptor);
    return pages;
}

// The temporary files the program writes its results into.
// While it lives, temporary results get a name from the start, as on file systems that cannot
// make a file without one: what a racing program can see and swap.
struct NamedTemporaryFiles {
    NamedTemporaryFiles() { StagedOutput::setUnnamedFiles(false); }
    ~NamedTemporaryFiles() { StagedOutput::setUnnamedFiles(true); }
    NamedTemporaryFiles(const NamedTemporaryFiles&) = delete;
    NamedTemporaryFiles& operator=(const NamedTemporaryFiles&) = delete;
};

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

QStringList temporaryFiles(const QString& folder) {
    return entries(folder).filter(QRegularExpression(QStringLiteral("^\\.orvane-.*\\.part$")));
}

QString nameOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::Converted:
        return QStringLiteral("converted");
    case Outcome::NoResult:
        return QStringLiteral("no result");
    case Outcome::Stopped:
        return QStringLiteral("stopped");
    case Outcome::Skipped:
        return QStringLiteral("skipped");
    }
    return QStringLiteral("?");
}

// What a run said through its signals; ends come in list order.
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

// Converts the jobs with a run of their own and waits for the run's end.
OneFile convertAll(const QList<ConversionJob>& jobs, const QString& password = QString(),
                   const QString& program = converter(), const ConversionLimits& limits = {}) {
    OneFile seen;
    BatchConversion run(program, jobs);
    run.setLimits(limits);
    observe(run, seen, password);
    run.start();
    if (!QTest::qWaitFor([&] { return seen.finished > 0; }, kPatience))
        qWarning("The run did not end");
    return seen;
}

OneFile convertOne(const ConversionJob& job, const QString& password = QString(),
                   const QString& program = converter(), const ConversionLimits& limits = {}) {
    return convertAll({job}, password, program, limits);
}

// A window that converts into `outputFolder`, with the real converter beside it.
MainWindow& loadSavingTo(WindowFixture& fixture, const QString& outputFolder) {
    fixture.layConverter();
    return fixture.loadSavingTo(outputFolder);
}

QList<ScriptedDialogs::Shown> inputsOf(const ScriptedDialogs& dialogs) {
    QList<ScriptedDialogs::Shown> inputs;
    for (const ScriptedDialogs::Shown& box : dialogs.shown)
        if (box.kind == QLatin1String("input"))
            inputs.append(box);
    return inputs;
}

// A small file system of its own, for a folder that is full or read-only for real. Only where
// this process may mount; unmounted when the test ends, however it ends.
class TmpfsMount {
public:
    TmpfsMount(const QString& folder, const QString& options) : m_folder(folder) {
        m_mounted = QDir().mkpath(folder) &&
                    runTool(QStringLiteral("mount"),
                            {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                             options, QStringLiteral("tmpfs"), folder});
    }
    ~TmpfsMount() {
        if (m_mounted && !runTool(QStringLiteral("umount"), {m_folder}))
            runTool(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool isMounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};

// Another program on the machine that, as long as it runs, replaces every temporary result file
// it sees in `folder` with a link to `victim`: what someone who may write into a shared results
// folder can do to have the converter write through the link.
class LinkRacer {
public:
    LinkRacer(const QString& folder, const QString& victim, bool asNobody) {
        const QString script = QStringLiteral(
            "echo ready\n"
            "while :; do\n"
            "  for part in \"$1\"/.orvane-*.part; do\n"
            "    if [ -f \"$part\" ] && [ ! -L \"$part\" ] && ln -sf \"$2\" \"$part\"; then\n"
            "      echo hit\n"
            "    fi\n"
            "  done\n"
            "done\n");
        QStringList arguments{QStringLiteral("-c"), script, QStringLiteral("racer"), folder,
                              victim};
        QString program = QStringLiteral("/bin/sh");
        if (asNobody) {
            arguments =
                QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), program} +
                arguments;
            program = QStringLiteral("setpriv");
        }
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.start(program, arguments);
    }
    ~LinkRacer() { stop(); }
    LinkRacer(const LinkRacer&) = delete;
    LinkRacer& operator=(const LinkRacer&) = delete;

    // True once the loop runs.
    bool waitUntilReady() {
        while (!m_output.contains("ready\n")) {
            if (!m_process.waitForReadyRead(kPatience))
                return false;
            m_output += m_process.readAllStandardOutput();
        }
        return true;
    }
    // Ends the loop; the number of temporary files it replaced.
    int stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kPatience);
        }
        m_output += m_process.readAllStandardOutput();
        return int(m_output.count("hit\n"));
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Every process command line and environment this process can read that holds `secret`, as
// "pid command part" (what they hold is not repeated).
QStringList processesHolding(const QByteArray& secret) {
    QStringList found;
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList(QStringList{QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString& pid : pids) {
        for (const char* part : {"cmdline", "environ"}) {
            if (contents(QStringLiteral("/proc/%1/%2").arg(pid, part)).contains(secret))
                found.append(pid + QLatin1Char(' ') +
                             QString::fromLocal8Bit(
                                 contents(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed()) +
                             QLatin1Char(' ') + QLatin1String(part));
        }
    }
    return found;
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
    void brokenConverter_data();
    void brokenConverter();
    void fullFileSystem();
    void missingConverter();
    void converterThatCannotStart_data();
    void converterThatCannotStart();
    void unwritableOutput_data();
    void unwritableOutput();
    void outputIsTheSourceItself();
    void resultIsTheSourceFile_data();
    void resultIsTheSourceFile();
    void sourceChangedAfterListing_data();
    void sourceChangedAfterListing();
    void existingResultMode_data();
    void existingResultMode();
    void linkAtTheResultName_data();
    void linkAtTheResultName();
    void linksPlantedWhileConverting_data();
    void linksPlantedWhileConverting();
    void passwordOnNoCommandLine();
    void limits_data();
    void limits();
    void endedMidFileLeavesNoTemporaryFile_data();
    void endedMidFileLeavesNoTemporaryFile();
    void endsComplete_data();
    void endsComplete();
    void converterMessage_data();
    void converterMessage();
    void converterErrorOutputIsBounded();
    void countPages_data();
    void countPages();
    void pdfPagesCountedQuietly_data();
    void pdfPagesCountedQuietly();
    void stagedCommit_data();
    void stagedCommit();
    void unnamedUntilComplete();
    void staleTemporaryFilesAreRemoved();
    void stagedTemporaryFileReplaced();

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
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("the opened PDF to the standard output")
        << "/dev/fd/3"
        << "-" << QStringList{"--", "/dev/fd/3", "-"};
    QTest::newRow("named files") << "/in/a.pdf"
                                 << "/out/a.ps" << QStringList{"--", "/in/a.pdf", "/out/a.ps"};
    QTest::newRow("quotes, spaces and non-ASCII pass unchanged")
        << "/in/my \"files\"/é 日.pdf"
        << "/out dir/é 日.ps" << QStringList{"--", "/in/my \"files\"/é 日.pdf", "/out dir/é 日.ps"};
    QTest::newRow("names spelled like options") << "-opw"
                                                << "-upw" << QStringList{"--", "-opw", "-upw"};
}

// No password ever reaches the converter's arguments, which every user can read.
void TestPdfToPs::arguments() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QStringList, expected);
    QCOMPARE(pdftopsArguments(PostScriptOptions{}, input, output), expected);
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
        << QString() << "missing.pdf" << false << QString() << 0 << kVanished;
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
        QCOMPARE(completePages(output), pages);
        QVERIFY(ghostscriptAccepts(output));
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
    QVERIFY(writeFile(output, kEarlierResult));

    // A failing conversion says so, and the earlier result stays as it was.
    OneFile seen = convertOne({pdf("aes.pdf"), output, false});
    QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::NoResult)});
    QCOMPARE(seen.reasons, QStringList{kNoPasswordReason});
    QCOMPARE(seen.converted, 0);
    QCOMPARE(contents(output), kEarlierResult);
    QCOMPARE(entries(work.path()), QStringList{"report.ps"});

    // So does a wrong password.
    seen = convertOne({pdf("aes.pdf"), output, true}, QStringLiteral("wrong"));
    QCOMPARE(seen.asked, QStringList{pdf("aes.pdf")});
    QCOMPARE(seen.reasons, QStringList{kWrongPasswordReason});
    QCOMPARE(contents(output), kEarlierResult);

    // A complete new result replaces it.
    seen = convertOne({pdf("multi.pdf"), output, false});
    QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::Converted)});
    QCOMPARE(seen.converted, 1);
    QVERIFY(seen.reports.isEmpty());
    QCOMPARE(postScriptPageCount(output), 3);
    QCOMPARE(entries(work.path()), QStringList{"report.ps"});
}

void TestPdfToPs::brokenConverter_data() {
    // In the script, %REAL% is the real converter and %STATUS% a file for its exit status.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QByteArray>("status"); // what the real converter exited with, if it ran

    // With SIGXFSZ ignored, a file size limit does to the converter what a full disk does: its
    // writes fail, and it still ends with status 0 and leaves a cut-off file.
    QTest::newRow("cut off by a file size limit, status 0")
        << "trap '' XFSZ\nulimit -f 32\n\"%REAL%\" \"$@\"\ncode=$?\n"
           "echo $code > \"%STATUS%\"\nexit $code\n"
        << "long.pdf" << kCutOff << QByteArray("0");
    QTest::newRow("ended by a file size limit")
        << "ulimit -f 32\nexec \"%REAL%\" \"$@\"\n"
        << "long.pdf"
        << "The result grew larger than this system lets a file grow; it was cut off."
        << QByteArray();
    QTest::newRow("leaves out pages, status 0")
        << "printf '%%!PS-Adobe-3.0\\n%%%%Page: 1 1\\nshowpage\\n%%%%EOF\\n'\n"
        << "multi.pdf"
        << "The converter's output holds 1 of the PDF's 3 pages." << QByteArray();
    QTest::newRow("complete output, then a failure status")
        << "\"%REAL%\" \"$@\"\necho $? > \"%STATUS%\"\nexit 1\n"
        << "multi.pdf" << kNoPasswordReason << QByteArray("0");
    // Each signal named; only the one a failed allocation gives points at the memory limit.
    QTest::newRow("killed")
        << "kill -KILL $$\n"
        << "multi.pdf"
        << "The converter was killed (SIGKILL), by another program or by the system when memory "
           "ran short."
        << QByteArray();
    QTest::newRow("crashed") << "kill -SEGV $$\n"
                             << "multi.pdf"
                             << "The converter crashed (SIGSEGV)." << QByteArray();
    QTest::newRow("aborted") << "kill -ABRT $$\n"
                             << "multi.pdf"
                             << "The converter stopped abnormally (SIGABRT); the file may need "
                                "more memory than the limit of 2048 MiB."
                             << QByteArray();
}

// Whatever a converter leaves behind that is not the whole file never becomes the result, and
// an earlier result stays as it was. The script lies in the program folder as its converter.
void TestPdfToPs::brokenConverter() {
    QFETCH(QString, script);
    QFETCH(QString, sourceName);
    QFETCH(QString, reason);
    QFETCH(QByteArray, status);

    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("out"));
    const QString source = pdf(sourceName);
    const QString output = work.filePath("out/") + QFileInfo(sourceName).completeBaseName() + ".ps";
    const QString statusFile = work.filePath("status");
    QVERIFY(writeFile(output, kEarlierResult));

    WindowFixture fixture;
    QVERIFY(writeScript(fixture.programFolder() + "/pdftops",
                        QString(script)
                            .replace(QLatin1String("%REAL%"), converter())
                            .replace(QLatin1String("%STATUS%"), statusFile)));
    // The stand-ins run the real converter and note their status: outside the sandbox.
    fixture.writeSettingsFile("[Orvane]\nConverterSandbox=false\n");
    MainWindow& window = fixture.load();
    const Controls ui = fixture.controls();
    ui.saveToFolderOption->setChecked(true);
    ui.outputFolderEdit->setText(work.filePath("out"));
    window.addFiles({source});
    fixture.dialogs.clear();
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window, kPatience));

    QCOMPARE(fixture.dialogs.messageTexts(), (QStringList{noResultMessage(source, reason), kDone}));
    QCOMPARE(contents(statusFile).trimmed(), status);
    QCOMPARE(contents(output), kEarlierResult);
    QCOMPARE(entries(work.filePath("out")), QStringList{QFileInfo(output).fileName()});
}

// A results folder on a file system that fills up during the conversion.
void TestPdfToPs::fullFileSystem() {
    QTemporaryDir work;
    const QString folder = work.filePath("small");
    const TmpfsMount small(folder, QStringLiteral("size=512k"));
    if (!small.isMounted())
        QSKIP("This process may not mount a file system");
    // About a megabyte of PostScript: more than the folder can hold.
    QVERIFY(makeRepeatedPdf(pdf("multi.pdf"), work.filePath("big.pdf"), 600));
    const QString output = folder + "/big.ps";
    QVERIFY(writeFile(output, kEarlierResult));

    const OneFile seen = convertOne({work.filePath("big.pdf"), output, false});
    QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::NoResult)});
    QCOMPARE(seen.reasons, QStringList{"Not enough space in the folder " + folder +
                                       "/: the result was cut off."});
    QVERIFY(seen.reports.isEmpty());
    QCOMPARE(contents(output), kEarlierResult);
    QCOMPARE(entries(folder), QStringList{"big.ps"});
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
             (QStringList{noResultMessage(pdf("plain.pdf"), kMissingConverter), kDone}));
    QCOMPARE(entries(work.path()), QStringList());
}

void TestPdfToPs::converterThatCannotStart_data() {
    QTest::addColumn<QString>("program"); // in the work folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "pdftops" << kMissingConverter;
    QTest::newRow("not executable")
        << "plain-file" << QStringLiteral("The converter pdftops cannot be started (error 13).");
    QTest::newRow("a folder") << "folder"
                              << QStringLiteral(
                                     "The converter pdftops cannot be started (error 13).");
}

void TestPdfToPs::converterThatCannotStart() {
    QFETCH(QString, program);
    QFETCH(QString, reason);
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("folder") && QDir(work.path()).mkdir("out"));
    QVERIFY(writeFile(work.filePath("plain-file"), "#!/bin/sh\nexit 0\n"));
    const OneFile seen = convertOne({pdf("plain.pdf"), work.filePath("out/plain.ps"), true},
                                    QStringLiteral("pw"), work.filePath(program));
    QCOMPARE(seen.started, 1);
    QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::NoResult)});
    QCOMPARE(seen.reasons, QStringList{reason});
    QCOMPARE(seen.finished, 1);
    QCOMPARE(seen.converted, 0);
    QVERIFY(!seen.stopped);
    QVERIFY(seen.reports.isEmpty());
    QCOMPARE(entries(work.filePath("out")), QStringList());
}

void TestPdfToPs::unwritableOutput_data() {
    QTest::addColumn<QString>("output"); // relative to the work folder unless absolute
    QTest::addColumn<QString>("mountOptions");
    QTest::addColumn<QString>("reason"); // %F: the output's folder
    QTest::addColumn<bool>("whole");     // false: the reason only begins so

    QTest::newRow("missing folder")
        << "missing/plain.ps" << QString()
        << "Cannot write into the folder %F: the folder does not exist." << true;
    QTest::newRow("read-only folder")
        << "locked/plain.ps" << QString() << "Cannot write into the folder %F: permission denied."
        << true;
    QTest::newRow("read-only file system")
        << "mounted/plain.ps"
        << "ro,size=64k"
        << "Cannot write into the folder %F: read-only file system." << true;
    QTest::newRow("no room for another file")
        << "mounted/plain.ps"
        << "size=64k,nr_inodes=1"
        << "Cannot write into the folder %F: not enough space." << true;
    QTest::newRow("a folder where no file can be made")
        << "/proc/orvane-plain.ps" << QString() << "Cannot write into the folder /proc/: " << false;
    QTest::newRow("the output path is a folder")
        << "taken.ps" << QString()
        << "Cannot put the result in place in the folder %F: Is a directory." << true;
}

void TestPdfToPs::unwritableOutput() {
    QFETCH(QString, output);
    QFETCH(QString, mountOptions);
    QFETCH(QString, reason);
    QFETCH(bool, whole);
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("locked"));
    QVERIFY(QDir(work.path()).mkdir("taken.ps"));
    QVERIFY(QFile::setPermissions(work.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
    if (output.startsWith("locked") && ::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    std::unique_ptr<TmpfsMount> mounted;
    if (!mountOptions.isEmpty()) {
        mounted = std::make_unique<TmpfsMount>(work.filePath("mounted"), mountOptions);
        if (!mounted->isMounted())
            QSKIP("This process may not mount a file system");
    }
    const QString path = output.startsWith('/') ? output : work.filePath(output);
    const QString folder = QFileInfo(path).path() + QLatin1Char('/');
    const QStringList before = entries(work.path());

    const OneFile seen = convertOne({pdf("plain.pdf"), path, false});
    QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::NoResult)});
    QCOMPARE(seen.reasons.size(), 1);
    const QString expected = QString(reason).replace(QLatin1String("%F"), folder);
    if (whole)
        QCOMPARE(seen.reasons.constFirst(), expected);
    else
        QVERIFY2(seen.reasons.constFirst().startsWith(expected), qPrintable(seen.reasons.first()));
    QCOMPARE(seen.finished, 1);
    QVERIFY(seen.reports.isEmpty());
    QVERIFY(!QFileInfo(path).isFile());
    QCOMPARE(entries(work.path()), before);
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
             (QStringList{
                 noResultMessage(
                     source, QStringLiteral("Its result odd.ps would replace a file in the list.")),
                 kDone}));
    QCOMPARE(entries(work.path()), QStringList{"odd.ps"});
}

void TestPdfToPs::resultIsTheSourceFile_data() {
    QTest::addColumn<QString>("result"); // how the result's name reaches the PDF
    QTest::newRow("the same name") << "same";
    QTest::newRow("a link to the PDF") << "link";
    QTest::newRow("another name of the PDF") << "hard link";
}

// Whatever name leads to it, a run never writes its result over the PDF it converts.
void TestPdfToPs::resultIsTheSourceFile() {
    QFETCH(QString, result);
    QTemporaryDir work;
    const QString source = work.filePath("odd.pdf");
    QVERIFY(QFile::copy(pdf("plain.pdf"), source));
    QString output = source;
    if (result == QLatin1String("link")) {
        output = work.filePath("odd.ps");
        QVERIFY(QFile::link(source, output));
    } else if (result == QLatin1String("hard link")) {
        output = work.filePath("odd.ps");
        QCOMPARE(
            ::link(QFile::encodeName(source).constData(), QFile::encodeName(output).constData()),
            0);
    }
    const QStringList before = entries(work.path());

    const OneFile seen = convertOne({source, output, false});
    QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::NoResult)});
    QCOMPARE(seen.reasons, QStringList{QStringLiteral("Its result would replace the PDF itself.")});
    QCOMPARE(contents(source), contents(pdf("plain.pdf")));
    QCOMPARE(contents(output), contents(pdf("plain.pdf")));
    QCOMPARE(entries(work.path()), before);
}

void TestPdfToPs::sourceChangedAfterListing_data() {
    QTest::addColumn<QString>("becomes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a named pipe") << "fifo" << kNotRegular;
    QTest::newRow("a link to a named pipe") << "link to fifo" << kNotRegular;
    QTest::newRow("a socket") << "socket" << kNotRegular;
    QTest::newRow("a link to a device") << "link to device" << kNotRegular;
    QTest::newRow("removed") << "nothing" << kVanished;
}

// A listed file that is a pipe or a socket by the time its turn comes would make the converter
// wait forever for its end: it fails at once with its reason, and the run goes on.
void TestPdfToPs::sourceChangedAfterListing() {
    QFETCH(QString, becomes);
    QFETCH(QString, reason);
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("in") && QDir(work.path()).mkdir("out"));
    const QString first = work.filePath("in/a.pdf");
    const QString second = work.filePath("in/b.pdf");
    QVERIFY(QFile::copy(pdf("plain.pdf"), first));
    QVERIFY(QFile::copy(pdf("multi.pdf"), second));

    WindowFixture fixture;
    MainWindow& window = loadSavingTo(fixture, work.filePath("out"));
    window.addFiles({first, second});
    QCOMPARE(rowsOf(window).size(), 2);

    QVERIFY(QFile::remove(first));
    int socket = -1;
    const QByteArray name = QFile::encodeName(first);
    if (becomes == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (becomes == QLatin1String("link to fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(work.filePath("pipe")).constData(), 0600), 0);
        QVERIFY(QFile::link(work.filePath("pipe"), first));
    } else if (becomes == QLatin1String("link to device")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), first));
    } else if (becomes == QLatin1String("socket")) {
        socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(socket >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QCOMPARE(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        QCOMPARE(::listen(socket, 1), 0);
    }
    const auto closeSocket = qScopeGuard([socket] {
        if (socket >= 0)
            ::close(socket);
    });

    fixture.dialogs.clear();
    fixture.controls().convertButton->click();
    QVERIFY(waitUntilIdle(window, kPatience));
    const QStringList texts = fixture.dialogs.messageTexts();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.constFirst(), noResultMessage(first, reason));
    QCOMPARE(texts.constLast(), kDone);
    QCOMPARE(entries(work.filePath("out")), QStringList{"b.ps"});
    QCOMPARE(completePages(work.filePath("out/b.ps")), 3);
    QVERIFY(childrenRunning(QStringLiteral("pdftops")).isEmpty());
}

void TestPdfToPs::existingResultMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("444") << 0444 << false;
    QTest::newRow("400") << 0400 << false;
    QTest::newRow("600") << 0600 << true;
    QTest::newRow("644") << 0644 << true;
    QTest::newRow("640") << 0640 << true;
}

// An earlier result without its write bit is meant to stay, even for root, as rm asks before
// removing one; a replaced one keeps the mode it had, so a private result stays private.
void TestPdfToPs::existingResultMode() {
    QFETCH(int, mode);
    QFETCH(bool, replaced);
    QTemporaryDir work;
    const QString output = work.filePath("plain.ps");
    QVERIFY(writeFile(output, kEarlierResult));
    QCOMPARE(::chmod(QFile::encodeName(output).constData(), mode_t(mode)), 0);

    const OneFile seen = convertOne({pdf("plain.pdf"), output, false});
    QVERIFY(seen.reports.isEmpty());
    if (replaced) {
        QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::Converted)});
        QCOMPARE(completePages(output), 1);
    } else {
        QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::NoResult)});
        QCOMPARE(seen.reasons, QStringList{"The existing result " + output +
                                           " is write-protected, so it was left as it is."});
        QCOMPARE(contents(output), kEarlierResult);
    }
    QCOMPARE(modeOf(output), mode);
    QCOMPARE(entries(work.path()), QStringList{"plain.ps"});
}

void TestPdfToPs::linkAtTheResultName_data() {
    QTest::addColumn<QString>("target"); // in the work folder
    QTest::addColumn<int>("targetMode"); // 0: no target
    QTest::newRow("a link to a file") << "victim.txt" << 0644;
    QTest::newRow("a link to a write-protected file") << "victim.txt" << 0444;
    QTest::newRow("a link to nothing") << "nothing.txt" << 0;
}

// A link that stands where the result goes is replaced by the result; what it points to is
// never written.
void TestPdfToPs::linkAtTheResultName() {
    QFETCH(QString, target);
    QFETCH(int, targetMode);
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("out"));
    const QString victim = work.filePath(target);
    const QByteArray precious = "precious, not PostScript\n";
    if (targetMode != 0) {
        QVERIFY(writeFile(victim, precious));
        QCOMPARE(::chmod(QFile::encodeName(victim).constData(), mode_t(targetMode)), 0);
    }
    const QString output = work.filePath("out/multi.ps");
    QVERIFY(QFile::link(victim, output));

    const OneFile seen = convertOne({pdf("multi.pdf"), output, false});
    QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::Converted)});
    QVERIFY(!isLink(output));
    QCOMPARE(completePages(output), 3);
    QCOMPARE(modeOf(output), newFileMode());
    if (targetMode != 0) {
        QCOMPARE(contents(victim), precious);
        QCOMPARE(modeOf(victim), targetMode);
    } else {
        QVERIFY(!entryExists(victim));
    }
    QCOMPARE(entries(work.filePath("out")), QStringList{"multi.ps"});
}

void TestPdfToPs::linksPlantedWhileConverting_data() {
    QTest::addColumn<bool>("asNobody");
    QTest::newRow("by another user") << true;
    QTest::newRow("by the same user") << false;
}

// A results folder that others may write into, and someone who keeps replacing the temporary
// results with links to a file of ours while several PDFs are converted: the file behind the
// links is never written, and every result is either whole or not there, with its reason.
void TestPdfToPs::linksPlantedWhileConverting() {
    QFETCH(bool, asNobody);
    if (asNobody && (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty()))
        QSKIP("Only root can run the other program as another user");
    const NamedTemporaryFiles named;

    QTemporaryDir work;
    // The other user must reach the shared folder, and may write into it (no sticky bit).
    QCOMPARE(::chmod(QFile::encodeName(work.path()).constData(), 0755), 0);
    const QString shared = work.filePath("shared");
    QVERIFY(QDir(work.path()).mkdir("shared"));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    const QString victim = work.filePath("victim.txt");
    const QByteArray precious = "precious, not PostScript\n";
    QVERIFY(writeFile(victim, precious));
    // Thousands of pages take long enough for the other program to strike more than once.
    QVERIFY(makeRepeatedPdf(pdf("long.pdf"), work.filePath("many.pdf"), 50));

    const QList<QPair<QString, int>> sources{{pdf("plain.pdf"), 1},
                                             {work.filePath("many.pdf"), 3000},
                                             {pdf("multi.pdf"), 3},
                                             {pdf("long.pdf"), 60}};
    QList<ConversionJob> jobs;
    for (const auto& [source, pages] : sources)
        jobs.append({source, shared + "/" + QFileInfo(source).completeBaseName() + ".ps", false});

    LinkRacer racer(shared, victim, asNobody);
    QVERIFY(racer.waitUntilReady());
    const OneFile seen = convertAll(jobs);
    const int hits = racer.stop();

    QCOMPARE(seen.finished, 1);
    QCOMPARE(seen.outcomes.size(), jobs.size());
    QVERIFY(seen.reports.isEmpty());
    QVERIFY2(hits > 0, "The other program never replaced a temporary file");
    QCOMPARE(contents(victim), precious);
    QCOMPARE(modeOf(victim), 0644);
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const QString& result = jobs.at(i).result;
        if (seen.outcomes.at(i) == nameOf(Outcome::Converted)) {
            QVERIFY2(!isLink(result), qPrintable(result));
            QCOMPARE(completePages(result), sources.at(i).second);
        } else {
            QCOMPARE(seen.outcomes.at(i), nameOf(Outcome::NoResult));
            QCOMPARE(seen.reasons.at(i), kReplacedWhileWritten);
            QVERIFY2(!entryExists(result), qPrintable(result));
        }
    }
    // What stays under temporary names are the other program's links, never a file of ours.
    for (const QString& name : temporaryFiles(shared))
        QVERIFY2(isLink(shared + "/" + name), qPrintable(name));
}

// A typed password must not show up where every user of the machine can read it: in a
// program's command line or environment, while the converter works.
void TestPdfToPs::passwordOnNoCommandLine() {
    QTemporaryDir work;
    const QByteArray secret = "harbour";
    // Twelve thousand pages: the converter runs long enough to be seen.
    QVERIFY(makeRepeatedPdf(pdf("long.pdf"), work.filePath("plain.pdf"), 200));
    QVERIFY(encryptPdf(work.filePath("plain.pdf"), work.filePath("locked.pdf"),
                       QString::fromLatin1(secret), "owner", Encryption::Aes256));
    QVERIFY(QDir(work.path()).mkdir("out"));
    const QString output = work.filePath("out/locked.ps");

    OneFile seen;
    BatchConversion run(converter(), {{work.filePath("locked.pdf"), output, true}});
    observe(run, seen, QString::fromLatin1(secret));
    run.start();
    QStringList holders;
    int looksWhileConverting = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const bool converting = !childrenRunning(QStringLiteral("pdftops")).isEmpty();
            holders += processesHolding(secret);
            if (converting)
                ++looksWhileConverting;
            return seen.finished > 0;
        },
        kPatience));
    QVERIFY2(holders.isEmpty(), qPrintable(holders.join(QLatin1Char('\n'))));
    QVERIFY(looksWhileConverting > 0);
    QCOMPARE(seen.asked, QStringList{work.filePath("locked.pdf")});
    QCOMPARE(seen.outcomes, QStringList{nameOf(Outcome::Converted)});
    QCOMPARE(completePages(output), 12000);
    QCOMPARE(entries(work.filePath("out")), QStringList{"locked.ps"});
}

void TestPdfToPs::limits_data() {
    QTest::addColumn<QString>("script"); // %REAL%: the real converter
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("memoryMiB");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<QString>("reason");

    // The memory limit is in place before the converter's first instruction.
    const QString allocating =
        QStringLiteral("/usr/bin/python3 -c 'x = bytearray(400 << 20)' || exit\n"
                       "exec \"%REAL%\" \"$@\"\n");
    QTest::newRow("never ends") << "exec sleep 1000\n"
                                << 1 << 2048 << false
                                << "The converter took longer than the time limit of 1 second.";
    QTest::newRow("takes 400 MiB within its limit")
        << allocating << 600 << 2048 << true << QString();
    QTest::newRow("takes 400 MiB beyond its limit")
        << allocating << 600 << 64 << false << kNoPasswordReason;
    QTest::newRow("aborted under a small limit")
        << "kill -ABRT $$\n"
        << 600 << 64 << false
        << "The converter stopped abnormally (SIGABRT); the file may need more memory than the "
           "limit of 64 MiB.";
}

// A converter that never ends or takes more memory than it may does not hold the run: it is
// ended, nothing of it stays behind, and the file says why.
void TestPdfToPs::limits() {
    QFETCH(QString, script);
    QFETCH(int, seconds);
    QFETCH(int, memoryMiB);
    QFETCH(bool, converted);
    QFETCH(QString, reason);
    if (script.contains("python3") && !QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        QSKIP("No python3 to take the memory");

    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("program") && QDir(work.path()).mkdir("out"));
    const QString program = work.filePath("program/pdftops");
    QVERIFY(writeScript(program, QString(script).replace(QLatin1String("%REAL%"), converter())));
    const QString output = work.filePath("out/multi.ps");

    const OneFile seen = convertOne({pdf("multi.pdf"), output, false}, QString(), program,
                                    ConversionLimits{seconds, memoryMiB, false});
    QCOMPARE(seen.finished, 1);
    QVERIFY(seen.reports.isEmpty());
    QCOMPARE(seen.outcomes,
             QStringList{nameOf(converted ? Outcome::Converted : Outcome::NoResult)});
    QCOMPARE(seen.reasons, QStringList{reason});
    QCOMPARE(entries(work.filePath("out")), converted ? QStringList{"multi.ps"} : QStringList());
    if (converted)
        QCOMPARE(completePages(output), 3);
    for (const char* command : {"pdftops", "sleep", "python3"})
        QVERIFY2(childrenRunning(QString::fromLatin1(command)).isEmpty(), command);
}

void TestPdfToPs::endedMidFileLeavesNoTemporaryFile_data() {
    QTest::addColumn<bool>("destroy");
    QTest::newRow("stopped") << false;
    QTest::newRow("destroyed") << true;
}

// The converter waits until it is ended.
void TestPdfToPs::endedMidFileLeavesNoTemporaryFile() {
    QFETCH(bool, destroy);
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("program") && QDir(work.path()).mkdir("out"));
    const QString program = work.filePath("program/pdftops");
    QVERIFY(writeScript(program, QStringLiteral("exec sleep 1000\n")));
    const QString output = work.filePath("out/plain.ps");

    OneFile seen;
    auto run = std::make_unique<BatchConversion>(
        program, QList<ConversionJob>{{pdf("plain.pdf"), output, false}});
    run->setLimits({600, 2048, false}); // the stand-in runs sleep
    observe(*run, seen, QString());
    run->start();
    QList<pid_t> converters;
    QVERIFY(QTest::qWaitFor(
        [&] { return !(converters = childrenRunning(QStringLiteral("sleep"))).isEmpty(); },
        kPatience));
    QCOMPARE(converters.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(seen.started, 1, kPatience); // its start is told from the loop
    // Nothing under any name while it converts: the file it writes has none yet.
    QCOMPARE(entries(work.filePath("out")), QStringList());
    QCOMPARE(unnamedFilesOpenIn(work.filePath("out")), 1);

    if (destroy) {
        run.reset();
    } else {
        run->stop();
        QVERIFY(run->wasStopped());
    }
    // Gone within moments, without the caller waiting: the converter reaped by its lane, its
    // partial output removed.
    QTRY_VERIFY_WITH_TIMEOUT(isGone(converters.constFirst()), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(entries(work.filePath("out")), QStringList(), 5000);

    if (!destroy) {
        QVERIFY(QTest::qWaitFor([&] { return seen.finished > 0; }, kPatience));
        QVERIFY(seen.stopped);
        QCOMPARE(seen.converted, 0);
        QVERIFY(!run->isRunning());
    }
    QCOMPARE(seen.started, 1);
    // A stopped file is told as stopped, not counted as done; a run that goes is told nothing.
    QCOMPARE(seen.outcomes, destroy ? QStringList() : QStringList{nameOf(Outcome::Stopped)});
    QVERIFY(seen.reports.isEmpty());
    QCOMPARE(entries(work.filePath("out")), QStringList());
}

void TestPdfToPs::endsComplete_data() {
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

// Read through the descriptor the converter wrote, wherever its offset stands.
void TestPdfToPs::converterMessage_data() {
    QTest::addColumn<QByteArray>("errorOutput");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QByteArray() << QString();
    QTest::newRow("the error after warnings")
        << QByteArray("Syntax Warning: May not be a PDF file (continuing anyway)\n"
                      "Syntax Error: Couldn't find trailer dictionary\n"
                      "Syntax Error: Couldn't read xref table\n")
        << "Syntax Error: Couldn't find trailer dictionary";
    QTest::newRow("an error at a place")
        << QByteArray("Syntax Error (1234): Illegal character '>'\n")
        << "Syntax Error (1234): Illegal character '>'";
    QTest::newRow("the password") << QByteArray("Command Line Error: Incorrect password\n")
                                  << "Command Line Error: Incorrect password";
    QTest::newRow("no error named: the first line that is no warning")
        << QByteArray("Syntax Warning: odd\n\nsomething went wrong\n") << "something went wrong";
    QTest::newRow("warnings only") << QByteArray("Syntax Warning: odd\n") << "Syntax Warning: odd";
    QTest::newRow("control characters and broken UTF-8")
        << QByteArray("Syntax Error: bad \x1b[31mname\x07 \xff\xfe here\r\n")
        << "Syntax Error: bad [31mname here";
    QTest::newRow("a very long line")
        << QByteArray("Syntax Error: ") + QByteArray(5000, 'x')
        << QStringLiteral("Syntax Error: ") + QString(285, QLatin1Char('x')) + QChar(0x2026);
}

void TestPdfToPs::converterMessage() {
    QFETCH(QByteArray, errorOutput);
    QFETCH(QString, message);
    QCOMPARE(converterMessageFrom(errorOutput), message);
}

// A converter that writes to its error output without end neither fills memory nor the disk:
// what it writes beyond a limit is refused, and the first line is still told.
void TestPdfToPs::converterErrorOutputIsBounded() {
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("out"));
    const QString program = work.filePath("pdftops");
    QVERIFY(writeScript(program, QStringLiteral("echo 'Syntax Error: first words' >&2\n"
                                                "yes 'Syntax Error: and more' | head -c 50000000 "
                                                ">&2\nexit 1\n")));
    BatchConversion run(program, {{pdf("plain.pdf"), work.filePath("out/plain.ps"), false}});
    run.setLimits({600, 2048, false}); // the stand-in runs yes and head
    QSignalSpy finished(&run, &BatchConversion::finished);
    run.start();
    QVERIFY(finished.wait(kPatience));
    QCOMPARE(run.converterMessageOf(0), QStringLiteral("Syntax Error: first words"));
    ErrorOutput output;
    QVERIFY(output.descriptor() >= 0);
    QCOMPARE(::write(output.descriptor(), "abc\n", 4), ssize_t(4));
    QCOMPARE(output.read(), QByteArray("abc\n"));
    const QByteArray flood(int(ErrorOutput::kLimit), 'x');
    QVERIFY(::write(output.descriptor(), flood.constData(), size_t(flood.size())) <
            ssize_t(flood.size()));
    QCOMPARE(output.read().size(), ErrorOutput::kLimit);
}

void TestPdfToPs::endsComplete() {
    QFETCH(QByteArray, data);
    QFETCH(bool, complete);
    QTemporaryDir work;
    QVERIFY(writeFile(work.filePath("x.ps"), data));
    const int descriptor =
        ::open(QFile::encodeName(work.filePath("x.ps")).constData(), O_RDWR | O_APPEND);
    QVERIFY(descriptor >= 0);
    const auto closeIt = qScopeGuard([descriptor] { ::close(descriptor); });
    QCOMPARE(StagedOutput::endsComplete(descriptor), complete);
    QCOMPARE(StagedOutput::endsComplete(descriptor), complete); // nothing was used up

    // Something that is not a file is never complete.
    int pipe[2];
    QCOMPARE(::pipe(pipe), 0);
    QVERIFY(writeAll(pipe[1], data.left(4096))); // what a pipe holds without a reader
    QVERIFY(!StagedOutput::endsComplete(pipe[0]));
    ::close(pipe[0]);
    ::close(pipe[1]);
    QVERIFY(!StagedOutput::endsComplete(-1));
}

void TestPdfToPs::countPages_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("pages");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("none") << QByteArray("%!PS\n%%EOF\n") << 0;
    QTest::newRow("three") << QByteArray(
                                  "%!PS\n%%Page: 1 1\nx\n%%Page: 2 2\nx\n%%Page: 3 3\n%%EOF\n")
                           << 3;
    QTest::newRow("CR LF lines") << QByteArray("%!PS\r\n%%Page: 1 1\r\n%%Page: 2 2\r\n") << 2;
    QTest::newRow("inside a line") << QByteArray("%!PS\nx %%Page: 1 1\n") << 0;
    QTest::newRow("header comments that are not pages")
        << QByteArray("%!PS\n%%Pages: 3\n%%PageOrder: Ascend\n%%PageBoundingBox: 0 0 1 1\n") << 0;
    // The count reads a megabyte at a time; a comment may straddle two reads.
    for (int offset : {-7, -3, -1, 0}) {
        QByteArray straddling((1 << 20) + offset, 'x');
        QTest::addRow("straddling a read at %d", offset) << straddling + "\n%%Page: 1 1\n" << 1;
    }
    QByteArray many("%!PS\n");
    for (int page = 1; page <= 5000; ++page)
        many += "%%Page: " + QByteArray::number(page) + "\n" + QByteArray(1000, 'x') + "\n";
    QTest::newRow("5000 pages in several megabytes") << many << 5000;
}

void TestPdfToPs::countPages() {
    QFETCH(QByteArray, data);
    QFETCH(int, pages);
    QTemporaryDir work;
    QVERIFY(writeFile(work.filePath("x.ps"), data));
    const int descriptor =
        ::open(QFile::encodeName(work.filePath("x.ps")).constData(), O_RDWR | O_APPEND);
    QVERIFY(descriptor >= 0);
    const auto closeIt = qScopeGuard([descriptor] { ::close(descriptor); });
    QCOMPARE(StagedOutput::countPages(descriptor), pages);
    QCOMPARE(StagedOutput::countPages(descriptor), pages);
    QCOMPARE(StagedOutput::countPages(-1), -1);
}

// A count says nothing of a file it cannot read: that is the run's to tell, once, not a line on
// the error output for each of a folder's broken files.
void TestPdfToPs::pdfPagesCountedQuietly_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("pages"); // 0 or less: none
    QByteArray three;
    QVERIFY(makePdf(m_pdfs.filePath(QStringLiteral("count-three.pdf")), 3));
    QFile made(m_pdfs.filePath(QStringLiteral("count-three.pdf")));
    QVERIFY(made.open(QIODevice::ReadOnly));
    three = made.readAll();
    QTest::newRow("three pages") << three << 3;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("not a PDF") << QByteArray("%!PS\nshowpage\n") << 0;
    QTest::newRow("cut in half") << three.left(three.size() / 2) << 0;
    QByteArray noTable = three;
    noTable.replace("xref", "xxxx");
    noTable.replace("trailer", "tttttte");
    QTest::newRow("no cross-reference table or trailer") << noTable << 0;
}

void TestPdfToPs::pdfPagesCountedQuietly() {
    QFETCH(QByteArray, data);
    QFETCH(int, pages);
    QTemporaryDir work;
    QVERIFY(writeFile(work.filePath("x.pdf"), data));
    const int descriptor = ::open(QFile::encodeName(work.filePath("x.pdf")).constData(), O_RDONLY);
    QVERIFY(descriptor >= 0);
    const auto closeIt = qScopeGuard([descriptor] { ::close(descriptor); });
    static QStringList said;
    said.clear();
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { said.append(message); });
    const int counted = pdfPageCount(descriptor);
    qInstallMessageHandler(before);
    QCOMPARE(std::max(counted, 0), pages);
    QVERIFY2(said.isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));
}

void TestPdfToPs::stagedCommit_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("expectedPages"); // -1: not known
    QTest::addColumn<QString>("failure");   // empty: committed
    const QByteArray twoPages = "%!PS\n%%Page: 1 1\nshowpage\n%%Page: 2 2\nshowpage\n%%EOF\n";
    QTest::newRow("complete, pages not known") << QByteArray("%!PS\n%%EOF\n") << -1 << QString();
    QTest::newRow("complete with its pages") << twoPages << 2 << QString();
    QTest::newRow("a page short") << twoPages << 3
                                  << QStringLiteral(
                                         "The converter's output holds 2 of the PDF's 3 pages.");
    QTest::newRow("a page too many")
        << twoPages << 1 << QStringLiteral("The converter's output holds 2 of the PDF's 1 pages.");
    QTest::newRow("cut off") << QByteArray("%!PS\n%%Page: 1 1\n") << 1 << kCutOff;
    QTest::newRow("cut off, pages not known") << QByteArray("%!PS\n") << -1 << kCutOff;
    QTest::newRow("nothing written") << QByteArray() << -1 << kCutOff;
}

// The result is written under a temporary name beside it, through a descriptor, and takes the
// result's name only when it is complete; otherwise nothing of it stays.
void TestPdfToPs::stagedCommit() {
    QFETCH(QByteArray, data);
    QFETCH(int, expectedPages);
    QFETCH(QString, failure);
    const NamedTemporaryFiles named;
    QTemporaryDir work;
    const QString output = work.filePath("r.ps");
    {
        StagedOutput staged(output);
        QVERIFY(staged.isReady());
        QVERIFY(staged.failure().isEmpty());
        const QStringList temporary = temporaryFiles(work.path());
        QCOMPARE(temporary.size(), 1);
        QCOMPARE(entries(work.path()), temporary);
        QVERIFY(writeAll(staged.descriptor(), data));
        QCOMPARE(contents(work.filePath(temporary.constFirst())), data);
        QCOMPARE(staged.commit(expectedPages), failure.isEmpty());
        QCOMPARE(staged.failure(), failure);
        QVERIFY(!staged.isReady());
    }
    QCOMPARE(entries(work.path()), failure.isEmpty() ? QStringList{"r.ps"} : QStringList());
    if (failure.isEmpty()) {
        QCOMPARE(contents(output), data);
        QCOMPARE(modeOf(output), newFileMode());
    }

    // Given up, the temporary file goes with the object.
    {
        StagedOutput staged(output);
        QVERIFY(writeAll(staged.descriptor(), data));
        QCOMPARE(temporaryFiles(work.path()).size(), 1);
    }
    QVERIFY(temporaryFiles(work.path()).isEmpty());
}

// Someone who may write into the results folder swaps the temporary file for their own: theirs
// never becomes the result and is not removed either.
void TestPdfToPs::stagedTemporaryFileReplaced() {
    const NamedTemporaryFiles named;
    QTemporaryDir work;
    const QString output = work.filePath("r.ps");
    QVERIFY(writeFile(output, kEarlierResult));
    const QString planted = work.filePath("planted");
    const QByteArray theirs = "%!PS someone else's\n%%EOF\n";
    QVERIFY(writeFile(planted, theirs));
    {
        StagedOutput staged(output);
        QVERIFY(staged.isReady());
        const QStringList temporary = temporaryFiles(work.path());
        QCOMPARE(temporary.size(), 1);
        QVERIFY(writeAll(staged.descriptor(), "%!PS\n%%EOF\n"));
        QCOMPARE(::rename(QFile::encodeName(planted).constData(),
                          QFile::encodeName(work.filePath(temporary.constFirst())).constData()),
                 0);
        QVERIFY(!staged.commit(-1));
        QCOMPARE(staged.failure(), kReplacedWhileWritten);
        QCOMPARE(contents(work.filePath(temporary.constFirst())), theirs);
    }
    QCOMPARE(contents(output), kEarlierResult);
    QCOMPARE(temporaryFiles(work.path()).size(), 1); // theirs, left alone
}

// Where the file system allows, the result has no name at all until it is complete: nothing of it
// stands in the folder while it is written, or after it was given up.
void TestPdfToPs::unnamedUntilComplete() {
    QTemporaryDir work;
    const QString output = work.filePath("r.ps");
    const QByteArray data = "%!PS\n%%Page: 1 1\nshowpage\n%%EOF\n";
    {
        StagedOutput staged(output);
        QVERIFY(staged.isReady());
        QVERIFY(writeAll(staged.descriptor(), data));
        QCOMPARE(entries(work.path()), QStringList());
        QCOMPARE(unnamedFilesOpenIn(work.path()), 1);
        QVERIFY(staged.commit(1));
        QCOMPARE(staged.pages(), 1);
    }
    QCOMPARE(entries(work.path()), QStringList{"r.ps"});
    QCOMPARE(contents(output), data);
    QCOMPARE(modeOf(output), newFileMode());
    {
        StagedOutput staged(work.filePath("s.ps"));
        QVERIFY(writeAll(staged.descriptor(), data));
    }
    QCOMPARE(entries(work.path()), QStringList{"r.ps"});
    QCOMPARE(unnamedFilesOpenIn(work.path()), 0);
}

// Temporary files that an Orvane killed before it could remove them go with the next run into the
// folder; one that a living Orvane (or its converter) holds, and another user's, stay.
void TestPdfToPs::staleTemporaryFilesAreRemoved() {
    QTemporaryDir work;
    const QString folder = work.filePath("out");
    QVERIFY(QDir(work.path()).mkdir("out"));
    const auto path = [&](const char* name) { return folder + QLatin1Char('/') + name; };
    QVERIFY(writeFile(path(".orvane-left.part"), "%!PS cut off\n"));
    QVERIFY(writeFile(path(".orvane-held.part"), "%!PS being written\n"));
    QVERIFY(writeFile(path("notes.part"), "not ours\n"));
    const int held = ::open(QFile::encodeName(path(".orvane-held.part")).constData(), O_RDONLY);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        QVERIFY(writeFile(path(".orvane-theirs.part"), "another user's\n"));
        QCOMPARE(::chown(QFile::encodeName(path(".orvane-theirs.part")).constData(), 65534, 65534),
                 0);
    }
    {
        StagedOutput staged(path("r.ps"));
        QVERIFY(staged.isReady());
    }
    ::close(held);
    QStringList left{".orvane-held.part", "notes.part"};
    if (asRoot)
        left.append(".orvane-theirs.part");
    QCOMPARE(sorted(entries(folder)), sorted(left));
}

QTEST_MAIN(TestPdfToPs)
#include "tst_pdftops.moc"
