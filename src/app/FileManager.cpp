/*
 * Asks the file manager on the session bus to show the given files selected, and falls back to
 * opening each distinct parent folder through Dialogs when the bus is not connected or the call
 * returns an error. The call is asynchronous: a watcher parented to the context object carries the
 * reply and deletes itself once it has answered.
 */
#include "app/FileManager.h"

#include "base/Dialogs.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QUrl>

namespace orvane {

namespace {

// Parent folders are collected in first-seen order without repeats, so three files in one folder
// open it once.
void openFolders(const QStringList& files, Dialogs& dialogs) {
    QStringList folders;
    for (const QString& file : files) {
        const QString folder = QFileInfo(file).absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    for (const QString& folder : std::as_const(folders))
        dialogs.openUrl(QUrl::fromLocalFile(folder));
}

} // namespace

void showInFileManager(const QStringList& files, Dialogs& dialogs, QObject* context) {
    if (files.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolders(files, dialogs);
        return;
    }
    QStringList uris;
    for (const QString& file : files)
        uris.append(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes the list of URIs and a startup id, sent here as an empty string.
    call << uris << QString();
    // Asked without waiting: a file manager that is slow to start never holds the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [files, &dialogs](QDBusPendingCallWatcher* answered) {
                         // The lambda holds its own copy of the files, since the caller's list may
                         // be gone by the time the reply comes; dialogs is held by reference and
                         // has to outlive the watcher.
                         if (answered->isError())
                             openFolders(files, dialogs);
                         answered->deleteLater();
                     });
}

} // namespace orvane
