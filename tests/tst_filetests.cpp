/*
 * Checks the file-test helpers against real entries in a scratch FolderTree. It covers the
 * attribute number that FileAttributes and GetAttr give each kind of entry, the failure GetAttr
 * throws for a missing one, what PathExists and IsExistingFile accept, which names
 * HasUnsafeCharacters flags, and what GetFilesInFolder returns for a wildcard. The data-driven
 * slots build a fresh tree for every row, so no row sees another's entries or mode changes. A
 * failed QVERIFY inside layMixedFolder returns from that helper only, though QTest still marks the
 * row failed.
 */
#include "fs/FileTests.h"
#include "support/FolderTree.h"

#include <QSet>
#include <QTest>

#include <unistd.h>

using namespace orvane;
using orvane::test::FolderTree;
using orvane::test::OrdinaryUser;

class FileTestsTest : public QObject {
    Q_OBJECT

private slots:
    void fileAttributes_data();
    void fileAttributes();
    void hiddenArchiveOnlyIsTheWritableDotFile();
    void existence_data();
    void existence();
    void unsafeCharacters_data();
    void unsafeCharacters();
    void filesInFolder_data();
    void filesInFolder();
    void filesInFolderWithoutTrailingSeparator();
    void filesInFolderThatCannotBeRead();

private:
    // A folder holding one of every kind of entry the file tests tell apart.
    void layMixedFolder(FolderTree& tree);
};

// Lays regular files with and without a leading dot, both writable and read-only; plain, dot and
// non-writable folders; a FIFO; a socket; and four links. The name gone is never created, so
// dangling points nowhere and the missing rows use gone itself.
void FileTestsTest::layMixedFolder(FolderTree& tree) {
    QVERIFY(tree.file(QStringLiteral("plain.pdf")));
    QVERIFY(tree.file(QStringLiteral("readonly.pdf")));
    // 0444 clears every write bit. lockedfolder below gets 0555, which keeps read and search but
    // drops owner write.
    QVERIFY(tree.chmod(QStringLiteral("readonly.pdf"), 0444));
    QVERIFY(tree.file(QStringLiteral(".dot.pdf")));
    QVERIFY(tree.file(QStringLiteral(".dotro.pdf")));
    QVERIFY(tree.chmod(QStringLiteral(".dotro.pdf"), 0444));
    QVERIFY(tree.folder(QStringLiteral("folder")));
    QVERIFY(tree.folder(QStringLiteral(".hidden")));
    QVERIFY(tree.folder(QStringLiteral("lockedfolder")));
    QVERIFY(tree.chmod(QStringLiteral("lockedfolder"), 0555));
    QVERIFY(tree.fifo(QStringLiteral("pipe")));
    QVERIFY(tree.socket(QStringLiteral("sock")));
    // Link targets come from tree.path, so they are full paths that resolve wherever the tree is
    // laid; devlink leads out of the tree to a device.
    QVERIFY(tree.link(tree.path(QStringLiteral("plain.pdf")), QStringLiteral("filelink")));
    QVERIFY(tree.link(tree.path(QStringLiteral("folder")), QStringLiteral("folderlink")));
    QVERIFY(tree.link(tree.path(QStringLiteral("gone")), QStringLiteral("dangling")));
    QVERIFY(tree.link(QStringLiteral("/dev/null"), QStringLiteral("devlink")));
}

