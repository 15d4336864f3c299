#pragma once
// The effect panel's state apart from its window: the chosen effect, the
// three sliders with their ranges and labels, the effect colour, the
// overlay picture of the frame presets, and applying it all to a picture.
#include "fx/catalog.h"

#include <QImage>
#include <QString>
#include <array>

namespace orv {

namespace fx {
struct Table;
}

class EffectPanelState {
public:
    struct SliderState {
        bool enabled = false;
        int min = 0, max = 0, value = 0;
        QString label;
    };

    // Selecting an icon; false for an index that names no effect.
    bool select(int index);
    int current() const { return current_; }
    const fx::Effect *effect() const { return fx::panelEffect(current_); }
    // Moving slider k; the value is held to its range.
    void setSlider(int k, int value);
    const SliderState &slider(int k) const { return sliders_[size_t(k)]; }
    int presetCount() const;
    bool colourShown() const;
    // Preset button i: the sliders take its values; the frame presets
    // name an overlay picture (a program-folder path), returned here.
    QString applyPreset(int i);
    void setColour(int platformColour) { colour_ = platformColour; }
    int colour() const { return colour_; }
    void setOverlay(const QImage &overlay) { overlay_ = overlay; }
    const QImage &overlay() const { return overlay_; }
    // The calls for the current settings on a W x H area.
    std::vector<fx::Call> calls(int width, int height) const;
    // Applies the current effect to the whole picture, in place.
    void apply(QImage &picture, const fx::Table &ops) const;
    QString currentTip() const; // "当前滤镜 [" + tooltip + "]"

private:
    int current_ = -1;
    std::array<SliderState, 3> sliders_{};
    int colour_ = 0;
    QImage overlay_;
};

// The filter dialog's state: the chosen filter of the 25, its three scroll
// bars, the filter colour and the overlay picture.
class FilterDialogState {
public:
    using SliderState = EffectPanelState::SliderState;
    bool select(const QString &name);
    const fx::Filter *filter() const { return filter_; }
    void setSlider(int k, int value);
    const SliderState &slider(int k) const { return sliders_[size_t(k)]; }
    bool colourShown() const { return filter_ && filter_->colourBox; }
    bool overlayShown() const { return filter_ && filter_->overlayButton; }
    void setColour(int platformColour) { colour_ = platformColour; }
    int colour() const { return colour_; }
    void setOverlay(const QImage &overlay) { overlay_ = overlay; }
    const QImage &overlay() const { return overlay_; }
    std::vector<fx::Call> calls(int width, int height) const;
    void apply(QImage &picture, const fx::Table &ops) const;

private:
    const fx::Filter *filter_ = nullptr;
    std::array<SliderState, 3> sliders_{};
    int colour_ = 0;
    QImage overlay_;
};

} // namespace orv
