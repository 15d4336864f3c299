// Classes of named constants that drawing, text, stage, input and
// loading code pass around.
#include "flash/avm2/display/runtime.h"

namespace orv::flash::avm2 {

namespace {

// One class's constants: its qualified name and its pairs of constant name and value text. A value
// text that starts with '#' holds an integer; any other text is kept as a string.
struct Constants {
    const char *cls;
    // Constants are added to the class in this order. Two names may share a value, as AMF3 and
    // DEFAULT do in ObjectEncoding.
    std::vector<std::pair<const char *, const char *>> values;
};

// Each entry becomes one final, sealed class in installConstants. Only a leading '#' marks an
// integer: "#8" becomes the int 8, while "8x8" in StageQuality stays a string because it does not
// start with '#'. allNames also reads this array to build the registration key, so adding an entry
// here both defines the class and registers it.
const Constants tables[] = {
    {"flash.display::GradientType", {{"LINEAR", "linear"}, {"RADIAL", "radial"}}},
    {"flash.display::SpreadMethod", {{"PAD", "pad"}, {"REFLECT", "reflect"}, {"REPEAT", "repeat"}}},
    {"flash.display::InterpolationMethod", {{"RGB", "rgb"}, {"LINEAR_RGB", "linearRGB"}}},
    {"flash.display::LineScaleMode", {{"NORMAL", "normal"}, {"NONE", "none"}, {"VERTICAL", "vertical"}, {"HORIZONTAL", "horizontal"}}},
    {"flash.display::CapsStyle", {{"ROUND", "round"}, {"NONE", "none"}, {"SQUARE", "square"}}},
    {"flash.display::JointStyle", {{"ROUND", "round"}, {"BEVEL", "bevel"}, {"MITER", "miter"}}},
    {"flash.display::BlendMode", {{"NORMAL", "normal"}, {"LAYER", "layer"}, {"MULTIPLY", "multiply"}, {"SCREEN", "screen"},
                                  {"LIGHTEN", "lighten"}, {"DARKEN", "darken"}, {"DIFFERENCE", "difference"}, {"ADD", "add"},
                                  {"SUBTRACT", "subtract"}, {"INVERT", "invert"}, {"ALPHA", "alpha"}, {"ERASE", "erase"},
                                  {"OVERLAY", "overlay"}, {"HARDLIGHT", "hardlight"}, {"SHADER", "shader"}}},
    {"flash.display::PixelSnapping", {{"NEVER", "never"}, {"ALWAYS", "always"}, {"AUTO", "auto"}}},
    {"flash.display::StageScaleMode", {{"EXACT_FIT", "exactFit"}, {"NO_BORDER", "noBorder"}, {"NO_SCALE", "noScale"}, {"SHOW_ALL", "showAll"}}},
    {"flash.display::StageAlign", {{"TOP", "T"}, {"BOTTOM", "B"}, {"LEFT", "L"}, {"RIGHT", "R"}, {"TOP_LEFT", "TL"}, {"TOP_RIGHT", "TR"},
                                   {"BOTTOM_LEFT", "BL"}, {"BOTTOM_RIGHT", "BR"}}},
    {"flash.display::StageQuality", {{"LOW", "low"}, {"MEDIUM", "medium"}, {"HIGH", "high"}, {"BEST", "best"},
                                     {"HIGH_8X8", "8x8"}, {"HIGH_8X8_LINEAR", "8x8linear"}, {"HIGH_16X16", "16x16"},
                                     {"HIGH_16X16_LINEAR", "16x16linear"}}},
    {"flash.display::StageDisplayState", {{"FULL_SCREEN", "fullScreen"}, {"FULL_SCREEN_INTERACTIVE", "fullScreenInteractive"}, {"NORMAL", "normal"}}},
    {"flash.display::TriangleCulling", {{"NONE", "none"}, {"POSITIVE", "positive"}, {"NEGATIVE", "negative"}}},
    {"flash.display::GraphicsPathWinding", {{"EVEN_ODD", "evenOdd"}, {"NON_ZERO", "nonZero"}}},
    {"flash.display::BitmapDataChannel", {{"RED", "#1"}, {"GREEN", "#2"}, {"BLUE", "#4"}, {"ALPHA", "#8"}}},
    {"flash.display::GraphicsPathCommand", {{"NO_OP", "#0"}, {"MOVE_TO", "#1"}, {"LINE_TO", "#2"}, {"CURVE_TO", "#3"}, {"WIDE_MOVE_TO", "#4"},
                                            {"WIDE_LINE_TO", "#5"}, {"CUBIC_CURVE_TO", "#6"}}},
    {"flash.display::ActionScriptVersion", {{"ACTIONSCRIPT2", "#2"}, {"ACTIONSCRIPT3", "#3"}}},
    {"flash.display::SWFVersion", {{"FLASH1", "#1"}, {"FLASH2", "#2"}, {"FLASH3", "#3"}, {"FLASH4", "#4"}, {"FLASH5", "#5"}, {"FLASH6", "#6"},
                                   {"FLASH7", "#7"}, {"FLASH8", "#8"}, {"FLASH9", "#9"}, {"FLASH10", "#10"}, {"FLASH11", "#11"}}},
    {"flash.filters::BitmapFilterQuality", {{"LOW", "#1"}, {"MEDIUM", "#2"}, {"HIGH", "#3"}}},
    {"flash.filters::BitmapFilterType", {{"INNER", "inner"}, {"OUTER", "outer"}, {"FULL", "full"}}},
    {"flash.filters::DisplacementMapFilterMode", {{"WRAP", "wrap"}, {"CLAMP", "clamp"}, {"IGNORE", "ignore"}, {"COLOR", "color"}}},
    {"flash.text::TextFieldAutoSize", {{"NONE", "none"}, {"LEFT", "left"}, {"CENTER", "center"}, {"RIGHT", "right"}}},
    {"flash.text::TextFormatAlign", {{"LEFT", "left"}, {"CENTER", "center"}, {"RIGHT", "right"}, {"JUSTIFY", "justify"},
                                     {"START", "start"}, {"END", "end"}}},
    {"flash.text::TextFieldType", {{"DYNAMIC", "dynamic"}, {"INPUT", "input"}}},
    {"flash.text::AntiAliasType", {{"NORMAL", "normal"}, {"ADVANCED", "advanced"}}},
    {"flash.text::GridFitType", {{"NONE", "none"}, {"PIXEL", "pixel"}, {"SUBPIXEL", "subpixel"}}},
    {"flash.text::TextDisplayMode", {{"LCD", "lcd"}, {"CRT", "crt"}, {"DEFAULT", "default"}}},
    {"flash.text::FontStyle", {{"REGULAR", "regular"}, {"BOLD", "bold"}, {"ITALIC", "italic"}, {"BOLD_ITALIC", "boldItalic"}}},
    {"flash.text::FontType", {{"EMBEDDED", "embedded"}, {"EMBEDDED_CFF", "embeddedCFF"}, {"DEVICE", "device"}}},
    {"flash.net::URLLoaderDataFormat", {{"TEXT", "text"}, {"VARIABLES", "variables"}, {"BINARY", "binary"}}},
    {"flash.net::URLRequestMethod", {{"GET", "GET"}, {"POST", "POST"}, {"PUT", "PUT"}, {"DELETE", "DELETE"}, {"HEAD", "HEAD"},
                                     {"OPTIONS", "OPTIONS"}}},
    {"flash.ui::KeyLocation", {{"STANDARD", "#0"}, {"LEFT", "#1"}, {"RIGHT", "#2"}, {"NUM_PAD", "#3"}, {"D_PAD", "#4"}}},
    {"flash.events::EventPhase", {{"CAPTURING_PHASE", "#1"}, {"AT_TARGET", "#2"}, {"BUBBLING_PHASE", "#3"}}},
    {"flash.utils::Endian", {{"BIG_ENDIAN", "bigEndian"}, {"LITTLE_ENDIAN", "littleEndian"}}},
    {"flash.net::ObjectEncoding", {{"AMF0", "#0"}, {"AMF3", "#3"}, {"DEFAULT", "#3"}}},
    {"flash.utils::CompressionAlgorithm", {{"DEFLATE", "deflate"}, {"ZLIB", "zlib"}, {"LZMA", "lzma"}}},
};

// Builds every class in tables through one ClassBuilder per entry and finishes each with done().
void installConstants(Vm &vm)
{
    for (const Constants &t : tables) {
        const QString name = QLatin1String(t.cls);
        // A class name that is already an own dynamic entry of the builtin global is skipped, so
        // running this again, or after another installer defined the same class, does not rebuild
        // it.
        if (vm.builtinGlobal()->ownDynamic(name))
            continue;
        ClassBuilder b(vm, name);
        b.final().sealed();
        for (const auto &[k, v] : t.values) {
            const QString text = QLatin1String(v);
            // The '#' is stripped and the rest is read with QString::toInt, so "#10" gives
            // Value(10); text that is not a valid integer after the '#' would give 0. Without '#'
            // the whole text is the string value.
            b.constant(QLatin1String(k), text.startsWith(QLatin1Char('#')) ? Value(text.mid(1).toInt()) : Value(text));
        }
        // Nothing is installed for a class until done() is called, so this must follow the last
        // constant.
        b.done();
    }
}

// Builds flash.ui::Keyboard with key-code constants: first a table of named keys, then generated
// runs for letters, digits and function keys, then three static members that take no input.
void installKeyboard(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.ui::Keyboard"));
    b.final().sealed();
    const std::pair<const char *, int> keys[] = {
        {"BACKSPACE", 8}, {"TAB", 9}, {"ENTER", 13}, {"COMMAND", 15}, {"SHIFT", 16}, {"CONTROL", 17}, {"ALTERNATE", 18},
        {"CAPS_LOCK", 20}, {"NUMPAD", 21}, {"ESCAPE", 27}, {"SPACE", 32}, {"PAGE_UP", 33}, {"PAGE_DOWN", 34}, {"END", 35},
        {"HOME", 36}, {"LEFT", 37}, {"UP", 38}, {"RIGHT", 39}, {"DOWN", 40}, {"INSERT", 45}, {"DELETE", 46},
        {"NUMPAD_MULTIPLY", 106}, {"NUMPAD_ADD", 107}, {"NUMPAD_ENTER", 108}, {"NUMPAD_SUBTRACT", 109}, {"NUMPAD_DECIMAL", 110},
        {"NUMPAD_DIVIDE", 111}, {"SEMICOLON", 186}, {"EQUAL", 187}, {"COMMA", 188}, {"MINUS", 189}, {"PERIOD", 190},
        {"SLASH", 191}, {"BACKQUOTE", 192}, {"LEFTBRACKET", 219}, {"BACKSLASH", 220}, {"RIGHTBRACKET", 221}, {"QUOTE", 222}};
    for (const auto &[name, code] : keys)
        b.constant(QLatin1String(name), Value(code));
    // Letters map to consecutive codes from 65, so i = 2 gives the constant "C" with the value 67,
    // and "Z" gets 90.
    for (int i = 0; i < 26; ++i)
        b.constant(QString(QChar('A' + i)), Value(65 + i));
    // Each digit gets two constants: the top-row code from 48 and the keypad code from 96. For i =
    // 5 that is NUMBER_5 = 53 and NUMPAD_5 = 101.
    for (int i = 0; i < 10; ++i) {
        b.constant(QStringLiteral("NUMBER_%1").arg(i), Value(48 + i));
        b.constant(QStringLiteral("NUMPAD_%1").arg(i), Value(96 + i));
    }
    // Function keys start at 112 for F1, so F15 is 111 + 15 = 126.
    for (int i = 1; i <= 15; ++i)
        b.constant(QStringLiteral("F%1").arg(i), Value(111 + i));
    // capsLock and numLock always read false, whatever state the keyboard is in. isAccessible also
    // always returns false.
    b.staticGetter(QStringLiteral("capsLock"), [](Vm &, const Value &, Args) { return Value(false); });
    b.staticGetter(QStringLiteral("numLock"), [](Vm &, const Value &, Args) { return Value(false); });
    b.staticMethod(QStringLiteral("isAccessible"), [](Vm &, const Value &, Args) { return Value(false); });
    b.done();
}

// Joins every class name in tables with single spaces. The result is the registration key, so one
// call of installConstants serves all of these classes.
QString allNames()
{
    QStringList out;
    for (const Constants &t : tables)
        out << QLatin1String(t.cls);
    return out.join(QLatin1Char(' '));
}

} // namespace

// The bytes must stay alive after registration because only the constData pointer is passed on, so
// they are held in a static. tables is defined earlier in this file, so it is already initialised
// when allNames runs here.
static const QByteArray constantNames = allNames().toLatin1();
AVM2_REGISTER(constantNames.constData(), installConstants);
AVM2_REGISTER("flash.ui::Keyboard", installKeyboard);

} // namespace orv::flash::avm2
