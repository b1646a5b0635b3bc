/*
 * Tests how PostScript options turn into pdftops arguments, stored settings, a one-line summary
 * and result paths, then runs real conversions and reads the PostScript and EPS files that come
 * out. The pure functions are checked through data rows. Conversions go through convert(): it
 * builds a BatchConversion, collects each fileFinished into an Ended and waits for finished. Every
 * test uses the PDFs that initTestCase writes into m_pdfs, and QtTest runs initTestCase before
 * them. File ages set with setModified decide how existing results are handled.
 */
#include "base/Settings.h"
#include "convert/BatchConversion.h"
#include "convert/OutputOptions.h"
#include "convert/ResultPath.h"
#include "support/PdfMaker.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <utime.h>

using namespace orvane;
using namespace orvane::test;

using Level = PostScriptOptions::Level;
using Paper = PostScriptOptions::Paper;

// These declarations let the two option types be QTest columns and be read back with QFETCH;
// QCOMPARE on them also needs their equality operator.
Q_DECLARE_METATYPE(orvane::PostScriptOptions)
Q_DECLARE_METATYPE(orvane::OutputOptions)

namespace {

// ORVANE_PDFTOPS is used when it is set and not empty, otherwise the system path. The result is
// convert()'s default program and is also wrapped by the logging script in skipResumesAStoppedRun.
QString converter() {
    const QByteArray configured = qgetenv("ORVANE_PDFTOPS");
    return configured.isEmpty() ? QStringLiteral("/usr/bin/pdftops")
                                : QString::fromLocal8Bit(configured);
}

// A file that cannot be opened reads as empty, so a later contains() or startsWith() check fails
// rather than crashing.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of a DSC comment ("%%LanguageLevel: 3" -> "3"); the first one in the file.
QString comment(const QString& path, const QByteArray& name) {
    // The whole file is read again on every call, so each comment lookup costs a full read.
    const QByteArray text = contents(path);
    // The needle begins with a newline, so a comment on the file's very first line is never found.
    // Because ": " is part of the needle, "Pages" does not match "%%PageOrder".
    const qsizetype at = text.indexOf("\n%%" + name + ": ");
    if (at < 0)
        return {};
    // Skips the 3 bytes of "\n%%", the name and the 2 bytes of ": ". For "Pages" the value starts
    // 3 + 5 + 2 = 10 bytes after the match.
    const qsizetype start = at + 3 + name.size() + 2;
    // The value runs to the next newline; trimmed() also drops spaces and a carriage return at the
    // end of the line.
    return QString::fromLatin1(text.mid(start, text.indexOf('\n', start) - start)).trimmed();
}

// Starts from default options and applies one lambda, so each data row names only the fields it
// changes.
PostScriptOptions with(const std::function<void(PostScriptOptions&)>& change) {
    PostScriptOptions options;
    change(options);
    return options;
}

// Holds what one file ended with: its outcome, the reason text (expected to be empty on success)
// and the result paths the run reported when that file's fileFinished fired.
struct Ended {
    Outcome outcome;
    QString reason;
    QStringList results;
};

// Runs the jobs to their end; what each file ended with, in list order.
QList<Ended> convert(const QList<ConversionJob>& jobs, int parallel = 1,
                     const QString& program = converter()) {
    BatchConversion run(program, jobs);
    // Callers that pass no value run one job at a time, so files end in list order.
    run.setParallelJobs(parallel);
    QList<Ended> ended;
    // The run is the connection's context, so the lambda, which holds `ended` and `run` by
    // reference, is disconnected when run is destroyed at the end of this function. Entries are
    // appended in the order the signal fires.
    QObject::connect(&run, &BatchConversion::fileFinished, &run,
                     [&](int index, Outcome outcome, const QString& reason) {
                         ended.append({outcome, reason, run.resultsOf(index)});
                     });
    // The spy must exist before start() so that the finished signal is recorded.
    QSignalSpy finished(&run, &BatchConversion::finished);
    run.start();
    // Each run gets two minutes. On timeout only a warning is printed and whatever has ended is
    // returned, so the callers' size checks report the failure.
    if (!finished.wait(120000))
        qWarning("the run did not end");
    return ended;
}

void setModified(const QString& path, qint64 secondsAgo) {
    // Access and modification times are both set to now minus secondsAgo; 100 makes a file look
    // 100 seconds old. The return value of utime is not checked.
    const time_t when = time(nullptr) - secondsAgo;
    const struct utimbuf times { when, when };
    ::utime(QFile::encodeName(path).constData(), &times);
}

} // namespace

