#include "app/ProgressBar.h"
#include "app/RunPresenter.h"
#include "app/RunProgress.h"
#include "filelist/FileListView.h"
#include "support/PdfMaker.h"
#include "support/WindowFixture.h"

#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvane;
using namespace orvane::test;

class TestRunProgress : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void timeLeftReadsAsPeopleSayIt_data();
    void timeLeftReadsAsPeopleSayIt();
    void filesWeighByTheirPages_data();
    void filesWeighByTheirPages();
    void weightsThatComeLateCountEndedFilesAgain();
    void theBarCountsPagesOfEndedFiles_data();
    void theBarCountsPagesOfEndedFiles();
    void theCaptionSaysHowLongIsLeft();
    void aShortRunSaysNoTimeLeft();

private:
    QString pdf(const QString& name) const { return m_pdfs.filePath(name); }
    // A window saving into `out` with the real converter.
    MainWindow& load(WindowFixture& fx, const QString& out);

    QTemporaryDir m_pdfs;
};

void TestRunProgress::initTestCase() {
    QVERIFY(m_pdfs.isValid());
    QVERIFY(makePdf(pdf("one.pdf"), 1));
    QVERIFY(makePdf(pdf("ten.pdf"), 10));
}

MainWindow& TestRunProgress::load(WindowFixture& fx, const QString& out) {
    fx.layConverter();
    return fx.loadSavingTo(out);
}

void TestRunProgress::timeLeftReadsAsPeopleSayIt_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("not known") << qint64(-1) << QString();
    QTest::newRow("nothing") << qint64(0) << "a few seconds left";
    QTest::newRow("9 s") << qint64(9) << "a few seconds left";
    QTest::newRow("10 s") << qint64(10) << "less than a minute left";
    QTest::newRow("49 s") << qint64(49) << "less than a minute left";
    QTest::newRow("50 s") << qint64(50) << "about 1 min left";
    QTest::newRow("89 s") << qint64(89) << "about 1 min left";
    QTest::newRow("90 s") << qint64(90) << "about 2 min left";
    QTest::newRow("59 min") << qint64(59 * 60) << "about 59 min left";
    QTest::newRow("59 min 40 s") << qint64(59 * 60 + 40) << "about 1 h left";
    QTest::newRow("1 h 2 min") << qint64(62 * 60) << "about 1 h left";
    QTest::newRow("1 h 3 min") << qint64(63 * 60) << "about 1 h 5 min left";
    QTest::newRow("2 h 28 min") << qint64(148 * 60) << "about 2 h 30 min left";
    QTest::newRow("9 h 58 min") << qint64(598 * 60) << "about 10 h left";
    QTest::newRow("10 h 29 min") << qint64(629 * 60) << "about 10 h left";
    QTest::newRow("30 h") << qint64(30 * 3600) << "about 30 h left";
}

void TestRunProgress::timeLeftReadsAsPeopleSayIt() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(RunProgress::timeLeftText(seconds), text);
}

void TestRunProgress::filesWeighByTheirPages_data() {
    QTest::addColumn<QList<qint32>>("pages");
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<int>("firstPage");
    QTest::addColumn<int>("lastPage");
    QTest::addColumn<QList<double>>("weights");
    QTest::newRow("pages") << QList<qint32>{500, 1, 10} << QList<qint64>{-1, -1, -1} << 0 << 0
                           << QList<double>{500, 1, 10};
    // 20,000 bytes for 10 pages: 2,000 bytes a page.
    QTest::newRow("uncounted by size")
        << QList<qint32>{10, -1, -2} << QList<qint64>{20000, 8000, 100} << 0 << 0
        << QList<double>{10, 4, 1};
    QTest::newRow("none counted") << QList<qint32>{-1, 0} << QList<qint64>{300, -1} << 0 << 0
                                  << QList<double>{300, 1};
    QTest::newRow("counted without a size")
        << QList<qint32>{10, -1} << QList<qint64>{-1, 5000} << 0 << 0 << QList<double>{10, 1};
    // Pages 2 to 4: a file with 3 pages converts 2, one with a single page none.
    QTest::newRow("page range") << QList<qint32>{500, 3, 1, -1} << QList<qint64>{-1, 300, -1, 9000}
                                << 2 << 4 << QList<double>{3, 2, 0, 3};
}

void TestRunProgress::filesWeighByTheirPages() {
    QFETCH(QList<qint32>, pages);
    QFETCH(QList<qint64>, sizes);
    QFETCH(int, firstPage);
    QFETCH(int, lastPage);
    QFETCH(QList<double>, weights);
    PostScriptOptions options;
    options.firstPage = firstPage;
    options.lastPage = lastPage;
    QCOMPARE(workWeights(pages, sizes, options), weights);
}

// The weights are read away from the window; a file that ended before counts again by its own.
void TestRunProgress::weightsThatComeLateCountEndedFilesAgain() {
    RunProgress progress(3);
    int changes = 0;
    connect(&progress, &RunProgress::changed, this, [&] { ++changes; });
    progress.start();
    QCOMPARE(progress.fraction(), 0.0);
    progress.fileEnded(1);
    QCOMPARE(progress.fraction(), 1.0 / 3);
    progress.setWeights({10, 1, 9});
    QCOMPARE(progress.fraction(), 1.0 / 20);
    // An end told twice, or of no file of the run, adds nothing.
    progress.fileEnded(1);
    progress.fileEnded(3);
    QCOMPARE(progress.fraction(), 1.0 / 20);
    progress.fileEnded(0);
    progress.fileEnded(2);
    QCOMPARE(progress.fraction(), 1.0);
    QCOMPARE(changes, 4);
    // Weights for another run are not taken.
    progress.setWeights({1, 1});
    QCOMPARE(progress.fraction(), 1.0);
}

