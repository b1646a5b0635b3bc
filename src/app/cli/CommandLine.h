#pragma once

class QCoreApplication;

namespace orvane {

// True when the arguments ask for the command line rather than the window (--convert, --help,
// --version, or any other option of the command line, which then says it needs --convert).
// Decided before any application object exists, since the window's needs a display.
bool wantsCommandLine(int argc, const char* const* argv);

// True when the window could find a display: DISPLAY or WAYLAND_DISPLAY is set, or Qt is told to
// draw without a display server (QT_QPA_PLATFORM or -platform offscreen, minimal, ...).
bool windowHasDisplay(int argc, const char* const* argv);
// Says on standard error that the window needs a display and --convert does not; gives exit code 2.
int refuseWindowWithoutDisplay();

// `orvane --convert [options] FILE|FOLDER…`: converts with the window's engine and no window, and
// gives the exit code: 0 every file converted or skipped, 1 some failed, 2 a usage error (nothing
// written then), 128 + n after signal n (converters ended, partial results removed).
int runCommandLine(QCoreApplication& app);

} // namespace orvane
