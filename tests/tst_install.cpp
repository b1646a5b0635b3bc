/*
 * Checks an install of the build tree and the Debian package built from it. initTestCase runs
 * cmake --install into a temporary prefix and finds the private folder that holds the executable.
 * Each test then inspects that tree, runs the installed program, or asks external tools such as
 * desktop-file-validate, appstreamcli, man, lintian and dpkg about it. package() builds the .deb
 * on the first test that needs it and shares the result through m_deb, and unpackPackage extracts
 * it once into m_unpacked. The helpers in the anonymous namespace run processes with a timeout,
 * read files, and parse desktop entries, Makefile variables, AppStream XML and Debian relation
 * fields.
 */
#include "base/Settings.h"
#include "filelist/SampleFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <unistd.h>

using namespace orvane;

namespace {

// Both folders come from compile definitions: kBuildDir is the configured tree that is installed
// and packaged, and kSourceDir is the checkout whose assets and packaging files the installed
// copies are compared against.
const QString kBuildDir = QStringLiteral(ORVANE_BUILD_DIR);
const QString kSourceDir = QStringLiteral(ORVANE_SOURCE_DIR);

// Outcome of one child process. exitCode stays -1 when the process timed out, could not start or
// did not exit normally, and output holds stdout and stderr together.
struct Run {
    int exitCode = -1;
    QString output;
};

// Waits up to five minutes. A process that does not finish in time, or never starts, gives -1 with
// a message naming the program, and a crash also gives -1. Callers that check for exit code 0
// therefore treat all three as a failure.
Run run(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    // Merging the channels lets a failing check print the tool's diagnostics, whichever stream the
    // tool wrote them to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(300000))
        return {-1, QStringLiteral("did not finish: ") + program};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

// The expected sample names, sorted by name and read from the source assets. Every comparison
// against this list sorts its own side first.
QStringList sampleNames() {
    return QDir(kSourceDir + QStringLiteral("/assets/Samples")).entryList(QDir::Files, QDir::Name);
}

// Reads the whole file. A missing or unreadable file gives an empty array rather than an error, so
// a comparison only fails when the two sides differ.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of a key of the desktop file's main group.
QString desktopEntry(const QString& path, const QString& key) {
    // Returns the text after the first line that starts with "key=". "Exec=orvane %F" with key
    // Exec gives "orvane %F". Group headers never match, a key repeated in a later group yields
    // its first occurrence, and an absent key yields an empty string.
    for (const QByteArray& line : contents(path).split('\n')) {
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    }
    return {};
}

// One alternative of a Debian relation field, e.g. "libqt6core6 (>= 6.4.0)".
struct Alternative {
    // The name as written, with any ":arch" qualifier removed by the pattern.
    QString package;
    QString relation; // "<<", "<=", "=", ">=", ">>" or empty
    QString version;
};

// The groups of a relation field ("a (>= 1), b | c"), each a list of alternatives.
QList<QList<Alternative>> relationGroups(const QString& field) {
    // Matches one alternative: a name of at least two characters from lowercase letters, digits
    // and "+.-", an optional ":arch" that is matched but not captured, and an optional relation
    // and version in parentheses. "libc6:amd64 (>= 2.34)" gives package libc6, relation >= and
    // version 2.34.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([a-z0-9][a-z0-9+.-]+)(?::[a-z0-9-]+)?\s*(?:\(\s*(<<|<=|=|>=|>>)\s*([^)\s]+)\s*\))?$)"));
    QList<QList<Alternative>> groups;
    // Commas separate groups that must all hold, and SkipEmptyParts drops an empty piece such as
    // one after a trailing comma. Each group is split on "|" into alternatives, any one of which
    // suffices, so "a (>= 1), b | c" yields [[a >= 1], [b, c]].
    for (const QString& group : field.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QList<Alternative> alternatives;
        for (const QString& text : group.split(QLatin1Char('|'))) {
            const QRegularExpressionMatch match = pattern.match(text.trimmed());
            // An unreadable alternative stays in as its text, to fail by that name.
            alternatives.append(match.hasMatch() ? Alternative{match.captured(1), match.captured(2),
                                                               match.captured(3)}
                                                 : Alternative{text.trimmed(), {}, {}});
        }
        groups.append(alternatives);
    }
    return groups;
}

// The packages a Makefile variable lists, over its continued lines.
QStringList makefileList(const QString& variable) {
    // Backslash-newline pairs are joined first, so a value continued over several lines reads as
    // one line of space-separated words.
    const QString text = QString::fromUtf8(contents(kSourceDir + QStringLiteral("/Makefile")))
                             .replace(QStringLiteral("\\\n"), QStringLiteral(" "));
    // The multiline option anchors the pattern at each line, so the first line assigning the
    // variable with "=" or ":=" wins. An absent variable captures nothing, and the split then
    // yields an empty list.
    const QRegularExpression line(
        QStringLiteral("^%1\\s*:?=(.*)$").arg(QRegularExpression::escape(variable)),
        QRegularExpression::MultilineOption);
    return line.match(text).captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// What the AppStream metadata says of the program, as far as the install has to agree with it.
struct Metainfo {
    QString id;
    QString launchable;
    QStringList binaries;
    QStringList mediaTypes;
    QStringList screenshots;
    QString newestVersion; // the first release listed
    QString newestDate;
    // Set only when the XML could not be read. The other fields then hold whatever was read before
    // the reader stopped.
    QString error;
};

// Visits every start element in document order and picks elements by local name, whatever their
// nesting. Binary, mediatype and image texts accumulate in order. Only the first release element
// that carries a version fills newestVersion and newestDate; later releases are skipped once
// newestVersion is set.
Metainfo readMetainfo(const QString& path) {
    Metainfo metainfo;
    QXmlStreamReader xml(contents(path));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == u"id")
            metainfo.id = xml.readElementText();
        else if (name == u"launchable")
            metainfo.launchable = xml.readElementText();
        else if (name == u"binary")
            metainfo.binaries.append(xml.readElementText());
        else if (name == u"mediatype")
            metainfo.mediaTypes.append(xml.readElementText());
        else if (name == u"image")
            metainfo.screenshots.append(xml.readElementText());
        else if (name == u"release" && metainfo.newestVersion.isEmpty()) {
            metainfo.newestVersion = xml.attributes().value(QStringLiteral("version")).toString();
            metainfo.newestDate = xml.attributes().value(QStringLiteral("date")).toString();
        }
    }
    // The reader stops at its first error, and the message goes into error so callers can check it
    // before trusting the fields.
    if (xml.hasError())
        metainfo.error = xml.errorString();
    return metainfo;
}

// The text of a gzip file, or nothing when it is not one.
QByteArray gunzipped(const QString& path) {
    // Decompresses to stdout with gzip -dc. A run longer than a minute, a crash or a nonzero exit,
    // such as on a file that is not gzip, yields an empty array.
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    if (!gzip.waitForFinished(60000) || gzip.exitStatus() != QProcess::NormalExit ||
        gzip.exitCode() != 0)
        return {};
    return gzip.readAllStandardOutput();
}

// Flattens every group into its alternatives' package names, so a package named only as one of
// several alternatives also counts as named.
QStringList packageNames(const QList<QList<Alternative>>& groups) {
    QStringList names;
    for (const QList<Alternative>& group : groups)
        for (const Alternative& alternative : group)
            names.append(alternative.package);
    return names;
}

} // namespace

