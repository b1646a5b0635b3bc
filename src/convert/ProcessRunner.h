#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>

namespace orvane {

class ConverterSandbox;
class ProcessPool;

// Added to the system's error number when a program cannot be started, so the result is negative
// and never mistaken for an exit code.
inline constexpr int kStartFailureBase = -2147221504;

// True when a program's exit code says the system stopped it for writing a file beyond the size
// it allows (SIGXFSZ).
bool endedByFileSizeLimit(int exitCode);

// The signal that ended a program, from its exit code; 0 when it exited by itself.
int signalOfExitCode(int exitCode);
// How a signal is named to the user: "SIGINT", "SIGSEGV", ...
QString signalName(int number);
// What a program's death by a signal most likely means.
enum class SignalCause {
    FailedAllocation, // abort(), as allocators and poppler answer an allocation that failed
    Crash,            // a fault of the program itself
    Killed,           // SIGKILL: another program, or the system short of memory
    Other,
};
SignalCause causeOfSignal(int number);

// What a program writes to its error output, kept in memory (never on disk) up to kLimit bytes;
// what goes beyond is refused to the program, which goes on.
class ErrorOutput {
public:
    static constexpr qsizetype kLimit = 64 << 10;
    ErrorOutput();
    ~ErrorOutput();
    ErrorOutput(const ErrorOutput&) = delete;
    ErrorOutput& operator=(const ErrorOutput&) = delete;
    // For ChildSetup::standardError; -1 when it could not be made (the output is then dropped).
    int descriptor() const { return m_descriptor; }
    // What was written so far.
    QByteArray read() const;
    // Empties it for the next program.
    void rewind();

private:
    int m_descriptor = -1;
};

// How a program of a pool ended, as its lane saw it.
struct ProgramEnd {
    int exitCode = 0;                    // see ChildProcess::ended
    bool timedOut = false;               // ended by its lane at its time limit
    qint64 nanoseconds = 0;              // from its start to its reaping
    const ErrorOutput* errors = nullptr; // with ChildSetup::laneErrorOutput, else null
};

// What a started program gets besides its arguments. Descriptors are this process's own; they stay
// open here and are the caller's to close.
struct ChildSetup {
    int standardInput = -1;  // -1: /dev/null
    int standardOutput = -1; // -1: made by openOutput, or /dev/null
    int standardError = -1;  // -1: /dev/null
    int extraInput = -1;     // handed over as descriptor 3 (named "/dev/fd/3" on its command line)
    qint64 memoryLimit = 0;  // bytes of address space (RLIMIT_AS); 0: none
    // Entered between the program's birth and its start; none: the program runs unconfined.
    std::shared_ptr<const ConverterSandbox> sandbox = {};
    // Made right before the start, on the thread that starts the program, when standardOutput
    // is -1: a descriptor that stays the maker's, or -1 (with errno) when it cannot be made, and
    // the program does not start. Let go of as soon as the program runs.
    std::function<int()> openOutput = {};
    // The lane ends the program and its group (SIGKILL) once it has run this long, timed from its
    // start; its end is then told as timed out. 0: no limit.
    qint64 timeLimitMs = 0;
    // The error output goes to a memory file of the lane's own (standardError stays -1), reused
    // from one program to the next; what the program wrote is lent to afterEnd.
    bool laneErrorOutput = false;
    // What the descriptors belong to: while it exists they are used as they are, without copies
    // of the pool's own; once it has gone, the program is not started and nothing is told.
    std::weak_ptr<const void> owner = {};
    // Runs on the lane once the program has ended and been reaped (or could not start), before
    // its end is told; not for one that was cancelled. The lane may have started the next queued
    // program first: what this does with the output then takes no converter's time.
    std::function<void(const ProgramEnd&)> afterEnd = {};
};

// One program of a pool, seen from the event loop: its start and its end arrive as signals.
class ChildProcess final : public QObject {
    Q_OBJECT
public:
    ChildProcess(ProcessPool* pool, QObject* parent = nullptr);
    // A program still queued or running is ended with the object.
    ~ChildProcess() override;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Takes the program's place in the queue before its arguments are known: programs start in
    // the order of their places, and one at the front waits until start() fills it.
    void reserve();
    // Queues the program, in its reserved place if it has one; `started` follows when a lane
    // runs it, then `ended`. A start that fails ends with the failure as its exit code.
    void start(const QString& program, const QStringList& arguments, const ChildSetup& setup = {});
    bool isRunning() const { return m_ticket != 0; }
    // Takes the program out of the queue, or sends it SIGKILL; its lane reaps it. Nothing more is
    // told of it.
    void kill();
    // How long the program that ended last ran, in nanoseconds.
    qint64 runTime() const { return m_runTime; }
    // Whether the program that ended last was ended at its time limit.
    bool timedOut() const { return m_timedOut; }
    // For a reserved place: fills it like start(), from any thread, as long as the place is this
    // object's; a place given up meanwhile is left alone. The place stays reserved here.
    using Filler = std::function<void(const QString& program, const QStringList& arguments,
                                      const ChildSetup&)>;
    Filler filler();

signals:
    void started();
    // The program's exit code, 128 + the number of the signal that ended it, or a start failure.
    void ended(int exitCode);

private:
    QPointer<ProcessPool> m_pool;
    quint64 m_ticket = 0;
    qint64 m_runTime = 0;
    bool m_timedOut = false;
    bool m_reserved = false;
};

// The one way Orvane runs a program: on threads of its own, at most `lanes` at once, in the order
// they came. Each thread starts a program, waits for its end and starts the next queued one at
// once, on the processor the last one freed, the way a shell's `xargs -P` does, and only then
// does what comes after the end (afterEnd, telling it): anything woken first would take the
// processor the next program needs. What is told back (started, ended) arrives through the event
// loop of the pool's thread. Nothing here waits for a program: a converter stuck in a network file
// system holds its own lane only.
class ProcessPool final : public QObject {
    Q_OBJECT
public:
    explicit ProcessPool(int lanes, QObject* parent = nullptr);
    // Ends every program, running or queued, and waits a moment for its lanes; a lane whose
    // program does not die goes on alone and reaps it when it can.
    ~ProcessPool() override;
    ProcessPool(const ProcessPool&) = delete;
    ProcessPool& operator=(const ProcessPool&) = delete;

