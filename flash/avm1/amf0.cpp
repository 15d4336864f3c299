/*
 * Encodes script values as big-endian AMF0 bytes and decodes them back. Writer walks a value
 * recursively and records each object it starts in `seen`, keyed by address. Meeting that object
 * again emits a Reference marker with its index. Reader mirrors this by appending each object it
 * creates to `objects` in the same order, so those indices resolve on the way back. Both stop at
 * kMaxDepth levels of nesting. The free functions at the end make one Writer or Reader per call.
 * writeMembers and readMembers share one instance across all members, so references can point from
 * one member into an earlier one.
 */
#include "flash/avm1/amf0.h"

#include <QHash>
#include <QtEndian>
#include <cstring>

namespace orv::flash::avm1::amf0 {

namespace {

enum Marker : uint8_t {
    Number = 0x00, Boolean = 0x01, String = 0x02, Object = 0x03, Null = 0x05, Undefined = 0x06, Reference = 0x07,
    EcmaArray = 0x08, ObjectEnd = 0x09, StrictArray = 0x0A, Date = 0x0B, LongString = 0x0C,
};

// Past this depth the writer puts undefined in place of the object, while the reader rejects the
// whole input.
constexpr int kMaxDepth = 64;

// Writes the high byte first, so 0x1234 appends 0x12 then 0x34.
void u16(QByteArray &out, uint16_t v)
{
    out += char(v >> 8);
    out += char(v & 0xFF);
}

void u32(QByteArray &out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out += char((v >> s) & 0xFF);
}

// The double's bits are copied into an integer and emitted most significant byte first, giving the
// 8-byte big-endian number AMF0 uses.
void number(QByteArray &out, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int s = 56; s >= 0; s -= 8)
        out += char((bits >> s) & 0xFF);
}

struct Writer {
    Interpreter &in;
    QByteArray &out;
    // Maps an object's address to the index it got when first written; the reader's `objects` list
    // must fill in the same order for Reference indices to match.
    QHash<const avm1::Object *, int> seen;
    int depth = 0;

    // Each enumerable property whose value passes writable() goes out as key then value; functions
    // are dropped along with their keys. The list ends with an empty key (two zero bytes) and the
    // ObjectEnd marker.
    void properties(const ObjectPtr &o)
    {
        for (const QString &k : in.enumerate(o)) {
            const Value v = in.get(o, k);
            if (!writable(v))
                continue;
            writeKey(out, k);
            value(v);
        }
        u16(out, 0);
        out += char(ObjectEnd);
    }

    void value(const Value &v)
    {
        switch (v.type) {
        case Value::Undefined:
            out += char(Undefined);
            return;
        case Value::Null:
            out += char(Null);
            return;
        case Value::Bool:
            out += char(Boolean);
            out += char(v.b ? 1 : 0);
            return;
        case Value::Number:
            out += char(Number);
            number(out, v.n);
            return;
        case Value::String: {
            const QByteArray s = v.s.toUtf8();
            // The length counts UTF-8 bytes, not characters; text over 65535 bytes needs the long
            // form with a 32-bit length.
            if (s.size() > 0xFFFF) {
                out += char(LongString);
                u32(out, uint32_t(s.size()));
            } else {
                out += char(String);
                u16(out, uint16_t(s.size()));
            }
            out += s;
            return;
        }
        case Value::Obj:
            break;
        }
        const ObjectPtr &o = v.o;
        // Indices above 0xFFFF do not fit the 16-bit reference field, so such objects are written
        // out in full again.
        if (auto it = seen.constFind(o.get()); it != seen.cend() && *it <= 0xFFFF) {
            out += char(Reference);
            u16(out, uint16_t(*it));
            return;
        }
        // Dates never enter `seen`, and the reader does not list them either, so they are never
        // reference targets; the zone field is always written as zero.
        if (o->kind == Kind::Date) {
            out += char(Date);
            number(out, o->primitive.n);
            u16(out, 0);
            return;
        }
        // The object is registered before its properties are written, so a property leading back
        // to it becomes a reference instead of endless recursion.
        const int index = int(seen.size());
        seen.insert(o.get(), index);
        if (++depth > kMaxDepth) {
            out += char(Undefined);
            --depth;
            return;
        }
        // Arrays are written as ECMA arrays with their length first, then their elements as
        // ordinary string-keyed properties.
        if (o->kind == Kind::Array) {
            out += char(EcmaArray);
            u32(out, uint32_t(in.lengthOf(o)));
        } else {
            out += char(Object);
        }
        properties(o);
        --depth;
    }
};

struct Reader {
    Interpreter &in;
    const QByteArray &data;
    // A reference to the caller's cursor: every successful read advances it, so the caller learns
    // where the value ended.
    qsizetype &pos;
    std::vector<ObjectPtr> objects;

