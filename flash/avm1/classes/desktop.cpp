// The desktop around the player as scripts ask after it: context menus,
// printing, screen readers and other players on the machine. None of them
// is reached from a movie; the classes answer as where they are absent.
#include "flash/avm1/interpreter.h"

namespace orv::flash::avm1 {

ORV_AVM1_INSTALL(Desktop, 60)
{
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    // ContextMenu(onSelect) and ContextMenuItem(caption, onSelect,
    // separatorBefore, enabled, visible) keep what they are given.
    ObjectPtr menu = in.newObject();
    ObjectPtr menuCtor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj)
            return {};
        in.set(self.o, QStringLiteral("onSelect"), a[0]);
        ObjectPtr builtIn = in.newObject();
        for (const char *item : {"forward_back", "loop", "play", "print", "quality", "rewind", "save", "zoom"})
            in.set(builtIn, QLatin1String(item), Value(true));
        in.set(self.o, QStringLiteral("builtInItems"), Value(builtIn));
        in.set(self.o, QStringLiteral("customItems"), Value(in.newArray()));
        return {};
    }, menu);
    in.define(in.global(), QStringLiteral("ContextMenu"), Value(menuCtor), Attr::DontEnum);
    in.defineMethod(menu, QStringLiteral("hideBuiltInItems"), [](Interpreter &in, const Value &self, Args &) -> Value {
        const Value items = self.type == Value::Obj ? in.get(self.o, QStringLiteral("builtInItems")) : Value();
        if (items.type == Value::Obj)
            for (const QString &k : in.enumerate(items.o))
                in.set(items.o, k, Value(false));
        return {};
    }, hidden);
    ObjectPtr item = in.newObject();
    ObjectPtr itemCtor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj)
            return {};
        in.set(self.o, QStringLiteral("caption"), a[0]);
        in.set(self.o, QStringLiteral("onSelect"), a[1]);
        in.set(self.o, QStringLiteral("separatorBefore"), Value(a.size() > 2 && in.toBool(a[2])));
        in.set(self.o, QStringLiteral("enabled"), Value(a.size() <= 3 || in.toBool(a[3])));
        in.set(self.o, QStringLiteral("visible"), Value(a.size() <= 4 || in.toBool(a[4])));
        return {};
    }, item);
    in.define(in.global(), QStringLiteral("ContextMenuItem"), Value(itemCtor), Attr::DontEnum);
    // Copies are made by the constructors again, from the same fields.
    in.defineMethod(menu, QStringLiteral("copy"), [](Interpreter &in, const Value &self, Args &) -> Value {
        if (self.type != Value::Obj)
            return {};
        const Value ctor = in.get(in.global(), QStringLiteral("ContextMenu"));
        const Value copy = in.construct(ctor, {in.get(self.o, QStringLiteral("onSelect"))});
        return copy;
    }, hidden);
    in.defineMethod(item, QStringLiteral("copy"), [](Interpreter &in, const Value &self, Args &) -> Value {
        if (self.type != Value::Obj)
            return {};
        std::vector<Value> fields;
        for (const char *f : {"caption", "onSelect", "separatorBefore", "enabled", "visible"})
            fields.push_back(in.get(self.o, QLatin1String(f)));
        return in.construct(in.get(in.global(), QStringLiteral("ContextMenuItem")), fields);
    }, hidden);

    // Printing is not offered: a print job never starts.
    defineInertClass(in, QStringLiteral("PrintJob"), {"start", "addPage", "send"},
                     {{QStringLiteral("start"), Value(false)}, {QStringLiteral("addPage"), Value(false)}});
    // No other player to talk to: connections are refused.
    defineInertClass(in, QStringLiteral("LocalConnection"), {"connect", "send", "close", "domain"},
                     {{QStringLiteral("connect"), Value(false)}, {QStringLiteral("send"), Value(false)},
                      {QStringLiteral("domain"), Value(QStringLiteral("localhost"))}});

    // No screen reader is listening.
    ObjectPtr access = in.newObject();
    in.define(in.global(), QStringLiteral("Accessibility"), Value(access), Attr::DontEnum);
    in.defineMethod(access, QStringLiteral("isActive"), [](Interpreter &, const Value &, Args &) { return Value(false); }, hidden);
    in.defineMethod(access, QStringLiteral("updateProperties"), [](Interpreter &, const Value &, Args &) { return Value(); }, hidden);
    in.defineMethod(access, QStringLiteral("sendEvent"), [](Interpreter &, const Value &, Args &) { return Value(); }, hidden);
}

} // namespace orv::flash::avm1
