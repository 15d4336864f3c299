// Array: elements, holes and sparse indices, and its methods.
#include "flash/avm2/builtins.h"

#include <cmath>
#include <map>

namespace orv::flash::avm2 {

namespace {


} // namespace

// ---------------------------------------------------------------- storage

bool ArrayObject::hasIndex(uint32_t i) const
{
    // In the dense part an index is present unless holes is non-empty and marks it; an empty holes
    // vector means there are no holes. Beyond the dense part only the sparse map counts.
    if (i < items.size())
        return holes.empty() || !holes[i];
    return sparse.count(i) != 0;
}

Value ArrayObject::getIndex(Vm &vm, uint32_t i)
{
    // Own values are checked first; sparse entries count only below length.
    if (i < items.size() && (holes.empty() || !holes[i]))
        return items[i];
    if (i >= items.size() && i < length) {
        auto v = sparse.find(i);
        if (v != sparse.end())
            return v->second;
    }
    Value out;
    // A missing index falls back to the prototype chain under its decimal name, and then to
    // undefined.
    if (proto && vm.protoLookup(proto.get(), QString::number(i), out))
        return out;
    return Value();
}

void ArrayObject::setIndex(Vm &vm, uint32_t i, const Value &v)
{
    (void)vm;
    if (i < items.size()) {
        items[i] = v;
        if (!holes.empty())
            holes[i] = false;
        return;
    }
    // Index 0xFFFFFFFF is ignored, since length could not exceed it.
    if (i == 0xFFFFFFFFu)
        return;
    // The array grows densely when i is at most 1024 past the end or below twice the current size;
    // otherwise the value goes into the sparse map. Example: with 10 items, index 500 is dense
    // (slots 10 to 499 become holes) but 5000 goes sparse; with 3000 items, 5000 is dense because
    // it is below 6000.
    if (i <= items.size() + 1024 || i < items.size() * 2) {
        if (i > items.size()) {
            // The indices skipped are holes.
            if (holes.size() != items.size())
                holes.assign(items.size(), false);
            // The slots between the old end and i become holes; the flag for i itself is cleared
            // below.
            holes.resize(size_t(i) + 1, true);
        } else if (!holes.empty()) {
            // When writing exactly at the end, hole flags are extended only if they are already
            // being tracked.
            holes.resize(size_t(i) + 1, false);
        }
        items.resize(size_t(i) + 1);
        items[i] = v;
        if (!holes.empty())
            holes[i] = false;
        // Sparse values now inside the dense part move in.
        for (auto s = sparse.begin(); s != sparse.end() && s->first < items.size();) {
            items[s->first] = s->second;
            if (!holes.empty())
                holes[s->first] = false;
            s = sparse.erase(s);
        }
    } else {
        sparse[i] = v;
    }
    // Writing at or past length raises length to i+1.
    if (i >= length)
        length = i + 1;
}

void ArrayObject::deleteIndex(uint32_t i)
{
    // Deleting inside the dense part marks a hole and clears the value; the slot stays, and length
    // does not change. Deleting a sparse index erases its entry.
    if (i < items.size()) {
        if (holes.empty())
            holes.assign(items.size(), false);
        holes[i] = true;
        items[i] = Value();
        return;
    }
    sparse.erase(i);
}

void ArrayObject::setLength(Vm &, uint32_t n)
{
    // Shrinking drops the dense slots and hole flags beyond n. Growing only raises length, so the
    // new tail has no elements.
    if (n < items.size()) {
        items.resize(n);
        if (!holes.empty())
            holes.resize(n);
    }
    // Sparse entries at or beyond n are removed whether the array shrinks or grows.
    sparse.erase(sparse.lower_bound(n), sparse.end());
    length = n;
}

void ArrayObject::push(const Value &v)
{
    // Fast path when the dense part already reaches length: the value is simply appended.
    if (items.size() == length) {
        items.push_back(v);
        if (!holes.empty())
            holes.push_back(false);
        ++length;
        return;
    }
    const uint32_t i = length;
    // Otherwise the new index is length. Within 1024 of the dense end the gap is filled with
    // holes; further out the value is stored sparse.
    if (i <= items.size() + 1024) {
        if (holes.empty())
            holes.assign(items.size(), false);
        holes.resize(i + 1, true);
        items.resize(i + 1);
        items[i] = v;
        holes[i] = false;
    } else {
        sparse[i] = v;
    }
    length = i + 1;
}

bool ArrayObject::getDynamic(Vm &vm, const Name &n, Value &out)
{
    uint32_t i;
    // Only public, non-attribute names that parse as an index use element storage; every other
    // name goes to the ordinary dynamic properties.
    if (!n.attr && n.hasPublic() && n.index(&i)) {
        // A missing index reports absence here, rather than reading through the prototype as
        // getIndex would.
        if (!hasIndex(i))
            return false;
        out = getIndex(vm, i);
        return true;
    }
    return Object::getDynamic(vm, n, out);
}

bool ArrayObject::setDynamic(Vm &vm, const Name &n, const Value &v)
{
    uint32_t i;
    if (!n.attr && n.hasPublic() && n.index(&i)) {
        setIndex(vm, i, v);
        return true;
    }
    return Object::setDynamic(vm, n, v);
}

bool ArrayObject::hasDynamic(Vm &vm, const Name &n)
{
    uint32_t i;
    if (!n.attr && n.hasPublic() && n.index(&i))
        return hasIndex(i);
    return Object::hasDynamic(vm, n);
}

bool ArrayObject::deleteDynamic(Vm &vm, const Name &n)
{
    uint32_t i;
    if (!n.attr && n.hasPublic() && n.index(&i)) {
        // Deleting an index reports success whether or not the element existed.
        deleteIndex(i);
        return true;
    }
    return Object::deleteDynamic(vm, n);
}

// Enumeration cursors are 1-based, and 0 ends the walk. Cursors 1 to dense stand for dense slots
// (holes are skipped), the next sparse.size() cursors for sparse entries in index order, and
// anything beyond is shifted into Object's own enumeration. Example: with 3 dense slots, a hole at
// 1 and 2 sparse entries, the cursor goes 0→1, 1→3, 3→4, 4→5, and at 5 Object's walk starts from
// 0.
int ArrayObject::nextIndex(Vm &vm, int index)
{
    int i = index;
    const int dense = int(items.size());
    while (i < dense) {
        if (holes.empty() || !holes[size_t(i)])
            return i + 1;
        ++i;
    }
    const int far = int(sparse.size());
    if (i < dense + far)
        return i + 1;
    // Object's cursor is shifted up by dense+far, and a 0 from Object stays 0 so the walk ends.
    const int rest = Object::nextIndex(vm, i - dense - far);
    return rest ? rest + dense + far : 0;
}

Value ArrayObject::nextName(Vm &vm, int index)
{
    const int dense = int(items.size());
    // Names of dense slots are numbers: the cursor minus one.
    if (index >= 1 && index <= dense)
        return Value(index - 1);
    const int far = int(sparse.size());
    if (index > dense && index <= dense + far) {
        auto s = sparse.begin();
        // Reaching the k-th sparse entry walks the map, so the cost grows linearly with k.
        std::advance(s, index - dense - 1);
        return Value(s->first);
    }
    return Object::nextName(vm, index - dense - far);
}

Value ArrayObject::nextValue(Vm &vm, int index)
{
    const int dense = int(items.size());
    if (index >= 1 && index <= dense)
        return items[size_t(index - 1)];
    const int far = int(sparse.size());
    if (index > dense && index <= dense + far) {
        auto s = sparse.begin();
        std::advance(s, index - dense - 1);
        return s->second;
    }
    return Object::nextValue(vm, index - dense - far);
}

void ArrayObject::references(const std::function<void(const Value &)> &visit) const
{
    // Apart from Object's own references, only object values in the dense items are visited.
    Object::references(visit);
    for (const Value &v : items)
        if (v.isObject())
            visit(v);
}

// ------------------------------------------------------------ helpers

void stableSort(Vm &vm, std::vector<Value> &v, const std::function<int(const Value &, const Value &)> &compare)
{
    (void)vm;
    // A merge sort that stays within bounds whatever the comparison says.
    std::vector<Value> tmp(v.size());
    // Bottom-up merge over runs of width 1, 2, 4 and so on. Every index comes from the loop
    // bounds, so an inconsistent comparator can misorder values but cannot read or write out of
    // range.
    for (size_t width = 1; width < v.size(); width *= 2) {
        for (size_t lo = 0; lo < v.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, v.size()), hi = std::min(lo + 2 * width, v.size());
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                tmp[k++] = compare(v[j], v[i]) < 0 ? v[j++] : v[i++];
            while (i < mid)
                tmp[k++] = v[i++];
            while (j < hi)
                tmp[k++] = v[j++];
        }
        // Each pass rewrites every slot of tmp, so swapping is enough to make the merged result
        // the input of the next pass.
        v.swap(tmp);
    }
}

