/*
 * Implements the script interpreter's core. It owns the object heap, converts values between types
 * by the movie's version, and reads, writes, enumerates and deletes properties along prototype
 * chains, passing stage objects to getStage and setStage. Every object goes through track, which
 * keeps only weak pointers. collectGarbage marks from roots, registers, timers and the player,
 * then cuts the links of unreached objects so shared ownership can free them. Calls go through
 * callFunction, which enforces depth and budget limits and picks script or native code; call and
 * callConstructorOn absorb script throws for host callers.
 */
#include "flash/avm1/interpreter.h"

#include "flash/avm1/activation.h"
#include "flash/player.h"

#include <QSet>
#include <cmath>
#include <limits>

namespace orv::flash::avm1 {

// Runs last in the constructor, after the Object and Function prototypes are already in protos_.
void installRegisteredClasses(Interpreter &in); // written by the build from the class files

namespace {
// Returned for every failed numeric conversion below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// "0", "1"... as array indices are written; -1 for other names.
int64_t arrayIndex(const QString &name)
{
    const qsizetype n = name.size();
    // At most ten digits can stay below the 4294967295 cap, and ten digits cannot overflow
    // int64_t, so longer names are rejected before the loop.
    if (n == 0 || n > 10)
        return -1;
    int64_t v = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = name[i].unicode();
        // A leading zero makes a plain name ("01", "007"), but "0" alone passes because the test
        // needs n > 1.
        if (c < '0' || c > '9' || (i == 0 && c == '0' && n > 1))
            return -1;
        v = v * 10 + (c - '0');
    }
    // The top value itself is excluded: "4294967294" gives 4294967294, while "4294967295" gives
    // -1.
    return v < 4294967295LL ? v : -1;
}
} // namespace

// The global register file starts with four slots.
Interpreter::Interpreter(Player &player) : player_(player), globalRegisters_(4)
{
    // The movie's version is fixed here, and every version-dependent conversion and visibility
    // check below reads it.
    version_ = player.movie().version();
    // Both prototypes are tracked like any other object, so the destructor and collectGarbage
    // reach them.
    objectProto_ = track(std::make_shared<Object>());
    functionProto_ = track(std::make_shared<Object>());
    // A plain object: functions inherit from it, but it is not one.
    functionProto_->proto = objectProto_;
    // The global object has no prototype: it answers no valueOf.
    global_ = track(std::make_shared<Object>());
    // Registered by name so that later class installers and proto() lookups can find them.
    protos_.insert(QStringLiteral("Object"), objectProto_);
    protos_.insert(QStringLiteral("Function"), functionProto_);
    installRegisteredClasses(*this);
}

Interpreter::~Interpreter()
{
    // Script objects point at each other (prototypes, closures); cut every
    // link so that they all go with the movie.
    roots_.clear();
    // Freed objects show up as expired and are skipped. lock keeps each object alive while its
    // links are cut, and cutting breaks the cycles that would otherwise keep whole groups alive.
    for (const auto &w : objects_)
        if (ObjectPtr o = w.lock())
            release(*o);
}

void Interpreter::release(Object &o)
{
    // Drops every strong reference the object holds. The object stays valid but empty for anyone
    // still holding it, and that is enough to break reference cycles.
    o.props.clear();
    o.proto.reset();
    o.script.reset();
    o.native = nullptr;
    o.construct.reset();
    o.host.reset();
    o.watchers.reset();
    o.interfaces.clear();
    o.superThis = Value();
    o.primitive = Value();
    o.protoPrimitive = Value();
}

ObjectPtr Interpreter::track(ObjectPtr o)
{
    // Expired entries are pruned only after the list has doubled since the last prune, so the cost
    // is spread out. For example, with objectsPrunedAt_ at 4096 the sweep runs at 8192 entries,
    // and the next threshold becomes the number of survivors or 4096, whichever is larger.
    if (objects_.size() >= objectsPrunedAt_ * 2) {
        objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](const auto &w) { return w.expired(); }), objects_.end());
        objectsPrunedAt_ = std::max<size_t>(objects_.size(), 4096);
    }
    objects_.push_back(o);
    return o;
}

QString Interpreter::foldCase(const QString &name)
{
    // Fast path: a name with no ASCII capitals and no non-ASCII characters comes back unchanged,
    // with no copy made.
    bool plain = true;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            plain = false;
        else if (u >= 128) {
            // Any non-ASCII character might have a lowercase form, so the scan stops and the slow
            // path runs.
            plain = false;
            break;
        }
    }
    if (plain)
        return name;
    QString out = name;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u < 128) {
            if (u >= 'A' && u <= 'Z')
                c = QChar(char16_t(u + 32));
            continue;
        }
        // A non-ASCII unit is lowered only when it and its lowercase form both exist in Unicode
        // 3.2 and the result fits one UTF-16 unit; otherwise it is kept as it is.
        const char32_t lower = QChar::toLower(char32_t(u));
        if (lower != u && lower <= 0xFFFF && QChar::unicodeVersion(char32_t(u)) <= QChar::Unicode_3_2
            && QChar::unicodeVersion(lower) <= QChar::Unicode_3_2)
            c = QChar(char16_t(lower));
    }
    return out;
}

// ------------------------------------------------------------------ creation

ObjectPtr Interpreter::newObject(const ObjectPtr &proto)
{
    // Every object is created through track, so the collector and the destructor can see it.
    ObjectPtr o = track(std::make_shared<Object>());
    o->proto = proto;
    return o;
}

ObjectPtr Interpreter::newObject()
{
    return newObject(objectProto_);
}

ObjectPtr Interpreter::newArray(const std::vector<Value> &items)
{
    ObjectPtr o = newObject(proto(QStringLiteral("Array")));
    o->kind = Kind::Array;
    for (size_t i = 0; i < items.size(); ++i)
        o->props.add(QString::number(i), QString::number(i), Property{items[i]});
    // Array length lives in the field rather than in a property; lookupIn and set answer "length"
    // from here.
    o->length = double(items.size());
    return o;
}

