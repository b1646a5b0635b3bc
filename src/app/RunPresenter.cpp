/*
 * Runs a batch conversion for the window and reports on it. start checks the choices, plans the
 * jobs and connects a BatchConversion to this presenter and to a RunProgress that weighs each
 * file. While the run goes, fileStarted, fileFinished and showProgress update the bar, the pointer
 * and the per-file lists, and finished builds the end message from those lists. m_run and m_work
 * exist only during a run; finished and abandon both clear them, reset the pointer and emit
 * runEnded. The user can silence failure boxes for the rest of a run, and their text is then held
 * back for the summary.
 */
#include "app/RunPresenter.h"

#include "app/ProgressBar.h"
#include "app/RunProgress.h"
#include "base/ErrorReport.h"
#include "base/Failure.h"
#include "base/ReportPlaces.h"
#include "base/Translations.h"
#include "convert/ConverterArguments.h"
#include "convert/ResultPath.h"
#include "fs/PathHelpers.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace orvane {

namespace {

// The application-wide pointer is one setting, not a stack: setting it twice and resetting it
// once leaves the default.
void setApplicationPointerHourglass() {
    // changeOverrideCursor replaces the top entry, so repeated calls while files run never grow
    // Qt's cursor stack.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void setApplicationPointerDefault() {
    // Pops every entry, so one call undoes any number of earlier pushes.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QString countsText(int converted, int total, int skipped = 0) {
    return convertedCounts(converted, total, skipped) + QLatin1Char('.');
}

// What each source weighs in the run's progress. Sizes are read for the files without a page
// count, and for a sample of the others to learn the bytes per page, not for all of them again.
QList<double> weightsOf(const QStringList& sources, QList<qint32> pages,
                        const PostScriptOptions& options) {
    constexpr qsizetype kSample = 64;
    const qsizetype count = sources.size();
    // Missing counts are padded with 0, which marks a file whose size must be read.
    pages.resize(count, 0);
    const qsizetype counted =
        std::count_if(pages.cbegin(), pages.cend(), [](qint32 n) { return n > 0; });
    // With more than 64 counted files, only every step-th one is measured: 640 counted files give
    // a step of 10, so 64 sizes are read.
    const qsizetype step = std::max<qsizetype>(1, counted / kSample);
    // -1 marks a size that was not read, whether left out by sampling or because the file is
    // missing.
    QList<qint64> sizes(count, -1);
    qsizetype seen = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const bool isCounted = pages.at(i) > 0;
        // seen advances only over counted files, so uncounted ones are always measured and never
        // shift the sample.
        if (isCounted && seen++ % step != 0)
            continue;
        const QFileInfo info(sources.at(i));
        if (info.exists())
            sizes[i] = info.size();
    }
    return workWeights(pages, sizes, options);
}

} // namespace

RunPresenter::RunPresenter(DialogContext boxes, ProgressBar& progress, QString converter,
                           QObject* parent)
    : QObject(parent), m_boxes(std::move(boxes)), m_progress(progress),
      m_converter(std::move(converter)), m_timeLeftAfterMs(RunProgress::kEstimateAfterMs),
      m_tasks(this) {}

RunPresenter::~RunPresenter() {
    // The window is going: nobody is left to tell.
    blockSignals(true);
    // Stops any run still going and schedules its deletion, without the runEnded signal reaching
    // anyone.
    abandon();
}

