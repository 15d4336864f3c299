#pragma once
// What decides how the display list looks: digests that tell the renderer's
// kept pictures, and the stage painter's record of the last frame, whether
// they still hold.
#include "flash/player.h"

#include <bit>

namespace orv::flash {

class Drawing;

// A running digest of what decides a picture.
struct Digest {
    quint64 h = 0x84222325CBF29CE4ull;
    void add(quint64 v)
    {
        h = (h ^ v) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 31;
    }
    void add(double v) { add(std::bit_cast<quint64>(v)); }
    void add(int v) { add(quint64(qint64(v))); }
    // Places that differ by less than the renderer can show count as one.
    void addFine(double v) { add(quint64(std::llround(v * 256))); }
    void add(const QTransform &m)
    {
        for (double v : {m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()})
            add(v);
    }
    void add(const ColorTransform &c)
    {
        for (double v : {c.rm, c.gm, c.bm, c.am, c.ra, c.ga, c.ba, c.aa})
            add(v);
    }
    void add(const std::vector<Filter> &filters)
    {
        add(int(filters.size()));
        for (const Filter &f : filters) {
            add(f.type);
            add(quint64(f.colour.rgba()) << 32 | f.highlight.rgba());
            for (double v : {f.blurX, f.blurY, f.angle, f.distance, f.strength})
                add(v);
            add(int(f.onTop) | int(f.inner) << 1 | int(f.knockout) << 2 | f.passes << 3);
            for (float m : f.matrix)
                add(double(m));
        }
    }
};

// What o and everything in it show; false when some part can change without
// showing in the display list (script drawings, text fields, video, masks set
// by scripts). `place`: with o's own position (its children's always count).
bool digestTree(DisplayObject *o, Digest &d, bool place = true);

// What a shape, morph, text, bitmap, text field or video covers in its own
// space (lines and their mitres included); nothing for clips.
QRectF leafBounds(const DisplayObject *o);
// Whether a shape or morph has lines that keep their width at any zoom (and
// so may reach past its bounds).
bool hasUnscaledLines(const DisplayObject *o);
// What a leaf drawn through `world` may touch on the device, whose view of
// the stage has `viewScale` pixels to the twip: antialiased edges, hairlines
// and lines that keep their width included.
QRectF leafDeviceBounds(const DisplayObject *o, const QTransform &world, double viewScale);
// The same for what a script drew into a clip.
QRectF drawingDeviceBounds(const Drawing &d, const QTransform &world, double viewScale);

} // namespace orv::flash
