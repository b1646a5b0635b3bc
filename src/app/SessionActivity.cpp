/*
 * Tells the desktop about a run over D-Bus: an Update signal on the launcher entry carries its
 * progress, and a suspend inhibition is asked of the desktop portal first, then of login1 on the
 * system bus when the portal is unreachable or fails. runStarted() and runEnded() bracket a run,
 * and each raises m_generation, so an asynchronous answer that belongs to an earlier run is
 * recognized and let go. The portal's inhibition is held by its request handle and ended with
 * Request.Close; login1's is held by the descriptor it returns. The destructor calls runEnded(),
 * so neither outlives the object.
 */
#include "app/SessionActivity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvane {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
// The portal's flag that holds off suspending.
constexpr uint kInhibitSuspend = 4;

// Sends without waiting; a bus that is not there takes nothing.
template <typename Answer>
void callAsync(QDBusConnection bus, const QDBusMessage& call, QObject* context, Answer answer) {
    // The watcher is a child of `context`, so it goes with it; the connection is made with
    // `context` too, so the answer never runs on a destroyed object.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* answered) {
                         // deleteLater rather than delete, as the watcher is still emitting
                         // finished.
                         answered->deleteLater();
                         answer(*answered);
                     });
}

// The handle is the object path of the portal's Request; Close is sent without waiting for a
// reply.
void closePortalRequest(const QString& handle) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.send(QDBusMessage::createMethodCall(kPortalService, handle,
                                                QStringLiteral("org.freedesktop.portal.Request"),
                                                QStringLiteral("Close")));
}

} // namespace

SessionActivity::SessionActivity(QString desktopFileName, QObject* parent)
    : QObject(parent), m_applicationUri(QStringLiteral("application://") + desktopFileName +
                                        QStringLiteral(".desktop")) {}

SessionActivity::~SessionActivity() {
    if (m_running)
        runEnded();
}

QString SessionActivity::inhibitReason() {
    return tr("Converting PDF files to PostScript");
}

void SessionActivity::runStarted() {
    // A second start during a run is ignored, so no second inhibition is asked for.
    if (m_running)
        return;
    m_running = true;
    ++m_generation;
    // Reset so the run's first update is sent even when the last one sent also read 0 %.
    m_sentPercent = -1;
    updateLauncher(0, true);
    inhibitThroughPortal();
}

void SessionActivity::runProgressed(double fraction) {
    if (m_running)
        updateLauncher(fraction, true);
}

void SessionActivity::runEnded() {
    if (!m_running)
        return;
    m_running = false;
    // Raised before releasing, so answers still pending for this run are dropped when they come.
    ++m_generation;
    updateLauncher(0, false);
    releaseSleep();
}

void SessionActivity::updateLauncher(double fraction, bool visible) {
    // Whole percents: a run of ten thousand small files is not ten thousand messages.
    const int percent = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100));
    // Example: 0.004 rounds to 0 % and, if 0 was last sent, sends nothing; hiding the progress is
    // always sent.
    if (visible && percent == m_sentPercent)
        return;
    // After hiding, -1 makes the next visible update go out whatever its percent.
    m_sentPercent = visible ? percent : -1;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(
        QStringLiteral("/org/orvane/Orvane/LauncherEntry"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    QVariantMap properties;
    // The rounded percent is sent, so the entry shows the same value the check above compares.
    properties.insert(QStringLiteral("progress"), percent / 100.0);
    properties.insert(QStringLiteral("progress-visible"), visible);
    update << m_applicationUri << properties;
    bus.send(update);
}

void SessionActivity::inhibitThroughPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        inhibitThroughLogin();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.portal.Inhibit"),
        QStringLiteral("Inhibit"));
    QVariantMap options;
    options.insert(QStringLiteral("reason"), inhibitReason());
    // The arguments follow the portal's Inhibit call: parent window, flags, options.
    call << QString() << kInhibitSuspend << options;
    // Captured to tell, when the answer comes, whether the same run is still going.
    const quint64 generation = m_generation;
    callAsync(bus, call, this, [this, generation](QDBusPendingCallWatcher& answered) {
        const QDBusPendingReply<QDBusObjectPath> reply = answered;
        if (reply.isError()) {
            // No portal (a bare window manager, an older desktop): login1 may still listen.
            if (generation == m_generation)
                inhibitThroughLogin();
            return;
        }
        // The run ended while the portal was still answering.
        if (generation != m_generation)
            closePortalRequest(reply.value().path());
        else
            m_portalRequest = reply.value().path();
    });
}

void SessionActivity::inhibitThroughLogin() {
    // login1 listens on the system bus, not the session bus.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // What to inhibit, who asks, why, and the "block" mode.
    call << QStringLiteral("sleep") << QStringLiteral("Orvane") << inhibitReason()
         << QStringLiteral("block");
    const quint64 generation = m_generation;
    callAsync(bus, call, this, [this, generation](QDBusPendingCallWatcher& answered) {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = answered;
        // An answer after its run has ended is dropped, and with it the descriptor it brought.
        if (reply.isError() || generation != m_generation)
            return;
        // Keeping the descriptor keeps the inhibitor until releaseSleep() resets it.
        m_sleepLock = reply.value();
    });
}

void SessionActivity::releaseSleep() {
    // exchange clears the handle before it is closed, so holdsSleep() reads false at once.
    if (!m_portalRequest.isEmpty())
        closePortalRequest(std::exchange(m_portalRequest, {}));
    // Closing the last copy of the descriptor ends login1's inhibitor.
    m_sleepLock.reset();
}

} // namespace orvane
