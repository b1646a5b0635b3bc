#include "app/RunPresenter.h"

#include "app/ProgressBar.h"
#include "base/ErrorReport.h"
#include "base/Failure.h"
#include "base/ReportPlaces.h"
#include "base/Translations.h"
#include "convert/ConverterArguments.h"
#include "convert/ResultPath.h"
#include "fs/PathHelpers.h"

#include <QApplication>
#include <QWidget>

namespace orvane {

namespace {

// The application-wide pointer is one setting, not a stack: setting it twice and resetting it
// once leaves the default.
void setApplicationPointerHourglass() {
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void setApplicationPointerDefault() {
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QString countsText(int converted, int total, int skipped = 0) {
    return convertedCounts(converted, total, skipped) + QLatin1Char('.');
}

} // namespace

RunPresenter::RunPresenter(DialogContext boxes, ProgressBar& progress, QString converter,
                           QObject* parent)
    : QObject(parent), m_boxes(std::move(boxes)), m_progress(progress),
      m_converter(std::move(converter)) {}

RunPresenter::~RunPresenter() {
    // The window is going: nobody is left to tell.
    blockSignals(true);
    abandon();
}

void RunPresenter::start(const RunChoices& choices) {
    Steps step(m_boxes.dialogs, m_boxes.owner, places::Convert);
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
    const SaveTarget target = choices.saveToOutputFolder ? SaveTarget::OutputFolder
                              : choices.saveBesideSource ? SaveTarget::BesideSource
                                                         : SaveTarget::BareName;
    RunPlan plan;
    step(136, [&] {
        plan = planRun(choices.sources, choices.roots, target, choices.outputFolder, choices.output,
                       choices.askPasswords);
    });
    m_numbered = plan.numbered;
    QList<ConversionJob> jobs = std::move(plan.jobs);

    m_failures.clear();
    m_converterSaid = false;
    m_renamed.clear();
    m_skipped.clear();
    m_stopped.clear();
    m_quiet = false;
    m_heldBack = false;
    m_clock.start();
    m_run = new BatchConversion(m_converter, std::move(jobs), this);
    m_run->setReportSink(reportBoxes(m_boxes.dialogs, m_boxes.owner));
    m_run->setParallelJobs(choices.parallelJobs);
    m_run->setLimits(choices.limits);
    m_run->setPasswordQuestion([this](const QString& source) { return askPassword(source); });
    // First, so a row says how its file ended before a box about it waits for OK.
    emit runStarted();
    connect(m_run, &BatchConversion::fileStarted, this, &RunPresenter::fileStarted);
    connect(m_run, &BatchConversion::fileFinished, this, &RunPresenter::fileFinished);
    connect(m_run, &BatchConversion::progress, this, &RunPresenter::progressed);
    connect(m_run, &BatchConversion::finished, this, &RunPresenter::finished);
    m_run->start();
}

void RunPresenter::fileStarted(int index) {
    Steps step(m_boxes.dialogs, m_boxes.owner, places::Convert);
    const QString source = m_run->jobs().at(index).source;
    // One at a time, the bar shows the file's place in the list as it starts; with several at
    // once it counts the files done.
    if (m_run->parallelJobs() == 1)
        step(116, [&] { m_progress.setPercent(divide(index + 1, m_run->total()) * 100.0); });
    step(120, [&] { m_progress.setCaption(tr("Processing: ") + FileNameOfPath(source)); });
    Steps(m_boxes.dialogs, m_boxes.owner,
          places::ConvertOneFile)(100, [] { setApplicationPointerHourglass(); });
}

void RunPresenter::progressed(int done, int total) {
    if (m_run && m_run->parallelJobs() > 1)
        m_progress.setPercent(divide(done, total) * 100.0);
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
    if (outcome == Outcome::Converted && m_numbered.value(index))
        m_renamed.append(job.source + QStringLiteral(" → ") + job.result);
    if (outcome == Outcome::Skipped)
        m_skipped.append(job.source);
    if (outcome == Outcome::Stopped)
        m_stopped.append(job.source);
    if (outcome != Outcome::NoResult)
        return;
    const QString source = job.source;
    const QString said = m_run->converterMessageOf(index);
    m_converterSaid = m_converterSaid || !said.isEmpty();
    m_failures.append(
        source + QStringLiteral("\n    ") + reason +
        (said.isEmpty() ? QString() : QStringLiteral("\n    ") + tr("pdftops said: %1").arg(said)));
    if (m_quiet) {
        m_heldBack = true;
        return;
    }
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
    parts.append(countsText(m_run->convertedCount(), m_run->total(), m_run->skippedCount()));
    if (!m_failures.isEmpty() || !m_stopped.isEmpty())
        parts.append(tr("The failed rows can be converted again from the list's menu (right-click "
                        "the list: Convert Failed Again)."));
    return parts.join(QStringLiteral("\n\n"));
}

void RunPresenter::finished() {
    if (!m_run)
        return;
    Steps step(m_boxes.dialogs, m_boxes.owner, places::Convert);
    const bool stopped = m_run->wasStopped();
    const int converted = m_run->convertedCount();
    const int total = m_run->total();
    const int skipped = m_run->skippedCount();
    const QString details =
        m_heldBack || m_converterSaid || !m_renamed.isEmpty() || skipped > 0 || !m_stopped.isEmpty()
            ? summaryDetails()
            : QString();
    // The run is over before its end box: the window is idle again while the box is open.
    m_run->deleteLater();
    m_run = nullptr;
    setApplicationPointerDefault();
    emit runEnded();
    step(144, [&] { m_progress.setPercent(0); });
    step(146, [&] { m_progress.setCaption(tr("Progress Bar")); });

    const QString text =
        stopped ? tr("Stopped. ") + countsText(converted, total, skipped) : tr("Done.");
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
    run->disconnect(this);
    run->stop();
    // Later: the run may be the caller of whatever closed the window.
    run->deleteLater();
    setApplicationPointerDefault();
    emit runEnded();
}

} // namespace orvane
