#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

// Text for the user and for scripts, written at once: a script reading a pipe sees each line as
// soon as it is said, and nothing is lost when the program ends by a signal.
void writeStandardError(const QString& text);
void writeStandardOutput(const QByteArray& bytes);

// A name as a console line may show it: control characters (a newline in a file name) come out
// as \xNN, so one line stays one line and nothing is sent to the terminal to act on.
QString printableOnConsole(const QString& text);

} // namespace orvane
