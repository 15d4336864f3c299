/*
 * Builds the function panel's three tab pages and its fixed row out of SkinPart buttons laid out
 * in twips, and wires each button to the command host, the menus or the second players. make()
 * creates every button and files it in large_; the builders then move some of them to small_,
 * glyphs_ or row_, and button(), applySkin() and refresh() search those four lists together. Each
 * placed widget keeps its twips rectangle in the "twips" property, which eventFilter rereads to
 * squeeze a page's children when the page is resized. Hold-to-repeat buttons share one timer and
 * one step function, so only the last pressed button repeats.
 */
#include "player/app/functionpanel.h"

#include "flash/flashplayer.h"
#include "player/app/form2.h"
#include "player/app/secondplayers.h"
#include "player/app/skinpart.h"

#include <QLabel>
#include <QMouseEvent>
#include <QListWidget>
#include <QPainter>

namespace orv {

namespace {
// Twips inside a page to pixels.
int px(int twips)
{
    // Adding 7 before dividing by 15 rounds to the nearest pixel: 22 twips give 29/15 = 1 pixel,
    // and 23 twips give 30/15 = 2.
    return (twips + 7) / 15;
}

// The "局部动态放大" box: a drag in it shows that part of the movie.
class MagnifierBox : public QWidget {
public:
    // The drag callback receives both corners in twips, because the mouse handlers multiply pixel
    // positions by 15.
    MagnifierBox(QWidget *parent, std::function<void(QPoint, QPoint)> onDrag) : QWidget(parent), onDrag_(std::move(onDrag))
    {
        // applySkin finds every box by this object name and casts it back to MagnifierBox, so no
        // other widget under the main form may use this name.
        setObjectName(QStringLiteral("SIZE"));
        setToolTip(QStringLiteral("局部动态放大"));
        setCursor(Qt::CrossCursor);
    }
    // Set by applySkin to the skin's text colour; the border is drawn in it at reduced alpha, and
    // the drag rectangle is drawn dashed in it.
    QColor lines = Qt::white;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 60));
        QColor edge = lines;
        edge.setAlpha(150);
        p.setPen(edge);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        // The dashed selection shows only between press and release; normalized() keeps the
        // rectangle valid when the drag runs up or left of the press point.
        if (dragging_) {
            p.setPen(QPen(lines, 1, Qt::DashLine));
            p.drawRect(QRect(press_, now_).normalized());
        }
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        dragging_ = true;
        // The press point is kept fixed for the whole drag; only now_ follows the mouse.
        press_ = now_ = e->position().toPoint();
        update();
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // Moves without a preceding press in this box are ignored.
        if (!dragging_)
            return;
        now_ = e->position().toPoint();
        // The zoom follows the drag live, reported on every move rather than once on release.
        onDrag_(press_ * 15, now_ * 15);
        update();
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        // Releasing only ends the drawing of the rectangle; the zoom set during the drag stays.
        dragging_ = false;
        update();
    }

private:
    std::function<void(QPoint, QPoint)> onDrag_;
    bool dragging_ = false;
    QPoint press_, now_;
};
} // namespace

void FunctionPanel::place(QWidget *w, const QRect &twips)
{
    // The twips rectangle is kept so eventFilter can recompute the geometry later; widgets without
    // it, such as the knob inside its track, are never touched on resize.
    w->setProperty("twips", twips);
    w->setGeometry(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height()));
}

bool FunctionPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A page shorter than its buttons need draws them closer together, so
    // none is cut off; a taller one keeps them where they belong.
    if (event->type() == QEvent::Resize) {
        auto *page = static_cast<QWidget *>(watched);
        // Starts at 1 so an empty page still gives a nonzero divisor below.
        int bottom = 1;
        for (QWidget *c : page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (const QRect r = c->property("twips").toRect(); !r.isNull())
                bottom = std::max(bottom, r.bottom() + 30);
        // Both factors are capped at 1, so pages only ever shrink, never grow. A page 100 pixels
        // high is 1500 twips, so sy = 1500 / 1954, about 0.77; sx compares the width with 1800
        // twips, which is 120 pixels.
        const double sy = std::min(1.0, page->height() * 15.0 / bottom);
        const double sx = std::min(1.0, page->width() * 15.0 / 1800);
        for (QWidget *c : page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect r = c->property("twips").toRect();
            if (r.isNull())
                continue;
            // Widths keep at least 8 pixels. Heights keep at least 12 pixels, or the unscaled
            // height if that is smaller: a 225-twip button scaled by 0.77 would be 11 pixels, but
            // min(12, 15) raises it to 12.
            c->setGeometry(int(r.x() * sx / 15), int(r.y() * sy / 15), std::max(8, int(r.width() * sx / 15)),
                           std::max(std::min(12, r.height() / 15), int(r.height() * sy / 15)));
        }
    }
    // The event is never consumed, so the page still handles its own resize.
    return QObject::eventFilter(watched, event);
}

