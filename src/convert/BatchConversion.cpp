#include "convert/BatchConversion.h"

#include "convert/ProcessRunner.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <numeric>

namespace orvane {

namespace {

// A cheap stand-in for the work a file will take.
qint64 sizeOf(const QString& path) {
    return QFileInfo(path).size();
}

} // namespace

BatchConversion::BatchConversion(QString converter, QList<ConversionJob> jobs, QObject* parent)
    : QObject(parent), m_converter(std::move(converter)), m_jobs(std::move(jobs)),
      m_results(m_jobs.size()) {}

BatchConversion::~BatchConversion() {
    for (FileConversion* conversion : std::as_const(m_active))
        conversion->stop();
    if (m_prepared)
        m_prepared->stop();
}

void BatchConversion::start() {
    if (m_running || m_finished)
        return;
    m_running = true;
    m_order.resize(m_jobs.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    if (m_parallelJobs > 1) {
        QList<qint64> sizes;
        sizes.reserve(m_jobs.size());
        for (const ConversionJob& job : std::as_const(m_jobs))
            sizes.append(sizeOf(job.source));
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&](int a, int b) { return sizes[a] > sizes[b]; });
        m_pool = new ProcessPool(m_parallelJobs, this);
    }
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
    // A listener busy with a file's end holds the run: what it shows stays the latest news.
    if (m_telling || m_asking)
        return;
    const QPointer<BatchConversion> alive(this);
    while (m_running && !m_stopped && convertersHeld() < filesInFlight()) {
        if (m_prepared)
            launchPrepared();
        else if (m_next < total())
            startFile(m_order.at(m_next++));
        else
            break;
        if (!alive)
            return;
    }
    finishIfDone();
    if (alive)
        schedulePrepare();
}

// One at a time, the next file is opened, checked and given its temporary result while the
// converter before it works, so that its converter starts the moment the file before is over.
void BatchConversion::schedulePrepare() {
    if (m_prepareScheduled || m_parallelJobs != 1 || m_prepared)
        return;
    m_prepareScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_prepareScheduled = false;
            prepareNext();
        },
        Qt::QueuedConnection);
}

void BatchConversion::prepareNext() {
    if (!m_running || m_stopped || m_prepared || m_telling || m_asking || m_active.isEmpty() ||
        m_next >= total())
        return;
    const int index = m_order.at(m_next);
    const ConversionJob& job = m_jobs.at(index);
    // Only a file whose preparing cannot depend on the one before: no question to ask, no
    // result that the file before may make or take the name of.
    if (!job.refusal.isEmpty() || (job.askPassword && m_askPassword) ||
        job.existing != ExistingResults::Replace || job.options.eps)
        return;
    ++m_next;
    m_prepared = newConversion(index);
    m_preparedIndex = index;
    m_prepared->prepare(job, QString());
}

void BatchConversion::launchPrepared() {
    FileConversion* conversion = std::exchange(m_prepared, nullptr);
    const int index = std::exchange(m_preparedIndex, -1);
    m_active.append(conversion);
    if (!tellStarted(index) || m_stopped)
        return;
    if (std::exchange(m_preparedEnded, false)) {
        // It could not be prepared; its end is told now, in its turn.
        conversionEnded(conversion, index, m_preparedOutcome, m_preparedReason);
        return;
    }
    conversion->launch();
}

int BatchConversion::convertersHeld() const {
    // One at a time, a file is over before the next begins, as it always was.
    if (m_parallelJobs == 1)
        return int(m_active.size());
    return int(std::count_if(m_active.begin(), m_active.end(),
                             [](const FileConversion* c) { return c->holdsConverter(); }));
}

int BatchConversion::filesInFlight() const {
    return m_pool ? 2 * m_parallelJobs : m_parallelJobs;
}

// While a listener waits for the user, converters that run may end, but none starts.
void BatchConversion::holdConverters(bool held) {
    if (m_pool)
        m_pool->setHeld(held);
}

bool BatchConversion::tellStarted(int index) {
    if (std::exchange(m_results[index].started, true))
        return true;
    const QPointer<BatchConversion> alive(this);
    emit fileStarted(index);
    return bool(alive);
}

