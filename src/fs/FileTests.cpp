#include "fs/FileTests.h"

#include "fs/PathHelpers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

namespace orvane {

int FileAttributes(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat link {};
    if (native.isEmpty() || ::lstat(native.constData(), &link) != 0)
        return -1;
    struct stat target = link;
    const bool isLink = S_ISLNK(link.st_mode);
    if (isLink && ::stat(native.constData(), &target) != 0)
        target = link;
    int value = 0;
    if (!(target.st_mode & S_IWUSR))
        value |= attr::ReadOnly;
    QString name = FileNameOfPath(path.endsWith(kSeparator) ? path.chopped(1) : path);
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") &&
        name != QLatin1String(".."))
        value |= attr::Hidden;
    if (S_ISDIR(target.st_mode))
        value |= attr::Directory;
    if (S_ISREG(target.st_mode))
        value |= attr::Archive;
    if (isLink)
        value |= attr::ReparsePoint;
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

namespace {

QRegularExpression wildcardMatcher(const QString& pattern) {
    return QRegularExpression(
        QRegularExpression::anchoredPattern(QRegularExpression::wildcardToRegularExpression(
            pattern, QRegularExpression::UnanchoredWildcardConversion)),
        QRegularExpression::CaseInsensitiveOption);
}

} // namespace

QStringList GetFilesInFolder(const QString& folder, const QString& pattern) {
    QString dir = folder;
    if (!dir.endsWith(kSeparator))
        dir += kSeparator;
    const QRegularExpression anchored = wildcardMatcher(pattern);
    // As on Windows, a trailing ".*" also matches a name without a dot: "*.*" is every file.
    const bool anyExtension = pattern.endsWith(QLatin1String(".*"));
    const QRegularExpression withoutExtension =
        wildcardMatcher(pattern.chopped(anyExtension ? 2 : 0));
    QStringList names;
    const QStringList entries =
        QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : entries) {
        const bool matches =
            anchored.match(name).hasMatch() || (anyExtension && !name.contains(QLatin1Char('.')) &&
                                                withoutExtension.match(name).hasMatch());
        if (matches && IsExistingFile(dir + name))
            names.append(name);
    }
    return names;
}

} // namespace orvane