void RunPresenter::start(const RunChoices& choices) {
    Steps step(m_boxes.dialogs, m_boxes.owner, places::Convert);
    // A second start while a run goes is ignored.
    if (step.test(100, [&] { return isRunning(); }))
        return;
    if (!step.test(104, [&] { return choices.sources.size() >= 1; })) {
        step(152, [&] { m_boxes.say(tr("No files added.")); });
        return;
    }
    if (!step.test(106,
                   [&] { return IsFolder(choices.outputFolder) || choices.saveBesideSource; })) {
        step(150, [&] { m_boxes.say(tr("Folder does not exist. Please select another folder.")); });
        return;
    }
    // The output folder wins over beside-source when both are chosen; when neither is chosen, the
    // target is BareName.
    const SaveTarget target = choices.saveToOutputFolder ? SaveTarget::OutputFolder
                              : choices.saveBesideSource ? SaveTarget::BesideSource
                                                         : SaveTarget::BareName;
    RunPlan plan;
    step(136, [&] {
        plan = planRun(choices.sources, choices.roots, target, choices.outputFolder, choices.output,
                       choices.askPasswords);
    });
    // Which job indexes were given a numbered result name; fileFinished reads this.
    m_numbered = plan.numbered;
    QList<ConversionJob> jobs = std::move(plan.jobs);

    // Per-run lists and flags are reset here, so each run's summary covers only its own files.
    m_failures.clear();
    m_converterSaid = false;
    m_renamed.clear();
    m_skipped.clear();
    m_stopped.clear();
    m_quiet = false;
    m_heldBack = false;
    // finished compares the time since here with m_notifyAfterMs to decide on a desktop
    // notification.
    m_clock.start();
    // Parented to this presenter, so it is deleted with it even if the run never ends.
    m_run = new BatchConversion(m_converter, std::move(jobs), this);
    m_run->setReportSink(reportBoxes(m_boxes.dialogs, m_boxes.owner));
    m_run->setParallelJobs(choices.parallelJobs);
    m_run->setLimits(choices.limits);
    // Called by the run when a source needs a password; it answers with what the user typed in an
    // input box.
    m_run->setPasswordQuestion([this](const QString& source) { return askPassword(source); });
    m_work = new RunProgress(static_cast<int>(choices.sources.size()), this);
    m_work->setEstimateAfter(m_timeLeftAfterMs);
    connect(m_work, &RunProgress::changed, this, &RunPresenter::showProgress);
    // True only when the counts list has one positive count for every source; a shorter list takes
    // the background path.
    const bool allCounted =
        choices.pages.size() == choices.sources.size() &&
        std::all_of(choices.pages.cbegin(), choices.pages.cend(), [](qint32 n) { return n > 0; });
    if (allCounted) {
        // The usual case, as the list reads the counts as soon as rows come in: no size needed.
        m_work->setWeights(workWeights(choices.pages, {}, choices.output.postScript));
    } else {
        // Reading sizes of a long list on a slow disk would hold the window; the weights are
        // there long before the first file ends.
        auto weights = std::make_shared<QList<double>>();
        // The first lambda fills the shared list and the second hands it to the progress object;
        // the QPointer makes that hand-over do nothing once dropProgress has deleted m_work.
        m_tasks.run(
            [weights, sources = choices.sources, pages = choices.pages,
             options = choices.output.postScript] {
                *weights = weightsOf(sources, pages, options);
            },
            [weights, work = QPointer<RunProgress>(m_work)] {
                if (work)
                    work->setWeights(std::move(*weights));
            });
    }
    // First, so a row says how its file ended before a box about it waits for OK.
    emit runStarted();
    connect(m_run, &BatchConversion::fileStarted, this, &RunPresenter::fileStarted);
    connect(m_run, &BatchConversion::fileFinished, this, &RunPresenter::fileFinished);
    // As each file ends, in whatever order: the bar counts work done, not places in the list.
    connect(m_run, &BatchConversion::fileEnded, m_work, &RunProgress::fileEnded);
    connect(m_run, &BatchConversion::finished, this, &RunPresenter::finished);
    m_work->start();
    // The bar is set to zero and progressed(0) is emitted before any file can start.
    m_progress.setPercent(0);
    emit progressed(0);
    m_run->start();
}

void RunPresenter::fileStarted(int index) {
    Steps step(m_boxes.dialogs, m_boxes.owner, places::Convert);
    // index is the job's place in m_run->jobs(), the same list that fileFinished reads.
    const QString source = m_run->jobs().at(index).source;
    step(120, [&] { m_progress.setCaption(tr("Processing: ") + FileNameOfPath(source)); });
    // Each file's start sets the wait pointer, and fileFinished puts back the default.
    Steps(m_boxes.dialogs, m_boxes.owner,
          places::ConvertOneFile)(100, [] { setApplicationPointerHourglass(); });
}

void RunPresenter::showProgress() {
    // Between runs there is no progress object, so there is nothing to show.
    if (!m_work)
        return;
    const double fraction = m_work->fraction();
    // Only a changed percentage updates the bar and emits progressed; the time left is passed on
    // every call, and setTimeLeft ignores a text that has not changed.
    if (fraction * 100.0 != m_progress.percent()) {
        m_progress.setPercent(fraction * 100.0);
        emit progressed(fraction);
    }
    m_progress.setTimeLeft(RunProgress::timeLeftText(m_work->secondsLeft()));
}

void RunPresenter::dropProgress() {
    // Deleting the progress object also ends its connection to showProgress.
    delete m_work;
    m_work = nullptr;
    // An empty time left removes the dash and time part from the bar's text.
    m_progress.setTimeLeft({});
}

QString RunPresenter::askPassword(const QString& source) {
    QString password;
    Steps(m_boxes.dialogs, m_boxes.owner, places::ConvertOneFile)(106, [&] {
        password = m_boxes.dialogs.input(m_boxes.owner, tr("Input Password"),
                                         passwordPrompt(source), QString(), true);
    });
    return password;
}