ObjectPtr Interpreter::newFunction(Native f, const ObjectPtr &prototype)
{
    ObjectPtr fn = newObject(functionProto_);
    fn->kind = Kind::Function;
    fn->native = std::move(f);
    // prototype and constructor are linked both ways, and DontEnum keeps them out of enumerate.
    if (prototype) {
        define(fn, QStringLiteral("prototype"), Value(prototype), Attr::DontEnum);
        define(prototype, QStringLiteral("constructor"), Value(fn), Attr::DontEnum);
    }
    return fn;
}

ObjectPtr Interpreter::newClass(Native ctor, const ObjectPtr &prototype)
{
    return newFunction(std::move(ctor), prototype);
}

void Interpreter::addRoot(const ObjectPtr &o)
{
    // Roots are counted: a missing entry reads as count 0, so the first add stores 1. Each addRoot
    // needs a matching removeRoot before the object can be collected.
    if (o)
        roots_[o.get()] = {o, roots_.value(o.get()).second + 1};
}

void Interpreter::removeRoot(const ObjectPtr &o)
{
    auto it = roots_.find(o.get());
    // The entry goes when its count reaches zero; removing an object that was never added does
    // nothing.
    if (it != roots_.end() && --it->second <= 0)
        roots_.erase(it);
}

// ------------------------------------------------------------- conversions

Value Interpreter::toPrimitive(const Value &v, Hint hint)
{
    if (v.type != Value::Obj)
        return v;
    const ObjectPtr &o = v.o;
    // Stage objects stay objects; dates turn into text first; the rest
    // answer with what valueOf gives, which may be an object again, or
    // undefined when they have none.
    if (o->display)
        return v;
    // A Date with no hint uses toString first from version 6 on, and valueOf before that. Every
    // other case without a String hint uses valueOf.
    const bool stringFirst = hint == Hint::String || (hint == Hint::None && o->kind == Kind::Date && version_ >= 6);
    bool found = false;
    const bool super = o->kind == Kind::Super;
    // A super object looks the method up on the prototype of its base class, with superThis as the
    // receiver.
    const ObjectPtr from = super ? [&] { const ObjectPtr b = superBase(*o); return b ? b->proto : nullptr; }() : o;
    const Value self = super ? o->superThis : v;
    const Value fn = lookupIn(from, stringFirst ? QStringLiteral("toString") : QStringLiteral("valueOf"), self, &found);
    if (fn.type == Value::Obj && fn.o->isFunction()) {
        Value r = callFunction(fn, self, {});
        // A method that returns an object yields the original value; no callable method yields
        // undefined.
        return r.type == Value::Obj ? v : r;
    }
    return {};
}

double Interpreter::stringToNumber(const QString &str) const
{
    // Version 4 reads the number at the start and takes 0 for none. Later
    // versions want a number as a whole after leading blanks ("" is NaN);
    // from version 6 also hexadecimal "0x..." and octal "0..." (wrapped to
    // 32 bits).
    qsizetype i = 0;
    const qsizetype n = str.size();
    auto blank = [](char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (i < n && blank(str[i].unicode()))
        ++i;
    // Version 4 reads the leading number. For example, "  12abc" gives 12, "abc" gives 0, and
    // "-.5e" gives -0.5, because an exponent with no digits is left off.
    if (version_ < 5) {
        const QByteArray s = QStringView(str).mid(i).toLatin1();
        qsizetype k = 0;
        if (k < s.size() && (s[k] == '-' || s[k] == '+'))
            ++k;
        qsizetype digits = 0;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9')
            ++k, ++digits;
        if (k < s.size() && s[k] == '.')
            for (++k; k < s.size() && s[k] >= '0' && s[k] <= '9'; ++k)
                ++digits;
        // A sign or point with no digits reads as 0 here, not NaN.
        if (!digits)
            return 0;
        if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
            qsizetype j = k + 1;
            if (j < s.size() && (s[j] == '-' || s[j] == '+'))
                ++j;
            const qsizetype e = j;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9')
                ++j;
            if (j > e)
                k = j;
        }
        return s.left(k).toDouble();
    }
    // An empty or all-blank string is NaN from version 5.
    if (i == n)
        return kNaN;
    QStringView rest = QStringView(str).mid(i);
    if (version_ >= 6) {
        bool negative = false;
        QStringView body = rest;
        if (!body.isEmpty() && (body[0] == QLatin1Char('-') || body[0] == QLatin1Char('+'))) {
            negative = body[0] == QLatin1Char('-');
            body = body.mid(1);
        }
        // Digits build up in an unsigned 32-bit value that wraps, then read as signed. For
        // example, "0xFFFFFFFF" gives -1 and "0x100000000" gives 0. Any character that is not a
        // digit of the base gives NaN.
        auto wrapped = [&](int base, QStringView digits) -> double {
            if (digits.isEmpty())
                return kNaN;
            uint32_t v = 0;
            for (const QChar ch : digits) {
                const char16_t c = ch.unicode();
                // 99 marks a non-digit; it exceeds every base, so the check below rejects it.
                const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
                if (d >= base)
                    return kNaN;
                v = v * uint32_t(base) + uint32_t(d);
            }
            const double r = double(int32_t(v));
            return negative ? -r : r;
        };
        // "0x" with nothing after it is not taken as hexadecimal; it falls through to the decimal
        // parse, which rejects the 'x'.
        if (body.size() > 2 && body[0] == QLatin1Char('0') && (body[1] == QLatin1Char('x') || body[1] == QLatin1Char('X'))) {
            // A sign may also follow the prefix.
            QStringView digits = body.mid(2);
            if (!digits.isEmpty() && (digits[0] == QLatin1Char('-') || digits[0] == QLatin1Char('+'))) {
                // A second sign flips the first: "-0x-5" gives 5 and "-0x5" gives -5.
                negative = negative != (digits[0] == QLatin1Char('-'));
                digits = digits.mid(1);
            }
            return wrapped(16, digits);
        }
        // Octal applies only when every character is 0 to 7: "010" gives 8 and "-010" gives -8.
        // "019" and "0.5" fall through to decimal and give 19 and 0.5.
        if (body.size() > 1 && body[0] == QLatin1Char('0')) {
            bool octal = true;
            for (const QChar c : body)
                octal = octal && c.unicode() >= '0' && c.unicode() <= '7';
            if (octal)
                return wrapped(8, body.mid(1));
        }
    }
    // sign, digits, fraction, exponent; nothing else after it.
    qsizetype k = 0;
    const qsizetype m = rest.size();
    QString text;
    text.reserve(m);
    if (k < m && (rest[k] == QLatin1Char('-') || rest[k] == QLatin1Char('+')))
        text += rest[k++];
    qsizetype digits = 0;
    while (k < m && rest[k].unicode() >= '0' && rest[k].unicode() <= '9') {
        text += rest[k++];
        ++digits;
    }
    if (k < m && rest[k] == QLatin1Char('.')) {
        text += rest[k++];
        while (k < m && rest[k].unicode() >= '0' && rest[k].unicode() <= '9') {
            text += rest[k++];
            ++digits;
        }
    }
    // A lone sign or point, such as "+" or ".", is NaN.
    if (!digits)
        return kNaN;
    // An exponent counts only if it has digits. Otherwise the 'e' is left over and the check below
    // gives NaN, so "5e" is NaN here but 5 in version 4.
    if (k < m && (rest[k] == QLatin1Char('e') || rest[k] == QLatin1Char('E'))) {
        qsizetype e = k + 1;
        QString ex = QStringLiteral("e");
        if (e < m && (rest[e] == QLatin1Char('-') || rest[e] == QLatin1Char('+')))
            ex += rest[e++];
        qsizetype expDigits = 0;
        while (e < m && rest[e].unicode() >= '0' && rest[e].unicode() <= '9') {
            ex += rest[e++];
            ++expDigits;
        }
        if (expDigits) {
            text += ex;
            k = e;
        }
    }
    // Any leftover character makes the whole string NaN, including trailing blanks: "12 " is NaN.
    if (k != m)
        return kNaN;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok) {
        // Out of range: infinities keep their sign.
        const bool small = text.contains(QLatin1String("e-")) || text.contains(QLatin1String("E-"));
        const double mag = small ? 0.0 : std::numeric_limits<double>::infinity();
        return text.startsWith(QLatin1Char('-')) ? -mag : mag;
    }
    return d;
}

