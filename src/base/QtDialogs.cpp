/*
 * Implements Dialogs with Qt widgets. Each box is a local QMessageBox, QInputDialog or QFileDialog
 * run modally with exec(), so every call blocks until the user closes it and then returns the
 * answer read back from the box. Texts first go through displayText, which turns the program's CR
 * LF and lone CR breaks into LF, and message boxes show them as plain text. openUrl hands off to
 * QDesktopServices, and notify sends a desktop notification over the D-Bus session bus.
 */
#include "base/QtDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace orvane {

QString QtDialogs::displayText(const QString& text) {
    QString shown = text;
    // CR LF must be replaced before lone CR; in the other order "a\r\nb" would become "a\n\nb",
    // with an empty line between.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void QtDialogs::message(QWidget* owner, const QString& caption, const QString& text,
                        MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    caption, displayText(text), QMessageBox::Ok, owner);
    // File names are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtDialogs::messageWithCheckBox(QWidget* owner, const QString& caption, const QString& text,
                                    const QString& checkBoxText) {
    QMessageBox box(QMessageBox::NoIcon, caption, displayText(text), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    // The box is the check box's parent, so the check box lives until the box goes out of scope
    // and can still be read after exec returns.
    auto* check = new QCheckBox(checkBoxText, &box);
    box.setCheckBox(check);
    box.exec();
    return check->isChecked();
}

void QtDialogs::messageWithDetails(QWidget* owner, const QString& caption, const QString& text,
                                   const QString& details) {
    QMessageBox box(QMessageBox::NoIcon, caption, displayText(text), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    // The details get the same break conversion, so a CR CR in them still shows as a blank line
    // when unfolded.
    box.setDetailedText(displayText(details));
    box.exec();
}

bool QtDialogs::askYesNo(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, displayText(text),
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    // Any answer other than Yes, including closing the box, gives false.
    return box.exec() == QMessageBox::Yes;
}

QString QtDialogs::input(QWidget* owner, const QString& caption, const QString& prompt,
                         const QString& defaultText, bool masked) {
    QInputDialog box(owner);
    box.setWindowTitle(caption);
    box.setLabelText(displayText(prompt));
    // The password prompt names a file; a name is shown as it is, never read as markup.
    for (QLabel* label : box.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    box.setTextValue(defaultText);
    box.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    // Cancel and an accepted empty text both return the empty string, so callers cannot tell them
    // apart.
    if (box.exec() != QDialog::Accepted)
        return {};
    return box.textValue();
}

QStringList QtDialogs::openFiles(QWidget* owner, const QString& title, const QStringList& filters) {
    QFileDialog box(owner, title);
    box.setFileMode(QFileDialog::ExistingFiles);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setNameFilters(filters);
    if (box.exec() != QDialog::Accepted)
        return {};
    return box.selectedFiles();
}

QString QtDialogs::pickFolder(QWidget* owner, const QString& instruction,
                              const QString& initialFolder) {
    QFileDialog box(owner, instruction);
    box.setAccessibleDescription(instruction);
    box.setFileMode(QFileDialog::Directory);
    box.setOption(QFileDialog::ShowDirsOnly, true);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    // A folder that is gone leaves the dialog where it would open anyway.
    if (!initialFolder.isEmpty() && QFileInfo(initialFolder).isDir())
        box.setDirectory(initialFolder);
    // An accepted dialog with no selection also counts as Cancel; when several entries are
    // selected, only the first is returned.
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return {};
    return box.selectedFiles().constFirst();
}

void QtDialogs::openUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

void QtDialogs::notify(const QString& summary, const QString& body) {
    // Sent without waiting for an answer: a desktop without the service loses only the note.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The Notify arguments in order: application name, 0 as the id to replace (a new note), icon
    // name, summary, body, no actions, no hints, and -1 for the server's default timeout.
    call << QCoreApplication::applicationName() << 0u << QStringLiteral("org.orvane.Orvane")
         << summary << body << QStringList() << QVariantMap() << -1;
    QDBusConnection::sessionBus().send(call);
}

} // namespace orvane
