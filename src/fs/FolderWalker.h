#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace orvane {

class Dialogs;

// Extends `folders` (each ending in a separator) in place by every folder beneath them, level by
// level: the folders of depth 1 after the start folders, then depth 2, and so on. Folders that
// cannot be listed are dropped without a word; other failures are reported over `owner`.
// Pending window messages run while it works. A folder is listed at most once per walk, however
// many links lead to it.
void GetSubDirectories2016(Dialogs& dialogs, QStringList& folders, bool recursive,
                           QWidget* owner = nullptr);

} // namespace orvane
