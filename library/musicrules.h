#pragma once
// Music mode without a window: the list, the two invisible players (the one
// heard and the echo one), play orders, skip pause, the position slider with
// its A-B markers and the 100 ms tick. Positions are pixels from the left of
// the music window.
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace orv {

// The player operations music mode uses.
class MusicPlayer {
public:
    virtual ~MusicPlayer() = default;
    virtual void load(const QString &path) = 0; // "" unloads
    virtual QString movie() const = 0;
    virtual bool loaded() const = 0; // a movie is open
    virtual int frame() const = 0;
    virtual void setFrame(int frame) = 0;
    virtual int total() const = 0;
    virtual bool playing() const = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void stopPlay() = 0;
};

namespace music {
inline constexpr int kKnobMin = 17, kKnobMax = 247, kTrack = 230;
inline constexpr int kStartHome = 12, kStartMax = 248, kEndHome = 270, kEndMin = 40;
inline constexpr int kMarkerWidth = 5, kKnobToEnd = 23;
// Window top while pinned to the top edge, and after unpinning (twips).
inline constexpr int kPinnedTop = -380, kUnpinnedTop = -340;
} // namespace music

class MusicRules {
public:
    enum Order { NoOrder = 0, Sequential = 1, Loop = 2, Random = 3 };

    MusicRules(MusicPlayer &flash1, MusicPlayer &flash2);

    // Entering from the main window: its playlist, its movie and its play
    // order (0 normal, 1 sequential, 2 loop, 3 random).
    void enter(const QStringList &playlist, const QString &movie, int mainOrder);

    // Buttons.
    void playPause();
    void stop();
    void toggleSkipPause();
    void toggleEcho();
    void addAndPlay(const QString &path); // after the open dialog
    void removeSelected();
    bool playSelected(); // double-click; false: "意外错误!"
    void chooseOrder(Order o);
    int togglePinned(); // the new window top in twips
    void toggleListShown() { listShown_ = !listShown_; }
    QStringList handBack(); // stops both players; the non-empty items

    // The slider (left button).
    void dragKnob(int x);
    void releaseKnob();
    void dragStart(int x);
    void releaseStart();
    void dragEnd(int x);
    void releaseEnd();

    void tick(); // every 100 ms

    // Conversions.
    static int positionOf(int frame, int total);
    static int frameOf(int position, int total);

    // State.
    const QStringList &items() const { return items_; }
    int selected() const { return selected_; }
    void select(int row) { selected_ = (row >= 0 && row < items_.size()) ? row : -1; }
    QString selectedText() const { return selected_ >= 0 ? items_[selected_] : QString(); }
    // Entries that could not be opened, shown marked and passed over.
    bool isBad(int row) const { return bad_.contains(row); }
    bool skipPause() const { return skipPause_; }
    bool userPaused() const { return userPaused_; }
    bool echo() const { return echo_; }
    bool pinned() const { return pinned_; }
    bool listShown() const { return listShown_; }
    Order order() const { return order_; }
    int knob() const { return knob_; }
    int loopStart() const { return start_; }
    int loopEnd() const { return end_; }
    bool showsPause() const { return showsPause_; }

    // Where random order draws from (tests fix it); [0, 1).
    std::function<double()> random;
    // Told whenever the list or a look changed.
    std::function<void()> changed;
    // Told when an entry could not be opened (its path).
    std::function<void(const QString &)> skipped;

private:
    void startedSelected();
    void echoSync(int d, bool reload = true);
    void markersHome();
    void jumpToKnob();
    void startEntry(int row, int echoOffset); // stop, load, frame 0, play
    bool checkLoaded(int row);
    void endOfMovie();
    int nextPlayable(int from) const;
    void notify() { if (changed) changed(); }
    bool startAway() const { return start_ != music::kStartHome; }
    bool endAway() const { return end_ != music::kEndHome; }

    MusicPlayer &f1_, &f2_;
    QStringList items_;
    QSet<int> bad_;
    int selected_ = -1;
    bool skipPause_ = true, userPaused_ = false, echo_ = false, pinned_ = false, listShown_ = true;
    bool showsPause_ = false;
    Order order_ = NoOrder;
    int knob_ = music::kKnobMin, start_ = music::kStartHome, end_ = music::kEndHome;
    bool draggingKnob_ = false;
    int lastFrame_ = -1; // the frame seen at the previous tick, -1 after a jump
};

} // namespace orv
