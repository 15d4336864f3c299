// AsBroadcaster: the listener lists of Key, Mouse, Stage and of scripts'
// own objects.
#include "flash/avm1/interpreter.h"

namespace orv::flash::avm1 {

namespace {

// Returns the object held in self's _listeners property. It returns null when self is not an
// object or _listeners holds no object, and each method below then treats self as having no
// listeners.
ObjectPtr listenersOf(Interpreter &in, const Value &self)
{
    if (self.type != Value::Obj)
        return nullptr;
    const Value l = in.get(self.o, QStringLiteral("_listeners"));
    return l.type == Value::Obj ? l.o : nullptr;
}

} // namespace

// Copies the three methods from whatever the global AsBroadcaster holds at call time, so a script
// that replaced the global gets the replacement's methods. When the lookup gives no object
// pointer, o is left untouched.
void initializeBroadcaster(Interpreter &in, const ObjectPtr &o)
{
    const ObjectPtr bc = in.get(in.global(), QStringLiteral("AsBroadcaster")).o;
    if (!bc)
        return;
    for (const char *name : {"broadcastMessage", "addListener", "removeListener"})
        in.define(o, QLatin1String(name), in.get(bc, QLatin1String(name)), Attr::DontEnum);
    // A fresh empty array is installed every time, so initializing the same object twice drops
    // every listener added before.
    in.define(o, QStringLiteral("_listeners"), Value(in.newArray()), Attr::DontEnum);
}

ORV_AVM1_INSTALL(AsBroadcaster, 5)
{
    // Its prototype shows from version 6 on.
    ObjectPtr ctor = in.newFunction([](Interpreter &, const Value &, Args &) { return Value(); });
    in.define(ctor, QStringLiteral("prototype"), Value(in.newObject()), Attr::DontEnum | Attr::Version6);
    in.define(in.global(), QStringLiteral("AsBroadcaster"), Value(ctor), Attr::DontEnum);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    // Arguments that are not objects are ignored silently.
    in.defineMethod(ctor, QStringLiteral("initialize"), [](Interpreter &in, const Value &, Args &a) -> Value {
        if (a[0].type == Value::Obj)
            initializeBroadcaster(in, a[0].o);
        return {};
    }, hidden);
    in.defineMethod(ctor, QStringLiteral("addListener"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        const ObjectPtr list = listenersOf(in, self);
        // Adding to an object without a listener list still reports true.
        if (!list)
            return Value(true);
        std::vector<Value> items = in.arrayItems(list);
        // A match needs equal types, then identity for objects or equal string forms otherwise:
        // the number 1 matches a stored number 1 but not a stored string "1". A duplicate is not
        // added again, yet the call still answers true.
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].type == a[0].type && ((a[0].type == Value::Obj && items[i].o == a[0].o) || (a[0].type != Value::Obj && in.toString(items[i]) == in.toString(a[0]))))
                return Value(true);
        // Writes at index count, one past the last item, so the new listener comes last and is
        // called last.
        in.set(list, QString::number(items.size()), a[0]);
        return Value(true);
    }, hidden);
    in.defineMethod(ctor, QStringLiteral("removeListener"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        const ObjectPtr list = listenersOf(in, self);
        if (!list)
            return Value(false);
        std::vector<Value> items = in.arrayItems(list);
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].type == a[0].type && ((a[0].type == Value::Obj && items[i].o == a[0].o) || (a[0].type != Value::Obj && in.toString(items[i]) == in.toString(a[0])))) {
                // The array is rewritten from the trimmed copy. For [a, b, c] with b removed,
                // indices 0 and 1 become a and c, index 2 is deleted and the length is set to 2.
                items.erase(items.begin() + qsizetype(i));
                for (size_t k = 0; k < items.size(); ++k)
                    in.set(list, QString::number(k), items[k]);
                in.remove(list, QString::number(items.size()));
                in.setLength(list, double(items.size()));
                return Value(true);
            }
        return Value(false);
    }, hidden);
    in.defineMethod(ctor, QStringLiteral("broadcastMessage"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        const ObjectPtr list = listenersOf(in, self);
        // Without an event name nothing is called and the result is undefined rather than false.
        if (!list || a.size() == 0)
            return {};
        const QString event = in.toString(a[0]);
        // Every argument after the event name is forwarded unchanged to each handler.
        std::vector<Value> args(a.v.begin() + 1, a.v.end());
        // A copy: handlers may add or remove listeners.
        const std::vector<Value> items = in.arrayItems(list, 65536);
        for (const Value &l : items) {
            // Entries that don't convert to objects are skipped. Listeners without a function
            // under the event name are skipped too, and each handler runs with its listener as
            // this.
            const ObjectPtr target = in.toObject(l);
            if (!target)
                continue;
            const Value fn = in.get(target, event);
            if (fn.type == Value::Obj && fn.o->isFunction())
                in.callFunction(fn, Value(target), args);
        }
        // True whenever the list had entries when the broadcast began, even if no listener had a
        // handler.
        return Value(!items.empty());
    }, hidden);
}

} // namespace orv::flash::avm1
