/*
 * Tests the program's command-line mode by running the built binary as a child process, with no
 * display and a temporary home, and by calling wantsCommandLine directly on hand-built argument
 * vectors. The helpers in the anonymous namespace start the binary and collect its exit code and
 * output (startOrvane, runOrvane), lay out work folders behind placeholders (Places), take sorted
 * snapshots of folders to prove that nothing was written, and parse the one-JSON-object-per-line
 * output. initTestCase writes the sample PDFs once into m_samples. Each test then copies what it
 * needs into its own QTemporaryDir folders, so no test depends on another's results. Most tests
 * pair a _data function of rows with a test body that QtTest runs once per row.
 */
#include "app/cli/CommandLine.h"
#include "app/StartArguments.h"
#include "app/cli/ConvertRequest.h"
#include "support/FolderTree.h"
#include "support/PdfMaker.h"
#include "support/Processes.h"
#include "support/PseudoTerminal.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

#include <sys/stat.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// User password of secret.pdf and secretlong.pdf; the owner password is this with "owner-" in
// front. Several tests check that it never shows up on standard output, standard error, any
// process's command line or the terminal.
const QString kPassword = QStringLiteral("Vq7-lantern-Hx2");

struct Run {
    // Stays -1 when the program did not start, ran past the time cap or was ended by a signal, so
    // a check for 0, 1 or 2 fails in all three cases; out and err are then empty.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The program as a script starts it: no display of any kind, and a home of its own whose settings
// file the window may have written.
QProcessEnvironment scriptEnvironment(const QString& home) {
    // Starts from the test's own environment so that variables such as PATH survive. Removing
    // QT_QPA_PLATFORM as well keeps the child from choosing a platform such as offscreen by
    // itself. HOME and XDG_CONFIG_HOME both point into `home`, so any settings file the program
    // writes lands there, where treeOf(home) catches it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    return environment;
}

// `environment`: "NAME=value" entries set on top.
void startOrvane(QProcess& process, const QStringList& arguments, const QString& home,
                 const QStringList& environment = {}) {
    QProcessEnvironment variables = scriptEnvironment(home);
    for (const QString& entry : environment)
        variables.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(variables);
    // ORVANE_BINARY is the binary's path, defined at build time. The program and argument list
    // form of QProcess::start involves no shell, so arguments holding spaces, newlines or leading
    // dashes reach the program verbatim.
    process.start(QStringLiteral(ORVANE_BINARY), arguments);
}

// Writes all of `input` and then closes the write channel, so a program reading a password from
// standard input sees end of file instead of waiting. Runs are capped at five minutes (300000 ms);
// past that the child is killed and a default Run is returned.
Run runOrvane(const QStringList& arguments, const QString& home, const QByteArray& input = {},
              const QStringList& environment = {}) {
    QProcess process;
    startOrvane(process, arguments, home, environment);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // A crash exit maps to -1, because QProcess then reports the signal number as its exit code.
    // Output is read only after the end; QProcess buffers both channels while waitForFinished
    // runs.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// What Qt says when it looks for a display or a place it needs one for.
bool talksOfDisplay(const QByteArray& err) {
    // Lowercasing first lets "DISPLAY", "Display" and "display" all match. The match is loose: any
    // standard error that mentions "platform" counts. Tests therefore use it only on runs whose
    // expected messages contain none of these words.
    const QByteArray lower = err.toLower();
    return lower.contains("display") || lower.contains("platform") ||
           lower.contains("qstandardpaths") || lower.contains("xdg_runtime_dir");
}

// Dump of a whole run, used as the failure message of QVERIFY2 so that a failing check shows the
// exit code and both channels.
QString describe(const Run& run) {
    return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3")
        .arg(run.exitCode)
        .arg(QString::fromLocal8Bit(run.out), QString::fromLocal8Bit(run.err));
}

// Every file and folder below `folder`, hidden ones included, relative to it and sorted.
QStringList treeOf(const QString& folder) {
    // Folders are listed as well as files, so an empty folder the program created, such as a
    // results folder, changes the snapshot. Sorting makes two snapshots comparable whatever order
    // the file system lists entries in.
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(folder).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

QStringList filesOf(const QString& folder) {
    // Only files are listed. A missing results folder and an empty one therefore both give an
    // empty list, while hidden files, such as leftover partial results, still show up.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives an empty array. A /proc entry whose process ended between
    // listing and reading is thus read as empty, not as an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool copyInto(const QString& source, const QString& target) {
    // Creates the target's parent folders first, so "in/sub/three.pdf" works in a fresh folder.
    // QFile::copy refuses to overwrite, so the target must not exist yet.
    return QDir().mkpath(QFileInfo(target).absolutePath()) && QFile::copy(source, target);
}

// Placeholders in a table's arguments and texts, laid out in a work folder: <IN> a folder with a
// PDF in a sub-folder, <EMPTY> a folder without one, <FILE> a PDF, <OUT> a results folder not
// there yet, <FIFO> a named pipe, <MISSING> nothing at all.
class Places {
public:
    // Returns false as soon as one step fails, since && stops at the first false. <OUT> is two
    // levels deep and never created, so a test can see whether the program made it. <MISSING> is
    // never created at all. The named pipe has no writer, so a program opening it to read would
    // block; it has to be refused by its file type.
    bool lay(const QString& work, const QString& samples) {
        const auto at = [&](const char* name) { return work + QLatin1Char('/') + name; };
        // No placeholder is part of another, so the order of these pairs does not change what
        // filledIn produces.
        m_paths = {{"<IN>", at("in")},         {"<EMPTY>", at("empty")},
                   {"<FILE>", at("file.pdf")}, {"<OUT>", at("out/deeper")},
                   {"<FIFO>", at("pipe.pdf")}, {"<MISSING>", at("missing.pdf")}};
        return copyInto(samples + QStringLiteral("/three.pdf"), at("in/sub/three.pdf")) &&
               QFile::copy(samples + QStringLiteral("/two.pdf"), at("file.pdf")) &&
               QDir().mkpath(at("empty")) && makeTextFile(at("empty/notes.txt"), "no PDF here") &&
               ::mkfifo(QFile::encodeName(at("pipe.pdf")).constData(), 0600) == 0;
    }
    QString filledIn(QString text) const {
        // Every occurrence is replaced, so "<MISSING>/" becomes the missing path with a slash
        // after it. Before lay has run, m_paths is empty and text comes back unchanged.
        for (const auto& [name, path] : m_paths)
            text.replace(name, path);
        return text;
    }
    QStringList filledIn(QStringList texts) const {
        for (QString& text : texts)
            text = filledIn(text);
        return texts;
    }

private:
    // Pairs of placeholder and absolute path under the work folder, filled in by lay.
    QList<std::pair<QString, QString>> m_paths;
};

// The command lines of every process this user may read.
QList<QByteArray> everyCommandLine() {
    QList<QByteArray> lines;
    // Numeric entries under /proc are process ids. Their cmdline holds the arguments separated by
    // NUL bytes, so a password given as an argument would appear in it verbatim.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        // The ok flag filters out non-numeric entries such as "self" or "sys".
        entry.toLongLong(&number);
        if (number)
            lines.append(contents(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline")));
    }
    return lines;
}

// Polls every 20 ms, for 60 seconds by default. The condition is checked before the clock, so it
// runs at least once, and it runs again on every poll; conditions that capture state, such as the
// list of converters, end up with the values of their last call.
template <typename Condition> bool waitUntil(Condition condition, int milliseconds = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// The JSON objects of standard output, one per line; an unreadable line fails the test.
QList<QJsonObject> jsonLines(const QByteArray& out) {
    // Empty lines are skipped, so the trailing newline adds no object. One line that is not a JSON
    // object empties the whole result, so a count comparison fails instead of checking only part
    // of the output.
    QList<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return {};
        objects.append(document.object());
    }
    return objects;
}

int cores() {
    // idealThreadCount can report 0 or less when the count is unknown; clamping to 1 keeps the
    // "four per core" limit in usageErrorsWriteNothing_data positive.
    return std::max(1, QThread::idealThreadCount());
}

} // namespace

// QtTest runs these private slots in declaration order. Each slot named X_data supplies the rows
// for slot X, which is then run once per row.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void choosesTheCommandLineBeforeAnyWindow_data();
    void choosesTheCommandLineBeforeAnyWindow();
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void windowWithoutDisplayOrConvertIsAUsageError_data();
    void windowWithoutDisplayOrConvertIsAUsageError();
    void everyOptionOfTheHelpAsksForTheCommandLine();
    void usageErrorsWriteNothing_data();
    void usageErrorsWriteNothing();
    void emptyFoldersAreNoError_data();
    void emptyFoldersAreNoError();
    void optionsWithoutEffectAreWarned_data();
    void optionsWithoutEffectAreWarned();
    void exitCodeTellsWhetherEveryFileConverted_data();
    void exitCodeTellsWhetherEveryFileConverted();
    void jsonTellsEachFileInListOrder_data();
    void jsonTellsEachFileInListOrder();
    void progressNamesEachFileAsFound_data();
    void progressNamesEachFileAsFound();
    void specialFilesInFoldersAreTold_data();
    void specialFilesInFoldersAreTold();
    void passwordFileOpensProtectedFiles_data();
    void passwordFileOpensProtectedFiles();
    void anEndlessPasswordStreamIsAUsageError();
    void passwordIsOnNoCommandLine_data();
    void passwordIsOnNoCommandLine();
    void passwordTypedOnATerminalIsNotShown_data();
    void passwordTypedOnATerminalIsNotShown();
    void resultsGoWhereAsked_data();
    void resultsGoWhereAsked();
    void skippingExistingResultsResumesARun();
    void numberedResultsTakeTheFirstFreeName_data();
    void numberedResultsTakeTheFirstFreeName();
    void postScriptOptionsReachTheResult_data();
    void postScriptOptionsReachTheResult();
    void limitsReachTheConverter();
    void signalEndsTheRunAndRemovesPartialResults_data();
    void signalEndsTheRunAndRemovesPartialResults();

private:
    QString sample(const QString& name) const { return m_samples.filePath(name); }

    // Sample PDFs written by initTestCase, shared read-only by every test; the folder is removed
    // when the test object is destroyed.
    QTemporaryDir m_samples;
};

void TestCli::initTestCase() {
    // Stops the whole run early if the binary was not built, instead of failing every test with a
    // default Run.
    QVERIFY(QFileInfo(QStringLiteral(ORVANE_BINARY)).isExecutable());
    QVERIFY(m_samples.isValid());
    QVERIFY(makePdf(sample(QStringLiteral("three.pdf")), 3));
    QVERIFY(makePdf(sample(QStringLiteral("two.pdf")), 2));
    QVERIFY(makePdf(sample(QStringLiteral("twenty.pdf")), 20));
    // The truncated copy is what the converter is expected to reject; its failures drive the exit
    // code 1 and "failed" cases.
    QVERIFY(makeTruncatedCopy(sample(QStringLiteral("three.pdf")),
                              sample(QStringLiteral("corrupt.pdf"))));
    // AES-256 with a user password different from the owner password, so opening the file needs
    // exactly kPassword.
    QVERIFY(encryptPdf(sample(QStringLiteral("three.pdf")), sample(QStringLiteral("secret.pdf")),
                       kPassword, QStringLiteral("owner-") + kPassword, Encryption::Aes256));
    // Long enough for the converter to be caught at work.
    QVERIFY(makeRepeatedPdf(sample(QStringLiteral("twenty.pdf")),
                            sample(QStringLiteral("long.pdf")), 1500));
    // The long file, protected, lets passwordIsOnNoCommandLine inspect command lines while a
    // converter that has the password is still at work.
    QVERIFY(encryptPdf(sample(QStringLiteral("long.pdf")), sample(QStringLiteral("secretlong.pdf")),
                       kPassword, QStringLiteral("owner-") + kPassword, Encryption::Aes256));
}

// Rows for the decision made from argv alone. "--" ends the options, so a following "--convert" or
// "--json" is a file name. "--converted" must not match "--convert" as a prefix. Options that only
// the command line knows choose it even without --convert, so that the program can report that
// they need it. Qt's own single-dash options are left to the window.
void TestCli::choosesTheCommandLineBeforeAnyWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("commandLine");
    QTest::newRow("no arguments") << QStringList{} << false;
    QTest::newRow("files to open in the window") << QStringList{"a.pdf", "b.pdf"} << false;
    QTest::newRow("--convert") << QStringList{"--convert", "a.pdf"} << true;
    QTest::newRow("--convert after options") << QStringList{"-o", "out", "--convert", "a"} << true;
    QTest::newRow("--help") << QStringList{"--help"} << true;
    QTest::newRow("-h") << QStringList{"-h"} << true;
    QTest::newRow("--version") << QStringList{"--version"} << true;
    QTest::newRow("-v") << QStringList{"-v"} << true;
    QTest::newRow("a file named --convert") << QStringList{"--", "--convert"} << false;
    QTest::newRow("--converted is no option of ours") << QStringList{"--converted"} << false;
    // Options of the command line alone are told that they need --convert.
    QTest::newRow("--json without --convert") << QStringList{"--json", "-o", "out", "in"} << true;
    QTest::newRow("--paper=A4 without --convert") << QStringList{"--paper=A4", "in"} << true;
    QTest::newRow("-q without --convert") << QStringList{"a.pdf", "-q"} << true;
    QTest::newRow("-j4 without --convert") << QStringList{"-j4", "in"} << true;
    QTest::newRow("-oDIR without --convert") << QStringList{"-oout", "in"} << true;
    QTest::newRow("--watch without --convert") << QStringList{"--watch=in"} << true;
    // Qt's own options are the window's.
    QTest::newRow("-platform") << QStringList{"-platform", "offscreen", "a.pdf"} << false;
    QTest::newRow("-qwindowtitle") << QStringList{"-qwindowtitle", "Print", "a.pdf"} << false;
    QTest::newRow("a file named --json") << QStringList{"--", "--json"} << false;
}

// Builds a C-style argv the way main receives it. `bytes` owns the strings and `argv` only points
// into them, so `bytes` must stay unchanged while `argv` is used. The nullptr ends the vector but
// is not counted: {"--help"} gives argc 2 and argv {"orvane", "--help", nullptr}.
void TestCli::choosesTheCommandLineBeforeAnyWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, commandLine);
    QList<QByteArray> bytes{"orvane"};
    for (const QString& argument : arguments)
        bytes.append(argument.toLocal8Bit());
    QList<const char*> argv;
    for (const QByteArray& argument : bytes)
        argv.append(argument.constData());
    argv.append(nullptr);
    QCOMPARE(wantsCommandLine(int(bytes.size()), argv.constData()), commandLine);
}

void TestCli::helpAndVersionNeedNoDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("said");
    // Fragments that must each appear somewhere in standard output; the whole help text is not
    // compared, so its wording and layout may change around them.
    const QStringList help{"Usage: orvane --convert [options] FILE|FOLDER…",
                           "-o, --output-dir <DIR>",
                           "--keep-tree",
                           "-j, --jobs <N>",
                           "--extension <EXT>",
                           "--password-file <FILE>",
                           "--existing <MODE>",
                           "--level <LEVEL>",
                           "--paper <PAPER>",
                           "--first <N>",
                           "--last <N>",
                           "--eps",
                           "--resolution <DPI>",
                           "--json",
                           "-q, --quiet",
                           "Exit codes:"};
    // ORVANE_VERSION is a build-time string literal joined to the text by the compiler.
    const QStringList version{QStringLiteral("orvane " ORVANE_VERSION "\n")};
    QTest::newRow("--help") << QStringList{"--help"} << help;
    QTest::newRow("-h") << QStringList{"-h"} << help;
    // --help takes priority even with --convert and a file "x" that does not exist: exit 0, help
    // printed, no error about the file.
    QTest::newRow("--help wins over --convert") << QStringList{"--convert", "--help", "x"} << help;
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("-v") << QStringList{"-v"} << version;
}

void TestCli::helpAndVersionNeedNoDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, said);
    QTemporaryDir home;
    const Run run = runOrvane(arguments, home.path());
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    // Empty standard error also shows that Qt printed no warnings about a missing display.
    QVERIFY2(run.err.isEmpty(), qPrintable(describe(run)));
    const QString out = QString::fromUtf8(run.out);
    for (const QString& text : said)
        QVERIFY2(out.contains(text), qPrintable(text + QStringLiteral(" missing in:\n") + out));
    // Nothing of the window's: no settings file appeared.
    QVERIFY(treeOf(home.path()).isEmpty());
}

void TestCli::windowWithoutDisplayOrConvertIsAUsageError_data() {
    QTest::addColumn<QStringList>("arguments");
    // "NAME=value" entries on top of a script's environment, which has no display.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("said");
    // Expected whenever no usable display exists and no command-line option was given.
    const QString needsDisplay = QStringLiteral("the window needs a display");
    // Appended to an option's name, for example "--json is one of its options; add --convert to
    // convert without the window".
    const QString addConvert = QStringLiteral(" is one of its options; add --convert to convert "
                                              "without the window");
    QTest::newRow("no display, no arguments") << QStringList{} << QStringList{} << needsDisplay;
    QTest::newRow("no display, a PDF to open")
        << QStringList{"<FILE>"} << QStringList{} << needsDisplay;
    // Asking for the X11 platform without DISPLAY set still counts as having no display.
    QTest::newRow("no display, X11 asked for")
        << QStringList{"<IN>"} << QStringList{"QT_QPA_PLATFORM=xcb"} << needsDisplay;
    QTest::newRow("--json without --convert")
        << QStringList{"--json", "-o", "<OUT>", "<IN>"} << QStringList{} << "--json" + addConvert;
    // The offscreen platform would let a window start, so here the message has to come from -q
    // instead.
    QTest::newRow("-q without --convert, drawn offscreen")
        << QStringList{"-q", "<IN>"} << QStringList{"QT_QPA_PLATFORM=offscreen"}
        << "-q" + addConvert;
    // A display variable is set here, so the program has to refuse the limit option before it ever
    // connects to that display.
    QTest::newRow("a limit without --convert, with a display")
        << QStringList{"<IN>", "--time-limit=5"} << QStringList{"DISPLAY=:97"}
        << "--time-limit" + addConvert;
}

// Without a display, or with an option only the command line takes, the program says what to do
// instead of starting a window that aborts or ignores the option.
void TestCli::windowWithoutDisplayOrConvertIsAUsageError() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, said);
    QTemporaryDir home;
    QTemporaryDir work;
    Places places;
    // Lays the placeholder folders fresh for each row, so the FIFO and the files exist at known
    // paths.
    QVERIFY(places.lay(work.path(), m_samples.path()));
    const QStringList before = treeOf(work.path());

    const Run run = runOrvane(places.filledIn(arguments), home.path(), {}, environment);
    // 2 is the usage-error exit code, as in usageErrorsWriteNothing.
    QVERIFY2(run.exitCode == 2, qPrintable(describe(run)));
    const QString err = QString::fromLocal8Bit(run.err);
    QVERIFY2(err.startsWith(QLatin1String("orvane: ")), qPrintable(describe(run)));
    QVERIFY2(err.contains(said), qPrintable(describe(run)));
    QVERIFY2(err.contains(QLatin1String("--convert")), qPrintable(describe(run)));
    QVERIFY2(err.contains(QLatin1String("Try 'orvane --help'")), qPrintable(describe(run)));
    // Nothing of Qt's platform plug-ins: the window was never tried.
    QVERIFY2(!err.contains(QLatin1String("plugin")), qPrintable(describe(run)));
    QVERIFY(run.out.isEmpty());
    // Unchanged work folder: nothing was converted and the FIFO given as <IN>'s sibling was not
    // touched.
    QCOMPARE(treeOf(work.path()), before);
    QVERIFY(treeOf(home.path()).isEmpty());
}

