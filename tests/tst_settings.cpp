#include "base/Failure.h"
#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>

using namespace orvane;

namespace {

// One typed reader or writer of the store, so one table can name it.
using Reader = std::function<QVariant(const Settings&)>;
using Writer = std::function<void(Settings&)>;

bool writeStoreFile(const QTemporaryDir& dir, const QByteArray& contents) {
    QFile file(dir.filePath(QStringLiteral("Tarnwick.ini")));
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QByteArray storeFileContents(const Settings& settings) {
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(Reader)
Q_DECLARE_METATYPE(Writer)

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void jobsFallBackToTheCores_data();
    void jobsFallBackToTheCores();
    void absentKeyGivesTheDefaultAsText_data();
    void absentKeyGivesTheDefaultAsText();
    void storedTextWinsEvenWhenEmpty();
    void writtenValueIsOnDiskAtOnce();
    void storeFileHasItsApplicationAndSection();
    void garbageFileStillReads();
    void unwritableStoreDoesNotCrash();
    void wholeNumbers_data();
    void wholeNumbers();
    void truthValues_data();
    void truthValues();
    void typedReaders_data();
    void typedReaders();
    void typedWritersUseTheirKeys_data();
    void typedWritersUseTheirKeys();
};

void SettingsTest::absentKeyGivesTheDefaultAsText_data() {
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<QString>("expected");
    QTest::newRow("true") << QVariant(true) << "1";
    QTest::newRow("false") << QVariant(false) << "0";
    QTest::newRow("number") << QVariant(0) << "0";
    QTest::newRow("text") << QVariant(QStringLiteral("pdf")) << "pdf";
    QTest::newRow("empty") << QVariant(QString()) << "";
}

void SettingsTest::absentKeyGivesTheDefaultAsText() {
    QFETCH(QVariant, defaultValue);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    Settings settings(dir.path());
    QCOMPARE(settings.read(QStringLiteral("Missing"), defaultValue), expected);
    QVERIFY(!QFile::exists(settings.fileName())); // reading writes nothing
}

void SettingsTest::storedTextWinsEvenWhenEmpty() {
    QTemporaryDir dir;
    Settings settings(dir.path());
    QVERIFY(settings.write(Settings::kText1, QString()));
    QCOMPARE(settings.read(Settings::kText1, QStringLiteral("/home/x/Desktop/")), QString());
    QVERIFY(settings.write(Settings::kText1, QStringLiteral("/out, with comma/\"quoted\"")));
    QCOMPARE(Settings(dir.path()).read(Settings::kText1, QString()),
             QStringLiteral("/out, with comma/\"quoted\""));
}

void SettingsTest::writtenValueIsOnDiskAtOnce() {
    QTemporaryDir dir;
    Settings writer(dir.path());
    QVERIFY(writer.write(Settings::kExtension, QStringLiteral("txt")));
    QVERIFY(writer.write(Settings::kExtension, QStringLiteral("doc")));
    // Another reader of the same file, as a second copy of the program would be.
    QCOMPARE(Settings(dir.path()).read(Settings::kExtension, QStringLiteral("pdf")),
             QStringLiteral("doc"));
}

void SettingsTest::storeFileHasItsApplicationAndSection() {
    QTemporaryDir dir;
    Settings settings(dir.path());
    settings.write(Settings::kOption1, QStringLiteral("True"));
    QCOMPARE(settings.fileName(), dir.filePath(QStringLiteral("Tarnwick.ini")));
    QFile file(settings.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    QVERIFY2(contents.contains("[Orvane]\nOption1=True"), contents.constData());
}

void SettingsTest::garbageFileStillReads() {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Tarnwick.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x01\x02garbage\xff\n[Orvane\nCheck1==\n[Orvane]\nOption2=True\n=\n");
    file.close();
    Settings settings(dir.path());
    QCOMPARE(settings.read(Settings::kOption2, false), QStringLiteral("True"));
    QCOMPARE(settings.read(Settings::kExtension, QStringLiteral("pdf")), QStringLiteral("pdf"));
}

void SettingsTest::unwritableStoreDoesNotCrash() {
    QTemporaryDir dir;
    // The config "folder" is a plain file, so no store can be created below it, root or not.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Settings settings(blocker.fileName());
    QVERIFY(!settings.write(Settings::kCheck1, QStringLiteral("1")));
    // The value lives on for this run.
    QCOMPARE(settings.read(Settings::kCheck1, 0), QStringLiteral("1"));
}

void SettingsTest::wholeNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("failure"); // 0 when the text converts
    QTest::newRow("zero") << "0" << 0 << 0;
    QTest::newRow("one") << "1" << 1 << 0;
    QTest::newRow("blanks") << " 1 " << 1 << 0;
    QTest::newRow("half to even") << "2.5" << 2 << 0;
    QTest::newRow("fraction") << "0.6" << 1 << 0;
    QTest::newRow("negative") << "-3" << -3 << 0;
    QTest::newRow("word") << "abc" << 0 << err::TypeMismatch;
    QTest::newRow("empty") << "" << 0 << err::TypeMismatch;
    QTest::newRow("true word") << "True" << 0 << err::TypeMismatch;
    QTest::newRow("too large") << "70000" << 0 << err::Overflow;
}

void SettingsTest::wholeNumbers() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    QFETCH(int, failure);
    try {
        const int value = Settings::toWholeNumber(text);
        QCOMPARE(failure, 0);
        QCOMPARE(value, expected);
    } catch (const Failure& f) {
        QCOMPARE(f.number(), failure);
    }
}

void SettingsTest::truthValues_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // 1 true, 0 false, -1 Type mismatch
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("False") << "False" << 0;
    QTest::newRow("lower case") << "true" << 1;
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("minus one") << "-1" << 1;
    QTest::newRow("word") << "maybe" << -1;
    QTest::newRow("empty") << "" << -1;
}

void SettingsTest::truthValues() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    try {
        QCOMPARE(int(Settings::toTruth(text)), expected);
    } catch (const Failure& failure) {
        QCOMPARE(expected, -1);
        QCOMPARE(failure.number(), err::TypeMismatch);
    }
}

