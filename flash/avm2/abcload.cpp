// Classes, scripts and activations made from the bytecode's traits.
#include "flash/avm2/builtins.h"

namespace orv::flash::avm2 {

namespace {

// The value a slot of a declared type starts with.
Value defaultFor(const QString &type)
{
    // Gives the value a slot starts with when its trait names no constant: int and uint start at
    // 0, Number at NaN, Boolean at false, an empty type name at undefined, and any other type name
    // at null.
    if (type == QLatin1String("int") || type == QLatin1String("uint"))
        return Value(0);
    if (type == QLatin1String("Number"))
        return Value(std::nan(""));
    if (type == QLatin1String("Boolean"))
        return Value(false);
    if (type.isEmpty())
        return Value();
    return Value::null();
}

} // namespace

// Wraps a method index of the block with the scope it closes over. It walks the scope chain to the
// outermost scope, the one with no outer, and takes that scope's object as the method's global
// when it is an object. For example, a method whose scopes are class, then script with a global
// object, gets that global.
Ref<MethodDef> Vm::abcMethod(const std::shared_ptr<AbcFile> &abc, uint32_t method, const Ref<Scope> &scope, Class *owner,
                             const QString &name)
{
    auto m = make<AbcMethod>(abc, method, scope);
    m->owner = owner;
    m->name = name;
    for (Scope *s = scope.get(); s; s = s->outer.get())
        if (!s->outer && s->object.isObject())
            m->global = s->object.asObject();
    return m;
}

// Binds each trait into `into` under its namespace. Slot and const traits become slots, method and
// accessor traits become method bindings, and function traits become slots holding a function.
// When `holder` is given, its slot values are filled afterwards.
void Vm::applyTraits(const std::shared_ptr<AbcFile> &abc, const std::vector<AbcTrait> &traits, Traits *into, Object *holder,
                     const Ref<Scope> &scope, Class *owner, bool instance)
{
    // Instance slot ids count on from the base's slots. For example, a base with 3 slot
    // definitions and a trait slotId of 2 give slot 5. Class, script and activation traits start
    // at 0.
    const uint32_t baseSlots = instance && into->base ? uint32_t(into->base->slotDefs.size()) : 0;
    // Method names read "C/foo" for instance traits and "C$/foo" for statics. With no owner, the
    // name is just the local name (see the override a few lines below).
    const QString prefix = owner ? owner->dottedName() + (instance ? QStringLiteral("/") : QStringLiteral("$/")) : QString();
    for (const AbcTrait &t : traits) {
        const AbcMultiname &mn = abc->multinames[t.name];
        // Namespace choice: the multiname's own namespace, else the first of its namespace set
        // when that set is in range and not empty, else public.
        Ns ns = mn.ns ? mn.ns : publicNs_;
        if (!mn.ns && mn.set && mn.set < abc->nsSets.size() && !abc->nsSets[mn.set].empty())
            ns = abc->nsSets[mn.set][0];
        const QString &local = mn.name;
        switch (t.kind) {
        case 0:
        case 6:
        case 4: {
            TypeRef type;
            Value initial;
            if (t.kind == 4) {
                type.name = QStringLiteral("Class");
                initial = Value::null();
            } else {
                type.name = abc->qualified(t.typeName);
                type.abc = abc.get();
                type.multiname = t.typeName;
                // With a pool value the slot starts from that constant, coerced below when its
                // type resolves to a class. Without one it starts from defaultFor, which already
                // has the type's kind.
                initial = t.vindex ? abc->constant(t.vindex, t.vkind, *this) : defaultFor(type.name);
                if (t.vindex && !type.name.isEmpty())
                    if (Class *c = resolveType(type))
                        initial = coerce(initial, c);
            }
            Binding &b = into->bind(local, ns);
            b.kind = t.kind == 6 ? Binding::Const : Binding::Slot;
            b.method = b.getter = b.setter = nullptr;
            // Slot ids start at 1, so id `at` lives in slotDefs[at - 1]. A value of 0 lets addSlot
            // choose the number.
            const uint32_t at = t.slotId ? baseSlots + t.slotId : 0;
            // A slot number already taken (damaged or repeated) gets a new one.
            const bool taken = at && at <= into->slotDefs.size() && !into->slotDefs[at - 1].name.isEmpty();
            b.slot = into->addSlot(local, ns, type, initial, taken ? 0 : at);
            break;
        }
        case 1:
        case 2:
        case 3: {
            QString name = prefix + (t.kind == 2 ? QStringLiteral("get ") : t.kind == 3 ? QStringLiteral("set ") : QString()) + local;
            if (!owner)
                name = local;
            Ref<MethodDef> m = abcMethod(abc, t.index, scope, owner, name);
            Binding &b = into->bind(local, ns);
            // What this replaces may answer to other names too (a base's
            // protected namespace): those follow the override.
            const Binding before = b;
            if (t.kind == 1) {
                b.kind = Binding::Method;
                b.method = m;
                b.getter = b.setter = nullptr;
            } else {
                // A method or slot turning into an accessor drops its old pointers. An accessor
                // that is already there keeps its other half, so separate getter and setter traits
                // combine into one binding.
                if (b.kind != Binding::Accessor) {
                    b.getter = b.setter = nullptr;
                    b.method = nullptr;
                }
                b.kind = Binding::Accessor;
                (t.kind == 2 ? b.getter : b.setter) = m;
            }
            const Binding after = b;
            // When the kind is unchanged and something was replaced, every other binding of the
            // same local name that pointed at the old function is moved to the new one. An example
            // is the copy made under a subclass's protected namespace in newClass. For accessors,
            // only the half this trait defines moves.
            if (before.kind == after.kind && (before.method || before.getter || before.setter))
                for (Binding &other : into->bindings[local]) {
                    if (other.ns == after.ns || other.kind != before.kind)
                        continue;
                    if (before.method && other.method == before.method)
                        other.method = after.method;
                    if (t.kind == 2 && before.getter && other.getter == before.getter)
                        other.getter = after.getter;
                    if (t.kind == 3 && before.setter && other.setter == before.setter)
                        other.setter = after.setter;
                }
            break;
        }
        // A function trait becomes an untyped slot. Its function object is made now, with no
        // owner, and the local name is its name.
        case 5: {
            Binding &b = into->bind(local, ns);
            b.kind = Binding::Slot;
            const uint32_t at = t.slotId ? baseSlots + t.slotId : 0;
            const bool taken = at && at <= into->slotDefs.size() && !into->slotDefs[at - 1].name.isEmpty();
            Value fn(newFunction(abcMethod(abc, t.index, scope, nullptr, local)));
            b.slot = into->addSlot(local, ns, TypeRef(), fn, taken ? 0 : at);
            break;
        }
        default:
            break;
        }
    }
    // Slots nobody named (numbering gaps) stay empty.
    if (holder) {
        // New entries, and entries still undefined, take the definition's initial value. Values
        // already set on the holder are kept.
        const size_t old = holder->slotValues.size();
        holder->slotValues.resize(into->slotDefs.size());
        for (size_t i = 0; i < into->slotDefs.size(); ++i)
            if (i >= old || holder->slotValues[i].isUndefined())
                holder->slotValues[i] = into->slotDefs[i].initial;
    }
}

// What the interfaces declare answers to a class's public methods.
void Vm::aliasInterfaces(Class *c)
{
    // Interfaces need no aliases, since only concrete classes answer calls through them.
    if (c->isInterface)
        return;
    // For each binding an interface declares, a copy of the class's public binding with that local
    // name is added under the interface's namespace, unless the class already owns that name
    // there. Depth past 64 stops the walk on cyclic or very deep interface chains.
    std::function<void(Class *, int)> alias = [&](Class *i, int depth) {
        if (depth > 64)
            return;
        for (auto it = i->instanceTraits->bindings.constBegin(); it != i->instanceTraits->bindings.constEnd(); ++it)
            for (const Binding &ib : it.value()) {
                const Binding *pub = c->instanceTraits->findPublic(it.key());
                if (pub && !c->instanceTraits->own(it.key(), ib.ns)) {
                    Binding copy = *pub;
                    copy.ns = ib.ns;
                    c->instanceTraits->bindings[it.key()].push_back(copy);
                }
            }
        for (Class *sup : i->interfaces)
            alias(sup, depth + 1);
    };
    // Walks the class and each of its bases, so interfaces a base implements are aliased on the
    // subclass too.
    for (Class *b = c; b; b = b->base)
        for (Class *i : b->interfaces)
            alias(i, 0);
}

void Vm::settleInterfaces()
{
    std::vector<Class *> settled;
    // A pending interface that now resolves is attached to its class, unless it resolves to the
    // class itself, and is removed from the list. Unresolved ones stay pending for a later call.
    std::erase_if(pendingInterfaces_, [&](const PendingInterface &p) {
        Class *i = resolveTypeName(*p.abc, p.name);
        if (!i)
            return false;
        if (i != p.cls.get())
            p.cls->interfaces.push_back(i);
        settled.push_back(p.cls.get());
        return true;
    });
    if (settled.empty())
        return;
    // The classes with one of them on their chain answer to its methods.
    for (Class *c : classesByName)
        for (Class *b = c; b; b = b->base)
            if (std::find(settled.begin(), settled.end(), b) != settled.end()) {
                aliasInterfaces(c);
                break;
            }
}

// Builds a class from instance and class info `index`. The order is: checks on the base, then
// statics and instance traits, prototype, interfaces, instance traits, constructor, registration
// by name, and settling of pending interfaces. Static traits follow, and last the class
// initialiser runs with the class as `this`. The class is already in classesByName and
// classObjects when cinit runs.
Class *Vm::newClass(const std::shared_ptr<AbcFile> &abc, uint32_t index, Class *base, const Ref<Scope> &scope)
{
    if (index >= abc->instances.size())
        throwError(QStringLiteral("VerifyError"), 1060, {QString::number(index), QString::number(abc->instances.size())});
    const AbcInstance &ii = abc->instances[index];
    const AbcClassInfo &ci = abc->classes[index];
    const AbcMultiname &mn = abc->multinames[ii.name];
    if (base && base->isFinal)
        throwError(QStringLiteral("VerifyError"), 1103, {mn.name, base->dottedName()});
    if (base && base->isInterface)
        throwError(QStringLiteral("VerifyError"), 1110, {mn.name, base->dottedName()});
    // A base chain longer than 512 links is taken as a cycle and refused with error 1103.
    int guard = 0;
    for (Class *b = base; b; b = b->base)
        if (++guard > 512)
            throwError(QStringLiteral("VerifyError"), 1103, {mn.name, base->dottedName()});

    Traits *statics = newTraits(classClass, QString(), classClass->instanceTraits);
    auto *c = new Class(statics);
    registerClass(c);
    c->name = mn.name;
    c->package = mn.ns ? mn.ns->uri : QString();
    statics->displayName = c->qualifiedName() + QLatin1Char('$');
    c->proto = classClass->prototype;
    // Flag bits: 1 sealed, 2 final, 4 interface. An interface keeps no base even when one is
    // passed.
    c->base = (ii.flags & 0x04) ? nullptr : base;
    c->isFinal = ii.flags & 0x02;
    c->isInterface = ii.flags & 0x04;
    c->protectedNs = ii.protectedNs;
    // Instances of a subclass are allocated the way its base's are, which keeps native base
    // objects intact.
    c->alloc = c->base ? c->base->alloc : nullptr;
    c->instanceTraits = newTraits(c, c->dottedName(), c->base ? c->base->instanceTraits : nullptr);
    c->instanceTraits->dynamic = !(ii.flags & 0x01);
    // Protected members of the base answer to this class's protected
    // namespace too.
    if (c->base && c->base->protectedNs && c->protectedNs)
        for (auto it = c->instanceTraits->bindings.begin(); it != c->instanceTraits->bindings.end(); ++it) {
            // Aliases are gathered first and appended afterwards, because pushing into it.value()
            // while looping over it would invalidate the loop.
            std::vector<Binding> extra;
            for (const Binding &b : it.value())
                if (b.ns == c->base->protectedNs) {
                    Binding alias = b;
                    alias.ns = c->protectedNs;
                    extra.push_back(alias);
                }
            for (Binding &b : extra)
                it.value().push_back(b);
        }
    c->prototype = newObject();
    c->prototype->proto = c->base ? c->base->prototype : objectClass->prototype;
    // An interface's prototype chains straight to Object's prototype rather than to any base's.
    if (c->isInterface)
        c->prototype->proto = objectClass->prototype;
    c->prototype->dynamicProps().set(QStringLiteral("constructor"), Value(c), false);
    // Interfaces a script defines after the class are found once they exist.
    for (uint32_t iface : ii.interfaces) {
        // An interface that cannot be resolved yet is kept, with a reference holding the class,
        // until settleInterfaces finds it. The list is capped at 100000 entries.
        if (Class *i = resolveTypeName(*abc, iface)) {
            if (i != c)
                c->interfaces.push_back(i);
        } else if (pendingInterfaces_.size() < 100000) {
            pendingInterfaces_.push_back({Ref<Class>(c), abc, iface});
        }
    }

    // The class object sits on the scope chain of its methods, its constructor and its class
    // initialiser.
    auto classScope = make<Scope>();
    classScope->outer = scope;
    classScope->object = Value(c);
    // Instance traits have no holder here, since each instance gets its slot values later.
    // aliasInterfaces must run after this, because it needs the class's public bindings.
    applyTraits(abc, ii.traits, c->instanceTraits, nullptr, classScope, c, true);
    aliasInterfaces(c);
    c->init = abcMethod(abc, ii.iinit, classScope, c, c->dottedName());
    // Only a class whose name has a namespace is entered by name, keyed by the namespace pointer
    // and the name.
    if (mn.ns)
        classesByName.insert({quintptr(mn.ns), mn.name}, c);
    // Runs after registration, so classes waiting for this one as an interface are completed
    // before the class initialiser runs.
    settleInterfaces();
    if (index < abc->classObjects.size())
        abc->classObjects[index] = c;
    // Static traits use the class itself as holder, so its static slots get their initial values.
    applyTraits(abc, ci.traits, statics, c, classScope, c, false);
    if (classCreated)
        classCreated(c);
    auto cinit = abcMethod(abc, ci.cinit, classScope, c, c->dottedName() + QStringLiteral("$cinit"));
    static_cast<AbcMethod *>(cinit.get())->isClassInit = true;
    cinit->invoke(*this, Value(c), Args());
    return c;
}

// Builds the traits of a body's activation object once and caches them on the body. applyTraits
// needs the shared pointer, so the owning pointer is found among abcs_ by address. If none
// matches, an empty, sealed traits object is cached.
Traits *Vm::activationTraits(AbcFile &abc, AbcBody &body)
{
    if (body.activation)
        return body.activation;
    Traits *t = newTraits(objectClass, QString());
    t->dynamic = false;
    std::shared_ptr<AbcFile> owner;
    for (auto &a : abcs_)
        if (a.get() == &abc)
            owner = a;
    if (owner)
        applyTraits(owner, body.traits, t, nullptr, nullptr, nullptr, false);
    body.activation = t;
    return t;
}

// Gives one class per element class, cached in vectorTypes_. A null `of` is Vector.<*>, with
// Object as its base. Typed vectors have Vector.<*> as their base, and share Vector's allocation,
// constructor, call behaviour, prototype and statics. For example, an element class with qualified
// name Q gives "Vector.<Q>" in package __AS3__.vec.
Class *Vm::vectorType(Class *of)
{
    if (!vectorClass)
        return nullptr;
    Class *key = of;
    auto it = vectorTypes_.constFind(key);
    if (it != vectorTypes_.constEnd())
        return it.value();
    Traits *statics = newTraits(classClass, QString(), classClass->instanceTraits);
    auto *c = new Class(statics);
    registerClass(c);
    const QString param = of ? of->qualifiedName() : QStringLiteral("*");
    c->name = QStringLiteral("Vector.<%1>").arg(param);
    c->package = QStringLiteral("__AS3__.vec");
    statics->displayName = c->qualifiedName() + QLatin1Char('$');
    c->proto = classClass->prototype;
    // The recursive call for Vector.<*> ends at once, because that class's own base is objectClass
    // and it is cached after its first build.
    c->base = of ? vectorType(nullptr) : objectClass;
    c->isFinal = true;
    c->isVector = true;
    c->vectorOf = of;
    c->alloc = vectorClass->alloc;
    c->init = vectorClass->init;
    c->callAsFunction = vectorClass->callAsFunction;
    c->instanceTraits = newTraits(c, c->dottedName(), vectorClass->instanceTraits);
    c->instanceTraits->dynamic = false;
    c->prototype = vectorClass->prototype;
    // Statics (such as the conversion) come from Vector itself.
    statics->bindings = vectorClass->traits->bindings;
    vectorTypes_.insert(key, c);
    return c;
}

} // namespace orv::flash::avm2
