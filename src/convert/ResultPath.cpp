#include "convert/ResultPath.h"

namespace orvane {

QString resultPath(const QString& source, SaveTarget target, const QString& outputFolder,
                   QChar separator) {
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
    return CollapseBackslashes(name, separator);
}

} // namespace orvane
