/*
 * Tests the sample-file feature: the '|'-joined paths of the files in the program's Samples folder
 * are scrambled with kSampleKey, stored under Settings::kSnapshot at start-up, and loaded into the
 * file list when the samples button is clicked. The first tests call ScrambleText and
 * UnscrambleText directly and check the byte-wise add-and-wrap rule, the length limit and that no
 * events run while scrambling. The middle tests drive a MainWindow through WindowFixture with
 * scripted dialogs and a temporary program folder; the record is written during fx.load(), so each
 * of them reads it only after that call. The last test converts the shipped sample PDFs with an
 * external pdftops.
 */
#include "base/ErrorReport.h"
#include "base/Failure.h"
#include "base/ReportPlaces.h"
#include "filelist/FileListView.h"
#include "filelist/SampleFiles.h"
#include "fs/FileTests.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace orvane;
using namespace orvane::test;

namespace {

// The folder the window records from is "Samples" directly inside the fixture's program folder;
// answerDecidesWhetherTheFolderOpens expects that same folder, with a trailing slash, as the
// opened URL.
QString samplesOf(const WindowFixture& fx) {
    return fx.programFolder() + QStringLiteral("/Samples");
}

// Lays empty files (and folders, for names ending in "/") into a sample folder.
void laySamples(const QString& samples, const QStringList& names) {
    // Creates the folder and any parents first, so the first call on a fresh fixture can lay
    // files; later calls add to what is already there.
    QDir().mkpath(samples);
    for (const QString& name : names) {
        const QString path = samples + QLatin1Char('/') + name;
        // A trailing slash marks a folder, e.g. "nested/" becomes a subfolder that the first-start
        // test expects to be left out of the record.
        if (name.endsWith(QLatin1Char('/'))) {
            // On failure QVERIFY returns from this helper only; the test is marked failed while
            // the caller carries on.
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        QFile file(path);
        // Opening for writing creates an empty file; the QFile closes it when it leaves scope at
        // the end of the iteration.
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    }
}

void laySamples(const WindowFixture& fx, const QStringList& names) {
    laySamples(samplesOf(fx), names);
}

// Joins each name to the folder with '/' and keeps the order of names, so comparing against a
// record is order-sensitive unless both sides go through sorted().
QStringList samplePathsIn(const QString& samples, const QStringList& names) {
    QStringList paths;
    for (const QString& name : names)
        paths.append(samples + QLatin1Char('/') + name);
    return paths;
}

QStringList samplePaths(const WindowFixture& fx, const QStringList& names) {
    return samplePathsIn(samplesOf(fx), names);
}

// Takes the list by value so the sort works on a copy; used wherever the folder's listing order is
// not what is being checked.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// The plain record that the store holds.
QString plainRecord(const WindowFixture& fx) {
    return UnscrambleText(fx.stored(Settings::kSnapshot), kSampleKey);
}

// Counts the question dialogs shown so far, but returns -1 as soon as one has a caption other than
// the window title or a text other than kOpenSamplesQuestion, so comparing with a count also
// checks the wording: two correct questions give 2, one wrong question gives -1.
int questionsAsked(WindowFixture& fx) {
    int count = 0;
    for (const auto& box : fx.dialogs.shown) {
        if (box.kind == QLatin1String("question")) {
            ++count;
            if (box.caption != fx.window().applicationTitle() || box.text != kOpenSamplesQuestion)
                return -1;
        }
    }
    return count;
}

} // namespace

// QtTest runs the private slots in declaration order, and each slot ending in _data supplies the
// rows for the slot of the same name without it; every test builds its own fixture or folders, so
// nothing carries from one test to the next.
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
    void noEventsRunWhileScrambling();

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
    void recordAndLoadWithoutAWindow();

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
    // Ten characters run the scrambling past the end of the key, so this row checks that it starts
    // over at the key's first character; the expected bytes follow the same add-and-wrap rule as
    // the rows above.
    QTest::newRow("key repeats after its last character")
        << QStringLiteral("ABCDEFGHIJ") << QByteArray("\xAD\xA3\xB1\xB8\xAA\xB8\xB5\xBB\xB5\xAB");
}

