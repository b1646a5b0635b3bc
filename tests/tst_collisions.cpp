/*
 * Tests how results that would share one path get numbered names or are refused, from the planning
 * functions up to full runs of the window with the real converter. The planning tests feed
 * planResults the sources and the resultPath of each, and compare one line per file. RunSeries
 * carries that naming across the runs of a watched folder. The window tests copy PDFs of distinct
 * page counts into a temporary work folder, click Convert, wait until the window is idle, and
 * check the dialog texts, the end box's details, the results folder's listing and each result's
 * page count. The only shared state is m_pdfs, filled in initTestCase before any other test runs.
 */
#include "convert/ConverterArguments.h"
#include "convert/ResultPath.h"
#include "convert/RunPlan.h"
#include "support/PdfMaker.h"
#include "support/Processes.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvane;
using namespace orvane::test;

namespace {

// The numberedResults and stoppedRunNamesItsNumberedResults tests build the end box's expected
// details from this heading, followed by one "source → result" line per numbered file.
const QString kHeading = QStringLiteral(
    "Saved under a numbered name, as an earlier file of the list had the same result name:");

// The refusal text a plan carries when a file's result would replace a listed file. For example,
// refusedBecause("x.ps") is the text every refused row of the x.ps cases expects.
QString refusedBecause(const QString& name) {
    return QStringLiteral("Its result %1 would replace a file in the list.").arg(name);
}

// A plan as one line per file: the result path, or what the refusal says.
QStringList linesOf(const QList<PlannedResult>& plan) {
    QStringList lines;
    // Refused files are prefixed "refused: " so the expected rows can tell a refusal from a path.
    for (const PlannedResult& planned : plan)
        lines.append(planned.refusal.isEmpty() ? planned.result
                                               : QStringLiteral("refused: ") + planned.refusal);
    return lines;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    // A file that can't be opened reads as a marker rather than as empty, so a vanished file does
    // not compare equal to an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Sorts a copy, so listings of folders and offers compare without regard to order.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// Waits until the converter writes into `folder` while the results `done` stand there already.
bool converterIsWritingAfter(const QString& folder, const QStringList& done) {
    // Polls for up to 60000 ms and returns false on timeout, which fails the QVERIFY around it.
    // The finished results are checked first, so a converter writing counts only once those files
    // stand in the folder.
    return QTest::qWaitFor(
        [&] {
            for (const QString& name : done)
                if (!QFileInfo(QDir(folder).filePath(name)).isFile())
                    return false;
            return convertersWritingInto(folder) > 0;
        },
        60000);
}

// A window with the real converter that saves where `target` says, into `out` for the results
// folder.
MainWindow& loadSaving(WindowFixture& fx, SaveTarget target, const QString& out) {
    fx.layConverter();
    MainWindow& window = fx.load();
    Controls ui = fx.controls();
    // Any target other than OutputFolder selects the beside-source option.
    if (target == SaveTarget::OutputFolder)
        ui.saveToFolderOption->setChecked(true);
    else
        ui.saveBesideSourceOption->setChecked(true);
    // The folder is typed in both cases, so the beside-source runs also have a results folder set.
    ui.outputFolderEdit->setText(out);
    return window;
}

} // namespace

// QtTest pairs each *_data slot with the slot of the same name without the suffix and runs that
// slot once per row.
class TestCollisions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void planning_data();
    void planning();
    void numberingPassesOverNamesOnDisk_data();
    void numberingPassesOverNamesOnDisk();
    void aSeriesOfRunsIsNamedAsOneList_data();
    void aSeriesOfRunsIsNamedAsOneList();
    void numberedResults_data();
    void numberedResults();
    void stoppedRunNamesItsNumberedResults();
    void resultThatIsListedIsRefused_data();
    void resultThatIsListedIsRefused();

private:
    // The fixture PDF with `pages` pages; for example, pdf(3) is 3.pdf in m_pdfs. initTestCase
    // only makes 1 to 4.
    QString pdf(int pages) const { return m_pdfs.filePath(QStringLiteral("%1.pdf").arg(pages)); }
    // Holds 1.pdf to 4.pdf and long.pdf for every test. It is removed with the test object.
    QTemporaryDir m_pdfs;
};

