#include "app/cli/FolderWatch.h"

#include "fs/FileTests.h"
#include "fs/PathHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <utility>

#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace orvane {

namespace {

// Opens and reads are watched only to tell a file made whole from one its maker still writes.
constexpr uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                   IN_OPEN | IN_CLOSE_NOWRITE | IN_DELETE_SELF | IN_MOVE_SELF |
                                   IN_ONLYDIR;

// How long a file just made is given for its maker to open it; one that opens it does so in the
// very call that makes it.
constexpr int kSettleMs = 50;

QString reasonOf(int error) {
    if (error == ENOSPC)
        return QCoreApplication::translate("FolderWatch",
                                           "the system's limit of watched folders is reached "
                                           "(fs.inotify.max_user_watches)");
    if (error == EMFILE)
        return QCoreApplication::translate("FolderWatch",
                                           "the system's limit of folder watches is reached "
                                           "(fs.inotify.max_user_instances)");
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

FolderWatch::FolderWatch(QObject* parent) : QObject(parent) {
    m_descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_descriptor < 0) {
        m_error = errno;
        return;
    }
    m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatch::readEvents);
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, &FolderWatch::settle);
}

FolderWatch::~FolderWatch() {
    if (m_descriptor < 0)
        return;
    delete m_notifier;
    ::close(m_descriptor);
}

bool FolderWatch::watchRoot(const QString& folder, QString& reason) {
    if (!watch(folder, reason))
        return false;
    m_root = m_folders.key(folder, -1);
    return m_root >= 0;
}

bool FolderWatch::addFolder(const QString& folder, QString& reason) {
    return watch(folder, reason);
}

bool FolderWatch::watch(const QString& folder, QString& reason) {
    if (m_descriptor < 0) {
        reason = reasonOf(m_error);
        return false;
    }
    const int watch =
        ::inotify_add_watch(m_descriptor, QFile::encodeName(folder).constData(), kFolderEvents);
    if (watch < 0) {
        reason = reasonOf(errno);
        return false;
    }
    // The system gives one watch per folder; reached again through a link, it keeps its first
    // name.
    if (!m_folders.contains(watch))
        m_folders.insert(watch, folder);
    return true;
}

void FolderWatch::forgetTree(QString folder) {
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (it.key() != m_root && IsBelowFolder(it.value(), folder)) {
            ::inotify_rm_watch(m_descriptor, it.key());
            it = m_folders.erase(it);
        } else {
            ++it;
        }
    }
}

void FolderWatch::readEvents() {
    const QPointer<FolderWatch> alive(this);
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_descriptor, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            const char* rawName = buffer + at + sizeof event;
            handle(event.wd, event.mask,
                   QByteArray(rawName, qsizetype(::strnlen(rawName, event.len))));
            if (!alive)
                return;
            at += ssize_t(sizeof event + event.len);
        }
    }
    if (!m_created.isEmpty() && !m_settle->isActive())
        m_settle->start();
}

void FolderWatch::handle(int watch, uint32_t mask, const QByteArray& raw) {
    if (mask & IN_Q_OVERFLOW) {
        // What was made meanwhile is found by looking through the tree.
        m_created.clear();
        emit eventsLost();
        return;
    }
    if (watch == m_root && (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT))) {
        if (!std::exchange(m_rootGone, true))
            emit rootGone();
        return;
    }
    const auto found = m_folders.constFind(watch);
    if (found == m_folders.cend())
        return;
    if (mask & IN_IGNORED) {
        m_folders.erase(found);
        return;
    }
    if (mask & IN_MOVE_SELF) {
        forgetTree(*found);
        return;
    }
    if (raw.isEmpty())
        return;
    QString name;
    const bool named = DecodeSystemName(raw.constData(), raw.size(), name);
    const bool folder = mask & IN_ISDIR;
    if (!named) {
        if (mask & (IN_CREATE | IN_MOVED_TO))
            emit unreachableName(CollapseBackslashes(JoinPath(*found, EscapedName(raw))), name,
                                 folder);
        return;
    }
    const QString path = CollapseBackslashes(JoinPath(*found, name));
    if (folder) {
        if (mask & (IN_CREATE | IN_MOVED_TO))
            emit folderAdded(path);
        else if (mask & IN_MOVED_FROM)
            forgetTree(path);
        return;
    }
    if (mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
        m_created.remove(path);
        emit fileReady(path);
    } else if (mask & IN_MOVED_FROM) {
        m_created.remove(path);
    } else if (mask & IN_CREATE) {
        // Opened by its maker, it is told when closed; made whole (a link, or a file written
        // unnamed and then linked, as Qt's copies and saves do), it is never closed under its name.
        Created created;
        created.since.start();
        m_created.insert(path, created);
    } else if (mask & IN_OPEN) {
        const auto opened = m_created.find(path);
        if (opened != m_created.end())
            ++opened->opens;
    } else if (mask & IN_CLOSE_NOWRITE) {
        // Only read since it was made: it was whole from the start.
        const auto closed = m_created.find(path);
        if (closed != m_created.end() && --closed->opens <= 0) {
            m_created.erase(closed);
            emit fileReady(path);
        }
    }
}

void FolderWatch::settle() {
    // Whatever its maker did in the meantime counts first.
    readEvents();
    const QPointer<FolderWatch> alive(this);
    QStringList whole;
    for (auto it = m_created.begin(); it != m_created.end();) {
        if (it->opens == 0 && it->since.elapsed() >= kSettleMs) {
            whole.append(it.key());
            it = m_created.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& path : std::as_const(whole)) {
        emit fileReady(path);
        if (!alive)
            return;
    }
    if (std::any_of(m_created.cbegin(), m_created.cend(),
                    [](const Created& created) { return created.opens == 0; }))
        m_settle->start();
}

} // namespace orvane
