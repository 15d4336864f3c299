// MovieClip's drawing methods, in pixels of the clip's own space.
#include "flash/avm1/interpreter.h"
#include "flash/drawing.h"
#include "flash/player.h"

#include <cmath>
#include <optional>

namespace orv::flash::avm1 {

namespace {

QColor rgbWithAlpha(double rgb, double alphaPercent)
{
    // Only the low 24 bits of the colour count, and a non-finite colour gives black. The alpha
    // percent is clamped to 0–100 and scaled to 0–255: 50 gives lround(127.5) = 128. A non-finite
    // alpha is opaque.
    const uint32_t v = std::isfinite(rgb) ? uint32_t(int64_t(rgb)) : 0;
    const double a = std::isfinite(alphaPercent) ? std::clamp(alphaPercent, 0.0, 100.0) : 100.0;
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF), int(std::lround(a * 2.55)));
}

// Creates the clip's Drawing on first use, so even endFill on a clip that never drew allocates
// one. Selves that are not clips give null and every method does nothing.
Drawing *drawingOf(const Value &self)
{
    Clip *c = Interpreter::clipOf(self);
    if (!c)
        return nullptr;
    if (!c->drawing)
        c->drawing = std::make_shared<Drawing>();
    return c->drawing.get();
}

// A point from two arguments in pixels, or nothing when not finite.
std::optional<QPointF> pointAt(Interpreter &in, Args &a, size_t i)
{
    // Reads arguments i and i + 1. The result is clamped to ±1e7 pixels and then multiplied by 20:
    // (10, 5) becomes (200, 100).
    const double x = in.toNumber(a[i]), y = in.toNumber(a[i + 1]);
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    return QPointF(std::clamp(x, -1e7, 1e7) * 20, std::clamp(y, -1e7, 1e7) * 20);
}

std::vector<Value> itemsOf(Interpreter &in, const Value &v)
{
    // Arguments that are not objects give no items, so gradient stops end up empty.
    return v.type == Value::Obj ? in.arrayItems(v.o, 256) : std::vector<Value>();
}

} // namespace

ORV_AVM1_INSTALL(MovieClipDrawing, 31)
{
    // The methods go onto the existing MovieClip prototype and carry Version6 like its other
    // members.
    const ObjectPtr proto = in.proto(QStringLiteral("MovieClip"));
    const uint16_t attrs = Attr::DontEnum | Attr::DontDelete | Attr::Version6;
    in.defineMethod(proto, QStringLiteral("lineStyle"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (Drawing *d = drawingOf(self)) {
            const double w = in.toNumber(a[0]);
            // An undefined or non-finite thickness passes -1 with black. Otherwise the thickness
            // is clamped to 0–255 pixels and scaled by 20, and alpha defaults to 100 percent.
            if (a[0].isUndefined() || !std::isfinite(w))
                d->lineStyle(-1, Qt::black);
            else
                d->lineStyle(std::clamp(w, 0.0, 255.0) * 20, rgbWithAlpha(in.toNumber(a[1]), a.size() > 2 ? in.toNumber(a[2]) : 100));
        }
        return {};
    }, attrs);
    in.defineMethod(proto, QStringLiteral("beginFill"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (Drawing *d = drawingOf(self)) {
            // beginFill with no colour ends the current fill instead of starting one.
            if (a[0].isUndefined()) {
                d->endFill();
                return {};
            }
            FillStyle f;
            f.color = rgbWithAlpha(in.toNumber(a[0]), a.size() > 1 ? in.toNumber(a[1]) : 100);
            d->beginFill(f);
        }
        return {};
    }, attrs);
    in.defineMethod(proto, QStringLiteral("beginGradientFill"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        Drawing *d = drawingOf(self);
        if (!d)
            return {};
        const auto colours = itemsOf(in, a[1]), alphas = itemsOf(in, a[2]), ratios = itemsOf(in, a[3]);
        FillStyle f;
        // Anything but "radial", in any case, gives a linear gradient.
        f.type = in.toString(a[0]).compare(QLatin1String("radial"), Qt::CaseInsensitive) == 0 ? FillStyle::Radial : FillStyle::Linear;
        // Stops stop at the shortest of the three arrays. A ratio of 0–255 maps to 0–1 (128 gives
        // about 0.502), and a non-finite ratio gives 0.
        for (size_t i = 0; i < colours.size() && i < alphas.size() && i < ratios.size(); ++i) {
            const double r = in.toNumber(ratios[i]);
            f.stops.append({std::isfinite(r) ? std::clamp(r, 0.0, 255.0) / 255.0 : 0.0,
                            rgbWithAlpha(in.toNumber(colours[i]), in.toNumber(alphas[i]))});
        }
        // With no stops no fill is started and the current fill stays as it was.
        if (f.stops.isEmpty())
            return {};
        // The matrix maps the gradient square (1638.4 pixels wide) onto the
        // clip: as a box, or as its six numbers.
        if (a[4].type == Value::Obj) {
            const ObjectPtr m = a[4].o;
            auto n = [&](const char *k) {
                const double v = in.toNumber(in.get(m, QLatin1String(k)));
                return std::isfinite(v) ? std::clamp(v, -1e7, 1e7) : 0.0;
            };
            if (in.toString(in.get(m, QStringLiteral("matrixType"))) == QLatin1String("box")) {
                // Box form: the gradient square is scaled to w × h and rotated by r radians. Its
                // centre moves to the middle of the box, so x = 0 and w = 100 give a horizontal
                // offset of 50 × 20 = 1000.
                const double w = n("w") / 1638.4, h = n("h") / 1638.4, r = n("r");
                f.matrix = QTransform(w * std::cos(r), w * std::sin(r), -h * std::sin(r), h * std::cos(r),
                                      (n("x") + n("w") / 2) * 20, (n("y") + n("h") / 2) * 20);
            } else {
                // Six-number form: a, b, d, e are the linear part and g, h the translation in
                // pixels, scaled by 20. Here "h" is a translation, not a height.
                f.matrix = QTransform(n("a"), n("b"), n("d"), n("e"), n("g") * 20, n("h") * 20);
            }
        }
        // With no matrix object, f keeps FillStyle's default matrix.
        d->beginFill(f);
        return {};
    }, attrs);
    in.defineMethod(proto, QStringLiteral("endFill"), [](Interpreter &, const Value &self, Args &) -> Value {
        if (Drawing *d = drawingOf(self))
            d->endFill();
        return {};
    }, attrs);
    in.defineMethod(proto, QStringLiteral("moveTo"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (Drawing *d = drawingOf(self))
            if (const auto p = pointAt(in, a, 0))
                d->moveTo(*p);
        return {};
    }, attrs);
    in.defineMethod(proto, QStringLiteral("lineTo"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (Drawing *d = drawingOf(self))
            if (const auto p = pointAt(in, a, 0))
                d->lineTo(*p);
        return {};
    }, attrs);
    in.defineMethod(proto, QStringLiteral("curveTo"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (Drawing *d = drawingOf(self)) {
            const auto control = pointAt(in, a, 0), to = pointAt(in, a, 2);
            // The curve is drawn only when all four numbers are finite.
            if (control && to)
                d->curveTo(*control, *to);
        }
        return {};
    }, attrs);
    in.defineMethod(proto, QStringLiteral("clear"), [](Interpreter &, const Value &self, Args &) -> Value {
        // Drops the whole Drawing, line style and fill included. The next drawing call starts from
        // a fresh one.
        if (Clip *c = Interpreter::clipOf(self))
            c->drawing.reset();
        return {};
    }, attrs);
}

} // namespace orv::flash::avm1
