#pragma once

#include "base/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QUrl>

#include <functional>

namespace orvane::test {

// Answers the window's boxes from a script and records every box it was asked to show.
// A box with no scripted answer gets the Cancel/OK answer: nothing typed, nothing chosen, No.
class ScriptedDialogs final : public Dialogs {
public:
    struct Shown {
        QString kind; // "message", "question", "input", "files", "folder"
        QString caption;
        QString text;
        MessageIcon icon = MessageIcon::None;
        QString defaultText;
        bool masked = false;
        QStringList filters;
        QString checkBox; // the check box under a message, if it had one
        QString details;  // the text behind "Show Details...", if any
    };

    void message(QWidget* owner, const QString& caption, const QString& text,
                 MessageIcon icon) override;
    bool messageWithCheckBox(QWidget* owner, const QString& caption, const QString& text,
                             const QString& checkBoxText) override;
    void messageWithDetails(QWidget* owner, const QString& caption, const QString& text,
                            const QString& details) override;
    bool askYesNo(QWidget* owner, const QString& caption, const QString& text) override;
    QString input(QWidget* owner, const QString& caption, const QString& prompt,
                  const QString& defaultText, bool masked) override;
    QStringList openFiles(QWidget* owner, const QString& title,
                          const QStringList& filters) override;
    QString pickFolder(QWidget* owner, const QString& instruction,
                       const QString& initialFolder) override;
    void openUrl(const QUrl& url) override;
    void notify(const QString& summary, const QString& body) override;

    // Scripted answers, used in order.
    QQueue<bool> yesNoAnswers;
    QQueue<QString> inputAnswers;
    QQueue<QStringList> fileAnswers;
    QQueue<QString> folderAnswers;
    // Whether the user ticks the check box of a message that has one; unticked when empty.
    QQueue<bool> checkBoxAnswers;
    // Runs while a box is "open", to act in the middle of a command (e.g. click again).
    std::function<void(const Shown&)> whileShown;

    QList<Shown> shown;
    QList<QUrl> opened;
    // Desktop notifications, as "summary: body".
    QStringList notifications;

    QList<Shown> messages() const;
    QStringList messageTexts() const;
    void clear();

private:
    void record(const Shown& box);
};

} // namespace orvane::test
