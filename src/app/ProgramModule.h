#pragma once

namespace orvane {

// Loads the rest of the program (lib/orvane-program.so in the executable's folder) and runs it
// with the start's arguments; gives its exit code. `windowSilent`: a window listens for this user
// and display but did not answer this start, which then opens its own without asking again.
int runProgram(int& argc, char** argv, bool windowSilent);

// The rest's entry, which runProgram() calls.
using ProgramEntry = int (*)(int* argc, char** argv, bool windowSilent);
inline constexpr const char* kProgramEntryName = "orvaneProgramMain";
// Below the executable's folder. In a folder of its own, since a shared library directly in a
// library folder of the system is taken for one that the dynamic linker's cache should know.
inline constexpr const char* kProgramModulePath = "lib/orvane-program.so";

} // namespace orvane
