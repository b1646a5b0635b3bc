#include "app/cli/ConsoleRun.h"

#include "app/cli/Console.h"
#include "convert/ProcessRunner.h"
#include "fs/PathHelpers.h"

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

void ConsoleReport::follow(BatchConversion* run) {
    if (m_run)
        disconnect(m_run, nullptr, this, nullptr);
    m_run = run;
    m_started = 0;
    connect(run, &BatchConversion::fileStarted, this, &ConsoleReport::fileStarted);
    connect(run, &BatchConversion::fileFinished, this, &ConsoleReport::fileFinished);
}

void ConsoleReport::fileStarted(int index) {
    ++m_started;
    if (m_style.terminal && !m_style.quiet)
        drawLine(QStringLiteral("%1/%2 %3")
                     .arg(m_started)
                     .arg(m_run->total())
                     .arg(FileNameOfPath(m_run->jobs().at(index).source)));
}

void ConsoleReport::fileFinished(int index, Outcome outcome, const QString& reason) {
    const ConversionJob& job = m_run->jobs().at(index);
    if (m_style.json)
        writeJson(index, outcome, reason);
    if (outcome == Outcome::NoResult)
        ++m_failed;
    if (!m_style.terminal && !m_style.quiet) {
        QString said;
        switch (outcome) {
        case Outcome::Converted:
            said = QStringLiteral("converted");
            break;
        case Outcome::Skipped:
            said = QStringLiteral("skipped, its result is newer");
            break;
        case Outcome::NoResult:
            said = QStringLiteral("FAILED: ") + reason;
            break;
        case Outcome::Stopped:
            said = QStringLiteral("stopped");
            break;
        }
        writeLine(QStringLiteral("%1/%2 %3: %4")
                      .arg(index + 1)
                      .arg(m_run->total())
                      .arg(FileNameOfPath(job.source), said));
    }
    if (outcome == Outcome::NoResult)
        writeLine(QStringLiteral("orvane: %1: %2").arg(job.source, reason));
}

void ConsoleReport::writeJson(int index, Outcome outcome, const QString& reason) {
    const ConversionJob& job = m_run->jobs().at(index);
    const bool ok = outcome == Outcome::Converted || outcome == Outcome::Skipped;
    const QStringList results = m_run->resultsOf(index);
    QJsonObject object;
    object.insert(QStringLiteral("source"), job.source);
    if (job.options.eps) {
        object.insert(QStringLiteral("result"), QJsonArray::fromStringList(results));
    } else {
        // A numbered result stands under another name than planned.
        const QString result = results.value(0, job.result);
        object.insert(QStringLiteral("result"), result);
    }
    object.insert(QStringLiteral("ok"), ok);
    object.insert(QStringLiteral("reason"), ok ? QString() : reason);
    // EPS: a file per page, each counted when it was checked.
    object.insert(QStringLiteral("pages"),
                  outcome == Outcome::Converted ? m_run->pagesOf(index) : 0);
    object.insert(QStringLiteral("seconds"), m_run->secondsOf(index));
    object.insert(QStringLiteral("skipped"), outcome == Outcome::Skipped);
    object.insert(QStringLiteral("stopped"), outcome == Outcome::Stopped);
    writeStandardOutput(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

void ConsoleReport::drawLine(const QString& text) {
    // A line that wraps could not be redrawn in place.
    QString shown = text;
    if (m_style.columns > 1 && shown.size() >= m_style.columns)
        shown = shown.left(m_style.columns - 2) + QChar(0x2026);
    m_line = shown;
    writeStandardError(QStringLiteral("\r\x1b[K") + shown);
}

void ConsoleReport::clearLine() {
    if (m_line.isEmpty())
        return;
    writeStandardError(QStringLiteral("\r\x1b[K"));
    m_line.clear();
}

void ConsoleReport::writeLine(const QString& text) {
    const QString line = m_line;
    clearLine();
    writeStandardError(text + QLatin1Char('\n'));
    if (!line.isEmpty())
        drawLine(line);
}

ConsoleRun::ConsoleRun(QString converter, QList<ConversionJob> jobs, ConsoleStyle style,
                       QObject* parent)
    : QObject(parent), m_run(new BatchConversion(std::move(converter), std::move(jobs), this)),
      m_report(new ConsoleReport(style, this)) {
    m_report->follow(m_run);
    connect(m_run, &BatchConversion::finished, this, &ConsoleRun::finished);
}

ConsoleRun::~ConsoleRun() = default;

void ConsoleRun::start() {
    m_run->start();
}

void ConsoleRun::stopBySignal(int number) {
    if (m_signal)
        return;
    m_signal = number;
    if (m_run->isRunning())
        m_run->stop();
    else
        finished();
}

void ConsoleRun::finished() {
    if (std::exchange(m_over, true))
        return;
    m_report->clearLine();
    const int total = m_run->total();
    const int converted = m_run->convertedCount();
    const int skipped = m_run->skippedCount();
    const int failed = m_report->failedCount();
    const QString counts = convertedCounts(converted, total, skipped, failed);
    if (m_signal) {
        m_report->writeLine(QStringLiteral("orvane: stopped by %1; %2, partial results removed.")
                                .arg(signalName(m_signal), counts));
        emit ended(128 + m_signal);
        return;
    }
    if (!m_report->style().quiet)
        m_report->writeLine(counts + QLatin1Char('.'));
    emit ended(failed > 0 || m_failedBefore > 0 ? 1 : 0);
}

} // namespace orvane
