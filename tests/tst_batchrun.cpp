/*
 * Tests a batch window that turns PDF files into PostScript with a pdftops child process. The
 * tests cover how a result path is built from a source, a save choice and a folder text, the
 * refusals shown before a run starts, and whole runs driven through the window's own buttons. Each
 * run test builds a window through a WindowFixture, sets the save option and folder text, queues
 * rows, clears the recorded boxes, clicks Convert and waits for idle. The fixture's scripted
 * dialogs record every box, and through whileShown they let a test act while a box is open in the
 * middle of a run. The fixture PDFs are made once into m_pdfs and copied into a fresh temporary
 * folder per test, so each listing shows only what that run wrote.
 */
#include "app/ProgressBar.h"
#include "app/RunPresenter.h"
#include "base/ReportPlaces.h"
#include "convert/ConverterArguments.h"
#include "convert/ProcessRunner.h"
#include "convert/ResultPath.h"
#include "filelist/FileListView.h"
#include "support/PdfMaker.h"
#include "support/Processes.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Texts compared verbatim against the recorded boxes, so any change to the window's wording must
// be made here too.
const QString kDone = QStringLiteral("Done.");
const QString kNoFiles = QStringLiteral("No files added.");
const QString kNoFolder = QStringLiteral("Folder does not exist. Please select another folder.");
// Milliseconds given to waitUntilIdle and qWaitFor for a whole run, which is two minutes.
constexpr int kPatience = 120000;

// Auto-exclusivity is switched off first because a checked auto-exclusive radio button ignores
// setChecked(false), so BareName could not otherwise uncheck both buttons. It is restored
// afterwards so that later clicks behave as in the real window.
void choose(const Controls& ui, SaveTarget target) {
    // Neither option selected is a state the stored settings can leave.
    ui.saveToFolderOption->setAutoExclusive(false);
    ui.saveBesideSourceOption->setAutoExclusive(false);
    // For BareName both comparisons are false and both buttons end unchecked.
    ui.saveToFolderOption->setChecked(target == SaveTarget::OutputFolder);
    ui.saveBesideSourceOption->setChecked(target == SaveTarget::BesideSource);
    ui.saveToFolderOption->setAutoExclusive(true);
    ui.saveBesideSourceOption->setAutoExclusive(true);
}

// A window that converts beside the sources and asks for every file's password, so that each file
// stops at a box in which the test can act in the middle of the run.
MainWindow& loadAskingForEveryPassword(WindowFixture& fixture) {
    fixture.layConverter();
    MainWindow& window = fixture.load();
    const Controls ui = fixture.controls();
    // Beside the sources, outputs land next to each copied PDF, which is why these tests list
    // work.path() to find the results.
    choose(ui, SaveTarget::BesideSource);
    // With asking on, every file first raises an input box, giving whileShown a hook once per
    // file.
    ui.askPasswordCheck->setChecked(true);
    return window;
}

// The no-result message, built from the same reason constant for every failing file in these tests
// (corrupt or not a PDF), so expectations need not spell the text out.
QString failureText(const QString& source) {
    return noResultMessage(source, kNoPasswordReason);
}

// Input-box texts in the order shown; with asking on, these are the per-file password prompts.
QStringList inputTexts(const ScriptedDialogs& dialogs) {
    QStringList texts;
    for (const ScriptedDialogs::Shown& box : dialogs.shown)
        if (box.kind == QLatin1String("input"))
            texts.append(box.text);
    return texts;
}

// Texts of message boxes captioned Application Error; an empty result means no such error was
// reported.
QStringList reportTexts(const ScriptedDialogs& dialogs) {
    QStringList texts;
    for (const ScriptedDialogs::Shown& box : dialogs.messages())
        if (box.caption == QLatin1String("Application Error"))
            texts.append(box.text);
    return texts;
}

// What the window showed while a box was open.
struct Seen {
    QString kind;
    QString box;
    double percent = 0;
    QString caption;
    int pointer = 0;
    bool converting = false;
    QString button;
};

} // namespace

// QtTest runs each private slot as a test, and a slot with a _data partner runs once per row that
// partner adds.
class TestBatchRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void outputPathRules_data();
    void outputPathRules();
    void refusals_data();
    void refusals();
    void convertsIntoTheChosenPlace_data();
    void convertsIntoTheChosenPlace();
    void neitherOptionWritesBesideTheWorkingFolder();
    void progressMessagesAndEnd();
    void clickDuringARunStopsIt();
    void optionsAreReadOnceAtStart();
    void rowsAddedDuringARun();
    void listCannotBeEmptiedDuringARun();
    void closingTheWindowStopsTheRun_data();
    void closingTheWindowStopsTheRun();

