#pragma once
// The main window's second and third players: picture in picture (a small
// player over the bottom-right corner of the movie, with its own play,
// mute, swap and half-transparency buttons) and echo (a hidden player one
// frame behind the main one, so the sound is heard twice). Each player
// exists only while its mode is on.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

namespace orv {

class FlashPlayer;
class Form2;

namespace PipSizes {
// Record 5: 1 large, 2 medium, 3 small; twips.
QSize forChoice(int choice);
} // namespace PipSizes

class SecondPlayers : public QObject {
    Q_OBJECT
public:
    explicit SecondPlayers(Form2 &main);
    ~SecondPlayers() override;

    // Picture in picture.
    bool pipOn() const { return pip_ != nullptr; }
    FlashPlayer *pipPlayer() const { return pip_; }
    void togglePip();
    void pipOff();
    void choosePipMovie(); // " 5"
    void pipPlayPause();   // " ;" / " 4"
    void swap();           // " q"
    void toggleHalfTransparent();
    void toggleMute();
    bool pipPlaying() const { return glyphPlaying_; }
    bool halfTransparent() const { return halfTransparent_; }
    bool muted() const { return muted_; }
    void stopPip();  // the game mode and full screen stop it, PIP stays on
    void playPip();
    void place();    // bottom-right corner of the movie area
    void sizeChanged();
    void opacityChanged();
    void muteTick(); // Timer3

    // Echo.
    bool echoOn() const { return echo_ != nullptr; }
    FlashPlayer *echoPlayer() const { return echo_; }
    void toggleEcho();
    void echoOff();
    // The playback cleared the echo flag (transport, end of movie...).
    void followFlag();

signals:
    void changed(); // the buttons' looks

private:
    void startPip(const QString &path);
    Form2 &main_;
    QPointer<FlashPlayer> pip_, echo_;
    QTimer timer3_;
    bool glyphPlaying_ = true, halfTransparent_ = false, muted_ = false;
};

} // namespace orv
