/*
 * Draws gradient-shaded paths and transformed pictures by writing premultiplied pixels straight
 * into the painter's 32-bit image. target decides whether the painter's state allows this, and
 * each entry point clips the device rectangle it may touch to the image or returns false to hand
 * the job back to Qt. shadeGradient paints the path's coverage solid into a per-thread scratch
 * image; shadeRows then maps each covered pixel centre into the gradient square and blends ramp
 * colours by that coverage. drawTurned samples the picture bilinearly in 16.16 fixed point, and
 * both blend source-over through scale.
 */
#include "flash/directdraw.h"

#include <QImage>
#include <QPaintEngine>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace orv::flash {

namespace {

// (c * a + 127) / 255 for the four 8-bit channels of v at once.
inline uint32_t scale(uint32_t v, uint32_t a)
{
    // Red and blue sit 16 bits apart, so one multiply scales both without carry between them;
    // adding x >> 8 and 0x80 before the shift divides by 255 with rounding. For example 255 at a =
    // 255 gives 65025, plus 254 plus 128 is 65407, and 65407 >> 8 is 255.
    uint32_t rb = (v & 0xFF00FF) * a;
    rb = ((rb + ((rb >> 8) & 0xFF00FF) + 0x800080) >> 8) & 0xFF00FF;
    uint32_t ag = ((v >> 8) & 0xFF00FF) * a;
    ag = (ag + ((ag >> 8) & 0xFF00FF) + 0x800080) & 0xFF00FF00;
    return rb | ag;
}

// The ramp entry for a position along the gradient (0..1 spans it). Far
// positions (and NaN, from a degenerate matrix) are pulled in first, so the
// whole-number steps below stay within int and need no library floor.
inline int entry(float t, int spread)
{
    if (!(t > -65536.0f))
        t = -65536.0f;
    else if (t > 65536.0f)
        t = 65536.0f;
    if (spread == 1) {
        t = std::fabs(t);
        // Reflect: t is not negative here, so int truncation is a floor and this leaves t mod 2,
        // with the part past 1 folded back; 1.4 becomes 0.6 and 2.3 becomes 0.3.
        t -= 2.0f * float(int(t * 0.5f));
        if (t > 1)
            t = 2 - t;
    } else if (spread == 2) {
        // Repeat: int truncates toward zero, so one is taken off for negative fractions; -0.25
        // gives k = -1 and t = 0.75.
        int k = int(t);
        k -= t < float(k);
        t -= float(k);
    }
    // 0..1 spans the 256 entries with both ends held, so t = 0.5 picks 128 and t = 1 picks 255.
    const float i = t * 256;
    return i <= 0 ? 0 : i >= 255 ? 255 : int(i);
}

// A coverage picture reused from shape to shape, per drawing thread.
QImage &scratch(QSize need)
{
    // Grows to the largest size asked on this thread and never shrinks; its pixels keep whatever
    // the last shape left.
    thread_local QImage img;
    if (img.width() < need.width() || img.height() < need.height())
        img = QImage(std::max(img.width(), need.width()), std::max(img.height(), need.height()),
                     QImage::Format_ARGB32_Premultiplied);
    return img;
}

// The picture p draws on, when this file may draw there itself.
QImage *target(QPainter &p)
{
    // Pixels are written past the paint engine, so a clip, another composition mode or a
    // non-raster engine would be ignored; those send the caller back to Qt.
    if (!p.isActive() || !p.device() || p.device()->devType() != QInternal::Image || p.hasClipping()
        || p.compositionMode() != QPainter::CompositionMode_SourceOver || p.paintEngine()->type() != QPaintEngine::Raster)
        return nullptr;
    auto *dev = static_cast<QImage *>(p.device());
    if (dev->format() != QImage::Format_ARGB32_Premultiplied || dev->devicePixelRatio() != 1)
        return nullptr;
    return dev;
}

bool finite(const QRectF &r)
{
    return std::isfinite(r.left()) && std::isfinite(r.right()) && std::isfinite(r.top()) && std::isfinite(r.bottom())
        && r.width() < 1e6 && r.height() < 1e6;
}

// a * (256 - f) + b * f, per channel, f in 0..256.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t f)
{
    // The two weights add to 256, so the shift divides them out; f = 128 averages a and b.
    const uint32_t g = 256 - f;
    const uint32_t rb = (((a & 0xFF00FF) * g + (b & 0xFF00FF) * f) >> 8) & 0xFF00FF;
    const uint32_t ag = (((a >> 8) & 0xFF00FF) * g + ((b >> 8) & 0xFF00FF) * f) & 0xFF00FF00;
    return rb | ag;
}

struct Rows {
    const QImage &mask;
    QImage &dev;
    QRect area;
    QTransform inv; // device to gradient square
    const GradientShade &g;
    uint32_t opacity;
};

template <int Kind, int Spread>
void shadeRows(const Rows &r)
{
    const uint32_t *ramp = r.g.ramp->data();
    // The focal point in square units, where the radius is 16384; held within 0.98 so a stays
    // below zero and the division below never is by zero.
    const float fx = float(std::clamp(r.g.focal, -0.98, 0.98) * 16384);
    const float a = fx * fx - 16384.0f * 16384.0f; // negative: the focal point lies inside the circle
    const float dxx = float(r.inv.m11()), dxy = float(r.inv.m12());
    for (int y = 0; y < r.area.height(); ++y) {
        const auto *cover = reinterpret_cast<const uint32_t *>(r.mask.constScanLine(y));
        int x0 = 0, x1 = r.area.width();
        while (x0 < x1 && !cover[x0])
            ++x0;
        while (x1 > x0 && !cover[x1 - 1])
            --x1;
        if (x0 == x1)
            continue;
        auto *out = reinterpret_cast<uint32_t *>(r.dev.scanLine(r.area.y() + y)) + r.area.x();
        // Pixel centres, mapped into the gradient square.
        const double px = r.area.x() + x0 + 0.5, py = r.area.y() + y + 0.5;
        float gx = float(r.inv.m11() * px + r.inv.m21() * py + r.inv.dx());
        float gy = float(r.inv.m12() * px + r.inv.m22() * py + r.inv.dy());
        for (int x = x0; x < x1; ++x, gx += dxx, gy += dxy) {
            // The mask was painted white on premultiplied pixels, so its alpha is the path's
            // coverage here.
            uint32_t c = cover[x] >> 24;
            if (!c)
                continue;
            float t;
            if constexpr (Kind == GradientShade::Linear) {
                t = (gx + 16384) * (1.0f / 32768);
            } else if constexpr (Kind == GradientShade::Radial) {
                t = std::sqrt(gx * gx + gy * gy) * (1.0f / 16384);
            } else {
                // Circles grow from the focal point to the outer circle:
                // solve |g - f + t f| = t r for t.
                const float dx = gx - fx, b = -dx * fx, cc = dx * dx + gy * gy;
                // With a negative and cc not negative, the discriminant is at least b squared, so
                // this root is the one at or above zero; max only absorbs rounding. At the focal
                // point dx and gy are 0, giving t = 0.
                t = (b - std::sqrt(std::max(0.0f, b * b - a * cc))) / a;
            }
            uint32_t s = ramp[entry(t, Spread)];
            if (r.opacity != 255)
                c = (c * r.opacity + 127) / 255;
            if (c != 255)
                s = scale(s, c);
            // Premultiplied source-over: the background keeps the share the source alpha leaves,
            // and an opaque source replaces it.
            const uint32_t back = 255 - (s >> 24);
            out[x] = back ? s + scale(out[x], back) : s;
        }
    }
}

} // namespace

