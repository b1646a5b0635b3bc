#include "app/StartArguments.h"

#include <QDir>
#include <QUrl>

#include <algorithm>
#include <array>
#include <string_view>

namespace orvane {

namespace {

// "file:…" or "scheme://…". Not a regular expression: compiling one would be most of the time a
// later start takes for its paths before it hands them over.
bool looksLikeUrl(const QString& argument) {
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return true;
    const qsizetype colon = argument.indexOf(QLatin1String("://"));
    if (colon < 1)
        return false;
    const auto isAsciiLetter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    if (!isAsciiLetter(argument.front()))
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = argument.at(i);
        if (!isAsciiLetter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) &&
            c != QLatin1Char('+') && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

} // namespace

bool wantsCommandLine(int argc, const char* const* argv) {
    // Every long option of the command line: given without --convert, each is told that it needs
    // it, rather than opening a window that ignores it.
    static constexpr std::array<std::string_view, 24> kLongOptions{
        "convert",    "help",       "version",       "watch",    "output-dir", "keep-tree",
        "jobs",       "extension",  "password-file", "existing", "level",      "paper",
        "expand",     "no-center",  "first",         "last",     "duplex",     "eps",
        "resolution", "time-limit", "memory-limit",  "json",     "quiet",      "no-sandbox"};
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--")
            break;
        if (argument.starts_with("--")) {
            const std::string_view name = argument.substr(2, argument.find('=') - 2);
            if (std::find(kLongOptions.begin(), kLongOptions.end(), name) != kLongOptions.end())
                return true;
            continue;
        }
        // Qt's own options for the window begin with a single dash too ("-qwindowtitle",
        // "-platform"), so only our short options as they stand, and "-oDIR", "-j4".
        if (argument == "-h" || argument == "-v" || argument == "-q" ||
            argument.starts_with("-o") || argument.starts_with("-j"))
            return true;
    }
    return false;
}

bool windowHasDisplay(int argc, const char* const* argv) {
    const auto set = [](const char* name) { return !qEnvironmentVariableIsEmpty(name); };
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("WAYLAND_SOCKET"))
        return true;
    // A platform that draws without a display server (offscreen, minimal, a frame buffer), chosen
    // by the environment or by Qt's own -platform option, needs neither.
    const auto drawsWithoutServer = [](const QString& platforms) {
        for (const QString& platform : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString name = platform.section(QLatin1Char(':'), 0, 0).trimmed();
            if (!name.isEmpty() && name != QLatin1String("xcb") &&
                !name.startsWith(QLatin1String("wayland")))
                return true;
        }
        return false;
    };
    if (drawsWithoutServer(qEnvironmentVariable("QT_QPA_PLATFORM")))
        return true;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--")
            break;
        if (argument == "-display" || argument == "--display")
            return true;
        if ((argument == "-platform" || argument == "--platform") &&
            drawsWithoutServer(QString::fromLocal8Bit(argv[i + 1])))
            return true;
    }
    return false;
}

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
        if (looksLikeUrl(argument)) {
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

} // namespace orvane
