#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace orvane {

// The queue of the file list: one path per row, one column. Kept flat and lean because a folder
// walk may put a hundred thousand rows into it.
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
    void append(const QString& text);
    // One insertion for many rows: views and screen readers hear of it once.
    void append(const QStringList& texts);
    const QString& text(int row) const { return m_rows.at(row); }
    const QStringList& texts() const { return m_rows; }
    void setText(int row, const QString& text);
    void remove(int row);
    void clear();

private:
    QStringList m_rows;
    QStringList m_headers;
};

} // namespace orvane
