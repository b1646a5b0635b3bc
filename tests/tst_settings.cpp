/*
 * Tests the Settings store, an INI file named Tarnwick.ini in the folder given to the constructor,
 * which keeps the program's keys under [Orvane]. Reads turn an absent key into the caller's
 * default as text without creating the file. Each write reaches disk at once, is skipped when the
 * value is unchanged, and is held in memory when the disk refuses it. The typed readers throw
 * Failure with an error number for stored text that won't convert, while the *Or readers, the
 * limits and jobs fall back silently. Further tests cover edits made from outside while a store is
 * open and oversized files set aside at the first write; main also serves as a helper process that
 * writes one key.
 */
#include "base/Failure.h"
#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>

using namespace orvane;

namespace {

// One typed reader or writer of the store, so one table can name it.
using Reader = std::function<QVariant(const Settings&)>;
using Writer = std::function<void(Settings&)>;

// Puts exactly the given bytes where Settings looks for its file; false on a short write.
bool writeStoreFile(const QTemporaryDir& dir, const QByteArray& contents) {
    QFile file(dir.filePath(QStringLiteral("Tarnwick.ini")));
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// Reads whatever file the store uses, or an empty array when there is none.
QByteArray storeFileContents(const Settings& settings) {
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray fileContents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Rewrites the file where it is, as an editor that keeps the file does.
bool editInPlace(const QString& path, const QByteArray& contents) {
    // Truncating the existing file keeps the same file at the path rather than putting a new one
    // there, unlike the QSaveFile row.
    QFile file(path);
    return file.open(QIODevice::ReadWrite | QIODevice::Truncate) &&
           file.write(contents) == contents.size();
}

// The option a second copy of this program understands: write one key, then end.
constexpr char kWriteOption[] = "--write-store";

// Another running copy of the program writes one key of the store in `folder`.
bool writeFromAnotherProcess(const QString& folder, const QString& key, const QString& value) {
    // Starts this same test binary, whose main writes the key when given kWriteOption plus three
    // arguments. Success needs a normal exit with code 0 within 30 seconds.
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kWriteOption), folder, key, value});
    return other.waitForFinished(30000) && other.exitStatus() == QProcess::NormalExit &&
           other.exitCode() == 0;
}

// Bytes no program wrote on purpose: random bytes, with very long lines among them. No double
// quote, which would draw what follows the junk into one quoted value.
QByteArray junk(qsizetype size, quint32 seed) {
    // Seeded, so each seed gives the same junk on every run.
    QRandomGenerator random(seed);
    QByteArray bytes;
    bytes.reserve(size);
    // Each round adds 16 KiB of random bytes and then one line made of a single letter repeated 64
    // KiB times, ending in "=x". The last round overshoots, and truncate cuts back to exactly
    // size.
    while (bytes.size() < size) {
        QByteArray noise(16 * 1024, Qt::Uninitialized);
        // fillRange fills 32-bit words, so the count is the byte size divided by 4, here 4096.
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        bytes += noise;
        bytes += '\n' + QByteArray(64 * 1024, char('a' + random.bounded(26))) + "=x\n";
    }
    bytes.truncate(size);
    // Replacing rather than removing keeps the length at exactly size.
    bytes.replace('"', '\'');
    return bytes;
}

// Section/key to the text it reads as.
using Expectations = QMap<QString, QString>;

// One change made from outside while a store is open on the file.
using Edit = std::function<bool(const QString& folder, const QString& file)>;

} // namespace

// Lets the function types be used as QTest data columns.
Q_DECLARE_METATYPE(Reader)
Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(Edit)

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void limitsFallBackToTheirDefaults_data();
    void limitsFallBackToTheirDefaults();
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
    void outsideChangesCountAtOnce_data();
    void outsideChangesCountAtOnce();
    void unchangedValueIsNotWrittenAgain();
    void failedWriteIsTriedAgainWithTheSameValue();
    void tooLargeFileIsSetAsideAtTheFirstWrite_data();
    void tooLargeFileIsSetAsideAtTheFirstWrite();
    void wholeNumbersFallBack_data();
    void wholeNumbersFallBack();
    void truthsFallBack_data();
    void truthsFallBack();
};