private:
    // Absolute path of one of the fixture files made by initTestCase.
    QString pdf(const QString& name) const { return m_pdfs.filePath(name); }
    // Copies of the one-page PDF in `work`, each queued as a row.
    bool queuePlainCopies(MainWindow& window, const QTemporaryDir& work,
                          const QStringList& names) const;
    // Holds the shared fixture PDFs for the whole test case and is removed with the test object.
    QTemporaryDir m_pdfs;
};

// Copies and queues one name at a time, so rows follow the order of names. It returns false at the
// first failed copy and leaves earlier rows queued; QFile::copy refuses an existing target, so a
// duplicate name fails.
bool TestBatchRun::queuePlainCopies(MainWindow& window, const QTemporaryDir& work,
                                    const QStringList& names) const {
    for (const QString& name : names) {
        if (!QFile::copy(pdf("plain.pdf"), work.filePath(name)))
            return false;
        window.addFiles({work.filePath(name)});
    }
    return true;
}

// Runs once before every test; a failure here skips the whole case. plain has one page and multi
// three, corrupt is a cut-short multi, and text is not a PDF, so the last two fail conversion.
void TestBatchRun::initTestCase() {
    QVERIFY(m_pdfs.isValid());
    QVERIFY(makePdf(pdf("plain.pdf"), 1));
    QVERIFY(makePdf(pdf("multi.pdf"), 3));
    QVERIFY(makeTruncatedCopy(pdf("multi.pdf"), pdf("corrupt.pdf")));
    QVERIFY(makeTextFile(pdf("text.pdf"), "not a PDF\n"));
    // Seconds of work for the converter, so a test can act while it runs.
    QVERIFY(makeRepeatedPdf(pdf("plain.pdf"), pdf("long.pdf"), 20000));
}

void TestBatchRun::outputPathRules_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("folderText");
    QTest::addColumn<QString>("expected");
    // Windows rows pass their own separator, so the Windows rules are checked on any host.
    const QChar win = kWindowsSeparator;
    const int folder = int(SaveTarget::OutputFolder);
    const int beside = int(SaveTarget::BesideSource);
    // BareName rows expect only the file name, whatever the folder text.
    const int neither = int(SaveTarget::BareName);
    const QString report = QStringLiteral(R"(C:\in\report.final.pdf)");

    QTest::newRow("win this folder") << win << report << folder << R"(D:\out)"
                                     << R"(D:\out\report.final.ps)";
    QTest::newRow("win drive root") << win << report << folder << R"(D:\)"
                                    << R"(D:\report.final.ps)";
    QTest::newRow("win folder ending in a separator") << win << report << folder << R"(D:\out\)"
                                                      << R"(D:\out\report.final.ps)";
    // Beside source ignores the folder text D:\ignored and uses the source's folder C:\in.
    QTest::newRow("win beside source") << win << report << beside << R"(D:\ignored)"
                                       << R"(C:\in\report.final.ps)";
    QTest::newRow("win neither") << win << report << neither << R"(D:\out)"
                                 << "report.final.ps";
    // Network paths keep their leading double separator, both as a source and as an output folder.
    QTest::newRow("win network source beside") << win << R"(\\server\share\in\x.pdf)" << beside
                                               << QString() << R"(\\server\share\in\x.ps)";
    QTest::newRow("win network output folder") << win << report << folder << R"(\\server\share\)"
                                               << R"(\\server\share\report.final.ps)";
    // The dot in folder a.b must not be taken for an extension.
    QTest::newRow("win dot in the folder only")
        << win << R"(C:\a.b\file)" << beside << QString() << R"(C:\a.b\file.ps)";
    QTest::newRow("win file in the drive root beside")
        << win << R"(C:\x.pdf)" << beside << QString() << R"(C:\x.ps)";

    QTest::newRow("lin this folder") << kSeparator << "/in/report.final.pdf" << folder << "/out"
                                     << "/out/report.final.ps";
    QTest::newRow("lin root folder") << kSeparator << "/in/report.final.pdf" << folder << "/"
                                     << "/report.final.ps";
    QTest::newRow("lin folder ending in a separator")
        << kSeparator << "/in/report.final.pdf" << folder << "/out/"
        << "/out/report.final.ps";
    QTest::newRow("lin beside source") << kSeparator << "/in/report.final.pdf" << beside << "x"
                                       << "/in/report.final.ps";
    QTest::newRow("lin beside a file in the root")
        << kSeparator << "/x.pdf" << beside << QString() << "/x.ps";
    QTest::newRow("lin neither") << kSeparator << "/in/report.pdf" << neither << "/out"
                                 << "report.ps";
    QTest::newRow("lin dot in the folder only") << kSeparator << "/a.b/file" << folder << "/out"
                                                << "/out/file.ps";
}