void RunPresenter::fileFinished(int index, Outcome outcome, const QString& reason) {
    setApplicationPointerDefault();
    const ConversionJob& job = m_run->jobs().at(index);
    // value() gives false for an index it does not hold, so such a job is not listed as renamed.
    if (outcome == Outcome::Converted && m_numbered.value(index))
        m_renamed.append(job.source + QStringLiteral(" → ") + job.result);
    if (outcome == Outcome::Skipped)
        m_skipped.append(job.source);
    if (outcome == Outcome::Stopped)
        m_stopped.append(job.source);
    // Only NoResult goes further, to the failure list and possibly a box.
    if (outcome != Outcome::NoResult)
        return;
    const QString source = job.source;
    const QString said = m_run->converterMessageOf(index);
    m_converterSaid = m_converterSaid || !said.isEmpty();
    // Each failure entry is the source, then the indented reason, then any converter message on
    // its own indented line.
    m_failures.append(
        source + QStringLiteral("\n    ") + reason +
        (said.isEmpty() ? QString() : QStringLiteral("\n    ") + tr("pdftops said: %1").arg(said)));
    // Once the user has ticked the box, later failures are only held back for the summary.
    if (m_quiet) {
        m_heldBack = true;
        return;
    }
    // The QPointer tells whether this presenter still exists after the box closes, before m_quiet
    // is written.
    const QPointer<RunPresenter> alive(this);
    const bool ticked = m_boxes.dialogs.messageWithCheckBox(
        m_boxes.owner, m_boxes.title, noResultMessage(source, reason),
        translated("orvane::RunPresenter", kDontShowAgain));
    if (alive)
        m_quiet = ticked;
}

QString RunPresenter::summaryDetails() const {
    QStringList parts;
    // The failures are all there when some of them were never shown, or when the converter said
    // more about one than its box did.
    if (m_heldBack || m_converterSaid)
        parts.append(m_failures.join(QLatin1Char('\n')));
    if (!m_renamed.isEmpty())
        parts.append(tr("Saved under a numbered name, as an earlier file of the list "
                        "had the same result name:\n") +
                     m_renamed.join(QLatin1Char('\n')));
    if (!m_skipped.isEmpty())
        parts.append(tr("Skipped, as their results are newer than the PDF:\n") +
                     m_skipped.join(QLatin1Char('\n')));
    if (!m_stopped.isEmpty())
        parts.append(tr("Not converted, as the run was stopped:") + QLatin1Char('\n') +
                     m_stopped.join(QLatin1Char('\n')));
    // The counts line always comes after the lists, so the details end with the totals.
    parts.append(countsText(m_run->convertedCount(), m_run->total(), m_run->skippedCount()));
    // Shown when there is a failed or stopped row to convert again.
    if (!m_failures.isEmpty() || !m_stopped.isEmpty())
        parts.append(tr("The failed rows can be converted again from the list's menu (right-click "
                        "the list: Convert Failed Again)."));
    return parts.join(QStringLiteral("\n\n"));
}

void RunPresenter::finished() {
    // There is nothing to report when the run was already abandoned or finished.
    if (!m_run)
        return;
    Steps step(m_boxes.dialogs, m_boxes.owner, places::Convert);
    const bool stopped = m_run->wasStopped();
    const int converted = m_run->convertedCount();
    const int total = m_run->total();
    const int skipped = m_run->skippedCount();
    // There are details only when a list or flag holds more than the plain counts; otherwise the
    // end box is a single line.
    const QString details =
        m_heldBack || m_converterSaid || !m_renamed.isEmpty() || skipped > 0 || !m_stopped.isEmpty()
            ? summaryDetails()
            : QString();
    // The run is over before its end box: the window is idle again while the box is open.
    m_run->deleteLater();
    m_run = nullptr;
    dropProgress();
    setApplicationPointerDefault();
    emit runEnded();
    step(144, [&] { m_progress.setPercent(0); });
    step(146, [&] { m_progress.setCaption(tr("Progress Bar")); });

    // A stopped run gives its counts in the box; a complete one just says "Done.", and any details
    // carry the counts.
    const QString text =
        stopped ? tr("Stopped. ") + countsText(converted, total, skipped) : tr("Done.");
    // A notification goes out only when the run took longer than m_notifyAfterMs and the window is
    // not active, and it always includes the counts.
    if (m_clock.elapsed() > m_notifyAfterMs && m_boxes.owner && !m_boxes.owner->isActiveWindow())
        m_boxes.dialogs.notify(
            m_boxes.title, stopped ? text : tr("Done. ") + countsText(converted, total, skipped));
    step(148, [&] {
        if (details.isEmpty())
            m_boxes.say(text);
        else
            m_boxes.dialogs.messageWithDetails(m_boxes.owner, m_boxes.title, text, details);
    });
}

void RunPresenter::stop() {
    if (m_run)
        m_run->stop();
}

void RunPresenter::abandon() {
    if (!m_run)
        return;
    BatchConversion* run = m_run;
    m_run = nullptr;
    // Disconnected first, so stopping sends no fileFinished or finished to this presenter.
    run->disconnect(this);
    run->stop();
    // Later: the run may be the caller of whatever closed the window.
    run->deleteLater();
    dropProgress();
    setApplicationPointerDefault();
    emit runEnded();
}

} // namespace orvane
