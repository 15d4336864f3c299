// TextField and TextFormat.
#include "flash/avm2/display/runtime.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <cmath>

namespace orv::flash::avm2 {

namespace {

// Resolves the receiver to its display object and raises Error 2037 when the node has no display
// object yet or that object is not an edit-text character. Every TextField accessor below goes
// through this, so the casts in fieldOf only ever see edit-text characters.
DisplayObject *thisField(Vm &vm, const Value &self)
{
    auto *n = thisAs<DisplayNode>(vm, self, "flash.text.TextField");
    if (!n->display || n->display->kind() != CharKind::EditText)
        vm.throwError(QStringLiteral("Error"), 2037);
    return n->display;
}

// The static cast is only valid for objects that thisField has already checked to be of kind
// EditText, and every caller in this file obtains its object that way.
const EditTextChar *fieldOf(DisplayObject *d)
{
    return static_cast<const EditTextChar *>(d->character);
}

QString fieldText(DisplayObject *d)
{
    // Text assigned by script (editTextSet) takes precedence over the character's defined text,
    // which shows through until the first setter runs.
    return d->editTextSet ? d->editText : fieldOf(d)->text;
}

QString plainText(DisplayObject *d)
{
    QString text = fieldText(d);
    // HTML fields are turned into plain text in three steps. Line breaks and paragraph ends become
    // a carriage return, every other tag is dropped, and then the five entities are decoded; for
    // example, "a<br/>b&amp;c" becomes "a\rb&c".
    if (fieldOf(d)->html) {
        text.replace(QRegularExpression(QStringLiteral("<br\\s*/?>|</p>"), QRegularExpression::CaseInsensitiveOption), QStringLiteral("\r"));
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&apos;"), QStringLiteral("'"));
        // "&amp;" is decoded last so that an escaped sequence such as "&amp;lt;" ends as "&lt;"
        // and is not decoded a second time into "<".
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }
    return text;
}

void setText(DisplayObject *d, const QString &text)
{
    // Stored text is cut to its first 1 << 22 (4,194,304) UTF-16 units without any error. The flag
    // then makes fieldText prefer this text from now on.
    d->editText = text.left(1 << 22);
    d->editTextSet = true;
}

QFont fontOf(const EditTextChar *t)
{
    // An empty device font falls back to Times New Roman, as formatOf and the constructor do. The
    // stored height is divided by 20, rounded to whole pixels and kept at 1 or more, so height 240
    // gives a 12 px font.
    QFont font(t->deviceFont.isEmpty() ? QStringLiteral("Times New Roman") : t->deviceFont);
    font.setPixelSize(std::max(1, int(std::lround(t->height / 20))));
    font.setBold(t->bold > 0);
    font.setItalic(t->italic > 0);
    return font;
}

// The size of a field's text in its device font, as layouts ask it.
Value measure(DisplayObject *d, const QString &what)
{
    const QFontMetricsF metrics(fontOf(fieldOf(d)));
    const QString text = plainText(d);
    // Only the first 65,536 units are split into lines, on CRLF, CR or LF, so "a\r\nb" counts as
    // two lines. numLines and textWidth see only that prefix, while the emptiness test for
    // textHeight looks at the whole text.
    const QStringList lines = text.left(1 << 16).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (what == QLatin1String("numLines"))
        return Value(int32_t(lines.size()));
    if (what == QLatin1String("textHeight"))
        return Value::fromDouble(text.isEmpty() ? 0.0 : std::round(lines.size() * metrics.height()));
    // Every other key, in practice textWidth, gets the advance of the widest line, rounded.
    double widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return Value::fromDouble(std::round(widest));
}

uint32_t rgbOf(const QColor &c)
{
    // Packs the colour as 0xRRGGBB and drops alpha; red 255, green 128, blue 0 gives 0xFF8000.
    return uint32_t((c.red() << 16) | (c.green() << 8) | c.blue());
}

Value formatOf(Vm &vm, const EditTextChar *t)
{
    // Builds a new TextFormat from the field's single, field-wide format. The result is a
    // snapshot: changing it affects the field only when it is passed back through applyFormat.
    Value f = vm.constructClass(vm.classByName(QStringLiteral("flash.text::TextFormat")), Args());
    vm.set(f, QStringLiteral("font"), Value(t->deviceFont.isEmpty() ? QStringLiteral("Times New Roman") : t->deviceFont));
    // Sizes and margins are the stored values divided by 20, so height 240 reads back as size 12.
    // Underline is always reported as false.
    vm.set(f, QStringLiteral("size"), Value::fromDouble(t->height / 20));
    vm.set(f, QStringLiteral("color"), Value(rgbOf(t->color)));
    vm.set(f, QStringLiteral("bold"), Value(t->bold > 0));
    vm.set(f, QStringLiteral("italic"), Value(t->italic > 0));
    vm.set(f, QStringLiteral("underline"), Value(false));
    // Align codes 1, 2 and 3 read as right, center and justify, and any other code reads as left.
    // applyFormat uses the inverse of this mapping.
    vm.set(f, QStringLiteral("align"), Value(QLatin1String(t->align == 1 ? "right" : t->align == 2 ? "center" : t->align == 3 ? "justify" : "left")));
    vm.set(f, QStringLiteral("leftMargin"), Value::fromDouble(t->leftMargin / 20));
    vm.set(f, QStringLiteral("rightMargin"), Value::fromDouble(t->rightMargin / 20));
    vm.set(f, QStringLiteral("indent"), Value::fromDouble(t->indent / 20));
    vm.set(f, QStringLiteral("leading"), Value::fromDouble(t->leading / 20));
    return f;
}

// The set properties of a TextFormat onto a field; unset ones (null)
// leave the field as it is.
void applyFormat(Vm &vm, DisplayObject *d, const Value &format)
{
    // A non-object argument, null included, is ignored without error.
    if (!format.isObject())
        return;
    // Every write in this file goes through ownTextChar(), never through the const character
    // pointer that fieldOf returns.
    EditTextChar *t = d->ownTextChar();
    // given() yields nothing for null or undefined, so a TextFormat left at the null defaults its
    // constructor installs changes nothing on the field.
    auto given = [&](const char *k) {
        const Value v = vm.get(format, QLatin1String(k));
        return v.isNullish() ? std::optional<Value>() : std::optional<Value>(v);
    };
    if (const auto v = given("font"))
        t->deviceFont = vm.toString(*v).left(256);
    // Non-finite sizes are skipped. Finite ones are clamped to 1..1000 and stored times 20, so
    // size 0.5 is stored as 20 and size 5000 as 20000.
    if (const auto v = given("size"); v && std::isfinite(vm.toNumber(*v)))
        t->height = std::clamp(vm.toNumber(*v), 1.0, 1000.0) * 20;
    if (const auto v = given("color")) {
        // Only the low 24 bits are used, so the top byte of a value like 0x80FF0000 is dropped and
        // the colour becomes pure red.
        const uint32_t rgb = vm.toUint32(*v);
        t->color = QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    }
    if (const auto v = given("bold"))
        t->bold = toBoolean(*v);
    if (const auto v = given("italic"))
        t->italic = toBoolean(*v);
    if (const auto v = given("align")) {
        const QString al = vm.toString(*v);
        // Any unrecognised string, "LEFT" or "" included, sets alignment 0, which formatOf reports
        // as left.
        t->align = al == QLatin1String("right") ? 1 : al == QLatin1String("center") ? 2 : al == QLatin1String("justify") ? 3 : 0;
    }
}

void updateBackground(DisplayNode *n, DisplayObject *d)
{
    // The opaque background is recomputed from script-set node state. When "background" is truthy,
    // the colour is backgroundColor, or 0xFFFFFF if that key was never set; otherwise an invalid
    // QColor clears the background. It must run after each write to either key.
    auto on = n->state.find(QStringLiteral("background"));
    auto colour = n->state.find(QStringLiteral("backgroundColor"));
    const uint32_t rgb = colour == n->state.end() ? 0xFFFFFF : doubleToUint32(colour->second.asNumber());
    d->opaqueBackground = on != n->state.end() && toBoolean(on->second) ? argbColour(rgb, false) : QColor();
}

void installTextField(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.text::TextField"), QStringLiteral("flash.display::InteractiveObject"));
    // This constructor only builds a field for a node with no display object. A node that already
    // carries one is left untouched.
    b.ctor([](Vm &vm, const Value &self, Args) {
        auto *n = self.as<DisplayNode>();
        if (!n || n->display)
            return Value();
        Runtime &rt = runtimeOf(vm);
        auto d = std::make_unique<DisplayObject>(rt.player, nullptr, nullptr);
        EditTextChar *t = d->ownTextChar();
        // Defaults are a 2000 by 2000 box (100 by 100 after the division by 20), height 240 (size
        // 12) and read-only, so type reads "dynamic".
        t->bounds = QRectF(0, 0, 2000, 2000);
        t->height = 240;
        t->deviceFont = QStringLiteral("Times New Roman");
        t->readOnly = true;
        d->scripted = true;
        d->name = QStringLiteral("instance%1").arg(rt.player.nextInstanceNumber());
        DisplayObject *raw = d.get();
        // The node takes ownership of the new object; raw stays valid for as long as the node
        // holds it in owned.
        n->owned = std::move(d);
        rt.bind(n, raw, true);
        return Value();
    });
    // The text getter returns plain text. The setter raises TypeError 2007 for null, and it turns
    // HTML off so the string is stored and shown as given.
    b.property(QStringLiteral("text"), [](Vm &vm, const Value &self, Args) { return Value(plainText(thisField(vm, self))); },
               [](Vm &vm, const Value &self, Args a) {
                   DisplayObject *d = thisField(vm, self);
                   if (a[0].isNull())
                       vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("text")});
                   d->ownTextChar()->html = false;
                   setText(d, vm.toString(a[0]));
                   return Value();
               });
    // htmlText returns the stored text without stripping. Setting it marks the field as HTML, so
    // later text and length reads strip the markup.
    b.property(QStringLiteral("htmlText"), [](Vm &vm, const Value &self, Args) { return Value(fieldText(thisField(vm, self))); },
               [](Vm &vm, const Value &self, Args a) {
                   DisplayObject *d = thisField(vm, self);
                   d->ownTextChar()->html = true;
                   setText(d, vm.toString(a[0]));
                   return Value();
               });
    b.getter(QStringLiteral("length"), [](Vm &vm, const Value &self, Args) { return Value(int32_t(plainText(thisField(vm, self)).size())); });
    // The argument is appended to the stored raw text and the html flag is left as it is, so on an
    // HTML field the appended string is read as markup too.
    b.method(QStringLiteral("appendText"), [](Vm &vm, const Value &self, Args a) {
        DisplayObject *d = thisField(vm, self);
        setText(d, fieldText(d) + vm.toString(a[0]));
        return Value();
    }, 1);
    b.method(QStringLiteral("replaceText"), [](Vm &vm, const Value &self, Args a) {
        DisplayObject *d = thisField(vm, self);
        QString t = plainText(d);
        // The range is clamped twice: begin into 0..length, then end into begin..length. On
        // "hello", replaceText(3, 1, "X") clamps end to 3, inserts at 3 and gives "helXlo". The
        // edit works on plain text, so on an HTML field the stripped result is stored while html
        // stays true.
        const int from = std::clamp(argInt(vm, a, 0, 0), 0, int(t.size())), to = std::clamp(argInt(vm, a, 1, 0), from, int(t.size()));
        t.replace(from, to - from, vm.toString(a[2]));
        setText(d, t);
        return Value();
    }, 3);
    b.property(QStringLiteral("textColor"), [](Vm &vm, const Value &self, Args) { return Value(rgbOf(fieldOf(thisField(vm, self))->color)); },
               [](Vm &vm, const Value &self, Args a) {
                   const uint32_t rgb = vm.toUint32(a[0]);
                   thisField(vm, self)->ownTextChar()->color = QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
                   return Value();
               });
    // Four boolean properties share one getter and setter shape through pointers to members. The
    // two arrays are paired by index (displayAsPassword maps to password), so they must keep the
    // same length and order.
    bool EditTextChar::*flags[] = {&EditTextChar::border, &EditTextChar::wordWrap, &EditTextChar::multiline, &EditTextChar::password};
    const char *names[] = {"border", "wordWrap", "multiline", "displayAsPassword"};
    for (int i = 0; i < 4; ++i) {
        bool EditTextChar::*f = flags[i];
        b.property(QLatin1String(names[i]), [f](Vm &vm, const Value &self, Args) { return Value(fieldOf(thisField(vm, self))->*f); },
                   [f](Vm &vm, const Value &self, Args a) {
                       thisField(vm, self)->ownTextChar()->*f = toBoolean(a[0]);
                       return Value();
                   });
    }
    // selectable is stored inverted, as noSelect.
    b.property(QStringLiteral("selectable"), [](Vm &vm, const Value &self, Args) { return Value(!fieldOf(thisField(vm, self))->noSelect); },
               [](Vm &vm, const Value &self, Args a) {
                   thisField(vm, self)->ownTextChar()->noSelect = !toBoolean(a[0]);
                   return Value();
               });
    b.property(QStringLiteral("type"), [](Vm &vm, const Value &self, Args) {
        return Value(QLatin1String(fieldOf(thisField(vm, self))->readOnly ? "dynamic" : "input"));
    }, [](Vm &vm, const Value &self, Args a) {
        const QString t = vm.toString(a[0]);
        // Only "dynamic" and "input" are accepted. Any other value raises ArgumentError 2008
        // before the field changes.
        if (t != QLatin1String("dynamic") && t != QLatin1String("input"))
            vm.throwError(QStringLiteral("ArgumentError"), 2008, {QStringLiteral("type")});
        thisField(vm, self)->ownTextChar()->readOnly = t == QLatin1String("dynamic");
        return Value();
    });
    for (const char *k : {"width", "height"}) {
        const bool isWidth = k[0] == 'w';
        b.property(QLatin1String(k), [isWidth](Vm &vm, const Value &self, Args) {
            DisplayObject *d = thisField(vm, self);
            const QRectF r = fieldOf(d)->bounds;
            // Reads scale the bounds by the absolute x or y scale percentage and divide by 20: a
            // bounds width of 2000 at xscale 50 reads as 2000 * 0.5 / 20 = 50.
            return Value::fromDouble((isWidth ? r.width() * std::fabs(d->xscale / 100) : r.height() * std::fabs(d->yscale / 100)) / 20);
        }, [isWidth](Vm &vm, const Value &self, Args a) {
            DisplayObject *d = thisField(vm, self);
            const double x = vm.toNumber(a[0]);
            // The setter writes unscaled bounds, clamped to 0..100000 and multiplied by 20, and it
            // ignores non-finite values. At xscale 50, setting width 100 reads back as 50.
            if (std::isfinite(x)) {
                EditTextChar *t = d->ownTextChar();
                if (isWidth)
                    t->bounds.setWidth(std::clamp(x, 0.0, 1e5) * 20);
                else
                    t->bounds.setHeight(std::clamp(x, 0.0, 1e5) * 20);
            }
            return Value();
        });
    }
    // defaultTextFormat, setTextFormat and getTextFormat all share the one field-wide format. The
    // range arguments of setTextFormat and getTextFormat are not read, so a format always applies
    // to the whole field.
    b.property(QStringLiteral("defaultTextFormat"), [](Vm &vm, const Value &self, Args) { return formatOf(vm, fieldOf(thisField(vm, self))); },
               [](Vm &vm, const Value &self, Args a) {
                   applyFormat(vm, thisField(vm, self), a[0]);
                   return Value();
               });
    b.method(QStringLiteral("setTextFormat"), [](Vm &vm, const Value &self, Args a) {
        applyFormat(vm, thisField(vm, self), a[0]);
        return Value();
    }, 3);
    b.method(QStringLiteral("getTextFormat"), [](Vm &vm, const Value &self, Args) { return formatOf(vm, fieldOf(thisField(vm, self))); }, 2);
    b.property(QStringLiteral("autoSize"), [](Vm &vm, const Value &self, Args) {
        return Value(QLatin1String(fieldOf(thisField(vm, self))->autoSize ? "left" : "none"));
    }, [](Vm &vm, const Value &self, Args a) {
        // autoSize is kept as a bool: any value other than "none" turns it on and reads back as
        // "left".
        thisField(vm, self)->ownTextChar()->autoSize = vm.toString(a[0]) != QLatin1String("none");
        return Value();
    });
    for (const char *k : {"textWidth", "textHeight", "numLines"}) {
        const QString key = QLatin1String(k);
        // Each getter captures its own key, and measure chooses what to compute from that key.
        b.getter(key, [key](Vm &vm, const Value &self, Args) { return measure(thisField(vm, self), key); });
    }
    for (const char *k : {"background", "backgroundColor", "borderColor"}) {
        const QString key = QLatin1String(k);
        // These three live in the node's state map rather than in the character. Until they are
        // set they read as false, 0xFFFFFF and 0.
        b.property(key, [key](Vm &vm, const Value &self, Args) {
            auto *n = thisAs<DisplayNode>(vm, self, "flash.text.TextField");
            auto it = n->state.find(key);
            if (it != n->state.end())
                return it->second;
            return key == QLatin1String("background") ? Value(false) : key == QLatin1String("backgroundColor") ? Value(0xFFFFFF) : Value(0);
        }, [key](Vm &vm, const Value &self, Args a) {
            auto *n = thisAs<DisplayNode>(vm, self, "flash.text.TextField");
            // thisField runs before the state write, so a node that is not a text field raises and
            // nothing is stored.
            DisplayObject *d = thisField(vm, self);
            // background is stored as a bool and the colours as uint32; updateBackground reads
            // both back, so the background follows every write.
            n->state[key] = key == QLatin1String("background") ? Value(toBoolean(a[0])) : Value(vm.toUint32(a[0]));
            updateBackground(n, d);
            return Value();
        });
    }
    // These properties are plain values kept in node state and read nowhere else in this file. The
    // getter returns the listed initial value until a set; the setter stores the argument as
    // given, without conversion.
    const std::pair<const char *, Value> plain[] = {
        {"maxChars", Value(0)}, {"restrict", Value::null()}, {"embedFonts", Value(false)}, {"antiAliasType", Value(QStringLiteral("normal"))},
        {"gridFitType", Value(QStringLiteral("pixel"))}, {"sharpness", Value(0)}, {"thickness", Value(0)}, {"condenseWhite", Value(false)},
        {"alwaysShowSelection", Value(false)}, {"mouseWheelEnabled", Value(true)}, {"useRichTextClipboard", Value(false)},
        {"styleSheet", Value::null()}, {"scrollH", Value(0)}, {"scrollV", Value(1)}};
    for (const auto &[k, initial] : plain) {
        const QString key = QLatin1String(k);
        const Value init = initial;
        b.property(key, [key, init](Vm &vm, const Value &self, Args) {
            auto *n = thisAs<DisplayNode>(vm, self, "flash.text.TextField");
            auto it = n->state.find(key);
            return it == n->state.end() ? init : it->second;
        }, [key](Vm &vm, const Value &self, Args a) {
            thisAs<DisplayNode>(vm, self, "flash.text.TextField")->state[key] = a[0];
            return Value();
        });
    }
    // Scrolling and selection report fixed values: maxScrollV and bottomScrollV are 1, maxScrollH
    // is 0, selection and caret are 0, and setSelection does nothing.
    for (const char *k : {"maxScrollV", "bottomScrollV"})
        b.getter(QLatin1String(k), [](Vm &, const Value &, Args) { return Value(1); });
    b.getter(QStringLiteral("maxScrollH"), [](Vm &, const Value &, Args) { return Value(0); });
    for (const char *k : {"selectionBeginIndex", "selectionEndIndex", "caretIndex"})
        b.getter(QLatin1String(k), [](Vm &, const Value &, Args) { return Value(0); });
    b.method(QStringLiteral("setSelection"), [](Vm &, const Value &, Args) { return Value(); }, 2);
    b.method(QStringLiteral("getLineText"), [](Vm &vm, const Value &self, Args a) {
        const QStringList lines = plainText(thisField(vm, self)).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        const int i = argInt(vm, a, 0, 0);
        // Lines are split as measure splits them, but without its 65,536-unit prefix. An index
        // outside 0..lines-1 raises RangeError 2006.
        if (i < 0 || i >= lines.size())
            vm.throwError(QStringLiteral("RangeError"), 2006);
        return Value(lines[i] + (i + 1 < lines.size() ? QStringLiteral("\r") : QString()));
    }, 1);
    b.done();
}

