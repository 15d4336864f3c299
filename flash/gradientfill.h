#pragma once
// Gradient fills drawn through a coverage mask. Qt's antialiased gradient
// fills pay a fixed cost for every edge span, which dominates the small,
// many-petalled shapes of cartoons; here the path's coverage is drawn solid
// (Qt's fast case) and the gradient shades it in one pass per row, looking
// colours up in the 256-entry ramp the way the player does.
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cstdint>

namespace orv::flash {

struct GradientShade {
    enum Kind : uint8_t { Linear, Radial, Focal };
    Kind kind = Linear;
    uint8_t spread = 0;   // 0 pad, 1 reflect, 2 repeat
    double focal = 0;     // focal point on the x axis, a share of the radius
    QTransform toShape;   // gradient square (-16384..16384) to the path's space
    const std::array<uint32_t, 256> *ramp = nullptr; // premultiplied ARGB
};

// Fills `path` (or, with `pen`, strokes it) in the painter's user space.
// False when the painter's target or state needs Qt's general way (clips,
// other composition modes, devices that are not 32-bit pictures).
bool shadeGradient(QPainter &p, const QPainterPath &path, const QPen *pen, const GradientShade &g);

} // namespace orv::flash
