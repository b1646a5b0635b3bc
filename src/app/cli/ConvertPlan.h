#pragma once

#include "app/cli/ConvertRequest.h"
#include "base/ErrorReport.h"
#include "convert/FileConversion.h"
#include "convert/RunPlan.h"

#include <QList>
#include <QStringList>

namespace orvane {

// The files a request converts, in the order its arguments name them, as absolute paths.
struct SourceList {
    QStringList sources;
    // Per source, the folder argument it was found under; empty for a FILE argument.
    QStringList roots;
    // FILE arguments that are FIFOs, sockets or devices: reading one may wait forever.
    QStringList notRegular;
    // The same met inside FOLDER arguments under the extension: left out, each told.
    QStringList notRegularInFolders;
    // Files and folders found whose names are not valid UTF-8, so no path reaches them.
    QStringList badNames;
};

// Walks the FOLDER arguments and their sub-folders for the files with the request's extension,
// as "Add All PDF File(s) In Folder" does, and takes each FILE argument as it is. A file named
// twice is taken once, where it first comes.
SourceList collectSources(const ConvertRequest& request, const ReportSink& reports);

// True when a folder walk for the request's extension takes a file named `name`: the wildcard
// "*.EXT" matched as the walk matches it, case ignored, "*.*" taking names without a dot too.
bool takesFileName(const QString& name, const QString& extension);

// One job per source with its planned result, as the window plans them: a result name an earlier
// file took gets a number, and a file whose result would replace a listed one is refused.
QList<ConversionJob> planJobs(const ConvertRequest& request, const SourceList& list);

// The same for runs that follow one another with the request's choices (a watched folder's), so
// that no result of one takes the place of an earlier one's: see RunSeries.
RunSeries runSeriesFor(const ConvertRequest& request);

} // namespace orvane
