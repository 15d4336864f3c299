// AMF0 and AMF3: values written to and read from bytes, with their
// reference tables; classes registered under aliases keep their type.
#include "flash/avm2/lib/bytearray.h"

#include <cmath>
#include <cstring>

namespace orv::flash::avm2 {

namespace {

// Looks up the alias stored in vm.state under "$alias:" plus the class's qualified name; an
// unregistered class yields an empty string, which object3 and the vector writer treat as having
// no alias.
QString aliasOf(Vm &vm, Class *c)
{
    auto it = vm.state.find(QStringLiteral("$alias:") + c->qualifiedName());
    return it == vm.state.end() ? QString() : vm.toString(it->second);
}

// Reverse lookup under "$class:" plus the alias; returns null when nothing is registered or the
// stored value is not a Class.
Class *classOfAlias(Vm &vm, const QString &alias)
{
    auto it = vm.state.find(QStringLiteral("$class:") + alias);
    return it == vm.state.end() ? nullptr : it->second.as<Class>();
}

// Encodes one value per writeAmf call, so the string and object tables are never shared between
// calls. Each object gets its index when it is first met and before its children are written,
// which is the same order in which Reader pushes objects.
class Writer {
public:
    Writer(Vm &vm, ByteArrayObject *out) : vm(vm), out(out) {}
    Vm &vm;
    ByteArrayObject *out;
    // AMF3 string table mapping each string to its index, in the order strings were first written;
    // the empty string is never entered.
    QHash<QString, int> strings;
    // Object table keyed by identity, used by both the AMF3 and the AMF0 paths of this Writer.
    QHash<Object *, int> objects;
    // Nesting counter checked by value3 and value0; going past 256 levels throws Error 1023.
    int depth = 0;

    // Every multi-byte number is assembled from single bytes, most significant first, so the
    // output is big-endian whatever the target ByteArray's endian setting is.
    void byte(uint8_t b) { out->put(vm, QByteArrayView(reinterpret_cast<const char *>(&b), 1)); }
    void u16(uint32_t v)
    {
        byte(uint8_t(v >> 8));
        byte(uint8_t(v));
    }
    void u32(uint32_t v)
    {
        u16(v >> 16);
        u16(v & 0xFFFF);
    }
    // The IEEE 754 bit pattern is copied out and written as two big-endian 32-bit halves.
    void dbl(double d)
    {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        u32(uint32_t(bits >> 32));
        u32(uint32_t(bits));
    }
    // Variable-length 29-bit integer: up to three groups of 7 bits, each with the high bit meaning
    // "more follows", then a fourth byte that carries 8 bits. Example: 300 is below 0x4000, so it
    // becomes 0x82 (300>>7 = 2, flagged) followed by 0x2C (300 & 0x7F = 44).
    void u29(uint32_t v)
    {
        // Bits above 29 are discarded, which is why value3 sends ints outside the 29-bit range as
        // doubles.
        v &= 0x1FFFFFFF;
        if (v < 0x80) {
            byte(uint8_t(v));
        } else if (v < 0x4000) {
            byte(uint8_t((v >> 7) | 0x80));
            byte(uint8_t(v & 0x7F));
        } else if (v < 0x200000) {
            byte(uint8_t((v >> 14) | 0x80));
            byte(uint8_t((v >> 7) | 0x80));
            byte(uint8_t(v & 0x7F));
        } else {
            byte(uint8_t((v >> 22) | 0x80));
            byte(uint8_t((v >> 15) | 0x80));
            byte(uint8_t((v >> 8) | 0x80));
            byte(uint8_t(v));
        }
    }
    // A header with low bit 1 means an inline string of (header>>1) UTF-8 bytes; low bit 0 means a
    // table index held in the upper bits.
    void string3(const QString &s)
    {
        // The empty string is always written inline as header 1 and never indexed, which matches
        // Reader, since it does not store empty strings either.
        if (s.isEmpty()) {
            u29(1);
            return;
        }
        auto it = strings.constFind(s);
        if (it != strings.constEnd()) {
            u29(uint32_t(it.value()) << 1);
            return;
        }
        // The new index equals the number of distinct non-empty strings written before this one.
        strings.insert(s, int(strings.size()));
        const QByteArray utf8 = s.toUtf8();
        // The length counts UTF-8 bytes, not characters: "é" is 2 bytes, so the header is (2<<1)|1
        // = 5.
        u29((uint32_t(utf8.size()) << 1) | 1);
        out->put(vm, utf8);
    }
    // For an object already written, this writes a reference header (index<<1, low bit 0) and
    // returns true. Otherwise it records the object and returns false, and the caller writes an
    // inline header with low bit 1.
    bool reference(Object *o)
    {
        auto it = objects.constFind(o);
        if (it != objects.constEnd()) {
            u29(uint32_t(it.value()) << 1);
            return true;
        }
        objects.insert(o, int(objects.size()));
        return false;
    }
    // Dynamic properties in order.
    void dynamicMembers(Object *o)
    {
        // Writes a name/value pair for each dynamic property, then the empty-string name that
        // Reader reads until. An object with no dynamic storage gets only that terminator.
        if (o->dyn)
            for (int i = o->dyn->next(0); i >= 0; i = o->dyn->next(i + 1)) {
                const QString k = o->dyn->at(i).key;
                const Value v = o->dyn->at(i).value;
                // Function-valued properties are skipped entirely, names included.
                if (v.isObject() && v.asObject()->isCallable())
                    continue;
                string3(k);
                value3(v);
            }
        string3(QString());
    }

