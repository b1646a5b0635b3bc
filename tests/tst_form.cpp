#include "app/ProgressBar.h"
#include "filelist/FileListView.h"
#include "support/FormFixture.h"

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
#include <QStandardPaths>
#include <QtTest>

using namespace orvane;
using orvane::test::FormFixture;

namespace {

QString desktopFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QLatin1Char('/');
}

void moveOver(QWidget* widget) {
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), widget->mapToGlobal(QPointF(3, 3)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void copyAsset(const QString& name, const QString& folder) {
    QVERIFY(
        QFile::copy(QStringLiteral(ORVANE_ASSETS "/") + name, folder + QLatin1Char('/') + name));
}

} // namespace

class FormTest : public QObject {
    Q_OBJECT
private slots:
    void emptyStoreGivesTheDesignDefaults();
    void storedOptionsAreRestored_data();
    void storedOptionsAreRestored();
    void badStoredValueIsReportedAndLeavesTheDesignValue_data();
    void badStoredValueIsReportedAndLeavesTheDesignValue();
    void unreadableStoreStillOpensTheWindow();
    void optionChangesAreStoredAtOnce();
    void typingStoresEveryKeystroke();
    void unwritableStoreKeepsTheOptionsWorking();
    void windowLooksAsDesigned();
    void homePageOpensOnlyOnTheLuckyDraw_data();
    void homePageOpensOnlyOnTheLuckyDraw();
    void applicationTitleDropsTheLastWord_data();
    void applicationTitleDropsTheLastWord();
    void hoverRuleSwitchesBetweenHandAndDefault();
    void hourglassIsLeftAloneByHover();
    void missingCursorFileIsNoFailure();
    void skinFileRestylesTheWindow();
    void listRemovesTheSelectedRow();
    void busyListRefusesRemoval();
    void clearListEmptiesTheList();
    void listPositionsOutsideTheRowsFail();
    void progressBarTextReachesAssistiveTechnology();
    void browseButtonDoesNothing();
};

void FormTest::emptyStoreGivesTheDesignDefaults() {
    FormFixture fx;
    Form1& form = fx.load();
    QVERIFY(fx.dialogs.shown.isEmpty());
    QVERIFY(!form.Check1->isChecked());
    QVERIFY(form.Option1->isChecked());
    QVERIFY(!form.Option2->isChecked());
    QVERIFY(form.Frame2->isEnabled());
    QCOMPARE(form.Text1->text(), desktopFolder());
    QCOMPARE(form.ListView1->count(), 0);
    // Restoring the output folder ran its change handler, so the store now holds it.
    QCOMPARE(fx.stored(Settings::kText1), desktopFolder());
    QVERIFY(!fx.storedContains(Settings::kCheck1));
    QVERIFY(!fx.storedContains(Settings::kOption1));
}

void FormTest::storedOptionsAreRestored_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("check1");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<bool>("option1");
    QTest::addColumn<bool>("option2");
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
    FormFixture fx;
    fx.writeSettingsFile(file);
    Form1& form = fx.load();
    QVERIFY(fx.dialogs.shown.isEmpty());
    QCOMPARE(form.Check1->isChecked(), check1);
    QCOMPARE(form.Text1->text(), text1);
    QCOMPARE(form.Option1->isChecked(), option1);
    QCOMPARE(form.Option2->isChecked(), option2);
    QCOMPARE(form.Frame2->isEnabled(), option1);
}

void FormTest::badStoredValueIsReportedAndLeavesTheDesignValue_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("description");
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
    FormFixture fx;
    fx.writeSettingsFile(file);
    Form1& form = fx.load();
    QCOMPARE(fx.dialogs.messageTexts(),
             QStringList{errorReportText(tags::FormLoad, description, line)});
    QVERIFY(!form.Check1->isChecked());
    QVERIFY(form.Option1->isChecked());
    QVERIFY(!form.Option2->isChecked());
    QVERIFY(form.Frame2->isEnabled());
    // The steps after the failing one still ran.
    QCOMPARE(form.windowTitle(), QStringLiteral("Orvane"));
    QCOMPARE(form.Text1->text(), desktopFolder());
}

