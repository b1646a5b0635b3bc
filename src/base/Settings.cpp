#include "base/Settings.h"

#include "base/Failure.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <cmath>
#include <limits>

namespace orvane {

namespace {

QString storeFile(const QString& folder, const QString& application) {
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(dir).filePath(application + QStringLiteral(".ini"));
}

QString defaultAsText(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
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

} // namespace

Settings::Settings(const QString& folder, const QString& application)
    : m_store(std::make_unique<QSettings>(storeFile(folder, application), QSettings::IniFormat)) {}

Settings::~Settings() = default;

QString Settings::read(const QString& section, const QString& key,
                       const QVariant& defaultValue) const {
    const QString path = section + QLatin1Char('/') + key;
    if (!m_store->contains(path))
        return defaultAsText(defaultValue);
    const QVariant value = m_store->value(path);
    // A hand-edited value with an unquoted comma comes back as a list; it was one text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

bool Settings::write(const QString& section, const QString& key, const QString& value) {
    m_store->setValue(section + QLatin1Char('/') + key, value);
    m_store->sync();
    return m_store->status() == QSettings::NoError;
}

bool Settings::contains(const QString& key) const {
    return m_store->contains(kSection + QLatin1Char('/') + key);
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
    write(kOption1, truth(toOutputFolder));
    write(kOption2, truth(besideSource));
}

int Settings::jobs() const {
    return jobsFrom(read(kJobs, QString()));
}

int Settings::jobsFrom(const QString& stored) {
    const int cores = std::max(1, QThread::idealThreadCount());
    bool ok = false;
    const int value = stored.trimmed().toInt(&ok);
    return ok && value >= 1 && value <= 4 * cores ? value : cores;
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
    const QString word = text.trimmed();
    if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    double number = 0;
    if (!parseNumber(word, &number))
        throw Failure::standard(err::TypeMismatch);
    return number != 0.0;
}

} // namespace orvane
