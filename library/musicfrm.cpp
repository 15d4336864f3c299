/*
 * Runs music mode: a frameless window shaped by its skin picture that plays movies through two
 * hidden Flash players, while MusicRules holds the list, order, loop markers and toggles. Buttons
 * and slider pieces only pass clicks and drags to the rules; the rules call changed, which runs
 * refresh to copy their state back onto glyphs, slider positions, the list and the name label. A
 * 100 ms timer drives rules_->tick and clears a skipped-file notice after 30 ticks. Leaving, by
 * the back button or by closing, hands the list to handedBack once.
 */
#include "library/musicfrm.h"

#include "flash/flashplayer.h"
#include "library/libraryhost.h"
#include "library/usercontrol1.h"
#include "player/core/playlist.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace orv {

const QString MusicFrm::kFullPicture = QStringLiteral("music.bmp");
const QString MusicFrm::kBarPicture = QStringLiteral("musicbar.bmp");

namespace {

// The top strip (caption) is what stays above the screen's edge: the
// window top is -380 or -340 twips while pinned or after unpinning.
constexpr int kStrip = 26;
// The slider row: the knob sits here and the loop markers 3 pixels higher, as refresh places them.
constexpr int kSliderTop = kStrip + 38;

// Unpacks a colour held with red in the low byte, green next and blue above: 0x0000FF gives pure
// red, 0xFF0000 pure blue.
QColor platformColour(int c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// FlashPlayer as music mode drives it.
class FlashMusicPlayer : public MusicPlayer {
public:
    explicit FlashMusicPlayer(FlashPlayer *p) : p_(p) {}
    void load(const QString &path) override { p_->setMovie(path); }
    QString movie() const override { return p_->Movie(); }
    // Counts as loaded while the engine exists or a load is still under way.
    bool loaded() const override { return p_->engine() != nullptr || p_->isLoading(); }
    int frame() const override { return p_->FrameNum(); }
    void setFrame(int f) override { p_->setFrameNum(f); }
    int total() const override { return p_->TotalFrames(); }
    bool playing() const override { return p_->IsPlaying(); }
    void play() override { p_->Play(); }
    void stop() override { p_->Stop(); }
    void stopPlay() override { p_->StopPlay(); }

private:
    FlashPlayer *p_;
};

} // namespace

enum class Glyph { Play, Stop, Skip, Echo, List, Pin, Min, Back, Open, Remove, Sequential, Loop, Random };

// A picture control on the skin: the face is the skin's, the glyph drawn in
// the text colour; a border while pressed or while chosen.
class MusicButton : public QWidget {
public:
    MusicButton(const QString &name, const QString &tip, Glyph g, QWidget *parent) : QWidget(parent), glyph(g)
    {
        setObjectName(name);
        setToolTip(tip);
        setAccessibleName(tip);
        setCursor(Qt::PointingHandCursor);
    }
    Glyph glyph;
    // alt picks the second look (pause, skipping off, echo on), chosen draws the border, and
    // onRelease false makes the action fire on press instead of release.
    bool alt = false, chosen = false, onRelease = true;
    QColor colour;
    std::function<void()> action;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the 1-pixel border falls on whole pixels.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (pressed_ || chosen) {
            p.setPen(QPen(colour, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
        p.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(colour);
        const QPointF c = r.center();
        auto tri = [&](QPointF a, QPointF b, QPointF d) {
            QPainterPath path;
            path.moveTo(a);
            path.lineTo(b);
            path.lineTo(d);
            path.closeSubpath();
            p.drawPath(path);
        };
        switch (glyph) {
        case Glyph::Play:
            if (alt) { // pause
                p.drawRect(QRectF(c.x() - 4, c.y() - 5, 2.5, 10));
                p.drawRect(QRectF(c.x() + 1.5, c.y() - 5, 2.5, 10));
            } else {
                tri(c + QPointF(-4, -5), c + QPointF(5, 0), c + QPointF(-4, 5));
            }
            break;
        case Glyph::Stop: p.drawRect(QRectF(c.x() - 4, c.y() - 4, 8, 8)); break;
        case Glyph::Skip: // a bar and a play mark; crossed out while off
            tri(c + QPointF(-2, -5), c + QPointF(6, 0), c + QPointF(-2, 5));
            p.drawRect(QRectF(c.x() - 6, c.y() - 5, 2, 10));
            if (alt) {
                p.setPen(QPen(colour, 1.5));
                p.drawLine(c + QPointF(-7, 6), c + QPointF(7, -6));
            }
            break;
        case Glyph::Echo:
            p.setBrush(alt ? colour : QColor(Qt::transparent));
            p.drawEllipse(c, 2, 2);
            p.setBrush(Qt::NoBrush);
            // Angles are in sixteenths of a degree: both arcs run from -50 to +50 degrees, opening
            // to the right.
            p.drawArc(QRectF(c.x() - 5, c.y() - 5, 10, 10), -50 * 16, 100 * 16);
            p.drawArc(QRectF(c.x() - 8, c.y() - 8, 16, 16), -50 * 16, 100 * 16);
            break;
        case Glyph::List:
            for (int i = -1; i <= 1; ++i)
                p.drawLine(c + QPointF(-5, i * 4), c + QPointF(5, i * 4));
            break;
        case Glyph::Pin:
            p.drawLine(c + QPointF(-6, -5), c + QPointF(6, -5));
            tri(c + QPointF(-4, 5), c + QPointF(4, 5), c + QPointF(0, -2));
            break;
        case Glyph::Min: p.drawLine(c + QPointF(-5, 4), c + QPointF(5, 4)); break;
        case Glyph::Back:
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(c.x() - 5, c.y() - 4, 10, 8));
            p.drawLine(c + QPointF(-5, -2), c + QPointF(5, -2));
            break;
        case Glyph::Open:
            p.drawLine(c + QPointF(-5, 0), c + QPointF(5, 0));
            p.drawLine(c + QPointF(0, -5), c + QPointF(0, 5));
            break;
        case Glyph::Remove: p.drawLine(c + QPointF(-5, 0), c + QPointF(5, 0)); break;
        case Glyph::Sequential:
            p.drawLine(c + QPointF(-5, 0), c + QPointF(4, 0));
            tri(c + QPointF(2, -3), c + QPointF(6, 0), c + QPointF(2, 3));
            break;
        case Glyph::Loop:
            p.setBrush(Qt::NoBrush);
            // A 300-degree arc starting at 60 degrees leaves a gap at the upper right, where the
            // arrowhead is drawn.
            p.drawArc(QRectF(c.x() - 5, c.y() - 5, 10, 10), 60 * 16, 300 * 16);
            p.setBrush(colour);
            tri(c + QPointF(1, -8), c + QPointF(5, -5), c + QPointF(1, -2));
            break;
        case Glyph::Random:
            p.drawLine(c + QPointF(-5, -4), c + QPointF(5, 4));
            p.drawLine(c + QPointF(-5, 4), c + QPointF(5, -4));
            break;
        }
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        pressed_ = true;
        update();
        // Press-mode buttons act at once; the border still shows until release.
        if (!onRelease && action)
            action();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton || !pressed_)
            return;
        pressed_ = false;
        update();
        // A release-mode action runs only if the pointer is still over the button, so dragging off
        // cancels it; pressed_ makes a release without a press here do nothing.
        if (onRelease && rect().contains(e->position().toPoint()) && action)
            action();
    }

private:
    bool pressed_ = false;
};

MusicFrm::MusicFrm(LibraryHost &host, const QString &pictureFolder, int textColour, int backColour, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), host_(host)
{
    setObjectName(QStringLiteral("MusicFrm"));
    setWindowTitle(QStringLiteral("音乐模式"));
    const QColor text = platformColour(textColour);

    // The skin pictures; a skin without them gets a plain face.
    shown_ = QImage(pictureFolder + QLatin1Char('/') + kFullPicture);
    spare_ = QImage(pictureFolder + QLatin1Char('/') + kBarPicture);
    if (shown_.isNull()) {
        // The plain face is 290 by kStrip + 250 pixels, filled slightly darker than the back
        // colour.
        shown_ = QImage(290, kStrip + 250, QImage::Format_RGB32);
        shown_.fill(platformColour(backColour).darker(110));
    }
    if (spare_.isNull())
        spare_ = shown_.copy(0, 0, shown_.width(), kStrip + 76);

    // The players: never shown, heard all the same.
    flash1_ = new FlashPlayer(this);
    flash1_->setObjectName(QStringLiteral("Flash1"));
    flash2_ = new FlashPlayer(this);
    flash2_->setObjectName(QStringLiteral("Flash2"));
    for (FlashPlayer *f : {flash1_, flash2_}) {
        f->setMenu(false);
        // Kept at 1 by 1 and hidden, so they take no room on the skin.
        f->setGeometry(0, 0, 1, 1);
        f->hide();
    }
    port1_ = std::make_unique<FlashMusicPlayer>(flash1_);
    port2_ = std::make_unique<FlashMusicPlayer>(flash2_);
    // The rules get both players by reference; MusicFrm owns all three.
    rules_ = std::make_unique<MusicRules>(*port1_, *port2_);
    rules_->changed = [this] { refresh(); };
    rules_->skipped = [this](const QString &path) {
        // A file the rules pass over shows as a notice with its name in the label for 30 timer
        // ticks, about 3 seconds.
        notice_ = ListMessages::kCannotPlay + QStringLiteral("：") + Playlist::displayName(path);
        noticeTicks_ = 30;
    };

    auto button = [this, &text](const char *name, const QString &tip, Glyph g, int x, int y, std::function<void()> act) {
        auto *b = new MusicButton(QString::fromLatin1(name), tip, g, this);
        // Back is 18 wide and every other button 22, all 20 high; each goes into buttons_, which
        // reshape, refresh and press walk.
        b->setGeometry(x, y, g == Glyph::Back ? 18 : 22, 20);
        b->colour = text;
        b->action = std::move(act);
        buttons_.append(b);
        return b;
    };
    image2_ = button("Image2", QStringLiteral("播放/暂停"), Glyph::Play, 10, kStrip + 8, [this] { rules_->playPause(); });
    button("Image4", QStringLiteral("停止"), Glyph::Stop, 34, kStrip + 8, [this] { rules_->stop(); });
    image5_ = button("Image5", QStringLiteral("自动忽略暂停[已经打开]"), Glyph::Skip, 58, kStrip + 8, [this] { rules_->toggleSkipPause(); });
    image7_ = button("Image7", QStringLiteral("混响(回声)"), Glyph::Echo, 82, kStrip + 8, [this] { rules_->toggleEcho(); });
    order_[0] = button("Image10", QStringLiteral("顺序播放"), Glyph::Sequential, 114, kStrip + 8, [this] { rules_->chooseOrder(MusicRules::Sequential); });
    order_[1] = button("Image11", QStringLiteral("循环播放"), Glyph::Loop, 138, kStrip + 8, [this] { rules_->chooseOrder(MusicRules::Loop); });
    order_[2] = button("Image12", QStringLiteral("随机播放"), Glyph::Random, 162, kStrip + 8, [this] { rules_->chooseOrder(MusicRules::Random); });
    button("Image1", QStringLiteral("显示/隐藏 列表"), Glyph::List, 196, kStrip + 8, [this] {
        // Swapping the pictures switches the face between full and bar; reshape then resizes and
        // re-masks to it.
        std::swap(shown_, spare_);
        rules_->toggleListShown();
        reshape();
    });
    image16_ = button("Image16", QStringLiteral("限制于顶部"), Glyph::Pin, 220, kStrip + 8, [this] {
        const int top = rules_->togglePinned();
        // Example: a top of -380 gives -387 / 15 = -25, the nearest pixel to -25.3; integer
        // division truncates toward zero, so subtracting 7 turns it into rounding.
        move(x(), (top - 7) / 15); // nearest pixel of a negative twip count
    });
    button("Image15", QStringLiteral("最小化"), Glyph::Min, 244, kStrip + 8, [this] { showMinimized(); });
    button("Image9", QStringLiteral("返回正常模式"), Glyph::Back, 266, kStrip + 8, [this] { backToMain(); });
    // Open and Remove sit below the list and act on press; reshape shows them only while the list
    // is shown.
    button("Image13", QStringLiteral("打开文件"), Glyph::Open, 10, kStrip + 222, [this] { openFile(); })->onRelease = false;
    button("Image14", QStringLiteral("删除项目"), Glyph::Remove, 34, kStrip + 222, [this] { rules_->removeSelected(); })->onRelease = false;
    // The three order buttons act on press too.
    for (MusicButton *b : order_)
        b->onRelease = false;

    // The slider: knob and the two loop markers.
    auto slide = [this, &text](const char *name, const QString &tip, int w, int h) {
        auto *p = new QWidget(this);
        p->setObjectName(QString::fromLatin1(name));
        if (!tip.isEmpty()) {
            p->setToolTip(tip);
            p->setAccessibleName(tip);
        }
        p->resize(w, h);
        p->setAutoFillBackground(true);
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, text);
        p->setPalette(pal);
        // Drags on these pieces are handled in MusicFrm::eventFilter, not by the pieces
        // themselves.
        p->installEventFilter(this);
        p->setCursor(Qt::SizeHorCursor);
        return p;
    };
    picture4_ = slide("Picture4", QStringLiteral("循环起始点"), music::kMarkerWidth, 17);
    picture3_ = slide("Picture3", QStringLiteral("循环终止点"), music::kMarkerWidth, 17);
    picture1_ = slide("Picture1", QString(), 25, 11);
    picture1_->setAccessibleName(QStringLiteral("播放位置"));

    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(12, kStrip + 56, 200, 16);
    label1_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(text.name()));
    // Clicks pass through the label to the window, so pressing on it still drags the window.
    label1_->setAttribute(Qt::WA_TransparentForMouseEvents);

    volume_ = new UserControl1(this);
    volume_->move(222, kStrip + 58);
    // UserControl1 takes the packed integer colours as given, not the converted QColor.
    volume_->Fcolor = textColour;
    volume_->Bcolor = backColour;
    volume_->Redraw();

    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setGeometry(10, kStrip + 78, 270, 138);
    list1_->setStyleSheet(QStringLiteral("QListWidget{background:%1;color:%2;border:1px solid %2;}")
                              .arg(platformColour(backColour).name(), text.name()));
    connect(list1_, &QListWidget::currentRowChanged, this, [this](int row) {
        // A row the user picks goes to the rules; -1, no row, is ignored.
        if (row >= 0)
            rules_->select(row);
    });
    connect(list1_, &QListWidget::itemDoubleClicked, this, [this] { doubleClicked(); });

    // reshape reads rules_ and list1_, so it runs only after both exist.
    reshape();
    connect(&timer1_, &QTimer::timeout, this, [this] {
        rules_->tick();
        // Counts down only while a notice is up; at 0 the label returns to the movie name on the
        // next refresh.
        if (noticeTicks_ > 0 && --noticeTicks_ == 0)
            notice_.clear();
    });
    timer1_.start(100);
}

