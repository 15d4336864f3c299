#include "flash/types.h"

namespace orv::flash {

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

QTransform lerp(const QTransform &a, const QTransform &b, double t)
{
    return QTransform(lerp(a.m11(), b.m11(), t), lerp(a.m12(), b.m12(), t), lerp(a.m21(), b.m21(), t),
                      lerp(a.m22(), b.m22(), t), lerp(a.dx(), b.dx(), t), lerp(a.dy(), b.dy(), t));
}

} // namespace orv::flash
