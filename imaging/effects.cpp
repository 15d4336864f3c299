/*
 * Keeps the settings the effect panel and the filter dialog share. A catalogue entry sets up three
 * sliders, and each move is clamped and relabelled by that entry's rules. The slider values, the
 * colour and the picture size are then resolved into fx calls that run over a picture.
 * EffectPanelState finds its entry by icon index and FilterDialogState by name; both forward to
 * the same base methods.
 */
#include "imaging/effects.h"

namespace orv {

QString colourSwatchStyle(int c)
{
    // Example: 0x3080F0 gives rgb(240,128,48).
    return QStringLiteral("background: rgb(%1,%2,%3); border: 1px solid #555;").arg(c & 255).arg((c >> 8) & 255).arg((c >> 16) & 255);
}

void EffectSettings::setUp(const std::array<fx::Slider, 3> &sliders, const std::array<fx::LabelRule, 3> &rules, bool disabledAtMin)
{
    for (size_t k = 0; k < 3; ++k) {
        const fx::Slider &s = sliders[k];
        SliderState &t = sliders_[k];
        t.enabled = s.enabled;
        t.min = s.min;
        // A disabled slider in the dialog (disabledAtMin) collapses to its minimum and sits there;
        // in the panel it keeps its range and sits at 0. With min 10 and max 50, the dialog gives
        // 10..10 at 10 while the panel gives 10..50 at 0.
        t.max = s.enabled || !disabledAtMin ? s.max : s.min;
        t.value = s.enabled ? s.start : disabledAtMin ? s.min : 0;
        t.label = fx::startLabel(s, rules[k]);
    }
}

void EffectSettings::move(int k, int value, const std::array<fx::LabelRule, 3> &rules)
{
    if (k < 0 || k > 2)
        return;
    SliderState &t = sliders_[size_t(k)];
    // The upper bound is at least min so std::clamp never sees an inverted range: min 5, max 3 and
    // value 9 give 5.
    t.value = std::clamp(value, t.min, std::max(t.min, t.max));
    t.label = fx::changedLabel(rules[size_t(k)], t.value, t.label);
}

std::vector<fx::Call> EffectSettings::resolved(const fx::Steps &steps, int width, int height) const
{
    fx::Settings s;
    for (size_t k = 0; k < 3; ++k)
        s.sliders[k] = sliders_[k].value;
    s.colour = colour_;
    // The picture size is passed with the values so fx::resolve can compute size-dependent calls.
    s.width = width;
    s.height = height;
    return fx::resolve(steps, s);
}

void EffectSettings::run(const fx::Steps &steps, QImage &picture, const fx::Table &ops) const
{
    if (picture.isNull())
        return;
    // The whole picture is the area, and the overlay held by these settings goes with it.
    fx::run(resolved(steps, picture.width(), picture.height()), picture, picture.width(), picture.height(), overlay_, ops);
}

bool EffectPanelState::select(int index)
{
    const fx::Effect *e = fx::panelEffect(index);
    if (!e)
        return false;
    // current_ changes only for a known index, so a failed select keeps the previous effect.
    current_ = index;
    setUp(e->sliders, e->onChange, false);
    return true;
}

void EffectPanelState::setSlider(int k, int value)
{
    if (const fx::Effect *e = effect())
        move(k, value, e->onChange);
}

int EffectPanelState::presetCount() const
{
    const fx::Effect *e = effect();
    return e ? e->presetCount : 0;
}

bool EffectPanelState::colourShown() const
{
    const fx::Effect *e = effect();
    return e && e->colourBox;
}

QString EffectPanelState::applyPreset(int i)
{
    const fx::Effect *e = effect();
    if (!e || i < 0 || i >= e->presetCount)
        return {};
    const fx::Preset &p = e->presets[size_t(i)];
    // A frame preset returns its overlay path and leaves the sliders alone; otherwise up to three
    // values go through setSlider, so each is clamped and relabelled.
    if (p.overlay)
        return QString::fromUtf8(p.overlay);
    for (int k = 0; k < p.count && k < 3; ++k)
        setSlider(k, p.values[size_t(k)]);
    return {};
}

std::vector<fx::Call> EffectPanelState::calls(int width, int height) const
{
    const fx::Effect *e = effect();
    return e ? resolved(e->steps, width, height) : std::vector<fx::Call>{};
}

void EffectPanelState::apply(QImage &picture, const fx::Table &ops) const
{
    if (const fx::Effect *e = effect())
        run(e->steps, picture, ops);
}

QString EffectPanelState::currentTip() const
{
    const fx::Effect *e = effect();
    return e ? QStringLiteral("当前滤镜 [") + QString::fromUtf8(e->tooltip) + QStringLiteral("]") : QString();
}

bool FilterDialogState::select(const QString &name)
{
    const fx::Filter *f = fx::dialogFilter(name);
    if (!f)
        return false;
    filter_ = f;
    // Unlike the panel, the dialog parks disabled sliders at their minimum.
    setUp(f->sliders, f->onChange, true);
    return true;
}

void FilterDialogState::setSlider(int k, int value)
{
    if (filter_)
        move(k, value, filter_->onChange);
}

std::vector<fx::Call> FilterDialogState::calls(int width, int height) const
{
    return filter_ ? resolved(filter_->steps, width, height) : std::vector<fx::Call>{};
}

void FilterDialogState::apply(QImage &picture, const fx::Table &ops) const
{
    if (filter_)
        run(filter_->steps, picture, ops);
}

} // namespace orv
