#pragma once

#include <QString>

class QWidget;

namespace orvane {

class Dialogs;

// Lets the user choose one folder in the folder picker, opened over `owner` with the instruction
// text and `initialFolder` selected. The chosen folder comes back without a trailing separator
// (the root keeps its own); Cancel gives the empty text.
QString BrowseForFolder(Dialogs& dialogs, QWidget* owner, const QString& instruction,
                        const QString& initialFolder);

} // namespace orvane
