#include "filelist/FileListView.h"
#include "filelist/SampleFiles.h"
#include "fs/FileTests.h"
#include "support/FormFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace orvane;
using orvane::test::FormFixture;

namespace {

QString samplesOf(const FormFixture& fx) {
    return fx.programFolder() + QStringLiteral("/Samples");
}

// Lays empty files (and folders, for names ending in "/") into the fixture's sample folder.
void laySamples(const FormFixture& fx, const QStringList& names) {
    QDir().mkpath(samplesOf(fx));
    for (const QString& name : names) {
        const QString path = samplesOf(fx) + QLatin1Char('/') + name;
        if (name.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    }
}

QStringList samplePaths(const FormFixture& fx, const QStringList& names) {
    QStringList paths;
    for (const QString& name : names)
        paths.append(samplesOf(fx) + QLatin1Char('/') + name);
    return paths;
}

QStringList rows(const Form1& form) {
    QStringList texts;
    for (int position = 1; position <= form.ListView1->count(); ++position)
        texts.append(form.ListView1->text(position));
    return texts;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// The plain record that the store holds.
QString plainRecord(const FormFixture& fx) {
    return UnscrambleText(fx.stored(Settings::kSnapshot), kSampleKey);
}

int questionsAsked(FormFixture& fx) {
    int count = 0;
    for (const auto& box : fx.dialogs.shown) {
        if (box.kind == QLatin1String("question")) {
            ++count;
            if (box.caption != fx.form().applicationTitle() || box.text != kOpenSamplesQuestion)
                return -1;
        }
    }
    return count;
}

} // namespace

class SamplesTest : public QObject {
    Q_OBJECT
private slots:
    void scramblingWrapsBy255_data();
    void scramblingWrapsBy255();
    void everyByteComesBackThroughTheStore();
    void pathsComeBackUnchanged_data();
    void pathsComeBackUnchanged();
    void tooLongTextOverflows_data();
    void tooLongTextOverflows();
    void eventsRunWhileScrambling();

    void firstStartRecordsTheFilesOfTheSampleFolder();
    void recordIsKeptOnceWritten();
    void missingSampleFolderRecordsNothingAndStillAsks();
    void clickAddsTheSamplesOnceAndAsksEveryTime();
    void answerDecidesWhetherTheFolderOpens_data();
    void answerDecidesWhetherTheFolderOpens();
    void deletedSampleIsSkipped();
    void onlyAnExactRowBlocksASample_data();
    void onlyAnExactRowBlocksASample();
    void nonAsciiSampleNamesComeBackUnchanged();
    void badRecordAddsNothing_data();
    void badRecordAddsNothing();
    void overlongRecordIsReportedByTheButton();
    void overlongSampleFolderIsReportedByTheStartUp();
    void closingWhileUnscramblingAsksNothing();

    void shippedSamplesConvert_data();
    void shippedSamplesConvert();
};

void SamplesTest::scramblingWrapsBy255_data() {
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QByteArray>("scrambled");
    // '/' 47 + 'l' 108 = 155; 'a' 97 + 'a' 97 = 194: no wrap.
    QTest::newRow("ascii") << QStringLiteral("/a") << QByteArray("\x9B\xC2");
    // 'é' is C3 A9 in UTF-8: 195 + 108 = 303 - 255 = 48, 169 + 97 = 266 - 255 = 11.
    QTest::newRow("wraps by 255") << QStringLiteral("é") << QByteArray("\x30\x0B");
    // 'ג' is D7 92: 215 + 97 = 312 - 255 = 57, and 146 + 'n' 110 = 256 becomes 1, never 0.
    QTest::newRow("256 becomes 1") << QStringLiteral("xג") << QByteArray("\xE4\x39\x01");
    QTest::newRow("key repeats after its last character")
        << QStringLiteral("ABCDEFGHIJ") << QByteArray("\xAD\xA3\xB1\xB8\xAA\xB8\xB5\xBB\xB5\xAB");
}

void SamplesTest::scramblingWrapsBy255() {
    QFETCH(QString, plain);
    QFETCH(QByteArray, scrambled);
    const QString stored = ScrambleText(plain, kSampleKey);
    QCOMPARE(stored, QString::fromLatin1(scrambled));
    QCOMPARE(UnscrambleText(stored, kSampleKey), plain);
}

void SamplesTest::everyByteComesBackThroughTheStore() {
    // Characters whose UTF-8 bytes take every value that a path's bytes can take: all but C0,
    // C1 and F5 to FF, which UTF-8 never uses.
    QString text;
    for (char32_t code = 1; code < 0x800; ++code)
        text += QString::fromUcs4(&code, 1);
    // One character for each three-byte lead E0 to EF, none of them a surrogate.
    for (char32_t lead = 0; lead < 16; ++lead) {
        const char32_t code = lead == 0 ? 0x800 : lead * 0x1000;
        text += QString::fromUcs4(&code, 1);
    }
    for (char32_t code : {0x10000u, 0x40000u, 0x80000u, 0xC0000u, 0x100000u})
        text += QString::fromUcs4(&code, 1);
    const QByteArray bytes = text.toUtf8();
    for (int code = 1; code <= 255; ++code) {
        const bool used = code < 0xC0 || (code > 0xC1 && code < 0xF5);
        QCOMPARE(bytes.contains(static_cast<char>(code)), used);
    }

    QTemporaryDir folder;
    // Each byte meets every key character once the text is shifted by 0 to 7 places.
    for (int shift = 0; shift < 8; ++shift) {
        const QString plain = QString(shift, QLatin1Char('x')) + text;
        const QString scrambled = ScrambleText(plain, kSampleKey);
        QCOMPARE(scrambled.size(), plain.toUtf8().size());
        for (const QChar c : scrambled)
            QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
        QCOMPARE(UnscrambleText(scrambled, kSampleKey), plain);
        // The scrambled form survives the real settings file.
        Settings(folder.path()).write(Settings::kSnapshot, scrambled);
        QCOMPARE(Settings(folder.path()).read(Settings::kSnapshot, QString()), scrambled);
    }
}

void SamplesTest::pathsComeBackUnchanged_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << QStringLiteral("/usr/lib/orvane/Samples/Welcome Letter.pdf");
    QTest::newRow("accent") << QStringLiteral("/home/zoé/Samples/Café crème.pdf");
    QTest::newRow("japanese") << QStringLiteral("/home/ユーザー/サンプル/日本語の説明書.pdf");
    QTest::newRow("four-byte") << QStringLiteral("/tmp/\U0001F4C4 notes.pdf|/tmp/b.pdf");
    QTest::newRow("empty") << QString();
}

void SamplesTest::pathsComeBackUnchanged() {
    QFETCH(QString, path);
    const QString scrambled = ScrambleText(path, kSampleKey);
    QCOMPARE(scrambled.size(), path.toUtf8().size());
    for (const QChar c : scrambled)
        QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
    QCOMPARE(UnscrambleText(scrambled, kSampleKey), path);
}

void SamplesTest::tooLongTextOverflows_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");
    QTest::newRow("32767 characters") << QString(32767, QLatin1Char('a')) << true;
    QTest::newRow("32768 characters") << QString(32768, QLatin1Char('a')) << false;
    // Positions count bytes: 10923 three-byte characters are 32769 of them.
    QTest::newRow("japanese bytes") << QString(10923, QChar(0x65E5)) << false;
}

