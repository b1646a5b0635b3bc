#pragma once

#include <QChar>
#include <QString>

namespace orvane {

// The platform's path separator. The text helpers take it as a parameter so that the same code
// is checked against Windows paths too.
inline constexpr QChar kSeparator = QLatin1Char('/');
inline constexpr QChar kWindowsSeparator = QLatin1Char('\\');

// The path without its extension: everything from the last dot of the file name on is dropped,
// unless that dot is the first character of the text. A dot in a folder name is never cut.
QString StripExtension(const QString& path, QChar separator = kSeparator);

// The text after the last separator; the whole text when there is none.
QString FileNameOfPath(const QString& path, QChar separator = kSeparator);

// The text up to and including the last separator; empty when there is none.
QString FolderOfPath(const QString& path, QChar separator = kSeparator);

// True when the path names a folder (after following links); false for anything unreadable.
bool IsFolder(const QString& path);

// The path made absolute against the working folder and cleaned ("a/../b/" -> "/here/b"); links
// are kept as they are.
QString AbsoluteCleanPath(const QString& path);

// True when `path` is `folder` or lies below it, both absolute and cleaned; "/a/bc" is not below
// "/a/b".
bool IsBelowFolder(const QString& path, const QString& folder);

// Repairs a path joined as folder + separator + name where the folder already ended in one:
// one left-to-right pass turns each pair of separators into one. A leading run of separators
// becomes exactly two on Windows (network paths) and exactly one elsewhere.
QString CollapseBackslashes(const QString& path, QChar separator = kSeparator);

// folder + separator + name, the way every joined path is built before it is collapsed.
inline QString JoinPath(const QString& folder, const QString& name, QChar separator = kSeparator) {
    return folder + separator + name;
}

// A file that ships beside the program, e.g. companionPath(programFolder, "pdftops").
inline QString companionPath(const QString& programFolder, const QString& name) {
    return CollapseBackslashes(JoinPath(programFolder, name));
}

} // namespace orvane
