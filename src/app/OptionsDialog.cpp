/*
 * Shows the stored output options in a fixed-size dialog and writes every change straight back to
 * the settings, with nothing to confirm; Close only rejects the dialog. The constructor builds the
 * controls, shows the options read from the settings and only then connects the change signals.
 * From then on each change calls store(), which rebuilds a whole OutputOptions from the controls
 * with options(), saves it and emits optionsChanged. The PostScript level is split into a
 * three-row combo plus a separable check, joined again through kLevelChoices. The two page spins
 * keep first no higher than last by moving each other through follow().
 */
#include "app/OptionsDialog.h"

#include "base/Settings.h"
#include "base/Translations.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

namespace orvane {

namespace {

using Level = PostScriptOptions::Level;
using Paper = PostScriptOptions::Paper;

// The level combo's rows, each as plain and as separable.
constexpr std::array<std::array<Level, 2>, 3> kLevelChoices{{
    {Level::One, Level::OneSeparable},
    {Level::Two, Level::TwoSeparable},
    {Level::Three, Level::ThreeSeparable},
}};

// Pairs a paper with the text of its combo row; every text goes through tr() when the combo is
// filled, though only the first two are marked for translation.
struct PaperChoice {
    Paper paper;
    const char* text;
};

// The order sets the rows of the paper combo, but each row carries its Paper as item data and is
// found by findData, so reordering changes no stored value.
constexpr std::array<PaperChoice, 6> kPaperChoices{{
    {Paper::EachPage, QT_TRANSLATE_NOOP("orvane::OptionsDialog", "Each page's own size")},
    {Paper::FirstPage, QT_TRANSLATE_NOOP("orvane::OptionsDialog", "Size of the first page")},
    {Paper::A4, "A4"},
    {Paper::Letter, "Letter"},
    {Paper::Legal, "Legal"},
    {Paper::A3, "A3"},
}};

} // namespace

OptionsDialog::OptionsDialog(Settings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    createControls();
    showOptions(readOutputOptions(m_settings));
    // Wired after the stored values are shown, so that opening the dialog writes nothing.
    wireControls();
    // Run once by hand because the stored values were set before any signal was connected, so the
    // enabled states have not followed them yet.
    updateEnabled();
}

void OptionsDialog::createControls() {
    setObjectName(QStringLiteral("optionsDialog"));
    setWindowTitle(translated("orvane::OptionsDialog", kTitle));

    auto* postScriptGroup = new QGroupBox(QStringLiteral("PostScript"), this);
    m_levelCombo = new QComboBox(postScriptGroup);
    m_levelCombo->setObjectName(QStringLiteral("levelCombo"));
    m_levelCombo->addItems({tr("Level 1"), tr("Level 2"), tr("Level 3")});
    m_levelCombo->setAccessibleName(tr("PostScript level"));
    m_separableCheck = new QCheckBox(tr("Separa&ble (one plate per colour)"), postScriptGroup);
    m_separableCheck->setObjectName(QStringLiteral("separableCheck"));
    m_duplexCheck = new QCheckBox(tr("Print on both sides (&duplex)"), postScriptGroup);
    m_duplexCheck->setObjectName(QStringLiteral("duplexCheck"));
    m_epsCheck = new QCheckBox(tr("One &EPS file per page"), postScriptGroup);
    m_epsCheck->setObjectName(QStringLiteral("epsCheck"));
    m_resolutionSpin = new QSpinBox(postScriptGroup);
    m_resolutionSpin->setObjectName(QStringLiteral("resolutionSpin"));
    // The range limits come from PostScriptOptions, so a stored resolution outside them is clamped
    // by the spin box when shown.
    m_resolutionSpin->setRange(PostScriptOptions::kLowestResolution,
                               PostScriptOptions::kHighestResolution);
    m_resolutionSpin->setSuffix(tr(" dpi"));
    m_resolutionSpin->setAccessibleName(tr("Resolution for rasterised pages"));
    auto* postScriptForm = new QFormLayout(postScriptGroup);
    postScriptForm->addRow(tr("&Level:"), m_levelCombo);
    postScriptForm->addRow(m_separableCheck);
    postScriptForm->addRow(m_duplexCheck);
    postScriptForm->addRow(m_epsCheck);
    postScriptForm->addRow(tr("Res&olution for rasterised pages:"), m_resolutionSpin);

    auto* paperGroup = new QGroupBox(tr("Paper"), this);
    m_paperCombo = new QComboBox(paperGroup);
    m_paperCombo->setObjectName(QStringLiteral("paperCombo"));
    for (const PaperChoice& choice : kPaperChoices)
        m_paperCombo->addItem(tr(choice.text), static_cast<int>(choice.paper));
    m_paperCombo->setAccessibleName(tr("Paper size"));
    m_expandCheck = new QCheckBox(tr("Enlarge s&maller pages to the paper"), paperGroup);
    m_expandCheck->setObjectName(QStringLiteral("expandCheck"));
    m_centerCheck = new QCheckBox(tr("&Centre pages on the paper"), paperGroup);
    m_centerCheck->setObjectName(QStringLiteral("centerCheck"));
    auto* paperForm = new QFormLayout(paperGroup);
    paperForm->addRow(tr("&Paper size:"), m_paperCombo);
    paperForm->addRow(m_expandCheck);
    paperForm->addRow(m_centerCheck);

    auto* pagesGroup = new QGroupBox(tr("Pages"), this);
    m_allPagesOption = new QRadioButton(tr("&All pages"), pagesGroup);
    m_allPagesOption->setObjectName(QStringLiteral("allPagesOption"));
    m_pageRangeOption = new QRadioButton(tr("Pages &from"), pagesGroup);
    m_pageRangeOption->setObjectName(QStringLiteral("pageRangeOption"));
    m_firstPageSpin = new QSpinBox(pagesGroup);
    m_firstPageSpin->setObjectName(QStringLiteral("firstPageSpin"));
    m_firstPageSpin->setAccessibleName(tr("First page"));
    m_toLabel = new QLabel(tr("&to"), pagesGroup);
    m_lastPageSpin = new QSpinBox(pagesGroup);
    m_lastPageSpin->setObjectName(QStringLiteral("lastPageSpin"));
    m_lastPageSpin->setAccessibleName(tr("Last page"));
    m_toLabel->setBuddy(m_lastPageSpin);
    // As wide as the highest page needs: the ranges follow each other, and the dialog would
    // change its width with them.
    for (QSpinBox* spin : {m_firstPageSpin, m_lastPageSpin}) {
        spin->setRange(1, PostScriptOptions::kHighestPage);
        // The size hint is taken after the range is set, so it already fits the widest value up to
        // kHighestPage.
        spin->setMinimumWidth(spin->sizeHint().width());
    }
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(m_pageRangeOption);
    rangeRow->addWidget(m_firstPageSpin);
    rangeRow->addWidget(m_toLabel);
    rangeRow->addWidget(m_lastPageSpin);
    rangeRow->addStretch();
    auto* pagesColumn = new QVBoxLayout(pagesGroup);
    pagesColumn->addWidget(m_allPagesOption);
    pagesColumn->addLayout(rangeRow);
    pagesColumn->addStretch();

    auto* resultsGroup = new QGroupBox(tr("Results"), this);
    m_keepSubFoldersCheck =
        new QCheckBox(tr("&Keep sub-folders under the results folder"), resultsGroup);
    m_keepSubFoldersCheck->setObjectName(QStringLiteral("keepSubFoldersCheck"));
    const QString keepExplained =
        tr("Files added from a folder keep their path below it under the results "
           "folder.");
    m_keepSubFoldersCheck->setAccessibleDescription(keepExplained);
    m_keepSubFoldersCheck->setToolTip(keepExplained);
    auto* existingLabel = new QLabel(tr("When a result is already there:"), resultsGroup);
    // Each option's id is its ExistingResults value as an int, so checkedId() in options() and
    // button() in showOptions() convert in both directions.
    m_existingGroup = new QButtonGroup(this);
    auto* resultsColumn = new QVBoxLayout(resultsGroup);
    resultsColumn->addWidget(m_keepSubFoldersCheck);
    resultsColumn->addSpacing(6);
    resultsColumn->addWidget(existingLabel);
    const struct {
        ExistingResults existing;
        const char* name;
        const char* text;
    } existingChoices[] = {
        {ExistingResults::Replace, "replaceOption",
         QT_TRANSLATE_NOOP("orvane::OptionsDialog", "&Replace them")},
        {ExistingResults::SkipNewer, "skipNewerOption",
         QT_TRANSLATE_NOOP("orvane::OptionsDialog",
                           "&Skip files whose result is newer than the PDF")},
        {ExistingResults::Number, "numberOption",
         QT_TRANSLATE_NOOP("orvane::OptionsDialog", "Keep them and &number the new result")},
    };
    for (const auto& choice : existingChoices) {
        auto* option = new QRadioButton(tr(choice.text), resultsGroup);
        option->setObjectName(QLatin1String(choice.name));
        // Every option repeats the label's question, since the label is not a buddy of any one
        // radio button.
        option->setAccessibleDescription(existingLabel->text());
        m_existingGroup->addButton(option, static_cast<int>(choice.existing));
        resultsColumn->addWidget(option);
    }
    resultsColumn->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(postScriptGroup, 0, 0);
    grid->addWidget(paperGroup, 1, 0);
    grid->addWidget(pagesGroup, 0, 1);
    grid->addWidget(resultsGroup, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
    // With SetFixedSize the dialog keeps the size its layout asks for and the user cannot resize
    // it.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Reading order: down the left column, then down the right one.
    const QList<QWidget*> order{m_levelCombo,         m_separableCheck, m_duplexCheck,
                                m_epsCheck,           m_resolutionSpin, m_paperCombo,
                                m_expandCheck,        m_centerCheck,    m_allPagesOption,
                                m_pageRangeOption,    m_firstPageSpin,  m_lastPageSpin,
                                m_keepSubFoldersCheck};
    // Chains each widget to the next, then the result options, then Close, so Tab follows the
    // grid's columns rather than creation order.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    QWidget* previous = order.constLast();
    for (QAbstractButton* option : m_existingGroup->buttons()) {
        setTabOrder(previous, option);
        previous = option;
    }
    setTabOrder(previous, buttons->button(QDialogButtonBox::Close));
}

void OptionsDialog::showOptions(const OutputOptions& options) {
    const PostScriptOptions& ps = options.postScript;
    // Searches both columns of every row for the stored level; the bool picks the column, so
    // Level::TwoSeparable selects row 1 and checks Separable. If nothing matches, the combo and
    // check keep their initial state.
    for (int row = 0; row < static_cast<int>(kLevelChoices.size()); ++row) {
        for (bool separable : {false, true}) {
            if (kLevelChoices[row][separable] == ps.level) {
                m_levelCombo->setCurrentIndex(row);
                m_separableCheck->setChecked(separable);
            }
        }
    }
    m_duplexCheck->setChecked(ps.duplex);
    m_epsCheck->setChecked(ps.eps);
    m_resolutionSpin->setValue(ps.resolution);
    m_paperCombo->setCurrentIndex(m_paperCombo->findData(static_cast<int>(ps.paper)));
    m_expandCheck->setChecked(ps.expand);
    m_centerCheck->setChecked(ps.center);

    // The range last chosen stays on show while every page is chosen, ready to be chosen again.
    int first = ps.firstPage;
    int last = ps.lastPage;
    // The stored options hold no range when every page is chosen, so the last range is read back
    // from the settings under its own keys, held between 1 and kHighestPage. std::max keeps last
    // at least first: stored 7 and 3 are shown as 7 to 7.
    if (ps.allPages()) {
        first =
            m_settings.wholeNumberOr(Settings::kFirstPage, 1, 1, PostScriptOptions::kHighestPage);
        last = std::max(first, m_settings.wholeNumberOr(Settings::kLastPage, first, 1,
                                                        PostScriptOptions::kHighestPage));
    }
    // These setValue calls run before wireControls(), so they neither move the other spin nor
    // store anything.
    m_firstPageSpin->setValue(first);
    m_lastPageSpin->setValue(last);
    (ps.allPages() ? m_allPagesOption : m_pageRangeOption)->setChecked(true);

    m_keepSubFoldersCheck->setChecked(options.keepSubFolders);
    // Exactly one result option ends up checked here, which options() relies on for checkedId().
    m_existingGroup->button(static_cast<int>(options.existing))->setChecked(true);
    // Tab enters each group of options at the chosen one, as Qt has it once one had the focus.
    for (QRadioButton* option : findChildren<QRadioButton*>()) {
        // Only the Tab bit is cleared; the other focus bits are kept, so clicking still focuses
        // the option. The bit is not given back here when the choice later changes.
        if (!option->isChecked())
            option->setFocusPolicy(Qt::FocusPolicy(option->focusPolicy() & ~Qt::TabFocus));
    }
}

void OptionsDialog::wireControls() {
    // Any change stores the whole set of options, not only the control that moved.
    auto storeOnChange = [this] { store(); };
    connect(m_levelCombo, &QComboBox::currentIndexChanged, this, storeOnChange);
    // The paper choice decides whether enlarging and centring apply, so their enabled state is
    // updated before storing.
    connect(m_paperCombo, &QComboBox::currentIndexChanged, this, [this] {
        updateEnabled();
        store();
    });
    for (QCheckBox* check : {m_separableCheck, m_duplexCheck, m_epsCheck, m_expandCheck,
                             m_centerCheck, m_keepSubFoldersCheck})
        connect(check, &QCheckBox::toggled, this, storeOnChange);
    connect(m_resolutionSpin, &QSpinBox::valueChanged, this, storeOnChange);
    // Every switch between the two page options turns this one on or off.
    connect(m_pageRangeOption, &QRadioButton::toggled, this, [this] {
        updateEnabled();
        store();
    });
    // As print dialogs do: a first page beyond the last pushes the last along, a last page below
    // the first pulls the first down. While one box is edited the other moves from where it
    // stood before, so typing 12 into "to" over "from" 5 passes through 1 and ends at 5 again.
    connect(m_firstPageSpin, &QSpinBox::valueChanged, this, [this](int first) {
        // Set while follow() moves this spin on behalf of the other one; returning here stops the
        // two handlers from bouncing values and storing twice.
        if (m_rangeFollowing)
            return;
        // The other spin's value is remembered once, at the first keystroke of an edit, and each
        // later value is measured against it. With last at 10, typing 12 into first gives 1 (last
        // stays 10), then 12 (last becomes 12).
        if (!m_lastBeforeEdit)
            m_lastBeforeEdit = m_lastPageSpin->value();
        follow(m_lastPageSpin, std::max(*m_lastBeforeEdit, first));
        store();
    });
    connect(m_lastPageSpin, &QSpinBox::valueChanged, this, [this](int last) {
        if (m_rangeFollowing)
            return;
        if (!m_firstBeforeEdit)
            m_firstBeforeEdit = m_firstPageSpin->value();
        // Mirror of the rule above: last below the remembered first pulls first down to it,
        // otherwise first goes back to the remembered value.
        follow(m_firstPageSpin, std::min(*m_firstBeforeEdit, last));
        store();
    });
    // Ends the edit, so the next change remembers the other spin's value afresh.
    connect(m_firstPageSpin, &QSpinBox::editingFinished, this,
            [this] { m_lastBeforeEdit.reset(); });
    connect(m_lastPageSpin, &QSpinBox::editingFinished, this,
            [this] { m_firstBeforeEdit.reset(); });
    // A switch turns one option off, then the other on; the state is whole only after both.
    connect(m_existingGroup, &QButtonGroup::idToggled, this, [this](int, bool on) {
        // Stores only on the option being switched on, when the group's checkedId is already the
        // new one.
        if (on)
            store();
    });
}

// Moves a spin while its own handler is muted; the earlier flag is restored rather than cleared,
// so a nested call does not unmute an outer one.
void OptionsDialog::follow(QSpinBox* spin, int value) {
    const bool wasFollowing = std::exchange(m_rangeFollowing, true);
    spin->setValue(value);
    m_rangeFollowing = wasFollowing;
}

// Builds the options from the controls alone, starting from a default-built OutputOptions.
OutputOptions OptionsDialog::options() const {
    OutputOptions options;
    PostScriptOptions& ps = options.postScript;
    // The bool of the check indexes the column, so row 2 with Separable checked gives
    // Level::ThreeSeparable.
    ps.level = kLevelChoices[m_levelCombo->currentIndex()][m_separableCheck->isChecked()];
    ps.paper = static_cast<Paper>(m_paperCombo->currentData().toInt());
    ps.expand = m_expandCheck->isChecked();
    ps.center = m_centerCheck->isChecked();
    // The page fields keep their default values unless a range is chosen, so the spins' values are
    // ignored while All pages is checked.
    if (m_pageRangeOption->isChecked()) {
        ps.firstPage = m_firstPageSpin->value();
        ps.lastPage = m_lastPageSpin->value();
    }
    ps.duplex = m_duplexCheck->isChecked();
    ps.eps = m_epsCheck->isChecked();
    ps.resolution = m_resolutionSpin->value();
    options.keepSubFolders = m_keepSubFoldersCheck->isChecked();
    options.existing = static_cast<ExistingResults>(m_existingGroup->checkedId());
    return options;
}

// Saves first and then signals, so a listener reading the settings on optionsChanged already finds
// the new values.
void OptionsDialog::store() {
    storeOutputOptions(m_settings, options());
    emit optionsChanged();
}

// Enlarging and centring are turned off only for Each page's own size; they stay on for the first
// page's size and every named paper. The range spins and their label work only with the range
// option.
void OptionsDialog::updateEnabled() {
    const bool fixedPaper =
        m_paperCombo->currentData().toInt() != static_cast<int>(Paper::EachPage);
    m_expandCheck->setEnabled(fixedPaper);
    m_centerCheck->setEnabled(fixedPaper);
    const bool range = m_pageRangeOption->isChecked();
    m_firstPageSpin->setEnabled(range);
    m_lastPageSpin->setEnabled(range);
    m_toLabel->setEnabled(range);
}

} // namespace orvane
