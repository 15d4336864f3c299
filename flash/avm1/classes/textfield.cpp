// TextField and TextFormat.
#include "flash/avm1/interpreter.h"
#include "flash/player.h"

#include <cmath>
#include <optional>

namespace orv::flash::avm1 {

namespace {

QColor rgbColor(double rgb)
{
    const uint32_t v = std::isfinite(rgb) ? uint32_t(int64_t(rgb)) : 0;
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

DisplayObject *textOf(const Value &self)
{
    DisplayObject *d = Interpreter::displayOf(self);
    return d && d->kind() == CharKind::EditText ? d : nullptr;
}

Value applyFormat(Interpreter &in, const Value &self, Args &a)
{
    DisplayObject *d = textOf(self);
    const Value f = a[a.size() > 1 && a.v.back().type == Value::Obj ? a.size() - 1 : 0];
    if (!d || f.type != Value::Obj)
        return {};
    EditTextChar *t = d->ownTextChar();
    auto given = [&](const char *k) {
        const Value v = in.get(f.o, QLatin1String(k));
        return v.isNullish() ? std::optional<Value>() : std::optional<Value>(v);
    };
    if (const auto v = given("font"))
        t->deviceFont = in.toString(*v);
    if (const auto v = given("size"); v && std::isfinite(in.toNumber(*v)))
        t->height = std::clamp(in.toNumber(*v), 1.0, 1000.0) * 20;
    if (const auto v = given("color"))
        t->color = rgbColor(in.toNumber(*v));
    if (const auto v = given("bold"))
        t->bold = in.toBool(*v);
    if (const auto v = given("italic"))
        t->italic = in.toBool(*v);
    if (const auto v = given("align")) {
        const QString al = in.toString(*v);
        t->align = al == QLatin1String("right") ? 1 : al == QLatin1String("center") ? 2 : al == QLatin1String("justify") ? 3 : 0;
    }
    return {};
}

} // namespace

ORV_AVM1_INSTALL(TextField, 30)
{
    ObjectPtr proto = in.newObject();
    in.setProto(QStringLiteral("TextField"), proto);
    ObjectPtr ctor = in.newFunction([](Interpreter &, const Value &, Args &) { return Value(); });
    in.define(ctor, QStringLiteral("prototype"), Value(proto), Attr::DontEnum | Attr::Version6);
    in.define(proto, QStringLiteral("constructor"), Value(ctor), Attr::DontEnum);
    in.define(in.global(), QStringLiteral("TextField"), Value(ctor), Attr::DontEnum);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    in.defineMethod(proto, QStringLiteral("setTextFormat"), applyFormat, hidden);
    in.defineMethod(proto, QStringLiteral("setNewTextFormat"), applyFormat, hidden);
    in.defineMethod(proto, QStringLiteral("getTextFormat"), [](Interpreter &in, const Value &self, Args &) -> Value {
        DisplayObject *d = textOf(self);
        if (!d)
            return {};
        const auto *t = static_cast<const EditTextChar *>(d->character);
        ObjectPtr f = in.construct(in.get(in.global(), QStringLiteral("TextFormat")), {}).o;
        if (!f)
            return {};
        in.set(f, QStringLiteral("font"), Value(t->deviceFont.isEmpty() ? QStringLiteral("_sans") : t->deviceFont));
        in.set(f, QStringLiteral("size"), Value(t->height / 20));
        in.set(f, QStringLiteral("color"), Value(double((t->color.red() << 16) | (t->color.green() << 8) | t->color.blue())));
        in.set(f, QStringLiteral("bold"), Value(t->bold > 0));
        in.set(f, QStringLiteral("italic"), Value(t->italic > 0));
        in.set(f, QStringLiteral("align"), Value(t->align == 1 ? "right" : t->align == 2 ? "center" : t->align == 3 ? "justify" : "left"));
        return Value(f);
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getNewTextFormat"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        return in.callFunction(in.get(self.type == Value::Obj ? self.o : nullptr, QStringLiteral("getTextFormat")), self, a.v);
    }, hidden);
    in.defineMethod(proto, QStringLiteral("removeTextField"), [](Interpreter &in, const Value &self, Args &) -> Value {
        DisplayObject *d = textOf(self);
        if (d && d->parent && d->depth >= 16384)
            d->parent->removeChild(d->depth);
        (void)in;
        return {};
    }, hidden);
}

ORV_AVM1_INSTALL(TextFormat, 30)
{
    ObjectPtr proto = in.newObject();
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj || self.o->display)
            return {};
        static const char *names[] = {"font", "size", "color", "bold", "italic", "underline", "url", "target", "align",
                                      "leftMargin", "rightMargin", "indent", "leading"};
        for (size_t i = 0; i < std::size(names); ++i)
            in.set(self.o, QLatin1String(names[i]), i < a.size() ? a[i] : Value::null());
        for (const char *n : {"blockIndent", "tabStops", "bullet", "kerning", "letterSpacing", "display"})
            in.set(self.o, QLatin1String(n), Value::null());
        return {};
    }, proto);
    in.define(in.global(), QStringLiteral("TextFormat"), Value(ctor), Attr::DontEnum);
}

ORV_AVM1_INSTALL(TextSnapshot, 60)
{
    // Static text of a clip is not offered to scripts; snapshots hold none.
    defineInertClass(in, QStringLiteral("TextSnapshot"),
                     {"getCount", "setSelected", "getSelected", "getText", "getSelectedText", "hitTestTextNearPos",
                      "findText", "setSelectColor", "getTextRunInfo"});
}

} // namespace orv::flash::avm1
