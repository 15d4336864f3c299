#pragma once
// A button whose caption is a character of the symbol font the program's
// windows were drawn with ("4" play, ";" pause, "2" whole picture, "1"
// original size, "c" fit). The caption stays that character, so the
// button reads the same to a screen reader; the look is the symbol.
#include <QPushButton>

class QPainter;

namespace orv {

// Draws the symbol a glyph character stands for into r.
void drawGlyph(QPainter &p, const QRectF &r, const QString &glyph, const QColor &ink);

class GlyphButton : public QPushButton {
    Q_OBJECT
public:
    explicit GlyphButton(const QString &glyph, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace orv
