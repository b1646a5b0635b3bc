// The entries of the program's two parts, which this file builds twice: the executable's main(),
// and the entry of the rest, which the executable loads when it has more to do than hand its
// files to a running window. The executable knows nothing of the window's libraries.
#include "app/ProgramStart.h"

#ifndef ORVANE_PROGRAM_MODULE

#include "base/QuitSignals.h"

#include <cstdio>

int main(int argc, char* argv[]) {
    orvane::settleInheritedState();
    orvane::ProgramStart start{argc, argv};
    orvane::handOverToRunningWindow(start);
    const int code = orvane::runProgram(start);
    // Stopped by a signal: end by it too, after the clean-up, so a calling shell loop stops too.
    if (code > 128 && code < 128 + 65) {
        std::fflush(nullptr);
        orvane::endBySignal(code - 128);
    }
    return code;
}

#else

#include "app/Application.h"
#include "app/cli/CommandLine.h"
#include "base/Translations.h"

#include <QApplication>
#include <QCoreApplication>

#include <type_traits>

extern "C" __attribute__((visibility("default"))) int
orvaneProgramMain(orvane::ProgramStart* start) {
    using orvane::ProgramStart;
    switch (start->mode) {
    case ProgramStart::CommandLine: {
        // The command line needs no display, so it must not start what would look for one.
        QCoreApplication app(start->argc, start->argv);
        return orvane::runCommandLine(app);
    }
    case ProgramStart::NoDisplay: {
        // Without a display, Qt would end in an abort that speaks of plug-ins; the refusal is
        // told in the user's language, which needs no display.
        QCoreApplication app(start->argc, start->argv);
        orvane::installTranslations();
        return orvane::refuseWindowWithoutDisplay();
    }
    case ProgramStart::Window:
        break;
    }
    QApplication app(start->argc, start->argv);
    return orvane::runApplication(app, start->opened, std::move(start->turn));
}

static_assert(std::is_same_v<decltype(&orvaneProgramMain), orvane::ProgramEntry>);

#endif
