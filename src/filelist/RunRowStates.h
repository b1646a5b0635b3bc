#pragma once

#include "filelist/FileListModel.h"

#include <QObject>

namespace orvane {

class BatchConversion;

// Tells the list's rows what became of them in a run: each job of the run belongs to the row it
// was made from, found again by the row's id, so rows added meanwhile are never mistaken for it.
// Lives as long as the run it follows.
class RunRowStates final : public QObject {
    Q_OBJECT
public:
    // `rows`: the rows the run's jobs were made from, in job order. They wait from now on.
    RunRowStates(FileListModel& model, BatchConversion& run, const QList<int>& rows);

private:
    int rowOfJob(int index) const;
    void started(int index);
    void finished(int index, int outcome, const QString& reason);

    FileListModel& m_model;
    BatchConversion& m_run;
    QList<FileListModel::RowId> m_ids;
    QList<int> m_hints;
};

} // namespace orvane
