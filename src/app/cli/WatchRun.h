#pragma once

#include "app/cli/ConsoleRun.h"
#include "app/cli/ConvertRequest.h"
#include "base/ErrorReport.h"
#include "convert/RunPlan.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>

class QTimer;

namespace orvane {

class BatchConversion;
class FolderWatch;

// `orvane --convert --watch DIR`: converts the files in DIR and its sub-folders, then each one
// that arrives, until a signal ends the watch. One run takes the files as they come: one that
// arrives while others convert joins it and starts as soon as a converter is free. No file is
// converted twice at once: one that arrives again while it converts is taken again once it has
// ended. A file is converted again only when it arrives again (written or moved in anew), so one
// that fails waits for a new version. The results of the whole watch are named as those of one
// run: a new file never takes the result of another, and a new version replaces its own.
class WatchRun final : public QObject {
    Q_OBJECT
public:
    // `request` has its watched folder and its results folder, both absolute and clean.
    WatchRun(ConvertRequest request, QString converter, ConsoleStyle style, ReportSink reports,
             QObject* parent = nullptr);
    ~WatchRun() override;

    // What every run's engine is given before it starts: jobs at once, limits, password.
    void setBatchSetUp(std::function<void(BatchConversion&)> setUp) { m_setUp = std::move(setUp); }

    // Watches the tree and queues what it holds; false, after saying why, when the folder cannot
    // be watched.
    bool start();
    // Ends the watch: converters end, partial results go, and the watch ends with 0.
    void stopBySignal(int number);

signals:
    // 0 after a signal; 1 when the watched folder went away.
    void ended(int exitCode);

private:
    struct Stamp {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };

    // Watches `folder` and the sub-folders below it that are not left out.
    void watchTree(const QString& folder);
    // Queues the files of `folder` and its sub-folders; with `onlyChanged`, those taken before
    // only when they changed since.
    void scan(const QString& folder, bool onlyChanged);
    void fileReady(const QString& path);
    void folderAdded(const QString& path);
    void unreachableName(const QString& shown, const QString& lossyName, bool folder);
    void eventsLost();
    void rootGone();
    void endWatching();

    // Hidden, in the results folder, or below either.
    bool isLeftOutFolder(const QString& folder) const;
    // The same for its folder, or a file of ours, or one the extension does not take.
    bool isLeftOutFile(const QString& path) const;
    void enqueue(const QString& path);
    // Hands what arrived to the run in a moment, so that files that come together are planned
    // together.
    void takeSoon();
    void takeQueue();
    // Tells why a new file's result has a number, when another file of the watch has its name.
    void tellNumbered(const RunPlan& plan, const QStringList& sources);
    void tellNotRegular(const QString& path);
    void fileEnded(int index);
    void runFinished();
    void finish();
    static Stamp stampOf(const QString& path);

    ConvertRequest m_request;
    QString m_folder;
    QString m_output;
    // The results folder as the watched tree names it, when it lies inside; empty otherwise.
    QString m_outputInside;
    QString m_outputCanonical;
    QString m_converter;
    ReportSink m_reports;
    std::function<void(BatchConversion&)> m_setUp;
    FolderWatch* m_watch;
    ConsoleReport* m_report;
    QTimer* m_gather;
    RunSeries m_series;
    // The run that takes the files; none while nothing converts.
    BatchConversion* m_batch = nullptr;
    // Arrived, not yet handed to the run.
    QStringList m_queue;
    QSet<QString> m_queued;
    // In the run and not ended yet; and of those, the ones that arrived again meanwhile.
    QSet<QString> m_inRun;
    QSet<QString> m_again;
    // Named pipes, sockets and devices told already: each is named once.
    QSet<QString> m_toldNotRegular;
    // Every result written, so none is taken for a new file, whatever folder it is in.
    QSet<QString> m_ownResults;
    // How each file was when the run last took it.
    QHash<QString, Stamp> m_taken;
    int m_converted = 0;
    int m_skipped = 0;
    int m_signal = 0;
    int m_exitCode = 0;
    bool m_ending = false;
    bool m_over = false;
};

} // namespace orvane
