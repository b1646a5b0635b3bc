/*
 * Checks what the window refuses to add and how it tells the user. FIFOs, sockets, devices and
 * links to them are refused when chosen in the file dialog or dropped as plain files, and are
 * listed in one box of at most twenty paths; a folder search, by Add All or by a dropped folder,
 * passes them by in silence. Entries whose names are not valid UTF-8 go under a second heading
 * with their bytes escaped. Shared data rows drive both the dialog and the drop paths, lay()
 * builds each tree from a compact "kind:name>target" layout, and the last cases call
 * GetFilesInFolder and EscapedName directly.
 */
#include "filelist/FileCollector.h"
#include "filelist/FileListView.h"
#include "fs/FileTests.h"
#include "support/FolderTree.h"
#include "support/PdfMaker.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QtTest>

#include <sys/stat.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kNotRegular = QStringLiteral("These are not regular files and were not added:");

// Lays out entries under the tree's root: "fifo:x.pdf", "socket:s.pdf", "link:l.pdf>target"
// (a target without a leading '/' lies in the tree), anything else a small file.
void lay(FolderTree& tree, const QStringList& layout) {
    for (const QString& entry : layout) {
        // An entry without a colon gives -1 here, so mid(0) keeps the whole name and the kind is
        // empty, making a plain file.
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        const QString kind = colon < 0 ? QString() : entry.left(colon);
        const QString name = entry.mid(colon + 1);
        const QString target = tree.path(name.section(QLatin1Char('>'), 0, 0));
        // Parent folders are made first from the part before '>', so an entry like "fifo:d/b.pdf"
        // needs no separate entry for d.
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        if (kind == QLatin1String("fifo")) {
            QVERIFY(tree.fifo(name));
        } else if (kind == QLatin1String("socket")) {
            QVERIFY(tree.socket(name));
        } else if (kind == QLatin1String("link")) {
            const QString from = name.section(QLatin1Char('>'), 0, 0);
            const QString to = name.section(QLatin1Char('>'), 1);
            // The target comes first and the link's name second. "link:toa.pdf>a.pdf" leads into
            // the tree, while "link:null.pdf>/dev/null" leads outside it.
            QVERIFY(tree.link(to.startsWith(QLatin1Char('/')) ? to : tree.path(to), from));
        } else {
            QVERIFY(tree.file(name));
        }
    }
}

// Names relative to the tree become its paths; absolute ones (e.g. /dev/null) stay.
QStringList pathsIn(const FolderTree& tree, const QStringList& names) {
    QStringList paths;
    for (const QString& name : names)
        paths.append(name.startsWith(QLatin1Char('/')) ? name : tree.path(name));
    return paths;
}

QSet<QString> setOf(const QStringList& list) {
    return QSet<QString>(list.cbegin(), list.cend());
}

// The one box telling about not regular files, as the user reads it.
QString refusalMessage(const QStringList& paths) {
    // Builds the expected box: the heading, one path per line for the first twenty, then a line
    // with the count of the rest, e.g. 23 paths give twenty lines and "… and 3 more".
    QString text = kNotRegular;
    for (qsizetype i = 0; i < std::min<qsizetype>(paths.size(), 20); ++i)
        text += QLatin1Char('\n') + paths.at(i);
    if (paths.size() > 20)
        text += QStringLiteral("\n\u2026 and %1 more").arg(paths.size() - 20);
    return text;
}

constexpr Qt::DropActions kAllActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

