#pragma once
// Handing QImage pictures to the fx operations.
#include "fx/orvane.h"

#include <QImage>

namespace orv {

// A view of `image` for the fx operations. A picture that is not 32-bit is
// converted in place first; a null picture gives an empty view (the operations
// then do nothing).
inline FxPicture fxPicture(QImage &image)
{
    if (image.isNull())
        return FxPicture{};
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    return FxPicture{reinterpret_cast<uint32_t *>(image.bits()), image.width(), image.height(),
                     int(image.bytesPerLine())};
}

} // namespace orv
