// A listing of action bytecode, one action a line, for reading movies.
#include "flash/avm1/disasm.h"

#include "swf/bytes.h"

#include <QHash>

namespace orv::flash::avm1 {

namespace {

// Maps each known opcode to its display name. It is built once, on the first call, as a
// function-local static, and every later call shares it. An opcode missing from the table prints
// as "?" followed by its hex value.
const QHash<int, const char *> &names()
{
    static const QHash<int, const char *> n = {
        {0x04, "NextFrame"}, {0x05, "PrevFrame"}, {0x06, "Play"}, {0x07, "Stop"}, {0x08, "ToggleQuality"},
        {0x09, "StopSounds"}, {0x0A, "Add"}, {0x0B, "Subtract"}, {0x0C, "Multiply"}, {0x0D, "Divide"},
        {0x0E, "Equals"}, {0x0F, "Less"}, {0x10, "And"}, {0x11, "Or"}, {0x12, "Not"}, {0x13, "StringEquals"},
        {0x14, "StringLength"}, {0x15, "StringExtract"}, {0x17, "Pop"}, {0x18, "ToInteger"}, {0x1C, "GetVariable"},
        {0x1D, "SetVariable"}, {0x20, "SetTarget2"}, {0x21, "StringAdd"}, {0x22, "GetProperty"},
        {0x23, "SetProperty"}, {0x24, "CloneSprite"}, {0x25, "RemoveSprite"}, {0x26, "Trace"}, {0x27, "StartDrag"},
        {0x28, "EndDrag"}, {0x29, "StringLess"}, {0x2A, "Throw"}, {0x2B, "CastOp"}, {0x2C, "ImplementsOp"},
        {0x30, "RandomNumber"}, {0x31, "MBStringLength"}, {0x32, "CharToAscii"}, {0x33, "AsciiToChar"},
        {0x34, "GetTime"}, {0x35, "MBStringExtract"}, {0x36, "MBCharToAscii"}, {0x37, "MBAsciiToChar"},
        {0x3A, "Delete"}, {0x3B, "Delete2"}, {0x3C, "DefineLocal"}, {0x3D, "CallFunction"}, {0x3E, "Return"},
        {0x3F, "Modulo"}, {0x40, "NewObject"}, {0x41, "DefineLocal2"}, {0x42, "InitArray"}, {0x43, "InitObject"},
        {0x44, "TypeOf"}, {0x45, "TargetPath"}, {0x46, "Enumerate"}, {0x47, "Add2"}, {0x48, "Less2"},
        {0x49, "Equals2"}, {0x4A, "ToNumber"}, {0x4B, "ToString"}, {0x4C, "PushDuplicate"}, {0x4D, "StackSwap"},
        {0x4E, "GetMember"}, {0x4F, "SetMember"}, {0x50, "Increment"}, {0x51, "Decrement"}, {0x52, "CallMethod"},
        {0x53, "NewMethod"}, {0x54, "InstanceOf"}, {0x55, "Enumerate2"}, {0x60, "BitAnd"}, {0x61, "BitOr"},
        {0x62, "BitXor"}, {0x63, "BitLShift"}, {0x64, "BitRShift"}, {0x65, "BitURShift"}, {0x66, "StrictEquals"},
        {0x67, "Greater"}, {0x68, "StringGreater"}, {0x69, "Extends"}, {0x81, "GotoFrame"}, {0x83, "GetURL"},
        {0x87, "StoreRegister"}, {0x88, "ConstantPool"}, {0x8A, "WaitForFrame"}, {0x8B, "SetTarget"},
        {0x8C, "GoToLabel"}, {0x8D, "WaitForFrame2"}, {0x8E, "DefineFunction2"}, {0x8F, "Try"}, {0x94, "With"},
        {0x96, "Push"}, {0x99, "Jump"}, {0x9A, "GetURL2"}, {0x9B, "DefineFunction"}, {0x9D, "If"}, {0x9E, "Call"},
        {0x9F, "GotoFrame2"}};
    return n;
}

// Turns raw bytes into a double-quoted literal for the listing, reading them as UTF-8. Backslashes
// are escaped before quotes and newlines, so the backslashes added by those later steps are not
// doubled; for example a"b becomes "a\"b".
QString quoted(const QByteArray &s)
{
    QString q = QString::fromUtf8(s);
    q.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\"")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

// Walks the bytes from offset 0 and emits one line per action, each starting with that action's
// offset. It recurses into function and With bodies with the indent one deeper, two spaces per
// level. The constant pool lives only within one call, so a nested body starts with an empty pool
// and shows pool references as cN until that body declares its own pool.
QStringList disassemble(QByteArrayView code, int indent)
{
    QStringList out;
    QList<QByteArray> pool;
    const QString pad(indent * 2, QLatin1Char(' '));
    // Offsets are relative to the start of this slice, so a nested body's offsets restart at 0.
    qsizetype pc = 0;
    while (pc < code.size()) {
        const uint8_t op = uint8_t(code[pc]);
        qsizetype len = 0, body = pc + 1;
        // Opcodes at or above 0x80 are followed by a two-byte little-endian length, and the body
        // starts after those three bytes. If fewer than three bytes remain, the action is treated
        // as having no body.
        if (op >= 0x80 && pc + 2 < code.size()) {
            len = uint8_t(code[pc + 1]) | (qsizetype(uint8_t(code[pc + 2])) << 8);
            body = pc + 3;
        }
        // Clamps the body end to the buffer size, so a length that runs past the end still gives a
        // valid slice. For example, pc 10 with length 50 in a 30-byte buffer gives next 30.
        const qsizetype next = std::min(body + len, code.size());
        swf::ByteReader b(code.sliced(body, next - body));
        // The offset is right-aligned in four columns, giving lines such as "  12: Push".
        QString line = pad + QStringLiteral("%1: ").arg(pc, 4) + QLatin1String(names().value(op, "?"));
        // A zero opcode ends the listing, even if more bytes follow it.
        if (op == 0) {
            out << line + QStringLiteral("End");
            break;
        }
        // Only unknown opcodes get their value appended, e.g. opcode 1 shows as "? 0x01".
        if (!names().contains(op))
            line += QStringLiteral(" 0x%1").arg(op, 2, 16, QLatin1Char('0'));
        switch (op) {
        case 0x96: {
            QStringList items;
            // Reads typed items until the body is used up or the reader overruns. An unknown type
            // tag seeks to the end, which stops the loop after printing "?N".
            while (!b.atEnd() && !b.overrun()) {
                const uint8_t t = b.u8();
                switch (t) {
                case 0: items << quoted(b.cstring()); break;
                case 1: items << QString::number(b.f32()) + QLatin1Char('f'); break;
                case 2: items << QStringLiteral("null"); break;
                case 3: items << QStringLiteral("undefined"); break;
                case 4: items << QStringLiteral("r%1").arg(b.u8()); break;
                case 5: items << (b.u8() ? QStringLiteral("true") : QStringLiteral("false")); break;
                case 6: items << QString::number(b.f64(), 'g', 17); break;
                case 7: items << QString::number(b.s32()) + QLatin1Char('i'); break;
                case 8:
                case 9: {
                    // Type 8 carries a one-byte index and type 9 a two-byte index. An index inside
                    // the pool seen so far prints that string; any other index prints as cN.
                    const int i = t == 8 ? b.u8() : b.u16();
                    items << (i < pool.size() ? quoted(pool[i]) : QStringLiteral("c%1").arg(i));
                    break;
                }
                default: items << QStringLiteral("?%1").arg(t); b.seek(b.size()); break;
                }
            }
            line += QLatin1Char(' ') + items.join(QStringLiteral(", "));
            break;
        }
        case 0x88: {
            // Each ConstantPool replaces the previous pool. Reading stops early at the end of the
            // body, so the printed count is the number of strings actually read, which can be
            // smaller than the declared count.
            pool.clear();
            const int n = b.u16();
            for (int i = 0; i < n && !b.atEnd(); ++i)
                pool << b.cstring();
            line += QStringLiteral(" [%1 strings]").arg(pool.size());
            break;
        }
        case 0x99:
        case 0x9D:
            // Branch offsets are relative to the end of the action. An action at 10 with a
            // two-byte body ends at 15, so an offset of -5 prints "-> 10".
            line += QStringLiteral(" -> %1").arg(next + b.s16());
            break;
        case 0x87:
            line += QStringLiteral(" r%1").arg(b.u8());
            break;
        case 0x81:
            line += QStringLiteral(" %1").arg(b.u16());
            break;
        case 0x83: {
            const QByteArray url = b.cstring();
            line += QLatin1Char(' ') + quoted(url) + QLatin1Char(' ') + quoted(b.cstring());
            break;
        }
        case 0x8B:
        case 0x8C:
            line += QLatin1Char(' ') + quoted(b.cstring());
            break;
        case 0x9A:
        case 0x9F:
            line += QStringLiteral(" flags=%1").arg(b.u8());
            break;
        case 0x9B:
        case 0x8E: {
            const QByteArray name = b.cstring();
            const int n = b.u16();
            QStringList params;
            if (op == 0x8E) {
                const int regs = b.u8();
                const int flags = b.u16();
                line += QStringLiteral(" regs=%1 flags=0x%2").arg(regs).arg(flags, 0, 16);
                for (int i = 0; i < n && !b.atEnd(); ++i) {
                    const int r = b.u8();
                    params << QStringLiteral("r%1:").arg(r) + QString::fromUtf8(b.cstring());
                }
            } else
                for (int i = 0; i < n && !b.atEnd(); ++i)
                    params << QString::fromUtf8(b.cstring());
            // The body size follows the parameter list. The body itself comes right after this
            // action rather than inside its length.
            const qsizetype size = b.u16();
            out << line + QLatin1Char(' ') + quoted(name) + QStringLiteral("(") + params.join(QStringLiteral(", ")) + QStringLiteral(") {");
            // The nested slice is clamped to the bytes that remain, so an oversized body lists
            // only what exists.
            out << disassemble(code.sliced(next, std::min(size, code.size() - next)), indent + 1);
            // Six spaces after the padding line the closing brace up past the four-column offset
            // and ": ".
            out << pad + QStringLiteral("      }");
            // Skips both the header and the body. The continue is needed because the header line
            // has already been emitted.
            pc = next + size;
            continue;
        }
        case 0x94: {
            const qsizetype size = b.u16();
            out << line + QStringLiteral(" {");
            out << disassemble(code.sliced(next, std::min(size, code.size() - next)), indent + 1);
            out << pad + QStringLiteral("      }");
            pc = next + size;
            continue;
        }
        case 0x8F: {
            const uint8_t flags = b.u8();
            const int t = b.u16(), c = b.u16(), f = b.u16();
            line += QStringLiteral(" flags=%1 try=%2 catch=%3 finally=%4").arg(flags).arg(t).arg(c).arg(f);
            // Flag bit 4 selects between a catch register and a catch variable name, and only one
            // of the two is encoded.
            line += (flags & 4) ? QStringLiteral(" r%1").arg(b.u8()) : QLatin1Char(' ') + quoted(b.cstring());
            break;
        }
        default:
            break;
        }
        out << line;
        pc = next;
    }
    return out;
}

} // namespace orv::flash::avm1
