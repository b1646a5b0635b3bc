#pragma once

#include "app/HandOverSocket.h"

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

// The later start's side of the window's socket (InstanceChannel is the window's), for a start
// that has Qt's core loaded: the message is that of HandOverSocket.h.
class InstanceHandOver {
public:
    static constexpr const char* kMagic = kHandOverMagic;
    static constexpr qsizetype kMagicBytes = qsizetype(kHandOverMagicBytes);
    static constexpr qint64 kHeaderBytes = qint64(kHandOverHeaderBytes);
    static constexpr qint64 kMaxMessageBytes = qint64(kHandOverMaxMessageBytes);
    static constexpr qsizetype kMaxPaths = qsizetype(kHandOverMaxPaths);
    static constexpr char kAcknowledged = kHandOverAcknowledged;
    static constexpr int kHandOverTimeoutMs = orvane::kHandOverTimeoutMs;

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
HandOver handOverPaths(const QString& serverPath, const QStringList& paths,
                       int timeoutMs = InstanceHandOver::kHandOverTimeoutMs);

} // namespace orvane
