#pragma once

class QCoreApplication;

namespace orvane {

// True when the arguments ask for the command line rather than the window (--convert, --help,
// --version). Decided before any application object exists, since the window's needs a display.
bool wantsCommandLine(int argc, const char* const* argv);

// `orvane --convert [options] FILE|FOLDER…`: converts with the window's engine and no window, and
// gives the exit code: 0 every file converted or skipped, 1 some failed, 2 a usage error (nothing
// written then), 128 + n after signal n (converters ended, partial results removed).
int runCommandLine(QCoreApplication& app);

} // namespace orvane