double Interpreter::toNumber(const Value &v)
{
    switch (v.type) {
    case Value::Undefined:
    case Value::Null:
        // Undefined and null become NaN from version 7 and 0 before it.
        return version_ >= 7 ? kNaN : 0.0;
    case Value::Bool:
        return v.b ? 1 : 0;
    case Value::Number:
        return v.n;
    case Value::String:
        return stringToNumber(v.s);
    case Value::Obj: {
        // Stage objects and objects whose valueOf returns an object stay objects and give NaN, as
        // does a missing valueOf (undefined). Otherwise the primitive converts in turn: valueOf
        // returning "12" gives 12.
        const Value p = toPrimitive(v, Hint::Number);
        if (p.type == Value::Obj)
            return kNaN;
        if (p.type == Value::Undefined || p.type == Value::Null)
            return kNaN;
        return toNumber(p);
    }
    }
    return 0;
}

QString Interpreter::toString(const Value &v)
{
    switch (v.type) {
    case Value::Undefined:
        // Before version 7, undefined converts to the empty string.
        return version_ >= 7 ? QStringLiteral("undefined") : QString();
    case Value::Null:
        return QStringLiteral("null");
    case Value::Bool:
        // Version 4 writes booleans as digits.
        if (version_ < 5)
            return v.b ? QStringLiteral("1") : QStringLiteral("0");
        return v.b ? QStringLiteral("true") : QStringLiteral("false");
    case Value::Number:
        return numberToString(v.n);
    case Value::String:
        return v.s;
    case Value::Obj: {
        const ObjectPtr &o = v.o;
        // A clip-kind object with no display falls through to the toString lookup below.
        if (o->display || o->kind == Kind::Clip) {
            // A stage object is written as its path; one removed from the
            // stage, as nothing.
            if (o->display)
                return o->display->removed ? QString() : o->display->targetPathDots();
        }
        // What toString gives, when it is text; a super object looks from
        // the class above.
        bool found = false;
        const ObjectPtr from = o->kind == Kind::Super ? [&] { const ObjectPtr b = superBase(*o); return b ? b->proto : nullptr; }() : o;
        const Value fn = lookupIn(from, QStringLiteral("toString"), o->kind == Kind::Super ? o->superThis : v, &found);
        if (fn.type == Value::Obj && fn.o->isFunction()) {
            const Value r = callFunction(fn, v, {});
            if (r.type == Value::String)
                return r.s;
        }
        // A missing toString, or one that returns something other than text, gives the generic
        // type label.
        return o->isFunction() ? QStringLiteral("[type Function]") : QStringLiteral("[type Object]");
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
        // From version 7 any non-empty string is true. Before that the string is converted to a
        // number, so "abc" and "0" are false and "1" is true.
        if (version_ >= 7)
            return !v.s.isEmpty();
        {
            const double d = const_cast<Interpreter *>(this)->stringToNumber(v.s);
            return d != 0 && !std::isnan(d);
        }
    case Value::Obj:
        return true;
    }
    return false;
}

ObjectPtr Interpreter::toObject(const Value &v)
{
    // Every call makes a new wrapper for a primitive; undefined and null have no object and give a
    // null pointer.
    switch (v.type) {
    case Value::Undefined:
    case Value::Null:
        return nullptr;
    case Value::Obj:
        return v.o;
    case Value::Bool: {
        ObjectPtr o = newObject(proto(QStringLiteral("Boolean")));
        o->kind = Kind::Boolean;
        // The wrapper keeps the primitive so its prototype methods can read it back.
        o->primitive = v;
        return o;
    }
    case Value::Number: {
        ObjectPtr o = newObject(proto(QStringLiteral("Number")));
        o->kind = Kind::Number;
        o->primitive = v;
        return o;
    }
    case Value::String: {
        ObjectPtr o = newObject(proto(QStringLiteral("String")));
        o->kind = Kind::String;
        o->primitive = v;
        return o;
    }
    }
    return nullptr;
}

QString Interpreter::typeOf(const Value &v) const
{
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
        // Clips report "movieclip" whether or not they are callable.
        if (v.o->kind == Kind::Clip)
            return QStringLiteral("movieclip");
        return v.o->isFunction() ? QStringLiteral("function") : QStringLiteral("object");
    }
    return {};
}