bool shadeGradient(QPainter &p, const QPainterPath &path, const QPen *pen, const GradientShade &g)
{
    QImage *dev = g.ramp ? target(p) : nullptr;
    if (!dev)
        return false;
    const QTransform world = p.combinedTransform();
    bool invertible = false;
    // Qt's transforms apply left to right, so this takes the gradient square to device space and
    // its inverse brings each device pixel back.
    const QTransform inv = (g.toShape * world).inverted(&invertible);
    if (!invertible)
        return false;
    QRectF reach = world.mapRect(path.controlPointRect());
    // Strokes reach past the control points by the pen width, scaled by the square root of the
    // determinant unless cosmetic, plus 2; fills grow by 1 for antialiasing. A 4-unit pen at scale
    // 2 grows the rectangle by 10.
    const double grow = pen ? (pen->isCosmetic() ? pen->widthF() : pen->widthF() * std::sqrt(std::fabs(world.determinant()))) + 2 : 1;
    reach.adjust(-grow, -grow, grow, grow);
    if (!finite(reach))
        return false;
    const QRect area = reach.toAlignedRect() & dev->rect();
    if (area.isEmpty())
        return true;
    // Large areas gain little over Qt's own way (few edge spans for their
    // size) and would keep a large scratch picture alive.
    if (qint64(area.width()) * area.height() > 1536LL * 1024)
        return false;

    // Only the area's part is cleared, since the scratch image may be larger and hold an older
    // shape.
    QImage &mask = scratch(area.size());
    for (int y = 0; y < area.height(); ++y)
        std::memset(mask.scanLine(y), 0, size_t(area.width()) * 4);
    {
        // Coverage is drawn under the painter's own transform and antialiasing, shifted so area's
        // corner is the mask's origin; this painter ends at the brace, before the mask is read.
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing, p.testRenderHint(QPainter::Antialiasing));
        m.setTransform(world * QTransform::fromTranslate(-area.x(), -area.y()));
        if (pen) {
            QPen white(*pen);
            white.setBrush(Qt::white);
            m.strokePath(path, white);
        } else {
            m.fillPath(path, Qt::white);
        }
    }

    const uint32_t opacity = uint32_t(std::lround(std::clamp(p.opacity(), 0.0, 1.0) * 255));
    const Rows rows{mask, *dev, area, inv, g, opacity};
    // One loop per kind and spread, so the inner loop holds no choices.
    auto bySpread = [&](auto kind) {
        switch (g.spread) {
        case 1: shadeRows<decltype(kind)::value, 1>(rows); break;
        case 2: shadeRows<decltype(kind)::value, 2>(rows); break;
        default: shadeRows<decltype(kind)::value, 0>(rows); break;
        }
    };
    // kind passes as an integral_constant so its value can be a template argument; spreads other
    // than 1 and 2 shade as pad, kinds other than Linear and Radial as Focal.
    switch (g.kind) {
    case GradientShade::Linear: bySpread(std::integral_constant<int, GradientShade::Linear>()); break;
    case GradientShade::Radial: bySpread(std::integral_constant<int, GradientShade::Radial>()); break;
    default: bySpread(std::integral_constant<int, GradientShade::Focal>()); break;
    }
    return true;
}

