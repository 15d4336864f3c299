// Loading from files beside the movie: MovieClipLoader (movies and pictures
// into clips and levels) and LoadVars (variables as text).
#include "flash/avm1/interpreter.h"
#include "flash/player.h"

namespace orv::flash::avm1 {

void initializeBroadcaster(Interpreter &in, const ObjectPtr &o);
QString escapeText(Interpreter &in, const QString &s);
QString unescapeText(Interpreter &in, const QString &s);

void decodeVariables(Interpreter &in, const ObjectPtr &o, const QString &text)
{
    if (!o)
        return;
    // Empty pairs are dropped. A pair without '=' gives an empty value, and a pair with an empty
    // name is ignored. So "a=1&&b&=3" sets a to "1" and b to "". Values are always stored as
    // strings.
    for (const QString &pair : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // Splitting on '&' and '=' happens before unescaping, so "%26" or "%3D" inside a name or
        // value stays part of it.
        const QString name = unescapeText(in, eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : unescapeText(in, pair.mid(eq + 1));
        if (!name.isEmpty())
            in.set(o, name, Value(value));
    }
}

// Loading, sending and progress, alike for XML and LoadVars: the text goes
// to the object's onData on a later frame.
void defineDataLoading(Interpreter &in, const ObjectPtr &proto)
{
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    in.defineMethod(proto, QStringLiteral("load"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj || a.size() == 0)
            return Value(false);
        // loaded is cleared before the player is asked, so it stays false until onData sets it.
        // The true returned means only that the request was handed on.
        in.set(self.o, QStringLiteral("loaded"), Value(false));
        in.player().loadData(in.toString(a[0]), self.o);
        return Value(true);
    }, hidden);
    in.defineMethod(proto, QStringLiteral("sendAndLoad"), [](Interpreter &in, const Value &, Args &a) -> Value {
        // The text is loaded into the object given second; nothing of the object sendAndLoad is
        // called on is read.
        if (a.size() < 2 || a[1].type != Value::Obj)
            return Value(false);
        in.set(a[1].o, QStringLiteral("loaded"), Value(false));
        in.player().loadData(in.toString(a[0]), a[1].o);
        return Value(true);
    }, hidden);
    // Sending leaves the player only through the host's address list.
    in.defineMethod(proto, QStringLiteral("send"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj || a.size() == 0)
            return Value(false);
        // Only the address is recorded; the object's variables and any further arguments are not
        // used.
        in.urls << in.toString(a[0]);
        return Value(true);
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getBytesLoaded"), [](Interpreter &in, const Value &self, Args &) -> Value {
        // These read back the object's own _bytesLoaded and _bytesTotal properties.
        return self.type == Value::Obj ? in.get(self.o, QStringLiteral("_bytesLoaded")) : Value();
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getBytesTotal"), [](Interpreter &in, const Value &self, Args &) -> Value {
        return self.type == Value::Obj ? in.get(self.o, QStringLiteral("_bytesTotal")) : Value();
    }, hidden);
    // addRequestHeader accepts and discards its arguments.
    in.defineMethod(proto, QStringLiteral("addRequestHeader"), [](Interpreter &, const Value &, Args &) { return Value(); }, hidden);
}

namespace {

// The clip a loader is asked to fill: a clip, or a level by number or name.
// Empty when the target names nothing.
QString loadTarget(Interpreter &in, const Value &t, DisplayObject **clip)
{
    *clip = nullptr;
    // A number names a level and is truncated, so 2.7 gives "_level2". NaN, infinite or negative
    // numbers give the empty result.
    if (t.type == Value::Number) {
        const double n = t.n;
        if (!std::isfinite(n) || n < 0)
            return {};
        return QStringLiteral("_level") + QString::number(qint64(n));
    }
    if (t.type == Value::Obj) {
        // An object must wrap a display object that is a clip. It is then handed back through
        // clip, with "." as the string.
        if (!t.o->display || !t.o->display->asClip())
            return {};
        *clip = t.o->display;
        return QStringLiteral(".");
    }
    if (t.type != Value::String)
        return {};
    // Strings resolve from the root, not from the calling clip.
    DisplayObject *d = in.resolveTarget(t.s, &in.player().root());
    if (!d) {
        // Levels need not exist yet.
        if (t.s.startsWith(QLatin1String("_level"), Qt::CaseInsensitive))
            return t.s;
        return {};
    }
    *clip = d;
    // "." only signals success; callers use the clip pointer, and test the string just for
    // emptiness.
    return QStringLiteral(".");
}

} // namespace

