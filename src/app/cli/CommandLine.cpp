/*
 * Runs the program without its window: runCommandLine() parses the options, answers --help and
 * --version, checks the paths and any password file, then hands a watched folder to WatchRun or
 * the gathered sources to ConsoleRun. Every problem found before a run starts writes one line to
 * standard error and returns 2. Both kinds of run get their engine settings through setUpBatch()
 * and their output style through consoleStyle(), and QuitSignals is connected to the run's
 * stopBySignal. The event loop's return, as the run's ended signal hands it to
 * QCoreApplication::exit(), is the exit code.
 */
#include "app/cli/CommandLine.h"

#include "app/cli/Console.h"
#include "app/cli/ConsoleRun.h"
#include "app/cli/ConvertPlan.h"
#include "app/cli/ConvertRequest.h"
#include "app/cli/Terminal.h"
#include "app/cli/WatchRun.h"
#include "base/QuitSignals.h"
#include "base/Translations.h"
#include "convert/ConverterSandbox.h"
#include "fs/FileTests.h"
#include "fs/PathHelpers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <string_view>

namespace orvane {

namespace {

// The exit code for misuse, as the help text lists it.
constexpr int kUsageError = 2;

QString usage() {
    return QCoreApplication::translate("CommandLine",
                                       "Usage: orvane --convert [options] FILE|FOLDER…\n"
                                       "       orvane --convert --watch DIR -o OUT [options]");
}

// Returns the code itself, so each caller can return usageError(...) directly.
int usageError(const QString& message) {
    writeStandardError(QCoreApplication::translate(
                           "CommandLine", "orvane: %1\nTry 'orvane --help' for more information.\n")
                           .arg(message));
    return kUsageError;
}

// The parser's own usage line names neither --convert nor the program as people call it.
QString helpText(const QCommandLineParser& parser) {
    // Keeps everything after the parser's first line, its usage line, and puts ours before it;
    // with no newline at all, only ours and a newline stay.
    const QString generated = parser.helpText();
    const qsizetype firstLineEnd = generated.indexOf(QLatin1Char('\n'));
    return usage() + (firstLineEnd < 0 ? QStringLiteral("\n") : generated.mid(firstLineEnd)) +
           QCoreApplication::translate(
               "CommandLine",
               "\nExit codes:\n"
               "  0    every file converted or skipped, or no file to convert in the FOLDERs;\n"
               "       --watch: ended by SIGINT (Ctrl+C), SIGTERM or SIGHUP\n"
               "  1    some files failed or were left out (each is told);\n"
               "       --watch: the watched folder went away or cannot be watched\n"
               "  2    usage error, such as an unknown option or a missing FILE or FOLDER;\n"
               "       nothing written\n"
               "  129  stopped by SIGHUP; running converters ended, partial results removed\n"
               "  130  stopped by SIGINT (Ctrl+C), likewise\n"
               "  143  stopped by SIGTERM, likewise\n");
}

// A step of the engine that failed in a way no file's reason covers: told as the window's
// report box would tell it.
void reportOnStandardError(const QString& tag, const QString& description, int line) {
    // The tag goes right before "at line" with no space added, so any space must come with the
    // tag.
    writeStandardError(QCoreApplication::translate("CommandLine", "orvane: %1 (%2at line %3)\n")
                           .arg(description, tag)
                           .arg(line));
}

ConsoleStyle consoleStyle(const ConvertRequest& request) {
    ConsoleStyle style;
    style.json = request.json;
    style.quiet = request.quiet;
    style.terminal = standardErrorIsTerminal();
    // Columns are read only when standard error is a terminal; otherwise 0.
    style.columns = style.terminal ? standardErrorColumns() : 0;
    return style;
}

// What every run's engine gets from the command line.
void setUpBatch(BatchConversion& batch, const ConvertRequest& request, const QString& password) {
    batch.setParallelJobs(request.jobs);
    batch.setLimits(ConversionLimits{request.timeLimit, request.memoryLimit, request.sandbox});
    batch.setReportSink(reportOnStandardError);
    // The password goes to the engine only, which decrypts in memory: never onto a command line.
    batch.setPasswordQuestion([password](const QString&) { return password; });
}

QString converterPath() {
    // The converter is looked up by companionPath() from the program's own folder.
    return companionPath(QCoreApplication::applicationDirPath(), QStringLiteral("pdftops"));
}

// --watch: converts until a signal; a watch ended that way ends well.
int runWatch(QCoreApplication& app, ConvertRequest request, const QString& password) {
    // Both folders are made absolute and cleaned before WatchRun gets them.
    request.watchFolder = AbsoluteCleanPath(request.watchFolder);
    request.outputFolder = AbsoluteCleanPath(request.outputFolder);
    WatchRun watch(request, converterPath(), consoleStyle(request), reportOnStandardError);
    watch.setBatchSetUp(
        [request, password](BatchConversion& batch) { setUpBatch(batch, request, password); });
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, &watch, &WatchRun::stopBySignal);
    QObject::connect(&watch, &WatchRun::ended, &app,
                     [](int code) { QCoreApplication::exit(code); });
    // A watch that cannot start returns 1 without entering the event loop.
    if (!watch.start())
        return 1;
    return QCoreApplication::exec();
}

bool asksForJson(const QStringList& arguments) {
    // Skips the program name, and stops at "--" so a file named --json after it is not taken as
    // the option. It runs before parsing, because translations must be installed before the
    // parser's texts are made.
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QLatin1String("--"))
            return false;
        if (argument == QLatin1String("--json"))
            return true;
    }
    return false;
}

} // namespace

