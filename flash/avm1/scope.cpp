// Variables, paths and the scope chain; running blocks and function bodies.
#include "flash/avm1/activation.h"
#include "flash/player.h"

namespace orv::flash::avm1 {

namespace {

// Any '/', ':' or '.' makes the name a path.
bool isPath(const QString &name)
{
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char(':') || c == QLatin1Char('.'))
            return true;
    return false;
}

} // namespace

bool Activation::lookup(const QString &name, Value *out, ObjectPtr *owner)
{
    for (Scope *s = scope.get(); s; s = s->parent.get()) {
        if (!s->object)
            continue;
        // The first scope, innermost first, whose object has the name wins. The value is read with
        // that object as the receiver, so a getter sees it as this.
        if (in.has(s->object, name)) {
            bool found = false;
            *out = in.lookupIn(s->object, name, Value(s->object), &found);
            if (owner)
                *owner = s->object;
            return true;
        }
    }
    return false;
}

Value Activation::getVariable(const QString &name)
{
    if (name.isEmpty())
        return {};
    // Names the machine knows before the scope chain.
    const QString k = in.key(name);
    // In a function with registers, this, arguments and super have names
    // only when neither loaded into a register nor left out.
    const uint16_t flags = isFunction && callee && callee->script && callee->script->isFunction2 ? callee->script->flags : 0;
    if (k == QLatin1String("this")) {
        // With either this flag set, the name this gives the base clip, or undefined when there is
        // none, instead of thisValue.
        if (flags & 0x0003)
            return baseClip ? Value(baseClip) : Value();
        return thisValue;
    }
    if (isFunction && k == QLatin1String("arguments")) {
        // When the arguments object was not made, the name falls through to the scope chain like
        // any variable.
        if (flags & 0x000C)
            return {};
        if (arguments)
            return Value(arguments);
    }
    if (isFunction && k == QLatin1String("super")) {
        if (flags & 0x0030)
            return {};
        return Value(superObject());
    }
    if (isPath(name)) {
        bool ok = false;
        const Value v = resolveValuePath(name, &ok);
        if (ok)
            return v;
        // A name with dots may still be a plain variable.
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(':')))
            return {};
    }
    Value v;
    if (lookup(name, &v, nullptr))
        return v;
    // _global is found by name only from version 6, and only when no scope object has a variable
    // of that name.
    if (k == QLatin1String("_global") && version >= 6)
        return Value(in.global());
    return {};
}

void Activation::setVariable(const QString &name, const Value &v)
{
    if (name.isEmpty())
        return;
    // A name with ':' or '.' is set through its owner. When no owner resolves, nothing is set. A
    // name with only '/' goes on as a plain variable.
    const qsizetype sep = std::max(name.lastIndexOf(QLatin1Char(':')), name.lastIndexOf(QLatin1Char('.')));
    if (sep >= 0) {
        ObjectPtr owner;
        QString var;
        if (splitPath(name, &owner, &var))
            in.set(owner, var, v);
        return;
    }
    for (Scope *s = scope.get(); s; s = s->parent.get()) {
        if (!s->object)
            continue;
        // A timeline scope takes the variable even when it lacks it. With and local scopes take it
        // only when they already have it, so a new variable lands on the timeline rather than the
        // global object.
        if (s->kind == Scope::Target || in.has(s->object, name)) {
            in.set(s->object, name, v);
            return;
        }
    }
    // When no scope took it, as in a chain with no timeline scope, the innermost scope object gets
    // it.
    if (scope && scope->object)
        in.set(scope->object, name, v);
}

// The innermost function activation or timeline object, or the innermost scope object when the
// chain has neither.
ObjectPtr Activation::localScopeObject() const
{
    for (Scope *s = scope.get(); s; s = s->parent.get())
        if (s->kind == Scope::Local || s->kind == Scope::Target)
            return s->object;
    return scope ? scope->object : nullptr;
}

void Activation::defineLocal(const QString &name, const Value &v)
{
    // A with-object that has the name itself takes it; otherwise the local
    // scope.
    for (Scope *s = scope.get(); s; s = s->parent.get()) {
        // The first non-with scope takes the name whether or not it has it.
        if (s->kind != Scope::With) {
            in.set(s->object, name, v);
            return;
        }
        if (s->object && in.hasOwn(s->object, name)) {
            in.set(s->object, name, v);
            return;
        }
    }
}

