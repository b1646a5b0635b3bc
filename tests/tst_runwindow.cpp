/*
 * Drives the main window end to end, mostly with the real pdftops converter laid out by
 * WindowFixture. The cases stop a run by button or Esc, check the boxes and summaries shown for
 * failed and skipped files, check that stored settings reach a run, act on the list while a run or
 * folder search is busy, and close, destroy or signal the process mid-work. Each test makes its
 * own fixture and output folder, starts with the Convert button and waits with waitUntilIdle
 * before reading what ScriptedDialogs recorded. The PDFs made in initTestCase are shared; a tree
 * of 200,000 folders is built on first use, kept across data rows and removed in cleanupTestCase.
 */
#include "app/ProgressBar.h"
#include "app/RunPresenter.h"
#include "base/QuitSignals.h"
#include "convert/ConverterArguments.h"
#include "filelist/FileListView.h"
#include "support/PdfMaker.h"
#include "support/Processes.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <memory>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The check box text every failure box must carry.
const QString kDontShow = QStringLiteral("Don't show this again during this run");

// Waits until a converter writes into `folder`, into a file that has no name there yet.
bool converterIsWriting(const QString& folder) {
    // Returns false when no writer shows up within 60 s, which the callers turn into a failed
    // check.
    return QTest::qWaitFor([&] { return convertersWritingInto(folder) > 0; }, 60000);
}

// A window that saves into `out` with the real converter beside it.
MainWindow& loadConvertingInto(WindowFixture& fx, const QString& out) {
    fx.layConverter();
    return fx.loadSavingTo(out);
}

// `count` folders, `width` to a level, each with a PDF-named file only in the last one.
bool makeWideTree(const QString& root, int count) {
    // Raw bytes from encodeName, so mkdir gets each name as the file system stores it.
    const QByteArray base = QFile::encodeName(root);
    for (int i = 0; i < count; ++i) {
        // Folders go a thousand to an outer folder: i = 1234 lands in 1/1234, and the outer folder
        // is made only when i is a multiple of 1000.
        const QByteArray outer = base + "/" + QByteArray::number(i / 1000);
        // mkdir fails on a name that already exists, so root must not hold these names yet.
        if (i % 1000 == 0 && ::mkdir(outer.constData(), 0755) != 0)
            return false;
        if (::mkdir((outer + "/" + QByteArray::number(i)).constData(), 0755) != 0)
            return false;
    }
    // For a count of 200000 this is 199/199999/last.pdf, the only file in the tree, in the last
    // folder made.
    QFile last(root + QStringLiteral("/%1/%2/last.pdf").arg((count - 1) / 1000).arg(count - 1));
    // Opening for writing creates the file empty; the search only needs its name.
    return last.open(QIODevice::WriteOnly);
}

} // namespace

class TestRunWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void stopByTheButton();
    void stopByEscape();
    void summaryWithoutClicks_data();
    void summaryWithoutClicks();
    void storedOptionsReachTheRunAndSkippedFilesAreSummed();
    void subFoldersKeptForAnAddedFolderOnly();
    void notificationWhenTheWindowIsAway_data();
    void notificationWhenTheWindowIsAway();
    void addFolderDuringARunThenDeleteAndClear();
    void closeDuringASearchOfManyFolders_data();
    void closeDuringASearchOfManyFolders();
    void closeDuringARunLeavesNothing();
    void severalAtOnceTellInListOrder();
    void storedTimeLimitEndsAConverterThatHangs();
    void quitSignalDuringARun_data();
    void quitSignalDuringARun();
    void cleanupTestCase();

private:
    // Made by the first data row of closeDuringASearchOfManyFolders and reused by the second; null
    // if that test never ran.
    std::unique_ptr<QTemporaryDir> m_wideTree;
    QString pdf(const QString& name) const { return m_pdfs.filePath(name); }
    QTemporaryDir m_pdfs;
};

void TestRunWindow::initTestCase() {
    QVERIFY(m_pdfs.isValid());
    QVERIFY(makePdf(pdf("plain.pdf"), 1));
    // The truncated copy fails in the converter with a trailer error, which summaryWithoutClicks
    // expects in its details.
    QVERIFY(makeTruncatedCopy(pdf("plain.pdf"), pdf("corrupt.pdf")));
    // Built from plain.pdf with a count of 20000, so its conversion lasts long enough to be
    // interrupted mid-file.
    QVERIFY(makeRepeatedPdf(pdf("plain.pdf"), pdf("long.pdf"), 20000));
}

