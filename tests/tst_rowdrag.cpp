/*
 * Tests dragging rows in the main window's file list, where pressing on a row and moving with the
 * button held exchanges that row with the one under the pointer. The Window helper loads the main
 * window through WindowFixture, fills the list and sends press, held-button move and release
 * events straight to the list's viewport, addressing rows by 1-based position. rowsWithRoots and
 * addAll let tests see and create rows that carry root folders, answering the folder dialogs
 * through the fixture's scripted answers. The cases cover exchange order and selection, the drag
 * pointer, presses that move nothing, a chosen row surviving release but not removal, scrolling at
 * the visible edges, root folders following their rows, and rows staying put while the window
 * collects files or converts.
 */
#include "base/ReportPlaces.h"
#include "convert/ConverterArguments.h"
#include "filelist/FileListView.h"
#include "filelist/RowDrag.h"
#include "support/FolderTree.h"
#include "support/PdfMaker.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

using namespace orvane;
using namespace orvane::test;

namespace {

// A shown window with the drag pointer beside the program (unless told otherwise) and the rows.
struct Window {
    explicit Window(const QStringList& rows, bool withDragPointer = true) {
        // The icon is copied into the fixture's program folder ahead of load(), so it is already
        // in place when the window is created; without it the test sees the arrow shape instead of
        // a bitmap cursor.
        if (withDragPointer)
            QFile::copy(QStringLiteral(ORVANE_ASSETS "/drag.ico"),
                        fx.programFolder() + QStringLiteral("/drag.ico"));
        window = &fx.load();
        list = fx.controls().fileList;
        window->addFiles(rows);
        window->show();
    }

    QWidget* viewport() const { return list->viewport(); }
    // Positions are 1-based like the list's own API, so position 1 maps to model row 0; centre(1)
    // is the middle of the top row.
    QPoint centre(int position) const {
        return list->visualRect(list->rows()->index(position - 1, 0)).center();
    }
    // Three row heights below the last row's centre, so this lands in empty viewport space only
    // while the rows do not fill the view, as with the three- and four-row lists that use it.
    QPoint belowLastRow() const {
        return {viewport()->width() / 2, centre(list->count()).y() + 3 * rowHeight()};
    }
    // Takes the height of the first row, which assumes every row is as tall as it.
    int rowHeight() const { return list->visualRect(list->rows()->index(0, 0)).height(); }

    void press(const QPoint& at) { QTest::mousePress(viewport(), Qt::LeftButton, {}, at); }
    // A move with the button held, which is what a drag is about.
    void moveTo(const QPoint& at, Qt::MouseButtons held = Qt::LeftButton) {
        // The event's own button stays NoButton because a move changes no button; held fills the
        // buttons state, so a caller can pass Qt::NoButton to move without a drag.
        QMouseEvent move(QEvent::MouseMove, at, viewport()->mapToGlobal(at), Qt::NoButton, held,
                         Qt::NoModifier);
        // sendEvent delivers synchronously, so any exchange has happened when moveTo returns.
        QCoreApplication::sendEvent(viewport(), &move);
    }
    void release(const QPoint& at) { QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at); }
    // Press on a row, pass over the others, let go on the last one.
    void drag(int from, const QList<int>& over) {
        press(centre(from));
        for (int position : over)
            moveTo(centre(position));
        // With an empty list of positions the release is where the press was, so drag(n, {}) is a
        // plain click that chooses row n.
        release(over.isEmpty() ? centre(from) : centre(over.last()));
    }

    QStringList rows() const { return rowsOf(*list); }

    WindowFixture fx;
    MainWindow* window = nullptr;
    FileListView* list = nullptr;
};

// Each row as "path@root", both relative to the tree; "path@" for a row without a root folder.
QStringList rowsWithRoots(const FileListView& list, const FolderTree& tree) {
    // Strips the tree root plus its slash, so a path such as root + "/P/p1.pdf" becomes
    // "P/p1.pdf"; anything outside the tree stays as given.
    const auto inTree = [&tree](const QString& path) {
        return path.startsWith(tree.root() + QLatin1Char('/')) ? path.mid(tree.root().size() + 1)
                                                               : path;
    };
    // A mismatch yields one readable entry that makes the caller's QCOMPARE fail, instead of
    // reading root folders that do not line up with rows.
    if (list.rootFolders().size() != list.count())
        return {QStringLiteral("%1 roots for %2 rows")
                    .arg(list.rootFolders().size())
                    .arg(list.count())};
    QStringList rows;
    for (int position = 1; position <= list.count(); ++position)
        rows.append(inTree(list.text(position)) + QLatin1Char('@') +
                    inTree(list.rootFolder(position)));
    return rows;
}