void TestRunProgress::theBarCountsPagesOfEndedFiles_data() {
    QTest::addColumn<int>("jobs");
    QTest::newRow("one at a time") << 1;
    QTest::newRow("two at once") << 2;
}

// A 1-page and a 10-page file: whichever ends first moves the bar by its own pages.
void TestRunProgress::theBarCountsPagesOfEndedFiles() {
    QFETCH(int, jobs);
    WindowFixture fx;
    fx.writeSettingsFile(QStringLiteral("[Orvane]\nJobs=%1\n").arg(jobs).toUtf8());
    QTemporaryDir out;
    MainWindow& window = load(fx, out.path());
    const Controls ui = fx.controls();
    window.addFiles({pdf("one.pdf"), pdf("ten.pdf")});
    FileListModel& rows = *ui.fileList->rows();
    // The counts the "Pages" column shows are the ones the run weighs by.
    QTRY_VERIFY(rows.pages(0) == 1 && rows.pages(1) == 10);

    QList<int> ended;
    QList<double> shown;
    connect(&window.runPresenter(), &RunPresenter::runStarted, this, [&] {
        connect(window.runPresenter().run(), &BatchConversion::fileEnded, this,
                [&](int index) { ended.append(index); });
    });
    connect(&window.runPresenter(), &RunPresenter::progressed, this,
            [&] { shown.append(ui.progressBar->percent()); });
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));

    QCOMPARE(ended.size(), 2);
    const double first = ended.first() == 0 ? 1.0 : 10.0;
    QCOMPARE(shown, (QList<double>{0.0, first / 11 * 100, 100.0}));
    QCOMPARE(fx.dialogs.messageTexts(), QStringList{"Done."});
    QCOMPARE(ui.progressBar->percent(), 0.0);
}

// With the wait before an estimate at nothing, the caption tells the time left beside the file.
void TestRunProgress::theCaptionSaysHowLongIsLeft() {
    WindowFixture fx;
    QTemporaryDir out;
    MainWindow& window = load(fx, out.path());
    const Controls ui = fx.controls();
    window.runPresenter().setTimeLeftAfter(0);
    window.addFiles({pdf("one.pdf"), pdf("ten.pdf")});
    QTRY_VERIFY(ui.fileList->rows()->pages(1) == 10);
    // The bar's text as each file starts and ends, read once the presenter has heard of it too:
    // it hears after the listeners.
    QMap<QString, QString> texts;
    auto readAt = [&](const QString& moment) {
        texts.insert(moment, ui.progressBar->text());
        QCOMPARE(ui.progressBar->accessibleDescription(), ui.progressBar->text());
    };
    connect(&window.runPresenter(), &RunPresenter::runStarted, this, [&] {
        BatchConversion* run = window.runPresenter().run();
        connect(
            run, &BatchConversion::fileStarted, this,
            [&](int index) { readAt(QStringLiteral("started %1").arg(index)); },
            Qt::QueuedConnection);
        connect(
            run, &BatchConversion::fileEnded, this,
            [&](int index) { readAt(QStringLiteral("ended %1").arg(index)); },
            Qt::QueuedConnection);
    });
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));

    // Nothing has ended at the start: no pace, no time.
    QCOMPARE(texts.value("started 0"), QStringLiteral("Processing: one.pdf"));
    // The small file has ended: the file name stays, with the time the large one needs.
    static const QRegularExpression withTimeLeft(
        QStringLiteral("^Processing: (one|ten)\\.pdf – (a few seconds|less than a minute|about "
                       "[0-9]+ (min|h)) left$"));
    const QString afterFirst = texts.value("ended 0");
    QVERIFY2(withTimeLeft.match(afterFirst).hasMatch(), qPrintable(afterFirst));
    // All done: nothing is left to tell.
    QVERIFY2(!texts.value("ended 1").contains(QLatin1String("left")),
             qPrintable(texts.value("ended 1")));
    // Gone with the run.
    QCOMPARE(ui.progressBar->text(), QStringLiteral("Progress Bar"));
    QCOMPARE(ui.progressBar->accessibleDescription(), QStringLiteral("Progress Bar"));
}

// The first seconds say too little: a run shorter than that never shows a time left.
void TestRunProgress::aShortRunSaysNoTimeLeft() {
    WindowFixture fx;
    QTemporaryDir out;
    MainWindow& window = load(fx, out.path());
    const Controls ui = fx.controls();
    window.addFiles({pdf("one.pdf"), pdf("one.pdf"), pdf("ten.pdf")});
    QStringList timesLeft;
    connect(&window.runPresenter(), &RunPresenter::progressed, this,
            [&] { timesLeft.append(ui.progressBar->timeLeft()); });
    QElapsedTimer clock;
    clock.start();
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));
    if (clock.elapsed() >= RunProgress::kEstimateAfterMs)
        QSKIP("the run took longer than the wait before an estimate");
    QCOMPARE(timesLeft, QStringList(timesLeft.size()));
}

QTEST_MAIN(TestRunProgress)
#include "tst_runprogress.moc"