    void value3(const Value &v)
    {
        // The counter is raised on entry and lowered at the end, so it limits nesting depth, not
        // the total number of values.
        if (++depth > 256)
            vm.throwError(QStringLiteral("Error"), 1023);
        switch (v.type()) {
        case Value::Undefined:
            byte(0x00);
            break;
        case Value::Null:
            byte(0x01);
            break;
        case Value::Bool:
            byte(v.asBool() ? 0x03 : 0x02);
            break;
        case Value::Int:
            // AMF3 integers are 29-bit signed, from -2^28 to 2^28-1; anything outside that range
            // goes out as a double with marker 0x05. Example: 300000000 is above 268435455, so it
            // is written as a Number.
            if (v.asInt() >= -(1 << 28) && v.asInt() < (1 << 28)) {
                byte(0x04);
                // The cast keeps the two's complement bits and u29 keeps the low 29, so -1 is sent
                // as 0x1FFFFFFF, which Reader sign-extends back to -1.
                u29(uint32_t(v.asInt()));
            } else {
                byte(0x05);
                dbl(v.asNumber());
            }
            break;
        case Value::Number:
            byte(0x05);
            dbl(v.asNumber());
            break;
        case Value::String:
            byte(0x06);
            string3(v.asString());
            break;
        case Value::Obj:
            object3(v);
            break;
        }
        --depth;
    }

