#include "app/Application.h"

#include "app/Form1.h"
#include "app/QtDialogs.h"

#include <QApplication>

namespace orvane {

int runApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setDesktopFileName(QStringLiteral("org.orvane.Orvane"));
    QtDialogs dialogs;
    ClockRandomSource random;
    Settings settings;
    Form1 window({dialogs, random, settings, QApplication::applicationDirPath()});
    window.Form_Load();
    window.showCentered();
    return app.exec();
}

} // namespace orvane
