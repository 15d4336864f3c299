/*
 * Implements the release side of reference counting, string values that join into ropes and are
 * flattened later, and ECMAScript-style conversions between numbers, strings, booleans and int32.
 * releaseCounted runs frees through a per-thread queue, so a release that causes more releases
 * never nests. concat makes a Rope once the joined length reaches 512 characters. stringLength
 * reads a rope's cached length without flattening it, and flatten turns the tree into one QString
 * in place. The conversion functions are free functions over doubles, strings and Values and share
 * no state.
 */
#include "flash/avm2/value.h"

#include "flash/avm2/object.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <vector>

namespace orv::flash::avm2 {

// The first release on a thread drains the queue. Any delete that releases further objects only
// pushes them, since freeing is set, and the loop below deletes them. A long chain in which each
// object holds the next is therefore freed iteratively, not by deep recursion.
void releaseCounted(const Counted *c)
{
    // Freeing one object may free what it holds: queued, not nested.
    static thread_local std::vector<const Counted *> pending;
    static thread_local bool freeing = false;
    pending.push_back(c);
    if (freeing)
        return;
    freeing = true;
    while (!pending.empty()) {
        const Counted *p = pending.back();
        pending.pop_back();
        delete p;
    }
    freeing = false;
}

void retainObject(Object *o)
{
    retain(o);
}

void releaseObject(Object *o)
{
    release(o);
}

namespace {

// A concatenation node. Each side is a Value, so it can be a flat string or another rope. length
// caches the total so it never has to be recounted.
struct Rope : Counted {
    Value left, right;
    qsizetype length = 0;
};

} // namespace

Value Value::concat(const Value &a, const Value &b)
{
    const qsizetype n = a.stringLength() + b.stringLength();
    // Results under 512 characters are joined at once. Longer ones become a Rope node, so
    // appending to a long string adds a node instead of copying: 300 + 300 characters gives a rope
    // of length 600.
    if (n < 512)
        return Value(a.asString() + b.asString());
    auto *r = new Rope;
    r->left = a;
    r->right = b;
    r->length = n;
    Value v;
    v.type_ = String;
    v.rope_ = r;
    // The returned Value owns one reference to the rope, which flatten releases once the text is
    // built.
    retain(r);
    return v;
}

qsizetype Value::stringLength() const
{
    if (type_ == String && rope_)
        return static_cast<const Rope *>(rope_)->length;
    return s_.size();
}

// Right is pushed before left so left pops first, giving left-to-right order. The value is
// rewritten in place even though the method is const. The old rope is released only after s_ is
// set, so its parts stay alive while they are copied.
void Value::flatten() const
{
    QString out;
    out.reserve(static_cast<const Rope *>(rope_)->length);
    // Left to right without recursion: ropes may be deep.
    std::vector<const Value *> todo{this};
    while (!todo.empty()) {
        const Value *v = todo.back();
        todo.pop_back();
        if (v->rope_) {
            const auto *r = static_cast<const Rope *>(v->rope_);
            todo.push_back(&r->right);
            todo.push_back(&r->left);
        } else {
            out += v->s_;
        }
    }
    const Counted *old = rope_;
    s_ = std::move(out);
    rope_ = nullptr;
    release(old);
}

// A null pointer makes a Null value rather than an object value holding nullptr.
Value::Value(Object *o)
{
    if (o) {
        type_ = Obj;
        o_ = o;
        retain(o);
    } else {
        type_ = Null;
        b_ = false;
    }
}

QString numberToString(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (d == 0)
        return QStringLiteral("0");
    // Whole numbers below 2^31 in magnitude print as plain integers; all other finite values take
    // the digit layout below.
    if (std::fabs(d) < 2147483648.0 && d == std::trunc(d))
        return QString::number(qint64(d));
    // The shortest digits that read back the same, laid out as
    // ECMAScript's Number.prototype.toString does.
    QString e = QString::number(d, 'e', QLocale::FloatingPointShortest);
    const bool negative = e.startsWith(QLatin1Char('-'));
    if (negative)
        e.remove(0, 1);
    const qsizetype at = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(at);
    digits.remove(QLatin1Char('.'));
    // k counts significant digits, and n is the decimal exponent plus one, which is where the
    // point falls. For 0.000123, digits "123" give k=3 and n=-3, so the result is "0.000123". For
    // 1.5e-7, n=-6, which falls outside the range, so the result is "1.5e-7". For 1e21, n=22,
    // which gives "1e+21".
    const int k = int(digits.size()), n = e.mid(at + 1).toInt() + 1;
    QString out;
    if (k <= n && n <= 21)
        out = digits + QString(n - k, QLatin1Char('0'));
    else if (0 < n && n <= 21)
        out = digits.left(n) + QLatin1Char('.') + digits.mid(n);
    else if (-6 < n && n <= 0)
        out = QStringLiteral("0.") + QString(-n, QLatin1Char('0')) + digits;
    else
        out = digits.left(1) + (k > 1 ? QLatin1Char('.') + digits.mid(1) : QString()) + QLatin1Char('e')
              + (n - 1 >= 0 ? QLatin1Char('+') : QLatin1Char('-')) + QString::number(std::abs(n - 1));
    return negative ? QLatin1Char('-') + out : out;
}

QString numberToString(double d, int radix)
{
    // Other radixes build the integer part by repeated division, capped at 1100 digits, and the
    // fraction by up to 20 multiplications. For 10.5 in radix 2, 10 gives "1010" and .5 gives
    // ".1", so the result is "1010.1".
    if (radix == 10 || std::isnan(d) || std::isinf(d))
        return numberToString(d);
    const bool negative = d < 0;
    double v = std::fabs(d);
    double ip = std::floor(v);
    double fp = v - ip;
    QString digits;
    static const char chars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (ip == 0)
        digits = QStringLiteral("0");
    while (ip >= 1 && digits.size() < 1100) {
        const double q = std::floor(ip / radix);
        const int r = int(ip - q * radix);
        digits.prepend(QLatin1Char(chars[std::clamp(r, 0, 35)]));
        ip = q;
    }
    if (fp > 0) {
        digits += QLatin1Char('.');
        for (int i = 0; i < 20 && fp > 0; ++i) {
            fp *= radix;
            const int dgt = int(std::floor(fp));
            digits += QLatin1Char(chars[dgt]);
            fp -= dgt;
        }
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

namespace {

bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    // Besides the listed characters, any character in the Unicode space-separator category counts
    // as space.
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == 0x0B || u == 0x0C || u == 0xA0 || u == 0x2028
           || u == 0x2029 || u == 0xFEFF || c.category() == QChar::Separator_Space;
}

} // namespace

// A trimmed empty string gives 0. "0x" with hex digits gives their value, with no sign allowed.
// "Infinity" may take a sign. Otherwise only ASCII digits with an optional point and exponent are
// accepted, with nothing after them: " 12e3 " gives 12000, ".5" gives 0.5, while "1e" and "." give
// NaN.
double stringToNumber(const QString &s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && isSpace(s[a]))
        ++a;
    while (b > a && isSpace(s[b - 1]))
        --b;
    if (a == b)
        return 0;
    const QStringView t = QStringView(s).mid(a, b - a);
    if (t.size() > 2 && t[0] == QLatin1Char('0') && (t[1] == QLatin1Char('x') || t[1] == QLatin1Char('X'))) {
        double v = 0;
        for (qsizetype i = 2; i < t.size(); ++i) {
            const int dgt = QChar(t[i]).isDigit() ? t[i].unicode() - '0'
                            : (t[i].toLower() >= QLatin1Char('a') && t[i].toLower() <= QLatin1Char('f')) ? t[i].toLower().unicode() - 'a' + 10
                                                                                                      : -1;
            if (dgt < 0)
                return std::numeric_limits<double>::quiet_NaN();
            v = v * 16 + dgt;
        }
        return v;
    }
    QStringView body = t;
    bool negative = false;
    if (body.startsWith(QLatin1Char('-')) || body.startsWith(QLatin1Char('+'))) {
        negative = body[0] == QLatin1Char('-');
        body = body.mid(1);
    }
    if (body == QLatin1String("Infinity"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // Digits, a point, digits, an exponent: nothing else.
    qsizetype i = 0;
    bool any = false;
    // The check below 128 rejects non-ASCII digits that isDigit accepts.
    while (i < body.size() && body[i].isDigit() && body[i].unicode() < 128)
        ++i, any = true;
    if (i < body.size() && body[i] == QLatin1Char('.')) {
        ++i;
        while (i < body.size() && body[i].isDigit() && body[i].unicode() < 128)
            ++i, any = true;
    }
    if (!any)
        return std::numeric_limits<double>::quiet_NaN();
    if (i < body.size() && (body[i] == QLatin1Char('e') || body[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < body.size() && (body[j] == QLatin1Char('+') || body[j] == QLatin1Char('-')))
            ++j;
        qsizetype k = j;
        while (k < body.size() && body[k].isDigit() && body[k].unicode() < 128)
            ++k;
        if (k == j)
            return std::numeric_limits<double>::quiet_NaN();
        i = k;
    }
    if (i != body.size())
        return std::numeric_limits<double>::quiet_NaN();
    const double v = body.toString().toDouble();
    return negative ? -v : v;
}

// NaN and infinities give 0, and values in range are truncated. Any other value is reduced modulo
// 2^32 and read as signed: 4294967297 gives 1 and 2147483648 gives -2147483648.
int32_t doubleToInt32(double d)
{
    if (!std::isfinite(d))
        return 0;
    if (d >= -2147483648.0 && d <= 2147483647.0)
        return int32_t(d);
    double m = std::fmod(std::trunc(d), 4294967296.0);
    if (m < 0)
        m += 4294967296.0;
    return int32_t(uint32_t(m));
}

bool toBoolean(const Value &v)
{
    switch (v.type()) {
    case Value::Undefined:
    case Value::Null:
        return false;
    case Value::Bool:
        return v.asBool();
    case Value::Int:
        return v.asInt() != 0;
    case Value::Number:
        // Numbers are false only at zero and NaN, strings only when empty, and every object is
        // true.
        return !(v.asNumber() == 0 || std::isnan(v.asNumber()));
    case Value::String:
        return !v.asString().isEmpty();
    case Value::Obj:
        return true;
    }
    return false;
}

QString typeOfPrimitive(const Value &v)
{
    switch (v.type()) {
    case Value::Undefined:
        return QStringLiteral("undefined");
    case Value::Null:
        // Null reports "object", and Int and Number both report "number".
        return QStringLiteral("object");
    case Value::Bool:
        return QStringLiteral("boolean");
    case Value::Int:
    case Value::Number:
        return QStringLiteral("number");
    case Value::String:
        return QStringLiteral("string");
    case Value::Obj:
        return QStringLiteral("object");
    }
    return QString();
}

} // namespace orv::flash::avm2