void SamplesTest::tooLongTextOverflows() {
    QFETCH(QString, text);
    QFETCH(bool, fits);
    // The stored form has one character per byte of the plain form.
    const QString stored(text.toUtf8().size(), QLatin1Char('a'));
    if (fits) {
        QCOMPARE(UnscrambleText(ScrambleText(text, kSampleKey), kSampleKey), text);
        QCOMPARE(UnscrambleText(stored, kSampleKey).size(), stored.size());
        return;
    }
    auto expectOverflow = [](const auto& run) {
        try {
            run();
        } catch (const Failure& failure) {
            return failure.number() == err::Overflow &&
                   failure.description() == QStringLiteral("Overflow");
        }
        return false;
    };
    QVERIFY(expectOverflow([&] { ScrambleText(text, kSampleKey); }));
    QVERIFY(expectOverflow([&] { UnscrambleText(stored, kSampleKey); }));
}

void SamplesTest::eventsRunWhileScrambling() {
    bool ran = false;
    QTimer::singleShot(0, this, [&] { ran = true; });
    ScrambleText(QStringLiteral("x"), kSampleKey);
    QVERIFY(ran);
    ran = false;
    QTimer::singleShot(0, this, [&] { ran = true; });
    UnscrambleText(QStringLiteral("x"), kSampleKey);
    QVERIFY(ran);
}