// Clicks "Add All PDF File(s) In Folder" for the tree's `folder` and waits for its rows.
bool addAll(Window& w, const FolderTree& tree, const QString& folder) {
    // Both answers must be queued before the click, because the dialogs the button opens take them
    // from these queues.
    w.fx.dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
    w.fx.dialogs.folderAnswers.enqueue(tree.path(folder));
    w.fx.controls().addFolderButton->click();
    // The result of waitUntilIdle is handed back so callers can wrap the whole step in QVERIFY.
    return waitUntilIdle(*w.window);
}

QStringList numbered(int count) {
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows.append(QStringLiteral("/pdf/%1.pdf").arg(i, 2, 10, QLatin1Char('0')));
    return rows;
}

} // namespace

// Each slot with a _data twin is data-driven: QtTest runs it once per row added in the twin.
class RowDragTest : public QObject {
    Q_OBJECT
private slots:
    void dragExchangesRows_data();
    void dragExchangesRows();
    void dragPointerFromItemClickToRelease_data();
    void dragPointerFromItemClickToRelease();
    void nothingMovesWithoutADraggedRowUnderAHeldButton();
    void draggedRowStaysChosenAfterRelease();
    void removedRowIsNoLongerDragged();
    void listScrollsOneRowPastTheEdge_data();
    void listScrollsOneRowPastTheEdge();
    void rootFoldersGoWithTheirRows_data();
    void rootFoldersGoWithTheirRows();
    void rowsStayWhileFilesAreCollected_data();
    void rowsStayWhileFilesAreCollected();
    void rowsStayDuringAConversionRun();
};

// from is the pressed position, over the positions passed in order with the button held, and
// selected the position chosen after release.
void RowDragTest::dragExchangesRows_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("over");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("selected");

    const QStringList abcd{"A", "B", "C", "D"};
    // Trace: A,B,C pressing 1, over 2 gives B,A,C, over 3 gives B,C,A; A ends at 3, which is
    // selected.
    QTest::newRow("small moves down")
        << QStringList{"A", "B", "C"} << 1 << QList<int>{2, 3} << QStringList{"B", "C", "A"} << 3;
    // Pressing 1 and moving straight onto 3 exchanges only rows 1 and 3, giving C,B,A,D with B
    // left in place.
    QTest::newRow("jump swaps two rows, not a shift")
        << abcd << 1 << QList<int>{3} << QStringList{"C", "B", "A", "D"} << 3;
    QTest::newRow("jump upwards") << abcd << 4 << QList<int>{1} << QStringList{"D", "B", "C", "A"}
                                  << 1;
    QTest::newRow("up step by step")
        << abcd << 3 << QList<int>{2, 1} << QStringList{"C", "A", "B", "D"} << 1;
    // Over 2 gives B,A,C,D, over 3 gives B,C,A,D, back over 2 gives B,A,C,D again, with A selected
    // at 2.
    QTest::newRow("down and back")
        << abcd << 1 << QList<int>{2, 3, 2} << QStringList{"B", "A", "C", "D"} << 2;
    QTest::newRow("over the dragged row itself") << abcd << 2 << QList<int>{2} << abcd << 2;
    // Row 2 has the same text as the dragged row, so nothing is exchanged and the selection stays
    // on 1.
    QTest::newRow("equal texts never swap")
        << QStringList{"A", "A", "B"} << 1 << QList<int>{2} << QStringList{"A", "A", "B"} << 1;
    // Over 2 nothing happens because the texts match; over 3 the dragged row, still at 1, swaps
    // with B, giving B,A,A.
    QTest::newRow("past an equal text onto another")
        << QStringList{"A", "A", "B"} << 1 << QList<int>{2, 3} << QStringList{"B", "A", "A"} << 3;
}

void RowDragTest::dragExchangesRows() {
    QFETCH(QStringList, rows);
    QFETCH(int, from);
    QFETCH(QList<int>, over);
    QFETCH(QStringList, expected);
    QFETCH(int, selected);

    Window w(rows);
    w.drag(from, over);

    QCOMPARE(w.rows(), expected);
    // The selection follows the dragged row to where it ends.
    QCOMPARE(w.list->selectedPosition(), selected);
}