class TestPsOptions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    void storedOptions_data();
    void storedOptions();
    void summary_data();
    void summary();
    void resultPaths_data();
    void resultPaths();
    void writtenAsAsked_data();
    void writtenAsAsked();
    void firstPageSizeForAllPages();
    void pageRangeBeyondThePdfFailsAndTheRunGoesOn();
    void epsOnePerPage_data();
    void epsOnePerPage();
    void existingResults_data();
    void existingResults();
    void skipResumesAStoppedRun();
    void subFoldersKept();
    void linkInTheKeptTreeIsNotFollowed();

private:
    // Joins a fixture name to the shared temporary folder.
    QString pdf(const QString& name) const { return m_pdfs.filePath(name); }
    // Holds the fixture PDFs for the whole test case; the folder and its files are removed when
    // the test object is destroyed.
    QTemporaryDir m_pdfs;
};

// The page counts 1, 3 and 5 are what the range checks below rely on, for example pages 2 to 4 of
// five.pdf. two-sizes.pdf has a 300 by 400 point first page and a 595 by 842 second page.
void TestPsOptions::initTestCase() {
    QVERIFY(m_pdfs.isValid());
    QVERIFY(makePdf(pdf("one.pdf"), 1));
    QVERIFY(makePdf(pdf("three.pdf"), 3));
    QVERIFY(makePdf(pdf("five.pdf"), 5));
    // A small first page and an A4 second one.
    QVERIFY(runTool(QStringLiteral("gs"), {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                           "-sDEVICE=pdfwrite", "-o" + pdf("two-sizes.pdf"), "-c",
                                           "<</PageSize [300 400]>> setpagedevice showpage "
                                           "<</PageSize [595 842]>> setpagedevice showpage"}));
}

// Every expected list ends with io: "--" and then the input and output handed to pdftopsArguments,
// so no option ever follows the file names. Only options that differ from the defaults add
// arguments.
void TestPsOptions::arguments_data() {
    QTest::addColumn<PostScriptOptions>("options");
    QTest::addColumn<int>("epsPage");
    QTest::addColumn<QStringList>("expected");
    const QStringList io{"--", "/dev/fd/3", "-"};
    // Level 2 is the default, so no level flag is written.
    QTest::newRow("defaults: the converter's own") << PostScriptOptions{} << 0 << io;
    QTest::newRow("level 1") << with([](auto& o) { o.level = Level::One; }) << 0
                             << QStringList{"-level1"} + io;
    QTest::newRow("level 3 separable") << with([](auto& o) { o.level = Level::ThreeSeparable; })
                                       << 0 << QStringList{"-level3sep"} + io;
    QTest::newRow("level 2 separable") << with([](auto& o) { o.level = Level::TwoSeparable; }) << 0
                                       << QStringList{"-level2sep"} + io;
    QTest::newRow("A4") << with([](auto& o) { o.paper = Paper::A4; }) << 0
                        << QStringList{"-paper", "A4"} + io;
    // Letter and Legal are passed in lower case, A4 and A3 in upper case.
    QTest::newRow("Letter in the converter's spelling")
        << with([](auto& o) { o.paper = Paper::Letter; }) << 0
        << QStringList{"-paper", "letter"} + io;
    QTest::newRow("Legal, enlarged, not centred") << with([](auto& o) {
        o.paper = Paper::Legal;
        o.expand = true;
        o.center = false;
    }) << 0 << QStringList{"-paper", "legal", "-expand", "-nocenter"} + io;
    // Without a fixed paper, expand and center add nothing. -nocenter appears only when center is
    // false and a paper is chosen.
    QTest::newRow("fitting means nothing for each page's own size") << with([](auto& o) {
        o.expand = true;
        o.center = false;
    }) << 0 << io;
    // arguments() passes a size of 300.2 by 399.6, which comes out as 300 and 400, each rounded to
    // the nearest point.
    QTest::newRow("first page's size") << with([](auto& o) { o.paper = Paper::FirstPage; }) << 0
                                       << QStringList{"-paperw", "300", "-paperh", "400"} + io;
    QTest::newRow("page range") << with([](auto& o) {
        o.firstPage = 2;
        o.lastPage = 7;
    }) << 0 << QStringList{"-f", "2", "-l", "7"} + io;
    QTest::newRow("duplex") << with([](auto& o) { o.duplex = true; }) << 0
                            << QStringList{"-duplex"} + io;
    QTest::newRow("resolution") << with([](auto& o) { o.resolution = 600; }) << 0
                                << QStringList{"-r", "600"} + io;
    // epsPage 3 replaces the range 2 to 4, so one call gives one EPS page and the caller walks the
    // range.
    QTest::newRow("EPS: one page, the range left to the caller") << with([](auto& o) {
        o.eps = true;
        o.firstPage = 2;
        o.lastPage = 4;
    }) << 3 << QStringList{"-eps", "-f", "3", "-l", "3"} + io;
    // center keeps its default here, so there is no -nocenter. A range of 1 to 1 still writes -f
    // and -l, and the flags come in the order level, range, paper, fitting, duplex, resolution.
    QTest::newRow("everything at once") << with([](auto& o) {
        o.level = Level::One;
        o.paper = Paper::A3;
        o.expand = true;
        o.duplex = true;
        o.resolution = 150;
        o.firstPage = 1;
        o.lastPage = 1;
    }) << 0
                                        << QStringList{"-level1", "-f",     "1",  "-l",
                                                       "1",       "-paper", "A3", "-expand",
                                                       "-duplex", "-r",     "150"} +
                                               io;
}

