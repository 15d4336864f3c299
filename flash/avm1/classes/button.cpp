// Button: the prototype of the buttons on the stage (scripts cannot make one).
#include "flash/avm1/interpreter.h"
#include "flash/player.h"

namespace orv::flash::avm1 {

ORV_AVM1_INSTALL(Button, 30)
{
    ObjectPtr proto = in.newObject();
    ObjectPtr ctor = in.newFunction([](Interpreter &, const Value &, Args &) { return Value(); }, proto);
    in.define(in.global(), QStringLiteral("Button"), Value(ctor), Attr::DontEnum);
    in.setProto(QStringLiteral("Button"), proto);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    // getDepth is DontDelete, but useHandCursor and enabled below are only DontEnum, so scripts
    // can delete those two.
    in.defineMethod(proto, QStringLiteral("getDepth"), [](Interpreter &, const Value &self, Args &) -> Value {
        DisplayObject *d = Interpreter::displayOf(self);
        // The stored depth is shifted down by 16384: a depth of 16385 reads as 1. The result is
        // undefined when self has no display object.
        return d ? Value(d->depth - 16384) : Value();
    }, hidden);
    in.define(proto, QStringLiteral("useHandCursor"), Value(true), Attr::DontEnum);
    in.define(proto, QStringLiteral("enabled"), Value(true), Attr::DontEnum);
}

} // namespace orv::flash::avm1
