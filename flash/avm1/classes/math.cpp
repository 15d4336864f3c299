// Math.
#include "flash/avm1/interpreter.h"

#include <QRandomGenerator>
#include <cmath>
#include <limits>

namespace orv::flash::avm1 {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The first two arguments are made numbers, in order, even when one is
// not used.
std::vector<double> numbers(Interpreter &in, Args &a)
{
    std::vector<double> out;
    // At most two arguments are converted, always in order, so any effects of converting the
    // second happen even for one-operand functions. Further arguments are never converted.
    for (size_t i = 0; i < a.size() && i < 2; ++i)
        out.push_back(in.toNumber(a[i]));
    return out;
}

} // namespace

ORV_AVM1_INSTALL(Math, 10)
{
    ObjectPtr math = in.newObject();
    in.define(in.global(), QStringLiteral("Math"), Value(math), Attr::DontEnum);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete | Attr::ReadOnly;
    const std::pair<const char *, double> constants[] = {{"E", M_E}, {"LN10", M_LN10}, {"LN2", M_LN2},
                                                         {"LOG10E", M_LOG10E}, {"LOG2E", M_LOG2E}, {"PI", M_PI},
                                                         {"SQRT1_2", M_SQRT1_2}, {"SQRT2", M_SQRT2}};
    for (const auto &[name, v] : constants)
        in.define(math, QLatin1String(name), Value(v), hidden);
    using Unary = double (*)(double);
    const std::pair<const char *, Unary> unary[] = {
        {"abs", [](double x) { return std::fabs(x); }},
        {"acos", [](double x) { return std::acos(x); }},
        {"asin", [](double x) { return std::asin(x); }},
        {"atan", [](double x) { return std::atan(x); }},
        {"ceil", [](double x) { return std::ceil(x); }},
        {"cos", [](double x) { return std::cos(x); }},
        {"exp", [](double x) { return std::exp(x); }},
        {"floor", [](double x) { return std::floor(x); }},
        {"log", [](double x) { return std::log(x); }},
        {"round", [](double x) { return std::floor(x + 0.5); }},
        {"sin", [](double x) { return std::sin(x); }},
        {"sqrt", [](double x) { return std::sqrt(x); }},
        {"tan", [](double x) { return std::tan(x); }},
    };
    // Each unary function uses only the first number; with no arguments it returns NaN.
    for (const auto &[name, f] : unary)
        in.defineMethod(math, QLatin1String(name), [f = f](Interpreter &in, const Value &, Args &a) -> Value {
            const std::vector<double> n = numbers(in, a);
            // round is floor(x + 0.5), so halves go upward: 2.5 gives 3 and -2.5 gives -2.
            return Value(n.empty() ? kNaN : f(n[0]));
        }, Attr::DontEnum | Attr::DontDelete);
    in.defineMethod(math, QStringLiteral("atan2"), [](Interpreter &in, const Value &, Args &a) -> Value {
        const std::vector<double> n = numbers(in, a);
        return Value(n.size() < 2 ? kNaN : std::atan2(n[0], n[1]));
    }, Attr::DontEnum | Attr::DontDelete);
    in.defineMethod(math, QStringLiteral("pow"), [](Interpreter &in, const Value &, Args &a) -> Value {
        const std::vector<double> n = numbers(in, a);
        // A missing operand becomes NaN before std::pow is called.
        return Value(std::pow(n.empty() ? kNaN : n[0], n.size() < 2 ? kNaN : n[1]));
    }, Attr::DontEnum | Attr::DontDelete);
    in.defineMethod(math, QStringLiteral("min"), [](Interpreter &in, const Value &, Args &a) -> Value {
        const std::vector<double> n = numbers(in, a);
        // With no arguments, min is Infinity and max is -Infinity. With one argument, the missing
        // second counts as NaN, so Math.min(3) is NaN.
        if (n.empty())
            return Value(std::numeric_limits<double>::infinity());
        const double x = n[0], y = n.size() > 1 ? n[1] : kNaN;
        if (std::isnan(x) || std::isnan(y))
            return Value(kNaN);
        // Equal values return x, so Math.min(0, -0) returns the first argument, 0.
        return Value(y < x ? y : x);
    }, Attr::DontEnum | Attr::DontDelete);
    in.defineMethod(math, QStringLiteral("max"), [](Interpreter &in, const Value &, Args &a) -> Value {
        const std::vector<double> n = numbers(in, a);
        if (n.empty())
            return Value(-std::numeric_limits<double>::infinity());
        const double x = n[0], y = n.size() > 1 ? n[1] : kNaN;
        if (std::isnan(x) || std::isnan(y))
            return Value(kNaN);
        // As with min, equal values return the first argument.
        return Value(y > x ? y : x);
    }, Attr::DontEnum | Attr::DontDelete);
    in.defineMethod(math, QStringLiteral("random"), [](Interpreter &in, const Value &, Args &a) -> Value {
        // The arguments are converted only for their side effects. The result comes from Qt's
        // global generator and lies in [0, 1).
        numbers(in, a);
        return Value(QRandomGenerator::global()->generateDouble());
    }, Attr::DontEnum | Attr::DontDelete);
    in.numberNatives(math, 200, QStringLiteral("abs,min,max,sin,cos,atan2,tan,exp,log,sqrt,round,random,floor,ceil,atan,asin,acos,pow"));
    // Numbers the Math table does not know still read two arguments.
    in.setNativeFallback(200, [](Interpreter &in, const Value &, Args &a) -> Value {
        numbers(in, a);
        return Value(kNaN);
    });
}

} // namespace orv::flash::avm1
