// TextField and TextFormat.
#include "flash/avm1/interpreter.h"
#include "flash/player.h"

#include <QFont>
#include <QFontMetricsF>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace orv::flash::avm1 {

void initializeBroadcaster(Interpreter &in, const ObjectPtr &o);

namespace {

// Selects how convertFormat turns a script's value into what a field stores.
enum class FormatKind : uint8_t { String, Bool, Color, Align, Int, Margin, Number, Stops };
struct FormatField {
    const char *name;
    FormatKind kind;
};
// The constructor's arguments come first, in its order.
const FormatField kFormatFields[] = {
    {"font", FormatKind::String},       {"size", FormatKind::Int},         {"color", FormatKind::Color},
    {"bold", FormatKind::Bool},         {"italic", FormatKind::Bool},      {"underline", FormatKind::Bool},
    {"url", FormatKind::String},        {"target", FormatKind::String},    {"align", FormatKind::Align},
    {"leftMargin", FormatKind::Margin}, {"rightMargin", FormatKind::Margin}, {"indent", FormatKind::Int},
    {"leading", FormatKind::Int},       {"blockIndent", FormatKind::Int},  {"tabStops", FormatKind::Stops},
    {"bullet", FormatKind::Bool},       {"kerning", FormatKind::Bool},     {"letterSpacing", FormatKind::Number},
    {"display", FormatKind::String},
};
constexpr int kFormatFieldCount = int(std::size(kFormatFields));

// A text format's fields, each null until given; the prototype's
// accessors convert what scripts store.
struct FormatData : HostData {
    // Indexed like kFormatFields; each getter and setter reaches its slot by that index.
    std::array<Value, kFormatFieldCount> v;
    // Any object held in a field, such as a tab stop array, is reported to the collector so it
    // lives as long as the format.
    void visit(const std::function<void(const ObjectPtr &)> &f) const override
    {
        for (const Value &x : v)
            if (x.type == Value::Obj)
                f(x.o);
    }
};

FormatData *formatOf(const Value &self)
{
    return self.type == Value::Obj ? self.o->hostAs<FormatData>() : nullptr;
}

// Linear search by exact name; a name not in the table gives -1.
int formatIndex(const char *name)
{
    for (int i = 0; i < kFormatFieldCount; ++i)
        if (std::strcmp(kFormatFields[i].name, name) == 0)
            return i;
    return -1;
}

// A field value as stored: the constructor truncates numbers, the setters
// round them (half to even) and keep margins from going negative.
Value convertFormat(Interpreter &in, int i, const Value &v, bool setter, const Value &old)
{
    // An alignment keeps its value unless given a known one.
    if (v.isNullish())
        return setter && kFormatFields[i].kind == FormatKind::Align ? old : Value::null();
    switch (kFormatFields[i].kind) {
    case FormatKind::String: {
        QString s = in.toString(v);
        // Font names longer than 64 characters are cut to 64.
        if (i == formatIndex("font") && s.size() > 64)
            s.truncate(64);
        return Value(s);
    }
    case FormatKind::Bool:
        return Value(in.toBool(v));
    case FormatKind::Color:
        return Value(double(toUint32(in.toNumber(v))));
    case FormatKind::Align: {
        // Alignment matches without regard to case and is stored lower-cased: "CENTER" becomes
        // "center". An unknown name gives null from the constructor and the old value from a
        // setter.
        const QString a = in.toString(v).toLower();
        for (const char *n : {"left", "center", "right", "justify"})
            if (a == QLatin1String(n))
                return Value(a);
        return setter ? old : Value::null();
    }
    case FormatKind::Number:
        return Value(in.toNumber(v));
    case FormatKind::Int:
    case FormatKind::Margin: {
        const double n = in.toNumber(v);
        // Example: 3.7 becomes 4 from a setter and 3 from the constructor, and 2.5 becomes 2 from
        // both. NaN becomes 0, while infinities go through toInt32. A margin of -7 becomes 0 from
        // a setter but stays -7 from the constructor.
        double r = setter ? std::nearbyint(n) : std::trunc(n);
        if (!std::isfinite(r))
            r = n != n ? 0 : r;
        r = double(toInt32(r));
        if (setter && kFormatFields[i].kind == FormatKind::Margin)
            r = std::max(0.0, r);
        return Value(r);
    }
    case FormatKind::Stops: {
        if (v.type != Value::Obj)
            return Value::null();
        std::vector<Value> stops;
        // Items are read through arrayItems with a bound of 1024, and each is truncated to a
        // 32-bit integer; a non-object gives null.
        for (const Value &x : in.arrayItems(v.o, 1024))
            stops.push_back(Value(double(toInt32(std::trunc(in.toNumber(x))))));
        return Value(in.newArray(stops));
    }
    }
    return Value::null();
}

} // namespace

