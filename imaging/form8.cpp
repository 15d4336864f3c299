/*
 * Hosts a FlashPlayer in a main window with two layouts: a game form that only plays a movie, and
 * a segment form whose bottom bar picks a frame range and interval and captures it as a series of
 * BMP files. The range lives in Text1/Text2 and is mirrored into the slider, which moves the
 * player, and into SegmentTrack, whose drags write back into the spin boxes. run() builds the
 * frame list with SegmentRules and starts two timers: visit_ steps the player through the list,
 * and capture_, started half an interval later, grabs the player between steps. finish() stops
 * both, reports the count, and either keeps the window or hands over through onLeave.
 */
#include "imaging/form8.h"

#include "flash/flashplayer.h"
#include "imaging/bmp.h"
#include "imaging/screenshot.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace orv {

using namespace SegmentRules;

// The range under the frame slider: the start marker "aa", the end marker
// "bb" and the bar "Pro" between them, dragged with the left button.
class SegmentTrack : public QWidget {
public:
    explicit SegmentTrack(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("Pro"));
        setToolTip(QStringLiteral("截取区域"));
        setFixedHeight(12);
    }
    // total is the frame count, and a and b are the start and end frames; markerLeft turns a frame
    // into twips and frameAt turns twips back into a frame.
    int total = 0, a = 0, b = 0;
    std::function<void(int a, int b)> moved;

protected:
    // Maps twips onto the widget width: with a width of 346, scale is about 0.1, so a marker at
    // 1600 twips is drawn at x 160.
    double scale() const { return width() / 3459.0; }
    int x(int twips) const { return int(twips * scale()); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int xa = x(markerLeft(a, total)), xb = x(markerLeft(b, total));
        // The bar is at least one pixel wide, so it still shows when both markers sit on one frame
        // or the end lies left of the start.
        p.fillRect(QRect(xa, 4, std::max(1, xb - xa), 4), QColor(0x4A, 0x90, 0xE2));
        p.fillRect(QRect(xa - 4, 0, 8, height()), Qt::red);              // aa "起始帧"
        p.fillRect(QRect(xb - 4, 0, 8, height()), QColor(0x20, 0x40, 0xA0)); // bb "终止帧"
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        const int px = int(e->position().x());
        // A press picks whichever marker is nearer, and a tie goes to the start marker; drag_ 1
        // moves a, 2 moves b, and 0 means no drag.
        drag_ = std::abs(px - x(markerLeft(a, total))) <= std::abs(px - x(markerLeft(b, total))) ? 1 : 2;
        setToolTip(drag_ == 1 ? QStringLiteral("起始帧") : QStringLiteral("终止帧"));
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!drag_ || !(e->buttons() & Qt::LeftButton))
            return;
        // Markers stay between 160 and 3199 twips.
        const int twips = std::clamp(int(e->position().x() / scale()), 160, 3199);
        (drag_ == 1 ? a : b) = frameAt(twips, total);
        // moved lets Form8 copy both values into the spin boxes, which set a and b again and move
        // the frame slider.
        if (moved)
            moved(a, b);
        update();
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        drag_ = 0;
        setToolTip(QStringLiteral("截取区域"));
    }

private:
    int drag_ = 0;
};

