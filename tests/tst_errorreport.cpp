/*
 * Checks how failures are reported: the exact text layout of a report, the Steps runner that runs
 * numbered steps or tests and reports a thrown failure through a dialogs object or a sink
 * callback, interception of chosen failures, divide's failure on zero, and the real QtDialogs
 * boxes. ScriptedDialogs records what would have been shown, so most tests read its `shown` list.
 * The real-box tests open actual modal boxes; since such a box blocks the calling test until it
 * closes, answerNextBox and a single-shot timer read and close it from inside the box's own event
 * loop.
 */
#include "base/ErrorReport.h"
#include "base/QtDialogs.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <new>
#include <stdexcept>

using namespace orvane;
using orvane::test::ScriptedDialogs;

namespace {

// The tag passed to every Steps and report; the expected texts place "at line N" directly after
// it, so its trailing space is part of the layout.
const QString kTag = QStringLiteral("in Pelidor2021/08/31.Form1.PushButton2_Click ");

// What a real message box showed, read while it was open.
struct SeenBox {
    // Stays false when no message box turned up while polling.
    bool found = false;
    QString caption;
    QString text;
    Qt::TextFormat textFormat = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The number of buttons on the box, not which ones.
    qsizetype buttons = 0;
    QString checkBoxText;
    QString details;
};

// Waits for the next modal message box, reads it, lets `act` work on it and presses OK. Polls on
// a timer, since the box opens only once the caller runs its own event loop.
void answerNextBox(SeenBox& seen, std::function<void(QMessageBox&)> act = {}) {
    // The timer has no parent; it stops and deletes itself once a box is found.
    auto* poll = new QTimer;
    // `seen` is captured by reference, so it must outlive the box; it does, because each caller
    // waits on the modal call that opens the box.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, act = std::move(act)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped first, so that a later tick cannot read the same box again while `act` runs or
        // the box closes.
        poll->stop();
        poll->deleteLater();
        seen.found = true;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.textFormat = box->textFormat();
        seen.icon = box->icon();
        seen.buttons = box->buttons().size();
        seen.checkBoxText = box->checkBox() ? box->checkBox()->text() : QString();
        seen.details = box->detailedText();
        if (act)
            act(*box);
        // Pressing OK closes the modal box and lets the caller's blocked call return.
        box->button(QMessageBox::Ok)->click();
    });
    poll->start(5);
}

} // namespace

class ErrorReportTest : public QObject {
    Q_OBJECT
private slots:
    void textHasTheExactLayout();
    void failingStepReportsAndResumesWithTheNext();
    void failingTestEntersItsBranch();
    void eachFailureGetsItsOwnBox();
    void failureOutsideTheProgramsOwnKeepsItsText();
    void interceptedFailureEndsTheRoutineWithoutReport();
    void divisionByZeroFails();
    void realMessageBoxShowsTheReport();
    void stepsOnASinkHandItTheReport_data();
    void stepsOnASinkHandItTheReport();
    void realBoxesShowTheirParts_data();
    void realBoxesShowTheirParts();
    void realPasswordBoxShowsNamesAsTheyAre();
};

void ErrorReportTest::textHasTheExactLayout() {
    const QString expected = QStringLiteral("Division by zero\r\n") + kTag +
                             QStringLiteral("at line 116\r\rPlease email screenshot of this "
                                            "message to ") +
                             QLatin1String(kSupportAddress);
    QCOMPARE(errorReportText(kTag, QStringLiteral("Division by zero"), 116), expected);
}

void ErrorReportTest::failingStepReportsAndResumesWithTheNext() {
    ScriptedDialogs dialogs;
    QStringList ran;
    Steps step(dialogs, nullptr, kTag);
    // `step` runs each lambda under its line number and catches what it throws.
    step(114, [&] { ran << "114"; });
    // divide(1, 0) throws, so "116 rest" is never appended, but step 118 still runs.
    step(116, [&] {
        divide(1, 0);
        ran << "116 rest";
    });
    step(118, [&] { ran << "118"; });

    QCOMPARE(ran, (QStringList{"114", "118"}));
    QCOMPARE(dialogs.shown.size(), 1);
    const auto box = dialogs.shown.first();
    QCOMPARE(box.caption, QStringLiteral("Application Error"));
    QCOMPARE(box.icon, MessageIcon::Warning);
    QCOMPARE(box.text, errorReportText(kTag, QStringLiteral("Division by zero"), 116));
}

void ErrorReportTest::failingTestEntersItsBranch() {
    ScriptedDialogs dialogs;
    Steps step(dialogs, nullptr, kTag);
    bool entered = false;
    // A test whose check throws is reported and then counts as true, so its branch is entered.
    if (step.test(104, []() -> bool { throw Failure::standard(err::TypeMismatch); }))
        entered = true;
    QVERIFY(entered);
    QCOMPARE(dialogs.messageTexts(),
             QStringList{errorReportText(kTag, QStringLiteral("Type mismatch"), 104)});

    // A test that holds no failure answers as it is.
    QVERIFY(!step.test(106, [] { return false; }));
    QCOMPARE(dialogs.shown.size(), 1);
}

