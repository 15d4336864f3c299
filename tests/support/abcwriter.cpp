/*
 * Builds ActionScript bytecode for test movies. An AbcCode object gathers one method's
 * instructions. Each instruction that names a string, name or number adds it to its AbcWriter's
 * pools right away and writes the returned pool index as a variable-length operand. method() and
 * addClass() store bodies and classes. doAbc() then writes the script initialiser into the method
 * slot kept at index 0 and turns everything into a DoABC body. Pools must be complete before doAbc
 * runs, because it writes each pool's count before the later sections.
 */
#include "abcwriter.h"

#include <cstring>

namespace orv::test {

QByteArray AbcWriter::u30(uint32_t v)
{
    // Seven bits per byte, low bits first, with the high bit set while more bits remain. For
    // example, 300 gives 0xAC and then 0x02.
    QByteArray out;
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        if (v)
            b |= 0x80;
        out += char(b);
    } while (v);
    return out;
}

// ------------------------------------------------------------------ code

AbcCode &AbcCode::raw(const QByteArray &b)
{
    out_ += b;
    return *this;
}

AbcCode &AbcCode::op(int code)
{
    out_ += char(code);
    return *this;
}

AbcCode &AbcCode::u30(uint32_t v)
{
    out_ += AbcWriter::u30(v);
    return *this;
}

int AbcCode::jumpAhead(int op)
{
    const int at = pos();
    out_ += char(op);
    // Three zero bytes hold room for the 24-bit offset that land() fills in.
    out_ += QByteArray(3, '\0');
    return at;
}

AbcCode &AbcCode::land(int jump)
{
    // The offset counts from the end of the 4-byte jump. A jump at 10 landed at 20 gives 20 - 14 =
    // 6, stored in little-endian order.
    const int offset = pos() - (jump + 4);
    out_[jump + 1] = char(offset & 0xFF);
    out_[jump + 2] = char((offset >> 8) & 0xFF);
    out_[jump + 3] = char((offset >> 16) & 0xFF);
    return *this;
}

AbcCode &AbcCode::branchBack(int code, int target)
{
    // The offset is taken before the branch is written, counting from where it will end. From
    // position 30 back to 10 this is 10 - 34 = -24, kept as its low 24 bits in two's complement.
    const int offset = target - (pos() + 4);
    op(code);
    out_ += char(offset & 0xFF);
    out_ += char((offset >> 8) & 0xFF);
    out_ += char((offset >> 16) & 0xFF);
    return *this;
}

AbcCode &AbcCode::local(int i)
{
    // Locals 0 to 3 use a one-byte form; higher indexes take a u30 operand.
    return i < 4 ? op(0xD0 + i) : op(0x62).u30(uint32_t(i));
}

AbcCode &AbcCode::setLocal(int i)
{
    return i < 4 ? op(0xD4 + i) : op(0x63).u30(uint32_t(i));
}

AbcCode &AbcCode::pushString(const char *s)
{
    return op(0x2C).u30(w_.string(s));
}

AbcCode &AbcCode::pushInt(int32_t v)
{
    // Values that fit a signed byte are written inline as one byte. Larger ones go through the
    // integer pool.
    if (v >= -128 && v <= 127)
        return op(0x24).op(int(uint8_t(int8_t(v))));
    return op(0x2D).u30(w_.integer(v));
}

AbcCode &AbcCode::pushUint(uint32_t v)
{
    return op(0x2E).u30(w_.uinteger(v));
}

AbcCode &AbcCode::pushNumber(double v)
{
    return op(0x2F).u30(w_.number(v));
}

AbcCode &AbcCode::getIndexed()
{
    return op(0x66).u30(w_.runtimeName());
}

AbcCode &AbcCode::setIndexed()
{
    return op(0x61).u30(w_.runtimeName());
}

AbcCode &AbcCode::get(const char *name)
{
    return op(0x66).u30(w_.name(name));
}

AbcCode &AbcCode::set(const char *name)
{
    return op(0x61).u30(w_.name(name));
}

AbcCode &AbcCode::find(const char *name)
{
    return op(0x5D).u30(w_.name(name));
}

AbcCode &AbcCode::lex(const char *name)
{
    return op(0x60).u30(w_.name(name));
}

AbcCode &AbcCode::call(const char *name, int argc)
{
    return op(0x46).u30(w_.name(name)).u30(uint32_t(argc));
}

AbcCode &AbcCode::callVoid(const char *name, int argc)
{
    return op(0x4F).u30(w_.name(name)).u30(uint32_t(argc));
}

AbcCode &AbcCode::construct(const char *name, int argc)
{
    return op(0x4A).u30(w_.name(name)).u30(uint32_t(argc));
}

AbcCode &AbcCode::make(const char *cls, int intoLocal, int argc)
{
    // With no arguments the receiver lookup is written here. With arguments nothing is written
    // before them, so the caller's pushed code must begin with it.
    if (argc == 0)
        find(cls);
    return construct(cls, argc).setLocal(intoLocal);
}

