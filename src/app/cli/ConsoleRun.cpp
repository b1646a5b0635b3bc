/*
 * ConsoleReport listens to a BatchConversion's fileStarted and fileFinished signals and writes
 * each file's progress, outcome and JSON record. ConsoleRun owns one BatchConversion and one
 * ConsoleReport and connects them. It turns the batch's finished signal, or a stop by signal, into
 * one summary line and the ended exit code. On a terminal the progress line stays at the bottom:
 * every other line first erases it with a carriage return and erase-to-end, then draws it again.
 * follow must come before the run starts, and finished acts only once, guarded by m_over.
 */
#include "app/cli/ConsoleRun.h"

#include "app/cli/Console.h"
#include "convert/ProcessRunner.h"
#include "convert/ResultPath.h"
#include "fs/PathHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace orvane {

namespace {} // namespace

ConsoleReport::ConsoleReport(ConsoleStyle style, QObject* parent)
    : QObject(parent), m_style(style) {}

ConsoleReport::~ConsoleReport() = default;

// Everything the previous run had connected to this report is cut, so a late signal from an
// earlier run is never told against the new run's jobs. m_started starts again at zero, but
// m_failed does not, so failedCount sums every run followed.
void ConsoleReport::follow(BatchConversion* run) {
    if (m_run)
        disconnect(m_run, nullptr, this, nullptr);
    m_run = run;
    m_started = 0;
    connect(run, &BatchConversion::fileStarted, this, &ConsoleReport::fileStarted);
    connect(run, &BatchConversion::fileFinished, this, &ConsoleReport::fileFinished);
}

void ConsoleReport::fileStarted(int index) {
    // The number shown is how many files have started so far, not index + 1. The count climbs by
    // one per line even when the file begun is not the next in the list.
    ++m_started;
    if (m_style.terminal && !m_style.quiet)
        drawLine(QStringLiteral("%1/%2 %3")
                     .arg(m_started)
                     .arg(m_run->total())
                     .arg(shownName(index, m_run->jobs().at(index).result)));
}

// Names the source relative to its FOLDER argument: root /a and source /a/b/c.pdf give b/c.pdf. A
// source whose relative path starts with ../ lies outside that root and falls back to its bare
// name. An arrow and the result's file name follow only when a result is given and its name
// differs from the plain one.
QString ConsoleReport::shownName(int index, const QString& result) const {
    const ConversionJob& job = m_run->jobs().at(index);
    const QString root = m_roots.value(index);
    QString name =
        root.isEmpty() ? FileNameOfPath(job.source) : QDir(root).relativeFilePath(job.source);
    if (name.startsWith(QLatin1String("../")))
        name = FileNameOfPath(job.source);
    // A result under another name than its PDF's (numbered) is named too; EPS pages by their
    // pattern.
    const bool eps = job.options.eps;
    // The plain name is the unnumbered result name in the chosen extension. Only file names are
    // compared, so a result written into an output folder under that name gets no arrow.
    const QString plain = StripExtension(resultPath(job.source, SaveTarget::BareName, QString())) +
                          (eps ? QStringLiteral(".eps") : QStringLiteral(".ps"));
    const QString given = FileNameOfPath(result);
    if (!result.isEmpty() && given != plain)
        name += QStringLiteral(" → ") +
                (eps ? StripExtension(given) + QStringLiteral("-N.eps") : given);
    return printableOnConsole(name);
}

