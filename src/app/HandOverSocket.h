#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// The later start's side of the window's socket, in the system's terms only, so that a start
// that hands its files over can do so before any of Qt has loaded.
//
// A message: "ORV1", the length of the rest as a big-endian 32-bit number, then each path in
// UTF-8 followed by a NUL. No paths at all asks only for the window. The window answers a message
// it took with one byte, kHandOverAcknowledged, and drops any other without an answer.
inline constexpr char kHandOverMagic[] = "ORV1";
inline constexpr std::size_t kHandOverMagicBytes = 4;
inline constexpr std::size_t kHandOverHeaderBytes = 8;
inline constexpr std::size_t kHandOverMaxMessageBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kHandOverMaxPaths = 100000;
inline constexpr char kHandOverAcknowledged = '\x06';
// How long a later start waits for the window's answer before it opens its own window.
inline constexpr int kHandOverTimeoutMs = 2000;

enum class HandOver {
    Delivered,
    NoServer, // nothing listens there: a socket file left behind is stale
    NoAnswer, // something listens but did not take the paths in time
};

// Adds `path` and its NUL to a message's paths (`payload`, holding `count` of them), unless the
// message would then break a limit: then false, and nothing is added.
bool addToHandOver(std::string& payload, std::size_t& count, std::string_view path);

// The whole message carrying `payload`.
std::string handOverMessage(const std::string& payload);

// Sends a whole message to the window listening at `serverPath` (a file name in the system's
// encoding) and waits for its answer, all within `timeoutMs`.
HandOver sendToWindow(const std::string& serverPath, std::string_view message, int timeoutMs);

} // namespace orvane
