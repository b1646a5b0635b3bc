#include "app/Application.h"
#include "app/ProgramStart.h"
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
