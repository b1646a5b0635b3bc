#include "fs/FolderWalker.h"

#include "base/ReportPlaces.h"
#include "fs/FileTests.h"
#include "fs/PathHelpers.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace orvane {

namespace {

// Hidden system folders (with or without the link bit) are left out with everything beneath them.
constexpr int kHiddenSystemFolder = attr::Directory | attr::System | attr::Hidden;
constexpr int kHiddenSystemLink = kHiddenSystemFolder | attr::ReparsePoint;

struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
};

struct FolderIdHash {
    size_t operator()(const FolderId& id) const noexcept {
        return std::hash<ino_t>()(id.inode) ^ (std::hash<dev_t>()(id.device) << 1);
    }
};

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool isRootFolder(const QString& folder) {
    if (folder.isEmpty())
        return false;
    for (const QChar c : folder)
        if (c != kSeparator)
            return false;
    return true;
}

bool isWalked(const QString& folder) {
    const int value = GetAttr(folder);
    return (value != kHiddenSystemFolder && value != kHiddenSystemLink) || isRootFolder(folder);
}

// One walk: the report, and the folders already found, shared by all its levels.
class Walk {
public:
    Walk(const ReportSink& reports, const std::atomic<bool>* cancelled)
        : m_step(reports, places::FolderWalker), m_cancelled(cancelled) {}

    void run(QStringList& folders, bool recursive) {
        for (const QString& folder : std::as_const(folders))
            remember(folder);
        // The walker goes down one level per round, as deep as the tree goes: each level lists
        // the folders the one above found. Then the levels are merged from the deepest up, so
        // every level ends up followed by all the levels beneath it.
        std::deque<QStringList> levels;
        QStringList* above = &folders;
        for (;;) {
            levels.push_back(listLevel(*above));
            if (isCancelled())
                return;
            if (!recursive || levels.back().isEmpty()) // line 150
                break;
            above = &levels.back();
        }
        for (size_t depth = levels.size(); depth-- > 0 && !isCancelled();)
            merge(levels[depth], depth == 0 ? folders : levels[depth - 1]);
    }

private:
    // Pass 1: the direct sub-folders of every folder of `folders`, in order.
    QStringList listLevel(QStringList& folders) {
        QStringList level; // line 104
        // Once the first folder is being listed, a failure ends that folder's turn quietly.
        bool armed = false;
        auto test = [&](int line, auto&& condition) {
            return armed ? static_cast<bool>(condition()) : m_step.test(line, condition);
        };
        auto step = [&](int line, auto&& statement) {
            if (armed)
                statement();
            else
                m_step(line, statement);
        };
        for (qsizetype i = 0; i < folders.size(); ++i) { // line 106
            if (isCancelled())
                return level;
            const QString folder = folders.at(i);
            try {
                if (test(108, [&] { return !IsFolder(folder); }))
                    continue;
                if (test(110, [&] { return QFile::encodeName(folder).size() >= PATH_MAX; }))
                    continue;
                step(112, [&] { GetAttr(folder); });
                if (!test(116, [&] { return isWalked(folder); }))
                    continue;
                armed = true;
                listSubFolders(folder, level); // line 118
            } catch (...) {
                const int number = failureNumber(std::current_exception());
                if (number == err::PermissionDenied || number == err::PathNotFound) {
                    const qsizetype at = folders.indexOf(folder); // lines 138 to 148
                    if (at >= 0) {
                        folders.removeAt(at);
                        if (at <= i)
                            --i;
                    }
                }
            }
        }
        return level;
    }

    // Steps 120 to 134 for one folder; throws when the folder cannot be read.
    void listSubFolders(const QString& folder, QStringList& level) {
        const QByteArray native = QFile::encodeName(folder);
        const std::unique_ptr<DIR, DirCloser> listing(::opendir(native.constData()));
        if (!listing)
            throw systemFailure(errno, true);
        const int dirFd = ::dirfd(listing.get());
        QString name;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(listing.get());
            if (!entry) {
                if (errno != 0)
                    throw systemFailure(errno, true);
                return;
            }
            const unsigned char type = entry->d_type;
            // Files, FIFOs, sockets and devices are no sub-folders.
            if (type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN)
                continue;
            const char* raw = entry->d_name;
            if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0) // line 130
                continue;
            struct stat status {};
            if (::fstatat(dirFd, raw, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                // Names that can be read but not reached: the folder denies searching it.
                if (errno == EACCES)
                    throw systemFailure(errno, true);
                continue; // gone since it was listed
            }
            // A link counts by what it leads to; one that leads nowhere is no sub-folder.
            if (S_ISLNK(status.st_mode) && ::fstatat(dirFd, raw, &status, 0) != 0)
                continue;
            if (!S_ISDIR(status.st_mode))
                continue;
            if (isCancelled()) // line 120
                return;
            const size_t length = std::strlen(raw);
            const bool reachable = DecodeSystemName(raw, static_cast<qsizetype>(length), name);
            if (length > NAME_MAX) // line 124
                continue;
            if (!reachable || HasUnsafeCharacters(name)) // line 126
                continue;
            if (name.contains(QLatin1Char('?'))) // line 128
                continue;
            if (!m_known.insert({status.st_dev, status.st_ino}).second)
                continue;
            level.append(folder + name + kSeparator); // lines 132 and 134
        }
    }

    // Pass 3: the folders of `level` that still stand go to the end of `folders`.
    void merge(const QStringList& level, QStringList& folders) {
        for (const QString& folder : level) { // line 152
            // Two looks at every folder found: long enough on a big tree to need its own way out.
            if (isCancelled())
                return;
            if (m_step.test(154, [&] { return IsFolder(folder); })) {
                if (m_step.test(158, [&] { return isWalked(folder); }))
                    m_step(160, [&] { folders.append(folder); });
            }
        }
    }

    void remember(const QString& folder) {
        struct stat status {};
        if (::stat(QFile::encodeName(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode))
            m_known.insert({status.st_dev, status.st_ino});
    }

    static int failureNumber(std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Failure& f) {
            return f.number();
        } catch (...) {
            return 0;
        }
    }

    bool isCancelled() const { return m_cancelled && m_cancelled->load(std::memory_order_relaxed); }

    Steps m_step;
    const std::atomic<bool>* m_cancelled;
    std::unordered_set<FolderId, FolderIdHash> m_known;
};

} // namespace

void walkSubFolders(const ReportSink& reports, QStringList& folders, bool recursive,
                    const std::atomic<bool>* cancelled) {
    Walk(reports, cancelled).run(folders, recursive);
}

void walkSubFolders(Dialogs& dialogs, QStringList& folders, bool recursive, QWidget* owner) {
    walkSubFolders(reportBoxes(dialogs, owner), folders, recursive);
}

} // namespace orvane
