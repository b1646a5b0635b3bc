/*
 * Writes console text and flushes it at once. Standard error takes text in the local 8-bit
 * encoding, and standard output takes bytes just as given. printableOnConsole escapes names before
 * they reach either stream.
 */
#include "app/cli/Console.h"

#include <cstdio>

namespace orvane {

void writeStandardError(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void writeStandardOutput(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString printableOnConsole(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Codes below 0x20 and those from 0x7f to 0x9f become \xNN with two lowercase hex digits.
        // For example, a tab shows as \x09 and DEL as \x7f. Every other character, including any
        // non-Latin one, is kept.
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
            shown += QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace orvane
