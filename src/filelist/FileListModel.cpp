#include "filelist/FileListModel.h"

namespace orvane {

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(std::max<qsizetype>(1, m_headers.size()));
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() != 0 || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_rows.at(index.row());
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_headers.size())
        return m_headers.at(section);
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void FileListModel::addColumn(const QString& header) {
    if (m_headers.isEmpty()) {
        // The one display column exists from the start; giving it a header is a header change.
        m_headers.append(header);
        emit headerDataChanged(Qt::Horizontal, 0, 0);
        return;
    }
    const int column = static_cast<int>(m_headers.size());
    beginInsertColumns({}, column, column);
    m_headers.append(header);
    endInsertColumns();
}

void FileListModel::append(const QString& text, const QString& rootFolder) {
    const int row = static_cast<int>(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.append(text);
    m_rootFolders.append(rootFolder);
    endInsertRows();
}

void FileListModel::append(const QStringList& texts, const QString& rootFolder) {
    if (texts.isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(texts.size()) - 1);
    m_rows.append(texts);
    m_rootFolders.insert(m_rootFolders.size(), texts.size(), rootFolder);
    endInsertRows();
}

void FileListModel::swapRows(int first, int second) {
    m_rows.swapItemsAt(first, second);
    m_rootFolders.swapItemsAt(first, second);
    for (int row : {first, second}) {
        const QModelIndex changed = index(row, 0);
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

void FileListModel::remove(int row) {
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    m_rootFolders.removeAt(row);
    endRemoveRows();
}

void FileListModel::clear() {
    beginResetModel();
    m_rows.clear();
    m_rootFolders.clear();
    endResetModel();
}

} // namespace orvane
