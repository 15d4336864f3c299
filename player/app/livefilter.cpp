/*
 * Shows the main movie through image filters. LiveFilter plays a hidden second FlashPlayer and on
 * each tick grabs its picture, or a black one in null mode, applies the effect panel's state and
 * hands the result to FilterSurface, which covers the main player. switchOn copies the main
 * player's movie, frame and settings across and retargets the movie; switchOff carries the frame
 * back and deletes the hidden player. The surface passes left drags to the main form's window drag
 * and right drags to panning the hidden player.
 */
#include "player/app/livefilter.h"

#include "flash/flashplayer.h"
#include "fx/library.h"
#include "imaging/effectpanel.h"
#include "player/app/form2.h"
#include "player/app/secondplayers.h"

#include <QMouseEvent>
#include <QPainter>

namespace orv {

FilterSurface::FilterSurface(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picDest"));
    setToolTip(QString());
    // paintEvent always covers the whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Stays hidden until switchOn shows it over the main player.
    hide();
}

void FilterSurface::setPicture(const QImage &img)
{
    picture_ = img;
    update();
}

void FilterSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (picture_.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(rect(), picture_); // pixel for pixel: it has the surface's size
}

void FilterSurface::mousePressEvent(QMouseEvent *e)
{
    // Move events do not report which button began the drag, so the pressing button is remembered
    // here.
    button_ = e->button();
    // Left drags use global positions, because they move the main window itself.
    if (button_ == Qt::LeftButton && leftPressed)
        leftPressed(e->globalPosition().toPoint());
    if (button_ == Qt::RightButton) {
        setCursor(Qt::OpenHandCursor);
        if (rightDragged)
            rightDragged(e->position().toPoint(), true);
    }
}

void FilterSurface::mouseMoveEvent(QMouseEvent *e)
{
    if (button_ == Qt::LeftButton && leftDragged)
        leftDragged(e->globalPosition().toPoint());
    if (button_ == Qt::RightButton && rightDragged)
        rightDragged(e->position().toPoint(), false);
}

void FilterSurface::mouseReleaseEvent(QMouseEvent *)
{
    if (button_ == Qt::LeftButton && leftReleased)
        leftReleased();
    unsetCursor();
    // Clearing the button means later moves with nothing pressed call no handler.
    button_ = Qt::NoButton;
}

LiveFilter::LiveFilter(Form2 &main) : QObject(&main), main_(main)
{
    surface_ = new FilterSurface(main_.client_);
    surface_->leftPressed = [this](QPoint g) { main_.startDrag(Form2::Drag::Move, g); };
    surface_->leftDragged = [this](QPoint g) { main_.continueDrag(g); };
    surface_->leftReleased = [this] { main_.endDrag(); };
    surface_->rightDragged = [this](QPoint at, bool start) {
        // Right drags do nothing while the filter is off.
        if (!player_)
            return;
        if (start) {
            // Keeps the distance between the press point and the player's current properties 0 and
            // 1: pressing at (100, 50) with the properties at (20, 10) stores (80, 40), and a move
            // to (130, 60) then sets them to (50, 20).
            panOffset_ = at - QPoint(int(player_->TGetProperty(QStringLiteral("/"), 0).toDouble()),
                                     int(player_->TGetProperty(QStringLiteral("/"), 1).toDouble()));
            return;
        }
        const QPoint to = at - panOffset_;
        player_->TSetProperty(QStringLiteral("/"), 0, QString::number(to.x()));
        player_->TSetProperty(QStringLiteral("/"), 1, QString::number(to.y()));
    };
}

LiveFilter::~LiveFilter() = default;

void LiveFilter::refreshLooks()
{
    const bool isOn = on();
    main_.cmdFilters_->setBorder(isOn);
    main_.cmdFilters_->setToolTip(isOn ? QStringLiteral("滤镜开关 [已经打开]") : QStringLiteral("滤镜开关 [已经关闭]"));
    EffectPanel *panel = main_.effectPanel();
    main_.filterPic_->setPicture(isOn && panel ? panel->iconPicture(panel->state().current()) : QPixmap());
    // With the filter off, no panel or no current effect, this overrides the icon set just above
    // with a 1 by 1 pixmap.
    if (!isOn || !panel || panel->state().current() < 0)
        main_.filterPic_->setPicture(QPixmap(1, 1));
    main_.filterPic_->setToolTip(isOn && panel ? panel->state().currentTip() : QString());
    // The image8_ border shows whether the null filter is on.
    main_.image8_->setBorder(null_);
}

void LiveFilter::switchOn()
{
    // Calling it again while on does nothing, so the hidden player is never created twice.
    if (on())
        return;
    Form2 &m = main_;
    Playback &pb = *m.playback_;
    m.menus_->setPlayOrder(PlayOrder::Normal);
    if (m.onTop_)
        m.setAlwaysOnTop(false);
    m.setEcho(false);
    // Those widgets stay as they are in null mode; toggleNullFilter switches off and on again when
    // null mode ends, so they are hidden then.
    if (!null_) {
        m.image14_->hide();
        m.putTop_->hide();
    }
    // Fully opaque while the surface is drawn over the movie.
    m.options_.set(Sets::MainOpacity, 255);
    m.corner_->hide();
    // The window is capped at 884 by 533 pixels, 13260 and 8000 twips, presumably to bound the
    // per-frame grab cost.
    m.resize(std::min(m.width(), 13260 / 15), std::min(m.height(), 8000 / 15));
    m.second_->pipOff();

    player_ = new FlashPlayer(m.client_);
    player_->setObjectName(QStringLiteral("FormFilter"));
    player_->hide(); // drawn off screen, shown through the surface
    // The filters flag is set before layoutNow, so the layout already accounts for filter mode
    // when the surface copies the player's geometry.
    pb.modes.filters = true;
    m.layoutNow();
    surface_->setGeometry(m.player_->geometry());
    player_->resize(surface_->size());
    player_->setMovie(m.player_->Movie());
    player_->setQuality2(m.player_->Quality2());
    player_->setScaleMode(m.player_->ScaleMode());
    if (m.rotation_ != 0) {
        const bool left = m.rotation_ < 0;
        player_->TSetProperty(QStringLiteral("/"), 10, left ? QStringLiteral("-45") : QStringLiteral("45"));
        player_->TSetProperty(QStringLiteral("/"), 0, left ? QStringLiteral("-90") : QStringLiteral("250"));
        player_->TSetProperty(QStringLiteral("/"), 1, left ? QStringLiteral("250") : QStringLiteral("-90"));
        player_->Zoom(200);
    }
    player_->TSetProperty(QStringLiteral("/"), 6, QString::number(m.options_.integer(Sets::FlashOpacity)));
    // The frame is copied before the new player starts and the main one stops, so the picture
    // continues from the same place.
    player_->setFrameNum(m.player_->FrameNum());
    player_->Play();
    m.player_->Stop();
    // The movie's target becomes the hidden player, so movie operations act on it while filtering.
    m.movie_->setTarget(player_);
    surface_->show();
    surface_->raise();
    if (m.options_.ticked(Sets::FilterLowersQuality)) {
        m.menus_->setQuality(2);
        player_->setQuality2(QStringLiteral("low"));
    }
    m.setFocus();
    if (null_ && m.options_.ticked(Sets::EmptyFilterPauses))
        pb.pause();
    refreshLooks();
    // One tick right away fills the surface before the first timed tick.
    tick();
    m.menus_->RebuildMenus();
}

void LiveFilter::switchOff()
{
    if (!on())
        return;
    Form2 &m = main_;
    // image14_ and putTop_ are shown in opposite states, according to whether all controls are
    // hidden.
    m.image14_->setVisible(!m.layoutInput().allHidden);
    m.putTop_->setVisible(m.layoutInput().allHidden);
    m.corner_->show();
    surface_->hide();
    // The frame is read before the movie is retargeted and the hidden player deleted, so the main
    // player resumes where filtering stopped.
    const int frame = player_->FrameNum();
    m.movie_->setTarget(m.player_);
    m.playback_->modes.filters = false;
    m.player_->setFrameNum(frame);
    if (m.options_.ticked(Sets::FilterLowersQuality))
        m.menus_->setQuality(0);
    player_->Stop();
    // deleteLater postpones deletion to the event loop, and player_ is cleared at once so tick,
    // suspend and resume become no-ops.
    player_->deleteLater();
    player_ = nullptr;
    m.playback_->play();
    refreshLooks();
    m.layoutNow();
    m.updateControls();
    m.menus_->RebuildMenus();
}

void LiveFilter::toggleNullFilter()
{
    // The flag flips even while the filter is off; it then takes effect at the next switchOn.
    null_ = !null_;
    refreshLooks();
    if (!on())
        return;
    if (null_) {
        if (main_.options_.ticked(Sets::EmptyFilterPauses))
            main_.playback_->pause();
    } else {
        // Leaving null mode rebuilds the filter from scratch, so the hidden player and the hidden
        // widgets match a normal filter.
        switchOff();
        switchOn();
    }
}

QImage LiveFilter::filtered() const
{
    return surface_->picture();
}

void LiveFilter::tick()
{
    if (!player_)
        return;
    Form2 &m = main_;
    // The surface follows the main player's geometry on every tick, so layout changes while
    // filtering are tracked.
    surface_->setGeometry(m.player_->geometry());
    surface_->raise();
    if (player_->size() != surface_->size())
        player_->resize(surface_->size());
    // The null filter shows no movie: only the effect on an empty picture.
    QImage frame = null_ ? QImage(surface_->size(), QImage::Format_RGB32) : player_->grab().toImage();
    if (null_)
        frame.fill(Qt::black);
    // Both sources are normalised to RGB32 before the effect is applied.
    frame = frame.convertToFormat(QImage::Format_RGB32);
    // Without a panel or an effect library the frame is shown unfiltered.
    if (EffectPanel *panel = m.effectPanel(); panel && m.fxLib_)
        panel->state().apply(frame, m.fxLib_->table());
    surface_->setPicture(frame);
    // The playback position follows the hidden player, since the main player is stopped while
    // filtering.
    m.playback_->setPosition(player_->FrameNum());
}

void LiveFilter::suspend()
{
    // Only the hidden player is stopped; the surface keeps its last picture.
    if (player_)
        player_->Stop();
}

void LiveFilter::resume()
{
    if (player_)
        player_->Play();
}

} // namespace orv
