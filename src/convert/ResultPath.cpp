/*
 * Works out where each source's result goes and plans a whole run's results so that none writes
 * over another. resultPath swaps the extension for ".ps" and places the name by target, and
 * resultPathFor adds EPS and kept sub-folders on top of it. planResults compares every path
 * through fileKey, refuses a result that is itself a listed source, and gives a clashing one the
 * first free name from numberedPath, with nextNumber remembering where each name's search stopped.
 */
#include "convert/ResultPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace orvane {

QString resultPath(const QString& source, SaveTarget target, const QString& outputFolder,
                   QChar separator) {
    // The extension is swapped on the whole path before the folder is dropped, so "/in/doc.pdf"
    // gives "doc.ps".
    const QString name =
        FileNameOfPath(StripExtension(source, separator) + QStringLiteral(".ps"), separator);
    switch (target) {
    case SaveTarget::OutputFolder:
        return CollapseBackslashes(JoinPath(outputFolder, name, separator), separator);
    case SaveTarget::BesideSource:
        return CollapseBackslashes(JoinPath(FolderOfPath(source, separator), name, separator),
                                   separator);
    case SaveTarget::BareName:
        break;
    }
    // A bare name stays relative; fileKey later resolves it against the working folder.
    return CollapseBackslashes(name, separator);
}

QString fileKey(const QString& path, Qt::CaseSensitivity names) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Folding case makes "X.PS" and "x.ps" one key where the file system does not tell them apart.
    return names == Qt::CaseSensitive ? clean : clean.toCaseFolded();
}

QString numberedPath(const QString& result, int number) {
    const QString mark = QStringLiteral(" (%1)").arg(number);
    const QString name = FileNameOfPath(result);
    // Only the file name is searched, so a dot in a folder is not taken for the extension:
    // "/o.d/r" gives "/o.d/r (2)".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return result + mark;
    // The dot's index within the full path: for "/o/r.ps", name "r.ps" and dot 1, at = 7 - 3 = 4,
    // giving "/o/r (2).ps".
    const qsizetype at = result.size() - (name.size() - dot);
    return result.left(at) + mark + result.mid(at);
}

QString resultPathFor(const QString& source, const QString& root, SaveTarget target,
                      const QString& outputFolder, const OutputOptions& options) {
    QString result = resultPath(source, target, outputFolder);
    if (options.postScript.eps)
        result = StripExtension(result) + QStringLiteral(".eps");
    if (!options.keepSubFolders || target != SaveTarget::OutputFolder || root.isEmpty())
        return result;
    const QString below =
        QDir(QDir::cleanPath(root)).relativeFilePath(QDir::cleanPath(FolderOfPath(source)));
    // "." means the source lies in the root itself, and ".." or "../…" means outside it; both land
    // flat. Root "/in" with "/in/a/b/x.pdf" gives "out/a/b/x.ps".
    if (below.isEmpty() || below == QLatin1String(".") || below == QLatin1String("..") ||
        below.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(below))
        return result;
    return JoinPath(JoinPath(outputFolder, below), FileNameOfPath(result));
}

QList<PlannedResult> planResults(const QStringList& sources, const QStringList& results,
                                 Qt::CaseSensitivity names, const OccupiedName& occupied) {
    QSet<QString> listed;
    for (const QString& source : sources)
        listed.insert(fileKey(source, names));
    // Without an `occupied` test nothing counts as taken on disk.
    const auto onDisk = [&occupied](const QString& path) { return occupied && occupied(path); };
    QSet<QString> taken;
    // Per plain result, the number to try next: the numbers below it are taken already, and
    // what is taken stays taken, so a long list of one name is not searched from 2 each time.
    QHash<QString, int> nextNumber;

    QList<PlannedResult> plan;
    plan.reserve(results.size());
    for (const QString& result : results) {
        PlannedResult planned;
        planned.result = result;
        const QString key = fileKey(result, names);
        // A refused file keeps its plain path and takes nothing, so later files may still use that
        // name.
        if (listed.contains(key)) {
            planned.refusal = QCoreApplication::translate(
                                  "ResultPath", "Its result %1 would replace a file in the list.")
                                  .arg(FileNameOfPath(result));
        } else if (taken.contains(key) || onDisk(result)) {
            planned.numbered = taken.contains(key);
            int& number = nextNumber[key];
            // Three files to "x.ps": the first takes it, the second tries 2 and gets "x (2).ps",
            // leaving number at 3, so the third starts at "x (3).ps".
            number = std::max(number, 2);
            QString candidate = numberedPath(result, number);
            QString candidateKey = fileKey(candidate, names);
            while (taken.contains(candidateKey) || listed.contains(candidateKey) ||
                   onDisk(candidate)) {
                candidate = numberedPath(result, ++number);
                candidateKey = fileKey(candidate, names);
            }
            planned.result = candidate;
            // The plain key is marked too, so a later file with the same plain path counts as
            // numbered even when only the disk held the name.
            taken.insert(key);
            taken.insert(candidateKey);
            ++number;
        } else {
            taken.insert(key);
        }
        plan.append(planned);
    }
    return plan;
}

} // namespace orvane