void RowDragTest::dragPointerFromItemClickToRelease_data() {
    QTest::addColumn<bool>("withDragPointer");
    QTest::newRow("drag.ico beside the program") << true;
    QTest::newRow("drag.ico missing") << false;
}

void RowDragTest::dragPointerFromItemClickToRelease() {
    QFETCH(bool, withDragPointer);
    Window w({"A", "B", "C"}, withDragPointer);

    w.press(w.centre(1));
    QCOMPARE(w.list->mousePointer(), pointer::Custom);
    // The list reports the Custom pointer in both rows, but the viewport only shows a bitmap
    // cursor when drag.ico was found.
    QCOMPARE(w.viewport()->cursor().shape(), withDragPointer ? Qt::BitmapCursor : Qt::ArrowCursor);
    // The row drag never turns into a drag of data out of the list.
    QVERIFY(!w.list->dragEnabled());
    QCOMPARE(w.list->selectedPosition(), 1);

    w.moveTo(w.centre(2));
    // The exchange happens on the move itself, before any release.
    QCOMPARE(w.rows(), (QStringList{"B", "A", "C"}));
    QCOMPARE(w.list->mousePointer(), pointer::Custom);

    w.release(w.centre(2));
    QCOMPARE(w.list->mousePointer(), pointer::Arrow);
    QCOMPARE(w.viewport()->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(w.list->selectedPosition(), 2);
    // A drag opens no dialog.
    QVERIFY(w.fx.dialogs.shown.isEmpty());
}

void RowDragTest::nothingMovesWithoutADraggedRowUnderAHeldButton() {
    const QStringList abc{"A", "B", "C"};
    {
        // No item click since the list was filled: a press on empty space picks no row.
        Window w(abc);
        w.press(w.belowLastRow());
        w.moveTo(w.centre(3));
        w.moveTo(w.centre(1));
        w.release(w.centre(1));
        QCOMPARE(w.rows(), abc);
    }
    {
        // Onto empty space: no row under the pointer.
        Window w(abc);
        w.press(w.centre(3));
        w.moveTo(w.belowLastRow());
        w.release(w.belowLastRow());
        QCOMPARE(w.rows(), abc);
        // The press still chooses row 3 even though the move ends where no row is.
        QCOMPARE(w.list->selectedPosition(), 3);
    }
    {
        // After the release the pointer passes over rows without a drag.
        Window w(abc);
        w.drag(1, {});
        // Moves with no button held must not exchange rows even though row 1 was just chosen.
        w.moveTo(w.centre(2), Qt::NoButton);
        w.moveTo(w.centre(3), Qt::NoButton);
        QCOMPARE(w.rows(), abc);
    }
}

void RowDragTest::draggedRowStaysChosenAfterRelease() {
    Window w({"A", "B", "C", "D"});
    w.drag(2, {});
    // The next press without an item click drags the same row again.
    w.press(w.belowLastRow());
    w.moveTo(w.centre(4));
    w.release(w.centre(4));
    // Row 2 (B) stayed chosen after the click, so the press in empty space drags it onto 4:
    // A,D,C,B, with B selected at 4.
    QCOMPARE(w.rows(), (QStringList{"A", "D", "C", "B"}));
    QCOMPARE(w.list->selectedPosition(), 4);
}

void RowDragTest::removedRowIsNoLongerDragged() {
    Window w({"A", "B", "C", "D"});
    w.drag(2, {});
    // Delete removes the row chosen by the click, B at position 2.
    QTest::keyClick(w.list, Qt::Key_Delete);
    QCOMPARE(w.rows(), (QStringList{"A", "C", "D"}));

    // The chosen row is gone, so a press in empty space drags nothing over rows 1 and 3.
    w.press(w.belowLastRow());
    w.moveTo(w.centre(1));
    w.moveTo(w.centre(3));
    w.release(w.centre(3));
    QCOMPARE(w.rows(), (QStringList{"A", "C", "D"}));

    // A fresh item click chooses a row again.
    w.drag(1, {2});
    // Pressing A at 1 and moving over 2 swaps it with C.
    QCOMPARE(w.rows(), (QStringList{"C", "A", "D"}));
}

void RowDragTest::listScrollsOneRowPastTheEdge_data() {
    // scrolledTo is the vertical scroll bar value to start from, where picks the drag case, and
    // shift is how many rows the visible range should move.
    QTest::addColumn<int>("windowTop");
    QTest::addColumn<int>("scrolledTo");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("shift");

    // The window stands high, across the old fixed limits and low on the screen; the rule
    // follows the visible rows wherever it is.
    for (int top : {0, 300, 560}) {
        const QByteArray at = QByteArray::number(top);
        QTest::newRow("down onto the last visible row, window at " + at)
            << top << 5 << "bottom" << 1;
        QTest::newRow("up onto the first visible row, window at " + at) << top << 10 << "top" << -1;
        QTest::newRow("between the edges, window at " + at) << top << 5 << "middle" << 0;
        // Row 1 is at the top edge with nothing above it, so no scroll is expected.
        QTest::newRow("onto row 1, window at " + at) << top << 0 << "first row" << 0;
        // QAbstractSlider bounds the value to its range, so 30 scrolls to the end of the list.
        QTest::newRow("onto the last row, window at " + at) << top << 30 << "last row" << 0;
        QTest::newRow("at the edge without an exchange, window at " + at)
            << top << 5 << "no exchange" << 0;
    }
}

void RowDragTest::listScrollsOneRowPastTheEdge() {
    QFETCH(int, windowTop);
    QFETCH(int, scrolledTo);
    QFETCH(QString, where);
    QFETCH(int, shift);

    // Thirty rows are meant to overflow the view, which the QVERIFY2 below checks.
    Window w(numbered(30));
    w.window->move(100, windowTop);
    QVERIFY(QTest::qWaitForWindowExposed(w.window));
    // The scroll value is set only after the window is exposed, so the visible range is measured
    // at the real viewport size.
    w.list->verticalScrollBar()->setValue(scrolledTo);
    // The visible range is taken before the drag to compare against afterwards.
    const int first = w.list->firstVisiblePosition();
    const int last = w.list->lastVisiblePosition();
    QVERIFY2(w.list->verticalScrollBar()->maximum() > 0, "the list must be taller than its view");

    int from = 0;
    int onto = 0;
    if (where == QLatin1String("bottom")) {
        from = last - 1;
        onto = last;
    } else if (where == QLatin1String("top")) {
        // Dragging from the second visible row onto the first should scroll up by one row.
        from = first + 1;
        onto = first;
    } else if (where == QLatin1String("middle")) {
        from = first + 2;
        onto = first + 3;
    } else if (where == QLatin1String("first row")) {
        from = 2;
        onto = 1;
    } else if (where == QLatin1String("last row")) {
        from = 29;
        onto = 30;
    } else {
        // Pressing and releasing on the last visible row exchanges nothing, so even at the edge
        // the view must not scroll.
        from = last;
        onto = last;
    }
    // Guards that the drop target is a row on screen, so the move hits a real row.
    QVERIFY(onto >= first && onto <= last);
    const QString dragged = w.list->text(from);

    w.drag(from, {onto});

    // The dragged text must sit at the target position after the exchange.
    QCOMPARE(w.list->text(onto), dragged);
    QCOMPARE(w.list->firstVisiblePosition(), first + shift);
    QCOMPARE(w.list->lastVisiblePosition(), last + shift);
}

void RowDragTest::rootFoldersGoWithTheirRows_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("over");
    QTest::addColumn<bool>("deleteAfter");
    QTest::addColumn<QStringList>("expected");

    // The list starts as "loose.pdf@", "P/p1.pdf@P", "P/sub/p2.pdf@P", "Q/q.pdf@Q",
    // "P/sub/p2.pdf@P/sub".
    QTest::newRow("down step by step") << 1 << QList<int>{2, 3} << false
                                       << QStringList{"P/p1.pdf@P", "P/sub/p2.pdf@P", "loose.pdf@",
                                                      "Q/q.pdf@Q", "P/sub/p2.pdf@P/sub"};
    QTest::newRow("a folder's row and a loose file's swap")
        << 4 << QList<int>{1} << false
        << QStringList{"Q/q.pdf@Q", "P/p1.pdf@P", "P/sub/p2.pdf@P", "loose.pdf@",
                       "P/sub/p2.pdf@P/sub"};
    // Rows 3 and 5 show the same file under different roots; the texts match, so they do not swap.
    QTest::newRow("the same file from two folders never swaps")
        << 3 << QList<int>{5} << false
        << QStringList{"loose.pdf@", "P/p1.pdf@P", "P/sub/p2.pdf@P", "Q/q.pdf@Q",
                       "P/sub/p2.pdf@P/sub"};
    // Over 3 nothing happens (same text); over 2 rows 5 and 2 exchange, each keeping its own root.
    QTest::newRow("past the same file onto another, with its own root")
        << 5 << QList<int>{3, 2} << false
        << QStringList{"loose.pdf@", "P/sub/p2.pdf@P/sub", "P/sub/p2.pdf@P", "Q/q.pdf@Q",
                       "P/p1.pdf@P"};
    // Rows 2 and 4 swap, then Delete removes the selected row, now at 4, together with its root.
    QTest::newRow("Delete of the dragged row")
        << 2 << QList<int>{4} << true
        << QStringList{"loose.pdf@", "Q/q.pdf@Q", "P/sub/p2.pdf@P", "P/sub/p2.pdf@P/sub"};
    QTest::newRow("Delete of a loose file")
        << 1 << QList<int>{} << true
        << QStringList{"P/p1.pdf@P", "P/sub/p2.pdf@P", "Q/q.pdf@Q", "P/sub/p2.pdf@P/sub"};
}

