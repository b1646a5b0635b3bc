#include "app/Application.h"

#include "app/InstanceChannel.h"
#include "app/MainWindow.h"
#include "base/QtDialogs.h"
#include "base/QuitSignals.h"
#include "base/Translations.h"
#include "filelist/FileCollector.h"

#include <QApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QUrl>

#include <cstdio>

namespace orvane {

namespace {

void comeForward(MainWindow& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

QStringList pathsFromArguments(const QStringList& arguments, const QString& currentFolder) {
    QStringList paths;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument.isEmpty() || (!optionsEnded && argument.startsWith(QLatin1Char('-'))))
            continue;
        QString path = argument;
        // Some file managers pass URLs even to a program that asks for paths; only a file URL
        // of this machine names a file here.
        static const QRegularExpression url(QStringLiteral("^(file:|[a-z][a-z0-9+.-]*://)"),
                                            QRegularExpression::CaseInsensitiveOption);
        if (url.match(argument).hasMatch()) {
            QUrl address(argument);
            if (address.host() == QLatin1String("localhost"))
                address.setHost({});
            if (!address.isLocalFile() || !address.host().isEmpty())
                continue;
            path = address.toLocalFile();
        }
        paths.append(QDir::cleanPath(QDir(currentFolder).absoluteFilePath(path)));
    }
    return paths;
}

int runApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setDesktopFileName(MainWindow::kDesktopFileName);
    installTranslations();
    const QStringList opened =
        pathsFromArguments(QApplication::arguments().mid(1), QDir::currentPath());
    // Told where they were given too: a terminal's user may not see the window that gets them.
    QStringList missing = opened;
    LeftOutFiles leftOut;
    setAsideMissingFiles(missing, leftOut);
    for (const QString& path : std::as_const(leftOut.missing))
        std::fprintf(stderr, "%s\n",
                     qPrintable(QCoreApplication::translate(
                                    "Application", "orvane: %1: does not exist or cannot be "
                                                   "read; not added")
                                    .arg(path)));
    InstanceChannel channel(instanceServerPath(QProcessEnvironment::systemEnvironment()));
    if (channel.handOverOrListen(opened))
        return 0;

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
