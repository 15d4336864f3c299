// flash.media: Sound, SoundChannel, SoundTransform, SoundMixer and their
// small companions. The movie's sounds play through the player's mixer; a
// channel ends by the movie's clock, so soundComplete comes whether or not
// anything is listening to the speakers.
#include "flash/audio.h"
#include "flash/avm2/display/runtime.h"
#include "flash/avm2/lib/bytearray.h"
#include "flash/movie.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace orv::flash::avm2 {

namespace {

// Holds a volume plus the four gains of a two-by-two routing matrix. The defaults send left to
// left and right to right at full gain, with no feed from one channel into the other.
class SoundTransformObject : public Object {
public:
    double volume = 1, ll = 1, lr = 0, rl = 0, rr = 1;
};

// Holds the state of one Sound. Only a sound that the constructor linked to a movie symbol makes
// play() produce an audible channel.
class SoundObject : public EventDispatcherObject {
public:
    uint16_t symbol = 0;  // the movie's sound it plays, 0 for none
    bool urlLoad = false; // a load from an address was asked for: no other may follow
    // Set by a linked symbol or by either byte-array load. Once set, a later load() throws Error
    // 2037.
    bool hasData = false;
    QString url;
    // All values are in milliseconds or bytes. lengthMs is copied into each channel when play() is
    // called.
    double bytesLoaded = 0, bytesTotal = 0, lengthMs = 0;
};

// One play() result. All times are milliseconds on the runtime clock from rt.nowMs().
class SoundChannelObject : public EventDispatcherObject {
public:
    // The channel's own SoundTransform, always built by newTransform. Later edits to the object a
    // script passed in never reach the channel.
    Value transform;
    uint16_t symbol = 0;
    // The mixer gain slot for this channel, taken from Sounds::nextOwner. Zero means the channel
    // never reached the mixer, and slot 0 is the one SoundMixer.soundTransform sets.
    int owner = 0;
    bool playing = false;
    // endsMs is when tick retires the channel. offsetMs is the start position. stoppedAt is what
    // position reports while the channel is not playing.
    double startedMs = 0, endsMs = 0, offsetMs = 0, lengthMs = 0, stoppedAt = 0;
    // Reports the transform alongside the base class's references, so anything walking a channel's
    // references also reaches its transform.
    void references(const std::function<void(const Value &)> &visit) const override
    {
        EventDispatcherObject::references(visit);
        visit(transform);
    }
};

// Per-runtime sound state, kept in rt.parts under "sounds" and created on demand by soundsOf.
struct Sounds {
    // Strong references keep playing channels alive until tick, stop or stopAll drop them. tick
    // only retires channels held here, and play() adds at most 1024.
    std::vector<Ref<SoundChannelObject>> playing;
    // Holds at most 64 Sound values, because load() checks the size before pushing.
    std::vector<Value> loads; // Sounds whose address is read next frame
    // Starts at 1 so that slot 0 stays the mixer-wide gain.
    int nextOwner = 1;
    // Makes sure the per-frame tick is registered once per runtime.
    bool hooked = false;
};

SoundTransformObject *transformOf(Vm &vm, const Value &v)
{
    return thisAs<SoundTransformObject>(vm, v, "flash.media.SoundTransform");
}

// Builds a fresh SoundTransform through its class constructor and copies every field from `from`
// when one is given. With no source, the constructor defaults apply: volume 1, and pan 0 gives ll
// = rr = sqrt(1) = 1. Getters and setters therefore hand out copies, never shared objects.
Value newTransform(Vm &vm, const SoundTransformObject *from = nullptr)
{
    Value t = vm.constructClass(vm.classByName(QStringLiteral("flash.media::SoundTransform")), Args());
    if (auto *o = t.as<SoundTransformObject>(); o && from) {
        o->volume = from->volume;
        o->ll = from->ll;
        o->lr = from->lr;
        o->rl = from->rl;
        o->rr = from->rr;
    }
    return t;
}

// Converts a transform into whole-number percents for the mixer. Non-finite values become 0, and
// clamping to ±1e6 keeps the int cast in range. For example, a volume of 0.505 gives 50.5, which
// truncates to 50.
AudioMixer::Gain gainOf(const Value &v)
{
    AudioMixer::Gain g;
    if (auto *t = v.as<SoundTransformObject>()) {
        auto percent = [](double x) { return std::isfinite(x) ? int(std::clamp(x * 100, -1e6, 1e6)) : 0; };
        g.ll = percent(t->ll);
        g.lr = percent(t->lr);
        g.rl = percent(t->rl);
        g.rr = percent(t->rr);
        g.volume = percent(t->volume);
    }
    return g;
}

// Runs once per frame from rt.frameTasks. It first retires channels whose end time has passed,
// then answers the Sound URL loads queued since the last frame.
void tick(Runtime &rt, Sounds &s)
{
    const double now = rt.nowMs();
    // soundComplete is fired only after erase_if has finished. Listeners that call play or stop
    // can then change s.playing without touching the vector while it is being filtered.
    std::vector<Ref<SoundChannelObject>> done;
    std::erase_if(s.playing, [&](const Ref<SoundChannelObject> &c) {
        if (now < c->endsMs)
            return false;
        c->playing = false;
        // A finished channel reports its full length as its position.
        c->stoppedAt = c->lengthMs;
        done.push_back(c);
        return true;
    });
    for (const auto &c : done)
        rt.fire(Value(c.get()), QStringLiteral("soundComplete"));
    // The swap takes this frame's queue and leaves s.loads empty. Loads queued by the handlers
    // fired below wait for the next tick.
    std::vector<Value> loads;
    loads.swap(s.loads);
    for (const Value &v : loads) {
        auto *snd = v.as<SoundObject>();
        if (!snd)
            continue;
        QString refused;
        const QString path = rt.localFile(snd->url, &refused);
        QFileInfo info(path);
        // Only a URL that resolves to an existing local regular file loads. Anything else
        // dispatches an IOErrorEvent whose text names the URL.
        if (path.isEmpty() || !info.isFile()) {
            rt.guarded([&] {
                Ref<EventObject> e = rt.makeEvent(QStringLiteral("flash.events::IOErrorEvent"), QStringLiteral("ioError"));
                e->fields[QStringLiteral("text")] = Value(QStringLiteral("Error #2032: Stream Error. URL: %1").arg(snd->url));
                rt.dispatch(v, e.get());
            });
            continue;
        }
        // The whole file counts as loaded at once: both byte counts become its size. Then open, a
        // single progress event and complete follow in that order within the same tick.
        snd->bytesLoaded = snd->bytesTotal = double(info.size());
        rt.fire(v, QStringLiteral("open"));
        rt.guarded([&] {
            Ref<EventObject> e = rt.makeEvent(QStringLiteral("flash.events::ProgressEvent"), QStringLiteral("progress"));
            e->fields[QStringLiteral("bytesLoaded")] = Value::fromDouble(snd->bytesLoaded);
            e->fields[QStringLiteral("bytesTotal")] = Value::fromDouble(snd->bytesTotal);
            rt.dispatch(v, e.get());
        });
        rt.fire(v, QStringLiteral("complete"));
    }
}

// Creates the Sounds part on first use and registers tick in rt.frameTasks. The task captures raw
// pointers, so the object stored under "sounds" must stay in place while that task exists.
Sounds &soundsOf(Runtime &rt)
{
    auto &part = rt.parts[QStringLiteral("sounds")];
    if (!part)
        part = std::make_shared<Sounds>();
    // Assumes the "sounds" part holds a Sounds; no other code in this file stores under that key.
    auto &s = *static_cast<Sounds *>(part.get());
    if (!s.hooked) {
        s.hooked = true;
        Runtime *r = &rt;
        Sounds *sounds = &s;
        rt.frameTasks.push_back([r, sounds] { tick(*r, *sounds); });
    }
    return s;
}

SoundObject *thisSound(Vm &vm, const Value &self)
{
    return thisAs<SoundObject>(vm, self, "flash.media.Sound");
}

// Requires the first argument to be a ByteArray. Otherwise it throws TypeError 2007 naming
// "bytes".
ByteArrayObject *bytesArg(Vm &vm, Args a)
{
    auto *bytes = a[0].as<ByteArrayObject>();
    if (!bytes)
        vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("bytes")});
    return bytes;
}

