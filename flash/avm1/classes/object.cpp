// Object and Function.
#include "flash/avm1/activation.h"
#include "flash/player.h"

namespace orv::flash::avm1 {

namespace {

Value objectToString(Interpreter &, const Value &self, Args &)
{
    // Function objects report "[type Function]"; everything else, primitives included, reports
    // "[object Object]".
    if (self.type == Value::Obj && self.o->isFunction())
        return Value(QStringLiteral("[type Function]"));
    return Value(QStringLiteral("[object Object]"));
}

} // namespace

ORV_AVM1_INSTALL(Object, 0)
{
    const ObjectPtr proto = in.objectProto();
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        // A non-nullish argument is converted to an object and returned, whether or not new was
        // used.
        if (a.size() && !a[0].isNullish())
            return Value(in.toObject(a[0]));
        // new Object() with no usable argument keeps the freshly made object; a plain call builds
        // a new one.
        if (a.construct)
            return self;
        return Value(in.newObject());
    });
    // The shared object prototype is linked both ways with the constructor before Object is
    // published globally.
    in.define(ctor, QStringLiteral("prototype"), Value(proto), Attr::Builtin);
    in.define(proto, QStringLiteral("constructor"), Value(ctor), hidden);
    in.define(in.global(), QStringLiteral("Object"), Value(ctor), Attr::DontEnum);

    in.defineMethod(proto, QStringLiteral("toString"), objectToString, hidden);
    in.defineMethod(proto, QStringLiteral("toLocaleString"), [](Interpreter &in, const Value &self, Args &) -> Value {
        if (self.type != Value::Obj)
            return {};
        // Looks toString up through the prototype chain and calls it on the same object, so an
        // overridden toString is used.
        return in.callFunction(in.get(self.o, QStringLiteral("toString")), self, {});
    }, hidden);
    in.defineMethod(proto, QStringLiteral("valueOf"), [](Interpreter &, const Value &self, Args &) { return self; }, hidden);
    in.defineMethod(proto, QStringLiteral("hasOwnProperty"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj || !a.size())
            return Value(false);
        const QString name = in.toString(a[0]);
        // Stage objects own only what scripts gave them.
        if (const Property *p = in.ownProperty(self.o, name))
            return Value(in.visible(p->attrs));
        // __proto__ is not an ordinary entry, so whether the object owns it is asked of the object
        // itself.
        if (in.key(name) == QLatin1String("__proto__"))
            return Value(self.o->hasProtoProperty());
        // Arrays own "length" without a stored entry; any other missing name gives false.
        return Value(self.o->kind == Kind::Array && in.key(name) == QLatin1String("length"));
    }, hidden | Attr::Version5);
    in.defineMethod(proto, QStringLiteral("isPropertyEnumerable"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj)
            return Value(false);
        const Property *p = in.ownProperty(self.o, in.toString(a[0]));
        // The property must be the object's own, visible at this version and not marked DontEnum.
        return Value(p && in.visible(p->attrs) && !(p->attrs & Attr::DontEnum));
    }, hidden | Attr::Version5);
    in.defineMethod(proto, QStringLiteral("isPrototypeOf"), [](Interpreter &, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj || a[0].type != Value::Obj)
            return Value(false);
        // Starts from the argument's prototype, so an object is never a prototype of itself. The
        // walk stops after 256 links, so a cyclic chain ends with false.
        int guard = 0;
        for (Object *p = a[0].o->proto.get(); p && guard < 256; p = p->proto.get(), ++guard)
            if (p == self.o.get())
                return Value(true);
        return Value(false);
    }, hidden | Attr::Version5);
    in.defineMethod(proto, QStringLiteral("addProperty"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj)
            return Value(false);
        const QString name = in.toString(a[0]);
        const Value getter = a[1], setter = a[2];
        // The call fails for an empty name, for a getter that is not a function, or for an
        // undefined setter. A null setter is accepted.
        if (name.isEmpty() || getter.type != Value::Obj || !getter.o->isFunction() || setter.isUndefined())
            return Value(false);
        // Anything but a function as the setter makes the property read-only.
        const ObjectPtr setterFn = setter.type == Value::Obj && setter.o->isFunction() ? setter.o : nullptr;
        const QString k = in.key(name);
        // A watcher hears of it, as of a value set.
        Value held;
        // Setting the property to undefined lets a watcher react, and whatever value the property
        // holds afterwards is kept as the stored value.
        if (self.o->watchers && self.o->watchers->contains(k)) {
            in.set(self.o, name, Value());
            if (const Property *p = self.o->props.find(k))
                held = p->value;
        }
        if (Property *p = self.o->props.find(k)) {
            // A plain read-only property refuses; an existing getter/setter pair can always be
            // replaced.
            if (p->attrs & Attr::ReadOnly && !p->isVirtual())
                return Value(false);
            // An array's element stays in its storage beneath the property.
            if (self.o->kind == Kind::Array && !p->isVirtual() && held.isUndefined())
                held = p->value;
            p->getter = getter.o;
            p->setter = setterFn;
            p->value = held;
        } else
            self.o->props.add(k, name, Property{held, getter.o, setterFn, 0});
        return Value(true);
    }, hidden | Attr::Version6);
    in.defineMethod(proto, QStringLiteral("watch"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj || a.size() < 2)
            return Value(false);
        const Value cb = a[1];
        if (cb.type != Value::Obj || !cb.o->isFunction())
            return Value(false);
        const QString name = in.toString(a[0]);
        // The watcher table is created on first use.
        if (!self.o->watchers)
            self.o->watchers = std::make_unique<QHash<QString, Watcher>>();
        // A second watch on the same name replaces the first; the third argument is kept as the
        // watcher's extra value.
        self.o->watchers->insert(in.key(name), Watcher{cb, a[2]});
        return Value(true);
    }, hidden | Attr::Version6);
    in.defineMethod(proto, QStringLiteral("unwatch"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj || !self.o->watchers)
            return Value(false);
        // Returns true only if a watcher for that name existed and was removed.
        return Value(self.o->watchers->remove(in.key(in.toString(a[0]))) > 0);
    }, hidden | Attr::Version6);

    in.defineMethod(ctor, QStringLiteral("registerClass"), [](Interpreter &in, const Value &, Args &a) -> Value {
        // By linkage name, whether or not such a symbol exists (yet).
        if (a.size() < 2)
            return Value(false);
        // A function registers the name, null or undefined removes it, and any other value is
        // refused with false.
        const bool isClass = a[1].type == Value::Obj && a[1].o->isFunction();
        if (!isClass && !a[1].isNullish())
            return Value(false);
        const QString name = in.toString(a[0]);
        if (isClass)
            in.player().avm1Classes().insert(name, a[1].o);
        else
            in.player().avm1Classes().remove(name);
        return Value(true);
    }, hidden | Attr::Version6);
}