    void object3(const Value &v)
    {
        Object *o = v.asObject();
        Class *c = o->klass();
        // XML and XMLList are both written as marker 0x0B carrying their toXMLString text; Reader
        // rebuilds either one as XML.
        if (c == vm.xmlClass || c == vm.xmlListClass) {
            byte(0x0B);
            if (reference(o))
                return;
            const QByteArray text = vm.toString(vm.callMethod(v, QStringLiteral("toXMLString"))).toUtf8();
            u29((uint32_t(text.size()) << 1) | 1);
            out->put(vm, text);
            return;
        }
        if (c == vm.dateClass) {
            byte(0x08);
            if (reference(o))
                return;
            // An inline header with no length payload, followed by the valueOf milliseconds as a
            // double.
            u29(1);
            dbl(vm.toNumber(vm.callMethod(v, QStringLiteral("valueOf"))));
            return;
        }
        if (auto *ba = v.as<ByteArrayObject>()) {
            byte(0x0C);
            if (reference(o))
                return;
            u29((uint32_t(ba->data.size()) << 1) | 1);
            out->put(vm, ba->data);
            return;
        }
        if (auto *arr = v.as<ArrayObject>()) {
            byte(0x09);
            if (reference(o))
                return;
            // The dense length goes in the header. The associative part follows, ended by an empty
            // name, and then every index from 0 to length-1 read through getIndex, so a hole is
            // written as whatever getIndex returns for it.
            u29((arr->length << 1) | 1);
            dynamicMembers(o);
            for (uint32_t i = 0; i < arr->length; ++i)
                value3(arr->getIndex(vm, i));
            return;
        }
        if (auto *vec = v.as<VectorObject>()) {
            Class *t = vec->type();
            // The element type chooses the marker: int gives 0x0D, uint 0x0E, Number 0x0F, and any
            // other type 0x10.
            const uint8_t marker = t == vm.intClass ? 0x0D : t == vm.uintClass ? 0x0E : t == vm.numberClass ? 0x0F : 0x10;
            byte(marker);
            if (reference(o))
                return;
            u29((uint32_t(vec->items.size()) << 1) | 1);
            byte(vec->fixed ? 1 : 0);
            if (marker == 0x10)
                string3(t ? (aliasOf(vm, t).isEmpty() ? t->qualifiedName() : aliasOf(vm, t)) : QStringLiteral("*"));
            // int and uint elements are written as raw 32-bit words and Number elements as
            // doubles, with no per-item marker; only object vectors nest full values.
            for (const Value &item : vec->items) {
                if (marker == 0x0F)
                    dbl(vm.toNumber(item));
                else if (marker == 0x10)
                    value3(item);
                else
                    u32(vm.toUint32(item));
            }
            return;
        }
        // Objects whose objectKeys() is true use marker 0x11: the entry count, a flag byte of 0,
        // then key and value pairs written as full AMF3 values.
        if (o->objectKeys()) {
            byte(0x11);
            if (reference(o))
                return;
            int n = 0;
            // nextIndex returns 0 when enumeration ends; this first walk only counts entries, so
            // the count can be written before them.
            for (int i = o->nextIndex(vm, 0); i; i = o->nextIndex(vm, i))
                ++n;
            u29((uint32_t(n) << 1) | 1);
            byte(0);
            for (int i = o->nextIndex(vm, 0); i; i = o->nextIndex(vm, i)) {
                value3(o->nextName(vm, i));
                value3(o->nextValue(vm, i));
            }
            return;
        }
        // Functions are written as undefined and take no slot in the object table.
        if (o->isCallable()) {
            byte(0x00);
            return;
        }
        byte(0x0A);
        if (reference(o))
            return;
        // Traits: a registered class writes its public variables, any
        // object its dynamic properties.
        QString alias = c && c != vm.objectClass ? aliasOf(vm, c) : QString();
        // Sealed members are public slots in the namespace with an empty URI, and they are listed
        // only when the class has an alias. An unregistered class or a plain Object is written
        // anonymously with just its dynamic properties.
        std::vector<QString> sealed;
        if (!alias.isEmpty() && o->traits)
            for (const SlotDef &s : o->traits->slotDefs)
                if (s.ns && s.ns->kind == Namespace::Public && s.ns->uri.isEmpty() && !s.name.isEmpty())
                    sealed.push_back(s.name);
        const bool dynamic = o->isDynamic();
        // The traits header has bits 0 and 1 set for an inline object with inline traits, bit 3 as
        // the dynamic flag, and the sealed count from bit 4 up. Example: a dynamic object with 2
        // sealed members gives 0x03|0x08|0x20 = 0x2B. No traits reference is ever written.
        u29(uint32_t(0x03 | (dynamic ? 0x08 : 0) | (uint32_t(sealed.size()) << 4)));
        string3(alias);
        // All sealed names are written before any sealed value, and in the same order; Reader's
        // object3 relies on this pairing.
        for (const QString &s : sealed)
            string3(s);
        for (const QString &s : sealed)
            value3(vm.get(v, s));
        if (dynamic)
            dynamicMembers(o);
    }