void TestRunWindow::stopByTheButton() {
    WindowFixture fx;
    QTemporaryDir out;
    MainWindow& window = loadConvertingInto(fx, out.path());
    Controls ui = fx.controls();
    // Three files, so the stop lands on the middle one and the summary reads 1 of 3.
    window.addFiles({pdf("plain.pdf"), pdf("long.pdf"), pdf("plain.pdf")});
    QCOMPARE(ui.convertButton->text(), MainWindow::kStartCaption);
    ui.convertButton->click();
    QCOMPARE(ui.convertButton->text(), MainWindow::kStopCaption);
    // The first file is done and the long one under way.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out.filePath("plain.ps")), 60000);
    QVERIFY(converterIsWriting(out.path()));
    // The same button now reads Stop.
    ui.convertButton->click();
    // The converter is gone and its output removed within moments; the press does not wait.
    QTRY_VERIFY_WITH_TIMEOUT(childrenRunning(QStringLiteral("pdftops")).isEmpty(), 5000);
    // Only the first result stays: the partial long.ps is removed and the third file never starts.
    QTRY_COMPARE_WITH_TIMEOUT(entries(out.path()), QStringList{"plain.ps"}, 5000);
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(fx.dialogs.messageTexts(), QStringList{"Stopped. 1 of 3 files converted."});
    // Stopping leaves the list as it was, the duplicate row included.
    QCOMPARE(rowsOf(window), (QStringList{pdf("plain.pdf"), pdf("long.pdf"), pdf("plain.pdf")}));
    QCOMPARE(ui.convertButton->text(), MainWindow::kStartCaption);
    QCOMPARE(ui.progressBar->caption(), QStringLiteral("Progress Bar"));
    // Both cursors are restored: the window's own pointer is back at 0 and no override cursor is
    // left on the application.
    QCOMPARE(window.mousePointer(), 0);
    QVERIFY(!QApplication::overrideCursor());
}

void TestRunWindow::stopByEscape() {
    WindowFixture fx;
    QTemporaryDir out;
    MainWindow& window = loadConvertingInto(fx, out.path());
    Controls ui = fx.controls();
    window.show();
    window.activateWindow();
    // Key clicks need an active window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.addFiles({pdf("long.pdf"), pdf("plain.pdf")});
    // Esc while idle does nothing.
    QTest::keyClick(ui.fileList, Qt::Key_Escape);
    QVERIFY(fx.dialogs.shown.isEmpty());
    ui.convertButton->click();
    QVERIFY(converterIsWriting(out.path()));
    // From whichever control has the focus.
    ui.outputFolderEdit->setFocus();
    QTest::keyClick(ui.outputFolderEdit, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(childrenRunning(QStringLiteral("pdftops")).isEmpty(), 5000);
    QVERIFY(waitUntilIdle(window));
    // Esc came while the first, long file was converting, so nothing was converted.
    QCOMPARE(fx.dialogs.messageTexts(), QStringList{"Stopped. 0 of 2 files converted."});
    QVERIFY(entries(out.path()).isEmpty());
    QCOMPARE(rowsOf(window).size(), 2);
}

void TestRunWindow::summaryWithoutClicks_data() {
    QTest::addColumn<QList<bool>>("ticks");
    // Each tick answers one failure box's check box in turn, and once one is ticked the later
    // failures show no box. Four sources give three failures (indexes 0, 2 and 3), so a tick at
    // the second box shows two boxes, and no tick or a tick at the last shows all three.
    QTest::addColumn<int>("failureBoxes");
    // Whatever was shown, the details list every failure: the converter said more about the
    // broken files than their boxes did.
    QTest::newRow("never ticked") << QList<bool>{false, false, false} << 3;
    QTest::newRow("ticked at the first") << QList<bool>{true} << 1;
    QTest::newRow("ticked at the second") << QList<bool>{false, true} << 2;
    QTest::newRow("ticked at the last") << QList<bool>{false, false, true} << 3;
}

void TestRunWindow::summaryWithoutClicks() {
    QFETCH(QList<bool>, ticks);
    QFETCH(int, failureBoxes);
    WindowFixture fx;
    QTemporaryDir out;
    MainWindow& window = loadConvertingInto(fx, out.path());
    Controls ui = fx.controls();
    for (bool tick : ticks)
        fx.dialogs.checkBoxAnswers.enqueue(tick);
    // The missing file is named inside the output folder, where nothing creates it; corrupt.pdf is
    // listed twice and counts as two failures.
    const QStringList sources{pdf("corrupt.pdf"), pdf("plain.pdf"), out.filePath("missing.pdf"),
                              pdf("corrupt.pdf")};
    window.addFiles(sources);
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));

    const QList<ScriptedDialogs::Shown> boxes = fx.dialogs.messages();
    // Plus one for the final Done box.
    QCOMPARE(boxes.size(), failureBoxes + 1);
    const QStringList failed{sources[0], sources[2], sources[3]};
    // A file that is not there says so; the converter's failures keep their old words.
    const QStringList reasons{kNoPasswordReason,
                              QStringLiteral("The file does not exist (any more)."),
                              kNoPasswordReason};
    // Only the boxes actually shown are checked, in the list order of their failures.
    for (int i = 0; i < failureBoxes; ++i) {
        QCOMPARE(boxes[i].text, noResultMessage(failed[i], reasons[i]));
        QCOMPARE(boxes[i].checkBox, kDontShow);
        QCOMPARE(boxes[i].caption, QStringLiteral("Orvane"));
    }
    const ScriptedDialogs::Shown done = boxes.last();
    QCOMPARE(done.text, QStringLiteral("Done."));
    QVERIFY(done.checkBox.isEmpty());
    // Every file without a result, those shown before the tick too, in list order, each with
    // what its converter said.
    const QStringList said{
        QStringLiteral("\n    pdftops said: Syntax Error: Couldn't find trailer dictionary"),
        QString(),
        QStringLiteral("\n    pdftops said: Syntax Error: Couldn't find trailer dictionary")};
    QString expected;
    // Each failure entry gives the path, the indented reason, and then the converter's words where
    // it said any; the missing file has none.
    for (int i = 0; i < failed.size(); ++i)
        expected += failed[i] + QStringLiteral("\n    ") + reasons[i] + said[i] + QLatin1Char('\n');
    // One of four: only plain.pdf converts.
    expected += QStringLiteral("\n1 of 4 files converted.");
    expected += QStringLiteral("\n\nThe failed rows can be converted again from the list's menu "
                               "(right-click the list: Convert Failed Again).");
    QCOMPARE(done.details, expected);
}

