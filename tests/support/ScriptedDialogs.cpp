/*
 * Implements every Dialogs call by recording a Shown entry and, where the call returns something,
 * handing back the next queued answer of that kind. record appends to shown first and then calls
 * whileShown, so a test hook already sees the box listed while the command that asked still waits
 * for the answer. An empty queue gives false, an empty string or an empty list, as a cancelled box
 * would. messages and messageTexts filter shown by kind. clear empties shown and opened but keeps
 * the queued answers and the notifications.
 */
#include "support/ScriptedDialogs.h"

namespace orvane::test {

void ScriptedDialogs::record(const Shown& box) {
    shown.append(box);
    // whileShown is optional and is only called when a test has set it.
    if (whileShown)
        whileShown(box);
}

void ScriptedDialogs::message(QWidget*, const QString& caption, const QString& text,
                              MessageIcon icon) {
    // The fields follow Shown's declaration order: kind, caption, text, icon, defaultText, masked,
    // filters, checkBox, details.
    record({QStringLiteral("message"), caption, text, icon, {}, false, {}, {}, {}});
}

bool ScriptedDialogs::messageWithCheckBox(QWidget*, const QString& caption, const QString& text,
                                          const QString& checkBoxText) {
    Shown box{QStringLiteral("message"), caption, text, MessageIcon::None, {}, false, {}, {}, {}};
    box.checkBox = checkBoxText;
    record(box);
    // Each message with a check box uses up one queued answer.
    return checkBoxAnswers.isEmpty() ? false : checkBoxAnswers.dequeue();
}

void ScriptedDialogs::messageWithDetails(QWidget*, const QString& caption, const QString& text,
                                         const QString& details) {
    Shown box{QStringLiteral("message"), caption, text, MessageIcon::None, {}, false, {}, {}, {}};
    box.details = details;
    record(box);
}

void ScriptedDialogs::notify(const QString& summary, const QString& body) {
    // Notifications go to their own list rather than to shown, so they never count as boxes.
    notifications.append(summary + QStringLiteral(": ") + body);
}

bool ScriptedDialogs::askYesNo(QWidget*, const QString& caption, const QString& text) {
    record({QStringLiteral("question"), caption, text, MessageIcon::None, {}, false, {}, {}, {}});
    return yesNoAnswers.isEmpty() ? false : yesNoAnswers.dequeue();
}

QString ScriptedDialogs::input(QWidget*, const QString& caption, const QString& prompt,
                               const QString& defaultText, bool masked) {
    // The prompt is kept as text, and defaultText keeps the prefilled value.
    record({QStringLiteral("input"),
            caption,
            prompt,
            MessageIcon::None,
            defaultText,
            masked,
            {},
            {},
            {}});
    return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
}

QStringList ScriptedDialogs::openFiles(QWidget*, const QString& title, const QStringList& filters) {
    record({QStringLiteral("files"), title, {}, MessageIcon::None, {}, false, filters, {}, {}});
    return fileAnswers.isEmpty() ? QStringList() : fileAnswers.dequeue();
}

QString ScriptedDialogs::pickFolder(QWidget*, const QString& instruction,
                                    const QString& initialFolder) {
    // The instruction is kept as the caption, and the initial folder goes into defaultText.
    record({QStringLiteral("folder"),
            instruction,
            {},
            MessageIcon::None,
            initialFolder,
            false,
            {},
            {},
            {}});
    return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}

void ScriptedDialogs::openUrl(const QUrl& url) {
    opened.append(url);
}

QList<ScriptedDialogs::Shown> ScriptedDialogs::messages() const {
    QList<Shown> result;
    // Boxes recorded with a check box or with details still have kind "message", so they are kept.
    // Questions, inputs and pickers are dropped.
    for (const Shown& box : shown)
        if (box.kind == QLatin1String("message"))
            result.append(box);
    return result;
}

QStringList ScriptedDialogs::messageTexts() const {
    QStringList texts;
    for (const Shown& box : messages())
        texts.append(box.text);
    return texts;
}

void ScriptedDialogs::clear() {
    shown.clear();
    opened.clear();
}

} // namespace orvane::test