    // True when n more bytes remain past pos; a negative n is refused.
    bool need(qsizetype n) const { return n >= 0 && pos + n <= data.size(); }
    bool u16(uint16_t *v)
    {
        if (!need(2))
            return false;
        *v = qFromBigEndian<uint16_t>(data.constData() + pos);
        pos += 2;
        return true;
    }
    bool u32(uint32_t *v)
    {
        if (!need(4))
            return false;
        *v = qFromBigEndian<uint32_t>(data.constData() + pos);
        pos += 4;
        return true;
    }
    bool number(double *d)
    {
        if (!need(8))
            return false;
        const uint64_t bits = qFromBigEndian<uint64_t>(data.constData() + pos);
        std::memcpy(d, &bits, 8);
        pos += 8;
        return true;
    }
    bool text(qsizetype n, QString *s)
    {
        if (!need(n))
            return false;
        *s = QString::fromUtf8(data.constData() + pos, n);
        pos += n;
        return true;
    }

    // Pairs up to the end marker.
    bool properties(const ObjectPtr &o, int depth)
    {
        for (;;) {
            QString key;
            if (!readKey(data, pos, &key))
                return false;
            // An empty key ends the list and must be followed by ObjectEnd; otherwise the data is
            // rejected.
            if (key.isEmpty()) {
                if (!need(1) || uint8_t(data[pos]) != ObjectEnd)
                    return false;
                ++pos;
                return true;
            }
            Value v;
            if (!value(&v, depth + 1))
                return false;
            in.set(o, key, v);
        }
    }

    bool value(Value *out, int depth)
    {
        // A value nested deeper than kMaxDepth fails the whole read rather than being cut short.
        if (depth > kMaxDepth || !need(1))
            return false;
        const uint8_t marker = uint8_t(data[pos++]);
        switch (marker) {
        case Number: {
            double d;
            if (!number(&d))
                return false;
            *out = Value(d);
            return true;
        }
        case Boolean:
            if (!need(1))
                return false;
            *out = Value(data[pos++] != 0);
            return true;
        case String:
        case LongString: {
            uint16_t n16 = 0;
            uint32_t n32 = 0;
            // Both forms check the byte count against the remaining data before decoding the UTF-8
            // text.
            if (marker == String ? !u16(&n16) : !u32(&n32))
                return false;
            QString s;
            if (!text(marker == String ? n16 : qsizetype(n32), &s))
                return false;
            *out = Value(s);
            return true;
        }
        case Null:
            *out = Value::null();
            return true;
        case Undefined:
            *out = Value();
            return true;
        case Reference: {
            uint16_t i;
            // Indices count objects in the order this Reader created them, so an index not yet
            // reached is rejected.
            if (!u16(&i) || i >= objects.size())
                return false;
            *out = Value(objects[i]);
            return true;
        }
        case Date: {
            double ms;
            uint16_t zone;
            if (!number(&ms) || !u16(&zone))
                return false;
            // The date is rebuilt with the script's global Date constructor, passing the
            // milliseconds; the zone is read and dropped, and the read fails unless the
            // constructor yields an object.
            const Value ctor = in.get(in.global(), QStringLiteral("Date"));
            const Value d = in.construct(ctor, {Value(ms)});
            *out = d;
            return d.type == Value::Obj;
        }
        case Object:
        case EcmaArray: {
            uint32_t count = 0;
            if (marker == EcmaArray && !u32(&count))
                return false;
            const ObjectPtr o = marker == EcmaArray ? in.newArray() : in.newObject();
            // The object is listed before its properties are read, so a property referring back to
            // it resolves.
            objects.push_back(o);
            if (!properties(o, depth))
                return false;
            // The declared count can only raise the length. For example, count 5 with elements "0"
            // and "1" gives length 5, while a smaller count never shortens it.
            if (marker == EcmaArray && in.lengthOf(o) < count)
                in.setLength(o, count);
            *out = Value(o);
            return true;
        }
        case StrictArray: {
            uint32_t count;
            // Each element takes at least a byte.
            if (!u32(&count) || !need(count))
                return false;
            const ObjectPtr o = in.newArray();
            // Elements are stored under the keys "0" to count-1, each read one level deeper.
            objects.push_back(o);
            for (uint32_t i = 0; i < count; ++i) {
                Value v;
                if (!value(&v, depth + 1))
                    return false;
                in.set(o, QString::number(i), v);
            }
            *out = Value(o);
            return true;
        }
        default:
            return false;
        }
    }
};

} // namespace

