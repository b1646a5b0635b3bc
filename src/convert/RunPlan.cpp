#include "convert/RunPlan.h"

namespace orvane {

RunPlan planRun(const QStringList& sources, const QStringList& roots, SaveTarget target,
                const QString& outputFolder, const OutputOptions& options, bool askPasswords) {
    QStringList results;
    results.reserve(sources.size());
    for (qsizetype i = 0; i < sources.size(); ++i)
        results.append(resultPathFor(sources[i], roots.value(i), target, outputFolder, options));
    const QList<PlannedResult> planned = planResults(sources, results);
    // Only sub-folders of the results folder are made; beside the source, the folder is there.
    const bool keepTree = options.keepSubFolders && target == SaveTarget::OutputFolder;
    RunPlan plan;
    plan.jobs.reserve(sources.size());
    plan.numbered.reserve(sources.size());
    for (qsizetype i = 0; i < sources.size(); ++i) {
        plan.jobs.append({sources[i], planned[i].result, askPasswords, planned[i].refusal,
                          options.postScript, options.existing,
                          keepTree ? outputFolder : QString()});
        plan.numbered.append(planned[i].numbered);
    }
    return plan;
}

} // namespace orvane
