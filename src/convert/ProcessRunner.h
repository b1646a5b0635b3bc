#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace orvane {

class ProcessPool;

// Added to the system's error number when a program cannot be started, so the result is negative
// and never mistaken for an exit code.
inline constexpr int kStartFailureBase = -2147221504;

// True when a program's exit code says the system stopped it for writing a file beyond the size
// it allows (SIGXFSZ).
bool endedByFileSizeLimit(int exitCode);

// What a started program gets besides its arguments. Descriptors are this process's own; they stay
// open here and are the caller's to close.
struct ChildSetup {
    int standardInput = -1;  // -1: /dev/null
    int standardOutput = -1; // -1: /dev/null
    int extraInput = -1;     // handed over as descriptor 3 (named "/dev/fd/3" on its command line)
    qint64 memoryLimit = 0;  // bytes of address space (RLIMIT_AS); 0: none
    // Made right before the start, on the thread that starts the program, when standardOutput
    // is -1: a descriptor that stays the caller's, or -1 (with errno) when it cannot be made,
    // and the program does not start.
    std::function<int()> openOutput = {};
};

// One program started from an argument list (each argument handed over as it is, no command line
// is split again) and watched from the event loop: its end arrives as a signal, nothing waits.
class ChildProcess final : public QObject {
    Q_OBJECT
public:
    explicit ChildProcess(QObject* parent = nullptr);
    // A program still running is ended with the object.
    ~ChildProcess() override;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Programs start through `pool` from now on, when a lane of it is free; null: at once, here.
    void setPool(ProcessPool* pool) { m_pool = pool; }
    // Starts the program; 0 when it runs (`ended` follows), otherwise the start failure's error
    // number + kStartFailureBase. Through a pool 0 means queued: `started` follows when it runs,
    // and a start that fails ends with the failure as its exit code.
    int start(const QString& program, const QStringList& arguments, const ChildSetup& setup = {});
    bool isRunning() const { return m_pid > 0 || m_ticket != 0; }
    // Ends the running program at once and reaps it, or takes it out of its pool's queue;
    // `ended` is not emitted for it.
    void kill();

signals:
    // Through a pool: the program runs now.
    void started();
    // The program's exit code, or 128 + the number of the signal that ended it.
    void ended(int exitCode);

private:
    void reapIfEnded();
    void release();

    QPointer<ProcessPool> m_pool;
    quint64 m_ticket = 0;
    int m_pid = 0;
    int m_processDescriptor = -1;
    // Children of this object, let go with deleteLater: they may be the sender of the call
    // that ends the program.
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_poll = nullptr;
};

// Runs programs on threads of its own, at most `lanes` at once, in the order they came. Each
// thread waits for its program's end and starts the next queued one at once, on the processor
// the last one freed, the way a shell's `xargs -P` does; an event loop that learns of the end
// first would often be woken on a busy processor and leave the free one idle for milliseconds.
// What is told back (started, ended) arrives through the event loop of the pool's thread.
class ProcessPool final : public QObject {
    Q_OBJECT
public:
    explicit ProcessPool(int lanes, QObject* parent = nullptr);
    // Ends every program, running or queued, and waits for the threads.
    ~ProcessPool() override;
    ProcessPool(const ProcessPool&) = delete;
    ProcessPool& operator=(const ProcessPool&) = delete;

    using Started = std::function<void()>;
    using Ended = std::function<void(int exitCode)>;
    // Queues a program; its descriptors are copied, so the caller may close its own at any time.
    // The calls go to `receiver`'s functions as long as it exists. Returns its ticket.
    quint64 submit(const QString& program, const QStringList& arguments, const ChildSetup& setup,
                   QObject* receiver, Started started, Ended ended);
    // Takes a queued program out, or ends a running one at once and reaps it; nothing more is
    // told of it.
    void cancel(quint64 ticket);
    // While held, no queued program starts; running ones go on.
    void setHeld(bool held);
    int laneCount() const { return m_lanes; }

private:
    struct Private;
    using Tell = std::function<void(quint64 ticket, bool ended, int code)>;
    static void runSlot(Private* d, size_t index, const Tell& tell);
    void deliver(quint64 ticket, bool ended, int code);

    int m_lanes;
    std::unique_ptr<Private> d;
};

} // namespace orvane