// The expected numbers add up as the rows show. A writable file is 32, read-only adds 1 (33), a
// leading dot adds 2 (34), and both give 35. A folder is 16, plus 2 for a dot or 1 without owner
// write. A link adds 1024 to what it leads to (1056 = 1024 + 32, 1040 = 1024 + 16), and a dangling
// link is 1024 alone. FIFOs and sockets give 0, and -1 marks a missing path.
void FileTestsTest::fileAttributes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    QTest::newRow("writable file: archive") << "plain.pdf" << 32;
    QTest::newRow("read-only file") << "readonly.pdf" << 33;
    QTest::newRow("writable dot-file") << ".dot.pdf" << 34;
    QTest::newRow("read-only dot-file") << ".dotro.pdf" << 35;
    QTest::newRow("folder") << "folder" << 16;
    QTest::newRow("folder given with separator") << "folder/" << 16;
    QTest::newRow("dot-folder") << ".hidden" << 18;
    QTest::newRow("folder without owner write") << "lockedfolder" << 17;
    QTest::newRow("FIFO") << "pipe" << 0;
    QTest::newRow("socket") << "sock" << 0;
    QTest::newRow("link to a file") << "filelink" << 1056;
    QTest::newRow("link to a folder") << "folderlink" << 1040;
    QTest::newRow("link to a folder, with separator") << "folderlink/" << 1040;
    QTest::newRow("dangling link") << "dangling" << 1024;
    QTest::newRow("missing") << "gone" << -1;
}

void FileTestsTest::fileAttributes() {
    QFETCH(QString, name);
    QFETCH(int, expected);
    FolderTree tree;
    layMixedFolder(tree);
    // FileAttributes gives -1 for a missing path, while GetAttr only has to agree on paths that
    // exist; for the missing row it is expected to throw instead.
    QCOMPARE(FileAttributes(tree.path(name)), expected);
    if (expected >= 0) {
        QCOMPARE(GetAttr(tree.path(name)), expected);
        return;
    }
    // What cannot be read fails the way the system names it: a missing file or a missing folder.
    auto failureOf = [](const QString& path) {
        try {
            GetAttr(path);
        } catch (const Failure& failure) {
            return failure.number();
        }
        // Reached only when GetAttr returned normally, so a path that unexpectedly resolves yields
        // 0 rather than a failure number.
        return 0;
    };
    QCOMPARE(failureOf(tree.path(name)), err::FileNotFound);
    QCOMPARE(failureOf(tree.path(name, true)), err::PathNotFound);
}

void FileTestsTest::hiddenArchiveOnlyIsTheWritableDotFile() {
    // The folder adders leave out exactly what carries this value.
    FolderTree tree;
    layMixedFolder(tree);
    // Together with the .dot.pdf row of fileAttributes, which expects 34, this pins
    // attr::HiddenArchiveOnly to 34.
    QCOMPARE(FileAttributes(tree.path(QStringLiteral(".dot.pdf"))), attr::HiddenArchiveOnly);
    // The entries checked against it are the nearest kinds: no dot, read-only, dot plus read-only,
    // a dot-folder and a link to a file.
    for (const char* other : {"plain.pdf", "readonly.pdf", ".dotro.pdf", ".hidden", "filelink"})
        QVERIFY2(FileAttributes(tree.path(QString::fromUtf8(other))) != attr::HiddenArchiveOnly,
                 other);
}

// PathExists follows links and accepts any kind of entry at the end, a device included, but not a
// dangling link. IsExistingFile is true only where the path, after links, is a regular file. A
// name below a file exists for neither.
void FileTestsTest::existence_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("isFile");
    QTest::newRow("regular file") << "plain.pdf" << true << true;
    QTest::newRow("read-only file") << "readonly.pdf" << true << true;
    QTest::newRow("dot-file") << ".dot.pdf" << true << true;
    QTest::newRow("folder") << "folder" << true << false;
    QTest::newRow("FIFO") << "pipe" << true << false;
    QTest::newRow("socket") << "sock" << true << false;
    QTest::newRow("link to a file") << "filelink" << true << true;
    QTest::newRow("link to a folder") << "folderlink" << true << false;
    QTest::newRow("link to a device") << "devlink" << true << false;
    QTest::newRow("dangling link") << "dangling" << false << false;
    QTest::newRow("missing") << "gone" << false << false;
    QTest::newRow("below a file") << "plain.pdf/x" << false << false;
}

void FileTestsTest::existence() {
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(bool, isFile);
    FolderTree tree;
    layMixedFolder(tree);
    QCOMPARE(PathExists(tree.path(name)), exists);
    QCOMPARE(IsExistingFile(tree.path(name)), isFile);
    QVERIFY(!IsExistingFile(QString()));
    QVERIFY(!PathExists(QString()));
}