void TestCollisions::initTestCase() {
    QVERIFY(m_pdfs.isValid());
    // Each page count its own file, so a result tells which source it came from.
    for (int pages = 1; pages <= 4; ++pages)
        QVERIFY(makePdf(pdf(pages), pages));
    // long.pdf is built from 1.pdf with the count 20000. It is the slow source that
    // stoppedRunNamesItsNumberedResults stops while it is being written.
    QVERIFY(makeRepeatedPdf(pdf(1), m_pdfs.filePath("long.pdf"), 20000));
}

void TestCollisions::planning_data() {
    QTest::addColumn<QStringList>("sources");
    // The enums are stored as ints in the rows and cast back in planning().
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("names");
    QTest::addColumn<QStringList>("expected");
    const int out = int(SaveTarget::OutputFolder);
    const int beside = int(SaveTarget::BesideSource);
    // exact stands for a file system that tells case apart; folded stands for one that does not.
    const int exact = Qt::CaseSensitive;
    const int folded = Qt::CaseInsensitive;

    QTest::newRow("distinct names") << QStringList{"/d/one/a.pdf", "/d/two/b.pdf"} << out << "/o"
                                    << exact << QStringList{"/o/a.ps", "/o/b.ps"};
    // Numbering starts at 2 and goes up in list order: the three r.pdf files give r.ps, r (2).ps
    // and r (3).ps.
    QTest::newRow("one name from three folders")
        << QStringList{"/d/one/r.pdf", "/d/two/r.pdf", "/d/three/r.pdf"} << out << "/o" << exact
        << QStringList{"/o/r.ps", "/o/r (2).ps", "/o/r (3).ps"};
    // The extension becomes .ps whatever its case, so a.pdf and a.PDF both want /d/a.ps, and the
    // second one is numbered.
    QTest::newRow("extensions differing in case")
        << QStringList{"/d/a.pdf", "/d/a.PDF"} << beside << "" << exact
        << QStringList{"/d/a.ps", "/d/a (2).ps"};
    QTest::newRow("the same source twice") << QStringList{"/d/a.pdf", "/d/a.pdf"} << out << "/o"
                                           << exact << QStringList{"/o/a.ps", "/o/a (2).ps"};
    QTest::newRow("names differing in case are two files")
        << QStringList{"/d/R.pdf", "/d/r.pdf"} << out << "/o" << exact
        << QStringList{"/o/R.ps", "/o/r.ps"};
    // When case is folded, r clashes with R. The third file, /e/R.pdf, also clashes with the first
    // and takes (3), keeping its own spelling.
    QTest::newRow("names differing in case, case-blind file system")
        << QStringList{"/d/R.pdf", "/d/r.pdf", "/e/R.pdf"} << out << "/o" << folded
        << QStringList{"/o/R.ps", "/o/r (2).ps", "/o/R (3).ps"};
    // Paths are compared after cleaning, so all three name /d/x/a.ps. Each result still keeps its
    // source's spelling, for example /d/y/../x/a (2).ps.
    QTest::newRow("two spellings of one folder")
        << QStringList{"/d/x/./a.pdf", "/d/y/../x/a.PDF", "/d//x/a.Pdf"} << beside << "" << exact
        << QStringList{"/d/x/./a.ps", "/d/y/../x/a (2).ps", "/d/x/a (3).ps"};
    const QString here = QDir::currentPath();
    // A relative source is compared against its absolute spelling from the current folder, so the
    // second file is numbered.
    QTest::newRow("relative and absolute spellings")
        << QStringList{"sub/a.pdf", here + "/sub/a.PDF"} << beside << "" << exact
        << QStringList{"sub/a.ps", here + "/sub/a (2).ps"};
    // "r (2).pdf" comes first and takes /o/r (2).ps as its plain result. The second r therefore
    // skips (2) and gets (3).
    QTest::newRow("a numbered name an earlier file took")
        << QStringList{"/d/r (2).pdf", "/d/one/r.pdf", "/d/two/r.pdf"} << out << "/o" << exact
        << QStringList{"/o/r (2).ps", "/o/r.ps", "/o/r (3).ps"};
    // First come, first served: a later file's plain name is not kept free.
    QTest::newRow("a numbered name a later file would have")
        << QStringList{"/d/one/r.pdf", "/d/two/r.pdf", "/d/r (2).pdf"} << out << "/o" << exact
        << QStringList{"/o/r.ps", "/o/r (2).ps", "/o/r (2) (2).ps"};
    // The third source sits in the results folder, so its result would be itself and it is
    // refused. Its name still stays taken, so the second r skips to (3).
    QTest::newRow("a numbered name that is a source")
        << QStringList{"/d/one/r.pdf", "/d/two/r.pdf", "/o/r (2).ps"} << out << "/o" << exact
        << QStringList{"/o/r.ps", "/o/r (3).ps", "refused: " + refusedBecause("r (2).ps")};
    // Both files are refused. x.pdf's result is the listed /d/x.ps, and x.ps's result is itself.
    QTest::newRow("a PDF named x.ps beside x.pdf")
        << QStringList{"/d/x.ps", "/d/x.pdf"} << beside << "" << exact
        << QStringList{"refused: " + refusedBecause("x.ps"), "refused: " + refusedBecause("x.ps")};
    // a.pdf is refused even though a.ps is listed after it. b.pdf is unaffected.
    QTest::newRow("a listed a.ps after a.pdf")
        << QStringList{"/d/a.pdf", "/d/a.ps", "/d/b.pdf"} << beside << "" << exact
        << QStringList{"refused: " + refusedBecause("a.ps"), "refused: " + refusedBecause("a.ps"),
                       "/d/b.ps"};
    // The second x.pdf is refused, not numbered: a listed file holding the plain name refuses
    // every file whose result lands on that name.
    QTest::newRow("a listed file in the results folder")
        << QStringList{"/d/x.pdf", "/o/x.ps", "/e/x.pdf"} << out << "/o" << exact
        << QStringList{"refused: " + refusedBecause("x.ps"), "refused: " + refusedBecause("x.ps"),
                       "refused: " + refusedBecause("x.ps")};
    QTest::newRow("a listed file in another spelling")
        << QStringList{"/d/a.pdf", "/d/./a.ps"} << beside << "" << exact
        << QStringList{"refused: " + refusedBecause("a.ps"), "refused: " + refusedBecause("a.ps")};
    // A.PS's result is spelled A.ps, and on a case-blind system it is the same file as a.pdf's
    // a.ps, so both are refused.
    QTest::newRow("a listed file in another case, case-blind file system")
        << QStringList{"/d/A.PS", "/d/a.pdf"} << beside << "" << folded
        << QStringList{"refused: " + refusedBecause("A.ps"), "refused: " + refusedBecause("a.ps")};
    // With exact case, A.ps and a.ps are two files, and nothing is refused.
    QTest::newRow("a listed file in another case, exact file system")
        << QStringList{"/d/A.PS", "/d/a.pdf"} << beside << "" << exact
        << QStringList{"/d/A.ps", "/d/a.ps"};

    // Forty sources named r.pdf are expected to give r.ps, then r (2).ps up to r (40).ps, so
    // numbers past one digit are covered.
    QStringList many;
    QStringList numbered{"/o/r.ps"};
    for (int i = 1; i <= 40; ++i) {
        many.append(QStringLiteral("/d/%1/r.pdf").arg(i));
        if (i > 1)
            numbered.append(QStringLiteral("/o/r (%1).ps").arg(i));
    }
    QTest::newRow("forty of one name") << many << out << "/o" << exact << numbered;
}

