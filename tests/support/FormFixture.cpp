/*
 * Builds a main window over folders inside one temporary folder. The constructor creates the
 * config and program folders, create() builds the settings store and the window, and load() also
 * runs Form_Load. stored and storedContains open a new Settings on configFolder for each query, so
 * they report what is on disk.
 */
#include "support/FormFixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace orvane::test {

FormFixture::FormFixture() {
    QDir().mkpath(configFolder());
    QDir().mkpath(programFolder());
}

FormFixture::~FormFixture() = default;

QString FormFixture::settingsFile() const {
    return configFolder() + QLatin1Char('/') + Settings::kApplication + QStringLiteral(".ini");
}

void FormFixture::writeSettingsFile(const QByteArray& contents) {
    QFile file(settingsFile());
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
}

QString FormFixture::stored(const QString& key) const {
    return Settings(configFolder()).read(key, QStringLiteral("<absent>"));
}

bool FormFixture::storedContains(const QString& key) const {
    return Settings(configFolder()).contains(key);
}

void FormFixture::layConverter() {
    const QByteArray converter = qgetenv("ORVANE_PDFTOPS");
    // QFile::link makes a symbolic link, so the program folder gains a pdftops that leads to
    // ORVANE_PDFTOPS, or to the system converter when that variable is empty or unset.
    QFile::link(converter.isEmpty() ? QStringLiteral("/usr/bin/pdftops")
                                    : QString::fromLocal8Bit(converter),
                programFolder() + QStringLiteral("/pdftops"));
}

Form1& FormFixture::create() {
    m_settings = std::make_unique<Settings>(configFolder());
    m_form = std::make_unique<Form1>(Environment{dialogs, random, *m_settings, programFolder()});
    return *m_form;
}

Form1& FormFixture::load() {
    // load() without an earlier create() creates first; calling create() again replaces both the
    // store and the window.
    if (!m_form)
        create();
    m_form->Form_Load();
    return *m_form;
}

} // namespace orvane::test
