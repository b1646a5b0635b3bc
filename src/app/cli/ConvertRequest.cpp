/*
 * Declares the --convert options on a QCommandLineParser and reads them back into a
 * ConvertRequest, checking each value. The first problem ends reading with no request and one
 * message. Options that merely have no effect add warnings instead. addConvertOptions must run
 * before parsing and readConvertRequest after it. readPasswordFile reads one line from a file or
 * standard input, asking for it when a person is at a terminal.
 */
#include "app/cli/ConvertRequest.h"

#include "app/cli/Terminal.h"
#include "base/Settings.h"
#include "fs/PathHelpers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

namespace orvane {

namespace {

using Level = PostScriptOptions::Level;
using Paper = PostScriptOptions::Paper;

QString cores() {
    // The default converter count, which the --jobs help text shows and readConvertRequest uses as
    // its core count.
    return QString::number(Settings::jobsFrom(QString()));
}

// A whole number from lowest to highest, or nothing.
std::optional<int> wholeNumber(const QString& text, int lowest, int highest) {
    // The text is trimmed, so " 4 " is read as 4. Anything toInt refuses ("4.0", "4x", empty, or a
    // value beyond int) gives nothing. Both bounds are inclusive, so wholeNumber("0", 1, 8) gives
    // nothing and wholeNumber("8", 1, 8) gives 8.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

QString badValue(const QString& option, const QString& value, const QString& allowed) {
    // The multi-argument arg fills %1, %2 and %3 in order. badValue("jobs", "0", "1 to 32") gives
    // "invalid value '0' for --jobs (1 to 32)".
    return QCoreApplication::translate("ConvertRequest", "invalid value '%1' for --%2 (%3)")
        .arg(value, option, allowed);
}

} // namespace

void addConvertOptions(QCommandLineParser& parser) {
    // Single-dash groups are read as short options, so -qo DIR reads as -q -o DIR. A word after
    // one dash is never taken as a long option.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.addOptions({
        {QStringLiteral("convert"),
         QCoreApplication::translate(
             "ConvertRequest",
             "Convert the FILEs and the files in the FOLDERs (and their sub-folders) "
             "without opening the window.")},
        {QStringLiteral("watch"),
         QCoreApplication::translate(
             "ConvertRequest",
             "Keep converting: the files in DIR and its sub-folders now, then each "
             "one written or moved into it, until Ctrl+C or SIGTERM. Needs "
             "--output-dir; takes no FILE or FOLDER."),
         QCoreApplication::translate("ConvertRequest", "DIR")},
        {{QStringLiteral("o"), QStringLiteral("output-dir")},
         QCoreApplication::translate(
             "ConvertRequest",
             "Write the results into DIR, made when missing (default: beside each "
             "PDF)."),
         QCoreApplication::translate("ConvertRequest", "DIR")},
        {QStringLiteral("keep-tree"),
         QCoreApplication::translate(
             "ConvertRequest",
             "With --output-dir: repeat the sub-folders of each FOLDER under DIR.")},
        {{QStringLiteral("j"), QStringLiteral("jobs")},
         QCoreApplication::translate(
             "ConvertRequest",
             "Run N converters at once, 1 to 4 times the cores (default: the cores, "
             "%1).")
             .arg(cores()),
         QCoreApplication::translate("ConvertRequest", "N")},
        {QStringLiteral("extension"),
         QCoreApplication::translate(
             "ConvertRequest", "Take the files ending in .EXT from the FOLDERs; * takes every file "
                               "(default: pdf)."),
         QCoreApplication::translate("ConvertRequest", "EXT")},
        {QStringLiteral("password-file"),
         QCoreApplication::translate(
             "ConvertRequest", "Open protected PDFs with the first line of FILE; - reads it from "
                               "standard input."),
         QCoreApplication::translate("ConvertRequest", "FILE")},
        {QStringLiteral("existing"),
         QCoreApplication::translate(
             "ConvertRequest", "A result that is there already: replace it, skip (keep it when it "
                               "is newer than its PDF) or number (write \"name (2).ps\") (default: "
                               "replace)."),
         QStringLiteral("MODE")},
        {QStringLiteral("level"),
         QCoreApplication::translate("ConvertRequest",
                                     "PostScript level: 1, 1sep, 2, 2sep, 3 or 3sep (default: 2)."),
         QCoreApplication::translate("ConvertRequest", "LEVEL")},
        {QStringLiteral("paper"),
         QCoreApplication::translate(
             "ConvertRequest", "Paper: each (each page's own size), match (the first page's size "
                               "for all), A4, Letter, Legal or A3 (default: each)."),
         QCoreApplication::translate("ConvertRequest", "PAPER")},
        {QStringLiteral("expand"),
         QCoreApplication::translate("ConvertRequest",
                                     "With a fixed --paper: also enlarge pages smaller than "
                                     "the paper.")},
        {QStringLiteral("no-center"),
         QCoreApplication::translate("ConvertRequest",
                                     "With a fixed --paper: do not center the pages on it.")},
        {QStringLiteral("first"),
         QCoreApplication::translate("ConvertRequest",
                                     "Convert pages N to --last only (give both or neither)."),
         QCoreApplication::translate("ConvertRequest", "N")},
        {QStringLiteral("last"),
         QCoreApplication::translate("ConvertRequest", "Last page to convert (with --first)."),
         QCoreApplication::translate("ConvertRequest", "N")},
        {QStringLiteral("duplex"),
         QCoreApplication::translate("ConvertRequest", "Ask the printer to print on both sides.")},
        {QStringLiteral("eps"),
         QCoreApplication::translate("ConvertRequest",
                                     "Write one EPS file per page (name-1.eps, name-2.eps, ...).")},
        {QStringLiteral("resolution"),
         QCoreApplication::translate(
             "ConvertRequest",
             "Dots per inch for pages that must be rasterised, %1 to %2 (default: "
             "300).")
             .arg(PostScriptOptions::kLowestResolution)
             .arg(PostScriptOptions::kHighestResolution),
         QCoreApplication::translate("ConvertRequest", "DPI")},
        {QStringLiteral("time-limit"),
         QCoreApplication::translate("ConvertRequest",
                                     "End a converter that takes longer than SECONDS, %1 to %2 "
                                     "(default: %3); its file fails.")
             .arg(Settings::kLowestTimeLimit)
             .arg(Settings::kHighestTimeLimit)
             .arg(Settings::kDefaultTimeLimit),
         QCoreApplication::translate("ConvertRequest", "SECONDS")},
        {QStringLiteral("memory-limit"),
         QCoreApplication::translate("ConvertRequest",
                                     "Let a converter take at most MiB mebibytes of memory, %1 to "
                                     "%2 (default: %3).")
             .arg(Settings::kLowestMemoryLimit)
             .arg(Settings::kHighestMemoryLimit)
             .arg(Settings::kDefaultMemoryLimit),
         QCoreApplication::translate("ConvertRequest", "MiB")},
        {QStringLiteral("no-sandbox"),
         QCoreApplication::translate("ConvertRequest",
                                     "Run converters without their sandbox, with all of your "
                                     "rights (for diagnosis only).")},
        {QStringLiteral("json"),
         QCoreApplication::translate(
             "ConvertRequest",
             "Tell each file's end as one JSON object per line on standard output.")},
        {{QStringLiteral("q"), QStringLiteral("quiet")},
         QCoreApplication::translate("ConvertRequest",
                                     "Show no progress, no counts at the end and no note about "
                                     "an empty folder; failures, left-out files and warnings "
                                     "are still told.")},
        {{QStringLiteral("h"), QStringLiteral("help")},
         QCoreApplication::translate("ConvertRequest", "Show this help.")},
        {{QStringLiteral("v"), QStringLiteral("version")},
         QCoreApplication::translate("ConvertRequest", "Show the version.")},
    });
    // The three texts are for help output only; the parser accepts any number of positional
    // arguments, and readConvertRequest checks their count.
    parser.addPositionalArgument(
        QCoreApplication::translate("ConvertRequest", "FILE|FOLDER"),
        QCoreApplication::translate("ConvertRequest", "PDF files, and folders to take them from."),
        QCoreApplication::translate("ConvertRequest", "FILE|FOLDER…"));
}

