/*
 * Runs the packaged bash completion script in a real bash with bash-completion loaded, inside a
 * temporary tree of files, and checks what it offers for typed lines. complete() passes kDriver
 * the line and the words split as bash would. The driver finds the registered function through
 * complete -p, calls it, and prints COMPREPLY with a NUL after each offer. Two tests check the
 * script against the built program: one takes the options from --help, the other takes the allowed
 * values from the error a bad value gives.
 */
#include "support/FolderTree.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace orvane::test;

namespace {

// The script in the source tree, not an installed copy.
const QString kScript = QStringLiteral(ORVANE_SOURCE_TREE "/packaging/orvane.bash-completion");
// initTestCase fails at once when this file is missing.
const QString kBashCompletion = QStringLiteral("/usr/share/bash-completion/bash_completion");

// Loads bash-completion and the script, calls the function that `complete -p orvane` names with
// the words of a line, as bash does on Tab, and prints what it offers, each ended by a NUL.
// Arguments: bash-completion, the script, the line, then its words.
const QString kDriver = QStringLiteral(R"(
source "$1" || exit 3
source "$2" || exit 3
registered=$(complete -p orvane) || exit 4
function=${registered#*-F }
function=${function%% *}
COMP_LINE=$3
COMP_POINT=${#COMP_LINE}
shift 3
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
"$function" orvane "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
((${#COMPREPLY[@]})) && printf '%s\0' "${COMPREPLY[@]}"
exit 0
)");

// Keeps exitCode at -1 when the program timed out or did not exit normally; out and err are empty
// after a timeout.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runProgram(const QString& program, const QStringList& arguments, const QString& folder,
               const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // After 120 s the process is killed and reaped, and the default Run is returned.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// Untranslated, with a home of its own: no user's ~/.bash_completion or settings get in.
QProcessEnvironment plainEnvironment(const QString& home) {
    // Starts from the system environment so bash and the program are found on PATH. Then it
    // overrides what could bring in user files or translated messages.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.remove(QStringLiteral("BASH_COMPLETION_USER_DIR"));
    environment.remove(QStringLiteral("BASH_COMPLETION_USER_FILE"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    return environment;
}

// The words bash hands a completion function for a line: split at blanks, '=' a word of its own
// (it is in COMP_WORDBREAKS), and an empty word after a closing blank.
QStringList completionWords(const QString& line) {
    // Starts with one empty word, which the first character fills.
    QStringList words{QString()};
    const QString equals = QStringLiteral("=");
    // Adds a word only when the current one is non-empty, so a run of blanks breaks only once.
    auto startWord = [&words] {
        if (!words.last().isEmpty())
            words.append(QString());
    };
    // Example: "orvane --level=2" gives orvane, --level, =, 2. "orvane --level " gives orvane,
    // --level and an empty last word.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char(' ')) {
            startWord();
        } else if (c == QLatin1Char('=')) {
            // A second '=' joins the '=' word, so "==" stays one word.
            if (words.last() != equals)
                startWord();
            words.last() += c;
        } else {
            if (words.last() == equals)
                startWord();
            words.last() += c;
            // A backslash takes the next character into the word, so an escaped blank does not
            // split it. Quotes are kept as plain characters.
            if (c == QLatin1Char('\\') && i + 1 < line.size())
                words.last() += line.at(++i);
        }
    }
    return words;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

} // namespace

// The bash completion, run by a real bash with bash-completion, in a folder of real files.
class CompletionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void scriptRegistersAFunctionForOrvane();
    void completes_data();
    void completes();
    void offersEveryOptionOfTheHelp();
    void offersTheValuesTheProgramTakes_data();
    void offersTheValuesTheProgramTakes();

private:
    // What the completion offers for a line typed in the folder of files.
    void complete(const QString& line, QStringList& offers);

    // The tree of files every completion runs in, as the working folder.
    FolderTree m_files;
    // The HOME given to every child process.
    QTemporaryDir m_home;
};

void CompletionTest::initTestCase() {
    QVERIFY(m_home.isValid());
    QVERIFY2(QFileInfo(kBashCompletion).isFile(),
             "bash-completion is not installed: make deps-test installs it");
    // PDFs with .pdf in three cases, a name with a space, two non-PDFs (one with .pdf inside its
    // name), a PDF inside a folder with a space, and an empty folder "plain".
    for (const QString& file :
         {QStringLiteral("Two Words.pdf"), QStringLiteral("UPPER.PDF"), QStringLiteral("Mixed.Pdf"),
          QStringLiteral("notes.txt"), QStringLiteral("report.pdf.txt"),
          QStringLiteral("My Folder/inside.pdf")})
        QVERIFY(m_files.file(file));
    QVERIFY(m_files.folder(QStringLiteral("plain")));
}

void CompletionTest::complete(const QString& line, QStringList& offers) {
    // After -c and the script comes "bash", which becomes $0. Then bash-completion is $1, the
    // script is $2, the line is $3, and its words follow.
    const Run bash = runProgram(QStringLiteral("bash"),
                                QStringList{QStringLiteral("--norc"), QStringLiteral("--noprofile"),
                                            QStringLiteral("-c"), kDriver, QStringLiteral("bash"),
                                            kBashCompletion, kScript, line} +
                                    completionWords(line),
                                m_files.root(), plainEnvironment(m_home.path()));
    // Exit 3 means a file failed to source, and exit 4 means nothing is registered for orvane. The
    // driver's stderr is shown on failure.
    QVERIFY2(bash.exitCode == 0, bash.err.constData());
    offers.clear();
    // Each offer ends with a NUL, so splitting leaves one empty piece at the end. When nothing is
    // offered, out is empty and that piece is the only one, so removing it gives an empty list.
    for (const QByteArray& offer : bash.out.split('\0'))
        offers.append(QString::fromUtf8(offer));
    offers.removeLast(); // after the last NUL
}

void CompletionTest::scriptRegistersAFunctionForOrvane() {
    const Run bash =
        runProgram(QStringLiteral("bash"),
                   {QStringLiteral("--norc"), QStringLiteral("--noprofile"), QStringLiteral("-c"),
                    QStringLiteral(R"(source "$1" && source "$2" && complete -p orvane)"),
                    QStringLiteral("bash"), kBashCompletion, kScript},
                   m_files.root(), plainEnvironment(m_home.path()));
    QVERIFY2(bash.exitCode == 0, bash.err.constData());
    // Loading the script must print nothing.
    QVERIFY2(bash.err.isEmpty(), bash.err.constData());
    // Exactly one line: the script registers a function with -F for orvane, not a word list.
    static const QRegularExpression registered(QStringLiteral(R"(^complete -F _\w+ orvane\n$)"));
    QVERIFY2(registered.match(QString::fromUtf8(bash.out)).hasMatch(), bash.out.constData());
}

void CompletionTest::completes_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("expected");

    const QStringList pdfsAndFolders{QStringLiteral("Mixed.Pdf"), QStringLiteral("My Folder"),
                                     QStringLiteral("Two Words.pdf"), QStringLiteral("UPPER.PDF"),
                                     QStringLiteral("plain")};
    const QStringList folders{QStringLiteral("My Folder"), QStringLiteral("plain")};
    const QStringList everything =
        pdfsAndFolders + QStringList{QStringLiteral("notes.txt"), QStringLiteral("report.pdf.txt")};

    QTest::newRow("an option's start") << "orvane --le" << QStringList{QStringLiteral("--level=")};
    QTest::newRow("options that start alike")
        << "orvane --convert --ex"
        << QStringList{QStringLiteral("--existing="), QStringLiteral("--expand"),
                       QStringLiteral("--extension=")};
    QTest::newRow("--level's values")
        << "orvane --level "
        << QStringList{QStringLiteral("1"),    QStringLiteral("1sep"), QStringLiteral("2"),
                       QStringLiteral("2sep"), QStringLiteral("3"),    QStringLiteral("3sep")};
    // The words are --level, = and 2, so the offers are bare values starting with 2.
    QTest::newRow("--level= and a start")
        << "orvane --convert --level=2" << QStringList{QStringLiteral("2"), QStringLiteral("2sep")};
    QTest::newRow("--existing's values")
        << "orvane --existing "
        << QStringList{QStringLiteral("number"), QStringLiteral("replace"), QStringLiteral("skip")};
    QTest::newRow("--existing= and a start")
        << "orvane --existing=s" << QStringList{QStringLiteral("skip")};
    QTest::newRow("--paper's values")
        << "orvane --paper "
        << QStringList{QStringLiteral("A3"),     QStringLiteral("A4"),   QStringLiteral("Legal"),
                       QStringLiteral("Letter"), QStringLiteral("each"), QStringLiteral("match")};
    // PDFs match in any case of .pdf. notes.txt and report.pdf.txt are left out, while folders are
    // offered.
    QTest::newRow("PDFs in any case and folders, no other files") << "orvane " << pdfsAndFolders;
    QTest::newRow("after options") << "orvane --convert -q --level 3 -o out " << pdfsAndFolders;
    QTest::newRow("a PDF whose name has a space")
        << "orvane --convert Tw" << QStringList{QStringLiteral("Two Words.pdf")};
    QTest::newRow("a folder whose name has a space")
        << "orvane My" << QStringList{QStringLiteral("My Folder")};
    QTest::newRow("no PDF of that name") << "orvane not" << QStringList{};
    QTest::newRow("-o: folders") << "orvane --convert -o " << folders;
    QTest::newRow("--output-dir=: folders") << "orvane --convert --output-dir=" << folders;
    QTest::newRow("--watch: folders") << "orvane --convert --watch " << folders;
    QTest::newRow("--password-file: any file") << "orvane --password-file " << everything;
    // --extension=txt switches the files offered from PDFs to .txt files. Folders are still
    // offered.
    QTest::newRow("--extension names the files")
        << "orvane --extension=txt "
        << QStringList{QStringLiteral("My Folder"), QStringLiteral("notes.txt"),
                       QStringLiteral("plain"), QStringLiteral("report.pdf.txt")};
    QTest::newRow("--extension '*': any file") << "orvane --extension '*' " << everything;
    // An option that takes a number offers nothing.
    QTest::newRow("a number: no file names") << "orvane --jobs " << QStringList{};
    QTest::newRow("after --, no options") << "orvane -- --le" << QStringList{};
}

void CompletionTest::completes() {
    QFETCH(QString, line);
    QFETCH(QStringList, expected);
    QStringList offers;
    complete(line, offers);
    // A failed QVERIFY2 in complete() only returns from the helper, so this check keeps the
    // compare from running on a stale list.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(sorted(offers), sorted(expected));
}

void CompletionTest::offersEveryOptionOfTheHelp() {
    const Run help = runProgram(QStringLiteral(ORVANE_BINARY), {QStringLiteral("--help")},
                                m_files.root(), plainEnvironment(m_home.path()));
    QCOMPARE(help.exitCode, 0);
    // "  -o, --output-dir <DIR>  Write ...": an option that takes a value is offered with its '='.
    // Wrapped descriptions are indented further, so a name in them is not taken for an option.
    static const QRegularExpression option(QStringLiteral(R"(^  (?:(-\w), )?(--[\w-]+)( <)?)"),
                                           QRegularExpression::MultilineOption);
    QStringList options;
    // A line such as "  -o, --output-dir <DIR>" gives -o and --output-dir=. A long option without
    // "<" gives its name alone.
    for (auto it = option.globalMatch(QString::fromLocal8Bit(help.out)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.hasCaptured(1))
            options.append(match.captured(1));
        options.append(match.captured(2) +
                       (match.hasCaptured(3) ? QStringLiteral("=") : QString()));
    }
    // At least 20 options must be found, so a help layout the pattern no longer matches fails here
    // instead of comparing two short lists.
    QVERIFY2(options.size() >= 20, help.out.constData());
    // Both ways: nothing missing, and nothing offered that the program no longer takes.
    QStringList offers;
    // A lone "-" should offer every short and long option.
    complete(QStringLiteral("orvane -"), offers);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(sorted(offers), sorted(options));
}

void CompletionTest::offersTheValuesTheProgramTakes_data() {
    QTest::addColumn<QString>("option");
    QTest::newRow("level") << QStringLiteral("level");
    QTest::newRow("paper") << QStringLiteral("paper");
    QTest::newRow("existing") << QStringLiteral("existing");
}

void CompletionTest::offersTheValuesTheProgramTakes() {
    QFETCH(QString, option);
    // The program names the values it takes when given one it does not.
    const Run refused =
        runProgram(QStringLiteral(ORVANE_BINARY),
                   {QStringLiteral("--convert"), QStringLiteral("--%1=none-such").arg(option),
                    QStringLiteral("Two Words.pdf")},
                   m_files.root(), plainEnvironment(m_home.path()));
    // An unknown value must exit with code 2.
    QCOMPARE(refused.exitCode, 2);
    // Takes the first parenthesised text that ends a line. For example, "(A3, A4 or Letter)"
    // yields A3, A4 and Letter after the split below.
    static const QRegularExpression allowed(QStringLiteral(R"(\(([^()]+)\)\n)"));
    const QString list = allowed.match(QString::fromLocal8Bit(refused.err)).captured(1);
    QStringList values = list.split(QRegularExpression(QStringLiteral(", | or ")));
    // Fewer than three values means the message's layout was not matched.
    QVERIFY2(values.size() >= 3, refused.err.constData());
    QStringList offers;
    // The line ends with a blank, so the offers are all values, with no prefix to filter them.
    complete(QStringLiteral("orvane --%1 ").arg(option), offers);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(sorted(offers), sorted(values));
}

QTEST_MAIN(CompletionTest)
#include "tst_completion.moc"
