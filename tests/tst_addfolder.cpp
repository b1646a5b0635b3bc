#include "app/Form1.h"
#include "filelist/FileListView.h"
#include "support/FolderTree.h"
#include "support/FormFixture.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTest>

#include <optional>

#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kPrompt =
    QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt files, doc "
                   "for all doc files, etc.)");
const QString kInstruction = QStringLiteral("Please select folder:");

QStringList rowsOf(const Form1& form) {
    QStringList rows;
    for (int position = 1; position <= form.ListView1->count(); ++position)
        rows.append(form.ListView1->text(position));
    return rows;
}

// The rows with the tree's root taken off.
QStringList relativeRows(const Form1& form, const FolderTree& tree) {
    QStringList rows = rowsOf(form);
    for (QString& row : rows)
        if (row.startsWith(tree.root() + QLatin1Char('/')))
            row = row.mid(tree.root().size() + 1);
    return rows;
}

QSet<QString> setOf(const QStringList& list) {
    return QSet<QString>(list.cbegin(), list.cend());
}

// The folder of every kind of entry the command tells apart.
void layDocs(FolderTree& tree) {
    for (const char* name :
         {"docs/a.pdf", "docs/B.PDF", "docs/c.txt", "docs/noext", "docs/~tmp.pdf", "docs/.dot.pdf",
          "docs/.dotro.pdf", "docs/sub/d.pdf", "docs/dir.pdf/inner.pdf", "docs/.hidden/e.pdf"})
        QVERIFY(tree.file(QString::fromUtf8(name)));
    QVERIFY(tree.chmod(QStringLiteral("docs/.dotro.pdf"), 0444));
    QVERIFY(tree.fifo(QStringLiteral("docs/fifo.pdf")));
    QVERIFY(tree.link(tree.path(QStringLiteral("docs/a.pdf")), QStringLiteral("docs/link.pdf")));
}

} // namespace

class AddFolderTest : public QObject {
    Q_OBJECT

private slots:
    void asksForTheExtension_data();
    void asksForTheExtension();
    void addsTheFilesOfTheExtension_data();
    void addsTheFilesOfTheExtension();
    void addsFolderByFolderInTheWalkersOrder();
    void cancelAtThePickerKeepsTheLastFolder();
    void remembersTheFolderAndListsAgainOnTheSecondRun();
    void showsTheHourglassWhileItWorks();
    void stopsFillingWhenTheWindowCloses();
    void addsOddNamesItCanReach();
    void leavesOutUnreadableFoldersSilently();
    void startsAtTheRoot();
};

void AddFolderTest::asksForTheExtension_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("expectedDefault");
    QTest::newRow("nothing stored") << QByteArray() << "pdf";
    QTest::newRow("stored extension") << QByteArray("[Orvane]\nExtension=txt\n") << "txt";
}

void AddFolderTest::asksForTheExtension() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, expectedDefault);
    FormFixture fx;
    if (!settings.isEmpty())
        fx.writeSettingsFile(settings);
    Form1& form = fx.load();
    fx.dialogs.clear();
    form.PushButton4_Click(); // the input box is cancelled
    QCOMPARE(fx.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown& box = fx.dialogs.shown[0];
    QCOMPARE(box.kind, QStringLiteral("input"));
    QCOMPARE(box.caption, form.applicationTitle());
    QVERIFY(!box.caption.isEmpty());
    QCOMPARE(box.text, kPrompt);
    QCOMPARE(box.defaultText, expectedDefault);
    QVERIFY(!box.masked);
    // Cancel changes no setting and shows no picker.
    QCOMPARE(fx.stored(Settings::kExtension),
             settings.isEmpty() ? QStringLiteral("<absent>") : expectedDefault);
    QVERIFY(!fx.storedContains(Settings::kLastFolder));
    QCOMPARE(form.ListView1->count(), 0);
    QCOMPARE(form.mousePointer(), pointer::Default);
}

void AddFolderTest::addsTheFilesOfTheExtension_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expected");
    const QStringList pdfs = {"docs/a.pdf",        "docs/B.PDF",     "docs/.dotro.pdf",
                              "docs/link.pdf",     "docs/sub/d.pdf", "docs/dir.pdf/inner.pdf",
                              "docs/.hidden/e.pdf"};
    QTest::newRow("pdf, any case, no ~ files, no hidden writable files") << "pdf" << pdfs;
    QTest::newRow("PDF") << "PDF" << pdfs;
    QTest::newRow("* is every file") << "*" << pdfs + QStringList{"docs/c.txt", "docs/noext"};
    QTest::newRow("a leading dot finds nothing") << ".pdf" << QStringList();
    QTest::newRow("txt") << "txt" << QStringList{"docs/c.txt"};
}

