// Sound: library sounds started and stopped by scripts, with a volume and a
// channel transform. Sounds made for the same clip share them, and so do
// those made for no clip (the global one). A Sound made for a clip looks
// the clip up by its path on every call and does nothing while the path
// leads nowhere, as the player does.
#include "flash/audio.h"
#include "flash/avm1/interpreter.h"
#include "flash/player.h"

#include <cmath>
#include <limits>
#include <optional>

namespace orv::flash::avm1 {

namespace {

struct SoundData : HostData {
    Value target;     // the clip's path, or undefined for the global sound
    uint16_t id = 0;  // the attached library sound
    // Length of the attached sound in milliseconds, set by attachSound.
    double duration = 0;
};

// One instance is shared by every Sound method through the closures that capture it, so gains
// outlive any single Sound object.
struct SoundState {
    QHash<QString, AudioMixer::Gain> gains; // by owner path; "" global
    QHash<QString, int> owners;             // owner path to mixer owner
};

// Null for a non-object, or for an object the constructor did not give SoundData.
SoundData *dataOf(const Value &self)
{
    return self.type == Value::Obj ? self.o->hostAs<SoundData>() : nullptr;
}

// The owner's path, or nothing when the clip cannot be found.
std::optional<QString> ownerOf(Interpreter &in, const Value &self)
{
    // A global sound gives the empty path without any lookup. A clip's path is resolved from the
    // root on each call, so once the clip is removed, every method that needs an owner does
    // nothing.
    SoundData *s = dataOf(self);
    if (!s)
        return std::nullopt;
    if (s->target.isUndefined())
        return QString();
    const QString path = in.toString(s->target);
    if (!in.resolveTarget(path, &in.player().root()))
        return std::nullopt;
    return path;
}

// Volume and pan take the integer part, and anything out of range (NaN
// included) becomes the lowest integer; a missing value is 0.
int soundInt(Interpreter &in, Args &a)
{
    // Example: 75.9 gives 75 and -3.5 gives -3, while "x" or 3e9 gives -2147483648.
    if (a.size() == 0)
        return 0;
    const double d = in.toNumber(a[0]);
    if (!std::isfinite(d) || d >= 2147483648.0 || d < -2147483648.0)
        return std::numeric_limits<int>::min();
    return int(d);
}

} // namespace

ORV_AVM1_INSTALL(Sound, 30)
{
    auto sounds = std::make_shared<SoundState>();
    ObjectPtr proto = in.newObject();
    // Only plain objects are set up. A clip passed as the argument is kept by its target path and
    // a string is kept as given; anything else makes the global sound.
    ObjectPtr ctor = in.newFunction([](Interpreter &, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj || self.o->display)
            return {};
        auto data = std::make_shared<SoundData>();
        if (a[0].type == Value::Obj && a[0].o->display)
            data->target = Value(a[0].o->display->targetPath());
        else if (a[0].type == Value::String)
            data->target = a[0];
        self.o->host = data;
        return {};
    }, proto);
    in.define(in.global(), QStringLiteral("Sound"), Value(ctor), Attr::DontEnum);
    // Gives an owner a mixer id the first time it is seen and sends the owner's current gain to
    // the mixer. The global owner keeps id 0, while a clip gets the map's size after its insertion
    // plus one. Entries are only ever added, so ids grow and never repeat. Example: with the
    // global entry already present, the first clip gets 3.
    auto pushGain = [sounds](Interpreter &in, const QString &owner) {
        int &id = sounds->owners[owner];
        if (!owner.isEmpty() && id == 0)
            id = int(sounds->owners.size()) + 1;
        in.player().audio().setGain(id, sounds->gains.value(owner));
    };
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    in.defineMethod(proto, QStringLiteral("attachSound"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        // Export names are looked up in lower case, so "Boom" finds an export named "boom"; an
        // unknown name gives id 0.
        const uint16_t id = in.player().movie().exports.value(in.toString(a[0]).toLower(), 0);
        const Character *c = in.player().movie().character(id);
        SoundData *s = dataOf(self);
        // Nothing changes unless the owner exists and the export is a sound character; a failed
        // attach keeps the previous sound.
        if (s && ownerOf(in, self) && c && c->kind == CharKind::Sound) {
            s->id = id;
            const auto *snd = static_cast<const SoundChar *>(c);
            // Example: 22050 samples at 11025 Hz give 2000 ms; a rate of 0 counts as 1.
            s->duration = std::round(snd->samples * 1000.0 / std::max(1, snd->format.rate));
        }
        return {};
    }, hidden);
    in.defineMethod(proto, QStringLiteral("start"), [sounds, pushGain](Interpreter &in, const Value &self, Args &a) -> Value {
        const auto owner = ownerOf(in, self);
        SoundData *s = dataOf(self);
        if (!owner || !s || !s->id)
            return {};
        // The owner's gain is sent before the voice starts, so the mixer holds the owner's volume
        // and pan when it begins.
        pushGain(in, *owner);
        const double offset = a.size() ? in.toNumber(a[0]) : 0;
        const double loops = a.size() < 2 ? 1 : in.toNumber(a[1]);
        // Loops default to 1, are clamped to 1..1000000 and become 1 when not finite; the offset
        // goes to the mixer as given, defaulting to 0.
        in.player().audio().startSound(s->id, false, offset, std::isfinite(loops) ? int(std::clamp(loops, 1.0, 1e6)) : 1,
                                       sounds->owners.value(*owner));
        return {};
    }, hidden);
    in.defineMethod(proto, QStringLiteral("stop"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        // With a name, stop halts that export's sound, using id 0 when the name is unknown.
        // Without one it halts the attached sound, or every sound when none is attached. None of
        // this depends on finding the owner.
        if (a.size()) {
            const uint16_t id = in.player().movie().exports.value(in.toString(a[0]).toLower(), 0);
            in.player().audio().stopSound(id);
        } else if (SoundData *s = dataOf(self); s && s->id) {
            in.player().audio().stopSound(s->id);
        } else {
            in.player().audio().stopAll();
        }
        return {};
    }, hidden);
    in.defineGetter(proto, QStringLiteral("duration"), [](Interpreter &, const Value &self, Args &) -> Value {
        SoundData *s = dataOf(self);
        return s && s->id ? Value(s->duration) : Value();
    });
    in.defineGetter(proto, QStringLiteral("position"), [](Interpreter &in, const Value &self, Args &) -> Value {
        // Milliseconds into the attached sound's newest voice; none: 0.
        SoundData *s = dataOf(self);
        if (!s || !s->id)
            return {};
        // Negative positions from the mixer read as 0, and the result is rounded to whole
        // milliseconds.
        return Value(std::round(std::max(0.0, in.player().audio().positionMs(s->id))));
    });
    in.defineMethod(proto, QStringLiteral("getDuration"), [](Interpreter &in, const Value &self, Args &) -> Value {
        // getDuration and getPosition read the properties, so they go through the getters above.
        return self.type == Value::Obj ? in.get(self.o, QStringLiteral("duration")) : Value();
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getPosition"), [](Interpreter &in, const Value &self, Args &) -> Value {
        return self.type == Value::Obj ? in.get(self.o, QStringLiteral("position")) : Value();
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getVolume"), [sounds](Interpreter &in, const Value &self, Args &) -> Value {
        const auto owner = ownerOf(in, self);
        // An owner never given a gain reads a default-constructed Gain.
        return owner ? Value(sounds->gains.value(*owner).volume) : Value();
    }, hidden);
    in.defineMethod(proto, QStringLiteral("setVolume"), [sounds, pushGain](Interpreter &in, const Value &self, Args &a) -> Value {
        if (const auto owner = ownerOf(in, self)) {
            // The volume is stored as converted by soundInt, with no clamping.
            sounds->gains[*owner].volume = soundInt(in, a);
            pushGain(in, *owner);
        }
        return {};
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getPan"), [sounds](Interpreter &in, const Value &self, Args &) -> Value {
        const auto owner = ownerOf(in, self);
        if (!owner)
            return {};
        const AudioMixer::Gain g = sounds->gains.value(*owner);
        // Inverse of setPan: a left level below full means a right pan, otherwise the right level
        // tells how far left. Example: setPan(30) stores ll 70 and rr 100, which read back as 30;
        // setPan(-40) stores ll 100 and rr 60, which read back as -40. The result is wrapped to 32
        // bits.
        const int64_t pan = g.ll != 100 ? 100 - std::abs(int64_t(g.ll)) : std::abs(int64_t(g.rr)) - 100;
        return Value(double(int32_t(uint32_t(pan))));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("setPan"), [sounds, pushGain](Interpreter &in, const Value &self, Args &a) -> Value {
        if (const auto owner = ownerOf(in, self)) {
            AudioMixer::Gain &g = sounds->gains[*owner];
            const int64_t pan = soundInt(in, a);
            g.ll = pan >= 0 ? int(100 - pan) : 100;
            g.rr = pan >= 0 ? 100 : int(100 + pan);
            // Setting a pan clears both cross-channel levels.
            g.lr = g.rl = 0;
            pushGain(in, *owner);
        }
        return {};
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getTransform"), [sounds](Interpreter &in, const Value &self, Args &) -> Value {
        const auto owner = ownerOf(in, self);
        if (!owner)
            return {};
        const AudioMixer::Gain g = sounds->gains.value(*owner);
        // A fresh object is made on each call; changing it has no effect until it is passed to
        // setTransform.
        ObjectPtr t = in.newObject();
        in.set(t, QStringLiteral("ll"), Value(g.ll));
        in.set(t, QStringLiteral("lr"), Value(g.lr));
        in.set(t, QStringLiteral("rr"), Value(g.rr));
        in.set(t, QStringLiteral("rl"), Value(g.rl));
        return Value(t);
    }, hidden);
    in.defineMethod(proto, QStringLiteral("setTransform"), [sounds, pushGain](Interpreter &in, const Value &self, Args &a) -> Value {
        const auto owner = ownerOf(in, self);
        if (!owner || a[0].type != Value::Obj)
            return {};
        AudioMixer::Gain &g = sounds->gains[*owner];
        // Each channel the object itself gives replaces its value, as a
        // wrapped 32-bit integer.
        const std::pair<const char *, int *> fields[] = {{"ll", &g.ll}, {"lr", &g.lr}, {"rl", &g.rl}, {"rr", &g.rr}};
        // Example: setTransform({ll: 50}) changes only ll. Inherited members are ignored because
        // only own members are checked.
        for (const auto &[name, field] : fields)
            if (in.hasOwn(a[0].o, QLatin1String(name)))
                *field = in.toInt(in.get(a[0].o, QLatin1String(name)));
        pushGain(in, *owner);
        return {};
    }, hidden);
}

} // namespace orv::flash::avm1
