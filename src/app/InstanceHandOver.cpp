#include "app/InstanceHandOver.h"

#include "app/QuickHandOver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <unistd.h>

namespace orvane {

namespace {

// Socket paths are short (108 bytes on Linux); a display name may be a whole path.
constexpr qsizetype kLongestDisplayPart = 32;

// The user this process runs as: the socket is per user.
uint currentUserId() {
    return uint(::geteuid());
}

QString displayPart(QString display) {
    const QByteArray bytes = display.toUtf8();
    display = QString::fromUtf8(
        displayWithoutScreen(std::string_view(bytes.constData(), size_t(bytes.size()))));
    QString part;
    for (const QChar c : std::as_const(display)) {
        const bool plain = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('-') ||
                           c == QLatin1Char('_') || c == QLatin1Char('.');
        part += plain ? c : QLatin1Char('_');
    }
    if (part.isEmpty())
        return QStringLiteral("none");
    if (part.size() > kLongestDisplayPart) {
        const QByteArray digest =
            QCryptographicHash::hash(display.toUtf8(), QCryptographicHash::Sha256).toHex();
        part = part.left(kLongestDisplayPart - 13) + QLatin1Char('-') +
               QString::fromLatin1(digest.left(12));
    }
    return part;
}

enum class SocketFile { Absent, Ours, Foreign };

// In a folder anyone may write to, a file of that name could be someone else's trap.
SocketFile socketFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return SocketFile::Absent;
    return !info.isSymLink() && info.ownerId() == currentUserId() ? SocketFile::Ours
                                                                  : SocketFile::Foreign;
}

} // namespace

QString instanceServerPath(const QProcessEnvironment& environment) {
    QString display = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (display.isEmpty())
        display = environment.value(QStringLiteral("DISPLAY"));
    const QString name =
        QStringLiteral("orvane-%1-%2.socket").arg(currentUserId()).arg(displayPart(display));
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(name);
    return QDir(QDir::tempPath()).filePath(name);
}

QByteArray InstanceHandOver::message(const QStringList& paths) {
    std::string payload;
    std::size_t count = 0;
    for (const QString& path : paths) {
        const QByteArray bytes = path.toUtf8();
        if (!addToHandOver(payload, count,
                           std::string_view(bytes.constData(), size_t(bytes.size()))))
            break;
    }
    const std::string message = handOverMessage(payload);
    return QByteArray(message.data(), qsizetype(message.size()));
}

InstanceHandOver::Turn::Turn() = default;
InstanceHandOver::Turn::Turn(Turn&&) noexcept = default;
InstanceHandOver::Turn& InstanceHandOver::Turn::operator=(Turn&&) noexcept = default;
InstanceHandOver::Turn::~Turn() = default;

InstanceHandOver::Turn InstanceHandOver::handOver(const QString& serverPath,
                                                  const QStringList& paths) {
    Turn turn;
    // A lock that cannot be had only costs the turn: the start goes on rather than hang.
    turn.lock = std::make_unique<QLockFile>(serverPath + QStringLiteral(".lock"));
    turn.lock->tryLock(kHandOverTimeoutMs + 1000);
    switch (socketFile(serverPath)) {
    case SocketFile::Absent:
        turn.mayListen = true;
        break;
    case SocketFile::Foreign:
        break;
    case SocketFile::Ours:
        switch (handOverPaths(serverPath, paths)) {
        case HandOver::Delivered:
            turn.delivered = true;
            break;
        case HandOver::NoAnswer:
            // Alive but silent: it keeps its name (listening would take it over), and this window
            // runs on its own.
            break;
        case HandOver::NoServer:
            // Left behind by a window that ended without closing it.
            QFile::remove(serverPath);
            turn.mayListen = true;
            break;
        }
        break;
    }
    return turn;
}

HandOver handOverPaths(const QString& serverPath, const QStringList& paths, int timeoutMs) {
    const QByteArray message = InstanceHandOver::message(paths);
    return sendToWindow(QFile::encodeName(serverPath).toStdString(),
                        std::string_view(message.constData(), size_t(message.size())), timeoutMs);
}

} // namespace orvane