bool writable(const Value &v)
{
    // Every value except a function object can be written, including all primitives.
    return !(v.type == Value::Obj && v.o->isFunction());
}

void writeKey(QByteArray &out, const QString &key)
{
    // Keys are cut to 65535 UTF-8 bytes to fit the 16-bit length, which can split a multi-byte
    // character.
    const QByteArray k = key.toUtf8().left(0xFFFF);
    u16(out, uint16_t(k.size()));
    out += k;
}

void write(Interpreter &in, QByteArray &out, const Value &v)
{
    // A fresh reference table per call, so references never reach between separate calls.
    Writer{in, out, {}, 0}.value(v);
}

void writeMembers(Interpreter &in, QByteArray &out, const ObjectPtr &o)
{
    // Unlike properties(), no end marker is written: each member is followed by a single zero
    // byte. The one Writer means an object that appears in two members is written in full once and
    // referred to afterwards.
    Writer w{in, out, {}, 0};
    for (const QString &k : in.enumerate(o)) {
        const Value v = in.get(o, k);
        if (!writable(v))
            continue;
        writeKey(out, k);
        w.value(v);
        out += char(0);
    }
}

bool readMembers(Interpreter &in, const QByteArray &data, qsizetype pos, const ObjectPtr &into)
{
    // The Reader holds a reference to this local copy of pos, so the loop condition sees each
    // member's advance. Reading runs to the end of the data. A damaged value or a missing trailing
    // zero returns false, and members read before the failure remain set on `into`.
    Reader r{in, data, pos, {}};
    while (pos < data.size()) {
        QString key;
        Value v;
        if (!readKey(data, pos, &key) || !r.value(&v, 0) || pos >= data.size() || data[pos] != 0)
            return false;
        ++pos;
        in.set(into, key, v);
    }
    return true;
}

bool readKey(const QByteArray &data, qsizetype &pos, QString *key)
{
    // The key is a 16-bit big-endian byte length and then that many UTF-8 bytes; pos moves only on
    // success.
    if (pos + 2 > data.size())
        return false;
    const uint16_t n = qFromBigEndian<uint16_t>(data.constData() + pos);
    if (pos + 2 + n > data.size())
        return false;
    *key = QString::fromUtf8(data.constData() + pos + 2, n);
    pos += 2 + n;
    return true;
}

bool read(Interpreter &in, const QByteArray &data, qsizetype &pos, Value *out)
{
    // A fresh Reader, so references can only reach objects created within this one value.
    Reader r{in, data, pos, {}};
    return r.value(out, 0);
}

} // namespace orv::flash::avm1::amf0
