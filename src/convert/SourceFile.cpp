/*
 * Opens a source file once and holds its descriptor, together with a user-facing reason whenever
 * the file cannot be used. The constructor opens it without blocking, turns open errors into text
 * in m_failure, refuses anything that is not a regular file and records its modification time.
 * isOlderThan and isSameFileAs compare the open file with a path, and readInstead swaps in another
 * descriptor, which the object then closes. readFromStart reads any descriptor from offset 0 up to
 * a limit.
 */
#include "convert/SourceFile.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

qint64 nanoseconds(const struct timespec& time) {
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

SourceFile::SourceFile(const QString& path) {
    // O_NONBLOCK keeps a named pipe from stalling the open while waiting for a writer, O_NOCTTY
    // keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out
    // of started programs unless it is handed to them.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            m_failure =
                QCoreApplication::translate("SourceFile", "The file does not exist (any more).");
            break;
        case EACCES:
        case EPERM:
            m_failure = QCoreApplication::translate("SourceFile",
                                                    "The file cannot be read: permission denied.");
            break;
        case ENXIO: // a socket
        case ENODEV:
            m_failure = QCoreApplication::translate(
                "SourceFile", "It is not a regular file (a named pipe, socket or device).");
            break;
        default:
            m_failure = QCoreApplication::translate("SourceFile", "The file cannot be read: %1.")
                            .arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
        return;
    }
    struct stat status {};
    // fstat checks the descriptor itself, so the check and the later reads concern the same file
    // even if the path changes; a directory opens fine and is refused here.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        m_failure = QCoreApplication::translate(
            "SourceFile", "It is not a regular file (a named pipe, socket or device).");
        return;
    }
    // Reads of a regular file never wait; the converter gets the plain kind of descriptor.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    m_descriptor = descriptor;
    // On success m_failure stays empty.
    m_modified = nanoseconds(status.st_mtim);
}

SourceFile::~SourceFile() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

// Takes ownership of `descriptor`; m_modified still describes the file opened first.
void SourceFile::readInstead(int descriptor) {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = descriptor;
}

bool SourceFile::isOlderThan(const QString& path) const {
    struct stat result {};
    // lstat does not follow a link, so a symlink at `path` never counts as newer; an equal time is
    // not newer either.
    return isOpen() && ::lstat(QFile::encodeName(path).constData(), &result) == 0 &&
           S_ISREG(result.st_mode) && nanoseconds(result.st_mtim) > m_modified;
}

bool SourceFile::isSameFileAs(const QString& path) const {
    struct stat ours {};
    struct stat other {};
    // stat follows links, so a link to the source counts as the same file.
    return isOpen() && ::fstat(m_descriptor, &ours) == 0 &&
           ::stat(QFile::encodeName(path).constData(), &other) == 0 &&
           ours.st_dev == other.st_dev && ours.st_ino == other.st_ino;
}

std::optional<QByteArray> readFromStart(int descriptor, qint64 limit) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    // Room for one byte more than the file has, so that one that grew shows as longer.
    QByteArray bytes(std::clamp<qint64>(status.st_size + 1, 1, limit), Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got >= limit)
                break;
            // The buffer doubles, capped at `limit`; once the limit is filled, reading stops even
            // if more remains.
            bytes.resize(std::min(limit, got * 2));
        }
        const ssize_t read =
            ::pread(descriptor, bytes.data() + got, size_t(bytes.size() - got), got);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        got += read;
    }
    bytes.truncate(got);
    return bytes;
}

} // namespace orvane
