/*
 * Tests the main window's output-options row and the options dialog it opens, by driving real Qt
 * widgets with simulated clicks and keys. Each test builds a WindowFixture, often seeds its
 * settings file first, loads the window and opens the dialog through openOptions. It then acts on
 * controls found by object name through named, and checks the stored settings, the summary label's
 * text and tooltip, and the dialog's options against each other. The only state the helpers share
 * is testHome, which initTestCase must create and point HOME and XDG_CONFIG_HOME at before any
 * test runs. Several tests also check that fx.dialogs.shown stays empty, meaning no scripted
 * dialog box came up.
 */
#include "app/OptionsDialog.h"
#include "app/ProgressBar.h"
#include "convert/OutputOptions.h"
#include "filelist/FileListView.h"
#include "support/PdfMaker.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>

using namespace orvane;
using namespace orvane::test;

namespace {

// The summary for a file with no readable choices. Tests compare against it to show that an
// untouched file, a page range behind "All pages", or garbage values all read as the defaults.
const QString kDefaultSummary = QStringLiteral("Level 2 · each page's own size · all pages");

// A home of the test's own, whatever the machine's home holds.
QTemporaryDir& testHome() {
    // A function-local static is made on the first call and kept for the whole run, so the paths
    // put into the environment in initTestCase keep naming a folder that exists.
    static QTemporaryDir home;
    return home;
}

// findChild searches all descendants. A missing name ends the whole run through qFatal instead of
// returning null, so callers use the result without checking it.
template <typename T> T* named(const QWidget* parent, const QString& name) {
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("No control named %s", qPrintable(name));
    return found;
}

QPushButton* optionsButton(const MainWindow& window) {
    return named<QPushButton>(&window, QStringLiteral("optionsButton"));
}

QLabel* summaryLabel(const MainWindow& window) {
    return named<QLabel>(&window, QStringLiteral("optionsSummary"));
}

// The summary as the label shows it: the whole line when it fits, cut with "…" when not.
QString shownSummary(const MainWindow& window, const QString& summary) {
    // The expected text is computed with the label's own font and current width. A summary that
    // fits comes back unchanged, and a long one comes back cut at the right with an ellipsis, so
    // one comparison covers both cases.
    const QLabel* label = summaryLabel(window);
    return label->fontMetrics().elidedText(summary, Qt::ElideRight, label->width());
}

// The stored options written as one line, as the window's summary shows them.
QString storedSummary(const WindowFixture& fx) {
    // Reads the settings afresh from the fixture's config folder on each call, so the result
    // follows the file and not what the window has cached.
    return optionsSummary(readOutputOptions(Settings(fx.configFolder())));
}

// Shows the window and opens the options with a click on the real button.
OptionsDialog* openOptions(WindowFixture& fx) {
    MainWindow& window = fx.window();
    // The window is shown only once. Later calls reuse it, because a window already exposed needs
    // no second wait.
    if (!window.isVisible()) {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return nullptr;
    }
    QTest::mouseClick(optionsButton(window), Qt::LeftButton);
    // A dialog closed before is deleted only once the event loop comes round.
    OptionsDialog* dialog = nullptr;
    // All children are scanned and the last visible one is kept. A hidden dialog still waiting for
    // deferred deletion can still be a child, so picking the first child could return the wrong
    // one.
    for (OptionsDialog* each : window.findChildren<OptionsDialog*>())
        if (each->isVisible())
            dialog = each;
    // Returns null instead of failing here, so each caller's QVERIFY reports the failure in the
    // test that called it.
    if (!dialog || !QTest::qWaitForWindowExposed(dialog))
        return nullptr;
    return dialog;
}

QPushButton* closeButton(const OptionsDialog* dialog) {
    // button() gives null if the box named "buttons" holds no Close button.
    return named<QDialogButtonBox>(dialog, QStringLiteral("buttons"))
        ->button(QDialogButtonBox::Close);
}

// The options as the dialog's controls show them, read off the controls one by one.
struct Shown {
    QString level;
    bool separable;
    QString paper;
    bool expand, expandEnabled;
    bool center, centerEnabled;
    bool allPages;
    int firstPage, lastPage;
    bool spinsEnabled;
    bool duplex, eps;
    int resolution;
    bool keepSubFolders;
    QString existing;
};

Shown shownIn(const OptionsDialog* d) {
    const auto* expand = named<QCheckBox>(d, QStringLiteral("expandCheck"));
    const auto* center = named<QCheckBox>(d, QStringLiteral("centerCheck"));
    const auto* first = named<QSpinBox>(d, QStringLiteral("firstPageSpin"));
    const auto* last = named<QSpinBox>(d, QStringLiteral("lastPageSpin"));
    // Gets the object name of each checked radio among the three, joined together. One checked
    // radio yields just its name, and none or two yield something that matches no single name.
    QString existing;
    for (const char* name : {"replaceOption", "skipNewerOption", "numberOption"})
        if (named<QRadioButton>(d, QLatin1String(name))->isChecked())
            existing += QLatin1String(name);
    // The braced list fills Shown in field order, so its entries must follow the struct's
    // declaration order exactly.
    return {named<QComboBox>(d, QStringLiteral("levelCombo"))->currentText(),
            named<QCheckBox>(d, QStringLiteral("separableCheck"))->isChecked(),
            named<QComboBox>(d, QStringLiteral("paperCombo"))->currentText(),
            expand->isChecked(),
            expand->isEnabled(),
            center->isChecked(),
            center->isEnabled(),
            named<QRadioButton>(d, QStringLiteral("allPagesOption"))->isChecked(),
            first->value(),
            last->value(),
            first->isEnabled() && last->isEnabled(),
            named<QCheckBox>(d, QStringLiteral("duplexCheck"))->isChecked(),
            named<QCheckBox>(d, QStringLiteral("epsCheck"))->isChecked(),
            named<QSpinBox>(d, QStringLiteral("resolutionSpin"))->value(),
            named<QCheckBox>(d, QStringLiteral("keepSubFoldersCheck"))->isChecked(),
            existing};
}

// Replaces what a spin box holds by typing, as the user does.
void typeInto(QSpinBox* spin, const QString& text) {
    // The focus and the selection come first, so the typed characters replace the whole value
    // instead of being inserted into it. keyClicks sends one key at a time, so the dialog sees
    // every intermediate value.
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, text);
}

} // namespace

