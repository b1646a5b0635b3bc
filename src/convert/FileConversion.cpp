#include "convert/FileConversion.h"

#include "base/ReportPlaces.h"
#include "base/Translations.h"
#include "convert/ConverterArguments.h"
#include "convert/Decryption.h"
#include "convert/OutputOptions.h"
#include "convert/PageCount.h"
#include "convert/ProcessRunner.h"
#include "convert/ResultPath.h"
#include "convert/SourceFile.h"
#include "convert/StagedOutput.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSizeF>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>

namespace orvane {

// What one file's conversion knows and makes. Only one task touches it at a time, on a worker
// thread or, between tasks, the conversion's own thread.
struct FileConversion::Work {
    struct Report {
        QString tag;
        QString description;
        int line;
    };

    ConversionJob job;
    QString password;
    QString converter;
    ConversionLimits limits;
    std::shared_ptr<const ConverterSandbox> sandbox;
    bool outputEarly = false;
    // Line numbers of this file's branch in the failure report.
    int firstLine = 130;
    // Why the converter itself may have failed, as the file's message says it.
    QString converterReason;
    std::unique_ptr<SourceFile> source;
    QString converterMessage;
    // Shared with the lane that makes its temporary file.
    std::shared_ptr<StagedOutput> staged;
    // The next converter's arguments.
    QStringList arguments;
    // The pages the result must hold; -1 when unknown.
    int expectedPages = -1;
    QSizeF firstPageSize;
    // EPS: the pages to write, the name their files are made from, and how far it got.
    QList<int> epsPages;
    QString epsStem;
    int epsPage = 0;
    int skippedPages = 0;
    QStringList results;
    int resultPages = 0;
    // A Stop and the lane's placing of a result decide, under this lock, which came first: a
    // result is placed only before the Stop, and a Stop that comes later lets the file end as it
    // is and be told as what it is.
    std::mutex placement;
    bool stopped = false; // by placement
    bool placing = false; // by placement
    bool over = false;
    Outcome outcome = Outcome::NoResult;
    QString reason;
    // Failed steps on a worker thread, told from the conversion's own thread.
    QList<Report> reports;

