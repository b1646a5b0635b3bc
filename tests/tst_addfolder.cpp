/*
 * Drives the window's Add All command end to end through a WindowFixture whose scripted dialogs
 * answer the extension box and the folder picker from queues, then waits for the window to go idle
 * and compares rows, root folders, stored settings, shown boxes and the mouse pointer with each
 * case's expectations. An opendir() defined here forwards every call to the next definition found
 * by dlsym, first passing the opened path to an optional observer. ListingGate installs such an
 * observer to hold the collector's worker at one folder, so a test can inspect or act on the
 * window while a search is surely running. Helpers lay small trees, strip the tree root from rows
 * for readable comparisons, and lay one ten-thousand-file tree per test object.
 */
#include "app/MainWindow.h"
#include "base/ReportPlaces.h"
#include "base/Settings.h"
#include "filelist/AddFolder.h"
#include "filelist/FileCollector.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "support/FolderTree.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

// The test defines opendir() itself, so the collector's calls come here first, on its worker
// thread, and then go on to the C library. That lets a test hold a search at the moment it opens
// a folder, to act while it is surely running.
namespace hook {

using Observer = std::function<void(const QString& folder)>;

// Guards observer: ListingGate swaps it from the test thread while notify reads it from whichever
// thread calls opendir.
std::mutex mutex;
// Null when no gate is active. It is a shared_ptr so notify can take a copy and call it outside
// the lock, keeping it alive even if the gate resets the pointer meanwhile.
std::shared_ptr<const Observer> observer;

// Copies the observer under the lock and calls it unlocked, so an observer that blocks, as
// ListingGate's does, never holds hook::mutex while it waits.
void notify(const char* path) {
    std::shared_ptr<const Observer> current;
    {
        const std::lock_guard lock(mutex);
        current = observer;
    }
    // Null paths pass through unobserved; the real opendir still receives them.
    if (!current || !path)
        return;
    // The walker opens "A/", the file lister "A"; both are the folder "A".
    QString folder = QFile::decodeName(path);
    // Trailing slashes are stripped, but a lone "/" is kept because the loop stops at one
    // character: "/t/A//" becomes "/t/A", and "/" stays "/", which startsAtTheRoot relies on.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    (*current)(folder);
}

} // namespace hook

extern "C" DIR* opendir(const char* name) {
    using Function = DIR* (*)(const char*);
    // Resolved once, with thread-safe static initialisation, to the next opendir after this one.
    // RTLD_NEXT skips this definition, so the call cannot recurse into itself.
    static const Function real = [] {
        Function function = nullptr;
        void* symbol = ::dlsym(RTLD_NEXT, "opendir");
        // dlsym returns an object pointer. The memcpy moves its bits into a function pointer
        // without a cast between the two kinds, and the assert makes sure their sizes match.
        static_assert(sizeof function == sizeof symbol);
        std::memcpy(&function, &symbol, sizeof function);
        return function;
    }();
    // The observer runs before the real open, so a gate holds the thread before the folder is read
    // and nothing from it has been listed yet.
    hook::notify(name);
    return real(name);
}

namespace {

// The exact text the extension box must show, compared character for character, including the two
// carriage returns.
const QString kPrompt =
    QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt files, doc "
                   "for all doc files, etc.)");
// The caption every shown folder picker must carry.
const QString kInstruction = QStringLiteral("Please select folder:");

// Holds the thread that opens `folder` until open() or the end of the gate.
class ListingGate {
public:
    // Installs the observer at once, replacing any earlier one: hook::observer holds a single
    // pointer, so only one gate acts at a time. Opens of other folders pass straight through.
    explicit ListingGate(const QString& folder) : m_state(std::make_shared<State>()) {
        // The observer keeps the state alive for a thread still inside it after the gate ends.
        auto observer = std::make_shared<const hook::Observer>(
            [state = m_state, folder](const QString& opened) {
                // Matching is by exact string after notify's slash trimming, so the folder must be
                // given in the absolute form the collector opens, e.g. tree.path("docs").
                if (opened != folder)
                    return;
                std::unique_lock lock(state->mutex);
                // The flag is set under the mutex that reached() reads. The thread then sleeps
                // until open is true; the predicate form makes spurious wakeups and an open() made
                // before this point harmless.
                state->reached = true;
                state->changed.notify_all();
                state->changed.wait(lock, [&] { return state->open; });
            });
        const std::lock_guard lock(hook::mutex);
        hook::observer = std::move(observer);
    }
    // Opens before removing the observer so a thread held at the gate is released; a later open of
    // the folder finds no observer and is not held.
    ~ListingGate() {
        open();
        const std::lock_guard lock(hook::mutex);
        hook::observer.reset();
    }
    // Not copyable, since each destructor clears the one global observer.
    ListingGate(const ListingGate&) = delete;
    ListingGate& operator=(const ListingGate&) = delete;

