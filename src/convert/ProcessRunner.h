#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;
class QTimer;

namespace orvane {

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

    // Starts the program; 0 when it runs (`ended` follows), otherwise the start failure's error
    // number + kStartFailureBase.
    int start(const QString& program, const QStringList& arguments, const ChildSetup& setup = {});
    bool isRunning() const { return m_pid > 0; }
    // Ends the running program at once and reaps it; `ended` is not emitted for it.
    void kill();

signals:
    // The program's exit code, or 128 + the number of the signal that ended it.
    void ended(int exitCode);

private:
    void reapIfEnded();
    void release();

    int m_pid = 0;
    int m_processDescriptor = -1;
    // Children of this object, let go with deleteLater: they may be the sender of the call
    // that ends the program.
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_poll = nullptr;
};

} // namespace orvane
