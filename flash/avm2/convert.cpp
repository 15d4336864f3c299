// Conversions, comparisons and type tests as the language defines them.
#include "flash/avm2/builtins.h"

#include <cmath>

namespace orv::flash::avm2 {

// Undefined gives NaN and null gives 0. An object is reduced to a primitive with the number hint
// first, then converted by the same switch.
double Vm::toNumber(const Value &v)
{
    switch (v.type()) {
    case Value::Undefined:
        return std::nan("");
    case Value::Null:
        return 0;
    case Value::Bool:
        return v.asBool() ? 1 : 0;
    case Value::Int:
    case Value::Number:
        return v.asNumber();
    case Value::String:
        return stringToNumber(v.asString());
    case Value::Obj:
        return toNumber(toPrimitive(v, HintNumber));
    }
    return std::nan("");
}

// Ints print through QString::number. Other numbers go through numberToString, which keeps the int
// and double forms of a value consistent only if numberToString prints whole doubles without a
// fraction.
QString Vm::toString(const Value &v)
{
    switch (v.type()) {
    case Value::Undefined:
        return QStringLiteral("undefined");
    case Value::Null:
        return QStringLiteral("null");
    case Value::Bool:
        return v.asBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Value::Int:
        return QString::number(v.asInt());
    case Value::Number:
        return numberToString(v.asNumber());
    case Value::String:
        return v.asString();
    case Value::Obj:
        return toString(toPrimitive(v, HintString));
    }
    return QString();
}

// Primitives pass through unchanged. XML and XMLList always use their own toString, and an object
// result from it is flattened once more to a string.
Value Vm::toPrimitive(const Value &v, Hint hint)
{
    if (!v.isObject())
        return v;
    if (Class *c = v.asObject()->klass(); c && xmlClass && (c == xmlClass || c == xmlListClass)) {
        const Value r = callMethod(v, QStringLiteral("toString"));
        return r.isObject() ? Value(toString(r)) : r;
    }
    // With no hint, Date prefers toString and everything else prefers valueOf. The first method
    // that exists, is callable and returns a non-object wins. If neither does, TypeError 1050 is
    // thrown.
    if (hint == NoHint)
        hint = v.asObject()->klass() == dateClass && dateClass ? HintString : HintNumber;
    const char *order[2] = {"valueOf", "toString"};
    if (hint == HintString)
        std::swap(order[0], order[1]);
    for (const char *m : order) {
        const Name n = Name::publicName(QLatin1String(m));
        const Value fn = getProperty(v, n);
        if (Object *f = fn.asObject(); f && f->isCallable()) {
            const Value r = f->call(*this, v, Args());
            if (!r.isObject())
                return r;
        }
    }
    throwError(QStringLiteral("TypeError"), 1050, {v.asObject()->className()});
}

// Ints are returned as they are. Anything else goes through toNumber and wraps modulo 2^32.
int32_t Vm::toInt32(const Value &v)
{
    if (v.isInt())
        return v.asInt();
    return doubleToInt32(toNumber(v));
}

// An int is reinterpreted bit for bit, so -1 becomes 4294967295.
uint32_t Vm::toUint32(const Value &v)
{
    if (v.isInt())
        return uint32_t(v.asInt());
    return doubleToUint32(toNumber(v));
}

// This does not wrap primitives: it only rejects null and undefined, and returns every other value
// unchanged.
Value Vm::toObject(const Value &v)
{
    if (v.isNullish())
        throwNullAccess(v);
    return v;
}

bool Vm::strictEquals(const Value &a, const Value &b)
{
    // Int and Number are compared by value, so 1 === 1.0 holds, while NaN never equals anything,
    // itself included.
    if (a.isNumeric() && b.isNumeric())
        return a.asNumber() == b.asNumber();
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Value::Undefined:
    case Value::Null:
        return true;
    case Value::Bool:
        return a.asBool() == b.asBool();
    case Value::String:
        return a.asString() == b.asString();
    case Value::Obj: {
        Object *x = a.asObject(), *y = b.asObject();
        if (x == y)
            return true;
        // The same method of the same object, read twice.
        auto *f = dynamic_cast<FunctionObject *>(x);
        auto *g = dynamic_cast<FunctionObject *>(y);
        if (f && g && f->bound && g->bound && f->method == g->method && strictEquals(f->boundThis, g->boundThis))
            return true;
        auto *nx = dynamic_cast<NamespaceObject *>(x);
        auto *ny = dynamic_cast<NamespaceObject *>(y);
        if (nx && ny)
            return nx->uri() == ny->uri();
        auto *qx = dynamic_cast<QNameObject *>(x);
        auto *qy = dynamic_cast<QNameObject *>(y);
        if (qx && qy)
            return qx->local == qy->local && qx->uri == qy->uri && qx->anyUri == qy->anyUri;
        return false;
    }
    default:
        return false;
    }
}

