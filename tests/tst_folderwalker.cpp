#include "app/ErrorReport.h"
#include "app/Form1.h"
#include "fs/FolderWalker.h"
#include "support/FolderTree.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <QSet>
#include <QTest>

#include <climits>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The walk's result with the tree's root taken off each entry ("A/", "A/B/", ...).
QStringList relative(const FolderTree& tree, const QStringList& folders) {
    const QString prefix = tree.root() + QLatin1Char('/');
    QStringList result;
    for (const QString& folder : folders)
        result.append(folder.startsWith(prefix) ? folder.mid(prefix.size()) : folder);
    return result;
}

// The walk of `starts` (relative folders) in `tree`, relative again.
QStringList walk(const FolderTree& tree, ScriptedDialogs& dialogs, const QStringList& starts,
                 bool recursive = true) {
    QStringList folders;
    for (const QString& start : starts)
        folders.append(tree.path(start, true));
    GetSubDirectories2016(dialogs, folders, recursive);
    return relative(tree, folders);
}

QSet<QString> setOf(const QStringList& list) {
    return QSet<QString>(list.cbegin(), list.cend());
}

// Within one depth the folders come grouped by parent, in their parents' order.
bool groupedByParent(const QStringList& folders) {
    auto depth = [](const QString& folder) { return folder.count(QLatin1Char('/')); };
    auto parent = [](const QString& folder) {
        return folder.left(folder.lastIndexOf('/', -2) + 1);
    };
    for (qsizetype i = 1; i < folders.size(); ++i) {
        if (depth(folders[i]) < depth(folders[i - 1]))
            return false;
        if (depth(folders[i]) == depth(folders[i - 1]) &&
            folders.indexOf(parent(folders[i])) < folders.indexOf(parent(folders[i - 1])))
            return false;
    }
    return true;
}

} // namespace

class FolderWalkerTest : public QObject {
    Q_OBJECT

private slots:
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
    void failuresWhileTheTreeChanges_data();
    void failuresWhileTheTreeChanges();
    void walksTheRootJoinedWithASeparator();
    void walksARootOfItsOwn();
};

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
    QCOMPARE(walk(tree, dialogs, {QStringLiteral("A"), QStringLiteral("E")}),
             (QStringList{"A/", "E/", "A/B/", "E/F/", "A/B/D/"}));
}

void FolderWalkerTest::keepsStartEntriesThatAreNoFolders() {
    FolderTree tree;
    QVERIFY(tree.file(QStringLiteral("file.pdf")));
    QVERIFY(tree.folder(QStringLiteral("A/B")));
    ScriptedDialogs dialogs;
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
    QCOMPARE(bytes(fits), PATH_MAX - 1);
    QVERIFY(folders.contains(fits + QLatin1Char('/')));
    QVERIFY(!folders.contains(tooLong + QLatin1Char('/')));
    QCOMPARE(folders.size(), chain.count(QLatin1Char('/')) + 2);
    QVERIFY(dialogs.shown.isEmpty());
}

void FolderWalkerTest::dropsUnreadableFoldersSilently_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("no rights at all") << 0;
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
    QCOMPARE(folders, (QStringList{"A/", "A/B/"}));
    QVERIFY(dialogs.shown.isEmpty());
}

void FolderWalkerTest::failuresWhileTheTreeChanges_data() {
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<int>("pump");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("reportedLine");
    // Pumps: 1 before A is listed, 2 and 3 for the sub-folders found in A, then the next level.
    QTest::newRow("start folder gone before its first listing: reported, then dropped")
        << QStringList{"A/B"} << 1 << "A" << QStringList{} << 116;
    QTest::newRow("found folder gone before its level is listed: dropped quietly")
        << QStringList{"A/B/B1", "A/C/C1"} << 3 << "A/B" << QStringList{"A/", "A/C/", "A/C/C1/"}
        << 0;
    QTest::newRow("folder gone while its level is merged: reported, kept")
        << QStringList{"A/B"} << 4 << "A/B" << QStringList{"A/", "A/B/"} << 158;
}

void FolderWalkerTest::failuresWhileTheTreeChanges() {
    QFETCH(QStringList, folders);
    QFETCH(int, pump);
    QFETCH(QString, removed);
    QFETCH(QStringList, expected);
    QFETCH(int, reportedLine);
    FolderTree tree;
    for (const QString& folder : folders)
        QVERIFY(tree.folder(folder));
    ScriptedDialogs dialogs;
    const PumpCounter counter([&](int count) {
        if (count == pump)
            tree.remove(removed);
    });
    const QStringList result = walk(tree, dialogs, {QStringLiteral("A")});
    QVERIFY(counter.count() >= pump);
    QCOMPARE(setOf(result), setOf(expected));
    QCOMPARE(result.size(), expected.size());
    if (reportedLine == 0) {
        QVERIFY(dialogs.shown.isEmpty());
        return;
    }
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown[0].caption, QStringLiteral("Application Error"));
    QCOMPARE(dialogs.shown[0].icon, MessageIcon::Warning);
    QCOMPARE(dialogs.shown[0].text,
             errorReportText(tags::FolderWalker, QStringLiteral("Path not found"), reportedLine));
}

void FolderWalkerTest::walksTheRootJoinedWithASeparator() {
    // The start folder of "/" chosen in the picker is the root plus one separator.
    ScriptedDialogs dialogs;
    QStringList folders{QStringLiteral("//")};
    GetSubDirectories2016(dialogs, folders, false);
    QCOMPARE(folders.first(), QStringLiteral("//"));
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
        const RootJail jail(tree.root());
        if (!jail.entered())
            QSKIP("only root can give the walk a root folder of its own");
        GetSubDirectories2016(dialogs, folders, true);
    }
    QCOMPARE(folders.first(), QStringLiteral("//"));
    QCOMPARE(setOf(folders.mid(1, 2)), (QSet<QString>{"//docs/", "//.hidden/"}));
    QCOMPARE(folders.mid(3), QStringList{"//docs/2019/"});
}

QTEST_MAIN(FolderWalkerTest)
#include "tst_folderwalker.moc"