void installTransform(Vm &vm)
{
    ClassBuilder t(vm, QStringLiteral("flash.media::SoundTransform"));
    t.instances<SoundTransformObject>().sealed().final();
    // Sets volume directly but routes pan through the pan property, so the four gains are derived
    // from it. For example, new SoundTransform(0.5, -1) gives ll = sqrt(2) ≈ 1.414, rr = 0 and no
    // cross-feed.
    t.ctor([](Vm &vm, const Value &self, Args a) {
        auto *o = transformOf(vm, self);
        o->volume = argNumber(vm, a, 0, 1);
        vm.set(self, QStringLiteral("pan"), Value::fromDouble(argNumber(vm, a, 1, 0)));
        return Value();
    }, 2);
    // A table of member pointers lets one loop define all five number properties. The setters
    // store vm.toNumber unchecked; gainOf clamps the values later.
    const std::pair<const char *, double SoundTransformObject::*> fields[] = {{"volume", &SoundTransformObject::volume},
                                                                             {"leftToLeft", &SoundTransformObject::ll},
                                                                             {"leftToRight", &SoundTransformObject::lr},
                                                                             {"rightToLeft", &SoundTransformObject::rl},
                                                                             {"rightToRight", &SoundTransformObject::rr}};
    for (const auto &[name, field] : fields) {
        double SoundTransformObject::*f = field;
        t.property(QLatin1String(name), [f](Vm &vm, const Value &self, Args) { return Value::fromDouble(transformOf(vm, self)->*f); },
                   [f](Vm &vm, const Value &self, Args a) {
                       transformOf(vm, self)->*f = vm.toNumber(a[0]);
                       return Value();
                   });
    }
    // Panning is kept as the two direct gains; it reads back only while
    // neither channel feeds the other.
    t.property(QStringLiteral("pan"), [](Vm &vm, const Value &self, Args) {
        auto *o = transformOf(vm, self);
        // Inverts the pan setter through ll² = 1 - pan. After pan = 0.5, ll² is 0.5 and the getter
        // returns 0.5; after pan = -1, ll² is 2 and it returns -1.
        return Value::fromDouble(o->lr == 0 && o->rl == 0 ? 1 - o->ll * o->ll : 0);
    }, [](Vm &vm, const Value &self, Args a) {
        auto *o = transformOf(vm, self);
        const double p = vm.toNumber(a[0]);
        // A pan outside [-1, 1] takes the square root of a negative number and stores NaN, which
        // gainOf later turns into 0.
        o->ll = std::sqrt(1 - p);
        o->rr = std::sqrt(1 + p);
        o->lr = o->rl = 0;
        return Value();
    });
    t.done();
}

