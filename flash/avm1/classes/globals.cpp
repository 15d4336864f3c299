// The global functions: number parsing, escaping, property flags, timers.
#include "flash/avm1/activation.h"
#include "flash/player.h"

#include <cmath>
#include <limits>

namespace orv::flash::avm1 {

// escape() and unescape(), shared with the loaders.
QString escapeText(Interpreter &in, const QString &s)
{
    // From version 6 on, the text is turned into UTF-8 bytes before escaping; earlier versions use
    // Latin-1. So a non-ASCII character becomes several %XX groups in newer movies and one in
    // older ones: "é" gives "%C3%A9" at version 6 and "%E9" at version 5.
    const QByteArray bytes = in.version() >= 6 ? s.toUtf8() : s.toLatin1();
    QString out;
    // Each byte yields at most three characters, so this reservation covers the worst case, where
    // every byte is escaped.
    out.reserve(bytes.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : bytes) {
        const uint8_t c = uint8_t(ch);
        // Only ASCII letters and digits pass through unchanged. Everything else, including space,
        // '-', '.', '_' and '*', is written as '%' plus two uppercase hex digits, so a space
        // becomes "%20".
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            out += QLatin1Char(char(c));
        else {
            out += QLatin1Char('%');
            // The high nibble comes first: byte 0x2F gives hex[2] then hex[15], "%2F".
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 15]);
        }
    }
    return out;
}

QString unescapeText(Interpreter &in, const QString &s)
{
    QByteArray bytes;
    // Decoding picks the same version-dependent byte encoding as escapeText, so a UTF-8 sequence
    // escaped at version 6 decodes back to one character there.
    const QByteArray src = in.version() >= 6 ? s.toUtf8() : s.toLatin1();
    auto hexValue = [](char c) {
        // Yields 0–15 for a hex digit in either case and -1 for anything else, which the loop
        // treats as a malformed escape.
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    for (qsizetype i = 0; i < src.size(); ++i) {
        const char c = src[i];
        // A plus sign always decodes to a space, as in form-encoded text, so a literal '+'
        // survives only when written as "%2B".
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%') {
            // When the character after '%' is not a hex digit, or the string ends at the '%', both
            // are dropped: "a%zb" becomes "ab".
            const int hi = i + 1 < src.size() ? hexValue(src[i + 1]) : -1;
            if (hi < 0) {
                ++i; // the sign and the character after it go
                continue;
            }
            // Once the first digit is valid, two characters are consumed whatever follows. "%4G"
            // drops all three characters and "%4" at the end drops both. Only a full pair such as
            // "%41" adds a byte, here 0x41 ('A').
            const int lo = i + 2 < src.size() ? hexValue(src[i + 2]) : -1;
            i += 2;
            if (lo >= 0)
                bytes += char(hi * 16 + lo);
        } else
            bytes += c;
    }
    // The collected bytes are read back with the same encoding chosen at the start.
    return in.version() >= 6 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}


namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    // Only these six ASCII whitespace characters are skipped. Any other space, such as a no-break
    // space, is not a digit, so both parsers then return NaN.
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\v' || u == '\f';
}

// Maps '0'–'9' to 0–9 and letters of either case to 10–35, so 'z' is 35, the highest digit of
// radix 36.
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 10;
    // 99 is above every accepted radix (at most 36), so any other character ends the digit loop in
    // parseIntOf.
    return 99;
}

Value parseIntOf(Interpreter &in, Args &a)
{
    // parseInt() with no argument yields NaN rather than converting undefined.
    if (a.size() == 0)
        return Value(kNaN);
    const QString s = in.toString(a[0]);
    qsizetype i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    bool negative = false;
    // One sign is read before the prefix check, so "-0x10" parses as -16. A second sign, as in
    // "--5", is no digit and gives NaN.
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    // An absent or undefined second argument leaves radix 0, which means the radix is chosen from
    // the text. An explicit 0 means the same.
    int radix = a.size() > 1 && !a[1].isUndefined() ? in.toInt(a[1]) : 0;
    const bool hexPrefix = i + 1 < s.size() && s[i] == QLatin1Char('0') && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'));
    if (radix == 0) {
        if (hexPrefix) {
            radix = 16;
            i += 2;
        } else if (i + 1 < s.size() && s[i] == QLatin1Char('0'))
            radix = 8;
        else
            radix = 10;
    } else if (radix == 16 && hexPrefix)
        i += 2;
    // Radixes outside 2–36, such as an explicit 1 or -5, give NaN.
    if (radix < 2 || radix > 36)
        return Value(kNaN);
    double v = 0;
    bool any = false;
    // Digits accumulate in a double, so very long inputs lose precision instead of wrapping.
    // Parsing stops silently at the first non-digit for the radix: "12px" gives 12.
    for (; i < s.size(); ++i) {
        const int d = digitValue(s[i]);
        if (d >= radix)
            break;
        v = v * radix + d;
        any = true;
    }
    // A sign or prefix with no digit after it, such as "-" or "0x", gives NaN.
    if (!any)
        return Value(kNaN);
    return Value(negative ? -v : v);
}

