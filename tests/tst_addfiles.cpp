/*
 * Tests adding chosen files. openFilesResultText packs the chosen paths into one NUL-separated
 * text: the folder first, then each name relative to it, or a single path alone. The Windows cases
 * rebuild rows from that text. The Add File(s) button is driven through ScriptedDialogs. Each
 * window test loads a WindowFixture, queues a dialog answer, clicks, and compares rowsOf,
 * rootFolders and the recorded boxes. bufferLimit builds a selection whose result text has exactly
 * 30000 + extra characters, to find where the window refuses the selection with kTooMany.
 */
#include "filelist/AddFiles.h"
#include "filelist/FileListView.h"
#include "support/FolderTree.h"
#include "support/WindowFixture.h"

#include <QPushButton>
#include <QtTest>

using namespace orvane;
using namespace orvane::test;

namespace {

// The text is compared verbatim, including its two carriage returns.
const QString kTooMany = QStringLiteral(
    "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");

// This builds a one-character string holding NUL. A "\0" in a string literal would instead end the
// C string and add nothing.
QString nul() {
    return QString(QChar(u'\0'));
}

} // namespace

class TestAddFiles : public QObject {
    Q_OBJECT
private slots:
    void resultText_data();
    void resultText();
    void windowsRows_data();
    void windowsRows();
    void addsChosenFiles_data();
    void addsChosenFiles();
    void aFileListedFromAFolderComesAgainWithoutItsRoot();
    void dialogTitleAndFilters();
    void cancelChangesNothing();
    void bufferLimit_data();
    void bufferLimit();
};

void TestAddFiles::resultText_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("expected");
    const QChar win = kWindowsSeparator;
    // An empty selection gives an empty text.
    QTest::newRow("none") << win << QStringList() << QString();
    // A single file comes back as its whole path, with no NUL at all.
    QTest::newRow("win one file in root")
        << win << QStringList{R"(C:\name.pdf)"} << R"(C:\name.pdf)";
    QTest::newRow("win three files")
        << win << QStringList{R"(C:\docs\a.pdf)", R"(C:\docs\b.pdf)", R"(C:\docs\c.pdf)"}
        << QString(R"(C:\docs)") + nul() + "a.pdf" + nul() + "b.pdf" + nul() + "c.pdf";
    // The drive root keeps its trailing backslash ("C:\"), while a folder such as "C:\docs" has
    // none.
    QTest::newRow("win drive root keeps its separator")
        << win << QStringList{R"(C:\a.pdf)", R"(C:\b.pdf)"}
        << QString(R"(C:\)") + nul() + "a.pdf" + nul() + "b.pdf";
    QTest::newRow("win network folder")
        << win << QStringList{R"(\\srv\share\a.pdf)", R"(\\srv\share\b.pdf)"}
        << QString(R"(\\srv\share)") + nul() + "a.pdf" + nul() + "b.pdf";
    // The names keep the order given (b before a); they are not sorted.
    QTest::newRow("lin two files") << kSeparator << QStringList{"/docs/b.pdf", "/docs/a.pdf"}
                                   << QString("/docs") + nul() + "b.pdf" + nul() + "a.pdf";
    QTest::newRow("lin root") << kSeparator << QStringList{"/a.pdf", "/b.pdf"}
                              << QString("/") + nul() + "a.pdf" + nul() + "b.pdf";
    // Both files share /docs as the folder, and the deeper file keeps "sub/" in its name.
    QTest::newRow("lin subfolder keeps its part")
        << kSeparator << QStringList{"/docs/a.pdf", "/docs/sub/b.pdf"}
        << QString("/docs") + nul() + "a.pdf" + nul() + "sub/b.pdf";
}

void TestAddFiles::resultText() {
    QFETCH(QChar, separator);
    QFETCH(QStringList, paths);
    QFETCH(QString, expected);
    QCOMPARE(openFilesResultText(paths, separator), expected);
}

// Windows selections, taken apart and joined the way the handler does with its separator.
void TestAddFiles::windowsRows_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("one file in root")
        << QStringList{R"(C:\name.pdf)"} << QStringList{R"(C:\name.pdf)"};
    QTest::newRow("three in a folder")
        << QStringList{R"(C:\docs\a.pdf)", R"(C:\docs\b.pdf)", R"(C:\docs\c.pdf)"}
        << QStringList{R"(C:\docs\a.pdf)", R"(C:\docs\b.pdf)", R"(C:\docs\c.pdf)"};
    QTest::newRow("several in the drive root")
        << QStringList{R"(C:\a.pdf)", R"(C:\b.pdf)"} << QStringList{R"(C:\a.pdf)", R"(C:\b.pdf)"};
    QTest::newRow("network share") << QStringList{R"(\\srv\share\a.pdf)", R"(\\srv\share\b.pdf)"}
                                   << QStringList{R"(\\srv\share\a.pdf)", R"(\\srv\share\b.pdf)"};
}

