#pragma once

#include "base/ErrorReport.h"
#include "convert/OutputOptions.h"

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

class QTimer;

namespace orvane {

class ChildProcess;
class ProcessPool;
class SourceFile;
class StagedOutput;

// One file of a run: the PDF, where its result goes, and whether to ask for its password.
struct ConversionJob {
    QString source;
    // For EPS "name.eps", whose pages go to "name-N.eps".
    QString result;
    bool askPassword = false;
    // Set when the file must not be converted at all; it then ends with this reason.
    QString refusal = {};
    PostScriptOptions options = {};
    ExistingResults existing = ExistingResults::Replace;
    // The folders between this one and the result's are made when missing.
    QString createFoldersBelow = {};
};

// What one converter may take: a file that sends it into a loop or eats memory must not hold the
// run forever.
struct ConversionLimits {
    int seconds = 600;
    int memoryMiB = 2048;
};

enum class Outcome {
    Converted, // a complete result stands under the result path
    NoResult,  // no complete result; the reason says why
    Stopped,   // ended by a stop before it was done
    Skipped,   // its results are newer than the PDF, so they stay as they are
};

// The conversion of one PDF file. The converter reads the very file that was opened and checked
// here and writes into a temporary file made here, which replaces the result only when it is
// complete. Event-driven: start() returns at once and `finished` follows.
class FileConversion final : public QObject {
    Q_OBJECT
public:
    FileConversion(QString converter, ReportSink reports, QObject* parent = nullptr);
    ~FileConversion() override;

    void setLimits(const ConversionLimits& limits) { m_limits = limits; }
    // Its converters start through `pool`, queued until a lane is free; set before start().
    void setProcessPool(ProcessPool* pool);
    // `password` is what the user typed for this file, empty for none.
    void start(const ConversionJob& job, const QString& password);
    // All of start() but the converter's start: the file opened, checked and counted and its
    // temporary result made, so that launch() only starts the converter. A file that needs no
    // converter, or cannot have one, ends as it would have.
    void prepare(const ConversionJob& job, const QString& password);
    void launch();
    // Ends the converter and removes its partial output; `finished` is not emitted.
    void stop();
    bool isRunning() const { return m_running; }
    // Where the results of the last file stand: one path, or one per page for EPS.
    const QStringList& results() const { return m_results; }
    // True while a converter works for this file or is about to start; its checks come after.
    bool holdsConverter() const { return m_running && !m_converterDone; }

signals:
    // A converter for the file runs now (through a pool, once a lane has taken it).
    void converterStarted();
    // The file's last converter has ended; its output is checked next, from the event loop, so
    // whoever starts the next file can do so first.
    void converterDone();
    // `reason` is the second line of the file's message when there is no result, empty otherwise.
    void finished(orvane::Outcome outcome, const QString& reason);

private:
    // Starts the converter for the next result: the one PostScript file, or the next EPS page.
    void startConverter();
    // The temporary file and the arguments of the next converter; false when the file ended.
    bool stageConverter();
    void launchConverter();
    void startTimeLimit();
    void converterEnded(int exitCode);
    void checkOutput(int exitCode);
    void timeLimitReached();
    QString spaceReason() const;
    // Ends from the event loop, like every other end, so a caller never sees it inside start().
    void finishLater(const QString& reason);
    void finish(Outcome outcome, const QString& reason);
    void release();

    QString m_converter;
    ReportSink m_reports;
    ConversionLimits m_limits;
    ChildProcess* m_process;
    bool m_pooled = false;
    QTimer* m_timeLimit;
    std::unique_ptr<SourceFile> m_source;
    std::unique_ptr<StagedOutput> m_staged;
    ConversionJob m_job;
    // Why the converter itself may have failed, as the file's message says it.
    QString m_converterReason;
    // The pages the result must hold; -1 when unknown.
    int m_expectedPages = -1;
    QSizeF m_firstPageSize;
    QStringList m_arguments;
    // EPS: the pages still to write, and the name their files are made from.
    QList<int> m_epsPages;
    QString m_epsStem;
    int m_epsPage = 0;
    int m_skippedPages = 0;
    // Line numbers of this file's branch in the failure report.
    int m_firstLine = 130;
    QStringList m_results;
    bool m_running = false;
    bool m_converterDone = false;
    bool m_holdLaunch = false; // inside prepare()
    bool m_prepared = false;   // waits for launch()
};

} // namespace orvane
