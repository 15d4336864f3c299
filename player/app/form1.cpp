/*
 * Full-screen playback window that takes the current movie over from the main window, plays it in
 * its own Flash player and hands it back on exit. enter() copies the movie, a frame position and
 * the quality from the main window's player and playback, then hides the main window. leave()
 * copies the movie and frame back and closes this window. A repeating tick timer keeps the
 * progress slider and label current, watches the pointer to show the control bar, and leaves while
 * the A key is held on the player. A single-shot timer hides the bar and list panel again.
 */
#include "player/app/form1.h"

#include "flash/flashplayer.h"
#include "player/app/form2.h"
#include "player/app/glyphbutton.h"
#include "player/core/fullscreen.h"
#include "library/usercontrol1.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QKeyEvent>
#include <QScreen>

namespace orv {

using namespace FullScreenRules;

// The null parent makes this a top-level window, and WA_DeleteOnClose means the close() at the end
// of leave() also destroys it.
Form1::Form1(Form2 &main) : QWidget(nullptr), main_(main)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orvane[全屏播放]"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    player_ = new FlashPlayer(this);
    player_->setObjectName(QStringLiteral("ShockwaveFlash1"));
    // Filtering the player's events is how the A key is seen; eventFilter records whether it is
    // held.
    player_->installEventFilter(this);

    // The control bar.
    bar_ = new QWidget(this);
    bar_->setObjectName(QStringLiteral("Picture1"));
    bar_->setAutoFillBackground(true);
    // A dark bar over the movie, its texts light.
    QPalette barPalette = QApplication::palette();
    barPalette.setColor(QPalette::Window, QColor(0x20, 0x28, 0x34));
    barPalette.setColor(QPalette::WindowText, QColor(0xE8, 0xEE, 0xF4));
    bar_->setPalette(barPalette);
    bar_->installEventFilter(this);
    // Sets the object name, and the tooltip only when one is given. It returns the widget so calls
    // can be chained.
    auto named = [](QWidget *w, const char *name, const QString &tip = {}) {
        w->setObjectName(QLatin1String(name));
        if (!tip.isEmpty())
            w->setToolTip(tip);
        return w;
    };
    check1_ = new QCheckBox(QStringLiteral("列表"), bar_);
    named(check1_, "Check1", QStringLiteral("显示/隐藏 文件列表"));
    command5_ = new GlyphButton(QStringLiteral(";"), bar_);
    named(command5_, "Command5", QStringLiteral("播放/暂停"));
    slider1_ = new QSlider(Qt::Horizontal, bar_);
    named(slider1_, "Slider1", QStringLiteral("播放进度"));
    command3_ = new QPushButton(QStringLiteral("←"), bar_);
    named(command3_, "Command3", QStringLiteral("上一个 [←]"));
    command4_ = new QPushButton(QStringLiteral("→"), bar_);
    named(command4_, "Command4", QStringLiteral("下一个 [→]"));
    const char *qualities[] = {"好", "中", "差"};
    const char *qualityTips[] = {"高质量", "中等质量", "低质量"};
    const char *scales[] = {"①", "②", "③"};
    const char *scaleTips[] = {"拉伸模式:①自动", "拉伸模式:②不拉伸", "拉伸模式:③拉伸到屏幕大小"};
    const char *qualityNames[] = {"high", "medium", "low"};
    for (int i = 0; i < 3; ++i) {
        command6_[i] = new QPushButton(QString::fromUtf8(qualities[i]), bar_);
        // The empty name given here is replaced at once by the indexed name on the next line.
        named(command6_[i], "", QString::fromUtf8(qualityTips[i]));
        command6_[i]->setObjectName(QStringLiteral("Command6(%1)").arg(i));
        const QString q = QLatin1String(qualityNames[i]);
        // Each button captures its own quality name by value, so the three buttons send "high",
        // "medium" and "low".
        connect(command6_[i], &QPushButton::clicked, this, [this, q] { player_->setQuality2(q); });
        command7_[i] = new QPushButton(QString::fromUtf8(scales[i]), bar_);
        command7_[i]->setObjectName(QStringLiteral("Command7(%1)").arg(i));
        command7_[i]->setToolTip(QString::fromUtf8(scaleTips[i]));
        // The captured loop index is the scale mode itself, 0 to 2 in the order of the button
        // labels.
        connect(command7_[i], &QPushButton::clicked, this, [this, i] { player_->setScaleMode(i); });
    }
    volume_ = new UserControl1(bar_);
    named(volume_, "UserControl11", QStringLiteral("音量"));
    volume_->Fcolor = main_.skin().textColour;
    volume_->Bcolor = main_.skin().backColour;
    volume_->Redraw();
    label1_ = new QLabel(bar_);
    named(label1_, "Label1");
    label1_->installEventFilter(this);
    check2_ = new QCheckBox(bar_);
    named(check2_, "Check2", QStringLiteral("固定控制栏"));
    check2_->installEventFilter(this);
    command1_ = new QPushButton(QStringLiteral("返回"), bar_);
    named(command1_, "Command1", QStringLiteral("退出全屏"));
    command2_ = new QPushButton(QStringLiteral("返回&X"), bar_);
    named(command2_, "Command2", QStringLiteral("退出全屏"));
    slider1_->installEventFilter(this);