void SettingsTest::typedReaders_data() {
    QTest::addColumn<QByteArray>("file"); // the store as found on disk; empty: no store yet
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<int>("failure"); // 0 when the stored text reads

    const Reader ask = [](const Settings& s) { return QVariant(s.askForPasswords()); };
    const Reader hasFolder = [](const Settings& s) { return QVariant(s.hasOutputFolder()); };
    const Reader folder = [](const Settings& s) { return QVariant(s.outputFolder()); };
    const Reader toFolder = [](const Settings& s) { return QVariant(s.saveToOutputFolder()); };
    const Reader beside = [](const Settings& s) { return QVariant(s.saveBesideSource()); };
    const Reader extension = [](const Settings& s) { return QVariant(s.extension()); };
    const Reader lastFolder = [](const Settings& s) { return QVariant(s.lastFolder()); };
    const Reader snapshot = [](const Settings& s) { return QVariant(s.snapshot()); };
    const QByteArray none;
    const QVariant yes(true);
    const QVariant no(false);
    auto text = [](const char* value) { return QVariant(QString::fromUtf8(value)); };

    // Nothing stored: the defaults of a first start.
    QTest::newRow("ask default") << none << ask << no << 0;
    QTest::newRow("has folder default") << none << hasFolder << no << 0;
    QTest::newRow("folder default") << none << folder << text("") << 0;
    QTest::newRow("to folder default") << none << toFolder << yes << 0;
    QTest::newRow("beside default") << none << beside << no << 0;
    QTest::newRow("extension default") << none << extension << text("pdf") << 0;
    QTest::newRow("last folder default") << none << lastFolder << text("") << 0;
    QTest::newRow("snapshot default") << none << snapshot << text("") << 0;
    // The same keys in another section are not the program's.
    QTest::newRow("other section")
        << QByteArray("[Other]\nCheck1=1\nOption1=False\nExtension=txt\n") << ask << no << 0;

    QTest::newRow("Check1 1") << QByteArray("[Orvane]\nCheck1=1\n") << ask << yes << 0;
    QTest::newRow("Check1 0") << QByteArray("[Orvane]\nCheck1=0\n") << ask << no << 0;
    QTest::newRow("Check1 rounds to 1") << QByteArray("[Orvane]\nCheck1=0.6\n") << ask << yes << 0;
    QTest::newRow("Check1 word") << QByteArray("[Orvane]\nCheck1=abc\n") << ask << no
                                 << err::TypeMismatch;
    QTest::newRow("Check1 empty") << QByteArray("[Orvane]\nCheck1=\n") << ask << no
                                  << err::TypeMismatch;
    QTest::newRow("Check1 True is no number")
        << QByteArray("[Orvane]\nCheck1=True\n") << ask << no << err::TypeMismatch;
    QTest::newRow("Check1 5") << QByteArray("[Orvane]\nCheck1=5\n") << ask << no
                              << err::InvalidPropertyValue;
    QTest::newRow("Check1 -1") << QByteArray("[Orvane]\nCheck1=-1\n") << ask << no
                               << err::InvalidPropertyValue;
    QTest::newRow("Check1 too large")
        << QByteArray("[Orvane]\nCheck1=70000\n") << ask << no << err::Overflow;

    QTest::newRow("Text1 folder") << QByteArray("[Orvane]\nText1=/srv/out\n") << folder
                                  << text("/srv/out") << 0;
    QTest::newRow("Text1 folder is there")
        << QByteArray("[Orvane]\nText1=/srv/out\n") << hasFolder << yes << 0;
    QTest::newRow("Text1 empty is there")
        << QByteArray("[Orvane]\nText1=\n") << hasFolder << yes << 0;
    QTest::newRow("Text1 empty") << QByteArray("[Orvane]\nText1=\n") << folder << text("") << 0;
    QTest::newRow("Text1 with a comma") << QByteArray("[Orvane]\nText1=/out, with comma\n")
                                        << folder << text("/out, with comma") << 0;

    QTest::newRow("Option1 False")
        << QByteArray("[Orvane]\nOption1=False\n") << toFolder << no << 0;
    QTest::newRow("Option1 0") << QByteArray("[Orvane]\nOption1=0\n") << toFolder << no << 0;
    QTest::newRow("Option1 True") << QByteArray("[Orvane]\nOption1=True\n") << toFolder << yes << 0;
    QTest::newRow("Option1 word") << QByteArray("[Orvane]\nOption1=maybe\n") << toFolder << no
                                  << err::TypeMismatch;
    QTest::newRow("Option1 empty")
        << QByteArray("[Orvane]\nOption1=\n") << toFolder << no << err::TypeMismatch;
    QTest::newRow("Option2 True") << QByteArray("[Orvane]\nOption2=True\n") << beside << yes << 0;
    QTest::newRow("Option2 -1") << QByteArray("[Orvane]\nOption2=-1\n") << beside << yes << 0;
    QTest::newRow("Option2 word") << QByteArray("[Orvane]\nOption2=abc\n") << beside << no
                                  << err::TypeMismatch;
    QTest::newRow("Option2 leaves Option1")
        << QByteArray("[Orvane]\nOption2=True\n") << toFolder << yes << 0;

    QTest::newRow("Extension") << QByteArray("[Orvane]\nExtension=txt\n") << extension
                               << text("txt") << 0;
    QTest::newRow("Extension empty")
        << QByteArray("[Orvane]\nExtension=\n") << extension << text("") << 0;
    QTest::newRow("LastFolder") << QByteArray("[Orvane]\nLastFolder=/home/u/docs\n") << lastFolder
                                << text("/home/u/docs") << 0;
    QTest::newRow("Snapshot") << QByteArray("[Orvane]\nSnapshot=3|a.pdf\n") << snapshot
                              << text("3|a.pdf") << 0;
}

