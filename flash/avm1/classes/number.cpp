// Number and Boolean.
#include "flash/avm1/interpreter.h"

#include <cmath>
#include <limits>

namespace orv::flash::avm1 {

ORV_AVM1_INSTALL(Number, 10)
{
    ObjectPtr proto = in.newObject();
    // The prototype is itself a Number wrapper holding 0.
    proto->kind = Kind::Number;
    proto->primitive = Value(0.0);
    in.setProto(QStringLiteral("Number"), proto);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        const double n = a.size() ? in.toNumber(a[0]) : 0.0;
        // With new, the fresh object becomes a wrapper for the number. Called as a plain function,
        // it returns the primitive, and no argument gives 0.
        if (a.construct && self.type == Value::Obj) {
            self.o->kind = Kind::Number;
            self.o->primitive = Value(n);
            return self;
        }
        return Value(n);
    }, proto);
    in.define(in.global(), QStringLiteral("Number"), Value(ctor), Attr::DontEnum);
    const std::pair<const char *, double> constants[] = {
        {"MAX_VALUE", std::numeric_limits<double>::max()},
        {"MIN_VALUE", std::numeric_limits<double>::denorm_min()},
        {"NaN", std::numeric_limits<double>::quiet_NaN()},
        {"NEGATIVE_INFINITY", -std::numeric_limits<double>::infinity()},
        {"POSITIVE_INFINITY", std::numeric_limits<double>::infinity()}};
    for (const auto &[name, v] : constants)
        in.define(ctor, QLatin1String(name), Value(v), Attr::Builtin);
    in.defineMethod(proto, QStringLiteral("toString"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        // A value that is not a Number wrapper still formats a primitive number; anything else
        // gives undefined.
        if (self.type != Value::Obj || self.o->kind != Kind::Number)
            return self.type == Value::Number ? Value(numberToString(self.n)) : Value();
        const double n = in.toNumber(self.o->primitive);
        if (a.size() && !a[0].isUndefined()) {
            const int radix = in.toInt(a[0]);
            // Radixes 2..36 other than 10 go through numberToRadix; 16 does, while 10, 1 or 37
            // fall back to decimal formatting.
            if (radix >= 2 && radix <= 36 && radix != 10)
                return Value(numberToRadix(n, radix));
        }
        return Value(numberToString(n));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("valueOf"), [](Interpreter &, const Value &self, Args &) -> Value {
        // A wrapper yields its stored primitive, a primitive number is returned as is, and
        // anything else gives undefined.
        if (self.type == Value::Obj && self.o->kind == Kind::Number)
            return self.o->primitive;
        return self.type == Value::Number ? self : Value();
    }, hidden);
}

ORV_AVM1_INSTALL(Boolean, 10)
{
    ObjectPtr proto = in.newObject();
    // The prototype is itself a Boolean wrapper holding false.
    proto->kind = Kind::Boolean;
    proto->primitive = Value(false);
    in.setProto(QStringLiteral("Boolean"), proto);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        // With no argument the value is false, and any argument is converted by truthiness.
        const bool b = a.size() ? in.toBool(a[0]) : false;
        if (a.construct && self.type == Value::Obj) {
            self.o->kind = Kind::Boolean;
            self.o->primitive = Value(b);
            return self;
        }
        // Called as a plain function with no argument, it returns undefined rather than false.
        return a.size() ? Value(b) : Value();
    }, proto);
    in.define(in.global(), QStringLiteral("Boolean"), Value(ctor), Attr::DontEnum);
    in.defineMethod(proto, QStringLiteral("toString"), [](Interpreter &, const Value &self, Args &) -> Value {
        if (self.type == Value::Obj && self.o->kind == Kind::Boolean)
            return Value(self.o->primitive.b ? QStringLiteral("true") : QStringLiteral("false"));
        return self.type == Value::Bool ? Value(self.b ? QStringLiteral("true") : QStringLiteral("false")) : Value();
    }, hidden);
    in.defineMethod(proto, QStringLiteral("valueOf"), [](Interpreter &, const Value &self, Args &) -> Value {
        if (self.type == Value::Obj && self.o->kind == Kind::Boolean)
            return self.o->primitive;
        return self.type == Value::Bool ? self : Value();
    }, hidden);
}

} // namespace orv::flash::avm1
