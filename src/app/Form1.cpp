/*
 * Builds the main window's fixed layout from twip coordinates, wires each control's signal to its
 * named handler, and runs the numbered start-up steps that restore the saved check box, output
 * folder and save option. Settings are read in Form_Load and written back by the click and change
 * handlers in the same text forms, '1'/'0' for the check box and 'True'/'False' for the options.
 * The window counts as busy while its pointer is the hourglass; list edits and hover pointers are
 * refused then. Closing marks the window as unloading and emits unloading.
 */
#include "app/Form1.h"

#include "app/CursorFile.h"
#include "app/ProgressBar.h"
#include "filelist/FileListView.h"
#include "fs/FileTests.h"
#include "fs/PathHelpers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>

namespace orvane {

namespace {

// The layout is given in twips; 15 twips make one pixel at 96 dots per inch.
QRect twips(int left, int top, int width, int height) {
    // Integer division truncates: 405 twips give 27 pixels and 2535 give 169.
    return {left / 15, top / 15, width / 15, height / 15};
}

// Every font set here is bold Arial; only the point size differs.
QFont designFont(double points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

// The hints leave out the maximise button, and the fixed size set later keeps the window from
// being resized.
Form1::Form1(const Environment& environment, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_env(environment) {
    createControls();
}

Form1::~Form1() = default;

void Form1::createControls() {
    setWindowTitle(QStringLiteral("Form1"));
    // 8040 by 7485 twips give a fixed 536 by 499 pixels.
    setFixedSize(8040 / 15, 7485 / 15);
    setFont(designFont(9));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    setMouseTracking(true);

    const QFont buttonFont = designFont(11.25);
    // Buttons and frames get this window's event filter so pointer moves over them reach
    // eventFilter; mouse tracking makes moves arrive without a pressed button.
    auto makeButton = [&](const QString& caption, QWidget* parent, const QRect& geometry) {
        auto* button = new QPushButton(caption, parent);
        button->setGeometry(geometry);
        button->setFont(buttonFont);
        button->setMouseTracking(true);
        button->installEventFilter(this);
        return button;
    };
    auto makeFrame = [&](const QString& caption, QWidget* parent, const QRect& geometry) {
        auto* frame = new QGroupBox(caption, parent);
        frame->setGeometry(geometry);
        frame->setMouseTracking(true);
        frame->installEventFilter(this);
        return frame;
    };

    ListView1 = new FileListView(this);
    ListView1->setGeometry(twips(120, 120, 7800, 2535));

    ProgressBar1 = new ProgressBar(this);
    ProgressBar1->setGeometry(twips(120, 6960, 7800, 405));
    ProgressBar1->setCaption(QStringLiteral("Progress Bar"));
    ProgressBar1->setPercent(0);

    Frame3 = makeFrame(QStringLiteral("Password Option"), this, twips(120, 3710, 7800, 735));
    Check1 = new QCheckBox(
        QStringLiteral("Prompt for password because PDF files are password protected"), Frame3);
    Check1->setGeometry(twips(240, 300, 6015, 255));

    PushButton1 = makeButton(QStringLiteral("Add PDF File(s)"), this, twips(120, 2750, 3840, 405));
    PushButton4 = makeButton(QStringLiteral("Add All PDF File(s) In Folder"), this,
                             twips(4080, 2750, 3840, 405));
    PushButton2 =
        makeButton(QStringLiteral("Start Converting To PS"), this, twips(120, 6440, 7800, 405));
    PushButton3 = makeButton(QStringLiteral("Clear List"), this, twips(120, 3260, 3840, 405));
    PushButton5 =
        makeButton(QStringLiteral("Load Sample/Example Files"), this, twips(4080, 3260, 3840, 405));

    Frame1 = makeFrame(QStringLiteral("Save Option"), this, twips(120, 4500, 7800, 1815));
    Frame2 = makeFrame(QString(), Frame1, twips(480, 510, 6840, 810));
    Text1 = new QLineEdit(Frame2);
    Text1->setGeometry(twips(240, 300, 5670, 345));
    Text1->setAccessibleName(QStringLiteral("Output folder"));
    PushButton6 = new QPushButton(QStringLiteral("..."), Frame2);
    PushButton6->setGeometry(twips(6000, 300, 600, 345));
    PushButton6->setAccessibleName(QStringLiteral("Browse for output folder"));
    Option1 = new QRadioButton(QStringLiteral("Save results to this folder:"), Frame1);
    Option1->setGeometry(twips(240, 300, 3615, 255));
    Option1->setChecked(true);
    Option2 = new QRadioButton(QStringLiteral("Save results in folder of original file"), Frame1);
    Option2->setGeometry(twips(240, 1410, 3615, 255));
    // Frame2 is drawn after the options so it stays between them, where the design puts it.
    Frame2->raise();

    // Tab order runs from the list to the check box, the five command buttons, the folder edit and
    // its browse button, then the two options.
    setTabOrder(ListView1, Check1);
    setTabOrder(Check1, PushButton1);
    setTabOrder(PushButton1, PushButton4);
    setTabOrder(PushButton4, PushButton2);
    setTabOrder(PushButton2, PushButton3);
    setTabOrder(PushButton3, PushButton5);
    setTabOrder(PushButton5, Text1);
    setTabOrder(Text1, PushButton6);
    setTabOrder(PushButton6, Option1);
    setTabOrder(Option1, Option2);

    // Toggled also fires when Form_Load changes the state, so the restored value is written
    // straight back.
    connect(Check1, &QCheckBox::toggled, this, [this] { Check1_Click(); });
    // Of the two auto-exclusive options, one turning on turns the other off and both emit;
    // reacting only to on runs OptionClick once per switch.
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option1_Click();
    });
    connect(Option2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option2_Click();
    });
    // textChanged fires for setText as well, so the folder Form_Load puts here, the desktop one
    // included, is stored at once.
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Click(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Click(); });
    connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Click(); });
    connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Click(); });
    connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Click(); });

    connect(ListView1, &FileListView::keyDown, this, &Form1::ListView1_KeyDown);
    connect(ListView1, &FileListView::dblClick, this, &Form1::ListView1_DblClick);
    connect(ListView1, &FileListView::mouseDown, this, &Form1::ListView1_MouseDown);
    connect(ListView1, &FileListView::mouseMove, this, &Form1::ListView1_MouseMove);
    connect(ListView1, &FileListView::mouseUp, this, &Form1::ListView1_MouseUp);
    connect(ListView1, &FileListView::itemClick, this, &Form1::ListView1_ItemClick);
    // The view asks through an out-parameter whether the drag may drop here; the handler's answer
    // is written into it.
    connect(ListView1, &FileListView::oleDragOver, this,
            [this](const QMimeData* dropped, bool* accept) {
                *accept = ListView1_OLEDragOver(dropped);
            });
    connect(ListView1, &FileListView::oleDragDrop, this, &Form1::ListView1_OLEDragDrop);
}