void installChannel(Vm &vm)
{
    ClassBuilder c(vm, QStringLiteral("flash.media::SoundChannel"), QStringLiteral("flash.events::EventDispatcher"));
    c.instances<SoundChannelObject>().sealed().final();
    auto channel = [](Vm &vm, const Value &self) { return thisAs<SoundChannelObject>(vm, self, "flash.media.SoundChannel"); };
    // A stopped channel reports stoppedAt. A playing one reports the time since start plus the
    // offset, wrapped by the length so that loops restart at 0. For example, with length 2000,
    // offset 500 and 3700 ms elapsed, 4200 mod 2000 gives 200.
    c.getter(QStringLiteral("position"), [channel](Vm &vm, const Value &self, Args) {
        auto *ch = channel(vm, self);
        if (!ch->playing)
            return Value::fromDouble(ch->stoppedAt);
        const double elapsed = runtimeOf(vm).nowMs() - ch->startedMs + ch->offsetMs;
        return Value::fromDouble(ch->lengthMs > 0 ? std::fmod(elapsed, ch->lengthMs) : 0);
    });
    c.getter(QStringLiteral("leftPeak"), [](Vm &, const Value &, Args) { return Value(0); });
    c.getter(QStringLiteral("rightPeak"), [](Vm &, const Value &, Args) { return Value(0); });
    c.property(QStringLiteral("soundTransform"), [channel](Vm &vm, const Value &self, Args) {
        auto *ch = channel(vm, self);
        // Returns a copy; changes to it reach the channel only when the copy is assigned back.
        return newTransform(vm, ch->transform.as<SoundTransformObject>());
    }, [channel](Vm &vm, const Value &self, Args a) {
        auto *ch = channel(vm, self);
        if (a[0].isNull())
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("soundTransform")});
        // Stores a copy of the given transform. A channel that reached the mixer (owner non-zero)
        // gets the new gain at once.
        ch->transform = newTransform(vm, transformOf(vm, a[0]));
        if (ch->owner)
            runtimeOf(vm).player.audio().setGain(ch->owner, gainOf(ch->transform));
        return Value();
    });
    // Does nothing on a channel that is not playing.
    c.method(QStringLiteral("stop"), [channel](Vm &vm, const Value &self, Args) {
        auto *ch = channel(vm, self);
        if (!ch->playing)
            return Value();
        Runtime &rt = runtimeOf(vm);
        // Freezes the position the same way the position getter computes it. Taking max(1, length)
        // keeps fmod from dividing by zero.
        ch->stoppedAt = std::fmod(rt.nowMs() - ch->startedMs + ch->offsetMs, std::max(1.0, ch->lengthMs));
        ch->playing = false;
        if (ch->symbol)
            rt.player.audio().stopSound(ch->symbol);
        // Removing the channel here means tick will never fire soundComplete for it.
        std::erase_if(soundsOf(rt).playing, [ch](const Ref<SoundChannelObject> &p) { return p.get() == ch; });
        return Value();
    });
    c.done();
}

