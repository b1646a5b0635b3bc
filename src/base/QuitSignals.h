#pragma once

#include <QObject>

class QSocketNotifier;

namespace orvane {

// Puts right what a careless starter may hand this process, before anything else is opened:
// descriptors 0 to 2 closed (a PDF opened later would take their place, and a child would get
// it as its standard input or output), and SIGCHLD ignored (the kernel would then reap every
// converter itself, and its exit status would be lost). Also notes which signals were ignored,
// as `nohup` does for SIGHUP: those stay ignored for Orvane and its converters.
void settleInheritedState();
// True when `signalNumber` was ignored when settleInheritedState() ran.
bool wasIgnoredAtStart(int signalNumber);
// Ends this process by `signalNumber` with its default action, after Orvane's own clean-up, so
// that whoever started it (a shell loop) sees it end by that signal. Returns only when that
// signal does not end a process.
void endBySignal(int signalNumber);

// The signals that ask a program to end (SIGTERM from `kill` or a shutdown, SIGINT from Ctrl+C,
// SIGHUP at logout), turned into a Qt signal on the event loop, so the program can end its
// converters and remove their partial output before it goes. A signal that was ignored at the
// start stays ignored. Once one has come, a second ends the program at once. One per process.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    // Gives the signals back the actions they had before.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

signals:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace orvane