void TestPsOptions::arguments() {
    QFETCH(PostScriptOptions, options);
    QFETCH(int, epsPage);
    QFETCH(QStringList, expected);
    // Rows that are not EPS pass 0 as the page. The first-page size only shows up in the
    // first-page-size row.
    QCOMPARE(pdftopsArguments(options, "/dev/fd/3", "-", epsPage, QSizeF(300.2, 399.6)), expected);
}

void TestPsOptions::storedOptions_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<OutputOptions>("expected");
    OutputOptions defaults;
    QTest::newRow("nothing stored") << QByteArray() << defaults;
    // Every key holds a value that cannot be parsed or is out of range, and the whole section
    // still reads as exactly the defaults.
    QTest::newRow("garbage in every key") << QByteArray("PostScriptLevel=4\n"
                                                        "Paper=B5\n"
                                                        "ExpandPages=perhaps\n"
                                                        "CenterPages=\n"
                                                        "AllPages=x\n"
                                                        "FirstPage=-3\n"
                                                        "LastPage=zz\n"
                                                        "Duplex=2.5.1\n"
                                                        "EPS=yes please\n"
                                                        "Resolution=99999\n"
                                                        "KeepSubFolders=@\n"
                                                        "ExistingResults=overwrite\n")
                                          << defaults;
    // A last page before the first one falls back to all pages; the range is not swapped.
    QTest::newRow("a range backwards gives every page")
        << QByteArray("AllPages=0\nFirstPage=5\nLastPage=2\n") << defaults;
    OutputOptions chosen;
    chosen.postScript.level = Level::ThreeSeparable;
    chosen.postScript.paper = Paper::Letter;
    chosen.postScript.expand = true;
    chosen.postScript.center = false;
    chosen.postScript.firstPage = 2;
    chosen.postScript.lastPage = 9;
    chosen.postScript.duplex = true;
    chosen.postScript.eps = true;
    chosen.postScript.resolution = 1200;
    chosen.keepSubFolders = true;
    chosen.existing = ExistingResults::SkipNewer;
    // Keys are matched without regard to letter case (3SEP, letter, False), and "Skip" reads as
    // SkipNewer.
    QTest::newRow("every choice, hand-written in any case")
        << QByteArray("PostScriptLevel=3SEP\nPaper=letter\nExpandPages=1\nCenterPages=False\n"
                      "AllPages=0\nFirstPage=2\nLastPage=9\nDuplex=true\nEPS=1\n"
                      "Resolution=1200\nKeepSubFolders=1\nExistingResults=Skip\n")
        << chosen;
}

