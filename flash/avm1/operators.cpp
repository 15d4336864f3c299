/*
 * Implements the ActionScript operators (addition, comparison, equality, instanceof, substring)
 * and the calling and timeline forms of the action loop. Conversions, lookups and calls go through
 * the Interpreter, and frame jumps and loads go through the Player. A super object carries the
 * `this` it stands for and a depth. Lookups through it start above the prototype that depth
 * reaches, and calls through it pass a larger depth on, so a super inside the called method climbs
 * further.
 */
#include "flash/avm1/operators.h"

#include "flash/player.h"

#include <cmath>

namespace orv::flash::avm1 {

namespace {
// Cap on a joined string: 1 << 24, that is 16,777,216 characters.
constexpr qsizetype kMaxString = qsizetype(1) << 24;
}

Value add2(Interpreter &in, const Value &left, const Value &right)
{
    // The right operand is made primitive first.
    const Value r = in.toPrimitive(right);
    // The order matters because toPrimitive can run script valueOf methods, whose side effects
    // happen right first, then left.
    const Value l = in.toPrimitive(left);
    if (l.type == Value::String || r.type == Value::String) {
        QString joined = in.toString(l);
        joined += in.toString(r);
        // Each 64 characters of the result cost one unit of budget, so a 640-character join costs
        // 10.
        in.budget -= joined.size() / 64;
        // The join is built in full before it is cut, so two long operands still cost their whole
        // length.
        if (joined.size() > kMaxString)
            joined.truncate(kMaxString);
        return Value(std::move(joined));
    }
    return Value(in.toNumber(l) + in.toNumber(r));
}

Value lessThan(Interpreter &in, const Value &x, const Value &y)
{
    // An object whose valueOf gives an object again is never less nor
    // greater, and the other side is not looked at.
    const Value px = in.toPrimitive(x, Interpreter::Hint::Number);
    // An object that stands for a display object goes on to toNumber instead of giving false.
    if (px.type == Value::Obj && !px.o->display)
        return Value(false);
    const Value py = in.toPrimitive(y, Interpreter::Hint::Number);
    if (py.type == Value::Obj && !py.o->display)
        return Value(false);
    // Two strings compare by their UTF-16 code units rather than as numbers, so "10" < "9" is
    // true.
    if (px.type == Value::String && py.type == Value::String)
        return Value(px.s < py.s);
    const double a = in.toNumber(px), b = in.toNumber(py);
    // A NaN on either side gives undefined rather than false.
    if (std::isnan(a) || std::isnan(b))
        return Value();
    return Value(a < b);
}

bool looseEquals(Interpreter &in, const Value &a, const Value &b)
{
    // null and undefined equal each other and nothing else.
    if (a.isNullish() || b.isNullish())
        return a.isNullish() && b.isNullish();
    if (a.type == b.type) {
        switch (a.type) {
        case Value::Bool:
            return a.b == b.b;
        case Value::Number:
            return a.n == b.n;
        case Value::String:
            return a.s == b.s;
        case Value::Obj:
            return a.o == b.o;
        // Two values of any other shared type are equal without looking further.
        default:
            return true;
        }
    }
    // A boolean becomes 1 or 0 and the comparison starts again: true == "1" turns into 1 == "1",
    // then 1 == toNumber("1"), which is true.
    if (a.type == Value::Bool)
        return looseEquals(in, Value(a.b ? 1.0 : 0.0), b);
    if (b.type == Value::Bool)
        return looseEquals(in, a, Value(b.b ? 1.0 : 0.0));
    if (a.type == Value::Number && b.type == Value::String)
        return a.n == in.toNumber(b);
    if (a.type == Value::String && b.type == Value::Number)
        return in.toNumber(a) == b.n;
    // An object is compared through its primitive; if that is still an object, the two are
    // unequal.
    if (a.type == Value::Obj) {
        const Value p = in.toPrimitive(a);
        return p.type != Value::Obj && looseEquals(in, p, b);
    }
    if (b.type == Value::Obj) {
        const Value p = in.toPrimitive(b);
        return p.type != Value::Obj && looseEquals(in, a, p);
    }
    return false;
}

bool strictEquals(const Value &a, const Value &b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case Value::Bool:
        return a.b == b.b;
    case Value::Number:
        // Unlike looseEquals, NaN is strictly equal to NaN here.
        return a.n == b.n || (std::isnan(a.n) && std::isnan(b.n));
    case Value::String:
        return a.s == b.s;
    case Value::Obj:
        return a.o == b.o;
    default:
        return true;
    }
}