// The rows bracket each flagged range from both sides: codes 1, 9, 10, 31, 127, 128 and 159 are
// flagged, while 32 and 160 just outside pass. Of the printable ASCII tried, only ? is flagged. A
// lone surrogate is flagged because it cannot be encoded, while a proper pair outside the basic
// plane passes.
void FileTestsTest::unsafeCharacters_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("unsafe");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("plain") << QStringLiteral("Reports 2019") << false;
    QTest::newRow("punctuation and quotes")
        << QStringLiteral("it's \"done\" (v2) & more;~!") << false;
    QTest::newRow("space is the first safe code") << QStringLiteral(" ") << false;
    QTest::newRow("Japanese") << QStringLiteral("日本語の書類") << false;
    QTest::newRow("accented") << QStringLiteral("Résumé") << false;
    QTest::newRow("outside the basic plane") << QStringLiteral("files \U0001F4C4") << false;
    QTest::newRow("no-break space after the C1 range") << QStringLiteral("a\u00A0b") << false;
    QTest::newRow("question mark") << QStringLiteral("why?") << true;
    QTest::newRow("control character 1") << QStringLiteral("a\x01") << true;
    QTest::newRow("tab") << QStringLiteral("a\tb") << true;
    QTest::newRow("newline") << QStringLiteral("two\nlines") << true;
    QTest::newRow("unit separator 31") << QStringLiteral("a\x1f") << true;
    QTest::newRow("delete 127") << QStringLiteral("a\x7f") << true;
    QTest::newRow("C1 start 128") << QStringLiteral("a\u0080") << true;
    QTest::newRow("C1 end 159") << QStringLiteral("a\u009F") << true;
    QTest::newRow("lone surrogate cannot be encoded") << QString(QChar(0xD800)) << true;
}

void FileTestsTest::unsafeCharacters() {
    QFETCH(QString, name);
    QFETCH(bool, unsafe);
    QCOMPARE(HasUnsafeCharacters(name), unsafe);
}

// Matching ignores case, and ? stands for exactly one character, so only a.pdf and B.PDF match
// ?.pdf. *.* also takes names without any dot, such as noext. The extension must end the name, so
// x.pdfx is no pdf. Dot names, a leading ~ and names with a newline or quotes are listed like any
// other.
void FileTestsTest::filesInFolder_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");
    const QStringList pdfs = {QStringLiteral("a.pdf"),
                              QStringLiteral("B.PDF"),
                              QStringLiteral("~tmp.pdf"),
                              QStringLiteral(".hidden.pdf"),
                              QStringLiteral("archive.tar.pdf"),
                              QStringLiteral("link.pdf"),
                              QStringLiteral("new\nline.pdf"),
                              QStringLiteral("it's \"quoted\".pdf"),
                              QStringLiteral("rep\uFFFDlaced.pdf"),
                              QStringLiteral("日本.pdf")};
    QTest::newRow("*.pdf ignores case") << "*.pdf" << pdfs;
    QTest::newRow("*.PDF the same") << "*.PDF" << pdfs;
    QTest::newRow("*.* is every file, dotted or not")
        << "*.*"
        << pdfs + QStringList{QStringLiteral("c.txt"), QStringLiteral("noext"),
                              QStringLiteral("x.pdfx")};
    QTest::newRow("? is one character")
        << "?.pdf" << QStringList{QStringLiteral("a.pdf"), QStringLiteral("B.PDF")};
    // archive.tar.pdf has two dots, but not side by side, so nothing matches *..pdf.
    QTest::newRow("two dots find nothing") << "*..pdf" << QStringList();
    QTest::newRow("txt") << "*.txt" << QStringList{QStringLiteral("c.txt")};
    QTest::newRow("no match") << "*.doc" << QStringList();
}