void AddFolderTest::addsTheFilesOfTheExtension() {
    QFETCH(QString, answer);
    QFETCH(QStringList, expected);
    FolderTree tree;
    layDocs(tree);
    FormFixture fx;
    Form1& form = fx.load();
    fx.dialogs.clear();
    fx.dialogs.inputAnswers.enqueue(answer);
    fx.dialogs.folderAnswers.enqueue(tree.path(QStringLiteral("docs")));
    form.PushButton4_Click();
    const QStringList rows = relativeRows(form, tree);
    QCOMPARE(setOf(rows), setOf(expected));
    QCOMPARE(rows.size(), expected.size());
    // The answer is stored exactly as typed.
    QCOMPARE(fx.stored(Settings::kExtension), answer);
    QCOMPARE(fx.stored(Settings::kLastFolder), tree.path(QStringLiteral("docs")));
    QCOMPARE(fx.dialogs.shown.size(), 2);
    QCOMPARE(fx.dialogs.shown[1].kind, QStringLiteral("folder"));
    QCOMPARE(fx.dialogs.shown[1].caption, kInstruction);
    QCOMPARE(form.mousePointer(), pointer::Default);
}

void AddFolderTest::addsFolderByFolderInTheWalkersOrder() {
    FolderTree tree;
    for (const char* name : {"A/a1.pdf", "A/a2.pdf", "A/B/b.pdf", "A/C/c.pdf", "A/B/D/d.pdf"})
        QVERIFY(tree.file(QString::fromUtf8(name)));
    FormFixture fx;
    Form1& form = fx.load();
    fx.dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
    fx.dialogs.folderAnswers.enqueue(tree.path(QStringLiteral("A")));
    form.PushButton4_Click();
    const QStringList rows = relativeRows(form, tree);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(setOf(rows.mid(0, 2)), (QSet<QString>{"A/a1.pdf", "A/a2.pdf"}));
    QCOMPARE(setOf(rows.mid(2, 2)), (QSet<QString>{"A/B/b.pdf", "A/C/c.pdf"}));
    QCOMPARE(rows[4], QStringLiteral("A/B/D/d.pdf"));
}

void AddFolderTest::cancelAtThePickerKeepsTheLastFolder() {
    FormFixture fx;
    fx.writeSettingsFile("[Orvane]\nLastFolder=/srv/old\n");
    Form1& form = fx.load();
    fx.dialogs.clear();
    fx.dialogs.inputAnswers.enqueue(QStringLiteral("txt"));
    form.PushButton4_Click(); // the picker is cancelled
    QCOMPARE(fx.dialogs.shown.size(), 2);
    QCOMPARE(fx.dialogs.shown[1].kind, QStringLiteral("folder"));
    QCOMPARE(fx.dialogs.shown[1].caption, kInstruction);
    QCOMPARE(fx.dialogs.shown[1].defaultText, QStringLiteral("/srv/old"));
    QCOMPARE(fx.stored(Settings::kExtension), QStringLiteral("txt"));
    QCOMPARE(fx.stored(Settings::kLastFolder), QStringLiteral("/srv/old"));
    QCOMPARE(form.ListView1->count(), 0);
    QCOMPARE(form.mousePointer(), pointer::Default);
}

void AddFolderTest::remembersTheFolderAndListsAgainOnTheSecondRun() {
    FolderTree tree;
    layDocs(tree);
    FormFixture fx;
    Form1& form = fx.load();
    fx.dialogs.clear();
    fx.dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
    fx.dialogs.folderAnswers.enqueue(tree.path(QStringLiteral("docs")) + QLatin1Char('/'));
    form.PushButton4_Click();
    const QStringList first = rowsOf(form);
    QCOMPARE(first.size(), 7);
    QCOMPARE(fx.stored(Settings::kLastFolder), tree.path(QStringLiteral("docs")));

    fx.dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
    fx.dialogs.folderAnswers.enqueue(tree.path(QStringLiteral("docs")));
    form.PushButton4_Click();
    QCOMPARE(fx.dialogs.shown[3].defaultText, tree.path(QStringLiteral("docs")));
    QCOMPARE(rowsOf(form), first + first);
    QVERIFY(fx.dialogs.messages().isEmpty());
}

void AddFolderTest::showsTheHourglassWhileItWorks() {
    FolderTree tree;
    layDocs(tree);
    FormFixture fx;
    Form1& form = fx.load();
    fx.dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
    fx.dialogs.folderAnswers.enqueue(tree.path(QStringLiteral("docs")));
    QSet<int> pointers;
    const PumpCounter counter([&](int) { pointers.insert(form.mousePointer()); });
    form.PushButton4_Click();
    // The window's events ran during the walk, under the hourglass.
    QVERIFY(counter.count() > 0);
    QCOMPARE(pointers, QSet<int>{pointer::Hourglass});
    QCOMPARE(form.mousePointer(), pointer::Default);
}