uint32_t relativeIndex(Vm &vm, Args a, int i, double fallback, size_t len)
{
    double d = argNumber(vm, a, i, fallback);
    if (std::isnan(d))
        d = 0;
    d = std::trunc(d);
    if (d < 0)
        d = std::max(0.0, double(len) + d);
    return uint32_t(std::min(d, double(len)));
}

// An Array gives at most 2^26 elements, each read through getIndex, so a missing element becomes
// its prototype value or undefined. A Vector returns its items, and a primitive gives an empty
// list.
std::vector<Value> arrayItems(Vm &vm, const Value &v)
{
    std::vector<Value> out;
    if (auto *a = v.as<ArrayObject>()) {
        out.reserve(a->length);
        for (uint32_t i = 0; i < a->length && i < (1u << 26); ++i)
            out.push_back(a->getIndex(vm, i));
        return out;
    }
    if (auto *vec = v.as<VectorObject>())
        return vec->items;
    if (!v.isObject())
        return out;
    // Other objects are read as array-likes: length is converted to a number, a non-finite length
    // counts as 0, it is clamped to 2^24, and then each decimal-named property is read.
    const double n = vm.toNumber(vm.get(v, QStringLiteral("length")));
    for (uint32_t i = 0; i < uint32_t(std::clamp(std::isfinite(n) ? n : 0.0, 0.0, double(1 << 24))); ++i)
        out.push_back(vm.getProperty(v, Name::publicName(QString::number(i))));
    return out;
}

