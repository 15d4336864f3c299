// flash.system: System, Capabilities, Security, ApplicationDomain and the
// loader context; flash.ui.Mouse.
#include "flash/avm2/display/runtime.h"

#include <cmath>

namespace orv::flash::avm2 {

namespace {

// Defines System with no-op memory and collection controls and fixed statistics.
void installSystem(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.system::System"));
    b.final().sealed();
    for (const char *n : {"gc", "pause", "resume", "pauseForGCIfCollectionImminent", "disposeXML"})
        b.staticMethod(QLatin1String(n), [](Vm &, const Value &, Args) { return Value(); });
    // Never returns: it always throws SecurityError 2017.
    b.staticMethod(QStringLiteral("exit"), [](Vm &vm, const Value &, Args) -> Value {
        vm.throwError(QStringLiteral("SecurityError"), 2017);
    }, 1);
    // Only null is rejected. Undefined passes and is stored as the string vm.toString makes of it.
    b.staticMethod(QStringLiteral("setClipboard"), [](Vm &vm, const Value &, Args a) {
        if (a[0].isNull())
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("string")});
        runtimeOf(vm).player.clipboardText = vm.toString(a[0]);
        return Value();
    }, 1);
    // All four memory getters return the same constant, 16 << 20 = 16777216.
    for (const char *n : {"totalMemory", "freeMemory", "privateMemory", "totalMemoryNumber"})
        b.staticGetter(QLatin1String(n), [](Vm &, const Value &, Args) { return Value(int32_t(16 << 20)); });
    b.staticGetter(QStringLiteral("vmVersion"), [](Vm &, const Value &, Args) { return Value(QStringLiteral("1.4.0")); });
    b.staticGetter(QStringLiteral("processCPUUsage"), [](Vm &, const Value &, Args) { return Value(0); });
    b.staticGetter(QStringLiteral("ime"), [](Vm &, const Value &, Args) { return Value::null(); });
    b.staticVar(QStringLiteral("useCodePage"), Value(false));
    b.done();
}

// Every capability getter returns the value it captured here, whatever the host is.
void installCapabilities(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.system::Capabilities"));
    b.final().sealed();
    const std::pair<const char *, Value> values[] = {
        {"os", Value(QStringLiteral("Linux"))}, {"playerType", Value(QStringLiteral("StandAlone"))},
        {"version", Value(QStringLiteral("LNX 32,0,0,465"))}, {"language", Value(QStringLiteral("en"))},
        {"manufacturer", Value(QStringLiteral("Adobe Linux"))}, {"cpuArchitecture", Value(QStringLiteral("x86"))},
        {"screenResolutionX", Value(1536)}, {"screenResolutionY", Value(864)}, {"pixelAspectRatio", Value(1)},
        {"screenDPI", Value(72)}, {"screenColor", Value(QStringLiteral("color"))}, {"isDebugger", Value(true)},
        {"hasAudio", Value(true)}, {"hasMP3", Value(true)}, {"hasStreamingAudio", Value(true)}, {"hasVideoEncoder", Value(false)},
        {"hasIME", Value(false)}, {"localFileReadDisable", Value(false)}, {"avHardwareDisable", Value(true)},
        {"hasAccessibility", Value(false)}, {"supports32BitProcesses", Value(true)}, {"supports64BitProcesses", Value(true)},
        {"maxLevelIDC", Value(QStringLiteral("5.1"))}, {"isEmbeddedInAcrobat", Value(false)}, {"touchscreenType", Value(QStringLiteral("none"))},
        {"serverString", Value(QString())}};
    for (const auto &[k, v] : values) {
        const Value value = v;
        b.staticGetter(QLatin1String(k), [value](Vm &, const Value &, Args) { return value; });
    }
    // Returns false for any argument.
    b.staticMethod(QStringLiteral("hasMultiChannelAudio"), [](Vm &, const Value &, Args) { return Value(false); }, 1);
    b.done();
}

