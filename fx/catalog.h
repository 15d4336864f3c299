#pragma once
// The effects offered by the filter dialog and by the effect panel: their
// sliders, presets, label texts and the fx calls each one makes. Data only;
// the windows read it, and run() carries a list of calls out on a picture.
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace orv::fx {

enum class Op : uint8_t {
    AlphaBlend, AmbientLight, Blur, Brightness, Emboss, Engrave, Gamma, Greyscale, Gridelines,
    Hue, Inversion, Invert, Light, Mirror, Mosaic, ReduceColors, Relief, ReplaceColors,
    Saturation, Scanlines, Tone,
};

// The library's name of the operation, "fxBrightness" and so on.
const char *opName(Op op);

// One argument of a call, worked out from the slider values S0 ... S2, the
// effect colour and the size of the area.
struct Arg {
    enum Kind : uint8_t { Const, Slider, Colour, CentreX, CentreY };
    Kind kind = Const;
    int slider = 0;     // Slider: which one
    int sign = 1;       // Slider: value = (sign * S + offset) / divisor
    double offset = 0;  // Const: the value itself
    double divisor = 1;
    bool rounded = false; // Slider: rounded to a whole number, halves to even

    constexpr Arg over(double d) const { Arg a = *this; a.divisor = d; return a; }
    constexpr Arg plus(double d) const { Arg a = *this; a.offset += d; return a; }
    constexpr Arg from(double d) const { Arg a = *this; a.sign = -a.sign; a.offset = d; return a; }
    constexpr Arg round() const { Arg a = *this; a.rounded = true; return a; }
};

constexpr Arg S(int k) { Arg a; a.kind = Arg::Slider; a.slider = k; return a; }
constexpr Arg value(double v) { Arg a; a.offset = v; return a; }
constexpr Arg colour() { Arg a; a.kind = Arg::Colour; return a; }
constexpr Arg centreX() { Arg a; a.kind = Arg::CentreX; return a; }
constexpr Arg centreY() { Arg a; a.kind = Arg::CentreY; return a; }
constexpr int32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// What a call reads: the target itself, the overlay picture (stretched from
// its full size onto the area), or nothing (fxLight works on the target alone).
enum class Source : uint8_t { Target, Overlay, None };

struct Step {
    Op op = Op::Blur;
    Source source = Source::Target;
    std::array<Arg, 7> args{};
    int argc = 0;

    constexpr Step() = default;
    constexpr Step(Op o, std::initializer_list<Arg> list, Source s = Source::Target)
        : op(o), source(s)
    {
        for (const Arg &a : list)
            args[size_t(argc++)] = a;
    }
};

struct Steps {
    std::array<Step, 3> list{};
    int count = 0;
    constexpr Steps() = default;
    constexpr Steps(std::initializer_list<Step> steps)
    {
        for (const Step &s : steps)
            list[size_t(count++)] = s;
    }
    std::span<const Step> span() const { return {list.data(), size_t(count)}; }
};

struct Slider {
    bool enabled = false;
    const char *label = nullptr; // text when selected; none given: see startLabel()
    int min = 0, max = 0, start = 0;
};

// How a slider's label reads after the slider moves.
struct LabelRule {
    enum Form : uint8_t {
        Keep,    // unchanged
        Value,   // prefix + S
        Reverse, // prefix + (base - S)
        Percent, // prefix + integer part of S / 2.55 + "%"
        Fixed,   // prefix alone
    };
    Form form = Keep;
    const char *prefix = "";
    int base = 0;
};

struct Filter {
    const char *name;
    std::array<Slider, 3> sliders;
    bool colourBox = false;     // the colour box and "设置颜色" are shown
    bool overlayButton = false; // "自定义叠加图片" is shown
    std::array<LabelRule, 3> onChange{};
    Steps steps;
};

struct Preset {
    std::array<int, 3> values{}; // S0, S1, S2; only as many as the effect has
    int count = 0;
    const char *overlay = nullptr; // effect 1000: the overlay picture instead
};

struct Effect {
    int index;
    const char *tooltip;
    bool hasPicture = true; // effect 1250 has no icon picture
    std::array<Slider, 3> sliders;
    bool colourBox = false; // the colour box and its label "颜色" are shown
    std::array<LabelRule, 3> onChange{};
    Steps steps;
    std::array<Preset, 5> presets{};
    int presetCount = 0;
    bool pressesFirstPreset = false; // selecting the icon presses preset button 0
};

struct Page {
    const char *name;
    std::array<int, 6> effects{};
    int count = 0;
};

// The filter dialog's list, in list order (25 filters).
std::span<const Filter> dialogFilters();
const Filter *dialogFilter(const QString &name);

// The effect panel's icons 1000 ... 1280 (29 effects).
std::span<const Effect> panelEffects();
const Effect *panelEffect(int index);

// The panel's pages in ring order (颜色类 first); kFirstPage is shown first.
std::span<const Page> panelPages();
constexpr int kFirstPage = 1;
QString previousPageTip(int page); // "上一页:[颜色类]"
QString nextPageTip(int page);     // "下一页:[浮雕类]"

// The label of a slider when its effect is selected: "无" for a disabled
// slider without a text of its own; for an enabled one without a text, its
// label-on-change at the start value.
QString startLabel(const Slider &slider, const LabelRule &rule);
// The label after the slider moved to `v` (`current` for LabelRule::Keep).
QString changedLabel(const LabelRule &rule, int v, const QString &current);

// One resolved call: the operation, where it reads from, its own arguments
// (after the picture pair) in order.
struct Call {
    Op op;
    Source source;
    std::vector<double> args;
};

struct Settings {
    std::array<int, 3> sliders{}; // S0, S1, S2
    int32_t colour = 0;           // the effect or filter colour, red in the low byte
    int width = 0, height = 0;    // the area W x H
};

std::vector<Call> resolve(const Steps &steps, const Settings &settings);

struct Table;
// Carries the calls out on the rectangle (0, 0, W, H) of `target`, in place,
// through the operations of `ops` (the library the program opened).
// Calls reading the overlay are skipped when it is null.
void run(const std::vector<Call> &calls, QImage &target, int width, int height, const QImage &overlay,
         const Table &ops);
// The same through the operations linked in (tools and tests; orvane_fxlinked).
void run(const std::vector<Call> &calls, QImage &target, int width, int height,
         const QImage &overlay = QImage());
const Table &linkedTable();

} // namespace orv::fx
