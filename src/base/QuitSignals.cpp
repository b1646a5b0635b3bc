#include "base/QuitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace orvane {

namespace {

constexpr std::array kQuitSignals{SIGTERM, SIGINT, SIGHUP};
constexpr int kSignals = 65;

// The handler may do next to nothing: it writes the signal's number into a pipe that the event
// loop watches.
std::atomic<int> writeEnd{-1};
std::array<struct sigaction, kQuitSignals.size()> savedActions{};
std::array<std::atomic<bool>, kQuitSignals.size()> handled{};
std::array<bool, kSignals> ignoredAtStart{};
bool settled = false;

void onSignal(int number) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(writeEnd.load(), &byte, 1);
    // Clean-up is under way; a second request ends the program at once.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (size_t i = 0; i < kQuitSignals.size(); ++i)
        if (handled[i].load())
            ::sigaction(kQuitSignals[i], &fallback, nullptr);
    errno = saved;
}

} // namespace

void settleInheritedState() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number is the closed one itself.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != descriptor) {
            ::dup2(null, descriptor);
            ::close(null);
        }
    }
    // What whoever started the program wanted ignored is learned once, before anything of ours
    // changes it.
    for (int number = 1; number < kSignals && !settled; ++number) {
        struct sigaction current {};
        ignoredAtStart[size_t(number)] =
            ::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
    }
    settled = true;
    ignoredAtStart[SIGCHLD] = false;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &fallback, nullptr);
}

bool wasIgnoredAtStart(int signalNumber) {
    return signalNumber > 0 && signalNumber < kSignals && ignoredAtStart[size_t(signalNumber)];
}

void endBySignal(int signalNumber) {
    if (signalNumber <= 0 || signalNumber >= kSignals || wasIgnoredAtStart(signalNumber))
        return;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signalNumber, &fallback, nullptr);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
}

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    writeEnd.store(ends[1]);
    m_notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPending);
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kQuitSignals.size(); ++i) {
        ::sigaction(kQuitSignals[i], nullptr, &savedActions[i]);
        // nohup's SIGHUP, a background job's SIGINT: whoever started us wants them ignored.
        handled[i] = savedActions[i].sa_handler != SIG_IGN;
        if (handled[i])
            ::sigaction(kQuitSignals[i], &action, nullptr);
    }
}

QuitSignals::~QuitSignals() {
    if (!m_notifier)
        return;
    for (size_t i = 0; i < kQuitSignals.size(); ++i) {
        if (handled[i].exchange(false))
            ::sigaction(kQuitSignals[i], &savedActions[i], nullptr);
    }
    const int readEnd = static_cast<int>(m_notifier->socket());
    delete m_notifier;
    ::close(readEnd);
    ::close(writeEnd.exchange(-1));
}

void QuitSignals::readPending() {
    unsigned char byte = 0;
    while (::read(static_cast<int>(m_notifier->socket()), &byte, 1) == 1)
        emit received(byte);
}

} // namespace orvane
