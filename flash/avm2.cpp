/*
 * Runs the bytecode blocks of a movie's scripts and supplies the native classes those scripts
 * call. parseAbc reads each block into constant pools, names, methods, classes, scripts and
 * bodies. Impl::start builds the natives, runs every script initialiser on one global object and
 * makes the main timeline an instance of the document class. run executes a method body on its own
 * value and scope stacks: Stop ends a call, and Thrown travels to a handler, crossing native calls
 * by way of pendingThrow. Reads and writes go through getProperty and setProperty, which send
 * display properties to the Player and "$get:"/"$set:" keys to accessors. The listener list, the
 * orphaned display objects, pending loads and loaded movies are state shared by the natives and by
 * the per-frame and input calls that Avm2 forwards.
 */
#include "flash/avm2.h"

#include "flash/drawing.h"
#include "flash/player.h"
#include "swf/bytes.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QFontMetricsF>
#include <QPainterPathStroker>
#include <QRegularExpression>
#include <QUrl>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

namespace orv::flash {

using as::Object;
using as::ObjectPtr;
using as::Value;
using as::toInt32;
using swf::ByteReader;

namespace {

// Thrown by the script's own throw, a damaged method or an exhausted
// budget: the call that began it ends without a value.
struct Stop {};
// A value the script threw, on its way to a handler.
struct Thrown {
    // The thrown value travels inside the C++ exception. When the throwing method has no handler
    // for it, invoke moves it into pendingThrow. When a handler takes it, run pushes it as the
    // only item on the emptied stack.
    Value value;
};

// Entry 0 of the double pool and the value pushnan pushes; a double index past the pool also
// pushes it.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Reads a variable-length unsigned number: seven bits per byte, the least significant group first,
// with a set high bit meaning another byte follows. Bytes 0x96 0x01 give 0x16 | (1 << 7) = 150.
// The loop stops after five bytes whatever their high bits, so a fifth byte adds only its low four
// bits to the 32-bit result.
uint32_t readU30(ByteReader &r)
{
    uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
        const uint8_t b = r.u8();
        v |= uint32_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80))
            break;
    }
    return v;
}

// Three bytes, least significant first, sign-extended from bit 23. Bytes FE FF FF give 0xFFFFFE,
// whose top bit is set, so the result is -2; bytes 10 00 00 give 16. Branches and lookupswitch
// read their offsets this way.
int32_t readS24(ByteReader &r)
{
    uint32_t v = r.u8();
    v |= uint32_t(r.u8()) << 8;
    v |= uint32_t(r.u8()) << 16;
    return (v & 0x800000) ? int32_t(v | 0xFF000000u) : int32_t(v);
}

// Counts from the file, kept within what the remaining bytes could hold.
uint32_t count(ByteReader &r)
{
    // Every entry a count announces takes at least one byte, so a count of 1000 with 3 bytes left
    // yields 3. A reader already past its end yields 0, because size minus pos is negative and max
    // turns it into 0. Damaged counts therefore cannot make the loops below allocate or spin
    // without end.
    const uint32_t n = readU30(r);
    return std::min<uint32_t>(n, uint32_t(std::max<qsizetype>(0, r.size() - r.pos())));
}

// Only the local name survives parsing; namespaces are dropped. The two flags tell resolve in run
// how many values to pop: one for a runtime namespace, and one more for a runtime name, which then
// replaces the empty name.
struct Multiname {
    QString name;
    bool runtimeName = false, runtimeNs = false;
};

// One declared member of a class, an instance, a script or a method body, as readTraits reads it
// and defineTrait places it.
struct Trait {
    QString name;
    uint8_t kind = 0; // 0 slot, 1 method, 2 getter, 3 setter, 4 class, 5 function, 6 const
    // For slots, constants and classes this is the slot number that getslot and setslot use. For
    // methods, accessors and functions the number read in the same position lands here too, but
    // recordSlot is only reached for slots, constants and classes.
    uint32_t slot = 0;
    uint32_t index = 0; // method, class or function
    // Undefined when the declaration gives value index 0, otherwise the pool constant. Instance
    // slots reach every new instance through the class's $slotValues.
    Value value;        // a slot's initial value
};

// A method's signature as far as run needs it. These flag bits are used: 0x01 asks for an
// arguments array, 0x04 for a rest array, 0x08 says optional values follow and 0x80 says parameter
// names follow (they are skipped).
struct MethodInfo {
    // The declared parameter count, capped by count() at the bytes remaining when it was read.
    uint32_t params = 0;
    uint8_t flags = 0;
    // Values for the last defaults.size() parameters, in declaration order. run fills a missing
    // argument from here only when that argument falls within this tail.
    std::vector<Value> defaults;
    // Index into Abc::bodies, set when a body names this method. -1 means no body was read, and
    // run then returns undefined.
    int body = -1;
};

// One entry of a body's exception table.
struct Handler {
    // from and to bound the guarded code as the half-open range [from, to), compared with the
    // offset of the op that threw; target is where execution resumes.
    uint32_t from = 0, to = 0, target = 0; // code offsets
    uint32_t type = 0;                     // a class's name; 0 catches all
};

// A method body: its code, its register count, its exception table and the activation traits that
// newactivation turns into properties.
struct Body {
    // Capped at 4096; run still allocates at least the parameter count plus two.
    uint32_t locals = 0;
    // run reads this through a ByteReader of its own and seeks within it on branches and catches.
    QByteArrayView code;
    std::vector<Trait> traits;
    // At most 256 entries are kept, and they are searched in table order, so the first covering
    // handler wins.
    std::vector<Handler> handlers;
};

// The instance half of a class: its name and its base's name as plain local names, the instance
// initialiser's method index and the traits each instance gets.
struct InstanceInfo {
    QString name, super;
    uint32_t iinit = 0;
    std::vector<Trait> traits;
};

// The static half, paired with the InstanceInfo of the same index. cinit runs once, when newclass
// builds the class.
struct ClassInfo {
    uint32_t cinit = 0;
    std::vector<Trait> traits;
};

// A script's initialiser and its top-level traits, which start places on the global object.
struct ScriptInfo {
    uint32_t init = 0;
    std::vector<Trait> traits;
};

// One parsed block. Each pool starts with the entry that index 0 stands for (0, 0, NaN, an empty
// string, an empty name), and parseAbc appends file entries from index 1, so an index from the
// file is also the vector position.
struct Abc {
    std::vector<int32_t> ints{0};
    std::vector<uint32_t> uints{0};
    std::vector<double> doubles{nan};
    std::vector<QString> strings{QString()};
    std::vector<Multiname> names{Multiname()};
    std::vector<MethodInfo> methods;
    std::vector<InstanceInfo> instances;
    std::vector<ClassInfo> classes;
    std::vector<ScriptInfo> scripts;
    std::vector<Body> bodies;

    template <class T>
    static const T *at(const std::vector<T> &v, uint32_t i) { return i < v.size() ? &v[i] : nullptr; }
    // Out-of-range indices read as an empty string or an empty name instead of failing, so a
    // damaged index becomes a lookup of a nameless property.
    QString string(uint32_t i) const { return i < strings.size() ? strings[i] : QString(); }
    QString name(uint32_t i) const { return i < names.size() ? names[i].name : QString(); }
};

// A constant by its kind byte. Entries of the int, uint and double pools become numbers, 0x01
// indexes the string pool, and true, false and null ignore the index. Any other kind, namespace
// kinds included, yields undefined, and so does an index past its pool.
Value constantValue(const Abc &abc, uint32_t index, uint8_t kind)
{
    switch (kind) {
    case 0x03:
        return index < abc.ints.size() ? Value(double(abc.ints[index])) : Value();
    case 0x04:
        return index < abc.uints.size() ? Value(double(abc.uints[index])) : Value();
    case 0x06:
        return index < abc.doubles.size() ? Value(abc.doubles[index]) : Value();
    case 0x01:
        return Value(abc.string(index));
    case 0x0B:
        return Value(true);
    case 0x0A:
        return Value(false);
    case 0x0C:
        return Value::null();
    default:
        return Value();
    }
}

// Reads a trait list. Each trait has a name index and a kind byte whose low four bits are the kind
// and whose high bits are attributes; kind-specific fields follow, then, when attribute bit 0x40
// is set, a list of metadata indices that is read and dropped. The loop stops at the first
// overrun, so a cut-off list yields the traits read so far.
std::vector<Trait> readTraits(ByteReader &r, const Abc &abc)
{
    std::vector<Trait> out;
    const uint32_t n = count(r);
    for (uint32_t i = 0; i < n && !r.overrun(); ++i) {
        Trait t;
        t.name = abc.name(readU30(r));
        const uint8_t kind = r.u8();
        t.kind = kind & 0x0F;
        // Slots and constants: a slot number, a type name (ignored) and a value index, followed by
        // a kind byte for the value only when the index is not zero.
        if (t.kind == 0 || t.kind == 6) {
            t.slot = readU30(r);
            readU30(r); // type
            const uint32_t v = readU30(r);
            if (v)
                t.value = constantValue(abc, v, r.u8());
        } else {
            // Methods, accessors, classes and functions: a first number, then the method, class or
            // function index.
            t.slot = readU30(r);
            t.index = readU30(r);
        }
        if (kind & 0x40) {
            const uint32_t m = count(r);
            for (uint32_t k = 0; k < m && !r.overrun(); ++k)
                readU30(r);
        }
        out.push_back(std::move(t));
    }
    return out;
}

// Reads a block in the format's fixed order of sections: version, the int, uint, double and string
// pools, namespaces, namespace sets, names, methods, metadata, instances, classes, scripts and
// bodies. A pool's count includes the implied entry 0, so its loop starts at 1; the other lists
// start at 0. Every loop stops at an overrun, which leaves the later sections empty. The block
// counts as read only when at least one script was read; an unknown name kind rejects it outright,
// and start then skips it.
bool parseAbc(QByteArrayView data, Abc &abc)
{
    ByteReader r(data);
    // Minor and major version numbers, read past and not checked.
    r.u16();
    r.u16();
    for (uint32_t n = count(r), i = 1; i < n && !r.overrun(); ++i)
        abc.ints.push_back(int32_t(readU30(r)));
    for (uint32_t n = count(r), i = 1; i < n && !r.overrun(); ++i)
        abc.uints.push_back(readU30(r));
    for (uint32_t n = count(r), i = 1; i < n && !r.overrun(); ++i) {
        // Eight bytes, the low 32-bit word first, reinterpreted as the IEEE double they hold.
        const uint64_t bits = uint64_t(r.u32()) | (uint64_t(r.u32()) << 32);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        abc.doubles.push_back(d);
    }
    for (uint32_t n = count(r), i = 1; i < n && !r.overrun(); ++i) {
        // A string's length counts UTF-8 bytes, not characters.
        const uint32_t len = readU30(r);
        abc.strings.push_back(QString::fromUtf8(r.bytes(qsizetype(len))));
    }
    std::vector<QString> namespaces{QString()};
    // Each namespace is a kind byte and a string index; the names read below never consult this
    // list.
    for (uint32_t n = count(r), i = 1; i < n && !r.overrun(); ++i) {
        r.u8();
        namespaces.push_back(abc.string(readU30(r)));
    }
    // Namespace sets: each is a list of namespace indices, skipped whole.
    for (uint32_t n = count(r), i = 1; i < n && !r.overrun(); ++i)
        for (uint32_t k = count(r), j = 0; j < k && !r.overrun(); ++j)
            readU30(r);
    for (uint32_t n = count(r), i = 1; i < n && !r.overrun(); ++i) {
        Multiname m;
        switch (r.u8()) {
        // QName and QNameA: a namespace index, then the name.
        case 0x07:
        case 0x0D: // QName
            readU30(r);
            m.name = abc.string(readU30(r));
            break;
        // RTQName and RTQNameA: the name is fixed, and the namespace comes off the stack at run
        // time.
        case 0x0F:
        case 0x10: // RTQName
            m.name = abc.string(readU30(r));
            m.runtimeNs = true;
            break;
        // RTQNameL and its A form: both parts come off the stack, so the file holds no operands
        // for them.
        case 0x11:
        case 0x12: // RTQNameL
            m.runtimeNs = m.runtimeName = true;
            break;
        // Multiname and MultinameA: a name, then a namespace set index.
        case 0x09:
        case 0x0E: // Multiname
            m.name = abc.string(readU30(r));
            readU30(r);
            break;
        // MultinameL and its A form: only a namespace set is stored; the name comes off the stack.
        case 0x1B:
        case 0x1C: // MultinameL
            readU30(r);
            m.runtimeName = true;
            break;
        case 0x1D: { // a generic type: Vector.<T>
            // The base's local name is looked up among the names already read, so a base index
            // pointing later in the pool gives an empty name. The type parameters are skipped.
            const uint32_t base = readU30(r);
            for (uint32_t k = count(r), j = 0; j < k && !r.overrun(); ++j)
                readU30(r);
            m.name = abc.name(base);
            break;
        }
        // After an unknown kind no later field can be located, so the whole block is refused.
        default:
            return false;
        }
        abc.names.push_back(m);
    }
    for (uint32_t n = count(r), i = 0; i < n && !r.overrun(); ++i) {
        // Each method lists its parameter count, return type, parameter types, name and flags,
        // then its optional values and parameter names when the flags say so.
        MethodInfo m;
        m.params = count(r);
        readU30(r);
        for (uint32_t j = 0; j < m.params && !r.overrun(); ++j)
            readU30(r);
        readU30(r);
        m.flags = r.u8();
        // Flag 0x08: a count of optional values, each a value index followed by its kind byte.
        if (m.flags & 0x08)
            for (uint32_t k = count(r), j = 0; j < k && !r.overrun(); ++j) {
                const uint32_t v = readU30(r);
                m.defaults.push_back(constantValue(abc, v, r.u8()));
            }
        // Flag 0x80: one name index per parameter, skipped.
        if (m.flags & 0x80)
            for (uint32_t j = 0; j < m.params && !r.overrun(); ++j)
                readU30(r);
        abc.methods.push_back(std::move(m));
    }
    for (uint32_t n = count(r), i = 0; i < n && !r.overrun(); ++i) { // metadata
        readU30(r);
        for (uint32_t k = count(r), j = 0; j < k && !r.overrun(); ++j) {
            readU30(r);
            readU30(r);
        }
    }
    // Instances and classes share this one count, because the class list carries none of its own;
    // the i-th ClassInfo belongs to the i-th InstanceInfo.
    const uint32_t classCount = count(r);
    for (uint32_t i = 0; i < classCount && !r.overrun(); ++i) {
        InstanceInfo in;
        in.name = abc.name(readU30(r));
        in.super = abc.name(readU30(r));
        // Flag 0x08 marks a protected namespace index, which follows.
        const uint8_t flags = r.u8();
        if (flags & 0x08)
            readU30(r);
        // Implemented interfaces, skipped.
        for (uint32_t k = count(r), j = 0; j < k && !r.overrun(); ++j)
            readU30(r);
        in.iinit = readU30(r);
        in.traits = readTraits(r, abc);
        abc.instances.push_back(std::move(in));
    }
    for (uint32_t i = 0; i < classCount && !r.overrun(); ++i) {
        ClassInfo c;
        c.cinit = readU30(r);
        c.traits = readTraits(r, abc);
        abc.classes.push_back(std::move(c));
    }
    for (uint32_t n = count(r), i = 0; i < n && !r.overrun(); ++i) {
        ScriptInfo s;
        s.init = readU30(r);
        s.traits = readTraits(r, abc);
        abc.scripts.push_back(std::move(s));
    }
    for (uint32_t n = count(r), i = 0; i < n && !r.overrun(); ++i) {
        Body b;
        // Each body names its method, then gives max stack, register count, two scope depths, code
        // length and code, the exception table and the activation traits.
        const uint32_t method = readU30(r);
        readU30(r); // max stack
        // At most 4096 registers, whatever the file asks for.
        b.locals = std::min<uint32_t>(readU30(r), 4096);
        readU30(r); // scope depths
        readU30(r);
        const uint32_t len = readU30(r);
        b.code = r.bytes(qsizetype(len));
        for (uint32_t k = count(r), j = 0; j < k && !r.overrun(); ++j) {
            Handler h;
            h.from = readU30(r);
            h.to = readU30(r);
            h.target = readU30(r);
            h.type = readU30(r);
            readU30(r); // the variable's name
            // Entries past the 256th are still read, so the reader stays aligned, and then
            // dropped.
            if (b.handlers.size() < 256)
                b.handlers.push_back(h);
        }
        b.traits = readTraits(r, abc);
        // A body cut short is dropped together with all the bodies after it. Their methods keep
        // body -1, and run returns undefined for them.
        if (r.overrun())
            break;
        // A later body naming the same method replaces the earlier one. A method index past the
        // list leaves the body stored but never run.
        if (method < abc.methods.size())
            abc.methods[method].body = int(abc.bodies.size());
        abc.bodies.push_back(std::move(b));
    }
    return !abc.scripts.empty();
}

// What scripts call the display properties, and the old names they map to
// with the factor between them.
struct DisplayProperty {
    const char *name;
    int index;
    // The script's value times scale gives the player's value: scaleX 1.5 is stored as 150, and
    // 150 reads back as 1.5; alpha works the same way.
    double scale;
};
// Searched linearly by displayProperty. Names not listed here, such as mask or scrollRect, are
// handled one by one in getProperty and setProperty.
const DisplayProperty displayProperties[] = {
    {"x", 0, 1}, {"y", 1, 1}, {"scaleX", 2, 100}, {"scaleY", 3, 100}, {"alpha", 6, 100}, {"visible", 7, 1},
    {"width", 8, 1}, {"height", 9, 1}, {"rotation", 10, 1}, {"name", 13, 1}, {"mouseX", 20, 1}, {"mouseY", 21, 1},
    {"currentFrame", 4, 1}, {"totalFrames", 5, 1},
};

} // namespace

// All the state of the script machine for one player: the parsed blocks, the global object, the
// prototypes of the native classes, event listeners, display objects that have no parent, pending
// loads and loaded movies. start fills global and the prototypes, and the other members assume it
// has run.
struct Avm2::Impl {
    Player &player;
    // The player's own interpreter. Its objects, calls, budget and older natives serve this
    // machine too.
    as::Interpreter &in;
    // Kept for the player's life. Closures hold their block as well, so a block outlives every
    // method made from it.
    std::vector<std::shared_ptr<Abc>> abcs;
    // The scripts' global object, separate from the older interpreter's global. A name that no
    // scope holds is read from and written to this object.
    ObjectPtr global;
    // Given to each Transform object that getProperty makes; its accessors reach the display
    // object through $owner.
    ObjectPtr transformProto;
    // graphicsProto and bitmapDataProto are given to the Graphics and BitmapData objects that are
    // built without going through construct.
    ObjectPtr eventDispatcherProto, displayProto, containerProto, spriteProto, bitmapProto, bitmapDataProto, graphicsProto;
    // One addEventListener registration. The target is held weakly, so listening never keeps an
    // object alive, and a dead target simply stops matching.
    struct Listener {
        std::weak_ptr<Object> target;
        QString type;
        Value fn;
    };
    // Calls follow registration order. dispatch, keyEvent and enterFrame iterate a copy, so
    // handlers may add or remove listeners while they run.
    std::vector<Listener> listeners;
    // The owner of every display object that script made, or that was instantiated from the
    // library, while it has no parent. addChild moves ownership out of this list, and removeChild
    // moves it back in.
    std::vector<std::unique_ptr<DisplayObject>> orphans;
    // The nesting depth of newClass, so class initialisers that make classes stop after 16 levels.
    int classDepth = 0;
    // The nesting depth of dispatchEvent, capped at 32.
    int dispatchDepth = 0;
    // Every clip that newClip makes points at this timeline, which lives as long as the Impl does.
    const Timeline emptyTimeline;

    // global, the prototypes and movieInfo stay null until start calls setupNatives and
    // makeMovieInfo.
    Impl(Player &p) : player(p), in(p.interpreter()) {}

    // ------------------------------------------------------------ values

    double num(const Value &v) const { return in.toNumber(v); }
    // Objects with a toString of their own (points, a script's classes)
    // are written by it.
    QString str(const Value &v) const
    {
        // A toString found on the object or its prototypes is called, unless it is
        // Object.prototype's, and its result is used only when it is a string. stringDepth stops
        // nested toString calls after 8 levels, as when one object's toString prints another.
        if (v.type == Value::Obj && !v.o->isArray && !v.o->isFunction() && stringDepth < 8) {
            const Value fn = findAccessor(v.o, QString(), QStringLiteral("toString"));
            if (fn.type == Value::Obj && fn.o->isFunction() && fn.o != plainToString) {
                ++stringDepth;
                const Value out = in.call(fn, v, {});
                --stringDepth;
                if (out.type == Value::String)
                    return out.s;
            }
        }
        // Numbers get numberText's shortest form instead of the interpreter's own conversion.
        if (v.type == Value::Number)
            return numberText(v.n);
        // Objects by their class, as "[object Sprite]".
        if (v.type == Value::Obj && !v.o->isArray && !v.o->isFunction() && !v.o->props.contains(QStringLiteral("$value"))
            && v.o->className != QLatin1String("Date")) {
            QString cls = v.o->className;
            // A display object whose class name says nothing (empty, Object or MovieClip) is named
            // after its character kind: an editable text field prints as [object TextField], a
            // sprite as [object MovieClip].
            if (const DisplayObject *d = v.o->clip; d && (cls.isEmpty() || cls == QLatin1String("Object") || cls == QLatin1String("MovieClip"))) {
                static const std::pair<CharKind, const char *> kinds[] = {
                    {CharKind::Shape, "Shape"}, {CharKind::Morph, "MorphShape"}, {CharKind::Text, "StaticText"},
                    {CharKind::EditText, "TextField"}, {CharKind::Bitmap, "Bitmap"}, {CharKind::Video, "Video"},
                    {CharKind::Button, "SimpleButton"}, {CharKind::Sprite, "MovieClip"}};
                for (const auto &[k, name] : kinds)
                    if (d->kind() == k)
                        cls = QLatin1String(name);
            }
            // Any other object prints its class name, or Object when it has none.
            return QStringLiteral("[object %1]").arg(cls.isEmpty() ? QStringLiteral("Object") : cls);
        }
        return in.toString(v);
    }
    ObjectPtr plainToString; // Object.prototype.toString, which says no more than the class

    // Numbers as this language writes them: the shortest digits that read
    // back the same, not the fifteen of the older one.
    static QString numberText(double d)
    {
        // Builds the text from the shortest digits that read back the same, as Qt's exponent form
        // gives them, and then places the decimal point itself.
        if (std::isnan(d))
            return QStringLiteral("NaN");
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        // -0 compares equal to 0, so it prints "0" as well.
        if (d == 0)
            return QStringLiteral("0");
        QString e = QString::number(d, 'e', QLocale::FloatingPointShortest);
        const bool negative = e.startsWith(QLatin1Char('-'));
        if (negative)
            e.remove(0, 1);
        const qsizetype at = e.indexOf(QLatin1Char('e'));
        QString digits = e.left(at);
        digits.remove(QLatin1Char('.'));
        // k is the number of significant digits, and n is where the decimal point falls counting
        // from the first digit (the exponent plus one).
        const int k = int(digits.size()), n = e.mid(at + 1).toInt() + 1;
        QString out;
        // Worked: 1234.5 has digits 12345 with k 5 and n 4, giving 1234.5. 100 has digits 1 with n
        // 3, padded to 100. 0.000001 has n -5, giving 0.000001. 1e-7 has n -6 and takes exponent
        // form, 1e-7. 1e21 has n 22, giving 1e+21.
        if (k <= n && n <= 21)
            out = digits + QString(n - k, QLatin1Char('0'));
        else if (0 < n && n <= 21)
            out = digits.left(n) + QLatin1Char('.') + digits.mid(n);
        else if (-6 < n && n <= 0)
            out = QStringLiteral("0.") + QString(-n, QLatin1Char('0')) + digits;
        else
            out = digits.left(1) + (k > 1 ? QLatin1Char('.') + digits.mid(1) : QString()) + QLatin1Char('e')
                  + (n - 1 >= 0 ? QLatin1Char('+') : QLatin1Char('-')) + QString::number(std::abs(n - 1));
        return negative ? QLatin1Char('-') + out : out;
    }
    // mutable so that the const str can count its own nesting.
    mutable int stringDepth = 0;

    // Wraps a native in a Function object of the older interpreter. Every native method and every
    // script closure here is made this way.
    ObjectPtr function(as::Native f)
    {
        ObjectPtr o = in.newObject(QStringLiteral("Function"));
        o->native = std::move(f);
        return o;
    }

    // Same type and same value. NaN never equals itself because n == n fails, +0 equals -0, and
    // objects are equal only when they are the same object.
    static bool strictEquals(const Value &a, const Value &b)
    {
        if (a.type != b.type)
            return false;
        switch (a.type) {
        case Value::Undefined:
        case Value::Null:
            return true;
        case Value::Bool:
            return a.b == b.b;
        case Value::Number:
            return a.n == b.n;
        case Value::String:
            return a.s == b.s;
        case Value::Obj:
            return a.o == b.o;
        }
        return false;
    }

    // Mixed types: undefined and null equal each other and nothing else, an object compared with a
    // string compares their text, and every other pair compares as numbers, so "1" == 1 and true
    // == 1 both hold.
    bool looseEquals(const Value &a, const Value &b) const
    {
        if (a.type == b.type)
            return strictEquals(a, b);
        const bool aNull = a.type == Value::Undefined || a.type == Value::Null;
        const bool bNull = b.type == Value::Undefined || b.type == Value::Null;
        if (aNull || bNull)
            return aNull && bNull;
        if (a.type == Value::Obj || b.type == Value::Obj) {
            if (a.type == Value::String || b.type == Value::String)
                return str(a) == str(b);
        }
        return num(a) == num(b);
    }

    // <: 1 true, 0 false, -1 undefined (NaN).
    int less(const Value &a, const Value &b) const
    {
        // Two strings compare by UTF-16 code units, so "Z" < "a". Any other pair compares as
        // numbers, and a NaN on either side gives -1.
        if (a.type == Value::String && b.type == Value::String)
            return a.s < b.s ? 1 : 0;
        const double x = num(a), y = num(b);
        if (std::isnan(x) || std::isnan(y))
            return -1;
        return x < y ? 1 : 0;
    }

    // Joins text when either side is a string or an object other than a Date: 1 + "2" gives "12",
    // 1 + true gives 2, and a Date plus 1 adds numbers.
    Value add(const Value &a, const Value &b) const
    {
        const bool text = a.type == Value::String || b.type == Value::String
                          || (a.type == Value::Obj && !isNumberLike(a)) || (b.type == Value::Obj && !isNumberLike(b));
        if (text) {
            // A loop that doubles a string would soon fill memory.
            const QString x = str(a), y = str(b);
            // 1 << 24 is 16,777,216 characters; a longer result stops the method instead of being
            // built.
            if (x.size() + y.size() > (1 << 24))
                throw Stop();
            return Value(x + y);
        }
        return Value(num(a) + num(b));
    }
    // Dates take part in + as numbers.
    static bool isNumberLike(const Value &v) { return v.type == Value::Obj && v.o->className == QLatin1String("Date"); }

    // -------------------------------------------------------- properties

    static const DisplayProperty *displayProperty(const QString &name)
    {
        // A linear search of the fourteen entries.
        for (const DisplayProperty &p : displayProperties)
            if (name == QLatin1String(p.name))
                return &p;
        return nullptr;
    }

    // Names that has must report on display objects although no property holds them, so that scope
    // lookups and the in operator find them.
    static bool isDisplayName(const QString &name)
    {
        for (const char *n : {"graphics", "parent", "mask", "stage", "root", "numChildren", "transform", "filters", "blendMode",
                              "scrollRect", "loaderInfo"})
            if (name == QLatin1String(n))
                return true;
        return false;
    }

    // Walks o and its prototype chain for prefix + name, at most 64 links so that a cyclic chain
    // ends. It returns the first value found, whatever its type, and undefined when there is none.
    // The prefixes in use are "$get:", "$set:", "$slot:" and none.
    Value findAccessor(const ObjectPtr &o, const QString &prefix, const QString &name) const
    {
        const QString k = prefix + name;
        int guard = 0;
        for (Object *p = o.get(); p && guard < 64; p = p->proto.get(), ++guard) {
            auto it = p->props.constFind(k);
            if (it != p->props.constEnd())
                return it.value();
        }
        return {};
    }

    // Whether name resolves on o: display names on any display object, own or inherited plain
    // properties and accessors, and for clips a child of that name. find relies on it to choose
    // the scope object a name belongs to, and the in op uses it directly.
    bool has(const ObjectPtr &o, const QString &name) const
    {
        if (!o)
            return false;
        if (o->clip && (displayProperty(name) || isDisplayName(name)))
            return true;
        int guard = 0;
        for (Object *p = o.get(); p && guard < 64; p = p->proto.get(), ++guard)
            if (p->props.contains(name) || p->props.contains(QStringLiteral("$get:") + name)
                || p->props.contains(QStringLiteral("$set:") + name))
                return true;
        if (o->clip)
            if (Clip *c = o->clip->asClip())
                return c->childByName(name, true) != nullptr;
        return false;
    }

    ObjectPtr protoFor(const Value &v) const
    {
        // Strings, numbers and booleans borrow methods from the prototype of the global class of
        // their type. undefined and null have none, so every read on them gives undefined.
        const char *cls = v.type == Value::String ? "String" : v.type == Value::Number ? "Number" : v.type == Value::Bool ? "Boolean" : nullptr;
        if (!cls)
            return nullptr;
        const Value c = global->props.value(QLatin1String(cls));
        return c.type == Value::Obj ? in.get(c.o, QStringLiteral("prototype")).o : nullptr;
    }

