/*
 * Tables of the dialog filters and panel effects. Each entry has its sliders, label rules and a
 * list of steps that call picture operations, with arguments taken from slider values, the chosen
 * colour or the picture centre. resolve() turns an entry's steps and the current settings into
 * concrete calls. run() then sends each call, in order, to a table of operation functions, working
 * on the target picture and an optional overlay. The panel pages form a ring, and the page tips
 * name the neighbouring pages.
 */
#include "fx/catalog.h"

#include "fx/library.h"

#include "fx/orvane.h"
#include "fx/qtpicture.h"

#include <cmath>

namespace orv::fx {

namespace {

using R = LabelRule;

// An enabled slider with a label, range and start value. The form without a label gets its text
// from the label rule (see startLabel). offLabelled is a disabled slider that only shows text.
constexpr Slider on(const char *label, int min, int max, int start) { return {true, label, min, max, start}; }
constexpr Slider on(int min, int max, int start) { return {true, nullptr, min, max, start}; }
constexpr Slider offLabelled(const char *label) { return {false, label, 0, 0, 0}; }

// Label rules: Value shows prefix plus the slider value, Reverse shows prefix plus base minus the
// value, Fixed shows the text alone, and keep() leaves the label as it is.
constexpr R num(const char *prefix) { return {R::Value, prefix, 0}; }
constexpr R reverse(const char *prefix, int base) { return {R::Reverse, prefix, base}; }
constexpr R fixed(const char *text) { return {R::Fixed, text, 0}; }
constexpr R keep() { return {}; }

// A preset holds up to three slider values and how many of them are used; an overlay preset
// instead holds an image path and no values.
constexpr Preset p(int s0) { return {{s0, 0, 0}, 1, nullptr}; }
constexpr Preset p(int s0, int s1) { return {{s0, s1, 0}, 2, nullptr}; }
constexpr Preset p(int s0, int s1, int s2) { return {{s0, s1, s2}, 3, nullptr}; }
constexpr Preset overlay(const char *path) { return {{}, 0, path}; }

// Copies a list of at most five presets into the fixed-size array; unused slots stay
// value-initialised.
template <size_t N>
constexpr std::array<Preset, 5> presets(const Preset (&list)[N])
{
    std::array<Preset, 5> a{};
    for (size_t i = 0; i < N; ++i)
        a[i] = list[i];
    return a;
}

// Calls shared by several entries.
constexpr Step kEngrave0{Op::Engrave, {S(0).over(100)}};
constexpr Step kEmboss0{Op::Emboss, {S(0).over(100)}};
constexpr Step kEmboss1{Op::Emboss, {S(1).over(100)}};
constexpr Step kGamma1{Op::Gamma, {S(1).over(100)}};
constexpr Step kGamma2{Op::Gamma, {S(2).over(100)}};
// Argument order: centre x, centre y, colour, slider 2, slider 0, slider 1, then the constant 1.
// run() hands Light only the target, so the source setting has no effect here.
constexpr Step kLight{Op::Light, {centreX(), centreY(), colour(), S(2), S(0), S(1), value(1)}, Source::None};
constexpr Step kGrid{Op::Gridelines, {colour(), S(0), S(1)}};
constexpr Step kScan{Op::Scanlines, {colour(), S(0), S(1), value(-1), value(0), value(0)}};
// Replace colours near the chosen colour, within a tolerance from slider 0, with black; kBleach
// does the same with white.
constexpr Step kShadow{Op::ReplaceColors, {colour(), value(kBlack), S(0)}};
constexpr Step kBleach{Op::ReplaceColors, {colour(), value(kWhite), S(0)}};
// -1 means flip along that axis; fxMirror takes any nonzero value as true.
constexpr Step kMirrorH{Op::Mirror, {value(-1), value(0)}};
constexpr Step kMirrorV{Op::Mirror, {value(0), value(-1)}};
constexpr Step kMirrorHV{Op::Mirror, {value(-1), value(-1)}};

// In this table, the first flag is set exactly on the entries whose steps take colour(), and the
// second flag only on the entry that reads the overlay. Steps run in order, so the pillow-emboss
// entry first engraves by slider 0 / 100, then embosses by the same amount, then applies gamma
// with slider 1 / 100.
constexpr Filter kFilters[] = {
    {"突起浮雕", {on("高度:0", 0, 255, 85)}, false, false, {num("高度:")}, {kEngrave0}},
    {"凹陷浮雕", {on("深度:0", 0, 255, 85)}, false, false, {num("深度:")}, {kEmboss0}},
    {"浮雕", {on("浮雕", 0, 0, 0)}, false, false, {fixed("浮雕")}, {{Op::Relief, {}}}},
    {"枕状浮雕", {on("浮雕:0", 0, 255, 85), on(50, 255, 85)}, false, false,
     {num("深度:"), num("亮度:")}, {kEngrave0, kEmboss0, kGamma1}},
    {"色相", {on("色相:0", -100, 100, 0)}, false, false, {num("色相:")},
     {{Op::Hue, {S(0).over(100)}}}},
    {"曝光", {on("曝光度:0", 0, 255, 0)}, false, false, {num("曝光度:")},
     {{Op::Inversion, {S(0)}}}},
    {"色光", {on("色光:0", 0, 255, 0)}, true, false, {num("亮度:")},
     {{Op::AmbientLight, {colour(), S(0)}}}},
    {"颜色叠加", {on("颜色叠加", 0, 255, 0)}, true, false, {num("数量:")},
     {{Op::Tone, {colour(), S(0)}}}},
    {"光照效果", {on("亮度:0", 0, 255, 150), on(0, 255, 80), on(0, 255, 120)}, true, false,
     {num("扩展:"), num("亮度:"), num("范围:")}, {kLight}},
    {"暗调", {on("暗调:0", 0, 255, 0)}, true, false, {num("容差:")}, {kShadow}},
    {"去色", {on("容差:0", 0, 255, 0)}, true, false, {num("容差:")}, {kBleach}},
    {"马赛克", {on("大小:0", 0, 50, 3)}, false, false, {num("大小:")}, {{Op::Mosaic, {S(0)}}}},
    {"模糊", {on("模糊", 0, 0, 0)}, false, false, {num("程度:")}, {{Op::Blur, {}}}},
    {"亮度", {on("亮度:0", -255, 255, 0)}, false, false, {num("亮度:")},
     {{Op::Brightness, {S(0)}}}},
    {"Gamma值", {on("Gamma值:0", 0, 255, 100)}, false, false, {num("Gamma:")},
     {{Op::Gamma, {S(0).over(100)}}}},
    {"灰度", {on("灰度", 1, 1, 1)}, false, false, {keep()}, {{Op::Greyscale, {}}}},
    {"饱和度", {on("饱和度", 0, 255, 255)}, false, false, {{R::Percent, "饱和:", 0}},
     {{Op::Saturation, {S(0)}}}},
    {"黑白对比", {on("细节:0", 0, 255, 132), on("细节:0", 0, 255, 209), on("对比", 0, 30, 30)},
     false, false, {num("细节:"), num("纹理:"), num("对比:")}, {kEngrave0, kEmboss1, kGamma2}},
    {"颜色缩减", {on("色阶:90", 0, 255, 90)}, false, false, {num("色阶:")},
     {{Op::ReduceColors, {S(0)}}}},
    {"网格", {on("透明:0", 0, 255, 128), on("密度:0", 0, 24, 4)}, true, false,
     {num("透明:"), num("尺寸:")}, {kGrid}},
    {"扫描线", {on("透明度:0", 0, 255, 128), on("Size:0", 0, 24, 1)}, true, false,
     {num("透明:"), num("尺寸:")}, {kScan}},
    {"水平翻转", {on("水平翻转", 0, 0, 0)}, false, false, {fixed("水平翻转")}, {kMirrorH}},
    {"垂直翻转", {on("垂直翻转", 0, 0, 0)}, false, false, {fixed("垂直翻转")}, {kMirrorV}},
    {"180度翻转", {on("翻转180°", 0, 0, 0)}, false, false, {fixed("180度翻转")}, {kMirrorHV}},
    {"透明叠加", {on("透明度", 0, 255, 240)}, false, true, {num("透明:")},
     {{Op::AlphaBlend, {S(0), value(kWhite)}, Source::Overlay}}},
};

// Entries are found by their number, not by position. Worked arguments: for 1030, brightness gets
// slider − 255, so the start value 256 gives 1 and preset 255 gives 0. For 1100, hue gets (slider
// − 100) / 100, so the range 0..200 becomes -1..1. For 1210, inversion gets slider / 100 rounded,
// so 64 gives 1 and 25 gives 0. For 1090, the density label is 25 minus the slider, so 4 shows 21.
constexpr Effect kEffects[] = {
    {1000, "边框", true, {on("透明度", 0, 255, 240)}, false, {reverse("透明", 255)},
     {{Op::AlphaBlend, {S(0), value(kWhite)}, Source::Overlay}},
     presets({overlay("\\skins\\§Frame§\\Frame1.gif"), overlay("\\skins\\§Frame§\\Frame2.gif"),
              overlay("\\skins\\§Frame§\\Frame3.gif"), overlay("\\skins\\§Frame§\\Frame4.gif"),
              overlay("\\skins\\§Frame§\\Frame5.gif")}),
     5, true},
    {1010, "色光", true, {on("色光: 0", 0, 255, 0)}, true, {num("色光: ")},
     {{Op::AmbientLight, {colour(), S(0)}}}, presets({p(0), p(50), p(150), p(250)}), 4},
    {1020, "模糊", true, {on("模糊", 0, 1, 0)}, false, {keep()}, {{Op::Blur, {}}}},
    {1030, "亮度", true, {on("亮度: 0", 0, 511, 256)}, false, {num("亮度: ")},
     {{Op::Brightness, {S(0).plus(-255)}}}, presets({p(255), p(155), p(355)}), 3},
    {1040, "水平翻转", true, {on("水平翻转", 0, 1, 0)}, false, {fixed("水平翻转")}, {kMirrorH}},
    {1050, "突出浮雕", true, {on("高度: 0", 0, 255, 85)}, false, {num("高度: ")}, {kEngrave0},
     presets({p(30), p(100), p(250)}), 3},
    {1060, "凹陷浮雕", true, {on("深度: 0", 0, 255, 85)}, false, {num("深度: ")}, {kEmboss0},
     presets({p(30), p(100), p(250)}), 3},
    {1070, "Gamma亮度", true, {on("Gamma值: 0", 0, 255, 100)}, false, {num("Gamma: ")},
     {{Op::Gamma, {S(0).over(100)}}}, presets({p(30), p(100), p(170), p(255)}), 4},
    {1080, "灰度", true, {on("灰度", 0, 1, 0)}, false, {keep()}, {{Op::Greyscale, {}}}},
    {1090, "网格", true, {on("透明: 0", 0, 255, 128), on("Size: 0", 0, 24, 4)}, true,
     {num("透明: "), reverse("密度: ", 25)}, {kGrid}, presets({p(220, 1), p(160, 5), p(100, 15)}), 3},
    {1100, "色相", true, {on("色相: 0", 0, 200, 100)}, false, {num("色相: ")},
     {{Op::Hue, {S(0).plus(-100).over(100)}}}, presets({p(0), p(50), p(80), p(130), p(200)}), 5},
    {1110, "曝光", true, {on("曝光度: 0", 0, 255, 0)}, false, {num("曝光度")},
     {{Op::Inversion, {S(0)}}}, presets({p(0), p(50), p(100), p(150), p(250)}), 5},
    {1120, "负片", true, {on("完全曝光", 0, 1, 0)}, false, {keep()}, {{Op::Invert, {}}}},
    {1130, "光照", true, {on("亮度: 0", 0, 255, 150), on(0, 255, 80), on(0, 255, 120)}, true,
     {num("亮度: "), num("强度: "), num("范围: ")}, {kLight},
     presets({p(150, 80, 120), p(100, 40, 200), p(150, 160, 80)}), 3},
    {1140, "马赛克", true, {on("大小: 0", 0, 50, 3)}, false, {num("大小: ")},
     {{Op::Mosaic, {S(0)}}}, presets({p(2), p(3), p(10), p(20)}), 4},
    {1150, "卡通化", true, {on("色阶: 90", 0, 255, 90)}, false, {num("色阶: ")},
     {{Op::ReduceColors, {S(0)}}}, presets({p(20), p(50), p(100), p(150), p(200)}), 5},
    {1160, "特殊浮雕", true, {on("浮雕", 0, 1, 0)}, false, {keep()}, {{Op::Relief, {}}}},
    {1170, "亮度光照(*)", true,
     {on("亮度: 0", 0, 255, 148), on("强度: 0", 0, 400, 185), on("范围: 128", 0, 255, 154)}, true,
     {num("亮度: "), num("强度: "), num("范围: ")},
     {{Op::Light, {centreX(), centreY(), colour(), S(2), S(1), S(1), value(1)}, Source::None},
      {Op::Brightness, {S(0).plus(-255)}}},
     presets({p(135, 250, 55), p(155, 180, 150), p(255, 90, 190)}), 3},
    {1180, "枕状浮雕(*)", true, {on("浮雕: 0", 0, 255, 85), on(0, 255, 85), offLabelled("Gamma")},
     false, {num("边缘: "), num("亮度: ")}, {kEngrave0, kEmboss0, kGamma1},
     presets({p(100, 100), p(150, 50), p(50, 150), p(40, 40)}), 4},
    {1190, "暗调", true, {on("暗调: 0", 0, 255, 0)}, true, {num("容差: ")}, {kShadow},
     presets({p(50), p(100), p(180)}), 3},
    {1200, "加强模糊(*)", true, {on("加强模糊", 0, 1, 0)}, false, {keep()},
     {{Op::Blur, {}}, {Op::Blur, {}}, {Op::Blur, {}}}},
    {1210, "色相曝光", true, {on("色相曝光: 255", 0, 100, 0)}, false, {num("程度: ")},
     {{Op::Hue, {S(0).over(100)}}, {Op::Inversion, {S(0).over(100).round()}}},
     presets({p(0), p(25), p(64), p(99)}), 4},
    {1220, "扫描线", true, {on("透明度: 0", 0, 255, 128), on("Size: 0", 0, 24, 1)}, true,
     {num("透明: "), num("距离: ")}, {kScan}, presets({p(220, 1), p(160, 5), p(100, 15)}), 3},
    {1230, "去色", true, {on("容差: 0", 0, 255, 0)}, true, {num("容差: ")}, {kBleach},
     presets({p(50), p(100), p(180)}), 3},
    {1240, "垂直翻转", true, {on("垂直翻转", 0, 1, 0)}, false, {fixed("垂直翻转")}, {kMirrorV}},
    {1250, "1250", false, {on("Tone: 0", 0, 255, 0)}, false, {num("Tone: ")},
     {{Op::Tone, {colour(), S(0)}}}},
    {1260, "黑白对比(*)", true, {on("细节: 0", 0, 255, 132), on("细节: 0", 0, 255, 209), on("对比", 0, 30, 30)},
     false, {num("细节A"), num("细节B"), num("对比")}, {kEngrave0, kEmboss1, kGamma2},
     presets({p(150, 150, 4), p(60, 200, 30), p(255, 255, 25)}), 3},
    {1270, "180度翻转", true, {on("翻转180°", 0, 1, 0)}, false, {keep()}, {kMirrorHV}},
    {1280, "饱和度", true, {on("饱和度", 0, 255, 0)}, false, {keep()},
     {{Op::Saturation, {S(0).from(255)}}}},
};

// Ring order; the page of each effect other than the seven fixed ones is ours.
constexpr Page kPages[] = {
    {"颜色类", {1150, 1010, 1190, 1230, 1080, 1250}, 6},
    {"色调类", {1100, 1210, 1110, 1120}, 4},
    {"浮雕类", {1050, 1060, 1160, 1180, 1260}, 5},
    {"模糊类", {1020, 1200, 1140}, 3},
    {"镜像类", {1040, 1240, 1270}, 3},
    {"其他类", {1280, 1000, 1090, 1220}, 4},
    {"亮度类", {1030, 1070, 1130, 1170}, 4},
};
// Number of pages in the ring that pageName wraps around.
constexpr int kPageCount = int(std::size(kPages));

// Indexed by the value of Op, so the order must match the Op enumerators. The static_assert checks
// only that the count matches the last enumerator, Tone.
const char *const kOpNames[] = {
    "fxAlphaBlend", "fxAmbientLight", "fxBlur", "fxBrightness", "fxEmboss", "fxEngrave",
    "fxGamma", "fxGreyscale", "fxGridelines", "fxHue", "fxInversion", "fxInvert", "fxLight",
    "fxMirror", "fxMosaic", "fxReduceColors", "fxRelief", "fxReplaceColors", "fxSaturation",
    "fxScanlines", "fxTone",
};
static_assert(std::size(kOpNames) == size_t(Op::Tone) + 1);

// Wraps any page number, negative ones included, into the ring: with 7 pages, -1 becomes ((-1 % 7)
// + 7) % 7 = 6.
QString pageName(int page) { return QString::fromUtf8(kPages[((page % kPageCount) + kPageCount) % kPageCount].name); }

// Whole numbers for the int arguments of the library.
int whole(double v) { return int(std::lrint(v)); }

} // namespace

const char *opName(Op op) { return kOpNames[size_t(op)]; }

std::span<const Filter> dialogFilters() { return kFilters; }

// Linear search comparing each UTF-8 name with `name`; returns the first match, or nullptr.
const Filter *dialogFilter(const QString &name)
{
    for (const Filter &f : kFilters)
        if (name == QString::fromUtf8(f.name))
            return &f;
    return nullptr;
}

std::span<const Effect> panelEffects() { return kEffects; }

// Looks up by the effect's own number, such as 1030, not by its position in the table; nullptr if
// none matches.
const Effect *panelEffect(int index)
{
    for (const Effect &e : kEffects)
        if (e.index == index)
            return &e;
    return nullptr;
}

std::span<const Page> panelPages() { return kPages; }

// The tips wrap through pageName, so the previous-page tip of page 0 names the last page.
QString previousPageTip(int page) { return QStringLiteral("上一页:[") + pageName(page - 1) + u']'; }
QString nextPageTip(int page) { return QStringLiteral("下一页:[") + pageName(page + 1) + u']'; }

// The slider's own label comes first, then the fixed text for a disabled slider. Otherwise the
// rule is applied to the start value with an empty current label, so a Keep rule gives an empty
// string.
QString startLabel(const Slider &slider, const LabelRule &rule)
{
    if (slider.label)
        return QString::fromUtf8(slider.label);
    if (!slider.enabled)
        return QStringLiteral("无");
    return changedLabel(rule, slider.start, QString());
}

// Percent maps 0..255 onto 0..100 and truncates: 255 gives 100% and 128 gives 50% (128 / 2.55 =
// 50.2).
QString changedLabel(const LabelRule &rule, int v, const QString &current)
{
    const QString prefix = QString::fromUtf8(rule.prefix);
    switch (rule.form) {
    case LabelRule::Keep:
        return current;
    case LabelRule::Value:
        return prefix + QString::number(v);
    case LabelRule::Reverse:
        return prefix + QString::number(rule.base - v);
    case LabelRule::Percent:
        return prefix + QString::number(int(v / 2.55)) + u'%';
    case LabelRule::Fixed:
        return prefix;
    }
    // Reached only for a form value outside the enumerators; the label is then left unchanged.
    return current;
}

// Each step becomes one call, with arguments in the step's own order; the settings must hold every
// slider index that the steps refer to.
std::vector<Call> resolve(const Steps &steps, const Settings &settings)
{
    std::vector<Call> calls;
    for (const Step &step : steps.span()) {
        Call call{step.op, step.source, {}};
        for (int i = 0; i < step.argc; ++i) {
            const Arg &a = step.args[size_t(i)];
            double v = 0;
            switch (a.kind) {
            case Arg::Const:
                v = a.offset;
                break;
            case Arg::Slider:
                v = (a.sign * settings.sliders[size_t(a.slider)] + a.offset) / a.divisor;
                // nearbyint uses the current rounding mode; in the default mode, halves round to
                // even.
                if (a.rounded)
                    v = std::nearbyint(v);
                break;
            case Arg::Colour:
                v = settings.colour;
                break;
            case Arg::CentreX:
                // Centres also round halves to even by default: a width of 101 gives 50.5, which
                // becomes 50.
                v = std::nearbyint(settings.width / 2.0);
                break;
            case Arg::CentreY:
                v = std::nearbyint(settings.height / 2.0);
                break;
            }
            call.args.push_back(v);
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

// Every call writes the rectangle 0, 0, width, height of the target. It reads either the same
// rectangle of the target or the whole overlay, so the caller's width and height must fit inside
// the target.
void run(const std::vector<Call> &calls, QImage &target, int width, int height, const QImage &overlay,
         const Table &ops)
{
    FxPicture t = fxPicture(target);
    QImage overlayCopy;
    FxPicture o{};
    if (!overlay.isNull()) {
        // A 32-bit overlay is used as it is; any other format is converted to RGB32 first.
        overlayCopy = overlay.format() == QImage::Format_RGB32 || overlay.format() == QImage::Format_ARGB32
            ? overlay
            : overlay.convertToFormat(QImage::Format_RGB32);
        // Read only: constBits() keeps the caller's picture shared.
        o = {const_cast<uint32_t *>(reinterpret_cast<const uint32_t *>(overlayCopy.constBits())),
             overlayCopy.width(), overlayCopy.height(), int(overlayCopy.bytesPerLine())};
    }
    const int w = width, h = height;
    for (const Call &c : calls) {
        const std::vector<double> &a = c.args;
        const FxPicture *src = &t;
        int sw = w, sh = h;
        // With no overlay, steps that read it are skipped and the other steps still run.
        if (c.source == Source::Overlay) {
            if (!o.bits)
                continue;
            src = &o;
            sw = o.width;
            sh = o.height;
        }
        // Arguments the step did not supply read as 0.
        const auto arg = [&](size_t i) { return i < a.size() ? a[i] : 0.0; };
// Expands to the destination picture and rectangle, then the source picture and rectangle, the
// leading arguments that most operations take.
#define PAIR &t, 0, 0, w, h, src, 0, 0, sw, sh
        switch (c.op) {
        case Op::AlphaBlend: ops.alphaBlend(PAIR, whole(arg(0)), whole(arg(1))); break;
        case Op::AmbientLight: ops.ambientLight(PAIR, whole(arg(0)), whole(arg(1))); break;
        case Op::Blur: ops.blur(PAIR); break;
        case Op::Brightness: ops.brightness(PAIR, whole(arg(0))); break;
        case Op::Emboss: ops.emboss(PAIR, arg(0)); break;
        case Op::Engrave: ops.engrave(PAIR, arg(0)); break;
        case Op::Gamma: ops.gamma(PAIR, arg(0)); break;
        case Op::Greyscale: ops.greyscale(PAIR); break;
        case Op::Gridelines: ops.gridelines(PAIR, whole(arg(0)), whole(arg(1)), whole(arg(2))); break;
        case Op::Hue: ops.hue(PAIR, arg(0)); break;
        case Op::Inversion: ops.inversion(PAIR, whole(arg(0))); break;
        case Op::Invert: ops.invert(PAIR); break;
        case Op::Light:
            // Light is the one operation that gets the target alone, without a source rectangle.
            ops.light(&t, whole(arg(0)), whole(arg(1)), whole(arg(2)), whole(arg(3)), whole(arg(4)),
                    whole(arg(5)), whole(arg(6)));
            break;
        // No work picture is passed; fxMirror ignores that argument.
        case Op::Mirror: ops.mirror(PAIR, whole(arg(0)), whole(arg(1)), nullptr); break;
        case Op::Mosaic: ops.mosaic(PAIR, whole(arg(0))); break;
        case Op::ReduceColors: ops.reduceColors(PAIR, whole(arg(0))); break;
        case Op::Relief: ops.relief(PAIR); break;
        case Op::ReplaceColors:
            ops.replaceColors(PAIR, whole(arg(0)), whole(arg(1)), whole(arg(2)));
            break;
        case Op::Saturation: ops.saturation(PAIR, whole(arg(0))); break;
        case Op::Scanlines:
            ops.scanlines(PAIR, whole(arg(0)), whole(arg(1)), whole(arg(2)), whole(arg(3)),
                        whole(arg(4)), whole(arg(5)));
            break;
        case Op::Tone: ops.tone(PAIR, whole(arg(0)), whole(arg(1))); break;
        }
#undef PAIR
    }
}

} // namespace orv::fx
