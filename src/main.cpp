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
    QApplication app(argc, argv);
    return orvane::runApplication(app);
}
