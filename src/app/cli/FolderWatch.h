#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>

class QSocketNotifier;
class QTimer;

namespace orvane {

// What happens in a tree of folders, as the system tells it: files closed after writing or moved
// in, folders made or moved in, events lost, and the end of the watched folder itself. Each folder
// is watched by itself; the owner adds the sub-folders it wants, those that appear later too.
// The only place that knows the system's way of watching (inotify).
class FolderWatch final : public QObject {
    Q_OBJECT
public:
    explicit FolderWatch(QObject* parent = nullptr);
    ~FolderWatch() override;
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Starts with the folder at the top of the tree; false, with `reason`, when it cannot be
    // watched. Its end, however it comes, is told by rootGone.
    bool watchRoot(const QString& folder, QString& reason);
    // Watches a folder below it. A folder watched already, under this name or through a link
    // under another, stays watched as it was.
    bool addFolder(const QString& folder, QString& reason);

signals:
    // A file was closed after writing, moved in, or made whole at once (linked): it is complete
    // now. Never for a file that is still open for writing, so one written in pieces comes once,
    // when it is closed.
    void fileReady(const QString& path);
    // A folder was made in a watched one or moved into it; what it holds is not watched yet.
    void folderAdded(const QString& path);
    // A file or folder whose name is not valid UTF-8, so no path leads to it: `shown` escapes
    // what is not, `lossyName` reads it with replacement characters.
    void unreachableName(const QString& shown, const QString& lossyName, bool folder);
    // The system lost events for want of room: whatever changed meanwhile is unknown.
    void eventsLost();
    // The top folder was deleted, moved away or unmounted.
    void rootGone();

private:
    // A file made in a watched folder, not yet known to be whole.
    struct Created {
        QElapsedTimer since;
        // Opened since it was made and not closed again.
        int opens = 0;
    };

    bool watch(const QString& folder, QString& reason);
    void readEvents();
    void handle(int watch, std::uint32_t mask, const QByteArray& raw);
    // Tells the files made that no one opened since: they were whole when they appeared.
    void settle();
    // Stops watching a folder that moved away, and everything below it: its paths are stale.
    // Taken by value: it may be the name of a watch it forgets.
    void forgetTree(QString folder);

    int m_descriptor = -1;
    int m_error = 0;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_settle = nullptr;
    QHash<int, QString> m_folders;
    QHash<QString, Created> m_created;
    int m_root = -1;
    bool m_rootGone = false;
};

} // namespace orvane
