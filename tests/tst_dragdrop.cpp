#include "filelist/FileListView.h"
#include "support/FormFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QtTest>

#include <algorithm>

using namespace orvane;
using orvane::test::FormFixture;

namespace {

constexpr Qt::DropActions kAllActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// Lays out a tree under `root`. Entries: "d/" a folder, "d/a.pdf" a file, "ro:d/a.pdf" a file
// without the owner's write bit, "d/link->target" a symbolic link.
void makeTree(const QString& root, const QStringList& entries) {
    for (QString entry : entries) {
        const bool readOnly = entry.startsWith(QLatin1String("ro:"));
        if (readOnly)
            entry.remove(0, 3);
        const qsizetype arrow = entry.indexOf(QLatin1String("->"));
        const QString path = root + QLatin1Char('/') + (arrow < 0 ? entry : entry.left(arrow));
        if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (arrow >= 0) {
            QVERIFY(QFile::link(entry.mid(arrow + 2), path));
            continue;
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        file.close();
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

QStringList rowsOf(const FileListView& list) {
    QStringList rows;
    for (int position = 1; position <= list.count(); ++position)
        rows.append(list.text(position));
    return rows;
}

QStringList relative(const QString& root, const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths)
        names.append(path.startsWith(root + QLatin1Char('/')) ? path.mid(root.size() + 1) : path);
    return names;
}

// Expected rows in order; "a|b" is a run of rows from one directory listing, in any order.
void compareRows(const QStringList& actual, const QStringList& expected) {
    qsizetype at = 0;
    for (const QString& entry : expected) {
        QStringList run = entry.split(QLatin1Char('|'));
        QVERIFY2(at + run.size() <= actual.size(), qPrintable(actual.join(QLatin1String(", "))));
        QStringList got = actual.mid(at, run.size());
        std::sort(run.begin(), run.end());
        std::sort(got.begin(), got.end());
        QCOMPARE(got, run);
        at += run.size();
    }
    QCOMPARE(actual.size(), at);
}

struct Answer {
    bool accepted;
    Qt::DropAction action;
};

template <typename Event>
Answer send(FileListView& list, const QMimeData& data, Qt::DropActions possible,
            Qt::KeyboardModifiers keys) {
    QWidget* target = list.viewport();
    Event event(target->rect().center(), possible, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(target, &event);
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

} // namespace

class DragDropTest : public QObject {
    Q_OBJECT
private slots:
    void dropAddsFilesAndFolderTrees_data();
    void dropAddsFilesAndFolderTrees();
    void dragIsAnsweredByWhatItCarries_data();
    void dragIsAnsweredByWhatItCarries();
    void folderWithLinkBackToItselfEnds();
    void thousandsOfDroppedFiles();
    void dropDuringConversionRunAddsRowsOnly();
};

void DragDropTest::dropAddsFilesAndFolderTrees_data() {
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("single PDF") << QStringList{"a.pdf"} << QStringList{} << QStringList{"a.pdf"}
                                << QStringList{"a.pdf"};
    QTest::newRow("text file is not filtered by type")
        << QStringList{"notes.txt"} << QStringList{} << QStringList{"notes.txt"}
        << QStringList{"notes.txt"};
    QTest::newRow("files in drop order")
        << QStringList{"b.pdf", "a.pdf"} << QStringList{} << QStringList{"b.pdf", "a.pdf"}
        << QStringList{"b.pdf", "a.pdf"};
    QTest::newRow("file already in the list is added again")
        << QStringList{"a.pdf"} << QStringList{"a.pdf"} << QStringList{"a.pdf"}
        << QStringList{"a.pdf", "a.pdf"};
    QTest::newRow("folder: every type, no ~ names")
        << QStringList{"d/a.pdf", "d/b.txt", "d/~lock.pdf"} << QStringList{} << QStringList{"d"}
        << QStringList{"d/a.pdf|d/b.txt"};
    QTest::newRow("folder: parent's files before its sub-folders'")
        << QStringList{"d/sub/deeper/c.pdf", "d/sub/b.pdf", "d/a.pdf", "d/z.pdf"} << QStringList{}
        << QStringList{"d"} << QStringList{"d/a.pdf|d/z.pdf", "d/sub/b.pdf", "d/sub/deeper/c.pdf"};
    QTest::newRow("folder: empty")
        << QStringList{"d/"} << QStringList{} << QStringList{"d"} << QStringList{};
    QTest::newRow("folder: hidden writable file (34) is left out")
        << QStringList{"d/.hidden.pdf", "d/a.pdf"} << QStringList{} << QStringList{"d"}
        << QStringList{"d/a.pdf"};
    QTest::newRow("folder: hidden read-only file (35) is taken")
        << QStringList{"ro:d/.frozen.pdf"} << QStringList{} << QStringList{"d"}
        << QStringList{"d/.frozen.pdf"};
    QTest::newRow("folder: hidden sub-folder is walked")
        << QStringList{"d/.cache/a.pdf"} << QStringList{} << QStringList{"d"}
        << QStringList{"d/.cache/a.pdf"};
    QTest::newRow("hidden writable file dropped by itself is added")
        << QStringList{".hidden.pdf"} << QStringList{} << QStringList{".hidden.pdf"}
        << QStringList{".hidden.pdf"};
    QTest::newRow("two folders, each once")
        << QStringList{"d1/a.pdf", "d2/b.pdf", "d2/c.pdf"} << QStringList{}
        << QStringList{"d1", "d2"} << QStringList{"d1/a.pdf", "d2/b.pdf|d2/c.pdf"};
    QTest::newRow("files and folders in drop order")
        << QStringList{"x.pdf", "d/a.pdf", "y.txt"} << QStringList{}
        << QStringList{"x.pdf", "d", "y.txt"} << QStringList{"x.pdf", "d/a.pdf", "y.txt"};
    QTest::newRow("link to a folder is walked")
        << QStringList{"real/a.pdf", "alias->real"} << QStringList{} << QStringList{"alias"}
        << QStringList{"alias/a.pdf"};
    QTest::newRow("vanished file is added unchanged")
        << QStringList{"a.pdf"} << QStringList{} << QStringList{"gone.pdf", "a.pdf"}
        << QStringList{"gone.pdf", "a.pdf"};
    QTest::newRow("vanished folder is added unchanged, as it is no folder now")
        << QStringList{} << QStringList{} << QStringList{"gone"} << QStringList{"gone"};
    QTest::newRow("link loop is no folder and is added unchanged")
        << QStringList{"loop->loop", "ping->pong", "pong->ping"} << QStringList{}
        << QStringList{"loop", "ping"} << QStringList{"loop", "ping"};
    QTest::newRow("web address is passed over")
        << QStringList{"a.pdf"} << QStringList{}
        << QStringList{"https://orvane.example/x.pdf", "a.pdf"} << QStringList{"a.pdf"};
}

void DragDropTest::dropAddsFilesAndFolderTrees() {
    QFETCH(QStringList, tree);
    QFETCH(QStringList, before);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root, tree);
    FormFixture fx;
    Form1& form = fx.load();
    for (const QString& row : before)
        form.AddFileToList(root + QLatin1Char('/') + row);

    dragAndDrop(*form.ListView1, urlsFor(root, dropped));

    compareRows(relative(root, rowsOf(*form.ListView1)), expected);
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void DragDropTest::dragIsAnsweredByWhatItCarries_data() {
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<bool>("withText");
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<Qt::DropActions>("possible");
    QTest::addColumn<Qt::KeyboardModifiers>("keys");
    QTest::addColumn<Qt::DropAction>("answer");
    QTest::addColumn<int>("rows");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("file list: the proposed copy")
        << QStringList{"a.pdf"} << false << false << kAllActions << none << Qt::CopyAction << 1;
    QTest::newRow("file list: the proposed link")
        << QStringList{"a.pdf"} << false << false << kAllActions
        << Qt::KeyboardModifiers(Qt::AltModifier) << Qt::LinkAction << 1;
    QTest::newRow("file list: a proposed move becomes a copy, the files stay with their owner")
        << QStringList{"a.pdf"} << false << false << kAllActions
        << Qt::KeyboardModifiers(Qt::ShiftModifier) << Qt::CopyAction << 1;
    QTest::newRow("file list offered for moving only: refused")
        << QStringList{"a.pdf"} << false << false << Qt::DropActions(Qt::MoveAction) << none
        << Qt::IgnoreAction << 0;
    QTest::newRow("file list beside text") << QStringList{"a.pdf", "b.pdf"} << true << false
                                           << kAllActions << none << Qt::CopyAction << 2;
    QTest::newRow("file and web address")
        << QStringList{"https://orvane.example/", "a.pdf"} << false << false << kAllActions << none
        << Qt::CopyAction << 1;
    QTest::newRow("web address only: refused")
        << QStringList{"https://orvane.example/a.pdf"} << false << false << kAllActions << none
        << Qt::IgnoreAction << 0;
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
    makeTree(dir.path(), {"a.pdf", "b.pdf"});
    FormFixture fx;
    Form1& form = fx.load();
    QMimeData data;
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
    const Answer enter = send<QDragEnterEvent>(*form.ListView1, data, possible, keys);
    QCOMPARE(enter.accepted, answer != Qt::IgnoreAction);
    QCOMPARE(enter.action, answer);
    const Answer move = send<QDragMoveEvent>(*form.ListView1, data, possible, keys);
    QCOMPARE(move.accepted, answer != Qt::IgnoreAction);
    QCOMPARE(move.action, answer);

    const Answer drop = send<QDropEvent>(*form.ListView1, data, possible, keys);
    QCOMPARE(drop.accepted, answer != Qt::IgnoreAction);
    QCOMPARE(drop.action, answer);
    QCOMPARE(form.ListView1->count(), rows);
}

void DragDropTest::folderWithLinkBackToItselfEnds() {
    QTemporaryDir dir;
    makeTree(dir.path(), {"d/a.pdf", "d/back->."});
    FormFixture fx;
    Form1& form = fx.load();

    dragAndDrop(*form.ListView1, urlsFor(dir.path(), {"d"}));

    const QStringList rows = relative(dir.path(), rowsOf(*form.ListView1));
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.first(), QStringLiteral("d/a.pdf"));
    QCOMPARE(rows.count(QStringLiteral("d/a.pdf")), 1);
    for (const QString& row : rows)
        QVERIFY2(row.endsWith(QLatin1String("/a.pdf")), qPrintable(row));
}

void DragDropTest::thousandsOfDroppedFiles() {
    QTemporaryDir dir;
    QStringList names;
    for (int i = 0; i < 3000; ++i)
        names.append(QStringLiteral("many/file%1.pdf").arg(i, 4, 10, QLatin1Char('0')));
    makeTree(dir.path(), names);
    FormFixture fx;
    Form1& form = fx.load();
    fx.form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fx.form()));

    // One by one, as a file manager hands over a selection.
    dragAndDrop(*form.ListView1, urlsFor(dir.path(), names));
    QCOMPARE(relative(dir.path(), rowsOf(*form.ListView1)), names);

    // And as one folder.
    form.ListView1->clear();
    dragAndDrop(*form.ListView1, urlsFor(dir.path(), {"many"}));
    compareRows(relative(dir.path(), rowsOf(*form.ListView1)), {names.join(QLatin1Char('|'))});
}

void DragDropTest::dropDuringConversionRunAddsRowsOnly() {
    QTemporaryDir dir;
    makeTree(dir.path(), {"queued.pdf", "late.pdf", "d/a.pdf"});
    FormFixture fx;
    Form1& form = fx.load();
    form.AddFileToList(dir.path() + QStringLiteral("/queued.pdf"));
    form.ListView1->select(1);
    // What a run sets while it walks the rows.
    form.Converting = true;
    form.setMousePointer(pointer::Hourglass);

    dragAndDrop(*form.ListView1, urlsFor(dir.path(), {"late.pdf", "d"}));

    QCOMPARE(relative(dir.path(), rowsOf(*form.ListView1)),
             (QStringList{"queued.pdf", "late.pdf", "d/a.pdf"}));
    QCOMPARE(form.ListView1->selectedPosition(), 1);
    QVERIFY(form.Converting);
    QCOMPARE(form.mousePointer(), pointer::Hourglass);
    QVERIFY(fx.dialogs.shown.isEmpty());
}

QTEST_MAIN(DragDropTest)
#include "tst_dragdrop.moc"
