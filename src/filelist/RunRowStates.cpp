/*
 * Follows one conversion run and moves each job's row from waiting through converting to its final
 * state. The constructor records every row's id and marks the rows waiting. The run's signals then
 * find each job's row again by that id.
 */
#include "filelist/RunRowStates.h"

#include "convert/BatchConversion.h"

namespace orvane {

// Parented to the run, so it is destroyed together with the run.
RunRowStates::RunRowStates(FileListModel& model, BatchConversion& run, const QList<int>& rows)
    : QObject(&run), m_model(model), m_run(run), m_hints(rows) {
    m_ids.reserve(rows.size());
    for (int row : rows)
        m_ids.append(model.idOf(row));
    model.setWaiting(rows);
    connect(&run, &BatchConversion::fileStarted, this, &RunRowStates::started);
    connect(&run, &BatchConversion::fileFinished, this,
            [this](int index, Outcome outcome, const QString& reason) {
                finished(index, static_cast<int>(outcome), reason);
            });
}

int RunRowStates::rowOfJob(int index) const {
    // A job index outside the recorded rows yields -1, and both handlers ignore that row.
    if (index < 0 || index >= m_ids.size())
        return -1;
    return m_model.rowOf(m_ids.at(index), m_hints.at(index));
}

void RunRowStates::started(int index) {
    const int row = rowOfJob(index);
    if (row >= 0)
        m_model.setState(row, RowState::Converting);
}

void RunRowStates::finished(int index, int outcome, const QString& reason) {
    const int row = rowOfJob(index);
    if (row < 0)
        return;
    // There is no default case, so an outcome outside these four leaves the row as it was.
    switch (static_cast<Outcome>(outcome)) {
    case Outcome::Converted:
        m_model.setOutcome(row, RowState::Converted, {}, m_run.resultsOf(index));
        break;
    case Outcome::Skipped:
        m_model.setOutcome(row, RowState::Skipped, {}, m_run.resultsOf(index));
        break;
    case Outcome::NoResult:
        m_model.setOutcome(row, RowState::Failed, reason, {}, m_run.converterMessageOf(index));
        break;
    case Outcome::Stopped:
        m_model.setOutcome(row, RowState::Stopped, {}, {});
        break;
    }
}

} // namespace orvane
