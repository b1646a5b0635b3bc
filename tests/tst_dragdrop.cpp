/*
 * Exercises the file list's drag-and-drop handling by sending synthetic enter, move and drop
 * events straight to the list's viewport, then checking the resulting rows, each row's root
 * folder, the window's busy state and mouse pointer, and that no dialog was shown. The helpers
 * build a tree in a temporary folder from a compact entry syntax, turn names into URLs, strip the
 * temporary root from row paths, and compare rows where a run from one directory listing may come
 * in any order. Each test loads a fresh window through WindowFixture, drops, and waits until the
 * window is idle before checking. The tests cover which drags are answered and with which action,
 * plain files added at once versus folders collected in the background, drops queued behind a
 * collection, link loops, large drops, and drops during a conversion run.
 */
#include "app/ProgressBar.h"
#include "base/ReportPlaces.h"
#include "convert/ConverterArguments.h"
#include "filelist/FileListView.h"
#include "support/PdfMaker.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <algorithm>

using namespace orvane;
using namespace orvane::test;

namespace {

// Offered in every drag made by dragAndDrop, so the list, not the drag, chooses among copy, move
// and link.
constexpr Qt::DropActions kAllActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// Lays out a tree under `root`. Entries: "d/" a folder, "d/a.pdf" a file, "ro:d/a.pdf" a file
// without the owner's write bit, "d/link->target" a symbolic link.
void makeTree(const QString& root, const QStringList& entries) {
    // The entry is taken by value so that the "ro:" prefix can be cut from this copy.
    for (QString entry : entries) {
        const bool readOnly = entry.startsWith(QLatin1String("ro:"));
        if (readOnly)
            entry.remove(0, 3);
        // For "d/link->target" the created path is root/d/link, and the text after the arrow is
        // used unchanged as the link's target.
        const qsizetype arrow = entry.indexOf(QLatin1String("->"));
        const QString path = root + QLatin1Char('/') + (arrow < 0 ? entry : entry.left(arrow));
        // A trailing slash makes the entry a folder only; mkpath also creates any missing parents.
        if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        // Parents of files and links are created here, so "d/sub/b.pdf" needs no separate "d/sub/"
        // entry.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (arrow >= 0) {
            // The target is not prefixed with root; on Unix a relative target such as "." or
            // "real" resolves from the link's own folder, so "d/back->." points d/back at d.
            QVERIFY(QFile::link(entry.mid(arrow + 2), path));
            continue;
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Every file gets only this header line whatever its extension, so "notes.txt" and "a.pdf"
        // have the same content.
        file.write("%PDF-1.4\n");
        file.close();
        // Permissions are set after close and keep read for owner and group only, dropping every
        // write bit.
        if (readOnly)
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    }
}

// Relative names become file URLs under `root`; anything with a scheme is taken as it is.
QList<QUrl> urlsFor(const QString& root, const QStringList& items) {
    QList<QUrl> urls;
    for (const QString& item : items) {
        urls.append(item.contains(QLatin1String("://"))
                        ? QUrl(item)
                        : QUrl::fromLocalFile(root + QLatin1Char('/') + item));
    }
    return urls;
}

// Strips root plus one separator, so "<root>/d/a.pdf" becomes "d/a.pdf"; a path not under root is
// returned whole.
QStringList relative(const QString& root, const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths)
        names.append(path.startsWith(root + QLatin1Char('/')) ? path.mid(root.size() + 1) : path);
    return names;
}