// Calls resultPath with the row's separator, so the path rules are checked without a window or
// converter.
void TestBatchRun::outputPathRules() {
    QFETCH(QChar, separator);
    QFETCH(QString, source);
    QFETCH(int, target);
    QFETCH(QString, folderText);
    QFETCH(QString, expected);
    QCOMPARE(resultPath(source, SaveTarget(target), folderText, separator), expected);
}

// An empty list is refused with kNoFiles before any folder check, so the beside-source row with a
// missing folder still gets kNoFiles. With rows present, a folder text that is empty, missing or
// names a file gives kNoFolder, even when neither option is chosen.
void TestBatchRun::refusals_data() {
    QTest::addColumn<bool>("rows");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("folderText"); // "<dir>" is an existing folder
    QTest::addColumn<QString>("message");
    QTest::newRow("empty list, this folder")
        << false << int(SaveTarget::OutputFolder) << "<dir>" << kNoFiles;
    QTest::newRow("empty list, beside source")
        << false << int(SaveTarget::BesideSource) << "missing" << kNoFiles;
    QTest::newRow("empty folder text")
        << true << int(SaveTarget::OutputFolder) << QString() << kNoFolder;
    QTest::newRow("missing folder")
        << true << int(SaveTarget::OutputFolder) << "<dir>/missing" << kNoFolder;
    QTest::newRow("a file, not a folder")
        << true << int(SaveTarget::OutputFolder) << "<dir>/a.pdf" << kNoFolder;
    QTest::newRow("neither option, missing folder")
        << true << int(SaveTarget::BareName) << "<dir>/missing" << kNoFolder;
}

void TestBatchRun::refusals() {
    QFETCH(bool, rows);
    QFETCH(int, target);
    QFETCH(QString, folderText);
    QFETCH(QString, message);
    // a.pdf is copied even when no row is queued, so the final listing proves nothing was written
    // beside it.
    QTemporaryDir work;
    QVERIFY(QFile::copy(pdf("plain.pdf"), work.filePath("a.pdf")));
    WindowFixture fixture;
    fixture.layConverter();
    MainWindow& window = fixture.load();
    const Controls ui = fixture.controls();
    choose(ui, SaveTarget(target));
    // Substitutes the work path for <dir> in the fetched copy; an empty folderText stays empty.
    ui.outputFolderEdit->setText(folderText.replace("<dir>", work.path()));
    if (rows)
        window.addFiles({work.filePath("a.pdf")});
    // Cleared after setup, so only boxes caused by the click are counted and exactly one is
    // expected.
    fixture.dialogs.clear();
    // The spy proves runStarted never fired, not merely that a run ended quickly.
    QSignalSpy started(&window.runPresenter(), &RunPresenter::runStarted);

    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));

    QCOMPARE(fixture.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown box = fixture.dialogs.shown.constFirst();
    QCOMPARE(box.kind, QStringLiteral("message"));
    QCOMPARE(box.text, message);
    // A refusal leaves the window as it was before Start: a plain box with the application title
    // and no icon, the Start caption, the default pointer and the idle bar.
    QCOMPARE(box.caption, window.applicationTitle());
    QCOMPARE(box.icon, MessageIcon::None);
    QVERIFY(started.isEmpty());
    QVERIFY(!window.runPresenter().isRunning());
    QCOMPARE(ui.convertButton->text(), MainWindow::kStartCaption);
    QCOMPARE(window.mousePointer(), pointer::Default);
    QCOMPARE(ui.progressBar->percent(), 0.0);
    QCOMPARE(ui.progressBar->caption(), QStringLiteral("Progress Bar"));
    QCOMPARE(entries(work.path()), QStringList{"a.pdf"});
}

// The folder text is joined onto the work folder. The beside row names a folder that does not
// exist, and the run still goes ahead, showing that beside-source ignores the text.
void TestBatchRun::convertsIntoTheChosenPlace_data() {
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("folderText"); // relative to the work folder
    QTest::newRow("this folder") << int(SaveTarget::OutputFolder) << "out";
    QTest::newRow("this folder, with a trailing separator")
        << int(SaveTarget::OutputFolder) << "out/";
    QTest::newRow("beside each source, folder text ignored")
        << int(SaveTarget::BesideSource) << "nowhere";
}