    // The list panel.
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("Picture2"));
    panel_->setAutoFillBackground(true);
    panel_->setPalette(QApplication::palette());
    list1_ = new QListWidget(panel_);
    named(list1_, "List1", QStringLiteral("文件列表"));
    const char *listTexts[] = {"+F", "+D", "-"};
    const char *listTips[] = {"添加文件", "添加文件夹", "移除选定项目"};
    for (int i = 0; i < 3; ++i) {
        listButtons_[i] = new QPushButton(QLatin1String(listTexts[i]), panel_);
        listButtons_[i]->setObjectName(QStringLiteral("Command8(%1)").arg(i));
        listButtons_[i]->setToolTip(QString::fromUtf8(listTips[i]));
    }
    const char *opacityTips[] = {"Flash透明度", "窗体透明度"};
    for (int i = 0; i < 2; ++i) {
        slider2_[i] = new QSlider(Qt::Horizontal, panel_);
        slider2_[i]->setObjectName(QStringLiteral("Slider2(%1)").arg(i));
        slider2_[i]->setToolTip(QString::fromUtf8(opacityTips[i]));
        auto *caption = new QLabel(QString::fromUtf8(opacityTips[i]), panel_);
        caption->setObjectName(QStringLiteral("Label2(%1)").arg(i));
    }
    // The Flash slider runs from 10 to 100. The window slider runs from 100 to 255 so that it maps
    // directly onto window opacity.
    slider2_[0]->setRange(10, 100);
    slider2_[0]->setValue(100);
    slider2_[1]->setRange(100, 255);
    slider2_[1]->setValue(255);
    // Moving either slider recomputes window opacity from the second slider, for example 255 gives
    // 1.0 and 100 about 0.39. Only the first slider also sends its value to the player as property
    // 6 of "/".
    for (int i = 0; i < 2; ++i)
        connect(slider2_[i], &QSlider::valueChanged, this, [this, i] {
            setWindowOpacity(slider2_[1]->value() / 255.0);
            if (i == 0)
                player_->TSetProperty(QStringLiteral("/"), 6, QString::number(slider2_[0]->value()));
        });
    panel_->hide();

    connect(command5_, &QPushButton::clicked, this, [this] {
        // The button's own text stands for the play state: while it reads ";" a click stops the
        // movie and switches the glyph. tick() later rewrites the text from IsPlaying().
        if (command5_->text() == QLatin1String(";")) {
            player_->Stop();
            command5_->setText(QStringLiteral("4"));
        } else {
            player_->Play();
            command5_->setText(QStringLiteral(";"));
        }
    });
    // Fires only while the handle is dragged. With no movie loaded the seek goes to frame 0, and
    // playback resumes after the seek.
    connect(slider1_, &QSlider::sliderMoved, this, [this](int v) {
        const int pos = player_->Movie().isEmpty() ? 0 : v;
        player_->Stop();
        player_->setFrameNum(pos);
        player_->Play();
    });
    connect(command3_, &QPushButton::clicked, this, &Form1::previous);
    connect(command4_, &QPushButton::clicked, this, &Form1::next);
    connect(command1_, &QPushButton::clicked, this, &Form1::leave);
    connect(command2_, &QPushButton::clicked, this, &Form1::leave);
    connect(check1_, &QCheckBox::toggled, this, &Form1::toggleList);
    connect(list1_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *it) { playIndex(list1_->row(it)); });
    connect(listButtons_[0], &QPushButton::clicked, this, [this] {
        main_.chooseAndAddFiles();
        refill();
    });
    // While busy_ is set, every tick keeps the bar shown. Afterwards the hide countdown restarts.
    connect(listButtons_[1], &QPushButton::clicked, this, [this] {
        busy_ = true;
        main_.chooseAndAddFolder();
        busy_ = false;
        refill();
        timer2_.start();
    });
    connect(listButtons_[2], &QPushButton::clicked, this, [this] {
        const int row = list1_->currentRow();
        // Ignores removal when nothing is selected or the row is past the main list. Afterwards
        // the same row is reselected, clamped to the new last row, which is -1 and clears the
        // selection once the list is empty.
        if (row < 0 || row >= main_.list_.paths.size())
            return;
        main_.list_.paths.removeAt(row);
        main_.refreshList();
        refill();
        list1_->setCurrentRow(std::min(row, list1_->count() - 1));
    });

    timer1_.setInterval(kTickMs);
    connect(&timer1_, &QTimer::timeout, this, &Form1::tick);
    timer2_.setInterval(kHideAfterMs);
    timer2_.setSingleShot(true);
    connect(&timer2_, &QTimer::timeout, this, &Form1::autoHide);
}

