#pragma once

#include <QString>

namespace orvane {

class Dialogs;
class FileListView;
class Settings;
struct DialogContext;

// The key that scrambles the record of the sample files.
inline const QString kSampleKey = QStringLiteral("lanterns");
// Positions are counted in a signed 16-bit number; a longer text fails with "Overflow".
inline constexpr qsizetype kMaxScrambleLength = 32767;

inline const QString kOpenSamplesQuestion = QStringLiteral(QT_TRANSLATE_NOOP(
    "SampleFiles",
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?"));

// Adds the key's codes to the codes of the text, wrapping by 255 so that no code becomes 0.
// The text is taken in the bytes that cross to the system (QFile::encodeName), and each
// scrambled byte comes back as one Latin-1 character, so the result has one character per byte.
QString ScrambleText(const QString& text, const QString& key);
// The reverse of ScrambleText. A character beyond Latin-1 (a hand-edited record) counts as "?".
QString UnscrambleText(const QString& text, const QString& key);

// True when a row of the list holds exactly this path (case-sensitive).
bool IsPathInList(const FileListView& list, const QString& path);

// Records the example files beside the program in the settings store, scrambled.
void recordSampleFiles(Settings& settings, const QString& programFolder);

// Puts the recorded sample files that still exist and are not listed yet into the list, then
// offers to open the sample folder.
void loadSampleFiles(const DialogContext& boxes, Settings& settings, FileListView& list,
                     const QString& programFolder);

} // namespace orvane