// Qt Test runs each private slot as a test function, in declaration order. A slot ending in _data
// supplies the rows for the slot of the same name without that suffix.
class OptionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rowSitsUnderTheDesignedForm();
    void optionsButtonOpensTheDialog();
    void openingStoresNothing();
    void eachChoiceIsStoredAtOnce_data();
    void eachChoiceIsStoredAtOnce();
    void storedChoicesAreShown();
    void garbageShowsTheDefaults_data();
    void garbageShowsTheDefaults();
    void fixedPaperEnablesExpandAndCentre();
    void pageRangeIsRememberedWhileAllPagesAreChosen();
    void pageRangeStaysValidAsInPrintDialogs_data();
    void pageRangeStaysValidAsInPrintDialogs();
    void dialogIsKeyboardReachable();
    void everyControlIsNamed();
    void closingRefreshesTheSummary();
    void longSummaryIsCutButWholeForAssistiveTools();
    void optionsButtonIsOffDuringARun();
    void browseStartsAtTheTypedFolderAndStoresTheChoice_data();
    void browseStartsAtTheTypedFolderAndStoresTheChoice();
};

// Runs once before the first test. It points HOME at the temporary folder, which has a Desktop
// folder, and XDG_CONFIG_HOME at a .config folder inside it, so code that resolves paths from
// these lands inside the temporary folder.
void OptionsTest::initTestCase() {
    QVERIFY(testHome().isValid());
    QVERIFY(QDir(testHome().path()).mkpath(QStringLiteral("Desktop")));
    qputenv("HOME", QFile::encodeName(testHome().path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(testHome().filePath(QStringLiteral(".config"))));
}

// The designed form stays as it was (tst_form checks every control); the row takes the room
// below the progress bar, at most 40 pixels more.
void OptionsTest::rowSitsUnderTheDesignedForm() {
    WindowFixture fx;
    MainWindow& window = fx.load();
    const Controls ui = fx.controls();
    QLabel* summary = summaryLabel(window);
    QPushButton* button = optionsButton(window);

    // Integer division gives 536 by 499. The window must keep that width exactly and add between 1
    // and 40 pixels of height.
    const QSize designed(8040 / 15, 7485 / 15);
    QCOMPARE(window.width(), designed.width());
    QVERIFY(window.height() > designed.height());
    QVERIFY(window.height() - designed.height() <= 40);
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(window.minimumSize(), window.maximumSize());

    const QRect bar = ui.progressBar->geometry();
    // Both pointers are cast to QWidget* so that the initializer list has a single element type.
    for (QWidget* control : {static_cast<QWidget*>(summary), static_cast<QWidget*>(button)}) {
        QVERIFY(control->geometry().top() >= designed.height());
        QVERIFY(control->geometry().bottom() < window.height());
        QCOMPARE(control->parentWidget(), &window);
    }
    // The summary and the button share a top edge. The summary starts at the progress bar's left
    // edge, the button ends at the bar's right edge, and the summary stops before the button
    // begins.
    QCOMPARE(summary->geometry().top(), button->geometry().top());
    QCOMPARE(summary->x(), bar.x());
    QCOMPARE(button->geometry().right(), bar.right());
    QVERIFY(summary->geometry().right() < button->x());
    QCOMPARE(button->height(), ui.convertButton->height());
    QCOMPARE(button->text(), QStringLiteral("Options…"));
    QCOMPARE(button->font(), ui.convertButton->font());
    // The button's caption fits it.
    QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) < button->width() - 8);
    QCOMPARE(summary->text(), kDefaultSummary);
    QCOMPARE(summary->textFormat(), Qt::PlainText);
    QVERIFY(fx.dialogs.shown.isEmpty());

    // Tab reaches the button after the last designed stop, the save option group.
    window.showCentered();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ui.saveToFolderOption->setFocus();
    // QTRY_COMPARE polls, because focus may only arrive after the newly shown window is activated.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ui.saveToFolderOption));
    QTest::keyClick(ui.saveToFolderOption, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
    QTest::keyClick(button, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ui.saveToFolderOption));
}

