#pragma once

#include "base/ErrorReport.h"
#include "convert/FileConversion.h"
#include "convert/WorkerTasks.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvane {

class ConverterSandbox;
class ProcessPool;

// How many files a run converted, as one sentence without its full stop: "3 of 4 files converted,
// 1 skipped, 1 failed". Without a total (-1), "3 converted, ..."; a failed count of -1 is left
// out, as are counts of 0.
QString convertedCounts(int converted, int total, int skipped, int failed = -1);

// A batch run over a list of jobs, observed through signals and stopped at any time. It knows
// nothing of windows: the window, the command line and the tests drive it alike. Jobs may be added
// to the end of the list while it runs (a watched folder's new files), until it has ended them all.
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
    // Adds jobs to the end of the list, before the start or while the run goes on; false, with
    // nothing added, once it takes no more (see takesJobs). Added while it runs, they start as
    // converters come free, after the files that wait already; with several at once, the largest
    // of them first. Their ends are told as every file's are.
    bool addJobs(const QList<ConversionJob>& jobs);
    // Until the run has ended all its files and is writing them to disk, or was stopped.
    bool takesJobs() const { return !m_stopped && !m_syncing && !m_finished; }
    // Ends every running converter, removes its partial output, starts no more files, tells the
    // ends it already has, and then finishes the run.
    void stop();

    const QList<ConversionJob>& jobs() const { return m_jobs; }
    int total() const { return static_cast<int>(m_jobs.size()); }
    int convertedCount() const { return m_converted; }
    int skippedCount() const { return m_skipped; }
    // Where a finished file's results stand (one per page for EPS, skipped ones included).
    QStringList resultsOf(int index) const { return m_results.value(index).paths; }
    // The pages of a finished file's results, as counted in them; 0 for none.
    int pagesOf(int index) const { return m_results.value(index).pages; }
    // How long a finished file's converters ran, from the first one's start to the last one's
    // end; 0 for a file that needed none.
    double secondsOf(int index) const { return m_results.value(index).seconds; }
    // What its converter said of a file without a result; empty for none.
    QString converterMessageOf(int index) const { return m_results.value(index).converterMessage; }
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
    // A file is done; `reason` says why it gave no result. Told in list order. Files that a stop
    // left unconverted end as Outcome::Stopped.
    void fileFinished(int index, orvane::Outcome outcome, const QString& reason);
    // The run is over: every file done, or stopped, and its results written to disk.
    void finished();

private:
    struct Result {
        bool started = false; // fileStarted told
        bool converterRan = false;
        bool ended = false; // its conversion is over
        bool done = false;  // fileEnded told
        Outcome outcome = Outcome::NoResult;
        QString reason;
        QStringList paths;
        QString converterMessage;
        int pages = 0;
        double seconds = 0;
    };
    struct Active {
        FileConversion* conversion;
        int index;
    };

    // Puts the jobs from `first` on into the order in which files start.
    void queueJobs(int first);
    void startMore();
    // Whether one more file may be started now. The one place that tells one at a time from
    // several at once.
    bool mayStartAnother() const;
    void holdConverters(bool held);
    // Tells fileStarted once per file; false when a listener deleted the run. One at a time, a
    // file's start waits until the file before it has ended.
    bool tellStarted(int index);
    void startFile(int index);
    // `conversion` is null for a job refused before any converter ran.
    void conversionEnded(FileConversion* conversion, int index, Outcome outcome,
                         const QString& reason);
    // One at a time: tells the ends that may be told, and the starts they held back, in order.
    void tellEnded();
    // Tells fileEnded and progress for a file; false when a listener deleted the run.
    bool tellFileEnded(int index);
    void tellEnds();
    void scheduleStartMore();
    void finishIfDone();
    void syncAndFinish();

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
    // Position in m_order of the first file whose fileEnded has not been told (one at a time).
    int m_nextToEnd = 0;
    // The first file whose end has not been told yet.
    int m_nextToTell = 0;
    int m_converted = 0;
    int m_skipped = 0;
    int m_done = 0;
    QList<Active> m_active;
    // Starts every converter of the run, in the order the files started.
    ProcessPool* m_pool = nullptr;
    std::shared_ptr<const ConverterSandbox> m_sandbox;
    WorkerTasks m_tasks;
    bool m_oneAtATime = true;
    bool m_running = false;
    bool m_stopped = false;
    bool m_startScheduled = false;
    bool m_syncing = false;
    bool m_flushing = false;
    bool m_finished = false;
    bool m_asking = false;  // a password question is open
    bool m_telling = false; // a listener is busy with a file's end
};

} // namespace orvane
