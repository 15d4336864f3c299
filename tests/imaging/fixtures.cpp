/*
 * Deterministic pictures and measurements for the imaging tests. A small linear congruential
 * generator drives both photoLike and noise, so a given size and seed give the same pixels on
 * every run; psnr compares two pictures, sha1 fingerprints bytes, and parseJpeg splits a JPEG
 * stream into its marker segments and the entropy-coded scan after the start-of-scan header.
 */
#include "fixtures.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cmath>

namespace orv::test {

namespace {
// The state wraps modulo 2^32 through unsigned arithmetic; next returns its top 24 bits, so values
// run from 0 to 16777215.
struct Lcg {
    uint32_t state;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};
int clamp255(int v)
{
    return std::clamp(v, 0, 255);
}
} // namespace

QImage photoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed, so photoLike takes none and repeats exactly for a given size.
    Lcg lcg{12345};
    for (int y = 0; y < height; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Sky-like gradient on top, warm ground below, two soft discs.
            int r = 60 + 120 * x / std::max(1, width - 1);
            int g = 90 + 100 * y / std::max(1, height - 1);
            int b = 200 - 150 * y / std::max(1, height - 1);
            const int dx = x - width / 3, dy = y - height / 2;
            // The +1 keeps r2 non-zero for widths under 5, so the divisions below are defined;
            // inside the disc the tint fades with squared distance from its centre.
            const int d2 = dx * dx + dy * dy, r2 = (width / 5) * (width / 5) + 1;
            if (d2 < r2) {
                r += 80 * (r2 - d2) / r2;
                g -= 40 * (r2 - d2) / r2;
            }
            const int ex = x - 2 * width / 3, ey = y - height / 3;
            // Weighting ey four times squashes the second shape into an ellipse half as tall as it
            // is wide.
            const int e2 = ex * ex + 4 * ey * ey, s2 = (width / 6) * (width / 6) + 1;
            if (e2 < s2)
                b += 50 * (s2 - e2) / s2;
            const int grain = int(lcg.next() % 9) - 4;
            // Clamping matters: the disc plus grain can push red to 180 + 80 + 4 = 264.
            row[x] = qRgb(clamp255(r + grain), clamp255(g + grain), clamp255(b + grain));
        }
    }
    return image;
}

QImage noise(int width, int height, uint32_t seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    Lcg lcg{seed};
    for (int y = 0; y < height; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | (lcg.next() & 0xFFFFFF);
    }
    return image;
}

double psnr(const QImage &a, const QImage &b)
{
    // Pixels of b are read at a's size, so callers pass pictures of equal size.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            const int dr = qRed(p) - qRed(q), dg = qGreen(p) - qGreen(q), db = qBlue(p) - qBlue(q);
            sum += dr * dr + dg * dg + db * db;
        }
    const double mse = sum / (3.0 * x.width() * x.height());
    // Identical pictures give 99 dB instead of infinity; an MSE of 1 gives about 48.1 dB.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

QString sha1(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

JpegParts parseJpeg(const QByteArray &file)
{
    JpegParts parts;
    const auto *d = reinterpret_cast<const uint8_t *>(file.constData());
    const qsizetype n = file.size();
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return parts;
    qsizetype pos = 2;
    while (pos + 4 <= n) {
        if (d[pos] != 0xFF)
            return parts;
        const int marker = d[pos + 1];
        // The big-endian length counts its own two bytes, so the payload starts at pos + 4 and is
        // length - 2 bytes long.
        const int length = d[pos + 2] * 256 + d[pos + 3];
        if (pos + 2 + length > n)
            return parts;
        // A multimap, since markers such as DHT (0xC4) may appear more than once.
        parts.segments.emplace(marker, file.mid(pos + 4, length - 2));
        pos += 2 + length;
        // At SOS (0xDA) the scan runs from after its header to just before the EOI marker that
        // must end the file; without that marker the result stays invalid.
        if (marker == 0xDA) {
            if (n - pos < 2 || d[n - 2] != 0xFF || d[n - 1] != 0xD9)
                return parts;
            parts.scan = file.mid(pos, n - 2 - pos);
            parts.valid = true;
            return parts;
        }
    }
    return parts;
}

} // namespace orv::test