// Builds the format through the global TextFormat constructor, so a script that replaces that
// global changes what is built.
static ObjectPtr newTextFormat(Interpreter &in)
{
    return in.construct(in.get(in.global(), QStringLiteral("TextFormat")), {}).o;
}

// Writes a table field straight into FormatData without conversion; an object without FormatData
// gets an ordinary property instead.
static void setFormatField(Interpreter &in, const ObjectPtr &f, const char *name, const Value &v)
{
    FormatData *d = f ? f->hostAs<FormatData>() : nullptr;
    const int i = formatIndex(name);
    if (d && i >= 0)
        d->v[size_t(i)] = v;
    else if (f)
        in.set(f, QLatin1String(name), v);
}

static Value formatField(Interpreter &in, const ObjectPtr &f, const char *name)
{
    FormatData *d = f ? f->hostAs<FormatData>() : nullptr;
    const int i = formatIndex(name);
    return d && i >= 0 ? d->v[size_t(i)] : in.get(f, QLatin1String(name));
}

ORV_AVM1_INSTALL(TextFormat, 30)
{
    ObjectPtr proto = in.newObject();
    // Clips and non-objects are refused. Every field starts as null, so a format made with no
    // arguments reports null everywhere.
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj || self.o->display)
            return {};
        auto d = std::make_shared<FormatData>();
        for (int i = 0; i < kFormatFieldCount; ++i)
            d->v[size_t(i)] = Value::null();
        // The constructor takes the first thirteen fields in order.
        for (int i = 0; i < 13 && size_t(i) < a.size(); ++i)
            d->v[size_t(i)] = convertFormat(in, i, a[size_t(i)], false, Value::null());
        self.o->host = d;
        return {};
    }, proto);
    in.define(in.global(), QStringLiteral("TextFormat"), Value(ctor), Attr::DontEnum);
    // On an object without FormatData the getter gives undefined and the setter does nothing.
    for (int i = 0; i < kFormatFieldCount; ++i) {
        in.defineGetter(proto, QLatin1String(kFormatFields[i].name),
                        [i](Interpreter &, const Value &self, Args &) -> Value {
                            const FormatData *d = formatOf(self);
                            return d ? d->v[size_t(i)] : Value();
                        },
                        [i](Interpreter &in, const Value &self, Args &a) -> Value {
                            if (FormatData *d = formatOf(self))
                                d->v[size_t(i)] = convertFormat(in, i, a[0], true, d->v[size_t(i)]);
                            return {};
                        },
                        Attr::DontEnum | Attr::DontDelete);
    }
    // Measures a line in the format's device font; a width wraps it.
    in.defineMethod(proto, QStringLiteral("getTextExtent"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        const FormatData *d = formatOf(self);
        if (!d || a.size() == 0)
            return {};
        const Value font = d->v[size_t(formatIndex("font"))], size = d->v[size_t(formatIndex("size"))];
        // No font falls back to Times New Roman and no size to 12, and the size is clamped to
        // 1..1000 pixels.
        QFont f(font.isNullish() ? QStringLiteral("Times New Roman") : in.toString(font));
        f.setPixelSize(std::clamp(size.isNullish() ? 12 : int(in.toNumber(size)), 1, 1000));
        const QFontMetricsF m(f);
        const QString text = in.toString(a[0]);
        // An undefined width means no wrapping.
        const bool wrap = a.size() > 1 && !a[1].isUndefined();
        const double limit = wrap ? in.toNumber(a[1]) : 0;
        double width = 0;
        int lines = 0;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            // Greedy word wrapping inside the given width, less the gutters.
            QString cur;
            for (const QString &word : line.split(QLatin1Char(' '))) {
                const QString next = cur.isEmpty() ? word : cur + QLatin1Char(' ') + word;
                // A word moves to a new line only when the current line already holds something,
                // so a single long word stays on one line however wide it is. Example: a width of
                // 100 leaves 96 pixels for text.
                if (wrap && !cur.isEmpty() && m.horizontalAdvance(next) > limit - 4) {
                    width = std::max(width, m.horizontalAdvance(cur));
                    ++lines;
                    cur = word;
                } else {
                    cur = next;
                }
            }
            width = std::max(width, m.horizontalAdvance(cur));
            ++lines;
        }
        // Heights use the rounded ascent plus descent times the line count. The field sizes add 4
        // for the gutters, and a wrapped field's width is the width given.
        const double ascent = std::round(m.ascent()), descent = std::round(m.descent());
        ObjectPtr r = in.newObject();
        in.set(r, QStringLiteral("ascent"), Value(ascent));
        in.set(r, QStringLiteral("descent"), Value(descent));
        in.set(r, QStringLiteral("width"), Value(std::round(width)));
        in.set(r, QStringLiteral("height"), Value((ascent + descent) * lines));
        in.set(r, QStringLiteral("textFieldHeight"), Value((ascent + descent) * lines + 4));
        in.set(r, QStringLiteral("textFieldWidth"), Value(wrap ? limit : std::round(width) + 4));
        return Value(r);
    }, Attr::DontEnum | Attr::DontDelete);
}

