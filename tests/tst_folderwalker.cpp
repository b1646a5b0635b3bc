/*
 * Tests walkSubFolders, which rewrites a list of start folders in place: the start folders first,
 * then every folder found beneath them, level by level, each with a trailing separator. The file
 * overrides opendir and lstat so a test can change the tree at an exact call during a walk.
 * walk(), startFolders() and relative() turn FolderTree-relative names into the walker's paths and
 * back. Problems reach either ScriptedDialogs as message boxes or a ReportSink callback. A wide
 * tree laid once in initTestCase is shared, read-only, by the event-loop and cancellation tests.
 */
#include "base/ErrorReport.h"
#include "base/ReportPlaces.h"
#include "fs/FolderWalker.h"
#include "support/FolderTree.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <QSet>
#include <QTest>

#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

// The test defines opendir() and lstat() itself, so the walker's calls come here first, on
// whatever thread makes them, and then go on to the C library. That lets a test change the tree
// at an exact moment of a walk: as a folder is opened for listing, or as a path's attributes are
// read.
namespace hook {

// Open marks an opendir call, Attributes an lstat call.
enum class Call { Open, Attributes };
using Observer = std::function<void(Call, const QString& path)>;

// The observer is swapped under mutex and handed out as a shared_ptr. A call already holding a
// copy therefore keeps the callback alive even while Watch's destructor resets the global.
std::mutex mutex;
std::shared_ptr<const Observer> observer;

// Paths are compared without trailing separators: the walker opens "A/" but reads "A".
QString withoutTrailingSeparators(QString path) {
    // The size check keeps the root: / stays /, while A// becomes A.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

void notify(Call call, const char* path) {
    std::shared_ptr<const Observer> current;
    {
        const std::lock_guard lock(mutex);
        // Only the copy is taken under the lock; the callback then runs unlocked. A callback that
        // touches the file system and lands in these hooks again therefore does not wait on a lock
        // its own thread holds.
        current = observer;
    }
    // Null paths are not passed to the observer, but they still reach the C library call.
    if (current && path)
        (*current)(call, withoutTrailingSeparators(QFile::decodeName(path)));
}

// dlsym with RTLD_NEXT finds the next definition of name after this program's own, which lets the
// overrides below forward to the C library. The pointer is copied bytewise because standard C++
// has no conversion from void* to a function pointer; the static_assert keeps the sizes equal.
template <typename Function> Function next(const char* name) {
    Function function = nullptr;
    void* symbol = ::dlsym(RTLD_NEXT, name);
    static_assert(sizeof function == sizeof symbol);
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

// While it lives, `observer` hears of every folder opened and every attribute read. Whatever
// thread it runs on must be done before it ends.
class Watch {
public:
    explicit Watch(Observer watcher) {
        const std::lock_guard lock(mutex);
        observer = std::make_shared<const Observer>(std::move(watcher));
    }
    ~Watch() {
        const std::lock_guard lock(mutex);
        observer.reset();
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
};

} // namespace hook

extern "C" DIR* opendir(const char* name) {
    // Looked up once, on first call. Static local initialization is thread-safe, so it does not
    // matter whether the walker thread or the test thread arrives first.
    static const auto real = hook::next<DIR* (*)(const char*)>("opendir");
    hook::notify(hook::Call::Open, name);
    return real(name);
}

extern "C" int lstat(const char* path, struct stat* status) noexcept {
    static const auto real = hook::next<int (*)(const char*, struct stat*)>("lstat");
    hook::notify(hook::Call::Attributes, path);
    return real(path, status);
}

namespace {

// The walk's result with the tree's root taken off each entry ("A/", "A/B/", ...).
QStringList relative(const FolderTree& tree, const QStringList& folders) {
    // Entries outside the root are kept as they are.
    const QString prefix = tree.root() + QLatin1Char('/');
    QStringList result;
    for (const QString& folder : folders)
        result.append(folder.startsWith(prefix) ? folder.mid(prefix.size()) : folder);
    return result;
}

QStringList startFolders(const FolderTree& tree, const QStringList& starts) {
    QStringList folders;
    for (const QString& start : starts)
        folders.append(tree.path(start, true));
    return folders;
}

// The walk of `starts` (relative folders) in `tree`, relative again.
QStringList walk(const FolderTree& tree, ScriptedDialogs& dialogs, const QStringList& starts,
                 bool recursive = true) {
    QStringList folders = startFolders(tree, starts);
    walkSubFolders(dialogs, folders, recursive);
    return relative(tree, folders);
}

QSet<QString> setOf(const QStringList& list) {
    return QSet<QString>(list.cbegin(), list.cend());
}

// Within one depth the folders come grouped by parent, in their parents' order.
bool groupedByParent(const QStringList& folders) {
    auto depth = [](const QString& folder) { return folder.count(QLatin1Char('/')); };
    // lastIndexOf from -2 starts at the last character but one, which skips the trailing
    // separator. A/B/B1/ gives A/B/, and a first-level A/ gives an empty string.
    auto parent = [](const QString& folder) {
        return folder.left(folder.lastIndexOf('/', -2) + 1);
    };
    // Fails if a folder is shallower than the one before it, or if at equal depth its parent
    // stands earlier in the list. For example, A/, A/B/, A/C/, A/C/C1/, A/B/B1/ fails at the end:
    // A/B/ is at index 1, before A/C/ at index 2.
    for (qsizetype i = 1; i < folders.size(); ++i) {
        if (depth(folders[i]) < depth(folders[i - 1]))
            return false;
        if (depth(folders[i]) == depth(folders[i - 1]) &&
            folders.indexOf(parent(folders[i])) < folders.indexOf(parent(folders[i - 1])))
            return false;
    }
    return true;
}

// A wide tree: T, 30 folders in it and 100 in each of those.
constexpr int kWideFolders = 1 + 30 + 30 * 100;

// Stops at the first folder that cannot be made and leaves initTestCase's QVERIFY to report it.
// Each folder call on T/pN/qM also makes its parents, as the count in kWideFolders assumes.
bool layWideTree(FolderTree& tree) {
    for (int outer = 0; outer < 30; ++outer) {
        for (int inner = 0; inner < 100; ++inner) {
            if (!tree.folder(QStringLiteral("T/p%1/q%2").arg(outer).arg(inner)))
                return false;
        }
    }
    return true;
}

// One ReportSink call, kept for checking after the walk.
struct Report {
    QString place;
    QString description;
    int line;
};

} // namespace

class FolderWalkerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void breadthFirstByDepth();
    void groupsEachLevelByParent();
    void leavesAFolderWithoutSubFoldersAlone();
    void notRecursiveAddsOneLevel();
    void severalStartFolders();
    void keepsStartEntriesThatAreNoFolders();
    void walksHiddenFolders();
    void skipsNamesItCannotHandle();
    void listsAFolderOnceWhateverLinksLeadToIt();
    void neverTakesFilesFifosSocketsOrDevices();
    void walksSixtyLevelsDeep();
    void stopsAtTheLongestPath();
    void dropsUnreadableFoldersSilently_data();
    void dropsUnreadableFoldersSilently();
    void dropsAnUnreadableStartFolder();
    void treeChangesWhileItIsWalked_data();
    void treeChangesWhileItIsWalked();
    void reportsGoToTheSinkItIsGiven();
    void runsNoEventsWhileItWalks();
    void stopsWhenCancelled_data();
    void stopsWhenCancelled();
    void walksTheRootJoinedWithASeparator();
    void walksARootOfItsOwn();

private:
    // Laid once: a wide tree is slow to make and to remove.
    std::unique_ptr<FolderTree> m_wide;
};

// Laid before any test slot runs. The tests only read it, so its contents are the same for each.
void FolderWalkerTest::initTestCase() {
    m_wide = std::make_unique<FolderTree>();
    QVERIFY(layWideTree(*m_wide));
}

void FolderWalkerTest::breadthFirstByDepth() {
    FolderTree tree;
    QVERIFY(tree.folder(QStringLiteral("A/B/D")));
    QVERIFY(tree.folder(QStringLiteral("A/C")));
    ScriptedDialogs dialogs;
    const QStringList folders = walk(tree, dialogs, {QStringLiteral("A")});
    QCOMPARE(folders.size(), 4);
    QCOMPARE(folders[0], QStringLiteral("A/"));
    // B and C in the order the folder is listed; D after both, one level deeper.
    QCOMPARE(setOf(folders.mid(1, 2)), (QSet<QString>{QStringLiteral("A/B/"), "A/C/"}));
    QCOMPARE(folders[3], QStringLiteral("A/B/D/"));
    QVERIFY(dialogs.shown.isEmpty());
}

void FolderWalkerTest::groupsEachLevelByParent() {
    FolderTree tree;
    for (const char* path : {"A/B/B1/x", "A/B/B2", "A/B/B3", "A/C/C1", "A/C/C2/y", "A/D"})
        QVERIFY(tree.folder(QString::fromUtf8(path)));
    ScriptedDialogs dialogs;
    const QStringList folders = walk(tree, dialogs, {QStringLiteral("A")});
    QCOMPARE(setOf(folders),
             (QSet<QString>{"A/", "A/B/", "A/C/", "A/D/", "A/B/B1/", "A/B/B2/", "A/B/B3/",
                            "A/C/C1/", "A/C/C2/", "A/B/B1/x/", "A/C/C2/y/"}));
    // The size check catches a folder listed twice, which the set comparison alone would hide.
    QCOMPARE(folders.size(), 11);
    QVERIFY2(groupedByParent(folders), qPrintable(folders.join(QLatin1Char(' '))));
}

void FolderWalkerTest::leavesAFolderWithoutSubFoldersAlone() {
    FolderTree tree;
    QVERIFY(tree.file(QStringLiteral("A/only-a-file.pdf")));
    ScriptedDialogs dialogs;
    QCOMPARE(walk(tree, dialogs, {QStringLiteral("A")}), QStringList{"A/"});
}

void FolderWalkerTest::notRecursiveAddsOneLevel() {
    FolderTree tree;
    QVERIFY(tree.folder(QStringLiteral("A/B/D")));
    QVERIFY(tree.folder(QStringLiteral("A/C")));
    ScriptedDialogs dialogs;
    const QStringList folders = walk(tree, dialogs, {QStringLiteral("A")}, false);
    QCOMPARE(setOf(folders), (QSet<QString>{"A/", "A/B/", "A/C/"}));
    QCOMPARE(folders.size(), 3);
}

void FolderWalkerTest::severalStartFolders() {
    FolderTree tree;
    QVERIFY(tree.folder(QStringLiteral("A/B/D")));
    QVERIFY(tree.folder(QStringLiteral("E/F")));
    ScriptedDialogs dialogs;
    // Levels span all start folders: both starts first, then every second-level folder in start
    // order, then the third: A/, E/, A/B/, E/F/, A/B/D/.
    QCOMPARE(walk(tree, dialogs, {QStringLiteral("A"), QStringLiteral("E")}),
             (QStringList{"A/", "E/", "A/B/", "E/F/", "A/B/D/"}));
}

void FolderWalkerTest::keepsStartEntriesThatAreNoFolders() {
    FolderTree tree;
    QVERIFY(tree.file(QStringLiteral("file.pdf")));
    QVERIFY(tree.folder(QStringLiteral("A/B")));
    ScriptedDialogs dialogs;
    // Start entries that are files or missing are kept where they stand and are not reported; only
    // folders gain entries beneath them.
    QCOMPARE(walk(tree, dialogs, {"file.pdf", "missing", "A"}),
             (QStringList{"file.pdf/", "missing/", "A/", "A/B/"}));
    QVERIFY(dialogs.shown.isEmpty());
}

void FolderWalkerTest::walksHiddenFolders() {
    FolderTree tree;
    QVERIFY(tree.folder(QStringLiteral("A/.git/objects")));
    QVERIFY(tree.folder(QStringLiteral("A/.cache")));
    ScriptedDialogs dialogs;
    const QStringList folders = walk(tree, dialogs, {QStringLiteral("A")});
    QCOMPARE(setOf(folders), (QSet<QString>{"A/", "A/.git/", "A/.cache/", "A/.git/objects/"}));
}

void FolderWalkerTest::skipsNamesItCannotHandle() {
    FolderTree tree;
    // Kept: quotes, spaces, Japanese, a character outside the basic plane.
    for (const QString& name : {QStringLiteral("it's \"quoted\""), QStringLiteral("日本語"),
                                QStringLiteral("emoji \U0001F4C4")})
        QVERIFY(tree.folder(QStringLiteral("A/") + name + QStringLiteral("/inner")));
    // Left out with everything beneath them: control characters, "?", the C1 range.
    for (const QString& name :
         {QStringLiteral("two\nlines"), QStringLiteral("tab\t"), QStringLiteral("why?"),
          QStringLiteral("del\x7f"), QStringLiteral("c1\u0085")})
        QVERIFY(tree.folder(QStringLiteral("A/") + name + QStringLiteral("/inner")));
    // A name that is not UTF-8 cannot be reached through any path the program can build.
    QVERIFY(tree.rawFolder("A/bad\xff"));
    QVERIFY(tree.rawFolder("A/bad\xff/inner"));
    ScriptedDialogs dialogs;
    // Folders with unwanted names are not entered, so their inner folders are missing too, and no
    // dialog is shown for them.
    const QStringList folders = walk(tree, dialogs, {QStringLiteral("A")});
    QCOMPARE(setOf(folders), (QSet<QString>{"A/", "A/it's \"quoted\"/", "A/日本語/",
                                            "A/emoji \U0001F4C4/", "A/it's \"quoted\"/inner/",
                                            "A/日本語/inner/", "A/emoji \U0001F4C4/inner/"}));
    QVERIFY(dialogs.shown.isEmpty());
}

void FolderWalkerTest::listsAFolderOnceWhateverLinksLeadToIt() {
    FolderTree tree;
    QVERIFY(tree.folder(QStringLiteral("A/B")));
    QVERIFY(tree.folder(QStringLiteral("A/C")));
    QVERIFY(tree.folder(QStringLiteral("E/F")));
    // The links cover a loop back to the start; relative links to the parent, to the folder itself
    // and to a sibling; two links into E from different levels; and a link to itself that never
    // resolves.
    QVERIFY(tree.link(tree.path(QStringLiteral("A")), QStringLiteral("A/B/loop")));
    QVERIFY(tree.link(QStringLiteral(".."), QStringLiteral("A/C/up")));
    QVERIFY(tree.link(QStringLiteral("."), QStringLiteral("A/C/self")));
    QVERIFY(tree.link(QStringLiteral("../C"), QStringLiteral("A/B/toC")));
    QVERIFY(tree.link(tree.path(QStringLiteral("E")), QStringLiteral("A/out")));
    QVERIFY(tree.link(tree.path(QStringLiteral("E")), QStringLiteral("A/C/outAgain")));
    QVERIFY(tree.link(QStringLiteral("itself"), QStringLiteral("A/itself")));
    ScriptedDialogs dialogs;
    const QStringList folders = walk(tree, dialogs, {QStringLiteral("A")});
    // E is reached through the first link found; every folder is in the list once.
    QCOMPARE(folders.size(), 5);
    QCOMPARE(setOf(folders).size(), 5);
    // A folder reached through a link is listed under the link's path, so the expected list
    // depends on which link to E came first.
    QVERIFY(setOf(folders).contains({"A/", "A/B/", "A/C/", "A/out/", "A/out/F/"}) ||
            setOf(folders).contains({"A/", "A/B/", "A/C/", "A/C/outAgain/", "A/C/outAgain/F/"}));
    QVERIFY(dialogs.shown.isEmpty());
}

void FolderWalkerTest::neverTakesFilesFifosSocketsOrDevices() {
    FolderTree tree;
    QVERIFY(tree.file(QStringLiteral("A/file")));
    QVERIFY(tree.fifo(QStringLiteral("A/pipe")));
    QVERIFY(tree.socket(QStringLiteral("A/sock")));
    QVERIFY(tree.link(QStringLiteral("/dev/null"), QStringLiteral("A/device")));
    // Links count by what they lead to: a link to a FIFO or to a device is no folder either, and a
    // dangling one is dropped.
    QVERIFY(tree.link(tree.path(QStringLiteral("A/pipe")), QStringLiteral("A/pipelink")));
    QVERIFY(tree.link(tree.path(QStringLiteral("gone")), QStringLiteral("A/dangling")));
    ScriptedDialogs dialogs;
    QCOMPARE(walk(tree, dialogs, {QStringLiteral("A")}), QStringList{"A/"});
}

void FolderWalkerTest::walksSixtyLevelsDeep() {
    FolderTree tree;
    QString chain = QStringLiteral("A");
    for (int level = 1; level <= 60; ++level)
        chain += QStringLiteral("/L%1").arg(level);
    QVERIFY(tree.folder(chain));
    QVERIFY(tree.folder(QStringLiteral("A/side")));
    ScriptedDialogs dialogs;
    const QStringList folders = walk(tree, dialogs, {QStringLiteral("A")});
    // A, sixty chain levels and side make 62, and the deepest level comes last.
    QCOMPARE(folders.size(), 62);
    QCOMPARE(folders.last(), chain + QLatin1Char('/'));
    QVERIFY(groupedByParent(folders));
}

void FolderWalkerTest::stopsAtTheLongestPath() {
    FolderTree tree;
    // A chain of long names up to a folder whose path leaves room for a last name that ends
    // exactly at the limit (kept) and one a byte longer (left out).
    const QString name(200, QLatin1Char('n'));
    auto bytes = [&](const QString& relativeFolder) {
        return QFile::encodeName(tree.path(relativeFolder, true)).size();
    };
    QString chain = QStringLiteral("A");
    // With PATH_MAX 4096 and NAME_MAX 255, the loop adds 201-byte steps until the length reaches
    // 3840. It therefore ends between 3840 and 4040, and room, 4094 minus that, lies between 54
    // and 254: always a valid single name.
    while (bytes(chain) < PATH_MAX - 2 - (NAME_MAX - 1))
        chain += QLatin1Char('/') + name;
    QVERIFY(tree.folder(chain));
    const qsizetype room = PATH_MAX - 2 - bytes(chain);
    QVERIFY(room > 0 && room < NAME_MAX);
    const QString fits = chain + QLatin1Char('/') + QString(room, QLatin1Char('k'));
    const QString tooLong = chain + QLatin1Char('/') + QString(room + 1, QLatin1Char('x'));
    QVERIFY(tree.folder(fits));
    QVERIFY(tree.folder(tooLong));

    ScriptedDialogs dialogs;
    const QStringList folders = walk(tree, dialogs, {QStringLiteral("A")});
    // fits ends exactly PATH_MAX - 1 bytes long, the most that fits with its terminating NUL.
    QCOMPARE(bytes(fits), PATH_MAX - 1);
    QVERIFY(folders.contains(fits + QLatin1Char('/')));
    QVERIFY(!folders.contains(tooLong + QLatin1Char('/')));
    // One folder per separator in chain, plus A itself, plus fits; tooLong is the only folder
    // missing.
    QCOMPARE(folders.size(), chain.count(QLatin1Char('/')) + 2);
    QVERIFY(dialogs.shown.isEmpty());
}

void FolderWalkerTest::dropsUnreadableFoldersSilently_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("no rights at all") << 0;
    // 0333 keeps write and search but not read; 0666 keeps read and write but not search. Either
    // is enough to keep B from being listed.
    QTest::newRow("no read") << 0333;
    QTest::newRow("no search") << 0666;
}

void FolderWalkerTest::dropsUnreadableFoldersSilently() {
    QFETCH(int, mode);
    FolderTree tree;
    QVERIFY(tree.folder(QStringLiteral("A/B/inner")));
    QVERIFY(tree.folder(QStringLiteral("A/C/C1")));
    QVERIFY(tree.folder(QStringLiteral("A/D")));
    QVERIFY(tree.chmod(QStringLiteral("A/B"), static_cast<unsigned>(mode)));
    ScriptedDialogs dialogs;
    QStringList folders;
    {
        const OrdinaryUser user;
        if (::geteuid() == 0)
            QSKIP("root reads every folder and could not act as another user here");
        folders = walk(tree, dialogs, {QStringLiteral("A")});
    }
    // B itself is left out along with everything beneath it, and nothing is reported.
    QCOMPARE(setOf(folders), (QSet<QString>{"A/", "A/C/", "A/D/", "A/C/C1/"}));
    QCOMPARE(folders.size(), 4);
    QVERIFY(dialogs.shown.isEmpty());
}

void FolderWalkerTest::dropsAnUnreadableStartFolder() {
    FolderTree tree;
    QVERIFY(tree.folder(QStringLiteral("X/hidden-inside")));
    QVERIFY(tree.folder(QStringLiteral("A/B")));
    QVERIFY(tree.chmod(QStringLiteral("X"), 0));
    ScriptedDialogs dialogs;
    QStringList folders;
    {
        const OrdinaryUser user;
        if (::geteuid() == 0)
            QSKIP("root reads every folder and could not act as another user here");
        folders = walk(tree, dialogs, {QStringLiteral("X"), QStringLiteral("A")});
    }
    // The unreadable start is removed from the list, unlike a missing start, which is kept, and
    // the other start keeps its order.
    QCOMPARE(folders, (QStringList{"A/", "A/B/"}));
    QVERIFY(dialogs.shown.isEmpty());
}

void FolderWalkerTest::treeChangesWhileItIsWalked_data() {
    QTest::addColumn<QStringList>("laid");
    QTest::addColumn<QStringList>("starts");
    QTest::addColumn<bool>("onOpen"); // else on an attribute read
    QTest::addColumn<QString>("at");
    QTest::addColumn<int>("nth");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("reportedLines");
    // Each row lays folders and walks from starts. On the nth matching call on the path at, an
    // open when onOpen is set and an attribute read otherwise, it makes one change to target.
    // expected is the walk's result, and reportedLines holds the line each shown report must
    // carry, in order.
    const QStringList ab{"A/B"};
    const QStringList a{"A"};
    const QStringList ae{"A", "E"};
    // The first folder of a walk has its attributes read twice before it is opened; a found
    // folder twice while its level is listed and once more as the levels are merged.
    QTest::newRow("start folder gone after its attributes were read: reported, then dropped")
        << ab << a << false << "A" << 2 << "remove"
        << "A" << QStringList{} << QList<int>{116};
    // Opening A fails once A is gone, and that failure goes unreported, unlike the row above,
    // where A vanished between two attribute reads.
    QTest::newRow("start folder gone as it is opened: dropped quietly")
        << ab << a << true << "A" << 1 << "remove"
        << "A" << QStringList{} << QList<int>{};
    QTest::newRow("found folder gone before its level is listed: dropped quietly")
        << QStringList{"A/B/B1", "A/C/C1"} << a << true << "A/B" << 1 << "remove"
        << "A/B" << QStringList{"A/", "A/C/", "A/C/C1/"} << QList<int>{};
    QTest::newRow("found folder turned into a file before it is listed: dropped quietly")
        << QStringList{"A/B/B1", "A/C/C1"} << a << true << "A/B" << 1 << "make file"
        << "A/B" << QStringList{"A/", "A/C/", "A/C/C1/"} << QList<int>{};
    // A/B was listed on the same level before E/F is opened, and removing it then still leaves it
    // out of the result.
    QTest::newRow("found folder gone after it was listed: left out quietly")
        << QStringList{"A/B", "E/F"} << ae << true << "E/F" << 1 << "remove"
        << "A/B" << QStringList{"A/", "E/", "E/F/"} << QList<int>{};
    QTest::newRow("folder gone while its level is merged: reported, kept")
        << ab << a << false << "A/B" << 3 << "remove"
        << "A/B" << QStringList{"A/", "A/B/"} << QList<int>{158};
    // E is listed after A on the first level, so a folder made as A is opened is found. A/late
    // below is made once A's listing is over.
    QTest::newRow("folder made before its parent is listed: found")
        << ae << ae << true << "A" << 1 << "make folder"
        << "E/new" << QStringList{"A/", "E/", "E/new/"} << QList<int>{};
    QTest::newRow("folder made after its parent was listed: not found")
        << ae << ae << true << "E" << 1 << "make folder"
        << "A/late" << QStringList{"A/", "E/"} << QList<int>{};
}

void FolderWalkerTest::treeChangesWhileItIsWalked() {
    QFETCH(QStringList, laid);
    QFETCH(QStringList, starts);
    QFETCH(bool, onOpen);
    QFETCH(QString, at);
    QFETCH(int, nth);
    QFETCH(QString, change);
    QFETCH(QString, target);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, reportedLines);
    FolderTree tree;
    for (const QString& folder : laid)
        QVERIFY(tree.folder(folder));
    ScriptedDialogs dialogs;
    QStringList result;
    // seen is atomic because the hook may run on any thread. The early return keeps it counting
    // only calls of the watched kind on the watched path.
    std::atomic<int> seen{0};
    bool changed = false;
    {
        const hook::Call call = onOpen ? hook::Call::Open : hook::Call::Attributes;
        const QString watched = tree.path(at);
        const hook::Watch watch([&](hook::Call made, const QString& path) {
            if (made != call || path != watched || ++seen != nth)
                return;
            if (change == QLatin1String("remove")) {
                changed = tree.remove(target);
            } else if (change == QLatin1String("make file")) {
                changed = tree.remove(target) && tree.file(target);
            } else {
                changed = tree.folder(target);
            }
        });
        result = walk(tree, dialogs, starts);
    }
    // Proves the trigger fired and the change succeeded, so a row cannot pass just because its
    // moment never came.
    QVERIFY(changed);
    QCOMPARE(setOf(result), setOf(expected));
    QCOMPARE(result.size(), expected.size());
    QCOMPARE(dialogs.shown.size(), reportedLines.size());
    for (qsizetype i = 0; i < reportedLines.size(); ++i) {
        // Each report appears as a warning box whose text errorReportText builds from
        // places::FolderWalker, Path not found and the row's line.
        QCOMPARE(dialogs.shown[i].caption, QStringLiteral("Application Error"));
        QCOMPARE(dialogs.shown[i].icon, MessageIcon::Warning);
        QCOMPARE(dialogs.shown[i].text,
                 errorReportText(places::FolderWalker, QStringLiteral("Path not found"),
                                 reportedLines[i]));
    }
}