void SamplesTest::scramblingWrapsBy255() {
    QFETCH(QString, plain);
    QFETCH(QByteArray, scrambled);
    const QString stored = ScrambleText(plain, kSampleKey);
    // The stored form is a QString of Latin-1 characters, one per scrambled byte, which is why the
    // expected bytes go through fromLatin1.
    QCOMPARE(stored, QString::fromLatin1(scrambled));
    QCOMPARE(UnscrambleText(stored, kSampleKey), plain);
}

void SamplesTest::everyByteComesBackThroughTheStore() {
    // Characters whose UTF-8 bytes take every value that a path's bytes can take: all but C0,
    // C1 and F5 to FF, which UTF-8 never uses.
    QString text;
    // Code points 1 to 0x7FF give every one-byte value 01 to 7F, every two-byte lead C2 to DF and
    // every continuation byte 80 to BF.
    for (char32_t code = 1; code < 0x800; ++code)
        text += QString::fromUcs4(&code, 1);
    // One character for each three-byte lead E0 to EF, none of them a surrogate.
    for (char32_t lead = 0; lead < 16; ++lead) {
        // Lead 0 uses 0x800 because 0x0000 would not be three bytes; the others give E1 to EF,
        // e.g. lead 13 gives 0xD000, encoded ED 80 80, below the surrogates that start at 0xD800.
        const char32_t code = lead == 0 ? 0x800 : lead * 0x1000;
        text += QString::fromUcs4(&code, 1);
    }
    // These five code points give the four-byte leads F0, F1, F2, F3 and F4 in turn; F4 is the
    // last lead UTF-8 uses.
    for (char32_t code : {0x10000u, 0x40000u, 0x80000u, 0xC0000u, 0x100000u})
        text += QString::fromUcs4(&code, 1);
    const QByteArray bytes = text.toUtf8();
    for (int code = 1; code <= 255; ++code) {
        // For example 0x41 and 0xC2 must appear, while 0xC0, 0xC1 and 0xF5 must not.
        const bool used = code < 0xC0 || (code > 0xC1 && code < 0xF5);
        QCOMPARE(bytes.contains(static_cast<char>(code)), used);
    }

    // One temporary folder serves all eight shifts; each pass overwrites the snapshot written by
    // the one before.
    QTemporaryDir folder;
    // Each byte meets every key character once the text is shifted by 0 to 7 places.
    for (int shift = 0; shift < 8; ++shift) {
        const QString plain = QString(shift, QLatin1Char('x')) + text;
        const QString scrambled = ScrambleText(plain, kSampleKey);
        // One stored character per UTF-8 byte, so 'é' (one QChar, two bytes) gives two scrambled
        // characters.
        QCOMPARE(scrambled.size(), plain.toUtf8().size());
        for (const QChar c : scrambled)
            QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
        QCOMPARE(UnscrambleText(scrambled, kSampleKey), plain);
        // The scrambled form survives the real settings file.
        Settings(folder.path()).write(Settings::kSnapshot, scrambled);
        // A second Settings instance on the same folder reads back what the first one wrote.
        QCOMPARE(Settings(folder.path()).read(Settings::kSnapshot, QString()), scrambled);
    }
}

void SamplesTest::pathsComeBackUnchanged_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << QStringLiteral("/usr/lib/orvane/Samples/Welcome Letter.pdf");
    QTest::newRow("accent") << QStringLiteral("/home/zoé/Samples/Café crème.pdf");
    QTest::newRow("japanese") << QStringLiteral("/home/ユーザー/サンプル/日本語の説明書.pdf");
    // The '|' separator is scrambled like any other byte, and the four-byte emoji gives four
    // stored characters.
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
    // 32767 bytes is the largest text that fits; one byte more must overflow.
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
    // Returns true only when the call throws a Failure numbered err::Overflow whose description is
    // "Overflow"; a normal return or another Failure gives false, and other exception types leave
    // the test.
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

