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
#include <QtTest>

#include <unistd.h>

using namespace orvane;

namespace {

const QString kBuildDir = QStringLiteral(ORVANE_BUILD_DIR);
const QString kSourceDir = QStringLiteral(ORVANE_SOURCE_DIR);

struct Run {
    int exitCode = -1;
    QString output;
};

Run run(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(300000))
        return {-1, QStringLiteral("did not finish: ") + program};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

QStringList sampleNames() {
    return QDir(kSourceDir + QStringLiteral("/assets/Samples")).entryList(QDir::Files, QDir::Name);
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of a key of the desktop file's main group.
QString desktopEntry(const QString& path, const QString& key) {
    for (const QByteArray& line : contents(path).split('\n')) {
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    }
    return {};
}

// One alternative of a Debian relation field, e.g. "libqt6core6 (>= 6.4.0)".
struct Alternative {
    QString package;
    QString relation; // "<<", "<=", "=", ">=", ">>" or empty
    QString version;
};

// The groups of a relation field ("a (>= 1), b | c"), each a list of alternatives.
QList<QList<Alternative>> relationGroups(const QString& field) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([a-z0-9][a-z0-9+.-]+)(?::[a-z0-9-]+)?\s*(?:\(\s*(<<|<=|=|>=|>>)\s*([^)\s]+)\s*\))?$)"));
    QList<QList<Alternative>> groups;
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
    void installedProgramFindsItsSamplesThroughTheLink();
    void debianPackageHoldsTheInstalledLayout();
    void debianPackageDependsOnTheLibrariesTheProgramLoads();
    void debianDependenciesAreSatisfiedHere();

private:
    // Packages the build tree once.
    void package();
    QString dependsField();

    QTemporaryDir m_root;
    QString m_usr;
    QString m_private;
    QString m_dpkgDeb;
    QString m_deb;
    bool m_packaged = false;
};

void InstallTest::initTestCase() {
    QVERIFY(m_root.isValid());
    // A prefix of our own rather than DESTDIR: the build tree's install manifest then names no
    // system files.
    const Run install =
        run(QStringLiteral(ORVANE_CMAKE), {QStringLiteral("--install"), kBuildDir,
                                           QStringLiteral("--prefix"), m_root.filePath("usr")});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    m_usr = QDir(m_root.filePath("usr")).canonicalPath();
    // The private folder is where the executable itself went.
    QDirIterator files(m_usr + QStringLiteral("/lib"), {QStringLiteral("orvane")}, QDir::Files,
                       QDirIterator::Subdirectories);
    QVERIFY(files.hasNext());
    m_private = files.nextFileInfo().absolutePath();
    QVERIFY(!files.hasNext());
    m_dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
}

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
    QVERIFY(program.isFile() && program.isExecutable() && !program.isSymLink());

    const QFileInfo converter(m_private + QStringLiteral("/pdftops"));
    QVERIFY(converter.isSymLink());
    QCOMPARE(converter.symLinkTarget(), QStringLiteral("/usr/bin/pdftops"));

    for (const QString& name : {QStringLiteral("HAND-M.CUR"), QStringLiteral("drag.ico")})
        QCOMPARE(contents(m_private + QLatin1Char('/') + name),
                 contents(kSourceDir + QStringLiteral("/assets/") + name));
    const QStringList samples = sampleNames();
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
    QCOMPARE(QFileInfo(link).canonicalFilePath(), m_private + QStringLiteral("/orvane"));
}

void InstallTest::desktopEntryAndIconsAreInPlace() {
    const QString desktop = m_usr + QStringLiteral("/share/applications/org.orvane.Orvane.desktop");
    QVERIFY(QFileInfo(desktop).isFile());
    QCOMPARE(desktopEntry(desktop, QStringLiteral("Exec")), QStringLiteral("orvane"));
    QCOMPARE(desktopEntry(desktop, QStringLiteral("Icon")), QStringLiteral("org.orvane.Orvane"));
    QCOMPARE(desktopEntry(desktop, QStringLiteral("Type")), QStringLiteral("Application"));
    // The program runs through the name the entry starts.
    QVERIFY(
        QFileInfo(m_usr + QStringLiteral("/bin/") + desktopEntry(desktop, QStringLiteral("Exec")))
            .isExecutable());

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
    QVERIFY2(check.exitCode == 0 && check.output.trimmed().isEmpty(), qPrintable(check.output));
}

void InstallTest::installedProgramFindsItsSamplesThroughTheLink() {
    QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(m_usr + QStringLiteral("/bin/orvane"), {});
    QVERIFY(program.waitForStarted());

    // The first start records the sample folder it found beside its real self.
    const QString store =
        config.path() + QLatin1Char('/') + Settings::kApplication + QStringLiteral(".ini");
    auto recorded = [&] { return UnscrambleText(Settings(config.path()).snapshot(), kSampleKey); };
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(store).exists() && !recorded().isEmpty(), 60000);
    program.kill();
    program.waitForFinished();

    QStringList paths = recorded().split(QLatin1Char('|'));
    paths.sort();
    QStringList expected;
    for (const QString& name : sampleNames())
        expected.append(m_private + QStringLiteral("/Samples/") + name);
    QCOMPARE(paths, expected);
}