void installSecurity(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.system::Security"));
    b.final().sealed();
    b.constant(QStringLiteral("LOCAL_TRUSTED"), Value(QStringLiteral("localTrusted")));
    b.constant(QStringLiteral("LOCAL_WITH_FILE"), Value(QStringLiteral("localWithFile")));
    b.constant(QStringLiteral("LOCAL_WITH_NETWORK"), Value(QStringLiteral("localWithNetwork")));
    b.constant(QStringLiteral("REMOTE"), Value(QStringLiteral("remote")));
    b.constant(QStringLiteral("APPLICATION"), Value(QStringLiteral("application")));
    b.staticGetter(QStringLiteral("sandboxType"), [](Vm &vm, const Value &, Args) {
        // Follows the movie's useNetwork flag.
        return Value(runtimeOf(vm).player.movie().useNetwork ? QStringLiteral("localWithNetwork") : QStringLiteral("localWithFile"));
    });
    b.staticVar(QStringLiteral("exactSettings"), Value(true));
    b.staticVar(QStringLiteral("disableAVM1Loading"), Value(false));
    b.staticGetter(QStringLiteral("pageDomain"), [](Vm &, const Value &, Args) { return Value::null(); });
    // These four calls accept any arguments and do nothing.
    for (const char *n : {"allowDomain", "allowInsecureDomain", "loadPolicyFile", "showSettings"})
        b.staticMethod(QLatin1String(n), [](Vm &, const Value &, Args) { return Value(); });
    b.done();
    ClassBuilder d(vm, QStringLiteral("flash.system::SecurityDomain"));
    // Each read builds a new SecurityDomain, so two reads give different objects.
    d.staticGetter(QStringLiteral("currentDomain"), [](Vm &vm, const Value &, Args) {
        return vm.constructClass(vm.classByName(QStringLiteral("flash.system::SecurityDomain")), Args());
    });
    d.getter(QStringLiteral("domainID"), [](Vm &, const Value &, Args) { return Value(QStringLiteral("local")); });
    d.done();
}

// One domain for the movie's definitions: the machine's.
class DomainObject : public Object {
public:
    // Holds whatever was last assigned to domainMemory, null at first, with no checks.
    Value memory = Value::null();
};

// Turns a dotted name into package::name at its last dot when it has no "::". For example,
// "flash.display.Sprite" becomes "flash.display::Sprite", while "Foo" and "a::B" are left
// unchanged.
Value qualifiedDefinition(Vm &vm, const QString &name)
{
    QString q = name;
    if (!q.contains(QLatin1String("::"))) {
        const qsizetype dot = q.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            q = q.left(dot) + QLatin1String("::") + q.mid(dot + 1);
    }
    return vm.definitionValue(q);
}

void installDomain(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.system::ApplicationDomain"));
    b.instances<DomainObject>().final().sealed();
    b.constant(QStringLiteral("MIN_DOMAIN_MEMORY_LENGTH"), Value(1024));
    b.staticGetter(QStringLiteral("currentDomain"), [](Vm &vm, const Value &, Args) {
        // The domain is cached in vm.state under "$currentDomain", so every read after the first
        // returns the same object.
        auto it = vm.state.find(QStringLiteral("$currentDomain"));
        if (it != vm.state.end())
            return it->second;
        const Value d = vm.constructClass(vm.classByName(QStringLiteral("flash.system::ApplicationDomain")), Args());
        vm.state[QStringLiteral("$currentDomain")] = d;
        return d;
    });
    b.getter(QStringLiteral("parentDomain"), [](Vm &, const Value &, Args) { return Value::null(); });
    b.method(QStringLiteral("getDefinition"), [](Vm &vm, const Value &, Args a) {
        if (a[0].isNullish())
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("name")});
        const QString name = vm.toString(a[0]);
        const Value v = qualifiedDefinition(vm, name);
        // An unknown name throws ReferenceError 1065. For example, both "a.b::C" and "a.b.C" are
        // reported as "C".
        if (v.isUndefined()) {
            // The message names the definition without its package.
            QString local = name.section(QLatin1String("::"), -1);
            local = local.section(QLatin1Char('.'), -1);
            vm.throwError(QStringLiteral("ReferenceError"), 1065, {local});
        }
        return v;
    }, 1);
    b.method(QStringLiteral("hasDefinition"), [](Vm &vm, const Value &, Args a) {
        // Null or undefined gives false rather than an error.
        if (a[0].isNullish())
            return Value(false);
        return Value(!qualifiedDefinition(vm, vm.toString(a[0])).isUndefined());
    }, 1);
    // Walks every script trait of every loaded ABC and keeps those in a public namespace, as
    // uri::name or as the bare name when the uri is empty. A name defined in several ABCs appears
    // once for each.
    b.method(QStringLiteral("getQualifiedDefinitionNames"), [](Vm &vm, const Value &, Args) {
        std::vector<Value> names;
        for (const auto &abc : vm.abcs())
            for (const AbcScript &s : abc->scripts)
                for (const AbcTrait &t : s.traits) {
                    const AbcMultiname &m = abc->multinames[t.name];
                    // Traits whose multiname has no namespace are skipped.
                    if (m.ns && m.ns->kind == Namespace::Public)
                        names.push_back(Value(m.ns->uri.isEmpty() ? m.name : m.ns->uri + QLatin1String("::") + m.name));
                }
        // The result is a Vector.<String> whose items are filled directly.
        Ref<Object> o = vm.allocate(vm.vectorType(vm.stringClass));
        static_cast<VectorObject *>(o.get())->items = std::move(names);
        return Value(o);
    });
    b.property(QStringLiteral("domainMemory"), [](Vm &vm, const Value &self, Args) { return thisAs<DomainObject>(vm, self, "flash.system.ApplicationDomain")->memory; },
               [](Vm &vm, const Value &self, Args a) {
                   thisAs<DomainObject>(vm, self, "flash.system.ApplicationDomain")->memory = a[0];
                   return Value();
               });
    b.done();

    // The constructor sets only the first three fields. The domains change only when their
    // argument is passed, so the null defaults otherwise remain.
    ClassBuilder c(vm, QStringLiteral("flash.system::LoaderContext"));
    c.var(QStringLiteral("checkPolicyFile"), Value(false));
    c.var(QStringLiteral("applicationDomain"), Value::null());
    c.var(QStringLiteral("securityDomain"), Value::null());
    c.var(QStringLiteral("allowCodeImport"), Value(true));
    c.var(QStringLiteral("allowLoadBytesCodeExecution"), Value(true));
    c.var(QStringLiteral("parameters"), Value::null());
    c.var(QStringLiteral("requestedContentParent"), Value::null());
    c.var(QStringLiteral("imageDecodingPolicy"), Value(QStringLiteral("onDemand")));
    c.ctor([](Vm &vm, const Value &self, Args a) {
        vm.set(self, QStringLiteral("checkPolicyFile"), Value(argBool(a, 0, false)));
        if (a.has(1))
            vm.set(self, QStringLiteral("applicationDomain"), a[1]);
        if (a.has(2))
            vm.set(self, QStringLiteral("securityDomain"), a[2]);
        return Value();
    }, 3);
    c.done();
}

