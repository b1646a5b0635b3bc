#pragma once

namespace orvane {

// True when standard error is a terminal, where one progress line can be redrawn in place.
bool standardErrorIsTerminal();

// The width of the terminal on standard error in characters; 0 when unknown.
int standardErrorColumns();

} // namespace orvane