void TestAddFiles::windowsRows() {
    QFETCH(QStringList, paths);
    QFETCH(QStringList, rows);
    const QChar win = kWindowsSeparator;
    // A single piece means the text held one whole path. Otherwise piece 0 is the folder and each
    // later piece is a name.
    const QStringList pieces = openFilesResultText(paths, win).split(QChar(u'\0'));
    QStringList built;
    if (pieces.size() == 1)
        built = pieces;
    for (qsizetype piece = 1; piece < pieces.size(); ++piece)
        built.append(CollapseBackslashes(JoinPath(pieces.at(0), pieces.at(piece), win), win));
    QCOMPARE(built, rows);
}

void TestAddFiles::addsChosenFiles_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("one file, as the dialog gives it")
        << QStringList() << QStringList{"/docs/name.pdf"} << QStringList{"/docs/name.pdf"};
    QTest::newRow("three files in dialog order")
        << QStringList() << QStringList{"/docs/c.pdf", "/docs/a.pdf", "/docs/b.pdf"}
        << QStringList{"/docs/c.pdf", "/docs/a.pdf", "/docs/b.pdf"};
    QTest::newRow("several in the root")
        << QStringList() << QStringList{"/a.pdf", "/b.pdf"} << QStringList{"/a.pdf", "/b.pdf"};
    // Rows are appended after what is listed, and a .txt file is taken as well.
    QTest::newRow("appended after existing rows")
        << QStringList{"/x/first.pdf"} << QStringList{"/docs/a.pdf", "/docs/b.txt"}
        << QStringList{"/x/first.pdf", "/docs/a.pdf", "/docs/b.txt"};
    // Duplicates are not filtered out; the same path becomes a second row.
    QTest::newRow("a file already listed is added again")
        << QStringList{"/docs/a.pdf"} << QStringList{"/docs/a.pdf"}
        << QStringList{"/docs/a.pdf", "/docs/a.pdf"};
    // Quotes, a leading dash and non-ASCII characters pass through unchanged.
    QTest::newRow("spaces, quotes, non-ASCII")
        << QStringList()
        << QStringList{"/Dokumente und \"Briefe\"/Bericht für 日本.pdf",
                       "/Dokumente und \"Briefe\"/-dash 'x'.pdf"}
        << QStringList{"/Dokumente und \"Briefe\"/Bericht für 日本.pdf",
                       "/Dokumente und \"Briefe\"/-dash 'x'.pdf"};
}

void TestAddFiles::addsChosenFiles() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, rows);
    WindowFixture fixture;
    MainWindow& window = fixture.load();
    const Controls ui = fixture.controls();
    window.addFiles(before);
    // shown is cleared so that only the click's boxes are checked. clear keeps the queued answers,
    // so the answer is queued after it.
    fixture.dialogs.clear();
    fixture.dialogs.fileAnswers.enqueue(chosen);

    // The rows are compared right after the click with no waiting, so adding chosen files finishes
    // inside the click.
    ui.addFilesButton->click();

    QCOMPARE(rowsOf(window), rows);
    // Files chosen one by one come from no folder of the user's.
    QCOMPARE(ui.fileList->rootFolders(), QStringList(rows.size(), QString()));
    QVERIFY(fixture.dialogs.messages().isEmpty());
}

void TestAddFiles::aFileListedFromAFolderComesAgainWithoutItsRoot() {
    FolderTree tree;
    for (const char* name : {"docs/a.pdf", "docs/sub/b.pdf"})
        QVERIFY(tree.file(QString::fromUtf8(name)));
    WindowFixture fixture;
    MainWindow& window = fixture.load();
    const Controls ui = fixture.controls();
    fixture.dialogs.clear();
    // Add folder first asks for an input (answered "pdf") and then for a folder. Each kind has its
    // own queue, so the two answers do not compete.
    fixture.dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
    fixture.dialogs.folderAnswers.enqueue(tree.path(QStringLiteral("docs")));
    ui.addFolderButton->click();
    // The folder search runs through the event loop, so the test waits for it before adding files
    // by hand.
    QVERIFY(waitUntilIdle(window));
    fixture.dialogs.fileAnswers.enqueue({tree.path(QStringLiteral("docs/sub/b.pdf"))});
    ui.addFilesButton->click();
    fixture.dialogs.fileAnswers.enqueue(
        {tree.path(QStringLiteral("docs/sub/b.pdf")), tree.path(QStringLiteral("docs/a.pdf"))});
    ui.addFilesButton->click();

    const QString docs = tree.path(QStringLiteral("docs"));
    QCOMPARE(rowsOf(window), (QStringList{tree.path(QStringLiteral("docs/a.pdf")),
                                          tree.path(QStringLiteral("docs/sub/b.pdf")),
                                          tree.path(QStringLiteral("docs/sub/b.pdf")),
                                          tree.path(QStringLiteral("docs/sub/b.pdf")),
                                          tree.path(QStringLiteral("docs/a.pdf"))}));
    // Only the two rows found by the folder search keep docs as their root. The same files chosen
    // by hand get an empty root.
    QCOMPARE(ui.fileList->rootFolders(), (QStringList{docs, docs, {}, {}, {}}));
    QVERIFY(fixture.dialogs.messages().isEmpty());
}