bool drawTurned(QPainter &p, const QImage &picture, const QTransform &to)
{
    QImage *dev = target(p);
    if (!dev || picture.format() != QImage::Format_ARGB32_Premultiplied || picture.isNull())
        return false;
    const QTransform t = to * p.combinedTransform();
    bool invertible = false;
    const QTransform inv = t.inverted(&invertible);
    const QRectF reach = t.mapRect(QRectF(picture.rect())).adjusted(-1, -1, 1, 1);
    // A picture shrunk to nearly nothing steps far through itself per pixel.
    const double step = std::max({std::fabs(inv.m11()), std::fabs(inv.m12()), std::fabs(inv.m21()), std::fabs(inv.m22())});
    // Gives up on a singular or non-finite mapping, on a step of 4096 or more picture pixels per
    // device pixel (NaN fails that test too), and on offsets too large for the fixed-point
    // positions.
    if (!invertible || !finite(reach) || !(step < 4096) || !std::isfinite(inv.dx()) || !std::isfinite(inv.dy())
        || std::fabs(inv.dx()) + std::fabs(inv.dy()) > 1e9)
        return false;
    const QRect area = reach.toAlignedRect() & dev->rect();
    if (area.isEmpty())
        return true;
    const uint32_t opacity = uint32_t(std::lround(std::clamp(p.opacity(), 0.0, 1.0) * 255));
    const int w = picture.width(), h = picture.height();
    const qsizetype stride = picture.bytesPerLine() / 4;
    const auto *src = reinterpret_cast<const uint32_t *>(picture.constBits());
    auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h ? src[y * stride + x] : 0u; };
    // Positions in the picture in 16.16 fixed point, taps at the pixel
    // centres around each one.
    const int64_t du = std::llround(inv.m11() * 65536), dv = std::llround(inv.m12() * 65536);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *out = reinterpret_cast<uint32_t *>(dev->scanLine(y));
        const double px = area.left() + 0.5, py = y + 0.5;
        // Half a pixel is taken off so the whole part names the tap at or before the position and
        // the fraction weighs the next one.
        int64_t u = std::llround((inv.m11() * px + inv.m21() * py + inv.dx() - 0.5) * 65536);
        int64_t v = std::llround((inv.m12() * px + inv.m22() * py + inv.dy() - 0.5) * 65536);
        for (int x = area.left(); x <= area.right(); ++x, u += du, v += dv) {
            const int64_t ix = u >> 16, iy = v >> 16;
            uint32_t a, b, c, d;
            if (ix >= 0 && iy >= 0 && ix < w - 1 && iy < h - 1) {
                const uint32_t *r0 = src + iy * stride + ix, *r1 = r0 + stride;
                a = r0[0], b = r0[1], c = r1[0], d = r1[1];
            } else if (ix >= -1 && iy >= -1 && ix < w && iy < h) {
                a = at(int(ix), int(iy)), b = at(int(ix) + 1, int(iy)), c = at(int(ix), int(iy) + 1), d = at(int(ix) + 1, int(iy) + 1);
            } else {
                continue;
            }
            if (!(a | b | c | d))
                continue;
            // The top 8 bits of the 16-bit fraction weigh the right and lower taps. u = 2.75 in
            // 16.16 gives ix = 2 and fx = 192, three quarters of the way to b; u = -0.25 gives ix
            // = -1 and fx = 192 too.
            const uint32_t fx = (uint32_t(u) >> 8) & 0xFF, fy = (uint32_t(v) >> 8) & 0xFF;
            uint32_t s = mix(mix(a, b, fx), mix(c, d, fx), fy);
            if (opacity != 255)
                s = scale(s, opacity);
            const uint32_t back = 255 - (s >> 24);
            out[x] = back ? s + scale(out[x], back) : s;
        }
    }
    return true;
}

} // namespace orv::flash
