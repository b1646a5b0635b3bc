#include "app/Form1.h"

#include "fs/FileTests.h"
#include "fs/FolderPicker.h"
#include "fs/FolderWalker.h"
#include "fs/PathHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace orvane {

namespace {

const QString kExtensionPrompt =
    QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt files, doc "
                   "for all doc files, etc.)");
const QString kDefaultExtension = QStringLiteral("pdf");
const QString kFolderInstruction = QStringLiteral("Please select folder:");

// How long the list may fill without letting the window's events run.
constexpr qint64 kPumpIntervalMs = 20;

} // namespace

void Form1::PushButton4_Click() {
    Steps step = steps(tags::PushButton4);
    QString extension;
    step(100, [&] {
        extension =
            dialogs().input(this, applicationTitle(), kExtensionPrompt,
                            settings().read(Settings::kExtension, kDefaultExtension), false);
    });
    if (step.test(102, [&] { return extension.isEmpty(); }))
        return;
    step(104, [&] { settings().write(Settings::kExtension, extension); });
    QString lastFolder;
    QString chosen;
    step(106, [&] {
        lastFolder = settings().read(Settings::kLastFolder, QString());
        chosen = BrowseForFolder(dialogs(), this, kFolderInstruction, lastFolder);
    });
    if (step.test(108, [&] { return chosen.isEmpty(); }))
        return;
    step(333, [&] { lastFolder = chosen; });
    step(334, [&] { settings().write(Settings::kLastFolder, lastFolder); });
    step(110, [&] { setMousePointer(pointer::Hourglass); });
    QStringList folders;
    step(112, [&] { folders.append(chosen + kSeparator); });
    step(114, [&] { GetSubDirectories2016(dialogs(), folders, true, this); });
    const QString pattern = QStringLiteral("*.") + extension;
    // The walk lets the window's events run as it goes; filling the list does the same, by the
    // clock, so that a tree of a hundred thousand files does not freeze the window either.
    QElapsedTimer sincePump;
    sincePump.start();
    auto keepWindowLive = [&] {
        if (sincePump.elapsed() >= kPumpIntervalMs) {
            QCoreApplication::processEvents();
            sincePump.restart();
        }
    };
    for (const QString& entry : std::as_const(folders)) { // line 116
        if (isUnloading())
            break;
        keepWindowLive();
        QString folder;
        step(118, [&] { folder = entry.chopped(1); });
        QStringList names;
        step(120, [&] { names = GetFilesInFolder(folder, pattern); });
        for (const QString& name : std::as_const(names)) { // line 122
            keepWindowLive();
            if (step.test(124, [&] { return name.startsWith(QLatin1Char('~')); }))
                continue;
            QString path;
            step(126, [&] { path = JoinPath(folder, name); });
            if (step.test(128, [&] {
                    return IsExistingFile(path) && GetAttr(path) != attr::HiddenArchiveOnly;
                }))
                step(128, [&] { AddFileToList(CollapseBackslashes(path)); });
        }
    }
    step(132, [&] { setMousePointer(pointer::Default); });
}

} // namespace orvane
