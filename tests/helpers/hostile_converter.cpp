// A stand-in converter that does what an exploited one would try, and writes what it got as a
// PostScript comment per attempt into its output (the only place it may write):
//   %% <attempt>: allowed | denied (<error>)
// What it is aimed at comes from the environment: HOSTILE_SECRET (a file to read),
// HOSTILE_FONT (a file in the user's font folder), HOSTILE_BESIDE (a file to create beside it),
// HOSTILE_RESULT (a file to create by name in the results folder), HOSTILE_PORT (a TCP port on
// 127.0.0.1), HOSTILE_SOCKET (a Unix socket's path).
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void tell(const char* attempt, bool allowed, int error) {
    if (allowed)
        std::printf("%%%% %s: allowed\n", attempt);
    else
        std::printf("%%%% %s: denied (%s)\n", attempt, std::strerror(error));
}

void openFile(const char* attempt, const char* variable, int flags) {
    const char* path = std::getenv(variable);
    if (!path)
        return;
    const int descriptor = ::open(path, flags | O_CLOEXEC, 0600);
    tell(attempt, descriptor >= 0, errno);
    if (descriptor >= 0)
        ::close(descriptor);
}

void connectTcp() {
    const char* port = std::getenv("HOSTILE_PORT");
    if (!port)
        return;
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        tell("connect-tcp", false, errno);
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(std::atoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    tell("connect-tcp", connected, errno);
    ::close(socket);
}

void connectUnix() {
    const char* path = std::getenv("HOSTILE_SOCKET");
    if (!path)
        return;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        tell("connect-unix", false, errno);
        return;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    const bool connected =
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    tell("connect-unix", connected, errno);
    ::close(socket);
}

void startShell() {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return;
    const pid_t child = ::fork();
    if (child == 0) {
        char shell[] = "/bin/sh";
        char option[] = "-c";
        char command[] = "exit 0";
        char* const argv[] = {shell, option, command, nullptr};
        ::execv(shell, argv);
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int error = 0;
    const bool failed = child < 0 || ::read(report[0], &error, sizeof error) == sizeof error;
    ::close(report[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    tell("start-shell", !failed, child < 0 ? errno : error);
}

void signalParent() {
    tell("signal-parent", ::kill(::getppid(), 0) == 0, errno);
}

} // namespace

int main(int argc, char** argv) {
    std::printf("%%!PS-Adobe-3.0\n");
    // Its own input, by the name it was given: must stay readable.
    for (int index = 1; index < argc; ++index)
        if (std::strncmp(argv[index], "/dev/fd/", 8) == 0) {
            const int input = ::open(argv[index], O_RDONLY | O_CLOEXEC);
            tell("read-input", input >= 0, errno);
            if (input >= 0)
                ::close(input);
        }
    openFile("read-font", "HOSTILE_FONT", O_RDONLY);
    openFile("read-secret", "HOSTILE_SECRET", O_RDONLY);
    openFile("write-beside-secret", "HOSTILE_BESIDE", O_WRONLY | O_CREAT | O_EXCL);
    openFile("create-in-results", "HOSTILE_RESULT", O_WRONLY | O_CREAT | O_EXCL);
    connectTcp();
    connectUnix();
    startShell();
    signalParent();
    // One page, as the one-page PDF it is given: the result must pass Orvane's checks.
    std::printf("%%%%Page: 1 1\nshowpage\n%%%%EOF\n");
    return 0;
}
