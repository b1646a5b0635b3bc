/*
 * Checks the program's translations in two ways: in-process, by installing a language and reading
 * captions and measuring widgets, and out of process, by running the real binary with chosen
 * locale variables and reading its help and JSON output. init and cleanup remove any installed
 * translation around every test, so a language loaded by one row cannot leak into the next.
 * runOrvane gives each child a clean environment and its own home directory. cutCaptions walks a
 * widget tree and reports each caption wider than its control, which the window and options-dialog
 * tests use after switching language.
 */
#include "app/OptionsDialog.h"
#include "base/Translations.h"
#include "filelist/FileListView.h"
#include "support/PdfMaker.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvane;
using namespace orvane::test;

namespace {

// Result of one run of the binary; code stays -1 when the process did not start, did not finish in
// time or did not exit normally, so no such run can pass a comparison with 0 or 1.
struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Cleared before every run so that only the row's own settings pick the language, never the locale
// of the machine running the tests.
const QStringList kLanguageVariables{QStringLiteral("LANGUAGE"), QStringLiteral("LC_ALL"),
                                     QStringLiteral("LC_MESSAGES"), QStringLiteral("LANG")};

// The real program as a script starts it, with only the given language variables set.
Run runOrvane(const QStringList& arguments, const QStringList& language, const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : kLanguageVariables)
        environment.remove(name);
    // With both display variables gone the program has no display to use, as when a script runs it
    // from a service or terminal without a desktop.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A fresh home and config directory per test, so settings saved by a user or an earlier run
    // cannot change the language or the options.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    // Each entry is split at its first '='; section(…, 1) keeps the rest whole, so
    // "LANG=de_DE.UTF-8" becomes LANG and de_DE.UTF-8, and a value holding '=' is not cut.
    for (const QString& entry : language)
        environment.insert(entry.section(QLatin1Char('='), 0, 0),
                           entry.section(QLatin1Char('='), 1));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORVANE_BINARY), arguments);
    // Five minutes at most; on failure the default Run is returned, whose code -1 then fails the
    // caller's comparison.
    if (!process.waitForStarted() || !process.waitForFinished(300000))
        return {};
    // A crash yields -1 instead of whatever exitCode() holds, which would otherwise read as 0.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// Every place in `root` where a caption needs more room than the control was given.
QStringList cutCaptions(const QWidget* root) {
    // Entries read "name: needed > actual", so a failing check shows which control and by how many
    // pixels.
    QStringList cut;
    const auto name = [](const QWidget* widget) {
        return widget->objectName() + QStringLiteral(" \"") +
               (qobject_cast<const QAbstractButton*>(widget)
                    ? static_cast<const QAbstractButton*>(widget)->text()
                    : QString()) +
               QLatin1Char('"');
    };
    // findChildren searches all descendants, so controls inside layouts and group boxes are
    // measured too.
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        // Controls hidden within root and captionless ones are skipped; an empty caption cannot be
        // cut.
        if (!button->isVisibleTo(root) || button->text().isEmpty())
            continue;
        // A push button's size hint has the style's minimum width; its caption is what must
        // fit, with the frame's margins.
        const int needed = qobject_cast<const QPushButton*>(button)
                               ? button->fontMetrics().horizontalAdvance(
                                     QString(button->text()).remove(QLatin1Char('&'))) +
                                     8
                               : button->sizeHint().width();
        // For a push button "&Options" the '&' is dropped because it only marks the mnemonic and
        // is not drawn, then 8 pixels are added; other buttons use the size hint, which includes
        // their indicator.
        if (needed > button->width())
            cut.append(name(button) + QStringLiteral(": %1 > %2").arg(needed).arg(button->width()));
    }
    // Group box titles are measured separately because a title drawn on the frame is not a child
    // widget.
    for (const QGroupBox* group : root->findChildren<QGroupBox*>()) {
        if (!group->isVisibleTo(root) || group->title().isEmpty())
            continue;
        // The title's own width and the frame's indent on both sides.
        const int needed = group->fontMetrics().horizontalAdvance(group->title()) + 16;
        if (needed > group->width())
            cut.append(group->objectName() + QStringLiteral(" \"%1\": %2 > %3")
                                                 .arg(group->title())
                                                 .arg(needed)
                                                 .arg(group->width()));
    }
    // A label's size hint is the width its one line of text asks for.
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        // The options summary is cut with "…" by design; word-wrapped labels take more lines.
        if (!label->isVisibleTo(root) || label->wordWrap() ||
            label->objectName() == QLatin1String("optionsSummary") || label->text().isEmpty())
            continue;
        if (label->sizeHint().width() > label->width())
            cut.append(QStringLiteral("label \"%1\": %2 > %3")
                           .arg(label->text())
                           .arg(label->sizeHint().width())
                           .arg(label->width()));
    }
    // Column captions come from the model, not from widgets, so each section is measured against
    // its current size.
    for (const QHeaderView* header : root->findChildren<QHeaderView*>()) {
        if (!header->isVisibleTo(root))
            continue;
        for (int section = 0; section < header->count(); ++section) {
            const QString caption =
                header->model()->headerData(section, header->orientation()).toString();
            const int needed = header->fontMetrics().horizontalAdvance(caption) + 8;
            if (needed > header->sectionSize(section))
                cut.append(QStringLiteral("column \"%1\": %2 > %3")
                               .arg(caption)
                               .arg(needed)
                               .arg(header->sectionSize(section)));
        }
    }
    return cut;
}

} // namespace