int refuseWindowWithoutDisplay() {
    writeStandardError(QCoreApplication::translate(
        "CommandLine",
        "orvane: the window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set.\n"
        "To convert without one, add --convert: orvane --convert [options] FILE|FOLDER…\n"
        "Try 'orvane --help' for more information.\n"));
    return kUsageError;
}

int runCommandLine(QCoreApplication& app) {
    QCoreApplication::setApplicationName(QStringLiteral("orvane"));
    // ORVANE_VERSION comes from the build as a string macro.
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    // The PDF library tells the details of every damaged file as debug output; standard error is
    // for the lines a script reads. QT_LOGGING_RULES still brings them back.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // A script that asks for --json reads the reasons in its records: they and the lines beside
    // them stay in the source language, whatever the environment says.
    if (!asksForJson(app.arguments()))
        installTranslations();

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine", "Converts PDF files to PostScript with pdftops, without the window."));
    addConvertOptions(parser);
    // An unknown option or malformed value ends here with code 2.
    if (!parser.parse(app.arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        // Help goes to standard output and ends well, unlike a usage error.
        writeStandardOutput(helpText(parser).toLocal8Bit());
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        // Which of the kernel's protections confine each converter, for bug reports.
        writeStandardOutput(
            QStringLiteral("orvane %1\n%2\n")
                .arg(QStringLiteral(ORVANE_VERSION),
                     QCoreApplication::translate("CommandLine", "Converter sandbox: %1")
                         .arg(kernelProtections().describe()))
                .toLocal8Bit());
        return 0;
    }
    if (!parser.isSet(QStringLiteral("convert"))) {
        // The first option given is named; a one-letter name gets one dash. Example: "-j4" without
        // --convert is told "-j is one of its options".
        const QString first = parser.optionNames().value(0);
        return usageError(QCoreApplication::translate(
                              "CommandLine", "nothing to do without --convert: %1 is one of its "
                                             "options; add --convert to convert without the window")
                              .arg(first.size() == 1 ? QStringLiteral("-") + first
                                                     : QStringLiteral("--") + first));
    }

    const ConvertRequestOrError read = readConvertRequest(parser);
    // readConvertRequest() gives either a request or the reason there is none.
    if (!read.request)
        return usageError(read.error);
    const ConvertRequest& request = *read.request;
    // Warnings are told but do not stop the run.
    for (const QString& warning : request.warnings)
        writeStandardError(QStringLiteral("orvane: %1\n").arg(warning));
    // Every named path must exist; the first missing one ends with code 2 before anything is
    // written.
    for (const QString& path : request.paths) {
        if (!PathExists(path))
            return usageError(
                QCoreApplication::translate("CommandLine", "%1: no such file or folder").arg(path));
    }
    if (!request.watchFolder.isEmpty()) {
        if (!PathExists(request.watchFolder))
            return usageError(QCoreApplication::translate("CommandLine", "%1: no such folder")
                                  .arg(request.watchFolder));
        if (!IsFolder(request.watchFolder))
            return usageError(QCoreApplication::translate("CommandLine", "%1: not a folder")
                                  .arg(request.watchFolder));
    }
    // The output folder may not exist yet, as it is made later, but if it exists it must be a
    // folder.
    if (!request.outputFolder.isEmpty() && PathExists(request.outputFolder) &&
        !IsFolder(request.outputFolder))
        return usageError(QCoreApplication::translate("CommandLine", "%1: not a folder")
                              .arg(request.outputFolder));

    QString password;
    if (!request.passwordFile.isEmpty()) {
        bool tooLong = false;
        const std::optional<QString> line = readPasswordFile(request.passwordFile, &tooLong);
        // tooLong tells an over-long line apart from a file that cannot be read, so each gets its
        // own message.
        if (!line && tooLong)
            return usageError(QCoreApplication::translate(
                                  "CommandLine", "%1: the password's line is longer than %2 bytes")
                                  .arg(request.passwordFile)
                                  .arg(kLongestPassword));
        if (!line)
            return usageError(
                QCoreApplication::translate("CommandLine", "%1: cannot read the password file")
                    .arg(request.passwordFile));
        password = *line;
    }

    if (!request.watchFolder.isEmpty()) {
        // A watch makes its output folder at once, before any file arrives.
        if (!QDir().mkpath(request.outputFolder)) {
            writeStandardError(
                QCoreApplication::translate("CommandLine", "orvane: %1: cannot make the folder\n")
                    .arg(request.outputFolder));
            return kUsageError;
        }
        return runWatch(app, request, password);
    }

    const SourceList list = collectSources(request, reportOnStandardError);
    // A named argument that is not a regular file is misuse, while such files found inside folders
    // are only left out below.
    if (!list.notRegular.isEmpty())
        return usageError(QCoreApplication::translate("CommandLine", "%1: not a regular file")
                              .arg(list.notRegular.first()));
    // The output folder is made only when there is something to convert.
    if (!list.sources.isEmpty() && !request.outputFolder.isEmpty() &&
        !QDir().mkpath(request.outputFolder)) {
        writeStandardError(
            QCoreApplication::translate("CommandLine", "orvane: %1: cannot make the folder\n")
                .arg(request.outputFolder));
        return kUsageError;
    }

    ConsoleRun run(converterPath(), planJobs(request, list), consoleStyle(request));
    run.setRoots(list.roots);
    setUpBatch(run.batch(), request, password);
    // Left-out files are told before the run starts.
    for (const QString& name : list.badNames)
        run.leftOut(name, QCoreApplication::translate("CommandLine",
                                                      "skipped, as its name is not valid UTF-8"));
    for (const QString& path : list.notRegularInFolders)
        run.leftOut(path, QCoreApplication::translate("CommandLine",
                                                      "skipped, as it is not a regular file "
                                                      "(a named pipe, socket or device)"));
    // An empty folder is a normal night for a scheduled job, not a misuse.
    if (list.sources.isEmpty()) {
        if (!request.quiet)
            writeStandardError(
                (request.extension == QLatin1String("*")
                     ? QCoreApplication::translate("CommandLine", "orvane: no file found")
                     : QCoreApplication::translate("CommandLine", "orvane: no .%1 file found")
                           .arg(request.extension)) +
                QCoreApplication::translate("CommandLine", "; nothing to convert\n"));
        // An empty folder ends with 0, but 1 when a file was left out.
        return list.badNames.isEmpty() && list.notRegularInFolders.isEmpty() ? 0 : 1;
    }

    // Signals are connected before start(); exec() then returns the code the run ends with.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, &run, &ConsoleRun::stopBySignal);
    QObject::connect(&run, &ConsoleRun::ended, &app,
                     [](int code) { QCoreApplication::exit(code); });
    run.start();
    return QCoreApplication::exec();
}

} // namespace orvane
