// Graphics: what scripts draw into a Shape or Sprite.
#include "flash/avm2/display/graphics.h"

#include "flash/drawing.h"

#include <cmath>

namespace orv::flash::avm2 {

// Returns the drawing of the display object owning this Graphics, creating an empty one on first
// use; it is null when the value is not a Graphics or has no owner or display object, and callers
// then do nothing.
Drawing *drawingOf(const Value &graphics)
{
    auto *g = graphics.as<GraphicsObject>();
    if (!g || !g->owner || !g->owner->display)
        return nullptr;
    DisplayObject *d = g->owner->display;
    if (!d->drawing)
        d->drawing = std::make_shared<Drawing>();
    return d->drawing.get();
}

namespace {

double at(Vm &vm, Args a, int i)
{
    // Arguments past the end read as 0.
    return i < a.size() ? vm.toNumber(a[i]) : 0.0;
}

bool finite(std::initializer_list<double> v)
{
    // Rejects NaN, infinities and magnitudes above 1e7; callers skip the whole drawing call when
    // any value fails.
    for (double x : v)
        if (!std::isfinite(x) || std::fabs(x) > 1e7)
            return false;
    return true;
}

QColor colour(double rgb, double alpha)
{
    const uint32_t v = doubleToUint32(rgb);
    // Alpha is clamped to 0..1, a non-finite one counts as 1, and it is scaled to 0..255: 0x00FF00
    // at 0.5 gives green with alpha 128.
    const double al = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF), int(std::lround(al * 255)));
}

Drawing *thisDrawing(Vm &vm, const Value &self)
{
    // Checks self through thisAs before resolving its drawing, which can still be null.
    thisAs<GraphicsObject>(vm, self, "flash.display.Graphics");
    return drawingOf(self);
}

// Gradient fills: type, colours, alphas and ratios as arrays, the matrix
// (pixels) placing the 1638.4 pixel gradient square, spread,
// interpolation and focal point.
std::optional<FillStyle> gradientFrom(Vm &vm, Args a)
{
    // Fewer than four arguments gives no gradient, and callers then leave the current fill
    // unchanged.
    if (a.size() < 4)
        return std::nullopt;
    FillStyle f;
    f.type = vm.toString(a[0]) == QLatin1String("radial") ? FillStyle::Radial : FillStyle::Linear;
    const std::vector<Value> colours = arrayItems(vm, a[1]), alphas = arrayItems(vm, a[2]), ratios = arrayItems(vm, a[3]);
    // At most 15 stops are read; further colours are ignored, and missing alphas count as 1.
    const int n = std::min(int(colours.size()), 15);
    double last = 0;
    for (int i = 0; i < n; ++i) {
        const double rgb = vm.toNumber(colours[size_t(i)]);
        const double alpha = i < int(alphas.size()) ? vm.toNumber(alphas[size_t(i)]) : 1.0;
        double ratio = i < int(ratios.size()) ? vm.toNumber(ratios[size_t(i)]) : last;
        // Ratios never decrease: each is clamped between the previous one and 255, and a missing
        // or non-finite ratio repeats the previous one, so 0, 200, 100 become positions 0, 200/255
        // and 200/255.
        ratio = std::isfinite(ratio) ? std::clamp(ratio, last, 255.0) : last;
        last = ratio;
        f.stops.append({ratio / 255.0, colour(rgb, alpha)});
    }
    // An empty colour array gives no gradient.
    if (f.stops.isEmpty())
        return std::nullopt;
    if (a.size() > 4 && a[4].isObject()) {
        const QTransform m = matrixFrom(vm, a[4]);
        // The linear part is kept as given and the translation multiplied by 20, the same factor
        // the path calls apply to coordinates.
        f.matrix = QTransform(m.m11(), m.m12(), m.m21(), m.m22(), m.dx() * 20, m.dy() * 20);
    }
    const QString spread = a.size() > 5 && !a[5].isNullish() ? vm.toString(a[5]) : QString();
    // Unknown or absent spread and interpolation names both map to 0.
    f.spread = spread == QLatin1String("reflect") ? 1 : spread == QLatin1String("repeat") ? 2 : 0;
    f.interpolation = a.size() > 6 && !a[6].isNullish() && vm.toString(a[6]) == QLatin1String("linearRGB") ? 1 : 0;
    const double focal = a.size() > 7 ? vm.toNumber(a[7]) : 0;
    // A nonzero finite focal point turns a radial gradient into a focal one, with the point
    // clamped to -1..1.
    if (f.type == FillStyle::Radial && focal != 0 && std::isfinite(focal)) {
        f.type = FillStyle::Focal;
        f.focal = std::clamp(focal, -1.0, 1.0);
    }
    return f;
}