void installSound(Vm &vm)
{
    ClassBuilder s(vm, QStringLiteral("flash.media::Sound"), QStringLiteral("flash.events::EventDispatcher"));
    // Left unsealed and non-final, so movie classes can extend Sound and be linked to symbols.
    s.instances<SoundObject>();
    s.ctor([](Vm &vm, const Value &self, Args a) {
        auto *snd = thisSound(vm, self);
        Runtime &rt = runtimeOf(vm);
        // A class linked to one of the movie's sounds plays it.
        if (Object *o = self.asObject())
            if (const uint16_t id = rt.symbolOf(o->klass()))
                if (const auto *ch = dynamic_cast<const SoundChar *>(rt.player.movie().character(id))) {
                    snd->symbol = id;
                    snd->hasData = true;
                    snd->bytesLoaded = snd->bytesTotal = double(ch->data.size());
                    // Length comes from the symbol's sample count and rate. For example, 22050
                    // samples at 44100 Hz gives floor(500) = 500 ms; a zero rate gives 0.
                    snd->lengthMs = ch->format.rate > 0 ? std::floor(double(ch->samples) * 1000 / ch->format.rate) : 0;
                }
        // A request passed to the constructor goes through load() under the same rules. Because a
        // linked symbol has already set hasData, load() then throws 2037.
        if (a.has(0) && !a[0].isNullish())
            vm.callMethod(self, QStringLiteral("load"), a);
        return Value();
    }, 2);
    s.method(QStringLiteral("load"), [](Vm &vm, const Value &self, Args a) {
        auto *snd = thisSound(vm, self);
        if (a[0].isNullish())
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("stream")});
        // One load from an address, and none after data is in.
        if (snd->urlLoad || snd->hasData)
            vm.throwError(QStringLiteral("Error"), 2037);
        // urlLoad is set before the queue check, so a second load() throws even if this request
        // did not fit in the queue.
        snd->urlLoad = true;
        // Reads the argument's url property as a string, cut to 4096 characters.
        snd->url = vm.toString(vm.get(a[0], QStringLiteral("url"))).left(4096);
        Sounds &sounds = soundsOf(runtimeOf(vm));
        if (sounds.loads.size() < 64)
            sounds.loads.push_back(self);
        return Value();
    }, 2);
    s.method(QStringLiteral("loadCompressedDataFromByteArray"), [](Vm &vm, const Value &self, Args a) {
        auto *snd = thisSound(vm, self);
        ByteArrayObject *bytes = bytesArg(vm, a);
        const double want = argNumber(vm, a, 1, 0);
        // Accepts only a byte count from 0 up to what remains after position; the negated
        // comparison also rejects NaN. The bytes are skipped, not decoded, and lengthMs is left
        // unchanged.
        if (!(want >= 0) || want > double(bytes->data.size()) - bytes->position)
            vm.throwError(QStringLiteral("ArgumentError"), 2084);
        bytes->position += uint32_t(want);
        snd->hasData = true;
        snd->bytesLoaded = snd->bytesTotal = want;
        return Value();
    }, 2);
    s.method(QStringLiteral("loadPCMFromByteArray"), [](Vm &vm, const Value &self, Args a) {
        auto *snd = thisSound(vm, self);
        ByteArrayObject *bytes = bytesArg(vm, a);
        const double samples = std::max(0.0, argNumber(vm, a, 1, 0));
        const bool floats = argString(vm, a, 2, QStringLiteral("float")) != QLatin1String("short");
        const bool stereo = argBool(a, 3, true);
        const double rate = argNumber(vm, a, 4, 44100);
        // Each sample takes 2 bytes for "short" and 4 for any other format, doubled for stereo.
        // For example, 1000 stereo float samples need 8000 bytes. If only 5000 remain, position
        // advances 5000 and both byte counts become 5000, while length is still 1000 / 44100 s ≈
        // 22.68 ms.
        const double size = samples * (floats ? 4 : 2) * (stereo ? 2 : 1);
        const double left = double(bytes->data.size()) - bytes->position;
        bytes->position += uint32_t(std::min(size, left));
        snd->hasData = true;
        snd->bytesLoaded = snd->bytesTotal = std::min(size, left);
        snd->lengthMs = rate > 0 ? samples * 1000 / rate : 0;
        return Value();
    }, 5);
    s.method(QStringLiteral("play"), [](Vm &vm, const Value &self, Args a) {
        auto *snd = thisSound(vm, self);
        Runtime &rt = runtimeOf(vm);
        Value cv = vm.constructClass(vm.classByName(QStringLiteral("flash.media::SoundChannel")), Args());
        auto *ch = cv.as<SoundChannelObject>();
        // If the channel cannot be constructed, play() returns null.
        if (!ch)
            return Value::null();
        const double start = std::max(0.0, argNumber(vm, a, 0, 0));
        // Clamping means the default of 0 loops plays once, and counts are capped at 1 << 20.
        const int loops = std::clamp(argInt(vm, a, 1, 0), 1, 1 << 20);
        ch->transform = newTransform(vm, a.has(2) ? a[2].as<SoundTransformObject>() : nullptr);
        ch->lengthMs = snd->lengthMs;
        ch->offsetMs = start;
        ch->startedMs = rt.nowMs();
        // A silent channel reports its start position from then on.
        ch->stoppedAt = start;
        if (!snd->symbol)
            return cv; // nothing we can sound: a channel that stays silent
        Sounds &sounds = soundsOf(rt);
        ch->symbol = snd->symbol;
        ch->owner = sounds.nextOwner++;
        ch->playing = true;
        // A channel runs length × loops minus the start offset. For example, a length of 2000, 3
        // loops and a start of 500 end 5500 ms after starting; an offset beyond the total ends it
        // at once.
        ch->endsMs = ch->startedMs + std::max(0.0, snd->lengthMs * loops - start);
        // The gain is set before startSound so the sound begins at that gain. The start position
        // is passed in seconds, hence the division by 1000.
        rt.player.audio().setGain(ch->owner, gainOf(ch->transform));
        rt.player.audio().startSound(snd->symbol, false, start / 1000, loops, ch->owner);
        if (sounds.playing.size() < 1024)
            sounds.playing.emplace_back(ch);
        return cv;
    }, 3);
    // close does nothing, and extract always reports 0 samples written.
    s.method(QStringLiteral("close"), [](Vm &, const Value &, Args) { return Value(); });
    s.method(QStringLiteral("extract"), [](Vm &, const Value &, Args) { return Value(0); }, 3);
    s.getter(QStringLiteral("length"), [](Vm &vm, const Value &self, Args) { return Value::fromDouble(thisSound(vm, self)->lengthMs); });
    s.getter(QStringLiteral("bytesLoaded"), [](Vm &vm, const Value &self, Args) { return Value::fromDouble(thisSound(vm, self)->bytesLoaded); });
    s.getter(QStringLiteral("bytesTotal"), [](Vm &vm, const Value &self, Args) { return Value::fromDouble(thisSound(vm, self)->bytesTotal); });
    s.getter(QStringLiteral("url"), [](Vm &vm, const Value &self, Args) {
        auto *snd = thisSound(vm, self);
        // Null unless load() was called.
        return snd->urlLoad ? Value(snd->url) : Value::null();
    });
    s.getter(QStringLiteral("isBuffering"), [](Vm &, const Value &, Args) { return Value(false); });
    s.getter(QStringLiteral("isURLInaccessible"), [](Vm &, const Value &, Args) { return Value(false); });
    // Each read builds a new ID3Info whose fields are all null.
    s.getter(QStringLiteral("id3"), [](Vm &vm, const Value &, Args) {
        return vm.constructClass(vm.classByName(QStringLiteral("flash.media::ID3Info")), Args());
    });
    s.done();

    ClassBuilder id3(vm, QStringLiteral("flash.media::ID3Info"));
    // Dynamic, so scripts can add their own fields.
    id3.dynamic().final();
    for (const char *k : {"album", "artist", "comment", "genre", "songName", "track", "year"})
        id3.var(QLatin1String(k), Value::null());
    id3.done();

    ClassBuilder ctx(vm, QStringLiteral("flash.media::SoundLoaderContext"));
    ctx.var(QStringLiteral("bufferTime"), Value(1000));
    ctx.var(QStringLiteral("checkPolicyFile"), Value(false));
    // Stores bufferTime (default 1000) and checkPolicyFile; nothing in this file reads them.
    ctx.ctor([](Vm &vm, const Value &self, Args a) {
        vm.set(self, QStringLiteral("bufferTime"), Value::fromDouble(argNumber(vm, a, 0, 1000)));
        vm.set(self, QStringLiteral("checkPolicyFile"), Value(argBool(a, 1, false)));
        return Value();
    }, 2);
    ctx.done();
}

