/*
 * Builds the program's fixed-size main window, placing every control at an absolute position
 * converted from twips, and connects the buttons, list, file collector and run presenter. The
 * constructor only builds and wires; load() then fills the controls from settings through numbered
 * Steps, and showCentered shows the window. m_activity records what is going on (adding, dropping,
 * converting): it decides whether the list may be edited, which row actions are enabled and which
 * mouse pointer shows. Files enter either directly through the list or through FileCollector
 * requests, whose requestDone ends the activity begun for them. Closing sets m_closing, which
 * stops later messages and additions.
 */
#include "app/MainWindow.h"

#include "app/FileManager.h"
#include "app/OptionsDialog.h"
#include "app/ProgressBar.h"
#include "app/RunPresenter.h"
#include "app/SessionActivity.h"
#include "base/CursorFile.h"
#include "base/ErrorReport.h"
#include "base/ReportPlaces.h"
#include "base/Translations.h"
#include "convert/OutputOptions.h"
#include "filelist/AddFiles.h"
#include "filelist/AddFolder.h"
#include "filelist/FileCollector.h"
#include "filelist/FileListView.h"
#include "filelist/RowDrag.h"
#include "filelist/RunRowStates.h"
#include "filelist/SampleFiles.h"
#include "fs/FileTests.h"
#include "fs/FolderPicker.h"
#include "fs/PathHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <numeric>
#include <utility>

