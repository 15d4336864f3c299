// RegExp: ECMAScript patterns run by PCRE, with flags g i m s x.
#include "flash/avm2/builtins.h"

#include <QRegularExpression>

namespace orv::flash::avm2 {

// Holds the compiled expression behind a shared pointer, so a RegExp built from another one reuses
// the same compiled pattern.
struct CompiledPattern {
    QRegularExpression re;
};

namespace {

// ECMAScript's pattern as PCRE reads it: "$" ends only the text unless
// multiline, "[^]" is any character, "[]" nothing.
QString translate(const QString &src, bool multiline)
{
    QString out;
    bool inClass = false;
    for (qsizetype i = 0; i < src.size(); ++i) {
        const QChar c = src[i];
        // Escapes are copied as pairs, so "\[" or "\$" is never taken as a class start or an
        // anchor.
        if (c == QLatin1Char('\\') && i + 1 < src.size()) {
            out += c;
            out += src[++i];
            continue;
        }
        // Inside a class only "]" ends it; "$" and "[" are copied literally.
        if (inClass) {
            if (c == QLatin1Char(']'))
                inClass = false;
            out += c;
            continue;
        }
        if (c == QLatin1Char('[')) {
            // "[^]" becomes a class of any character, newlines included.
            if (src.mid(i, 3) == QLatin1String("[^]")) {
                out += QStringLiteral("[\\s\\S]");
                i += 2;
                continue;
            }
            if (src.mid(i, 2) == QLatin1String("[]")) {
                // "[]" becomes an assertion that never matches.
                out += QStringLiteral("(?!)");
                i += 1;
                continue;
            }
            inClass = true;
            out += c;
            if (i + 1 < src.size() && src[i + 1] == QLatin1Char('^'))
                out += src[++i];
            if (i + 1 < src.size() && src[i + 1] == QLatin1Char(']')) {
                out += QStringLiteral("\\]");
                ++i;
            }
            continue;
        }
        // Outside multiline mode "$" becomes "no character follows", so it matches only at the
        // very end; /a$/ does not match "a\n".
        if (c == QLatin1Char('$') && !multiline) {
            out += QStringLiteral("(?!(?s:.))");
            continue;
        }
        out += c;
    }
    return out;
}

RegExpObject *thisRegExp(Vm &vm, const Value &self, const char *method)
{
    auto *re = self.as<RegExpObject>();
    if (!re)
        incompatible(vm, method);
    return re;
}

// Flags are always written in the order g, i, m, s, x, whatever order they were given in.
QString flagsText(const RegExpObject *re)
{
    QString f;
    if (re->global)
        f += QLatin1Char('g');
    if (re->ignoreCase)
        f += QLatin1Char('i');
    if (re->multiline)
        f += QLatin1Char('m');
    if (re->dotall)
        f += QLatin1Char('s');
    if (re->extended)
        f += QLatin1Char('x');
    return f;
}

// Each flag maps to a Qt pattern option, and multiline also steers translate's handling of "$". An
// invalid pattern is kept here and makes search return false.
void compile(RegExpObject *re)
{
    QRegularExpression::PatternOptions opts = QRegularExpression::NoPatternOption;
    if (re->ignoreCase)
        opts |= QRegularExpression::CaseInsensitiveOption;
    if (re->multiline)
        opts |= QRegularExpression::MultilineOption;
    if (re->dotall)
        opts |= QRegularExpression::DotMatchesEverythingOption;
    if (re->extended)
        opts |= QRegularExpression::ExtendedPatternSyntaxOption;
    // A new CompiledPattern is created, so RegExps sharing the old one are unaffected.
    re->compiled = std::make_shared<CompiledPattern>();
    re->compiled->re = QRegularExpression(translate(re->source, re->multiline), opts);
}

void setup(Vm &vm, RegExpObject *re, Args a)
{
    // Copying another RegExp allows only an undefined flags argument; anything else throws
    // TypeError 1100. The copy shares the compiled pattern.
    if (auto *other = a[0].as<RegExpObject>()) {
        if (a.has(1) && !a[1].isUndefined())
            vm.throwError(QStringLiteral("TypeError"), 1100);
        re->source = other->source;
        re->global = other->global;
        re->ignoreCase = other->ignoreCase;
        re->multiline = other->multiline;
        re->dotall = other->dotall;
        re->extended = other->extended;
        re->compiled = other->compiled;
        return;
    }
    re->source = a.has(0) && !a[0].isUndefined() ? vm.toString(a[0]) : QString();
    const QString flags = a.has(1) && !a[1].isUndefined() ? vm.toString(a[1]) : QString();
    // Unknown flag letters are ignored, and repeated ones have no further effect.
    for (QChar f : flags) {
        switch (f.unicode()) {
        case 'g': re->global = true; break;
        case 'i': re->ignoreCase = true; break;
        case 'm': re->multiline = true; break;
        case 's': re->dotall = true; break;
        case 'x': re->extended = true; break;
        default: break;
        }
    }
    compile(re);
}

void installRegExp(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("RegExp"));
    b.instances<RegExpObject>().dynamic();
    vm.regexpClass = b.cls();
    // The regular expression is set up only when the receiver is a RegExp instance; the
    // constructor itself returns undefined.
    b.ctor([](Vm &vm, const Value &self, Args a) {
        if (auto *re = self.as<RegExpObject>())
            setup(vm, re, a);
        return Value();
    }, 2);
    b.call([](Vm &vm, Class *c, Args a) {
        // RegExp(re) without flags returns re itself; every other call constructs a new instance.
        if (a[0].as<RegExpObject>() && (!a.has(1) || a[1].isUndefined()))
            return a[0];
        return vm.constructClass(c, a);
    });
    b.constant(QStringLiteral("length"), Value(1));
    b.getter(QStringLiteral("source"), [](Vm &vm, const Value &self, Args) { return Value(thisAs<RegExpObject>(vm, self, "RegExp")->source); });
    b.getter(QStringLiteral("global"), [](Vm &vm, const Value &self, Args) { return Value(thisAs<RegExpObject>(vm, self, "RegExp")->global); });
    b.getter(QStringLiteral("ignoreCase"), [](Vm &vm, const Value &self, Args) { return Value(thisAs<RegExpObject>(vm, self, "RegExp")->ignoreCase); });
    b.getter(QStringLiteral("multiline"), [](Vm &vm, const Value &self, Args) { return Value(thisAs<RegExpObject>(vm, self, "RegExp")->multiline); });
    b.getter(QStringLiteral("dotall"), [](Vm &vm, const Value &self, Args) { return Value(thisAs<RegExpObject>(vm, self, "RegExp")->dotall); });
    b.getter(QStringLiteral("extended"), [](Vm &vm, const Value &self, Args) { return Value(thisAs<RegExpObject>(vm, self, "RegExp")->extended); });
    b.property(QStringLiteral("lastIndex"), [](Vm &vm, const Value &self, Args) {
        return Value::fromDouble(thisAs<RegExpObject>(vm, self, "RegExp")->lastIndex);
    }, [](Vm &vm, const Value &self, Args a) {
        // The stored value goes through toInt32, so 3.7 is stored as 3.
        thisAs<RegExpObject>(vm, self, "RegExp")->lastIndex = double(vm.toInt32(a[0]));
        return Value();
    });
    b.proto(QStringLiteral("exec"), [](Vm &vm, const Value &self, Args a) {
        return regexpExec(vm, thisRegExp(vm, self, "RegExp.prototype.exec"), argString(vm, a, 0, QStringLiteral("undefined")));
    }, 1);
    b.proto(QStringLiteral("test"), [](Vm &vm, const Value &self, Args a) {
        return Value(!regexpExec(vm, thisRegExp(vm, self, "RegExp.prototype.test"), argString(vm, a, 0, QStringLiteral("undefined"))).isNull());
    }, 1);
    b.proto(QStringLiteral("toString"), [](Vm &vm, const Value &self, Args) {
        RegExpObject *re = thisRegExp(vm, self, "RegExp.prototype.toString");
        return Value(QLatin1Char('/') + re->source + QLatin1Char('/') + flagsText(re));
    });
    b.done();
}

} // namespace