// Each page must exist before this runs, because the event filter is installed on it and the
// builders parent their widgets to it.
FunctionPanel::FunctionPanel(Form2 &main, SkinPart *const pages[3], QWidget *row) : QObject(&main), main_(main)
{
    for (int i = 0; i < 3; ++i)
        pages[i]->installEventFilter(this);
    // QTimer repeats by default, so a held button steps every 120 ms until it is released.
    holdTimer_.setInterval(120);
    connect(&holdTimer_, &QTimer::timeout, this, [this] {
        // The check covers a timeout that arrives after release has cleared the step.
        if (holdStep_)
            holdStep_();
    });
    // Tab order matches title(): the picture page, the functions page, then the modes page.
    buildPicture(pages[0]);
    buildFunctions(pages[1]);
    buildModes(pages[2]);
    // The fixed row under the pages.
    const struct {
        const char *name, *caption, *tip;
        PanelButton button;
    } fixed[] = {
        {"cmdSettings", " 设置", "高级设置(包括 Flash透明、窗体透明、快速播放调节速率、背景色、设置关联等等) [F1]", PanelButton::Settings},
        {"cmdHelp", " 台前", "关于... [щ]", PanelButton::Help},
        {"cmdAbout", " 幕后", "关于... [~]", PanelButton::About},
    };
    for (const auto &f : fixed) {
        // The 0,0 position is provisional; placeRow sets the real geometry of the row buttons from
        // the row's width.
        SkinPart *b = make(row, f.name, f.caption, f.tip, 0, 0, 555, 270);
        const PanelButton which = f.button;
        connect(b, &SkinPart::clicked, this, [this, which] { press(which, false); });
        row_ << b;
        // make() always files into large_, so the button is moved out again; otherwise applySkin
        // and button() would see it twice.
        large_.removeOne(b);
    }
}

QString FunctionPanel::title(int tab)
{
    // Any tab other than 0 and 1, including negative ones, gets the special-modes title.
    switch (tab) {
    case 0: return QStringLiteral("[画面设置]");
    case 1: return QStringLiteral("[常用功能]");
    default: return QStringLiteral("[特殊模式]");
    }
}

SkinPart *FunctionPanel::make(QWidget *page, const char *name, const char *caption, const char *tip, int x, int y, int w, int h)
{
    // Parented to the page, so Qt deletes it with the page; the lists only hold pointers.
    auto *b = new SkinPart(QLatin1String(name), page);
    b->setText(QString::fromUtf8(caption));
    b->setToolTip(QString::fromUtf8(tip));
    b->setSunkenWhilePressed(true);
    place(b, QRect(x, y, w, h));
    b->setCursor(Qt::PointingHandCursor);
    // Every button starts in large_; callers that want another group must remove it from here.
    large_ << b;
    return b;
}

template <size_t N>
void FunctionPanel::addButtons(QWidget *page, const ButtonRow (&rows)[N], bool notWhileDrawing)
{
    // The array size comes from the template parameter, so each static table is walked in full
    // without a separate count.
    for (const ButtonRow &d : rows) {
        SkinPart *b = make(page, d.name, d.caption, d.tip, d.x, d.y, 555, 270);
        const PanelButton which = d.button;
        connect(b, &SkinPart::clicked, this, [this, which, b, notWhileDrawing] {
            // Reads the frameClick flag that the desktop button's pressed handler stores; a click
            // that began outside the caption writes the quick desktop page instead of pressing the
            // button.
            if (which == PanelButton::Desktop && b->property("frameClick").toBool()) {
                // This path checks drawing mode itself, because it returns before press() applies
                // notWhileDrawing.
                if (!main_.playback_->modes.drawing)
                    main_.host().writeQuickDesktopPage();
                return;
            }
            press(which, notWhileDrawing);
        });
    }
}

