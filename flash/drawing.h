#pragma once
// Vector content a script draws into a clip with lineStyle, beginFill,
// moveTo, lineTo, curveTo and endFill, kept as shape style groups so the
// renderer draws it like any shape.
#include "flash/shape.h"

namespace orv::flash {

class Drawing {
public:
    // Coordinates in twips. A width below zero turns lines off.
    void lineStyle(double width, const QColor &color);
    void lineStyle(const LineStyle &style);
    // Lines from here on painted with a gradient or picture.
    void lineFill(const FillStyle &fill);
    void beginFill(const FillStyle &fill);
    void endFill();
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void curveTo(QPointF control, QPointF p);
    void cubicTo(QPointF c1, QPointF c2, QPointF p);
    void clear();
    // A whole closed figure (rectangle, ellipse...): into the open fill and
    // the outline, whichever are on.
    void addFigure(const QPainterPath &figure);

    // What is drawn so far, an open fill closed as the player shows it.
    const ShapeData &shape() const;
    const BuiltShape &built() const;
    QRectF bounds() const;
    bool isEmpty() const { return shape().groups.empty(); }
    // Tells the changes apart: what is drawn stays the same while this does,
    // and no other drawing ever had the same number.
    quint64 revision() const { return revision_; }

private:
    void commitLine();
    void commitFill();
    void refresh() const;
    void changed();

    ShapeData data_;
    BuiltShape built_;
    QPointF pen_;
    bool filling_ = false;
    FillStyle fill_;
    QPainterPath fillPath_;
    QPointF fillStart_;
    bool stroking_ = false;
    LineStyle line_;
    QPainterPath linePath_;
    // Lines drawn while a fill is open lie over it, so they wait for it.
    struct PendingLine {
        LineStyle style;
        QPainterPath path;
    };
    std::vector<PendingLine> pendingLines_;
    // Committed groups plus the open fill and line, rebuilt when stale.
    mutable ShapeData shownData_;
    mutable BuiltShape shownBuilt_;
    mutable bool stale_ = true;
    quint64 revision_ = 0;
};

} // namespace orv::flash