// Every option --help lists is taken for the command line before any window exists, so that
// given without --convert it is told to need it.
void TestCli::everyOptionOfTheHelpAsksForTheCommandLine() {
    QTemporaryDir home;
    const Run help = runOrvane({"--help"}, home.path());
    QVERIFY2(help.exitCode == 0, qPrintable(describe(help)));
    const QString helpText = QString::fromUtf8(help.out);
    // Matches help lines of the forms "  -o, --output-dir <DIR>" and "  --keep-tree": group 1 is
    // the optional short form, group 2 the long name without dashes. The first gives
    // "--output-dir" and "-o"; the second only "--keep-tree".
    static const QRegularExpression option(QStringLiteral("^ +(-\\w)?(?:, )?--([a-z][a-z-]*)"),
                                           QRegularExpression::MultilineOption);
    // Only the text before the "Arguments:" section is searched. If that heading is missing,
    // indexOf gives -1 and left(-1) keeps the whole text.
    const QString optionsPart = helpText.left(helpText.indexOf(QLatin1String("\nArguments:")));
    QStringList arguments;
    for (const QRegularExpressionMatch& match : option.globalMatch(optionsPart)) {
        arguments.append(QStringLiteral("--") + match.captured(2));
        if (match.hasCaptured(1))
            arguments.append(match.captured(1));
    }
    // The lower bound, which counts short forms too, makes the test fail if the pattern stops
    // matching the help's layout, instead of passing on an empty list.
    QVERIFY2(arguments.size() >= 25, qPrintable(helpText));
    for (const QString& argument : std::as_const(arguments)) {
        const QByteArray bytes = argument.toLatin1();
        // Each option is given bare after a file name and without its value, so "--jobs" alone
        // must already be enough to choose the command line.
        const char* const argv[] = {"orvane", "in", bytes.constData(), nullptr};
        QVERIFY2(wantsCommandLine(3, argv), bytes.constData());
    }
}

// The placeholders are those of Places.
void TestCli::usageErrorsWriteNothing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    // The first value past four jobs per core: with 8 cores this is 33.
    const QString tooMany = QString::number(4 * cores() + 1);
    // Adds one row: its name, the arguments with placeholders, and a fragment expected in standard
    // error, which may hold placeholders too.
    const auto row = [](const char* name, QStringList arguments, const char* said) {
        QTest::newRow(name) << arguments << QString::fromUtf8(said);
    };
    row("no FILE or FOLDER", {"--convert"}, "no FILE or FOLDER given");
    row("no FILE or FOLDER, options only", {"--convert", "-o", "<OUT>"}, "no FILE or FOLDER given");
    row("unknown option", {"--convert", "--bogus", "<IN>"}, "Unknown option 'bogus'");
    row("value missing at the end", {"--convert", "<IN>", "-o"}, "Missing value after '-o'");
    row("jobs 0", {"--convert", "-j", "0", "<IN>", "-o", "<OUT>"}, "invalid value '0' for --jobs");
    row("jobs beyond four per core",
        {"--convert", "-j", qPrintable(tooMany), "<IN>", "-o", "<OUT>"}, "for --jobs");
    row("jobs in words", {"--convert", "--jobs", "two", "<IN>", "-o", "<OUT>"}, "for --jobs");
    row("level 4", {"--convert", "--level", "4", "<IN>", "-o", "<OUT>"}, "for --level");
    row("paper B5", {"--convert", "--paper", "B5", "<IN>", "-o", "<OUT>"}, "for --paper");
    row("existing keep", {"--convert", "--existing", "keep", "<IN>", "-o", "<OUT>"},
        "for --existing");
    // 35 and 2401 lie just outside the accepted resolution range on either side.
    row("resolution below", {"--convert", "--resolution", "35", "<IN>", "-o", "<OUT>"},
        "for --resolution");
    row("resolution above", {"--convert", "--resolution", "2401", "<IN>", "-o", "<OUT>"},
        "for --resolution");
    row("first alone", {"--convert", "--first", "2", "<IN>", "-o", "<OUT>"},
        "--first and --last go together");
    row("last alone", {"--convert", "--last", "2", "<IN>", "-o", "<OUT>"},
        "--first and --last go together");
    row("first after last", {"--convert", "--first", "3", "--last", "2", "<IN>", "-o", "<OUT>"},
        "--first 3 comes after --last 2");
    row("page 0", {"--convert", "--first", "0", "--last", "2", "<IN>", "-o", "<OUT>"},
        "for --first");
    row("keep-tree without a results folder", {"--convert", "--keep-tree", "<IN>"},
        "--keep-tree goes with --output-dir");
    row("missing FILE", {"--convert", "<MISSING>"}, "<MISSING>: no such file or folder");
    row("missing FILE among good ones", {"--convert", "<IN>", "<FILE>", "<MISSING>", "-o", "<OUT>"},
        "<MISSING>: no such file or folder");
    row("missing FOLDER", {"--convert", "<MISSING>/", "-o", "<OUT>"},
        "<MISSING>/: no such file or folder");
    // 604800 seconds is one week (7 × 24 × 3600), the upper end of the time limit.
    row("time limit 0", {"--convert", "--time-limit", "0", "<IN>", "-o", "<OUT>"},
        "invalid value '0' for --time-limit (1 to 604800)");
    row("time limit beyond a week", {"--convert", "--time-limit", "604801", "<IN>", "-o", "<OUT>"},
        "for --time-limit");
    row("time limit in words", {"--convert", "--time-limit", "ten", "<IN>", "-o", "<OUT>"},
        "for --time-limit");
    // The memory limit is given in MiB: 64 MiB up to 1048576 MiB, which is 1 TiB.
    row("memory limit below 64 MiB", {"--convert", "--memory-limit", "63", "<IN>", "-o", "<OUT>"},
        "invalid value '63' for --memory-limit (64 to 1048576)");
    row("memory limit beyond 1 TiB",
        {"--convert", "--memory-limit", "1048577", "<IN>", "-o", "<OUT>"}, "for --memory-limit");
    // Even with --watch, the negative time limit is refused as a usage error before anything is
    // watched.
    row("a limit for the watch too",
        {"--convert", "--watch", "<IN>", "--time-limit", "-5", "-o", "<OUT>"}, "for --time-limit");
    row("results folder is a file", {"--convert", "<IN>", "-o", "<FILE>"}, "<FILE>: not a folder");
    row("password file missing",
        {"--convert", "--password-file", "<MISSING>", "<IN>", "-o", "<OUT>"},
        "<MISSING>: cannot read the password file");
    row("password file is a folder",
        {"--convert", "--password-file", "<EMPTY>", "<IN>", "-o", "<OUT>"},
        "<EMPTY>: cannot read the password file");
    // A line that never ends is not read forever.
    row("password file without a line end",
        {"--convert", "--password-file", "/dev/zero", "<IN>", "-o", "<OUT>"},
        "/dev/zero: the password's line is longer than 4096 bytes");
    // Given directly among good files, a named pipe is a usage error for the whole run and nothing
    // is converted. Met inside a folder instead, it only fails that entry; see
    // specialFilesInFoldersAreTold.
    row("a named pipe", {"--convert", "<FIFO>", "<FILE>", "-o", "<OUT>"},
        "<FIFO>: not a regular file");
}

void TestCli::usageErrorsWriteNothing() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    QTemporaryDir home;
    QTemporaryDir work;
    Places places;
    QVERIFY(places.lay(work.path(), m_samples.path()));
    arguments = places.filledIn(arguments);
    // The expected text is filled in too, since the messages name the real paths.
    said = places.filledIn(said);
    const QStringList before = treeOf(work.path());

    const Run run = runOrvane(arguments, home.path());
    QVERIFY2(run.exitCode == 2, qPrintable(describe(run)));
    QVERIFY2(run.err.startsWith("orvane: "), qPrintable(describe(run)));
    QVERIFY2(QString::fromLocal8Bit(run.err).contains(said), qPrintable(describe(run)));
    QVERIFY2(run.out.isEmpty(), qPrintable(describe(run)));
    // A usage error must be found before anything that looks for a display or standard folders.
    QVERIFY2(!talksOfDisplay(run.err), qPrintable(describe(run)));
    QCOMPARE(treeOf(work.path()), before);
    // Nothing was written in the home folder either, such as a settings file.
    QVERIFY(treeOf(home.path()).isEmpty());
}

void TestCli::emptyFoldersAreNoError_data() {
    QTest::addColumn<QStringList>("arguments");
    // Unlike in other tests, this column is compared with the whole of standard error, not
    // searched for a fragment.
    QTest::addColumn<QString>("said"); // all of standard error
    QTest::newRow("no PDF in the folder") << QStringList{"--convert", "<EMPTY>", "-o", "<OUT>"}
                                          << "orvane: no .pdf file found; nothing to convert\n";
    QTest::newRow("no file of the extension")
        << QStringList{"--convert", "--extension", "doc", "<IN>", "-o", "<OUT>"}
        << "orvane: no .doc file found; nothing to convert\n";
    // The same empty folder given twice, once with a trailing slash, still gives a single note.
    QTest::newRow("two empty folders, JSON")
        << QStringList{"--convert", "--json", "<EMPTY>", "<EMPTY>/", "-o", "<OUT>"}
        << "orvane: no .pdf file found; nothing to convert\n";
    // Quiet drops even this note: standard error stays empty.
    QTest::newRow("quiet") << QStringList{"--convert", "-q", "<EMPTY>", "-o", "<OUT>"} << "";
}

