#include "convert/FileConversion.h"

#include "base/ReportPlaces.h"
#include "convert/ConverterArguments.h"
#include "convert/ProcessRunner.h"
#include "convert/StagedOutput.h"

namespace orvane {

FileConversion::FileConversion(QString converter, ReportSink reports, QObject* parent)
    : QObject(parent), m_converter(std::move(converter)), m_reports(std::move(reports)),
      m_process(new ChildProcess(this)) {
    connect(m_process, &ChildProcess::ended, this, &FileConversion::converterEnded);
}

FileConversion::~FileConversion() = default;

void FileConversion::start(const ConversionJob& job, const QString& password) {
    Steps step(m_reports, places::ConvertOneFile);
    m_job = job;
    m_running = true;
    // The three branches differ only in their line numbers and in the reason a failure gives.
    const bool asked = job.askPassword;
    const bool typed = asked && !password.isEmpty();
    const int firstLine = typed ? 110 : asked ? 120 : 130;
    m_reason = typed ? kWrongPasswordReason : kNoPasswordReason;
    QStringList arguments;
    step(firstLine, [&] {
        m_staged = std::make_unique<StagedOutput>(job.result);
        arguments = pdftopsArguments(job.source, password, m_staged->temporaryPath());
    });
    int started = kStartFailureBase;
    step(firstLine + 2, [&] {
        if (m_staged && m_staged->isReady())
            started = m_process->start(m_converter, arguments);
    });
    if (started != 0) {
        // Told from the event loop, like every other end, so a caller never sees it inside start().
        QMetaObject::invokeMethod(
            this, [this] { converterEnded(-1); }, Qt::QueuedConnection);
    }
}

void FileConversion::converterEnded(int exitCode) {
    if (!m_running)
        return;
    Steps step(m_reports, places::ConvertOneFile);
    const int testLine = m_reason == kWrongPasswordReason ? 116 : m_job.askPassword ? 126 : 136;
    const bool failed =
        step.test(testLine, [&] { return !m_staged || !m_staged->commit(exitCode, m_job.source); });
    m_staged.reset();
    finish(failed ? Outcome::NoResult : Outcome::Converted, failed ? m_reason : QString());
}

void FileConversion::finish(Outcome outcome, const QString& reason) {
    m_running = false;
    emit finished(outcome, reason);
}

void FileConversion::stop() {
    if (!m_running)
        return;
    m_running = false;
    m_process->kill();
    m_staged.reset();
}

} // namespace orvane
