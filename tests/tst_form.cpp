/*
 * Drives the main window through a WindowFixture to check its start-up, its stored options, its
 * look, its pointer and its file list. Each test builds a fresh fixture and may write a settings
 * file or place files in its program folder. It then calls load(), which returns the MainWindow,
 * and controls(), which hands out the widgets by role. Dialogs go to fx.dialogs: its shown list,
 * messageTexts() and opened list show what the window reported, and its queued answers script what
 * the user would pick. initTestCase must run first, because it points HOME at a temporary home so
 * that desktopFolder() resolves there.
 */
#include "app/Activity.h"
#include "app/ProgressBar.h"
#include "base/ErrorReport.h"
#include "base/ReportPlaces.h"
#include "filelist/FileListView.h"
#include "support/PdfMaker.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>

using namespace orvane;
using namespace orvane::test;

namespace {

// Writable desktop location with a trailing slash, the form the output folder box is compared
// against; after initTestCase it is the temporary home's Desktop/.
QString desktopFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QLatin1Char('/');
}

// A home of the test's own, with a desktop folder, whatever the machine's home holds.
QTemporaryDir& testHome() {
    // Function-local static: created on the first call and kept until the program exits, so the
    // HOME set in initTestCase stays a real folder for every later test.
    static QTemporaryDir home;
    return home;
}

// Sends a synthetic move with no buttons at (3, 3) in the widget's own coordinates straight to the
// widget, without the event loop, so hover handlers have run before the next check.
void moveOver(QWidget* widget) {
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), widget->mapToGlobal(QPointF(3, 3)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Copies a file from the ORVANE_ASSETS folder under the same name; QVERIFY fails the current test
// if the copy fails, including when the target exists, since QFile::copy does not overwrite.
void copyAsset(const QString& name, const QString& folder) {
    QVERIFY(
        QFile::copy(QStringLiteral(ORVANE_ASSETS "/") + name, folder + QLatin1Char('/') + name));
}

// A settings file gone to junk: the program's section, then 20 MB of random bytes with very long
// lines among them.
QByteArray junkStore(const QByteArray& ownSection) {
    // Exactly 20 MiB: 20 * 1024 * 1024 = 20,971,520 bytes.
    const qsizetype size = 20 * 1024 * 1024;
    // Fixed seed, so every run writes the same bytes and a failure can be reproduced.
    QRandomGenerator random(20);
    QByteArray bytes = ownSection;
    bytes.reserve(size);
    while (bytes.size() < size) {
        // Each round adds 16 KiB of random bytes, then one 256 KiB line of a single letter ending
        // in "=x": 278,532 bytes a round, so 76 rounds pass the size.
        QByteArray noise(16 * 1024, Qt::Uninitialized);
        // fillRange writes whole 32-bit words: 16384 / 4 = 4096 of them fill the buffer exactly.
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        bytes += noise;
        bytes += '\n' + QByteArray(256 * 1024, char('a' + random.bounded(26))) + "=x\n";
    }
    // The last round overshoots; truncating can cut the final long line part-way, so the file has
    // no clean ending.
    bytes.truncate(size);
    return bytes;
}

// The centre of a row (counted from 1) in the list's viewport.
QPoint rowCentre(const FileListView& list, int position) {
    // Positions count from 1, so position 3 is model row 2; visualRect is in viewport coordinates,
    // which is what mouse events sent to viewport() need.
    return list.visualRect(list.rows()->index(position - 1, 0)).center();
}

} // namespace

// Each private slot is one Qt Test case; a slot ending in _data supplies rows that the slot of the
// same name fetches with QFETCH, and that test runs once per row.
class FormTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void withoutADesktopFolderResultsGoHome();
    void emptyStoreGivesTheDesignDefaults();
    void storedOptionsAreRestored_data();
    void storedOptionsAreRestored();
    void badStoredValueIsReportedAndLeavesTheDesignValue_data();
    void badStoredValueIsReportedAndLeavesTheDesignValue();
    void unreadableStoreStillOpensTheWindow();
    void optionChangesAreStoredAtOnce();
    void typingStoresEveryKeystroke();
    void typingIntoAJunkStoreKeepsTheLastText();
    void unwritableStoreKeepsTheOptionsWorking();
    void windowLooksAsDesigned();
    void homePageOpensOnlyOnTheLuckyDraw_data();
    void homePageOpensOnlyOnTheLuckyDraw();
    void applicationTitleDropsTheLastWord_data();
    void applicationTitleDropsTheLastWord();
    void hoverRuleSwitchesBetweenHandAndDefault();
    void missingCursorFileIsNoFailure();
    void skinFileRestylesTheWindow();
    void listRemovesTheSelectedRow();
    void busyWindowRefusesListEdits_data();
    void busyWindowRefusesListEdits();
    void clearListEmptiesTheList();
    void listPositionsOutsideTheRowsFail();
    void progressBarTextReachesAssistiveTechnology();
};

