#include "app/cli/Terminal.h"

#include "app/cli/Console.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace orvane {

namespace {

constexpr std::array kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// A terminal line holds no more in canonical mode.
constexpr qsizetype kLongestLine = 4096;

// The terminal to give back when a signal ends the program while echo is off. Written before
// the handlers are set and read only by them.
int secretDescriptor = -1;
termios secretSaved{};

void restoreAndEnd(int number) {
    ::tcsetattr(secretDescriptor, TCSANOW, &secretSaved);
    // The Enter that was never typed, so the shell's prompt starts on a line of its own.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, "\n", 1);
    if (number == SIGQUIT) {
        // Ctrl+\ asks for the core it leaves; the terminal is given back first.
        ::signal(number, SIG_DFL);
        ::raise(number);
    }
    ::_exit(128 + number);
}

} // namespace

bool standardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

int standardErrorColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

bool isTerminal(int descriptor) {
    return ::isatty(descriptor) == 1;
}

std::optional<QByteArray> readSecretLine(int descriptor, const QString& prompt) {
    termios saved{};
    if (::tcgetattr(descriptor, &saved) != 0)
        return std::nullopt;
    secretDescriptor = descriptor;
    secretSaved = saved;
    struct sigaction ending {};
    ending.sa_handler = restoreAndEnd;
    ::sigfillset(&ending.sa_mask);
    std::array<struct sigaction, kEndingSignals.size()> before{};
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
        ::sigaction(kEndingSignals[i], &ending, &before[i]);

    termios silent = saved;
    silent.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL);
    silent.c_lflag |= ICANON;
    // Whatever was typed ahead was shown already: it is dropped rather than taken for the secret.
    const bool quiet = ::tcsetattr(descriptor, TCSAFLUSH, &silent) == 0;
    writeStandardError(prompt);

    QByteArray line;
    bool ended = false;
    bool failed = false;
    while (!ended) {
        char c = 0;
        const ssize_t got = ::read(descriptor, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = true;
        if (got <= 0 || c == '\n')
            ended = true;
        else if (line.size() < kLongestLine)
            line.append(c);
    }

    if (quiet)
        ::tcsetattr(descriptor, TCSANOW, &saved);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
        ::sigaction(kEndingSignals[i], &before[i], nullptr);
    secretDescriptor = -1;
    writeStandardError(QStringLiteral("\n"));
    if (failed) {
        line.fill('\0');
        return std::nullopt;
    }
    return line;
}

} // namespace orvane
