#pragma once
// Native object kinds that several runtime files use.
#include "flash/avm2/classdef.h"

#include <map>

namespace orv::flash::avm2 {

// Array: dense elements, holes marked, beyond them sparse ones as
// dynamic properties.
class ArrayObject : public Object {
public:
    std::vector<Value> items; // dense part
    std::vector<bool> holes;  // items[i] is a hole (empty means none)
    uint32_t length = 0;      // may exceed items.size() (sparse or holes)
    std::map<uint32_t, Value> sparse; // far indices, apart from the dense part

    bool hasIndex(uint32_t i) const;
    Value getIndex(Vm &vm, uint32_t i);
    void setIndex(Vm &vm, uint32_t i, const Value &v);
    void deleteIndex(uint32_t i);
    void setLength(Vm &vm, uint32_t n);
    void push(const Value &v);

    bool indexGet(Vm &vm, uint32_t i, Value &out) override
    {
        out = getIndex(vm, i);
        return true;
    }
    bool indexSet(Vm &vm, uint32_t i, const Value &v) override
    {
        setIndex(vm, i, v);
        return true;
    }
    bool getDynamic(Vm &vm, const Name &n, Value &out) override;
    bool setDynamic(Vm &vm, const Name &n, const Value &v) override;
    bool hasDynamic(Vm &vm, const Name &n) override;
    bool deleteDynamic(Vm &vm, const Name &n) override;
    int nextIndex(Vm &vm, int index) override;
    Value nextName(Vm &vm, int index) override;
    Value nextValue(Vm &vm, int index) override;
    void references(const std::function<void(const Value &)> &visit) const override;
};

class NamespaceObject : public Object {
public:
    Ns ns = nullptr;
    QString prefix;
    bool hasPrefix = false; // undefined prefix otherwise
    QString uri() const { return ns ? ns->uri : QString(); }
};

class QNameObject : public Object {
public:
    QString local;
    bool anyLocal = false;
    QString uri;
    bool anyUri = false; // null uri: any namespace
    QString prefix;
    bool hasPrefix = false;

    // for-in names uri then localName; for each gives their values the
    // other way round, as the reference does.
    int nextIndex(Vm &, int index) override { return index < 2 ? index + 1 : 0; }
    Value nextName(Vm &, int index) override
    {
        return index == 1 ? Value(QStringLiteral("uri")) : index == 2 ? Value(QStringLiteral("localName")) : Value();
    }
    Value nextValue(Vm &, int index) override
    {
        if (index == 1)
            return Value(local);
        if (index == 2)
            return anyUri ? Value::null() : Value(uri);
        return Value();
    }
};

// Error and its subclasses keep their stack text.
class ErrorObject : public Object {
public:
    QString stack;
    int errorId = 0;
};

// Vector.<T>: values coerced to T; fixed length when asked.
class VectorObject : public Object {
public:
    std::vector<Value> items;
    bool fixed = false;
    Class *type() const { return klass() ? klass()->vectorOf : nullptr; }
    bool indexGet(Vm &vm, uint32_t i, Value &out) override;
    bool indexSet(Vm &vm, uint32_t i, const Value &v) override;

    bool getDynamic(Vm &vm, const Name &n, Value &out) override;
    bool setDynamic(Vm &vm, const Name &n, const Value &v) override;
    bool hasDynamic(Vm &vm, const Name &n) override;
    bool deleteDynamic(Vm &vm, const Name &n) override;
    int nextIndex(Vm &vm, int index) override;
    Value nextName(Vm &vm, int index) override;
    Value nextValue(Vm &vm, int index) override;
    void references(const std::function<void(const Value &)> &visit) const override;
};

// RegExp: the pattern as written and its compiled form.
class RegExpObject : public Object {
public:
    QString source;
    bool global = false, ignoreCase = false, multiline = false, dotall = false, extended = false;
    double lastIndex = 0;
    std::shared_ptr<struct CompiledPattern> compiled;
    // The match at or after `from`; false when none.
    bool search(const QString &text, qsizetype from, std::vector<std::pair<qsizetype, qsizetype>> &groups) const;
    QStringList groupNames() const;
};
// A RegExp for a pattern value (RegExp itself or text compiled as one).
Ref<RegExpObject> makeRegExp(Vm &vm, const QString &source, const QString &flags);
Value regexpExec(Vm &vm, RegExpObject *re, const QString &text);

// Values wrapped by Object(x) and friends are not needed: primitives keep
// their class through Vm::classOf.

// Sorting shared by Array and Vector: compare returns <0, 0, >0.
void stableSort(Vm &vm, std::vector<Value> &v, const std::function<int(const Value &, const Value &)> &compare);

// A relative index argument (negative counts from the end) clamped to
// [0, len]; the fallback when it is missing.
uint32_t relativeIndex(Vm &vm, Args a, int i, double fallback, size_t len);

// Items of any array-like value (Array, Vector, or anything with length).
std::vector<Value> arrayItems(Vm &vm, const Value &v);

// Error class names and messages by number.
QString errorText(int id);

} // namespace orv::flash::avm2