void InstallTest::package() {
    // One attempt: cpack builds the whole tree first, which is slow to fail twice.
    if (m_packaged) {
        QVERIFY2(!m_deb.isEmpty(), "cpack failed in an earlier test");
        return;
    }
    m_packaged = true;
    const QString out = m_root.path() + QStringLiteral("/package");
    const Run pack =
        run(QStringLiteral(ORVANE_CPACK),
            {QStringLiteral("--config"), kBuildDir + QStringLiteral("/CPackConfig.cmake"),
             QStringLiteral("-B"), out});
    QVERIFY2(pack.exitCode == 0, qPrintable(pack.output));
    const QStringList packages = QDir(out).entryList({QStringLiteral("orvane_*.deb")}, QDir::Files);
    QCOMPARE(packages.size(), 1);
    m_deb = out + QLatin1Char('/') + packages.first();
}

QString InstallTest::dependsField() {
    const Run depends =
        run(m_dpkgDeb, {QStringLiteral("--field"), m_deb, QStringLiteral("Depends")});
    return depends.exitCode == 0 ? depends.output.trimmed() : QString();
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
          privateDir + QStringLiteral("/pdftops -> /usr/bin/pdftops\n"),
          privateDir + QStringLiteral("/Samples/Protected.pdf\n"),
          privateDir + QStringLiteral("/HAND-M.CUR\n"), privateDir + QStringLiteral("/drag.ico\n"),
          QStringLiteral("./usr/share/applications/org.orvane.Orvane.desktop\n"),
          QStringLiteral("./usr/share/icons/hicolor/256x256/apps/org.orvane.Orvane.png\n")})
        QVERIFY2(listing.output.contains(entry),
                 qPrintable(entry + QStringLiteral(" in\n") + listing.output));
}

void InstallTest::debianPackageDependsOnTheLibrariesTheProgramLoads() {
    if (m_dpkgDeb.isEmpty())
        QSKIP("dpkg-deb is not installed");
    package();
    if (QTest::currentTestFailed())
        return;
    const QString depends = dependsField();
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
    const QString program = m_private + QStringLiteral("/orvane");
    const Run dynamic = run(readelf, {QStringLiteral("--dynamic"), program});
    QCOMPARE(dynamic.exitCode, 0);
    static const QRegularExpression neededPattern(QStringLiteral(R"(\(NEEDED\).*\[(.+)\])"));
    QStringList qtLibraries;
    for (auto it = neededPattern.globalMatch(dynamic.output); it.hasNext();) {
        const QString library = it.next().captured(1);
        if (library.startsWith(QStringLiteral("libQt6")))
            qtLibraries.append(library);
    }
    QVERIFY2(qtLibraries.contains(QStringLiteral("libQt6DBus.so.6")), qPrintable(dynamic.output));

    const Run loaded = run(ldd, {program});
    QCOMPARE(loaded.exitCode, 0);
    for (const QString& library : std::as_const(qtLibraries)) {
        const QRegularExpression where(QRegularExpression::escape(library) +
                                       QStringLiteral(R"( => (\S+))"));
        const QString path = where.match(loaded.output).captured(1);
        QVERIFY2(!path.isEmpty(), qPrintable(library + QStringLiteral(" in\n") + loaded.output));
        // dpkg knows the file under its real name, not through the /lib link or the soname.
        const Run owner = run(QStringLiteral("dpkg"),
                              {QStringLiteral("-S"), QFileInfo(path).canonicalFilePath()});
        QVERIFY2(owner.exitCode == 0, qPrintable(owner.output));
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
    const QList<QList<Alternative>> groups = relationGroups(depends);
    QVERIFY2(!groups.isEmpty(), qPrintable(depends));
    for (const QList<Alternative>& group : groups) {
        QStringList tried;
        bool satisfied = false;
        for (const Alternative& alternative : group) {
            const Run query = run(QStringLiteral("dpkg-query"),
                                  {QStringLiteral("--show"),
                                   QStringLiteral("--showformat=${db:Status-Abbrev} ${Version}\n"),
                                   alternative.package});
            QStringList installed; // one version per architecture
            for (const QString& line : query.output.split(QLatin1Char('\n'))) {
                if (query.exitCode == 0 && line.startsWith(QStringLiteral("ii ")))
                    installed.append(line.section(QLatin1Char(' '), -1).trimmed());
            }
            if (installed.isEmpty())
                tried.append(alternative.package + QStringLiteral(" is not installed"));
            for (const QString& version : std::as_const(installed)) {
                satisfied =
                    alternative.relation.isEmpty() ||
                    run(QStringLiteral("dpkg"), {QStringLiteral("--compare-versions"), version,
                                                 alternative.relation, alternative.version})
                            .exitCode == 0;
                if (satisfied)
                    break;
                tried.append(alternative.package + QStringLiteral(" is at ") + version);
            }
            if (satisfied)
                break;
        }
        QVERIFY2(satisfied,
                 qPrintable(tried.join(QStringLiteral(", ")) + QStringLiteral(" for ") + depends));
    }
}

QTEST_MAIN(InstallTest)
#include "tst_install.moc"
