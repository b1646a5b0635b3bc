#include "app/ProgressBar.h"
#include "filelist/FileListView.h"
#include "fs/PathHelpers.h"
#include "support/FormFixture.h"
#include "support/PdfMaker.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kDone = QStringLiteral("Done.");
const QString kNoFiles = QStringLiteral("No files added.");
const QString kNoFolder = QStringLiteral("Folder does not exist. Please select another folder.");
const QString kProtected =
    QStringLiteral("Could be password protected or unsupported format of pdf file.");

enum class SaveTo { ThisFolder, BesideSource, Neither };

// The output path the run builds for one row, step by step with the text helpers.
QString outputPathFor(const QString& source, SaveTo saveTo, const QString& folderText,
                      QChar separator) {
    QString output = StripExtension(source, separator) + QStringLiteral(".ps");
    output = FileNameOfPath(output, separator);
    if (saveTo == SaveTo::ThisFolder)
        output = JoinPath(folderText, output, separator);
    else if (saveTo == SaveTo::BesideSource)
        output = JoinPath(FolderOfPath(source, separator), output, separator);
    return CollapseBackslashes(output, separator);
}

void choose(Form1& form, SaveTo saveTo) {
    // Neither option selected is a state the stored settings can leave.
    form.Option1->setAutoExclusive(false);
    form.Option2->setAutoExclusive(false);
    form.Option1->setChecked(saveTo == SaveTo::ThisFolder);
    form.Option2->setChecked(saveTo == SaveTo::BesideSource);
    form.Option1->setAutoExclusive(true);
    form.Option2->setAutoExclusive(true);
}

// A window that converts beside the sources and asks for every file's password, so that each file
// stops at a box in which the test can act in the middle of the run.
Form1& loadAskingForEveryPassword(FormFixture& fixture) {
    fixture.layConverter();
    Form1& form = fixture.load();
    choose(form, SaveTo::BesideSource);
    form.Check1->setChecked(true);
    return form;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

QString failureText(const QString& source) {
    return QStringLiteral("Could not create PS on ") + source + QStringLiteral("\r\n") + kProtected;
}

// What the window showed while a box was open.
struct Seen {
    QString box;
    double percent = 0;
    QString caption;
    int pointer = 0;
    bool converting = false;
};

} // namespace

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
    void secondStartDuringARunDoesNothing();
    void optionsAreReadForEveryRow();
    void rowsAddedDuringARun();
    void listEmptiedDuringARun();
    void closingTheWindowStopsTheRun();

private:
    QString pdf(const QString& name) const { return m_pdfs.filePath(name); }
    // Copies of the one-page PDF in `work`, each queued as a row.
    bool queuePlainCopies(Form1& form, const QTemporaryDir& work, const QStringList& names) const;
    QTemporaryDir m_pdfs;
};

bool TestBatchRun::queuePlainCopies(Form1& form, const QTemporaryDir& work,
                                    const QStringList& names) const {
    for (const QString& name : names) {
        if (!QFile::copy(pdf("plain.pdf"), work.filePath(name)))
            return false;
        form.AddFileToList(work.filePath(name));
    }
    return true;
}

void TestBatchRun::initTestCase() {
    QVERIFY(m_pdfs.isValid());
    QVERIFY(makePdf(pdf("plain.pdf"), 1));
    QVERIFY(makePdf(pdf("multi.pdf"), 3));
    QVERIFY(makeTruncatedCopy(pdf("multi.pdf"), pdf("corrupt.pdf")));
    QVERIFY(makeTextFile(pdf("text.pdf"), "not a PDF\n"));
}

void TestBatchRun::outputPathRules_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("saveTo");
    QTest::addColumn<QString>("folderText");
    QTest::addColumn<QString>("expected");
    const QChar win = kWindowsSeparator;
    const int folder = int(SaveTo::ThisFolder);
    const int beside = int(SaveTo::BesideSource);
    const int neither = int(SaveTo::Neither);
    const QString report = QStringLiteral(R"(C:\in\report.final.pdf)");

    QTest::newRow("win this folder") << win << report << folder << R"(D:\out)"
                                     << R"(D:\out\report.final.ps)";
    QTest::newRow("win drive root") << win << report << folder << R"(D:\)"
                                    << R"(D:\report.final.ps)";
    QTest::newRow("win folder ending in a separator") << win << report << folder << R"(D:\out\)"
                                                      << R"(D:\out\report.final.ps)";
    QTest::newRow("win beside source") << win << report << beside << R"(D:\ignored)"
                                       << R"(C:\in\report.final.ps)";
    QTest::newRow("win neither") << win << report << neither << R"(D:\out)"
                                 << "report.final.ps";
    QTest::newRow("win network source beside") << win << R"(\\server\share\in\x.pdf)" << beside
                                               << QString() << R"(\\server\share\in\x.ps)";
    QTest::newRow("win network output folder") << win << report << folder << R"(\\server\share\)"
                                               << R"(\\server\share\report.final.ps)";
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

