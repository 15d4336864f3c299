// The bytecode loop: one frame per call, its operand stack, registers and
// scope stack; exceptions go to the method's handlers.
#include "flash/avm2/builtins.h"
#include "flash/avm2/verify.h"

#include <cmath>

namespace orv::flash::avm2 {

namespace {

struct ScopeEntry {
    // object is the value pushed. with marks entries from pushwith, whose names are looked up
    // through hasProperty instead of through the object's traits.
    Value object;
    bool with = false;
};

inline uint32_t readU30(const uint8_t *code, size_t &pc)
{
    // Reads a variable-length unsigned integer, 7 bits per byte, low group first. A set high bit
    // means another byte follows, and at most 5 bytes are read. Bytes 0x81 0x01 give 1 | (1 << 7)
    // = 129.
    uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
        const uint8_t b = code[pc++];
        v |= uint32_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80))
            break;
    }
    return v;
}

inline int32_t readS24(const uint8_t *code, size_t &pc)
{
    // Reads a 3-byte little-endian offset and sign-extends bit 23: bytes FF FF FF give -1, and 10
    // 00 00 gives 16.
    uint32_t v = code[pc] | (uint32_t(code[pc + 1]) << 8) | (uint32_t(code[pc + 2]) << 16);
    pc += 3;
    return (v & 0x800000) ? int32_t(v | 0xFF000000u) : int32_t(v);
}

bool isScriptGlobal(Object *o)
{
    // A script's global object is recognised by its traits' display name. Name lookup also
    // searches such objects' dynamic properties, and other scope objects only through their
    // traits.
    return o && o->traits && o->traits->displayName == QLatin1String("global");
}

void resolveTypes(Vm &vm, const AbcFile &abc, AbcMethodInfo &mi)
{
    // Parameter and return types are resolved once per method info and cached through
    // typesResolved. A null parameter class means untyped, so no coercion happens at entry.
    mi.paramClasses.assign(mi.paramCount, nullptr);
    for (uint32_t i = 0; i < mi.paramCount; ++i)
        mi.paramClasses[i] = vm.resolveTypeName(abc, mi.paramTypes[i]);
    if (mi.returnType && mi.returnType < abc.multinames.size()) {
        const AbcMultiname &r = abc.multinames[mi.returnType];
        // A "void" return type in the empty-URI namespace sets returnsVoid, so returnvalue
        // discards its value. Any other return type is resolved to a class and returned values are
        // coerced to it.
        if (r.name == QLatin1String("void") && r.ns && r.ns->uri.isEmpty())
            mi.returnsVoid = true;
        else
            mi.returnClass = vm.resolveTypeName(abc, mi.returnType);
    }
    mi.typesResolved = true;
}

} // namespace