// Expected rows in order; "a|b" is a run of rows from one directory listing, in any order.
void compareRows(const QStringList& actual, const QStringList& expected) {
    // `at` is the index in `actual` where the next expected run starts. Example: expected
    // {"x.pdf", "d/a.pdf|d/b.txt"} against actual {"x.pdf", "d/b.txt", "d/a.pdf"}: the first run
    // compares row 0, the second takes rows 1 and 2, sorts both sides and matches, and `at` ends
    // at 3.
    qsizetype at = 0;
    for (const QString& entry : expected) {
        QStringList run = entry.split(QLatin1Char('|'));
        // Fails with the actual rows in the message when fewer rows are left than the run needs.
        QVERIFY2(at + run.size() <= actual.size(), qPrintable(actual.join(QLatin1String(", "))));
        QStringList got = actual.mid(at, run.size());
        std::sort(run.begin(), run.end());
        std::sort(got.begin(), got.end());
        QCOMPARE(got, run);
        at += run.size();
    }
    // Catches rows beyond the last expected run.
    QCOMPARE(actual.size(), at);
}

// The viewport's answer to one event; a refused event reports IgnoreAction, so it compares equal
// to an expected refusal.
struct Answer {
    bool accepted;
    Qt::DropAction action;
};

// Builds the event at the viewport's centre and delivers it synchronously with sendEvent, so the
// list's handler has finished when this returns.
template <typename Event>
Answer send(FileListView& list, const QMimeData& data, Qt::DropActions possible,
            Qt::KeyboardModifiers keys) {
    QWidget* target = list.viewport();
    Event event(target->rect().center(), possible, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(target, &event);
    // The drop action is read only from an accepted event.
    return {event.isAccepted(), event.isAccepted() ? event.dropAction() : Qt::IgnoreAction};
}

// A whole drag: across the list, then the drop.
void dragAndDrop(FileListView& list, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    send<QDragEnterEvent>(list, data, kAllActions, Qt::NoModifier);
    send<QDragMoveEvent>(list, data, kAllActions, Qt::NoModifier);
    send<QDropEvent>(list, data, kAllActions, Qt::NoModifier);
}

// Numbers are padded to four digits, so i = 7 gives "<folder>/file0007.pdf" and names sort in
// creation order.
QStringList numberedFiles(const QString& folder, int count) {
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(folder + QStringLiteral("/file%1.pdf").arg(i, 4, 10, QLatin1Char('0')));
    return names;
}

} // namespace

// Each private slot is one test; a slot ending in _data fills the rows of the test of the same
// name.
class DragDropTest : public QObject {
    Q_OBJECT
private slots:
    void dropAddsFilesAndFolderTrees_data();
    void dropAddsFilesAndFolderTrees();
    void dragIsAnsweredByWhatItCarries_data();
    void dragIsAnsweredByWhatItCarries();
    void plainFilesAreAddedAtOnce();
    void dropsKeepTheirOrderAcrossTheCollection();
    void folderWithLinkBackToItselfEnds();
    void thousandsOfDroppedFiles();
    void dropDuringConversionRunAddsRowsOnly();
};

