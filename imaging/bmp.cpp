/*
 * Encodes a QImage as an uncompressed 24-bit BMP byte array: a 14-byte file header, a 40-byte info
 * header, then the pixel rows. save passes the bytes to writeFileAtomically, and load accepts any
 * format Qt reads and returns RGB32.
 */
#include "imaging/bmp.h"

#include "platform/filewrite.h"
#include "platform/lebytes.h"

#include <QtEndian>

namespace orv::bmp {

namespace {
using le::put16;
using le::put32;
} // namespace

QByteArray encode24(const QImage &picture)
{
    if (picture.isNull())
        return {};
    const QImage img = picture.convertToFormat(QImage::Format_RGB888);
    const int w = img.width(), h = img.height();
    // Each row is padded to a multiple of four bytes: a width of 5 gives 15 bytes, rounded up to
    // 16.
    const int stride = (w * 3 + 3) & ~3;
    const quint32 pixels = quint32(stride) * quint32(h);
    QByteArray b;
    b.reserve(int(54 + pixels));
    b.append("BM", 2);
    put32(b, 54 + pixels);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, quint32(w));
    put32(b, quint32(h)); // positive: bottom-up
    put16(b, 1);
    put16(b, 24);
    put32(b, 0); // no compression
    put32(b, pixels);
    put32(b, 2835); // 72 dpi
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    const qsizetype start = b.size();
    // Resizing with zeros leaves the padding bytes at zero.
    b.resize(start + pixels, '\0');
    char *out = b.data() + start;
    for (int y = 0; y < h; ++y) {
        // Rows are written bottom row first, and each RGB888 pixel is stored in BMP's blue, green,
        // red order.
        const uchar *row = img.constScanLine(h - 1 - y);
        char *o = out + qsizetype(y) * stride;
        for (int x = 0; x < w; ++x) {
            o[3 * x] = char(row[3 * x + 2]);
            o[3 * x + 1] = char(row[3 * x + 1]);
            o[3 * x + 2] = char(row[3 * x]);
        }
    }
    return b;
}

bool save(const QImage &picture, const QString &path)
{
    const QByteArray bytes = encode24(picture);
    return !bytes.isEmpty() && writeFileAtomically(path, bytes);
}

QImage load(const QString &path)
{
    QImage img;
    if (!img.load(path))
        return {};
    // Converting to RGB32 gives callers a single pixel format whatever the file held.
    return img.convertToFormat(QImage::Format_RGB32);
}

} // namespace orv::bmp
