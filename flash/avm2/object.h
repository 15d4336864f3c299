#pragma once
// The object model: namespaces and names, traits with their slots,
// methods and accessors, objects with dynamic properties and a prototype
// chain, functions and classes.
#include "flash/avm2/value.h"

#include <QHash>
#include <functional>
#include <memory>
#include <vector>

namespace orv::flash::avm2 {

class Vm;
class Class;
class Object;
struct AbcFile;

struct Namespace {
    enum Kind : uint8_t { Public, Internal, Protected, StaticProtected, Explicit, Private };
    Kind kind = Public;
    QString uri;
    int id = 0; // private namespaces are told apart by it
};
using Ns = const Namespace *;
using NsList = std::vector<Ns>;

// A name being looked up: a local name in one namespace or a set of them,
// and for names taken from the stack the value itself (an index, or a key
// of a Dictionary).
struct Name {
    QString local;
    Ns ns = nullptr;
    const NsList *set = nullptr;
    Value key;
    bool hasKey = false;
    bool attr = false;
    bool anyLocal = false; // *
    bool anyNs = false;    // *::
    bool hasPublic() const;
    bool matches(Ns n) const;
    // An array index the key or local name stands for.
    bool index(uint32_t *out) const;
    static Name publicName(const QString &local);
};

class MethodDef;

struct Binding {
    enum Kind : uint8_t { Slot, Const, Method, Accessor };
    Ns ns = nullptr;
    Kind kind = Slot;
    uint32_t slot = 0;
    Ref<MethodDef> method, getter, setter;
};

// A type named by a slot or a parameter, found the first time it is used.
struct TypeRef {
    QString name; // qualified, "" for *
    Class *cls = nullptr;
    bool resolved = false;
    const AbcFile *abc = nullptr;
    uint32_t multiname = 0;
    bool any() const { return name.isEmpty() && !cls; }
};

struct SlotDef {
    QString name;
    Ns ns = nullptr;
    TypeRef type;
    Value initial;
};

struct Traits {
    Class *cls = nullptr;      // what instances report as their class
    QString displayName;       // as error messages name it ("Test", "Test$")
    Traits *base = nullptr;
    QHash<QString, std::vector<Binding>> bindings;
    std::vector<SlotDef> slotDefs;
    bool dynamic = true;

    const Binding *find(const Name &n) const;
    const Binding *findPublic(const QString &local) const;
    Binding *own(const QString &local, Ns ns);
    Binding &bind(const QString &local, Ns ns);
    uint32_t addSlot(const QString &name, Ns ns, const TypeRef &type, const Value &initial, uint32_t at = 0);
};

// Dynamic properties in the order they were made.
class DynamicProps {
public:
    struct Entry {
        QString key;
        Value value;
        bool enumerable = true;
        bool deleted = false;
    };
    Value *find(const QString &k);
    const Value *find(const QString &k) const;
    void set(const QString &k, const Value &v, bool enumerable = true);
    bool remove(const QString &k);
    void setEnumerable(const QString &k, bool on);
    bool isEnumerable(const QString &k) const;
    // Enumeration by position: the next live, enumerable entry after i
    // (from 0), or -1.
    int next(int i) const;
    const Entry &at(int i) const { return entries_[size_t(i)]; }
    int count() const { return live_; }
    std::vector<Entry> &entries() { return entries_; }

private:
    QHash<QString, int> index_;
    std::vector<Entry> entries_;
    int live_ = 0;
};

class Object : public Counted {
public:
    explicit Object(Traits *t = nullptr) : traits(t) {}
    ~Object() override;

    Traits *traits = nullptr;
    Ref<Object> proto;
    std::vector<Value> slotValues;
    std::unique_ptr<DynamicProps> dyn;

    Class *klass() const { return traits ? traits->cls : nullptr; }
    bool isDynamic() const { return !traits || traits->dynamic; }
    DynamicProps &dynamicProps()
    {
        if (!dyn)
            dyn = std::make_unique<DynamicProps>();
        return *dyn;
    }

