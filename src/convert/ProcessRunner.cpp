#include "convert/ProcessRunner.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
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

ChildProcess::ChildProcess(QObject* parent) : QObject(parent) {}

ChildProcess::~ChildProcess() {
    kill();
}

int ChildProcess::start(const QString& program, const QStringList& arguments,
                        const ChildSetup& child) {
    if (isRunning())
        return EBUSY + kStartFailureBase;
    std::vector<QByteArray> encoded;
    encoded.reserve(static_cast<size_t>(arguments.size()) + 1);
    encoded.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        encoded.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    argv.reserve(encoded.size() + 1);
    for (QByteArray& text : encoded)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    const SpawnSetup setup(child);
    pid_t pid = 0;
    const int started = encoded.front().isEmpty()
                            ? ENOENT
                            : ::posix_spawn(&pid, argv.front(), setup.actions(), setup.attributes(),
                                            argv.data(), environ);
    if (started != 0)
        return started + kStartFailureBase;
    m_pid = pid;
    if (child.memoryLimit > 0) {
        // Set from here right after the start: posix_spawn has no limits of its own, and the
        // program cannot have grown much in the few microseconds in between.
        const rlimit limit{rlim_t(child.memoryLimit), rlim_t(child.memoryLimit)};
        ::prlimit(pid, RLIMIT_AS, &limit, nullptr);
    }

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
    if (m_pid <= 0)
        return;
    // Until it is reaped the pid stays this program's, so the signal cannot reach another one.
    ::kill(m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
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

} // namespace orvane
