// String and its methods, with patterns given as text or RegExp.
#include "flash/avm2/builtins.h"

#include <cmath>

namespace orv::flash::avm2 {

namespace {

// A number argument: missing gives the fallback, undefined NaN (as the
// typed parameters of these methods convert it).
double numberArg(Vm &vm, Args a, int i, double fallback)
{
    // A present argument goes through vm.toNumber even when it is undefined, and only a truly
    // absent one takes the fallback; the lambdas below call argNumber for most parameters and this
    // helper only in slice, substring and substr.
    return a.has(i) ? vm.toNumber(a[i]) : fallback;
}

// A string receiver is used as it is; any other value is converted with vm.toString, so most
// prototype methods below also work when called on non-string values.
QString self(Vm &vm, const Value &v)
{
    return v.isString() ? v.asString() : vm.toString(v);
}

// One code unit for one: the simple case mappings.
QString mapCase(QString s, bool upper)
{
    // s is taken by value, so the caller's string is left untouched, and the result always has
    // exactly as many code units as the input.
    for (QChar &c : s)
        c = upper ? c.toUpper() : c.toLower();
    return s;
}

// NaN gives 0; any other value is truncated toward zero and then clamped into [0, len]. With len
// 5: -3.7 gives 0, 2.9 gives 2, and 1e10 or Infinity gives 5.
qsizetype clampIndex(double d, qsizetype len)
{
    if (std::isnan(d))
        return 0;
    return qsizetype(std::clamp(std::trunc(d), 0.0, double(len)));
}

// A RegExp argument is used as the very same object, so the lastIndex reset in match touches the
// caller's RegExp. Any other value is converted to text and compiled with no flags, and undefined
// is compiled from the empty string.
Ref<RegExpObject> patternOf(Vm &vm, const Value &p)
{
    if (auto *re = p.as<RegExpObject>())
        return Ref<RegExpObject>(re);
    return makeRegExp(vm, p.isUndefined() ? QString() : vm.toString(p), QString());
}

// "$1", "$&" and friends in a replacement text.
QString expand(const QString &with, const QString &text, const std::vector<std::pair<qsizetype, qsizetype>> &groups)
{
    // groups[0] holds the whole match as (start, length), and groups[g] holds capture g; a
    // negative start marks a capture that took no part in the match. A "$" that is the last
    // character is copied as it is.
    QString out;
    for (qsizetype i = 0; i < with.size(); ++i) {
        const QChar c = with[i];
        if (c != QLatin1Char('$') || i + 1 >= with.size()) {
            out += c;
            continue;
        }
        const QChar n = with[i + 1];
        if (n == QLatin1Char('$')) {
            out += QLatin1Char('$');
            ++i;
        } else if (n == QLatin1Char('&')) {
            // "$&" inserts the matched text, "$`" the text before the match, and "$'" the text
            // after it.
            out += text.mid(groups[0].first, groups[0].second);
            ++i;
        } else if (n == QLatin1Char('`')) {
            out += text.left(groups[0].first);
            ++i;
        } else if (n == QLatin1Char('\'')) {
            out += text.mid(groups[0].first + groups[0].second);
            ++i;
        } else if (n.isDigit()) {
            int g = n.digitValue();
            qsizetype used = 1;
            // A second digit is consumed only if the two-digit number names an existing group.
            // With three groups (the whole match plus two captures), "$12" gives capture 1
            // followed by a literal "2", because 12 is not below 3.
            if (i + 2 < with.size() && with[i + 2].isDigit() && g * 10 + with[i + 2].digitValue() < int(groups.size())) {
                // With a leading zero the reference takes the two digits'
                // group but leaves the second digit in the text.
                used = g == 0 ? 1 : 2;
                g = g * 10 + with[i + 2].digitValue();
            }
            // "$0", or a number with no such group, copies the "$" alone, and the digits that
            // follow are then copied as plain text on the next passes.
            if (g >= 1 && g < int(groups.size())) {
                // A capture that took no part adds nothing, but its reference is still consumed.
                if (groups[size_t(g)].first >= 0)
                    out += text.mid(groups[size_t(g)].first, groups[size_t(g)].second);
                i += used;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

Value replace(Vm &vm, const QString &text, const Value &pattern, const Value &with)
{
    // A callable replacement receives each group's text (empty for captures that took no part),
    // then the match start, then the whole text; its result is converted to a string.
    const bool fn = with.isObject() && with.asObject()->isCallable();
    const QString withText = fn ? QString() : vm.toString(with);
    auto replacement = [&](const std::vector<std::pair<qsizetype, qsizetype>> &groups) {
        if (!fn)
            return expand(withText, text, groups);
        std::vector<Value> args;
        for (const auto &[start, len] : groups)
            args.push_back(start < 0 ? Value(QString()) : Value(text.mid(start, len)));
        args.push_back(Value(int32_t(groups[0].first)));
        args.push_back(Value(text));
        return vm.toString(vm.call(with, Value::null(), Args(args)));
    };
    // A pattern that is not a RegExp is searched as plain text, and only its first occurrence is
    // replaced. "$" forms still expand, using just the whole-match group. For example, "a-b-c"
    // with "-" replaced by "+" gives "a+b-c".
    if (!pattern.as<RegExpObject>()) {
        const QString p = vm.toString(pattern);
        const qsizetype at = text.indexOf(p);
        if (at < 0)
            return Value(text);
        return Value(text.left(at) + replacement({{at, p.size()}}) + text.mid(at + p.size()));
    }
    auto *re = pattern.as<RegExpObject>();
    QString out;
    qsizetype pos = 0, last = 0;
    std::vector<std::pair<qsizetype, qsizetype>> groups;
    // last marks the end of the previous match; the text between it and the new match is copied
    // unchanged before the replacement is added.
    while (pos <= text.size() && re->search(text, pos, groups)) {
        out += text.mid(last, groups[0].first - last);
        out += replacement(groups);
        last = groups[0].first + groups[0].second;
        // The output is capped at 2^27 code units; beyond that, Error 1000 is thrown.
        if (out.size() > (1 << 27))
            vm.throwError(QStringLiteral("Error"), 1000);
        if (!re->global)
            break;
        pos = groups[0].second ? last : last + 1;
    }
    out += text.mid(last);
    return Value(out);
}

Value split(Vm &vm, const QString &text, const Value &sep, uint32_t limit)
{
    std::vector<Value> out;
    // A zero limit gives an empty array before the separator is looked at. An undefined separator
    // gives an array holding the whole text.
    if (limit == 0)
        return Value(vm.newArray());
    if (sep.isUndefined()) {
        out.push_back(Value(text));
        return Value(vm.newArray(std::move(out)));
    }
    if (auto *re = sep.as<RegExpObject>()) {
        // For empty text, a RegExp that matches there gives an empty array; otherwise the result
        // is [""].
        if (text.isEmpty()) {
            std::vector<std::pair<qsizetype, qsizetype>> g;
            if (!re->search(text, 0, g))
                out.push_back(Value(text));
            return Value(vm.newArray(std::move(out)));
        }
        qsizetype p = 0, q = 0;
        std::vector<std::pair<qsizetype, qsizetype>> groups;
        // p is where the next piece starts and q is where the next search starts. The loop also
        // ends when a match begins at the very end of the text.
        while (q < text.size()) {
            if (!re->search(text, q, groups) || groups[0].first >= text.size())
                break;
            const qsizetype start = groups[0].first, e = start + groups[0].second;
            if (groups[0].second == 0) {
                q = start + 1;
                continue;
            }
            out.push_back(Value(text.mid(p, start - p)));
            if (out.size() >= limit)
                return Value(vm.newArray(std::move(out)));
            // The limit stops the captures, but the next piece still comes.
            for (size_t i = 1; i < groups.size(); ++i) {
                // Captures that took no part are pushed as a default Value rather than as empty
                // strings.
                out.push_back(groups[i].first < 0 ? Value() : Value(text.mid(groups[i].first, groups[i].second)));
                if (out.size() >= limit)
                    break;
            }
            p = e;
            q = e == start ? e + 1 : e;
        }
        // The tail after the last cut is always added, even when it is empty: "a,b," split on /,/
        // gives ["a", "b", ""].
        out.push_back(Value(text.mid(p)));
        return Value(vm.newArray(std::move(out)));
    }
    const QString s = vm.toString(sep);
    if (s.isEmpty()) {
        // An empty text separator gives one piece per code unit, stopping at the limit.
        for (qsizetype i = 0; i < text.size() && out.size() < limit; ++i)
            out.push_back(Value(QString(text[i])));
        return Value(vm.newArray(std::move(out)));
    }
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(s, from);
        if (at < 0)
            break;
        // Adjacent separators give empty pieces: "a,,b" split on "," gives ["a", "", "b"]. Once
        // the limit is reached, the tail is dropped.
        out.push_back(Value(text.mid(from, at - from)));
        if (out.size() >= limit)
            return Value(vm.newArray(std::move(out)));
        from = at + s.size();
    }
    out.push_back(Value(text.mid(from)));
    return Value(vm.newArray(std::move(out)));
}

void installString(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("String"));
    b.final().sealed();
    // stringClass is stored here so that toString and valueOf can recognise the prototype object.
    vm.stringClass = b.cls();
    // The same conversion serves both calling and constructing, so String(x) and new String(x)
    // both give a plain string, and no argument gives "".
    auto convert = [](Vm &vm, Class *, Args a) { return a.size() ? Value(vm.toString(a[0])) : Value(QString()); };
    b.call(convert);
    b.cls()->constructFn = convert;
    b.constant(QStringLiteral("length"), Value(1));
    b.getter(QStringLiteral("length"), [](Vm &vm, const Value &s, Args) {
        // String values report stringLength directly; other receivers are converted first.
        return Value(int32_t(s.isString() ? s.stringLength() : self(vm, s).size()));
    });
    b.staticMethod(QStringLiteral("fromCharCode"), [](Vm &vm, const Value &, Args a) {
        QString out;
        // Each argument is converted with toUint32 and only its low 16 bits are kept, so 65601
        // becomes 65.
        for (const Value &v : a)
            out += QChar(ushort(vm.toUint32(v) & 0xFFFF));
        return Value(out);
    }, 1);
    // The prototype itself stands for the empty string.
    b.proto(QStringLiteral("toString"), [](Vm &vm, const Value &s, Args) {
        if (s.asObject() && s.asObject() == vm.stringClass->prototype.get())
            return Value(QString());
        // Unlike self, toString and valueOf refuse any other non-string receiver instead of
        // converting it.
        if (!s.isString())
            incompatible(vm, "String.prototype.toString");
        return s;
    });
    b.proto(QStringLiteral("valueOf"), [](Vm &vm, const Value &s, Args) {
        if (s.asObject() && s.asObject() == vm.stringClass->prototype.get())
            return Value(QString());
        if (!s.isString())
            incompatible(vm, "String.prototype.valueOf");
        return s;
    });
    b.proto(QStringLiteral("charAt"), [](Vm &vm, const Value &s, Args a) {
        const QString t = self(vm, s);
        const double i = argNumber(vm, a, 0, 0);
        // NaN means index 0 and fractions are truncated, so charAt(-0.5) becomes -0, passes k >=
        // 0, and reads index 0. Out-of-range indexes give "" here and NaN in charCodeAt.
        const double k = std::isnan(i) ? 0 : std::trunc(i);
        return Value(k >= 0 && k < t.size() ? QString(t[qsizetype(k)]) : QString());
    }, 1);
    b.proto(QStringLiteral("charCodeAt"), [](Vm &vm, const Value &s, Args a) {
        const QString t = self(vm, s);
        const double i = argNumber(vm, a, 0, 0);
        const double k = std::isnan(i) ? 0 : std::trunc(i);
        return k >= 0 && k < t.size() ? Value(int32_t(t[qsizetype(k)].unicode())) : Value(std::nan(""));
    }, 1);
    b.proto(QStringLiteral("concat"), [](Vm &vm, const Value &s, Args a) {
        QString t = self(vm, s);
        for (const Value &v : a)
            t += vm.toString(v);
        return Value(t);
    }, 1);
    b.proto(QStringLiteral("indexOf"), [](Vm &vm, const Value &s, Args a) {
        const QString t = self(vm, s);
        const qsizetype from = clampIndex(argNumber(vm, a, 1, 0), t.size());
        // A missing search argument searches for the text "undefined"; the start position is
        // clamped into the string.
        return Value(int32_t(t.indexOf(argString(vm, a, 0, QStringLiteral("undefined")), from)));
    }, 1);
    b.proto(QStringLiteral("lastIndexOf"), [](Vm &vm, const Value &s, Args a) {
        const QString t = self(vm, s);
        const double from = argNumber(vm, a, 1, INFINITY);
        const QString what = argString(vm, a, 0, QStringLiteral("undefined"));
        const qsizetype start = std::isnan(from) ? t.size() : clampIndex(from, t.size());
        // The start is capped at 0 when the search text is longer than the string, so such a
        // search can only fail. For example, "abcabc".lastIndexOf("bc", 2) searches from 2 and
        // finds 1.
        return Value(int32_t(t.lastIndexOf(what, std::min(start, t.size() - what.size() < 0 ? qsizetype(0) : t.size()))));
    }, 1);
    b.proto(QStringLiteral("localeCompare"), [](Vm &vm, const Value &s, Args a) {
        // The difference of the first code units that differ, or of the lengths.
        const QString t = self(vm, s), o = argString(vm, a, 0, QStringLiteral("undefined"));
        for (qsizetype i = 0; i < std::min(t.size(), o.size()); ++i)
            if (t[i] != o[i])
                return Value(int32_t(t[i].unicode()) - int32_t(o[i].unicode()));
        // For example, "abc" against "abd" gives -1 (c minus d), and "ab" against "abc" gives the
        // length difference, -1.
        return Value(int32_t(t.size() - o.size()));
    }, 1);
    b.proto(QStringLiteral("slice"), [](Vm &vm, const Value &s, Args a) {
        const QString t = self(vm, s);
        const qsizetype len = t.size();
        auto rel = [&](double d) {
            if (std::isnan(d))
                return qsizetype(0);
            d = std::trunc(d);
            // Negative positions count back from the end. With length 5, slice(-2) covers
            // positions 3 to 5, and slice(3, 1) gives "".
            return d < 0 ? qsizetype(std::max(0.0, len + d)) : qsizetype(std::min(d, double(len)));
        };
        const qsizetype start = rel(numberArg(vm, a, 0, 0)), end = rel(numberArg(vm, a, 1, double(len)));
        return Value(end > start ? t.mid(start, end - start) : QString());
    }, 2);
    b.proto(QStringLiteral("substring"), [](Vm &vm, const Value &s, Args a) {
        const QString t = self(vm, s);
        qsizetype start = clampIndex(numberArg(vm, a, 0, 0), t.size());
        qsizetype end = clampIndex(numberArg(vm, a, 1, double(t.size())), t.size());
        // Swapping makes substring(4, 1) the same as substring(1, 4).
        if (start > end)
            std::swap(start, end);
        return Value(t.mid(start, end - start));
    }, 2);
    b.proto(QStringLiteral("substr"), [](Vm &vm, const Value &s, Args a) {
        const QString t = self(vm, s);
        double start = numberArg(vm, a, 0, 0);
        if (std::isnan(start))
            start = 0;
        start = std::trunc(start);
        if (start < 0)
            start = std::max(0.0, t.size() + start);
        start = std::min(start, double(t.size()));
        double len = numberArg(vm, a, 1, INFINITY);
        if (std::isnan(len))
            len = 0;
        // The end is start + length; one before the beginning counts back from the end.
        double end = start + std::trunc(len);
        // For example, "hello".substr(1, -3) gives an end of -2, which becomes 3, so the result is
        // "el".
        if (end < 0)
            end = std::max(0.0, end + double(t.size()));
        end = std::min(end, double(t.size()));
        len = std::max(0.0, end - start);
        return Value(t.mid(qsizetype(start), qsizetype(len)));
    }, 2);
    b.proto(QStringLiteral("toLowerCase"), [](Vm &vm, const Value &s, Args) { return Value(mapCase(self(vm, s), false)); });
    b.proto(QStringLiteral("toUpperCase"), [](Vm &vm, const Value &s, Args) { return Value(mapCase(self(vm, s), true)); });
    // The locale forms use the same simple mapping as toLowerCase and toUpperCase.
    b.proto(QStringLiteral("toLocaleLowerCase"), [](Vm &vm, const Value &s, Args) { return Value(mapCase(self(vm, s), false)); });
    b.proto(QStringLiteral("toLocaleUpperCase"), [](Vm &vm, const Value &s, Args) { return Value(mapCase(self(vm, s), true)); });
    b.proto(QStringLiteral("split"), [](Vm &vm, const Value &s, Args a) {
        // A missing or undefined limit means 0xFFFFFFFF. Because toUint32 wraps, -1 also becomes
        // 4294967295, while 0 gives an empty array.
        const uint32_t limit = a.has(1) && !a[1].isUndefined() ? vm.toUint32(a[1]) : 0xFFFFFFFFu;
        return split(vm, self(vm, s), a[0], limit);
    }, 2);
    b.proto(QStringLiteral("replace"), [](Vm &vm, const Value &s, Args a) { return replace(vm, self(vm, s), a[0], a[1]); }, 2);
    b.proto(QStringLiteral("search"), [](Vm &vm, const Value &s, Args a) {
        const Ref<RegExpObject> re = patternOf(vm, a[0]);
        std::vector<std::pair<qsizetype, qsizetype>> groups;
        // The search always starts at 0, whatever the RegExp's global flag; it gives -1 when
        // nothing matches.
        return Value(int32_t(re->search(self(vm, s), 0, groups) ? groups[0].first : -1));
    }, 1);
    b.proto(QStringLiteral("match"), [](Vm &vm, const Value &s, Args a) {
        const QString t = self(vm, s);
        const Ref<RegExpObject> re = patternOf(vm, a[0]);
        // Without the global flag the result is regexpExec's. With it, only the whole-match texts
        // are collected, and each empty match moves the search one unit on.
        if (!re->global)
            return regexpExec(vm, re.get(), t);
        std::vector<Value> all;
        std::vector<std::pair<qsizetype, qsizetype>> groups;
        qsizetype pos = 0;
        while (pos <= t.size() && re->search(t, pos, groups)) {
            all.push_back(Value(t.mid(groups[0].first, groups[0].second)));
            pos = groups[0].first + std::max<qsizetype>(1, groups[0].second);
        }
        // lastIndex is set back to 0 after a global match. With no match at all the result is null
        // rather than an empty array.
        re->lastIndex = 0;
        if (all.empty())
            return Value::null();
        return Value(vm.newArray(std::move(all)));
    }, 1);
    b.done();
}

} // namespace

AVM2_REGISTER("String", installString);

} // namespace orv::flash::avm2