// A hand-edited or damaged settings file never stops a run and never shows a report.
void TestPsOptions::storedOptions() {
    QFETCH(QByteArray, section);
    QFETCH(OutputOptions, expected);
    QTemporaryDir folder;
    // The file lives in its own temporary folder, and every row is written under an [Orvane]
    // header.
    QFile file(folder.filePath("Tarnwick.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Orvane]\n" + section);
    file.close();
    // The settings store is opened on the folder, not on the file.
    Settings settings(folder.path());
    const OutputOptions read = readOutputOptions(settings);
    QCOMPARE(read, expected);
    // What is stored reads back the same, from a fresh store of the same file.
    storeOutputOptions(settings, expected);
    QCOMPARE(readOutputOptions(Settings(folder.path())), expected);
}

void TestPsOptions::summary_data() {
    QTest::addColumn<OutputOptions>("options");
    QTest::addColumn<QString>("expected");
    // The parts are joined with " · ". Options left at their defaults that are still named appear
    // as level, paper and range.
    QTest::newRow("defaults") << OutputOptions{} << "Level 2 · each page's own size · all pages";
    OutputOptions a;
    a.postScript.level = Level::OneSeparable;
    a.postScript.paper = Paper::A4;
    // A first page equal to the last one gives the singular "page 3"; a real range uses an en
    // dash, as in "pages 2–5".
    a.postScript.firstPage = 3;
    a.postScript.lastPage = 3;
    a.postScript.duplex = true;
    QTest::newRow("one page, duplex") << a << "Level 1 separable · A4 · page 3 · duplex";
    OutputOptions b;
    b.postScript.paper = Paper::FirstPage;
    b.postScript.firstPage = 2;
    b.postScript.lastPage = 5;
    b.postScript.eps = true;
    b.keepSubFolders = true;
    b.existing = ExistingResults::SkipNewer;
    QTest::newRow("EPS, tree, skip")
        << b
        << "Level 2 · first page's size · pages 2–5 · EPS per page · sub-folders kept · newer "
           "results skipped";
}

void TestPsOptions::summary() {
    QFETCH(OutputOptions, options);
    QFETCH(QString, expected);
    QCOMPARE(optionsSummary(options), expected);
}

void TestPsOptions::resultPaths_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("eps");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("expected");
    // SaveTarget goes through the table as an int and is turned back into the enum at the call.
    const int out = int(SaveTarget::OutputFolder);
    const int beside = int(SaveTarget::BesideSource);
    QTest::newRow("flat") << "/in/a/b/x.pdf"
                          << "/in" << false << false << out << "/out/x.ps";
    QTest::newRow("tree kept") << "/in/a/b/x.pdf"
                               << "/in" << true << false << out << "/out/a/b/x.ps";
    // A trailing slash on the root adds no empty folder level.
    QTest::newRow("tree kept, root with a trailing slash")
        << "/in/a/x.pdf"
        << "/in/" << true << false << out << "/out/a/x.ps";
    QTest::newRow("a file in the root itself") << "/in/x.pdf"
                                               << "/in" << true << false << out << "/out/x.ps";
    // An empty root means the file was added on its own, so there is no tree to keep and it lands
    // flat even with keep on.
    QTest::newRow("added by itself") << "/in/a/x.pdf"
                                     << "" << true << false << out << "/out/x.ps";
    QTest::newRow("not below its root lands flat") << "/elsewhere/x.pdf"
                                                   << "/in" << true << false << out << "/out/x.ps";
    // "/in2" begins with the characters of "/in" but is not below it, so the match works on whole
    // folder names.
    QTest::newRow("a sibling whose name begins like the root")
        << "/in2/a/x.pdf"
        << "/in" << true << false << out << "/out/x.ps";
    // Saving beside the source ignores both the output folder and the kept tree.
    QTest::newRow("beside the source, no tree") << "/in/a/x.pdf"
                                                << "/in" << true << false << beside << "/in/a/x.ps";
    QTest::newRow("EPS") << "/in/a/x.pdf"
                         << "/in" << true << true << out << "/out/a/x.eps";
    // Only the final ".pdf" is replaced; dots in folder names and earlier in the file name stay.
    QTest::newRow("dots in folder names") << "/in/v1.2/x.y.pdf"
                                          << "/in" << true << false << out << "/out/v1.2/x.y.ps";
}

void TestPsOptions::resultPaths() {
    QFETCH(QString, source);
    QFETCH(QString, root);
    QFETCH(bool, keep);
    QFETCH(bool, eps);
    QFETCH(int, target);
    QFETCH(QString, expected);
    OutputOptions options;
    options.keepSubFolders = keep;
    options.postScript.eps = eps;
    QCOMPARE(resultPathFor(source, root, SaveTarget(target), "/out", options), expected);
    // These two checks do not depend on the row. The number goes before the extension as " (3)",
    // and the EPS page number is added after that, still before the extension, as "-12".
    QCOMPARE(numberedPath("/out/x.eps", 3), QStringLiteral("/out/x (3).eps"));
    QCOMPARE(epsPagePath("/out/x (3).eps", 12), QStringLiteral("/out/x (3)-12.eps"));
}