// Five rows in three folders, two of them failing: results land where the rules say, each
// failure is told, the run goes on and ends with "Done.".
void TestBatchRun::convertsIntoTheChosenPlace() {
    QFETCH(int, target);
    QFETCH(QString, folderText);
    QTemporaryDir work;
    QDir dir(work.path());
    QVERIFY(dir.mkpath("in.one/sub dir") && dir.mkpath("in two") && dir.mkpath("out"));
    // The names cover a dotted folder, a space, non-ASCII letters, quotes, a leading dash and no
    // extension; broken.pdf and notes.pdf are the two meant to fail.
    const QStringList sources{work.filePath("in.one/report.final.pdf"),
                              work.filePath("in.one/sub dir/broken.pdf"),
                              work.filePath("in two/-Grüße \"x\".pdf"),
                              work.filePath("in two/notes.pdf"), work.filePath("in.one/noext")};
    // Pages per source are 3, failing, 1, failing and 1, matching the pages list below.
    QVERIFY(QFile::copy(pdf("multi.pdf"), sources[0]));
    QVERIFY(QFile::copy(pdf("corrupt.pdf"), sources[1]));
    QVERIFY(QFile::copy(pdf("plain.pdf"), sources[2]));
    QVERIFY(QFile::copy(pdf("text.pdf"), sources[3]));
    QVERIFY(QFile::copy(pdf("plain.pdf"), sources[4]));

    WindowFixture fixture;
    fixture.layConverter();
    MainWindow& window = fixture.load();
    const Controls ui = fixture.controls();
    choose(ui, SaveTarget(target));
    ui.outputFolderEdit->setText(work.filePath(folderText));
    for (const QString& source : sources)
        window.addFiles({source});
    fixture.dialogs.clear();

    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window, kPatience));

    // Each failure gets its own box in list order, and the run still reaches kDone.
    QCOMPARE(fixture.dialogs.messageTexts(),
             (QStringList{failureText(sources[1]), failureText(sources[3]), kDone}));
    // Expected page counts; a 0 marks a failure that must leave no output file at all.
    const QList<int> pages{3, 0, 1, 0, 1};
    for (int i = 0; i < sources.size(); ++i) {
        // The expected place comes from resultPath with the window's own folder text, tying the
        // run to the rules checked in outputPathRules.
        const QString output =
            resultPath(sources[i], SaveTarget(target), ui.outputFolderEdit->text());
        QCOMPARE(QFileInfo(output).isFile(), pages[i] > 0);
        if (pages[i] > 0) {
            QCOMPARE(postScriptPageCount(output), pages[i]);
            QVERIFY(ghostscriptAccepts(output));
        }
    }
    if (SaveTarget(target) == SaveTarget::OutputFolder) {
        // Only the three successes appear in out; noext gains .ps, and the failing notes and
        // broken leave nothing.
        QCOMPARE(entries(work.filePath("out")),
                 (QStringList{"-Grüße \"x\".ps", "noext.ps", "report.final.ps"}));
    } else {
        // Beside the sources, out stays empty, each success sits next to its PDF, and the failing
        // sub dir keeps only broken.pdf.
        QCOMPARE(entries(work.filePath("out")), QStringList());
        QCOMPARE(entries(work.filePath("in two")),
                 (QStringList{"-Grüße \"x\".pdf", "-Grüße \"x\".ps", "notes.pdf"}));
        QCOMPARE(entries(work.filePath("in.one/sub dir")), QStringList{"broken.pdf"});
    }
    // Afterwards the window is idle again, with no override cursor left pushed.
    QVERIFY(!window.activity().is(Activity::Converting));
    QCOMPARE(ui.convertButton->text(), MainWindow::kStartCaption);
    QCOMPARE(window.mousePointer(), pointer::Default);
    QVERIFY(!QApplication::overrideCursor());
}

