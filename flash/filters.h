#pragma once
// Filters (blur, drop shadow, glow, bevel, colour matrix) on the picture of
// a filtered object.
#include "flash/types.h"

#include <QImage>
#include <vector>

namespace orv::flash {

// Applies the filters in order to a premultiplied picture drawn at `scale`
// device pixels to the stage pixel.
void applyFilters(QImage &layer, const std::vector<Filter> &filters, double scale);

} // namespace orv::flash