void SamplesTest::noEventsRunWhileScrambling() {
    // Long enough that a pause for events anywhere in the loop would have come.
    const QString plain(20000, QLatin1Char('x'));
    bool ran = false;
    // A zero-delay single shot is queued on this thread's event loop and can only fire when
    // something processes events.
    QTimer::singleShot(0, this, [&] { ran = true; });
    const QString scrambled = ScrambleText(plain, kSampleKey);
    QVERIFY(!ran);
    QCOMPARE(UnscrambleText(scrambled, kSampleKey), plain);
    QVERIFY(!ran);
    // The timer was live all along: it fires once the event loop runs.
    QTRY_VERIFY(ran);
}

void SamplesTest::firstStartRecordsTheFilesOfTheSampleFolder() {
    WindowFixture fx;
    // A hidden file and a name without a dot count as files; a folder does not.
    laySamples(fx, {QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral(".thumbs.db"),
                    QStringLiteral("README"), QStringLiteral("nested/")});
    MainWindow& window = fx.load();
    Controls ui = fx.controls();
    // Recording at first start is silent: no dialog is shown and no row is added.
    QVERIFY(fx.dialogs.shown.isEmpty());
    QCOMPARE(ui.fileList->count(), 0);

    const QString plain = plainRecord(fx);
    // Paths are joined by '|' with no separator at either end, so split gives exactly one entry
    // per file.
    QVERIFY(!plain.startsWith(QLatin1Char('|')) && !plain.endsWith(QLatin1Char('|')));
    const QStringList recorded = plain.split(QLatin1Char('|'));
    QCOMPARE(sorted(recorded),
             sorted(samplePaths(fx, {QStringLiteral("a.pdf"), QStringLiteral("b.pdf"),
                                     QStringLiteral(".thumbs.db"), QStringLiteral("README")})));
    // In the order the folder lists them, which is also the order they are loaded in.
    QCOMPARE(recorded, samplePaths(fx, GetFilesInFolder(samplesOf(fx), QStringLiteral("*.*"))));
    // The click adds the recorded files in record order.
    ui.samplesButton->click();
    QCOMPARE(rowsOf(window), recorded);
}

void SamplesTest::recordIsKeptOnceWritten() {
    WindowFixture fx;
    laySamples(fx, {QStringLiteral("a.pdf")});
    fx.load();
    const QString first = fx.stored(Settings::kSnapshot);

    laySamples(fx, {QStringLiteral("b.pdf")});
    Settings store(fx.configFolder());
    // A second MainWindow on a new Settings over the same config folder stands for a second start
    // of the program with the same dialogs, random source and program folder.
    MainWindow again(Environment{fx.dialogs, fx.random, store, fx.programFolder()});
    again.load();
    // The stored value is unchanged although b.pdf now exists: a non-empty record is never
    // rewritten at start-up.
    QCOMPARE(fx.stored(Settings::kSnapshot), first);
    QCOMPARE(plainRecord(fx), samplePaths(fx, {QStringLiteral("a.pdf")}).first());
}

void SamplesTest::missingSampleFolderRecordsNothingAndStillAsks() {
    WindowFixture fx;
    fx.load();
    Controls ui = fx.controls();
    // With no Samples folder the key is still written, but empty.
    QVERIFY(fx.storedContains(Settings::kSnapshot));
    QCOMPARE(fx.stored(Settings::kSnapshot), QString());
    ui.samplesButton->click();
    QCOMPARE(ui.fileList->count(), 0);
    // The click adds nothing and shows no error, yet still asks the question once.
    QCOMPARE(questionsAsked(fx), 1);
    QCOMPARE(fx.dialogs.messages().size(), 0);

    // The empty record means "not recorded yet": the next start records again.
    laySamples(fx, {QStringLiteral("late.pdf")});
    Settings store(fx.configFolder());
    MainWindow again(Environment{fx.dialogs, fx.random, store, fx.programFolder()});
    again.load();
    QCOMPARE(plainRecord(fx), samplePaths(fx, {QStringLiteral("late.pdf")}).first());
}

