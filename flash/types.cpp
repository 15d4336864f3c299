/*
 * Reads the SWF's bit-packed matrix, colour transform and rectangle records through a BitReader
 * over the shared byte reader, and reads filter lists byte by byte. Fields a record leaves out
 * keep their identity or zero defaults. It also blends two transforms component by component.
 */
#include "flash/types.h"

namespace orv::flash {

// Scale and rotate parts are each present only if their flag is set, with their own 5-bit field
// width. When absent, scale stays 1 and the skew terms stay 0. The translation width is always
// present.
QTransform readMatrix(ByteReader &r)
{
    BitReader bits(r);
    double sx = 1, sy = 1, r0 = 0, r1 = 0;
    if (bits.flag()) {
        const int n = int(bits.ub(5));
        sx = bits.fb(n);
        sy = bits.fb(n);
    }
    if (bits.flag()) {
        const int n = int(bits.ub(5));
        r0 = bits.fb(n);
        r1 = bits.fb(n);
    }
    const int n = int(bits.ub(5));
    const double tx = bits.sb(n);
    const double ty = bits.sb(n);
    return QTransform(sx, r0, r1, sy, tx, ty);
}

// The add flag comes before the multiply flag, and one 4-bit width serves all fields. Multipliers
// are 8.8 fixed point, so 256 reads as 1.0 and 128 as 0.5. Without alpha, the alpha terms keep
// their identity values.
ColorTransform readCxform(ByteReader &r, bool withAlpha)
{
    BitReader bits(r);
    ColorTransform c;
    const bool add = bits.flag();
    const bool mult = bits.flag();
    const int n = int(bits.ub(4));
    if (mult) {
        c.rm = bits.sb(n) / 256.0;
        c.gm = bits.sb(n) / 256.0;
        c.bm = bits.sb(n) / 256.0;
        if (withAlpha)
            c.am = bits.sb(n) / 256.0;
    }
    if (add) {
        c.ra = bits.sb(n);
        c.ga = bits.sb(n);
        c.ba = bits.sb(n);
        if (withAlpha)
            c.aa = bits.sb(n);
    }
    return c;
}

// The fields come in the order xMin, xMax, yMin, yMax, all sharing one 5-bit width.
swf::Rect readRect(ByteReader &r)
{
    BitReader bits(r);
    const int n = int(bits.ub(5));
    swf::Rect rc;
    rc.xMin = bits.sb(n);
    rc.xMax = bits.sb(n);
    rc.yMin = bits.sb(n);
    rc.yMax = bits.sb(n);
    return rc;
}

std::vector<Filter> readFilters(ByteReader &r)
{
    std::vector<Filter> filters;
    const int n = r.u8();
    // The count comes from a single byte. Reading stops early once the reader overruns.
    for (int i = 0; i < n && !r.overrun(); ++i) {
        const int type = r.u8();
        Filter fl;
        fl.type = type;
        if (type == Filter::DropShadow || type == Filter::Glow || type == Filter::Bevel) {
            // Shadows, glows and bevels share one layout: colours, blur,
            // angle and distance (not for glows), strength, then flags.
            fl.colour = readRgba(r);
            if (type == Filter::Bevel)
                fl.highlight = readRgba(r);
            fl.blurX = r.fixed16();
            fl.blurY = r.fixed16();
            if (type != Filter::Glow) {
                fl.angle = r.fixed16();
                fl.distance = r.fixed16();
            }
            fl.strength = r.fixed8();
            const uint8_t flags = r.u8();
            fl.inner = flags & 0x80;
            fl.knockout = flags & 0x40;
            fl.onTop = type == Filter::Bevel && (flags & 0x10);
            // The pass count sits in the low bits, 4 for bevels and 5 otherwise, and a stored 0 is
            // raised to 1.
            fl.passes = std::max(1, flags & (type == Filter::Bevel ? 0x0F : 0x1F));
            filters.push_back(fl);
        } else if (type == Filter::Blur) {
            fl.blurX = r.fixed16();
            fl.blurY = r.fixed16();
            // The pass count is the top five bits of this byte, again at least 1.
            fl.passes = std::max(1, r.u8() >> 3);
            filters.push_back(fl);
        } else if (type == Filter::ColorMatrix) {
            for (float &v : fl.matrix)
                v = r.f32();
            filters.push_back(fl);
        } else if (type == 4 || type == 7) {
            const int colours = r.u8();
            r.skip(colours * 5 + 19);
        } else if (type == 5) {
            const int cols = r.u8(), rows = r.u8();
            // This type is not drawn. A 3×3 grid skips 8 + 36 + 5 = 49 bytes.
            r.skip(8 + qsizetype(cols) * rows * 4 + 5);
        } else {
            // An unrecognised type has no known size, so the rest of the list cannot be located
            // and is dropped.
            break;
        }
    }
    return filters;
}

// Each of the six components is blended linearly, so t = 0 gives a and t = 1 gives b. Rotation is
// blended as raw matrix entries, not as an angle.
QTransform lerp(const QTransform &a, const QTransform &b, double t)
{
    return QTransform(lerp(a.m11(), b.m11(), t), lerp(a.m12(), b.m12(), t), lerp(a.m21(), b.m21(), t),
                      lerp(a.m22(), b.m22(), t), lerp(a.dx(), b.dx(), t), lerp(a.dy(), b.dy(), t));
}

} // namespace orv::flash