// With neither option the result is a bare name, so it is written relative to the process's
// current folder. The work folder is made current so that a.ps lands there and not in the in
// folder named by the text.
void TestBatchRun::neitherOptionWritesBesideTheWorkingFolder() {
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("in"));
    QVERIFY(QFile::copy(pdf("plain.pdf"), work.filePath("in/a.pdf")));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    WindowFixture fixture;
    fixture.layConverter();
    MainWindow& window = fixture.load();
    const Controls ui = fixture.controls();
    choose(ui, SaveTarget::BareName);
    ui.outputFolderEdit->setText(work.filePath("in"));
    window.addFiles({work.filePath("in/a.pdf")});
    fixture.dialogs.clear();
    ui.convertButton->click();
    // The old current folder is restored before QVERIFY, which returns on failure, so later tests
    // never run from the temporary folder.
    const bool ended = waitUntilIdle(window, kPatience);
    QDir::setCurrent(previous);
    QVERIFY(ended);
    QCOMPARE(fixture.dialogs.messageTexts(), QStringList{kDone});
    QCOMPARE(entries(work.path()), (QStringList{"a.ps", "in"}));
}

void TestBatchRun::progressMessagesAndEnd() {
    QTemporaryDir work;
    QStringList names{"one.pdf", "two words.pdf", "three.pdf", "four.pdf"};
    WindowFixture fixture;
    // Four one-page files with asking on give four moments in mid-run at which to sample the
    // window.
    MainWindow& window = loadAskingForEveryPassword(fixture);
    const Controls ui = fixture.controls();
    QVERIFY(queuePlainCopies(window, work, names));
    fixture.dialogs.clear();
    QList<Seen> seen;
    // Runs while each box is open and before it is answered, so each snapshot is the window as
    // that file starts.
    fixture.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        seen.append({box.kind, box.text, ui.progressBar->percent(), ui.progressBar->caption(),
                     window.mousePointer(), window.activity().is(Activity::Converting),
                     ui.convertButton->text()});
    };

    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window, kPatience));

    // Four prompts plus the end box, with no failure box in between.
    QCOMPARE(seen.size(), 5);
    // For example, i = 2 is c's third prompt after two of four files ended, giving 2 × 25 = 50.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(seen[i].kind, QStringLiteral("input"));
        QCOMPARE(seen[i].box, passwordPrompt(work.filePath(names[i])));
        // The bar counts the files that have ended, each one page.
        QCOMPARE(seen[i].percent, i * 25.0);
        // The caption names the current file by its file name, without the folder.
        QCOMPARE(seen[i].caption, "Processing: " + names[i]);
        QCOMPARE(seen[i].pointer, pointer::Hourglass);
        QVERIFY(seen[i].converting);
        QCOMPARE(seen[i].button, MainWindow::kStopCaption);
    }
    // "Done." comes after the reset, once the run has let go of the window.
    QCOMPARE(seen[4].kind, QStringLiteral("message"));
    QCOMPARE(seen[4].box, kDone);
    // A percent of 0 and the default caption show the bar was reset before the end box.
    QCOMPARE(seen[4].percent, 0.0);
    QCOMPARE(seen[4].caption, QStringLiteral("Progress Bar"));
    QCOMPARE(seen[4].pointer, pointer::Default);
    QVERIFY(!seen[4].converting);
    QCOMPARE(seen[4].button, MainWindow::kStartCaption);
    QCOMPARE(fixture.dialogs.messageTexts(), QStringList{kDone});
    // completeBaseName drops only the last suffix, so two words.pdf is expected as two words.ps.
    for (const QString& name : names)
        QCOMPARE(postScriptPageCount(work.filePath(QFileInfo(name).completeBaseName() + ".ps")), 1);
}

// While a run goes on the button stops it: the file whose turn it is and every later one are
// left alone, and the end box counts what was done. The next click starts a whole new run.
void TestBatchRun::clickDuringARunStopsIt() {
    QTemporaryDir work;
    WindowFixture fixture;
    MainWindow& window = loadAskingForEveryPassword(fixture);
    const Controls ui = fixture.controls();
    QVERIFY(queuePlainCopies(window, work, {"a.pdf", "b.pdf", "c.pdf"}));
    fixture.dialogs.clear();
    int inputs = 0;
    // The click lands while b.pdf's prompt is open: a.pdf is done and b.pdf is the file whose turn
    // it is.
    fixture.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        if (box.kind == QLatin1String("input") && ++inputs == 2)
            ui.convertButton->click();
    };

    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window, kPatience));

    QCOMPARE(inputTexts(fixture.dialogs), (QStringList{passwordPrompt(work.filePath("a.pdf")),
                                                       passwordPrompt(work.filePath("b.pdf"))}));
    // Only a.pdf counts; b.pdf is left alone even though its prompt was shown.
    QCOMPARE(fixture.dialogs.messageTexts(),
             QStringList{QStringLiteral("Stopped. 1 of 3 files converted.")});
    QCOMPARE(entries(work.path()), (QStringList{"a.pdf", "a.ps", "b.pdf", "c.pdf"}));
    // No pdftops child remains after the stop.
    QVERIFY(childrenRunning(QStringLiteral("pdftops")).isEmpty());
    QCOMPARE(ui.convertButton->text(), MainWindow::kStartCaption);
    QCOMPARE(ui.progressBar->percent(), 0.0);
    QVERIFY(!QApplication::overrideCursor());

    fixture.dialogs.clear();
    // The second click starts from the first row again, not from b.pdf, so all three prompts
    // appear.
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window, kPatience));
    QCOMPARE(inputTexts(fixture.dialogs).size(), 3);
    QCOMPARE(fixture.dialogs.messageTexts(), QStringList{kDone});
    QCOMPARE(entries(work.path()),
             (QStringList{"a.pdf", "a.ps", "b.pdf", "b.ps", "c.pdf", "c.ps"}));
}