void OptionsTest::optionsButtonOpensTheDialog() {
    WindowFixture fx;
    MainWindow& window = fx.load();
    // QPointer becomes null once the dialog is deleted, which lets the later checks tell deletion
    // apart from hiding.
    QPointer<OptionsDialog> dialog = openOptions(fx);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Output Options"));
    QCOMPARE(dialog->parentWidget(), &window);
    // Window-modal and without an event loop of its own: the click has returned already.
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QVERIFY(fx.dialogs.shown.isEmpty());
    const auto* buttons = named<QDialogButtonBox>(dialog, QStringLiteral("buttons"));
    // Exactly one button, the Close button, so there is no OK or Cancel and no separate apply
    // step.
    QCOMPARE(buttons->buttons().size(), 1);

    QTest::mouseClick(closeButton(dialog), Qt::LeftButton);
    // A click on Close hides the dialog at once. Deletion is deferred, so the next line waits for
    // it.
    QVERIFY(!dialog || !dialog->isVisible());
    QTRY_VERIFY(!dialog); // gone, not merely hidden

    // Esc closes it too.
    dialog = openOptions(fx);
    QVERIFY(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!dialog);

    // A second click while it is open brings up the same dialog, not another one.
    dialog = openOptions(fx);
    QVERIFY(dialog);
    // Polled, because dialogs closed earlier in this test may still await deferred deletion, and
    // the count only reaches one once they are gone.
    QTRY_COMPARE(window.findChildren<OptionsDialog*>().size(), 1);
    // A direct click() while the dialog is open must reuse that dialog and not add a second child.
    optionsButton(window)->click();
    QCOMPARE(window.findChildren<OptionsDialog*>().size(), 1);
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void OptionsTest::openingStoresNothing() {
    WindowFixture fx;
    fx.load();
    // The raw bytes are compared before and after an open and a close. storedContains then
    // confirms that no default was written out for the level or the page choice.
    QFile file(fx.settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    OptionsDialog* dialog = openOptions(fx);
    QVERIFY(dialog);
    QTest::mouseClick(closeButton(dialog), Qt::LeftButton);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QVERIFY(!fx.storedContains(Settings::kLevel));
    QVERIFY(!fx.storedContains(Settings::kAllPages));
}

void OptionsTest::eachChoiceIsStoredAtOnce_data() {
    // Each row seeds a settings file, acts on one control, and names the key and the raw value the
    // file must then hold, along with the summary expected afterwards.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("control");
    // "choose <item>" for a combo, "click" for a check box or an option, "type <text>" for a
    // spin box.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("summary");

    // A file holding only the group header, so every option starts at its default.
    const QByteArray none("[Orvane]\n");
    const QString level = QStringLiteral("Level 2 · ");
    const QString own = QStringLiteral("each page's own size · all pages");
    QTest::newRow("level 1") << none << "levelCombo"
                             << "choose Level 1" << Settings::kLevel << "1"
                             << "Level 1 · " + own;
    QTest::newRow("level 3") << none << "levelCombo"
                             << "choose Level 3" << Settings::kLevel << "3"
                             << "Level 3 · " + own;
    // The stored level is a digit with an optional "sep" suffix. Choosing Level 2 from a stored 3
    // must write "2" back, even though 2 is the default.
    QTest::newRow("level 2 from 3") << QByteArray("[Orvane]\nPostScriptLevel=3\n") << "levelCombo"
                                    << "choose Level 2" << Settings::kLevel << "2" << level + own;
    QTest::newRow("separable") << none << "separableCheck"
                               << "click" << Settings::kLevel << "2sep"
                               << "Level 2 separable · " + own;
    // Unchecking separable removes only the suffix: "1sep" becomes "1".
    QTest::newRow("separable off")
        << QByteArray("[Orvane]\nPostScriptLevel=1sep\n") << "separableCheck"
        << "click" << Settings::kLevel << "1"
        << "Level 1 · " + own;
    // Changing the level keeps the suffix: "1sep" becomes "3sep".
    QTest::newRow("level 3 keeps separable")
        << QByteArray("[Orvane]\nPostScriptLevel=1sep\n") << "levelCombo"
        << "choose Level 3" << Settings::kLevel << "3sep"
        << "Level 3 separable · " + own;
    // The paper values stored are "match" for the first page's size, "each" for each page's own
    // size, or the paper's name.
    QTest::newRow("paper first page") << none << "paperCombo"
                                      << "choose Size of the first page" << Settings::kPaper
                                      << "match" << level + "first page's size · all pages";
    QTest::newRow("paper A4") << none << "paperCombo"
                              << "choose A4" << Settings::kPaper << "A4"
                              << level + "A4 · all pages";
    QTest::newRow("paper Letter") << none << "paperCombo"
                                  << "choose Letter" << Settings::kPaper << "Letter"
                                  << level + "Letter · all pages";
    QTest::newRow("paper Legal") << none << "paperCombo"
                                 << "choose Legal" << Settings::kPaper << "Legal"
                                 << level + "Legal · all pages";
    QTest::newRow("paper A3") << none << "paperCombo"
                              << "choose A3" << Settings::kPaper << "A3"
                              << level + "A3 · all pages";
    QTest::newRow("paper back to each page")
        << QByteArray("[Orvane]\nPaper=A3\n") << "paperCombo"
        << "choose Each page's own size" << Settings::kPaper << "each" << level + own;
    // Expand starts from A4 so that the check box is enabled. The summary does not mention
    // expanding.
    QTest::newRow("expand") << QByteArray("[Orvane]\nPaper=A4\n") << "expandCheck"
                            << "click" << Settings::kExpand << "1" << level + "A4 · all pages";
    // Centring is on by default, so one click stores "0". Letter is stored so that the check box
    // is enabled.
    QTest::newRow("centre off") << QByteArray("[Orvane]\nPaper=Letter\n") << "centerCheck"
                                << "click" << Settings::kCenter << "0"
                                << level + "Letter · all pages";
    // With the default range the summary reads "page 1", the singular form used when the first and
    // last pages are the same.
    QTest::newRow("page range") << none << "pageRangeOption"
                                << "click" << Settings::kAllPages << "0"
                                << level + "each page's own size · page 1";
    QTest::newRow("all pages") << QByteArray("[Orvane]\nAllPages=0\nFirstPage=2\nLastPage=5\n")
                               << "allPagesOption"
                               << "click" << Settings::kAllPages << "1" << level + own;
    // Typing "12" goes through "1" then "12". Both stay at or below 50, so the last page is left
    // alone and the result is 12–50.
    QTest::newRow("first page") << QByteArray("[Orvane]\nAllPages=0\nFirstPage=2\nLastPage=50\n")
                                << "firstPageSpin"
                                << "type 12" << Settings::kFirstPage << "12"
                                << level + "each page's own size · pages 12–50";
    QTest::newRow("last page") << QByteArray("[Orvane]\nAllPages=0\nFirstPage=2\nLastPage=5\n")
                               << "lastPageSpin"
                               << "type 30" << Settings::kLastPage << "30"
                               << level + "each page's own size · pages 2–30";
    QTest::newRow("duplex") << none << "duplexCheck"
                            << "click" << Settings::kDuplex << "1" << level + own + " · duplex";
    QTest::newRow("eps") << none << "epsCheck"
                         << "click" << Settings::kEps << "1" << level + own + " · EPS per page";
    // Resolution changes are stored but never appear in the summary.
    QTest::newRow("resolution") << none << "resolutionSpin"
                                << "type 1200" << Settings::kResolution << "1200" << level + own;
    // 36 is typed as the row named lowest resolution, and it must be accepted and stored.
    QTest::newRow("lowest resolution") << none << "resolutionSpin"
                                       << "type 36" << Settings::kResolution << "36" << level + own;
    QTest::newRow("keep sub-folders")
        << none << "keepSubFoldersCheck"
        << "click" << Settings::kKeepSubFolders << "1" << level + own + " · sub-folders kept";
    QTest::newRow("skip newer") << none << "skipNewerOption"
                                << "click" << Settings::kExistingResults << "skip"
                                << level + own + " · newer results skipped";
    QTest::newRow("number") << none << "numberOption"
                            << "click" << Settings::kExistingResults << "number"
                            << level + own + " · existing results kept";
    QTest::newRow("replace") << QByteArray("[Orvane]\nExistingResults=number\n") << "replaceOption"
                             << "click" << Settings::kExistingResults << "replace" << level + own;
}

// Each change reaches the file while the dialog is still open, and the window's summary with it.
void OptionsTest::eachChoiceIsStoredAtOnce() {
    QFETCH(QByteArray, file);
    QFETCH(QString, control);
    QFETCH(QString, action);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, summary);
    WindowFixture fx;
    fx.writeSettingsFile(file);
    MainWindow& window = fx.load();
    OptionsDialog* dialog = openOptions(fx);
    QVERIFY(dialog);
    // The stored value must differ before the action, so that the later equality shows the action
    // wrote it.
    QVERIFY(fx.stored(key) != stored);

    QWidget* widget = named<QWidget>(dialog, control);
    QVERIFY(widget->isEnabled());
    if (action == QLatin1String("click")) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        QVERIFY(button);
        // The click is 6 pixels from the left edge and halfway down, which keeps it on the
        // indicator whatever width the layout gives the control.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    } else if (action.startsWith(QLatin1String("choose "))) {
        auto* combo = qobject_cast<QComboBox*>(widget);
        QVERIFY(combo);
        // mid(7) removes "choose ". findText needs an exact match and returns -1 when there is
        // none.
        const int item = combo->findText(action.mid(7));
        QVERIFY(item >= 0);
        // Down and Up on the closed combo step through its items, as the keyboard does.
        combo->setFocus();
        // Each key moves one item. Going from index 0 to item 2 sends Down twice, and each step is
        // a real change of index that the dialog handles.
        while (combo->currentIndex() != item)
            QTest::keyClick(combo, item > combo->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
    } else if (action.startsWith(QLatin1String("type "))) {
        auto* spin = qobject_cast<QSpinBox*>(widget);
        QVERIFY(spin);
        // mid(5) removes "type ".
        typeInto(spin, action.mid(5));
    } else {
        QFAIL("unknown action");
    }

    // The dialog is still open, so storing does not wait for it to close.
    QVERIFY(dialog->isVisible());
    // The file, a fresh read of it, the label's text and tooltip, and the dialog's own options
    // must all give the same summary.
    QCOMPARE(fx.stored(key), stored);
    QCOMPARE(storedSummary(fx), summary);
    QCOMPARE(summaryLabel(window)->text(), shownSummary(window, summary));
    QCOMPARE(summaryLabel(window)->toolTip(), summary);
    QCOMPARE(optionsSummary(dialog->options()), summary);
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void OptionsTest::storedChoicesAreShown() {
    WindowFixture fx;
    // "legal" in lowercase and "Duplex=True" are accepted, as the expected "Legal" and "duplex" in
    // the summary show.
    fx.writeSettingsFile("[Orvane]\nPostScriptLevel=3sep\nPaper=legal\nExpandPages=1\n"
                         "CenterPages=0\nAllPages=0\nFirstPage=3\nLastPage=8\nDuplex=True\n"
                         "EPS=1\nResolution=1200\nKeepSubFolders=1\nExistingResults=skip\n");
    MainWindow& window = fx.load();
    const QString summary = QStringLiteral("Level 3 separable · Legal · pages 3–8 · duplex · EPS "
                                           "per page · sub-folders kept · newer results skipped");
    QCOMPARE(summaryLabel(window)->toolTip(), summary);
    QCOMPARE(summaryLabel(window)->text(), shownSummary(window, summary));
    OptionsDialog* dialog = openOptions(fx);
    QVERIFY(dialog);
    const Shown shown = shownIn(dialog);
    QCOMPARE(shown.level, QStringLiteral("Level 3"));
    QVERIFY(shown.separable);
    QCOMPARE(shown.paper, QStringLiteral("Legal"));
    QVERIFY(shown.expand && shown.expandEnabled);
    QVERIFY(!shown.center && shown.centerEnabled);
    QVERIFY(!shown.allPages);
    QCOMPARE(shown.firstPage, 3);
    QCOMPARE(shown.lastPage, 8);
    QVERIFY(shown.spinsEnabled);
    QVERIFY(shown.duplex);
    QVERIFY(shown.eps);
    QCOMPARE(shown.resolution, 1200);
    QVERIFY(shown.keepSubFolders);
    QCOMPARE(shown.existing, QStringLiteral("skipNewerOption"));
    // The dialog's options must equal a fresh read of the file, so nothing is changed on the way
    // into the controls.
    QCOMPARE(dialog->options(), readOutputOptions(Settings(fx.configFolder())));
}

void OptionsTest::garbageShowsTheDefaults_data() {
    QTest::addColumn<QByteArray>("file");
    // Every key holds a word where a number, a boolean or a known name is expected.
    QTest::newRow("words") << QByteArray(
        "[Orvane]\nPostScriptLevel=high\nPaper=B5\nExpandPages=maybe\nCenterPages=sure\n"
        "AllPages=some\nFirstPage=one\nLastPage=two\nDuplex=yes\nEPS=no\nResolution=fine\n"
        "KeepSubFolders=keep\nExistingResults=overwrite\n");
    // AllPages=0 can be read here, yet the test expects all pages. A page range that cannot be
    // used therefore sends the whole page choice back to its default.
    QTest::newRow("numbers out of range")
        << QByteArray("[Orvane]\nPostScriptLevel=4\nPaper=7\nAllPages=0\nFirstPage=0\nLastPage=-3\n"
                      "Resolution=5000\nExistingResults=2\n");
    QTest::newRow("empty values") << QByteArray(
        "[Orvane]\nPostScriptLevel=\nPaper=\nExpandPages=\nCenterPages=\n"
        "AllPages=\nFirstPage=\nLastPage=\nDuplex=\nEPS=\nResolution=\n"
        "KeepSubFolders=\nExistingResults=\n");
    QTest::newRow("fractions and huge numbers")
        << QByteArray("[Orvane]\nAllPages=0\nFirstPage=1.5\nLastPage=99999999999\n"
                      "Resolution=300.5\nDuplex=1e999\n");
    // A range whose last page comes before its first is treated as unusable in the same way.
    QTest::newRow("last page before the first")
        << QByteArray("[Orvane]\nAllPages=0\nFirstPage=9\nLastPage=3\n");
}

// Keys added since the first release never stop the program: anything unreadable is its default,
// told to no one, and stays in the file until the user chooses something.
void OptionsTest::garbageShowsTheDefaults() {
    QFETCH(QByteArray, file);
    WindowFixture fx;
    fx.writeSettingsFile(file);
    MainWindow& window = fx.load();
    QVERIFY(fx.dialogs.shown.isEmpty());
    QCOMPARE(summaryLabel(window)->text(), kDefaultSummary);
    OptionsDialog* dialog = openOptions(fx);
    QVERIFY(dialog);
    // The dialog's options must equal a default-constructed OutputOptions, with no field keeping a
    // stray value.
    QCOMPARE(dialog->options(), OutputOptions());
    const Shown shown = shownIn(dialog);
    QCOMPARE(shown.level, QStringLiteral("Level 2"));
    QVERIFY(!shown.separable);
    QCOMPARE(shown.paper, QStringLiteral("Each page's own size"));
    QVERIFY(!shown.expand && !shown.expandEnabled);
    QVERIFY(shown.center && !shown.centerEnabled);
    QVERIFY(shown.allPages);
    QVERIFY(!shown.spinsEnabled);
    // Only a valid range is required here, not particular numbers, since the defaults behind "All
    // pages" are not fixed by this check.
    QVERIFY(shown.firstPage >= 1 && shown.firstPage <= shown.lastPage);
    QVERIFY(!shown.duplex);
    QVERIFY(!shown.eps);
    QCOMPARE(shown.resolution, 300);
    QVERIFY(!shown.keepSubFolders);
    QCOMPARE(shown.existing, QStringLiteral("replaceOption"));
    QTest::mouseClick(closeButton(dialog), Qt::LeftButton);
    QVERIFY(fx.dialogs.shown.isEmpty());

    // Looking changed nothing; the first choice stores the whole state the dialog shows.
    const QList<QByteArray> lines = file.trimmed().split('\n').mid(1);
    for (const QByteArray& line : lines) {
        const QString key = QString::fromLatin1(line.left(line.indexOf('=')));
        QCOMPARE(fx.stored(key), QString::fromLatin1(line.mid(line.indexOf('=') + 1)));
    }
    dialog = openOptions(fx);
    QVERIFY(dialog);
    // The click at (6, 6) lands on the check box's indicator.
    QTest::mouseClick(named<QCheckBox>(dialog, QStringLiteral("duplexCheck")), Qt::LeftButton, {},
                      QPoint(6, 6));
    OutputOptions expected;
    expected.postScript.duplex = true;
    QCOMPARE(readOutputOptions(Settings(fx.configFolder())), expected);
    // The first choice rewrote the garbage in other keys with the defaults shown: "2", "300" and
    // "replace".
    QCOMPARE(fx.stored(Settings::kLevel), QStringLiteral("2"));
    QCOMPARE(fx.stored(Settings::kResolution), QStringLiteral("300"));
    QCOMPARE(fx.stored(Settings::kExistingResults), QStringLiteral("replace"));
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void OptionsTest::fixedPaperEnablesExpandAndCentre() {
    WindowFixture fx;
    fx.load();
    OptionsDialog* dialog = openOptions(fx);
    QVERIFY(dialog);
    auto* paper = named<QComboBox>(dialog, QStringLiteral("paperCombo"));
    auto* expand = named<QCheckBox>(dialog, QStringLiteral("expandCheck"));
    auto* center = named<QCheckBox>(dialog, QStringLiteral("centerCheck"));
    // Six papers. The loop expects that only item 0, each page's own size, disables expand and
    // centre. setCurrentIndex alone is enough to change them.
    QCOMPARE(paper->count(), 6);
    for (int item = 0; item < paper->count(); ++item) {
        paper->setCurrentIndex(item);
        const bool fixed = item != 0;
        QCOMPARE(expand->isEnabled(), fixed);
        QCOMPARE(center->isEnabled(), fixed);
    }
    paper->setCurrentIndex(0);
    QVERIFY(!expand->isEnabled());
    // A disabled choice keeps its value and gives it back with a fixed paper.
    QVERIFY(center->isChecked());
    // Index 2 is one of the fixed papers. Centre is turned off there, and after going back to item
    // 0 it is still unchecked and still stored as "0".
    paper->setCurrentIndex(2);
    center->click();
    paper->setCurrentIndex(0);
    QVERIFY(!center->isChecked());
    QCOMPARE(fx.stored(Settings::kCenter), QStringLiteral("0"));
}

// The range chosen last stays in the file while "All pages" is chosen and comes back with the
// range option.
void OptionsTest::pageRangeIsRememberedWhileAllPagesAreChosen() {
    WindowFixture fx;
    fx.writeSettingsFile("[Orvane]\nAllPages=1\nFirstPage=4\nLastPage=9\n");
    MainWindow& window = fx.load();
    // "All pages" is stored, so the summary ignores the stored range 4–9.
    QCOMPARE(summaryLabel(window)->text(), kDefaultSummary);
    OptionsDialog* dialog = openOptions(fx);
    QVERIFY(dialog);
    auto* first = named<QSpinBox>(dialog, QStringLiteral("firstPageSpin"));
    auto* last = named<QSpinBox>(dialog, QStringLiteral("lastPageSpin"));
    QCOMPARE(first->value(), 4);
    QCOMPARE(last->value(), 9);
    QVERIFY(!first->isEnabled());
    QVERIFY(!last->isEnabled());

    // Choosing the range option brings back 4–9 from the file and enables both spin boxes.
    named<QRadioButton>(dialog, QStringLiteral("pageRangeOption"))->click();
    QVERIFY(first->isEnabled());
    QVERIFY(last->isEnabled());
    QCOMPARE(fx.stored(Settings::kAllPages), QStringLiteral("0"));
    QCOMPARE(summaryLabel(window)->text(),
             QStringLiteral("Level 2 · each page's own size · pages 4–9"));

    // The last page becomes 6. Choosing all pages afterwards must keep 4 and 6 in the file, as the
    // next lines check.
    typeInto(last, QStringLiteral("6"));
    named<QRadioButton>(dialog, QStringLiteral("allPagesOption"))->click();
    QVERIFY(!first->isEnabled());
    QCOMPARE(fx.stored(Settings::kAllPages), QStringLiteral("1"));
    QCOMPARE(fx.stored(Settings::kFirstPage), QStringLiteral("4"));
    QCOMPARE(fx.stored(Settings::kLastPage), QStringLiteral("6"));
    QCOMPARE(summaryLabel(window)->text(), kDefaultSummary);

    // A new dialog shows the remembered range again.
    QTest::mouseClick(closeButton(dialog), Qt::LeftButton);
    // Waits for the closed dialog to be deleted, so the next dialog is a new one built from the
    // file.
    QTRY_VERIFY(!window.findChild<OptionsDialog*>());
    dialog = openOptions(fx);
    QVERIFY(dialog);
    QCOMPARE(named<QSpinBox>(dialog, QStringLiteral("firstPageSpin"))->value(), 4);
    QCOMPARE(named<QSpinBox>(dialog, QStringLiteral("lastPageSpin"))->value(), 6);
}

void OptionsTest::pageRangeStaysValidAsInPrintDialogs_data() {
    // Each row seeds a range, types into one box and optionally presses a key. It then names the
    // range expected after the box is left.
    QTest::addColumn<int>("storedFirst");
    QTest::addColumn<int>("storedLast");
    QTest::addColumn<QString>("box"); // "first" or "last"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key"); // pressed after typing; 0: none
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    const int none = 0;
    QTest::newRow("first typed beyond the last pushes it along") << 1 << 1 << "first"
                                                                 << "5" << none << 5 << 5;
    // Typing "1" first gives 1–1, and "12" then pushes the last page up to 12.
    QTest::newRow("first typed in two digits beyond the last") << 1 << 1 << "first"
                                                               << "12" << none << 12 << 12;
    QTest::newRow("first typed below the last leaves it") << 3 << 8 << "first"
                                                          << "2" << none << 2 << 8;
    QTest::newRow("last typed below the first pulls it down") << 5 << 9 << "last"
                                                              << "3" << none << 3 << 3;
    // The brief "1" must not drag the first page down. The result is still 5–12.
    QTest::newRow("last typed in digits whose first is below the first") << 5 << 9 << "last"
                                                                         << "12" << none << 5 << 12;
    // "15" pushes the last page to 15. Backspace leaves "1", and the expected 1–4 shows the last
    // page returning to 4 once the first page backs off.
    QTest::newRow("first typed beyond, then backed off")
        << 2 << 4 << "first"
        << "15" << int(Qt::Key_Backspace) << 1 << 4;
    // Up on the first page when it equals the last moves both together, from 3–3 to 4–4. Down on
    // the last does the mirror, from 3–3 to 2–2, and stops at page 1.
    QTest::newRow("up on the first at the last") << 3 << 3 << "first"
                                                 << "" << int(Qt::Key_Up) << 4 << 4;
    QTest::newRow("down on the last at the first") << 3 << 3 << "last"
                                                   << "" << int(Qt::Key_Down) << 2 << 2;
    QTest::newRow("down on the last at page 1") << 1 << 1 << "last"
                                                << "" << int(Qt::Key_Down) << 1 << 1;
    // The highest page is accepted when typed, and Up beyond it changes nothing.
    QTest::newRow("the highest page, and up from there")
        << 1 << 1 << "first" << QString::number(PostScriptOptions::kHighestPage) << int(Qt::Key_Up)
        << PostScriptOptions::kHighestPage << PostScriptOptions::kHighestPage;
    // Typing 0 leaves the stored range 2–6 unchanged.
    QTest::newRow("page 0 is not taken") << 2 << 6 << "first"
                                         << "0" << none << 2 << 6;
}

// Whatever is typed or stepped, the stored range is whole after every key: the other box follows.
void OptionsTest::pageRangeStaysValidAsInPrintDialogs() {
    QFETCH(int, storedFirst);
    QFETCH(int, storedLast);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, first);
    QFETCH(int, last);
    WindowFixture fx;
    // The arg calls put the seeded first and last pages into the file, for example AllPages=0,
    // FirstPage=5, LastPage=9.
    fx.writeSettingsFile(QStringLiteral("[Orvane]\nAllPages=0\nFirstPage=%1\nLastPage=%2\n")
                             .arg(storedFirst)
                             .arg(storedLast)
                             .toUtf8());
    fx.load();
    OptionsDialog* dialog = openOptions(fx);
    QVERIFY(dialog);
    auto* firstSpin = named<QSpinBox>(dialog, QStringLiteral("firstPageSpin"));
    auto* lastSpin = named<QSpinBox>(dialog, QStringLiteral("lastPageSpin"));
    QCOMPARE(firstSpin->value(), storedFirst);
    QCOMPARE(lastSpin->value(), storedLast);
    QSpinBox* spin = box == QLatin1String("first") ? firstSpin : lastSpin;
    // Keys go to the spin box's inner line edit, where the text editing happens.
    auto* edit = spin->findChild<QLineEdit*>();
    QVERIFY(edit);
    // Re-reads the file on each call. The stored range must start at page 1 or later, must not be
    // inverted, and must match both spin boxes.
    const auto storedRangeIsWhole = [&] {
        const int storedFrom = fx.stored(Settings::kFirstPage).toInt();
        const int storedTo = fx.stored(Settings::kLastPage).toInt();
        return storedFrom >= 1 && storedFrom <= storedTo && storedFrom == firstSpin->value() &&
               storedTo == lastSpin->value();
    };

    spin->setFocus();
    QVERIFY(spin->hasFocus());
    // Selection is needed only when typing. The rows that only press a key step the current value
    // instead.
    if (!typed.isEmpty())
        spin->selectAll();
    // One character at a time, with the range checked after every key and not just at the end.
    for (const QChar c : typed) {
        QTest::keyClicks(edit, QString(c));
        QVERIFY2(storedRangeIsWhole(), qPrintable(edit->text()));
    }
    if (key != 0) {
        QTest::keyClick(edit, Qt::Key(key));
        QVERIFY2(storedRangeIsWhole(), qPrintable(edit->text()));
    }
    // Leaving the box settles what was typed.
    QTest::keyClick(spin, Qt::Key_Tab);
    QCOMPARE(firstSpin->value(), first);
    QCOMPARE(lastSpin->value(), last);
    QCOMPARE(fx.stored(Settings::kFirstPage), QString::number(first));
    QCOMPARE(fx.stored(Settings::kLastPage), QString::number(last));
    // Equal pages give "page N", as in "page 5" for 5–5. Otherwise the summary gives "pages A–B"
    // with an en dash.
    QCOMPARE(
        optionsSummary(dialog->options()),
        first == last
            ? QStringLiteral("Level 2 · each page's own size · page %1").arg(first)
            : QStringLiteral("Level 2 · each page's own size · pages %1–%2").arg(first).arg(last));
}

// Tab walks the dialog down the left column, then down the right one; disabled controls and
// unchosen options are passed by.
void OptionsTest::dialogIsKeyboardReachable() {
    WindowFixture fx;
    // A4 enables expand and centre, and a chosen range enables both spin boxes, so every control
    // is a Tab stop.
    fx.writeSettingsFile("[Orvane]\nPaper=A4\nAllPages=0\nFirstPage=1\nLastPage=2\n");
    fx.load();
    OptionsDialog* dialog = openOptions(fx);
    QVERIFY(dialog);
    dialog->activateWindow();
    // Focus and Tab handling need the dialog to be the active window, so the test waits for that
    // before setting focus.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* level = named<QWidget>(dialog, QStringLiteral("levelCombo"));
    level->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), level);
    // Twelve stops after the level combo. allPagesOption, skipNewerOption and numberOption are not
    // chosen and are passed by, and replaceOption stands for its whole group.
    const QStringList order{"separableCheck", "duplexCheck",         "epsCheck",
                            "resolutionSpin", "paperCombo",          "expandCheck",
                            "centerCheck",    "pageRangeOption",     "firstPageSpin",
                            "lastPageSpin",   "keepSubFoldersCheck", "replaceOption"};
    for (const QString& name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(closeButton(dialog)));

    // The arrows move between options of a group and choose as they go.
    named<QWidget>(dialog, QStringLiteral("replaceOption"))->setFocus();
    // Down moves to the next radio in the group and checks it, which stores "skip" at once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("skipNewerOption"));
    QCOMPARE(fx.stored(Settings::kExistingResults), QStringLiteral("skip"));

    // Labels lead to their controls with Alt and their letter.
    QTest::keyClick(dialog, Qt::Key_O, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("resolutionSpin"));
    QTest::keyClick(dialog, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("paperCombo"));
    QTest::keyClick(dialog, Qt::Key_T, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("lastPageSpin"));
    // Alt+D clicks the duplex check box itself. The click may land a moment later, so the stored
    // value is polled.
    QTest::keyClick(dialog, Qt::Key_D, Qt::AltModifier);
    QTRY_COMPARE(fx.stored(Settings::kDuplex), QStringLiteral("1"));
}

