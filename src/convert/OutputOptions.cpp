/*
 * Translates between the output options and their stored words, reads and writes them through
 * Settings, and turns them into a one-line summary and into the pdftops argument list. Three fixed
 * tables pair each enumerator with its word, and nameIn and valueIn walk them in both directions,
 * so a new choice needs one more table row. readOutputOptions falls back to each field's default
 * when a stored word or number is unusable, and storeOutputOptions writes the same keys back.
 */
#include "convert/OutputOptions.h"

#include "base/Settings.h"
#include "fs/PathHelpers.h"

#include <QCoreApplication>
#include <array>
#include <cmath>
#include <utility>

namespace orvane {

namespace {

using Level = PostScriptOptions::Level;
using Paper = PostScriptOptions::Paper;

// These words are used in settings and on the command line; pdftopsArguments also appends them to
// "-level", so "2sep" becomes "-level2sep".
constexpr std::array<std::pair<Level, const char*>, 6> kLevels{{
    {Level::One, "1"},
    {Level::OneSeparable, "1sep"},
    {Level::Two, "2"},
    {Level::TwoSeparable, "2sep"},
    {Level::Three, "3"},
    {Level::ThreeSeparable, "3sep"},
}};

// A4 and A3 are passed to the converter as written here, while Letter and Legal get their own
// lower-case words in pdftopsArguments.
constexpr std::array<std::pair<Paper, const char*>, 6> kPapers{{
    {Paper::EachPage, "each"},
    {Paper::FirstPage, "match"},
    {Paper::A4, "A4"},
    {Paper::Letter, "Letter"},
    {Paper::Legal, "Legal"},
    {Paper::A3, "A3"},
}};

// An unknown stored word reads back as Replace, the default of OutputOptions::existing.
constexpr std::array<std::pair<ExistingResults, const char*>, 3> kExisting{{
    {ExistingResults::Replace, "replace"},
    {ExistingResults::SkipNewer, "skip"},
    {ExistingResults::Number, "number"},
}};

// A linear search over a table of at most six rows; a value missing from the table gives an empty
// string, which valueIn never matches back to a value because no row has an empty word.
template <typename Value, std::size_t N>
QString nameIn(const std::array<std::pair<Value, const char*>, N>& table, Value value) {
    for (const auto& [each, name] : table)
        if (each == value)
            return QString::fromLatin1(name);
    return {};
}

// Names are taken in any case: "a4" and "letter" are what people type.
template <typename Value, std::size_t N>
std::optional<Value> valueIn(const std::array<std::pair<Value, const char*>, N>& table,
                             const QString& name) {
    // Surrounding spaces are dropped, so " A4 " gives Paper::A4; an empty or unknown word gives
    // nullopt, which the callers turn into a default.
    const QString word = name.trimmed();
    for (const auto& [each, text] : table)
        if (word.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return each;
    return std::nullopt;
}

QString truthText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

int levelNumber(Level level) {
    switch (level) {
    case Level::One:
    case Level::OneSeparable:
        return 1;
    case Level::Two:
    case Level::TwoSeparable:
        return 2;
    case Level::Three:
    case Level::ThreeSeparable:
        return 3;
    }
    // Reached only by a value outside the enumerators, which then reads as level 2.
    return 2;
}

bool separable(Level level) {
    return level == Level::OneSeparable || level == Level::TwoSeparable ||
           level == Level::ThreeSeparable;
}

} // namespace

QString levelName(Level level) {
    return nameIn(kLevels, level);
}

std::optional<Level> levelFromName(const QString& name) {
    return valueIn(kLevels, name);
}

QString paperName(Paper paper) {
    return nameIn(kPapers, paper);
}

std::optional<Paper> paperFromName(const QString& name) {
    return valueIn(kPapers, name);
}

QString existingName(ExistingResults existing) {
    return nameIn(kExisting, existing);
}

std::optional<ExistingResults> existingFromName(const QString& name) {
    return valueIn(kExisting, name);
}

OutputOptions readOutputOptions(const Settings& settings) {
    OutputOptions options;
    PostScriptOptions& ps = options.postScript;
    // An unknown word leaves the default, e.g. "A5" keeps Paper::EachPage.
    ps.level = levelFromName(settings.read(Settings::kLevel, QString())).value_or(ps.level);
    ps.paper = paperFromName(settings.read(Settings::kPaper, QString())).value_or(ps.paper);
    ps.expand = settings.truthOr(Settings::kExpand, ps.expand);
    ps.center = settings.truthOr(Settings::kCenter, ps.center);
    // The range is read only when the all-pages flag is stored as false; both ends fall back to 0,
    // which fails the test below, so a half-stored or reversed range (first 7, last 3) leaves
    // every page.
    if (!settings.truthOr(Settings::kAllPages, true)) {
        const int first =
            settings.wholeNumberOr(Settings::kFirstPage, 0, 1, PostScriptOptions::kHighestPage);
        const int last =
            settings.wholeNumberOr(Settings::kLastPage, 0, 1, PostScriptOptions::kHighestPage);
        if (first >= 1 && first <= last) {
            ps.firstPage = first;
            ps.lastPage = last;
        }
    }
    ps.duplex = settings.truthOr(Settings::kDuplex, ps.duplex);
    ps.eps = settings.truthOr(Settings::kEps, ps.eps);
    // Read within kLowestResolution..kHighestResolution (36..2400), with the default 300 as the
    // fallback.
    ps.resolution = settings.wholeNumberOr(Settings::kResolution, ps.resolution,
                                           PostScriptOptions::kLowestResolution,
                                           PostScriptOptions::kHighestResolution);
    options.keepSubFolders = settings.truthOr(Settings::kKeepSubFolders, options.keepSubFolders);
    options.existing = existingFromName(settings.read(Settings::kExistingResults, QString()))
                           .value_or(options.existing);
    return options;
}

void storeOutputOptions(Settings& settings, const OutputOptions& options) {
    const PostScriptOptions& ps = options.postScript;
    settings.write(Settings::kLevel, levelName(ps.level));
    settings.write(Settings::kPaper, paperName(ps.paper));
    settings.write(Settings::kExpand, truthText(ps.expand));
    settings.write(Settings::kCenter, truthText(ps.center));
    // With every page chosen, the old first and last page stay in the file; readOutputOptions
    // reads them only when this flag is false, so they do no harm.
    settings.write(Settings::kAllPages, truthText(ps.allPages()));
    if (!ps.allPages()) {
        settings.write(Settings::kFirstPage, QString::number(ps.firstPage));
        settings.write(Settings::kLastPage, QString::number(ps.lastPage));
    }
    settings.write(Settings::kDuplex, truthText(ps.duplex));
    settings.write(Settings::kEps, truthText(ps.eps));
    settings.write(Settings::kResolution, QString::number(ps.resolution));
    settings.write(Settings::kKeepSubFolders, truthText(options.keepSubFolders));
    settings.write(Settings::kExistingResults, existingName(options.existing));
}

QString optionsSummary(const OutputOptions& options) {
    const PostScriptOptions& ps = options.postScript;
    QStringList parts;
    // The level number and the word "separable" come from the enum rather than the table word, so
    // TwoSeparable gives "Level 2 separable".
    parts << QCoreApplication::translate("OutputOptions", "Level %1%2")
                 .arg(levelNumber(ps.level))
                 .arg(separable(ps.level)
                          ? QCoreApplication::translate("OutputOptions", " separable")
                          : QString());
    switch (ps.paper) {
    case Paper::EachPage:
        parts << QCoreApplication::translate("OutputOptions", "each page's own size");
        break;
    case Paper::FirstPage:
        parts << QCoreApplication::translate("OutputOptions", "first page's size");
        break;
    // Fixed paper sizes show their table word, such as "A4".
    default:
        parts << paperName(ps.paper);
        break;
    }
    // A one-page range reads "page 5", and 3..7 reads "pages 3–7".
    if (ps.allPages())
        parts << QCoreApplication::translate("OutputOptions", "all pages");
    else if (ps.firstPage == ps.lastPage)
        parts << QCoreApplication::translate("OutputOptions", "page %1").arg(ps.firstPage);
    else
        parts << QCoreApplication::translate("OutputOptions", "pages %1–%2")
                     .arg(ps.firstPage)
                     .arg(ps.lastPage);
    if (ps.duplex)
        parts << QCoreApplication::translate("OutputOptions", "duplex");
    if (ps.eps)
        parts << QCoreApplication::translate("OutputOptions", "EPS per page");
    if (options.keepSubFolders)
        parts << QCoreApplication::translate("OutputOptions", "sub-folders kept");
    // Replace, the default, adds nothing to the summary.
    if (options.existing == ExistingResults::SkipNewer)
        parts << QCoreApplication::translate("OutputOptions", "newer results skipped");
    else if (options.existing == ExistingResults::Number)
        parts << QCoreApplication::translate("OutputOptions", "existing results kept");
    return parts.join(QStringLiteral(" · "));
}

QStringList pdftopsArguments(const PostScriptOptions& options, const QString& input,
                             const QString& output, int epsPage, const QSizeF& firstPageSize) {
    QStringList arguments;
    // Level 2 is the converter's default and is left out; any other level joins its table word to
    // the flag, so ThreeSeparable gives "-level3sep".
    if (options.level != Level::Two)
        arguments << QLatin1Char('-') + QStringLiteral("level") + levelName(options.level);
    // In EPS mode only page epsPage is written, and the chosen page range is not passed at all.
    if (options.eps) {
        arguments << QStringLiteral("-eps") << QStringLiteral("-f") << QString::number(epsPage)
                  << QStringLiteral("-l") << QString::number(epsPage);
    } else if (!options.allPages()) {
        arguments << QStringLiteral("-f") << QString::number(options.firstPage)
                  << QStringLiteral("-l") << QString::number(options.lastPage);
    }
    switch (options.paper) {
    case Paper::EachPage:
        break; // the converter's own way
    case Paper::FirstPage:
        // Without a known first-page size, no paper arguments are added, as with EachPage. Sizes
        // are rounded to whole points, e.g. 595.3 x 841.9 gives 595 and 842.
        if (!firstPageSize.isEmpty())
            arguments << QStringLiteral("-paperw") << QString::number(qRound(firstPageSize.width()))
                      << QStringLiteral("-paperh")
                      << QString::number(qRound(firstPageSize.height()));
        break;
    case Paper::Letter:
        arguments << QStringLiteral("-paper") << QStringLiteral("letter");
        break;
    case Paper::Legal:
        arguments << QStringLiteral("-paper") << QStringLiteral("legal");
        break;
    case Paper::A4:
    case Paper::A3:
        arguments << QStringLiteral("-paper") << paperName(options.paper);
        break;
    }
    // Expanding and centring apply only to a fixed paper, so with EachPage both are left out;
    // centring is the converter's default, so only turning it off is passed.
    if (options.fixedPaper() && options.expand)
        arguments << QStringLiteral("-expand");
    if (options.fixedPaper() && !options.center)
        arguments << QStringLiteral("-nocenter");
    if (options.duplex)
        arguments << QStringLiteral("-duplex");
    // 300 dpi is the converter's default and is not passed.
    if (options.resolution != 300)
        arguments << QStringLiteral("-r") << QString::number(options.resolution);
    arguments << QStringLiteral("--") << input << output;
    return arguments;
}

// The extension is matched in any case, so "Out.EPS" page 2 gives "Out-2.eps"; a result without it
// gets one appended, so "out" gives "out-2.eps".
QString epsPagePath(const QString& result, int page) {
    QString stem = result;
    if (stem.endsWith(QStringLiteral(".eps"), Qt::CaseInsensitive))
        stem.chop(4);
    return stem + QLatin1Char('-') + QString::number(page) + QStringLiteral(".eps");
}

} // namespace orvane
