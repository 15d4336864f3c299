/*
 * Records a script's drawing commands as an ordered list of groups, one fill or one stroke each,
 * kept side by side as styles in data_ and paths in built_. Pen commands extend the open fill path
 * and line path together; committing turns them into groups, and lines drawn while a fill is open
 * wait so they land above it. shape and built return a copy rebuilt only when stale_, showing the
 * open fill closed and lines not yet committed. Each command takes a fresh revision number.
 */
#include "flash/drawing.h"

#include <atomic>

namespace orv::flash {

namespace {

// Paths grow with every call a script makes; past this many elements the
// rest is ignored rather than eating memory without end.
constexpr int maxElements = 200000;
constexpr size_t maxGroups = 20000;

// One group a fill or a stroke, so that each lies over those before it.
void appendGroup(ShapeData &data, BuiltShape &built, const FillStyle *fill, const LineStyle *line, const QPainterPath &path)
{
    // Past maxGroups the group is dropped whole; a stroke's bounds grow by half its width, as far
    // as a pen centred on the path reaches.
    if (data.groups.size() >= maxGroups)
        return;
    StyleGroup g;
    BuiltGroup b;
    QRectF area = path.boundingRect();
    if (fill) {
        g.fills.push_back(*fill);
        b.fills.push_back(path);
    } else {
        g.lines.push_back(*line);
        b.lines.push_back(path);
        area.adjust(-line->width / 2, -line->width / 2, line->width / 2, line->width / 2);
    }
    data.groups.push_back(std::move(g));
    built.groups.push_back(std::move(b));
    data.bounds |= area;
}

} // namespace

void Drawing::lineStyle(double width, const QColor &color)
{
    changed();
    LineStyle l;
    l.width = width;
    l.color = color;
    lineStyle(l);
}

void Drawing::lineStyle(const LineStyle &style)
{
    changed();
    commitLine();
    // A negative width ends stroking; the current line was committed first, so earlier segments
    // keep the old style.
    stroking_ = style.width >= 0;
    if (!stroking_)
        return;
    line_ = style;
    linePath_ = QPainterPath();
    linePath_.moveTo(pen_);
}

void Drawing::lineFill(const FillStyle &fill)
{
    changed();
    // The style is reissued with the fill, which commits the line so far under the old one.
    if (!stroking_)
        return;
    LineStyle l = line_;
    l.hasFill = true;
    l.fill = fill;
    lineStyle(l);
}

void Drawing::beginFill(const FillStyle &fill)
{
    changed();
    if (filling_)
        endFill();
    // Lines so far belong under this fill.
    commitLine();
    filling_ = true;
    fill_ = fill;
    fillPath_ = QPainterPath();
    fillPath_.setFillRule(Qt::OddEvenFill);
    fillPath_.moveTo(pen_);
    fillStart_ = pen_;
}

void Drawing::endFill()
{
    changed();
    if (!filling_)
        return;
    // The outline closes too, where the pen is not back at the start.
    if (pen_ != fillStart_)
        lineTo(fillStart_);
    commitFill();
    filling_ = false;
}

void Drawing::moveTo(QPointF p)
{
    changed();
    pen_ = p;
    // Past maxElements commands stop reaching the paths, but the pen still moves. A move closes
    // the fill's subpath and starts the next one there.
    if (filling_ && fillPath_.elementCount() < maxElements) {
        fillPath_.closeSubpath();
        fillPath_.moveTo(p);
        fillStart_ = p;
    }
    if (stroking_ && linePath_.elementCount() < maxElements)
        linePath_.moveTo(p);
    stale_ = true;
}

void Drawing::lineTo(QPointF p)
{
    changed();
    pen_ = p;
    if (filling_ && fillPath_.elementCount() < maxElements)
        fillPath_.lineTo(p);
    if (stroking_ && linePath_.elementCount() < maxElements)
        linePath_.lineTo(p);
    stale_ = true;
}

void Drawing::curveTo(QPointF control, QPointF p)
{
    changed();
    pen_ = p;
    if (filling_ && fillPath_.elementCount() < maxElements)
        fillPath_.quadTo(control, p);
    if (stroking_ && linePath_.elementCount() < maxElements)
        linePath_.quadTo(control, p);
    stale_ = true;
}

void Drawing::cubicTo(QPointF c1, QPointF c2, QPointF p)
{
    changed();
    pen_ = p;
    if (filling_ && fillPath_.elementCount() < maxElements)
        fillPath_.cubicTo(c1, c2, p);
    if (stroking_ && linePath_.elementCount() < maxElements)
        linePath_.cubicTo(c1, c2, p);
    stale_ = true;
}

void Drawing::addFigure(const QPainterPath &figure)
{
    changed();
    if (filling_ && fillPath_.elementCount() < maxElements) {
        fillPath_.closeSubpath();
        fillPath_.addPath(figure);
    }
    if (stroking_ && linePath_.elementCount() < maxElements)
        linePath_.addPath(figure);
    // Without a fill open, an outline alone still shows.
    stale_ = true;
}

void Drawing::clear()
{
    *this = Drawing();
    // The reset alone would not mark a change, so a new revision is taken after it.
    changed();
}

void Drawing::changed()
{
    // Numbered across all drawings: one made after another was dropped
    // never repeats its numbers.
    static std::atomic<quint64> changes{0};
    revision_ = ++changes;
}

void Drawing::commitLine()
{
    // More than one element means a move and at least one segment. While a fill is open the line
    // waits, up to 10000 of them, to go above that fill.
    if (stroking_ && linePath_.elementCount() > 1) {
        if (filling_ && pendingLines_.size() < 10000)
            pendingLines_.push_back({line_, linePath_});
        else if (!filling_)
            appendGroup(data_, built_, nullptr, &line_, linePath_);
    }
    linePath_ = QPainterPath();
    linePath_.moveTo(pen_);
    stale_ = true;
}

void Drawing::commitFill()
{
    // Above two elements: a move and at least two segments, since fewer enclose no area.
    if (fillPath_.elementCount() > 2)
        appendGroup(data_, built_, &fill_, nullptr, fillPath_);
    fillPath_ = QPainterPath();
    // Lines drawn so far lie over the fill they outline.
    filling_ = false;
    for (const PendingLine &l : pendingLines_)
        appendGroup(data_, built_, nullptr, &l.style, l.path);
    pendingLines_.clear();
    // filling_ is already false, so the current line goes on directly, above the pending ones.
    commitLine();
}

void Drawing::refresh() const
{
    if (!stale_)
        return;
    shownData_ = data_;
    shownBuilt_ = built_;
    // The open fill is closed on a copy, so the path still being drawn stays open.
    if (filling_ && fillPath_.elementCount() > 2) {
        QPainterPath closed = fillPath_;
        closed.closeSubpath();
        appendGroup(shownData_, shownBuilt_, &fill_, nullptr, closed);
    }
    for (const PendingLine &l : pendingLines_)
        appendGroup(shownData_, shownBuilt_, nullptr, &l.style, l.path);
    if (stroking_ && linePath_.elementCount() > 1)
        appendGroup(shownData_, shownBuilt_, nullptr, &line_, linePath_);
    stale_ = false;
}

const ShapeData &Drawing::shape() const
{
    refresh();
    return shownData_;
}

const BuiltShape &Drawing::built() const
{
    refresh();
    return shownBuilt_;
}

QRectF Drawing::bounds() const
{
    return shape().bounds;
}

} // namespace orv::flash