    // ------------------------------------------------------------ AMF0
    void string0(const QString &s)
    {
        // AMF0 strings have a 16-bit byte length, so UTF-8 longer than 65535 bytes is cut to its
        // first 65535 bytes.
        const QByteArray utf8 = s.toUtf8();
        u16(uint32_t(std::min<qsizetype>(utf8.size(), 65535)));
        out->put(vm, utf8.left(65535));
    }
    void value0(const Value &v)
    {
        if (++depth > 256)
            vm.throwError(QStringLiteral("Error"), 1023);
        switch (v.type()) {
        case Value::Undefined:
            // AMF0 markers: 0x06 is undefined, 0x05 is null, and 0x01 is a boolean followed by one
            // byte.
            byte(0x06);
            break;
        case Value::Null:
            byte(0x05);
            break;
        case Value::Bool:
            byte(0x01);
            byte(v.asBool() ? 1 : 0);
            break;
        case Value::Int:
        case Value::Number:
            // Int and Number both become AMF0 number marker 0x00 followed by a double.
            byte(0x00);
            dbl(v.asNumber());
            break;
        case Value::String:
            byte(0x02);
            string0(v.asString());
            break;
        case Value::Obj: {
            Object *o = v.asObject();
            // An object seen before is written as marker 0x07 with its 16-bit table index.
            auto it = objects.constFind(o);
            if (it != objects.constEnd()) {
                byte(0x07);
                u16(uint32_t(it.value()));
                break;
            }
            // The object is recorded before its contents, so nested references back to it resolve.
            objects.insert(o, int(objects.size()));
            if (auto *arr = v.as<ArrayObject>()) {
                // Strict array: a 32-bit count, then each index written as a value.
                byte(0x0A);
                u32(arr->length);
                for (uint32_t i = 0; i < arr->length; ++i)
                    value0(arr->getIndex(vm, i));
                break;
            }
            // Every other object is written as an anonymous object: its dynamic name/value pairs,
            // then an empty 16-bit name and end marker 0x09.
            byte(0x03);
            if (o->dyn)
                for (int i = o->dyn->next(0); i >= 0; i = o->dyn->next(i + 1)) {
                    string0(o->dyn->at(i).key);
                    value0(o->dyn->at(i).value);
                }
            u16(0);
            byte(0x09);
            break;
        }
        }
        --depth;
    }
};

// Decodes one value per readAmf call. Its string, object and traits tables fill in the same order
// in which Writer assigns indices. Each object is pushed before its contents are read, so a
// self-reference resolves to the partly built value.
class Reader {
public:
    Reader(Vm &vm, ByteArrayObject *in) : vm(vm), in(in) {}
    Vm &vm;
    ByteArrayObject *in;
    std::vector<QString> strings;
    std::vector<Value> objects;
    struct TraitsInfo {
        QString alias;
        bool dynamic = false;
        std::vector<QString> sealed;
    };
    // AMF3 traits table; every inline traits block is appended, in the order it is read.
    std::vector<TraitsInfo> traits;
    int depth = 0;

