#pragma once

#include "filelist/FileListModel.h"

#include <QCursor>
#include <QTreeView>

#include <optional>

class QMimeData;

namespace orvane {

class PageReader;

// The file list on the main window (the list): a report view whose rows are the queued paths, with
// what became of each in its last run and its page count beside it. Positions are counted from 1,
// as everywhere in the program; a position outside the rows fails with "Index out of bounds". The
// list raises its events as signals; the window handles them.
class FileListView final : public QTreeView {
    Q_OBJECT
public:
    static inline const QString kToolTip = QStringLiteral(QT_TRANSLATE_NOOP(
        "orvane::FileListView",
        "Drag and drop files here. Double-click item to remove it. Move | line to right and out of "
        "window to reveal full names."));

    explicit FileListView(QWidget* parent = nullptr);

    FileListModel* rows() const { return m_model; }
    PageReader* pageReader() const { return m_pageReader; }

    void addColumn(const QString& header, int width);
    // A file added by itself: its row has no root folder.
    void add(const QString& text);
    // `rootFolder`: see FileListModel::append.
    void add(const QStringList& texts, const QString& rootFolder = {});
    // Every row's text, top to bottom.
    const QStringList& texts() const { return m_model->texts(); }
    // Every row's root folder, in the order of texts().
    const QStringList& rootFolders() const { return m_model->rootFolders(); }
    int count() const;
    QString text(int position) const;
    QString rootFolder(int position) const;
    // The two rows trade places, each with all it carries.
    void swap(int first, int second);
    void remove(int position);
    // Removes the rows at these positions.
    void remove(const QList<int>& positions);
    void clear();

    // The first selected row's position, 0 when none is selected.
    int selectedPosition() const;
    // Every selected row's position, top to bottom.
    QList<int> selectedPositions() const;
    void select(int position);
    void ensureVisible(int position);
    // The row under a point of the list's viewport, 0 for none.
    int hitTest(const QPoint& point) const;
    // The rows that stand fully visible, 0 and 0 when none.
    int firstVisiblePosition() const;
    int lastVisiblePosition() const;

    // The list's own pointer: 0 default, 1 arrow, 99 the custom picture.
    int mousePointer() const { return m_mousePointer; }
    void setMousePointer(int value);
    void setMouseIcon(const std::optional<QCursor>& icon);

signals:
    void keyDown(int key);
    void rowDoubleClicked();
    void mouseDown(Qt::MouseButton button);
    void mouseMove(const QPoint& position);
    void mouseUp(Qt::MouseButton button);
    // A plain left press on a row; 0 for a press that picks no row to drag (a Ctrl or Shift
    // click that extends the selection, another button).
    void rowPressed(int position);
    // By the right button, the Menu key or Shift+F10; `globalPosition` is where the menu goes.
    void contextMenuAsked(const QPoint& globalPosition);
    // The receiver sets *accept to false to refuse the drag.
    void dragOffered(const QMimeData* data, bool* accept);
    void dropped(const QMimeData* data);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void checkPosition(int position) const;
    // Tells a screen reader that rows came: see announceNewRows().
    void scheduleRowAnnouncement();
    void announceNewRows();
    static Qt::DropAction takenAction(const QDropEvent* event);
    // Asks the window whether the dragged data may drop here and answers the event; true if so.
    bool answerDragOver(QDropEvent* event);

    FileListModel* m_model;
    PageReader* m_pageReader;
    int m_mousePointer = 0;
    std::optional<QCursor> m_mouseIcon;
    bool m_announcementScheduled = false;
};

} // namespace orvane