namespace {

// Only the low 24 bits are used.
QColor rgbColor(double rgb)
{
    const uint32_t v = toUint32(rgb);
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

// Inverse of rgbColor; alpha is dropped.
double rgbOf(const QColor &c)
{
    return double((c.red() << 16) | (c.green() << 8) | c.blue());
}

DisplayObject *textOf(const Value &self)
{
    // Only edit text display objects count; anything else gives null, and each method then does
    // nothing.
    DisplayObject *d = Interpreter::displayOf(self);
    return d && d->kind() == CharKind::EditText ? d : nullptr;
}

// The characters of HTML text: tags dropped, paragraphs and line breaks
// as carriage returns (none after the last paragraph), entities decoded.
QString plainFromHtml(const QString &html)
{
    QString out;
    bool pendingBreak = false;
    for (qsizetype i = 0; i < html.size();) {
        const QChar c = html[i];
        // An unclosed tag ends the text there.
        if (c == QLatin1Char('<')) {
            const qsizetype end = html.indexOf(QLatin1Char('>'), i);
            if (end < 0)
                break;
            const QString tag = html.mid(i + 1, end - i - 1).trimmed().toLower();
            const QString name = tag.section(QLatin1Char(' '), 0, 0);
            // A br writes a break at once. A closing p or li only marks one, written before the
            // next character, so closes at the very end add nothing. Example: "<p>a</p><p>b</p>"
            // gives "a\rb".
            if (name == QLatin1String("br") || name == QLatin1String("br/"))
                out += QLatin1Char('\r');
            else if (name == QLatin1String("/p") || name == QLatin1String("/li"))
                pendingBreak = true;
            i = end + 1;
            continue;
        }
        if (pendingBreak) {
            out += QLatin1Char('\r');
            pendingBreak = false;
        }
        // Only these six named entities are decoded, without regard to case; any other ampersand,
        // numeric ones included, is kept as written.
        if (c == QLatin1Char('&')) {
            static const std::pair<const char *, char16_t> entities[] = {
                {"&lt;", u'<'}, {"&gt;", u'>'}, {"&amp;", u'&'}, {"&quot;", u'"'}, {"&apos;", u'\''}, {"&nbsp;", u'\u00a0'}};
            bool matched = false;
            for (const auto &[e, ch] : entities)
                if (html.mid(i, qsizetype(std::strlen(e))).compare(QLatin1String(e), Qt::CaseInsensitive) == 0) {
                    out += QChar(ch);
                    i += qsizetype(std::strlen(e));
                    matched = true;
                    break;
                }
            if (matched)
                continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// What a field keeps for scripts beyond its definition.
struct FieldState : HostData {
    // Defaults for a field no script has touched; stateOf then takes background and autoSize from
    // the definition.
    bool background = false, condenseWhite = false, mouseWheelEnabled = true;
    double backgroundColor = 0xFFFFFF, borderColor = 0;
    int maxChars = 0;
    QString autoSize = QStringLiteral("none");
    Value restrict = Value::null(), tabIndex, styleSheet;
    int scroll = 1, hscroll = 0;
    QString antiAliasType = QStringLiteral("normal"), gridFitType = QStringLiteral("pixel");
    double sharpness = 0, thickness = 0;
    // The colour new text takes, where it differs from the text's.
    std::optional<double> newColor;
    bool htmlSource = false; // what a script set was HTML
    void visit(const std::function<void(const ObjectPtr &)> &f) const override
    {
        for (const Value *x : {&restrict, &tabIndex, &styleSheet})
            if (x->type == Value::Obj)
                f(x->o);
    }
};

// Made on first use and hung on the field's object as host data, so it lasts as long as that
// object. background starts as the definition's border flag, and autoSize as "left" or "none".
FieldState &stateOf(DisplayObject *d)
{
    const ObjectPtr o = d->object();
    if (auto *s = o->hostAs<FieldState>())
        return *s;
    auto s = std::make_shared<FieldState>();
    const auto *t = static_cast<const EditTextChar *>(d->character);
    s->background = t->border;
    s->autoSize = QLatin1String(t->autoSize ? "left" : "none");
    o->host = s;
    return *s;
}

// The format a field's text has (one format for the whole field).
ObjectPtr fieldFormat(Interpreter &in, DisplayObject *d)
{
    const auto *t = static_cast<const EditTextChar *>(d->character);
    ObjectPtr f = newTextFormat(in);
    if (!f)
        return f;
    // A field set in a device font by a script, else its own font's name.
    QString font = t->deviceFont;
    // The font is looked up in the field's own movie, falling back to the player's movie.
    if (font.isEmpty() && t->fontId) {
        const Movie &movie = d->movie ? *d->movie : in.player().movie();
        if (const Character *c = movie.character(t->fontId); c && c->kind == CharKind::Font)
            font = static_cast<const FontChar *>(c)->name;
    }
    setFormatField(in, f, "font", Value(font.isEmpty() ? QStringLiteral("Times New Roman") : font));
    // Sizes and margins in the definition are divided by 20 and rounded: a height of 240 gives
    // size 12.
    setFormatField(in, f, "size", Value(std::round(t->height / 20)));
    setFormatField(in, f, "color", Value(rgbOf(t->color)));
    setFormatField(in, f, "bold", Value(t->bold > 0));
    setFormatField(in, f, "italic", Value(t->italic > 0));
    setFormatField(in, f, "underline", Value(false));
    setFormatField(in, f, "url", Value(QString()));
    setFormatField(in, f, "target", Value(QString()));
    // Align codes 1, 2 and 3 are right, center and justify; any other code is left.
    setFormatField(in, f, "align", Value(t->align == 1 ? "right" : t->align == 2 ? "center" : t->align == 3 ? "justify" : "left"));
    setFormatField(in, f, "leftMargin", Value(std::round(t->leftMargin / 20)));
    setFormatField(in, f, "rightMargin", Value(std::round(t->rightMargin / 20)));
    setFormatField(in, f, "indent", Value(std::round(t->indent / 20)));
    setFormatField(in, f, "leading", Value(std::round(t->leading / 20)));
    setFormatField(in, f, "blockIndent", Value(0.0));
    setFormatField(in, f, "tabStops", Value(in.newArray()));
    setFormatField(in, f, "bullet", Value(false));
    setFormatField(in, f, "kerning", Value(false));
    setFormatField(in, f, "letterSpacing", Value(0.0));
    return f;
}

// Shared by setTextFormat (whole false) and setNewTextFormat (whole true). Only color, font, size,
// bold, italic and align are applied, and null fields are left alone.
Value applyFormat(Interpreter &in, const Value &self, Args &a, bool whole)
{
    DisplayObject *d = textOf(self);
    // The format is the last argument when there are several and the last is an object, else the
    // first: setTextFormat(0, 5, fmt) and setTextFormat(fmt) both take fmt.
    const Value f = a[a.size() > 1 && a.v.back().type == Value::Obj ? a.size() - 1 : 0];
    if (!d || f.type != Value::Obj)
        return {};
    // Formats apply to the characters in range; an empty field has none.
    if (!whole && in.fieldText(d).isEmpty())
        return {};
    EditTextChar *t = d->ownTextChar();
    // The colour new text takes stays as it was when the text there is
    // changes colour, and the reverse.
    FieldState &state = stateOf(d);
    const double before = state.newColor ? *state.newColor : rgbOf(t->color);
    const Value c = formatField(in, f.o, "color");
    // For setNewTextFormat only the new-text colour changes, masked to 24 bits. For setTextFormat
    // the text takes the colour and the new-text colour is pinned to its earlier value, so
    // textColor and getNewTextFormat still report that value.
    if (!c.isNullish()) {
        if (whole)
            state.newColor = double(toUint32(in.toNumber(c)) & 0xFFFFFF);
        else {
            state.newColor = before;
            t->color = rgbColor(in.toNumber(c));
        }
    }
    auto given = [&](const char *k) {
        const Value v = formatField(in, f.o, k);
        return v.isNullish() ? std::optional<Value>() : std::optional<Value>(v);
    };
    if (const auto v = given("font"))
        t->deviceFont = in.toString(*v);
    // A size that is not finite is ignored; any other is clamped to 1..1000 and stored times 20.
    if (const auto v = given("size"); v && std::isfinite(in.toNumber(*v)))
        t->height = std::clamp(in.toNumber(*v), 1.0, 1000.0) * 20;
    if (const auto v = given("bold"))
        t->bold = in.toBool(*v);
    if (const auto v = given("italic"))
        t->italic = in.toBool(*v);
    if (const auto v = given("align")) {
        const QString al = in.toString(*v);
        // An unknown alignment sets left here, unlike the TextFormat setter, which keeps the old
        // value.
        t->align = al == QLatin1String("right") ? 1 : al == QLatin1String("center") ? 2 : al == QLatin1String("justify") ? 3 : 0;
    }
    return {};
}

// The properties of text fields, as for..in lists them.
const char *const kFieldProps[] = {
    "styleSheet", "mouseWheelEnabled", "condenseWhite", "restrict", "textHeight", "textWidth", "bottomScroll",
    "length", "selectable", "multiline", "password", "wordWrap", "background", "border", "html", "embedFonts",
    "maxChars", "maxhscroll", "hscroll", "variable", "htmlText", "type", "text", "autoSize", "tabIndex",
    "textColor", "backgroundColor", "borderColor", "maxscroll", "scroll", "filters", "sharpness", "thickness",
    "antiAliasType", "gridFitType"};
// From here on the properties came with version 8 movies.
constexpr int kFirstVersion8Prop = 30;

} // namespace

ORV_AVM1_INSTALL(TextField, 30)
{
    ObjectPtr proto = in.newObject();
    in.setProto(QStringLiteral("TextField"), proto);
    // A field on the stage listens to its own events.
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &) -> Value {
        // A field on the stage is made a broadcaster and put at index 0 of its own listener list;
        // a plain object built with new TextField gets neither.
        if (textOf(self)) {
            initializeBroadcaster(in, self.o);
            if (const ObjectPtr l = in.get(self.o, QStringLiteral("_listeners")).o)
                in.set(l, QStringLiteral("0"), self);
        }
        return {};
    });
    in.define(ctor, QStringLiteral("prototype"), Value(proto), Attr::DontEnum | Attr::Version6);
    in.define(proto, QStringLiteral("constructor"), Value(ctor), Attr::DontEnum);
    in.define(in.global(), QStringLiteral("TextField"), Value(ctor), Attr::DontEnum);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete | Attr::Version6;
    in.defineMethod(proto, QStringLiteral("replaceSel"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        // replaceSel appends its argument to the end of the text.
        if (DisplayObject *d = textOf(self); d && a.size())
            in.setTextField(d, QStringLiteral("text"), Value(in.fieldText(d) + in.toString(a[0])));
        return {};
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getTextFormat"), [](Interpreter &in, const Value &self, Args &) -> Value {
        DisplayObject *d = textOf(self);
        return d ? Value(fieldFormat(in, d)) : Value();
    }, hidden);
    in.defineMethod(proto, QStringLiteral("setTextFormat"), [](Interpreter &in, const Value &self, Args &a) {
        return applyFormat(in, self, a, false);
    }, hidden);
    in.defineMethod(proto, QStringLiteral("removeTextField"), [](Interpreter &in, const Value &self, Args &) -> Value {
        DisplayObject *d = textOf(self);
        // Only fields at depth 16384 or above are removed; getDepth reports the depth less 16384.
        if (d && d->parent && d->depth >= 16384)
            d->parent->removeChild(d->depth);
        (void)in;
        return {};
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getNewTextFormat"), [](Interpreter &in, const Value &self, Args &) -> Value {
        DisplayObject *d = textOf(self);
        if (!d)
            return {};
        const ObjectPtr f = fieldFormat(in, d);
        Value color;
        // Differs from getTextFormat only in colour, which comes from the textColor property, so a
        // colour pinned by setTextFormat shows here.
        in.getTextField(d, QStringLiteral("textColor"), &color);
        setFormatField(in, f, "color", color);
        return Value(f);
    }, hidden);
    in.defineMethod(proto, QStringLiteral("setNewTextFormat"), [](Interpreter &in, const Value &self, Args &a) {
        return applyFormat(in, self, a, true);
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getDepth"), [](Interpreter &, const Value &self, Args &) -> Value {
        DisplayObject *d = textOf(self);
        return d ? Value(double(d->depth - 16384)) : Value();
    }, hidden);
    in.defineMethod(proto, QStringLiteral("replaceText"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        DisplayObject *d = textOf(self);
        if (!d || a.size() < 3)
            return {};
        const QString text = in.fieldText(d);
        // Both bounds are clamped into the text, and the end is never before the start:
        // replaceText(4, 2, "x") on "abcdef" gives "abcdxef".
        const qsizetype from = std::clamp<qsizetype>(in.toInt(a[0]), 0, text.size());
        const qsizetype to = std::clamp<qsizetype>(in.toInt(a[1]), from, text.size());
        in.setTextField(d, QStringLiteral("text"), Value(text.left(from) + in.toString(a[2]) + text.mid(to)));
        return {};
    }, Attr::DontEnum | Attr::DontDelete | Attr::Version8);
    // Newest first for for..in: define them in reverse.
    for (int i = int(std::size(kFieldProps)) - 1; i >= 0; --i) {
        const QString name = QLatin1String(kFieldProps[i]);
        // Older movies see the newer properties as plain slots.
        if (i >= kFirstVersion8Prop && in.version() < 8) {
            // In movies before version 8, the version 8 names become undefined data slots on the
            // prototype, with no accessor.
            in.define(proto, name, Value());
            continue;
        }
        // Each accessor passes its name to getTextField or setTextField; on an object that is not
        // a field, both do nothing. Attribute 0 leaves them enumerable.
        in.defineGetter(proto, name,
                        [name](Interpreter &in, const Value &self, Args &) -> Value {
                            Value out;
                            if (DisplayObject *d = textOf(self); d && in.getTextField(d, name, &out))
                                return out;
                            return {};
                        },
                        [name](Interpreter &in, const Value &self, Args &a) -> Value {
                            if (DisplayObject *d = textOf(self))
                                in.setTextField(d, name, a[0]);
                            return {};
                        },
                        0);
    }
}

// Text set by a script wins. Next comes a bound variable looked up on the parent clip's object,
// used when found and not undefined. Last is the definition's text.
QString Interpreter::fieldText(DisplayObject *d)
{
    const auto *t = static_cast<const EditTextChar *>(d->character);
    if (d->editTextSet)
        return d->editText;
    if (!t->variable.isEmpty() && d->parent) {
        bool found = false;
        const ObjectPtr owner = d->parent->object();
        const Value v = lookupIn(owner, t->variable, Value(owner), &found);
        if (found && !v.isUndefined())
            return toString(v);
    }
    return t->text;
}

bool Interpreter::getTextField(DisplayObject *d, const QString &name, Value *out)
{
    const auto *t = static_cast<const EditTextChar *>(d->character);
    auto is = [&](const char *n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("text") || is("htmlText") || is("length")) {
        QString text = fieldText(d);
        // Text from the field's definition or from htmlText is HTML in an
        // HTML field; scripts reading text see its characters.
        const auto *s = d->object()->hostAs<FieldState>();
        // A script's assignment counts as HTML only when it came through htmlText, while the
        // definition's text counts whenever the field is HTML. Example: in an HTML field, htmlText
        // "<b>a</b>" reads back through text as "a", with length 1.
        const bool fromHtml = t->html && (!d->editTextSet || (s && s->htmlSource));
        if (fromHtml && !is("htmlText"))
            text = plainFromHtml(text);
        *out = is("length") ? Value(double(text.size())) : Value(text);
        return true;
    }
    if (is("textColor")) {
        const auto *s = d->object()->hostAs<FieldState>();
        *out = Value(s && s->newColor ? *s->newColor : rgbOf(t->color));
        return true;
    }
    const std::pair<const char *, bool> flags[] = {{"border", t->border},       {"wordWrap", t->wordWrap},
                                                   {"multiline", t->multiline}, {"html", t->html},
                                                   {"password", t->password},   {"selectable", !t->noSelect},
                                                   {"embedFonts", t->useOutlines}};
    for (const auto &[n, v] : flags)
        if (is(n)) {
            *out = Value(v);
            return true;
        }
    if (is("variable")) {
        *out = t->variable.isEmpty() ? Value::null() : Value(t->variable);
        return true;
    }
    if (is("type")) {
        *out = Value(QLatin1String(t->readOnly ? "dynamic" : "input"));
        return true;
    }
    // Script-only state; names not a field's return false below.
    static const char *const stateNames[] = {"background", "backgroundColor", "borderColor", "maxChars", "autoSize",
                                             "restrict", "tabIndex", "styleSheet", "condenseWhite", "mouseWheelEnabled",
                                             "scroll", "hscroll", "maxscroll", "maxhscroll", "bottomScroll",
                                             "antiAliasType", "gridFitType", "sharpness", "thickness", "filters",
                                             "textWidth", "textHeight"};
    // Names match without regard to case, and the index picks the case below, so the switch must
    // follow this list's order.
    int which = -1;
    for (int i = 0; i < int(std::size(stateNames)); ++i)
        if (is(stateNames[i]))
            which = i;
    if (which < 0)
        return false;
    const FieldState &s = stateOf(d);
    switch (which) {
    case 0: *out = Value(s.background); break;
    case 1: *out = Value(s.backgroundColor); break;
    case 2: *out = Value(s.borderColor); break;
    // A maxChars of 0 means no limit and reads as null.
    case 3: *out = s.maxChars > 0 ? Value(double(s.maxChars)) : Value::null(); break;
    case 4: *out = Value(s.autoSize); break;
    case 5: *out = s.restrict; break;
    case 6: *out = s.tabIndex; break;
    case 7: *out = s.styleSheet; break;
    case 8: *out = Value(s.condenseWhite); break;
    case 9: *out = Value(s.mouseWheelEnabled); break;
    case 10: *out = Value(double(s.scroll)); break;
    case 11: *out = Value(double(s.hscroll)); break;
    // maxscroll always reads 1 and maxhscroll 0, and bottomScroll equals scroll. filters give a
    // new empty array each time, and textWidth and textHeight read 0.
    case 12: *out = Value(1.0); break;
    case 13: *out = Value(0.0); break;
    case 14: *out = Value(double(s.scroll)); break;
    case 15: *out = Value(s.antiAliasType); break;
    case 16: *out = Value(s.gridFitType); break;
    case 17: *out = Value(s.sharpness); break;
    case 18: *out = Value(s.thickness); break;
    case 19: *out = Value(newArray()); break;
    default: *out = Value(0.0); break;
    }
    return true;
}

// Returns false only for names it does not know; every known name gives true, read-only ones
// included.
bool Interpreter::setTextField(DisplayObject *d, const QString &name, const Value &v)
{
    auto is = [&](const char *n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("text") || is("htmlText")) {
        // Text and htmlText store the same string; htmlSource records which one was used, for
        // getTextField.
        d->editText = toString(v);
        d->editTextSet = true;
        stateOf(d).htmlSource = is("htmlText");
        // A field bound to a variable sets the variable too.
        const auto *t = static_cast<const EditTextChar *>(d->character);
        // Only a field whose definition names a variable and that has a parent writes the
        // variable, on the parent clip's object.
        if (!t->variable.isEmpty() && d->parent)
            set(d->parent->object(), t->variable, Value(d->editText));
        return true;
    }
    if (is("textColor")) {
        // Setting textColor recolours the text and clears any pinned new-text colour.
        d->ownTextChar()->color = rgbColor(toNumber(v));
        stateOf(d).newColor.reset();
        return true;
    }
    // Each flag pairs with the name at the same index in names below.
    bool EditTextChar::*flags[] = {&EditTextChar::border,   &EditTextChar::wordWrap, &EditTextChar::multiline,
                                   &EditTextChar::html,     &EditTextChar::password, &EditTextChar::useOutlines};
    const char *names[] = {"border", "wordWrap", "multiline", "html", "password", "embedFonts"};
    for (int i = 0; i < 6; ++i)
        if (is(names[i])) {
            d->ownTextChar()->*flags[i] = toBool(v);
            return true;
        }
    if (is("selectable")) {
        d->ownTextChar()->noSelect = !toBool(v);
        return true;
    }
    if (is("type")) {
        const QString k = toString(v).toLower();
        // Other type names are ignored without error.
        if (k == QLatin1String("input") || k == QLatin1String("dynamic"))
            d->ownTextChar()->readOnly = k == QLatin1String("dynamic");
        return true;
    }
    if (is("variable")) {
        d->ownTextChar()->variable = v.isNullish() ? QString() : toString(v);
        return true;
    }
    FieldState &s = stateOf(d);
    if (is("background"))
        s.background = toBool(v);
    else if (is("backgroundColor"))
        s.backgroundColor = double(toUint32(toNumber(v)) & 0xFFFFFF);
    else if (is("borderColor"))
        s.borderColor = double(toUint32(toNumber(v)) & 0xFFFFFF);
    else if (is("maxChars"))
        s.maxChars = std::max(0, toInt(v));
    else if (is("autoSize")) {
        // A boolean true means "left" and false means "none", and unknown strings become "none";
        // the definition's autoSize flag follows the result.
        QString a = v.type == Value::Bool ? QLatin1String(toBool(v) ? "left" : "none") : toString(v).toLower();
        if (a != QLatin1String("left") && a != QLatin1String("center") && a != QLatin1String("right"))
            a = QStringLiteral("none");
        s.autoSize = a;
        d->ownTextChar()->autoSize = a != QLatin1String("none");
    } else if (is("restrict"))
        s.restrict = v.isNullish() ? Value::null() : Value(toString(v));
    else if (is("tabIndex"))
        s.tabIndex = v;
    else if (is("styleSheet"))
        s.styleSheet = v;
    else if (is("condenseWhite"))
        s.condenseWhite = toBool(v);
    else if (is("mouseWheelEnabled"))
        s.mouseWheelEnabled = toBool(v);
    else if (is("scroll"))
        s.scroll = 1; // one screen of text until fields lay out lines
    else if (is("hscroll"))
        s.hscroll = 0;
    else if (is("antiAliasType")) {
        const QString k = toString(v);
        if (k == QLatin1String("normal") || k == QLatin1String("advanced"))
            s.antiAliasType = k;
    } else if (is("gridFitType")) {
        const QString k = toString(v);
        if (k == QLatin1String("none") || k == QLatin1String("pixel") || k == QLatin1String("subpixel"))
            s.gridFitType = k;
    } else if (is("sharpness"))
        s.sharpness = std::clamp(toNumber(v), -400.0, 400.0);
    else if (is("thickness"))
        s.thickness = std::clamp(toNumber(v), -200.0, 200.0);
    else if (is("maxscroll") || is("maxhscroll") || is("bottomScroll") || is("textWidth") || is("textHeight")
             || is("length") || is("filters"))
        ; // read only
    else
        return false;
    return true;
}

// TextSnapshot exists with these methods, and none of them does anything.
ORV_AVM1_INSTALL(TextSnapshot, 60)
{
    // Static text of a clip is not offered to scripts; snapshots hold none.
    defineInertClass(in, QStringLiteral("TextSnapshot"),
                     {"getCount", "setSelected", "getSelected", "getText", "getSelectedText", "hitTestTextNearPos",
                      "findText", "setSelectColor", "getTextRunInfo"});
}

} // namespace orv::flash::avm1
