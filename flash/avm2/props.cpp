// Property access: traits first (slots, methods, accessors), then what an
// object holds dynamically, then the prototype chain.
#include "flash/avm2/builtins.h"

namespace orv::flash::avm2 {

namespace {

// Only a name in an explicit namespace with a non-empty URI is shown qualified: namespace "a.b"
// and local "x" give "a.b::x". Every other kind of namespace shows just the local name.
QString nameForError(const Name &n)
{
    if (n.ns && n.ns->kind == Namespace::Explicit && !n.ns->uri.isEmpty())
        return n.ns->uri + QLatin1String("::") + n.local;
    return n.local;
}

} // namespace

// Follows start and then each proto link, and returns the first own dynamic property with this
// plain name. Traits are never consulted at any link. The guard gives up after 1000 links, so a
// proto chain that loops back on itself ends with false.
bool Vm::protoLookup(Object *start, const QString &name, Value &out)
{
    int guard = 0;
    for (Object *p = start; p && guard < 1000; p = p->proto.get(), ++guard)
        if (const Value *v = p->ownDynamic(name)) {
            out = *v;
            return true;
        }
    return false;
}

// Each read of a method binding makes a new FunctionObject, so two reads of one method give two
// distinct closures. Setting bound fixes the receiver to self, whatever this a later caller
// passes.
Value Vm::methodClosure(const Value &self, const Ref<MethodDef> &m)
{
    Ref<FunctionObject> f = newFunction(m);
    f->bound = true;
    f->boundThis = self;
    return Value(f);
}

// holder is the object whose slotValues back the binding. It is null for primitive receivers, so
// their slot reads give undefined, and so does a slot index past the end of slotValues. An
// accessor with no getter throws 1077, naming holder's class or, for a primitive, the class of
// obj.
Value Vm::readBinding(const Value &obj, Object *holder, const Binding &b, const Name &n)
{
    switch (b.kind) {
    case Binding::Slot:
    case Binding::Const:
        return holder && b.slot < holder->slotValues.size() ? holder->slotValues[b.slot] : Value();
    case Binding::Method:
        return methodClosure(obj, b.method);
    case Binding::Accessor:
        if (!b.getter)
            throwError(QStringLiteral("ReferenceError"), 1077, {nameForError(n), holder ? holder->className() : classOf(obj)->dottedName()});
        return b.getter->invoke(*this, obj, Args());
    }
    return Value();
}

// Objects without traits have no bindings. Primitives other than null and undefined are looked up
// in the instance traits of their class.
const Binding *Vm::findBinding(const Value &obj, const Name &n)
{
    if (Object *o = obj.asObject())
        return o->traits ? o->traits->find(n) : nullptr;
    if (obj.isNullish())
        return nullptr;
    return classOf(obj)->instanceTraits->find(n);
}

Value Vm::getProperty(const Value &obj, const Name &n)
{
    Object *o = obj.asObject();
    // Primitive receivers: null or undefined throws. Otherwise the lookup tries class traits, then
    // string indexes, then the class prototype. A name none of these has throws 1069, because a
    // primitive has no dynamic properties to fall back on.
    if (!o) {
        if (obj.isNullish())
            throwNullAccess(obj, &n);
        Class *c = classOf(obj);
        if (const Binding *b = c->instanceTraits->find(n))
            return readBinding(obj, nullptr, *b, n);
        if (obj.isString()) {
            uint32_t i;
            // A public, non-attribute index inside the string gives a one-character string, and
            // one past the end gives undefined: "abc" at 1 is "b", at 5 undefined.
            if (!n.attr && n.hasPublic() && n.index(&i))
                return i < uint32_t(obj.asString().size()) ? Value(QString(obj.asString()[i])) : Value();
        }
        Value out;
        if (!n.attr && n.hasPublic() && protoLookup(c->prototype.get(), n.local, out))
            return out;
        throwError(QStringLiteral("ReferenceError"), 1069, {nameForError(n), c->dottedName()});
    }
    // For objects, lookup goes through traits, then the getDynamic override, then the proto chain
    // (public, non-attribute names only). Sealed objects throw 1069 on a miss. Dynamic objects,
    // and attribute reads on any object, give undefined instead.
    if (o->traits)
        if (const Binding *b = o->traits->find(n))
            return readBinding(obj, o, *b, n);
    Value out;
    if (o->getDynamic(*this, n, out))
        return out;
    if (!n.attr && n.hasPublic() && protoLookup(o->proto.get(), n.local, out))
        return out;
    if (!o->isDynamic() && !n.attr)
        throwError(QStringLiteral("ReferenceError"), 1069, {nameForError(n), o->className()});
    return Value();
}

// init is what lets a const slot be written; without it a const binding throws 1074 like a
// read-only property.
void Vm::setProperty(const Value &obj, const Name &n, const Value &v, bool init)
{
    Object *o = obj.asObject();
    // A primitive can only be written through a setter in its class traits. Any other binding
    // throws 1074, and an unbound name throws 1056.
    if (!o) {
        if (obj.isNullish())
            throwNullAccess(obj, &n);
        Class *c = classOf(obj);
        if (const Binding *b = c->instanceTraits->find(n)) {
            if (b->kind == Binding::Accessor && b->setter) {
                Value arg = v;
                b->setter->invoke(*this, obj, Args(&arg, 1));
                return;
            }
            throwError(QStringLiteral("ReferenceError"), 1074, {nameForError(n), c->dottedName()});
        }
        throwError(QStringLiteral("ReferenceError"), 1056, {nameForError(n), c->dottedName()});
    }
    if (o->traits)
        if (const Binding *b = o->traits->find(n)) {
            switch (b->kind) {
            case Binding::Const:
                if (!init)
                    throwError(QStringLiteral("ReferenceError"), 1074, {nameForError(n), o->className()});
                [[fallthrough]];
            case Binding::Slot:
                // When a SlotDef exists for the index, the value is coerced to that slot's
                // declared type before storing. A slot index beyond slotValues drops the write
                // without an error.
                if (b->slot < o->slotValues.size()) {
                    if (b->slot < o->traits->slotDefs.size())
                        o->slotValues[b->slot] = coerce(v, o->traits->slotDefs[b->slot].type);
                    else
                        o->slotValues[b->slot] = v;
                }
                return;
            case Binding::Method:
                throwError(QStringLiteral("ReferenceError"), 1037, {nameForError(n), o->className()});
            case Binding::Accessor:
                if (!b->setter)
                    throwError(QStringLiteral("ReferenceError"), 1074, {nameForError(n), o->className()});
                {
                    Value arg = v;
                    b->setter->invoke(*this, obj, Args(&arg, 1));
                }
                return;
            }
        }
    // Names no trait binds go to setDynamic. If the object does not take the property, the write
    // fails with 1056.
    if (o->setDynamic(*this, n, v))
        return;
    throwError(QStringLiteral("ReferenceError"), 1056, {nameForError(n), o->className()});
}

bool Vm::hasProperty(const Value &obj, const Name &n)
{
    Object *o = obj.asObject();
    if (!o) {
        if (obj.isNullish())
            throwNullAccess(obj, &n);
        Class *c = classOf(obj);
        if (c->instanceTraits->find(n))
            return true;
        // For strings, any name whose key or local name reads as an index counts here, as long as
        // it lies inside the string.
        if (obj.isString()) {
            uint32_t i;
            if (n.index(&i))
                return i < uint32_t(obj.asString().size());
        }
        Value out;
        return n.hasPublic() && protoLookup(c->prototype.get(), n.local, out);
    }
    // An object that answers membership itself (Proxy) decides every `in`, so its traits are not
    // looked at.
    if (o->answersMembership())
        return o->hasDynamic(*this, n);
    if (o->traits && o->traits->find(n))
        return true;
    if (o->hasDynamic(*this, n))
        return true;
    Value out;
    return !n.attr && n.hasPublic() && protoLookup(o->proto.get(), n.local, out);
}

// Primitives and names bound by traits give false, because neither can be removed. Otherwise the
// result is true when deleteDynamic removed something. When nothing was removed, the result is
// still true for dynamic objects and false for sealed ones.
bool Vm::deleteProperty(const Value &obj, const Name &n)
{
    Object *o = obj.asObject();
    if (!o) {
        if (obj.isNullish())
            throwNullAccess(obj, &n);
        return false;
    }
    if (o->traits && o->traits->find(n))
        return false;
    if (o->deleteDynamic(*this, n))
        return true;
    return o->isDynamic();
}

Value Vm::call(const Value &fn, const Value &self, Args args)
{
    Object *f = fn.asObject();
    // Anything that is not a callable object throws 1006 with the generic word "value", since no
    // name is known here.
    if (!f || !f->isCallable())
        throwError(QStringLiteral("TypeError"), 1006, {QStringLiteral("value")});
    return f->call(*this, self, args);
}

Value Vm::construct(const Value &cls, Args args)
{
    Object *c = cls.asObject();
    if (!c)
        throwError(QStringLiteral("TypeError"), 1007);
    return c->construct(*this, args);
}

// A trait method is invoked directly with obj as receiver, which avoids the closure readBinding
// would build. Slots and accessors are read, and their value is then called. For unbound names
// callDynamic goes first, then getDynamic and the proto chain. With lex, null is passed as this
// instead of obj.
Value Vm::callProperty(const Value &obj, const Name &n, Args args, bool lex)
{
    Object *o = obj.asObject();
    Value fn;
    bool found = false;
    if (!o) {
        if (obj.isNullish())
            throwNullAccess(obj, &n);
        Class *c = classOf(obj);
        if (const Binding *b = c->instanceTraits->find(n)) {
            if (b->kind == Binding::Method)
                return b->method->invoke(*this, obj, args);
            fn = readBinding(obj, nullptr, *b, n);
            found = true;
        } else if (!n.attr && n.hasPublic() && protoLookup(c->prototype.get(), n.local, fn)) {
            found = true;
        } else {
            throwError(QStringLiteral("ReferenceError"), 1069, {nameForError(n), c->dottedName()});
        }
    } else {
        if (o->traits)
            if (const Binding *b = o->traits->find(n)) {
                if (b->kind == Binding::Method)
                    return b->method->invoke(*this, obj, args);
                fn = readBinding(obj, o, *b, n);
                found = true;
            }
        if (!found) {
            Value out;
            if (o->callDynamic(*this, n, args, out))
                return out;
            found = o->getDynamic(*this, n, fn) || (!n.attr && n.hasPublic() && protoLookup(o->proto.get(), n.local, fn));
        }
        // On a dynamic object a missing name leaves fn undefined, so the failure comes from the
        // callable check below as 1006 rather than 1069.
        if (!found && !o->isDynamic())
            throwError(QStringLiteral("ReferenceError"), 1069, {nameForError(n), o->className()});
    }
    Object *f = fn.asObject();
    if (!f || !f->isCallable())
        throwError(QStringLiteral("TypeError"), 1006, {nameForError(n)});
    return f->call(*this, lex ? Value::null() : obj, args);
}

Value Vm::constructProperty(const Value &obj, const Name &n, Args args)
{
    // Uses the full getProperty rules, so a missing name on a sealed object throws 1069 before the
    // 1007 check is reached.
    const Value c = getProperty(obj, n);
    Object *co = c.asObject();
    if (!co)
        throwError(QStringLiteral("TypeError"), 1007);
    return co->construct(*this, args);
}

// owner is the class that declares the running method, so lookup starts at its base's instance
// traits, with slots read from self's own slot vector. With no base, or a name that neither base
// traits nor the base prototype hold, it falls back to a plain getProperty on self.
Value Vm::getSuper(Class *owner, const Value &self, const Name &n)
{
    Class *base = owner ? owner->base : nullptr;
    if (!base)
        return getProperty(self, n);
    if (const Binding *b = base->instanceTraits->find(n))
        return readBinding(self, self.asObject(), *b, n);
    Value out;
    if (n.hasPublic() && protoLookup(base->prototype.get(), n.local, out))
        return out;
    return getProperty(self, n);
}

// Only a base-class setter is taken through super. Everything else, slots included, goes through
// setProperty on self, which finds self's own traits.
void Vm::setSuper(Class *owner, const Value &self, const Name &n, const Value &v)
{
    Class *base = owner ? owner->base : nullptr;
    if (base)
        if (const Binding *b = base->instanceTraits->find(n); b && b->kind == Binding::Accessor && b->setter) {
            Value arg = v;
            b->setter->invoke(*this, self, Args(&arg, 1));
            return;
        }
    setProperty(self, n, v);
}

// Unlike getSuper, a name missing from both the base traits and the base prototype throws 1070
// naming the base class. Only when there is no base does it fall back to callProperty.
Value Vm::callSuper(Class *owner, const Value &self, const Name &n, Args args)
{
    Class *base = owner ? owner->base : nullptr;
    if (base) {
        if (const Binding *b = base->instanceTraits->find(n)) {
            if (b->kind == Binding::Method)
                return b->method->invoke(*this, self, args);
            return call(readBinding(self, self.asObject(), *b, n), self, args);
        }
        Value out;
        if (n.hasPublic() && protoLookup(base->prototype.get(), n.local, out))
            return call(out, self, args);
        throwError(QStringLiteral("ReferenceError"), 1070, {nameForError(n), base->dottedName()});
    }
    return callProperty(self, n, args);
}

} // namespace orv::flash::avm2
