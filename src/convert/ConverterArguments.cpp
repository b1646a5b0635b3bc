/*
 * Builds the translated texts shown for one file: its password prompt and its no-result message,
 * each naming the source path.
 */
#include "convert/ConverterArguments.h"

#include <QCoreApplication>

namespace orvane {

// The path sits in parentheses, and a CRLF separates it from the note.
QString passwordPrompt(const QString& sourcePath) {
    return QCoreApplication::translate("ConverterArguments", "Enter password for file (") +
           sourcePath + QCoreApplication::translate("ConverterArguments", "): \r\n") +
           QCoreApplication::translate(
               "ConverterArguments",
               "Note: Leave this box blank if file is not password protected");
}

// The reason, such as kNoPasswordReason, becomes the message's second line.
QString noResultMessage(const QString& sourcePath, const QString& reason) {
    return QCoreApplication::translate("ConverterArguments", "Could not create PS on ") +
           sourcePath + QStringLiteral("\r\n") + reason;
}

} // namespace orvane
