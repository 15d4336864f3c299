/*
 * Runs the picture-in-picture and echo players alongside the main window's player. Each toggle
 * creates a FlashPlayer on the main window's client when a mode is switched on, and deletes it
 * later when the mode is switched off. The QPointer members become null as soon as a player is
 * deleted, so every method checks them first. The methods read and set the main window's playback
 * flags, options, menus and slider directly, and each change to a button's state ends in
 * changed(). The 78 ms timer serves only the muted picture in picture, which it steps frame by
 * frame.
 */
#include "player/app/secondplayers.h"

#include "flash/flashplayer.h"
#include "player/app/form2.h"

#include <QFileDialog>
#include <QMessageBox>

namespace orv {

namespace PipSizes {
// Turns the size option into twips; callers divide by 15, so choice 1 gives 337×241 pixels, 3
// gives 169×121, and 2 or any other value gives 241×177.
QSize forChoice(int choice)
{
    switch (choice) {
    case 1: return {5055, 3615};
    case 3: return {2535, 1815};
    default: return {3615, 2655};
    }
}
} // namespace PipSizes

SecondPlayers::SecondPlayers(Form2 &main) : QObject(&main), main_(main)
{
    timer3_.setInterval(78);
    connect(&timer3_, &QTimer::timeout, this, &SecondPlayers::muteTick);
}

SecondPlayers::~SecondPlayers() = default;

void SecondPlayers::togglePip()
{
    if (pip_) {
        pipOff();
        return;
    }
    Playback &pb = *main_.playback_;
    if (pb.modes.drawing)
        return;
    if (pb.modes.filters) {
        QMessageBox::information(&main_, QString(), QStringLiteral("滤镜下不能使用画中画功能！"));
        return;
    }
    // A new player starts as a copy of the main one: the same movie.
    pip_ = new FlashPlayer(main_.client_);
    pip_->setObjectName(QStringLiteral("ShockwaveFlash1(1)"));
    pip_->setToolTip(QStringLiteral("画中画"));
    const QSize size = PipSizes::forChoice(main_.options_.integer(Sets::PipSize));
    pip_->resize(size.width() / 15, size.height() / 15);
    pip_->setQuality2(main_.player_->Quality2());
    pb.modes.pip = true;
    QString movie = main_.player_->Movie();
    // Content option "1" replaces the main movie with the clock movie from the data folder.
    if (main_.options_.text(Sets::PipContent) == QLatin1String("1"))
        movie = main_.folder_.path(u"\\data\\clock.swf");
    if (!movie.isEmpty())
        startPip(movie);
    else
        choosePipMovie();
    // The file dialog runs its own event loop, during which the PIP can be switched off; the
    // QPointer is then null and nothing is placed or shown.
    if (!pip_)
        return;
    place();
    pip_->show();
    pip_->raise();
    if (muted_)
        timer3_.start();
    emit changed();
}

void SecondPlayers::startPip(const QString &path)
{
    pip_->setMovie(path);
    pip_->setBGColor(QString());
    pip_->Play();
    glyphPlaying_ = true;
    if (halfTransparent_)
        pip_->TSetProperty(QStringLiteral("/"), 6, QString::number(main_.options_.integer(Sets::PipOpacity)));
}

void SecondPlayers::pipOff()
{
    if (!pip_)
        return;
    main_.playback_->modes.pip = false;
    // The player is hidden and stopped before deleteLater, so it neither sounds nor shows until
    // deleted; nulling pip_ makes pipOn() false at once, and layoutNow arranges the window without
    // it.
    pip_->hide();
    pip_->Stop();
    pip_->StopPlay();
    timer3_.stop();
    pip_->deleteLater();
    pip_ = nullptr;
    main_.layoutNow();
    emit changed();
}

void SecondPlayers::choosePipMovie()
{
    if (!pip_)
        return;
    main_.playback_->modes.pip = true;
    pip_->show();
    const QString path = QFileDialog::getOpenFileName(
        &main_, QStringLiteral("选择画中画文件"), QString(),
        QStringLiteral("Flash文件 (*.swf);;Jpg文件 (*.jpg);;Flash/Jpg文件 (*.swf *.jpg);;所有文件 (*)"));
    if (path.isEmpty() || !pip_)
        return;
    startPip(path);
    if (muted_)
        timer3_.start();
    emit changed();
}

void SecondPlayers::pipPlayPause()
{
    if (!pip_)
        return;
    if (!glyphPlaying_) {
        glyphPlaying_ = true;
        pip_->Play();
    } else {
        glyphPlaying_ = false;
        pip_->StopPlay();
    }
    if (muted_)
        timer3_.start();
    emit changed();
}

void SecondPlayers::toggleMute()
{
    if (!pip_)
        return;
    if (!muted_) {
        muted_ = true;
        // Muting does not silence the player directly: muteTick stops it on each tick and moves
        // the frame by hand, so no sound plays.
        timer3_.start();
    } else {
        muted_ = false;
        timer3_.stop();
        glyphPlaying_ = true;
        pip_->Play();
    }
    emit changed();
}

void SecondPlayers::muteTick()
{
    if (!pip_) {
        timer3_.stop();
        return;
    }
    // Frame by frame without sound.
    pip_->Stop();
    if (!glyphPlaying_ || !muted_)
        return;
    const int next = pip_->FrameNum() + 1;
    pip_->setFrameNum(next);
    // Stepping ends one frame before the last and mute is cleared: with 100 total frames, the tick
    // that sets frame 99 stops the timer.
    if (next >= pip_->TotalFrames() - 1) {
        timer3_.stop();
        muted_ = false;
        emit changed();
    }
}

void SecondPlayers::toggleHalfTransparent()
{
    if (!pip_)
        return;
    halfTransparent_ = !halfTransparent_;
    pip_->TSetProperty(QStringLiteral("/"), 6,
                       QString::number(halfTransparent_ ? main_.options_.integer(Sets::PipOpacity) : 100));
    emit changed();
}

void SecondPlayers::opacityChanged()
{
    if (pip_ && halfTransparent_)
        pip_->TSetProperty(QStringLiteral("/"), 6, QString::number(main_.options_.integer(Sets::PipOpacity)));
}

void SecondPlayers::swap()
{
    if (!pip_)
        return;
    // Echo plays the main movie, which is about to change, so echo is ended first; it stays off
    // even when the swap is refused below.
    echoOff();
    const QString mainMovie = main_.player_->Movie(), pipMovie = pip_->Movie();
    if (mainMovie == pipMovie) {
        QMessageBox::information(&main_, QStringLiteral("不能交换相同内容"),
                                 QStringLiteral("当前的 主画面 和 画中画 内容相同：\n") + mainMovie);
        return;
    }
    pip_->setMovie(mainMovie);
    pip_->setBGColor(QString());
    main_.playback_->showMovie(pipMovie);
    main_.timer1_.start();
    main_.playback_->clearLoopMarks();
    // After a swap the PIP is opaque again; toggleHalfTransparent sends 100 and emits changed.
    if (halfTransparent_)
        toggleHalfTransparent();
    pip_->Play();
    glyphPlaying_ = true;
    main_.player_->Play();
    main_.updateControls();
    emit changed();
}

void SecondPlayers::stopPip()
{
    if (pip_)
        pip_->Stop();
}

void SecondPlayers::playPip()
{
    if (pip_ && glyphPlaying_)
        pip_->Play();
}

void SecondPlayers::place()
{
    if (!pip_)
        return;
    const QSize size = PipSizes::forChoice(main_.options_.integer(Sets::PipSize));
    const int w = size.width() / 15, h = size.height() / 15;
    const QRect movie = main_.player_->geometry();
    // right()+1 and bottom()+1 lie just past the movie, so the two bottom-right corners meet: a
    // 640×480 movie at (0,0) with the medium size puts the PIP at (399,303).
    pip_->setGeometry(movie.right() + 1 - w, movie.bottom() + 1 - h, w, h);
    pip_->raise();
}

void SecondPlayers::sizeChanged()
{
    place();
}

void SecondPlayers::toggleEcho()
{
    if (echo_) {
        echoOff();
        return;
    }
    Playback &pb = *main_.playback_;
    if (pb.modes.drawing)
        return;
    if (main_.options_.ticked(Sets::EchoRestarts)) {
        pb.stop();
        pb.play();
    }
    if (pb.loopStartSet() || pb.loopEndSet())
        pb.clearLoopMarks();
    // In fast play the first press only ends fast play and returns; echo needs another press.
    if (pb.modes.fastPlay) {
        main_.timer2_.stop();
        pb.stopFastPlay(true);
        main_.updateControls();
        return;
    }
    if (pb.modes.filters)
        main_.host().toggleFilterDisplay();
    main_.player_->Play();
    pb.modes.echo = true;
    echo_ = new FlashPlayer(main_.client_);
    echo_->setObjectName(QStringLiteral("ShockwaveFlash1(2)"));
    if (main_.options_.ticked(Sets::EchoLowersQuality)) {
        main_.host().setQuality2(QStringLiteral("low"));
        echo_->setQuality2(QStringLiteral("low"));
        main_.menus_->setMainChecked(QStringLiteral("keyView1Low"), true);
        main_.menus_->setMainChecked(QStringLiteral("keyView1Mid"), false);
        main_.menus_->setMainChecked(QStringLiteral("keyView1High"), false);
    }
    echo_->hide();
    echo_->setMovie(main_.player_->Movie());
    main_.slider1_->setEnabled(false);
    main_.player_->StopPlay();
    // The main player is halted while the echo is set one frame behind it, then both start; at
    // frame 0 the echo starts at 0 as well.
    echo_->setFrameNum(std::max(0, main_.player_->FrameNum() - 1));
    echo_->Play();
    main_.player_->Play();
    if (main_.form3_)
        main_.form3_->setLockProgressVisible(false);
    emit changed();
}

void SecondPlayers::echoOff()
{
    main_.playback_->modes.echo = false;
    if (!echo_)
        return;
    if (main_.form3_)
        main_.form3_->setLockProgressVisible(true);
    echo_->Stop();
    echo_->deleteLater();
    echo_ = nullptr;
    if (main_.options_.ticked(Sets::EchoLowersQuality)) {
        main_.host().setQuality2(QStringLiteral("high"));
        main_.menus_->setMainChecked(QStringLiteral("keyView1High"), true);
        main_.menus_->setMainChecked(QStringLiteral("keyView1Mid"), false);
        main_.menus_->setMainChecked(QStringLiteral("keyView1Low"), false);
    }
    if (!main_.options_.ticked(Sets::LockProgress))
        main_.slider1_->setEnabled(true);
    emit changed();
}

void SecondPlayers::followFlag()
{
    // Called after the playback may have cleared the echo flag; the echo player is then removed so
    // that the flag and the player agree.
    if (echo_ && !main_.playback_->modes.echo)
        echoOff();
}

} // namespace orv
