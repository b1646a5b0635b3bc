// The entries of the program's two parts, which this file builds twice. The executable's main()
// knows nothing of Qt: a later start whose files are plain paths hands them to the running
// window and is done before any library beyond the C++ runtime has loaded. Everything else is
// the rest's entry, in the module the executable loads.
#ifndef ORVANE_PROGRAM_MODULE

#include "app/ProgramModule.h"
#include "app/QuickHandOver.h"

int main(int argc, char* argv[]) {
    const std::optional<orvane::HandOver> quick = orvane::handOverQuickly(argc, argv);
    if (quick == orvane::HandOver::Delivered)
        return 0;
    return orvane::runProgram(argc, argv, quick == orvane::HandOver::NoAnswer);
}

#else

#include "app/Application.h"
#include "app/ProgramModule.h"
#include "app/ProgramStart.h"
#include "app/cli/CommandLine.h"
#include "base/BackgroundThread.h"
#include "base/QuitSignals.h"
#include "base/Translations.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <type_traits>

namespace {

int run(orvane::ProgramStart& start) {
    using orvane::ProgramStart;
    switch (start.mode) {
    case ProgramStart::CommandLine: {
        // The command line needs no display, so it must not start what would look for one.
        QCoreApplication app(start.argc, start.argv);
        return orvane::runCommandLine(app);
    }
    case ProgramStart::NoDisplay: {
        // Without a display, Qt would end in an abort that speaks of plug-ins; the refusal is
        // told in the user's language, which needs no display.
        QCoreApplication app(start.argc, start.argv);
        orvane::installTranslations();
        return orvane::refuseWindowWithoutDisplay();
    }
    case ProgramStart::Window:
        break;
    }
    QApplication app(start.argc, start.argv);
    return orvane::runApplication(app, start.opened, std::move(start.turn));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int orvaneProgramMain(int* argc, char** argv,
                                                                        bool windowSilent) {
    orvane::settleInheritedState();
    orvane::ProgramStart start{*argc, argv};
    start.windowSilent = windowSilent;
    orvane::handOverToRunningWindow(start);
    const int code = run(start);
#if defined(__SANITIZE_ADDRESS__)
    // LeakSanitizer checks at exit, and a thread still ending then is read half torn down.
    orvane::waitUntilOnlyThisThreadRuns(1000);
#endif
    // Stopped by a signal: end by it too, after the clean-up, so a calling shell loop stops too.
    if (code > 128 && code < 128 + 65) {
        std::fflush(nullptr);
        orvane::endBySignal(code - 128);
    }
    return code;
}

static_assert(std::is_same_v<decltype(&orvaneProgramMain), orvane::ProgramEntry>);

#endif
