/*
 * Runs the window's end of the single-window socket: handOverOrListen first offers this start's
 * paths to a window already listening, and only when that fails and the turn allows does it open a
 * QLocalServer at the same path. Each accepted connection gets its own Incoming buffer, which its
 * readyRead handler shares across calls. The handler reads the 8-byte header, checks the magic and
 * announced size, then reads exactly the announced payload. A payload that decodes to
 * NUL-terminated absolute UTF-8 paths is acknowledged with one byte, the connection is closed, and
 * the paths go out through filesOpened; any malformed, oversized or overlong message drops the
 * connection without an answer.
 */
#include "app/InstanceChannel.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include <memory>
#include <optional>

namespace orvane {

namespace {

// An empty payload yields an empty list, which asks only for the window. For example "/a\0/b\0"
// gives ["/a", "/b"], while "/a\0\0" fails because its second, empty entry does not start with
// '/'.
std::optional<QStringList> decodePaths(const QByteArray& payload) {
    QStringList paths;
    if (payload.isEmpty())
        return paths;
    // Requiring the final NUL guarantees that indexOf below always finds one, so end is never -1.
    if (!payload.endsWith('\0'))
        return std::nullopt;
    qsizetype start = 0;
    while (start < payload.size()) {
        const qsizetype end = payload.indexOf('\0', start);
        const QByteArray bytes = payload.sliced(start, end - start);
        // The check runs before each append, so a payload of kMaxPaths + 1 paths is refused as a
        // whole rather than cut short.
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

// Precondition: header holds at least kHeaderBytes bytes; the four bytes after the magic are the
// big-endian payload length.
quint32 payloadSize(const QByteArray& header) {
    return qFromBigEndian<quint32>(header.constData() + InstanceHandOver::kMagicBytes);
}

// What one connection has sent so far.
struct Incoming {
    QByteArray bytes;
    bool answered = false;
};

// Aborting discards unsent data at once; the deferred delete then emits destroyed, which gives
// back the connection slot.
void drop(QLocalSocket* socket) {
    socket->abort();
    socket->deleteLater();
}

} // namespace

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

bool InstanceChannel::handOverOrListen(const QStringList& paths) {
    Turn turn = handOver(m_serverPath, paths);
    if (turn.delivered)
        return true;
    listen(std::move(turn));
    return false;
}

void InstanceChannel::listen(Turn turn) {
    // Without a turn that allows listening, or with a server already in place, nothing changes;
    // the lock held in `turn` is released only when this call returns, so a start waiting for its
    // turn tries to hand over after the socket exists, not before.
    if (!turn.mayListen || m_server)
        return;
    m_server = new QLocalServer(this);
    // UserAccessOption limits the socket file to this user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnections);
    if (!m_server->listen(m_serverPath)) {
        qWarning("orvane: later starts cannot reach this window: %s",
                 qPrintable(m_server->errorString()));
        // Deleting the failed server keeps isListening false and lets a later listen try again.
        delete m_server;
        m_server = nullptr;
    }
}

void InstanceChannel::acceptConnections() {
    // Drains every pending connection, because one newConnection signal may stand for several.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (m_connections >= kMaxConnections) {
            drop(socket);
            continue;
        }
        ++m_connections;
        // The count goes down whichever way the socket ends: disconnect, drop, timeout or channel
        // teardown.
        connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Having the socket as context stops the timer from firing once the socket is gone.
        QTimer::singleShot(kConnectionTimeoutMs, socket, [socket] { drop(socket); });
        auto incoming = std::make_shared<Incoming>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, incoming] {
            // After the acknowledgement, any further bytes from that connection are ignored.
            if (incoming->answered)
                return;
            QByteArray& bytes = incoming->bytes;
            // Never more than the message announced, and never more than the limit.
            if (bytes.size() < kHeaderBytes) {
                bytes += socket->read(kHeaderBytes - bytes.size());
                if (bytes.size() < kHeaderBytes)
                    return;
                if (!bytes.startsWith(QByteArrayView(kMagic, kMagicBytes)) ||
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
            // Extra bytes past the announced length also make the message invalid.
            if (!paths || socket->bytesAvailable() > 0) {
                drop(socket);
                return;
            }
            incoming->answered = true;
            bytes.clear();
            // Answered at once, not when the event loop comes round after the paths are taken
            // in: the later start waits for this byte.
            socket->putChar(kAcknowledged);
            socket->flush();
            socket->disconnectFromServer();
            emit filesOpened(*paths);
        });
    }
}

} // namespace orvane
