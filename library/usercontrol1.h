#pragma once
// The program's own volume slider: a rounded bar with a knob showing and
// setting the system's master volume. Always 900 x 160 twips.
#include <QWidget>

namespace orv {

class UserControl1 : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int MaxVolume READ MaxVolume WRITE setMaxVolume)
    Q_PROPERTY(int MinVolume READ MinVolume WRITE setMinVolume)
    Q_PROPERTY(int SpeakerVolume READ SpeakerVolume WRITE setSpeakerVolume NOTIFY Scroll)
public:
    explicit UserControl1(QWidget *parent = nullptr);

    static constexpr int kWidth = 60, kHeight = 11, kKnob = 11; // pixels

    int MaxVolume() const { return max_; }
    void setMaxVolume(int v) { max_ = v; }
    int MinVolume() const { return min_; }
    void setMinVolume(int v) { min_ = v; }
    int SpeakerVolume() const { return value_; }
    void setSpeakerVolume(int v);

    // Platform colours (red in the low byte).
    int Fcolor = 0;
    int Bcolor = 0;
    // Applies the colours and reads the system volume again.
    void Redraw();

    int knobLeft() const { return knob_; }
    // The system's maximum, 0 while no mixer answers.
    long systemMaximum() const { return m_; }

    QSize sizeHint() const override { return {kWidth, kHeight}; }

signals:
    void Scroll();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void readSystemVolume();
    bool overKnob(int x) const { return x >= knob_ && x < knob_ + kKnob; }

    int max_ = 1000, min_ = 0, value_ = 0;
    int knob_ = 0;
    long m_ = 0;
    bool mixer_ = false;
    bool dragging_ = false;
    int grabX_ = 0;
};

} // namespace orv
