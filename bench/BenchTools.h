#pragma once

// What the benchmarks share: a watch on the event loop, waiting for the window to be idle, the
// peak memory and how busy the machine is.

#include "app/MainWindow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <sys/resource.h>

namespace orvane::bench {

// Records the longest stretch between two turns of the event loop while it is armed: a 1 ms timer
// that notes the largest interval between its ticks.
class LoopWatch {
public:
    LoopWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // The longest gap in milliseconds, the stretch since the last tick included.
    double stopMs() {
        tick();
        m_timer.stop();
        return static_cast<double>(m_longest) / 1e6;
    }

private:
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Runs the event loop until the window has nothing to do; false after `timeoutMs`. A real event
// loop rather than the tests' waitUntilIdle(), which sleeps 10 ms between its passes and would
// add that to every time and every gap measured here.
inline bool runUntilIdle(const MainWindow& window, int timeoutMs = 600000) {
    if (window.activity().isIdle())
        return true;
    QEventLoop loop;
    QObject::connect(&window.activity(), &Activity::changed, &loop, [&] {
        if (window.activity().isIdle())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, [&] { loop.exit(1); });
    return loop.exec() == 0;
}

inline double secondsSince(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

inline double millisecondsSince(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The largest resident size this process has had so far, in MiB.
inline double peakMemoryMiB() {
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    return static_cast<double>(self.ru_maxrss) / 1024.0;
}

// The largest resident size of any child (or child's child) that has ended so far, in MiB. Linux
// counts a child's start as a copy of this process, so it is never below this process's size at
// the time a child started.
inline double childrenPeakMemoryMiB() {
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    return static_cast<double>(children.ru_maxrss) / 1024.0;
}

// The load averages over 1, 5 and 15 minutes, as the kernel gives them.
inline QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    const QList<QByteArray> fields = file.readAll().split(' ');
    return QString::fromLatin1(fields.mid(0, 3).join(' '));
}

} // namespace orvane::bench