namespace orvane {

namespace {

// The layout is given in twips; 15 twips make one pixel at 96 dots per inch.
QRect twips(int left, int top, int width, int height) {
    // Integer division truncates: twips(120, 120, 7800, 2535) gives x 8, y 8, width 520, height
    // 169.
    return {left / 15, top / 15, width / 15, height / 15};
}

// The designed form, and one row under it for the output options: as tall as the designed
// buttons, with the designed spacing above and below.
constexpr int kDesignedWidth = 8040 / 15;
// 8040 / 15 is 536 and 7485 / 15 is 499; the options row is 27 high and its button 120 wide.
constexpr int kDesignedHeight = 7485 / 15;
constexpr int kSpacing = 8;
constexpr int kOptionsRowHeight = 405 / 15;
constexpr int kOptionsButtonWidth = 1800 / 15;
// The list's columns, within its width.
constexpr int kStatusColumnWidth = 160;
constexpr int kPagesColumnWidth = 48;

// Every control shares this bold Arial; only the point size varies.
QFont designFont(double points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

// With CustomizeWindowHint only the listed title-bar buttons appear, so the fixed-size window has
// no maximize button.
MainWindow::MainWindow(const Environment& environment, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_env(environment) {
    // Controls come first because the collector, row drag and run presenter take the list and
    // progress bar; wiring comes last because it connects to all of them.
    createControls();
    m_collector = new FileCollector(reportBoxes(m_env.dialogs, this), this);
    m_rowDrag = new RowDrag(*m_fileList, companion(QStringLiteral("drag.ico")),
                            [this] { return m_activity.allowsListEdits(); });
    m_runPresenter =
        new RunPresenter(boxes(), *m_progressBar, companion(QStringLiteral("pdftops")), this);
    m_session = new SessionActivity(kDesktopFileName, this);
    createRowMenu();
    wireControls();
}

MainWindow::~MainWindow() {
    // Its signals reach the window, so it goes while the window is whole.
    delete m_optionsDialog;
    // The run and the searches end before the controls they report to.
    delete m_runPresenter;
    delete m_collector;
}

void MainWindow::createControls() {
    setWindowTitle(tr("Form1"));
    // 499 + 27 + 8 gives a 536 × 534 window that cannot be resized, so the absolute geometry below
    // never needs a layout.
    setFixedSize(kDesignedWidth, kDesignedHeight + kOptionsRowHeight + kSpacing);
    setFont(designFont(9));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    setMouseTracking(true);

    const QFont buttonFont = designFont(11.25);
    // Mouse tracking delivers moves without a pressed button, and the event filter lets
    // eventFilter switch to the hand pointer over each button.
    auto makeButton = [&](const QString& name, const QString& caption, QWidget* parent,
                          const QRect& geometry) {
        auto* button = new QPushButton(caption, parent);
        button->setObjectName(name);
        button->setGeometry(geometry);
        button->setFont(buttonFont);
        button->setMouseTracking(true);
        button->installEventFilter(this);
        return button;
    };
    // Frames are filtered as well, so that moving over a frame's empty area restores the default
    // pointer.
    auto makeFrame = [&](const QString& name, const QString& caption, QWidget* parent,
                         const QRect& geometry) {
        auto* frame = new QGroupBox(caption, parent);
        frame->setObjectName(name);
        frame->setGeometry(geometry);
        frame->setMouseTracking(true);
        frame->installEventFilter(this);
        return frame;
    };

    m_fileList = new FileListView(this);
    m_fileList->setObjectName(QStringLiteral("fileList"));
    m_fileList->setGeometry(twips(120, 120, 7800, 2535));

    m_progressBar = new ProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setGeometry(twips(120, 6960, 7800, 405));
    m_progressBar->setCaption(tr("Progress Bar"));
    m_progressBar->setPercent(0);

    m_passwordGroup = makeFrame(QStringLiteral("passwordGroup"), tr("Password Option"), this,
                                twips(120, 3710, 7800, 735));
    m_askPasswordCheck = new QCheckBox(
        tr("Prompt for password because PDF files are password protected"), m_passwordGroup);
    m_askPasswordCheck->setObjectName(QStringLiteral("askPasswordCheck"));
    m_askPasswordCheck->setGeometry(twips(240, 300, 6015, 255));

    m_addFilesButton = makeButton(QStringLiteral("addFilesButton"), tr("Add PDF File(s)"), this,
                                  twips(120, 2750, 3840, 405));
    m_addFolderButton =
        makeButton(QStringLiteral("addFolderButton"), tr("Add All PDF File(s) In Folder"), this,
                   twips(4080, 2750, 3840, 405));
    m_convertButton =
        makeButton(QStringLiteral("convertButton"), translated("orvane::MainWindow", kStartCaption),
                   this, twips(120, 6440, 7800, 405));
    m_clearButton = makeButton(QStringLiteral("clearButton"), tr("Clear List"), this,
                               twips(120, 3260, 3840, 405));
    m_samplesButton = makeButton(QStringLiteral("samplesButton"), tr("Load Sample/Example Files"),
                                 this, twips(4080, 3260, 3840, 405));

    m_saveGroup = makeFrame(QStringLiteral("saveGroup"), tr("Save Option"), this,
                            twips(120, 4500, 7800, 1815));
    // A child of the save frame, so its rectangle is relative to that frame, not the window.
    m_outputFolderGroup = makeFrame(QStringLiteral("outputFolderGroup"), QString(), m_saveGroup,
                                    twips(480, 510, 6840, 810));
    m_outputFolderEdit = new QLineEdit(m_outputFolderGroup);
    m_outputFolderEdit->setObjectName(QStringLiteral("outputFolderEdit"));
    m_outputFolderEdit->setGeometry(twips(240, 300, 5670, 345));
    m_outputFolderEdit->setAccessibleName(tr("Output folder"));
    m_browseButton = new QPushButton(QStringLiteral("..."), m_outputFolderGroup);
    m_browseButton->setObjectName(QStringLiteral("browseButton"));
    m_browseButton->setGeometry(twips(6000, 300, 600, 345));
    m_browseButton->setAccessibleName(tr("Browse for output folder"));
    m_saveToFolderOption = new QRadioButton(tr("Save results to this folder:"), m_saveGroup);
    m_saveToFolderOption->setObjectName(QStringLiteral("saveToFolderOption"));
    m_saveToFolderOption->setGeometry(twips(240, 300, 3615, 255));
    // A starting state only; load() replaces it with the stored choice.
    m_saveToFolderOption->setChecked(true);
    m_saveBesideSourceOption =
        new QRadioButton(tr("Save results in folder of original file"), m_saveGroup);
    m_saveBesideSourceOption->setObjectName(QStringLiteral("saveBesideSourceOption"));
    m_saveBesideSourceOption->setGeometry(twips(240, 1410, 3615, 255));
    // The folder frame is drawn after the options so it stays between them.
    m_outputFolderGroup->raise();

    // right() is the last pixel column, so the +1 gives the edge: the bar at x 8 and 520 wide
    // gives 528, which puts the options button at x 408 and y 499, and gives the summary a width
    // of 408 − 8 − 8 = 392.
    const int right = m_progressBar->geometry().right() + 1;
    const int rowTop = kDesignedHeight;
    m_optionsButton = makeButton(
        QStringLiteral("optionsButton"), tr("Options…"), this,
        QRect(right - kOptionsButtonWidth, rowTop, kOptionsButtonWidth, kOptionsRowHeight));
    m_optionsButton->setAccessibleName(tr("Output options"));
    m_optionsSummary = new QLabel(this);
    m_optionsSummary->setObjectName(QStringLiteral("optionsSummary"));
    m_optionsSummary->setTextFormat(Qt::PlainText);
    m_optionsSummary->setGeometry(m_progressBar->x(), rowTop,
                                  m_optionsButton->x() - kSpacing - m_progressBar->x(),
                                  kOptionsRowHeight);
    m_optionsSummary->setAccessibleName(tr("Output options in use"));

    // The chain sets Tab order to match the designed form rather than creation order.
    setTabOrder(m_fileList, m_askPasswordCheck);
    setTabOrder(m_askPasswordCheck, m_addFilesButton);
    setTabOrder(m_addFilesButton, m_addFolderButton);
    setTabOrder(m_addFolderButton, m_convertButton);
    setTabOrder(m_convertButton, m_clearButton);
    setTabOrder(m_clearButton, m_samplesButton);
    setTabOrder(m_samplesButton, m_outputFolderEdit);
    setTabOrder(m_outputFolderEdit, m_browseButton);
    setTabOrder(m_browseButton, m_saveToFolderOption);
    setTabOrder(m_saveToFolderOption, m_saveBesideSourceOption);
    setTabOrder(m_saveBesideSourceOption, m_optionsButton);
}

void MainWindow::createRowMenu() {
    m_rowMenu = new QMenu(this);
    m_rowMenu->setObjectName(QStringLiteral("fileListMenu"));
    m_rowMenu->setAccessibleName(tr("File list commands"));
    auto makeAction = [&](const QString& name, const QString& text,
                          const QList<QKeySequence>& shortcuts, void (MainWindow::*command)()) {
        // The actions are owned by the list, and WidgetWithChildrenShortcut limits their keys to
        // the list and its children.
        auto* action = new QAction(text, m_fileList);
        action->setObjectName(name);
        action->setShortcuts(shortcuts);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, command);
        // The shortcuts work while the list has the focus, the menu open or not.
        m_fileList->addAction(action);
        m_rowMenu->addAction(action);
        return action;
    };
    // Return and the keypad's Enter both open the result.
    m_openResultAction = makeAction(QStringLiteral("openResultAction"), tr("Open Result"),
                                    {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                                    &MainWindow::openResults);
    m_showInFolderAction =
        makeAction(QStringLiteral("showInFolderAction"), tr("Show in Folder"),
                   {QKeySequence(Qt::CTRL | Qt::Key_Return)}, &MainWindow::showResultsInFolder);
    m_openPdfAction =
        makeAction(QStringLiteral("openPdfAction"), tr("Open PDF"),
                   {QKeySequence(Qt::SHIFT | Qt::Key_Return)}, &MainWindow::openSelectedPdfs);
    m_removeRowsAction =
        makeAction(QStringLiteral("removeRowsAction"), tr("Remove from List"),
                   {QKeySequence(Qt::Key_Delete)}, &MainWindow::removeSelectedRows);
    m_rowMenu->addSeparator();
    m_convertFailedAction =
        makeAction(QStringLiteral("convertFailedAction"), tr("Convert Failed Again"),
                   {QKeySequence(Qt::CTRL | Qt::Key_R)}, &MainWindow::convertFailedAgain);
    m_removeConvertedAction = makeAction(
        QStringLiteral("removeConvertedAction"), tr("Remove Converted"),
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete)}, &MainWindow::removeConverted);
    // The enabled states are refreshed just before the menu shows; the call below sets them once
    // before any row exists.
    connect(m_rowMenu, &QMenu::aboutToShow, this, &MainWindow::updateRowActions);
    updateRowActions();
}

void MainWindow::wireControls() {
    // Each control writes its setting as soon as it changes, so nothing needs to be saved at
    // close.
    connect(m_askPasswordCheck, &QCheckBox::toggled, this,
            [this](bool on) { m_env.settings.setAskForPasswords(on); });
    for (QRadioButton* option : {m_saveToFolderOption, m_saveBesideSourceOption}) {
        // Switching options emits toggled for both buttons; storing only on the one turned on
        // writes once per switch. Clearing an option through setOptionSelected stores nothing.
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                saveOptionClicked();
        });
    }
    // Every keystroke, and every programmatic setText such as load or browse, stores the folder.
    connect(m_outputFolderEdit, &QLineEdit::textChanged, this,
            [this](const QString& folder) { m_env.settings.setOutputFolder(folder); });
    connect(m_addFilesButton, &QPushButton::clicked, this, &MainWindow::addFilesFromDialog);
    connect(m_addFolderButton, &QPushButton::clicked, this, &MainWindow::addFolder);
    connect(m_convertButton, &QPushButton::clicked, this, &MainWindow::startOrStop);
    connect(m_clearButton, &QPushButton::clicked, this, &MainWindow::clearList);
    connect(m_samplesButton, &QPushButton::clicked, this, &MainWindow::loadSamples);
    connect(m_browseButton, &QPushButton::clicked, this, &MainWindow::browseForOutputFolder);
    connect(m_optionsButton, &QPushButton::clicked, this, &MainWindow::openOptions);