// The options stored by the dialog count from the next run; a run that skips files says which
// ones in the details of its end box and shows no failure for them.
void TestRunWindow::storedOptionsReachTheRunAndSkippedFilesAreSummed() {
    WindowFixture fx;
    // One converter at a time, level 3 PostScript, and results that already exist and are newer
    // than their PDF are skipped.
    fx.writeSettingsFile("[Orvane]\nJobs=1\nPostScriptLevel=3\nExistingResults=skip\n");
    QTemporaryDir out;
    MainWindow& window = loadConvertingInto(fx, out.path());
    Controls ui = fx.controls();
    QStringList sources;
    for (const QString name : {"a.pdf", "b.pdf"}) {
        QVERIFY(QFile::copy(pdf("plain.pdf"), out.filePath(name)));
        QFile source(out.filePath(name));
        QVERIFY(source.open(QIODevice::ReadWrite));
        // Backdated 100 s, so the results the first run writes are newer than their sources.
        QVERIFY(source.setFileTime(QDateTime::currentDateTime().addSecs(-100),
                                   QFileDevice::FileModificationTime));
        sources.append(out.filePath(name));
    }
    window.addFiles(sources);
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));
    // The first run finds no results, converts both and shows a Done box with no details.
    QCOMPARE(fx.dialogs.messages().size(), 1);
    QCOMPARE(fx.dialogs.messages().last().text, QStringLiteral("Done."));
    QVERIFY(fx.dialogs.messages().last().details.isEmpty());
    QFile result(out.filePath("a.ps"));
    QVERIFY(result.open(QIODevice::ReadOnly));
    // The stored level shows in the written header.
    QVERIFY(result.readAll().contains("\n%%LanguageLevel: 3\n"));

    // The same list again: both results now exist and are newer, so both are skipped and no
    // failure box shows.
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(fx.dialogs.messages().size(), 2);
    const ScriptedDialogs::Shown done = fx.dialogs.messages().last();
    QCOMPARE(done.text, QStringLiteral("Done."));
    QCOMPARE(done.details, QStringLiteral("Skipped, as their results are newer than the PDF:\n") +
                               sources.join(QLatin1Char('\n')) +
                               QStringLiteral("\n\n0 of 2 files converted, 2 skipped."));
}