bool instanceOf(Interpreter &in, const Value &o, const Value &ctor)
{
    if (o.type != Value::Obj || ctor.type != Value::Obj)
        return false;
    // The prototype is read with in.get, so a getter or __resolve on the constructor can supply
    // it.
    const Value protoValue = in.get(ctor.o, QStringLiteral("prototype"));
    if (protoValue.type != Value::Obj)
        return false;
    // A stack rather than a single chain, because each prototype's interfaces branch the search.
    std::vector<ObjectPtr> work;
    if (o.o->proto)
        work.push_back(o.o->proto);
    int guard = 0;
    // The guard stops the walk after 4095 objects, so a prototype cycle ends with false.
    while (!work.empty() && ++guard < 4096) {
        ObjectPtr p = work.back();
        work.pop_back();
        if (p == protoValue.o)
            return true;
        if (p->proto)
            work.push_back(p->proto);
        // From version 7, an object also matches when the constructor is one of the interfaces on
        // its chain, or when the interface's prototype lies on the searched chain.
        if (in.version() >= 7)
            for (const ObjectPtr &i : p->interfaces) {
                if (i == ctor.o)
                    return true;
                if (const Value ip = in.get(i, QStringLiteral("prototype")); ip.type == Value::Obj)
                    work.push_back(ip.o);
            }
    }
    return false;
}

QString stringExtract(Interpreter &, const QString &s, double index, double count)
{
    // Positions count from 1; what lies before the first counts as it.
    qsizetype start = 0;
    // Positions count from 1, so for "hello" with index 2 and count 3, start is 1 and n is min(4,
    // 3), giving "ell". An index of 0, NaN or below 1 starts at 0, an index past the end gives "",
    // and a NaN or negative count takes the rest.
    if (std::isfinite(index) && index > 1)
        start = qsizetype(std::min(index - 1, double(s.size())));
    qsizetype n = s.size() - start;
    if (std::isfinite(count) && count >= 0)
        n = std::min(n, qsizetype(count));
    return s.mid(start, n);
}

Value getMember(Activation &act, const Value &o, const Value &nameValue)
{
    Interpreter &in = act.in;
    const QString name = in.toString(nameValue);
    // For a super object, the member is looked up starting at the prototype above the base, with
    // the super's `this` as the receiver for getters.
    if (o.type == Value::Obj && o.o->kind == Kind::Super) {
        bool found = false;
        const ObjectPtr base = in.superBase(*o.o);
        return in.lookupIn(base ? base->proto : nullptr, name, o.o->superThis, &found);
    }
    return in.getOf(o, name);
}

Value callNamed(Activation &act, const QString &name, std::vector<Value> args)
{
    Interpreter &in = act.in;
    Value fn;
    ObjectPtr owner;
    Value self;
    // A name found on the scope chain is called with the scope object that holds it as `this`.
    // Otherwise the name is read as a variable or path, and `this` is the target clip, or the root
    // when there is no target.
    if (act.lookup(name, &fn, &owner)) {
        self = owner ? Value(owner) : Value();
    } else {
        fn = act.getVariable(name);
        if (Clip *c = act.targetClip())
            self = Value(c->object());
        else
            self = Value(in.player().root().object());
    }
    // super() called by name: the constructor of the class above.
    if (fn.type == Value::Obj && fn.o->kind == Kind::Super)
        return callMethodOn(act, fn, Value(), std::move(args));
    // A name that does not give a function returns undefined without calling anything.
    if (fn.type != Value::Obj || !fn.o->isFunction())
        return {};
    return in.callFunction(fn, self, std::move(args));
}

Value callMethodOn(Activation &act, const Value &o, const Value &nameValue, std::vector<Value> args)
{
    Interpreter &in = act.in;
    // An undefined name, or any name that converts to "", means calling o itself instead of one of
    // its methods.
    const QString name = nameValue.isUndefined() ? QString() : in.toString(nameValue);
    if (o.type == Value::Obj && o.o->kind == Kind::Super) {
        const ObjectPtr base = in.superBase(*o.o);
        if (!base)
            return {};
        const int depth = o.o->superDepth;
        if (name.isEmpty()) {
            // super(...): the constructor of the class above.
            const Value ctor = in.get(base, QStringLiteral("__constructor__"));
            // depth + 1 makes a super inside that constructor start one class further up.
            return in.callFunction(ctor, o.o->superThis, std::move(args), depth + 1, true);
        }
        bool found = false;
        int hops = 0;
        // hops counts the prototypes climbed before the method was found. Adding it means a super
        // inside the method starts above the class that actually defined the method.
        const Value fn = in.lookupIn(base->proto, name, o.o->superThis, &found, &hops);
        return in.callFunction(fn, o.o->superThis, std::move(args), depth + 1 + hops);
    }
    if (name.isEmpty())
        return in.callFunction(o, Value(), std::move(args));
    const ObjectPtr obj = in.toObject(o);
    if (!obj)
        return {};
    bool found = false;
    int depth = 0;
    // depth records how many prototypes up the method was found; it becomes the callee's
    // activation depth, which its super objects use.
    Value fn = in.lookupIn(obj, name, Value(obj), &found, &depth);
    if (!found)
        fn = in.get(obj, name); // through __resolve
    if (fn.type != Value::Obj || !fn.o->isFunction())
        return {};
    return in.callFunction(fn, Value(obj), std::move(args), depth);
}