void RowDragTest::rootFoldersGoWithTheirRows() {
    QFETCH(int, from);
    QFETCH(QList<int>, over);
    QFETCH(bool, deleteAfter);
    QFETCH(QStringList, expected);
    FolderTree tree;
    // The four files exist on disk so that adding a folder finds them.
    for (const char* name : {"loose.pdf", "P/p1.pdf", "P/sub/p2.pdf", "Q/q.pdf"})
        QVERIFY(tree.file(QString::fromUtf8(name)));
    // The loose file is added directly, so its row has no root folder.
    Window w({tree.path(QStringLiteral("loose.pdf"))});
    // P/sub is added after P, so p2.pdf is listed a second time under its own root, giving five
    // rows.
    for (const char* folder : {"P", "Q", "P/sub"})
        QVERIFY(addAll(w, tree, QString::fromUtf8(folder)));
    QCOMPARE(rowsWithRoots(*w.list, tree),
             (QStringList{"loose.pdf@", "P/p1.pdf@P", "P/sub/p2.pdf@P", "Q/q.pdf@Q",
                          "P/sub/p2.pdf@P/sub"}));

    w.drag(from, over);
    if (deleteAfter)
        QTest::keyClick(w.list, Qt::Key_Delete);
    QCOMPARE(rowsWithRoots(*w.list, tree), expected);

    // Clear takes the roots along: rows added after it have their own and no earlier ones.
    w.fx.controls().clearButton->click();
    QCOMPARE(w.list->count(), 0);
    QVERIFY(w.list->rootFolders().isEmpty());
    QVERIFY(addAll(w, tree, QStringLiteral("Q")));
    // Added after Q, the loose file follows it and again has no root.
    w.window->addFiles({tree.path(QStringLiteral("loose.pdf"))});
    QCOMPARE(rowsWithRoots(*w.list, tree), (QStringList{"Q/q.pdf@Q", "loose.pdf@"}));
    QVERIFY(w.fx.dialogs.messages().isEmpty());
}

