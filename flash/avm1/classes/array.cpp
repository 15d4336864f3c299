// Array.
#include "flash/avm1/interpreter.h"

#include <cmath>

namespace orv::flash::avm1 {

namespace {

// Bits scripts OR together for sort and sortOn; also published as constants on the Array
// constructor.
enum SortFlags { CaseInsensitive = 1, Descending = 2, UniqueSort = 4, ReturnIndexedArray = 8, Numeric = 16 };

// Array length arguments: negative counts from the end.
double relativeIndex(double v, double length)
{
    // NaN becomes 0 and fractions are cut toward zero. A negative value counts back from length
    // and stops at 0, and a positive one stops at length. For length 5: -2 gives 3, -9 gives 0, 7
    // gives 5, and 2.9 gives 2.
    if (std::isnan(v))
        return 0;
    v = std::trunc(v);
    if (v < 0)
        return std::max(0.0, length + v);
    return std::min(v, length);
}

std::vector<Value> itemsOf(Interpreter &in, const Value &self)
{
    // A primitive receiver yields no items, so methods called on it behave as on an empty array.
    return self.type == Value::Obj ? in.arrayItems(self.o) : std::vector<Value>();
}

// Writes items back as elements 0.. and sets the length.
void store(Interpreter &in, const ObjectPtr &o, const std::vector<Value> &items)
{
    // The elements are made anew, in order (for..in shows it).
    const double old = in.lengthOf(o);
    // Every index below the old length is removed first so that no element beyond the new length
    // survives; the length is written last.
    for (double i = 0; i < old; ++i)
        in.remove(o, QString::number(qint64(i)));
    for (size_t i = 0; i < items.size(); ++i)
        in.set(o, QString::number(i), items[i]);
    in.setLength(o, double(items.size()));
}

// The player's quicksort: the middle element as the pivot, small parts
// sorted by hand. Its order of equal elements is what scripts see.
template <class Compare>
bool quickSort(std::vector<size_t> &v, Compare cmp)
{
    // Sorts a list of indices rather than the values, so callers can build either the reordered
    // items or the list of original positions. Pending ranges sit on an explicit stack instead of
    // recursion, and the function always returns true.
    if (v.size() < 2)
        return true;
    struct Range {
        size_t lo, hi;
    };
    std::vector<Range> pending{{0, v.size() - 1}};
    while (!pending.empty()) {
        auto [lo, hi] = pending.back();
        pending.pop_back();
        for (;;) {
            const size_t size = hi - lo + 1;
            if (size < 4) {
                // Parts of two or three elements are finished with at most three compare-and-swap
                // steps; one element needs nothing.
                if (size == 3) {
                    if (cmp(v[lo], v[lo + 1]) > 0) {
                        std::swap(v[lo], v[lo + 1]);
                        if (cmp(v[lo + 1], v[lo + 2]) > 0) {
                            std::swap(v[lo + 1], v[lo + 2]);
                            if (cmp(v[lo], v[lo + 1]) > 0)
                                std::swap(v[lo], v[lo + 1]);
                        }
                    } else if (cmp(v[lo + 1], v[lo + 2]) > 0) {
                        std::swap(v[lo + 1], v[lo + 2]);
                        if (cmp(v[lo], v[lo + 1]) > 0)
                            std::swap(v[lo], v[lo + 1]);
                    }
                } else if (size == 2) {
                    if (cmp(v[lo], v[lo + 1]) > 0)
                        std::swap(v[lo], v[lo + 1]);
                }
                break;
            }
            // The middle element moves to lo as the pivot. `left` scans up past elements not
            // greater than it, and `right` scans down past elements not less than it. Out-of-place
            // pairs are swapped until the scans cross.
            std::swap(v[lo + size / 2], v[lo]);
            size_t left = lo, right = hi + 1;
            for (;;) {
                do
                    ++left;
                while (left <= hi && cmp(v[left], v[lo]) <= 0);
                do
                    --right;
                while (right > lo && cmp(v[right], v[lo]) >= 0);
                if (right < left)
                    break;
                std::swap(v[left], v[right]);
            }
            // The pivot lands at `right`, its final place; elements between right and left equal
            // it, leaving lo..right-1 and left..hi to sort.
            std::swap(v[lo], v[right]);
            // The smaller part first; the other waits.
            const bool lowerBigger = right - 1 - lo >= hi - left;
            // The bigger part is pushed and the loop continues on the smaller; a part of one
            // element or none is neither pushed nor continued.
            if (lowerBigger) {
                if (lo + 1 < right)
                    pending.push_back({lo, right - 1});
                if (left < hi) {
                    lo = left;
                    continue;
                }
            } else {
                if (left < hi)
                    pending.push_back({left, hi});
                if (lo + 1 < right) {
                    hi = right - 1;
                    continue;
                }
            }
            break;
        }
    }
    return true;
}

int compareStrings(const QString &a, const QString &b, bool caseInsensitive)
{
    // Case-insensitive order lowercases both sides first, and the result is reduced to -1, 0 or 1.
    const int c = caseInsensitive ? QString::compare(a.toLower(), b.toLower()) : QString::compare(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int compareValues(Interpreter &in, const Value &a, const Value &b, int flags)
{
    int c;
    // Numeric order applies only when both values are numbers; any other pair compares as strings
    // even with NUMERIC, so "10" sorts before 9. NaN sorts after every number and equals another
    // NaN. Descending flips the final result, NaN placement included.
    if ((flags & Numeric) && a.type == Value::Number && b.type == Value::Number) {
        const bool an = std::isnan(a.n), bn = std::isnan(b.n);
        c = an || bn ? (an && bn ? 0 : an ? 1 : -1) : a.n < b.n ? -1 : a.n > b.n ? 1 : 0;
    } else
        c = compareStrings(in.toString(a), in.toString(b), flags & CaseInsensitive);
    return (flags & Descending) ? -c : c;
}

// Sorts `items` by `cmp`; answers the result of sort/sortOn.
Value finishSort(Interpreter &in, const ObjectPtr &self, std::vector<Value> &items, int flags,
                 const std::function<int(const Value &, const Value &)> &cmp)
{
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    bool duplicate = false;
    // Each comparison spends one unit of the interpreter's budget and aborts once it runs out,
    // which bounds script compare functions. Any equal pair of distinct positions is noted for
    // UNIQUESORT.
    quickSort(order, [&](size_t x, size_t y) {
        if (in.budget-- <= 0)
            throw Abort();
        const int c = cmp(items[x], items[y]);
        if (c == 0 && x != y)
            duplicate = true;
        return c;
    });
    // With UNIQUESORT, one equal pair makes the call return 0 and leaves the array untouched.
    if ((flags & UniqueSort) && duplicate)
        return Value(0);
    // RETURNINDEXEDARRAY gives a new array of original positions in sorted order without
    // reordering the receiver. For example, [30, 10, 20] yields [1, 2, 0].
    if (flags & ReturnIndexedArray) {
        std::vector<Value> indices;
        for (size_t i : order)
            indices.push_back(Value(double(i)));
        return Value(in.newArray(indices));
    }
    std::vector<Value> sorted;
    sorted.reserve(items.size());
    for (size_t i : order)
        sorted.push_back(items[i]);
    store(in, self, sorted);
    return Value(self);
}

QString joinItems(Interpreter &in, const std::vector<Value> &items, const QString &sep)
{
    QString out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += sep;
        out += in.toString(items[i]);
        // Joining stops once the text passes 2^24 characters, so a huge array gives a truncated
        // string.
        if (out.size() > (qsizetype(1) << 24))
            break;
    }
    return out;
}

} // namespace

ORV_AVM1_INSTALL(Array, 10)
{
    ObjectPtr proto = in.newObject();
    proto->kind = Kind::Array;
    in.setProto(QStringLiteral("Array"), proto);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        ObjectPtr arr;
        // Under new, the object already made for `this` becomes the array; a plain call makes a
        // fresh one.
        if (a.construct && self.type == Value::Obj) {
            arr = self.o;
            arr->kind = Kind::Array;
        } else
            arr = in.newArray();
        // A single number argument sets the length instead of becoming an element. new Array(3)
        // has length 3 and no elements, while new Array("3") holds one element "3".
        if (a.size() == 1 && a[0].type == Value::Number) {
            in.setLength(arr, a[0].n);
        } else {
            for (size_t i = 0; i < a.size(); ++i)
                in.set(arr, QString::number(i), a[i]);
        }
        return Value(arr);
    }, proto);
    in.define(in.global(), QStringLiteral("Array"), Value(ctor), Attr::DontEnum);
    const std::pair<const char *, int> constants[] = {{"CASEINSENSITIVE", CaseInsensitive}, {"DESCENDING", Descending},
                                                      {"UNIQUESORT", UniqueSort}, {"RETURNINDEXEDARRAY", ReturnIndexedArray},
                                                      {"NUMERIC", Numeric}};
    for (const auto &[name, v] : constants)
        in.define(ctor, QLatin1String(name), Value(v), Attr::Builtin);