AbcCode &AbcCode::trace(const AbcCode &value)
{
    // The lookup for trace comes first so that it sits under the value on the stack.
    return find("trace").raw(value.bytes()).callVoid("trace", 1);
}

AbcCode &AbcCode::traceString(const char *s)
{
    return find("trace").pushString(s).callVoid("trace", 1);
}

AbcCode &AbcCode::assign(int l, const char *prop, const AbcCode &value)
{
    return local(l).raw(value.bytes()).set(prop);
}

AbcCode &AbcCode::callOn(int l, const char *method, const std::vector<AbcCode> &args, bool keep)
{
    local(l);
    for (const AbcCode &a : args)
        raw(a.bytes());
    return keep ? call(method, int(args.size())) : callVoid(method, int(args.size()));
}

AbcCode &AbcCode::addChild(int l)
{
    // Local 0 is this, so the child goes to the object under construction.
    return local(0).local(l).callVoid("addChild", 1);
}

// ----------------------------------------------------------------- pools

uint32_t AbcWriter::string(const QByteArray &s)
{
    // Index 0 is the placeholder that strings_ starts with, so the search begins at 1. Equal
    // strings share one index.
    for (size_t i = 1; i < strings_.size(); ++i)
        if (strings_[i] == s)
            return uint32_t(i);
    strings_.push_back(s);
    return uint32_t(strings_.size() - 1);
}

uint32_t AbcWriter::name(const QByteArray &s)
{
    const uint32_t si = string(s);
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == si)
            return uint32_t(i + 1);
    names_.push_back(si);
    return uint32_t(names_.size());
}

uint32_t AbcWriter::runtimeName()
{
    // All names taken from the stack share one entry, marked by a string index of 0.
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == 0)
            return uint32_t(i + 1);
    names_.push_back(0);
    return uint32_t(names_.size());
}

uint32_t AbcWriter::integer(int32_t v)
{
    // Integers, unsigned integers and numbers are not deduplicated. Each call adds an entry and
    // returns its 1-based index.
    ints_.push_back(v);
    return uint32_t(ints_.size());
}

uint32_t AbcWriter::uinteger(uint32_t v)
{
    uints_.push_back(v);
    return uint32_t(uints_.size());
}

uint32_t AbcWriter::number(double v)
{
    doubles_.push_back(v);
    return uint32_t(doubles_.size());
}

int AbcWriter::method(const AbcCode &body, int params, int locals, const std::vector<Catch> &catches)
{
    // Slot 0 is kept for the script initialiser so that every later method keeps its index when
    // doAbc fills it in.
    if (methods_.empty())
        methods_.push_back({}); // the script initialiser, written last
    for (const Catch &c : catches)
        if (c.type)
            name(c.type);
    // Locals are at least params + 1, for this plus the parameters.
    methods_.push_back({body.bytes(), params, std::max(locals, params + 1), catches});
    return int(methods_.size() - 1);
}

void AbcWriter::addClass(const char *name, const char *base, const AbcCode &ctor,
                         const std::vector<std::pair<const char *, int>> &methods, const std::vector<const char *> &fields)
{
    // The constructor first runs the base class's.
    AbcCode init(*this);
    // The wrapper pushes this, runs the base constructor with no arguments, then the given body,
    // and returns.
    init.self().op(0x30).self().op(0x49).u30(0).raw(ctor.bytes()).returnVoid();
    Class c;
    c.name = this->name(name);
    c.base = this->name(base);
    c.ctor = method(init);
    c.cinit = method(AbcCode(*this).returnVoid());
    for (const auto &[n, m] : methods)
        c.methods.emplace_back(this->name(n), m);
    for (const char *n : fields)
        c.fields.push_back(this->name(n));
    classes_.push_back(std::move(c));
}

