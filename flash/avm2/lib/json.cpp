// JSON: parse with a reviver, stringify with a replacer and indent.
#include "flash/avm2/builtins.h"

#include <cmath>

namespace orv::flash::avm2 {

namespace {

[[noreturn]] void bad(Vm &vm)
{
    // Every JSON syntax problem in this file ends here with SyntaxError 1132. No error location is
    // reported.
    vm.throwError(QStringLiteral("SyntaxError"), 1132);
}

// A recursive-descent JSON reader. s is held by reference and must outlive the parser, i is the
// read cursor, and depth counts the values currently open.
class Parser {
public:
    Parser(Vm &vm, const QString &s) : vm(vm), s(s) {}
    Vm &vm;
    const QString &s;
    qsizetype i = 0;
    int depth = 0;

    void space()
    {
        // Only the four JSON whitespace characters are skipped, not the wider set that
        // QChar::isSpace accepts.
        while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t') || s[i] == QLatin1Char('\n') || s[i] == QLatin1Char('\r')))
            ++i;
    }
    QString string()
    {
        // The caller has already seen the opening quote at i. The method returns with i just past
        // the closing quote.
        ++i;
        QString out;
        while (i < s.size() && s[i] != QLatin1Char('"')) {
            QChar c = s[i++];
            // Raw control characters below U+0020 are not allowed inside a JSON string and must be
            // escaped.
            if (c.unicode() < 0x20)
                bad(vm);
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (i >= s.size())
                bad(vm);
            const QChar e = s[i++];
            switch (e.unicode()) {
            case '"': out += QLatin1Char('"'); break;
            case '\\': out += QLatin1Char('\\'); break;
            case '/': out += QLatin1Char('/'); break;
            case 'b': out += QLatin1Char('\b'); break;
            case 'f': out += QLatin1Char('\f'); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'u': {
                if (i + 4 > s.size())
                    bad(vm);
                bool ok = false;
                const uint v = s.mid(i, 4).toUInt(&ok, 16);
                if (!ok)
                    bad(vm);
                out += QChar(char16_t(v));
                i += 4;
                break;
            }
            default:
                bad(vm);
            }
        }
        // Running out of input before the closing quote means the string was never terminated.
        if (i >= s.size())
            bad(vm);
        ++i;
        return out;
    }
    Value value()
    {
        // More than 512 nested values raise a SyntaxError, which bounds the recursion. depth is
        // only lowered again on a successful return.
        if (++depth > 512)
            bad(vm);
        space();
        if (i >= s.size())
            bad(vm);
        Value out;
        const QChar c = s[i];
        if (c == QLatin1Char('{')) {
            ++i;
            Ref<Object> o = vm.newObject();
            space();
            if (i < s.size() && s[i] == QLatin1Char('}')) {
                ++i;
            } else {
                for (;;) {
                    space();
                    // Object keys must be quoted strings. Because a comma loops back here, a
                    // trailing comma as in {"a":1,} fails on the closing brace.
                    if (i >= s.size() || s[i] != QLatin1Char('"'))
                        bad(vm);
                    const QString k = string();
                    space();
                    if (i >= s.size() || s[i] != QLatin1Char(':'))
                        bad(vm);
                    ++i;
                    o->dynamicProps().set(k, value());
                    space();
                    if (i < s.size() && s[i] == QLatin1Char(',')) {
                        ++i;
                        continue;
                    }
                    if (i < s.size() && s[i] == QLatin1Char('}')) {
                        ++i;
                        break;
                    }
                    bad(vm);
                }
            }
            out = Value(o);
        } else if (c == QLatin1Char('[')) {
            ++i;
            std::vector<Value> items;
            space();
            if (i < s.size() && s[i] == QLatin1Char(']')) {
                ++i;
            } else {
                for (;;) {
                    // A trailing comma in an array makes value() meet ']' and raise a SyntaxError.
                    items.push_back(value());
                    space();
                    if (i < s.size() && s[i] == QLatin1Char(',')) {
                        ++i;
                        continue;
                    }
                    if (i < s.size() && s[i] == QLatin1Char(']')) {
                        ++i;
                        break;
                    }
                    bad(vm);
                }
            }
            out = Value(vm.newArray(std::move(items)));
        } else if (c == QLatin1Char('"')) {
            out = Value(string());
        } else if (s.mid(i, 4) == QLatin1String("true")) {
            i += 4;
            out = Value(true);
        } else if (s.mid(i, 5) == QLatin1String("false")) {
            i += 5;
            out = Value(false);
        } else if (s.mid(i, 4) == QLatin1String("null")) {
            i += 4;
            out = Value::null();
        } else if (c == QLatin1Char('-') || c.isDigit()) {
            const qsizetype start = i;
            if (s[i] == QLatin1Char('-'))
                ++i;
            if (i >= s.size() || !s[i].isDigit())
                bad(vm);
            // A leading zero may not be followed by more digits: "0" and "-0.5" are accepted, but
            // "01" is not.
            if (s[i] == QLatin1Char('0') && i + 1 < s.size() && s[i + 1].isDigit())
                bad(vm);
            while (i < s.size() && s[i].isDigit())
                ++i;
            if (i < s.size() && s[i] == QLatin1Char('.')) {
                ++i;
                if (i >= s.size() || !s[i].isDigit())
                    bad(vm);
                while (i < s.size() && s[i].isDigit())
                    ++i;
            }
            if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                ++i;
                if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
                    ++i;
                if (i >= s.size() || !s[i].isDigit())
                    bad(vm);
                while (i < s.size() && s[i].isDigit())
                    ++i;
            }
            // The validated slice is converted as a whole, for example "-12.5e3" gives -12500.
            out = Value::fromDouble(s.mid(start, i - start).toDouble());
        } else {
            bad(vm);
        }
        --depth;
        return out;
    }
};

// Rebuilds holder[key] depth-first: children are revived before their parent, and then the reviver
// is called with (key, value) and this set to holder. An undefined result deletes the element or
// property.
Value revive(Vm &vm, const Value &holder, const QString &key, const Value &reviver, int depth)
{
    if (depth > 512)
        bad(vm);
    Value v = vm.get(holder, key);
    if (auto *arr = v.as<ArrayObject>()) {
        for (uint32_t i = 0; i < arr->length; ++i) {
            const Value nv = revive(vm, v, QString::number(i), reviver, depth + 1);
            if (nv.isUndefined())
                arr->deleteIndex(i);
            else
                arr->setIndex(vm, i, nv);
        }
    } else if (Object *o = v.asObject(); o && o->dyn) {
        // Keys are collected before any change so that removing entries does not upset the next()
        // walk over dynamic properties.
        QStringList keys;
        for (int i = o->dyn->next(0); i >= 0; i = o->dyn->next(i + 1))
            keys << o->dyn->at(i).key;
        for (const QString &k : keys) {
            const Value nv = revive(vm, v, k, reviver, depth + 1);
            if (nv.isUndefined())
                o->dyn->remove(k);
            else
                o->dyn->set(k, nv);
        }
    }
    Value args[2] = {Value(key), v};
    return vm.call(reviver, holder, Args(args, 2));
}

QString quote(const QString &s)
{
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\b': out += QStringLiteral("\\b"); break;
        case '\f': out += QStringLiteral("\\f"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

// replacer is a callable applied to every key. When filter is set, allowed is the only key list
// used for objects. gap is the indent unit, and stack holds the objects currently being written,
// for cycle detection.
class Stringifier {
public:
    Stringifier(Vm &vm) : vm(vm) {}
    Vm &vm;
    Value replacer;
    std::vector<QString> allowed;
    bool filter = false;
    QString gap;
    std::vector<Object *> stack;

    // The value to write for key in holder, or none (undefined).
    bool write(const Value &holder, const QString &key, Value v, const QString &indent, QString &out)
    {
        if (v.isObject()) {
            // A callable toJSON is applied first, with the key as its argument, and the replacer
            // then sees its result.
            const Value toJson = vm.hasProperty(v, Name::publicName(QStringLiteral("toJSON"))) ? vm.get(v, QStringLiteral("toJSON")) : Value();
            if (toJson.isObject() && toJson.asObject()->isCallable()) {
                Value arg(key);
                v = vm.call(toJson, v, Args(&arg, 1));
            }
        }
        if (replacer.isObject()) {
            Value args[2] = {Value(key), v};
            // The replacer is called with this set to holder and the arguments (key, value), and
            // it may replace the value with any other value.
            v = vm.call(replacer, holder, Args(args, 2));
        }
        switch (v.type()) {
        case Value::Undefined:
            return false;
        case Value::Null:
            out += QStringLiteral("null");
            return true;
        case Value::Bool:
            out += v.asBool() ? QStringLiteral("true") : QStringLiteral("false");
            return true;
        case Value::Int:
        case Value::Number:
            // NaN and the infinities have no JSON form and are written as null.
            out += std::isfinite(v.asNumber()) ? vm.toString(v) : QStringLiteral("null");
            return true;
        case Value::String:
            out += quote(v.asString());
            return true;
        case Value::Obj:
            break;
        }
        Object *o = v.asObject();
        if (o->isCallable())
            return false;
        // An object already being written further up means a cycle, which raises TypeError 1129.
        // More than 2000 nested objects raise Error 1023.
        for (Object *s : stack)
            if (s == o)
                vm.throwError(QStringLiteral("TypeError"), 1129);
        if (stack.size() > 2000)
            vm.throwError(QStringLiteral("Error"), 1023);
        stack.push_back(o);
        const QString inner = indent + gap;
        QStringList parts;
        const bool list = v.as<ArrayObject>() || v.as<VectorObject>();
        if (list) {
            const std::vector<Value> items = arrayItems(vm, v);
            for (size_t i = 0; i < items.size(); ++i) {
                QString item;
                // Array and vector elements that write nothing become null, so that the positions
                // stay intact.
                if (!write(v, QString::number(i), items[i], inner, item))
                    item = QStringLiteral("null");
                parts << item;
            }
        } else {
            std::vector<QString> keys;
            if (filter) {
                keys = allowed;
            } else {
                // A class's public variables, then its getters.
                if (o->traits && o->klass() != vm.objectClass) {
                    // Objects of a class other than Object contribute their public slots with an
                    // empty namespace URI, then their public getters, and then any dynamic
                    // properties.
                    for (const SlotDef &d : o->traits->slotDefs)
                        if (d.ns && d.ns->kind == Namespace::Public && d.ns->uri.isEmpty() && !d.name.isEmpty())
                            keys.push_back(d.name);
                    for (auto it = o->traits->bindings.constBegin(); it != o->traits->bindings.constEnd(); ++it)
                        for (const Binding &b : it.value())
                            if (b.ns->kind == Namespace::Public && b.ns->uri.isEmpty() && b.kind == Binding::Accessor && b.getter)
                                keys.push_back(it.key());
                }
                if (o->dyn)
                    for (int i = o->dyn->next(0); i >= 0; i = o->dyn->next(i + 1))
                        keys.push_back(o->dyn->at(i).key);
            }
            for (const QString &k : keys) {
                // Keys that the value does not actually have are skipped. This also applies to
                // names from the allowed list.
                if (!vm.hasProperty(v, Name::publicName(k)))
                    continue;
                QString item;
                // Properties that write nothing, such as functions or undefined, are left out
                // entirely. A space follows the colon only when indenting.
                if (write(v, k, vm.get(v, k), inner, item))
                    parts << quote(k) + (gap.isEmpty() ? QStringLiteral(":") : QStringLiteral(": ")) + item;
            }
        }
        stack.pop_back();
        const QChar open = list ? QLatin1Char('[') : QLatin1Char('{'), close = list ? QLatin1Char(']') : QLatin1Char('}');
        // With a gap, each part goes on its own line one level deeper: with a gap of two spaces,
        // {"a":[1]} becomes {, then   "a": [, then     1, then   ], then } on five lines.
        if (parts.isEmpty())
            out += QString(open) + close;
        else if (gap.isEmpty())
            out += open + parts.join(QLatin1Char(',')) + close;
        else
            out += open + QLatin1Char('\n') + inner + parts.join(QStringLiteral(",\n") + inner) + QLatin1Char('\n') + indent + close;
        return true;
    }
};

void installJson(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("JSON"));
    // JSON is only a holder for static methods: calling it raises TypeError 1075, and constructing
    // it raises TypeError 1076.
    b.final().sealed();
    b.call([](Vm &vm, Class *, Args) -> Value { vm.throwError(QStringLiteral("TypeError"), 1075); });
    b.cls()->constructFn = [](Vm &vm, Class *, Args) -> Value { vm.throwError(QStringLiteral("TypeError"), 1076); };
    b.staticMethod(QStringLiteral("parse"), [](Vm &vm, const Value &, Args a) {
        // Null and undefined are rejected at once rather than being parsed as the text "null".
        if (a[0].isNullish())
            bad(vm);
        const QString text = vm.toString(a[0]);
        Parser p(vm, text);
        Value v = p.value();
        p.space();
        // Only whitespace may follow the top-level value.
        if (p.i != text.size())
            bad(vm);
        if (a[1].isObject() && a[1].asObject()->isCallable()) {
            // The result is wrapped under the empty key of a fresh object, so that the reviver's
            // last call receives ("", result) with that object as holder.
            Ref<Object> root = vm.newObject();
            root->dynamicProps().set(QString(), v);
            v = revive(vm, Value(root), QString(), a[1], 0);
        }
        return v;
    }, 2);
    b.staticMethod(QStringLiteral("stringify"), [](Vm &vm, const Value &, Args a) {
        Stringifier s(vm);
        if (a[1].isObject() && a[1].asObject()->isCallable()) {
            s.replacer = a[1];
        } else if (a[1].as<ArrayObject>() || a[1].as<VectorObject>()) {
            s.filter = true;
            for (const Value &k : arrayItems(vm, a[1]))
                if (k.isString() || k.isNumeric())
                    s.allowed.push_back(vm.toString(k));
        } else if (!a[1].isNullish()) {
            // Any other non-null replacer raises TypeError 1131.
            vm.throwError(QStringLiteral("TypeError"), 1131);
        }
        if (a[2].isNumeric())
            s.gap = QString(std::clamp(vm.toInt32(a[2]), 0, 10), QLatin1Char(' '));
        else if (a[2].isString())
            s.gap = a[2].asString().left(10);
        Ref<Object> root = vm.newObject();
        // The value is placed under the empty key of a wrapper object, which is passed as the
        // holder for toJSON and the replacer on the top-level call.
        root->dynamicProps().set(QString(), a[0]);
        QString out;
        // When the top-level value writes nothing, stringify returns undefined rather than a
        // string.
        if (!s.write(Value(root), QString(), a[0], QString(), out))
            return Value();
        return Value(out);
    }, 3);
    b.done();
}

} // namespace

AVM2_REGISTER("JSON@11", installJson);

} // namespace orv::flash::avm2
