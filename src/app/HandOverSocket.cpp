/*
 * Builds a length-prefixed message of NUL-terminated paths, delivers it over a Unix stream socket
 * and reads one acknowledgement byte. addToHandOver grows the payload within the path count and
 * message size limits, handOverMessage puts the magic and a four-byte big-endian length in front,
 * and sendToWindow connects, writes and waits for the answer. One deadline, taken at the start,
 * bounds every blocking call: before each one, the socket's send and receive timeouts are set to
 * whatever time is left.
 */
#include "app/HandOverSocket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;

// A descriptor closed with its scope.
class Socket {
public:
    Socket() : m_descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int descriptor() const { return m_descriptor; }

    // What is left until `deadline` bounds the next call that would wait; false when it is over.
    bool waitAtMost(Clock::time_point deadline) const {
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        // 1,500,000 microseconds left become 1 second and 500,000 microseconds.
        const timeval limit{time_t(left / 1000000), suseconds_t(left % 1000000)};
        return ::setsockopt(m_descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0 &&
               ::setsockopt(m_descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
    }

private:
    int m_descriptor;
};

} // namespace

// Refuses, leaving payload and count untouched, once the count limit is reached or the header,
// payload, path and its terminating NUL together would pass the message limit.
bool addToHandOver(std::string& payload, std::size_t& count, std::string_view path) {
    if (count == kHandOverMaxPaths ||
        kHandOverHeaderBytes + payload.size() + path.size() + 1 > kHandOverMaxMessageBytes)
        return false;
    payload += path;
    payload += '\0';
    ++count;
    return true;
}

std::string handOverMessage(const std::string& payload) {
    std::string message(kHandOverMagic, kHandOverMagicBytes);
    const auto size = std::uint32_t(payload.size());
    // The length goes most significant byte first: a 300-byte payload gives the bytes 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        message += char((size >> shift) & 0xFF);
    return message + payload;
}

HandOver sendToWindow(const std::string& serverPath, std::string_view message, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that cannot fit sun_path with room for a terminating zero is treated as no server;
    // the zeroed address supplies that zero.
    if (serverPath.empty() || serverPath.size() >= sizeof address.sun_path)
        return HandOver::NoServer;
    std::memcpy(address.sun_path, serverPath.data(), serverPath.size());
    const Socket socket;
    if (socket.descriptor() < 0 || !socket.waitAtMost(deadline))
        return HandOver::NoAnswer;
    // A window whose queue of connections is full makes this wait, within the time left.
    int connected = -1;
    // Interrupted connects are retried while time remains.
    do
        connected = ::connect(socket.descriptor(), reinterpret_cast<const sockaddr*>(&address),
                              sizeof address);
    while (connected != 0 && errno == EINTR && socket.waitAtMost(deadline));
    // Timeouts and interruptions count as no answer; any other error, such as a missing or
    // refusing socket, means nothing is listening.
    if (connected != 0)
        return errno == EAGAIN || errno == EINPROGRESS || errno == EINTR ? HandOver::NoAnswer
                                                                         : HandOver::NoServer;
    // Writes may be partial, so the loop continues from the last byte sent until the whole message
    // is out.
    for (std::size_t sent = 0; sent < message.size();) {
        if (!socket.waitAtMost(deadline))
            return HandOver::NoAnswer;
        // A window that hangs up early must not end this start by SIGPIPE.
        const ssize_t written =
            ::send(socket.descriptor(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno != EINTR)
            return HandOver::NoAnswer;
        // An interrupted write counts as zero bytes and is retried.
        sent += std::size_t(std::max<ssize_t>(written, 0));
    }
    char answer = 0;
    for (;;) {
        if (!socket.waitAtMost(deadline))
            return HandOver::NoAnswer;
        const ssize_t read = ::recv(socket.descriptor(), &answer, 1, 0);
        // Any byte other than the acknowledgement counts as no answer.
        if (read == 1)
            return answer == kHandOverAcknowledged ? HandOver::Delivered : HandOver::NoAnswer;
        // A read of 0 means the window closed the connection before answering.
        if (read == 0 || errno != EINTR)
            return HandOver::NoAnswer;
    }
}

} // namespace orvane