void DragDropTest::dropAddsFilesAndFolderTrees_data() {
    // `tree` uses makeTree's syntax, `before` lists rows added through addFiles before the drag,
    // `dropped` uses urlsFor's syntax, and `expected` uses compareRows' syntax.
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("expected");
    // One per entry of `expected`: the dropped folder its rows were found under, "" for none.
    QTest::addColumn<QStringList>("roots");

    QTest::newRow("single PDF") << QStringList{"a.pdf"} << QStringList{} << QStringList{"a.pdf"}
                                << QStringList{"a.pdf"} << QStringList{""};
    QTest::newRow("text file is not filtered by type")
        << QStringList{"notes.txt"} << QStringList{} << QStringList{"notes.txt"}
        << QStringList{"notes.txt"} << QStringList{""};
    QTest::newRow("files in drop order")
        << QStringList{"b.pdf", "a.pdf"} << QStringList{} << QStringList{"b.pdf", "a.pdf"}
        << QStringList{"b.pdf", "a.pdf"} << QStringList{"", ""};
    // A path already listed is not skipped: it gets a second row.
    QTest::newRow("file already in the list is added again")
        << QStringList{"a.pdf"} << QStringList{"a.pdf"} << QStringList{"a.pdf"}
        << QStringList{"a.pdf", "a.pdf"} << QStringList{"", ""};
    QTest::newRow("folder: every type, no ~ names")
        << QStringList{"d/a.pdf", "d/b.txt", "d/~lock.pdf"} << QStringList{} << QStringList{"d"}
        << QStringList{"d/a.pdf|d/b.txt"} << QStringList{"d"};
    QTest::newRow("folder: a name without a dot matches *.*")
        << QStringList{"d/README", "d/a.pdf"} << QStringList{} << QStringList{"d"}
        << QStringList{"d/README|d/a.pdf"} << QStringList{"d"};
    QTest::newRow("folder: ~ only counts at the start of a name")
        << QStringList{"d/a~b.pdf", "d/~/x.pdf"} << QStringList{} << QStringList{"d"}
        << QStringList{"d/a~b.pdf", "d/~/x.pdf"} << QStringList{"d", "d"};
    // The parent folder's own files come first as one run in any order, then each deeper folder's
    // files.
    QTest::newRow("folder: parent's files before its sub-folders'")
        << QStringList{"d/sub/deeper/c.pdf", "d/sub/b.pdf", "d/a.pdf", "d/z.pdf"} << QStringList{}
        << QStringList{"d"} << QStringList{"d/a.pdf|d/z.pdf", "d/sub/b.pdf", "d/sub/deeper/c.pdf"}
        << QStringList{"d", "d", "d"};
    // An empty folder gives neither rows nor roots.
    QTest::newRow("folder: empty")
        << QStringList{"d/"} << QStringList{} << QStringList{"d"} << QStringList{} << QStringList{};
    // In a walked folder a hidden name is skipped when it is writable, but kept when the "ro:"
    // prefix has removed its write bits.
    QTest::newRow("folder: hidden writable file (34) is left out")
        << QStringList{"d/.hidden.pdf", "d/a.pdf"} << QStringList{} << QStringList{"d"}
        << QStringList{"d/a.pdf"} << QStringList{"d"};
    QTest::newRow("folder: hidden read-only file (35) is taken")
        << QStringList{"ro:d/.frozen.pdf"} << QStringList{} << QStringList{"d"}
        << QStringList{"d/.frozen.pdf"} << QStringList{"d"};
    QTest::newRow("folder: hidden sub-folder is walked")
        << QStringList{"d/.cache/a.pdf"} << QStringList{} << QStringList{"d"}
        << QStringList{"d/.cache/a.pdf"} << QStringList{"d"};
    // A dropped "d/" records its root as root/d, with no trailing separator.
    QTest::newRow("folder named with a trailing separator: its root has none")
        << QStringList{"d/a.pdf", "d/sub/b.pdf"} << QStringList{} << QStringList{"d/"}
        << QStringList{"d/a.pdf", "d/sub/b.pdf"} << QStringList{"d", "d"};
    QTest::newRow("sub-folder dropped by itself is its rows' root")
        << QStringList{"d/a.pdf", "d/sub/b.pdf", "d/sub/deeper/c.pdf"} << QStringList{}
        << QStringList{"d/sub"} << QStringList{"d/sub/b.pdf", "d/sub/deeper/c.pdf"}
        << QStringList{"d/sub", "d/sub"};
    QTest::newRow("hidden writable file dropped by itself is added")
        << QStringList{".hidden.pdf"} << QStringList{} << QStringList{".hidden.pdf"}
        << QStringList{".hidden.pdf"} << QStringList{""};
    QTest::newRow("two folders, each once")
        << QStringList{"d1/a.pdf", "d2/b.pdf", "d2/c.pdf"} << QStringList{}
        << QStringList{"d1", "d2"} << QStringList{"d1/a.pdf", "d2/b.pdf|d2/c.pdf"}
        << QStringList{"d1", "d2"};
    QTest::newRow("files and folders in drop order")
        << QStringList{"x.pdf", "d/a.pdf", "d/sub/b.pdf", "y.txt"} << QStringList{}
        << QStringList{"x.pdf", "d", "y.txt"}
        << QStringList{"x.pdf", "d/a.pdf", "d/sub/b.pdf", "y.txt"} << QStringList{"", "d", "d", ""};
    // The file named directly has no root, even though the same file also came in through its
    // folder.
    QTest::newRow("a file of a dropped folder dropped beside it too")
        << QStringList{"d/a.pdf"} << QStringList{} << QStringList{"d", "d/a.pdf"}
        << QStringList{"d/a.pdf", "d/a.pdf"} << QStringList{"d", ""};
    QTest::newRow("folder after rows already listed")
        << QStringList{"d/a.pdf", "old.pdf"} << QStringList{"old.pdf"} << QStringList{"d"}
        << QStringList{"old.pdf", "d/a.pdf"} << QStringList{"", "d"};
    // The root is the link's own path, and rows keep the link's name in their paths.
    QTest::newRow("link to a folder is walked, and is the root")
        << QStringList{"real/a.pdf", "alias->real"} << QStringList{} << QStringList{"alias"}
        << QStringList{"alias/a.pdf"} << QStringList{"alias"};
    QTest::newRow("vanished file is added unchanged")
        << QStringList{"a.pdf"} << QStringList{} << QStringList{"gone.pdf", "a.pdf"}
        << QStringList{"gone.pdf", "a.pdf"} << QStringList{"", ""};
    // A path that no longer exists is added as a row as dropped, with no root.
    QTest::newRow("vanished folder is added unchanged, as it is no folder now")
        << QStringList{} << QStringList{} << QStringList{"gone"} << QStringList{"gone"}
        << QStringList{""};
    QTest::newRow("vanished path beside a folder keeps its place")
        << QStringList{"d/a.pdf"} << QStringList{} << QStringList{"gone", "d"}
        << QStringList{"gone", "d/a.pdf"} << QStringList{"", "d"};
    // Links that only lead to each other are not folders, so they are added as rows without being
    // walked.
    QTest::newRow("link loop is no folder and is added unchanged")
        << QStringList{"loop->loop", "ping->pong", "pong->ping"} << QStringList{}
        << QStringList{"loop", "ping"} << QStringList{"loop", "ping"} << QStringList{"", ""};
    // Non-file URLs add no row and take no place in the order.
    QTest::newRow("web address is passed over")
        << QStringList{"a.pdf"} << QStringList{}
        << QStringList{"https://orvane.example/x.pdf", "a.pdf"} << QStringList{"a.pdf"}
        << QStringList{""};
    QTest::newRow("web address between folders is passed over")
        << QStringList{"d1/a.pdf", "d2/b.pdf"} << QStringList{}
        << QStringList{"d1", "http://orvane.example/d", "d2"} << QStringList{"d1/a.pdf", "d2/b.pdf"}
        << QStringList{"d1", "d2"};
}

