#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace orvane {

enum class MessageIcon { None, Warning };

// Everything that waits for the user in a modal box, and the hand-off to the desktop (browser,
// file manager). The window gets one of these, so tests answer it ahead of time and never open
// anything; QtDialogs is the real thing.
//
// Texts are passed exactly as the program words them, CR and CR LF line breaks included; an
// implementation that shows them turns those breaks into its own.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Modal box with an OK button.
    virtual void message(QWidget* owner, const QString& caption, const QString& text,
                         MessageIcon icon) = 0;
    // The same box with a check box under the text; true when the user ticked it.
    virtual bool messageWithCheckBox(QWidget* owner, const QString& caption, const QString& text,
                                     const QString& checkBoxText) = 0;
    // The same box with a "Show Details..." button that unfolds `details`.
    virtual void messageWithDetails(QWidget* owner, const QString& caption, const QString& text,
                                    const QString& details) = 0;
    // Modal Yes/No box without an icon; true on Yes.
    virtual bool askYesNo(QWidget* owner, const QString& caption, const QString& text) = 0;
    // One-line input box; the empty text on Cancel. A masked box hides what is typed.
    virtual QString input(QWidget* owner, const QString& caption, const QString& prompt,
                          const QString& defaultText, bool masked) = 0;
    // File-open dialog with multiple selection; the chosen paths, none on Cancel.
    virtual QStringList openFiles(QWidget* owner, const QString& title,
                                  const QStringList& filters) = 0;
    // Folder picker opened on initialFolder; the chosen folder, empty on Cancel.
    virtual QString pickFolder(QWidget* owner, const QString& instruction,
                               const QString& initialFolder) = 0;
    // Hands a web address, a local file or a folder to the desktop's default program.
    virtual void openUrl(const QUrl& url) = 0;
    // A desktop notification, for news the user may be away from the window to miss.
    virtual void notify(const QString& summary, const QString& body) = 0;
};

// The boxes of one window: its dialogs, itself as their owner, and the caption of boxes that
// bring none of their own.
struct DialogContext {
    Dialogs& dialogs;
    QWidget* owner;
    QString title;

    // A plain box: OK only, no icon, the title as caption.
    void say(const QString& text) const { dialogs.message(owner, title, text, MessageIcon::None); }
};

} // namespace orvane