    // bindMethods: a method of a script class read from an instance comes
    // bound to it (the same closure each time), as handlers are passed.
    Value getProperty(const Value &target, const QString &name, bool bindMethods = true)
    {
        // A string's length counts UTF-16 units.
        if (target.type == Value::String && name == QLatin1String("length"))
            return Value(double(target.s.size()));
        if (target.type != Value::Obj) {
            // A primitive reads through its class prototype only: no accessor runs and nothing is
            // stored on it.
            if (const ObjectPtr p = protoFor(target))
                return in.get(p, name);
            return {};
        }
        const ObjectPtr &o = target.o;
        // On display objects the mapped display properties come first, then the special names. Any
        // name not matched here goes on to accessors and stored properties, like on any other
        // object.
        if (DisplayObject *d = o->clip) {
            if (const DisplayProperty *p = displayProperty(name)) {
                const Value v = player.getProperty(d, p->index);
                return p->scale == 1 ? v : Value(num(v) / p->scale);
            }
            if (name == QLatin1String("graphics"))
                return graphicsFor(o);
            // A declared variable not yet given a value names the child of
            // that name, as the authoring tool's stage instances are.
            if (Clip *c = d->asClip(); c && o->props.contains(name)) {
                const Value own = o->props.value(name);
                // Only an own value of undefined or null defers to the child; a value the script
                // has set wins.
                if (own.type == Value::Undefined || own.type == Value::Null)
                    if (DisplayObject *child = c->childByName(name, true))
                        return Value(child->object());
            }
            if (name == QLatin1String("mask"))
                return d->maskObject ? Value(d->maskObject) : Value::null();
            if (name == QLatin1String("opaqueBackground"))
                return d->opaqueBackground.isValid() ? Value(double(d->opaqueBackground.rgb() & 0xFFFFFF)) : Value::null();
            // Filters cache an object as a bitmap whatever it asked for.
            if (name == QLatin1String("cacheAsBitmap"))
                return Value(d->cacheAsBitmap || !d->filters.empty());
            // Every display object reports the movie's single LoaderInfo. Before makeMovieInfo has
            // run, the name falls through to the ordinary lookup.
            if (name == QLatin1String("loaderInfo") && movieInfo)
                return Value(movieInfo);
            // These defaults hold while the script has not set the flag on the object; once it
            // has, the stored value is read further down.
            if (!o->props.contains(name))
                for (const auto &[flag, on] : {std::pair{"mouseEnabled", true}, std::pair{"mouseChildren", true}, std::pair{"buttonMode", false},
                                               std::pair{"useHandCursor", true}, std::pair{"doubleClickEnabled", false},
                                               std::pair{"tabEnabled", false}})
                    if (name == QLatin1String(flag))
                        return Value(on);
            if (name == QLatin1String("scrollRect")) {
                const QRectF r = d->scrollRect;
                // Stored in twips and read in pixels: a width of 400 twips reads as 20.
                return r.isEmpty() ? Value::null() : rectangle(QRectF(r.x() / 20, r.y() / 20, r.width() / 20, r.height() / 20));
            }
            if (name == QLatin1String("blendMode"))
                return Value(QLatin1String(blendNames[std::clamp(d->blendMode, 0, int(std::size(blendNames)) - 1)]));
            if (name == QLatin1String("transform")) {
                // A new Transform object on every read: two reads never give the same object, but
                // both reach the same display object through $owner.
                ObjectPtr t = in.newObject(QStringLiteral("Transform"));
                t->proto = transformProto;
                t->props.insert(QStringLiteral("$owner"), target);
                return Value(t);
            }
            if (d->kind() == CharKind::EditText) {
                const auto *t = static_cast<const EditTextChar *>(d->character);
                if (name == QLatin1String("width") || name == QLatin1String("height"))
                    return Value((name == QLatin1String("width") ? t->bounds.width() : t->bounds.height()) / 20);
                if (name == QLatin1String("defaultTextFormat"))
                    return formatOf(t);
                if (name == QLatin1String("autoSize"))
                    return Value(t->autoSize ? QStringLiteral("left") : QStringLiteral("none"));
                if (name == QLatin1String("textWidth") || name == QLatin1String("textHeight") || name == QLatin1String("numLines"))
                    return textMeasure(d, t, name);
                // Other field properties are asked of the interpreter's text field support; when
                // it does not know the name, the lookup continues below.
                if (Value v; in.getTextField(d, name, &v))
                    return v;
            }
            if (name == QLatin1String("parent"))
                return d->parent ? Value(d->parent->object()) : Value::null();
            if (name == QLatin1String("numChildren")) {
                Clip *c = d->asClip();
                // 0 for display objects that are not clips.
                return Value(c ? int(c->children.size()) : 0);
            }
            // Only what is on the display list has a stage.
            if (name == QLatin1String("stage") || name == QLatin1String("root"))
                return onStage(d) ? Value(player.root().object()) : Value::null();
            if (name == QLatin1String("stageWidth") || name == QLatin1String("stageHeight")) {
                const QRectF stage = player.movie().frameRect();
                // The frame rectangle is in twips, so dividing by 20 gives pixels: 11000 twips
                // read as 550.
                return Value((name == QLatin1String("stageWidth") ? stage.width() : stage.height()) / 20);
            }
        }
        // Accessors that script classes define ("$get:" on the prototype) run with the target as
        // this.
        if (const Value getter = findAccessor(o, QStringLiteral("$get:"), name); getter.type == Value::Obj)
            return in.call(getter, target, {});
        const Value v = in.get(o, name);
        // A method a script class defined (marked with MethodMark) that is found on a prototype,
        // not on o itself, comes back bound to o. Passing this.onTick as a listener therefore
        // keeps this working when it is later called with no receiver. callOn passes bindMethods
        // false, since it supplies the receiver itself.
        if (bindMethods && v.type == Value::Obj && v.o->host && dynamic_cast<const MethodMark *>(v.o->host.get())
            && !o->props.contains(name))
            return boundMethod(o, name, v);
        return v;
    }

    // Marks the functions that are methods of script classes.
    struct MethodMark : as::HostData {};

    Value boundMethod(const ObjectPtr &o, const QString &name, const Value &method)
    {
        // The bound copy is cached on o under "$bound:" + name and reused while it still wraps the
        // same method, so removeEventListener meets the very function that addEventListener got.
        const QString key = QStringLiteral("$bound:") + name;
        const Value kept = o->props.value(key);
        if (kept.type == Value::Obj && kept.o->props.value(QStringLiteral("$of")).o == method.o)
            return kept;
        // The closure holds o weakly, so the cache on o cannot keep o alive; once o is gone, the
        // call uses whatever this it is given.
        const std::weak_ptr<Object> self = o;
        ObjectPtr bound = function([this, self, method](as::Interpreter &, const Value &given, std::vector<Value> &args) {
            const ObjectPtr owner = self.lock();
            return in.call(method, owner ? Value(owner) : given, args);
        });
        bound->props.insert(QStringLiteral("$of"), method);
        o->props.insert(key, Value(bound));
        return Value(bound);
    }

    void setProperty(const Value &target, const QString &name, const Value &v)
    {
        // The order of checks matters: text field properties first, then names only display
        // objects have, then mapped display properties, then script setters, and only then a plain
        // stored property. Primitive targets are ignored.
        if (target.type != Value::Obj)
            return;
        const ObjectPtr &o = target.o;
        if (DisplayObject *d = o->clip; d && d->kind() == CharKind::EditText && setFieldProperty(d, name, v))
            return;
        if (DisplayObject *d = o->clip) {
            if (name == QLatin1String("blendMode")) {
                const QString mode = str(v);
                // The loop starts at index 1, so "normal" maps to 1. An unknown mode leaves the
                // blend mode as it was.
                for (int i = 1; i < int(std::size(blendNames)); ++i)
                    if (mode == QLatin1String(blendNames[i]))
                        d->blendMode = i;
                return;
            }
            if (name == QLatin1String("filters")) {
                d->filters = filtersFrom(v);
                // Also kept as given, so reading filters returns the same array object. Later
                // changes to that array take effect only when it is assigned again.
                o->props.insert(name, v);
                return;
            }
            if (name == QLatin1String("mask")) {
                setMask(d, v);
                return;
            }
            if (name == QLatin1String("opaqueBackground")) {
                // argbColour with transparent false gives full alpha; null or undefined removes
                // the background.
                d->opaqueBackground = v.type == Value::Null || v.type == Value::Undefined ? QColor() : argbColour(num(v), false);
                return;
            }
            if (name == QLatin1String("cacheAsBitmap")) {
                d->cacheAsBitmap = in.toBool(v);
                return;
            }
            if (name == QLatin1String("scrollRect")) {
                const QRectF r = v.type == Value::Obj ? rectFrom(v) : QRectF();
                // A non-finite or non-positive size clears the scroll rectangle; a valid one is
                // stored in twips, times 20.
                const bool ok = std::isfinite(r.x() + r.y() + r.width() + r.height()) && r.width() > 0 && r.height() > 0;
                d->scrollRect = ok ? QRectF(r.x() * 20, r.y() * 20, r.width() * 20, r.height() * 20) : QRectF();
                return;
            }
        }
        if (DisplayObject *d = o->clip)
            if (const DisplayProperty *p = displayProperty(name)) {
                // scaleX 0.5 reaches the player as 50.
                player.setProperty(d, p->index, p->scale == 1 ? v : Value(num(v) * p->scale));
                return;
            }
        if (const Value setter = findAccessor(o, QStringLiteral("$set:"), name); setter.type == Value::Obj) {
            // The setter gets the value as its only argument, with the target as this; nothing is
            // stored directly.
            in.call(setter, target, {v});
            return;
        }
        // A new name is appended to order, so enumeration follows the order of creation.
        if (!o->props.contains(name))
            o->order << name;
        o->props.insert(name, v);
    }

    // --------------------------------------------------------- functions

    struct Closure {
        // Held by shared_ptr, so the method's code stays readable for as long as any closure over
        // it lives.
        std::shared_ptr<Abc> abc;
        std::vector<Value> outer; // the scope captured where it was made
        ObjectPtr ownerClass;     // for constructsuper and getsuper
    };

    Value makeMethod(const std::shared_ptr<Abc> &abc, uint32_t method, std::vector<Value> outer, ObjectPtr ownerClass)
    {
        // Each call makes a new Function object. Copies of its native share one Closure, and
        // method indexes the block's method list.
        auto closure = std::make_shared<Closure>(Closure{abc, std::move(outer), std::move(ownerClass)});
        ObjectPtr f = function([this, closure, method](as::Interpreter &, const Value &self, std::vector<Value> &args) {
            return invoke(*closure, method, self, args);
        });
        return Value(f);
    }

    Value invoke(const Closure &f, uint32_t method, const Value &self, std::vector<Value> &args)
    {
        // Every entry into script code comes through here. A Stop ends the call quietly with
        // undefined. An uncaught Thrown is parked in pendingThrow for the method below, which
        // raises it again at its next op. Worked: a method running at depth 1 calls one that runs
        // at depth 2 and throws. pendingFrom becomes 2, and the caller's run, whose depth is 1,
        // sees pendingFor(1) and raises the value where its own handlers can catch it.
        struct Depth {
            int &d;
            explicit Depth(int &v) : d(v) { ++d; }
            ~Depth() { --d; }
        };
        Value out;
        {
            Depth depth(invokeDepth);
            try {
                out = run(f, method, self, args);
            } catch (const Stop &) {
            } catch (const Thrown &t) {
                // On to the method that called this one, through whatever
                // native code lies between.
                pendingThrow = t.value;
                hasPendingThrow = true;
                // Depth is still alive here, so this records the depth of the method that threw.
                pendingFrom = invokeDepth;
            }
        }
        if (invokeDepth == 0)
            hasPendingThrow = false; // nobody caught it: the call just ends
        return out;
    }
    // The depth of nested invoke calls. run captures it at entry to recognise the throws meant for
    // it.
    int invokeDepth = 0;
    Value pendingThrow;
    bool hasPendingThrow = false;
    int pendingFrom = 0; // the depth it came from: only the caller there takes it
    // True only for the method exactly one level below the thrower. A native call in between does
    // not swallow the throw, and a deeper method cannot take it.
    bool pendingFor(int depth) const { return hasPendingThrow && pendingFrom == depth + 1; }

    // Natives report errors the way the player does: an Error object of
    // the named class, thrown at the script that called them.
    void raise(const char *cls, const QString &message)
    {
        // Outside any script call there is nobody to throw to, so nothing happens. A native runs
        // at its caller's depth, hence pendingFrom one above it: the calling method raises the
        // error at its next op, after the native has returned normally.
        if (invokeDepth == 0)
            return;
        pendingThrow = make(cls, {Value(message)});
        hasPendingThrow = true;
        pendingFrom = invokeDepth + 1;
    }

    // -------------------------------------------------------------- classes

    ObjectPtr classPrototype(const Value &cls) const
    {
        // The class's "prototype" property, or null for non-objects and for classes without one.
        if (cls.type != Value::Obj)
            return nullptr;
        const Value p = cls.o->props.value(QStringLiteral("prototype"));
        return p.type == Value::Obj ? p.o : nullptr;
    }

    // Slots of the class and its bases, with their initial values.
    void initInstance(const ObjectPtr &obj, const ObjectPtr &cls, int guard = 0)
    {
        // Base classes go first, so a subclass's default overrides a base's default of the same
        // name. Defaults go through setProperty, so slot names that are display properties reach
        // the player. The guard stops after 32 levels of $base. The class's library symbol id is
        // copied onto the instance, unless it already has one, for makeDisplayFor to use.
        if (!cls || guard > 32)
            return;
        const Value base = cls->props.value(QStringLiteral("$base"));
        if (base.type == Value::Obj)
            initInstance(obj, base.o, guard + 1);
        const Value info = cls->props.value(QStringLiteral("$slotValues"));
        if (info.type == Value::Obj)
            for (const QString &k : info.o->order)
                setProperty(Value(obj), k, info.o->props.value(k));
        const Value linked = cls->props.value(QStringLiteral("$symbol"));
        if (linked.type == Value::Number && !obj->props.contains(QStringLiteral("$symbol")))
            obj->props.insert(QStringLiteral("$symbol"), linked);
    }

    Value construct(const Value &cls, std::vector<Value> &args)
    {
        // Three cases. A plain function, used as an old-style constructor, gets a fresh object
        // with its prototype and may return a replacement object. A class, script or native (both
        // carry $class), gets an object of that class with slots and perhaps a display object,
        // then runs its initialiser. Anything else gives undefined.
        if (cls.type != Value::Obj)
            return {};
        const Value native = cls.o->props.value(QStringLiteral("$construct"));
        const bool isClass = cls.o->props.contains(QStringLiteral("$class"));
        if (!isClass) {
            // A plain function used as a constructor, or an old-style class.
            if (!cls.o->isFunction())
                return {};
            ObjectPtr obj = in.newObject();
            if (const ObjectPtr p = classPrototype(cls))
                obj->proto = p;
            const Value r = in.call(cls, Value(obj), args);
            return r.type == Value::Obj ? r : Value(obj);
        }
        // The object's className is the class's $class name, which str then prints as [object
        // Name].
        ObjectPtr obj = in.newObject(str(cls.o->props.value(QStringLiteral("$class"))));
        obj->proto = classPrototype(cls);
        initInstance(obj, cls.o);
        // A display object exists before its constructor runs: the
        // library symbol linked to its class, or an empty one.
        if (cls.o->props.contains(QStringLiteral("$iinit")))
            makeDisplayFor(obj, cls.o);
        // Script classes run their instance initialiser, which reaches native bases through
        // constructsuper; native classes run their $construct directly.
        const Value init = cls.o->props.value(QStringLiteral("$iinit"));
        if (init.type == Value::Obj)
            in.call(init, Value(obj), args);
        else if (native.type == Value::Obj)
            in.call(native, Value(obj), args);
        return Value(obj);
    }

    // The native class a script class builds on, by name.
    QString nativeBase(const ObjectPtr &cls) const
    {
        // Follows $base from cls to the first class without $iinit, which is a native class, and
        // returns that class's name: class Ball extends Sprite, with Sprite native, gives
        // "Sprite". Empty when the chain runs out or passes 64 links.
        int guard = 0;
        for (ObjectPtr c = cls; c && guard < 64; ++guard) {
            if (!c->props.contains(QStringLiteral("$iinit")))
                return str(c->props.value(QStringLiteral("$class")));
            const Value base = c->props.value(QStringLiteral("$base"));
            c = base.type == Value::Obj ? base.o : nullptr;
        }
        return {};
    }

    void makeDisplayFor(const ObjectPtr &obj, const ObjectPtr &cls)
    {
        // Picks the display object for a new instance of a script class. When the linked library
        // symbol is a sprite, shape, morph, button or static text, that symbol is instantiated.
        // Otherwise an empty clip is made when the native base is Sprite, MovieClip or Shape, and
        // no display object at all for other bases. An object that already has one is left alone.
        if (obj->clip)
            return;
        const QString base = nativeBase(cls);
        const bool clipLike = base == QLatin1String("Sprite") || base == QLatin1String("MovieClip") || base == QLatin1String("Shape");
        const Value id = obj->props.value(QStringLiteral("$symbol"));
        const Character *ch = id.type == Value::Number ? player.movie().character(uint16_t(id.n)) : nullptr;
        if (ch && (ch->kind == CharKind::Sprite || ch->kind == CharKind::Shape || ch->kind == CharKind::Morph
                   || ch->kind == CharKind::Button || ch->kind == CharKind::Text)) {
            // Made without a parent, and kept among the orphans until added.
            std::unique_ptr<DisplayObject> d = player.instantiate(ch, nullptr);
            if (!d)
                return;
            d->scripted = true;
            d->bindObject(obj);
            DisplayObject *raw = d.get();
            keepOrphan(std::move(d));
            // Its first frame's children are there when the constructor
            // runs; the class is not run a second time for it.
            if (Clip *c = raw->asClip()) {
                // $constructing tells the wrapper that registerLinked registered not to adopt this
                // object while its first frame is being built.
                obj->props.insert(QStringLiteral("$constructing"), Value(true));
                player.initialiseClip(c);
                obj->props.remove(QStringLiteral("$constructing"));
            }
            return;
        }
        if (clipLike)
            newClip(obj);
    }

    // Timeline instances of symbols linked to classes become instances of
    // them: their classes are registered with the player for the clips it
    // places, and those already placed are adopted.
    void registerLinked(const ObjectPtr &cls, uint16_t id)
    {
        // Symbol 0 is the main timeline, which start handles, so it is skipped.
        if (!id)
            return;
        // The wrapper holds the class weakly and adopts any object it is called on, unless that
        // object is still being constructed.
        ObjectPtr wrapper = function([this, weak = std::weak_ptr<Object>(cls)](as::Interpreter &, const Value &self, std::vector<Value> &) {
            const ObjectPtr c = weak.lock();
            if (c && self.type == Value::Obj && !self.o->props.contains(QStringLiteral("$constructing")))
                adopt(self.o, c);
            return Value();
        });
        // The wrapper shares the class's prototype.
        in.set(wrapper, QStringLiteral("prototype"), cls->props.value(QStringLiteral("prototype")));
        // Registered under the character id; a second class linked to the same id replaces the
        // first.
        player.registeredClasses().insert(id, Value(wrapper));
    }

    void adopt(const ObjectPtr &obj, const ObjectPtr &cls)
    {
        // Makes the script object of an existing display object an instance of cls, once only:
        // $adopted stops a second call from another path. The initialiser runs with no arguments.
        if (obj->props.contains(QStringLiteral("$adopted")))
            return;
        obj->props.insert(QStringLiteral("$adopted"), Value(true));
        obj->proto = classPrototype(Value(cls));
        obj->className = str(cls->props.value(QStringLiteral("$class")));
        initInstance(obj, cls);
        std::vector<Value> none;
        in.call(cls->props.value(QStringLiteral("$iinit")), Value(obj), none);
    }

    void adoptPlaced(Clip *c, int depth = 0)
    {
        // Runs the registered class of every placed child and then descends into that child, down
        // to depth 64. The children are listed before any constructor runs, because constructors
        // may add or remove children.
        if (depth > 64)
            return;
        std::vector<ObjectPtr> kids;
        for (auto &[k, child] : c->children)
            kids.push_back(child->object());
        for (const ObjectPtr &o : kids) {
            DisplayObject *d = o->clip;
            if (!d)
                continue;
            if (d->character) {
                const Value cls = player.registeredClasses().value(d->character->id);
                if (cls.type == Value::Obj)
                    in.call(cls, Value(o), {});
            }
            // Checked again after the call, because a constructor may have ended the child's
            // display object.
            if (o->clip)
                if (Clip *oc = o->clip->asClip())
                    adoptPlaced(oc, depth + 1);
        }
    }

    // The base class's initialiser on an instance being built.
    void constructSuper(const ObjectPtr &ownerClass, const Value &self, std::vector<Value> &args)
    {
        // Calls the base class's script initialiser or, for a native base, its native constructor,
        // on the instance being built. Without an owner class or without a base nothing happens,
        // so constructsuper inside a plain function does nothing.
        if (!ownerClass)
            return;
        const Value base = ownerClass->props.value(QStringLiteral("$base"));
        if (base.type != Value::Obj)
            return;
        Value init = base.o->props.value(QStringLiteral("$iinit"));
        if (init.type != Value::Obj)
            init = base.o->props.value(QStringLiteral("$construct"));
        if (init.type == Value::Obj)
            in.call(init, self, args);
    }

    Value newClass(const std::shared_ptr<Abc> &abc, uint32_t index, const Value &base, const std::vector<Value> &scope)
    {
        // Builds a class object: its $class name, a prototype chained to the base's, $base, links
        // to library symbols, instance traits on the prototype with their defaults in $slotValues,
        // then $iinit, static traits on the class, static defaults set at once, and finally cinit
        // with the class as this. The class itself is pushed on the scope that its methods
        // capture, so they find static members by name.
        const InstanceInfo *info = Abc::at(abc->instances, index);
        const ClassInfo *ci = Abc::at(abc->classes, index);
        // A class initialiser that makes classes again must not nest without end.
        if (!info || !ci || classDepth > 16)
            throw Stop();
        struct Nesting {
            int &depth;
            explicit Nesting(int &d) : depth(d) { ++depth; }
            ~Nesting() { --depth; }
        } nesting(classDepth);
        ObjectPtr cls = in.newObject(QStringLiteral("Class"));
        cls->props.insert(QStringLiteral("$class"), Value(info->name));
        ObjectPtr proto = in.newObject();
        if (const ObjectPtr bp = classPrototype(base))
            proto->proto = bp;
        cls->props.insert(QStringLiteral("prototype"), Value(proto));
        if (base.type == Value::Obj)
            cls->props.insert(QStringLiteral("$base"), base);
        for (const auto &[id, name] : player.movie().symbolClasses)
            if (name == info->name || name.endsWith(QLatin1Char('.') + info->name)) {
                cls->props.insert(QStringLiteral("$symbol"), Value(int(id)));
                registerLinked(cls, id);
            }
        std::vector<Value> inner = scope;
        inner.push_back(Value(cls));
        // An ordered record of instance slot names and their defaults, which initInstance replays
        // on each new instance.
        ObjectPtr slotValues = in.newObject();
        for (const Trait &t : info->traits)
            defineTrait(abc, t, proto, inner, cls, slotValues);
        cls->props.insert(QStringLiteral("$slotValues"), Value(slotValues));
        cls->props.insert(QStringLiteral("$iinit"), makeMethod(abc, info->iinit, inner, cls));
        ObjectPtr staticSlotValues = in.newObject();
        for (const Trait &t : ci->traits)
            defineTrait(abc, t, cls, inner, cls, staticSlotValues);
        for (const QString &k : staticSlotValues->order)
            setProperty(Value(cls), k, staticSlotValues->props.value(k));
        std::vector<Value> none;
        // Run through invoke, so a throw or Stop inside the class initialiser ends only the
        // initialiser; the class is returned either way.
        invoke(Closure{abc, inner, cls}, ci->cinit, Value(cls), none);
        return Value(cls);
    }

    // A trait placed on a holder: methods and accessors at once, slotValues into
    // `slotValues` for each instance (or at once for statics and scripts).
    void defineTrait(const std::shared_ptr<Abc> &abc, const Trait &t, const ObjectPtr &holder, const std::vector<Value> &scope,
                     const ObjectPtr &ownerClass, const ObjectPtr &slotValues)
    {
        // Methods are marked with MethodMark so that getProperty binds them. Plain functions get
        // no owner class, so super calls inside them find nothing. Each slot name is recorded in
        // order once; a repeated name keeps its first position and takes the later value.
        switch (t.kind) {
        case 1: {
            const Value m = makeMethod(abc, t.index, scope, ownerClass);
            m.o->host = std::make_shared<MethodMark>();
            holder->props.insert(t.name, m);
            break;
        }
        case 2:
            holder->props.insert(QStringLiteral("$get:") + t.name, makeMethod(abc, t.index, scope, ownerClass));
            break;
        case 3:
            holder->props.insert(QStringLiteral("$set:") + t.name, makeMethod(abc, t.index, scope, ownerClass));
            break;
        case 5:
            holder->props.insert(t.name, makeMethod(abc, t.index, scope, nullptr));
            break;
        case 0:
        case 6:
        case 4: // classes fill their slot when the script makes them
            if (slotValues) {
                if (!slotValues->props.contains(t.name))
                    slotValues->order << t.name;
                // A class slot starts undefined, whatever value the trait carries.
                slotValues->props.insert(t.name, t.kind == 4 ? Value() : t.value);
            }
            recordSlot(holder, t);
            break;
        default:
            break;
        }
    }

    // Slot numbers name properties for getslot and setslot.
    static void recordSlot(const ObjectPtr &holder, const Trait &t)
    {
        // Slot 3 named "count" becomes "$slot:3" holding "count" on the holder, and getslot 3 then
        // reads the property count. Slot 0 means no number, so nothing is recorded.
        if (t.slot)
            holder->props.insert(QStringLiteral("$slot:") + QString::number(t.slot), Value(t.name));
    }

    QString slotName(const ObjectPtr &o, uint32_t slot) const
    {
        // Searched through the prototype chain, so instances find the slots their class prototype
        // recorded.
        return str(findAccessor(o, QStringLiteral("$slot:"), QString::number(slot)));
    }

    // ------------------------------------------------------------ running

