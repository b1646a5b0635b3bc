#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

namespace orvane {

// The per-user settings store: short texts filed under application, section and key. The file is
// INI, one per application name ("Tarnwick.ini" in the user's config folder), one group per
// section. Every write reaches the disk at once, since nothing is saved at exit.
class Settings {
public:
    static inline const QString kApplication = QStringLiteral("Tarnwick");
    static inline const QString kSection = QStringLiteral("Orvane");

    // Keys of the program's own section.
    static inline const QString kCheck1 = QStringLiteral("Check1");
    static inline const QString kText1 = QStringLiteral("Text1");
    static inline const QString kOption1 = QStringLiteral("Option1");
    static inline const QString kOption2 = QStringLiteral("Option2");
    static inline const QString kExtension = QStringLiteral("Extension");
    static inline const QString kLastFolder = QStringLiteral("LastFolder");
    static inline const QString kSnapshot = QStringLiteral("Snapshot");
    static inline const QString kJobs = QStringLiteral("Jobs");

    // The store of application `application` in folder `folder` (the user's config folder when
    // empty).
    explicit Settings(const QString& folder = {}, const QString& application = kApplication);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The stored text when the key exists, even when empty; otherwise the default as text
    // (true and false become "1" and "0", numbers their decimal form).
    QString read(const QString& section, const QString& key, const QVariant& defaultValue) const;
    // Replaces the key's value; false when the store could not be written to disk.
    bool write(const QString& section, const QString& key, const QString& value);

    // The program's own section.
    QString read(const QString& key, const QVariant& defaultValue) const {
        return read(kSection, key, defaultValue);
    }
    bool write(const QString& key, const QString& value) { return write(kSection, key, value); }

    bool contains(const QString& key) const;

    // Typed access to the program's own keys. A reader of a stored value throws the Failure its
    // conversion meets ("Type mismatch", "Overflow", "Invalid property value").
    bool askForPasswords() const; // Check1: 0 or 1
    void setAskForPasswords(bool on);
    bool hasOutputFolder() const { return contains(kText1); }
    QString outputFolder() const { return read(kText1, QString()); }
    void setOutputFolder(const QString& folder) { write(kText1, folder); }
    bool saveToOutputFolder() const { return toTruth(read(kOption1, true)); }
    bool saveBesideSource() const { return toTruth(read(kOption2, false)); }
    void setSaveOptions(bool toOutputFolder, bool besideSource);
    QString extension() const { return read(kExtension, QStringLiteral("pdf")); }
    void setExtension(const QString& extension) { write(kExtension, extension); }
    QString lastFolder() const { return read(kLastFolder, QString()); }
    void setLastFolder(const QString& folder) { write(kLastFolder, folder); }
    QString snapshot() const { return read(kSnapshot, QString()); }
    void setSnapshot(const QString& record) { write(kSnapshot, record); }
    // How many converters run at once: the stored whole number from 1 to 4 x the cores; anything
    // else (missing, garbage, 0, too many) gives the number of cores.
    int jobs() const;
    static int jobsFrom(const QString& stored);
    QString fileName() const;

    // Conversions of stored texts; each throws a Failure ("Type mismatch") on text it cannot read.
    static int toWholeNumber(const QString& text);
    static bool toTruth(const QString& text);

private:
    std::unique_ptr<QSettings> m_store;
};

} // namespace orvane
