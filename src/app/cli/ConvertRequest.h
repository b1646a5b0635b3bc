#pragma once

#include "base/Settings.h"
#include "convert/OutputOptions.h"

#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;

namespace orvane {

// What `orvane --convert` was asked to do, every value checked. Whatever is not given has its
// built-in default, never what the window last stored, so a script does the same on every machine.
struct ConvertRequest {
    // The FILE and FOLDER arguments, as given; none with a watched folder.
    QStringList paths;
    // --watch: the folder whose files are converted as they arrive, until a signal ends it.
    QString watchFolder;
    // Empty: each result beside its PDF.
    QString outputFolder;
    OutputOptions output;
    int jobs = 1;
    // The files taken from folders end in it; "*" takes every file.
    QString extension = QStringLiteral("pdf");
    // Empty: no password; "-": standard input.
    QString passwordFile;
    bool json = false;
    bool quiet = false;
    // What one converter may take, as the window's stored limits.
    int timeLimit = Settings::kDefaultTimeLimit;     // seconds
    int memoryLimit = Settings::kDefaultMemoryLimit; // MiB
    // --no-sandbox: converters run with all of the user's rights, for diagnosis.
    bool sandbox = true;
    // Options given that change nothing, each said in a line on standard error.
    QStringList warnings;
};

// The options, with the texts --help shows.
void addConvertOptions(QCommandLineParser& parser);

// The request the parsed command line makes; without one, `error` says why (a usage error).
struct ConvertRequestOrError {
    std::optional<ConvertRequest> request;
    QString error;
};
ConvertRequestOrError readConvertRequest(const QCommandLineParser& parser);

// A password's first line is read up to this many bytes: a file without a line end (/dev/zero, an
// endless stream) must not be read forever.
inline constexpr qint64 kLongestPassword = 4096;

// The first line of the file ("-": standard input) without its line end; nothing when it cannot
// be read or is longer than kLongestPassword bytes, with `tooLong` set for the latter.
std::optional<QString> readPasswordFile(const QString& path, bool* tooLong = nullptr);

} // namespace orvane
