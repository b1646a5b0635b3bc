#include "app/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include <memory>
#include <optional>

#include <unistd.h>

namespace orvane {

namespace {

const QByteArray kMagic = QByteArrayLiteral("ORV1");
constexpr qint64 kHeaderBytes = 8;
// Socket paths are short (108 bytes on Linux); a display name may be a whole path.
constexpr qsizetype kLongestDisplayPart = 32;

// The user this process runs as: the socket is per user.
uint currentUserId() {
    return uint(::geteuid());
}

QString displayPart(QString display) {
    // ":0" and ":0.0" are one X server.
    static const QRegularExpression screen(QStringLiteral("^(.*:\\d+)\\.\\d+$"));
    display.replace(screen, QStringLiteral("\\1"));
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

std::optional<QStringList> decodePaths(const QByteArray& payload) {
    QStringList paths;
    if (payload.isEmpty())
        return paths;
    if (!payload.endsWith('\0'))
        return std::nullopt;
    qsizetype start = 0;
    while (start < payload.size()) {
        const qsizetype end = payload.indexOf('\0', start);
        const QByteArray bytes = payload.sliced(start, end - start);
        if (!bytes.startsWith('/') || paths.size() == InstanceChannel::kMaxPaths)
            return std::nullopt;
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString path = utf8(bytes);
        if (utf8.hasError())
            return std::nullopt;
        paths.append(std::move(path));
        start = end + 1;
    }
    return paths;
}

quint32 payloadSize(const QByteArray& header) {
    return qFromBigEndian<quint32>(header.constData() + kMagic.size());
}

int remaining(const QDeadlineTimer& deadline) {
    return int(std::max<qint64>(deadline.remainingTime(), 0));
}

// What one connection has sent so far.
struct Incoming {
    QByteArray bytes;
    bool answered = false;
};

void drop(QLocalSocket* socket) {
    socket->abort();
    socket->deleteLater();
}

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

InstanceChannel::InstanceChannel(const QString& serverPath, QObject* parent)
    : QObject(parent), m_serverPath(serverPath) {}

InstanceChannel::~InstanceChannel() {
    // Its connections report back here, so they go while the channel is whole; closing removes
    // the socket file.
    delete m_server;
}

bool InstanceChannel::isListening() const {
    return m_server && m_server->isListening();
}

QByteArray InstanceChannel::message(const QStringList& paths) {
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
    QByteArray message = kMagic;
    message.resize(kHeaderBytes);
    qToBigEndian<quint32>(quint32(payload.size()), message.data() + kMagic.size());
    return message + payload;
}

InstanceChannel::Turn::Turn() = default;
InstanceChannel::Turn::Turn(Turn&&) noexcept = default;
InstanceChannel::Turn& InstanceChannel::Turn::operator=(Turn&&) noexcept = default;
InstanceChannel::Turn::~Turn() = default;

InstanceChannel::Turn InstanceChannel::handOver(const QString& serverPath,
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
            QLocalServer::removeServer(serverPath);
            turn.mayListen = true;
            break;
        }
        break;
    }
    return turn;
}

bool InstanceChannel::handOverOrListen(const QStringList& paths) {
    Turn turn = handOver(m_serverPath, paths);
    if (turn.delivered)
        return true;
    listen(std::move(turn));
    return false;
}

void InstanceChannel::listen(Turn turn) {
    if (!turn.mayListen || m_server)
        return;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnections);
    if (!m_server->listen(m_serverPath)) {
        qWarning("orvane: later starts cannot reach this window: %s",
                 qPrintable(m_server->errorString()));
        delete m_server;
        m_server = nullptr;
    }
}

void InstanceChannel::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (m_connections >= kMaxConnections) {
            drop(socket);
            continue;
        }
        ++m_connections;
        connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kConnectionTimeoutMs, socket, [socket] { drop(socket); });
        auto incoming = std::make_shared<Incoming>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, incoming] {
            if (incoming->answered)
                return;
            QByteArray& bytes = incoming->bytes;
            // Never more than the message announced, and never more than the limit.
            if (bytes.size() < kHeaderBytes) {
                bytes += socket->read(kHeaderBytes - bytes.size());
                if (bytes.size() < kHeaderBytes)
                    return;
                if (!bytes.startsWith(kMagic) ||
                    payloadSize(bytes) > quint64(kMaxMessageBytes - kHeaderBytes)) {
                    drop(socket);
                    return;
                }
            }
            const qint64 whole = kHeaderBytes + payloadSize(bytes);
            bytes += socket->read(whole - bytes.size());
            if (bytes.size() < whole)
                return;
            const std::optional<QStringList> paths = decodePaths(bytes.sliced(kHeaderBytes));
            if (!paths || socket->bytesAvailable() > 0) {
                drop(socket);
                return;
            }
            incoming->answered = true;
            bytes.clear();
            socket->putChar(kAcknowledged);
            socket->disconnectFromServer();
            emit filesOpened(*paths);
        });
    }
}

HandOver handOverPaths(const QString& serverPath, const QStringList& paths, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(remaining(deadline)))
        return socket.state() == QLocalSocket::ConnectingState ||
                       socket.error() == QLocalSocket::SocketTimeoutError
                   ? HandOver::NoAnswer
                   : HandOver::NoServer;
    socket.write(InstanceChannel::message(paths));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remaining(deadline)))
            return HandOver::NoAnswer;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(remaining(deadline)))
            return HandOver::NoAnswer;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == InstanceChannel::kAcknowledged ? HandOver::Delivered
                                                                               : HandOver::NoAnswer;
}

} // namespace orvane
