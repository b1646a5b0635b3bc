#include "app/RunPresenter.h"
#include "convert/ConverterArguments.h"
#include "filelist/FileListView.h"
#include "filelist/PageReader.h"
#include "support/PdfMaker.h"
#include "support/WindowFixture.h"

#include <QAccessible>
#include <QAction>
#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUrl>
#include <QtTest>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");

// Stands in for the desktop's file manager on the private session bus: records what it was asked
// to show.
class FileManagerStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        shown.append(uris);
    }
};

FileListModel& modelOf(const Controls& ui) {
    return *ui.fileList->rows();
}

QStringList statusesOf(const Controls& ui) {
    QStringList statuses;
    for (int row = 0; row < ui.fileList->count(); ++row)
        statuses.append(modelOf(ui).statusText(row));
    return statuses;
}

QString cell(const Controls& ui, int row, int column, int role = Qt::DisplayRole) {
    return modelOf(ui).data(modelOf(ui).index(row, column), role).toString();
}

QAction* action(const MainWindow& window, const char* name) {
    return window.findChild<QAction*>(QLatin1String(name));
}

// Whether each of the menu's commands may be used, in menu order.
QList<bool> enabledCommands(const MainWindow& window) {
    QList<bool> enabled;
    for (const char* name : {"openResultAction", "showInFolderAction", "openPdfAction",
                             "removeRowsAction", "convertFailedAction", "removeConvertedAction"})
        enabled.append(action(window, name)->isEnabled());
    return enabled;
}

