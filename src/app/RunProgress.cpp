/*
 * Works out how much each file of a run weighs, and tracks how much of that weight has ended,
 * turning the pace so far into a rough time left. workWeights() gives each file its pages within
 * the range, or a page figure derived from its size. RunProgress starts with every file weighing
 * 1, so setWeights() may come later and recompute both sums over the files already ended.
 * fileEnded() adds a file's weight once and, while the clock runs, fixes an estimate of the time
 * left. secondsLeft() counts that estimate down, and the one-second timer emits changed() so the
 * caption moves between ends.
 */
#include "app/RunProgress.h"

#include <algorithm>
#include <cmath>

namespace orvane {

// A first pass finds the bytes per page of files that have both a count and a known size. Example:
// 10 pages in 1,000,000 bytes gives 100,000, so a file of 300,000 bytes without a count weighs 3.
QList<double> workWeights(const QList<qint32>& pages, const QList<qint64>& sizes,
                          const PostScriptOptions& options) {
    const qsizetype count = pages.size();
    double countedBytes = 0;
    double countedPages = 0;
    bool anyCounted = false;
    for (qsizetype i = 0; i < count; ++i) {
        anyCounted = anyCounted || pages.at(i) > 0;
        // value(i, -1) reads a sizes list shorter than pages as unknown sizes.
        if (pages.at(i) > 0 && sizes.value(i, -1) >= 0) {
            countedBytes += static_cast<double>(sizes.at(i));
            countedPages += pages.at(i);
        }
    }
    // Bytes are only added together with pages above 0, so countedPages is never 0 here.
    const double bytesPerPage = countedBytes > 0 ? countedBytes / countedPages : 0;
    // A page range holds at most this many pages of any file.
    const double rangePages =
        options.allPages() ? 0 : static_cast<double>(options.lastPage - options.firstPage + 1);

    QList<double> weights;
    weights.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // A missing or negative size counts as 0 bytes.
        const double bytes = static_cast<double>(std::max<qint64>(sizes.value(i), 0));
        double weight = 0;
        // Example for range 3 to 5: a 4-page file weighs min(4, 5) - 3 + 1 = 2; a 2-page file
        // weighs max(0, 0) = 0.
        if (pages.at(i) > 0) {
            weight = pages.at(i);
            // Only the pages of the range are converted; a file that ends before it fails at once.
            if (!options.allPages())
                weight =
                    std::max(0, std::min(pages.at(i), options.lastPage) - options.firstPage + 1);
        } else if (!anyCounted) {
            // With no page count anywhere, weights are bytes, at least 1, so an empty or unknown
            // size still counts.
            weight = std::max(bytes, 1.0);
        } else {
            // bytesPerPage is 0 when no counted file has a known size; each such file then weighs
            // 1. The range caps the derived pages.
            weight = bytesPerPage > 0 ? std::max(bytes / bytesPerPage, 1.0) : 1.0;
            if (rangePages > 0)
                weight = std::min(weight, rangePages);
        }
        weights.append(weight);
    }
    return weights;
}

QString RunProgress::timeLeftText(qint64 seconds) {
    if (seconds < 0)
        return {};
    if (seconds < 10)
        return tr("a few seconds left");
    if (seconds < 50)
        return tr("less than a minute left");
    // Rounds to the nearest minute: 89 s gives 1 min, 90 s gives 2 min.
    const qint64 minutes = (seconds + 30) / 60;
    QString duration;
    if (minutes < 60) {
        duration = tr("%n min", nullptr, static_cast<int>(minutes));
    } else if (minutes < 10 * 60) {
        // To five minutes: a closer figure would only flicker.
        const qint64 rounded = (minutes + 2) / 5 * 5;
        const int hours = static_cast<int>(rounded / 60);
        const int rest = static_cast<int>(rounded % 60);
        duration = tr("%n h", nullptr, hours);
        if (rest > 0)
            duration += QLatin1Char(' ') + tr("%n min", nullptr, rest);
    } else {
        // From ten hours on, whole hours: 629 min gives 659 / 60 = 10 h.
        duration = tr("%n h", nullptr, static_cast<int>((minutes + 30) / 60));
    }
    return tr("about %1 left").arg(duration);
}

RunProgress::RunProgress(int files, QObject* parent)
    : QObject(parent), m_weights(files, 1.0), m_ended(files, false), m_total(files) {
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &RunProgress::changed);
}

void RunProgress::setWeights(QList<double> weights) {
    // A list of the wrong length is ignored and the old weights stay.
    if (weights.size() != m_ended.size())
        return;
    m_weights = std::move(weights);
    m_total = 0;
    m_done = 0;
    for (qsizetype i = 0; i < m_weights.size(); ++i) {
        m_total += m_weights.at(i);
        if (m_ended.at(i))
            m_done += m_weights.at(i);
    }
    emit changed();
}

void RunProgress::start() {
    m_clock.start();
    m_tick.start();
}

void RunProgress::fileEnded(int index) {
    // An index out of range, or a file that already ended, is ignored, so a second end never adds
    // twice.
    if (index < 0 || index >= m_weights.size() || m_ended.at(index))
        return;
    m_ended[index] = true;
    m_done += m_weights.at(index);
    if (m_clock.isValid()) {
        m_lastEndMs = m_clock.elapsed();
        const double done = fraction();
        // Time left = elapsed × (1 − done) / done; example: 30 s at 0.25 done gives 90 s.
        m_leftAtLastEndMs =
            done > 0 ? std::llround(static_cast<double>(m_lastEndMs) * (1 - done) / done) : -1;
    }
    emit changed();
}

double RunProgress::fraction() const {
    if (m_total > 0)
        return std::clamp(m_done / m_total, 0.0, 1.0);
    // Every file weighs nothing: they count one each.
    if (m_ended.isEmpty())
        return 0;
    // Reached only when every weight is 0.
    return static_cast<double>(m_ended.count(true)) / static_cast<double>(m_ended.size());
}

qint64 RunProgress::secondsLeft() const {
    // Returns -1 before start(), before the first end, and once all work is done.
    if (!m_clock.isValid() || m_leftAtLastEndMs < 0 || fraction() >= 1)
        return -1;
    const qint64 now = m_clock.elapsed();
    if (now < m_estimateAfterMs)
        return -1;
    // Counts the last estimate down by the time since it was made, never below 0, then rounds to
    // whole seconds: 1,499 ms gives 1.
    const qint64 left = std::max<qint64>(m_leftAtLastEndMs - (now - m_lastEndMs), 0);
    return (left + 500) / 1000;
}

} // namespace orvane