    Value run(const Closure &f, uint32_t method, const Value &self, std::vector<Value> &args)
    {
        // Executes one method body. The registers hold this, the arguments and, when the method
        // asks, an arguments or rest array; the value stack and the scope stack belong to this
        // call alone. Each op costs one unit of the interpreter's budget. Errors travel as two
        // exceptions: Stop ends the call at once, and Thrown looks for a handler here before
        // leaving through invoke.
        const Abc &abc = *f.abc;
        const MethodInfo *m = Abc::at(abc.methods, method);
        if (!m || m->body < 0)
            return {};
        // m->body was set from bodies.size() just before that body was pushed, so the index is in
        // range.
        const Body &body = abc.bodies[size_t(m->body)];
        // At least the parameter count plus two registers: 0 for this, 1 to params for the
        // arguments, and params + 1 for the arguments or rest array. Two parameters with a
        // declared register count of 1 give four registers.
        std::vector<Value> locals(std::max<size_t>(body.locals, m->params + 2));
        locals[0] = self;
        // Missing arguments take defaults counted from the end. With three parameters, one default
        // and two arguments, the third parameter (missing 1) takes defaults[0]; without a matching
        // default a parameter stays undefined.
        for (uint32_t i = 0; i < m->params; ++i) {
            if (i < args.size())
                locals[i + 1] = args[i];
            else if (const size_t missing = m->params - i; missing <= m->defaults.size())
                locals[i + 1] = m->defaults[m->defaults.size() - missing];
        }
        if (m->flags & 0x05) { // arguments or the rest of them
            std::vector<Value> rest;
            // With 0x04 only the arguments past the declared ones go into the array; with 0x01
            // alone, all of them do. Three arguments to a one-parameter rest method give an array
            // of two.
            for (size_t i = (m->flags & 0x04) ? m->params : 0; i < args.size(); ++i)
                rest.push_back(args[i]);
            locals[m->params + 1] = Value(in.newArray(rest));
        }
        std::vector<Value> stack, scope;
        auto pop = [&]() -> Value {
            // An empty stack means damaged code, which ends the method.
            if (stack.empty())
                throw Stop();
            Value v = std::move(stack.back());
            stack.pop_back();
            return v;
        };
        auto push = [&](Value v) {
            // More than 100,000 values ends the method instead of growing the stack.
            if (stack.size() > 100000)
                throw Stop();
            stack.push_back(std::move(v));
        };
        auto popArgs = [&](uint32_t n) {
            // Takes the last n values in push order, so the first argument comes first. Asking for
            // more than the stack holds ends the method.
            if (n > stack.size())
                throw Stop();
            std::vector<Value> a(stack.end() - qsizetype(n), stack.end());
            stack.resize(stack.size() - n);
            return a;
        };
        auto local = [&](uint32_t i) -> Value & {
            // A register index beyond the registers ends the method.
            if (i >= locals.size())
                throw Stop();
            return locals[i];
        };
        // A multiname, with its runtime parts taken from the stack.
        auto resolve = [&](uint32_t i) {
            // Runtime parts come off the stack name first, then namespace, so a runtime name must
            // sit above its namespace.
            if (i >= abc.names.size())
                throw Stop();
            const Multiname &mn = abc.names[i];
            QString name = mn.name;
            Value key;
            if (mn.runtimeName) {
                key = pop();
                // A number key goes through numberText, so 1.0 becomes "1", the same property an
                // array element has.
                name = key.type == Value::Number ? numberText(key.n) : str(key);
            }
            if (mn.runtimeNs)
                pop();
            // A Dictionary tells objects used as keys apart by themselves.
            if (key.type == Value::Obj && !stack.empty() && stack.back().type == Value::Obj
                && stack.back().o->className == QLatin1String("Dictionary"))
                name = dictionaryKey(stack.back().o, key);
            return name;
        };
        auto nameOf = [&](ByteReader &r) { return resolve(readU30(r)); };
        // Searches this method's scope stack innermost first, then the scopes the closure
        // captured, and falls back to the global whether or not the name exists there. An unknown
        // name that is set therefore becomes a property of the global.
        auto find = [&](const QString &name) -> Value {
            for (auto it = scope.rbegin(); it != scope.rend(); ++it)
                if (it->type == Value::Obj && has(it->o, name))
                    return *it;
            for (auto it = f.outer.rbegin(); it != f.outer.rend(); ++it)
                if (it->type == Value::Obj && has(it->o, name))
                    return *it;
            return Value(global);
        };
        auto callOn = [&](const Value &receiver, const QString &name, std::vector<Value> &a) {
            // Read unbound, because the receiver is supplied here.
            const Value fn = getProperty(receiver, name, false);
            if (fn.type == Value::Obj && fn.o->props.contains(QStringLiteral("$class")))
                return construct(fn, a); // a class called as a function converts
            return in.call(fn, receiver, a);
        };

        // Branches, lookupswitch and catches move this reader with seek.
        ByteReader r(body.code);
        // The offset of the op being run, which is what the exception table is checked against.
        qsizetype opStart = 0;
        // This call's invoke depth, compared with pendingFrom.
        const int depth = invokeDepth;
        // After a handler catches, the loop enters the try again at the handler's target. caught
        // counts the catches, and after 100,000 the next throw is left to escape.
        for (int caught = 0;; ++caught) {
        try {
        while (!r.atEnd()) {
            // The budget belongs to the interpreter and is shared by every script; once it is
            // spent, each method still running stops at its next op.
            if (--in.budget < 0)
                throw Stop();
            // A throw left by a callee or a native is raised before the next op is read, while
            // opStart still holds the call that caused it, so handlers covering that call catch
            // it.
            if (pendingFor(depth)) {
                hasPendingThrow = false;
                throw Thrown{std::move(pendingThrow)};
            }
            opStart = r.pos();
            const uint8_t op = r.u8();
            if (r.overrun())
                throw Stop();
            switch (op) {
            // Only coerce (0x80) carries a name operand; the value passes through unchecked.
            case 0x02: case 0x09: case 0x82: case 0x80: case 0x89: // nop, label, coerce
                if (op == 0x80)
                    readU30(r);
                break;
            case 0x03: // throw
                throw Thrown{pop()};
            case 0x04: { // getsuper
                // getsuper reads from the base class's prototype, skipping the class's own
                // overrides. Outside a class method it is an ordinary property read.
                const QString name = nameOf(r);
                const Value obj = pop();
                ObjectPtr base = f.ownerClass ? classPrototype(f.ownerClass->props.value(QStringLiteral("$base"))) : nullptr;
                push(base ? in.get(base, name) : getProperty(obj, name));
                break;
            }
            case 0x05: { // setsuper
                // setsuper stores on the object itself, like setproperty; the base is not
                // consulted.
                const Value v = pop();
                const QString name = nameOf(r);
                setProperty(pop(), name, v);
                break;
            }
            case 0x08: // kill
                // kill leaves the register undefined.
                local(readU30(r)) = Value();
                break;
            case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x12: case 0x13:
            case 0x14: case 0x15: case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A: {
                // Offsets count from the end of the three offset bytes, so 0 falls through and -10
                // goes back ten bytes from the following op.
                const int32_t off = readS24(r);
                bool jump = false;
                if (op == 0x10) {
                    jump = true;
                } else if (op == 0x11 || op == 0x12) {
                    // iftrue jumps on a true value, iffalse on a false one.
                    jump = in.toBool(pop()) == (op == 0x11);
                } else {
                    // b is on top, so a is the left operand.
                    const Value b = pop(), a = pop();
                    // The negated comparisons (ifnlt, ifnle, ifngt, ifnge) jump whenever the
                    // comparison is not true, NaN included. The plain ones (iflt, ifle, ifgt,
                    // ifge) jump only when it is true: ifle with a = 1 and b = NaN gets -1 from
                    // less(b, a) and does not jump.
                    switch (op) {
                    case 0x0C: jump = less(a, b) != 1; break;  // ifnlt
                    case 0x0D: jump = less(b, a) != 0; break;  // ifnle
                    case 0x0E: jump = less(b, a) != 1; break;  // ifngt
                    case 0x0F: jump = less(a, b) != 0; break;  // ifnge
                    // ifeq and ifne compare loosely, ifstricteq and ifstrictne strictly.
                    case 0x13: jump = looseEquals(a, b); break;
                    case 0x14: jump = !looseEquals(a, b); break;
                    case 0x15: jump = less(a, b) == 1; break;
                    case 0x16: jump = less(b, a) == 0; break;
                    case 0x17: jump = less(b, a) == 1; break;
                    case 0x18: jump = less(a, b) == 0; break;
                    case 0x19: jump = strictEquals(a, b); break;
                    case 0x1A: jump = !strictEquals(a, b); break;
                    }
                }
                if (jump)
                    r.seek(r.pos() + off);
                break;
            }
            case 0x1B: { // lookupswitch
                // Unlike other branches, lookupswitch offsets count from the op's own first byte.
                const qsizetype base = r.pos() - 1;
                const int32_t def = readS24(r);
                // A case count of n means n + 1 case offsets follow.
                const uint32_t n = count(r);
                std::vector<int32_t> cases;
                for (uint32_t i = 0; i <= n && !r.overrun(); ++i)
                    cases.push_back(readS24(r));
                const double idx = num(pop());
                // Only a whole, in-range index picks a case: with three cases, index 2 takes the
                // third, while 3, 1.5 or -1 take the default.
                const int32_t off = idx >= 0 && idx < double(cases.size()) && idx == std::trunc(idx) ? cases[size_t(idx)] : def;
                r.seek(base + off);
                break;
            }
            case 0x32: { // hasnext2
                // Both registers are updated in place: the index becomes the next position, 0 at
                // the end, and at the end the object register becomes null. The pushed boolean
                // says whether a next item exists; an array of length 2 gives positions 1, 2, then
                // 0.
                Value &object = local(readU30(r));
                Value &index = local(readU30(r));
                const int next = nextIndex(object, int(num(index)));
                if (!next)
                    object = Value::null();
                index = Value(next);
                push(Value(next != 0));
                break;
            }
            case 0x1F: { // hasnext
                const Value index = pop(), object = pop();
                // hasnext pushes the next position, 0 at the end, and leaves its operands alone.
                push(Value(nextIndex(object, int(num(index)))));
                break;
            }
            case 0x1E: case 0x23: { // nextname, nextvalue
                const Value index = pop(), object = pop();
                const Value key = keyAt(object, int(num(index)));
                if (op == 0x1E)
                    push(key);
                else
                    push(key.type == Value::Undefined ? Value() : getProperty(object, enumeratedName(object, key)));
                break;
            }
            // sxi1 extends the low bit: 1 gives -1 and 2 gives 0. sxi8 turns 0x80 into -128, and
            // sxi16 turns 0x8000 into -32768.
            case 0x50: push(Value(double((toInt32(num(pop())) & 1) ? -1 : 0))); break; // sxi1
            case 0x51: push(Value(double(int8_t(toInt32(num(pop())))))); break;      // sxi8
            case 0x52: push(Value(double(int16_t(toInt32(num(pop())))))); break;     // sxi16
            // finddef pushes the global without resolving the name.
            case 0x5F: readU30(r); push(Value(global)); break;                        // finddef
            case 0x1C: // pushwith
            case 0x30: // pushscope
                // pushwith and pushscope are treated alike; more than 1000 scopes ends the method.
                scope.push_back(pop());
                if (scope.size() > 1000)
                    throw Stop();
                break;
            case 0x1D: // popscope
                // popscope on an empty scope stack is ignored.
                if (!scope.empty())
                    scope.pop_back();
                break;
            case 0x20: push(Value::null()); break;
            case 0x21: push(Value()); break;
            // pushbyte sign-extends its byte, so 0xFF pushes -1.
            case 0x24: push(Value(double(int8_t(r.u8())))); break;
            // pushshort keeps the low 16 bits of its operand as a signed value, so 65535 pushes
            // -1.
            case 0x25: push(Value(double(int16_t(uint16_t(readU30(r)))))); break;
            case 0x26: push(Value(true)); break;
            case 0x27: push(Value(false)); break;
            case 0x28: push(Value(nan)); break;
            case 0x29: pop(); break;
            case 0x2A: { const Value v = pop(); push(v); push(v); break; }
            case 0x2B: { const Value b = pop(), a = pop(); push(b); push(a); break; }
            case 0x2C: push(Value(abc.string(readU30(r)))); break;
            // pushint and pushuint push 0 for an index past their pool; pushdouble pushes NaN.
            case 0x2D: { const uint32_t i = readU30(r); push(Value(double(i < abc.ints.size() ? abc.ints[i] : 0))); break; }
            case 0x2E: { const uint32_t i = readU30(r); push(Value(double(i < abc.uints.size() ? abc.uints[i] : 0))); break; }
            case 0x2F: { const uint32_t i = readU30(r); push(Value(i < abc.doubles.size() ? abc.doubles[i] : nan)); break; }
            // pushnamespace pushes undefined.
            case 0x31: readU30(r); push(Value()); break; // pushnamespace
            case 0x40: // newfunction
            {
                // The new function captures the closure's outer scopes plus this method's current
                // scope stack, so it sees the enclosing activation object and classes. It has no
                // owner class.
                std::vector<Value> captured = f.outer;
                captured.insert(captured.end(), scope.begin(), scope.end());
                push(makeMethod(f.abc, readU30(r), std::move(captured), nullptr));
                break;
            }
            case 0x41: { // call
                // call: the stack holds the function, then the receiver, then the arguments.
                std::vector<Value> a = popArgs(readU30(r));
                const Value receiver = pop();
                const Value fn = pop();
                push(in.call(fn, receiver, a));
                break;
            }
            case 0x42: { // construct
                std::vector<Value> a = popArgs(readU30(r));
                // construct: the class or function sits below the arguments.
                push(construct(pop(), a));
                break;
            }
            case 0x45: case 0x4E: { // callsuper, callsupervoid
                // The name index comes before the argument count in the code, but runtime name
                // parts sit below the arguments on the stack, so resolve runs only after the
                // arguments are popped. callproperty and constructprop do the same.
                const uint32_t nameIndex = readU30(r);
                std::vector<Value> a = popArgs(readU30(r));
                const QString name = resolve(nameIndex);
                const Value receiver = pop();
                const ObjectPtr base = f.ownerClass ? classPrototype(f.ownerClass->props.value(QStringLiteral("$base"))) : nullptr;
                // With no owner class or no base the function is undefined, and the call is left
                // to the interpreter.
                const Value fn = base ? in.get(base, name) : Value();
                const Value result = in.call(fn, receiver, a);
                if (op == 0x45)
                    push(result);
                break;
            }
            case 0x46: case 0x4C: case 0x4F: { // callproperty, callproplex, callpropvoid
                const uint32_t nameIndex = readU30(r);
                std::vector<Value> a = popArgs(readU30(r));
                const QString name = resolve(nameIndex);
                const Value receiver = pop();
                // callproperty and callproplex push the result; callpropvoid drops it.
                const Value result = callOn(receiver, name, a);
                if (op != 0x4F)
                    push(result);
                break;
            }
            case 0x47: // returnvoid
                return {};
            case 0x48: // returnvalue
                return pop();
            case 0x49: { // constructsuper
                std::vector<Value> a = popArgs(readU30(r));
                // constructsuper: the instance sits below the arguments.
                const Value obj = pop();
                constructSuper(f.ownerClass, obj, a);
                break;
            }
            case 0x4A: { // constructprop
                const uint32_t nameIndex = readU30(r);
                std::vector<Value> a = popArgs(readU30(r));
                const QString name = resolve(nameIndex);
                const Value receiver = pop();
                // The class is looked up by name on the receiver and then constructed.
                push(construct(getProperty(receiver, name), a));
                break;
            }
            case 0x53: // applytype: Vector.<T> is taken as its base
                // The type arguments are popped, and the base left on the stack is the result.
                popArgs(readU30(r));
                break;
            case 0x55: { // newobject
                const uint32_t n = readU30(r);
                // n name/value pairs in push order. They are set through setProperty, so the keys
                // keep their written order for enumeration.
                std::vector<Value> a = popArgs(n * 2);
                ObjectPtr o = in.newObject();
                for (uint32_t i = 0; i < n; ++i)
                    setProperty(Value(o), str(a[i * 2]), a[i * 2 + 1]);
                push(Value(o));
                break;
            }
            case 0x56: // newarray
                // Elements in push order.
                push(Value(in.newArray(popArgs(readU30(r)))));
                break;
            case 0x57: { // newactivation
                // A fresh object on each call, carrying the body's traits with their initial
                // values and slot numbers, so getslot and setslot on it reach the method's
                // captured variables.
                ObjectPtr act = in.newObject();
                for (const Trait &t : body.traits) {
                    recordSlot(act, t);
                    act->props.insert(t.name, t.value);
                    act->order << t.name;
                }
                push(Value(act));
                break;
            }
            case 0x58: { // newclass
                const uint32_t index = readU30(r);
                // The base class value sits on the stack; a value that is not an object means no
                // base.
                const Value base = pop();
                std::vector<Value> captured = f.outer;
                captured.insert(captured.end(), scope.begin(), scope.end());
                push(newClass(f.abc, index, base, captured));
                break;
            }
            case 0x5A: // newcatch
                // The catch scope is a fresh empty object; the index of the exception entry is
                // skipped.
                readU30(r);
                push(Value(in.newObject()));
                break;
            case 0x5D: case 0x5E: { // findpropstrict, findproperty
                // findpropstrict and findproperty both fall back to the global.
                push(find(nameOf(r)));
                break;
            }
            case 0x60: { // getlex
                const uint32_t i = readU30(r);
                // getlex names are never runtime names, so nothing is popped: the holder is found,
                // then the name is read from it.
                const QString name = abc.name(i);
                push(getProperty(find(name), name));
                break;
            }
            case 0x61: case 0x68: { // setproperty, initproperty
                // setproperty and initproperty alike: the value is on top, then any runtime name
                // parts, then the object.
                const Value v = pop();
                const QString name = nameOf(r);
                setProperty(pop(), name, v);
                break;
            }
            case 0x62: push(local(readU30(r))); break;
            case 0x63: local(readU30(r)) = pop(); break;
            case 0x64: push(Value(global)); break;
            case 0x65: { // getscopeobject
                // Indexes this method's own scope stack from the bottom; captured outer scopes are
                // not counted, and an index past the end pushes undefined.
                const uint32_t i = r.u8();
                push(i < scope.size() ? scope[i] : Value());
                break;
            }
            case 0x66: { // getproperty
                const QString name = nameOf(r);
                push(getProperty(pop(), name));
                break;
            }
            case 0x6A: { // deleteproperty
                // Removes the own property and its order entry, and pushes true whatever was
                // there. A Dictionary entry also drops the key object it kept.
                const QString name = nameOf(r);
                const Value o = pop();
                if (o.type == Value::Obj) {
                    o.o->props.remove(name);
                    o.o->order.removeAll(name);
                    // A Dictionary lets go of the object used as the key.
                    if (name.startsWith(QLatin1String("$dict:")))
                        if (const Value keys = o.o->props.value(QStringLiteral("$keys")); keys.type == Value::Obj)
                            keys.o->props.remove(name);
                }
                push(Value(true));
                break;
            }
            case 0x6C: { // getslot
                const uint32_t slot = readU30(r);
                const Value o = pop();
                // The slot number becomes a property name through the $slot: records and is then
                // read like any other property; a non-object pushes undefined.
                push(o.type == Value::Obj ? getProperty(o, slotName(o.o, slot)) : Value());
                break;
            }
            case 0x6D: { // setslot
                const uint32_t slot = readU30(r);
                const Value v = pop(), o = pop();
                if (o.type == Value::Obj)
                    setProperty(o, slotName(o.o, slot), v);
                break;
            }
            case 0x6E: { // getglobalslot
                // The global's slot records are the ones start placed there from the script
                // traits.
                push(getProperty(Value(global), slotName(global, readU30(r))));
                break;
            }
            case 0x6F: { // setglobalslot
                const QString name = slotName(global, readU30(r));
                setProperty(Value(global), name, pop());
                break;
            }
            case 0x70: case 0x85: { // convert_s, coerce_s
                const Value v = pop();
                // convert_s always makes text; coerce_s turns null and undefined into null.
                push(op == 0x85 && (v.type == Value::Null || v.type == Value::Undefined) ? Value::null() : Value(str(v)));
                break;
            }
            // convert_i and coerce_i wrap to 32 bits: 2147483648 becomes -2147483648.
            case 0x73: case 0x83: push(Value(double(toInt32(num(pop()))))); break;
            // convert_u and coerce_u: -1 becomes 4294967295.
            case 0x74: case 0x88: push(Value(double(uint32_t(toInt32(num(pop())))))); break;
            case 0x75: case 0x84: push(Value(num(pop()))); break;
            case 0x76: case 0x81: push(Value(in.toBool(pop()))); break;
            // convert_o and checkfilter leave the value as it is.
            case 0x77: case 0x78: break; // convert_o, checkfilter
            // astype leaves the value unchanged; astypelate drops the class and keeps the value.
            case 0x86: readU30(r); break; // astype
            case 0x87: pop(); break;       // astypelate
            // negate, increment, inclocal, decrement and declocal work on doubles without
            // wrapping.
            case 0x90: push(Value(-num(pop()))); break;
            case 0x91: push(Value(num(pop()) + 1)); break;
            case 0x92: { Value &l = local(readU30(r)); l = Value(num(l) + 1); break; }
            case 0x93: push(Value(num(pop()) - 1)); break;
            case 0x94: { Value &l = local(readU30(r)); l = Value(num(l) - 1); break; }
            case 0x95: { // typeof
                // null reports "object", and callable objects report "function".
                const Value v = pop();
                const char *t = v.type == Value::Undefined ? "undefined" : v.type == Value::Bool ? "boolean"
                              : v.type == Value::Number ? "number" : v.type == Value::String ? "string"
                              : v.type == Value::Obj && v.o->isFunction() ? "function" : "object";
                push(Value(t));
                break;
            }
            case 0x96: push(Value(!in.toBool(pop()))); break;
            case 0x97: push(Value(double(~toInt32(num(pop()))))); break;
            case 0xA0: { const Value b = pop(), a = pop(); push(add(a, b)); break; }
            case 0xA1: case 0xA2: case 0xA3: case 0xA4: {
                // subtract, multiply, divide and modulo work on doubles; modulo keeps the
                // dividend's sign, so -5 % 3 gives -2.
                const double b = num(pop()), a = num(pop());
                push(Value(op == 0xA1 ? a - b : op == 0xA2 ? a * b : op == 0xA3 ? a / b : std::fmod(a, b)));
                break;
            }
            case 0xA5: case 0xA6: case 0xA7: case 0xA8: case 0xA9: case 0xAA: {
                // Shift counts use only their low five bits, so 1 << 33 gives 2. lshift shifts as
                // unsigned and reads the result back as signed, rshift keeps the sign and urshift
                // does not: -1 >>> 0 gives 4294967295.
                const int32_t b = toInt32(num(pop())), a = toInt32(num(pop()));
                double v = 0;
                switch (op) {
                case 0xA5: v = double(int32_t(uint32_t(a) << (b & 31))); break;
                case 0xA6: v = double(a >> (b & 31)); break;
                case 0xA7: v = double(uint32_t(a) >> (b & 31)); break;
                case 0xA8: v = double(a & b); break;
                case 0xA9: v = double(a | b); break;
                case 0xAA: v = double(a ^ b); break;
                }
                push(Value(v));
                break;
            }
            // A NaN operand makes lessthan, lessequals, greaterthan and greaterequals all false.
            case 0xAB: { const Value b = pop(), a = pop(); push(Value(looseEquals(a, b))); break; }
            case 0xAC: { const Value b = pop(), a = pop(); push(Value(strictEquals(a, b))); break; }
            case 0xAD: { const Value b = pop(), a = pop(); push(Value(less(a, b) == 1)); break; }
            case 0xAE: { const Value b = pop(), a = pop(); push(Value(less(b, a) == 0)); break; }
            case 0xAF: { const Value b = pop(), a = pop(); push(Value(less(b, a) == 1)); break; }
            case 0xB0: { const Value b = pop(), a = pop(); push(Value(less(a, b) == 0)); break; }
            case 0xB1: case 0xB3: { // instanceof, istypelate
                // instanceof and istypelate walk the value's prototype chain, 64 links at most,
                // looking for the class's prototype. Primitives give false, and so does a right
                // side that is not a class, so 5 istypelate Number is false.
                const Value cls = pop(), v = pop();
                const ObjectPtr proto = classPrototype(cls);
                bool is = false;
                int guard = 0;
                if (v.type == Value::Obj)
                    for (Object *p = v.o->proto.get(); p && guard < 64; p = p->proto.get(), ++guard)
                        is = is || p == proto.get();
                push(Value(is));
                break;
            }
            // istype always pushes true.
            case 0xB2: readU30(r); pop(); push(Value(true)); break; // istype
            case 0xB4: { // in
                // in: the object is on top, the name below it.
                const Value o = pop();
                const QString name = str(pop());
                push(Value(o.type == Value::Obj && has(o.o, name)));
                break;
            }
            // The _i forms wrap to 32 bits after doing the arithmetic on doubles: 2147483647 + 1
            // gives -2147483648.
            case 0xC0: push(Value(double(toInt32(num(pop()) + 1)))); break;
            case 0xC1: push(Value(double(toInt32(num(pop()) - 1)))); break;
            case 0xC2: { Value &l = local(readU30(r)); l = Value(double(toInt32(num(l) + 1))); break; }
            case 0xC3: { Value &l = local(readU30(r)); l = Value(double(toInt32(num(l) - 1))); break; }
            case 0xC4: push(Value(double(toInt32(-num(pop()))))); break;
            case 0xC5: case 0xC6: case 0xC7: {
                const double b = num(pop()), a = num(pop());
                push(Value(double(toInt32(op == 0xC5 ? a + b : op == 0xC6 ? a - b : a * b))));
                break;
            }
            // getlocal0 to getlocal3 and setlocal0 to setlocal3 carry their register in the
            // opcode.
            case 0xD0: case 0xD1: case 0xD2: case 0xD3: push(local(op - 0xD0)); break;
            case 0xD4: case 0xD5: case 0xD6: case 0xD7: local(op - 0xD4) = pop(); break;
            // debug: a byte, a name index, a register byte and a line number, all skipped.
            case 0xEF: r.u8(); readU30(r); r.u8(); readU30(r); break; // debug
            case 0xF0: case 0xF1: readU30(r); break;                  // debugline, debugfile
            default:
                // Something this machine does not know: the method ends here.
                throw Stop();
            }
        }
        // After the last op, a throw left by the final call is still raised inside the try, so
        // this method's handlers get it.
        if (pendingFor(depth)) {
            hasPendingThrow = false;
            throw Thrown{std::move(pendingThrow)};
        }
        // Running off the end of the code returns undefined.
        return {};
        } catch (Thrown &t) {
            // Handlers are looked up by the offset of the op that threw. With none, the throw
            // leaves run, and invoke parks it for the caller. When one catches, the stack and
            // scope stack are emptied, the thrown value becomes the only stack item and execution
            // resumes at the target.
            const Handler *h = handlerFor(abc, body, uint32_t(opStart), t.value);
            if (!h || caught > 100000)
                throw;
            stack.clear();
            scope.clear();
            push(std::move(t.value));
            r.seek(qsizetype(h->target));
        }
        }
    }

    // Enumeration: arrays by index, other objects by their own properties
    // in the order they were made. Indices count from 1; 0 is the end.
    static bool enumerable(const Object &o, const QString &k)
    {
        // Names starting with $ are the machine's own bookkeeping and stay hidden, except
        // Dictionary entries.
        return o.props.contains(k) && (!k.startsWith(QLatin1Char('$')) || k.startsWith(QLatin1String("$dict:")));
    }
    int nextIndex(const Value &v, int index) const
    {
        // Positions count from 1, so that 0 can mean no more. For objects the search starts at
        // order[index] and skips hidden names and names no longer present: with order a, $bound:f,
        // b, index 0 gives 1, 1 gives 3 and 3 gives 0.
        if (v.type != Value::Obj || index < 0)
            return 0;
        const Object &o = *v.o;
        if (o.isArray) {
            const double n = num(o.props.value(QStringLiteral("length")));
            return index < n ? index + 1 : 0;
        }
        for (int j = index; j < o.order.size(); ++j)
            if (enumerable(o, o.order[j]))
                return j + 1;
        return 0;
    }
    Value keyAt(const Value &v, int index) const
    {
        // For arrays the key is the number index - 1. For objects it is the name, except that
        // Dictionary entries give back the key object stored in $keys.
        if (v.type != Value::Obj || index < 1)
            return {};
        const Object &o = *v.o;
        if (o.isArray)
            return Value(double(index - 1));
        if (index > o.order.size())
            return {};
        const QString &k = o.order[index - 1];
        if (k.startsWith(QLatin1String("$dict:")))
            return o.props.value(QStringLiteral("$keys")).type == Value::Obj ? o.props.value(QStringLiteral("$keys")).o->props.value(k) : Value();
        return Value(k);
    }
    QString enumeratedName(const Value &object, const Value &key)
    {
        // A Dictionary turns object keys back into its entry names; anything else is read by its
        // text, with numbers in numberText form.
        if (key.type == Value::Obj && object.type == Value::Obj && object.o->className == QLatin1String("Dictionary"))
            return dictionaryKey(object.o, key);
        return key.type == Value::Number ? numberText(key.n) : str(key);
    }
    QString dictionaryKey(const ObjectPtr &dict, const Value &key)
    {
        // An object used as a Dictionary key is named by its address in hex, so the same object
        // always maps to the same entry. $keys keeps each key object, for enumeration, and keeps
        // it alive while its entry exists.
        const QString k = QStringLiteral("$dict:%1").arg(quintptr(key.o.get()), 0, 16);
        Value keys = dict->props.value(QStringLiteral("$keys"));
        if (keys.type != Value::Obj) {
            keys = Value(in.newObject());
            dict->props.insert(QStringLiteral("$keys"), keys);
        }
        keys.o->props.insert(k, key);
        return k;
    }

    const Handler *handlerFor(const Abc &abc, const Body &body, uint32_t at, const Value &thrown)
    {
        // The first matching entry in table order wins. The offset must lie in [from, to) and the
        // target inside the code. Type 0 catches everything, and so does a type whose class is not
        // found on the global; otherwise the thrown object must have that class's prototype in its
        // chain, so a thrown string reaches only those catch-alls.
        for (const Handler &h : body.handlers) {
            if (at < h.from || at >= h.to || h.target >= uint32_t(body.code.size()))
                continue;
            if (!h.type)
                return &h;
            // Of the class named, when that class is known.
            const ObjectPtr proto = classPrototype(global->props.value(abc.name(h.type)));
            if (!proto)
                return &h;
            int guard = 0;
            if (thrown.type == Value::Obj)
                for (Object *p = thrown.o->proto.get(); p && guard < 64; p = p->proto.get(), ++guard)
                    if (p == proto.get())
                        return &h;
        }
        return nullptr;
    }

    // -------------------------------------------------- display objects

    // Display objects off the display list. A script that makes them
    // without end loses the oldest: their script objects live on, plain.
    void keepOrphan(std::unique_ptr<DisplayObject> o)
    {
        // At 4096 the oldest 1024 are destroyed in one step. Their script objects remain, with no
        // display object behind them.
        if (orphans.size() >= 4096) {
            player.stopDrag(); // one of them may be held by the mouse
            orphans.erase(orphans.begin(), orphans.begin() + 1024);
        }
        orphans.push_back(std::move(o));
    }

    // A new clip that belongs to no parent yet.
    Clip *newClip(const ObjectPtr &o)
    {
        // Marked initialised at frame 0, so the player builds no timeline for it; its timeline is
        // the shared empty one.
        auto c = std::make_unique<Clip>(player, nullptr, nullptr, &emptyTimeline);
        c->initialised = true;
        c->frame = 0;
        c->scripted = true;
        Clip *raw = c.get();
        raw->bindObject(o);
        keepOrphan(std::move(c));
        return raw;
    }

    Value graphicsFor(const ObjectPtr &o)
    {
        // One Graphics per object, kept under $graphics, so repeated reads return the same object.
        const Value g = o->props.value(QStringLiteral("$graphics"));
        if (g.type == Value::Obj)
            return g;
        ObjectPtr graphics = in.newObject(QStringLiteral("Graphics"));
        graphics->proto = graphicsProto;
        graphics->props.insert(QStringLiteral("$owner"), Value(o));
        o->props.insert(QStringLiteral("$graphics"), Value(graphics));
        return Value(graphics);
    }

    Drawing *drawingOf(const Value &graphics)
    {
        if (graphics.type != Value::Obj)
            return nullptr;
        // The drawing is made on first use and belongs to the owner's display object. A Graphics
        // whose owner has no display object draws nothing.
        const Value owner = graphics.o->props.value(QStringLiteral("$owner"));
        if (owner.type != Value::Obj || !owner.o->clip)
            return nullptr;
        DisplayObject *d = owner.o->clip;
        if (!d->drawing)
            d->drawing = std::make_shared<Drawing>();
        return d->drawing.get();
    }

    // Moves a display object under a new parent, on top of its children.
    void addChild(Clip *parent, DisplayObject *child)
    {
        // Refuses a child that is the parent or one of its ancestors, takes ownership from the
        // orphans or from the child's current parent, then places it above every present child,
        // never below depth 16384. With children at depths 3 and 20000 it goes to 20001; with only
        // depth 3, to 16384. "added" then goes to the child alone and, if it is now on stage,
        // "addedToStage" to it and all it holds.
        if (!parent || !child || child == parent)
            return;
        for (DisplayObject *a = parent; a; a = a->parent)
            if (a == child)
                return; // would hold itself
        std::unique_ptr<DisplayObject> owned;
        for (auto it = orphans.begin(); it != orphans.end(); ++it)
            if (it->get() == child) {
                owned = std::move(*it);
                orphans.erase(it);
                break;
            }
        // Otherwise it is taken from the parent that holds it now.
        if (!owned && child->parent) {
            auto &siblings = child->parent->children;
            for (auto it = siblings.begin(); it != siblings.end(); ++it)
                if (it->second.get() == child) {
                    owned = std::move(it->second);
                    siblings.erase(it);
                    break;
                }
        }
        // An object held by neither, such as the root, stays where it is.
        if (!owned)
            return;
        int depth = 16384;
        if (!parent->children.empty())
            depth = std::max(depth, parent->children.rbegin()->first + 1);
        owned->parent = parent;
        owned->depth = depth;
        parent->children[depth] = std::move(owned);
        announce(child, QStringLiteral("added"), false);
        if (onStage(child))
            announce(child, QStringLiteral("addedToStage"), true);
    }

    bool onStage(const DisplayObject *d) const
    {
        // At most 4096 steps up the parent chain.
        for (int guard = 0; d && guard < 4096; d = d->parent, ++guard)
            if (d == &player.root())
                return true;
        return false;
    }

    // An event to a display object (and with `inside`, to all it holds),
    // for those listening. Handlers may change the list as they run.
    void announce(DisplayObject *d, const QString &type, bool inside, int depth = 0)
    {
        // Nothing is built unless someone listens for the type. The first level fires on d itself.
        // Each child is then announced in turn, 64 levels down at most, and fires only while its
        // object is still bound to a display object, since a handler may have ended it.
        if (depth > 64 || !hasListener(type))
            return;
        std::vector<ObjectPtr> targets{d->object()};
        if (Clip *c = d->asClip(); c && inside)
            for (auto &[k, child] : c->children)
                targets.push_back(child->object());
        if (depth == 0 || targets.front()->clip)
            fire(targets.front(), type);
        for (size_t i = 1; i < targets.size(); ++i)
            if (DisplayObject *child = targets[i]->clip)
                announce(child, type, true, depth + 1);
    }

    void removeChild(Clip *parent, DisplayObject *child)
    {
        // Only a direct child is removed. When it is on stage, removedFromStage reaches it and
        // everything it holds first; since those handlers may move or end it, the child is looked
        // up again before it is taken out and handed to the orphans. Off stage it is moved at
        // once, without events.
        if (!parent || !child)
            return;
        for (auto it = parent->children.begin(); it != parent->children.end(); ++it)
            if (it->second.get() == child) {
                if (onStage(child)) {
                    const ObjectPtr keep = child->object();
                    announce(child, QStringLiteral("removedFromStage"), true);
                    if (!keep->clip || child->parent != parent)
                        return; // a handler moved or ended it
                    it = std::find_if(parent->children.begin(), parent->children.end(),
                                      [child](const auto &entry) { return entry.second.get() == child; });
                    if (it == parent->children.end())
                        return;
                }
                std::unique_ptr<DisplayObject> owned = std::move(it->second);
                parent->children.erase(it);
                owned->parent = nullptr;
                keepOrphan(std::move(owned));
                return;
            }
    }

    // -------------------------------------------------- filters, colours

    static constexpr const char *blendNames[] = {"normal", "normal", "layer", "multiply", "screen", "lighten", "darken",
                                                 "difference", "add", "subtract", "invert", "alpha", "erase", "overlay",
                                                 "hardlight"};