bool Vm::looseEquals(const Value &a, const Value &b)
{
    // Two values of the same non-object type are compared strictly. Null and undefined equal each
    // other and nothing else.
    if (a.isNumeric() && b.isNumeric())
        return a.asNumber() == b.asNumber();
    if (a.type() == b.type() && a.type() != Value::Obj)
        return strictEquals(a, b);
    if (a.isNullish() || b.isNullish())
        return a.isNullish() && b.isNullish();
    if (a.isObject() && b.isObject()) {
        if (strictEquals(a, b))
            return true;
        // XML compares by content.
        Class *ca = a.asObject()->klass(), *cb = b.asObject()->klass();
        if (xmlClass && (ca == xmlClass || ca == xmlListClass || cb == xmlClass || cb == xmlListClass))
            return callMethod(a, QStringLiteral("$equals"), Args(const_cast<Value *>(&b), 1)).asBool();
        return false;
    }
    // One object and one primitive: XML compares through its $equals method. Any other object is
    // reduced with toPrimitive under no hint, and the comparison is retried against the primitive.
    if (a.isObject() || b.isObject()) {
        const Value &o = a.isObject() ? a : b;
        const Value &p = a.isObject() ? b : a;
        Class *c = o.asObject()->klass();
        if (xmlClass && (c == xmlClass || c == xmlListClass))
            return callMethod(o, QStringLiteral("$equals"), Args(const_cast<Value *>(&p), 1)).asBool();
        return looseEquals(toPrimitive(o), p);
    }
    if (a.isBool() || b.isBool())
        return toNumber(a) == toNumber(b);
    // A number and a string.
    return toNumber(a) == toNumber(b);
}

// Returns 1 for less, 0 for not less, and -1 when either side is NaN, so callers can tell an
// undefined comparison apart from false. Two strings compare by UTF-16 code units.
int Vm::lessThan(const Value &a, const Value &b)
{
    if (a.isInt() && b.isInt())
        return a.asInt() < b.asInt() ? 1 : 0;
    const Value x = toPrimitive(a, HintNumber), y = toPrimitive(b, HintNumber);
    if (x.isString() && y.isString())
        return x.asString() < y.asString() ? 1 : 0;
    const double p = toNumber(x), q = toNumber(y);
    if (std::isnan(p) || std::isnan(q))
        return -1;
    return p < q ? 1 : 0;
}

Value Vm::add(const Value &a, const Value &b)
{
    // Two ints are summed as doubles, so 2147483647 + 1 gives 2147483648 instead of wrapping.
    if (a.isInt() && b.isInt())
        return Value::fromDouble(double(a.asInt()) + double(b.asInt()));
    if (a.isNumeric() && b.isNumeric())
        return Value(a.asNumber() + b.asNumber());
    if (a.isString() && b.isString()) {
        // Joining is refused with Error 1000 once the result would exceed 67108864 (1 << 26)
        // characters. The same cap applies to the mixed-type join below.
        if (a.stringLength() + b.stringLength() > (1 << 26))
            throwError(QStringLiteral("Error"), 1000);
        return Value::concat(a, b);
    }
    // XML plus XML or XMLList is delegated to $concat, which builds a list instead of a string.
    if (a.isObject() && b.isObject() && xmlClass) {
        Class *ca = a.asObject()->klass(), *cb = b.asObject()->klass();
        if ((ca == xmlClass || ca == xmlListClass) && (cb == xmlClass || cb == xmlListClass)) {
            Value arg = b;
            return callMethod(a, QStringLiteral("$concat"), Args(&arg, 1));
        }
    }
    // After both sides are reduced, a string on either side makes the result a string join.
    // Otherwise both sides are added as numbers.
    const Value x = toPrimitive(a), y = toPrimitive(b);
    if (x.isString() || y.isString()) {
        const Value s = x.isString() ? x : Value(toString(x)), t = y.isString() ? y : Value(toString(y));
        if (s.stringLength() + t.stringLength() > (1 << 26))
            throwError(QStringLiteral("Error"), 1000);
        return Value::concat(s, t);
    }
    return Value(toNumber(x) + toNumber(y));
}

