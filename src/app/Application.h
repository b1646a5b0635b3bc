#pragma once

#include <QString>
#include <QStringList>

class QApplication;

namespace orvane {

// Creates the main window with the real dialogs, settings store and program folder, runs its
// start-up sequence, shows it and runs the event loop until it closes. The files and folders the
// program was started with are added to the list; when a window of the same user and display
// runs already, they go to that one instead and this start ends at once.
int runApplication(QApplication& app);

// The program's FILE and FOLDER arguments as absolute paths: relative ones taken from
// `currentFolder`, file:// URLs as their paths. Options before a "--" are not paths.
QStringList pathsFromArguments(const QStringList& arguments, const QString& currentFolder);

} // namespace orvane