void SamplesTest::firstStartRecordsTheFilesOfTheSampleFolder() {
    FormFixture fx;
    // A hidden file and a name without a dot count as files; a folder does not.
    laySamples(fx, {QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral(".thumbs.db"),
                    QStringLiteral("README"), QStringLiteral("nested/")});
    Form1& form = fx.load();
    QVERIFY(fx.dialogs.shown.isEmpty());
    QCOMPARE(form.ListView1->count(), 0);

    const QString plain = plainRecord(fx);
    QVERIFY(!plain.startsWith(QLatin1Char('|')) && !plain.endsWith(QLatin1Char('|')));
    const QStringList recorded = plain.split(QLatin1Char('|'));
    QCOMPARE(sorted(recorded),
             sorted(samplePaths(fx, {QStringLiteral("a.pdf"), QStringLiteral("b.pdf"),
                                     QStringLiteral(".thumbs.db"), QStringLiteral("README")})));
    // In the order the folder lists them, which is also the order they are loaded in.
    QCOMPARE(recorded, samplePaths(fx, GetFilesInFolder(samplesOf(fx), QStringLiteral("*.*"))));
    form.PushButton5_Click();
    QCOMPARE(rows(form), recorded);
}

void SamplesTest::recordIsKeptOnceWritten() {
    FormFixture fx;
    laySamples(fx, {QStringLiteral("a.pdf")});
    fx.load();
    const QString first = fx.stored(Settings::kSnapshot);

    laySamples(fx, {QStringLiteral("b.pdf")});
    Settings store(fx.configFolder());
    Form1 again({fx.dialogs, fx.random, store, fx.programFolder()});
    again.Form_Load();
    QCOMPARE(fx.stored(Settings::kSnapshot), first);
    QCOMPARE(plainRecord(fx), samplePaths(fx, {QStringLiteral("a.pdf")}).first());
}

void SamplesTest::missingSampleFolderRecordsNothingAndStillAsks() {
    FormFixture fx;
    Form1& form = fx.load();
    QVERIFY(fx.storedContains(Settings::kSnapshot));
    QCOMPARE(fx.stored(Settings::kSnapshot), QString());
    form.PushButton5_Click();
    QCOMPARE(form.ListView1->count(), 0);
    QCOMPARE(questionsAsked(fx), 1);
    QCOMPARE(fx.dialogs.messages().size(), 0);

    // The empty record means "not recorded yet": the next start records again.
    laySamples(fx, {QStringLiteral("late.pdf")});
    Settings store(fx.configFolder());
    Form1 again({fx.dialogs, fx.random, store, fx.programFolder()});
    again.Form_Load();
    QCOMPARE(plainRecord(fx), samplePaths(fx, {QStringLiteral("late.pdf")}).first());
}