// The JSON record is written first, whatever the quiet setting. A failure is counted and always
// written with the full source path. Other outcomes get a line only off a terminal and when not
// quiet, since on a terminal the progress line plays that part.
void ConsoleReport::fileFinished(int index, Outcome outcome, const QString& reason) {
    const ConversionJob& job = m_run->jobs().at(index);
    if (m_style.json)
        writeJson(index, outcome, reason);
    if (outcome == Outcome::NoResult)
        ++m_failed;
    // A failure is told once, by its full path, whatever the style.
    if (!m_style.terminal && !m_style.quiet && outcome != Outcome::NoResult) {
        QString said;
        switch (outcome) {
        case Outcome::Converted:
            said = QCoreApplication::translate("ConsoleRun", "converted");
            break;
        case Outcome::Skipped:
            said = QCoreApplication::translate("ConsoleRun", "skipped, its result is newer");
            break;
        case Outcome::NoResult:
            break;
        case Outcome::Stopped:
            said = QCoreApplication::translate("ConsoleRun", "stopped");
            break;
        }
        // Without EPS, the first recorded result is used, which may be a numbered name, or else
        // the planned one. With EPS, the planned result stays as the stem that shownName turns
        // into its -N.eps pattern.
        const QString result =
            job.options.eps ? job.result : m_run->resultsOf(index).value(0, job.result);
        // index + 1 is the file's place in the list, so each file keeps its own number whatever
        // order the files end in.
        writeLine(QStringLiteral("%1/%2 %3: %4")
                      .arg(index + 1)
                      .arg(m_run->total())
                      .arg(shownName(index, result), said));
    }
    if (outcome == Outcome::NoResult)
        writeLine(QStringLiteral("orvane: %1: %2").arg(printableOnConsole(job.source), reason));
}

