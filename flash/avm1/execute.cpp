// The action loop: one switch over the opcodes of every version.
#include "flash/audio.h"
#include "flash/avm1/activation.h"
#include "flash/avm1/operators.h"
#include "flash/player.h"
#include "swf/bytes.h"

#include <QRandomGenerator>
#include <cmath>
#include <optional>

namespace orv::flash::avm1 {

using swf::ByteReader;

namespace {

// Strings never grow past this many characters.
constexpr qsizetype kMaxString = qsizetype(1) << 24;

// Turns a popped number into an argument count. NaN and negatives give 0, fractions truncate, and
// large values cap at 65535; for example 3.7 gives 3 and 1e9 gives 65535.
int clampCount(double d)
{
    if (std::isnan(d) || d < 0)
        return 0;
    return int(std::min(d, 65535.0));
}

} // namespace

// Null when there is no current target object.
DisplayObject *Activation::targetDisplay() const
{
    return target ? target->display : nullptr;
}

DisplayObject *Activation::baseDisplay() const
{
    return baseClip ? baseClip->display : nullptr;
}

// After a target was lost, timeline actions fall back to the root. A removed object, or one that
// is not a clip, gives null, so the calling action does nothing.
Clip *Activation::targetClip() const
{
    DisplayObject *d = lostTarget ? &in.player().root() : targetDisplay();
    return d && !d->removed ? d->asClip() : nullptr;
}

// Executes actions in [start, end) of code, sharing the activation's stack, registers, scope and
// constant pool. Nested blocks (With, Try) call run recursively on sub-ranges. A Completion
// reports a Return value, or a Jump to an offset outside the range that an enclosing run must
// resolve. Throw raises Thrown, and running out of budget raises Abort.
Activation::Completion Activation::run(QByteArrayView code, qsizetype start, qsizetype end)
{
    Player &player = in.player();
    const Movie &movie = player.movie();
    // String operands are decoded through the movie, so all literals share its text decoding.
    auto str = [&](ByteReader &b) { return movie.decodeString(b.cstring()); };
    // Before version 5, comparisons and logic push the number 1 or 0 instead of a boolean.
    auto pushBool = [&](bool v) { push(version < 5 ? Value(v ? 1 : 0) : Value(v)); };
    auto popNumber = [&] { return in.toNumber(pop()); };
    // The version 4 operators convert the left operand first.
    auto popNumbersLeftFirst = [&](double &right, double &left) {
        const Value r = pop(), l = pop();
        left = in.toNumber(l);
        right = in.toNumber(r);
    };
    auto popString = [&] { return in.toString(pop()); };
    // The count is clamped to the stack depth, so asking for more arguments than are present never
    // pops past the bottom. Arguments come off top first, so the first argument is the value
    // pushed last.
    auto popArgs = [&](int n) {
        std::vector<Value> args;
        n = std::clamp(n, 0, int(std::min<size_t>(stack.size(), 65535)));
        args.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            args.push_back(pop());
        return args;
    };
    qsizetype pc = start;
    while (pc < end) {
        // Each action costs one unit of the shared budget, and the loop aborts once the budget
        // drops below zero.
        if (--in.budget < 0)
            throw Abort();
        const uint8_t op = uint8_t(code[pc]);
        qsizetype len = 0;
        qsizetype bodyStart = pc + 1;
        if (op >= 0x80) {
            // A long-form header that does not fit in the block ends the block normally rather
            // than reading outside it.
            if (pc + 3 > end)
                return {};
            len = uint8_t(code[pc + 1]) | (qsizetype(uint8_t(code[pc + 2])) << 8);
            bodyStart = pc + 3;
        }
        if (op == 0)
            return {};
        const qsizetype next = bodyStart + len;
        if (next > end)
            return {}; // an action running past its block ends it
        // The reader sees only this action's body, so a short or malformed body cannot read into
        // the next action.
        ByteReader b(code.sliced(bodyStart, len));
        // A target inside [start, end] just moves pc. Any other target is handed upward as a Jump
        // completion, so an enclosing With or Try run can place it.
        auto jumpTo = [&](qsizetype to) -> std::optional<Completion> {
            if (to < start || to > end)
                return Completion{Completion::Jump, to, {}};
            pc = to;
            return std::nullopt;
        };
        // pc moves past the action before it executes, so branch cases replace it and nested
        // blocks start from it.
        pc = next;
        switch (op) {
        // ------------------------------------------------ timeline control
        case 0x04: // NextFrame
            if (Clip *c = targetClip())
                player.gotoClipFrame(c, c->frame + 1, false);
            break;
        case 0x05: // PrevFrame
            if (Clip *c = targetClip())
                player.gotoClipFrame(c, c->frame - 1, false);
            break;
        case 0x06: // Play
            if (Clip *c = targetClip())
                c->playing = true;
            break;
        case 0x07: // Stop
            if (Clip *c = targetClip())
                c->playing = false;
            break;
        case 0x08: // ToggleQuality
            break;
        case 0x09: // StopSounds
            player.audio().stopAll();
            break;
        case 0x81: { // GotoFrame
            const int f = b.u16();
            if (Clip *c = targetClip())
                player.gotoClipFrame(c, f, false);
            break;
        }
        case 0x8C: { // GoToLabel
            const QString label = str(b);
            // An unknown label leaves the clip where it is.
            if (Clip *c = targetClip(); c && c->timeline) {
                const auto it = c->timeline->labels.constFind(labelKey(label));
                if (it != c->timeline->labels.constEnd())
                    player.gotoClipFrame(c, it.value(), false);
            }
            break;
        }
        case 0x9F: { // GotoFrame2
            const uint8_t flags = b.u8();
            // Flag bit 2 adds a two-byte frame bias, and bit 1 is passed on as the play flag.
            const int bias = (flags & 2) ? b.u16() : 0;
            gotoFrameValue(*this, pop(), flags & 1, bias);
            break;
        }
        case 0x8A:   // WaitForFrame
        case 0x8D: { // WaitForFrame2
            // Movies are here whole: a frame is loaded when it exists, and
            // frames past the player's limit never come.
            int skip = 0;
            int64_t index = 0;
            if (op == 0x8A) {
                index = b.u16();
                skip = b.u8();
            } else {
                skip = b.u8();
                const Value f = pop();
                bool whole = false;
                double n = 0;
                if (f.type == Value::Number) {
                    n = f.n;
                    whole = std::isfinite(n) && n == std::trunc(n);
                } else if (f.type == Value::String) {
                    n = f.s.toInt(&whole);
                }
                // A whole number, or a string that parses as one, is turned from one-based to
                // zero-based, so 1 becomes index 0 and 0 becomes -1. Any other value keeps index
                // 0.
                if (whole)
                    index = int32_t(uint32_t(toInt32(n)) - 1u);
            }
            // Only an index above 16000 skips. Skip counts actions, not bytes: each skipped action
            // is sized by its own header, e.g. a one-byte action advances 1 and a Push with length
            // 5 advances 8.
            if (index > 16000)
                for (int i = 0; i < skip && pc < end; ++i)
                    pc += uint8_t(code[pc]) >= 0x80 && pc + 2 < end
                              ? 3 + (uint8_t(code[pc + 1]) | (qsizetype(uint8_t(code[pc + 2])) << 8))
                              : 1;
            break;
        }
        case 0x8B: { // SetTarget
            const QString t = str(b);
            // An empty path returns to the clip the actions started on.
            if (t.isEmpty())
                setTarget(baseClip);
            else {
                // Paths resolve relative to the base clip, or to the root when there is none; an
                // unresolved path leaves no target.
                DisplayObject *d = in.resolveTarget(t, baseDisplay() ? baseDisplay() : &player.root());
                setTarget(d ? d->object() : nullptr);
            }
            break;
        }
        case 0x20: { // SetTarget2
            const Value t = pop();
            // A stage object is taken directly. Anything else is converted to a path string and
            // resolved like SetTarget.
            if (t.type == Value::Obj && t.o->display)
                setTarget(t.o);
            else {
                const QString s = in.toString(t);
                if (s.isEmpty())
                    setTarget(baseClip);
                else {
                    DisplayObject *d = in.resolveTarget(s, baseDisplay() ? baseDisplay() : &player.root());
                    setTarget(d ? d->object() : nullptr);
                }
            }
            break;
        }
        case 0x9E: { // Call: a frame's actions, now
            const Value f = pop();
            callFrame(*this, f);
            break;
        }
        case 0x83: { // GetURL
            const QString url = str(b);
            const QString window = str(b);
            getUrl(*this, url, window, 0);
            break;
        }
        case 0x9A: { // GetURL2
            const uint8_t flags = b.u8();
            const QString window = popString();
            const QString url = popString();
            getUrl(*this, url, window, flags);
            break;
        }

        // ------------------------------------------------------ arithmetic
        case 0x0A: { // Add
            double a, c;
            popNumbersLeftFirst(a, c);
            push(Value(c + a));
            break;
        }
        case 0x0B: { // Subtract
            double a, c;
            popNumbersLeftFirst(a, c);
            push(Value(c - a));
            break;
        }
        case 0x0C: { // Multiply
            double a, c;
            popNumbersLeftFirst(a, c);
            push(Value(c * a));
            break;
        }
        case 0x0D: { // Divide
            double a, c;
            popNumbersLeftFirst(a, c);
            // Before version 5, dividing by zero pushes the string "#ERROR#" instead of an
            // infinity or NaN.
            if (a == 0 && version < 5)
                push(Value(QStringLiteral("#ERROR#")));
            else
                push(Value(c / a));
            break;
        }
        case 0x0E: { // Equals: the right operand is converted first
            const double a = popNumber(), c = popNumber();
            pushBool(a == c);
            break;
        }
        case 0x0F: { // Less
            double a, c;
            popNumbersLeftFirst(a, c);
            pushBool(c < a);
            break;
        }
        case 0x10: { // And
            // Both operands are popped and converted before combining, so there is no
            // short-circuit.
            const bool a = in.toBool(pop()), c = in.toBool(pop());
            pushBool(a && c);
            break;
        }
        case 0x11: { // Or
            const bool a = in.toBool(pop()), c = in.toBool(pop());
            pushBool(a || c);
            break;
        }
        case 0x12: // Not
            pushBool(!in.toBool(pop()));
            break;
        case 0x13: { // StringEquals
            const QString a = popString(), c = popString();
            pushBool(a == c);
            break;
        }
        case 0x29: { // StringLess
            const QString a = popString(), c = popString();
            pushBool(c < a);
            break;
        }
        case 0x68: { // StringGreater
            const QString a = popString(), c = popString();
            pushBool(c > a);
            break;
        }
        case 0x14:   // StringLength
        case 0x31: { // MBStringLength
            push(Value(double(popString().size())));
            break;
        }
        case 0x15:   // StringExtract
        case 0x35: { // MBStringExtract
            const Value countV = pop(), indexV = pop();
            const QString s = popString();
            push(Value(stringExtract(in, s, in.toNumber(indexV), in.toNumber(countV))));
            break;
        }
        case 0x21: { // StringAdd
            const QString a = popString(), c = popString();
            // Concatenation charges extra budget of one unit per 64 characters; joining two
            // 320-character strings costs 10.
            in.budget -= (a.size() + c.size()) / 64;
            // The result is cut at kMaxString characters, so repeated doubling stops growing.
            push(Value((c + a).left(kMaxString)));
            break;
        }
        case 0x18: // ToInteger
            push(Value(std::trunc(popNumber())));
            break;
        case 0x30: { // RandomNumber
            const double mx = popNumber();
            const int32_t m = toInt32(mx);
            // Gives an integer in [0, m), or 0 when the bound converts to zero or a negative
            // number.
            push(Value(m > 0 ? double(QRandomGenerator::global()->bounded(m)) : 0.0));
            break;
        }
        case 0x32:   // CharToAscii
        case 0x36: { // MBCharToAscii
            const QString s = popString();
            push(Value(s.isEmpty() ? 0.0 : double(s.at(0).unicode())));
            break;
        }
        case 0x33:   // AsciiToChar
        case 0x37: { // MBAsciiToChar
            // Only the low 16 bits are kept, so 0x10041 yields the same character as 0x41. Code 0
            // yields the empty string.
            const uint32_t c = uint32_t(toInt32(popNumber())) & 0xFFFF;
            push(Value(c == 0 ? QString() : QString(QChar(char16_t(c)))));
            break;
        }
        case 0x34: // GetTime
            // Reports elapsed player time in whole milliseconds.
            push(Value(std::floor(player.elapsedMs)));
            break;
        case 0x3F: { // Modulo
            const double a = popNumber(), c = popNumber();
            // std::fmod keeps the sign of the left operand, so -7 mod 3 is -1.
            push(Value(std::fmod(c, a)));
            break;
        }
        case 0x47: { // Add2
            const Value a = pop(), c = pop();
            push(add2(in, c, a));
            break;
        }
        case 0x48: { // Less2
            const Value a = pop(), c = pop();
            push(lessThan(in, c, a));
            break;
        }
        case 0x67: { // Greater
            const Value a = pop(), c = pop();
            // Greater reuses lessThan with the operands swapped, since c > a exactly when a < c.
            push(lessThan(in, a, c));
            break;
        }
        case 0x49: { // Equals2
            const Value a = pop(), c = pop();
            push(Value(looseEquals(in, c, a)));
            break;
        }
        case 0x66: { // StrictEquals
            const Value a = pop(), c = pop();
            push(Value(strictEquals(c, a)));
            break;
        }
        case 0x4A: // ToNumber
            push(Value(popNumber()));
            break;
        case 0x4B: // ToString
            push(Value(popString()));
            break;
        case 0x50: // Increment
            push(Value(popNumber() + 1));
            break;
        case 0x51: // Decrement
            push(Value(popNumber() - 1));
            break;
        case 0x60: { // BitAnd
            const int32_t a = in.toInt(pop()), c = in.toInt(pop());
            push(Value(double(c & a)));
            break;
        }
        case 0x61: {
            const int32_t a = in.toInt(pop()), c = in.toInt(pop());
            push(Value(double(c | a)));
            break;
        }
        case 0x62: {
            const int32_t a = in.toInt(pop()), c = in.toInt(pop());
            push(Value(double(c ^ a)));
            break;
        }
        case 0x63: { // BitLShift
            // Only the low five bits of the shift count are used, so a shift by 33 acts as a shift
            // by 1.
            const int s = in.toInt(pop()) & 31;
            const int32_t v = in.toInt(pop());
            // The shift is done unsigned to keep it well defined, then read back as signed; 1
            // shifted by 31 gives -2147483648.
            push(Value(double(int32_t(uint32_t(v) << s))));
            break;
        }
        case 0x64: { // BitRShift
            const int s = in.toInt(pop()) & 31;
            const int32_t v = in.toInt(pop());
            push(Value(double(v >> s)));
            break;
        }
        case 0x65: { // BitURShift
            // For example -1 unsigned-shifted by 0 yields -1 rather than 4294967295.
            const int s = in.toInt(pop()) & 31;
            const uint32_t v = uint32_t(in.toInt(pop()));
            // The result is read back as a signed integer.
            push(Value(double(int32_t(v >> s))));
            break;
        }
        case 0x44: // TypeOf
            push(Value(in.typeOf(pop())));
            break;
        case 0x54: { // InstanceOf
            const Value ctor = pop(), o = pop();
            push(Value(instanceOf(in, o, ctor)));
            break;
        }
        case 0x2B: { // CastOp
            const Value o = pop(), ctor = pop();
            push(instanceOf(in, o, ctor) ? o : Value::null());
            break;
        }

        // ------------------------------------------------------- the stack
        case 0x17: // Pop
            pop();
            break;
        case 0x4C: // PushDuplicate
            // Duplicating an empty stack pushes undefined.
            push(stack.empty() ? Value() : stack.back());
            break;
        case 0x4D: { // StackSwap
            Value a = pop(), c = pop();
            push(std::move(a));
            push(std::move(c));
            break;
        }
        case 0x96: { // Push
            while (!b.atEnd() && !b.overrun()) {
                const uint8_t t = b.u8();
                switch (t) {
                case 0:
                    push(Value(str(b)));
                    break;
                case 1:
                    push(Value(double(b.f32())));
                    break;
                case 2:
                    push(Value::null());
                    break;
                case 3:
                    push(Value());
                    break;
                case 4: {
                    const int reg = b.u8();
                    // A register that does not exist pushes undefined.
                    const Value *r = this->reg(reg);
                    push(r ? *r : Value());
                    break;
                }
                case 5:
                    push(Value(b.u8() != 0));
                    break;
                case 6:
                    push(Value(b.f64()));
                    break;
                case 7:
                    push(Value(double(b.s32())));
                    break;
                case 8:
                case 9: {
                    const int i = t == 8 ? b.u8() : b.u16();
                    // With no pool, or an index beyond it, undefined is pushed.
                    push(constants && i < constants->size() ? Value(constants->at(i)) : Value());
                    break;
                }
                default:
                    // An unknown type tag abandons the rest of the Push.
                    b.seek(b.size());
                    break;
                }
            }
            break;
        }
        case 0x87: { // StoreRegister
            const int reg = b.u8();
            // The stored value stays on the stack, and a missing register ignores the store.
            if (Value *r = this->reg(reg))
                *r = stack.empty() ? Value() : stack.back();
            break;
        }
        case 0x88: { // ConstantPool
            // A fresh list replaces the pool rather than editing it, so anything holding the
            // earlier shared pointer keeps the earlier strings.
            auto pool = std::make_shared<QStringList>();
            const int n = b.u16();
            for (int i = 0; i < n && !b.atEnd(); ++i)
                pool->append(str(b));
            constants = pool;
            break;
        }

        // ------------------------------------------------------- variables
        case 0x1C: // GetVariable
            push(getVariable(popString()));
            break;
        case 0x1D: { // SetVariable
            const Value v = pop();
            setVariable(popString(), v);
            break;
        }
        case 0x3C: { // DefineLocal
            const Value v = pop();
            defineLocal(popString(), v);
            break;
        }
        case 0x41: { // DefineLocal2
            const QString name = popString();
            ObjectPtr where = localScopeObject();
            // An existing own property keeps its value, and only an absent name is created as
            // undefined.
            if (where && !in.hasOwn(where, name))
                in.set(where, name, Value());
            break;
        }
        case 0x3A: { // Delete
            const QString name = popString();
            const Value o = pop();
            pushBool(o.type == Value::Obj && in.remove(o.o, name));
            break;
        }
        case 0x3B: { // Delete2
            const QString name = popString();
            bool done = false;
            // Searches the scope chain from the innermost scope outward, and removes the name only
            // from the first object that has it.
            for (Scope *s = scope.get(); s; s = s->parent.get())
                if (s->object && in.has(s->object, name)) {
                    done = in.remove(s->object, name);
                    break;
                }
            pushBool(done);
            break;
        }
        case 0x4E: { // GetMember
            const Value name = pop();
            const Value o = pop();
            push(getMember(*this, o, name));
            break;
        }
        case 0x4F: { // SetMember
            const Value v = pop();
            const Value name = pop();
            const Value o = pop();
            if (o.type == Value::Obj)
                in.set(o.o, in.toString(name), v);
            break;
        }
        case 0x42: { // InitArray
            // A count the stack cannot give leaves it as it is.
            const double n = popNumber();
            // The negated test also rejects NaN. A bad count pushes undefined without popping
            // anything.
            if (!(n >= 0 && n <= double(stack.size()))) {
                push(Value());
                break;
            }
            push(Value(in.newArray(popArgs(int(n)))));
            break;
        }
        case 0x43: { // InitObject
            const double count = popNumber();
            // The stack must hold a value and a name for each pair; each value sits above its
            // name, so it is popped first.
            if (!(count >= 0 && count * 2 <= double(stack.size()))) {
                push(Value());
                break;
            }
            const int n = int(count);
            ObjectPtr o = in.newObject();
            for (int i = 0; i < n && !stack.empty(); ++i) {
                const Value v = pop();
                in.set(o, popString(), v);
            }
            push(Value(o));
            break;
        }
        case 0x46:   // Enumerate: a variable named
        case 0x55: { // Enumerate2: the object itself
            const Value v = op == 0x46 ? getVariable(popString()) : pop();
            // The undefined pushed first marks the end of the names for the loop that consumes
            // them. A non-object leaves only that marker.
            push(Value());
            if (v.type == Value::Obj) {
                // The loop pops them: the newest name comes off first.
                const QStringList names = in.enumerate(v.o);
                for (auto it = names.rbegin(); it != names.rend(); ++it)
                    push(Value(*it));
            }
            break;
        }
        case 0x45: { // TargetPath
            const Value v = pop();
            push(v.type == Value::Obj && v.o->display ? Value(v.o->display->targetPathDots()) : Value());
            break;
        }

        // ------------------------------------------------------- functions
        case 0x9B:   // DefineFunction
        case 0x8E: { // DefineFunction2
            const QString name = str(b);
            const int n = b.u16();
            QStringList params;
            std::vector<uint8_t> regs;
            uint8_t registerCount = 0;
            uint16_t flags = 0;
            if (op == 0x8E) {
                registerCount = b.u8();
                flags = b.u16();
                for (int i = 0; i < n && !b.atEnd(); ++i) {
                    regs.push_back(b.u8());
                    params << str(b);
                }
            } else {
                for (int i = 0; i < n && !b.atEnd(); ++i)
                    params << str(b);
            }
            const qsizetype size = b.u16();
            // The body is clamped to the block and then skipped, so the function's code is not
            // executed here.
            const qsizetype bodySize = std::min(size, end - pc);
            ObjectPtr fn = defineFunction(code, pc, bodySize, name, params, regs, op == 0x8E, registerCount, flags);
            pc += bodySize;
            // Anonymous functions are left on the stack, and named ones become locals.
            if (name.isEmpty())
                push(Value(fn));
            else
                defineLocal(name, Value(fn));
            break;
        }
        case 0x3D: { // CallFunction
            const QString name = popString();
            const int n = clampCount(popNumber());
            std::vector<Value> args = popArgs(n);
            push(callNamed(*this, name, std::move(args)));
            break;
        }
        case 0x52: { // CallMethod
            const Value nameV = pop();
            const Value o = pop();
            const int n = clampCount(popNumber());
            std::vector<Value> args = popArgs(n);
            push(callMethodOn(*this, o, nameV, std::move(args)));
            break;
        }
        case 0x40: { // NewObject
            const QString name = popString();
            const int n = clampCount(popNumber());
            std::vector<Value> args = popArgs(n);
            push(in.construct(getVariable(name), std::move(args)));
            break;
        }
        case 0x53: { // NewMethod
            const Value nameV = pop();
            const Value o = pop();
            const int n = clampCount(popNumber());
            std::vector<Value> args = popArgs(n);
            // A null, undefined or empty name constructs the popped object itself instead of one
            // of its members.
            const QString name = nameV.isNullish() ? QString() : in.toString(nameV);
            const Value ctor = name.isEmpty() ? o : getMember(*this, o, Value(name));
            push(in.construct(ctor, std::move(args)));
            break;
        }
        case 0x3E: // Return
            // Return leaves immediately with the popped value, and enclosing With and Try runs
            // pass it outward.
            return Completion{Completion::Return, 0, pop()};
        case 0x69: { // Extends
            const Value super = pop(), sub = pop();
            extendClass(in, sub, super);
            break;
        }
        case 0x2C: { // ImplementsOp
            const Value ctor = pop();
            const int n = clampCount(popNumber());
            std::vector<Value> interfaces = popArgs(n);
            if (ctor.type == Value::Obj) {
                const Value proto = in.get(ctor.o, QStringLiteral("prototype"));
                if (proto.type == Value::Obj) {
                    // Each ImplementsOp replaces the prototype's list, and non-object entries are
                    // dropped.
                    proto.o->interfaces.clear();
                    for (const Value &i : interfaces)
                        if (i.type == Value::Obj)
                            proto.o->interfaces.push_back(i.o);
                }
            }
            break;
        }

        // ---------------------------------------------------- control flow
        case 0x99: { // Jump
            const qsizetype to = next + b.s16();
            if (auto out = jumpTo(to))
                return *out;
            break;
        }
        case 0x9D: { // If
            const qsizetype to = next + b.s16();
            // The condition is always popped, whether or not the branch is taken.
            if (in.toBool(pop()))
                if (auto out = jumpTo(to))
                    return *out;
            break;
        }
        case 0x94: { // With
            // The block size is clamped to the enclosing range, and pc is moved past the block
            // before it runs.
            const qsizetype size = std::min<qsizetype>(b.u16(), end - pc);
            const Value o = pop();
            const qsizetype bodyStart = pc;
            pc += size;
            // A value that cannot be made into an object skips the block entirely.
            ObjectPtr obj = o.type == Value::Obj ? o.o : in.toObject(o);
            if (!obj)
                break;
            // The scope is restored on both the normal and the exception path, so an escaping
            // throw does not leave the With object in the chain.
            ScopePtr saved = scope;
            scope = std::make_shared<Scope>(Scope::With, obj, scope);
            Completion c;
            try {
                c = run(code, bodyStart, bodyStart + size);
            } catch (...) {
                scope = saved;
                throw;
            }
            scope = saved;
            if (c.kind == Completion::Return)
                return c;
            // A jump out of the block is checked against this run's range, and is handed up again
            // if it falls outside.
            if (c.kind == Completion::Jump)
                if (auto out = jumpTo(c.to))
                    return *out;
            break;
        }
        case 0x8F: { // Try
            const uint8_t flags = b.u8();
            const qsizetype trySize = b.u16(), catchSize = b.u16(), finallySize = b.u16();
            int catchRegister = -1;
            QString catchName;
            if (flags & 4)
                catchRegister = b.u8();
            else
                catchName = str(b);
            const qsizetype tryStart = pc;
            // Each section's bounds are clamped to end, so oversized sizes cannot reach past the
            // block. Normal flow resumes at after.
            const qsizetype catchStart = std::min(tryStart + trySize, end);
            const qsizetype finallyStart = std::min(catchStart + catchSize, end);
            const qsizetype after = std::min(finallyStart + finallySize, end);
            pc = after;
            std::optional<Completion> completion;
            std::optional<Thrown> pending;
            // Only Thrown is caught here. Abort and other exceptions pass straight through without
            // running the finally block.
            try {
                completion = run(code, tryStart, catchStart);
            } catch (const Thrown &t) {
                if (flags & 1) {
                    if (catchRegister >= 0) {
                        if (Value *r = reg(catchRegister))
                            *r = t.value;
                    } else
                        defineLocal(catchName, t.value);
                    try {
                        completion = run(code, catchStart, finallyStart);
                    } catch (const Thrown &again) {
                        pending = again;
                    }
                } else
                    pending = t;
            }
            // The finally block runs after both normal and thrown completion of the try block.
            if (flags & 2) {
                const Completion f = run(code, finallyStart, after);
                // A return or jump in the finally block wins.
                if (f.kind != Completion::Normal)
                    return f;
            }
            // An uncaught or rethrown value resurfaces only after finally has run.
            if (pending)
                throw *pending;
            if (completion && completion->kind == Completion::Return)
                return *completion;
            if (completion && completion->kind == Completion::Jump)
                if (auto out = jumpTo(completion->to))
                    return *out;
            break;
        }
        case 0x2A: // Throw
            throw Thrown{pop()};

        // ---------------------------------------------------- stage objects
        case 0x22: { // GetProperty
            const double number = popNumber();
            // NaN maps to index -1.
            const int index = std::isnan(number) ? -1 : toInt32(number); // no number names no property
            const Value t = pop();
            DisplayObject *d = targetOf(t);
            push(d ? player.getProperty(d, index) : Value());
            break;
        }
        case 0x23: { // SetProperty
            const Value v = pop();
            const int index = toInt32(popNumber());
            const Value t = pop();
            if (DisplayObject *d = targetOf(t))
                player.setProperty(d, index, v);
            break;
        }
        case 0x24: { // CloneSprite
            const double depth = popNumber();
            const QString name = popString();
            const Value src = pop();
            if (DisplayObject *d = targetOf(src))
                player.duplicate(d, name, int(std::clamp(depth, -16384.0, 2130690045.0)) + 16384);
            break;
        }
        case 0x25: { // RemoveSprite
            const Value t = pop();
            if (DisplayObject *d = targetOf(t))
                removeClip(in, d);
            break;
        }
        case 0x26: { // Trace
            const Value v = pop();
            player.trace(v.isUndefined() ? QStringLiteral("undefined") : in.toString(v));
            break;
        }
        case 0x27: { // StartDrag
            const Value t = pop();
            const bool lockCenter = in.toBool(pop());
            std::optional<QRectF> limit;
            if (in.toBool(pop())) {
                const double y2 = popNumber(), x2 = popNumber(), y1 = popNumber(), x1 = popNumber();
                // The constraint coordinates are scaled by 20. normalized() keeps the rectangle
                // valid when the corners are given in reverse.
                limit = QRectF(QPointF(x1 * 20, y1 * 20), QPointF(x2 * 20, y2 * 20)).normalized();
            }
            DisplayObject *d = targetOf(t);
            // Dragging requires a target that has a parent.
            if (d && d->parent)
                player.startDrag(d, lockCenter, limit);
            break;
        }
        case 0x28: // EndDrag
            player.stopDrag();
            break;
        default:
            break; // unknown actions are skipped
        }
    }
    return {};
}

} // namespace orv::flash::avm1