template <typename Event> void send(FileListView& list, const QMimeData& data) {
    QWidget* target = list.viewport();
    // Event is QDragEnterEvent, QDragMoveEvent or QDropEvent, each built here with the same
    // arguments and sent synchronously at the viewport's centre.
    Event event(target->rect().center(), kAllActions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// A whole drag of local paths: across the list, then the drop.
void dragAndDrop(FileListView& list, const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    // data outlives all three events, which refer to it through a pointer.
    QMimeData data;
    data.setUrls(urls);
    // The three events are sent in the order a real drag produces them.
    send<QDragEnterEvent>(list, data);
    send<QDragMoveEvent>(list, data);
    send<QDropEvent>(list, data);
}

void addAll(WindowFixture& fx, const QString& extension, const QString& folder) {
    fx.dialogs.inputAnswers.enqueue(extension);
    fx.dialogs.folderAnswers.enqueue(folder);
    fx.controls().addFolderButton->click();
}

// The message boxes' texts once every posted event has run: a drop tells its refusals after
// the drop is over.
QStringList settledMessages(WindowFixture& fx) {
    // sendPostedEvents runs queued events on this thread without waiting, so a box posted by the
    // drop is shown before the texts are read.
    QCoreApplication::sendPostedEvents();
    return fx.dialogs.messageTexts();
}

} // namespace

class AddRefusalsTest : public QObject {
    Q_OBJECT
private slots:
    // Both test functions use these rows, so the dialog and drop paths must agree case for case.
    void chosenOrDropped_data();
    void chosenInTheDialog_data() { chosenOrDropped_data(); }
    void chosenInTheDialog();
    void dropped_data() { chosenOrDropped_data(); }
    void dropped();
    void droppedBesideAFolder();
    void folderSearchesPassSpecialFilesBy_data();
    void folderSearchesPassSpecialFilesBy();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void oneBoxForBothKinds();
    void unnamedEntriesOfAFolder_data();
    void unnamedEntriesOfAFolder();
    void escapedName_data();
    void escapedName();
};

// The same choices, made in the file dialog and by a drop of plain files.
void AddRefusalsTest::chosenOrDropped_data() {
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("refused");

    // A single FIFO: no rows, and one box naming it.
    QTest::newRow("FIFO named like a PDF") << QStringList{"fifo:x.pdf"} << QStringList{"x.pdf"}
                                           << QStringList{} << QStringList{"x.pdf"};
    // Chosen order is kept for both rows and refusals; /dev/null is a device outside the tree.
    QTest::newRow("FIFO, socket and device among PDFs, in the order chosen")
        << QStringList{"a.pdf", "fifo:x.pdf", "socket:s.pdf", "b.pdf"}
        << QStringList{"x.pdf", "a.pdf", "s.pdf", "/dev/null", "b.pdf"}
        << QStringList{"a.pdf", "b.pdf"} << QStringList{"x.pdf", "s.pdf", "/dev/null"};
    // Links are judged by their target: a link to a FIFO or a device is refused, and a link to a
    // file is added under the link's own path.
    QTest::newRow("links count by what they lead to")
        << QStringList{"a.pdf", "fifo:x.pdf", "link:tofifo.pdf>x.pdf", "link:null.pdf>/dev/null",
                       "link:toa.pdf>a.pdf"}
        << QStringList{"tofifo.pdf", "toa.pdf", "null.pdf"} << QStringList{"toa.pdf"}
        << QStringList{"tofifo.pdf", "null.pdf"};
    // These fail later, when their turn comes, with their own reason.
    QTest::newRow("dangling link and vanished path are added")
        << QStringList{"link:dangling.pdf>gone.pdf"} << QStringList{"dangling.pdf", "vanished.pdf"}
        << QStringList{"dangling.pdf", "vanished.pdf"} << QStringList{};
    // No refusals means no box at all, not an empty one. Rows follow the choice, b.txt before
    // a.pdf.
    QTest::newRow("nothing refused, no box")
        << QStringList{"a.pdf", "b.txt"} << QStringList{"b.txt", "a.pdf"}
        << QStringList{"b.txt", "a.pdf"} << QStringList{};
    QStringList fifos;
    QStringList names;
    // Zero-padded names p00 to p22 give a fixed order, and 23 FIFOs leave three names past the
    // twenty shown.
    for (int i = 0; i < 23; ++i) {
        fifos.append(QStringLiteral("fifo:p%1.pdf").arg(i, 2, 10, QLatin1Char('0')));
        names.append(QStringLiteral("p%1.pdf").arg(i, 2, 10, QLatin1Char('0')));
    }
    QTest::newRow("a long list is cut after twenty names")
        << (fifos + QStringList{"a.pdf"}) << (names + QStringList{"a.pdf"}) << QStringList{"a.pdf"}
        << names;
}

void AddRefusalsTest::chosenInTheDialog() {
    QFETCH(QStringList, tree);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, refused);
    FolderTree folder;
    lay(folder, tree);
    WindowFixture fx;
    MainWindow& window = fx.load();
    fx.dialogs.clear();
    // fileAnswers takes the whole list the file dialog returns.
    fx.dialogs.fileAnswers.enqueue(pathsIn(folder, chosen));
    fx.controls().addFilesButton->click();
    // Rows are compared right after the click, without waiting, so files chosen in the dialog are
    // added before click() returns.
    QCOMPARE(rowsOf(window), pathsIn(folder, rows));
    const QStringList expected =
        refused.isEmpty() ? QStringList{} : QStringList{refusalMessage(pathsIn(folder, refused))};
    QCOMPARE(fx.dialogs.messageTexts(), expected);
    // Every refusal box carries the window's title.
    for (const ScriptedDialogs::Shown& box : fx.dialogs.messages())
        QCOMPARE(box.caption, window.applicationTitle());
}

