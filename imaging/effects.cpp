#include "imaging/effects.h"

namespace orv {

bool EffectPanelState::select(int index)
{
    const fx::Effect *e = fx::panelEffect(index);
    if (!e)
        return false;
    current_ = index;
    for (int k = 0; k < 3; ++k) {
        const fx::Slider &s = e->sliders[size_t(k)];
        SliderState &t = sliders_[size_t(k)];
        t.enabled = s.enabled;
        t.min = s.min;
        t.max = s.max;
        t.value = s.enabled ? s.start : 0;
        t.label = fx::startLabel(s, e->onChange[size_t(k)]);
    }
    return true;
}

void EffectPanelState::setSlider(int k, int value)
{
    if (k < 0 || k > 2)
        return;
    SliderState &t = sliders_[size_t(k)];
    t.value = std::clamp(value, t.min, std::max(t.min, t.max));
    if (const fx::Effect *e = effect())
        t.label = fx::changedLabel(e->onChange[size_t(k)], t.value, t.label);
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
    if (p.overlay)
        return QString::fromUtf8(p.overlay);
    for (int k = 0; k < p.count && k < 3; ++k)
        setSlider(k, p.values[size_t(k)]);
    return {};
}

std::vector<fx::Call> EffectPanelState::calls(int width, int height) const
{
    const fx::Effect *e = effect();
    if (!e)
        return {};
    fx::Settings s;
    for (int k = 0; k < 3; ++k)
        s.sliders[size_t(k)] = sliders_[size_t(k)].value;
    s.colour = colour_;
    s.width = width;
    s.height = height;
    return fx::resolve(e->steps, s);
}

void EffectPanelState::apply(QImage &picture, const fx::Table &ops) const
{
    if (picture.isNull() || !effect())
        return;
    fx::run(calls(picture.width(), picture.height()), picture, picture.width(), picture.height(), overlay_, ops);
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
    for (int k = 0; k < 3; ++k) {
        const fx::Slider &s = f->sliders[size_t(k)];
        SliderState &t = sliders_[size_t(k)];
        t.enabled = s.enabled;
        t.min = s.min;
        t.max = s.enabled ? s.max : s.min;
        t.value = s.enabled ? s.start : s.min;
        t.label = fx::startLabel(s, f->onChange[size_t(k)]);
    }
    return true;
}

void FilterDialogState::setSlider(int k, int value)
{
    if (k < 0 || k > 2 || !filter_)
        return;
    SliderState &t = sliders_[size_t(k)];
    t.value = std::clamp(value, t.min, std::max(t.min, t.max));
    t.label = fx::changedLabel(filter_->onChange[size_t(k)], t.value, t.label);
}

std::vector<fx::Call> FilterDialogState::calls(int width, int height) const
{
    if (!filter_)
        return {};
    fx::Settings s;
    for (int k = 0; k < 3; ++k)
        s.sliders[size_t(k)] = sliders_[size_t(k)].value;
    s.colour = colour_;
    s.width = width;
    s.height = height;
    return fx::resolve(filter_->steps, s);
}

void FilterDialogState::apply(QImage &picture, const fx::Table &ops) const
{
    if (picture.isNull() || !filter_)
        return;
    fx::run(calls(picture.width(), picture.height()), picture, picture.width(), picture.height(), overlay_, ops);
}

} // namespace orv
