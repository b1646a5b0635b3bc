#include "convert/FileConversion.h"

#include "base/ReportPlaces.h"
#include "convert/ConverterArguments.h"
#include "convert/Decryption.h"
#include "convert/OutputOptions.h"
#include "convert/PageCount.h"
#include "convert/ProcessRunner.h"
#include "convert/ResultPath.h"
#include "convert/SourceFile.h"
#include "convert/StagedOutput.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <utility>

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
    connect(m_process, &ChildProcess::started, this, &FileConversion::startTimeLimit);
    connect(m_process, &ChildProcess::ended, this, &FileConversion::converterEnded);
    m_timeLimit->setSingleShot(true);
    connect(m_timeLimit, &QTimer::timeout, this, &FileConversion::timeLimitReached);
}

// A queued converter is taken out before the temporary file its lane would make goes away.
FileConversion::~FileConversion() {
    m_process->kill();
}

void FileConversion::setProcessPool(ProcessPool* pool) {
    m_process->setPool(pool);
    m_pooled = pool != nullptr;
}

void FileConversion::start(const ConversionJob& job, const QString& password) {
    Steps step(m_reports, places::ConvertOneFile);
    m_job = job;
    m_running = true;
    m_converterDone = false;
    m_prepared = false;
    m_results.clear();
    m_epsPages.clear();
    m_epsPage = 0;
    m_skippedPages = 0;
    m_expectedPages = -1;
    m_firstPageSize = {};
    // The three branches differ only in their line numbers and in the reason a failure gives.
    const bool asked = job.askPassword;
    const bool typed = asked && !password.isEmpty();
    m_firstLine = typed ? 110 : asked ? 120 : 130;
    m_converterReason = typed ? kWrongPasswordReason : kNoPasswordReason;
    const PostScriptOptions& options = job.options;

    QString refusal;
    bool skipped = false;
    step(m_firstLine, [&] {
        m_source = std::make_unique<SourceFile>(job.source);
        if (!m_source->isOpen()) {
            refusal = m_source->failure();
            return;
        }
        if (!options.eps && job.existing == ExistingResults::SkipNewer &&
            m_source->isOlderThan(job.result)) {
            skipped = true;
            m_results.append(job.result);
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
    });
    if (skipped) {
        release();
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_running)
                    finish(Outcome::Skipped, QString());
            },
            Qt::QueuedConnection);
        return;
    }
    if (!refusal.isEmpty() || !m_source || !m_source->isOpen()) {
        finishLater(refusal.isEmpty() ? m_converterReason : refusal);
        return;
    }
    // What must be known before the converter starts; a whole file is counted while it works.
    if (options.eps || !options.allPages() ||
        options.paper == PostScriptOptions::Paper::FirstPage) {
        const PdfFacts facts = inspectPdf(m_source->descriptor());
        m_firstPageSize = facts.firstPageSize;
        if (facts.pages < 0) {
            finishLater(m_converterReason);
            return;
        }
        if (!options.allPages() && facts.pages < options.lastPage) {
            finishLater(
                QStringLiteral("The PDF has %1 %2, fewer than the last page asked for (%3).")
                    .arg(facts.pages)
                    .arg(facts.pages == 1 ? QStringLiteral("page") : QStringLiteral("pages"))
                    .arg(options.lastPage));
            return;
        }
        const int first = options.allPages() ? 1 : options.firstPage;
        const int last = options.allPages() ? facts.pages : options.lastPage;
        if (options.eps) {
            for (int page = first; page <= last; ++page)
                m_epsPages.append(page);
            if (m_epsPages.isEmpty()) {
                finishLater(QStringLiteral("The PDF has no pages."));
                return;
            }
            m_epsStem = job.result;
            if (job.existing == ExistingResults::Number) {
                // One number for all of the file's pages, the first under which none stands.
                const auto taken = [&](const QString& stem) {
                    return std::any_of(m_epsPages.begin(), m_epsPages.end(), [&](int page) {
                        return QFileInfo::exists(epsPagePath(stem, page)) ||
                               QFileInfo(epsPagePath(stem, page)).isSymLink();
                    });
                };
                for (int number = 2; taken(m_epsStem) && number < 10000; ++number)
                    m_epsStem = numberedPath(job.result, number);
            }
        } else {
            m_expectedPages = last - first + 1;
        }
    }
    startConverter();
}

void FileConversion::prepare(const ConversionJob& job, const QString& password) {
    m_holdLaunch = true;
    start(job, password);
    m_holdLaunch = false;
}

void FileConversion::launch() {
    if (std::exchange(m_prepared, false) && m_running)
        launchConverter();
}

void FileConversion::startConverter() {
    if (!stageConverter())
        return;
    if (m_holdLaunch) {
        // Counted now, while another file's converter works.
        if (!m_job.options.eps && m_expectedPages < 0)
            m_expectedPages = pdfPageCount(m_source->descriptor());
        m_prepared = true;
        return;
    }
    launchConverter();
}

