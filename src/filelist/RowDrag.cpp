#include "app/Form1.h"

#include "app/CursorFile.h"
#include "filelist/FileListView.h"

namespace orvane {

void Form1::ListView1_MouseDown(Qt::MouseButton /*button*/) {
    m_dragging = true;
}

void Form1::ListView1_ItemClick(int position) {
    ListView1->setMouseIcon(loadCursorFile(companionPath(QStringLiteral("drag.ico"))));
    ListView1->setMousePointer(pointer::Custom);
    // A row drag reorders the list; it never carries data out of it.
    ListView1->setDragEnabled(false);
    m_draggedRow = ListView1->rows()->index(position - 1, 0);
    ListView1->select(position);
}

void Form1::ListView1_MouseMove(const QPoint& position) {
    // The hand belongs to the buttons only.
    if (!isBusy())
        setMousePointer(pointer::Default);
    if (!m_dragging)
        return;
    const int under = ListView1->hitTest(position);
    // The persistent index forgets a row that was removed since the item click.
    if (under == 0 || !m_draggedRow.isValid())
        return;
    const int dragged = m_draggedRow.row() + 1;
    const QString draggedText = ListView1->text(dragged);
    const QString underText = ListView1->text(under);
    // Rows with the same path never swap, and the dragged row itself is no target.
    if (draggedText == underText)
        return;
    // A swap of the two rows, not a shift of those between them.
    ListView1->setText(dragged, underText);
    ListView1->setText(under, draggedText);
    ListView1->select(under);
    m_draggedRow = ListView1->rows()->index(under - 1, 0);
    scrollPastDraggedRow(under);
}

// After an exchange at an edge of the visible rows, the next row beyond that edge comes into
// view, so the drag can go on past it. Judged by the rows in view, not by where the window stands.
void Form1::scrollPastDraggedRow(int position) {
    if (position <= ListView1->firstVisiblePosition()) {
        if (position >= 2)
            ListView1->ensureVisible(position - 1);
    } else if (position >= ListView1->lastVisiblePosition()) {
        if (position + 1 <= ListView1->count())
            ListView1->ensureVisible(position + 1);
    }
}

void Form1::ListView1_MouseUp(Qt::MouseButton /*button*/) {
    m_dragging = false;
    ListView1->setMousePointer(pointer::Arrow);
}

} // namespace orvane
