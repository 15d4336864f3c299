// Script methods for drawing into clips, dragging and measuring them, text
// fields made and styled by scripts, the Color and Date objects,
// Function.call/apply and String.fromCharCode.
#include "flash/avm1.h"
#include "flash/drawing.h"
#include "flash/player.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <optional>

namespace orv::flash::as {

namespace {

// The colour is truncated to an integer and its low 24 bits are read as 0xRRGGBB. A non-finite
// colour gives black. Alpha in percent is clamped to 0..100 and scaled to 0..255, so 50 gives
// lround(127.5) = 128. A non-finite alpha gives full opacity.
QColor rgbWithAlpha(double rgb, double alphaPercent)
{
    const uint32_t v = std::isfinite(rgb) ? uint32_t(int64_t(rgb)) : 0;
    const double a = std::isfinite(alphaPercent) ? std::clamp(alphaPercent, 0.0, 100.0) : 100.0;
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF), int(std::lround(a * 2.55)));
}

} // namespace

// Finds the global object with this name, reads its _listeners array, and calls the named method
// with args on each object entry in order. Entries that are not objects are skipped, and a missing
// owner or list does nothing.
void Interpreter::notifyListeners(const QString &object, const QString &event, std::vector<Value> args)
{
    const Value owner = global_->props.value(key(object));
    if (owner.type != Value::Obj)
        return;
    const Value list = get(owner.o, QStringLiteral("_listeners"));
    if (list.type != Value::Obj)
        return;
    // A copy, since handlers may add or remove listeners.
    std::vector<ObjectPtr> targets;
    // The length is clamped to 0..4096, so a huge length cannot make the loop run away.
    const int n = int(std::clamp(toNumber(get(list.o, QStringLiteral("length"))), 0.0, 4096.0));
    for (int i = 0; i < n; ++i)
        if (const Value e = get(list.o, QString::number(i)); e.type == Value::Obj)
            targets.push_back(e.o);
    for (const ObjectPtr &t : targets)
        callMethod(t, event, args);
}

// Text comes from one of three places, in order. First the text a script set; then the bound
// variable on the parent, when it is defined; then the character's initial text.
QString Interpreter::fieldText(DisplayObject *d)
{
    const auto *t = static_cast<const EditTextChar *>(d->character);
    if (d->editTextSet)
        return d->editText;
    if (!t->variable.isEmpty() && d->parent)
        if (const Value v = get(d->parent->object(), t->variable); !v.isUndefined())
            return toString(v);
    return t->text;
}

// Names are matched regardless of case. htmlText returns the same text as text. length counts the
// UTF-16 units of that text.
bool Interpreter::getTextField(DisplayObject *d, const QString &name, Value *out)
{
    const auto *t = static_cast<const EditTextChar *>(d->character);
    auto is = [&](const char *n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("text") || is("htmlText") || is("length")) {
        const QString text = fieldText(d);
        *out = is("length") ? Value(double(text.size())) : Value(text);
        return true;
    }
    if (is("textColor")) {
        *out = Value(double((t->color.red() << 16) | (t->color.green() << 8) | t->color.blue()));
        return true;
    }
    // Table of the flag names and their current values; selectable is stored inverted, as
    // noSelect.
    const std::pair<const char *, bool> flags[] = {{"border", t->border}, {"wordWrap", t->wordWrap}, {"multiline", t->multiline},
                                                   {"html", t->html}, {"password", t->password}, {"selectable", !t->noSelect}};
    for (const auto &[n, v] : flags)
        if (is(n)) {
            *out = Value(v);
            return true;
        }
    if (is("variable")) {
        *out = t->variable.isEmpty() ? Value::null() : Value(t->variable);
        return true;
    }
    return false;
}

