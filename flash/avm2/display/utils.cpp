// flash.utils: timers and time, class names and definitions, Timer.
#include "flash/avm2/display/runtime.h"

#include <QUrl>
#include <cmath>

namespace orv::flash::avm2 {

namespace {

QString qualifiedNameOf(Vm &vm, const Value &v)
{
    // Gives the name getQualifiedClassName reports. undefined gives "void" and null gives "null";
    // a class object names itself rather than its metaclass; bound functions report MethodClosure
    // and other functions "Function"; other objects report their class, or "Object" when they have
    // none; primitives use the class vm.classOf gives.
    switch (v.type()) {
    case Value::Undefined:
        return QStringLiteral("void");
    case Value::Null:
        return QStringLiteral("null");
    case Value::Obj: {
        Object *o = v.asObject();
        if (auto *c = dynamic_cast<Class *>(o))
            return c->qualifiedName();
        if (auto *f = dynamic_cast<FunctionObject *>(o))
            return f->bound ? QStringLiteral("builtin.as$0::MethodClosure") : QStringLiteral("Function");
        Class *c = o->klass();
        return c ? c->qualifiedName() : QStringLiteral("Object");
    }
    default:
        return vm.classOf(v)->qualifiedName();
    }
}

Value definition(Vm &vm, const QString &name)
{
    // Accepts "pkg::Name", a leading "::", or the dotted form, which is split at its last dot:
    // "flash.display.Sprite" becomes "flash.display::Sprite", and ".Foo" becomes "Foo".
    QString q = name;
    if (q.startsWith(QLatin1String("::")))
        q = q.mid(2);
    if (!q.contains(QLatin1String("::"))) {
        const qsizetype dot = q.lastIndexOf(QLatin1Char('.'));
        if (dot == 0)
            q = q.mid(1);
        else if (dot > 0)
            q = q.left(dot) + QLatin1String("::") + q.mid(dot + 1);
    }
    const Value v = vm.definitionValue(q);
    if (v.isUndefined())
        vm.throwError(QStringLiteral("ReferenceError"), 1065, {name});
    return v;
}

int startTimer(Vm &vm, Args a, bool repeat)
{
    // setTimeout and setInterval share this helper. The first argument must be callable, or
    // TypeError 1034 is raised, and the delay defaults to 0.
    if (!a[0].isObject() || !a[0].asObject()->isCallable())
        vm.throwError(QStringLiteral("TypeError"), 1034, {vm.describeForError(a[0]), QStringLiteral("Function")});
    // Arguments from the third on are passed to the callback on each call. min(2, size) keeps the
    // slice valid when fewer than two arguments are given.
    std::vector<Value> rest(a.begin() + std::min(2, a.size()), a.end());
    return runtimeOf(vm).addTimer(argNumber(vm, a, 1, 0), repeat, a[0], Value::null(), std::move(rest));
}

void installFunctions(Vm &vm)
{
    // The same functions answer in the avmplus package too.
    auto fn = [&](const char *name, NativeFn f, int len) {
        const Value v = vm.nativeFunction(QLatin1String(name), std::move(f), len);
        vm.defineGlobal(QStringLiteral("flash.utils::") + QLatin1String(name), v);
        vm.defineGlobal(QStringLiteral("avmplus::") + QLatin1String(name), v);
    };
    // Time as the frames have passed, with the time spent in this frame.
    fn("getTimer", [](Vm &vm, const Value &, Args) {
        Runtime &rt = runtimeOf(vm);
        // The result is the player's elapsed milliseconds plus the frame clock's elapsed time,
        // truncated to int32, so it also advances within a frame.
        return Value(int32_t(rt.player.elapsedMs + double(rt.frameClock.elapsed())));
    }, 0);
    fn("getQualifiedClassName", [](Vm &vm, const Value &, Args a) { return Value(qualifiedNameOf(vm, a[0])); }, 1);
    fn("getQualifiedSuperclassName", [](Vm &vm, const Value &, Args a) {
        // A Class argument names its own base class. An instance names its class's base, and a
        // primitive uses vm.classOf. null, undefined, or a class with no base yields null.
        Class *c = a[0].as<Class>();
        if (!c && !a[0].isNullish())
            c = a[0].isObject() ? a[0].asObject()->klass() : vm.classOf(a[0]);
        return c && c->base ? Value(c->base->qualifiedName()) : Value::null();
    }, 1);
    fn("getDefinitionByName", [](Vm &vm, const Value &, Args a) {
        // null and undefined raise TypeError 2007 before any lookup.
        if (a[0].isNullish())
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("name")});
        return definition(vm, vm.toString(a[0]));
    }, 1);
    fn("setTimeout", [](Vm &vm, const Value &, Args a) { return Value(uint32_t(startTimer(vm, a, false))); }, 2);
    fn("setInterval", [](Vm &vm, const Value &, Args a) { return Value(uint32_t(startTimer(vm, a, true))); }, 2);
    // clearTimeout and clearInterval are the same function, so either one cancels timers started
    // by setTimeout or setInterval.
    auto clear = [](Vm &vm, const Value &, Args a) {
        runtimeOf(vm).clearTimer(int(vm.toUint32(a[0])));
        return Value();
    };
    fn("clearTimeout", clear, 1);
    fn("clearInterval", clear, 1);
    fn("escapeMultiByte", [](Vm &vm, const Value &, Args a) {
        // The string is percent-encoded as UTF-8, leaving "@*_+-./" as they are besides letters
        // and digits. A missing argument encodes the word "undefined".
        return Value(QString::fromLatin1(QUrl::toPercentEncoding(argString(vm, a, 0, QStringLiteral("undefined")), "@*_+-./")));
    }, 1);
    fn("unescapeMultiByte", [](Vm &vm, const Value &, Args a) {
        return Value(QUrl::fromPercentEncoding(argString(vm, a, 0, QStringLiteral("undefined")).toUtf8()));
    }, 1);
}