bool FileConversion::stageConverter() {
    Steps step(m_reports, places::ConvertOneFile);
    const PostScriptOptions& options = m_job.options;
    QString result = m_job.result;
    StagedOutput::Placement placement = StagedOutput::Placement::Replace;
    if (options.eps) {
        // Pages already done since the PDF last changed stay as they are.
        while (m_job.existing == ExistingResults::SkipNewer && m_epsPage < m_epsPages.size() &&
               m_source->isOlderThan(epsPagePath(m_epsStem, m_epsPages.at(m_epsPage)))) {
            m_results.append(epsPagePath(m_epsStem, m_epsPages.at(m_epsPage)));
            ++m_epsPage;
            ++m_skippedPages;
        }
        if (m_epsPage == m_epsPages.size()) {
            m_converterDone = true;
            emit converterDone();
            release();
            const Outcome outcome =
                m_skippedPages == m_epsPages.size() ? Outcome::Skipped : Outcome::Converted;
            QMetaObject::invokeMethod(
                this,
                [this, outcome] {
                    if (m_running)
                        finish(outcome, QString());
                },
                Qt::QueuedConnection);
            return false;
        }
        result = epsPagePath(m_epsStem, m_epsPages.at(m_epsPage));
        if (m_job.existing == ExistingResults::Number)
            placement = StagedOutput::Placement::KeepOthers;
    } else if (m_job.existing == ExistingResults::Number) {
        placement = StagedOutput::Placement::Number;
    }

    QString refusal;
    QStringList arguments;
    step(m_firstLine, [&] {
        if (m_source->isSameFileAs(result)) {
            refusal = QStringLiteral("Its result would replace the PDF itself.");
            return;
        }
        // Through a pool, the temporary file is made by the lane that starts the converter.
        m_staged = std::make_unique<StagedOutput>(result, placement, m_job.createFoldersBelow,
                                                  m_pooled ? StagedOutput::Creation::Later
                                                           : StagedOutput::Creation::Now);
        if (!m_pooled && !m_staged->isReady()) {
            refusal = m_staged->failure();
            return;
        }
        if (!m_staged->failure().isEmpty()) {
            refusal = m_staged->failure();
            return;
        }
        arguments = pdftopsArguments(options, QStringLiteral("/dev/fd/3"), QStringLiteral("-"),
                                     options.eps ? m_epsPages.at(m_epsPage) : 0, m_firstPageSize);
    });
    if (!refusal.isEmpty() || !m_staged) {
        finishLater(refusal.isEmpty() ? m_converterReason : refusal);
        return false;
    }
    m_arguments = arguments;
    return true;
}

void FileConversion::launchConverter() {
    Steps step(m_reports, places::ConvertOneFile);
    const PostScriptOptions& options = m_job.options;
    int started = kStartFailureBase;
    step(m_firstLine + 2, [&] {
        ChildSetup setup;
        if (m_pooled) {
            StagedOutput* staged = m_staged.get();
            setup.openOutput = [staged] {
                return staged->createFile() ? staged->descriptor() : -1;
            };
        } else {
            setup.standardOutput = m_staged->descriptor();
        }
        setup.extraInput = m_source->descriptor();
        setup.memoryLimit = qint64(m_limits.memoryMiB) << 20;
        started = m_process->start(m_converter, m_arguments, setup);
    });
    if (started != 0) {
        finishLater(startProblem(started));
        return;
    }
    // Counted while the converter works, or waits for its turn in the pool.
    if (!options.eps && m_expectedPages < 0)
        m_expectedPages = pdfPageCount(m_source->descriptor());
    // A queued converter's time begins when it runs.
    if (!m_pooled)
        startTimeLimit();
}

void FileConversion::startTimeLimit() {
    if (!m_running)
        return;
    if (m_limits.seconds > 0)
        m_timeLimit->start(std::chrono::seconds(m_limits.seconds));
    emit converterStarted();
}

void FileConversion::converterEnded(int exitCode) {
    if (!m_running)
        return;
    m_timeLimit->stop();
    const bool last = !m_job.options.eps || m_epsPage + 1 >= m_epsPages.size();
    if (last) {
        m_converterDone = true;
        const QPointer<FileConversion> alive(this);
        emit converterDone();
        if (!alive || !m_running)
            return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, exitCode] {
            if (m_running)
                checkOutput(exitCode);
        },
        Qt::QueuedConnection);
}

void FileConversion::checkOutput(int exitCode) {
    Steps step(m_reports, places::ConvertOneFile);
    const int testLine = m_converterReason == kWrongPasswordReason ? 116
                         : m_job.askPassword                       ? 126
                                                                   : 136;
    QString reason = m_converterReason;
    const bool failed = step.test(testLine, [&] {
        if (exitCode < 0) { // a pool could not start it
            reason = m_staged && !m_staged->failure().isEmpty() ? m_staged->failure()
                                                                : startProblem(exitCode);
            return true;
        }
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
        if (m_staged->commit(m_job.options.eps ? -1 : m_expectedPages))
            return false;
        reason = m_staged->failure();
        return true;
    });
    if (!failed)
        m_results.append(m_staged->resultPath());
    if (m_job.options.eps) {
        if (failed) {
            release();
            finish(Outcome::NoResult,
                   QStringLiteral("Page %1: %2").arg(m_epsPages.at(m_epsPage)).arg(reason));
            return;
        }
        m_staged.reset();
        ++m_epsPage;
        startConverter();
        return;
    }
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
    m_prepared = false;
    m_timeLimit->stop();
    m_process->kill();
    release();
}

} // namespace orvane