ConvertRequestOrError readConvertRequest(const QCommandLineParser& parser) {
    ConvertRequest request;
    // Kept in the order given, which collectSources follows when it lists the sources.
    request.paths = parser.positionalArguments();
    request.outputFolder = parser.value(QStringLiteral("output-dir"));
    // isSet tells "--output-dir=" (given, empty) apart from no option at all. Without this check,
    // an empty value would quietly fall back to writing beside each PDF.
    if (parser.isSet(QStringLiteral("output-dir")) && request.outputFolder.isEmpty())
        return {std::nullopt,
                QCoreApplication::translate("ConvertRequest", "--output-dir needs a folder")};
    if (parser.isSet(QStringLiteral("watch"))) {
        // With --watch, the watched folder stands in for FILE and FOLDER, so any positional
        // argument is refused and the first one is named in the message.
        request.watchFolder = parser.value(QStringLiteral("watch"));
        if (request.watchFolder.isEmpty())
            return {std::nullopt,
                    QCoreApplication::translate("ConvertRequest", "--watch needs a folder")};
        if (!request.paths.isEmpty())
            return {std::nullopt,
                    QCoreApplication::translate("ConvertRequest",
                                                "--watch takes no FILE or FOLDER besides (%1)")
                        .arg(request.paths.first())};
        // Beside each PDF, the results would land in the watched tree.
        if (request.outputFolder.isEmpty())
            return {std::nullopt,
                    QCoreApplication::translate("ConvertRequest", "--watch needs --output-dir")};
    } else if (request.paths.isEmpty()) {
        return {std::nullopt,
                QCoreApplication::translate("ConvertRequest", "no FILE or FOLDER given")};
    }
    // Every argument is checked before any other option is read, and one empty argument fails the
    // whole request.
    for (const QString& path : std::as_const(request.paths)) {
        if (path.isEmpty())
            return {std::nullopt, QCoreApplication::translate("ConvertRequest",
                                                              "an empty FILE or FOLDER argument")};
    }
    request.output.keepSubFolders = parser.isSet(QStringLiteral("keep-tree"));
    // Repeating sub-folders needs a folder to repeat them under, so --keep-tree alone is an error,
    // not a warning.
    if (request.output.keepSubFolders && request.outputFolder.isEmpty())
        return {std::nullopt, QCoreApplication::translate("ConvertRequest",
                                                          "--keep-tree goes with --output-dir")};

    // The limit grows with the machine. With 8 cores, --jobs may be 1 to 32, and "--jobs 33" is
    // refused with "(1 to 32)".
    const int coreCount = Settings::jobsFrom(QString());
    request.jobs = coreCount;
    if (parser.isSet(QStringLiteral("jobs"))) {
        const QString text = parser.value(QStringLiteral("jobs"));
        const std::optional<int> jobs = wholeNumber(text, 1, 4 * coreCount);
        if (!jobs)
            return {std::nullopt, badValue(QStringLiteral("jobs"), text,
                                           QStringLiteral("1 to %1").arg(4 * coreCount))};
        request.jobs = *jobs;
    }

    if (parser.isSet(QStringLiteral("extension"))) {
        // Only one leading dot is dropped, so ".pdf" becomes "pdf". A slash is refused because the
        // extension becomes part of a "*.EXT" wildcard matched against file names. "*" gives
        // "*.*". The error quotes the value as typed, untrimmed.
        QString extension = parser.value(QStringLiteral("extension")).trimmed();
        // ".pdf" is what some people type.
        if (extension.startsWith(QLatin1Char('.')))
            extension.remove(0, 1);
        if (extension.isEmpty() || extension.contains(QLatin1Char('/')))
            return {std::nullopt,
                    badValue(QStringLiteral("extension"), parser.value(QStringLiteral("extension")),
                             QCoreApplication::translate("ConvertRequest",
                                                         "e.g. pdf, or * for every file"))};
        request.extension = extension;
    }

    if (parser.isSet(QStringLiteral("password-file"))) {
        // Only the name is kept here; reading the password is readPasswordFile's part.
        request.passwordFile = parser.value(QStringLiteral("password-file"));
        if (request.passwordFile.isEmpty())
            return {std::nullopt, QCoreApplication::translate(
                                      "ConvertRequest", "--password-file needs a file, or - for "
                                                        "standard input")};
    }

    if (parser.isSet(QStringLiteral("existing"))) {
        const QString text = parser.value(QStringLiteral("existing"));
        // existingFromName, levelFromName and paperFromName give nothing for a name they do not
        // know. Each error then lists the accepted names.
        const std::optional<ExistingResults> existing = existingFromName(text);
        if (!existing)
            return {std::nullopt, badValue(QStringLiteral("existing"), text,
                                           QCoreApplication::translate("ConvertRequest",
                                                                       "replace, skip or number"))};
        request.output.existing = *existing;
    }

    // A reference, so every setting below lands in request.output.postScript itself.
    PostScriptOptions& postScript = request.output.postScript;
    if (parser.isSet(QStringLiteral("level"))) {
        const QString text = parser.value(QStringLiteral("level"));
        const std::optional<Level> level = levelFromName(text);
        if (!level)
            return {std::nullopt, badValue(QStringLiteral("level"), text,
                                           QCoreApplication::translate(
                                               "ConvertRequest", "1, 1sep, 2, 2sep, 3 or 3sep"))};
        postScript.level = *level;
    }
    if (parser.isSet(QStringLiteral("paper"))) {
        const QString text = parser.value(QStringLiteral("paper"));
        const std::optional<Paper> paper = paperFromName(text);
        if (!paper)
            return {std::nullopt,
                    badValue(QStringLiteral("paper"), text,
                             QCoreApplication::translate("ConvertRequest",
                                                         "each, match, A4, Letter, Legal or A3"))};
        postScript.paper = *paper;
    }
    // These flags are always assigned: expand, duplex and eps are false unless given, and center
    // is true unless --no-center is given.
    postScript.expand = parser.isSet(QStringLiteral("expand"));
    postScript.center = !parser.isSet(QStringLiteral("no-center"));
    postScript.duplex = parser.isSet(QStringLiteral("duplex"));
    postScript.eps = parser.isSet(QStringLiteral("eps"));

    // The converter needs both ends of a range: "from N on" would have to guess the last page.
    const bool first = parser.isSet(QStringLiteral("first"));
    const bool last = parser.isSet(QStringLiteral("last"));
    // True when exactly one of the two is given.
    if (first != last)
        return {std::nullopt,
                QCoreApplication::translate("ConvertRequest", "--first and --last go together")};
    if (first) {
        const QString firstText = parser.value(QStringLiteral("first"));
        const QString lastText = parser.value(QStringLiteral("last"));
        // One range text serves both messages, and both pages share the same bounds.
        const QString range = QStringLiteral("1 to %1").arg(PostScriptOptions::kHighestPage);
        const std::optional<int> firstPage =
            wholeNumber(firstText, 1, PostScriptOptions::kHighestPage);
        if (!firstPage)
            return {std::nullopt, badValue(QStringLiteral("first"), firstText, range)};
        const std::optional<int> lastPage =
            wholeNumber(lastText, 1, PostScriptOptions::kHighestPage);
        if (!lastPage)
            return {std::nullopt, badValue(QStringLiteral("last"), lastText, range)};
        // Equal pages are allowed, so --first 3 --last 3 converts the one page 3.
        if (*firstPage > *lastPage)
            return {std::nullopt, QCoreApplication::translate("ConvertRequest",
                                                              "--first %1 comes after --last %2")
                                      .arg(*firstPage)
                                      .arg(*lastPage)};
        postScript.firstPage = *firstPage;
        postScript.lastPage = *lastPage;
    }

    if (parser.isSet(QStringLiteral("resolution"))) {
        const QString text = parser.value(QStringLiteral("resolution"));
        const std::optional<int> resolution = wholeNumber(
            text, PostScriptOptions::kLowestResolution, PostScriptOptions::kHighestResolution);
        if (!resolution)
            return {std::nullopt, badValue(QStringLiteral("resolution"), text,
                                           QStringLiteral("%1 to %2")
                                               .arg(PostScriptOptions::kLowestResolution)
                                               .arg(PostScriptOptions::kHighestResolution))};
        postScript.resolution = *resolution;
    }

    // The converter fits pages to a fixed paper only; with each page's own size there is nothing
    // to enlarge or centre.
    if (!postScript.fixedPaper()) {
        // These produce warnings, not errors, so the request still goes on. Both options are named
        // when both are given.
        for (const QString& option : {QStringLiteral("expand"), QStringLiteral("no-center")}) {
            if (parser.isSet(option))
                request.warnings.append(
                    QCoreApplication::translate("ConvertRequest",
                                                "--%1 has no effect without a fixed --paper "
                                                "(match, A4, Letter, Legal or A3)")
                        .arg(option));
        }
    }

    // Each entry binds int& value to its request field, so one loop checks both limits. An entry
    // only changes its field when its option is given, so the field otherwise keeps the request's
    // default.
    const struct {
        QString option;
        int lowest;
        int highest;
        int& value;
    } limits[] = {
        {QStringLiteral("time-limit"), Settings::kLowestTimeLimit, Settings::kHighestTimeLimit,
         request.timeLimit},
        {QStringLiteral("memory-limit"), Settings::kLowestMemoryLimit,
         Settings::kHighestMemoryLimit, request.memoryLimit},
    };
    for (const auto& limit : limits) {
        if (!parser.isSet(limit.option))
            continue;
        const QString text = parser.value(limit.option);
        const std::optional<int> value = wholeNumber(text, limit.lowest, limit.highest);
        if (!value)
            return {std::nullopt,
                    badValue(limit.option, text,
                             QStringLiteral("%1 to %2").arg(limit.lowest).arg(limit.highest))};
        // Through the reference, this writes request.timeLimit or request.memoryLimit.
        limit.value = *value;
    }

    request.json = parser.isSet(QStringLiteral("json"));
    request.sandbox = !parser.isSet(QStringLiteral("no-sandbox"));
    request.quiet = parser.isSet(QStringLiteral("quiet"));
    // On success the error text is empty; warnings travel inside the request.
    return {request, {}};
}

