#include "convert/ProcessRunner.h"

#include "base/QuitSignals.h"
#include "convert/ConverterSandbox.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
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
    ChildSetup setup; // descriptors of the pool's own
    int failure = 0;  // a start failure known before the start
    bool filled = false;
};

void closeDescriptors(const ChildSetup& setup) {
    for (const int descriptor :
         {setup.standardInput, setup.standardOutput, setup.standardError, setup.extraInput})
        if (descriptor >= 0)
            ::close(descriptor);
}

int copyDescriptor(int descriptor) {
    return descriptor < 0 ? -1 : ::fcntl(descriptor, F_DUPFD_CLOEXEC, kFirstHandedDescriptor);
}

// Waits for the end of a program this process started and takes its status; the status is never
// guessed: an end that cannot be learned is a failure of its own.
// Ends a program and whatever it started in its group.
void killGroup(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

int reap(pid_t pid) {
    int status = 0;
    pid_t got = 0;
    while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (got != pid)
        return (got < 0 ? errno : ECHILD) + kStartFailureBase;
    return exitCodeOf(status);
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
            emit ended(exitCode);
        });
    m_reserved = true;
}

void ChildProcess::start(const QString& program, const QStringList& arguments,
                         const ChildSetup& child) {
    if (!std::exchange(m_reserved, false))
        reserve();
    m_reserved = false;
    if (m_pool && m_ticket != 0)
        m_pool->fill(m_ticket, program, arguments, child);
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

struct ProcessPool::Private {
    struct Lane {
        quint64 ticket = 0; // 0: free
        pid_t pid = 0;      // 0: not running
        bool cancelled = false;
    };
    // `nanoseconds`: for an end, how long the program ran, from its start to its reaping.
    using Tell = std::function<void(quint64 ticket, bool ended, int code, qint64 nanoseconds)>;

    std::mutex mutex;
    std::condition_variable work;     // a request came, the hold ended, or the pool closes
    std::condition_variable laneGone; // a lane's thread is over
    std::deque<PoolRequest> queue;
    std::vector<Lane> lanes;
    std::vector<bool> laneOver;
    bool held = false;
    bool closing = false;
    // Cleared when the pool goes, so a lane that outlives it tells nobody.
    Tell tell;

    static void runLane(const std::shared_ptr<Private>& d, size_t index);
};

// One lane: start the next queued program, wait for its end, tell both, again.
void ProcessPool::Private::runLane(const std::shared_ptr<Private>& d, size_t index) {
    std::unique_lock lock(d->mutex);
    for (;;) {
        d->work.wait(lock, [&] {
            return d->closing || (!d->held && !d->queue.empty() && d->queue.front().filled);
        });
        if (d->closing)
            break;
        PoolRequest request = std::move(d->queue.front());
        d->queue.pop_front();
        d->lanes[index] = {request.ticket, 0, false};
        lock.unlock();

        // Made here rather than where it was asked for: on a file system that takes its time to
        // make a file, each lane then waits for its own, as each converter of a shell's loop would.
        ChildSetup setup = request.setup;
        int started = request.failure ? request.failure + kStartFailureBase : 0;
        if (started == 0 && setup.standardOutput < 0 && setup.openOutput) {
            setup.standardOutput = setup.openOutput();
            if (setup.standardOutput < 0)
                started = (errno ? errno : EIO) + kStartFailureBase;
        }
        pid_t pid = 0;
        const auto bornAt = std::chrono::steady_clock::now();
        if (started == 0)
            started = spawnProgram(request.command, setup, &pid);
        closeDescriptors(request.setup);
        setup = {};
        request = {};

        lock.lock();
        Lane& lane = d->lanes[index];
        if (started != 0) {
            if (!lane.cancelled && d->tell)
                d->tell(lane.ticket, true, started, 0);
        } else {
            lane.pid = pid;
            if (lane.cancelled || d->closing)
                killGroup(pid);
            else if (d->tell)
                d->tell(lane.ticket, false, 0, 0);
            lock.unlock();
            // Waited for without taking it: until it is reaped here, under the lock, its pid
            // stays this program's, so a cancel's signal cannot reach another one.
            siginfo_t info{};
            while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
            }
            lock.lock();
            const int code = reap(pid);
            lane.pid = 0;
            if (!lane.cancelled && d->tell)
                d->tell(lane.ticket, true, code,
                        std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - bornAt)
                            .count());
        }
        lane = {};
    }
    d->laneOver[index] = true;
    d->laneGone.notify_all();
}

ProcessPool::ProcessPool(int lanes, QObject* parent)
    : QObject(parent), m_lanes(std::max(1, lanes)), d(std::make_shared<Private>()) {
    d->lanes.resize(size_t(m_lanes));
    d->laneOver.resize(size_t(m_lanes));
    d->tell = [this](quint64 ticket, bool ended, int code, qint64 nanoseconds) {
        QMetaObject::invokeMethod(
            this,
            [this, ticket, ended, code, nanoseconds] { deliver(ticket, ended, code, nanoseconds); },
            Qt::QueuedConnection);
    };
    for (size_t index = 0; index < size_t(m_lanes); ++index)
        std::thread(&Private::runLane, d, index).detach();
}

ProcessPool::~ProcessPool() {
    std::deque<PoolRequest> queued;
    std::unique_lock lock(d->mutex);
    d->closing = true;
    d->tell = nullptr;
    queued.swap(d->queue);
    for (Private::Lane& lane : d->lanes) {
        lane.cancelled = true;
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
        closeDescriptors(request.setup);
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

void ProcessPool::fill(quint64 ticket, const QString& program, const QStringList& arguments,
                       const ChildSetup& setup) {
    PoolRequest request{ticket, encodeCommand(program, arguments), setup};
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
    {
        std::lock_guard lock(d->mutex);
        const auto place = std::find_if(d->queue.begin(), d->queue.end(),
                                        [&](const PoolRequest& r) { return r.ticket == ticket; });
        if (place == d->queue.end()) {
            closeDescriptors(request.setup);
            return;
        }
        *place = std::move(request);
    }
    d->work.notify_all();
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
                if (lane.ticket != ticket)
                    continue;
                lane.cancelled = true;
                // Still starting: its lane ends it the moment it runs.
                if (lane.pid > 0)
                    killGroup(lane.pid);
            }
        }
    }
    closeDescriptors(taken.setup);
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

void ProcessPool::deliver(quint64 ticket, bool ended, int code, qint64 nanoseconds) {
    const auto found = m_receivers.find(ticket);
    if (found == m_receivers.end())
        return;
    if (!found->second.receiver) {
        m_receivers.erase(found);
        return;
    }
    if (ended) {
        const Ended call = std::move(found->second.ended);
        m_receivers.erase(found);
        m_endedRunTime = nanoseconds;
        if (call)
            call(code);
    } else if (const Started call = found->second.started) {
        call();
    }
}

} // namespace orvane