    // Lets events run until a thread waits at the gate.
    bool reached() const {
        // qWaitFor keeps processing events and gives up after sixty seconds, returning false,
        // which callers turn into a failure through QVERIFY.
        return QTest::qWaitFor(
            [&] {
                const std::lock_guard lock(m_state->mutex);
                return m_state->reached;
            },
            60000);
    }
    // Calling it again changes nothing; the destructor relies on that after a test has opened the
    // gate itself.
    void open() {
        const std::lock_guard lock(m_state->mutex);
        m_state->open = true;
        m_state->changed.notify_all();
    }

private:
    // reached and open each go from false to true once and never back, so one gate serves one
    // hold.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false;
        bool open = false;
    };
    std::shared_ptr<State> m_state;
};

// The rows with the tree's root taken off.
QStringList relativeRows(const MainWindow& window, const FolderTree& tree) {
    // Rows outside the tree, such as "/b.pdf" in startsAtTheRoot, pass unchanged. With root
    // "/tmp/x", "/tmp/x/docs/a.pdf" becomes "docs/a.pdf"; the added '/' keeps a sibling like
    // "/tmp/xy/a.pdf" from being cut.
    QStringList rows = rowsOf(window);
    for (QString& row : rows)
        if (row.startsWith(tree.root() + QLatin1Char('/')))
            row = row.mid(tree.root().size() + 1);
    return rows;
}

// Order-free comparison. Duplicates collapse, so the tests pair it with a size check.
QSet<QString> setOf(const QStringList& list) {
    return QSet<QString>(list.cbegin(), list.cend());
}

// Each row as "path@root", both relative to the tree; "path@" for a row without a root folder.
QStringList rowsWithRoots(const MainWindow& window, const FolderTree& tree) {
    const QStringList paths = relativeRows(window, tree);
    const QStringList roots = Controls(window).fileList->rootFolders();
    // A length mismatch becomes one descriptive row, so the QCOMPARE that follows fails with a
    // readable message instead of indexing past the end of roots.
    if (roots.size() != paths.size())
        return {QStringLiteral("%1 roots for %2 rows").arg(roots.size()).arg(paths.size())};
    QStringList rows;
    for (qsizetype row = 0; row < paths.size(); ++row) {
        const QString& root = roots.at(row);
        // Roots inside the tree are made relative like the paths; any other root, including the
        // empty one, is kept whole.
        rows.append(paths.at(row) + QLatin1Char('@') +
                    (root.startsWith(tree.root() + QLatin1Char('/'))
                         ? root.mid(tree.root().size() + 1)
                         : root));
    }
    return rows;
}

