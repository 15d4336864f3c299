// Vector.<T>: typed, dense, optionally fixed in length.
#include "flash/avm2/builtins.h"

#include <cmath>

namespace orv::flash::avm2 {

namespace {

// The value given to new slots by the constructor and the length setter, and returned by pop and
// shift on an empty vector. A null element class (a Vector of anything) gives a default Value, int
// and uint give 0, Number 0.0, Boolean false, and every other class null.
Value elementDefault(Vm &vm, Class *t)
{
    if (!t)
        return Value();
    if (t == vm.intClass || t == vm.uintClass)
        return Value(0);
    if (t == vm.numberClass)
        return Value(0.0);
    if (t == vm.booleanClass)
        return Value(false);
    return Value::null();
}

// A name that reads as a number is an index, valid or not.
bool numericName(const Name &n, double *out)
{
    if (n.hasKey && n.key.isNumeric()) {
        *out = n.key.asNumber();
        return true;
    }
    if (n.local.isEmpty())
        return false;
    bool ok = false;
    const double d = n.local.toDouble(&ok);
    if (ok)
        *out = d;
    return ok;
}

[[noreturn]] void outOfRange(Vm &vm, double i, size_t size)
{
    // RangeError 1125 reports the bad index and the current length, both as text.
    vm.throwError(QStringLiteral("RangeError"), 1125, {numberToString(i), QString::number(size)});
}

VectorObject *thisVector(Vm &vm, const Value &self, const char *method)
{
    auto *v = self.as<VectorObject>();
    if (!v)
        incompatible(vm, method);
    return v;
}

// Called by push, pop, shift, unshift, insertAt, removeAt and the length setter before they change
// anything, so a fixed vector refuses these even when nothing would actually change.
void checkGrow(Vm &vm, VectorObject *v)
{
    if (v->fixed)
        vm.throwError(QStringLiteral("RangeError"), 1126);
}

Ref<VectorObject> newVector(Vm &vm, Class *cls, std::vector<Value> items = {})
{
    // The static_cast relies on cls allocating a VectorObject; the given items are moved in.
    Ref<Object> o = vm.allocate(cls);
    auto *v = static_cast<VectorObject *>(o.get());
    v->items = std::move(items);
    return Ref<VectorObject>(v);
}


// kind selects the behaviour: 0 forEach, 1 map, 2 filter, 3 some, 4 every. The callback gets the
// item, its index and the vector, with a[1] as its this. The size is re-read on every pass, so
// changes the callback makes to the vector's length affect the loop.
Value iterate(Vm &vm, const Value &self, Args a, int kind, const char *name)
{
    VectorObject *v = thisVector(vm, self, name);
    const Value fn = a[0];
    // A non-callable first argument throws TypeError 1034.
    if (!fn.isObject() || !fn.asObject()->isCallable())
        vm.throwError(QStringLiteral("TypeError"), 1034, {vm.describeForError(fn), QStringLiteral("Function")});
    std::vector<Value> out;
    for (size_t i = 0; i < v->items.size(); ++i) {
        const Value item = v->items[i];
        Value args[3] = {item, Value(uint32_t(i)), self};
        const Value r = vm.call(fn, a[1], Args(args, 3));
        if (kind == 1)
            out.push_back(vm.coerce(r, v->type()));
        else if (kind == 2 && toBoolean(r))
            out.push_back(item);
        else if (kind == 3 && toBoolean(r))
            return Value(true);
        else if (kind == 4 && !toBoolean(r))
            return Value(false);
    }
    if (kind == 1 || kind == 2)
        return Value(newVector(vm, v->klass(), std::move(out)));
    // some gives true at the first truthy result and false otherwise; every gives false at the
    // first falsy one and true otherwise; forEach gives a default Value.
    return kind == 3 ? Value(false) : kind == 4 ? Value(true) : Value();
}

QString join(Vm &vm, VectorObject *v, const QString &sep)
{
    QString out;
    for (size_t i = 0; i < v->items.size(); ++i) {
        if (i)
            out += sep;
        // Null and undefined items contribute nothing, but their separators remain, so [a, null,
        // b] joins to "a,,b". The text is capped at 2^27 code units.
        if (!v->items[i].isNullish())
            out += vm.toString(v->items[i]);
        if (out.size() > (1 << 27))
            vm.throwError(QStringLiteral("Error"), 1000);
    }
    return out;
}

void installVector(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("__AS3__.vec::Vector"));
    b.instances<VectorObject>().final().sealed();
    vm.vectorClass = b.cls();
    b.ctor([](Vm &vm, const Value &self, Args a) {
        auto *v = self.as<VectorObject>();
        // The constructor does nothing unless self is a VectorObject.
        if (!v)
            return Value();
        const double n = argNumber(vm, a, 0, 0);
        // Negative, fractional and NaN lengths (NaN != NaN) throw RangeError 1005. Lengths above
        // 2^26 throw Error 1000. For example, new Vector.<int>(3) holds 0, 0, 0.
        if (n < 0 || n != std::trunc(n) || n > 4294967295.0)
            vm.throwError(QStringLiteral("RangeError"), 1005, {numberToString(n)});
        if (n > double(1 << 26))
            vm.throwError(QStringLiteral("Error"), 1000);
        v->items.assign(size_t(n), elementDefault(vm, v->type()));
        v->fixed = argBool(a, 1, false);
        return Value();
    }, 2);
    b.call([](Vm &vm, Class *cls, Args a) {
        // Calling the class as a function converts exactly one Array or Vector into a new vector
        // of cls, coercing every item to its element type; a new vector is built even when the
        // argument already has that type.
        if (a.size() != 1)
            vm.throwError(QStringLiteral("ArgumentError"), 1112, {QString::number(a.size())});
        if (!a[0].as<ArrayObject>() && !a[0].as<VectorObject>())
            vm.throwError(QStringLiteral("TypeError"), 1034, {vm.describeForError(a[0]), cls->dottedName()});
        std::vector<Value> items = arrayItems(vm, a[0]);
        for (Value &x : items)
            x = vm.coerce(x, cls->vectorOf);
        return Value(newVector(vm, cls, std::move(items)));
    });
    b.property(QStringLiteral("length"), [](Vm &vm, const Value &self, Args) {
        return Value(uint32_t(thisAs<VectorObject>(vm, self, "Vector")->items.size()));
    }, [](Vm &vm, const Value &self, Args a) {
        auto *v = thisAs<VectorObject>(vm, self, "Vector");
        // checkGrow runs first, so a fixed vector throws even when the new length equals the old
        // one. Lengths up to 2^26 inclusive are allowed here, and new slots get the element
        // default.
        checkGrow(vm, v);
        const double n = vm.toNumber(a[0]);
        if (n < 0 || n != std::trunc(n) || n > double(1 << 26))
            vm.throwError(QStringLiteral("RangeError"), 1005, {numberToString(n)});
        v->items.resize(size_t(n), elementDefault(vm, v->type()));
        return Value();
    });
    b.property(QStringLiteral("fixed"), [](Vm &vm, const Value &self, Args) {
        return Value(thisAs<VectorObject>(vm, self, "Vector")->fixed);
    }, [](Vm &vm, const Value &self, Args a) {
        thisAs<VectorObject>(vm, self, "Vector")->fixed = toBoolean(a[0]);
        return Value();
    });
    b.proto(QStringLiteral("toString"), [](Vm &vm, const Value &self, Args) {
        return Value(join(vm, thisVector(vm, self, "Vector.prototype.toString"), QStringLiteral(",")));
    });
    b.proto(QStringLiteral("toLocaleString"), [](Vm &vm, const Value &self, Args) {
        VectorObject *v = thisVector(vm, self, "Vector.prototype.toLocaleString");
        QStringList parts;
        for (const Value &x : v->items)
            parts << (x.isNullish() ? QString() : vm.toString(vm.callMethod(x, QStringLiteral("toLocaleString"))));
        return Value(parts.join(QLatin1Char(',')));
    });
    b.proto(QStringLiteral("join"), [](Vm &vm, const Value &self, Args a) {
        return Value(join(vm, thisVector(vm, self, "Vector.prototype.join"), argString(vm, a, 0, QStringLiteral(","))));
    }, 1);
    b.proto(QStringLiteral("push"), [](Vm &vm, const Value &self, Args a) {
        VectorObject *v = thisVector(vm, self, "Vector.prototype.push");
        checkGrow(vm, v);
        for (const Value &x : a)
            v->items.push_back(vm.coerce(x, v->type()));
        return Value(uint32_t(v->items.size()));
    }, 1);
    b.proto(QStringLiteral("pop"), [](Vm &vm, const Value &self, Args) {
        VectorObject *v = thisVector(vm, self, "Vector.prototype.pop");
        // checkGrow runs before the empty check, so pop on an empty fixed vector throws rather
        // than returning the default.
        checkGrow(vm, v);
        if (v->items.empty())
            return elementDefault(vm, v->type());
        Value last = v->items.back();
        v->items.pop_back();
        return last;
    });
    b.proto(QStringLiteral("shift"), [](Vm &vm, const Value &self, Args) {
        VectorObject *v = thisVector(vm, self, "Vector.prototype.shift");
        checkGrow(vm, v);
        if (v->items.empty())
            return elementDefault(vm, v->type());
        Value first = v->items.front();
        v->items.erase(v->items.begin());
        return first;
    });
    b.proto(QStringLiteral("unshift"), [](Vm &vm, const Value &self, Args a) {
        VectorObject *v = thisVector(vm, self, "Vector.prototype.unshift");
        checkGrow(vm, v);
        std::vector<Value> front;
        for (const Value &x : a)
            front.push_back(vm.coerce(x, v->type()));
        // All new items are coerced first and then inserted in one step, keeping their argument
        // order at the front.
        v->items.insert(v->items.begin(), front.begin(), front.end());
        return Value(uint32_t(v->items.size()));
    }, 1);
    b.proto(QStringLiteral("insertAt"), [](Vm &vm, const Value &self, Args a) {
        VectorObject *v = thisVector(vm, self, "Vector.prototype.insertAt");
        checkGrow(vm, v);
        const uint32_t at = relativeIndex(vm, a, 0, 0, v->items.size());
        // The value is coerced to the element type before it is inserted at the position
        // relativeIndex gives.
        v->items.insert(v->items.begin() + at, vm.coerce(a[1], v->type()));
        return Value();
    }, 2);
    b.proto(QStringLiteral("removeAt"), [](Vm &vm, const Value &self, Args a) {
        VectorObject *v = thisVector(vm, self, "Vector.prototype.removeAt");
        checkGrow(vm, v);
        const double d = argNumber(vm, a, 0, 0);
        // Negative indexes count from the end: with size 4, -1 removes index 3. -5 gives -1, and
        // NaN also fails the check; both report the original argument. A fraction such as 1.5
        // removes index 1.
        const double at = d < 0 ? d + double(v->items.size()) : d;
        if (!(at >= 0 && at < double(v->items.size())))
            outOfRange(vm, d, v->items.size());
        Value out = v->items[size_t(at)];
        v->items.erase(v->items.begin() + qsizetype(at));
        return out;
    }, 1);
    b.proto(QStringLiteral("reverse"), [](Vm &vm, const Value &self, Args) {
        VectorObject *v = thisVector(vm, self, "Vector.prototype.reverse");
        // Reversing changes no length, so it is allowed on fixed vectors and returns the same
        // vector.
        std::reverse(v->items.begin(), v->items.end());
        return self;
    });
    b.proto(QStringLiteral("concat"), [](Vm &vm, const Value &self, Args a) {
        VectorObject *v = thisVector(vm, self, "Vector.prototype.concat");
        std::vector<Value> out = v->items;
        for (const Value &x : a) {
            // Every argument must be a Vector of any element type; its items are coerced to this
            // vector's type.
            auto *o = x.as<VectorObject>();
            if (!o)
                vm.throwError(QStringLiteral("TypeError"), 1034, {vm.describeForError(x), v->klass()->dottedName()});
            for (const Value &item : o->items)
                out.push_back(vm.coerce(item, v->type()));
        }
        return Value(newVector(vm, v->klass(), std::move(out)));
    }, 1);
    b.proto(QStringLiteral("slice"), [](Vm &vm, const Value &self, Args a) {
        VectorObject *v = thisVector(vm, self, "Vector.prototype.slice");
        const uint32_t start = relativeIndex(vm, a, 0, 0, v->items.size()), end = relativeIndex(vm, a, 1, 2147483647.0, v->items.size());
        std::vector<Value> out;
        // The loop copies indexes start up to end - 1 into a new vector of the same class; it is
        // empty when start >= end.
        for (uint32_t i = start; i < end; ++i)
            out.push_back(v->items[i]);
        return Value(newVector(vm, v->klass(), std::move(out)));
    }, 2);
    b.proto(QStringLiteral("splice"), [](Vm &vm, const Value &self, Args a) {
        VectorObject *v = thisVector(vm, self, "Vector.prototype.splice");
        const uint32_t start = relativeIndex(vm, a, 0, 0, v->items.size());
        // A missing count removes everything after start; NaN or a negative count removes nothing,
        // and any count is capped at the items remaining. With size 5, splice(1, 10, x) removes 4
        // items and leaves length 2.
        double count = a.size() > 1 ? vm.toNumber(a[1]) : double(v->items.size() - start);
        if (std::isnan(count) || count < 0)
            count = 0;
        const uint32_t n = uint32_t(std::min(count, double(v->items.size() - start)));
        // The reference lets splice change even a fixed Vector's length.
        std::vector<Value> removed(v->items.begin() + start, v->items.begin() + start + n);
        v->items.erase(v->items.begin() + start, v->items.begin() + start + n);
        std::vector<Value> added;
        for (int i = 2; i < a.size(); ++i)
            added.push_back(vm.coerce(a[i], v->type()));
        v->items.insert(v->items.begin() + start, added.begin(), added.end());
        return Value(newVector(vm, v->klass(), std::move(removed)));
    }, 2);
    b.proto(QStringLiteral("indexOf"), [](Vm &vm, const Value &self, Args a) {
        VectorObject *v = thisVector(vm, self, "Vector.prototype.indexOf");
        // Matching uses strictEquals, starting at the position relativeIndex gives for the second
        // argument.
        for (uint32_t i = relativeIndex(vm, a, 1, 0, v->items.size()); i < v->items.size(); ++i)
            if (vm.strictEquals(v->items[i], a[0]))
                return Value(int32_t(i));
        return Value(-1);
    }, 1);
    b.proto(QStringLiteral("lastIndexOf"), [](Vm &vm, const Value &self, Args a) {
        VectorObject *v = thisVector(vm, self, "Vector.prototype.lastIndexOf");
        double from = argNumber(vm, a, 1, 2147483647.0);
        // A negative start counts back from the end. The walk begins at the smaller of from and
        // size - 1, so with size 3 and from -1 it starts at 2. An empty vector starts at -1 and
        // returns -1 at once.
        if (from < 0)
            from += double(v->items.size());
        for (double i = std::min(from, double(v->items.size()) - 1); i >= 0; --i)
            if (vm.strictEquals(v->items[size_t(i)], a[0]))
                return Value::fromDouble(i);
        return Value(-1);
    }, 1);
    b.proto(QStringLiteral("forEach"), [](Vm &vm, const Value &self, Args a) { return iterate(vm, self, a, 0, "Vector.prototype.forEach"); }, 1);
    b.proto(QStringLiteral("map"), [](Vm &vm, const Value &self, Args a) { return iterate(vm, self, a, 1, "Vector.prototype.map"); }, 1);
    b.proto(QStringLiteral("filter"), [](Vm &vm, const Value &self, Args a) { return iterate(vm, self, a, 2, "Vector.prototype.filter"); }, 1);
    b.proto(QStringLiteral("some"), [](Vm &vm, const Value &self, Args a) { return iterate(vm, self, a, 3, "Vector.prototype.some"); }, 1);
    b.proto(QStringLiteral("every"), [](Vm &vm, const Value &self, Args a) { return iterate(vm, self, a, 4, "Vector.prototype.every"); }, 1);
    b.proto(QStringLiteral("sort"), [](Vm &vm, const Value &self, Args a) {
        VectorObject *v = thisVector(vm, self, "Vector.prototype.sort");
        // A callable first argument serves as the comparator, and only the sign of its numeric
        // result is used.
        if (a[0].isObject() && a[0].asObject()->isCallable()) {
            const Value fn = a[0];
            stableSort(vm, v->items, [&vm, fn](const Value &x, const Value &y) {
                Value args[2] = {x, y};
                const double r = vm.toNumber(vm.call(fn, Value::null(), Args(args, 2)));
                return r < 0 ? -1 : r > 0 ? 1 : 0;
            });
            return self;
        }
        // Otherwise the argument is read as flags: 16 compares as numbers, 1 compares text in
        // lower case, and 2 reverses the order.
        const int flags = argInt(vm, a, 0, 0);
        stableSort(vm, v->items, [&vm, flags](const Value &x, const Value &y) {
            int r;
            if (flags & 16) {
                const double p = vm.toNumber(x), q = vm.toNumber(y);
                r = p < q ? -1 : p > q ? 1 : 0;
            } else {
                QString s = vm.toString(x), t = vm.toString(y);
                if (flags & 1) {
                    s = s.toLower();
                    t = t.toLower();
                }
                r = s < t ? -1 : s > t ? 1 : 0;
            }
            return (flags & 2) ? -r : r;
        });
        return self;
    }, 1);
    b.done();
    // The generic vector's class is the Vector of anything; the typed ones
    // answer to their old names too.
    vm.defineGlobal(QStringLiteral("__AS3__.vec::Vector$object"), Value(vm.vectorType(nullptr)));
    vm.defineGlobal(QStringLiteral("__AS3__.vec::Vector$int"), Value(vm.vectorType(vm.intClass)));
    vm.defineGlobal(QStringLiteral("__AS3__.vec::Vector$uint"), Value(vm.vectorType(vm.uintClass)));
    vm.defineGlobal(QStringLiteral("__AS3__.vec::Vector$double"), Value(vm.vectorType(vm.numberClass)));
}

} // namespace

