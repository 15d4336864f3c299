// String.
#include "flash/avm1/interpreter.h"

#include <cmath>

namespace orv::flash::avm1 {

namespace {

QString thisString(Interpreter &in, const Value &self)
{
    if (self.type == Value::Obj && self.o->kind == Kind::String)
        return in.toString(self.o->primitive);
    return in.toString(self);
}

// A position argument: NaN is 0, kept within 0..length.
qsizetype clampPosition(double v, qsizetype length)
{
    if (std::isnan(v) || v < 0)
        return 0;
    return v > double(length) ? length : qsizetype(v);
}

// A position that may count from the end.
qsizetype relativePosition(double v, qsizetype length)
{
    if (std::isnan(v))
        return 0;
    v = std::trunc(v);
    if (v < 0)
        return qsizetype(std::max(0.0, double(length) + v));
    return qsizetype(std::min(v, double(length)));
}

} // namespace

ORV_AVM1_INSTALL(String, 10)
{
    ObjectPtr proto = in.newObject();
    proto->kind = Kind::String;
    proto->primitive = Value(QString());
    in.setProto(QStringLiteral("String"), proto);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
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
        const double i = a.size() ? std::trunc(in.toNumber(a[0])) : 0;
        if (std::isnan(i) || i < 0 || i >= double(s.size()))
            return Value(QString());
        return Value(QString(s.at(qsizetype(i))));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("charCodeAt"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        const QString s = thisString(in, self);
        double i = a.size() ? std::trunc(in.toNumber(a[0])) : 0;
        if (std::isnan(i))
            i = 0;
        if (i < 0 || i >= double(s.size()))
            return Value(std::nan(""));
        return Value(double(s.at(qsizetype(i)).unicode()));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("concat"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        QString s = thisString(in, self);
        for (const Value &v : a.v)
            s += in.toString(v);
        return Value(s);
    }, hidden);
    in.defineMethod(proto, QStringLiteral("indexOf"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        const QString s = thisString(in, self);
        const QString what = in.toString(a[0]);
        const qsizetype from = a.size() > 1 ? clampPosition(std::trunc(in.toNumber(a[1])), s.size()) : 0;
        return Value(double(s.indexOf(what, from)));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("lastIndexOf"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        const QString s = thisString(in, self);
        const QString what = in.toString(a[0]);
        qsizetype from = s.size();
        if (a.size() > 1 && !a[1].isUndefined()) {
            const double f = std::trunc(in.toNumber(a[1]));
            if (std::isnan(f) || f < 0)
                return Value(-1);
            from = qsizetype(std::min(f, double(s.size())));
        }
        return Value(double(s.lastIndexOf(what, from)));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("slice"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        const QString s = thisString(in, self);
        if (a.size() == 0)
            return Value(s);
        const qsizetype start = relativePosition(in.toNumber(a[0]), s.size());
        const qsizetype end = a.size() > 1 && !a[1].isUndefined() ? relativePosition(in.toNumber(a[1]), s.size()) : s.size();
        return Value(end > start ? s.mid(start, end - start) : QString());
    }, hidden);
    in.defineMethod(proto, QStringLiteral("substring"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        const QString s = thisString(in, self);
        if (a.size() == 0)
            return Value(s);
        qsizetype start = clampPosition(std::trunc(in.toNumber(a[0])), s.size());
        qsizetype end = a.size() > 1 && !a[1].isUndefined() ? clampPosition(std::trunc(in.toNumber(a[1])), s.size()) : s.size();
        if (end < start)
            std::swap(start, end);
        return Value(s.mid(start, end - start));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("substr"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        const QString s = thisString(in, self);
        if (a.size() == 0)
            return Value(s);
        const qsizetype start = relativePosition(in.toNumber(a[0]), s.size());
        qsizetype len = s.size() - start;
        if (a.size() > 1 && !a[1].isUndefined()) {
            const double l = std::trunc(in.toNumber(a[1]));
            len = std::isnan(l) || l < 0 ? 0 : qsizetype(std::min(l, double(len)));
        }
        return Value(s.mid(start, len));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("split"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        const QString s = thisString(in, self);
        double limit = 4294967295.0;
        if (a.size() > 1 && !a[1].isUndefined()) {
            limit = in.toNumber(a[1]);
            if (std::isnan(limit) || limit < 0)
                limit = 0;
        }
        std::vector<Value> parts;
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
        if (double(parts.size()) > limit)
            parts.resize(size_t(limit));
        return Value(in.newArray(parts));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("toUpperCase"), [](Interpreter &in, const Value &self, Args &) -> Value {
        return Value(thisString(in, self).toUpper());
    }, hidden);
    in.defineMethod(proto, QStringLiteral("toLowerCase"), [](Interpreter &in, const Value &self, Args &) -> Value {
        return Value(thisString(in, self).toLower());
    }, hidden);
    in.numberNatives(proto, 251, QStringLiteral("valueOf,toString,toUpperCase,toLowerCase,charAt,charCodeAt,concat,indexOf,lastIndexOf,slice,substring,split,substr"), 1);
}

} // namespace orv::flash::avm1
