/*
 * The machine owns every namespace, traits table and class it makes, and resolves definitions from
 * three sources in turn. First come the builtins object's own properties. Next come the public
 * names of loaded ABC scripts, which scriptDefs_ maps from a qualified key to a script global and
 * its index. Last come installers found by name, which add runtime definitions to the builtins on
 * first use. Construction builds Object, Class and Function by hand before the core installer
 * runs, and ensureScript runs each script's initializer on demand. Errors are built as script
 * objects from numbered messages and thrown as ScriptError, while CallGuard and checkTime bound
 * recursion depth, native stack and run time.
 */
#include "flash/avm2/vm.h"

#include "flash/avm2/builtins.h"
#include "flash/avm2/classdef.h"
#include "flash/avm2/host.h"

namespace orv::flash::avm2 {

namespace {

// The runtime's definitions: found by qualified name whatever namespace
// set the script looks with.
class GlobalObject : public Object {
public:
    using Object::Object;
    // Keys are "uri::local", or just the local name for the empty namespace: uri "flash.display"
    // with local "Sprite" gives "flash.display::Sprite".
    static QString key(Ns ns, const QString &local) { return ns->uri.isEmpty() ? local : ns->uri + QLatin1String("::") + local; }
    // The bare local name is tried first when any namespace will do or none is given, then the
    // exact namespace. A name with a namespace never falls through to its set, and a set is
    // searched in order, skipping private namespaces.
    const Value *lookup(const Name &n) const
    {
        if (!dyn)
            return nullptr;
        if (n.anyNs || n.ns == nullptr) {
            if (const Value *v = dyn->find(n.local))
                return v;
        }
        if (n.ns)
            return dyn->find(key(n.ns, n.local));
        if (n.set)
            for (Ns ns : *n.set)
                if (ns->kind != Namespace::Private)
                    if (const Value *v = dyn->find(key(ns, n.local)))
                        return v;
        return nullptr;
    }
    bool getDynamic(Vm &, const Name &n, Value &out) override
    {
        if (const Value *v = lookup(n)) {
            out = *v;
            return true;
        }
        return false;
    }
    bool hasDynamic(Vm &, const Name &n) override { return lookup(n) != nullptr; }
};

constexpr int kMaxDepth = 3000;
constexpr ptrdiff_t kMaxStackBytes = ptrdiff_t(3) << 20;

} // namespace

Value AbcMethod::invoke(Vm &vm, const Value &self, Args args)
{
    return vm.interpret(*this, self, args);
}

int AbcMethod::length() const
{
    // The parameter count comes from the method info, or is 0 for an index outside the method
    // table.
    return index < abc->methods.size() ? int(abc->methods[index].paramCount) : 0;
}

// ------------------------------------------------------------- the machine

Vm::Vm(Host *host) : host_(host)
{
    clock_.start();
    clock0_.start();
    bootstrap();
}

Vm::~Vm()
{
    // Objects may hold each other; what the machine made goes with it.
    builtins_ = nullptr;
    root = nullptr;
    state.clear();
    // Each script global carries one count taken by hand in loadAbc, outside any Ref, and it is
    // given back here.
    for (auto &abc : abcs_)
        for (Object *g : abc->scriptGlobals)
            release(g);
    abcs_.clear();
    for (auto &c : classes_) {
        // Emptying each class's slots, properties, prototype and initializer lets the objects they
        // point to go before the class objects themselves are dropped.
        c->slotValues.clear();
        c->dyn.reset();
        c->prototype = nullptr;
        c->init = nullptr;
    }
    classes_.clear();
}

Ns Vm::intern(Namespace::Kind kind, const QString &uri)
{
    // The builtin namespace of the core classes is taken as public.
    if (kind == Namespace::Public && uri == QLatin1String("http://adobe.com/AS3/2006/builtin") && publicNs_)
        return publicNs_;
    // Namespaces are shared per kind and URI under a "kind:uri" key, with ids starting at 1 in
    // creation order. The publicNs_ check above matters during bootstrap, when the first call is
    // the one that creates publicNs_.
    const QString key = QString::number(int(kind)) + QLatin1Char(':') + uri;
    auto it = namespaces_.constFind(key);
    if (it != namespaces_.constEnd())
        return it.value();
    auto *ns = new Namespace{kind, uri, int(namespaces_.size()) + 1};
    namespaces_.insert(key, ns);
    privates_.emplace_back(ns);
    return ns;
}

Ns Vm::privateNamespace(const QString &uri)
{
    // Private namespaces are never shared. Each call makes a fresh one with a negative id, -(n+1)
    // when privates_ already holds n, so two privates with the same URI stay distinct.
    auto *ns = new Namespace{Namespace::Private, uri, -int(privates_.size()) - 1};
    privates_.emplace_back(ns);
    return ns;
}

Traits *Vm::newTraits(Class *cls, const QString &display, Traits *base)
{
    traits_.push_back(std::make_unique<Traits>());
    Traits *t = traits_.back().get();
    t->cls = cls;
    t->displayName = display;
    t->base = base;
    // A derived table starts as a copy of its base's bindings, slot definitions and dynamic flag,
    // so later changes to the base are not seen by it.
    if (base) {
        t->bindings = base->bindings;
        t->slotDefs = base->slotDefs;
        t->dynamic = base->dynamic;
    }
    return t;
}

void Vm::registerClass(Class *c)
{
    classes_.emplace_back(c);
}

void Vm::defineGlobal(const QString &qualified, const Value &v)
{
    builtins_->dynamicProps().set(qualified, v, false);
}

Class *Vm::classByName(const QString &qualified)
{
    const Value v = definitionValue(qualified);
    return v.as<Class>();
}

Value Vm::definitionValue(const QString &qualified)
{
    if (const Value *v = builtins_->ownDynamic(qualified))
        return *v;
    auto it = scriptDefs_.constFind(qualified);
    // A script definition first runs its defining script, so the slot read below holds the
    // initialized value.
    if (it != scriptDefs_.constEnd()) {
        Object *g = it.value().first;
        for (auto &abc : abcs_)
            for (size_t i = 0; i < abc->scriptGlobals.size(); ++i)
                if (abc->scriptGlobals[i] == g)
                    ensureScript(*abc, i);
        // "flash.display::Sprite" splits into namespace "flash.display" and local "Sprite"; a name
        // without "::" is looked up in the public namespace with an empty URI.
        const qsizetype sep = qualified.lastIndexOf(QLatin1String("::"));
        Name n;
        n.local = sep < 0 ? qualified : qualified.mid(sep + 2);
        n.ns = intern(Namespace::Public, sep < 0 ? QString() : qualified.left(sep));
        // Only slot and const bindings yield a value; an accessor, a method or a slot outside the
        // global's values gives undefined.
        if (const Binding *b = g->traits->find(n))
            if (b->kind == Binding::Slot || b->kind == Binding::Const)
                return b->slot < g->slotValues.size() ? g->slotValues[b->slot] : Value();
        return Value();
    }
    if (Installer install = findInstaller(qualified, swfVersion)) {
        install(*this);
        if (const Value *v = builtins_->ownDynamic(qualified))
            return *v;
    }
    return Value();
}

// Returns the object that holds the definition, either a script global or the builtins, rather
// than the value, loading scripts or installers as needed.
Object *Vm::findDefinition(const Name &n)
{
    auto tryKey = [&](const QString &key) -> Object * {
        auto it = scriptDefs_.constFind(key);
        if (it != scriptDefs_.constEnd()) {
            Object *g = it.value().first;
            for (auto &abc : abcs_)
                if (size_t(it.value().second) < abc->scriptGlobals.size() && abc->scriptGlobals[size_t(it.value().second)] == g) {
                    ensureScript(*abc, size_t(it.value().second));
                    break;
                }
            return g;
        }
        if (builtins_->ownDynamic(key))
            return builtins_.get();
        if (Installer install = findInstaller(key, swfVersion)) {
            install(*this);
            if (builtins_->ownDynamic(key))
                return builtins_.get();
        }
        return nullptr;
    };
    // Wildcard names and attribute names never resolve to a global definition.
    if (n.anyLocal || n.attr)
        return nullptr;
    Object *found = nullptr;
    if (n.ns) {
        found = n.ns->kind == Namespace::Private ? nullptr : tryKey(GlobalObject::key(n.ns, n.local));
    } else if (n.set) {
        for (Ns ns : *n.set)
            if (ns->kind != Namespace::Private)
                if ((found = tryKey(GlobalObject::key(ns, n.local))))
                    break;
    } else {
        found = tryKey(n.local);
    }
    // Only names whose namespaces include public reach the short-name fallback, whose table is
    // built once on first need.
    if (found || !n.hasPublic())
        return found;
    // Bytecode that names a runtime class without its package (hand-made
    // code) finds it by its local name.
    if (shortNames_.isEmpty())
        for (const QString &q : registeredNames())
            if (const qsizetype sep = q.lastIndexOf(QLatin1String("::"));
                sep > 0 && (q.startsWith(QLatin1String("flash.")) || q.startsWith(QLatin1String("__AS3__.vec"))))
                shortNames_.insert(q.mid(sep + 2), q);
    const QString q = shortNames_.value(n.local);
    if (q.isEmpty() || !tryKey(q))
        return nullptr;
    // Copying the value under its bare local name lets the next lookup of that name succeed
    // directly on the builtins.
    if (const Value *v = builtins_->ownDynamic(q))
        builtins_->dynamicProps().set(n.local, *v, false);
    return builtins_.get();
}

// ---------------------------------------------------------------- making

Ref<Object> Vm::newObject()
{
    // Before objectClass exists, during early bootstrap, objects get no traits and no prototype.
    Ref<Object> o = make<Object>(objectClass ? objectClass->instanceTraits : nullptr);
    if (objectClass)
        o->proto = objectClass->prototype;
    return o;
}

Ref<ArrayObject> Vm::newArray(std::vector<Value> items)
{
    Ref<ArrayObject> a = make<ArrayObject>();
    a->traits = arrayClass->instanceTraits;
    a->proto = arrayClass->prototype;
    a->length = uint32_t(items.size());
    a->items = std::move(items);
    return a;
}

Ref<FunctionObject> Vm::newFunction(Ref<MethodDef> m)
{
    Ref<FunctionObject> f = make<FunctionObject>(functionClass->instanceTraits, std::move(m));
    f->proto = functionClass->prototype;
    return f;
}

Value Vm::nativeFunction(const QString &name, NativeFn fn, int length)
{
    return Value(newFunction(make<NativeMethod>(name, std::move(fn), length)));
}

Ref<Object> Vm::allocate(Class *cls)
{
    // A class may supply its own allocator. Either way, traits, prototype and slots with their
    // declared initial values are set afterwards.
    Ref<Object> o = cls->alloc ? cls->alloc(*this, cls) : make<Object>();
    o->traits = cls->instanceTraits;
    o->proto = cls->prototype;
    const auto &slotDefs = cls->instanceTraits->slotDefs;
    o->slotValues.resize(slotDefs.size());
    for (size_t i = 0; i < slotDefs.size(); ++i)
        o->slotValues[i] = slotDefs[i].initial;
    return o;
}

Value Vm::constructClass(Class *cls, Args args)
{
    if (cls->isInterface || cls == classClass || cls == voidClass)
        throwError(QStringLiteral("TypeError"), 1115, {cls->name + QLatin1Char('$')});
    // Classes that build their instances themselves (XML, QName...).
    if (cls->constructFn)
        return cls->constructFn(*this, cls, args);
    Ref<Object> o = allocate(cls);
    if (cls->init)
        cls->init->invoke(*this, Value(o), args);
    return Value(o);
}

// ---------------------------------------------------------------- errors

QString Vm::errorMessage(int id, const QStringList &args)
{
    // Placeholders %1 to %6 are filled in order, and any without an argument are removed. A text
    // "a %1 b %2" with the single argument "x" yields "Error #id: a x b ".
    QString text = errorText(id);
    for (int i = 0; i < args.size(); ++i)
        text.replace(QLatin1Char('%') + QString::number(i + 1), args[i]);
    // Missing arguments print as nothing.
    for (int i = args.size(); i < 6; ++i)
        text.remove(QLatin1Char('%') + QString::number(i + 1));
    return QStringLiteral("Error #%1: %2").arg(id).arg(text);
}

Value Vm::makeError(const QString &cls, int id, const QStringList &args)
{
    // The class is looked up as given, then under flash.errors, then falls back to Error; the
    // message and the id are its two constructor arguments.
    Class *c = classByName(cls);
    if (!c)
        c = classByName(QStringLiteral("flash.errors::") + cls);
    if (!c)
        c = errorClass;
    Value argv[2] = {Value(errorMessage(id, args)), Value(id)};
    return constructClass(c, Args(argv, 2));
}

void Vm::throwError(const QString &cls, int id, const QStringList &args)
{
    throw ScriptError{makeError(cls, id, args)};
}

void Vm::throwNullAccess(const Value &v, const Name *)
{
    // An undefined value raises 1010; throwError never returns, so the second call is reached only
    // for other values.
    if (v.isUndefined())
        throwError(QStringLiteral("TypeError"), 1010);
    throwError(QStringLiteral("TypeError"), 1009);
}

void Vm::trace(const QString &line)
{
    if (host_)
        host_->trace(line);
}

void Vm::reportUncaught(const Value &error)
{
    QString text;
    try {
        // An error object's own toString builds the text; if that throws a script error, the plain
        // text "Error" is traced instead.
        if (auto *e = error.as<ErrorObject>()) {
            text = toString(callMethod(error, QStringLiteral("toString")));
            (void)e;
        } else {
            text = toString(error);
        }
    } catch (const ScriptError &) {
        text = QStringLiteral("Error");
    }
    trace(text);
}

Vm::CallGuard::CallGuard(Vm &v) : vm(v)
{
    // The first guard records a local's address as the base of the native stack, and later guards
    // measure their distance from it. A depth above 3000, or more than 3 << 20 = 3145728 bytes of
    // native stack, refuses the call.
    char here;
    if (vm.depth_ == 0)
        vm.stackBase_ = &here;
    ++vm.depth_;
    if (vm.depth_ > kMaxDepth || (vm.stackBase_ - &here) > kMaxStackBytes) {
        // The constructor throws, so no destructor will undo the increment; it is undone here
        // instead.
        --vm.depth_;
        // Room to build the error and run its handlers.
        vm.throwError(QStringLiteral("Error"), 1023);
    }
}

void Vm::checkTime()
{
    if (clock_.elapsed() > timeLimitMs)
        throw Halt();
}

void Vm::bootstrap()
{
    // The first intern creates the empty public namespace, and AS3 names share it.
    publicNs_ = intern(Namespace::Public, QString());
    as3Ns_ = publicNs_;
    publicSet_ = {publicNs_};
    // Object, Class and Function need each other: made by hand.
    Traits *objInst = newTraits(nullptr, QStringLiteral("Object"));
    objectClass = new Class(nullptr);
    registerClass(objectClass);
    objectClass->name = QStringLiteral("Object");
    objectClass->instanceTraits = objInst;
    objInst->cls = objectClass;
    objectClass->prototype = make<Object>(objInst);

    Traits *classInst = newTraits(nullptr, QStringLiteral("Class"), objInst);
    classClass = new Class(nullptr);
    registerClass(classClass);
    classClass->name = QStringLiteral("Class");
    classClass->base = objectClass;
    classClass->instanceTraits = classInst;
    classInst->cls = classClass;
    classClass->prototype = make<Object>(objInst);
    classClass->prototype->proto = objectClass->prototype;
    Binding &pb = classInst->bind(QStringLiteral("prototype"), publicNs_);
    pb.kind = Binding::Accessor;
    // Class objects get this accessor through class traits derived from classInst; a class without
    // a prototype reports null.
    pb.getter = make<NativeMethod>(QStringLiteral("Class/get prototype"), [](Vm &, const Value &self, Args) {
        auto *c = self.as<Class>();
        return c && c->prototype ? Value(c->prototype.get()) : Value::null();
    }, 0);

    Traits *fnInst = newTraits(nullptr, QStringLiteral("Function"), objInst);
    functionClass = new Class(nullptr);
    registerClass(functionClass);
    functionClass->name = QStringLiteral("Function");
    functionClass->base = objectClass;
    functionClass->instanceTraits = fnInst;
    fnInst->cls = functionClass;
    // Function.prototype is itself callable and returns undefined.
    functionClass->prototype = make<FunctionObject>(fnInst, make<NativeMethod>(QStringLiteral("Function/<anonymous>"), [](Vm &, const Value &, Args) { return Value(); }, 0));
    functionClass->prototype->proto = objectClass->prototype;

    for (Class *c : {objectClass, classClass, functionClass}) {
        c->traits = newTraits(classClass, c->name + QLatin1Char('$'), classInst);
        c->proto = classClass->prototype;
        c->prototype->dynamicProps().set(QStringLiteral("constructor"), Value(c), false);
    }
    builtins_ = make<GlobalObject>(newTraits(objectClass, QStringLiteral("global")));
    builtins_->proto = objectClass->prototype;
    for (Class *c : {objectClass, classClass, functionClass})
        defineGlobal(c->name, Value(c));
    // The core installer runs once the three hand-made classes are global. The listed definitions
    // are then resolved eagerly, each through definitionValue and its installer.
    if (Installer core = findInstaller(QStringLiteral("$object")))
        core(*this);
    for (const char *name : {"Namespace", "QName", "Boolean", "Number", "int", "uint", "String", "Array", "Error",
                             "__AS3__.vec::Vector", "Date", "RegExp", "XML", "XMLList", "Math", "trace"})
        definitionValue(QLatin1String(name));
}

// --------------------------------------------------------------- scripts

bool Vm::loadAbc(QByteArrayView data, QString *error, bool run)
{
    auto abc = std::make_shared<AbcFile>();
    if (!parseAbc(*this, data, *abc, error))
        return false;
    abcs_.push_back(abc);
    for (size_t i = 0; i < abc->scripts.size(); ++i) {
        // Each script gets a dynamic global with its own traits. The global is retained by hand
        // and kept raw in scriptGlobals, and the destructor gives the count back.
        Traits *t = newTraits(objectClass, QStringLiteral("global"));
        t->dynamic = true;
        Ref<Object> g = make<Object>(t);
        g->proto = objectClass->prototype;
        retain(g.get());
        abc->scriptGlobals[i] = g.get();
        for (const AbcTrait &tr : abc->scripts[i].traits) {
            const AbcMultiname &m = abc->multinames[tr.name];
            if (m.ns && m.ns->kind != Namespace::Private) {
                const QString key = GlobalObject::key(m.ns, m.name);
                // When two scripts define the same public name, the one loaded first keeps it.
                if (!scriptDefs_.contains(key))
                    scriptDefs_.insert(key, {g.get(), int(i)});
            }
        }
    }
    // Globals get their traits first, so scripts can see each other's.
    for (size_t i = 0; i < abc->scripts.size(); ++i) {
        Object *g = abc->scriptGlobals[i];
        auto scope = make<Scope>();
        scope->object = Value(g);
        applyTraits(abc, abc->scripts[i].traits, g->traits, g, scope, nullptr, false);
    }
    // Only the last script runs now; the others run when one of their definitions is first needed.
    if (run && !abc->scripts.empty())
        ensureScript(*abc, abc->scripts.size() - 1);
    return true;
}

void Vm::runLoadedScripts()
{
    // Iterates over a copy, since running a script may load further ABC files and grow abcs_
    // during the loop.
    const auto all = abcs_;
    for (const auto &abc : all)
        if (!abc->scripts.empty())
            ensureScript(*abc, abc->scripts.size() - 1);
}

void Vm::ensureScript(AbcFile &abc, size_t index)
{
    // The state is 0 before the initializer runs, 1 while it runs and 2 once it finishes. Marking
    // 1 first makes a reentrant request for the same script, such as one through a circular
    // definition, return at once. If the initializer throws, the state stays 1 and it is not
    // retried.
    if (index >= abc.scripts.size() || abc.scriptState[index] != 0)
        return;
    abc.scriptState[index] = 1;
    std::shared_ptr<AbcFile> owner;
    // The shared_ptr found here keeps the file alive inside the method; a file that is not among
    // abcs_ is not run.
    for (auto &a : abcs_)
        if (a.get() == &abc)
            owner = a;
    if (!owner)
        return;
    Object *g = abc.scriptGlobals[index];
    auto m = make<AbcMethod>(owner, abc.scripts[index].init, nullptr);
    m->global = g;
    m->name = QStringLiteral("global$init");
    m->invoke(*this, Value(g), Args());
    abc.scriptState[index] = 2;
}

} // namespace orv::flash::avm2