// -------------------------------------------------------------- properties

bool Interpreter::visible(uint16_t attrs) const
{
    // A property with no version bits is visible in every movie. Otherwise each set bit is a
    // minimum version that must hold, so Version6 hides the property in a version 5 movie.
    if (!(attrs & (Attr::Version5 | Attr::Version6 | Attr::Version7 | Attr::Version8 | Attr::Version9 | Attr::Version10)))
        return true;
    if ((attrs & Attr::Version5) && version_ < 5)
        return false;
    if ((attrs & Attr::Version6) && version_ < 6)
        return false;
    if ((attrs & Attr::Version7) && version_ < 7)
        return false;
    if ((attrs & Attr::Version8) && version_ < 8)
        return false;
    if ((attrs & Attr::Version9) && version_ < 9)
        return false;
    if ((attrs & Attr::Version10) && version_ < 10)
        return false;
    return true;
}

Property *Interpreter::ownProperty(const ObjectPtr &o, const QString &name)
{
    // A raw own lookup that ignores version visibility and accessors.
    return o ? o->props.find(key(name)) : nullptr;
}

Value Interpreter::lookupIn(const ObjectPtr &start, const QString &name, const Value &receiver, bool *found, int *depth)
{
    *found = false;
    if (!start)
        return {};
    const QString k = key(name);
    // __proto__ is answered from the object's own link, never from its chain. The link may be a
    // primitive that a script assigned.
    if (k == QLatin1String("__proto__")) {
        if (!start->hasProtoProperty())
            return {};
        *found = true;
        return start->proto ? Value(start->proto) : start->protoPrimitive;
    }
    Object *o = start.get();
    for (int guard = 0; o; ++guard) {
        // A chain that runs in a circle stops the script.
        if (guard >= 256)
            throw Abort();
        // The first visible match along the chain wins, and depth reports how many links up it
        // was.
        if (const Property *p = o->props.find(k); p && visible(p->attrs)) {
            *found = true;
            if (depth)
                *depth = guard;
            // A getter runs with the original receiver as this. If it cannot run (busy, nested too
            // deep, or no getter), the stored value is returned instead.
            if (p->isVirtual()) {
                Value r;
                if (runAccessor(o->shared_from_this(), k, false, receiver, Value(), &r))
                    return r;
                // The property is looked up again because the getter may have changed the table.
                if (const Property *q = o->props.find(k))
                    return q->value;
                return {};
            }
            return p->value;
        }
        // Arrays answer length from their field at whatever chain level the array sits.
        if (o->kind == Kind::Array && k == QLatin1String("length")) {
            *found = true;
            if (depth)
                *depth = guard;
            return Value(o->length);
        }
        // Stage objects are asked only after their own table, using the name as written.
        if (o->display || o->kind == Kind::Clip || o->kind == Kind::Button || o->kind == Kind::TextField) {
            Value v;
            if (getStage(o, name, &v)) {
                *found = true;
                if (depth)
                    *depth = guard;
                return v;
            }
        }
        o = o->proto.get();
    }
    return {};
}

Value Interpreter::get(const ObjectPtr &o, const QString &name)
{
    if (!o)
        return {};
    bool found = false;
    Value v = lookupIn(o, name, Value(o), &found);
    if (found)
        return v;
    // An object may answer for names it does not have: the first
    // __resolve up the chain that is a function (getters do not count).
    if (name != QLatin1String("__resolve")) {
        // __resolve is not looked for when __resolve itself is missing, so a missing __resolve
        // cannot trigger a call to itself.
        const QString k = key(QStringLiteral("__resolve"));
        int guard = 0;
        // Getters, non-object values and stage objects are passed over; the chain walk is capped
        // at 256 links like lookupIn.
        for (Object *p = o.get(); p && guard < 256; p = p->proto.get(), ++guard)
            if (const Property *r = p->props.find(k); r && visible(r->attrs) && !r->isVirtual()
                && r->value.type == Value::Obj && !r->value.o->display) {
                // A plain object ends the search; other values are passed.
                if (!r->value.o->isFunction())
                    break;
                const Value resolve = r->value;
                // The handler runs with o as this and the missing name as its only argument.
                return callFunction(resolve, Value(o), {Value(name)});
            }
    }
    return {};
}

Value Interpreter::getOf(const Value &v, const QString &name)
{
    switch (v.type) {
    case Value::Obj:
        return get(v.o, name);
    case Value::String:
        // A string's length counts UTF-16 units without boxing: "abc" gives 3.
        if (key(name) == QLatin1String("length"))
            return Value(double(v.s.size()));
        [[fallthrough]];
    case Value::Number:
    case Value::Bool: {
        // Other names box the primitive into a new wrapper, which becomes the receiver, so String
        // and Number prototype methods are found.
        const ObjectPtr boxed = toObject(v);
        bool found = false;
        return lookupIn(boxed, name, Value(boxed), &found);
    }
    default:
        return {};
    }
}

