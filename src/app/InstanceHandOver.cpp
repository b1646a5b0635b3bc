#include "app/InstanceHandOver.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvane {

namespace {

// Socket paths are short (108 bytes on Linux); a display name may be a whole path.
constexpr qsizetype kLongestDisplayPart = 32;

// The user this process runs as: the socket is per user.
uint currentUserId() {
    return uint(::geteuid());
}

// "host:0.1" without its screen, ".1": ":0" and ":0.0" are one X server. By hand, since compiling
// a regular expression would take longer than the rest of a later start's hand-over.
QString withoutScreen(const QString& display) {
    const auto digitsBetween = [&display](qsizetype from, qsizetype to) {
        if (from >= to)
            return false;
        for (qsizetype i = from; i < to; ++i)
            if (!display.at(i).isDigit())
                return false;
        return true;
    };
    const qsizetype dot = display.lastIndexOf(QLatin1Char('.'));
    const qsizetype colon = dot < 0 ? -1 : display.lastIndexOf(QLatin1Char(':'), dot);
    if (colon < 0 || !digitsBetween(colon + 1, dot) || !digitsBetween(dot + 1, display.size()))
        return display;
    return display.left(dot);
}

QString displayPart(QString display) {
    display = withoutScreen(display);
    QString part;
    for (const QChar c : std::as_const(display)) {
        const bool plain = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('-') ||
                           c == QLatin1Char('_') || c == QLatin1Char('.');
        part += plain ? c : QLatin1Char('_');
    }
    if (part.isEmpty())
        return QStringLiteral("none");
    if (part.size() > kLongestDisplayPart) {
        const QByteArray digest =
            QCryptographicHash::hash(display.toUtf8(), QCryptographicHash::Sha256).toHex();
        part = part.left(kLongestDisplayPart - 13) + QLatin1Char('-') +
               QString::fromLatin1(digest.left(12));
    }
    return part;
}

enum class SocketFile { Absent, Ours, Foreign };

// In a folder anyone may write to, a file of that name could be someone else's trap.
SocketFile socketFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return SocketFile::Absent;
    return !info.isSymLink() && info.ownerId() == currentUserId() ? SocketFile::Ours
                                                                  : SocketFile::Foreign;
}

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

    // What is left of `deadline` bounds the next call that would wait; false when it is over.
    bool waitAtMost(const QDeadlineTimer& deadline) const {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        const timeval limit{time_t(left / 1000), suseconds_t(left % 1000 * 1000)};
        return ::setsockopt(m_descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0 &&
               ::setsockopt(m_descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
    }

private:
    int m_descriptor;
};

} // namespace

QString instanceServerPath(const QProcessEnvironment& environment) {
    QString display = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (display.isEmpty())
        display = environment.value(QStringLiteral("DISPLAY"));
    const QString name =
        QStringLiteral("orvane-%1-%2.socket").arg(currentUserId()).arg(displayPart(display));
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(name);
    return QDir(QDir::tempPath()).filePath(name);
}

QByteArray InstanceHandOver::message(const QStringList& paths) {
    QByteArray payload;
    qsizetype count = 0;
    for (const QString& path : paths) {
        const QByteArray bytes = path.toUtf8();
        if (count == kMaxPaths ||
            kHeaderBytes + payload.size() + bytes.size() + 1 > kMaxMessageBytes)
            break;
        payload += bytes;
        payload += '\0';
        ++count;
    }
    QByteArray message(kMagic, kMagicBytes);
    message.resize(kHeaderBytes);
    qToBigEndian<quint32>(quint32(payload.size()), message.data() + kMagicBytes);
    return message + payload;
}

InstanceHandOver::Turn::Turn() = default;
InstanceHandOver::Turn::Turn(Turn&&) noexcept = default;
InstanceHandOver::Turn& InstanceHandOver::Turn::operator=(Turn&&) noexcept = default;
InstanceHandOver::Turn::~Turn() = default;

InstanceHandOver::Turn InstanceHandOver::handOver(const QString& serverPath,
                                                  const QStringList& paths) {
    Turn turn;
    // A lock that cannot be had only costs the turn: the start goes on rather than hang.
    turn.lock = std::make_unique<QLockFile>(serverPath + QStringLiteral(".lock"));
    turn.lock->tryLock(kHandOverTimeoutMs + 1000);
    switch (socketFile(serverPath)) {
    case SocketFile::Absent:
        turn.mayListen = true;
        break;
    case SocketFile::Foreign:
        break;
    case SocketFile::Ours:
        switch (handOverPaths(serverPath, paths)) {
        case HandOver::Delivered:
            turn.delivered = true;
            break;
        case HandOver::NoAnswer:
            // Alive but silent: it keeps its name (listening would take it over), and this window
            // runs on its own.
            break;
        case HandOver::NoServer:
            // Left behind by a window that ended without closing it.
            QFile::remove(serverPath);
            turn.mayListen = true;
            break;
        }
        break;
    }
    return turn;
}

HandOver handOverPaths(const QString& serverPath, const QStringList& paths, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray native = QFile::encodeName(serverPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (native.isEmpty() || size_t(native.size()) >= sizeof address.sun_path)
        return HandOver::NoServer;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const Socket socket;
    if (socket.descriptor() < 0 || !socket.waitAtMost(deadline))
        return HandOver::NoAnswer;
    // A window whose queue of connections is full makes this wait, within the time left.
    int connected = -1;
    do
        connected = ::connect(socket.descriptor(), reinterpret_cast<const sockaddr*>(&address),
                              sizeof address);
    while (connected != 0 && errno == EINTR && socket.waitAtMost(deadline));
    if (connected != 0)
        return errno == EAGAIN || errno == EINPROGRESS || errno == EINTR ? HandOver::NoAnswer
                                                                         : HandOver::NoServer;
    const QByteArray bytes = InstanceHandOver::message(paths);
    for (qsizetype sent = 0; sent < bytes.size();) {
        if (!socket.waitAtMost(deadline))
            return HandOver::NoAnswer;
        // A window that hangs up early must not end this start by SIGPIPE.
        const ssize_t written = ::send(socket.descriptor(), bytes.constData() + sent,
                                       size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (written < 0 && errno != EINTR)
            return HandOver::NoAnswer;
        sent += std::max<ssize_t>(written, 0);
    }
    char answer = 0;
    for (;;) {
        if (!socket.waitAtMost(deadline))
            return HandOver::NoAnswer;
        const ssize_t read = ::recv(socket.descriptor(), &answer, 1, 0);
        if (read == 1)
            return answer == InstanceHandOver::kAcknowledged ? HandOver::Delivered
                                                             : HandOver::NoAnswer;
        if (read == 0 || errno != EINTR)
            return HandOver::NoAnswer;
    }
}

} // namespace orvane