    uint8_t byte() { return uint8_t(in->readUnsigned(vm, 1)); }
    uint32_t u16() { return uint32_t(in->readUnsigned(vm, 2)); }
    uint32_t u32() { return uint32_t(in->readUnsigned(vm, 4)); }
    double dbl()
    {
        // Doubles are always read big-endian: the endian flag is forced off for this one read and
        // then restored.
        const bool le = in->littleEndian;
        in->littleEndian = false;
        const uint64_t bits = in->readUnsigned(vm, 8);
        in->littleEndian = le;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    // Mirror of Writer::u29: up to three 7-bit groups while the high bit is set, with a fourth
    // byte contributing all 8 bits. Example: the bytes 0x82 0x2C give (2<<7)|0x2C = 300.
    uint32_t u29()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = byte();
            if (i == 3)
                return (v << 8) | b;
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return v;
        }
        return v;
    }
    QString string3()
    {
        const uint32_t h = u29();
        // An even header is an index into the string table; an index past its end throws
        // RangeError 1506.
        if (!(h & 1)) {
            if ((h >> 1) >= strings.size())
                vm.throwError(QStringLiteral("RangeError"), 1506);
            return strings[h >> 1];
        }
        // An odd header is followed by (h>>1) bytes of UTF-8.
        const QString s = QString::fromUtf8(in->take(vm, h >> 1));
        // Empty strings are not stored, which keeps indices aligned with Writer, since it never
        // indexes them either.
        if (!s.isEmpty())
            strings.push_back(s);
        return s;
    }
    Value value3()
    {
        if (++depth > 256)
            vm.throwError(QStringLiteral("Error"), 1023);
        Value out;
        const uint8_t m = byte();
        switch (m) {
        case 0x00:
            break;
        case 0x01:
            out = Value::null();
            break;
        case 0x02:
            out = Value(false);
            break;
        case 0x03:
            out = Value(true);
            break;
        case 0x04: {
            uint32_t v = u29();
            // Sign-extends 29 bits: if bit 28 is set, bits 29 to 31 are filled. Example:
            // 0x1FFFFFFF becomes 0xFFFFFFFF, which is -1.
            out = Value(int32_t(v & 0x10000000 ? v | 0xE0000000u : v));
            break;
        }
        case 0x05:
            out = Value(dbl());
            break;
        case 0x06:
            out = Value(string3());
            break;
        default:
            // Any other marker is a type that can be referenced, and complex3 reads it.
            out = complex3(m);
            break;
        }
        --depth;
        return out;
    }
    // Low bit 0 means a reference: the object at index h>>1 is placed in out. An index beyond the
    // table throws RangeError 1506.
    bool referenced(uint32_t h, Value &out)
    {
        if (h & 1)
            return false;
        if ((h >> 1) >= objects.size())
            vm.throwError(QStringLiteral("RangeError"), 1506);
        out = objects[h >> 1];
        return true;
    }
    Value complex3(uint8_t m)
    {
        const uint32_t h = u29();
        Value out;
        if (referenced(h, out))
            return out;
        // For inline values the remaining header bits give a length or count, and what they mean
        // depends on the marker.
        const uint32_t n = h >> 1;
        switch (m) {
        case 0x07:
        case 0x0B: {
            // Both XML markers build an XML object from the n bytes of text.
            Value text(QString::fromUtf8(in->take(vm, n)));
            out = vm.constructClass(vm.xmlClass, Args(&text, 1));
            objects.push_back(out);
            return out;
        }
        case 0x08: {
            // Dates do not use n; the header is followed directly by the milliseconds as a double.
            Value ms(dbl());
            out = vm.constructClass(vm.dateClass, Args(&ms, 1));
            objects.push_back(out);
            return out;
        }
        case 0x09: {
            Ref<ArrayObject> arr = vm.newArray();
            out = Value(arr);
            // The array is pushed before its members, so later references to it resolve to this
            // same array.
            objects.push_back(out);
            // The associative part comes first and runs until an empty name; then n dense elements
            // follow in index order.
            for (QString k = string3(); !k.isEmpty(); k = string3())
                vm.set(out, k, value3());
            for (uint32_t i = 0; i < n; ++i)
                arr->setIndex(vm, i, value3());
            return out;
        }
        case 0x0A:
            return object3(h);
        case 0x0C: {
            // newByteArray wraps the n raw bytes that follow.
            out = Value(newByteArray(vm, in->take(vm, n)));
            objects.push_back(out);
            return out;
        }
        case 0x0D:
        case 0x0E:
        case 0x0F:
        case 0x10: {
            // A flag byte comes next, and object vectors then add a type name.
            const bool fixed = byte() != 0;
            Class *t = m == 0x0D ? vm.intClass : m == 0x0E ? vm.uintClass : m == 0x0F ? vm.numberClass : nullptr;
            if (m == 0x10) {
                const QString name = string3();
                // A registered alias takes priority over a class name; "*" or an unknown name
                // leaves the element type null.
                t = classOfAlias(vm, name);
                if (!t && name != QLatin1String("*"))
                    t = vm.classByName(name);
            }
            Ref<Object> o = vm.allocate(vm.vectorType(t));
            auto *vec = static_cast<VectorObject *>(o.get());
            out = Value(o);
            objects.push_back(out);
            // A count above 2^24 throws RangeError 1506 before any element is read; by then the
            // vector is already in the object table.
            if (n > (1u << 24))
                vm.throwError(QStringLiteral("RangeError"), 1506);
            // Element encodings mirror Writer: int and uint as 32-bit words, Number as doubles,
            // and object elements as full values coerced to the element type.
            for (uint32_t i = 0; i < n; ++i) {
                if (m == 0x0D)
                    vec->items.push_back(Value(int32_t(u32())));
                else if (m == 0x0E)
                    vec->items.push_back(Value(u32()));
                else if (m == 0x0F)
                    vec->items.push_back(Value(dbl()));
                else
                    vec->items.push_back(vm.coerce(value3(), t));
            }
            // The fixed flag is set only after all elements are in.
            vec->fixed = fixed;
            return out;
        }
        case 0x11: {
            // Flag byte, read and ignored.
            byte();
            out = vm.constructClass(vm.classByName(QStringLiteral("flash.utils::Dictionary")), Args());
            objects.push_back(out);
            for (uint32_t i = 0; i < n; ++i) {
                Name key;
                // Keys match in any namespace, and a key that is not an object also gets its
                // string form as the local name.
                key.anyNs = true;
                key.key = value3();
                key.hasKey = true;
                if (!key.key.isObject())
                    key.local = vm.toString(key.key);
                vm.setProperty(out, key, value3());
            }
            return out;
        }
        default:
            vm.throwError(QStringLiteral("RangeError"), 1506);
        }
    }
    Value object3(uint32_t h)
    {
        TraitsInfo t;
        // Low header bits 01 mean traits by reference, with index h>>2 into the traits table; an
        // out-of-range index throws RangeError 1506. Otherwise the traits are inline: bit 3 is the
        // dynamic flag, then the alias and h>>4 sealed names follow.
        if ((h & 3) == 1) {
            if ((h >> 2) >= traits.size())
                vm.throwError(QStringLiteral("RangeError"), 1506);
            t = traits[h >> 2];
        } else {
            t.dynamic = h & 8;
            t.alias = string3();
            for (uint32_t i = 0; i < (h >> 4); ++i)
                t.sealed.push_back(string3());
            traits.push_back(t);
        }
        // An alias with a registration constructs that class with no arguments; an empty or
        // unknown alias gives a plain Object.
        Class *c = t.alias.isEmpty() ? nullptr : classOfAlias(vm, t.alias);
        const Value out = c ? vm.constructClass(c, Args()) : Value(vm.newObject());
        objects.push_back(out);
        // Sealed values arrive in the same order as the traits' names; after them come dynamic
        // pairs until an empty name.
        for (const QString &s : t.sealed)
            vm.set(out, s, value3());
        if (t.dynamic)
            for (QString k = string3(); !k.isEmpty(); k = string3())
                vm.set(out, k, value3());
        return out;
    }

