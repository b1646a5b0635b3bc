#include "app/Application.h"
#include "app/cli/CommandLine.h"

#include <QApplication>
#include <QCoreApplication>

int main(int argc, char* argv[]) {
    // The command line needs no display, so it must not start what would look for one.
    if (orvane::wantsCommandLine(argc, argv)) {
        QCoreApplication app(argc, argv);
        return orvane::runCommandLine(app);
    }
    // Without a display, Qt would end in an abort that speaks of plug-ins.
    if (!orvane::windowHasDisplay(argc, argv))
        return orvane::refuseWindowWithoutDisplay();
    QApplication app(argc, argv);
    return orvane::runApplication(app);
}
