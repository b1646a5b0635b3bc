#include "filelist/FileListView.h"

#include "base/Failure.h"
#include "base/Translations.h"
#include "filelist/PageReader.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace orvane {

namespace {

// A status too long for its column loses its end, not its start: "Failed: The file does not…".
class StatusDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideRight;
    }
};

} // namespace

FileListView::FileListView(QWidget* parent)
    : QTreeView(parent), m_model(new FileListModel(this)),
      m_pageReader(new PageReader(*m_model, this)) {
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A cut path keeps its file name; the tooltip then shows it whole.
    setTextElideMode(Qt::ElideMiddle);
    setItemDelegateForColumn(FileListModel::StatusColumn, new StatusDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    setMouseTracking(true);
    setAcceptDrops(true);
    setDragEnabled(false);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setToolTip(translated("orvane::FileListView", kToolTip));
    setAccessibleName(tr("PDF File(s)"));
    setAccessibleDescription(translated("orvane::FileListView", kToolTip));
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            &FileListView::scheduleRowAnnouncement);
}

void FileListView::scheduleRowAnnouncement() {
    if (m_announcementScheduled || !QAccessible::isActive())
        return;
    m_announcementScheduled = true;
    // Once per turn of the event loop: the rows of a folder come in many batches.
    QMetaObject::invokeMethod(this, &FileListView::announceNewRows, Qt::QueuedConnection);
}

// Qt's AT-SPI bridge tells a screen reader nothing when rows are inserted, so one that has read the
// list would not learn of new rows until it asks again. One "children added" per batch names the
// last new row; the rows are laid out first, so that the row count the reader then asks for is
// the new one.
void FileListView::announceNewRows() {
    m_announcementScheduled = false;
    if (!QAccessible::isActive() || m_model->rowCount() == 0)
        return;
    executeDelayedItemsLayout();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
    QAccessibleInterface* lastRow = table ? table->cellAt(m_model->rowCount() - 1, 0) : nullptr;
    if (!lastRow)
        return;
    QAccessibleEvent added(lastRow, QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&added);
}

void FileListView::addColumn(const QString& header, int width) {
    m_model->addColumn(header);
    setColumnWidth(m_model->columnCount() - 1, width);
}

void FileListView::add(const QString& text) {
    m_model->append(text);
}

void FileListView::add(const QStringList& texts, const QString& rootFolder) {
    m_model->append(texts, rootFolder);
}

int FileListView::count() const {
    return m_model->rowCount();
}

void FileListView::checkPosition(int position) const {
    if (position < 1 || position > count())
        throw Failure::standard(err::IndexOutOfBounds);
}

QString FileListView::text(int position) const {
    checkPosition(position);
    return m_model->text(position - 1);
}

QString FileListView::rootFolder(int position) const {
    checkPosition(position);
    return m_model->rootFolder(position - 1);
}

void FileListView::swap(int first, int second) {
    checkPosition(first);
    checkPosition(second);
    m_model->swapRows(first - 1, second - 1);
}

void FileListView::remove(int position) {
    checkPosition(position);
    m_model->remove(position - 1);
}

void FileListView::remove(const QList<int>& positions) {
    QList<int> rows;
    rows.reserve(positions.size());
    for (int position : positions) {
        checkPosition(position);
        rows.append(position - 1);
    }
    m_model->removeRows(rows);
}

void FileListView::clear() {
    m_model->clear();
}

int FileListView::selectedPosition() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty())
        return 0;
    int first = selected.constFirst().row();
    for (const QModelIndex& index : selected)
        first = std::min(first, index.row());
    return first + 1;
}

