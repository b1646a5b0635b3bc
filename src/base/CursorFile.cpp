#include "base/CursorFile.h"

#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

namespace orvane {

std::optional<QCursor> loadCursorFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // ICONDIR (6 bytes) then the first ICONDIRENTRY, whose planes and bit-count words hold the
    // hot spot in a cursor file.
    const QByteArray head = file.peek(22);
    if (head.size() < 22)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const uchar*>(head.constData());
    const quint16 type = qFromLittleEndian<quint16>(bytes + 2);
    QImageReader reader(&file, "ico");
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const QPixmap pixmap = QPixmap::fromImage(image);
    if (type == 2) {
        const int x = qFromLittleEndian<quint16>(bytes + 10);
        const int y = qFromLittleEndian<quint16>(bytes + 12);
        return QCursor(pixmap, x, y);
    }
    return QCursor(pixmap);
}

} // namespace orvane