// Makes the tree's root the working folder while it lives.
class WorkingFolder {
public:
    // Records the current path before changing it so the destructor restores it, even when a
    // QVERIFY returns early from the test.
    explicit WorkingFolder(const QString& folder) : m_old(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    ~WorkingFolder() { QDir::setCurrent(m_old); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    QString m_old;
};

// The folder of every kind of entry the command tells apart. Left out by every answer: the "~"
// file, the writable dot-file (hidden and archive only), the FIFO and the folder named like a
// file.
void layDocs(FolderTree& tree) {
    // QVERIFY in a void helper only returns from the helper, but the failure is recorded and the
    // calling test is reported as failed.
    for (const char* name :
         {"docs/a.pdf", "docs/B.PDF", "docs/c.txt", "docs/noext", "docs/~tmp.pdf", "docs/.dot.pdf",
          "docs/.dotro.pdf", "docs/sub/d.pdf", "docs/dir.pdf/inner.pdf", "docs/.hidden/e.pdf"})
        QVERIFY(tree.file(QString::fromUtf8(name)));
    // Read-only, this is the one dot-file the pdf answers expect to be added.
    QVERIFY(tree.chmod(QStringLiteral("docs/.dotro.pdf"), 0444));
    QVERIFY(tree.fifo(QStringLiteral("docs/fifo.pdf")));
    // A link to a.pdf; the expected rows list it under its own name, link.pdf.
    QVERIFY(tree.link(tree.path(QStringLiteral("docs/a.pdf")), QStringLiteral("docs/link.pdf")));
}

// A big folder: T holds 10 folders of 9 folders each, and each of those 100 folders holds 100
// files.
constexpr int kBigFolders = 100;
// Ten outer folders, each listing itself and nine inner ones, make kBigFolders = 100 folders; at
// 100 files each that gives 10000 files.
constexpr int kBigFiles = 100 * kBigFolders;

// Stops at the first file that cannot be made, so bigFolder can end the run.
bool layBigFolder(FolderTree& tree) {
    for (int outer = 0; outer < 10; ++outer) {
        // Each outer folder comes first, then its nine inner folders, and every one of the ten
        // receives a hundred files.
        QStringList folders{QStringLiteral("T/f%1").arg(outer)};
        for (int inner = 0; inner < 9; ++inner)
            folders.append(QStringLiteral("T/f%1/g%2").arg(outer).arg(inner));
        for (const QString& folder : std::as_const(folders)) {
            for (int file = 0; file < 100; ++file) {
                if (!tree.file(folder + QStringLiteral("/file%1.pdf").arg(file)))
                    return false;
            }
        }
    }
    return true;
}

// Clicks "Add All PDF File(s) In Folder" with the answers given.
void addFolder(WindowFixture& fx, const QString& extension, const QString& folder) {
    // Answers are queued before the click because the boxes are asked during click(): the tests
    // read fx.dialogs.shown right after it.
    fx.dialogs.inputAnswers.enqueue(extension);
    fx.dialogs.folderAnswers.enqueue(folder);
    fx.controls().addFolderButton->click();
}

} // namespace

// Each slot builds its own WindowFixture and mostly its own FolderTree; the only state shared
// between slots is m_big.
class AddFolderTest : public QObject {
    Q_OBJECT

private slots:
    void asksForTheExtension_data();
    void asksForTheExtension();
    void dismissingAQuestionAddsNothing_data();
    void dismissingAQuestionAddsNothing();
    void addsTheFilesOfTheExtension_data();
    void addsTheFilesOfTheExtension();
    void addsFolderByFolderInTheWalkersOrder();
    void rowsKeepTheChosenFolderAsTheirRoot_data();
    void rowsKeepTheChosenFolderAsTheirRoot();
    void eachSearchGivesItsRowsItsOwnRoot();
    void remembersTheFolderAndListsAgainOnTheSecondRun();
    void showsTheHourglassWhileItSearches();
    void keepsTheOrderOfTwoSearches();
    void closingTheWindowStopsTheSearch();
    void addsABigFolderInBatches();
    void collectingDirectlyGivesTheWindowsRows();
    void addsOddNamesItCanReach();
    void leavesOutUnreadableFoldersSilently();
    void startsAtTheRoot();

private:
    const FolderTree& bigFolder();
    // Laid once, when first needed: ten thousand files are slow to make and to remove.
    std::unique_ptr<FolderTree> m_big;
};

// qFatal stops the whole run rather than one test, since both big-folder tests need the tree.
const FolderTree& AddFolderTest::bigFolder() {
    if (!m_big) {
        m_big = std::make_unique<FolderTree>();
        if (!layBigFolder(*m_big))
            qFatal("Could not lay the big folder");
    }
    return *m_big;
}

void AddFolderTest::asksForTheExtension_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("expectedDefault");
    QTest::newRow("nothing stored") << QByteArray() << "pdf";
    QTest::newRow("stored extension") << QByteArray("[Orvane]\nExtension=txt\n") << "txt";
}

void AddFolderTest::asksForTheExtension() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, expectedDefault);
    WindowFixture fx;
    // An empty byte array means no settings file at all, which is the nothing-stored row.
    if (!settings.isEmpty())
        fx.writeSettingsFile(settings);
    MainWindow& window = fx.load();
    // Forgets boxes shown while loading, so the count below covers only the click.
    fx.dialogs.clear();
    // With no answer queued, the input box is cancelled, so only the first question appears.
    fx.controls().addFolderButton->click(); // the input box is cancelled
    QCOMPARE(fx.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown& box = fx.dialogs.shown[0];
    QCOMPARE(box.kind, QStringLiteral("input"));
    QCOMPARE(box.caption, window.applicationTitle());
    QVERIFY(!box.caption.isEmpty());
    QCOMPARE(box.text, kPrompt);
    QCOMPARE(box.defaultText, expectedDefault);
    QVERIFY(!box.masked);
    // Cancel changes no setting and shows no picker.
    QCOMPARE(fx.stored(Settings::kExtension),
             settings.isEmpty() ? QStringLiteral("<absent>") : expectedDefault);
    QVERIFY(!fx.storedContains(Settings::kLastFolder));
    QCOMPARE(fx.controls().fileList->count(), 0);
    QVERIFY(window.activity().isIdle());
    QCOMPARE(window.mousePointer(), pointer::Default);
}

// boxes counts the questions shown before the command gives up: one when the extension is
// cancelled or empty, two once the picker has been reached.
void AddFolderTest::dismissingAQuestionAddsNothing_data() {
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QString>("storedExtension");
    QTest::newRow("cancel at the extension") << QStringList() << QStringList() << 1 << "<absent>";
    // An empty answer behaves like a cancel: nothing is stored and no picker appears.
    QTest::newRow("empty extension") << QStringList{""} << QStringList() << 1 << "<absent>";
    QTest::newRow("cancel at the picker") << QStringList{"txt"} << QStringList() << 2 << "txt";
    // An empty folder answer counts as choosing no folder.
    QTest::newRow("no folder chosen") << QStringList{"txt"} << QStringList{""} << 2 << "txt";
}

