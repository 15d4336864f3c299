// Error.
#include "flash/avm1/interpreter.h"

namespace orv::flash::avm1 {

ORV_AVM1_INSTALL(Error, 10)
{
    ObjectPtr proto = in.newObject();
    in.setProto(QStringLiteral("Error"), proto);
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        // Under new with an object as this, the constructor fills that object; a plain call builds
        // a fresh one from the current Error prototype, so Error("x") and new Error("x") both give
        // an error object.
        ObjectPtr e = self.type == Value::Obj && a.construct ? self.o : in.newObject(in.proto(QStringLiteral("Error")));
        // An undefined first argument leaves message to the prototype's default.
        if (a.size() && !a[0].isUndefined())
            in.set(e, QStringLiteral("message"), a[0]);
        return Value(e);
    }, proto);
    in.define(in.global(), QStringLiteral("Error"), Value(ctor), Attr::DontEnum);
    in.define(proto, QStringLiteral("message"), Value(QStringLiteral("Error")), Attr::DontEnum);
    in.define(proto, QStringLiteral("name"), Value(QStringLiteral("Error")), Attr::DontEnum);
    in.defineMethod(proto, QStringLiteral("toString"), [](Interpreter &in, const Value &self, Args &) -> Value {
        // Called on a non-object, toString gives undefined.
        if (self.type != Value::Obj)
            return {};
        return Value(in.toString(in.get(self.o, QStringLiteral("message"))));
    });
}

} // namespace orv::flash::avm1