Form8::Form8(const QString &screenshotFolder, const QString &shownFolder, QWidget *parent)
    : QMainWindow(parent), folder_(screenshotFolder), shownFolder_(shownFolder)
{
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("特殊模式"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *central = new QWidget;
    setCentralWidget(central);
    flash1_ = new FlashPlayer(central);
    flash1_->setObjectName(QStringLiteral("Flash1"));

    bar_ = new QWidget(central);
    bar_->setObjectName(QStringLiteral("Picture1"));
    auto *bl = new QVBoxLayout(bar_);
    bl->setContentsMargins(6, 2, 6, 2);
    auto *sentence = new QHBoxLayout;
    auto spin = [](const char *name, const char *tip) {
        auto *s = new QSpinBox;
        s->setObjectName(QLatin1String(name));
        s->setToolTip(QString::fromUtf8(tip));
        // Each spin box keeps the range 0..0 until afterMovie() sets it from the movie's frame
        // count.
        s->setRange(0, 0);
        return s;
    };
    text1_ = spin("Text1", "起始帧");
    text2_ = spin("Text2", "终止帧");
    text3_ = spin("Text3", "间隔帧数");
    sentence->addWidget(new QLabel(QStringLiteral("从第")));
    sentence->addWidget(text1_);
    sentence->addWidget(new QLabel(QStringLiteral("帧到第")));
    sentence->addWidget(text2_);
    sentence->addWidget(new QLabel(QStringLiteral("帧，每隔约")));
    sentence->addWidget(text3_);
    sentence->addWidget(new QLabel(QStringLiteral("帧截取一幅")));
    sentence->addStretch();
    check2_ = new QPushButton(QStringLiteral("低速模式"));
    check2_->setObjectName(QStringLiteral("Check2"));
    check2_->setCheckable(true);
    check2_->setToolTip(QStringLiteral("通过降低截取速度来确保截取内容的连贯性  一般不必使用  除非截取的内容较长且间隔较大"));
    command1_ = new QPushButton(QStringLiteral("开始"));
    command1_->setObjectName(QStringLiteral("Command1"));
    sentence->addWidget(check2_);
    sentence->addWidget(command1_);
    bl->addLayout(sentence);
    slider1_ = new QSlider(Qt::Horizontal);
    slider1_->setObjectName(QStringLiteral("Slider1"));
    slider1_->setToolTip(QStringLiteral("帧"));
    track_ = new SegmentTrack(bar_);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->hide();
    bl->addWidget(slider1_);
    bl->addWidget(track_);
    bl->addWidget(progress_);

    // Menus.
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(QStringLiteral("打开文件"), QKeySequence(Qt::CTRL | Qt::Key_O), this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("打开文件"), QString(),
            QStringLiteral("Flash文件 (*.swf);;Jpg文件 (*.jpg);;Flash/Jpg文件 (*.swf *.jpg);;所有文件 (*)"));
        if (!path.isEmpty())
            openFile(path);
    });
    // Restart stops the movie, rewinds to frame 0, resets the background colour and plays again;
    // this and the pause action are visible only in game form.
    restartGame_ = file->addAction(QStringLiteral("重新开始游戏"), QKeySequence(Qt::CTRL | Qt::Key_N), this, [this] {
        flash1_->Stop();
        flash1_->setFrameNum(0);
        flash1_->setBGColor(QString());
        flash1_->Play();
    });
    pauseGame_ = file->addAction(QStringLiteral("暂停"), QKeySequence(Qt::CTRL | Qt::Key_P), this, [this] {
        if (flash1_->IsPlaying())
            flash1_->Stop();
        else
            flash1_->Play();
    });
    file->addAction(QStringLiteral("返回正常模式"), QKeySequence(Qt::CTRL | Qt::Key_X), this, &Form8::leave);
    QMenu *view = menuBar()->addMenu(QStringLiteral("查看(&V)"));
    const char *qualities[][2] = {{"画质优先", "high"}, {"兼顾", "medium"}, {"速度优先", "low"}};
    for (int i = 0; i < 3; ++i) {
        const QString q = QLatin1String(qualities[i][1]);
        // Qt's F1 to F6 key codes are consecutive, so F1–F3 pick the quality strings and F4–F6
        // pass scale mode 0, 1 or 2.
        view->addAction(QString::fromUtf8(qualities[i][0]), QKeySequence(Qt::Key_F1 + i), this, [this, q] { flash1_->setQuality2(q); });
    }
    const char *scales[] = {"全部显示", "原始尺寸", "适合屏幕"};
    for (int i = 0; i < 3; ++i)
        view->addAction(QString::fromUtf8(scales[i]), QKeySequence(Qt::Key_F4 + i), this, [this, i] { flash1_->setScaleMode(i); });
    help_ = menuBar()->addMenu(QStringLiteral("说明(&A)"));
    help_->addAction(QStringLiteral("说明"), QKeySequence(Qt::CTRL | Qt::Key_F1), this, [this] {
        tell(QStringLiteral("为了保持系统稳定，程序会自动进行减帧处理，\n实际截取的帧数会比设置的值少（视机器性能而定）"));
        tell(QStringLiteral("注意：截取过程中尽量不要拖动窗体，特别是 不能将窗口移到屏幕以外。\n切记！"));
    });
    help_->addAction(QStringLiteral("保存地址"), QKeySequence(Qt::CTRL | Qt::Key_F2), this,
                     [this] { tell(QStringLiteral("截取内容保存在:") + shownFolder_ + QStringLiteral("\\Screenshot目录")); });
    help_->addAction(QStringLiteral("低速模式"), QKeySequence(Qt::CTRL | Qt::Key_F3), this, [this] {
        tell(QStringLiteral("低速模式是通过降低截取速度来确保截取内容的连贯性\n但程序同样会根据情况进行减帧处理\n一般不必使用  除非内容较长且截取的间隔较大"));
    });

    tell = [this](const QString &t) { QMessageBox::information(this, QString(), t); };
    // ask returns true only for Yes; like tell, it is a public member that run() and the help
    // actions call.
    ask = [this](const QString &t) { return QMessageBox::question(this, QString(), t, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes; };

    // Range edits.
    connect(slider1_, &QSlider::valueChanged, this, [this](int v) { flash1_->setFrameNum(v); });
    connect(text1_, &QSpinBox::valueChanged, this, [this](int a) {
        slider1_->setValue(a);
        track_->a = a;
        track_->update();
    });
    connect(text2_, &QSpinBox::valueChanged, this, [this](int b) {
        slider1_->setValue(b);
        track_->b = b;
        track_->update();
    });
    track_->moved = [this](int a, int b) {
        text1_->setValue(a);
        text2_->setValue(b);
    };
    connect(command1_, &QPushButton::clicked, this, [this] {
        if (running())
            stopRun();
        else
            run();
    });
    // visit_ and capture_ repeat; only run() starts them, and finish() and closeEvent() stop them.
    connect(&visit_, &QTimer::timeout, this, &Form8::visitTick);
    connect(&capture_, &QTimer::timeout, this, &Form8::captureTick);
    resize(560, 480);
}

