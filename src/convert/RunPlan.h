#pragma once

#include "convert/FileConversion.h"
#include "convert/ResultPath.h"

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

} // namespace orvane