MusicFrm::~MusicFrm() = default;

// Builds the window mask from the picture: pixels whose RGB is pure white are left out, the rest
// gathered in horizontal runs one pixel high, offset by corner. Example: a row at y 5 reading
// white, dark, dark, white adds the rectangle x 1, y 5, width 2, height 1.
QRegion MusicFrm::shapeOf(const QImage &picture, QPoint corner)
{
    // Converted so each scan line can be read as QRgb values whatever the file's pixel format.
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    QRegion region;
    const int w = img.width();
    for (int y = 0; y + 1 < img.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        int x = 0;
        while (x < w) {
            // Alpha is masked off, so only the colour decides what is see-through.
            while (x < w && (row[x] & 0xFFFFFF) == 0xFFFFFF)
                ++x;
            if (x >= w)
                break;
            const int x1 = x;
            while (x < w && (row[x] & 0xFFFFFF) != 0xFFFFFF)
                ++x;
            const int x2 = x >= w ? w - 1 : x;
            region += QRect(corner.x() + x1, corner.y() + y, x2 - x1, 1);
        }
    }
    return region;
}

void MusicFrm::reshape()
{
    setFixedSize(shown_.size());
    const bool full = rules_->listShown();
    list1_->setVisible(full);
    for (MusicButton *b : buttons_)
        if (b->objectName() == QLatin1String("Image13") || b->objectName() == QLatin1String("Image14"))
            b->setVisible(full);
    // Without a screen the depth is taken as 32; at any depth but 15, 16, 24 or 32 a notice
    // explains and the window stays rectangular.
    const int depth = screen() ? screen()->depth() : 32;
    if (depth != 16 && depth != 15 && depth != 24 && depth != 32) {
        host_.show(this, {QStringLiteral("对不起，程序必须在 16位, 24-位 或 32-位 颜色下。"), QStringLiteral("音乐模式"), Notice::Icon::Information});
        clearMask();
    } else {
        setMask(shapeOf(shown_, QPoint(0, 0)));
    }
    update();
}

