/*
 * Turns a parsed ConvertRequest into the sources and jobs of a run. collectSources hands the
 * arguments to FileCollector and keeps each path once, along with the FOLDER it came from.
 * planJobs passes those lists, with the output choices, to planRun. runSeriesFor gives the same
 * choices to a RunSeries for runs that follow one another. Results go beside each source unless an
 * output folder is given, and only whether a password file was named reaches the planner.
 */
#include "app/cli/ConvertPlan.h"

#include "convert/RunPlan.h"
#include "filelist/FileCollector.h"
#include "fs/FileTests.h"
#include "fs/PathHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace orvane {

bool takesFileName(const QString& name, const QString& extension) {
    // The same "*.EXT" pattern that collectSources gives FileCollector, so both answer alike for
    // one name.
    return MatchesWildcard(name, QStringLiteral("*.") + extension);
}

SourceList collectSources(const ConvertRequest& request, const ReportSink& reports) {
    FileCollector::Request collect;
    // A folder argument is walked, anything else passed on, as for a drop on the window.
    for (const QString& path : request.paths)
        collect.entries.append({AbsoluteCleanPath(path), FileCollector::Entry::Dropped});
    collect.pattern = QStringLiteral("*.") + request.extension;
    collect.noteSpecialFilesInFolders = true;

    SourceList list;
    QSet<QString> seen;
    const LeftOutFiles leftOut = FileCollector::collect(
        collect, reports, [&](const QStringList& paths, const QString& rootFolder) {
            for (const QString& path : paths) {
                const QString source = AbsoluteCleanPath(path);
                if (seen.contains(source))
                    continue;
                seen.insert(source);
                list.sources.append(source);
                list.roots.append(rootFolder);
            }
        });
    list.notRegular = leftOut.notRegular;
    list.notRegularInFolders = leftOut.notRegularInFolders;
    list.badNames = leftOut.badNames;
    return list;
}

namespace {

SaveTarget targetOf(const ConvertRequest& request) {
    return request.outputFolder.isEmpty() ? SaveTarget::BesideSource : SaveTarget::OutputFolder;
}

QString outputFolderOf(const ConvertRequest& request) {
    return request.outputFolder.isEmpty() ? QString() : AbsoluteCleanPath(request.outputFolder);
}

} // namespace

QList<ConversionJob> planJobs(const ConvertRequest& request, const SourceList& list) {
    // Only the fact that a password file was given reaches the planner, never its content.
    return planRun(list.sources, list.roots, targetOf(request), outputFolderOf(request),
                   request.output, !request.passwordFile.isEmpty())
        .jobs;
}

RunSeries runSeriesFor(const ConvertRequest& request) {
    return RunSeries(targetOf(request), outputFolderOf(request), request.output,
                     !request.passwordFile.isEmpty());
}

} // namespace orvane