void TestCollisions::planning() {
    QFETCH(QStringList, sources);
    QFETCH(int, target);
    QFETCH(QString, folder);
    QFETCH(int, names);
    QFETCH(QStringList, expected);
    QStringList results;
    // Each source's unnumbered result comes from resultPath, as the window would compute it.
    for (const QString& source : sources)
        results.append(resultPath(source, SaveTarget(target), folder));

    // planResults gets the list, their plain results and the case rule, and gives one
    // PlannedResult per source in the same order.
    const QList<PlannedResult> plan = planResults(sources, results, Qt::CaseSensitivity(names));
    QCOMPARE(linesOf(plan), expected);
    // A refused file keeps its plain result, and its numbered flag stays false.
    for (qsizetype i = 0; i < plan.size(); ++i) {
        // Only a file that may be converted gets a number, and only when it needs one.
        QCOMPARE(plan[i].numbered, plan[i].refusal.isEmpty() && plan[i].result != results[i]);
        if (!plan[i].refusal.isEmpty())
            QCOMPARE(plan[i].result, results[i]);
    }
    // Nothing but the list decides.
    QCOMPARE(planResults(sources, results, Qt::CaseSensitivity(names)), plan);
}

void TestCollisions::numberingPassesOverNamesOnDisk_data() {
    QTest::addColumn<QStringList>("sources");
    // Each path in onDisk is one the exists predicate below reports as taken.
    QTest::addColumn<QStringList>("onDisk");
    // Per file its result; " (list)" when an earlier file of the list took its plain name.
    QTest::addColumn<QStringList>("expected");
    const QStringList twoOfOneName{"/d/one/r.pdf", "/d/two/r.pdf"};
    QTest::newRow("nothing on disk")
        << twoOfOneName << QStringList{} << QStringList{"/o/r.ps", "/o/r (2).ps (list)"};
    // A name taken only on disk moves the file to (2), but without the "(list)" mark, since no
    // file of the list took it.
    QTest::newRow("the plain name on disk")
        << QStringList{"/d/r.pdf"} << QStringList{"/o/r.ps"} << QStringList{"/o/r (2).ps"};
    QTest::newRow("a run before numbered them already")
        << twoOfOneName << QStringList{"/o/r.ps", "/o/r (2).ps"}
        << QStringList{"/o/r (3).ps", "/o/r (4).ps (list)"};
    // With r.ps and r (3).ps on disk, the first file takes the free (2), and the second passes
    // over (2) and (3) to land on (4).
    QTest::newRow("a gap is filled first") << twoOfOneName << QStringList{"/o/r.ps", "/o/r (3).ps"}
                                           << QStringList{"/o/r (2).ps", "/o/r (4).ps (list)"};
    // Only names the file could take count. s.ps and a far-off r (5).ps leave r.ps and r (2).ps
    // free.
    QTest::newRow("another name on disk counts for nothing")
        << twoOfOneName << QStringList{"/o/s.ps", "/o/r (5).ps"}
        << QStringList{"/o/r.ps", "/o/r (2).ps (list)"};
}

