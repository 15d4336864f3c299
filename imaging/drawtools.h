#pragma once
// What each drawing tool does to the picture for a press, a move and a
// release of the mouse: the drawing mode's rules without its window.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <functional>

namespace orv {

class DrawingTools {
public:
    enum Tool {
        Pencil, SlashRight, SlashLeft, Horizontal, Vertical, Cross, Plus, Airbrush, Fill, Eraser,
        Circle, FilledCircle, Rectangle, FilledRectangle, Polygon, ClosedRegion, Line, Radial, kToolCount
    };
    enum Style { Solid, Dash, Dot, DashDot, DashDotDot };
    enum Button { Left, Right };

    static QString toolTip(int tool);  // the icon's tool tip ("铅笔", "斜向1"...)
    static QString toolName(int tool); // the name Label4 shows ("铅笔", "右斜线"...)
    // The palette DrawColors(0..21).
    static QColor paletteColour(int i);

    explicit DrawingTools(QImage picture = QImage());

    QImage &picture() { return image_; }
    const QImage &picture() const { return image_; }
    void setPicture(const QImage &p);

    void setTool(int tool); // also switches the picker off
    int tool() const { return tool_; }
    void setWidth(int w);   // 1..5; 2..5 make the style solid
    int width() const { return width_; }
    void setStyle(int s);   // a style other than solid makes the width 1
    int style() const { return style_; }
    QColor drawColour = Qt::black, fillColour = Qt::white;
    bool picker = false;
    std::function<double()> random; // [0, 1), for the airbrush

    // Returns true when a press began a stroke (the caller commits the
    // picture so far and parks nothing).
    void press(QPoint at, Button b, bool shift, bool alt);
    void move(QPoint at, bool leftHeld, bool rightHeld);
    // True when the release completed an edit: the caller pushes the
    // picture from before the stroke onto the history.
    bool release(QPoint at, Button b);

    // The rubber line while a shape is dragged (null when hidden).
    bool rubberShown() const { return rubber_; }
    QPoint anchor() const { return anchor_; }
    QPoint lastMove() const { return lastMove_; }
    bool polygonOpen() const { return inPolygon_; }

    // Flood fill of the 4-connected area of exactly the colour at `at`.
    static void floodFill(QImage &img, QPoint at, QRgb colour);

private:
    void line(QPoint a, QPoint b, const QColor &c);
    QPen pen(const QColor &c) const;
    QImage image_;
    int tool_ = Pencil, width_ = 1, style_ = Solid;
    QPoint anchor_, last_, lastMove_, regionStart_, firstVertex_, lastVertex_;
    bool rubber_ = false, inPolygon_ = false, hasVertex_ = false, pressedLeft_ = false;
};

} // namespace orv