Form1::~Form1() = default;

void Form1::enter()
{
    // Echo and the main window's timer stay off for as long as full screen lasts. leave() restarts
    // the timer.
    Form2 &m = main_;
    m.setEcho(false);
    m.timer1_.stop();
    // The starting cursor position is the baseline for tick()'s movement test.
    lastMouse_ = QCursor::pos();
    // The whole screen the main window is on; without a window manager the
    // geometry has to be set by hand.
    QScreen *screen = m.screen() ? m.screen() : QGuiApplication::primaryScreen();
    setGeometry(screen->geometry());
    // The bar sits at the bottom only when the option text is exactly "1"; otherwise it sits at
    // the top.
    barAtBottom_ = m.options_.text(Sets::FullScreenBarPosition) == QLatin1String("1");
    refill();
    if (m.options_.ticked(Sets::NoAutoHideBar))
        check2_->hide();
    check1_->setChecked(m.options_.ticked(Sets::ShowListInFullScreen));
    slider1_->setRange(0, m.playback_->rangeMax());
    slider1_->setValue(m.playback_->position());

    const QString path = m.player_->Movie();
    player_->setMovie(path);
    // Playback here starts kHandOverFrames past the main window's position.
    player_->setFrameNum(m.playback_->position() + kHandOverFrames);
    player_->setQuality2(entryQuality(m.options_.ticked(Sets::FullScreenLowersQuality), m.player_->Quality2()));
    player_->setBackgroundColor(m.player_->BackgroundColor());
    slider1_->setRange(0, m.playback_->rangeMax());
    slider1_->setValue(m.playback_->position());
    // The main player is stopped only after this player has its movie and settings, and then the
    // picture-in-picture player is stopped too.
    m.player_->Stop();
    m.stopPipPlayer();
    // The bar starts hidden, and layout runs before show() so the first frame appears with its
    // final geometry.
    bar_->hide();
    place();
    show();
    raise();
    activateWindow();
    player_->setFocus();
    player_->Play();
    m.hide();
    m.smartMenu1_->addKeyWindow(this);
    timer1_.start();
}

