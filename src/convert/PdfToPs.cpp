/*
 * Converts one PDF to PostScript by running pdftops from the program folder, with a password the
 * user types when Check1 is ticked. Each action is handed with its number to the form's Steps
 * object, and its test calls decide which of three branches runs. The converter writes to a
 * StagedOutput's temporary path, which is committed only after the converter has exited. On
 * failure, a message naming the file is shown unless the form is unloading.
 */
#include "convert/PdfToPs.h"

#include "app/Form1.h"
#include "convert/ProcessRunner.h"
#include "convert/StagedOutput.h"

#include <QApplication>
#include <QCheckBox>

#include <optional>

namespace orvane {

namespace {

// The first message follows a typed password; the second follows a run without one.
const QString kInvalidPasswordReason = QStringLiteral(
    "Could be invalid password, no password protected or unsupported format of pdf file.");
const QString kProtectedReason =
    QStringLiteral("Could be password protected or unsupported format of pdf file.");

// The application-wide pointer is one setting, not a stack: setting it twice and resetting it
// once leaves the default.
void setApplicationPointerHourglass() {
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void setApplicationPointerDefault() {
    // Pops every level, including any pushed outside this file, so the pointer is the default
    // afterwards.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

} // namespace

QStringList pdftopsArguments(const QString& sourcePath, const QString& password,
                             const QString& outputPath) {
    QStringList arguments;
    // The same password goes as both owner and user password; with none, neither flag appears and
    // the arguments are just "--", source and output.
    if (!password.isEmpty())
        arguments << QStringLiteral("-opw") << password << QStringLiteral("-upw") << password;
    arguments << QStringLiteral("--") << sourcePath << outputPath;
    return arguments;
}

QString passwordPrompt(const QString& sourcePath) {
    return QStringLiteral("Enter password for file (") + sourcePath + QStringLiteral("): \r\n") +
           QStringLiteral("Note: Leave this box blank if file is not password protected");
}

void PDF_To_PS(Form1& form, const QString& sourcePath, const QString& outputPath) {
    Steps step = form.steps(tags::PdfToPs);
    QString converter;
    QString password;
    QStringList arguments;
    int exitCode = -1;
    // Made when the command is built, gone (moved into place or removed) when the call ends.
    std::optional<StagedOutput> staged;

    auto run = [&] {
        // The converter runs only when the staged output could be prepared; otherwise exitCode
        // stays -1 and the failure check below decides.
        if (staged && staged->isReady())
            exitCode = RunAndWait(converter, arguments, &form);
    };
    // A missing staged output counts as a failure without calling commit.
    auto failed = [&] { return !staged || !staged->commit(exitCode, sourcePath); };
    auto tell = [&](const QString& reason) {
        // A conversion cut short by closing the window is no failure of the file.
        if (!form.isUnloading())
            form.showMessage(QStringLiteral("Could not create PS on ") + sourcePath +
                             QStringLiteral("\r\n") + reason);
    };
    auto build = [&](const QString& typed) {
        // The staged output is made just before the command, so its temporary path becomes the
        // converter's output argument.
        staged.emplace(outputPath);
        arguments = pdftopsArguments(sourcePath, typed, staged->temporaryPath());
    };

    step(100, [&] { setApplicationPointerHourglass(); });
    step(102, [&] { converter = form.programFolder() + QStringLiteral("/pdftops"); });
    if (step.test(104, [&] { return form.Check1->isChecked(); })) {
        step(106, [&] {
            password = form.dialogs().input(&form, QStringLiteral("Input Password"),
                                            passwordPrompt(sourcePath), QString(), true);
        });
        // An empty answer is converted as if the box were unchecked and gets the same message.
        if (step.test(108, [&] { return !password.isEmpty(); })) {
            step(110, [&] { build(password); });
            step(112, run);
            // The pointer returns to normal before the result is committed and any message is
            // shown.
            step(114, [&] { setApplicationPointerDefault(); });
            if (step.test(116, failed))
                step(118, [&] { tell(kInvalidPasswordReason); });
        } else {
            step(120, [&] { build(QString()); });
            step(122, run);
            step(124, [&] { setApplicationPointerDefault(); });
            if (step.test(126, failed))
                step(128, [&] { tell(kProtectedReason); });
        }
    } else {
        step(130, [&] { build(QString()); });
        step(132, run);
        step(134, [&] { setApplicationPointerDefault(); });
        if (step.test(136, failed))
            step(138, [&] { tell(kProtectedReason); });
    }
}

} // namespace orvane