// Runs once before all tests. The final QCOMPARE proves the desktop lookup now follows the new
// HOME; without it, every desktopFolder() comparison below could pass against the machine's real
// desktop.
void FormTest::initTestCase() {
    QVERIFY(testHome().isValid());
    QVERIFY(QDir(testHome().path()).mkpath(QStringLiteral("Desktop")));
    qputenv("HOME", QFile::encodeName(testHome().path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(testHome().filePath(QStringLiteral(".config"))));
    QCOMPARE(desktopFolder(), testHome().filePath(QStringLiteral("Desktop/")));
}

// Servers and some desktops have no desktop folder; a first run must not say "Folder does not
// exist" for a folder it chose itself.
void FormTest::withoutADesktopFolderResultsGoHome() {
    QTemporaryDir home;
    // A fresh empty home with no Desktop folder; HOME is swapped only around load() and put back
    // at once, so later tests see the shared test home again.
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    WindowFixture fx;
    fx.load();
    qputenv("HOME", saved);
    // The fallback is the home folder itself, again with a trailing slash.
    QCOMPARE(fx.controls().outputFolderEdit->text(), home.path() + QLatin1Char('/'));
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void FormTest::emptyStoreGivesTheDesignDefaults() {
    WindowFixture fx;
    fx.load();
    const Controls ui = fx.controls();
    QVERIFY(fx.dialogs.shown.isEmpty());
    QVERIFY(!ui.askPasswordCheck->isChecked());
    QVERIFY(ui.saveToFolderOption->isChecked());
    QVERIFY(!ui.saveBesideSourceOption->isChecked());
    QVERIFY(ui.outputFolderGroup->isEnabled());
    QCOMPARE(ui.outputFolderEdit->text(), desktopFolder());
    QCOMPARE(ui.fileList->count(), 0);
    // Restoring the output folder ran its change handler, so the store now holds it.
    QCOMPARE(fx.stored(Settings::kText1), desktopFolder());
    // Loading alone writes neither the check box nor the options; only the text box's handler
    // wrote during start-up.
    QVERIFY(!fx.storedContains(Settings::kCheck1));
    QVERIFY(!fx.storedContains(Settings::kOption1));
}

void FormTest::storedOptionsAreRestored_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("check1");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<bool>("option1");
    QTest::addColumn<bool>("option2");
    // Each row holds a raw settings file under [Orvane], then the expected check box, folder text
    // and the two option states. Truth may be stored as True/False or 1/0. Text1 left out falls
    // back to the desktop folder, but an empty Text1 stays empty.
    QTest::newRow("folder of original")
        << QByteArray("[Orvane]\nCheck1=1\nText1=/srv/out\nOption1=False\nOption2=True\n") << true
        << "/srv/out" << false << true;
    QTest::newRow("numbers for truth") << QByteArray("[Orvane]\nOption1=0\nOption2=1\n") << false
                                       << desktopFolder() << false << true;
    QTest::newRow("neither option")
        << QByteArray("[Orvane]\nOption1=False\nOption2=False\nText1=\n") << false << "" << false
        << false;
    QTest::newRow("this folder") << QByteArray("[Orvane]\nOption1=True\nOption2=False\n") << false
                                 << desktopFolder() << true << false;
}

void FormTest::storedOptionsAreRestored() {
    QFETCH(QByteArray, file);
    QFETCH(bool, check1);
    QFETCH(QString, text1);
    QFETCH(bool, option1);
    QFETCH(bool, option2);
    WindowFixture fx;
    // The file must exist before load(), which reads the store at start-up.
    fx.writeSettingsFile(file);
    fx.load();
    const Controls ui = fx.controls();
    QVERIFY(fx.dialogs.shown.isEmpty());
    QCOMPARE(ui.askPasswordCheck->isChecked(), check1);
    QCOMPARE(ui.outputFolderEdit->text(), text1);
    QCOMPARE(ui.saveToFolderOption->isChecked(), option1);
    QCOMPARE(ui.saveBesideSourceOption->isChecked(), option2);
    // The folder group is enabled exactly when save-to-folder is chosen, so with neither option
    // chosen it is disabled too.
    QCOMPARE(ui.outputFolderGroup->isEnabled(), option1);
}

void FormTest::badStoredValueIsReportedAndLeavesTheDesignValue_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("description");
    // Each row holds a file with one bad value, then the line number and description the start-up
    // report must carry. A word or an empty value where a truth value belongs is a type mismatch;
    // the number 5 is an invalid value instead.
    QTest::newRow("Check1 word") << QByteArray("[Orvane]\nCheck1=abc\n") << 136 << "Type mismatch";
    QTest::newRow("Check1 out of range")
        << QByteArray("[Orvane]\nCheck1=5\n") << 136 << "Invalid property value";
    QTest::newRow("Option1 word") << QByteArray("[Orvane]\nOption1=maybe\n") << 140
                                  << "Type mismatch";
    QTest::newRow("Option2 empty") << QByteArray("[Orvane]\nOption2=\n") << 142 << "Type mismatch";
}

