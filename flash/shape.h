#pragma once
// Shapes, morph shapes and glyphs: styles, edges, and the closed paths a
// painter fills.
#include "flash/types.h"

#include <QGradient>
#include <QImage>
#include <QPainterPath>
#include <algorithm>
#include <memory>
#include <vector>

namespace orv::flash {

struct FillStyle {
    enum Type : uint8_t {
        Solid = 0x00, Linear = 0x10, Radial = 0x12, Focal = 0x13,
        BitmapRepeat = 0x40, BitmapClip = 0x41, BitmapRepeatHard = 0x42, BitmapClipHard = 0x43,
    };
    uint8_t type = Solid;
    QColor color = Qt::black;
    QTransform matrix;      // gradient square or bitmap pixels to shape twips
    QGradientStops stops;
    uint8_t spread = 0;     // 0 pad, 1 reflect, 2 repeat
    uint8_t interpolation = 0;
    double focal = 0;
    uint16_t bitmapId = 0;
    // A picture a script made (it may change in place), used instead of bitmapId.
    std::shared_ptr<const QImage> image;

    bool isGradient() const { return type == Linear || type == Radial || type == Focal; }
    bool isBitmap() const { return type >= BitmapRepeat && type <= BitmapClipHard; }
    bool repeats() const { return type == BitmapRepeat || type == BitmapRepeatHard; }
    bool smoothed() const { return type == BitmapRepeat || type == BitmapClip; }
};

struct LineStyle {
    double width = 20; // twips
    QColor color = Qt::black;
    uint8_t startCap = 0, endCap = 0, join = 0; // round, none, square / round, bevel, miter
    double miterLimit = 3;
    bool noHScale = false, noVScale = false;
    bool hasFill = false;
    FillStyle fill;

    // How far past its path a line may reach: mitred corners stick out
    // further than half the width.
    double reach() const { return width * (join == 2 ? std::clamp(miterLimit, 1.0, 100.0) : 1.0); }
};

struct StyleGroup {
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
};

struct Edge {
    int group = 0;
    int fill0 = 0, fill1 = 0, line = 0; // 1-based within the group; 0: none
    QPointF p0, c, p1;
    bool curve = false;
};

struct ShapeData {
    QRectF bounds;
    std::vector<StyleGroup> groups;
    std::vector<Edge> edges;
};

struct BuiltGroup {
    std::vector<QPainterPath> fills; // index = fill style - 1
    std::vector<QPainterPath> lines;
    // Per fill: the edges it shares with a later fill of the group.
    std::vector<QPainterPath> seams;
};
struct BuiltShape {
    std::vector<BuiltGroup> groups;
    // What the fills and lines cover, lines' reach included; tighter than
    // the bounds some tools declare.
    QRectF drawn;
};

// Parses the body of DefineShape 1-4 (after the character id).
ShapeData parseShape(ByteReader &r, int version);
// Glyph shapes: one implicit fill.
QPainterPath parseGlyph(ByteReader &r);

BuiltShape buildShape(const ShapeData &s);

struct MorphData {
    QRectF startBounds, endBounds;
    std::vector<FillStyle> startFills, endFills;
    std::vector<LineStyle> startLines, endLines;
    std::vector<Edge> startEdges, endEdges;
};
MorphData parseMorph(ByteReader &r, int version);
// The shape at a ratio from 0 (start) to 1 (end).
ShapeData morphAt(const MorphData &m, double ratio);

} // namespace orv::flash