void AddRefusalsTest::dropped() {
    QFETCH(QStringList, tree);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, refused);
    FolderTree folder;
    lay(folder, tree);
    WindowFixture fx;
    MainWindow& window = fx.load();
    fx.dialogs.clear();
    dragAndDrop(*fx.controls().fileList, pathsIn(folder, chosen));
    // Unlike a dialog choice, a drop is waited for, and its box counts only after posted events
    // have run.
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(rowsOf(window), pathsIn(folder, rows));
    const QStringList expected =
        refused.isEmpty() ? QStringList{} : QStringList{refusalMessage(pathsIn(folder, refused))};
    QCOMPARE(settledMessages(fx), expected);
}

// With a folder in the drop, the drop is searched away from the window; the files dropped beside
// the folder are still looked at, the special files inside it are passed by without a word.
void AddRefusalsTest::droppedBesideAFolder() {
    FolderTree folder;
    lay(folder, {"d/a.pdf", "fifo:d/b.pdf", "socket:d/s.pdf", "fifo:x.pdf", "c.pdf"});
    WindowFixture fx;
    MainWindow& window = fx.load();
    fx.dialogs.clear();
    // The folder d gives only a.pdf. x.pdf and /dev/null, dropped beside it, are refused in the
    // order dropped, while d's own FIFO and socket go unreported.
    dragAndDrop(*fx.controls().fileList, pathsIn(folder, {"x.pdf", "d", "/dev/null", "c.pdf"}));
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(rowsOf(window), pathsIn(folder, {"d/a.pdf", "c.pdf"}));
    QCOMPARE(settledMessages(fx),
             QStringList{refusalMessage(pathsIn(folder, {"x.pdf", "/dev/null"}))});
}

// A folder's FIFOs, sockets and devices never come into the list, whatever their names, so a run
// over what was found ends.
void AddRefusalsTest::folderSearchesPassSpecialFilesBy_data() {
    QTest::addColumn<bool>("drop");
    QTest::newRow("Add All") << false;
    QTest::newRow("dropped folder") << true;
}

void AddRefusalsTest::folderSearchesPassSpecialFilesBy() {
    QFETCH(bool, drop);
    FolderTree folder;
    lay(folder, {"fifo:in/a.pdf", "socket:in/s.pdf", "link:in/null.pdf>/dev/null",
                 "fifo:in/deeper/c.pdf", "link:in/deeper/tofifo.pdf>in/a.pdf"});
    // b.pdf is made by makePdf so the conversion below has real input.
    QVERIFY(makePdf(folder.path(QStringLiteral("in/b.pdf")), 1));
    QTemporaryDir out;
    WindowFixture fx;
    fx.layConverter();
    MainWindow& window = fx.load();
    Controls ui = fx.controls();
    // Output goes to a temporary folder that is checked afterwards for exactly one file.
    ui.outputFolderEdit->setText(out.path());
    ui.saveToFolderOption->setChecked(true);
    fx.dialogs.clear();
    if (drop)
        dragAndDrop(*ui.fileList, {folder.path(QStringLiteral("in"))});
    else
        addAll(fx, QStringLiteral("pdf"), folder.path(QStringLiteral("in")));
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(rowsOf(window), QStringList{folder.path(QStringLiteral("in/b.pdf"))});
    QCOMPARE(settledMessages(fx), QStringList{});

    // A run over the single row ends with the Done box, one b.ps and the start caption back on the
    // button, so no special file was left in the list to stall it.
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(fx.dialogs.messageTexts(), QStringList{QStringLiteral("Done.")});
    QCOMPARE(entries(out.path()), QStringList{QStringLiteral("b.ps")});
    QCOMPARE(ui.convertButton->text(), MainWindow::kStartCaption);
}

