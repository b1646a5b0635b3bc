#include "filelist/FileCollector.h"

#include "fs/FileTests.h"
#include "fs/FolderWalker.h"
#include "fs/PathHelpers.h"

#include <QElapsedTimer>

namespace orvane {

namespace {

// How long found paths wait before they go to the list: long enough for few inserts, short
// enough that rows appear as the tree is searched.
constexpr qint64 kBatchIntervalMs = 15;

bool isCancelled(const std::atomic<bool>* cancelled) {
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

} // namespace

bool isFolderPath(const QString& path) {
    // -1 (unreadable, e.g. vanished) carries every bit, so it must not count as a folder.
    const int attributes = FileAttributes(path);
    return attributes >= 0 && (attributes & attr::Directory);
}

FileCollector::FileCollector(ReportSink reports, QObject* parent)
    : QObject(parent), m_reports(std::move(reports)) {}

FileCollector::~FileCollector() {
    m_queue.clear();
    m_cancelled = true;
    if (m_worker.joinable())
        m_worker.join();
}

void FileCollector::enqueue(Request request) {
    m_queue.enqueue(std::move(request));
    if (!m_worker.joinable())
        startNext();
}

void FileCollector::cancel() {
    // Requests dropped unserved are done too, so whoever waits for them stops waiting.
    const QQueue<Request> dropped = std::exchange(m_queue, {});
    if (m_worker.joinable())
        m_cancelled = true;
    for (const Request& request : dropped)
        emit requestDone(request.kind);
}

void FileCollector::startNext() {
    if (m_queue.isEmpty())
        return;
    Request request = m_queue.dequeue();
    m_cancelled = false;
    // Reports made on the worker wait in line here, to be shown one box at a time.
    ReportSink queued = [this](const QString& place, const QString& description, int line) {
        QMetaObject::invokeMethod(
            this,
            [this, place, description, line] {
                m_pendingReports.append([=, this] { m_reports(place, description, line); });
                showReports();
            },
            Qt::QueuedConnection);
    };
    m_worker = std::thread([this, request = std::move(request), queued = std::move(queued)] {
        collect(
            request, queued,
            [this](QStringList paths) {
                QMetaObject::invokeMethod(
                    this, [this, paths = std::move(paths)] { emit found(paths); },
                    Qt::QueuedConnection);
            },
            &m_cancelled);
        const int kind = request.kind;
        QMetaObject::invokeMethod(
            this, [this, kind] { workerDone(kind); }, Qt::QueuedConnection);
    });
}

void FileCollector::workerDone(int kind) {
    if (m_worker.joinable())
        m_worker.join();
    emit requestDone(kind);
    startNext();
}

void FileCollector::showReports() {
    // A report box runs its own event loop; later reports wait for it instead of piling on top.
    if (m_showingReport)
        return;
    m_showingReport = true;
    while (!m_pendingReports.isEmpty())
        m_pendingReports.takeFirst()();
    m_showingReport = false;
}

void FileCollector::collect(const Request& request, const ReportSink& reports,
                            const std::function<void(QStringList)>& found,
                            const std::atomic<bool>* cancelled) {
    QStringList batch;
    QElapsedTimer sinceFlush;
    sinceFlush.start();
    auto add = [&](const QString& path) {
        batch.append(path);
        if (sinceFlush.elapsed() >= kBatchIntervalMs) {
            found(std::exchange(batch, {}));
            sinceFlush.restart();
        }
    };
    Steps step(request.listingPlace.isEmpty() ? ReportSink() : reports, request.listingPlace);
    for (const Entry& entry : request.entries) {
        if (isCancelled(cancelled))
            break;
        const bool isFolder = entry.kind == Entry::Folder ||
                              (entry.kind == Entry::Dropped && isFolderPath(entry.path));
        if (!isFolder) {
            add(entry.path);
            continue;
        }
        QStringList folders{entry.path + kSeparator};
        walkSubFolders(reports, folders, true, cancelled);
        for (const QString& listed : std::as_const(folders)) { // line 116
            if (isCancelled(cancelled))
                break;
            QString folder;
            step(118, [&] { folder = listed.chopped(1); });
            QStringList names;
            step(120, [&] { names = GetFilesInFolder(folder, request.pattern); });
            for (const QString& name : std::as_const(names)) { // line 122
                if (step.test(124, [&] { return name.startsWith(QLatin1Char('~')); }))
                    continue;
                QString path;
                step(126, [&] { path = JoinPath(folder, name); });
                if (step.test(128, [&] {
                        return IsExistingFile(path) && GetAttr(path) != attr::HiddenArchiveOnly;
                    }))
                    step(128, [&] { add(CollapseBackslashes(path)); });
            }
        }
    }
    if (!batch.isEmpty())
        found(std::move(batch));
}

} // namespace orvane