void DragDropTest::dropAddsFilesAndFolderTrees() {
    QFETCH(QStringList, tree);
    QFETCH(QStringList, before);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, roots);
    // Each expected entry needs exactly one root, since every row of a run shares it.
    QCOMPARE(roots.size(), expected.size());

    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root, tree);
    WindowFixture fx;
    MainWindow& window = fx.load();
    Controls ui = fx.controls();
    // Each earlier row is added by its own addFiles call, ahead of the drag.
    for (const QString& row : before)
        window.addFiles({root + QLatin1Char('/') + row});

    dragAndDrop(*ui.fileList, urlsFor(root, dropped));
    // Folder drops are collected in the background, so rows may appear only after the window is
    // idle again.
    QVERIFY(waitUntilIdle(window));

    compareRows(relative(root, rowsOf(window)), expected);
    QStringList expectedRoots;
    // Expands the roots to one per row: entry "d/a.pdf|d/z.pdf" with root "d" gives two copies of
    // "<root>/d", and an empty root gives a null QString for each of its rows.
    for (qsizetype entry = 0; entry < expected.size(); ++entry) {
        const QString folder = roots.at(entry);
        const qsizetype rows = expected.at(entry).split(QLatin1Char('|')).size();
        expectedRoots += QStringList(
            rows, folder.isEmpty() ? QString() : QString(root + QLatin1Char('/') + folder));
    }
    // rootFolders holds one entry per row, in row order.
    QCOMPARE(ui.fileList->rootFolders(), expectedRoots);
    QVERIFY(fx.dialogs.shown.isEmpty());
    // The pointer must be back to normal once the collection has ended.
    QCOMPARE(window.mousePointer(), pointer::Default);
}

