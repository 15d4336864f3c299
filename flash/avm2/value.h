/*
 * Values are a type tag plus a union, with a separate QString for text. Objects and joined-string
 * ropes live outside the value and are counted: ropes through retain and release, objects through
 * retainObject and releaseObject. Each Value holds one count on whatever it points at. Copying
 * adds a count in hold, moving hands the count over and leaves the source undefined, and
 * destruction gives it back in drop. Ref applies the same counting to typed pointers, and Args
 * gives calls a non-owning window over an array of values.
 */
#pragma once
// ActionScript 3 values: undefined, null, Boolean, int, Number, String and
// objects kept apart, with reference-counted objects.
#include <QString>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace orv::flash::avm2 {

class Object;

// Intrusively counted: what the machine allocates lives while referenced.
// Freeing is queued, so a long chain of objects does not free itself
// recursively.
class Counted {
public:
    virtual ~Counted() = default;
    // Mutable so that counts can change through the const pointers that retain and release take.
    mutable uint32_t refs_ = 0;
};

void releaseCounted(const Counted *c);
inline void retain(const Counted *c)
{
    if (c)
        ++c->refs_;
}
// A null pointer is ignored, and only the drop from one to zero hands the object to
// releaseCounted.
inline void release(const Counted *c)
{
    if (c && --c->refs_ == 0)
        releaseCounted(c);
}

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // A freshly made object starts at zero, so the first Ref to it brings the count to one.
    Ref(T *p) : p_(p) { retain(p_); }
    Ref(const Ref &o) : p_(o.p_) { retain(p_); }
    Ref(Ref &&o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    Ref(const Ref<U> &o) : p_(o.get()) { retain(p_); }
    ~Ref() { release(p_); }
    Ref &operator=(const Ref &o)
    {
        // Retaining the new pointer before releasing the old one keeps self-assignment from
        // freeing the object still pointed at.
        T *old = p_;
        p_ = o.p_;
        retain(p_);
        release(old);
        return *this;
    }
    Ref &operator=(Ref &&o) noexcept
    {
        if (this != &o) {
            T *old = p_;
            p_ = std::exchange(o.p_, nullptr);
            release(old);
        }
        return *this;
    }
    T *get() const { return p_; }
    T *operator->() const { return p_; }
    T &operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const Ref &o) const { return p_ == o.p_; }
    bool operator==(const T *o) const { return p_ == o; }

private:
    T *p_ = nullptr;
};

// The object is created with a count of zero, and the returned Ref holds its only reference.
template <class T, class... A>
Ref<T> make(A &&...a)
{
    return Ref<T>(new T(std::forward<A>(a)...));
}

void retainObject(Object *o);
void releaseObject(Object *o);

class Value {
public:
    enum Type : uint8_t { Undefined, Null, Bool, Int, Number, String, Obj };

    Value() : b_(false) {}
    Value(bool v) : type_(Bool), b_(v) {}
    Value(int32_t v) : type_(Int), i_(v) {}
    // Values above 0x7FFFFFFF do not fit an int, so 2147483648u becomes the Number 2147483648.0
    // while 5u stays Int 5.
    Value(uint32_t v) : type_(v <= 0x7FFFFFFFu ? Int : Number)
    {
        if (type_ == Int)
            i_ = int32_t(v);
        else
            d_ = double(v);
    }
    Value(double v) : type_(Number), d_(v) {}
    Value(const QString &v) : type_(String), rope_(nullptr), s_(v) {}
    Value(QString &&v) : type_(String), rope_(nullptr), s_(std::move(v)) {}
    Value(const char *v) : type_(String), rope_(nullptr), s_(QString::fromUtf8(v)) {}
    Value(Object *o);
    template <class T>
    Value(const Ref<T> &r) : Value(static_cast<Object *>(r.get()))
    {
    }
    Value(const Value &o) : type_(o.type_), s_(o.s_)
    {
        copyPayload(o);
        hold();
    }
    Value(Value &&o) noexcept : type_(o.type_), s_(std::move(o.s_))
    {
        copyPayload(o);
        // The payload and its count pass to the new value, and marking the source Undefined keeps
        // its destructor from dropping them.
        o.type_ = Undefined;
    }
    ~Value() { drop(); }
    Value &operator=(const Value &o)
    {
        if (this == &o)
            return *this;
        // The old contents move into keep and are dropped only at return, after the new payload is
        // held, so a value reachable only through the old contents stays alive during the copy.
        // Self-assignment is caught first because keep would otherwise empty o itself.
        Value keep(std::move(*this));
        type_ = o.type_;
        copyPayload(o);
        s_ = o.s_;
        hold();
        return *this;
    }
    Value &operator=(Value &&o) noexcept
    {
        if (this == &o)
            return *this;
        Value keep(std::move(*this));
        type_ = o.type_;
        copyPayload(o);
        s_ = std::move(o.s_);
        o.type_ = Undefined;
        return *this;
    }
    // Joined text, kept as its two parts until read (repeated appends stay
    // linear).
    static Value concat(const Value &a, const Value &b);
    qsizetype stringLength() const;