// The save options, the folder text and the password check box count as they stood at Start:
// a change during the run waits for the next one.
void TestBatchRun::optionsAreReadOnceAtStart() {
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("in") && QDir(work.path()).mkdir("out") &&
            QDir(work.path()).mkdir("other"));
    WindowFixture fixture;
    fixture.layConverter();
    MainWindow& window = fixture.load();
    const Controls ui = fixture.controls();
    choose(ui, SaveTarget::OutputFolder);
    ui.outputFolderEdit->setText(work.filePath("out"));
    ui.askPasswordCheck->setChecked(true);
    for (const QString& name : {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}) {
        QVERIFY(QFile::copy(pdf("plain.pdf"), work.filePath("in/" + name)));
        window.addFiles({work.filePath("in/" + name)});
    }
    fixture.dialogs.clear();
    // At the first prompt, while the box is still checked, the hook switches to beside-source,
    // unchecks asking and changes the folder text; the isChecked guard makes it act only once.
    fixture.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        if (box.kind == QLatin1String("input") && ui.askPasswordCheck->isChecked()) {
            ui.saveBesideSourceOption->click();
            ui.askPasswordCheck->click();
            ui.outputFolderEdit->setText(work.filePath("other"));
        }
    };

    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window, kPatience));
    // The click did reach the check box; only the running run ignored it.
    QVERIFY(!ui.askPasswordCheck->isChecked());
    // Both files still prompted and wrote into out, so the run used the values read at Start.
    QCOMPARE(inputTexts(fixture.dialogs).size(), 2);
    QCOMPARE(fixture.dialogs.messageTexts(), QStringList{kDone});
    QCOMPARE(entries(work.filePath("out")), (QStringList{"a.ps", "b.ps"}));
    QCOMPARE(entries(work.filePath("in")), (QStringList{"a.pdf", "b.pdf"}));

    // The next run goes by the changed choices.
    fixture.dialogs.clear();
    // The second run reads the changed choices: no prompts, outputs beside the sources in in, and
    // other left untouched.
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window, kPatience));
    QVERIFY(inputTexts(fixture.dialogs).isEmpty());
    QCOMPARE(fixture.dialogs.messageTexts(), QStringList{kDone});
    QCOMPARE(entries(work.filePath("in")), (QStringList{"a.pdf", "a.ps", "b.pdf", "b.ps"}));
    QCOMPARE(entries(work.filePath("other")), QStringList());
}

// The adders stay usable during a run, but the run keeps the list it started with.
void TestBatchRun::rowsAddedDuringARun() {
    QTemporaryDir work;
    WindowFixture fixture;
    MainWindow& window = loadAskingForEveryPassword(fixture);
    const Controls ui = fixture.controls();
    for (const QString& name :
         {QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("late.pdf")})
        QVERIFY(QFile::copy(pdf("plain.pdf"), work.filePath(name)));
    window.addFiles({work.filePath("a.pdf")});
    window.addFiles({work.filePath("b.pdf")});
    fixture.dialogs.clear();
    QList<double> percents;
    // At the first prompt, Add Files is clicked while the run is going on.
    fixture.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        if (box.kind != QLatin1String("input"))
            return;
        percents.append(ui.progressBar->percent());
        if (percents.size() == 1)
            ui.addFilesButton->click();
    };
    // Queued before the run, so the file dialog raised by that mid-run click answers with
    // late.pdf.
    fixture.dialogs.fileAnswers.enqueue({work.filePath("late.pdf")});

    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window, kPatience));

    // late.pdf becomes a row, yet only a.pdf and b.pdf were prompted and converted.
    QCOMPARE(rowsOf(window), (QStringList{work.filePath("a.pdf"), work.filePath("b.pdf"),
                                          work.filePath("late.pdf")}));
    // The bar stays based on the two rows present at Start: 0 before a.pdf and 50 after it.
    // Counting three rows would have given about 33.3.
    QCOMPARE(percents, (QList<double>{0.0, 50.0}));
    QCOMPARE(inputTexts(fixture.dialogs), (QStringList{passwordPrompt(work.filePath("a.pdf")),
                                                       passwordPrompt(work.filePath("b.pdf"))}));
    QVERIFY(QFile::exists(work.filePath("a.ps")));
    QVERIFY(QFile::exists(work.filePath("b.ps")));
    QVERIFY(!QFile::exists(work.filePath("late.ps")));
    QCOMPARE(fixture.dialogs.messageTexts(), QStringList{kDone});
}

