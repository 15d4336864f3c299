#pragma once
// The piece pictures, drawn rather than loaded: one bevelled block per cell,
// one clear colour per kind.
#include <QColor>
#include <QPixmap>
#include <QRect>

class QPainter;

namespace orv::blockfall {

constexpr int kCellPixels = 20;

QColor kindColor(int kind);
void paintBlock(QPainter &painter, const QRect &cell, int kind);
// A picture of the table (11 … 29), white (or the given colour) where the
// piece has no cell.
QPixmap piecePicture(int number, int kind, const QColor &background = Qt::white);

} // namespace orv::blockfall