void ErrorReportTest::eachFailureGetsItsOwnBox() {
    ScriptedDialogs dialogs;
    Steps step(dialogs, nullptr, kTag);
    // The same line failing three times gives three boxes; nothing is merged.
    for (int pass = 0; pass < 3; ++pass)
        step(118, [] { throw Failure::standard(err::IndexOutOfBounds); });
    step(120, [] { throw Failure::standard(err::SubscriptOutOfRange); });
    const QStringList texts = dialogs.messageTexts();
    QCOMPARE(texts.size(), 4);
    QCOMPARE(texts.at(2), errorReportText(kTag, QStringLiteral("Index out of bounds"), 118));
    QCOMPARE(texts.at(3), errorReportText(kTag, QStringLiteral("Subscript out of range"), 120));
}

void ErrorReportTest::failureOutsideTheProgramsOwnKeepsItsText() {
    ScriptedDialogs dialogs;
    Steps step(dialogs, nullptr, kTag);
    // A standard exception's what() text becomes the report's description.
    step(130, [] { throw std::runtime_error("disk on fire"); });
    QCOMPARE(dialogs.messageTexts(),
             QStringList{errorReportText(kTag, QStringLiteral("disk on fire"), 130)});
}

void ErrorReportTest::interceptedFailureEndsTheRoutineWithoutReport() {
    ScriptedDialogs dialogs;
    Steps step(dialogs, nullptr, kTag);
    int handled = 0;
    bool later = false;
    // The handler claims this failure number for the routine: it runs once, the routine stops, and
    // no box is shown.
    step.intercept(err::BufferTooSmall, [&](const Failure&) { ++handled; });
    step(108, [] { throw Failure::standard(err::BufferTooSmall); });
    step(110, [&] { later = true; });
    // Once stopped, later steps are skipped and test returns false without running its check.
    QVERIFY(!step.test(112, [] { return true; }));
    QCOMPARE(handled, 1);
    QVERIFY(!later);
    QVERIFY(step.stopped());
    QVERIFY(dialogs.shown.isEmpty());

    // Other failures of such a routine are reported as usual.
    Steps other(dialogs, nullptr, kTag);
    other.intercept(err::BufferTooSmall, [&](const Failure&) { ++handled; });
    other(108, [] { throw Failure::standard(err::PermissionDenied); });
    QCOMPARE(handled, 1);
    QCOMPARE(dialogs.messageTexts(),
             QStringList{errorReportText(kTag, QStringLiteral("Permission denied"), 108)});
}

void ErrorReportTest::divisionByZeroFails() {
    // One quarter is exact in binary floating point, so the product compares equal to 25.0.
    QCOMPARE(divide(1, 4) * 100, 25.0);
    try {
        divide(1, 0);
        QFAIL("no failure");
    } catch (const Failure& failure) {
        QCOMPARE(failure.number(), err::DivisionByZero);
        QCOMPARE(failure.description(), QStringLiteral("Division by zero"));
    }
}

void ErrorReportTest::realMessageBoxShowsTheReport() {
    QtDialogs dialogs;
    SeenBox seen;
    // Set up before the call, since ReportError blocks until its box is closed.
    answerNextBox(seen);
    ReportError(dialogs, nullptr, kTag, QStringLiteral("Overflow"), 102);
    QVERIFY(seen.found);
    QCOMPARE(seen.caption, QStringLiteral("Application Error"));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.buttons, 1);
    QCOMPARE(seen.textFormat, Qt::PlainText);
    // The real box shows LF where the report text has CR LF and CR CR: "\r\n" becomes "\n" and
    // "\r\r" becomes "\n\n".
    QCOMPARE(seen.text, QStringLiteral("Overflow\n") + kTag +
                            QStringLiteral("at line 102\n\nPlease email screenshot of this "
                                           "message to ") +
                            QLatin1String(kSupportAddress));
}

// A report goes to the sink alone, as it would to standard error or to a worker's queue.
void ErrorReportTest::stepsOnASinkHandItTheReport_data() {
    // The case number picks what the step throws: 0, 1, 2 or any other value.
    QTest::addColumn<int>("thrown"); // 0 a Failure, 1 a std::exception, 2 out of memory, 3 other
    QTest::addColumn<bool>("asTest");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("description");
    QTest::newRow("failure in a step") << 0 << false << 104 << "Type mismatch";
    QTest::newRow("failure in a test") << 0 << true << 120 << "Type mismatch";
    QTest::newRow("library exception") << 1 << false << 130 << "disk on fire";
    // std::bad_alloc is reported as "Out of memory", and the int thrown in the default case as
    // "Unexpected failure".
    QTest::newRow("out of memory") << 2 << true << 7 << "Out of memory";
    QTest::newRow("anything else") << 3 << false << 132 << "Unexpected failure";
}

