#pragma once
// The live filter mode: a second player plays the movie off screen at the
// size of the movie area, and on every tick of the main window's timer its
// picture goes through the effect panel's effect onto the filter surface
// that lies over the movie. Transport commands reach that player meanwhile.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace orv {

class FlashPlayer;
class Form2;
class SkinPart;

// picDest: shows the filtered frame; a left drag moves the window, a right
// drag pans the movie in the filter player.
class FilterSurface : public QWidget {
    Q_OBJECT
public:
    explicit FilterSurface(QWidget *parent);
    void setPicture(const QImage &img);
    const QImage &picture() const { return picture_; }
    std::function<void(QPoint global)> leftPressed, leftDragged;
    std::function<void()> leftReleased;
    std::function<void(QPoint local, bool start)> rightDragged;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QImage picture_;
    Qt::MouseButton button_ = Qt::NoButton;
};

class LiveFilter : public QObject {
    Q_OBJECT
public:
    explicit LiveFilter(Form2 &main);
    ~LiveFilter() override;

    bool on() const { return player_ != nullptr; }
    void switchOn();
    void switchOff();
    void toggle() { on() ? switchOff() : switchOn(); }
    void toggleNullFilter();
    bool nullFilter() const { return null_; }
    void tick(); // every 50 ms while on
    FlashPlayer *player() const { return player_; }
    FilterSurface *surface() const { return surface_; }
    // The filter player's frame through the current effect, as the surface
    // shows it after a tick.
    QImage filtered() const;
    // Dialogs that hide the main window stop and hide the filter player.
    void suspend();
    void resume();

private:
    void refreshLooks();
    Form2 &main_;
    QPointer<FlashPlayer> player_;
    FilterSurface *surface_;
    bool null_ = false;
    QPoint panOffset_;
};

} // namespace orv
