#include "app/Application.h"

#include "app/MainWindow.h"
#include "base/QtDialogs.h"

#include <QApplication>

namespace orvane {

int runApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setDesktopFileName(QStringLiteral("org.orvane.Orvane"));
    QtDialogs dialogs;
    ClockRandomSource random;
    Settings settings;
    MainWindow window({dialogs, random, settings, QApplication::applicationDirPath()});
    window.load();
    window.showCentered();
    return app.exec();
}

} // namespace orvane
