#include "convert/ConverterArguments.h"

namespace orvane {

QString passwordPrompt(const QString& sourcePath) {
    return QStringLiteral("Enter password for file (") + sourcePath + QStringLiteral("): \r\n") +
           QStringLiteral("Note: Leave this box blank if file is not password protected");
}

QString noResultMessage(const QString& sourcePath, const QString& reason) {
    return QStringLiteral("Could not create PS on ") + sourcePath + QStringLiteral("\r\n") + reason;
}

} // namespace orvane
