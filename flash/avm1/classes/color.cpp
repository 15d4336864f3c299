// Color: a clip's colour transform, reached through the clip or a path.
#include "flash/avm1/interpreter.h"
#include "flash/player.h"

#include <cmath>

namespace orv::flash::avm1 {

namespace {

// Holds the constructor's first argument as given: a clip object, a path string or anything else.
struct ColorData : HostData {
    Value target;
};

// Resolves the target again on every call. An object target must still have a display object that
// is not removed. Null or undefined gives nothing. Any other value is turned into a path and
// resolved from the root, so a clip placed at that path later is found.
DisplayObject *targetOf(Interpreter &in, const Value &self)
{
    ColorData *c = self.type == Value::Obj ? self.o->hostAs<ColorData>() : nullptr;
    if (!c)
        return nullptr;
    if (c->target.type == Value::Obj)
        return c->target.o->display && !c->target.o->display->removed ? c->target.o->display : nullptr;
    if (c->target.isNullish())
        return nullptr;
    return in.resolveTarget(in.toString(c->target), &in.player().root());
}

// Multipliers in percent (ra, ga, ba, aa) and offsets (rb, gb, bb, ab).
const std::pair<const char *, const char *> kChannels[] = {{"ra", "rb"}, {"ga", "gb"}, {"ba", "bb"}, {"aa", "ab"}};

} // namespace

ORV_AVM1_INSTALL(Color, 30)
{
    ObjectPtr proto = in.newObject();
    ObjectPtr ctor = in.newFunction([](Interpreter &, const Value &self, Args &a) -> Value {
        // Data is attached only to plain objects. A call on a display object, or one without an
        // object for this, attaches nothing, and every method then finds no target and does
        // nothing.
        if (self.type == Value::Obj && !self.o->display) {
            auto data = std::make_shared<ColorData>();
            data->target = a[0];
            self.o->host = data;
        }
        return {};
    }, proto);
    in.define(in.global(), QStringLiteral("Color"), Value(ctor), Attr::DontEnum);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete | Attr::ReadOnly;
    in.defineMethod(proto, QStringLiteral("setRGB"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (DisplayObject *o = targetOf(in, self)) {
            const uint32_t v = uint32_t(in.toInt(a[0]));
            // Zeroing the colour multipliers and putting the colour into the offsets paints the
            // clip one flat colour. Alpha is kept. 0xFF8000 gives offsets 255, 128, 0.
            o->cxform.rm = o->cxform.gm = o->cxform.bm = 0;
            o->cxform.ra = (v >> 16) & 0xFF;
            o->cxform.ga = (v >> 8) & 0xFF;
            o->cxform.ba = v & 0xFF;
            // Marks the transform as set by script.
            o->transformFromScript = true;
        }
        return {};
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getRGB"), [](Interpreter &in, const Value &self, Args &) -> Value {
        DisplayObject *o = targetOf(in, self);
        if (!o)
            return {};
        // Reads the offsets only, truncated and masked to 8 bits: an offset of 300 reads as 44 and
        // -1 reads as 255. Multipliers do not affect the result.
        auto ch = [](double v) { return int(v) & 0xFF; };
        return Value(double((ch(o->cxform.ra) << 16) | (ch(o->cxform.ga) << 8) | ch(o->cxform.ba)));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("setTransform"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        DisplayObject *o = targetOf(in, self);
        if (!o || a[0].type != Value::Obj)
            return {};
        double *mult[] = {&o->cxform.rm, &o->cxform.gm, &o->cxform.bm, &o->cxform.am};
        double *add[] = {&o->cxform.ra, &o->cxform.ga, &o->cxform.ba, &o->cxform.aa};
        for (int i = 0; i < 4; ++i) {
            // Only keys present on the argument change the transform. Percent values are clamped
            // to ±100000 and then divided by 100, so ra 50 becomes 0.5, and non-finite values
            // become 0. Offsets are clamped the same way but kept as given.
            if (in.has(a[0].o, QLatin1String(kChannels[i].first))) {
                const double m = in.toNumber(in.get(a[0].o, QLatin1String(kChannels[i].first)));
                *mult[i] = std::isfinite(m) ? std::clamp(m, -1e5, 1e5) / 100 : 0;
            }
            if (in.has(a[0].o, QLatin1String(kChannels[i].second))) {
                const double b = in.toNumber(in.get(a[0].o, QLatin1String(kChannels[i].second)));
                *add[i] = std::isfinite(b) ? std::clamp(b, -1e5, 1e5) : 0;
            }
        }
        o->transformFromScript = true;
        return {};
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getTransform"), [](Interpreter &in, const Value &self, Args &) -> Value {
        DisplayObject *o = targetOf(in, self);
        if (!o)
            return {};
        const double mult[] = {o->cxform.rm, o->cxform.gm, o->cxform.bm, o->cxform.am};
        const double add[] = {o->cxform.ra, o->cxform.ga, o->cxform.ba, o->cxform.aa};
        ObjectPtr r = in.newObject();
        for (int i = 0; i < 4; ++i) {
            // Multipliers are returned in percent again (0.5 reads as 50) on a new object each
            // call, so edits to the result do not reach the clip.
            in.set(r, QLatin1String(kChannels[i].first), Value(mult[i] * 100));
            in.set(r, QLatin1String(kChannels[i].second), Value(add[i]));
        }
        return Value(r);
    }, hidden);
}

} // namespace orv::flash::avm1