    static Value null()
    {
        Value v;
        v.type_ = Null;
        return v;
    }
    static Value number(double d) { return Value(d); }
    // An integral Number in int range is kept as an int.
    static Value fromDouble(double d)
    {
        // 3.0 becomes Int 3, while 3.5 and 2147483648.0 stay Number. -0.0 passes the range test
        // and converts to 0, but signbit keeps it a Number so its sign survives. NaN fails both
        // comparisons and stays Number.
        if (d >= -2147483648.0 && d <= 2147483647.0) {
            const auto i = int32_t(d);
            if (double(i) == d && !(i == 0 && std::signbit(d)))
                return Value(i);
        }
        return Value(d);
    }

    Type type() const { return type_; }
    bool isUndefined() const { return type_ == Undefined; }
    bool isNull() const { return type_ == Null; }
    // Relies on Undefined and Null being the first two enumerators.
    bool isNullish() const { return type_ <= Null; }
    bool isBool() const { return type_ == Bool; }
    bool isInt() const { return type_ == Int; }
    bool isNumber() const { return type_ == Number; }
    bool isNumeric() const { return type_ == Int || type_ == Number; }
    bool isString() const { return type_ == String; }
    bool isObject() const { return type_ == Obj; }
    bool isPrimitive() const { return type_ != Obj; }

    // asBool and asInt read the union without checking the tag, so callers test the type first.
    bool asBool() const { return b_; }
    int32_t asInt() const { return i_; }
    double asNumber() const { return type_ == Int ? double(i_) : d_; }
    const QString &asString() const
    {
        // A rope is flattened into s_ on first read; s_ and rope_ are mutable so this works on a
        // const value.
        if (type_ == String && rope_)
            flatten();
        return s_;
    }
    Object *asObject() const { return type_ == Obj ? o_ : nullptr; }
    template <class T>
    T *as() const;

private:
    void flatten() const;
    void hold()
    {
        if (type_ == Obj)
            retainObject(o_);
        else if (type_ == String && rope_)
            retain(rope_);
    }
    void drop()
    {
        if (type_ == Obj)
            releaseObject(o_);
        else if (type_ == String && rope_)
            release(rope_);
    }
    void copyPayload(const Value &o)
    {
        switch (o.type_) {
        case String:
            rope_ = o.rope_;
            break;
        case Bool:
            b_ = o.b_;
            break;
        case Int:
            i_ = o.i_;
            break;
        case Number:
            d_ = o.d_;
            break;
        case Obj:
            o_ = o.o_;
            break;
        // Undefined and Null carry no payload, so b_ is zeroed rather than left with stale bits.
        default:
            b_ = false;
            break;
        }
    }
    Type type_ = Undefined;
    union {
        bool b_;
        int32_t i_;
        double d_;
        Object *o_;
        // Only meaningful when the tag is String; a null rope means s_ already holds the whole
        // text.
        mutable const Counted *rope_;
    };
    mutable QString s_;
};

// Arguments of a call: a view on values, undefined past the end.
struct Args {
    Value *v = nullptr;
    int n = 0;
    Args() = default;
    Args(Value *values, int count) : v(values), n(count) {}
    Args(const Args &) = default;
    Args &operator=(const Args &) = default;
    // Points into the vector's storage, which stays valid only while the vector is not resized or
    // destroyed.
    Args(std::vector<Value> &c) : v(c.data()), n(int(c.size())) {}
    int size() const { return n; }
    bool has(int i) const { return i < n; }
    const Value &operator[](int i) const;
    Value *begin() const { return v; }
    Value *end() const { return v + n; }
};

// Conversions that need no object: numbers and their text.
QString numberToString(double d);
QString numberToString(double d, int radix);
// ECMAScript's rules for reading a number from text (whitespace, hex,
// Infinity; anything else NaN).
double stringToNumber(const QString &s);
int32_t doubleToInt32(double d);
// Reuses the int32 conversion and reinterprets its bits, so -1.0 becomes 4294967295.
inline uint32_t doubleToUint32(double d) { return uint32_t(doubleToInt32(d)); }
bool toBoolean(const Value &v);
// The type a value reports to typeof.
QString typeOfPrimitive(const Value &v);

} // namespace orv::flash::avm2