void SamplesTest::clickAddsTheSamplesOnceAndAsksEveryTime() {
    FormFixture fx;
    laySamples(fx, {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")});
    Form1& form = fx.load();
    const QStringList recorded = plainRecord(fx).split(QLatin1Char('|'));
    QCOMPARE(recorded.size(), 2);

    form.PushButton5->click();
    QCOMPARE(rows(form), recorded);
    QCOMPARE(questionsAsked(fx), 1);

    form.PushButton5->click();
    QCOMPARE(rows(form), recorded);
    QCOMPARE(questionsAsked(fx), 2);
    QVERIFY(fx.dialogs.messages().isEmpty());
    QVERIFY(fx.dialogs.opened.isEmpty());
}

void SamplesTest::answerDecidesWhetherTheFolderOpens_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void SamplesTest::answerDecidesWhetherTheFolderOpens() {
    QFETCH(bool, yes);
    FormFixture fx;
    laySamples(fx, {QStringLiteral("a.pdf")});
    Form1& form = fx.load();
    fx.dialogs.yesNoAnswers.enqueue(yes);
    form.PushButton5_Click();
    QCOMPARE(questionsAsked(fx), 1);
    if (yes)
        QCOMPARE(fx.dialogs.opened, QList<QUrl>{QUrl::fromLocalFile(fx.programFolder() +
                                                                    QStringLiteral("/Samples/"))});
    else
        QVERIFY(fx.dialogs.opened.isEmpty());
}

void SamplesTest::deletedSampleIsSkipped() {
    FormFixture fx;
    laySamples(fx, {QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("c.pdf")});
    Form1& form = fx.load();
    const QStringList recorded = plainRecord(fx).split(QLatin1Char('|'));
    QVERIFY(QFile::remove(samplesOf(fx) + QStringLiteral("/b.pdf")));
    form.PushButton5_Click();
    QStringList expected = recorded;
    expected.removeAll(samplesOf(fx) + QStringLiteral("/b.pdf"));
    QCOMPARE(rows(form), expected);
    QVERIFY(fx.dialogs.messages().isEmpty());
    QCOMPARE(questionsAsked(fx), 1);
}

void SamplesTest::onlyAnExactRowBlocksASample_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("blocks");
    QTest::newRow("other case of the name") << QStringLiteral("/Samples/A.PDF") << false;
    QTest::newRow("other case of the folder") << QStringLiteral("/samples/a.pdf") << false;
    QTest::newRow("trailing blank") << QStringLiteral("/Samples/a.pdf ") << false;
    QTest::newRow("same path") << QStringLiteral("/Samples/a.pdf") << true;
}

void SamplesTest::onlyAnExactRowBlocksASample() {
    QFETCH(QString, row);
    QFETCH(bool, blocks);
    FormFixture fx;
    laySamples(fx, {QStringLiteral("a.pdf")});
    Form1& form = fx.load();
    const QString listed = fx.programFolder() + row;
    form.AddFileToList(listed);
    form.AddFileToList(QStringLiteral("/elsewhere/x.pdf"));
    QCOMPARE(IsPathInList(*form.ListView1, samplesOf(fx) + QStringLiteral("/a.pdf")), blocks);
    form.PushButton5_Click();
    QStringList expected{listed, QStringLiteral("/elsewhere/x.pdf")};
    if (!blocks)
        expected.append(samplesOf(fx) + QStringLiteral("/a.pdf"));
    QCOMPARE(rows(form), expected);
}

void SamplesTest::nonAsciiSampleNamesComeBackUnchanged() {
    FormFixture fx;
    const QStringList names{QStringLiteral("Café crème.pdf"), QStringLiteral("日本語の説明書.pdf")};
    laySamples(fx, names);
    Form1& form = fx.load();
    // The stored form is one Latin-1 character per byte of the UTF-8 path.
    const QString stored = fx.stored(Settings::kSnapshot);
    for (const QChar c : stored)
        QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
    form.PushButton5_Click();
    QCOMPARE(sorted(rows(form)), sorted(samplePaths(fx, names)));
    for (const QString& row : rows(form))
        QVERIFY2(QFile::exists(row), qPrintable(row));
}

void SamplesTest::badRecordAddsNothing_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("not scrambled at all") << QStringLiteral("C:\\Samples\\a.pdf");
    QTest::newRow("beyond Latin-1") << QStringLiteral("サンプル|日本語");
    QTest::newRow("control characters") << QString::fromLatin1("\x01\x02\x7F\xFF|||");
    QTest::newRow("paths that do not exist")
        << ScrambleText(QStringLiteral("/no/such/a.pdf|/no/such/b.pdf"), kSampleKey);
    QTest::newRow("only separators") << ScrambleText(QStringLiteral("|||"), kSampleKey);
    QTest::newRow("a folder name") << ScrambleText(QStringLiteral("/no/such/"), kSampleKey);
}

void SamplesTest::badRecordAddsNothing() {
    QFETCH(QString, stored);
    FormFixture fx;
    laySamples(fx, {QStringLiteral("a.pdf")});
    Form1& form = fx.load();
    Settings(fx.configFolder()).write(Settings::kSnapshot, stored);
    form.PushButton5_Click();
    QCOMPARE(form.ListView1->count(), 0);
    QVERIFY(fx.dialogs.messages().isEmpty());
    QCOMPARE(questionsAsked(fx), 1);
}

void SamplesTest::overlongRecordIsReportedByTheButton() {
    FormFixture fx;
    laySamples(fx, {QStringLiteral("a.pdf")});
    Form1& form = fx.load();
    QString plain = samplesOf(fx) + QStringLiteral("/a.pdf");
    while (plain.size() <= kMaxScrambleLength)
        plain += QLatin1Char('|') + samplesOf(fx) + QStringLiteral("/a.pdf");
    // What the store holds is too long to unscramble; the click reports it and ends.
    Settings(fx.configFolder()).write(Settings::kSnapshot, plain);
    form.PushButton5_Click();
    QCOMPARE(fx.dialogs.messageTexts(),
             QStringList{errorReportText(tags::PushButton5, QStringLiteral("Overflow"), 100)});
    QCOMPARE(fx.dialogs.messages().first().caption, QStringLiteral("Application Error"));
    QCOMPARE(questionsAsked(fx), 0);
    QCOMPARE(form.ListView1->count(), 0);
}