bool VectorObject::indexGet(Vm &vm, uint32_t i, Value &out)
{
    // Reading at or past the end throws and never grows the vector.
    if (i >= items.size())
        outOfRange(vm, double(i), items.size());
    out = items[i];
    return true;
}

bool VectorObject::indexSet(Vm &vm, uint32_t i, const Value &v)
{
    // An existing slot is overwritten with the coerced value. Writing exactly at the length
    // appends one item unless the vector is fixed; anything else throws. With length 3, v[3] = x
    // grows it to 4, while v[5] = x throws.
    if (i < items.size()) {
        items[i] = vm.coerce(v, type());
        return true;
    }
    if (i == items.size() && !fixed) {
        items.push_back(vm.coerce(v, type()));
        return true;
    }
    outOfRange(vm, double(i), items.size());
}

bool VectorObject::getDynamic(Vm &vm, const Name &n, Value &out)
{
    double d;
    // Only public, non-attribute names that read as numbers take the index path. Whole numbers
    // from 0 below 2^32 - 1 are used as indexes; any other numeric name throws instead of falling
    // back to ordinary properties.
    if (!n.attr && n.hasPublic() && numericName(n, &d)) {
        if (d >= 0 && d == std::trunc(d) && d < 4294967295.0)
            return indexGet(vm, uint32_t(d), out);
        outOfRange(vm, d, items.size());
    }
    return Object::getDynamic(vm, n, out);
}

