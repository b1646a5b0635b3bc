#include "convert/StagedOutput.h"

#include "fs/PathHelpers.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstdio>

#include <sys/stat.h>

namespace orvane {

namespace {

bool sameFile(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The temporary file is private while it is written; the result gets the mode any new file gets.
void giveUsualMode(const QByteArray& path) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(path.constData(), 0666 & ~mask);
}

} // namespace

StagedOutput::StagedOutput(const QString& outputPath) : m_outputPath(outputPath) {
    if (outputPath.isEmpty())
        return;
    QTemporaryFile file(FolderOfPath(outputPath) + QStringLiteral(".orvane-XXXXXX.part"));
    file.setAutoRemove(false);
    if (file.open())
        m_temporaryPath = file.fileName();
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kTail = 256;
    if (file.size() > kTail && !file.seek(file.size() - kTail))
        return false;
    const QByteArray tail = file.readAll().trimmed();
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
    giveUsualMode(temporary);
    // rename() replaces an existing output in one step, so no reader ever sees half a file.
    if (std::rename(temporary.constData(), QFile::encodeName(m_outputPath).constData()) != 0) {
        discard();
        return false;
    }
    m_temporaryPath.clear();
    return true;
}

} // namespace orvane