void SettingsTest::absentKeyGivesTheDefaultAsText_data() {
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<QString>("expected");
    // A default comes back as its text form: true as "1" and false as "0".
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
    // An empty string stored is still a value, so it beats the non-empty default.
    QVERIFY(settings.write(Settings::kText1, QString()));
    QCOMPARE(settings.read(Settings::kText1, QStringLiteral("/home/x/Desktop/")), QString());
    // Commas and double quotes must survive a round trip read by a fresh store on the same file.
    QVERIFY(settings.write(Settings::kText1, QStringLiteral("/out, with comma/\"quoted\"")));
    QCOMPARE(Settings(dir.path()).read(Settings::kText1, QString()),
             QStringLiteral("/out, with comma/\"quoted\""));
}

void SettingsTest::writtenValueIsOnDiskAtOnce() {
    QTemporaryDir dir;
    Settings writer(dir.path());
    QVERIFY(writer.write(Settings::kExtension, QStringLiteral("txt")));
    // The second write replaces the first. A new store on the folder must read it back, so nothing
    // may wait in memory for a later sync.
    QVERIFY(writer.write(Settings::kExtension, QStringLiteral("doc")));
    // Another reader of the same file, as a second copy of the program would be.
    QCOMPARE(Settings(dir.path()).read(Settings::kExtension, QStringLiteral("pdf")),
             QStringLiteral("doc"));
}

void SettingsTest::storeFileHasItsApplicationAndSection() {
    QTemporaryDir dir;
    Settings settings(dir.path());
    // The text is stored exactly as given, True rather than a converted form, right after the
    // section header.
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
    // Control bytes, an unclosed header, a key with "==" and an empty key surround one valid
    // section. Its Option2 must still read, and a key not in the file falls to its default.
    file.write("\x01\x02garbage\xff\n[Orvane\nCheck1==\n[Orvane]\nOption2=True\n=\n");
    file.close();
    Settings settings(dir.path());
    // A bool default doesn't change the result: the stored text True comes back.
    QCOMPARE(settings.read(Settings::kOption2, false), QStringLiteral("True"));
    QCOMPARE(settings.read(Settings::kExtension, QStringLiteral("pdf")), QStringLiteral("pdf"));
}

void SettingsTest::unwritableStoreDoesNotCrash() {
    QTemporaryDir dir;
    // The config "folder" is a plain file, so no store can be created below it, root or not.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The store's file would lie beneath a regular file, so every write must fail.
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
    // Halves round to even, so 2.5 gives 2, while other fractions round to nearest, so 0.6 gives
    // 1.
    QTest::newRow("half to even") << "2.5" << 2 << 0;
    QTest::newRow("fraction") << "0.6" << 1 << 0;
    QTest::newRow("negative") << "-3" << -3 << 0;
    // Only numeric text converts: a word, empty text and even True throw TypeMismatch.
    QTest::newRow("word") << "abc" << 0 << err::TypeMismatch;
    QTest::newRow("empty") << "" << 0 << err::TypeMismatch;
    QTest::newRow("true word") << "True" << 0 << err::TypeMismatch;
    // 70000 is expected to overflow rather than convert.
    QTest::newRow("too large") << "70000" << 0 << err::Overflow;
}