void FunctionPanel::press(PanelButton b, bool notWhileDrawing)
{
    // Clicks are silently dropped while drawing, and refresh() is skipped with them.
    if (notWhileDrawing && main_.playback_->modes.drawing)
        return;
    main_.host().pressButton(b);
    // Refreshing after each press keeps the bordered looks in step with whatever mode the host
    // just toggled.
    refresh();
}

void FunctionPanel::buildFunctions(QWidget *page)
{
    // Buttons sit in three columns (x 15, 630 and 1230) and four rows, 555 by 270 twips each; the
    // desktop button alone starts at x 0.
    static const ButtonRow buttons[] = {
        {"cmdScreenshot", " 截图", "截取当前一帧的图像 [F4]", 15, 50, PanelButton::Screenshot},
        {"cmdEcho", " 混响", "回声混响 [F3]", 630, 50, PanelButton::Echo},
        {"cmdWebSearch", " 搜索", "利用搜索引擎寻找网络Flash资源 [Ctrl+H]", 1230, 50, PanelButton::WebSearch},
        {"cmdWallpaper", " 壁纸", "截取当前一帧的图像，并设置为桌面 [F5]", 15, 340, PanelButton::Wallpaper},
        {"cmdFastPlay", " 快播", "快速播放模式 [F2]", 630, 340, PanelButton::FastPlay},
        {"cmdLocalSearch", " 查找", "查找本地Flash文件 [Ctrl+F]", 1230, 340, PanelButton::LocalSearch},
        {"cmdSegment", " 片段", "连续截图 [F6]", 15, 640, PanelButton::Segment},
        {"cmdTimer", " 定时 ", "定时退出/定时关机/定时播放 [Ctrl+T]", 630, 640, PanelButton::Timer},
        {"cmdCache", " 缓存", "搜索IE缓存 [Ctrl+Alt+F]", 1230, 640, PanelButton::CacheSearch},
        {"cmdDesktop", " 桌面", "动态桌面生成器 [F7]", 0, 960, PanelButton::Desktop},
        {"cmdFavourites", " 收藏", "Flash收藏夹 [Ctrl+J]", 1230, 960, PanelButton::Favourites},
    };
    // Nothing on this page works while drawing.
    addButtons(page, buttons, true);
    // A click on the frame around the desktop button's caption writes the
    // quick desktop page instead.
    SkinPart *desktop = button(QStringLiteral("cmdDesktop"));
    // The box is the caption's text bounds centred in the button. A press inside it clears the
    // flag, so the button acts normally; a press on the surrounding frame sets it.
    connect(desktop, &SkinPart::pressed, desktop, [desktop](QPoint global) {
        const QRect caption = desktop->fontMetrics().boundingRect(desktop->rect(), Qt::AlignCenter, desktop->text());
        desktop->setProperty("frameClick", !caption.contains(desktop->mapFromGlobal(global)));
    });
    file2_ = new QListWidget(page);
    file2_->setObjectName(QStringLiteral("File2"));
    file2_->setToolTip(QStringLiteral("界面皮肤"));
    place(file2_, QRect(120, 1300, 1560, 600));
    file2_->setFrameShape(QFrame::NoFrame);
    // The clicked row index is passed on, so the list order must match the order chooseSkin
    // expects.
    connect(file2_, &QListWidget::itemClicked, this, [this](QListWidgetItem *it) {
        // Skin changes are ignored while drawing, like the other buttons on this page.
        if (main_.playback_->modes.drawing)
            return;
        main_.menus_->chooseSkin(file2_->row(it));
    });
}

void FunctionPanel::fillSkinList(const QStringList &skins, const QString &current)
{
    // clear() drops the selection too; if current is not among skins, no row ends up selected.
    file2_->clear();
    file2_->addItems(skins);
    const qsizetype i = skins.indexOf(current);
    if (i >= 0)
        file2_->setCurrentRow(int(i));
}

