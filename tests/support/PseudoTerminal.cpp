/*
 * Runs a program on a new pseudo-terminal and drives it from the test. start opens the
 * master/slave pair, forks, and makes the slave the child's controlling terminal and its standard
 * streams. The master is non-blocking, so readShown waits once with poll and then drains
 * everything buffered into m_shown. waitForShown and waitForEnd loop on short polls and ask ended,
 * which reaps the child without blocking and keeps its status in m_status. The destructor kills
 * and reaps a child whose status was never collected, then closes both ends.
 */
#include "support/PseudoTerminal.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace orvane::test {

PseudoTerminal::~PseudoTerminal() {
    // m_status stays -1 until ended has reaped the child, so only an unreaped child is killed; the
    // waitpid after it collects the child so no zombie outlives the object.
    if (m_pid > 0 && m_status < 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    for (int descriptor : {m_master, m_slave})
        if (descriptor >= 0)
            ::close(descriptor);
}

bool PseudoTerminal::start(const QString& program, const QStringList& arguments,
                           const QStringList& environment) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 100;
    // The terminal opens at 24 rows by 100 columns. Both ends are then marked close-on-exec so the
    // program does not inherit them; the dup2 copies on 0–2 in the child do not carry that flag,
    // so they survive execve.
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, &size) != 0)
        return false;
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    // Made before the fork: the child may only make async-signal-safe calls.
    std::vector<QByteArray> strings{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        strings.push_back(argument.toLocal8Bit());
    // Entries below argumentCount become argv, with the program first, and the rest become envp.
    // For example, a program with 2 arguments and 3 environment entries gives argumentCount 3.
    const std::size_t argumentCount = strings.size();
    for (const QString& entry : environment)
        strings.push_back(entry.toLocal8Bit());
    std::vector<char*> argv;
    std::vector<char*> envp;
    // The pointers point into strings, which is not resized after this, so they stay valid until
    // execve.
    for (std::size_t i = 0; i < strings.size(); ++i)
        (i < argumentCount ? argv : envp).push_back(strings[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    m_pid = ::fork();
    if (m_pid < 0)
        return false;
    if (m_pid == 0) {
        // A session of its own with the terminal as its controlling one, so that Ctrl+C typed
        // there reaches it as SIGINT.
        ::setsid();
        // TIOCSCTTY needs the session leader that setsid just made. Exit code 126 marks a failed
        // terminal setup, and 127 marks a failed execve.
        if (::ioctl(m_slave, TIOCSCTTY, 0) != 0)
            ::_exit(126);
        for (int standard = 0; standard <= 2; ++standard)
            ::dup2(m_slave, standard);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return true;
}

bool PseudoTerminal::ended() {
    if (m_status >= 0)
        return true;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so m_status stays unset.
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
        return false;
    // A child killed by signal 2 gives 130, and one exiting with 3 gives 3.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

void PseudoTerminal::readShown(int milliseconds) {
    pollfd ready{m_master, POLLIN, 0};
    if (::poll(&ready, 1, milliseconds) <= 0)
        return;
    char buffer[4096];
    for (;;) {
        // The master is non-blocking, so read returns -1 once the buffer is drained instead of
        // waiting.
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got <= 0)
            return;
        m_shown.append(buffer, got);
    }
}

bool PseudoTerminal::waitForShown(const QByteArray& text, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!m_shown.contains(text)) {
        if (clock.elapsed() > milliseconds)
            return false;
        // ended is asked before reading, so output written just before the exit is still read once
        // before the text is given up.
        const bool gone = ended();
        readShown(50);
        if (gone && !m_shown.contains(text))
            return false;
    }
    return true;
}

bool PseudoTerminal::type(const QByteArray& keys) {
    return ::write(m_master, keys.constData(), size_t(keys.size())) == keys.size();
}

int PseudoTerminal::waitForEnd(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!ended()) {
        if (clock.elapsed() > milliseconds)
            return -1;
        readShown(50);
    }
    // What it wrote last is still in the terminal's buffer.
    readShown(0);
    return m_status;
}

bool PseudoTerminal::echoes() const {
    termios settings{};
    // The parent still holds the slave open, so its settings can be read after the program has
    // gone.
    return ::tcgetattr(m_slave, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
}

} // namespace orvane::test