// Uses the same trigger as the first row above, the second attribute read of A, but with a
// ReportSink. The report arrives as its parts, and the vanished start leaves the list empty.
void FolderWalkerTest::reportsGoToTheSinkItIsGiven() {
    FolderTree tree;
    QVERIFY(tree.folder(QStringLiteral("A/B")));
    QList<Report> reports;
    const ReportSink sink = [&](const QString& place, const QString& description, int line) {
        reports.append({place, description, line});
    };
    QStringList folders = startFolders(tree, {QStringLiteral("A")});
    {
        std::atomic<int> seen{0};
        const QString watched = tree.path(QStringLiteral("A"));
        const hook::Watch watch([&](hook::Call made, const QString& path) {
            if (made == hook::Call::Attributes && path == watched && ++seen == 2)
                tree.remove(QStringLiteral("A"));
        });
        walkSubFolders(sink, folders, true);
    }
    QVERIFY(folders.isEmpty());
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports[0].place, places::FolderWalker);
    QCOMPARE(reports[0].description, QStringLiteral("Path not found"));
    QCOMPARE(reports[0].line, 116);
}

void FolderWalkerTest::runsNoEventsWhileItWalks() {
    const FolderTree& tree = *m_wide;
    ScriptedDialogs dialogs;
    // counter.count() staying 0 over a walk of 3031 folders shows the walk never processes events;
    // the check after it keeps that zero meaningful.
    const PumpCounter counter(nullptr);
    QCOMPARE(walk(tree, dialogs, {QStringLiteral("T")}).size(), kWideFolders);
    QCOMPARE(counter.count(), 0);
    // The counter does count once events are let run.
    QTRY_VERIFY(counter.count() > 0);
}

