#pragma once

#include "base/Dialogs.h"
#include "convert/BatchConversion.h"
#include "convert/RunPlan.h"
#include "convert/WorkerTasks.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace orvane {

class ProgressBar;
class RunProgress;

// What the user chose for a run, read once when it starts.
struct RunChoices {
    QStringList sources;
    bool askPasswords = false;
    bool saveToOutputFolder = true;
    bool saveBesideSource = false;
    QString outputFolder;
    // Per source, the folder it was added from; empty for a file added by itself.
    QStringList roots;
    // Per source, its page count as the list read it; 0 or less where none is known.
    QList<qint32> pages;
    OutputOptions output;
    int parallelJobs = 1;
    ConversionLimits limits;
};

// Starts a conversion run from the window's choices and shows what it says: the progress bar,
// the pointer, a box for each file that gave no result (until the user ticks "Don't show this
// again during this run"), and the end box with its counts. No file of a run writes over another
// one's result or over a file of the list: see planResults().
class RunPresenter final : public QObject {
    Q_OBJECT
public:
    static inline const QString kDontShowAgain = QStringLiteral(
        QT_TRANSLATE_NOOP("orvane::RunPresenter", "Don't show this again during this run"));

    RunPresenter(DialogContext boxes, ProgressBar& progress, QString converter,
                 QObject* parent = nullptr);
    ~RunPresenter() override;

    // Checks that there is something to convert and somewhere to put it, then starts the run.
    void start(const RunChoices& choices);
    // Stops the running run; its end box follows.
    void stop();
    // Ends the run at once without another box: the window is closing.
    void abandon();
    bool isRunning() const { return m_run != nullptr; }
    // The run under way, null when none is.
    BatchConversion* run() const { return m_run; }

    // A run that took longer than this and ends while the window is not active is also told on
    // the desktop.
    void setNotifyAfter(qint64 milliseconds) { m_notifyAfterMs = milliseconds; }
    // How long a run goes before its caption says how long is left.
    void setTimeLeftAfter(qint64 milliseconds) { m_timeLeftAfterMs = milliseconds; }
    // The caption of its boxes, known once the window has loaded.
    void setTitle(const QString& title) { m_boxes.title = title; }

signals:
    // A run is made and about to start; a listener may follow its signals, and hears them before
    // this presenter does.
    void runStarted();
    // The share of the run's work done, 0 to 1, as the bar shows it.
    void progressed(double fraction);
    void runEnded();

private:
    void fileStarted(int index);
    void showProgress();
    // Forgets the run's progress; the bar goes back to rest by itself.
    void dropProgress();
    void fileFinished(int index, Outcome outcome, const QString& reason);
    void finished();
    QString askPassword(const QString& source);
    QString summaryDetails() const;

    DialogContext m_boxes;
    ProgressBar& m_progress;
    QString m_converter;
    qint64 m_notifyAfterMs = 20000;
    qint64 m_timeLeftAfterMs;
    QPointer<BatchConversion> m_run;
    RunProgress* m_work = nullptr;
    // Weighs the files of a run away from the window.
    WorkerTasks m_tasks;
    QElapsedTimer m_clock;
    // Every file of the run that gave no result, with its reason, in list order.
    QStringList m_failures;
    // Per job, whether its result got a number because an earlier file took the plain name.
    QList<bool> m_numbered;
    // Every file whose result was saved under a numbered name, in list order.
    QStringList m_renamed;
    // Every file skipped because its result is newer, in list order.
    QStringList m_skipped;
    // Files a stop left unconverted.
    QStringList m_stopped;
    bool m_quiet = false;
    bool m_heldBack = false;
    // A failed file's converter said why, in words the box does not show.
    bool m_converterSaid = false;
};

} // namespace orvane