void TestPsOptions::writtenAsAsked_data() {
    QTest::addColumn<PostScriptOptions>("options");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("level 2 by default")
        << PostScriptOptions{} << QByteArray("LanguageLevel") << "2";
    // Each row names one DSC comment and the value it must have in the converted file.
    QTest::newRow("level 1") << with([](auto& o) { o.level = Level::One; })
                             << QByteArray("LanguageLevel") << "1";
    QTest::newRow("level 3") << with([](auto& o) { o.level = Level::Three; })
                             << QByteArray("LanguageLevel") << "3";
    QTest::newRow("A4") << with([](auto& o) { o.paper = Paper::A4; }) << QByteArray("DocumentMedia")
                        << "A4 595 842 0 () ()";
    QTest::newRow("Letter") << with([](auto& o) { o.paper = Paper::Letter; })
                            << QByteArray("DocumentMedia") << "Letter 612 792 0 () ()";
    QTest::newRow("A4 bounding box")
        << with([](auto& o) { o.paper = Paper::A4; }) << QByteArray("BoundingBox") << "0 0 595 842";
    QTest::newRow("Letter bounding box") << with([](auto& o) { o.paper = Paper::Letter; })
                                         << QByteArray("BoundingBox") << "0 0 612 792";
    // Pages 2 to 4 of five.pdf give 4 - 2 + 1 = 3.
    QTest::newRow("pages 2 to 4 of 5") << with([](auto& o) {
        o.firstPage = 2;
        o.lastPage = 4;
    }) << QByteArray("Pages") << "3";
}

// Real conversions, checked by reading what came out.
void TestPsOptions::writtenAsAsked() {
    QFETCH(PostScriptOptions, options);
    QFETCH(QByteArray, name);
    QFETCH(QString, value);
    QTemporaryDir out;
    const QString result = out.filePath("r.ps");
    // five.pdf is used so that every row's range fits inside the PDF.
    ConversionJob job{pdf("five.pdf"), result};
    job.options = options;
    const QList<Ended> ended = convert({job});
    QCOMPARE(ended.size(), 1);
    // The reason is compared before the outcome, so a failed conversion shows its reason text here
    // first.
    QCOMPARE(ended[0].reason, QString());
    QCOMPARE(ended[0].outcome, Outcome::Converted);
    QCOMPARE(ended[0].results, QStringList{result});
    QCOMPARE(comment(result, name), value);
    // allPages() gives all 5 pages; otherwise the count is last - first + 1.
    const int pages = options.allPages() ? 5 : options.lastPage - options.firstPage + 1;
    QCOMPARE(postScriptPageCount(result), pages);
    // The duplex request sits in the set-up only when asked for.
    const bool duplex = contents(result).contains("true pdfSetup");
    // Duplex is off in every row, so each output must carry "false pdfSetup".
    QVERIFY(!duplex);
    QVERIFY(contents(result).contains("false pdfSetup"));
    QVERIFY(ghostscriptAccepts(result));

    // A copy of the job writing to another file, so the first output is kept. value(0) gives a
    // default Ended when nothing ended, so the check fails instead of indexing past the end.
    ConversionJob both = job;
    both.result = out.filePath("duplex.ps");
    both.options.duplex = true;
    QCOMPARE(convert({both}).value(0).outcome, Outcome::Converted);
    QVERIFY(contents(both.result).contains("true pdfSetup"));
    QVERIFY(!contents(both.result).contains("false pdfSetup"));
}

void TestPsOptions::firstPageSizeForAllPages() {
    QTemporaryDir out;
    ConversionJob own{pdf("two-sizes.pdf"), out.filePath("own.ps")};
    ConversionJob first{pdf("two-sizes.pdf"), out.filePath("first.ps")};
    first.options.paper = Paper::FirstPage;
    // Both jobs run in one batch, one at a time, so ended[0] is own and ended[1] is first.
    const QList<Ended> ended = convert({own, first});
    QCOMPARE(ended.size(), 2);
    QCOMPARE(ended[0].outcome, Outcome::Converted);
    QCOMPARE(ended[1].outcome, Outcome::Converted);
    // Each page its own size: the A4 page stays A4.
    QVERIFY(contents(own.result).contains("595 842 pdfSetupPaper"));
    // The first page's size for all: the A4 page is fitted onto the small paper.
    QVERIFY(!contents(first.result).contains("595 842 pdfSetupPaper"));
    // The 300 by 400 point paper gets a name in millimetres: 300 / 72 × 25.4 ≈ 105.8 is written as
    // 105, and 400 gives 141.
    QCOMPARE(comment(first.result, "DocumentMedia"), QStringLiteral("105x141mm 300 400 0 () ()"));
    QCOMPARE(comment(first.result, "BoundingBox"), QStringLiteral("0 0 300 400"));
    // There are still 2 pages: the A4 page is fitted, not dropped.
    QCOMPARE(postScriptPageCount(first.result), 2);
}

