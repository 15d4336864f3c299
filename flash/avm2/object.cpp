/*
 * Implements the core object model: qualified names and how they match namespaces, per-class trait
 * tables of bindings and slots, an insertion-ordered store of dynamic properties, and the base
 * Object, FunctionObject and Class behaviour built on them. Dynamic properties are reached only by
 * non-attribute names that accept the public namespace, and are keyed by local name alone.
 * Enumeration is a cursor protocol of nextIndex, nextName and nextValue over DynamicProps
 * positions, with 1-based cursors and 0 as the end. Each references method hands every
 * object-valued field to a visitor.
 */
#include "flash/avm2/object.h"

#include "flash/avm2/vm.h"

namespace orv::flash::avm2 {

// ------------------------------------------------------------------ names

bool Name::hasPublic() const
{
    // Public means the public namespace with an empty URI. A wildcard accepts it, and an explicit
    // ns is checked before any namespace set.
    if (anyNs)
        return true;
    if (ns)
        return ns->kind == Namespace::Public && ns->uri.isEmpty();
    if (set)
        for (Ns n : *set)
            if (n->kind == Namespace::Public && n->uri.isEmpty())
                return true;
    return false;
}

bool Name::matches(Ns n) const
{
    // Namespaces are compared as Ns handles, and a wildcard matches every namespace.
    if (anyNs)
        return true;
    if (ns)
        return ns == n;
    if (set)
        for (Ns s : *set)
            if (s == n)
                return true;
    return false;
}

bool Name::index(uint32_t *out) const
{
    // A numeric key is tried first. A negative int, or a double that is negative, non-integral or
    // too large, is rejected without falling back to the name text.
    if (hasKey) {
        if (key.isInt()) {
            if (key.asInt() < 0)
                return false;
            *out = uint32_t(key.asInt());
            return true;
        }
        if (key.isNumber()) {
            const double d = key.asNumber();
            if (d >= 0 && d < 4294967295.0 && d == std::trunc(d)) {
                *out = uint32_t(d);
                return true;
            }
            return false;
        }
    }
    // Otherwise the local name must be canonical decimal: digits only, no leading zero except "0"
    // itself, and below 4294967295. So "42" gives 42, while "042" and "4294967295" fail.
    const QString &s = local;
    if (s.isEmpty() || s.size() > 10)
        return false;
    if (s.size() > 1 && s[0] == QLatin1Char('0'))
        return false;
    // Ten decimal digits can reach 9999999999, which fits in 64 bits before the range check.
    uint64_t v = 0;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + uint64_t(c.unicode() - '0');
    }
    if (v >= 4294967295ull)
        return false;
    *out = uint32_t(v);
    return true;
}

Name Name::publicName(const QString &local)
{
    Name n;
    n.local = local;
    // Uses the wildcard rather than the public namespace, which Traits::find treats as a plain
    // runtime name.
    n.anyNs = true;
    return n;
}

// ----------------------------------------------------------------- traits

const Binding *Traits::find(const Name &n) const
{
    // Wildcard-local and attribute names never match a trait.
    if (n.anyLocal || n.attr)
        return nullptr;
    auto it = bindings.constFind(n.local);
    if (it == bindings.constEnd())
        return nullptr;
    const std::vector<Binding> &list = it.value();
    if (n.anyNs) {
        // A plain name from the runtime: public first, then any.
        for (const Binding &b : list)
            if (b.ns->kind == Namespace::Public && b.ns->uri.isEmpty())
                return &b;
        return nullptr;
    }
    // The first binding in insertion order whose namespace the name accepts wins.
    for (const Binding &b : list)
        if (n.matches(b.ns))
            return &b;
    return nullptr;
}

const Binding *Traits::findPublic(const QString &local) const
{
    auto it = bindings.constFind(local);
    if (it == bindings.constEnd())
        return nullptr;
    for (const Binding &b : it.value())
        if (b.ns->kind == Namespace::Public && b.ns->uri.isEmpty())
            return &b;
    return nullptr;
}

Binding *Traits::own(const QString &local, Ns ns)
{
    // Exact namespace match only; no wildcard or set is involved.
    auto it = bindings.find(local);
    if (it == bindings.end())
        return nullptr;
    for (Binding &b : it.value())
        if (b.ns == ns)
            return &b;
    return nullptr;
}

Binding &Traits::bind(const QString &local, Ns ns)
{
    // References stay valid only until another binding with the same local name is added, since
    // that vector can reallocate.
    if (Binding *b = own(local, ns))
        return *b;
    std::vector<Binding> &list = bindings[local];
    list.push_back(Binding());
    list.back().ns = ns;
    return list.back();
}