    in.defineMethod(proto, QStringLiteral("push"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj)
            return {};
        // Works on any object, not only arrays: it sets the keys from the current length onward
        // and returns the new length. For example, length 2 with push(a, b) sets "2" and "3" and
        // returns 4.
        double n = in.lengthOf(self.o);
        for (const Value &v : a.v)
            in.set(self.o, QString::number(qint64(n++)), v);
        in.setLength(self.o, n);
        return Value(n);
    }, hidden);
    in.defineMethod(proto, QStringLiteral("pop"), [](Interpreter &in, const Value &self, Args &) -> Value {
        if (self.type != Value::Obj)
            return {};
        const double n = in.lengthOf(self.o);
        // A length of zero or less returns undefined and leaves the length as it was.
        if (n <= 0)
            return {};
        const QString k = QString::number(qint64(n - 1));
        // The element itself, beneath any property added over it.
        const Property *p = self.o->kind == Kind::Array ? self.o->props.find(k) : nullptr;
        const Value v = p && p->isVirtual() ? p->value : in.get(self.o, k);
        in.remove(self.o, k);
        in.setLength(self.o, n - 1);
        return v;
    }, hidden);
    in.defineMethod(proto, QStringLiteral("shift"), [](Interpreter &in, const Value &self, Args &) -> Value {
        if (self.type != Value::Obj)
            return {};
        // The whole list is written back through store, so every remaining element moves down one
        // index.
        std::vector<Value> items = itemsOf(in, self);
        if (items.empty())
            return {};
        const Value first = items.front();
        items.erase(items.begin());
        store(in, self.o, items);
        return first;
    }, hidden);
    in.defineMethod(proto, QStringLiteral("unshift"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj)
            return {};
        // The old elements are made anew from the top down, then the new
        // ones from the front (for..in shows it).
        const std::vector<Value> items = itemsOf(in, self);
        const ObjectPtr o = self.o;
        for (size_t i = 0; i < items.size(); ++i)
            in.remove(o, QString::number(i));
        for (size_t k = items.size(); k-- > 0;)
            in.set(o, QString::number(k + a.size()), items[k]);
        for (size_t j = 0; j < a.size(); ++j)
            in.set(o, QString::number(j), a[j]);
        // Returns the new length: the old item count plus the number of arguments.
        in.setLength(o, double(items.size() + a.size()));
        return Value(double(items.size() + a.size()));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("reverse"), [](Interpreter &in, const Value &self, Args &) -> Value {
        if (self.type != Value::Obj)
            return {};
        std::vector<Value> items = itemsOf(in, self);
        std::reverse(items.begin(), items.end());
        store(in, self.o, items);
        return self;
    }, hidden);
    in.defineMethod(proto, QStringLiteral("join"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj)
            return {};
        // A missing or undefined separator means a comma.
        const QString sep = a.size() && !a[0].isUndefined() ? in.toString(a[0]) : QStringLiteral(",");
        return Value(joinItems(in, itemsOf(in, self), sep));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("toString"), [](Interpreter &in, const Value &self, Args &) -> Value {
        if (self.type != Value::Obj)
            return {};
        return Value(joinItems(in, itemsOf(in, self), QStringLiteral(",")));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("slice"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj)
            return {};
        const std::vector<Value> items = itemsOf(in, self);
        const double n = double(items.size());
        // Start defaults to 0 and end to the length, both passed through relativeIndex. On five
        // items, slice(-2) copies items 3 and 4, and an end at or before start gives an empty
        // array. The receiver is unchanged.
        const double start = a.size() ? relativeIndex(in.toNumber(a[0]), n) : 0;
        const double end = a.size() > 1 && !a[1].isUndefined() ? relativeIndex(in.toNumber(a[1]), n) : n;
        std::vector<Value> out;
        for (double i = start; i < end; ++i)
            out.push_back(items[size_t(i)]);
        return Value(in.newArray(out));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("splice"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj || a.size() == 0)
            return {};
        std::vector<Value> items = itemsOf(in, self);
        const double n = double(items.size());
        // Without a count, everything from start on is removed. A NaN or negative count removes
        // nothing, and a larger one is capped at the items past start, so splice(1, 10) on five
        // items removes four. Arguments past the second are inserted at start, and the removed
        // items come back as a new array.
        const double start = relativeIndex(in.toNumber(a[0]), n);
        double count = n - start;
        if (a.size() > 1) {
            const double c = in.toNumber(a[1]);
            count = std::isnan(c) || c < 0 ? 0 : std::min(std::trunc(c), n - start);
        }
        std::vector<Value> removed(items.begin() + qsizetype(start), items.begin() + qsizetype(start + count));
        items.erase(items.begin() + qsizetype(start), items.begin() + qsizetype(start + count));
        if (a.size() > 2)
            items.insert(items.begin() + qsizetype(start), a.v.begin() + 2, a.v.end());
        store(in, self.o, items);
        return Value(in.newArray(removed));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("concat"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        // Array arguments are flattened one level; any other value, a non-array object included,
        // is appended as one element. The result is always a new array.
        std::vector<Value> items = itemsOf(in, self);
        for (const Value &v : a.v) {
            if (v.type == Value::Obj && v.o->kind == Kind::Array) {
                const std::vector<Value> more = in.arrayItems(v.o);
                items.insert(items.end(), more.begin(), more.end());
            } else
                items.push_back(v);
        }
        return Value(in.newArray(items));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("sort"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj)
            return {};
        // sort(), sort(flags), sort(compare[, flags]); with flags twice
        // the second ones count; anything else gives nothing back.
        Value fn;
        int flags = 0;
        if (a.size()) {
            // With a compare function, the second argument is converted to flags whatever its
            // type. A non-function object first returns the array unsorted.
            if (a[0].type == Value::Obj && a[0].o->isFunction()) {
                fn = a[0];
                if (a.size() > 1)
                    flags = in.toInt(a[1]);
            } else if (a[0].type == Value::Number) {
                flags = a.size() > 1 && a[1].type == Value::Number ? toInt32(a[1].n) : toInt32(a[0].n);
            } else if (a[0].type == Value::Obj) {
                return self;
            } else
                return {};
        }
        std::vector<Value> items = itemsOf(in, self);
        std::function<int(const Value &, const Value &)> cmp;
        if (fn.isObject())
            cmp = [&](const Value &x, const Value &y) {
                // The compare function is called with an undefined `this`, and only the sign of
                // its numeric result counts, so NaN counts as equal; DESCENDING flips that sign.
                const double r = in.toNumber(in.callFunction(fn, Value(), {x, y}));
                const int c = r < 0 ? -1 : r > 0 ? 1 : 0;
                return (flags & Descending) ? -c : c;
            };
        else
            cmp = [&](const Value &x, const Value &y) { return compareValues(in, x, y, flags); };
        return finishSort(in, self.o, items, flags, cmp);
    }, hidden);
    in.defineMethod(proto, QStringLiteral("sortOn"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj || a.size() == 0)
            return {};
        QStringList fields;
        // An array names several fields compared in turn, and an empty one returns the receiver
        // unsorted; anything else is converted to a single field name.
        if (a[0].type == Value::Obj && a[0].o->kind == Kind::Array) {
            for (const Value &f : in.arrayItems(a[0].o))
                fields << in.toString(f);
            if (fields.isEmpty())
                return self;
        } else
            fields << in.toString(a[0]);
        std::vector<int> fieldFlags(size_t(fields.size()), 0);
        int flags = 0;
        if (a.size() > 1) {
            // Per-field flags are used only when the flags array has one entry per field;
            // otherwise every field gets 0. The first field's flags also decide UNIQUESORT and
            // RETURNINDEXEDARRAY for the whole sort. A lone number applies to every field.
            if (a[1].type == Value::Obj && a[1].o->kind == Kind::Array) {
                const std::vector<Value> given = in.arrayItems(a[1].o);
                if (given.size() == size_t(fields.size()))
                    for (size_t i = 0; i < given.size(); ++i)
                        fieldFlags[i] = in.toInt(given[i]);
                if (!given.empty() && given.size() == size_t(fields.size()))
                    flags = fieldFlags[0];
            } else {
                flags = in.toInt(a[1]);
                std::fill(fieldFlags.begin(), fieldFlags.end(), flags);
            }
        }
        std::vector<Value> items = itemsOf(in, self);
        // Only values stored on the element itself count (no getters, no
        // prototypes); primitives are their own key.
        auto field = [&](const Value &item, const QString &name) -> Value {
            if (item.type != Value::Obj)
                return item;
            const Property *p = in.ownProperty(item.o, name);
            return p && !p->isVirtual() ? p->value : Value();
        };
        // The first field that differs decides the order, so two items equal on every field count
        // as duplicates.
        auto cmp = [&](const Value &x, const Value &y) {
            for (int i = 0; i < fields.size(); ++i) {
                const int c = compareValues(in, field(x, fields[i]), field(y, fields[i]), fieldFlags[size_t(i)]);
                if (c)
                    return c;
            }
            return 0;
        };
        return finishSort(in, self.o, items, flags, cmp);
    }, hidden);
    in.numberNatives(proto, 252, QStringLiteral("push,pop,concat,shift,unshift,slice,join,splice,toString,sort,reverse,sortOn"), 1);
}

} // namespace orv::flash::avm1