void TestBatchRun::outputPathRules() {
    QFETCH(QChar, separator);
    QFETCH(QString, source);
    QFETCH(int, saveTo);
    QFETCH(QString, folderText);
    QFETCH(QString, expected);
    QCOMPARE(outputPathFor(source, SaveTo(saveTo), folderText, separator), expected);
}

void TestBatchRun::refusals_data() {
    QTest::addColumn<bool>("rows");
    QTest::addColumn<int>("saveTo");
    QTest::addColumn<QString>("folderText"); // "<dir>" is an existing folder
    QTest::addColumn<QString>("message");
    QTest::newRow("empty list, this folder")
        << false << int(SaveTo::ThisFolder) << "<dir>" << kNoFiles;
    QTest::newRow("empty list, beside source")
        << false << int(SaveTo::BesideSource) << "missing" << kNoFiles;
    QTest::newRow("empty folder text") << true << int(SaveTo::ThisFolder) << QString() << kNoFolder;
    QTest::newRow("missing folder")
        << true << int(SaveTo::ThisFolder) << "<dir>/missing" << kNoFolder;
    QTest::newRow("a file, not a folder")
        << true << int(SaveTo::ThisFolder) << "<dir>/a.pdf" << kNoFolder;
    QTest::newRow("neither option, missing folder")
        << true << int(SaveTo::Neither) << "<dir>/missing" << kNoFolder;
}

void TestBatchRun::refusals() {
    QFETCH(bool, rows);
    QFETCH(int, saveTo);
    QFETCH(QString, folderText);
    QFETCH(QString, message);
    QTemporaryDir work;
    QVERIFY(QFile::copy(pdf("plain.pdf"), work.filePath("a.pdf")));
    FormFixture fixture;
    fixture.layConverter();
    Form1& form = fixture.load();
    choose(form, SaveTo(saveTo));
    form.Text1->setText(folderText.replace("<dir>", work.path()));
    if (rows)
        form.AddFileToList(work.filePath("a.pdf"));
    fixture.dialogs.clear();

    form.PushButton2->click();

    QCOMPARE(fixture.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown box = fixture.dialogs.shown.constFirst();
    QCOMPARE(box.kind, QStringLiteral("message"));
    QCOMPARE(box.text, message);
    QCOMPARE(box.caption, form.applicationTitle());
    QCOMPARE(box.icon, MessageIcon::None);
    QVERIFY(!form.Converting);
    QCOMPARE(form.mousePointer(), pointer::Default);
    QCOMPARE(form.ProgressBar1->percent(), 0.0);
    QCOMPARE(form.ProgressBar1->caption(), QStringLiteral("Progress Bar"));
    QCOMPARE(entries(work.path()), QStringList{"a.pdf"});
}

void TestBatchRun::convertsIntoTheChosenPlace_data() {
    QTest::addColumn<int>("saveTo");
    QTest::addColumn<QString>("folderText"); // relative to the work folder
    QTest::newRow("this folder") << int(SaveTo::ThisFolder) << "out";
    QTest::newRow("this folder, with a trailing separator") << int(SaveTo::ThisFolder) << "out/";
    QTest::newRow("beside each source, folder text ignored")
        << int(SaveTo::BesideSource) << "nowhere";
}

// Four rows in two folders, two of them failing: results land where the rules say, each failure
// is told, the run goes on and ends with "Done.".
void TestBatchRun::convertsIntoTheChosenPlace() {
    QFETCH(int, saveTo);
    QFETCH(QString, folderText);
    QTemporaryDir work;
    QDir dir(work.path());
    QVERIFY(dir.mkpath("in.one/sub dir") && dir.mkpath("in two") && dir.mkpath("out"));
    const QStringList sources{work.filePath("in.one/report.final.pdf"),
                              work.filePath("in.one/sub dir/broken.pdf"),
                              work.filePath("in two/-Grüße \"x\".pdf"),
                              work.filePath("in two/notes.pdf"), work.filePath("in.one/noext")};
    QVERIFY(QFile::copy(pdf("multi.pdf"), sources[0]));
    QVERIFY(QFile::copy(pdf("corrupt.pdf"), sources[1]));
    QVERIFY(QFile::copy(pdf("plain.pdf"), sources[2]));
    QVERIFY(QFile::copy(pdf("text.pdf"), sources[3]));
    QVERIFY(QFile::copy(pdf("plain.pdf"), sources[4]));

    FormFixture fixture;
    fixture.layConverter();
    Form1& form = fixture.load();
    choose(form, SaveTo(saveTo));
    form.Text1->setText(work.filePath(folderText));
    for (const QString& source : sources)
        form.AddFileToList(source);
    fixture.dialogs.clear();

    form.PushButton2->click();

    QCOMPARE(fixture.dialogs.messageTexts(),
             (QStringList{failureText(sources[1]), failureText(sources[3]), kDone}));
    const QList<int> pages{3, 0, 1, 0, 1};
    for (int i = 0; i < sources.size(); ++i) {
        const QString output =
            outputPathFor(sources[i], SaveTo(saveTo), form.Text1->text(), kSeparator);
        QCOMPARE(QFileInfo(output).isFile(), pages[i] > 0);
        if (pages[i] > 0) {
            QCOMPARE(postScriptPageCount(output), pages[i]);
            QVERIFY(ghostscriptAccepts(output));
        }
    }
    if (SaveTo(saveTo) == SaveTo::ThisFolder) {
        QCOMPARE(entries(work.filePath("out")),
                 (QStringList{"-Grüße \"x\".ps", "noext.ps", "report.final.ps"}));
    } else {
        QCOMPARE(entries(work.filePath("out")), QStringList());
        QCOMPARE(entries(work.filePath("in two")),
                 (QStringList{"-Grüße \"x\".pdf", "-Grüße \"x\".ps", "notes.pdf"}));
        QCOMPARE(entries(work.filePath("in.one/sub dir")), QStringList{"broken.pdf"});
    }
    QVERIFY(!form.Converting);
    QCOMPARE(form.mousePointer(), pointer::Default);
    QVERIFY(!QApplication::overrideCursor());
}

void TestBatchRun::neitherOptionWritesBesideTheWorkingFolder() {
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("in"));
    QVERIFY(QFile::copy(pdf("plain.pdf"), work.filePath("in/a.pdf")));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    FormFixture fixture;
    fixture.layConverter();
    Form1& form = fixture.load();
    choose(form, SaveTo::Neither);
    form.Text1->setText(work.filePath("in"));
    form.AddFileToList(work.filePath("in/a.pdf"));
    fixture.dialogs.clear();
    form.PushButton2_Click();
    QDir::setCurrent(previous);
    QCOMPARE(fixture.dialogs.messageTexts(), QStringList{kDone});
    QCOMPARE(entries(work.path()), (QStringList{"a.ps", "in"}));
}

