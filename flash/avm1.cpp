/*
 * Runs SWF action bytecode against a Player's clips: execute decodes a block action by action on
 * an operand stack, reading and writing variables through the scope chain, the current target clip
 * and _global. toNumber, toString and toBool convert values, and their answers depend on the
 * movie's version. Objects are shared_ptr with prototype chains; on clip-backed objects, get and
 * set send the names in kPropNames, text-field members and a few others to the Player. call runs
 * native functions directly and scripted ones through execute with a fresh activation object and
 * registers; setupGlobals builds the prototypes and the global object with their native methods. A
 * shared budget and depth limits bound every run: running out of budget or a Throw raises Abort,
 * which runActions and calls made from the host catch.
 */
#include "flash/avm1.h"

#include "flash/audio.h"
#include "flash/player.h"
#include "swf/bytes.h"

#include <QDateTime>
#include <QLocale>
#include <QRandomGenerator>
#include <QUrl>
#include <cmath>
#include <limits>
#include <optional>

namespace orv::flash::as {

using swf::ByteReader;

namespace {

// A name's position in this table is the index passed to Player::getProperty and setProperty, the
// same numbering the GetProperty and SetProperty actions take from the stack.
const char *const kPropNames[] = {"_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha",
                                  "_visible", "_width", "_height", "_rotation", "_target", "_framesloaded", "_name",
                                  "_droptarget", "_url", "_highquality", "_focusrect", "_soundbuftime", "_quality",
                                  "_xmouse", "_ymouse"};

// A case-insensitive linear search, so "_X" and "_x" both give 0. Names that are not built-in
// properties give -1.
int propertyIndex(const QString &name)
{
    for (int i = 0; i < 22; ++i)
        if (name.compare(QLatin1String(kPropNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Thrown to unwind script execution when the budget is spent or a Throw runs. It is caught by Try,
// by call and by runActions.
struct Abort {};

// Strings never grow past this many characters.
constexpr qsizetype kMaxString = qsizetype(1) << 24;

// Numbers used as counts and indices: NaN is 0, the rest is kept in range.
int clampInt(double d)
{
    // Limits to ±2^30, so a huge count such as 1e12 becomes 1073741823, and offsets such as +16384
    // or n - 1 added later cannot overflow an int.
    if (std::isnan(d))
        return 0;
    return int(std::clamp(d, -1073741824.0, 1073741823.0));
}

// A frame named by text: a number, a label, or either after "path:".
void gotoFrameText(Player &player, Clip *c, QString s, bool play, int bias = 0)
{
    // The last colon splits path from frame: "a/b:5" resolves "a/b" from c and then goes to frame
    // 5. If the path leads nowhere, nothing happens.
    const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        DisplayObject *d = player.resolveTarget(s.left(colon), c);
        c = d ? d->asClip() : nullptr;
        s = s.mid(colon + 1);
    }
    if (!c || !c->timeline)
        return;
    bool isNum = false;
    const int n = s.toInt(&isNum);
    // Numeric text counts from 1: "5" goes to index 4 plus bias. A result below 0 is ignored, and
    // so is an unknown label.
    if (isNum) {
        if (n - 1 + bias >= 0)
            player.gotoClipFrame(c, n - 1 + bias, play);
        return;
    }
    auto it = c->timeline->labels.constFind(labelKey(s));
    if (it != c->timeline->labels.constEnd())
        player.gotoClipFrame(c, it.value() + bias, play);
}

} // namespace

// Wraps modulo 2^32 like a 32-bit integer: 4294967297 gives 1, -1 stays -1, 2147483648 gives
// -2147483648. NaN and infinities give 0.
int32_t toInt32(double d)
{
    if (!std::isfinite(d))
        return 0;
    const double m = std::fmod(std::trunc(d), 4294967296.0);
    const double u = m < 0 ? m + 4294967296.0 : m;
    return static_cast<int32_t>(static_cast<uint32_t>(u));
}

Interpreter::Interpreter(Player &player) : player_(player)
{
    setupGlobals();
}

Interpreter::~Interpreter()
{
    // Script objects point at each other (prototypes, closures); cut every
    // link so that they all go with the movie.
    for (const auto &w : objects_)
        if (ObjectPtr o = w.lock()) {
            o->props.clear();
            o->proto.reset();
            o->script.reset();
            o->native = nullptr;
        }
}

// objects_ keeps a weak pointer to every object, which the destructor uses to break cycles.
// Expired entries are pruned when the list reaches twice its size after the last prune, which is
// never counted below 1024, so the next prune is at 2048 entries or more.
ObjectPtr Interpreter::makeObject()
{
    auto o = std::make_shared<Object>();
    if (objects_.size() >= objectsPrunedAt_ * 2) {
        objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](const auto &w) { return w.expired(); }), objects_.end());
        objectsPrunedAt_ = std::max<size_t>(objects_.size(), 1024);
    }
    objects_.push_back(o);
    return o;
}

int Interpreter::version() const
{
    return player_.movie().version();
}

// Before version 7, property names are case-insensitive because every key is lowercased; version 7
// keeps case.
QString Interpreter::key(const QString &name) const
{
    return version() < 7 ? name.toLower() : name;
}

ObjectPtr Interpreter::newObject(const QString &cls)
{
    auto o = makeObject();
    o->className = cls;
    o->proto = objectProto_;
    return o;
}

// Elements are stored as properties named "0", "1", … next to a numeric "length", and every array
// method here reads and writes them that way.
ObjectPtr Interpreter::newArray(const std::vector<Value> &items)
{
    auto o = makeObject();
    o->className = QStringLiteral("Array");
    o->isArray = true;
    o->proto = arrayProto_;
    for (size_t i = 0; i < items.size(); ++i)
        o->props.insert(QString::number(i), items[i]);
    o->props.insert(QStringLiteral("length"), Value(double(items.size())));
    return o;
}

// Whole numbers below 1e15 print as integers. Others get 15 significant digits with the exponent
// rewritten, so 1e-7 prints as "1e-7" and 1e15 as "1e+15".
QString Interpreter::numberToString(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (d == 0)
        return QStringLiteral("0");
    if (std::fabs(d) < 1e15 && d == std::trunc(d))
        return QString::number(static_cast<qint64>(d));
    QString s = QString::number(d, 'g', 15);
    // 1e+21 style exponents, as the player prints them.
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mant = s.left(e), ex = s.mid(e + 1);
        const bool neg = ex.startsWith(QLatin1Char('-'));
        ex.remove(0, (ex.startsWith(QLatin1Char('+')) || neg) ? 1 : 0);
        while (ex.size() > 1 && ex.startsWith(QLatin1Char('0')))
            ex.remove(0, 1);
        s = mant + QLatin1Char('e') + (neg ? QLatin1Char('-') : QLatin1Char('+')) + ex;
    }
    return s;
}

// Undefined and null give NaN from version 7 and 0 before. Empty or unparsable strings give NaN
// from version 5 and 0 before. Number and Boolean wrappers give their $value, and Date gives
// $time.
double Interpreter::toNumber(const Value &v) const
{
    switch (v.type) {
    case Value::Undefined:
        return version() >= 7 ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    case Value::Null:
        return version() >= 7 ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    case Value::Bool:
        return v.b ? 1 : 0;
    case Value::Number:
        return v.n;
    case Value::String: {
        const QString t = v.s.trimmed();
        if (t.isEmpty())
            return version() >= 5 ? std::numeric_limits<double>::quiet_NaN() : 0.0;
        bool ok = false;
        if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            // Hex text is taken as a 32-bit integer: "0xFFFFFFFF" gives -1, and "0x80000000" gives
            // -2147483648.
            const qlonglong x = t.mid(2).toLongLong(&ok, 16);
            return ok ? double(int32_t(x)) : std::numeric_limits<double>::quiet_NaN();
        }
        const double d = t.toDouble(&ok);
        if (ok)
            return d;
        if (t == QLatin1String("Infinity"))
            return std::numeric_limits<double>::infinity();
        if (t == QLatin1String("-Infinity"))
            return -std::numeric_limits<double>::infinity();
        return version() >= 5 ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    }
    case Value::Obj:
        if (v.o->className == QLatin1String("Number") || v.o->className == QLatin1String("Boolean"))
            return toNumber(v.o->props.value(QStringLiteral("$value")));
        if (v.o->className == QLatin1String("Date"))
            return toNumber(v.o->props.value(QStringLiteral("$time")));
        return std::numeric_limits<double>::quiet_NaN();
    }
    return 0;
}

