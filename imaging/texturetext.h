#pragma once
// Texture text apart from its window: the line of text cut out of a tiled
// texture, stamped onto a picture, and the position map's arithmetic.
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

namespace orv::TextureText {

constexpr int kCanvasHeight = 136;

// The program's own texture, used until another is chosen.
QImage builtInTexture();
// The texture tiled over a canvas `width` x 136, white outside the glyphs
// of `text` (printed at the top left in `font`). Null for a blank text.
QImage canvas(const QString &text, const QFont &font, const QImage &texture, int width);
// Every pixel of the canvas that is not pure white goes onto the picture
// at `at` (pixels outside the picture are dropped).
void stamp(QImage &picture, const QImage &canvas, QPoint at);
// The position for a press on the map (map pixels to picture pixels, held
// to the picture).
int mapToPicture(int mapCoord, int mapSize, int pictureSize);
// The map's size for a picture: height 93 scaled to the picture's aspect;
// a width above 138 makes the width 138 and scales the height instead.
QSize mapSize(QSize picture);

} // namespace orv::TextureText
