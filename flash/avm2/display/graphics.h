#pragma once
// What Graphics and BitmapData share: drawings and picture fills.
#include "flash/avm2/display/runtime.h"

#include <optional>

namespace orv::flash {
class Drawing;
}

namespace orv::flash::avm2 {

// The drawing a Graphics object draws into, made when first needed.
Drawing *drawingOf(const Value &graphics);
// A picture fill: bitmap, matrix (pixels), repeat (true unless given), smooth.
std::optional<FillStyle> bitmapFillFrom(Vm &vm, Args a);

} // namespace orv::flash::avm2
