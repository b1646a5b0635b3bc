#pragma once

#include "convert/WorkerTasks.h"
#include "filelist/FileListModel.h"

#include <QObject>
#include <QThreadPool>

namespace orvane {

// Fills the list's "Pages" column: the page counts of new rows are read by poppler on a worker
// thread, a batch at a time once the rows are in, so adding ten thousand rows costs the window
// nothing more than the rows themselves, and each batch reaches the view as ranges of rows.
class PageReader final : public QObject {
    Q_OBJECT
public:
    explicit PageReader(FileListModel& model, QObject* parent = nullptr);

    bool isReading() const { return m_reading; }

signals:
    // Every row has been read (or asked for); for tests and benchmarks.
    void idle();

private:
    void schedule();
    void readNextBatch();

    FileListModel& m_model;
    // Its own thread, which gives way to the window and to folder searches: the rows come first.
    // Declared before the tasks, so it outlives them and waits for a batch still being read.
    QThreadPool m_pool;
    WorkerTasks m_tasks;
    // Rows above this have all been asked for.
    int m_cursor = 0;
    bool m_scheduled = false;
    bool m_reading = false;
};

} // namespace orvane