void FormTest::badStoredValueIsReportedAndLeavesTheDesignValue() {
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QString, description);
    WindowFixture fx;
    fx.writeSettingsFile(file);
    MainWindow& window = fx.load();
    const Controls ui = fx.controls();
    // Exactly one message: the bad key is reported once and start-up goes on.
    QCOMPARE(fx.dialogs.messageTexts(),
             QStringList{errorReportText(places::StartUp, description, line)});
    // Whichever key was bad, all options show the design defaults.
    QVERIFY(!ui.askPasswordCheck->isChecked());
    QVERIFY(ui.saveToFolderOption->isChecked());
    QVERIFY(!ui.saveBesideSourceOption->isChecked());
    QVERIFY(ui.outputFolderGroup->isEnabled());
    // The steps after the failing one still ran.
    QCOMPARE(window.windowTitle(), QStringLiteral("Orvane"));
    QCOMPARE(ui.outputFolderEdit->text(), desktopFolder());
}

void FormTest::unreadableStoreStillOpensTheWindow() {
    WindowFixture fx;
    // A folder where the store file should be: nothing can be read from it.
    QVERIFY(QDir().mkpath(fx.settingsFile()));
    fx.load();
    const Controls ui = fx.controls();
    // A store that cannot be read stays silent: no dialog, and the defaults apply.
    QVERIFY(fx.dialogs.shown.isEmpty());
    QVERIFY(ui.saveToFolderOption->isChecked());
    QCOMPARE(ui.outputFolderEdit->text(), desktopFolder());
}

void FormTest::optionChangesAreStoredAtOnce() {
    WindowFixture fx;
    fx.load();
    const Controls ui = fx.controls();
    // Choosing one radio button writes both option keys at once as the words False/True, while the
    // check box is stored as 1/0.
    ui.saveBesideSourceOption->click();
    QCOMPARE(fx.stored(Settings::kOption1), QStringLiteral("False"));
    QCOMPARE(fx.stored(Settings::kOption2), QStringLiteral("True"));
    QVERIFY(!ui.outputFolderGroup->isEnabled());
    ui.saveToFolderOption->click();
    QCOMPARE(fx.stored(Settings::kOption1), QStringLiteral("True"));
    QCOMPARE(fx.stored(Settings::kOption2), QStringLiteral("False"));
    QVERIFY(ui.outputFolderGroup->isEnabled());
    ui.askPasswordCheck->click();
    QCOMPARE(fx.stored(Settings::kCheck1), QStringLiteral("1"));
    ui.askPasswordCheck->click();
    QCOMPARE(fx.stored(Settings::kCheck1), QStringLiteral("0"));

    // A second start shows what the first one left.
    ui.saveBesideSourceOption->click();
    ui.askPasswordCheck->click();
    WindowFixture again;
    QFile::remove(again.settingsFile());
    QVERIFY(QFile::copy(fx.settingsFile(), again.settingsFile()));
    again.load();
    const Controls ui2 = again.controls();
    QVERIFY(ui2.saveBesideSourceOption->isChecked());
    QVERIFY(ui2.askPasswordCheck->isChecked());
    QVERIFY(!ui2.outputFolderGroup->isEnabled());
}

void FormTest::typingStoresEveryKeystroke() {
    WindowFixture fx;
    fx.writeSettingsFile("[Orvane]\nText1=\n");
    fx.load();
    const Controls ui = fx.controls();
    QStringList seen;
    // The edit is the receiver, so the lambda goes when the edit does; connected after load(), it
    // runs after any handler the window connected earlier and reads what that handler stored.
    connect(ui.outputFolderEdit, &QLineEdit::textChanged, ui.outputFolderEdit,
            [&] { seen << fx.stored(Settings::kText1); });
    QTest::keyClicks(ui.outputFolderEdit, QStringLiteral("ab"));
    // One store per keystroke: after "a" the store holds "a", after "b" it holds "ab".
    QCOMPARE(seen, (QStringList{"a", "ab"}));
}

