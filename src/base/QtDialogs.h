#pragma once

#include "base/Dialogs.h"

namespace orvane {

// The production dialogs: real Qt boxes, QDesktopServices, and the freedesktop notification
// service over D-Bus.
class QtDialogs final : public Dialogs {
public:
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

    // CR LF and lone CR become the LF that Qt's widgets break lines at.
    static QString displayText(const QString& text);
};

} // namespace orvane
