#pragma once

#include "app/InstanceHandOver.h"

#include <QStringList>

namespace orvane {

// What the program's small first part hands to the part that holds the window and the engine.
// The first part links only Qt's core library, so that a later start, which only
// hands its files to the window that runs already, is done before the window's libraries (widgets,
// poppler, qpdf, D-Bus) would even have loaded.
struct ProgramStart {
    enum Mode { CommandLine, NoDisplay, Window };

    ProgramStart(int& argumentCount, char** arguments) : argc(argumentCount), argv(arguments) {}

    int& argc;
    char** argv;
    Mode mode = Window;
    // For the window: the paths it was given (those that cannot be added told on standard error
    // already, and told again in the window), and the turn at the socket, still held.
    QStringList opened;
    InstanceHandOver::Turn turn;
};

// Decides what this start is. For a window, tries to hand its paths to the window that runs; when
// that took them, nothing is left to do and the program ends here, with exit code 0.
void handOverToRunningWindow(ProgramStart& start);

// Loads the rest of the program (lib/orvane-program.so in the executable's folder) and runs it;
// gives the exit code, 128 + n after signal n.
int runProgram(ProgramStart& start);

// The rest's entry, which runProgram() calls.
using ProgramEntry = int (*)(ProgramStart* start);
inline constexpr const char* kProgramEntryName = "orvaneProgramMain";
// Below the executable's folder. In a folder of its own, since a shared library directly in a
// library folder of the system is taken for one that the dynamic linker's cache should know.
inline constexpr const char* kProgramModulePath = "lib/orvane-program.so";

} // namespace orvane
