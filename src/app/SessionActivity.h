#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <optional>

class QDBusPendingCallWatcher;

namespace orvane {

// What the desktop hears of a run, over D-Bus: its progress on the program's launcher entry (the
// task manager's or dock's icon), and that the machine must not suspend while it goes. Nothing
// waits for an answer; without a bus, or with nobody answering on it, nothing happens.
class SessionActivity final : public QObject {
    Q_OBJECT
public:
    // `desktopFileName` without ".desktop": the launcher entry is found by it.
    explicit SessionActivity(QString desktopFileName, QObject* parent = nullptr);
    // Lets the machine sleep again.
    ~SessionActivity() override;

    void runStarted();
    // 0 to 1.
    void runProgressed(double fraction);
    // The entry's progress goes away and the machine may sleep again.
    void runEnded();

    // Whether a desktop service holds off suspending for us now.
    bool holdsSleep() const { return !m_portalRequest.isEmpty() || m_sleepLock.has_value(); }

private:
    void updateLauncher(double fraction, bool visible);
    void inhibitThroughPortal();
    void inhibitThroughLogin();
    void releaseSleep();
    static QString inhibitReason();

    QString m_applicationUri;
    bool m_running = false;
    // The last progress sent, in whole percent; -1 for none.
    int m_sentPercent = -1;
    // Counts runs, so an answer that comes after its run has ended lets go at once.
    quint64 m_generation = 0;
    // The portal's handle for the inhibition, to close it by.
    QString m_portalRequest;
    // login1's inhibitor: held as long as the descriptor is open.
    std::optional<QDBusUnixFileDescriptor> m_sleepLock;
};

} // namespace orvane
