#include "base/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <vector>

namespace orvane {

namespace {

// Built into the program, so a build tree and an installed copy find the same texts.
const QString kOwnFolder = QStringLiteral(":/translations");

std::vector<std::unique_ptr<QTranslator>>& installed() {
    static std::vector<std::unique_ptr<QTranslator>> translators;
    return translators;
}

bool isSourceLanguage(const QString& language) {
    return language == QLatin1String("C") || language == QLatin1String("POSIX") ||
           language == QLatin1String("en") || language.startsWith(QLatin1String("en_"));
}

} // namespace

bool installLanguage(const QString& requested) {
    removeTranslations();
    QString language = requested;
    language.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (language.isEmpty() || isSourceLanguage(language))
        return false;
    auto own = std::make_unique<QTranslator>();
    // load() drops "_DE", then "_CH" and so on until a file fits: de_AT finds orvane_de.
    if (!own->load(QStringLiteral("orvane_") + language, kOwnFolder) || own->isEmpty())
        return false;
    QCoreApplication::installTranslator(own.get());
    installed().push_back(std::move(own));
    // Qt's own dialogs and standard buttons, from Debian's qt6-translations-l10n when present.
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(QStringLiteral("qtbase_") + language,
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        installed().push_back(std::move(qt));
    }
    return true;
}

void installTranslations() {
    for (const QString& language : QLocale::system().uiLanguages()) {
        QString name = language;
        name.replace(QLatin1Char('-'), QLatin1Char('_'));
        // A preferred English ends the search: the texts are English already.
        if (isSourceLanguage(name) || installLanguage(name))
            return;
    }
}

void removeTranslations() {
    for (const auto& translator : installed())
        QCoreApplication::removeTranslator(translator.get());
    installed().clear();
}

QString translated(const char* context, const QString& source) {
    return QCoreApplication::translate(context, source.toUtf8().constData());
}

QStringList shippedLanguages() {
    QStringList languages;
    const QStringList files =
        QDir(kOwnFolder).entryList({QStringLiteral("orvane_*.qm")}, QDir::Files, QDir::Name);
    for (const QString& file : files)
        languages.append(file.mid(7, file.size() - 7 - 3));
    return languages;
}

} // namespace orvane
