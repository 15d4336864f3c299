/*
 * Draws the piece blocks. paintBlock paints one bevelled square in a colour chosen per kind, and
 * piecePicture builds a table picture from those squares on a pixmap. The well and the preview
 * both draw through these functions.
 */
#include "game/piecepaint.h"

#include "game/blockgame.h"

#include <QPainter>

namespace orv::blockfall {

QColor kindColor(int kind)
{
    // Kind 7, and any value outside 1 … 6, gets the O colour.
    switch (kind) {
    case 1: return QColor(0, 176, 224);   // I
    case 2: return QColor(222, 52, 52);   // Z
    case 3: return QColor(240, 140, 24);  // L
    case 4: return QColor(150, 72, 204);  // T
    case 5: return QColor(40, 92, 224);   // J
    case 6: return QColor(52, 172, 64);   // S
    default: return QColor(236, 196, 28); // O
    }
}

void paintBlock(QPainter &painter, const QRect &cell, int kind)
{
    const QColor face = kindColor(kind);
    const QRect r = cell.adjusted(0, 0, -1, -1);
    // save and restore keep the caller's pen and brush unchanged.
    painter.save();
    painter.setPen(Qt::NoPen);
    // Filling the whole cell darker and then the inner rect with the face colour leaves a
    // one-pixel dark rim.
    painter.fillRect(cell, face.darker(150));
    const QRect inner = cell.adjusted(1, 1, -1, -1);
    painter.fillRect(inner, face);
    // Light top-left and dark bottom-right edges give each block some depth.
    const int b = 3;
    // br is one past inner's bottom-right, because QRect::bottomRight is inclusive; the bands are
    // b = 3 pixels wide, light along the top and left, dark along the bottom and right.
    const QPoint tl = inner.topLeft(), br = inner.bottomRight() + QPoint(1, 1);
    painter.setBrush(face.lighter(145));
    painter.drawPolygon(QPolygon({tl, QPoint(br.x(), tl.y()), QPoint(br.x() - b, tl.y() + b),
                                  tl + QPoint(b, b), QPoint(tl.x() + b, br.y() - b), QPoint(tl.x(), br.y())}));
    painter.setBrush(face.darker(130));
    painter.drawPolygon(QPolygon({br, QPoint(tl.x(), br.y()), QPoint(tl.x() + b, br.y() - b),
                                  br - QPoint(b, b), QPoint(br.x() - b, tl.y() + b), QPoint(br.x(), tl.y())}));
    painter.setPen(face.darker(170));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    painter.restore();
}

QPixmap piecePicture(int number, int kind, const QColor &background)
{
    const PiecePicture &p = BlockGame::picture(number);
    // The pixmap is one cell per picture cell, so picture 19 (3 by 2) gives a 60 by 40 pixmap.
    QPixmap pixmap(p.width * kCellPixels, p.height * kCellPixels);
    pixmap.fill(background);
    QPainter painter(&pixmap);
    for (int dy = 0; dy < p.height; ++dy)
        for (int dx = 0; dx < p.width; ++dx)
            if (p.has(dx, dy))
                paintBlock(painter, QRect(dx * kCellPixels, dy * kCellPixels, kCellPixels, kCellPixels), kind);
    return pixmap;
}

} // namespace orv::blockfall