    ReportSink sink() {
        return [this](const QString& tag, const QString& description, int line) {
            reports.append({tag, description, line});
        };
    }
    void end(Outcome how, const QString& why = {}) {
        over = true;
        outcome = how;
        reason = why;
        staged.reset();
        source.reset();
    }
};

namespace {

QString startProblem(int started) {
    const int error = started - kStartFailureBase;
    if (error == ENOENT)
        return QCoreApplication::translate("FileConversion",
                                           "The converter pdftops is missing. Install it with: "
                                           "sudo apt install poppler-utils");
    if (error == EMFILE || error == ENFILE)
        return QCoreApplication::translate(
            "FileConversion", "The converter pdftops cannot be started: too many files are open.");
    return QCoreApplication::translate("FileConversion",
                                       "The converter pdftops cannot be started (error %1).")
        .arg(error);
}

// What a converter's death by a signal says. Only a failed allocation points at the memory limit.
QString signalProblem(int number, int memoryMiB) {
    switch (causeOfSignal(number)) {
    case SignalCause::FailedAllocation:
        return QCoreApplication::translate(
                   "FileConversion",
                   "The converter stopped abnormally (%1); the file may need more "
                   "memory than the limit of %2 MiB.")
            .arg(signalName(number))
            .arg(memoryMiB);
    case SignalCause::Crash:
        return QCoreApplication::translate("FileConversion", "The converter crashed (%1).")
            .arg(signalName(number));
    case SignalCause::Killed:
        return QCoreApplication::translate(
            "FileConversion", "The converter was killed (SIGKILL), by another program or by the "
                              "system when memory ran short.");
    case SignalCause::Other:
        break;
    }
    return QCoreApplication::translate("FileConversion",
                                       "The converter was ended by a signal (%1).")
        .arg(signalName(number));
}

// The temporary file and the arguments of the next converter: the one PostScript file, or the
// next EPS page not already done. Ends the work when there is none.
void stageNext(FileConversion::Work& work) {
    Steps step(work.sink(), places::ConvertOneFile);
    const ConversionJob& job = work.job;
    const PostScriptOptions& options = job.options;
    QString result = job.result;
    StagedOutput::Placement placement = StagedOutput::Placement::Replace;
    if (options.eps) {
        // Pages already done since the PDF last changed stay as they are.
        while (
            job.existing == ExistingResults::SkipNewer && work.epsPage < work.epsPages.size() &&
            work.source->isOlderThan(epsPagePath(work.epsStem, work.epsPages.at(work.epsPage)))) {
            work.results.append(epsPagePath(work.epsStem, work.epsPages.at(work.epsPage)));
            ++work.epsPage;
            ++work.skippedPages;
            ++work.resultPages;
        }
        if (work.epsPage == work.epsPages.size()) {
            work.end(work.skippedPages == work.epsPages.size() ? Outcome::Skipped
                                                               : Outcome::Converted);
            return;
        }
        result = epsPagePath(work.epsStem, work.epsPages.at(work.epsPage));
        if (job.existing == ExistingResults::Number)
            placement = StagedOutput::Placement::KeepOthers;
    } else if (job.existing == ExistingResults::Number) {
        placement = StagedOutput::Placement::Number;
    }

    QString refusal;
    step(work.firstLine, [&] {
        if (work.source->isSameFileAs(result)) {
            refusal = QCoreApplication::translate("FileConversion",
                                                  "Its result would replace the PDF itself.");
            return;
        }
        work.staged = std::make_shared<StagedOutput>(
            result, placement, job.createFoldersBelow,
            work.outputEarly ? StagedOutput::Creation::Now : StagedOutput::Creation::Later);
        if (!work.staged->failure().isEmpty()) {
            refusal = work.staged->failure();
            return;
        }
        work.arguments =
            pdftopsArguments(options, QStringLiteral("/dev/fd/3"), QStringLiteral("-"),
                             options.eps ? work.epsPages.at(work.epsPage) : 0, work.firstPageSize);
    });
    if (!refusal.isEmpty() || !work.staged)
        work.end(Outcome::NoResult, refusal.isEmpty() ? work.converterReason : refusal);
}

// Everything before the first converter: the file opened and checked, decrypted, inspected and
// counted, and the first result staged.
void prepare(FileConversion::Work& work) {
    Steps step(work.sink(), places::ConvertOneFile);
    const ConversionJob& job = work.job;
    const PostScriptOptions& options = job.options;
    const bool typed = job.askPassword && !work.password.isEmpty();
    QString refusal;
    bool skipped = false;
    step(work.firstLine, [&] {
        work.source = std::make_unique<SourceFile>(job.source);
        if (!work.source->isOpen()) {
            refusal = work.source->failure();
            return;
        }
        if (!options.eps && job.existing == ExistingResults::SkipNewer &&
            work.source->isOlderThan(job.result)) {
            skipped = true;
            work.results.append(job.result);
            return;
        }
        if (typed) {
            // Decrypted here, in memory: the password never goes on the converter's command
            // line, where every user of the machine could read it.
            const Decryption decryption = decryptPdf(work.source->descriptor(), work.password);
            if (decryption.result == Decryption::Decrypted)
                work.source->readInstead(decryption.descriptor);
            else if (decryption.result == Decryption::SystemError)
                refusal = QCoreApplication::translate("FileConversion",
                                                      "The PDF could not be decrypted: %1.")
                              .arg(decryption.detail);
            else if (decryption.result != Decryption::NotEncrypted)
                refusal = translated("ConverterArguments", kWrongPasswordReason);
        }
    });
    work.password.clear();
    if (skipped) {
        work.end(Outcome::Skipped);
        return;
    }
    if (!refusal.isEmpty() || !work.source || !work.source->isOpen()) {
        work.end(Outcome::NoResult, refusal.isEmpty() ? work.converterReason : refusal);
        return;
    }
    if (options.eps || !options.allPages() ||
        options.paper == PostScriptOptions::Paper::FirstPage) {
        const PdfFacts facts = inspectPdf(work.source->descriptor());
        work.firstPageSize = facts.firstPageSize;
        if (facts.pages < 0) {
            work.end(Outcome::NoResult, work.converterReason);
            return;
        }
        if (!options.allPages() && facts.pages < options.lastPage) {
            work.end(
                Outcome::NoResult,
                QCoreApplication::translate(
                    "FileConversion", "The PDF has %1 %2, fewer than the last page asked for (%3).")
                    .arg(facts.pages)
                    .arg(facts.pages == 1 ? QCoreApplication::translate("FileConversion", "page")
                                          : QCoreApplication::translate("FileConversion", "pages"))
                    .arg(options.lastPage));
            return;
        }
        const int first = options.allPages() ? 1 : options.firstPage;
        const int last = options.allPages() ? facts.pages : options.lastPage;
        if (options.eps) {
            for (int page = first; page <= last; ++page)
                work.epsPages.append(page);
            if (work.epsPages.isEmpty()) {
                work.end(Outcome::NoResult,
                         QCoreApplication::translate("FileConversion", "The PDF has no pages."));
                return;
            }
            work.epsStem = job.result;
            if (job.existing == ExistingResults::Number) {
                // One number for all of the file's pages, the first under which none stands.
                const auto taken = [&](const QString& stem) {
                    return std::any_of(work.epsPages.begin(), work.epsPages.end(), [&](int page) {
                        return QFileInfo::exists(epsPagePath(stem, page)) ||
                               QFileInfo(epsPagePath(stem, page)).isSymLink();
                    });
                };
                for (int number = 2; taken(work.epsStem) && number < 10000; ++number)
                    work.epsStem = numberedPath(job.result, number);
            }
        } else {
            work.expectedPages = last - first + 1;
        }
    } else {
        work.expectedPages = pdfPageCount(work.source->descriptor());
    }
    stageNext(work);
}

QString timeLimitProblem(int seconds) {
    return QCoreApplication::translate("FileConversion",
                                       "The converter took longer than the time limit of %1 %2.")
        .arg(seconds)
        .arg(seconds == 1 ? QCoreApplication::translate("FileConversion", "second")
                          : QCoreApplication::translate("FileConversion", "seconds"));
}

// What the converter left: put in place when complete, and the next EPS page staged. Runs on the
// lane that reaped the converter, so what happened to the result and what is told of the file
// are one: a converter ended at its time limit never has its output placed.
void check(FileConversion::Work& work, const ProgramEnd& end) {
    if (end.timedOut) {
        work.end(Outcome::NoResult, timeLimitProblem(work.limits.seconds));
        return;
    }
    const int exitCode = end.exitCode;
    const int memoryMiB = work.limits.memoryMiB;
    Steps step(work.sink(), places::ConvertOneFile);
    // 116, 126 or 136, as the branch the file took.
    const int testLine = work.firstLine + 6;
    QString reason = work.converterReason;
    const bool failed = step.test(testLine, [&] {
        if (exitCode < 0) { // it could not be started
            reason = work.staged && !work.staged->failure().isEmpty() ? work.staged->failure()
                                                                      : startProblem(exitCode);
            return true;
        }
        if (endedByFileSizeLimit(exitCode)) {
            reason = QCoreApplication::translate(
                "FileConversion", "The result grew larger than this system lets a file grow; "
                                  "it was cut off.");
            return true;
        }
        if (const int number = signalOfExitCode(exitCode)) {
            reason = signalProblem(number, memoryMiB);
            return true;
        }
        if (exitCode != 0)
            return true;
        const auto mayPlace = [&work] {
            std::lock_guard lock(work.placement);
            work.placing = !work.stopped;
            return work.placing;
        };
        if (work.staged->commit(work.job.options.eps ? -1 : work.expectedPages, mayPlace))
            return false;
        reason = work.staged->failure();
        return true;
    });
    if (failed && exitCode >= 0 && end.errors)
        work.converterMessage = converterMessageFrom(end.errors->read());
    if (!failed) {
        work.results.append(work.staged->resultPath());
        // An EPS file holds its one page without a page comment.
        work.resultPages += work.job.options.eps ? 1 : std::max(0, work.staged->pages());
    }
    work.staged.reset();
    if (!work.job.options.eps) {
        work.end(failed ? Outcome::NoResult : Outcome::Converted, failed ? reason : QString());
        return;
    }
    if (failed) {
        work.end(Outcome::NoResult, QCoreApplication::translate("FileConversion", "Page %1: %2")
                                        .arg(work.epsPages.at(work.epsPage))
                                        .arg(reason));
        return;
    }
    {
        // Stopped while this page took its place: the pages placed so far stay, and no more run.
        std::lock_guard lock(work.placement);
        work.placing = false;
        if (work.stopped) {
            work.end(Outcome::Stopped);
            return;
        }
    }
    ++work.epsPage;
    stageNext(work);
}

// What the file's next converter gets. The work keeps the descriptors: the pool uses them without
// copies for as long as the work is there, and a stop that drops the work also stops the start.
ChildSetup converterSetup(const std::shared_ptr<FileConversion::Work>& shared) {
    FileConversion::Work& work = *shared;
    ChildSetup setup;
    if (work.outputEarly) {
        setup.standardOutput = work.staged->descriptor();
    } else {
        // Made by the lane that starts the converter.
        setup.openOutput = [staged = work.staged.get()] {
            return staged->createFile() ? staged->descriptor() : -1;
        };
    }
    setup.extraInput = work.source->descriptor();
    setup.laneErrorOutput = true;
    setup.memoryLimit = qint64(work.limits.memoryMiB) << 20;
    setup.sandbox = work.sandbox;
    setup.timeLimitMs = qint64(std::max(0, work.limits.seconds)) * 1000;
    setup.owner = shared;
    setup.afterEnd = [weak = std::weak_ptr<FileConversion::Work>(shared)](const ProgramEnd& end) {
        if (const std::shared_ptr<FileConversion::Work> held = weak.lock())
            check(*held, end);
    };
    return setup;
}

} // namespace

QString converterMessageFrom(const QByteArray& errorOutput) {
    constexpr qsizetype kLongest = 300;
    QStringList lines;
    for (const QByteArray& line : errorOutput.split('\n')) {
        QString text = QString::fromUtf8(line);
        for (QChar& character : text)
            if (character.category() == QChar::Other_Control || character == QChar(0xFFFD))
                character = QLatin1Char(' ');
        text = text.simplified();
        if (!text.isEmpty())
            lines.append(text.size() > kLongest ? text.left(kLongest - 1) + QChar(0x2026) : text);
    }
    // "Syntax Error: ...", "Syntax Error (1234): ...", "Command Line Error: ...".
    static const QRegularExpression error(QStringLiteral(R"(^[A-Za-z/ ]*Error( \(\d+\))?:)"));
    for (const QString& line : std::as_const(lines))
        if (error.match(line).hasMatch())
            return line;
    for (const QString& line : std::as_const(lines))
        if (!line.contains(QStringLiteral("Warning")))
            return line;
    return lines.value(0);
}

FileConversion::FileConversion(QString converter, ReportSink reports, ProcessPool* pool,
                               QThreadPool* workers, QObject* parent)
    : QObject(parent), m_converter(std::move(converter)), m_reports(std::move(reports)),
      m_process(new ChildProcess(pool, this)), m_tasks(this, workers) {
    connect(m_process, &ChildProcess::started, this, &FileConversion::converterRuns);
    connect(m_process, &ChildProcess::ended, this, &FileConversion::converterEnded);
}

FileConversion::~FileConversion() {
    m_process->kill();
}

void FileConversion::start(const ConversionJob& job, const QString& password) {
    stop();
    m_running = true;
    m_converterDone = false;
    m_results.clear();
    m_resultPages = 0;
    m_converterMessage.clear();
    m_converterNanoseconds = 0;
    m_work = std::make_shared<Work>();
    m_work->job = job;
    m_work->password = password;
    m_work->converter = m_converter;
    m_work->limits = m_limits;
    m_work->sandbox = m_sandbox;
    m_work->outputEarly = m_outputEarly;
    // The three branches differ only in their line numbers and in the reason a failure gives.
    const bool asked = job.askPassword;
    const bool typed = asked && !password.isEmpty();
    m_work->firstLine = typed ? 110 : asked ? 120 : 130;
    m_work->converterReason =
        translated("ConverterArguments", typed ? kWrongPasswordReason : kNoPasswordReason);
    // Its converter's place among those of the files started before and after it, filled by the
    // worker as soon as the file is ready: this thread hears of it again when the converter runs.
    m_process->reserve();
    const ChildProcess::Filler fill = m_process->filler();
    const std::shared_ptr<Work> work = m_work;
    const quint64 generation = m_generation;
    m_tasks.runOptional(
        [work, fill] {
            prepare(*work);
            if (work->over || !work->reports.isEmpty() || !fill)
                return true;
            bool queued = false;
            Steps step(work->sink(), places::ConvertOneFile);
            step(work->firstLine + 2, [&] {
                fill(work->converter, work->arguments, converterSetup(work));
                queued = true;
            });
            if (!queued)
                work->end(Outcome::NoResult, startProblem(EINVAL + kStartFailureBase));
            return !queued;
        },
        [this, generation] {
            if (generation == m_generation && m_running)
                taskDone();
        });
}

void FileConversion::taskDone() {
    Work& work = *m_work;
    for (const Work::Report& report : std::exchange(work.reports, {}))
        if (m_reports)
            m_reports(report.tag, report.description, report.line);
    m_results = work.results;
    m_resultPages = work.resultPages;
    m_converterMessage = work.converterMessage;
    if (work.over) {
        m_converterDone = true;
        finish(work.outcome, work.reason);
        return;
    }
    launchConverter();
}

void FileConversion::launchConverter() {
    Steps step(m_reports, places::ConvertOneFile);
    Work& work = *m_work;
    step(work.firstLine + 2,
         [&] { m_process->start(m_converter, work.arguments, converterSetup(m_work)); });
    if (!m_process->isRunning()) {
        m_work->end(Outcome::NoResult, startProblem(EINVAL + kStartFailureBase));
        taskDone();
    }
}

void FileConversion::converterRuns() {
    if (m_running)
        emit converterStarted();
}

// The converter's lane has checked its output already: the work says what became of it.
void FileConversion::converterEnded(int exitCode) {
    if (!m_running)
        return;
    if (exitCode >= 0)
        m_converterNanoseconds += m_process->runTime();
    if (m_work->over) {
        m_converterDone = true;
        const QPointer<FileConversion> alive(this);
        emit converterDone();
        if (!alive || !m_running)
            return;
    }
    taskDone();
}

void FileConversion::finish(Outcome outcome, QString reason) {
    m_running = false;
    m_process->kill(); // a place it never used
    m_work.reset();
    emit finished(outcome, reason);
}

bool FileConversion::stopUnlessPlacing() {
    if (m_running && m_work) {
        std::lock_guard lock(m_work->placement);
        m_work->stopped = true;
        if (m_work->placing)
            return false;
    }
    stop();
    return true;
}

void FileConversion::stop() {
    ++m_generation;
    if (!m_running)
        return;
    m_running = false;
    m_process->kill();
    m_work.reset();
}

} // namespace orvane
