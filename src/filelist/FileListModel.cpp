/*
 * Holds the file list's rows in parallel per-row lists: text, root folder, id, state and page
 * count. Every insert, swap and removal keeps these lists the same length and order. Outcomes are
 * kept apart, keyed by row id, along with per-state counts updated through countState. Rows are
 * appended at the end, removed in runs of consecutive rows, and found again by their stable id
 * through rowOf, so work finishing later can reach a row that has moved. Views read the path,
 * status and pages columns through data(); the status text and icon come from the row's state and
 * its stored outcome.
 */
#include "filelist/FileListModel.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

#include <algorithm>

namespace orvane {

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    // There is always at least one column, so the path column exists before any header is given;
    // addColumn depends on this.
    return parent.isValid() ? 0 : static_cast<int>(std::max<qsizetype>(1, m_headers.size()));
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const int row = index.row();
    switch (index.column()) {
    case PathColumn:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_rows.at(row);
        return {};
    case StatusColumn:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            return statusText(row);
        }
        if (role == Qt::ToolTipRole) {
            const QString text = statusText(row);
            if (text.isEmpty())
                return {};
            // The converter's own words, where it gave any, under the reason.
            const QString said = state(row) == RowState::Failed
                                     ? m_outcomes.value(m_ids.at(row)).converterMessage
                                     : QString();
            return said.isEmpty() ? text
                                  : text + QLatin1Char('\n') + tr("pdftops said: %1").arg(said);
        }
        if (role == Qt::DecorationRole && state(row) != RowState::None)
            return iconFor(state(row));
        return {};
    case PagesColumn:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_pages.at(row) >= 0 ? QString::number(m_pages.at(row)) : QString();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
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
    // Later headers add real columns at the end; a second header, for example, makes column 1.
    const int column = static_cast<int>(m_headers.size());
    beginInsertColumns({}, column, column);
    m_headers.append(header);
    endInsertColumns();
}

void FileListModel::append(const QString& text, const QString& rootFolder) {
    append(QStringList{text}, rootFolder);
}