// Files from "Add All" keep their place in the tree; a file added by itself lands flat.
void TestRunWindow::subFoldersKeptForAnAddedFolderOnly() {
    WindowFixture fx;
    // Two converters at once, with subfolders kept.
    fx.writeSettingsFile("[Orvane]\nJobs=2\nKeepSubFolders=1\n");
    QTemporaryDir in;
    QTemporaryDir out;
    QVERIFY(QDir().mkpath(in.filePath("a/b")));
    QVERIFY(QFile::copy(pdf("plain.pdf"), in.filePath("top.pdf")));
    QVERIFY(QFile::copy(pdf("plain.pdf"), in.filePath("a/b/x.pdf")));
    QTemporaryDir loose;
    QVERIFY(QFile::copy(pdf("plain.pdf"), loose.filePath("alone.pdf")));
    MainWindow& window = loadConvertingInto(fx, out.path());
    Controls ui = fx.controls();
    // Add All asks twice, answered in order: the extension, then the folder.
    fx.dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
    fx.dialogs.folderAnswers.enqueue(in.path());
    ui.addFolderButton->click();
    QVERIFY(waitUntilIdle(window));
    // Added on its own from another folder, so its result lands at the top of out.
    window.addFiles({loose.filePath("alone.pdf")});
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(fx.dialogs.messages().size(), 1);
    QCOMPARE(fx.dialogs.messages().last().text, QStringLiteral("Done."));
    QStringList results;
    QDirIterator it(out.path(), {"*.ps"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        results.append(QDir(out.path()).relativeFilePath(it.next()));
    results.sort();
    // x.pdf keeps its a/b path under out; alone.pdf does not.
    QCOMPARE(results, (QStringList{"a/b/x.ps", "alone.ps", "top.ps"}));
}

void TestRunWindow::notificationWhenTheWindowIsAway_data() {
    QTest::addColumn<bool>("active");
    // after is how long a run must last before it may notify: 0 makes any run long enough, and
    // 60000 makes a quick run too short. The text counts 1 of 2, since corrupt.pdf fails.
    QTest::addColumn<qint64>("after");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("away, long run")
        << false << qint64(0) << QStringList{"Orvane: Done. 1 of 2 files converted."};
    QTest::newRow("away, short run") << false << qint64(60000) << QStringList{};
    QTest::newRow("watched, long run") << true << qint64(0) << QStringList{};
}

void TestRunWindow::notificationWhenTheWindowIsAway() {
    QFETCH(bool, active);
    QFETCH(qint64, after);
    QFETCH(QStringList, expected);
    WindowFixture fx;
    QTemporaryDir out;
    MainWindow& window = loadConvertingInto(fx, out.path());
    window.runPresenter().setNotifyAfter(after);
    // Only the watched row shows and activates the window; in the other rows it stays hidden and
    // counts as away.
    if (active) {
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    window.addFiles({pdf("plain.pdf"), pdf("corrupt.pdf")});
    fx.controls().convertButton->click();
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(fx.dialogs.notifications, expected);
}

void TestRunWindow::addFolderDuringARunThenDeleteAndClear() {
    WindowFixture fx;
    QTemporaryDir out;
    QTemporaryDir more;
    MainWindow& window = loadConvertingInto(fx, out.path());
    Controls ui = fx.controls();
    // Asks for a password per file, so the run pauses at a box for each file, and whileShown acts
    // there.
    ui.askPasswordCheck->setChecked(true);
    QTemporaryDir in;
    QStringList listed;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"}) {
        QVERIFY(QFile::copy(pdf("plain.pdf"), in.filePath(name)));
        listed.append(in.filePath(name));
    }
    for (const char* name : {"e.pdf", "f.pdf"})
        QVERIFY(QFile::copy(pdf("plain.pdf"), more.filePath(name)));
    window.addFiles(listed);

    int passwordBoxes = 0;
    QStringList pointers;
    // Runs while each box is up, that is, with the run paused in the middle.
    fx.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        if (box.caption != QLatin1String("Input Password"))
            return;
        ++passwordBoxes;
        if (passwordBoxes == 1) {
            // Add All, answered "pdf" and the folder, while the run waits for a password.
            fx.dialogs.inputAnswers.prepend(QStringLiteral("pdf"));
            fx.dialogs.folderAnswers.enqueue(more.path());
            // Add All during the run adds e.pdf and f.pdf to the list; they do not join the run.
            ui.addFolderButton->click();
        }
        // Delete and Clear are tried at every box; while the run is busy neither may remove a row,
        // as the counts below show.
        ui.fileList->select(1);
        QTest::keyClick(ui.fileList, Qt::Key_Delete);
        ui.clearButton->click();
        // The window's pointer at each box, expected to be the same value all four times.
        pointers.append(QString::number(window.mousePointer()));
    };
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));

    // One box per file the run started with; the two added files raise none.
    QCOMPARE(passwordBoxes, 4);
    QCOMPARE(pointers, QStringList(4, QStringLiteral("11")));
    // The run converted the four files it started with, each once; the added rows stay.
    QCOMPARE(entries(out.path()), (QStringList{"a.ps", "b.ps", "c.ps", "d.ps"}));
    QStringList rows = rowsOf(window);
    QCOMPARE(rows.mid(0, 4), listed);
    // The four run files plus e.pdf and f.pdf.
    QCOMPARE(rows.size(), 6);
    QCOMPARE(fx.dialogs.messageTexts(), QStringList{"Done."});
    // Idle again: removing works.
    QCOMPARE(window.mousePointer(), 0);
    ui.fileList->select(1);
    QTest::keyClick(ui.fileList, Qt::Key_Delete);
    // Delete now removes one row.
    QCOMPARE(rowsOf(window).size(), 5);
    ui.clearButton->click();
    QVERIFY(rowsOf(window).isEmpty());
}

