#pragma once
// Values of the ActionScript 1/2 machine.
#include <QString>
#include <cstdint>
#include <memory>

namespace orv::flash::avm1 {

class Object;
using ObjectPtr = std::shared_ptr<Object>;

struct Value {
    enum Type : uint8_t { Undefined, Null, Bool, Number, String, Obj };
    Type type = Undefined;
    bool b = false;
    double n = 0;
    QString s;
    ObjectPtr o;

    Value() = default;
    Value(bool v) : type(Bool), b(v) {}
    Value(double v) : type(Number), n(v) {}
    Value(int v) : type(Number), n(v) {}
    Value(int64_t v) : type(Number), n(double(v)) {}
    Value(uint32_t v) : type(Number), n(v) {}
    Value(const QString &v) : type(String), s(v) {}
    Value(QString &&v) : type(String), s(std::move(v)) {}
    Value(const char *v) : type(String), s(QString::fromUtf8(v)) {}
    Value(QLatin1String v) : type(String), s(v) {}
    Value(ObjectPtr v) : type(v ? Obj : Null), o(std::move(v)) {}
    static Value null()
    {
        Value v;
        v.type = Null;
        return v;
    }
    bool isUndefined() const { return type == Undefined; }
    bool isNull() const { return type == Null; }
    bool isNullish() const { return type == Undefined || type == Null; }
    bool isObject() const { return type == Obj; }
    bool isString() const { return type == String; }
    bool isNumber() const { return type == Number; }
    bool isPrimitive() const { return type != Obj; }
    Object *object() const { return type == Obj ? o.get() : nullptr; }
};

// Property attributes, as ASSetPropFlags sets them. The version bits hide a
// property from movies older than that version.
namespace Attr {
enum : uint16_t {
    DontEnum = 1 << 0,
    DontDelete = 1 << 1,
    ReadOnly = 1 << 2,
    Version5 = 1 << 7,
    Version6 = 1 << 8,
    Version7 = 1 << 10,
    Version8 = 1 << 12,
    Version9 = 1 << 13,
    Version10 = 1 << 14,
    Hidden = DontEnum | DontDelete,
    Builtin = DontEnum | DontDelete | ReadOnly,
};
}

// ToInt32 as the language defines it: wrapped to 32 bits, 0 for NaN.
int32_t toInt32(double d);
inline uint32_t toUint32(double d) { return uint32_t(toInt32(d)); }

// How the machine writes a number: 15 significant digits, exponents from
// 1e15 and below 1e-5.
QString numberToString(double d);
// A number in another radix (2 to 36), as Number.toString(radix) writes it.
QString numberToRadix(double d, int radix);

} // namespace orv::flash::avm1
