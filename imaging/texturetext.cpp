/*
 * Builds texture text as a picture. canvas tiles a texture over a white strip and keeps it only
 * inside the glyphs, and stamp copies every non-white canvas pixel onto the target. The two map
 * helpers convert between the small position map and the picture. A null texture falls back to
 * builtInTexture.
 */
#include "imaging/texturetext.h"

#include <QPainter>

namespace orv::TextureText {

QImage builtInTexture()
{
    QImage t(32, 32, QImage::Format_RGB32);
    QPainter p(&t);
    QLinearGradient g(0, 0, 32, 32);
    g.setColorAt(0, QColor(0xF8, 0xD2, 0x48));
    g.setColorAt(0.5, QColor(0xC8, 0x78, 0x10));
    g.setColorAt(1, QColor(0xF8, 0xD2, 0x48));
    p.fillRect(t.rect(), g);
    p.setPen(QColor(0x90, 0x40, 0x08));
    // Diagonal lines every 6 pixels start off the left edge at -32, so the stripes cover the whole
    // tile.
    for (int i = -32; i < 32; i += 6)
        p.drawLine(i, 32, i + 32, 0);
    return t;
}

QImage canvas(const QString &text, const QFont &font, const QImage &texture, int width)
{
    if (text.trimmed().isEmpty() || width <= 0)
        return {};
    QImage c(width, kCanvasHeight, QImage::Format_RGB32);
    c.fill(Qt::white);
    {
        QPainter p(&c);
        const QImage tex = texture.isNull() ? builtInTexture() : texture.convertToFormat(QImage::Format_RGB32);
        // The loops run to <= size so a partial tile reaches the right and bottom edges.
        for (int y = 0; y <= c.height(); y += tex.height())
            for (int x = 0; x <= c.width(); x += tex.width())
                p.drawImage(x, y, tex);
    }
    QImage mask(c.size(), QImage::Format_RGB32);
    mask.fill(Qt::white);
    {
        QPainter p(&mask);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, mask.width(), mask.height()), Qt::AlignLeft | Qt::AlignTop, text.trimmed());
    }
    // canvas OR mask, channel by channel: white outside, texture inside.
    for (int y = 0; y < c.height(); ++y) {
        // Black glyph pixels in the mask leave the texture as it is, while white mask pixels turn
        // the canvas white. Alpha is forced opaque.
        auto *cr = reinterpret_cast<QRgb *>(c.scanLine(y));
        const auto *mr = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = 0; x < c.width(); ++x)
            cr[x] = (cr[x] | mr[x]) | 0xFF000000u;
    }
    return c;
}

void stamp(QImage &picture, const QImage &c, QPoint at)
{
    if (picture.isNull() || c.isNull())
        return;
    // The conversion lets each row be read as 32-bit pixels.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < c.height(); ++y) {
        const int ty = y + at.y();
        if (ty < 0 || ty >= picture.height())
            continue;
        const auto *cr = reinterpret_cast<const QRgb *>(c.constScanLine(y));
        auto *pr = reinterpret_cast<QRgb *>(picture.scanLine(ty));
        for (int x = 0; x < c.width(); ++x) {
            const int tx = x + at.x();
            // Pure white is skipped, so texture pixels that happen to be white are not stamped
            // either.
            if (tx >= 0 && tx < picture.width() && cr[x] != white)
                pr[tx] = cr[x];
        }
    }
}

int mapToPicture(int mapCoord, int mapSize, int pictureSize)
{
    if (mapSize <= 0)
        return 0;
    // For example, a press at 69 on a 138-pixel map over an 800-pixel picture gives 400. The
    // result stays within 0..pictureSize.
    return std::clamp(int(double(mapCoord) / mapSize * pictureSize), 0, pictureSize);
}

QSize mapSize(QSize picture)
{
    if (picture.isEmpty())
        return {138, 93};
    int h = 93;
    // For example, 1024x768 gives 124x93. 1920x1080 first gives a width of 165, which is over 138,
    // so the size becomes 138x77.
    int w = int(double(h) * picture.width() / picture.height());
    if (w > 138) {
        w = 138;
        h = int(138.0 * picture.height() / picture.width());
    }
    return {std::max(1, w), std::max(1, h)};
}

} // namespace orv::TextureText