    connect(m_fileList, &FileListView::keyDown, this, [this](int key) {
        if (key == Qt::Key_Delete)
            removeSelectedRows();
    });
    connect(m_fileList, &FileListView::rowDoubleClicked, this, &MainWindow::removeSelectedRows);
    connect(m_fileList, &FileListView::contextMenuAsked, this, &MainWindow::showRowMenu);
    connect(m_fileList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::scheduleRowActionsUpdate);
    FileListModel* rows = m_fileList->rows();
    // Both signals share a signature, so one member pointer variable can stand for either.
    for (auto changed : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::rowsInserted})
        connect(rows, changed, this, &MainWindow::scheduleRowActionsUpdate);
    connect(rows, &QAbstractItemModel::modelReset, this, &MainWindow::scheduleRowActionsUpdate);
    // Only status changes can alter which actions apply; changes to other columns are ignored.
    connect(rows, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft) {
        if (topLeft.column() == FileListModel::StatusColumn)
            scheduleRowActionsUpdate();
    });
    connect(m_fileList, &FileListView::mouseMove, this, [this] {
        // The hand belongs to the buttons only.
        hoverBackground();
    });
    // The drag is accepted only when it carries at least one path the window would take.
    connect(
        m_fileList, &FileListView::dragOffered, this,
        [](const QMimeData* offered, bool* accept) { *accept = !droppedPaths(offered).isEmpty(); });
    connect(m_fileList, &FileListView::dropped, this, &MainWindow::dropFiles);

    connect(m_collector, &FileCollector::found, this,
            [this](const QStringList& paths, const QString& rootFolder) {
                m_fileList->add(paths, rootFolder);
            });
    connect(m_collector, &FileCollector::requestDone, this,
            [this](int kind, const LeftOutFiles& leftOut) {
                // The kind comes back as an int and ends the activity begun for that request in
                // openPaths, addFolder or dropFiles.
                m_activity.end(static_cast<Activity::Kind>(kind));
                if (!leftOut.isEmpty() && !m_closing)
                    boxes().say(leftOut.message());
            });

    connect(m_runPresenter, &RunPresenter::runStarted, this, [this] {
        // std::exchange hands over the rows and empties m_startingRows; they are only set while
        // startRun calls start, so a run started any other way gets none.
        new RunRowStates(*m_fileList->rows(), *m_runPresenter->run(),
                         std::exchange(m_startingRows, {}));
        m_activity.begin(Activity::Converting);
        m_convertButton->setText(translated("orvane::MainWindow", kStopCaption));
        m_session->runStarted();
    });
    connect(m_runPresenter, &RunPresenter::progressed, m_session, &SessionActivity::runProgressed);
    // Also after a Stop and when the window closes: both end the run.
    connect(m_runPresenter, &RunPresenter::runEnded, this, [this] {
        m_session->runEnded();
        m_convertButton->setText(translated("orvane::MainWindow", kStartCaption));
        m_activity.end(Activity::Converting);
    });
    // Esc stops a run from wherever the focus is in the window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // WindowShortcut makes Esc work from any control in this window.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, m_runPresenter, &RunPresenter::stop);

    connect(&m_activity, &Activity::changed, this, &MainWindow::activityChanged);
}