void AddFolderTest::dismissingAQuestionAddsNothing() {
    QFETCH(QStringList, extensions);
    QFETCH(QStringList, folders);
    QFETCH(int, boxes);
    QFETCH(QString, storedExtension);
    WindowFixture fx;
    // A stored LastFolder lets the test see that the picker offers it as the default, and that a
    // dismissed picker leaves it unchanged.
    fx.writeSettingsFile("[Orvane]\nLastFolder=/srv/old\n");
    MainWindow& window = fx.load();
    fx.dialogs.clear();
    for (const QString& answer : std::as_const(extensions))
        fx.dialogs.inputAnswers.enqueue(answer);
    for (const QString& answer : std::as_const(folders))
        fx.dialogs.folderAnswers.enqueue(answer);
    fx.controls().addFolderButton->click();
    QCOMPARE(fx.dialogs.shown.size(), boxes);
    QCOMPARE(fx.dialogs.shown[0].kind, QStringLiteral("input"));
    if (boxes == 2) {
        QCOMPARE(fx.dialogs.shown[1].kind, QStringLiteral("folder"));
        QCOMPARE(fx.dialogs.shown[1].caption, kInstruction);
        QCOMPARE(fx.dialogs.shown[1].defaultText, QStringLiteral("/srv/old"));
    }
    // The extension is kept once typed; the folder only once chosen.
    QCOMPARE(fx.stored(Settings::kExtension), storedExtension);
    QCOMPARE(fx.stored(Settings::kLastFolder), QStringLiteral("/srv/old"));
    // No search starts.
    QVERIFY(window.activity().isIdle());
    QCOMPARE(window.mousePointer(), pointer::Default);
    QCOMPARE(fx.controls().fileList->count(), 0);
}

void AddFolderTest::addsTheFilesOfTheExtension_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expected");
    // Hidden folders are still searched: .hidden/e.pdf is expected, and so is inner.pdf inside the
    // folder named dir.pdf.
    const QStringList pdfs = {"docs/a.pdf",        "docs/B.PDF",     "docs/.dotro.pdf",
                              "docs/link.pdf",     "docs/sub/d.pdf", "docs/dir.pdf/inner.pdf",
                              "docs/.hidden/e.pdf"};
    QTest::newRow("pdf, any case, no ~ files, no hidden writable files") << "pdf" << pdfs;
    // Matching ignores case, so "PDF" gives the same seven rows as "pdf", B.PDF included.
    QTest::newRow("PDF") << "PDF" << pdfs;
    // The star adds c.txt and noext to the seven PDFs, nine rows in all.
    QTest::newRow("* is every file") << "*" << pdfs + QStringList{"docs/c.txt", "docs/noext"};
    // A leading dot is not stripped from the answer, so ".pdf" matches no name here.
    QTest::newRow("a leading dot finds nothing") << ".pdf" << QStringList();
    QTest::newRow("txt") << "txt" << QStringList{"docs/c.txt"};
}

void AddFolderTest::addsTheFilesOfTheExtension() {
    QFETCH(QString, answer);
    QFETCH(QStringList, expected);
    FolderTree tree;
    layDocs(tree);
    WindowFixture fx;
    MainWindow& window = fx.load();
    fx.dialogs.clear();
    addFolder(fx, answer, tree.path(QStringLiteral("docs")));
    QVERIFY(waitUntilIdle(window));
    // The set comparison ignores the walk's order; the size check then catches duplicates the set
    // would hide.
    const QStringList rows = relativeRows(window, tree);
    QCOMPARE(setOf(rows), setOf(expected));
    QCOMPARE(rows.size(), expected.size());
    // The answer is stored exactly as typed.
    QCOMPARE(fx.stored(Settings::kExtension), answer);
    QCOMPARE(fx.stored(Settings::kLastFolder), tree.path(QStringLiteral("docs")));
    QCOMPARE(fx.dialogs.shown.size(), 2);
    QCOMPARE(fx.dialogs.shown[1].kind, QStringLiteral("folder"));
    QCOMPARE(fx.dialogs.shown[1].caption, kInstruction);
    QCOMPARE(window.mousePointer(), pointer::Default);
}

// Rows come folder by folder in breadth order: A's files, then those of A/B and A/C, then A/B/D.
// Within one level the directories' own order decides, so only the groups are compared as sets.
void AddFolderTest::addsFolderByFolderInTheWalkersOrder() {
    FolderTree tree;
    for (const char* name : {"A/a1.pdf", "A/a2.pdf", "A/B/b.pdf", "A/C/c.pdf", "A/B/D/d.pdf"})
        QVERIFY(tree.file(QString::fromUtf8(name)));
    WindowFixture fx;
    MainWindow& window = fx.load();
    addFolder(fx, QStringLiteral("pdf"), tree.path(QStringLiteral("A")));
    QVERIFY(waitUntilIdle(window));
    const QStringList rows = relativeRows(window, tree);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(setOf(rows.mid(0, 2)), (QSet<QString>{"A/a1.pdf", "A/a2.pdf"}));
    QCOMPARE(setOf(rows.mid(2, 2)), (QSet<QString>{"A/B/b.pdf", "A/C/c.pdf"}));
    QCOMPARE(rows[4], QStringLiteral("A/B/D/d.pdf"));
}

