#pragma once

#include "convert/FileConversion.h"
#include "convert/ResultPath.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace orvane {

// What a run will do with each file, decided once at its start from the list and the choices.
struct RunPlan {
    QList<ConversionJob> jobs;
    // Per job: its result got a number because an earlier file of the list took the plain name.
    QList<bool> numbered;
};

// The jobs for `sources` (each added from the folder `roots[i]`, empty for a file added by
// itself), with their results placed as `target` and `options` say, no two writing over each
// other or over a listed file (see planResults). When existing results are numbered, the names
// that stand on disk already are passed over as well: the run is planned with the names its
// results will have.
RunPlan planRun(const QStringList& sources, const QStringList& roots, SaveTarget target,
                const QString& outputFolder, const OutputOptions& options, bool askPasswords);

// Runs one after another with the same choices (a watched folder's), planned as if they were one
// long list: a new source never takes a result that an earlier source of the series was given,
// and gets "name (n).ps" instead, as a later file of one run would. A source planned again keeps
// the result it was given, so its new version replaces its own earlier result; with existing
// results numbered, it takes the first free number instead, as every new result does.
class RunSeries {
public:
    RunSeries(SaveTarget target, QString outputFolder, OutputOptions options, bool askPasswords);

    RunPlan plan(const QStringList& sources, const QStringList& roots);
    // The source that was first given the plain result of `source` when another one holds it;
    // empty when `source` does or when none was given it yet.
    QString holderOfPlainResult(const QString& source, const QString& root) const;
    // The result `source` has when no other file takes its name.
    QString plainResult(const QString& source, const QString& root) const;

private:
    SaveTarget m_target;
    QString m_outputFolder;
    OutputOptions m_options;
    bool m_askPasswords;
    // By file key: the result given to each source, and the source each result was given to.
    QHash<QString, QString> m_resultOf;
    QHash<QString, QString> m_sourceOf;
};

} // namespace orvane
