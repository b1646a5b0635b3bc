#pragma once

#include <QString>

namespace orvane {

// A conversion result written under a temporary name in the output's folder. Only a complete
// result is moved onto the output path, so a stale file of that name never counts, a cut-off or
// killed conversion never appears under it, and an earlier result is replaced only by a complete
// new one. Whatever was not moved into place is removed when the object goes.
class StagedOutput {
public:
    explicit StagedOutput(const QString& outputPath);
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // False when no temporary file could be made (missing or read-only folder).
    bool isReady() const { return !m_temporaryPath.isEmpty(); }
    const QString& temporaryPath() const { return m_temporaryPath; }

    // Moves the result onto the output path when the converter ended with `exitCode` 0 and the
    // file is complete, unless the output path is the source file itself. False otherwise; the
    // temporary file is gone either way.
    bool commit(int exitCode, const QString& sourcePath);
    void discard();

    // True when the file ends with the PostScript end-of-file comment (trailing blanks allowed).
    static bool isCompletePostScript(const QString& path);

private:
    QString m_outputPath;
    QString m_temporaryPath;
};

} // namespace orvane
