#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

struct stat;

namespace orvane {

// A conversion result written into a file without a name in the result's folder (or, where the
// file system has none, under a temporary name), through a descriptor made here (never a name
// another program opens), and named and put in place only when it is complete: a
// cut-off or killed conversion never appears under the result name, an earlier result is replaced
// only by a complete new one, keeps its mode, and is not replaced at all when it is
// write-protected. Whatever was not put in place is removed when the object goes.
class StagedOutput {
public:
    // What happens to a file that already stands under the result's name.
    enum class Placement {
        Replace,    // the complete result replaces it (unless it is write-protected)
        KeepOthers, // it stays, and the result fails
        Number,     // it stays, and the result takes the first free "name (n)"
    };

    // When the temporary file is made: at once, or by a later createFile().
    enum class Creation { Now, Later };

    // With `createBelow`, the folders between it and the result's folder are made when missing,
    // none of them through a link.
    explicit StagedOutput(const QString& resultPath, Placement placement = Placement::Replace,
                          const QString& createBelow = {}, Creation creation = Creation::Now);
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Makes the temporary file; false, with failure() saying why, when it cannot be made. May run
    // on another thread, as long as nothing else touches the object meanwhile.
    bool createFile();
    // False when the temporary file could not be made or the result may not be replaced;
    // failure() says why.
    bool isReady() const { return m_descriptor >= 0; }
    const QString& failure() const { return m_failure; }
    // Where the converter writes.
    int descriptor() const { return m_descriptor; }
    // Where the result stands after a commit: the result path, or its numbered form.
    const QString& resultPath() const { return m_resultPath; }

    // Puts the result in place when it is complete: it ends with the PostScript end-of-file
    // comment and holds `expectedPages` pages (when that is known, >= 0). False otherwise, with
    // failure() saying why; the temporary file is gone either way. `mayPlace`, when given, is
    // asked once the result has passed its checks, right before it takes a name: false leaves it
    // unplaced, without a failure.
    bool commit(int expectedPages, const std::function<bool()>& mayPlace = {});
    void discard();
    // The pages of the result, counted by commit(); -1 before.
    int pages() const { return m_pages; }

    // Writes what is pending of the file systems that hold `folders` to their disks, once each.
    static void syncFileSystems(const QStringList& folders);
    // Whether temporary files may be made without a name (O_TMPFILE) where the file system
    // allows; off, every one is named from the start, as on file systems without them.
    static void setUnnamedFiles(bool allowed);

    // The "%%Page:" comments of the PostScript behind `descriptor`; -1 when it cannot be read.
    static int countPages(int descriptor);
    // True when the file ends with the PostScript end-of-file comment (trailing blanks allowed).
    static bool endsComplete(int descriptor);

private:
    bool fail(const QString& reason);
    bool failToCreate(int error);
    bool nameUnnamedFile();
    // Gives the complete unnamed file its name under `name`, failing where one stands.
    bool linkUnnamedTo(const QByteArray& name);
    // Puts the complete unnamed file in place where nothing has to be replaced: true when done,
    // false when it failed, nothing when the way through a temporary name must be taken.
    std::optional<bool> placeUnnamedDirectly(const struct stat& ours);
    // Whether the result, `ours`, ends complete and its pages, from one read when it is small;
    // nothing when it is not.
    std::optional<std::pair<bool, int>> readWhole(const struct stat& ours);
    // Once per folder and process: removes the temporary files of ours that a dead Orvane left.
    void removeStaleTemporaryFiles(const QString& folder);
    // Removes the temporary file when its name is still the file `ours`.
    void removeTemporary(const struct stat& ours);
    int openFolder(const QString& folder, const QString& createBelow);
    // Puts the temporary file under `name` unless a file stands there; errno EEXIST then.
    bool placeWithoutReplacing(const QByteArray& name);
    QString spaceOrCutOff(const QString& what) const;
    // Why a result could not be closed: a write that failed only then.
    QString closeProblem(int error) const;

    QString m_resultPath;
    Placement m_placement;
    QString m_folder;
    QByteArray m_resultName;
    QByteArray m_temporaryName;
    int m_folderDescriptor = -1;
    int m_descriptor = -1;
    // The mode of the result it replaces; -1 when there is none.
    int m_existingMode = -1;
    int m_pages = -1;
    // Made without a name; it gets one only when it is complete.
    bool m_unnamed = false;
    QString m_failure;
};

} // namespace orvane
