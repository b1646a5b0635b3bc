#include "filelist/FileCollector.h"

#include "fs/FileTests.h"
#include "fs/FolderWalker.h"
#include "fs/PathHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

namespace orvane {

namespace {

// How long found paths wait before they go to the list: long enough for few inserts, short
// enough that rows appear as the tree is searched. The first batch waits longer: a tree of some
// thousand files is then searched whole first and comes as one insert, one layout and one word to
// a screen reader, which asks the list again after each.
constexpr qint64 kBatchIntervalMs = 15;
constexpr qint64 kFirstBatchMs = 50;

bool isCancelled(const std::atomic<bool>* cancelled) {
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

void appendParagraph(QString& text, const QString& heading, const QStringList& paths) {
    if (paths.isEmpty())
        return;
    if (!text.isEmpty())
        text += QStringLiteral("\n\n");
    text += heading;
    const qsizetype listed = std::min(paths.size(), LeftOutFiles::kListedInMessage);
    for (qsizetype i = 0; i < listed; ++i)
        text += QLatin1Char('\n') + paths.at(i);
    if (paths.size() > listed)
        text += QCoreApplication::translate("LeftOutFiles", "\n… and %1 more")
                    .arg(paths.size() - listed);
}

QString badNamesHeading(const QStringList& names) {
    const bool folders = std::any_of(names.cbegin(), names.cend(),
                                     [](const QString& name) { return name.endsWith(kSeparator); });
    const bool files = std::any_of(names.cbegin(), names.cend(),
                                   [](const QString& name) { return !name.endsWith(kSeparator); });
    const QString what =
        files && folders ? QCoreApplication::translate("LeftOutFiles", "These files and folders")
        : folders        ? QCoreApplication::translate("LeftOutFiles", "These folders")
                         : QCoreApplication::translate("LeftOutFiles", "These files");
    return what + QCoreApplication::translate(
                      "LeftOutFiles", " have names that are not valid UTF-8 and were not added:");
}

// The entries of `folder` left out for their names that would have been added or walked; files
// the search leaves out anyway (~ names, writable dot-files) are not worth a word.
void noteBadNames(const QString& folder, const QList<UnnamedEntry>& unnamed, QStringList& names) {
    for (const UnnamedEntry& entry : unnamed) {
        if (!entry.folder &&
            (entry.name.startsWith('~') || entry.attributes == attr::HiddenArchiveOnly))
            continue;
        QString shown = CollapseBackslashes(JoinPath(folder, EscapedName(entry.name)));
        if (entry.folder)
            shown += kSeparator;
        names.append(shown);
    }
}

// The folder as the run places results below it: a walk under "in/../in" or "in/" is still a
// walk under "in". Links are kept, as the found paths keep them.
QString rootFolderOf(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

QString LeftOutFiles::message() const {
    QString text;
    appendParagraph(text,
                    QCoreApplication::translate("LeftOutFiles",
                                                "These are not regular files and were not added:"),
                    notRegular);
    appendParagraph(text, badNamesHeading(badNames), badNames);
    appendParagraph(text,
                    QCoreApplication::translate("LeftOutFiles",
                                                "These do not exist or cannot be read and were "
                                                "not added:"),
                    missing);
    return text;
}

void setAsideMissingFiles(QStringList& paths, LeftOutFiles& leftOut) {
    paths.removeIf([&leftOut](const QString& path) {
        if (CanBeAdded(path))
            return false;
        leftOut.missing.append(path);
        return true;
    });
}

void setAsideSpecialFiles(QStringList& paths, LeftOutFiles& leftOut) {
    paths.removeIf([&leftOut](const QString& path) {
        if (!IsSpecialFile(path))
            return false;
        leftOut.notRegular.append(path);
        return true;
    });
}

bool isFolderPath(const QString& path) {
    // -1 (unreadable, e.g. vanished) carries every bit, so it must not count as a folder.
    const int attributes = FileAttributes(path);
    return attributes >= 0 && (attributes & attr::Directory);
}

FileCollector::FileCollector(ReportSink reports, QObject* parent)
    : QObject(parent), m_reports(std::move(reports)) {}

FileCollector::~FileCollector() {
    m_queue.clear();
    m_cancelled = true;
    if (m_worker.joinable())
        m_worker.join();
}

void FileCollector::enqueue(Request request) {
    m_queue.enqueue(std::move(request));
    if (!m_worker.joinable())
        startNext();
}

void FileCollector::cancel() {
    // Requests dropped unserved are done too, so whoever waits for them stops waiting.
    const QQueue<Request> dropped = std::exchange(m_queue, {});
    if (m_worker.joinable())
        m_cancelled = true;
    for (const Request& request : dropped)
        emit requestDone(request.kind, {});
}

void FileCollector::startNext() {
    if (m_queue.isEmpty())
        return;
    Request request = m_queue.dequeue();
    m_cancelled = false;
    // Reports made on the worker wait in line here, to be shown one box at a time.
    ReportSink queued = [this](const QString& place, const QString& description, int line) {
        QMetaObject::invokeMethod(
            this,
            [this, place, description, line] {
                m_pendingReports.append([=, this] { m_reports(place, description, line); });
                showReports();
            },
            Qt::QueuedConnection);
    };
    m_worker = std::thread([this, request = std::move(request), queued = std::move(queued)] {
        LeftOutFiles leftOut = collect(
            request, queued,
            [this](QStringList paths, QString rootFolder) {
                QMetaObject::invokeMethod(
                    this,
                    [this, paths = std::move(paths), rootFolder = std::move(rootFolder)] {
                        emit found(paths, rootFolder);
                    },
                    Qt::QueuedConnection);
            },
            &m_cancelled);
        const int kind = request.kind;
        QMetaObject::invokeMethod(
            this, [this, kind, leftOut = std::move(leftOut)] { workerDone(kind, leftOut); },
            Qt::QueuedConnection);
    });
}

void FileCollector::workerDone(int kind, const LeftOutFiles& leftOut) {
    if (m_worker.joinable())
        m_worker.join();
    emit requestDone(kind, leftOut);
    startNext();
}

void FileCollector::showReports() {
    // A report box runs its own event loop; later reports wait for it instead of piling on top.
    if (m_showingReport)
        return;
    m_showingReport = true;
    while (!m_pendingReports.isEmpty())
        m_pendingReports.takeFirst()();
    m_showingReport = false;
}

LeftOutFiles FileCollector::collect(const Request& request, const ReportSink& reports,
                                    const std::function<void(QStringList, QString)>& found,
                                    const std::atomic<bool>* cancelled) {
    LeftOutFiles leftOut;
    QStringList batch;
    QString batchRoot;
    QElapsedTimer sinceFlush;
    sinceFlush.start();
    bool flushed = false;
    auto add = [&](const QString& path, const QString& rootFolder) {
        if (!batch.isEmpty() && rootFolder != batchRoot)
            found(std::exchange(batch, {}), batchRoot);
        if (batch.isEmpty())
            batchRoot = rootFolder;
        batch.append(path);
        if (sinceFlush.elapsed() >= (flushed ? kBatchIntervalMs : kFirstBatchMs)) {
            flushed = true;
            found(std::exchange(batch, {}), batchRoot);
            sinceFlush.restart();
        }
    };
    Steps step(request.listingPlace.isEmpty() ? ReportSink() : reports, request.listingPlace);
    for (const Entry& entry : request.entries) {
        if (isCancelled(cancelled))
            break;
        const bool isFolder = entry.kind == Entry::Folder ||
                              (entry.kind == Entry::Dropped && isFolderPath(entry.path));
        if (!isFolder) {
            // Only the status is read: opening a FIFO to look at it could block the search.
            if (entry.kind == Entry::Dropped && IsSpecialFile(entry.path))
                leftOut.notRegular.append(entry.path);
            else
                add(entry.path, {});
            continue;
        }
        const QString rootFolder = rootFolderOf(entry.path);
        QStringList folders{entry.path + kSeparator};
        walkSubFolders(reports, folders, true, cancelled);
        for (const QString& listed : std::as_const(folders)) { // line 116
            if (isCancelled(cancelled))
                break;
            QString folder;
            step(118, [&] { folder = listed.chopped(1); });
            QStringList names;
            QList<UnnamedEntry> unnamed;
            QStringList special;
            step(120, [&] {
                names = request.noteSpecialFilesInFolders
                            ? GetFilesInFolder(folder, request.pattern, unnamed, special)
                            : GetFilesInFolder(folder, request.pattern, unnamed);
            });
            for (const QString& name : std::as_const(special)) {
                if (!name.startsWith(QLatin1Char('~')))
                    leftOut.notRegularInFolders.append(CollapseBackslashes(JoinPath(folder, name)));
            }
            for (const QString& name : std::as_const(names)) { // line 122
                if (step.test(124, [&] { return name.startsWith(QLatin1Char('~')); }))
                    continue;
                QString path;
                step(126, [&] { path = JoinPath(folder, name); });
                // The listing found regular files only; what is left to ask is whether a dot-file
                // is one of the writable ones that are passed by, so only those are looked at
                // again (10,000 files are then listed about as fast as find lists them).
                if (step.test(128, [&] {
                        return !name.startsWith(QLatin1Char('.')) ||
                               (IsExistingFile(path) && GetAttr(path) != attr::HiddenArchiveOnly);
                    }))
                    step(128, [&] { add(CollapseBackslashes(path), rootFolder); });
            }
            noteBadNames(folder, unnamed, leftOut.badNames);
        }
    }
    if (!batch.isEmpty())
        found(std::move(batch), batchRoot);
    return leftOut;
}

} // namespace orvane
