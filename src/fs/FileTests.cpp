#include "fs/FileTests.h"

#include "fs/PathHelpers.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace orvane {

namespace {

// The path as the system takes it; a trailing separator would make lstat follow a link.
QByteArray nativePath(const QString& path) {
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == kSeparator)
        --end;
    return QFile::encodeName(path.left(end));
}

bool isHiddenName(const QString& path) {
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == kSeparator)
        --end;
    const QString name = FileNameOfPath(path.left(end));
    return name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

// Attributes from the status; -1 with `error` set when they cannot be read.
int readAttributes(const QString& path, int& error) {
    const QByteArray native = nativePath(path);
    if (native.isEmpty()) {
        error = ENOENT;
        return -1;
    }
    struct stat link {};
    if (::lstat(native.constData(), &link) != 0) {
        error = errno;
        return -1;
    }
    struct stat target = link;
    const bool isLink = S_ISLNK(link.st_mode);
    // A dangling link keeps the link's own status.
    if (isLink && ::stat(native.constData(), &target) != 0)
        target = link;
    int value = 0;
    if (!(target.st_mode & S_IWUSR))
        value |= attr::ReadOnly;
    if (isHiddenName(path))
        value |= attr::Hidden;
    if (S_ISDIR(target.st_mode))
        value |= attr::Directory;
    if (S_ISREG(target.st_mode))
        value |= attr::Archive;
    if (isLink)
        value |= attr::ReparsePoint;
    return value;
}

// A compiled Windows wildcard: the pattern is case-folded once, each name as it is compared.
class Wildcard {
public:
    explicit Wildcard(const QString& pattern) : m_pattern(pattern.toCaseFolded()) {
        // "name.*" also finds "name", so "*.*" finds every file, dotted or not.
        if (m_pattern.endsWith(QLatin1String(".*")))
            m_orWithout = m_pattern.chopped(2);
    }

    bool matches(const QString& name) const {
        return matches(name, m_pattern) || (!m_orWithout.isNull() && matches(name, m_orWithout));
    }

private:
    static bool matches(const QString& name, const QString& pattern) {
        const QChar* n = name.constData();
        const QChar* p = pattern.constData();
        const qsizetype nameSize = name.size();
        const qsizetype patternSize = pattern.size();
        qsizetype ni = 0, pi = 0, starAt = -1, resumeAt = 0;
        while (ni < nameSize) {
            if (pi < patternSize && p[pi] == QLatin1Char('*')) {
                starAt = pi++;
                resumeAt = ni;
            } else if (pi < patternSize &&
                       (p[pi] == QLatin1Char('?') || p[pi] == n[ni].toCaseFolded())) {
                ++pi;
                ++ni;
            } else if (starAt >= 0) {
                pi = starAt + 1;
                ni = ++resumeAt;
            } else {
                return false;
            }
        }
        while (pi < patternSize && p[pi] == QLatin1Char('*'))
            ++pi;
        return pi == patternSize;
    }

    QString m_pattern;
    QString m_orWithout;
};

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

Failure systemFailure(int error, bool folder) {
    switch (error) {
    case EACCES:
    case EPERM:
        return Failure::standard(err::PermissionDenied);
    case ENOENT:
        return Failure::standard(folder ? err::PathNotFound : err::FileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return Failure::standard(err::PathNotFound);
    default:
        return Failure(75, QStringLiteral("Path/File access error"));
    }
}

int FileAttributes(const QString& path) {
    int error = 0;
    return readAttributes(path, error);
}

int GetAttr(const QString& path) {
    int error = 0;
    const int value = readAttributes(path, error);
    if (value < 0)
        throw systemFailure(error, path.endsWith(kSeparator));
    return value;
}

bool PathExists(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    return !native.isEmpty() && ::stat(native.constData(), &status) == 0;
}

bool IsExistingFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    return !native.isEmpty() && ::stat(native.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

bool HasUnsafeCharacters(const QString& name) {
    bool plain = true;
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?')
            return true;
        if (code > 127)
            plain = false;
    }
    // What the system's encoding cannot hold would come back changed (a lone surrogate, say).
    return !plain && QFile::decodeName(QFile::encodeName(name)) != name;
}

bool DecodeSystemName(const char* raw, qsizetype length, QString& name) {
    const QByteArray bytes = QByteArray::fromRawData(raw, length);
    name = QFile::decodeName(bytes);
    // Only a name that needed the replacement character can fail to lead back to its bytes.
    return !name.contains(QChar::ReplacementCharacter) || QFile::encodeName(name) == bytes;
}

QStringList GetFilesInFolder(const QString& folder, const QString& pattern) {
    QString dir = folder;
    if (!dir.endsWith(kSeparator))
        dir += kSeparator;
    QStringList names;
    const QByteArray native = QFile::encodeName(dir);
    const std::unique_ptr<DIR, DirCloser> listing(::opendir(native.constData()));
    if (!listing)
        return names;
    const Wildcard wildcard(pattern);
    const int dirFd = ::dirfd(listing.get());
    QString name;
    while (const dirent* entry = ::readdir(listing.get())) {
        const unsigned char type = entry->d_type;
        if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN)
            continue;
        if (!DecodeSystemName(entry->d_name, static_cast<qsizetype>(std::strlen(entry->d_name)),
                              name) ||
            !wildcard.matches(name))
            continue;
        if (type != DT_REG) {
            // Links count by what they lead to; FIFOs, sockets, devices and folders never do.
            struct stat status {};
            if (::fstatat(dirFd, entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode))
                continue;
        }
        names.append(name);
    }
    return names;
}

} // namespace orvane