namespace {

// The bit values equal the Array class constants defined in installArray.
enum SortFlags { CaseInsensitive = 1, Descending = 2, UniqueSort = 4, ReturnIndexedArray = 8, Numeric = 16 };

ArrayObject *thisArray(Vm &vm, const Value &self, const char *method)
{
    auto *a = self.as<ArrayObject>();
    if (!a)
        incompatible(vm, method);
    return a;
}

// Null and undefined elements join as empty text. The running size is checked after each element,
// and going past 2^27 characters throws Error 1000.
QString joinItems(Vm &vm, ArrayObject *a, const QString &sep)
{
    QString out;
    for (uint32_t i = 0; i < a->length; ++i) {
        if (i)
            out += sep;
        const Value v = a->getIndex(vm, i);
        if (!v.isNullish())
            out += vm.toString(v);
        if (out.size() > (1 << 27))
            vm.throwError(QStringLiteral("Error"), 1000);
    }
    return out;
}

// Three-way comparison for sort and sortOn, numeric or by string according to flags, with
// Descending applied to the result last. The undefined check returns before that step, so
// undefined sorts after everything even in descending order.
int compareValues(Vm &vm, const Value &x, const Value &y, int flags)
{
    // undefined sorts after everything.
    if (x.isUndefined() || y.isUndefined())
        return x.isUndefined() == y.isUndefined() ? 0 : x.isUndefined() ? 1 : -1;
    int r;
    if (flags & Numeric) {
        const double p = vm.toNumber(x), q = vm.toNumber(y);
        // In numeric mode NaN ties with NaN and sorts after every number, before Descending is
        // applied.
        r = p < q ? -1 : p > q ? 1 : (std::isnan(p) == std::isnan(q) ? 0 : std::isnan(p) ? 1 : -1);
    } else {
        QString s = vm.toString(x), t = vm.toString(y);
        if (flags & CaseInsensitive) {
            s = s.toLower();
            t = t.toLower();
        }
        // String order is QString comparison by UTF-16 code units, with both sides lowercased
        // first when CASEINSENSITIVE is set.
        r = s < t ? -1 : s > t ? 1 : 0;
    }
    return (flags & Descending) ? -r : r;
}

// Sorts indices of values; false when UNIQUESORT found two alike.
bool sortIndices(Vm &vm, const std::vector<Value> &values, std::vector<Value> &order,
                 const std::function<int(const Value &, const Value &)> &cmp, int flags)
{
    // order holds the original positions as Values, and it is order that gets sorted.
    order.clear();
    for (size_t i = 0; i < values.size(); ++i)
        order.push_back(Value(uint32_t(i)));
    bool same = false;
    stableSort(vm, order, [&](const Value &a, const Value &b) {
        const int r = cmp(values[size_t(a.asInt())], values[size_t(b.asInt())]);
        // Any comparison returning 0 counts as a duplicate.
        if (r == 0)
            same = true;
        return r;
    });
    // Returns false only when UNIQUESORT is set and at least one tie was seen.
    return !(same && (flags & UniqueSort));
}

// Array.sort and sortOn: the values sorted into place, or the indices.
Value sortArray(Vm &vm, ArrayObject *a, const std::function<int(const Value &, const Value &)> &cmp, int flags)
{
    std::vector<Value> values;
    uint32_t holes = 0;
    // A missing index whose inherited value is undefined is counted as a hole and dropped; a
    // missing index with a defined inherited value takes part in the sort like an own element.
    for (uint32_t i = 0; i < a->length && i < (1u << 26); ++i) {
        if (!a->hasIndex(i)) {
            const Value inherited = a->getIndex(vm, i);
            if (inherited.isUndefined()) {
                ++holes;
                continue;
            }
            values.push_back(inherited);
            continue;
        }
        values.push_back(a->getIndex(vm, i));
    }
    std::vector<Value> order;
    // When UNIQUESORT finds a tie, the array is left untouched and 0 is returned.
    if (!sortIndices(vm, values, order, cmp, flags))
        return Value(0);
    if (flags & ReturnIndexedArray)
        return Value(vm.newArray(std::move(order)));
    std::vector<Value> sorted;
    sorted.reserve(values.size());
    for (const Value &i : order)
        sorted.push_back(values[size_t(i.asInt())]);
    const uint32_t len = a->length;
    a->items = std::move(sorted);
    a->holes.clear();
    // The sorted values replace the dense part with no holes, and setting length to their count
    // also clears any sparse entries.
    a->setLength(vm, uint32_t(a->items.size()));
    // Restoring the old length leaves the dropped slots missing at the end. Example: [3, hole, 1]
    // sorts to [1, 3] with length 3 and index 2 missing.
    if (holes)
        a->setLength(vm, len);
    return Value(a);
}

std::function<int(const Value &, const Value &)> userCompare(Vm &vm, const Value &fn, int flags)
{
    // The user function is called with a null this, and only the sign of its numeric result
    // matters; NaN counts as equal. vm is captured by reference, so the comparator must not
    // outlive the call.
    return [&vm, fn, flags](const Value &x, const Value &y) {
        Value args[2] = {x, y};
        const double r = vm.toNumber(vm.call(fn, Value::null(), Args(args, 2)));
        const int c = r < 0 ? -1 : r > 0 ? 1 : 0;
        return (flags & Descending) ? -c : c;
    };
}

// Shared body of forEach, map, filter, some and every. A null or undefined callback returns that
// kind's default result without making any call; any other non-function throws TypeError 1034.
Value iterate(Vm &vm, const Value &self, Args a, int kind, const char *name)
{
    // 0 forEach, 1 map, 2 filter, 3 some, 4 every
    ArrayObject *arr = thisArray(vm, self, name);
    const Value fn = a[0];
    if (fn.isNullish())
        return kind == 3 ? Value(false) : kind == 4 ? Value(true) : kind == 0 ? Value() : Value(vm.newArray());
    if (!fn.isObject() || !fn.asObject()->isCallable())
        vm.throwError(QStringLiteral("TypeError"), 1034, {vm.describeForError(fn), QStringLiteral("Function")});
    std::vector<Value> out;
    // length is read again on every pass, so a callback that pushes elements makes the walk
    // longer.
    for (uint32_t i = 0; i < arr->length; ++i) {
        const Value item = arr->getIndex(vm, i);
        // The callback receives the element, its index and the array, with a[1] as its this value.
        Value args[3] = {item, Value(i), self};
        const Value r = vm.call(fn, a[1], Args(args, 3));
        if (kind == 1)
            out.push_back(r);
        else if (kind == 2 && toBoolean(r))
            out.push_back(item);
        else if (kind == 3 && toBoolean(r))
            return Value(true);
        else if (kind == 4 && !toBoolean(r))
            return Value(false);
    }
    if (kind == 1 || kind == 2)
        return Value(vm.newArray(std::move(out)));
    return kind == 3 ? Value(false) : kind == 4 ? Value(true) : Value();
}

void installArray(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("Array"));
    b.instances<ArrayObject>().dynamic();
    vm.arrayClass = b.cls();
    // Used both when Array is called as a function and with new. A single numeric argument sets
    // length only and creates no elements; a negative, fractional or over-2^32-1 value throws
    // RangeError 1005. Example: Array(3) has length 3 and no elements, while Array(3, 4) has two
    // elements.
    auto make = [](Vm &vm, Class *, Args a) {
        if (a.size() == 1 && a[0].isNumeric()) {
            const double n = a[0].asNumber();
            if (n < 0 || n != std::trunc(n) || n > 4294967295.0)
                vm.throwError(QStringLiteral("RangeError"), 1005, {numberToString(n)});
            Ref<ArrayObject> arr = vm.newArray();
            arr->length = uint32_t(n);
            return Value(arr);
        }
        return Value(vm.newArray(std::vector<Value>(a.begin(), a.end())));
    };
    b.call(make);
    b.cls()->constructFn = make;
    b.constant(QStringLiteral("CASEINSENSITIVE"), Value(1));
    b.constant(QStringLiteral("DESCENDING"), Value(2));
    b.constant(QStringLiteral("UNIQUESORT"), Value(4));
    b.constant(QStringLiteral("RETURNINDEXEDARRAY"), Value(8));
    b.constant(QStringLiteral("NUMERIC"), Value(16));
    b.constant(QStringLiteral("length"), Value(1));
    b.property(QStringLiteral("length"), [](Vm &vm, const Value &self, Args) {
        return Value(thisAs<ArrayObject>(vm, self, "Array")->length);
    }, [](Vm &vm, const Value &self, Args a) {
        auto *arr = thisAs<ArrayObject>(vm, self, "Array");
        const double n = vm.toNumber(a[0]);
        // The setter applies the same checks as the constructor, then setLength truncates or
        // extends.
        if (n < 0 || n != std::trunc(n) || n > 4294967295.0)
            vm.throwError(QStringLiteral("RangeError"), 1005, {numberToString(n)});
        arr->setLength(vm, uint32_t(n));
        return Value();
    });
    b.proto(QStringLiteral("join"), [](Vm &vm, const Value &self, Args a) {
        ArrayObject *arr = thisArray(vm, self, "Array.prototype.join");
        return Value(joinItems(vm, arr, argString(vm, a, 0, QStringLiteral(","))));
    }, 1);
    b.proto(QStringLiteral("toString"), [](Vm &vm, const Value &self, Args) {
        return Value(joinItems(vm, thisArray(vm, self, "Array.prototype.toString"), QStringLiteral(",")));
    });
    b.proto(QStringLiteral("toLocaleString"), [](Vm &vm, const Value &self, Args) {
        ArrayObject *arr = thisArray(vm, self, "Array.prototype.toLocaleString");
        QString out;
        for (uint32_t i = 0; i < arr->length; ++i) {
            if (i)
                out += QLatin1Char(',');
            const Value v = arr->getIndex(vm, i);
            if (!v.isNullish())
                out += vm.toString(vm.callMethod(v, QStringLiteral("toLocaleString")));
        }
        return Value(out);
    });
    b.proto(QStringLiteral("push"), [](Vm &vm, const Value &self, Args a) {
        // An Array receiver uses ArrayObject::push. Any other object is handled generically
        // through its length property and decimal-named properties, and the new length is written
        // back.
        if (auto *arr = self.as<ArrayObject>()) {
            for (const Value &v : a)
                arr->push(v);
            return Value(arr->length);
        }
        // Any object: its length and indices.
        uint32_t n = vm.toUint32(vm.get(self, QStringLiteral("length")));
        for (const Value &v : a)
            vm.set(self, QString::number(n++), v);
        vm.set(self, QStringLiteral("length"), Value(n));
        return Value(n);
    }, 1);
    b.proto(QStringLiteral("pop"), [](Vm &vm, const Value &self, Args) {
        ArrayObject *arr = thisArray(vm, self, "Array.prototype.pop");
        // An empty array returns undefined and its length stays 0.
        if (!arr->length)
            return Value();
        // The value is read before truncating, so a missing last slot returns its inherited value
        // or undefined.
        const Value v = arr->getIndex(vm, arr->length - 1);
        arr->setLength(vm, arr->length - 1);
        return v;
    });
    b.proto(QStringLiteral("shift"), [](Vm &vm, const Value &self, Args) {
        ArrayObject *arr = thisArray(vm, self, "Array.prototype.shift");
        if (!arr->length)
            return Value();
        // Without sparse entries, the first dense slot and its hole flag are removed directly, so
        // every later index shifts down by one.
        if (arr->sparse.empty()) {
            // Holes move down as holes: what the prototype shows through
            // them is not copied in.
            const Value first = arr->getIndex(vm, 0);
            if (!arr->items.empty())
                arr->items.erase(arr->items.begin());
            if (!arr->holes.empty())
                arr->holes.erase(arr->holes.begin());
            arr->setLength(vm, arr->length - 1);
            return first;
        }
        // With sparse entries, every element up to length is read out, holes included as their
        // read values, and everything is stored back densely.
        std::vector<Value> all = arrayItems(vm, self);
        const Value first = all.front();
        all.erase(all.begin());
        arr->items = std::move(all);
        arr->holes.clear();
        arr->setLength(vm, uint32_t(arr->items.size()));
        return first;
    });
    b.proto(QStringLiteral("unshift"), [](Vm &vm, const Value &self, Args a) {
        ArrayObject *arr = thisArray(vm, self, "Array.prototype.unshift");
        // The new arguments come first, followed by the old elements read through arrayItems, so
        // former holes become ordinary values.
        std::vector<Value> all(a.begin(), a.end());
        const std::vector<Value> old = arrayItems(vm, self);
        all.insert(all.end(), old.begin(), old.end());
        arr->items = std::move(all);
        arr->holes.clear();
        arr->setLength(vm, uint32_t(arr->items.size()));
        return Value(arr->length);
    }, 1);
    b.proto(QStringLiteral("reverse"), [](Vm &vm, const Value &self, Args) {
        ArrayObject *arr = thisArray(vm, self, "Array.prototype.reverse");
        std::vector<Value> all;
        std::vector<bool> present;
        for (uint32_t i = 0; i < arr->length; ++i) {
            // Presence is recorded before reversing, so holes can be restored at their mirrored
            // positions.
            present.push_back(arr->hasIndex(i));
            all.push_back(arr->getIndex(vm, i));
        }
        std::reverse(all.begin(), all.end());
        std::reverse(present.begin(), present.end());
        arr->items = std::move(all);
        arr->holes.clear();
        // Holes are recreated after the replacement, so missing elements stay missing.
        for (size_t i = 0; i < present.size(); ++i)
            if (!present[i])
                arr->deleteIndex(uint32_t(i));
        return self;
    });
    b.proto(QStringLiteral("concat"), [](Vm &vm, const Value &self, Args a) {
        std::vector<Value> out = arrayItems(vm, self);
        // Only Array arguments are spread; Vectors and other objects are appended as single
        // values.
        for (const Value &v : a) {
            if (v.as<ArrayObject>()) {
                const std::vector<Value> more = arrayItems(vm, v);
                out.insert(out.end(), more.begin(), more.end());
            } else {
                out.push_back(v);
            }
        }
        return Value(vm.newArray(std::move(out)));
    }, 1);
    b.proto(QStringLiteral("slice"), [](Vm &vm, const Value &self, Args a) {
        ArrayObject *arr = thisArray(vm, self, "Array.prototype.slice");
        // Both ends are relative indices; a start at or past the end gives an empty result.
        const uint32_t start = relativeIndex(vm, a, 0, 0, arr->length), end = relativeIndex(vm, a, 1, double(arr->length), arr->length);
        std::vector<Value> out;
        for (uint32_t i = start; i < end; ++i)
            out.push_back(arr->getIndex(vm, i));
        return Value(vm.newArray(std::move(out)));
    }, 2);
    b.proto(QStringLiteral("splice"), [](Vm &vm, const Value &self, Args a) {
        ArrayObject *arr = thisArray(vm, self, "Array.prototype.splice");
        // With no arguments nothing is removed and undefined is returned.
        if (a.size() == 0)
            return Value();
        std::vector<Value> all = arrayItems(vm, self);
        const uint32_t start = relativeIndex(vm, a, 0, 0, uint32_t(all.size()));
        // A missing count removes everything to the end, NaN or a negative removes nothing, and a
        // count that is too large is clamped. Example: [a,b,c,d].splice(1, 2, x) returns [b,c] and
        // leaves [a,x,d].
        double count = a.size() > 1 ? vm.toNumber(a[1]) : double(all.size() - start);
        if (std::isnan(count) || count < 0)
            count = 0;
        const uint32_t n = uint32_t(std::min(count, double(all.size() - start)));
        std::vector<Value> removed(all.begin() + start, all.begin() + start + n);
        all.erase(all.begin() + start, all.begin() + start + n);
        // Arguments from index 2 on are inserted; std::min keeps the start position inside a when
        // there are fewer than two arguments.
        all.insert(all.begin() + start, a.begin() + std::min(2, a.size()), a.end());
        arr->items = std::move(all);
        arr->holes.clear();
        arr->setLength(vm, uint32_t(arr->items.size()));
        return Value(vm.newArray(std::move(removed)));
    }, 2);
    b.proto(QStringLiteral("insertAt"), [](Vm &vm, const Value &self, Args a) {
        ArrayObject *arr = thisArray(vm, self, "Array.prototype.insertAt");
        std::vector<Value> all = arrayItems(vm, self);
        const uint32_t at = relativeIndex(vm, a, 0, 0, uint32_t(all.size()));
        // The position is clamped to the element count, so a large index appends.
        all.insert(all.begin() + at, a[1]);
        arr->items = std::move(all);
        arr->holes.clear();
        arr->setLength(vm, uint32_t(arr->items.size()));
        return Value();
    }, 2);
    b.proto(QStringLiteral("removeAt"), [](Vm &vm, const Value &self, Args a) {
        ArrayObject *arr = thisArray(vm, self, "Array.prototype.removeAt");
        std::vector<Value> all = arrayItems(vm, self);
        const uint32_t at = relativeIndex(vm, a, 0, 0, uint32_t(all.size()));
        // A position at the end returns undefined and changes nothing.
        if (at >= all.size())
            return Value();
        const Value v = all[at];
        all.erase(all.begin() + at);
        arr->items = std::move(all);
        arr->holes.clear();
        arr->setLength(vm, uint32_t(arr->items.size()));
        return v;
    }, 1);
    b.proto(QStringLiteral("indexOf"), [](Vm &vm, const Value &self, Args a) {
        ArrayObject *arr = thisArray(vm, self, "Array.prototype.indexOf");
        // Compares with strict equality, starting from a relative index, and returns -1 when
        // nothing matches.
        for (uint32_t i = relativeIndex(vm, a, 1, 0, arr->length); i < arr->length; ++i)
            if (vm.strictEquals(arr->getIndex(vm, i), a[0]))
                return Value(i);
        return Value(-1);
    }, 1);
    b.proto(QStringLiteral("lastIndexOf"), [](Vm &vm, const Value &self, Args a) {
        ArrayObject *arr = thisArray(vm, self, "Array.prototype.lastIndexOf");
        // The default start is the last index, and a negative start counts back from the end: -2
        // with length 5 starts at 3. The start is capped at length-1, and the loop counts down in
        // doubles so it can stop below 0.
        double from = argNumber(vm, a, 1, double(arr->length) - 1);
        if (from < 0)
            from += arr->length;
        for (double i = std::min(from, double(arr->length) - 1); i >= 0; --i)
            if (vm.strictEquals(arr->getIndex(vm, uint32_t(i)), a[0]))
                return Value::fromDouble(i);
        return Value(-1);
    }, 1);
    b.proto(QStringLiteral("forEach"), [](Vm &vm, const Value &self, Args a) { return iterate(vm, self, a, 0, "Array.prototype.forEach"); }, 1);
    b.proto(QStringLiteral("map"), [](Vm &vm, const Value &self, Args a) { return iterate(vm, self, a, 1, "Array.prototype.map"); }, 1);
    b.proto(QStringLiteral("filter"), [](Vm &vm, const Value &self, Args a) { return iterate(vm, self, a, 2, "Array.prototype.filter"); }, 1);
    b.proto(QStringLiteral("some"), [](Vm &vm, const Value &self, Args a) { return iterate(vm, self, a, 3, "Array.prototype.some"); }, 1);
    b.proto(QStringLiteral("every"), [](Vm &vm, const Value &self, Args a) { return iterate(vm, self, a, 4, "Array.prototype.every"); }, 1);
    b.proto(QStringLiteral("sort"), [](Vm &vm, const Value &self, Args a) {
        ArrayObject *arr = thisArray(vm, self, "Array.prototype.sort");
        Value fn;
        int flags = 0;
        // A callable first argument is the comparator and the flags come second; otherwise the
        // first argument is the flags. Example: sort(Array.NUMERIC | Array.DESCENDING) gives flags
        // 18.
        if (a.size() && a[0].isObject() && a[0].asObject()->isCallable()) {
            fn = a[0];
            flags = argInt(vm, a, 1, 0);
        } else {
            flags = argInt(vm, a, 0, 0);
        }
        if (fn.isObject())
            return sortArray(vm, arr, userCompare(vm, fn, flags), flags);
        return sortArray(vm, arr, [&vm, flags](const Value &x, const Value &y) { return compareValues(vm, x, y, flags); }, flags);
    });
    b.proto(QStringLiteral("sortOn"), [](Vm &vm, const Value &self, Args a) {
        ArrayObject *arr = thisArray(vm, self, "Array.prototype.sortOn");
        std::vector<QString> names;
        std::vector<int> flags;
        // Field names come from an array argument or from a single value.
        if (a[0].as<ArrayObject>())
            for (const Value &v : arrayItems(vm, a[0]))
                names.push_back(vm.toString(v));
        else
            names.push_back(vm.toString(a[0]));
        if (a[1].as<ArrayObject>())
            for (const Value &v : arrayItems(vm, a[1]))
                flags.push_back(vm.toInt32(v));
        // A flags array gives one flag set per field, and fields beyond its end use 0; a single
        // number applies to every field.
        const int common = a[1].as<ArrayObject>() ? 0 : argInt(vm, a, 1, 0);
        auto flagAt = [&](size_t i) { return i < flags.size() ? flags[i] : common; };
        auto cmp = [&](const Value &x, const Value &y) {
            for (size_t i = 0; i < names.size(); ++i) {
                // Elements that are not objects compare as undefined for every field, which sorts
                // after any defined value.
                const Value p = x.isObject() ? vm.get(x, names[i]) : Value();
                const Value q = y.isObject() ? vm.get(y, names[i]) : Value();
                // A later field only breaks ties left by the earlier ones.
                const int r = compareValues(vm, p, q, flagAt(i));
                if (r)
                    return r;
            }
            return 0;
        };
        // UNIQUESORT and RETURNINDEXEDARRAY for the whole sort come from the first field's flags
        // or the common flags.
        return sortArray(vm, arr, cmp, flagAt(0) | common);
    }, 2);
    b.done();
}

} // namespace

AVM2_REGISTER("Array", installArray);

} // namespace orv::flash::avm2
