#pragma once
#include <QImage>
#include <cstdint>

namespace orv {

// The part of a BITMAPINFOHEADER that the encoders look at.
struct DibHeader {
    int32_t width = 0;
    int32_t height = 0; // rows are stored bottom-up
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0; // 0 = uncompressed RGB
};

// Bytes per stored row: rows are padded to whole 32-bit words.
inline int64_t dibStride(int64_t width, int bitCount)
{
    return ((width * bitCount + 31) / 32) * 4;
}

// A 24-bit bottom-up copy of a picture laid out exactly like a Windows DIB:
// blue, green, red per pixel, rows padded to 4 bytes, bottom row first.
class cDIBSection {
public:
    cDIBSection() = default;
    explicit cDIBSection(const QImage &picture) { create(picture); }

    // False (and empty) for a null picture or when memory runs out.
    bool create(const QImage &picture);
    bool isNull() const { return image_.isNull(); }

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    int bytesPerLine() const { return int(image_.bytesPerLine()); }
    DibHeader header() const;
    const uchar *bits() const { return image_.constBits(); }
    uchar *bits() { return image_.bits(); }

private:
    QImage image_; // memory order is the DIB's: first stored row = bottom row
};

} // namespace orv