Form8::~Form8() = default;

void Form8::setGameForm(bool game)
{
    // game_ must be set before place(), which reserves less height for the bar in game form.
    game_ = game;
    bar_->setVisible(!game);
    restartGame_->setVisible(game);
    pauseGame_->setVisible(game);
    help_->menuAction()->setVisible(!game);
    place();
}

void Form8::place()
{
    QWidget *c = centralWidget();
    // The player takes the height less the bar (1450 twips with it, 850
    // without, counted on the whole window).
    const int less = (game_ ? 850 : 1450) / 15 - (height() - c->height());
    // less is the bar's height counted on the whole window, minus what the window already spends
    // outside the central widget, such as the menu bar. With a 480-pixel window, a 458-pixel
    // central widget and the bar shown, less is 1450/15 - 22 = 74, the player gets 384 pixels and
    // the bar gets 74. The player never drops below 20 pixels.
    const int playerH = std::max(20, c->height() - std::max(0, less));
    flash1_->setGeometry(0, 0, c->width(), playerH);
    bar_->setGeometry(0, playerH, c->width(), c->height() - playerH);
}

void Form8::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    place();
}

void Form8::afterMovie()
{
    const int total = flash1_->TotalFrames();
    // The slider, all three spin boxes and the track share 0..total; setRange clamps a spin box's
    // current value, so a shorter movie pulls a, b and the interval down.
    slider1_->setRange(0, total);
    for (QSpinBox *s : {text1_, text2_, text3_})
        s->setRange(0, total);
    track_->total = total;
}

void Form8::startSegment(const Start &s)
{
    setGameForm(false);
    setWindowTitle(QStringLiteral("连续截图"));
    base_ = baseName(s.movie);
    flash1_->setMovie(s.movie);
    flash1_->setBGColor(QString());
    flash1_->setQuality2(s.quality);
    flash1_->setFrameNum(s.frame);
    afterMovie();
    // The range starts empty at the movie's current frame, with interval 0.
    setRange(s.frame, s.frame, 0);
    show();
    raise();
}