// Mirrors getTextField for writes, with names matched regardless of case. Text is stored as given,
// with no markup parsed. Writing htmlText also switches the html flag on.
bool Interpreter::setTextField(DisplayObject *d, const QString &name, const Value &v)
{
    auto is = [&](const char *n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("text") || is("htmlText")) {
        d->editText = toString(v);
        d->editTextSet = true;
        if (is("htmlText"))
            d->ownTextChar()->html = true;
        // A field bound to a variable sets the variable too.
        const auto *t = static_cast<const EditTextChar *>(d->character);
        if (!t->variable.isEmpty() && d->parent)
            set(d->parent->object(), t->variable, Value(d->editText));
        return true;
    }
    if (is("textColor")) {
        // The alpha argument of 100 keeps the text colour fully opaque.
        d->ownTextChar()->color = rgbWithAlpha(toNumber(v), 100);
        return true;
    }
    // Parallel arrays: entry i of names selects member pointer i of flags. Both hold five entries
    // in the same order, matching the loop bound.
    bool EditTextChar::*flags[] = {&EditTextChar::border, &EditTextChar::wordWrap, &EditTextChar::multiline, &EditTextChar::html,
                                   &EditTextChar::password};
    const char *names[] = {"border", "wordWrap", "multiline", "html", "password"};
    for (int i = 0; i < 5; ++i)
        if (is(names[i])) {
            d->ownTextChar()->*flags[i] = toBool(v);
            return true;
        }
    if (is("selectable")) {
        // Stored inverted: selectable = false sets noSelect.
        d->ownTextChar()->noSelect = !toBool(v);
        return true;
    }
    return false;
}