// root is relative to the tree's root, or to the working folder when fromWorkingFolder is set; the
// test joins it into the absolute root it expects.
void AddFolderTest::rowsKeepTheChosenFolderAsTheirRoot_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("fromWorkingFolder");
    QTest::addColumn<QString>("root");
    QTest::newRow("the chosen folder") << "in" << false << "in";
    // "in/a/./.." cleans to "in", so the rows get in as their root rather than the typed path.
    QTest::newRow("a chosen path with . and .. is cleaned") << "in/a/./.." << false << "in";
    // alias is a link to in. The rows keep alias as their root, so the link in the chosen path is
    // not resolved.
    QTest::newRow("a link stays the root, not the folder it leads to")
        << "alias" << false << "alias";
    // "in" is passed as typed, and WorkingFolder makes it resolve against the tree's root.
    QTest::newRow("a relative choice is made absolute") << "in" << true << "in";
}

void AddFolderTest::rowsKeepTheChosenFolderAsTheirRoot() {
    QFETCH(QString, chosen);
    QFETCH(bool, fromWorkingFolder);
    QFETCH(QString, root);
    FolderTree tree;
    for (const char* name : {"in/y.pdf", "in/a/z.pdf", "in/a/b/x.pdf", "in/a/b/c/w.pdf"})
        QVERIFY(tree.file(QString::fromUtf8(name)));
    QVERIFY(tree.link(tree.path(QStringLiteral("in")), QStringLiteral("alias")));
    // Optional so the working folder changes only for the relative row; it is restored when the
    // test returns.
    std::optional<WorkingFolder> working;
    if (fromWorkingFolder)
        working.emplace(tree.root());
    // currentPath is read after the change, so the expected root is spelled as the window sees the
    // working folder.
    const QString expectedRoot =
        (fromWorkingFolder ? QDir::currentPath() : tree.root()) + QLatin1Char('/') + root;
    WindowFixture fx;
    MainWindow& window = fx.load();
    addFolder(fx, QStringLiteral("pdf"), fromWorkingFolder ? chosen : tree.path(chosen));
    QVERIFY(waitUntilIdle(window));

    const QStringList rows = rowsOf(window);
    const QStringList roots = fx.controls().fileList->rootFolders();
    // Every row of one search carries the same root.
    QCOMPARE(roots, QStringList(rows.size(), expectedRoot));
    // What a run keeps of each row: the folders from its root down to the file.
    QStringList below;
    // Each row is made absolute, cleaned and taken relative to the expected root, e.g.
    // "/t/alias/a/z.pdf" gives "a/z.pdf". The rows must therefore lie under the root as spelled,
    // through the link when the root is the link.
    for (const QString& row : rows)
        below.append(QDir(expectedRoot)
                         .relativeFilePath(QDir::cleanPath(QFileInfo(row).absoluteFilePath())));
    QCOMPARE(setOf(below), (QSet<QString>{"y.pdf", "a/z.pdf", "a/b/x.pdf", "a/b/c/w.pdf"}));
    QCOMPARE(below.size(), 4);
}

// addFiles adds a loose file with no root. The two searches append behind it in the order
// requested, so files found by both appear twice, each with the root of the search that found it.
void AddFolderTest::eachSearchGivesItsRowsItsOwnRoot() {
    FolderTree tree;
    for (const char* name : {"loose.pdf", "in/y.pdf", "in/a/z.pdf", "in/a/b/x.pdf"})
        QVERIFY(tree.file(QString::fromUtf8(name)));
    WindowFixture fx;
    MainWindow& window = fx.load();
    window.addFiles({tree.path(QStringLiteral("loose.pdf"))});
    addFolder(fx, QStringLiteral("pdf"), tree.path(QStringLiteral("in")));
    // The second search runs behind the first; the same files come again, from a deeper root.
    addFolder(fx, QStringLiteral("pdf"), tree.path(QStringLiteral("in/a")));
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(rowsWithRoots(window, tree),
             (QStringList{"loose.pdf@", "in/y.pdf@in", "in/a/z.pdf@in", "in/a/b/x.pdf@in",
                          "in/a/z.pdf@in/a", "in/a/b/x.pdf@in/a"}));
}

