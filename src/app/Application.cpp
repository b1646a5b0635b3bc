#include "app/Application.h"

#include "app/InstanceChannel.h"
#include "app/MainWindow.h"
#include "base/QtDialogs.h"
#include "base/QuitSignals.h"
#include "base/Translations.h"

#include <QApplication>
#include <QProcessEnvironment>

namespace orvane {

namespace {

void comeForward(MainWindow& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

int runApplication(QApplication& app, const QStringList& opened, InstanceChannel::Turn turn) {
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setDesktopFileName(MainWindow::kDesktopFileName);
    installTranslations();
    InstanceChannel channel(instanceServerPath(QProcessEnvironment::systemEnvironment()));
    channel.listen(std::move(turn));

    QtDialogs dialogs;
    ClockRandomSource random;
    Settings settings;
    MainWindow window({dialogs, random, settings, QApplication::applicationDirPath()});
    // Paths handed over while the start-up still runs wait for its end.
    bool loaded = false;
    QStringList waiting;
    QObject::connect(&channel, &InstanceChannel::filesOpened, &window,
                     [&](const QStringList& paths) {
                         if (!loaded) {
                             waiting += paths;
                             return;
                         }
                         comeForward(window);
                         window.openPaths(paths);
                     });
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
    loaded = true;
    window.openPaths(opened + waiting);
    const int code = app.exec();
    return signalled ? 128 + signalled : code;
}

} // namespace orvane
