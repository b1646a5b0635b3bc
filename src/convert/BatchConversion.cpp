#include "convert/BatchConversion.h"

#include <QPointer>

namespace orvane {

BatchConversion::BatchConversion(QString converter, QList<ConversionJob> jobs, QObject* parent)
    : QObject(parent), m_converter(std::move(converter)), m_jobs(std::move(jobs)) {}

BatchConversion::~BatchConversion() {
    for (FileConversion* conversion : std::as_const(m_active))
        conversion->stop();
}

void BatchConversion::start() {
    if (m_running || m_finished)
        return;
    m_running = true;
    scheduleStartMore();
}

// Each next file starts from the event loop, never from inside the previous one's end, so a
// thousand files that fail at once do not pile up on the stack.
void BatchConversion::scheduleStartMore() {
    if (m_startScheduled)
        return;
    m_startScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_startScheduled = false;
            startMore();
        },
        Qt::QueuedConnection);
}

// Whoever hears a signal or answers a question may stop the run or even delete it (a window that
// closes), so every step after one checks that the run is still there and still going.
void BatchConversion::startMore() {
    const QPointer<BatchConversion> alive(this);
    while (m_running && !m_stopped && m_active.size() < m_parallelJobs && m_next < total()) {
        startFile(m_next++);
        if (!alive)
            return;
    }
    finishIfDone();
}

void BatchConversion::startFile(int index) {
    const QPointer<BatchConversion> alive(this);
    const ConversionJob job = m_jobs.at(index);
    emit fileStarted(index);
    if (!alive || m_stopped)
        return;
    // The question may wait for the user, and the user may stop the run meanwhile.
    const QString password =
        job.askPassword && m_askPassword ? m_askPassword(job.source) : QString();
    if (!alive || m_stopped)
        return;
    auto* conversion = new FileConversion(m_converter, m_reports, this);
    m_active.append(conversion);
    connect(conversion, &FileConversion::finished, this,
            [this, conversion, index](Outcome outcome, const QString& reason) {
                fileEnded(conversion, index, outcome, reason);
            });
    conversion->start(job, password);
}

void BatchConversion::fileEnded(FileConversion* conversion, int index, Outcome outcome,
                                const QString& reason) {
    m_active.removeOne(conversion);
    conversion->deleteLater();
    if (outcome == Outcome::Converted)
        ++m_converted;
    const QPointer<BatchConversion> alive(this);
    emit fileFinished(index, outcome, reason);
    if (alive)
        scheduleStartMore();
}

void BatchConversion::stop() {
    if (!m_running || m_stopped)
        return;
    m_stopped = true;
    const QList<FileConversion*> active = std::exchange(m_active, {});
    for (FileConversion* conversion : active) {
        conversion->stop();
        conversion->deleteLater();
    }
    scheduleStartMore();
}

void BatchConversion::finishIfDone() {
    if (!m_running || !m_active.isEmpty())
        return;
    if (!m_stopped && m_next < total())
        return;
    m_running = false;
    m_finished = true;
    emit finished();
}

} // namespace orvane
