#include "app/Application.h"
#include "app/cli/CommandLine.h"
#include "base/QuitSignals.h"
#include "base/Translations.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    orvane::settleInheritedState();
    int code = 0;
    // The command line needs no display, so it must not start what would look for one.
    if (orvane::wantsCommandLine(argc, argv)) {
        QCoreApplication app(argc, argv);
        code = orvane::runCommandLine(app);
    } else if (!orvane::windowHasDisplay(argc, argv)) {
        // Without a display, Qt would end in an abort that speaks of plug-ins; the refusal is
        // told in the user's language, which needs no display.
        QCoreApplication app(argc, argv);
        orvane::installTranslations();
        return orvane::refuseWindowWithoutDisplay();
    } else {
        QApplication app(argc, argv);
        code = orvane::runApplication(app);
    }
    // Stopped by a signal: end by it too, after the clean-up, so a calling shell loop stops too.
    if (code > 128 && code < 128 + 65) {
        std::fflush(nullptr);
        orvane::endBySignal(code - 128);
    }
    return code;
}