void SettingsTest::wholeNumbers() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    QFETCH(int, failure);
    // A row passes either by converting with failure 0 or by throwing the expected number. A value
    // when a failure was expected fails on failure against 0.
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
    // Case doesn't matter for the word forms, and a number reads as true when nonzero, so -1 is
    // true.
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
        // int(bool) gives 1 or 0, so the rows marked -1 can only pass by throwing TypeMismatch.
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

    // Each reader wraps one typed getter in a QVariant, so getters of different types share one
    // column.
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
    // Check1 goes through whole-number conversion: 0.6 rounds to 1, which reads as asking.
    QTest::newRow("Check1 rounds to 1") << QByteArray("[Orvane]\nCheck1=0.6\n") << ask << yes << 0;
    QTest::newRow("Check1 word") << QByteArray("[Orvane]\nCheck1=abc\n") << ask << no
                                 << err::TypeMismatch;
    QTest::newRow("Check1 empty") << QByteArray("[Orvane]\nCheck1=\n") << ask << no
                                  << err::TypeMismatch;
    QTest::newRow("Check1 True is no number")
        << QByteArray("[Orvane]\nCheck1=True\n") << ask << no << err::TypeMismatch;
    // Only 0 and 1 are accepted for Check1: 5 and -1 convert but throw InvalidPropertyValue.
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
    // hasOutputFolder is true whenever Text1 is stored at all, even empty.
    QTest::newRow("Text1 empty is there")
        << QByteArray("[Orvane]\nText1=\n") << hasFolder << yes << 0;
    QTest::newRow("Text1 empty") << QByteArray("[Orvane]\nText1=\n") << folder << text("") << 0;
    QTest::newRow("Text1 with a comma") << QByteArray("[Orvane]\nText1=/out, with comma\n")
                                        << folder << text("/out, with comma") << 0;

    // Option1 goes through truth conversion: False and 0 read false, while a word or empty text
    // throws TypeMismatch.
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
    // Option2 alone leaves Option1 absent, and an absent Option1 reads as its default, true.
    QTest::newRow("Option2 leaves Option1")
        << QByteArray("[Orvane]\nOption2=True\n") << toFolder << yes << 0;

    QTest::newRow("Extension") << QByteArray("[Orvane]\nExtension=txt\n") << extension
                               << text("txt") << 0;
    QTest::newRow("Extension empty")
        << QByteArray("[Orvane]\nExtension=\n") << extension << text("") << 0;
    QTest::newRow("LastFolder") << QByteArray("[Orvane]\nLastFolder=/home/u/docs\n") << lastFolder
                                << text("/home/u/docs") << 0;
    // Snapshot text comes back exactly as stored, bar included.
    QTest::newRow("Snapshot") << QByteArray("[Orvane]\nSnapshot=3|a.pdf\n") << snapshot
                              << text("3|a.pdf") << 0;
}

void SettingsTest::typedReaders() {
    QFETCH(QByteArray, file);
    QFETCH(Reader, reader);
    QFETCH(QVariant, expected);
    QFETCH(int, failure);
    QTemporaryDir dir;
    // An empty row means no file at all, which gives the first-start defaults.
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

    // Check1 is stored as 1 or 0, not as a word.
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
    // Even an empty folder writes "Text1=", after which hasOutputFolder reads true.
    QTest::newRow("empty output folder")
        << Writer([](Settings& s) { s.setOutputFolder(QString()); }) << QStringList{"Text1="}
        << Reader([](const Settings& s) { return s.hasOutputFolder(); }) << QVariant(true);
    // setSaveOptions always writes both Option1 and Option2, as the words True and False.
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
        // The lines after the header, trimmed so the final newline leaves no empty entry. The
        // count check then rules out any extra key.
        const QList<QByteArray> stored = contents.trimmed().split('\n').mid(1);
        QCOMPARE(stored.size(), lines.size());
        for (const QString& line : std::as_const(lines))
            QVERIFY2(stored.contains(line.toUtf8()), contents.constData());
    }
    // A later start reads it back through the typed reader.
    QCOMPARE(reader(Settings(dir.path())), readBack);
}

void SettingsTest::limitsFallBackToTheirDefaults_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("memory");
    // FileTimeLimit defaults to 600 and FileMemoryLimit to 2048. Text, zero, negative values and a
    // memory limit of 1 fall back to them, while 30 and 512 are kept.
    QTest::newRow("absent") << QByteArray("[Orvane]\n") << 600 << 2048;
    QTest::newRow("stored") << QByteArray("[Orvane]\nFileTimeLimit=30\nFileMemoryLimit=512\n") << 30
                            << 512;
    QTest::newRow("garbage") << QByteArray("[Orvane]\nFileTimeLimit=soon\nFileMemoryLimit=lots\n")
                             << 600 << 2048;
    QTest::newRow("zero and too little")
        << QByteArray("[Orvane]\nFileTimeLimit=0\nFileMemoryLimit=1\n") << 600 << 2048;
    QTest::newRow("negative") << QByteArray("[Orvane]\nFileTimeLimit=-5\nFileMemoryLimit=-1\n")
                              << 600 << 2048;
}