void MusicFrm::refreshList()
{
    // Rebuilds the list only when the item texts or the set of unplayable rows changed, so a tick
    // that changes nothing keeps scrolling and selection.
    QSet<int> bad;
    for (int i = 0; i < rules_->items().size(); ++i)
        if (rules_->isBad(i))
            bad.insert(i);
    if (shownItems_ != rules_->items() || shownBad_ != bad) {
        // Blocked so that rebuilding and reselecting do not fire currentRowChanged back into
        // rules_->select.
        const QSignalBlocker block(list1_);
        list1_->clear();
        for (int i = 0; i < rules_->items().size(); ++i) {
            auto *item = new QListWidgetItem(rules_->items()[i], list1_);
            if (bad.contains(i)) {
                // Marked and passed over.
                QFont f = item->font();
                f.setStrikeOut(true);
                item->setFont(f);
                item->setForeground(Qt::gray);
                item->setToolTip(ListMessages::kCannotPlay);
            }
        }
        shownItems_ = rules_->items();
        shownBad_ = bad;
    }
    if (list1_->currentRow() != rules_->selected()) {
        const QSignalBlocker block(list1_);
        list1_->setCurrentRow(rules_->selected());
        // A selection of -1 clears the highlight as well as the current row.
        if (rules_->selected() < 0)
            list1_->clearSelection();
    }
}

