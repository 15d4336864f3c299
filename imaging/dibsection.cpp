#include "imaging/dibsection.h"

namespace orv {

bool cDIBSection::create(const QImage &picture)
{
    image_ = QImage();
    if (picture.isNull())
        return false;
    // QImage rows are already 32-bit aligned, so a vertically flipped BGR888
    // image has the DIB's memory layout byte for byte.
    QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
    if (bgr.isNull())
        return false;
    image_ = std::move(bgr).mirrored(false, true);
    return !image_.isNull() && image_.bytesPerLine() == dibStride(image_.width(), 24);
}

DibHeader cDIBSection::header() const
{
    DibHeader h;
    h.width = width();
    h.height = height();
    h.planes = 1;
    h.bitCount = 24;
    h.compression = 0;
    return h;
}

} // namespace orv
