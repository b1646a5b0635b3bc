#include "convert/ProcessRunner.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvane {

namespace {

// The converter runs once per file, so its start is on the hot path of every batch. posix_spawn
// starts it without copying this process's address space (unlike fork) and reports the real
// error of a failed start.
class SpawnSetup {
public:
    explicit SpawnSetup(const ChildSetup& child) {
        ::posix_spawn_file_actions_init(&m_actions);
        ::posix_spawnattr_init(&m_attributes);
        if (child.standardInput >= 0)
            ::posix_spawn_file_actions_adddup2(&m_actions, child.standardInput, STDIN_FILENO);
        else
            ::posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (child.standardOutput >= 0)
            ::posix_spawn_file_actions_adddup2(&m_actions, child.standardOutput, STDOUT_FILENO);
        else
            ::posix_spawn_file_actions_addopen(&m_actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // Nothing reads the program's chatter, so it goes nowhere instead of piling up.
        ::posix_spawn_file_actions_addopen(&m_actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        int keep = STDERR_FILENO + 1;
        if (child.extraInput >= 0)
            ::posix_spawn_file_actions_adddup2(&m_actions, child.extraInput, keep++);
        // Whatever this process inherited from whoever started it (a file manager's socket, a
        // script's open file) is none of the program's business.
        ::posix_spawn_file_actions_addclosefrom_np(&m_actions, keep);
        sigset_t none;
        sigset_t all;
        ::sigemptyset(&none);
        ::sigfillset(&all);
        ::posix_spawnattr_setsigmask(&m_attributes, &none);
        ::posix_spawnattr_setsigdefault(&m_attributes, &all);
        ::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        ::posix_spawnattr_destroy(&m_attributes);
        ::posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &m_actions; }
    const posix_spawnattr_t* attributes() const { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

int exitCodeOf(int status) {
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// A descriptor that becomes readable when the process ends; -1 where the kernel has none.
int openProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

} // namespace

bool endedByFileSizeLimit(int exitCode) {
    return exitCode == 128 + SIGXFSZ;
}

// The program and its arguments as the system takes them.
static std::vector<QByteArray> encodeCommand(const QString& program, const QStringList& arguments) {
    std::vector<QByteArray> encoded;
    encoded.reserve(static_cast<size_t>(arguments.size()) + 1);
    encoded.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        encoded.push_back(argument.toLocal8Bit());
    return encoded;
}

// 0 and the new process in `pid`, or the start failure's error number + kStartFailureBase.
static int spawnProgram(std::vector<QByteArray>& encoded, const ChildSetup& child, pid_t* pid) {
    std::vector<char*> argv;
    argv.reserve(encoded.size() + 1);
    for (QByteArray& text : encoded)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    const SpawnSetup setup(child);
    const int started = encoded.front().isEmpty()
                            ? ENOENT
                            : ::posix_spawn(pid, argv.front(), setup.actions(), setup.attributes(),
                                            argv.data(), environ);
    if (started != 0)
        return started + kStartFailureBase;
    if (child.memoryLimit > 0) {
        // Set from here right after the start: posix_spawn has no limits of its own, and the
        // program cannot have grown much in the few microseconds in between.
        const rlimit limit{rlim_t(child.memoryLimit), rlim_t(child.memoryLimit)};
        ::prlimit(*pid, RLIMIT_AS, &limit, nullptr);
    }
    return 0;
}

// Ends a child at once and reaps it.
static void killAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

ChildProcess::ChildProcess(QObject* parent) : QObject(parent) {}

ChildProcess::~ChildProcess() {
    kill();
}

int ChildProcess::start(const QString& program, const QStringList& arguments,
                        const ChildSetup& child) {
    if (isRunning())
        return EBUSY + kStartFailureBase;
    if (m_pool) {
        m_ticket = m_pool->submit(
            program, arguments, child, this, [this] { emit started(); },
            [this](int exitCode) {
                m_ticket = 0;
                emit ended(exitCode);
            });
        return 0;
    }
    ChildSetup setup = child;
    if (setup.standardOutput < 0 && setup.openOutput) {
        setup.standardOutput = setup.openOutput();
        if (setup.standardOutput < 0)
            return (errno ? errno : EIO) + kStartFailureBase;
    }
    std::vector<QByteArray> encoded = encodeCommand(program, arguments);
    pid_t pid = 0;
    const int started = spawnProgram(encoded, setup, &pid);
    if (started != 0)
        return started;
    m_pid = pid;

    m_processDescriptor = openProcessDescriptor(pid);
    if (m_processDescriptor >= 0) {
        m_notifier = new QSocketNotifier(m_processDescriptor, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ChildProcess::reapIfEnded);
    } else {
        // Old kernels: look every 10 ms.
        m_poll = new QTimer(this);
        connect(m_poll, &QTimer::timeout, this, &ChildProcess::reapIfEnded);
        m_poll->start(10);
    }
    return 0;
}

void ChildProcess::reapIfEnded() {
    int status = 0;
    if (m_pid <= 0 || ::waitpid(m_pid, &status, WNOHANG) != m_pid)
        return;
    release();
    emit ended(exitCodeOf(status));
}

void ChildProcess::kill() {
    if (m_ticket != 0) {
        if (m_pool)
            m_pool->cancel(m_ticket);
        m_ticket = 0;
    }
    if (m_pid <= 0)
        return;
    // Until it is reaped the pid stays this program's, so the signal cannot reach another one.
    killAndReap(m_pid);
    release();
}

void ChildProcess::release() {
    if (m_notifier) {
        // Disabled at once, or a readable descriptor would keep waking the event loop.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_poll) {
        m_poll->stop();
        m_poll->deleteLater();
        m_poll = nullptr;
    }
    if (m_processDescriptor >= 0)
        ::close(m_processDescriptor);
    m_processDescriptor = -1;
    m_pid = 0;
}

// ---- ProcessPool ----

namespace {

struct PoolRequest {
    quint64 ticket = 0;
    std::vector<QByteArray> command;
    ChildSetup setup; // descriptors of the pool's own
};

void closeDescriptors(const ChildSetup& setup) {
    for (const int descriptor : {setup.standardInput, setup.standardOutput, setup.extraInput})
        if (descriptor >= 0)
            ::close(descriptor);
}

int copyDescriptor(int descriptor) {
    return descriptor < 0 ? -1 : ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
}

} // namespace

struct ProcessPool::Private {
    struct Lane {
        quint64 ticket = 0; // 0: free
        pid_t pid = 0;      // 0: still starting
        bool cancelled = false;
        bool reaped = false;
    };
    struct Receiver {
        QPointer<QObject> receiver;
        Started started;
        Ended ended;
    };

    std::mutex mutex;
    std::condition_variable work;    // a request came, the hold ended, or the pool closes
    std::condition_variable settled; // a lane let go of its program
    std::deque<PoolRequest> queue;
    std::vector<Lane> lanes;
    bool held = false;
    bool closing = false;
    std::vector<std::thread> threads;
    // Touched by the pool's own thread only.
    std::unordered_map<quint64, Receiver> receivers;
    quint64 lastTicket = 0;
};

// One lane: start the next queued program, wait for its end, tell both, again.
void ProcessPool::runSlot(Private* d, size_t index, const Tell& tell) {
    std::unique_lock lock(d->mutex);
    for (;;) {
        d->work.wait(lock, [&] { return d->closing || (!d->held && !d->queue.empty()); });
        if (d->closing)
            return;
        PoolRequest request = std::move(d->queue.front());
        d->queue.pop_front();
        d->lanes[index] = {request.ticket, 0, false, false};
        lock.unlock();

        // Made here rather than where it was asked for: on a file system that takes its time
        // to make a file, each lane then waits for its own, as each converter of a shell's
        // loop would.
        ChildSetup setup = request.setup;
        int started = 0;
        if (setup.standardOutput < 0 && setup.openOutput) {
            setup.standardOutput = setup.openOutput();
            if (setup.standardOutput < 0)
                started = (errno ? errno : EIO) + kStartFailureBase;
        }
        pid_t pid = 0;
        if (started == 0)
            started = spawnProgram(request.command, setup, &pid);
        closeDescriptors(request.setup);

        lock.lock();
        auto& lane = d->lanes[index];
        if (started != 0) {
            if (!lane.cancelled)
                tell(request.ticket, true, started);
        } else if (lane.cancelled || d->closing) {
            killAndReap(pid);
        } else {
            lane.pid = pid;
            tell(request.ticket, false, 0);
            lock.unlock();
            // Not reaped here: whoever cancels it may reap it meanwhile, under the lock.
            siginfo_t info{};
            while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
            }
            lock.lock();
            if (!lane.reaped) {
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                tell(request.ticket, true, exitCodeOf(status));
            }
        }
        lane = {};
        d->settled.notify_all();
    }
}

ProcessPool::ProcessPool(int lanes, QObject* parent)
    : QObject(parent), m_lanes(std::max(1, lanes)), d(std::make_unique<Private>()) {
    d->lanes.resize(size_t(m_lanes));
    const auto tell = [this](quint64 ticket, bool ended, int code) {
        QMetaObject::invokeMethod(
            this, [this, ticket, ended, code] { deliver(ticket, ended, code); },
            Qt::QueuedConnection);
    };
    for (size_t index = 0; index < size_t(m_lanes); ++index)
        d->threads.emplace_back(&ProcessPool::runSlot, d.get(), index, tell);
}

ProcessPool::~ProcessPool() {
    {
        std::lock_guard lock(d->mutex);
        d->closing = true;
        for (const PoolRequest& request : d->queue)
            closeDescriptors(request.setup);
        d->queue.clear();
        for (auto& lane : d->lanes) {
            if (lane.pid > 0 && !lane.reaped) {
                killAndReap(lane.pid);
                lane.reaped = true;
            }
        }
    }
    d->work.notify_all();
    for (std::thread& thread : d->threads)
        thread.join();
}

quint64 ProcessPool::submit(const QString& program, const QStringList& arguments,
                            const ChildSetup& setup, QObject* receiver, Started started,
                            Ended ended) {
    const quint64 ticket = ++d->lastTicket;
    d->receivers[ticket] = {receiver, std::move(started), std::move(ended)};
    PoolRequest request{ticket, encodeCommand(program, arguments), setup};
    request.setup.standardInput = copyDescriptor(setup.standardInput);
    request.setup.standardOutput = copyDescriptor(setup.standardOutput);
    request.setup.extraInput = copyDescriptor(setup.extraInput);
    {
        std::lock_guard lock(d->mutex);
        d->queue.push_back(std::move(request));
    }
    d->work.notify_one();
    return ticket;
}

void ProcessPool::cancel(quint64 ticket) {
    d->receivers.erase(ticket);
    std::unique_lock lock(d->mutex);
    for (auto it = d->queue.begin(); it != d->queue.end(); ++it) {
        if (it->ticket == ticket) {
            closeDescriptors(it->setup);
            d->queue.erase(it);
            return;
        }
    }
    for (auto& lane : d->lanes) {
        if (lane.ticket != ticket)
            continue;
        if (lane.pid > 0 && !lane.reaped) {
            killAndReap(lane.pid);
            lane.reaped = true;
        } else {
            // Still starting: its lane ends it as soon as it runs, and this waits for that, so
            // no program of it is left when this returns.
            lane.cancelled = true;
            d->settled.wait(lock, [&] { return lane.ticket != ticket; });
        }
        return;
    }
}

void ProcessPool::setHeld(bool held) {
    {
        std::lock_guard lock(d->mutex);
        if (d->held == held)
            return;
        d->held = held;
    }
    if (!held)
        d->work.notify_all();
}

void ProcessPool::deliver(quint64 ticket, bool ended, int code) {
    const auto found = d->receivers.find(ticket);
    if (found == d->receivers.end())
        return;
    if (!found->second.receiver) {
        d->receivers.erase(found);
        return;
    }
    if (ended) {
        const Ended call = std::move(found->second.ended);
        d->receivers.erase(found);
        if (call)
            call(code);
    } else if (const Started call = found->second.started) {
        call();
    }
}

} // namespace orvane
