#pragma once

#include "app/HandOverSocket.h"

#include <functional>
#include <optional>
#include <string>

namespace orvane {

// A later start in the system's terms alone, before Qt has loaded: a start whose arguments are
// plain paths that exist, with a window of this user on this display listening, hands them over
// and is done. Anything out of the ordinary (an option, a URL, a path that cannot be added or
// climbs above the root, an unusual display or runtime folder, a window that does not answer) is
// left to the whole program, which decides and tells as it always does.

// The environment as the quick start reads it: a variable's value, or nullptr.
using EnvironmentLookup = std::function<const char*(const char*)>;

// "host:0.1" without its screen, ".1": ":0" and ":0.0" are one X server, so one socket. Only
// ASCII digits, dots and colons are looked at, so a name in UTF-8 keeps the rest as it was.
std::string_view displayWithoutScreen(std::string_view display);

// The window's socket as instanceServerPath() names it, in the plain cases only: none where that
// needs Qt to decide.
std::optional<std::string> plainInstanceServerPath(const EnvironmentLookup& environment);

// The absolute, tidy path `argument` names from `currentFolder`, as the whole program would make
// it; none where Qt's rules would have to decide.
std::optional<std::string> plainAbsolutePath(const std::string& argument,
                                             const std::string& currentFolder);

// What became of the attempt: Delivered when the running window took this start's paths and
// nothing is left to do; none when the start was left to the whole program untried.
std::optional<HandOver> handOverQuickly(int argc, const char* const* argv);

} // namespace orvane
