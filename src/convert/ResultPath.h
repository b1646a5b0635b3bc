#pragma once

#include "convert/OutputOptions.h"
#include "fs/PathHelpers.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvane {

// Where a file's result goes.
enum class SaveTarget {
    OutputFolder, // into the chosen results folder
    BesideSource, // into the folder of the PDF file
    BareName,     // neither option chosen: the bare name, beside the working folder
};

// The result path of one source: its name with the extension ".ps" in place of its own, in the
// place the target names. A dot in a folder name is never taken for the extension.
QString resultPath(const QString& source, SaveTarget target, const QString& outputFolder,
                   QChar separator = kSeparator);

// The result path with the run's options: ".eps" for EPS (its pages then go to "name-N.eps"), and
// with sub-folders kept, the folders from `root` (the folder the source was added from) down to
// the source repeated under the results folder. A source not below its root lands flat.
QString resultPathFor(const QString& source, const QString& root, SaveTarget target,
                      const QString& outputFolder, const OutputOptions& options);

// "r.ps" -> "r (2).ps": the number goes before the extension, so the result keeps it.
QString numberedPath(const QString& result, int number);

// How the file system tells two names apart.
inline constexpr Qt::CaseSensitivity kFileNameCase =
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

// One text per file, to compare paths as the file system would: cleaned and made absolute, so
// "out/x.ps" and "out//x.ps" give the same key.
QString fileKey(const QString& path, Qt::CaseSensitivity names = kFileNameCase);

// Where one file of a run goes.
struct PlannedResult {
    QString result;
    // An earlier file of the run took the plain result path, so this one got "name (n).ps".
    bool numbered = false;
    // Why the file must not be converted at all; empty when it may.
    QString refusal;

    friend bool operator==(const PlannedResult&, const PlannedResult&) = default;
};

// The result paths of a whole run, from each source's plain result path (`results[i]` belongs to
// `sources[i]`), so that no file of the run writes over another:
// - a file whose result path an earlier file already took gets "name (n).ps" with the first n
//   from 2 on that no earlier file took and that is not a source of the list;
// - a file whose result path is itself a source of the list is refused.
// Paths are compared as the file system would, cleaned and made absolute, so "out/x.ps" and
// "out//x.ps" are one file. Without `occupied`, only the list decides: the same list always gives
// the same names, whatever is on disk.
// With `occupied` (results that keep what stands under their names and take a number instead), a
// name it says is taken on disk is passed over too, so that every new result gets the first free
// "name (n).ps" at once and never a number on top of a number; `numbered` still tells only of a
// name an earlier file of the list took.
using OccupiedName = std::function<bool(const QString& result)>;
QList<PlannedResult> planResults(const QStringList& sources, const QStringList& results,
                                 Qt::CaseSensitivity names = kFileNameCase,
                                 const OccupiedName& occupied = {});

} // namespace orvane
