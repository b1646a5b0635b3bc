#pragma once

#include "app/InstanceHandOver.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace orvane {

// One window per user and display. The first start listens; a later start hands its paths to it
// and ends without a window of its own (InstanceHandOver). What arrives is untrusted: only a
// well-formed message of bounded size is read, and its paths are handed on, never opened or run
// here.
class InstanceChannel final : public QObject, public InstanceHandOver {
    Q_OBJECT
public:
    // A connection that has not sent its whole message by then is dropped.
    static constexpr int kConnectionTimeoutMs = 10000;
    static constexpr int kMaxConnections = 8;

    explicit InstanceChannel(const QString& serverPath, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The second half of a start, after InstanceHandOver::handOver(): listens when the turn
    // allows, then ends the turn.
    void listen(Turn turn);
    // Both halves at once: true when a window listening already took `paths`.
    bool handOverOrListen(const QStringList& paths);
    bool isListening() const;
    const QString& serverPath() const { return m_serverPath; }

signals:
    // A later start's paths, maybe none: it asks for the window either way.
    void filesOpened(const QStringList& paths);

private:
    void acceptConnections();

    QString m_serverPath;
    QLocalServer* m_server = nullptr;
    int m_connections = 0;
};

} // namespace orvane
