#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>

#include <array>

namespace orvane {

// What became of a row in the last run that included it.
enum class RowState : quint8 { None, Waiting, Converting, Converted, Failed, Skipped, Stopped };

// The queue of the file list: one path per row, and beside each path the folder it was added
// from, what became of it in its last run and its page count. Kept flat and lean because a folder
// walk may put a hundred thousand rows into it: the rows of one walk share one root text, a
// state is one byte, and only rows with a reason or a result have an entry in a map keyed by the
// row's id, which stays with the row wherever it moves.
class FileListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Column { PathColumn, StatusColumn, PagesColumn };
    // A row's id: given when it is added, never reused, unchanged by moves.
    using RowId = quint32;
    // A page count not read yet, or of a file that could not be read.
    static constexpr qint32 kPagesUnread = -2;
    static constexpr qint32 kPagesUnknown = -1;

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
    // The two rows trade places, each with all it carries.
    void swapRows(int first, int second);
    void remove(int row);
    // Removes the given rows (any order, no repeats), one removal per run of neighbours.
    void removeRows(QList<int> rows);
    void clear();

    RowId idOf(int row) const { return m_ids.at(row); }
    // The row of an id, -1 once it is gone; `hint` is where it is likely to stand.
    int rowOf(RowId id, int hint = -1) const;

    RowState state(int row) const { return static_cast<RowState>(m_states.at(row)); }
    // How many rows are in a state.
    int countIn(RowState state) const { return m_stateCounts[static_cast<int>(state)]; }
    // The rows that are in one of `states`, top to bottom.
    QList<int> rowsIn(std::initializer_list<RowState> states) const;
    // The first result of a converted or skipped row; empty for any other.
    QString resultOf(int row) const;
    // The status as shown and read out: "Converted: a.ps", "Failed: reason", empty for none.
    QString statusText(int row) const;
    // A run begins with these rows: each waits, its last outcome forgotten. One change per run of
    // neighbouring rows.
    void setWaiting(const QList<int>& rows);
    void setState(int row, RowState state);
    // The end of a row's conversion: its reason (failed), or its results (converted, skipped).
    // `converterMessage`: for a failed file, what its converter said, shown in the tooltip.
    void setOutcome(int row, RowState state, const QString& reason, const QStringList& results,
                    const QString& converterMessage = {});

    qint32 pages(int row) const { return m_pages.at(row); }
    // Page counts read for the rows of `ids` (found from `hints`), told as ranges of rows.
    void setPages(const QList<RowId>& ids, const QList<int>& hints, const QList<qint32>& pages);
    // The first row whose pages have not been asked for, from `from` on; -1 for none.
    int firstUnreadRow(int from) const;
    void markPagesAsked(int row) { m_pages[row] = kPagesUnknown; }

private:
    struct Outcome {
        QString detail; // the reason, or the first result
        int results = 0;
        QString converterMessage; // what the converter said of a failed file
    };
    void countState(quint8 state, int change) { m_stateCounts[state] += change; }
    void emitRanges(QList<int> rows, int column, const QList<int>& roles);
    QIcon iconFor(RowState state) const;

    QStringList m_rows;
    QStringList m_rootFolders;
    QList<RowId> m_ids;
    QList<quint8> m_states;
    QList<qint32> m_pages;
    QHash<RowId, Outcome> m_outcomes;
    std::array<int, 7> m_stateCounts{};
    RowId m_nextId = 1;
    QStringList m_headers;
    mutable std::array<QIcon, 7> m_icons;
};

} // namespace orvane