void FolderWalkerTest::stopsWhenCancelled_data() {
    QTest::addColumn<bool>("setBeforeTheWalk");
    QTest::newRow("flag set before the walk") << true;
    QTest::newRow("flag set by another thread during the walk") << false;
}

void FolderWalkerTest::stopsWhenCancelled() {
    QFETCH(bool, setBeforeTheWalk);
    const FolderTree& tree = *m_wide;
    const QString start = tree.path(QStringLiteral("T"), true);
    const QString inside = tree.root() + QLatin1Char('/');

    // A full, uncancelled walk of the wide tree comes first, as the reference that every cancelled
    // result must be part of.
    QStringList whole{start};
    ScriptedDialogs dialogs;
    walkSubFolders(dialogs, whole, true);
    QCOMPARE(whole.size(), kWideFolders);

    // The walk runs on a thread of its own, as the file collector runs it. At its hundredth
    // listing it waits until this thread has set the flag.
    constexpr int kListingsBeforeTheFlag = 100;
    std::atomic<bool> cancelled{setBeforeTheWalk};
    std::atomic<int> listings{0};
    std::atomic<int> listingsAfterTheFlag{0};
    std::atomic<bool> waitingForTheFlag{false};
    std::atomic<bool> walkEnded{false};
    // The hook waits only in the during-the-walk case, so a latch of 0 is never waited on.
    std::latch flagSet(setBeforeTheWalk ? 0 : 1);
    QList<Report> reports;
    QStringList folders{start};
    {
        const hook::Watch watch([&](hook::Call made, const QString& path) {
            // Only opens under the tree root count, so opendir calls made elsewhere in the process
            // do not shift the hundredth listing.
            if (made != hook::Call::Open || !path.startsWith(inside))
                return;
            if (cancelled)
                ++listingsAfterTheFlag;
            // The hundredth open blocks here, before its real opendir runs. It still completes
            // after the flag is set, which is why exactly 100 listings are expected and none
            // after.
            if (++listings == kListingsBeforeTheFlag && !setBeforeTheWalk) {
                waitingForTheFlag = true;
                flagSet.wait();
            }
        });
        std::thread walker([&] {
            walkSubFolders(
                [&](const QString& place, const QString& description, int line) {
                    reports.append({place, description, line});
                },
                folders, true, &cancelled);
            walkEnded = true;
        });
        if (!setBeforeTheWalk) {
            // Waits up to a minute for the walker to block or to end. Either way the flag is set
            // and the latch released before join, so the walker thread is never left waiting.
            const bool reached =
                QTest::qWaitFor([&] { return waitingForTheFlag || walkEnded; }, 60000);
            cancelled = true;
            flagSet.count_down();
            walker.join();
            QVERIFY(reached && waitingForTheFlag);
        } else {
            walker.join();
        }
    }
    QVERIFY(reports.isEmpty());
    // No folder is opened once the flag is up: the walk ends within the listing it was in.
    QCOMPARE(listingsAfterTheFlag.load(), 0);
    // With the flag set in advance, no folder under the tree is opened at all.
    QCOMPARE(listings.load(), setBeforeTheWalk ? 0 : kListingsBeforeTheFlag);
    // What it leaves is a part of the whole walk, the start folder first.
    QVERIFY(!folders.isEmpty());
    QCOMPARE(folders.first(), start);
    QVERIFY(folders.size() < whole.size());
    QVERIFY(setOf(whole).contains(setOf(folders)));
    if (setBeforeTheWalk)
        QCOMPARE(folders, QStringList{start});
}

