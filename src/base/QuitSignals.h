#pragma once

#include <QObject>

class QSocketNotifier;

namespace orvane {

// The signals that ask a program to end (SIGTERM from `kill` or a shutdown, SIGINT from Ctrl+C,
// SIGHUP at logout), turned into a Qt signal on the event loop, so the program can end its
// converters and remove their partial output before it goes. One per process.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    // Gives the signals back their default action.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

signals:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace orvane
