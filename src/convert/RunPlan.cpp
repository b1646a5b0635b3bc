#include "convert/RunPlan.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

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
            return info.exists() || info.isSymLink();
        }
        const QString folder = FolderOfPath(result);
        auto stems = m_epsStems.find(folder);
        if (stems == m_epsStems.end())
            stems = m_epsStems.insert(folder, epsStemsIn(folder));
        return stems->contains(FileNameOfPath(result));
    }

private:
    static QSet<QString> epsStemsIn(const QString& folder) {
        static const QRegularExpression page(QStringLiteral("^(.*)-[0-9]+\\.eps$"));
        QSet<QString> stems;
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
