#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// The prompt of the password box for one file.
QString passwordPrompt(const QString& sourcePath);

// Why a file gave no result, as its message's second line says.
inline const QString kWrongPasswordReason = QStringLiteral(QT_TRANSLATE_NOOP(
    "ConverterArguments",
    "Could be invalid password, no password protected or unsupported format of pdf file."));
inline const QString kNoPasswordReason = QStringLiteral(QT_TRANSLATE_NOOP(
    "ConverterArguments", "Could be password protected or unsupported format of pdf file."));

// The message for a file that gave no result.
QString noResultMessage(const QString& sourcePath, const QString& reason);

} // namespace orvane
