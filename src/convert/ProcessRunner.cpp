#include "convert/ProcessRunner.h"

#include "base/QuitSignals.h"
#include "convert/ConverterSandbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvane {

namespace {

constexpr int kSignals = 65;

// Descriptors handed to a child are kept at or above this, clear of the numbers they take there.
constexpr int kFirstHandedDescriptor = 10;

int exitCodeOf(int status) {
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// Which signals a converter keeps ignoring: those whoever started Orvane had ignored (nohup).
const std::array<bool, kSignals>& keptIgnored() {
    static const std::array<bool, kSignals> kept = [] {
        std::array<bool, kSignals> ignored{};
        for (int number = 1; number < kSignals; ++number)
            ignored[size_t(number)] = wasIgnoredAtStart(number);
        return ignored;
    }();
    return kept;
}

int devNull() {
    static const int descriptor = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    return descriptor;
}

// What the child reads between its start and the converter's: prepared by the parent, since the
// child shares its memory and may do no more than system calls.
struct ChildStart {
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    int input = -1;
    int output = -1;
    int errors = -1;
    int extra = -1;
    int null = -1;
    const ConverterSandbox* sandbox = nullptr;
    rlim_t memory = 0;
    pid_t parent = 0;
    const std::array<bool, kSignals>* keepIgnored = nullptr;
    int error = 0; // set by the child when the converter could not be started
};

// Puts `from` at `to` for the program, open across its start.
__attribute__((no_sanitize("address", "undefined"))) bool handOver(int from, int to) {
    if (from == to)
        return ::fcntl(to, F_SETFD, 0) == 0;
    return ::dup2(from, to) == to;
}

// The child between its birth and the converter: only system calls, on a stack of its own, in the
// parent's memory (which the parent lends it until the exec).
__attribute__((no_sanitize("address", "undefined"))) int childMain(void* argument) {
    auto* start = static_cast<ChildStart*>(argument);
    // Handlers of Orvane's mean nothing here; ignored signals stay ignored only when they were
    // ignored for Orvane too.
    for (int number = 1; number < kSignals; ++number) {
        if (number == SIGKILL || number == SIGSTOP)
            continue;
        struct sigaction current {};
        if (::sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_DFL)
            continue;
        if (current.sa_handler == SIG_IGN && (*start->keepIgnored)[size_t(number)])
            continue;
        struct sigaction fresh {};
        fresh.sa_handler = SIG_DFL;
        ::sigaction(number, &fresh, nullptr);
    }
    // A group of its own: Ctrl+C at a terminal reaches Orvane, which ends its converters in order.
    ::setpgid(0, 0);
    // Ends with Orvane, however Orvane ends; a parent already gone is noticed after the setting.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != start->parent) {
        start->error = ESRCH;
        ::_exit(127);
    }
    const bool placed = handOver(start->input >= 0 ? start->input : start->null, STDIN_FILENO) &&
                        handOver(start->output >= 0 ? start->output : start->null, STDOUT_FILENO) &&
                        handOver(start->errors >= 0 ? start->errors : start->null, STDERR_FILENO) &&
                        (start->extra < 0 || handOver(start->extra, 3));
    if (!placed) {
        start->error = errno;
        ::_exit(127);
    }
    // Before the rest is closed: the sandbox's rules name folders by descriptors of Orvane's.
    if (start->sandbox) {
        const int refused = start->sandbox->enter(start->extra >= 0 ? 3 : -1);
        if (refused != 0) {
            start->error = refused;
            ::_exit(127);
        }
    }
    // Whatever Orvane inherited (a file manager's socket, a script's open file) is none of the
    // converter's business.
    const unsigned first = start->extra >= 0 ? 4 : 3;
    if (::syscall(SYS_close_range, first, ~0U, 0) != 0) {
        for (int descriptor = int(first); descriptor < 65536; ++descriptor)
            ::close(descriptor);
    }
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (start->memory > 0) {
        const rlimit memory{start->memory, start->memory};
        if (::setrlimit(RLIMIT_AS, &memory) != 0) {
            start->error = errno;
            ::_exit(127);
        }
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(start->argv[0], start->argv, start->envp);
    start->error = errno;
    ::_exit(127);
}

// The child's stack: one per lane thread, made once.
char* childStackTop() {
    constexpr size_t kSize = 256 << 10;
    thread_local void* stack = [] {
        void* memory = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        return memory == MAP_FAILED ? nullptr : memory;
    }();
    return stack ? static_cast<char*>(stack) + kSize : nullptr;
}

// The program and its arguments as the system takes them.
std::vector<QByteArray> encodeCommand(const QString& program, const QStringList& arguments) {
    std::vector<QByteArray> encoded;
    encoded.reserve(static_cast<size_t>(arguments.size()) + 1);
    encoded.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        encoded.push_back(argument.toLocal8Bit());
    return encoded;
}

// The one place where a converter starts: its descriptors, its limits, its process group and its
// tie to Orvane are set in the child before the exec, so it never runs a moment without them.
// 0 and the new process in `pid`, or the start failure's error number + kStartFailureBase.
int spawnProgram(std::vector<QByteArray>& encoded, const ChildSetup& child, pid_t* pid) {
    if (encoded.front().isEmpty())
        return ENOENT + kStartFailureBase;
    std::vector<char*> argv;
    argv.reserve(encoded.size() + 1);
    for (QByteArray& text : encoded)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    char* const stackTop = childStackTop();
    if (!stackTop || devNull() < 0)
        return ENOMEM + kStartFailureBase;

    ChildStart start;
    start.argv = argv.data();
    start.envp = environ;
    start.input = child.standardInput;
    start.output = child.standardOutput;
    start.errors = child.standardError;
    start.extra = child.extraInput;
    start.null = devNull();
    start.sandbox = child.sandbox.get();
    start.memory = child.memoryLimit > 0 ? rlim_t(child.memoryLimit) : 0;
    start.parent = ::getpid();
    start.keepIgnored = &keptIgnored();

    // No handler of Orvane's may run in the child while it shares Orvane's memory.
    sigset_t all;
    sigset_t before;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    // Like vfork: no copy of Orvane's memory, and this thread waits until the exec.
    const pid_t born = ::clone(childMain, stackTop, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (born < 0)
        return cloneError + kStartFailureBase;
    if (start.error != 0) {
        int status = 0;
        while (::waitpid(born, &status, 0) < 0 && errno == EINTR) {
        }
        return start.error + kStartFailureBase;
    }
    *pid = born;
    return 0;
}

struct PoolRequest {
    quint64 ticket = 0;
    std::vector<QByteArray> command;
    ChildSetup setup; // descriptors of the pool's own, unless setup.owner keeps them
    int failure = 0;  // a start failure known before the start
    bool filled = false;
};

void closeDescriptors(const ChildSetup& setup) {
    for (const int descriptor :
         {setup.standardInput, setup.standardOutput, setup.standardError, setup.extraInput})
        if (descriptor >= 0)
            ::close(descriptor);
}

bool ownsDescriptors(const ChildSetup& setup) {
    const std::weak_ptr<const void> none;
    return !setup.owner.owner_before(none) && !none.owner_before(setup.owner);
}

// The pool's own copies of a request's descriptors go; kept ones stay their owner's.
void releaseDescriptors(const PoolRequest& request) {
    if (ownsDescriptors(request.setup))
        closeDescriptors(request.setup);
}

int copyDescriptor(int descriptor) {
    return descriptor < 0 ? -1 : ::fcntl(descriptor, F_DUPFD_CLOEXEC, kFirstHandedDescriptor);
}

// Ends a program and whatever it started in its group.
void killGroup(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

// Waits for the end of a program this process started and takes its status; the status is never
// guessed: an end that cannot be learned is a failure of its own.
int reap(pid_t pid) {
    int status = 0;
    pid_t got = 0;
    while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (got != pid)
        return (got < 0 ? errno : ECHILD) + kStartFailureBase;
    return exitCodeOf(status);
}

using Clock = std::chrono::steady_clock;

// How long a program killed at its time limit is given to die before its end is told without it.
constexpr auto kDyingTime = std::chrono::seconds(1);

// Waits until the program has ended, without taking its status, so that its pid stays its own;
// false when `deadline` came first. A kernel without pidfd (before 5.3) is asked now and then.
bool waitForEnd(pid_t pid, int pidfd, std::optional<Clock::time_point> deadline) {
    if (!deadline) {
        siginfo_t info{};
        while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        return true;
    }
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        if (pidfd >= 0) {
            pollfd watched{pidfd, POLLIN, 0};
            const int ready = ::poll(&watched, 1, int(std::clamp<qint64>(left, 0, 1 << 30)));
            if (ready > 0)
                return true;
            if (ready == 0 && left <= 0)
                return false;
            if (ready < 0 && errno != EINTR)
                return waitForEnd(pid, -1, deadline);
            continue;
        }
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return true;
        if (left <= 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(left, 5)));
    }
}

} // namespace

bool endedByFileSizeLimit(int exitCode) {
    return exitCode == 128 + SIGXFSZ;
}

int signalOfExitCode(int exitCode) {
    return exitCode > 128 && exitCode < 128 + kSignals ? exitCode - 128 : 0;
}

QString signalName(int number) {
    const char* abbreviation = ::sigabbrev_np(number);
    return abbreviation ? QStringLiteral("SIG") + QString::fromLatin1(abbreviation)
                        : QCoreApplication::translate("ProcessRunner", "signal %1").arg(number);
}

SignalCause causeOfSignal(int number) {
    switch (number) {
    case SIGABRT:
        return SignalCause::FailedAllocation;
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGSYS:
        return SignalCause::Crash;
    case SIGKILL:
        return SignalCause::Killed;
    default:
        return SignalCause::Other;
    }
}

// ---- ErrorOutput ----

// A memory file of fixed size that cannot grow: a converter that writes errors without end
// takes kLimit bytes of memory, no more. Unwritten bytes read as zeros.
ErrorOutput::ErrorOutput()
    : m_descriptor(::memfd_create("orvane-converter-errors", MFD_CLOEXEC | MFD_ALLOW_SEALING)) {
    if (m_descriptor < 0)
        return;
    if (::ftruncate(m_descriptor, kLimit) != 0 ||
        ::fcntl(m_descriptor, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

ErrorOutput::~ErrorOutput() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

QByteArray ErrorOutput::read() const {
    if (m_descriptor < 0)
        return {};
    // Where the program got to: the descriptor's offset, shared with its copy in the program.
    const off_t written = ::lseek(m_descriptor, 0, SEEK_CUR);
    if (written <= 0)
        return {};
    QByteArray text(qsizetype(std::min<off_t>(written, kLimit)), Qt::Uninitialized);
    const ssize_t got = ::pread(m_descriptor, text.data(), size_t(text.size()), 0);
    text.truncate(got > 0 ? qsizetype(got) : 0);
    return text;
}

void ErrorOutput::rewind() {
    if (m_descriptor >= 0)
        ::lseek(m_descriptor, 0, SEEK_SET);
}

// ---- ChildProcess ----

ChildProcess::ChildProcess(ProcessPool* pool, QObject* parent) : QObject(parent), m_pool(pool) {}

ChildProcess::~ChildProcess() {
    kill();
}

void ChildProcess::reserve() {
    kill();
    if (!m_pool)
        return;
    m_ticket = m_pool->reserve(
        this, [this] { emit started(); },
        [this](int exitCode) {
            m_ticket = 0;
            m_runTime = m_pool ? m_pool->endedRunTime() : 0;
            m_timedOut = m_pool && m_pool->endedTimedOut();
            emit ended(exitCode);
        });
    m_reserved = true;
}

void ChildProcess::start(const QString& program, const QStringList& arguments,
                         const ChildSetup& child) {
    // A place filled already (by a Filler) has ended by now, or is given up here.
    if (!std::exchange(m_reserved, false) || m_ticket == 0)
        reserve();
    m_reserved = false;
    if (m_pool && m_ticket != 0)
        m_pool->fill(m_ticket, program, arguments, child);
}

ChildProcess::Filler ChildProcess::filler() {
    if (!m_reserved || !m_pool || m_ticket == 0)
        return {};
    return m_pool->filler(m_ticket);
}

void ChildProcess::kill() {
    m_reserved = false;
    if (m_ticket == 0)
        return;
    if (m_pool)
        m_pool->cancel(m_ticket);
    m_ticket = 0;
}

// ---- ProcessPool ----

struct ProcessPool::Told {
    quint64 ticket = 0;
    bool ended = false;
    int code = 0;
    qint64 nanoseconds = 0;
    bool timedOut = false;
};

struct ProcessPool::Private {
    struct Lane {
        quint64 ticket = 0; // the program it runs or starts; 0: none
        pid_t pid = 0;      // 0: not running
        bool cancelled = false;
        quint64 finishing = 0; // an ended program whose afterEnd runs; 0: none
        bool finishingCancelled = false;
    };
    // A program a lane has started, from its start to its end.
    struct Running {
        quint64 ticket = 0;
        pid_t pid = 0;
        int pidfd = -1;
        int failure = 0; // a start failure, + kStartFailureBase
        Clock::time_point bornAt;
        std::optional<Clock::time_point> deadline;
        std::function<void(const ProgramEnd&)> afterEnd;
        std::weak_ptr<const void> owner;
        bool hasOwner = false;
        bool ownerGone = false; // not started: what its descriptors belonged to had gone
        bool unreaped = false;  // timed out and killed, but not dead yet
        ErrorOutput* errors = nullptr;
    };

    std::mutex mutex;
    std::condition_variable work;     // a request came, the hold ended, or the pool closes
    std::condition_variable laneGone; // a lane's thread is over
    std::deque<PoolRequest> queue;
    std::vector<Lane> lanes;
    std::vector<bool> laneOver;
    bool held = false;
    bool closing = false;
    // What the lanes told and the pool's thread has not taken yet; one event takes it all.
    std::vector<Told> told;
    // Cleared when the pool goes, so a lane that outlives it tells nobody.
    ProcessPool* owner = nullptr;

    bool nextReady() const { return !held && !queue.empty() && queue.front().filled; }
    // Under the lock.
    void tell(const Told& what);
    // Takes the front request and starts it; called and returns with the lock held.
    Running launch(std::unique_lock<std::mutex>& lock, size_t index, ErrorOutput* errors);
    // Waits for the program's end and reaps it; called and returns with the lock held.
    ProgramEnd awaitEnd(std::unique_lock<std::mutex>& lock, size_t index, Running& running);
    static void fill(const std::shared_ptr<Private>& d, PoolRequest request);

    static void runLane(const std::shared_ptr<Private>& d, size_t index);
};

void ProcessPool::Private::tell(const Told& what) {
    if (!owner)
        return;
    told.push_back(what);
    if (told.size() == 1)
        QMetaObject::invokeMethod(owner, &ProcessPool::takeTold, Qt::QueuedConnection);
}

ProcessPool::Private::Running ProcessPool::Private::launch(std::unique_lock<std::mutex>& lock,
                                                           size_t index, ErrorOutput* errors) {
    PoolRequest request = std::move(queue.front());
    queue.pop_front();
    lanes[index].ticket = request.ticket;
    lanes[index].pid = 0;
    lanes[index].cancelled = false;
    lock.unlock();

    Running running;
    running.ticket = request.ticket;
    running.afterEnd = std::move(request.setup.afterEnd);
    running.owner = request.setup.owner;
    running.hasOwner = !ownsDescriptors(request.setup);
    // The descriptors' owner is held until the program runs; one that went meanwhile was stopped.
    const std::shared_ptr<const void> holder = request.setup.owner.lock();
    ChildSetup& setup = request.setup;
    // What the lane puts in for the start stays its maker's (openOutput's, the lane's).
    const int ownOutput = setup.standardOutput;
    const int ownErrors = setup.standardError;
    int started = request.failure ? request.failure + kStartFailureBase : 0;
    if (running.hasOwner && !holder) {
        running.ownerGone = true;
        started = ECANCELED + kStartFailureBase;
    }
    // Made here rather than where it was asked for: on a file system that takes its time to
    // make a file, each lane then waits for its own, as each converter of a shell's loop would.
    if (started == 0 && setup.standardOutput < 0 && setup.openOutput) {
        setup.standardOutput = setup.openOutput();
        if (setup.standardOutput < 0)
            started = (errno ? errno : EIO) + kStartFailureBase;
    }
    if (setup.laneErrorOutput && errors && setup.standardError < 0) {
        errors->rewind();
        setup.standardError = errors->descriptor();
        running.errors = errors;
    }
    running.bornAt = Clock::now();
    if (setup.timeLimitMs > 0)
        running.deadline = running.bornAt + std::chrono::milliseconds(setup.timeLimitMs);
    pid_t pid = 0;
    if (started == 0)
        started = spawnProgram(request.command, setup, &pid);
    setup.standardOutput = ownOutput;
    setup.standardError = ownErrors;
    releaseDescriptors(request);
    if (started == 0 && running.deadline)
        running.pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    request = {};

    lock.lock();
    Lane& lane = lanes[index];
    running.failure = started;
    running.pid = pid;
    if (started == 0) {
        lane.pid = pid;
        if (lane.cancelled || closing)
            killGroup(pid);
    }
    return running;
}

ProgramEnd ProcessPool::Private::awaitEnd(std::unique_lock<std::mutex>& lock, size_t index,
                                          Running& running) {
    ProgramEnd end;
    end.errors = running.errors;
    if (running.failure != 0) {
        end.exitCode = running.failure;
        return end;
    }
    lock.unlock();
    // Waited for without taking it: until it is reaped here, under the lock, its pid stays this
    // program's, so a cancel's signal cannot reach another one.
    if (!waitForEnd(running.pid, running.pidfd, running.deadline)) {
        // Only this lane reaps it, so the pid is still its own.
        end.timedOut = true;
        killGroup(running.pid);
        // One stuck in the kernel (a hung network file system) may not die soon: its file is told
        // as timed out all the same, and the lane reaps it once it can.
        if (!waitForEnd(running.pid, running.pidfd, Clock::now() + kDyingTime)) {
            running.unreaped = true;
            lock.lock();
            end.exitCode = 128 + SIGKILL;
            end.nanoseconds =
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - running.bornAt)
                    .count();
            return end;
        }
    }
    if (running.pidfd >= 0)
        ::close(running.pidfd);
    running.pidfd = -1;
    lock.lock();
    end.exitCode = reap(running.pid);
    end.nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - running.bornAt).count();
    lanes[index].pid = 0;
    return end;
}

// One lane: start the next queued program, wait for its end, start the one after it, then do
// what follows the first one's end and tell it; again.
void ProcessPool::Private::runLane(const std::shared_ptr<Private>& d, size_t index) {
    // Two, since the next program starts before what the last one wrote is read.
    std::array<std::unique_ptr<ErrorOutput>, 2> errorOutputs;
    size_t nextErrors = 0;
    const auto errorsForNext = [&] {
        std::unique_ptr<ErrorOutput>& errors = errorOutputs[nextErrors++ % errorOutputs.size()];
        if (!errors)
            errors = std::make_unique<ErrorOutput>();
        return errors.get();
    };
    const auto tellStarted = [&](const Running& running) {
        const Lane& lane = d->lanes[index];
        if (running.failure == 0 && !lane.cancelled)
            d->tell({running.ticket, false, 0, 0, false});
    };

    std::unique_lock lock(d->mutex);
    std::optional<Running> current;
    for (;;) {
        if (!current) {
            d->work.wait(lock, [&] { return d->closing || d->nextReady(); });
            if (d->closing)
                break;
            current = d->launch(lock, index, errorsForNext());
            tellStarted(*current);
        }
        const ProgramEnd end = d->awaitEnd(lock, index, *current);
        Lane& lane = d->lanes[index];
        lane.finishing = current->ticket;
        lane.finishingCancelled = lane.cancelled || current->ownerGone;
        lane.ticket = 0;
        lane.cancelled = false;
        std::optional<Running> next;
        if (!d->closing && !current->unreaped && d->nextReady())
            next = d->launch(lock, index, errorsForNext());
        if (!lane.finishingCancelled && current->afterEnd) {
            // Held, so what it works on stays while it works; a stop meanwhile only drops it.
            if (const std::shared_ptr<const void> holder = current->owner.lock();
                holder || !current->hasOwner) {
                lock.unlock();
                current->afterEnd(end);
                lock.lock();
            }
        }
        if (!lane.finishingCancelled)
            d->tell({current->ticket, true, end.exitCode, end.nanoseconds, end.timedOut});
        lane.finishing = 0;
        lane.finishingCancelled = false;
        lock.unlock();
        if (current->unreaped) {
            waitForEnd(current->pid, -1, std::nullopt);
            if (current->pidfd >= 0)
                ::close(current->pidfd);
            lock.lock();
            reap(current->pid);
            lane.pid = 0;
            lock.unlock();
        }
        current.reset(); // what it held may take a moment to let go of
        lock.lock();
        if (next)
            tellStarted(*next);
        current = std::move(next);
    }
    d->laneOver[index] = true;
    d->laneGone.notify_all();
}

ProcessPool::ProcessPool(int lanes, QObject* parent)
    : QObject(parent), m_lanes(std::max(1, lanes)), d(std::make_shared<Private>()) {
    d->lanes.resize(size_t(m_lanes));
    d->laneOver.resize(size_t(m_lanes));
    d->owner = this;
    for (size_t index = 0; index < size_t(m_lanes); ++index)
        std::thread(&Private::runLane, d, index).detach();
}

ProcessPool::~ProcessPool() {
    std::deque<PoolRequest> queued;
    std::unique_lock lock(d->mutex);
    d->closing = true;
    d->owner = nullptr;
    d->told.clear();
    queued.swap(d->queue);
    for (Private::Lane& lane : d->lanes) {
        lane.cancelled = true;
        lane.finishingCancelled = true;
        if (lane.pid > 0)
            killGroup(lane.pid);
    }
    d->work.notify_all();
    // Killed programs end at once but for one stuck in the kernel; that one's lane goes on alone.
    d->laneGone.wait_for(lock, std::chrono::seconds(1), [&] {
        return std::all_of(d->laneOver.begin(), d->laneOver.end(), [](bool over) { return over; });
    });
    lock.unlock();
    for (const PoolRequest& request : queued)
        releaseDescriptors(request);
}

quint64 ProcessPool::submit(const QString& program, const QStringList& arguments,
                            const ChildSetup& setup, QObject* receiver, Started started,
                            Ended ended) {
    const quint64 ticket = reserve(receiver, std::move(started), std::move(ended));
    fill(ticket, program, arguments, setup);
    return ticket;
}

quint64 ProcessPool::reserve(QObject* receiver, Started started, Ended ended) {
    const quint64 ticket = ++m_lastTicket;
    m_receivers[ticket] = {receiver, std::move(started), std::move(ended)};
    PoolRequest request;
    request.ticket = ticket;
    std::lock_guard lock(d->mutex);
    d->queue.push_back(std::move(request));
    return ticket;
}

namespace {

PoolRequest makeRequest(quint64 ticket, const QString& program, const QStringList& arguments,
                        const ChildSetup& setup) {
    PoolRequest request{ticket, encodeCommand(program, arguments), setup};
    if (!ownsDescriptors(setup)) {
        request.filled = true;
        return request;
    }
    // Out of descriptors (EMFILE): the start fails with that reason instead of starting a
    // converter that reads nothing.
    for (auto [from, to] : {std::pair{setup.standardInput, &request.setup.standardInput},
                            std::pair{setup.standardOutput, &request.setup.standardOutput},
                            std::pair{setup.standardError, &request.setup.standardError},
                            std::pair{setup.extraInput, &request.setup.extraInput}}) {
        *to = copyDescriptor(from);
        if (from >= 0 && *to < 0 && request.failure == 0)
            request.failure = errno ? errno : EBADF;
    }
    request.filled = true;
    return request;
}

} // namespace

void ProcessPool::Private::fill(const std::shared_ptr<Private>& d, PoolRequest request) {
    {
        std::lock_guard lock(d->mutex);
        const auto place =
            std::find_if(d->queue.begin(), d->queue.end(),
                         [&](const PoolRequest& r) { return r.ticket == request.ticket; });
        if (place != d->queue.end()) {
            *place = std::move(request);
            request = {};
        }
    }
    if (request.ticket != 0) {
        releaseDescriptors(request);
        return;
    }
    d->work.notify_all();
}

void ProcessPool::fill(quint64 ticket, const QString& program, const QStringList& arguments,
                       const ChildSetup& setup) {
    Private::fill(d, makeRequest(ticket, program, arguments, setup));
}

ChildProcess::Filler ProcessPool::filler(quint64 ticket) const {
    return [d = d, ticket](const QString& program, const QStringList& arguments,
                           const ChildSetup& setup) {
        Private::fill(d, makeRequest(ticket, program, arguments, setup));
    };
}

void ProcessPool::cancel(quint64 ticket) {
    m_receivers.erase(ticket);
    PoolRequest taken;
    {
        std::lock_guard lock(d->mutex);
        const auto queued = std::find_if(d->queue.begin(), d->queue.end(),
                                         [&](const PoolRequest& r) { return r.ticket == ticket; });
        if (queued != d->queue.end()) {
            taken = std::move(*queued);
            d->queue.erase(queued);
            // The place behind it may be filled and waiting.
            d->work.notify_all();
        } else {
            for (Private::Lane& lane : d->lanes) {
                if (lane.finishing == ticket)
                    lane.finishingCancelled = true;
                if (lane.ticket != ticket)
                    continue;
                lane.cancelled = true;
                // Still starting: its lane ends it the moment it runs.
                if (lane.pid > 0)
                    killGroup(lane.pid);
            }
        }
    }
    releaseDescriptors(taken);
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

void ProcessPool::takeTold() {
    std::vector<Told> told;
    {
        std::lock_guard lock(d->mutex);
        told.swap(d->told);
    }
    const QPointer<ProcessPool> alive(this);
    for (const Told& each : told) {
        if (!alive)
            return;
        deliver(each);
    }
}

void ProcessPool::deliver(const Told& told) {
    const auto found = m_receivers.find(told.ticket);
    if (found == m_receivers.end())
        return;
    if (!found->second.receiver) {
        m_receivers.erase(found);
        return;
    }
    if (told.ended) {
        const Ended call = std::move(found->second.ended);
        m_receivers.erase(found);
        m_endedRunTime = told.nanoseconds;
        m_endedTimedOut = told.timedOut;
        if (call)
            call(told.code);
    } else if (const Started call = found->second.started) {
        call();
    }
}

} // namespace orvane