QString Interpreter::toString(const Value &v) const
{
    switch (v.type) {
    case Value::Undefined:
        // Undefined prints as an empty string before version 7.
        return version() >= 7 ? QStringLiteral("undefined") : QString();
    case Value::Null:
        return QStringLiteral("null");
    case Value::Bool:
        return v.b ? QStringLiteral("true") : QStringLiteral("false");
    case Value::Number:
        return numberToString(v.n);
    case Value::String:
        return v.s;
    case Value::Obj: {
        const Object &o = *v.o;
        if (o.clip) {
            QString p = QStringLiteral("_level0");
            QStringList names;
            // Collects names up to, but not including, the object with no parent, so clip a inside
            // b prints as "_level0.b.a".
            for (const DisplayObject *d = o.clip; d && d->parent; d = d->parent)
                names.prepend(d->name);
            for (const QString &n : names)
                p += QLatin1Char('.') + n;
            return p;
        }
        if (o.isArray) {
            // An array that holds itself would be written without end: the
            // nesting and the elements written in all are bounded.
            static thread_local int nesting = 0;
            static thread_local int64_t written = 0;
            if (nesting == 0)
                written = 0;
            if (nesting > 32)
                return QString();
            ++nesting;
            QStringList parts;
            const int n = clampInt(toNumber(o.props.value(QStringLiteral("length"))));
            qsizetype total = 0;
            for (int i = 0; i < n && i < 100000 && total < kMaxString && ++written < 1000000; ++i) {
                const Value e = o.props.value(QString::number(i));
                parts << (e.isUndefined() ? QString() : toString(e));
                total += parts.last().size() + 1;
            }
            --nesting;
            return parts.join(QLatin1Char(',')).left(kMaxString);
        }
        if (o.props.contains(QStringLiteral("$value")))
            return toString(o.props.value(QStringLiteral("$value")));
        if (o.className == QLatin1String("Date")) {
            // As the player writes it: "Tue Dec 15 05:03:24 GMT+0100 2026".
            const double t = toNumber(o.props.value(QStringLiteral("$time")));
            if (!std::isfinite(t))
                return QStringLiteral("Invalid Date");
            const QDateTime d = QDateTime::fromMSecsSinceEpoch(qint64(t));
            // The UTC offset in minutes: +90 prints as "GMT+0130".
            const int off = d.offsetFromUtc() / 60;
            const QLocale c = QLocale::c();
            return c.toString(d, QStringLiteral("ddd MMM d HH:mm:ss")) + QStringLiteral(" GMT%1%2%3 ")
                       .arg(off < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                       .arg(std::abs(off) / 60, 2, 10, QLatin1Char('0'))
                       .arg(std::abs(off) % 60, 2, 10, QLatin1Char('0'))
                   + QString::number(d.date().year());
        }
        if (o.isFunction())
            return QStringLiteral("[type Function]");
        return QStringLiteral("[object Object]");
    }
    }
    return {};
}

bool Interpreter::toBool(const Value &v) const
{
    switch (v.type) {
    case Value::Undefined:
    case Value::Null:
        return false;
    case Value::Bool:
        return v.b;
    case Value::Number:
        return v.n != 0 && !std::isnan(v.n);
    case Value::String:
        // Before version 7, strings are judged by their number: "1" is true, while "0" and "abc"
        // are false.
        if (version() >= 7)
            return !v.s.isEmpty();
        return toBool(Value(toNumber(v)));
    case Value::Obj:
        return true;
    }
    return false;
}

// Looks in this order: built-in clip properties through the Player, _parent and _root, text-field
// members, a Sound's position, the prototype chain, and finally a child clip of that name. A
// stored property therefore hides a child clip but not a built-in property.
Value Interpreter::get(const ObjectPtr &o, const QString &nameIn)
{
    if (!o)
        return {};
    const QString name = key(nameIn);
    if (o->clip) {
        const int idx = propertyIndex(nameIn);
        if (idx >= 0)
            return player_.getProperty(o->clip, idx);
        if (name == key(QStringLiteral("_parent")))
            return o->clip->parent ? Value(o->clip->parent->object()) : Value();
        if (name == key(QStringLiteral("_root")))
            return Value(player_.root().object());
        Value field;
        if (o->clip->kind() == CharKind::EditText && getTextField(o->clip, nameIn, &field))
            return field;
    }
    if (o->className == QLatin1String("Sound") && name == key(QStringLiteral("position"))) {
        // Milliseconds into the attached sound's newest voice; none: 0.
        const double id = toNumber(o->props.value(QStringLiteral("$id")));
        // A Sound without a valid attached id gives undefined. When no voice of the sound is
        // playing, positionMs returns -1, which becomes 0 here.
        if (!std::isfinite(id) || id <= 0 || id >= 65536)
            return {};
        return Value(std::round(std::max(0.0, player_.audio().positionMs(uint16_t(id)))));
    }
    int guard = 0;
    // Stops after 64 links, so a prototype cycle cannot loop forever.
    for (Object *p = o.get(); p && guard < 64; p = p->proto.get(), ++guard) {
        auto it = p->props.constFind(name);
        if (it != p->props.constEnd())
            return it.value();
    }
    if (o->clip) {
        if (Clip *c = o->clip->asClip())
            if (DisplayObject *child = c->childByName(nameIn, version() >= 7))
                return Value(child->object());
    }
    return {};
}

void Interpreter::set(const ObjectPtr &o, const QString &nameIn, const Value &v)
{
    if (!o)
        return;
    // Built-in clip properties and text-field members are handed off and not stored. scrollRect
    // and opaqueBackground are applied to the clip and then also stored as ordinary properties
    // below.
    if (o->clip) {
        const int idx = propertyIndex(nameIn);
        if (idx >= 0) {
            player_.setProperty(o->clip, idx, v);
            return;
        }
        if (o->clip->kind() == CharKind::EditText && setTextField(o->clip, nameIn, v))
            return;
        if (nameIn.compare(QLatin1String("scrollRect"), Qt::CaseInsensitive) == 0) {
            if (v.type == Value::Obj)
                o->clip->scrollRect = QRectF(toNumber(get(v.o, QStringLiteral("x"))) * 20, toNumber(get(v.o, QStringLiteral("y"))) * 20,
                                             toNumber(get(v.o, QStringLiteral("width"))) * 20, toNumber(get(v.o, QStringLiteral("height"))) * 20);
            else
                o->clip->scrollRect = QRectF();
        }
        if (nameIn.compare(QLatin1String("opaqueBackground"), Qt::CaseInsensitive) == 0) {
            if (v.type == Value::Undefined || v.type == Value::Null) {
                o->clip->opaqueBackground = QColor();
            } else {
                const int rgb = toInt32(toNumber(v));
                // The colour is 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. Undefined or
                // null clears it.
                o->clip->opaqueBackground = QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
            }
        }
    }
    const QString name = key(nameIn);
    if (o->isArray) {
        bool isIndex = false;
        const int i = nameIn.toInt(&isIndex);
        // Setting length truncates: setting 2 on a length of 5 removes "2", "3" and "4". Negative
        // lengths are stored as 0.
        if (name == QLatin1String("length")) {
            const int n = clampInt(toNumber(v));
            const int old = clampInt(toNumber(o->props.value(QStringLiteral("length"))));
            for (int k = n; k < old; ++k)
                o->props.remove(QString::number(k));
            o->props.insert(QStringLiteral("length"), Value(double(std::max(0, n))));
            return;
        }
        // Writing past the end grows length: a[9] on a length-3 array makes it 10.
        if (isIndex && i >= 0 && i + 1 > toNumber(o->props.value(QStringLiteral("length"))))
            o->props.insert(QStringLiteral("length"), Value(double(i + 1)));
    }
    // order records each name at its first insertion, which is the order Enumerate reports;
    // overwriting keeps the original position.
    if (!o->props.contains(name))
        o->order << name;
    o->props.insert(name, v);
    // Edit texts bound to this variable show the new value.
    if (o->clip)
        if (Clip *c = o->clip->asClip())
            for (auto &[d, child] : c->children)
                if (child->character && child->character->kind == CharKind::EditText) {
                    const auto *et = static_cast<const EditTextChar *>(child->character);
                    if (key(et->variable) == name) {
                        child->editText = toString(v);
                        child->editTextSet = true;
                    }
                }
}

// Calls the named member with obj as this; a member that is not a function gives undefined.
Value Interpreter::callMethod(const ObjectPtr &obj, const QString &name, std::vector<Value> args)
{
    const Value fn = get(obj, name);
    if (fn.type != Value::Obj || !fn.o->isFunction())
        return {};
    return call(fn, Value(obj), std::move(args));
}

Value Interpreter::call(const Value &fn, const Value &self, std::vector<Value> args)
{
    if (fn.type != Value::Obj || !fn.o->isFunction())
        return {};
    // Refuses calls nested more than 64 deep or made once the budget is spent, returning
    // undefined.
    if (callDepth_ > 64 || budget <= 0)
        return {};
    ++callDepth_;
    Value result;
    try {
        if (fn.o->native) {
            result = fn.o->native(*this, self, args);
        } else {
            const Script &sc = *fn.o->script;
            auto activation = newObject();
            // At least five registers (indices 0 to 4) even when the function asks for fewer.
            std::vector<Value> regs(std::max<int>(sc.registerCount, 4) + 1);
            ObjectPtr thisObj = self.type == Value::Obj ? self.o : nullptr;
            auto argsArr = newArray(args);
            Clip *target = nullptr;
            // The target clip is the innermost clip in the function's captured scope, or the root
            // when there is none.
            for (auto it = sc.scope.rbegin(); it != sc.scope.rend(); ++it)
                if ((*it)->clip && (*it)->clip->asClip()) {
                    target = (*it)->clip->asClip();
                    break;
                }
            if (!target)
                target = &player_.root();
            if (sc.isFunction2) {
                // Preloaded values fill registers from 1 in the fixed order below: with this and
                // arguments both asked for, register 1 holds this and register 2 the arguments
                // array.
                int r = 1;
                const uint16_t f = sc.flags;
                // Preload order: this, arguments, super, _root, _parent, _global.
                if (f & 0x0001)
                    regs[size_t(r++)] = self;
                if (f & 0x0004)
                    regs[size_t(r++)] = Value(argsArr);
                if (f & 0x0010)
                    regs[size_t(r++)] = Value();
                if (f & 0x0040)
                    regs[size_t(r++)] = Value(player_.root().object());
                if (f & 0x0080)
                    regs[size_t(r++)] = target->parent ? Value(target->parent->object()) : Value();
                if (f & 0x0100)
                    regs[size_t(r++)] = Value(global_);
                // Unless suppressed, this and arguments are also named locals in the activation
                // object.
                if (!(f & 0x0002))
                    activation->props.insert(key(QStringLiteral("this")), self);
                if (!(f & 0x0008))
                    activation->props.insert(key(QStringLiteral("arguments")), Value(argsArr));
                // A parameter with a nonzero register in range goes to that register; the others
                // become named locals. Missing arguments are undefined.
                for (int i = 0; i < sc.params.size(); ++i) {
                    const Value a = i < int(args.size()) ? args[size_t(i)] : Value();
                    const uint8_t reg = i < int(sc.paramRegisters.size()) ? sc.paramRegisters[size_t(i)] : 0;
                    if (reg && reg < regs.size())
                        regs[reg] = a;
                    else
                        activation->props.insert(key(sc.params[i]), a);
                }
            } else {
                activation->props.insert(key(QStringLiteral("this")), self);
                activation->props.insert(key(QStringLiteral("arguments")), Value(argsArr));
                for (int i = 0; i < sc.params.size(); ++i)
                    activation->props.insert(key(sc.params[i]), i < int(args.size()) ? args[size_t(i)] : Value());
            }
            Q_UNUSED(thisObj);
            // The activation goes last, and lookups search from the back, so locals are found
            // before captured scope objects.
            std::vector<ObjectPtr> scope = sc.scope;
            scope.push_back(activation);
            const QList<QString> constants = sc.constants;
            result = execute(sc.code, target, self, scope, &regs, activation, constants, callDepth_);
        }
    } catch (const Abort &) {
        // The depth count is restored before any rethrow, so callDepth_ stays balanced however
        // deep the Abort comes from.
        --callDepth_;
        // Inside a running block the whole block stops; called from the
        // host (clip events, timers), only this call does.
        if (callDepth_ > 0 || runDepth_ > 0)
            throw;
        return {};
    }
    --callDepth_;
    return result;
}

// Runs a top-level block with five registers, the clip's object as this, no activation and an
// empty scope. runDepth_ makes call rethrow Abort so that the whole block stops.
void Interpreter::runActions(Clip *target, QByteArrayView code)
{
    if (!target)
        return;
    std::vector<Value> regs(5);
    ++runDepth_;
    try {
        execute(code, target, Value(target->object()), {}, &regs, nullptr, {}, 0);
    } catch (const Abort &) {
        // Out of budget or a thrown error: the rest of this block is skipped.
    }
    --runDepth_;
}

namespace {

struct Ctx {
    Clip *target;
    Clip *original;
};

} // namespace

// Each action is an opcode byte; opcodes of 0x80 and up carry a 16-bit length and that many body
// bytes. After each action the reader moves to the end of its body, and jumps and branches count
// from there.
Value Interpreter::execute(QByteArrayView code, Clip *targetClip, const Value &self, std::vector<ObjectPtr> scope,
                           std::vector<Value> *registers, ObjectPtr activation, QList<QString> constants, int depth)
{
    if (depth > 64)
        return {};
    std::vector<Value> stack;
    // Popping an empty stack gives undefined, and pushes past 100000 entries are dropped, so bad
    // bytecode cannot crash the stack.
    auto pop = [&]() -> Value {
        if (stack.empty())
            return {};
        Value v = std::move(stack.back());
        stack.pop_back();
        return v;
    };
    auto push = [&](Value v) {
        if (stack.size() < 100000)
            stack.push_back(std::move(v));
    };
    // original is the clip the block started on; target moves with SetTarget. targetClipNow gives
    // null once the target has been removed or is not a clip, so clip actions then do nothing.
    Clip *original = targetClip;
    DisplayObject *target = targetClip;
    const bool v5 = version() >= 5;
    // Before version 5, comparison results are pushed as 1 or 0 instead of booleans.
    auto pushBool = [&](bool b) { push(v5 ? Value(b) : Value(b ? 1 : 0)); };

    auto targetClipNow = [&]() -> Clip * {
        if (target && !target->removed && target->asClip())
            return target->asClip();
        return nullptr;
    };

    // Looks a plain name up the scope chain.
    std::function<bool(const QString &, Value *, ObjectPtr *)> lookup = [&](const QString &name, Value *out, ObjectPtr *owner) {
        const QString k = key(name);
        auto has = [&](const ObjectPtr &o) {
            int g = 0;
            for (Object *p = o.get(); p && g < 64; p = p->proto.get(), ++g)
                if (p->props.contains(k))
                    return true;
            if (o->clip) {
                if (propertyIndex(name) >= 0)
                    return true;
                if (Clip *c = o->clip->asClip())
                    if (c->childByName(name, version() >= 7))
                        return true;
            }
            return false;
        };
        for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
            if (has(*it)) {
                *out = get(*it, name);
                if (owner)
                    *owner = *it;
                return true;
            }
        }
        if (Clip *c = targetClipNow()) {
            ObjectPtr o = c->object();
            if (has(o)) {
                *out = get(o, name);
                if (owner)
                    *owner = o;
                return true;
            }
        }
        if (has(global_)) {
            *out = get(global_, name);
            if (owner)
                *owner = global_;
            return true;
        }
        return false;
    };

    auto resolvePath = [&](const QString &path) -> DisplayObject * {
        return player_.resolveTarget(path, target ? target : original);
    };

    auto getVariable = [&](const QString &nameIn) -> Value {
        QString name = nameIn;
        // Slash paths: /a/b:var, ../x:y, and clip paths without a variable.
        const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
        // Slash paths: "/a/b:score" reads score on clip /a/b, and "/a" with no colon gives the
        // clip's object. A path that leads nowhere gives undefined.
        if (colon >= 0 || name.startsWith(QLatin1Char('/'))) {
            const QString path = colon >= 0 ? name.left(colon) : name;
            const QString var = colon >= 0 ? name.mid(colon + 1) : QString();
            DisplayObject *d = resolvePath(path);
            if (!d)
                return {};
            return var.isEmpty() ? Value(d->object()) : get(d->object(), var);
        }
        const QString lower = name.toLower();
        if (lower == QLatin1String("_root") || lower == QLatin1String("_level0"))
            return Value(player_.root().object());
        if (lower == QLatin1String("_global"))
            return Value(global_);
        // "this" is first looked up as a variable, since activations store it; otherwise it is the
        // target clip or self.
        if (lower == QLatin1String("this")) {
            Value v;
            if (lookup(name, &v, nullptr))
                return v;
            return target ? Value(target->object()) : self;
        }
        if (lower == QLatin1String("_parent"))
            return target && target->parent ? Value(target->parent->object()) : Value();
        // Dotted names walk member by member from the first segment: "_root.a.b" reads a on the
        // root and then b on that. Any step that is not an object gives undefined.
        if (name.contains(QLatin1Char('.'))) {
            const QStringList parts = name.split(QLatin1Char('.'));
            Value cur;
            if (parts[0].toLower() == QLatin1String("_root") || parts[0].toLower() == QLatin1String("_level0"))
                cur = Value(player_.root().object());
            else if (parts[0].toLower() == QLatin1String("this"))
                cur = target ? Value(target->object()) : self;
            else if (parts[0].toLower() == QLatin1String("_parent"))
                cur = target && target->parent ? Value(target->parent->object()) : Value();
            else if (!lookup(parts[0], &cur, nullptr))
                return {};
            for (int i = 1; i < parts.size(); ++i) {
                if (cur.type != Value::Obj)
                    return {};
                cur = get(cur.o, parts[i]);
            }
            return cur;
        }
        Value v;
        if (lookup(name, &v, nullptr))
            return v;
        return {};
    };

    auto setVariable = [&](const QString &name, const Value &v) {
        // A colon path sets the variable on the clip it resolves to, or nowhere if it resolves to
        // nothing.
        const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            DisplayObject *d = resolvePath(name.left(colon));
            if (d)
                set(d->object(), name.mid(colon + 1), v);
            return;
        }
        // Dotted names set the last member on the object the rest of the name evaluates to:
        // "a.b.c" sets c on a.b.
        if (name.contains(QLatin1Char('.'))) {
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            const Value owner = getVariable(name.left(dot));
            if (owner.type == Value::Obj)
                set(owner.o, name.mid(dot + 1), v);
            return;
        }
        Value dummy;
        ObjectPtr owner;
        // Assigns to the innermost scope object that already owns the key, skipping _global and
        // prototypes; otherwise to the current clip, or to the activation when there is no clip.
        for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
            if ((*it)->props.contains(key(name)) && (*it) != global_) {
                set(*it, name, v);
                return;
            }
        }
        if (Clip *c = targetClipNow())
            set(c->object(), name, v);
        else if (activation)
            set(activation, name, v);
    };

    auto gotoLabelOrFrame = [&](Clip *c, const Value &frameValue, bool andPlay, int bias) {
        if (!c)
            return;
        if (frameValue.type == Value::String) {
            gotoFrameText(player_, c, frameValue.s, andPlay, bias);
            return;
        }
        // Frame numbers count from 1 and wrap as 32-bit integers: 3 with a bias of 0 goes to index
        // 2, and 0 gives -1, which is ignored.
        const int32_t target = int32_t(uint32_t(toInt32(toNumber(frameValue))) - 1u + uint32_t(bias));
        if (target >= 0)
            player_.gotoClipFrame(c, target, andPlay);
    };

    // Anything but a function constructs a plain empty object. Otherwise the new object takes the
    // constructor's prototype and __constructor__. Only a native constructor may replace it by
    // returning an object, as the Array constructor does; a scripted constructor's return value is
    // ignored.
    auto newFromConstructor = [&](const Value &ctor, std::vector<Value> args) -> Value {
        if (ctor.type != Value::Obj || !ctor.o->isFunction())
            return Value(newObject());
        ObjectPtr obj = newObject();
        const Value protoV = get(ctor.o, QStringLiteral("prototype"));
        if (protoV.type == Value::Obj)
            obj->proto = protoV.o;
        obj->props.insert(key(QStringLiteral("__constructor__")), ctor);
        const Value r = call(ctor, Value(obj), std::move(args));
        if (ctor.o->native && r.type == Value::Obj)
            return r;
        return Value(obj);
    };

    // The first value popped becomes the first argument. The count is limited to 0–4096.
    auto popArgs = [&](int n) {
        std::vector<Value> args;
        n = std::clamp(n, 0, 4096);
        for (int i = 0; i < n; ++i)
            args.push_back(pop());
        return args;
    };

    // Equal types compare directly. Undefined and null equal each other and nothing else, an
    // object against a primitive compares the object's string form, and anything else compares as
    // numbers: "5"==5 is true, null==0 is false.
    auto equals2 = [&](const Value &a, const Value &b) -> bool {
        std::function<bool(const Value &, const Value &)> eq = [&](const Value &x, const Value &y) -> bool {
            if (x.type == y.type) {
                switch (x.type) {
                case Value::Undefined:
                case Value::Null:
                    return true;
                case Value::Bool:
                    return x.b == y.b;
                case Value::Number:
                    return x.n == y.n;
                case Value::String:
                    return x.s == y.s;
                case Value::Obj:
                    return x.o == y.o;
                }
            }
            const bool xn = x.type == Value::Undefined || x.type == Value::Null;
            const bool yn = y.type == Value::Undefined || y.type == Value::Null;
            if (xn || yn)
                return xn && yn;
            if (x.type == Value::Obj && y.type != Value::Obj)
                return eq(Value(x.o->clip ? toString(x) : toString(x)), y);
            if (y.type == Value::Obj && x.type != Value::Obj)
                return eq(x, Value(toString(y)));
            return toNumber(x) == toNumber(y);
        };
        return eq(a, b);
    };

    auto typeOf = [&](const Value &v) -> QString {
        switch (v.type) {
        case Value::Undefined:
            return QStringLiteral("undefined");
        case Value::Null:
            return QStringLiteral("null");
        case Value::Bool:
            return QStringLiteral("boolean");
        case Value::Number:
            return QStringLiteral("number");
        case Value::String:
            return QStringLiteral("string");
        case Value::Obj:
            // Objects backed by a clip are "movieclip"; other display objects are "object".
            if (v.o->clip)
                return v.o->clip->asClip() ? QStringLiteral("movieclip") : QStringLiteral("object");
            return v.o->isFunction() ? QStringLiteral("function") : QStringLiteral("object");
        }
        return {};
    };

    ByteReader r(code);
    while (!r.atEnd()) {
        // The budget is shared by all nesting and calls, and each action costs one step. Going
        // below zero aborts the block.
        if (--budget < 0)
            throw Abort();
        const uint8_t op = r.u8();
        // Opcode 0 ends the block.
        if (op == 0)
            break;
        uint16_t len = 0;
        if (op >= 0x80)
            len = r.u16();
        const qsizetype bodyStart = r.pos();
        const QByteArrayView body = swf::sub(code, bodyStart, len);
        const qsizetype next = bodyStart + len;
        ByteReader b(body);
        // Recomputed for each action, because SetTarget or a removal may have changed it.
        Clip *tc = targetClipNow();
        switch (op) {
        case 0x04: // NextFrame
            if (tc)
                player_.gotoClipFrame(tc, tc->frame + 1, false);
            break;
        case 0x05: // PrevFrame
            if (tc)
                player_.gotoClipFrame(tc, tc->frame - 1, false);
            break;
        // Sets the target clip playing; 0x07 stops it. Both do nothing without a target clip.
        case 0x06:
            if (tc)
                tc->playing = true;
            break;
        case 0x07:
            if (tc)
                tc->playing = false;
            break;
        case 0x08: // ToggleQuality
            break;
        case 0x09:
            // Stops every sound and the stream.
            player_.audio().stopAll();
            break;
        case 0x0A: { // Add
            // The top of the stack is the right operand: pushing 7 and then 2 for the subtraction
            // below gives 7 - 2 = 5.
            const double a = toNumber(pop()), bb = toNumber(pop());
            push(Value(bb + a));
            break;
        }
        case 0x0B: {
            const double a = toNumber(pop()), bb = toNumber(pop());
            push(Value(bb - a));
            break;
        }
        case 0x0C: {
            const double a = toNumber(pop()), bb = toNumber(pop());
            push(Value(bb * a));
            break;
        }
        case 0x0D: {
            const double a = toNumber(pop()), bb = toNumber(pop());
            // Before version 5, division by zero pushes the string "#ERROR#".
            if (a == 0 && version() < 5)
                push(Value(QStringLiteral("#ERROR#")));
            else
                push(Value(bb / a));
            break;
        }
        case 0x0E: { // Equals
            const double a = toNumber(pop()), bb = toNumber(pop());
            pushBool(a == bb);
            break;
        }
        case 0x0F: { // Less
            const double a = toNumber(pop()), bb = toNumber(pop());
            pushBool(bb < a);
            break;
        }
        case 0x10: { // And
            const bool a = toBool(pop()), bb = toBool(pop());
            pushBool(a && bb);
            break;
        }
        // Logical or of the two top values; 0x12 negates one.
        case 0x11: {
            const bool a = toBool(pop()), bb = toBool(pop());
            pushBool(a || bb);
            break;
        }
        case 0x12:
            pushBool(!toBool(pop()));
            break;
        case 0x13: { // StringEquals
            const QString a = toString(pop()), bb = toString(pop());
            pushBool(a == bb);
            break;
        }
        case 0x14:
        case 0x31: // StringLength, MBStringLength
            push(Value(double(toString(pop()).size())));
            break;
        case 0x15:
        case 0x35: { // StringExtract
            const int count = clampInt(toNumber(pop()));
            const int index = clampInt(toNumber(pop()));
            const QString s = toString(pop());
            // The index counts from 1 and the count may be negative for "to the end": "hello",
            // index 2, count 3 gives "ell".
            push(Value(s.mid(std::max(0, index - 1), count < 0 ? -1 : count)));
            break;
        }
        case 0x17:
            pop();
            break;
        case 0x18: // ToInteger
            push(Value(std::trunc(toNumber(pop()))));
            break;
        case 0x1C: // GetVariable
            push(getVariable(toString(pop())));
            break;
        case 0x1D: { // SetVariable
            const Value v = pop();
            setVariable(toString(pop()), v);
            break;
        }
        case 0x20: { // SetTarget2
            const Value t = pop();
            // A clip object becomes the target directly. An empty string returns to the original
            // clip, and any other string resolves from the original clip, possibly to nothing.
            if (t.type == Value::Obj && t.o->clip)
                target = t.o->clip;
            else {
                const QString s = toString(t);
                target = s.isEmpty() ? original : player_.resolveTarget(s, original);
            }
            break;
        }
        case 0x21: { // StringAdd
            const QString a = toString(pop()), bb = toString(pop());
            // Long strings also charge the budget: joining 6400 characters costs 100 steps.
            budget -= (a.size() + bb.size()) / 64; // long strings cost their length
            push(Value((bb + a).left(kMaxString)));
            break;
        }
        case 0x22: { // GetProperty
            const int idx = clampInt(toNumber(pop()));
            const Value t = pop();
            // The target is a clip object or a path string resolved from the current target.
            DisplayObject *d = t.type == Value::Obj && t.o->clip ? t.o->clip : resolvePath(toString(t));
            push(d ? player_.getProperty(d, idx) : Value());
            break;
        }
        case 0x23: { // SetProperty
            const Value v = pop();
            const int idx = clampInt(toNumber(pop()));
            const Value t = pop();
            DisplayObject *d = t.type == Value::Obj && t.o->clip ? t.o->clip : resolvePath(toString(t));
            if (d)
                player_.setProperty(d, idx, v);
            break;
        }
        case 0x24: { // CloneSprite
            const int dp = clampInt(toNumber(pop()));
            const QString name = toString(pop());
            const Value src = pop();
            DisplayObject *d = src.type == Value::Obj && src.o->clip ? src.o->clip : resolvePath(toString(src));
            // Script depths are stored with an offset of 16384, so depth 0 becomes 16384; getDepth
            // subtracts it again.
            player_.duplicate(d, name, dp + 16384);
            break;
        }
        case 0x25: { // RemoveSprite
            const Value t = pop();
            DisplayObject *d = t.type == Value::Obj && t.o->clip ? t.o->clip : resolvePath(toString(t));
            // Only clips created by script, and that have a parent, can be removed.
            if (d && d->scripted && d->parent)
                d->parent->removeChild(d->depth);
            break;
        }
        case 0x26: { // Trace
            const Value v = pop();
            player_.trace(v.isUndefined() ? QStringLiteral("undefined") : toString(v));
            break;
        }
        case 0x27: { // StartDrag
            const Value t = pop();
            const bool lockCenter = toBool(pop());
            std::optional<QRectF> limit;
            if (toBool(pop())) {
                // The bounds come off the stack bottom-right first, so they were pushed as x1, y1,
                // x2, y2. They are multiplied by 20 into twips and normalised so that swapped
                // corners still work.
                const double y2 = toNumber(pop()), x2 = toNumber(pop()), y1 = toNumber(pop()), x1 = toNumber(pop());
                limit = QRectF(QPointF(x1 * 20, y1 * 20), QPointF(x2 * 20, y2 * 20)).normalized();
            }
            DisplayObject *d = t.type == Value::Obj && t.o->clip ? t.o->clip : player_.resolveTarget(toString(t), tc ? tc : original);
            if (d && d->parent)
                player_.startDrag(d, lockCenter, limit);
            break;
        }
        case 0x28: // EndDrag
            player_.stopDrag();
            break;
        case 0x29: { // StringLess
            const QString a = toString(pop()), bb = toString(pop());
            pushBool(bb < a);
            break;
        }
        case 0x2A: // Throw
            // Unwinds the whole block as Abort; an enclosing Try takes it while the budget lasts.
            throw Abort();
        case 0x2B: // CastOp
        {
            // The object is pushed back unchanged and the constructor below it is dropped.
            const Value o = pop();
            pop();
            push(o);
            break;
        }
        case 0x2C: { // ImplementsOp
            // Pops the count, that many values and one more, and pushes nothing.
            const int n = clampInt(toNumber(pop()));
            popArgs(n);
            pop();
            break;
        }
        case 0x30: { // RandomNumber
            const int mx = clampInt(toNumber(pop()));
            // Gives a whole number from 0 to mx - 1; for mx of 0 or less it gives 0.
            push(Value(mx > 0 ? double(QRandomGenerator::global()->bounded(mx)) : 0.0));
            break;
        }
        case 0x32:
        case 0x36: { // CharToAscii
            const QString s = toString(pop());
            push(Value(s.isEmpty() ? 0.0 : double(s.at(0).unicode())));
            break;
        }
        case 0x33:
        case 0x37: // AsciiToChar
            // The low 16 bits become one UTF-16 unit: 65 gives "A".
            push(Value(QString(QChar(char16_t(clampInt(toNumber(pop())) & 0xFFFF)))));
            break;
        case 0x34:
            // Pushes player_.elapsedMs unrounded.
            push(Value(player_.elapsedMs));
            break;
        case 0x3A: { // Delete
            const QString name = toString(pop());
            const Value o = pop();
            if (o.type == Value::Obj) {
                // Removes only the object's own property and its enumeration entry, using the
                // version's key.
                o.o->props.remove(key(name));
                o.o->order.removeAll(key(name));
            }
            pushBool(true);
            break;
        }
        case 0x3B: { // Delete2
            const QString name = toString(pop());
            // Removes the name from the innermost scope object that holds it and also from the
            // current clip. Both deletes push true.
            for (auto it = scope.rbegin(); it != scope.rend(); ++it)
                if ((*it)->props.remove(key(name)))
                    break;
            if (Clip *c = targetClipNow())
                c->object()->props.remove(key(name));
            pushBool(true);
            break;
        }
        case 0x3C: { // DefineLocal
            const Value v = pop();
            const QString name = toString(pop());
            // Inside a function, the local goes to the activation; at top level it is an ordinary
            // variable assignment.
            if (activation)
                set(activation, name, v);
            else
                setVariable(name, v);
            break;
        }
        case 0x3D: { // CallFunction
            const QString name = toString(pop());
            std::vector<Value> args = popArgs(clampInt(toNumber(pop())));
            // A function found on a clip (or a with-object) runs on it.
            Value fn;
            ObjectPtr owner;
            Value thisValue;
            // Plain names go through lookup to learn the owner. A function found on a clip runs
            // with that clip as this, and so does one found on another scope object outside a
            // function. Names with '.', ':' or '/' go through getVariable.
            if (!name.contains(QLatin1Char('.')) && !name.contains(QLatin1Char(':')) && !name.contains(QLatin1Char('/'))
                && lookup(name, &fn, &owner)) {
                if (owner && owner != global_ && owner->clip)
                    thisValue = Value(owner);
                else if (owner && owner != global_ && !activation)
                    thisValue = Value(owner);
            } else {
                fn = getVariable(name);
            }
            // A native function still without a this gets the current target clip's object.
            if (thisValue.isUndefined() && fn.type == Value::Obj && fn.o->native && targetClipNow())
                thisValue = Value(targetClipNow()->object());
            push(call(fn, thisValue, std::move(args)));
            break;
        }
        case 0x3E: // Return
            // Returns from this execute only; a Return inside a With or Try body ends just that
            // body.
            return pop();
        case 0x3F: { // Modulo
            const double a = toNumber(pop()), bb = toNumber(pop());
            // Keeps the dividend's sign: -7 modulo 3 gives -1.
            push(Value(std::fmod(bb, a)));
            break;
        }
        case 0x40: { // NewObject
            const QString name = toString(pop());
            std::vector<Value> args = popArgs(clampInt(toNumber(pop())));
            push(newFromConstructor(getVariable(name), std::move(args)));
            break;
        }
        case 0x41: { // DefineLocal2
            const QString name = toString(pop());
            // Declares the name as undefined in the activation, or in the clip at top level, only
            // if it is not there yet.
            ObjectPtr where = activation ? activation : (targetClipNow() ? targetClipNow()->object() : nullptr);
            if (where && !where->props.contains(key(name)))
                set(where, name, Value());
            break;
        }
        case 0x42: { // InitArray
            std::vector<Value> items = popArgs(clampInt(toNumber(pop())));
            push(Value(newArray(items)));
            break;
        }
        case 0x43: { // InitObject
            // Each pair comes off the stack value first, then name.
            const int n = std::clamp(clampInt(toNumber(pop())), 0, 4096);
            ObjectPtr o = newObject();
            for (int i = 0; i < n; ++i) {
                const Value v = pop();
                set(o, toString(pop()), v);
            }
            push(Value(o));
            break;
        }
        case 0x44:
            push(Value(typeOf(pop())));
            break;
        case 0x45: { // TargetPath
            const Value v = pop();
            push(v.type == Value::Obj && v.o->clip ? Value(toString(v)) : Value());
            break;
        }
        case 0x46:   // Enumerate: by variable name
        case 0x55: { // Enumerate2: the object on the stack
            const Value v = op == 0x46 ? getVariable(toString(pop())) : pop();
            // Null goes in first as the end marker, then names on top: array indices pushed from
            // high to low, the own properties in order, then named child clips.
            push(Value::null());
            if (v.type == Value::Obj) {
                if (op == 0x55 && v.o->isArray) {
                    const int n = clampInt(toNumber(v.o->props.value(QStringLiteral("length"))));
                    for (int i = n - 1; i >= 0; --i)
                        push(Value(QString::number(i)));
                }
                for (const QString &k : v.o->order)
                    if (v.o->props.contains(k))
                        push(Value(k));
                if (v.o->clip)
                    if (Clip *c = v.o->clip->asClip())
                        for (auto &[d, ch] : c->children)
                            if (!ch->name.isEmpty())
                                push(Value(ch->name));
            }
            break;
        }
        case 0x47: { // Add2
            const Value a = pop(), bb = pop();
            // A Number wrapper counts as its number. A string or any other object on either side
            // makes a concatenation: 1 + "2" gives "12", and 1 + 2 gives 3.
            auto prim = [&](const Value &v) {
                if (v.type == Value::Obj && !v.o->clip && v.o->className == QLatin1String("Number"))
                    return v.o->props.value(QStringLiteral("$value"));
                return v;
            };
            const Value pa = prim(a), pb = prim(bb);
            if (pa.type == Value::String || pb.type == Value::String || pa.type == Value::Obj || pb.type == Value::Obj) {
                const QString joined = toString(pb) + toString(pa);
                budget -= joined.size() / 64;
                push(Value(joined.left(kMaxString)));
            }
            else
                push(Value(toNumber(pb) + toNumber(pa)));
            break;
        }
        case 0x48:
        case 0x67: { // Less2, Greater
            Value a = pop(), bb = pop();
            // Greater swaps its operands and reuses Less2's test.
            if (op == 0x67)
                std::swap(a, bb);
            // bb < a
            if (a.type == Value::String && bb.type == Value::String) {
                push(Value(bb.s < a.s));
            } else {
                const double x = toNumber(bb), y = toNumber(a);
                // A comparison involving NaN pushes undefined rather than false.
                if (std::isnan(x) || std::isnan(y))
                    push(Value());
                else
                    push(Value(x < y));
            }
            break;
        }
        case 0x49: { // Equals2
            const Value a = pop(), bb = pop();
            push(Value(equals2(a, bb)));
            break;
        }
        case 0x66: { // StrictEquals
            const Value a = pop(), bb = pop();
            // Values of different types are never strictly equal; undefined equals undefined and
            // null equals null.
            bool eq = a.type == bb.type;
            if (eq) {
                switch (a.type) {
                case Value::Bool:
                    eq = a.b == bb.b;
                    break;
                case Value::Number:
                    eq = a.n == bb.n;
                    break;
                case Value::String:
                    eq = a.s == bb.s;
                    break;
                case Value::Obj:
                    eq = a.o == bb.o;
                    break;
                default:
                    break;
                }
            }
            push(Value(eq));
            break;
        }
        case 0x68: { // StringGreater
            const QString a = toString(pop()), bb = toString(pop());
            push(Value(bb > a));
            break;
        }
        // Converts the top value to a number; 0x4B converts it to a string.
        case 0x4A:
            push(Value(toNumber(pop())));
            break;
        case 0x4B:
            push(Value(toString(pop())));
            break;
        case 0x4C: {
            // Duplicates the top value, or pushes undefined on an empty stack; 0x4D swaps the top
            // two.
            const Value v = stack.empty() ? Value() : stack.back();
            push(v);
            break;
        }
        case 0x4D: {
            const Value a = pop(), bb = pop();
            push(a);
            push(bb);
            break;
        }
        case 0x4E: { // GetMember
            const Value name = pop();
            const Value o = pop();
            if (o.type == Value::Obj) {
                push(get(o.o, toString(name)));
            } else if (o.type == Value::String) {
                const QString n = toString(name);
                // On a string primitive, length is read directly and every other member comes from
                // String.prototype.
                if (n == QLatin1String("length"))
                    push(Value(double(o.s.size())));
                else
                    push(get(stringProto_, n));
            } else {
                push(Value());
            }
            break;
        }
        case 0x4F: { // SetMember
            const Value v = pop();
            const Value name = pop();
            const Value o = pop();
            if (o.type == Value::Obj)
                set(o.o, toString(name), v);
            break;
        }
        case 0x50:
            push(Value(toNumber(pop()) + 1));
            break;
        case 0x51:
            push(Value(toNumber(pop()) - 1));
            break;
        case 0x52: { // CallMethod
            const Value nameV = pop();
            const Value o = pop();
            std::vector<Value> args = popArgs(clampInt(toNumber(pop())));
            const QString name = nameV.isUndefined() ? QString() : toString(nameV);
            // With no method name, the object itself is called as a function with undefined as
            // this.
            if (name.isEmpty()) {
                push(call(o, Value(), std::move(args)));
            } else if (o.type == Value::Obj) {
                push(call(get(o.o, name), o, std::move(args)));
            } else if (o.type == Value::String || o.type == Value::Number) {
                // String and number primitives borrow their prototype's methods, with the
                // primitive itself as this.
                ObjectPtr proto = o.type == Value::String ? stringProto_ : numberProto_;
                push(call(get(proto, name), o, std::move(args)));
            } else {
                push(Value());
            }
            break;
        }
        case 0x53: { // NewMethod
            const Value nameV = pop();
            const Value o = pop();
            std::vector<Value> args = popArgs(clampInt(toNumber(pop())));
            const QString name = nameV.isUndefined() ? QString() : toString(nameV);
            // With no name, the object itself is the constructor; a name on a non-object finds
            // nothing, which constructs a plain object.
            const Value ctor = name.isEmpty() ? o : (o.type == Value::Obj ? get(o.o, name) : Value());
            push(newFromConstructor(ctor, std::move(args)));
            break;
        }
        case 0x54: { // InstanceOf
            const Value ctor = pop();
            const Value o = pop();
            bool is = false;
            if (o.type == Value::Obj && ctor.type == Value::Obj) {
                const Value proto = get(ctor.o, QStringLiteral("prototype"));
                int g = 0;
                // Walks o's prototype chain, up to 64 links and not o itself, looking for the
                // constructor's prototype.
                for (Object *p = o.o->proto.get(); p && g < 64; p = p->proto.get(), ++g)
                    if (proto.type == Value::Obj && p == proto.o.get())
                        is = true;
            }
            push(Value(is));
            break;
        }
        // Bitwise and of two 32-bit integers; 0x61 is or and 0x62 is xor. Operand order does not
        // matter for these.
        case 0x60:
            push(Value(double(toInt32(toNumber(pop())) & toInt32(toNumber(pop())))));
            break;
        case 0x61:
            push(Value(double(toInt32(toNumber(pop())) | toInt32(toNumber(pop())))));
            break;
        case 0x62:
            push(Value(double(toInt32(toNumber(pop())) ^ toInt32(toNumber(pop())))));
            break;
        case 0x63: {
            // The shift count keeps its low five bits, so shifting 1 left by 33 gives 2. The left
            // shift is done unsigned and read back as signed: 1 shifted 31 gives -2147483648.
            const int s = toInt32(toNumber(pop())) & 31;
            push(Value(double(int32_t(uint32_t(toInt32(toNumber(pop()))) << s))));
            break;
        }
        case 0x64: {
            const int s = toInt32(toNumber(pop())) & 31;
            push(Value(double(toInt32(toNumber(pop())) >> s)));
            break;
        }
        case 0x65: {
            const int s = toInt32(toNumber(pop())) & 31;
            // An unsigned right shift: -1 shifted by 0 gives 4294967295.
            push(Value(double(uint32_t(toInt32(toNumber(pop()))) >> s)));
            break;
        }
        case 0x69: { // Extends
            const Value super = pop();
            const Value sub = pop();
            if (sub.type == Value::Obj && super.type == Value::Obj) {
                // sub.prototype becomes a new object whose prototype is super.prototype and whose
                // __constructor__ is super.
                ObjectPtr proto = newObject();
                const Value sp = get(super.o, QStringLiteral("prototype"));
                if (sp.type == Value::Obj)
                    proto->proto = sp.o;
                proto->props.insert(key(QStringLiteral("__constructor__")), super);
                set(sub.o, QStringLiteral("prototype"), Value(proto));
            }
            break;
        }
        case 0x81: { // GotoFrame
            // The operand is already a 0-based frame index.
            const int f = b.u16();
            if (tc)
                player_.gotoClipFrame(tc, f, false);
            break;
        }
        case 0x83: { // GetURL
            const QString url = player_.movie().decodeString(b.cstring());
            const QString win = player_.movie().decodeString(b.cstring());
            Q_UNUSED(win);
            // Every URL is collected except FSCommand: ones; the window name is not used.
            if (!url.startsWith(QLatin1String("FSCommand:"), Qt::CaseInsensitive))
                urls << url;
            break;
        }
        case 0x87: { // StoreRegister
            const int reg = b.u8();
            // Copies the top value into the register without popping it.
            if (registers && reg < int(registers->size()))
                (*registers)[size_t(reg)] = stack.empty() ? Value() : stack.back();
            break;
        }
        case 0x88: { // ConstantPool
            // Replaces this block's constant list. Push types 8 and 9 index into it, and functions
            // defined afterwards capture it.
            constants.clear();
            const int n = b.u16();
            for (int i = 0; i < n && !b.overrun(); ++i)
                constants << player_.movie().decodeString(b.cstring());
            break;
        }
        case 0x8A:   // WaitForFrame
        case 0x8D: { // WaitForFrame2
            // A movie here is loaded whole, but frames past the player's
            // limit of 16000 never come: then the next actions are skipped.
            // Labels and numbers that are no frame count as loaded.
            int skip = 0;
            int64_t index = 0;
            if (op == 0x8A) {
                index = b.u16();
                skip = b.u8();
            } else {
                skip = b.u8();
                const Value f = pop();
                bool whole = false;
                double n = 0;
                if (f.type == Value::Number) {
                    n = f.n;
                    whole = std::isfinite(n) && n == std::trunc(n);
                } else if (f.type == Value::String) {
                    n = f.s.toInt(&whole);
                }
                // WaitForFrame2 takes a 1-based frame: 20000 gives index 19999, which is past
                // 16000, so the actions are skipped. Values that are not whole numbers leave index
                // 0, which counts as loaded.
                if (whole)
                    index = int32_t(uint32_t(toInt32(n)) - 1u);
            }
            if (index > 16000) {
                r.seek(next);
                // The skipped actions are walked by their own headers: one byte for opcodes below
                // 0x80, otherwise the length and body too.
                for (int i = 0; i < skip && !r.atEnd(); ++i) {
                    if (r.u8() >= 0x80) {
                        const uint16_t skippedLength = r.u16();
                        r.seek(r.pos() + skippedLength);
                    }
                }
                continue;
            }
            break;
        }
        case 0x8B: { // SetTarget
            const QString t = player_.movie().decodeString(b.cstring());
            target = t.isEmpty() ? original : player_.resolveTarget(t, original);
            break;
        }
        case 0x8C: { // GoToLabel
            const QString label = player_.movie().decodeString(b.cstring());
            if (tc && tc->timeline) {
                auto it = tc->timeline->labels.constFind(labelKey(label));
                if (it != tc->timeline->labels.constEnd())
                    player_.gotoClipFrame(tc, it.value(), false);
            }
            break;
        }
        case 0x8E:
        case 0x9B: { // DefineFunction2, DefineFunction
            // A Script holds its own copy of the body along with the scope and constant pool in
            // force at the definition, and these are used whenever it is called.
            auto sc = std::make_shared<Script>();
            sc->isFunction2 = op == 0x8E;
            sc->version = version();
            const QString name = player_.movie().decodeString(b.cstring());
            const int n = b.u16();
            if (sc->isFunction2) {
                sc->registerCount = b.u8();
                const uint8_t hi = b.u8(), lo = b.u8();
                // Bits as stored: parent, root, suppress super, super,
                // suppress arguments, arguments, suppress this, this | global.
                uint16_t f = 0;
                if (hi & 0x01) f |= 0x0001; // preload this
                if (hi & 0x02) f |= 0x0002; // suppress this
                if (hi & 0x04) f |= 0x0004; // preload arguments
                if (hi & 0x08) f |= 0x0008; // suppress arguments
                if (hi & 0x10) f |= 0x0010; // preload super
                if (hi & 0x40) f |= 0x0040; // preload root
                if (hi & 0x80) f |= 0x0080; // preload parent
                if (lo & 0x01) f |= 0x0100; // preload global
                sc->flags = f;
                for (int i = 0; i < n && !b.overrun(); ++i) {
                    sc->paramRegisters.push_back(b.u8());
                    sc->params << player_.movie().decodeString(b.cstring());
                }
            } else {
                for (int i = 0; i < n && !b.overrun(); ++i)
                    sc->params << player_.movie().decodeString(b.cstring());
            }
            // The function body follows this action's body, so reading resumes after both.
            const int size = b.u16();
            const QByteArrayView fbody = swf::sub(code, next, size);
            sc->code = QByteArray(fbody.data(), fbody.size());
            sc->scope = scope;
            // The defining clip's object goes at the outermost end of the captured scope.
            if (Clip *c = targetClipNow())
                sc->scope.insert(sc->scope.begin(), c->object());
            sc->constants = constants;
            auto fn = newObject(QStringLiteral("Function"));
            fn->proto = functionProto_;
            fn->script = sc;
            auto proto = newObject();
            proto->props.insert(key(QStringLiteral("constructor")), Value(fn));
            fn->props.insert(key(QStringLiteral("prototype")), Value(proto));
            r.seek(next + size);
            // Anonymous functions are pushed; named ones are stored as variables.
            if (name.isEmpty())
                push(Value(fn));
            else
                setVariable(name, Value(fn));
            continue;
        }
        case 0x8F: { // Try: run the try and finally blocks, skip the catch
            const uint8_t flags = b.u8();
            const int trySize = b.u16(), catchSize = b.u16(), finallySize = b.u16();
            // Skips the catch variable: a register byte when flag 4 is set, a name otherwise.
            if (flags & 4)
                b.u8();
            else
                b.cstring();
            // An Abort inside the try block is swallowed while budget remains, so execution goes
            // on after the statement.
            try {
                execute(swf::sub(code, next, trySize), targetClip, self, scope, registers, activation, constants, depth + 1);
            } catch (const Abort &) {
                if (budget <= 0)
                    throw;
            }
            // The finally block runs only when flag 2 is set.
            if (flags & 2)
                execute(swf::sub(code, next + trySize + catchSize, finallySize), targetClip, self, scope, registers,
                        activation, constants, depth + 1);
            r.seek(next + trySize + catchSize + finallySize);
            continue;
        }
        case 0x94: { // With
            const int size = b.u16();
            const Value o = pop();
            // The body runs with the object appended to a copy of the scope, so its members are
            // found first. A non-object leaves the scope as it was.
            std::vector<ObjectPtr> inner = scope;
            if (o.type == Value::Obj)
                inner.push_back(o.o);
            const Value ret = execute(swf::sub(code, next, size), targetClip, self, inner, registers, activation, constants, depth + 1);
            Q_UNUSED(ret);
            r.seek(next + size);
            continue;
        }
        case 0x96: { // Push
            // Reads typed entries until the body ends. An unknown type stops the rest of the
            // entries from being read.
            while (!b.atEnd() && !b.overrun()) {
                const uint8_t t = b.u8();
                switch (t) {
                case 0:
                    push(Value(player_.movie().decodeString(b.cstring())));
                    break;
                case 1:
                    // Type 1 is a 32-bit float widened to double.
                    push(Value(double(b.f32())));
                    break;
                case 2:
                    push(Value::null());
                    break;
                case 3:
                    push(Value());
                    break;
                case 4: {
                    const int reg = b.u8();
                    // A register outside the frame's registers pushes undefined.
                    push(registers && reg < int(registers->size()) ? (*registers)[size_t(reg)] : Value());
                    break;
                }
                case 5:
                    push(Value(b.u8() != 0));
                    break;
                case 6:
                    push(Value(b.f64()));
                    break;
                case 7:
                    push(Value(double(b.s32())));
                    break;
                case 8: {
                    const int i = b.u8();
                    // A constant index past the pool pushes undefined.
                    push(i < constants.size() ? Value(constants[i]) : Value());
                    break;
                }
                case 9: {
                    const int i = b.u16();
                    push(i < constants.size() ? Value(constants[i]) : Value());
                    break;
                }
                default:
                    b.seek(b.size());
                    break;
                }
            }
            break;
        }
        case 0x99: { // Jump
            const int off = b.s16();
            // The offset counts from the end of this action: with the next action at 50, an offset
            // of -20 jumps back to 30.
            r.seek(next + off);
            continue;
        }
        case 0x9A: { // GetURL2
            const uint8_t flags = b.u8();
            const QString win = toString(pop());
            const QString url = toString(pop());
            Q_UNUSED(win);
            if (flags & 0x40) { // load target: a movie clip, nothing to open
            } else if (!url.startsWith(QLatin1String("FSCommand:"), Qt::CaseInsensitive)) {
                urls << url;
            }
            break;
        }
        case 0x9D: { // If
            const int off = b.s16();
            // Branches when the popped value is true; otherwise execution falls through.
            if (toBool(pop())) {
                r.seek(next + off);
                continue;
            }
            break;
        }
        case 0x9E: { // Call
            const Value f = pop();
            Clip *c = tc;
            int frame = -1;
            // Runs the DoAction code of one frame of a clip without moving its playhead. The frame
            // is given as "path:frame", a 1-based number or a label; an unknown label or a frame
            // out of range runs nothing.
            if (f.type == Value::String) {
                QString s = f.s;
                const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
                if (colon >= 0) {
                    DisplayObject *d = player_.resolveTarget(s.left(colon), target);
                    c = d ? d->asClip() : nullptr;
                    s = s.mid(colon + 1);
                }
                bool num = false;
                frame = s.toInt(&num) - 1;
                if (!num && c && c->timeline)
                    frame = c->timeline->labels.value(labelKey(s), -1);
            } else {
                frame = clampInt(toNumber(f)) - 1;
            }
            if (c && c->timeline && frame >= 0 && frame < int(c->timeline->frames.size()))
                for (const ControlTag &t : c->timeline->frames[size_t(frame)].tags)
                    if (t.code == swf::TagCode::DoAction)
                        execute(t.body, c, Value(c->object()), {}, registers, nullptr, {}, depth + 1);
            break;
        }
        case 0x9F: { // GotoFrame2
            const uint8_t flags = b.u8();
            // Flag 2 adds a frame bias read from the body; flag 1 means play after the jump.
            const int bias = (flags & 2) ? b.u16() : 0;
            gotoLabelOrFrame(tc, pop(), flags & 1, bias);
            break;
        }
        default:
            break;
        }
        // Moves on by the declared length, however much of the body the action read.
        r.seek(next);
    }
    return {};
}