// Names that no path built from text leads to are told after the search, with their bytes.
void AddRefusalsTest::namesThatAreNotUtf8_data() {
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("named");

    const QString filesAndFolders = QStringLiteral(
        "These files and folders have names that are not valid UTF-8 and were not added:");
    // Expected paths are written as the box shows them: bad bytes as escapes and folders with a
    // trailing slash.
    const QStringList pdfs{"A/caf\\xE9.pdf", "A/bad\\xFE/", "A/sub/r\u00E9sum\\xE9.pdf",
                           "A/.ro\\xFF.pdf"};
    QTest::newRow("Add All *.pdf") << false << "pdf" << QStringList{"A/good.pdf", "A/sub/inner.pdf"}
                                   << filesAndFolders << pdfs;
    // With a star the bad .txt name is told as well, and notes.txt is added.
    QTest::newRow("Add All, every file")
        << false << "*" << QStringList{"A/good.pdf", "A/sub/inner.pdf", "A/notes.txt"}
        << filesAndFolders << (pdfs + QStringList{"A/notes\\xFF.txt"});
    // A dropped folder takes every file, as a star does.
    QTest::newRow("dropped folder")
        << true << QString() << QStringList{"A/good.pdf", "A/sub/inner.pdf", "A/notes.txt"}
        << filesAndFolders << (pdfs + QStringList{"A/notes\\xFF.txt"});
}

void AddRefusalsTest::namesThatAreNotUtf8() {
    QFETCH(bool, drop);
    QFETCH(QString, extension);
    QFETCH(QStringList, rows);
    QFETCH(QString, heading);
    QFETCH(QStringList, named);
    FolderTree tree;
    lay(tree, {"A/good.pdf", "A/notes.txt", "A/sub/inner.pdf"});
    QVERIFY(tree.rawFile("A/caf\xe9.pdf"));
    QVERIFY(tree.rawFile("A/notes\xff.txt"));
    QVERIFY(tree.rawFolder("A/bad\xfe"));
    QVERIFY(tree.rawFile("A/bad\xfe/inside.pdf"));
    // A name whose valid bytes are followed by an invalid one is told whole, written as the
    // escapedName rows show.
    QVERIFY(tree.rawFile("A/sub/r\xc3\xa9sum\xe9.pdf"));
    // A read-only dot-file is added when its name is fine, so it is told; the ones a search
    // leaves out anyway are not.
    QVERIFY(tree.rawFile("A/.ro\xff.pdf"));
    QVERIFY(::chmod(tree.nativePath("A/.ro\xff.pdf").constData(), 0444) == 0);
    // The writable dot-file and the "~" file appear nowhere, neither as rows nor in the box.
    QVERIFY(tree.rawFile("A/.dot\xff.pdf"));
    QVERIFY(tree.rawFile("A/~lock\xff.pdf"));
    WindowFixture fx;
    MainWindow& window = fx.load();
    fx.dialogs.clear();
    if (drop)
        dragAndDrop(*fx.controls().fileList, {tree.path(QStringLiteral("A"))});
    else
        addAll(fx, extension, tree.path(QStringLiteral("A")));
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(setOf(rowsOf(window)), setOf(pathsIn(tree, rows)));
    // The size check catches duplicates that the set comparison would hide.
    QCOMPARE(rowsOf(window).size(), rows.size());

    const QStringList texts = settledMessages(fx);
    QCOMPARE(texts.size(), 1);
    QStringList lines = texts.constFirst().split(QLatin1Char('\n'));
    QCOMPARE(lines.takeFirst(), heading);
    // Listed in the order they were found, which is the directories' own order.
    QCOMPARE(setOf(lines), setOf(pathsIn(tree, named)));
    QCOMPARE(lines.size(), named.size());
}

// A drop with refusals of both kinds tells them in one box: its own files first.
void AddRefusalsTest::oneBoxForBothKinds() {
    FolderTree tree;
    lay(tree, {"fifo:x.pdf", "d/a.pdf"});
    QVERIFY(tree.rawFile("d/caf\xe9.pdf"));
    WindowFixture fx;
    MainWindow& window = fx.load();
    fx.dialogs.clear();
    dragAndDrop(*fx.controls().fileList, pathsIn(tree, {"d", "x.pdf"}));
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(rowsOf(window), pathsIn(tree, {"d/a.pdf"}));
    // The UTF-8 heading here speaks only of files and follows the refusal list after a blank line.
    QCOMPARE(settledMessages(fx),
             QStringList{refusalMessage(pathsIn(tree, {"x.pdf"})) +
                         QStringLiteral("\n\nThese files have names that are not valid UTF-8 and "
                                        "were not added:\n") +
                         tree.path(QStringLiteral("d/caf\\xE9.pdf"))});
}

