#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>

#include <functional>

namespace orvane {

class FileListView;

// Reordering the list by dragging a row: the pressed row swaps places with each row the pointer
// passes over, under the "drag.ico" pointer, until the button is released.
class RowDrag final : public QObject {
    Q_OBJECT
public:
    // `allowed` is asked before each change; while it says no, rows stay where they are.
    RowDrag(FileListView& list, QString dragCursorFile, std::function<bool()> allowed);

    bool isDragging() const { return m_dragging; }

private:
    void pressed();
    void rowPressed(int position);
    void moved(const QPoint& position);
    void released();
    void scrollPastDraggedRow(int position);

    FileListView& m_list;
    QString m_dragCursorFile;
    std::function<bool()> m_allowed;
    bool m_dragging = false;
    // Persistent, so a row removed meanwhile stops being the dragged one.
    QPersistentModelIndex m_draggedRow;
};

} // namespace orvane