void MusicFrm::refresh()
{
    // Runs on every change the rules report, copying each toggle onto its glyph before repainting
    // all buttons.
    refreshList();
    image2_->alt = rules_->showsPause();
    // The Skip glyph is crossed out while skipping pauses is off.
    image5_->alt = !rules_->skipPause();
    image5_->setToolTip(rules_->skipPause() ? QStringLiteral("自动忽略暂停[已经打开]") : QStringLiteral("自动忽略暂停[已经关闭]"));
    image7_->alt = rules_->echo();
    image16_->chosen = rules_->pinned();
    for (int i = 0; i < 3; ++i)
        order_[i]->chosen = rules_->order() == i + 1;
    for (MusicButton *b : buttons_)
        b->update();
    picture1_->move(rules_->knob(), kSliderTop);
    picture4_->move(rules_->loopStart(), kSliderTop - 3);
    picture3_->move(rules_->loopEnd(), kSliderTop - 3);
    // A pending notice replaces the movie name; the label is set only when its text differs.
    const QString name = notice_.isEmpty() ? Playlist::displayName(flash1_->Movie()) : notice_;
    if (label1_->text() != name)
        label1_->setText(name);
}

void MusicFrm::press(const QString &control)
{
    // Runs the action of every button with that object name, shown or hidden: press("Image9") goes
    // back to normal mode.
    for (MusicButton *b : buttons_)
        if (b->objectName() == control && b->action)
            b->action();
}

