#include "fs/FolderWalker.h"

#include "fs/PathHelpers.h"

#include <QDir>

namespace orvane {

void GetSubDirectories2016(Dialogs& dialogs, QStringList& folders, bool recursive) {
    QStringList level;
    for (const QString& folder : std::as_const(folders)) {
        const QStringList names =
            QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& name : names)
            level.append(folder + name + kSeparator);
    }
    if (recursive && !level.isEmpty())
        GetSubDirectories2016(dialogs, level, true);
    folders.append(level);
}

} // namespace orvane