void TestPsOptions::pageRangeBeyondThePdfFailsAndTheRunGoesOn() {
    QTemporaryDir out;
    PostScriptOptions range;
    range.firstPage = 2;
    // one.pdf has 1 page, fewer than the last page 3, so it gets no result. three.pdf has pages 2
    // and 3, so it converts 2 pages, and the failure does not stop the batch.
    range.lastPage = 3;
    QList<ConversionJob> jobs{{pdf("one.pdf"), out.filePath("one.ps")},
                              {pdf("three.pdf"), out.filePath("three.ps")}};
    jobs[0].options = range;
    jobs[1].options = range;
    const QList<Ended> ended = convert(jobs);
    QCOMPARE(ended.size(), 2);
    QCOMPARE(ended[0].outcome, Outcome::NoResult);
    QCOMPARE(ended[0].reason,
             QStringLiteral("The PDF has 1 page, fewer than the last page asked for (3)."));
    QCOMPARE(ended[1].outcome, Outcome::Converted);
    // Only three.ps exists, so the failed job left no partial one.ps behind.
    QCOMPARE(entries(out.path()), QStringList{"three.ps"});
    QCOMPARE(postScriptPageCount(out.filePath("three.ps")), 2);
}

void TestPsOptions::epsOnePerPage_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QStringList>("files");
    // First and last page 0 mean all pages. Names come from r.eps with "-N" added, where N is the
    // page's number in the PDF, so they do not restart at 1.
    QTest::newRow("all pages") << 0 << 0 << QStringList{"r-1.eps", "r-2.eps", "r-3.eps"};
    QTest::newRow("pages 2 to 3 keep their numbers") << 2 << 3 << QStringList{"r-2.eps", "r-3.eps"};
}

void TestPsOptions::epsOnePerPage() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QStringList, files);
    QTemporaryDir out;
    ConversionJob job{pdf("three.pdf"), out.filePath("r.eps")};
    job.options.eps = true;
    job.options.firstPage = first;
    job.options.lastPage = last;
    const QList<Ended> ended = convert({job});
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended[0].reason, QString());
    QCOMPARE(ended[0].outcome, Outcome::Converted);
    QCOMPARE(entries(out.path()), files);
    QStringList results;
    for (const QString& file : files) {
        const QString path = out.filePath(file);
        results.append(path);
        // Each page file must have the EPS header, a bounding box and be accepted by Ghostscript.
        QVERIFY2(contents(path).startsWith("%!PS-Adobe-3.0 EPSF-3.0"), qPrintable(file));
        QVERIFY2(!comment(path, "BoundingBox").isEmpty(), qPrintable(file));
        QVERIFY(ghostscriptAccepts(path));
    }
    // The run reports the page files in the same order as the sorted folder listing.
    QCOMPARE(ended[0].results, results);
}

