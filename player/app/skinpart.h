#pragma once
// A part of the window dressed by a skin picture: edges, caption images,
// picture buttons and panel backgrounds. It reports presses, drags and
// double-clicks, and shows a sunken border while pressed.
#include <QPixmap>
#include <QWidget>

namespace orv {

class SkinPart : public QWidget {
    Q_OBJECT
public:
    enum class Fill { Stretch, Tile };
    explicit SkinPart(const QString &name, QWidget *parent, Fill fill = Fill::Stretch);

    void setPicture(const QPixmap &pm);
    void setSunkenWhilePressed(bool on) { sunkenWhilePressed_ = on; }
    void setBorder(bool on);
    bool border() const { return border_; }
    void setText(const QString &t);
    QString text() const { return text_; }
    // The text is a symbol-font character, drawn as its symbol.
    void setGlyph(bool on) { glyph_ = on; }
    void setTextColour(const QColor &c);
    void setBackColour(const QColor &c);

signals:
    void clicked();
    void pressed(QPoint global);
    void dragged(QPoint global);
    void released();
    void doubleClicked();
    void rightPressed(QPoint global);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QPixmap pm_;
    Fill fill_;
    bool pressed_ = false, hover_ = false, border_ = false, sunkenWhilePressed_ = false;
    QString text_;
    bool glyph_ = false;
    QColor text_colour_ = Qt::black, back_ = Qt::transparent;
};

} // namespace orv