// Every control tells assistive tools what it is, by its text, its label or a name of its own.
void OptionsTest::everyControlIsNamed() {
    WindowFixture fx;
    MainWindow& window = fx.load();
    QVERIFY(!optionsButton(window)->accessibleName().isEmpty());
    QVERIFY(!summaryLabel(window)->accessibleName().isEmpty());
    QCOMPARE(summaryLabel(window)->accessibleDescription(), kDefaultSummary);
    OptionsDialog* dialog = openOptions(fx);
    QVERIFY(dialog);
    int controls = 0;
    // Counts every button, combo box and spin box in the dialog, at any depth. A button's own text
    // names it, and other controls need an accessible name.
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
        if (!control->inherits("QAbstractButton") && !control->inherits("QComboBox") &&
            !control->inherits("QAbstractSpinBox"))
            continue;
        ++controls;
        const auto* button = qobject_cast<QAbstractButton*>(control);
        const bool named =
            (button && !button->text().isEmpty()) || !control->accessibleName().isEmpty();
        QVERIFY2(named, qPrintable(control->objectName()));
    }
    // Seventeen: level, separable, duplex, EPS, resolution, paper, expand, centre, two page
    // options, two page spin boxes, sub-folders, three result options, and Close.
    QCOMPARE(controls, 17); // with the Close button
    QCOMPARE(named<QSpinBox>(dialog, QStringLiteral("firstPageSpin"))->accessibleName(),
             QStringLiteral("First page"));
    QCOMPARE(named<QSpinBox>(dialog, QStringLiteral("lastPageSpin"))->accessibleName(),
             QStringLiteral("Last page"));
    QCOMPARE(named<QSpinBox>(dialog, QStringLiteral("resolutionSpin"))->suffix(),
             QStringLiteral(" dpi"));
    QVERIFY(named<QCheckBox>(dialog, QStringLiteral("keepSubFoldersCheck"))
                ->accessibleDescription()
                .contains(QStringLiteral("keep their path below it")));
    const QStringList groups{"PostScript", "Paper", "Pages", "Results"};
    QStringList titles;
    // Compared as a list, so the group titles must come back from findChildren in this order.
    for (const QGroupBox* group : dialog->findChildren<QGroupBox*>())
        titles << group->title();
    QCOMPARE(titles, groups);
}