void FormTest::unreadableStoreStillOpensTheWindow() {
    FormFixture fx;
    // A folder where the store file should be: nothing can be read from it.
    QVERIFY(QDir().mkpath(fx.settingsFile()));
    Form1& form = fx.load();
    QVERIFY(fx.dialogs.shown.isEmpty());
    QVERIFY(form.Option1->isChecked());
    QCOMPARE(form.Text1->text(), desktopFolder());
}

void FormTest::optionChangesAreStoredAtOnce() {
    FormFixture fx;
    Form1& form = fx.load();
    form.Option2->click();
    QCOMPARE(fx.stored(Settings::kOption1), QStringLiteral("False"));
    QCOMPARE(fx.stored(Settings::kOption2), QStringLiteral("True"));
    QVERIFY(!form.Frame2->isEnabled());
    form.Option1->click();
    QCOMPARE(fx.stored(Settings::kOption1), QStringLiteral("True"));
    QCOMPARE(fx.stored(Settings::kOption2), QStringLiteral("False"));
    QVERIFY(form.Frame2->isEnabled());
    form.Check1->click();
    QCOMPARE(fx.stored(Settings::kCheck1), QStringLiteral("1"));
    form.Check1->click();
    QCOMPARE(fx.stored(Settings::kCheck1), QStringLiteral("0"));

    // A second start shows what the first one left.
    form.Option2->click();
    form.Check1->click();
    FormFixture again;
    QFile::remove(again.settingsFile());
    QVERIFY(QFile::copy(fx.settingsFile(), again.settingsFile()));
    Form1& second = again.load();
    QVERIFY(second.Option2->isChecked());
    QVERIFY(second.Check1->isChecked());
    QVERIFY(!second.Frame2->isEnabled());
}

void FormTest::typingStoresEveryKeystroke() {
    FormFixture fx;
    fx.writeSettingsFile("[Orvane]\nText1=\n");
    Form1& form = fx.load();
    QStringList seen;
    connect(form.Text1, &QLineEdit::textChanged, form.Text1,
            [&] { seen << fx.stored(Settings::kText1); });
    QTest::keyClicks(form.Text1, QStringLiteral("ab"));
    QCOMPARE(seen, (QStringList{"a", "ab"}));
}

