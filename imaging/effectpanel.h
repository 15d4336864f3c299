#pragma once
// The effect panel beside the movie: the effect icons page by page, three
// vertical sliders of the program's own scroll bar control, the presets and
// the colour box. It keeps the panel's state; the main window applies it.
#include "imaging/effects.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
namespace Slipway {
class VozevoRazu;
}

namespace orv {

namespace fx {
struct Table;
}

class EffectPanel : public QWidget {
    Q_OBJECT
public:
    EffectPanel(const fx::Table *ops, QWidget *parent = nullptr);

    EffectPanelState &state() { return state_; }
    void select(int index);     // an icon click
    void pressPreset(int i);    // Image5(i)
    void showPage(int page);
    int page() const { return page_; }
    void setColour(int platformColour);
    Slipway::VozevoRazu *slider(int k) const { return sliders_[k]; }
    QToolButton *icon(int index) const;
    QPixmap iconPicture(int index) const;

    // The main window answers: whether a preset may go on (the live filter
    // question), where a frame overlay picture is, the colour choice.
    std::function<bool()> beforePreset;
    std::function<QImage(const QString &programPath)> loadOverlay;
    std::function<void()> chooseColour;

signals:
    void changed(); // apply the effect again
    void hideRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *e) override;

private:
    void syncSliders();
    void ensureIcons() const;
    mutable bool iconsMade_ = false;
    QPixmap makeIcon(int index) const;
    const fx::Table *ops_;
    EffectPanelState state_;
    QLabel *title_, *labels_[3], *colourLabel_;
    QToolButton *prev_, *next_;
    QList<QToolButton *> icons_;
    Slipway::VozevoRazu *sliders_[3] = {};
    QPushButton *presets_[5] = {};
    QLabel *picture7_;
    QPushButton *hide_;
    int page_ = fx::kFirstPage;
    bool syncing_ = false;
};

} // namespace orv
