#include "app/cli/WatchRun.h"

#include "app/cli/Console.h"
#include "app/cli/ConvertPlan.h"
#include "app/cli/FolderWatch.h"
#include "convert/BatchConversion.h"
#include "convert/ProcessRunner.h"
#include "fs/FileTests.h"
#include "fs/FolderWalker.h"
#include "fs/PathHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace orvane {

namespace {

// Files that arrive together (a copy of many) join the run together: planned as one list, the
// largest of them start first.
constexpr int kGatherMs = 100;

} // namespace

WatchRun::WatchRun(ConvertRequest request, QString converter, ConsoleStyle style,
                   ReportSink reports, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_folder(m_request.watchFolder),
      m_output(m_request.outputFolder), m_converter(std::move(converter)),
      m_reports(std::move(reports)), m_watch(new FolderWatch(this)),
      m_report(new ConsoleReport(style, this)), m_gather(new QTimer(this)),
      m_series(runSeriesFor(m_request)) {
    m_gather->setSingleShot(true);
    m_gather->setInterval(kGatherMs);
    connect(m_gather, &QTimer::timeout, this, &WatchRun::takeQueue);
    connect(m_watch, &FolderWatch::fileReady, this, &WatchRun::fileReady);
    connect(m_watch, &FolderWatch::folderAdded, this, &WatchRun::folderAdded);
    connect(m_watch, &FolderWatch::unreachableName, this, &WatchRun::unreachableName);
    connect(m_watch, &FolderWatch::eventsLost, this, &WatchRun::eventsLost);
    connect(m_watch, &FolderWatch::rootGone, this, &WatchRun::rootGone);

    // Results written into the watched tree must never come back as new files. A results folder
    // that holds the watched one (or is it) cannot be left out as a whole; the list of results
    // written covers that.
    const QString watched = QFileInfo(m_folder).canonicalFilePath();
    const QString results = QFileInfo(m_output).canonicalFilePath();
    if (!watched.isEmpty() && !results.isEmpty() && results != watched &&
        IsBelowFolder(results, watched)) {
        m_outputCanonical = results;
        m_outputInside =
            CollapseBackslashes(JoinPath(m_folder, QDir(watched).relativeFilePath(results)));
    }
}

WatchRun::~WatchRun() = default;

bool WatchRun::start() {
    QString reason;
    if (!m_watch->watchRoot(m_folder, reason)) {
        m_report->writeLine(
            QCoreApplication::translate("WatchRun", "orvane: %1: cannot watch the folder: %2")
                .arg(m_folder, reason));
        return false;
    }
    // Watched before it is searched: a file that arrives meanwhile is found one way or the other.
    watchTree(m_folder);
    scan(m_folder, false);
    if (!m_report->style().quiet)
        m_report->writeLine(
            QCoreApplication::translate("WatchRun", "orvane: watching %1; Ctrl+C ends the watch.")
                .arg(m_folder));
    if (!m_queue.isEmpty())
        QMetaObject::invokeMethod(this, &WatchRun::takeQueue, Qt::QueuedConnection);
    return true;
}

void WatchRun::stopBySignal(int number) {
    if (m_ending)
        return;
    m_signal = number;
    endWatching();
}

void WatchRun::rootGone() {
    if (m_ending)
        return;
    m_exitCode = 1;
    m_report->writeLine(
        QCoreApplication::translate("WatchRun", "orvane: the watched folder %1 is gone")
            .arg(m_folder));
    endWatching();
}

// Nothing more is taken; a run that converts is stopped and ends the watch when it has.
void WatchRun::endWatching() {
    m_ending = true;
    m_gather->stop();
    if (m_batch)
        m_batch->stop();
    else
        finish();
}

void WatchRun::watchTree(const QString& folder) {
    QStringList folders{CollapseBackslashes(folder + kSeparator)};
    walkSubFolders(m_reports, folders, true);
    for (const QString& listed : std::as_const(folders)) {
        const QString path = listed.size() > 1 ? listed.chopped(1) : listed;
        if (path != m_folder && isLeftOutFolder(path))
            continue;
        QString reason;
        if (!m_watch->addFolder(path, reason))
            m_report->writeLine(
                QCoreApplication::translate("WatchRun", "orvane: %1: cannot watch the folder: %2")
                    .arg(path, reason));
    }
}

void WatchRun::scan(const QString& folder, bool onlyChanged) {
    ConvertRequest walk = m_request;
    walk.paths = QStringList{folder};
    const SourceList list = collectSources(walk, m_reports);
    for (const QString& name : list.badNames) {
        const QString entry = name.endsWith(kSeparator) ? name.chopped(1) : name;
        if (FileNameOfPath(entry).startsWith(QLatin1Char('.')) ||
            isLeftOutFolder(QFileInfo(entry).path()))
            continue;
        m_report->writeLine(QCoreApplication::translate(
                                "WatchRun", "orvane: %1: skipped, as its name is not valid UTF-8")
                                .arg(name));
    }
    for (const QString& path : list.notRegularInFolders) {
        if (!isLeftOutFile(path))
            tellNotRegular(path);
    }
    for (const QString& path : list.sources) {
        if (isLeftOutFile(path))
            continue;
        if (onlyChanged) {
            const auto taken = m_taken.constFind(path);
            if (taken != m_taken.cend() && *taken == stampOf(path))
                continue;
        }
        enqueue(path);
    }
}

void WatchRun::fileReady(const QString& path) {
    if (m_ending || isLeftOutFile(path))
        return;
    enqueue(path);
    takeSoon();
}

void WatchRun::folderAdded(const QString& path) {
    if (m_ending || isLeftOutFolder(path))
        return;
    // Whatever was put into it before it was watched is only found by looking.
    watchTree(path);
    scan(path, true);
    takeSoon();
}

void WatchRun::unreachableName(const QString& shown, const QString& lossyName, bool folder) {
    if (m_ending || lossyName.startsWith(QLatin1Char('.')) ||
        (!folder && !takesFileName(lossyName, m_request.extension)))
        return;
    m_report->writeLine(QCoreApplication::translate(
                            "WatchRun", "orvane: %1: skipped, as its name is not valid UTF-8")
                            .arg(folder ? shown + kSeparator : shown));
}

void WatchRun::eventsLost() {
    if (m_ending)
        return;
    m_report->writeLine(
        QCoreApplication::translate(
            "WatchRun", "orvane: %1: too many changes at once; looking through the folder again")
            .arg(m_folder));
    watchTree(m_folder);
    scan(m_folder, true);
    takeSoon();
}

bool WatchRun::isLeftOutFolder(const QString& folder) const {
    const QString top = m_folder.endsWith(kSeparator) ? m_folder : m_folder + kSeparator;
    if (folder.startsWith(top)) {
        const QStringList below = folder.mid(top.size()).split(kSeparator, Qt::SkipEmptyParts);
        for (const QString& name : below) {
            if (name.startsWith(QLatin1Char('.')))
                return true;
        }
    }
    if (m_outputCanonical.isEmpty())
        return false;
    if (IsBelowFolder(folder, m_outputInside))
        return true;
    // Reached through a link, the results folder has another name.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && IsBelowFolder(canonical, m_outputCanonical);
}

bool WatchRun::isLeftOutFile(const QString& path) const {
    const QString name = FileNameOfPath(path);
    // Hidden names are also those of results being written (".orvane-….part"); "~" names are
    // left out as a folder walk leaves them out.
    return name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('~')) ||
           !takesFileName(name, m_request.extension) || m_ownResults.contains(path) ||
           isLeftOutFolder(QFileInfo(path).path());
}