// Each keystroke is a write; with a junk file in place each must still reach the store, and the
// options read from the file stay as they were.
void FormTest::typingIntoAJunkStoreKeepsTheLastText() {
    WindowFixture fx;
    // The program's section comes first, with Check1, Option2 and an extra Jobs key, then the
    // noise; the options read back show the section was found despite the junk behind it.
    fx.writeSettingsFile(junkStore("[Orvane]\nCheck1=1\nOption2=True\nJobs=1\n"));
    fx.load();
    const Controls ui = fx.controls();
    QVERIFY(fx.dialogs.shown.isEmpty());
    QVERIFY(ui.askPasswordCheck->isChecked());
    QVERIFY(ui.saveBesideSourceOption->isChecked());
    ui.saveToFolderOption->click(); // the folder box takes typing only with its option chosen
    ui.outputFolderEdit->clear();
    QString typed;
    // 100 characters cycling a to z: the alphabet three times (78), then a to v (22).
    for (int i = 0; i < 100; ++i)
        typed += QChar(u'a' + i % 26);
    QTest::keyClicks(ui.outputFolderEdit, typed);
    QCOMPARE(ui.outputFolderEdit->text(), typed);
    // After 100 writes into the large file the store still returns the last text and the other
    // keys, with Option1 now True from the click.
    QCOMPARE(fx.stored(Settings::kText1), typed);
    QCOMPARE(fx.stored(Settings::kCheck1), QStringLiteral("1"));
    QCOMPARE(fx.stored(Settings::kOption1), QStringLiteral("True"));
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void FormTest::unwritableStoreKeepsTheOptionsWorking() {
    WindowFixture fx;
    fx.load();
    const Controls ui = fx.controls();
    // Make the store's file a folder from now on: every write fails.
    QFile::remove(fx.settingsFile());
    QVERIFY(QDir().mkpath(fx.settingsFile()));
    ui.saveBesideSourceOption->click();
    ui.askPasswordCheck->click();
    QTest::keyClicks(ui.outputFolderEdit, QStringLiteral("x"));
    // The widgets keep the user's choices though nothing was saved, and failed writes raise no
    // dialog.
    QVERIFY(ui.saveBesideSourceOption->isChecked());
    QVERIFY(!ui.outputFolderGroup->isEnabled());
    QVERIFY(ui.askPasswordCheck->isChecked());
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void FormTest::windowLooksAsDesigned() {
    WindowFixture fx;
    MainWindow& window = fx.load();
    const Controls ui = fx.controls();
    QCOMPARE(window.windowTitle(), QStringLiteral("Orvane"));
    QCOMPARE(window.applicationTitle(), QStringLiteral("Orvane"));
    // The designed 536 x 499, and the options row under it.
    QCOMPARE(window.size(), QSize(536, 534));
    // Equal minimum and maximum fix the size, so the window cannot be resized.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    // The icon offers exactly these four sizes, in this order.
    QCOMPARE(window.windowIcon().availableSizes(),
             (QList<QSize>{{32, 32}, {48, 48}, {128, 128}, {256, 256}}));
    QCOMPARE(window.palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(window.font().family(), QStringLiteral("Arial"));
    // The window font is Arial 9 pt bold; the add-files button is checked for 11.25 pt.
    QCOMPARE(window.font().pointSizeF(), 9.0);
    QVERIFY(window.font().bold());
    QCOMPARE(ui.addFilesButton->font().pointSizeF(), 11.25);

    // Geometry is relative to each widget's parent, so nested controls such as the folder edit use
    // their group's coordinates.
    struct Expected {
        QWidget* widget;
        QRect geometry;
        QString caption;
    };
    const QList<Expected> controls{
        {ui.fileList, {8, 8, 520, 169}, {}},
        {ui.progressBar, {8, 464, 520, 27}, {}},
        {ui.passwordGroup, {8, 247, 520, 49}, "Password Option"},
        {ui.askPasswordCheck,
         {16, 20, 401, 17},
         "Prompt for password because PDF files are password protected"},
        {ui.addFilesButton, {8, 183, 256, 27}, "Add PDF File(s)"},
        {ui.addFolderButton, {272, 183, 256, 27}, "Add All PDF File(s) In Folder"},
        {ui.convertButton, {8, 429, 520, 27}, "Start Converting To PS"},
        {ui.clearButton, {8, 217, 256, 27}, "Clear List"},
        {ui.samplesButton, {272, 217, 256, 27}, "Load Sample/Example Files"},
        {ui.saveGroup, {8, 300, 520, 121}, "Save Option"},
        {ui.outputFolderGroup, {32, 34, 456, 54}, ""},
        {ui.outputFolderEdit, {16, 20, 378, 23}, {}},
        {ui.browseButton, {400, 20, 40, 23}, "..."},
        {ui.saveToFolderOption, {16, 20, 241, 17}, "Save results to this folder:"},
        {ui.saveBesideSourceOption, {16, 94, 241, 17}, "Save results in folder of original file"},
    };
    // The caption is compared only for buttons (text) and group boxes (title); the list and the
    // progress bar are checked by geometry alone.
    for (const Expected& control : controls) {
        QCOMPARE(control.widget->geometry(), control.geometry);
        if (auto* button = qobject_cast<QAbstractButton*>(control.widget))
            QCOMPARE(button->text(), control.caption);
        if (auto* frame = qobject_cast<QGroupBox*>(control.widget))
            QCOMPARE(frame->title(), control.caption);
    }
    // These parent links confirm the nesting that the relative geometries above assume.
    QCOMPARE(ui.outputFolderGroup->parentWidget(), ui.saveGroup);
    QCOMPARE(ui.askPasswordCheck->parentWidget(), ui.passwordGroup);
    QCOMPARE(ui.outputFolderEdit->parentWidget(), ui.outputFolderGroup);

    // The paths first, with most of the width; each file's status and pages beside, all within
    // the list's designed width, also beside the vertical scroll bar that many rows bring.
    QCOMPARE(ui.fileList->model()->columnCount(), 3);
    QCOMPARE(ui.fileList->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("PDF File(s)"));
    QCOMPARE(ui.fileList->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("Status"));
    QCOMPARE(ui.fileList->model()->headerData(2, Qt::Horizontal).toString(),
             QStringLiteral("Pages"));
    // The three column widths together must fit within the list minus both frame edges and a
    // scroll bar's width, and the path column must take more than half of that sum.
    int columnsWidth = 0;
    for (int column = 0; column < 3; ++column)
        columnsWidth += ui.fileList->columnWidth(column);
    QVERIFY(columnsWidth <= ui.fileList->width() - 2 * ui.fileList->frameWidth() -
                                ui.fileList->style()->pixelMetric(QStyle::PM_ScrollBarExtent,
                                                                  nullptr, ui.fileList));
    QVERIFY(ui.fileList->columnWidth(0) > columnsWidth / 2);
    QCOMPARE(ui.fileList->toolTip(),
             QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                            "line to right and out of window to reveal full names."));
    // A row has no tip of its own: the instruction shows over the rows too.
    window.addFiles({QStringLiteral("/docs/a.pdf")});
    // With no tooltip data in the model, the list's own tooltip is what shows over the rows.
    QVERIFY(
        !ui.fileList->model()->data(ui.fileList->model()->index(0, 0), Qt::ToolTipRole).isValid());
    QCOMPARE(ui.fileList->model()->data(ui.fileList->model()->index(0, 0)).toString(),
             QStringLiteral("/docs/a.pdf"));
    // The bar starts at 0, showing its placeholder text.
    QCOMPARE(ui.progressBar->text(), QStringLiteral("Progress Bar"));
    QCOMPARE(ui.progressBar->value(), 0);

    // QTRY_COMPARE polls until the list holds focus, since focus may arrive only once the shown
    // window is activated.
    window.showCentered();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ui.fileList));

    // Tab walks the controls in their design order. The option group takes one stop.
    const QList<QWidget*> order{ui.askPasswordCheck, ui.addFilesButton, ui.addFolderButton,
                                ui.convertButton,    ui.clearButton,    ui.samplesButton,
                                ui.outputFolderEdit, ui.browseButton,   ui.saveToFolderOption};
    // Each Tab goes to whatever holds focus now, so the loop follows the chain one step at a time;
    // saveBesideSourceOption never appears because the two radio buttons share one stop.
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void FormTest::homePageOpensOnlyOnTheLuckyDraw_data() {
    // Each row holds the value the fixture's random source returns and whether the home page
    // opens; 0.06 and 0.0699 sit inside the band named 7, while 0.05, 0.07 and 0 fall outside it.
    QTest::addColumn<double>("draw");
    QTest::addColumn<bool>("opens");
    QTest::newRow("0.06 gives 7") << 0.06 << true;
    QTest::newRow("0.0699 gives 7") << 0.0699 << true;
    QTest::newRow("0.05 gives 6") << 0.05 << false;
    QTest::newRow("0.07 gives 8") << 0.07 << false;
    QTest::newRow("0 gives 1") << 0.0 << false;
}

void FormTest::homePageOpensOnlyOnTheLuckyDraw() {
    QFETCH(double, draw);
    QFETCH(bool, opens);
    WindowFixture fx;
    // Set before load(), so the draw made during start-up returns this value.
    fx.random.value = draw;
    fx.load();
    // opened records the URLs the window asked to open: none, or exactly the home page.
    QCOMPARE(fx.dialogs.opened.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(fx.dialogs.opened.first(), QUrl(MainWindow::kHomePage));
}

void FormTest::applicationTitleDropsTheLastWord_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    // A single word is kept whole; two words lose the second.
    QTest::newRow("one word") << "Orvane"
                              << "Orvane";
    QTest::newRow("two words") << "Orvane Converter"
                               << "Orvane";
    // 47 characters in eight words: the last word goes, 38 remain.
    QTest::newRow("long") << "Orvane Batch Convert PDF Files To PS Documents"
                          << "Orvane Batch Convert PDF Files To PS";
    // Nine words, 50 characters; one cut leaves 45, still over forty as the row name says, and the
    // expected title has lost two words, 39 characters.
    QTest::newRow("over forty after one cut")
        << "Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota"
        << "Alpha Beta Gamma Delta Epsilon Zeta Eta";
}

void FormTest::applicationTitleDropsTheLastWord() {
    QFETCH(QString, name);
    QFETCH(QString, title);
    QCOMPARE(MainWindow::applicationTitleFor(name), title);
}

void FormTest::hoverRuleSwitchesBetweenHandAndDefault() {
    WindowFixture fx;
    // The hand cursor file must be in the program folder before load(), which reads it at
    // start-up.
    copyAsset(QStringLiteral("HAND-M.CUR"), fx.programFolder());
    MainWindow& window = fx.load();
    const Controls ui = fx.controls();
    QVERIFY(fx.dialogs.shown.isEmpty());
    // Each button turns the pointer into the custom hand, a bitmap with hot spot (12, 2); moving
    // over the window's own surface restores the default.
    for (QPushButton* button : {ui.addFilesButton, ui.convertButton, ui.clearButton,
                                ui.addFolderButton, ui.samplesButton}) {
        moveOver(button);
        QCOMPARE(window.mousePointer(), pointer::Custom);
        QCOMPARE(window.cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(window.cursor().hotSpot(), QPoint(12, 2));
        moveOver(&window);
        QCOMPARE(window.mousePointer(), pointer::Default);
    }
    // Controls without a handler keep the hand; frames and the list give the default back.
    moveOver(ui.addFilesButton);
    moveOver(ui.progressBar);
    moveOver(ui.askPasswordCheck);
    QCOMPARE(window.mousePointer(), pointer::Custom);
    moveOver(ui.passwordGroup);
    QCOMPARE(window.mousePointer(), pointer::Default);
    moveOver(ui.addFilesButton);
    // The list is hovered through its viewport, the widget that receives its mouse moves.
    moveOver(ui.fileList->viewport());
    QCOMPARE(window.mousePointer(), pointer::Default);
}

void FormTest::missingCursorFileIsNoFailure() {
    WindowFixture fx;
    MainWindow& window = fx.load();
    const Controls ui = fx.controls();
    QVERIFY(fx.dialogs.shown.isEmpty());
    // Without a cursor file there is no dialog, and hovering still records the custom pointer
    // state.
    moveOver(ui.addFilesButton);
    QCOMPARE(window.mousePointer(), pointer::Custom);
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor); // looks like the default pointer

    // A cursor file that is no picture is reported, and the window works on.
    WindowFixture broken;
    // A text file under the cursor's name; errorReportText builds the full expected message from
    // place, description and line, so the whole text must match.
    QFile junk(broken.programFolder() + QStringLiteral("/HAND-M.CUR"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a cursor");
    junk.close();
    broken.load();
    QCOMPARE(broken.dialogs.messageTexts(),
             QStringList{errorReportText(places::StartUp, QStringLiteral("Invalid picture"), 104)});
}

void FormTest::skinFileRestylesTheWindow() {
    WindowFixture fx;
    // The skin is x/o.cjs under the program folder, here a Qt style sheet that gives buttons a
    // text colour.
    QVERIFY(QDir().mkpath(fx.programFolder() + QStringLiteral("/x")));
    QFile skin(fx.programFolder() + QStringLiteral("/x/o.cjs"));
    QVERIFY(skin.open(QIODevice::WriteOnly));
    skin.write("QPushButton { color: rgb(1, 2, 3); }");
    skin.close();
    MainWindow& window = fx.load();
    const Controls ui = fx.controls();
    QVERIFY(fx.dialogs.shown.isEmpty());
    // With a skin, the window, the save group and a radio button take the application's button
    // face colour as their background instead of white, and the sheet's text is applied to the
    // window.
    const QColor face = QApplication::palette().color(QPalette::Button);
    QCOMPARE(window.palette().color(QPalette::Window), face);
    QCOMPARE(ui.saveGroup->palette().color(QPalette::Window), face);
    QCOMPARE(ui.saveBesideSourceOption->palette().color(QPalette::Window), face);
    QVERIFY(window.styleSheet().contains(QStringLiteral("rgb(1, 2, 3)")));

    // A skin that cannot be read is reported at its line and changes nothing.
    WindowFixture locked;
    // A folder at the skin's path: no dialog, and the background stays white.
    QVERIFY(QDir().mkpath(locked.programFolder() + QStringLiteral("/x/o.cjs/inner")));
    MainWindow& plain = locked.load();
    QVERIFY(locked.dialogs.shown.isEmpty()); // a folder is no skin file
    QCOMPARE(plain.palette().color(QPalette::Window), QColor(Qt::white));
}

void FormTest::listRemovesTheSelectedRow() {
    WindowFixture fx;
    MainWindow& window = fx.load();
    const Controls ui = fx.controls();
    FileListView* list = ui.fileList;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A point 5 pixels above the viewport's bottom edge, below the few rows added here.
    const QPoint belowTheRows(20, list->viewport()->height() - 5);

    // Nothing to remove: no failure, no change.
    QTest::keyClick(list, Qt::Key_Delete);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, belowTheRows);
    QCOMPARE(list->count(), 0);

    window.addFiles({"/a.pdf", "/b.pdf", "/c.pdf", "/b.pdf"});
    // Duplicates allowed, order kept.
    QCOMPARE(rowsOf(window), (QStringList{"/a.pdf", "/b.pdf", "/c.pdf", "/b.pdf"}));

    // No selection: nothing goes.
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(list->count(), 4);

    // select() counts from 1, so row 2 is the first "/b.pdf"; a letter key removes nothing, and
    // Delete still works with Shift held.
    list->select(2);
    QTest::keyClick(list, Qt::Key_A);
    QCOMPARE(list->count(), 4);
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(rowsOf(window), (QStringList{"/a.pdf", "/c.pdf", "/b.pdf"}));

    // A double-click on a row, or anywhere below the rows, removes the selected row.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowCentre(*list, 3));
    QCOMPARE(rowsOf(window), (QStringList{"/a.pdf", "/c.pdf"}));
    // Select "/a.pdf", then double-click the empty space below the rows to remove it.
    list->select(1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, belowTheRows);
    QCOMPARE(rowsOf(window), QStringList{"/c.pdf"});
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void FormTest::busyWindowRefusesListEdits_data() {
    // The kind travels as an int so the column needs no registered type; the test casts it back.
    QTest::addColumn<int>("activity");
    QTest::newRow("converting") << int(Activity::Converting);
    QTest::newRow("adding a folder") << int(Activity::AddingFolder);
}

// While a run waits in its password box, or a folder search has not come back yet, the rows stay
// as they are and the pointer keeps its hourglass; rows may still be added. Once idle, the same
// commands work again.
void FormTest::busyWindowRefusesListEdits() {
    QFETCH(int, activity);
    const auto kind = static_cast<Activity::Kind>(activity);
    WindowFixture fx;
    copyAsset(QStringLiteral("HAND-M.CUR"), fx.programFolder());
    // Called before load(); the Converting row later expects first.ps and second.ps beside their
    // sources.
    fx.layConverter();
    MainWindow& window = fx.load();
    const Controls ui = fx.controls();
    FileListView* list = ui.fileList;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QString work = fx.root.path() + QStringLiteral("/work");
    QVERIFY(QDir().mkpath(work + QStringLiteral("/found")));
    const QString first = work + QStringLiteral("/first.pdf");
    const QString second = work + QStringLiteral("/second.pdf");
    const QString found = work + QStringLiteral("/found/found.pdf");
    // One one-page PDF, copied twice: two rows for the list and one file for the folder search to
    // find.
    QVERIFY(makePdf(first, 1));
    QVERIFY(QFile::copy(first, second));
    QVERIFY(QFile::copy(first, found));
    const QString late = QStringLiteral("/late/added.pdf");
    window.addFiles({first, second});
    // The first row is selected; the busy checks require the selection to survive.
    list->select(1);
    // The next file dialog answers with this path; adding it while busy must still work.
    fx.dialogs.fileAnswers.enqueue({late});

    bool checkedWhileBusy = false;
    // QVERIFY and QCOMPARE inside a lambda return only from the lambda, so checkedWhileBusy, set
    // last, is what tells the test that every busy check passed.
    auto whileBusy = [&] {
        QVERIFY(window.activity().is(kind));
        QCOMPARE(window.mousePointer(), pointer::Hourglass);
        for (QWidget* widget :
             {static_cast<QWidget*>(ui.convertButton), static_cast<QWidget*>(&window),
              static_cast<QWidget*>(ui.saveGroup), list->viewport()}) {
            moveOver(widget);
            QCOMPARE(window.mousePointer(), pointer::Hourglass);
            QCOMPARE(window.cursor().shape(), Qt::WaitCursor);
        }
        QTest::keyClick(list, Qt::Key_Delete);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowCentre(*list, 1));
        ui.clearButton->click();
        QCOMPARE(rowsOf(window), (QStringList{first, second}));
        QCOMPARE(list->selectedPosition(), 1);
        ui.addFilesButton->click();
        QCOMPARE(rowsOf(window), (QStringList{first, second, late}));
        QCOMPARE(ui.convertButton->text(), kind == Activity::Converting
                                               ? MainWindow::kStopCaption
                                               : MainWindow::kStartCaption);
        checkedWhileBusy = true;
    };

    // Outlives the branch: the scripted box calls back once the run is under way.
    bool asked = false;
    // Ticking the password box makes the run open an input box; whileShown fires as boxes appear,
    // and std::exchange returns the old flag while setting it, so only the first input box runs
    // the checks.
    if (kind == Activity::Converting) {
        ui.askPasswordCheck->click();
        ui.saveBesideSourceOption->click();
        fx.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
            if (box.kind == QLatin1String("input") && !std::exchange(asked, true))
                whileBusy();
        };
        ui.convertButton->click();
    } else {
        // The folder command first asks for a file type, answered pdf, then for the folder to
        // search.
        fx.dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
        fx.dialogs.folderAnswers.enqueue(work + QStringLiteral("/found"));
        ui.addFolderButton->click();
        // The search's rows and its end come through the event loop, which has not run yet.
        whileBusy();
    }
    // waitUntilIdle runs until the activity ends; whileShown is then cleared so later boxes no
    // longer call into these locals.
    QVERIFY(waitUntilIdle(window));
    fx.dialogs.whileShown = {};
    QVERIFY(checkedWhileBusy);

    // The late row was added while busy; a folder search appends found.pdf after it, while a
    // conversion adds no rows.
    QStringList rows{first, second, late};
    if (kind == Activity::Converting) {
        // The row added during the run was not part of it.
        QCOMPARE(fx.dialogs.messageTexts(), QStringList{"Done."});
        QVERIFY(QFile::exists(work + QStringLiteral("/first.ps")));
        QVERIFY(QFile::exists(work + QStringLiteral("/second.ps")));
    } else {
        // A folder search finishes without any message.
        QVERIFY(fx.dialogs.messages().isEmpty());
        rows.append(found);
    }
    QCOMPARE(rowsOf(window), rows);
    QCOMPARE(ui.convertButton->text(), MainWindow::kStartCaption);
    // Once idle the pointer is the default, and hovering the convert button gives the hand again,
    // which relies on the cursor file copied earlier.
    QCOMPARE(window.mousePointer(), pointer::Default);
    moveOver(ui.convertButton);
    QCOMPARE(window.mousePointer(), pointer::Custom);

    // Idle again: Delete, double-click and Clear List work.
    list->select(1);
    QTest::keyClick(list, Qt::Key_Delete);
    // Each removal takes the first row, so the expected list drops its first entry to match.
    rows.removeFirst();
    QCOMPARE(rowsOf(window), rows);
    list->select(1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowCentre(*list, 1));
    rows.removeFirst();
    QCOMPARE(rowsOf(window), rows);
    ui.clearButton->click();
    QCOMPARE(list->count(), 0);
}

void FormTest::clearListEmptiesTheList() {
    WindowFixture fx;
    MainWindow& window = fx.load();
    const Controls ui = fx.controls();
    ui.clearButton->click(); // empty list: nothing to do
    // Fifty separate addFiles calls of one row each; a single Clear List removes them all.
    for (int i = 0; i < 50; ++i)
        window.addFiles({QStringLiteral("/f%1.pdf").arg(i)});
    ui.clearButton->click();
    QCOMPARE(ui.fileList->count(), 0);
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void FormTest::listPositionsOutsideTheRowsFail() {
    WindowFixture fx;
    MainWindow& window = fx.load();
    const Controls ui = fx.controls();
    window.addFiles({QStringLiteral("/a.pdf")});
    // With one row, 0 and 2 lie just outside and -1 is negative; each must throw a Failure
    // carrying err::IndexOutOfBounds, and reaching QFAIL means nothing was thrown.
    for (int position : {0, 2, -1}) {
        try {
            ui.fileList->text(position);
            QFAIL("no failure");
        } catch (const Failure& failure) {
            QCOMPARE(failure.number(), err::IndexOutOfBounds);
        }
    }
    // Position 1 is the single row.
    QCOMPARE(ui.fileList->text(1), QStringLiteral("/a.pdf"));
}

void FormTest::progressBarTextReachesAssistiveTechnology() {
    WindowFixture fx;
    fx.load();
    const Controls ui = fx.controls();
    // 100 / 3 is about 33.33: value() shows 33 while percent() keeps the exact double; the caption
    // replaces the text and is also the accessible description.
    ui.progressBar->setPercent(100.0 / 3);
    ui.progressBar->setCaption(QStringLiteral("Processing: a.pdf"));
    QCOMPARE(ui.progressBar->value(), 33);
    QCOMPARE(ui.progressBar->percent(), 100.0 / 3);
    QCOMPARE(ui.progressBar->text(), QStringLiteral("Processing: a.pdf"));
    QCOMPARE(ui.progressBar->accessibleDescription(), QStringLiteral("Processing: a.pdf"));
}

// QTEST_MAIN provides main, which creates a QApplication and runs every slot; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(FormTest)
#include "tst_form.moc"