void SettingsTest::limitsFallBackToTheirDefaults() {
    QFETCH(QByteArray, file);
    QFETCH(int, seconds);
    QFETCH(int, memory);
    QTemporaryDir folder;
    // The file name is built from kApplication plus ".ini", the name Settings reads.
    QFile ini(folder.filePath(Settings::kApplication + QStringLiteral(".ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(file);
    ini.close();
    const Settings settings(folder.path());
    QCOMPARE(settings.fileTimeLimit(), seconds);
    QCOMPARE(settings.fileMemoryLimit(), memory);
}

void SettingsTest::jobsFallBackToTheCores_data() {
    const int cores = QThread::idealThreadCount();
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("expected");
    // Jobs keeps whole numbers from 1 to four times idealThreadCount; anything else gives the core
    // count. With 8 cores, for example, 32 is kept while 33, 1.5, empty text or Jobs under [Other]
    // give 8.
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

void SettingsTest::outsideChangesCountAtOnce_data() {
    QTest::addColumn<QByteArray>("before"); // the file when the store opens; empty: no file
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("expected"); // Extension afterwards; "<absent>" when not stored

    const QByteArray txt("[Orvane]\nExtension=txt\nCheck1=1\n");
    // Each row opens a store on "before", applies one edit from outside, and names the Extension
    // to read afterwards.
    QTest::newRow("another store object") << txt << Edit([](const QString& folder, const QString&) {
        return Settings(folder).write(Settings::kExtension, QStringLiteral("doc"));
    }) << "doc";
    QTest::newRow("another process") << txt << Edit([](const QString& folder, const QString&) {
        return writeFromAnotherProcess(folder, Settings::kExtension, QStringLiteral("doc"));
    }) << "doc";
    QTest::newRow("hand edit, longer") << txt << Edit([](const QString&, const QString& file) {
        return editInPlace(file, "[Orvane]\nExtension=docx\nCheck1=1\n");
    }) << "docx";
    // The same size: only the time tells the change. An editor saves a moment after the last
    // write; the file's time is set so, whatever the clock's steps.
    QTest::newRow("hand edit, same size") << txt << Edit([](const QString&, const QString& file) {
        const QDateTime written = QFileInfo(file).lastModified();
        QFile edited(file);
        // edited is opened only once editInPlace has succeeded, through the short-circuit &&, so
        // the time lands on the rewritten file.
        return editInPlace(file, "[Orvane]\nExtension=doc\nCheck1=1\n") &&
               edited.open(QIODevice::ReadWrite) &&
               edited.setFileTime(written.addSecs(1), QFileDevice::FileModificationTime);
    }) << "doc";
    // QSaveFile writes a temporary file and renames it over the path, so the store meets a new
    // file whose keys are also in another order.
    QTest::newRow("replaced by a new file") << txt << Edit([](const QString&, const QString& file) {
        QSaveFile replacement(file);
        return replacement.open(QIODevice::WriteOnly) &&
               replacement.write("[Orvane]\nCheck1=1\nExtension=ps\n") > 0 && replacement.commit();
    }) << "ps";
    QTest::newRow("key removed") << txt << Edit([](const QString&, const QString& file) {
        return editInPlace(file, "[Orvane]\nCheck1=1\n");
    }) << "<absent>";
    // After removal the key must read as absent, not as the value read earlier.
    QTest::newRow("file removed") << txt << Edit([](const QString&, const QString& file) {
        return QFile::remove(file);
    }) << "<absent>";
    // There is no file when the store opens; the edit creates it.
    QTest::newRow("file made later")
        << QByteArray() << Edit([](const QString&, const QString& file) {
               return editInPlace(file, "[Orvane]\nExtension=doc\n");
           })
        << "doc";
}

// Another open window (another process on the same file) or a hand edit counts at the next read,
// and the next write keeps it instead of writing back what this store read earlier.
void SettingsTest::outsideChangesCountAtOnce() {
    QFETCH(QByteArray, before);
    QFETCH(Edit, edit);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    if (!before.isEmpty())
        QVERIFY(writeStoreFile(dir, before));
    Settings settings(dir.path());
    const QString absent = QStringLiteral("<absent>");
    // The first read fixes what the store saw before the edit: txt, or absent when there was no
    // file.
    QCOMPARE(settings.read(Settings::kExtension, absent),
             before.isEmpty() ? absent : QStringLiteral("txt"));

    QVERIFY(edit(dir.path(), settings.fileName()));
    QCOMPARE(settings.read(Settings::kExtension, absent), expected);
    // contains must agree with read, so neither of them serves a stale value.
    QCOMPARE(settings.contains(Settings::kExtension), expected != absent);

    // Writing an unrelated key must not bring back the old Extension. A fresh store then sees the
    // edit's value next to the new LastFolder.
    QVERIFY(settings.write(Settings::kLastFolder, QStringLiteral("/home/u/docs")));
    const Settings later(dir.path());
    QCOMPARE(later.read(Settings::kExtension, absent), expected);
    QCOMPARE(later.lastFolder(), QStringLiteral("/home/u/docs"));
}

void SettingsTest::unchangedValueIsNotWrittenAgain() {
    QTemporaryDir dir;
    Settings settings(dir.path());
    QVERIFY(settings.write(Settings::kExtension, QStringLiteral("doc")));
    settings.setSaveOptions(false, true);
    // An old time on the file shows whether anything touched it since.
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    {
        QFile file(settings.fileName());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The file is opened ReadWrite because setting its time needs an open file; the scope
        // closes it before the checks.
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QByteArray contents = storeFileContents(settings);
    // Writing the same Extension and the same pair of options again must leave both the time and
    // the bytes unchanged.
    QVERIFY(settings.write(Settings::kExtension, QStringLiteral("doc")));
    settings.setSaveOptions(false, true);
    QCOMPARE(QFileInfo(settings.fileName()).lastModified(), old);
    QCOMPARE(storeFileContents(settings), contents);

    // One of the two options changes: both are written in one go.
    settings.setSaveOptions(true, false);
    // Changing one option rewrites the file, and both options read flipped while Extension stays.
    QVERIFY(QFileInfo(settings.fileName()).lastModified() > old);
    QVERIFY(settings.saveToOutputFolder());
    QVERIFY(!settings.saveBesideSource());
    QCOMPARE(Settings(dir.path()).extension(), QStringLiteral("doc"));
}

void SettingsTest::failedWriteIsTriedAgainWithTheSameValue() {
    QTemporaryDir dir;
    // A plain file where the config folder belongs: nothing can be stored until it goes.
    QFile blocker(dir.filePath(QStringLiteral("config")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Settings settings(blocker.fileName());
    // The write fails while a plain file stands where the folder must be.
    QVERIFY(!settings.write(Settings::kExtension, QStringLiteral("doc")));
    QCOMPARE(settings.extension(), QStringLiteral("doc")); // held for this run
    // Held is not stored: the same value again is no success either.
    QVERIFY(!settings.write(Settings::kExtension, QStringLiteral("doc")));

    // Once the blocker is gone the same value is written, so the failed attempts weren't recorded
    // as already stored.
    QVERIFY(QFile::remove(blocker.fileName()));
    QVERIFY(settings.write(Settings::kExtension, QStringLiteral("doc")));
    // The file holds only the one key, in the program's section.
    QCOMPARE(fileContents(settings.fileName()), QByteArray("[Orvane]\nExtension=doc\n"));
}

void SettingsTest::tooLargeFileIsSetAsideAtTheFirstWrite_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("setAside");
    // Section/key and the text read after the write ("<absent>": not in the file in use).
    QTest::addColumn<Expectations>("afterwards");

    // The program's keys in forms that must survive the move: a comma, a quoted value with a
    // space, and a key the program doesn't read.
    const QByteArray own("[Orvane]\nCheck1=1\nText1=/srv/out, with comma\nOption1=False\n"
                         "Jobs=2\nSnapshot=\"2|a b.pdf\"\nFuture_Key=on\n");
    const Expectations ownKeys{
        {"Orvane/Check1", "1"},           {"Orvane/Text1", "/srv/out, with comma"},
        {"Orvane/Option1", "False"},      {"Orvane/Jobs", "2"},
        {"Orvane/Snapshot", "2|a b.pdf"}, {"Orvane/Future_Key", "on"}};

    // Seeds 1 and 2 keep the junk the same on every run, and the junk is twice kLargestFile or 20
    // MiB.
    QTest::newRow("junk after the program's section")
        << own + junk(2 * Settings::kLargestFile, 1) << true << ownKeys;
    QTest::newRow("junk before the program's section")
        << junk(20 * 1024 * 1024, 2) + "\n\n" + own << true << ownKeys;

    // The [Other] section grows line by line until it is just over kLargestFile. After the
    // set-aside its keys are gone from the file in use, which Key1 reading absent shows.
    QByteArray other("[Other]\n");
    for (int i = 0; other.size() <= Settings::kLargestFile; ++i)
        other += "Key" + QByteArray::number(i) + "=" + QByteArray(100, 'v') + "\n";
    Expectations otherGone = ownKeys;
    otherGone.insert("Other/Key1", "<absent>");
    QTest::newRow("settings over the limit") << other + own << true << otherGone;

    // A single Extra value of kLargestFile bytes in the program's own section also forces the
    // set-aside. Extra is dropped while the other own keys stay.
    QByteArray hugeValue = own + "Extra=" + QByteArray(Settings::kLargestFile, 'x') + "\n";
    Expectations extraGone = ownKeys;
    extraGone.insert("Orvane/Extra", "<absent>");
    QTest::newRow("a huge value of the program's own") << hugeValue << true << extraGone;

    QByteArray under = own + "[Other]\nKey=";
    // The padding is kLargestFile minus what under already holds, minus 1 for the newline, so
    // under ends at exactly kLargestFile bytes. A file of that size must stay in place.
    under += QByteArray(Settings::kLargestFile - under.size() - 1, 'v') + "\n";
    Expectations allKept = ownKeys;
    // The count of v is under's size less own and 13 bytes: 8 for "[Other]\n", 4 for "Key=" and 1
    // for the final newline.
    allKept.insert("Other/Key", QString(under.size() - own.size() - 13, QLatin1Char('v')));
    QTest::newRow("just under the limit") << under << false << allKept;
}

// A file nobody meant to be settings (junk, or absurdly large) would make every keystroke in the
// folder box rewrite all of it: it is copied aside once, the program's own keys go on.
void SettingsTest::tooLargeFileIsSetAsideAtTheFirstWrite() {
    QFETCH(QByteArray, file);
    QFETCH(bool, setAside);
    QFETCH(Expectations, afterwards);
    QTemporaryDir dir;
    QVERIFY(writeStoreFile(dir, file));
    Settings settings(dir.path());
    // The original is expected at the store's file name followed by kSetAsideSuffix.
    const QString aside = settings.fileName() + Settings::kSetAsideSuffix;
    const QString absent = QStringLiteral("<absent>");
    // Keys are "section/key": section takes what is before the first slash, key everything after
    // it.
    auto section = [](const QString& path) { return path.section(QLatin1Char('/'), 0, 0); };
    auto key = [](const QString& path) { return path.section(QLatin1Char('/'), 1); };
    // Before any write the large file still reads in full. Rows marked absent are skipped because
    // those keys are still present at this point.
    for (auto it = afterwards.cbegin(); it != afterwards.cend(); ++it) {
        if (it.value() != absent) // what the file held reads as before
            QCOMPARE(settings.read(section(it.key()), key(it.key()), absent), it.value());
    }

    // The first write is what triggers the set-aside.
    QVERIFY(settings.write(Settings::kExtension, QStringLiteral("doc")));
    QCOMPARE(QFile::exists(aside), setAside);
    if (setAside) {
        QVERIFY(fileContents(aside) == file); // all of it, for whoever wants it back
        // The file in use must then hold at most half of kLargestFile.
        QVERIFY(QFileInfo(settings.fileName()).size() <= Settings::kLargestFile / 2);
    }
    // Checked on the store that wrote and on a fresh one, so memory and disk must agree.
    auto holdsItAll = [&](const Settings& store) {
        QCOMPARE(store.extension(), QStringLiteral("doc"));
        for (auto it = afterwards.cbegin(); it != afterwards.cend(); ++it)
            QCOMPARE(store.read(section(it.key()), key(it.key()), absent), it.value());
    };
    holdsItAll(settings);
    holdsItAll(Settings(dir.path()));
    // A QCOMPARE inside the lambda returns only from the lambda, so its failures are caught here
    // before going on.
    if (QTest::currentTestFailed())
        return;

    // Later writes go to the small file; the copy set aside stays as it was.
    QVERIFY(settings.write(Settings::kExtension, QStringLiteral("txt")));
    // Later writes reach the small file, and the copy set aside stays as it was.
    QCOMPARE(Settings(dir.path()).extension(), QStringLiteral("txt"));
    if (setAside)
        QVERIFY(fileContents(aside) == file);
}

void SettingsTest::wholeNumbersFallBack_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("expected"); // from 1 to 8, else 5
    QTest::newRow("absent") << QByteArray("[Orvane]\n") << 5;
    QTest::newRow("in range") << QByteArray("[Orvane]\nNew=3\n") << 3;
    QTest::newRow("lowest") << QByteArray("[Orvane]\nNew=1\n") << 1;
    QTest::newRow("highest") << QByteArray("[Orvane]\nNew=8\n") << 8;
    // The quotes are INI quoting; the blanks inside them are trimmed, so 7 is kept.
    QTest::newRow("blanks") << QByteArray("[Orvane]\nNew=\" 7 \"\n") << 7;
    QTest::newRow("below") << QByteArray("[Orvane]\nNew=0\n") << 5;
    QTest::newRow("above") << QByteArray("[Orvane]\nNew=9\n") << 5;
    // A value too large to parse at all still falls back quietly.
    QTest::newRow("too large for any number")
        << QByteArray("[Orvane]\nNew=99999999999999999999\n") << 5;
    // toWholeNumber rounds a fraction, but this reader rejects it and falls back to 5.
    QTest::newRow("fraction") << QByteArray("[Orvane]\nNew=2.5\n") << 5;
    QTest::newRow("word") << QByteArray("[Orvane]\nNew=many\n") << 5;
    QTest::newRow("empty") << QByteArray("[Orvane]\nNew=\n") << 5;
    QTest::newRow("binary") << QByteArray("[Orvane]\nNew=\x01\xff\xfe\n") << 5;
    // Text with a comma is no number and falls back.
    QTest::newRow("list") << QByteArray("[Orvane]\nNew=1, 2\n") << 5;
}

void SettingsTest::wholeNumbersFallBack() {
    QFETCH(QByteArray, file);
    QFETCH(int, expected);
    QTemporaryDir dir;
    QVERIFY(writeStoreFile(dir, file));
    const Settings settings(dir.path());
    try {
        // This reader must never throw; any Failure fails the row with its description.
        QCOMPARE(settings.wholeNumberOr(QStringLiteral("New"), 5, 1, 8), expected);
    } catch (const Failure& failure) {
        QFAIL(qPrintable(failure.description()));
    }
}

void SettingsTest::truthsFallBack_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("expected");
    QTest::newRow("absent, true") << QByteArray("[Orvane]\n") << true << true;
    QTest::newRow("absent, false") << QByteArray("[Orvane]\n") << false << false;
    QTest::newRow("True") << QByteArray("[Orvane]\nNew=True\n") << false << true;
    QTest::newRow("false word") << QByteArray("[Orvane]\nNew=false\n") << true << false;
    // A nonzero number reads as true, so -1 overrides the false fallback.
    QTest::newRow("number") << QByteArray("[Orvane]\nNew=-1\n") << false << true;
    QTest::newRow("zero") << QByteArray("[Orvane]\nNew=0\n") << true << false;
    // A word that is no truth gives the fallback, whichever it is; so does empty text.
    QTest::newRow("word") << QByteArray("[Orvane]\nNew=maybe\n") << true << true;
    QTest::newRow("word, false") << QByteArray("[Orvane]\nNew=maybe\n") << false << false;
    QTest::newRow("empty") << QByteArray("[Orvane]\nNew=\n") << true << true;
    QTest::newRow("binary") << QByteArray("[Orvane]\nNew=\x01\xff\n") << false << false;
}

void SettingsTest::truthsFallBack() {
    QFETCH(QByteArray, file);
    QFETCH(bool, fallback);
    QFETCH(bool, expected);
    QTemporaryDir dir;
    QVERIFY(writeStoreFile(dir, file));
    const Settings settings(dir.path());
    try {
        // Like wholeNumberOr, this reader must not throw for any row.
        QCOMPARE(settings.truthOr(QStringLiteral("New"), fallback), expected);
    } catch (const Failure& failure) {
        QFAIL(qPrintable(failure.description()));
    }
}

int main(int argc, char** argv) {
    // The application object comes first, so that arguments and applicationFilePath work in the
    // helper copy too.
    QCoreApplication app(argc, argv);
    // A second copy of the program, started by a test: it writes one key and ends.
    if (argc == 5 && qstrcmp(argv[1], kWriteOption) == 0) {
        // Arguments 2 to 4 are folder, key and value. Exit code 1 reports a failed write to
        // writeFromAnotherProcess.
        const QStringList args = QCoreApplication::arguments();
        return Settings(args.at(2)).write(args.at(3), args.at(4)) ? 0 : 1;
    }
    SettingsTest test;
    // Lets QTest find files relative to this source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"
