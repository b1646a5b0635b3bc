#include "fs/FileTests.h"

#include "fs/PathHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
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

// Attributes from the status of an entry (`link`, not following links) and of what it leads to.
int attributesOf(const struct stat& link, const struct stat& target, bool hidden) {
    int value = 0;
    if (!(target.st_mode & S_IWUSR))
        value |= attr::ReadOnly;
    if (hidden)
        value |= attr::Hidden;
    if (S_ISDIR(target.st_mode))
        value |= attr::Directory;
    if (S_ISREG(target.st_mode))
        value |= attr::Archive;
    if (S_ISLNK(link.st_mode))
        value |= attr::ReparsePoint;
    return value;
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
    // A dangling link keeps the link's own status.
    if (S_ISLNK(link.st_mode) && ::stat(native.constData(), &target) != 0)
        target = link;
    return attributesOf(link, target, isHiddenName(path));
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

// Notes an entry whose name is not valid UTF-8 when it is something the listing would have
// given: a regular file that matches, or a folder that a walk would have gone into.
void noteUnnamed(int dirFd, const char* raw, const QString& lossyName, const Wildcard& wildcard,
                 QList<UnnamedEntry>& unnamed) {
    struct stat link {};
    if (::fstatat(dirFd, raw, &link, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    struct stat target = link;
    if (S_ISLNK(link.st_mode) && ::fstatat(dirFd, raw, &target, 0) != 0)
        return;
    const bool folder = S_ISDIR(target.st_mode);
    if (!folder && !(S_ISREG(target.st_mode) && wildcard.matches(lossyName)))
        return;
    const bool hidden = raw[0] == '.';
    unnamed.append({QByteArray(raw), folder, attributesOf(link, target, hidden)});
}

QStringList listFiles(const QString& folder, const QString& pattern, QList<UnnamedEntry>* unnamed,
                      QStringList* special = nullptr) {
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
        const bool mayBeFile = type == DT_REG || type == DT_LNK || type == DT_UNKNOWN;
        const bool isSpecial =
            type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK;
        if (!mayBeFile && !(special && isSpecial) && !(unnamed && type == DT_DIR))
            continue;
        // "." and ".." are plain ASCII, so they never count as unnamed.
        if (!DecodeSystemName(entry->d_name, static_cast<qsizetype>(std::strlen(entry->d_name)),
                              name)) {
            if (unnamed)
                noteUnnamed(dirFd, entry->d_name, name, wildcard, *unnamed);
            continue;
        }
        if (!(mayBeFile || (special && isSpecial)) || !wildcard.matches(name))
            continue;
        if (type != DT_REG) {
            // Links count by what they lead to; FIFOs, sockets, devices and folders never do.
            struct stat status {};
            if (::fstatat(dirFd, entry->d_name, &status, 0) != 0)
                continue;
            if (!S_ISREG(status.st_mode)) {
                if (special && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ||
                                S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)))
                    special->append(name);
                continue;
            }
        }
        names.append(name);
    }
    return names;
}

// The valid UTF-8 sequence that starts `bytes`, decoded; empty when none starts there. Qt's
// decoder turns anything invalid (stray or missing continuation bytes, overlong forms,
// surrogates) into the replacement character, so a sequence is valid when it leads back to its
// bytes.
QString utf8Sequence(QByteArrayView bytes) {
    for (qsizetype length = 1; length <= std::min<qsizetype>(4, bytes.size()); ++length) {
        const QByteArrayView candidate = bytes.first(length);
        const QString decoded = QString::fromUtf8(candidate);
        if (decoded.toUtf8() == candidate)
            return decoded;
    }
    return {};
}

// Characters that would break a listed name over lines or hide in it.
bool breaksLine(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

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
        return Failure(75, QCoreApplication::translate("FileTests", "Path/File access error"));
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

bool CanBeAdded(const QString& path) {
    const QFileInfo info(path);
    return (info.exists() || info.isSymLink()) && info.isReadable();
}

bool IsExistingFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    return !native.isEmpty() && ::stat(native.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsSpecialFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (native.isEmpty() || ::stat(native.constData(), &status) != 0)
        return false;
    return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISCHR(status.st_mode) ||
           S_ISBLK(status.st_mode);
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

bool MatchesWildcard(const QString& name, const QString& pattern) {
    return Wildcard(pattern).matches(name);
}

QStringList GetFilesInFolder(const QString& folder, const QString& pattern) {
    return listFiles(folder, pattern, nullptr);
}

QStringList GetFilesInFolder(const QString& folder, const QString& pattern,
                             QList<UnnamedEntry>& unnamed) {
    return listFiles(folder, pattern, &unnamed);
}

QStringList GetFilesInFolder(const QString& folder, const QString& pattern,
                             QList<UnnamedEntry>& unnamed, QStringList& special) {
    return listFiles(folder, pattern, &unnamed, &special);
}

QString EscapedName(const QByteArray& raw) {
    QString text;
    text.reserve(raw.size());
    for (qsizetype at = 0; at < raw.size();) {
        const QString sequence = utf8Sequence(QByteArrayView(raw).sliced(at));
        const qsizetype length = sequence.isEmpty() ? 0 : sequence.toUtf8().size();
        if (length > 0 && !breaksLine(sequence.toUcs4().constFirst())) {
            text += sequence;
            at += length;
            continue;
        }
        // A byte that starts no valid sequence is shown alone; the ones after it get their turn.
        const qsizetype shown = length > 0 ? length : 1;
        for (qsizetype i = 0; i < shown; ++i)
            text +=
                QStringLiteral("\\x") + QString::number(static_cast<unsigned char>(raw[at + i]), 16)
                                            .rightJustified(2, QLatin1Char('0'))
                                            .toUpper();
        at += shown;
    }
    return text;
}

} // namespace orvane
