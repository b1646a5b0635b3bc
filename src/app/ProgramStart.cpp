#include "app/ProgramStart.h"

#include "app/StartArguments.h"
#include "base/Translations.h"
#include "fs/FileTests.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstdlib>

namespace orvane {

void handOverToRunningWindow(ProgramStart& start) {
    if (wantsCommandLine(start.argc, start.argv)) {
        start.mode = ProgramStart::CommandLine;
        return;
    }
    if (!windowHasDisplay(start.argc, start.argv)) {
        start.mode = ProgramStart::NoDisplay;
        return;
    }
    start.mode = ProgramStart::Window;
    // Gone before the window's application is built: there is one application at a time.
    QCoreApplication app(start.argc, start.argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane"));
    installTranslations();
    start.opened = pathsFromArguments(QCoreApplication::arguments().mid(1), QDir::currentPath());
    // Told where they were given too, not only in the window: a terminal's user may not see it.
    for (const QString& path : std::as_const(start.opened)) {
        if (CanBeAdded(path))
            continue;
        std::fprintf(stderr, "%s\n",
                     qPrintable(QCoreApplication::translate(
                                    "Application", "orvane: %1: does not exist or cannot be "
                                                   "read; not added")
                                    .arg(path)));
    }
    if (start.windowSilent) {
        removeTranslations();
        return;
    }
    // The window is asked for even when nothing is left to add: it comes forward.
    start.turn = InstanceHandOver::handOver(
        instanceServerPath(QProcessEnvironment::systemEnvironment()), start.opened);
    if (start.turn.delivered) {
        // Done: the window has the paths. Ended here, without taking down what the start built,
        // which would take as long again as the hand-over itself.
        start.turn = {};
        std::fflush(nullptr);
        std::_Exit(0);
    }
    removeTranslations();
}

} // namespace orvane