void MainWindow::load() {
    // Each step carries its number within places::StartUp; a Failure thrown inside one, such as
    // 481 for an unreadable cursor, goes to Steps along with that number.
    Steps step(m_env.dialogs, this, places::StartUp);
    step(100, [&] { applySkin(); });
    // Without the cursor file m_mouseIcon stays empty, and the custom pointer falls back to the
    // default.
    if (step.test(102, [&] { return PathExists(companion(QStringLiteral("HAND-M.CUR"))); })) {
        step(104, [&] {
            m_mouseIcon = loadCursorFile(companion(QStringLiteral("HAND-M.CUR")));
            if (!m_mouseIcon)
                throw Failure(481, tr("Invalid picture"));
        });
    }
    step(106, [&] { openHomePageByChance(); });
    // Sample files are recorded only while nothing at all is stored in the settings.
    if (step.test(108, [&] { return m_env.settings.snapshot().isEmpty(); }))
        step(108, [&] { recordSampleFiles(m_env.settings, m_env.programFolder); });
    step(130, [&] {
        setWindowTitle(kProductName);
        QIcon icon;
        // One icon with four resource sizes lets the platform pick the nearest.
        for (int size : {32, 48, 128, 256})
            icon.addFile(QStringLiteral(":/icons/orvane-%1.png").arg(size), QSize(size, size));
        setWindowIcon(icon);
        m_applicationTitle = applicationTitleFor(kProductName);
        m_runPresenter->setTitle(m_applicationTitle);
    });
    // For example, with a 1-pixel frame and a 16-pixel scroll bar the path column gets 520 − 2 −
    // 16 − 160 − 48 = 294 pixels.
    step(132, [&] {
        // The path keeps the rest of the list's width beside what became of the file and its pages,
        // so that all three show whole also once the rows need the vertical scroll bar.
        const int pathWidth =
            m_fileList->width() - 2 * m_fileList->frameWidth() -
            m_fileList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_fileList) -
            kStatusColumnWidth - kPagesColumnWidth;
        m_fileList->addColumn(tr("PDF File(s)"), pathWidth);
        m_fileList->addColumn(tr("Status"), kStatusColumnWidth);
        m_fileList->addColumn(tr("Pages"), kPagesColumnWidth);
    });
    step(136, [&] { m_askPasswordCheck->setChecked(m_env.settings.askForPasswords()); });
    step(138, [&] {
        // The desktop is asked for only when no folder is stored.
        m_outputFolderEdit->setText(m_env.settings.hasOutputFolder() ? m_env.settings.outputFolder()
                                                                     : desktopFolder());
    });
    // Each option is set on its own because the stored state may select neither, which a plain
    // setChecked(false) could not show.
    step(140,
         [&] { setOptionSelected(m_saveToFolderOption, m_env.settings.saveToOutputFolder()); });
    step(142,
         [&] { setOptionSelected(m_saveBesideSourceOption, m_env.settings.saveBesideSource()); });
    // The folder frame follows the save option, as saveOptionClicked does after a click.
    if (step.test(144, [&] { return m_saveToFolderOption->isChecked(); }))
        step(146, [&] { m_outputFolderGroup->setEnabled(true); });
    else
        step(148, [&] { m_outputFolderGroup->setEnabled(false); });
    // Outside the steps: stored options that cannot be read are their defaults, never a failure.
    showOptionsSummary();
}

