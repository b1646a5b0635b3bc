#include "base/Settings.h"

#include "base/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {

namespace {

// What the program's own section may bring into the fresh file when a too large one is set
// aside: keys named as keys are, values of a sane length, up to half the largest file, so the
// fresh file is never too large itself. Junk stays behind in the copy.
constexpr qsizetype kLongestCarriedKey = 64;
constexpr qsizetype kLongestCarriedValue = 64 * 1024;
constexpr qsizetype kLargestCarriedSection = Settings::kLargestFile / 2;
// How long a write waits for another window's write before it leaves a too large file as it is.
constexpr int kLockWaitMs = 2000;

QString storeFile(const QString& folder, const QString& application) {
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(dir).filePath(application + QStringLiteral(".ini"));
}

bool looksLikeAKey(const QString& key) {
    if (key.isEmpty() || key.size() > kLongestCarriedKey)
        return false;
    return std::all_of(key.begin(), key.end(), [](QChar c) {
        return (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_');
    });
}

QString keyPath(const QString& section, const QString& key) {
    return section + QLatin1Char('/') + key;
}

QString defaultAsText(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return value.toString();
}

QString storedText(const QVariant& value) {
    // A hand-edited value with an unquoted comma comes back as a list; it was one text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

// A number as the store's readers accept it: decimal, optional sign and fraction, blanks around.
bool parseNumber(const QString& text, double* number) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(value)) {
        *number = value;
        return true;
    }
    return false;
}

// True or False in any case, or a number (anything but 0 is true); nothing for other text.
std::optional<bool> truthOf(const QString& text) {
    const QString word = text.trimmed();
    if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    double number = 0;
    if (!parseNumber(word, &number))
        return std::nullopt;
    return number != 0.0;
}

} // namespace

Settings::Settings(const QString& folder, const QString& application)
    : m_store(std::make_unique<QSettings>(storeFile(folder, application), QSettings::IniFormat)) {}

Settings::~Settings() = default;

std::optional<QString> Settings::stored(const QString& section, const QString& key) const {
    // The file as it is now: sync() parses it again when its size or time changed since it was
    // last parsed, and costs one stat otherwise.
    m_store->sync();
    const QString path = keyPath(section, key);
    if (!m_store->contains(path))
        return std::nullopt;
    return storedText(m_store->value(path));
}

QString Settings::read(const QString& section, const QString& key,
                       const QVariant& defaultValue) const {
    std::optional<QString> text = stored(section, key);
    return text ? *text : defaultAsText(defaultValue);
}

bool Settings::write(const QString& section, const QString& key, const QString& value) {
    return store(section, {{key, value}});
}

bool Settings::store(const QString& section, const Values& values) {
    Values changed;
    for (const auto& entry : values) {
        if (m_unsaved || stored(section, entry.first) != entry.second)
            changed.append(entry);
    }
    if (changed.isEmpty())
        return true;
    setAsideIfTooLarge();
    // A writer of its own, so that its status tells of this write alone. It shares the parsed
    // file with m_store: a value it could not save is still read back for the rest of the run.
    QSettings writer(fileName(), QSettings::IniFormat);
    for (const auto& [key, value] : std::as_const(changed))
        writer.setValue(keyPath(section, key), value);
    writer.sync();
    m_unsaved = writer.status() == QSettings::AccessError;
    return !m_unsaved;
}

void Settings::setAsideIfTooLarge() {
    const QString path = fileName();
    if (QFileInfo(path).size() <= kLargestFile)
        return;
    // The lock every QSettings writer of the file takes: no other window writes meanwhile.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs))
        return;
    const QFileInfo file(path);
    if (file.size() <= kLargestFile || !file.isWritable())
        return; // another window was first, or the file is not ours to replace
    const std::optional<QByteArray> fresh = ownSectionAsFile();
    const QString aside = path + kSetAsideSuffix;
    QFile::remove(aside);
    // A copy, not a move: other windows read the file at any moment and must never miss it.
    if (!fresh || !QFile::copy(path, aside))
        return;
    QSaveFile replacement(path);
    if (replacement.open(QIODevice::WriteOnly) && replacement.write(*fresh) == fresh->size())
        replacement.commit();
}

std::optional<QByteArray> Settings::ownSectionAsFile() const {
    // QSettings writes the INI text, so the carried values read back exactly as they did.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return std::nullopt;
    const QString scratchFile = scratch.filePath(QStringLiteral("carried.ini"));
    {
        QSettings carried(scratchFile, QSettings::IniFormat);
        m_store->sync();
        m_store->beginGroup(kSection);
        qsizetype room = kLargestCarriedSection;
        const QStringList keys = m_store->allKeys();
        for (const QString& key : keys) {
            if (!looksLikeAKey(key))
                continue;
            const QVariant value = m_store->value(key);
            const qsizetype size = key.size() + storedText(value).size();
            if (size > kLongestCarriedValue || size > room)
                continue;
            room -= size;
            carried.setValue(keyPath(kSection, key), value);
        }
        m_store->endGroup();
        carried.sync();
        if (carried.status() != QSettings::NoError)
            return std::nullopt;
    }
    QFile file(scratchFile);
    if (!file.exists())
        return QByteArray(); // nothing to carry
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool Settings::contains(const QString& key) const {
    return stored(kSection, key).has_value();
}

QString Settings::fileName() const {
    return m_store->fileName();
}

bool Settings::askForPasswords() const {
    const int value = toWholeNumber(read(kCheck1, 0));
    if (value != 0 && value != 1)
        throw Failure::standard(err::InvalidPropertyValue);
    return value == 1;
}

void Settings::setAskForPasswords(bool on) {
    write(kCheck1, on ? QStringLiteral("1") : QStringLiteral("0"));
}

void Settings::setSaveOptions(bool toOutputFolder, bool besideSource) {
    auto truth = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    store(kSection, {{kOption1, truth(toOutputFolder)}, {kOption2, truth(besideSource)}});
}

int Settings::jobs() const {
    return jobsFrom(read(kJobs, QString()));
}

int Settings::jobsFrom(const QString& stored) {
    const int cores = std::max(1, QThread::idealThreadCount());
    return wholeNumberFrom(stored, cores, 1, 4 * cores);
}

int Settings::wholeNumberFrom(const QString& text, int fallback, int lowest, int highest) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= lowest && value <= highest ? value : fallback;
}

bool Settings::truthFrom(const QString& text, bool fallback) {
    return truthOf(text).value_or(fallback);
}

int Settings::toWholeNumber(const QString& text) {
    double number = 0;
    if (!parseNumber(text, &number))
        throw Failure::standard(err::TypeMismatch);
    const double rounded = std::nearbyint(number); // halves go to the even neighbour
    if (rounded < std::numeric_limits<short>::min() || rounded > std::numeric_limits<short>::max())
        throw Failure::standard(err::Overflow);
    return static_cast<int>(rounded);
}

bool Settings::toTruth(const QString& text) {
    const std::optional<bool> truth = truthOf(text);
    if (!truth)
        throw Failure::standard(err::TypeMismatch);
    return *truth;
}

} // namespace orvane
