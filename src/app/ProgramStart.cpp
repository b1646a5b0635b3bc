#include "app/ProgramStart.h"

#include "app/StartArguments.h"
#include "base/Translations.h"
#include "fs/FileTests.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QProcessEnvironment>

#include <cstdio>

namespace orvane {

bool handOverToRunningWindow(ProgramStart& start) {
    if (wantsCommandLine(start.argc, start.argv)) {
        start.mode = ProgramStart::CommandLine;
        return false;
    }
    if (!windowHasDisplay(start.argc, start.argv)) {
        start.mode = ProgramStart::NoDisplay;
        return false;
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
    // The window is asked for even when nothing is left to add: it comes forward.
    start.turn = InstanceHandOver::handOver(
        instanceServerPath(QProcessEnvironment::systemEnvironment()), start.opened);
    removeTranslations();
    return start.turn.delivered;
}

} // namespace orvane