    using Started = std::function<void()>;
    using Ended = std::function<void(int exitCode)>;
    // Queues a program; its descriptors are copied, so the caller may close its own at any time.
    // The calls go to `receiver`'s functions as long as it exists. Returns its ticket.
    quint64 submit(const QString& program, const QStringList& arguments, const ChildSetup& setup,
                   QObject* receiver, Started started, Ended ended);
    // A place at the end of the queue, filled later; no program behind it starts before it.
    quint64 reserve(QObject* receiver, Started started, Ended ended);
    void fill(quint64 ticket, const QString& program, const QStringList& arguments,
              const ChildSetup& setup);
    // fill() for `ticket` from any thread, even once the pool has gone (then it does nothing).
    ChildProcess::Filler filler(quint64 ticket) const;
    // Takes a queued program out, or sends a running one SIGKILL and leaves its reaping to its
    // lane; nothing more is told of it. Never waits.
    void cancel(quint64 ticket);
    // While held, no queued program starts; running ones go on.
    void setHeld(bool held);
    int laneCount() const { return m_lanes; }
    // During an Ended call: how long that program ran, in nanoseconds, measured by its lane from
    // its start to its end, whenever the event loop gets to tell it.
    qint64 endedRunTime() const { return m_endedRunTime; }
    // During an Ended call: whether its lane ended that program at its time limit.
    bool endedTimedOut() const { return m_endedTimedOut; }

private:
    struct Private;
    struct Receiver {
        QPointer<QObject> receiver;
        Started started;
        Ended ended;
    };
    struct Told;
    // Takes what the lanes told since the last time, in their order.
    void takeTold();
    void deliver(const Told& told);

    int m_lanes;
    // Shared with the lanes, which may outlive the pool by the time a stuck program takes to die.
    std::shared_ptr<Private> d;
    // Touched by the pool's own thread only.
    std::unordered_map<quint64, Receiver> m_receivers;
    quint64 m_lastTicket = 0;
    qint64 m_endedRunTime = 0;
    bool m_endedTimedOut = false;
};

} // namespace orvane
