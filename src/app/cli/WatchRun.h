#pragma once

#include "app/cli/ConsoleRun.h"
#include "app/cli/ConvertRequest.h"
#include "base/ErrorReport.h"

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
// that arrives, until a signal ends the watch. Files that arrive while a batch runs wait for the
// next batch, so no file is converted twice at once; a file is converted again only when it
// arrives again (written or moved in anew), so one that fails waits for a new version.
class WatchRun final : public QObject {
    Q_OBJECT
public:
    // `request` has its watched folder and its results folder, both absolute and clean.
    WatchRun(ConvertRequest request, QString converter, ConsoleStyle style, ReportSink reports,
             QObject* parent = nullptr);
    ~WatchRun() override;

    // What every batch's engine is given before it starts: jobs at once, limits, password.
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
    void startBatchSoon();
    void startBatch();
    void batchFinished();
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
    BatchConversion* m_batch = nullptr;
    QStringList m_queue;
    QSet<QString> m_queued;
    // Every result written, so none is taken for a new file, whatever folder it is in.
    QSet<QString> m_ownResults;
    // How each file was when a batch last took it.
    QHash<QString, Stamp> m_taken;
    int m_converted = 0;
    int m_skipped = 0;
    int m_signal = 0;
    int m_exitCode = 0;
    bool m_ending = false;
    bool m_over = false;
};

} // namespace orvane