QString Vm::typeOf(const Value &v)
{
    if (Object *o = v.asObject()) {
        // Classes are callable too, but they report "object" here; only other callables report
        // "function".
        if (o->isCallable() && !dynamic_cast<Class *>(o))
            return QStringLiteral("function");
        Class *c = o->klass();
        if (c && xmlClass && (c == xmlClass || c == xmlListClass))
            return QStringLiteral("xml");
        return QStringLiteral("object");
    }
    return typeOfPrimitive(v);
}

Class *Vm::classOf(const Value &v)
{
    switch (v.type()) {
    case Value::Bool:
        return booleanClass;
    case Value::Int:
        return intClass;
    // A double counts as int when it is whole, within 32-bit range and not negative zero. So 3.0
    // gives int, while 2147483648.0 and -0.0 give Number.
    case Value::Number: {
        const double d = v.asNumber();
        if (d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0 && !(d == 0 && std::signbit(d)))
            return intClass;
        return numberClass;
    }
    case Value::String:
        return stringClass;
    case Value::Obj:
        return v.asObject()->klass() ? v.asObject()->klass() : objectClass;
    default:
        // Undefined and null fall back to the void class when it exists, else to Object.
        return voidClass ? voidClass : objectClass;
    }
}

bool Vm::isType(const Value &v, Class *cls)
{
    if (!cls)
        return true;
    // For Object, any value except null and undefined matches.
    if (cls == objectClass)
        return !v.isNullish();
    // For int and uint, numbers match when they are whole and in range. For uint, int -1 fails,
    // while 4294967295.0 passes.
    if (cls == intClass || cls == uintClass) {
        if (!v.isNumeric())
            return false;
        if (v.isInt())
            return cls == intClass || v.asInt() >= 0;
        const double d = v.asNumber();
        if (d != std::trunc(d))
            return false;
        return cls == intClass ? d >= -2147483648.0 && d <= 2147483647.0 : d >= 0 && d <= 4294967295.0;
    }
    if (cls == numberClass)
        return v.isNumeric();
    if (cls == stringClass)
        return v.isString();
    if (cls == booleanClass)
        return v.isBool();
    Object *o = v.asObject();
    if (!o)
        return false;
    Class *c = o->klass();
    if (!c)
        return false;
    // Interfaces are checked through the implemented list, other classes through the base chain.
    // Primitives never reach this point for these classes.
    if (cls->isInterface)
        return c->implements(cls);
    return c->isSubclassOf(cls);
}

bool Vm::instanceOf(const Value &v, const Value &cls)
{
    Object *c = cls.asObject();
    // A right-hand side that is not callable throws TypeError 1040. A Class supplies its prototype
    // directly, and any other function has its "prototype" property read.
    if (!c || !c->isCallable())
        throwError(QStringLiteral("TypeError"), 1040);
    Value proto;
    if (auto *k = dynamic_cast<Class *>(c))
        proto = Value(k->prototype.get());
    else
        proto = get(cls, QStringLiteral("prototype"));
    Object *p = proto.asObject();
    if (!p)
        return false;
    Object *start = nullptr;
    // Primitives start from their class's prototype, so 5 instanceof Number can hold. Null and
    // undefined start nowhere and give false.
    if (Object *o = v.asObject())
        start = o->proto.get();
    else if (!v.isNullish())
        start = classOf(v)->prototype.get();
    // The walk stops after 1000 links, so a cyclic prototype chain ends the search instead of
    // looping.
    int guard = 0;
    for (Object *q = start; q && guard < 1000; q = q->proto.get(), ++guard)
        if (q == p)
            return true;
    return false;
}