// A folder with nothing to convert is a normal night for a scheduled job: a note, exit 0, and
// nothing written, not even the results folder.
void TestCli::emptyFoldersAreNoError() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    QTemporaryDir home;
    QTemporaryDir work;
    Places places;
    QVERIFY(places.lay(work.path(), m_samples.path()));
    const QStringList before = treeOf(work.path());

    const Run run = runOrvane(places.filledIn(arguments), home.path());
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    QCOMPARE(QString::fromLocal8Bit(run.err), said);
    QVERIFY(run.out.isEmpty());
    // An unchanged tree also shows that <OUT> was never created.
    QCOMPARE(treeOf(work.path()), before);
}

void TestCli::optionsWithoutEffectAreWarned_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("warned");
    // --expand and --no-center only matter when a fixed paper size is chosen; with "each", each
    // page keeps its own size, so both are warned about. A4 and "match" count as fixed and give no
    // warning.
    const QString expand = QStringLiteral("--expand has no effect without a fixed --paper");
    const QString noCenter = QStringLiteral("--no-center has no effect without a fixed --paper");
    QTest::newRow("--expand, each page's own size")
        << QStringList{"--expand"} << QStringList{expand};
    QTest::newRow("--no-center, quiet")
        << QStringList{"--no-center", "-q"} << QStringList{noCenter};
    QTest::newRow("both") << QStringList{"--paper", "each", "--no-center", "--expand"}
                          << QStringList{expand, noCenter};
    QTest::newRow("--expand on A4") << QStringList{"--expand", "--paper", "A4"} << QStringList{};
    QTest::newRow("--no-center on the first page's size")
        << QStringList{"--no-center", "--paper", "match"} << QStringList{};
}

void TestCli::optionsWithoutEffectAreWarned() {
    QFETCH(QStringList, options);
    QFETCH(QStringList, warned);
    QTemporaryDir home;
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("two.pdf"));
    QVERIFY(QFile::copy(sample(QStringLiteral("two.pdf")), source));

    // No -o is given, so the result is written beside the source as two.ps in the work folder.
    const Run run = runOrvane(QStringList{"--convert", source} + options, home.path());
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    const QString err = QString::fromLocal8Bit(run.err);
    for (const QString& warning : warned)
        QVERIFY2(err.contains(QStringLiteral("orvane: ") + warning), qPrintable(describe(run)));
    // The count of "no effect" equals the expected warnings, so no other warning may appear; the
    // conversion itself still succeeds.
    QCOMPARE(err.count(QLatin1String("no effect")), warned.size());
    QCOMPARE(postScriptPageCount(work.filePath(QStringLiteral("two.ps"))), 2);
}

void TestCli::exitCodeTellsWhetherEveryFileConverted_data() {
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("results");
    // The lines column holds prefixes expected in standard error, in this order, with CORRUPT
    // standing for the corrupt file's full path; results is the sorted list of files expected in
    // the results folder.
    QTest::newRow("all converted")
        << QStringList{"three.pdf", "two.pdf"} << QStringList{} << 0
        << QStringList{"1/2 three.pdf: converted", "2/2 two.pdf: converted",
                       "2 of 2 files converted."}
        << QStringList{"three.ps", "two.ps"};
    // The failed file still takes its place in the count: the file after it is "3/3", and the
    // summary adds "1 failed".
    QTest::newRow("one corrupt among good ones")
        << QStringList{"three.pdf", "corrupt.pdf", "two.pdf"} << QStringList{} << 1
        << QStringList{"1/3 three.pdf: converted", "orvane: CORRUPT: ", "3/3 two.pdf: converted",
                       "2 of 3 files converted, 1 failed."}
        << QStringList{"three.ps", "two.ps"};
    QTest::newRow("quiet still tells the failure")
        << QStringList{"three.pdf", "corrupt.pdf", "two.pdf"} << QStringList{"-q"} << 1
        << QStringList{"orvane: CORRUPT: "} << QStringList{"three.ps", "two.ps"};
    // Quiet, with all files converted, leaves standard error empty; -j 1 runs the files one at a
    // time.
    QTest::newRow("quiet and all converted")
        << QStringList{"three.pdf", "two.pdf"} << QStringList{"--quiet", "-j", "1"} << 0
        << QStringList{} << QStringList{"three.ps", "two.ps"};
}

