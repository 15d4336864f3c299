// Draws the six association icons of the program folder (DATA/icon/Icon0 ...
// Icon5) as PNG files and as ICO files holding the same PNG.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Draws icon n (0 to 5, an index into faces) at 48 by 48 pixels. Even numbers get a rounded square
// and odd ones a circle, each with a darker outline. A white play triangle follows, fully opaque
// only for n 5, with an "f" of two strokes over it.
QImage drawIcon(int n)
{
    const QColor faces[] = {QColor(0xc0, 0x20, 0x20), QColor(0x20, 0x60, 0xc0), QColor(0x20, 0x90, 0x40),
                            QColor(0xe0, 0x80, 0x10), QColor(0x70, 0x30, 0xa0), QColor(0x30, 0x30, 0x30)};
    QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(faces[n].darker(150), 2));
    p.setBrush(faces[n]);
    if (n % 2 == 0)
        p.drawRoundedRect(QRectF(3, 3, 42, 42), 9, 9);
    else
        p.drawEllipse(QRectF(3, 3, 42, 42));
    // A stylised "f" over a play mark.
    QPainterPath play;
    play.moveTo(19, 14);
    play.lineTo(36, 24);
    play.lineTo(19, 34);
    play.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, n == 5 ? 255 : 230));
    p.drawPath(play);
    p.setPen(QPen(faces[n].darker(130), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 20), QPointF(22, 30));
    p.drawLine(QPointF(22, 24), QPointF(27, 24));
    return img;
}

// True only when the file opens and every byte is written.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Wraps a PNG in a one-image ICO file: a 6-byte header and one 16-byte directory entry, so the
// image data starts at offset 22. char(size) keeps only the low byte of size.
QByteArray icoHolding(const QByteArray &png, int size)
{
    QByteArray ico;
    auto u16 = [&](int v) { ico.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    auto u32 = [&](quint32 v) { u16(int(v & 0xffff)); u16(int(v >> 16)); };
    u16(0); u16(1); u16(1);                      // reserved, icon, one image
    ico.append(char(size)).append(char(size));   // width, height
    ico.append('\0').append('\0');               // no palette, reserved
    u16(1); u16(32);                             // planes, bits per pixel
    u32(quint32(png.size())); u32(6 + 16);       // size, offset
    return ico + png;
}

} // namespace

int main(int argc, char **argv)
{
    // Exits with 2 for wrong usage and 1 for a failed write; icons written before a failure stay
    // on disk.
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkicons FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int n = 0; n < 6; ++n) {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        // Encodes into memory so the same PNG bytes go to both files.
        drawIcon(n).save(&buf, "PNG");
        const QString base = folder + QStringLiteral("/Icon%1").arg(n);
        if (!write(base + QStringLiteral(".png"), png) || !write(base + QStringLiteral(".ico"), icoHolding(png, 48))) {
            std::fprintf(stderr, "mkicons: cannot write %s\n", qPrintable(base));
            return 1;
        }
    }
    return 0;
}
