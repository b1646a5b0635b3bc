#include "convert/StagedOutput.h"

#include "fs/PathHelpers.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

constexpr char kSuffix[] = ".part";

bool sameFile(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

StagedOutput::StagedOutput(const QString& outputPath) : m_outputPath(outputPath) {
    if (outputPath.isEmpty())
        return;
    // A new name no one else can have taken, made with O_EXCL, so no link planted under a
    // guessed name is ever written through.
    QByteArray name = QFile::encodeName(FolderOfPath(outputPath)) + ".orvane-XXXXXX" + kSuffix;
    const int fd = ::mkostemps(name.data(), sizeof kSuffix - 1, O_CLOEXEC);
    if (fd < 0)
        return;
    // The result gets the mode any new file gets, not the private one mkostemps gives.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    m_temporaryPath = QFile::decodeName(name);
}

StagedOutput::~StagedOutput() {
    discard();
}

void StagedOutput::discard() {
    if (m_temporaryPath.isEmpty())
        return;
    QFile::remove(m_temporaryPath);
    m_temporaryPath.clear();
}

bool StagedOutput::isCompletePostScript(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    char buffer[256];
    ssize_t got = -1;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        const off_t start = std::max<off_t>(0, status.st_size - off_t(sizeof buffer));
        got = ::pread(fd, buffer, sizeof buffer, start);
    }
    ::close(fd);
    if (got <= 0)
        return false;
    const QByteArray tail = QByteArray(buffer, got).trimmed();
    return tail == "%%EOF" || tail.endsWith("\n%%EOF") || tail.endsWith("\r%%EOF");
}

bool StagedOutput::commit(int exitCode, const QString& sourcePath) {
    if (!isReady())
        return false;
    const bool complete = exitCode == 0 && isCompletePostScript(m_temporaryPath) &&
                          !sameFile(m_outputPath, sourcePath);
    if (!complete) {
        discard();
        return false;
    }
    const QByteArray temporary = QFile::encodeName(m_temporaryPath);
    // rename() replaces an existing output in one step, so no reader ever sees half a file.
    if (std::rename(temporary.constData(), QFile::encodeName(m_outputPath).constData()) != 0) {
        discard();
        return false;
    }
    m_temporaryPath.clear();
    return true;
}

} // namespace orvane
