#pragma once
// Playback of the main movie: transport commands, seeking, the A-B loop,
// fast play, the time display and the 50 ms tracking timer, driven through
// small interfaces so that they run without a window.
#include "player/core/options.h"
#include "player/core/playlist.h"

#include <QRect>
#include <QString>
#include <functional>

namespace orv {

// The operations of a player control that playback uses.
class MovieControl {
public:
    virtual ~MovieControl() = default;
    virtual void load(const QString &path) = 0;
    virtual QString movie() const = 0;
    virtual int frame() const = 0;
    virtual void setFrame(int frame) = 0;
    virtual int total() const = 0;
    virtual bool playing() const = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void stopPlay() = 0;
    virtual void setQuality(const QString &quality) = 0;
    virtual void setBackground(int rgb) = 0; // red * 65536 + green * 256 + blue
    virtual void clearBackground() = 0;      // the movie's own colour
    virtual void setProperty(int property, const QString &value) = 0; // on "/"
    virtual void focus() {}
};

// What playback asks of the window around it.
class PlaybackHost {
public:
    virtual ~PlaybackHost() = default;
    virtual void showError(const QString &text, const QString &title) = 0;
    virtual void refreshList() = 0;       // rebuild the display list
    virtual int listCurrentRow() const = 0;
    virtual void selectOnly(int row) = 0; // deselect all, select row (-1: none)
    virtual bool listVisible() const { return true; }
    virtual void addToHistory(const QString &path) = 0;
    virtual void layout() {}
    virtual bool fileExists(const QString &path) const = 0;
    virtual double random() = 0;
};

// The local magnifier: the zoom rectangle for a drag from (x1, y1) to
// (x2, y2) in the box (twips), with the ratio knob at knobLeft in its track.
QRect magnifierRect(QPoint press, QPoint now, QSize box, QSize movie, int knobLeft, int trackWidth = 1095, int knobWidth = 120);
// The ratio label: "n%".
QString magnifierRatioText(int knobLeft, int trackWidth = 1095, int knobWidth = 120);

// Modes other parts switch; playback only tests them.
struct ModeFlags {
    bool echo = false, filters = false, fastPlay = false, pip = false, drawing = false;
};

class Playback {
public:
    Playback(MovieControl &movie, PlaybackHost &host, Options &options, Playlist &list);

    // Commands.
    // Double-click, Play, menu: checks the row's file, then plays it and
    // resets the loop and the picture.
    void playSelected();
    // The current entry without checks or picture reset; the scheduled
    // play uses it, and play selected plays through it.
    void playEntry();
    void advanceByPlayOrder();
    void play();
    void pause();
    void playPause();
    void stop();
    void fastForward() { jumpBy(50); }
    void fastBackward() { jumpBy(-50); }
    void seek(int position);
    void setLoopStart();
    void setLoopEnd();
    void startFastPlay();
    void stopFastPlay(bool andPlay);
    void fastPlayTick();
    // Dragging the loop handles: x in twips along the strip.
    void dragStartHandle(int left);
    void dragEndHandle(int left);
    void releaseStartHandle();
    void releaseEndHandle();
    // The stretch buttons: one step of 5 within 0..200 on "/".
    void stretch(int dx, int dy);
    // Timer1, every 50 ms.
    void trackingTick();
    // Timer5, once a second: the frame-rate sample.
    void secondTick();
    // Loading a movie with its range and label (start-up and the list).
    void showMovie(const QString &path);

    // Displays.
    QString timeText() const;
    // Empty for a movie without frames: the display keeps what it shows.
    QString percentText() const;
    // Clears both loop marks (fast play does).
    void clearLoopMarks() { clearLoop(); }
    // Redraws the bars for the position (the frame locator moves it).
    void refreshBars() { updateBars(); }
    int position() const { return position_; }
    int rangeMax() const { return rangeMax_; }
    const QString &fileLabel() const { return fileLabel_; }
    bool showsPause() const { return showsPause_; }
    bool skipPause() const { return skipPause_; }
    bool loopStartSet() const { return startSet_; }
    bool loopEndSet() const { return endSet_; }
    int loopA() const { return a_; }
    int loopB() const { return b_; }
    int playOrder = PlayOrder::Normal;
    int quality = 3;   // 1 low, 2 medium, 3 high (the menu's check marks)
    int scaleMode = 1; // 1 show all, 2 original, 3 fit
    int hScale = 100, vScale = 100;
    ModeFlags modes;
    // Strip geometry in twips.
    static constexpr int kStripLeft = 1560;
    int playedWidth() const { return playedWidth_; }
    // The remainder bar starts after the played bar; while a loop is set it
    // stays at B, carrying the end marker.
    int remainderLeft() const { return remainderLeft_; }
    int startMarkerLeft() const { return startMarkerLeft_; }
    int startHandleLeft() const { return startHandleLeft_; }
    int endHandleLeft() const { return endHandleLeft_; }
    bool handlesShown() const { return handlesShown_; }
    int rate() const { return rate_; }

    // Changed by the window when a movie starts outside these commands.
    void setFileLabel(const QString &t) { fileLabel_ = t; }
    void setRange(int max) { rangeMax_ = std::max(0, max); }
    void setPosition(int p) { position_ = p; }
    QString qualityName() const;
    void applyOpacityAndBackground();

    std::function<void()> onTick; // after every tracking tick (repaint)

private:
    void jumpBy(int delta);
    void updateBars();
    void sample();
    void clearLoop();
    void startLoaded(const QString &path, int startFrame);

    MovieControl &movie_;
    PlaybackHost &host_;
    Options &opt_;
    Playlist &list_;
    QString fileLabel_;
    bool skipPause_ = false;
    bool startSet_ = false, endSet_ = false;
    int a_ = 0, b_ = 0;
    int position_ = 0, rangeMax_ = 0;
    bool showsPause_ = false;
    int playedWidth_ = 120;
    int remainderLeft_ = kStripLeft + 120 + 119;
    int startMarkerLeft_ = kStripLeft + 120 - 135 + 150;
    int startHandleLeft_ = 0, endHandleLeft_ = 0;
    bool handlesShown_ = false;
    int lastSample_ = -1, rate_ = 0;
};

} // namespace orv