bool Interpreter::runAccessor(const ObjectPtr &holder, const QString &k, bool setter, const Value &self, const Value &arg, Value *result)
{
    Property *p = holder->props.find(k);
    // The busy flag stops an accessor from re-entering itself on the same property, except on
    // stage objects, and at most 65 accessors may nest. Refusing returns false so callers fall
    // back to the stored value.
    if (!p || (p->busy && !holder->display) || accessorDepth_ >= 65)
        return false;
    const ObjectPtr fn = setter ? p->setter : p->getter;
    if (!fn)
        return false;
    p->busy = true;
    ++accessorDepth_;
    // Restores the depth counter and the busy flag even when the accessor throws. It looks the
    // property up again because the accessor may have deleted it.
    struct Done {
        Interpreter &in;
        ObjectPtr holder;
        QString k;
        ~Done()
        {
            --in.accessorDepth_;
            if (Property *q = holder->props.find(k))
                q->busy = false;
        }
    } done{*this, holder, k};
    *result = callFunction(Value(fn), self, setter ? std::vector<Value>{arg} : std::vector<Value>{});
    return true;
}

void Interpreter::callWatcher(const ObjectPtr &o, const QString &name, Value &v)
{
    if (!o->watchers)
        return;
    const auto it = o->watchers->constFind(key(name));
    if (it == o->watchers->constEnd())
        return;
    // Copied, because the callback may change or clear the watcher table.
    const Watcher w = it.value();
    // The old value is what the property holds: a getter is not asked.
    Value old;
    if (const Property *p = o->props.find(key(name)))
        old = p->value;
    else {
        bool found = false;
        old = lookupIn(o, name, Value(o), &found);
    }
    // A watcher is not called again for the changes it makes itself.
    o->watchers->remove(key(name));
    try {
        // The callback gets the name, the old value, the new value and the user data, and its
        // return value replaces the value being stored, so a callback that returns nothing stores
        // undefined.
        v = callFunction(w.callback, Value(o), {Value(name), old, v, w.userData});
    } catch (...) {
        // The watcher is restored on both paths unless the callback installed a new one for the
        // name, which is kept.
        if (o->watchers && !o->watchers->contains(key(name)))
            o->watchers->insert(key(name), w);
        throw;
    }
    if (o->watchers && !o->watchers->contains(key(name)))
        o->watchers->insert(key(name), w);
}

void Interpreter::set(const ObjectPtr &o, const QString &name, const Value &vIn)
{
    if (!o)
        return;
    const QString k = key(name);
    // The key is computed first, but an empty name is simply ignored.
    if (name.isEmpty())
        return; // nameless properties are not made
    if (k == QLatin1String("__proto__")) {
        // A read-only __proto__ blocks the write only while that property exists. The new link is
        // set from an object, or the value is kept as a primitive.
        if (o->hasProtoProperty() && (o->protoAttrs & Attr::ReadOnly))
            return;
        Value v = vIn;
        callWatcher(o, name, v);
        o->proto = v.type == Value::Obj ? v.o : nullptr;
        o->protoPrimitive = v.type == Value::Obj ? Value() : v;
        o->protoDeleted = false;
        return;
    }
    // If setStage takes the name, the write ends there: no array length update and no bound-text
    // refresh.
    if (o->display && setStage(o.get(), name, vIn))
        return;
    Value v = vIn;
    // Assigning length to an array truncates or extends it through setLength, after watchers have
    // had their say.
    if (o->kind == Kind::Array && k == QLatin1String("length")) {
        callWatcher(o, name, v);
        setLength(o, toNumber(v));
        return;
    }
    if (Property *p = o->props.find(k); p && visible(p->attrs)) {
        if (p->attrs & Attr::ReadOnly)
            return;
        if (p->isVirtual()) {
            // Watchers see the held value; the setter gets what they give,
            // which the property then holds.
            callWatcher(o, name, v);
            Value ignored;
            runAccessor(o, k, true, Value(o), v, &ignored);
            // The value the watcher returned is stored only if the property is still an accessor
            // once the setter has run.
            if (Property *q = o->props.find(k); q && q->isVirtual())
                q->value = v;
            return;
        }
        callWatcher(o, name, v);
        // The property is looked up again because the watcher may have deleted it, in which case
        // it is created afresh.
        if (Property *q = o->props.find(k))
            q->value = v;
        else
            o->props.add(k, name, Property{v});
    } else {
        // A setter up the prototypes takes the value.
        int guard = 0;
        // An inherited setter takes the write with o as this, and nothing is stored on o itself.
        for (Object *p = o->proto.get(); p && guard < 256; p = p->proto.get(), ++guard)
            if (const Property *q = p->props.find(k); q && visible(q->attrs) && q->isVirtual()) {
                callWatcher(o, name, v);
                Value ignored;
                runAccessor(p->shared_from_this(), k, true, Value(o), v, &ignored);
                return;
            }
        callWatcher(o, name, v);
        // An own property hidden by its version bits is overwritten in place and keeps its
        // attributes, unless it is read-only.
        if (Property *q = o->props.find(k)) {
            if (!(q->attrs & Attr::ReadOnly))
                q->value = v;
        } else
            o->props.add(k, name, Property{v});
    }
    if (o->kind == Kind::Array) {
        // Writing an index grows the array. For example, setting "5" on an empty array gives
        // length 6, while "05" is an ordinary name and leaves length alone.
        const int64_t i = arrayIndex(name);
        if (i >= 0 && double(i) >= o->length)
            o->length = double(i + 1);
    }
    // Text fields bound to this variable show the new value.
    if (o->display)
        if (Clip *c = o->display->asClip())
            for (auto &[d, child] : c->children)
                if (child->character && child->character->kind == CharKind::EditText) {
                    const auto *et = static_cast<const EditTextChar *>(child->character);
                    if (!et->variable.isEmpty() && sameName(et->variable, name)) {
                        // Each edit text child bound to this variable takes the new value,
                        // converted to text.
                        child->editText = toString(v);
                        child->editTextSet = true;
                    }
                }
}

void Interpreter::define(const ObjectPtr &o, const QString &name, const Value &v, uint16_t attrs)
{
    if (!o)
        return;
    const QString k = key(name);
    // Overwrites value and attributes and drops any accessors, bypassing read-only, watchers and
    // the stage.
    if (Property *p = o->props.find(k)) {
        p->value = v;
        p->getter.reset();
        p->setter.reset();
        p->attrs = attrs;
        return;
    }
    o->props.add(k, name, Property{v, nullptr, nullptr, attrs});
}

