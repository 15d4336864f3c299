#include "flash/stagepainter.h"

#include "flash/drawing.h"
#include "flash/renderkeys.h"

namespace orv::flash {

QTransform fitStage(const QRectF &src, const QSizeF &size, int scaleMode)
{
    if (src.width() <= 0 || src.height() <= 0 || size.width() <= 0 || size.height() <= 0)
        return {};
    double sx = size.width() / src.width(), sy = size.height() / src.height();
    switch (scaleMode) {
    case 0: // show all
        sx = sy = std::min(sx, sy);
        break;
    case 1: // no border
        sx = sy = std::max(sx, sy);
        break;
    case 2: // exact fit
        break;
    default: // no scale
        sx = sy = 1.0 / 20.0;
        break;
    }
    const double ox = (size.width() - src.width() * sx) / 2, oy = (size.height() - src.height() * sy) / 2;
    return QTransform::fromTranslate(-src.x(), -src.y()) * QTransform::fromScale(sx, sy) * QTransform::fromTranslate(ox, oy);
}

namespace {

// Walks the display list as the renderer draws it and notes, for every
// object or group of objects drawn as one, what decides its look and where
// it lies on the device.
class Walker {
public:
    Walker(Player &player, const QTransform &view, const QRect &device, QHash<quint64, StagePainter::Item> &out)
        : player_(player), viewScale_(std::sqrt(std::fabs(view.determinant()))), device_(device), out_(out)
    {
    }

    void clip(Clip *c, const QTransform &world, const ColorTransform &cx, quint64 path)
    {
        if (c->drawing && !c->drawing->isEmpty()) {
            // A script's drawing: its changes are counted; pictures it
            // fills with may change in place, which their keys tell.
            Digest d;
            d.add(c->drawing->revision());
            for (const StyleGroup &g : c->drawing->shape().groups) {
                for (const FillStyle &f : g.fills)
                    d.add(quint64(f.image ? f.image->cacheKey() : 0));
                for (const LineStyle &l : g.lines)
                    d.add(quint64(l.fill.image ? l.fill.image->cacheKey() : 0));
            }
            place(c, 1, d, drawingDeviceBounds(*c->drawing, world, viewScale_), world, cx, path);
        }
        for (auto &[depth, child] : c->children) {
            if (child->removed)
                continue;
            const quint64 at = mix(path, quint64(depth));
            if (child->clipDepth > 0) {
                // A mask shapes what it covers: where it changes, so does that.
                Digest d;
                const bool known = digestTree(child.get(), d, true);
                group(child.get(), known ? d.h : 0, world, at, 0);
                continue;
            }
            object(child.get(), world, cx, at);
        }
    }

private:
    static quint64 mix(quint64 a, quint64 b)
    {
        Digest d;
        d.add(a);
        d.add(b);
        return d.h;
    }

    void object(DisplayObject *o, const QTransform &parentWorld, const ColorTransform &parentCx, quint64 path)
    {
        // Objects used as masks by scripts draw nothing themselves; the
        // objects they mask are drawn every frame.
        if (!o->visible || o->maskUsers > 0)
            return;
        const QTransform world = o->matrix * parentWorld;
        if (!o->filters.empty() || o->cacheAsBitmap || o->blendMode >= 2 || o->maskObject || o->scriptMask
            || !o->scrollRect.isEmpty() || o->opaqueBackground.isValid()) {
            // Drawn as one: what it shows decides, its parts are not followed.
            Digest d;
            const bool known = !o->maskObject && !o->scriptMask && digestTree(o, d, true);
            d.add(parentCx);
            double grow = 0;
            for (const Filter &f : o->filters)
                grow = std::max(grow, (std::max(f.blurX, f.blurY) * std::clamp(f.passes, 1, 3) + f.distance) * viewScale_ * 20 + 2);
            group(o, known ? d.h : 0, parentWorld, path, grow);
            return;
        }
        const ColorTransform cx = parentCx.after(o->cxform);
        if (cx.am <= 0 && cx.aa <= 0)
            return; // nothing of it shows
        if (Clip *c = o->asClip()) {
            clip(c, world, cx, path);
            return;
        }
        if (!o->character)
            return;
        Digest d;
        d.add(quint64(quintptr(o->character)));
        const CharKind kind = o->kind();
        // Text fields and video change their text or picture without
        // showing in the list.
        const bool changing = kind == CharKind::EditText || kind == CharKind::Video;
        if (kind == CharKind::Morph)
            d.add(o->ratio);
        place(o, 0, d, leafDeviceBounds(o, world, viewScale_), world, cx, path, changing);
    }