void ConsoleReport::leftOut(const QString& path, const QString& reason) {
    // Written to standard error even with quiet. m_failed is not raised here; ConsoleRun counts
    // left-out files itself.
    writeLine(QStringLiteral("orvane: %1: %2").arg(printableOnConsole(path), reason));
    if (!m_style.json)
        return;
    // A record as a file's, so that a script sees every file it gave or that was found.
    QJsonObject object;
    object.insert(QStringLiteral("source"), path);
    object.insert(QStringLiteral("result"), QJsonValue::Null);
    object.insert(QStringLiteral("ok"), false);
    object.insert(QStringLiteral("reason"), reason);
    object.insert(QStringLiteral("pages"), 0);
    object.insert(QStringLiteral("seconds"), 0);
    object.insert(QStringLiteral("skipped"), false);
    object.insert(QStringLiteral("converterMessage"), QJsonValue::Null);
    writeStandardOutput(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

// A file is ok when it was converted or skipped. reason and converterMessage are only filled for a
// file that is not ok, and converterMessage is null when empty. pages is non-zero only for
// Converted. Each object is one compact line ended by a newline, so a script can read the stream
// line by line.
void ConsoleReport::writeJson(int index, Outcome outcome, const QString& reason) {
    const ConversionJob& job = m_run->jobs().at(index);
    const bool ok = outcome == Outcome::Converted || outcome == Outcome::Skipped;
    const QStringList results = m_run->resultsOf(index);
    QJsonObject object;
    object.insert(QStringLiteral("source"), job.source);
    if (job.options.eps) {
        // A failed file's pages done before its failure are no result of it.
        object.insert(QStringLiteral("result"),
                      QJsonArray::fromStringList(ok ? results : QStringList()));
    } else {
        // A numbered result stands under another name than planned.
        const QString result = results.value(0, job.result);
        object.insert(QStringLiteral("result"), ok ? QJsonValue(result) : QJsonValue());
    }
    object.insert(QStringLiteral("ok"), ok);
    object.insert(QStringLiteral("reason"), ok ? QString() : reason);
    // EPS: a file per page, each counted when it was checked.
    object.insert(QStringLiteral("pages"),
                  outcome == Outcome::Converted ? m_run->pagesOf(index) : 0);
    object.insert(QStringLiteral("seconds"), m_run->secondsOf(index));
    object.insert(QStringLiteral("skipped"), outcome == Outcome::Skipped);
    object.insert(QStringLiteral("stopped"), outcome == Outcome::Stopped);
    const QString message = ok ? QString() : m_run->converterMessageOf(index);
    object.insert(QStringLiteral("converterMessage"),
                  message.isEmpty() ? QJsonValue() : QJsonValue(message));
    writeStandardOutput(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

void ConsoleReport::drawLine(const QString& text) {
    // A line that wraps could not be redrawn in place.
    QString shown = text;
    // Keeps the line shorter than the terminal. With 80 columns, an 80-character text becomes 78
    // characters plus the ellipsis, 79 in all, so the cursor never reaches the last column. A
    // columns value of 0 or 1 means no truncation.
    if (m_style.columns > 1 && shown.size() >= m_style.columns)
        shown = shown.left(m_style.columns - 2) + QChar(0x2026);
    m_line = shown;
    // Carriage return then erase-to-end-of-line, so a shorter text leaves no tail of the longer
    // one before it.
    writeStandardError(QStringLiteral("\r\x1b[K") + shown);
}

void ConsoleReport::clearLine() {
    // Nothing drawn means nothing to erase, so off a terminal no escape sequence reaches a file or
    // pipe.
    if (m_line.isEmpty())
        return;
    writeStandardError(QStringLiteral("\r\x1b[K"));
    m_line.clear();
}

void ConsoleReport::writeLine(const QString& text) {
    // Copied before clearLine empties m_line, so the progress line can be drawn again below the
    // new line.
    const QString line = m_line;
    clearLine();
    writeStandardError(text + QLatin1Char('\n'));
    if (!line.isEmpty())
        drawLine(line);
}

// Both objects are children of this ConsoleRun and go with it. follow is called here, before start
// can be, so no fileStarted is missed.
ConsoleRun::ConsoleRun(QString converter, QList<ConversionJob> jobs, ConsoleStyle style,
                       QObject* parent)
    : QObject(parent), m_run(new BatchConversion(std::move(converter), std::move(jobs), this)),
      m_report(new ConsoleReport(style, this)) {
    m_report->follow(m_run);
    connect(m_run, &BatchConversion::finished, this, &ConsoleRun::finished);
}

ConsoleRun::~ConsoleRun() = default;

void ConsoleRun::leftOut(const QString& path, const QString& reason) {
    m_report->leftOut(path, reason);
    ++m_leftOut;
}

void ConsoleRun::start() {
    m_run->start();
}

void ConsoleRun::stopBySignal(int number) {
    // Only the first signal counts; a second Ctrl+C changes neither the code nor the message.
    if (m_signal)
        return;
    m_signal = number;
    // A running batch is asked to stop, and its finished signal brings the summary later. A batch
    // not running would send no such signal, so the summary is made here at once.
    if (m_run->isRunning())
        m_run->stop();
    else
        finished();
}

void ConsoleRun::finished() {
    // finished can be reached both from the batch's finished signal and from stopBySignal.
    // std::exchange sets m_over and returns its old value, so only the first call writes and emits
    // ended.
    if (std::exchange(m_over, true))
        return;
    m_report->clearLine();
    const int total = m_run->total();
    const int converted = m_run->convertedCount();
    const int skipped = m_run->skippedCount();
    const int failed = m_report->failedCount();
    QString counts = convertedCounts(converted, total, skipped, failed);
    if (m_leftOut > 0)
        counts += QCoreApplication::translate("ConsoleRun", ", %1 left out").arg(m_leftOut);
    if (m_signal) {
        // Written even with quiet, since it tells why the run ended early.
        m_report->writeLine(QCoreApplication::translate(
                                "ConsoleRun", "orvane: stopped by %1; %2, partial results removed.")
                                .arg(signalName(m_signal), counts));
        // For example, SIGINT (2) gives 130 and SIGTERM (15) gives 143, as a shell reports a
        // process killed by them.
        emit ended(128 + m_signal);
        return;
    }
    if (!m_report->style().quiet)
        m_report->writeLine(counts + QLatin1Char('.'));
    // Left-out files turn the code to 1 just as failed ones do, even when every file in the batch
    // converted.
    emit ended(failed > 0 || m_leftOut > 0 ? 1 : 0);
}

} // namespace orvane
