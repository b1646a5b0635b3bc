#include "convert/StagedOutput.h"

#include "fs/PathHelpers.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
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
        return QStringLiteral("permission denied");
    case EROFS:
        return QStringLiteral("read-only file system");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("not enough space");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("the folder does not exist");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

StagedOutput::StagedOutput(const QString& resultPath) : m_resultPath(resultPath) {
    m_folder = FolderOfPath(resultPath);
    m_resultName = QFile::encodeName(FileNameOfPath(resultPath));
    const QString folder = m_folder.isEmpty() ? QStringLiteral(".") : m_folder;
    if (m_resultName.isEmpty()) {
        fail(QStringLiteral("The result has no name."));
        return;
    }
    // The folder is opened once; every later step names files relative to it, so the folder
    // cannot be swapped under the run.
    m_folderDescriptor =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderDescriptor < 0) {
        fail(QStringLiteral("Cannot write into the folder %1: %2.")
                 .arg(folder, folderProblem(errno)));
        return;
    }
    struct stat existing {};
    if (::fstatat(m_folderDescriptor, m_resultName.constData(), &existing, AT_SYMLINK_NOFOLLOW) ==
            0 &&
        S_ISREG(existing.st_mode)) {
        // As rm does: a file without its write bit is meant to stay, for root too.
        if (!(existing.st_mode & S_IWUSR)) {
            fail(QStringLiteral("The existing result %1 is write-protected, so it was left as it "
                                "is.")
                     .arg(resultPath));
            return;
        }
        m_existingMode = int(existing.st_mode & 07777);
    }
    for (int attempt = 0; attempt < 100 && m_descriptor < 0; ++attempt) {
        m_temporaryName =
            ".orvane-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
        // Exclusive and without following links: a name planted by someone else is never used.
        // Readable too, for the checks of what the converter wrote.
        m_descriptor = ::openat(m_folderDescriptor, m_temporaryName.constData(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_descriptor < 0 && errno != EEXIST)
            break;
    }
    if (m_descriptor < 0) {
        fail(QStringLiteral("Cannot write into the folder %1: %2.")
                 .arg(folder, folderProblem(errno)));
        m_temporaryName.clear();
    }
}

StagedOutput::~StagedOutput() {
    discard();
    if (m_folderDescriptor >= 0)
        ::close(m_folderDescriptor);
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

bool StagedOutput::endsComplete(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    char buffer[256];
    const off_t start = std::max<off_t>(0, status.st_size - off_t(sizeof buffer));
    const ssize_t got = ::pread(descriptor, buffer, sizeof buffer, start);
    if (got <= 0)
        return false;
    const QByteArray tail = QByteArray(buffer, got).trimmed();
    return tail == "%%EOF" || tail.endsWith("\n%%EOF") || tail.endsWith("\r%%EOF");
}

int StagedOutput::countPages(int descriptor) {
    static const QByteArray marker = QByteArrayLiteral("\n%%Page:");
    QByteArray buffer(256 << 10, Qt::Uninitialized);
    // The marker may straddle two reads: each read keeps the end of the one before.
    const qsizetype overlap = marker.size() - 1;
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
        for (qsizetype at = view.indexOf(marker); at >= 0; at = view.indexOf(marker, at + 1))
            ++pages;
        kept = std::min(overlap, view.size());
        std::memmove(buffer.data(), view.data() + view.size() - kept, size_t(kept));
    }
}

QString StagedOutput::spaceOrCutOff(const QString& what) const {
    struct statvfs space {};
    if (::fstatvfs(m_descriptor, &space) == 0 &&
        (unsigned long long)space.f_bavail * space.f_frsize < kNearlyFull)
        return QStringLiteral("Not enough space in the folder %1: the result was cut off.")
            .arg(m_folder);
    return what;
}

bool StagedOutput::commit(int expectedPages) {
    if (!isReady())
        return false;
    bool complete = endsComplete(m_descriptor);
    if (!complete) {
        fail(spaceOrCutOff(QStringLiteral("The converter's output was cut off.")));
    } else if (expectedPages >= 0) {
        const int pages = countPages(m_descriptor);
        complete = pages == expectedPages;
        if (!complete)
            fail(spaceOrCutOff(
                QStringLiteral("The converter's output holds %1 of the PDF's %2 pages.")
                    .arg(pages)
                    .arg(expectedPages)));
    }
    if (!complete) {
        discard();
        return false;
    }
    if (m_existingMode >= 0)
        ::fchmod(m_descriptor, mode_t(m_existingMode));
    // The name must still be the file written here before it takes the result's place; rename
    // replaces whatever stands under the result name, a link included, without following it.
    struct stat ours {};
    struct stat named {};
    if (::fstat(m_descriptor, &ours) != 0 ||
        ::fstatat(m_folderDescriptor, m_temporaryName.constData(), &named, AT_SYMLINK_NOFOLLOW) !=
            0 ||
        !sameFile(ours, named)) {
        ::close(m_descriptor);
        m_descriptor = -1;
        return fail(QStringLiteral("The result's temporary file was replaced while it was "
                                   "written."));
    }
    if (::renameat(m_folderDescriptor, m_temporaryName.constData(), m_folderDescriptor,
                   m_resultName.constData()) != 0) {
        const int error = errno;
        discard();
        return fail(QStringLiteral("Cannot put the result in place in the folder %1: %2.")
                        .arg(m_folder, folderProblem(error)));
    }
    ::close(m_descriptor);
    m_descriptor = -1;
    return true;
}

} // namespace orvane