// Each step and test carries its number to this routine's Steps report; the cursor file is loaded
// only when it exists, and one that does not load fails the step as an invalid picture.
void Form1::Form_Load() {
    Steps step = steps(tags::FormLoad);
    step(100, [&] { ApplySkin(); });
    if (step.test(102, [&] { return PathExists(companionPath(QStringLiteral("HAND-M.CUR"))); })) {
        step(104, [&] {
            m_mouseIcon = loadCursorFile(companionPath(QStringLiteral("HAND-M.CUR")));
            if (!m_mouseIcon)
                throw Failure(481, QStringLiteral("Invalid picture"));
        });
    }
    step(106, [&] { OpenHomePageByChance(); });
    // Sample files are recorded only while the stored snapshot is absent or empty; test and action
    // share the number 108.
    if (step.test(108, [&] { return settings().read(Settings::kSnapshot, QString()).isEmpty(); }))
        step(108, [&] { RecordSampleFiles(); });
    step(130, [&] {
        setWindowTitle(kProductName);
        QIcon icon;
        for (int size : {32, 48, 128, 256})
            icon.addFile(QStringLiteral(":/icons/orvane-%1.png").arg(size), QSize(size, size));
        setWindowIcon(icon);
        SetApplicationTitle();
    });
    step(132, [&] { ListView1->addColumn(QStringLiteral("PDF File(s)"), 7000 / 15); });
    step(136, [&] {
        // Anything but 0 or 1 fails the step; 1 checks the box.
        const int value = Settings::toWholeNumber(settings().read(Settings::kCheck1, 0));
        if (value != 0 && value != 1)
            throw Failure::standard(err::InvalidPropertyValue);
        Check1->setChecked(value == 1);
    });
    step(138, [&] {
        // The desktop is asked for only when no folder is stored.
        Text1->setText(settings().contains(Settings::kText1)
                           ? settings().read(Settings::kText1, QString())
                           : GetDesktopFolder());
    });
    step(140, [&] {
        setOptionSelected(Option1, Settings::toTruth(settings().read(Settings::kOption1, true)));
    });
    step(142, [&] {
        setOptionSelected(Option2, Settings::toTruth(settings().read(Settings::kOption2, false)));
    });
    // The folder frame is enabled only when results go to the chosen folder.
    if (step.test(144, [&] { return Option1->isChecked(); }))
        step(146, [&] { Frame2->setEnabled(true); });
    else
        step(148, [&] { Frame2->setEnabled(false); });
}

// Without a primary screen the window is shown where it already is.
void Form1::showCentered() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    ListView1->setFocus();
}

// The program folder and the name are joined and runs of backslashes collapsed.
QString Form1::companionPath(const QString& name) const {
    return CollapseBackslashes(JoinPath(programFolder(), name));
}

// Without the skin file the window keeps its white design; a file that exists but cannot be opened
// fails with PermissionDenied. Otherwise the window and the six frames, check box and options take
// the system button colour before the style sheet is applied.
void Form1::ApplySkin() {
    const QString skin = companionPath(QStringLiteral("x/o.cjs"));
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
    for (QWidget* control : {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(Frame2),
                             static_cast<QWidget*>(Frame3), static_cast<QWidget*>(Check1),
                             static_cast<QWidget*>(Option1), static_cast<QWidget*>(Option2)}) {
        QPalette own = control->palette();
        own.setColor(QPalette::Window, face);
        control->setPalette(own);
    }
    setStyleSheet(styleSheet);
}

