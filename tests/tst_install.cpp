#include "app/Settings.h"
#include "filelist/SampleFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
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
    void debianPackageNamesItsDependencies();

private:
    QTemporaryDir m_root;
    QString m_usr;
    QString m_private;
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
    auto recorded = [&] {
        return UnscrambleText(Settings(config.path()).read(Settings::kSnapshot, QString()),
                              kSampleKey);
    };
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

void InstallTest::debianPackageNamesItsDependencies() {
    const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    if (dpkgDeb.isEmpty())
        QSKIP("dpkg-deb is not installed");
    const QString out = m_root.path() + QStringLiteral("/package");
    const Run pack =
        run(QStringLiteral(ORVANE_CPACK),
            {QStringLiteral("--config"), kBuildDir + QStringLiteral("/CPackConfig.cmake"),
             QStringLiteral("-B"), out});
    QVERIFY2(pack.exitCode == 0, qPrintable(pack.output));
    const QStringList packages = QDir(out).entryList({QStringLiteral("orvane_*.deb")}, QDir::Files);
    QCOMPARE(packages.size(), 1);
    const QString deb = out + QLatin1Char('/') + packages.first();

    const Run depends = run(dpkgDeb, {QStringLiteral("--field"), deb, QStringLiteral("Depends")});
    QCOMPARE(depends.exitCode, 0);
    for (const QString& package :
         {QStringLiteral("poppler-utils"), QStringLiteral("fonts-liberation"),
          QStringLiteral("libqt6widgets6"), QStringLiteral("libqt6gui6"),
          QStringLiteral("libqt6core6")})
        QVERIFY2(depends.output.contains(package), qPrintable(depends.output));

    const Run listing = run(dpkgDeb, {QStringLiteral("--contents"), deb});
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

QTEST_MAIN(InstallTest)
#include "tst_install.moc"
