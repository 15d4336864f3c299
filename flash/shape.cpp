/*
 * Reads the shape, glyph and morph records in SWF tag bytes and turns them into Qt painter paths.
 * readEdges walks the bit-packed shape records into absolute Edges, each tagged with its style
 * group, its two fill indexes and its line index; parseShape, parseGlyph and parseMorph all build
 * on it. buildShape sorts a shape's edges by fill into directed edges, closes them into contours
 * with joinContours, gathers each line style's path, and measures the area drawn. morphAt blends a
 * parsed morph into a ShapeData that buildShape can take.
 */
#include "flash/shape.h"

#include <unordered_map>

namespace orv::flash {

namespace {

// Each ratio byte maps 0–255 onto 0–1, e.g. 128 gives about 0.502; colours carry alpha only when
// asked.
QGradientStops readGradientRecords(ByteReader &r, int count, bool alpha)
{
    QGradientStops stops;
    for (int i = 0; i < count; ++i) {
        const double ratio = r.u8() / 255.0;
        const QColor c = alpha ? readRgba(r) : readRgb(r);
        stops.append({ratio, c});
    }
    return stops;
}

// Shapes of version 3 and later carry alpha in their colours. An unknown fill type becomes a
// transparent solid fill.
FillStyle readFillStyle(ByteReader &r, int version)
{
    FillStyle f;
    f.type = r.u8();
    const bool alpha = version >= 3;
    if (f.type == FillStyle::Solid) {
        f.color = alpha ? readRgba(r) : readRgb(r);
    } else if (f.isGradient()) {
        f.matrix = readMatrix(r);
        // The head byte holds the spread in its top two bits, the interpolation in the next two
        // and the stop count in the low four, so at most 15 stops: 0x42 gives spread 1,
        // interpolation 0 and two stops.
        const uint8_t head = r.u8();
        f.spread = (head >> 6) & 3;
        f.interpolation = (head >> 4) & 3;
        f.stops = readGradientRecords(r, head & 0x0F, alpha);
        if (f.type == FillStyle::Focal)
            f.focal = r.fixed8();
    } else if (f.isBitmap()) {
        f.bitmapId = r.u16();
        f.matrix = readMatrix(r);
    } else {
        f.type = FillStyle::Solid;
        f.color = QColor(0, 0, 0, 0);
    }
    return f;
}

std::vector<FillStyle> readFillStyles(ByteReader &r, int version)
{
    // From version 2 on, a count of 0xFF means the real count follows as 16 bits; in version 1,
    // 0xFF is a count of 255. Reading stops once the reader runs past its data.
    int count = r.u8();
    if (count == 0xFF && version >= 2)
        count = r.u16();
    std::vector<FillStyle> v;
    for (int i = 0; i < count && !r.overrun(); ++i)
        v.push_back(readFillStyle(r, version));
    return v;
}

std::vector<LineStyle> readLineStyles(ByteReader &r, int version)
{
    int count = r.u8();
    if (count == 0xFF && version >= 2)
        count = r.u16();
    std::vector<LineStyle> v;
    for (int i = 0; i < count && !r.overrun(); ++i) {
        LineStyle l;
        l.width = r.u16();
        // Version 4 lines pack caps, join, fill flag and scaling flags into bits, with hinting and
        // no-close read and dropped.
        if (version >= 4) {
            BitReader b(r);
            l.startCap = b.ub(2);
            l.join = b.ub(2);
            l.hasFill = b.flag();
            l.noHScale = b.flag();
            l.noVScale = b.flag();
            b.flag(); // pixel hinting
            b.ub(5);
            b.flag(); // no close
            l.endCap = b.ub(2);
            // Only a mitre join (2) carries a limit.
            if (l.join == 2)
                l.miterLimit = r.fixed8();
            if (l.hasFill) {
                l.fill = readFillStyle(r, version);
                // A line filled with a gradient or bitmap gets black as its plain colour.
                l.color = l.fill.type == FillStyle::Solid ? l.fill.color : QColor(Qt::black);
            } else {
                l.color = readRgba(r);
            }
        } else {
            l.color = version >= 3 ? readRgba(r) : readRgb(r);
        }
        v.push_back(l);
    }
    return v;
}

// Walks SHAPERECORDs, producing absolute edges. New style groups (shapes of
// version 2 and later) are appended to `groups` when given.
std::vector<Edge> readEdges(ByteReader &r, int version, std::vector<StyleGroup> *groups)
{
    std::vector<Edge> edges;
    BitReader b(r);
    // The widths in bits of the fill and line indexes; new style groups reset them.
    int fillBits = int(b.ub(4));
    int lineBits = int(b.ub(4));
    double x = 0, y = 0;
    // Edges start in the last group already given, the one parseShape has just added, or in group
    // 0 without a list.
    int group = groups ? int(groups->size()) - 1 : 0;
    int fill0 = 0, fill1 = 0, line = 0;
    // Bounded by the data: every record takes at least six bits.
    const qsizetype maxRecords = r.remaining() * 2 + 16;
    for (qsizetype n = 0; n < maxRecords && !r.overrun(); ++n) {
        // A record flagged 0 is a style change or a move; five zero flags end the shape.
        if (!b.flag()) {
            const uint32_t flags = b.ub(5);
            if (flags == 0)
                break;
            // A move sets the pen absolutely and makes no edge of its own.
            if (flags & 1) {
                const int nb = int(b.ub(5));
                x = b.sb(nb);
                y = b.sb(nb);
            }
            if (flags & 2)
                fill0 = int(b.ub(fillBits));
            if (flags & 4)
                fill1 = int(b.ub(fillBits));
            if (flags & 8)
                line = int(b.ub(lineBits));
            // New styles count only from version 2; they are read even without a group list
            // (glyphs and morphs), then dropped, and the indexes start again at 0, meaning none.
            if ((flags & 16) && version >= 2) {
                b.align();
                StyleGroup g;
                g.fills = readFillStyles(r, version);
                g.lines = readLineStyles(r, version);
                if (groups) {
                    groups->push_back(std::move(g));
                    group = int(groups->size()) - 1;
                }
                fillBits = int(b.ub(4));
                lineBits = int(b.ub(4));
                fill0 = fill1 = line = 0;
            }
            continue;
        }
        // Each edge copies the style state current at the time it is read.
        Edge e;
        e.group = group;
        e.fill0 = fill0;
        e.fill1 = fill1;
        e.line = line;
        e.p0 = QPointF(x, y);
        if (b.flag()) { // straight
            // A general line carries both deltas, otherwise a flag picks a vertical or horizontal
            // one; each delta has the stored bit count plus 2.
            const int nb = int(b.ub(4)) + 2;
            double dx = 0, dy = 0;
            if (b.flag()) {
                dx = b.sb(nb);
                dy = b.sb(nb);
            } else if (b.flag()) {
                dy = b.sb(nb);
            } else {
                dx = b.sb(nb);
            }
            x += dx;
            y += dy;
            e.p1 = QPointF(x, y);
            // A straight edge takes its midpoint as control point, so it is also a valid flat
            // quadratic.
            e.c = (e.p0 + e.p1) / 2;
        } else {
            const int nb = int(b.ub(4)) + 2;
            // Control and anchor are both relative: pen (0, 0) with deltas (10, 0) and (10, 10)
            // gives control (10, 0) and end (20, 10).
            const double cx = x + b.sb(nb), cy = y + b.sb(nb);
            x = cx + b.sb(nb);
            y = cy + b.sb(nb);
            e.c = QPointF(cx, cy);
            e.p1 = QPointF(x, y);
            e.curve = true;
        }
        edges.push_back(e);
    }
    return edges;
}

// Points are matched on a 1/64-unit grid: 10.001 and 10.005 both become 640 and count as one
// point.
struct PointKey {
    int64_t x, y;
    bool operator==(const PointKey &) const = default;
};
struct PointHash {
    // The two rounded coordinates are mixed with a prime before hashing.
    size_t operator()(const PointKey &k) const { return std::hash<int64_t>()(k.x * 1000003 + k.y); }
};
PointKey key(const QPointF &p)
{
    return {std::llround(p.x() * 64), std::llround(p.y() * 64)};
}

struct DirEdge {
    QPointF p0, c, p1;
    bool curve;
};

void addEdge(QPainterPath &path, const DirEdge &e)
{
    if (e.curve)
        path.quadTo(e.c, e.p1);
    else
        path.lineTo(e.p1);
}

// Joins directed edges into closed contours by matching end points.
QPainterPath joinContours(const std::vector<DirEdge> &edges)
{
    // Each contour starts at the first unused edge and follows, from where the last edge ended,
    // any unused edge starting there, until it returns to its start or finds no continuation;
    // either way the subpath is closed.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // Edges by start point, latest first on each list, so that taking
    // from the back yields them in file order; each is taken once at most,
    // which keeps a point shared by thousands of edges cheap.
    std::unordered_map<PointKey, std::vector<size_t>, PointHash> byStart;
    byStart.reserve(edges.size());
    // Pushed in reverse, so the back of each list holds the lowest index.
    for (size_t i = edges.size(); i-- > 0;)
        byStart[key(edges[i].p0)].push_back(i);
    std::vector<bool> used(edges.size(), false);
    for (size_t i = 0; i < edges.size(); ++i) {
        if (used[i])
            continue;
        const PointKey startKey = key(edges[i].p0);
        path.moveTo(edges[i].p0);
        size_t cur = i;
        while (true) {
            used[cur] = true;
            addEdge(path, edges[cur]);
            const PointKey endKey = key(edges[cur].p1);
            if (endKey == startKey)
                break;
            size_t next = SIZE_MAX;
            if (auto it = byStart.find(endKey); it != byStart.end()) {
                std::vector<size_t> &list = it->second;
                // Used edges are popped only when they reach the back, so none is looked at more
                // than once.
                while (!list.empty() && used[list.back()])
                    list.pop_back();
                if (!list.empty()) {
                    next = list.back();
                    list.pop_back();
                }
            }
            if (next == SIZE_MAX)
                break;
            cur = next;
        }
        path.closeSubpath();
    }
    return path;
}

} // namespace

ShapeData parseShape(ByteReader &r, int version)
{
    ShapeData s;
    const swf::Rect b = readRect(r);
    s.bounds = QRectF(b.xMin, b.yMin, b.width(), b.height());
    // Version 4 adds an edge bounds rectangle and a flags byte, read and dropped here.
    if (version >= 4) {
        readRect(r); // edge bounds
        r.u8();      // flags
    }
    StyleGroup g;
    g.fills = readFillStyles(r, version);
    g.lines = readLineStyles(r, version);
    s.groups.push_back(std::move(g));
    s.edges = readEdges(r, version, &s.groups);
    return s;
}

// Glyphs are read as version 1, so they have no new style groups; an edge with fill on the right
// is kept as drawn, one with fill on the left is reversed, and the contours are then filled
// even-odd.
QPainterPath parseGlyph(ByteReader &r)
{
    const std::vector<Edge> edges = readEdges(r, 1, nullptr);
    std::vector<DirEdge> dir;
    for (const Edge &e : edges) {
        if (e.fill1)
            dir.push_back({e.p0, e.c, e.p1, e.curve});
        if (e.fill0)
            dir.push_back({e.p1, e.c, e.p0, e.curve});
    }
    QPainterPath p = joinContours(dir);
    p.setFillRule(Qt::OddEvenFill);
    return p;
}

// Edges are sorted per group and per fill: an edge is kept as drawn for its fill1 and reversed for
// its fill0, so each fill's list runs the same way around its region. Index 0 means no style, and
// edges with a group or index out of range drop that part.
BuiltShape buildShape(const ShapeData &s)
{
    BuiltShape out;
    out.groups.resize(s.groups.size());
    std::vector<std::vector<std::vector<DirEdge>>> fillEdges(s.groups.size());
    for (size_t g = 0; g < s.groups.size(); ++g) {
        fillEdges[g].resize(s.groups[g].fills.size());
        out.groups[g].lines.resize(s.groups[g].lines.size());
    }
    // The pen starts at NaN, which equals no point, so each line's first edge always begins a new
    // subpath; later edges continuing from the pen extend it.
    std::vector<std::vector<QPointF>> penAt(s.groups.size());
    for (size_t g = 0; g < s.groups.size(); ++g)
        penAt[g].assign(s.groups[g].lines.size(), QPointF(qQNaN(), qQNaN()));
    for (const Edge &e : s.edges) {
        if (e.group < 0 || size_t(e.group) >= s.groups.size())
            continue;
        auto &fe = fillEdges[e.group];
        if (e.fill1 > 0 && size_t(e.fill1) <= fe.size())
            fe[e.fill1 - 1].push_back({e.p0, e.c, e.p1, e.curve});
        if (e.fill0 > 0 && size_t(e.fill0) <= fe.size())
            fe[e.fill0 - 1].push_back({e.p1, e.c, e.p0, e.curve});
        // An edge between two different fills also goes into the seam path of the lower-numbered
        // one, e.g. fills 3 and 1 put it in seams[0]; seams are sized to the group's fill count.
        if (e.fill0 > 0 && e.fill1 > 0 && e.fill0 != e.fill1 && size_t(std::max(e.fill0, e.fill1)) <= fe.size()) {
            auto &seams = out.groups[e.group].seams;
            seams.resize(fe.size());
            QPainterPath &p = seams[size_t(std::min(e.fill0, e.fill1) - 1)];
            p.moveTo(e.p0);
            addEdge(p, {e.p0, e.c, e.p1, e.curve});
        }
        auto &lines = out.groups[e.group].lines;
        if (e.line > 0 && size_t(e.line) <= lines.size()) {
            QPainterPath &p = lines[e.line - 1];
            QPointF &pen = penAt[e.group][e.line - 1];
            if (pen != e.p0)
                p.moveTo(e.p0);
            addEdge(p, {e.p0, e.c, e.p1, e.curve});
            pen = e.p1;
        }
    }
    for (size_t g = 0; g < s.groups.size(); ++g)
        for (const auto &edges : fillEdges[g])
            out.groups[g].fills.push_back(joinContours(edges));
    for (size_t g = 0; g < s.groups.size(); ++g) {
        for (const QPainterPath &f : out.groups[g].fills)
            if (!f.isEmpty())
                out.drawn |= f.boundingRect();
        for (size_t i = 0; i < out.groups[g].lines.size(); ++i) {
            const QPainterPath &l = out.groups[g].lines[i];
            if (l.isEmpty())
                continue;
            // The line style's reach widens its path's box, so drawn covers the whole stroke.
            const double r = s.groups[g].lines[i].reach();
            // A path along one axis has an empty but meaningful rectangle.
            QRectF b = l.boundingRect().adjusted(-r, -r, r, r);
            out.drawn = out.drawn.isNull() ? b : out.drawn.united(b);
        }
    }
    return out;
}

namespace {

// One head byte serves both ends, followed by a start and an end record for each stop; morph
// colours always carry alpha.
void readMorphGradient(ByteReader &r, FillStyle &a, FillStyle &b)
{
    const uint8_t head = r.u8();
    a.spread = b.spread = (head >> 6) & 3;
    a.interpolation = b.interpolation = (head >> 4) & 3;
    const int n = head & 0x0F;
    for (int i = 0; i < n; ++i) {
        const double ra = r.u8() / 255.0;
        const QColor ca = readRgba(r);
        const double rb = r.u8() / 255.0;
        const QColor cb = readRgba(r);
        a.stops.append({ra, ca});
        b.stops.append({rb, cb});
    }
}

// One type byte sets both ends; an unknown type makes both transparent solids.
void readMorphFill(ByteReader &r, FillStyle &a, FillStyle &b)
{
    a.type = b.type = r.u8();
    if (a.type == FillStyle::Solid) {
        a.color = readRgba(r);
        b.color = readRgba(r);
    } else if (a.isGradient()) {
        a.matrix = readMatrix(r);
        b.matrix = readMatrix(r);
        readMorphGradient(r, a, b);
        if (a.type == FillStyle::Focal) {
            a.focal = r.fixed8();
            b.focal = r.fixed8();
        }
    } else if (a.isBitmap()) {
        a.bitmapId = b.bitmapId = r.u16();
        a.matrix = readMatrix(r);
        b.matrix = readMatrix(r);
    } else {
        a.type = b.type = FillStyle::Solid;
        a.color = b.color = QColor(0, 0, 0, 0);
    }
}

// Starts from a copy of the start fill, so type, spread and bitmap come from it; stops are blended
// pairwise up to the shorter list, and any extra start stops stay as they are.
FillStyle lerpFill(const FillStyle &a, const FillStyle &b, double t)
{
    FillStyle f = a;
    f.color = lerp(a.color, b.color, t);
    f.matrix = lerp(a.matrix, b.matrix, t);
    f.focal = lerp(a.focal, b.focal, t);
    for (int i = 0; i < f.stops.size() && i < b.stops.size(); ++i)
        f.stops[i] = {lerp(a.stops[i].first, b.stops[i].first, t), lerp(a.stops[i].second, b.stops[i].second, t)};
    return f;
}

} // namespace

MorphData parseMorph(ByteReader &r, int version)
{
    MorphData m;
    const swf::Rect sb = readRect(r);
    const swf::Rect eb = readRect(r);
    m.startBounds = QRectF(sb.xMin, sb.yMin, sb.width(), sb.height());
    m.endBounds = QRectF(eb.xMin, eb.yMin, eb.width(), eb.height());
    // Version 2 adds two edge bounds rectangles and a flags byte, read and dropped.
    if (version >= 2) {
        readRect(r);
        readRect(r);
        r.u8();
    }
    const uint32_t offset = r.u32();
    // The offset counts from just past its own field to where the end edges begin.
    const qsizetype endEdgesAt = r.pos() + qsizetype(offset);
    int count = r.u8();
    // Here 0xFF means an extended count in every version.
    if (count == 0xFF)
        count = r.u16();
    for (int i = 0; i < count && !r.overrun(); ++i) {
        FillStyle a, b;
        readMorphFill(r, a, b);
        m.startFills.push_back(a);
        m.endFills.push_back(b);
    }
    count = r.u8();
    if (count == 0xFF)
        count = r.u16();
    for (int i = 0; i < count && !r.overrun(); ++i) {
        LineStyle a, b;
        a.width = r.u16();
        b.width = r.u16();
        if (version >= 2) {
            BitReader bits(r);
            a.startCap = b.startCap = bits.ub(2);
            a.join = b.join = bits.ub(2);
            a.hasFill = b.hasFill = bits.flag();
            a.noHScale = b.noHScale = bits.flag();
            a.noVScale = b.noVScale = bits.flag();
            bits.flag();
            bits.ub(5);
            bits.flag();
            a.endCap = b.endCap = bits.ub(2);
            if (a.join == 2)
                a.miterLimit = b.miterLimit = r.fixed8();
            if (a.hasFill) {
                readMorphFill(r, a.fill, b.fill);
                // A filled morph line takes its fill's colour whatever the fill type.
                a.color = a.fill.color;
                b.color = b.fill.color;
            } else {
                a.color = readRgba(r);
                b.color = readRgba(r);
            }
        } else {
            a.color = readRgba(r);
            b.color = readRgba(r);
        }
        m.startLines.push_back(a);
        m.endLines.push_back(b);
    }
    std::vector<StyleGroup> dummy(1);
    // Both edge lists are read as version 1 with no groups, so every edge sits in group 0 and new
    // styles are skipped; the seek puts the end edges where the offset says.
    m.startEdges = readEdges(r, 1, nullptr);
    r.seek(endEdgesAt);
    m.endEdges = readEdges(r, 1, nullptr);
    return m;
}

// Blends bounds, fills, lines and edges of the start and end shapes by t; everything ends up in
// one style group.
ShapeData morphAt(const MorphData &m, double t)
{
    ShapeData s;
    s.bounds = QRectF(lerp(m.startBounds.x(), m.endBounds.x(), t), lerp(m.startBounds.y(), m.endBounds.y(), t),
                      lerp(m.startBounds.width(), m.endBounds.width(), t),
                      lerp(m.startBounds.height(), m.endBounds.height(), t));
    StyleGroup g;
    for (size_t i = 0; i < m.startFills.size(); ++i)
        g.fills.push_back(i < m.endFills.size() ? lerpFill(m.startFills[i], m.endFills[i], t) : m.startFills[i]);
    for (size_t i = 0; i < m.startLines.size(); ++i) {
        LineStyle l = m.startLines[i];
        if (i < m.endLines.size()) {
            l.width = lerp(m.startLines[i].width, m.endLines[i].width, t);
            l.color = lerp(m.startLines[i].color, m.endLines[i].color, t);
            if (l.hasFill)
                l.fill = lerpFill(m.startLines[i].fill, m.endLines[i].fill, t);
        }
        g.lines.push_back(l);
    }
    s.groups.push_back(std::move(g));
    s.edges.reserve(m.startEdges.size());
    // Edges pair by index: start edges without a partner stay as they are and extra end edges are
    // ignored. Style indexes come from the start edge, and a pair is a curve when either side is.
    for (size_t i = 0; i < m.startEdges.size(); ++i) {
        Edge e = m.startEdges[i];
        e.group = 0;
        if (i < m.endEdges.size()) {
            const Edge &f = m.endEdges[i];
            e.p0 = QPointF(lerp(e.p0.x(), f.p0.x(), t), lerp(e.p0.y(), f.p0.y(), t));
            e.p1 = QPointF(lerp(e.p1.x(), f.p1.x(), t), lerp(e.p1.y(), f.p1.y(), t));
            e.c = QPointF(lerp(e.c.x(), f.c.x(), t), lerp(e.c.y(), f.c.y(), t));
            e.curve = e.curve || f.curve;
        }
        s.edges.push_back(e);
    }
    return s;
}

} // namespace orv::flash