bool VectorObject::setDynamic(Vm &vm, const Name &n, const Value &v)
{
    double d;
    if (!n.attr && n.hasPublic() && numericName(n, &d)) {
        if (d >= 0 && d == std::trunc(d) && d < 4294967295.0)
            return indexSet(vm, uint32_t(d), v);
        outOfRange(vm, d, items.size());
    }
    return Object::setDynamic(vm, n, v);
}

bool VectorObject::hasDynamic(Vm &vm, const Name &n)
{
    double d;
    if (!n.attr && n.hasPublic() && numericName(n, &d))
        return d >= 0 && d < double(items.size()) && d == std::trunc(d);
    return Object::hasDynamic(vm, n);
}

bool VectorObject::deleteDynamic(Vm &vm, const Name &n)
{
    double d;
    // Elements can never be deleted; numeric names always give false.
    if (!n.attr && n.hasPublic() && numericName(n, &d))
        return false;
    return Object::deleteDynamic(vm, n);
}

int VectorObject::nextIndex(Vm &, int index)
{
    // Enumeration starts from 0. Each step returns the next index while it stays within the size,
    // and 0 ends the loop, so size 2 runs 0, 1, 2 and then 0.
    return index < int(items.size()) ? index + 1 : 0;
}

Value VectorObject::nextName(Vm &, int index)
{
    // Enumeration index n stands for element n - 1, both as its name and as its value.
    return index >= 1 && index <= int(items.size()) ? Value(index - 1) : Value();
}

Value VectorObject::nextValue(Vm &, int index)
{
    return index >= 1 && index <= int(items.size()) ? items[size_t(index - 1)] : Value();
}

void VectorObject::references(const std::function<void(const Value &)> &visit) const
{
    Object::references(visit);
    // Besides the base object's references, each element that holds an object is visited; other
    // elements are skipped.
    for (const Value &v : items)
        if (v.isObject())
            visit(v);
}

// One installer is registered for the generic name and for each of the typed names it defines.
AVM2_REGISTER("__AS3__.vec::Vector __AS3__.vec::Vector$object __AS3__.vec::Vector$int __AS3__.vec::Vector$uint "
              "__AS3__.vec::Vector$double",
              installVector);

} // namespace orv::flash::avm2