uint32_t Traits::addSlot(const QString &name, Ns ns, const TypeRef &type, const Value &initial, uint32_t at)
{
    // at is 1-based, with 0 meaning append. For example, at 3 grows the table as needed,
    // overwrites slotDefs[2] and returns 2.
    uint32_t index = at ? at - 1 : uint32_t(slotDefs.size());
    if (index >= slotDefs.size())
        slotDefs.resize(size_t(index) + 1);
    slotDefs[index] = SlotDef{name, ns, type, initial};
    return index;
}

// -------------------------------------------------------- dynamic props

Value *DynamicProps::find(const QString &k)
{
    // index_ maps each live key to its position in entries_; deleted entries keep their position
    // but leave the index.
    auto it = index_.constFind(k);
    return it == index_.constEnd() ? nullptr : &entries_[size_t(it.value())].value;
}

const Value *DynamicProps::find(const QString &k) const
{
    auto it = index_.constFind(k);
    return it == index_.constEnd() ? nullptr : &entries_[size_t(it.value())].value;
}

void DynamicProps::set(const QString &k, const Value &v, bool enumerable)
{
    // An existing key keeps its position and enumerable flag; only its value changes.
    auto it = index_.constFind(k);
    if (it != index_.constEnd()) {
        entries_[size_t(it.value())].value = v;
        return;
    }
    // Many deletions: the holes are squeezed out.
    if (entries_.size() > 64 && size_t(live_) * 2 < entries_.size()) {
        // Compaction needs more than 64 entries with under half live, e.g. 70 entries and 30 live.
        // Positions are renumbered, so enumeration cursors taken earlier may point elsewhere.
        std::vector<Entry> kept;
        kept.reserve(size_t(live_) + 1);
        index_.clear();
        for (Entry &e : entries_)
            if (!e.deleted) {
                index_.insert(e.key, int(kept.size()));
                kept.push_back(std::move(e));
            }
        entries_ = std::move(kept);
    }
    index_.insert(k, int(entries_.size()));
    entries_.push_back(Entry{k, v, enumerable, false});
    ++live_;
}

bool DynamicProps::remove(const QString &k)
{
    auto it = index_.find(k);
    if (it == index_.end())
        return false;
    Entry &e = entries_[size_t(it.value())];
    // The entry stays as a tombstone so later positions and cursors do not shift. Its value is
    // cleared so it no longer holds an object.
    e.deleted = true;
    e.value = Value();
    index_.erase(it);
    --live_;
    return true;
}

void DynamicProps::setEnumerable(const QString &k, bool on)
{
    auto it = index_.constFind(k);
    if (it != index_.constEnd())
        entries_[size_t(it.value())].enumerable = on;
}

bool DynamicProps::isEnumerable(const QString &k) const
{
    auto it = index_.constFind(k);
    return it != index_.constEnd() && entries_[size_t(it.value())].enumerable;
}

int DynamicProps::next(int i) const
{
    // Returns the first live, enumerable position at or after i, or -1 when there is none.
    for (int j = i; j < int(entries_.size()); ++j)
        if (!entries_[size_t(j)].deleted && entries_[size_t(j)].enumerable)
            return j;
    return -1;
}

// ---------------------------------------------------------------- objects

Object::~Object() = default;

bool Object::getDynamic(Vm &, const Name &n, Value &out)
{
    // Only non-attribute names accepting the public namespace reach the store, and the namespace
    // itself is not recorded.
    if (!dyn || n.attr || !n.hasPublic())
        return false;
    if (const Value *v = dyn->find(n.local)) {
        out = *v;
        return true;
    }
    return false;
}

bool Object::setDynamic(Vm &, const Name &n, const Value &v)
{
    if (!isDynamic() || n.attr || !n.hasPublic())
        return false;
    dynamicProps().set(n.local, v);
    return true;
}

bool Object::hasDynamic(Vm &, const Name &n)
{
    return dyn && !n.attr && n.hasPublic() && dyn->find(n.local);
}

bool Object::deleteDynamic(Vm &, const Name &n)
{
    if (!dyn || n.attr || !n.hasPublic())
        return false;
    return dyn->remove(n.local);
}

int Object::nextIndex(Vm &, int index)
{
    if (!dyn)
        return 0;
    // The returned cursor is position+1 and is passed back as the next start. With positions 0 and
    // 2 live and 1 deleted, the cursors are 1, 3, then 0.
    const int j = dyn->next(index);
    return j < 0 ? 0 : j + 1;
}

Value Object::nextName(Vm &, int index)
{
    if (!dyn || index < 1 || index > int(dyn->entries().size()))
        return Value();
    // Index-like keys come back as numbers: key "3" gives 3, while "03" stays a string.
    const QString &k = dyn->at(index - 1).key;
    uint32_t i;
    Name n;
    n.local = k;
    if (n.index(&i))
        return Value(i);
    return Value(k);
}

