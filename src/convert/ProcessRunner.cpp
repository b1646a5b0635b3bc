#include "convert/ProcessRunner.h"

#include "app/Form1.h"

#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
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
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&m_actions);
        ::posix_spawnattr_init(&m_attributes);
        // Nothing reads the program's output, so it goes nowhere instead of piling up.
        ::posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&m_actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&m_actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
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

int RunAndWait(const QString& program, const QStringList& arguments, Form1* window) {
    if (window && window->isUnloading())
        return ECANCELED + kStartFailureBase;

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

    const SpawnSetup setup;
    pid_t pid = 0;
    const int started = encoded.front().isEmpty()
                            ? ENOENT
                            : ::posix_spawn(&pid, argv.front(), setup.actions(), setup.attributes(),
                                            argv.data(), environ);
    if (started != 0)
        return started + kStartFailureBase;

    int status = 0;
    auto ended = [&] { return ::waitpid(pid, &status, WNOHANG) == pid; };

    QEventLoop loop;
    const int descriptor = openProcessDescriptor(pid);
    QSocketNotifier notifier(QSocketNotifier::Read);
    QTimer poll; // only where the kernel gives no process descriptor
    if (descriptor >= 0) {
        notifier.setSocket(descriptor);
        QObject::connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        notifier.setEnabled(true);
    } else {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (ended())
                loop.quit();
        });
        poll.start(10);
    }
    if (window)
        QObject::connect(window, &Form1::unloading, &loop, [&] { ::kill(pid, SIGKILL); });

    bool reaped = false;
    if (descriptor >= 0 || !(reaped = ended()))
        loop.exec();
    notifier.setEnabled(false);
    if (!reaped && !ended()) {
        // The loop was left without the program's end: the whole application is quitting.
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (descriptor >= 0)
        ::close(descriptor);
    return exitCodeOf(status);
}

} // namespace orvane