void Form1::leave()
{
    // leave() can be reached from both return buttons and from tick() while A is held. The flag
    // makes the hand-back run once and also stops tick() from doing anything afterwards.
    if (leaving_)
        return;
    leaving_ = true;
    timer1_.stop();
    timer2_.stop();
    Form2 &m = main_;
    m.menus_->RebuildMenus();
    const QString path = player_->Movie();
    // The frame is read before Stop(), and the main player resumes kHandOverFrames further on.
    const int frame = player_->FrameNum() + kHandOverFrames;
    player_->Stop();
    // With no movie here, the main player simply resumes whatever it already had.
    if (!path.isEmpty()) {
        m.player_->setMovie(path);
        m.player_->setFrameNum(frame);
        m.playback_->setPosition(frame);
    }
    m.player_->Play();
    m.playPipPlayer();
    m.max_->setBorder(false);
    m.show();
    m.timer1_.start();
    m.updateControls();
    // left() is emitted before close(), because closing deletes this window.
    emit left();
    close();
}

int Form1::current() const
{
    return main_.list_.current;
}

void Form1::refill()
{
    list1_->clear();
    list1_->addItems(main_.list_.displayNames());
}

void Form1::playIndex(int index)
{
    Form2 &m = main_;
    // The index is resolved against the list size, and a negative result means there is nothing to
    // play.
    index = wrapIndex(index, int(m.list_.paths.size()));
    if (index < 0)
        return;
    m.list_.current = index;
    list1_->setCurrentRow(index);
    m.selectOnly(index);
    const QString path = m.list_.currentPath();
    m.player_->Stop();
    // The main playback loads the path first, and the slider's range and position below are read
    // from it. The main player is then stopped again so that only this window plays.
    m.playback_->showMovie(path);
    player_->setBGColor(QString());
    player_->setMovie(path);
    if (!m.options_.ticked(Sets::BackAuto))
        m.playback_->applyOpacityAndBackground();
    slider1_->setRange(0, m.playback_->rangeMax());
    slider1_->setValue(m.playback_->position());
    m.player_->Stop();
    player_->Play();
    // A newly loaded movie gets the current Flash opacity from the first panel slider.
    player_->TSetProperty(QStringLiteral("/"), 6, QString::number(slider2_[0]->value()));
}

void Form1::place()
{
    const int w = width(), h = height();
    const int barH = px(kBarHeight), panelW = px(kPanelWidth);
    // With the bar at the bottom the panel fills the space above it; otherwise the panel starts
    // under the bar.
    const int barTop = barAtBottom_ ? h - barH : 0;
    bar_->setGeometry(0, barTop, w, barH);
    panel_->setGeometry(0, barAtBottom_ ? 0 : barH, panelW, h - barH);
    // The bar's controls, left to right; the exit buttons at the right end.
    int x = 6;
    // Centres the 24-pixel controls vertically, for example a 36-pixel bar gives y = 6.
    const int y = (barH - 24) / 2;
    // Places each control at the running x and advances x by its width plus a 4-pixel gap.
    auto put = [&](QWidget *c, int cw) {
        c->setGeometry(x, y, cw, 24);
        x += cw + 4;
    };
    put(check1_, 52);
    put(command5_, 28);
    put(command3_, 28);
    put(command4_, 28);
    put(slider1_, std::max(120, w / 4));
    for (QPushButton *b : command6_)
        put(b, 28);
    for (QPushButton *b : command7_)
        put(b, 28);
    put(volume_, 90);
    // The label takes what is left, keeping 170 pixels free for the right-hand buttons, and is
    // never narrower than 40.
    label1_->setGeometry(x, y, std::max(40, w - x - 170), 24);
    command1_->setGeometry(w - 60 - 1, y, 60, 24);
    command2_->setGeometry(w + 100, y, 60, 24); // Alt+X only; off the screen
    // The pin box sits just left of the return button.
    check2_->setGeometry(w - 60 - 31, y, 24, 24);
    // The list panel.
    const int listH = std::max(60, h - px(6200));
    list1_->setGeometry(6, 6, panelW - 12, listH);
    for (int i = 0; i < 3; ++i)
        listButtons_[i]->setGeometry(6 + i * 50, listH + 14, 44, 24);
    for (int i = 0; i < 2; ++i) {
        slider2_[i]->setGeometry(6, listH + 60 + i * 50 + 16, panelW - 12, 20);
        // The labels are looked up by the names given in the constructor, so those names must
        // match.
        panel_->findChild<QLabel *>(QStringLiteral("Label2(%1)").arg(i))->setGeometry(6, listH + 60 + i * 50, panelW - 12, 16);
    }
    const bool list = panel_->isVisible();
    // While the list panel is visible the player starts right of it. The player always starts one
    // pixel down.
    player_->setGeometry(list ? panelW : 0, 1, list ? w - panelW : w, h - 1);
    bar_->raise();
    panel_->raise();
}

