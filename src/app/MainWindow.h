#pragma once

#include "app/Activity.h"
#include "base/Dialogs.h"
#include "base/RandomSource.h"
#include "base/Settings.h"

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QRadioButton;

namespace orvane {

class FileCollector;
class FileListView;
struct LeftOutFiles;
class OptionsDialog;
class ProgressBar;
class RowDrag;
class RunPresenter;
class SessionActivity;

// What the window needs from outside: the boxes that wait for the user, chance, the settings
// store and the folder its companion files lie in.
struct Environment {
    Dialogs& dialogs;
    RandomSource& random;
    Settings& settings;
    QString programFolder;
};

// The main window: it lays out the controls, restores the stored choices and wires each control
// to the command that serves it. Controls carry object names (fileList, convertButton, ...) by
// which tests and assistive tools find them.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    static inline const QString kProductName = QStringLiteral("Orvane");
    static inline const QString kHomePage = QStringLiteral("https://orvane.example/");
    // The name of the program's desktop entry, without ".desktop".
    static inline const QString kDesktopFileName = QStringLiteral("org.orvane.Orvane");
    static inline const QString kStartCaption =
        QStringLiteral(QT_TRANSLATE_NOOP("orvane::MainWindow", "Start Converting To PS"));
    static inline const QString kStopCaption =
        QStringLiteral(QT_TRANSLATE_NOOP("orvane::MainWindow", "Stop Converting"));
    static inline const QString kOutputFolderInstruction = QStringLiteral(
        QT_TRANSLATE_NOOP("orvane::MainWindow", "Choose the folder for the results"));

    explicit MainWindow(const Environment& environment, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up: skin, pointer, the chance of the home page, the sample record, caption and icon,
    // the list's column and the stored choices. Run before the window is first shown.
    void load();
    // Shows the window at the centre of its screen with the focus on the list.
    void showCentered();

    const Activity& activity() const { return m_activity; }
    // The window's pointer: 0 default, 11 hourglass, 99 the hand from the cursor file.
    int mousePointer() const { return m_mousePointer; }
    // The caption of boxes that bring none of their own.
    const QString& applicationTitle() const { return m_applicationTitle; }
    static QString applicationTitleFor(const QString& productName);
    bool isClosing() const { return m_closing; }
    RunPresenter& runPresenter() const { return *m_runPresenter; }

    // Appends rows, as every way of adding files does.
    void addFiles(const QStringList& paths);
    // Files and folders the program was opened with (absolute paths from outside, maybe from a
    // later start): a file added as the file dialog adds it, a folder walked as "Add All" walks it
    // with the stored extension. Paths that are not there are passed over without a word.
    void openPaths(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createRowMenu();
    void wireControls();
    void applySkin();
    void openHomePageByChance();
    QString desktopFolder() const;
    QString companion(const QString& name) const;
    DialogContext boxes();

    // Commands.
    void addFilesFromDialog();
    void addFolder();
    void startOrStop();
    // A run of these rows (counted from 0), with the options of today.
    void startRun(const QList<int>& rows);
    void convertFailedAgain();
    void clearList();
    void loadSamples();
    void removeSelectedRows();
    void removeConverted();
    void openResults();
    void showResultsInFolder();
    void openSelectedPdfs();
    // The results of the selected rows that have one.
    QStringList selectedResults() const;
    void showRowMenu(const QPoint& globalPosition);
    void scheduleRowActionsUpdate();
    void updateRowActions();
    void dropFiles(const QMimeData* dropped);
    // Names what was left out in a box from the event loop, once the current step is over.
    void sayLater(const LeftOutFiles& leftOut);
    void browseForOutputFolder();
    void openOptions();
    void showOptionsSummary();

    void saveOptionClicked();
    void setOptionSelected(QRadioButton* option, bool selected);
    void setMousePointer(int value);
    void activityChanged();
    void hoverButton();
    void hoverBackground();

    Environment m_env;
    Activity m_activity;
    int m_mousePointer = 0;
    std::optional<QCursor> m_mouseIcon;
    QString m_applicationTitle;
    bool m_closing = false;

    FileListView* m_fileList = nullptr;
    ProgressBar* m_progressBar = nullptr;
    QGroupBox* m_passwordGroup = nullptr;
    QCheckBox* m_askPasswordCheck = nullptr;
    QPushButton* m_addFilesButton = nullptr;
    QPushButton* m_addFolderButton = nullptr;
    QPushButton* m_convertButton = nullptr;
    QPushButton* m_clearButton = nullptr;
    QPushButton* m_samplesButton = nullptr;
    QGroupBox* m_saveGroup = nullptr;
    QGroupBox* m_outputFolderGroup = nullptr;
    QLineEdit* m_outputFolderEdit = nullptr;
    QPushButton* m_browseButton = nullptr;
    QRadioButton* m_saveToFolderOption = nullptr;
    QRadioButton* m_saveBesideSourceOption = nullptr;
    QLabel* m_optionsSummary = nullptr;
    QPushButton* m_optionsButton = nullptr;
    QPointer<OptionsDialog> m_optionsDialog;

    // The list's menu, its commands also reachable by their shortcuts while the list has focus.
    QMenu* m_rowMenu = nullptr;
    QAction* m_openResultAction = nullptr;
    QAction* m_showInFolderAction = nullptr;
    QAction* m_openPdfAction = nullptr;
    QAction* m_removeRowsAction = nullptr;
    QAction* m_convertFailedAction = nullptr;
    QAction* m_removeConvertedAction = nullptr;
    bool m_rowActionsUpdateScheduled = false;
    // The rows of the run being started, until it has started.
    QList<int> m_startingRows;

    FileCollector* m_collector = nullptr;
    RowDrag* m_rowDrag = nullptr;
    RunPresenter* m_runPresenter = nullptr;
    // Tells the desktop of a run: progress on the launcher entry, no suspend while it goes.
    SessionActivity* m_session = nullptr;
};

} // namespace orvane