void TestRunWindow::closeDuringASearchOfManyFolders_data() {
    // Two ways to start the same long folder search.
    QTest::addColumn<bool>("dropped");
    QTest::newRow("Add All") << false;
    QTest::newRow("dropped folder") << true;
}

void TestRunWindow::closeDuringASearchOfManyFolders() {
    QFETCH(bool, dropped);
    // Built once for both rows.
    if (!m_wideTree) {
        // On tmpfs where there is one: two hundred thousand folders are made and gone in seconds.
        const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm")
                                 : QDir::tempPath();
        m_wideTree = std::make_unique<QTemporaryDir>(base + QStringLiteral("/orvane-wide-XXXXXX"));
        // Kept so the second row can reuse it; cleanupTestCase removes it.
        m_wideTree->setAutoRemove(false);
        QVERIFY(m_wideTree->isValid());
        QVERIFY(makeWideTree(m_wideTree->path(), 200000));
    }
    const QTemporaryDir& tree = *m_wideTree;
    WindowFixture fx;
    MainWindow& window = fx.load();
    Controls ui = fx.controls();
    // The search must add no row, since it is stopped before it reaches the one file.
    QSignalSpy rows(ui.fileList->model(), &QAbstractItemModel::rowsInserted);
    if (dropped) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(tree.path())});
        QWidget* target = ui.fileList->viewport();
        const QPoint middle = target->rect().center();
        // The drag enters before it drops, as a real drag does.
        QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // Checked at once: the search has started and is still going when the window closes.
        QVERIFY(window.activity().is(Activity::Dropping));
    } else {
        fx.dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
        fx.dialogs.folderAnswers.enqueue(tree.path());
        ui.addFolderButton->click();
        QVERIFY(window.activity().is(Activity::AddingFolder));
    }
    // Closed while the search runs; waitUntilIdle below returns once the search has stopped.
    window.close();
    QVERIFY(window.isClosing());
    // The search ends without reaching the one file at the end of the tree.
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(rows.size(), 0);
    fx.destroy();
}

void TestRunWindow::closeDuringARunLeavesNothing() {
    WindowFixture fx;
    QTemporaryDir out;
    MainWindow& window = loadConvertingInto(fx, out.path());
    window.addFiles({pdf("long.pdf"), pdf("plain.pdf")});
    fx.controls().convertButton->click();
    QVERIFY(converterIsWriting(out.path()));
    // Destroyed mid-file without a close; the checks that follow expect the converter gone, its
    // output removed, no box shown and the override cursor gone.
    fx.destroy();
    QTRY_VERIFY_WITH_TIMEOUT(childrenRunning(QStringLiteral("pdftops")).isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(entries(out.path()).isEmpty(), 5000);
    QVERIFY(fx.dialogs.messageTexts().isEmpty());
    QVERIFY(!QApplication::overrideCursor());
}

// Two converters: the long file listed first ends last, yet the messages and the details keep
// the list's order.
void TestRunWindow::severalAtOnceTellInListOrder() {
    WindowFixture fx;
    // Two converters at once: long.pdf starts first and is still converting when the others end.
    fx.writeSettingsFile("[Orvane]\nJobs=2\n");
    QTemporaryDir out;
    MainWindow& window = loadConvertingInto(fx, out.path());
    Controls ui = fx.controls();
    // Plain text under a .pdf name, a second file the converter fails on; it stays in out as a
    // source.
    QVERIFY(makeTextFile(out.filePath("broken.pdf"), "not a PDF\n"));
    const QStringList sources{pdf("long.pdf"), pdf("corrupt.pdf"), pdf("plain.pdf"),
                              out.filePath("broken.pdf")};
    window.addFiles(sources);
    QList<double> percents;
    // Records the bar at every box shown.
    fx.dialogs.whileShown = [&](const ScriptedDialogs::Shown&) {
        percents.append(ui.progressBar->percent());
    };
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));
    // Failures are told in list order, corrupt before broken, then Done.
    QCOMPARE(fx.dialogs.messageTexts(),
             (QStringList{noResultMessage(sources[1], kNoPasswordReason),
                          noResultMessage(sources[3], kNoPasswordReason), "Done."}));
    // Every file was done before the first message could be told.
    QCOMPARE(percents.first(), 100.0);
    // broken.pdf is the source itself; only long and plain have results.
    QCOMPARE(entries(out.path()), (QStringList{"broken.pdf", "long.ps", "plain.ps"}));
}