// What stands on disk is passed over as what the list took is, so no result gets a number on top
// of a number; the end box still names only the files an earlier file of the list pushed aside.
void TestCollisions::numberingPassesOverNamesOnDisk() {
    QFETCH(QStringList, sources);
    QFETCH(QStringList, onDisk);
    QFETCH(QStringList, expected);
    QStringList results;
    for (const QString& source : sources)
        results.append(resultPath(source, SaveTarget::OutputFolder, QStringLiteral("/o")));
    // The fourth argument tells whether a result already exists. Here it answers from onDisk, so
    // nothing on the real disk is consulted.
    const QList<PlannedResult> plan =
        planResults(sources, results, Qt::CaseSensitive,
                    [&](const QString& result) { return onDisk.contains(result); });
    QStringList lines;
    for (const PlannedResult& planned : plan) {
        // No row here lists a file that could be refused.
        QVERIFY(planned.refusal.isEmpty());
        lines.append(planned.result + (planned.numbered ? QStringLiteral(" (list)") : QString()));
    }
    QCOMPARE(lines, expected);
}

void TestCollisions::aSeriesOfRunsIsNamedAsOneList_data() {
    // The runs one after another, the files of each separated by ",".
    QTest::addColumn<QStringList>("runs");
    // Options: "tree" keeps sub-folders, "skip" and "number" choose how existing results are
    // handled, and an empty list keeps the defaults.
    QTest::addColumn<QStringList>("options");
    // Per file of every run, its result; when it got a number because another file of the series
    // has its plain name, "after" that one.
    QTest::addColumn<QStringList>("expected");
    const QString a = QStringLiteral("/d/a/r.pdf");
    const QString b = QStringLiteral("/d/b/r.pdf");
    const QString c = QStringLiteral("/d/c/r.pdf");
    QTest::newRow("the same name from another folder later")
        << QStringList{a, b} << QStringList{}
        << QStringList{"/o/r.ps", "/o/r (2).ps after /d/a/r.pdf"};
    QTest::newRow("a third takes the next number")
        << QStringList{a, b, c} << QStringList{}
        << QStringList{"/o/r.ps", "/o/r (2).ps after /d/a/r.pdf", "/o/r (3).ps after /d/a/r.pdf"};
    // A file that comes again gets the name it had, and is not marked numbered again.
    QTest::newRow("each file again keeps its own result")
        << QStringList{a, b, a, b} << QStringList{}
        << QStringList{"/o/r.ps", "/o/r (2).ps after /d/a/r.pdf", "/o/r.ps", "/o/r (2).ps"};
    // b was numbered in the first run. Alone in later runs, b keeps r (2).ps and a keeps r.ps.
    QTest::newRow("two in one run, then one again")
        << QStringList{a + "," + b, b, a} << QStringList{}
        << QStringList{"/o/r.ps", "/o/r (2).ps after /d/a/r.pdf", "/o/r (2).ps", "/o/r.ps"};
    // a comes again next to the new b. a keeps r.ps, and only b is numbered.
    QTest::newRow("a file again beside a new one")
        << QStringList{a, a + "," + b} << QStringList{}
        << QStringList{"/o/r.ps", "/o/r.ps", "/o/r (2).ps after /d/a/r.pdf"};
    QTest::newRow("skipping newer results keeps them too")
        << QStringList{a, b, a} << QStringList{"skip"}
        << QStringList{"/o/r.ps", "/o/r (2).ps after /d/a/r.pdf", "/o/r.ps"};
    // Numbered, no result replaces another, not even the file's own.
    QTest::newRow("numbered results: again is new")
        << QStringList{a, b, a} << QStringList{"number"}
        << QStringList{"/o/r.ps", "/o/r (2).ps after /d/a/r.pdf", "/o/r (3).ps"};
    // With sub-folders kept under the root /d, a and b land in /o/a and /o/b, so no names clash.
    QTest::newRow("tree kept: no name is shared")
        << QStringList{a, b, a} << QStringList{"tree"}
        << QStringList{"/o/a/r.ps", "/o/b/r.ps", "/o/a/r.ps"};
    // "/d/r (2).pdf" takes r (2).ps, so b goes on to (3) while its holder is still a.
    QTest::newRow("other names are left alone")
        << QStringList{a, "/d/b/s.pdf", "/d/r (2).pdf", b} << QStringList{}
        << QStringList{"/o/r.ps", "/o/s.ps", "/o/r (2).ps", "/o/r (3).ps after /d/a/r.pdf"};
}