void DragDropTest::dragIsAnsweredByWhatItCarries_data() {
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<bool>("withText");
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<Qt::DropActions>("possible");
    QTest::addColumn<Qt::KeyboardModifiers>("keys");
    // `answer` is expected on enter, on move and on drop alike; `rows` is the list's count after
    // the drop.
    QTest::addColumn<Qt::DropAction>("answer");
    QTest::addColumn<int>("rows");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("file list: the proposed copy")
        << QStringList{"a.pdf"} << false << false << kAllActions << none << Qt::CopyAction << 1;
    // Holding Alt makes the drag propose a link, and the list keeps it.
    QTest::newRow("file list: the proposed link")
        << QStringList{"a.pdf"} << false << false << kAllActions
        << Qt::KeyboardModifiers(Qt::AltModifier) << Qt::LinkAction << 1;
    QTest::newRow("file list: a proposed move becomes a copy, the files stay with their owner")
        << QStringList{"a.pdf"} << false << false << kAllActions
        << Qt::KeyboardModifiers(Qt::ShiftModifier) << Qt::CopyAction << 1;
    // With Shift the drag proposes a move; when copy is not on offer, the list answers with a link
    // instead.
    QTest::newRow("file list: a proposed move without copy becomes a link")
        << QStringList{"a.pdf"} << false << false
        << Qt::DropActions(Qt::MoveAction | Qt::LinkAction)
        << Qt::KeyboardModifiers(Qt::ShiftModifier) << Qt::LinkAction << 1;
    // When only a move is on offer the list refuses, and nothing is added.
    QTest::newRow("file list offered for moving only: refused")
        << QStringList{"a.pdf"} << false << false << Qt::DropActions(Qt::MoveAction) << none
        << Qt::IgnoreAction << 0;
    QTest::newRow("folder: the proposed copy")
        << QStringList{"d"} << false << false << kAllActions << none << Qt::CopyAction << 1;
    QTest::newRow("file list beside text") << QStringList{"a.pdf", "b.pdf"} << true << false
                                           << kAllActions << none << Qt::CopyAction << 2;
    // One file URL is enough for the drag to be taken; the web address beside it adds no row.
    QTest::newRow("file and web address")
        << QStringList{"https://orvane.example/", "a.pdf"} << false << false << kAllActions << none
        << Qt::CopyAction << 1;
    QTest::newRow("web address only: refused")
        << QStringList{"https://orvane.example/a.pdf"} << false << false << kAllActions << none
        << Qt::IgnoreAction << 0;
    // Text alone is refused; the text's content is never read as a file name.
    QTest::newRow("text only: refused")
        << QStringList{} << true << false << kAllActions << none << Qt::IgnoreAction << 0;
    QTest::newRow("image only: refused")
        << QStringList{} << false << true << kAllActions << none << Qt::IgnoreAction << 0;
}