void AddRefusalsTest::unnamedEntriesOfAFolder_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("unnamed");
    // Folders are given with a trailing '/'; the names as their bytes read as Latin-1.
    QTest::newRow("*.pdf") << "*.pdf" << QStringList{"a.pdf"}
                           << QStringList{"caf\u00E9.pdf", "d\u00FE/", ".ro\u00FF.pdf"};
    QTest::newRow("*.*") << "*.*" << QStringList{"a.pdf", "b.txt"}
                         << QStringList{"caf\u00E9.pdf", "d\u00FE/", ".ro\u00FF.pdf",
                                        "x\u00FF.txt"};
    // The bad byte counts as one character for '?', so the file with it is reported, while no
    // validly named entry fits the pattern.
    QTest::newRow("matched with the bad byte as one character")
        << "caf?.pdf" << QStringList{} << QStringList{"caf\u00E9.pdf", "d\u00FE/"};
}

void AddRefusalsTest::unnamedEntriesOfAFolder() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, names);
    QFETCH(QStringList, unnamed);
    FolderTree tree;
    lay(tree, {"a.pdf", "b.txt", "fifo:pipe.pdf"});
    QVERIFY(tree.rawFile("caf\xe9.pdf"));
    QVERIFY(tree.rawFile("x\xff.txt"));
    QVERIFY(tree.rawFile(".ro\xff.pdf"));
    QVERIFY(tree.rawFolder("d\xfe"));
    QList<UnnamedEntry> found;
    // Both overloads must list the same names in the same order, whether or not the unnamed
    // entries are collected.
    const QStringList listed = GetFilesInFolder(tree.root(), pattern, found);
    QCOMPARE(setOf(listed), setOf(names));
    QCOMPARE(listed, GetFilesInFolder(tree.root(), pattern));
    QStringList seen;
    for (const UnnamedEntry& entry : std::as_const(found)) {
        // Latin-1 turns each byte into exactly one character, which is how the expected names are
        // written.
        seen.append(QString::fromLatin1(entry.name) +
                    (entry.folder ? QStringLiteral("/") : QString()));
        // attributes must agree with the folder flag, and Hidden must be set exactly for names
        // that start with a dot.
        QCOMPARE(bool(entry.attributes & attr::Directory), entry.folder);
        QCOMPARE(bool(entry.attributes & attr::Hidden), entry.name.startsWith('.'));
    }
    QCOMPARE(setOf(seen), setOf(unnamed));
    QCOMPARE(seen.size(), unnamed.size());
}

void AddRefusalsTest::escapedName_data() {
    // Valid UTF-8 passes through as characters. Each byte of an invalid, cut-off or out-of-range
    // sequence becomes an upper-case backslash-x escape, and the last row escapes a line break and
    // other control bytes as well.
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("a.pdf") << "a.pdf";
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9.pdf") << "caf\\xE9.pdf";
    QTest::newRow("valid UTF-8 stays")
        << QByteArray("r\xc3\xa9sum\xe9") << QStringLiteral("r\u00E9sum\\xE9");
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x93\x84") << "\U0001F4C4";
    QTest::newRow("cut-off sequence") << QByteArray("\xe2\x82") << "\\xE2\\x82";
    QTest::newRow("lead byte before plain text") << QByteArray("\xc3(") << "\\xC3(";
    QTest::newRow("stray continuation") << QByteArray("\x80x") << "\\x80x";
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "\\xC0\\xAF";
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << "\\xED\\xA0\\x80";
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << "\\xF4\\x90\\x80\\x80";
    QTest::newRow("line breaks and controls")
        << QByteArray("a\nb\x7f\xc2\x85") << "a\\x0Ab\\x7F\\xC2\\x85";
}

void AddRefusalsTest::escapedName() {
    QFETCH(QByteArray, raw);
    QFETCH(QString, shown);
    QCOMPARE(EscapedName(raw), shown);
}

QTEST_MAIN(AddRefusalsTest)
#include "tst_addrefusals.moc"