void AddFolderTest::remembersTheFolderAndListsAgainOnTheSecondRun() {
    FolderTree tree;
    layDocs(tree);
    WindowFixture fx;
    MainWindow& window = fx.load();
    fx.dialogs.clear();
    // The trailing slash on the chosen folder is dropped before the folder is stored, as the next
    // check shows.
    addFolder(fx, QStringLiteral("pdf"), tree.path(QStringLiteral("docs")) + QLatin1Char('/'));
    QVERIFY(waitUntilIdle(window));
    const QStringList first = rowsOf(window);
    // Seven rows, as in the pdf row of addsTheFilesOfTheExtension.
    QCOMPARE(first.size(), 7);
    QCOMPARE(fx.stored(Settings::kLastFolder), tree.path(QStringLiteral("docs")));

    addFolder(fx, QStringLiteral("pdf"), tree.path(QStringLiteral("docs")));
    QVERIFY(waitUntilIdle(window));
    // Boxes 0 and 1 are the first run's questions and 2 and 3 the second's; the second picker
    // offers the folder the first run stored.
    QCOMPARE(fx.dialogs.shown[3].defaultText, tree.path(QStringLiteral("docs")));
    // The second run lists the same files again in the same order: rows are not deduplicated, and
    // the walk order repeats on an unchanged tree.
    QCOMPARE(rowsOf(window), first + first);
    QVERIFY(fx.dialogs.messages().isEmpty());
}

void AddFolderTest::showsTheHourglassWhileItSearches() {
    FolderTree tree;
    layDocs(tree);
    WindowFixture fx;
    MainWindow& window = fx.load();
    QCOMPARE(window.mousePointer(), pointer::Default);
    QList<int> pointersAtRows;
    // Each insertion records the pointer at that moment, showing that the hourglass holds for the
    // whole search and not just its start.
    connect(fx.controls().fileList->rows(), &FileListModel::rowsInserted, this,
            [&] { pointersAtRows.append(window.mousePointer()); });
    {
        // The gate's scope ends before waitUntilIdle, so its destructor releases the worker;
        // waiting inside the block would wait on a thread the gate still holds.
        const ListingGate gate(tree.path(QStringLiteral("docs")));
        addFolder(fx, QStringLiteral("pdf"), tree.path(QStringLiteral("docs")));
        QVERIFY(gate.reached());
        // The search is under way and events have run meanwhile.
        QVERIFY(window.activity().is(Activity::AddingFolder));
        QCOMPARE(window.mousePointer(), pointer::Hourglass);
        // The hourglass is also checked through the widget's own Qt cursor shape.
        QCOMPARE(window.cursor().shape(), Qt::WaitCursor);
    }
    QVERIFY(waitUntilIdle(window));
    QVERIFY(!pointersAtRows.isEmpty());
    QCOMPARE(pointersAtRows, QList<int>(pointersAtRows.size(), pointer::Hourglass));
    QCOMPARE(window.mousePointer(), pointer::Default);
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(fx.controls().fileList->count(), 7);
}

void AddFolderTest::keepsTheOrderOfTwoSearches() {
    FolderTree tree;
    for (const char* name : {"X/x1.pdf", "X/x2.pdf", "X/sub/x3.pdf", "Y/y1.pdf", "Y/sub/y2.pdf"})
        QVERIFY(tree.file(QString::fromUtf8(name)));
    WindowFixture fx;
    MainWindow& window = fx.load();
    fx.dialogs.clear();
    QList<int> pointersAtRows;
    connect(fx.controls().fileList->rows(), &FileListModel::rowsInserted, this,
            [&] { pointersAtRows.append(window.mousePointer()); });
    {
        // The second request comes while the first is surely still searching.
        const ListingGate gate(tree.path(QStringLiteral("X")));
        addFolder(fx, QStringLiteral("pdf"), tree.path(QStringLiteral("X")));
        QVERIFY(gate.reached());
        // Asked while the worker is held in X, this click's questions are answered and its folder
        // stored at once, making four boxes; its search waits behind X's.
        addFolder(fx, QStringLiteral("pdf"), tree.path(QStringLiteral("Y")));
        QCOMPARE(fx.dialogs.shown.size(), 4);
        QCOMPARE(fx.stored(Settings::kLastFolder), tree.path(QStringLiteral("Y")));
    }
    QVERIFY(waitUntilIdle(window));
    const QStringList rows = relativeRows(window, tree);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(setOf(rows.mid(0, 2)), (QSet<QString>{"X/x1.pdf", "X/x2.pdf"}));
    // X's deeper file comes before any row of Y, so the second search begins only after the first
    // has finished.
    QCOMPARE(rows.mid(2), (QStringList{"X/sub/x3.pdf", "Y/y1.pdf", "Y/sub/y2.pdf"}));
    // The hourglass stays until both are done.
    QVERIFY(!pointersAtRows.isEmpty());
    QCOMPARE(pointersAtRows, QList<int>(pointersAtRows.size(), pointer::Hourglass));
    QCOMPARE(window.mousePointer(), pointer::Default);
}