ORV_AVM1_INSTALL(Function, 1)
{
    const ObjectPtr proto = in.functionProto();
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        // Called with an argument, it returns that argument unchanged. Without one, it returns the
        // constructed object, or a fresh object when called as a plain function.
        if (a.size())
            return a[0];
        return a.construct ? self : Value(in.newObject());
    });
    in.define(ctor, QStringLiteral("prototype"), Value(proto), Attr::Builtin);
    in.define(proto, QStringLiteral("constructor"), Value(ctor), hidden);
    // The Function global is flagged Version6.
    in.define(in.global(), QStringLiteral("Function"), Value(ctor), Attr::DontEnum | Attr::Version6);
    in.defineMethod(proto, QStringLiteral("call"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        Value thisValue = a.size() ? a[0] : Value();
        // A null or undefined this is replaced by the current clip's object, or null if there is
        // no clip.
        if (thisValue.isNullish())
            thisValue = Value(in.currentClip() ? in.currentClip()->object() : nullptr);
        // The remaining arguments skip the first one; the min keeps the start at begin() when
        // there are no arguments.
        std::vector<Value> rest(a.v.begin() + std::min<size_t>(1, a.v.size()), a.v.end());
        return in.callFunction(self, thisValue, std::move(rest));
    }, hidden | Attr::Version6);
    in.defineMethod(proto, QStringLiteral("apply"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        Value thisValue = a.size() ? a[0] : Value();
        if (thisValue.isNullish())
            thisValue = Value(in.currentClip() ? in.currentClip()->object() : nullptr);
        std::vector<Value> rest;
        // An object second argument supplies at most 65536 items; anything else means the call
        // gets no arguments.
        if (a[1].type == Value::Obj)
            rest = in.arrayItems(a[1].o, 65536);
        return in.callFunction(self, thisValue, std::move(rest));
    }, hidden | Attr::Version6);
}

} // namespace orv::flash::avm1