ORV_AVM1_INSTALL(MovieClipLoader, 40)
{
    ObjectPtr proto = in.newObject();
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &) -> Value {
        if (self.type == Value::Obj) {
            // Its own first listener.
            ObjectPtr list = in.newArray();
            in.set(list, QStringLiteral("0"), self);
            // Each instance gets its own list, hidden from for-in by DontEnum.
            in.define(self.o, QStringLiteral("_listeners"), Value(list), Attr::DontEnum);
        }
        return {};
    }, proto);
    in.define(in.global(), QStringLiteral("MovieClipLoader"), Value(ctor), Attr::DontEnum);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    // The broadcaster's own functions, shared.
    initializeBroadcaster(in, proto);
    // Any _listeners that initializeBroadcaster put on the prototype is removed, so instances
    // cannot share one list through the prototype.
    in.remove(proto, QStringLiteral("_listeners"));
    in.defineMethod(proto, QStringLiteral("loadClip"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj || a.size() < 2)
            return {};
        // A missing argument gives undefined, but an address that is not a string gives false.
        if (a[0].type != Value::String)
            return Value(false);
        DisplayObject *clip = nullptr;
        const QString target = loadTarget(in, a[1], &clip);
        if (target.isEmpty())
            return Value(false);
        const QString url = in.toString(a[0]);
        // A resolved clip is passed with an empty target name; otherwise the level name goes alone
        // with a null clip.
        return Value(in.player().loadMovie(url, clip ? QString() : target, clip, self.o));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("unloadClip"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj || a.size() < 1)
            return {};
        DisplayObject *clip = nullptr;
        const QString target = loadTarget(in, a[0], &clip);
        if (target.isEmpty())
            return Value(false);
        // Unloading reuses loadMovie with an empty address and no loader object.
        return Value(in.player().loadMovie(QString(), clip ? QString() : target, clip));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getProgress"), [](Interpreter &in, const Value &, Args &a) -> Value {
        ObjectPtr o = in.newObject();
        double bytes = 0;
        // The same loaded count fills both fields, so a clip always appears fully loaded. An
        // argument that wraps no display object gives 0 for both.
        if (a[0].type == Value::Obj && a[0].o->display)
            bytes = double(in.player().movieOf(a[0].o->display).loadedBytes());
        in.set(o, QStringLiteral("bytesLoaded"), Value(bytes));
        in.set(o, QStringLiteral("bytesTotal"), Value(bytes));
        return Value(o);
    }, hidden);
}

ORV_AVM1_INSTALL(LoadVars, 40)
{
    ObjectPtr proto = in.newObject();
    // The constructor does nothing; instances get every method from the prototype.
    ObjectPtr ctor = in.newFunction([](Interpreter &, const Value &, Args &) { return Value(); }, proto);
    in.define(in.global(), QStringLiteral("LoadVars"), Value(ctor), Attr::DontEnum);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    in.define(proto, QStringLiteral("contentType"), Value(QStringLiteral("application/x-www-form-urlencoded")), Attr::DontEnum);
    defineDataLoading(in, proto);
    in.defineMethod(proto, QStringLiteral("decode"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type == Value::Obj)
            decodeVariables(in, self.o, in.toString(a[0]));
        return {};
    }, hidden);
    // Its variables as an address's query, the latest first.
    in.defineMethod(proto, QStringLiteral("toString"), [](Interpreter &in, const Value &self, Args &) -> Value {
        if (self.type != Value::Obj)
            return {};
        QStringList parts;
        for (const QString &name : in.enumerate(self.o)) {
            // Names and values go through escapeText, so spaces become "%20" rather than '+': a
            // variable a holding "x y" yields "a=x%20y".
            const QString value = in.toString(in.get(self.o, name));
            parts << escapeText(in, name) + QLatin1Char('=') + escapeText(in, value);
        }
        return Value(parts.join(QLatin1Char('&')));
    }, hidden);
    // The default handlers: the text arrives, is decoded and reported.
    in.defineMethod(proto, QStringLiteral("onData"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj)
            return {};
        // Undefined text counts as failure: loaded stays unchanged and onLoad gets false. Any
        // other value, even an empty string, is decoded and onLoad gets true.
        const bool ok = !a[0].isUndefined();
        if (ok) {
            // decode and onLoad are looked up on the object at call time, so a script may replace
            // either on an instance or on the prototype.
            in.callFunction(in.get(self.o, QStringLiteral("decode")), self, {a[0]});
            in.set(self.o, QStringLiteral("loaded"), Value(true));
        }
        in.callFunction(in.get(self.o, QStringLiteral("onLoad")), self, {Value(ok)});
        return {};
    }, hidden);
    in.defineMethod(proto, QStringLiteral("onLoad"), [](Interpreter &, const Value &, Args &) { return Value(); }, hidden);
}

} // namespace orv::flash::avm1