void RowDragTest::rowsStayWhileFilesAreCollected_data() {
    QTest::addColumn<bool>("byDrop");
    QTest::newRow("a dropped folder") << true;
    QTest::newRow("Add All PDF File(s) In Folder") << false;
}

void RowDragTest::rowsStayWhileFilesAreCollected() {
    QFETCH(bool, byDrop);
    // found.pdf only needs to exist for the search to find it, so it is left empty.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("found.pdf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QStringList abcd{"A", "B", "C", "D"};
    Window w(abcd);
    // A row chosen before the search starts.
    w.drag(2, {});

    if (byDrop) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(folder.path())});
        const QPoint at = w.viewport()->rect().center();
        // A drag-enter is sent before the drop, in the order a real drag would deliver them.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.viewport(), &drop);
        QVERIFY(drop.isAccepted());
    } else {
        w.fx.dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
        w.fx.dialogs.folderAnswers.enqueue(folder.path());
        w.fx.controls().addFolderButton->click();
    }
    // The search is done on the window's thread only once the event loop has run again, so
    // until then the window is busy for certain.
    QVERIFY(!w.window->activity().isIdle());

    // The row chosen before, and a freshly pressed one, both stay.
    w.press(w.belowLastRow());
    w.moveTo(w.centre(4));
    w.release(w.centre(4));
    QCOMPARE(w.rows(), abcd);
    w.press(w.centre(1));
    // A fresh press while busy must not show the drag pointer.
    QVERIFY(w.list->mousePointer() != pointer::Custom);
    w.moveTo(w.centre(2));
    w.moveTo(w.centre(3));
    w.release(w.centre(3));
    QCOMPARE(w.rows(), abcd);

    // Once idle, the found file is appended after the four rows, which kept their order.
    QVERIFY(waitUntilIdle(*w.window));
    const QStringList expected = abcd + QStringList{folder.filePath(QStringLiteral("found.pdf"))};
    QCOMPARE(w.rows(), expected);
    // Idle again: the next drag swaps.
    w.drag(1, {3});
    QCOMPARE(w.rows(), (QStringList{"C", "B", "A", "D", expected.last()}));
    QVERIFY(w.fx.dialogs.messages().isEmpty());
}