// Another window may change the options while this one's dialog is open; closing shows the file
// as it is.
void OptionsTest::closingRefreshesTheSummary() {
    WindowFixture fx;
    MainWindow& window = fx.load();
    OptionsDialog* dialog = openOptions(fx);
    QVERIFY(dialog);
    // A separate Settings object writes to the file directly, the way another window would.
    Settings(fx.configFolder()).write(Settings::kDuplex, QStringLiteral("1"));
    // The open dialog and the window do not pick up outside changes to the file.
    QCOMPARE(summaryLabel(window)->text(), kDefaultSummary);
    QTest::keyClick(dialog, Qt::Key_Escape);
    // The tooltip is checked, not the text, because it always holds the whole summary even if the
    // text is cut.
    QCOMPARE(summaryLabel(window)->toolTip(), kDefaultSummary + QStringLiteral(" · duplex"));
}

void OptionsTest::longSummaryIsCutButWholeForAssistiveTools() {
    WindowFixture fx;
    // Six-digit page numbers and every option turned on make the summary wider than the label.
    fx.writeSettingsFile("[Orvane]\nPostScriptLevel=3sep\nPaper=match\nAllPages=0\n"
                         "FirstPage=123456\nLastPage=999999\nDuplex=1\nEPS=1\nKeepSubFolders=1\n"
                         "ExistingResults=number\n");
    MainWindow& window = fx.load();
    const QString summary = storedSummary(fx);
    QLabel* label = summaryLabel(window);
    // Precondition: without it the checks on cutting the text would prove nothing.
    QVERIFY(label->fontMetrics().horizontalAdvance(summary) > label->width());
    // 0x2026 is the ellipsis character. chopped(1) removes it, and what is left must be the start
    // of the full summary.
    QVERIFY(label->text().endsWith(QChar(0x2026)));
    QVERIFY(summary.startsWith(label->text().chopped(1)));
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    // The whole summary stays available in the tooltip and the accessible description.
    QCOMPARE(label->toolTip(), summary);
    QCOMPARE(label->accessibleDescription(), summary);
    QVERIFY(!label->wordWrap());
}

