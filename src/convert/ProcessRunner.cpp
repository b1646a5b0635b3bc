#include "convert/ProcessRunner.h"

#include "app/Form1.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>

#include <unistd.h>

namespace orvane {

namespace {

// QProcess does not hand out the system's error of a failed start; the checks exec itself makes
// give the same number for every ordinary cause.
int startErrorNumber(const QString& program) {
    const QByteArray native = QFile::encodeName(program);
    if (native.isEmpty())
        return ENOENT;
    if (!program.contains(QLatin1Char('/')))
        return ENOENT; // not found on the search path
    if (::access(native.constData(), X_OK) != 0)
        return errno;
    if (QFileInfo(program).isDir())
        return EACCES;
    return ENOEXEC;
}

} // namespace

int RunAndWait(const QString& program, const QStringList& arguments, Form1* window) {
    if (window && window->isUnloading())
        return ECANCELED + kStartFailureBase;

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Nothing reads the program's output, so it must not pile up in memory either.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    QEventLoop loop;
    bool ended = false;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash still ends with finished()
        ended = true;
        failedToStart = true;
        loop.quit();
    });
    if (window) {
        QObject::connect(window, &Form1::unloading, &loop, [&] {
            if (process.state() != QProcess::NotRunning)
                process.kill();
        });
    }

    process.start(QIODevice::NotOpen);
    // The start may already have failed, or the program ended, before the loop runs.
    if (!ended && process.state() != QProcess::NotRunning)
        loop.exec();
    if (failedToStart || (process.state() == QProcess::NotRunning &&
                          process.error() == QProcess::FailedToStart && !ended))
        return startErrorNumber(program) + kStartFailureBase;
    if (process.state() != QProcess::NotRunning) {
        // The loop was left because the whole program is quitting.
        process.kill();
        process.waitForFinished(-1);
    }
    if (process.exitStatus() == QProcess::CrashExit)
        return 128 + process.exitCode();
    return process.exitCode();
}

} // namespace orvane
