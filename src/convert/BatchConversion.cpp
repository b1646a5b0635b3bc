#include "convert/BatchConversion.h"

#include "convert/ConverterSandbox.h"
#include "convert/ProcessRunner.h"
#include "convert/StagedOutput.h"
#include "fs/PathHelpers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace orvane {

namespace {

// A cheap stand-in for the work a file will take.
qint64 sizeOf(const QString& path) {
    return QFileInfo(path).size();
}

} // namespace

QString convertedCounts(int converted, int total, int skipped, int failed) {
    QString counts =
        total >= 0 ? QCoreApplication::translate("BatchConversion", "%1 of %2 files converted")
                         .arg(converted)
                         .arg(total)
                   : QCoreApplication::translate("BatchConversion", "%1 converted").arg(converted);
    if (skipped > 0)
        counts += QCoreApplication::translate("BatchConversion", ", %1 skipped").arg(skipped);
    if (failed > 0)
        counts += QCoreApplication::translate("BatchConversion", ", %1 failed").arg(failed);
    return counts;
}

BatchConversion::BatchConversion(QString converter, QList<ConversionJob> jobs, QObject* parent)
    : QObject(parent), m_converter(std::move(converter)), m_jobs(std::move(jobs)),
      m_results(m_jobs.size()), m_tasks(this) {}

BatchConversion::~BatchConversion() {
    for (const Active& active : std::as_const(m_active))
        active.conversion->stop();
}

void BatchConversion::start() {
    if (m_running || m_finished)
        return;
    m_running = true;
    m_oneAtATime = m_parallelJobs == 1;
    m_order.clear();
    queueJobs(0);
    m_pool = new ProcessPool(m_parallelJobs, this);
    // Prepared once: each converter only enters it.
    if (m_limits.sandbox)
        m_sandbox = ConverterSandbox::prepare(m_converter);
    scheduleStartMore();
}

bool BatchConversion::addJobs(const QList<ConversionJob>& jobs) {
    if (!takesJobs())
        return false;
    const int first = total();
    m_jobs.append(jobs);
    m_results.resize(m_jobs.size());
    if (m_running) {
        queueJobs(first);
        scheduleStartMore();
    }
    return true;
}

// Those already queued keep their places: a big file that arrives later does not push back the
// ones that wait.
void BatchConversion::queueJobs(int first) {
    QList<int> added(total() - first);
    std::iota(added.begin(), added.end(), first);
    if (!m_oneAtATime) {
        QList<qint64> sizes;
        sizes.reserve(added.size());
        for (int index : std::as_const(added))
            sizes.append(sizeOf(m_jobs.at(index).source));
        std::stable_sort(added.begin(), added.end(),
                         [&](int a, int b) { return sizes[a - first] > sizes[b - first]; });
    }
    m_order.append(added);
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
    while (m_running && !m_stopped && m_next < total() && mayStartAnother()) {
        startFile(m_order.at(m_next++));
        if (!alive)
            return;
    }
    finishIfDone();
}

bool BatchConversion::mayStartAnother() const {
    if (!m_oneAtATime) {
        // As many again as run wait in the queue, so a freed lane has the next file at hand.
        const auto holding = std::count_if(m_active.begin(), m_active.end(), [](const Active& a) {
            return a.conversion->holdsConverter();
        });
        return holding < 2 * m_parallelJobs;
    }
    if (m_active.isEmpty())
        return true;
    if (m_active.size() > 1)
        return false;
    // One at a time, the next file is opened, checked and given its temporary result while the
    // one before converts, and its converter waits behind that one's. Only a file whose preparing
    // cannot depend on the one before goes ahead: no question to ask, no result that the file
    // before may make or take the name of, no EPS pages queued between another file's.
    const ConversionJob& current = m_jobs.at(m_active.constFirst().index);
    const ConversionJob& next = m_jobs.at(m_order.at(m_next));
    return !current.options.eps && !next.options.eps && !(next.askPassword && m_askPassword) &&
           next.existing == ExistingResults::Replace;
}

// While a listener waits for the user, converters that run may end, but none starts.
void BatchConversion::holdConverters(bool held) {
    if (m_pool)
        m_pool->setHeld(held);
}

bool BatchConversion::tellStarted(int index) {
    Result& result = m_results[index];
    if (result.started)
        return true;
    // One at a time, a file starts after the one before it has ended, as far as anyone hears.
    if (m_oneAtATime && m_nextToEnd < total() && m_order.at(m_nextToEnd) != index)
        return true;
    result.started = true;
    const QPointer<BatchConversion> alive(this);
    emit fileStarted(index);
    return bool(alive);
}