void Form8::startGame(const Start &s)
{
    setGameForm(true);
    setWindowTitle(QStringLiteral("Orvane - 游戏模式"));
    flash1_->setMovie(s.movie);
    flash1_->setBGColor(QString());
    flash1_->setFrameNum(s.frame);
    flash1_->setQuality2(s.quality);
    show();
    raise();
    flash1_->Play();
    flash1_->setFocus();
}

void Form8::openFile(const QString &path)
{
    flash1_->setMovie(path);
    flash1_->setBGColor(QString());
    flash1_->Play();
    base_ = baseName(path);
    afterMovie();
    slider1_->setValue(0);
    // Opening a file resets the range to frame 0 but keeps the interval already typed.
    setRange(0, 0, text3_->value());
}

void Form8::setRange(int a, int b, int n)
{
    text1_->setValue(a);
    text2_->setValue(b);
    text3_->setValue(n);
    // The track is set directly as well, because a spin box emits valueChanged only when its value
    // actually changes.
    track_->a = a;
    track_->b = b;
    slider1_->setValue(a);
    track_->update();
}

void Form8::run()
{
    frames_ = frameList(text1_->value(), text2_->value(), text3_->value());
    // Above kAskAbove frames the user is asked first; declining clears the list and nothing
    // starts.
    if (int(frames_.size()) > kAskAbove && !ask(tooLongQuestion(int(frames_.size())))) {
        frames_.clear();
        return;
    }
    index_ = counter_ = 0;
    QDir().mkpath(folder_);
    progress_->setRange(0, int(frames_.size()));
    progress_->setValue(0);
    progress_->show();
    // Low-speed mode steps every 150 ms instead of 60 ms. capture_ starts half an interval later
    // (30 ms at normal speed), so each grab falls midway between frame changes; it is skipped if
    // the run was stopped in the meantime.
    const int interval = check2_->isChecked() ? 150 : 60;
    visit_.start(interval);
    QTimer::singleShot(interval / 2, this, [this, interval] {
        if (visit_.isActive())
            capture_.start(interval);
    });
    // In Qt, changing a window flag hides a shown window, so show() is called again after making
    // it stay on top.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
}

void Form8::visitTick()
{
    command1_->setText(QStringLiteral("停止"));
    // Progress shows the frames visited before this tick: with a list of 3 frames, ticks 1–3 set
    // the frames and tick 4 calls finish(true).
    progress_->setValue(index_);
    if (index_ < int(frames_.size())) {
        flash1_->setFrameNum(frames_[size_t(index_)]);
        ++index_;
        return;
    }
    finish(true);
}

void Form8::captureTick()
{
    // The player area less ten pixels of width, as drawn.
    const QRect area(0, 0, std::max(1, flash1_->width() - 10), flash1_->height());
    const QImage frame = flash1_->grab(area).toImage();
    // Files are numbered by counter_, which counts grabs rather than list entries.
    bmp::save(frame, folder_ + QLatin1Char('/') + fileName(base_, counter_));
    ++counter_;
}

void Form8::finish(bool completed)
{
    visit_.stop();
    capture_.stop();
    progress_->hide();
    // Clearing the flag hides the window as well; an abandoned run shows it again, and a completed
    // run hides it anyway after handing over.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    // The count is taken before the counters reset, so the message reports how many images were
    // saved.
    const int count = counter_;
    index_ = counter_ = 0;
    command1_->setText(QStringLiteral("开始"));
    flash1_->Stop();
    if (!completed) {
        show();
        tell(abandonedMessage(count, shownFolder_));
        return;
    }
    tell(finishedMessage(count, shownFolder_));
    // openFolder and onLeave are optional handlers, each called only when set.
    if (openFolder)
        openFolder(folder_);
    if (onLeave)
        onLeave();
    hide();
}

void Form8::stopRun()
{
    finish(false);
}

void Form8::leave()
{
    close();
}

void Form8::closeEvent(QCloseEvent *e)
{
    // leaving_ makes the stop-and-onLeave step run only once even if close events repeat; the
    // event is always accepted.
    if (!leaving_) {
        leaving_ = true;
        visit_.stop();
        capture_.stop();
        flash1_->Stop();
        if (onLeave)
            onLeave();
    }
    e->accept();
}

} // namespace orv
