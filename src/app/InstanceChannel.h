#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;
class QLocalSocket;

namespace orvane {

// Where the window of one user on one display listens: a socket named after the user id and the
// display, "orvane-<uid>-<display>.socket", in $XDG_RUNTIME_DIR, or in the temporary folder when
// there is no runtime folder.
QString instanceServerPath(const QProcessEnvironment& environment);

// One window per user and display. The first start listens; a later start hands its paths to it
// and ends without a window of its own. What arrives is untrusted: only a well-formed message of
// bounded size is read, and its paths are handed on, never opened or run here.
//
// A message: "ORV1", the length of the rest as a big-endian 32-bit number, then each path in
// UTF-8 followed by a NUL. No paths at all asks only for the window. The window answers a message
// it took with one byte, kAcknowledged, and drops any other without an answer.
class InstanceChannel final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxMessageBytes = 16 * 1024 * 1024;
    static constexpr qsizetype kMaxPaths = 100000;
    static constexpr char kAcknowledged = '\x06';
    // How long a later start waits for the window's answer before it opens its own window.
    static constexpr int kHandOverTimeoutMs = 2000;
    // A connection that has not sent its whole message by then is dropped.
    static constexpr int kConnectionTimeoutMs = 10000;
    static constexpr int kMaxConnections = 8;

    // A start's turn at the socket. Starts at the same moment (a file manager starting one per
    // file) take turns, so that one of them listens and the others find it: the turn is held from
    // the attempt to hand over until this start listens, even across building its window.
    struct Turn {
        Turn();
        Turn(Turn&&) noexcept;
        Turn& operator=(Turn&&) noexcept;
        ~Turn();

        // A window listening already took the paths: this start has nothing more to do.
        bool delivered = false;
        // No window of this user answers there, and nothing else holds the name.
        bool mayListen = false;
        std::unique_ptr<QLockFile> lock;
    };

    explicit InstanceChannel(const QString& serverPath, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The first half of a start, which needs no window: hands `paths` (absolute) to a window
    // listening at `serverPath`, or learns that this start is to listen.
    static Turn handOver(const QString& serverPath, const QStringList& paths);
    // The second half: listens when the turn allows, then ends the turn.
    void listen(Turn turn);
    // Both halves at once: true when a window listening already took `paths`.
    bool handOverOrListen(const QStringList& paths);
    bool isListening() const;
    const QString& serverPath() const { return m_serverPath; }

    // The message carrying `paths`; those beyond the limits are left out.
    static QByteArray message(const QStringList& paths);

signals:
    // A later start's paths, maybe none: it asks for the window either way.
    void filesOpened(const QStringList& paths);

private:
    void acceptConnections();

    QString m_serverPath;
    QLocalServer* m_server = nullptr;
    int m_connections = 0;
};

// A later start's half: sends `paths` to the window listening at `serverPath` and waits for its
// answer, all within `timeoutMs`.
enum class HandOver {
    Delivered,
    NoServer, // nothing listens there: a socket file left behind is stale
    NoAnswer, // something listens but did not take the paths in time
};
HandOver handOverPaths(const QString& serverPath, const QStringList& paths,
                       int timeoutMs = InstanceChannel::kHandOverTimeoutMs);

} // namespace orvane