void BatchConversion::startFile(int index) {
    const QPointer<BatchConversion> alive(this);
    const ConversionJob job = m_jobs.at(index);
    const bool asking = job.askPassword && m_askPassword;
    if (!job.refusal.isEmpty()) {
        conversionEnded(nullptr, index, Outcome::NoResult, job.refusal);
        return;
    }
    QString password;
    if (asking) {
        // The question is the file's start.
        if (!tellStarted(index) || m_stopped)
            return;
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
    auto* conversion = new FileConversion(m_converter, m_reports, m_pool, nullptr, this);
    conversion->setLimits(m_limits);
    conversion->setSandbox(m_sandbox);
    // One at a time, nothing else competes for the disk while the file before converts.
    conversion->setOutputMadeEarly(m_oneAtATime);
    connect(conversion, &FileConversion::converterStarted, this, [this, index] {
        Result& result = m_results[index];
        result.converterRan = true;
        tellStarted(index);
    });
    connect(conversion, &FileConversion::converterDone, this, [this, conversion, index] {
        Result& result = m_results[index];
        // Measured where the converter runs: the event loop may learn of its start late.
        if (result.converterRan)
            result.seconds = conversion->converterSeconds();
        scheduleStartMore();
    });
    connect(conversion, &FileConversion::finished, this,
            [this, conversion, index](Outcome outcome, const QString& reason) {
                conversionEnded(conversion, index, outcome, reason);
            });
    m_active.append({conversion, index});
    conversion->start(job, password);
}

void BatchConversion::conversionEnded(FileConversion* conversion, int index, Outcome outcome,
                                      const QString& reason) {
    Result& result = m_results[index];
    if (conversion) {
        result.paths = conversion->results();
        result.pages = conversion->resultPages();
        result.converterMessage = conversion->converterMessage();
        m_active.removeIf([conversion](const Active& a) { return a.conversion == conversion; });
        conversion->deleteLater();
    }
    result.ended = true;
    result.outcome = outcome;
    result.reason = reason;
    if (m_oneAtATime && !m_stopped) {
        tellEnded();
        return;
    }
    // Several at once, each end is told as it comes; so is one that a Stop let end, since
    // everything before it was told then.
    const QPointer<BatchConversion> alive(this);
    tellFileEnded(index);
    if (alive)
        scheduleStartMore();
}

// One at a time, the ends (and the starts they held back) are told in list order.
void BatchConversion::tellEnded() {
    if (!m_oneAtATime || m_flushing)
        return;
    const QPointer<BatchConversion> alive(this);
    m_flushing = true;
    while (m_nextToEnd < total() && !m_stopped) {
        const int index = m_order.at(m_nextToEnd);
        const Result& result = m_results.at(index);
        if (result.converterRan && !tellStarted(index))
            return;
        if (!result.ended)
            break;
        if (!tellFileEnded(index))
            return;
        ++m_nextToEnd;
    }
    m_flushing = false;
    scheduleStartMore();
}

bool BatchConversion::tellFileEnded(int index) {
    // One that needed no converter (skipped, refused) has its turn now.
    if (!tellStarted(index))
        return false;
    Result& result = m_results[index];
    if (result.outcome == Outcome::Converted)
        ++m_converted;
    if (result.outcome == Outcome::Skipped)
        ++m_skipped;
    ++m_done;
    result.done = true;
    const QPointer<BatchConversion> alive(this);
    emit fileEnded(index);
    if (!alive)
        return false;
    emit progress(m_done, total());
    if (!alive)
        return false;
    tellEnds();
    return bool(alive);
}

void BatchConversion::tellEnds() {
    if (m_telling || m_asking)
        return;
    const QPointer<BatchConversion> alive(this);
    m_telling = true;
    while (m_nextToTell < total()) {
        const Result& result = m_results.at(m_nextToTell);
        // Once stopped, a file that never ended was stopped.
        if (!result.done && !(m_stopped && result.outcome == Outcome::Stopped))
            break; // the ends after it wait for it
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
    // A file whose result is taking its place already ends as it is, and is told so.
    for (const Active& active : std::exchange(m_active, {})) {
        if (active.conversion->stopUnlessPlacing())
            active.conversion->deleteLater();
        else
            m_active.append(active);
    }
    // Ended but not yet told (one at a time, behind the file before) counts as done; all else
    // was stopped.
    for (int position = 0; position < total(); ++position) {
        const int index = m_order.at(position);
        Result& result = m_results[index];
        if (result.done ||
            std::any_of(m_active.cbegin(), m_active.cend(),
                        [index](const Active& active) { return active.index == index; }))
            continue;
        if (result.ended && m_oneAtATime) {
            const QPointer<BatchConversion> alive(this);
            if (!tellFileEnded(index) || !alive)
                return;
            continue;
        }
        result.ended = true;
        result.outcome = Outcome::Stopped;
        result.reason.clear();
    }
    scheduleStartMore();
}

void BatchConversion::finishIfDone() {
    if (!m_running || m_syncing || !m_active.isEmpty() || m_telling || m_asking)
        return;
    if (!m_stopped && (m_next < total() || m_nextToTell < total()))
        return;
    if (m_stopped && m_nextToTell < total()) {
        // Tell what ended before the stop, and what it stopped, then finish.
        tellEnds();
        if (m_telling || m_nextToTell < total())
            return;
    }
    syncAndFinish();
}

// The run is over once its results are on disk, not only in the system's cache: one sync per
// file system that holds any, rather than one per file.
void BatchConversion::syncAndFinish() {
    m_syncing = true;
    QSet<QString> folders;
    for (const Result& result : std::as_const(m_results))
        for (const QString& path : result.paths)
            folders.insert(FolderOfPath(path));
    m_tasks.run([folders = folders.values()] { StagedOutput::syncFileSystems(folders); },
                [this] {
                    m_syncing = false;
                    m_running = false;
                    m_finished = true;
                    emit finished();
                });
}

} // namespace orvane
