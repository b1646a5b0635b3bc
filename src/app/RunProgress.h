#pragma once

#include "convert/OutputOptions.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

namespace orvane {

// What each file of a run weighs in its progress: its pages within the run's page range. A file
// without a page count (0 or less: not read yet, or unreadable) weighs by its size, at the bytes
// per page of the files that have both, or all files by their bytes where none has a count. A
// size of -1 is not known.
QList<double> workWeights(const QList<qint32>& pages, const QList<qint64>& sizes,
                          const PostScriptOptions& options);

// How far a run has got by its work, and about how long it still needs: each ended file adds its
// weight, and the time left follows from the pace so far. Until the weights are known, every file
// weighs the same. Knows nothing of widgets.
class RunProgress final : public QObject {
    Q_OBJECT
public:
    // Before this, the pace says too little for an estimate.
    static constexpr qint64 kEstimateAfterMs = 5000;

    // A run of `files` files.
    explicit RunProgress(int files, QObject* parent = nullptr);

    // About how long is left, for the progress bar's caption: "about 2 min left"; empty for a
    // negative count (not known).
    static QString timeLeftText(qint64 seconds);

    void setEstimateAfter(qint64 milliseconds) { m_estimateAfterMs = milliseconds; }
    // One per file, as workWeights() gives them; ended files count again by their new weights.
    void setWeights(QList<double> weights);
    // The clock starts.
    void start();
    void fileEnded(int index);

    // 0 to 1.
    double fraction() const;
    // About how many seconds are left; -1 while that cannot be said yet.
    qint64 secondsLeft() const;

signals:
    // The fraction has grown, or the time left may read differently.
    void changed();

private:
    QList<double> m_weights;
    QList<bool> m_ended;
    double m_total = 0;
    double m_done = 0;
    qint64 m_estimateAfterMs = kEstimateAfterMs;
    QElapsedTimer m_clock;
    // The estimate made at the last file's end, and when it was made.
    qint64 m_leftAtLastEndMs = -1;
    qint64 m_lastEndMs = 0;
    // The time left counts down between ends.
    QTimer m_tick;
};

} // namespace orvane