bool RegExpObject::search(const QString &text, qsizetype from, std::vector<std::pair<qsizetype, qsizetype>> &groups) const
{
    // A missing or invalid pattern, or a start position past the end of the text, means no match.
    if (!compiled || !compiled->re.isValid() || from > text.size())
        return false;
    const QRegularExpressionMatch m = compiled->re.match(text, from);
    if (!m.hasMatch())
        return false;
    groups.clear();
    // Groups beyond the last captured one are padded with (-1, 0), so every group keeps its slot.
    // For /(a)|(b)/ on "a" the third entry is (-1, 0).
    for (int i = 0; i <= m.lastCapturedIndex(); ++i)
        groups.emplace_back(m.capturedStart(i), m.capturedLength(i));
    for (int i = m.lastCapturedIndex() + 1; i <= compiled->re.captureCount(); ++i)
        groups.emplace_back(-1, 0);
    return true;
}

QStringList RegExpObject::groupNames() const
{
    // Index 0 of the name list stands for the whole match, which is why regexpExec starts its name
    // loop at 1.
    return compiled ? compiled->re.namedCaptureGroups() : QStringList();
}

Ref<RegExpObject> makeRegExp(Vm &vm, const QString &source, const QString &flags)
{
    // Building through constructClass runs the same setup and compilation as `new RegExp(source,
    // flags)`.
    Value args[2] = {Value(source), Value(flags)};
    const Value v = vm.constructClass(vm.regexpClass, Args(args, 2));
    return Ref<RegExpObject>(v.as<RegExpObject>());
}

Value regexpExec(Vm &vm, RegExpObject *re, const QString &text)
{
    // Non-global expressions always search from 0 and never touch lastIndex.
    const qsizetype from = re->global ? qsizetype(re->lastIndex) : 0;
    std::vector<std::pair<qsizetype, qsizetype>> groups;
    // A negative or past-the-end lastIndex fails like a miss, and global expressions then reset
    // lastIndex to 0.
    if (from < 0 || from > text.size() || !re->search(text, from, groups)) {
        if (re->global)
            re->lastIndex = 0;
        return Value::null();
    }
    if (re->global)
        re->lastIndex = double(groups[0].first + groups[0].second);
    std::vector<Value> items;
    for (const auto &[start, len] : groups)
        items.push_back(start < 0 ? Value() : Value(text.mid(start, len)));
    Ref<ArrayObject> out = vm.newArray(std::move(items));
    // The array also carries the match position as "index" and the searched text as "input".
    out->dynamicProps().set(QStringLiteral("index"), Value(int32_t(groups[0].first)));
    out->dynamicProps().set(QStringLiteral("input"), Value(text));
    const QStringList names = re->groupNames();
    // Named groups are added as properties holding the same text as their numbered slot.
    for (int i = 1; i < names.size() && i < int(groups.size()); ++i)
        if (!names[i].isEmpty())
            out->dynamicProps().set(names[i], groups[size_t(i)].first < 0 ? Value() : Value(text.mid(groups[size_t(i)].first, groups[size_t(i)].second)));
    return Value(out);
}

AVM2_REGISTER("RegExp", installRegExp);

} // namespace orv::flash::avm2
