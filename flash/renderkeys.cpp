/*
 * Computes digests of display-object trees and the rectangles their leaves cover, both in local
 * units and in padded device space. digestTree feeds each object's character, transform, colour,
 * flags and live children into a Digest, and gives up on content it cannot describe. leafBounds
 * gives a local rectangle for each character kind. leafDeviceBounds and drawingDeviceBounds map
 * rectangles through a world transform and pad them, widening the padding for lines whose width
 * ignores scaling, which hasUnscaledLines detects.
 */
#include "flash/renderkeys.h"

#include "flash/drawing.h"

namespace orv::flash {

// Returns false as soon as the subtree holds a mask, video, edit text or a non-empty drawing,
// leaving d partly filled. With place false only the 2x2 linear part of the matrix is hashed, so
// moving the object alone leaves the digest unchanged.
bool digestTree(DisplayObject *o, Digest &d, bool place)
{
    if (o->maskObject || o->scriptMask || o->video)
        return false;
    const CharKind k = o->kind();
    if (o->character && (k == CharKind::EditText || k == CharKind::Video))
        return false;
    d.add(quint64(quintptr(o->character)));
    if (place)
        d.add(o->matrix);
    else
        for (double v : {o->matrix.m11(), o->matrix.m12(), o->matrix.m21(), o->matrix.m22()})
            d.add(v);
    d.add(o->cxform);
    d.add(o->ratio);
    // Packs flags into one int: bit 0 is visible, bit 1 is removed, and the blend mode starts at
    // bit 2. For example, visible, not removed, mode 3 gives 1|0|12 = 13.
    d.add(int(o->visible) | int(o->removed) << 1 | o->blendMode << 2);
    d.add(o->clipDepth);
    d.add(o->maskUsers);
    // The colour goes in the low 32 bits and validity in bit 32, so an unset background hashes
    // differently from a valid colour whose rgba is 0.
    d.add(quint64(o->opaqueBackground.isValid() ? o->opaqueBackground.rgba() : 0) | quint64(o->opaqueBackground.isValid()) << 32);
    for (double v : {o->scrollRect.x(), o->scrollRect.y(), o->scrollRect.width(), o->scrollRect.height()})
        d.add(v);
    d.add(o->filters);
    if (Clip *c = o->asClip()) {
        if (c->drawing && !c->drawing->isEmpty())
            return false;
        d.add(c->buttonState);
        d.add(int(c->children.size()));
        for (auto &[depth, ch] : c->children) {
            if (ch->removed)
                continue;
            // Depth is hashed before each child, so the same children at different depths give
            // different digests.
            d.add(depth);
            if (!digestTree(ch.get(), d))
                return false;
        }
    }
    return true;
}

// Returns a rectangle in the character's own units, or an empty one when there is no character or
// the kind has no case below.
QRectF leafBounds(const DisplayObject *o)
{
    if (!o->character)
        return {};
    double reach = 0;
    auto widest = [&reach](const std::vector<LineStyle> &lines) {
        for (const LineStyle &l : lines)
            reach = std::max(reach, l.reach());
    };
    switch (o->character->kind) {
    case CharKind::Shape: {
        const auto *s = static_cast<const ShapeChar *>(o->character);
        for (const StyleGroup &g : s->data.groups)
            widest(g.lines);
        // Uses the built shape's drawn rect when it is set; otherwise grows the stored bounds by
        // the widest line reach on every side.
        return s->built.drawn.isNull() ? s->data.bounds.adjusted(-reach, -reach, reach, reach) : s->built.drawn;
    }
    case CharKind::Morph: {
        const auto *m = static_cast<const MorphChar *>(o->character);
        widest(m->data.startLines);
        widest(m->data.endLines);
        // Takes the union of both morph ends, grown by the widest reach of either line set.
        return (m->data.startBounds | m->data.endBounds).adjusted(-reach, -reach, reach, reach);
    }
    case CharKind::Text: {
        const auto *t = static_cast<const TextChar *>(o->character);
        return t->matrix.mapRect(t->bounds);
    }
    case CharKind::EditText:
        return static_cast<const EditTextChar *>(o->character)->bounds;
    case CharKind::Bitmap: {
        const QImage &img = static_cast<const BitmapChar *>(o->character)->image;
        // Pixel size times 20, so a 100×50 image spans 2000×1000 units.
        return QRectF(0, 0, img.width() * 20.0, img.height() * 20.0);
    }
    case CharKind::Video: {
        const auto *v = static_cast<const VideoChar *>(o->character);
        return QRectF(0, 0, v->width * 20.0, v->height * 20.0);
    }
    default:
        return {};
    }
}

QRectF leafDeviceBounds(const DisplayObject *o, const QTransform &world, double viewScale)
{
    QRectF local = leafBounds(o);
    // Glyphs may lean a little past a text's bounds.
    if (o->kind() == CharKind::Text)
        local.adjust(-local.height() / 4, -local.height() / 4, local.height() / 4, local.height() / 4);
    // A fixed 3-unit device margin. Lines that ignore scaling add their miter-clamped width in
    // device units plus 1. For example, width 40 with miterLimit 3 at viewScale 0.05 gives 3 + 6 +
    // 1 = 10.
    double margin = 3;
    if (hasUnscaledLines(o)) {
        double widest = 0;
        auto widen = [&widest](const std::vector<LineStyle> &lines) {
            for (const LineStyle &l : lines)
                widest = std::max(widest, l.width * std::clamp(l.miterLimit, 1.0, 100.0));
        };
        if (o->kind() == CharKind::Shape)
            for (const StyleGroup &g : static_cast<const ShapeChar *>(o->character)->data.groups)
                widen(g.lines);
        else if (o->kind() == CharKind::Morph) {
            widen(static_cast<const MorphChar *>(o->character)->data.startLines);
            widen(static_cast<const MorphChar *>(o->character)->data.endLines);
        }
        margin += widest * viewScale + 1;
    }
    return world.mapRect(local).adjusted(-margin, -margin, margin, margin);
}

QRectF drawingDeviceBounds(const Drawing &d, const QTransform &world, double viewScale)
{
    // reach pads the shape in local units before mapping; widest only counts lines that ignore
    // scaling and pads after mapping, without the extra 1 that leafDeviceBounds adds.
    double reach = 0, widest = 0;
    for (const StyleGroup &g : d.shape().groups)
        for (const LineStyle &l : g.lines) {
            reach = std::max(reach, l.reach());
            if (l.noHScale || l.noVScale)
                widest = std::max(widest, l.width * std::clamp(l.miterLimit, 1.0, 100.0));
        }
    const double margin = 3 + widest * viewScale;
    return world.mapRect(d.bounds().adjusted(-reach, -reach, reach, reach)).adjusted(-margin, -margin, margin, margin);
}

// True when any line style of a shape, or of either morph end, has noHScale or noVScale set. Other
// kinds return false.
bool hasUnscaledLines(const DisplayObject *o)
{
    auto any = [](const std::vector<LineStyle> &lines) {
        return std::any_of(lines.begin(), lines.end(), [](const LineStyle &l) { return l.noHScale || l.noVScale; });
    };
    if (o->kind() == CharKind::Shape) {
        const auto *s = static_cast<const ShapeChar *>(o->character);
        return std::any_of(s->data.groups.begin(), s->data.groups.end(), [&](const StyleGroup &g) { return any(g.lines); });
    }
    if (o->kind() == CharKind::Morph) {
        const auto *m = static_cast<const MorphChar *>(o->character);
        return any(m->data.startLines) || any(m->data.endLines);
    }
    return false;
}

} // namespace orv::flash