// The runs of a watched folder: what one run does for its list, the series does for all of them.
void TestCollisions::aSeriesOfRunsIsNamedAsOneList() {
    QFETCH(QStringList, runs);
    QFETCH(QStringList, options);
    QFETCH(QStringList, expected);
    OutputOptions output;
    output.keepSubFolders = options.contains("tree");
    if (options.contains("skip"))
        output.existing = ExistingResults::SkipNewer;
    if (options.contains("number"))
        output.existing = ExistingResults::Number;
    // One series serves every run of the row, so names handed out in an earlier run hold in the
    // later ones.
    RunSeries series(SaveTarget::OutputFolder, QStringLiteral("/o"), output, false);
    QStringList lines;
    for (const QString& run : std::as_const(runs)) {
        // A run of one file has no comma and splits into that one source.
        const QStringList sources = run.split(QLatin1Char(','));
        // Every source has the root /d. With "tree", this gives results such as /o/a/r.ps.
        const QStringList roots(sources.size(), QStringLiteral("/d"));
        const RunPlan plan = series.plan(sources, roots);
        // Files are not dropped or merged: each source yields exactly one job, in list order.
        QCOMPARE(plan.jobs.size(), sources.size());
        for (qsizetype i = 0; i < sources.size(); ++i) {
            const ConversionJob& job = plan.jobs.at(i);
            QCOMPARE(job.source, sources[i]);
            QVERIFY(job.refusal.isEmpty());
            // Each job carries the series' policy for existing results.
            QCOMPARE(job.existing, output.existing);
            // A file planned again is not numbered anew: its name was told the first time.
            const QString holder = series.holderOfPlainResult(sources[i], roots[i]);
            if (plan.numbered.at(i))
                QVERIFY(!holder.isEmpty());
            lines.append(job.result + (plan.numbered.at(i) ? " after " + holder : QString()));
        }
    }
    QCOMPARE(lines, expected);
}