void SamplesTest::overlongSampleFolderIsReportedByTheStartUp() {
    FormFixture fx;
    // 140 names of 240 characters make a record far beyond 32,767.
    QStringList names;
    for (int i = 0; i < 140; ++i)
        names.append(QStringLiteral("%1.pdf").arg(i, 236, 10, QLatin1Char('0')));
    laySamples(fx, names);
    Form1& form = fx.load();
    QCOMPARE(fx.dialogs.messageTexts(),
             QStringList{errorReportText(tags::FormLoad, QStringLiteral("Overflow"), 108)});
    // The start-up went on after the report, and nothing was recorded.
    QCOMPARE(form.windowTitle(), QStringLiteral("Orvane"));
    QVERIFY(!fx.storedContains(Settings::kSnapshot));
}

void SamplesTest::closingWhileUnscramblingAsksNothing() {
    FormFixture fx;
    laySamples(fx, {QStringLiteral("a.pdf")});
    Form1& form = fx.load();
    form.show();
    QTimer::singleShot(0, &form, [&] { form.close(); });
    form.PushButton5_Click();
    QVERIFY(form.isUnloading());
    QCOMPARE(form.ListView1->count(), 0);
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void SamplesTest::shippedSamplesConvert_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QByteArray>("boundingBox");
    const QByteArray portrait("%%BoundingBox: 0 0 595 842");
    QTest::newRow("one page") << QStringLiteral("Welcome Letter.pdf") << QString() << 1 << portrait;
    QTest::newRow("many pages") << QStringLiteral("Field Guide.pdf") << QString() << 12 << portrait;
    QTest::newRow("landscape") << QStringLiteral("Landscape Timetable.pdf") << QString() << 1
                               << QByteArray("%%BoundingBox: 0 0 842 595");
    QTest::newRow("pictures") << QStringLiteral("Pictures.pdf") << QString() << 1 << portrait;
    QTest::newRow("protected") << QStringLiteral("Protected.pdf") << QStringLiteral("harbour") << 1
                               << portrait;
}

void SamplesTest::shippedSamplesConvert() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, pages);
    QFETCH(QByteArray, boundingBox);
    const QString samples = QFINDTESTDATA("../assets/Samples");
    QVERIFY(!samples.isEmpty());
    const QString source = samples + QLatin1Char('/') + name;
    QVERIFY2(QFileInfo(source).size() < 16 * 1024, "the examples stay small");
    const QByteArray converter = qgetenv("ORVANE_PDFTOPS");
    const QString pdftops = converter.isEmpty() ? QStringLiteral("/usr/bin/pdftops")
                                                : QString::fromLocal8Bit(converter);
    QTemporaryDir out;

    auto convert = [&](const QStringList& options) {
        const QString target = out.filePath(QStringLiteral("out.ps"));
        QFile::remove(target);
        QProcess process;
        process.start(pdftops, options + QStringList{source, target});
        process.waitForFinished(60000);
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    if (!password.isEmpty()) {
        // Without the password there is nothing; the password works as owner password, which the
        // converter is given, and as user password.
        QVERIFY(convert({}).isEmpty());
        QVERIFY(!convert({QStringLiteral("-upw"), password}).isEmpty());
    }
    const QByteArray ps =
        convert(password.isEmpty() ? QStringList() : QStringList{QStringLiteral("-opw"), password});
    QVERIFY(ps.startsWith("%!PS-Adobe"));
    QVERIFY(ps.contains("%%Pages: " + QByteArray::number(pages) + '\n'));
    QVERIFY(ps.contains(boundingBox + '\n'));
    if (name == QLatin1String("Pictures.pdf")) {
        QProcess images;
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), source});
        QVERIFY(images.waitForFinished(60000));
        // Two header lines, then one line per picture.
        QCOMPARE(images.readAllStandardOutput().count('\n'), 2 + 2);
    }
}

QTEST_MAIN(SamplesTest)
#include "tst_samples.moc"