void TestCli::exitCodeTellsWhetherEveryFileConverted() {
    QFETCH(QStringList, sources);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, results);
    QTemporaryDir home;
    QTemporaryDir work;
    QStringList arguments{"--convert"};
    for (const QString& name : sources) {
        QVERIFY(QFile::copy(sample(name), work.filePath(name)));
        arguments.append(work.filePath(name));
    }
    // The results folder does not exist yet; the program has to create it.
    const QString out = work.filePath(QStringLiteral("out"));
    arguments << "-o" << out << options;

    const Run run = runOrvane(arguments, home.path());
    QVERIFY2(run.exitCode == exitCode, qPrintable(describe(run)));
    QVERIFY2(!talksOfDisplay(run.err), qPrintable(describe(run)));
    QVERIFY(run.out.isEmpty());
    // Standard error is no terminal here: one line per file, nothing drawn over.
    QVERIFY(!run.err.contains('\r'));
    // Split into lines so each expected prefix can be matched against one line at a time.
    QStringList said = QString::fromLocal8Bit(run.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString line : lines) {
        line.replace(QStringLiteral("CORRUPT"), work.filePath(QStringLiteral("corrupt.pdf")));
        // QStringList::indexOf with a regular expression needs the whole line to match, hence "^…"
        // followed by ".*": "orvane: /…/corrupt.pdf: " then also matches the reason after it.
        const qsizetype at = said.indexOf(QRegularExpression(
            QStringLiteral("^") + QRegularExpression::escape(line) + QStringLiteral(".*")));
        QVERIFY2(at >= 0, qPrintable(line + QStringLiteral(" missing in:\n") + run.err));
        // In the order given.
        said = said.mid(at + 1);
    }
    // A failure is told once, by its full path.
    if (sources.contains("corrupt.pdf"))
        QVERIFY2(run.err.count("corrupt.pdf") == 1, qPrintable(describe(run)));
    // Quiet: no progress and no summary, only the failures.
    if (options.contains("-q") || options.contains("--quiet")) {
        // Under -q every remaining line has to be a failure message beginning with "orvane: ".
        for (const QString& line :
             QString::fromLocal8Bit(run.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY2(line.startsWith(QLatin1String("orvane: ")), qPrintable(describe(run)));
    }
    // Exactly the expected results and nothing else, for example no result for the corrupt file.
    QCOMPARE(filesOf(out), results);
    for (const QString& result : results)
        QVERIFY(ghostscriptAccepts(out + QLatin1Char('/') + result));
}

void TestCli::jsonTellsEachFileInListOrder_data() {
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("options");
    // Per file in the order given: whether it converted, its page count (0 on failure), and its
    // result.
    QTest::addColumn<QList<bool>>("ok");
    QTest::addColumn<QList<int>>("pages");
    // Per file: its result, or for EPS its page files joined by "|".
    QTest::addColumn<QStringList>("results");
    // Two jobs at once: the records must still come out in the order of the file list, not in the
    // order the conversions end.
    QTest::newRow("PostScript, one failing, two at once")
        << QStringList{"three.pdf", "corrupt.pdf", "two.pdf"} << QStringList{"-j", "2"}
        << QList<bool>{true, false, true} << QList<int>{3, 0, 2}
        << QStringList{"three.ps", "", "two.ps"};
    QTest::newRow("PostScript, one at a time")
        << QStringList{"two.pdf", "three.pdf"} << QStringList{"-j", "1"} << QList<bool>{true, true}
        << QList<int>{2, 3} << QStringList{"two.ps", "three.ps"};
    // A failed EPS file expects "" because its empty result array joins to an empty string.
    QTest::newRow("EPS, one failing")
        << QStringList{"corrupt.pdf", "two.pdf"} << QStringList{"--eps"} << QList<bool>{false, true}
        << QList<int>{0, 2} << QStringList{"", "two-1.eps|two-2.eps"};
    QTest::newRow("EPS: the page files")
        << QStringList{"three.pdf", "two.pdf"} << QStringList{"--eps"} << QList<bool>{true, true}
        << QList<int>{3, 2}
        << QStringList{"three-1.eps|three-2.eps|three-3.eps", "two-1.eps|two-2.eps"};
    // Pages 2 to 3 of a three-page file give a result of 2 pages.
    QTest::newRow("page range") << QStringList{"three.pdf"}
                                << QStringList{"--first", "2", "--last", "3"} << QList<bool>{true}
                                << QList<int>{2} << QStringList{"three.ps"};
}

void TestCli::jsonTellsEachFileInListOrder() {
    QFETCH(QStringList, sources);
    QFETCH(QStringList, options);
    QFETCH(QList<bool>, ok);
    QFETCH(QList<int>, pages);
    QFETCH(QStringList, results);
    QTemporaryDir home;
    QTemporaryDir work;
    const QString out = work.filePath(QStringLiteral("out"));
    // Options here come after -o and before the sources, so option and file order is not fixed.
    QStringList arguments{"--convert", "--json", "-o", out};
    arguments << options;
    for (const QString& name : sources) {
        QVERIFY(QFile::copy(sample(name), work.filePath(name)));
        arguments.append(work.filePath(name));
    }

    const Run run = runOrvane(arguments, home.path());
    // Exit 1 if any row expects a failure, otherwise 0.
    QVERIFY2(run.exitCode == (ok.contains(false) ? 1 : 0), qPrintable(describe(run)));
    QVERIFY2(!talksOfDisplay(run.err), qPrintable(describe(run)));
    // The last record must end with its newline, as every record of line-based JSON does.
    QVERIFY(run.out.endsWith('\n'));
    const QList<QJsonObject> objects = jsonLines(run.out);
    // One record per source: no extra summary object on standard output.
    QCOMPARE(objects.size(), sources.size());
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const QJsonObject& object = objects.at(i);
        // Names the record for failure messages, numbered from 1, with the object printed on one
        // line.
        const QString where =
            QStringLiteral("line %1: %2")
                .arg(i + 1)
                .arg(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        QStringList keys = object.keys();
        keys.sort();
        // The key list is sorted, so the comparison does not depend on the order keys come back
        // in; every record carries all nine keys, even when their value is null.
        QCOMPARE(keys, (QStringList{"converterMessage", "ok", "pages", "reason", "result",
                                    "seconds", "skipped", "source", "stopped"}));
        // The converter's own words for a file it failed on; an EPS file fails earlier, when its
        // pages are looked at.
        const QJsonValue said = object.value("converterMessage");
        if (ok.at(i) || options.contains("--eps"))
            QVERIFY2(said.isNull(), qPrintable(where));
        else
            QVERIFY2(said.toString().startsWith(QLatin1String("Syntax Error")), qPrintable(where));
        QCOMPARE(object.value("source").toString(), work.filePath(sources.at(i)));
        QVERIFY2(object.value("ok").isBool() && object.value("ok").toBool() == ok.at(i),
                 qPrintable(where));
        QVERIFY2(object.value("reason").isString(), qPrintable(where));
        // The reason is empty exactly when the file converted.
        QCOMPARE(object.value("reason").toString().isEmpty(), ok.at(i));
        QVERIFY2(object.value("pages").isDouble(), qPrintable(where));
        // toInt(-1) turns a non-integer value into -1, which never equals an expected count.
        QCOMPARE(object.value("pages").toInt(-1), pages.at(i));
        // A file's seconds must lie between 0 and 120; a negative or absurd value fails the check.
        QVERIFY2(object.value("seconds").isDouble() && object.value("seconds").toDouble() >= 0 &&
                     object.value("seconds").toDouble() < 120,
                 qPrintable(where));
        // Always false here, since no run in these rows uses --existing skip.
        QCOMPARE(object.value("skipped"), QJsonValue(false));
        const QJsonValue result = object.value("result");
        if (options.contains("--eps")) {
            QVERIFY2(result.isArray(), qPrintable(where));
            QStringList files;
            // Page files come as absolute paths; made relative to the results folder and joined by
            // "|", they compare with the row, for example "two-1.eps|two-2.eps".
            for (const QJsonValue& page : result.toArray()) {
                QVERIFY(QFileInfo::exists(page.toString()));
                files.append(QDir(out).relativeFilePath(page.toString()));
            }
            QCOMPARE(files.join(QLatin1Char('|')), results.at(i));
        } else if (!ok.at(i)) {
            // A failed file has no result to name.
            QVERIFY2(result.isNull(), qPrintable(where));
        } else {
            QVERIFY2(result.isString(), qPrintable(where));
            // For PostScript the result is the absolute path of one file in the results folder.
            QCOMPARE(result.toString(), QDir(out).filePath(results.at(i)));
            QVERIFY(QFileInfo::exists(result.toString()));
            QCOMPARE(postScriptPageCount(result.toString()), pages.at(i));
        }
    }
}

void TestCli::progressNamesEachFileAsFound_data() {
    QTest::addColumn<bool>("terminal");
    QTest::newRow("a line per file") << false;
    QTest::newRow("on a terminal") << true;
}

// A file found in a folder is named from that folder down, a numbered result by its name, and a
// name with a line break stays on one line.
void TestCli::progressNamesEachFileAsFound() {
    // The folder holds a/r.pdf (3 pages), b/r.pdf (2 pages) and a name containing a line break;
    // given.pdf is passed on its own. The flat results clash on "r", so one of the two gets "r
    // (2).ps".
    QFETCH(bool, terminal);
    QTemporaryDir home;
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    // Told apart by their pages, whichever of the two the folder lists first.
    QVERIFY(copyInto(sample(QStringLiteral("three.pdf")), in + QStringLiteral("/a/r.pdf")));
    QVERIFY(copyInto(sample(QStringLiteral("two.pdf")), in + QStringLiteral("/b/r.pdf")));
    QVERIFY(copyInto(sample(QStringLiteral("two.pdf")), in + QStringLiteral("/odd\nname.pdf")));
    const QString given = work.filePath(QStringLiteral("given.pdf"));
    QVERIFY(QFile::copy(sample(QStringLiteral("two.pdf")), given));
    const QString out = work.filePath(QStringLiteral("out"));
    const QStringList arguments{"--convert", "-o", out, in, given};

    QByteArray said;
    if (terminal) {
        // Runs the program on a pseudo-terminal, so standard error is a terminal and progress may
        // be redrawn in place.
        PseudoTerminal screen;
        QVERIFY(screen.start(QStringLiteral(ORVANE_BINARY), arguments,
                             scriptEnvironment(home.path()).toStringList()));
        QCOMPARE(screen.waitForEnd(), 0);
        said = screen.shown();
    } else {
        const Run run = runOrvane(arguments, home.path());
        QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
        said = run.err;
    }
    QCOMPARE(filesOf(out), (QStringList{"given.ps", "odd\nname.ps", "r (2).ps", "r.ps"}));
    // Which r.pdf got the number depends on the folder's listing order; its page count tells: 3
    // pages means it came from a/r.pdf.
    const bool aNumbered = postScriptPageCount(out + QStringLiteral("/r (2).ps")) == 3;
    const QString numbered = QStringLiteral(" → r (2).ps");
    // The numbered file is named with " → r (2).ps" after it. The line break in a name is shown as
    // the escape "\x0a", so the name stays on one line.
    const QStringList names{QStringLiteral("a/r.pdf") + (aNumbered ? numbered : QString()),
                            QStringLiteral("b/r.pdf") + (aNumbered ? QString() : numbered),
                            QStringLiteral("odd\\x0aname.pdf"), QStringLiteral("given.pdf")};
    const QString text = QString::fromUtf8(said);
    for (const QString& name : names) {
        // Per file "n/4 NAME", drawn as it starts on a terminal, with its end elsewhere.
        const QRegularExpression line(
            QStringLiteral("[1-4]/4 ") + QRegularExpression::escape(name) +
            (terminal ? QStringLiteral("\r") : QStringLiteral(": converted\n")));
        QVERIFY2(text.contains(line), qPrintable(name + QStringLiteral(" missing in:\n") + text));
    }
    // No raw line break may follow "odd", which shows that the name was escaped everywhere it was
    // printed.
    QVERIFY2(!text.contains(QLatin1String("odd\n")), qPrintable(text));
}

void TestCli::specialFilesInFoldersAreTold_data() {
    // Laid out in a folder "in": "fifo:x.pdf", "socket:x.pdf", "null:x.pdf" (a link to
    // /dev/null), "pdf:x.pdf".
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("json");
    // The entries told, left out.
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<QStringList>("results");
    // notes.txt is a FIFO without the .pdf extension, so it is never picked up and must not be
    // reported.
    const QStringList mixed{"pdf:a.pdf", "fifo:pipe.pdf", "socket:sub/sock.pdf", "null:null.pdf",
                            "fifo:notes.txt"};
    const QStringList special{"pipe.pdf", "sub/sock.pdf", "null.pdf"};
    QTest::newRow("beside a PDF") << mixed << false << special << QStringList{"a.ps"};
    QTest::newRow("beside a PDF, JSON") << mixed << true << special << QStringList{"a.ps"};
    QTest::newRow("a named pipe alone")
        << QStringList{"fifo:pipe.pdf"} << true << QStringList{"pipe.pdf"} << QStringList{};
}

// A FIFO, socket or device met in a folder is named, as a failure is, and never opened: the run
// ends, with exit code 1.
void TestCli::specialFilesInFoldersAreTold() {
    QFETCH(QStringList, entries);
    QFETCH(bool, json);
    QFETCH(QStringList, told);
    QFETCH(QStringList, results);
    QTemporaryDir home;
    FolderTree tree;
    // Each entry is "kind:path below in"; any kind other than pdf, fifo or socket becomes a link
    // to /dev/null.
    for (const QString& entry : std::as_const(entries)) {
        const QString kind = entry.section(QLatin1Char(':'), 0, 0);
        const QString name = QStringLiteral("in/") + entry.section(QLatin1Char(':'), 1);
        // Creates the entry's parent folder first, for example "in/sub" for the socket.
        QVERIFY(tree.folder(QFileInfo(name).path()));
        if (kind == QLatin1String("pdf"))
            QVERIFY(QFile::copy(sample(QStringLiteral("two.pdf")), tree.path(name)));
        else if (kind == QLatin1String("fifo"))
            QVERIFY(tree.fifo(name));
        else if (kind == QLatin1String("socket"))
            QVERIFY(tree.socket(name));
        else
            QVERIFY(tree.link(QStringLiteral("/dev/null"), name));
    }
    const QString out = tree.path(QStringLiteral("out"));
    QStringList arguments{"--convert", "-o", out, tree.path(QStringLiteral("in"))};
    if (json)
        arguments.append(QStringLiteral("--json"));

    const Run run = runOrvane(arguments, home.path());
    // Exit 1 even when a.pdf converts, since every special file counts as a failed entry.
    QVERIFY2(run.exitCode == 1, qPrintable(describe(run)));
    const QString err = QString::fromLocal8Bit(run.err);
    for (const QString& name : told) {
        const QString path = tree.path(QStringLiteral("in/") + name);
        QVERIFY2(err.contains(
                     QStringLiteral("orvane: %1: skipped, as it is not a regular file").arg(path)),
                 qPrintable(describe(run)));
    }
    QVERIFY2(!err.contains(QLatin1String("notes.txt")), qPrintable(describe(run)));
    QCOMPARE(filesOf(out), results);
    if (!json)
        return;
    // Keyed by source path, since a folder's files come in the order the file system lists them.
    QMap<QString, QJsonObject> records;
    for (const QJsonObject& object : jsonLines(run.out))
        records.insert(object.value("source").toString(), object);
    // One record per reported special file and per converted PDF; notes.txt has none.
    QCOMPARE(records.size(), told.size() + results.size());
    for (const QString& name : told) {
        const QJsonObject record = records.value(tree.path(QStringLiteral("in/") + name));
        QCOMPARE(record.value("ok"), QJsonValue(false));
        QVERIFY(record.value("result").isNull());
        QVERIFY(record.value("reason").toString().contains(QLatin1String("not a regular file")));
        QCOMPARE(record.value("skipped"), QJsonValue(false));
    }
}

// Standard input that sends bytes without a line end and never closes: refused once the line is
// too long to be a password, without waiting for the stream's end and without growing.
void TestCli::anEndlessPasswordStreamIsAUsageError() {
    // Three times the longest accepted password, with no line end, is written while the write
    // channel stays open. Finishing at all shows the program stopped reading on its own instead of
    // waiting for end of file.
    QTemporaryDir home;
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("plain.pdf"));
    QVERIFY(QFile::copy(sample(QStringLiteral("two.pdf")), source));
    QProcess process;
    startOrvane(process, {"--convert", "--password-file", "-", "-o", work.filePath("out"), source},
                home.path());
    QVERIFY(process.waitForStarted());
    process.write(QByteArray(3 * kLongestPassword, 'x'));
    QVERIFY(process.waitForFinished(60000)); // the write end stays open
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains("longer than 4096 bytes"));
    // No results folder: the usage error came before anything was written.
    QVERIFY(!QFileInfo::exists(work.filePath("out")));
}

