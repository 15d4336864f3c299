// String.
#include "flash/avm1/interpreter.h"

#include <cmath>

namespace orv::flash::avm1 {

namespace {

// A String wrapper gives its primitive; any other this, a plain string included, goes through
// toString.
QString thisString(Interpreter &in, const Value &self)
{
    if (self.type == Value::Obj && self.o->kind == Kind::String)
        return in.toString(self.o->primitive);
    return in.toString(self);
}

// A position argument: wrapped to 32 bits, kept within 0..length.
qsizetype clampPosition(int32_t v, qsizetype length)
{
    // Example: with length 5, -2 gives 0 and 9 gives 5.
    return v < 0 ? 0 : std::min<qsizetype>(v, length);
}

// A position that may count from the end.
qsizetype relativePosition(int32_t v, qsizetype length)
{
    // Example: with length 5, -2 gives 3, -9 gives 0 and 9 gives 5.
    if (v < 0)
        return std::max<qsizetype>(0, length + v);
    return std::min<qsizetype>(v, length);
}

// Case mapping a character at a time, by the letters' simple mappings.
QString mapCase(const QString &s, bool upper)
{
    // Each UTF-16 unit is mapped alone, so the result always has the input's length.
    QString out = s;
    for (QChar &c : out) {
        const char32_t u = c.unicode();
        // ASCII letters shift by 32 directly; other ASCII characters stay as they are.
        if (u < 128) {
            if (upper && u >= 'a' && u <= 'z')
                c = QChar(char16_t(u - 32));
            else if (!upper && u >= 'A' && u <= 'Z')
                c = QChar(char16_t(u + 32));
            continue;
        }
        // Where the reference's case table differs from today's Unicode:
        // simple mappings of letters with special full ones, the Georgian
        // capitals of old, and Greek sigmas by their offset.
        if (upper) {
            if ((u >= 0x1F80 && u <= 0x1F87) || (u >= 0x1F90 && u <= 0x1F97) || (u >= 0x1FA0 && u <= 0x1FA7)) {
                c = QChar(char16_t(u + 8));
                continue;
            }
            if (u == 0x1FB3 || u == 0x1FC3 || u == 0x1FF3) {
                c = QChar(char16_t(u + 9));
                continue;
            }
            if (u == 0x3C2 || u == 0x3F2) {
                c = QChar(char16_t(u == 0x3C2 ? 0x3A2 : 0x3A3));
                continue;
            }
        } else {
            if (u >= 0x10A0 && u <= 0x10C5) {
                c = QChar(char16_t(u + 0x30));
                continue;
            }
            if (u == 0x130 || u == 0x3A2) {
                c = QChar(char16_t(u == 0x130 ? 'i' : 0x3C2));
                continue;
            }
        }
        // Every other unit takes Qt's simple mapping; a mapping beyond 0xFFFF is not applied.
        const char32_t m = upper ? QChar::toUpper(u) : QChar::toLower(u);
        if (m != u && m <= 0xFFFF)
            c = QChar(char16_t(m));
    }
    return out;
}

} // namespace

ORV_AVM1_INSTALL(String, 10)
{
    ObjectPtr proto = in.newObject();
    // The prototype is itself a wrapper of the empty string, so methods called on it see "".
    proto->kind = Kind::String;
    proto->primitive = Value(QString());
    in.setProto(QStringLiteral("String"), proto);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    // With new, the object becomes a wrapper of the converted string, with a fixed length
    // property; called as a function, it returns the primitive string. With no argument the string
    // is empty.
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        const QString s = a.size() ? in.toString(a[0]) : QString();
        if (a.construct && self.type == Value::Obj) {
            self.o->kind = Kind::String;
            self.o->primitive = Value(s);
            in.define(self.o, QStringLiteral("length"), Value(double(s.size())), Attr::DontEnum | Attr::DontDelete);
            return self;
        }
        return Value(s);
    }, proto);
    in.define(in.global(), QStringLiteral("String"), Value(ctor), Attr::DontEnum);
    in.defineMethod(ctor, QStringLiteral("fromCharCode"), [](Interpreter &in, const Value &, Args &a) -> Value {
        QString s;
        for (const Value &v : a.v) {
            // Each code is wrapped to 16 bits, and a code of 0 ends the string: fromCharCode(72,
            // 65536, 73) gives "H", because 65536 wraps to 0.
            const uint16_t c = uint16_t(in.toInt(v));
            if (c == 0)
                break;
            s += QChar(char16_t(c));
        }
        return Value(s);
    }, hidden);

    in.defineMethod(proto, QStringLiteral("toString"), [](Interpreter &in, const Value &self, Args &) -> Value {
        if (self.type == Value::Obj && self.o->kind == Kind::String)
            return self.o->primitive;
        if (self.type == Value::String)
            return self;
        return Value(in.toString(self));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("valueOf"), [](Interpreter &in, const Value &self, Args &) -> Value {
        if (self.type == Value::Obj && self.o->kind == Kind::String)
            return self.o->primitive;
        return Value(in.toString(self));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("charAt"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        const QString s = thisString(in, self);
        const int32_t i = a.size() ? in.toInt(a[0]) : 0;
        // An index out of range gives the empty string; a missing index reads as 0.
        if (i < 0 || i >= s.size())
            return Value(QString());
        return Value(QString(s.at(i)));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("charCodeAt"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        const QString s = thisString(in, self);
        const int32_t i = a.size() ? in.toInt(a[0]) : 0;
        // An index out of range gives NaN.
        if (i < 0 || i >= s.size())
            return Value(std::nan(""));
        return Value(double(s.at(i).unicode()));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("concat"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        QString s = thisString(in, self);
        for (const Value &v : a.v)
            s += in.toString(v);
        return Value(s);
    }, hidden);
    in.defineMethod(proto, QStringLiteral("indexOf"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (a.size() == 0)
            return {};
        const QString s = thisString(in, self);
        const QString what = in.toString(a[0]);
        const int32_t from = a.size() > 1 ? in.toInt(a[1]) : 0;
        // A start past the length gives -1, even for an empty search string, and a negative start
        // searches from 0. Example: "abc".indexOf("", 4) gives -1 and "abc".indexOf("", 3) gives
        // 3.
        if (from > s.size())
            return Value(-1);
        return Value(double(s.indexOf(what, clampPosition(from, s.size()))));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("lastIndexOf"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (a.size() == 0)
            return {};
        const QString s = thisString(in, self);
        const QString what = in.toString(a[0]);
        // Without a usable start the search runs from the end; a given start is capped at the
        // length, and a negative one gives -1 at once.
        qsizetype from = s.size();
        if (a.size() > 1 && !a[1].isUndefined()) {
            const int32_t f = in.toInt(a[1]);
            if (f < 0)
                return Value(-1);
            from = std::min<qsizetype>(f, s.size());
        }
        return Value(double(s.lastIndexOf(what, from)));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("slice"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (a.size() == 0)
            return {};
        const QString s = thisString(in, self);
        const qsizetype start = relativePosition(in.toInt(a[0]), s.size());
        // An undefined end means the rest of the string. Example: "abcdef".slice(-3) gives "def",
        // and slice(4, 2) gives "".
        const qsizetype end = a.size() > 1 && !a[1].isUndefined() ? relativePosition(in.toInt(a[1]), s.size()) : s.size();
        return Value(end > start ? s.mid(start, end - start) : QString());
    }, hidden);
    in.defineMethod(proto, QStringLiteral("substring"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (a.size() == 0)
            return {};
        const QString s = thisString(in, self);
        qsizetype start = clampPosition(in.toInt(a[0]), s.size());
        qsizetype end = a.size() > 1 && !a[1].isUndefined() ? clampPosition(in.toInt(a[1]), s.size()) : s.size();
        // Reversed bounds are swapped: "abcdef".substring(4, 1) gives "bcd".
        if (end < start)
            std::swap(start, end);
        return Value(s.mid(start, end - start));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("substr"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (a.size() == 0)
            return {};
        const QString s = thisString(in, self);
        const qsizetype start = relativePosition(in.toInt(a[0]), s.size());
        qsizetype len = s.size() - start;
        if (a.size() > 1 && !a[1].isUndefined()) {
            // The length goes through toInt first, so fractions are dropped.
            const double l = in.toInt(a[1]);
            if (l < 0) {
                // A negative length counts from the end, and gives nothing
                // when that reaches the end.
                const double fromEnd = double(s.size()) + l;
                // Example: for "abcdef".substr(1, -2), fromEnd is 4 and 1 + 4 is below 6, so the
                // result is "bcde"; substr(3, -2) reaches the end and gives "".
                len = fromEnd <= 0 || double(start) + fromEnd >= double(s.size()) ? 0 : qsizetype(fromEnd);
            } else
                len = qsizetype(std::min(l, double(len)));
        }
        return Value(s.mid(start, len));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("split"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        const QString s = thisString(in, self);
        // The default limit is 2^32-1. A limit is read only when a separator is also given, and
        // NaN or a negative limit becomes 0.
        double limit = 4294967295.0;
        if (a.size() > 1 && !a[1].isUndefined() && !a[0].isUndefined()) {
            limit = in.toNumber(a[1]);
            if (std::isnan(limit) || limit < 0)
                limit = 0;
        }
        std::vector<Value> parts;
        // With no separator the result is a one-element array holding the whole string.
        if (a.size() == 0 || a[0].isUndefined()) {
            parts.push_back(Value(s));
        } else {
            const QString sep = in.toString(a[0]);
            if (sep.isEmpty()) {
                for (qsizetype i = 0; i < s.size() && double(parts.size()) < limit; ++i)
                    parts.push_back(Value(QString(s.at(i))));
            } else if (!s.isEmpty()) {
                for (const QString &p : s.split(sep)) {
                    if (double(parts.size()) >= limit)
                        break;
                    parts.push_back(Value(p));
                }
            }
        }
        // Trims parts the loops let in past a fractional limit: a limit of 1.5 admits two parts,
        // which are cut back here to one.
        if (double(parts.size()) > limit)
            parts.resize(size_t(limit));
        return Value(in.newArray(parts));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("toUpperCase"), [](Interpreter &in, const Value &self, Args &) -> Value {
        return Value(mapCase(thisString(in, self), true));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("toLowerCase"), [](Interpreter &in, const Value &self, Args &) -> Value {
        return Value(mapCase(thisString(in, self), false));
    }, hidden);
    in.numberNatives(proto, 251, QStringLiteral("valueOf,toString,toUpperCase,toLowerCase,charAt,charCodeAt,concat,indexOf,lastIndexOf,slice,substring,split,substr"), 1);
}

} // namespace orv::flash::avm1