// ---------------------------------------------------------------- globals

Value Interpreter::nativeFunction(Native f)
{
    // A Function object whose native member call invokes directly, with functionProto_ as its
    // prototype.
    auto o = makeObject();
    o->className = QStringLiteral("Function");
    o->proto = functionProto_;
    o->native = std::move(f);
    return Value(o);
}

Clip *Interpreter::clipOfValue(const Value &self)
{
    return self.type == Value::Obj && self.o->clip ? self.o->clip->asClip() : nullptr;
}

// Stores under the version's key, so names defined here follow the same case rules as script
// names.
void Interpreter::define(const ObjectPtr &o, const char *name, Value v)
{
    o->props.insert(key(QString::fromLatin1(name)), std::move(v));
}

void Interpreter::setupGlobals()
{
    // Every prototype, and _global itself, inherits from objectProto_.
    objectProto_ = makeObject();
    global_ = makeObject();
    global_->proto = objectProto_;
    functionProto_ = makeObject();
    functionProto_->proto = objectProto_;
    arrayProto_ = makeObject();
    arrayProto_->proto = objectProto_;
    stringProto_ = makeObject();
    stringProto_->proto = objectProto_;
    clipProto_ = makeObject();
    clipProto_->proto = objectProto_;

    auto fn = [this](Native f) { return nativeFunction(std::move(f)); };
    auto def = [this](const ObjectPtr &o, const char *name, Value v) { define(o, name, std::move(v)); };
    auto arg = &Interpreter::argAt;
    auto num = [this](std::vector<Value> &a, size_t i) { return toNumber(argAt(a, i)); };
    auto clipOf = &Interpreter::clipOfValue;

    // Object, Function, Array, String, Number, Boolean
    Value objectCtor = fn([this](Interpreter &, const Value &self, std::vector<Value> &) {
        // Called with new, it returns the object already made; called plainly, it makes one.
        return self.type == Value::Obj ? self : Value(newObject());
    });
    def(objectCtor.o, "prototype", Value(objectProto_));
    def(objectCtor.o, "registerClass", fn([this, arg](Interpreter &, const Value &, std::vector<Value> &a) {
        // Export names are matched in lower case. An unknown name returns false; otherwise the
        // value is recorded for that character id.
        const uint16_t id = player_.movie().exports.value(toString(arg(a, 0)).toLower(), 0);
        if (!id)
            return Value(false);
        player_.registeredClasses().insert(id, arg(a, 1));
        return Value(true);
    }));
    def(global_, "Object", objectCtor);
    Value arrayCtor = fn([this, num](Interpreter &, const Value &, std::vector<Value> &a) {
        // A single numeric argument sets only the length; any other arguments become the elements.
        if (a.size() == 1 && a[0].type == Value::Number) {
            auto arr = newArray();
            set(arr, QStringLiteral("length"), Value(num(a, 0)));
            return Value(arr);
        }
        return Value(newArray(a));
    });
    def(arrayCtor.o, "prototype", Value(arrayProto_));
    def(global_, "Array", arrayCtor);
    def(global_, "String", fn([this, arg](Interpreter &, const Value &self, std::vector<Value> &a) {
        const QString s = toString(arg(a, 0));
        // With new, the wrapper keeps the string in $value and takes String.prototype; the
        // primitive string is returned either way.
        if (self.type == Value::Obj && !self.o->clip) {
            self.o->props.insert(QStringLiteral("$value"), Value(s));
            self.o->proto = stringProto_;
        }
        return Value(s);
    }));
    Value numberCtor = fn([this, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        const double d = a.empty() ? 0.0 : num(a, 0);
        if (self.type == Value::Obj && !self.o->clip) {
            self.o->className = QStringLiteral("Number");
            self.o->props.insert(QStringLiteral("$value"), Value(d));
        }
        return Value(d);
    });
    def(global_, "Number", numberCtor);
    numberProto_ = makeObject();
    numberProto_->proto = objectProto_;
    def(numberCtor.o, "prototype", Value(numberProto_));
    // Numbers in any base from 2 to 36, as whole numbers outside base 10.
    def(numberProto_, "toString", fn([this, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        // Radix 10, a radix outside 2–36 or a non-finite number prints as usual. Other radixes
        // print the 32-bit whole part: 255 in base 16 is "ff", -255 is "-ff", and 2.5 in base 2 is
        // "10".
        const double d = toNumber(self.type == Value::Obj ? self.o->props.value(QStringLiteral("$value")) : self);
        const double radix = a.empty() ? 10 : num(a, 0);
        if (!(radix >= 2 && radix <= 36) || radix == 10 || !std::isfinite(d))
            return Value(numberToString(d));
        const int32_t whole = toInt32(d);
        QString digits = QString::number(qAbs(qint64(whole)), int(radix));
        return Value(whole < 0 ? QLatin1Char('-') + digits : digits);
    }));
    def(numberProto_, "valueOf", fn([this](Interpreter &, const Value &self, std::vector<Value> &) {
        return Value(toNumber(self.type == Value::Obj ? self.o->props.value(QStringLiteral("$value")) : self));
    }));
    def(global_, "Boolean", fn([this, arg](Interpreter &, const Value &, std::vector<Value> &a) { return Value(toBool(arg(a, 0))); }));
    def(global_, "parseInt", fn([this, arg, num](Interpreter &, const Value &, std::vector<Value> &a) {
        // A sign is taken first, then a 0x prefix switches to base 16 when no radix is given or
        // the radix is 16. Digits are read until the first one the radix does not allow: "12px"
        // gives 12, "0x1A" gives 26, and no digits gives NaN.
        QString s = toString(arg(a, 0)).trimmed();
        int radix = a.size() > 1 ? clampInt(num(a, 1)) : 10;
        bool neg = false;
        if (s.startsWith(QLatin1Char('-'))) {
            neg = true;
            s.remove(0, 1);
        } else if (s.startsWith(QLatin1Char('+'))) {
            s.remove(0, 1);
        }
        if ((radix == 16 || a.size() < 2) && s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            s.remove(0, 2);
            radix = 16;
        }
        if (radix < 2 || radix > 36)
            return Value(std::numeric_limits<double>::quiet_NaN());
        double v = 0;
        int digits = 0;
        for (QChar c : s) {
            // Characters that are neither digits nor letters get 99, which no radix accepts, so
            // reading stops there.
            int d = c.isDigit() ? c.digitValue() : (c.isLetter() ? c.toLower().unicode() - 'a' + 10 : 99);
            if (d >= radix || d < 0)
                break;
            v = v * radix + d;
            ++digits;
        }
        if (!digits)
            return Value(std::numeric_limits<double>::quiet_NaN());
        return Value(neg ? -v : v);
    }));
    def(global_, "parseFloat", fn([this, arg](Interpreter &, const Value &, std::vector<Value> &a) {
        const QString s = toString(arg(a, 0)).trimmed();
        qsizetype n = 0;
        while (n < s.size() && (s[n].isDigit() || s[n] == QLatin1Char('.') || s[n] == QLatin1Char('-') || s[n] == QLatin1Char('+')
                                || s[n] == QLatin1Char('e') || s[n] == QLatin1Char('E')))
            ++n;
        for (; n > 0; --n) {
            bool ok = false;
            const double d = s.left(n).toDouble(&ok);
            if (ok)
                return Value(d);
        }
        return Value(std::numeric_limits<double>::quiet_NaN());
    }));
    def(global_, "isNaN", fn([num](Interpreter &, const Value &, std::vector<Value> &a) { return Value(std::isnan(num(a, 0))); }));
    def(global_, "isFinite", fn([num](Interpreter &, const Value &, std::vector<Value> &a) { return Value(std::isfinite(num(a, 0))); }));
    // getTimer floors the elapsed milliseconds, unlike opcode 0x34.
    def(global_, "getTimer", fn([this](Interpreter &, const Value &, std::vector<Value> &) { return Value(std::floor(player_.elapsedMs)); }));
    def(global_, "escape", fn([this, arg](Interpreter &, const Value &, std::vector<Value> &a) {
        return Value(QString::fromLatin1(QUrl::toPercentEncoding(toString(arg(a, 0)))));
    }));
    def(global_, "unescape", fn([this, arg](Interpreter &, const Value &, std::vector<Value> &a) {
        return Value(QUrl::fromPercentEncoding(toString(arg(a, 0)).toUtf8()));
    }));
    def(global_, "setInterval", fn([this, arg, num](Interpreter &, const Value &, std::vector<Value> &a) {
        // Interval ids come from one counter starting at 1. An object followed by a method name
        // runs that method with the object as this, and the arguments after the interval are
        // passed on each call.
        static int next = 1;
        auto t = newObject();
        size_t i = 0;
        Value self, f = arg(a, 0);
        if (f.type == Value::Obj && !f.o->isFunction()) {
            self = f;
            f = get(f.o, toString(arg(a, 1)));
            i = 1;
        }
        t->props.insert(QStringLiteral("fn"), f);
        t->props.insert(QStringLiteral("self"), self);
        const double every = num(a, i + 1);
        t->props.insert(QStringLiteral("every"), Value(every));
        // The first call is due one interval from now.
        t->props.insert(QStringLiteral("due"), Value(player_.elapsedMs + every));
        std::vector<Value> rest(a.begin() + std::min(a.size(), i + 2), a.end());
        t->props.insert(QStringLiteral("args"), Value(newArray(rest)));
        const int id = next++;
        player_.intervals().insert(QString::number(id), t);
        return Value(id);
    }));
    def(global_, "clearInterval", fn([this, arg](Interpreter &, const Value &, std::vector<Value> &a) {
        // The id is matched by its string form, as setInterval stored it.
        player_.intervals().remove(toString(arg(a, 0)));
        return Value();
    }));
    def(global_, "trace", fn([this, arg](Interpreter &, const Value &, std::vector<Value> &a) {
        const Value v = arg(a, 0);
        player_.trace(v.isUndefined() ? QStringLiteral("undefined") : toString(v));
        return Value();
    }));

    // Math
    auto math = newObject();
    def(global_, "Math", Value(math));
    def(math, "PI", Value(M_PI));
    def(math, "E", Value(M_E));
    def(math, "LN2", Value(M_LN2));
    def(math, "LN10", Value(M_LN10));
    def(math, "LOG2E", Value(M_LOG2E));
    def(math, "LOG10E", Value(M_LOG10E));
    def(math, "SQRT2", Value(M_SQRT2));
    def(math, "SQRT1_2", Value(M_SQRT1_2));
    def(math, "SQRT2", Value(M_SQRT2));
    def(math, "LN2", Value(M_LN2));
    def(math, "LN10", Value(M_LN10));
    using F1 = double (*)(double);
    const std::pair<const char *, F1> unary[] = {
        {"abs", [](double x) { return std::fabs(x); }}, {"floor", [](double x) { return std::floor(x); }},
        {"ceil", [](double x) { return std::ceil(x); }}, {"round", [](double x) { return std::floor(x + 0.5); }},
        {"sqrt", [](double x) { return std::sqrt(x); }}, {"sin", [](double x) { return std::sin(x); }},
        {"cos", [](double x) { return std::cos(x); }}, {"tan", [](double x) { return std::tan(x); }},
        {"asin", [](double x) { return std::asin(x); }}, {"acos", [](double x) { return std::acos(x); }},
        {"atan", [](double x) { return std::atan(x); }}, {"exp", [](double x) { return std::exp(x); }},
        {"log", [](double x) { return std::log(x); }}};
    for (const auto &[name, f] : unary) {
        F1 g = f;
        def(math, name, fn([g, num](Interpreter &, const Value &, std::vector<Value> &a) { return Value(g(num(a, 0))); }));
    }
    def(math, "atan2", fn([num](Interpreter &, const Value &, std::vector<Value> &a) { return Value(std::atan2(num(a, 0), num(a, 1))); }));
    def(math, "pow", fn([num](Interpreter &, const Value &, std::vector<Value> &a) { return Value(std::pow(num(a, 0), num(a, 1))); }));
    // With no arguments, min gives Infinity and max gives -Infinity.
    def(math, "min", fn([num](Interpreter &, const Value &, std::vector<Value> &a) {
        double m = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < a.size(); ++i)
            m = std::min(m, num(a, i));
        return Value(m);
    }));
    def(math, "max", fn([num](Interpreter &, const Value &, std::vector<Value> &a) {
        double m = -std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < a.size(); ++i)
            m = std::max(m, num(a, i));
        return Value(m);
    }));
    def(math, "random", fn([](Interpreter &, const Value &, std::vector<Value> &) { return Value(QRandomGenerator::global()->generateDouble()); }));

    // Key
    auto keyObj = newObject();
    def(global_, "Key", Value(keyObj));
    const std::pair<const char *, int> keys[] = {{"BACKSPACE", 8}, {"TAB", 9}, {"ENTER", 13}, {"SHIFT", 16}, {"CONTROL", 17},
                                                 {"ESCAPE", 27}, {"SPACE", 32}, {"PGUP", 33}, {"PGDN", 34}, {"END", 35},
                                                 {"HOME", 36}, {"LEFT", 37}, {"UP", 38}, {"RIGHT", 39}, {"DOWN", 40},
                                                 {"INSERT", 45}, {"DELETEKEY", 46}};
    for (const auto &[n, v] : keys)
        def(keyObj, n, Value(v));
    // Returns whatever is held in _global's $lastkey; getAscii likewise reads $lastascii.
    def(keyObj, "getCode", fn([this](Interpreter &, const Value &, std::vector<Value> &) { return global_->props.value(QStringLiteral("$lastkey")); }));
    def(keyObj, "getAscii", fn([this](Interpreter &, const Value &, std::vector<Value> &) { return global_->props.value(QStringLiteral("$lastascii")); }));
    def(keyObj, "isDown", fn([this, num](Interpreter &, const Value &, std::vector<Value> &a) {
        const double code = num(a, 0);
        return Value(std::isfinite(code) && player_.isKeyDown(int(code)));
    }));

    // Stage
    auto stage = newObject();
    def(global_, "Stage", Value(stage));
    // The stage size is in pixels: the frame rectangle's twips divided by 20.
    def(stage, "width", Value(player_.movie().header.frame.width() / 20.0));
    def(stage, "height", Value(player_.movie().header.frame.height() / 20.0));

    // String.prototype
    auto thisString = [this](const Value &self) { return toString(self); };
    // Every String method reads this through toString, so each works on primitives and wrappers
    // alike. Indices out of range give an empty string.
    def(stringProto_, "charAt", fn([thisString, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        const QString s = thisString(self);
        const int i = clampInt(num(a, 0));
        return Value(i >= 0 && i < s.size() ? QString(s[i]) : QString());
    }));
    def(stringProto_, "charCodeAt", fn([thisString, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        const QString s = thisString(self);
        const int i = clampInt(num(a, 0));
        return Value(i >= 0 && i < s.size() ? double(s[i].unicode()) : std::numeric_limits<double>::quiet_NaN());
    }));
    def(stringProto_, "indexOf", fn([this, thisString, arg, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        // An optional start position is truncated to a whole number; a missing text gives -1.
        return Value(double(thisString(self).indexOf(toString(arg(a, 0)), a.size() > 1 ? qsizetype(num(a, 1)) : 0)));
    }));
    def(stringProto_, "lastIndexOf", fn([this, thisString, arg](Interpreter &, const Value &self, std::vector<Value> &a) {
        return Value(double(thisString(self).lastIndexOf(toString(arg(a, 0)))));
    }));
    def(stringProto_, "substr", fn([thisString, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        const QString s = thisString(self);
        int start = clampInt(num(a, 0));
        // A negative start counts from the end: "hello".substr(-3, 2) gives "ll".
        if (start < 0)
            start = std::max(0, int(s.size()) + start);
        const int len = a.size() > 1 ? clampInt(num(a, 1)) : int(s.size());
        return Value(s.mid(start, std::max(0, len)));
    }));
    def(stringProto_, "substring", fn([thisString, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        const QString s = thisString(self);
        int x = std::clamp(clampInt(num(a, 0)), 0, int(s.size()));
        int y = a.size() > 1 ? std::clamp(clampInt(num(a, 1)), 0, int(s.size())) : int(s.size());
        // Arguments are clamped to the string and swapped when reversed: "hello".substring(3, 1)
        // gives "el".
        if (x > y)
            std::swap(x, y);
        return Value(s.mid(x, y - x));
    }));
    def(stringProto_, "slice", fn([thisString, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        const QString s = thisString(self);
        const int n = int(s.size());
        int x = clampInt(num(a, 0)), y = a.size() > 1 ? clampInt(num(a, 1)) : n;
        // Negative positions count from the end: "hello".slice(1, -1) gives "ell".
        if (x < 0) x += n;
        if (y < 0) y += n;
        x = std::clamp(x, 0, n);
        y = std::clamp(y, 0, n);
        return Value(y > x ? s.mid(x, y - x) : QString());
    }));
    def(stringProto_, "toUpperCase", fn([thisString](Interpreter &, const Value &self, std::vector<Value> &) { return Value(thisString(self).toUpper()); }));
    def(stringProto_, "toLowerCase", fn([thisString](Interpreter &, const Value &self, std::vector<Value> &) { return Value(thisString(self).toLower()); }));
    def(stringProto_, "toString", fn([thisString](Interpreter &, const Value &self, std::vector<Value> &) { return Value(thisString(self)); }));
    def(stringProto_, "split", fn([this, thisString, arg](Interpreter &, const Value &self, std::vector<Value> &a) {
        const QString s = thisString(self);
        std::vector<Value> parts;
        // With no separator, the whole string is the only element; an empty separator splits into
        // single characters.
        if (arg(a, 0).isUndefined()) {
            parts.push_back(Value(s));
        } else {
            const QString sep = toString(arg(a, 0));
            const QStringList l = sep.isEmpty() ? QStringList() : s.split(sep);
            if (sep.isEmpty())
                for (QChar c : s)
                    parts.push_back(Value(QString(c)));
            for (const QString &p : l)
                parts.push_back(Value(p));
        }
        return Value(newArray(parts));
    }));
    def(stringProto_, "concat", fn([this, thisString](Interpreter &, const Value &self, std::vector<Value> &a) {
        QString s = thisString(self);
        for (const Value &v : a)
            s += toString(v);
        return Value(s);
    }));

    // Array.prototype
    auto len = [this](const ObjectPtr &o) { return clampInt(toNumber(o->props.value(QStringLiteral("length")))); };
    // Array methods copy the elements into a vector, work on that, and write it back with store.
    // Copying costs length/16 budget steps and reads at most 1,000,000 elements, and an exhausted
    // budget aborts.
    auto items = [this, len](const ObjectPtr &o) {
        std::vector<Value> v;
        budget -= std::min(len(o), 1000000) / 16; // big arrays cost their size
        if (budget <= 0)
            throw Abort();
        for (int i = 0; i < len(o) && i < 1000000; ++i)
            v.push_back(o->props.value(QString::number(i)));
        return v;
    };
    // Removes indices left over from a longer old length before writing the new elements and
    // length.
    auto store = [this](const ObjectPtr &o, const std::vector<Value> &v) {
        const int old = clampInt(toNumber(o->props.value(QStringLiteral("length"))));
        for (int i = int(v.size()); i < old; ++i)
            o->props.remove(QString::number(i));
        for (size_t i = 0; i < v.size(); ++i)
            o->props.insert(QString::number(i), v[i]);
        o->props.insert(QStringLiteral("length"), Value(double(v.size())));
    };
    def(arrayProto_, "push", fn([items, store](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (self.type != Value::Obj)
            return Value();
        auto v = items(self.o);
        v.insert(v.end(), a.begin(), a.end());
        store(self.o, v);
        return Value(double(v.size()));
    }));
    def(arrayProto_, "pop", fn([items, store](Interpreter &, const Value &self, std::vector<Value> &) {
        if (self.type != Value::Obj)
            return Value();
        auto v = items(self.o);
        if (v.empty())
            return Value();
        Value last = v.back();
        v.pop_back();
        store(self.o, v);
        return last;
    }));
    def(arrayProto_, "shift", fn([items, store](Interpreter &, const Value &self, std::vector<Value> &) {
        if (self.type != Value::Obj)
            return Value();
        auto v = items(self.o);
        if (v.empty())
            return Value();
        Value first = v.front();
        v.erase(v.begin());
        store(self.o, v);
        return first;
    }));
    def(arrayProto_, "unshift", fn([items, store](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (self.type != Value::Obj)
            return Value();
        auto v = items(self.o);
        v.insert(v.begin(), a.begin(), a.end());
        store(self.o, v);
        return Value(double(v.size()));
    }));
    def(arrayProto_, "join", fn([this, items, arg](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (self.type != Value::Obj)
            return Value();
        // Undefined elements print empty; the separator defaults to ",".
        const QString sep = arg(a, 0).isUndefined() ? QStringLiteral(",") : toString(arg(a, 0));
        QStringList parts;
        for (const Value &v : items(self.o))
            parts << (v.isUndefined() ? QString() : toString(v));
        return Value(parts.join(sep));
    }));
    def(arrayProto_, "reverse", fn([items, store](Interpreter &, const Value &self, std::vector<Value> &) {
        if (self.type != Value::Obj)
            return Value();
        auto v = items(self.o);
        std::reverse(v.begin(), v.end());
        store(self.o, v);
        return self;
    }));
    def(arrayProto_, "slice", fn([this, items, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (self.type != Value::Obj)
            return Value();
        auto v = items(self.o);
        const int n = int(v.size());
        // Negative bounds count from the end; when the end is not after the start, the result is
        // empty.
        int x = a.empty() ? 0 : clampInt(num(a, 0)), y = a.size() > 1 ? clampInt(num(a, 1)) : n;
        if (x < 0) x += n;
        if (y < 0) y += n;
        x = std::clamp(x, 0, n);
        y = std::clamp(y, 0, n);
        return Value(newArray(std::vector<Value>(v.begin() + x, v.begin() + std::max(x, y))));
    }));
    def(arrayProto_, "splice", fn([this, items, store, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (self.type != Value::Obj)
            return Value();
        auto v = items(self.o);
        const int n = int(v.size());
        int start = clampInt(num(a, 0));
        if (start < 0) start += n;
        start = std::clamp(start, 0, n);
        // The count is clamped to what remains: [a,b,c,d].splice(1, 2, x) returns [b,c] and leaves
        // [a,x,d].
        const int count = a.size() > 1 ? std::clamp(clampInt(num(a, 1)), 0, n - start) : n - start;
        std::vector<Value> removed(v.begin() + start, v.begin() + start + count);
        v.erase(v.begin() + start, v.begin() + start + count);
        if (a.size() > 2)
            v.insert(v.begin() + start, a.begin() + 2, a.end());
        store(self.o, v);
        return Value(newArray(removed));
    }));
    def(arrayProto_, "concat", fn([this, items](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (self.type != Value::Obj)
            return Value();
        auto v = items(self.o);
        for (const Value &x : a) {
            // Array arguments are flattened one level; other values are appended as they are.
            if (x.type == Value::Obj && x.o->isArray) {
                auto more = items(x.o);
                v.insert(v.end(), more.begin(), more.end());
            } else {
                v.push_back(x);
            }
        }
        return Value(newArray(v));
    }));
    // sort([compare][, options]) and sortOn(field or fields[, options]).
    // Options: 1 case-insensitive, 2 descending, 8 indices only, 16 numeric.
    auto sortBy = [this, items, store](const Value &self, const Value &cmp, const QStringList &fields, int options) {
        // Sorts a list of indices into the copied elements, so the compare function always sees
        // the original values.
        if (self.type != Value::Obj)
            return Value();
        const std::vector<Value> v = items(self.o);
        std::vector<size_t> order(v.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Numeric mode compares as numbers; otherwise as strings, lowercased when case is ignored.
        auto compareValues = [&](const Value &x, const Value &y) -> double {
            if (options & 16) {
                const double a = toNumber(x), b = toNumber(y);
                return a < b ? -1 : a > b ? 1 : 0;
            }
            QString a = toString(x), b = toString(y);
            if (options & 1) {
                a = a.toLower();
                b = b.toLower();
            }
            return a < b ? -1 : a > b ? 1 : 0;
        };
        // True when element i belongs before j. A compare function's result goes through toNumber,
        // so NaN counts as equal; descending order flips the test.
        auto before = [&](size_t i, size_t j) {
            double c = 0;
            if (cmp.type == Value::Obj && cmp.o->isFunction()) {
                // Each compare calls script code, so every step can spend budget or abort.
                c = toNumber(call(cmp, Value(), {v[i], v[j]}));
            } else if (!fields.isEmpty()) {
                for (const QString &f : fields) {
                    auto field = [&](const Value &e) { return e.type == Value::Obj ? get(e.o, f) : Value(); };
                    if ((c = compareValues(field(v[i]), field(v[j]))) != 0)
                        break;
                }
            } else {
                c = compareValues(v[i], v[j]);
            }
            return (options & 2) ? c > 0 : c < 0;
        };
        // A merge sort of our own: a script's comparison may contradict
        // itself (random shuffles do), and it must never lead outside.
        std::vector<size_t> scratch(order.size());
        // A bottom-up merge sort: runs of width 1, 2, 4, … are merged through scratch. Equal
        // elements keep their order because the right element is taken only when it belongs
        // strictly before the left one.
        for (size_t width = 1; width < order.size(); width *= 2)
            for (size_t lo = 0; lo < order.size(); lo += 2 * width) {
                const size_t mid = std::min(lo + width, order.size()), hi = std::min(lo + 2 * width, order.size());
                size_t i = lo, j = mid, k = lo;
                while (i < mid && j < hi)
                    scratch[k++] = before(order[j], order[i]) ? order[j++] : order[i++];
                while (i < mid)
                    scratch[k++] = order[i++];
                while (j < hi)
                    scratch[k++] = order[j++];
                std::copy(scratch.begin() + qsizetype(lo), scratch.begin() + qsizetype(hi), order.begin() + qsizetype(lo));
            }
        // With the indices option, the sorted indices are returned as a new array and the array
        // itself is left as it was.
        if (options & 8) {
            std::vector<Value> indices;
            for (size_t i : order)
                indices.push_back(Value(double(i)));
            return Value(newArray(indices));
        }
        std::vector<Value> sorted;
        for (size_t i : order)
            sorted.push_back(v[i]);
        store(self.o, sorted);
        return self;
    };
    def(arrayProto_, "sort", fn([this, sortBy](Interpreter &, const Value &self, std::vector<Value> &a) {
        // The first argument is a compare function or the options number; a non-number option
        // counts as 0.
        const Value first = a.empty() ? Value() : a[0];
        const bool isFunction = first.type == Value::Obj && first.o->isFunction();
        const Value options = isFunction ? (a.size() > 1 ? a[1] : Value()) : first;
        return sortBy(self, isFunction ? first : Value(), {}, options.type == Value::Number ? toInt32(options.n) : 0);
    }));
    def(arrayProto_, "sortOn", fn([this, sortBy, items](Interpreter &, const Value &self, std::vector<Value> &a) {
        QStringList fields;
        // Fields come from an array of names or a single name; non-object elements compare as
        // undefined for every field.
        if (!a.empty() && a[0].type == Value::Obj && a[0].o->isArray) {
            for (const Value &f : items(a[0].o))
                fields << toString(f);
        } else if (!a.empty()) {
            fields << toString(a[0]);
        }
        return sortBy(self, Value(), fields, a.size() > 1 ? toInt32(toNumber(a[1])) : 0);
    }));
    const std::pair<const char *, int> sortOptions[] = {{"CASEINSENSITIVE", 1}, {"DESCENDING", 2}, {"UNIQUESORT", 4},
                                                        {"RETURNINDEXEDARRAY", 8}, {"NUMERIC", 16}};
    for (const auto &[name, value] : sortOptions)
        def(arrayCtor.o, name, Value(value));
    def(arrayProto_, "toString", fn([this](Interpreter &, const Value &self, std::vector<Value> &) { return Value(toString(self)); }));
    def(objectProto_, "toString", fn([this](Interpreter &, const Value &self, std::vector<Value> &) { return Value(toString(self)); }));
    def(objectProto_, "hasOwnProperty", fn([this, arg](Interpreter &, const Value &self, std::vector<Value> &a) {
        // Only the object's own properties count, matched with the version's key.
        return Value(self.type == Value::Obj && self.o->props.contains(key(toString(arg(a, 0)))));
    }));

    // Sound: library sounds started and stopped by scripts, with a volume
    // and a channel transform. Sounds made for the same clip share them,
    // and so do those made for no clip (the global one). A Sound made for a
    // clip looks the clip up by its path on every call and does nothing
    // while the path leads nowhere, as the player does.
    struct SoundState {
        // Gains and mixer ids are keyed by the owner's path, so each Sound on the same clip edits
        // the same entry.
        QHash<QString, AudioMixer::Gain> gains; // by owner path; "" global
        QHash<QString, int> owners;             // owner path to mixer owner
    };
    // One SoundState shared by every Sound method through the captured shared_ptr.
    auto sounds = std::make_shared<SoundState>();
    auto soundProto = newObject();
    Value soundCtor = fn([this, arg](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (self.type == Value::Obj && !self.o->clip) {
            self.o->className = QStringLiteral("Sound");
            // A clip, or a path to one that may not exist yet.
            const Value t = arg(a, 0);
            // The clip is kept as its path, not as a pointer, so it is found again on each call.
            if (t.type == Value::Obj && t.o->clip)
                self.o->props.insert(QStringLiteral("$target"), Value(t.o->clip->targetPath()));
            else if (t.type == Value::String)
                self.o->props.insert(QStringLiteral("$target"), t);
        }
        return self;
    });
    def(soundCtor.o, "prototype", Value(soundProto));
    def(global_, "Sound", soundCtor);
    // The owner's path, or nothing when the clip cannot be found.
    auto ownerOf = [this](const Value &self) -> std::optional<QString> {
        // Returns an empty string for the global owner, or nullopt when the target path resolves
        // to no clip.
        if (self.type != Value::Obj)
            return std::nullopt;
        const Value t = self.o->props.value(QStringLiteral("$target"));
        if (t.type == Value::Undefined)
            return QString();
        const QString path = toString(t);
        if (!player_.resolveTarget(path, &player_.root()))
            return std::nullopt;
        return path;
    };
    auto pushGain = [this, sounds](const QString &owner) {
        // The global owner "" always uses mixer owner 0. Every other path gets the map's size plus
        // one on first use; the size only grows, so each path gets its own id.
        int &id = sounds->owners[owner];
        if (!owner.isEmpty() && id == 0)
            id = int(sounds->owners.size()) + 1;
        player_.audio().setGain(id, sounds->gains.value(owner));
    };
    // Volume and pan take the integer part, and anything out of range
    // (NaN included) becomes the lowest integer; a missing value is 0.
    auto soundInt = [this](std::vector<Value> &a) {
        if (a.empty())
            return 0;
        const double d = toNumber(a[0]);
        // Otherwise it truncates: 50.9 gives 50.
        if (!std::isfinite(d) || d >= 2147483648.0 || d < -2147483648.0)
            return std::numeric_limits<int>::min();
        return int(d);
    };
    auto soundId = [this](const Value &self) {
        const double id = self.type == Value::Obj ? toNumber(self.o->props.value(QStringLiteral("$id"))) : 0;
        // Valid character ids run from 1 to 65535; anything else gives 0, which start and stop
        // treat as no sound.
        return std::isfinite(id) && id > 0 && id < 65536 ? uint16_t(id) : uint16_t(0);
    };
    def(soundProto, "attachSound", fn([this, arg, ownerOf](Interpreter &, const Value &self, std::vector<Value> &a) {
        // Attaches only while the owner exists and the export is a sound. The duration is in ms:
        // 44100 samples at 22050 Hz give 2000.
        const uint16_t id = player_.movie().exports.value(toString(arg(a, 0)).toLower(), 0);
        const Character *c = player_.movie().character(id);
        if (ownerOf(self) && c && c->kind == CharKind::Sound) {
            self.o->props.insert(QStringLiteral("$id"), Value(int(id)));
            const auto *snd = static_cast<const SoundChar *>(c);
            self.o->props.insert(key(QStringLiteral("duration")), Value(std::round(snd->samples * 1000.0 / std::max(1, snd->format.rate))));
        }
        return Value();
    }));
    def(soundProto, "start", fn([this, soundId, ownerOf, sounds, pushGain, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        const auto owner = ownerOf(self);
        const uint16_t id = soundId(self);
        if (!owner || !id)
            return Value();
        // The owner's gain is sent to the mixer before the sound starts.
        pushGain(*owner);
        const double offset = a.empty() ? 0 : num(a, 0);
        const double loops = a.size() < 2 ? 1 : num(a, 1);
        // Loops are clamped to 1–1e6 and NaN counts as 1; the offset is in seconds.
        player_.audio().startSound(id, false, offset, std::isfinite(loops) ? int(std::clamp(loops, 1.0, 1e6)) : 1,
                                   sounds->owners.value(*owner));
        return Value();
    }));
    def(soundProto, "stop", fn([this, soundId, arg](Interpreter &, const Value &self, std::vector<Value> &a) {
        // With a name, that export's sound stops; otherwise the attached sound; with neither,
        // everything stops.
        if (!a.empty()) {
            const uint16_t id = player_.movie().exports.value(toString(arg(a, 0)).toLower(), 0);
            player_.audio().stopSound(id);
        } else if (const uint16_t id = soundId(self)) {
            player_.audio().stopSound(id);
        } else {
            player_.audio().stopAll();
        }
        return Value();
    }));
    def(soundProto, "getDuration", fn([this](Interpreter &, const Value &self, std::vector<Value> &) {
        return self.type == Value::Obj ? get(self.o, QStringLiteral("duration")) : Value();
    }));
    def(soundProto, "getPosition", fn([this](Interpreter &, const Value &self, std::vector<Value> &) {
        return self.type == Value::Obj ? get(self.o, QStringLiteral("position")) : Value();
    }));
    // With no volume set yet, the default Gain gives 100.
    def(soundProto, "getVolume", fn([ownerOf, sounds](Interpreter &, const Value &self, std::vector<Value> &) {
        const auto owner = ownerOf(self);
        return owner ? Value(sounds->gains.value(*owner).volume) : Value();
    }));
    def(soundProto, "setVolume", fn([ownerOf, sounds, soundInt, pushGain](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (const auto owner = ownerOf(self)) {
            sounds->gains[*owner].volume = soundInt(a);
            pushGain(*owner);
        }
        return Value();
    }));
    def(soundProto, "getPan", fn([ownerOf, sounds](Interpreter &, const Value &self, std::vector<Value> &) {
        const auto owner = ownerOf(self);
        if (!owner)
            return Value();
        const AudioMixer::Gain g = sounds->gains.value(*owner);
        // Recovers the pan from the transform setPan writes: setPan(30) leaves ll at 70, giving
        // 30; setPan(-40) leaves rr at 60, giving -40.
        const int64_t pan = g.ll != 100 ? 100 - std::abs(int64_t(g.ll)) : std::abs(int64_t(g.rr)) - 100;
        return Value(double(int32_t(uint32_t(pan))));
    }));
    def(soundProto, "setPan", fn([ownerOf, sounds, soundInt, pushGain](Interpreter &, const Value &self, std::vector<Value> &a) {
        if (const auto owner = ownerOf(self)) {
            AudioMixer::Gain &g = sounds->gains[*owner];
            const int64_t pan = soundInt(a);
            // A positive pan lowers the left channel and a negative pan lowers the right, and
            // cross-feeds are cleared.
            g.ll = pan >= 0 ? int(100 - pan) : 100;
            g.rr = pan >= 0 ? 100 : int(100 + pan);
            g.lr = g.rl = 0;
            pushGain(*owner);
        }
        return Value();
    }));
    def(soundProto, "getTransform", fn([this, ownerOf, sounds](Interpreter &, const Value &self, std::vector<Value> &) {
        const auto owner = ownerOf(self);
        if (!owner)
            return Value();
        const AudioMixer::Gain g = sounds->gains.value(*owner);
        ObjectPtr t = newObject();
        set(t, QStringLiteral("ll"), Value(g.ll));
        set(t, QStringLiteral("lr"), Value(g.lr));
        set(t, QStringLiteral("rr"), Value(g.rr));
        set(t, QStringLiteral("rl"), Value(g.rl));
        return Value(t);
    }));
    def(soundProto, "setTransform", fn([this, ownerOf, sounds, pushGain, arg](Interpreter &, const Value &self, std::vector<Value> &a) {
        const auto owner = ownerOf(self);
        const Value t = arg(a, 0);
        if (!owner || t.type != Value::Obj)
            return Value();
        AudioMixer::Gain &g = sounds->gains[*owner];
        // Each channel given (here or up the prototype chain) replaces its
        // value, as a wrapped 32-bit integer.
        const std::pair<const char *, int *> fields[] = {{"ll", &g.ll}, {"lr", &g.lr}, {"rl", &g.rl}, {"rr", &g.rr}};
        for (const auto &[name, field] : fields) {
            const QString k = key(QLatin1String(name));
            int guard = 0;
            for (Object *p = t.o.get(); p && guard < 64; p = p->proto.get(), ++guard)
                if (p->props.contains(k)) {
                    *field = toInt32(toNumber(p->props.value(k)));
                    break;
                }
        }
        pushGain(*owner);
        return Value();
    }));

    // MovieClip
    Value clipCtor = fn([](Interpreter &, const Value &self, std::vector<Value> &) { return self; });
    // MovieClip called as a constructor returns the object it is given.
    def(clipCtor.o, "prototype", Value(clipProto_));
    def(global_, "MovieClip", clipCtor);
    auto gotoFn = [this, clipOf, arg](bool play) {
        return [this, clipOf, arg, play](Interpreter &, const Value &self, std::vector<Value> &a) {
            Clip *c = clipOf(self);
            if (!c)
                return Value();
            Value f = arg(a, 0);
            // An object with a scripted toString names its frame through it; native toString
            // methods are not called.
            if (f.type == Value::Obj && !f.o->clip) {
                // An object names its frame through its own toString.
                const Value ts = get(f.o, QStringLiteral("toString"));
                if (ts.type == Value::Obj && ts.o->script)
                    f = Value(toString(call(ts, f, {})));
            }
            if (f.type == Value::String) {
                gotoFrameText(player_, c, f.s, play);
            } else {
                // Frame numbers wrap as 32-bit integers; below the first
                // frame nothing happens.
                const int32_t target = int32_t(uint32_t(toInt32(toNumber(f))) - 1u);
                if (target >= 0)
                    player_.gotoClipFrame(c, target, play);
            }
            return Value();
        };
    };
    def(clipProto_, "gotoAndPlay", fn(gotoFn(true)));
    def(clipProto_, "gotoAndStop", fn(gotoFn(false)));
    def(clipProto_, "play", fn([clipOf](Interpreter &, const Value &self, std::vector<Value> &) {
        if (Clip *c = clipOf(self))
            c->playing = true;
        return Value();
    }));
    def(clipProto_, "stop", fn([clipOf](Interpreter &, const Value &self, std::vector<Value> &) {
        if (Clip *c = clipOf(self))
            c->playing = false;
        return Value();
    }));
    def(clipProto_, "nextFrame", fn([this, clipOf](Interpreter &, const Value &self, std::vector<Value> &) {
        if (Clip *c = clipOf(self))
            player_.gotoClipFrame(c, c->frame + 1, false);
        return Value();
    }));
    def(clipProto_, "prevFrame", fn([this, clipOf](Interpreter &, const Value &self, std::vector<Value> &) {
        if (Clip *c = clipOf(self))
            player_.gotoClipFrame(c, c->frame - 1, false);
        return Value();
    }));
    def(clipProto_, "getBytesLoaded", fn([this](Interpreter &, const Value &, std::vector<Value> &) { return Value(double(player_.movie().loadedBytes())); }));
    def(clipProto_, "getBytesTotal", fn([this](Interpreter &, const Value &, std::vector<Value> &) { return Value(double(player_.movie().header.fileLength)); }));
    def(clipProto_, "getDepth", fn([clipOf](Interpreter &, const Value &self, std::vector<Value> &) {
        Clip *c = clipOf(self);
        // Gives the depth in script terms: a clip at 16389 reports 5.
        return c ? Value(c->depth - 16384) : Value();
    }));
    def(clipProto_, "attachMovie", fn([this, clipOf, arg, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        Clip *c = clipOf(self);
        const ObjectPtr init = a.size() > 3 && a[3].type == Value::Obj ? a[3].o : nullptr;
        // The depth gets the 16384 offset; an optional fourth argument is the init object.
        Clip *n = c ? player_.attachMovie(c, toString(arg(a, 0)), toString(arg(a, 1)), clampInt(num(a, 2)) + 16384, init) : nullptr;
        return n ? Value(n->object()) : Value();
    }));
    def(clipProto_, "getInstanceAtDepth", fn([clipOf, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        Clip *c = clipOf(self);
        const double d = num(a, 0);
        // Depths beyond ±1e7 and non-finite ones find nothing, as do removed clips.
        if (!c || !std::isfinite(d) || std::fabs(d) > 1e7)
            return Value();
        DisplayObject *o = c->childAt(int(d) + 16384);
        return o && !o->removed ? Value(o->object()) : Value();
    }));
    def(clipProto_, "getSWFVersion", fn([this](Interpreter &, const Value &, std::vector<Value> &) { return Value(player_.movie().version()); }));
    def(clipProto_, "getNextHighestDepth", fn([clipOf](Interpreter &, const Value &self, std::vector<Value> &) {
        Clip *c = clipOf(self);
        if (!c)
            return Value();
        int top = 0;
        // One above the highest live child in script terms, and never below 0: children at 16384
        // and 16390 give 7.
        for (auto &[d, ch] : c->children)
            if (!ch->removed)
                top = std::max(top, d - 16384 + 1);
        return Value(top);
    }));
    def(clipProto_, "duplicateMovieClip", fn([this, clipOf, arg, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        Clip *c = clipOf(self);
        Clip *n = c ? player_.duplicate(c, toString(arg(a, 0)), clampInt(num(a, 1)) + 16384) : nullptr;
        return n ? Value(n->object()) : Value();
    }));
    def(clipProto_, "createEmptyMovieClip", fn([this, clipOf, arg, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        Clip *c = clipOf(self);
        if (!c)
            return Value();
        // Every empty clip shares this one static empty timeline.
        static const Timeline empty;
        const int d = clampInt(num(a, 1)) + 16384;
        auto o = std::make_unique<Clip>(player_, nullptr, c, &empty);
        o->depth = d;
        o->name = toString(arg(a, 0));
        o->scripted = true;
        o->initialised = true;
        o->frame = 0;
        Clip *raw = o.get();
        // Any child already at that depth is removed first. scripted lets removeMovieClip take the
        // clip away later.
        c->removeChild(d);
        c->children[d] = std::move(o);
        return Value(raw->object());
    }));
    def(clipProto_, "removeMovieClip", fn([clipOf](Interpreter &, const Value &self, std::vector<Value> &) {
        Clip *c = clipOf(self);
        if (c && c->scripted && c->parent)
            c->parent->removeChild(c->depth);
        return Value();
    }));
    def(clipProto_, "swapDepths", fn([this, clipOf, arg, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        Clip *c = clipOf(self);
        if (!c || !c->parent)
            return Value();
        Clip *p = c->parent;
        int other;
        const Value t = arg(a, 0);
        // The other depth is a sibling clip's or a script depth number with the 16384 offset
        // added.
        if (t.type == Value::Obj && t.o->clip && t.o->clip->parent == p)
            other = t.o->clip->depth;
        else
            other = clampInt(num(a, 0)) + 16384;
        if (other == c->depth)
            return Value();
        // Takes this clip out, moves any occupant of the other depth into the freed slot, and then
        // places this clip at the other depth.
        auto mine = std::move(p->children[c->depth]);
        p->children.erase(c->depth);
        auto it = p->children.find(other);
        if (it != p->children.end()) {
            auto theirs = std::move(it->second);
            theirs->depth = mine->depth;
            p->children[mine->depth] = std::move(theirs);
        }
        mine->depth = other;
        p->children[other] = std::move(mine);
        return Value();
    }));
    def(clipProto_, "hitTest", fn([this, clipOf, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        Clip *c = clipOf(self);
        if (!c)
            return Value(false);
        // A stage point against the clip's bounds, or against what it
        // shows when the third argument asks for its shape; or another
        // clip, bounds against bounds.
        if (a.size() >= 2) {
            // Point coordinates are pixels, converted to twips; a non-finite point never hits.
            const QPointF pt(num(a, 0) * 20, num(a, 1) * 20);
            if (!std::isfinite(pt.x()) || !std::isfinite(pt.y()))
                return Value(false);
            if (a.size() >= 3 && toBool(a[2]))
                return Value(player_.hitsContent(c, c->worldTransform(), pt));
            return Value(player_.boundsIn(c, c->worldTransform()).contains(pt));
        }
        if (a.size() == 1) {
            // The other clip may be given as a path resolved from this clip.
            DisplayObject *other = a[0].type == Value::Obj ? a[0].o->clip : player_.resolveTarget(toString(a[0]), c);
            if (!other || other->removed)
                return Value(false);
            return Value(player_.boundsIn(c, c->worldTransform()).intersects(player_.boundsIn(other, other->worldTransform())));
        }
        return Value(false);
    }));
    def(clipProto_, "setMask", fn([clipOf](Interpreter &, const Value &self, std::vector<Value> &a) {
        Clip *c = clipOf(self);
        if (!c)
            return Value();
        // maskUsers counts the clips using a mask: the old mask is released before a new one is
        // counted. A clip cannot mask itself.
        if (c->maskObject && c->maskObject->clip)
            --c->maskObject->clip->maskUsers;
        c->maskObject = nullptr;
        if (!a.empty() && a[0].type == Value::Obj && a[0].o->clip && a[0].o->clip != c) {
            c->maskObject = a[0].o;
            ++a[0].o->clip->maskUsers;
        }
        return Value();
    }));
    // flash.geom.Rectangle, enough for scroll rectangles.
    auto flashNs = newObject();
    auto geom = newObject();
    def(global_, "flash", Value(flashNs));
    def(flashNs, "geom", Value(geom));
    def(geom, "Rectangle", fn([this, num](Interpreter &, const Value &self, std::vector<Value> &a) {
        // With new, the given object is filled in; called plainly, a new object is made. Missing
        // arguments are 0, in pixels as scrollRect expects.
        ObjectPtr r = self.type == Value::Obj && !self.o->clip ? self.o : newObject();
        set(r, QStringLiteral("x"), Value(a.size() > 0 ? num(a, 0) : 0.0));
        set(r, QStringLiteral("y"), Value(a.size() > 1 ? num(a, 1) : 0.0));
        set(r, QStringLiteral("width"), Value(a.size() > 2 ? num(a, 2) : 0.0));
        set(r, QStringLiteral("height"), Value(a.size() > 3 ? num(a, 3) : 0.0));
        return Value(r);
    }));
    auto noop = fn([](Interpreter &, const Value &, std::vector<Value> &) { return Value(); });
    // These clip methods accept their calls and do nothing.
    for (const char *n : {"loadMovie", "unloadMovie", "loadVariables"})
        def(clipProto_, n, noop);
    setupClipMethods();
    def(clipProto_, "getURL", fn([this, arg](Interpreter &, const Value &, std::vector<Value> &a) {
        // Adds the URL to urls; the other arguments are not used.
        urls << toString(arg(a, 0));
        return Value();
    }));
}

} // namespace orv::flash::as
