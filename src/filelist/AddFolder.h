#pragma once

#include "base/Dialogs.h"
#include "filelist/FileCollector.h"

#include <optional>

class QMimeData;

namespace orvane {

class Settings;

// "Add All PDF File(s) In Folder", its questions: the extension (stored for next time) and the
// folder (remembered as the last one). Nothing when the user cancels either.
std::optional<FileCollector::Request> askForFolderToAdd(const DialogContext& boxes,
                                                        Settings& settings);

// The request that collects every file of a dropped folder, or passes a dropped file on.
FileCollector::Request dropRequest(const QStringList& droppedPaths);

// The local files of dropped data (file URLs of text/uri-list); web addresses name none.
QStringList droppedPaths(const QMimeData* data);

} // namespace orvane