void Interpreter::defineMethod(const ObjectPtr &o, const QString &name, Native f, uint16_t attrs)
{
    define(o, name, Value(newFunction(std::move(f))), attrs);
}

void Interpreter::defineGetter(const ObjectPtr &o, const QString &name, Native getter, Native setter, uint16_t attrs)
{
    Property p;
    p.getter = newFunction(std::move(getter));
    if (setter)
        p.setter = newFunction(std::move(setter));
    p.attrs = attrs;
    const QString k = key(name);
    // Replaces any existing property, including its stored value, with the accessor pair.
    if (Property *old = o->props.find(k))
        *old = p;
    else
        o->props.add(k, name, p);
}

bool Interpreter::hasOwn(const ObjectPtr &o, const QString &name)
{
    if (!o)
        return false;
    const QString k = key(name);
    // __proto__ counts as own only while the object still has that property.
    if (k == QLatin1String("__proto__"))
        return o->hasProtoProperty();
    // An array's length always counts as its own.
    if (o->kind == Kind::Array && k == QLatin1String("length"))
        return true;
    if (const Property *p = o->props.find(k); p && visible(p->attrs))
        return true;
    // Stage objects also own whatever getStage can answer, such as named children.
    if (o->display) {
        Value v;
        return getStage(o.get(), name, &v);
    }
    return false;
}

bool Interpreter::has(const ObjectPtr &o, const QString &name)
{
    if (!o)
        return false;
    const QString k = key(name);
    if (k == QLatin1String("__proto__"))
        return o->hasProtoProperty();
    int guard = 0;
    // The same checks as hasOwn, walked up the chain with the usual 256-link cap.
    for (Object *p = o.get(); p && guard < 256; p = p->proto.get(), ++guard) {
        if (p->kind == Kind::Array && k == QLatin1String("length"))
            return true;
        if (const Property *q = p->props.find(k); q && visible(q->attrs))
            return true;
        if (p->display) {
            Value v;
            if (getStage(p, name, &v))
                return true;
        }
    }
    return false;
}

bool Interpreter::remove(const ObjectPtr &o, const QString &name)
{
    if (!o)
        return false;
    const QString k = key(name);
    if (k == QLatin1String("__proto__")) {
        // Deleting __proto__ is refused when the object has no such property or it is DontDelete.
        // Otherwise the link is cleared and the deletion is remembered in protoDeleted.
        if (!o->hasProtoProperty() || (o->protoAttrs & Attr::DontDelete))
            return false;
        o->proto.reset();
        o->protoPrimitive = Value();
        o->protoDeleted = true;
        return true;
    }
    Property *p = o->props.find(k);
    // Hidden and DontDelete properties cannot be deleted; the return value tells the script
    // whether anything went.
    if (!p || !visible(p->attrs) || (p->attrs & Attr::DontDelete))
        return false;
    o->props.remove(k);
    return true;
}

QStringList Interpreter::enumerate(const ObjectPtr &o)
{
    QStringList out;
    QSet<QString> seen;
    int guard = 0;
    for (Object *p = o.get(); p && guard < 256; p = p->proto.get(), ++guard) {
        const auto &entries = p->props.entries();
        // Entries are read newest first, and deleted slots are skipped.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            // A name is marked as seen even when it is DontEnum or hidden, so it also hides a
            // same-named enumerable property further up the chain.
            if (!it->live || seen.contains(it->key))
                continue;
            seen.insert(it->key);
            if (!(it->prop.attrs & Attr::DontEnum) && visible(it->prop.attrs))
                out << it->name;
        }
        // Named children of a clip come after its own variables.
        if (p->display)
            if (Clip *c = p->display->asClip())
                for (auto it = c->children.rbegin(); it != c->children.rend(); ++it) {
                    const DisplayObject *ch = it->second.get();
                    if (ch->removed || ch->name.isEmpty() || !ch->isScriptVisible())
                        continue;
                    const QString k = key(ch->name);
                    if (seen.contains(k))
                        continue;
                    seen.insert(k);
                    out << ch->name;
                }
    }
    return out;
}

// ------------------------------------------------------------------ arrays

double Interpreter::lengthOf(const ObjectPtr &o)
{
    if (!o)
        return 0;
    if (o->kind == Kind::Array)
        return o->length;
    // A non-array reads its length property: NaN and infinities give 0, negatives give 0, and 3.7
    // gives 3.
    const double n = toNumber(get(o, QStringLiteral("length")));
    return std::isfinite(n) ? std::max(0.0, std::trunc(n)) : 0.0;
}

std::vector<Value> Interpreter::arrayItems(const ObjectPtr &o, size_t limit)
{
    std::vector<Value> out;
    if (!o)
        return out;
    // limit caps the count, and the reservation is capped at a million so a huge length does not
    // allocate up front.
    const double n = std::min(lengthOf(o), double(limit));
    out.reserve(size_t(std::min(n, 1e6)));
    for (size_t i = 0; double(i) < n; ++i) {
        // Every element spends one unit of the step budget; running out stops the script.
        if (budget-- <= 0)
            throw Abort();
        // Elements are read through get, so holes give undefined and getters or __resolve may run.
        out.push_back(get(o, QString::number(i)));
    }
    return out;
}

void Interpreter::setLength(const ObjectPtr &o, double length)
{
    // A non-array gets a plain property assignment instead.
    if (o->kind != Kind::Array) {
        set(o, QStringLiteral("length"), Value(length));
        return;
    }
    // Values are clamped to a whole count: NaN and -1 give 0, 2.9 gives 2, and anything huge gives
    // 4294967295.
    if (!std::isfinite(length) || length < 0)
        length = 0;
    length = std::min(std::trunc(length), 4294967295.0);
    if (length < o->length) {
        // Elements past the new end go.
        std::vector<QString> gone;
        // Keys are collected first and removed afterwards, so the table is not changed while it is
        // being read. DontDelete elements past the end survive.
        for (const auto &e : o->props.entries())
            if (e.live) {
                const int64_t i = arrayIndex(e.name);
                if (i >= 0 && double(i) >= length && !(e.prop.attrs & Attr::DontDelete))
                    gone.push_back(e.key);
            }
        for (const QString &k : gone)
            o->props.remove(k);
    }
    // Growing only raises the field; no elements are created.
    o->length = length;
}

