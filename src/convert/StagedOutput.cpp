#include "convert/StagedOutput.h"

#include "convert/ResultPath.h"
#include "fs/PathHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace orvane {

namespace {

// Below this much free space, a result that came out cut off is taken for a full disk.
constexpr unsigned long long kNearlyFull = 4ull << 20;

QString folderProblem(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("StagedOutput", "permission denied");
    case EROFS:
        return QCoreApplication::translate("StagedOutput", "read-only file system");
    case ENOSPC:
    case EDQUOT:
        return QCoreApplication::translate("StagedOutput", "not enough space");
    case ENOENT:
    case ENOTDIR:
        return QCoreApplication::translate("StagedOutput", "the folder does not exist");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

StagedOutput::StagedOutput(const QString& resultPath, Placement placement,
                           const QString& createBelow, Creation creation)
    : m_resultPath(resultPath), m_placement(placement) {
    m_folder = FolderOfPath(resultPath);
    m_resultName = QFile::encodeName(FileNameOfPath(resultPath));
    const QString folder = m_folder.isEmpty() ? QStringLiteral(".") : m_folder;
    if (m_resultName.isEmpty()) {
        fail(QCoreApplication::translate("StagedOutput", "The result has no name."));
        return;
    }
    // The folder is opened once; every later step names files relative to it, so the folder
    // cannot be swapped under the run.
    m_folderDescriptor = openFolder(folder, createBelow);
    if (m_folderDescriptor < 0) {
        if (!m_failure.isEmpty())
            return;
        fail(QCoreApplication::translate("StagedOutput", "Cannot write into the folder %1: %2.")
                 .arg(folder, folderProblem(errno)));
        return;
    }
    removeStaleTemporaryFiles(folder);
    struct stat existing {};
    if (::fstatat(m_folderDescriptor, m_resultName.constData(), &existing, AT_SYMLINK_NOFOLLOW) ==
            0 &&
        S_ISREG(existing.st_mode) && m_placement == Placement::Replace) {
        // As rm does: a file without its write bit is meant to stay, for root too.
        if (!(existing.st_mode & S_IWUSR)) {
            fail(QCoreApplication::translate(
                     "StagedOutput",
                     "The existing result %1 is write-protected, so it was left as it "
                     "is.")
                     .arg(resultPath));
            return;
        }
        m_existingMode = int(existing.st_mode & 07777);
    }
    if (creation == Creation::Now)
        createFile();
}

namespace {

std::atomic<bool> unnamedFilesAllowed{true};

QByteArray randomTemporaryName() {
    return ".orvane-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
}

// A temporary file of ours is locked for as long as it is open, by us or by its converter; one
// that nobody locks was left by an Orvane that died.
bool lockAsOurs(int descriptor) {
    return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
}

} // namespace

void StagedOutput::setUnnamedFiles(bool allowed) {
    unnamedFilesAllowed.store(allowed);
}

bool StagedOutput::createFile() {
    if (m_folderDescriptor < 0 || !m_failure.isEmpty())
        return false;
    if (m_descriptor >= 0)
        return true;
    // A file without a name until it is complete: no kill, crash or power cut leaves a partial
    // one under any name.
    if (unnamedFilesAllowed.load()) {
        m_descriptor = ::openat(m_folderDescriptor, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (m_descriptor >= 0) {
            // Locked only if it ever gets a temporary name: until then nobody can find it.
            m_unnamed = true;
            return true;
        }
        // File systems without it (FAT, some network ones) get a named one; any other failure
        // is told as making a named one fails.
    }
    for (int attempt = 0; attempt < 100 && m_descriptor < 0; ++attempt) {
        m_temporaryName = randomTemporaryName();
        // Exclusive and without following links: a name planted by someone else is never used.
        // Readable too, for the checks of what the converter wrote.
        m_descriptor = ::openat(m_folderDescriptor, m_temporaryName.constData(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_descriptor < 0 && errno != EEXIST)
            break;
    }
    if (m_descriptor < 0)
        return failToCreate(errno);
    lockAsOurs(m_descriptor);
    return true;
}

bool StagedOutput::failToCreate(int error) {
    fail(QCoreApplication::translate("StagedOutput", "Cannot write into the folder %1: %2.")
             .arg(m_folder.isEmpty() ? QStringLiteral(".") : m_folder, folderProblem(error)));
    m_temporaryName.clear();
    errno = error;
    return false;
}

// Gives the complete unnamed file a temporary name, from which it takes its place as a named one
// would.
bool StagedOutput::nameUnnamedFile() {
    lockAsOurs(m_descriptor);
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temporaryName = randomTemporaryName();
        if (linkUnnamedTo(m_temporaryName))
            return true;
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    m_temporaryName.clear();
    return fail(QCoreApplication::translate("StagedOutput",
                                            "Cannot put the result in place in the folder %1: %2.")
                    .arg(m_folder, folderProblem(error)));
}

QString StagedOutput::closeProblem(int error) const {
    if (error == ENOSPC || error == EDQUOT)
        return QCoreApplication::translate(
                   "StagedOutput", "Not enough space in the folder %1: the result was cut off.")
            .arg(m_folder);
    return QCoreApplication::translate("StagedOutput",
                                       "Cannot put the result in place in the folder %1: %2.")
        .arg(m_folder, folderProblem(error));
}

bool StagedOutput::linkUnnamedTo(const QByteArray& name) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_descriptor);
    if (::linkat(AT_FDCWD, self.constData(), m_folderDescriptor, name.constData(),
                 AT_SYMLINK_FOLLOW) == 0)
        return true;
    // Without /proc, as only root may.
    return errno == ENOENT &&
           ::linkat(m_descriptor, "", m_folderDescriptor, name.constData(), AT_EMPTY_PATH) == 0;
}

std::optional<bool> StagedOutput::placeUnnamedDirectly(const struct stat& ours) {
    if (m_placement == Placement::Replace && m_existingMode >= 0)
        return std::nullopt; // replaced in one step by a rename, from a temporary name
    QByteArray placedName;
    QString placedPath = m_resultPath;
    if (m_placement == Placement::Number) {
        for (int number = 1; number < 10000 && placedName.isEmpty(); ++number) {
            const QString path = number == 1 ? m_resultPath : numberedPath(m_resultPath, number);
            const QByteArray name = QFile::encodeName(FileNameOfPath(path));
            if (linkUnnamedTo(name)) {
                placedName = name;
                placedPath = path;
            } else if (errno != EEXIST) {
                return std::nullopt;
            }
        }
        if (placedName.isEmpty())
            return std::nullopt;
    } else if (linkUnnamedTo(m_resultName)) {
        placedName = m_resultName;
    } else if (errno == EEXIST && m_placement == Placement::KeepOthers) {
        discard();
        return fail(QCoreApplication::translate("StagedOutput",
                                                "A file appeared under the result's name %1 "
                                                "during the conversion; it was left as it is.")
                        .arg(m_resultPath));
    } else {
        // Something stands there now (a link, say): replaced by a rename, as always.
        return std::nullopt;
    }
    // On network file systems and under quotas a write may fail only now, at the close; the name
    // just given goes again then.
    const int closed = ::close(m_descriptor);
    const int error = errno;
    m_descriptor = -1;
    if (closed != 0) {
        struct stat named {};
        if (::fstatat(m_folderDescriptor, placedName.constData(), &named, AT_SYMLINK_NOFOLLOW) ==
                0 &&
            sameFile(ours, named))
            ::unlinkat(m_folderDescriptor, placedName.constData(), 0);
        return fail(closeProblem(error));
    }
    m_resultPath = placedPath;
    return true;
}

void StagedOutput::removeStaleTemporaryFiles(const QString& folder) {
    static std::mutex mutex;
    static QSet<QString> cleaned;
    {
        std::lock_guard lock(mutex);
        if (cleaned.contains(folder))
            return;
        cleaned.insert(folder);
    }
    const QStringList names =
        QDir(folder).entryList({QStringLiteral(".orvane-*.part")},
                               QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QByteArray encoded = QFile::encodeName(name);
        struct stat named {};
        // Only the user's own, and only what no process holds.
        if (::fstatat(m_folderDescriptor, encoded.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        const int descriptor = ::openat(m_folderDescriptor, encoded.constData(),
                                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat opened {};
        if (lockAsOurs(descriptor) && ::fstat(descriptor, &opened) == 0 && sameFile(opened, named))
            ::unlinkat(m_folderDescriptor, encoded.constData(), 0);
        ::close(descriptor);
    }
}

StagedOutput::~StagedOutput() {
    discard();
    if (m_folderDescriptor >= 0)
        ::close(m_folderDescriptor);
}

int StagedOutput::openFolder(const QString& folder, const QString& createBelow) {
    const int direct =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (direct >= 0 || errno != ENOENT || createBelow.isEmpty())
        return direct;
    const QString base = QDir::cleanPath(createBelow);
    const QString below = QDir(base).relativeFilePath(QDir::cleanPath(folder));
    if (below.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(below)) {
        errno = ENOENT;
        return -1;
    }
    int at = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0)
        return -1;
    // One step at a time from the results folder, never through a link: a link planted in the
    // tree cannot send results elsewhere.
    for (const QString& part : below.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QByteArray name = QFile::encodeName(part);
        if (::mkdirat(at, name.constData(), 0777) != 0 && errno != EEXIST) {
            const int error = errno;
            ::close(at);
            errno = error;
            return -1;
        }
        const int next =
            ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(at);
        if (next < 0) {
            if (error == ELOOP || error == ENOTDIR)
                fail(QCoreApplication::translate(
                         "StagedOutput", "Cannot write into the folder %1: a link or a file stands "
                                         "where its folder %2 should be.")
                         .arg(folder, part));
            errno = error;
            return -1;
        }
        at = next;
    }
    return at;
}

bool StagedOutput::placeWithoutReplacing(const QByteArray& name) {
    if (::renameat2(m_folderDescriptor, m_temporaryName.constData(), m_folderDescriptor,
                    name.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without it: a second name fails on an existing one, as the rename would.
    if (::linkat(m_folderDescriptor, m_temporaryName.constData(), m_folderDescriptor,
                 name.constData(), 0) == 0) {
        ::unlinkat(m_folderDescriptor, m_temporaryName.constData(), 0);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    // Nor links (FAT): look, then rename; a file made in between is all that can be lost.
    struct stat existing {};
    if (::fstatat(m_folderDescriptor, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(m_folderDescriptor, m_temporaryName.constData(), m_folderDescriptor,
                      name.constData()) == 0;
}

bool StagedOutput::fail(const QString& reason) {
    m_failure = reason;
    return false;
}

void StagedOutput::discard() {
    if (m_descriptor < 0)
        return;
    // Only the file written here is removed, not whatever may stand under its name by now.
    struct stat ours {};
    struct stat named {};
    if (::fstat(m_descriptor, &ours) == 0 &&
        ::fstatat(m_folderDescriptor, m_temporaryName.constData(), &named, AT_SYMLINK_NOFOLLOW) ==
            0 &&
        sameFile(ours, named))
        ::unlinkat(m_folderDescriptor, m_temporaryName.constData(), 0);
    ::close(m_descriptor);
    m_descriptor = -1;
}

namespace {

constexpr qsizetype kTailLength = 256;
const QByteArray kPageMarker = QByteArrayLiteral("\n%%Page:");

// Kept from one result to the next: a fresh one each time costs a mapping of its own.
QByteArray& readBuffer() {
    thread_local QByteArray buffer(256 << 10, Qt::Uninitialized);
    return buffer;
}

bool tailIsComplete(QByteArrayView tail) {
    const QByteArrayView end = tail.trimmed();
    return end == "%%EOF" || end.endsWith("\n%%EOF") || end.endsWith("\r%%EOF");
}

int pagesIn(QByteArrayView text) {
    int pages = 0;
    for (qsizetype at = text.indexOf(kPageMarker); at >= 0; at = text.indexOf(kPageMarker, at + 1))
        ++pages;
    return pages;
}

} // namespace

bool StagedOutput::endsComplete(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    char buffer[kTailLength];
    const off_t start = std::max<off_t>(0, status.st_size - off_t(sizeof buffer));
    const ssize_t got = ::pread(descriptor, buffer, sizeof buffer, start);
    if (got <= 0)
        return false;
    return tailIsComplete(QByteArrayView(buffer, got));
}

int StagedOutput::countPages(int descriptor) {
    QByteArray& buffer = readBuffer();
    // The marker may straddle two reads: each read keeps the end of the one before.
    const qsizetype overlap = kPageMarker.size() - 1;
    qsizetype kept = 0;
    off_t offset = 0;
    int pages = 0;
    for (;;) {
        const ssize_t got =
            ::pread(descriptor, buffer.data() + kept, size_t(buffer.size() - kept), offset);
        if (got < 0)
            return -1;
        if (got == 0)
            return pages;
        offset += got;
        const QByteArrayView view(buffer.constData(), kept + got);
        pages += pagesIn(view);
        kept = std::min(overlap, view.size());
        std::memmove(buffer.data(), view.data() + view.size() - kept, size_t(kept));
    }
}

std::optional<std::pair<bool, int>> StagedOutput::readWhole(const struct stat& ours) {
    QByteArray& buffer = readBuffer();
    if (!S_ISREG(ours.st_mode) || ours.st_size <= 0 || ours.st_size > buffer.size())
        return std::nullopt;
    const ssize_t got = ::pread(m_descriptor, buffer.data(), size_t(ours.st_size), 0);
    if (got != ssize_t(ours.st_size))
        return std::nullopt;
    const QByteArrayView text(buffer.constData(), got);
    if (!tailIsComplete(text.last(std::min(kTailLength, text.size()))))
        return std::pair{false, -1};
    return std::pair{true, pagesIn(text)};
}

QString StagedOutput::spaceOrCutOff(const QString& what) const {
    struct statvfs space {};
    if (::fstatvfs(m_descriptor, &space) == 0 &&
        (unsigned long long)space.f_bavail * space.f_frsize < kNearlyFull)
        return QCoreApplication::translate(
                   "StagedOutput", "Not enough space in the folder %1: the result was cut off.")
            .arg(m_folder);
    return what;
}

bool StagedOutput::commit(int expectedPages, const std::function<bool()>& mayPlace) {
    if (!isReady())
        return false;
    struct stat ours {};
    const bool known = ::fstat(m_descriptor, &ours) == 0;
    // A small result is read in one call, its end and its pages from the same bytes.
    const std::optional<std::pair<bool, int>> whole =
        known ? readWhole(ours) : std::optional<std::pair<bool, int>>();
    bool complete = whole ? whole->first : endsComplete(m_descriptor);
    if (!complete) {
        fail(spaceOrCutOff(
            QCoreApplication::translate("StagedOutput", "The converter's output was cut off.")));
    } else {
        // Counted once, here: the caller learns the result's pages from this count.
        m_pages = whole ? whole->second : countPages(m_descriptor);
        complete = expectedPages < 0 || m_pages == expectedPages;
        if (!complete)
            fail(spaceOrCutOff(
                QCoreApplication::translate(
                    "StagedOutput", "The converter's output holds %1 of the PDF's %2 pages.")
                    .arg(m_pages)
                    .arg(expectedPages)));
    }
    if (!complete || (mayPlace && !mayPlace())) {
        discard();
        return false;
    }
    if (m_unnamed && m_temporaryName.isEmpty()) {
        // Where no file has to be replaced, the unnamed file takes its name in one step, which
        // fails rather than replace one that appeared meanwhile.
        const std::optional<bool> placed =
            known ? placeUnnamedDirectly(ours) : std::optional<bool>();
        if (placed)
            return *placed;
        if (!nameUnnamedFile()) {
            discard();
            return false;
        }
    }
    // The name must still be the file written here before it takes the result's place; rename
    // replaces whatever stands under the result name, a link included, without following it.
    struct stat named {};
    if (!known ||
        ::fstatat(m_folderDescriptor, m_temporaryName.constData(), &named, AT_SYMLINK_NOFOLLOW) !=
            0 ||
        !sameFile(ours, named)) {
        ::close(m_descriptor);
        m_descriptor = -1;
        return fail(QCoreApplication::translate(
            "StagedOutput", "The result's temporary file was replaced while it was "
                            "written."));
    }
    // On network file systems and under quotas a write may fail only now, at the close.
    const bool modeKept = m_existingMode < 0 || ::fchmod(m_descriptor, mode_t(m_existingMode)) == 0;
    int error = modeKept ? 0 : errno;
    if (::close(m_descriptor) != 0 && error == 0)
        error = errno;
    m_descriptor = -1;
    if (error != 0) {
        removeTemporary(ours);
        return fail(closeProblem(error));
    }
    bool placed = false;
    switch (m_placement) {
    case Placement::Replace:
        placed = ::renameat(m_folderDescriptor, m_temporaryName.constData(), m_folderDescriptor,
                            m_resultName.constData()) == 0;
        break;
    case Placement::KeepOthers:
        placed = placeWithoutReplacing(m_resultName);
        if (!placed && errno == EEXIST) {
            removeTemporary(ours);
            return fail(QCoreApplication::translate(
                            "StagedOutput", "A file appeared under the result's name %1 during the "
                                            "conversion; it was left as it is.")
                            .arg(m_resultPath));
        }
        break;
    case Placement::Number:
        for (int number = 1; number < 10000 && !placed; ++number) {
            const QString path = number == 1 ? m_resultPath : numberedPath(m_resultPath, number);
            placed = placeWithoutReplacing(QFile::encodeName(FileNameOfPath(path)));
            if (placed)
                m_resultPath = path;
            else if (errno != EEXIST)
                break;
        }
        break;
    }
    if (!placed) {
        error = errno;
        removeTemporary(ours);
        return fail(QCoreApplication::translate(
                        "StagedOutput", "Cannot put the result in place in the folder %1: %2.")
                        .arg(m_folder, error == EEXIST ? QCoreApplication::translate(
                                                             "StagedOutput", "too many numbered "
                                                                             "results already")
                                                       : folderProblem(error)));
    }
    m_temporaryName.clear();
    return true;
}

void StagedOutput::removeTemporary(const struct stat& ours) {
    struct stat named {};
    if (!m_temporaryName.isEmpty() &&
        ::fstatat(m_folderDescriptor, m_temporaryName.constData(), &named, AT_SYMLINK_NOFOLLOW) ==
            0 &&
        sameFile(ours, named))
        ::unlinkat(m_folderDescriptor, m_temporaryName.constData(), 0);
    m_temporaryName.clear();
}

void StagedOutput::syncFileSystems(const QStringList& folders) {
    QList<dev_t> synced;
    for (const QString& folder : folders) {
        const int descriptor = ::open(QFile::encodeName(folder).constData(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0)
            continue;
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && !synced.contains(status.st_dev)) {
            synced.append(status.st_dev);
            ::syncfs(descriptor);
        }
        ::close(descriptor);
    }
}

} // namespace orvane
