#pragma once
// Drawing straight into a 32-bit picture where Qt's general way is slow for
// what movies do most: gradient fills of small, many-edged shapes, and
// kept pictures turned into place. Each returns false when the painter's
// target or state needs Qt's way (clips, other composition modes, devices
// that are not 32-bit pictures), and the caller then draws as usual.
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

// Fills `path` (or, with `pen`, strokes it) in the painter's user space
// with a gradient. Qt's antialiased gradient fills pay a fixed cost for every
// edge span; here the path's coverage is drawn solid (Qt's fast case) and the
// gradient shades it in one pass per row, looking colours up in the
// 256-entry ramp the way the player does.
bool shadeGradient(QPainter &p, const QPainterPath &path, const QPen *pen, const GradientShade &g);

// Draws a premultiplied 32-bit picture through `to` (picture pixels to the
// painter's user space), filtered between pixels, outside it transparent.
// Transparent parts of the picture cost next to nothing.
bool drawTurned(QPainter &p, const QImage &picture, const QTransform &to);

} // namespace orv::flash