// Installs this build tree into a temporary prefix and packages it, and checks the layout that the
// program and the desktop rely on.
class InstallTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void buildTreeHoldsTheCompanions();
    void programLiesInAPrivateFolderWithItsCompanions();
    void binLinkLeadsToTheProgram();
    void desktopEntryAndIconsAreInPlace();
    void metainfoIsInstalledAndValid();
    void metainfoAgreesWithTheInstall();
    void bashCompletionLoadsFromTheInstalledTree();
    void installedProgramFindsItsSamplesThroughTheLink();
    // Supplies the rows for the slot after it; QtTest runs that slot once per row.
    void installedProgramConvertsThroughItsConverterLink_data();
    void installedProgramConvertsThroughItsConverterLink();
    void manualPageIsInstalledCompressed();
    void manualPageRendersWithoutWarnings();
    void documentationNamesEveryOptionAndExitCode();
    void debianPackageHoldsTheInstalledLayout();
    void debianVersionIsTheChangelogs();
    void debianPackagePassesLintian();
    void debianPackageDependsOnTheLibrariesTheProgramLoads();
    void debianDependenciesAreSatisfiedHere();

private:
    // Packages the build tree once.
    void package();
    // Reads the Depends field of m_deb through dpkg-deb, trimmed, or gives an empty string when
    // the query fails. It needs package() to have set m_deb first.
    QString dependsField();
    // Unpacks the package once into m_unpacked, laid out as dpkg would below /, with the
    // converter where poppler-utils puts it.
    void unpackPackage();

    // Holds the install prefix, the cpack output and the unpacked package. QTemporaryDir removes
    // all of them when the test object is destroyed.
    QTemporaryDir m_root;
    // Canonical, so that it matches paths produced by canonicalFilePath, which resolves links.
    QString m_usr;
    // The folder below lib that holds the installed executable. initTestCase finds it by search,
    // so the test does not depend on a multiarch subfolder.
    QString m_private;
    // Empty when dpkg-deb is not on PATH. The tests that read the package skip in that case.
    QString m_dpkgDeb;
    QString m_deb;
    // Set before cpack runs, so a failed attempt is never repeated. m_deb stays empty after such
    // an attempt.
    bool m_packaged = false;
    // Root of the extracted package. It stays empty until unpackPackage has fully succeeded.
    QString m_unpacked;
};

void InstallTest::initTestCase() {
    QVERIFY(m_root.isValid());
    // A prefix of our own rather than DESTDIR: the build tree's install manifest then names no
    // system files.
    const Run install =
        run(QStringLiteral(ORVANE_CMAKE), {QStringLiteral("--install"), kBuildDir,
                                           QStringLiteral("--prefix"), m_root.filePath("usr")});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    // Canonical, for the same reason as m_usr's declaration: later comparisons resolve links.
    m_usr = QDir(m_root.filePath("usr")).canonicalPath();
    // The private folder is where the executable itself went.
    QDirIterator files(m_usr + QStringLiteral("/lib"), {QStringLiteral("orvane")}, QDir::Files,
                       QDirIterator::Subdirectories);
    // Exactly one file named orvane must lie below lib. Finding none fails here, and finding a
    // second one fails just below, so the private folder is never ambiguous.
    QVERIFY(files.hasNext());
    m_private = files.nextFileInfo().absolutePath();
    QVERIFY(!files.hasNext());
    // Looked up once for all tests. An empty result makes the package tests skip.
    m_dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
}

// The cursor, the icon and each sample must also sit in the build tree itself, next to the program
// there. The listing is sorted so that it compares with sampleNames' order.
void InstallTest::buildTreeHoldsTheCompanions() {
    for (const QString& name : {QStringLiteral("HAND-M.CUR"), QStringLiteral("drag.ico")})
        QVERIFY2(QFileInfo(kBuildDir + QLatin1Char('/') + name).isFile(), qPrintable(name));
    QStringList built = QDir(kBuildDir + QStringLiteral("/Samples")).entryList(QDir::Files);
    built.sort();
    QCOMPARE(built, sampleNames());
}