void TestCli::passwordFileOpensProtectedFiles_data() {
    QTest::addColumn<QStringList>("options");
    // The password file's contents; with "-" they go to standard input.
    QTest::addColumn<QByteArray>("passwordFile");
    QTest::addColumn<int>("exitCode");
    const QByteArray right = kPassword.toUtf8();
    // Only the first line counts, so the second line is ignored.
    QTest::newRow("file, LF, a second line")
        << QStringList{"--password-file", "FILE"} << right + "\nsomething else\n"
        << 0;
    // Both line ends, LF and CR LF, are removed, and a last line without any line end is taken as
    // it stands.
    QTest::newRow("file, CR LF") << QStringList{"--password-file", "FILE"} << right + "\r\n" << 0;
    QTest::newRow("file, no line end") << QStringList{"--password-file", "FILE"} << right << 0;
    QTest::newRow("standard input") << QStringList{"--password-file", "-"} << right + "\n" << 0;
    QTest::newRow("standard input, CR LF, more after")
        << QStringList{"--password-file", "-"} << right + "\r\nmore\n"
        << 0;
    QTest::newRow("wrong password")
        << QStringList{"--password-file", "FILE"} << QByteArray("not-it\n") << 1;
    // Only the line end is removed: a trailing space makes the password wrong.
    QTest::newRow("a trailing space is part of it")
        << QStringList{"--password-file", "FILE"} << right + " \n"
        << 1;
    // No password at all: the protected file fails while the plain one converts.
    QTest::newRow("no password file") << QStringList{} << QByteArray() << 1;
}

void TestCli::passwordFileOpensProtectedFiles() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, passwordFile);
    QFETCH(int, exitCode);
    QTemporaryDir home;
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("secret.pdf"));
    QVERIFY(QFile::copy(sample(QStringLiteral("secret.pdf")), source));
    const QString plain = work.filePath(QStringLiteral("plain.pdf"));
    QVERIFY(QFile::copy(sample(QStringLiteral("two.pdf")), plain));
    QByteArray input;
    if (options.contains("FILE")) {
        const QString file = work.filePath(QStringLiteral("password.txt"));
        QVERIFY(makeTextFile(file, passwordFile));
        // Swaps the "FILE" placeholder for the real path in place, keeping "--password-file"
        // before it.
        options.replace(options.indexOf("FILE"), file);
    } else {
        input = passwordFile;
    }
    const QString out = work.filePath(QStringLiteral("out"));

    // The protected file comes first and the plain file second, so record 0 is the protected file
    // and record 1 the plain one.
    const Run run = runOrvane(
        QStringList{"--convert", "--json", "-o", out, source, plain} + options, home.path(), input);
    QVERIFY2(run.exitCode == exitCode, qPrintable(describe(run)));
    QVERIFY2(!talksOfDisplay(run.err), qPrintable(describe(run)));
    QVERIFY(!run.out.contains(kPassword.toUtf8()));
    QVERIFY(!run.err.contains(kPassword.toUtf8()));
    // Read from a pipe or a file, nobody is asked.
    QVERIFY2(!run.err.contains("Password:"), qPrintable(describe(run)));
    const QList<QJsonObject> objects = jsonLines(run.out);
    QCOMPARE(objects.size(), 2);
    QCOMPARE(objects.at(0).value("ok").toBool(), exitCode == 0);
    // A file without a password converts whatever the password file says.
    QCOMPARE(objects.at(1).value("ok").toBool(), true);
    if (exitCode == 0) {
        QCOMPARE(postScriptPageCount(out + QStringLiteral("/secret.ps")), 3);
    } else {
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/secret.ps")));
        // The failure is reported under the source's path; encodeName gives the bytes the program
        // writes for that path.
        QVERIFY2(run.err.contains("orvane: " + QFile::encodeName(source) + ": "),
                 qPrintable(describe(run)));
    }
}

void TestCli::passwordIsOnNoCommandLine_data() {
    QTest::addColumn<bool>("fromStandardInput");
    QTest::newRow("password file") << false;
    QTest::newRow("standard input") << true;
}

// Any user of the machine can read every command line: the password must be on none, neither
// the program's nor its converter's, while a long protected file converts.
void TestCli::passwordIsOnNoCommandLine() {
    QFETCH(bool, fromStandardInput);
    QTemporaryDir home;
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("secretlong.pdf"));
    QVERIFY(QFile::copy(sample(QStringLiteral("secretlong.pdf")), source));
    const QString file = work.filePath(QStringLiteral("password.txt"));
    // The password file is written in both rows, but with "-" it is not named on the command line
    // and the password arrives on standard input.
    QVERIFY(makeTextFile(file, kPassword.toUtf8() + '\n'));
    const QString out = work.filePath(QStringLiteral("out"));

    QProcess process;
    startOrvane(process,
                {"--convert", "-o", out, "--password-file",
                 fromStandardInput ? QStringLiteral("-") : file, source},
                home.path());
    QVERIFY(process.waitForStarted());
    if (fromStandardInput) {
        process.write(kPassword.toUtf8() + '\n');
        // Makes sure the password has reached the pipe before the write channel is closed.
        QVERIFY(process.waitForBytesWritten());
    }
    process.closeWriteChannel();
    // Command lines are only inspected once a pdftops child is running, since the converter is the
    // process that needs the password.
    QVERIFY2(waitUntil([&] { return !childrenOf(process.processId(), "pdftops").isEmpty(); }),
             "the converter never started");
    // Ten looks, 50 ms apart, at every readable command line. More than three lines shows /proc
    // was readable at all. NUL separators become spaces, so a failure message prints the whole
    // offending line.
    for (int look = 0; look < 10; ++look) {
        const QList<QByteArray> lines = everyCommandLine();
        QVERIFY(lines.size() > 3);
        for (const QByteArray& line : lines)
            QVERIFY2(!line.contains(kPassword.toUtf8()),
                     QByteArray(line).replace('\0', ' ').constData());
        QThread::msleep(50);
    }
    // The converter is still running after all the looks, so they were taken while the password
    // was in use.
    QVERIFY(!childrenOf(process.processId(), "pdftops").isEmpty());
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(60000));
    // Ended by the signal itself once it has cleaned up, as a shell's $? of 143 tells.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    // For a crash exit QProcess reports the signal's number as the exit code, so this checks the
    // program ended by SIGTERM itself.
    QCOMPARE(process.exitCode(), int(SIGTERM));
    QVERIFY(!process.readAllStandardError().contains(kPassword.toUtf8()));
    // The partial result of the interrupted conversion was removed.
    QCOMPARE(filesOf(out), QStringList{});
}

void TestCli::passwordTypedOnATerminalIsNotShown_data() {
    QTest::addColumn<QByteArray>("typed");
    // How the prompt ends: "enter", "ctrl+c", "ctrl+d" or a signal's number sent to the program.
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("exitCode");
    // The first 7 characters, typed before the prompt is broken off.
    const QByteArray someOfIt = kPassword.left(7).toUtf8();
    QTest::newRow("typed, then Enter") << kPassword.toUtf8() << "enter" << 0;
    QTest::newRow("Ctrl+C while typing") << someOfIt << "ctrl+c" << 130;
    // A terminal reports a run ended by a signal as 128 plus the signal's number: SIGINT 2 gives
    // 130, SIGTERM 15 gives 143, SIGHUP 1 gives 129.
    QTest::newRow("SIGTERM while typing") << someOfIt << QString::number(SIGTERM) << 143;
    QTest::newRow("the terminal hangs up while typing")
        << someOfIt << QString::number(SIGHUP) << 129;
    // An empty password: the protected file fails.
    QTest::newRow("Ctrl+D") << QByteArray() << "ctrl+d" << 1;
}