void selectRows(FileListView& list, const QList<int>& positions) {
    list.clearSelection();
    for (int position : positions)
        list.selectionModel()->select(list.rows()->index(position - 1, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

class TestQueue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void eachRowTellsWhatBecameOfItsFile();
    void convertFailedAgainTakesExactlyTheFailedRows();
    void statesGoWithTheirRows();
    void pagesAreReadInTheBackground_data();
    void pagesAreReadInTheBackground();
    void manyRowsAreCountedInRanges();
    void menuDuringAndAfterARun();
    void aCutPathShowsWholeInItsTooltip();
    void showInFolderAsksTheFileManager();
    void cleanupTestCase();

private:
    QString pdf(const QString& name) const { return m_pdfs.filePath(name); }
    // A window saving into `out`, with the real converter.
    MainWindow& load(WindowFixture& fx, const QString& out, const QByteArray& settings = {});

    QTemporaryDir m_pdfs;
    QProcess m_bus;
};

void TestQueue::initTestCase() {
    QVERIFY(m_pdfs.isValid());
    QVERIFY(makePdf(pdf("good.pdf"), 3));
    QVERIFY(makePdf(pdf("one.pdf"), 1));
    QVERIFY(makeTruncatedCopy(pdf("good.pdf"), pdf("broken.pdf")));
    QVERIFY(encryptPdf(pdf("good.pdf"), pdf("protected.pdf"), QStringLiteral("user"),
                       QStringLiteral("owner"), Encryption::Aes256));
    QVERIFY(makeTextFile(pdf("text.pdf"), "no PDF at all\n"));

    // A session bus of the test's own: the stand-in file manager registers there, and the desktop
    // the tests run on is never asked.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address")});
    QVERIFY2(m_bus.waitForStarted(), "dbus-daemon (package dbus-daemon) is needed");
    QVERIFY(m_bus.waitForReadyRead(10000));
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestQueue::cleanupTestCase() {
    m_bus.kill();
    m_bus.waitForFinished();
}

MainWindow& TestQueue::load(WindowFixture& fx, const QString& out, const QByteArray& settings) {
    if (!settings.isEmpty())
        fx.writeSettingsFile(settings);
    fx.layConverter();
    return fx.loadSavingTo(out);
}

// Good, broken, protected and skipped files: every row says how its file ended, in the words of
// its message, with an icon; rows wait, then convert, one after the other.
void TestQueue::eachRowTellsWhatBecameOfItsFile() {
    WindowFixture fx;
    QTemporaryDir out;
    MainWindow& window = load(fx, out.path(), "[Orvane]\nJobs=1\nExistingResults=skip\n");
    const Controls ui = fx.controls();
    // A result newer than its PDF: skipped.
    QVERIFY(QFile::copy(pdf("one.pdf"), out.filePath("old.pdf")));
    QFile old(out.filePath("old.pdf"));
    QVERIFY(old.open(QIODevice::ReadWrite));
    QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-100),
                            QFileDevice::FileModificationTime));
    old.close();
    QVERIFY(makeTextFile(out.filePath("old.ps"), "%!PS\n"));

    const QStringList sources{pdf("good.pdf"), pdf("broken.pdf"), pdf("protected.pdf"),
                              out.filePath("old.pdf")};
    window.addFiles(sources);
    QCOMPARE(statusesOf(ui), QStringList(4));

    QStringList atStart;
    connect(&window.runPresenter(), &RunPresenter::runStarted, this,
            [&] { atStart = statusesOf(ui); });
    QStringList converting;
    connect(ui.fileList->rows(), &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex& from, const QModelIndex& to) {
                if (from.column() != FileListModel::StatusColumn)
                    return;
                for (int row = from.row(); row <= to.row(); ++row)
                    if (modelOf(ui).state(row) == RowState::Converting)
                        converting.append(QFileInfo(modelOf(ui).text(row)).fileName());
            });
    // The first failure box is ticked: the rest are held back for the details.
    fx.dialogs.checkBoxAnswers.enqueue(true);
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));

    QCOMPARE(atStart, QStringList(4, QStringLiteral("Waiting")));
    QCOMPARE(converting, (QStringList{"good.pdf", "broken.pdf", "protected.pdf", "old.pdf"}));
    const QStringList statuses = statusesOf(ui);
    QCOMPARE(statuses[0], QStringLiteral("Converted: good.ps"));
    QCOMPARE(statuses[3], QStringLiteral("Skipped: result is newer"));
    for (int row : {1, 2}) {
        QVERIFY2(statuses[row].startsWith(QLatin1String("Failed: ")), qPrintable(statuses[row]));
        const QString reason = statuses[row].mid(8);
        QVERIFY(!reason.contains(QLatin1Char('\n')));
        QCOMPARE(reason, kNoPasswordReason);
    }
    // The tooltip adds what the converter said, where the reason cannot tell them apart.
    const auto tooltip = [&](int row) {
        return modelOf(ui)
            .data(modelOf(ui).index(row, FileListModel::StatusColumn), Qt::ToolTipRole)
            .toString();
    };
    QCOMPARE(tooltip(0), statuses[0]);
    QCOMPARE(tooltip(1), statuses[1] + QStringLiteral("\npdftops said: Syntax Error: Couldn't "
                                                      "find trailer dictionary"));
    QCOMPARE(tooltip(2),
             statuses[2] +
                 QStringLiteral("\npdftops said: Command Line Error: Incorrect password"));
    const QList<ScriptedDialogs::Shown> boxes = fx.dialogs.messages();
    QCOMPARE(boxes.first().text, noResultMessage(sources[1], kNoPasswordReason));
    QVERIFY(boxes.last().details.endsWith(
        QStringLiteral("\n\nThe failed rows can be converted again from the list's menu "
                       "(right-click the list: Convert Failed Again).")));

    for (int row = 0; row < 4; ++row) {
        // An icon beside the text, and the text read out as the cell's own.
        QVERIFY(!modelOf(ui)
                     .data(modelOf(ui).index(row, 1), Qt::DecorationRole)
                     .value<QIcon>()
                     .isNull());
        QCOMPARE(cell(ui, row, 1, Qt::AccessibleTextRole), statuses[row]);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(ui.fileList);
        QVERIFY(list && list->tableInterface());
        QCOMPARE(list->tableInterface()->cellAt(row, 1)->text(QAccessible::Name), statuses[row]);
    }
    QCOMPARE(modelOf(ui).resultOf(0), out.filePath("good.ps"));
    QCOMPARE(modelOf(ui).resultOf(3), out.filePath("old.ps"));
    QVERIFY(modelOf(ui).resultOf(1).isEmpty());

    // Remove Converted leaves exactly the others, their states with them.
    QTRY_VERIFY(action(window, "removeConvertedAction")->isEnabled());
    action(window, "removeConvertedAction")->trigger();
    QCOMPARE(rowsOf(window), (QStringList{sources[1], sources[2]}));
    QCOMPARE(statusesOf(ui), (QStringList{statuses[1], statuses[2]}));
}

