#pragma once
// The playlist's display list: rows of text with the highlight styles and
// colours the options choose, alignment and a horizontal offset.
#include "player/core/colordat.h"

#include <QListWidget>
#include <QPixmap>

namespace orv {

class BrelwickList : public QListWidget {
    Q_OBJECT
public:
    // 0 single colour, 2 vertical gradient, 3 horizontal gradient,
    // 4 framed, 5 underline, 6 picture.
    enum Style { Single = 0, VerticalGradient = 2, HorizontalGradient = 3, Framed = 4, Underline = 5, Picture = 6 };

    explicit BrelwickList(QWidget *parent = nullptr);

    // Settings record 54 (option index 0..5) as a highlight style.
    static int styleForOption(int option);

    void setHighlightStyle(int style);
    int highlightStyle() const { return style_; }
    void setHighlightColours(const ListColours &c);
    const ListColours &highlightColours() const { return colours_; }
    void setHighlightPicture(const QPixmap &pm);
    void setAlignmentAllowed(bool on) { alignmentAllowed_ = on; }
    bool alignmentAllowed() const { return alignmentAllowed_; }
    void setRowAlignment(int a); // 0 left, 1 centre, 2 right
    int rowAlignment() const { return align_; }
    void setHorizontalOffset(int px);
    int horizontalOffsetPx() const { return offset_; }
    void selectNone() { clearSelection(); }
    void selectInverse();
    int rowUnder(const QPoint &pos) const;

private:
    friend class BrelwickDelegate;
    int style_ = Single;
    ListColours colours_;
    QPixmap picture_;
    bool alignmentAllowed_ = false;
    int align_ = 0;
    int offset_ = 0;
};

} // namespace orv
