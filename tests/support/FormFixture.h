#pragma once

#include "app/Form1.h"
#include "support/ScriptedDialogs.h"

#include <QTemporaryDir>

#include <memory>

namespace orvane::test {

// A fixed draw, so a test decides whether the home page opens.
class FixedRandom final : public RandomSource {
public:
    explicit FixedRandom(double draw = 0.5) : value(draw) {}
    double next() override { return value; }
    double value;
};

// A main window over a temporary world: its own settings folder, its own program folder (empty
// unless the test lays companions into it), scripted dialogs.
class FormFixture {
public:
    FormFixture();
    ~FormFixture();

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

    // Creates the window (and its settings store) without loading it; then load() runs Form_Load.
    Form1& create();
    Form1& load();
    Form1& form() { return *m_form; }

    QTemporaryDir root;
    ScriptedDialogs dialogs;
    FixedRandom random;

private:
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<Form1> m_form;
};

} // namespace orvane::test