void RowDragTest::rowsStayDuringAConversionRun() {
    QTemporaryDir sources;
    QStringList paths;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"}) {
        paths.append(sources.filePath(QLatin1String(name)));
        QVERIFY(makePdf(paths.last(), 1));
    }
    QTemporaryDir out;
    Window w(paths);
    // Sets up the fixture for a conversion run before the options are filled in.
    w.fx.layConverter();
    Controls ui = w.fx.controls();
    ui.outputFolderEdit->setText(out.path());
    ui.saveToFolderOption->setChecked(true);
    // Asking for a password opens a box for each file during the run, which gives the test a
    // moment inside it.
    ui.askPasswordCheck->setChecked(true);
    // A row chosen before the run.
    w.drag(2, {});

    bool busy = false;
    bool customPointer = true;
    QStringList rowsAfterChosenRowDrag;
    QStringList rowsAfterFreshDrag;
    // The callback runs while each scripted dialog is open; the drags inside it reach the list
    // while the conversion is in progress.
    w.fx.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        // While the password box of the first file is open, the run is in progress.
        if (box.kind != QLatin1String("input") || box.text != passwordPrompt(paths.first()))
            return;
        // Records whether the window reports itself busy at that moment.
        busy = !w.window->activity().isIdle();
        w.press(w.belowLastRow());
        w.moveTo(w.centre(1));
        w.moveTo(w.centre(4));
        w.release(w.centre(4));
        rowsAfterChosenRowDrag = w.rows();
        w.press(w.centre(1));
        customPointer = w.list->mousePointer() == pointer::Custom;
        w.moveTo(w.centre(2));
        w.moveTo(w.centre(3));
        w.release(w.centre(3));
        rowsAfterFreshDrag = w.rows();
    };
    // The click starts the run; the callback above fires inside it, and the wait returns only when
    // the run is over.
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(*w.window));

    QVERIFY(busy);
    QVERIFY(!customPointer);
    // Neither the chosen row nor a freshly pressed one moved during the run.
    QCOMPARE(rowsAfterChosenRowDrag, paths);
    QCOMPARE(rowsAfterFreshDrag, paths);
    QCOMPARE(w.rows(), paths);
    // Every file was asked for once, in list order, and gave its one result.
    QStringList prompts;
    for (const ScriptedDialogs::Shown& box : std::as_const(w.fx.dialogs.shown))
        if (box.kind == QLatin1String("input"))
            prompts.append(box.text);
    QStringList expectedPrompts;
    for (const QString& path : paths)
        expectedPrompts.append(passwordPrompt(path));
    QCOMPARE(prompts, expectedPrompts);
    QCOMPARE(w.fx.dialogs.messageTexts(), QStringList{QStringLiteral("Done.")});
    // Each source file gives one PostScript file named after it in the output folder, each checked
    // for one page below.
    QCOMPARE(entries(out.path()), (QStringList{"a.ps", "b.ps", "c.ps", "d.ps"}));
    for (const QString& result : entries(out.path()))
        QVERIFY2(postScriptPageCount(out.filePath(result)) == 1, qPrintable(result));

    // After the run the rows move again.
    w.drag(1, {3});
    QCOMPARE(w.rows(), (QStringList{paths[2], paths[1], paths[0], paths[3]}));
}

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// in this file.
QTEST_MAIN(RowDragTest)
#include "tst_rowdrag.moc"
