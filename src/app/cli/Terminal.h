#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvane {

// True when standard error is a terminal, where one progress line can be redrawn in place.
bool standardErrorIsTerminal();

// The width of the terminal on standard error in characters; 0 when unknown.
int standardErrorColumns();

// True when `descriptor` is a terminal: someone types there, and what they type is shown.
bool isTerminal(int descriptor);

// Asks for a secret on the terminal at `descriptor`: writes `prompt` to standard error and reads
// one line (without its end) with echo off, so that nothing typed is shown. The terminal is as it
// was afterwards, also when SIGINT, SIGTERM or SIGHUP end the program meanwhile (with 128 + the
// signal's number, as the run would). Nothing when it cannot be read.
std::optional<QByteArray> readSecretLine(int descriptor, const QString& prompt);

} // namespace orvane
