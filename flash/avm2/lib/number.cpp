// Number, int, uint, Boolean and Math.
#include "flash/avm2/builtins.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <random>

namespace orv::flash::avm2 {

namespace {

// Returns the numeric receiver for the toString, toLocaleString and valueOf methods of Number, int
// and uint. The prototype objects of those three classes count as 0 rather than failing. Any other
// non-numeric receiver goes to incompatible, with the method name given for the message.
double thisNumber(Vm &vm, const Value &self, const char *method)
{
    // The prototype itself stands for 0.
    if (Object *o = self.asObject(); o && vm.numberClass && (o == vm.numberClass->prototype.get() || (vm.intClass && o == vm.intClass->prototype.get())
                                                              || (vm.uintClass && o == vm.uintClass->prototype.get())))
        return 0;
    if (!self.isNumeric())
        incompatible(vm, method);
    return self.asNumber();
}

// Digits and exponent of x rounded to `digits` significant digits.
std::pair<QString, int> significant(double x, int digits)
{
    // Exponential notation with digits-1 fraction places yields exactly `digits` significant
    // digits. For 1234.5 with 3 digits it gives "1.23e+03", so the mantissa becomes "123" and the
    // exponent 3. fabs drops the sign, which callers add back.
    const QString e = QString::number(std::fabs(x), 'e', digits - 1);
    const qsizetype at = e.indexOf(QLatin1Char('e'));
    QString m = e.left(at);
    m.remove(QLatin1Char('.'));
    // toInt accepts the leading sign, so "+03" reads as 3 and "-07" as -7.
    return {m, e.mid(at + 1).toInt()};
}

// Magnitudes of 1e21 and above, NaN and the infinities fall back to the general numberToString
// text, so fixed notation is only produced below that bound.
QString toFixedText(double x, int digits)
{
    if (std::fabs(x) >= 1e21 || !std::isfinite(x))
        return numberToString(x);
    if (x == 0)
        x = 0; // no minus sign for -0
    // digits is the number of fraction places: toFixedText(3.14159, 2) gives "3.14".
    return QString::number(x, 'f', digits);
}

// When shortest is set, digits is ignored and Qt picks the fewest digits that read back as the
// same double.
QString toExponentialText(double x, int digits, bool shortest)
{
    if (!std::isfinite(x))
        return numberToString(x);
    // In the shortest case, 1500 gives "1.5e+03" before the exponent is rewritten below.
    QString e = shortest ? QString::number(x, 'e', QLocale::FloatingPointShortest) : QString::number(x, 'e', digits);
    // "1.5e+03" is written "1.5e+3".
    static const QRegularExpression exp(QStringLiteral("e([+-])0*(\\d)"));
    // Only the zeros between the sign and the last exponent digit go. Because \d needs one digit,
    // "e+00" becomes "e+0" and "e-10" stays "e-10".
    e.replace(exp, QStringLiteral("e\\1\\2"));
    return e;
}

// Writes x with p significant digits, in exponential form when the exponent is below -6 or at
// least p, and positionally otherwise.
QString toPrecisionText(double x, int p)
{
    if (!std::isfinite(x))
        return numberToString(x);
    if (x == 0)
        return p > 1 ? QStringLiteral("0.") + QString(p - 1, QLatin1Char('0')) : QStringLiteral("0");
    const auto [m, e] = significant(x, p);
    const QString sign = x < 0 ? QStringLiteral("-") : QString();
    // Example: x=123456, p=2 gives m="12" and e=5, and 5 >= 2 yields "1.2e+5".
    if (e < -6 || e >= p) {
        QString out = m.left(1);
        if (p > 1)
            out += QLatin1Char('.') + m.mid(1);
        return sign + out + QLatin1Char('e') + (e >= 0 ? QLatin1Char('+') : QLatin1Char('-')) + QString::number(std::abs(e));
    }
    // Example: x=123.456, p=5 gives m="12346" and e=2, so "123" + "." + "46" = "123.46".
    if (e >= 0) {
        QString out = m.left(e + 1);
        if (p > e + 1)
            out += QLatin1Char('.') + m.mid(e + 1);
        return sign + out;
    }
    // Example: x=0.00123, p=2 gives m="12" and e=-3, so "0." plus two zeros plus "12" = "0.0012".
    return sign + QStringLiteral("0.") + QString(-e - 1, QLatin1Char('0')) + m;
}

// The methods Number, int and uint share on their prototypes.
void numberMethods(ClassBuilder &b, const char *name)
{
    // cls is captured by value so each class's closures name themselves in errors, for example
    // "int.prototype.toString".
    const QString cls = QLatin1String(name);
    b.proto(QStringLiteral("toString"), [cls](Vm &vm, const Value &self, Args a) {
        const double x = thisNumber(vm, self, (cls + QStringLiteral(".prototype.toString")).toLatin1().constData());
        // A missing or undefined radix means 10. Any other value goes through toInt32, and a
        // result outside 2..36 raises RangeError 1003 carrying that radix.
        const int radix = a.has(0) && !a[0].isUndefined() ? vm.toInt32(a[0]) : 10;
        if (radix < 2 || radix > 36)
            vm.throwError(QStringLiteral("RangeError"), 1003, {QString::number(radix)});
        return Value(numberToString(x, radix));
    }, 1);
    b.proto(QStringLiteral("toLocaleString"), [cls](Vm &vm, const Value &self, Args) {
        return Value(numberToString(thisNumber(vm, self, (cls + QStringLiteral(".prototype.toLocaleString")).toLatin1().constData())));
    });
    b.proto(QStringLiteral("valueOf"), [cls](Vm &vm, const Value &self, Args) {
        return Value::fromDouble(thisNumber(vm, self, (cls + QStringLiteral(".prototype.valueOf")).toLatin1().constData()));
    });
    b.proto(QStringLiteral("toFixed"), [](Vm &vm, const Value &self, Args a) {
        // The receiver is converted with vm.toNumber rather than thisNumber, so any value is
        // accepted here and converted.
        const double x = vm.toNumber(self);
        const double d = argNumber(vm, a, 0, 0);
        // The negated test also rejects NaN. Fractional counts are truncated by int(d), so 2.7
        // becomes 2.
        if (!(d >= 0 && d <= 20))
            vm.throwError(QStringLiteral("RangeError"), 1002);
        return Value(toFixedText(x, int(d)));
    }, 1);
    b.proto(QStringLiteral("toExponential"), [](Vm &vm, const Value &self, Args a) {
        const double x = vm.toNumber(self);
        // This is worked out before argNumber because that call's default of 0 would make an
        // omitted count look like an explicit 0.
        const bool shortest = !a.has(0) || a[0].isUndefined();
        const double d = argNumber(vm, a, 0, 0);
        if (!(d >= 0 && d <= 20))
            vm.throwError(QStringLiteral("RangeError"), 1002);
        return Value(toExponentialText(x, int(d), shortest));
    }, 1);
    b.proto(QStringLiteral("toPrecision"), [](Vm &vm, const Value &self, Args a) {
        const double x = vm.toNumber(self);
        // Without a precision the result matches plain string conversion.
        if (!a.has(0) || a[0].isUndefined())
            return Value(numberToString(x));
        const double p = vm.toNumber(a[0]);
        // Precision must lie in 1..21; NaN fails the negated test as well.
        if (!(p >= 1 && p <= 21))
            vm.throwError(QStringLiteral("RangeError"), 1002);
        return Value(toPrecisionText(x, int(p)));
    }, 1);
}

void installNumber(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("Number"));
    // One convert lambda serves both call and construct, so `new Number(x)` and `Number(x)` both
    // give a primitive number Value.
    b.final().sealed();
    vm.numberClass = b.cls();
    // No argument gives 0.0; extra arguments are ignored.
    auto convert = [](Vm &vm, Class *, Args a) { return a.size() ? Value(vm.toNumber(a[0])) : Value(0.0); };
    b.call(convert);
    b.cls()->constructFn = convert;
    b.constant(QStringLiteral("MAX_VALUE"), Value(1.7976931348623157e308));
    b.constant(QStringLiteral("MIN_VALUE"), Value(4.9406564584124654e-324));
    b.constant(QStringLiteral("NaN"), Value(std::nan("")));
    b.constant(QStringLiteral("NEGATIVE_INFINITY"), Value(-INFINITY));
    b.constant(QStringLiteral("POSITIVE_INFINITY"), Value(INFINITY));
    b.constant(QStringLiteral("length"), Value(1));
    numberMethods(b, "Number");
    b.done();
}

void installInt(Vm &vm)
{
    // thisNumber compares against the int and uint prototypes only when vm.numberClass is set, so
    // Number is looked up before int is built.
    vm.classByName(QStringLiteral("Number"));
    ClassBuilder b(vm, QStringLiteral("int"));
    b.final().sealed();
    vm.intClass = b.cls();
    // toInt32 wraps out-of-range values into the signed 32-bit range.
    auto convert = [](Vm &vm, Class *, Args a) { return a.size() ? Value(vm.toInt32(a[0])) : Value(0); };
    b.call(convert);
    b.cls()->constructFn = convert;
    b.constant(QStringLiteral("MAX_VALUE"), Value(int32_t(2147483647)));
    b.constant(QStringLiteral("MIN_VALUE"), Value(int32_t(-2147483647 - 1)));
    b.constant(QStringLiteral("length"), Value(1));
    numberMethods(b, "int");
    b.done();
}

void installUint(Vm &vm)
{
    vm.classByName(QStringLiteral("Number"));
    ClassBuilder b(vm, QStringLiteral("uint"));
    b.final().sealed();
    vm.uintClass = b.cls();
    // toUint32 wraps into 0..4294967295, so -1 becomes 4294967295.
    auto convert = [](Vm &vm, Class *, Args a) { return a.size() ? Value(vm.toUint32(a[0])) : Value(0); };
    b.call(convert);
    b.cls()->constructFn = convert;
    b.constant(QStringLiteral("MAX_VALUE"), Value(uint32_t(4294967295u)));
    b.constant(QStringLiteral("MIN_VALUE"), Value(0));
    b.constant(QStringLiteral("length"), Value(1));
    numberMethods(b, "uint");
    b.done();
}

void installBoolean(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("Boolean"));
    b.final().sealed();
    vm.booleanClass = b.cls();
    // Conversion uses toBoolean; a call with no argument gives false.
    auto convert = [](Vm &, Class *, Args a) { return Value(a.size() ? toBoolean(a[0]) : false); };
    b.call(convert);
    b.cls()->constructFn = convert;
    b.constant(QStringLiteral("length"), Value(1));
    // The prototype itself stands for false.
    auto boolOf = [](Vm &vm, const Value &self, const char *method) {
        if (self.asObject() && self.asObject() == vm.booleanClass->prototype.get())
            return false;
        // Any other non-boolean receiver goes to incompatible with the method name.
        if (!self.isBool())
            incompatible(vm, method);
        return self.asBool();
    };
    b.proto(QStringLiteral("toString"), [boolOf](Vm &vm, const Value &self, Args) {
        return Value(boolOf(vm, self, "Boolean.prototype.toString") ? QStringLiteral("true") : QStringLiteral("false"));
    });
    b.proto(QStringLiteral("valueOf"), [boolOf](Vm &vm, const Value &self, Args) { return Value(boolOf(vm, self, "Boolean.prototype.valueOf")); });
    b.done();
}