void FormTest::unwritableStoreKeepsTheOptionsWorking() {
    FormFixture fx;
    Form1& form = fx.load();
    // Make the store's file a folder from now on: every write fails.
    QFile::remove(fx.settingsFile());
    QVERIFY(QDir().mkpath(fx.settingsFile()));
    form.Option2->click();
    form.Check1->click();
    QTest::keyClicks(form.Text1, QStringLiteral("x"));
    QVERIFY(form.Option2->isChecked());
    QVERIFY(!form.Frame2->isEnabled());
    QVERIFY(form.Check1->isChecked());
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void FormTest::windowLooksAsDesigned() {
    FormFixture fx;
    Form1& form = fx.load();
    QCOMPARE(form.windowTitle(), QStringLiteral("Orvane"));
    QCOMPARE(form.applicationTitle(), QStringLiteral("Orvane"));
    QCOMPARE(form.size(), QSize(536, 499));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(form.windowIcon().availableSizes(),
             (QList<QSize>{{32, 32}, {48, 48}, {128, 128}, {256, 256}}));
    QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(form.font().family(), QStringLiteral("Arial"));
    QCOMPARE(form.font().pointSizeF(), 9.0);
    QVERIFY(form.font().bold());
    QCOMPARE(form.PushButton1->font().pointSizeF(), 11.25);

    struct Expected {
        QWidget* widget;
        QRect geometry;
        QString caption;
    };
    const QList<Expected> controls{
        {form.ListView1, {8, 8, 520, 169}, {}},
        {form.ProgressBar1, {8, 464, 520, 27}, {}},
        {form.Frame3, {8, 247, 520, 49}, "Password Option"},
        {form.Check1,
         {16, 20, 401, 17},
         "Prompt for password because PDF files are password protected"},
        {form.PushButton1, {8, 183, 256, 27}, "Add PDF File(s)"},
        {form.PushButton4, {272, 183, 256, 27}, "Add All PDF File(s) In Folder"},
        {form.PushButton2, {8, 429, 520, 27}, "Start Converting To PS"},
        {form.PushButton3, {8, 217, 256, 27}, "Clear List"},
        {form.PushButton5, {272, 217, 256, 27}, "Load Sample/Example Files"},
        {form.Frame1, {8, 300, 520, 121}, "Save Option"},
        {form.Frame2, {32, 34, 456, 54}, ""},
        {form.Text1, {16, 20, 378, 23}, {}},
        {form.PushButton6, {400, 20, 40, 23}, "..."},
        {form.Option1, {16, 20, 241, 17}, "Save results to this folder:"},
        {form.Option2, {16, 94, 241, 17}, "Save results in folder of original file"},
    };
    for (const Expected& control : controls) {
        QCOMPARE(control.widget->geometry(), control.geometry);
        if (auto* button = qobject_cast<QAbstractButton*>(control.widget))
            QCOMPARE(button->text(), control.caption);
        if (auto* frame = qobject_cast<QGroupBox*>(control.widget))
            QCOMPARE(frame->title(), control.caption);
    }
    QCOMPARE(form.Frame2->parentWidget(), form.Frame1);
    QCOMPARE(form.Check1->parentWidget(), form.Frame3);
    QCOMPARE(form.Text1->parentWidget(), form.Frame2);

    QCOMPARE(form.ListView1->model()->columnCount(), 1);
    QCOMPARE(form.ListView1->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("PDF File(s)"));
    QCOMPARE(form.ListView1->columnWidth(0), 7000 / 15);
    QCOMPARE(form.ListView1->toolTip(),
             QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                            "line to right and out of window to reveal full names."));
    QCOMPARE(form.ProgressBar1->text(), QStringLiteral("Progress Bar"));
    QCOMPARE(form.ProgressBar1->value(), 0);

    form.showCentered();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.ListView1));

    // Tab walks the controls in their design order. The option group takes one stop.
    const QList<QWidget*> order{form.Check1,      form.PushButton1, form.PushButton4,
                                form.PushButton2, form.PushButton3, form.PushButton5,
                                form.Text1,       form.PushButton6, form.Option1};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void FormTest::homePageOpensOnlyOnTheLuckyDraw_data() {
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
    FormFixture fx;
    fx.random.value = draw;
    fx.load();
    QCOMPARE(fx.dialogs.opened.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(fx.dialogs.opened.first(), QUrl(Form1::kHomePage));
}

void FormTest::applicationTitleDropsTheLastWord_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("one word") << "Orvane"
                              << "Orvane";
    QTest::newRow("two words") << "Orvane Converter"
                               << "Orvane";
    // 47 characters in eight words: the last word goes, 38 remain.
    QTest::newRow("long") << "Orvane Batch Convert PDF Files To PS Documents"
                          << "Orvane Batch Convert PDF Files To PS";
    QTest::newRow("over forty after one cut")
        << "Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota"
        << "Alpha Beta Gamma Delta Epsilon Zeta Eta";
}

void FormTest::applicationTitleDropsTheLastWord() {
    QFETCH(QString, name);
    QFETCH(QString, title);
    QCOMPARE(Form1::applicationTitleFor(name), title);
}