Value Object::nextValue(Vm &, int index)
{
    if (!dyn || index < 1 || index > int(dyn->entries().size()))
        return Value();
    return dyn->at(index - 1).value;
}

Value Object::descendants(Vm &vm, const Name &)
{
    vm.throwError(QStringLiteral("TypeError"), 1016, {className()});
}

Value Object::call(Vm &vm, const Value &, Args)
{
    vm.throwError(QStringLiteral("TypeError"), 1006, {QStringLiteral("value")});
}

Value Object::construct(Vm &vm, Args)
{
    vm.throwError(QStringLiteral("TypeError"), 1007, {});
}

void Object::references(const std::function<void(const Value &)> &visit) const
{
    // Reports the prototype and every object-valued slot and dynamic value.
    if (proto)
        visit(Value(proto.get()));
    for (const Value &v : slotValues)
        if (v.isObject())
            visit(v);
    if (dyn)
        for (const auto &e : dyn->entries())
            if (e.value.isObject())
                visit(e.value);
}

QString Object::className() const
{
    // Tries the trait display name first, then the class name, then "Object".
    if (traits && !traits->displayName.isEmpty())
        return traits->displayName;
    if (const Class *c = klass())
        return c->name;
    return QStringLiteral("Object");
}

// -------------------------------------------------------------- functions

Value FunctionObject::call(Vm &vm, const Value &self, Args args)
{
    // A bound function ignores the receiver it is called with.
    if (bound)
        return method->invoke(vm, boundThis, args);
    return method->invoke(vm, self, args);
}

Value FunctionObject::construct(Vm &vm, Args args)
{
    // Bound and native functions cannot be constructed.
    if (bound || method->isNative())
        vm.throwError(QStringLiteral("TypeError"), 1115, {vm.describeForError(Value(this))});
    Ref<Object> o = vm.newObject();
    const Value *p = ownDynamic(QStringLiteral("prototype"));
    // A missing or non-object prototype property is replaced by a fresh object stored on the
    // function, so later constructions share it.
    if (!p || !p->isObject()) {
        dynamicProps().set(QStringLiteral("prototype"), Value(vm.newObject()));
        p = ownDynamic(QStringLiteral("prototype"));
    }
    if (Object *po = p ? p->asObject() : nullptr)
        o->proto = po;
    const Value r = method->invoke(vm, Value(o), args);
    // The invoked method's result replaces the new object only when it is an object.
    if (r.isObject())
        return r;
    return Value(o);
}

bool FunctionObject::setDynamic(Vm &vm, const Name &n, const Value &v)
{
    // Assigning a non-object to prototype stores the default value instead.
    if (!n.attr && n.hasPublic() && n.local == QLatin1String("prototype") && !v.isObject())
        return Object::setDynamic(vm, n, Value());
    return Object::setDynamic(vm, n, v);
}

void FunctionObject::references(const std::function<void(const Value &)> &visit) const
{
    Object::references(visit);
    if (boundThis.isObject())
        visit(boundThis);
    // For bytecode methods, the objects on the captured scope chain are reported too.
    if (auto *m = dynamic_cast<AbcMethod *>(method.get()))
        for (Scope *s = m->scope.get(); s; s = s->outer.get())
            if (s->object.isObject())
                visit(s->object);
}

// ---------------------------------------------------------------- classes

bool Class::isSubclassOf(const Class *other) const
{
    for (const Class *c = this; c; c = c->base)
        if (c == other)
            return true;
    return false;
}

bool Class::implements(const Class *iface) const
{
    // Walks each class up the base chain and, recursively, the interfaces each interface extends.
    for (const Class *c = this; c; c = c->base)
        for (const Class *i : c->interfaces)
            if (i == iface || i->implements(iface))
                return true;
    return false;
}

Value Class::call(Vm &vm, const Value &, Args args)
{
    // A callAsFunction hook takes precedence. Otherwise exactly one argument is required and is
    // coerced to this class.
    if (callAsFunction)
        return callAsFunction(vm, this, args);
    // A class called as a function converts its argument to itself.
    if (args.size() != 1)
        vm.throwError(QStringLiteral("ArgumentError"), 1112, {QString::number(args.size())});
    return vm.coerce(args[0], this);
}

Value Class::construct(Vm &vm, Args args)
{
    return vm.constructClass(this, args);
}

void Class::references(const std::function<void(const Value &)> &visit) const
{
    Object::references(visit);
    if (prototype)
        visit(Value(prototype.get()));
}

} // namespace orv::flash::avm2