void TestPsOptions::existingResults_data() {
    QTest::addColumn<int>("existing");
    QTest::addColumn<bool>("eps");
    QTest::addColumn<qint64>("resultAge"); // seconds; the PDF is 100 seconds old
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("oldKept");
    QTest::addColumn<QStringList>("files");
    // The enums go through the table as ints, like SaveTarget above.
    const int replace = int(ExistingResults::Replace);
    const int skip = int(ExistingResults::SkipNewer);
    const int number = int(ExistingResults::Number);
    const int converted = int(Outcome::Converted);
    const int skipped = int(Outcome::Skipped);
    // A resultAge of 10 makes the old results newer than the 100-second-old PDF; 500 makes them
    // older.
    QTest::newRow("replace") << replace << false << qint64(10) << converted << false
                             << QStringList{"r.pdf", "r.ps"};
    QTest::newRow("skip a newer result")
        << skip << false << qint64(10) << skipped << true << QStringList{"r.pdf", "r.ps"};
    // SkipNewer skips only results newer than their PDF. The 500-second row converts and replaces
    // the old result.
    QTest::newRow("skip does not keep an older result")
        << skip << false << qint64(500) << converted << false << QStringList{"r.pdf", "r.ps"};
    // Number keeps the old result and writes beside it with the next free number, here " (2)".
    QTest::newRow("number") << number << false << qint64(10) << converted << true
                            << QStringList{"r (2).ps", "r.pdf", "r.ps"};
    QTest::newRow("EPS: skip newer pages") << skip << true << qint64(10) << skipped << true
                                           << QStringList{"r-1.eps", "r-2.eps", "r.pdf"};
    // In EPS mode every page shares one number, so r (2)-1 and r (2)-2 sit beside the old pages.
    QTest::newRow("EPS: number all pages alike")
        << number << true << qint64(10) << converted << true
        << QStringList{"r (2)-1.eps", "r (2)-2.eps", "r-1.eps", "r-2.eps", "r.pdf"};
}

void TestPsOptions::existingResults() {
    QFETCH(int, existing);
    QFETCH(bool, eps);
    QFETCH(qint64, resultAge);
    QFETCH(int, outcome);
    QFETCH(bool, oldKept);
    QFETCH(QStringList, files);
    QTemporaryDir out;
    // The source lies in the output folder, so r.pdf appears in every expected listing.
    QVERIFY(makePdf(out.filePath("r.pdf"), 2));
    setModified(out.filePath("r.pdf"), 100);
    // The old results are named as the run would name them: r.ps, or one EPS file per page of the
    // two-page PDF.
    const QStringList old = eps ? QStringList{"r-1.eps", "r-2.eps"} : QStringList{"r.ps"};
    for (const QString& name : old) {
        QVERIFY(makeTextFile(out.filePath(name), "earlier result\n"));
        setModified(out.filePath(name), resultAge);
    }
    ConversionJob job{out.filePath("r.pdf"), out.filePath(eps ? "r.eps" : "r.ps")};
    job.options.eps = eps;
    job.existing = ExistingResults(existing);
    const QList<Ended> ended = convert({job});
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended[0].reason, QString());
    QCOMPARE(int(ended[0].outcome), outcome);
    QCOMPARE(entries(out.path()), files);
    for (const QString& name : old)
        QCOMPARE(contents(out.filePath(name)) == "earlier result\n", oldKept);
    // Every path the run reports must exist on disk.
    for (const QString& result : ended[0].results)
        QVERIFY2(QFileInfo::exists(result), qPrintable(result));
}