void TestAddFiles::dialogTitleAndFilters() {
    WindowFixture fixture;
    fixture.load();
    const Controls ui = fixture.controls();
    fixture.dialogs.clear();
    ui.addFilesButton->click();
    // No answer is queued, so the file dialog returns an empty list and no further box follows it.
    QCOMPARE(fixture.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown& box = fixture.dialogs.shown.constFirst();
    QCOMPARE(box.kind, QStringLiteral("files"));
    QCOMPARE(box.caption, QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
    QCOMPARE(box.filters, (QStringList{"PDF Files (*.pdf)", "All Files (*)"}));
}

void TestAddFiles::cancelChangesNothing() {
    WindowFixture fixture;
    MainWindow& window = fixture.load();
    const Controls ui = fixture.controls();
    window.addFiles({QStringLiteral("/docs/a.pdf")});
    fixture.dialogs.clear();
    // An empty list is what a cancelled file dialog gives.
    fixture.dialogs.fileAnswers.enqueue({});
    ui.addFilesButton->click();
    QCOMPARE(rowsOf(window), QStringList{"/docs/a.pdf"});
    QCOMPARE(fixture.dialogs.shown.size(), 1); // the file dialog and nothing after it
}

// The result text is "/d", then one NUL and a 9-character name per file; its length decides.
void TestAddFiles::bufferLimit_data() {
    QTest::addColumn<int>("extra");
    QTest::addColumn<bool>("fits");
    // A text of exactly 30000 characters is still accepted, so the limit is inclusive.
    QTest::newRow("exactly 30000 characters") << 0 << true;
    QTest::newRow("one character more") << 1 << false;
    QTest::newRow("far too many") << 20000 << false;
}

void TestAddFiles::bufferLimit() {
    QFETCH(int, extra);
    QFETCH(bool, fits);
    // 2 + 2999 * 10 = 29992; the last name takes the rest up to 30000 + extra.
    QStringList chosen;
    for (int n = 0; n < 2999; ++n)
        chosen.append(QStringLiteral("/d/f%1.pdf").arg(n, 4, 10, QLatin1Char('0')));
    // One NUL plus 7 + extra letters brings 29992 to 30000 + extra.
    chosen.append(QStringLiteral("/d/") + QString(7 + extra, QLatin1Char('z')));
    QCOMPARE(openFilesResultText(chosen).size(), 30000 + extra);

    WindowFixture fixture;
    MainWindow& window = fixture.load();
    const Controls ui = fixture.controls();
    // This row shows that a refused selection leaves the list as it was.
    window.addFiles({QStringLiteral("/x/kept.pdf")});
    fixture.dialogs.clear();
    fixture.dialogs.fileAnswers.enqueue(chosen);
    ui.addFilesButton->click();

    if (fits) {
        // One kept row plus 3000 chosen files gives 3001 rows.
        QCOMPARE(ui.fileList->count(), 3001);
        // text counts rows from 1 here: row 3001 is the last one and must hold the last chosen
        // path.
        QCOMPARE(ui.fileList->text(3001), chosen.constLast());
        QVERIFY(fixture.dialogs.messages().isEmpty());
        return;
    }
    QCOMPARE(rowsOf(window), QStringList{"/x/kept.pdf"});
    const QList<ScriptedDialogs::Shown> boxes = fixture.dialogs.messages();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.constFirst().text, kTooMany);
    QCOMPARE(boxes.constFirst().caption, window.applicationTitle());
    // The refusal is shown with the application's title and no icon.
    QCOMPARE(boxes.constFirst().icon, MessageIcon::None);
}

QTEST_MAIN(TestAddFiles)
#include "tst_addfiles.moc"