void FileListModel::append(const QStringList& texts, const QString& rootFolder) {
    if (texts.isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    const qsizetype count = texts.size();
    beginInsertRows({}, first, first + static_cast<int>(count) - 1);
    m_rows.append(texts);
    // Each parallel list grows by the same count, so row i names the same file in all of them.
    m_rootFolders.insert(m_rootFolders.size(), count, rootFolder);
    m_ids.reserve(m_ids.size() + count);
    for (qsizetype i = 0; i < count; ++i)
        m_ids.append(m_nextId++);
    m_states.insert(m_states.size(), count, quint8(RowState::None));
    m_pages.insert(m_pages.size(), count, kPagesUnread);
    // New rows start as None, counted in slot 0; the other counts are unchanged.
    m_stateCounts[0] += static_cast<int>(count);
    endInsertRows();
}

void FileListModel::swapRows(int first, int second) {
    m_rows.swapItemsAt(first, second);
    m_rootFolders.swapItemsAt(first, second);
    m_ids.swapItemsAt(first, second);
    m_states.swapItemsAt(first, second);
    m_pages.swapItemsAt(first, second);
    // Every column of both rows is reported as changed because all of a row's data moves with it;
    // the state counts stay the same.
    for (int row : {first, second})
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void FileListModel::remove(int row) {
    removeRows({row});
}

void FileListModel::removeRows(QList<int> rows) {
    // Sorted ascending, then removed as runs of consecutive rows from the bottom up. For rows 5,
    // 2, 3, 9 this removes 9, then 5, then 2–3, each with its own begin/end pair.
    std::sort(rows.begin(), rows.end());
    // From the bottom up, so the rows still to go keep their places.
    qsizetype end = rows.size();
    while (end > 0) {
        qsizetype begin = end - 1;
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
            --begin;
        const int first = rows[begin];
        const int last = rows[end - 1];
        beginRemoveRows({}, first, last);
        for (int row = first; row <= last; ++row) {
            // State counts and outcomes are dropped while the rows still exist, since their state
            // and id are read here.
            countState(m_states.at(row), -1);
            m_outcomes.remove(m_ids.at(row));
        }
        const qsizetype count = last - first + 1;
        m_rows.remove(first, count);
        m_rootFolders.remove(first, count);
        m_ids.remove(first, count);
        m_states.remove(first, count);
        m_pages.remove(first, count);
        endRemoveRows();
        end = begin;
    }
}

void FileListModel::clear() {
    beginResetModel();
    m_rows.clear();
    m_rootFolders.clear();
    m_ids.clear();
    m_states.clear();
    m_pages.clear();
    m_outcomes.clear();
    m_stateCounts = {};
    endResetModel();
}

int FileListModel::rowOf(RowId id, int hint) const {
    // The hint is tried first. If the row has moved or the hint is out of range, a linear search
    // by id follows, giving -1 for a removed row.
    if (hint >= 0 && hint < m_ids.size() && m_ids.at(hint) == id)
        return hint;
    return static_cast<int>(m_ids.indexOf(id));
}

QList<int> FileListModel::rowsIn(std::initializer_list<RowState> states) const {
    QList<int> rows;
    for (int row = 0; row < m_states.size(); ++row)
        if (std::find(states.begin(), states.end(), RowState(m_states.at(row))) != states.end())
            rows.append(row);
    return rows;
}

QString FileListModel::resultOf(int row) const {
    const RowState shown = state(row);
    // Only converted and skipped rows give a result; a failed row's stored detail is its reason,
    // not a path.
    if (shown != RowState::Converted && shown != RowState::Skipped)
        return {};
    return m_outcomes.value(m_ids.at(row)).detail;
}

QString FileListModel::statusText(int row) const {
    switch (state(row)) {
    case RowState::None:
        return {};
    case RowState::Waiting:
        return tr("Waiting");
    case RowState::Converting:
        return tr("Converting");
    case RowState::Converted: {
        const Outcome outcome = m_outcomes.value(m_ids.at(row));
        const QString name = QFileInfo(outcome.detail).fileName();
        // With results out/a.ps, b.ps and c.ps stored, this shows "Converted: a.ps and 2 more";
        // only the first result's file name is named.
        if (outcome.results > 1)
            return tr("Converted: %1 and %n more", nullptr, outcome.results - 1).arg(name);
        // With no result stored the file name is empty, so the bare word is shown.
        return name.isEmpty() ? tr("Converted") : tr("Converted: %1").arg(name);
    }
    case RowState::Failed: {
        const QString reason = m_outcomes.value(m_ids.at(row)).detail;
        return reason.isEmpty() ? tr("Failed") : tr("Failed: %1").arg(reason);
    }
    case RowState::Skipped:
        return tr("Skipped: result is newer");
    case RowState::Stopped:
        return tr("Stopped");
    }
    return {};
}

void FileListModel::emitRanges(QList<int> rows, int column, const QList<int>& roles) {
    std::sort(rows.begin(), rows.end());
    qsizetype begin = 0;
    while (begin < rows.size()) {
        qsizetype end = begin + 1;
        // Consecutive rows become one dataChanged range, so rows 4, 2, 3, 7 give ranges 2–4 and 7;
        // empty roles mean all roles.
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        emit dataChanged(index(rows[begin], column), index(rows[end - 1], column), roles);
        begin = end;
    }
}

void FileListModel::setWaiting(const QList<int>& rows) {
    for (int row : rows) {
        countState(m_states.at(row), -1);
        m_states[row] = quint8(RowState::Waiting);
        countState(m_states.at(row), +1);
        // A row set back to waiting loses its earlier outcome, so old results or reasons are not
        // shown again.
        m_outcomes.remove(m_ids.at(row));
    }
    emitRanges(rows, StatusColumn, {});
}

void FileListModel::setState(int row, RowState state) {
    countState(m_states.at(row), -1);
    m_states[row] = quint8(state);
    countState(m_states.at(row), +1);
    const QModelIndex changed = index(row, StatusColumn);
    emit dataChanged(changed, changed);
}

void FileListModel::setOutcome(int row, RowState state, const QString& reason,
                               const QStringList& results, const QString& converterMessage) {
    const RowId id = m_ids.at(row);
    // A failure keeps its reason (with whitespace simplified) and the converter's words when
    // either is present. Otherwise the first result and the number of results are kept. With
    // neither, any older outcome is removed.
    if (state == RowState::Failed && !(reason.isEmpty() && converterMessage.isEmpty()))
        m_outcomes.insert(id, {reason.simplified(), 0, converterMessage});
    else if (!results.isEmpty())
        m_outcomes.insert(id, {results.constFirst(), static_cast<int>(results.size()), {}});
    else
        m_outcomes.remove(id);
    // The outcome is stored before setState notifies, so the view reads the new text.
    setState(row, state);
}

void FileListModel::setPages(const QList<RowId>& ids, const QList<int>& hints,
                             const QList<qint32>& pages) {
    QList<int> changed;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // Each hint is tried before a search; an id whose row has since been removed is skipped.
        const int row = rowOf(ids.at(i), hints.at(i));
        if (row < 0)
            continue;
        m_pages[row] = pages.at(i);
        if (pages.at(i) >= 0)
            changed.append(row);
    }
    emitRanges(changed, PagesColumn, {Qt::DisplayRole, Qt::AccessibleTextRole});
}

int FileListModel::firstUnreadRow(int from) const {
    // Starts at from, clamped to 0, and finds the next row still marked kPagesUnread; gives -1
    // when there is none.
    for (int row = std::max(0, from); row < m_pages.size(); ++row)
        if (m_pages.at(row) == kPagesUnread)
            return row;
    return -1;
}

QIcon FileListModel::iconFor(RowState state) const {
    // From the desktop's theme; the style's own where the theme has none. Made once, when first
    // shown.
    QIcon& icon = m_icons[static_cast<int>(state)];
    if (!icon.isNull())
        return icon;
    struct Choice {
        const char* themeName;
        QStyle::StandardPixmap fallback;
    };
    // Entries follow RowState order and are indexed by the state's value; the first entry is never
    // used, because data() asks for no icon for None.
    static const std::array<Choice, 7> choices{{
        {"", QStyle::SP_CustomBase},
        {"appointment-soon", QStyle::SP_ArrowRight},
        {"media-playback-start", QStyle::SP_MediaPlay},
        {"emblem-default", QStyle::SP_DialogApplyButton},
        {"dialog-error", QStyle::SP_MessageBoxCritical},
        {"media-skip-forward", QStyle::SP_MediaSkipForward},
        {"process-stop", QStyle::SP_BrowserStop},
    }};
    const Choice& choice = choices[static_cast<int>(state)];
    icon = QIcon::fromTheme(QString::fromLatin1(choice.themeName),
                            QApplication::style()->standardIcon(choice.fallback));
    return icon;
}

} // namespace orvane