    // AMF0 string: a 16-bit byte length, or a 32-bit one for the long-string marker 0x0C.
    QString string0(bool isLong = false)
    {
        const uint32_t len = isLong ? u32() : u16();
        return QString::fromUtf8(in->take(vm, len));
    }
    Value value0()
    {
        if (++depth > 256)
            vm.throwError(QStringLiteral("Error"), 1023);
        Value out;
        switch (byte()) {
        case 0x00:
            out = Value(dbl());
            break;
        case 0x01:
            out = Value(byte() != 0);
            break;
        case 0x02:
            out = Value(string0());
            break;
        case 0x0C:
            out = Value(string0(true));
            break;
        case 0x03:
        case 0x08:
        case 0x10: {
            // Markers 0x03, 0x08 and 0x10 all produce a plain Object read as name/value pairs.
            out = Value(vm.newObject());
            objects.push_back(out);
            for (;;) {
                const QString k = string0();
                // The pairs end at an empty name immediately followed by marker 0x09, which is
                // then consumed; that next byte is peeked directly in data rather than read.
                if (k.isEmpty() && in->position < uint32_t(in->data.size()) && uint8_t(in->data[qsizetype(in->position)]) == 0x09) {
                    byte();
                    break;
                }
                vm.set(out, k, value0());
            }
            break;
        }
        case 0x05:
            out = Value::null();
            break;
        case 0x06:
            break;
        case 0x07: {
            // A 16-bit index into the AMF0 object table.
            const uint32_t i = u16();
            if (i >= objects.size())
                vm.throwError(QStringLiteral("RangeError"), 1506);
            out = objects[i];
            break;
        }
        case 0x0A: {
            Ref<ArrayObject> arr = vm.newArray();
            out = Value(arr);
            objects.push_back(out);
            const uint32_t n = u32();
            for (uint32_t i = 0; i < n; ++i)
                arr->setIndex(vm, i, value0());
            break;
        }
        case 0x0B: {
            Value ms(dbl());
            // A date is its milliseconds followed by a 16-bit value, which is read and discarded.
            u16();
            out = vm.constructClass(vm.dateClass, Args(&ms, 1));
            break;
        }
        case 0x11:
            // Marker 0x11 switches to AMF3 for one value, using this Reader's AMF3 tables.
            out = value3();
            break;
        default:
            vm.throwError(QStringLiteral("RangeError"), 1506);
        }
        --depth;
        return out;
    }
};

void installAliases(Vm &vm)
{
    // registerClassAlias stores both directions in vm.state: "$alias:" plus the class's qualified
    // name maps to the alias string, and "$class:" plus the alias maps to the class. These are the
    // keys that aliasOf and classOfAlias read.
    vm.defineGlobal(QStringLiteral("flash.net::registerClassAlias"), vm.nativeFunction(QStringLiteral("registerClassAlias"), [](Vm &vm, const Value &, Args a) {
        // A null or undefined argument throws TypeError 2007 naming the parameter concerned.
        if (a[0].isNullish() || a[1].isNullish())
            vm.throwError(QStringLiteral("TypeError"), 2007, {a[0].isNullish() ? QStringLiteral("aliasName") : QStringLiteral("classObject")});
        Class *c = a[1].as<Class>();
        const QString alias = vm.toString(a[0]);
        // A second argument that is not a Class is accepted, but nothing is recorded.
        if (c) {
            vm.state[QStringLiteral("$alias:") + c->qualifiedName()] = Value(alias);
            vm.state[QStringLiteral("$class:") + alias] = a[1];
        }
        return Value();
    }, 2));
    vm.defineGlobal(QStringLiteral("flash.net::getClassByAlias"), vm.nativeFunction(QStringLiteral("getClassByAlias"), [](Vm &vm, const Value &, Args a) {
        Class *c = classOfAlias(vm, vm.toString(a[0]));
        // Throws ReferenceError 1014 with the alias when no class is registered under it.
        if (!c)
            vm.throwError(QStringLiteral("ReferenceError"), 1014, {vm.toString(a[0])});
        return Value(c);
    }, 1));
}

} // namespace

// Version 0 selects AMF0 and any other value selects AMF3; a fresh Writer means every call starts
// with empty reference tables.
void writeAmf(Vm &vm, ByteArrayObject *out, const Value &v, int version)
{
    Writer w(vm, out);
    if (version == 0)
        w.value0(v);
    else
        w.value3(v);
}

Value readAmf(Vm &vm, ByteArrayObject *in, int version)
{
    Reader r(vm, in);
    // As with writing, version 0 means AMF0, any other value means AMF3, and the tables start
    // empty for each call.
    return version == 0 ? r.value0() : r.value3();
}

AVM2_REGISTER("flash.net::registerClassAlias flash.net::getClassByAlias", installAliases);

} // namespace orv::flash::avm2
