#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// What a start is given, read before any application object exists: they decide which one it
// builds, and whether it needs the window's libraries at all.

// True when the arguments ask for the command line rather than the window (--convert, --help,
// --version, or any other option of the command line, which then says it needs --convert).
bool wantsCommandLine(int argc, const char* const* argv);

// True when the window could find a display: DISPLAY or WAYLAND_DISPLAY is set, or Qt is told to
// draw without a display server (QT_QPA_PLATFORM or -platform offscreen, minimal, ...).
bool windowHasDisplay(int argc, const char* const* argv);

// The program's FILE and FOLDER arguments as absolute paths: relative ones taken from
// `currentFolder`, file:// URLs as their paths. Options before a "--" are not paths.
QStringList pathsFromArguments(const QStringList& arguments, const QString& currentFolder);

} // namespace orvane