void FunctionPanel::holdWhilePressed(SkinPart *b, std::function<void()> step)
{
    // One step at once, then steadily while the button is held.
    connect(b, &SkinPart::pressed, this, [this, step] {
        // holdStep_ is a single slot, so pressing another hold button replaces this step, and any
        // release stops the timer.
        holdStep_ = step;
        // The first step runs at press time, so a quick click still counts once.
        step();
        holdTimer_.start();
    });
    connect(b, &SkinPart::released, this, [this] {
        holdTimer_.stop();
        // Clearing the step also stops any timeout already queued from firing it again.
        holdStep_ = nullptr;
    });
}

void FunctionPanel::buildPicture(QWidget *page)
{
    // The three quality buttons are made without a name and renamed cmdQuality(0) to
    // cmdQuality(2), so button() finds them by index.
    const char *qualities[][2] = {{" 好", "高质量 [Ctrl+1]"}, {" 中", "中等质量 [Ctrl+2]"}, {" 差", "低质量 [Ctrl+3]"}};
    const int qx[] = {120, 380, 630};
    for (int i = 0; i < 3; ++i) {
        SkinPart *b = make(page, "", qualities[i][0], qualities[i][1], qx[i], 60, 240, 240);
        b->setObjectName(QStringLiteral("cmdQuality(%1)").arg(i));
        small_ << b;
        large_.removeOne(b);
        // They act on release, pressed-looking from press to release.
        connect(b, &SkinPart::clicked, this, [this, i] { main_.menus_->setQuality(i); });
    }
    // These captions are glyph characters: drawGlyph trims the leading space of " c" and draws the
    // whole-picture, original-size and fit symbols.
    const char *scales[][2] = {{"2", "全部显示 [Ctrl+4]"}, {"1", "默认比例  [Ctrl+5]"}, {" c", "适合屏幕 [Ctrl+6]"}};
    const int sx[] = {940, 1200, 1450};
    for (int i = 0; i < 3; ++i) {
        SkinPart *b = make(page, "", scales[i][0], scales[i][1], sx[i], 60, 240, 240);
        b->setObjectName(QStringLiteral("cmdScale(%1)").arg(i));
        b->setGlyph(true);
        glyphs_ << b;
        large_.removeOne(b);
        connect(b, &SkinPart::clicked, this, [this, i] { main_.menus_->setScale(i); });
    }
    // The tall restore strip runs down the left of the magnifier box; its caption is replaced by
    // an arrow, with the accessible name carrying the tooltip word.
    SkinPart *restore = make(page, "Image7", "", "复原 [Enter]", 0, 360, 165, 1000);
    restore->setText(QStringLiteral("↺"));
    restore->setAccessibleName(QStringLiteral("复原"));
    large_.removeOne(restore);
    small_ << restore;
    connect(restore, &SkinPart::clicked, this, [this] { main_.host().restorePicture(); refresh(); });

    auto *box = new MagnifierBox(page, [this](QPoint a, QPoint b) {
        FlashPlayer *p = main_.player_;
        // The box's size in twips and the player's size converted to twips are passed together
        // with the knob position, so the rectangle depends on the ratio knob as well as on the
        // drag.
        const QRect r = magnifierRect(a, b, QSize(1080, 1000), QSize(p->width() * 15, p->height() * 15), knobLeft_);
        // A drag with zero width or height, such as a straight line, leaves the zoom unchanged.
        if (r.width() > 0 && r.height() > 0)
            p->SetZoomRect(r.left(), r.top(), r.right(), r.bottom());
    });
    place(box, QRect(180, 360, 1080, 1000));
    auto *track = new QWidget(page);
    track->setObjectName(QStringLiteral("Picture8"));
    track->setToolTip(QStringLiteral("局部放大比例调节"));
    place(track, QRect(180, 1500, 1095, 120));
    track->setStyleSheet(QStringLiteral("background: rgba(0,0,0,70); border-radius: 3px;"));
    knob_ = new SkinPart(QStringLiteral("Image9"), track);
    knob_->setToolTip(QStringLiteral("局部放大比例调节"));
    knob_->setBackColour(QColor(0xF0, 0xF0, 0xF0));
    // The knob is 120 twips wide, 8 pixels, and starts at knobLeft_, 300 twips by default, which
    // is 20 pixels.
    knob_->setGeometry(knobLeft_ / 15, 0, 120 / 15, 8);
    label7_ = new QLabel(magnifierRatioText(knobLeft_), page);
    label7_->setObjectName(QStringLiteral("Label7"));
    // The label sits to the right of the track: x = 180 + 1095 + 60 = 1335 twips.
    place(label7_, QRect(180 + 1095 + 60, 1440, 500, 210));
    connect(knob_, &SkinPart::pressed, this, [this](QPoint g) {
        dragStart_ = g;
        // The knob position at press is kept, so each drag event moves it relative to that point
        // rather than adding up increments.
        knobAtPress_ = knobLeft_;
    });
    // Pixels moved become twips: dragging 100 pixels right from 300 asks for 300 + 1500 = 1800,
    // which setKnobLeft clamps.
    connect(knob_, &SkinPart::dragged, this, [this](QPoint g) { setKnobLeft(knobAtPress_ + (g.x() - dragStart_.x()) * 15); });

    const struct {
        const char *name, *caption, *tip;
        int x;
    } row[] = {{"cmdZoomIn", "+", "放大 [Num +]", 120},   {"cmdZoomOut", "-", "缩小 [Num -]", 300},
               {"cmdTurnLeft", "\\", "逆时针旋转45度 [Num /]", 480}, {"cmdTurnRight", "/", "顺时针旋转45度 [Num *]", 660},
               {"cmdNarrower", "←", "X轴收缩", 840},        {"cmdWider", "→", "X轴拉伸", 1020},
               {"cmdShorter", "↑", "Y轴收缩", 1200},        {"cmdTaller", "↓", "Y轴拉伸", 1380}};
    // Buttons are 180 twips apart from x 120; b[0] to b[7] follow the row table in order and feed
    // the handlers below.
    SkinPart *b[8];
    for (int i = 0; i < 8; ++i) {
        b[i] = make(page, row[i].name, row[i].caption, row[i].tip, row[i].x, 1700, 165, 225);
        small_ << b[i];
        large_.removeOne(b[i]);
    }
    // Zoom and stretch repeat while held; the two rotations act once per click.
    holdWhilePressed(b[0], [this] { main_.host().zoom(90); });
    holdWhilePressed(b[1], [this] { main_.host().zoom(110); });
    // Rotation changes a bordered look, so these refresh at once; held steps do not call
    // refresh().
    connect(b[2], &SkinPart::clicked, this, [this] { main_.menus_->rotateBy(-1); refresh(); });
    connect(b[3], &SkinPart::clicked, this, [this] { main_.menus_->rotateBy(1); refresh(); });
    holdWhilePressed(b[4], [this] { main_.menus_->stretch(-5, 0); });
    holdWhilePressed(b[5], [this] { main_.menus_->stretch(5, 0); });
    holdWhilePressed(b[6], [this] { main_.menus_->stretch(0, -5); });
    holdWhilePressed(b[7], [this] { main_.menus_->stretch(0, 5); });
}

