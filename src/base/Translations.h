#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// Installs Orvane's and Qt's translators for the first language of the environment
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) that Orvane has texts for. English, C and POSIX keep
// the source texts. Needs a QCoreApplication; call it before any text is made.
void installTranslations();

// Installs the translators of one language, such as "de" or "fr_CH", in place of any installed
// before; false when Orvane has no texts for it (the source texts stay).
bool installLanguage(const QString& language);

// Removes what installTranslations() or installLanguage() installed.
void removeTranslations();

// A text kept in a constant, so that it can be compared with in English, in the language in use.
QString translated(const char* context, const QString& source);

// The languages Orvane ships texts for, such as "de" and "fr".
QStringList shippedLanguages();

} // namespace orvane