void BatchConversion::startFile(int index) {
    const QPointer<BatchConversion> alive(this);
    const ConversionJob job = m_jobs.at(index);
    const bool asking = job.askPassword && m_askPassword;
    // A queued file's turn comes when its converter runs.
    if (!m_pool || asking || !job.refusal.isEmpty())
        if (!tellStarted(index) || m_stopped)
            return;
    if (!job.refusal.isEmpty()) {
        conversionEnded(nullptr, index, Outcome::NoResult, job.refusal);
        return;
    }
    QString password;
    if (asking) {
        // Ends that arrive while the user types wait, so no box opens over the question.
        m_asking = true;
        holdConverters(true);
        password = m_askPassword(job.source);
        if (!alive)
            return;
        m_asking = false;
        holdConverters(false);
        tellEnds();
        if (!alive || m_stopped)
            return;
    }
    FileConversion* conversion = newConversion(index);
    m_active.append(conversion);
    conversion->start(job, password);
}

FileConversion* BatchConversion::newConversion(int index) {
    auto* conversion = new FileConversion(m_converter, m_reports, this);
    conversion->setLimits(m_limits);
    conversion->setProcessPool(m_pool);
    connect(conversion, &FileConversion::converterStarted, this,
            [this, index] { tellStarted(index); });
    connect(conversion, &FileConversion::converterDone, this, &BatchConversion::scheduleStartMore);
    connect(conversion, &FileConversion::finished, this,
            [this, conversion, index](Outcome outcome, const QString& reason) {
                if (conversion == m_prepared) {
                    m_preparedEnded = true;
                    m_preparedOutcome = outcome;
                    m_preparedReason = reason;
                    return;
                }
                conversionEnded(conversion, index, outcome, reason);
            });
    return conversion;
}

void BatchConversion::conversionEnded(FileConversion* conversion, int index, Outcome outcome,
                                      const QString& reason) {
    // One that needed no converter (skipped, refused) has its turn now.
    if (!tellStarted(index))
        return;
    QStringList paths;
    if (conversion) {
        paths = conversion->results();
        m_active.removeOne(conversion);
        conversion->deleteLater();
    }
    if (outcome == Outcome::Converted)
        ++m_converted;
    if (outcome == Outcome::Skipped)
        ++m_skipped;
    ++m_done;
    m_results[index] = {true, true, outcome, reason, paths};
    const QPointer<BatchConversion> alive(this);
    emit fileEnded(index);
    if (!alive)
        return;
    emit progress(m_done, total());
    if (!alive)
        return;
    tellEnds();
    if (alive)
        scheduleStartMore();
}

void BatchConversion::tellEnds() {
    if (m_telling || m_asking)
        return;
    const QPointer<BatchConversion> alive(this);
    m_telling = true;
    while (m_nextToTell < total()) {
        const Result& result = m_results.at(m_nextToTell);
        if (!result.done) {
            if (!m_stopped)
                break; // the ends after it wait for it
            // Once stopped, a file that never ended has nothing to tell.
            ++m_nextToTell;
            continue;
        }
        const int index = m_nextToTell++;
        // Only a failure may open a box that waits.
        const bool mayWait = result.outcome == Outcome::NoResult;
        if (mayWait)
            holdConverters(true);
        emit fileFinished(index, result.outcome, result.reason);
        if (!alive)
            return;
        if (mayWait)
            holdConverters(false);
    }
    m_telling = false;
    scheduleStartMore();
}

void BatchConversion::stop() {
    if (!m_running || m_stopped)
        return;
    m_stopped = true;
    QList<FileConversion*> active = std::exchange(m_active, {});
    if (m_prepared)
        active.append(std::exchange(m_prepared, nullptr));
    m_preparedIndex = -1;
    m_preparedEnded = false;
    for (FileConversion* conversion : active) {
        conversion->stop();
        conversion->deleteLater();
    }
    scheduleStartMore();
}

void BatchConversion::finishIfDone() {
    if (!m_running || !m_active.isEmpty() || m_prepared || m_telling || m_asking)
        return;
    if (!m_stopped && (m_next < total() || m_nextToTell < total()))
        return;
    if (m_stopped && m_nextToTell < total()) {
        // Tell what ended before the stop, then finish.
        tellEnds();
        if (m_telling || m_nextToTell < total())
            return;
    }
    m_running = false;
    m_finished = true;
    emit finished();
}

} // namespace orvane