void TestBatchRun::progressMessagesAndEnd() {
    QTemporaryDir work;
    QStringList names{"one.pdf", "two words.pdf", "three.pdf", "four.pdf"};
    FormFixture fixture;
    Form1& form = loadAskingForEveryPassword(fixture);
    QVERIFY(queuePlainCopies(form, work, names));
    fixture.dialogs.clear();
    QList<Seen> seen;
    fixture.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        seen.append({box.text, form.ProgressBar1->percent(), form.ProgressBar1->caption(),
                     form.mousePointer(), form.Converting});
    };

    form.PushButton2->click();

    QCOMPARE(seen.size(), 5);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(seen[i].percent, (i + 1) * 25.0);
        QCOMPARE(seen[i].caption, "Processing: " + names[i]);
        QCOMPARE(seen[i].pointer, pointer::Hourglass);
        QVERIFY(seen[i].converting);
        QVERIFY(seen[i].box.contains(work.filePath(names[i])));
    }
    // "Done." comes after the reset, while the run still holds its flag.
    QCOMPARE(seen[4].box, kDone);
    QCOMPARE(seen[4].percent, 0.0);
    QCOMPARE(seen[4].caption, QStringLiteral("Progress Bar"));
    QCOMPARE(seen[4].pointer, pointer::Default);
    QVERIFY(seen[4].converting);
    QVERIFY(!form.Converting);
    QCOMPARE(fixture.dialogs.messageTexts(), QStringList{kDone});
}

void TestBatchRun::secondStartDuringARunDoesNothing() {
    QTemporaryDir work;
    FormFixture fixture;
    Form1& form = loadAskingForEveryPassword(fixture);
    QVERIFY(queuePlainCopies(form, work, {"a.pdf", "b.pdf"}));
    fixture.dialogs.clear();
    int clicks = 0;
    fixture.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        if (box.kind == QLatin1String("input") && clicks++ == 0)
            form.PushButton2->click();
    };
    form.PushButton2->click();
    QStringList kinds;
    for (const ScriptedDialogs::Shown& box : fixture.dialogs.shown)
        kinds.append(box.kind + ':' + box.text.left(5));
    QCOMPARE(kinds, (QStringList{"input:Enter", "input:Enter", "message:Done."}));
    QVERIFY(!form.Converting);
}

