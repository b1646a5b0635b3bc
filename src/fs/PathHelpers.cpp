/*
 * Text helpers split and repair path strings by finding the last separator or dot, with the
 * separator passed in so Windows text runs through the same code. Only IsFolder and
 * AbsoluteCleanPath look at the file system, through QFileInfo.
 */
#include "fs/PathHelpers.h"

#include <QDir>
#include <QFileInfo>

namespace orvane {

QString StripExtension(const QString& path, QChar separator) {
    if (path.isEmpty())
        return path;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // dot < 1 covers both no dot (-1) and a dot at position 0; a dot before the last separator
    // lies in a folder name, e.g. "/a.b/c" has dot 2 and separator 4, so the path is returned
    // whole.
    if (dot < 1 || dot < path.lastIndexOf(separator))
        return path;
    return path.left(dot);
}

QString FileNameOfPath(const QString& path, QChar separator) {
    return path.mid(path.lastIndexOf(separator) + 1);
}

QString FolderOfPath(const QString& path, QChar separator) {
    const qsizetype last = path.lastIndexOf(separator);
    if (last < 0)
        return {};
    return path.left(last + 1);
}

bool IsFolder(const QString& path) {
    if (path.isEmpty())
        return false;
    return QFileInfo(path).isDir();
}

QString AbsoluteCleanPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool IsBelowFolder(const QString& path, const QString& folder) {
    // When path is longer than folder, at(folder.size()) is the character just past the shared
    // prefix, so "/a/bc" fails against "/a/b" while "/a/b/c" passes.
    return path == folder || (path.startsWith(folder) && (folder.endsWith(kSeparator) ||
                                                          path.at(folder.size()) == kSeparator));
}

QString CollapseBackslashes(const QString& path, QChar separator) {
    const QString pair(2, separator);
    const QString single(1, separator);
    if (!path.startsWith(separator)) {
        QString collapsed = path;
        return collapsed.replace(pair, single);
    }
    qsizetype run = 0;
    while (run < path.size() && path.at(run) == separator)
        ++run;
    QString rest = path.mid(run);
    rest.replace(pair, single);
    const int lead = separator == kWindowsSeparator ? 2 : 1;
    return QString(lead, separator) + rest;
}

} // namespace orvane
