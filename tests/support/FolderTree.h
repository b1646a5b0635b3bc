#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace orvane::test {

// A real folder tree in a temporary folder that an ordinary user may read too (so permission
// tests can drop root's rights). Paths are given relative to the root, with '/'.
class FolderTree {
public:
    FolderTree();
    ~FolderTree();
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    QString root() const { return m_dir.path(); }
    // The absolute path of a relative one; with a trailing separator for `asFolder`.
    QString path(const QString& relative, bool asFolder = false) const;
    QByteArray nativePath(const QByteArray& relative) const;

    bool folder(const QString& relative);
    bool file(const QString& relative, const QByteArray& contents = "%PDF-1.4\n");
    // Creates a file or folder whose name holds bytes that are not UTF-8.
    bool rawFolder(const QByteArray& relative);
    bool rawFile(const QByteArray& relative);
    bool fifo(const QString& relative);
    bool socket(const QString& relative);
    bool link(const QString& target, const QString& relative);
    bool chmod(const QString& relative, unsigned mode);
    bool remove(const QString& relative);

private:
    QTemporaryDir m_dir;
};

// While it lives, the process acts as the user "nobody" when it runs as root, so that permission
// bits are enforced; as any other user it changes nothing.
class OrdinaryUser {
public:
    OrdinaryUser();
    ~OrdinaryUser();
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;
    bool dropped() const { return m_dropped; }

private:
    bool m_dropped = false;
};

// While it lives, the process sees `folder` as its root "/" (root only); the old root comes back
// when it ends.
class RootJail {
public:
    explicit RootJail(const QString& folder);
    ~RootJail();
    RootJail(const RootJail&) = delete;
    RootJail& operator=(const RootJail&) = delete;
    bool entered() const { return m_entered; }

private:
    int m_oldRoot = -1;
    QByteArray m_oldCurrent;
    bool m_entered = false;
};

// Calls `onPump` with a running count (1, 2, ...) every time pending events are let run, e.g. by
// the folder walker's message pump.
class PumpCounter {
public:
    explicit PumpCounter(std::function<void(int)> onPump);
    int count() const { return m_count; }

private:
    QTimer m_timer;
    int m_count = 0;
    std::function<void(int)> m_onPump;
};

} // namespace orvane::test