void FunctionPanel::setKnobLeft(int twips)
{
    // The upper bound is the track width minus the knob width minus 15 twips, 960 twips, which is
    // 64 pixels.
    knobLeft_ = std::clamp(twips, 0, 1095 - 120 - 15);
    knob_->move(knobLeft_ / 15, 0);
    // The ratio text is recomputed from the clamped value, so label and knob always agree.
    label7_->setText(magnifierRatioText(knobLeft_));
}

void FunctionPanel::buildModes(QWidget *page)
{
    static const ButtonRow buttons[] = {
        {"cmdEffects", " 滤镜", "滤镜效果 [Insert]", 0, 50, PanelButton::EffectPanel},
        {"cmdMusic", " 音乐", "音乐模式 [Ctrl+M]", 630, 50, PanelButton::Music},
        {"cmdGame", " 游戏", "游戏模式 [Ctrl+G]", 1230, 50, PanelButton::Game},
        {"cmdDrawing", " 画图", "将Orvane变成图像编辑器！ [Ctrl+L]", 15, 360, PanelButton::Drawing},
        {"cmdPip", " PIP", "画中画 [F8]", 15, 720, PanelButton::Pip},
    };
    // Unlike the functions page, these buttons also work while drawing, including the drawing
    // button itself.
    addButtons(page, buttons, false);
    // The picture-in-picture buttons show only while it is on.
    const struct {
        const char *name, *caption, *tip;
    } pip[] = {{"cmdPipOpen", " 5", "打开文件"},
               {"cmdPipPlay", " ;", "画中画:播放/暂停"},
               {"cmdPipSwap", " q", "主窗口与画中画交换"},
               {"cmdPipHalf", "        N", "半透明"},
               {"cmdPipMute", " X", "画中画 静音"}};
    for (int i = 0; i < 5; ++i) {
        // Five small buttons at x 540, 795, 1050, 1305 and 1560 share the row of the PIP button;
        // their captions are glyph characters, trimmed before drawing.
        SkinPart *b = make(page, pip[i].name, pip[i].caption, pip[i].tip, 540 + i * 255, 720, 240, 270);
        b->setGlyph(true);
        // Hidden until refresh() finds picture-in-picture on.
        b->hide();
        large_.removeOne(b);
        small_ << b;
        pipButtons_[i] = b;
    }
    // The second-players object is captured now, so it must outlive these buttons.
    SecondPlayers *s = main_.second_;
    connect(pipButtons_[0], &SkinPart::clicked, this, [this, s] { s->choosePipMovie(); refresh(); });
    connect(pipButtons_[1], &SkinPart::clicked, this, [this, s] { s->pipPlayPause(); refresh(); });
    connect(pipButtons_[2], &SkinPart::clicked, this, [this, s] { s->swap(); refresh(); });
    connect(pipButtons_[3], &SkinPart::clicked, this, [this, s] { s->toggleHalfTransparent(); refresh(); });
    connect(pipButtons_[4], &SkinPart::clicked, this, [this, s] { s->toggleMute(); refresh(); });
}