void MusicFrm::openFile()
{
    const QString path = host_.openFileTitled(this, QStringLiteral("打开文件"), QStringLiteral("Flash文件(*.swf);;所有文件(*.*)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    rules_->addAndPlay(path);
}

void MusicFrm::doubleClicked()
{
    rules_->select(list1_->currentRow());
    // A failed play shows an error notice; the timer is restarted if something stopped it.
    if (!rules_->playSelected())
        host_.show(this, {QStringLiteral("意外错误!"), QStringLiteral("音乐模式"), Notice::Icon::Error});
    if (!timer1_.isActive())
        timer1_.start(100);
}

void MusicFrm::backToMain()
{
    // handedBack_ makes this run once: close() below calls closeEvent, which would otherwise call
    // back in.
    if (handedBack_)
        return;
    handedBack_ = true;
    // The timer stops first, so no tick changes the rules after the list is handed back.
    timer1_.stop();
    const QStringList items = rules_->handBack();
    if (handedBack)
        handedBack(items);
    close();
}

void MusicFrm::closeEvent(QCloseEvent *e)
{
    // Closed from the task bar: the main window comes back all the same.
    if (!handedBack_)
        backToMain();
    e->accept();
}

void MusicFrm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, shown_);
}

void MusicFrm::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // A left press on the face that no child takes starts dragging the window.
    drag_ = Drag::Window;
    dragFrom_ = e->globalPosition().toPoint();
}

