#pragma once
// One running block of actions: a frame script, a clip event or a function
// body, with its stack, registers, constant pool and scope chain.
#include "flash/avm1/interpreter.h"

namespace orv::flash::avm1 {

struct Activation {
    Interpreter &in;
    Activation *parent = nullptr;
    int version = 6;
    ScopePtr scope;
    std::shared_ptr<const QStringList> constants;
    // A function with registers has its own; past them, and everywhere
    // else, the four shared ones.
    std::vector<Value> ownRegisters;
    Value *reg(int i)
    {
        if (i >= 0 && size_t(i) < ownRegisters.size())
            return &ownRegisters[size_t(i)];
        std::vector<Value> &shared = in.globalRegisters();
        return i >= 0 && size_t(i) < shared.size() ? &shared[size_t(i)] : nullptr;
    }
    Value thisValue;
    ObjectPtr callee;    // the function running, if any
    ObjectPtr arguments; // its arguments object
    int depth = 0;       // prototypes up from this where it was found (for super)
    ObjectPtr baseClip;  // the clip whose code this is
    ObjectPtr target;    // the clip tellTarget points at now
    bool lostTarget = false; // tellTarget named nothing
    std::vector<Value> stack;
    bool isFunction = false;
    bool isConstruct = false; // a function run by new

    Activation(Interpreter &i) : in(i) {}

    DisplayObject *targetDisplay() const;
    DisplayObject *baseDisplay() const;
    Clip *targetClip() const;

    // Runs code from start to end; answers how it ended.
    struct Completion {
        enum Kind { Normal, Return, Jump } kind = Normal;
        qsizetype to = 0; // Jump: where, outside the block
        Value value;      // Return
    };
    Completion run(QByteArrayView code, qsizetype start, qsizetype end);

    Value pop()
    {
        if (stack.empty())
            return {};
        Value v = std::move(stack.back());
        stack.pop_back();
        return v;
    }
    void push(Value v)
    {
        if (stack.size() < 1000000)
            stack.push_back(std::move(v));
    }

    // Variables by name and path.
    Value getVariable(const QString &name);
    void setVariable(const QString &name, const Value &v);
    // Looks a plain name up the scope chain: the value and the object it
    // was found on.
    bool lookup(const QString &name, Value *out, ObjectPtr *owner);
    void defineLocal(const QString &name, const Value &v);
    ObjectPtr localScopeObject() const;
    // A target named by a value: a clip, or a path from the current target.
    DisplayObject *targetOf(const Value &v);
    // A path "a/b:c", "a.b.c" to the object holding a variable and its name.
    bool splitPath(const QString &path, ObjectPtr *owner, QString *var);
    DisplayObject *resolvePath(const QString &path);
    Value resolveValuePath(const QString &path, bool *ok);
    void setTarget(const ObjectPtr &t);

    // Function definition and calls.
    ObjectPtr defineFunction(QByteArrayView code, qsizetype bodyStart, qsizetype bodySize, const QString &name,
                             const QStringList &params, const std::vector<uint8_t> &regs, bool isFunction2,
                             uint8_t registerCount, uint16_t flags);
    ObjectPtr superObject();
};

} // namespace orv::flash::avm1