QList<int> FileListView::selectedPositions() const {
    QList<int> positions;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            positions.append(row + 1);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

void FileListView::select(int position) {
    checkPosition(position);
    const QModelIndex index = m_model->index(position - 1, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
}

void FileListView::ensureVisible(int position) {
    checkPosition(position);
    scrollTo(m_model->index(position - 1, 0), QAbstractItemView::EnsureVisible);
}

int FileListView::hitTest(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() + 1 : 0;
}

int FileListView::firstVisiblePosition() const {
    const QModelIndex top = indexAt(QPoint(1, 1));
    if (!top.isValid())
        return 0;
    // A row cut off at the top edge is not fully visible.
    return visualRect(top).top() < 0 ? top.row() + 2 : top.row() + 1;
}

int FileListView::lastVisiblePosition() const {
    if (count() == 0)
        return 0;
    const int height = viewport()->height();
    QModelIndex bottom = indexAt(QPoint(1, height - 1));
    if (!bottom.isValid())
        return count();
    return visualRect(bottom).bottom() >= height ? bottom.row() : bottom.row() + 1;
}

void FileListView::setMousePointer(int value) {
    m_mousePointer = value;
    if (value == 99 && m_mouseIcon)
        viewport()->setCursor(*m_mouseIcon);
    else if (value == 1)
        viewport()->setCursor(Qt::ArrowCursor);
    else
        viewport()->unsetCursor();
}

void FileListView::setMouseIcon(const std::optional<QCursor>& icon) {
    m_mouseIcon = icon;
    setMousePointer(m_mousePointer);
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        // Under the current row, or at the list's corner when there is none.
        const QRect current = visualRect(currentIndex());
        const QPoint at = current.isValid() && viewport()->rect().intersects(current)
                              ? current.bottomLeft()
                              : QPoint(0, 0);
        event->accept();
        emit contextMenuAsked(viewport()->mapToGlobal(at));
        return;
    }
    emit keyDown(event->key());
    QTreeView::keyPressEvent(event);
}

void FileListView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    emit contextMenuAsked(event->globalPos());
}

bool FileListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // A path cut by its column shows whole; elsewhere the list's own instruction shows.
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && index.column() == FileListModel::PathColumn) {
            const QString path = m_model->text(index.row());
            const QRect cell = visualRect(index);
            const int needed = fontMetrics().horizontalAdvance(path) +
                               2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
            if (needed > cell.width()) {
                QToolTip::showText(help->globalPos(), path, viewport(), cell);
                return true;
            }
        }
    }
    return QTreeView::viewportEvent(event);
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    emit rowDoubleClicked();
}

void FileListView::mousePressEvent(QMouseEvent* event) {
    emit mouseDown(event->button());
    QTreeView::mousePressEvent(event);
    const int position = hitTest(event->position().toPoint());
    const bool extends = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    if (event->button() != Qt::LeftButton || extends)
        emit rowPressed(0);
    else if (position > 0)
        emit rowPressed(position);
}

void FileListView::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMove(event->position().toPoint());
    // Selection follows the row drag, not the rubber band of the base view.
    if (event->buttons() == Qt::NoButton)
        QTreeView::mouseMoveEvent(event);
}

void FileListView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    emit mouseUp(event->button());
}

// The list only records the dropped paths and leaves the files where they are. Answering a move
// would tell the source that its files now belong here, and a source may then delete them.
Qt::DropAction FileListView::takenAction(const QDropEvent* event) {
    const Qt::DropAction proposed = event->proposedAction();
    if (proposed != Qt::MoveAction)
        return proposed;
    if (event->possibleActions() & Qt::CopyAction)
        return Qt::CopyAction;
    if (event->possibleActions() & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

bool FileListView::answerDragOver(QDropEvent* event) {
    bool accept = true;
    emit dragOffered(event->mimeData(), &accept);
    const Qt::DropAction action = accept ? takenAction(event) : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        // Shows the no-drop pointer.
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return false;
    }
    event->setDropAction(action);
    event->accept();
    return true;
}

void FileListView::dragEnterEvent(QDragEnterEvent* event) {
    answerDragOver(event);
}

void FileListView::dragMoveEvent(QDragMoveEvent* event) {
    answerDragOver(event);
}

void FileListView::dropEvent(QDropEvent* event) {
    if (answerDragOver(event))
        emit dropped(event->mimeData());
}

} // namespace orvane
