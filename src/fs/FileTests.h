#pragma once

#include "base/Failure.h"

#include <QByteArray>
#include <QList>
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
// A writable dot-file: hidden and archive and nothing else. The folder adders leave these out.
inline constexpr int HiddenArchiveOnly = Archive | Hidden;
} // namespace attr

// The failure a system call's error number stands for: permission denied 70, a missing folder
// 76, a missing file 53, anything else "Path/File access error" 75.
Failure systemFailure(int error, bool folder);

// The attribute value of a path; -1 when it cannot be read.
int FileAttributes(const QString& path);
// The same, failing like the system does (53, 70, 76, ...) when it cannot be read.
int GetAttr(const QString& path);

// True when the path's status can be read: an existing file or folder of any kind.
bool PathExists(const QString& path);

// True for a path that can be added: it exists (a dangling link too: what it names is told
// later) and the user may read it.
bool CanBeAdded(const QString& path);

// True for a regular file (after following links); folders, FIFOs, sockets and devices are not.
bool IsExistingFile(const QString& path);

// True for a FIFO, a socket or a device (after following links): reading one may wait forever.
// Only the status is read; the path is never opened. Vanished paths and dangling links are not.
bool IsSpecialFile(const QString& path);

// True when one of the name's characters is a control character (below 32 or from 127 to 159),
// a "?", or cannot be written in the system's encoding.
bool HasUnsafeCharacters(const QString& name);

// The text of a name read from the system; false when that text would not lead back to the same
// bytes (invalid UTF-8), so the name cannot be reached through a path built from it.
bool DecodeSystemName(const char* raw, qsizetype length, QString& name);

// The names of the regular files, hidden ones included, in `folder` whose names match the
// wildcard `pattern` the Windows way ("*" any run, "?" one character, case ignored, a trailing
// ".*" also matching a name without a dot, so "*.*" is every file), in directory order. Empty
// when the folder cannot be read.
// True when `name` matches the Windows wildcard `pattern` ("*" any run, "?" one character, in
// any case; "name.*" also matches "name"), as the folder listings match.
bool MatchesWildcard(const QString& name, const QString& pattern);

QStringList GetFilesInFolder(const QString& folder, const QString& pattern);

// An entry of a folder whose name is not valid UTF-8, so no path built from text leads to it.
struct UnnamedEntry {
    QByteArray name;     // the name's own bytes
    bool folder = false; // a folder, or a link to one
    int attributes = 0;  // as FileAttributes gives them
};

// The same, also giving the entries left out for their names: the regular files whose names
// (read with replacement characters) match the pattern, and every folder.
QStringList GetFilesInFolder(const QString& folder, const QString& pattern,
                             QList<UnnamedEntry>& unnamed);
// The same, also giving the names of the FIFOs, sockets and devices (or links to them) that match,
// which the files leave out: opening one could wait forever.
QStringList GetFilesInFolder(const QString& folder, const QString& pattern,
                             QList<UnnamedEntry>& unnamed, QStringList& special);

// A name's bytes as text: valid UTF-8 as it is, any other byte as \xNN. Control characters and
// line breaks are escaped too, so a name never spans lines.
QString EscapedName(const QByteArray& raw);

} // namespace orvane