void installMixer(Vm &vm)
{
    ClassBuilder m(vm, QStringLiteral("flash.media::SoundMixer"));
    m.final();
    // Always throws, so SoundMixer cannot be instantiated.
    m.ctor([](Vm &vm, const Value &, Args) -> Value { vm.throwError(QStringLiteral("ArgumentError"), 2012, {QStringLiteral("SoundMixer$")}); });
    m.staticGetter(QStringLiteral("soundTransform"), [](Vm &vm, const Value &, Args) {
        Runtime &rt = runtimeOf(vm);
        // Returns a copy of the stored mixer transform, or the defaults when none was ever set.
        return newTransform(vm, rt.shared[QStringLiteral("mixerTransform")].as<SoundTransformObject>());
    });
    m.staticSetter(QStringLiteral("soundTransform"), [](Vm &vm, const Value &, Args a) {
        Runtime &rt = runtimeOf(vm);
        const Value t = newTransform(vm, transformOf(vm, a[0]));
        rt.shared[QStringLiteral("mixerTransform")] = t;
        // Stores a copy and applies it to mixer slot 0.
        rt.player.audio().setGain(0, gainOf(t));
        return Value();
    });
    m.staticVar(QStringLiteral("bufferTime"), Value(0));
    m.staticVar(QStringLiteral("audioPlaybackMode"), Value(QStringLiteral("media")));
    m.staticVar(QStringLiteral("useSpeakerphoneForVoice"), Value(false));
    // Stops everything in the mixer and drops every tracked channel without firing soundComplete.
    // Their stoppedAt is not updated, so position afterwards reports the play() start offset.
    m.staticMethod(QStringLiteral("stopAll"), [](Vm &vm, const Value &, Args) {
        Runtime &rt = runtimeOf(vm);
        rt.player.audio().stopAll();
        for (const auto &c : soundsOf(rt).playing)
            c->playing = false;
        soundsOf(rt).playing.clear();
        return Value();
    });
    m.staticMethod(QStringLiteral("areSoundsInaccessible"), [](Vm &, const Value &, Args) { return Value(false); });
    m.staticMethod(QStringLiteral("computeSpectrum"), [](Vm &vm, const Value &, Args a) {
        auto *out = a[0].as<ByteArrayObject>();
        if (!out)
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("outputArray")});
        // Replaces the output with 2048 zero bytes and rewinds it to the start.
        out->data = QByteArray(512 * 4, '\0');
        out->position = 0;
        return Value();
    }, 3);
    m.done();
}

} // namespace