void ErrorReportTest::stepsOnASinkHandItTheReport() {
    QFETCH(int, thrown);
    QFETCH(bool, asTest);
    QFETCH(int, line);
    QFETCH(QString, description);
    struct Report {
        QString tag;
        QString description;
        int line;
    };
    QList<Report> reports;
    // This Steps has no dialogs: each report goes to the lambda as tag, text and line.
    Steps step(
        [&reports](const QString& tag, const QString& text, int at) {
            reports.append({tag, text, at});
        },
        kTag);
    // Always throws; it returns bool only so that it can serve both as a step and as a test.
    auto fail = [thrown]() -> bool {
        switch (thrown) {
        case 0:
            throw Failure::standard(err::TypeMismatch);
        case 1:
            throw std::runtime_error("disk on fire");
        case 2:
            throw std::bad_alloc();
        default:
            throw 42;
        }
    };
    if (asTest)
        QVERIFY(step.test(line, fail)); // a failing test counts as passed
    else
        step(line, fail);
    bool later = false;
    // The step after a failure must still run, since only intercepted failures stop the routine.
    step(line + 2, [&] { later = true; });

    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().tag, kTag);
    QCOMPARE(reports.first().description, description);
    QCOMPARE(reports.first().line, line);
    QVERIFY(later);
    QVERIFY(!step.stopped());
    QCOMPARE(step.tag(), kTag);

    // A failure the routine claims for itself reaches no sink.
    Steps claimed([&reports](const QString&, const QString&, int) { reports.append(Report{}); },
                  kTag);
    claimed.intercept(err::TypeMismatch, [](const Failure&) {});
    claimed(line, fail);
    QCOMPARE(reports.size(), thrown == 0 ? 1 : 2);
    QCOMPARE(claimed.stopped(), thrown == 0);
}

void ErrorReportTest::realBoxesShowTheirParts_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("details");
    // A file name that looks like markup is shown as it is, and CR breaks become Qt's LF.
    QTest::newRow("markup in a name") << "message"
                                      << "Could not convert:\r<b>x</b>.pdf"
                                      << "Could not convert:\n<b>x</b>.pdf" << false << "";
    QTest::newRow("check box ticked") << "checkBox"
                                      << "<i>a</i>.pdf\r\nno result"
                                      << "<i>a</i>.pdf\nno result" << true << "";
    QTest::newRow("check box left alone") << "checkBox"
                                          << "a.pdf"
                                          << "a.pdf" << false << "";
    QTest::newRow("details") << "details"
                             << "Stopped. 1 of 3 files converted."
                             << "Stopped. 1 of 3 files converted." << false
                             << "/d/<b>b</b>.pdf\n    why\n/d/c.pdf\n    why\n\n1 of 3 files "
                                "converted.";
}

void ErrorReportTest::realBoxesShowTheirParts() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, shownText);
    QFETCH(bool, tick);
    QFETCH(QString, details);
    const QString caption = QStringLiteral("Orvane");
    const QString checkText = QStringLiteral("Don't show this again during this run");
    QtDialogs dialogs;
    SeenBox seen;
    bool ticked = false;
    // When asked, the check box is ticked before answerNextBox presses OK, so messageWithCheckBox
    // returns true.
    answerNextBox(seen, [tick](QMessageBox& box) {
        if (tick && box.checkBox())
            box.checkBox()->click();
    });
    if (kind == QLatin1String("message"))
        dialogs.message(nullptr, caption, text, MessageIcon::None);
    else if (kind == QLatin1String("checkBox"))
        ticked = dialogs.messageWithCheckBox(nullptr, caption, text, checkText);
    else
        dialogs.messageWithDetails(nullptr, caption, text, details);

    QVERIFY(seen.found);
    QCOMPARE(seen.caption, caption);
    QCOMPARE(seen.text, shownText);
    QCOMPARE(seen.textFormat, Qt::PlainText);
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    // A box with details has a Show Details button next to OK.
    QCOMPARE(seen.buttons, kind == QLatin1String("details") ? 2 : 1); // OK, and Show Details
    QCOMPARE(seen.checkBoxText, kind == QLatin1String("checkBox") ? checkText : QString());
    QCOMPARE(seen.details, details);
    QCOMPARE(ticked, tick);
}

// The password box names the file too: a name that looks like markup is shown as it is.
void ErrorReportTest::realPasswordBoxShowsNamesAsTheyAre() {
    QtDialogs dialogs;
    QStringList labels;
    bool plain = true;
    // Fires once the input dialog's own event loop is running. It reads every label's text and
    // format, types a value and accepts.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        auto* input = qobject_cast<QInputDialog*>(box);
        if (!input)
            return;
        for (const QLabel* label : input->findChildren<QLabel*>()) {
            labels.append(label->text());
            plain = plain && label->textFormat() == Qt::PlainText;
        }
        input->setTextValue(QStringLiteral("typed"));
        input->accept();
    });
    const QString typed =
        dialogs.input(nullptr, QStringLiteral("Input Password"),
                      QStringLiteral("Enter password for file (<b>x</b>.pdf): "), QString(), true);
    QCOMPARE(typed, QStringLiteral("typed"));
    // The prompt appears unchanged in one of the labels, markup included, and every label is plain
    // text.
    QVERIFY(labels.contains(QStringLiteral("Enter password for file (<b>x</b>.pdf): ")));
    QVERIFY(plain);
}

QTEST_MAIN(ErrorReportTest)
#include "tst_errorreport.moc"
