#pragma once
// The full-screen player: a borderless window over the whole screen the
// main window is on, with its own player that takes the movie over while
// the main window is hidden, and a control bar that shows when the pointer
// moves and hides again after three seconds.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>

namespace orv {

class FlashPlayer;
class Form2;
class UserControl1;

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(Form2 &main);
    ~Form1() override;

    // Takes the main movie over and shows itself; see the steps below.
    void enter();
    // Hands the movie back to the main window and closes.
    void leave();

    FlashPlayer *player() const { return player_; }
    QWidget *bar() const { return bar_; }
    QWidget *listPanel() const { return panel_; }
    QListWidget *list() const { return list1_; }
    void previous() { playIndex(current() - 1); }
    void next() { playIndex(current() + 1); }
    void playIndex(int index);
    void showBar();
    void tick();     // Timer1
    void autoHide(); // Timer2

signals:
    void left();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;

private:
    int current() const;
    void refill();
    void place();
    void toggleList(bool on);
    int px(int twips) const { return (twips + 7) / 15; }

    Form2 &main_;
    FlashPlayer *player_ = nullptr;
    QWidget *bar_ = nullptr, *panel_ = nullptr;
    QCheckBox *check1_ = nullptr, *check2_ = nullptr;
    QPushButton *command5_ = nullptr, *command1_ = nullptr, *command2_ = nullptr;
    QPushButton *command3_ = nullptr, *command4_ = nullptr;
    QPushButton *command6_[3] = {}, *command7_[3] = {};
    QSlider *slider1_ = nullptr, *slider2_[2] = {};
    UserControl1 *volume_ = nullptr;
    QLabel *label1_ = nullptr;
    QListWidget *list1_ = nullptr;
    QPushButton *listButtons_[3] = {};
    QTimer timer1_, timer2_;
    QPoint lastMouse_;
    bool busy_ = false, aDown_ = false, leaving_ = false, barAtBottom_ = false;
};

} // namespace orv