    // Public properties beyond the traits. Array elements, Dictionary keys,
    // Proxy and XML children come through these.
    virtual bool getDynamic(Vm &vm, const Name &n, Value &out);
    virtual bool setDynamic(Vm &vm, const Name &n, const Value &v);
    virtual bool hasDynamic(Vm &vm, const Name &n);
    virtual bool deleteDynamic(Vm &vm, const Name &n);
    // A call of a name no trait binds (Proxy, XML); false: look it up.
    virtual bool callDynamic(Vm &, const Name &, Args, Value &) { return false; }
    // Element access by index, ahead of names (Array, Vector, ByteArray).
    virtual bool indexGet(Vm &, uint32_t, Value &) { return false; }
    virtual bool indexSet(Vm &, uint32_t, const Value &) { return false; }
    // Keys are kept as values, not their text (Dictionary).
    virtual bool objectKeys() const { return false; }
    // Answers every `in` itself, traits included, and has no own
    // properties for Object's hasOwnProperty (Proxy).
    virtual bool answersMembership() const { return false; }
    // x..name (XML).
    virtual Value descendants(Vm &vm, const Name &n);
    // Own dynamic property by plain name (prototype chains).
    const Value *ownDynamic(const QString &k) const { return dyn ? dyn->find(k) : nullptr; }
    // for-in: positions from 1, 0 at the end.
    virtual int nextIndex(Vm &vm, int index);
    virtual Value nextName(Vm &vm, int index);
    virtual Value nextValue(Vm &vm, int index);

    virtual bool isCallable() const { return false; }
    virtual Value call(Vm &vm, const Value &self, Args args);
    virtual Value construct(Vm &vm, Args args);
    // What the object holds that the cycle collector walks through.
    virtual void references(const std::function<void(const Value &)> &visit) const;
    // The class name shown by errors and describeType.
    QString className() const;
};

// Code that can be called: a method of the bytecode or a native one.
class MethodDef : public Counted {
public:
    QString name;          // "Test/f", "Array/push"...
    Class *owner = nullptr; // declaring class, for super
    virtual Value invoke(Vm &vm, const Value &self, Args args) = 0;
    virtual int length() const { return 0; }
    virtual bool isNative() const { return false; }
};

using NativeFn = std::function<Value(Vm &, const Value &self, Args args)>;

class NativeMethod : public MethodDef {
public:
    NativeMethod(QString n, NativeFn f, int len) : fn(std::move(f)), len(len) { name = std::move(n); }
    NativeFn fn;
    int len;
    Value invoke(Vm &vm, const Value &self, Args args) override { return fn(vm, self, args); }
    int length() const override { return len; }
    bool isNative() const override { return true; }
};

// A link of a captured scope chain.
struct Scope : Counted {
    Ref<Scope> outer;
    Value object;
    bool with = false;
};

class FunctionObject : public Object {
public:
    FunctionObject(Traits *t, Ref<MethodDef> m) : Object(t), method(std::move(m)) {}
    Ref<MethodDef> method;
    Value boundThis;
    bool bound = false; // a method closure: this is fixed
    bool isCallable() const override { return true; }
    Value call(Vm &vm, const Value &self, Args args) override;
    Value construct(Vm &vm, Args args) override;
    // A prototype that is not an object reads as undefined; constructing
    // then gives the function a new one.
    bool setDynamic(Vm &vm, const Name &n, const Value &v) override;
    void references(const std::function<void(const Value &)> &visit) const override;
};

using AllocFn = std::function<Ref<Object>(Vm &, Class *)>;
using CallFn = std::function<Value(Vm &, Class *, Args)>;

class Class : public Object {
public:
    explicit Class(Traits *staticTraits) : Object(staticTraits) {}

    QString name;    // local name
    QString package; // "" for the top level
    Class *base = nullptr;
    Traits *instanceTraits = nullptr;
    Ref<Object> prototype;
    Ref<MethodDef> init; // the instance constructor
    AllocFn alloc;       // makes instances (inherited from the nearest native class)
    CallFn callAsFunction;
    CallFn constructFn; // new of a class that makes no plain instance (Number...)
    std::vector<Class *> interfaces;
    bool isInterface = false;
    bool isFinal = false;
    Ns protectedNs = nullptr;
    Class *vectorOf = nullptr; // Vector.<T>: T (or null for Vector.<*>)
    bool isVector = false;
    uint16_t symbol = 0; // a library symbol linked to it

    QString qualifiedName() const { return package.isEmpty() ? name : package + QLatin1String("::") + name; }
    QString dottedName() const { return package.isEmpty() ? name : package + QLatin1Char('.') + name; }
    bool isSubclassOf(const Class *other) const;
    bool implements(const Class *iface) const;

    bool isCallable() const override { return true; }
    Value call(Vm &vm, const Value &self, Args args) override;
    Value construct(Vm &vm, Args args) override;
    void references(const std::function<void(const Value &)> &visit) const override;
};

template <class T>
T *Value::as() const
{
    return type_ == Obj ? dynamic_cast<T *>(o_) : nullptr;
}

} // namespace orv::flash::avm2
