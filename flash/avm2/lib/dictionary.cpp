// Dictionary (keys kept as values) and Proxy (property access handed to
// the script's own methods).
#include "flash/avm2/builtins.h"

namespace orv::flash::avm2 {

namespace {

// Keeps entries in insertion order, with two hash indexes from key to entry position: byObject for
// object keys by identity, and byText for every other key by its text. Deleted entries stay in
// place as dead slots, so positions stored in the hashes and enumeration indices stay valid. live
// counts the entries not deleted.
class DictionaryObject : public Object {
public:
    struct Entry {
        Value key, value;
        bool live = true;
    };
    std::vector<Entry> entries;
    QHash<QString, int> byText;
    QHash<Object *, int> byObject;
    int live = 0;

    bool objectKeys() const override { return true; }

    // Identity lookup only applies when the name carries an object key and no local text. Every
    // other name is looked up by text, so the string "1" and the number 1 reach the same entry.
    int find(const Name &n) const
    {
        if (n.hasKey && n.key.isObject() && n.local.isEmpty()) {
            auto it = byObject.constFind(n.key.asObject());
            return it == byObject.constEnd() ? -1 : it.value();
        }
        auto it = byText.constFind(n.local);
        return it == byText.constEnd() ? -1 : it.value();
    }
    // Only non-attribute names with the public namespace use the table. Other names fall to
    // ordinary Object lookup for get and has, and are refused by set.
    static bool plain(const Name &n) { return !n.attr && n.hasPublic(); }

