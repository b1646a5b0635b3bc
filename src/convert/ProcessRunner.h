#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

class Form1;

// Added to the system's error number when a program cannot be started, so the result is negative
// and never mistaken for an exit code.
inline constexpr int kStartFailureBase = -2147221504;

// Starts `program` with `arguments` (each handed over as it is, no command line is split again)
// and waits for its end in a local event loop, so the window keeps running meanwhile. Returns the
// program's exit code (128 + the signal number when a signal ended it), or the start failure's
// error number + kStartFailureBase at once when it cannot start. When `window` is given and
// closes during the wait, the program is killed and the wait ends.
int RunAndWait(const QString& program, const QStringList& arguments, Form1* window = nullptr);

} // namespace orvane