void FunctionPanel::applySkin(const std::function<QPixmap(const char *)> &picture, const QColor &text)
{
    const QPixmap large = picture("key-00.jpg");
    // All four groups get the same picture.
    for (SkinPart *b : large_ + small_ + glyphs_ + row_) {
        b->setPicture(large);
        b->setTextColour(text);
    }
    QPalette pal = file2_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, text);
    file2_->setPalette(pal);
    label7_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(text.name()));
    // Searches the whole main form, so magnifier boxes on any page get the new line colour.
    for (QObject *o : main_.findChildren<QWidget *>(QStringLiteral("SIZE")))
        static_cast<MagnifierBox *>(o)->lines = text;
}

void FunctionPanel::refresh()
{
    const ModeFlags &m = main_.playback_->modes;
    const SecondPlayers *s = main_.second_;
    // Buttons not found by name are skipped, so this works before every page is built.
    auto look = [this](const char *name, bool on) {
        if (SkinPart *b = button(QLatin1String(name)))
            b->setBorder(on);
    };
    look("cmdEcho", s->echoOn());
    look("cmdFastPlay", m.fastPlay);
    look("cmdPip", s->pipOn());
    look("cmdEffects", main_.effectPanelOn_);
    look("cmdTurnLeft", main_.rotation_ < 0);
    look("cmdTurnRight", main_.rotation_ > 0);
    look("cmdPipHalf", s->halfTransparent());
    look("cmdPipMute", s->muted());
    for (SkinPart *b : pipButtons_)
        b->setVisible(s->pipOn());
    // The play button shows the pause glyph while the PIP movie plays and the play glyph while it
    // is stopped.
    pipButtons_[1]->setText(s->pipPlaying() ? QStringLiteral(" ;") : QStringLiteral(" 4"));
}

void FunctionPanel::placeRow(int width)
{
    // Three buttons with 2-pixel gaps: a width of 308 gives w = 100 at x 2, 104 and 206. The width
    // never falls below 10.
    const int w = std::max(10, (width - 8) / 3);
    for (int i = 0; i < row_.size(); ++i)
        row_[i]->setGeometry(2 + i * (w + 2), 1, w, row_[i]->parentWidget()->height() - 2);
}

SkinPart *FunctionPanel::button(const QString &objectName) const
{
    // A linear search over freshly joined lists; the first button with that name wins, and nullptr
    // comes back if none has it.
    for (SkinPart *b : large_ + small_ + glyphs_ + row_)
        if (b->objectName() == objectName)
            return b;
    return nullptr;
}

} // namespace orv
