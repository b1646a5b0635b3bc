#include "app/cli/CommandLine.h"

#include "app/cli/Console.h"
#include "app/cli/ConsoleRun.h"
#include "app/cli/ConvertPlan.h"
#include "app/cli/ConvertRequest.h"
#include "app/cli/Terminal.h"
#include "app/cli/WatchRun.h"
#include "base/QuitSignals.h"
#include "fs/FileTests.h"
#include "fs/PathHelpers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <string_view>

namespace orvane {

namespace {

constexpr int kUsageError = 2;

const QString kUsage = QStringLiteral("Usage: orvane --convert [options] FILE|FOLDER…\n"
                                      "       orvane --convert --watch DIR -o OUT [options]");

int usageError(const QString& message) {
    writeStandardError(
        QStringLiteral("orvane: %1\nTry 'orvane --help' for more information.\n").arg(message));
    return kUsageError;
}

// The parser's own usage line names neither --convert nor the program as people call it.
QString helpText(const QCommandLineParser& parser) {
    const QString generated = parser.helpText();
    const qsizetype firstLineEnd = generated.indexOf(QLatin1Char('\n'));
    return kUsage + (firstLineEnd < 0 ? QStringLiteral("\n") : generated.mid(firstLineEnd)) +
           QStringLiteral("\nExit codes:\n"
                          "  0    every file converted or skipped; --watch: ended by Ctrl+C "
                          "or SIGTERM\n"
                          "  1    some files failed; --watch: the watched folder went away\n"
                          "  2    usage error; nothing written\n"
                          "  130  stopped by Ctrl+C (143: by SIGTERM); partial results removed\n");
}

// A step of the engine that failed in a way no file's reason covers: told as the window's
// report box would tell it.
void reportOnStandardError(const QString& tag, const QString& description, int line) {
    writeStandardError(
        QStringLiteral("orvane: %1 (%2at line %3)\n").arg(description, tag).arg(line));
}

QString absoluteClean(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

ConsoleStyle consoleStyle(const ConvertRequest& request) {
    ConsoleStyle style;
    style.json = request.json;
    style.quiet = request.quiet;
    style.terminal = standardErrorIsTerminal();
    style.columns = style.terminal ? standardErrorColumns() : 0;
    return style;
}

// What every run's engine gets from the command line.
void setUpBatch(BatchConversion& batch, const ConvertRequest& request, const QString& password) {
    batch.setParallelJobs(request.jobs);
    batch.setLimits(ConversionLimits{request.timeLimit, request.memoryLimit});
    batch.setReportSink(reportOnStandardError);
    // The password goes to the engine only, which decrypts in memory: never onto a command line.
    batch.setPasswordQuestion([password](const QString&) { return password; });
}

QString converterPath() {
    return companionPath(QCoreApplication::applicationDirPath(), QStringLiteral("pdftops"));
}

// --watch: converts until a signal; a watch ended that way ends well.
int runWatch(QCoreApplication& app, ConvertRequest request, const QString& password) {
    request.watchFolder = absoluteClean(request.watchFolder);
    request.outputFolder = absoluteClean(request.outputFolder);
    WatchRun watch(request, converterPath(), consoleStyle(request), reportOnStandardError);
    watch.setBatchSetUp(
        [request, password](BatchConversion& batch) { setUpBatch(batch, request, password); });
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, &watch, &WatchRun::stopBySignal);
    QObject::connect(&watch, &WatchRun::ended, &app,
                     [](int code) { QCoreApplication::exit(code); });
    if (!watch.start())
        return 1;
    return QCoreApplication::exec();
}

} // namespace

bool wantsCommandLine(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--")
            break;
        // --watch alone is told it needs --convert, rather than opening a window.
        if (argument == "--convert" || argument == "--help" || argument == "-h" ||
            argument == "--version" || argument == "-v" || argument == "--watch" ||
            argument.starts_with("--watch="))
            return true;
    }
    return false;
}

int runCommandLine(QCoreApplication& app) {
    QCoreApplication::setApplicationName(QStringLiteral("orvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    // The PDF library tells the details of every damaged file as debug output; standard error is
    // for the lines a script reads. QT_LOGGING_RULES still brings them back.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Converts PDF files to PostScript with pdftops, without the window."));
    addConvertOptions(parser);
    if (!parser.parse(app.arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        writeStandardOutput(helpText(parser).toLocal8Bit());
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        writeStandardOutput(
            QStringLiteral("orvane %1\n").arg(QStringLiteral(ORVANE_VERSION)).toLocal8Bit());
        return 0;
    }
    if (!parser.isSet(QStringLiteral("convert")))
        return usageError(QStringLiteral("nothing to do without --convert"));

    const ConvertRequestOrError read = readConvertRequest(parser);
    if (!read.request)
        return usageError(read.error);
    const ConvertRequest& request = *read.request;
    for (const QString& warning : request.warnings)
        writeStandardError(QStringLiteral("orvane: %1\n").arg(warning));
    for (const QString& path : request.paths) {
        if (!PathExists(path))
            return usageError(QStringLiteral("%1: no such file or folder").arg(path));
    }
    if (!request.watchFolder.isEmpty()) {
        if (!PathExists(request.watchFolder))
            return usageError(QStringLiteral("%1: no such folder").arg(request.watchFolder));
        if (!IsFolder(request.watchFolder))
            return usageError(QStringLiteral("%1: not a folder").arg(request.watchFolder));
    }
    if (!request.outputFolder.isEmpty() && PathExists(request.outputFolder) &&
        !IsFolder(request.outputFolder))
        return usageError(QStringLiteral("%1: not a folder").arg(request.outputFolder));

    QString password;
    if (!request.passwordFile.isEmpty()) {
        const std::optional<QString> line = readPasswordFile(request.passwordFile);
        if (!line)
            return usageError(
                QStringLiteral("%1: cannot read the password file").arg(request.passwordFile));
        password = *line;
    }

    if (!request.watchFolder.isEmpty()) {
        if (!QDir().mkpath(request.outputFolder)) {
            writeStandardError(
                QStringLiteral("orvane: %1: cannot make the folder\n").arg(request.outputFolder));
            return kUsageError;
        }
        return runWatch(app, request, password);
    }

    const SourceList list = collectSources(request, reportOnStandardError);
    if (!list.notRegular.isEmpty())
        return usageError(QStringLiteral("%1: not a regular file").arg(list.notRegular.first()));
    if (list.sources.isEmpty())
        return usageError(request.extension == QLatin1String("*")
                              ? QStringLiteral("no file found")
                              : QStringLiteral("no .%1 file found").arg(request.extension));
    if (!request.outputFolder.isEmpty() && !QDir().mkpath(request.outputFolder)) {
        writeStandardError(
            QStringLiteral("orvane: %1: cannot make the folder\n").arg(request.outputFolder));
        return kUsageError;
    }
    for (const QString& name : list.badNames)
        writeStandardError(
            QStringLiteral("orvane: %1: skipped, as its name is not valid UTF-8\n").arg(name));

    ConsoleRun run(converterPath(), planJobs(request, list), consoleStyle(request));
    run.setFailedBefore(int(list.badNames.size()));
    setUpBatch(run.batch(), request, password);

    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, &run, &ConsoleRun::stopBySignal);
    QObject::connect(&run, &ConsoleRun::ended, &app,
                     [](int code) { QCoreApplication::exit(code); });
    run.start();
    return QCoreApplication::exec();
}

} // namespace orvane