void extendClass(Interpreter &in, const Value &sub, const Value &super)
{
    if (sub.type != Value::Obj || super.type != Value::Obj)
        return;
    const Value superProto = in.get(super.o, QStringLiteral("prototype"));
    // The new prototype inherits from the superclass prototype, or from nothing when the
    // superclass has no object prototype. A subclass of an Array prototype keeps the Array kind.
    ObjectPtr proto = in.newObject(superProto.type == Value::Obj ? superProto.o : nullptr);
    if (superProto.type == Value::Obj && superProto.o->kind == Kind::Array)
        proto->kind = Kind::Array;
    in.define(proto, QStringLiteral("__constructor__"), super, Attr::DontEnum);
    // Below version 7, constructor points at the superclass too, as well as __constructor__.
    if (in.version() < 7)
        in.define(proto, QStringLiteral("constructor"), super, Attr::DontEnum);
    in.set(sub.o, QStringLiteral("prototype"), Value(proto));
}

namespace {

// A frame given as a number or as text: a number, a label, or either after
// "path:".
void gotoFrameText(Interpreter &in, Clip *c, QString s, bool play, int bias)
{
    Player &player = in.player();
    // Everything before the last colon is a target path, so "/a/b:5" jumps clip /a/b to frame "5".
    const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        DisplayObject *d = in.resolveTarget(s.left(colon), c);
        c = d ? d->asClip() : nullptr;
        s = s.mid(colon + 1);
    }
    if (!c || !c->timeline)
        return;
    bool isNum = false;
    const int n = s.toInt(&isNum);
    if (isNum) {
        // Frame numbers are 1-based: "3" with bias 0 gives index 2, and a result below 0 jumps
        // nowhere.
        if (n - 1 + bias >= 0)
            player.gotoClipFrame(c, n - 1 + bias, play);
        return;
    }
    // An unknown label jumps nowhere; a known label's frame index gets the bias added.
    const auto it = c->timeline->labels.constFind(labelKey(s));
    if (it != c->timeline->labels.constEnd())
        player.gotoClipFrame(c, it.value() + bias, play);
}

} // namespace

void gotoFrameValue(Activation &act, const Value &frame, bool play, int bias)
{
    Clip *c = act.targetClip();
    if (!c)
        return;
    if (frame.type == Value::String || frame.type == Value::Obj) {
        gotoFrameText(act.in, c, act.in.toString(frame), play, bias);
        return;
    }
    // The sum is done in unsigned arithmetic so it wraps instead of overflowing: frame 1 gives 0,
    // while frame 0 wraps to 0xFFFFFFFF, read back as -1 and skipped.
    const int32_t target = int32_t(uint32_t(toInt32(act.in.toNumber(frame))) - 1u + uint32_t(bias));
    if (target >= 0)
        act.in.player().gotoClipFrame(c, target, play);
}

void callFrame(Activation &act, const Value &f)
{
    Player &player = act.in.player();
    Clip *c = act.targetClip();
    // -1 stands for no frame; it fails the range check below.
    int frame = -1;
    if (f.type != Value::Number) {
        // Anything but a number is a frame path, objects through toString.
        QString s = act.in.toString(f);
        const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            DisplayObject *d = act.in.resolveTarget(s.left(colon), act.targetDisplay());
            c = d ? d->asClip() : nullptr;
            s = s.mid(colon + 1);
        }
        bool num = false;
        // Text that is not a number converts to 0, giving -1 here, and then a label lookup
        // replaces it; a missing label also gives -1.
        frame = s.toInt(&num) - 1;
        if (!num && c && c->timeline)
            frame = c->timeline->labels.value(labelKey(s), -1);
    } else {
        // Frame numbers wrap at 32 bits.
        frame = int(act.in.toInt(f)) - 1;
    }
    // Each DoAction tag of that frame runs in order as a separate block, with the resolved clip as
    // target. Frames out of range, a missing clip and a missing timeline do nothing.
    if (c && c->timeline && frame >= 0 && frame < int(c->timeline->frames.size()))
        for (const ControlTag &t : c->timeline->frames[size_t(frame)].tags)
            if (t.code == swf::TagCode::DoAction)
                act.in.runActions(c, t.body);
}

void getUrl(Activation &act, const QString &url, const QString &window, uint8_t flags)
{
    Player &player = act.in.player();
    // The prefix is 10 characters long; the command is what follows it, and window carries its
    // argument.
    if (url.startsWith(QLatin1String("FSCommand:"), Qt::CaseInsensitive)) {
        player.fsCommand(url.mid(10), window);
        return;
    }
    // Flag 0x40, or a window naming a "_level", loads a movie; a plain URL is only recorded in
    // in.urls.
    if (flags & 0x80) { // variables into a clip
        player.loadVariables(url, window, act.targetDisplay());
        return;
    }
    if ((flags & 0x40) || window.startsWith(QLatin1String("_level"), Qt::CaseInsensitive)) {
        player.loadMovie(url, window, act.targetDisplay());
        return;
    }
    act.in.urls << url;
}

void removeClip(Interpreter &, DisplayObject *d)
{
    // Only a clip at depth 16384 or above that still has a parent and is not already removed is
    // taken out.
    if (d && d->parent && d->depth >= 16384 && !d->removed)
        d->parent->removeChild(d->depth);
}

} // namespace orv::flash::avm1
