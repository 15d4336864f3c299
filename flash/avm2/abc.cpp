/*
 * Turns a block of ABC bytecode into an AbcFile and answers constant and name lookups on the
 * result. A Reader walks the byte view with bounds-checked reads. parse reads every section
 * strictly in stream order: the constant pools, then namespaces (taken from the Vm), namespace
 * sets, multinames, methods, metadata, instances and classes, scripts and bodies. Each index is
 * checked against the pools already read. Any failure throws Corrupt, which only parseAbc catches,
 * turning it into a false return and a message. constant and qualified then read the finished
 * file.
 */
#include "flash/avm2/abc.h"

#include "flash/avm2/vm.h"

#include <cstring>

namespace orv::flash::avm2 {

namespace {

// Thrown on any malformed input and carried up to parseAbc; the message is what the caller sees.
struct Corrupt {
    QString message;
};

// Reads forward from pos_ and never rewinds; each read throws Corrupt rather than going past the
// end.
class Reader {
public:
    explicit Reader(QByteArrayView d) : d_(d) {}
    uint8_t u8()
    {
        if (pos_ >= d_.size())
            throw Corrupt{QStringLiteral("Error #1107: The ABC data is corrupt, attempt to read out of bounds.")};
        return uint8_t(d_[pos_++]);
    }
    // Little-endian: the first byte is the low one.
    uint16_t u16()
    {
        const uint16_t lo = u8();
        return uint16_t(lo | (u8() << 8));
    }
    // Variable-length integer of up to five bytes, seven bits each, low group first, stopping at a
    // byte whose top bit is clear. For example, 0x96 0x01 gives 0x16 + (1 << 7) = 150. Bits
    // shifted past 32 by the fifth byte are lost.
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
    // A count of entries each at least one byte long.
    uint32_t count()
    {
        // Each entry takes at least one byte, so a count larger than the bytes left cannot be
        // real. Rejecting it here keeps the later reserve calls from asking for huge vectors. The
        // extra one lets pools whose count includes entry 0, which is not stored, pass with
        // exactly enough bytes.
        const uint32_t n = u30();
        if (n > uint32_t(d_.size() - pos_) + 1)
            throw Corrupt{QStringLiteral("Error #1107: The ABC data is corrupt, attempt to read out of bounds.")};
        return n;
    }
    double d64()
    {
        // Eight little-endian bytes are gathered into an integer, then copied bitwise into the
        // double.
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= uint64_t(u8()) << (8 * i);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // Returns a view into the input without copying; it stays valid only while the input data
    // does.
    QByteArrayView bytes(uint32_t n)
    {
        if (n > uint32_t(d_.size() - pos_))
            throw Corrupt{QStringLiteral("Error #1107: The ABC data is corrupt, attempt to read out of bounds.")};
        const QByteArrayView out = d_.sliced(pos_, qsizetype(n));
        pos_ += qsizetype(n);
        return out;
    }

private:
    QByteArrayView d_;
    qsizetype pos_ = 0;
};

[[noreturn]] void outOfRange(uint32_t i, size_t n)
{
    throw Corrupt{QStringLiteral("Error #1032: Cpool index %1 is out of range %2.").arg(i).arg(n)};
}

template <class T>
void check(const std::vector<T> &v, uint32_t i)
{
    if (i >= v.size())
        outOfRange(i, v.size());
}

// abc is unused; only the index is compared with the method count.
void checkMethod(const AbcFile &abc, uint32_t i, uint32_t count)
{
    (void)abc;
    if (i >= count)
        throw Corrupt{QStringLiteral("Error #1027: Method_info %1 exceeds method_count=%2.").arg(i).arg(count)};
}

// Traits of an instance, class, script or body. The low four bits of the kind byte pick the
// layout, and the high four are attribute flags. Method and class indices are checked against
// counts that are known before the entries they name are read, so a trait may refer to a later
// method or class.
std::vector<AbcTrait> readTraits(Reader &r, AbcFile &abc, uint32_t methodCount, uint32_t classCount)
{
    std::vector<AbcTrait> out;
    const uint32_t n = r.count();
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        AbcTrait t;
        t.name = r.u30();
        check(abc.multinames, t.name);
        const uint8_t kind = r.u8();
        t.kind = kind & 0x0F;
        t.attrs = kind >> 4;
        switch (t.kind) {
        // Kinds 0 and 6 carry a type name and, when vindex is nonzero, a constant kind byte for a
        // default value.
        case 0:
        case 6:
            t.slotId = r.u30();
            t.typeName = r.u30();
            check(abc.multinames, t.typeName);
            t.vindex = r.u30();
            if (t.vindex)
                t.vkind = r.u8();
            break;
        case 1:
        case 2:
        case 3:
            t.slotId = r.u30();
            t.index = r.u30();
            checkMethod(abc, t.index, methodCount);
            break;
        case 4:
            t.slotId = r.u30();
            t.index = r.u30();
            if (t.index >= classCount)
                throw Corrupt{QStringLiteral("Error #1060: ClassInfo-%1 is not defined.").arg(t.index)};
            break;
        case 5:
            t.slotId = r.u30();
            t.index = r.u30();
            checkMethod(abc, t.index, methodCount);
            break;
        default:
            throw Corrupt{QStringLiteral("Error #1059: ClassInfo %1 exceeds class_count=%2.").arg(t.index).arg(classCount)};
        }
        // Attribute bit 0x04 means a list of metadata indices follows; these are stored but not
        // checked here.
        if (t.attrs & 0x04)
            for (uint32_t k = r.count(), j = 0; j < k; ++j)
                t.metadata.push_back(r.u30());
        out.push_back(std::move(t));
    }
    return out;
}

void parse(Vm &vm, Reader &r, AbcFile &abc)
{
    r.u16(); // minor
    r.u16(); // major
    // Pool counts include entry 0, which is not in the data, so reading starts at 1: a count of 3
    // reads two entries, and 0 or 1 reads none.
    for (uint32_t n = r.count(), i = 1; i < n; ++i)
        abc.ints.push_back(int32_t(r.u30()));
    for (uint32_t n = r.count(), i = 1; i < n; ++i)
        abc.uints.push_back(r.u30());
    abc.doubles[0] = std::nan("");
    for (uint32_t n = r.count(), i = 1; i < n; ++i)
        abc.doubles.push_back(r.d64());
    for (uint32_t n = r.count(), i = 1; i < n; ++i) {
        const uint32_t len = r.u30();
        // Each string is converted to a QString here, so the pool does not depend on the input
        // buffer.
        abc.strings.push_back(QString::fromUtf8(r.bytes(len)));
    }
    for (uint32_t n = r.count(), i = 1; i < n; ++i) {
        const uint8_t kind = r.u8();
        const uint32_t s = r.u30();
        check(abc.strings, s);
        const QString uri = abc.strings[s];
        Ns ns = nullptr;
        switch (kind) {
        // Kind 0x05 gets a private namespace from the Vm; the other accepted kinds are interned by
        // kind and URI. Any other kind byte makes the file corrupt.
        case 0x05:
            ns = vm.privateNamespace(uri);
            break;
        case 0x08:
        case 0x16:
            ns = vm.intern(Namespace::Public, uri);
            break;
        case 0x17:
            ns = vm.intern(Namespace::Internal, uri);
            break;
        case 0x18:
            ns = vm.intern(Namespace::Protected, uri);
            break;
        case 0x19:
            ns = vm.intern(Namespace::Explicit, uri);
            break;
        case 0x1A:
            ns = vm.intern(Namespace::StaticProtected, uri);
            break;
        default:
            throw Corrupt{QStringLiteral("Error #1107: The ABC data is corrupt, attempt to read out of bounds.")};
        }
        abc.namespaces.push_back(ns);
    }
    for (uint32_t n = r.count(), i = 1; i < n; ++i) {
        NsList set;
        for (uint32_t k = r.count(), j = 0; j < k; ++j) {
            const uint32_t ns = r.u30();
            check(abc.namespaces, ns);
            // Null entries, such as one at index 0, pass the range check but are left out of the
            // set.
            if (abc.namespaces[ns])
                set.push_back(abc.namespaces[ns]);
        }
        abc.nsSets.push_back(std::move(set));
    }
    for (uint32_t n = r.count(), i = 1; i < n; ++i) {
        AbcMultiname m;
        m.kind = r.u8();
        // String index 0 marks a wildcard name through anyName, and the name is then whatever
        // entry 0 of the pool holds.
        auto readName = [&] {
            const uint32_t s = r.u30();
            check(abc.strings, s);
            m.name = abc.strings[s];
            m.anyName = s == 0;
        };
        switch (m.kind) {
        case 0x07:
        case 0x0D: {
            const uint32_t ns = r.u30();
            check(abc.namespaces, ns);
            m.ns = abc.namespaces[ns];
            readName();
            break;
        }
        case 0x0F:
        case 0x10:
            readName();
            m.rtNs = true;
            break;
        case 0x11:
        case 0x12:
            m.rtNs = m.rtName = true;
            break;
        case 0x09:
        case 0x0E:
            readName();
            m.set = r.u30();
            check(abc.nsSets, m.set);
            // A set index of 0 passes check but is rejected, because these kinds need a real
            // namespace set.
            if (!m.set)
                outOfRange(0, abc.nsSets.size());
            break;
        case 0x1B:
        case 0x1C:
            m.set = r.u30();
            check(abc.nsSets, m.set);
            if (!m.set)
                outOfRange(0, abc.nsSets.size());
            m.rtName = true;
            break;
        case 0x1D:
            m.base = r.u30();
            for (uint32_t k = r.count(), j = 0; j < k; ++j)
                m.params.push_back(r.u30());
            break;
        default:
            throw Corrupt{QStringLiteral("Error #1107: The ABC data is corrupt, attempt to read out of bounds.")};
        }
        // Kinds 0x0D, 0x10, 0x12, 0x0E and 0x1C are the attribute forms of 0x07, 0x0F, 0x11, 0x09
        // and 0x1B; they parse the same way.
        m.attr = m.kind == 0x0D || m.kind == 0x10 || m.kind == 0x12 || m.kind == 0x0E || m.kind == 0x1C;
        abc.multinames.push_back(std::move(m));
    }
    // Kind 0x1D names a base and parameters by multiname index, which may point forward. So they
    // are checked only after the whole pool is read, and the base's name and namespace are then
    // copied in.
    for (AbcMultiname &m : abc.multinames)
        if (m.kind == 0x1D) {
            check(abc.multinames, m.base);
            for (uint32_t p : m.params)
                check(abc.multinames, p);
            m.name = abc.multinames[m.base].name;
            m.ns = abc.multinames[m.base].ns;
        }
    const uint32_t methodCount = r.count();
    abc.methods.reserve(methodCount);
    for (uint32_t i = 0; i < methodCount; ++i) {
        AbcMethodInfo m;
        m.paramCount = r.count();
        m.returnType = r.u30();
        check(abc.multinames, m.returnType);
        for (uint32_t j = 0; j < m.paramCount; ++j) {
            m.paramTypes.push_back(r.u30());
            check(abc.multinames, m.paramTypes.back());
        }
        // A string index; the name is kept only as a string.
        const uint32_t nm = r.u30();
        check(abc.strings, nm);
        m.name = abc.strings[nm];
        m.flags = r.u8();
        if (m.flags & AbcMethodInfo::HasOptional) {
            // Optional values cannot outnumber the parameters. Each holds a constant index and
            // kind for later use by constant.
            const uint32_t k = r.count();
            if (k > m.paramCount)
                throw Corrupt{QStringLiteral("Error #1107: The ABC data is corrupt, attempt to read out of bounds.")};
            for (uint32_t j = 0; j < k; ++j) {
                AbcMethodInfo::Optional o;
                o.index = r.u30();
                o.kind = r.u8();
                m.optionals.push_back(o);
            }
        }
        // Parameter names are read only to move past them.
        if (m.flags & AbcMethodInfo::HasParamNames)
            for (uint32_t j = 0; j < m.paramCount; ++j)
                r.u30();
        abc.methods.push_back(std::move(m));
    }
    for (uint32_t n = r.count(), i = 0; i < n; ++i) {
        AbcMetadata md;
        const uint32_t nm = r.u30();
        check(abc.strings, nm);
        md.name = abc.strings[nm];
        const uint32_t k = r.count();
        // All keys come before all values, so both lists are read in full before they are paired.
        std::vector<uint32_t> keys(k), values(k);
        for (uint32_t j = 0; j < k; ++j)
            keys[j] = r.u30();
        for (uint32_t j = 0; j < k; ++j)
            values[j] = r.u30();
        for (uint32_t j = 0; j < k; ++j)
            md.items.emplace_back(abc.string(keys[j]), abc.string(values[j]));
        abc.metadata.push_back(std::move(md));
    }
    // One count serves both the instance list and the class list that follows it, so the two
    // always have the same length.
    const uint32_t classCount = r.count();
    abc.instances.reserve(classCount);
    for (uint32_t i = 0; i < classCount; ++i) {
        AbcInstance in;
        in.name = r.u30();
        check(abc.multinames, in.name);
        in.super = r.u30();
        check(abc.multinames, in.super);
        in.flags = r.u8();
        // Flag 0x08 means a protected namespace index follows.
        if (in.flags & 0x08) {
            const uint32_t ns = r.u30();
            check(abc.namespaces, ns);
            in.protectedNs = abc.namespaces[ns];
        }
        for (uint32_t k = r.count(), j = 0; j < k; ++j) {
            in.interfaces.push_back(r.u30());
            check(abc.multinames, in.interfaces.back());
        }
        in.iinit = r.u30();
        checkMethod(abc, in.iinit, methodCount);
        in.traits = readTraits(r, abc, methodCount, classCount);
        abc.instances.push_back(std::move(in));
    }
    for (uint32_t i = 0; i < classCount; ++i) {
        AbcClassInfo c;
        c.cinit = r.u30();
        checkMethod(abc, c.cinit, methodCount);
        c.traits = readTraits(r, abc, methodCount, classCount);
        abc.classes.push_back(std::move(c));
    }
    for (uint32_t n = r.count(), i = 0; i < n; ++i) {
        AbcScript s;
        s.init = r.u30();
        checkMethod(abc, s.init, methodCount);
        s.traits = readTraits(r, abc, methodCount, classCount);
        abc.scripts.push_back(std::move(s));
    }
    for (uint32_t n = r.count(), i = 0; i < n; ++i) {
        AbcBody b;
        b.method = r.u30();
        checkMethod(abc, b.method, methodCount);
        b.maxStack = r.u30();
        b.localCount = r.u30();
        b.initScope = r.u30();
        b.maxScope = r.u30();
        const uint32_t len = r.u30();
        // The code is copied out of the input so the body outlives the buffer.
        b.code = r.bytes(len).toByteArray();
        for (uint32_t k = r.count(), j = 0; j < k; ++j) {
            AbcException e;
            e.from = r.u30();
            e.to = r.u30();
            e.target = r.u30();
            e.type = r.u30();
            e.varName = r.u30();
            check(abc.multinames, e.type);
            check(abc.multinames, e.varName);
            b.exceptions.push_back(e);
        }
        b.traits = readTraits(r, abc, methodCount, classCount);
        // Links the method to its body by position; a later body for the same method replaces the
        // link.
        abc.methods[b.method].body = int(abc.bodies.size());
        abc.bodies.push_back(std::move(b));
    }
    // Per-class and per-script slots start empty, to be filled once the classes and scripts are
    // set up.
    abc.classObjects.assign(classCount, nullptr);
    abc.scriptGlobals.assign(abc.scripts.size(), nullptr);
    abc.scriptState.assign(abc.scripts.size(), 0);
}

} // namespace

// Builds a Value from a constant-pool reference as given by a kind byte, such as a default or
// optional value. An index past the pool, or a namespace entry that is null, gives undefined
// rather than an error, and so does an unknown kind. The boolean, null and undefined kinds ignore
// the index.
Value AbcFile::constant(uint32_t index, uint8_t kind, Vm &vm) const
{
    switch (kind) {
    case 0x03:
        return index < ints.size() ? Value(ints[index]) : Value();
    case 0x04:
        return index < uints.size() ? Value(uints[index]) : Value();
    case 0x06:
        return index < doubles.size() ? Value(doubles[index]) : Value();
    case 0x01:
        return Value(string(index));
    case 0x0B:
        return Value(true);
    case 0x0A:
        return Value(false);
    case 0x0C:
        return Value::null();
    case 0x00:
        return Value();
    case 0x08:
    case 0x16:
    case 0x17:
    case 0x18:
    case 0x19:
    case 0x1A:
    case 0x05:
        return index < namespaces.size() && namespaces[index] ? vm.namespaceValue(namespaces[index]) : Value();
    default:
        return Value();
    }
}

// Gives "uri::name", or just the name when no URI is found. An own namespace wins; otherwise the
// first public namespace in the set is used. For example, URI "a.b" and name "C" give "a.b::C".
// Index 0, or an index past the pool, gives an empty string.
QString AbcFile::qualified(uint32_t multiname) const
{
    if (multiname == 0 || multiname >= multinames.size())
        return QString();
    const AbcMultiname &m = multinames[multiname];
    QString uri;
    if (m.ns)
        uri = m.ns->uri;
    else if (m.set && m.set < nsSets.size())
        for (Ns n : nsSets[m.set])
            if (n->kind == Namespace::Public) {
                uri = n->uri;
                break;
            }
    return uri.isEmpty() ? m.name : uri + QLatin1String("::") + m.name;
}

// Returns false and, when error is non-null, its message on any corruption. abc may then be left
// partly filled.
bool parseAbc(Vm &vm, QByteArrayView data, AbcFile &abc, QString *error)
{
    Reader r(data);
    try {
        parse(vm, r, abc);
    } catch (const Corrupt &c) {
        if (error)
            *error = c.message;
        return false;
    }
    return true;
}

} // namespace orv::flash::avm2
