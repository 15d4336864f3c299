#pragma once
// The states of the effect panel and of the filter dialog apart from their
// windows: the chosen effect, the three sliders with their ranges and
// labels, the colour, the overlay picture, and applying it to a picture.
#include "fx/catalog.h"

#include <QImage>
#include <QString>
#include <array>

namespace orv {

namespace fx {
struct Table;
}

// A colour box's look for a colour with red in the low byte.
QString colourSwatchStyle(int platformColour);

// Three sliders set up from a catalogue entry, their labels following the
// entry's rules, and the calls its steps make at the current values.
class EffectSettings {
public:
    struct SliderState {
        bool enabled = false;
        int min = 0, max = 0, value = 0;
        QString label;
    };
    const SliderState &slider(int k) const { return sliders_[size_t(k)]; }
    void setColour(int platformColour) { colour_ = platformColour; }
    int colour() const { return colour_; }
    void setOverlay(const QImage &overlay) { overlay_ = overlay; }
    const QImage &overlay() const { return overlay_; }

protected:
    // A disabled slider sits at `disabledAt` (0, or its minimum).
    void setUp(const std::array<fx::Slider, 3> &sliders, const std::array<fx::LabelRule, 3> &rules, bool disabledAtMin);
    void move(int k, int value, const std::array<fx::LabelRule, 3> &rules);
    std::vector<fx::Call> resolved(const fx::Steps &steps, int width, int height) const;
    void run(const fx::Steps &steps, QImage &picture, const fx::Table &ops) const;

private:
    std::array<SliderState, 3> sliders_{};
    int colour_ = 0;
    QImage overlay_;
};

class EffectPanelState : public EffectSettings {
public:
    // Selecting an icon; false for an index that names no effect.
    bool select(int index);
    int current() const { return current_; }
    const fx::Effect *effect() const { return fx::panelEffect(current_); }
    // Moving slider k; the value is held to its range.
    void setSlider(int k, int value);
    int presetCount() const;
    bool colourShown() const;
    // Preset button i: the sliders take its values; the frame presets
    // name an overlay picture (a program-folder path), returned here.
    QString applyPreset(int i);
    // The calls for the current settings on a W x H area.
    std::vector<fx::Call> calls(int width, int height) const;
    // Applies the current effect to the whole picture, in place.
    void apply(QImage &picture, const fx::Table &ops) const;
    QString currentTip() const; // "当前滤镜 [" + tooltip + "]"

private:
    int current_ = -1;
};

// The filter dialog's state: the chosen filter of the 25.
class FilterDialogState : public EffectSettings {
public:
    bool select(const QString &name);
    const fx::Filter *filter() const { return filter_; }
    void setSlider(int k, int value);
    bool colourShown() const { return filter_ && filter_->colourBox; }
    bool overlayShown() const { return filter_ && filter_->overlayButton; }
    std::vector<fx::Call> calls(int width, int height) const;
    void apply(QImage &picture, const fx::Table &ops) const;

private:
    const fx::Filter *filter_ = nullptr;
};

} // namespace orv
