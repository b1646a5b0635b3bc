/*
 * Test fixtures build real folder trees with POSIX calls and Qt, and change the process's identity
 * or root for a while. FolderTree stops its QTemporaryDir from removing itself and tears the tree
 * down through removeBelow, which works by descriptors and reopens folders a test locked.
 * OrdinaryUser and RootJail act only when the effective user is root, and each undoes its change
 * in its destructor. PumpCounter counts the firings of a zero-interval timer.
 */
#include "support/FolderTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvane::test {

namespace {
// Used as both the effective user id and the effective group id in OrdinaryUser.
constexpr uid_t kNobody = 65534;

// Removes a tree by descriptors, so long paths and names that are not UTF-8 go too.
void removeBelow(int parent, const char* name) {
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // With O_NOFOLLOW a link is never opened as a folder, so the recursion removes the link itself
    // and never walks into its target.
    int fd = ::openat(parent, name, kFlags);
    // A folder a test locked is opened again by its owner.
    if (fd < 0 && errno == EACCES && ::fchmodat(parent, name, 0700, 0) == 0)
        fd = ::openat(parent, name, kFlags);
    // Anything that does not open as a folder (file, link, fifo, socket) ends here and is unlinked
    // by name.
    if (fd < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    ::fchmod(fd, 0700);
    // The fchmod above grants write and search so the entries can be unlinked; fdopendir takes
    // over fd, so closedir closes it, and fd is closed by hand only when fdopendir fails.
    if (DIR* listing = ::fdopendir(fd)) {
        while (const dirent* entry = ::readdir(listing)) {
            // Skipping "." and ".." keeps the recursion inside the tree.
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                removeBelow(::dirfd(listing), entry->d_name);
        }
        ::closedir(listing);
    } else {
        ::close(fd);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

} // namespace

FolderTree::FolderTree() {
    // Removal is left to the destructor. The chmod to 0755 lets a user without root's rights read
    // the tree.
    m_dir.setAutoRemove(false);
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
}

FolderTree::~FolderTree() {
    removeBelow(AT_FDCWD, QFile::encodeName(m_dir.path()).constData());
}

QString FolderTree::path(const QString& relative, bool asFolder) const {
    // An empty relative path gives the root itself, with no trailing slash unless asFolder is set.
    QString joined = relative.isEmpty() ? root() : root() + QLatin1Char('/') + relative;
    if (asFolder)
        joined += QLatin1Char('/');
    return joined;
}

QByteArray FolderTree::nativePath(const QByteArray& relative) const {
    // The bytes are appended untouched, so relative may hold names that are not valid in the local
    // encoding.
    return QFile::encodeName(root()) + '/' + relative;
}

bool FolderTree::folder(const QString& relative) {
    return QDir().mkpath(path(relative));
}

bool FolderTree::file(const QString& relative, const QByteArray& contents) {
    const QString full = path(relative);
    // Parent folders are made first, so file("a/b/c.pdf") works on an empty tree.
    if (!QDir().mkpath(QFileInfo(full).path()))
        return false;
    QFile out(full);
    // A short write also gives false.
    return out.open(QIODevice::WriteOnly) && out.write(contents) == contents.size();
}

bool FolderTree::rawFolder(const QByteArray& relative) {
    return ::mkdir(nativePath(relative).constData(), 0755) == 0;
}

bool FolderTree::rawFile(const QByteArray& relative) {
    // O_EXCL makes this fail when the name already exists.
    const int fd = ::open(nativePath(relative).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool FolderTree::fifo(const QString& relative) {
    return ::mkfifo(QFile::encodeName(path(relative)).constData(), 0644) == 0;
}

bool FolderTree::socket(const QString& relative) {
    const QByteArray native = QFile::encodeName(path(relative));
    sockaddr_un address{};
    // sun_path must keep room for the terminating zero, which the zeroed address already holds; a
    // longer path returns false instead of binding a cut-off name.
    if (native.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // Binding creates the socket file, and that file stays after the descriptor is closed.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

bool FolderTree::link(const QString& target, const QString& relative) {
    return ::symlink(QFile::encodeName(target).constData(),
                     QFile::encodeName(path(relative)).constData()) == 0;
}

bool FolderTree::chmod(const QString& relative, unsigned mode) {
    return ::chmod(QFile::encodeName(path(relative)).constData(), mode) == 0;
}

bool FolderTree::remove(const QString& relative) {
    // Removes the same way as the destructor; success is judged only by whether the path still
    // exists afterwards.
    removeBelow(AT_FDCWD, QFile::encodeName(path(relative)).constData());
    return !QFileInfo::exists(path(relative));
}

OrdinaryUser::OrdinaryUser() {
    if (::geteuid() != 0)
        return;
    // The group is changed first, while still root; once the user is nobody the group could no
    // longer be changed. If the user change fails, the group is set back.
    if (::setegid(kNobody) != 0)
        return;
    if (::seteuid(kNobody) != 0) {
        (void)::setegid(0);
        return;
    }
    m_dropped = true;
}

OrdinaryUser::~OrdinaryUser() {
    // The user id returns to 0 before the group id, because only as root again may the group be
    // restored.
    if (!m_dropped)
        return;
    (void)::seteuid(0);
    (void)::setegid(0);
}

RootJail::RootJail(const QString& folder) {
    if (::geteuid() != 0)
        return;
    // This descriptor to the old root is kept open as the way back after chroot; if it cannot be
    // opened, nothing is entered and the destructor does nothing.
    m_oldRoot = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_oldCurrent = QDir::currentPath().toLocal8Bit();
    if (m_oldRoot < 0)
        return;
    // chdir("/") moves the working folder inside the new root; m_entered is true only when both
    // calls succeed.
    m_entered = ::chroot(QFile::encodeName(folder).constData()) == 0 && ::chdir("/") == 0;
}

RootJail::~RootJail() {
    if (m_oldRoot < 0)
        return;
    // After fchdir to the old root, chroot(".") makes it the root again, and the saved working
    // folder is entered by its path.
    if (m_entered) {
        // The descriptor of the old root leads back out.
        (void)::fchdir(m_oldRoot);
        (void)::chroot(".");
        (void)::chdir(m_oldCurrent.constData());
    }
    ::close(m_oldRoot);
}

PumpCounter::PumpCounter(std::function<void(int)> onPump) : m_onPump(std::move(onPump)) {
    // A zero-interval timer fires each time the event loop handles pending events, so each firing
    // counts as one pump.
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // The count rises before the callback, so the first call receives 1.
        ++m_count;
        if (m_onPump)
            m_onPump(m_count);
    });
    m_timer.start();
}

} // namespace orvane::test
