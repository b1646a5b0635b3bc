#pragma once

#include "base/ErrorReport.h"

#include <QObject>
#include <QString>

#include <memory>

namespace orvane {

class ChildProcess;
class StagedOutput;

// One file of a run: the PDF, where its result goes, and whether to ask for its password.
struct ConversionJob {
    QString source;
    QString result;
    bool askPassword = false;
    // Set when the file must not be converted at all; it then ends with this reason.
    QString refusal = {};
};

enum class Outcome {
    Converted, // a complete result stands under the result path
    NoResult,  // the converter gave no complete result; the reason says what to suspect
    Stopped,   // ended by a stop before it was done
};

// The conversion of one PDF file by the converter into a temporary file beside the result, which
// replaces the result only when it is complete. Event-driven: start() returns at once and
// `finished` follows.
class FileConversion final : public QObject {
    Q_OBJECT
public:
    FileConversion(QString converter, ReportSink reports, QObject* parent = nullptr);
    ~FileConversion() override;

    // `password` is what the user typed for this file, empty for none.
    void start(const ConversionJob& job, const QString& password);
    // Ends the converter and removes its partial output; `finished` is not emitted.
    void stop();
    bool isRunning() const { return m_running; }

signals:
    // `reason` is the second line of the file's message when there is no result, empty otherwise.
    void finished(orvane::Outcome outcome, const QString& reason);

private:
    void converterEnded(int exitCode);
    void finish(Outcome outcome, const QString& reason);

    QString m_converter;
    ReportSink m_reports;
    ChildProcess* m_process;
    std::unique_ptr<StagedOutput> m_staged;
    ConversionJob m_job;
    QString m_reason;
    bool m_running = false;
};

} // namespace orvane