    // An array of BlurFilter, GlowFilter and DropShadowFilter objects as
    // the renderer's filters; others are left out.
    std::vector<Filter> filtersFrom(const Value &list)
    {
        // Reads at most 16 entries through getProperty. Each entry's kind comes from the $filter
        // mark its constructor set: blur, glow and shadow, and also bevel and matrix; entries with
        // no known mark are skipped. Every number is clamped: blur 0–255, quality 1–15 as passes,
        // strength 0–255, alpha 0–1.
        std::vector<Filter> out;
        if (list.type != Value::Obj)
            return out;
        const int n = std::clamp(int(num(getProperty(list, QStringLiteral("length")))), 0, 16);
        for (int i = 0; i < n; ++i) {
            const Value f = getProperty(list, QString::number(i));
            if (f.type != Value::Obj)
                continue;
            const QString kind = str(f.o->props.value(QStringLiteral("$filter")));
            auto at = [&](const char *k, double lo, double hi) {
                const double x = num(getProperty(f, QLatin1String(k)));
                return std::isfinite(x) ? std::clamp(x, lo, hi) : lo;
            };
            Filter fl;
            fl.blurX = at("blurX", 0, 255);
            fl.blurY = at("blurY", 0, 255);
            fl.passes = int(at("quality", 1, 15));
            if (kind == QLatin1String("blur")) {
                fl.type = Filter::Blur;
            } else if (kind == QLatin1String("glow") || kind == QLatin1String("shadow")) {
                fl.type = kind == QLatin1String("glow") ? Filter::Glow : Filter::DropShadow;
                // The colour is clamped to 0xFFFFFF and split into channels; an alpha of 0.5
                // becomes lround(127.5) = 128.
                const uint32_t rgb = uint32_t(int64_t(at("color", 0, 16777215)));
                fl.colour = QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF), int(std::lround(at("alpha", 0, 1) * 255)));
                fl.strength = at("strength", 0, 255);
                fl.inner = in.toBool(getProperty(f, QStringLiteral("inner")));
                fl.knockout = in.toBool(getProperty(f, QStringLiteral("knockout")));
                if (fl.type == Filter::DropShadow) {
                    // The angle is given in degrees and converted to radians: 45 gives about
                    // 0.785.
                    fl.angle = at("angle", -1e6, 1e6) * M_PI / 180;
                    fl.distance = at("distance", -1e4, 1e4);
                }
            } else if (kind == QLatin1String("bevel")) {
                fl.type = Filter::Bevel;
                auto rgba = [&](const char *c, const char *a) {
                    const uint32_t rgb = uint32_t(int64_t(at(c, 0, 16777215)));
                    return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF), int(std::lround(at(a, 0, 1) * 255)));
                };
                fl.highlight = rgba("highlightColor", "highlightAlpha");
                fl.colour = rgba("shadowColor", "shadowAlpha");
                fl.strength = at("strength", 0, 255);
                fl.angle = at("angle", -1e6, 1e6) * M_PI / 180;
                fl.distance = at("distance", -1e4, 1e4);
                const QString type = str(getProperty(f, QStringLiteral("type")));
                // "outer" bevels outside only, "full" on both sides with the bevel drawn on top,
                // and anything else inside.
                fl.inner = type != QLatin1String("outer");
                fl.onTop = type == QLatin1String("full");
                fl.knockout = in.toBool(getProperty(f, QStringLiteral("knockout")));
            } else if (kind == QLatin1String("matrix")) {
                fl.type = Filter::ColorMatrix;
                const Value m = getProperty(f, QStringLiteral("matrix"));
                // Twenty numbers read by index. A missing matrix gives zeros, and a non-finite
                // entry 0.
                for (int k = 0; k < 20; ++k) {
                    const double v = m.type == Value::Obj ? num(getProperty(m, QString::number(k))) : 0;
                    fl.matrix[k] = float(std::isfinite(v) ? std::clamp(v, -1e6, 1e6) : 0);
                }
            } else {
                continue;
            }
            out.push_back(fl);
        }
        return out;
    }

    Value colourTransformOf(const ColorTransform &c)
    {
        // A snapshot: changing the returned object does not change the display object until it is
        // assigned back through transform.colorTransform.
        ObjectPtr t = in.newObject(QStringLiteral("ColorTransform"));
        if (const Value cls = global->props.value(QStringLiteral("ColorTransform")); cls.type == Value::Obj)
            t->proto = classPrototype(cls);
        const std::pair<const char *, double> fields[] = {{"redMultiplier", c.rm}, {"greenMultiplier", c.gm}, {"blueMultiplier", c.bm},
                                                          {"alphaMultiplier", c.am}, {"redOffset", c.ra}, {"greenOffset", c.ga},
                                                          {"blueOffset", c.ba}, {"alphaOffset", c.aa}};
        for (const auto &[k, v] : fields)
            t->props.insert(QLatin1String(k), Value(v));
        return Value(t);
    }

    ColorTransform colourTransformFrom(const Value &v)
    {
        // A missing or non-finite field takes its default: multipliers 1, offsets 0. Finite values
        // are clamped, multipliers to ±256 and offsets to ±1024.
        ColorTransform c;
        auto at = [&](const char *k, double fallback, double limit) {
            const double x = num(getProperty(v, QLatin1String(k)));
            return std::isfinite(x) ? std::clamp(x, -limit, limit) : fallback;
        };
        c.rm = at("redMultiplier", 1, 256), c.gm = at("greenMultiplier", 1, 256), c.bm = at("blueMultiplier", 1, 256);
        c.am = at("alphaMultiplier", 1, 256);
        c.ra = at("redOffset", 0, 1024), c.ga = at("greenOffset", 0, 1024), c.ba = at("blueOffset", 0, 1024);
        c.aa = at("alphaOffset", 0, 1024);
        return c;
    }

    // ------------------------------------------------------ text fields


    Value formatOf(const EditTextChar *t)
    {
        // A fresh TextFormat on each call. size is the field height in twips over 20, so 240 gives
        // 12; color packs the channels as 0xRRGGBB; align values 1, 2 and 3 read right, center and
        // justify, and anything else reads left.
        ObjectPtr f = in.newObject(QStringLiteral("TextFormat"));
        if (const Value cls = global->props.value(QStringLiteral("TextFormat")); cls.type == Value::Obj)
            f->proto = classPrototype(cls);
        f->props.insert(QStringLiteral("font"), Value(t->deviceFont.isEmpty() ? QStringLiteral("Times New Roman") : t->deviceFont));
        f->props.insert(QStringLiteral("size"), Value(t->height / 20));
        f->props.insert(QStringLiteral("color"), Value(double((t->color.red() << 16) | (t->color.green() << 8) | t->color.blue())));
        f->props.insert(QStringLiteral("bold"), Value(t->bold > 0));
        f->props.insert(QStringLiteral("italic"), Value(t->italic > 0));
        f->props.insert(QStringLiteral("align"),
                        Value(QLatin1String(t->align == 1 ? "right" : t->align == 2 ? "center" : t->align == 3 ? "justify" : "left")));
        return Value(f);
    }

    // The size of a field's text in its device font, as layouts ask it.
    Value textMeasure(DisplayObject *d, const EditTextChar *t, const QString &what)
    {
        // Measured in the field's device font at its pixel size. HTML markup is removed with a
        // pattern, and only the first 65,536 characters are split at any kind of line break.
        // numLines counts lines (empty text still counts one), textHeight is lines times line
        // height (0 for empty text) and textWidth is the widest line, both rounded.
        QFont font(t->deviceFont.isEmpty() ? QStringLiteral("Times New Roman") : t->deviceFont);
        font.setPixelSize(std::max(1, int(std::lround(t->height / 20))));
        font.setBold(t->bold > 0);
        font.setItalic(t->italic > 0);
        const QFontMetricsF metrics(font);
        QString text = in.fieldText(d);
        if (t->html)
            text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        const QStringList lines = text.left(1 << 16).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        if (what == QLatin1String("numLines"))
            return Value(int(lines.size()));
        if (what == QLatin1String("textHeight"))
            return Value(text.isEmpty() ? 0.0 : std::round(lines.size() * metrics.height()));
        double widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return Value(std::round(widest));
    }

    // The set properties of a TextFormat onto a field; unset ones (null)
    // leave the field as it is.
    void applyFormat(DisplayObject *d, const Value &format)
    {
        if (format.type != Value::Obj)
            return;
        EditTextChar *t = d->ownTextChar();
        auto given = [&](const char *k) {
            const Value v = getProperty(format, QLatin1String(k));
            return v.type == Value::Undefined || v.type == Value::Null ? std::optional<Value>() : std::optional<Value>(v);
        };
        // The font name is kept to its first 256 characters.
        if (const auto v = given("font"))
            t->deviceFont = str(*v).left(256);
        // The size is clamped to 1–1000 pixels and stored in twips, so 12 becomes 240.
        if (const auto v = given("size"); v && std::isfinite(num(*v)))
            t->height = std::clamp(num(*v), 1.0, 1000.0) * 20;
        if (const auto v = given("color")) {
            const double c = num(*v);
            // The colour wraps through 32 bits, and its top byte is ignored.
            const uint32_t rgb = uint32_t(toInt32(c));
            t->color = QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
        }
        if (const auto v = given("bold"))
            t->bold = in.toBool(*v);
        if (const auto v = given("italic"))
            t->italic = in.toBool(*v);
        if (const auto v = given("align")) {
            const QString al = str(*v);
            t->align = al == QLatin1String("right") ? 1 : al == QLatin1String("center") ? 2 : al == QLatin1String("justify") ? 3 : 0;
        }
    }

    bool setFieldProperty(DisplayObject *d, const QString &name, const Value &v)
    {
        // true means handled, including non-finite widths and heights, which are ignored. Sizes
        // are clamped to 0–100,000 pixels and stored in twips.
        if (name == QLatin1String("width") || name == QLatin1String("height")) {
            const double x = num(v);
            if (std::isfinite(x)) {
                EditTextChar *t = d->ownTextChar();
                if (name == QLatin1String("width"))
                    t->bounds.setWidth(std::clamp(x, 0.0, 1e5) * 20);
                else
                    t->bounds.setHeight(std::clamp(x, 0.0, 1e5) * 20);
            }
            return true;
        }
        if (name == QLatin1String("defaultTextFormat")) {
            applyFormat(d, v);
            return true;
        }
        if (name == QLatin1String("autoSize")) {
            d->ownTextChar()->autoSize = str(v) != QLatin1String("none");
            return true;
        }
        // A background is the field's opaque background while it is on.
        if (name == QLatin1String("background") || name == QLatin1String("backgroundColor")) {
            const ObjectPtr o = d->object();
            o->props.insert(name, name == QLatin1String("background") ? Value(in.toBool(v)) : v);
            const Value colour = o->props.value(QStringLiteral("backgroundColor"));
            // With background on and no backgroundColor ever set, the background is white.
            const double rgb = colour.type == Value::Undefined ? 0xFFFFFF : num(colour);
            d->opaqueBackground = in.toBool(o->props.value(QStringLiteral("background"))) ? argbColour(rgb, false) : QColor();
            return true;
        }
        // Other names are the interpreter's to handle, and its answer decides whether setProperty
        // carries on.
        return in.setTextField(d, name, v);
    }

    // ------------------------------------------------------ native classes

    ObjectPtr nativeClass(const QString &name, const ObjectPtr &baseClass, as::Native ctor)
    {
        // Builds a native class: its $class name, a prototype chained to the base class's, $base,
        // and the constructor as $construct. It is registered on the global under its name,
        // replacing any earlier holder of that name.
        ObjectPtr cls = in.newObject(QStringLiteral("Class"));
        cls->props.insert(QStringLiteral("$class"), Value(name));
        ObjectPtr proto = in.newObject();
        if (baseClass) {
            proto->proto = classPrototype(Value(baseClass));
            cls->props.insert(QStringLiteral("$base"), Value(baseClass));
        }
        cls->props.insert(QStringLiteral("prototype"), Value(proto));
        if (ctor)
            cls->props.insert(QStringLiteral("$construct"), Value(function(std::move(ctor))));
        global->props.insert(name, Value(cls));
        return cls;
    }

    void method(const ObjectPtr &cls, const char *name, as::Native f)
    {
        // Placed on the class prototype, where every instance finds it.
        classPrototype(Value(cls))->props.insert(QLatin1String(name), Value(function(std::move(f))));
    }

    void setupNatives()
    {
        // The global object is created first; every later step adds to it, and the setup calls at
        // the end add to classes made here.
        global = in.newObject(QStringLiteral("global"));
        // Kept so that str can tell this toString, which prints no more than the class, from one a
        // script wrote.
        if (const Value object = in.get(in.global(), QStringLiteral("Object")); object.type == Value::Obj)
            if (const Value proto = in.get(object.o, QStringLiteral("prototype")); proto.type == Value::Obj)
                if (const Value f = in.get(proto.o, QStringLiteral("toString")); f.type == Value::Obj)
                    plainToString = f.o;
        // The old interpreter's Math, Array, String, Number and friends.
        for (const char *name : {"Math", "Array", "String", "Number", "Boolean", "Object", "Date", "isNaN", "isFinite",
                                 "parseInt", "parseFloat", "escape", "unescape", "getTimer", "setInterval", "clearInterval"})
            global->props.insert(QLatin1String(name), in.get(in.global(), QLatin1String(name)));
        global->props.insert(QStringLiteral("trace"), Value(function([this](as::Interpreter &, const Value &, std::vector<Value> &a) {
            // The arguments are converted by str and joined with spaces.
            QStringList parts;
            for (const Value &v : a)
                parts << str(v);
            player.trace(parts.join(QLatin1Char(' ')));
            return Value();
        })));
        // setTimeout: an interval that clears itself when it fires.
        global->props.insert(QStringLiteral("setTimeout"), Value(function([this](as::Interpreter &, const Value &, std::vector<Value> &a) {
            if (a.empty())
                return Value();
            const Value fn = a[0];
            // id is filled only after setInterval returns, and the wrapper reads it when it fires,
            // so the interval is cleared before the function runs. The delay and any further
            // arguments pass through to setInterval.
            auto id = std::make_shared<Value>();
            std::vector<Value> args{Value(function([this, fn, id](as::Interpreter &, const Value &, std::vector<Value> &rest) {
                std::vector<Value> clear{*id};
                in.call(global->props.value(QStringLiteral("clearInterval")), Value(), clear);
                return in.call(fn, Value(), rest);
            }))};
            args.insert(args.end(), a.begin() + 1, a.end());
            *id = in.call(global->props.value(QStringLiteral("setInterval")), Value(), args);
            return *id;
        })));
        // Timeout ids are interval ids, so either clearing function works on either.
        global->props.insert(QStringLiteral("clearTimeout"), global->props.value(QStringLiteral("clearInterval")));
        auto toInt = [this](as::Interpreter &, const Value &, std::vector<Value> &a) {
            // int(3.7) gives 3, and int(2147483648) gives -2147483648.
            return Value(double(toInt32(a.empty() ? 0 : num(a[0]))));
        };
        global->props.insert(QStringLiteral("int"), Value(function(toInt)));
        global->props.insert(QStringLiteral("uint"), Value(function([this](as::Interpreter &, const Value &, std::vector<Value> &a) {
            // uint(-1) gives 4294967295.
            return Value(double(uint32_t(toInt32(a.empty() ? 0 : num(a[0])))));
        })));

        ObjectPtr dispatcher = nativeClass(QStringLiteral("EventDispatcher"), nullptr, nullptr);
        method(dispatcher, "addEventListener", [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // The third and later arguments are ignored. The same listener may be added twice and
            // then runs twice. After 10,000 registrations, new ones are dropped.
            if (self.type == Value::Obj && a.size() >= 2 && a[1].type == Value::Obj && listeners.size() < 10000)
                listeners.push_back({self.o, str(a[0]), a[1]});
            return Value();
        });
        method(dispatcher, "removeEventListener", [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // Removes every registration with the same object, type and function object. A bound
            // method read again through getProperty is the same cached function, so it matches.
            if (self.type == Value::Obj && a.size() >= 2)
                listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                               [&](const Listener &l) {
                                                   return l.target.lock() == self.o && l.type == str(a[0]) && strictEquals(l.fn, a[1]);
                                               }),
                                listeners.end());
            return Value();
        });
        // The display classes chain as DisplayObject, InteractiveObject, DisplayObjectContainer,
        // Sprite and MovieClip, with Shape directly under DisplayObject.
        ObjectPtr display = nativeClass(QStringLiteral("DisplayObject"), dispatcher, nullptr);
        ObjectPtr interactive = nativeClass(QStringLiteral("InteractiveObject"), display, nullptr);
        ObjectPtr container = nativeClass(QStringLiteral("DisplayObjectContainer"), interactive, nullptr);
        auto makeClip = [this](as::Interpreter &, const Value &self, std::vector<Value> &) {
            // The native constructor of Sprite, MovieClip and Shape. It makes a clip only when the
            // object has no display object yet; instances of script subclasses and of library
            // symbols already have one by now.
            if (self.type == Value::Obj && !self.o->clip)
                newClip(self.o);
            return Value();
        };
        ObjectPtr sprite = nativeClass(QStringLiteral("Sprite"), container, makeClip);
        ObjectPtr clip = nativeClass(QStringLiteral("MovieClip"), sprite, makeClip);
        nativeClass(QStringLiteral("Shape"), display, makeClip);
        // Null unless the value's display object is a clip.
        auto clipOf = [](const Value &v) -> Clip * { return v.type == Value::Obj && v.o->clip ? v.o->clip->asClip() : nullptr; };
        method(container, "addChild", [this, clipOf](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // Returns its argument, whether or not the add took place.
            if (!a.empty() && a[0].type == Value::Obj && a[0].o->clip)
                addChild(clipOf(self), a[0].o->clip);
            return a.empty() ? Value() : a[0];
        });
        method(container, "removeChild", [this, clipOf](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (!a.empty() && a[0].type == Value::Obj && a[0].o->clip)
                removeChild(clipOf(self), a[0].o->clip);
            return a.empty() ? Value() : a[0];
        });
        method(container, "getChildAt", [clipOf](as::Interpreter &in, const Value &self, std::vector<Value> &a) {
            Clip *c = clipOf(self);
            // Indices follow depth order. NaN, negatives and indices past the end give undefined,
            // and a fraction is truncated.
            const double i = a.empty() ? -1 : in.toNumber(a[0]);
            if (!c || !(i >= 0) || i >= double(c->children.size()))
                return Value();
            auto it = c->children.begin();
            std::advance(it, qsizetype(i));
            return Value(it->second->object());
        });
        // Children by index: the clip's depths in order, kept as a set when
        // the order changes.
        auto childList = [](Clip *c) {
            std::vector<DisplayObject *> v;
            if (c)
                for (auto &[depth, child] : c->children)
                    v.push_back(child.get());
            return v;
        };
        auto reorder = [](Clip *c, DisplayObject *child, double index) {
            // Keeps the set of depths and moves the objects: depths 1, 5 and 9 holding A, B and C,
            // with C moved to index 0, give C at 1, A at 5 and B at 9. An index past the end means
            // the last place, and an object that is not a child moves nothing.
            if (!c || !(index >= 0))
                return;
            std::vector<int> depths;
            std::vector<std::unique_ptr<DisplayObject>> owned;
            size_t from = SIZE_MAX;
            for (auto &[depth, o] : c->children) {
                if (o.get() == child)
                    from = owned.size();
                depths.push_back(depth);
                owned.push_back(std::move(o));
            }
            const size_t to = size_t(std::min(index, double(owned.size() - 1)));
            if (from != SIZE_MAX) {
                if (from < to)
                    std::rotate(owned.begin() + qsizetype(from), owned.begin() + qsizetype(from) + 1, owned.begin() + qsizetype(to) + 1);
                else if (to < from)
                    std::rotate(owned.begin() + qsizetype(to), owned.begin() + qsizetype(from), owned.begin() + qsizetype(from) + 1);
            }
            c->children.clear();
            for (size_t i = 0; i < owned.size(); ++i) {
                owned[i]->depth = depths[i];
                c->children[depths[i]] = std::move(owned[i]);
            }
        };
        method(container, "addChildAt", [this, clipOf, reorder](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // Added on top first, then moved to the index, but only if the add succeeded.
            if (a.size() >= 2 && a[0].type == Value::Obj && a[0].o->clip) {
                addChild(clipOf(self), a[0].o->clip);
                if (a[0].o->clip->parent == clipOf(self))
                    reorder(clipOf(self), a[0].o->clip, num(a[1]));
            }
            return a.empty() ? Value() : a[0];
        });
        method(container, "removeChildAt", [this, clipOf, childList](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // Returns the object removed, or undefined for a bad index.
            const std::vector<DisplayObject *> v = childList(clipOf(self));
            const double i = a.empty() ? -1 : num(a[0]);
            if (!(i >= 0) || i >= double(v.size()))
                return Value();
            DisplayObject *child = v[size_t(i)];
            const Value out(child->object());
            removeChild(clipOf(self), child);
            return out;
        });
        // Two children trade places.
        auto swap = [](Clip *c, DisplayObject *x, DisplayObject *y) {
            // Only two different children of c, each still found at its recorded depth, trade
            // places; their depth fields follow.
            if (!c || !x || !y || x == y || x->parent != c || y->parent != c)
                return;
            auto ix = c->children.find(x->depth), iy = c->children.find(y->depth);
            if (ix == c->children.end() || iy == c->children.end() || ix->second.get() != x || iy->second.get() != y)
                return;
            std::swap(ix->second, iy->second);
            std::swap(x->depth, y->depth);
        };
        method(container, "swapChildren", [clipOf, swap](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            swap(clipOf(self), displayOf(arg(a, 0)), displayOf(arg(a, 1)));
            return Value();
        });
        method(container, "swapChildrenAt", [this, clipOf, childList, swap](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            const std::vector<DisplayObject *> v = childList(clipOf(self));
            // Both indices follow depth order.
            const double i = argNum(a, 0, -1), j = argNum(a, 1, -1);
            if (i >= 0 && j >= 0 && i < double(v.size()) && j < double(v.size()))
                swap(clipOf(self), v[size_t(i)], v[size_t(j)]);
            return Value();
        });
        method(container, "removeChildren", [this, clipOf, childList](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // The range is inclusive and defaults to the whole list. The objects are gathered
            // first, because each removal changes the list and its handlers may remove more.
            const std::vector<DisplayObject *> v = childList(clipOf(self));
            const double from = std::max(0.0, argNum(a, 0, 0)), to = std::min(double(v.size()) - 1, argNum(a, 1, double(v.size()) - 1));
            std::vector<ObjectPtr> gone;
            for (double i = from; i <= to; ++i)
                gone.push_back(v[size_t(i)]->object());
            for (const ObjectPtr &o : gone)
                if (o->clip)
                    removeChild(clipOf(self), o->clip);
            return Value();
        });
        method(container, "setChildIndex", [this, clipOf, reorder](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (a.size() >= 2 && a[0].type == Value::Obj && a[0].o->clip)
                reorder(clipOf(self), a[0].o->clip, num(a[1]));
            return Value();
        });
        method(container, "getChildIndex", [clipOf, childList](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // -1 when the argument is not a direct child.
            const std::vector<DisplayObject *> v = childList(clipOf(self));
            if (!a.empty() && a[0].type == Value::Obj)
                for (size_t i = 0; i < v.size(); ++i)
                    if (v[i] == a[0].o->clip)
                        return Value(double(i));
            return Value(-1);
        });
        method(container, "getChildByName", [this, clipOf](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // The first direct child in depth order with that name, or null.
            Clip *c = clipOf(self);
            if (!c || a.empty())
                return Value::null();
            const QString name = str(a[0]);
            for (auto &[depth, child] : c->children)
                if (child->name == name)
                    return Value(child->object());
            return Value::null();
        });
        method(container, "contains", [clipOf](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // True for the container itself and for anything anywhere below it.
            Clip *c = clipOf(self);
            if (!c || a.empty() || a[0].type != Value::Obj || !a[0].o->clip)
                return Value(false);
            for (DisplayObject *o = a[0].o->clip; o; o = o->parent)
                if (o == c)
                    return Value(true);
            return Value(false);
        });
        method(clip, "addFrameScript", [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // Arguments come in frame/function pairs; an odd last argument is ignored. Frames
            // outside 0–65535 are dropped and fractions truncated, and a later script for the same
            // frame replaces the earlier one. frameEntered looks them up by the same number.
            if (self.type != Value::Obj)
                return Value();
            // Kept with the clip's own object, so they go when it goes.
            Value scripts = self.o->props.value(QStringLiteral("$frameScripts"));
            if (scripts.type != Value::Obj) {
                scripts = Value(in.newObject());
                self.o->props.insert(QStringLiteral("$frameScripts"), scripts);
            }
            for (size_t i = 0; i + 1 < a.size(); i += 2) {
                const double frame = num(a[i]);
                if (frame >= 0 && frame < 65536)
                    scripts.o->props.insert(QString::number(int(frame)), a[i + 1]);
            }
            return Value();
        });
        // Timeline control comes from the old interpreter's MovieClip.
        const Value oldClip = in.get(in.global(), QStringLiteral("MovieClip"));
        // The old MovieClip prototype stores its methods under the interpreter's own key form,
        // hence in.key.
        if (oldClip.type == Value::Obj)
            if (const Value p = in.get(oldClip.o, QStringLiteral("prototype")); p.type == Value::Obj)
                for (const char *name : {"stop", "play", "gotoAndStop", "gotoAndPlay", "nextFrame", "prevFrame"})
                    classPrototype(Value(clip))->props.insert(QLatin1String(name), p.o->props.value(in.key(QLatin1String(name))));


        ObjectPtr graphics = nativeClass(QStringLiteral("Graphics"), nullptr, nullptr);
        graphicsProto = classPrototype(Value(graphics));
        // A missing argument counts as 0.
        auto at = [this](std::vector<Value> &a, size_t i) { return i < a.size() ? num(a[i]) : 0.0; };
        // Rejects any coordinate that is not finite or lies beyond ±10,000,000 pixels.
        auto finite = [](std::initializer_list<double> v) {
            for (double x : v)
                if (!std::isfinite(x) || std::fabs(x) > 1e7)
                    return false;
            return true;
        };
        // The colour wraps through 32 bits and its top byte is ignored; the alpha is clamped to
        // 0–1, and a non-finite one means opaque.
        auto colour = [](double rgb, double alpha) {
            const uint32_t v = uint32_t(toInt32(rgb));
            const double a = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
            return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF), int(std::lround(a * 255)));
        };
        method(graphics, "beginFill", [this, at, colour](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // No colour means black, and no alpha means opaque.
            if (Drawing *d = drawingOf(self)) {
                FillStyle f;
                f.color = colour(at(a, 0), a.size() > 1 ? at(a, 1) : 1.0);
                d->beginFill(f);
            }
            return Value();
        });
        method(graphics, "endFill", [this](as::Interpreter &, const Value &self, std::vector<Value> &) {
            if (Drawing *d = drawingOf(self))
                d->endFill();
            return Value();
        });
        method(graphics, "clear", [](as::Interpreter &, const Value &self, std::vector<Value> &) {
            // Drops the whole drawing; the next drawing call starts a new one.
            if (self.type == Value::Obj)
                if (const Value owner = self.o->props.value(QStringLiteral("$owner")); owner.type == Value::Obj && owner.o->clip)
                    owner.o->clip->drawing.reset();
            return Value();
        });
        // lineStyle(thickness, color, alpha, pixelHinting, scaleMode, caps, joints, miterLimit)
        method(graphics, "lineStyle", [this, at, colour](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            Drawing *d = drawingOf(self);
            if (!d)
                return Value();
            const double w = at(a, 0);
            // With no usable thickness, the drawing gets width -1 and black instead of a line
            // style.
            if (a.empty() || a[0].type == Value::Undefined || !std::isfinite(w)) {
                d->lineStyle(-1, Qt::black);
                return Value();
            }
            LineStyle l;
            // The thickness is clamped to 0–255 pixels and stored in twips.
            l.width = std::clamp(w, 0.0, 255.0) * 20;
            l.color = colour(at(a, 1), a.size() > 2 && a[2].type != Value::Undefined ? at(a, 2) : 1.0);
            const QString scale = a.size() > 4 ? str(a[4]) : QString();
            // "none" sets both no-scale flags; "vertical" sets the horizontal one, and
            // "horizontal" the vertical one.
            l.noHScale = scale == QLatin1String("none") || scale == QLatin1String("vertical");
            l.noVScale = scale == QLatin1String("none") || scale == QLatin1String("horizontal");
            const QString caps = a.size() > 5 ? str(a[5]) : QString();
            // Caps: none gives 1, square 2, anything else 0. Joints: bevel gives 1, miter 2,
            // anything else 0. The miter limit is clamped to 1–255.
            l.startCap = l.endCap = caps == QLatin1String("none") ? 1 : caps == QLatin1String("square") ? 2 : 0;
            const QString joints = a.size() > 6 ? str(a[6]) : QString();
            l.join = joints == QLatin1String("bevel") ? 1 : joints == QLatin1String("miter") ? 2 : 0;
            if (a.size() > 7 && std::isfinite(at(a, 7)))
                l.miterLimit = std::clamp(at(a, 7), 1.0, 255.0);
            d->lineStyle(l);
            return Value();
        });
        method(graphics, "moveTo", [this, at, finite](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // Pixel coordinates become twips by times 20; a call with a bad coordinate is ignored
            // whole.
            if (Drawing *d = drawingOf(self); d && finite({at(a, 0), at(a, 1)}))
                d->moveTo(QPointF(at(a, 0), at(a, 1)) * 20);
            return Value();
        });
        method(graphics, "lineTo", [this, at, finite](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (Drawing *d = drawingOf(self); d && finite({at(a, 0), at(a, 1)}))
                d->lineTo(QPointF(at(a, 0), at(a, 1)) * 20);
            return Value();
        });
        method(graphics, "curveTo", [this, at, finite](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (Drawing *d = drawingOf(self); d && finite({at(a, 0), at(a, 1), at(a, 2), at(a, 3)}))
                d->curveTo(QPointF(at(a, 0), at(a, 1)) * 20, QPointF(at(a, 2), at(a, 3)) * 20);
            return Value();
        });
        // Whole figures, in pixels.
        auto figure = [this, finite](const Value &self, const QPainterPath &path, std::initializer_list<double> values) {
            if (Drawing *d = drawingOf(self); d && finite(values))
                d->addFigure(QTransform::fromScale(20, 20).map(path));
        };
        method(graphics, "drawRect", [figure, at](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            QPainterPath p;
            p.addRect(QRectF(at(a, 0), at(a, 1), at(a, 2), at(a, 3)));
            figure(self, p, {at(a, 0), at(a, 1), at(a, 2), at(a, 3)});
            return Value();
        });
        method(graphics, "drawCircle", [figure, at](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            QPainterPath p;
            const double r = at(a, 2);
            p.addEllipse(QPointF(at(a, 0), at(a, 1)), r, r);
            figure(self, p, {at(a, 0), at(a, 1), r});
            return Value();
        });
        method(graphics, "drawEllipse", [figure, at](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            QPainterPath p;
            p.addEllipse(QRectF(at(a, 0), at(a, 1), at(a, 2), at(a, 3)));
            figure(self, p, {at(a, 0), at(a, 1), at(a, 2), at(a, 3)});
            return Value();
        });
        // Corner sizes are full ellipse widths and heights here, radii in
        // the complex form.
        auto roundRect = [](QRectF r, double tl, double tr, double bl, double br) {
            // Radii are clamped to half the shorter side: 30 on a 100 by 40 rectangle becomes 20.
            // Each corner is a quadratic curve through the rectangle's corner point.
            auto clampR = [&](double v) { return std::clamp(v, 0.0, std::min(r.width(), r.height()) / 2); };
            tl = clampR(tl), tr = clampR(tr), bl = clampR(bl), br = clampR(br);
            QPainterPath p;
            p.moveTo(r.left() + tl, r.top());
            p.lineTo(r.right() - tr, r.top());
            p.quadTo(r.right(), r.top(), r.right(), r.top() + tr);
            p.lineTo(r.right(), r.bottom() - br);
            p.quadTo(r.right(), r.bottom(), r.right() - br, r.bottom());
            p.lineTo(r.left() + bl, r.bottom());
            p.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bl);
            p.lineTo(r.left(), r.top() + tl);
            p.quadTo(r.left(), r.top(), r.left() + tl, r.top());
            p.closeSubpath();
            return p;
        };
        method(graphics, "drawRoundRect", [figure, at, roundRect](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            const QRectF r(at(a, 0), at(a, 1), at(a, 2), at(a, 3));
            // Ellipse sizes are halved into radii, and the height defaults to the width: 20 gives
            // 10-pixel corners.
            const double ew = at(a, 4), eh = a.size() > 5 ? at(a, 5) : ew;
            QPainterPath p;
            p.addRoundedRect(r, std::clamp(ew / 2, 0.0, r.width() / 2), std::clamp(eh / 2, 0.0, r.height() / 2));
            figure(self, p, {r.x(), r.y(), r.width(), r.height(), ew, eh});
            (void)roundRect;
            return Value();
        });
        method(graphics, "drawRoundRectComplex", [figure, at, roundRect](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            const QRectF r(at(a, 0), at(a, 1), at(a, 2), at(a, 3));
            // Corner sizes come in the order top-left, top-right, bottom-left, bottom-right.
            figure(self, roundRect(r, at(a, 4), at(a, 5), at(a, 6), at(a, 7)),
                   {r.x(), r.y(), r.width(), r.height(), at(a, 4), at(a, 5), at(a, 6), at(a, 7)});
            return Value();
        });

        // Gradient fills: colours, alphas and ratios as arrays, the matrix
        // (pixels) placing the 1638.4 pixel gradient square.
        method(graphics, "beginGradientFill", [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (Drawing *d = drawingOf(self))
                if (const auto f = gradientFrom(a))
                    d->beginFill(*f);
            return Value();
        });
        method(graphics, "lineGradientStyle", [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (Drawing *d = drawingOf(self))
                if (const auto f = gradientFrom(a))
                    d->lineFill(*f);
            return Value();
        });
        method(graphics, "beginBitmapFill", [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (Drawing *d = drawingOf(self))
                if (const auto f = bitmapFillFrom(a))
                    d->beginFill(*f);
            return Value();
        });
        method(graphics, "lineBitmapStyle", [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (Drawing *d = drawingOf(self))
                if (const auto f = bitmapFillFrom(a))
                    d->lineFill(*f);
            return Value();
        });
        method(graphics, "cubicCurveTo", [this, at, finite](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (Drawing *d = drawingOf(self); d && finite({at(a, 0), at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5)}))
                d->cubicTo(QPointF(at(a, 0), at(a, 1)) * 20, QPointF(at(a, 2), at(a, 3)) * 20, QPointF(at(a, 4), at(a, 5)) * 20);
            return Value();
        });
        // drawTriangles(vertices, indices): each triangle a figure of the
        // fill that is open (texture coordinates are not followed).
        method(graphics, "drawTriangles", [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            Drawing *d = drawingOf(self);
            if (!d || arg(a, 0).type != Value::Obj)
                return Value();
            // The vertex list is clamped to 600,000 numbers; vertex i reads elements 2i and 2i +
            // 1.
            const int values = std::clamp(int(num(getProperty(a[0], QStringLiteral("length")))), 0, 600000);
            auto vertex = [&](int i, QPointF *out) {
                if (i < 0 || 2 * i + 1 >= values)
                    return false;
                const double x = num(getProperty(a[0], QString::number(2 * i))), y = num(getProperty(a[0], QString::number(2 * i + 1)));
                if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e7 || std::fabs(y) > 1e7)
                    return false;
                *out = QPointF(x, y) * 20;
                return true;
            };
            const bool indexed = arg(a, 1).type == Value::Obj;
            // Without indices, every three vertices form a triangle; with them, every three
            // indices do. A bad index or vertex skips only its own triangle.
            const int count = indexed ? std::clamp(int(num(getProperty(a[1], QStringLiteral("length")))), 0, 300000) : values / 2;
            for (int t = 0; t + 2 < count; t += 3) {
                QPointF p[3];
                bool ok = true;
                for (int k = 0; k < 3 && ok; ++k) {
                    const int index = indexed ? int(num(getProperty(a[1], QString::number(t + k)))) : t + k;
                    ok = vertex(index, &p[k]);
                }
                if (!ok)
                    continue;
                QPainterPath tri;
                tri.moveTo(p[0]);
                tri.lineTo(p[1]);
                tri.lineTo(p[2]);
                tri.closeSubpath();
                d->addFigure(tri);
            }
            return Value();
        });
        method(graphics, "copyFrom", [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            Drawing *d = drawingOf(self);
            const Drawing *from = arg(a, 0).type == Value::Obj ? drawingOf(a[0]) : nullptr;
            // Copies the whole drawing value; copying onto itself is skipped.
            if (d && from && d != from)
                *d = *from;
            return Value();
        });
        // drawPath(commands, data): 1 moveTo, 2 lineTo, 3 curveTo, 4 and 5
        // the wide forms, 6 cubicCurveTo.
        method(graphics, "drawPath", [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            Drawing *d = drawingOf(self);
            if (!d || a.size() < 2 || a[0].type != Value::Obj || a[1].type != Value::Obj)
                return Value();
            // At most 100,000 commands and 600,000 numbers, read in order. Running out of data or
            // meeting a bad coordinate ends the drawing at that command; an unknown command uses
            // no data.
            const int commands = std::clamp(int(num(getProperty(a[0], QStringLiteral("length")))), 0, 100000);
            const int values = std::clamp(int(num(getProperty(a[1], QStringLiteral("length")))), 0, 600000);
            int next = 0;
            auto take = [&](int n, QPointF *out) {
                if (next + 2 * n > values)
                    return false;
                for (int i = 0; i < n; ++i, next += 2) {
                    const double x = num(getProperty(a[1], QString::number(next))), y = num(getProperty(a[1], QString::number(next + 1)));
                    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e7 || std::fabs(y) > 1e7)
                        return false;
                    out[i] = QPointF(x, y) * 20;
                }
                return true;
            };
            for (int i = 0; i < commands; ++i) {
                QPointF p[3];
                switch (int(num(getProperty(a[0], QString::number(i))))) {
                case 1:
                    if (!take(1, p))
                        return Value();
                    d->moveTo(p[0]);
                    break;
                case 2:
                    if (!take(1, p))
                        return Value();
                    d->lineTo(p[0]);
                    break;
                case 3:
                    if (!take(2, p))
                        return Value();
                    d->curveTo(p[0], p[1]);
                    break;
                case 4:
                case 5:
                    if (!take(2, p))
                        return Value();
                    // The wide forms use two points of data, and only the second is drawn to.
                    if (num(getProperty(a[0], QString::number(i))) == 4)
                        d->moveTo(p[1]);
                    else
                        d->lineTo(p[1]);
                    break;
                case 6:
                    if (!take(3, p))
                        return Value();
                    d->cubicTo(p[0], p[1], p[2]);
                    break;
                default:
                    break;
                }
            }
            return Value();
        });

        // Matrix, enough for gradient boxes and simple moves.
        ObjectPtr matrix = nativeClass(QStringLiteral("Matrix"), nullptr, [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // Six arguments in the order a, b, c, d, tx, ty; missing ones take identity values.
            if (self.type != Value::Obj)
                return Value();
            const char *names[] = {"a", "b", "c", "d", "tx", "ty"};
            const double defaults[] = {1, 0, 0, 1, 0, 0};
            for (size_t i = 0; i < 6; ++i)
                self.o->props.insert(QLatin1String(names[i]), Value(i < a.size() ? num(a[i]) : defaults[i]));
            return Value();
        });
        auto setMatrix = [](const Value &self, double a, double b, double c, double d, double tx, double ty) {
            if (self.type != Value::Obj)
                return;
            const double v[] = {a, b, c, d, tx, ty};
            const char *names[] = {"a", "b", "c", "d", "tx", "ty"};
            for (size_t i = 0; i < 6; ++i)
                self.o->props.insert(QLatin1String(names[i]), Value(v[i]));
        };
        method(matrix, "createGradientBox", [at, setMatrix](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // Worked: width 200 and height 100, with no rotation, at 0,0 give a = 200/1638.4 ≈
            // 0.122, d ≈ 0.061, tx 100 and ty 50: the gradient square scaled onto the box and
            // centred in it.
            const double w = at(a, 0), h = at(a, 1), r = at(a, 2), tx = at(a, 3), ty = at(a, 4);
            const double c = std::cos(r), s = std::sin(r);
            setMatrix(self, c * w / 1638.4, s * h / 1638.4, -s * w / 1638.4, c * h / 1638.4, tx + w / 2, ty + h / 2);
            return Value();
        });
        method(matrix, "createBox", [at, setMatrix](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // Scale, then rotation in radians, then translation.
            const double sx = at(a, 0), sy = at(a, 1), r = at(a, 2);
            const double c = std::cos(r), s = std::sin(r);
            setMatrix(self, c * sx, s * sy, -s * sx, c * sy, at(a, 3), at(a, 4));
            return Value();
        });
        method(matrix, "identity", [setMatrix](as::Interpreter &, const Value &self, std::vector<Value> &) {
            setMatrix(self, 1, 0, 0, 1, 0, 0);
            return Value();
        });

        // Text: TextFormat holds what is given, TextField is a display
        // object of its own with a field made for it.
        ObjectPtr format = nativeClass(QStringLiteral("TextFormat"), nullptr, [](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // Positional arguments in the order listed. Missing ones are null, which applyFormat
            // takes as not set.
            if (self.type != Value::Obj)
                return Value();
            const char *names[] = {"font", "size", "color", "bold", "italic", "underline", "url", "target", "align"};
            for (size_t i = 0; i < std::size(names); ++i)
                self.o->props.insert(QLatin1String(names[i]), i < a.size() ? a[i] : Value::null());
            return Value();
        });
        (void)format;
        ObjectPtr field = nativeClass(QStringLiteral("TextField"), interactive, [this](as::Interpreter &, const Value &self, std::vector<Value> &) {
            // Made with a field of its own: 100 by 100 pixels (2000 twips) with 12-pixel text (240
            // twips).
            if (self.type != Value::Obj || self.o->clip)
                return Value();
            auto d = std::make_unique<DisplayObject>(player, nullptr, nullptr);
            EditTextChar *t = d->ownTextChar();
            t->bounds = QRectF(0, 0, 2000, 2000);
            t->height = 240;
            t->deviceFont = QStringLiteral("Times New Roman");
            d->scripted = true;
            d->bindObject(self.o);
            keepOrphan(std::move(d));
            return Value();
        });
        auto fieldOf = [](const Value &self) -> DisplayObject * {
            // Null unless the value's display object is an editable text field.
            return self.type == Value::Obj && self.o->clip && self.o->clip->kind() == CharKind::EditText ? self.o->clip : nullptr;
        };
        method(field, "setTextFormat", [this, fieldOf](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (DisplayObject *d = fieldOf(self); d && !a.empty())
                applyFormat(d, a[0]);
            return Value();
        });
        method(field, "getTextFormat", [this, fieldOf](as::Interpreter &, const Value &self, std::vector<Value> &) {
            DisplayObject *d = fieldOf(self);
            return d ? formatOf(static_cast<const EditTextChar *>(d->character)) : Value();
        });
        method(field, "appendText", [this, fieldOf](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (DisplayObject *d = fieldOf(self); d && !a.empty()) {
                // Appending stops once the text holds 1 << 20 (1,048,576) characters; the new text
                // is set through the interpreter.
                const QString now = in.fieldText(d);
                if (now.size() < (1 << 20))
                    in.setTextField(d, QStringLiteral("text"), Value(now + str(a[0])));
            }
            return Value();
        });

        ObjectPtr event = nativeClass(QStringLiteral("Event"), nullptr, [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // Positional arguments: type, bubbles, cancelable.
            if (self.type == Value::Obj) {
                self.o->props.insert(QStringLiteral("type"), a.empty() ? Value() : Value(str(a[0])));
                self.o->props.insert(QStringLiteral("bubbles"), Value(a.size() > 1 && in.toBool(a[1])));
                self.o->props.insert(QStringLiteral("cancelable"), Value(a.size() > 2 && in.toBool(a[2])));
            }
            return Value();
        });
        // Stopping: the rest of the way (and with the immediate form, the
        // other listeners of this object too).
        method(event, "stopPropagation", [](as::Interpreter &, const Value &self, std::vector<Value> &) {
            if (self.type == Value::Obj)
                self.o->props.insert(QStringLiteral("$stopped"), Value(true));
            return Value();
        });
        method(event, "stopImmediatePropagation", [](as::Interpreter &, const Value &self, std::vector<Value> &) {
            if (self.type == Value::Obj) {
                self.o->props.insert(QStringLiteral("$stopped"), Value(true));
                self.o->props.insert(QStringLiteral("$stoppedNow"), Value(true));
            }
            return Value();
        });
        // Marks the event whether or not it is cancelable; isDefaultPrevented reads the mark.
        method(event, "preventDefault", [](as::Interpreter &, const Value &self, std::vector<Value> &) {
            if (self.type == Value::Obj)
                self.o->props.insert(QStringLiteral("$prevented"), Value(true));
            return Value();
        });
        method(event, "isDefaultPrevented", [](as::Interpreter &, const Value &self, std::vector<Value> &) {
            return Value(self.type == Value::Obj && self.o->props.contains(QStringLiteral("$prevented")));
        });
        const std::pair<const char *, const char *> events[] = {{"ENTER_FRAME", "enterFrame"}, {"ADDED_TO_STAGE", "addedToStage"},
                                                                {"ADDED", "added"}, {"COMPLETE", "complete"}, {"INIT", "init"},
                                                                {"REMOVED_FROM_STAGE", "removedFromStage"}, {"REMOVED", "removed"},
                                                                {"CHANGE", "change"}, {"RESIZE", "resize"}};
        // The type names are constants on the class object, as Event.ENTER_FRAME.
        for (const auto &[k, v] : events)
            event->props.insert(QLatin1String(k), Value(QLatin1String(v)));
        ObjectPtr mouse = nativeClass(QStringLiteral("MouseEvent"), event, nullptr);
        const std::pair<const char *, const char *> mouseEvents[] = {{"CLICK", "click"}, {"MOUSE_DOWN", "mouseDown"},
                                                                     {"MOUSE_UP", "mouseUp"}, {"MOUSE_MOVE", "mouseMove"},
                                                                     {"MOUSE_OVER", "mouseOver"}, {"MOUSE_OUT", "mouseOut"},
                                                                     {"ROLL_OVER", "rollOver"}, {"ROLL_OUT", "rollOut"},
                                                                     {"DOUBLE_CLICK", "doubleClick"}, {"MOUSE_WHEEL", "mouseWheel"}};
        for (const auto &[k, v] : mouseEvents)
            mouse->props.insert(QLatin1String(k), Value(QLatin1String(v)));
        method(dispatcher, "dispatchEvent", [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // The event's target becomes self, and earlier stop marks are cleared. A bubbling
            // event goes to self and then to each parent, 256 at most; a stop ends the chain after
            // the current object. Returns false once preventDefault was called. Dispatches nested
            // more than 32 deep return false at once.
            if (self.type != Value::Obj || a.empty() || a[0].type != Value::Obj || dispatchDepth > 32)
                return Value(false);
            ++dispatchDepth;
            a[0].o->props.insert(QStringLiteral("target"), self);
            a[0].o->props.remove(QStringLiteral("$stopped"));
            a[0].o->props.remove(QStringLiteral("$stoppedNow"));
            // Bubbling events go on up through the display list.
            std::vector<ObjectPtr> chain{self.o};
            if (in.toBool(a[0].o->props.value(QStringLiteral("bubbles"))) && self.o->clip)
                for (DisplayObject *p = self.o->clip->parent; p && chain.size() < 256; p = p->parent)
                    chain.push_back(p->object());
            const QString type = str(getProperty(a[0], QStringLiteral("type")));
            for (const ObjectPtr &o : chain) {
                dispatch(o, type, a[0].o);
                if (a[0].o->props.contains(QStringLiteral("$stopped")))
                    break;
            }
            --dispatchDepth;
            return Value(!a[0].o->props.contains(QStringLiteral("$prevented")));
        });

        // Timer: an interval of the old interpreter that dispatches timer
        // events, and timerComplete after repeatCount of them.
        ObjectPtr timerEvent = nativeClass(QStringLiteral("TimerEvent"), event, nullptr);
        timerEvent->props.insert(QStringLiteral("TIMER"), Value(QStringLiteral("timer")));
        timerEvent->props.insert(QStringLiteral("TIMER_COMPLETE"), Value(QStringLiteral("timerComplete")));
        ObjectPtr timer = nativeClass(QStringLiteral("Timer"), dispatcher, [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            // delay in milliseconds; a repeatCount of 0 means forever.
            if (self.type != Value::Obj)
                return Value();
            self.o->props.insert(QStringLiteral("delay"), Value(a.empty() ? 0.0 : num(a[0])));
            self.o->props.insert(QStringLiteral("repeatCount"), Value(a.size() > 1 ? num(a[1]) : 0.0));
            self.o->props.insert(QStringLiteral("currentCount"), Value(0));
            self.o->props.insert(QStringLiteral("running"), Value(false));
            return Value();
        });
        auto stopTimer = [this](const ObjectPtr &t) {
            // Clears the interval if there is one; calling it again is harmless.
            const Value id = t->props.value(QStringLiteral("$interval"));
            if (id.type != Value::Undefined) {
                std::vector<Value> args{id};
                in.call(global->props.value(QStringLiteral("clearInterval")), Value(), args);
            }
            t->props.remove(QStringLiteral("$interval"));
            t->props.insert(QStringLiteral("running"), Value(false));
        };
        method(timer, "start", [this, stopTimer](as::Interpreter &, const Value &self, std::vector<Value> &) {
            // A timer that is already running ignores start.
            if (self.type != Value::Obj || self.o->props.contains(QStringLiteral("$interval")))
                return Value();
            // A running timer lives on while only the interval holds it.
            const ObjectPtr held = self.o;
            Value tick(function([this, held, stopTimer](as::Interpreter &, const Value &, std::vector<Value> &) {
                const ObjectPtr t = held;
                // The count rises before the events go out. Worked: with repeatCount 3, the third
                // tick sends timer, stops the timer and sends timerComplete.
                const double count = num(t->props.value(QStringLiteral("currentCount"))) + 1;
                const double repeat = num(t->props.value(QStringLiteral("repeatCount")));
                t->props.insert(QStringLiteral("currentCount"), Value(count));
                auto fire = [&](const char *type) {
                    ObjectPtr e = in.newObject(QStringLiteral("TimerEvent"));
                    e->props.insert(QStringLiteral("type"), Value(QLatin1String(type)));
                    e->props.insert(QStringLiteral("target"), Value(t));
                    dispatch(t, QLatin1String(type), e);
                };
                fire("timer");
                if (repeat > 0 && count >= repeat) {
                    stopTimer(t);
                    fire("timerComplete");
                }
                return Value();
            }));
            const double delay = num(self.o->props.value(QStringLiteral("delay")));
            // The delay is at least 1 ms, and a non-finite one becomes 1.
            std::vector<Value> args{tick, Value(std::isfinite(delay) ? std::max(delay, 1.0) : 1.0)};
            self.o->props.insert(QStringLiteral("$interval"), in.call(global->props.value(QStringLiteral("setInterval")), Value(), args));
            self.o->props.insert(QStringLiteral("running"), Value(true));
            return Value();
        });
        method(timer, "stop", [stopTimer](as::Interpreter &, const Value &self, std::vector<Value> &) {
            if (self.type == Value::Obj)
                stopTimer(self.o);
            return Value();
        });
        method(timer, "reset", [stopTimer](as::Interpreter &, const Value &self, std::vector<Value> &) {
            if (self.type == Value::Obj) {
                stopTimer(self.o);
                self.o->props.insert(QStringLiteral("currentCount"), Value(0));
            }
            return Value();
        });
        // Filters: their settings as properties, read when assigned.
        struct FilterClass {
            const char *name, *kind;
            // Defaults in the order of the constructor's positional arguments.
            std::vector<std::pair<const char *, double>> defaults;
        };
        const FilterClass filterClasses[] = {
            {"BlurFilter", "blur", {{"blurX", 4}, {"blurY", 4}, {"quality", 1}}},
            {"GlowFilter", "glow", {{"color", 0xFF0000}, {"alpha", 1}, {"blurX", 6}, {"blurY", 6}, {"strength", 2}, {"quality", 1}, {"inner", 0}, {"knockout", 0}}},
            {"DropShadowFilter", "shadow", {{"distance", 4}, {"angle", 45}, {"color", 0}, {"alpha", 1}, {"blurX", 4}, {"blurY", 4}, {"strength", 1}, {"quality", 1}, {"inner", 0}, {"knockout", 0}}},
            {"BevelFilter", "bevel", {{"distance", 4}, {"angle", 45}, {"highlightColor", 0xFFFFFF}, {"highlightAlpha", 1}, {"shadowColor", 0}, {"shadowAlpha", 1}, {"blurX", 4}, {"blurY", 4}, {"strength", 1}, {"quality", 1}}},
        };
        for (const FilterClass &fc : filterClasses) {
            const QString kind = QLatin1String(fc.kind);
            const auto defaults = fc.defaults;
            nativeClass(QLatin1String(fc.name), nullptr, [kind, defaults](as::Interpreter &, const Value &self, std::vector<Value> &a) {
                if (self.type != Value::Obj)
                    return Value();
                self.o->props.insert(QStringLiteral("$filter"), Value(kind));
                for (size_t i = 0; i < defaults.size(); ++i) {
                    const bool flag = !qstrcmp(defaults[i].first, "inner") || !qstrcmp(defaults[i].first, "knockout");
                    // An undefined argument takes the default; the defaults of inner and knockout
                    // are stored as booleans.
                    const Value given = i < a.size() ? a[i] : Value();
                    self.o->props.insert(QLatin1String(defaults[i].first),
                                         given.type != Value::Undefined ? given : flag ? Value(defaults[i].second != 0) : Value(defaults[i].second));
                }
                if (kind == QLatin1String("bevel")) { // then its type and knockout
                    // The bevel's type is argument 10 when it is a string, else "inner"; knockout
                    // is true only when argument 11 is the boolean true.
                    self.o->props.insert(QStringLiteral("type"), a.size() > 10 && a[10].type == Value::String ? a[10] : Value("inner"));
                    self.o->props.insert(QStringLiteral("knockout"), Value(a.size() > 11 && a[11].type == Value::Bool && a[11].b));
                }
                return Value();
            });
        }

        // ColorMatrixFilter: its twenty numbers, the identity when not given.
        nativeClass(QStringLiteral("ColorMatrixFilter"), nullptr, [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (self.type != Value::Obj)
                return Value();
            self.o->props.insert(QStringLiteral("$filter"), Value(QStringLiteral("matrix")));
            if (arg(a, 0).type == Value::Obj) {
                // The array is stored as given and read only when the filters are assigned.
                self.o->props.insert(QStringLiteral("matrix"), a[0]);
            } else {
                std::vector<Value> identity;
                // Every sixth value, at positions 0, 6, 12 and 18, is 1.
                for (int k = 0; k < 20; ++k)
                    identity.push_back(Value(k % 6 == 0 ? 1 : 0));
                self.o->props.insert(QStringLiteral("matrix"), Value(in.newArray(identity)));
            }
            return Value();
        });
        // ColorTransform, and a display object's transform carrying it.
        ObjectPtr colourTransform = nativeClass(QStringLiteral("ColorTransform"), nullptr, [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (self.type != Value::Obj)
                return Value();
            const char *names[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                   "redOffset", "greenOffset", "blueOffset", "alphaOffset"};
            // Multipliers default to 1, offsets to 0.
            for (size_t i = 0; i < 8; ++i)
                self.o->props.insert(QLatin1String(names[i]), Value(i < a.size() ? num(a[i]) : i < 4 ? 1.0 : 0.0));
            return Value();
        });
        // Setting color makes the object that one colour, its alpha kept.
        classPrototype(Value(colourTransform))->props.insert(QStringLiteral("$get:color"), Value(function([this](as::Interpreter &, const Value &self, std::vector<Value> &) {
            // The offsets are clamped to 0–255 and packed: 255, 128 and 0 give 0xFF8000.
            auto channel = [&](const char *k) { return std::clamp(toInt32(num(getProperty(self, QLatin1String(k)))), 0, 255); };
            return Value(double(channel("redOffset") << 16 | channel("greenOffset") << 8 | channel("blueOffset")));
        })));
        // concat(second): the second applied after this one.
        method(colourTransform, "concat", [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (self.type != Value::Obj || arg(a, 0).type != Value::Obj)
                return Value();
            // Both transforms are read through colourTransformFrom, so their clamps and defaults
            // apply before combining.
            const ColorTransform c = colourTransformFrom(a[0]).after(colourTransformFrom(self));
            const std::pair<const char *, double> fields[] = {{"redMultiplier", c.rm}, {"greenMultiplier", c.gm}, {"blueMultiplier", c.bm},
                                                              {"alphaMultiplier", c.am}, {"redOffset", c.ra}, {"greenOffset", c.ga},
                                                              {"blueOffset", c.ba}, {"alphaOffset", c.aa}};
            for (const auto &[k, v] : fields)
                self.o->props.insert(QLatin1String(k), Value(v));
            return Value();
        });
        classPrototype(Value(colourTransform))->props.insert(QStringLiteral("$set:color"), Value(function([this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (self.type != Value::Obj || a.empty())
                return Value();
            const double c = num(a[0]);
            const uint32_t rgb = uint32_t(toInt32(c));
            const std::pair<const char *, double> fields[] = {{"redMultiplier", 0}, {"greenMultiplier", 0}, {"blueMultiplier", 0},
                                                              {"redOffset", double(rgb >> 16 & 0xFF)}, {"greenOffset", double(rgb >> 8 & 0xFF)},
                                                              {"blueOffset", double(rgb & 0xFF)}};
            for (const auto &[k, v] : fields)
                self.o->props.insert(QLatin1String(k), Value(v));
            return Value();
        })));
        transformProto = in.newObject();
        // The display object behind a Transform, reached through $owner.
        auto ownerOf = [](const Value &self) -> DisplayObject * {
            if (self.type != Value::Obj)
                return nullptr;
            const Value owner = self.o->props.value(QStringLiteral("$owner"));
            return owner.type == Value::Obj ? owner.o->clip : nullptr;
        };
        transformProto->props.insert(QStringLiteral("$get:colorTransform"), Value(function([this, ownerOf](as::Interpreter &, const Value &self, std::vector<Value> &) {
            DisplayObject *d = ownerOf(self);
            // Returns a snapshot; see colourTransformOf.
            return d ? colourTransformOf(d->cxform) : Value();
        })));
        transformProto->props.insert(QStringLiteral("$set:colorTransform"), Value(function([this, ownerOf](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (DisplayObject *d = ownerOf(self); d && !a.empty() && a[0].type == Value::Obj)
                d->cxform = colourTransformFrom(a[0]);
            return Value();
        })));

        ObjectPtr keyboard = nativeClass(QStringLiteral("KeyboardEvent"), event, nullptr);
        keyboard->props.insert(QStringLiteral("KEY_DOWN"), Value(QStringLiteral("keyDown")));
        keyboard->props.insert(QStringLiteral("KEY_UP"), Value(QStringLiteral("keyUp")));
        // Each later step adds to things made above: setupGeometry to Matrix, setupDisplayMethods
        // to transformProto and the display classes.
        setupErrors();
        setupUtilities();
        setupGeometry();
        setupDisplayMethods(display, sprite);
        setupBitmaps(display);
        setupLoader(dispatcher, container, event);
        setupButtons(interactive);
        (void)interactive;
    }

    // ------------------------------------------------------ utilities

    void setupUtilities()
    {
        // What arrays and strings gained in this language.
        auto protoOf = [this](const char *cls) -> ObjectPtr {
            // The older interpreter's prototypes, so what is added here reaches its arrays,
            // strings and numbers.
            const Value c = in.get(in.global(), QLatin1String(cls));
            if (c.type != Value::Obj)
                return nullptr;
            const Value p = in.get(c.o, QStringLiteral("prototype"));
            return p.type == Value::Obj ? p.o : nullptr;
        };
        auto items = [this](const Value &array) {
            // The length is clamped to 0–10,000,000, and a non-finite length counts as 0.
            std::vector<Value> out;
            if (array.type != Value::Obj)
                return out;
            const double n = num(in.get(array.o, QStringLiteral("length")));
            for (int i = 0; i < int(std::clamp(std::isfinite(n) ? n : 0.0, 0.0, 1e7)); ++i)
                out.push_back(in.get(array.o, QString::number(i)));
            return out;
        };
        if (const ObjectPtr array = protoOf("Array")) {
            auto add = [this, array](const char *name, as::Native f) { in.set(array, QLatin1String(name), Value(function(std::move(f)))); };
            add("indexOf", [this, items](as::Interpreter &, const Value &self, std::vector<Value> &a) {
                // Strict equality, starting at the second argument, 0 by default.
                const std::vector<Value> v = items(self);
                for (size_t i = size_t(std::clamp(argNum(a, 1, 0), 0.0, 1e7)); i < v.size(); ++i)
                    if (strictEquals(v[i], arg(a, 0)))
                        return Value(double(i));
                return Value(-1);
            });
            add("lastIndexOf", [this, items](as::Interpreter &, const Value &self, std::vector<Value> &a) {
                // Searches downward from the second argument, by default from the last element.
                const std::vector<Value> v = items(self);
                for (double i = std::min(argNum(a, 1, 1e7), double(v.size()) - 1); i >= 0; --i)
                    if (strictEquals(v[size_t(i)], arg(a, 0)))
                        return Value(i);
                return Value(-1);
            });
            // forEach, map, filter, some and every: callback(item, index, array).
            enum Kind { Each, Map, Filter, Some, Every };
            const std::pair<const char *, Kind> walks[] = {{"forEach", Each}, {"map", Map}, {"filter", Filter}, {"some", Some}, {"every", Every}};
            for (const auto &[name, kind] : walks)
                add(name, [this, items, kind = kind](as::Interpreter &, const Value &self, std::vector<Value> &a) {
                    // The callback is called as callback(item, index, array), with the second
                    // argument as this, over a snapshot of the elements. some stops at the first
                    // truthy result and every at the first falsy one; forEach returns undefined.
                    const std::vector<Value> v = items(self);
                    std::vector<Value> out;
                    for (size_t i = 0; i < v.size(); ++i) {
                        const Value r = in.call(arg(a, 0), arg(a, 1), {v[i], Value(double(i)), self});
                        if (kind == Map)
                            out.push_back(r);
                        else if (kind == Filter && in.toBool(r))
                            out.push_back(v[i]);
                        else if (kind == Some && in.toBool(r))
                            return Value(true);
                        else if (kind == Every && !in.toBool(r))
                            return Value(false);
                    }
                    if (kind == Map || kind == Filter)
                        return Value(in.newArray(out));
                    return kind == Each ? Value() : Value(kind == Every);
                });
        }
        // Strings find their methods through String.prototype: the one the
        // older interpreter gives its string objects.
        if (const Value stringClass = in.get(in.global(), QStringLiteral("String")); stringClass.type == Value::Obj) {
            const ObjectPtr wrapper = in.newObject();
            // The String constructor is called on a fresh object, and the prototype it gives that
            // object becomes String.prototype.
            in.call(stringClass, Value(wrapper), {Value("")});
            if (wrapper->proto)
                in.set(stringClass.o, QStringLiteral("prototype"), Value(wrapper->proto));
        }
        if (const ObjectPtr number = protoOf("Number")) {
            auto digits = [this](const Value &self, std::vector<Value> &a, char format, double lo, double hi, double fallback) {
                // Worked: (1234.5678).toFixed(2) gives "1234.57". toExponential trims zeros from
                // the exponent, so "1.5e+02" becomes "1.5e+2". Non-finite numbers, and toFixed of
                // values of at least 10^21, fall back to numberText.
                const double n = num(self), d = std::clamp(argNum(a, 0, fallback), lo, hi);
                if (!std::isfinite(n))
                    return Value(numberText(n));
                if (format == 'f' && std::fabs(n) >= 1e21)
                    return Value(numberText(n));
                QString out = QString::number(n, format, int(d));
                if (format == 'e')
                    out.replace(QRegularExpression(QStringLiteral("e([+-])0*(\\d)")), QStringLiteral("e\\1\\2"));
                return Value(out);
            };
            in.set(number, QStringLiteral("toFixed"), Value(function([digits](as::Interpreter &, const Value &self, std::vector<Value> &a) {
                return digits(self, a, 'f', 0, 20, 0);
            })));
            in.set(number, QStringLiteral("toExponential"), Value(function([digits](as::Interpreter &, const Value &self, std::vector<Value> &a) {
                return digits(self, a, 'e', 0, 20, 6);
            })));
            in.set(number, QStringLiteral("toPrecision"), Value(function([this, digits](as::Interpreter &, const Value &self, std::vector<Value> &a) {
                // Without an argument, toPrecision gives the same text as toString.
                if (arg(a, 0).type == Value::Undefined)
                    return Value(numberText(num(self)));
                return digits(self, a, 'g', 1, 21, 6);
            })));
        }
        if (const ObjectPtr string = protoOf("String")) {
            // replace with a string pattern: its first occurrence.
            in.set(string, QStringLiteral("replace"), Value(function([this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
                // Only a string pattern replaces, and only its first occurrence. A function
                // replacement is called with the matched text and its result converted; a result
                // longer than 1 << 24 characters leaves the text unchanged.
                QString text = str(self);
                const QString pattern = str(arg(a, 0));
                const qsizetype at = text.indexOf(pattern);
                if (at >= 0 && arg(a, 0).type == Value::String) {
                    const Value with = arg(a, 1);
                    const QString replacement = with.type == Value::Obj && with.o->isFunction() ? str(in.call(with, Value(), {Value(pattern)})) : str(with);
                    if (text.size() + replacement.size() < (1 << 24))
                        text.replace(at, pattern.size(), replacement);
                }
                return Value(text);
            })));
        }
        // Typed vectors hold what arrays hold.
        global->props.insert(QStringLiteral("Vector"), global->props.value(QStringLiteral("Array")));
        // It has no behaviour of its own: resolve and the enumeration helpers check className
        // "Dictionary" to key objects by identity.
        nativeClass(QStringLiteral("Dictionary"), nullptr, nullptr);
        // Classes of named constants that drawing, text and stage code pass on.
        struct Constants {
            const char *cls;
            std::vector<std::pair<const char *, const char *>> values;
        };
        const Constants constants[] = {
            {"GradientType", {{"LINEAR", "linear"}, {"RADIAL", "radial"}}},
            {"SpreadMethod", {{"PAD", "pad"}, {"REFLECT", "reflect"}, {"REPEAT", "repeat"}}},
            {"InterpolationMethod", {{"RGB", "rgb"}, {"LINEAR_RGB", "linearRGB"}}},
            {"LineScaleMode", {{"NORMAL", "normal"}, {"NONE", "none"}, {"VERTICAL", "vertical"}, {"HORIZONTAL", "horizontal"}}},
            {"CapsStyle", {{"ROUND", "round"}, {"NONE", "none"}, {"SQUARE", "square"}}},
            {"JointStyle", {{"ROUND", "round"}, {"BEVEL", "bevel"}, {"MITER", "miter"}}},
            {"BlendMode", {{"NORMAL", "normal"}, {"LAYER", "layer"}, {"MULTIPLY", "multiply"}, {"SCREEN", "screen"},
                           {"LIGHTEN", "lighten"}, {"DARKEN", "darken"}, {"DIFFERENCE", "difference"}, {"ADD", "add"},
                           {"SUBTRACT", "subtract"}, {"INVERT", "invert"}, {"ALPHA", "alpha"}, {"ERASE", "erase"},
                           {"OVERLAY", "overlay"}, {"HARDLIGHT", "hardlight"}, {"SHADER", "shader"}}},
            {"BitmapFilterQuality", {{"LOW", "1"}, {"MEDIUM", "2"}, {"HIGH", "3"}}},
            {"BitmapFilterType", {{"INNER", "inner"}, {"OUTER", "outer"}, {"FULL", "full"}}},
            {"PixelSnapping", {{"NEVER", "never"}, {"ALWAYS", "always"}, {"AUTO", "auto"}}},
            {"StageScaleMode", {{"EXACT_FIT", "exactFit"}, {"NO_BORDER", "noBorder"}, {"NO_SCALE", "noScale"}, {"SHOW_ALL", "showAll"}}},
            {"StageAlign", {{"TOP", "T"}, {"BOTTOM", "B"}, {"LEFT", "L"}, {"RIGHT", "R"}, {"TOP_LEFT", "TL"}, {"TOP_RIGHT", "TR"},
                            {"BOTTOM_LEFT", "BL"}, {"BOTTOM_RIGHT", "BR"}}},
            {"StageQuality", {{"LOW", "low"}, {"MEDIUM", "medium"}, {"HIGH", "high"}, {"BEST", "best"}}},
            {"TextFieldAutoSize", {{"NONE", "none"}, {"LEFT", "left"}, {"CENTER", "center"}, {"RIGHT", "right"}}},
            {"TextFormatAlign", {{"LEFT", "left"}, {"CENTER", "center"}, {"RIGHT", "right"}, {"JUSTIFY", "justify"}}},
            {"TextFieldType", {{"DYNAMIC", "dynamic"}, {"INPUT", "input"}}},
            {"AntiAliasType", {{"NORMAL", "normal"}, {"ADVANCED", "advanced"}}},
        };
        for (const Constants &k : constants) {
            ObjectPtr cls = nativeClass(QLatin1String(k.cls), nullptr, nullptr);
            for (const auto &[name, value] : k.values) {
                const QString v = QLatin1String(value);
                // Values that read as integers become numbers, so BitmapFilterQuality.HIGH is 3,
                // not "3".
                bool number = false;
                const int n = v.toInt(&number);
                cls->props.insert(QLatin1String(name), number ? Value(n) : Value(v));
            }
        }
        // Key codes by name.
        ObjectPtr keyboard = nativeClass(QStringLiteral("Keyboard"), nullptr, nullptr);
        const std::pair<const char *, int> keys[] = {
            {"BACKSPACE", 8}, {"TAB", 9}, {"ENTER", 13}, {"SHIFT", 16}, {"CONTROL", 17}, {"ALTERNATE", 18}, {"CAPS_LOCK", 20},
            {"ESCAPE", 27}, {"SPACE", 32}, {"PAGE_UP", 33}, {"PAGE_DOWN", 34}, {"END", 35}, {"HOME", 36}, {"LEFT", 37}, {"UP", 38},
            {"RIGHT", 39}, {"DOWN", 40}, {"INSERT", 45}, {"DELETE", 46}, {"NUMPAD_0", 96}, {"NUMPAD_MULTIPLY", 106},
            {"NUMPAD_ADD", 107}, {"NUMPAD_ENTER", 108}, {"NUMPAD_SUBTRACT", 109}, {"NUMPAD_DECIMAL", 110}, {"NUMPAD_DIVIDE", 111},
            {"SEMICOLON", 186}, {"EQUAL", 187}, {"COMMA", 188}, {"MINUS", 189}, {"PERIOD", 190}, {"SLASH", 191},
            {"BACKQUOTE", 192}, {"LEFTBRACKET", 219}, {"BACKSLASH", 220}, {"RIGHTBRACKET", 221}, {"QUOTE", 222}};
        for (const auto &[name, code] : keys)
            keyboard->props.insert(QLatin1String(name), Value(code));
        // Letters A–Z are 65–90, NUMBER_0–9 are 48–57, NUMPAD_0–9 are 96–105 and F1–F15 are
        // 112–126.
        for (int i = 0; i < 26; ++i)
            keyboard->props.insert(QString(QChar('A' + i)), Value(65 + i));
        for (int i = 0; i < 10; ++i) {
            keyboard->props.insert(QStringLiteral("NUMBER_%1").arg(i), Value(48 + i));
            keyboard->props.insert(QStringLiteral("NUMPAD_%1").arg(i), Value(96 + i));
        }
        for (int i = 1; i <= 15; ++i)
            keyboard->props.insert(QStringLiteral("F%1").arg(i), Value(111 + i));
        global->props.insert(QStringLiteral("getQualifiedClassName"), Value(function([this](as::Interpreter &, const Value &, std::vector<Value> &a) {
            // 3 gives "int", while 3.5 and 2147483648 give "Number"; null gives "null" and
            // undefined "void". Classes report their $class name. Instances are named from the
            // "[object Name]" text that str makes, and anything whose text does not start that way
            // is "Object".
            const Value v = arg(a, 0);
            if (v.type == Value::Number)
                return Value(v.n == std::trunc(v.n) && std::fabs(v.n) < 2147483648.0 ? "int" : "Number");
            if (v.type == Value::String)
                return Value("String");
            if (v.type == Value::Bool)
                return Value("Boolean");
            if (v.type != Value::Obj)
                return Value(v.type == Value::Null ? "null" : "void");
            if (v.o->props.contains(QStringLiteral("$class")))
                return Value(v.o->props.value(QStringLiteral("$class")));
            const QString s = str(v);
            return Value(s.startsWith(QLatin1String("[object ")) ? s.mid(8, s.size() - 9) : QStringLiteral("Object"));
        })));
        global->props.insert(QStringLiteral("getDefinitionByName"), Value(function([this](as::Interpreter &, const Value &, std::vector<Value> &a) {
            // "flash.display::Sprite" becomes "display::Sprite" and then "Sprite". Only names on
            // the global are found; an unknown one raises ReferenceError and returns undefined.
            const QString name = str(arg(a, 0)).section(QLatin1Char('.'), -1).section(QLatin1String("::"), -1);
            const Value v = global->props.value(name);
            if (v.type == Value::Undefined)
                raise("ReferenceError", QStringLiteral("Error #1065: Variable %1 is not defined.").arg(name));
            return v;
        })));
    }

    // --------------------------------------------------------- errors

    void setupErrors()
    {
        auto errorClass = [this](const char *name, const ObjectPtr &base) {
            const QString n = QLatin1String(name);
            // message is "" when not given, errorID is 0 when not given, and name is the class
            // name unless the object already has one.
            return nativeClass(n, base, [this, n](as::Interpreter &, const Value &self, std::vector<Value> &a) {
                if (self.type != Value::Obj)
                    return Value();
                self.o->props.insert(QStringLiteral("message"), a.empty() || a[0].type == Value::Undefined ? Value("") : Value(str(a[0])));
                self.o->props.insert(QStringLiteral("errorID"), Value(a.size() > 1 ? num(a[1]) : 0.0));
                if (!self.o->props.contains(QStringLiteral("name")))
                    self.o->props.insert(QStringLiteral("name"), Value(n));
                return Value();
            });
        };
        ObjectPtr error = errorClass("Error", nullptr);
        method(error, "toString", [this](as::Interpreter &, const Value &self, std::vector<Value> &) {
            // "Name: message", or just the name when the message is empty.
            const QString name = str(getProperty(self, QStringLiteral("name"))), message = str(getProperty(self, QStringLiteral("message")));
            return Value(message.isEmpty() ? name : name + QStringLiteral(": ") + message);
        });
        method(error, "getStackTrace", [](as::Interpreter &, const Value &, std::vector<Value> &) { return Value::null(); });
        // Each of these subclasses Error.
        for (const char *n : {"ArgumentError", "TypeError", "RangeError", "ReferenceError", "SecurityError", "EvalError", "SyntaxError",
                              "URIError", "VerifyError", "IOError", "EOFError", "IllegalOperationError"})
            errorClass(n, error);
    }

    // ------------------------------------------------- geometry helpers

    using Args = std::vector<Value>;

    // A missing argument reads as undefined.
    static Value arg(const Args &a, size_t i) { return i < a.size() ? a[i] : Value(); }
    // A number argument, or the fallback when it is missing or not finite.
    double argNum(const Args &a, size_t i, double fallback) const
    {
        // A missing or undefined argument gives the fallback, and so does a non-finite one.
        if (i >= a.size() || a[i].type == Value::Undefined)
            return fallback;
        const double v = num(a[i]);
        return std::isfinite(v) ? v : fallback;
    }
    double field(const Value &o, const char *k)
    {
        // Zero for a non-object, a missing field or a non-finite value.
        if (o.type != Value::Obj)
            return 0;
        const double v = num(getProperty(o, QLatin1String(k)));
        return std::isfinite(v) ? v : 0;
    }
    static DisplayObject *displayOf(const Value &v) { return v.type == Value::Obj ? v.o->clip : nullptr; }

    Value make(const char *cls, Args args = {})
    {
        // Constructs the global class of that name; an unknown name gives undefined.
        return construct(global->props.value(QLatin1String(cls)), args);
    }
    // Reads x and y from any object, so a plain object with those fields serves as a point.
    QPointF pointFrom(const Value &p) { return {field(p, "x"), field(p, "y")}; }
    QRectF rectFrom(const Value &r) { return {field(r, "x"), field(r, "y"), field(r, "width"), field(r, "height")}; }
    Value point(QPointF p) { return make("Point", {Value(p.x()), Value(p.y())}); }
    Value rectangle(QRectF r) { return make("Rectangle", {Value(r.x()), Value(r.y()), Value(r.width()), Value(r.height())}); }
    void setFields(const Value &self, std::initializer_list<std::pair<const char *, double>> values)
    {
        if (self.type != Value::Obj)
            return;
        for (const auto &[k, v] : values)
            self.o->props.insert(QLatin1String(k), Value(v));
    }
    // Matrices are in pixels, as scripts see them.
    QTransform matrixFrom(const Value &m)
    {
        // a, b, c, d, tx, ty become QTransform's m11, m12, m21, m22, dx, dy, so x' = a·x + c·y +
        // tx and y' = b·x + d·y + ty. A non-finite entry, or one of at least 10^9, takes its
        // identity value; a non-object gives the identity.
        if (m.type != Value::Obj)
            return {};
        auto at = [&](const char *k, double fallback) {
            const double x = num(getProperty(m, QLatin1String(k)));
            return std::isfinite(x) && std::fabs(x) < 1e9 ? x : fallback;
        };
        return QTransform(at("a", 1), at("b", 0), at("c", 0), at("d", 1), at("tx", 0), at("ty", 0));
    }
    void storeMatrix(const Value &self, const QTransform &t)
    {
        // The reverse of matrixFrom, written onto self's fields.
        setFields(self, {{"a", t.m11()}, {"b", t.m12()}, {"c", t.m21()}, {"d", t.m22()}, {"tx", t.dx()}, {"ty", t.dy()}});
    }
    Value matrixValue(const QTransform &t)
    {
        // A new Matrix built through its constructor.
        return make("Matrix", {Value(t.m11()), Value(t.m12()), Value(t.m21()), Value(t.m22()), Value(t.dx()), Value(t.dy())});
    }
    QString describe(std::initializer_list<std::pair<const char *, double>> values) const
    {
        // Gives text such as "(x=1, y=2.5)", each number in numberText form.
        QStringList parts;
        for (const auto &[k, v] : values)
            parts << QLatin1String(k) + QLatin1Char('=') + str(Value(v));
        return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    void setupGeometry()
    {
        // Point
        ObjectPtr pointCls = nativeClass(QStringLiteral("Point"), nullptr, [this](as::Interpreter &, const Value &self, Args &a) {
            // Missing coordinates are 0.
            setFields(self, {{"x", argNum(a, 0, 0)}, {"y", argNum(a, 1, 0)}});
            return Value();
        });
        auto pt = [this](const Value &v) { return pointFrom(v); };
        method(pointCls, "add", [this, pt](as::Interpreter &, const Value &self, Args &a) { return point(pt(self) + pt(arg(a, 0))); });
        method(pointCls, "subtract", [this, pt](as::Interpreter &, const Value &self, Args &a) { return point(pt(self) - pt(arg(a, 0))); });
        method(pointCls, "clone", [this, pt](as::Interpreter &, const Value &self, Args &) { return point(pt(self)); });
        method(pointCls, "equals", [pt](as::Interpreter &, const Value &self, Args &a) { return Value(pt(self) == pt(arg(a, 0))); });
        method(pointCls, "offset", [this, pt](as::Interpreter &, const Value &self, Args &a) {
            const QPointF p = pt(self);
            setFields(self, {{"x", p.x() + argNum(a, 0, 0)}, {"y", p.y() + argNum(a, 1, 0)}});
            return Value();
        });
        method(pointCls, "setTo", [this](as::Interpreter &, const Value &self, Args &a) {
            setFields(self, {{"x", argNum(a, 0, 0)}, {"y", argNum(a, 1, 0)}});
            return Value();
        });
        method(pointCls, "copyFrom", [this, pt](as::Interpreter &, const Value &self, Args &a) {
            const QPointF p = pt(arg(a, 0));
            setFields(self, {{"x", p.x()}, {"y", p.y()}});
            return Value();
        });
        method(pointCls, "normalize", [this, pt](as::Interpreter &, const Value &self, Args &a) {
            const QPointF p = pt(self);
            // Scales to the given length, 1 by default: (3, 4) becomes (0.6, 0.8). A zero-length
            // point stays as it is.
            const double len = std::hypot(p.x(), p.y()), want = argNum(a, 0, 1);
            if (len > 0)
                setFields(self, {{"x", p.x() * want / len}, {"y", p.y() * want / len}});
            return Value();
        });
        method(pointCls, "toString", [this, pt](as::Interpreter &, const Value &self, Args &) {
            const QPointF p = pt(self);
            return Value(describe({{"x", p.x()}, {"y", p.y()}}));
        });
        classPrototype(Value(pointCls))->props.insert(QStringLiteral("$get:length"), Value(function([pt](as::Interpreter &, const Value &self, Args &) {
            const QPointF p = pt(self);
            return Value(std::hypot(p.x(), p.y()));
        })));
        auto statics = [this](const ObjectPtr &cls, const char *name, as::Native f) { cls->props.insert(QLatin1String(name), Value(function(std::move(f)))); };
        statics(pointCls, "distance", [pt](as::Interpreter &, const Value &, Args &a) {
            const QPointF d = pt(arg(a, 0)) - pt(arg(a, 1));
            return Value(std::hypot(d.x(), d.y()));
        });
        // f = 1 gives the first point, 0 the second.
        statics(pointCls, "interpolate", [this, pt](as::Interpreter &, const Value &, Args &a) {
            const QPointF p1 = pt(arg(a, 0)), p2 = pt(arg(a, 1));
            // With f 0.25, p1 (0,0) and p2 (8,0), the result is (6,0).
            return point(p2 + (p1 - p2) * argNum(a, 2, 0));
        });
        statics(pointCls, "polar", [this](as::Interpreter &, const Value &, Args &a) {
            // The angle is in radians.
            const double len = argNum(a, 0, 0), angle = argNum(a, 1, 0);
            return point(QPointF(len * std::cos(angle), len * std::sin(angle)));
        });

        // Rectangle
        ObjectPtr rectCls = nativeClass(QStringLiteral("Rectangle"), nullptr, [this](as::Interpreter &, const Value &self, Args &a) {
            // Missing sizes and positions are 0.
            setFields(self, {{"x", argNum(a, 0, 0)}, {"y", argNum(a, 1, 0)}, {"width", argNum(a, 2, 0)}, {"height", argNum(a, 3, 0)}});
            return Value();
        });
        auto rc = [this](const Value &v) { return rectFrom(v); };
        auto store = [this](const Value &self, const QRectF &r) {
            setFields(self, {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}});
        };
        // NaN sizes count as empty, as do zero and negative ones.
        auto empty = [](const QRectF &r) { return !(r.width() > 0 && r.height() > 0); };
        // The overlap of two rectangles, or an empty one when either is empty or they do not
        // overlap.
        auto meet = [empty](const QRectF &a, const QRectF &b) {
            if (empty(a) || empty(b))
                return QRectF();
            const QRectF r(QPointF(std::max(a.left(), b.left()), std::max(a.top(), b.top())),
                           QPointF(std::min(a.right(), b.right()), std::min(a.bottom(), b.bottom())));
            return empty(r) ? QRectF() : r;
        };
        ObjectPtr rectProto = classPrototype(Value(rectCls));
        auto accessor = [this](const ObjectPtr &proto, const char *name, as::Native get, as::Native set) {
            // Accessors go on the prototype as $get:/$set: functions, which getProperty and
            // setProperty find before stored fields.
            proto->props.insert(QStringLiteral("$get:") + QLatin1String(name), Value(function(std::move(get))));
            if (set)
                proto->props.insert(QStringLiteral("$set:") + QLatin1String(name), Value(function(std::move(set))));
        };
        accessor(rectProto, "left", [rc](as::Interpreter &, const Value &self, Args &) { return Value(rc(self).left()); },
                 [this, rc, store](as::Interpreter &, const Value &self, Args &a) {
                     // Setting left keeps the right edge: x 10 with width 50, given left 20,
                     // becomes x 20 with width 40. top works the same way vertically.
                     QRectF r = rc(self);
                     const double v = argNum(a, 0, r.left());
                     store(self, QRectF(v, r.y(), r.right() - v, r.height()));
                     return Value();
                 });
        accessor(rectProto, "top", [rc](as::Interpreter &, const Value &self, Args &) { return Value(rc(self).top()); },
                 [this, rc, store](as::Interpreter &, const Value &self, Args &a) {
                     QRectF r = rc(self);
                     const double v = argNum(a, 0, r.top());
                     store(self, QRectF(r.x(), v, r.width(), r.bottom() - v));
                     return Value();
                 });
        accessor(rectProto, "right", [rc](as::Interpreter &, const Value &self, Args &) { return Value(rc(self).x() + rc(self).width()); },
                 [this, rc, store](as::Interpreter &, const Value &self, Args &a) {
                     // Setting right keeps x and changes the width; bottom does the same with y
                     // and height.
                     QRectF r = rc(self);
                     store(self, QRectF(r.x(), r.y(), argNum(a, 0, r.right()) - r.x(), r.height()));
                     return Value();
                 });
        accessor(rectProto, "bottom", [rc](as::Interpreter &, const Value &self, Args &) { return Value(rc(self).y() + rc(self).height()); },
                 [this, rc, store](as::Interpreter &, const Value &self, Args &a) {
                     QRectF r = rc(self);
                     store(self, QRectF(r.x(), r.y(), r.width(), argNum(a, 0, r.bottom()) - r.y()));
                     return Value();
                 });
        accessor(rectProto, "topLeft", [this, rc](as::Interpreter &, const Value &self, Args &) { return point(rc(self).topLeft()); }, nullptr);
        accessor(rectProto, "bottomRight", [this, rc](as::Interpreter &, const Value &self, Args &) {
            const QRectF r = rc(self);
            return point(QPointF(r.x() + r.width(), r.y() + r.height()));
        }, nullptr);
        accessor(rectProto, "size", [this, rc](as::Interpreter &, const Value &self, Args &) {
            const QRectF r = rc(self);
            return point(QPointF(r.width(), r.height()));
        }, nullptr);
        method(rectCls, "clone", [this, rc](as::Interpreter &, const Value &self, Args &) { return rectangle(rc(self)); });
        method(rectCls, "isEmpty", [rc, empty](as::Interpreter &, const Value &self, Args &) { return Value(empty(rc(self))); });
        method(rectCls, "setEmpty", [store](as::Interpreter &, const Value &self, Args &) {
            store(self, QRectF());
            return Value();
        });
        method(rectCls, "setTo", [this, store](as::Interpreter &, const Value &self, Args &a) {
            store(self, QRectF(argNum(a, 0, 0), argNum(a, 1, 0), argNum(a, 2, 0), argNum(a, 3, 0)));
            return Value();
        });
        method(rectCls, "copyFrom", [rc, store](as::Interpreter &, const Value &self, Args &a) {
            store(self, rc(arg(a, 0)));
            return Value();
        });
        // Inside: from the left and top edges up to, not on, the right and bottom.
        auto inside = [](const QRectF &r, QPointF p) {
            // A point on the right or bottom edge is outside, and NaN coordinates are outside.
            return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height();
        };
        method(rectCls, "contains", [this, rc, inside](as::Interpreter &, const Value &self, Args &a) {
            return Value(inside(rc(self), QPointF(argNum(a, 0, nan), argNum(a, 1, nan))));
        });
        method(rectCls, "containsPoint", [this, rc, inside](as::Interpreter &, const Value &self, Args &a) {
            return Value(arg(a, 0).type == Value::Obj && inside(rc(self), pointFrom(a[0])));
        });
        method(rectCls, "containsRect", [rc, empty](as::Interpreter &, const Value &self, Args &a) {
            // An empty rectangle is never contained.
            const QRectF r = rc(self), o = rc(arg(a, 0));
            return Value(!empty(o) && o.left() >= r.left() && o.top() >= r.top() && o.x() + o.width() <= r.x() + r.width()
                         && o.y() + o.height() <= r.y() + r.height());
        });
        method(rectCls, "intersects", [rc, meet, empty](as::Interpreter &, const Value &self, Args &a) {
            return Value(!empty(meet(rc(self), rc(arg(a, 0)))));
        });
        method(rectCls, "intersection", [this, rc, meet](as::Interpreter &, const Value &self, Args &a) {
            return rectangle(meet(rc(self), rc(arg(a, 0))));
        });
        method(rectCls, "union", [this, rc, empty](as::Interpreter &, const Value &self, Args &a) {
            // An empty side yields the other rectangle unchanged.
            const QRectF r = rc(self), o = rc(arg(a, 0));
            if (empty(r))
                return rectangle(o);
            if (empty(o))
                return rectangle(r);
            return rectangle(QRectF(QPointF(std::min(r.left(), o.left()), std::min(r.top(), o.top())),
                                    QPointF(std::max(r.right(), o.right()), std::max(r.bottom(), o.bottom()))));
        });
        method(rectCls, "equals", [rc](as::Interpreter &, const Value &self, Args &a) { return Value(rc(self) == rc(arg(a, 0))); });
        method(rectCls, "offset", [this, rc, store](as::Interpreter &, const Value &self, Args &a) {
            store(self, rc(self).translated(argNum(a, 0, 0), argNum(a, 1, 0)));
            return Value();
        });
        method(rectCls, "offsetPoint", [this, rc, store](as::Interpreter &, const Value &self, Args &a) {
            store(self, rc(self).translated(pointFrom(arg(a, 0))));
            return Value();
        });
        method(rectCls, "inflate", [this, rc, store](as::Interpreter &, const Value &self, Args &a) {
            // The amount is added on both sides: a width of 10 inflated by 2 becomes 14, with x
            // moved back by 2.
            const double dx = argNum(a, 0, 0), dy = argNum(a, 1, 0);
            const QRectF r = rc(self);
            store(self, QRectF(r.x() - dx, r.y() - dy, r.width() + 2 * dx, r.height() + 2 * dy));
            return Value();
        });
        method(rectCls, "inflatePoint", [this, rc, store](as::Interpreter &, const Value &self, Args &a) {
            const QPointF d = pointFrom(arg(a, 0));
            const QRectF r = rc(self);
            store(self, QRectF(r.x() - d.x(), r.y() - d.y(), r.width() + 2 * d.x(), r.height() + 2 * d.y()));
            return Value();
        });
        method(rectCls, "toString", [this, rc](as::Interpreter &, const Value &self, Args &) {
            const QRectF r = rc(self);
            return Value(describe({{"x", r.x()}, {"y", r.y()}, {"w", r.width()}, {"h", r.height()}}));
        });

        // Matrix: what was missing beside the gradient boxes.
        const Value matrixCls = global->props.value(QStringLiteral("Matrix"));
        if (matrixCls.type != Value::Obj)
            return;
        auto change = [this](const char *name, std::function<QTransform(const QTransform &, Args &)> f) {
            // Reads self as a matrix, applies f and writes the six fields back.
            method(global->props.value(QStringLiteral("Matrix")).o, name, [this, f](as::Interpreter &, const Value &self, Args &a) {
                storeMatrix(self, f(matrixFrom(self), a));
                return Value();
            });
        };
        // Applied after the existing transform: scaling by 2 and then translating by (10, 0) maps
        // (1, 0) to (12, 0), leaving tx at 10.
        change("translate", [this](const QTransform &t, Args &a) { return t * QTransform::fromTranslate(argNum(a, 0, 0), argNum(a, 1, 0)); });
        change("scale", [this](const QTransform &t, Args &a) { return t * QTransform::fromScale(argNum(a, 0, 1), argNum(a, 1, 1)); });
        change("rotate", [this](const QTransform &t, Args &a) {
            const double r = argNum(a, 0, 0), c = std::cos(r), s = std::sin(r);
            // The angle is in radians.
            return t * QTransform(c, s, -s, c, 0, 0);
        });
        change("concat", [this](const QTransform &t, Args &a) { return t * matrixFrom(arg(a, 0)); });
        change("copyFrom", [this](const QTransform &, Args &a) { return matrixFrom(arg(a, 0)); });
        change("setTo", [this](const QTransform &, Args &a) {
            return QTransform(argNum(a, 0, 1), argNum(a, 1, 0), argNum(a, 2, 0), argNum(a, 3, 1), argNum(a, 4, 0), argNum(a, 5, 0));
        });
        // One that cannot be inverted loses its scale and turn, as in the player.
        change("invert", [](const QTransform &t, Args &) {
            bool ok = false;
            const QTransform inv = t.inverted(&ok);
            return ok ? inv : QTransform(0, 0, 0, 0, -t.dx(), -t.dy());
        });
        method(matrixCls.o, "transformPoint", [this](as::Interpreter &, const Value &self, Args &a) {
            return point(matrixFrom(self).map(pointFrom(arg(a, 0))));
        });
        method(matrixCls.o, "deltaTransformPoint", [this](as::Interpreter &, const Value &self, Args &a) {
            const QTransform t = matrixFrom(self);
            // Translation is left out.
            return point(QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0).map(pointFrom(arg(a, 0))));
        });
        method(matrixCls.o, "clone", [this](as::Interpreter &, const Value &self, Args &) { return matrixValue(matrixFrom(self)); });
        method(matrixCls.o, "toString", [this](as::Interpreter &, const Value &self, Args &) {
            const QTransform t = matrixFrom(self);
            return Value(describe({{"a", t.m11()}, {"b", t.m12()}, {"c", t.m21()}, {"d", t.m22()}, {"tx", t.dx()}, {"ty", t.dy()}}));
        });
    }

    // ------------------------------------------------ display methods

    void setupDisplayMethods(const ObjectPtr &display, const ObjectPtr &sprite)
    {
        method(display, "hitTestPoint", [this](as::Interpreter &, const Value &self, Args &a) {
            // The coordinates are stage pixels, turned into twips for the test.
            DisplayObject *d = displayOf(self);
            const QPointF pt(argNum(a, 0, nan) * 20, argNum(a, 1, nan) * 20);
            if (!d || !std::isfinite(pt.x()) || !std::isfinite(pt.y()))
                return Value(false);
            const QTransform world = d->worldTransform();
            // With the shape flag set, drawn content or script-drawn lines must cover the point;
            // otherwise the world bounding box is enough.
            if (in.toBool(arg(a, 2)))
                return Value(player.hitsContent(d, world, pt) || hitsLines(d, world, pt));
            return Value(player.boundsIn(d, world).contains(pt));
        });
        method(display, "hitTestObject", [this](as::Interpreter &, const Value &self, Args &a) {
            DisplayObject *d = displayOf(self), *o = displayOf(arg(a, 0));
            if (!d || !o)
                return Value(false);
            // Compares world bounding boxes only.
            return Value(player.boundsIn(d, d->worldTransform()).intersects(player.boundsIn(o, o->worldTransform())));
        });
        auto bounds = [this](as::Interpreter &, const Value &self, Args &a) {
            // Bounds in the target's coordinates. No target, or self as target, gives d's own
            // coordinates, and so does a target whose transform cannot be inverted. The result is
            // in pixels.
            DisplayObject *d = displayOf(self);
            if (!d)
                return Value();
            QTransform to;
            if (DisplayObject *t = displayOf(arg(a, 0)); t && t != d) {
                bool ok = false;
                const QTransform inv = t->worldTransform().inverted(&ok);
                if (ok)
                    to = d->worldTransform() * inv;
            }
            const QRectF b = player.boundsIn(d, to);
            return rectangle(QRectF(b.x() / 20, b.y() / 20, b.width() / 20, b.height() / 20));
        };
        method(display, "getBounds", bounds);
        method(display, "getRect", bounds);
        auto mapPoint = [this](const Value &self, const Value &p, bool toGlobal) {
            // When the transform cannot be inverted, the point comes back unchanged.
            DisplayObject *d = displayOf(self);
            if (!d || p.type != Value::Obj)
                return Value();
            const QPointF at = pointFrom(p) * 20;
            bool ok = true;
            const QTransform w = d->worldTransform();
            const QPointF out = toGlobal ? w.map(at) : w.inverted(&ok).map(at);
            return ok ? point(out / 20) : point(at / 20);
        };
        method(display, "localToGlobal", [mapPoint](as::Interpreter &, const Value &self, Args &a) { return mapPoint(self, arg(a, 0), true); });
        method(display, "globalToLocal", [mapPoint](as::Interpreter &, const Value &self, Args &a) { return mapPoint(self, arg(a, 0), false); });
        method(sprite, "startDrag", [this](as::Interpreter &, const Value &self, Args &a) {
            // Argument 0 locks the centre to the pointer; argument 1 is a bounding rectangle in
            // pixels, normalised so that negative sizes flip, and stored in twips.
            DisplayObject *d = displayOf(self);
            if (!d)
                return Value();
            std::optional<QRectF> limit;
            if (arg(a, 1).type == Value::Obj) {
                const QRectF r = rectFrom(a[1]);
                limit = QRectF(r.x() * 20, r.y() * 20, r.width() * 20, r.height() * 20).normalized();
            }
            player.startDrag(d, in.toBool(arg(a, 0)), limit);
            return Value();
        });
        method(sprite, "stopDrag", [this](as::Interpreter &, const Value &, Args &) {
            player.stopDrag();
            return Value();
        });
        transformProto->props.insert(QStringLiteral("$get:matrix"), Value(function([this](as::Interpreter &, const Value &self, Args &) {
            // The translation is converted from twips to pixels; the other four entries stay as
            // they are.
            DisplayObject *d = ownerOfTransform(self);
            if (!d)
                return Value::null();
            const QTransform &m = d->matrix;
            return matrixValue(QTransform(m.m11(), m.m12(), m.m21(), m.m22(), m.dx() / 20, m.dy() / 20));
        })));
        transformProto->props.insert(QStringLiteral("$set:matrix"), Value(function([this](as::Interpreter &, const Value &self, Args &a) {
            // The translation goes back to twips, and transformFromScript marks the matrix as the
            // script's.
            if (DisplayObject *d = ownerOfTransform(self); d && arg(a, 0).type == Value::Obj) {
                const QTransform m = matrixFrom(a[0]);
                d->setMatrixFromPlacement(QTransform(m.m11(), m.m12(), m.m21(), m.m22(), m.dx() * 20, m.dy() * 20));
                d->transformFromScript = true;
            }
            return Value();
        })));
        transformProto->props.insert(QStringLiteral("$get:concatenatedMatrix"), Value(function([this](as::Interpreter &, const Value &self, Args &) {
            // The world transform, in the same pixel form.
            DisplayObject *d = ownerOfTransform(self);
            if (!d)
                return Value::null();
            const QTransform m = d->worldTransform();
            return matrixValue(QTransform(m.m11(), m.m12(), m.m21(), m.m22(), m.dx() / 20, m.dy() / 20));
        })));
    }

    static DisplayObject *ownerOfTransform(const Value &self)
    {
        // The same lookup as ownerOf above, as a static function for the later setups.
        if (self.type != Value::Obj)
            return nullptr;
        const Value owner = self.o->props.value(QStringLiteral("$owner"));
        return owner.type == Value::Obj ? owner.o->clip : nullptr;
    }

    // Whether the lines a script drew under o (or its children) cover a
    // stage point: the shape test counts strokes as well as fills.
    bool hitsLines(DisplayObject *o, const QTransform &world, QPointF pt, int depth = 0)
    {
        // Each stroke is tested at half its width, but at least 10 twips, so hairlines count as
        // one pixel wide. A cheap box check comes before the exact stroke test.
        if (!o->visible || o->removed || depth > 64)
            return false;
        bool ok = false;
        const QPointF local = world.inverted(&ok).map(pt);
        if (!ok)
            return false;
        if (o->drawing) {
            const ShapeData &data = o->drawing->shape();
            const BuiltShape &built = o->drawing->built();
            for (size_t g = 0; g < built.groups.size() && g < data.groups.size(); ++g)
                for (size_t i = 0; i < built.groups[g].lines.size() && i < data.groups[g].lines.size(); ++i) {
                    const QPainterPath &path = built.groups[g].lines[i];
                    const double half = std::max(data.groups[g].lines[i].width, 20.0) / 2;
                    if (!path.boundingRect().adjusted(-half, -half, half, half).contains(local))
                        continue;
                    QPainterPathStroker stroker;
                    stroker.setWidth(half * 2);
                    if (stroker.createStroke(path).contains(local))
                        return true;
                }
        }
        // Children that are masks (a non-zero clipDepth) are skipped.
        if (Clip *c = o->asClip())
            for (auto &[d, ch] : c->children)
                if (!ch->clipDepth && hitsLines(ch.get(), ch->matrix * world, pt, depth + 1))
                    return true;
        return false;
    }

    void setMask(DisplayObject *d, const Value &v)
    {
        // The old mask's user count drops, and then the new mask's count rises. An object cannot
        // mask itself, and a value that is not a display object just clears the mask. topmostAt
        // ignores any object whose count is above zero.
        if (d->maskObject && d->maskObject->clip && d->maskObject->clip->maskUsers > 0)
            --d->maskObject->clip->maskUsers;
        d->maskObject = nullptr;
        if (DisplayObject *m = displayOf(v); m && m != d) {
            d->maskObject = v.o;
            ++m->maskUsers;
        }
    }
    // ------------------------------------------------------------ bitmaps

    // The pixels of a BitmapData, shared with the fills that show them:
    // they live while any of them does, and count against the movie's
    // budget until then or until disposed of.
    struct Counted {
        // total is Impl::pixelBytes. release sets bytes to 0, so however often it is called the
        // bytes are returned once.
        std::shared_ptr<qint64> total;
        qint64 bytes = 0;
        void release()
        {
            *total -= bytes;
            bytes = 0;
        }
    };
    struct Pixels : as::HostData {
        // The same image is shared with the fills that show it. release empties it in place, so
        // every holder sees an empty picture.
        std::shared_ptr<QImage> image; // premultiplied; emptied by dispose
        bool transparent = true;
        std::shared_ptr<Counted> counted;
        void release()
        {
            if (image)
                *image = QImage();
            if (counted)
                counted->release();
        }
    };
    // What all pictures of the movie may take together.
    static constexpr qint64 kPixelBudget = qint64(512) << 20;
    // Shared, so a picture's deleter can still return its bytes after the Impl is gone.
    std::shared_ptr<qint64> pixelBytes = std::make_shared<qint64>(0);

    static Pixels *pixelsOf(const Value &v)
    {
        // Null for objects without pixels and for disposed ones.
        if (v.type != Value::Obj || !v.o->host)
            return nullptr;
        auto *p = dynamic_cast<Pixels *>(v.o->host.get());
        return p && p->image && !p->image->isNull() ? p : nullptr;
    }

    // Pixels for an object, the image given (kept within the player's limits:
    // 8191 a side, 16,777,215 in all, and the movie's budget).
    bool attachPixels(const ObjectPtr &o, QImage image, bool transparent)
    {
        // Worked: 8191 by 2048 is 16,775,168 pixels and is allowed, while 4096 by 4096 is
        // 16,777,216 and is refused.
        if (image.isNull() || image.width() > 8191 || image.height() > 8191 || qint64(image.width()) * image.height() > 16777215)
            return false;
        const qint64 bytes = qint64(image.width()) * image.height() * 4;
        // At 4 bytes a pixel a 4000 by 4000 picture takes 64,000,000 bytes, so eight fit within
        // the 536,870,912-byte budget and a ninth is refused.
        if (*pixelBytes + bytes > kPixelBudget)
            return false;
        if (image.format() != QImage::Format_ARGB32_Premultiplied)
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return false;
        auto p = std::make_shared<Pixels>();
        p->counted = std::make_shared<Counted>(Counted{pixelBytes, bytes});
        // The deleter returns the bytes when the last holder lets go; if dispose returned them
        // already, bytes is 0 by then.
        p->image = std::shared_ptr<QImage>(new QImage(std::move(image)), [counted = p->counted](QImage *img) {
            counted->release();
            delete img;
        });
        p->transparent = transparent;
        *pixelBytes += bytes;
        o->host = p;
        return true;
    }

    Value newBitmapData(QImage image, bool transparent = true)
    {
        // The object comes back even when the pixels are refused, and then it is empty.
        ObjectPtr o = in.newObject(QStringLiteral("BitmapData"));
        o->proto = bitmapDataProto;
        attachPixels(o, std::move(image), transparent);
        return Value(o);
    }

    const QImage *symbolImage(const Value &v) const
    {
        // The picture of the library symbol linked to v's class, or null when that symbol is not a
        // bitmap.
        if (v.type != Value::Obj)
            return nullptr;
        const Value id = v.o->props.value(QStringLiteral("$symbol"));
        if (id.type != Value::Number)
            return nullptr;
        const Character *ch = player.movie().character(uint16_t(id.n));
        return ch && ch->kind == CharKind::Bitmap ? &static_cast<const BitmapChar *>(ch)->image : nullptr;
    }

    static QColor argbColour(double v, bool transparent)
    {
        // With transparent, the top byte is the alpha, so 0x80FF0000 gives red at alpha 128;
        // without it, the alpha is 255.
        const uint32_t c = uint32_t(toInt32(v));
        return QColor(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF), transparent ? int(c >> 24) : 255);
    }

    // A Bitmap shows its pixels as a picture-filled rectangle of its own.
    void showPixels(const ObjectPtr &bitmap)
    {
        // Rebuilds the clip's drawing on every call; a Bitmap without pixels is left with an empty
        // drawing.
        Clip *c = bitmap->clip ? bitmap->clip->asClip() : nullptr;
        if (!c)
            return;
        c->drawing = std::make_shared<Drawing>();
        const Pixels *px = pixelsOf(bitmap->props.value(QStringLiteral("$bitmapData")));
        if (!px)
            return;
        FillStyle f;
        // Smoothing chooses the smooth picture fill over the hard-edged one.
        f.type = in.toBool(bitmap->props.value(QStringLiteral("$smoothing"))) ? FillStyle::BitmapClip : FillStyle::BitmapClipHard;
        f.image = px->image;
        // One picture pixel covers 20 twips, one stage pixel.
        f.matrix = QTransform::fromScale(20, 20);
        QPainterPath area;
        area.addRect(QRectF(0, 0, px->image->width() * 20.0, px->image->height() * 20.0));
        c->drawing->beginFill(f);
        c->drawing->addFigure(area);
        c->drawing->endFill();
    }

    void setupBitmaps(const ObjectPtr &display)
    {
        ObjectPtr bitmapData = nativeClass(QStringLiteral("BitmapData"), nullptr, [this](as::Interpreter &, const Value &self, Args &a) {
            // An object that already has pixels is left as it is.
            if (self.type != Value::Obj || self.o->host)
                return Value();
            // Transparent unless argument 2 says otherwise.
            const bool transparent = a.size() < 3 || in.toBool(a[2]);
            // A class linked to a picture of the movie starts with it.
            if (const QImage *linked = symbolImage(self)) {
                attachPixels(self.o, *linked, transparent);
                return Value();
            }
            const double w = argNum(a, 0, 0), h = argNum(a, 1, 0);
            if (!(w >= 1 && h >= 1 && w <= 8191 && h <= 8191 && w * h <= 16777215)) {
                raise("ArgumentError", QStringLiteral("Error #2015: Invalid BitmapData."));
                return Value(); // and it stays empty
            }
            QImage img(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
            // The fill colour defaults to 0xFFFFFFFF, opaque white.
            img.fill(argbColour(argNum(a, 3, double(0xFFFFFFFFu)), transparent));
            attachPixels(self.o, std::move(img), transparent);
            return Value();
        });
        bitmapDataProto = classPrototype(Value(bitmapData));
        auto getter = [this](const ObjectPtr &cls, const char *name, as::Native f) {
            classPrototype(Value(cls))->props.insert(QStringLiteral("$get:") + QLatin1String(name), Value(function(std::move(f))));
        };
        getter(bitmapData, "width", [](as::Interpreter &, const Value &self, Args &) {
            // Read live on each access, so a disposed picture reports 0.
            const Pixels *p = pixelsOf(self);
            return Value(p ? p->image->width() : 0);
        });
        getter(bitmapData, "height", [](as::Interpreter &, const Value &self, Args &) {
            const Pixels *p = pixelsOf(self);
            return Value(p ? p->image->height() : 0);
        });
        getter(bitmapData, "transparent", [](as::Interpreter &, const Value &self, Args &) {
            const Pixels *p = pixelsOf(self);
            return Value(p && p->transparent);
        });
        getter(bitmapData, "rect", [this](as::Interpreter &, const Value &self, Args &) {
            const Pixels *p = pixelsOf(self);
            return rectangle(p ? QRectF(p->image->rect()) : QRectF());
        });
        auto pixelAt = [this](const Value &self, Args &a) -> std::optional<QRgb> {
            const Pixels *p = pixelsOf(self);
            // Coordinates outside the picture, missing or NaN, give nothing.
            const double x = argNum(a, 0, -1), y = argNum(a, 1, -1);
            if (!p || !(x >= 0 && y >= 0 && x < p->image->width() && y < p->image->height()))
                return std::nullopt;
            return p->image->pixelColor(int(x), int(y)).rgba();
        };
        method(bitmapData, "getPixel", [pixelAt](as::Interpreter &, const Value &self, Args &a) {
            const auto c = pixelAt(self, a);
            // getPixel drops the alpha byte; getPixel32 keeps it.
            return Value(c ? double(*c & 0xFFFFFF) : 0.0);
        });
        method(bitmapData, "getPixel32", [pixelAt](as::Interpreter &, const Value &self, Args &a) {
            const auto c = pixelAt(self, a);
            return Value(c ? double(uint32_t(*c)) : 0.0);
        });
        auto setPixel = [this](const Value &self, Args &a, bool withAlpha) {
            Pixels *p = pixelsOf(self);
            const double x = argNum(a, 0, -1), y = argNum(a, 1, -1);
            if (!p || !(x >= 0 && y >= 0 && x < p->image->width() && y < p->image->height()))
                return Value();
            // setPixel keeps the alpha already at that pixel. setPixel32 uses the top byte as
            // alpha, except on opaque pictures, which stay at 255.
            QColor c = argbColour(argNum(a, 2, 0), withAlpha && p->transparent);
            if (!withAlpha) // the pixel's alpha stays
                c.setAlpha(p->image->pixelColor(int(x), int(y)).alpha());
            p->image->setPixelColor(int(x), int(y), c);
            return Value();
        };
        method(bitmapData, "setPixel", [setPixel](as::Interpreter &, const Value &self, Args &a) { return setPixel(self, a, false); });
        method(bitmapData, "setPixel32", [setPixel](as::Interpreter &, const Value &self, Args &a) { return setPixel(self, a, true); });
        method(bitmapData, "fillRect", [this](as::Interpreter &, const Value &self, Args &a) {
            Pixels *p = pixelsOf(self);
            if (!p || arg(a, 0).type != Value::Obj)
                return Value();
            // Source mode replaces pixels, alpha included, inside the part of the rectangle that
            // lies on the picture.
            QPainter painter(p->image.get());
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(rectFrom(a[0]).intersected(QRectF(p->image->rect())), argbColour(argNum(a, 1, 0), p->transparent));
            return Value();
        });
        // draw(source, matrix, colorTransform, blendMode, clipRect, smoothing)
        method(bitmapData, "draw", [this](as::Interpreter &, const Value &self, Args &a) {
            Pixels *p = pixelsOf(self);
            const Value source = arg(a, 0);
            if (!p || source.type != Value::Obj)
                return Value();
            // The matrix is in pixels.
            const QTransform m = matrixFrom(arg(a, 1));
            const ColorTransform cx = arg(a, 2).type == Value::Obj ? colourTransformFrom(a[2]) : ColorTransform();
            QPainter painter(p->image.get());
            if (arg(a, 4).type == Value::Obj)
                painter.setClipRect(rectFrom(a[4]));
            if (const Pixels *src = pixelsOf(source)) {
                // Copied apart first: a picture may be drawn into itself.
                const QImage copy = src->image->copy();
                painter.setTransform(m);
                painter.setRenderHint(QPainter::SmoothPixmapTransform, in.toBool(arg(a, 5)));
                painter.drawImage(QPointF(0, 0), copy);
            } else if (DisplayObject *d = displayOf(source)) {
                // A display object is rendered from twips to pixels (0.05) and then through the
                // matrix; the colour transform is used on this path only.
                player.renderObject(d, painter, QTransform::fromScale(0.05, 0.05) * m, cx, Quality::High);
            }
            painter.end();
            if (!p->transparent)
                flatten(*p->image);
            return Value();
        });
        // copyPixels(source, sourceRect, destPoint, alphaBitmapData, alphaPoint, mergeAlpha)
        method(bitmapData, "copyPixels", [this](as::Interpreter &, const Value &self, Args &a) {
            Pixels *p = pixelsOf(self);
            const Pixels *src = pixelsOf(arg(a, 0));
            if (!p || !src || arg(a, 1).type != Value::Obj || arg(a, 2).type != Value::Obj)
                return Value();
            // The source rectangle is clipped to a large finite box first, so toAlignedRect never
            // sees huge values, and then to the source picture.
            const QRect from = rectFrom(a[1]).intersected(QRectF(-1e7, -1e7, 2e7, 2e7)).toAlignedRect().intersected(src->image->rect());
            const QPointF to = pointFrom(a[2]);
            if (from.isEmpty() || !std::isfinite(to.x()) || !std::isfinite(to.y()))
                return Value();
            const QImage part = src->image->copy(from);
            QPainter painter(p->image.get());
            // With mergeAlpha the part is blended over the existing pixels; otherwise it replaces
            // them.
            painter.setCompositionMode(in.toBool(arg(a, 5)) ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
            // The destination is rounded down after clamping to ±1,000,000.
            painter.drawImage(QPointF(std::floor(std::clamp(to.x(), -1e6, 1e6)), std::floor(std::clamp(to.y(), -1e6, 1e6))), part);
            painter.end();
            if (!p->transparent)
                flatten(*p->image);
            return Value();
        });
        method(bitmapData, "clone", [this](as::Interpreter &, const Value &self, Args &) {
            const Pixels *p = pixelsOf(self);
            // A copy of the pixels in a new BitmapData; a picture without pixels gives null.
            return p ? newBitmapData(p->image->copy(), p->transparent) : Value::null();
        });
        method(bitmapData, "dispose", [](as::Interpreter &, const Value &self, Args &) {
            // Empties the picture and returns its bytes to the budget.
            if (self.type == Value::Obj && self.o->host)
                if (auto *p = dynamic_cast<Pixels *>(self.o->host.get()))
                    p->release();
            return Value();
        });
        method(bitmapData, "colorTransform", [this](as::Interpreter &, const Value &self, Args &a) {
            Pixels *p = pixelsOf(self);
            if (!p || arg(a, 0).type != Value::Obj || arg(a, 1).type != Value::Obj)
                return Value();
            const QRect area = rectFrom(a[0]).intersected(QRectF(-1e7, -1e7, 2e7, 2e7)).toAlignedRect().intersected(p->image->rect());
            const ColorTransform cx = colourTransformFrom(a[1]);
            // On opaque pictures the alpha is left alone.
            if (!p->transparent) {
                ColorTransform opaque = cx;
                opaque.am = 1;
                opaque.aa = 0;
                recolour(*p->image, area, opaque);
            } else {
                recolour(*p->image, area, cx);
            }
            return Value();
        });
        // The pixels shift; what they leave keeps its old colours.
        method(bitmapData, "scroll", [this](as::Interpreter &, const Value &self, Args &a) {
            Pixels *p = pixelsOf(self);
            const double dx = argNum(a, 0, 0), dy = argNum(a, 1, 0);
            // A shift of the full width or height, or more, does nothing; fractions are truncated.
            if (!p || std::fabs(dx) >= p->image->width() || std::fabs(dy) >= p->image->height())
                return Value();
            const QImage copy = p->image->copy();
            QPainter painter(p->image.get());
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QPointF(std::trunc(dx), std::trunc(dy)), copy);
            return Value();
        });
        // applyFilter(source, sourceRect, destPoint, filter)
        method(bitmapData, "applyFilter", [this](as::Interpreter &, const Value &self, Args &a) {
            Pixels *p = pixelsOf(self);
            const Pixels *src = pixelsOf(arg(a, 0));
            if (!p || !src || arg(a, 1).type != Value::Obj || arg(a, 3).type != Value::Obj)
                return Value();
            const QRect from = rectFrom(a[1]).intersected(QRectF(-1e7, -1e7, 2e7, 2e7)).toAlignedRect().intersected(src->image->rect());
            // destPoint may be omitted, and then means the origin.
            const QPointF to = arg(a, 2).type == Value::Obj ? pointFrom(a[2]) : QPointF();
            if (from.isEmpty() || !std::isfinite(to.x()) || !std::isfinite(to.y()))
                return Value();
            QImage part = src->image->copy(from);
            // The single filter is wrapped in a one-element array so that filtersFrom reads it.
            filterPicture(part, filtersFrom(Value(in.newArray({a[3]}))));
            QPainter painter(p->image.get());
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QPointF(std::floor(std::clamp(to.x(), -1e6, 1e6)), std::floor(std::clamp(to.y(), -1e6, 1e6))), part);
            painter.end();
            if (!p->transparent)
                flatten(*p->image);
            return Value();
        });
        // hitTest(firstPoint, firstAlphaThreshold, second, secondPoint,
        // secondAlphaThreshold): whether pixels at least that opaque meet a
        // point, a rectangle or another picture (or Bitmap's picture).
        method(bitmapData, "hitTest", [this](as::Interpreter &, const Value &self, Args &a) {
            const Pixels *p = pixelsOf(self);
            if (!p || arg(a, 0).type != Value::Obj || arg(a, 2).type != Value::Obj)
                return Value(false);
            const QPointF origin = pointFrom(a[0]);
            // The threshold is clamped to 0–255, default 1.
            const int threshold = int(std::clamp(argNum(a, 1, 1), 0.0, 255.0));
            const QImage &img = *p->image;
            const QRect own = img.rect().translated(int(std::floor(std::clamp(origin.x(), -1e7, 1e7))),
                                                    int(std::floor(std::clamp(origin.y(), -1e7, 1e7))));
            auto solid = [&](const QImage &im, int x, int y, int limit) {
                // The alpha must reach the threshold and at least 1, so fully transparent pixels
                // never count.
                return x >= 0 && y >= 0 && x < im.width() && y < im.height() && qAlpha(im.pixel(x, y)) >= std::max(limit, 1);
            };
            const Value second = a[2];
            // The second argument may be a BitmapData, a Bitmap (through $bitmapData), a rectangle
            // (anything with a width) or a point.
            const Pixels *other = pixelsOf(second);
            if (!other)
                other = pixelsOf(second.o->props.value(QStringLiteral("$bitmapData")));
            if (other) {
                const QPointF at = arg(a, 3).type == Value::Obj ? pointFrom(a[3]) : QPointF();
                const QRect theirs = other->image->rect().translated(int(std::floor(std::clamp(at.x(), -1e7, 1e7))),
                                                                     int(std::floor(std::clamp(at.y(), -1e7, 1e7))));
                const QRect both = own.intersected(theirs);
                const int limit = int(std::clamp(argNum(a, 4, 1), 0.0, 255.0));
                for (int y = both.top(); y <= both.bottom(); ++y)
                    for (int x = both.left(); x <= both.right(); ++x)
                        if (solid(img, x - own.x(), y - own.y(), threshold) && solid(*other->image, x - theirs.x(), y - theirs.y(), limit))
                            return Value(true);
                return Value(false);
            }
            if (second.o->props.contains(QStringLiteral("width"))) {
                // Any opaque enough pixel of this picture inside the rectangle is a hit.
                const QRect area = rectFrom(second).intersected(QRectF(-1e7, -1e7, 2e7, 2e7)).toAlignedRect().intersected(own);
                for (int y = area.top(); y <= area.bottom(); ++y)
                    for (int x = area.left(); x <= area.right(); ++x)
                        if (solid(img, x - own.x(), y - own.y(), threshold))
                            return Value(true);
                return Value(false);
            }
            // A point is tested against the single pixel under it.
            const QPointF pt = pointFrom(second) - QPointF(own.topLeft());
            return Value(solid(img, int(std::floor(std::clamp(pt.x(), -1e7, 1e7))), int(std::floor(std::clamp(pt.y(), -1e7, 1e7))), threshold));
        });
        // noise(seed, low, high, channels, grayScale): random levels per pixel.
        method(bitmapData, "noise", [this](as::Interpreter &, const Value &self, Args &a) {
            Pixels *p = pixelsOf(self);
            if (!p)
                return Value();
            // The same seed always gives the same noise; seed 0 starts the generator at 1.
            uint32_t state = uint32_t(toInt32(argNum(a, 0, 0))) * 2654435761u + 1;
            auto next = [&state] {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                return state;
            };
            const int low = int(std::clamp(argNum(a, 1, 0), 0.0, 255.0)), high = int(std::clamp(argNum(a, 2, 255), 0.0, 255.0));
            const int channels = toInt32(argNum(a, 3, 7)) & 15;
            const bool grey = in.toBool(arg(a, 4));
            // With low 10 and high 5 the span is 1, so every level is 10.
            const int span = std::max(0, high - low) + 1;
            QImage &img = *p->image;
            for (int y = 0; y < img.height(); ++y) {
                auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x) {
                    auto level = [&] { return low + int(next() % uint32_t(span)); };
                    int r = 0, g = 0, b = 0, al = 255;
                    if (grey) {
                        r = g = b = level();
                    } else {
                        r = channels & 1 ? level() : 0;
                        g = channels & 2 ? level() : 0;
                        b = channels & 4 ? level() : 0;
                    }
                    // Alpha gets noise only when channel bit 8 is set and the picture is
                    // transparent.
                    if (channels & 8 && p->transparent)
                        al = level();
                    row[x] = qPremultiply(qRgba(r, g, b, al));
                }
            }
            return Value();
        });
        // floodFill(x, y, color): the area of the first pixel's colour.
        method(bitmapData, "floodFill", [this](as::Interpreter &, const Value &self, Args &a) {
            Pixels *p = pixelsOf(self);
            const double x0 = argNum(a, 0, -1), y0 = argNum(a, 1, -1);
            if (!p || !(x0 >= 0 && y0 >= 0 && x0 < p->image->width() && y0 < p->image->height()))
                return Value();
            QImage &img = *p->image;
            // Colours are compared as stored, premultiplied, and the new colour is premultiplied
            // the same way.
            const QRgb from = img.pixel(int(x0), int(y0));
            const QRgb to = qPremultiply(argbColour(argNum(a, 2, 0), p->transparent).rgba());
            if (from == to)
                return Value();
            // Row by row: each run filled whole, the runs above and below it
            // waiting as one seed each.
            auto at = [&img](int x, int y) -> QRgb & { return reinterpret_cast<QRgb *>(img.scanLine(y))[x]; };
            std::vector<QPoint> todo{QPoint(int(x0), int(y0))};
            while (!todo.empty()) {
                const QPoint q = todo.back();
                todo.pop_back();
                if (at(q.x(), q.y()) != from)
                    continue;
                int left = q.x(), right = q.x();
                while (left > 0 && at(left - 1, q.y()) == from)
                    --left;
                while (right + 1 < img.width() && at(right + 1, q.y()) == from)
                    ++right;
                for (int x = left; x <= right; ++x)
                    at(x, q.y()) = to;
                // Only the first pixel of each matching run in the rows above and below is queued.
                for (const int y : {q.y() - 1, q.y() + 1}) {
                    if (y < 0 || y >= img.height())
                        continue;
                    for (int x = left; x <= right; ++x)
                        if (at(x, y) == from && (x == left || at(x - 1, y) != from))
                            todo.emplace_back(x, y);
                }
            }
            return Value();
        });
        // getColorBoundsRect(mask, color, findColor): the bounds of the
        // pixels whose masked colour is (or with false, is not) the one given.
        method(bitmapData, "getColorBoundsRect", [this](as::Interpreter &, const Value &self, Args &a) {
            const Pixels *p = pixelsOf(self);
            if (!p)
                return rectangle(QRectF());
            const uint32_t mask = uint32_t(toInt32(argNum(a, 0, 0))), colour = uint32_t(toInt32(argNum(a, 1, 0)));
            const bool find = a.size() < 3 || in.toBool(a[2]);
            int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
            for (int y = 0; y < p->image->height(); ++y)
                for (int x = 0; x < p->image->width(); ++x) {
                    const uint32_t px = p->image->pixelColor(x, y).rgba();
                    if (((px & mask) == (colour & mask)) == find) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
                }
            return rectangle(right < 0 ? QRectF() : QRectF(left, top, right - left + 1, bottom - top + 1));
        });
        for (const char *n : {"lock", "unlock"})
            method(bitmapData, n, [](as::Interpreter &, const Value &, Args &) { return Value(); });

        ObjectPtr bitmap = nativeClass(QStringLiteral("Bitmap"), display, [this](as::Interpreter &, const Value &self, Args &a) {
            if (self.type != Value::Obj || self.o->clip)
                return Value();
            newClip(self.o);
            Value data = arg(a, 0);
            // A picture of the movie linked to this class, or to the data's.
            if (!pixelsOf(data)) {
                const QImage *linked = symbolImage(self);
                if (!linked)
                    linked = symbolImage(data);
                data = linked ? newBitmapData(*linked) : Value::null();
            }
            self.o->props.insert(QStringLiteral("$bitmapData"), data);
            self.o->props.insert(QStringLiteral("$smoothing"), Value(in.toBool(arg(a, 2))));
            showPixels(self.o);
            return Value();
        });
        bitmapProto = classPrototype(Value(bitmap));
        auto accessor = [this](const ObjectPtr &cls, const char *name, const char *key) {
            const QString k = QLatin1String(key);
            classPrototype(Value(cls))->props.insert(QStringLiteral("$get:") + QLatin1String(name), Value(function([k](as::Interpreter &, const Value &self, Args &) {
                return self.type == Value::Obj ? self.o->props.value(k) : Value();
            })));
            classPrototype(Value(cls))->props.insert(QStringLiteral("$set:") + QLatin1String(name), Value(function([this, k](as::Interpreter &, const Value &self, Args &a) {
                if (self.type == Value::Obj) {
                    self.o->props.insert(k, arg(a, 0));
                    showPixels(self.o);
                }
                return Value();
            })));
        };
        accessor(bitmap, "bitmapData", "$bitmapData");
        accessor(bitmap, "smoothing", "$smoothing");
    }

    static void recolour(QImage &img, const QRect &area, const ColorTransform &cx)
    {
        auto ch = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb px = qUnpremultiply(row[x]);
                row[x] = qPremultiply(qRgba(ch(qRed(px) * cx.rm + cx.ra), ch(qGreen(px) * cx.gm + cx.ga), ch(qBlue(px) * cx.bm + cx.ba),
                                            ch(qAlpha(px) * cx.am + cx.aa)));
            }
        }
    }

    // An opaque picture stays opaque whatever is drawn into it.
    static void flatten(QImage &img)
    {
        for (int y = 0; y < img.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(row[x]) != 255)
                    row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), 255);
        }
    }
    // ------------------------------------------------------------- loader

    // Files a Loader asked for, read at the start of the next frame as the
    // player reads them after the call returns.
    struct PendingLoad {
        ObjectPtr loader; // kept while its file is on the way, as the player keeps it
        QString url;
        bool data = false; // a URLLoader's text rather than a Loader's picture
    };
    std::vector<PendingLoad> pendingLoads;
    static constexpr qint64 kMaxLoadBytes = qint64(64) << 20;

    // The file a local address names, only inside the movie's folder; an
    // empty string and the reason when it is refused.
    QString localFile(const QString &url, QString *refused) const
    {
        const QString folder = player.movie().folder;
        QString path = url.trimmed();
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const qsizetype query = path.indexOf(QLatin1Char('?'));
        if (query >= 0)
            path.truncate(query);
        const QUrl u(path);
        const QString scheme = u.scheme().toLower();
        if (scheme == QLatin1String("file")) {
            path = u.toLocalFile();
        } else if (scheme.size() > 1) {
            *refused = QStringLiteral("only local files beside the movie are loaded");
            return {};
        } else {
            path = QUrl::fromPercentEncoding(path.toUtf8());
        }
        if (folder.isEmpty()) {
            *refused = QStringLiteral("the movie has no folder to load from");
            return {};
        }
        const QString root = QFileInfo(folder).canonicalFilePath();
        const QFileInfo target(QDir(folder), path);
        const QString canonical = target.canonicalFilePath();
        if (root.isEmpty() || canonical.isEmpty()) {
            // Not there: reported as missing, if it would be inside.
            const QString clean = QDir::cleanPath(target.absoluteFilePath());
            if (!clean.startsWith(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/'))) {
                *refused = QStringLiteral("the file lies outside the movie's folder");
                return {};
            }
            return clean;
        }
        if (!canonical.startsWith(root + QLatin1Char('/'))) {
            *refused = QStringLiteral("the file lies outside the movie's folder");
            return {};
        }
        return canonical;
    }

    // -------------------------------------------------------- buttons

    // SimpleButton: a clip showing one of its state objects, chosen by
    // where the pointer is and whether it is pressed.
    std::vector<std::weak_ptr<Object>> simpleButtons;

    void showButtonState(const ObjectPtr &button, const char *state)
    {
        Clip *c = button->clip ? button->clip->asClip() : nullptr;
        if (!c)
            return;
        const Value shown = button->props.value(QStringLiteral("$shown"));
        const Value want = button->props.value(QLatin1String(state));
        if (shown.type == Value::Obj && want.type == Value::Obj && shown.o == want.o && want.o->clip && want.o->clip->parent == c)
            return;
        if (DisplayObject *old = displayOf(shown); old && old->parent == c)
            removeChild(c, old);
        button->props.insert(QStringLiteral("$shown"), want);
        if (DisplayObject *d = displayOf(want))
            addChild(c, d);
    }

    void updateButtons(QPointF twips, bool pressed)
    {
        std::erase_if(simpleButtons, [](const std::weak_ptr<Object> &w) { return !w.lock() || !w.lock()->clip; });
        const std::vector<std::weak_ptr<Object>> now = simpleButtons;
        for (const auto &weak : now) {
            const ObjectPtr b = weak.lock();
            if (!b || !b->clip || !onStage(b->clip))
                continue;
            const Value enabled = b->props.value(QStringLiteral("enabled"));
            bool over = false;
            if (enabled.type == Value::Undefined || in.toBool(enabled)) {
                const QTransform world = b->clip->worldTransform();
                DisplayObject *hit = displayOf(b->props.value(QStringLiteral("$hit")));
                over = hit ? player.hitsContent(hit, hit->matrix * world, twips) : player.hitsContent(b->clip, world, twips);
            }
            showButtonState(b, over ? (pressed ? "$down" : "$over") : "$up");
        }
    }

    void setupButtons(const ObjectPtr &interactive)
    {
        ObjectPtr button = nativeClass(QStringLiteral("SimpleButton"), interactive, [this](as::Interpreter &, const Value &self, std::vector<Value> &a) {
            if (self.type != Value::Obj)
                return Value();
            if (!self.o->clip)
                newClip(self.o);
            const char *states[] = {"$up", "$over", "$down", "$hit"};
            for (size_t i = 0; i < 4; ++i)
                self.o->props.insert(QLatin1String(states[i]), displayOf(arg(a, i)) ? a[i] : Value::null());
            if (simpleButtons.size() < 4096)
                simpleButtons.push_back(self.o);
            showButtonState(self.o, "$up");
            return Value();
        });
        const std::pair<const char *, const char *> states[] = {
            {"upState", "$up"}, {"overState", "$over"}, {"downState", "$down"}, {"hitTestState", "$hit"}};
        for (const auto &[name, key] : states) {
            const QString k = QLatin1String(key);
            classPrototype(Value(button))->props.insert(QStringLiteral("$get:") + QLatin1String(name), Value(function([k](as::Interpreter &, const Value &self, std::vector<Value> &) {
                return self.type == Value::Obj ? self.o->props.value(k) : Value();
            })));
            classPrototype(Value(button))->props.insert(QStringLiteral("$set:") + QLatin1String(name), Value(function([this, k](as::Interpreter &, const Value &self, std::vector<Value> &a) {
                if (self.type == Value::Obj) {
                    const bool showing = self.o->props.value(QStringLiteral("$shown")).o == self.o->props.value(k).o;
                    if (showing)
                        if (DisplayObject *old = displayOf(self.o->props.value(k)); old && old->parent == displayOf(self))
                            removeChild(displayOf(self)->asClip(), old);
                    self.o->props.insert(k, displayOf(arg(a, 0)) ? a[0] : Value::null());
                    if (showing || k == QLatin1String("$up"))
                        showButtonState(self.o, k == QLatin1String("$hit") ? "$up" : qPrintable(k));
                }
                return Value();
            })));
        }
    }

    void setupLoader(const ObjectPtr &dispatcher, const ObjectPtr &container, const ObjectPtr &event)
    {
        nativeClass(QStringLiteral("URLRequest"), nullptr, [this](as::Interpreter &, const Value &self, Args &a) {
            if (self.type == Value::Obj)
                self.o->props.insert(QStringLiteral("url"), arg(a, 0).type == Value::Undefined ? Value::null() : Value(str(a[0])));
            return Value();
        });
        ObjectPtr info = nativeClass(QStringLiteral("LoaderInfo"), dispatcher, nullptr);
        (void)info;
        ObjectPtr loader = nativeClass(QStringLiteral("Loader"), container, [this](as::Interpreter &, const Value &self, Args &) {
            if (self.type != Value::Obj || self.o->clip)
                return Value();
            newClip(self.o);
            ObjectPtr li = in.newObject(QStringLiteral("LoaderInfo"));
            li->proto = classPrototype(global->props.value(QStringLiteral("LoaderInfo")));
            li->props.insert(QStringLiteral("loader"), self);
            li->props.insert(QStringLiteral("content"), Value::null());
            self.o->props.insert(QStringLiteral("contentLoaderInfo"), Value(li));
            self.o->props.insert(QStringLiteral("content"), Value::null());
            return Value();
        });
        method(loader, "load", [this](as::Interpreter &, const Value &self, Args &a) {
            if (self.type != Value::Obj || !displayOf(self) || pendingLoads.size() >= 64)
                return Value();
            const Value request = arg(a, 0);
            const QString url = request.type == Value::Obj ? str(getProperty(request, QStringLiteral("url"))) : str(request);
            pendingLoads.push_back({self.o, url.left(4096)});
            return Value();
        });
        method(loader, "unload", [this](as::Interpreter &, const Value &self, Args &) {
            if (Clip *c = displayOf(self) ? displayOf(self)->asClip() : nullptr) {
                std::vector<DisplayObject *> kids;
                for (auto &[depth, child] : c->children)
                    kids.push_back(child.get());
                for (DisplayObject *k : kids)
                    removeChild(c, k);
                self.o->props.insert(QStringLiteral("content"), Value::null());
            }
            return Value();
        });
        ObjectPtr urlLoader = nativeClass(QStringLiteral("URLLoader"), dispatcher, [this](as::Interpreter &, const Value &self, Args &a) {
            if (self.type != Value::Obj)
                return Value();
            self.o->props.insert(QStringLiteral("dataFormat"), Value(QStringLiteral("text")));
            self.o->props.insert(QStringLiteral("data"), Value());
            if (arg(a, 0).type == Value::Obj) {
                std::vector<Value> request{a[0]};
                in.call(getProperty(self, QStringLiteral("load")), self, request);
            }
            return Value();
        });
        method(urlLoader, "load", [this](as::Interpreter &, const Value &self, Args &a) {
            if (self.type != Value::Obj || pendingLoads.size() >= 64)
                return Value();
            const Value request = arg(a, 0);
            const QString url = request.type == Value::Obj ? str(getProperty(request, QStringLiteral("url"))) : str(request);
            pendingLoads.push_back({self.o, url.left(4096), true});
            return Value();
        });
        ObjectPtr format = nativeClass(QStringLiteral("URLLoaderDataFormat"), nullptr, nullptr);
        for (const char *f : {"TEXT", "VARIABLES", "BINARY"})
            format->props.insert(QLatin1String(f), Value(QString::fromLatin1(f).toLower()));
        ObjectPtr progress = nativeClass(QStringLiteral("ProgressEvent"), event, nullptr);
        progress->props.insert(QStringLiteral("PROGRESS"), Value(QStringLiteral("progress")));
        ObjectPtr io = nativeClass(QStringLiteral("IOErrorEvent"), event, nullptr);
        io->props.insert(QStringLiteral("IO_ERROR"), Value(QStringLiteral("ioError")));
        ObjectPtr security = nativeClass(QStringLiteral("SecurityErrorEvent"), event, nullptr);
        security->props.insert(QStringLiteral("SECURITY_ERROR"), Value(QStringLiteral("securityError")));
    }

    struct LoadedMovie {
        std::weak_ptr<Object> content; // the Bitmap showing it
        std::unique_ptr<Player> player;
        std::shared_ptr<QImage> image;
        QTransform view;
    };
    std::vector<LoadedMovie> loadedMovies;
    // Movies loading movies: only so deep, whatever they ask.
    static inline thread_local int loadNesting = 0;
    struct Nested {
        Nested() { ++loadNesting; }
        ~Nested() { --loadNesting; }
    };

    Value startLoadedMovie(const QByteArray &bytes, const QString &folder)
    {
        if (loadNesting >= 2 || loadedMovies.size() >= 8)
            return {};
        QString error;
        const auto movie = Movie::load(bytes, &error);
        if (!movie)
            return {};
        const QRectF frame = movie->frameRect();
        const QSize px(int(std::ceil(frame.width() / 20)), int(std::ceil(frame.height() / 20)));
        if (px.width() < 1 || px.height() < 1 || px.width() > 8191 || px.height() > 8191 || qint64(px.width()) * px.height() > 16777215)
            return {};
        movie->folder = folder;
        QImage picture(px, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        const Value data = newBitmapData(std::move(picture));
        if (!pixelsOf(data))
            return {};
        LoadedMovie lm;
        {
            Nested nested;
            lm.player = std::make_unique<Player>(movie);
        }
        lm.player->drawFromPool = false;
        lm.image = pixelsOf(data)->image;
        lm.view = QTransform::fromTranslate(-frame.x(), -frame.y()) * QTransform::fromScale(0.05, 0.05);
        drawLoadedMovie(lm);
        loadedMovies.push_back(std::move(lm));
        return data;
    }

    static void drawLoadedMovie(LoadedMovie &lm)
    {
        if (lm.image->isNull())
            return;
        lm.image->fill(Qt::transparent);
        QPainter painter(lm.image.get());
        lm.player->render(painter, lm.view, Quality::High, false);
    }

    // Loaded movies move on a frame with the one that loaded them.
    void advanceLoadedMovies()
    {
        std::erase_if(loadedMovies, [](const LoadedMovie &lm) {
            const ObjectPtr content = lm.content.lock();
            return !content || !content->clip || lm.image->isNull();
        });
        for (LoadedMovie &lm : loadedMovies) {
            Nested nested;
            lm.player->tick();
            lm.player->takeTraces();
            drawLoadedMovie(lm);
        }
    }

    void fire(const ObjectPtr &target, const QString &type, const QString &text = QString())
    {
        ObjectPtr e = in.newObject(QStringLiteral("Event"));
        if (const ObjectPtr p = classPrototype(global->props.value(QStringLiteral("Event"))))
            e->proto = p;
        e->props.insert(QStringLiteral("type"), Value(type));
        e->props.insert(QStringLiteral("target"), Value(target));
        if (!text.isEmpty())
            e->props.insert(QStringLiteral("text"), Value(text));
        dispatch(target, type, e);
    }

    // A URLLoader's file: its text as data, or with the "variables" format
    // its name=value pairs.
    void finishDataLoad(const PendingLoad &load)
    {
        const ObjectPtr &loader = load.loader;
        if (!loader)
            return;
        QString refused;
        const QString path = localFile(load.url, &refused);
        if (path.isEmpty()) {
            fire(loader, QStringLiteral("securityError"), QStringLiteral("Error #2148: cannot load %1: %2.").arg(load.url, refused));
            return;
        }
        QFile file(path);
        if (!QFileInfo(path).isFile() || file.size() > kMaxLoadBytes || !file.open(QIODevice::ReadOnly)) {
            fire(loader, QStringLiteral("ioError"), QStringLiteral("Error #2032: Stream Error. URL: %1").arg(load.url));
            return;
        }
        const QByteArray bytes = file.read(kMaxLoadBytes);
        const QString text = QString::fromUtf8(bytes);
        Value data(text);
        if (str(loader->props.value(QStringLiteral("dataFormat"))) == QLatin1String("variables")) {
            ObjectPtr vars = in.newObject(QStringLiteral("URLVariables"));
            for (const QString &pair : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
                const QString name = QUrl::fromPercentEncoding(pair.section(QLatin1Char('='), 0, 0).toUtf8());
                const QString value = QUrl::fromPercentEncoding(pair.section(QLatin1Char('='), 1).replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8());
                setProperty(Value(vars), name.left(1024), Value(value));
            }
            data = Value(vars);
        }
        loader->props.insert(QStringLiteral("data"), data);
        loader->props.insert(QStringLiteral("bytesLoaded"), Value(double(bytes.size())));
        loader->props.insert(QStringLiteral("bytesTotal"), Value(double(bytes.size())));
        fire(loader, QStringLiteral("complete"));
    }

    void finishLoads()
    {
        std::vector<PendingLoad> now;
        now.swap(pendingLoads);
        for (const PendingLoad &load : now) {
            if (load.data) {
                finishDataLoad(load);
                continue;
            }
            const ObjectPtr &loader = load.loader;
            Clip *holder = loader && loader->clip ? loader->clip->asClip() : nullptr;
            if (!holder)
                continue;
            const Value infoValue = loader->props.value(QStringLiteral("contentLoaderInfo"));
            if (infoValue.type != Value::Obj)
                continue;
            const ObjectPtr info = infoValue.o;
            info->props.insert(QStringLiteral("url"), Value(load.url));
            QString refused;
            const QString path = localFile(load.url, &refused);
            if (path.isEmpty()) {
                fire(info, QStringLiteral("securityError"),
                     QStringLiteral("Error #2148: cannot load %1: %2.").arg(load.url, refused));
                continue;
            }
            QFile file(path);
            if (!QFileInfo(path).isFile() || file.size() > kMaxLoadBytes || !file.open(QIODevice::ReadOnly)) {
                fire(info, QStringLiteral("ioError"), QStringLiteral("Error #2035: URL Not Found. URL: %1").arg(load.url));
                continue;
            }
            const QByteArray bytes = file.read(kMaxLoadBytes);
            QBuffer buffer;
            buffer.setData(bytes);
            QImageReader reader(&buffer);
            const QSize size = reader.size();
            QImage image;
            if (size.isValid() && size.width() <= 8191 && size.height() <= 8191 && qint64(size.width()) * size.height() <= 16777215)
                image = reader.read();
            Value data = image.isNull() ? Value() : newBitmapData(image);
            if (!pixelsOf(data)) {
                // A movie plays on its own, its frames drawn into a picture
                // of its stage that the loader shows.
                data = Value();
                if (bytes.startsWith("FWS") || bytes.startsWith("CWS") || bytes.startsWith("ZWS"))
                    data = startLoadedMovie(bytes, QFileInfo(path).absolutePath());
            }
            if (!pixelsOf(data)) {
                fire(info, QStringLiteral("ioError"), QStringLiteral("Error #2124: Loaded file is an unknown type. URL: %1").arg(load.url));
                continue;
            }
            Args args{data};
            const Value content = make("Bitmap", args);
            if (!loadedMovies.empty() && !loadedMovies.back().content.lock() && loadedMovies.back().image == pixelsOf(data)->image
                && content.type == Value::Obj)
                loadedMovies.back().content = content.o;
            if (DisplayObject *shown = displayOf(content))
                addChild(holder, shown);
            loader->props.insert(QStringLiteral("content"), content);
            info->props.insert(QStringLiteral("content"), content);
            const QImage &img = *pixelsOf(data)->image;
            info->props.insert(QStringLiteral("width"), Value(img.width()));
            info->props.insert(QStringLiteral("height"), Value(img.height()));
            info->props.insert(QStringLiteral("bytesLoaded"), Value(double(bytes.size())));
            info->props.insert(QStringLiteral("bytesTotal"), Value(double(bytes.size())));
            fire(info, QStringLiteral("init"));
            fire(info, QStringLiteral("complete"));
        }
    }

    // Gradient fills: type, colours, alphas and ratios as arrays, the
    // matrix (pixels) placing the 1638.4 pixel gradient square, spread,
    // interpolation and focal point.
    std::optional<FillStyle> gradientFrom(std::vector<Value> &a)
    {
        if (a.size() < 4)
            return std::nullopt;
        FillStyle f;
        f.type = str(a[0]) == QLatin1String("radial") ? FillStyle::Radial : FillStyle::Linear;
        auto element = [this](const Value &array, int i) {
            return array.type == Value::Obj ? getProperty(array, QString::number(i)) : Value();
        };
        const int n = a[1].type == Value::Obj ? std::clamp(int(num(getProperty(a[1], QStringLiteral("length")))), 0, 15) : 0;
        double last = 0;
        for (int i = 0; i < n; ++i) {
            const double rgb = num(element(a[1], i)), alpha = num(element(a[2], i));
            double ratio = num(element(a[3], i));
            ratio = std::isfinite(ratio) ? std::clamp(ratio, last, 255.0) : last;
            last = ratio;
            const uint32_t v = uint32_t(toInt32(rgb));
            const double al = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
            f.stops.append({ratio / 255.0, QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF), int(std::lround(al * 255)))});
        }
        if (f.stops.isEmpty())
            return std::nullopt;
        if (a.size() > 4 && a[4].type == Value::Obj) {
            const QTransform m = matrixFrom(a[4]);
            f.matrix = QTransform(m.m11(), m.m12(), m.m21(), m.m22(), m.dx() * 20, m.dy() * 20);
        }
        const QString spread = a.size() > 5 ? str(a[5]) : QString();
        f.spread = spread == QLatin1String("reflect") ? 1 : spread == QLatin1String("repeat") ? 2 : 0;
        f.interpolation = a.size() > 6 && str(a[6]) == QLatin1String("linearRGB") ? 1 : 0;
        const double focal = a.size() > 7 ? num(a[7]) : 0;
        if (f.type == FillStyle::Radial && focal != 0 && std::isfinite(focal)) {
            f.type = FillStyle::Focal;
            f.focal = std::clamp(focal, -1.0, 1.0);
        }
        return f;
    }

    // Picture fills: bitmap, matrix (pixels), repeat (true unless given), smooth.
    std::optional<FillStyle> bitmapFillFrom(std::vector<Value> &a)
    {
        const Pixels *p = pixelsOf(arg(a, 0));
        if (!p)
            return std::nullopt;
        const bool repeat = a.size() < 3 || a[2].type == Value::Undefined || in.toBool(a[2]);
        const bool smooth = in.toBool(arg(a, 3));
        FillStyle f;
        f.type = repeat ? (smooth ? FillStyle::BitmapRepeat : FillStyle::BitmapRepeatHard)
                        : (smooth ? FillStyle::BitmapClip : FillStyle::BitmapClipHard);
        f.image = p->image;
        f.matrix = matrixFrom(arg(a, 1)) * QTransform::fromScale(20, 20);
        return f;
    }

    // ---------------------------------------------------------- starting

    void start()
    {
        setupNatives();
        makeMovieInfo();
        const Movie &movie = player.movie();
        for (QByteArrayView block : movie.abcBlocks) {
            auto abc = std::make_shared<Abc>();
            if (!parseAbc(block, *abc))
                continue;
            abcs.push_back(abc);
            // Scripts run in order; each leaves its classes on the global.
            for (const ScriptInfo &s : abc->scripts) {
                ObjectPtr initial = in.newObject();
                for (const Trait &t : s.traits)
                    defineTrait(abc, t, global, {Value(global)}, nullptr, initial);
                // Script variables start with their values; classes come
                // when the script makes them.
                for (const QString &k : initial->order)
                    if (!global->props.contains(k))
                        global->props.insert(k, initial->props.value(k));
                std::vector<Value> args;
                invoke(Closure{abc, {}, nullptr}, s.init, Value(global), args);
            }
        }
        // The main timeline becomes an instance of the document class.
        for (const auto &[id, name] : movie.symbolClasses) {
            if (id != 0)
                continue;
            const Value cls = global->props.value(name.section(QLatin1Char('.'), -1));
            if (cls.type != Value::Obj)
                break;
            ObjectPtr root = player.root().object();
            root->proto = classPrototype(cls);
            root->className = str(cls.o->props.value(QStringLiteral("$class")));
            initInstance(root, cls.o);
            adoptPlaced(&player.root());
            const Value init = cls.o->props.value(QStringLiteral("$iinit"));
            std::vector<Value> none;
            in.call(init, Value(root), none);
            frameEntered(&player.root(), std::max(0, player.root().frame));
            break;
        }
    }

    void frameEntered(Clip *c, int frame)
    {
        if (!c->hasScriptObject())
            return;
        const ObjectPtr o = c->object();
        const Value scripts = o->props.value(QStringLiteral("$frameScripts"));
        if (scripts.type != Value::Obj)
            return;
        const Value script = scripts.o->props.value(QString::number(frame));
        if (script.type == Value::Obj)
            in.call(script, Value(o), {});
    }

    bool hasListener(const QString &type) const
    {
        for (const Listener &l : listeners)
            if (l.type == type)
                return true;
        return false;
    }

    // The topmost object showing something at a stage point, or null.
    DisplayObject *topmostAt(Clip *c, const QTransform &world, QPointF pt)
    {
        for (auto it = c->children.rbegin(); it != c->children.rend(); ++it) {
            DisplayObject *o = it->second.get();
            if (!o->visible || o->removed || o->clipDepth || o->maskUsers > 0)
                continue;
            const QTransform w = o->matrix * world;
            auto flag = [&](const char *k) {
                if (!o->hasScriptObject())
                    return true;
                const ObjectPtr obj = o->object();
                return !obj->props.contains(QLatin1String(k)) || in.toBool(obj->props.value(QLatin1String(k)));
            };
            // Children that take no clicks leave them to what holds them.
            if (Clip *oc = o->asClip(); oc && !flag("mouseChildren")) {
                if (player.hitsContent(o, w, pt) && flag("mouseEnabled"))
                    return o;
            } else if (Clip *oc = o->asClip()) {
                if (DisplayObject *inner = topmostAt(oc, w, pt))
                    return inner;
            } else if (player.hitsContent(o, w, pt) && flag("mouseEnabled")) {
                return o;
            }
        }
        // Under its children, what the clip drew itself.
        bool ok = false;
        const QPointF local = world.inverted(&ok).map(pt);
        if (ok && c->drawing)
            for (const auto &g : c->drawing->built().groups)
                for (const auto &path : g.fills)
                    if (path.contains(local))
                        return c;
        return nullptr;
    }

    // The event to the listeners of one object on its way.
    void dispatch(const ObjectPtr &current, const QString &type, const ObjectPtr &event)
    {
        event->props.insert(QStringLiteral("currentTarget"), Value(current));
        std::vector<Listener> now = listeners;
        for (const Listener &l : now)
            if (l.type == type && l.target.lock() == current) {
                if (event->props.contains(QStringLiteral("$stoppedNow")))
                    break;
                in.call(l.fn, Value(current), {Value(event)});
            }
    }

    void pointerEvent(const QString &type, QPointF twips)
    {
        if (type == QLatin1String("mouseDown"))
            buttonDown = true;
        else if (type == QLatin1String("mouseUp"))
            buttonDown = false;
        if (!simpleButtons.empty())
            updateButtons(twips, buttonDown);
        const bool move = type == QLatin1String("mouseMove");
        if (listeners.empty()
            || (move && !hasListener(type) && !hasListener(QStringLiteral("mouseOver")) && !hasListener(QStringLiteral("mouseOut"))
                && !hasListener(QStringLiteral("rollOver")) && !hasListener(QStringLiteral("rollOut"))))
            return;
        Clip &root = player.root();
        DisplayObject *hit = root.visible ? topmostAt(&root, root.matrix, twips) : nullptr;
        // A button's states are not targets themselves: the button is.
        for (DisplayObject *o = hit; o; o = o->parent)
            if (o->hasScriptObject() && o->object()->props.contains(QStringLiteral("$shown")))
                hit = o;
        // From the object under the pointer up through its parents; a
        // miss goes to the stage.
        std::vector<ObjectPtr> chain;
        for (DisplayObject *o = hit; o; o = o->parent)
            chain.push_back(o->object());
        if (chain.empty())
            chain.push_back(root.object());
        auto sendTo = [&](const std::vector<ObjectPtr> &to, const QString &t, bool bubbles) {
            if (to.empty() || !hasListener(t))
                return;
            ObjectPtr e = in.newObject(QStringLiteral("MouseEvent"));
            if (const ObjectPtr p = classPrototype(global->props.value(QStringLiteral("MouseEvent"))))
                e->proto = p;
            e->props.insert(QStringLiteral("bubbles"), Value(bubbles));
            e->props.insert(QStringLiteral("type"), Value(t));
            e->props.insert(QStringLiteral("target"), Value(to.front()));
            e->props.insert(QStringLiteral("stageX"), Value(twips.x() / 20));
            e->props.insert(QStringLiteral("stageY"), Value(twips.y() / 20));
            bool ok = false;
            const QPointF local = to.front()->clip ? to.front()->clip->worldTransform().inverted(&ok).map(twips) : twips;
            e->props.insert(QStringLiteral("localX"), Value((ok ? local.x() : twips.x()) / 20));
            e->props.insert(QStringLiteral("localY"), Value((ok ? local.y() : twips.y()) / 20));
            e->props.insert(QStringLiteral("buttonDown"), Value(buttonDown));
            for (const ObjectPtr &o : to) {
                dispatch(o, t, e);
                if (!bubbles || e->props.contains(QStringLiteral("$stopped")))
                    break;
            }
        };
        auto send = [&](const QString &t) { sendTo(chain, t, true); };
        if (move) {
            // Out of what it left and over what it reached: mouseOut and
            // mouseOver bubble; rollOut and rollOver go to each object
            // left or entered alone.
            const std::vector<ObjectPtr> now = hit ? chain : std::vector<ObjectPtr>();
            std::vector<ObjectPtr> before;
            for (const auto &w : hoverChain)
                if (const ObjectPtr o = w.lock())
                    before.push_back(o);
            if ((now.empty() ? nullptr : now.front()) != (before.empty() ? nullptr : before.front())) {
                auto contains = [](const std::vector<ObjectPtr> &v, const ObjectPtr &o) { return std::find(v.begin(), v.end(), o) != v.end(); };
                sendTo(before, QStringLiteral("mouseOut"), true);
                for (const ObjectPtr &o : before)
                    if (!contains(now, o))
                        sendTo({o}, QStringLiteral("rollOut"), false);
                sendTo(now, QStringLiteral("mouseOver"), true);
                for (auto it = now.rbegin(); it != now.rend(); ++it)
                    if (!contains(before, *it))
                        sendTo({*it}, QStringLiteral("rollOver"), false);
                hoverChain.assign(now.begin(), now.end());
            }
        }
        send(type);
        // A click is a press and a release on the same object (or both
        // on nothing but the stage).
        if (type == QLatin1String("mouseDown")) {
            pressed = hit ? chain.front() : nullptr;
            pressedNothing = !hit;
        } else if (type == QLatin1String("mouseUp")) {
            if (hit ? pressed.lock() == chain.front() : pressedNothing)
                send(QStringLiteral("click"));
            pressed.reset();
            pressedNothing = false;
        }
    }
    std::weak_ptr<Object> pressed;
    bool pressedNothing = false;
    bool buttonDown = false;
    std::vector<std::weak_ptr<Object>> hoverChain; // under the pointer, innermost first

    void keyEvent(const QString &type, int keyCode, int charCode)
    {
        ObjectPtr e = in.newObject(QStringLiteral("KeyboardEvent"));
        e->props.insert(QStringLiteral("type"), Value(type));
        e->props.insert(QStringLiteral("keyCode"), Value(keyCode));
        e->props.insert(QStringLiteral("charCode"), Value(charCode));
        std::vector<Listener> now = listeners;
        for (const Listener &l : now)
            if (l.type == type)
                if (const ObjectPtr t = l.target.lock()) {
                    e->props.insert(QStringLiteral("target"), Value(t));
                    e->props.insert(QStringLiteral("currentTarget"), Value(t));
                    in.call(l.fn, Value(t), {Value(e)});
                }
    }

    // The movie's own LoaderInfo: all of it is there from the start, so
    // its progress, init and complete come with the first frame.
    ObjectPtr movieInfo;
    bool movieInfoAnnounced = false;
    void makeMovieInfo()
    {
        const Movie &movie = player.movie();
        movieInfo = in.newObject(QStringLiteral("LoaderInfo"));
        movieInfo->proto = classPrototype(global->props.value(QStringLiteral("LoaderInfo")));
        const double bytes = double(movie.loadedBytes());
        const QRectF frame = movie.frameRect();
        const std::pair<const char *, Value> fields[] = {
            {"bytesLoaded", Value(bytes)}, {"bytesTotal", Value(bytes)}, {"width", Value(frame.width() / 20)},
            {"height", Value(frame.height() / 20)}, {"frameRate", Value(movie.header.frameRate)},
            {"swfVersion", Value(movie.version())}, {"actionScriptVersion", Value(3)},
            {"contentType", Value("application/x-shockwave-flash")}, {"url", Value("file:///movie.swf")},
            {"loaderURL", Value("file:///movie.swf")}, {"parameters", Value(in.newObject())},
            {"content", Value(player.root().object())}, {"sameDomain", Value(true)}, {"childAllowsParent", Value(true)}};
        for (const auto &[k, v] : fields)
            movieInfo->props.insert(QLatin1String(k), v);
    }

    void enterFrame()
    {
        if (movieInfo && !movieInfoAnnounced) {
            movieInfoAnnounced = true;
            for (const char *type : {"progress", "init", "complete"})
                fire(movieInfo, QLatin1String(type));
        }
        if (!loadedMovies.empty())
            advanceLoadedMovies();
        if (!pendingLoads.empty())
            finishLoads();
        std::vector<Listener> now = listeners;
        for (const Listener &l : now) {
            const ObjectPtr target = l.target.lock();
            if (!target || l.type != QLatin1String("enterFrame"))
                continue;
            ObjectPtr e = in.newObject(QStringLiteral("Event"));
            e->props.insert(QStringLiteral("type"), Value(l.type));
            e->props.insert(QStringLiteral("target"), Value(target));
            e->props.insert(QStringLiteral("currentTarget"), Value(target));
            in.call(l.fn, Value(target), {Value(e)});
        }
    }
};

Avm2::Avm2(Player &player) : d(std::make_unique<Impl>(player)) {}
Avm2::~Avm2() = default;

void Avm2::start()
{
    d->start();
}

void Avm2::frameEntered(Clip *c, int frame)
{
    d->frameEntered(c, frame);
}

void Avm2::enterFrame()
{
    d->enterFrame();
}

void Avm2::pointerEvent(const QString &type, QPointF twips)
{
    d->pointerEvent(type, twips);
}

void Avm2::keyEvent(const QString &type, int keyCode, int charCode)
{
    d->keyEvent(type, keyCode, charCode);
}

} // namespace orv::flash
