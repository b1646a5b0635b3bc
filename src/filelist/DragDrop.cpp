#include "app/Form1.h"

#include "fs/FileTests.h"
#include "fs/FolderWalker.h"
#include "fs/PathHelpers.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace orvane {

namespace {

// The desktop's file list: file URLs in text/uri-list. Other URLs (web addresses) name no file.
QStringList droppedPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    const QList<QUrl> urls = data->urls();
    paths.reserve(urls.size());
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

bool isDroppedFolder(const QString& path) {
    // -1 (unreadable, e.g. vanished) carries every bit, so it must not count as a folder.
    const int attributes = FileAttributes(path);
    return attributes >= 0 && (attributes & attr::Directory);
}

} // namespace

bool Form1::ListView1_OLEDragOver(const QMimeData* dragged) {
    if (!dragged || !dragged->hasUrls())
        return false;
    const QList<QUrl> urls = dragged->urls();
    return std::any_of(urls.cbegin(), urls.cend(),
                       [](const QUrl& url) { return url.isLocalFile(); });
}

void Form1::ListView1_OLEDragDrop(const QMimeData* dropped) {
    // Read before any folder is walked: the walker lets window messages run, and the dropped
    // data belongs to the drag, not to us.
    const QStringList paths = droppedPaths(dropped);
    for (const QString& path : paths) {
        if (!isDroppedFolder(path)) {
            AddFileToList(path);
            continue;
        }
        QStringList folders{path + kSeparator};
        GetSubDirectories2016(dialogs(), folders, true);
        for (const QString& entry : std::as_const(folders)) {
            const QString folder = entry.chopped(1);
            const QStringList names = GetFilesInFolder(folder, QStringLiteral("*.*"));
            for (const QString& name : names) {
                if (name.startsWith(QLatin1Char('~')))
                    continue;
                const QString file = JoinPath(folder, name);
                if (IsExistingFile(file) && FileAttributes(file) != attr::HiddenArchiveOnly)
                    AddFileToList(CollapseBackslashes(file));
            }
        }
    }
}

} // namespace orvane