void SettingsTest::typedReaders() {
    QFETCH(QByteArray, file);
    QFETCH(Reader, reader);
    QFETCH(QVariant, expected);
    QFETCH(int, failure);
    QTemporaryDir dir;
    if (!file.isEmpty())
        QVERIFY(writeStoreFile(dir, file));
    const Settings settings(dir.path());
    try {
        const QVariant value = reader(settings);
        QCOMPARE(failure, 0);
        QCOMPARE(value, expected);
    } catch (const Failure& f) {
        QCOMPARE(f.number(), failure);
    }
}

void SettingsTest::typedWritersUseTheirKeys_data() {
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QStringList>("lines"); // what the store file holds under [Orvane]
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QVariant>("readBack");

    QTest::newRow("ask on") << Writer([](Settings& s) { s.setAskForPasswords(true); })
                            << QStringList{"Check1=1"}
                            << Reader([](const Settings& s) { return s.askForPasswords(); })
                            << QVariant(true);
    QTest::newRow("ask off") << Writer([](Settings& s) { s.setAskForPasswords(false); })
                             << QStringList{"Check1=0"}
                             << Reader([](const Settings& s) { return s.askForPasswords(); })
                             << QVariant(false);
    QTest::newRow("output folder")
        << Writer([](Settings& s) { s.setOutputFolder(QStringLiteral("/srv/out")); })
        << QStringList{"Text1=/srv/out"}
        << Reader([](const Settings& s) { return s.outputFolder(); })
        << QVariant(QStringLiteral("/srv/out"));
    QTest::newRow("empty output folder")
        << Writer([](Settings& s) { s.setOutputFolder(QString()); }) << QStringList{"Text1="}
        << Reader([](const Settings& s) { return s.hasOutputFolder(); }) << QVariant(true);
    QTest::newRow("save beside source")
        << Writer([](Settings& s) { s.setSaveOptions(false, true); })
        << QStringList{"Option1=False", "Option2=True"}
        << Reader([](const Settings& s) { return s.saveBesideSource(); }) << QVariant(true);
    QTest::newRow("save to folder")
        << Writer([](Settings& s) { s.setSaveOptions(true, false); })
        << QStringList{"Option1=True", "Option2=False"}
        << Reader([](const Settings& s) { return s.saveToOutputFolder(); }) << QVariant(true);
    QTest::newRow("neither option")
        << Writer([](Settings& s) { s.setSaveOptions(false, false); })
        << QStringList{"Option1=False", "Option2=False"}
        << Reader([](const Settings& s) { return s.saveToOutputFolder(); }) << QVariant(false);
    QTest::newRow("extension") << Writer([](Settings& s) { s.setExtension(QStringLiteral("doc")); })
                               << QStringList{"Extension=doc"}
                               << Reader([](const Settings& s) { return s.extension(); })
                               << QVariant(QStringLiteral("doc"));
    QTest::newRow("last folder") << Writer([](Settings& s) {
        s.setLastFolder(QStringLiteral("/home/u/docs"));
    }) << QStringList{"LastFolder=/home/u/docs"}
                                 << Reader([](const Settings& s) { return s.lastFolder(); })
                                 << QVariant(QStringLiteral("/home/u/docs"));
    QTest::newRow("snapshot") << Writer([](Settings& s) {
        s.setSnapshot(QStringLiteral("2|x.pdf"));
    }) << QStringList{"Snapshot=2|x.pdf"}
                              << Reader([](const Settings& s) { return s.snapshot(); })
                              << QVariant(QStringLiteral("2|x.pdf"));
}

