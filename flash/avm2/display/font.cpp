// flash.text.Font: the movie's embedded fonts and those registered by scripts.
#include "flash/avm2/display/runtime.h"

namespace orv::flash::avm2 {

namespace {

class FontObject : public Object {
public:
    const FontChar *font = nullptr;
    QString deviceName; // a device font: no character
};

// Resolves self as a FontObject through thisAs, giving the class name "flash.text.Font" for its
// errors; the getters below use the result without a null check.
FontObject *thisFont(Vm &vm, const Value &self)
{
    return thisAs<FontObject>(vm, self, "flash.text.Font");
}

// The font character of a Font subclass linked to one.
const FontChar *linkedFont(Vm &vm, Class *cls)
{
    // Looks up the symbol id bound to the class; an id of zero skips the lookup, and a missing
    // character or one of any other kind yields null.
    Runtime &rt = runtimeOf(vm);
    if (const uint16_t id = rt.symbolOf(cls))
        if (const Character *ch = rt.player.movie().character(id); ch && ch->kind == CharKind::Font)
            return static_cast<const FontChar *>(ch);
    return nullptr;
}

// Allocates a Font instance, using flash.text::Font when no class is given, and stores the
// character in it only when the allocated object really is a FontObject.
Value fontValue(Vm &vm, const FontChar *f, Class *cls = nullptr)
{
    if (!cls)
        cls = vm.classByName(QStringLiteral("flash.text::Font"));
    Ref<Object> o = vm.allocate(cls);
    if (auto *fo = dynamic_cast<FontObject *>(o.get()))
        fo->font = f;
    return Value(o);
}

std::vector<const FontChar *> &registered(Vm &vm)
{
    // The list lives in the runtime's shared parts map under "fonts" and is created empty on first
    // use, so every call for the same runtime sees one list of borrowed character pointers.
    Runtime &rt = runtimeOf(vm);
    auto &slot = rt.parts[QStringLiteral("fonts")];
    if (!slot)
        slot = std::make_shared<std::vector<const FontChar *>>();
    return *static_cast<std::vector<const FontChar *> *>(slot.get());
}

void installFont(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.text::Font"));
    b.instances<FontObject>();
    b.ctor([](Vm &vm, const Value &self, Args) {
        // A subclass linked to a font symbol picks up its character here, unless the instance
        // already has one, as instances from fontValue do.
        if (auto *f = self.as<FontObject>(); f && !f->font && f->klass())
            f->font = linkedFont(vm, f->klass());
        return Value();
    });
    b.getter(QStringLiteral("fontName"), [](Vm &vm, const Value &self, Args) {
        FontObject *f = thisFont(vm, self);
        // An instance with neither a character nor a device name reports null for its name, style
        // and type.
        return f->font ? Value(f->font->name) : f->deviceName.isEmpty() ? Value::null() : Value(f->deviceName);
    });
    b.getter(QStringLiteral("fontStyle"), [](Vm &vm, const Value &self, Args) {
        FontObject *f = thisFont(vm, self);
        if (!f->font)
            return f->deviceName.isEmpty() ? Value::null() : Value(QStringLiteral("regular"));
        const bool bold = f->font->bold, italic = f->font->italic;
        return Value(QLatin1String(bold && italic ? "boldItalic" : bold ? "bold" : italic ? "italic" : "regular"));
    });
    b.getter(QStringLiteral("fontType"), [](Vm &vm, const Value &self, Args) {
        FontObject *f = thisFont(vm, self);
        if (!f->font)
            return f->deviceName.isEmpty() ? Value::null() : Value(QStringLiteral("device"));
        return Value(QStringLiteral("embedded"));
    });
    b.method(QStringLiteral("hasGlyphs"), [](Vm &vm, const Value &self, Args a) {
        FontObject *f = thisFont(vm, self);
        // A missing argument becomes the text "null", whose four letters are then checked like any
        // other text.
        const QString text = argString(vm, a, 0, QStringLiteral("null"));
        // A device font claims every glyph; an instance with neither a character nor a name has
        // none.
        if (!f->font)
            return Value(!f->deviceName.isEmpty());
        // Checks UTF-16 code units one by one: "ab" is true only if both 'a' and 'b' map to
        // glyphs, and empty text is true.
        for (QChar c : text)
            if (!f->font->glyphForCode.contains(c.unicode()))
                return Value(false);
        return Value(true);
    }, 1);
    b.staticMethod(QStringLiteral("enumerateFonts"), [](Vm &vm, const Value &, Args a) {
        std::vector<Value> out;
        for (const FontChar *f : registered(vm))
            out.push_back(fontValue(vm, f));
        // A true first argument appends the three device font names after the registered fonts.
        if (argBool(a, 0, false))
            for (const char *name : {"_sans", "_serif", "_typewriter"}) {
                Value v = fontValue(vm, nullptr);
                v.as<FontObject>()->deviceName = QLatin1String(name);
                out.push_back(v);
            }
        return Value(vm.newArray(std::move(out)));
    }, 1);
    b.staticMethod(QStringLiteral("registerFont"), [](Vm &vm, const Value &, Args a) {
        // Anything that is not a Class throws a TypeError; a class with no linked font character
        // throws an ArgumentError.
        Class *cls = a[0].as<Class>();
        if (!cls)
            vm.throwError(QStringLiteral("TypeError"), 1034, {vm.describeForError(a[0]), QStringLiteral("Class")});
        const FontChar *f = linkedFont(vm, cls);
        if (!f)
            vm.throwError(QStringLiteral("ArgumentError"), 1508, {QStringLiteral("font")});
        auto &list = registered(vm);
        // Registering the same font again keeps one entry, so enumerateFonts lists it once.
        if (std::find(list.begin(), list.end(), f) == list.end())
            list.push_back(f);
        return Value();
    }, 1);
    b.done();
}

} // namespace

AVM2_REGISTER("flash.text::Font", installFont);

} // namespace orv::flash::avm2
