#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

class Dialogs;

// Extends `folders` (each ending in a separator) in place by every folder beneath them, level by
// level: the folders of depth 1 after the start folders, then depth 2, and so on.
void GetSubDirectories2016(Dialogs& dialogs, QStringList& folders, bool recursive);

} // namespace orvane
