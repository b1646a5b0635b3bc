/*
 * Turns a list of sources into conversion jobs, either for one run (planRun) or for a series of
 * runs sharing choices (RunSeries). Both build each source's plain result with resultPathFor, pass
 * the list to planResults with a test for names already taken, and wrap the outcome into jobs with
 * jobsOf. ResultsOnDisk supplies the disk test when existing results are numbered, and it lists
 * each folder's EPS pages once. RunSeries keeps two maps across calls, from source key to result
 * and from result key to source, so that later calls reuse or avoid earlier results.
 */
#include "convert/RunPlan.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <utility>

namespace orvane {

namespace {

// What stands on disk under a result name, for results that are numbered rather than replaced.
// An EPS result is its page files, "name-N.eps": its name is taken when any page of it is there,
// whatever range made it, so each folder is listed once.
class ResultsOnDisk {
public:
    explicit ResultsOnDisk(bool eps) : m_eps(eps) {}

    bool holds(const QString& result) {
        if (!m_eps) {
            const QFileInfo info(result);
            // exists() follows a symlink, so isSymLink also counts a dangling link as a taken
            // name.
            return info.exists() || info.isSymLink();
        }
        const QString folder = FolderOfPath(result);
        // Each folder is listed once per object and never refreshed, so pages appearing later in
        // its life are not seen.
        auto stems = m_epsStems.find(folder);
        if (stems == m_epsStems.end())
            stems = m_epsStems.insert(folder, epsStemsIn(folder));
        // "out/doc.eps" counts as taken when "doc-3.eps" stands in "out".
        return stems->contains(FileNameOfPath(result));
    }

private:
    static QSet<QString> epsStemsIn(const QString& folder) {
        // The greedy group keeps everything up to the last "-digits.eps": "a-1-2.eps" gives the
        // stem "a-1.eps".
        static const QRegularExpression page(QStringLiteral("^(.*)-[0-9]+\\.eps$"));
        QSet<QString> stems;
        // Hidden and system entries of every kind count, since any of them would block the name.
        const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            const QRegularExpressionMatch match = page.match(name);
            if (match.hasMatch())
                stems.insert(match.captured(1) + QStringLiteral(".eps"));
        }
        return stems;
    }

    bool m_eps;
    QHash<QString, QSet<QString>> m_epsStems;
};

// The jobs of a run from where its files go.
RunPlan jobsOf(const QStringList& sources, const QList<PlannedResult>& planned, SaveTarget target,
               const QString& outputFolder, const OutputOptions& options, bool askPasswords) {
    // Only sub-folders of the results folder are made; beside the source, the folder is there.
    const bool keepTree = options.keepSubFolders && target == SaveTarget::OutputFolder;
    RunPlan plan;
    plan.jobs.reserve(sources.size());
    plan.numbered.reserve(sources.size());
    for (qsizetype i = 0; i < sources.size(); ++i) {
        // `planned` must be as long as `sources`, index for index. The results folder is passed
        // only when sub-folders are kept there, and is empty otherwise.
        plan.jobs.append({sources[i], planned[i].result, askPasswords, planned[i].refusal,
                          options.postScript, options.existing,
                          keepTree ? outputFolder : QString()});
        plan.numbered.append(planned[i].numbered);
    }
    return plan;
}

} // namespace

RunPlan planRun(const QStringList& sources, const QStringList& roots, SaveTarget target,
                const QString& outputFolder, const OutputOptions& options, bool askPasswords) {
    QStringList results;
    results.reserve(sources.size());
    for (qsizetype i = 0; i < sources.size(); ++i)
        results.append(resultPathFor(sources[i], roots.value(i), target, outputFolder, options));
    ResultsOnDisk onDisk(options.postScript.eps);
    OccupiedName occupied;
    if (options.existing == ExistingResults::Number)
        occupied = [&onDisk](const QString& result) { return onDisk.holds(result); };
    const QList<PlannedResult> planned = planResults(sources, results, kFileNameCase, occupied);
    return jobsOf(sources, planned, target, outputFolder, options, askPasswords);
}

RunSeries::RunSeries(SaveTarget target, QString outputFolder, OutputOptions options,
                     bool askPasswords)
    : m_target(target), m_outputFolder(std::move(outputFolder)), m_options(std::move(options)),
      m_askPasswords(askPasswords) {}

QString RunSeries::plainResult(const QString& source, const QString& root) const {
    return resultPathFor(source, root, m_target, m_outputFolder, m_options);
}

QString RunSeries::holderOfPlainResult(const QString& source, const QString& root) const {
    // The keys are compared so that when `source` itself holds its plain result, the answer is
    // empty.
    const QString holder = m_sourceOf.value(fileKey(plainResult(source, root)));
    return fileKey(holder) == fileKey(source) ? QString() : holder;
}

RunPlan RunSeries::plan(const QStringList& sources, const QStringList& roots) {
    // Numbered, a result never replaces one, not even the file's own.
    const bool keepOwn = m_options.existing != ExistingResults::Number;
    QList<PlannedResult> planned(sources.size());
    QList<qsizetype> fresh;
    QStringList freshSources;
    QStringList freshResults;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        // A source planned again reuses its result unchecked and keeps numbered false.
        const auto given = m_resultOf.constFind(fileKey(sources[i]));
        if (keepOwn && given != m_resultOf.cend()) {
            planned[i].result = *given;
            continue;
        }
        fresh.append(i);
        freshSources.append(sources[i]);
        freshResults.append(plainResult(sources[i], roots.value(i)));
    }
    // The new ones as one run plans them, passing over every result given before.
    ResultsOnDisk onDisk(m_options.postScript.eps);
    const bool numberOnDisk = m_options.existing == ExistingResults::Number;
    // Results given earlier in the series count as taken in every mode; the disk is consulted only
    // when numbering.
    const OccupiedName occupied = [&](const QString& result) {
        return m_sourceOf.contains(fileKey(result)) || (numberOnDisk && onDisk.holds(result));
    };
    const QList<PlannedResult> placed =
        planResults(freshSources, freshResults, kFileNameCase, occupied);
    for (qsizetype j = 0; j < fresh.size(); ++j) {
        PlannedResult& result = planned[fresh[j]];
        result = placed[j];
        // planResults sees only this call's list, so a plain name held by an earlier source shows
        // as occupied and not numbered; it is marked here unless that holder is this very source.
        const QString holder = m_sourceOf.value(fileKey(freshResults[j]));
        result.numbered =
            result.numbered || (!holder.isEmpty() && fileKey(holder) != fileKey(freshSources[j]));
        // A refused source is not recorded, so a later call plans it afresh.
        if (!result.refusal.isEmpty())
            continue;
        m_resultOf.insert(fileKey(freshSources[j]), result.result);
        // An earlier result of a source planned again stays in m_sourceOf, so no later source
        // takes that name.
        m_sourceOf.insert(fileKey(result.result), freshSources[j]);
    }
    return jobsOf(sources, planned, m_target, m_outputFolder, m_options, m_askPasswords);
}

} // namespace orvane