// A stopped run started again with "skip" converts only what was not done, none twice.
void TestPsOptions::skipResumesAStoppedRun() {
    QTemporaryDir work;
    // The converter through a script that notes each file it is given.
    const QString log = work.filePath("calls.log");
    const QString counting = work.filePath("counting-pdftops");
    // The script appends its arguments as one line to the log and then execs the converter with
    // the same arguments, so each converter call adds exactly one line.
    QVERIFY(
        makeTextFile(counting, QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexec '%2' \"$@\"\n")
                                   .arg(log, converter())
                                   .toUtf8()));
    // Only the owner may read, write and run the script; the execute bit lets the run start it.
    QVERIFY(
        QFile::setPermissions(counting, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QDir().mkpath(work.filePath("in"));
    QDir().mkpath(work.filePath("out"));
    QList<ConversionJob> jobs;
    for (int i = 1; i <= 6; ++i) {
        const QString source = work.filePath(QStringLiteral("in/f%1.pdf").arg(i));
        QVERIFY(QFile::copy(pdf("three.pdf"), source));
        // The sources are made 100 seconds old, so results written in the first run are newer and
        // get skipped in the second.
        setModified(source, 100);
        ConversionJob job{source, work.filePath(QStringLiteral("out/f%1.ps").arg(i))};
        job.existing = ExistingResults::SkipNewer;
        jobs.append(job);
    }
    {
        BatchConversion run(counting, jobs);
        run.setLimits({600, 2048, false}); // the stand-in writes its note and runs the converter
        // Stops when the second file (index 1) ends, so exactly two files are converted and none
        // of the other four starts.
        QObject::connect(&run, &BatchConversion::fileFinished, &run, [&](int index) {
            if (index == 1)
                run.stop();
        });
        QSignalSpy finished(&run, &BatchConversion::finished);
        run.start();
        QVERIFY(finished.wait(60000));
        QVERIFY(run.wasStopped());
        QCOMPARE(run.convertedCount(), 2);
    }
    QCOMPARE(entries(work.filePath("out")), (QStringList{"f1.ps", "f2.ps"}));
    // Two lines: the converter was called twice.
    QCOMPARE(contents(log).count('\n'), 2);

    // Same jobs and same script. The first two results are newer than their sources, so they are
    // skipped without calling the converter, and only four lines are added to the log.
    BatchConversion again(counting, jobs);
    again.setLimits({600, 2048, false});
    QList<Outcome> outcomes;
    QObject::connect(&again, &BatchConversion::fileFinished, &again,
                     [&](int, Outcome outcome) { outcomes.append(outcome); });
    QSignalSpy finished(&again, &BatchConversion::finished);
    again.start();
    QVERIFY(finished.wait(60000));
    QCOMPARE(outcomes,
             (QList<Outcome>{Outcome::Skipped, Outcome::Skipped, Outcome::Converted,
                             Outcome::Converted, Outcome::Converted, Outcome::Converted}));
    QCOMPARE(again.convertedCount(), 4);
    QCOMPARE(again.skippedCount(), 2);
    // Six conversions in all: each file once.
    QCOMPARE(contents(log).count('\n'), 6);
    QCOMPARE(entries(work.filePath("out")).size(), 6);
}

void TestPsOptions::subFoldersKept() {
    QTemporaryDir work;
    QDir().mkpath(work.filePath("in/a/b"));
    QDir().mkpath(work.filePath("out"));
    QVERIFY(QFile::copy(pdf("one.pdf"), work.filePath("in/top.pdf")));
    QVERIFY(QFile::copy(pdf("one.pdf"), work.filePath("in/a/b/x.pdf")));
    OutputOptions options;
    options.keepSubFolders = true;
    QList<ConversionJob> jobs;
    for (const QString& source : {work.filePath("in/top.pdf"), work.filePath("in/a/b/x.pdf")}) {
        // With the input root and keepSubFolders on, this gives out/top.ps and out/a/b/x.ps.
        ConversionJob job{source,
                          resultPathFor(source, work.filePath("in"), SaveTarget::OutputFolder,
                                        work.filePath("out"), options)};
        // Lets the run create out/a/b, and only below out.
        job.createFoldersBelow = work.filePath("out");
        jobs.append(job);
    }
    // Two jobs run at the same time, which tests folder creation alongside a conversion into the
    // root.
    const QList<Ended> ended = convert(jobs, 2);
    QCOMPARE(ended.size(), 2);
    QCOMPARE(ended[0].outcome, Outcome::Converted);
    QCOMPARE(ended[1].outcome, Outcome::Converted);
    QCOMPARE(postScriptPageCount(work.filePath("out/top.ps")), 1);
    QCOMPARE(postScriptPageCount(work.filePath("out/a/b/x.ps")), 1);
}

// Someone who can write into the results folder plants a link where a sub-folder will go: the
// results must not follow it out of the tree.
void TestPsOptions::linkInTheKeptTreeIsNotFollowed() {
    QTemporaryDir work;
    QDir().mkpath(work.filePath("out"));
    QDir().mkpath(work.filePath("elsewhere"));
    QDir().mkpath(work.filePath("in/b/c"));
    QVERIFY(QFile::copy(pdf("one.pdf"), work.filePath("in/b/c/y.pdf")));
    QDir().mkpath(work.filePath("out/b"));
    // out/b/c is a symbolic link to elsewhere. The result out/b/c/d/y.ps would need d created
    // inside the link's target.
    QVERIFY(QFile::link(work.filePath("elsewhere"), work.filePath("out/b/c")));
    ConversionJob deeper{work.filePath("in/b/c/y.pdf"), work.filePath("out/b/c/d/y.ps")};
    deeper.createFoldersBelow = work.filePath("out");
    const QList<Ended> ended = convert({deeper});
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended[0].outcome, Outcome::NoResult);
    QVERIFY2(ended[0].reason.contains(QLatin1String("a link or a file stands where")),
             qPrintable(ended[0].reason));
    // Nothing was created through the link.
    QCOMPARE(entries(work.filePath("elsewhere")), QStringList{});
}

// Runs on a QCoreApplication without widgets. The moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestPsOptions)
#include "tst_psoptions.moc"
