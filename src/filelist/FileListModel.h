#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace orvane {

// The queue of the file list: one path per row, one column, and beside each path the folder it
// was added from. Kept flat and lean because a folder walk may put a hundred thousand rows into
// it: the rows of one walk share one root text.
class FileListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void addColumn(const QString& header);
    // `rootFolder`: the folder the user chose or dropped that the files were found under,
    // absolute and cleaned; empty for files added by themselves.
    void append(const QString& text, const QString& rootFolder = {});
    // One insertion for many rows: views and screen readers hear of it once.
    void append(const QStringList& texts, const QString& rootFolder = {});
    const QString& text(int row) const { return m_rows.at(row); }
    const QStringList& texts() const { return m_rows; }
    const QString& rootFolder(int row) const { return m_rootFolders.at(row); }
    // Each row's root folder, in the order of texts(); empty for a file added by itself.
    const QStringList& rootFolders() const { return m_rootFolders; }
    // The two rows trade places, each with its root folder.
    void swapRows(int first, int second);
    void remove(int row);
    void clear();

private:
    QStringList m_rows;
    QStringList m_rootFolders;
    QStringList m_headers;
};

} // namespace orvane
