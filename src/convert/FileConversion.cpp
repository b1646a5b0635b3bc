#include "convert/FileConversion.h"

#include "base/ReportPlaces.h"
#include "convert/ConverterArguments.h"
#include "convert/Decryption.h"
#include "convert/OutputOptions.h"
#include "convert/PageCount.h"
#include "convert/ProcessRunner.h"
#include "convert/SourceFile.h"
#include "convert/StagedOutput.h"

#include <QTimer>

#include <cerrno>

namespace orvane {

namespace {

QString startProblem(int started) {
    const int error = started - kStartFailureBase;
    if (error == ENOENT)
        return QStringLiteral("The converter pdftops is missing. Install it with: "
                              "sudo apt install poppler-utils");
    return QStringLiteral("The converter pdftops cannot be started (error %1).").arg(error);
}

} // namespace

FileConversion::FileConversion(QString converter, ReportSink reports, QObject* parent)
    : QObject(parent), m_converter(std::move(converter)), m_reports(std::move(reports)),
      m_process(new ChildProcess(this)), m_timeLimit(new QTimer(this)) {
    connect(m_process, &ChildProcess::ended, this, &FileConversion::converterEnded);
    m_timeLimit->setSingleShot(true);
    connect(m_timeLimit, &QTimer::timeout, this, &FileConversion::timeLimitReached);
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
    m_converterReason = typed ? kWrongPasswordReason : kNoPasswordReason;

    QString refusal;
    QStringList arguments;
    step(firstLine, [&] {
        m_source = std::make_unique<SourceFile>(job.source);
        if (!m_source->isOpen()) {
            refusal = m_source->failure();
            return;
        }
        if (m_source->isSameFileAs(job.result)) {
            refusal = QStringLiteral("Its result would replace the PDF itself.");
            return;
        }
        m_staged = std::make_unique<StagedOutput>(job.result);
        if (!m_staged->isReady()) {
            refusal = m_staged->failure();
            return;
        }
        if (typed) {
            // Decrypted here, in memory: the password never goes on the converter's command
            // line, where every user of the machine could read it.
            const Decryption decryption = decryptPdf(m_source->descriptor(), password);
            if (decryption.result == Decryption::Decrypted)
                m_source->readInstead(decryption.descriptor);
            else if (decryption.result != Decryption::NotEncrypted)
                refusal = kWrongPasswordReason;
        }
        arguments =
            pdftopsArguments(PostScriptOptions{}, QStringLiteral("/dev/fd/3"), QStringLiteral("-"));
    });
    if (!refusal.isEmpty() || !m_staged) {
        finishLater(refusal.isEmpty() ? m_converterReason : refusal);
        return;
    }
    int started = kStartFailureBase;
    step(firstLine + 2, [&] {
        ChildSetup setup;
        setup.standardOutput = m_staged->descriptor();
        setup.extraInput = m_source->descriptor();
        setup.memoryLimit = qint64(m_limits.memoryMiB) << 20;
        started = m_process->start(m_converter, arguments, setup);
    });
    if (started != 0) {
        finishLater(startProblem(started));
        return;
    }
    // Counted while the converter works, which reads its own opening of the file.
    m_expectedPages = pdfPageCount(m_source->descriptor());
    if (m_limits.seconds > 0)
        m_timeLimit->start(std::chrono::seconds(m_limits.seconds));
}

void FileConversion::converterEnded(int exitCode) {
    if (!m_running)
        return;
    m_timeLimit->stop();
    Steps step(m_reports, places::ConvertOneFile);
    const int testLine = m_converterReason == kWrongPasswordReason ? 116
                         : m_job.askPassword                       ? 126
                                                                   : 136;
    QString reason = m_converterReason;
    const bool failed = step.test(testLine, [&] {
        if (endedByFileSizeLimit(exitCode)) {
            reason = spaceReason();
            return true;
        }
        if (exitCode > 128) {
            reason = QStringLiteral("The converter stopped abnormally (signal %1); the file may "
                                    "need more memory than the limit of %2 MiB.")
                         .arg(exitCode - 128)
                         .arg(m_limits.memoryMiB);
            return true;
        }
        if (exitCode != 0)
            return true;
        if (m_staged->commit(m_expectedPages))
            return false;
        reason = m_staged->failure();
        return true;
    });
    release();
    finish(failed ? Outcome::NoResult : Outcome::Converted, failed ? reason : QString());
}

QString FileConversion::spaceReason() const {
    return QStringLiteral("The result grew larger than this system lets a file grow; it was cut "
                          "off.");
}

void FileConversion::timeLimitReached() {
    if (!m_running)
        return;
    m_process->kill();
    release();
    finish(Outcome::NoResult,
           QStringLiteral("The converter took longer than the time limit of %1 %2.")
               .arg(m_limits.seconds)
               .arg(m_limits.seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds")));
}

void FileConversion::finishLater(const QString& reason) {
    release();
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            if (m_running)
                finish(Outcome::NoResult, reason);
        },
        Qt::QueuedConnection);
}

void FileConversion::finish(Outcome outcome, const QString& reason) {
    m_running = false;
    emit finished(outcome, reason);
}

void FileConversion::release() {
    m_staged.reset();
    m_source.reset();
}

void FileConversion::stop() {
    if (!m_running)
        return;
    m_running = false;
    m_timeLimit->stop();
    m_process->kill();
    release();
}

} // namespace orvane