void FormTest::hoverRuleSwitchesBetweenHandAndDefault() {
    FormFixture fx;
    copyAsset(QStringLiteral("HAND-M.CUR"), fx.programFolder());
    Form1& form = fx.load();
    QVERIFY(fx.dialogs.shown.isEmpty());
    for (QPushButton* button : {form.PushButton1, form.PushButton2, form.PushButton3,
                                form.PushButton4, form.PushButton5}) {
        moveOver(button);
        QCOMPARE(form.mousePointer(), pointer::Custom);
        QCOMPARE(form.cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(form.cursor().hotSpot(), QPoint(12, 2));
        moveOver(&form);
        QCOMPARE(form.mousePointer(), pointer::Default);
    }
    // Controls without a handler keep the hand; frames and the list give the default back.
    moveOver(form.PushButton1);
    moveOver(form.ProgressBar1);
    moveOver(form.Check1);
    QCOMPARE(form.mousePointer(), pointer::Custom);
    moveOver(form.Frame3);
    QCOMPARE(form.mousePointer(), pointer::Default);
    moveOver(form.PushButton1);
    moveOver(form.ListView1->viewport());
    QCOMPARE(form.mousePointer(), pointer::Default);
}

void FormTest::hourglassIsLeftAloneByHover() {
    FormFixture fx;
    Form1& form = fx.load();
    form.setMousePointer(pointer::Hourglass);
    for (QWidget* widget :
         {static_cast<QWidget*>(form.PushButton2), static_cast<QWidget*>(&form),
          static_cast<QWidget*>(form.Frame1), static_cast<QWidget*>(form.ListView1->viewport())}) {
        moveOver(widget);
        QCOMPARE(form.mousePointer(), pointer::Hourglass);
        QCOMPARE(form.cursor().shape(), Qt::WaitCursor);
    }
}

void FormTest::missingCursorFileIsNoFailure() {
    FormFixture fx;
    Form1& form = fx.load();
    QVERIFY(fx.dialogs.shown.isEmpty());
    moveOver(form.PushButton1);
    QCOMPARE(form.mousePointer(), pointer::Custom);
    QCOMPARE(form.cursor().shape(), Qt::ArrowCursor); // looks like the default pointer

    // A cursor file that is no picture is reported, and the window works on.
    FormFixture broken;
    QFile junk(broken.programFolder() + QStringLiteral("/HAND-M.CUR"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a cursor");
    junk.close();
    broken.load();
    QCOMPARE(broken.dialogs.messageTexts(),
             QStringList{errorReportText(tags::FormLoad, QStringLiteral("Invalid picture"), 104)});
}

void FormTest::skinFileRestylesTheWindow() {
    FormFixture fx;
    QVERIFY(QDir().mkpath(fx.programFolder() + QStringLiteral("/x")));
    QFile skin(fx.programFolder() + QStringLiteral("/x/o.cjs"));
    QVERIFY(skin.open(QIODevice::WriteOnly));
    skin.write("QPushButton { color: rgb(1, 2, 3); }");
    skin.close();
    Form1& form = fx.load();
    QVERIFY(fx.dialogs.shown.isEmpty());
    const QColor face = QApplication::palette().color(QPalette::Button);
    QCOMPARE(form.palette().color(QPalette::Window), face);
    QCOMPARE(form.Frame1->palette().color(QPalette::Window), face);
    QCOMPARE(form.Option2->palette().color(QPalette::Window), face);
    QVERIFY(form.styleSheet().contains(QStringLiteral("rgb(1, 2, 3)")));

    // A skin that cannot be read is reported at its line and changes nothing.
    FormFixture locked;
    QVERIFY(QDir().mkpath(locked.programFolder() + QStringLiteral("/x/o.cjs/inner")));
    Form1& plain = locked.load();
    QVERIFY(locked.dialogs.shown.isEmpty()); // a folder is no skin file
    QCOMPARE(plain.palette().color(QPalette::Window), QColor(Qt::white));
}

void FormTest::listRemovesTheSelectedRow() {
    FormFixture fx;
    Form1& form = fx.load();
    FileListView* list = form.ListView1;

    // Nothing to remove: no failure, no change.
    form.ListView1_KeyDown(Qt::Key_Delete);
    form.ListView1_DblClick();
    QCOMPARE(list->count(), 0);

    for (const char* path : {"/a.pdf", "/b.pdf", "/c.pdf", "/b.pdf"})
        form.AddFileToList(QString::fromLatin1(path));
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->text(4), QStringLiteral("/b.pdf")); // duplicates allowed, order kept

    // No selection: nothing goes.
    form.ListView1_KeyDown(Qt::Key_Delete);
    QCOMPARE(list->count(), 4);

    list->select(2);
    form.ListView1_KeyDown(Qt::Key_A);
    QCOMPARE(list->count(), 4);
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->text(2), QStringLiteral("/c.pdf"));

    // A double-click anywhere, also below the rows, removes the selected row.
    list->select(1);
    list->show();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       QPoint(20, list->viewport()->height() - 5));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->text(1), QStringLiteral("/c.pdf"));
}

