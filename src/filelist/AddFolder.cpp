/*
 * Asks the questions for adding a folder's files and builds FileCollector requests for that
 * command and for drops. askForFolderToAdd asks for an extension and stores it. It then asks for a
 * folder, starting from the last one, and stores that too. It returns a request that walks the
 * folder for files matching "*." plus the extension. Cancelling the first question stores nothing;
 * cancelling the second keeps the new extension. dropRequest marks each dropped path to be walked
 * or passed on, and droppedPaths reads local file paths out of drag data.
 */
#include "filelist/AddFolder.h"

#include "base/ErrorReport.h"
#include "base/ReportPlaces.h"
#include "base/Settings.h"
#include "fs/FileTests.h"
#include "fs/FolderPicker.h"
#include "fs/PathHelpers.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QUrl>

namespace orvane {

namespace {

// Asked for at each use: the language is chosen after static constants are made.
QString extensionPrompt() {
    return QCoreApplication::translate(
        "AddFolder", "Enter file extension to load:\r\r(* for all files, txt for all txt files, "
                     "doc for all doc files, etc.)");
}
QString folderInstruction() {
    return QCoreApplication::translate("AddFolder", "Please select folder:");
}

} // namespace

std::optional<FileCollector::Request> askForFolderToAdd(const DialogContext& boxes,
                                                        Settings& settings) {
    Steps step(boxes.dialogs, boxes.owner, places::AddFolder);
    QString extension;
    step(100, [&] {
        extension = boxes.dialogs.input(boxes.owner, boxes.title, extensionPrompt(),
                                        settings.extension(), false);
    });
    // An empty answer ends here, before the extension is stored.
    if (step.test(102, [&] { return extension.isEmpty(); }))
        return std::nullopt;
    step(104, [&] { settings.setExtension(extension); });
    QString chosen;
    step(106, [&] {
        chosen =
            BrowseForFolder(boxes.dialogs, boxes.owner, folderInstruction(), settings.lastFolder());
    });
    if (step.test(108, [&] { return chosen.isEmpty(); }))
        return std::nullopt;
    // The folder is remembered only after a choice, so a cancel keeps the previous starting
    // folder.
    step(334, [&] { settings.setLastFolder(chosen); });
    FileCollector::Request request;
    request.entries = {{chosen, FileCollector::Entry::Folder}};
    // An answer of pdf gives *.pdf; an answer of * gives *.*.
    request.pattern = QStringLiteral("*.") + extension;
    // With this place set, folder listing failures are reported; a drop request leaves it empty,
    // which keeps them silent.
    request.listingPlace = places::AddFolder;
    return request;
}

FileCollector::Request dropRequest(const QStringList& paths) {
    FileCollector::Request request;
    request.pattern = QStringLiteral("*.*");
    for (const QString& path : paths)
        request.entries.append({path, FileCollector::Entry::Dropped});
    return request;
}

QStringList droppedPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls) {
        // Non-file URLs are skipped, so the result can be shorter than the URL list, or empty.
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

} // namespace orvane