void SamplesTest::clickAddsTheSamplesOnceAndAsksEveryTime() {
    WindowFixture fx;
    laySamples(fx, {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")});
    MainWindow& window = fx.load();
    Controls ui = fx.controls();
    const QStringList recorded = plainRecord(fx).split(QLatin1Char('|'));
    QCOMPARE(recorded.size(), 2);

    ui.samplesButton->click();
    QCOMPARE(rowsOf(window), recorded);
    QCOMPARE(questionsAsked(fx), 1);

    // The second click adds no duplicates, since each sample is already listed, but asks again.
    ui.samplesButton->click();
    QCOMPARE(rowsOf(window), recorded);
    QCOMPARE(questionsAsked(fx), 2);
    QVERIFY(fx.dialogs.messages().isEmpty());
    // With no yes-no answer queued, no folder is opened.
    QVERIFY(fx.dialogs.opened.isEmpty());
}

void SamplesTest::answerDecidesWhetherTheFolderOpens_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void SamplesTest::answerDecidesWhetherTheFolderOpens() {
    QFETCH(bool, yes);
    WindowFixture fx;
    laySamples(fx, {QStringLiteral("a.pdf")});
    fx.load();
    Controls ui = fx.controls();
    // The queued answer is taken by the question the next click shows.
    fx.dialogs.yesNoAnswers.enqueue(yes);
    ui.samplesButton->click();
    QCOMPARE(questionsAsked(fx), 1);
    if (yes)
        QCOMPARE(fx.dialogs.opened, QList<QUrl>{QUrl::fromLocalFile(fx.programFolder() +
                                                                    QStringLiteral("/Samples/"))});
    else
        QVERIFY(fx.dialogs.opened.isEmpty());
}

void SamplesTest::deletedSampleIsSkipped() {
    WindowFixture fx;
    laySamples(fx, {QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("c.pdf")});
    MainWindow& window = fx.load();
    Controls ui = fx.controls();
    const QStringList recorded = plainRecord(fx).split(QLatin1Char('|'));
    // The file goes after the record is written; the click skips it silently and keeps the others
    // in record order.
    QVERIFY(QFile::remove(samplesOf(fx) + QStringLiteral("/b.pdf")));
    ui.samplesButton->click();
    QStringList expected = recorded;
    expected.removeAll(samplesOf(fx) + QStringLiteral("/b.pdf"));
    QCOMPARE(rowsOf(window), expected);
    QVERIFY(fx.dialogs.messages().isEmpty());
    QCOMPARE(questionsAsked(fx), 1);
}

void SamplesTest::onlyAnExactRowBlocksASample_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("blocks");
    // The check is an exact string comparison: a different letter case or a trailing blank does
    // not count as the same row.
    QTest::newRow("other case of the name") << QStringLiteral("/Samples/A.PDF") << false;
    QTest::newRow("other case of the folder") << QStringLiteral("/samples/a.pdf") << false;
    QTest::newRow("trailing blank") << QStringLiteral("/Samples/a.pdf ") << false;
    QTest::newRow("same path") << QStringLiteral("/Samples/a.pdf") << true;
}

void SamplesTest::onlyAnExactRowBlocksASample() {
    QFETCH(QString, row);
    QFETCH(bool, blocks);
    WindowFixture fx;
    laySamples(fx, {QStringLiteral("a.pdf")});
    MainWindow& window = fx.load();
    Controls ui = fx.controls();
    // Rows are given relative to the program folder, so "same path" is exactly the sample's own
    // absolute path.
    const QString listed = fx.programFolder() + row;
    window.addFiles({listed});
    // An unrelated row shows that samples are appended after every row already listed.
    window.addFiles({QStringLiteral("/elsewhere/x.pdf")});
    // IsPathInList must agree with the row's blocks column before the click is tried.
    QCOMPARE(IsPathInList(*ui.fileList, samplesOf(fx) + QStringLiteral("/a.pdf")), blocks);
    ui.samplesButton->click();
    QStringList expected{listed, QStringLiteral("/elsewhere/x.pdf")};
    if (!blocks)
        expected.append(samplesOf(fx) + QStringLiteral("/a.pdf"));
    QCOMPARE(rowsOf(window), expected);
}

void SamplesTest::nonAsciiSampleNamesComeBackUnchanged() {
    WindowFixture fx;
    const QStringList names{QStringLiteral("Café crème.pdf"), QStringLiteral("日本語の説明書.pdf")};
    laySamples(fx, names);
    MainWindow& window = fx.load();
    Controls ui = fx.controls();
    // The stored form is one Latin-1 character per byte of the UTF-8 path.
    const QString stored = fx.stored(Settings::kSnapshot);
    for (const QChar c : stored)
        QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
    ui.samplesButton->click();
    QCOMPARE(sorted(rowsOf(window)), sorted(samplePaths(fx, names)));
    // Each row names a real file, so the decoded UTF-8 path matches the name on disk.
    for (const QString& row : rowsOf(window))
        QVERIFY2(QFile::exists(row), qPrintable(row));
}

void SamplesTest::badRecordAddsNothing_data() {
    QTest::addColumn<QString>("stored");
    // Each row is a record that leads to no existing file: raw text, characters beyond Latin-1,
    // control bytes, missing paths, only separators, or a folder name.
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
    WindowFixture fx;
    laySamples(fx, {QStringLiteral("a.pdf")});
    fx.load();
    Controls ui = fx.controls();
    // Written after load, so the start-up's own record does not replace it; the click reads the
    // store as it is at that moment.
    Settings(fx.configFolder()).write(Settings::kSnapshot, stored);
    ui.samplesButton->click();
    QCOMPARE(ui.fileList->count(), 0);
    QVERIFY(fx.dialogs.messages().isEmpty());
    QCOMPARE(questionsAsked(fx), 1);
}

void SamplesTest::overlongRecordIsReportedByTheButton() {
    WindowFixture fx;
    laySamples(fx, {QStringLiteral("a.pdf")});
    fx.load();
    Controls ui = fx.controls();
    QString plain = samplesOf(fx) + QStringLiteral("/a.pdf");
    // Joins copies of the real sample path until the text is longer than kMaxScrambleLength; it is
    // stored unscrambled, since only its length matters.
    while (plain.size() <= kMaxScrambleLength)
        plain += QLatin1Char('|') + samplesOf(fx) + QStringLiteral("/a.pdf");
    // What the store holds is too long to unscramble; the click reports it and ends.
    Settings(fx.configFolder()).write(Settings::kSnapshot, plain);
    ui.samplesButton->click();
    // The report names the LoadSamples place and the "Overflow" description, and is the only
    // message shown.
    QCOMPARE(fx.dialogs.messageTexts(),
             QStringList{errorReportText(places::LoadSamples, QStringLiteral("Overflow"), 100)});
    QCOMPARE(fx.dialogs.messages().first().caption, QStringLiteral("Application Error"));
    // No question is asked: the click stops at the report.
    QCOMPARE(questionsAsked(fx), 0);
    QCOMPARE(ui.fileList->count(), 0);
}

void SamplesTest::overlongSampleFolderIsReportedByTheStartUp() {
    WindowFixture fx;
    // 140 names of 240 characters make a record far beyond 32,767.
    QStringList names;
    for (int i = 0; i < 140; ++i)
        names.append(QStringLiteral("%1.pdf").arg(i, 236, 10, QLatin1Char('0')));
    laySamples(fx, names);
    MainWindow& window = fx.load();
    QCOMPARE(fx.dialogs.messageTexts(),
             QStringList{errorReportText(places::StartUp, QStringLiteral("Overflow"), 108)});
    // The start-up went on after the report, and nothing was recorded.
    QCOMPARE(window.windowTitle(), QStringLiteral("Orvane"));
    // Unlike the missing-folder case, where an empty value is written, here the key is not written
    // at all.
    QVERIFY(!fx.storedContains(Settings::kSnapshot));
}

// Calls recordSampleFiles and loadSampleFiles directly on a Settings, a FileListView and
// ScriptedDialogs, without any MainWindow.
void SamplesTest::recordAndLoadWithoutAWindow() {
    QTemporaryDir world;
    const QString program = world.filePath(QStringLiteral("program"));
    const QString samples = program + QStringLiteral("/Samples");
    laySamples(samples, {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")});
    Settings settings(world.filePath(QStringLiteral("config")));

    recordSampleFiles(settings, program);
    QStringList recorded = UnscrambleText(settings.snapshot(), kSampleKey).split(QLatin1Char('|'));
    QCOMPARE(sorted(recorded), sorted(QStringList{samples + QStringLiteral("/a.pdf"),
                                                  samples + QStringLiteral("/b.pdf")}));
    // Asked directly, it records what is there now; only the start-up keeps an older record.
    laySamples(samples, {QStringLiteral("c.pdf")});
    // The second call overwrites the two-file record with all three files.
    recordSampleFiles(settings, program);
    recorded = UnscrambleText(settings.snapshot(), kSampleKey).split(QLatin1Char('|'));
    QCOMPARE(recorded.size(), 3);
    QCOMPARE(recorded, samplePathsIn(samples, GetFilesInFolder(samples, QStringLiteral("*.*"))));

    FileListView list;
    // b.pdf is listed beforehand, so it stays first and is not added again; the other recorded
    // files follow in record order.
    list.add(samples + QStringLiteral("/b.pdf"));
    ScriptedDialogs dialogs;
    dialogs.yesNoAnswers.enqueue(true);
    const QString title = QStringLiteral("Sample Title");
    // The title passed in the DialogContext becomes the caption of the question.
    loadSampleFiles(DialogContext{dialogs, nullptr, title}, settings, list, program);
    QStringList expected{samples + QStringLiteral("/b.pdf")};
    for (const QString& path : std::as_const(recorded))
        if (!expected.contains(path))
            expected.append(path);
    QCOMPARE(rowsOf(list), expected);
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown.first().kind, QStringLiteral("question"));
    QCOMPARE(dialogs.shown.first().caption, title);
    QCOMPARE(dialogs.shown.first().text, kOpenSamplesQuestion);
    // The queued yes opens the sample folder as a file URL with a trailing slash.
    QCOMPARE(dialogs.opened, QList<QUrl>{QUrl::fromLocalFile(samples + QLatin1Char('/'))});
}

// Each row names a shipped PDF, the password it needs if any, and the page count and BoundingBox
// line the PostScript must contain.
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
    // The shipped samples must stay under 16 KiB each.
    QVERIFY2(QFileInfo(source).size() < 16 * 1024, "the examples stay small");
    // ORVANE_PDFTOPS, when set, names the converter; otherwise /usr/bin/pdftops is run.
    const QByteArray converter = qgetenv("ORVANE_PDFTOPS");
    const QString pdftops = converter.isEmpty() ? QStringLiteral("/usr/bin/pdftops")
                                                : QString::fromLocal8Bit(converter);
    QTemporaryDir out;

    // Removes any earlier output first, so a failed run cannot leave the previous file to be read;
    // returns empty bytes when no output file exists.
    auto convert = [&](const QStringList& options) {
        const QString target = out.filePath(QStringLiteral("out.ps"));
        QFile::remove(target);
        QProcess process;
        process.start(pdftops, options + QStringList{source, target});
        // The process gets at most 60 seconds; its exit is not checked, because only the output
        // file decides the result.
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
    // A protected file is converted with the password as owner password; the others get no
    // options.
    const QByteArray ps =
        convert(password.isEmpty() ? QStringList() : QStringList{QStringLiteral("-opw"), password});
    QVERIFY(ps.startsWith("%!PS-Adobe"));
    // The trailing newline keeps "%%Pages: 1" from matching "%%Pages: 12".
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

// QTEST_MAIN creates the application object and runs every test slot; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(SamplesTest)
#include "tst_samples.moc"
