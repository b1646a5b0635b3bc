#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

namespace orvane {

// Where the window of one user on one display listens: a socket named after the user id and the
// display, "orvane-<uid>-<display>.socket", in $XDG_RUNTIME_DIR, or in the temporary folder when
// there is no runtime folder.
QString instanceServerPath(const QProcessEnvironment& environment);

// The later start's side of the window's socket (InstanceChannel is the window's). It needs
// nothing but the system's sockets and Qt's core, so a start that only hands over its files loads
// no more than that.
//
// A message: "ORV1", the length of the rest as a big-endian 32-bit number, then each path in
// UTF-8 followed by a NUL. No paths at all asks only for the window. The window answers a message
// it took with one byte, kAcknowledged, and drops any other without an answer.
class InstanceHandOver {
public:
    static constexpr char kMagic[] = "ORV1";
    static constexpr qsizetype kMagicBytes = 4;
    static constexpr qint64 kHeaderBytes = 8;
    static constexpr qint64 kMaxMessageBytes = 16 * 1024 * 1024;
    static constexpr qsizetype kMaxPaths = 100000;
    static constexpr char kAcknowledged = '\x06';
    // How long a later start waits for the window's answer before it opens its own window.
    static constexpr int kHandOverTimeoutMs = 2000;

    // A start's turn at the socket. Starts at the same moment (a file manager starting one per
    // file) take turns, so that one of them listens and the others find it: the turn is held from
    // the attempt to hand over until this start listens, even across building its window.
    struct Turn {
        Turn();
        Turn(Turn&&) noexcept;
        Turn& operator=(Turn&&) noexcept;
        ~Turn();

        // A window listening already took the paths: this start has nothing more to do.
        bool delivered = false;
        // No window of this user answers there, and nothing else holds the name.
        bool mayListen = false;
        std::unique_ptr<QLockFile> lock;
    };

    // The first half of a start, which needs no window: hands `paths` (absolute) to a window
    // listening at `serverPath`, or learns that this start is to listen.
    static Turn handOver(const QString& serverPath, const QStringList& paths);

    // The message carrying `paths`; those beyond the limits are left out.
    static QByteArray message(const QStringList& paths);
};

// Sends `paths` to the window listening at `serverPath` and waits for its answer, all within
// `timeoutMs`.
enum class HandOver {
    Delivered,
    NoServer, // nothing listens there: a socket file left behind is stale
    NoAnswer, // something listens but did not take the paths in time
};
HandOver handOverPaths(const QString& serverPath, const QStringList& paths,
                       int timeoutMs = InstanceHandOver::kHandOverTimeoutMs);

} // namespace orvane
