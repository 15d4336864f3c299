/*
 * Applies the drawing tools to an RGB32 copy of a picture as the mouse is pressed, moved and
 * released. press records the anchor and last point, then does one of four things: starts a
 * rubber-band shape, adds a polygon vertex, floods a fill or picks a colour. For the remaining
 * tools it falls through to move, so the press point itself is marked. move draws whatever follows
 * the pointer, and release draws the shapes that were only tracked during the drag. The tool,
 * width, style, colours and picker flag are state all three read, and the polygon's first and last
 * vertices persist across presses until a shift-press closes it.
 */
#include "imaging/drawtools.h"

#include <QPainter>
#include <QRandomGenerator>
#include <cmath>
#include <vector>

namespace orv {

namespace {
// Both tables are indexed by Tool and hold kToolCount entries in enum order; toolTip and toolName
// check the index against kToolCount before reading.
const char *const kTips[] = {"铅笔", "斜向1", "斜向2", "横向", "纵向", "叉型", "十字形", "喷枪", "填充",
                             "象皮擦", "圆形", "填充圆形", "矩形", "填充矩形", "自由多边形", "闭合区域", "直线", "放射线"};
const char *const kNames[] = {"铅笔", "右斜线", "左斜线", "水平画笔", "垂直画笔", "交叉", "十字", "喷枪", "填充",
                              "橡皮", "圆形", "填充圆形", "矩形", "填充矩形", "多边形", "闭合区域", "直线", "放射线"};
} // namespace

QString DrawingTools::toolTip(int tool)
{
    return tool >= 0 && tool < kToolCount ? QString::fromUtf8(kTips[tool]) : QString();
}

QString DrawingTools::toolName(int tool)
{
    return tool >= 0 && tool < kToolCount ? QString::fromUtf8(kNames[tool]) : QString();
}

QColor DrawingTools::paletteColour(int i)
{
    static const int rgb[22][3] = {{128, 128, 128}, {255, 0, 0},   {255, 255, 0}, {0, 255, 0},   {0, 0, 255},   {255, 0, 255},
                                   {255, 128, 0},   {67, 237, 233}, {140, 50, 222}, {0, 0, 0},     {128, 0, 0},   {128, 128, 0},
                                   {0, 128, 0},     {0, 0, 128},   {128, 0, 128}, {192, 64, 0},  {0, 128, 128}, {64, 0, 64},
                                   {255, 192, 128}, {128, 64, 64}, {181, 215, 43}, {128, 153, 28}};
    // An index outside 0..21 gives an invalid QColor instead of a palette entry.
    if (i < 0 || i >= 22)
        return {};
    return QColor(rgb[i][0], rgb[i][1], rgb[i][2]);
}

DrawingTools::DrawingTools(QImage picture)
{
    setPicture(picture);
    // The airbrush calls random twice per dot; because the member is public, a caller may replace
    // Qt's global generator with its own source.
    random = [] { return QRandomGenerator::global()->generateDouble(); };
}

void DrawingTools::setPicture(const QImage &p)
{
    // RGB32 lets floodFill read each pixel as one QRgb. A null input leaves the tools inert, since
    // press, move, release and line all return early on a null image.
    image_ = p.isNull() ? QImage() : p.convertToFormat(QImage::Format_RGB32);
}

void DrawingTools::setTool(int tool)
{
    // An out-of-range tool is ignored, but the picker is still switched off.
    if (tool >= 0 && tool < kToolCount)
        tool_ = tool;
    picker = false;
}

void DrawingTools::setWidth(int w)
{
    // Width and style exclude each other: widths 2 to 5 force a solid line and setStyle forces
    // width 1 for any dash, so pen never pairs a wide pen with a dash pattern.
    width_ = std::clamp(w, 1, 5);
    if (width_ > 1)
        style_ = Solid;
}

void DrawingTools::setStyle(int s)
{
    // The clamp keeps style_ a valid index into pen's five-entry style table.
    style_ = std::clamp(s, 0, 4);
    if (style_ != Solid)
        width_ = 1;
}

QPen DrawingTools::pen(const QColor &c) const
{
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    QPen p(c, width_, styles[style_], Qt::RoundCap, Qt::RoundJoin);
    if (width_ == 1)
        p.setWidth(0); // cosmetic: exactly the pixels of the line
    return p;
}

void DrawingTools::line(QPoint a, QPoint b, const QColor &c)
{
    if (image_.isNull())
        return;
    QPainter p(&image_);
    p.setPen(pen(c));
    // A zero-length segment is drawn as a point, so a click without movement still marks its
    // pixel.
    if (a == b)
        p.drawPoint(a);
    else
        p.drawLine(a, b);
}

void DrawingTools::press(QPoint at, Button b, bool shift, bool alt)
{
    // Alt turns the picker on, and it stays on until setTool or a release; while on, the left
    // button picks the draw colour and the right one the fill colour.
    if (alt)
        picker = true;
    // Anchor and last point are updated before the null check, so anchor() and lastMove() follow
    // even an empty picture.
    anchor_ = at;
    last_ = at;
    pressedLeft_ = b == Left;
    if (image_.isNull())
        return;
    const QRect area = image_.rect();
    if (picker) {
        if (area.contains(at))
            (b == Left ? drawColour : fillColour) = QColor(image_.pixel(at));
        return;
    }
    // Outside the picker only the left button draws.
    if (b != Left)
        return;
    switch (tool_) {
    case Line:
    case Circle:
    case FilledCircle:
    case Rectangle:
    case FilledRectangle:
        // These shapes are drawn only at release; meanwhile rubberShown, anchor and lastMove let
        // the caller draw the rubber line.
        rubber_ = true;
        lastMove_ = at;
        // A black marker at the anchor while dragging.
        if (area.contains(at))
            image_.setPixel(at, qRgb(0, 0, 0));
        return;
    case Polygon:
        rubber_ = true;
        lastMove_ = at;
        if (!inPolygon_) {
            inPolygon_ = true;
            firstVertex_ = at;
        }
        // A shift-press draws the closing edge from the last vertex back to firstVertex_ and
        // clears both flags, so the next press starts a new polygon.
        if (shift) {
            line(lastVertex_, firstVertex_, drawColour);
            inPolygon_ = hasVertex_ = false;
        } else if (hasVertex_) {
            // Each later press draws an edge from lastVertex_, which release moves to its own
            // point, to this press.
            line(lastVertex_, at, drawColour);
        } else {
            if (area.contains(at))
                image_.setPixel(at, drawColour.rgb());
            lastVertex_ = at;
            hasVertex_ = true;
        }
        return;
    case Radial:
    case ClosedRegion:
        rubber_ = true;
        lastMove_ = at;
        // ClosedRegion remembers where its stroke began so release can join the end back to it.
        if (tool_ == ClosedRegion)
            regionStart_ = at;
        break;
    case Fill:
        if (area.contains(at))
            floodFill(image_, at, drawColour.rgb());
        break;
    default:
        break;
    }
    // Falling into move with the left button held marks the press point for the freehand and stamp
    // tools; for Radial and ClosedRegion it plots a single point, since anchor_ and last_ both
    // equal at.
    move(at, true, false);
}

void DrawingTools::move(QPoint at, bool leftHeld, bool rightHeld)
{
    if (image_.isNull())
        return;
    const QRect area = image_.rect();
    // While picking, a held button resamples on every move, so dragging updates the colour
    // continuously.
    if (picker) {
        if (area.contains(at)) {
            if (leftHeld)
                drawColour = QColor(image_.pixel(at));
            else if (rightHeld)
                fillColour = QColor(image_.pixel(at));
        }
        lastMove_ = at;
        return;
    }
    // Without the left button only the hover position is tracked, for the rubber line.
    if (!leftHeld) {
        lastMove_ = at;
        return;
    }
    const int x = at.x(), y = at.y();
    switch (tool_) {
    case Pencil:
    case ClosedRegion:
        line(last_, at, drawColour);
        last_ = at;
        break;
    case Eraser:
        line(last_, at, Qt::white);
        last_ = at;
        break;
    // The stamps draw a fixed shape 5 pixels out from the pointer at each move event; they are not
    // joined, so fast movement leaves separate stamps.
    case SlashRight: line(at, {x - 5, y + 5}, drawColour); break;
    case SlashLeft: line(at, {x + 5, y + 5}, drawColour); break;
    case Horizontal: line({x - 5, y}, {x + 5, y}, drawColour); break;
    case Vertical: line({x, y - 5}, {x, y + 5}, drawColour); break;
    case Cross:
        line({x - 5, y - 5}, {x + 5, y + 5}, drawColour);
        line({x + 5, y - 5}, {x - 5, y + 5}, drawColour);
        break;
    case Plus:
        line({x - 5, y}, {x + 5, y}, drawColour);
        line({x, y - 5}, {x, y + 5}, drawColour);
        break;
    case Airbrush:
        for (int i = 0; i < 26; ++i) {
            // Offsets are int(random() * 14 - 7), truncated toward zero: 0.95 gives 6 and 0.02
            // gives -6, and all of (-1, 1) maps to 0, so 0 is about twice as likely as any other
            // offset.
            const int dx = int(random() * 14 - 7), dy = int(random() * 14 - 7);
            const QPoint p(x + dx, y + dy);
            if (area.contains(p))
                image_.setPixel(p, drawColour.rgb());
        }
        break;
    case Radial:
        // Radial draws a spoke from the fixed anchor to each new position, so a drag fans out
        // lines.
        line(anchor_, at, drawColour);
        break;
    default:
        break;
    }
    lastMove_ = at;
}

bool DrawingTools::release(QPoint at, Button b)
{
    // A release ends picking: the colour is sampled once more at the release point, and nothing
    // counts as an edit.
    if (picker) {
        if (!image_.isNull() && image_.rect().contains(at))
            (b == Left ? drawColour : fillColour) = QColor(image_.pixel(at));
        picker = false;
        return false;
    }
    if (b != Left || image_.isNull())
        return false;
    // rubber_ is cleared on every left release, including tools that never set it.
    rubber_ = false;
    QPainter p(&image_);
    switch (tool_) {
    case Circle:
    case FilledCircle: {
        // The radius is the distance from the anchor to the release point: anchor (10,10) and
        // release (13,14) give r = 5.
        const double r = std::hypot(at.x() - anchor_.x(), at.y() - anchor_.y());
        p.setPen(pen(drawColour));
        p.setBrush(tool_ == FilledCircle ? QBrush(fillColour) : Qt::NoBrush);
        p.drawEllipse(QPointF(anchor_), r, r);
        // The painter must end before setPixel and before line opens its own QPainter on the same
        // image.
        p.end();
        // The marker goes: the anchor takes its right neighbour's colour.
        if (image_.rect().contains(anchor_) && image_.rect().contains(anchor_ + QPoint(1, 0)))
            image_.setPixel(anchor_, image_.pixel(anchor_ + QPoint(1, 0)));
        break;
    }
    case Rectangle:
    case FilledRectangle: {
        // normalized gives the same box whichever corner the drag began from; QRect(a, b) includes
        // both points, so (2,2) to (5,4) is 4 by 3.
        const QRect box = QRect(anchor_, at).normalized();
        if (tool_ == FilledRectangle)
            p.fillRect(box, fillColour);
        p.end();
        // The outline runs over the pixels from the anchor to the mouse.
        line(box.topLeft(), box.topRight(), drawColour);
        line(box.topRight(), box.bottomRight(), drawColour);
        line(box.bottomRight(), box.bottomLeft(), drawColour);
        line(box.bottomLeft(), box.topLeft(), drawColour);
        break;
    }
    case Line:
        p.end();
        line(anchor_, at, drawColour);
        break;
    case Polygon:
        p.end();
        // Only an open polygon that has a vertex draws here: a segment from the press point to the
        // last move. The release point then becomes the vertex the next press continues from.
        if (inPolygon_ && hasVertex_) {
            line(anchor_, lastMove_, drawColour);
            lastVertex_ = at;
        }
        break;
    case ClosedRegion:
        p.end();
        // ClosedRegion joins the end of its freehand outline back to its start with a straight
        // line.
        line(regionStart_, at, drawColour);
        break;
    default:
        break;
    }
    // Every non-picker left release on a non-null picture reports an edit, even when nothing was
    // drawn.
    return true;
}

void DrawingTools::floodFill(QImage &img, QPoint at, QRgb colour)
{
    if (img.isNull() || !img.rect().contains(at))
        return;
    // The span loop reads pixels as 32-bit QRgb values, so other formats are converted first.
    if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32)
        img = img.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    const QRgb target = img.pixel(at);
    colour |= 0xFF000000u;
    // The fill colour has full alpha, as RGB32 pixels read back. If it already equals the target,
    // filled pixels would still match and be pushed again endlessly, so the fill stops here.
    if (target == colour)
        return;
    // Span fill: each run of the target colour is filled once, its rows
    // above and below searched for new runs.
    std::vector<QPoint> stack{at};
    while (!stack.empty()) {
        QPoint p = stack.back();
        stack.pop_back();
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(p.y()));
        // A seed may have been filled by another run after it was pushed, so stale seeds are
        // skipped.
        if (row[p.x()] != target)
            continue;
        int l = p.x(), r = p.x();
        // Grow from the seed to both ends of the target run in this row.
        while (l > 0 && row[l - 1] == target)
            --l;
        while (r < w - 1 && row[r + 1] == target)
            ++r;
        for (int x = l; x <= r; ++x)
            row[x] = colour;
        // Only columns l..r of the rows above and below are scanned, with one seed at the start of
        // each matching stretch: if target pixels lie at 3, 4 and 6 within 2..7, seeds go to 3 and
        // 6. Pixels beyond l..r are reached when those runs extend sideways.
        for (int ny : {p.y() - 1, p.y() + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const auto *nrow = reinterpret_cast<const QRgb *>(img.constScanLine(ny));
            bool inRun = false;
            for (int x = l; x <= r; ++x) {
                const bool match = nrow[x] == target;
                if (match && !inRun)
                    stack.push_back({x, ny});
                inRun = match;
            }
        }
    }
}

} // namespace orv