void Activation::setTarget(const ObjectPtr &t)
{
    // The timeline scope follows the target; an unknown target leaves
    // variables with the root and names no properties, while timeline
    // actions (goto, call) act on the root.
    ObjectPtr timeline = t && t->display ? t : in.player().root().object();
    target = t;
    lostTarget = !(t && t->display);
    // Scopes may be shared with functions defined earlier, because defineFunction keeps the chain.
    // So the timeline scope and the scopes inside it are copied rather than changed. For a chain
    // With(w), then Target, then Global, the copy is a new Target over the same Global, with a new
    // With(w) on top. A chain with no timeline scope keeps its scopes, though target and
    // lostTarget still change.
    std::vector<ScopePtr> above;
    for (ScopePtr s = scope; s; s = s->parent) {
        if (s->kind == Scope::Target) {
            ScopePtr rebuilt = std::make_shared<Scope>(Scope::Target, timeline, s->parent);
            for (auto it = above.rbegin(); it != above.rend(); ++it)
                rebuilt = std::make_shared<Scope>((*it)->kind, (*it)->object, rebuilt);
            scope = rebuilt;
            return;
        }
        above.push_back(s);
    }
}

// An object gives its display object (null for a non-display object), "" gives the current target,
// and any other text is resolved as a path.
DisplayObject *Activation::targetOf(const Value &v)
{
    if (v.type == Value::Obj)
        return v.o->display;
    const QString s = in.toString(v);
    if (s.isEmpty())
        return targetDisplay();
    return resolvePath(s);
}

DisplayObject *Activation::resolvePath(const QString &path)
{
    // Paths resolve from the current target, or from the root when there is none.
    DisplayObject *from = targetDisplay() ? targetDisplay() : &in.player().root();
    return in.resolveTarget(path, from);
}


bool Activation::splitPath(const QString &path, ObjectPtr *owner, QString *var)
{
    // The split is at the last ':' or '.': "a.b:c" gives object path "a.b" and variable "c". Each
    // scope object is tried as the starting point, innermost first.
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char(':')), path.lastIndexOf(QLatin1Char('.')));
    if (sep < 0)
        return false;
    const QString objectPath = path.left(sep);
    *var = path.mid(sep + 1);
    for (Scope *s = scope.get(); s; s = s->parent.get()) {
        if (!s->object)
            continue;
        if (ObjectPtr o = in.resolvePath(s->object, objectPath, thisValue)) {
            *owner = o;
            return true;
        }
    }
    return false;
}

Value Activation::resolveValuePath(const QString &path, bool *ok)
{
    *ok = false;
    // When an object is found but lacks the variable, outer scopes are tried too. When none has
    // it, the result is still ok, with undefined.
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char(':')), path.lastIndexOf(QLatin1Char('.')));
    if (sep >= 0) {
        const QString objectPath = path.left(sep);
        const QString var = path.mid(sep + 1);
        for (Scope *s = scope.get(); s; s = s->parent.get()) {
            if (!s->object)
                continue;
            if (ObjectPtr o = in.resolvePath(s->object, objectPath, thisValue))
                if (in.has(o, var)) {
                    *ok = true;
                    return in.get(o, var);
                }
        }
        *ok = true;
        return {};
    }
    // A path with only slashes names an object, so "/a/b" gives the object of clip b.
    if (path.contains(QLatin1Char('/'))) {
        for (Scope *s = scope.get(); s; s = s->parent.get()) {
            if (!s->object)
                continue;
            if (ObjectPtr o = in.resolvePath(s->object, path, thisValue)) {
                *ok = true;
                return Value(o);
            }
        }
        *ok = true;
        return {};
    }
    // A plain name is left to the caller with ok false.
    return {};
}

ObjectPtr Activation::superObject()
{
    // The super object has no prototype. It records this and the activation's depth, and superBase
    // climbs that many prototypes from this.
    ObjectPtr s = in.newObject(nullptr);
    s->kind = Kind::Super;
    s->superThis = thisValue;
    s->superDepth = depth;
    return s;
}

ObjectPtr Interpreter::superBase(const Object &super)
{
    // A method of the object itself has no class above it.
    if (super.superDepth <= 0 || super.superThis.type != Value::Obj)
        return nullptr;
    // With depth 1 and this = obj, base is obj.__proto__. Member lookups through super then start
    // at base->proto, the prototype one level higher.
    ObjectPtr base = super.superThis.o;
    for (int i = 0; i < super.superDepth && base; ++i)
        base = base->proto;
    return base;
}