    // o drawn as one picture; its look in `look` (0: unknown).
    void group(DisplayObject *o, quint64 look, const QTransform &parentWorld, quint64 path, double grow)
    {
        const double margin = grow + 3;
        const QRectF b = player_.boundsIn(o, o->matrix * parentWorld).adjusted(-margin, -margin, margin, margin);
        Item item;
        if (look) {
            Digest d;
            d.add(look);
            d.add(parentWorld);
            d.add(path);
            item.key = d.h | 1;
        }
        item.area = deviceArea(b);
        out_.insert(mix(quint64(quintptr(o)), 2), item);
    }

    // One leaf (or a clip's drawing, part 1) covering `bounds` on the device.
    void place(DisplayObject *o, quint64 part, const Digest &look, const QRectF &bounds, const QTransform &world,
               const ColorTransform &cx, quint64 path, bool changing = false)
    {
        Item item;
        if (!changing) {
            Digest d = look;
            d.add(world);
            d.add(cx);
            d.add(path);
            item.key = d.h | 1;
        }
        item.area = deviceArea(bounds);
        out_.insert(mix(quint64(quintptr(o)), part), item);
    }

    // Device pixels that a drawing of `b` may touch: antialiased edges and
    // one-pixel hairlines lie just outside.
    QRect deviceArea(const QRectF &b) const
    {
        if (!(b.width() >= 0 && b.height() >= 0) || !std::isfinite(b.x()) || !std::isfinite(b.y()) || !std::isfinite(b.width())
            || !std::isfinite(b.height()))
            return device_;
        const QRectF r = b.intersected(QRectF(device_));
        return r.isEmpty() ? QRect() : r.toAlignedRect();
    }

    using Item = StagePainter::Item;
    Player &player_;
    const double viewScale_;
    const QRect device_;
    QHash<quint64, Item> &out_;
};

// Past this many pieces, the changes are drawn as their bounding rectangle.
constexpr int kMostRects = 24;

} // namespace

void StagePainter::paint(Player &player, QImage &frame, const QTransform &view, Quality quality, const QColor &background)
{
    const QRect device = frame.rect();
    QHash<quint64, Item> now;
    now.reserve(items_.size() + 16);
    for (Clip *level : player.levels())
        Walker(player, view, device, now).clip(level, level->matrix * view, level->cxform, 0);

    const bool same = player_ == &player && bits_ == frame.constBits() && size_ == frame.size() && view_ == view
                   && quality_ == quality && background_ == background.rgba();
    QRegion dirty;
    if (!same) {
        dirty = device;
    } else {
        for (auto it = now.begin(); it != now.end(); ++it) {
            const auto was = items_.constFind(it.key());
            if (was == items_.cend()) {
                dirty += it->area;
            } else if (!it->key || was->key != it->key || was->area != it->area) {
                dirty += it->area;
                dirty += was->area;
            } else {
                it->settling = false;
                if (was->settling)
                    dirty += it->area;
            }
        }
        for (auto it = items_.cbegin(); it != items_.cend(); ++it)
            if (!now.contains(it.key()))
                dirty += it->area;
    }
    items_ = std::move(now);
    player_ = &player;
    bits_ = frame.constBits();
    size_ = frame.size();
    view_ = view;
    quality_ = quality;
    background_ = background.rgba();
    if (dirty.rectCount() > kMostRects)
        dirty = dirty.boundingRect();
    drawn_ = dirty & device;
    if (drawn_.isEmpty())
        return;

    QPainter p(&frame);
    if (drawn_ != QRegion(device))
        p.setClipRegion(drawn_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(device, background);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    player.render(p, view, quality, false);
}

} // namespace orv::flash
