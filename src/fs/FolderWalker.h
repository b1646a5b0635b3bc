#pragma once

#include "base/ErrorReport.h"

#include <QString>
#include <QStringList>

#include <atomic>

class QWidget;

namespace orvane {

class Dialogs;

// Extends `folders` (each ending in a separator) in place by every folder beneath them, level by
// level: the folders of depth 1 after the start folders, then depth 2, and so on. Folders that
// cannot be listed are dropped without a word; other failures go to `reports`. A folder is listed
// at most once per walk, however many links lead to it. The walk never touches the event loop, so
// it may run on a worker thread. Once `cancelled` turns true it ends at the next entry, and
// what it had found so far is not added to `folders`.
void walkSubFolders(const ReportSink& reports, QStringList& folders, bool recursive,
                    const std::atomic<bool>* cancelled = nullptr);

// The same, telling failures in report boxes over `owner`.
void walkSubFolders(Dialogs& dialogs, QStringList& folders, bool recursive,
                    QWidget* owner = nullptr);

} // namespace orvane
