#pragma once

#include "base/ErrorReport.h"
#include "convert/FileConversion.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace orvane {

// A batch run over a list of jobs fixed at its start, observed through signals and stopped at any
// time. It knows nothing of windows: the window, the command line and the tests drive it alike.
class BatchConversion final : public QObject {
    Q_OBJECT
public:
    // Asked for the password of a file whose job says so; the empty text for none.
    using PasswordQuestion = std::function<QString(const QString& source)>;

    BatchConversion(QString converter, QList<ConversionJob> jobs, QObject* parent = nullptr);
    ~BatchConversion() override;

    void setPasswordQuestion(PasswordQuestion question) { m_askPassword = std::move(question); }
    void setReportSink(ReportSink reports) { m_reports = std::move(reports); }
    // How many converters may run at once.
    void setParallelJobs(int jobs) { m_parallelJobs = std::max(1, jobs); }

    // Starts the run from the event loop; returns at once.
    void start();
    // Ends every running converter, removes its partial output, starts no more files, and then
    // finishes the run.
    void stop();

    const QList<ConversionJob>& jobs() const { return m_jobs; }
    int total() const { return static_cast<int>(m_jobs.size()); }
    int convertedCount() const { return m_converted; }
    bool isRunning() const { return m_running; }
    bool wasStopped() const { return m_stopped; }

signals:
    // A file's turn has come (before its password is asked).
    void fileStarted(int index);
    // A file is done; `reason` says why it gave no result.
    void fileFinished(int index, orvane::Outcome outcome, const QString& reason);
    // The run is over: every file done, or stopped.
    void finished();

private:
    void startMore();
    void startFile(int index);
    void fileEnded(FileConversion* conversion, int index, Outcome outcome, const QString& reason);
    void scheduleStartMore();
    void finishIfDone();

    QString m_converter;
    QList<ConversionJob> m_jobs;
    PasswordQuestion m_askPassword;
    ReportSink m_reports;
    int m_parallelJobs = 1;
    int m_next = 0;
    int m_converted = 0;
    QList<FileConversion*> m_active;
    bool m_running = false;
    bool m_stopped = false;
    bool m_startScheduled = false;
    bool m_finished = false;
};

} // namespace orvane