// A second run of the failed rows only, with the options of now; the other rows keep their state.
void TestQueue::convertFailedAgainTakesExactlyTheFailedRows() {
    WindowFixture fx;
    QTemporaryDir out;
    QTemporaryDir in;
    MainWindow& window = load(fx, out.path());
    const Controls ui = fx.controls();
    QVERIFY(QFile::copy(pdf("one.pdf"), in.filePath("a.pdf")));
    QVERIFY(QFile::copy(pdf("broken.pdf"), in.filePath("b.pdf")));
    QVERIFY(QFile::copy(pdf("one.pdf"), in.filePath("c.pdf")));
    QVERIFY(makeTextFile(in.filePath("d.pdf"), "not yet\n"));
    window.addFiles(
        {in.filePath("a.pdf"), in.filePath("b.pdf"), in.filePath("c.pdf"), in.filePath("d.pdf")});
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), (QStringList{"a.ps", "c.ps"}));
    QCOMPARE(modelOf(ui).countIn(RowState::Failed), 2);

    // Mended meanwhile; the results go elsewhere now.
    QVERIFY(QFile::remove(in.filePath("b.pdf")) && QFile::remove(in.filePath("d.pdf")));
    QVERIFY(QFile::copy(pdf("good.pdf"), in.filePath("b.pdf")));
    QVERIFY(QFile::copy(pdf("one.pdf"), in.filePath("d.pdf")));
    QTemporaryDir out2;
    ui.outputFolderEdit->setText(out2.path());
    fx.dialogs.clear();
    QTRY_VERIFY(action(window, "convertFailedAction")->isEnabled());
    action(window, "convertFailedAction")->trigger();
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(fx.dialogs.messageTexts(), QStringList{"Done."});
    QCOMPARE(QDir(out2.path()).entryList(QDir::Files), (QStringList{"b.ps", "d.ps"}));
    QCOMPARE(postScriptPageCount(out2.filePath("b.ps")), 3);
    QCOMPARE(statusesOf(ui), (QStringList{"Converted: a.ps", "Converted: b.ps", "Converted: c.ps",
                                          "Converted: d.ps"}));
    QCOMPARE(modelOf(ui).resultOf(0), out.filePath("a.ps"));
    QCOMPARE(modelOf(ui).resultOf(1), out2.filePath("b.ps"));
    QTRY_VERIFY(!action(window, "convertFailedAction")->isEnabled());
}

// A row's state travels with it when it is dragged, goes with it when it is removed, and a row
// added during or after a run has none, whatever rows the run had.
void TestQueue::statesGoWithTheirRows() {
    WindowFixture fx;
    QTemporaryDir out;
    MainWindow& window = load(fx, out.path());
    const Controls ui = fx.controls();
    FileListView* list = ui.fileList;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.addFiles({pdf("good.pdf"), pdf("broken.pdf"), pdf("one.pdf")});
    // Added while the failure box of the second file waits: after the run's rows.
    fx.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        if (!box.checkBox.isEmpty())
            window.addFiles({pdf("protected.pdf")});
    };
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));
    fx.dialogs.whileShown = {};
    const QString failed = QStringLiteral("Failed: ") + kNoPasswordReason;
    QCOMPARE(statusesOf(ui), (QStringList{"Converted: good.ps", failed, "Converted: one.ps", ""}));

    // Dragged: the first row over the third.
    const auto centre = [&](int position) {
        return list->visualRect(list->rows()->index(position - 1, 0)).center();
    };
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, centre(1));
    QMouseEvent move(QEvent::MouseMove, centre(3), list->viewport()->mapToGlobal(centre(3)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, centre(3));
    QCOMPARE(rowsOf(window), (QStringList{pdf("one.pdf"), pdf("broken.pdf"), pdf("good.pdf"),
                                          pdf("protected.pdf")}));
    QCOMPARE(statusesOf(ui), (QStringList{"Converted: one.ps", failed, "Converted: good.ps", ""}));
    QCOMPARE(modelOf(ui).resultOf(2), out.filePath("good.ps"));

    // Two rows selected with Ctrl, then Delete: both go with their states.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(2));
    QCOMPARE(list->selectedPositions(), (QList<int>{1, 2}));
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(rowsOf(window), (QStringList{pdf("good.pdf"), pdf("protected.pdf")}));
    QCOMPARE(statusesOf(ui), (QStringList{"Converted: good.ps", ""}));
    QCOMPARE(modelOf(ui).countIn(RowState::Failed), 0);

    // Added after the run: nothing to say yet. Cleared: every state goes.
    window.addFiles({pdf("broken.pdf")});
    QCOMPARE(statusesOf(ui), (QStringList{"Converted: good.ps", "", ""}));
    ui.clearButton->click();
    window.addFiles({pdf("good.pdf")});
    QCOMPARE(statusesOf(ui), QStringList{""});
    QCOMPARE(modelOf(ui).countIn(RowState::Converted), 0);
}