void FormTest::busyListRefusesRemoval() {
    FormFixture fx;
    Form1& form = fx.load();
    form.AddFileToList(QStringLiteral("/a.pdf"));
    form.AddFileToList(QStringLiteral("/b.pdf"));
    form.ListView1->select(1);
    form.setMousePointer(pointer::Hourglass);
    form.ListView1_KeyDown(Qt::Key_Delete);
    form.ListView1_DblClick();
    form.PushButton3->click();
    QCOMPARE(form.ListView1->count(), 2);
    QVERIFY(fx.dialogs.shown.isEmpty());
    form.setMousePointer(pointer::Default);
    form.ListView1_KeyDown(Qt::Key_Delete);
    QCOMPARE(form.ListView1->count(), 1);
}

void FormTest::clearListEmptiesTheList() {
    FormFixture fx;
    Form1& form = fx.load();
    form.PushButton3->click(); // empty list: nothing to do
    for (int i = 0; i < 50; ++i)
        form.AddFileToList(QStringLiteral("/f%1.pdf").arg(i));
    form.PushButton3->click();
    QCOMPARE(form.ListView1->count(), 0);
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void FormTest::listPositionsOutsideTheRowsFail() {
    FormFixture fx;
    Form1& form = fx.load();
    form.AddFileToList(QStringLiteral("/a.pdf"));
    for (int position : {0, 2, -1}) {
        try {
            form.ListView1->text(position);
            QFAIL("no failure");
        } catch (const Failure& failure) {
            QCOMPARE(failure.number(), err::IndexOutOfBounds);
        }
    }
    QCOMPARE(form.ListView1->text(1), QStringLiteral("/a.pdf"));
}

void FormTest::progressBarTextReachesAssistiveTechnology() {
    FormFixture fx;
    Form1& form = fx.load();
    form.ProgressBar1->setPercent(100.0 / 3);
    form.ProgressBar1->setCaption(QStringLiteral("Processing: a.pdf"));
    QCOMPARE(form.ProgressBar1->value(), 33);
    QCOMPARE(form.ProgressBar1->percent(), 100.0 / 3);
    QCOMPARE(form.ProgressBar1->text(), QStringLiteral("Processing: a.pdf"));
    QCOMPARE(form.ProgressBar1->accessibleDescription(), QStringLiteral("Processing: a.pdf"));
}

void FormTest::browseButtonDoesNothing() {
    FormFixture fx;
    Form1& form = fx.load();
    const QString before = form.Text1->text();
    form.PushButton6->click();
    QVERIFY(fx.dialogs.shown.isEmpty());
    QCOMPARE(form.Text1->text(), before);
}

QTEST_MAIN(FormTest)
#include "tst_form.moc"
