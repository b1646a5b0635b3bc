/*
 * Helpers look at this process's children and open files through /proc, and run one short child
 * through ProcessPool. childrenOf reads each /proc/<pid>/stat; convertersWritingInto and
 * unnamedFilesOpenIn follow the links under /proc/<pid>/fd.
 */
#include "support/Processes.h"

#include "convert/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace orvane::test {

QList<pid_t> childrenOf(qint64 parent, const QByteArray& command) {
    QList<pid_t> found;
    const QByteArray wanted = QByteArray::number(parent);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        // The command name sits in parentheses and may itself hold spaces or parentheses, so the
        // last ')' ends it.
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // After ") " the fields begin with the state, so index 1 is the parent id.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        // An empty command matches every child; otherwise the name in parentheses must match
        // exactly.
        if (fields.size() > 1 && fields.at(1) == wanted &&
            (command.isEmpty() || stat.mid(open + 1, close - open - 1) == command))
            found.append(static_cast<pid_t>(entry.toLongLong()));
    }
    return found;
}

QList<pid_t> childrenRunning(const QString& command) {
    return childrenOf(::getpid(), command.toLocal8Bit());
}

int convertersWritingInto(const QString& folder) {
    int writing = 0;
    for (pid_t converter : childrenRunning(QStringLiteral("pdftops"))) {
        const QString output = QStringLiteral("/proc/%1/fd/1").arg(converter);
        const QFileInfo target(output);
        // Counts converters whose standard output leads to a file under folder that already holds
        // data; the bool adds 1 or 0.
        writing += target.symLinkTarget().startsWith(folder + QLatin1Char('/')) &&
                   QFileInfo(output).size() > 0;
    }
    return writing;
}

int unnamedFilesOpenIn(const QString& folder) {
    // A file may be open more than once; its target names its inode.
    QSet<QString> unnamed;
    // Only this process's descriptors are read.
    for (const QFileInfo& entry :
         QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        const QString target = entry.symLinkTarget();
        // Matches names starting with '#' directly in folder whose link text ends in " (deleted)".
        if (target.startsWith(folder + QStringLiteral("/#")) &&
            target.endsWith(QStringLiteral(" (deleted)")))
            unnamed.insert(target);
    }
    return int(unnamed.size());
}

bool letAnotherProgramEnd() {
    ProcessPool pool(1);
    ChildProcess other(&pool);
    QSignalSpy ended(&other, &ChildProcess::ended);
    other.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
    // qWaitFor runs the event loop for up to 60 seconds; true only when ended fired exactly once.
    return QTest::qWaitFor([&] { return !ended.isEmpty(); }, 60000) && ended.count() == 1;
}

bool isGone(pid_t pid) {
    // errno is cleared so a stale ESRCH cannot count; signal 0 only tests that the process exists,
    // and any other error, such as EPERM, counts as not gone.
    errno = 0;
    return ::kill(pid, 0) == -1 && errno == ESRCH;
}

bool copyProgram(const QString& binary, const QString& target) {
    const QString folder = QFileInfo(target).absolutePath();
    const QString module = QStringLiteral("lib/orvane-program.so");
    // The module is copied to lib/ beside the copy, as it lies beside the binary; the first
    // failing step returns false and skips the rest.
    return QDir().mkpath(folder + QStringLiteral("/lib")) && QFile::copy(binary, target) &&
           QFile::copy(QFileInfo(binary).absolutePath() + QLatin1Char('/') + module,
                       folder + QLatin1Char('/') + module);
}

} // namespace orvane::test
