#include "filelist/RowDrag.h"

#include "base/CursorFile.h"
#include "base/ReportPlaces.h"
#include "filelist/FileListView.h"

namespace orvane {

RowDrag::RowDrag(FileListView& list, QString dragCursorFile, std::function<bool()> allowed)
    : QObject(&list), m_list(list), m_dragCursorFile(std::move(dragCursorFile)),
      m_allowed(std::move(allowed)) {
    connect(&list, &FileListView::mouseDown, this, &RowDrag::pressed);
    connect(&list, &FileListView::rowPressed, this, &RowDrag::rowPressed);
    connect(&list, &FileListView::mouseMove, this, &RowDrag::moved);
    connect(&list, &FileListView::mouseUp, this, &RowDrag::released);
}

void RowDrag::pressed() {
    m_dragging = true;
}

void RowDrag::rowPressed(int position) {
    if (position == 0 || !m_allowed()) {
        m_draggedRow = QPersistentModelIndex();
        return;
    }
    m_list.setMouseIcon(loadCursorFile(m_dragCursorFile));
    m_list.setMousePointer(pointer::Custom);
    // A row drag reorders the list; it never carries data out of it.
    m_list.setDragEnabled(false);
    m_draggedRow = m_list.rows()->index(position - 1, 0);
    m_list.select(position);
}

void RowDrag::moved(const QPoint& position) {
    if (!m_dragging || !m_allowed())
        return;
    const int under = m_list.hitTest(position);
    if (under == 0 || !m_draggedRow.isValid())
        return;
    const int dragged = m_draggedRow.row() + 1;
    // Rows with the same path never swap, and the dragged row itself is no target.
    if (m_list.text(dragged) == m_list.text(under))
        return;
    // A swap of the two rows, not a shift of those between them.
    m_list.swap(dragged, under);
    m_list.select(under);
    m_draggedRow = m_list.rows()->index(under - 1, 0);
    scrollPastDraggedRow(under);
}

// After an exchange at an edge of the visible rows, the next row beyond that edge comes into
// view, so the drag can go on past it. Judged by the rows in view, not by where the window stands.
void RowDrag::scrollPastDraggedRow(int position) {
    if (position <= m_list.firstVisiblePosition()) {
        if (position >= 2)
            m_list.ensureVisible(position - 1);
    } else if (position >= m_list.lastVisiblePosition()) {
        if (position + 1 <= m_list.count())
            m_list.ensureVisible(position + 1);
    }
}

void RowDrag::released() {
    m_dragging = false;
    m_list.setMousePointer(pointer::Arrow);
}

} // namespace orvane