void TestBatchRun::optionsAreReadForEveryRow() {
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("in") && QDir(work.path()).mkdir("out"));
    FormFixture fixture;
    fixture.layConverter();
    Form1& form = fixture.load();
    choose(form, SaveTo::ThisFolder);
    form.Text1->setText(work.filePath("out"));
    form.Check1->setChecked(true);
    for (const QString& name : {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}) {
        QVERIFY(QFile::copy(pdf("plain.pdf"), work.filePath("in/" + name)));
        form.AddFileToList(work.filePath("in/" + name));
    }
    fixture.dialogs.clear();
    fixture.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        if (box.kind == QLatin1String("input")) {
            form.Option2->setChecked(true);
            form.Check1->setChecked(false);
        }
    };
    form.PushButton2->click();
    QCOMPARE(entries(work.filePath("out")), QStringList{"a.ps"});
    QCOMPARE(entries(work.filePath("in")), (QStringList{"a.pdf", "b.pdf", "b.ps"}));
    int inputs = 0;
    for (const ScriptedDialogs::Shown& box : fixture.dialogs.shown)
        inputs += box.kind == QLatin1String("input");
    QCOMPARE(inputs, 1);
}

void TestBatchRun::rowsAddedDuringARun() {
    QTemporaryDir work;
    FormFixture fixture;
    Form1& form = loadAskingForEveryPassword(fixture);
    for (const QString& name :
         {QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("late.pdf")})
        QVERIFY(QFile::copy(pdf("plain.pdf"), work.filePath(name)));
    form.AddFileToList(work.filePath("a.pdf"));
    form.AddFileToList(work.filePath("b.pdf"));
    fixture.dialogs.clear();
    QList<double> percents;
    fixture.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        if (box.kind != QLatin1String("input"))
            return;
        percents.append(form.ProgressBar1->percent());
        if (percents.size() == 1)
            form.PushButton1_Click(); // the adders stay usable during a run
    };
    fixture.dialogs.fileAnswers.enqueue({work.filePath("late.pdf")});

    form.PushButton2->click();

    QCOMPARE(form.ListView1->count(), 3);
    QCOMPARE(percents, (QList<double>{50.0, 2.0 / 3.0 * 100.0}));
    QVERIFY(!QFile::exists(work.filePath("late.ps"))); // past the loop's last value
    QVERIFY(QFile::exists(work.filePath("b.ps")));
    QCOMPARE(fixture.dialogs.messageTexts(), QStringList{kDone});
}

void TestBatchRun::listEmptiedDuringARun() {
    QTemporaryDir work;
    FormFixture fixture;
    Form1& form = loadAskingForEveryPassword(fixture);
    QVERIFY(queuePlainCopies(form, work, {"a.pdf", "b.pdf"}));
    fixture.dialogs.clear();
    fixture.dialogs.whileShown = [&](const ScriptedDialogs::Shown& box) {
        if (box.kind == QLatin1String("input") && form.ListView1->count() > 0)
            form.ListView1->clear();
    };

    form.PushButton2->click();

    QList<ScriptedDialogs::Shown> reports;
    for (const ScriptedDialogs::Shown& box : fixture.dialogs.messages())
        if (box.caption == QLatin1String("Application Error"))
            reports.append(box);
    QVERIFY(reports.size() >= 2);
    QCOMPARE(reports[0].text, errorReportText(tags::PushButton2, "Division by zero", 116));
    QCOMPARE(reports[0].icon, MessageIcon::Warning);
    QCOMPARE(reports[1].text, errorReportText(tags::PushButton2, "Index out of bounds", 118));
    QCOMPARE(fixture.dialogs.messageTexts().constLast(), kDone);
    QVERIFY(!form.Converting);
    QCOMPARE(form.ProgressBar1->percent(), 0.0);
}

// The first source is a FIFO nobody writes to, so its conversion lasts until the window closes.
void TestBatchRun::closingTheWindowStopsTheRun() {
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("out"));
    const QString waiting = work.filePath("waiting.pdf");
    QVERIFY(::mkfifo(QFile::encodeName(waiting).constData(), 0600) == 0);
    QVERIFY(QFile::copy(pdf("plain.pdf"), work.filePath("next.pdf")));
    FormFixture fixture;
    fixture.layConverter();
    Form1& form = fixture.load();
    form.show();
    choose(form, SaveTo::ThisFolder);
    form.Text1->setText(work.filePath("out"));
    form.AddFileToList(waiting);
    form.AddFileToList(work.filePath("next.pdf"));
    fixture.dialogs.clear();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (!entries(work.filePath("out")).isEmpty()) {
            poll.stop();
            form.close();
        }
    });
    poll.start(5);

    form.PushButton2->click();

    QVERIFY(form.isUnloading());
    QCOMPARE(entries(work.filePath("out")), QStringList());
    QVERIFY(fixture.dialogs.messages().isEmpty());
    QVERIFY(!form.Converting);
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TestBatchRun)
#include "tst_batchrun.moc"