Value Vm::interpret(AbcMethod &m, const Value &selfIn, Args args)
{
    CallGuard guard(*this);
    AbcFile &abc = *m.abc;
    // A method index past the table, or a method with no body, raises VerifyError before any code
    // runs.
    if (m.index >= abc.methods.size())
        throwError(QStringLiteral("VerifyError"), 1027, {QString::number(m.index), QString::number(abc.methods.size())});
    AbcMethodInfo &mi = abc.methods[m.index];
    if (mi.body < 0)
        throwError(QStringLiteral("VerifyError"), 1079, {m.name});
    AbcBody &body = abc.bodies[size_t(mi.body)];
    // Each body is verified only on its first call. A body whose verification failed (verified <
    // 0) rethrows its stored error on every later call.
    if (!body.verified)
        verifyBody(*this, abc, body, mi, m.name + QStringLiteral("()"));
    if (body.verified < 0)
        throw ScriptError{body.verifyError};
    if (!mi.typesResolved)
        resolveTypes(*this, abc, mi);
    // A default XML namespace set by a method lasts while it runs.
    struct DxnsScope {
        Vm &vm;
        bool active;
        Value saved;
        // The destructor runs on every exit, exceptions included, so a method with SetDxns can
        // never leave its default XML namespace behind.
        ~DxnsScope()
        {
            if (active)
                vm.defaultXmlNamespace = saved;
        }
    } dxnsScope{*this, bool(mi.flags & AbcMethodInfo::SetDxns), defaultXmlNamespace};

    // Arguments: counted, converted to their types, defaults filled in.
    const uint32_t np = mi.paramCount;
    // Optional parameters are the trailing ones, so with 3 parameters and 1 optional, 2 are
    // required. The min keeps the count from going below zero when optionals outnumber parameters.
    const uint32_t required = np - uint32_t(std::min<size_t>(mi.optionals.size(), np));
    // Extra arguments are an error for class methods, and for functions
    // only when they declare typed parameters; other functions take them
    // as ECMAScript's do.
    bool extra = mi.flags & (AbcMethodInfo::NeedRest | AbcMethodInfo::NeedArguments | AbcMethodInfo::IgnoreRest);
    // m.owner is null for plain functions. Such a function accepts extra arguments only when none
    // of its parameters has a declared type.
    if (!extra && !m.owner) {
        extra = true;
        for (uint32_t t : mi.paramTypes)
            if (t)
                extra = false;
    }
    // With 3 parameters, 2 of them required: 1 argument raises ArgumentError 1063, and 4 arguments
    // raise unless extra is set.
    if (uint32_t(args.n) < required || (uint32_t(args.n) > np && !extra))
        throwError(QStringLiteral("ArgumentError"), 1063,
                   {m.name + QStringLiteral("()"), QString::number(required), QString::number(args.n)});
    // Register 0 holds this, registers 1..np the parameters, and np+1 the rest or arguments array.
    // The size is at least np+2 so that register exists even when localCount is smaller.
    std::vector<Value> locals(std::max<size_t>(body.localCount, size_t(np) + 2));
    // A function called with null or undefined this runs with its script's global object instead.
    locals[0] = selfIn.isNullish() && m.global ? Value(m.global) : selfIn;
    for (uint32_t i = 0; i < np; ++i) {
        Value v;
        if (i < uint32_t(args.n))
            v = args[int(i)];
        else {
            // i - required indexes the optionals because they cover the trailing parameters: with
            // 2 required, parameter 2 takes optionals[0].
            const auto &o = mi.optionals[i - required];
            v = abc.constant(o.index, o.kind, *this);
        }
        // Typed parameters are coerced on entry, so the body always sees values of the declared
        // class.
        locals[i + 1] = mi.paramClasses[i] ? coerce(v, mi.paramClasses[i]) : v;
    }
    if (mi.flags & AbcMethodInfo::NeedRest) {
        std::vector<Value> rest;
        // The rest array holds only arguments past the declared parameters.
        for (int i = int(np); i < args.n; ++i)
            rest.push_back(args[i]);
        locals[np + 1] = Value(newArray(std::move(rest)));
    } else if (mi.flags & AbcMethodInfo::NeedArguments) {
        // The arguments array holds all arguments, declared ones included, plus a non-enumerated
        // callee property wrapping this method in a new function object.
        Ref<ArrayObject> a = newArray(std::vector<Value>(args.begin(), args.end()));
        a->dynamicProps().set(QStringLiteral("callee"), Value(newFunction(Ref<MethodDef>(&m))), false);
        locals[np + 1] = Value(a);
    }

    const auto *code = reinterpret_cast<const uint8_t *>(body.code.constData());
    const size_t codeLen = size_t(body.code.size());
    std::vector<Value> stack;
    stack.reserve(body.maxStack + 2);
    std::vector<ScopeEntry> scope;
    scope.reserve(body.maxScope + 1);
    // captured caches the Scope chain built from the scope stack, and size_t(-1) means none yet.
    // The cache is reused only while the stack depth still equals capturedDepth.
    Ref<Scope> captured;
    size_t capturedDepth = size_t(-1);
    // opStart is where the current instruction began. lookupswitch offsets count from it, and the
    // exception handler search matches ranges against it; ordinary branches count from pc after
    // their operand.
    size_t pc = 0, opStart = 0;

    auto underflow = [&]() { throwError(QStringLiteral("VerifyError"), 1024); };
    auto pop = [&]() -> Value {
        if (stack.empty())
            underflow();
        Value v = std::move(stack.back());
        stack.pop_back();
        return v;
    };
    auto top = [&]() -> Value & {
        if (stack.empty())
            underflow();
        return stack.back();
    };
    auto push = [&](Value v) {
        // The stack may grow to maxStack + 1024 before VerifyError 1023 is raised.
        if (stack.size() > body.maxStack + 1024)
            throwError(QStringLiteral("VerifyError"), 1023);
        stack.push_back(std::move(v));
    };
    auto local = [&](uint32_t i) -> Value & {
        // Register indexes are checked on every access. An index past the allocated registers
        // raises VerifyError 1025 rather than growing the frame.
        if (i >= locals.size())
            throwError(QStringLiteral("VerifyError"), 1025, {QString::number(i)});
        return locals[i];
    };
    auto capture = [&]() -> Ref<Scope> {
        // Scope nodes are linked onto m.scope in stack order, so the last entry pushed becomes the
        // innermost. newfunction and newclass call this, so closures and classes see the scope
        // stack as it stands at creation.
        if (capturedDepth == scope.size() && captured)
            return captured;
        Ref<Scope> s = m.scope;
        for (const ScopeEntry &e : scope) {
            auto n = make<Scope>();
            n->outer = s;
            n->object = e.object;
            n->with = e.with;
            s = n;
        }
        captured = s;
        capturedDepth = scope.size();
        return s;
    };
    // A multiname, its runtime parts popped from the stack. A runtime name
    // is left as its value until the object it applies to is known.
    auto readName = [&](uint32_t idx, Name &n) {
        // The runtime name sits on top of the stack and is popped before the runtime namespace
        // below it. Callers must therefore read names before popping the target object.
        const AbcMultiname &mn = abc.multinames[idx];
        n.attr = mn.attr;
        if (mn.rtName) {
            n.key = pop();
            n.hasKey = true;
            // A QName value supplies both the local name and the namespace, so the name is
            // complete and the key is dropped. anyUri matches any namespace.
            if (auto *q = n.key.as<QNameObject>()) {
                n.local = q->local;
                n.anyLocal = q->anyLocal;
                if (q->anyUri)
                    n.anyNs = true;
                else
                    n.ns = intern(Namespace::Public, q->uri);
                n.hasKey = false;
                n.key = Value();
                return;
            }
        } else {
            n.local = mn.name;
            n.anyLocal = mn.anyName;
        }
        if (mn.rtNs) {
            const Value nsv = pop();
            if (auto *no = nsv.as<NamespaceObject>())
                n.ns = no->ns;
            else
                n.ns = intern(Namespace::Public, toString(nsv));
        } else if (mn.ns) {
            n.ns = mn.ns;
        } else if (mn.set) {
            n.set = &abc.nsSets[mn.set];
        } else if (!mn.rtName) {
            n.anyNs = true;
        }
        // This also makes a runtime-name multiname with no namespace, set or runtime namespace
        // match any namespace, which the branch above skips for runtime names.
        if (!mn.ns && !mn.set && !mn.rtNs)
            n.anyNs = true;
    };
    auto finishName = [&](Name &n, const Value &obj) {
        // A runtime key becomes a local name only once the target is known. Integers print in
        // decimal (3 becomes "3") and other values go through toString, but object keys on objects
        // that key by object (objectKeys) stay as values.
        if (!n.hasKey || !n.local.isEmpty())
            return;
        const Value &k = n.key;
        if (k.isInt())
            n.local = QString::number(k.asInt());
        else if (k.isObject() && obj.isObject() && obj.asObject()->objectKeys())
            return;
        else
            n.local = toString(k);
    };
    auto indexOf = [](const Name &n, uint32_t *out) {
        // This is the fast path for array-like access. It accepts a non-negative int, or a whole
        // double below 4294967295 (5.0 gives 5); 5.5, -1 and strings fall through to named lookup.
        if (!n.hasKey)
            return false;
        if (n.key.isInt()) {
            if (n.key.asInt() < 0)
                return false;
            *out = uint32_t(n.key.asInt());
            return true;
        }
        if (n.key.isNumber()) {
            const double d = n.key.asNumber();
            if (d >= 0 && d < 4294967295.0 && d == std::trunc(d)) {
                *out = uint32_t(d);
                return true;
            }
        }
        return false;
    };
    auto findProperty = [&](uint32_t idx, Name &n, bool strict) -> Value {
        const AbcMultiname &mn = abc.multinames[idx];
        // Search order is this frame's scope stack innermost first, then the captured outer chain
        // innermost first, then the per-multiname cache, then the global definition table. Only
        // names with no runtime parts are cached, since runtime parts can differ on each
        // execution.
        const bool plain = !mn.rtName && !mn.rtNs;
        for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
            Object *o = it->object.asObject();
            if (!o)
                continue;
            // A with entry matches through hasProperty. Any other entry matches through its
            // traits, and a script global also through its dynamic properties.
            if (it->with ? hasProperty(it->object, n) : (o->traits && o->traits->find(n)) || (isScriptGlobal(o) && o->hasDynamic(*this, n)))
                return it->object;
        }
        for (Scope *s = m.scope.get(); s; s = s->outer.get()) {
            Object *o = s->object.asObject();
            if (!o)
                continue;
            if (s->with ? hasProperty(s->object, n) : (o->traits && o->traits->find(n)) || (isScriptGlobal(o) && o->hasDynamic(*this, n)))
                return s->object;
        }
        if (plain && idx < abc.definitionCache.size() && abc.definitionCache[idx])
            return Value(abc.definitionCache[idx]);
        if (Object *holder = findDefinition(n)) {
            if (plain) {
                if (abc.definitionCache.size() < abc.multinames.size())
                    abc.definitionCache.resize(abc.multinames.size(), nullptr);
                abc.definitionCache[idx] = holder;
            }
            return Value(holder);
        }
        // Strict lookups (findpropstrict, getlex) raise ReferenceError 1065 when nothing holds the
        // name. Setting the AVM2_DEBUG environment variable first logs the name and the namespaces
        // searched.
        if (strict) {
            if (qEnvironmentVariableIsSet("AVM2_DEBUG")) {
                QStringList l;
                if (n.ns)
                    l << QString::number(n.ns->kind) + QLatin1Char(':') + n.ns->uri;
                if (n.set)
                    for (Ns x : *n.set)
                        l << QString::number(x->kind) + QLatin1Char(':') + x->uri;
                qWarning("not found %s in %s", qPrintable(n.local), qPrintable(l.join(QLatin1Char(','))));
            }
            throwError(QStringLiteral("ReferenceError"), 1065, {n.local});
        }
        // Non-strict lookups fall back to the script global, or else to the builtin global or the
        // first scope stack entry.
        if (m.global)
            return Value(m.global);
        return scope.empty() ? Value(builtinGlobal()) : scope.front().object;
    };
    auto argsOnStack = [&](uint32_t argc) -> Args {
        if (argc > stack.size())
            underflow();
        // The Args view points into the stack itself, so it must be used before anything is pushed
        // or dropped. Callers copy the receiver, call, and only then call dropArgs.
        return Args(stack.data() + stack.size() - argc, int(argc));
    };
    // dropArgs does no check of its own; every caller has already made sure the stack holds that
    // many values.
    auto dropArgs = [&](uint32_t argc) { stack.resize(stack.size() - argc); };
    auto numeric = [&](const Value &v) -> double { return v.isNumeric() ? v.asNumber() : toNumber(v); };
    auto slotOf = [&](const Value &obj, uint32_t slot) -> Value & {
        Object *o = obj.asObject();
        if (!o)
            throwNullAccess(obj);
        if (slot == 0 || slot > o->slotValues.size())
            throwError(QStringLiteral("VerifyError"), 1026, {QString::number(slot), QString::number(o->slotValues.size())});
        // Slots are numbered from 1. Slot 0 or one past the end raises VerifyError 1026, and a
        // null or undefined object raises a null-access error.
        return o->slotValues[slot - 1];
    };

    // The outer loop lets a caught exception jump to its handler and then resume dispatch in the
    // same frame.
    for (;;) {
        try {
            while (pc < codeLen) {
                // checkTime runs once every 4096 instructions, so long-running loops are still
                // checked.
                if ((++instructions & 0xFFF) == 0)
                    checkTime();
                opStart = pc;
                const uint8_t op = code[pc++];
                switch (op) {
                case 0x01: case 0x02: case 0x09: case 0x82: case 0xF3: // bkpt, nop, label, coerce_a, timestamp
                    break;
                case 0x03: // throw
                    // A thrown value is wrapped in ScriptError, so handlers in this same method
                    // can catch it below.
                    throw ScriptError{pop()};
                case 0x04: { // getsuper
                    Name n;
                    readName(readU30(code, pc), n);
                    Value obj = pop();
                    finishName(n, obj);
                    push(getSuper(m.owner, obj, n));
                    break;
                }
                case 0x05: { // setsuper
                    Value v = pop();
                    Name n;
                    readName(readU30(code, pc), n);
                    Value obj = pop();
                    finishName(n, obj);
                    setSuper(m.owner, obj, n, v);
                    break;
                }
                case 0x06: // dxns
                    defaultXmlNamespace = namespaceValue(intern(Namespace::Public, abc.string(readU30(code, pc))));
                    break;
                case 0x07: // dxnslate
                    defaultXmlNamespace = namespaceValue(intern(Namespace::Public, toString(pop())));
                    break;
                case 0x08: // kill
                    local(readU30(code, pc)) = Value();
                    break;
                case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x12: case 0x13: case 0x14:
                case 0x15: case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A: {
                    // Branch offsets are relative to pc after the 3-byte operand. 0x10 always
                    // jumps, and 0x11 and 0x12 jump when the popped value is true or false.
                    const int32_t off = readS24(code, pc);
                    bool jump = false;
                    if (op == 0x10) {
                        jump = true;
                    } else if (op == 0x11 || op == 0x12) {
                        jump = toBoolean(pop()) == (op == 0x11);
                    } else {
                        // Comparisons pop b, then a. lessThan yields 1 for true and 0 for false;
                        // any other result makes the negated forms (ifnlt and so on) jump and the
                        // plain forms fall through.
                        const Value b = pop(), a = pop();
                        switch (op) {
                        case 0x0C: jump = lessThan(a, b) != 1; break;  // ifnlt
                        case 0x0D: jump = lessThan(b, a) != 0; break;  // ifnle
                        case 0x0E: jump = lessThan(b, a) != 1; break;  // ifngt
                        case 0x0F: jump = lessThan(a, b) != 0; break;  // ifnge
                        case 0x13: jump = looseEquals(a, b); break;
                        case 0x14: jump = !looseEquals(a, b); break;
                        case 0x15: jump = lessThan(a, b) == 1; break;  // iflt
                        case 0x16: jump = lessThan(b, a) == 0; break;  // ifle
                        case 0x17: jump = lessThan(b, a) == 1; break;  // ifgt
                        case 0x18: jump = lessThan(a, b) == 0; break;  // ifge
                        case 0x19: jump = strictEquals(a, b); break;
                        case 0x1A: jump = !strictEquals(a, b); break;
                        }
                    }
                    if (jump)
                        pc = size_t(int64_t(pc) + off);
                    break;
                }
                case 0x1B: { // lookupswitch
                    // lookupswitch offsets count from the instruction start, not from the end of
                    // the operands.
                    const size_t base = opStart;
                    const int32_t def = readS24(code, pc);
                    const uint32_t n = readU30(code, pc);
                    const Value iv = pop();
                    const double d = numeric(iv);
                    int32_t target = def;
                    // The case table holds n+1 offsets of 3 bytes each, right after the count. An
                    // integer index from 0 to n picks its entry (with n 2 and index 1, the offset
                    // at pc + 3); anything else, including fractions and negatives, takes the
                    // default.
                    if (d >= 0 && d <= double(n) && d == std::trunc(d)) {
                        size_t at = pc + size_t(d) * 3;
                        target = readS24(code, at);
                    }
                    pc = size_t(int64_t(base) + target);
                    break;
                }
                case 0x1C: // pushwith
                    // pushwith converts its value to an object. pushscope below rejects null and
                    // undefined instead.
                    scope.push_back({toObject(pop()), true});
                    break;
                case 0x30: { // pushscope
                    Value v = pop();
                    if (v.isNullish())
                        throwNullAccess(v);
                    scope.push_back({std::move(v), false});
                    break;
                }
                case 0x1D: // popscope
                    // Popping an empty scope stack raises VerifyError 1018.
                    if (scope.empty())
                        throwError(QStringLiteral("VerifyError"), 1018);
                    scope.pop_back();
                    break;
                case 0x1E: { // nextname
                    const Value idx = pop(), obj = pop();
                    Object *o = obj.asObject();
                    // The enumeration opcodes treat non-objects as empty: nextname and nextvalue
                    // give undefined and hasnext gives 0.
                    push(o ? o->nextName(*this, toInt32(idx)) : Value());
                    break;
                }
                case 0x23: { // nextvalue
                    const Value idx = pop(), obj = pop();
                    Object *o = obj.asObject();
                    push(o ? o->nextValue(*this, toInt32(idx)) : Value());
                    break;
                }
                case 0x1F: { // hasnext
                    const Value idx = pop(), obj = pop();
                    Object *o = obj.asObject();
                    push(Value(o ? o->nextIndex(*this, toInt32(idx)) : 0));
                    break;
                }
                case 0x32: { // hasnext2
                    Value &objReg = local(readU30(code, pc));
                    Value &idxReg = local(readU30(code, pc));
                    int index = toInt32(idxReg);
                    bool more = false;
                    int guard2 = 0;
                    // When the current object has no further property, the walk restarts at index
                    // 0 on its prototype, for at most 1000 prototypes. When the chain ends, objReg
                    // becomes null and false is pushed; idxReg keeps the index for nextname and
                    // nextvalue.
                    while (Object *o = objReg.asObject()) {
                        const int next = o->nextIndex(*this, index);
                        if (next) {
                            index = next;
                            more = true;
                            break;
                        }
                        // On to the prototype's own properties.
                        index = 0;
                        if (++guard2 > 1000 || !o->proto) {
                            objReg = Value::null();
                            break;
                        }
                        objReg = Value(o->proto.get());
                    }
                    if (!objReg.isObject() && !more)
                        objReg = Value::null();
                    idxReg = Value(index);
                    push(Value(more));
                    break;
                }
                case 0x20: push(Value::null()); break;
                case 0x21: push(Value()); break;
                // The byte operand is sign-extended, so 0xC8 pushes -56.
                case 0x24: push(Value(int32_t(int8_t(code[pc++])))); break;
                // The low 16 bits of the u30 are sign-extended, so 0xFFFF pushes -1.
                case 0x25: push(Value(int32_t(int16_t(uint16_t(readU30(code, pc)))))); break;
                case 0x26: push(Value(true)); break;
                case 0x27: push(Value(false)); break;
                case 0x28: push(Value(std::nan(""))); break;
                case 0x29: pop(); break;
                // The top value is duplicated; the copy is taken before push checks the stack
                // size.
                case 0x2A: push(Value(top())); break;
                case 0x2B: {
                    if (stack.size() < 2)
                        underflow();
                    std::swap(stack[stack.size() - 1], stack[stack.size() - 2]);
                    break;
                }
                // Pool indexes are used here without checks of their own.
                case 0x2C: push(Value(abc.strings[readU30(code, pc)])); break;
                case 0x2D: push(Value(abc.ints[readU30(code, pc)])); break;
                case 0x2E: push(Value(abc.uints[readU30(code, pc)])); break;
                case 0x2F: push(Value(abc.doubles[readU30(code, pc)])); break;
                case 0x31: push(namespaceValue(abc.namespaces[readU30(code, pc)])); break;
                case 0x35: case 0x36: case 0x37: case 0x38: case 0x39: case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E:
                    // Each of these opcodes raises RangeError 1506 as soon as it is reached.
                    throwError(QStringLiteral("RangeError"), 1506);
                case 0x40: { // newfunction
                    const uint32_t mi2 = readU30(code, pc);
                    // The closure captures the current scope chain, and the caller's global is
                    // copied onto it so that lookups with a null this resolve in the same script.
                    Ref<FunctionObject> f = newFunction(abcMethod(m.abc, mi2, capture(), nullptr, QStringLiteral("Function/<anonymous>")));
                    static_cast<AbcMethod *>(f->method.get())->global = m.global;
                    Ref<Object> p = newObject();
                    // The new function receives a fresh prototype object whose constructor points
                    // back at the function.
                    p->dynamicProps().set(QStringLiteral("constructor"), Value(f), false);
                    f->dynamicProps().set(QStringLiteral("prototype"), Value(p), false);
                    push(Value(f));
                    break;
                }
                case 0x41: { // call
                    const uint32_t argc = readU30(code, pc);
                    Args a = argsOnStack(argc);
                    if (stack.size() < argc + 2)
                        underflow();
                    // The stack holds function, receiver, then argc arguments. The first two are
                    // copied out before dropArgs, and the result replaces all of them.
                    const Value fn = stack[stack.size() - argc - 2], self = stack[stack.size() - argc - 1];
                    Value r = call(fn, self, a);
                    dropArgs(argc + 2);
                    push(std::move(r));
                    break;
                }
                case 0x42: { // construct
                    const uint32_t argc = readU30(code, pc);
                    Args a = argsOnStack(argc);
                    if (stack.size() < argc + 1)
                        underflow();
                    const Value cls = stack[stack.size() - argc - 1];
                    Value r = construct(cls, a);
                    dropArgs(argc + 1);
                    push(std::move(r));
                    break;
                }
                case 0x43: // callmethod (by dispatch id: not used by compilers)
                    throwError(QStringLiteral("VerifyError"), 1051);
                case 0x44: { // callstatic
                    const uint32_t mi2 = readU30(code, pc), argc = readU30(code, pc);
                    Args a = argsOnStack(argc);
                    if (stack.size() < argc + 1)
                        underflow();
                    const Value self = stack[stack.size() - argc - 1];
                    // callstatic invokes method info mi2 with this method's scope, owner and name,
                    // not through any property lookup.
                    Value r = abcMethod(m.abc, mi2, m.scope, m.owner, m.name)->invoke(*this, self, a);
                    dropArgs(argc + 1);
                    push(std::move(r));
                    break;
                }
                case 0x45: case 0x4E: case 0x46: case 0x4C: case 0x4F: case 0x4A: {
                    // callsuper, callsupervoid, callproperty, callproplex, callpropvoid, constructprop
                    const uint32_t idx = readU30(code, pc), argc = readU30(code, pc);
                    const AbcMultiname &mn = abc.multinames[idx];
                    Value r;
                    // With runtime name parts, those parts sit below the arguments on the stack.
                    // The arguments are moved out first, then readName pops the name parts, then
                    // the receiver is popped.
                    if (mn.rtName || mn.rtNs) {
                        std::vector<Value> a;
                        if (argc > stack.size())
                            underflow();
                        a.assign(std::make_move_iterator(stack.end() - argc), std::make_move_iterator(stack.end()));
                        dropArgs(argc);
                        Name n;
                        readName(idx, n);
                        Value obj = pop();
                        finishName(n, obj);
                        if (op == 0x45 || op == 0x4E)
                            r = callSuper(m.owner, obj, n, Args(a));
                        else if (op == 0x4A)
                            r = constructProperty(obj, n, Args(a));
                        else
                            r = callProperty(obj, n, Args(a), op == 0x4C);
                    } else {
                        // With a fully static name, the arguments stay in place and are viewed
                        // through Args, and they are dropped together with the receiver only after
                        // the call returns.
                        Name n;
                        readName(idx, n);
                        Args a = argsOnStack(argc);
                        if (stack.size() < argc + 1)
                            underflow();
                        const Value obj = stack[stack.size() - argc - 1];
                        if (op == 0x45 || op == 0x4E)
                            r = callSuper(m.owner, obj, n, a);
                        else if (op == 0x4A)
                            r = constructProperty(obj, n, a);
                        else
                            r = callProperty(obj, n, a, op == 0x4C);
                        dropArgs(argc + 1);
                    }
                    // callsupervoid and callpropvoid discard the result; the other four push it.
                    if (op != 0x4E && op != 0x4F)
                        push(std::move(r));
                    break;
                }
                case 0x47: // returnvoid
                    return Value();
                case 0x48: { // returnvalue
                    Value r = pop();
                    // A void method returns undefined whatever value it leaves. Otherwise the
                    // value is coerced to the resolved return class, if there is one.
                    if (mi.returnsVoid)
                        return Value();
                    return mi.returnClass ? coerce(r, mi.returnClass) : r;
                }
                case 0x49: { // constructsuper
                    const uint32_t argc = readU30(code, pc);
                    Args a = argsOnStack(argc);
                    if (stack.size() < argc + 1)
                        underflow();
                    const Value self = stack[stack.size() - argc - 1];
                    if (self.isNullish())
                        throwNullAccess(self);
                    // The base class initializer runs on this only when a base with an initializer
                    // exists; otherwise only the operands are dropped.
                    if (m.owner && m.owner->base && m.owner->base->init)
                        m.owner->base->init->invoke(*this, self, a);
                    dropArgs(argc + 1);
                    break;
                }
                // Sign-extends the lowest bit: odd values give -1 and even values give 0.
                case 0x50: push(Value(int32_t((toInt32(pop()) & 1) ? -1 : 0))); break;
                // Sign-extends the low 8 bits (200 gives -56); the next line does the same with 16
                // bits (65535 gives -1).
                case 0x51: push(Value(int32_t(int8_t(toInt32(pop()))))); break;
                case 0x52: push(Value(int32_t(int16_t(toInt32(pop()))))); break;
                case 0x53: { // applytype
                    const uint32_t argc = readU30(code, pc);
                    std::vector<Value> params;
                    // Inserting each popped value at the front leaves the parameters in their
                    // original order.
                    for (uint32_t i = 0; i < argc; ++i)
                        params.insert(params.begin(), pop());
                    const Value base = pop();
                    auto *bc = base.as<Class>();
                    // Only Vector accepts type arguments, and exactly one; a null argument passes
                    // no element class to vectorType.
                    if (!bc || !bc->isVector && bc != vectorClass)
                        throwError(QStringLiteral("TypeError"), 1127, {describeForError(base)});
                    if (params.size() != 1)
                        throwError(QStringLiteral("TypeError"), 1128, {bc->name, QStringLiteral("1"), QString::number(params.size())});
                    Class *of = params[0].isNullish() ? nullptr : params[0].as<Class>();
                    if (!params[0].isNullish() && !of)
                        throwError(QStringLiteral("TypeError"), 1034, {describeForError(params[0]), QStringLiteral("Class")});
                    push(Value(vectorType(of)));
                    break;
                }
                case 0x55: { // newobject
                    const uint32_t n = readU30(code, pc);
                    if (stack.size() < size_t(n) * 2)
                        underflow();
                    Ref<Object> o = newObject();
                    // n name/value pairs are read from the bottom up. Names go through toString,
                    // and a later duplicate overwrites an earlier one.
                    const size_t base = stack.size() - size_t(n) * 2;
                    for (size_t i = base; i < stack.size(); i += 2)
                        o->dynamicProps().set(toString(stack[i]), stack[i + 1]);
                    stack.resize(base);
                    push(Value(o));
                    break;
                }
                case 0x56: { // newarray
                    const uint32_t n = readU30(code, pc);
                    if (stack.size() < n)
                        underflow();
                    // Items keep their stack order, so the first value pushed becomes index 0.
                    std::vector<Value> items(std::make_move_iterator(stack.end() - n), std::make_move_iterator(stack.end()));
                    dropArgs(n);
                    push(Value(newArray(std::move(items))));
                    break;
                }
                case 0x57: { // newactivation
                    Traits *t = activationTraits(abc, body);
                    Ref<Object> a = make<Object>(t);
                    // The activation object's slots start at their declared initial values.
                    a->slotValues.resize(t->slotDefs.size());
                    for (size_t i = 0; i < t->slotDefs.size(); ++i)
                        a->slotValues[i] = t->slotDefs[i].initial;
                    push(Value(a));
                    break;
                }
                case 0x58: { // newclass
                    const uint32_t ci = readU30(code, pc);
                    const Value base = pop();
                    Class *bc = base.as<Class>();
                    // The base must be a Class or null, and null means the class has no base;
                    // anything else raises VerifyError 1014.
                    if (!bc && !base.isNullish())
                        throwError(QStringLiteral("VerifyError"), 1014, {describeForError(base)});
                    push(Value(newClass(m.abc, ci, bc, capture())));
                    break;
                }
                case 0x59: { // getdescendants
                    Name n;
                    readName(readU30(code, pc), n);
                    Value obj = pop();
                    finishName(n, obj);
                    Object *o = obj.asObject();
                    if (!o)
                        throwError(QStringLiteral("TypeError"), 1016, {classOf(obj)->name});
                    push(o->descendants(*this, n));
                    break;
                }
                case 0x5A: { // newcatch
                    const uint32_t ei = readU30(code, pc);
                    const AbcException &e = body.exceptions[ei];
                    // The catch scope is a fresh non-dynamic object. When the handler names a
                    // variable, that variable gets one slot typed to the exception type; without
                    // one, the object has no slots.
                    Traits *t = newTraits(objectClass, QString());
                    t->dynamic = false;
                    if (e.varName && e.varName < abc.multinames.size()) {
                        const AbcMultiname &vn = abc.multinames[e.varName];
                        t->displayName = vn.name; // errors name the scope by its variable
                        TypeRef type;
                        type.name = abc.qualified(e.type);
                        type.abc = &abc;
                        type.multiname = e.type;
                        Binding &b = t->bind(vn.name, vn.ns ? vn.ns : publicNs());
                        b.kind = Binding::Slot;
                        b.slot = t->addSlot(vn.name, b.ns, type, Value());
                    }
                    Ref<Object> c = make<Object>(t);
                    c->slotValues.resize(t->slotDefs.size());
                    push(Value(c));
                    break;
                }
                case 0x5D: case 0x5E: { // findpropstrict, findproperty
                    const uint32_t idx = readU30(code, pc);
                    Name n;
                    readName(idx, n);
                    // finishName runs with no object, so runtime keys always become strings.
                    // findpropstrict raises when the name is missing, and findproperty falls back
                    // to a global.
                    finishName(n, Value());
                    push(findProperty(idx, n, op == 0x5D));
                    break;
                }
                case 0x5F: { // finddef
                    Name n;
                    readName(readU30(code, pc), n);
                    // finddef searches only global definitions and falls back to the script
                    // global, then the builtin global.
                    Object *holder = findDefinition(n);
                    push(holder ? Value(holder) : Value(m.global ? m.global : builtinGlobal()));
                    break;
                }
                case 0x60: { // getlex
                    const uint32_t idx = readU30(code, pc);
                    Name n;
                    readName(idx, n);
                    // getlex is a strict lookup followed by a read of the property from the holder
                    // found.
                    const Value holder = findProperty(idx, n, true);
                    push(getProperty(holder, n));
                    break;
                }
                case 0x61: case 0x68: { // setproperty, initproperty
                    Value v = pop();
                    Name n;
                    readName(readU30(code, pc), n);
                    Value obj = pop();
                    uint32_t i;
                    // Objects that accept integer indexes store directly. Otherwise the named path
                    // runs, and initproperty passes true as the last flag to setProperty.
                    if (Object *o = obj.asObject(); o && indexOf(n, &i) && o->indexSet(*this, i, v))
                        break;
                    finishName(n, obj);
                    setProperty(obj, n, v, op == 0x68);
                    break;
                }
                case 0x62: push(local(readU30(code, pc))); break;
                case 0x63: local(readU30(code, pc)) = pop(); break;
                case 0x64: { // getglobalscope
                    Value g;
                    // The result is the outermost object of the captured chain. When the method
                    // has no outer chain, it falls back to the first scope stack entry, or to
                    // m.global when that stack is empty.
                    for (Scope *s = m.scope.get(); s; s = s->outer.get())
                        g = s->object;
                    if (g.isUndefined())
                        g = scope.empty() ? Value(m.global) : scope.front().object;
                    push(g);
                    break;
                }
                case 0x65: { // getscopeobject
                    const uint32_t i = readU30(code, pc);
                    // Index 0 is the first entry pushed in this frame; an index past the stack
                    // raises VerifyError 1019.
                    if (i >= scope.size())
                        throwError(QStringLiteral("VerifyError"), 1019, {QString::number(i)});
                    push(scope[i].object);
                    break;
                }
                case 0x67: { // getouterscope
                    const uint32_t i = readU30(code, pc);
                    std::vector<Value> chain;
                    // The outer chain is reversed so that index 0 is its outermost object.
                    for (Scope *s = m.scope.get(); s; s = s->outer.get())
                        chain.insert(chain.begin(), s->object);
                    if (i >= chain.size())
                        throwError(QStringLiteral("VerifyError"), 1019, {QString::number(i)});
                    push(chain[i]);
                    break;
                }
                case 0x66: { // getproperty
                    Name n;
                    readName(readU30(code, pc), n);
                    Value obj = pop();
                    uint32_t i;
                    Value out;
                    // The indexed fast path answers first; when indexGet declines, the name is
                    // finished and read normally.
                    if (Object *o = obj.asObject(); o && indexOf(n, &i) && o->indexGet(*this, i, out)) {
                        push(std::move(out));
                        break;
                    }
                    finishName(n, obj);
                    push(getProperty(obj, n));
                    break;
                }
                case 0x6A: { // deleteproperty
                    Name n;
                    readName(readU30(code, pc), n);
                    Value obj = pop();
                    finishName(n, obj);
                    push(Value(deleteProperty(obj, n)));
                    break;
                }
                case 0x6C: { // getslot
                    const uint32_t s = readU30(code, pc);
                    const Value obj = pop();
                    push(slotOf(obj, s));
                    break;
                }
                case 0x6D: { // setslot
                    const uint32_t s = readU30(code, pc);
                    Value v = pop();
                    const Value obj = pop();
                    Value &slot = slotOf(obj, s);
                    Object *o = obj.asObject();
                    // A value stored into a slot is coerced to the slot's declared type when the
                    // traits describe that slot; otherwise it is stored as is.
                    if (o->traits && s - 1 < o->traits->slotDefs.size())
                        slot = coerce(v, o->traits->slotDefs[s - 1].type);
                    else
                        slot = std::move(v);
                    break;
                }
                case 0x6E: { // getglobalslot
                    const uint32_t s = readU30(code, pc);
                    // Global slots are read and written on m.global, with the same 1-based checks
                    // as slotOf.
                    push(slotOf(Value(m.global), s));
                    break;
                }
                case 0x6F: { // setglobalslot
                    const uint32_t s = readU30(code, pc);
                    slotOf(Value(m.global), s) = pop();
                    break;
                }
                case 0x70: push(Value(toString(pop()))); break; // convert_s
                case 0x85: { // coerce_s
                    Value v = pop();
                    // coerce_s turns null and undefined into null, while convert_s above always
                    // produces a string.
                    push(v.isNullish() ? Value::null() : v.isString() ? v : Value(toString(v)));
                    break;
                }
                case 0x71: case 0x72: { // esc_xelem, esc_xattr
                    Value v = pop();
                    Value arg = v;
                    Class *xc = xmlClass;
                    // Escaping calls static methods on the XML class; without that class, the
                    // value only goes through toString.
                    if (xc)
                        push(callMethod(Value(xc), op == 0x71 ? QStringLiteral("$escapeElement") : QStringLiteral("$escapeAttribute"), Args(&arg, 1)));
                    else
                        push(Value(toString(v)));
                    break;
                }
                // Both opcodes of each pair here act alike: 32-bit integer, unsigned, number
                // (numbers pass unchanged) and boolean conversion.
                case 0x73: case 0x83: push(Value(toInt32(pop()))); break;
                case 0x74: case 0x88: push(Value(toUint32(pop()))); break;
                case 0x75: case 0x84: { Value v = pop(); push(v.isNumeric() ? v : Value(toNumber(v))); break; }
                case 0x76: case 0x81: push(Value(toBoolean(pop()))); break;
                case 0x77: { // convert_o
                    // convert_o only checks the value: null or undefined raises, and any other
                    // value stays on the stack unchanged.
                    if (top().isNullish())
                        throwNullAccess(top());
                    break;
                }
                case 0x89: // coerce_o
                    if (top().isUndefined())
                        top() = Value::null();
                    break;
                case 0x78: { // checkfilter
                    Object *o = top().asObject();
                    Class *c = o ? o->klass() : nullptr;
                    // Only XML and XMLList values pass. Numbers are named "Number" in the error
                    // and other values by their class.
                    if (!c || (c != xmlClass && c != xmlListClass))
                        throwError(QStringLiteral("TypeError"), 1123, {top().isNumeric() ? QStringLiteral("Number") : classOf(top())->name});
                    break;
                }
                case 0x80: { // coerce
                    const uint32_t idx = readU30(code, pc);
                    Class *c = resolveTypeName(abc, idx);
                    // A type name that does not resolve leaves the value as it is.
                    if (c)
                        top() = coerce(top(), c);
                    break;
                }
                case 0x86: { // astype
                    Class *c = resolveTypeName(abc, readU30(code, pc));
                    // A value that is not of the type becomes null, and no error is raised.
                    if (!isType(top(), c))
                        top() = Value::null();
                    break;
                }
                case 0x87: { // astypelate
                    const Value t = pop();
                    Class *c = t.as<Class>();
                    if (!c)
                        throwError(QStringLiteral("TypeError"), 1041);
                    if (!isType(top(), c))
                        top() = Value::null();
                    break;
                }
                // Negation stays an int except for 0, whose negation -0 exists only as a double,
                // and INT32_MIN, whose negation overflows.
                case 0x90: { Value v = pop(); push(v.isInt() && v.asInt() != 0 && v.asInt() != INT32_MIN ? Value(-v.asInt()) : Value(-numeric(v))); break; }
                // The int fast paths stop at the limits: incrementing INT32_MAX or decrementing
                // INT32_MIN goes through doubles, which gives 2147483648 or -2147483649.
                case 0x91: { Value v = pop(); push(v.isInt() && v.asInt() < INT32_MAX ? Value(v.asInt() + 1) : Value(numeric(v) + 1)); break; }
                case 0x93: { Value v = pop(); push(v.isInt() && v.asInt() > INT32_MIN ? Value(v.asInt() - 1) : Value(numeric(v) - 1)); break; }
                case 0x92: { Value &l = local(readU30(code, pc)); l = l.isInt() && l.asInt() < INT32_MAX ? Value(l.asInt() + 1) : Value(numeric(l) + 1); break; }
                case 0x94: { Value &l = local(readU30(code, pc)); l = l.isInt() && l.asInt() > INT32_MIN ? Value(l.asInt() - 1) : Value(numeric(l) - 1); break; }
                case 0x95: push(Value(typeOf(pop()))); break;
                case 0x96: push(Value(!toBoolean(pop()))); break;
                case 0x97: push(Value(~toInt32(pop()))); break;
                case 0xA0: { Value b = pop(), a = pop(); push(add(a, b)); break; }
                case 0xA1: {
                    Value b = pop(), a = pop();
                    // Subtraction and multiplication of ints are done in double, so 2147483647 -
                    // (-1) gives 2147483648 instead of wrapping.
                    if (a.isInt() && b.isInt())
                        push(Value::fromDouble(double(a.asInt()) - double(b.asInt())));
                    else
                        push(Value(numeric(a) - numeric(b)));
                    break;
                }
                case 0xA2: {
                    Value b = pop(), a = pop();
                    if (a.isInt() && b.isInt())
                        push(Value::fromDouble(double(a.asInt()) * double(b.asInt())));
                    else
                        push(Value(numeric(a) * numeric(b)));
                    break;
                }
                case 0xA3: { Value b = pop(), a = pop(); const double x = numeric(a); push(Value(x / numeric(b))); break; }
                case 0xA4: {
                    Value b = pop(), a = pop();
                    // The int path runs only for a non-negative dividend and a positive divisor.
                    // Other cases use fmod, which keeps the dividend's sign (-4 % 2 gives -0) and
                    // gives NaN for a zero divisor.
                    if (a.isInt() && b.isInt() && b.asInt() > 0 && a.asInt() >= 0)
                        push(Value(a.asInt() % b.asInt()));
                    else {
                        const double x = numeric(a);
                        push(Value(std::fmod(x, numeric(b))));
                    }
                    break;
                }
                // Shift counts are masked to 5 bits, so 1 << 33 shifts by 1 and gives 2. 0xA7
                // shifts the unsigned value, so -1 >>> 28 gives 15.
                case 0xA5: { Value b = pop(), a = pop(); const int32_t x = toInt32(a); push(Value(int32_t(uint32_t(x) << (toUint32(b) & 31)))); break; }
                case 0xA6: { Value b = pop(), a = pop(); const int32_t x = toInt32(a); push(Value(x >> (toUint32(b) & 31))); break; }
                case 0xA7: { Value b = pop(), a = pop(); const uint32_t x = toUint32(a); push(Value(x >> (toUint32(b) & 31))); break; }
                case 0xA8: { Value b = pop(), a = pop(); const int32_t x = toInt32(a); push(Value(x & toInt32(b))); break; }
                case 0xA9: { Value b = pop(), a = pop(); const int32_t x = toInt32(a); push(Value(x | toInt32(b))); break; }
                case 0xAA: { Value b = pop(), a = pop(); const int32_t x = toInt32(a); push(Value(x ^ toInt32(b))); break; }
                case 0xAB: { Value b = pop(), a = pop(); push(Value(looseEquals(a, b))); break; }
                case 0xAC: { Value b = pop(), a = pop(); push(Value(strictEquals(a, b))); break; }
                // These follow the branch forms: only a lessThan result of exactly 1 or 0 gives
                // true, and any other result gives false for all four.
                case 0xAD: { Value b = pop(), a = pop(); push(Value(lessThan(a, b) == 1)); break; }
                case 0xAE: { Value b = pop(), a = pop(); push(Value(lessThan(b, a) == 0)); break; }
                case 0xAF: { Value b = pop(), a = pop(); push(Value(lessThan(b, a) == 1)); break; }
                case 0xB0: { Value b = pop(), a = pop(); push(Value(lessThan(a, b) == 0)); break; }
                case 0xB1: { Value t = pop(), v = pop(); push(Value(instanceOf(v, t))); break; }
                case 0xB2: { // istype
                    Class *c = resolveTypeName(abc, readU30(code, pc));
                    // A type name that does not resolve makes istype false.
                    top() = Value(c ? isType(top(), c) : false);
                    break;
                }
                case 0xB3: { // istypelate
                    const Value t = pop();
                    Class *c = t.as<Class>();
                    if (!c)
                        throwError(QStringLiteral("TypeError"), 1041);
                    top() = Value(isType(top(), c));
                    break;
                }
                case 0xB4: { // in
                    Value obj = pop(), key = pop();
                    Name n;
                    n.anyNs = true;
                    n.key = key;
                    n.hasKey = true;
                    // A QName key supplies the local name; other keys go through finishName with
                    // the target object.
                    if (auto *q = key.as<QNameObject>()) {
                        n.local = q->local;
                        n.hasKey = false;
                        n.key = key;
                    } else {
                        finishName(n, obj);
                    }
                    if (!obj.isObject() && !obj.isNullish() && !obj.isString())
                        obj = Value(obj); // primitives answer through their class
                    push(Value(hasProperty(obj, n)));
                    break;
                }
                // The integer opcodes wrap in 32 bits through uint32: INT32_MAX + 1 gives
                // INT32_MIN.
                case 0xC0: { Value v = pop(); push(Value(int32_t(uint32_t(toInt32(v)) + 1))); break; }
                case 0xC1: { Value v = pop(); push(Value(int32_t(uint32_t(toInt32(v)) - 1))); break; }
                case 0xC2: { Value &l = local(readU30(code, pc)); l = Value(int32_t(uint32_t(toInt32(l)) + 1)); break; }
                case 0xC3: { Value &l = local(readU30(code, pc)); l = Value(int32_t(uint32_t(toInt32(l)) - 1)); break; }
                case 0xC4: { Value v = pop(); push(Value(int32_t(0u - uint32_t(toInt32(v))))); break; }
                case 0xC5: { Value b = pop(), a = pop(); const int32_t x = toInt32(a); push(Value(int32_t(uint32_t(x) + uint32_t(toInt32(b))))); break; }
                case 0xC6: { Value b = pop(), a = pop(); const int32_t x = toInt32(a); push(Value(int32_t(uint32_t(x) - uint32_t(toInt32(b))))); break; }
                case 0xC7: { Value b = pop(), a = pop(); const int32_t x = toInt32(a); push(Value(int32_t(uint32_t(x) * uint32_t(toInt32(b))))); break; }
                // These opcodes read or write registers 0 to 3, taking the number from the opcode
                // itself.
                case 0xD0: case 0xD1: case 0xD2: case 0xD3: push(local(op - 0xD0)); break;
                case 0xD4: case 0xD5: case 0xD6: case 0xD7: local(op - 0xD4) = pop(); break;
                // debug has a byte, a u30, a byte and a u30 operand; all are skipped.
                case 0xEF: pc++; readU30(code, pc); pc++; readU30(code, pc); break; // debug
                case 0xF0: case 0xF1: case 0xF2: readU30(code, pc); break;      // debugline, debugfile, bkptline
                default:
                    // An unknown opcode raises VerifyError 1011 naming the method, the opcode and
                    // its offset.
                    throwError(QStringLiteral("VerifyError"), 1011, {m.name + QStringLiteral("()"), QString::number(op), QString::number(opStart)});
                }
            }
            // Running past the end of the code without returning raises VerifyError 1020.
            throwError(QStringLiteral("VerifyError"), 1020);
        } catch (ScriptError &e) {
            // The first handler in table order whose range covers opStart (from inclusive, to
            // exclusive) is taken when its type is 0, when that type does not resolve, or when the
            // value matches it.
            const AbcException *handler = nullptr;
            for (const AbcException &ex : body.exceptions) {
                if (opStart < ex.from || opStart >= ex.to)
                    continue;
                if (ex.type == 0) {
                    handler = &ex;
                    break;
                }
                Class *c = resolveTypeName(abc, ex.type);
                if (!c || isType(e.value, c)) {
                    handler = &ex;
                    break;
                }
            }
            // With no matching handler, the error is rethrown out of this frame to the caller.
            if (!handler)
                throw;
            // Entering a handler empties the operand and scope stacks, drops the cached capture,
            // pushes the caught value and resumes at the handler's target.
            stack.clear();
            scope.clear();
            capturedDepth = size_t(-1);
            push(std::move(e.value));
            pc = handler->target;
        }
    }
}

} // namespace orv::flash::avm2