void MainWindow::showCentered() {
    // Without a primary screen the window is shown where it already is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    // The list takes the focus, so its Enter and Delete shortcuts work at once.
    m_fileList->setFocus();
}

QString MainWindow::companion(const QString& name) const {
    return companionPath(m_env.programFolder, name);
}

DialogContext MainWindow::boxes() {
    return {m_env.dialogs, this, m_applicationTitle};
}

// The skin file is optional. Once it exists, failing to open it is an error. The window and the
// listed frames and options are given the button face color so they match the style sheet.
void MainWindow::applySkin() {
    const QString skin = companion(QStringLiteral("x/o.cjs"));
    if (!IsExistingFile(skin))
        return;
    QFile file(skin);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure::standard(err::PermissionDenied);
    const QString styleSheet = QString::fromUtf8(file.readAll());
    const QColor face = QApplication::palette().color(QPalette::Button);
    QPalette skinned = palette();
    skinned.setColor(QPalette::Window, face);
    setPalette(skinned);
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_saveGroup, m_outputFolderGroup, m_passwordGroup, m_askPasswordCheck,
             m_saveToFolderOption, m_saveBesideSourceOption}) {
        QPalette own = control->palette();
        own.setColor(QPalette::Window, face);
        control->setPalette(own);
    }
    setStyleSheet(styleSheet);
}

void MainWindow::openHomePageByChance() {
    // If next() returns a value in [0, 1), draw runs from 1 to 100, so the home page opens about
    // once in a hundred starts.
    const int draw = static_cast<int>(m_env.random.next() * 100) + 1;
    if (draw == 7)
        m_env.dialogs.openUrl(QUrl(kHomePage));
}

// A name without a blank is kept whole. Otherwise at least the last word is dropped, and more are
// dropped while the title is over 40 characters and still has a blank: "Alpha Beta Gamma" gives
// "Alpha Beta".
QString MainWindow::applicationTitleFor(const QString& productName) {
    QString title = productName;
    if (!title.contains(QLatin1Char(' ')))
        return title;
    do {
        const qsizetype blank = title.lastIndexOf(QLatin1Char(' '));
        if (blank < 0)
            break;
        title.truncate(blank);
    } while (title.size() > 40);
    return title;
}

QString MainWindow::desktopFolder() const {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // A platform with no desktop location at all is a failure, not a fallback to home.
    if (desktop.isEmpty())
        throw Failure::standard(err::InvalidProcedureCall);
    // Many servers and some desktops have no desktop folder: results then go home.
    if (!IsFolder(desktop)) {
        const QString home = QDir::homePath();
        if (IsFolder(home))
            return CollapseBackslashes(home + kSeparator);
    }
    // The folder ends with a separator, and the desktop is kept even when neither it nor home
    // exists.
    return desktop + kSeparator;
}