Value parseFloatOf(Interpreter &in, Args &a)
{
    if (a.size() == 0)
        return Value(kNaN);
    const QString s = in.toString(a[0]);
    qsizetype i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    const qsizetype start = i;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        ++i;
    // digits counts both sides of the point, so ".5" and "5." pass this check, while a bare "." or
    // "+" returns NaN.
    qsizetype digits = 0;
    while (i < s.size() && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < s.size() && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
            ++i;
            ++digits;
        }
    }
    if (!digits)
        return Value(kNaN);
    // The exponent is included only when at least one digit follows the 'e' and its optional sign.
    // So "1e" and "1e+" parse as 1, while "2e3x" parses as 2000.
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+')))
            ++j;
        const qsizetype expStart = j;
        while (j < s.size() && s[j].unicode() >= '0' && s[j].unicode() <= '9')
            ++j;
        if (j > expStart)
            i = j;
    }
    bool ok = false;
    const double d = s.mid(start, i - start).toDouble(&ok);
    return Value(ok ? d : kNaN);
}

// Names given as a comma-separated string or as an array; none: all.
QStringList propertyNames(Interpreter &in, const ObjectPtr &o, const Value &names)
{
    QStringList out;
    // Only entries marked live are listed, taken in the order the property table gives them.
    if (names.isNull()) {
        for (const auto &e : o->props.entries())
            if (e.live)
                out << e.name;
    } else if (names.type == Value::Obj && names.o->kind == Kind::Array) {
        // Each array item is converted with toString, with 65536 passed to arrayItems as its
        // limit.
        for (const Value &v : in.arrayItems(names.o, 65536))
            out << in.toString(v);
    } else {
        // Any other value is stringified and split on commas without trimming, so "a, b" names "a"
        // and " b".
        out = in.toString(names).split(QLatin1Char(','));
    }
    return out;
}

} // namespace