void DragDropTest::dragIsAnsweredByWhatItCarries() {
    QFETCH(QStringList, urls);
    QFETCH(bool, withText);
    QFETCH(bool, withImage);
    QFETCH(Qt::DropActions, possible);
    QFETCH(Qt::KeyboardModifiers, keys);
    QFETCH(Qt::DropAction, answer);
    QFETCH(int, rows);

    QTemporaryDir dir;
    // Creates the files that the data rows name, so their URLs point at real files; the folder d
    // holds one file.
    makeTree(dir.path(), {"a.pdf", "b.pdf", "d/c.pdf"});
    WindowFixture fx;
    MainWindow& window = fx.load();
    FileListView& list = *fx.controls().fileList;
    QMimeData data;
    // An empty list sets no URLs at all, so text-only and image-only drags carry no URL format.
    if (!urls.isEmpty())
        data.setUrls(urlsFor(dir.path(), urls));
    if (withText)
        data.setText(QStringLiteral("a.pdf"));
    if (withImage) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        data.setImageData(image);
    }

    // Refusing shows the no-drop pointer, on entering and on every move.
    const Answer enter = send<QDragEnterEvent>(list, data, possible, keys);
    QCOMPARE(enter.accepted, answer != Qt::IgnoreAction);
    QCOMPARE(enter.action, answer);
    const Answer move = send<QDragMoveEvent>(list, data, possible, keys);
    QCOMPARE(move.accepted, answer != Qt::IgnoreAction);
    QCOMPARE(move.action, answer);

    const Answer drop = send<QDropEvent>(list, data, possible, keys);
    QCOMPARE(drop.accepted, answer != Qt::IgnoreAction);
    QCOMPARE(drop.action, answer);
    // The folder case is collected in the background, so the row count is read only once the
    // window is idle.
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(list.count(), rows);
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void DragDropTest::plainFilesAreAddedAtOnce() {
    QTemporaryDir dir;
    makeTree(dir.path(), {"b.pdf", "a.pdf", "d/c.pdf"});
    WindowFixture fx;
    MainWindow& window = fx.load();
    Controls ui = fx.controls();
    // Counts every change of the window's activity, to show that a drop of plain files never
    // changes it.
    QSignalSpy activity(&window.activity(), &Activity::changed);

    // No folder among them and nothing being collected: the rows are there when the drop returns,
    // and the window never turns busy.
    dragAndDrop(*ui.fileList, urlsFor(dir.path(), {"b.pdf", "gone.pdf", "a.pdf"}));
    // The missing "gone.pdf" keeps its place between the two files that exist.
    QCOMPARE(relative(dir.path(), rowsOf(window)), (QStringList{"b.pdf", "gone.pdf", "a.pdf"}));
    QVERIFY(window.activity().isIdle());
    QCOMPARE(activity.count(), 0);

    // A folder is collected away from the window's thread: the window is busy until it is done.
    dragAndDrop(*ui.fileList, urlsFor(dir.path(), {"d"}));
    // Read right after the drop returns: the folder is still being collected, and the pointer
    // shows it.
    QVERIFY(window.activity().is(Activity::Dropping));
    QCOMPARE(window.mousePointer(), pointer::Hourglass);
    QVERIFY(waitUntilIdle(window));
    // The folder's row follows the rows already listed.
    QCOMPARE(relative(dir.path(), rowsOf(window)),
             (QStringList{"b.pdf", "gone.pdf", "a.pdf", "d/c.pdf"}));
    QCOMPARE(window.mousePointer(), pointer::Default);
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void DragDropTest::dropsKeepTheirOrderAcrossTheCollection() {
    QTemporaryDir dir;
    // A folder big enough that it is still being collected when the next drop comes.
    const QStringList big = numberedFiles(QStringLiteral("big"), 400);
    // "added.pdf" is not created: addFiles takes a path whether or not the file exists.
    makeTree(dir.path(), big + QStringList{"first.pdf", "last.pdf", "later.pdf", "small/s.pdf"});
    WindowFixture fx;
    MainWindow& window = fx.load();
    Controls ui = fx.controls();

    dragAndDrop(*ui.fileList, urlsFor(dir.path(), {"first.pdf", "big", "last.pdf"}));
    // The 400-file folder must still be in collection when the next drops arrive.
    QVERIFY(window.activity().is(Activity::Dropping));
    // Plain files dropped while a folder is collected wait behind it, and so does another folder.
    dragAndDrop(*ui.fileList, urlsFor(dir.path(), {"later.pdf"}));
    dragAndDrop(*ui.fileList, urlsFor(dir.path(), {"small"}));
    // Adding files works while the window is busy, and at once.
    window.addFiles({dir.path() + QStringLiteral("/added.pdf")});
    QCOMPARE(rowsOf(window).last(), dir.path() + QStringLiteral("/added.pdf"));
    QVERIFY(waitUntilIdle(window));

    QStringList rows = relative(dir.path(), rowsOf(window));
    // Each row's root came with it, also for the row added in the middle of a collection.
    const QStringList roots = ui.fileList->rootFolders();
    // Every row, including "added.pdf", must have its root entry.
    QCOMPARE(roots.size(), rows.size());
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // section(0, -2) keeps what comes before the last '/': "big/file0003.pdf" gives "big", and
        // "first.pdf" gives an empty string, which expects a null root.
        const QString folder = rows.at(row).section(QLatin1Char('/'), 0, -2);
        QCOMPARE(roots.at(row),
                 folder.isEmpty() ? QString() : QString(dir.path() + QLatin1Char('/') + folder));
    }
    // Where "added.pdf" ended up is not checked; it is taken out before the order of the drops is
    // checked.
    QVERIFY(rows.removeOne(QStringLiteral("added.pdf")));
    // The drop's own order holds: the big folder's 400 rows form one run in any order, and the
    // later drops follow it in the order they came.
    compareRows(rows, {QStringLiteral("first.pdf"), big.join(QLatin1Char('|')),
                       QStringLiteral("last.pdf"), QStringLiteral("later.pdf"),
                       QStringLiteral("small/s.pdf")});
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void DragDropTest::folderWithLinkBackToItselfEnds() {
    QTemporaryDir dir;
    // "d/back" is a link to d itself, so walking it leads back into d.
    makeTree(dir.path(), {"d/a.pdf", "d/back->."});
    WindowFixture fx;
    MainWindow& window = fx.load();

    dragAndDrop(*fx.controls().fileList, urlsFor(dir.path(), {"d"}));
    QVERIFY(waitUntilIdle(window));

    const QStringList rows = relative(dir.path(), rowsOf(window));
    // The walk must end. The direct file comes first and only once; any further row may only reach
    // a.pdf through the link, such as "d/back/a.pdf", and their number is not fixed.
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.first(), QStringLiteral("d/a.pdf"));
    QCOMPARE(rows.count(QStringLiteral("d/a.pdf")), 1);
    for (const QString& row : rows)
        QVERIFY2(row.endsWith(QLatin1String("/a.pdf")), qPrintable(row));
}