// Selecting checks the option and the group clears the other; deselecting turns off
// auto-exclusivity for a moment, because an exclusive button cannot be unchecked.
void MainWindow::setOptionSelected(QRadioButton* option, bool selected) {
    if (option->isChecked() == selected)
        return;
    if (selected) {
        option->setChecked(true);
        return;
    }
    // A selected option of a group cannot be cleared directly; the stored state may say neither.
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
}

void MainWindow::saveOptionClicked() {
    // Both flags are stored together so the stored pair always matches the buttons.
    m_env.settings.setSaveOptions(m_saveToFolderOption->isChecked(),
                                  m_saveBesideSourceOption->isChecked());
    m_outputFolderGroup->setEnabled(m_saveToFolderOption->isChecked());
}

void MainWindow::addFiles(const QStringList& paths) {
    m_fileList->add(paths);
}

void MainWindow::openPaths(const QStringList& paths) {
    // Paths arriving while the window closes are ignored; relative ones are dropped without a word
    // because they cannot be resolved here.
    if (m_closing)
        return;
    QStringList found;
    for (const QString& path : paths)
        if (QDir::isAbsolutePath(path))
            found.append(path);
    // Named, as a file the file dialog could not add is: whoever opened them expects them here.
    LeftOutFiles leftOut;
    setAsideMissingFiles(found, leftOut);
    sayLater(leftOut);
    FileCollector::Request request;
    for (const QString& path : std::as_const(found))
        request.entries.append({path, FileCollector::Entry::Dropped});
    if (request.entries.isEmpty())
        return;
    // One request keeps the rows in the order the paths came, behind any search still running.
    request.pattern = QStringLiteral("*.") + m_env.settings.extension();
    request.listingPlace = places::AddFolder;
    request.kind = Activity::AddingFolder;
    m_activity.begin(Activity::AddingFolder);
    m_collector->enqueue(std::move(request));
}

// Queued, so the box appears after the current event; by then the window may be closing, and then
// nothing is shown. The lambda keeps its own copy of leftOut.
void MainWindow::sayLater(const LeftOutFiles& leftOut) {
    if (leftOut.isEmpty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, leftOut] {
            if (!m_closing)
                boxes().say(leftOut.message());
        },
        Qt::QueuedConnection);
}

void MainWindow::addFilesFromDialog() {
    addChosenFiles(boxes(), *m_fileList);
}

void MainWindow::addFolder() {
    std::optional<FileCollector::Request> request = askForFolderToAdd(boxes(), m_env.settings);
    // Checked after the dialog returns, so a close that began meanwhile adds nothing.
    if (!request || m_closing)
        return;
    request->kind = Activity::AddingFolder;
    m_activity.begin(Activity::AddingFolder);
    m_collector->enqueue(std::move(*request));
}

void MainWindow::dropFiles(const QMimeData* dropped) {
    // Read now: the dropped data belongs to the drag, not to us.
    QStringList paths = droppedPaths(dropped);
    // A few files while nothing is being collected go in at once; anything bigger is looked at
    // away from the window, behind any search still running, so rows keep the order they came in.
    constexpr qsizetype kLookedAtHere = 256;
    // All three must hold for the direct path: no search running, at most 256 paths, and no folder
    // among them.
    if (!m_collector->isBusy() && paths.size() <= kLookedAtHere &&
        std::none_of(paths.cbegin(), paths.cend(), isFolderPath)) {
        LeftOutFiles leftOut;
        setAsideSpecialFiles(paths, leftOut);
        addFiles(paths);
        // Told once the drop is over: a box inside it would hold up the drag's source.
        sayLater(leftOut);
        return;
    }
    // The request's kind must match the activity begun here, since requestDone ends whatever kind
    // it carries.
    FileCollector::Request request = dropRequest(paths);
    request.kind = Activity::Dropping;
    m_activity.begin(Activity::Dropping);
    m_collector->enqueue(std::move(request));
}

void MainWindow::browseForOutputFolder() {
    // The dialog starts at the folder now in the box.
    const QString chosen = BrowseForFolder(
        m_env.dialogs, this, translated("orvane::MainWindow", kOutputFolderInstruction),
        m_outputFolderEdit->text());
    // The box's own handler stores it, as it does a typed folder.
    if (!chosen.isEmpty())
        m_outputFolderEdit->setText(chosen);
}

