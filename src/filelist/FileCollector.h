#pragma once

#include "base/ErrorReport.h"

#include <QList>
#include <QObject>
#include <QQueue>
#include <QStringList>

#include <atomic>
#include <thread>

namespace orvane {

// What a command was given or found but did not add, told in one box.
struct LeftOutFiles {
    // FIFOs, sockets and devices: converting one would wait forever for its end.
    QStringList notRegular;
    // Files and folders (these end in a separator) whose names are not valid UTF-8, the bytes
    // that are not escaped as \xNN.
    QStringList badNames;
    // Paths that do not exist or cannot be read (given to the program by a file manager or a
    // terminal).
    QStringList missing;
    // FIFOs, sockets and devices met in folders, only for a request that asks for them (the
    // window passes them by); isEmpty() and message() leave them aside.
    QStringList notRegularInFolders;

    bool isEmpty() const { return notRegular.isEmpty() && badNames.isEmpty() && missing.isEmpty(); }
    // Plain text: a paragraph for each kind, each naming at most kListedInMessage paths.
    QString message() const;

    static constexpr qsizetype kListedInMessage = 20;
};

// Moves the FIFOs, sockets and devices among `paths` to `leftOut`; the rest keep their order.
void setAsideSpecialFiles(QStringList& paths, LeftOutFiles& leftOut);
// Moves the paths that do not exist or cannot be read to `leftOut`.
void setAsideMissingFiles(QStringList& paths, LeftOutFiles& leftOut);

// Collects the files of folder trees for the list, away from the window's thread, so that the
// window stays live and can stop it at once. Requests are served one after another, in order, and
// their paths come back in batches, in the order the files are found. All paths of a batch share
// one root folder: the walked folder they were found under (absolute, cleaned), or none for a
// path passed on as it is.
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
        // The FIFOs, sockets and devices a folder search meets under the wildcard are left out
        // in `LeftOutFiles::notRegularInFolders` rather than passed by without a word.
        bool noteSpecialFilesInFolders = false;
    };

    // `reports` is called on this object's thread, for one report at a time.
    explicit FileCollector(ReportSink reports, QObject* parent = nullptr);
    // Cancels what is left and waits for the worker, which stops within one folder entry.
    ~FileCollector() override;

    void enqueue(Request request);
    // Drops the queued requests and ends the running one at its next entry.
    void cancel();
    bool isBusy() const { return m_worker.joinable() || !m_queue.isEmpty(); }

    // Collects one request on the calling thread, handing each batch of paths and their root
    // folder to `found`. Gives what it left out: dropped FIFOs, sockets and devices, and names
    // that are not valid UTF-8.
    static LeftOutFiles collect(const Request& request, const ReportSink& reports,
                                const std::function<void(QStringList, QString)>& found,
                                const std::atomic<bool>* cancelled = nullptr);

signals:
    void found(const QStringList& paths, const QString& rootFolder);
    // `leftOut` is empty for a request that was dropped unserved.
    void requestDone(int kind, const orvane::LeftOutFiles& leftOut);

private:
    void startNext();
    void workerDone(int kind, const LeftOutFiles& leftOut);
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