// A run reads the options once, at its start: the button is off until the run ends. Other work
// (a folder search) leaves it on.
void OptionsTest::optionsButtonIsOffDuringARun() {
    WindowFixture fx;
    fx.layConverter();
    MainWindow& window = fx.load();
    const Controls ui = fx.controls();
    const QString work = fx.root.path() + QStringLiteral("/work");
    QVERIFY(QDir().mkpath(work + QStringLiteral("/found")));
    QVERIFY(makePdf(work + QStringLiteral("/one.pdf"), 1));
    QVERIFY(QFile::copy(work + QStringLiteral("/one.pdf"), work + QStringLiteral("/found/f.pdf")));
    // Only one.pdf is added. found/f.pdf is there for the folder search later.
    window.addFiles({work + QStringLiteral("/one.pdf")});
    QPushButton* button = optionsButton(window);
    QVERIFY(button->isEnabled());

    bool checked = false;
    // Called while a scripted box is shown. std::exchange sets checked to true and returns its old
    // value, so only the first input box runs the checks and later ones return early.
    fx.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        if (box.kind != QLatin1String("input") || std::exchange(checked, true))
            return;
        QVERIFY(window.activity().is(Activity::Converting));
        QVERIFY(!button->isEnabled());
        // A disabled button ignores click(), so no dialog may appear in the middle of the run.
        button->click();
        QVERIFY(!window.findChild<OptionsDialog*>());
    };
    // Asking for a password makes the run show an input box, which gives the callback its moment
    // inside the run.
    ui.askPasswordCheck->click();
    ui.saveBesideSourceOption->click();
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));
    // Cleared before the folder search, which also answers an input box.
    fx.dialogs.whileShown = {};
    QVERIFY(checked);
    QVERIFY(button->isEnabled());
    // With results saved beside the source, one.pdf yields one.ps in the same folder.
    QVERIFY(QFile::exists(work + QStringLiteral("/one.ps")));

    // The queued answers feed the folder search: "pdf" for its input box and the found folder for
    // its folder box.
    fx.dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
    fx.dialogs.folderAnswers.enqueue(work + QStringLiteral("/found"));
    ui.addFolderButton->click();
    QVERIFY(window.activity().is(Activity::AddingFolder));
    // A folder search is a different activity from a run, and it leaves the button enabled
    // throughout.
    QVERIFY(button->isEnabled());
    QVERIFY(waitUntilIdle(window));
    QVERIFY(button->isEnabled());
}

