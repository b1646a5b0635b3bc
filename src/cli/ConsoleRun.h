#pragma once

#include "convert/BatchConversion.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

namespace orvane {

// How a run talks on the console.
struct ConsoleStyle {
    // One object per file on standard output.
    bool json = false;
    // No progress and no summary; failures are still told.
    bool quiet = false;
    // Standard error is a terminal: one progress line redrawn in place, at most `columns` wide.
    bool terminal = false;
    int columns = 0;
};

// Drives a batch run for the command line: tells each file's end on standard error (and as JSON
// on standard output) and, at the end, the exit code.
class ConsoleRun final : public QObject {
    Q_OBJECT
public:
    ConsoleRun(QString converter, QList<ConversionJob> jobs, ConsoleStyle style,
               QObject* parent = nullptr);
    ~ConsoleRun() override;

    BatchConversion& batch() { return *m_run; }
    // Files that never made it into the run (e.g. unreachable names): they count as failed.
    void setFailedBefore(int count) { m_failedBefore = count; }

    void start();
    // Asked from outside to end: converters end, partial results go, and the run ends with the
    // shell's code for death by that signal.
    void stopBySignal(int number);

signals:
    // 0: every file converted or skipped; 1: some failed; 128 + n: stopped by signal n.
    void ended(int exitCode);

private:
    void fileStarted(int index);
    void fileFinished(int index, Outcome outcome, const QString& reason);
    void finished();
    void writeJson(int index, Outcome outcome, const QString& reason);
    // The terminal's progress line: drawn, taken away for another line, and drawn again.
    void drawLine(const QString& text);
    void clearLine();
    // A whole line on standard error, the progress line kept below it.
    void writeLine(const QString& text);

    BatchConversion* m_run;
    ConsoleStyle m_style;
    QList<QElapsedTimer> m_clocks;
    // Each file's time from its start to its end, known before its end is told.
    QList<double> m_seconds;
    QString m_line;
    int m_started = 0;
    int m_failed = 0;
    int m_failedBefore = 0;
    int m_signal = 0;
    bool m_over = false;
};

} // namespace orvane