// A display object's own transform: kept in whole percents.
Value displaySoundTransform(Vm &vm, const Value &stored)
{
    // Returns a fresh copy of the stored transform, or a default transform when `stored` holds
    // none.
    return newTransform(vm, stored.as<SoundTransformObject>());
}

// Copies the given transform and truncates each field toward zero to two decimals, with non-finite
// values becoming 0. For example, 0.678 becomes 0.67 and -0.678 becomes -0.67.
Value keptSoundTransform(Vm &vm, const Value &given)
{
    const Value t = newTransform(vm, transformOf(vm, given));
    auto *o = t.as<SoundTransformObject>();
    for (double *f : {&o->volume, &o->ll, &o->lr, &o->rl, &o->rr})
        *f = std::isfinite(*f) ? std::trunc(*f * 100) / 100 : 0;
    return t;
}

// Each registration names every class its installer defines; installSound defines the three
// classes listed in the third one.
AVM2_REGISTER("flash.media::SoundTransform", installTransform);
AVM2_REGISTER("flash.media::SoundChannel", installChannel);
AVM2_REGISTER("flash.media::Sound flash.media::ID3Info flash.media::SoundLoaderContext", installSound);
AVM2_REGISTER("flash.media::SoundMixer", installMixer);

} // namespace orv::flash::avm2