void Form1::OpenHomePageByChance() {
    // With next() returning 0.061, 6.1 truncates to 6 and the draw becomes 7, which opens the home
    // page; every other draw does nothing.
    const int draw = static_cast<int>(m_env.random.next() * 100) + 1;
    if (draw == 7)
        dialogs().openUrl(QUrl(kHomePage));
}

// A name without a blank is kept whole; otherwise words come off the end at least once and then
// while more than 40 characters remain, so 'Orvane PDF Tool' becomes 'Orvane PDF'.
QString Form1::applicationTitleFor(const QString& productName) {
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

void Form1::SetApplicationTitle() {
    m_applicationTitle = applicationTitleFor(kProductName);
}

QString Form1::GetDesktopFolder() const {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // No desktop location fails the step; the folder returned always ends with the separator.
    if (desktop.isEmpty())
        throw Failure::standard(err::InvalidProcedureCall);
    return desktop + kSeparator;
}

void Form1::setOptionSelected(QRadioButton* option, bool selected) {
    // Nothing is touched when the state already matches, so no toggled signal and no settings
    // write follow.
    if (option->isChecked() == selected)
        return;
    if (selected) {
        option->setChecked(true);
        return;
    }
    // A selected option of a group cannot be cleared directly; the stored state may say neither.
    option->setAutoExclusive(false);
    option->setChecked(false);
    // Exclusivity is turned back on so later clicks switch the pair again.
    option->setAutoExclusive(true);
}

// The value is kept even when it maps to no cursor of its own; isBusy compares it with the
// hourglass.
void Form1::setMousePointer(int value) {
    m_mousePointer = value;
    switch (value) {
    case pointer::Hourglass:
        setCursor(Qt::WaitCursor);
        break;
    case pointer::Arrow:
        setCursor(Qt::ArrowCursor);
        break;
    case pointer::Custom:
        // The hand falls back to the default pointer when no cursor file was loaded.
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

void Form1::showMessage(const QString& text) {
    dialogs().message(this, applicationTitle(), text, MessageIcon::None);
}

void Form1::AddFileToList(const QString& path) {
    ListView1->add(path);
}

// Stored as the text '1' or '0', the only values Form_Load accepts.
void Form1::Check1_Click() {
    settings().write(Settings::kCheck1,
                     Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void Form1::Option1_Click() {
    OptionClick();
}
void Form1::Option2_Click() {
    OptionClick();
}

// Both options are stored every time, as 'True' or 'False', and the folder frame follows Option1.
void Form1::OptionClick() {
    auto truth = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    settings().write(Settings::kOption1, truth(Option1->isChecked()));
    settings().write(Settings::kOption2, truth(Option2->isChecked()));
    Frame2->setEnabled(Option1->isChecked());
}

void Form1::Text1_Change() {
    settings().write(Settings::kText1, Text1->text());
}

void Form1::hoverButton() {
    // While busy the hourglass stays; otherwise the hand shows over a button.
    if (!isBusy())
        setMousePointer(pointer::Custom);
}

void Form1::hoverBackground() {
    if (!isBusy())
        setMousePointer(pointer::Default);
}

// A move that a child ignores travels on to its parent; only the background under the pointer
// decides, not every container the event passes through.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (qobject_cast<QPushButton*>(watched)) {
            hoverButton();
        } else if (auto* frame = qobject_cast<QGroupBox*>(watched)) {
            const auto* move = static_cast<QMouseEvent*>(event);
            if (!frame->childAt(move->position().toPoint()))
                hoverBackground();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// No child under the pointer means it is over the window's own background.
void Form1::mouseMoveEvent(QMouseEvent* event) {
    if (!childAt(event->position().toPoint()))
        hoverBackground();
    QWidget::mouseMoveEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
    // Form_Unload: the program ends now, also in the middle of a run.
    m_unloading = true;
    emit unloading();
    event->accept();
}

// Clearing is a single step, skipped while the window is busy.
void Form1::PushButton3_Click() {
    Steps step = steps(tags::PushButton3);
    if (step.test(100, [&] { return !isBusy(); }))
        step(100, [&] { ListView1->clear(); });
}

void Form1::ListView1_KeyDown(int key) {
    // Only the Delete key removes, and only the selected row; a selected position of 0 is taken as
    // none.
    if (key != Qt::Key_Delete || isBusy() || ListView1->count() == 0)
        return;
    if (const int selected = ListView1->selectedPosition())
        ListView1->remove(selected);
}

void Form1::ListView1_DblClick() {
    // A double click removes the selected row under the same conditions as Delete.
    if (isBusy() || ListView1->count() == 0)
        return;
    if (const int selected = ListView1->selectedPosition())
        ListView1->remove(selected);
}

} // namespace orvane
