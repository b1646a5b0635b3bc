#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvane {

// A PDF file opened for its conversion. It is opened without waiting (a named pipe would block)
// and must be a regular file; the converter then reads this very file through the descriptor,
// whatever its name means by then.
class SourceFile {
public:
    explicit SourceFile(const QString& path);
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    int descriptor() const { return m_descriptor; }
    // Why it could not be opened, as a sentence.
    const QString& failure() const { return m_failure; }
    // True when `path` names this very file (a result that would replace its own PDF).
    bool isSameFileAs(const QString& path) const;
    // True when a regular file stands at `path` (not a link) whose time of last change is later
    // than this PDF's: a result made from it since it last changed.
    bool isOlderThan(const QString& path) const;
    // From now on the converter reads `descriptor` (a decrypted copy in memory), which this
    // object owns and closes.
    void readInstead(int descriptor);

private:
    int m_descriptor = -1;
    // When the PDF last changed, in nanoseconds since the epoch.
    qint64 m_modified = 0;
    QString m_failure;
};

// Up to `limit` bytes from the start of the file behind `descriptor`, read without moving its
// offset; none when it cannot be read.
std::optional<QByteArray> readFromStart(int descriptor, qint64 limit);

} // namespace orvane
