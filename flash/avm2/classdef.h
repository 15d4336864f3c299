#pragma once
// How a runtime class is described and registered: each class file makes
// its classes with a ClassBuilder inside an installer, and registers the
// installer under the names it defines. Definitions are installed when a
// script first names them.
#include "flash/avm2/vm.h"

namespace orv::flash::avm2 {

using Installer = void (*)(Vm &);

// Registers an installer for qualified names ("flash.display::Sprite",
// "trace"), separated by spaces. Used at static initialisation.
// A name may end in "@N": defined only for movies of version N and later.
struct Registration {
    Registration(const char *names, Installer install);
};
// The installer registered for a name, or null (also when the movie's
// version is older than the name's).
Installer findInstaller(const QString &qualified, int swfVersion = 255);
// Every registered name (describe and tests).
QStringList registeredNames();

#define AVM2_CONCAT2(a, b) a##b
#define AVM2_CONCAT(a, b) AVM2_CONCAT2(a, b)
#define AVM2_REGISTER(names, fn) static const ::orv::flash::avm2::Registration AVM2_CONCAT(avm2Registration_, __LINE__)(names, fn)

class ClassBuilder {
public:
    // A class and its base by qualified name; an empty base for Object.
    ClassBuilder(Vm &vm, const QString &qualified, const QString &base = QStringLiteral("Object"));
    // More members for a class that exists.
    ClassBuilder(Vm &vm, Class *existing);

    ClassBuilder &sealed();
    ClassBuilder &dynamic();
    ClassBuilder &final();
    ClassBuilder &interface();
    ClassBuilder &alloc(AllocFn f);
    template <class T>
    ClassBuilder &instances()
    {
        return alloc([](Vm &, Class *) { return Ref<Object>(new T()); });
    }
    ClassBuilder &ctor(NativeFn f, int length = 0);
    ClassBuilder &call(CallFn f);

    ClassBuilder &method(const QString &name, NativeFn f, int length = 0);
    ClassBuilder &getter(const QString &name, NativeFn f);
    ClassBuilder &setter(const QString &name, NativeFn f);
    ClassBuilder &property(const QString &name, NativeFn get, NativeFn set);
    ClassBuilder &var(const QString &name, const Value &initial = Value());
    // A function on the prototype: generic, reachable by any object.
    ClassBuilder &proto(const QString &name, NativeFn f, int length = 0);
    ClassBuilder &staticMethod(const QString &name, NativeFn f, int length = 0);
    ClassBuilder &staticGetter(const QString &name, NativeFn f);
    ClassBuilder &staticSetter(const QString &name, NativeFn f);
    ClassBuilder &constant(const QString &name, const Value &v);
    ClassBuilder &staticVar(const QString &name, const Value &v);
    // Methods in a namespace of their own (flash_proxy...).
    ClassBuilder &methodIn(Ns ns, const QString &name, NativeFn f, int length = 0);

    Class *cls() const { return cls_; }
    // Defines the class globally and returns it.
    Class *done();

private:
    Vm &vm_;
    Class *cls_;
    QString qualified_;
};

// Common receiver and argument checks for natives.
template <class T>
T *thisAs(Vm &vm, const Value &self, const char *cls)
{
    if (T *t = self.as<T>())
        return t;
    vm.throwError(QStringLiteral("TypeError"), 1034,
                  {vm.describeForError(self), QString::fromLatin1(cls)});
}

// A prototype method called on an object of another kind.
[[noreturn]] void incompatible(Vm &vm, const char *method);

double argNumber(Vm &vm, Args a, int i, double fallback);
QString argString(Vm &vm, Args a, int i, const QString &fallback = QString());
int32_t argInt(Vm &vm, Args a, int i, int32_t fallback);
bool argBool(Args a, int i, bool fallback);

} // namespace orv::flash::avm2