// ------------------------------------------------------------------- calls

void Interpreter::throwValue(const Value &v)
{
    throw Thrown{v};
}

Value Interpreter::callFunction(const Value &fnValue, const Value &self, std::vector<Value> args, int depth, bool isConstruct)
{
    // Calling anything that is not a function gives undefined rather than an error.
    if (fnValue.type != Value::Obj || !fnValue.o->isFunction())
        return {};
    const ObjectPtr fn = fnValue.o;
    // Both the recursion limit and an exhausted budget stop the script with Abort rather than a
    // catchable throw.
    if (callDepth_ >= maxRecursion)
        throw Abort();
    if (budget <= 0)
        throw Abort();
    Args a{std::move(args), isConstruct, fn};
    ++callDepth_;
    // Restores the call depth on every exit, including exceptions.
    struct Nesting {
        int &d;
        ~Nesting() { --d; }
    } nesting{callDepth_};
    if (fn->script)
        return runFunction(fn, self, a, depth);
    // Under new, a function with a native construct hook uses it instead of its plain native.
    if (isConstruct && fn->construct && fn->construct->native)
        return fn->construct->native(*this, self, a);
    return fn->native(*this, self, a);
}

Value Interpreter::call(const Value &fn, const Value &self, std::vector<Value> args)
{
    // From the host: a throw or a stop ends this call only.
    try {
        // A throw from the script gives undefined. Abort propagates while an activation is running
        // so that the outer script stops too; at top level it is absorbed as well.
        return callFunction(fn, self, std::move(args));
    } catch (const Thrown &) {
        return {};
    } catch (const Abort &) {
        if (current_)
            throw;
        return {};
    }
}

Value Interpreter::callMethod(const ObjectPtr &obj, const QString &name, std::vector<Value> args)
{
    if (!obj)
        return {};
    const Value fn = get(obj, name);
    if (fn.type != Value::Obj || !fn.o->isFunction())
        return {};
    // The method runs with obj as this.
    return call(fn, Value(obj), std::move(args));
}

Value Interpreter::construct(const Value &ctor, std::vector<Value> args)
{
    if (ctor.type != Value::Obj || !ctor.o->isFunction())
        return {};
    const Value protoValue = get(ctor.o, QStringLiteral("prototype"));
    // A non-object prototype falls back to Object's prototype.
    ObjectPtr obj = newObject(protoValue.type == Value::Obj ? protoValue.o : objectProto_);
    // Every instance records its constructor in __constructor__; before version 6 it also gets its
    // own constructor property.
    define(obj, QStringLiteral("__constructor__"), ctor, Attr::DontEnum);
    if (version_ < 6)
        define(obj, QStringLiteral("constructor"), ctor, Attr::DontEnum);
    // Cleared before the call so that only this construction can set the refusal.
    constructionRefused_ = false;
    const Value r = callFunction(ctor, Value(obj), std::move(args), 1, true);
    // Native constructors may answer with an object of their own, or refuse.
    if (!ctor.o->script && r.type == Value::Obj)
        return r;
    if (!ctor.o->script && constructionRefused_) {
        constructionRefused_ = false;
        return {};
    }
    return Value(obj);
}

void Interpreter::callConstructorOn(const ObjectPtr &ctor, const ObjectPtr &obj)
{
    try {
        // Runs a constructor as if under new on an object that already exists, absorbing throws.
        // Abort still propagates while a script is running.
        callFunction(Value(ctor), Value(obj), {}, 1, true);
    } catch (const Thrown &) {
    } catch (const Abort &) {
        if (current_)
            throw;
    }
}

void Interpreter::notifyListeners(const QString &object, const QString &event, std::vector<Value> args)
{
    // The broadcaster is looked up by name on the global object. For example, ("Key", "onKeyDown")
    // calls Key.broadcastMessage("onKeyDown", ...args), and nothing happens if Key is not an
    // object.
    const Value owner = get(global_, object);
    if (owner.type != Value::Obj)
        return;
    callMethod(owner.o, QStringLiteral("broadcastMessage"), [&] {
        std::vector<Value> all{Value(event)};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }());
}

// -------------------------------------------------------------- the stage

ObjectPtr Interpreter::objectFor(DisplayObject *d)
{
    return d ? d->object() : nullptr;
}

DisplayObject *Interpreter::displayOf(const Value &v)
{
    return v.type == Value::Obj ? v.o->display : nullptr;
}

Clip *Interpreter::clipOf(const Value &v)
{
    DisplayObject *d = displayOf(v);
    return d ? d->asClip() : nullptr;
}

Clip *Interpreter::currentClip()
{
    if (current_)
        if (DisplayObject *d = current_->targetDisplay())
            if (Clip *c = d->asClip())
                return c;
    // With no running activation, or a target that is not a clip, the root clip is used.
    return &player_.root();
}

DisplayObject *Interpreter::resolveTarget(const QString &path, DisplayObject *from)
{
    if (!from)
        from = &player_.root();
    // The path is resolved relative to from, or to the root when from is null; paths that do not
    // reach a stage object give null.
    const ObjectPtr o = resolvePath(from->object(), path, Value(from->object()));
    return o ? o->display : nullptr;
}

// --------------------------------------------------------- native numbers

void Interpreter::numberNatives(const ObjectPtr &o, int category, const QString &names, int first)
{
    // The list is comma-separated and item i gets number first + i, so an empty item skips a
    // number: "a,,b" with first 0 numbers a as 0 and b as 2.
    const QStringList list = names.split(QLatin1Char(','));
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].isEmpty())
            continue;
        const Property *p = o->props.find(key(list[i]));
        // Only object-valued properties are registered, under the key (category << 16) | index.
        if (p && p->value.type == Value::Obj)
            natives_.insert((quint32(category) << 16) | quint32(first + i), p->value.o);
    }
}