// Installs script methods on the clip prototype and adds the TextFormat, TextField, Color, Date
// and Mouse globals. Key gets listener support and String gets fromCharCode only if those globals
// already exist in global_ when this runs.
void Interpreter::setupClipMethods()
{
    auto fn = [this](Native f) { return nativeFunction(std::move(f)); };
    auto def = [this](const ObjectPtr &o, const char *name, Value v) { define(o, name, std::move(v)); };
    auto arg = &Interpreter::argAt;
    auto num = [this](std::vector<Value> &a, size_t i) { return toNumber(argAt(a, i)); };
    auto clipOf = &Interpreter::clipOfValue;
    // A clip's drawing is made on first use. After clear() resets it, the next drawing call starts
    // a fresh one.
    auto drawingOf = [](Clip *c) -> Drawing & {
        if (!c->drawing)
            c->drawing = std::make_shared<Drawing>();
        return *c->drawing;
    };
    // A point from two arguments in pixels, or nothing when not finite.
    auto pointAt = [num](std::vector<Value> &a, size_t i) -> std::optional<QPointF> {
        const double x = num(a, i), y = num(a, i + 1);
        if (!std::isfinite(x) || !std::isfinite(y))
            return std::nullopt;
        // Pixels are clamped to ±1e7 and turned into twips (×20), so (10, 2.5) becomes (200, 50).
        return QPointF(std::clamp(x, -1e7, 1e7) * 20, std::clamp(y, -1e7, 1e7) * 20);
    };
    // Reads an array-like object up to 256 elements. Anything that is not an object gives an empty
    // list.
    auto items = [this](const Value &v) {
        std::vector<Value> out;
        if (v.type != Value::Obj)
            return out;
        const int n = int(std::clamp(toNumber(get(v.o, QStringLiteral("length"))), 0.0, 256.0));
        for (int i = 0; i < n; ++i)
            out.push_back(get(v.o, QString::number(i)));
        return out;
    };

    // Drawing, in pixels of the clip's own space.
    def(clipProto_, "lineStyle", fn([clipOf, drawingOf, arg, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (Clip *c = clipOf(self)) {
            const double w = num(a, 0);
            // With no thickness, or a non-finite one, the line is switched off with width -1.
            // Otherwise the thickness is clamped to 0..255 pixels and turned into twips: 2 gives
            // 40. Alpha defaults to 100.
            if (arg(a, 0).type == Value::Undefined || !std::isfinite(w))
                drawingOf(c).lineStyle(-1, Qt::black);
            else
                drawingOf(c).lineStyle(std::clamp(w, 0.0, 255.0) * 20,
                                       rgbWithAlpha(num(a, 1), a.size() > 2 ? num(a, 2) : 100));
        }
        return Value();
    }));
    def(clipProto_, "beginFill", fn([clipOf, drawingOf, arg, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (Clip *c = clipOf(self)) {
            // beginFill() with no colour ends the current fill instead of starting one.
            if (arg(a, 0).type == Value::Undefined) {
                drawingOf(c).endFill();
                return Value();
            }
            FillStyle f;
            f.color = rgbWithAlpha(num(a, 0), a.size() > 1 ? num(a, 1) : 100);
            drawingOf(c).beginFill(f);
        }
        return Value();
    }));
    def(clipProto_, "beginGradientFill", fn([this, clipOf, drawingOf, arg, items](Interpreter &, const Value &self, std::vector<Value> &a) {
        Clip *c = clipOf(self);
        if (!c)
            return Value();
        // Each stop needs an entry in all three arrays, so the shortest one sets the count. A
        // ratio of 0..255 maps to a position of 0..1: 128 gives about 0.502, and a non-finite
        // ratio gives 0.
        const auto colours = items(arg(a, 1)), alphas = items(arg(a, 2)), ratios = items(arg(a, 3));
        FillStyle f;
        // Only "radial", in any case, gives a radial gradient; any other type is linear.
        f.type = toString(arg(a, 0)).compare(QLatin1String("radial"), Qt::CaseInsensitive) == 0 ? FillStyle::Radial : FillStyle::Linear;
        for (size_t i = 0; i < colours.size() && i < alphas.size() && i < ratios.size(); ++i) {
            const double r = toNumber(ratios[i]);
            f.stops.append({std::isfinite(r) ? std::clamp(r, 0.0, 255.0) / 255.0 : 0.0,
                            rgbWithAlpha(toNumber(colours[i]), toNumber(alphas[i]))});
        }
        // With no stops, nothing is begun, and the previous fill state is left as it was.
        if (f.stops.isEmpty())
            return Value();
        // The matrix maps the gradient square (1638.4 pixels wide) onto
        // the clip: as a box, or as its six numbers.
        const Value m = arg(a, 4);
        if (m.type == Value::Obj) {
            auto n = [&](const char *k) {
                const double v = toNumber(get(m.o, QLatin1String(k)));
                return std::isfinite(v) ? std::clamp(v, -1e7, 1e7) : 0.0;
            };
            if (toString(get(m.o, QStringLiteral("matrixType"))) == QLatin1String("box")) {
                // The scale is relative to the 1638.4-pixel square: w = 100 gives about 0.061. r
                // is in radians. The translation is the box centre in twips: x = 10 and w = 100
                // give (10 + 50) × 20 = 1000.
                const double w = n("w") / 1638.4, h = n("h") / 1638.4, r = n("r");
                f.matrix = QTransform(w * std::cos(r), w * std::sin(r), -h * std::sin(r), h * std::cos(r),
                                      (n("x") + n("w") / 2) * 20, (n("y") + n("h") / 2) * 20);
            } else {
                // The a, b, d, e entries become the linear part, in that order. g and h become the
                // translation, turned from pixels into twips.
                f.matrix = QTransform(n("a"), n("b"), n("d"), n("e"), n("g") * 20, n("h") * 20);
            }
        }
        drawingOf(c).beginFill(f);
        return Value();
    }));
    def(clipProto_, "endFill", fn([clipOf, drawingOf](Interpreter &, const Value &self, std::vector<Value> &) {
        if (Clip *c = clipOf(self))
            drawingOf(c).endFill();
        return Value();
    }));
    def(clipProto_, "moveTo", fn([clipOf, drawingOf, pointAt](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (Clip *c = clipOf(self))
            if (const auto p = pointAt(a, 0))
                drawingOf(c).moveTo(*p);
        return Value();
    }));
    def(clipProto_, "lineTo", fn([clipOf, drawingOf, pointAt](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (Clip *c = clipOf(self))
            if (const auto p = pointAt(a, 0))
                drawingOf(c).lineTo(*p);
        return Value();
    }));
    def(clipProto_, "curveTo", fn([clipOf, drawingOf, pointAt](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (Clip *c = clipOf(self)) {
            const auto control = pointAt(a, 0), to = pointAt(a, 2);
            if (control && to)
                drawingOf(c).curveTo(*control, *to);
        }
        return Value();
    }));
    def(clipProto_, "clear", fn([clipOf](Interpreter &, const Value &self, std::vector<Value> &) {
        if (Clip *c = clipOf(self))
            c->drawing.reset();
        return Value();
    }));

    // Dragging with the mouse.
    def(clipProto_, "startDrag", fn([this, clipOf, arg, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (Clip *c = clipOf(self)) {
            std::optional<QRectF> limit;
            // A constraint rectangle applies only when all four bounds are passed. normalized()
            // lets left exceed right. The first argument goes to the player as a bool.
            if (a.size() >= 5)
                limit = QRectF(QPointF(num(a, 1) * 20, num(a, 2) * 20), QPointF(num(a, 3) * 20, num(a, 4) * 20)).normalized();
            player_.startDrag(c, toBool(arg(a, 0)), limit);
        }
        return Value();
    }));
    def(clipProto_, "stopDrag", fn([this](Interpreter &, const Value &, std::vector<Value> &) {
        // Ends whatever drag is active, whichever clip the method was called on.
        player_.stopDrag();
        return Value();
    }));

    // Bounds and coordinates between spaces, in pixels.
    def(clipProto_, "getBounds", fn([this, clipOf, arg](Interpreter &, const Value &self, std::vector<Value> &a) {
        Clip *c = clipOf(self);
        if (!c)
            return Value();
        QTransform to = c->worldTransform();
        // Given a target clip, the bounds are mapped into its space through the inverse of its
        // world transform. Without one, they stay in world space.
        if (const Value t = arg(a, 0); t.type == Value::Obj && t.o->clip)
            to = to * t.o->clip->worldTransform().inverted();
        QRectF b = player_.boundsIn(c, to);
        ObjectPtr r = newObject();
        // An empty clip reports the player's own marker values.
        const bool none = b.isEmpty();
        set(r, QStringLiteral("xMin"), Value(none ? 6710886.35 : b.left() / 20));
        set(r, QStringLiteral("xMax"), Value(none ? 6710886.35 : b.right() / 20));
        set(r, QStringLiteral("yMin"), Value(none ? 6710886.35 : b.top() / 20));
        set(r, QStringLiteral("yMax"), Value(none ? 6710886.35 : b.bottom() / 20));
        return Value(r);
    }));
    // Rewrites the x and y of the given point object in place and returns undefined. If the world
    // transform cannot be inverted, globalToLocal leaves the point unchanged.
    auto mapPoint = [this, clipOf, arg](const Value &self, std::vector<Value> &a, bool toGlobal) {
        Clip *c = clipOf(self);
        const Value p = arg(a, 0);
        if (!c || p.type != Value::Obj)
            return Value();
        const QPointF in(toNumber(get(p.o, QStringLiteral("x"))) * 20, toNumber(get(p.o, QStringLiteral("y"))) * 20);
        if (!std::isfinite(in.x()) || !std::isfinite(in.y()))
            return Value();
        bool ok = true;
        const QTransform w = c->worldTransform();
        const QPointF out = toGlobal ? w.map(in) : w.inverted(&ok).map(in);
        if (ok) {
            set(p.o, QStringLiteral("x"), Value(out.x() / 20));
            set(p.o, QStringLiteral("y"), Value(out.y() / 20));
        }
        return Value();
    };
    def(clipProto_, "localToGlobal", fn([mapPoint](Interpreter &, const Value &self, std::vector<Value> &a) { return mapPoint(self, a, true); }));
    def(clipProto_, "globalToLocal", fn([mapPoint](Interpreter &, const Value &self, std::vector<Value> &a) { return mapPoint(self, a, false); }));

    // Text fields made by scripts, and their formats.
    def(clipProto_, "createTextField", fn([this, clipOf, arg, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        Clip *c = clipOf(self);
        // The arguments are name, depth, x, y, width and height. If any number is non-finite,
        // nothing is made.
        const double x = num(a, 2), y = num(a, 3), w = num(a, 4), h = num(a, 5), depth = num(a, 1);
        if (!c || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) || !std::isfinite(depth))
            return Value();
        auto d = std::make_unique<DisplayObject>(player_, nullptr, c);
        EditTextChar *t = d->ownTextChar();
        t->bounds = QRectF(0, 0, std::clamp(w, 0.0, 1e5) * 20, std::clamp(h, 0.0, 1e5) * 20);
        // A default text height of 240 twips, which is 12 pixels.
        t->height = 240;
        t->deviceFont = QStringLiteral("Times New Roman");
        d->name = toString(arg(a, 0));
        // The script depth is clamped and then shifted by 16384, so depth 0 is stored at 16384 and
        // depth -16384 at 0.
        d->depth = int(std::clamp(depth, -16384.0, 1048575.0)) + 16384;
        d->matrix = QTransform::fromTranslate(std::clamp(x, -1e7, 1e7) * 20, std::clamp(y, -1e7, 1e7) * 20);
        d->scripted = true;
        // Any child already at that depth is removed first, so the new field replaces it.
        c->removeChild(d->depth);
        DisplayObject *made = d.get();
        c->children[made->depth] = std::move(d);
        return Value(made->object());
    }));
    Value formatCtor = fn([this, arg](Interpreter &, const Value &self, std::vector<Value> &a) {
        // Runs only on a new non-clip object. All nine fields are assigned, and those without a
        // matching argument get null.
        if (self.type != Value::Obj || self.o->clip)
            return Value();
        const char *names[] = {"font", "size", "color", "bold", "italic", "underline", "url", "target", "align"};
        for (size_t i = 0; i < std::size(names); ++i)
            set(self.o, QLatin1String(names[i]), i < a.size() ? a[i] : Value::null());
        return Value();
    });
    def(formatCtor.o, "prototype", Value(newObject()));
    def(global_, "TextFormat", formatCtor);
    auto textOf = [](const Value &self) -> DisplayObject * {
        return self.type == Value::Obj && self.o->clip && self.o->clip->kind() == CharKind::EditText ? self.o->clip : nullptr;
    };
    auto applyFormat = [this, textOf, arg](const Value &self, std::vector<Value> &a) {
        DisplayObject *d = textOf(self);
        // The format is the last argument when there are several and the last is an object,
        // otherwise the first. So setTextFormat(begin, end, fmt) still applies fmt, to the whole
        // field.
        const Value f = arg(a, a.size() > 1 && a.back().type == Value::Obj ? a.size() - 1 : 0);
        if (!d || f.type != Value::Obj)
            return Value();
        EditTextChar *t = d->ownTextChar();
        auto given = [&](const char *k) {
            const Value v = get(f.o, QLatin1String(k));
            // A null or undefined field leaves that attribute of the text unchanged.
            return v.type == Value::Undefined || v.type == Value::Null ? std::optional<Value>() : std::optional<Value>(v);
        };
        if (const auto v = given("font"))
            t->deviceFont = toString(*v);
        if (const auto v = given("size"); v && std::isfinite(toNumber(*v)))
            t->height = std::clamp(toNumber(*v), 1.0, 1000.0) * 20;
        if (const auto v = given("color"))
            t->color = rgbWithAlpha(toNumber(*v), 100);
        if (const auto v = given("bold"))
            t->bold = toBool(*v);
        if (const auto v = given("italic"))
            t->italic = toBool(*v);
        if (const auto v = given("align")) {
            const QString al = toString(*v);
            // Alignment codes: 0 is left, 1 right, 2 center and 3 justify. Any other string means
            // left. getTextFormat maps them back.
            t->align = al == QLatin1String("right") ? 1 : al == QLatin1String("center") ? 2 : al == QLatin1String("justify") ? 3 : 0;
        }
        return Value();
    };
    ObjectPtr fieldProto = newObject();
    // The constructor does nothing; only its prototype carries the format methods.
    Value fieldCtor = fn([](Interpreter &, const Value &, std::vector<Value> &) { return Value(); });
    def(fieldCtor.o, "prototype", Value(fieldProto));
    def(global_, "TextField", fieldCtor);
    def(fieldProto, "setTextFormat", fn([applyFormat](Interpreter &, const Value &self, std::vector<Value> &a) { return applyFormat(self, a); }));
    def(fieldProto, "setNewTextFormat", fn([applyFormat](Interpreter &, const Value &self, std::vector<Value> &a) { return applyFormat(self, a); }));
    def(fieldProto, "getTextFormat", fn([this, textOf](Interpreter &, const Value &self, std::vector<Value> &) {
        DisplayObject *d = textOf(self);
        if (!d)
            return Value();
        // Reports six of the format fields. An empty device font is reported as "_sans", and the
        // size is converted back from twips to pixels.
        const auto *t = static_cast<const EditTextChar *>(d->character);
        ObjectPtr f = newObject();
        set(f, QStringLiteral("font"), Value(t->deviceFont.isEmpty() ? QStringLiteral("_sans") : t->deviceFont));
        set(f, QStringLiteral("size"), Value(t->height / 20));
        set(f, QStringLiteral("color"), Value(double((t->color.red() << 16) | (t->color.green() << 8) | t->color.blue())));
        set(f, QStringLiteral("bold"), Value(t->bold > 0));
        set(f, QStringLiteral("italic"), Value(t->italic > 0));
        set(f, QStringLiteral("align"), Value(t->align == 1 ? "right" : t->align == 2 ? "center" : t->align == 3 ? "justify" : "left"));
        return Value(f);
    }));

    // Color: a clip's colour transform, by the clip or a path to it.
    auto colorProto = newObject();
    // The target, either a clip object or a path string, is kept in the hidden $target property
    // for the prototype methods to read.
    Value colorCtor = fn([](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (self.type == Value::Obj && !self.o->clip && !a.empty())
            self.o->props.insert(QStringLiteral("$target"), a[0]);
        return self;
    });
    def(colorCtor.o, "prototype", Value(colorProto));
    def(global_, "Color", colorCtor);
    // A clip object counts only while its display object is not removed. A string is resolved as a
    // path from the root on every call. Anything else gives null, and the methods then do nothing.
    auto targetOf = [this](const Value &self) -> DisplayObject * {
        if (self.type != Value::Obj)
            return nullptr;
        const Value t = self.o->props.value(QStringLiteral("$target"));
        if (t.type == Value::Obj)
            return t.o->clip && !t.o->clip->removed ? t.o->clip : nullptr;
        return t.type == Value::String ? player_.resolveTarget(t.s, &player_.root()) : nullptr;
    };
    def(colorProto, "setRGB", fn([targetOf, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (DisplayObject *o = targetOf(self)) {
            const QColor c = rgbWithAlpha(num(a, 0), 100);
            // With the colour multipliers at zero and the offsets set to the colour, every pixel
            // takes that colour while alpha is kept: 0xFF8000 gives offsets 255, 128 and 0.
            o->cxform.rm = o->cxform.gm = o->cxform.bm = 0;
            o->cxform.ra = c.red();
            o->cxform.ga = c.green();
            o->cxform.ba = c.blue();
            o->transformFromScript = true;
        }
        return Value();
    }));
    def(colorProto, "getRGB", fn([targetOf](Interpreter &, const Value &self, std::vector<Value> &) {
        DisplayObject *o = targetOf(self);
        if (!o)
            return Value();
        auto ch = [](double v) { return std::clamp(int(v), 0, 255); };
        // Reads back only the offsets, each clamped to 0..255.
        return Value(double((ch(o->cxform.ra) << 16) | (ch(o->cxform.ga) << 8) | ch(o->cxform.ba)));
    }));
    // Multipliers in percent (ra, ga, ba, aa) and offsets (rb, gb, bb, ab).
    static const std::pair<const char *, const char *> channels[] = {{"ra", "rb"}, {"ga", "gb"}, {"ba", "bb"}, {"aa", "ab"}};
    def(colorProto, "setTransform", fn([this, targetOf, arg](Interpreter &, const Value &self, std::vector<Value> &a) {
        DisplayObject *o = targetOf(self);
        const Value t = arg(a, 0);
        if (!o || t.type != Value::Obj)
            return Value();
        double *mult[] = {&o->cxform.rm, &o->cxform.gm, &o->cxform.bm, &o->cxform.am};
        double *add[] = {&o->cxform.ra, &o->cxform.ga, &o->cxform.ba, &o->cxform.aa};
        for (int i = 0; i < 4; ++i) {
            const Value m = get(t.o, QLatin1String(channels[i].first)), b = get(t.o, QLatin1String(channels[i].second));
            // Multipliers are given in percent and stored as fractions, so ra = 50 becomes 0.5. A
            // missing or non-finite entry leaves its channel unchanged. getTransform multiplies by
            // 100 again.
            if (m.type != Value::Undefined && std::isfinite(toNumber(m)))
                *mult[i] = std::clamp(toNumber(m), -1e5, 1e5) / 100;
            if (b.type != Value::Undefined && std::isfinite(toNumber(b)))
                *add[i] = std::clamp(toNumber(b), -1e5, 1e5);
        }
        o->transformFromScript = true;
        return Value();
    }));
    def(colorProto, "getTransform", fn([this, targetOf](Interpreter &, const Value &self, std::vector<Value> &) {
        DisplayObject *o = targetOf(self);
        if (!o)
            return Value();
        const double mult[] = {o->cxform.rm, o->cxform.gm, o->cxform.bm, o->cxform.am};
        const double add[] = {o->cxform.ra, o->cxform.ga, o->cxform.ba, o->cxform.aa};
        ObjectPtr r = newObject();
        for (int i = 0; i < 4; ++i) {
            set(r, QLatin1String(channels[i].first), Value(mult[i] * 100));
            set(r, QLatin1String(channels[i].second), Value(add[i]));
        }
        return Value(r);
    }));

    // Function.call and Function.apply.
    def(functionProto_, "call", fn([this](Interpreter &, const Value &self, std::vector<Value> &a) {
        // The first argument becomes this, and the remaining ones are passed on as the arguments.
        const Value thisArg = a.empty() ? Value() : a[0];
        std::vector<Value> rest(a.size() > 1 ? a.begin() + 1 : a.end(), a.end());
        return call(self, thisArg, std::move(rest));
    }));
    def(functionProto_, "apply", fn([this, arg](Interpreter &, const Value &self, std::vector<Value> &a) {
        std::vector<Value> list;
        // Reads up to 4096 elements of an array-like second argument. If it is not an object, the
        // call gets no arguments.
        if (const Value v = arg(a, 1); v.type == Value::Obj) {
            const int n = int(std::clamp(toNumber(get(v.o, QStringLiteral("length"))), 0.0, 4096.0));
            for (int i = 0; i < n; ++i)
                list.push_back(get(v.o, QString::number(i)));
        }
        return call(self, arg(a, 0), std::move(list));
    }));

    // Date: milliseconds since 1970 (UTC); the fields in local time, or in
    // UTC for the getUTC... methods.
    auto dateProto = newObject();
    Value dateCtor = fn([this, num, dateProto](Interpreter &, const Value &self, std::vector<Value> &a) {
        // Called as a function rather than with new: today as text.
        if (self.type != Value::Obj || self.o->clip || self.o->proto != dateProto) {
            ObjectPtr now = newObject(QStringLiteral("Date"));
            now->props.insert(QStringLiteral("$time"), Value(double(QDateTime::currentMSecsSinceEpoch())));
            return Value(toString(Value(now)));
        }
        double t = double(QDateTime::currentMSecsSinceEpoch());
        // One argument is milliseconds since 1970. Two or more are year, month (from 0), day,
        // hours, minutes, seconds and milliseconds. A missing day defaults to 1, and a non-finite
        // or huge field makes the time NaN.
        if (a.size() == 1) {
            t = num(a, 0);
        } else if (a.size() >= 2) {
            double f[7] = {0, 0, 1, 0, 0, 0, 0};
            for (size_t i = 0; i < a.size() && i < 7; ++i)
                f[i] = num(a, i);
            bool finite = true;
            for (double v : f)
                finite = finite && std::isfinite(v) && std::fabs(v) < 1e7;
            if (!finite) {
                t = std::numeric_limits<double>::quiet_NaN();
            } else {
                // Two-digit years are 19xx; months and days may run over.
                const int year = f[0] >= 0 && f[0] < 100 ? 1900 + int(f[0]) : int(f[0]);
                // Overflow carries: (2000, 13) lands in February 2001, and day 0 is the last day
                // of the month before. Hours and smaller fields are added as milliseconds, so they
                // carry too.
                const QDate base = QDate(year, 1, 1).addMonths(int(f[1])).addDays(qint64(f[2]) - 1);
                const QDateTime d(base, QTime(0, 0), QTimeZone::systemTimeZone());
                t = double(d.toMSecsSinceEpoch()) + ((f[3] * 60 + f[4]) * 60 + f[5]) * 1000 + f[6];
            }
        }
        self.o->className = QStringLiteral("Date");
        self.o->props.insert(QStringLiteral("$time"), Value(t));
        return self;
    });
    def(dateCtor.o, "prototype", Value(dateProto));
    def(global_, "Date", dateCtor);
    auto timeOf = [this](const Value &self) {
        return self.type == Value::Obj ? toNumber(self.o->props.value(QStringLiteral("$time"))) : std::numeric_limits<double>::quiet_NaN();
    };
    struct Field {
        const char *name;
        int (*get)(const QDateTime &);
    };
    // The month runs from 0. dayOfWeek runs from Monday = 1 to Sunday = 7, so % 7 makes Sunday 0.
    static const Field fields[] = {
        {"FullYear", [](const QDateTime &d) { return d.date().year(); }},
        {"Month", [](const QDateTime &d) { return d.date().month() - 1; }},
        {"Date", [](const QDateTime &d) { return d.date().day(); }},
        {"Day", [](const QDateTime &d) { return d.date().dayOfWeek() % 7; }},
        {"Hours", [](const QDateTime &d) { return d.time().hour(); }},
        {"Minutes", [](const QDateTime &d) { return d.time().minute(); }},
        {"Seconds", [](const QDateTime &d) { return d.time().second(); }},
        {"Milliseconds", [](const QDateTime &d) { return d.time().msec(); }},
    };
    // Each field gets a local get method and a getUTC method, sixteen in all.
    for (const Field &f : fields)
        for (bool utc : {false, true}) {
            const QByteArray name = QByteArray(utc ? "getUTC" : "get") + f.name;
            def(dateProto, name.constData(), fn([timeOf, get = f.get, utc](Interpreter &, const Value &self, std::vector<Value> &) {
                const double t = timeOf(self);
                // Times that are non-finite or beyond ±8.64e15 ms give NaN.
                if (!std::isfinite(t) || std::fabs(t) > 8.64e15)
                    return Value(std::numeric_limits<double>::quiet_NaN());
                QDateTime d = QDateTime::fromMSecsSinceEpoch(qint64(t), QTimeZone::utc());
                if (!utc)
                    d = d.toLocalTime();
                return Value(get(d));
            }));
        }
    def(dateProto, "getYear", fn([timeOf](Interpreter &, const Value &self, std::vector<Value> &) {
        const double t = timeOf(self);
        if (!std::isfinite(t) || std::fabs(t) > 8.64e15)
            return Value(std::numeric_limits<double>::quiet_NaN());
        // Years since 1900 in local time, so 2005 gives 105.
        return Value(QDateTime::fromMSecsSinceEpoch(qint64(t)).date().year() - 1900);
    }));
    def(dateProto, "getTime", fn([timeOf](Interpreter &, const Value &self, std::vector<Value> &) { return Value(timeOf(self)); }));
    def(dateProto, "valueOf", fn([timeOf](Interpreter &, const Value &self, std::vector<Value> &) { return Value(timeOf(self)); }));
    def(dateProto, "getTimezoneOffset", fn([](Interpreter &, const Value &, std::vector<Value> &) {
        // Uses the current offset, not the one at this date's time. It is in minutes and positive
        // west of UTC: UTC+2 gives -120.
        return Value(-QDateTime::currentDateTime().offsetFromUtc() / 60);
    }));
    def(dateProto, "setTime", fn([num](Interpreter &, const Value &self, std::vector<Value> &a) {
        // Stores the number without checking that the object is a Date, and returns it even when
        // self is not an object.
        if (self.type == Value::Obj)
            self.o->props.insert(QStringLiteral("$time"), Value(num(a, 0)));
        return Value(num(a, 0));
    }));
    def(dateProto, "toString", fn([this](Interpreter &, const Value &self, std::vector<Value> &) { return Value(toString(self)); }));

    // Key and Mouse listeners, kept in their _listeners arrays.
    const Value keyObj = global_->props.value(key(QStringLiteral("Key")));
    ObjectPtr mouseObj = newObject();
    def(global_, "Mouse", Value(mouseObj));
    // Key gets listener methods only if a global Key already exists. Mouse is always made here.
    for (const ObjectPtr &owner : {keyObj.type == Value::Obj ? keyObj.o : ObjectPtr(), mouseObj}) {
        if (!owner)
            continue;
        def(owner, "_listeners", Value(newArray()));
        def(owner, "addListener", fn([this, owner](Interpreter &, const Value &, std::vector<Value> &a) {
            const Value list = get(owner, QStringLiteral("_listeners"));
            if (a.empty() || a[0].type != Value::Obj || list.type != Value::Obj)
                return Value(false);
            const int n = int(std::clamp(toNumber(get(list.o, QStringLiteral("length"))), 0.0, 4096.0));
            for (int i = 0; i < n; ++i)
                if (const Value e = get(list.o, QString::number(i)); e.type == Value::Obj && e.o == a[0].o)
                    return Value(true);
            // A listener already in the list is not added again but still returns true. Once the
            // list reaches 4096 entries, new ones are dropped and true is still returned.
            if (n < 4096)
                set(list.o, QString::number(n), a[0]);
            return Value(true);
        }));
        def(owner, "removeListener", fn([this, owner](Interpreter &, const Value &, std::vector<Value> &a) {
            const Value list = get(owner, QStringLiteral("_listeners"));
            if (a.empty() || list.type != Value::Obj)
                return Value(false);
            std::vector<Value> kept;
            bool found = false;
            const int n = int(std::clamp(toNumber(get(list.o, QStringLiteral("length"))), 0.0, 4096.0));
            // Every entry matching the argument is dropped, not only the first.
            for (int i = 0; i < n; ++i) {
                const Value e = get(list.o, QString::number(i));
                if (e.type == Value::Obj && a[0].type == Value::Obj && e.o == a[0].o)
                    found = true;
                else
                    kept.push_back(e);
            }
            set(owner, QStringLiteral("_listeners"), Value(newArray(kept)));
            return Value(found);
        }));
    }
    // The pointer stays as the host shows it.
    def(mouseObj, "hide", fn([](Interpreter &, const Value &, std::vector<Value> &) { return Value(0); }));
    def(mouseObj, "show", fn([](Interpreter &, const Value &, std::vector<Value> &) { return Value(1); }));

    // String.fromCharCode
    if (const Value s = global_->props.value(key(QStringLiteral("String"))); s.type == Value::Obj)
        def(s.o, "fromCharCode", fn([this](Interpreter &, const Value &, std::vector<Value> &a) {
            QString out;
            for (const Value &v : a)
                out += QChar(char16_t(uint16_t(toNumber(v))));
            return Value(out);
        }));
}

} // namespace orv::flash::as
