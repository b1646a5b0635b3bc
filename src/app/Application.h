#pragma once

class QApplication;

namespace orvane {

// Creates the main window with the real dialogs, settings store and program folder, runs its
// start-up sequence, shows it and runs the event loop until it closes.
int runApplication(QApplication& app);

} // namespace orvane
