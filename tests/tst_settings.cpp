#include "app/Failure.h"
#include "app/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvane;

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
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

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