void Form1::resizeEvent(QResizeEvent *)
{
    place();
}

void Form1::showBar()
{
    bar_->show();
    bar_->raise();
    // The list panel comes back with the bar only while the list box is ticked. Stopping the hide
    // timer keeps the bar up until the next movement restarts it.
    if (check1_->isChecked()) {
        panel_->show();
        panel_->raise();
    }
    place();
    timer2_.stop();
}

void Form1::toggleList(bool on)
{
    panel_->setVisible(on);
    // Hiding the list starts the countdown that hides the bar as well.
    if (!on)
        timer2_.start();
    place();
}

void Form1::tick()
{
    if (leaving_)
        return;
    slider1_->setValue(player_->FrameNum());
    const QString path = player_->Movie();
    label1_->setText(path);
    label1_->setToolTip(QStringLiteral("当前文件: ") + path);
    // A held A key ends full screen from within the tick, after the slider and label have been
    // updated.
    if (aDown_) {
        leave();
        return;
    }
    command5_->setText(player_->IsPlaying() ? QStringLiteral(";") : QStringLiteral("4"));
    // The never-hide option and a running folder dialog keep the bar shown on every tick.
    if (main_.options_.ticked(Sets::NoAutoHideBar) || busy_)
        showBar();
    // While pinned the baseline is not updated, so after unpinning the first test compares against
    // the position from before the pin.
    if (check2_->isChecked())
        return;
    const QPoint now = QCursor::pos();
    // The option is clamped into 10..90, so a stored 5 counts as 10.
    const int sensitivity = std::clamp(main_.options_.integer(Sets::MouseSensitivity), 10, 90);
    if (pointerMoved(lastMouse_, now, sensitivity)) {
        showBar();
        timer2_.start();
    }
    lastMouse_ = now;
}

void Form1::autoHide()
{
    // A pinned bar or a visible list overrides the hide; the bar is shown instead.
    if (check2_->isChecked() || check1_->isChecked()) {
        showBar();
        return;
    }
    bar_->hide();
    panel_->hide();
    place();
    timer2_.stop();
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == player_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Auto-repeat is ignored, so a press sets the flag and only the real release clears it.
        if (k->key() == Qt::Key_A && !k->isAutoRepeat())
            aDown_ = event->type() == QEvent::KeyPress;
    }
    // Over the bar, its label, the pin or the slider the bar stays.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        if (watched == bar_ || watched == label1_ || watched == check2_ || watched == slider1_) {
            showBar();
            if (watched == check2_)
                player_->setFocus();
        }
    }
    // Events are only observed here and always passed on to the base filter.
    return QWidget::eventFilter(watched, event);
}

} // namespace orv