void figure(Vm &vm, const Value &self, const QPainterPath &path, std::initializer_list<double> values)
{
    // The path is built in script coordinates and scaled by 20 here; the whole shape is dropped
    // when any input fails finite().
    if (Drawing *d = thisDrawing(vm, self); d && finite(values))
        d->addFigure(QTransform::fromScale(20, 20).map(path));
}

QPainterPath roundRect(QRectF r, double tl, double tr, double bl, double br)
{
    // Each corner radius is limited to half the rectangle's shorter side before the path is built.
    auto clampR = [&](double v) { return std::clamp(v, 0.0, std::min(r.width(), r.height()) / 2); };
    tl = clampR(tl), tr = clampR(tr), bl = clampR(bl), br = clampR(br);
    QPainterPath p;
    // Runs clockwise from just right of the top-left corner, with a quadratic curve through each
    // corner point.
    p.moveTo(r.left() + tl, r.top());
    p.lineTo(r.right() - tr, r.top());
    p.quadTo(r.right(), r.top(), r.right(), r.top() + tr);
    p.lineTo(r.right(), r.bottom() - br);
    p.quadTo(r.right(), r.bottom(), r.right() - br, r.bottom());
    p.lineTo(r.left() + bl, r.bottom());
    p.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bl);
    p.lineTo(r.left(), r.top() + tl);
    p.quadTo(r.left(), r.top(), r.left() + tl, r.top());
    p.closeSubpath();
    return p;
}