void WatchRun::enqueue(const QString& path) {
    if (m_queued.contains(path))
        return;
    m_queued.insert(path);
    m_queue.append(path);
}

void WatchRun::takeSoon() {
    if (m_ending || m_queue.isEmpty() || m_gather->isActive())
        return;
    m_gather->start();
}

void WatchRun::takeQueue() {
    // A run that has ended its files and writes them to disk takes no more: what came meanwhile
    // waits for its end and starts the next.
    if (m_ending || (m_batch && !m_batch->takesJobs()))
        return;
    QStringList sources;
    const QStringList queue = std::exchange(m_queue, {});
    m_queued.clear();
    for (const QString& path : queue) {
        // Results whose file had ended when they arrived are known by now.
        if (m_ownResults.contains(path))
            continue;
        // Converting still: taken again once it has ended.
        if (m_inRun.contains(path)) {
            m_again.insert(path);
            continue;
        }
        // Gone again before its turn (a temporary file, or moved on): nothing to convert.
        if (!IsExistingFile(path)) {
            if (IsSpecialFile(path))
                tellNotRegular(path);
            continue;
        }
        sources.append(path);
        m_taken.insert(path, stampOf(path));
    }
    if (sources.isEmpty())
        return;
    // Sub-folders are kept, and files named, from the watched folder down.
    const RunPlan plan = m_series.plan(sources, QStringList(sources.size(), m_folder));
    tellNumbered(plan, sources);
    m_inRun.unite(QSet<QString>(sources.cbegin(), sources.cend()));
    if (m_batch) {
        m_batch->addJobs(plan.jobs);
        m_report->setRoots(QStringList(m_batch->total(), m_folder));
        return;
    }
    m_batch = new BatchConversion(m_converter, plan.jobs, this);
    if (m_setUp)
        m_setUp(*m_batch);
    m_report->follow(m_batch);
    m_report->setRoots(QStringList(m_batch->total(), m_folder));
    connect(m_batch, &BatchConversion::fileEnded, this, &WatchRun::fileEnded);
    connect(m_batch, &BatchConversion::finished, this, &WatchRun::runFinished);
    m_batch->start();
}

