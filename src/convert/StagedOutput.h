#pragma once

#include <QString>

namespace orvane {

// A conversion result written under a temporary name in the result's folder, through a descriptor
// made here (never a name another program opens), and put in place only when it is complete: a
// cut-off or killed conversion never appears under the result name, an earlier result is replaced
// only by a complete new one, keeps its mode, and is not replaced at all when it is
// write-protected. Whatever was not put in place is removed when the object goes.
class StagedOutput {
public:
    explicit StagedOutput(const QString& resultPath);
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // False when the temporary file could not be made or the result may not be replaced;
    // failure() says why.
    bool isReady() const { return m_descriptor >= 0; }
    const QString& failure() const { return m_failure; }
    // Where the converter writes.
    int descriptor() const { return m_descriptor; }

    // Puts the result in place when it is complete: it ends with the PostScript end-of-file
    // comment and holds `expectedPages` pages (when that is known, >= 0). False otherwise, with
    // failure() saying why; the temporary file is gone either way.
    bool commit(int expectedPages);
    void discard();

    // The "%%Page:" comments of the PostScript behind `descriptor`; -1 when it cannot be read.
    static int countPages(int descriptor);
    // True when the file ends with the PostScript end-of-file comment (trailing blanks allowed).
    static bool endsComplete(int descriptor);

private:
    bool fail(const QString& reason);
    QString spaceOrCutOff(const QString& what) const;

    QString m_resultPath;
    QString m_folder;
    QByteArray m_resultName;
    QByteArray m_temporaryName;
    int m_folderDescriptor = -1;
    int m_descriptor = -1;
    // The mode of the result it replaces; -1 when there is none.
    int m_existingMode = -1;
    QString m_failure;
};

} // namespace orvane
