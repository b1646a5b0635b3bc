/*
 * Checks the path helpers of `orvane` with Qt Test data-driven rows: text helpers that split,
 * strip and collapse paths, the join of a program folder with a companion file name, a folder
 * check on real entries, and a below-folder check. Each `_data` slot declares named columns and
 * adds rows, and QtTest then runs the slot of the same name once per row, which reads the columns
 * back with `QFETCH`. The text rows run once with the backslash and once with the slash as
 * separator, so each helper is pinned down for both platforms' spelling of a path.
 */
#include "fs/PathHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvane;

// `Q_OBJECT` and private slots let QtTest find each test by reflection; every `foo_data` slot
// feeds the `foo` slot beside it.
class TestPathHelpers : public QObject {
    Q_OBJECT
private slots:
    void textHelpers_data();
    void textHelpers();
    void companionPath_data();
    void companionPath();
    void isFolder_data();
    void isFolder();
    void isBelowFolder_data();
    void isBelowFolder();
};

// Rows name the helper as text so one test slot serves all four helpers; a name the dispatch does
// not know makes that row fail rather than pass silently.
void TestPathHelpers::textHelpers_data() {
    QTest::addColumn<QString>("helper");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");

    // Only the separator argument differs between the two blocks of rows, so the same helper code
    // is checked against both path styles.
    const QChar win = kWindowsSeparator;
    const QChar lin = kSeparator;
    auto row = [](const char* name, const char* helper, QChar separator, const QString& argument,
                  const QString& expected) {
        QTest::newRow(name) << QString::fromLatin1(helper) << separator << argument << expected;
    };

    // Windows paths, with the backslash.
    row("win strip plain", "StripExtension", win, R"(C:\docs\report.pdf)", R"(C:\docs\report)");
    row("win strip two dots", "StripExtension", win, R"(C:\docs\archive.tar.pdf)",
        R"(C:\docs\archive.tar)");
    row("win strip folder dot", "StripExtension", win, R"(C:\my.docs\report)",
        R"(C:\my.docs\report)");
    row("win strip folder dot, file name", "StripExtension", win, R"(C:\a.b\file)",
        R"(C:\a.b\file)");
    // A name that is nothing but an extension keeps its dot: ".pdf" is expected back unchanged,
    // not emptied.
    row("win strip leading dot", "StripExtension", win, ".pdf", ".pdf");
    row("win strip no dot", "StripExtension", win, "report", "report");
    row("win strip empty", "StripExtension", win, "", "");
    // A dot in the share name must not be taken for the extension, since only the last component
    // after the separator counts.
    row("win strip network", "StripExtension", win, R"(\\srv\share.x\r.pdf)", R"(\\srv\share.x\r)");
    row("win name", "FileNameOfPath", win, R"(C:\docs\report.pdf)", "report.pdf");
    row("win name bare", "FileNameOfPath", win, "report.pdf", "report.pdf");
    // A path ending in its separator names no file, so the expected name is empty while the folder
    // part keeps the trailing separator.
    row("win name of folder", "FileNameOfPath", win, R"(C:\docs\)", "");
    row("win folder", "FolderOfPath", win, R"(C:\docs\report.pdf)", R"(C:\docs\)");
    row("win folder bare", "FolderOfPath", win, "report.pdf", "");
    row("win folder root", "FolderOfPath", win, R"(C:\)", R"(C:\)");
    // Rows expect one pass in which each pair of separators becomes one: three in a row leave two,
    // four leave two.
    row("win collapse root join", "CollapseBackslashes", win, R"(C:\\report.pdf)",
        R"(C:\report.pdf)");
    row("win collapse three", "CollapseBackslashes", win, R"(C:\a\\\b.pdf)", R"(C:\a\\b.pdf)");
    row("win collapse four", "CollapseBackslashes", win, R"(C:\a\\\\b.pdf)", R"(C:\a\\b.pdf)");
    row("win collapse network", "CollapseBackslashes", win, R"(\\server\share\\x.pdf)",
        R"(\\server\share\x.pdf)");
    // With the backslash, a leading run is expected to end as exactly two, the start of a network
    // name, while later runs follow the pair rule.
    row("win collapse three leading", "CollapseBackslashes", win, R"(\\\server\x.pdf)",
        R"(\\server\x.pdf)");
    row("win collapse one leading", "CollapseBackslashes", win, R"(\docs\\x.pdf)",
        R"(\\docs\x.pdf)");
    row("win collapse empty", "CollapseBackslashes", win, "", "");
    row("win collapse slash untouched", "CollapseBackslashes", win, "C://x.pdf", "C://x.pdf");

    // Linux paths, with the slash.
    row("lin strip plain", "StripExtension", lin, "/docs/report.pdf", "/docs/report");
    row("lin strip two dots", "StripExtension", lin, "/docs/archive.tar.pdf", "/docs/archive.tar");
    row("lin strip folder dot", "StripExtension", lin, "/my.docs/report", "/my.docs/report");
    row("lin strip dot file in folder", "StripExtension", lin, "/docs/.pdf", "/docs/");
    row("lin strip leading dot", "StripExtension", lin, ".pdf", ".pdf");
    // With the slash as separator a backslash is an ordinary character, so the last dot in
    // "a.b\file" is the extension's and "/a" remains.
    row("lin strip backslash is a character", "StripExtension", lin, "/a.b\\file", "/a");
    row("lin strip non-ASCII", "StripExtension", lin, "/daten/Bericht für 日本.pdf",
        "/daten/Bericht für 日本");
    row("lin name", "FileNameOfPath", lin, "/docs/report.pdf", "report.pdf");
    row("lin name bare", "FileNameOfPath", lin, "report.pdf", "report.pdf");
    row("lin name of folder", "FileNameOfPath", lin, "/docs/", "");
    row("lin name keeps backslash", "FileNameOfPath", lin, "/docs/a\\b.pdf", "a\\b.pdf");
    row("lin folder", "FolderOfPath", lin, "/docs/report.pdf", "/docs/");
    row("lin folder bare", "FolderOfPath", lin, "report.pdf", "");
    row("lin folder root", "FolderOfPath", lin, "/", "/");
    row("lin folder of root file", "FolderOfPath", lin, "/x.pdf", "/");
    row("lin collapse root join", "CollapseBackslashes", lin, "//report.pdf", "/report.pdf");
    row("lin collapse joint", "CollapseBackslashes", lin, "/out//report.ps", "/out/report.ps");
    row("lin collapse three", "CollapseBackslashes", lin, "/a///b.pdf", "/a//b.pdf");
    // With the slash, the leading run of three is expected to end as one, while the run of two
    // inside also becomes one.
    row("lin collapse leading run", "CollapseBackslashes", lin, "///srv//x.pdf", "/srv/x.pdf");
    row("lin collapse one leading", "CollapseBackslashes", lin, "/docs//x.pdf", "/docs/x.pdf");
    row("lin collapse relative", "CollapseBackslashes", lin, "docs//x.pdf", "docs/x.pdf");
    row("lin collapse backslashes untouched", "CollapseBackslashes", lin, "/a\\\\b.pdf",
        "/a\\\\b.pdf");
    row("lin collapse empty", "CollapseBackslashes", lin, "", "");
}