void MainWindow::openOptions() {
    // Only one options dialog exists; a second click brings it forward.
    if (m_optionsDialog) {
        m_optionsDialog->raise();
        m_optionsDialog->activateWindow();
        return;
    }
    // Window-modal without an event loop of its own; each change is stored as it is made.
    m_optionsDialog = new OptionsDialog(m_env.settings, this);
    m_optionsDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_optionsDialog, &OptionsDialog::optionsChanged, this, &MainWindow::showOptionsSummary);
    connect(m_optionsDialog, &QDialog::finished, this, [this] {
        // Closed, and deleted later: the next click opens a new one.
        m_optionsDialog = nullptr;
        showOptionsSummary();
    });
    m_optionsDialog->open();
}

void MainWindow::showOptionsSummary() {
    // The label shows what fits in its width with an ellipsis, and the tooltip holds the rest.
    const QString summary = optionsSummary(readOutputOptions(m_env.settings));
    m_optionsSummary->setText(m_optionsSummary->fontMetrics().elidedText(
        summary, Qt::ElideRight, m_optionsSummary->width()));
    // The whole line for whoever cannot see the end of it.
    m_optionsSummary->setToolTip(summary);
    m_optionsSummary->setAccessibleDescription(summary);
}

void MainWindow::startOrStop() {
    // One button both starts and stops, and its caption follows the run's signals.
    if (m_runPresenter->isRunning()) {
        m_runPresenter->stop();
        return;
    }
    // Every row in the list: with 3 rows the list is {0, 1, 2}.
    QList<int> rows(m_fileList->count());
    std::iota(rows.begin(), rows.end(), 0);
    startRun(rows);
}

void MainWindow::convertFailedAgain() {
    if (m_runPresenter->isRunning())
        return;
    // Failed and stopped rows are retried; rows already converted are left alone.
    const QList<int> rows = m_fileList->rows()->rowsIn({RowState::Failed, RowState::Stopped});
    if (!rows.isEmpty())
        startRun(rows);
}

void MainWindow::startRun(const QList<int>& rows) {
    // sources, roots and pages are parallel lists, so index i in each describes the same row.
    RunChoices choices;
    const FileListModel& model = *m_fileList->rows();
    choices.sources.reserve(rows.size());
    choices.roots.reserve(rows.size());
    choices.pages.reserve(rows.size());
    for (int row : rows) {
        choices.sources.append(model.text(row));
        choices.roots.append(model.rootFolder(row));
        choices.pages.append(model.pages(row));
    }
    // The output settings come from the controls as they stand, the rest from the settings, read
    // once here for the whole run.
    choices.askPasswords = m_askPasswordCheck->isChecked();
    choices.saveToOutputFolder = m_saveToFolderOption->isChecked();
    choices.saveBesideSource = m_saveBesideSourceOption->isChecked();
    choices.outputFolder = m_outputFolderEdit->text();
    choices.output = readOutputOptions(m_env.settings);
    choices.parallelJobs = m_env.settings.jobs();
    choices.limits = {m_env.settings.fileTimeLimit(), m_env.settings.fileMemoryLimit(),
                      m_env.settings.converterSandbox()};
    // Taken up by the run's start, if it starts.
    m_startingRows = rows;
    m_runPresenter->start(choices);
    // Cleared whether or not the run started, so a later runStarted cannot pick up stale rows.
    m_startingRows.clear();
}

void MainWindow::clearList() {
    Steps step(m_env.dialogs, this, places::ClearList);
    // While the list cannot be edited, clearing does nothing.
    if (step.test(100, [&] { return m_activity.allowsListEdits(); }))
        step(100, [&] { m_fileList->clear(); });
}

void MainWindow::removeSelectedRows() {
    // Remove with the Delete key or a double click is ignored during an activity that forbids
    // edits, and on an empty list.
    if (!m_activity.allowsListEdits() || m_fileList->count() == 0)
        return;
    const QList<int> selected = m_fileList->selectedPositions();
    if (!selected.isEmpty())
        m_fileList->remove(selected);
}

void MainWindow::removeConverted() {
    if (!m_activity.allowsListEdits())
        return;
    // Finished rows, whether converted or skipped, are removed in one call, and other rows keep
    // their order.
    m_fileList->rows()->removeRows(
        m_fileList->rows()->rowsIn({RowState::Converted, RowState::Skipped}));
}

QStringList MainWindow::selectedResults() const {
    QStringList results;
    for (int position : m_fileList->selectedPositions()) {
        // The model's row is one less than the position the view reports.
        const QString result = m_fileList->rows()->resultOf(position - 1);
        if (!result.isEmpty())
            results.append(result);
    }
    return results;
}