void OptionsTest::browseStartsAtTheTypedFolderAndStoresTheChoice_data() {
    QTest::addColumn<QString>("typed");
    // An empty answer queues nothing, which the scripted dialogs treat as Cancel.
    QTest::addColumn<QString>("answer"); // empty: Cancel
    QTest::addColumn<QString>("expected");
    QTest::newRow("folder") << "/srv/typed"
                            << "/srv/chosen"
                            << "/srv/chosen";
    // A trailing separator in the chosen folder is removed, but the root "/" is kept as it is.
    QTest::newRow("trailing separator dropped") << "/srv/typed/"
                                                << "/srv/chosen/"
                                                << "/srv/chosen";
    QTest::newRow("root") << "/srv"
                          << "/"
                          << "/";
    QTest::newRow("name with blanks") << ""
                                      << "/home/me/My Results"
                                      << "/home/me/My Results";
    QTest::newRow("cancel") << "/srv/typed"
                            << ""
                            << "/srv/typed";
}

void OptionsTest::browseStartsAtTheTypedFolderAndStoresTheChoice() {
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    WindowFixture fx;
    MainWindow& window = fx.load();
    const Controls ui = fx.controls();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Select and Delete clear the field, then typing replaces it. Each edit is stored under kText1
    // at once, as the next check shows.
    ui.outputFolderEdit->selectAll();
    QTest::keyClick(ui.outputFolderEdit, Qt::Key_Delete);
    QTest::keyClicks(ui.outputFolderEdit, typed);
    QCOMPARE(fx.stored(Settings::kText1), typed);
    if (!answer.isEmpty())
        fx.dialogs.folderAnswers.enqueue(answer);

    QTest::mouseClick(ui.browseButton, Qt::LeftButton);
    // Exactly one box is shown, a folder box that starts at the typed text, even when that text is
    // empty.
    QCOMPARE(fx.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown& box = fx.dialogs.shown.constFirst();
    QCOMPARE(box.kind, QStringLiteral("folder"));
    QCOMPARE(box.caption, QStringLiteral("Choose the folder for the results"));
    QCOMPARE(box.defaultText, typed);
    // After Cancel the field and the file keep the typed folder. Otherwise they take the answer,
    // with any trailing separator removed.
    QCOMPARE(ui.outputFolderEdit->text(), expected);
    QCOMPARE(fx.stored(Settings::kText1), expected);
    QVERIFY(fx.dialogs.messages().isEmpty());
}

QTEST_MAIN(OptionsTest)
#include "tst_options.moc"
