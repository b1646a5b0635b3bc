/*
 * Asks the folder picker for a folder and trims trailing separators. At least one character is
 * kept, so "//" comes back as "/".
 */
#include "fs/FolderPicker.h"

#include "base/Dialogs.h"
#include "fs/PathHelpers.h"

namespace orvane {

QString BrowseForFolder(Dialogs& dialogs, QWidget* owner, const QString& instruction,
                        const QString& initialFolder) {
    const QString chosen = dialogs.pickFolder(owner, instruction, initialFolder);
    qsizetype end = chosen.size();
    while (end > 1 && chosen.at(end - 1) == kSeparator)
        --end;
    return chosen.left(end);
}

} // namespace orvane