// Results that would have one path get numbered names; each holds its own source's pages, the
// end box names the numbered ones, and a second run gives the same names, replacing the results
// of the first.
void TestCollisions::numberedResults_data() {
    QTest::addColumn<QStringList>("sources"); // "folder/name:pages", under the work folder
    // Written as Jobs= into the settings file before the window loads.
    QTest::addColumn<int>("jobs");
    QTest::addColumn<QStringList>("results"); // "name:pages", in the results folder
    QTest::addColumn<QList<int>>("renamed");  // the sources whose result got a number

    QTest::newRow("distinct names") << QStringList{"one/a.pdf:1", "two/b.pdf:2"} << 1
                                    << QStringList{"a.ps:1", "b.ps:2"} << QList<int>{};
    QTest::newRow("one name from two folders")
        << QStringList{"one/r.pdf:1", "two/r.pdf:2"} << 1 << QStringList{"r.ps:1", "r (2).ps:2"}
        << QList<int>{1};
    QTest::newRow("extensions differing in case")
        << QStringList{"one/a.pdf:1", "one/a.PDF:2"} << 1 << QStringList{"a.ps:1", "a (2).ps:2"}
        << QList<int>{1};
    QTest::newRow("names differing in case") << QStringList{"one/R.pdf:1", "one/r.pdf:2"} << 1
                                             << QStringList{"R.ps:1", "r.ps:2"} << QList<int>{};
    // The three r.pdf files are numbered up to (3). "r (2).pdf" then finds r (2).ps taken by
    // two/r.pdf and becomes r (2) (2).ps. The numbers in renamed are indexes into sources.
    QTest::newRow("several at once")
        << QStringList{"one/r.pdf:1", "two/r.pdf:2", "three/r.pdf:3", "one/r (2).pdf:4"} << 3
        << QStringList{"r.ps:1", "r (2).ps:2", "r (3).ps:3", "r (2) (2).ps:4"}
        << QList<int>{1, 2, 3};
}