void AddFolderTest::closingTheWindowStopsTheSearch() {
    FolderTree tree;
    layDocs(tree);
    WindowFixture fx;
    MainWindow& window = fx.load();
    window.show();
    fx.dialogs.clear();
    {
        const ListingGate gate(tree.path(QStringLiteral("docs")));
        addFolder(fx, QStringLiteral("pdf"), tree.path(QStringLiteral("docs")));
        QVERIFY(gate.reached());
        // The window accepts the close while the worker is held at docs.
        QVERIFY(window.close());
        QVERIFY(window.isClosing());
    }
    QVERIFY(waitUntilIdle(window));
    // No row of the stopped search reaches the list, though its worker was already inside docs.
    QCOMPARE(fx.controls().fileList->count(), 0);
    QCOMPARE(window.mousePointer(), pointer::Default);
    QVERIFY(fx.dialogs.messages().isEmpty());
    // A closing window starts no new search.
    addFolder(fx, QStringLiteral("pdf"), tree.path(QStringLiteral("docs")));
    // Checked right after the click: a search that had started would show as not idle.
    QVERIFY(window.activity().isIdle());
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(fx.controls().fileList->count(), 0);
}

void AddFolderTest::addsABigFolderInBatches() {
    const FolderTree& tree = bigFolder();
    WindowFixture fx;
    MainWindow& window = fx.load();
    int insertions = 0;
    bool appendedAtTheEnd = true;
    const FileListModel* model = fx.controls().fileList->rows();
    // Each insertion must be a top-level append: last is the new final row and the range is not
    // empty.
    connect(model, &FileListModel::rowsInserted, this,
            [&](const QModelIndex& parent, int first, int last) {
                ++insertions;
                // The rows before this insertion are all above it.
                appendedAtTheEnd = appendedAtTheEnd && !parent.isValid() &&
                                   last == model->rowCount() - 1 && first <= last;
            });
    addFolder(fx, QStringLiteral("pdf"), tree.path(QStringLiteral("T")));
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(model->rowCount(), kBigFiles);
    QVERIFY(appendedAtTheEnd);
    // Far fewer insertions than files: the list hears of the rows in batches.
    QVERIFY2(insertions >= 1 && insertions <= kBigFolders,
             qPrintable(QStringLiteral("%1 insertions").arg(insertions)));
}

// Runs the same folder through the window, then through askForFolderToAdd and
// FileCollector::collect on this thread, and expects the same rows in the same order with the same
// roots.
void AddFolderTest::collectingDirectlyGivesTheWindowsRows() {
    const FolderTree& tree = bigFolder();
    const QString folder = tree.path(QStringLiteral("T"));
    WindowFixture fx;
    MainWindow& window = fx.load();
    addFolder(fx, QStringLiteral("pdf"), folder);
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(rowsOf(window).size(), kBigFiles);

    // The same questions, answered the same way, give the request the window served.
    const QTemporaryDir config;
    Settings settings(config.path());
    ScriptedDialogs dialogs;
    dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
    dialogs.folderAnswers.enqueue(folder);
    const std::optional<FileCollector::Request> request =
        askForFolderToAdd(DialogContext{dialogs, nullptr, window.applicationTitle()}, settings);
    QVERIFY(request);
    QCOMPARE(request->listingPlace, places::AddFolder);
    QStringList collected;
    QStringList roots;
    int batches = 0;
    int reports = 0;
    // The first callback counts reports, and none are expected for a tree of plain, well-named
    // files. The second receives each non-empty batch with its root, repeated per file here so
    // roots lines up with collected.
    FileCollector::collect(
        *request, [&](const QString&, const QString&, int) { ++reports; },
        [&](const QStringList& batch, const QString& root) {
            ++batches;
            QVERIFY(!batch.isEmpty());
            collected += batch;
            roots += QStringList(batch.size(), root);
        });
    QCOMPARE(reports, 0);
    QVERIFY(batches >= 1);
    QCOMPARE(collected, rowsOf(window));
    QCOMPARE(roots, QStringList(kBigFiles, folder));
    // The window kept, row for row, the root that collect gave.
    QCOMPARE(fx.controls().fileList->rootFolders(), roots);
}