// Clear List, Delete and a double-click do nothing while a run goes on; every listed file is
// converted exactly once. Once the run is over, the same gestures work again.
void TestBatchRun::listCannotBeEmptiedDuringARun() {
    QTemporaryDir work;
    WindowFixture fixture;
    MainWindow& window = loadAskingForEveryPassword(fixture);
    // Shown so that the list is laid out and visualRect gives a point the double-click can hit.
    window.show();
    const Controls ui = fixture.controls();
    QVERIFY(queuePlainCopies(window, work, {"a.pdf", "b.pdf", "c.pdf"}));
    const QStringList listed = rowsOf(window);
    fixture.dialogs.clear();
    QList<QStringList> rowsWhileAsked;
    fixture.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        if (box.kind != QLatin1String("input"))
            return;
        // Every gesture that could remove rows is tried at each prompt: Clear List, Delete on a
        // selection, and a double-click on the second row.
        ui.clearButton->click();
        ui.fileList->select(1);
        QTest::keyClick(ui.fileList, Qt::Key_Delete);
        ui.fileList->select(2);
        QTest::mouseDClick(ui.fileList->viewport(), Qt::LeftButton, {},
                           ui.fileList->visualRect(ui.fileList->rows()->index(1, 0)).center());
        rowsWhileAsked.append(rowsOf(window));
    };

    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window, kPatience));

    // One snapshot per prompt, each equal to the full list taken before the run.
    QCOMPARE(rowsWhileAsked, (QList<QStringList>{listed, listed, listed}));
    QCOMPARE(rowsOf(window), listed);
    QStringList prompts;
    for (const QString& source : listed)
        prompts.append(passwordPrompt(source));
    QCOMPARE(inputTexts(fixture.dialogs), prompts);
    QCOMPARE(fixture.dialogs.messageTexts(), QStringList{kDone});
    // No Application Error box appeared, so the blocked gestures were ignored without an error.
    QVERIFY(reportTexts(fixture.dialogs).isEmpty());
    QCOMPARE(entries(work.path()),
             (QStringList{"a.pdf", "a.ps", "b.pdf", "b.ps", "c.pdf", "c.ps"}));
    QCOMPARE(ui.progressBar->percent(), 0.0);

    // After the run the same gestures work. select(1) and Delete drop a.pdf, leaving
    // listed.mid(1), and the double-click at model row 1 drops c.pdf, leaving only b.pdf.
    ui.fileList->select(1);
    QTest::keyClick(ui.fileList, Qt::Key_Delete);
    QCOMPARE(rowsOf(window), listed.mid(1));
    ui.fileList->select(2);
    QTest::mouseDClick(ui.fileList->viewport(), Qt::LeftButton, {},
                       ui.fileList->visualRect(ui.fileList->rows()->index(1, 0)).center());
    QCOMPARE(rowsOf(window), listed.mid(1, 1));
    ui.clearButton->click();
    QCOMPARE(rowsOf(window), QStringList());
}

// Eight rows, one closed and one destroyed at each of four moments, named for example "destroyed
// at the end box".
void TestBatchRun::closingTheWindowStopsTheRun_data() {
    QTest::addColumn<QString>("when"); // "converting", or the box that is open
    QTest::addColumn<bool>("destroy"); // else only closed
    for (const char* when : {"converting", "password box", "failure box", "end box"}) {
        const QString at = QLatin1String(when) == QLatin1String("converting")
                               ? QStringLiteral(" while converting")
                               : QStringLiteral(" at the ") + QLatin1String(when);
        QTest::newRow(qPrintable("closed" + at)) << QString::fromLatin1(when) << false;
        QTest::newRow(qPrintable("destroyed" + at)) << QString::fromLatin1(when) << true;
    }
}