void FolderWalkerTest::walksTheRootJoinedWithASeparator() {
    // The start folder of "/" chosen in the picker is the root plus one separator.
    ScriptedDialogs dialogs;
    // The start is kept exactly as //, and each folder found is written as that string plus a name
    // and a separator, as //tmp/ shows. Only one level is walked, since recursive is false.
    QStringList folders{QStringLiteral("//")};
    walkSubFolders(dialogs, folders, false);
    QCOMPARE(folders.first(), QStringLiteral("//"));
    // This check relies on the machine's root holding a tmp folder.
    QVERIFY(folders.contains(QStringLiteral("//tmp/")));
    for (const QString& folder : folders) {
        QVERIFY(folder.startsWith(QStringLiteral("//")));
        QVERIFY(folder.endsWith(QLatin1Char('/')));
    }
    QVERIFY(dialogs.shown.isEmpty());
}

void FolderWalkerTest::walksARootOfItsOwn() {
    FolderTree tree;
    QVERIFY(tree.folder(QStringLiteral("docs/2019")));
    QVERIFY(tree.folder(QStringLiteral(".hidden")));
    ScriptedDialogs dialogs;
    QStringList folders{QStringLiteral("//")};
    {
        // While jail is alive, the walk's / is the tree's root; it is left again before the
        // results are checked.
        const RootJail jail(tree.root());
        if (!jail.entered())
            QSKIP("only root can give the walk a root folder of its own");
        walkSubFolders(dialogs, folders, true);
    }
    QCOMPARE(folders.first(), QStringLiteral("//"));
    // docs and .hidden come in listing order, then docs/2019 a level down.
    QCOMPARE(setOf(folders.mid(1, 2)), (QSet<QString>{"//docs/", "//.hidden/"}));
    QCOMPARE(folders.mid(3), QStringList{"//docs/2019/"});
}

QTEST_MAIN(FolderWalkerTest)
#include "tst_folderwalker.moc"
