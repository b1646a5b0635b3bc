#pragma once

#include "base/ErrorReport.h"
#include "convert/OutputOptions.h"
#include "convert/WorkerTasks.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QThreadPool;

namespace orvane {

class ChildProcess;
class ConverterSandbox;
class ProcessPool;

// One file of a run: the PDF, where its result goes, and whether to ask for its password.
struct ConversionJob {
    QString source;
    // For EPS "name.eps", whose pages go to "name-N.eps".
    QString result;
    bool askPassword = false;
    // Set when the file must not be converted at all; it then ends with this reason.
    QString refusal = {};
    PostScriptOptions options = {};
    ExistingResults existing = ExistingResults::Replace;
    // The folders between this one and the result's are made when missing.
    QString createFoldersBelow = {};
};

// What one converter may take: a file that sends it into a loop or eats memory must not hold the
// run forever.
struct ConversionLimits {
    int seconds = 600;
    int memoryMiB = 2048;
    bool sandbox = true; // converters confined (ConverterSandbox); off only for diagnosis
};

// The line of a converter's error output that says why it failed: the first error it names
// ("Syntax Error: ...", "Command Line Error: ..."), else its first line that is not a warning, else
// its first line; control characters removed, at most a few hundred characters.
QString converterMessageFrom(const QByteArray& errorOutput);

enum class Outcome {
    Converted, // a complete result stands under the result path
    NoResult,  // no complete result; the reason says why
    Stopped,   // a stop came before it was done
    Skipped,   // its results are newer than the PDF, so they stay as they are
};

// The conversion of one PDF file. The converter reads the very file that was opened and checked
// here and writes into a temporary file made here, which replaces the result only when it is
// complete. Event-driven: start() returns at once and `finished` follows. The file's own work
// (opening, decrypting, counting) runs on a worker thread, which queues the converter itself; the
// converter runs in a lane of a process pool, which keeps its time limit and checks its result
// once it has ended. So the caller's thread never waits for a disk or a big PDF, and hears of the
// file only when there is news.
class FileConversion final : public QObject {
    Q_OBJECT
public:
    // Work runs on `workers` (the global pool when null), converters on `pool`.
    FileConversion(QString converter, ReportSink reports, ProcessPool* pool,
                   QThreadPool* workers = nullptr, QObject* parent = nullptr);
    ~FileConversion() override;

    void setLimits(const ConversionLimits& limits) { m_limits = limits; }
    // Shared by a run's conversions; none: the converter runs unconfined.
    void setSandbox(std::shared_ptr<const ConverterSandbox> sandbox) {
        m_sandbox = std::move(sandbox);
    }
    // The temporary result is made while the file is prepared, before its converter is queued,
    // rather than by the lane that starts the converter; set before start().
    void setOutputMadeEarly(bool early) { m_outputEarly = early; }
    // `password` is what the user typed for this file, empty for none.
    void start(const ConversionJob& job, const QString& password);
    // Ends the converter and removes its partial output; `finished` is not emitted.
    void stop();
    // The same, unless a result of the file is already taking its place: then the file goes on
    // to its end, `finished` tells it as it is, and this gives false. Whichever comes first, a
    // result is never placed for a file that was stopped.
    bool stopUnlessPlacing();
    bool isRunning() const { return m_running; }
    // Where the results of the file stand: one path, or one per page for EPS.
    const QStringList& results() const { return m_results; }
    // The pages of its results, as counted in them.
    int resultPages() const { return m_resultPages; }
    // For a file without a result, the first meaningful line its converter wrote to its error
    // output (e.g. "Syntax Error: Couldn't find trailer dictionary"); empty for none.
    const QString& converterMessage() const { return m_converterMessage; }
    // How long its converters ran, from each one's start to its end, in seconds.
    double converterSeconds() const { return double(m_converterNanoseconds) / 1e9; }
    // True while a converter works for this file or is about to start; its checks come after.
    bool holdsConverter() const { return m_running && !m_converterDone; }

    struct Work;

signals:
    // A converter for the file runs now (once a lane of the pool has taken it).
    void converterStarted();
    // The file's last converter has ended; its output is checked next, so whoever starts the
    // next file can do so first.
    void converterDone();
    // `reason` is the second line of the file's message when there is no result, empty otherwise.
    void finished(orvane::Outcome outcome, const QString& reason);

private:
    void taskDone();
    void launchConverter();
    void converterRuns();
    void converterEnded(int exitCode);
    // Takes the reason by value: it may live in the work that goes here.
    void finish(Outcome outcome, QString reason);

    QString m_converter;
    ReportSink m_reports;
    ConversionLimits m_limits;
    std::shared_ptr<const ConverterSandbox> m_sandbox;
    ChildProcess* m_process;
    WorkerTasks m_tasks;
    bool m_outputEarly = false;
    // Lent to one task at a time; dropped by a stop, while a task may still hold it.
    std::shared_ptr<Work> m_work;
    // Counts starts and stops, so a task of an earlier one is not taken up.
    quint64 m_generation = 0;
    QStringList m_results;
    int m_resultPages = 0;
    QString m_converterMessage;
    qint64 m_converterNanoseconds = 0;
    bool m_running = false;
    bool m_converterDone = false;
};

} // namespace orvane
