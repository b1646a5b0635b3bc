#pragma once

#include "base/Dialogs.h"
#include "fs/PathHelpers.h"

#include <QString>
#include <QStringList>

namespace orvane {

// What the file dialog's name buffer holds; a selection whose result text is longer fails.
inline constexpr qsizetype kFileNameBufferSize = 30000;

// The file dialog's result text for the chosen paths: one file gives its path; several give their
// folder (without a trailing separator unless it is a root) followed by each name, all separated
// by NUL characters. Empty for no choice.
QString openFilesResultText(const QStringList& paths, QChar separator = kSeparator);

class FileListView;

// "Add PDF File(s)": the file dialog, and each chosen file appended as a row. A choice whose
// result text would not fit the name buffer adds nothing and says so. Chosen FIFOs, sockets and
// devices are not added; one box names them all.
void addChosenFiles(const DialogContext& boxes, FileListView& list);

} // namespace orvane
