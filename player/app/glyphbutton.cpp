/*
 * Draws the symbols for the player's glyph characters with painter shapes, and provides a push
 * button that paints them. GlyphButton lets the style draw the button frame with its text cleared,
 * then hands its text and button-text colour to drawGlyph, which traces the shape for that
 * character or falls back to plain text. The function panel's skin buttons use the same characters
 * as captions.
 */
#include "player/app/glyphbutton.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace orv {

GlyphButton::GlyphButton(const QString &glyph, QWidget *parent) : QPushButton(glyph, parent)
{
    // The accessible name is the raw character, not the drawn shape.
    setAccessibleName(glyph);
}

void drawGlyph(QPainter &p, const QRectF &box, const QString &glyph, const QColor &ink)
{
    // The painter state is saved and restored, so callers get their own pen and hints back
    // unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 1.2));
    // Symbols fill a centred square 55% of the shorter side: a 30 by 20 box gives an 11-pixel
    // square.
    const double side = std::min(box.width(), box.height()) * 0.55;
    const QRectF r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // Trimming lets padded captions such as " ;" or "        N" match; the unpadded fallback below
    // still draws the original string.
    const QString g = glyph.trimmed();
    if (g == QLatin1String("4")) { // play
        QPainterPath tri;
        tri.moveTo(r.topLeft());
        tri.lineTo(r.right(), r.center().y());
        tri.lineTo(r.bottomLeft());
        tri.closeSubpath();
        p.fillPath(tri, ink);
    } else if (g == QLatin1String(";")) { // pause
        const double w = r.width() / 3;
        p.fillRect(QRectF(r.left(), r.top(), w, r.height()), ink);
        p.fillRect(QRectF(r.right() - w, r.top(), w, r.height()), ink);
    } else if (g == QLatin1String("2")) { // the whole picture
        p.drawRect(r);
        // The 2-pixel bar along the top tells this symbol apart from the plain square used
        // elsewhere.
        p.fillRect(QRectF(r.left(), r.top(), r.width(), 2), ink);
    } else if (g == QLatin1String("1")) { // original size
        p.fillRect(QRectF(r.left(), r.bottom() - 2, r.width(), 2), ink);
    } else if (g == QLatin1String("c")) { // fit the screen
        p.drawRect(r);
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
    } else if (g == QLatin1String("5")) { // open
        p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.3, r.width(), r.height() * 0.7));
        // A slanted line from the top-left corner suggests the lid of an open box.
        p.drawLine(QPointF(r.left(), r.top() + r.height() * 0.3), QPointF(r.left() + r.width() * 0.4, r.top() + r.height() * 0.1));
    } else if (g == QLatin1String("q")) { // swap
        p.drawLine(QPointF(r.left(), r.top() + r.height() * 0.3), QPointF(r.right(), r.top() + r.height() * 0.3));
        // Each arrow has one 3-pixel barb: the upper arrow points right, the lower one points
        // left.
        p.drawLine(QPointF(r.right() - 3, r.top() + r.height() * 0.3 - 3), QPointF(r.right(), r.top() + r.height() * 0.3));
        p.drawLine(QPointF(r.left(), r.top() + r.height() * 0.7), QPointF(r.right(), r.top() + r.height() * 0.7));
        p.drawLine(QPointF(r.left() + 3, r.top() + r.height() * 0.7 + 3), QPointF(r.left(), r.top() + r.height() * 0.7));
    } else if (g == QLatin1String("N")) { // half transparent
        p.drawEllipse(r);
        QPainterPath half;
        half.moveTo(r.center().x(), r.top());
        // The arc sweeps 180 degrees from the top through the left side, filling the left half of
        // the circle.
        half.arcTo(r, 90, 180);
        half.closeSubpath();
        p.fillPath(half, ink);
    } else if (g == QLatin1String("X")) { // silent
        QPainterPath speaker;
        speaker.moveTo(r.left(), r.top() + r.height() * 0.35);
        speaker.lineTo(r.left() + r.width() * 0.25, r.top() + r.height() * 0.35);
        speaker.lineTo(r.left() + r.width() * 0.5, r.top());
        speaker.lineTo(r.left() + r.width() * 0.5, r.bottom());
        speaker.lineTo(r.left() + r.width() * 0.25, r.top() + r.height() * 0.65);
        speaker.lineTo(r.left(), r.top() + r.height() * 0.65);
        speaker.closeSubpath();
        p.fillPath(speaker, ink);
        // Two crossing lines to the right of the speaker shape mark it as silent.
        p.drawLine(QPointF(r.left() + r.width() * 0.65, r.top() + r.height() * 0.3), QPointF(r.right(), r.bottom() - r.height() * 0.3));
        p.drawLine(QPointF(r.left() + r.width() * 0.65, r.bottom() - r.height() * 0.3), QPointF(r.right(), r.top() + r.height() * 0.3));
    } else {
        // Any character without a drawn shape is shown as text in the full box, not the inner
        // square.
        p.drawText(box, Qt::AlignCenter, glyph);
    }
    p.restore();
}

void GlyphButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // With the text cleared, the style draws only the frame and its states, and the glyph is drawn
    // on top of it.
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    // The ink follows the palette, so skin colour changes reach the symbol.
    drawGlyph(p, QRectF(rect()), text(), palette().color(QPalette::ButtonText));
}

} // namespace orv