ObjectPtr Activation::defineFunction(QByteArrayView code, qsizetype bodyStart, qsizetype bodySize, const QString &name,
                                     const QStringList &params, const std::vector<uint8_t> &regs, bool isFunction2,
                                     uint8_t registerCount, uint16_t flags)
{
    auto sf = std::make_shared<ScriptFunction>();
    // The body is copied into its own buffer, which owner keeps alive, so code stays valid while
    // the function lives.
    auto body = std::make_shared<QByteArray>(code.sliced(bodyStart, bodySize).toByteArray());
    sf->owner = body;
    sf->code = QByteArrayView(*body);
    sf->name = name;
    sf->params = params;
    sf->paramRegisters = regs;
    sf->isFunction2 = isFunction2;
    sf->registerCount = registerCount;
    sf->flags = flags;
    // The function keeps the current scope chain, constant pool, version and base clip, which
    // runFunction restores at each call.
    sf->scope = scope;
    sf->constants = constants;
    sf->version = version;
    sf->baseClip = baseClip;
    ObjectPtr fn = in.newObject(in.functionProto());
    fn->kind = Kind::Function;
    fn->script = sf;
    // Each function gets a fresh prototype whose hidden constructor points back at it.
    ObjectPtr proto = in.newObject();
    in.define(proto, QStringLiteral("constructor"), Value(fn), Attr::DontEnum);
    in.define(fn, QStringLiteral("prototype"), Value(proto), 0);
    return fn;
}

// Resolves the object a target path names, starting at `start`: segments
// split by "/", ":" and "." (not after a "/"), ".." for the parent.
ObjectPtr Interpreter::resolvePath(const ObjectPtr &start, QStringView path, const Value &thisValue)
{
    Interpreter &in = *this;
    // An empty path names the start object itself.
    if (path.isEmpty())
        return start;
    ObjectPtr object = start;
    bool slash = false;
    // A leading '/' starts at the root and turns on slash mode, where '.' no longer separates
    // segments.
    if (path.startsWith(QLatin1Char('/'))) {
        object = in.player().root().object();
        path = path.mid(1);
        slash = true;
    }
    while (!path.isEmpty()) {
        // Colons are skipped, so "a::b" and a trailing ':' still resolve.
        while (path.startsWith(QLatin1Char(':')))
            path = path.mid(1);
        if (path.isEmpty())
            break;
        Value v;
        // ".." goes to the display parent; a non-display object or the root makes the whole path
        // fail.
        if (path.startsWith(QLatin1String(".."))) {
            path = path.mid(2);
            if (path.startsWith(QLatin1Char('/'))) {
                slash = true;
                path = path.mid(1);
            }
            DisplayObject *d = object->display;
            if (!d || !d->parent)
                return nullptr;
            v = Value(d->parent->object());
        } else {
            qsizetype pos = 0;
            for (; pos < path.size(); ++pos) {
                const QChar c = path[pos];
                // "a.b" splits into a and b, but in "a/b.c" the slash turns on slash mode, so
                // "b.c" is one name.
                if (c == QLatin1Char(':') || (c == QLatin1Char('.') && !slash))
                    break;
                if (c == QLatin1Char('/')) {
                    slash = true;
                    break;
                }
            }
            const QString ident = path.left(pos).toString();
            path = pos < path.size() ? path.mid(pos + 1) : QStringView();
            const QString k = in.key(ident);
            // Children by name come before variables here.
            DisplayObject *child = nullptr;
            if (object->display)
                if (Clip *c = object->display->asClip())
                    child = c->childByName(ident, in.caseSensitive());
            if (child)
                v = Value(child->object());
            else if (k == QLatin1String("this"))
                v = thisValue;
            else if (k == QLatin1String("_global"))
                v = Value(in.global());
            else
                v = in.get(object, ident);
        }
        // Any segment that is not an object fails the whole path.
        if (v.type != Value::Obj)
            return nullptr;
        object = v.o;
    }
    return object;
}


// ------------------------------------------------------------------ running

void Interpreter::runActions(Clip *target, QByteArrayView code)
{
    // Each block runs in a fresh activation with the clip's timeline over the global object. The
    // caller's activation is saved and put back afterwards.
    if (!target || code.isEmpty())
        return;
    Activation act(*this);
    act.parent = current_;
    act.version = version_;
    act.baseClip = target->object();
    act.target = act.baseClip;
    act.thisValue = Value(act.baseClip);
    act.scope = std::make_shared<Scope>(Scope::Target, act.baseClip, std::make_shared<Scope>(Scope::Global, global_, nullptr));
    Activation *saved = current_;
    current_ = &act;
    try {
        act.run(code, 0, code.size());
    } catch (const Thrown &t) {
        // An exception nobody caught ends this block alone.
        player_.trace(QStringLiteral("Warning: Uncaught exception, ") + toString(t.value));
    } catch (const Abort &) {
        // current_ is restored before rethrowing, so outer blocks see their own activation again.
        current_ = saved;
        // Out of time: everything running stops; too deep: this block.
        if (saved && budget <= 0)
            throw;
        return;
    }
    current_ = saved;
}