ObjectPtr Interpreter::native(int category, int index)
{
    // Both parts must fit 16 bits, or the packed keys would collide.
    if (category < 0 || category > 0xFFFF || index < 0 || index > 0xFFFF)
        return nullptr;
    if (ObjectPtr f = natives_.value((quint32(category) << 16) | quint32(index)))
        return f;
    const auto it = nativeFallbacks_.constFind(category);
    if (it == nativeFallbacks_.constEnd())
        return nullptr;
    // An unnumbered slot in a category that has a fallback gets a new function, cached so later
    // lookups return the same object.
    ObjectPtr f = newFunction(*it);
    natives_.insert((quint32(category) << 16) | quint32(index), f);
    return f;
}

// ------------------------------------------------------------------ timers

int Interpreter::addTimer(Timer t)
{
    const int id = nextTimer_++;
    // The first firing is one interval after the interpreter's last known clock, not after the
    // host's current time.
    t.due = clock_ + t.every;
    timers_[id] = std::move(t);
    return id;
}

void Interpreter::clearTimer(int id)
{
    timers_.erase(id);
}

void Interpreter::runTimers(double nowMs)
{
    clock_ = nowMs;
    // By id, since a callback may set or clear timers.
    std::vector<int> ids;
    // Ids are snapshotted, so timers added by a callback wait for the next run and cleared ones
    // are skipped below.
    for (const auto &[id, t] : timers_)
        ids.push_back(id);
    for (int id : ids) {
        const auto it = timers_.find(id);
        if (it == timers_.end() || nowMs < it->second.due)
            continue;
        Timer &t = it->second;
        // An interval below 1 ms counts as 1 ms, so the advance below cannot divide by zero or
        // stall.
        const double every = std::max(t.every, 1.0);
        // due jumps to the first slot after now, and missed ticks collapse into one call. For
        // example, due 100, every 30 and now 170 give ceil(71 / 30) = 3, so due becomes 190.
        t.due += every * std::ceil((nowMs - t.due + 1) / every);
        // Copied before a one-shot timer is erased and before the callback can change the map.
        const Timer copy = t;
        if (t.once)
            timers_.erase(it);
        Value fn = copy.callee;
        // A method given by name is looked up anew on each firing; call absorbs anything the
        // callback throws.
        if (!copy.method.isEmpty() && copy.self.type == Value::Obj)
            fn = get(copy.self.o, copy.method);
        call(fn, copy.self, copy.args);
    }
}

// ---------------------------------------------------------------- garbage

size_t Interpreter::liveObjects() const
{
    size_t n = 0;
    // Walks the whole weak list, so the cost grows with the number of objects tracked since the
    // last prune.
    for (const auto &w : objects_)
        n += !w.expired();
    return n;
}

void Interpreter::collectGarbage()
{
    // Skipped while a script is running, because values held only by the running activation are
    // not among the roots marked here.
    if (current_)
        return;
    QSet<Object *> marked;
    std::vector<Object *> work;
    // The marked set keeps cycles from being visited twice; work is an explicit stack, so deep
    // graphs do not recurse.
    auto mark = [&](const ObjectPtr &o) {
        if (o && !marked.contains(o.get())) {
            marked.insert(o.get());
            work.push_back(o.get());
        }
    };
    auto markValue = [&](const Value &v) {
        if (v.type == Value::Obj)
            mark(v.o);
    };
    mark(global_);
    mark(objectProto_);
    mark(functionProto_);
    for (const ObjectPtr &p : protos_)
        mark(p);
    for (const ObjectPtr &p : natives_)
        mark(p);
    for (const Value &v : globalRegisters_)
        markValue(v);
    for (const auto &r : roots_)
        mark(r.first);
    for (const auto &[id, t] : timers_) {
        markValue(t.callee);
        markValue(t.self);
        for (const Value &v : t.args)
            markValue(v);
    }
    // The player contributes the script objects reachable from the stage.
    player_.visitScriptRoots([&](const ObjectPtr &o) { mark(o); });
    while (!work.empty()) {
        Object *o = work.back();
        work.pop_back();
        mark(o->proto);
        for (const auto &e : o->props.entries())
            if (e.live) {
                markValue(e.prop.value);
                mark(e.prop.getter);
                mark(e.prop.setter);
            }
        markValue(o->primitive);
        mark(o->construct);
        markValue(o->superThis);
        for (const ObjectPtr &i : o->interfaces)
            mark(i);
        if (o->watchers)
            for (const Watcher &w : *o->watchers) {
                markValue(w.callback);
                markValue(w.userData);
            }
        if (o->script) {
            // A closure keeps every scope object up its chain alive, along with its base clip.
            for (Scope *s = o->script->scope.get(); s; s = s->parent.get())
                mark(s->object);
            mark(o->script->baseClip);
        }
        if (o->host)
            o->host->visit([&](const ObjectPtr &x) { mark(x); });
        // A stage object's player-side references are marked too.
        if (o->display)
            player_.visitScriptObjectsOf(o->display, [&](const ObjectPtr &x) { mark(x); });
    }
    // What nothing reaches lets go of what it holds, which frees it.
    std::vector<ObjectPtr> garbage;
    // Strong pointers are taken first so that no garbage object is freed partway through the
    // release loop. Releasing cuts the cycles, and clearing the vector then frees whatever has no
    // other owner.
    for (const auto &w : objects_)
        if (ObjectPtr o = w.lock(); o && !marked.contains(o.get()))
            garbage.push_back(std::move(o));
    for (const ObjectPtr &o : garbage)
        release(*o);
    garbage.clear();
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](const auto &w) { return w.expired(); }), objects_.end());
    // Pruning here resets the doubling threshold that track uses.
    objectsPrunedAt_ = std::max<size_t>(objects_.size(), 4096);
}

} // namespace orv::flash::avm1
