#pragma once

#include "app/MainWindow.h"
#include "support/ScriptedDialogs.h"

#include <QTemporaryDir>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvane {
class FileListView;
class ProgressBar;
} // namespace orvane

namespace orvane::test {

// A fixed draw, so a test decides whether the home page opens.
class FixedRandom final : public RandomSource {
public:
    explicit FixedRandom(double draw = 0.5) : value(draw) {}
    double next() override { return value; }
    double value;
};

// The window's controls, found by their object names as a screen reader or a test finds them.
struct Controls {
    explicit Controls(const MainWindow& window);

    FileListView* fileList;
    ProgressBar* progressBar;
    QGroupBox* passwordGroup;
    QCheckBox* askPasswordCheck;
    QPushButton* addFilesButton;
    QPushButton* addFolderButton;
    QPushButton* convertButton;
    QPushButton* clearButton;
    QPushButton* samplesButton;
    QGroupBox* saveGroup;
    QGroupBox* outputFolderGroup;
    QLineEdit* outputFolderEdit;
    QPushButton* browseButton;
    QRadioButton* saveToFolderOption;
    QRadioButton* saveBesideSourceOption;
};

// A main window over a temporary world: its own settings folder, its own program folder (empty
// unless the test lays companions into it), scripted dialogs.
class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();

    QString configFolder() const { return root.path() + QStringLiteral("/config"); }
    QString programFolder() const { return root.path() + QStringLiteral("/program"); }
    QString settingsFile() const;
    // Writes the settings file before the window reads it, e.g. "[Orvane]\nCheck1=1\n".
    void writeSettingsFile(const QByteArray& contents);
    // A fresh reading of what the store holds on disk.
    QString stored(const QString& key) const;
    bool storedContains(const QString& key) const;
    // Links the real converter into the program folder.
    void layConverter();

    // Creates the window (and its settings store) without loading it; then load() runs its
    // start-up. A store without "Jobs" gets Jobs=1: one converter at a time, in list order.
    MainWindow& create();
    MainWindow& load();
    // load(), then "Save results to this folder" chosen with `outputFolder` in its field.
    MainWindow& loadSavingTo(const QString& outputFolder);
    MainWindow& window() { return *m_window; }
    Controls controls() const { return Controls(*m_window); }
    // Closes and destroys the window, as the program's end does.
    void destroy();

    QTemporaryDir root;
    ScriptedDialogs dialogs;
    FixedRandom random;

private:
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<MainWindow> m_window;
};

// The texts of the list's rows, top to bottom.
QStringList rowsOf(const FileListView& list);
QStringList rowsOf(const MainWindow& window);
// Every entry of a folder, hidden ones included.
QStringList entries(const QString& folder);
// Waits until the window has nothing to do (searches done, run over); false after `timeoutMs`.
bool waitUntilIdle(const MainWindow& window, int timeoutMs = 60000);

} // namespace orvane::test