void SettingsTest::typedWritersUseTheirKeys() {
    QFETCH(Writer, writer);
    QFETCH(QStringList, lines);
    QFETCH(Reader, reader);
    QFETCH(QVariant, readBack);
    QTemporaryDir dir;
    {
        Settings settings(dir.path());
        writer(settings);
        // On disk at once, in the program's section, under the keys users and old copies know.
        const QByteArray contents = storeFileContents(settings);
        QVERIFY2(contents.startsWith("[Orvane]\n"), contents.constData());
        const QList<QByteArray> stored = contents.trimmed().split('\n').mid(1);
        QCOMPARE(stored.size(), lines.size());
        for (const QString& line : std::as_const(lines))
            QVERIFY2(stored.contains(line.toUtf8()), contents.constData());
    }
    // A later start reads it back through the typed reader.
    QCOMPARE(reader(Settings(dir.path())), readBack);
}

void SettingsTest::jobsFallBackToTheCores_data() {
    const int cores = QThread::idealThreadCount();
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("expected");
    QTest::newRow("absent") << QByteArray("[Orvane]\n") << cores;
    QTest::newRow("one") << QByteArray("[Orvane]\nJobs=1\n") << 1;
    QTest::newRow("three") << QByteArray("[Orvane]\nJobs=3\n") << 3;
    QTest::newRow("four times the cores")
        << QByteArray("[Orvane]\nJobs=") + QByteArray::number(4 * cores) + "\n"
        << 4 * cores;
    QTest::newRow("one more") << QByteArray("[Orvane]\nJobs=") + QByteArray::number(4 * cores + 1) +
                                     "\n"
                              << cores;
    QTest::newRow("zero") << QByteArray("[Orvane]\nJobs=0\n") << cores;
    QTest::newRow("negative") << QByteArray("[Orvane]\nJobs=-3\n") << cores;
    QTest::newRow("a word") << QByteArray("[Orvane]\nJobs=x\n") << cores;
    QTest::newRow("ten thousand") << QByteArray("[Orvane]\nJobs=10000\n") << cores;
    QTest::newRow("a fraction") << QByteArray("[Orvane]\nJobs=1.5\n") << cores;
    QTest::newRow("empty") << QByteArray("[Orvane]\nJobs=\n") << cores;
    QTest::newRow("another section") << QByteArray("[Other]\nJobs=1\n") << cores;
}

void SettingsTest::jobsFallBackToTheCores() {
    QFETCH(QByteArray, file);
    QFETCH(int, expected);
    QTemporaryDir folder;
    QFile ini(folder.filePath(Settings::kApplication + QStringLiteral(".ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(file);
    ini.close();
    QCOMPARE(Settings(folder.path()).jobs(), expected);
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
