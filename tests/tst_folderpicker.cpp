/*
 * Tests BrowseForFolder against two dialog providers. ScriptedDialogs answers from a queue and
 * records what it was asked, which is enough to check how the answer is trimmed; QtDialogs opens a
 * real QFileDialog. BrowseForFolder blocks until that dialog closes, so each real-dialog test
 * first queues its answer through whenTheDialogOpens, which then runs inside the dialog's own
 * modal loop.
 */
#include "base/QtDialogs.h"
#include "fs/FolderPicker.h"
#include "support/FolderTree.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kInstruction = QStringLiteral("Please select folder:");

// Once the folder dialog is up, hands it to `act`, which answers it.
void whenTheDialogOpens(std::function<void(QFileDialog*)> act) {
    // A zero-delay timer fires on the first pass of an event loop, here the dialog's modal one.
    // act is captured by copy because this function returns long before the timer fires. The act
    // lambdas' own references to test locals stay valid because BrowseForFolder does not return
    // until the dialog closes.
    QTimer::singleShot(0, [act] {
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));
        act(dialog);
    });
}

// Presses the dialog's Choose button, as the user would.
void choose(QFileDialog* dialog) {
    // The dialog's accepting button sits under the Open role. The mouse click accepts whatever
    // folder the dialog is on at that moment.
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(buttons && buttons->button(QDialogButtonBox::Open));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
}

} // namespace

class FolderPickerTest : public QObject {
    Q_OBJECT

private slots:
    void returnsTheChoiceWithoutTrailingSeparator_data();
    void returnsTheChoiceWithoutTrailingSeparator();
    void qtDialogOpensOnTheInitialFolder();
    void qtDialogReturnsTheFolderChosen_data();
    void qtDialogReturnsTheFolderChosen();
    void qtDialogCancelGivesNothing();
    void qtDialogOpensAnywayWhenTheInitialFolderIsGone();
};

// Any number of trailing separators is trimmed, yet the root stays /, and // collapses to it. An
// empty answer, as from a cancelled dialog, comes back empty.
void FolderPickerTest::returnsTheChoiceWithoutTrailingSeparator_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("folder") << "/home/user/docs"
                            << "/home/user/docs";
    QTest::newRow("folder with separator") << "/home/user/docs/"
                                           << "/home/user/docs";
    QTest::newRow("folder with two separators") << "/home/user/docs//"
                                                << "/home/user/docs";
    QTest::newRow("root keeps its separator") << "/"
                                              << "/";
    QTest::newRow("root given twice") << "//"
                                      << "/";
    QTest::newRow("cancel") << ""
                            << "";
}

void FolderPickerTest::returnsTheChoiceWithoutTrailingSeparator() {
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    ScriptedDialogs dialogs;
    dialogs.folderAnswers.enqueue(answer);
    QCOMPARE(BrowseForFolder(dialogs, nullptr, kInstruction, QStringLiteral("/srv/last")),
             expected);
    // Exactly one folder dialog is shown, captioned with the instruction and pre-filled with the
    // initial folder.
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown[0].kind, QStringLiteral("folder"));
    QCOMPARE(dialogs.shown[0].caption, kInstruction);
    QCOMPARE(dialogs.shown[0].defaultText, QStringLiteral("/srv/last"));
}

void FolderPickerTest::qtDialogOpensOnTheInitialFolder() {
    FolderTree tree;
    QVERIFY(tree.folder(QStringLiteral("A/B")));
    QtDialogs dialogs;
    QString title;
    QString shownFolder;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    whenTheDialogOpens([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        shownFolder = dialog->directory().absolutePath();
        mode = dialog->fileMode();
        choose(dialog);
    });
    // Choosing without moving returns the folder the dialog opened on, with no separator added.
    QCOMPARE(BrowseForFolder(dialogs, nullptr, kInstruction, tree.path(QStringLiteral("A"))),
             tree.path(QStringLiteral("A")));
    QCOMPARE(title, kInstruction);
    QCOMPARE(mode, QFileDialog::Directory);
    QCOMPARE(shownFolder, tree.path(QStringLiteral("A")));
}

void FolderPickerTest::qtDialogReturnsTheFolderChosen_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("inTree");
    QTest::newRow("a sub-folder") << "A/B" << true;
    QTest::newRow("a folder with quotes and spaces") << "A/it's \"q\" 1" << true;
    QTest::newRow("a Japanese name") << "A/日本語" << true;
    // The root is used as given, outside the tree, and must come back as / rather than empty.
    QTest::newRow("the root") << "/" << false;
}

void FolderPickerTest::qtDialogReturnsTheFolderChosen() {
    QFETCH(QString, chosen);
    QFETCH(bool, inTree);
    FolderTree tree;
    QVERIFY(tree.folder(QStringLiteral("A")));
    const QString folder = inTree ? tree.path(chosen) : chosen;
    if (inTree)
        QVERIFY(tree.folder(chosen));
    QtDialogs dialogs;
    whenTheDialogOpens([&](QFileDialog* dialog) {
        // The dialog moves to the folder before it is chosen, so the comparison shows the path
        // comes back unchanged even with quotes, spaces or non-ASCII names.
        dialog->setDirectory(folder);
        choose(dialog);
    });
    QCOMPARE(BrowseForFolder(dialogs, nullptr, kInstruction, tree.path(QStringLiteral("A"))),
             folder);
}

void FolderPickerTest::qtDialogCancelGivesNothing() {
    FolderTree tree;
    QVERIFY(tree.folder(QStringLiteral("A")));
    QtDialogs dialogs;
    // Rejecting yields an empty string, not the initial folder.
    whenTheDialogOpens([](QFileDialog* dialog) { dialog->reject(); });
    QCOMPARE(BrowseForFolder(dialogs, nullptr, kInstruction, tree.path(QStringLiteral("A"))),
             QString());
}

// gone is never created. The dialog still opens, on some folder that exists, and choosing returns
// whatever folder it showed.
void FolderPickerTest::qtDialogOpensAnywayWhenTheInitialFolderIsGone() {
    FolderTree tree;
    QtDialogs dialogs;
    QString shownFolder;
    whenTheDialogOpens([&](QFileDialog* dialog) {
        shownFolder = dialog->directory().absolutePath();
        choose(dialog);
    });
    const QString chosen =
        BrowseForFolder(dialogs, nullptr, kInstruction, tree.path(QStringLiteral("gone")));
    QVERIFY(QDir(shownFolder).exists());
    QCOMPARE(chosen, shownFolder);
}

// QTEST_MAIN makes a full QApplication, which the real dialogs need.
QTEST_MAIN(FolderPickerTest)
#include "tst_folderpicker.moc"