QString Vm::describeForError(const Value &v)
{
    switch (v.type()) {
    case Value::String:
        return QLatin1Char('"') + v.asString() + QLatin1Char('"');
    case Value::Obj: {
        Object *o = v.asObject();
        // Classes print as their qualified name with "$". Closures print as MethodClosure, other
        // functions as Function, and namespaces as their URI.
        if (auto *c = dynamic_cast<Class *>(o))
            return c->qualifiedName() + QLatin1Char('$');
        if (auto *f = dynamic_cast<FunctionObject *>(o))
            return f->bound ? QStringLiteral("MethodClosure") : QStringLiteral("Function");
        if (auto *n = dynamic_cast<NamespaceObject *>(o))
            return n->uri();
        QString cls = o->klass() ? o->klass()->qualifiedName() : QStringLiteral("Object");
        // Other objects print as the class name, "@", and the low 28 bits of the address in hex.
        return cls + QLatin1Char('@') + QString::number(quintptr(o) & 0xFFFFFFF, 16);
    }
    default:
        return toString(v);
    }
}

// A null class means untyped, so the value passes unchanged. Numeric and Boolean targets always
// convert and never throw.
Value Vm::coerce(const Value &v, Class *cls)
{
    if (!cls)
        return v;
    if (cls == intClass)
        return Value(toInt32(v));
    if (cls == uintClass)
        return Value(toUint32(v));
    if (cls == numberClass)
        return v.isNumeric() ? v : Value(toNumber(v));
    if (cls == booleanClass)
        return Value(toBoolean(v));
    // For String, null and undefined both become null rather than the text "null".
    if (cls == stringClass)
        return v.isNullish() ? Value::null() : v.isString() ? v : Value(toString(v));
    if (cls == objectClass)
        return v.isUndefined() ? Value::null() : v;
    // For any other class, null and undefined become null. A non-null value must already be of the
    // type, else TypeError 1034 is thrown.
    if (v.isNullish())
        return Value::null();
    if (isType(v, cls))
        return v;
    throwError(QStringLiteral("TypeError"), 1034, {describeForError(v), cls->dottedName()});
}

Class *Vm::resolveTypeName(const AbcFile &abc, uint32_t multiname)
{
    if (multiname == 0 || multiname >= abc.multinames.size())
        return nullptr;
    const AbcMultiname &m = abc.multinames[multiname];
    // A parameterised name: only Vector with exactly one parameter becomes a specialised vector
    // type, and any other base is returned as it stands.
    if (m.kind == 0x1D) {
        Class *base = resolveTypeName(abc, m.base);
        if (base && base == vectorClass && m.params.size() == 1)
            return vectorType(resolveTypeName(abc, m.params[0]));
        return base;
    }
    // The class table is tried first, by namespace or by each namespace of the set in order. The
    // global definition lookup comes only after that.
    if (m.ns) {
        if (Class *c = classesByName.value({quintptr(m.ns), m.name}))
            return c;
    } else if (m.set && m.set < abc.nsSets.size()) {
        for (Ns ns : abc.nsSets[m.set])
            if (Class *c = classesByName.value({quintptr(ns), m.name}))
                return c;
    }
    Name n;
    n.local = m.name;
    n.ns = m.ns;
    if (m.set < abc.nsSets.size() && m.set)
        n.set = &abc.nsSets[m.set];
    Object *holder = findDefinition(n);
    if (!holder)
        return nullptr;
    // An error raised while reading the definition counts as an unknown type instead of
    // propagating.
    try {
        return getProperty(Value(holder), n).as<Class>();
    } catch (const ScriptError &) {
        return nullptr;
    }
}

// Only a successful lookup is cached, so a type not yet defined is looked up again on a later
// call.
Class *Vm::resolveType(TypeRef &t)
{
    if (t.resolved)
        return t.cls;
    if (t.name.isEmpty() && !t.abc)
        return nullptr;
    Class *c = t.abc ? resolveTypeName(*t.abc, t.multiname) : classByName(t.name);
    if (c) {
        t.cls = c;
        t.resolved = true;
    }
    return c;
}

// An untyped reference, or one whose class cannot be found, leaves the value unchanged.
Value Vm::coerce(const Value &v, TypeRef &t)
{
    if (t.any())
        return v;
    Class *c = resolveType(t);
    return c ? coerce(v, c) : v;
}

} // namespace orv::flash::avm2