Value Interpreter::runFunction(const ObjectPtr &fn, const Value &self, Args &args, int depth)
{
    const ScriptFunction &sf = *fn->script;
    Activation act(*this);
    act.parent = current_;
    act.version = sf.version;
    act.isFunction = true;
    act.isConstruct = args.construct;
    act.callee = fn;
    act.depth = depth;
    act.thisValue = self;
    act.constants = sf.constants;
    act.baseClip = sf.baseClip;
    // A base clip that is missing or not on the stage becomes the root. A removed clip that still
    // has a display object is kept.
    if (!act.baseClip || !act.baseClip->display || act.baseClip->display->removed)
        act.baseClip = act.baseClip && act.baseClip->display ? act.baseClip : player_.root().object();
    act.target = act.baseClip;
    ObjectPtr local = newObject(nullptr);
    // Locals live on a prototype-less object over the scope where the function was defined.
    act.scope = std::make_shared<Scope>(Scope::Local, local, sf.scope);
    const uint16_t f = sf.flags;
    // The arguments object is made unless a function with registers suppresses it (0x0008) without
    // also preloading it (0x0004). With both flags set, it is made, preloaded, then dropped at
    // 0x0008 below, so only the register holds it.
    const bool wantArguments = !sf.isFunction2 || !(f & 0x0008) || (f & 0x0004);
    if (wantArguments) {
        ObjectPtr a = newArray(args.v);
        define(a, QStringLiteral("callee"), Value(fn), Attr::DontEnum);
        define(a, QStringLiteral("caller"), current_ && current_->callee ? Value(current_->callee) : Value::null(), Attr::DontEnum);
        act.arguments = a;
    }
    if (sf.isFunction2) {
        act.ownRegisters.resize(sf.registerCount);
        // Preloading starts at register 1 in the order this, arguments, super, _root, _parent,
        // _global. Flags 0x0041 put this in r1 and the root in r2. Registers beyond registerCount
        // are counted but not written.
        size_t r = 1;
        auto preload = [&](const Value &v) {
            if (r < act.ownRegisters.size())
                act.ownRegisters[r] = v;
            ++r;
        };
        // A suppressed this or super keeps its register, empty; a missing
        // parent gives its register to what follows.
        if (f & 0x0001)
            preload((f & 0x0002) ? Value() : self);
        if (f & 0x0004)
            preload(act.arguments ? Value(act.arguments) : Value());
        if (f & 0x0010)
            preload((f & 0x0020) ? Value() : Value(act.superObject()));
        if (f & 0x0040)
            preload(Value(player_.root().object()));
        // _parent takes a register only when the base clip has a parent.
        if (f & 0x0080) {
            DisplayObject *d = act.baseDisplay();
            if (d && d->parent)
                preload(Value(d->parent->object()));
        }
        if (f & 0x0100)
            preload(Value(global_));
        if (f & 0x0008)
            act.arguments.reset();
        for (int i = 0; i < sf.params.size(); ++i) {
            const Value &a = args[size_t(i)];
            // Register 0 means the parameter is a local variable. A register past registerCount
            // drops the parameter.
            const uint8_t reg = i < int(sf.paramRegisters.size()) ? sf.paramRegisters[size_t(i)] : 0;
            if (reg && reg < act.ownRegisters.size())
                act.ownRegisters[reg] = a;
            else if (!reg)
                define(local, sf.params[i], a);
        }
    } else {
        for (int i = 0; i < sf.params.size(); ++i)
            define(local, sf.params[i], args[size_t(i)]);
    }
    Activation *saved = current_;
    current_ = &act;
    Activation::Completion c;
    try {
        c = act.run(sf.code, 0, sf.code.size());
    } catch (...) {
        // current_ is restored on any exception before it propagates.
        current_ = saved;
        throw;
    }
    current_ = saved;
    // Only a return completion gives a value; a body that runs off its end gives undefined.
    return c.kind == Activation::Completion::Return ? c.value : Value();
}

} // namespace orv::flash::avm1