void TestPathHelpers::textHelpers() {
    QFETCH(QString, helper);
    QFETCH(QChar, separator);
    QFETCH(QString, argument);
    QFETCH(QString, expected);

    // The argument is kept to check afterwards that no helper changed the string it was given.
    const QString before = argument;
    QString result;
    if (helper == QLatin1String("StripExtension"))
        result = StripExtension(argument, separator);
    else if (helper == QLatin1String("FileNameOfPath"))
        result = FileNameOfPath(argument, separator);
    else if (helper == QLatin1String("FolderOfPath"))
        result = FolderOfPath(argument, separator);
    else if (helper == QLatin1String("CollapseBackslashes"))
        result = CollapseBackslashes(argument, separator);
    else
        QFAIL("unknown helper");
    // Both checks run for every row: the result must match, and the argument must still equal its
    // copy.
    QCOMPARE(result, expected);
    QCOMPARE(argument, before);
}

// The joined result is expected to go through the same one-pass collapse as other joined paths, so
// doubled separators inside the folder shrink too.
void TestPathHelpers::companionPath_data() {
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "/opt/orvane"
                           << "pdftops"
                           << "/opt/orvane/pdftops";
    QTest::newRow("folder with separator") << "/opt/orvane/"
                                           << "pdftops"
                                           << "/opt/orvane/pdftops";
    // One pass, as every joined path: three separators in a row leave two.
    QTest::newRow("folder with two separators") << "/opt/orvane//"
                                                << "pdftops"
                                                << "/opt/orvane//pdftops";
    QTest::newRow("doubled separator inside") << "/opt//orvane"
                                              << "drag.ico"
                                              << "/opt/orvane/drag.ico";
    QTest::newRow("root") << "/"
                          << "pdftops"
                          << "/pdftops";
    // Joining "//" with a name gives three separators in front; the row expects a single one.
    QTest::newRow("root given twice") << "//"
                                      << "pdftops"
                                      << "/pdftops";
    QTest::newRow("relative folder") << "build/bin"
                                     << "HAND-M.CUR"
                                     << "build/bin/HAND-M.CUR";
    QTest::newRow("spaces and non-ASCII") << "/home/jürgen/My Tools"
                                          << "drag.ico"
                                          << "/home/jürgen/My Tools/drag.ico";
    // The join uses the slash only; a backslash in the folder name stays as a character.
    QTest::newRow("backslash is a character") << "/opt/a\\b"
                                              << "pdftops"
                                              << "/opt/a\\b/pdftops";
}