void InstallTest::programLiesInAPrivateFolderWithItsCompanions() {
    QVERIFY2(m_private.startsWith(m_usr + QStringLiteral("/lib")), qPrintable(m_private));
    const QFileInfo program(m_private + QStringLiteral("/orvane"));
    // The real executable, not a link, so that the link in bin must resolve to this very file.
    QVERIFY(program.isFile() && program.isExecutable() && !program.isSymLink());

    // The converter does not lie below this prefix, so the link has to name it absolutely.
    const QString converter = m_private + QStringLiteral("/pdftops");
    QVERIFY(QFileInfo(converter).isSymLink());
    // readlink does not terminate its result. The zeroed buffer, together with the size minus one,
    // always leaves a final zero byte.
    char target[4096] = {};
    QVERIFY(::readlink(QFile::encodeName(converter).constData(), target, sizeof target - 1) > 0);
    QCOMPARE(QString::fromLocal8Bit(target), QStringLiteral("/usr/bin/pdftops"));

    // Each installed companion and sample must be byte for byte the source asset.
    for (const QString& name : {QStringLiteral("HAND-M.CUR"), QStringLiteral("drag.ico")})
        QCOMPARE(contents(m_private + QLatin1Char('/') + name),
                 contents(kSourceDir + QStringLiteral("/assets/") + name));
    const QStringList samples = sampleNames();
    // A floor on the number of samples keeps an emptied assets folder from passing the loop below
    // with nothing to compare.
    QVERIFY(samples.size() >= 5);
    for (const QString& name : samples)
        QCOMPARE(contents(m_private + QStringLiteral("/Samples/") + name),
                 contents(kSourceDir + QStringLiteral("/assets/Samples/") + name));

    // Nothing but the link goes into the system's bin folder.
    QCOMPARE(QDir(m_usr + QStringLiteral("/bin"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{QStringLiteral("orvane")});
}

void InstallTest::binLinkLeadsToTheProgram() {
    const QString link = m_usr + QStringLiteral("/bin/orvane");
    QVERIFY(QFileInfo(link).isSymLink());
    // Relative, so the tree works wherever it is unpacked.
    char target[4096] = {};
    QVERIFY(::readlink(QFile::encodeName(link).constData(), target, sizeof target - 1) > 0);
    QVERIFY2(target[0] != '/', target);
    // canonicalFilePath follows the relative link. It must end at the executable that initTestCase
    // found.
    QCOMPARE(QFileInfo(link).canonicalFilePath(), m_private + QStringLiteral("/orvane"));
}

void InstallTest::desktopEntryAndIconsAreInPlace() {
    const QString desktop = m_usr + QStringLiteral("/share/applications/org.orvane.Orvane.desktop");
    QVERIFY(QFileInfo(desktop).isFile());
    // The program, then at most the field codes that hand it the files opened with it.
    const QStringList exec =
        desktopEntry(desktop, QStringLiteral("Exec")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY(!exec.isEmpty());
    QCOMPARE(exec.first(), QStringLiteral("orvane"));
    // Every word after the program must be one of the file or URL field codes. Any other word,
    // such as an option, fails the test, and the failure message names that word.
    for (const QString& argument : exec.mid(1))
        QVERIFY2(QStringList({QStringLiteral("%f"), QStringLiteral("%F"), QStringLiteral("%u"),
                              QStringLiteral("%U")})
                     .contains(argument),
                 qPrintable(argument));
    QCOMPARE(desktopEntry(desktop, QStringLiteral("Icon")), QStringLiteral("org.orvane.Orvane"));
    QCOMPARE(desktopEntry(desktop, QStringLiteral("Type")), QStringLiteral("Application"));
    // The program runs through the name the entry starts.
    QVERIFY(QFileInfo(m_usr + QStringLiteral("/bin/") + exec.first()).isExecutable());

    // Each size's icon path is built from the entry's Icon key, so a renamed icon fails here as
    // well as in the key check above. The 48 icon, for example, must decode and measure 48 by 48
    // pixels.
    for (int size : {32, 48, 128, 256}) {
        const QString icon = m_usr + QStringLiteral("/share/icons/hicolor/%1x%1/apps/").arg(size) +
                             desktopEntry(desktop, QStringLiteral("Icon")) + QStringLiteral(".png");
        const QImage image(icon);
        QVERIFY2(!image.isNull(), qPrintable(icon));
        QCOMPARE(image.size(), QSize(size, size));
    }

    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed (package desktop-file-utils)");
    const Run check = run(validator, {desktop});
    // The validator must exit 0 and also print nothing, so hints fail the test as well as errors.
    QVERIFY2(check.exitCode == 0 && check.output.trimmed().isEmpty(), qPrintable(check.output));
}

void InstallTest::metainfoIsInstalledAndValid() {
    const QString metainfo =
        m_usr + QStringLiteral("/share/metainfo/org.orvane.Orvane.metainfo.xml");
    // The installed file must equal the packaging source byte for byte before its content is
    // judged.
    QCOMPARE(contents(metainfo),
             contents(kSourceDir + QStringLiteral("/packaging/org.orvane.Orvane.metainfo.xml")));
    // Validation is required only when the Makefile's test dependencies list appstream. In that
    // case a missing appstreamcli fails the test instead of skipping it.
    if (!makefileList(QStringLiteral("TEST_PACKAGES")).contains(QStringLiteral("appstream")))
        QSKIP("appstream is not among the Makefile's TEST_PACKAGES");
    const QString appstreamcli = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    QVERIFY2(!appstreamcli.isEmpty(), "appstreamcli is not installed: make deps-test installs it");
    // --strict: warnings and hints fail too; only pedantic notes pass (the id's capitals, which
    // the desktop entry's name fixes).
    const Run check =
        run(appstreamcli, {QStringLiteral("validate"), QStringLiteral("--no-net"),
                           QStringLiteral("--strict"), QStringLiteral("--explain"), metainfo});
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
    // The installed tree as a whole: the menu entry it launches is there.
    const Run tree =
        run(appstreamcli, {QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                           QStringLiteral("--strict"), QStringLiteral("--explain"), m_root.path()});
    // validate-tree is given the temporary root that holds usr, so it checks the tree as it would
    // be laid out below /.
    QVERIFY2(tree.exitCode == 0, qPrintable(tree.output));
}

void InstallTest::metainfoAgreesWithTheInstall() {
    const Metainfo metainfo =
        readMetainfo(m_usr + QStringLiteral("/share/metainfo/org.orvane.Orvane.metainfo.xml"));
    QVERIFY2(metainfo.error.isEmpty(), qPrintable(metainfo.error));
    // Software centres find the menu entry, its icon and its MIME types by the id.
    const QString desktop =
        m_usr + QStringLiteral("/share/applications/") + metainfo.id + QStringLiteral(".desktop");
    QVERIFY2(QFileInfo(desktop).isFile(), qPrintable(desktop));
    // launchable must name the desktop file that was just found through the id.
    QCOMPARE(metainfo.launchable, metainfo.id + QStringLiteral(".desktop"));
    QCOMPARE(metainfo.binaries, QStringList{QStringLiteral("orvane")});
    QVERIFY(QFileInfo(m_usr + QStringLiteral("/bin/orvane")).isExecutable());
    // The lists must match in order. A MimeType of "image/png;application/pdf;" splits into two
    // entries, because the trailing semicolon adds none.
    QCOMPARE(metainfo.mediaTypes, desktopEntry(desktop, QStringLiteral("MimeType"))
                                      .split(QLatin1Char(';'), Qt::SkipEmptyParts));

    // The newest release is this program, on the day of the changelog's latest entry.
    const Run program = run(m_usr + QStringLiteral("/bin/orvane"), {QStringLiteral("--version")});
    QCOMPARE(program.exitCode, 0);
    // The version is the last word of --version's first line, so "orvane 1.2.3" gives 1.2.3.
    QCOMPARE(metainfo.newestVersion,
             program.output.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char(' '), -1));
    // Matches a changelog trailer " -- name <address>  date" and captures what follows the two
    // spaces. match returns the first trailer in the file, which belongs to the top entry.
    static const QRegularExpression trailer(QStringLiteral(R"(^ -- .+>  (.+)$)"),
                                            QRegularExpression::MultilineOption);
    const QString changelog =
        QString::fromUtf8(contents(kSourceDir + QStringLiteral("/packaging/changelog.Debian")));
    const QDateTime latest =
        QDateTime::fromString(trailer.match(changelog).captured(1), Qt::RFC2822Date);
    QVERIFY2(latest.isValid(), qPrintable(changelog));
    // Compared in the yyyy-MM-dd form that the release element's date attribute uses.
    QCOMPARE(metainfo.newestDate, latest.date().toString(Qt::ISODate));

    // The screenshots are the README's, published on the home page.
    QVERIFY(!metainfo.screenshots.isEmpty());
    for (const QString& url : metainfo.screenshots) {
        QVERIFY2(url.startsWith(QStringLiteral("https://")), qPrintable(url));
        // Only the URL's last path segment is used to find the picture under docs. The published
        // file and the README's local copy must therefore share a name.
        const QString picture =
            kSourceDir + QStringLiteral("/docs/") + url.section(QLatin1Char('/'), -1);
        QVERIFY2(!QImage(picture).isNull(), qPrintable(url + QStringLiteral(": no ") + picture));
    }
}

void InstallTest::bashCompletionLoadsFromTheInstalledTree() {
    const QString script = m_usr + QStringLiteral("/share/bash-completion/completions/orvane");
    QCOMPARE(contents(script),
             contents(kSourceDir + QStringLiteral("/packaging/orvane.bash-completion")));
    const QString bashCompletion = QStringLiteral("/usr/share/bash-completion/bash_completion");
    QVERIFY2(QFileInfo(bashCompletion).isFile(),
             "bash-completion is not installed: make deps-test installs it");
    // At the first Tab after "orvane", bash-completion's loader looks below each data folder;
    // the function it gets must come from this install's script.
    QTemporaryDir home;
    // HOME points at an empty folder and the user-level completion variables are removed, so no
    // personal completion can shadow the installed one. XDG_DATA_DIRS then names only this
    // prefix's share folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.remove(QStringLiteral("BASH_COMPLETION_USER_DIR"));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), m_usr + QStringLiteral("/share"));
    // $1 is bash_completion and $0 is "bash". The script sources bash_completion (exit 3 if that
    // fails) and requires that no orvane completion exists yet (exit 4). It then takes the default
    // loader's function name from "complete -p -D" (exit 5 if there is none), calls that function
    // for orvane as the first Tab would, and looks up the completion now bound to orvane (exit 6
    // if there is none). With extdebug set, declare -F prints that function's name, line and
    // source file.
    const Run bash = run(QStringLiteral("bash"),
                         {QStringLiteral("--norc"), QStringLiteral("--noprofile"),
                          QStringLiteral("-c"), QStringLiteral(R"(
source "$1" || exit 3
complete -p orvane 2>/dev/null && exit 4
loader=$(complete -p -D) || exit 5
loader=${loader#*-F }
"${loader%% *}" orvane
function=$(complete -p orvane) || exit 6
function=${function#*-F }
shopt -s extdebug
declare -F "${function%% *}"
)"),
                          QStringLiteral("bash"), bashCompletion},
                         environment);
    QVERIFY2(bash.exitCode == 0, qPrintable(bash.output));
    // declare -F with extdebug ends its output with a space and the defining file, which must be
    // the installed script.
    QVERIFY2(bash.output.trimmed().endsWith(QLatin1Char(' ') + script), qPrintable(bash.output));
}

void InstallTest::installedProgramFindsItsSamplesThroughTheLink() {
    QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program start without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    // Its own runtime folder: a window already open would otherwise be handed the start.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), config.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    // Started through the bin link, so it must locate its samples from its real location rather
    // than from the link's folder.
    program.start(m_usr + QStringLiteral("/bin/orvane"), {});
    QVERIFY(program.waitForStarted());

    // The first start records the sample folder it found beside its real self.
    const QString store =
        config.path() + QLatin1Char('/') + Settings::kApplication + QStringLiteral(".ini");
    // Builds a fresh Settings on the temporary config folder at each call, so each poll sees what
    // the running program has written since the last one.
    auto recorded = [&] { return UnscrambleText(Settings(config.path()).snapshot(), kSampleKey); };
    // Polls for up to a minute until the store exists and holds a value. The program is then
    // killed, since nothing here asks it to exit.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(store).exists() && !recorded().isEmpty(), 60000);
    program.kill();
    program.waitForFinished();

    // The value holds paths separated by "|". Sorted, they must equal each sample's path in the
    // installed private folder, not in the build tree or the source tree.
    QStringList paths = recorded().split(QLatin1Char('|'));
    paths.sort();
    QStringList expected;
    for (const QString& name : sampleNames())
        expected.append(m_private + QStringLiteral("/Samples/") + name);
    QCOMPARE(paths, expected);
}

void InstallTest::installedProgramConvertsThroughItsConverterLink_data() {
    QTest::addColumn<bool>("packaged");
    QTest::newRow("cmake --install --prefix") << false;
    QTest::newRow("the package's layout") << true;
}

void InstallTest::installedProgramConvertsThroughItsConverterLink() {
    QFETCH(bool, packaged);
    QString program = m_usr + QStringLiteral("/bin/orvane");
    // In the packaged row the program runs from the extracted .deb. There its relative converter
    // link resolves through the usr/bin/pdftops link that unpackPackage adds.
    if (packaged) {
        if (m_dpkgDeb.isEmpty())
            QSKIP("dpkg-deb is not installed");
        unpackPackage();
        // QVERIFY inside unpackPackage returns only from that helper. This check stops the test at
        // the helper's failure instead of running on without a tree.
        if (QTest::currentTestFailed())
            return;
        program = m_unpacked + QStringLiteral("/usr/bin/orvane");
    }
    QTemporaryDir work;
    // The source name contains a space, so the path must reach the converter as a single argument.
    const QString source = work.filePath(QStringLiteral("Welcome Letter.pdf"));
    QVERIFY(QFile::copy(kSourceDir + QStringLiteral("/assets/Samples/Welcome Letter.pdf"), source));
    const Run convert =
        run(program, {QStringLiteral("--convert"), QStringLiteral("--quiet"), QStringLiteral("-o"),
                      work.filePath(QStringLiteral("out")), source});
    QVERIFY2(convert.exitCode == 0, qPrintable(convert.output));
    // Success needs exit code 0 and an output named after the source with .ps that starts with the
    // PostScript header "%!PS".
    QVERIFY(contents(work.filePath(QStringLiteral("out/Welcome Letter.ps"))).startsWith("%!PS"));
}

void InstallTest::manualPageIsInstalledCompressed() {
    const QString page = m_usr + QStringLiteral("/share/man/man1/orvane.1.gz");
    const QByteArray compressed = contents(page);
    // A gzip stream starts with the two magic bytes 1f 8b.
    QVERIFY2(compressed.startsWith("\x1f\x8b"), qPrintable(page));
    // gzip -n: no file name and no time stamp, so the same page gives the same bytes.
    QCOMPARE(int(compressed.at(3)) & 0x08, 0);
    QCOMPARE(compressed.mid(4, 4), QByteArray(4, '\0'));
    // Decompressed, the page must be exactly the source roff file.
    QCOMPARE(gunzipped(page), contents(kSourceDir + QStringLiteral("/packaging/orvane.1")));
}

void InstallTest::manualPageRendersWithoutWarnings() {
    const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
    if (man.isEmpty())
        QSKIP("man is not installed (package man-db)");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fixed UTF-8 locale, an empty MANROFFSEQ and an 80-column width keep the caller's
    // environment from changing the rendering or its warnings.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("MANROFFSEQ"), QString());
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    QProcess render;
    render.setProcessEnvironment(environment);
    // -l formats the given file instead of searching the manual path. --warnings makes the
    // formatter report warnings on stderr, which must stay empty.
    render.start(man, {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                       QStringLiteral("-l"), QStringLiteral("-Tutf8"), QStringLiteral("-Z"),
                       m_usr + QStringLiteral("/share/man/man1/orvane.1.gz")});
    QVERIFY(render.waitForFinished(60000));
    const QString warnings = QString::fromLocal8Bit(render.readAllStandardError());
    QVERIFY2(render.exitStatus() == QProcess::NormalExit && render.exitCode() == 0,
             qPrintable(warnings));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    QVERIFY(!render.readAllStandardOutput().isEmpty());

    // What apropos and whatis read: the NAME line.
    const QString lexgrog = QStandardPaths::findExecutable(QStringLiteral("lexgrog"));
    // lexgrog is optional. Without it the NAME check is left out, and the test rests on the
    // rendering alone.
    if (lexgrog.isEmpty())
        return;
    const Run name = run(lexgrog, {m_usr + QStringLiteral("/share/man/man1/orvane.1.gz")});
    // lexgrog prints the whatis line in quotes, so the output must contain the program's name
    // followed by " - " at the start of that line.
    QVERIFY2(name.exitCode == 0 && name.output.contains(QStringLiteral("\"orvane - ")),
             qPrintable(name.output));
}

// The man page and the README name every option --help lists, and every exit code it tells.
void InstallTest::documentationNamesEveryOptionAndExitCode() {
    // Runs the build tree's program, so a stale install cannot change which options are checked.
    const Run help = run(kBuildDir + QStringLiteral("/orvane"), {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    // roff writes a hyphen that must stay one as "\-".
    const QString manual =
        QString::fromUtf8(contents(kSourceDir + QStringLiteral("/packaging/orvane.1")));
    // page is a copy with hyphens unescaped, used for option lookups. manual keeps the raw roff
    // for the macro search in the exit status section.
    const QString page = QString(manual).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    const QString readme = QString::fromUtf8(contents(kSourceDir + QStringLiteral("/README.md")));
    QVERIFY(!readme.isEmpty());
    // Option lines of --help are indented and may carry a short form before the long one, so "
    // -j, --jobs N" captures --jobs.
    static const QRegularExpression option(QStringLiteral(R"(^\s+(?:-\w, )?(--[\w-]+))"),
                                           QRegularExpression::MultilineOption);
    QStringList options;
    for (auto it = option.globalMatch(help.output); it.hasNext();)
        options.append(it.next().captured(1));
    // A minimum count makes a --help layout that the pattern cannot read fail the test, instead of
    // checking almost nothing.
    QVERIFY2(options.size() >= 20, qPrintable(help.output));
    QStringList missing;
    for (const QString& name : std::as_const(options)) {
        // The lookahead stops a prefix from counting: --jobs does not match inside a longer
        // --jobs-max.
        const QRegularExpression named(QRegularExpression::escape(name) +
                                       QStringLiteral(R"((?![\w-]))"));
        if (!page.contains(named))
            missing.append(name + QStringLiteral(" is not in orvane.1"));
        // The README writes options as code: `--jobs N`, `--json`.
        const QRegularExpression code(QStringLiteral("`") + QRegularExpression::escape(name) +
                                      QStringLiteral(R"((?![\w-]))"));
        if (!readme.contains(code))
            missing.append(name + QStringLiteral(" is not in README.md"));
    }

    // Exit codes are only searched from the "Exit codes:" heading of --help onward.
    const QString helpCodes = help.output.mid(help.output.indexOf(QLatin1String("Exit codes:")));
    // manualCodes runs from the EXIT STATUS header to the next line starting with .SH. The search
    // for that next header starts one character later, so it cannot find this header again.
    const qsizetype manualStart = manual.indexOf(QLatin1String(".SH \"EXIT STATUS\""));
    const QString manualCodes = manual.mid(
        manualStart, manual.indexOf(QLatin1String("\n.SH"), manualStart + 1) - manualStart);
    for (const int code : {0, 1, 2, 129, 130, 143}) {
        // --help must list each code on its own line, indented by two spaces and followed by a
        // space. The page must have ".B code" alone on a line, and the README must have the code
        // in backticks as the first cell of a table row.
        if (!helpCodes.contains(QRegularExpression(QStringLiteral("\n  %1 ").arg(code))))
            missing.append(QStringLiteral("exit code %1 is not in --help").arg(code));
        if (!manualCodes.contains(QStringLiteral("\n.B %1\n").arg(code)))
            missing.append(QStringLiteral("exit code %1 is not in orvane.1").arg(code));
        if (!readme.contains(QStringLiteral("\n| `%1` |").arg(code)))
            missing.append(QStringLiteral("exit code %1 is not in README.md").arg(code));
    }
    // Every gap is collected first, so a single run reports all of them together.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

void InstallTest::package() {
    // One attempt: cpack builds the whole tree first, which is slow to fail twice.
    if (m_packaged) {
        QVERIFY2(!m_deb.isEmpty(), "cpack failed in an earlier test");
        return;
    }
    // Marked before cpack runs, so the flag holds even if a check below fails and returns early.
    m_packaged = true;
    const QString out = m_root.path() + QStringLiteral("/package");
    // -B writes the package under the temporary root, which is then removed with everything else.
    const Run pack =
        run(QStringLiteral(ORVANE_CPACK),
            {QStringLiteral("--config"), kBuildDir + QStringLiteral("/CPackConfig.cmake"),
             QStringLiteral("-B"), out});
    QVERIFY2(pack.exitCode == 0, qPrintable(pack.output));
    // Exactly one orvane_*.deb must result. Its full path is kept for every later package test.
    const QStringList packages = QDir(out).entryList({QStringLiteral("orvane_*.deb")}, QDir::Files);
    QCOMPARE(packages.size(), 1);
    m_deb = out + QLatin1Char('/') + packages.first();
}

QString InstallTest::dependsField() {
    const Run depends =
        run(m_dpkgDeb, {QStringLiteral("--field"), m_deb, QStringLiteral("Depends")});
    // Trimmed to drop the trailing newline that dpkg-deb prints.
    return depends.exitCode == 0 ? depends.output.trimmed() : QString();
}

void InstallTest::unpackPackage() {
    // Returns at once after a successful unpack. A failed earlier attempt leaves m_unpacked empty,
    // so extraction is tried again, while package() still refuses a second cpack run.
    if (!m_unpacked.isEmpty())
        return;
    package();
    if (QTest::currentTestFailed())
        return;
    const QString root = m_root.filePath(QStringLiteral("unpacked"));
    const Run unpack = run(m_dpkgDeb, {QStringLiteral("--extract"), m_deb, root});
    QVERIFY2(unpack.exitCode == 0, qPrintable(unpack.output));
    // Only the link comes from the package; the converter is poppler-utils'.
    QVERIFY(QDir(root).mkpath(QStringLiteral("usr/bin")));
    // The system converter is linked in at the place the package's relative converter link points
    // to, inside the extracted root.
    QVERIFY(
        QFile::link(QStringLiteral("/usr/bin/pdftops"), root + QStringLiteral("/usr/bin/pdftops")));
    // Set only after every step has succeeded, which is what the early return at the top relies
    // on.
    m_unpacked = root;
}

void InstallTest::debianPackageHoldsTheInstalledLayout() {
    if (m_dpkgDeb.isEmpty())
        QSKIP("dpkg-deb is not installed");
    package();
    if (QTest::currentTestFailed())
        return;
    const Run listing = run(m_dpkgDeb, {QStringLiteral("--contents"), m_deb});
    QCOMPARE(listing.exitCode, 0);
    // The package holds what the install laid out, below /usr.
    const QString privateDir = QStringLiteral("./usr/") + QDir(m_usr).relativeFilePath(m_private);
    for (const QString& entry :
         {QStringLiteral("./usr/bin/orvane -> ../") + QDir(m_usr).relativeFilePath(m_private) +
              QStringLiteral("/orvane\n"),
          privateDir + QStringLiteral("/orvane\n"),
          // Relative in the package, where the converter lies below the same /usr.
          privateDir + QStringLiteral("/pdftops -> ") +
              QDir(privateDir.mid(1)).relativeFilePath(QStringLiteral("/usr/bin/pdftops")) +
              QStringLiteral("\n"),
          privateDir + QStringLiteral("/Samples/Protected.pdf\n"),
          privateDir + QStringLiteral("/HAND-M.CUR\n"), privateDir + QStringLiteral("/drag.ico\n"),
          QStringLiteral("./usr/share/applications/org.orvane.Orvane.desktop\n"),
          QStringLiteral("./usr/share/icons/hicolor/256x256/apps/org.orvane.Orvane.png\n"),
          QStringLiteral("./usr/share/metainfo/org.orvane.Orvane.metainfo.xml\n"),
          QStringLiteral("./usr/share/bash-completion/completions/orvane\n"),
          QStringLiteral("./usr/share/man/man1/orvane.1.gz\n"),
          QStringLiteral("./usr/share/doc/orvane/changelog.Debian.gz\n"),
          QStringLiteral("./usr/share/doc/orvane/copyright\n")})
        QVERIFY2(listing.output.contains(entry),
                 qPrintable(entry + QStringLiteral(" in\n") + listing.output));
}

void InstallTest::debianVersionIsTheChangelogs() {
    if (m_dpkgDeb.isEmpty())
        QSKIP("dpkg-deb is not installed");
    package();
    if (QTest::currentTestFailed())
        return;
    const Run version =
        run(m_dpkgDeb, {QStringLiteral("--field"), m_deb, QStringLiteral("Version")});
    QCOMPARE(version.exitCode, 0);
    const QString packaged = version.output.trimmed();
    // The upstream part is the program's own version, with a Debian revision after it.
    const Run program = run(m_usr + QStringLiteral("/bin/orvane"), {QStringLiteral("--version")});
    QCOMPARE(program.exitCode, 0);
    // section(-, 0, -2) drops only the text after the last hyphen. "1.2.3-1" gives 1.2.3, and an
    // upstream version that contains hyphens keeps them.
    QCOMPARE(packaged.section(QLatin1Char('-'), 0, -2),
             program.output.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char(' '), -1));

    // The latest entry of the changelog the package carries is this very version.
    const QByteArray changelog =
        gunzipped(m_usr + QStringLiteral("/share/doc/orvane/changelog.Debian.gz"));
    QCOMPARE(changelog, contents(kSourceDir + QStringLiteral("/packaging/changelog.Debian")));
    // A Debian changelog's first line names the package and its full version in parentheses, so
    // "orvane (1.2.3-1) " must open it.
    QVERIFY2(changelog.startsWith("orvane (" + packaged.toUtf8() + ") "), changelog.constData());
}

void InstallTest::debianPackagePassesLintian() {
    if (!makefileList(QStringLiteral("TEST_PACKAGES")).contains(QStringLiteral("lintian")))
        QSKIP("lintian is not among the Makefile's TEST_PACKAGES");
#ifdef __SANITIZE_ADDRESS__
    QSKIP("the package is made from a plain build, not a sanitizer build");
#endif
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    QVERIFY2(!lintian.isEmpty(), "lintian is not installed: make deps-test installs it");
    package();
    if (QTest::currentTestFailed())
        return;
    const Run check =
        run(lintian, {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), m_deb});
    QStringList complaints;
    // Only lines marked E: or W: count as complaints, so informational and pedantic tags pass.
    // Both the complaints and lintian's own exit code must be clean.
    for (const QString& line : check.output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("E: ")) || line.startsWith(QStringLiteral("W: ")))
            complaints.append(line);
    }
    QVERIFY2(complaints.isEmpty(), qPrintable(check.output));
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
}

void InstallTest::debianPackageDependsOnTheLibrariesTheProgramLoads() {
    if (m_dpkgDeb.isEmpty())
        QSKIP("dpkg-deb is not installed");
    package();
    if (QTest::currentTestFailed())
        return;
    const QString depends = dependsField();
    // Package names from every alternative of every group, as packageNames flattens them.
    const QStringList named = packageNames(relationGroups(depends));
    for (const QString& package :
         {QStringLiteral("poppler-utils"), QStringLiteral("fonts-liberation"),
          QStringLiteral("libqt6widgets6"), QStringLiteral("libqt6gui6"),
          QStringLiteral("libqt6dbus6"), QStringLiteral("libqt6core6")})
        QVERIFY2(named.contains(package), qPrintable(package + QStringLiteral(" in ") + depends));

    // Every Qt library the program itself asks for comes with a package the .deb names, however
    // many Qt modules it comes to link.
    const QString readelf = QStandardPaths::findExecutable(QStringLiteral("readelf"));
    const QString ldd = QStandardPaths::findExecutable(QStringLiteral("ldd"));
    if (readelf.isEmpty() || ldd.isEmpty())
        QSKIP("readelf or ldd is not installed");
    QStringList allQtLibraries;
    QString lddOutput;
    // The executable, and the rest of the program that it loads.
    for (const QString& program : {m_private + QStringLiteral("/orvane"),
                                   m_private + QStringLiteral("/lib/orvane-program.so")}) {
        const Run dynamic = run(readelf, {QStringLiteral("--dynamic"), program});
        QCOMPARE(dynamic.exitCode, 0);
        // readelf prints each needed library as "(NEEDED) ... [libQt6Core.so.6]", and the
        // bracketed name is captured.
        static const QRegularExpression neededPattern(QStringLiteral(R"(\(NEEDED\).*\[(.+)\])"));
        QStringList qtLibraries;
        for (auto it = neededPattern.globalMatch(dynamic.output); it.hasNext();) {
            const QString library = it.next().captured(1);
            if (library.startsWith(QStringLiteral("libQt6")))
                qtLibraries.append(library);
        }
        // The executable hands a later start's files over before any of Qt loads.
        if (program.endsWith(QStringLiteral(".so")))
            QVERIFY2(qtLibraries.contains(QStringLiteral("libQt6Core.so.6")),
                     qPrintable(dynamic.output));
        else
            QVERIFY2(qtLibraries.isEmpty(), qPrintable(dynamic.output));
        allQtLibraries.append(qtLibraries);
        const Run loaded = run(ldd, {program});
        QCOMPARE(loaded.exitCode, 0);
        // Both ldd outputs are gathered into one text, so a library that either file loads can be
        // located below.
        lddOutput += loaded.output;
    }
    // QtDBus must be needed directly by at least one of the two files.
    QVERIFY2(allQtLibraries.contains(QStringLiteral("libQt6DBus.so.6")),
             qPrintable(allQtLibraries.join(QLatin1Char(' '))));
    allQtLibraries.removeDuplicates();
    for (const QString& library : std::as_const(allQtLibraries)) {
        // ldd writes "libQt6Core.so.6 => /path (address)". The first match in the combined output
        // gives the path.
        const QRegularExpression where(QRegularExpression::escape(library) +
                                       QStringLiteral(R"( => (\S+))"));
        const QString path = where.match(lddOutput).captured(1);
        QVERIFY2(!path.isEmpty(), qPrintable(library + QStringLiteral(" in\n") + lddOutput));
        // dpkg knows the file under its real name, not through the /lib link or the soname.
        const Run owner = run(QStringLiteral("dpkg"),
                              {QStringLiteral("-S"), QFileInfo(path).canonicalFilePath()});
        QVERIFY2(owner.exitCode == 0, qPrintable(owner.output));
        // dpkg -S answers "package:arch: path" or "package: path", so the text before the first
        // colon is the package name.
        const QString package = owner.output.section(QLatin1Char(':'), 0, 0).trimmed();
        QVERIFY2(named.contains(package),
                 qPrintable(library + QStringLiteral(" comes with ") + package +
                            QStringLiteral(", which is not in ") + depends));
    }
}

void InstallTest::debianDependenciesAreSatisfiedHere() {
    if (m_dpkgDeb.isEmpty())
        QSKIP("dpkg-deb is not installed");
    package();
    if (QTest::currentTestFailed())
        return;
    // The machine that built the package can install it: each group of Depends has an installed
    // alternative in a fitting version. A misspelt or made-up name fails here.
    const QString depends = dependsField();
    // Each group must hold on its own, and within a group any one alternative may satisfy it.
    const QList<QList<Alternative>> groups = relationGroups(depends);
    QVERIFY2(!groups.isEmpty(), qPrintable(depends));
    for (const QList<Alternative>& group : groups) {
        QStringList tried;
        bool satisfied = false;
        for (const Alternative& alternative : group) {
            // The abbreviated status begins with "ii " for an installed package, and the query
            // prints one line per installed architecture.
            const Run query = run(QStringLiteral("dpkg-query"),
                                  {QStringLiteral("--show"),
                                   QStringLiteral("--showformat=${db:Status-Abbrev} ${Version}\n"),
                                   alternative.package});
            QStringList installed; // one version per architecture
            for (const QString& line : query.output.split(QLatin1Char('\n'))) {
                // Lines are kept only when the query succeeded. The version is the last
                // space-separated word of the line.
                if (query.exitCode == 0 && line.startsWith(QStringLiteral("ii ")))
                    installed.append(line.section(QLatin1Char(' '), -1).trimmed());
            }
            if (installed.isEmpty())
                tried.append(alternative.package + QStringLiteral(" is not installed"));
            for (const QString& version : std::as_const(installed)) {
                // No relation means any installed version will do. Otherwise dpkg
                // --compare-versions exits 0 when "version relation required" holds, so 2.36 >=
                // 2.34 passes.
                satisfied =
                    alternative.relation.isEmpty() ||
                    run(QStringLiteral("dpkg"), {QStringLiteral("--compare-versions"), version,
                                                 alternative.relation, alternative.version})
                            .exitCode == 0;
                if (satisfied)
                    break;
                // Each miss is recorded, so the failure message lists every alternative that was
                // tried and the versions it was at.
                tried.append(alternative.package + QStringLiteral(" is at ") + version);
            }
            if (satisfied)
                break;
        }
        // satisfied starts false for each group and carries over only within that group, so each
        // group needs its own match.
        QVERIFY2(satisfied,
                 qPrintable(tried.join(QStringLiteral(", ")) + QStringLiteral(" for ") + depends));
    }
}

// Creates the application object and runs the private slots in declaration order, with
// initTestCase first, so the install exists before any test runs.
QTEST_MAIN(InstallTest)
#include "tst_install.moc"