void installTextFormat(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.text::TextFormat"));
    // All 19 public variables start as null, which is exactly what applyFormat treats as unset.
    const char *names[] = {"font", "size", "color", "bold", "italic", "underline", "url", "target", "align", "leftMargin", "rightMargin",
                           "indent", "leading", "blockIndent", "bullet", "kerning", "letterSpacing", "tabStops", "display"};
    for (const char *n : names)
        b.var(QLatin1String(n), Value::null());
    b.ctor([](Vm &vm, const Value &self, Args a) {
        const char *order[] = {"font", "size", "color", "bold", "italic", "underline", "url", "target", "align", "leftMargin",
                               "rightMargin", "indent", "leading"};
        // Positional arguments fill the first 13 names in order, and undefined ones are skipped.
        // new TextFormat("Arial", undefined, 0xFF0000) sets font and color and leaves size null.
        for (int i = 0; i < int(std::size(order)) && i < a.size(); ++i)
            if (!a[i].isUndefined())
                vm.set(self, QLatin1String(order[i]), a[i]);
        return Value();
    }, 13);
    b.done();
}

} // namespace

AVM2_REGISTER("flash.text::TextField", installTextField);
AVM2_REGISTER("flash.text::TextFormat", installTextFormat);

} // namespace orv::flash::avm2
