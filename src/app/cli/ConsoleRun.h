#pragma once

#include "convert/BatchConversion.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <utility>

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

// Tells the files of batch runs on the console as they start and end: the progress line on a
// terminal, a line per file elsewhere, every failure, and with --json an object per file on
// standard output. The runs it follows come one after another (a watched folder has many).
class ConsoleReport final : public QObject {
    Q_OBJECT
public:
    explicit ConsoleReport(ConsoleStyle style, QObject* parent = nullptr);
    ~ConsoleReport() override;

    const ConsoleStyle& style() const { return m_style; }
    // Tells the files of `run`, which has not started yet, in place of the run followed before.
    void follow(BatchConversion* run);
    // Per job of the run followed, the FOLDER argument it was found under (empty for a FILE
    // argument): its lines name the file from there down.
    void setRoots(QStringList roots) { m_roots = std::move(roots); }
    // A file that never made it into the run, told as a failure is (and with --json, as a record).
    void leftOut(const QString& path, const QString& reason);
    // The files told as failed, over every run followed.
    int failedCount() const { return m_failed; }

    // A whole line on standard error, the progress line kept below it.
    void writeLine(const QString& text);
    // Takes the progress line away until the next file starts.
    void clearLine();

private:
    void fileStarted(int index);
    void fileFinished(int index, Outcome outcome, const QString& reason);
    void writeJson(int index, Outcome outcome, const QString& reason);
    // The terminal's progress line: drawn, taken away for another line, and drawn again.
    void drawLine(const QString& text);
    // The file as its lines name it, with its result's name when that is not the PDF's own.
    QString shownName(int index, const QString& result) const;

    QPointer<BatchConversion> m_run;
    ConsoleStyle m_style;
    QStringList m_roots;
    QString m_line;
    int m_started = 0;
    int m_failed = 0;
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
    void setRoots(QStringList roots) { m_report->setRoots(std::move(roots)); }
    // A file that never made it into the run (an unreachable name, a FIFO): told at once, and it
    // counts as failed.
    void leftOut(const QString& path, const QString& reason);

    void start();
    // Asked from outside to end: converters end, partial results go, and the run ends with the
    // shell's code for death by that signal.
    void stopBySignal(int number);

signals:
    // 0: every file converted or skipped; 1: some failed; 128 + n: stopped by signal n.
    void ended(int exitCode);

private:
    void finished();

    BatchConversion* m_run;
    ConsoleReport* m_report;
    int m_leftOut = 0;
    int m_signal = 0;
    bool m_over = false;
};

} // namespace orvane
