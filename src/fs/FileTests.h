#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// Windows-style attribute bits, computed from the file's status.
namespace attr {
inline constexpr int ReadOnly = 1;
inline constexpr int Hidden = 2;
inline constexpr int System = 4;
inline constexpr int Directory = 16;
inline constexpr int Archive = 32;
inline constexpr int ReparsePoint = 1024;
} // namespace attr

// The attribute value of a path; -1 when it cannot be read.
int FileAttributes(const QString& path);

// True when the path's status can be read: an existing file or folder of any kind.
bool PathExists(const QString& path);

// True for a regular file (after following links); folders, FIFOs, sockets and devices are not.
bool IsExistingFile(const QString& path);

// The names of the regular files, hidden ones included, in `folder` whose names match the
// wildcard `pattern` case-insensitively, in directory order.
QStringList GetFilesInFolder(const QString& folder, const QString& pattern);

} // namespace orvane