void TestQueue::pagesAreReadInTheBackground_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pages");
    QTest::newRow("three pages") << "good.pdf"
                                 << "3";
    QTest::newRow("one page") << "one.pdf"
                              << "1";
    QTest::newRow("locked") << "protected.pdf"
                            << "";
    QTest::newRow("no PDF") << "text.pdf"
                            << "";
    QTest::newRow("missing") << "missing.pdf"
                             << "";
    QTest::newRow("a folder") << "."
                              << "";
}

void TestQueue::pagesAreReadInTheBackground() {
    QFETCH(QString, file);
    QFETCH(QString, pages);
    WindowFixture fx;
    MainWindow& window = fx.load();
    const Controls ui = fx.controls();
    QSignalSpy idle(ui.fileList->pageReader(), &PageReader::idle);
    window.addFiles({pdf("one.pdf"), pdf(file)});
    // Nothing read while adding: the count comes from the event loop.
    QCOMPARE(modelOf(ui).pages(1), FileListModel::kPagesUnread);
    QVERIFY(idle.wait(30000));
    QCOMPARE(cell(ui, 0, 2), QStringLiteral("1"));
    QCOMPARE(cell(ui, 1, 2), pages);
    QCOMPARE(cell(ui, 1, 2, Qt::AccessibleTextRole), pages);
}

// Thousands of rows at once: adding reads nothing, and the counts reach the view as a few ranges.
void TestQueue::manyRowsAreCountedInRanges() {
    WindowFixture fx;
    MainWindow& window = fx.load();
    const Controls ui = fx.controls();
    constexpr int kRows = 2000;
    QSignalSpy changed(ui.fileList->rows(), &QAbstractItemModel::dataChanged);
    QSignalSpy idle(ui.fileList->pageReader(), &PageReader::idle);
    window.addFiles(QStringList(kRows, pdf("one.pdf")));
    QCOMPARE(modelOf(ui).firstUnreadRow(0), 0);
    QVERIFY(idle.wait(120000));
    for (int row : {0, kRows / 2, kRows - 1})
        QCOMPARE(cell(ui, row, 2), QStringLiteral("1"));
    QVERIFY2(changed.size() <= kRows / 32, qPrintable(QString::number(changed.size())));
    for (const QList<QVariant>& signal : changed)
        QCOMPARE(signal.at(0).toModelIndex().column(), int(FileListModel::PagesColumn));
}

