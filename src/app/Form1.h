#pragma once

#include "app/Dialogs.h"
#include "app/ErrorReport.h"
#include "app/RandomSource.h"
#include "app/Settings.h"

#include <QCursor>
#include <QPersistentModelIndex>
#include <QWidget>

#include <optional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMimeData;
class QPushButton;
class QRadioButton;

namespace orvane {

class FileListView;
class ProgressBar;

// Location tags of the routines that carry the failure report.
namespace tags {
inline const QString FormLoad = QStringLiteral("in Pelidor2021/08/31.Form1.Form_Load ");
inline const QString PushButton1 = QStringLiteral("in Pelidor2021/08/31.Form1.PushButton1_Click ");
inline const QString PushButton2 = QStringLiteral("in Pelidor2021/08/31.Form1.PushButton2_Click ");
inline const QString PushButton3 = QStringLiteral("in Pelidor2021/08/31.Form1.PushButton3_Click ");
inline const QString PushButton4 = QStringLiteral("in Pelidor2021/08/31.Form1.PushButton4_Click ");
inline const QString PushButton5 = QStringLiteral("in Pelidor2021/08/31.Form1.PushButton5_Click ");
inline const QString FolderWalker =
    QStringLiteral("in Quintrel2021/08/31.AddFolder.GetSubDirectories2016 ");
inline const QString PdfToPs = QStringLiteral("in Pelidor2021/08/31.PDF.PDF_To_PS ");
} // namespace tags

// Mouse pointer values of the window and the list.
namespace pointer {
inline constexpr int Default = 0;
inline constexpr int Arrow = 1;
inline constexpr int Hourglass = 11;
inline constexpr int Custom = 99;
} // namespace pointer

// What the window needs from outside: the boxes that wait for the user, chance, the settings
// store and the folder its companion files lie in.
struct Environment {
    Dialogs& dialogs;
    RandomSource& random;
    Settings& settings;
    QString programFolder;
};

// The main window. Controls keep their design names; handlers are named after control and event.
// The commands' bodies live beside the rest of their subsystem (filelist/, convert/).
class Form1 final : public QWidget {
    Q_OBJECT
public:
    static inline const QString kProductName = QStringLiteral("Orvane");
    static inline const QString kHomePage = QStringLiteral("https://orvane.example/");

    explicit Form1(const Environment& environment, QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up sequence, run before the window is first shown.
    void Form_Load();
    // Shows the window at the centre of its screen with the focus on the list.
    void showCentered();

    // Controls.
    FileListView* ListView1 = nullptr;
    ProgressBar* ProgressBar1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QPushButton* PushButton5 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* PushButton6 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;

    // True while a conversion run is in progress.
    bool Converting = false;
    // True once the window is closing; long commands stop at their next step.
    bool isUnloading() const { return m_unloading; }

    // The window's pointer: 0 default, 11 hourglass, 99 the hand from the cursor file.
    int mousePointer() const { return m_mousePointer; }
    void setMousePointer(int value);
    bool isBusy() const { return m_mousePointer == pointer::Hourglass; }

    // The caption of boxes that bring none of their own.
    const QString& applicationTitle() const { return m_applicationTitle; }
    static QString applicationTitleFor(const QString& productName);

    Dialogs& dialogs() const { return m_env.dialogs; }
    Settings& settings() const { return m_env.settings; }
    const QString& programFolder() const { return m_env.programFolder; }
    // A file beside the program, e.g. companionPath("pdftops").
    QString companionPath(const QString& name) const;

    // A plain box: OK only, no icon, the application title as caption.
    void showMessage(const QString& text);
    // The numbered-step failure report of one routine of this window.
    Steps steps(const QString& tag) { return Steps(m_env.dialogs, this, tag); }

    // Appends one row to the file list.
    void AddFileToList(const QString& path);

    // Handlers.
    void Check1_Click();
    void Option1_Click();
    void Option2_Click();
    void Text1_Change();
    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton5_Click();
    void ListView1_KeyDown(int key);
    void ListView1_DblClick();
    void ListView1_MouseDown(Qt::MouseButton button);
    void ListView1_MouseMove(const QPoint& position);
    void ListView1_MouseUp(Qt::MouseButton button);
    void ListView1_ItemClick(int position);
    bool ListView1_OLEDragOver(const QMimeData* data);
    void ListView1_OLEDragDrop(const QMimeData* data);

    // Sample files: recorded at the first start, loaded on request.
    void RecordSampleFiles();

signals:
    // Emitted when the window is closing, so a running converter can be stopped.
    void unloading();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void ApplySkin();
    void OpenHomePageByChance();
    void SetApplicationTitle();
    QString GetDesktopFolder() const;
    void OptionClick();
    void setOptionSelected(QRadioButton* option, bool selected);
    void hoverButton();
    void hoverBackground();
    void scrollPastDraggedRow(int position);

    Environment m_env;
    int m_mousePointer = pointer::Default;
    std::optional<QCursor> m_mouseIcon;
    QString m_applicationTitle;
    bool m_unloading = false;

    // Row drag state.
    bool m_dragging = false;
    QPersistentModelIndex m_draggedRow;
};

} // namespace orvane
