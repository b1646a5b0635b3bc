#pragma once

#include "app/Dialogs.h"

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
    };

    void message(QWidget* owner, const QString& caption, const QString& text,
                 MessageIcon icon) override;
    bool askYesNo(QWidget* owner, const QString& caption, const QString& text) override;
    QString input(QWidget* owner, const QString& caption, const QString& prompt,
                  const QString& defaultText, bool masked) override;
    QStringList openFiles(QWidget* owner, const QString& title,
                          const QStringList& filters) override;
    QString pickFolder(QWidget* owner, const QString& instruction,
                       const QString& initialFolder) override;
    void openUrl(const QUrl& url) override;

    // Scripted answers, used in order.
    QQueue<bool> yesNoAnswers;
    QQueue<QString> inputAnswers;
    QQueue<QStringList> fileAnswers;
    QQueue<QString> folderAnswers;
    // Runs while a box is "open", to act in the middle of a command (e.g. click again).
    std::function<void(const Shown&)> whileShown;

    QList<Shown> shown;
    QList<QUrl> opened;

    QList<Shown> messages() const;
    QStringList messageTexts() const;
    void clear();

private:
    void record(const Shown& box);
};

} // namespace orvane::test