void DragDropTest::thousandsOfDroppedFiles() {
    QTemporaryDir dir;
    const QStringList names = numberedFiles(QStringLiteral("many"), 3000);
    makeTree(dir.path(), names);
    WindowFixture fx;
    MainWindow& window = fx.load();
    Controls ui = fx.controls();
    // The window is shown and exposed, so the drops run against a visible window.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // One by one, as a file manager hands over a selection; this many are looked at in the
    // background.
    dragAndDrop(*ui.fileList, urlsFor(dir.path(), names));
    QVERIFY(waitUntilIdle(window));
    // All 3000 URLs of one drop must arrive in exactly the order they were dropped.
    QCOMPARE(relative(dir.path(), rowsOf(window)), names);

    // And as one folder.
    ui.clearButton->click();
    QCOMPARE(ui.fileList->count(), 0);
    dragAndDrop(*ui.fileList, urlsFor(dir.path(), {"many"}));
    QVERIFY(waitUntilIdle(window));
    // As one folder, the 3000 rows come from one listing, so they form one run in any order.
    compareRows(relative(dir.path(), rowsOf(window)), {names.join(QLatin1Char('|'))});
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void DragDropTest::dropDuringConversionRunAddsRowsOnly() {
    QTemporaryDir dir;
    const QString root = dir.path();
    // The folder must exist before makePdf writes "d/a.pdf" into it.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/d")));
    // Real PDFs throughout: were the dropped ones taken into the run, they would give results.
    for (const char* name : {"queued.pdf", "late.pdf", "d/a.pdf"})
        QVERIFY(makePdf(root + QLatin1Char('/') + QLatin1String(name), 1));
    QTemporaryDir out;
    WindowFixture fx;
    fx.layConverter();
    MainWindow& window = fx.load();
    Controls ui = fx.controls();
    ui.outputFolderEdit->setText(out.path());
    // Results go into the temporary output folder, where their names are checked at the end.
    ui.saveToFolderOption->setChecked(true);
    // The password box of the run's file holds the run open while the drops come.
    ui.askPasswordCheck->setChecked(true);
    const QString queued = root + QStringLiteral("/queued.pdf");
    window.addFiles({queued});
    // The selection is checked again at the end: rows appended during the run must leave it where
    // it was.
    ui.fileList->select(1);

    // These are filled in inside the dialog callback and checked after the run; -1 is a value the
    // real readings cannot take.
    int drops = 0;
    bool converting = false;
    bool collecting = false;
    int pointerMeanwhile = -1;
    QString buttonMeanwhile;
    QStringList rowsAfterFileDrop;
    double percentBefore = -1;
    double percentAfter = -1;
    // whileShown runs while a scripted dialog is up. Short-circuit evaluation means `drops` counts
    // only input boxes, and only the first one makes the drops; a later one would return at once,
    // and the check of `drops` against 1 proves there was no second.
    fx.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        if (box.kind != QLatin1String("input") || drops++ > 0)
            return;
        percentBefore = ui.progressBar->percent();
        // A plain file is dropped while the run waits at its password box, and the rows are read
        // right after the drop.
        dragAndDrop(*ui.fileList, urlsFor(root, {"late.pdf"}));
        rowsAfterFileDrop = relative(root, rowsOf(window));
        // The folder drop starts a collection, so both activities can be read as set at the same
        // time.
        dragAndDrop(*ui.fileList, urlsFor(root, {"d"}));
        converting = window.activity().is(Activity::Converting);
        collecting = window.activity().is(Activity::Dropping);
        pointerMeanwhile = window.mousePointer();
        buttonMeanwhile = ui.convertButton->text();
        percentAfter = ui.progressBar->percent();
    };
    // The click starts the run; the callback above does its work from inside it, while the
    // password box is up.
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));

    QCOMPARE(drops, 1);
    QVERIFY(converting);
    QVERIFY(collecting);
    QCOMPARE(pointerMeanwhile, pointer::Hourglass);
    QCOMPARE(buttonMeanwhile, MainWindow::kStopCaption);
    // Plain files come in at once, also during a run.
    QCOMPARE(rowsAfterFileDrop, (QStringList{"queued.pdf", "late.pdf"}));
    // The bar counts the run's ended work, none yet while its one file is asked about, and the
    // dropped rows add nothing to it.
    QCOMPARE(percentBefore, 0.0);
    QCOMPARE(percentAfter, 0.0);

    // After the run and the collection, the folder's row follows the file dropped earlier.
    QCOMPARE(relative(root, rowsOf(window)), (QStringList{"queued.pdf", "late.pdf", "d/a.pdf"}));
    QCOMPARE(ui.fileList->selectedPosition(), 1);
    // The run went on with what it had at its start: one file, one password box, one result.
    QList<ScriptedDialogs::Shown> inputs;
    for (const ScriptedDialogs::Shown& box : std::as_const(fx.dialogs.shown))
        if (box.kind == QLatin1String("input"))
            inputs.append(box);
    QCOMPARE(inputs.size(), 1);
    QCOMPARE(inputs.first().text, passwordPrompt(queued));
    QCOMPARE(fx.dialogs.messageTexts(), QStringList{QStringLiteral("Done.")});
    // Only the file queued before the run produced an output.
    QCOMPARE(entries(out.path()), QStringList{QStringLiteral("queued.ps")});
    QCOMPARE(ui.convertButton->text(), MainWindow::kStartCaption);
    QCOMPARE(window.mousePointer(), pointer::Default);
}

QTEST_MAIN(DragDropTest)
#include "tst_dragdrop.moc"
