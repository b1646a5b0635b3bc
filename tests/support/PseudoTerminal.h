#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace orvane::test {

// A program run on a terminal of its own, as someone at a keyboard runs it: a new pseudo-terminal
// is its controlling terminal and its standard input, output and error. The test types into it,
// reads what it shows, and looks at the terminal's settings after the program has gone.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    // Ends the program, if it still runs, and closes the terminal.
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // `environment` holds "NAME=value" entries, the program's whole environment.
    bool start(const QString& program, const QStringList& arguments,
               const QStringList& environment);
    pid_t pid() const { return m_pid; }

    // Everything the terminal showed so far.
    const QByteArray& shown() const { return m_shown; }
    // Reads until the terminal showed `text`; false when it did not within `milliseconds` or the
    // program ended first.
    bool waitForShown(const QByteArray& text, int milliseconds = 60000);
    // Sends keys as typed: "\r" is Enter, "\x03" Ctrl+C, "\x04" Ctrl+D.
    bool type(const QByteArray& keys);
    // Reads until the program ends: its exit code, 128 + n when signal n killed it, -1 when it
    // did not end within `milliseconds`.
    int waitForEnd(int milliseconds = 300000);
    // True when the terminal shows what is typed (ECHO is on).
    bool echoes() const;

private:
    // Reads what is there, waiting at most `milliseconds` for the first bytes.
    void readShown(int milliseconds);
    bool ended();

    int m_master = -1;
    int m_slave = -1;
    pid_t m_pid = -1;
    int m_status = -1;
    QByteArray m_shown;
};

} // namespace orvane::test
