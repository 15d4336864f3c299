/*
 * Paints a skin picture, a text or symbol, and the border states, and turns mouse input into
 * signals. A left press sets a pressed state that drives the sunken look and the drag and click
 * signals; a right press only reports its position. The hover outline appears only on parts that
 * are set to sink while pressed.
 */
#include "player/app/skinpart.h"

#include "player/app/glyphbutton.h"

#include <QMouseEvent>
#include <QPainter>

namespace orv {

SkinPart::SkinPart(const QString &name, QWidget *parent, Fill fill) : QWidget(parent), fill_(fill)
{
    setObjectName(name);
}

void SkinPart::setPicture(const QPixmap &pm)
{
    if (pm.isNull())
        return; // a missing picture leaves the part as it was
    pm_ = pm;
    update();
}

void SkinPart::setBorder(bool on)
{
    // The mode looks are set on every tick; only a change repaints.
    if (border_ == on)
        return;
    border_ = on;
    update();
}

void SkinPart::setText(const QString &t)
{
    if (text_ == t)
        return;
    text_ = t;
    // The accessible name is the shown text without its surrounding spaces.
    setAccessibleName(t.trimmed());
    update();
}

void SkinPart::setTextColour(const QColor &c)
{
    text_colour_ = c;
    update();
}

void SkinPart::setBackColour(const QColor &c)
{
    back_ = c;
    update();
}

void SkinPart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A fully transparent back colour, the default, paints nothing under the picture.
    if (back_.alpha())
        p.fillRect(rect(), back_);
    if (!pm_.isNull()) {
        if (fill_ == Fill::Tile)
            p.drawTiledPixmap(rect(), pm_);
        else
            p.drawPixmap(rect(), pm_);
    }
    if (!text_.isEmpty() && glyph_) {
        drawGlyph(p, QRectF(rect()), text_, text_colour_);
    } else if (!text_.isEmpty()) {
        p.setPen(text_colour_);
        p.drawText(rect(), Qt::AlignCenter, text_);
    }
    // While pressed, the edges draw sunken (dark top and left, light right and bottom); setBorder
    // keeps that look without a press.
    if ((pressed_ && sunkenWhilePressed_) || border_) {
        p.setPen(QColor(0, 0, 0, 140));
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, height() - 1);
        p.setPen(QColor(255, 255, 255, 160));
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
    } else if (hover_ && sunkenWhilePressed_) {
        p.setPen(QColor(255, 255, 255, 120));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void SkinPart::mousePressEvent(QMouseEvent *e)
{
    // A right press leaves pressed_ unset, so no drag, release or click follows it.
    if (e->button() == Qt::RightButton) {
        emit rightPressed(e->globalPosition().toPoint());
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    update();
    emit pressed(e->globalPosition().toPoint());
}

void SkinPart::mouseMoveEvent(QMouseEvent *e)
{
    if (pressed_)
        emit dragged(e->globalPosition().toPoint());
}

void SkinPart::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    update();
    emit released();
    // A release outside the part still ends the press but emits no click, so dragging off a button
    // cancels it.
    if (rect().contains(e->position().toPoint()))
        emit clicked();
}

void SkinPart::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        emit doubleClicked();
}

void SkinPart::enterEvent(QEnterEvent *)
{
    hover_ = true;
    update();
}

void SkinPart::leaveEvent(QEvent *)
{
    hover_ = false;
    update();
}

} // namespace orv