void TestCollisions::numberedResults() {
    QFETCH(QStringList, sources);
    QFETCH(int, jobs);
    QFETCH(QStringList, results);
    QFETCH(QList<int>, renamed);
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("out"));
    const QString out = work.filePath("out");
    QStringList paths;
    for (const QString& entry : sources) {
        // An entry like "two/r.pdf:2" becomes work/two/r.pdf, copied from 2.pdf, so its result
        // must have 2 pages.
        const QString path = work.filePath(entry.section(':', 0, 0));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(QFile::copy(pdf(entry.section(':', 1).toInt()), path));
        paths.append(path);
    }
    WindowFixture fx;
    // Written before loadSaving, so the window loads with this Jobs value.
    fx.writeSettingsFile(QStringLiteral("[Orvane]\nJobs=%1\n").arg(jobs).toUtf8());
    // The folder as typed, with a separator too many: it is still the one folder.
    MainWindow& window = loadSaving(fx, SaveTarget::OutputFolder, out + "/");
    window.addFiles(paths);

    QStringList names;
    for (const QString& entry : results)
        names.append(entry.section(':', 0, 0));
    // Details stay empty when nothing was renamed. Otherwise they hold the heading, one line per
    // renamed source using out without the trailing separator, a blank line and "N of N files
    // converted.".
    QString details;
    if (!renamed.isEmpty()) {
        details = kHeading;
        for (int index : renamed)
            details += '\n' + paths[index] + QStringLiteral(" → ") + out + '/' + names[index];
        details += QStringLiteral("\n\n%1 of %1 files converted.").arg(paths.size());
    }

    // Both rounds expect the same dialogs, names and page counts, so the second run reuses the
    // names of the first.
    for (int round = 1; round <= 2; ++round) {
        // Cleared each round, so messageTexts holds only this run's dialogs.
        fx.dialogs.clear();
        fx.controls().convertButton->click();
        QVERIFY(waitUntilIdle(window));
        QCOMPARE(fx.dialogs.messageTexts(), QStringList{"Done."});
        QCOMPARE(fx.dialogs.messages().last().details, details);
        // The folder holds exactly the expected results, with no extra numbered copy.
        QCOMPARE(sorted(entries(out)), sorted(names));
        for (const QString& entry : results) {
            const QString result = QDir(out).filePath(entry.section(':', 0, 0));
            // The page counts differ per source, so each count proves which source the result came
            // from.
            QCOMPARE(postScriptPageCount(result), entry.section(':', 1).toInt());
            // In round 1 each result is overwritten with a stale text. Round 2's page counts then
            // show it was written over.
            if (round == 1) {
                // Leave something else there: the second run must write over it.
                QFile stale(result);
                QVERIFY(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
                QVERIFY(stale.write("%!PS stale\n") > 0);
            }
        }
    }
}

// "Stopped." names the numbered results made before the stop, and only those.
void TestCollisions::stoppedRunNamesItsNumberedResults() {
    QTemporaryDir work;
    QDir dir(work.path());
    QVERIFY(dir.mkpath("one") && dir.mkpath("two") && dir.mkpath("three") && dir.mkpath("out"));
    const QStringList sources{work.filePath("one/r.pdf"), work.filePath("two/r.pdf"),
                              work.filePath("three/r.pdf")};
    QVERIFY(QFile::copy(pdf(1), sources[0]));
    QVERIFY(QFile::copy(pdf(2), sources[1]));
    // The third file is the long one, so the stop lands while it is being converted.
    QVERIFY(QFile::copy(m_pdfs.filePath("long.pdf"), sources[2]));
    const QString out = work.filePath("out");
    WindowFixture fx;
    MainWindow& window = loadSaving(fx, SaveTarget::OutputFolder, out);
    window.addFiles(sources);

    // The first click starts the run.
    fx.controls().convertButton->click();
    // One at a time in list order: the file being written now is the long one.
    QVERIFY(converterIsWritingAfter(out, {"r.ps", "r (2).ps"}));
    // Clicking the same button while the run is going stops it.
    fx.controls().convertButton->click();
    QVERIFY(waitUntilIdle(window));

    // Two of three files count as converted: the long one was cut off.
    QCOMPARE(fx.dialogs.messageTexts(), QStringList{"Stopped. 2 of 3 files converted."});
    // The file the stop left is named too.
    QCOMPARE(fx.dialogs.messages().last().details,
             kHeading + '\n' + sources[1] + QStringLiteral(" → ") + out +
                 QStringLiteral("/r (2).ps\n\nNot converted, as the run was stopped:\n") +
                 sources[2] +
                 QStringLiteral("\n\n2 of 3 files converted.\n\nThe failed rows can be converted "
                                "again from the list's menu (right-click the list: Convert Failed "
                                "Again)."));
    // No r (3).ps is left behind from the stopped long file.
    QCOMPARE(sorted(entries(out)), (QStringList{"r (2).ps", "r.ps"}));
    // The numbered result holds 2.pdf's pages, so it was finished before the stop.
    QCOMPARE(postScriptPageCount(dir.filePath("out/r (2).ps")), 2);
}

