#pragma once

#include "app/InstanceChannel.h"

#include <QStringList>

class QApplication;

namespace orvane {

// Creates the main window with the real dialogs, settings store and program folder, runs its
// start-up sequence, shows it and runs the event loop until it closes. The files and folders the
// program was started with (`opened`) are added to the list. Later starts reach it through the
// socket this start's `turn` lets it listen at.
int runApplication(QApplication& app, const QStringList& opened, InstanceChannel::Turn turn);

} // namespace orvane
