#pragma once

#include "base/ErrorReport.h"

#include <QList>
#include <QObject>
#include <QQueue>
#include <QStringList>

#include <atomic>
#include <thread>

namespace orvane {

// Collects the files of folder trees for the list, away from the window's thread, so that the
// window stays live and can stop it at once. Requests are served one after another, in order, and
// their paths come back in batches, in the order the files are found.
class FileCollector final : public QObject {
    Q_OBJECT
public:
    struct Entry {
        enum Kind {
            File,    // passed on as it is
            Folder,  // walked
            Dropped, // walked when it is a folder, passed on otherwise
        };
        QString path;
        Kind kind = File;
    };
    struct Request {
        QList<Entry> entries;
        // The wildcard the files of each folder must match, e.g. "*.pdf".
        QString pattern;
        // The place under which failures to list a folder's files are reported; none: silent.
        QString listingPlace;
        // The caller's own mark, handed back when the request is done.
        int kind = 0;
    };

    // `reports` is called on this object's thread, for one report at a time.
    explicit FileCollector(ReportSink reports, QObject* parent = nullptr);
    // Cancels what is left and waits for the worker, which stops within one folder entry.
    ~FileCollector() override;

    void enqueue(Request request);
    // Drops the queued requests and ends the running one at its next entry.
    void cancel();
    bool isBusy() const { return m_worker.joinable() || !m_queue.isEmpty(); }

    // Collects one request on the calling thread, handing each batch of paths to `found`.
    static void collect(const Request& request, const ReportSink& reports,
                        const std::function<void(QStringList)>& found,
                        const std::atomic<bool>* cancelled = nullptr);

signals:
    void found(const QStringList& paths);
    void requestDone(int kind);

private:
    void startNext();
    void workerDone(int kind);
    void showReports();

    ReportSink m_reports;
    QQueue<Request> m_queue;
    std::thread m_worker;
    std::atomic<bool> m_cancelled{false};
    QList<std::function<void()>> m_pendingReports;
    bool m_showingReport = false;
};

// True for a folder (after following links); false for anything else or anything unreadable.
bool isFolderPath(const QString& path);

} // namespace orvane