ORV_AVM1_INSTALL(Globals, 20)
{
    const ObjectPtr g = in.global();
    // NaN and Infinity get hidden plus Attr::Version5; the functions below use defineMethod's
    // default attributes unless one is passed.
    const uint16_t hidden = Attr::DontEnum;
    in.define(g, QStringLiteral("NaN"), Value(kNaN), hidden | Attr::Version5);
    in.define(g, QStringLiteral("Infinity"), Value(std::numeric_limits<double>::infinity()), hidden | Attr::Version5);
    in.defineMethod(g, QStringLiteral("parseInt"), [](Interpreter &in, const Value &, Args &a) { return parseIntOf(in, a); });
    in.defineMethod(g, QStringLiteral("parseFloat"), [](Interpreter &in, const Value &, Args &a) { return parseFloatOf(in, a); });
    in.defineMethod(g, QStringLiteral("isNaN"), [](Interpreter &in, const Value &, Args &a) -> Value {
        // No argument at all is no number, in every version.
        return Value(a.size() == 0 || std::isnan(in.toNumber(a[0])));
    });
    // With no argument isFinite is false while isNaN is true, so an empty call is reported neither
    // finite nor a number.
    in.defineMethod(g, QStringLiteral("isFinite"), [](Interpreter &in, const Value &, Args &a) -> Value {
        return Value(a.size() > 0 && std::isfinite(in.toNumber(a[0])));
    });
    in.defineMethod(g, QStringLiteral("escape"), [](Interpreter &in, const Value &, Args &a) -> Value {
        // escape() and unescape() return undefined when called with nothing, instead of escaping
        // the string form of undefined.
        if (a.size() == 0)
            return {};
        return Value(escapeText(in, in.toString(a[0])));
    });
    in.defineMethod(g, QStringLiteral("unescape"), [](Interpreter &in, const Value &, Args &a) -> Value {
        if (a.size() == 0)
            return {};
        return Value(unescapeText(in, in.toString(a[0])));
    });
    in.defineMethod(g, QStringLiteral("ASSetPropFlags"), [](Interpreter &in, const Value &, Args &a) -> Value {
        if (a[0].type != Value::Obj)
            return {};
        const ObjectPtr o = a[0].o;
        const uint16_t setFlags = uint16_t(in.toInt(a[2]));
        const uint16_t clearFlags = uint16_t(a.size() > 3 ? in.toInt(a[3]) : 0);
        // Clear bits are removed before set bits are added, so a bit in both masks ends up set.
        // Attributes 0b101 with set 0b010 and clear 0b011 give 0b110.
        for (const QString &name : propertyNames(in, o, a[1])) {
            // __proto__ keeps its flags in protoAttrs instead of the property table, so it is
            // handled apart. Names absent from the table are skipped, never created.
            if (in.key(name) == QLatin1String("__proto__"))
                o->protoAttrs = uint16_t((o->protoAttrs & ~clearFlags) | setFlags);
            else if (Property *p = o->props.find(in.key(name)))
                p->attrs = uint16_t((p->attrs & ~clearFlags) | setFlags);
        }
        return {};
    });
    // The player's numbered natives.
    in.defineMethod(g, QStringLiteral("ASnative"), [](Interpreter &in, const Value &, Args &a) -> Value {
        // Returns undefined when the interpreter has no native for that pair of numbers.
        const ObjectPtr f = in.native(in.toInt(a[0]), in.toInt(a[1]));
        return f ? Value(f) : Value();
    });
    in.defineMethod(g, QStringLiteral("ASSetNative"), [](Interpreter &in, const Value &, Args &a) -> Value {
        if (a[0].type != Value::Obj)
            return {};
        const int category = in.toInt(a[1]);
        // Each non-empty name gets the native at first + i, so empty entries still use up an
        // index. "a,,c" with first 5 binds a to 5 and c to 7.
        const QStringList names = in.toString(a[2]).split(QLatin1Char(','));
        const int first = in.toInt(a[3]);
        for (int i = 0; i < names.size(); ++i)
            if (!names[i].isEmpty())
                if (const ObjectPtr f = in.native(category, first + i))
                    in.define(a[0].o, names[i], Value(f), Attr::DontEnum | Attr::DontDelete | Attr::ReadOnly);
        return {};
    });
    in.defineMethod(g, QStringLiteral("ASconstructor"), [](Interpreter &in, const Value &, Args &a) -> Value {
        const ObjectPtr f = in.native(in.toInt(a[0]), in.toInt(a[1]));
        if (!f)
            return {};
        // An existing own prototype is kept, so calling ASconstructor again for the same native
        // does not replace it.
        if (!in.hasOwn(f, QStringLiteral("prototype")))
            in.define(f, QStringLiteral("prototype"), Value(in.newObject()), Attr::DontEnum);
        return Value(f);
    });
    // ASnative(2, 0): whether the function calling it runs for new.
    ObjectPtr asNew = in.newFunction([](Interpreter &in, const Value &, Args &) -> Value {
        // Walks outward to the nearest function frame and reports whether that frame was entered
        // as a constructor. Outside any function the answer is false.
        for (Activation *act = in.current(); act; act = act->parent)
            if (act->isFunction)
                return Value(act->isConstruct);
        return Value(false);
    });
    // The holder object exists only to hand ASnew to numberNatives under category 2.
    in.numberNatives([&] {
        ObjectPtr holder = in.newObject(nullptr);
        in.define(holder, QStringLiteral("ASnew"), Value(asNew));
        return holder;
    }(), 2, QStringLiteral("ASnew"));
    // updateAfterEvent does nothing and returns undefined.
    in.defineMethod(g, QStringLiteral("updateAfterEvent"), [](Interpreter &, const Value &, Args &) { return Value(); });
    in.defineMethod(g, QStringLiteral("getVersion"), [](Interpreter &, const Value &, Args &) -> Value {
        return Value(QStringLiteral("LNX 32,0,0,465"));
    }, Attr::DontEnum | Attr::Version5);

    // Timers: setInterval(fn, ms, args...) or (object, "method", ms, args...).
    auto addTimer = [](Interpreter &in, Args &a, bool once) -> Value {
        // Fewer than two arguments register nothing and return undefined. So does a first argument
        // that is neither a function nor an object given with a method name and a delay.
        if (a.size() < 2)
            return {};
        Interpreter::Timer t;
        size_t next = 0;
        // A function in first place wins, with the delay as second argument. Any other object
        // needs at least three arguments: a method name, then the delay.
        if (a[0].type == Value::Obj && a[0].o->isFunction()) {
            t.callee = a[0];
            next = 1;
        } else if (a[0].type == Value::Obj && a.size() >= 3) {
            t.self = a[0];
            t.method = in.toString(a[1]);
            next = 2;
        } else
            return {};
        const double every = in.toNumber(a[next]);
        // A NaN, infinite or negative delay becomes 0.
        t.every = std::isfinite(every) ? std::max(0.0, every) : 0.0;
        t.once = once;
        // Arguments after the delay are copied into t.args in order: setInterval(obj, "tick", 100,
        // 1, 2) stores 1 and 2.
        for (size_t i = next + 1; i < a.size(); ++i)
            t.args.push_back(a[i]);
        // The number returned comes from in.addTimer and is what clearInterval and clearTimeout
        // take.
        return Value(in.addTimer(std::move(t)));
    };
    in.defineMethod(g, QStringLiteral("setInterval"), [addTimer](Interpreter &in, const Value &, Args &a) { return addTimer(in, a, false); });
    in.defineMethod(g, QStringLiteral("setTimeout"), [addTimer](Interpreter &in, const Value &, Args &a) { return addTimer(in, a, true); },
                    Attr::DontEnum | Attr::Version8);
    // One body serves both clear functions, so clearInterval also removes a timer made by
    // setTimeout, and the reverse.
    auto clear = [](Interpreter &in, const Value &, Args &a) -> Value {
        in.clearTimer(in.toInt(a[0]));
        return {};
    };
    in.defineMethod(g, QStringLiteral("clearInterval"), clear);
    in.defineMethod(g, QStringLiteral("clearTimeout"), clear, Attr::DontEnum | Attr::Version8);
}

} // namespace orv::flash::avm1
