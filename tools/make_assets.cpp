// Draws Orvane's own icon and pointers. Run it after changing a drawing and commit its output:
//   make_assets <assets folder>
// It writes orvane-<size>.png for the program icon, HAND-M.CUR (the hand over the buttons) and
// drag.ico (the pointer of a row drag), the last two as classic 32-bit Windows cursor/icon files.

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cstdio>

namespace {

QImage programIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);

    // A page with a folded corner.
    QPainterPath page;
    page.moveTo(40, 16);
    page.lineTo(170, 16);
    page.lineTo(220, 66);
    page.lineTo(220, 240);
    page.lineTo(40, 240);
    page.closeSubpath();
    QLinearGradient paper(0, 16, 0, 240);
    paper.setColorAt(0, QColor(255, 255, 255));
    paper.setColorAt(1, QColor(226, 232, 240));
    p.setPen(QPen(QColor(51, 65, 85), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(paper);
    p.drawPath(page);
    QPainterPath fold;
    fold.moveTo(170, 16);
    fold.lineTo(170, 66);
    fold.lineTo(220, 66);
    p.setBrush(QColor(203, 213, 225));
    p.drawPath(fold);

    // A band in the program's teal with "PS" on it, and an arrow into it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(13, 148, 136));
    p.drawRoundedRect(QRectF(20, 130, 216, 86), 14, 14);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPixelSize(72);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(20, 130, 216, 86), Qt::AlignCenter, QStringLiteral("PS"));

    p.setPen(QPen(QColor(13, 148, 136), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(80, 50), QPointF(80, 105));
    p.drawLine(QPointF(58, 84), QPointF(80, 106));
    p.drawLine(QPointF(102, 84), QPointF(80, 106));
    return image;
}

// A pointing hand, finger tip at (12, 2) of a 32 by 32 cursor.
QImage handPointer() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath hand;
    hand.moveTo(10, 3);
    hand.cubicTo(10, 0.5, 14, 0.5, 14, 3);
    hand.lineTo(14, 13);
    hand.cubicTo(14, 11, 18, 11, 18, 13.5);
    hand.cubicTo(18, 11.5, 22, 11.5, 22, 14.5);
    hand.cubicTo(22, 12.5, 26, 12.5, 26, 15.5);
    hand.lineTo(26, 22);
    hand.cubicTo(26, 27, 23, 30, 19, 30);
    hand.lineTo(15, 30);
    hand.cubicTo(12, 30, 10, 28.5, 8, 26);
    hand.lineTo(3.5, 19.5);
    hand.cubicTo(2, 17, 5, 15, 7, 17);
    hand.lineTo(10, 20);
    hand.closeSubpath();
    p.setPen(QPen(Qt::black, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    p.setPen(QPen(Qt::black, 1));
    for (double x : {14.0, 18.0, 22.0})
        p.drawLine(QPointF(x, 17), QPointF(x, 22));
    return image;
}

// Up and down arrows around a row bar: the pointer while a row is dragged.
QImage dragPointer() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(QColor(13, 148, 136));
    QPolygonF up({{16, 1}, {24, 10}, {19, 10}, {19, 12}, {13, 12}, {13, 10}, {8, 10}});
    QPolygonF down({{16, 31}, {24, 22}, {19, 22}, {19, 20}, {13, 20}, {13, 22}, {8, 22}});
    p.drawPolygon(up);
    p.drawPolygon(down);
    p.setBrush(QColor(51, 65, 85));
    p.drawRect(QRectF(4, 13.5, 24, 5));
    return image;
}

// One 32-bit DIB image in an ICO (type 1) or CUR (type 2) file; for a cursor the two words after
// the colour count hold the hot spot.
QByteArray windowsIconFile(const QImage& source, quint16 type, int hotX, int hotY) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray dib;
    auto put16 = [](QByteArray& out, quint16 v) {
        out.append(char(v & 0xff)).append(char(v >> 8));
    };
    auto put32 = [](QByteArray& out, quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
    };
    put32(dib, 40);
    put32(dib, quint32(w));
    put32(dib, quint32(h * 2));
    put16(dib, 1);
    put16(dib, 32);
    put32(dib, 0);
    put32(dib, quint32(w * h * 4 + maskStride * h));
    put32(dib, 0);
    put32(dib, 0);
    put32(dib, 0);
    put32(dib, 0);
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            dib.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
            dib.append(char(qAlpha(c)));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (qAlpha(line[x]) < 128)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        dib.append(row);
    }
    QByteArray file;
    put16(file, 0);
    put16(file, type);
    put16(file, 1);
    file.append(char(w)).append(char(h)).append('\0').append('\0');
    put16(file, type == 2 ? quint16(hotX) : 1);
    put16(file, type == 2 ? quint16(hotY) : 32);
    put32(file, quint32(dib.size()));
    put32(file, 22);
    file.append(dib);
    return file;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_assets <assets folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    for (int size : {32, 48, 128, 256})
        ok &= programIcon(size).save(out + QStringLiteral("/orvane-%1.png").arg(size));
    ok &= writeFile(out + QStringLiteral("/HAND-M.CUR"), windowsIconFile(handPointer(), 2, 12, 2));
    ok &= writeFile(out + QStringLiteral("/drag.ico"), windowsIconFile(dragPointer(), 1, 0, 0));
    return ok ? 0 : 1;
}
