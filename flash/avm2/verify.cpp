// The checks a method body passes before it first runs: known opcodes,
// operands within their pools, branches onto instructions, registers in
// range. What fails is refused with the reference's VerifyError.
#include "flash/avm2/verify.h"

namespace orv::flash::avm2 {

namespace {

// Carries an error number and its message arguments from the failing check up to verifyBody, which
// turns them into the VerifyError.
struct Refusal {
    int id;
    QStringList args;
};

// Reads instruction bytes in order. Any read past the end throws refusal 1020, so a truncated
// operand ends the walk.
class Cursor {
public:
    Cursor(const QByteArray &code) : d_(reinterpret_cast<const uint8_t *>(code.constData())), n_(size_t(code.size())) {}
    bool atEnd() const { return pos_ >= n_; }
    size_t pos() const { return pos_; }
    uint8_t u8()
    {
        if (pos_ >= n_)
            throw Refusal{1020, {}};
        return d_[pos_++];
    }
    // Seven bits per byte, lowest group first, continuing while the high bit is set, for at most
    // five bytes. The bytes 0x96 0x01 give 0x16 | (0x01 << 7) = 150. Bits of the fifth byte that
    // shift past 32 are lost.
    uint32_t u30()
    {
        uint32_t v = 0;
        for (int i = 0; i < 5; ++i) {
            const uint8_t b = u8();
            v |= uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80))
                break;
        }
        return v;
    }
    // Three bytes, low byte first, sign-extended from bit 23. The bytes 0xFE 0xFF 0xFF give
    // 0xFFFFFE, which becomes -2.
    int32_t s24()
    {
        uint32_t v = u8();
        v |= uint32_t(u8()) << 8;
        v |= uint32_t(u8()) << 16;
        return (v & 0x800000) ? int32_t(v | 0xFF000000u) : int32_t(v);
    }

private:
    const uint8_t *d_;
    size_t n_;
    size_t pos_ = 0;
};

// Operand shapes: each tells walk which operands follow an opcode and which pool or range they are
// checked against.
enum Operands : uint8_t {
    None, Name, NameArgs, Str, Int, Uint, Dbl, Nsp, Method, Klass, Reg, RegReg, Branch, Byte, Short, Switch, Debug, Slot,
    Count, Exc, Dxns, Bad
};

// Any opcode not listed is Bad and is refused. 0x43 and 0x44 share NameArgs with the
// multiname-and-count opcodes, but walk reads their first operand differently.
Operands layout(uint8_t op)
{
    switch (op) {
    case 0x01: case 0x02: case 0x03: case 0x09: case 0x1C: case 0x1D: case 0x1E: case 0x1F: case 0x20: case 0x21:
    case 0x23: case 0x26: case 0x27: case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x30: case 0x47: case 0x48: case 0x57:
    case 0x64: case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x76: case 0x77: case 0x78: case 0x81:
    case 0x82: case 0x83: case 0x84: case 0x85: case 0x87: case 0x88: case 0x89: case 0x90: case 0x91: case 0x93: case 0x95:
    case 0x96: case 0x97: case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: case 0xA5: case 0xA6: case 0xA7: case 0xA8:
    case 0xA9: case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF: case 0xB0: case 0xB1: case 0xB3: case 0xB4:
    case 0xC0: case 0xC1: case 0xC4: case 0xC5: case 0xC6: case 0xC7: case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4:
    case 0xD5: case 0xD6: case 0xD7: case 0x50: case 0x51: case 0x52: case 0x35: case 0x36: case 0x37: case 0x38: case 0x39:
    case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0xF3:
        return None;
    case 0x04: case 0x05: case 0x59: case 0x5D: case 0x5E: case 0x5F: case 0x60: case 0x61: case 0x66: case 0x68: case 0x6A:
    case 0x80: case 0x86: case 0xB2:
        return Name;
    case 0x45: case 0x46: case 0x4A: case 0x4C: case 0x4E: case 0x4F:
        return NameArgs;
    case 0x06: case 0x2C: case 0xF1:
        return Str;
    case 0x2D:
        return Int;
    case 0x2E:
        return Uint;
    case 0x2F:
        return Dbl;
    case 0x31:
        return Nsp;
    case 0x40:
        return Method;
    case 0x58:
        return Klass;
    case 0x08: case 0x62: case 0x63: case 0x92: case 0x94: case 0xC2: case 0xC3:
        return Reg;
    case 0x32:
        return RegReg;
    case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x16:
    case 0x17: case 0x18: case 0x19: case 0x1A:
        return Branch;
    case 0x24:
        return Byte;
    case 0x25:
        return Short;
    case 0x1B:
        return Switch;
    case 0xEF:
        return Debug;
    case 0x65: case 0x67: case 0x6C: case 0x6D: case 0x6E: case 0x6F: case 0xF0: case 0xF2:
        return Slot;
    case 0x41: case 0x42: case 0x49: case 0x53: case 0x55: case 0x56:
        return Count;
    case 0x07:
        return Dxns;
    case 0x43: case 0x44:
        return NameArgs; // an index and a count
    case 0x5A:
        return Exc;
    default:
        return Bad;
    }
}