void MusicFrm::mouseMoveEvent(QMouseEvent *e)
{
    if (drag_ != Drag::Window)
        return;
    const QPoint g = e->globalPosition().toPoint();
    // Moves by the travel since the last move event and keeps dragFrom_ current.
    const QPoint d = g - dragFrom_;
    dragFrom_ = g;
    // Pinned to the top edge it only moves sideways.
    move(x() + d.x(), rules_->pinned() ? (music::kPinnedTop - 7) / 15 : y() + d.y());
}

void MusicFrm::mouseReleaseEvent(QMouseEvent *)
{
    drag_ = Drag::None;
}

bool MusicFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Only the three slider pieces are handled here, and every press, move and release on them is
    // consumed.
    if (watched != picture1_ && watched != picture3_ && watched != picture4_)
        return QWidget::eventFilter(watched, event);
    auto *w = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            return true;
        // Records which piece, the pointer in window coordinates and the piece's x, so moves are
        // measured from the press.
        drag_ = w == picture1_ ? Drag::Knob : w == picture4_ ? Drag::Start : Drag::End;
        dragFrom_ = mapFromGlobal(e->globalPosition().toPoint());
        dragOrigin_ = w->x();
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!(e->buttons() & Qt::LeftButton))
            return true;
        // Example: a knob at 40 pressed at x 50 and moved to x 62 calls dragKnob(52).
        const int x = dragOrigin_ + mapFromGlobal(e->globalPosition().toPoint()).x() - dragFrom_.x();
        if (drag_ == Drag::Knob)
            rules_->dragKnob(x);
        else if (drag_ == Drag::Start)
            rules_->dragStart(x);
        else if (drag_ == Drag::End)
            rules_->dragEnd(x);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            return true;
        // Release ends the drag with the matching release call to the rules.
        if (drag_ == Drag::Knob)
            rules_->releaseKnob();
        else if (drag_ == Drag::Start)
            rules_->releaseStart();
        else if (drag_ == Drag::End)
            rules_->releaseEnd();
        drag_ = Drag::None;
        return true;
    }
    default: return QWidget::eventFilter(watched, event);
    }
}

} // namespace orv