// During a run only the commands that leave the run alone can be used; after it all can. The menu
// opens by the Menu key and by Shift+F10 and names each command's shortcut.
void TestQueue::menuDuringAndAfterARun() {
    WindowFixture fx;
    QTemporaryDir out;
    MainWindow& window = load(fx, out.path());
    const Controls ui = fx.controls();
    FileListView* list = ui.fileList;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    list->setFocus();
    auto* menu = window.findChild<QMenu*>(QStringLiteral("fileListMenu"));
    QVERIFY(menu);
    for (QAction* command : menu->actions()) {
        if (command->isSeparator())
            continue;
        QVERIFY(!command->shortcut().isEmpty());
        QVERIFY(command->isShortcutVisibleInContextMenu());
    }
    // Nothing listed: nothing to do.
    QCOMPARE(enabledCommands(window), QList<bool>(6, false));

    window.addFiles({pdf("good.pdf"), pdf("broken.pdf")});
    bool checked = false;
    fx.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        if (box.checkBox.isEmpty() || checked)
            return;
        checked = true;
        // The first row converted, the second failing: its box waits, the run goes on.
        list->select(1);
        QTest::keyClick(list, Qt::Key_Menu);
        QVERIFY(menu->isVisible());
        QCOMPARE(enabledCommands(window), (QList<bool>{true, true, true, false, false, false}));
        menu->hide();
        // Delete does nothing now.
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->count(), 2);
    };
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));
    fx.dialogs.whileShown = {};
    QVERIFY(checked);

    list->select(2);
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(menu->isVisible());
    // The failed row: no result to open, but the run's failures to convert again.
    QCOMPARE(enabledCommands(window), (QList<bool>{false, false, true, true, true, true}));
    menu->hide();

    // Open Result and Open PDF by their shortcuts, for every selected row.
    fx.dialogs.opened.clear();
    // Shortcuts reach the list in the active window only; the menu took that from it.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    list->setFocus();
    selectRows(*list, {1, 2});
    QTRY_VERIFY(action(window, "openResultAction")->isEnabled());
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(fx.dialogs.opened, QList<QUrl>{QUrl::fromLocalFile(out.filePath("good.ps"))});
    QTest::keyClick(list, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(fx.dialogs.opened, (QList<QUrl>{QUrl::fromLocalFile(out.filePath("good.ps")),
                                             QUrl::fromLocalFile(pdf("good.pdf")),
                                             QUrl::fromLocalFile(pdf("broken.pdf"))}));
    // Remove from List takes every selected row.
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(list->count(), 0);
}

void TestQueue::aCutPathShowsWholeInItsTooltip() {
    WindowFixture fx;
    MainWindow& window = fx.load();
    const Controls ui = fx.controls();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString longPath = QStringLiteral("/") + QString(40, QLatin1Char('d')) +
                             QStringLiteral("/") + QString(60, QLatin1Char('f')) +
                             QStringLiteral(".pdf");
    window.addFiles({QStringLiteral("/a.pdf"), longPath});
    FileListView* list = ui.fileList;
    const auto tipOver = [&](int row) {
        QToolTip::hideText();
        const QPoint at = list->visualRect(list->rows()->index(row, 0)).center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipOver(1), longPath);
    // A path shown whole leaves the list's own instruction.
    QCOMPARE(tipOver(0), FileListView::kToolTip);
}

// "Show in Folder" asks the desktop's file manager to show the result; without one it opens the
// result's folder instead.
void TestQueue::showInFolderAsksTheFileManager() {
    FileManagerStandIn fileManager;
    QDBusConnection standIn = QDBusConnection::connectToBus(
        qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("stand-in"));
    QVERIFY(standIn.isConnected());
    QVERIFY(standIn.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(standIn.registerService(kFileManager));

    WindowFixture fx;
    QTemporaryDir out;
    MainWindow& window = load(fx, out.path());
    const Controls ui = fx.controls();
    window.addFiles({pdf("one.pdf"), pdf("broken.pdf")});
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));
    fx.dialogs.opened.clear();

    selectRows(*ui.fileList, {1, 2});
    QTRY_VERIFY(action(window, "showInFolderAction")->isEnabled());
    action(window, "showInFolderAction")->trigger();
    QTRY_COMPARE(fileManager.shown.size(), 1);
    QCOMPARE(fileManager.shown.first(),
             QStringList{QUrl::fromLocalFile(out.filePath("one.ps")).toString()});
    QVERIFY(fx.dialogs.opened.isEmpty());

    QVERIFY(standIn.unregisterService(kFileManager));
    action(window, "showInFolderAction")->trigger();
    QTRY_COMPARE(fx.dialogs.opened, QList<QUrl>{QUrl::fromLocalFile(out.path())});
    QCOMPARE(fileManager.shown.size(), 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in"));
}

QTEST_MAIN(TestQueue)
#include "tst_queue.moc"
