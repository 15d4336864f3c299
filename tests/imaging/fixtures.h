#pragma once
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <map>
#include <ostream>
#include <vector>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace orv::test {

// Smooth gradients, soft shapes and a little grain, made with integers only so
// it is the same everywhere.
QImage photoLike(int width, int height);
// Independent random pixels.
QImage noise(int width, int height, uint32_t seed);
// Peak signal-to-noise ratio over the three channels, in dB.
double psnr(const QImage &a, const QImage &b);
QString sha1(const QByteArray &bytes);

// Marker segments of a JPEG file up to the scan, and the scan's bytes.
struct JpegParts {
    bool valid = false;
    std::multimap<int, QByteArray> segments; // marker (e.g. 0xC0) -> payload after the length
    QByteArray scan;                         // entropy-coded data between SOS and EOI
};
JpegParts parseJpeg(const QByteArray &file);

} // namespace orv::test
