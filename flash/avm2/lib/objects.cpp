// Object, Function and Class: what every object and function answers to.
#include "flash/avm2/builtins.h"

namespace orv::flash::avm2 {

namespace {

// Implements hasOwnProperty. Objects that answer membership report false. Other objects first
// check a public trait and then their dynamic properties.
bool ownProperty(Vm &vm, const Value &self, const QString &name)
{
    Name n = Name::publicName(name);
    if (Object *o = self.asObject()) {
        if (o->answersMembership())
            return false;
        if (o->traits && o->traits->findPublic(name))
            return true;
        return o->hasDynamic(vm, n);
    }
    if (self.isNullish())
        return false;
    // Primitives own the public instance traits of their class.
    if (vm.classOf(self)->instanceTraits->findPublic(name))
        return true;
    uint32_t i;
    // Strings also own every index below their length: "abc" owns "2" but not "3".
    return self.isString() && n.index(&i) && i < uint32_t(self.asString().size());
}

// Classes print as "[class Name]" and functions as a fixed text. An object whose traits are named
// global prints "[object global]", and any other object prints its class name, falling back to
// Object.
QString objectToString(Vm &vm, const Value &self)
{
    if (Object *o = self.asObject()) {
        if (auto *c = dynamic_cast<Class *>(o))
            return QStringLiteral("[class %1]").arg(c->name);
        if (dynamic_cast<FunctionObject *>(o))
            return QStringLiteral("function Function() {}");
        if (o->traits && o->traits->displayName == QLatin1String("global"))
            return QStringLiteral("[object global]");
        Class *c = o->klass();
        return QStringLiteral("[object %1]").arg(c ? c->name : QStringLiteral("Object"));
    }
    // null and undefined both print "[object null]".
    if (self.isNullish())
        return QStringLiteral("[object null]");
    return QStringLiteral("[object %1]").arg(vm.classOf(self)->name);
}

std::vector<Value> applyArguments(Vm &vm, const Value &list)
{
    // null or undefined means no arguments. Any other non-object raises TypeError 1116, and
    // objects are read as arrays through arrayItems.
    if (list.isNullish())
        return {};
    if (!list.isObject())
        vm.throwError(QStringLiteral("TypeError"), 1116);
    return arrayItems(vm, list);
}

void install(Vm &vm)
{
    ClassBuilder object(vm, vm.objectClass);
    // Call and construct behave alike: the argument comes back unchanged, and only a missing or
    // nullish argument makes a new empty object.
    object.call([](Vm &vm, Class *, Args a) {
        if (a.size() == 0 || a[0].isNullish())
            return Value(vm.newObject());
        return a[0];
    });
    vm.objectClass->constructFn = [](Vm &vm, Class *, Args a) {
        if (a.size() == 0 || a[0].isNullish())
            return Value(vm.newObject());
        return a[0];
    };
    object.constant(QStringLiteral("length"), Value(1));
    object.proto(QStringLiteral("hasOwnProperty"), [](Vm &vm, const Value &self, Args a) {
        return Value(ownProperty(vm, self, vm.toString(a[0])));
    }, 1);
    object.proto(QStringLiteral("propertyIsEnumerable"), [](Vm &vm, const Value &self, Args a) {
        const QString name = vm.toString(a[0]);
        Object *o = self.asObject();
        if (!o)
            return Value(false);
        // Arrays and vectors answer index names from their element storage: an array reports
        // whether index i exists, and a vector whether i is within its size.
        if (auto *arr = dynamic_cast<ArrayObject *>(o)) {
            uint32_t i;
            if (Name::publicName(name).index(&i))
                return Value(arr->hasIndex(i));
        }
        if (auto *v = dynamic_cast<VectorObject *>(o)) {
            uint32_t i;
            if (Name::publicName(name).index(&i))
                return Value(i < v->items.size());
        }
        // All other names count only when they are dynamic properties marked enumerable.
        return Value(o->dyn && o->dyn->isEnumerable(name));
    }, 1);
    object.proto(QStringLiteral("setPropertyIsEnumerable"), [](Vm &vm, const Value &self, Args a) {
        if (Object *o = self.asObject(); o && o->dyn)
            o->dyn->setEnumerable(vm.toString(a[0]), toBoolean(a[1]));
        return Value();
    }, 2);
    object.proto(QStringLiteral("isPrototypeOf"), [](Vm &vm, const Value &self, Args a) {
        Object *p = self.asObject();
        // The search starts at the argument's prototype, not at the argument itself. Primitives
        // start from their class prototype, and null or undefined start nowhere, which gives
        // false.
        Object *start = a[0].isObject() ? a[0].asObject()->proto.get() : nullptr;
        if (!a[0].isObject() && !a[0].isNullish())
            start = vm.classOf(a[0])->prototype.get();
        for (Object *q = start; q && p; q = q->proto.get())
            if (q == p)
                return Value(true);
        return Value(false);
    }, 1);
    object.proto(QStringLiteral("toString"), [](Vm &vm, const Value &self, Args) { return Value(objectToString(vm, self)); });
    object.proto(QStringLiteral("toLocaleString"), [](Vm &vm, const Value &self, Args) { return Value(objectToString(vm, self)); });
    object.proto(QStringLiteral("valueOf"), [](Vm &, const Value &self, Args) { return self; });

    ClassBuilder function(vm, vm.functionClass);
    function.call([](Vm &vm, Class *, Args a) {
        // Any argument throws EvalError 1066. With no arguments the result is a new native
        // function that returns undefined.
        if (a.size() > 0)
            vm.throwError(QStringLiteral("EvalError"), 1066);
        return vm.nativeFunction(QStringLiteral("Function/<anonymous>"), [](Vm &, const Value &, Args) { return Value(); });
    });
    // `new Function()` runs the same code as calling Function.
    vm.functionClass->constructFn = vm.functionClass->callAsFunction;
    function.constant(QStringLiteral("length"), Value(1));
    // The constant is the class's own length of 1; this getter gives each function object its
    // method's declared length.
    function.getter(QStringLiteral("length"), [](Vm &vm, const Value &self, Args) {
        auto *f = thisAs<FunctionObject>(vm, self, "Function");
        return Value(f->method->length());
    });
    function.proto(QStringLiteral("call"), [](Vm &vm, const Value &self, Args a) {
        Object *f = self.asObject();
        if (!f || !f->isCallable())
            incompatible(vm, "Function.prototype.call");
        const Value thisArg = a[0];
        // Skips thisArg and keeps the rest: with n=3 the arguments start at v+1 and number 2. With
        // n=0 the list is empty.
        return f->call(vm, thisArg, Args(a.v + std::min(1, a.n), std::max(0, a.n - 1)));
    }, 1);
    function.proto(QStringLiteral("apply"), [](Vm &vm, const Value &self, Args a) {
        Object *f = self.asObject();
        if (!f || !f->isCallable())
            incompatible(vm, "Function.prototype.apply");
        // The array is held in a local vector so Args can point into it for the duration of the
        // call.
        std::vector<Value> args = applyArguments(vm, a[1]);
        return f->call(vm, a[0], Args(args));
    }, 2);
    function.proto(QStringLiteral("toString"), [](Vm &, const Value &, Args) { return Value(QStringLiteral("function Function() {}")); });
    function.proto(QStringLiteral("toLocaleString"), [](Vm &, const Value &, Args) { return Value(QStringLiteral("function Function() {}")); });

    ClassBuilder cls(vm, vm.classClass);
    (void)cls;
}

} // namespace

// The object installer is registered under "$object".
AVM2_REGISTER("$object", install);

} // namespace orv::flash::avm2
