#include "app/ErrorReport.h"
#include "app/QtDialogs.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

using namespace orvane;
using orvane::test::ScriptedDialogs;

namespace {
const QString kTag = QStringLiteral("in Pelidor2021/08/31.Form1.PushButton2_Click ");
}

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
    step(114, [&] { ran << "114"; });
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
    step(130, [] { throw std::runtime_error("disk on fire"); });
    QCOMPARE(dialogs.messageTexts(),
             QStringList{errorReportText(kTag, QStringLiteral("disk on fire"), 130)});
}

void ErrorReportTest::interceptedFailureEndsTheRoutineWithoutReport() {
    ScriptedDialogs dialogs;
    Steps step(dialogs, nullptr, kTag);
    int handled = 0;
    bool later = false;
    step.intercept(err::BufferTooSmall, [&](const Failure&) { ++handled; });
    step(108, [] { throw Failure::standard(err::BufferTooSmall); });
    step(110, [&] { later = true; });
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
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QAbstractButton*> buttons;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->buttons();
        box->button(QMessageBox::Ok)->click();
    });
    ReportError(dialogs, nullptr, kTag, QStringLiteral("Overflow"), 102);
    QCOMPARE(caption, QStringLiteral("Application Error"));
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(text, QStringLiteral("Overflow\n") + kTag +
                       QStringLiteral("at line 102\n\nPlease email screenshot of this message "
                                      "to ") +
                       QLatin1String(kSupportAddress));
}

QTEST_MAIN(ErrorReportTest)
#include "tst_errorreport.moc"