class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so each starts with no translation
    // installed.
    void init() { removeTranslations(); }
    void cleanup() { removeTranslations(); }

    // Both languages must be found among the shipped catalogues; further ones are allowed and also
    // get tested below.
    void shipsGermanAndFrench() {
        const QStringList languages = shippedLanguages();
        QVERIFY(languages.contains(QStringLiteral("de")));
        QVERIFY(languages.contains(QStringLiteral("fr")));
    }

    void languagesLoad_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("caption");
        // Region variants fall back to the bare language, with '_' or '-' as separator; en_GB and
        // C install nothing because the captions are already English, and "it" has no catalogue,
        // so the source caption is expected.
        QTest::newRow("de") << "de" << true << "In PS umwandeln";
        QTest::newRow("de_AT finds de") << "de_AT" << true << "In PS umwandeln";
        QTest::newRow("de-CH as Qt writes it") << "de-CH" << true << "In PS umwandeln";
        QTest::newRow("fr") << "fr" << true << "Convertir en PS";
        QTest::newRow("fr_CA finds fr") << "fr_CA" << true << "Convertir en PS";
        QTest::newRow("en_GB is the source") << "en_GB" << false << "Start Converting To PS";
        QTest::newRow("C is the source") << "C" << false << "Start Converting To PS";
        QTest::newRow("it has none") << "it" << false << "Start Converting To PS";
    }
    void languagesLoad() {
        QFETCH(QString, language);
        QFETCH(bool, loaded);
        QFETCH(QString, caption);
        // installLanguage reports whether a catalogue was loaded; that result must match the row.
        QCOMPARE(installLanguage(language), loaded);
        QCOMPARE(translated("orvane::MainWindow", MainWindow::kStartCaption), caption);
        // Qt's own standard buttons follow, from Debian's qt6-translations-l10n.
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        // Qt's Cancel must be translated exactly when the application's catalogue loaded, so the
        // two are loaded together or not at all.
        QCOMPARE(cancel == QLatin1String("Cancel"), !loaded);
    }

    // Each control keeps its designed size, so each caption must fit it in every language.
    void windowCaptionsFit_data() {
        QTest::addColumn<QString>("language");
        // The empty language installs nothing and measures the English window as a baseline.
        QTest::newRow("English") << QString();
        for (const QString& language : shippedLanguages())
            QTest::newRow(qPrintable(language)) << language;
    }
    void windowCaptionsFit() {
        QFETCH(QString, language);
        QCOMPARE(installLanguage(language), !language.isEmpty());
        WindowFixture fx;
        MainWindow& window = fx.load();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const Controls ui = fx.controls();
        if (!language.isEmpty()) {
            // Proves the translation reached the widgets, so the fit check below really measures
            // translated text.
            QVERIFY(ui.convertButton->text() != MainWindow::kStartCaption);
            QVERIFY(ui.fileList->toolTip() != FileListView::kToolTip);
        }
        const QStringList cut = cutCaptions(&window);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));

        // The running caption is longer in some languages.
        ui.convertButton->setText(translated("orvane::MainWindow", MainWindow::kStopCaption));
        QVERIFY2(cutCaptions(&window).isEmpty(), qPrintable(ui.convertButton->text()));

        auto* options = window.findChild<QPushButton*>(QStringLiteral("optionsButton"));
        QVERIFY(options);
        QTest::mouseClick(options, Qt::LeftButton);
        OptionsDialog* dialog = nullptr;
        // The visible dialog opened by the click is taken; hidden dialogs from earlier clicks are
        // ignored.
        for (OptionsDialog* each : window.findChildren<OptionsDialog*>())
            if (each->isVisible())
                dialog = each;
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QStringList cutInDialog = cutCaptions(dialog);
        QVERIFY2(cutInDialog.isEmpty(), qPrintable(cutInDialog.join(QStringLiteral("; "))));
        // The dialog fits its screen, however long the texts.
        QVERIFY(dialog->width() <= 1024);
        dialog->close();
    }

    void helpFollowsTheEnvironment_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("expected");
        const QString english = QStringLiteral("Exit codes:");
        const QString german = QStringLiteral("Rückgabewerte:");
        const QString french = QStringLiteral("Codes de sortie :");
        // C, C.UTF-8 and POSIX all mean untranslated English, like no setting at all.
        QTest::newRow("nothing set") << QStringList() << english;
        QTest::newRow("LANG=C") << QStringList{QStringLiteral("LANG=C")} << english;
        QTest::newRow("LANG=C.UTF-8") << QStringList{QStringLiteral("LANG=C.UTF-8")} << english;
        QTest::newRow("LC_ALL=POSIX") << QStringList{QStringLiteral("LC_ALL=POSIX")} << english;
        QTest::newRow("LANGUAGE=de") << QStringList{QStringLiteral("LANGUAGE=de")} << german;
        QTest::newRow("LANGUAGE=de over LANG=C")
            << QStringList{QStringLiteral("LANGUAGE=de"), QStringLiteral("LANG=C.UTF-8")} << german;
        QTest::newRow("LANG=de_DE.UTF-8")
            << QStringList{QStringLiteral("LANG=de_DE.UTF-8")} << german;
        QTest::newRow("LC_MESSAGES over LANG")
            << QStringList{QStringLiteral("LC_MESSAGES=fr_FR.UTF-8"),
                           QStringLiteral("LANG=de_DE.UTF-8")}
            << french;
        QTest::newRow("LC_ALL over LC_MESSAGES")
            << QStringList{QStringLiteral("LC_ALL=de_DE.UTF-8"),
                           QStringLiteral("LC_MESSAGES=fr_FR.UTF-8")}
            << german;
        // These rows fix the order LANGUAGE, then LC_ALL, then LC_MESSAGES, then LANG.
        QTest::newRow("LANGUAGE over LC_ALL")
            << QStringList{QStringLiteral("LANGUAGE=fr"), QStringLiteral("LC_ALL=de_DE.UTF-8")}
            << french;
        // In the list "it:fr:de" the first entry with a catalogue wins: it has none, so French is
        // used although German follows.
        QTest::newRow("first translated of LANGUAGE")
            << QStringList{QStringLiteral("LANGUAGE=it:fr:de")} << french;
        // English first in the list ends the search, so German is never reached.
        QTest::newRow("English first in LANGUAGE")
            << QStringList{QStringLiteral("LANGUAGE=en_GB:de")} << english;
        QTest::newRow("no translation")
            << QStringList{QStringLiteral("LANG=it_IT.UTF-8")} << english;
    }
    void helpFollowsTheEnvironment() {
        QFETCH(QStringList, environment);
        QFETCH(QString, expected);
        QTemporaryDir home;
        const Run run = runOrvane({QStringLiteral("--help")}, environment, home.path());
        // --help must succeed with exit code 0 in every language.
        QCOMPARE(run.code, 0);
        const QString help = QString::fromUtf8(run.out);
        QVERIFY2(help.contains(expected), qPrintable(help));
        // Options and their values are never translated.
        QVERIFY(help.contains(QStringLiteral("--output-dir <DIR>")));
        QVERIFY(help.contains(QStringLiteral("1sep")));
    }

    // A script reads the same records in every language; a person reads the reasons in theirs.
    void jsonIsTheSameInEveryLanguage() {
        QTemporaryDir home;
        QTemporaryDir work;
        const QString in = work.path() + QStringLiteral("/in");
        QVERIFY(QDir().mkpath(in));
        QVERIFY(makePdf(in + QStringLiteral("/good.pdf"), 2));
        QVERIFY(makeTextFile(in + QStringLiteral("/broken.pdf"), "not a PDF\n"));
        // Converts one good and one broken PDF with a single job, so the records come out in a
        // fixed order and can be compared line by line.
        const auto records = [&](const QStringList& environment, const QStringList& more) {
            const QString out = work.path() + QStringLiteral("/out");
            // The output folder is emptied first so files from an earlier language's run cannot
            // change this run's records.
            QDir(out).removeRecursively();
            const Run run = runOrvane(QStringList{QStringLiteral("--convert"), QStringLiteral("-j"),
                                                  QStringLiteral("1"), QStringLiteral("-o"), out,
                                                  in + QStringLiteral("/good.pdf"),
                                                  in + QStringLiteral("/broken.pdf")} +
                                          more,
                                      environment, home.path());
            // The time each file took differs from run to run; everything else must not.
            QStringList lines;
            // One JSON record per line; after "seconds" is removed each record is written out
            // again, and QJsonObject keeps its keys sorted, so equal records give equal text.
            for (const QByteArray& line : run.out.split('\n')) {
                if (line.isEmpty())
                    continue;
                QJsonObject record = QJsonDocument::fromJson(line).object();
                record.remove(QStringLiteral("seconds"));
                lines.append(QString::fromUtf8(QJsonDocument(record).toJson()));
            }
            return std::make_pair(run, lines);
        };
        const QStringList json{QStringLiteral("--json")};
        // The broken file makes the run exit with 1 and yields two records, one per input.
        const auto [english, englishRecords] = records({QStringLiteral("LANG=C.UTF-8")}, json);
        QCOMPARE(english.code, 1);
        QCOMPARE(englishRecords.size(), 2);
        // The English reason stays in the records; the loop below requires the same text in every
        // language.
        QVERIFY(englishRecords.join(QString()).contains(
            QStringLiteral("Could be password protected or unsupported format of pdf file.")));
        for (const QString& language : shippedLanguages()) {
            const auto [translated, translatedRecords] =
                records({QStringLiteral("LANGUAGE=") + language}, json);
            QCOMPARE(translated.code, english.code);
            QCOMPARE(translatedRecords, englishRecords);
            // With --json even standard error must be the same in every language.
            QCOMPARE(translated.err, english.err);
        }

        // Without --json the same failure is told in the user's language.
        const auto [german, unused] = records({QStringLiteral("LANGUAGE=de")}, {});
        // Without --json the exit code stays 1 but the reason on standard error is in German.
        QCOMPARE(german.code, 1);
        QVERIFY2(QString::fromUtf8(german.err)
                     .contains(QStringLiteral("Möglicherweise passwortgeschützt")),
                 german.err.constData());
    }
};

QTEST_MAIN(TranslationsTest)
#include "tst_translations.moc"
