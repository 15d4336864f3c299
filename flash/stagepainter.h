#pragma once
// A player's frames drawn into a picture kept from one frame to the next, as
// the player widget shows them: only what changed since the last frame is
// drawn again.
#include "flash/player.h"

#include <QHash>
#include <QImage>
#include <vector>

namespace orv::flash {

// The view showing `stage` (twips) in a `size` pixels large picture in one of
// the player's scale modes: 0 show all (letterboxed), 1 no border, 2 exact
// fit, 3 no scale; the stage is centred.
QTransform fitStage(const QRectF &stage, const QSizeF &size, int scaleMode);

class StagePainter {
public:
    // Draws the player's current frame into `frame` through `view` over
    // `background`. Where the frame, view, quality, background and player
    // are those of the last call, only the parts where the display list
    // changed are drawn again (through a clip), the rest is kept.
    void paint(Player &player, QImage &frame, const QTransform &view, Quality quality, const QColor &background);
    // The next paint draws everything.
    void invalidate() { items_.clear(), player_ = nullptr; }

    // What the last paint drew again, in device pixels (the whole frame
    // when it drew everything).
    const QRegion &lastDrawn() const { return drawn_; }

    // One thing the display list shows: what it is, what decides how it
    // looks, and where it lies on the device.
    struct Item {
        quint64 key = 0; // 0: its look cannot be told from the list (drawn every frame)
        QRect area;
        // New or changed in the last frame: drawn once more when it stays,
        // as a still object is drawn from a sharper picture than a moving one.
        bool settling = true;
    };

private:
    Player *player_ = nullptr;
    const uchar *bits_ = nullptr;
    QSize size_;
    QTransform view_;
    Quality quality_ = Quality::High;
    QRgb background_ = 0;
    QHash<quint64, Item> items_; // by object and part
    QRegion drawn_;
};

} // namespace orv::flash