void refuseIndex(uint32_t i, size_t n)
{
    throw Refusal{1032, {QString::number(i), QString::number(n)}};
}

// One pass decodes every instruction and records where each starts. Branch targets, switch targets
// and exception handlers are checked only after the pass, because a forward jump names an
// instruction not yet read.
void walk(const AbcFile &abc, AbcBody &body, const AbcMethodInfo &info, const QString &name)
{
    if (body.code.isEmpty())
        throw Refusal{1043, {}};
    Cursor c(body.code);
    // One flag per byte marks where an instruction begins, and the flags stay in the body. valid()
    // accepts only targets that land on a set flag, so a jump into the middle of an operand is
    // refused.
    body.starts.assign(size_t(body.code.size()) + 1, 0);
    std::vector<std::pair<size_t, int64_t>> targets; // (from, target)
    const uint32_t locals = body.localCount;
    auto reg = [&](uint32_t r) {
        if (r >= locals)
            throw Refusal{1025, {QString::number(r)}};
    };
    auto name_ = [&](uint32_t i) {
        // Multiname index 0 is refused, as is any index past the pool.
        if (i == 0 || i >= abc.multinames.size())
            refuseIndex(i, abc.multinames.size());
    };
    while (!c.atEnd()) {
        const size_t at = c.pos();
        body.starts[at] = 1;
        const uint8_t op = c.u8();
        switch (layout(op)) {
        case None:
            // These opcodes carry no operand but name register op & 3, so 0xD6 names register 2,
            // which must still be below localCount.
            if (op >= 0xD0 && op <= 0xD7)
                reg(uint32_t(op & 3));
            break;
        case Name:
            name_(c.u30());
            break;
        case NameArgs:
            // For 0x44 the first operand is a method index checked against the method pool; for
            // 0x43 it is read without a pool check. In both cases a second operand, a count,
            // follows and is skipped.
            if (op == 0x43 || op == 0x44) {
                const uint32_t m = c.u30();
                if (op == 0x44 && m >= abc.methods.size())
                    throw Refusal{1027, {QString::number(m), QString::number(abc.methods.size())}};
            } else {
                name_(c.u30());
            }
            c.u30();
            break;
        case Str: {
            const uint32_t s = c.u30();
            if (op == 0x06 && !(info.flags & AbcMethodInfo::SetDxns))
                throw Refusal{1015, {name}};
            // String index 0 is accepted except for opcode 0x2C, and opcode 0x06 also needs the
            // method's SetDxns flag.
            if (s >= abc.strings.size() || (op == 0x2C && s == 0))
                refuseIndex(s, abc.strings.size());
            break;
        }
        case Int: {
            const uint32_t i = c.u30();
            // The int, uint, double and namespace pools refuse index 0 as well as out-of-range
            // indexes. Method and class indexes accept 0 as a valid entry.
            if (i == 0 || i >= abc.ints.size())
                refuseIndex(i, abc.ints.size());
            break;
        }
        case Uint: {
            const uint32_t i = c.u30();
            if (i == 0 || i >= abc.uints.size())
                refuseIndex(i, abc.uints.size());
            break;
        }
        case Dbl: {
            const uint32_t i = c.u30();
            if (i == 0 || i >= abc.doubles.size())
                refuseIndex(i, abc.doubles.size());
            break;
        }
        case Nsp: {
            const uint32_t i = c.u30();
            if (i == 0 || i >= abc.namespaces.size())
                refuseIndex(i, abc.namespaces.size());
            break;
        }
        case Method: {
            const uint32_t m = c.u30();
            if (m >= abc.methods.size())
                throw Refusal{1027, {QString::number(m), QString::number(abc.methods.size())}};
            break;
        }
        case Klass: {
            const uint32_t k = c.u30();
            if (k >= abc.instances.size())
                throw Refusal{1060, {QString::number(k), QString::number(abc.instances.size())}};
            break;
        }
        case Reg:
            reg(c.u30());
            break;
        case RegReg:
            reg(c.u30());
            reg(c.u30());
            break;
        case Branch: {
            const int32_t off = c.s24();
            // The offset counts from the end of the operand: a branch at 10 with offset -4 ends
            // its operand at 14 and targets 10.
            targets.emplace_back(at, int64_t(c.pos()) + off);
            break;
        }
        case Byte:
            c.u8();
            break;
        case Short:
            c.u30();
            break;
        case Switch: {
            // Switch offsets count from the instruction's own start, not from the end of its
            // operands. n cases are followed by n + 1 offsets, all recorded against this
            // instruction.
            targets.emplace_back(at, int64_t(at) + c.s24());
            const uint32_t n = c.u30();
            // A case count larger than the whole code cannot be backed by offsets, so it is
            // refused before the loop reads any.
            if (n > uint32_t(body.code.size()))
                throw Refusal{1020, {}};
            for (uint32_t i = 0; i <= n; ++i)
                targets.emplace_back(at, int64_t(at) + c.s24());
            break;
        }
        case Debug:
            c.u8();
            c.u30();
            c.u8();
            c.u30();
            break;
        case Slot:
        case Count:
            c.u30();
            break;
        case Exc: {
            const uint32_t e = c.u30();
            if (e >= body.exceptions.size())
                throw Refusal{1107, {}};
            break;
        }
        case Dxns:
            if (!(info.flags & AbcMethodInfo::SetDxns))
                throw Refusal{1015, {name}};
            break;
        case Bad:
            throw Refusal{1011, {name, QString::number(op), QString::number(at)}};
        }
    }
    // The target must lie inside the code and on a recorded instruction start.
    const auto valid = [&](int64_t t) { return t >= 0 && t < int64_t(body.code.size()) && body.starts[size_t(t)]; };
    for (const auto &[from, t] : targets)
        if (!valid(t))
            throw Refusal{1021, {}};
    for (const AbcException &e : body.exceptions) {
        // from and to form a byte range that may end exactly at the end of the code; only the
        // handler target must land on an instruction start.
        if (e.from > e.to || e.to > uint32_t(body.code.size()) || !valid(int64_t(e.target)))
            throw Refusal{1054, {}};
    }
}

} // namespace

// verified acts as a three-way state: 0 for unchecked, 1 for passed, -1 for refused. Once an
// outcome is recorded, later calls return at once, and a refused body keeps the same error object
// to throw.
void verifyBody(Vm &vm, const AbcFile &abc, AbcBody &body, const AbcMethodInfo &info, const QString &name)
{
    if (body.verified)
        return;
    try {
        walk(abc, body, info, name);
        body.verified = 1;
    } catch (const Refusal &r) {
        body.verified = -1;
        body.verifyError = vm.makeError(QStringLiteral("VerifyError"), r.id, r.args);
    }
}

} // namespace orv::flash::avm2