void WatchRun::tellNumbered(const RunPlan& plan, const QStringList& sources) {
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (!plan.numbered.value(i) || !plan.jobs.at(i).refusal.isEmpty())
            continue;
        const QString holder = m_series.holderOfPlainResult(sources[i], m_folder);
        if (holder.isEmpty())
            continue;
        m_report->writeLine(
            QCoreApplication::translate("WatchRun",
                                        "orvane: %1: its result is %2, as %3 is the result of %4")
                .arg(printableOnConsole(sources[i]),
                     printableOnConsole(FileNameOfPath(plan.jobs.at(i).result)),
                     printableOnConsole(FileNameOfPath(m_series.plainResult(sources[i], m_folder))),
                     printableOnConsole(holder)));
    }
}

void WatchRun::tellNotRegular(const QString& path) {
    if (m_toldNotRegular.contains(path))
        return;
    m_toldNotRegular.insert(path);
    m_report->leftOut(path, QCoreApplication::translate("CommandLine",
                                                        "skipped, as it is not a regular file "
                                                        "(a named pipe, socket or device)"));
}

void WatchRun::fileEnded(int index) {
    const QString source = m_batch->jobs().at(index).source;
    for (const QString& result : m_batch->resultsOf(index))
        m_ownResults.insert(result);
    m_inRun.remove(source);
    if (m_again.remove(source)) {
        enqueue(source);
        takeSoon();
    }
}

void WatchRun::runFinished() {
    BatchConversion* batch = std::exchange(m_batch, nullptr);
    m_converted += batch->convertedCount();
    m_skipped += batch->skippedCount();
    batch->deleteLater();
    // Stopped, its files that never ended are not in it any more.
    m_inRun.clear();
    m_again.clear();
    m_report->clearLine();
    if (m_ending)
        finish();
    else
        takeSoon();
}

void WatchRun::finish() {
    if (std::exchange(m_over, true))
        return;
    m_report->clearLine();
    if (m_signal && !m_report->style().quiet) {
        const QString counts = convertedCounts(m_converted, -1, m_skipped, m_report->failedCount());
        m_report->writeLine(
            QCoreApplication::translate(
                "WatchRun", "orvane: stopped watching %1 by %2; %3, partial results removed.")
                .arg(m_folder, signalName(m_signal), counts));
    }
    emit ended(m_exitCode);
}

WatchRun::Stamp WatchRun::stampOf(const QString& path) {
    const QFileInfo info(path);
    return {info.size(), info.lastModified()};
}

} // namespace orvane
