#pragma once

#include "base/ErrorReport.h"
#include "convert/FileConversion.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvane {

class ProcessPool;

// A batch run over a list of jobs fixed at its start, observed through signals and stopped at any
// time. It knows nothing of windows: the window, the command line and the tests drive it alike.
//
// Several converters may run at once; then the largest files start first, so that a long one does
// not run alone at the end. Whatever the order of the work, each file's end is told in list order,
// and while a listener is still busy with one (a box waiting for OK), no new converter starts.
class BatchConversion final : public QObject {
    Q_OBJECT
public:
    // Asked for the password of a file whose job says so; the empty text for none.
    using PasswordQuestion = std::function<QString(const QString& source)>;

    BatchConversion(QString converter, QList<ConversionJob> jobs, QObject* parent = nullptr);
    ~BatchConversion() override;

    void setPasswordQuestion(PasswordQuestion question) { m_askPassword = std::move(question); }
    void setReportSink(ReportSink reports) { m_reports = std::move(reports); }
    // How many converters may run at once; set before start().
    void setParallelJobs(int jobs) { m_parallelJobs = std::max(1, jobs); }
    void setLimits(const ConversionLimits& limits) { m_limits = limits; }
    int parallelJobs() const { return m_parallelJobs; }

    // Starts the run from the event loop; returns at once.
    void start();
    // Ends every running converter, removes its partial output, starts no more files, tells the
    // ends it already has, and then finishes the run.
    void stop();

    const QList<ConversionJob>& jobs() const { return m_jobs; }
    int total() const { return static_cast<int>(m_jobs.size()); }
    int convertedCount() const { return m_converted; }
    int skippedCount() const { return m_skipped; }
    // Where a finished file's results stand (one per page for EPS, skipped ones included).
    QStringList resultsOf(int index) const { return m_results.value(index).paths; }
    int doneCount() const { return m_done; }
    bool isRunning() const { return m_running; }
    bool wasStopped() const { return m_stopped; }

signals:
    // A file's turn has come: its converter runs (with several at once, once it has left the
    // queue), its password is about to be asked, or it ends without a converter.
    void fileStarted(int index);
    // File `index` has ended, as it happened; its end is told in list order by fileFinished.
    void fileEnded(int index);
    // A converter has ended; `done` files of the run have, in whatever order.
    void progress(int done, int total);
    // A file is done; `reason` says why it gave no result. Told in list order.
    void fileFinished(int index, orvane::Outcome outcome, const QString& reason);
    // The run is over: every file done, or stopped.
    void finished();

private:
    struct Result {
        bool started = false; // fileStarted told
        bool done = false;
        Outcome outcome = Outcome::NoResult;
        QString reason;
        QStringList paths;
    };

    void startMore();
    void schedulePrepare();
    void prepareNext();
    void launchPrepared();
    FileConversion* newConversion(int index);
    // Converters running or about to; a file whose output is being checked holds none.
    int convertersHeld() const;
    // Files opened and queued for a converter, or converting. With several converters the
    // queue holds as many again as run, so a freed one has the next file at hand.
    int filesInFlight() const;
    void holdConverters(bool held);
    // Tells fileStarted once per file; false when a listener deleted the run.
    bool tellStarted(int index);
    void startFile(int index);
    // `conversion` is null for a job refused before any converter ran.
    void conversionEnded(FileConversion* conversion, int index, Outcome outcome,
                         const QString& reason);
    void tellEnds();
    void scheduleStartMore();
    void finishIfDone();

    QString m_converter;
    QList<ConversionJob> m_jobs;
    PasswordQuestion m_askPassword;
    ReportSink m_reports;
    int m_parallelJobs = 1;
    ConversionLimits m_limits;
    // The order in which files start; m_next counts into it.
    QList<int> m_order;
    int m_next = 0;
    QList<Result> m_results;
    // The first file whose end has not been told yet.
    int m_nextToTell = 0;
    int m_converted = 0;
    int m_skipped = 0;
    int m_done = 0;
    QList<FileConversion*> m_active;
    // Starts the converters when several run at once.
    ProcessPool* m_pool = nullptr;
    // One at a time: the next file, prepared while the one before converts; in no other list.
    FileConversion* m_prepared = nullptr;
    int m_preparedIndex = -1;
    // It ended before its turn (it could not be prepared): told when its turn comes.
    bool m_preparedEnded = false;
    Outcome m_preparedOutcome = Outcome::NoResult;
    QString m_preparedReason;
    bool m_running = false;
    bool m_stopped = false;
    bool m_startScheduled = false;
    bool m_prepareScheduled = false;
    bool m_finished = false;
    bool m_asking = false;  // a password question is open
    bool m_telling = false; // a listener is busy with a file's end
};

} // namespace orvane
