#include "app/Application.h"

#include "app/MainWindow.h"
#include "base/QtDialogs.h"
#include "base/QuitSignals.h"

#include <QApplication>

namespace orvane {

int runApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setDesktopFileName(QStringLiteral("org.orvane.Orvane"));
    QtDialogs dialogs;
    ClockRandomSource random;
    Settings settings;
    MainWindow window({dialogs, random, settings, QApplication::applicationDirPath()});
    // Asked to end from outside: end as the window's close does (converters ended, partial output
    // removed), then leave with the shell's code for death by that signal.
    QuitSignals quitSignals;
    int signalled = 0;
    QObject::connect(&quitSignals, &QuitSignals::received, &window, [&](int number) {
        signalled = number;
        window.close();
        QApplication::exit(128 + number);
    });
    window.load();
    window.showCentered();
    const int code = app.exec();
    return signalled ? 128 + signalled : code;
}

} // namespace orvane