void AddFolderTest::stopsFillingWhenTheWindowCloses() {
    FolderTree tree;
    layDocs(tree);
    FormFixture fx;
    Form1& form = fx.load();
    form.show();
    fx.dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
    fx.dialogs.folderAnswers.enqueue(tree.path(QStringLiteral("docs")));
    const PumpCounter counter([&](int count) {
        if (count == 1)
            form.close();
    });
    form.PushButton4_Click();
    QVERIFY(form.isUnloading());
    QCOMPARE(form.ListView1->count(), 0);
    QCOMPARE(form.mousePointer(), pointer::Default);
}

void AddFolderTest::addsOddNamesItCanReach() {
    FolderTree tree;
    QVERIFY(tree.file(QStringLiteral("A/new\nline.pdf")));
    QVERIFY(tree.file(QStringLiteral("A/it's \"quoted\".pdf")));
    QVERIFY(tree.file(QStringLiteral("A/日本/書類.pdf")));
    QVERIFY(tree.file(QStringLiteral("A/why?/skipped.pdf")));
    QVERIFY(tree.rawFile("A/bad\xff.pdf"));
    QVERIFY(tree.rawFolder("A/bad\xfe"));
    QVERIFY(tree.rawFile("A/bad\xfe/inside.pdf"));
    FormFixture fx;
    Form1& form = fx.load();
    fx.dialogs.clear();
    fx.dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
    fx.dialogs.folderAnswers.enqueue(tree.path(QStringLiteral("A")));
    form.PushButton4_Click();
    QCOMPARE(setOf(relativeRows(form, tree)),
             (QSet<QString>{"A/new\nline.pdf", "A/it's \"quoted\".pdf", "A/日本/書類.pdf"}));
    QCOMPARE(form.ListView1->count(), 3);
    for (const QString& row : rowsOf(form))
        QVERIFY2(QFile::exists(row), qPrintable(row));
    QVERIFY(fx.dialogs.messages().isEmpty());
}

void AddFolderTest::leavesOutUnreadableFoldersSilently() {
    FolderTree tree;
    for (const char* name : {"A/a.pdf", "A/locked/b.pdf", "A/locked/deeper/c.pdf", "A/open/d.pdf",
                             "A/noread/e.pdf", "A/nosearch/f.pdf", "A/nosearch/g/h.pdf"})
        QVERIFY(tree.file(QString::fromUtf8(name)));
    QVERIFY(tree.chmod(QStringLiteral("A/locked"), 0));
    QVERIFY(tree.chmod(QStringLiteral("A/noread"), 0333));
    QVERIFY(tree.chmod(QStringLiteral("A/nosearch"), 0666));
    FormFixture fx;
    Form1& form = fx.load();
    fx.dialogs.clear();
    // The settings stay writable for the ordinary user the command runs as.
    QDirIterator entries(fx.root.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    QVERIFY(::chown(QFile::encodeName(fx.root.path()).constData(), 65534, 65534) == 0 ||
            ::geteuid() != 0);
    while (entries.hasNext())
        (void)::chown(QFile::encodeName(entries.next()).constData(), 65534, 65534);
    fx.dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
    fx.dialogs.folderAnswers.enqueue(tree.path(QStringLiteral("A")));
    {
        const OrdinaryUser user;
        if (::geteuid() == 0)
            QSKIP("root reads every folder and could not act as another user here");
        form.PushButton4_Click();
    }
    QCOMPARE(setOf(relativeRows(form, tree)), (QSet<QString>{"A/a.pdf", "A/open/d.pdf"}));
    QCOMPARE(form.ListView1->count(), 2);
    QVERIFY(fx.dialogs.messages().isEmpty());
    QCOMPARE(fx.stored(Settings::kLastFolder), tree.path(QStringLiteral("A")));
}

void AddFolderTest::startsAtTheRoot() {
    FolderTree tree;
    QVERIFY(tree.file(QStringLiteral("b.pdf")));
    QVERIFY(tree.file(QStringLiteral("docs/a.pdf")));
    {
        // Without a root of its own the walk would cover the whole disk.
        const RootJail probe(tree.root());
        if (!probe.entered())
            QSKIP("only root can give the walk a root folder of its own");
    }
    FormFixture fx;
    Form1& form = fx.load();
    fx.dialogs.clear();
    fx.dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
    fx.dialogs.folderAnswers.enqueue(QStringLiteral("/"));
    // The settings are written before the walk; the walk itself sees the tree as the whole disk.
    std::optional<RootJail> jail;
    {
        const PumpCounter counter([&](int count) {
            if (count == 1)
                jail.emplace(tree.root());
        });
        form.PushButton4_Click();
    }
    QVERIFY(jail && jail->entered());
    jail.reset();
    QCOMPARE(fx.stored(Settings::kLastFolder), QStringLiteral("/"));
    QCOMPARE(rowsOf(form), (QStringList{"/b.pdf", "/docs/a.pdf"}));
    QVERIFY(fx.dialogs.messages().isEmpty());
}

QTEST_MAIN(AddFolderTest)
#include "tst_addfolder.moc"
