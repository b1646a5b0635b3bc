#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

class Settings;

// How the converter writes PostScript; the defaults are the converter's own.
struct PostScriptOptions {
    enum class Level { One, OneSeparable, Two, TwoSeparable, Three, ThreeSeparable };
    enum class Paper { EachPage, FirstPage, A4, Letter, Legal, A3 };

    Level level = Level::Two;
    Paper paper = Paper::EachPage;
    bool expand = false; // also enlarge pages smaller than the paper (larger ones always shrink)
    bool center = true;
    // 0 and 0: every page; otherwise the pages firstPage..lastPage, 1 <= first <= last.
    int firstPage = 0;
    int lastPage = 0;
    bool duplex = false;
    bool eps = false;     // one EPS file per page instead of one PostScript file
    int resolution = 300; // dots per inch for pages that must be rasterised

    static constexpr int kLowestResolution = 36;
    static constexpr int kHighestResolution = 2400;
    static constexpr int kHighestPage = 999999;

    bool allPages() const { return firstPage == 0; }
    // The paper is a fixed size the pages are fitted into.
    bool fixedPaper() const { return paper != Paper::EachPage; }
    friend bool operator==(const PostScriptOptions&, const PostScriptOptions&) = default;
};

// What happens when a file's result is already there.
enum class ExistingResults {
    Replace,   // a complete new result replaces it
    SkipNewer, // a result newer than its PDF stays, and the file is skipped
    Number,    // the new result gets the first free "name (n)"
};

// Everything about a run's results beyond where they go.
struct OutputOptions {
    PostScriptOptions postScript;
    // Files added from a folder keep their path below it under the results folder.
    bool keepSubFolders = false;
    ExistingResults existing = ExistingResults::Replace;
    friend bool operator==(const OutputOptions&, const OutputOptions&) = default;
};

// The words that name each choice, in the settings file and on the command line.
QString levelName(PostScriptOptions::Level level);
std::optional<PostScriptOptions::Level> levelFromName(const QString& name);
QString paperName(PostScriptOptions::Paper paper);
std::optional<PostScriptOptions::Paper> paperFromName(const QString& name);
QString existingName(ExistingResults existing);
std::optional<ExistingResults> existingFromName(const QString& name);

// The options as stored; a missing or unreadable value gives its default, silently, and a page
// range that is not 1 <= first <= last gives every page.
OutputOptions readOutputOptions(const Settings& settings);
// Stores every option that differs from what the file holds.
void storeOutputOptions(Settings& settings, const OutputOptions& options);

// The options in one line, e.g. "Level 2 · each page's own size · all pages".
QString optionsSummary(const OutputOptions& options);

// The converter's arguments for one file: it reads `input` and writes `output` ("-" for its
// standard output). For EPS, `epsPage` is the one page to write. With the first page's size as
// paper, `firstPageSize` is that size in points. No password ever goes here: a protected file is
// decrypted before. "--" keeps an input whose name begins with "-" from being read as an option.
QStringList pdftopsArguments(const PostScriptOptions& options, const QString& input,
                             const QString& output, int epsPage = 0,
                             const QSizeF& firstPageSize = {});

// The result of page `page` of an EPS run whose planned result is `result` ("x.eps" ->
// "x-3.eps").
QString epsPagePath(const QString& result, int page);

} // namespace orvane
