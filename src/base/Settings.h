#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

class QSettings;

namespace orvane {

// The per-user settings store: short texts filed under application, section and key. The file is
// INI, one per application name ("Tarnwick.ini" in the user's config folder), one group per
// section. Every read sees the file as it is now, so a change made by another open window (or by
// hand) counts at once; the file is parsed again only when its size or time (to the millisecond)
// changed. Every write reaches the disk at once, since nothing is saved at exit; a value the file
// already holds is not written again. A file over kLargestFile is junk or no settings anyone
// meant to keep, and every write, one per keystroke in the folder box, would rewrite all of it:
// the first write copies it aside (name + kSetAsideSuffix) and goes on with a fresh file holding
// the program's own section, its keys of a sane name and length.
class Settings {
public:
    static inline const QString kApplication = QStringLiteral("Tarnwick");
    static inline const QString kSection = QStringLiteral("Orvane");
    static constexpr qint64 kLargestFile = 256 * 1024;
    static inline const QString kSetAsideSuffix = QStringLiteral(".too-large");

    // Keys of the program's own section.
    static inline const QString kCheck1 = QStringLiteral("Check1");
    static inline const QString kText1 = QStringLiteral("Text1");
    static inline const QString kOption1 = QStringLiteral("Option1");
    static inline const QString kOption2 = QStringLiteral("Option2");
    static inline const QString kExtension = QStringLiteral("Extension");
    static inline const QString kLastFolder = QStringLiteral("LastFolder");
    static inline const QString kSnapshot = QStringLiteral("Snapshot");
    static inline const QString kJobs = QStringLiteral("Jobs");
    static inline const QString kFileTimeLimit = QStringLiteral("FileTimeLimit");
    static inline const QString kFileMemoryLimit = QStringLiteral("FileMemoryLimit");
    static inline const QString kConverterSandbox = QStringLiteral("ConverterSandbox");
    // How results are written.
    static inline const QString kLevel = QStringLiteral("PostScriptLevel");
    static inline const QString kPaper = QStringLiteral("Paper");
    static inline const QString kExpand = QStringLiteral("ExpandPages");
    static inline const QString kCenter = QStringLiteral("CenterPages");
    static inline const QString kAllPages = QStringLiteral("AllPages");
    static inline const QString kFirstPage = QStringLiteral("FirstPage");
    static inline const QString kLastPage = QStringLiteral("LastPage");
    static inline const QString kDuplex = QStringLiteral("Duplex");
    static inline const QString kEps = QStringLiteral("EPS");
    static inline const QString kResolution = QStringLiteral("Resolution");
    static inline const QString kKeepSubFolders = QStringLiteral("KeepSubFolders");
    static inline const QString kExistingResults = QStringLiteral("ExistingResults");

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
    // What one converter may take: seconds (default 600, at most a week) and MiB of memory
    // (default 2048, at least 64, at most 1 TiB). The command line takes the same ranges.
    static constexpr int kDefaultTimeLimit = 600;
    static constexpr int kLowestTimeLimit = 1;
    static constexpr int kHighestTimeLimit = 7 * 24 * 3600;
    static constexpr int kDefaultMemoryLimit = 2048;
    static constexpr int kLowestMemoryLimit = 64;
    static constexpr int kHighestMemoryLimit = 1 << 20;
    int fileTimeLimit() const {
        return wholeNumberOr(kFileTimeLimit, kDefaultTimeLimit, kLowestTimeLimit,
                             kHighestTimeLimit);
    }
    // Whether converters run confined; only a stored false turns it off, for diagnosis.
    bool converterSandbox() const { return truthOr(kConverterSandbox, true); }
    int fileMemoryLimit() const {
        return wholeNumberOr(kFileMemoryLimit, kDefaultMemoryLimit, kLowestMemoryLimit,
                             kHighestMemoryLimit);
    }
    static int jobsFrom(const QString& stored);
    QString fileName() const;

    // Readers for keys whose stored text must never stop the program (every key added since the
    // first release): a missing key, garbage, a fraction or a number outside lowest..highest
    // gives the fallback, and nothing is reported.
    int wholeNumberOr(const QString& key, int fallback, int lowest, int highest) const {
        return wholeNumberFrom(read(key, QString()), fallback, lowest, highest);
    }
    bool truthOr(const QString& key, bool fallback) const {
        return truthFrom(read(key, QString()), fallback);
    }
    static int wholeNumberFrom(const QString& text, int fallback, int lowest, int highest);
    static bool truthFrom(const QString& text, bool fallback);

    // Conversions of stored texts; each throws a Failure ("Type mismatch") on text it cannot read.
    static int toWholeNumber(const QString& text);
    static bool toTruth(const QString& text);

private:
    using Values = QList<std::pair<QString, QString>>;

    std::optional<QString> stored(const QString& section, const QString& key) const;
    bool store(const QString& section, const Values& values);
    void setAsideIfTooLarge();
    std::optional<QByteArray> ownSectionAsFile() const;

    std::unique_ptr<QSettings> m_store;
    // A write failed: what this store holds is not all on disk, so nothing counts as unchanged.
    bool m_unsaved = false;
};

} // namespace orvane