// A converter that never ends must not hold the run: the stored limit ends it, the run goes on.
void TestRunWindow::storedTimeLimitEndsAConverterThatHangs() {
    WindowFixture fx;
    // The stand-in runs sleep, which the sandbox would refuse it.
    fx.writeSettingsFile("[Orvane]\nJobs=1\nFileTimeLimit=1\nConverterSandbox=false\n");
    QTemporaryDir out;
    MainWindow& window = fx.load();
    Controls ui = fx.controls();
    ui.outputFolderEdit->setText(out.path());
    // A stand-in for a converter stuck on a file.
    QFile stuck(fx.programFolder() + QStringLiteral("/pdftops"));
    QVERIFY(stuck.open(QIODevice::WriteOnly));
    stuck.write("#!/bin/sh\nexec sleep 1000\n");
    stuck.close();
    // Only the owner may run it.
    QVERIFY(stuck.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    window.addFiles({pdf("plain.pdf"), pdf("corrupt.pdf")});
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));
    const QString reason =
        QStringLiteral("The converter took longer than the time limit of 1 second.");
    // Both files fail on the limit with the same reason, in list order, then Done.
    QCOMPARE(fx.dialogs.messageTexts(),
             (QStringList{noResultMessage(pdf("plain.pdf"), reason),
                          noResultMessage(pdf("corrupt.pdf"), reason), "Done."}));
    // The sleeping processes are ended, not left behind.
    QTRY_VERIFY_WITH_TIMEOUT(childrenRunning(QStringLiteral("sleep")).isEmpty(), 5000);
    QVERIFY(entries(out.path()).isEmpty());
}

void TestRunWindow::quitSignalDuringARun_data() {
    QTest::addColumn<int>("number");
    // Each row sends one of these to the test process itself.
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// `kill`, Ctrl+C or a logout in the middle of a run: the signal reaches the event loop instead of
// ending the process on the spot, and closing the window ends the converter and its output.
void TestRunWindow::quitSignalDuringARun() {
    QFETCH(int, number);
    WindowFixture fx;
    QTemporaryDir out;
    MainWindow& window = loadConvertingInto(fx, out.path());
    // Must exist before the kill; otherwise these signals would take their default action and end
    // the test process.
    QuitSignals quitSignals;
    QSignalSpy received(&quitSignals, &QuitSignals::received);
    // Closing the window on receipt is the step this test exercises.
    connect(&quitSignals, &QuitSignals::received, &window, [&] { window.close(); });
    window.addFiles({pdf("long.pdf"), pdf("plain.pdf")});
    fx.controls().convertButton->click();
    QVERIFY(converterIsWriting(out.path()));
    ::kill(::getpid(), number);
    QVERIFY(received.wait(10000));
    // The first emission carries the number of the signal sent.
    QCOMPARE(received.at(0).at(0).toInt(), number);
    QTRY_VERIFY_WITH_TIMEOUT(childrenRunning(QStringLiteral("pdftops")).isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(entries(out.path()).isEmpty(), 5000);
    QVERIFY(window.isClosing());
}

void TestRunWindow::cleanupTestCase() {
    // Only when the wide tree was built.
    if (m_wideTree)
        std::filesystem::remove_all(QFile::encodeName(m_wideTree->path()).toStdString());
}

QTEST_MAIN(TestRunWindow)
#include "tst_runwindow.moc"