void installGraphics(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.display::Graphics"));
    b.instances<GraphicsObject>().final().sealed();
    b.method(QStringLiteral("beginFill"), [](Vm &vm, const Value &self, Args a) {
        if (Drawing *d = thisDrawing(vm, self)) {
            FillStyle f;
            // Alpha defaults to 1 when only the colour is passed.
            f.color = colour(at(vm, a, 0), a.size() > 1 ? at(vm, a, 1) : 1.0);
            d->beginFill(f);
        }
        return Value();
    }, 2);
    b.method(QStringLiteral("endFill"), [](Vm &vm, const Value &self, Args) {
        if (Drawing *d = thisDrawing(vm, self))
            d->endFill();
        return Value();
    });
    b.method(QStringLiteral("clear"), [](Vm &vm, const Value &self, Args) {
        auto *g = thisAs<GraphicsObject>(vm, self, "flash.display.Graphics");
        // clear drops the whole drawing; the next drawing call gets a fresh empty one through
        // drawingOf.
        if (g->owner && g->owner->display)
            g->owner->display->drawing.reset();
        return Value();
    });
    b.method(QStringLiteral("lineStyle"), [](Vm &vm, const Value &self, Args a) {
        Drawing *d = thisDrawing(vm, self);
        if (!d)
            return Value();
        const double w = at(vm, a, 0);
        // A missing, undefined or non-finite thickness takes the separate lineStyle(-1, black)
        // call instead of building a LineStyle.
        if (a.size() == 0 || a[0].isUndefined() || !std::isfinite(w)) {
            d->lineStyle(-1, Qt::black);
            return Value();
        }
        LineStyle l;
        // Thickness is clamped to 0..255 and multiplied by 20 like coordinates.
        l.width = std::clamp(w, 0.0, 255.0) * 20;
        l.color = colour(at(vm, a, 1), a.size() > 2 && !a[2].isUndefined() ? at(vm, a, 2) : 1.0);
        const QString scale = a.size() > 4 && !a[4].isNullish() ? vm.toString(a[4]) : QString();
        // "none" sets both no-scale flags, "vertical" only noHScale and "horizontal" only
        // noVScale.
        l.noHScale = scale == QLatin1String("none") || scale == QLatin1String("vertical");
        l.noVScale = scale == QLatin1String("none") || scale == QLatin1String("horizontal");
        const QString caps = a.size() > 5 && !a[5].isNullish() ? vm.toString(a[5]) : QString();
        // Caps map "none" to 1, "square" to 2 and anything else to 0, the same value for both
        // ends; joints map "bevel" to 1, "miter" to 2 and anything else to 0.
        l.startCap = l.endCap = caps == QLatin1String("none") ? 1 : caps == QLatin1String("square") ? 2 : 0;
        const QString joints = a.size() > 6 && !a[6].isNullish() ? vm.toString(a[6]) : QString();
        l.join = joints == QLatin1String("bevel") ? 1 : joints == QLatin1String("miter") ? 2 : 0;
        // The miter limit is set only when a finite eighth argument is passed, clamped to 1..255.
        if (a.size() > 7 && std::isfinite(at(vm, a, 7)))
            l.miterLimit = std::clamp(at(vm, a, 7), 1.0, 255.0);
        d->lineStyle(l);
        return Value();
    }, 8);
    b.method(QStringLiteral("moveTo"), [](Vm &vm, const Value &self, Args a) {
        if (Drawing *d = thisDrawing(vm, self); d && finite({at(vm, a, 0), at(vm, a, 1)}))
            d->moveTo(QPointF(at(vm, a, 0), at(vm, a, 1)) * 20);
        return Value();
    }, 2);
    b.method(QStringLiteral("lineTo"), [](Vm &vm, const Value &self, Args a) {
        if (Drawing *d = thisDrawing(vm, self); d && finite({at(vm, a, 0), at(vm, a, 1)}))
            d->lineTo(QPointF(at(vm, a, 0), at(vm, a, 1)) * 20);
        return Value();
    }, 2);
    b.method(QStringLiteral("curveTo"), [](Vm &vm, const Value &self, Args a) {
        if (Drawing *d = thisDrawing(vm, self); d && finite({at(vm, a, 0), at(vm, a, 1), at(vm, a, 2), at(vm, a, 3)}))
            d->curveTo(QPointF(at(vm, a, 0), at(vm, a, 1)) * 20, QPointF(at(vm, a, 2), at(vm, a, 3)) * 20);
        return Value();
    }, 4);
    b.method(QStringLiteral("cubicCurveTo"), [](Vm &vm, const Value &self, Args a) {
        if (Drawing *d = thisDrawing(vm, self);
            d && finite({at(vm, a, 0), at(vm, a, 1), at(vm, a, 2), at(vm, a, 3), at(vm, a, 4), at(vm, a, 5)}))
            d->cubicTo(QPointF(at(vm, a, 0), at(vm, a, 1)) * 20, QPointF(at(vm, a, 2), at(vm, a, 3)) * 20,
                       QPointF(at(vm, a, 4), at(vm, a, 5)) * 20);
        return Value();
    }, 6);
    b.method(QStringLiteral("drawRect"), [](Vm &vm, const Value &self, Args a) {
        QPainterPath p;
        p.addRect(QRectF(at(vm, a, 0), at(vm, a, 1), at(vm, a, 2), at(vm, a, 3)));
        figure(vm, self, p, {at(vm, a, 0), at(vm, a, 1), at(vm, a, 2), at(vm, a, 3)});
        return Value();
    }, 4);
    b.method(QStringLiteral("drawCircle"), [](Vm &vm, const Value &self, Args a) {
        QPainterPath p;
        const double r = at(vm, a, 2);
        p.addEllipse(QPointF(at(vm, a, 0), at(vm, a, 1)), r, r);
        figure(vm, self, p, {at(vm, a, 0), at(vm, a, 1), r});
        return Value();
    }, 3);
    b.method(QStringLiteral("drawEllipse"), [](Vm &vm, const Value &self, Args a) {
        QPainterPath p;
        p.addEllipse(QRectF(at(vm, a, 0), at(vm, a, 1), at(vm, a, 2), at(vm, a, 3)));
        figure(vm, self, p, {at(vm, a, 0), at(vm, a, 1), at(vm, a, 2), at(vm, a, 3)});
        return Value();
    }, 4);
    b.method(QStringLiteral("drawRoundRect"), [](Vm &vm, const Value &self, Args a) {
        const QRectF r(at(vm, a, 0), at(vm, a, 1), at(vm, a, 2), at(vm, a, 3));
        // A missing or undefined ellipse height reuses the width.
        const double ew = at(vm, a, 4), eh = a.size() > 5 && !a[5].isUndefined() ? at(vm, a, 5) : ew;
        QPainterPath p;
        // Ellipse width and height are halved into corner radii and each limited to half the
        // rectangle's matching side.
        p.addRoundedRect(r, std::clamp(ew / 2, 0.0, std::fabs(r.width()) / 2), std::clamp(eh / 2, 0.0, std::fabs(r.height()) / 2));
        figure(vm, self, p, {r.x(), r.y(), r.width(), r.height(), ew, eh});
        return Value();
    }, 6);
    b.method(QStringLiteral("drawRoundRectComplex"), [](Vm &vm, const Value &self, Args a) {
        const QRectF r(at(vm, a, 0), at(vm, a, 1), at(vm, a, 2), at(vm, a, 3));
        figure(vm, self, roundRect(r, at(vm, a, 4), at(vm, a, 5), at(vm, a, 6), at(vm, a, 7)),
               {r.x(), r.y(), r.width(), r.height(), at(vm, a, 4), at(vm, a, 5), at(vm, a, 6), at(vm, a, 7)});
        return Value();
    }, 8);
    b.method(QStringLiteral("beginGradientFill"), [](Vm &vm, const Value &self, Args a) {
        // A gradient that gradientFrom rejects leaves the fill as it was; the line and bitmap
        // variants below follow the same rule.
        if (Drawing *d = thisDrawing(vm, self))
            if (const auto f = gradientFrom(vm, a))
                d->beginFill(*f);
        return Value();
    }, 8);
    b.method(QStringLiteral("lineGradientStyle"), [](Vm &vm, const Value &self, Args a) {
        if (Drawing *d = thisDrawing(vm, self))
            if (const auto f = gradientFrom(vm, a))
                d->lineFill(*f);
        return Value();
    }, 8);
    b.method(QStringLiteral("beginBitmapFill"), [](Vm &vm, const Value &self, Args a) {
        if (Drawing *d = thisDrawing(vm, self))
            if (const auto f = bitmapFillFrom(vm, a))
                d->beginFill(*f);
        return Value();
    }, 4);
    b.method(QStringLiteral("lineBitmapStyle"), [](Vm &vm, const Value &self, Args a) {
        if (Drawing *d = thisDrawing(vm, self))
            if (const auto f = bitmapFillFrom(vm, a))
                d->lineFill(*f);
        return Value();
    }, 4);
    b.method(QStringLiteral("drawTriangles"), [](Vm &vm, const Value &self, Args a) {
        Drawing *d = thisDrawing(vm, self);
        if (!d || !a[0].isObject())
            return Value();
        const std::vector<Value> vertices = arrayItems(vm, a[0]);
        // At most 600000 numbers are read, that is 300000 vertices stored as x, y pairs; later
        // values are ignored.
        const int values = std::min(int(vertices.size()), 600000);
        // Vertex i sits at 2i and 2i + 1; an index out of range or a non-finite coordinate makes
        // the triangle that uses it be skipped.
        auto vertex = [&](int i, QPointF *out) {
            if (i < 0 || 2 * i + 1 >= values)
                return false;
            const double x = vm.toNumber(vertices[size_t(2 * i)]), y = vm.toNumber(vertices[size_t(2 * i + 1)]);
            if (!finite({x, y}))
                return false;
            *out = QPointF(x, y) * 20;
            return true;
        };
        const bool indexed = a[1].isObject();
        const std::vector<Value> indices = indexed ? arrayItems(vm, a[1]) : std::vector<Value>();
        // With indices, each group of three indices forms a triangle, reading at most 300000 of
        // them; without indices, each three vertices in order do. Six numbers and no indices give
        // three vertices and one triangle, and a trailing incomplete group is ignored.
        const int count = indexed ? std::min(int(indices.size()), 300000) : values / 2;
        for (int t = 0; t + 2 < count; t += 3) {
            QPointF p[3];
            bool ok = true;
            for (int k = 0; k < 3 && ok; ++k)
                ok = vertex(indexed ? vm.toInt32(indices[size_t(t + k)]) : t + k, &p[k]);
            // A bad triangle is skipped while the rest still draw.
            if (!ok)
                continue;
            QPainterPath tri;
            tri.moveTo(p[0]);
            tri.lineTo(p[1]);
            tri.lineTo(p[2]);
            tri.closeSubpath();
            // Vertices were already multiplied by 20, so the triangle goes straight to addFigure
            // rather than through figure().
            d->addFigure(tri);
        }
        return Value();
    }, 4);
    b.method(QStringLiteral("copyFrom"), [](Vm &vm, const Value &self, Args a) {
        Drawing *d = thisDrawing(vm, self);
        const Drawing *from = drawingOf(a[0]);
        // Copying a drawing onto itself is skipped; otherwise the source drawing's content
        // replaces this one's.
        if (d && from && d != from)
            *d = *from;
        return Value();
    }, 1);
    b.method(QStringLiteral("drawPath"), [](Vm &vm, const Value &self, Args a) {
        Drawing *d = thisDrawing(vm, self);
        if (!d || !a[0].isObject() || !a[1].isObject())
            return Value();
        const std::vector<Value> commands = arrayItems(vm, a[0]), data = arrayItems(vm, a[1]);
        size_t next = 0;
        // Consumes n x, y pairs from data in order; running out of data or a non-finite pair
        // returns false.
        auto take = [&](int n, QPointF *out) {
            if (next + size_t(2 * n) > data.size())
                return false;
            for (int i = 0; i < n; ++i, next += 2) {
                const double x = vm.toNumber(data[next]), y = vm.toNumber(data[next + 1]);
                if (!finite({x, y}))
                    return false;
                out[i] = QPointF(x, y) * 20;
            }
            return true;
        };
        // Commands 1 and 2 take one point, 3 takes two, 4 and 5 take two and use only the second,
        // and 6 takes three; other values are ignored and use no data. Commands [1, 2] with data
        // [0, 0, 10, 0] move to the origin and draw to (10, 0).
        for (const Value &cmd : commands) {
            QPointF p[3];
            const int c = vm.toInt32(cmd);
            switch (c) {
            case 1:
                // Missing or bad data ends the whole path here, keeping what was already drawn.
                if (!take(1, p))
                    return Value();
                d->moveTo(p[0]);
                break;
            case 2:
                if (!take(1, p))
                    return Value();
                d->lineTo(p[0]);
                break;
            case 3:
                if (!take(2, p))
                    return Value();
                d->curveTo(p[0], p[1]);
                break;
            case 4:
            case 5:
                if (!take(2, p))
                    return Value();
                if (c == 4)
                    d->moveTo(p[1]);
                else
                    d->lineTo(p[1]);
                break;
            case 6:
                if (!take(3, p))
                    return Value();
                d->cubicTo(p[0], p[1], p[2]);
                break;
            default:
                break;
            }
        }
        return Value();
    }, 3);
    b.done();
}

} // namespace

AVM2_REGISTER("flash.display::Graphics", installGraphics);

} // namespace orv::flash::avm2
