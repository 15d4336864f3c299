#pragma once
// The special-mode window with its own player: segment capture (every N-th
// frame from A to B saved as numbered BMP files) and, without its control
// bar, the game mode.
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;

namespace orv {

class FlashPlayer;
class SegmentTrack;

class Form8 : public QMainWindow {
    Q_OBJECT
public:
    struct Start {
        QString movie, quality;
        int frame = 0;
    };
    // screenshotFolder: where the pictures go; shownFolder: the program
    // folder as the messages name it.
    Form8(const QString &screenshotFolder, const QString &shownFolder, QWidget *parent = nullptr);
    ~Form8() override;

    void startSegment(const Start &s); // " 片段"
    void startGame(const Start &s);    // " 游戏"
    void openFile(const QString &path);

    void run();  // "开始"
    void stopRun(); // "停止"
    void leave();   // "返回正常模式"
    bool running() const { return visit_.isActive(); }
    void visitTick();
    void captureTick();
    int captured() const { return counter_; }
    const std::vector<int> &frames() const { return frames_; }
    void setRange(int a, int b, int n);
    FlashPlayer *player() const { return flash1_; }

    // The world outside: main window back, messages, questions, folders.
    std::function<void()> onLeave;
    std::function<void(const QString &)> openFolder;
    std::function<bool(const QString &)> ask;
    std::function<void(const QString &)> tell;

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void place();
    void setGameForm(bool game);
    void afterMovie();
    void finish(bool completed);

    QString folder_, shownFolder_, base_;
    FlashPlayer *flash1_;
    QWidget *bar_;
    QSpinBox *text1_, *text2_, *text3_;
    QSlider *slider1_;
    SegmentTrack *track_;
    QPushButton *check2_, *command1_;
    QProgressBar *progress_;
    QMenu *help_;
    QAction *restartGame_, *pauseGame_;
    QTimer visit_, capture_;
    std::vector<int> frames_;
    int index_ = 0, counter_ = 0;
    bool game_ = false, leaving_ = false;
};

} // namespace orv