// The program ends in the middle of a run: the converter is ended and reaped, nothing half
// written stays behind, no further box follows and no later file starts. A PDF of twenty thousand
// pages stands first in the list, so its conversion lasts long enough to be ended.
void TestBatchRun::closingTheWindowStopsTheRun() {
    QFETCH(QString, when);
    QFETCH(bool, destroy);
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("out"));
    const QString waiting = work.filePath("waiting.pdf");
    QVERIFY(QFile::copy(pdf("long.pdf"), waiting));
    QVERIFY(QFile::copy(pdf("text.pdf"), work.filePath("bad.pdf")));
    QVERIFY(QFile::copy(pdf("plain.pdf"), work.filePath("next.pdf")));
    // By default long.pdf comes first and next.pdf after it; next.pdf must never start.
    QStringList rows{waiting, work.filePath("next.pdf")};
    QStringList boxes; // the boxes shown up to the end, in order
    QStringList left;  // what the output folder holds afterwards
    // bad.pdf goes first, so its failure box is the first box and the end happens there.
    if (when == QLatin1String("failure box")) {
        rows.prepend(work.filePath("bad.pdf"));
        boxes = QStringList{failureText(work.filePath("bad.pdf"))};
    } else if (when == QLatin1String("end box")) {
        // Only next.pdf is queued, so it finishes, next.ps stays, and Done. is the one box.
        rows = QStringList{work.filePath("next.pdf")};
        boxes = QStringList{kDone};
        left = QStringList{"next.ps"};
    } else if (when == QLatin1String("password box")) {
        // With asking on, the first box is the long file's prompt.
        boxes = QStringList{passwordPrompt(waiting)};
    }

    WindowFixture fixture;
    fixture.layConverter();
    MainWindow& window = fixture.load();
    window.show();
    const Controls ui = fixture.controls();
    choose(ui, SaveTarget::OutputFolder);
    ui.outputFolderEdit->setText(work.filePath("out"));
    ui.askPasswordCheck->setChecked(when == QLatin1String("password box"));
    window.addFiles(rows);
    fixture.dialogs.clear();
    bool ended = false;
    // Either destroys the window through the fixture or only closes it. ended makes the hook act
    // once and lets the box cases wait for it.
    const auto end = [&] {
        if (destroy)
            fixture.destroy();
        else
            fixture.window().close();
        ended = true;
    };
    if (when != QLatin1String("converting")) {
        // Ends at the first box of any kind, so boxes expects that box alone.
        fixture.dialogs.whileShown = [&](const ScriptedDialogs::Shown&) {
            if (!ended)
                end();
        };
    }

    ui.convertButton->click();
    if (when == QLatin1String("converting")) {
        QList<pid_t> converters;
        // The list is assigned inside the predicate, so the converter's pid is kept once it
        // appears.
        QVERIFY(QTest::qWaitFor(
            [&] { return !(converters = childrenRunning(QStringLiteral("pdftops"))).isEmpty(); },
            kPatience));
        QCOMPARE(converters.size(), 1);
        // Nothing under any name: the one being written (and the next, made while it
        // converts) have none yet.
        QCOMPARE(entries(work.filePath("out")), QStringList());
        QVERIFY(unnamedFilesOpenIn(work.filePath("out")) >= 1);
        end();
        // Ended by its lane within moments; nothing waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(isGone(converters.constFirst()), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(entries(work.filePath("out")), QStringList(), 5000);
    } else {
        QVERIFY(QTest::qWaitFor([&] { return ended; }, kPatience));
    }
    // After a plain close the window still exists to be asked: it reports closing and no run.
    if (!destroy) {
        QVERIFY(window.isClosing());
        QVERIFY(!window.runPresenter().isRunning());
    }

    QVERIFY(letAnotherProgramEnd());
    QVERIFY(childrenRunning(QStringLiteral("pdftops")).isEmpty());
    // out keeps next.ps only in the end-box case; in every other case it is empty, with no partial
    // result from the long file.
    QCOMPARE(entries(work.filePath("out")), left);
    QStringList shown;
    // Every box of any kind, in order, must equal boxes, so no box followed the end.
    for (const ScriptedDialogs::Shown& box : std::as_const(fixture.dialogs.shown))
        shown.append(box.text);
    QCOMPARE(shown, boxes);
    // No override cursor is left, even though the run was cut short.
    QVERIFY(!QApplication::overrideCursor());
}

// QTEST_MAIN creates the application object the widgets need and runs every test slot.
QTEST_MAIN(TestBatchRun)
#include "tst_batchrun.moc"