// hide, show and the cursor registration calls do nothing, while both support flags report true.
void installMouse(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.ui::Mouse"));
    b.final().sealed();
    b.staticMethod(QStringLiteral("hide"), [](Vm &, const Value &, Args) { return Value(); });
    b.staticMethod(QStringLiteral("show"), [](Vm &, const Value &, Args) { return Value(); });
    b.staticVar(QStringLiteral("cursor"), Value(QStringLiteral("auto")));
    b.staticGetter(QStringLiteral("supportsCursor"), [](Vm &, const Value &, Args) { return Value(true); });
    b.staticGetter(QStringLiteral("supportsNativeCursor"), [](Vm &, const Value &, Args) { return Value(true); });
    b.staticMethod(QStringLiteral("registerCursor"), [](Vm &, const Value &, Args) { return Value(); });
    b.staticMethod(QStringLiteral("unregisterCursor"), [](Vm &, const Value &, Args) { return Value(); });
    b.done();
    ClassBuilder c(vm, QStringLiteral("flash.ui::MouseCursor"));
    // Each constant holds the lowercase name of its cursor.
    for (const auto &[k, v] : {std::pair{"ARROW", "arrow"}, {"AUTO", "auto"}, {"BUTTON", "button"}, {"HAND", "hand"}, {"IBEAM", "ibeam"}})
        c.constant(QLatin1String(k), Value(QLatin1String(v)));
    c.done();
}

void installFscommand(Vm &vm)
{
    // Defines the global fscommand as a two-parameter function that ignores its arguments and
    // returns undefined.
    vm.defineGlobal(QStringLiteral("flash.system::fscommand"), vm.nativeFunction(QStringLiteral("fscommand"), [](Vm &, const Value &, Args) { return Value(); }, 2));
}

} // namespace

// Each string lists the classes or functions that the named installer defines.
AVM2_REGISTER("flash.system::System", installSystem);
AVM2_REGISTER("flash.system::Capabilities", installCapabilities);
AVM2_REGISTER("flash.system::Security flash.system::SecurityDomain", installSecurity);
AVM2_REGISTER("flash.system::ApplicationDomain flash.system::LoaderContext", installDomain);
AVM2_REGISTER("flash.ui::Mouse flash.ui::MouseCursor", installMouse);
AVM2_REGISTER("flash.system::fscommand", installFscommand);

} // namespace orv::flash::avm2