QByteArray AbcWriter::doAbc()
{
    // Kept for a writer with no methods, so that slot 0 exists before it is assigned.
    if (methods_.empty())
        methods_.push_back({});
    // The script makes each class in turn and stores it by name.
    AbcCode script(*this);
    for (size_t i = 0; i < classes_.size(); ++i) {
        // For each class, the script initialiser stacks scopes, looks up the base, creates class i
        // and stores it under the class's name.
        script.self().op(0x30).op(0x65).op(0);
        script.op(0x60).u30(classes_[i].base).op(0x58).u30(uint32_t(i)).op(0x68).u30(classes_[i].name);
        script.op(0x1D);
    }
    script.returnVoid();
    methods_[0] = {script.bytes(), 0, 2, {}};

    QByteArray abc = SwfWriter::u16(16) + SwfWriter::u16(46);
    // The integer, unsigned and number pools write their count plus one, because their index 0 is
    // implicit.
    abc += u30(uint32_t(ints_.size() + 1));
    for (int32_t v : ints_)
        abc += u30(uint32_t(v));
    abc += u30(uint32_t(uints_.size() + 1));
    for (uint32_t v : uints_)
        abc += u30(v);
    abc += u30(uint32_t(doubles_.size() + 1));
    for (double d : doubles_) {
        char b[8];
        std::memcpy(b, &d, 8);
        abc += QByteArray(b, 8);
    }
    // The string count already includes the placeholder at index 0, which is skipped when writing.
    abc += u30(uint32_t(strings_.size()));
    for (size_t i = 1; i < strings_.size(); ++i)
        abc += u30(uint32_t(strings_[i].size())) + strings_[i];
    abc += u30(2) + char(0x16) + u30(0); // the public namespace
    abc += u30(2) + u30(1) + u30(1);     // one namespace set: that one
    abc += u30(uint32_t(names_.size() + 1));
    // Nonzero entries are written as public names in namespace 1. Zero entries are names taken
    // from the stack, using namespace set 1.
    for (uint32_t n : names_)
        abc += n ? char(0x07) + u30(1) + u30(n) : char(0x1B) + u30(1);
    abc += u30(uint32_t(methods_.size()));
    for (const Method &m : methods_) {
        // Each method is written with parameters of any type, no name, and zero flags.
        abc += u30(uint32_t(m.params)) + u30(0);
        for (int i = 0; i < m.params; ++i)
            abc += u30(0);
        abc += u30(0) + char(0);
    }
    abc += u30(0); // metadata
    abc += u30(uint32_t(classes_.size()));
    for (const Class &c : classes_) {
        abc += u30(c.name) + u30(c.base) + char(0) + u30(0) + u30(uint32_t(c.ctor));
        abc += u30(uint32_t(c.methods.size() + c.fields.size()));
        for (const auto &[n, m] : c.methods)
            abc += u30(n) + char(0x01) + u30(0) + u30(uint32_t(m));
        for (size_t i = 0; i < c.fields.size(); ++i)
            abc += u30(c.fields[i]) + char(0x00) + u30(uint32_t(i + 1)) + u30(0) + u30(0);
    }
    for (const Class &c : classes_)
        abc += u30(uint32_t(c.cinit)) + u30(0);
    // One script with method 0 as its initialiser. It has one class trait per class, in slot i +
    // 1, for class i.
    abc += u30(1) + u30(0) + u30(uint32_t(classes_.size()));
    for (size_t i = 0; i < classes_.size(); ++i)
        abc += u30(classes_[i].name) + char(4) + u30(uint32_t(i + 1)) + u30(uint32_t(i));
    abc += u30(uint32_t(methods_.size()));
    for (size_t i = 0; i < methods_.size(); ++i) {
        const Method &m = methods_[i];
        abc += u30(uint32_t(i)) + u30(32) + u30(uint32_t(m.locals)) + u30(0) + u30(8);
        abc += u30(uint32_t(m.code.size())) + m.code + u30(uint32_t(m.catches.size()));
        for (const Catch &c : m.catches)
            abc += u30(uint32_t(c.from)) + u30(uint32_t(c.to)) + u30(uint32_t(c.target)) + u30(c.type ? name(c.type) : 0) + u30(0);
        abc += u30(0);
    }
    // The body is a four-byte flags word, an empty name ended by a zero byte, then the ABC data.
    return SwfWriter::u32(1) + QByteArray(1, '\0') + abc;
}

void AbcWriter::addTo(SwfWriter &w, const char *documentClass)
{
    w.tag(82, doAbc(), true);
    // The count is one more than the links, because the document class is added at the end under
    // character id 0.
    QByteArray symbols = SwfWriter::u16(uint16_t(links_.size() + 1));
    for (const auto &[id, cls] : links_)
        symbols += SwfWriter::u16(id) + cls + '\0';
    w.tag(76, symbols + SwfWriter::u16(0) + QByteArray(documentClass) + '\0');
}

QByteArray AbcWriter::documentMovie(const AbcCode &ctor, int widthPx, int heightPx,
                                    const std::vector<std::pair<uint16_t, QByteArray>> &before, int frames,
                                    const std::vector<const char *> &fields)
{
    addClass("Main", "MovieClip", ctor, {}, fields);
    SwfWriter w(11, widthPx, heightPx, 12, uint16_t(frames));
    // Added before everything else; then the background and the caller's tags, so bitmaps and the
    // like are defined before the code that uses them.
    w.tag(69, SwfWriter::u32(0x08));
    w.background(255, 255, 255);
    for (const auto &[code, body] : before)
        w.tag(code, body, true);
    addTo(w);
    // Each frame only shows; all the code runs from Main's constructor.
    for (int i = 0; i < frames; ++i)
        w.showFrame();
    return w.fws();
}

} // namespace orv::test