// Gives nothing when the file cannot be opened, is a folder, cannot be read, when typing is given
// up, or when the line is too long. Only the last sets *tooLong, and only ever to true, so the
// caller must set it to false first.
std::optional<QString> readPasswordFile(const QString& path, bool* tooLong) {
    QFile file;
    if (path == QLatin1String("-")) {
        // Byte by byte, so nothing after the first line is taken from whoever writes to it, and
        // a writer that keeps the pipe open does not hold the run.
        if (!file.open(0, QIODevice::ReadOnly | QIODevice::Unbuffered))
            return std::nullopt;
    } else {
        // A pipe is fine (a shell's <(...)); a folder is not.
        file.setFileName(path);
        // The folder test comes before open, so a folder is refused whatever open would do with
        // it.
        if (IsFolder(path) || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
    }
    QByteArray line;
    // Tested on the open handle, so "-" from a keyboard and a path naming a terminal device both
    // ask the same way.
    if (isTerminal(file.handle())) {
        // Someone types it: asked for, and not shown.
        const std::optional<QByteArray> typed = readSecretLine(
            file.handle(), QCoreApplication::translate("ConvertRequest", "Password: "));
        if (!typed)
            return std::nullopt;
        line = *typed;
    } else {
        // One byte more than a password may have, and its line end.
        line = file.readLine(kLongestPassword + 3);
        // An empty read with no error is an empty file, and it gives an empty password, not a
        // failure.
        if (line.isEmpty() && file.error() != QFileDevice::NoError)
            return std::nullopt;
        // The count of line-end bytes is left out of the length test: "abc\r\n" gives 2, so the
        // password is 5 - 2 = 3 bytes long.
        const qsizetype ending = line.endsWith("\r\n") ? 2 : line.endsWith('\n') ? 1 : 0;
        if (line.size() - ending > kLongestPassword) {
            if (tooLong)
                *tooLong = true;
            return std::nullopt;
        }
    }
    // \n is removed before \r, so both "\r\n" and "\n" endings go, and a typed line is trimmed the
    // same way. The bytes left are read as UTF-8.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace orvane
