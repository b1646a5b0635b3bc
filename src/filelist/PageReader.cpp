#include "filelist/PageReader.h"

#include "base/BackgroundThread.h"
#include "convert/PageCount.h"
#include "convert/SourceFile.h"

namespace orvane {

namespace {

// Big enough that a long list is not a long string of round trips, small enough that the first
// counts show soon.
constexpr int kBatch = 64;

} // namespace

PageReader::PageReader(FileListModel& model, QObject* parent)
    : QObject(parent), m_model(model), m_tasks(this, &m_pool) {
    m_pool.setMaxThreadCount(1);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, &PageReader::schedule);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first) { m_cursor = std::min(m_cursor, first); });
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] { m_cursor = 0; });
}

void PageReader::schedule() {
    if (m_scheduled || m_reading)
        return;
    m_scheduled = true;
    // From the event loop: a folder's rows come in batches, and the window goes on first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            readNextBatch();
        },
        Qt::QueuedConnection);
}

void PageReader::readNextBatch() {
    if (m_reading)
        return;
    QList<FileListModel::RowId> ids;
    QList<int> hints;
    QStringList paths;
    int row = m_model.firstUnreadRow(m_cursor);
    while (row >= 0 && ids.size() < kBatch) {
        ids.append(m_model.idOf(row));
        hints.append(row);
        paths.append(m_model.text(row));
        m_model.markPagesAsked(row);
        m_cursor = row + 1;
        row = m_model.firstUnreadRow(m_cursor);
    }
    if (ids.isEmpty()) {
        emit idle();
        return;
    }
    m_reading = true;
    auto pages = std::make_shared<QList<qint32>>();
    m_tasks.run(
        [paths, pages] {
            [[maybe_unused]] static thread_local const bool background =
                (makeThisThreadBackground(), true);
            pages->reserve(paths.size());
            for (const QString& path : paths) {
                // Opened as a conversion opens it: a named pipe never holds the worker.
                const SourceFile file(path);
                pages->append(file.isOpen() ? pdfPageCount(file.descriptor())
                                            : FileListModel::kPagesUnknown);
            }
        },
        [this, ids, hints, pages] {
            m_reading = false;
            m_model.setPages(ids, hints, *pages);
            readNextBatch();
        });
}

} // namespace orvane
