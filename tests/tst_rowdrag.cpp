#include "filelist/FileListView.h"
#include "support/FormFixture.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QtTest>

using namespace orvane;
using orvane::test::FormFixture;

namespace {

// A shown window with the drag pointer beside the program (unless told otherwise) and the rows.
struct Window {
    explicit Window(const QStringList& rows, bool withDragPointer = true) {
        if (withDragPointer)
            QFile::copy(QStringLiteral(ORVANE_ASSETS "/drag.ico"),
                        fx.programFolder() + QStringLiteral("/drag.ico"));
        form = &fx.load();
        list = form->ListView1;
        for (const QString& row : rows)
            form->AddFileToList(row);
        form->show();
    }

    QWidget* viewport() const { return list->viewport(); }
    QPoint centre(int position) const {
        return list->visualRect(list->rows()->index(position - 1, 0)).center();
    }
    QPoint belowLastRow() const {
        return {viewport()->width() / 2, centre(list->count()).y() + 3 * rowHeight()};
    }
    int rowHeight() const { return list->visualRect(list->rows()->index(0, 0)).height(); }

    void press(const QPoint& at) { QTest::mousePress(viewport(), Qt::LeftButton, {}, at); }
    // QTest's own move carries no held button, which is what a drag is about.
    void moveTo(const QPoint& at, Qt::MouseButtons held = Qt::LeftButton) {
        QMouseEvent move(QEvent::MouseMove, at, viewport()->mapToGlobal(at), Qt::NoButton, held,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &move);
    }
    void release(const QPoint& at) { QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at); }
    // Press on a row, pass over the others, let go on the last one.
    void drag(int from, const QList<int>& over) {
        press(centre(from));
        for (int position : over)
            moveTo(centre(position));
        release(over.isEmpty() ? centre(from) : centre(over.last()));
    }

    QStringList rows() const {
        QStringList texts;
        for (int position = 1; position <= list->count(); ++position)
            texts.append(list->text(position));
        return texts;
    }

    FormFixture fx;
    Form1* form = nullptr;
    FileListView* list = nullptr;
};

QStringList numbered(int count) {
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows.append(QStringLiteral("/pdf/%1.pdf").arg(i, 2, 10, QLatin1Char('0')));
    return rows;
}

} // namespace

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
};

void RowDragTest::dragExchangesRows_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("over");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("selected");

    const QStringList abcd{"A", "B", "C", "D"};
    QTest::newRow("small moves down")
        << QStringList{"A", "B", "C"} << 1 << QList<int>{2, 3} << QStringList{"B", "C", "A"} << 3;
    QTest::newRow("jump swaps two rows, not a shift")
        << abcd << 1 << QList<int>{3} << QStringList{"C", "B", "A", "D"} << 3;
    QTest::newRow("jump upwards") << abcd << 4 << QList<int>{1} << QStringList{"D", "B", "C", "A"}
                                  << 1;
    QTest::newRow("up step by step")
        << abcd << 3 << QList<int>{2, 1} << QStringList{"C", "A", "B", "D"} << 1;
    QTest::newRow("down and back")
        << abcd << 1 << QList<int>{2, 3, 2} << QStringList{"B", "A", "C", "D"} << 2;
    QTest::newRow("over the dragged row itself") << abcd << 2 << QList<int>{2} << abcd << 2;
    QTest::newRow("equal texts never swap")
        << QStringList{"A", "A", "B"} << 1 << QList<int>{2} << QStringList{"A", "A", "B"} << 1;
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
    QCOMPARE(w.viewport()->cursor().shape(), withDragPointer ? Qt::BitmapCursor : Qt::ArrowCursor);
    // The row drag never turns into a drag of data out of the list.
    QVERIFY(!w.list->dragEnabled());
    QCOMPARE(w.list->selectedPosition(), 1);

    w.moveTo(w.centre(2));
    QCOMPARE(w.rows(), (QStringList{"B", "A", "C"}));
    QCOMPARE(w.list->mousePointer(), pointer::Custom);

    w.release(w.centre(2));
    QCOMPARE(w.list->mousePointer(), pointer::Arrow);
    QCOMPARE(w.viewport()->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(w.list->selectedPosition(), 2);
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
        QCOMPARE(w.list->selectedPosition(), 3);
    }
    {
        // After the release the pointer passes over rows without a drag.
        Window w(abc);
        w.drag(1, {});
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
    QCOMPARE(w.rows(), (QStringList{"A", "D", "C", "B"}));
    QCOMPARE(w.list->selectedPosition(), 4);
}

void RowDragTest::removedRowIsNoLongerDragged() {
    Window w({"A", "B", "C", "D"});
    w.drag(2, {});
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(w.list, &del);
    QCOMPARE(w.rows(), (QStringList{"A", "C", "D"}));

    w.press(w.belowLastRow());
    w.moveTo(w.centre(1));
    w.moveTo(w.centre(3));
    w.release(w.centre(3));
    QCOMPARE(w.rows(), (QStringList{"A", "C", "D"}));

    // A fresh item click chooses a row again.
    w.drag(1, {2});
    QCOMPARE(w.rows(), (QStringList{"C", "A", "D"}));
}

void RowDragTest::listScrollsOneRowPastTheEdge_data() {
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
        QTest::newRow("onto row 1, window at " + at) << top << 0 << "first row" << 0;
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

    Window w(numbered(30));
    w.form->move(100, windowTop);
    QVERIFY(QTest::qWaitForWindowExposed(w.form));
    w.list->verticalScrollBar()->setValue(scrolledTo);
    const int first = w.list->firstVisiblePosition();
    const int last = w.list->lastVisiblePosition();
    QVERIFY2(w.list->verticalScrollBar()->maximum() > 0, "the list must be taller than its view");

    int from = 0;
    int onto = 0;
    if (where == QLatin1String("bottom")) {
        from = last - 1;
        onto = last;
    } else if (where == QLatin1String("top")) {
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
        from = last;
        onto = last;
    }
    QVERIFY(onto >= first && onto <= last);
    const QString dragged = w.list->text(from);

    w.drag(from, {onto});

    QCOMPARE(w.list->text(onto), dragged);
    QCOMPARE(w.list->firstVisiblePosition(), first + shift);
    QCOMPARE(w.list->lastVisiblePosition(), last + shift);
}

QTEST_MAIN(RowDragTest)
#include "tst_rowdrag.moc"