void MainWindow::openResults() {
    for (const QString& result : selectedResults())
        m_env.dialogs.openUrl(QUrl::fromLocalFile(result));
}

void MainWindow::showResultsInFolder() {
    showInFileManager(selectedResults(), m_env.dialogs, this);
}

void MainWindow::openSelectedPdfs() {
    for (int position : m_fileList->selectedPositions())
        m_env.dialogs.openUrl(QUrl::fromLocalFile(m_fileList->text(position)));
}

void MainWindow::showRowMenu(const QPoint& globalPosition) {
    // popup does not block; the chosen action runs through its own connection.
    m_rowMenu->popup(globalPosition);
}

void MainWindow::scheduleRowActionsUpdate() {
    // Once per turn of the event loop, however many rows changed in it.
    if (std::exchange(m_rowActionsUpdateScheduled, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared first, so changes made during the update schedule another one.
            m_rowActionsUpdateScheduled = false;
            updateRowActions();
        },
        Qt::QueuedConnection);
}

// During a run only what leaves the run as it is may be done.
void MainWindow::updateRowActions() {
    // With no selection all selection-based actions are disabled. The scan stops at the first
    // selected row that has a result.
    const FileListModel& model = *m_fileList->rows();
    const bool editable = m_activity.allowsListEdits();
    bool anySelected = false;
    bool anyResult = false;
    for (const QItemSelectionRange& range : m_fileList->selectionModel()->selection()) {
        anySelected = true;
        for (int row = range.top(); row <= range.bottom() && !anyResult; ++row)
            anyResult = !model.resultOf(row).isEmpty();
        if (anyResult)
            break;
    }
    m_openResultAction->setEnabled(anyResult);
    m_showInFolderAction->setEnabled(anyResult);
    m_openPdfAction->setEnabled(anySelected);
    m_removeRowsAction->setEnabled(editable && anySelected);
    // Retrying failed rows needs no editable list, only that no run is going.
    m_convertFailedAction->setEnabled(
        !m_runPresenter->isRunning() &&
        model.countIn(RowState::Failed) + model.countIn(RowState::Stopped) > 0);
    m_removeConvertedAction->setEnabled(
        editable && model.countIn(RowState::Converted) + model.countIn(RowState::Skipped) > 0);
}

void MainWindow::loadSamples() {
    Steps step(m_env.dialogs, this, places::LoadSamples);
    step(100, [&] { loadSampleFiles(boxes(), m_env.settings, *m_fileList, m_env.programFolder); });
}

void MainWindow::activityChanged() {
    // The pointer shows the hourglass during any activity, not only a run.
    setMousePointer(m_activity.isIdle() ? pointer::Default : pointer::Hourglass);
    // A run reads the options once, at its start.
    m_optionsButton->setEnabled(!m_activity.is(Activity::Converting));
    updateRowActions();
}

void MainWindow::setMousePointer(int value) {
    // Any value other than the three handled, pointer::Default included, returns the pointer to
    // the default.
    m_mousePointer = value;
    switch (value) {
    case pointer::Hourglass:
        setCursor(Qt::WaitCursor);
        break;
    case pointer::Arrow:
        setCursor(Qt::ArrowCursor);
        break;
    case pointer::Custom:
        // Without a loaded cursor file the custom pointer is the default one.
        if (m_mouseIcon)
            setCursor(*m_mouseIcon);
        else
            unsetCursor();
        break;
    default:
        unsetCursor();
        break;
    }
}

void MainWindow::hoverButton() {
    // The pointer changes only while idle, so the hourglass stays through an activity.
    if (m_activity.isIdle())
        setMousePointer(pointer::Custom);
}

void MainWindow::hoverBackground() {
    if (m_activity.isIdle())
        setMousePointer(pointer::Default);
}

// A move that a child ignores travels on to its parent; only the background under the pointer
// decides, not every container the event passes through.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (qobject_cast<QPushButton*>(watched)) {
            hoverButton();
        } else if (auto* frame = qobject_cast<QGroupBox*>(watched)) {
            const auto* move = static_cast<QMouseEvent*>(event);
            // The position is in the frame's coordinates; over one of its children, the child
            // decides.
            if (!frame->childAt(move->position().toPoint()))
                hoverBackground();
        }
    }
    // The filter only watches: events are never consumed.
    return QWidget::eventFilter(watched, event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!childAt(event->position().toPoint()))
        hoverBackground();
    QWidget::mouseMoveEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The program ends now, also in the middle of a run or a search: nothing is left running.
    m_closing = true;
    // The run and the searches end before the window closes, so neither reports to a window on its
    // way out.
    m_runPresenter->abandon();
    m_collector->cancel();
    event->accept();
}

} // namespace orvane