// Halves round toward +infinity: 2.5 gives 3, and -2.5 gives floor(-2.0) = -2.
double roundHalfUp(double x)
{
    // NaN, the infinities and both zeros come back unchanged, so -0 keeps its sign.
    if (!std::isfinite(x) || x == 0)
        return x;
    // floor(x + 0.5) would give +0 for this range (for -0.3, floor(0.2) = 0), so the negative sign
    // is kept explicitly.
    if (x < 0 && x >= -0.5)
        return -0.0;
    return std::floor(x + 0.5);
}

void installMath(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("Math"));
    b.final().sealed();
    // Math can be neither called nor constructed: a call throws TypeError 1075 and `new` throws
    // 1076.
    b.call([](Vm &vm, Class *, Args) -> Value { vm.throwError(QStringLiteral("TypeError"), 1075); });
    b.cls()->constructFn = [](Vm &vm, Class *, Args) -> Value { vm.throwError(QStringLiteral("TypeError"), 1076); };
    const std::pair<const char *, double> constants[] = {
        {"E", M_E}, {"LN10", M_LN10}, {"LN2", M_LN2}, {"LOG10E", M_LOG10E}, {"LOG2E", M_LOG2E},
        {"PI", M_PI}, {"SQRT1_2", M_SQRT1_2}, {"SQRT2", M_SQRT2}};
    for (const auto &[k, v] : constants)
        b.constant(QLatin1String(k), Value(v));
    using F = double (*)(double);
    // The lambdas capture nothing, so each one converts to the plain function pointer F and can
    // sit in one table.
    const std::pair<const char *, F> unary[] = {
        {"abs", [](double x) { return std::fabs(x); }}, {"acos", [](double x) { return std::acos(x); }},
        {"asin", [](double x) { return std::asin(x); }}, {"atan", [](double x) { return std::atan(x); }},
        {"ceil", [](double x) { return std::ceil(x); }}, {"cos", [](double x) { return std::cos(x); }},
        {"exp", [](double x) { return std::exp(x); }}, {"floor", [](double x) { return std::floor(x); }},
        {"log", [](double x) { return std::log(x); }}, {"round", roundHalfUp},
        {"sin", [](double x) { return std::sin(x); }}, {"sqrt", [](double x) { return std::sqrt(x); }},
        {"tan", [](double x) { return std::tan(x); }}};
    for (const auto &[k, f] : unary) {
        // The pointer is copied into the closure because the table is a local array that is gone
        // once installMath returns.
        F fn = f;
        b.staticMethod(QLatin1String(k), [fn](Vm &vm, const Value &, Args a) {
            // A missing argument gives NaN, so Math.abs() is NaN.
            return Value::fromDouble(fn(a.size() ? vm.toNumber(a[0]) : std::nan("")));
        }, 1);
    }
    b.staticMethod(QStringLiteral("atan2"), [](Vm &vm, const Value &, Args a) {
        // atan2 takes y first and then x; each missing argument is NaN.
        const double y = argNumber(vm, a, 0, std::nan(""));
        return Value::fromDouble(std::atan2(y, argNumber(vm, a, 1, std::nan(""))));
    }, 2);
    b.staticMethod(QStringLiteral("pow"), [](Vm &vm, const Value &, Args a) {
        const double x = argNumber(vm, a, 0, std::nan("")), y = argNumber(vm, a, 1, std::nan(""));
        // Exponents where std::pow would return 1, namely a NaN exponent (even with x=1) and ±1
        // raised to ±Infinity, give NaN instead.
        if (std::isnan(y) || (std::fabs(x) == 1 && std::isinf(y)))
            return Value(std::nan(""));
        return Value::fromDouble(std::pow(x, y));
    }, 2);
    auto extreme = [](bool max) {
        return [max](Vm &vm, const Value &, Args a) {
            double r = max ? -INFINITY : INFINITY;
            bool nan = false;
            // Every argument is converted even after a NaN is seen. At a tie between zeros, max
            // keeps +0 and min keeps -0, so max(-0, 0) returns +0.
            for (const Value &v : a) {
                const double x = vm.toNumber(v);
                if (std::isnan(x))
                    nan = true;
                else if (max ? (x > r || (x == 0 && r == 0 && !std::signbit(x))) : (x < r || (x == 0 && r == 0 && std::signbit(x))))
                    r = x;
            }
            // With no arguments the starting value comes back: max gives -Infinity and min gives
            // Infinity.
            return nan ? Value(std::nan("")) : Value::fromDouble(r);
        };
    };
    b.staticMethod(QStringLiteral("max"), extreme(true), 2);
    b.staticMethod(QStringLiteral("min"), extreme(false), 2);
    b.staticMethod(QStringLiteral("random"), [](Vm &, const Value &, Args) {
        // One engine, seeded once from random_device, serves every call. The distribution yields
        // values in [0, 1).
        static std::mt19937_64 rng(std::random_device{}());
        return Value(std::uniform_real_distribution<double>(0.0, 1.0)(rng));
    });
    b.done();
}

} // namespace

// Each installer is registered under the class name it builds.
AVM2_REGISTER("Number", installNumber);
AVM2_REGISTER("int", installInt);
AVM2_REGISTER("uint", installUint);
AVM2_REGISTER("Boolean", installBoolean);
AVM2_REGISTER("Math", installMath);

} // namespace orv::flash::avm2