void FileTestsTest::filesInFolder() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    FolderTree tree;
    for (const char* name : {"a.pdf", "B.PDF", "~tmp.pdf", ".hidden.pdf", "archive.tar.pdf",
                             "c.txt", "noext", "x.pdfx"})
        QVERIFY(tree.file(QString::fromUtf8(name)));
    QVERIFY(tree.file(QStringLiteral("new\nline.pdf")));
    QVERIFY(tree.file(QStringLiteral("it's \"quoted\".pdf")));
    // This name is valid UTF-8 that merely holds the replacement character, so it must be listed,
    // unlike bad\xff.pdf below.
    QVERIFY(tree.file(QStringLiteral("rep\uFFFDlaced.pdf")));
    QVERIFY(tree.file(QStringLiteral("日本.pdf")));
    QVERIFY(tree.link(tree.path(QStringLiteral("a.pdf")), QStringLiteral("link.pdf")));
    // Never files: a folder, a FIFO, a socket, a device, a dangling link, and a name that does
    // not lead back to its own bytes.
    QVERIFY(tree.folder(QStringLiteral("dir.pdf")));
    QVERIFY(tree.fifo(QStringLiteral("pipe.pdf")));
    QVERIFY(tree.socket(QStringLiteral("sock.pdf")));
    QVERIFY(tree.link(QStringLiteral("/dev/null"), QStringLiteral("null.pdf")));
    QVERIFY(tree.link(tree.path(QStringLiteral("gone.pdf")), QStringLiteral("dangling.pdf")));
    QVERIFY(tree.link(tree.path(QStringLiteral("dir.pdf")), QStringLiteral("dirlink.pdf")));
    QVERIFY(tree.rawFile("bad\xff.pdf"));

    // The folder is given with a trailing separator, and the results are bare names, not paths.
    // Size and set are compared separately: order is free, but a name listed twice would change
    // the size.
    const QStringList found = GetFilesInFolder(tree.root() + QLatin1Char('/'), pattern);
    QCOMPARE(found.size(), expected.size());
    QCOMPARE(QSet<QString>(found.cbegin(), found.cend()),
             QSet<QString>(expected.cbegin(), expected.cend()));
}

// Without a trailing separator the folder is still listed. An empty folder, a missing one and a
// path that is a file all give an empty list rather than a failure.
void FileTestsTest::filesInFolderWithoutTrailingSeparator() {
    FolderTree tree;
    QVERIFY(tree.file(QStringLiteral("docs/a.pdf")));
    QCOMPARE(GetFilesInFolder(tree.path(QStringLiteral("docs")), QStringLiteral("*.pdf")),
             QStringList{QStringLiteral("a.pdf")});
    QVERIFY(tree.folder(QStringLiteral("empty")));
    QVERIFY(GetFilesInFolder(tree.path(QStringLiteral("empty")), QStringLiteral("*.*")).isEmpty());
    QVERIFY(
        GetFilesInFolder(tree.path(QStringLiteral("missing")), QStringLiteral("*.*")).isEmpty());
    QVERIFY(
        GetFilesInFolder(tree.path(QStringLiteral("docs/a.pdf")), QStringLiteral("*.*")).isEmpty());
}

void FileTestsTest::filesInFolderThatCannotBeRead() {
    FolderTree tree;
    QVERIFY(tree.file(QStringLiteral("locked/a.pdf")));
    // Mode 0 takes every right away, so an ordinary user can neither list the folder nor reach
    // a.pdf.
    QVERIFY(tree.chmod(QStringLiteral("locked"), 0));
    {
        const OrdinaryUser user;
        // Checked after OrdinaryUser is made: if the effective user is still root, folder modes
        // would not stop it, and the test could show nothing.
        if (::geteuid() == 0)
            QSKIP("root reads every folder and could not act as another user here");
        QVERIFY(
            GetFilesInFolder(tree.path(QStringLiteral("locked")), QStringLiteral("*.*")).isEmpty());
    }
    QVERIFY(tree.chmod(QStringLiteral("locked"), 0755));
}

QTEST_GUILESS_MAIN(FileTestsTest)
#include "tst_filetests.moc"