void AddFolderTest::addsOddNamesItCanReach() {
    FolderTree tree;
    QVERIFY(tree.file(QStringLiteral("A/new\nline.pdf")));
    QVERIFY(tree.file(QStringLiteral("A/it's \"quoted\".pdf")));
    QVERIFY(tree.file(QStringLiteral("A/日本/書類.pdf")));
    // Neither the folder named "why?" nor its file shows up in the rows or in the message.
    QVERIFY(tree.file(QStringLiteral("A/why?/skipped.pdf")));
    // rawFile and rawFolder write names as raw bytes that are not valid UTF-8. inside.pdf lies in
    // such a folder, so only the folder itself is named in the box.
    QVERIFY(tree.rawFile("A/bad\xff.pdf"));
    QVERIFY(tree.rawFolder("A/bad\xfe"));
    QVERIFY(tree.rawFile("A/bad\xfe/inside.pdf"));
    WindowFixture fx;
    MainWindow& window = fx.load();
    fx.dialogs.clear();
    addFolder(fx, QStringLiteral("pdf"), tree.path(QStringLiteral("A")));
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(setOf(relativeRows(window, tree)),
             (QSet<QString>{"A/new\nline.pdf", "A/it's \"quoted\".pdf", "A/日本/書類.pdf"}));
    QCOMPARE(fx.controls().fileList->count(), 3);
    // Every row must name an existing file, so the newline and the quotes survive unaltered in the
    // stored path.
    for (const QString& row : rowsOf(window))
        QVERIFY2(QFile::exists(row), qPrintable(row));
    // The names no path leads to are told, with their bytes; the others are left out quietly.
    QCOMPARE(fx.dialogs.messages().size(), 1);
    QStringList lines = fx.dialogs.messageTexts().constFirst().split(QLatin1Char('\n'));
    QCOMPARE(
        lines.takeFirst(),
        QStringLiteral(
            "These files and folders have names that are not valid UTF-8 and were not added:"));
    // The bad bytes appear as upper-case backslash-x hex escapes, and a folder is marked by a
    // trailing slash.
    QCOMPARE(setOf(lines), (QSet<QString>{tree.path(QStringLiteral("A/bad\\xFF.pdf")),
                                          tree.path(QStringLiteral("A/bad\\xFE/"))}));
}

void AddFolderTest::leavesOutUnreadableFoldersSilently() {
    FolderTree tree;
    for (const char* name : {"A/a.pdf", "A/locked/b.pdf", "A/locked/deeper/c.pdf", "A/open/d.pdf",
                             "A/noread/e.pdf", "A/nosearch/f.pdf", "A/nosearch/g/h.pdf"})
        QVERIFY(tree.file(QString::fromUtf8(name)));
    // Three kinds of closed folder: one with no permissions, one that can be searched but not read
    // (0333), and one that can be read but not searched (0666). None of their files is expected.
    QVERIFY(tree.chmod(QStringLiteral("A/locked"), 0));
    QVERIFY(tree.chmod(QStringLiteral("A/noread"), 0333));
    QVERIFY(tree.chmod(QStringLiteral("A/nosearch"), 0666));
    WindowFixture fx;
    MainWindow& window = fx.load();
    fx.dialogs.clear();
    // The settings stay writable for the ordinary user the command runs as.
    QDirIterator entries(fx.root.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    // When the test is not root the chown fails, and that is accepted; the later skip covers that
    // case.
    QVERIFY(::chown(QFile::encodeName(fx.root.path()).constData(), 65534, 65534) == 0 ||
            ::geteuid() != 0);
    while (entries.hasNext())
        (void)::chown(QFile::encodeName(entries.next()).constData(), 65534, 65534);
    {
        const OrdinaryUser user;
        // Checked once OrdinaryUser exists: an effective uid of 0 at this point would read the
        // closed folders anyway.
        if (::geteuid() == 0)
            QSKIP("root reads every folder and could not act as another user here");
        addFolder(fx, QStringLiteral("pdf"), tree.path(QStringLiteral("A")));
        QVERIFY(waitUntilIdle(window));
    }
    // Only the files in readable, searchable folders come in, and no box tells of the others.
    QCOMPARE(setOf(relativeRows(window, tree)), (QSet<QString>{"A/a.pdf", "A/open/d.pdf"}));
    QCOMPARE(fx.controls().fileList->count(), 2);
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
    WindowFixture fx;
    MainWindow& window = fx.load();
    fx.dialogs.clear();
    // The settings are written before the search; the search itself sees the tree as the whole
    // disk from the moment it first opens "/".
    {
        // Optional so the jail is entered inside the gate's scope, while the worker waits at "/",
        // and kept until the search is idle.
        std::optional<RootJail> jail;
        {
            // notify keeps "/" whole, so this gate matches the walk's first open.
            const ListingGate gate(QStringLiteral("/"));
            addFolder(fx, QStringLiteral("pdf"), QStringLiteral("/"));
            QVERIFY(gate.reached());
            jail.emplace(tree.root());
            QVERIFY(jail->entered());
        }
        QVERIFY(waitUntilIdle(window));
    }
    // The stored folder is "/" as chosen, written before the gate was reached.
    QCOMPARE(fx.stored(Settings::kLastFolder), QStringLiteral("/"));
    // Rows are spelled from the jail's root, so the tree's files show as "/b.pdf" and
    // "/docs/a.pdf".
    QCOMPARE(rowsOf(window), (QStringList{"/b.pdf", "/docs/a.pdf"}));
    QVERIFY(fx.dialogs.messages().isEmpty());
}

QTEST_MAIN(AddFolderTest)
#include "tst_addfolder.moc"