// Typed on a terminal, the password is asked for on standard error and never shown, and the
// terminal shows what is typed again however the program ends.
void TestCli::passwordTypedOnATerminalIsNotShown() {
    QFETCH(QByteArray, typed);
    QFETCH(QString, end);
    QFETCH(int, exitCode);
    QTemporaryDir home;
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("secret.pdf"));
    QVERIFY(QFile::copy(sample(QStringLiteral("secret.pdf")), source));
    const QString out = work.filePath(QStringLiteral("out"));

    PseudoTerminal screen;
    QVERIFY(screen.start(QStringLiteral(ORVANE_BINARY),
                         {"--convert", "--password-file", "-", "-o", out, source},
                         scriptEnvironment(home.path()).toStringList()));
    // The prompt must be written, and echo turned off, before anything is typed.
    QVERIFY2(screen.waitForShown("Password: "), screen.shown().constData());
    QVERIFY(!screen.echoes());
    QVERIFY(screen.type(typed));
    // "\r" is what the Enter key sends. On the terminal, "\x03" (Ctrl+C) raises SIGINT, and "\x04"
    // (Ctrl+D) ends input with nothing typed. Any other value is a signal number sent straight to
    // the program.
    if (end == QLatin1String("enter"))
        QVERIFY(screen.type("\r"));
    else if (end == QLatin1String("ctrl+c"))
        QVERIFY(screen.type("\x03"));
    else if (end == QLatin1String("ctrl+d"))
        QVERIFY(screen.type("\x04"));
    else
        QCOMPARE(::kill(screen.pid(), end.toInt()), 0);
    QCOMPARE(screen.waitForEnd(), exitCode);

    // Echo must be back on however the run ended, including on a signal or a hang-up.
    QVERIFY2(screen.echoes(), "the terminal was left without echo");
    // Not even the first three characters may appear anywhere on the screen.
    QVERIFY2(!screen.shown().contains(kPassword.left(3).toUtf8()), screen.shown().constData());
    if (exitCode == 0)
        QCOMPARE(postScriptPageCount(out + QStringLiteral("/secret.ps")), 3);
    else
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/secret.ps")));
}

void TestCli::resultsGoWhereAsked_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("results");
    // notes.txt receives the corrupt PDF's bytes, and every .pdf receives two.pdf.
    const QStringList tree{"top.pdf", "a/y.pdf", "a/b/x.pdf", "a/b/notes.txt"};
    QTest::newRow("tree kept") << tree << QStringList{"--keep-tree"}
                               << QStringList{"a/b/x.ps", "a/y.ps", "top.ps"};
    QTest::newRow("flat") << tree << QStringList{} << QStringList{"top.ps", "x.ps", "y.ps"};
    QTest::newRow("flat, one name twice numbered")
        << QStringList{"a/x.pdf", "b/x.pdf"} << QStringList{} << QStringList{"x (2).ps", "x.ps"};
    // With the tree kept, the same name in two folders does not clash, so no number is added.
    QTest::newRow("tree kept, one name twice")
        << QStringList{"a/x.pdf", "b/x.pdf"} << QStringList{"--keep-tree"}
        << QStringList{"a/x.ps", "b/x.ps"};
    // "--extension *" also takes notes.txt, which fails to convert and leaves no result.
    QTest::newRow("every file") << tree << QStringList{"--extension", "*", "--keep-tree"}
                                << QStringList{"a/b/x.ps", "a/y.ps", "top.ps"};
}

void TestCli::resultsGoWhereAsked() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, options);
    QFETCH(QStringList, results);
    QTemporaryDir home;
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    for (const QString& name : files) {
        if (name.endsWith(QLatin1String(".pdf")))
            QVERIFY(copyInto(sample(QStringLiteral("two.pdf")), in + QLatin1Char('/') + name));
        else
            QVERIFY(copyInto(sample(QStringLiteral("corrupt.pdf")), in + QLatin1Char('/') + name));
    }
    // Two levels that are not there yet.
    const QString out = work.filePath(QStringLiteral("out/new"));
    // The "*" is only present in the "every file" row.
    const bool everyFile = options.contains("*");

    const Run run = runOrvane(QStringList{"--convert", in, "-o", out} + options, home.path());
    // With every file taken, the text file is converted too, and fails.
    QVERIFY2(run.exitCode == (everyFile ? 1 : 0), qPrintable(describe(run)));
    QVERIFY2(!talksOfDisplay(run.err), qPrintable(describe(run)));
    QCOMPARE(filesOf(out), results);
    // The sources are left as they were: nothing is written into the input folder.
    QCOMPARE(filesOf(in), [&] {
        QStringList sorted = files;
        sorted.sort();
        return sorted;
    }());
}

// A run that ended half way is run again with --existing skip: what is done stays untouched.
void TestCli::skippingExistingResultsResumesARun() {
    QTemporaryDir home;
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    QVERIFY(copyInto(sample(QStringLiteral("three.pdf")), in + QStringLiteral("/three.pdf")));
    QVERIFY(copyInto(sample(QStringLiteral("two.pdf")), in + QStringLiteral("/two.pdf")));
    const QString out = work.filePath(QStringLiteral("out"));
    const QStringList arguments{"--convert", "--existing", "skip", "--json", "-o", out, in};
    // Per file, by name: a folder's files come in the order the file system lists them.
    const auto skippedFlags = [](const Run& run) {
        QMap<QString, bool> flags;
        for (const QJsonObject& object : jsonLines(run.out))
            flags.insert(QFileInfo(object.value("source").toString()).fileName(),
                         object.value("ok").toBool() && object.value("skipped").toBool());
        return flags;
    };
    using Flags = QMap<QString, bool>;
    // Modification times of both results; a missing file gives an invalid QDateTime.
    const auto times = [&] {
        QList<QDateTime> found;
        for (const QString& name : {QStringLiteral("three.ps"), QStringLiteral("two.ps")})
            found.append(QFileInfo(out + QLatin1Char('/') + name).lastModified());
        return found;
    };

    const Run first = runOrvane(arguments, home.path());
    QVERIFY2(first.exitCode == 0, qPrintable(describe(first)));
    QCOMPARE(skippedFlags(first), (Flags{{"three.pdf", false}, {"two.pdf", false}}));
    const QList<QDateTime> converted = times();
    QVERIFY(converted.at(0).isValid() && converted.at(1).isValid());

    // Waits over a second so that a rewritten result would get a different modification time even
    // on file systems that only keep whole seconds.
    QThread::msleep(1100);
    const Run again = runOrvane(arguments, home.path());
    QVERIFY2(again.exitCode == 0, qPrintable(describe(again)));
    QCOMPARE(skippedFlags(again), (Flags{{"three.pdf", true}, {"two.pdf", true}}));
    QVERIFY2(again.err.contains("0 of 2 files converted, 2 skipped."), qPrintable(describe(again)));
    QCOMPARE(times(), converted);

    // A PDF changed since its result was written is converted again; the other stays.
    QFile changed(in + QStringLiteral("/two.pdf"));
    // setFileTime needs an open file; ReadWrite opens it without truncating its contents.
    QVERIFY(changed.open(QIODevice::ReadWrite));
    // A source a minute newer than its result counts as changed, so only two.pdf is converted
    // again.
    QVERIFY(changed.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                QFileDevice::FileModificationTime));
    changed.close();
    const Run resumed = runOrvane(arguments, home.path());
    QVERIFY2(resumed.exitCode == 0, qPrintable(describe(resumed)));
    QCOMPARE(skippedFlags(resumed), (Flags{{"three.pdf", true}, {"two.pdf", false}}));
    const QList<QDateTime> after = times();
    QCOMPARE(after.at(0), converted.at(0));
    QVERIFY(after.at(1) > converted.at(1));
    QCOMPARE(filesOf(out), (QStringList{"three.ps", "two.ps"}));
}

void TestCli::numberedResultsTakeTheFirstFreeName_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("firstRun");
    // What the second run adds.
    QTest::addColumn<QStringList>("secondRun");
    // The second run adds numbers 3 and 4, the first free ones after the first run's r.ps and "r
    // (2).ps".
    QTest::newRow("PostScript") << QStringList{} << QStringList{"r (2).ps", "r.ps"}
                                << QStringList{"r (3).ps", "r (4).ps"};
    QTest::newRow("PostScript, two at once")
        << QStringList{"-j", "2"} << QStringList{"r (2).ps", "r.ps"}
        << QStringList{"r (3).ps", "r (4).ps"};
    // For EPS the number goes before the page suffix: "r (2)-1.eps".
    QTest::newRow("EPS") << QStringList{"--eps"}
                         << QStringList{"r (2)-1.eps", "r (2)-2.eps", "r-1.eps", "r-2.eps"}
                         << QStringList{"r (3)-1.eps", "r (3)-2.eps", "r (4)-1.eps", "r (4)-2.eps"};
    // With the tree kept, each folder numbers its own r on its own.
    QTest::newRow("tree kept") << QStringList{"--keep-tree"} << QStringList{"one/r.ps", "two/r.ps"}
                               << QStringList{"one/r (2).ps", "two/r (2).ps"};
}

// One name from two folders, numbered, converted twice into one results folder: every new result
// takes the first free number, and nothing of the first run changes.
void TestCli::numberedResultsTakeTheFirstFreeName() {
    QFETCH(QStringList, options);
    QFETCH(QStringList, firstRun);
    QFETCH(QStringList, secondRun);
    QTemporaryDir home;
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    QVERIFY(copyInto(sample(QStringLiteral("two.pdf")), in + QStringLiteral("/one/r.pdf")));
    QVERIFY(copyInto(sample(QStringLiteral("two.pdf")), in + QStringLiteral("/two/r.pdf")));
    const QString out = work.filePath(QStringLiteral("out"));
    // --existing number: results never overwrite; a new result takes a free numbered name instead.
    const QStringList arguments =
        QStringList{"--convert", "--existing", "number", "--json", "-o", out, in} + options;

    const Run first = runOrvane(arguments, home.path());
    QVERIFY2(first.exitCode == 0, qPrintable(describe(first)));
    QCOMPARE(filesOf(out), firstRun);
    // The bytes of each first-run result, to show the second run left them unchanged.
    QMap<QString, QByteArray> before;
    for (const QString& file : firstRun)
        before.insert(file, contents(QDir(out).filePath(file)));

    const Run second = runOrvane(arguments, home.path());
    QVERIFY2(second.exitCode == 0, qPrintable(describe(second)));
    QStringList expected = firstRun + secondRun;
    expected.sort();
    QCOMPARE(filesOf(out), expected);
    for (const QString& file : firstRun)
        QCOMPARE(contents(QDir(out).filePath(file)), before.value(file));
    // Each file's record names where its result went.
    QStringList told;
    for (const QJsonObject& object : jsonLines(second.out)) {
        const QJsonValue result = object.value("result");
        // A PostScript result is a single string and is wrapped in an array, so both forms go
        // through the same loop.
        for (const QJsonValue& each : result.isArray() ? result.toArray() : QJsonArray{result})
            told.append(QDir(out).relativeFilePath(each.toString()));
    }
    told.sort();
    QStringList added = secondRun;
    added.sort();
    // The records of the second run name exactly the files it added.
    QCOMPARE(told, added);
}

