#pragma once

#include "app/InstanceHandOver.h"

#include <QStringList>

namespace orvane {

// What a start has learnt before it builds its application: what it is to be, and for a window,
// its paths and its turn at the socket.
struct ProgramStart {
    enum Mode { CommandLine, NoDisplay, Window };

    ProgramStart(int& argumentCount, char** arguments) : argc(argumentCount), argv(arguments) {}

    int& argc;
    char** argv;
    Mode mode = Window;
    // A window listening for this user and display did not answer the executable's own
    // hand-over: it is not asked again, and this start runs a window of its own beside it.
    bool windowSilent = false;
    // For the window: the paths it was given (those that cannot be added told on standard error
    // already, and told again in the window), and the turn at the socket, still held.
    QStringList opened;
    InstanceHandOver::Turn turn;
};

// Decides what this start is. For a window, tries to hand its paths to the window that runs; when
// that took them, nothing is left to do and the program ends here, with exit code 0.
void handOverToRunningWindow(ProgramStart& start);

} // namespace orvane