    bool getDynamic(Vm &vm, const Name &n, Value &out) override
    {
        if (!plain(n))
            return Object::getDynamic(vm, n, out);
        const int i = find(n);
        if (i < 0)
            return false;
        out = entries[size_t(i)].value;
        return true;
    }
    bool setDynamic(Vm &, const Name &n, const Value &v) override
    {
        if (!plain(n))
            return false;
        const int i = find(n);
        if (i >= 0) {
            entries[size_t(i)].value = v;
            return true;
        }
        // The same test as find, so a key is stored in the index it will later be looked up in.
        const bool object = n.hasKey && n.key.isObject() && n.local.isEmpty();
        const int at = int(entries.size());
        // Keys other than objects are kept as their text.
        Value key = object ? n.key : Value(n.local);
        entries.push_back({key, v, true});
        if (object)
            byObject.insert(n.key.asObject(), at);
        else
            byText.insert(n.local, at);
        ++live;
        return true;
    }
    bool hasDynamic(Vm &vm, const Name &n) override { return plain(n) ? find(n) >= 0 : Object::hasDynamic(vm, n); }
    // deleteDynamic does not check plain, so any name is looked up in the table.
    bool deleteDynamic(Vm &, const Name &n) override
    {
        const int i = find(n);
        if (i < 0)
            return false;
        Entry &e = entries[size_t(i)];
        if (e.key.isObject() && n.local.isEmpty())
            byObject.remove(e.key.asObject());
        else
            byText.remove(n.local);
        // The entry becomes a dead blank, which releases its key and value. The slot is never
        // reused, so entries only grows.
        e = Entry{Value(), Value(), false};
        --live;
        return true;
    }
    // Enumeration starts at index 0 and returns the 1-based position of the next live entry, or 0
    // at the end. For [live, dead, live], 0 gives 1, 1 gives 3 and 3 gives 0.
    int nextIndex(Vm &, int index) override
    {
        for (int i = index; i < int(entries.size()); ++i)
            if (entries[size_t(i)].live)
                return i + 1;
        return 0;
    }
    Value nextName(Vm &, int index) override
    {
        if (index < 1 || index > int(entries.size()))
            return Value();
        const Value &key = entries[size_t(index - 1)].key;
        // Keys that read as array indices come back as numbers.
        if (key.isString()) {
            bool ok = false;
            const QString text = key.asString();
            const uint32_t i = text.toUInt(&ok);
            // Only canonical index text converts: "42" gives 42, while "042" and "4294967295" stay
            // strings.
            if (ok && i != 0xFFFFFFFFu && QString::number(i) == text)
                return i <= uint32_t(INT32_MAX) ? Value(int32_t(i)) : Value::fromDouble(double(i));
        }
        return key;
    }
    Value nextValue(Vm &, int index) override
    {
        return index >= 1 && index <= int(entries.size()) ? entries[size_t(index - 1)].value : Value();
    }
    void references(const std::function<void(const Value &)> &visit) const override
    {
        // Every key and value is reported after the base references, including the empty values of
        // dead entries.
        Object::references(visit);
        for (const Entry &e : entries) {
            visit(e.key);
            visit(e.value);
        }
    }
};

void installDictionary(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.utils::Dictionary"));
    b.instances<DictionaryObject>().dynamic();
    b.done();
}

// Proxy: names no trait binds go to the flash_proxy methods.
class ProxyObject : public Object {
public:
    // Object keys are passed on unchanged. Any other name becomes a QName of namespace and local
    // name: null for any namespace, public when none is set, and "*" for any local name.
    Value nameFor(Vm &vm, const Name &n) const
    {
        Value args[2];
        if (n.hasKey && n.local.isEmpty() && n.key.isObject())
            return n.key;
        args[0] = n.anyNs ? Value::null() : n.ns ? vm.namespaceValue(n.ns) : vm.namespaceValue(vm.publicNs());
        args[1] = Value(n.anyLocal ? QStringLiteral("*") : n.local);
        return vm.constructClass(vm.qnameClass, Args(args, 2));
    }
    // Calls the named method in the flash_proxy namespace on this object, so a script subclass's
    // override is the one that runs. The base versions installed below throw.
    Value proxyCall(Vm &vm, const char *method, std::vector<Value> args)
    {
        Name m;
        m.local = QLatin1String(method);
        m.ns = vm.intern(Namespace::Public, QStringLiteral("http://www.adobe.com/2006/actionscript/flash/proxy"));
        return vm.callProperty(Value(this), m, Args(args));
    }
    bool getDynamic(Vm &vm, const Name &n, Value &out) override
    {
        // Always reports the property found, whatever the script returns.
        out = proxyCall(vm, "getProperty", {nameFor(vm, n)});
        return true;
    }
    bool setDynamic(Vm &vm, const Name &n, const Value &v) override
    {
        proxyCall(vm, "setProperty", {nameFor(vm, n), v});
        return true;
    }
    bool answersMembership() const override { return true; }
    // hasProperty hears the name as text, qualified where it has a URI.
    bool hasDynamic(Vm &vm, const Name &n) override
    {
        // Unlike the other hooks, hasProperty gets a string: the converted key if one is set, else
        // "uri::local", else the bare local name.
        QString text;
        if (!n.key.isUndefined())
            text = vm.toString(n.key);
        else if (n.ns && !n.ns->uri.isEmpty())
            text = n.ns->uri + QLatin1String("::") + n.local;
        else
            text = n.local;
        return toBoolean(proxyCall(vm, "hasProperty", {Value(text)}));
    }
    bool deleteDynamic(Vm &vm, const Name &n) override { return toBoolean(proxyCall(vm, "deleteProperty", {nameFor(vm, n)})); }
    bool callDynamic(Vm &vm, const Name &n, Args a, Value &out) override
    {
        std::vector<Value> args{nameFor(vm, n)};
        args.insert(args.end(), a.begin(), a.end());
        out = proxyCall(vm, "callProperty", std::move(args));
        return true;
    }
    Value descendants(Vm &vm, const Name &n) override { return proxyCall(vm, "getDescendants", {nameFor(vm, n)}); }
    // The script's result is converted to int32, and 0 ends the enumeration as in Dictionary.
    int nextIndex(Vm &vm, int index) override { return vm.toInt32(proxyCall(vm, "nextNameIndex", {Value(index)})); }
    Value nextName(Vm &vm, int index) override { return proxyCall(vm, "nextName", {Value(index)}); }
    Value nextValue(Vm &vm, int index) override { return proxyCall(vm, "nextValue", {Value(index)}); }
};

void installProxy(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.utils::Proxy"));
    b.instances<ProxyObject>().sealed();
    Ns proxyNs = vm.intern(Namespace::Public, QStringLiteral("http://www.adobe.com/2006/actionscript/flash/proxy"));
    // Each entry pairs a flash_proxy method with the error number its base version throws; the
    // numbers match the Proxy texts in errors.cpp.
    const std::pair<const char *, int> methods[] = {{"getProperty", 2088}, {"setProperty", 2089}, {"callProperty", 2090},
                                                    {"hasProperty", 2091}, {"deleteProperty", 2092}, {"getDescendants", 2093},
                                                    {"nextNameIndex", 2105}, {"nextName", 2106}, {"nextValue", 2107}};
    for (const auto &[name, id] : methods) {
        const int error = id;
        b.methodIn(proxyNs, QLatin1String(name), [error](Vm &vm, const Value &, Args) -> Value {
            vm.throwError(QStringLiteral("flash.errors::IllegalOperationError"), error);
        });
    }
    // The base isAttribute answers false for every name.
    b.methodIn(proxyNs, QStringLiteral("isAttribute"), [](Vm &, const Value &, Args) { return Value(false); });
    b.done();
    // Publishes the namespace as the global flash_proxy so script code can name and override these
    // methods.
    vm.defineGlobal(QStringLiteral("flash.utils::flash_proxy"), vm.namespaceValue(proxyNs));
}

} // namespace

AVM2_REGISTER("flash.utils::Dictionary", installDictionary);
AVM2_REGISTER("flash.utils::Proxy flash.utils::flash_proxy", installProxy);

} // namespace orv::flash::avm2