void TestPathHelpers::companionPath() {
    QFETCH(QString, programFolder);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(orvane::companionPath(programFolder, name), expected);
}

// Entry names are relative to a fresh temporary folder; the test slot builds the same entries for
// every row.
void TestPathHelpers::isFolder_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("expected");
    QTest::newRow("folder") << "folder" << true;
    QTest::newRow("folder with trailing slash") << "folder/" << true;
    QTest::newRow("folder with a dot and non-ASCII") << "my.dökumente" << true;
    QTest::newRow("file") << "file.pdf" << false;
    // A link to a folder counts as a folder, so the check follows links, while a link to nothing
    // counts as none.
    QTest::newRow("link to folder") << "link-to-folder" << true;
    QTest::newRow("dangling link") << "dangling" << false;
    QTest::newRow("missing") << "missing" << false;
    // A path going on below a regular file is expected to be no folder rather than an error.
    QTest::newRow("below a file") << "file.pdf/x" << false;
    QTest::newRow("empty") << "" << false;
}

void TestPathHelpers::isFolder() {
    QFETCH(QString, entry);
    QFETCH(bool, expected);
    // Each row gets its own folder, so one row's entries cannot leak into another.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir dir(root.path());
    QVERIFY(dir.mkdir(QStringLiteral("folder")));
    QVERIFY(dir.mkdir(QStringLiteral("my.dökumente")));
    QFile file(dir.filePath(QStringLiteral("file.pdf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("folder")),
                        dir.filePath(QStringLiteral("link-to-folder"))));
    // The target "gone" is never created, which makes "dangling" a link to nothing.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")),
                        dir.filePath(QStringLiteral("dangling"))));

    // An empty entry passes an empty path; joining it to the root would name the temporary folder
    // itself, a folder, and the row would expect the wrong answer.
    const QString path = entry.isEmpty() ? QString() : root.path() + QLatin1Char('/') + entry;
    QCOMPARE(IsFolder(path), expected);
}

// Paths and folders here are plain text; nothing is created on disk for these rows.
void TestPathHelpers::isBelowFolder_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("below");
    QTest::newRow("the folder itself") << "/a/b"
                                       << "/a/b" << true;
    QTest::newRow("a file in it") << "/a/b/c.pdf"
                                  << "/a/b" << true;
    QTest::newRow("deeper") << "/a/b/c/d"
                            << "/a/b" << true;
    // A prefix match alone would call "/a/bc" below "/a/b"; the row expects the match to end at a
    // separator.
    QTest::newRow("a name that only starts alike") << "/a/bc"
                                                   << "/a/b" << false;
    QTest::newRow("the folder above") << "/a"
                                      << "/a/b" << false;
    // For the root "/", every absolute path is expected to lie below it, though "/" followed by a
    // separator would be "//".
    QTest::newRow("the root holds all") << "/a/b"
                                        << "/" << true;
    // A folder given with its trailing separator must give the same answer as without it.
    QTest::newRow("a folder given with its separator") << "/a/b/c"
                                                       << "/a/b/" << true;
}

void TestPathHelpers::isBelowFolder() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(bool, below);
    QCOMPARE(IsBelowFolder(path, folder), below);
}

// The guiless main builds a core application only, enough for these tests, which show no window.
QTEST_GUILESS_MAIN(TestPathHelpers)
#include "tst_pathhelpers.moc"
