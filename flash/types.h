#pragma once
// Geometry and colour records shared by the parser and the renderer.
#include "swf/bytes.h"
#include "swf/swffile.h"

#include <QColor>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

namespace orv::flash {

using swf::BitReader;
using swf::ByteReader;

// SWF MATRIX as a Qt transform (twips in, twips out).
QTransform readMatrix(ByteReader &r);

struct ColorTransform {
    double rm = 1, gm = 1, bm = 1, am = 1;
    double ra = 0, ga = 0, ba = 0, aa = 0;

    bool isIdentity() const { return rm == 1 && gm == 1 && bm == 1 && am == 1 && ra == 0 && ga == 0 && ba == 0 && aa == 0; }
    QColor apply(const QColor &c) const
    {
        auto ch = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
        return QColor(ch(c.red() * rm + ra), ch(c.green() * gm + ga), ch(c.blue() * bm + ba), ch(c.alpha() * am + aa));
    }
    // This transform applied after `inner`.
    ColorTransform after(const ColorTransform &inner) const
    {
        ColorTransform o;
        o.rm = rm * inner.rm;
        o.gm = gm * inner.gm;
        o.bm = bm * inner.bm;
        o.am = am * inner.am;
        o.ra = inner.ra * rm + ra;
        o.ga = inner.ga * gm + ga;
        o.ba = inner.ba * bm + ba;
        o.aa = inner.aa * am + aa;
        return o;
    }
    bool operator==(const ColorTransform &) const = default;
};

ColorTransform readCxform(ByteReader &r, bool withAlpha);

inline QColor readRgb(ByteReader &r)
{
    const int red = r.u8(), g = r.u8(), b = r.u8();
    return QColor(red, g, b);
}
inline QColor readRgba(ByteReader &r)
{
    const int red = r.u8(), g = r.u8(), b = r.u8(), a = r.u8();
    return QColor(red, g, b, a);
}
inline QColor readArgb(ByteReader &r)
{
    const int a = r.u8(), red = r.u8(), g = r.u8(), b = r.u8();
    return QColor(red, g, b, a);
}

swf::Rect readRect(ByteReader &r);

// A bitmap filter of a placed object (drop shadow, blur, glow, colour matrix).
struct Filter {
    enum Type { DropShadow = 0, Blur = 1, Glow = 2, Bevel = 3, ColorMatrix = 6 };
    int type = Blur;
    QColor colour;    // shadow or glow; a bevel's shadow side
    QColor highlight; // a bevel's lit side
    bool onTop = false; // a bevel over both sides of the edge
    double blurX = 0, blurY = 0; // stage pixels
    double angle = 0, distance = 0, strength = 1;
    bool inner = false, knockout = false;
    int passes = 1;
    float matrix[20] = {};
};

// A FILTERLIST (PlaceObject3, DefineButton2): the filters we draw, the
// others stepped over by their sizes.
std::vector<Filter> readFilters(ByteReader &r);

inline QColor lerp(const QColor &a, const QColor &b, double t)
{
    auto m = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()), m(a.alpha(), b.alpha()));
}
inline double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}
QTransform lerp(const QTransform &a, const QTransform &b, double t);

} // namespace orv::flash
