/*
 * Tries to pass a start's path arguments to an already running window using only POSIX calls,
 * before Qt is loaded. handOverQuickly first needs a display variable, then derives the socket
 * path with plainInstanceServerPath: the display without its screen, with unusual characters
 * replaced, under a runtime folder that belongs to this user and that group and others cannot
 * write. It then checks that the socket file there is this user's. Each argument must be
 * non-empty, not an option, not a URL, valid UTF-8, resolvable by plainAbsolutePath and readable;
 * a single failure returns none. The accepted paths are packed with addToHandOver and sent with
 * sendToWindow.
 */
#include "app/QuickHandOver.h"

#include "app/HandOverSocket.h"

#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

// Socket paths are short; a longer display name is shortened with a digest, which is Qt's work.
constexpr std::size_t kLongestDisplayPart = 32;

// An empty text counts as no digits, so ":.1" or ":0." leave the display unchanged in
// displayWithoutScreen.
bool isDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Strict UTF-8, as the window reads the paths: no overlong forms, no surrogates.
bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t point = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        }
        // Lead bytes 0xC0 and 0xC1 fall to the final else, since they could only begin an overlong
        // two-byte form; 0xF5 and above would exceed 0x10FFFF.
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
            point = byte & 0x1F;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            point = byte & 0x0F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            point = byte & 0x07;
        } else {
            return false;
        }
        // A sequence cut short by the end of the text fails instead of reading past it.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            point = (point << 6) | (next & 0x3F);
        }
        // The least code point each length may carry; E0 80 80 decodes to 0, below 0x800, and is
        // rejected as overlong.
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool looksLikeUrl(std::string_view argument) {
    // Any scheme written with "://" counts, and so does a "file:" prefix in any letter case.
    if (argument.find("://") != std::string_view::npos)
        return true;
    constexpr std::string_view kFile = "file:";
    if (argument.size() < kFile.size())
        return false;
    for (std::size_t i = 0; i < kFile.size(); ++i)
        if ((argument[i] | 0x20) != kFile[i])
            return false;
    return true;
}

std::string currentFolder() {
    char buffer[PATH_MAX];
    // Gives an empty string when getcwd fails, for instance on a folder longer than PATH_MAX;
    // plainAbsolutePath then refuses relative arguments.
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

} // namespace

std::string_view displayWithoutScreen(std::string_view display) {
    // Only the last dot counts, and only when a colon comes before it with digits between them and
    // digits after: "host:0.1" gives "host:0", while "host.example:0" has no colon before its last
    // dot and stays whole.
    const std::size_t dot = display.rfind('.');
    if (dot == std::string_view::npos)
        return display;
    const std::size_t colon = display.rfind(':', dot);
    if (colon == std::string_view::npos || !isDigits(display.substr(colon + 1, dot - colon - 1)) ||
        !isDigits(display.substr(dot + 1)))
        return display;
    return display.substr(0, dot);
}

std::optional<std::string> plainInstanceServerPath(const EnvironmentLookup& environment) {
    // An unset variable reads as empty.
    const auto value = [&environment](const char* name) {
        const char* text = environment(name);
        return std::string_view(text ? text : "");
    };
    // WAYLAND_DISPLAY wins over DISPLAY when both are set.
    std::string_view display = value("WAYLAND_DISPLAY");
    if (display.empty())
        display = value("DISPLAY");
    display = displayWithoutScreen(display);
    std::string part;
    for (const char c : display) {
        // Any byte outside ASCII leaves the naming to Qt.
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        // Other ASCII characters become '_', so ":0" gives "_0".
        part += plain ? c : '_';
    }
    // No display at all gives the part "none".
    if (part.empty())
        part = "none";
    if (part.size() > kLongestDisplayPart)
        return std::nullopt;
    const std::string_view runtime = value("XDG_RUNTIME_DIR");
    // Only a runtime folder in simple absolute form passes: "/" alone, a trailing slash or a "//"
    // inside are refused.
    if (runtime.size() < 2 || runtime.front() != '/' || runtime.back() == '/' ||
        runtime.find("//") != std::string_view::npos)
        return std::nullopt;
    // Only a folder of this user's that no one else may write to: the paths go to whoever
    // listens there.
    struct stat status {};
    if (::stat(std::string(runtime).c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::nullopt;
    // For example, runtime folder "/run/user/1000", euid 1000 and display ":0" give
    // "/run/user/1000/orvane-1000-_0.socket".
    return std::string(runtime) + "/orvane-" + std::to_string(::geteuid()) + '-' + part + ".socket";
}

std::optional<std::string> plainAbsolutePath(const std::string& argument,
                                             const std::string& currentFolder) {
    if (argument.empty())
        return std::nullopt;
    std::string joined;
    // A relative argument needs an absolute current folder; an empty one, from a failed getcwd,
    // gives none.
    if (argument.front() == '/')
        joined = argument;
    else if (!currentFolder.empty() && currentFolder.front() == '/')
        joined = currentFolder + '/' + argument;
    else
        return std::nullopt;
    // Tidied by name alone, as Qt does: "." and empty parts go, ".." takes the part before it.
    std::vector<std::string_view> parts;
    const std::string_view view(joined);
    // The loop also runs with start equal to the size, so the last part is seen: "/a/./b/../c"
    // leaves parts a and c and gives "/a/c".
    for (std::size_t start = 0; start <= view.size();) {
        std::size_t end = view.find('/', start);
        if (end == std::string_view::npos)
            end = view.size();
        const std::string_view part = view.substr(start, end - start);
        if (part == "..") {
            // Above the root: left to Qt's own rules.
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string path;
    for (const std::string_view part : parts) {
        path += '/';
        path += part;
    }
    // When every part is gone, as with "/a/..", the result is the root.
    return path.empty() ? std::string("/") : path;
}

std::optional<HandOver> handOverQuickly(int argc, const char* const* argv) {
    // A variable counts only when it is set and not empty.
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("WAYLAND_SOCKET"))
        return std::nullopt;
    const std::optional<std::string> server = plainInstanceServerPath(std::getenv);
    if (!server)
        return std::nullopt;
    // In a folder anyone may write to, a file of that name could be someone else's trap.
    struct stat socketStatus {};
    // lstat, not stat: a symbolic link at that name is not followed, so it fails the socket test.
    if (::lstat(server->c_str(), &socketStatus) != 0 || !S_ISSOCK(socketStatus.st_mode) ||
        socketStatus.st_uid != ::geteuid())
        return std::nullopt;

    std::string folder;
    std::string payload;
    std::size_t count = 0;
    // Any one argument that fails a test ends the whole attempt with none, so no partial hand-over
    // is ever sent.
    for (int i = 1; i < argc; ++i) {
        const std::string argument(argv[i] ? argv[i] : "");
        if (argument.empty() || argument.front() == '-' || looksLikeUrl(argument) ||
            !isUtf8(argument))
            return std::nullopt;
        // The current folder is read only once a relative argument needs it.
        if (argument.front() != '/' && folder.empty())
            folder = currentFolder();
        const std::optional<std::string> path = plainAbsolutePath(argument, folder);
        // One that cannot be added is told by the whole program, in the user's language, and
        // one beyond the message's limits left out there.
        if (!path || ::access(path->c_str(), R_OK) != 0 || !addToHandOver(payload, count, *path))
            return std::nullopt;
    }
    // With no arguments the loop adds nothing, and the empty payload is still sent; sendToWindow's
    // result is returned as it is.
    return sendToWindow(*server, handOverMessage(payload), kHandOverTimeoutMs);
}

} // namespace orvane
