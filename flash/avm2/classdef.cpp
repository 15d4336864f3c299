/*
 * Keeps a registry from qualified class names to native installers, each with the lowest SWF
 * version it applies to. Registration objects fill the registry and findInstaller reads it.
 * ClassBuilder assembles a native class: its constructor makes the class with copies of the base's
 * members and registers it. Chained calls add constructor, methods, accessors and statics, and
 * done() defines the class as a global. Small helpers read and convert native call arguments,
 * falling back to a default when an argument is missing or undefined.
 */
#include "flash/avm2/classdef.h"

#include <map>

namespace orv::flash::avm2 {

namespace {

// `since` is the lowest SWF version the installer applies to; 0 means every version.
struct Entry {
    Installer install = nullptr;
    int since = 0;
};

// A function-local static is built on first use, so Registration objects constructed during static
// initialisation in other files always find the map.
std::map<QString, Entry> &installers()
{
    static std::map<QString, Entry> m;
    return m;
}

} // namespace

// `names` is space-separated, and each name may end in "@N" for its lowest version. For example,
// "a::A@10 B" gives A from version 10 and B from 0. A later registration of the same name replaces
// the earlier one.
Registration::Registration(const char *names, Installer install)
{
    for (const QString &n : QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype at = n.indexOf(QLatin1Char('@'));
        installers()[at < 0 ? n : n.left(at)] = {install, at < 0 ? 0 : n.mid(at + 1).toInt()};
    }
}

// Returns null for an unknown name, or when the movie's version is below the entry's. For example,
// an entry from 10 asked for by version 9 gives null.
Installer findInstaller(const QString &qualified, int swfVersion)
{
    auto it = installers().find(qualified);
    if (it == installers().end() || swfVersion < it->second.since)
        return nullptr;
    return it->second.install;
}

// Names come out in the map's sorted key order.
QStringList registeredNames()
{
    QStringList out;
    for (const auto &[k, v] : installers())
        out << k;
    return out;
}

// The qualified name is split at its last "::", so "a.b::C" gives package "a.b" and local name
// "C"; with no "::" the package is empty. An empty `base` means no base class.
ClassBuilder::ClassBuilder(Vm &vm, const QString &qualified, const QString &base) : vm_(vm), qualified_(qualified)
{
    Class *baseClass = base.isEmpty() ? nullptr : vm.classByName(base);
    const qsizetype sep = qualified.lastIndexOf(QLatin1String("::"));
    const QString package = sep < 0 ? QString() : qualified.left(sep);
    const QString local = sep < 0 ? qualified : qualified.mid(sep + 2);
    Traits *statics = vm.newTraits(vm.classClass, qualified + QLatin1Char('$'), vm.classClass ? vm.classClass->instanceTraits : nullptr);
    cls_ = new Class(statics);
    cls_->name = local;
    cls_->package = package;
    cls_->base = baseClass;
    cls_->instanceTraits = vm.newTraits(cls_, cls_->dottedName(), baseClass ? baseClass->instanceTraits : nullptr);
    if (baseClass) {
        // The base's bindings and slot definitions are copied into this class's own tables, and
        // instances are allocated like the base's.
        cls_->instanceTraits->bindings = baseClass->instanceTraits->bindings;
        cls_->instanceTraits->slotDefs = baseClass->instanceTraits->slotDefs;
        cls_->alloc = baseClass->alloc;
    }
    // Runtime classes are sealed unless they say otherwise.
    cls_->instanceTraits->dynamic = false;
    cls_->proto = vm.classClass ? vm.classClass->prototype : nullptr;
    cls_->prototype = vm.newObject();
    if (baseClass)
        cls_->prototype->proto = baseClass->prototype;
    else
        cls_->prototype->proto = nullptr;
    cls_->prototype->dynamicProps().set(QStringLiteral("constructor"), Value(cls_), false);
    // A native constructor runs its base's first, as super() would.
    cls_->init = make<NativeMethod>(local, [baseClass](Vm &vm, const Value &self, Args) {
        if (baseClass && baseClass->init)
            baseClass->init->invoke(vm, self, Args());
        return Value();
    }, 0);
    vm.registerClass(cls_);
}

// Wraps a class that already exists, so more members can be added to it.
ClassBuilder::ClassBuilder(Vm &vm, Class *existing) : vm_(vm), cls_(existing), qualified_(existing->qualifiedName())
{
}

ClassBuilder &ClassBuilder::sealed()
{
    cls_->instanceTraits->dynamic = false;
    return *this;
}

ClassBuilder &ClassBuilder::dynamic()
{
    cls_->instanceTraits->dynamic = true;
    return *this;
}

ClassBuilder &ClassBuilder::final()
{
    cls_->isFinal = true;
    return *this;
}

ClassBuilder &ClassBuilder::interface()
{
    cls_->isInterface = true;
    return *this;
}

ClassBuilder &ClassBuilder::alloc(AllocFn f)
{
    cls_->alloc = std::move(f);
    return *this;
}

// The base's constructor runs first on the same object with no arguments, and then `f` gets the
// caller's arguments. `length` is the reported parameter count.
ClassBuilder &ClassBuilder::ctor(NativeFn f, int length)
{
    Class *base = cls_->base;
    cls_->init = make<NativeMethod>(cls_->name, [base, f = std::move(f)](Vm &vm, const Value &self, Args a) {
        if (base && base->init)
            base->init->invoke(vm, self, Args());
        return f(vm, self, a);
    }, length);
    cls_->init->owner = cls_;
    return *this;
}

ClassBuilder &ClassBuilder::call(CallFn f)
{
    cls_->callAsFunction = std::move(f);
    return *this;
}

// Replaces whatever `name` was bound to in `ns` with a native method named "C/name" and owned by
// this class.
ClassBuilder &ClassBuilder::methodIn(Ns ns, const QString &name, NativeFn f, int length)
{
    Binding &b = cls_->instanceTraits->bind(name, ns);
    b.kind = Binding::Method;
    b.method = make<NativeMethod>(cls_->name + QLatin1Char('/') + name, std::move(f), length);
    b.method->owner = cls_;
    b.getter = b.setter = nullptr;
    return *this;
}

ClassBuilder &ClassBuilder::method(const QString &name, NativeFn f, int length)
{
    return methodIn(vm_.publicNs(), name, std::move(f), length);
}

// An existing setter is kept only when the binding is already an accessor, so getter() followed by
// setter() gives one read-write property.
ClassBuilder &ClassBuilder::getter(const QString &name, NativeFn f)
{
    Binding &b = cls_->instanceTraits->bind(name, vm_.publicNs());
    if (b.kind != Binding::Accessor)
        b.setter = nullptr;
    b.kind = Binding::Accessor;
    b.method = nullptr;
    b.getter = make<NativeMethod>(cls_->name + QStringLiteral("/get ") + name, std::move(f), 0);
    b.getter->owner = cls_;
    return *this;
}

ClassBuilder &ClassBuilder::setter(const QString &name, NativeFn f)
{
    Binding &b = cls_->instanceTraits->bind(name, vm_.publicNs());
    if (b.kind != Binding::Accessor)
        b.getter = nullptr;
    b.kind = Binding::Accessor;
    b.method = nullptr;
    b.setter = make<NativeMethod>(cls_->name + QStringLiteral("/set ") + name, std::move(f), 1);
    b.setter->owner = cls_;
    return *this;
}

ClassBuilder &ClassBuilder::property(const QString &name, NativeFn get, NativeFn set)
{
    getter(name, std::move(get));
    return setter(name, std::move(set));
}

ClassBuilder &ClassBuilder::var(const QString &name, const Value &initial)
{
    Binding &b = cls_->instanceTraits->bind(name, vm_.publicNs());
    b.kind = Binding::Slot;
    b.slot = cls_->instanceTraits->addSlot(name, vm_.publicNs(), TypeRef(), initial);
    return *this;
}

ClassBuilder &ClassBuilder::proto(const QString &name, NativeFn f, int length)
{
    cls_->prototype->dynamicProps().set(name, vm_.nativeFunction(name, std::move(f), length), false);
    return *this;
}

ClassBuilder &ClassBuilder::staticMethod(const QString &name, NativeFn f, int length)
{
    Binding &b = cls_->traits->bind(name, vm_.publicNs());
    b.kind = Binding::Method;
    b.method = make<NativeMethod>(cls_->name + QStringLiteral("$/") + name, std::move(f), length);
    return *this;
}

// Like getter(), but on the class's static traits, with "$/" in the method name. The binding's
// method pointer is left as it was.
ClassBuilder &ClassBuilder::staticGetter(const QString &name, NativeFn f)
{
    Binding &b = cls_->traits->bind(name, vm_.publicNs());
    if (b.kind != Binding::Accessor)
        b.setter = nullptr;
    b.kind = Binding::Accessor;
    b.getter = make<NativeMethod>(cls_->name + QStringLiteral("$/get ") + name, std::move(f), 0);
    return *this;
}

ClassBuilder &ClassBuilder::staticSetter(const QString &name, NativeFn f)
{
    Binding &b = cls_->traits->bind(name, vm_.publicNs());
    if (b.kind != Binding::Accessor)
        b.getter = nullptr;
    b.kind = Binding::Accessor;
    b.setter = make<NativeMethod>(cls_->name + QStringLiteral("$/set ") + name, std::move(f), 1);
    return *this;
}

// Adds a static slot bound as a constant and stores its value on the class object, growing
// slotValues when needed. For example, slot 3 with two values stored resizes to 4.
ClassBuilder &ClassBuilder::constant(const QString &name, const Value &v)
{
    Binding &b = cls_->traits->bind(name, vm_.publicNs());
    b.kind = Binding::Const;
    b.slot = cls_->traits->addSlot(name, vm_.publicNs(), TypeRef(), v);
    if (cls_->slotValues.size() <= b.slot)
        cls_->slotValues.resize(b.slot + 1);
    cls_->slotValues[b.slot] = v;
    return *this;
}

// Made through constant() and then turned into a plain slot, so scripts can assign it.
ClassBuilder &ClassBuilder::staticVar(const QString &name, const Value &v)
{
    constant(name, v);
    cls_->traits->own(name, vm_.publicNs())->kind = Binding::Slot;
    return *this;
}

// Scripts can reach the class by its qualified name only after this call.
Class *ClassBuilder::done()
{
    vm_.defineGlobal(qualified_, Value(cls_));
    return cls_;
}

// Throws TypeError 1004 with the method's name.
void incompatible(Vm &vm, const char *method)
{
    vm.throwError(QStringLiteral("TypeError"), 1004, {QString::fromLatin1(method)});
}

double argNumber(Vm &vm, Args a, int i, double fallback)
{
    // A missing or undefined argument gives the fallback; any other value, null included, is
    // converted.
    return i < a.size() && !a[i].isUndefined() ? vm.toNumber(a[i]) : fallback;
}

QString argString(Vm &vm, Args a, int i, const QString &fallback)
{
    return i < a.size() && !a[i].isUndefined() ? vm.toString(a[i]) : fallback;
}

int32_t argInt(Vm &vm, Args a, int i, int32_t fallback)
{
    return i < a.size() && !a[i].isUndefined() ? vm.toInt32(a[i]) : fallback;
}

bool argBool(Args a, int i, bool fallback)
{
    return i < a.size() && !a[i].isUndefined() ? toBoolean(a[i]) : fallback;
}

} // namespace orv::flash::avm2