// A file whose result would be a file of the list is not converted: its box says why, the file
// of the list keeps its bytes, and the run goes on with the others.
void TestCollisions::resultThatIsListedIsRefused_data() {
    QTest::addColumn<int>("target");
    // Relative to the work folder.
    QTest::addColumn<QString>("listedName"); // the listed file a result would replace
    QTest::addColumn<bool>("listedIsPdf");   // a PDF under a .ps name, or PostScript
    QTest::addColumn<bool>("listedFirst");
    const int out = int(SaveTarget::OutputFolder);
    const int beside = int(SaveTarget::BesideSource);
    // The listed x.ps is a PDF and comes before x.pdf in the list.
    QTest::newRow("a PDF named x.ps beside x.pdf") << beside << "in/x.ps" << true << true;
    // The listed x.ps is real PostScript and comes after x.pdf.
    QTest::newRow("a listed PostScript file beside its PDF")
        << beside << "in/x.ps" << false << false;
    // The listed file stands in the results folder, where x.pdf's result would go.
    QTest::newRow("a listed file in the results folder") << out << "out/x.ps" << false << true;
}

void TestCollisions::resultThatIsListedIsRefused() {
    QFETCH(int, target);
    QFETCH(QString, listedName);
    QFETCH(bool, listedIsPdf);
    QFETCH(bool, listedFirst);
    QTemporaryDir work;
    QDir dir(work.path());
    QVERIFY(dir.mkpath("in") && dir.mkpath("out"));
    const QString listed = work.filePath(listedName);
    const QString source = work.filePath("in/x.pdf");
    const QString other = work.filePath("in/other.pdf");
    // As a PDF, the listed file is a copy of 3.pdf; otherwise it is a short PostScript text.
    if (listedIsPdf)
        QVERIFY(QFile::copy(pdf(3), listed));
    else
        QVERIFY(makeTextFile(listed, "%!PS-Adobe-3.0\n% kept as it is\n"));
    // Read before the run, so the file can be checked byte for byte afterwards.
    const QByteArray before = contentsOf(listed);
    QVERIFY(QFile::copy(pdf(1), source));
    QVERIFY(QFile::copy(pdf(2), other));

    WindowFixture fx;
    MainWindow& window = loadSaving(fx, SaveTarget(target), work.filePath("out"));
    // Either way, other.pdf comes last, so the run must go on past the refusals.
    const QStringList sources =
        listedFirst ? QStringList{listed, source, other} : QStringList{source, listed, other};
    window.addFiles(sources);
    fx.dialogs.clear();
    fx.controls().convertButton->click();
    QVERIFY(waitUntilIdle(window));

    // The listed file would be its own result too.
    QStringList expected;
    // Every source except other gets a refusal box with the same text, in list order. The listed
    // file is among them because its result would be itself. One "Done." follows.
    for (const QString& path : sources)
        if (path != other)
            expected.append(noResultMessage(path, refusedBecause("x.ps")));
    expected.append("Done.");
    QCOMPARE(fx.dialogs.messageTexts(), expected);
    // No details, since no file was numbered.
    QVERIFY(fx.dialogs.messages().last().details.isEmpty());
    QCOMPARE(contentsOf(listed), before);
    // other.pdf is the only file converted, and its result holds its 2 pages.
    const QString otherResult = resultPath(other, SaveTarget(target), work.filePath("out"));
    QCOMPARE(postScriptPageCount(otherResult), 2);
    // Beside the sources, the in folder gains only other.ps. In the out case, out holds the listed
    // x.ps and other.ps, and no result for x.pdf.
    if (SaveTarget(target) == SaveTarget::BesideSource) {
        QCOMPARE(sorted(entries(work.filePath("in"))),
                 (QStringList{"other.pdf", "other.ps", "x.pdf", "x.ps"}));
    } else {
        QCOMPARE(sorted(entries(work.filePath("out"))), (QStringList{"other.ps", "x.ps"}));
    }
}

QTEST_MAIN(TestCollisions)
#include "tst_collisions.moc"