// Timer: its ticks come from the runtime's timers.
class TimerObject : public EventDispatcherObject {
public:
    // delay is in milliseconds as given. A repeatCount of 0 or less means the tick never stops
    // itself. A timerId of 0 means not running.
    double delay = 0;
    int repeatCount = 0, currentCount = 0;
    int timerId = 0;
};

TimerObject *thisTimer(Vm &vm, const Value &self)
{
    return thisAs<TimerObject>(vm, self, "flash.utils.Timer");
}

void stopTimer(Vm &vm, TimerObject *t)
{
    // After this the timer reads as not running. Calling it on a stopped timer only sets the id to
    // 0 again.
    if (t->timerId)
        runtimeOf(vm).clearTimer(t->timerId);
    t->timerId = 0;
}

void installTimer(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.utils::Timer"), QStringLiteral("flash.events::EventDispatcher"));
    b.instances<TimerObject>();
    b.ctor([](Vm &vm, const Value &self, Args a) {
        auto *t = thisTimer(vm, self);
        const double d = argNumber(vm, a, 0, 0);
        // Writing !(d >= 0) also rejects NaN, which compares false with everything; infinity is
        // rejected separately.
        if (!(d >= 0) || !std::isfinite(d))
            vm.throwError(QStringLiteral("RangeError"), 2066);
        t->delay = d;
        t->repeatCount = argInt(vm, a, 1, 0);
        return Value();
    }, 2);
    b.property(QStringLiteral("delay"), [](Vm &vm, const Value &self, Args) { return Value::fromDouble(thisTimer(vm, self)->delay); },
               [](Vm &vm, const Value &self, Args a) {
                   const double d = vm.toNumber(a[0]);
                   if (!(d >= 0) || !std::isfinite(d))
                       vm.throwError(QStringLiteral("RangeError"), 2066);
                   // The new delay is read at the next start, because start passes delay to
                   // addTimer.
                   thisTimer(vm, self)->delay = d;
                   return Value();
               });
    b.property(QStringLiteral("repeatCount"), [](Vm &vm, const Value &self, Args) { return Value(thisTimer(vm, self)->repeatCount); },
               [](Vm &vm, const Value &self, Args a) {
                   thisTimer(vm, self)->repeatCount = vm.toInt32(a[0]);
                   return Value();
               });
    b.getter(QStringLiteral("currentCount"), [](Vm &vm, const Value &self, Args) { return Value(thisTimer(vm, self)->currentCount); });
    b.getter(QStringLiteral("running"), [](Vm &vm, const Value &self, Args) { return Value(thisTimer(vm, self)->timerId != 0); });
    b.method(QStringLiteral("start"), [](Vm &vm, const Value &self, Args) {
        auto *t = thisTimer(vm, self);
        // Starting a running timer does nothing, so each Timer has at most one runtime timer.
        if (t->timerId)
            return Value();
        // The callback holds a Ref, so the Timer object lives at least as long as the scheduled
        // function.
        Ref<TimerObject> keep(t);
        const Value tick = vm.nativeFunction(QStringLiteral("tick"), [keep](Vm &vm, const Value &, Args) {
            TimerObject *timer = keep.get();
            Runtime &rt = runtimeOf(vm);
            // The count rises before the event, so listeners see the new value. With repeatCount
            // 3, the third tick fires "timer", then stops the timer and fires "timerComplete".
            ++timer->currentCount;
            rt.fire(Value(timer), QStringLiteral("timer"), QStringLiteral("flash.events::TimerEvent"));
            if (timer->repeatCount > 0 && timer->currentCount >= timer->repeatCount) {
                stopTimer(vm, timer);
                rt.fire(Value(timer), QStringLiteral("timerComplete"), QStringLiteral("flash.events::TimerEvent"));
            }
            return Value();
        });
        // The timer is always scheduled as repeating; a finite run ends only because tick calls
        // stopTimer.
        t->timerId = runtimeOf(vm).addTimer(t->delay, true, tick, Value::null(), {});
        return Value();
    });
    b.method(QStringLiteral("stop"), [](Vm &vm, const Value &self, Args) {
        stopTimer(vm, thisTimer(vm, self));
        return Value();
    });
    b.method(QStringLiteral("reset"), [](Vm &vm, const Value &self, Args) {
        auto *t = thisTimer(vm, self);
        stopTimer(vm, t);
        // reset also zeroes the count, while delay and repeatCount stay as they are.
        t->currentCount = 0;
        return Value();
    });
    b.done();
}

} // namespace

AVM2_REGISTER("flash.utils::getTimer flash.utils::getQualifiedClassName flash.utils::getQualifiedSuperclassName "
              "flash.utils::getDefinitionByName flash.utils::setTimeout flash.utils::setInterval flash.utils::clearTimeout "
              "flash.utils::clearInterval flash.utils::escapeMultiByte flash.utils::unescapeMultiByte avmplus::getTimer "
              "avmplus::getQualifiedClassName avmplus::getQualifiedSuperclassName avmplus::getDefinitionByName",
              installFunctions);
AVM2_REGISTER("flash.utils::Timer", installTimer);

} // namespace orv::flash::avm2