void TestCli::postScriptOptionsReachTheResult_data() {
    QTest::addColumn<QStringList>("options");
    // What the window last stored; it must not count.
    QTest::addColumn<QByteArray>("storedSettings");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::addColumn<int>("pages");
    // Markers expected in a default result: language level 2, A4 paper (595 × 842 points), and
    // "false pdfSetup" without --duplex.
    const QByteArrayList defaults{"%%LanguageLevel: 2", "%%DocumentMedia: A4 595 842",
                                  "false pdfSetup"};
    QTest::newRow("defaults") << QStringList{} << QByteArray() << defaults << 3;
    // A settings file with every value set differently; the result must still show the defaults.
    QTest::newRow("defaults, whatever the window stored")
        << QStringList{}
        << QByteArray("[Orvane]\nPostScriptLevel=3\nEPS=1\nPaper=Letter\nAllPages=0\n"
                      "FirstPage=2\nLastPage=2\nExistingResults=number\nDuplex=1\nJobs=1\n")
        << defaults << 3;
    QTest::newRow("level 3") << QStringList{"--level", "3"} << QByteArray()
                             << QByteArrayList{"%%LanguageLevel: 3"} << 3;
    QTest::newRow("level 1sep") << QStringList{"--level", "1sep"} << QByteArray()
                                << QByteArrayList{"%%LanguageLevel: 1"} << 3;
    QTest::newRow("Letter paper") << QStringList{"--paper", "letter"} << QByteArray()
                                  << QByteArrayList{"%%DocumentMedia: Letter 612 792"} << 3;
    QTest::newRow("duplex") << QStringList{"--duplex"} << QByteArray()
                            << QByteArrayList{"true pdfSetup"} << 3;
    // "%%Pages: 2" comes from converting pages 2 to 3 only.
    QTest::newRow("pages 2 to 3") << QStringList{"--first", "2", "--last", "3"} << QByteArray()
                                  << QByteArrayList{"%%Pages: 2"} << 2;
}

void TestCli::postScriptOptionsReachTheResult() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, storedSettings);
    QFETCH(QByteArrayList, expected);
    QFETCH(int, pages);
    QTemporaryDir home;
    if (!storedSettings.isEmpty()) {
        // Written where the window keeps its settings, under the XDG_CONFIG_HOME that
        // scriptEnvironment sets.
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral(".config"))));
        QVERIFY(
            makeTextFile(home.filePath(QStringLiteral(".config/Tarnwick.ini")), storedSettings));
    }
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("three.pdf"));
    QVERIFY(QFile::copy(sample(QStringLiteral("three.pdf")), source));
    // Beside the source: no results folder given.
    QVERIFY(QFile::copy(sample(QStringLiteral("two.pdf")), work.filePath("three.ps")));

    // No -o is given, so the result is written beside the source.
    const Run run = runOrvane(QStringList{"--convert", "-q", source} + options, home.path());
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    // Replacing the existing three.ps happens silently: with -q standard error stays empty.
    QVERIFY2(run.err.isEmpty(), qPrintable(describe(run)));
    // The result replaced the file that was there.
    QCOMPARE(filesOf(work.path()), (QStringList{"three.pdf", "three.ps"}));
    const QByteArray result = contents(work.filePath(QStringLiteral("three.ps")));
    for (const QByteArray& text : expected)
        QVERIFY2(result.contains(text), text.constData());
    QCOMPARE(postScriptPageCount(work.filePath(QStringLiteral("three.ps"))), pages);
}

// The limits given reach the converter: its memory limit as the kernel holds it, its time limit
// by the reason its file fails for. The converter here never ends: a script beside a copy of the
// program, where the program looks for it.
void TestCli::limitsReachTheConverter() {
    // The test needs a converter that is still running when it looks, so that its limits can be
    // read from /proc.
    QTemporaryDir home;
    QTemporaryDir work;
    const QString program = work.filePath(QStringLiteral("program/orvane"));
    QVERIFY(copyProgram(QStringLiteral(ORVANE_BINARY), program));
    const QString converter = work.filePath(QStringLiteral("program/pdftops"));
    // exec lets sleep take the script's process, so the converter's child process is named
    // "sleep".
    QVERIFY(makeTextFile(converter, "#!/bin/sh\nexec sleep 1000\n"));
    // Both files get owner read, write and execute permissions, so each can be started.
    for (const QString& file : {program, converter})
        QVERIFY(
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString source = work.filePath(QStringLiteral("three.pdf"));
    QVERIFY(QFile::copy(sample(QStringLiteral("three.pdf")), source));
    const QString out = work.filePath(QStringLiteral("out"));

    QProcess process;
    process.setProcessEnvironment(scriptEnvironment(home.path()));
    // The stand-in runs sleep, which the sandbox would refuse it.
    process.start(program, {"--convert", "--no-sandbox", "--json", "--time-limit", "2",
                            "--memory-limit", "3000", "-o", out, source});
    QVERIFY(process.waitForStarted());
    process.closeWriteChannel();
    // 3000 MiB in bytes: 3000 << 20 = 3145728000, the number the "Max address space" line of
    // /proc/<pid>/limits shows.
    const QByteArray bytes = QByteArray::number(qint64(3000) << 20);
    // The wait also ends when the program stops. The Running check that follows tells a limit
    // found apart from a program that ended first.
    QVERIFY2(waitUntil([&] {
                 for (pid_t child : childrenOf(process.processId(), "sleep")) {
                     for (const QByteArray& line :
                          contents(QStringLiteral("/proc/%1/limits").arg(child)).split('\n'))
                         if (line.startsWith("Max address space") && line.contains(bytes))
                             return true;
                 }
                 return process.state() == QProcess::NotRunning;
             }) &&
                 process.state() == QProcess::Running,
             "no converter with a memory limit of 3000 MiB");
    // The time limit of 2 seconds ends the sleeping converter long before this 120-second wait
    // runs out.
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 1);
    const QList<QJsonObject> objects = jsonLines(process.readAllStandardOutput());
    QCOMPARE(objects.size(), 1);
    QCOMPARE(objects.at(0).value("reason").toString(),
             QStringLiteral("The converter took longer than the time limit of 2 seconds."));
    // The file that hit the time limit leaves nothing behind.
    QCOMPARE(filesOf(out), QStringList{});
}

void TestCli::signalEndsTheRunAndRemovesPartialResults_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QByteArray>("said");
    // The run has to name the signal that stopped it.
    QTest::newRow("Ctrl+C") << int(SIGINT) << QByteArray("stopped by SIGINT");
    QTest::newRow("kill") << int(SIGTERM) << QByteArray("stopped by SIGTERM");
}

void TestCli::signalEndsTheRunAndRemovesPartialResults() {
    QFETCH(int, signalNumber);
    QFETCH(QByteArray, said);
    QTemporaryDir home;
    QTemporaryDir work;
    QStringList sources;
    // The order matters: three.pdf finishes quickly while long.pdf is still converting; two.pdf
    // and corrupt.pdf may never start.
    for (const QString& name : {QStringLiteral("three.pdf"), QStringLiteral("long.pdf"),
                                QStringLiteral("two.pdf"), QStringLiteral("corrupt.pdf")}) {
        QVERIFY(QFile::copy(sample(name), work.filePath(name)));
        sources.append(work.filePath(name));
    }
    const QString out = work.filePath(QStringLiteral("out"));

    QProcess process;
    // Two at once, the largest first: the long file runs while the first small one ends.
    startOrvane(process, QStringList{"--convert", "-j", "2", "-o", out} + sources, home.path());
    QVERIFY(process.waitForStarted());
    process.closeWriteChannel();
    QList<pid_t> converters;
    // Waits until three.ps is finished, a converter is running and a second file has appeared in
    // the results folder, such as long.pdf's partial output. The last converter list seen is kept
    // for the checks after the signal.
    QVERIFY2(waitUntil([&] {
                 converters = childrenOf(process.processId(), "pdftops");
                 return QFileInfo::exists(out + QStringLiteral("/three.ps")) &&
                        !converters.isEmpty() && filesOf(out).size() > 1;
             }),
             qPrintable(filesOf(out).join(QLatin1Char(' '))));
    ::kill(pid_t(process.processId()), signalNumber);
    QVERIFY(process.waitForFinished(60000));
    const QByteArray err = process.readAllStandardError();
    // Ended by that very signal after the clean-up, so a calling shell sees 130 or 143.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    // Qt reports the signal as the exit code of a crash exit, so the program ended by the very
    // signal it was sent.
    QVERIFY2(process.exitCode() == signalNumber, err.constData());
    QVERIFY2(err.contains(said), err.constData());
    QVERIFY(!talksOfDisplay(err));
    // Each converter seen before the signal must have ended within 10 seconds.
    for (pid_t converter : std::as_const(converters))
        QVERIFY2(waitUntil([&] { return isGone(converter); }, 10000), "a converter was left");
    // What was done stays; the long file's partial result went, hidden part files too.
    const QStringList left = filesOf(out);
    QVERIFY2(left.contains("three.ps"), qPrintable(left.join(QLatin1Char(' '))));
    QVERIFY2(!left.contains("long.ps"), qPrintable(left.join(QLatin1Char(' '))));
    // two.ps may or may not have been finished before the signal; any file other than these two
    // means a partial result was left.
    for (const QString& file : left)
        QVERIFY2(file == QLatin1String("three.ps") || file == QLatin1String("two.ps"),
                 qPrintable(file));
}

// Runs the tests without a GUI application object, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
