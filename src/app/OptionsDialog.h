#pragma once

#include "convert/OutputOptions.h"

#include <QDialog>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace orvane {

class Settings;

// The output options, each stored the moment it changes: there is nothing to confirm, so the
// dialog only closes. Controls carry object names (levelCombo, paperCombo, ...) by which tests
// and assistive tools find them.
class OptionsDialog final : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTitle =
        QStringLiteral(QT_TRANSLATE_NOOP("orvane::OptionsDialog", "Output Options"));

    explicit OptionsDialog(Settings& settings, QWidget* parent = nullptr);

    // The options as the controls show them.
    OutputOptions options() const;

signals:
    // An option changed and is stored.
    void optionsChanged();

private:
    void createControls();
    void showOptions(const OutputOptions& options);
    void wireControls();
    void store();
    void updateEnabled();
    // Sets one page box as the other one's change asks, without that counting as a change.
    void follow(QSpinBox* spin, int value);

    Settings& m_settings;

    QComboBox* m_levelCombo = nullptr;
    QCheckBox* m_separableCheck = nullptr;
    QCheckBox* m_duplexCheck = nullptr;
    QCheckBox* m_epsCheck = nullptr;
    QSpinBox* m_resolutionSpin = nullptr;
    QComboBox* m_paperCombo = nullptr;
    QCheckBox* m_expandCheck = nullptr;
    QCheckBox* m_centerCheck = nullptr;
    QRadioButton* m_allPagesOption = nullptr;
    QRadioButton* m_pageRangeOption = nullptr;
    QSpinBox* m_firstPageSpin = nullptr;
    QLabel* m_toLabel = nullptr;
    QSpinBox* m_lastPageSpin = nullptr;
    // Where the other page box stood when the edit of one began; none between edits.
    std::optional<int> m_firstBeforeEdit;
    std::optional<int> m_lastBeforeEdit;
    bool m_rangeFollowing = false;
    QCheckBox* m_keepSubFoldersCheck = nullptr;
    QButtonGroup* m_existingGroup = nullptr;
};

} // namespace orvane
