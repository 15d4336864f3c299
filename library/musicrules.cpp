/*
 * Runs music mode over two players: f1_ is the one heard, and f2_ is the echo player that trails
 * it by one or two frames while echo is on. The button and slider methods change the list, the
 * selection, the A-B markers and the players, and most of them end in notify() so the view
 * repaints through changed. tick(), every 100 ms, reads the first player back: it marks entries
 * that fail to open, detects the end of a movie and moves on by the play order, keeps the A-B
 * loop, resumes under skip pause and moves the knob along. positionOf and frameOf convert between
 * slider pixels and frames.
 */
#include "library/musicrules.h"

#include "library/volumescale.h"

#include <QRandomGenerator>
#include <algorithm>

namespace orv {

using namespace music;

MusicRules::MusicRules(MusicPlayer &flash1, MusicPlayer &flash2) : f1_(flash1), f2_(flash2)
{
    random = [] { return QRandomGenerator::global()->generateDouble(); };
    // The echo player stays silent from the start; only echoSync starts it.
    f2_.stop();
}

int MusicRules::positionOf(int frame, int total)
{
    if (total <= 0)
        return kKnobMin;
    // A frame maps linearly onto the 230-pixel track from the knob's leftmost pixel, e.g. frame 50
    // of 100 gives 0.5 * 230 + 17 = 132; no frames gives the leftmost position.
    return int(volumescale::roundEven(double(frame) / total * kTrack + kKnobMin));
}

int MusicRules::frameOf(int position, int total)
{
    // The inverse of positionOf: position 132 with 100 frames gives 115 * 100 / 230 = 50; a total
    // of 0 always gives frame 0.
    return int(volumescale::roundEven(double(position - kKnobMin) * total / kTrack));
}

void MusicRules::enter(const QStringList &playlist, const QString &movie, int mainOrder)
{
    // The main window's list is appended to whatever the list already holds.
    items_ += playlist;
    f1_.load(movie);
    f2_.load(movie);
    f1_.setFrame(0);
    f1_.play();
    // Loading starts a movie; the echo player stays silent until echo is on.
    if (!echo_)
        f2_.stop();
    // Any value outside 1..3, including 0, means no order.
    order_ = (mainOrder >= Sequential && mainOrder <= Random) ? Order(mainOrder) : NoOrder;
    // The movie handed over is the selected entry, so the orders go on from it.
    selected_ = movie.isEmpty() ? -1 : int(items_.indexOf(movie));
    showsPause_ = f1_.playing();
    lastFrame_ = -1;
    if (!movie.isEmpty())
        checkLoaded(selected_);
    notify();
}

void MusicRules::echoSync(int d, bool reload)
{
    // Pauses the first player, puts the echo player d frames behind it (never before frame 0),
    // then starts both; with f1 at frame 10 and d = 1 the echo starts at 9. reload = false keeps
    // the echo player's current movie.
    if (reload)
        f2_.load(f1_.movie());
    f1_.stopPlay();
    f2_.setFrame(std::max(0, f1_.frame() - d));
    f2_.play();
    f1_.play();
}

void MusicRules::markersHome()
{
    knob_ = kKnobMin;
    start_ = kStartHome;
    end_ = kEndHome;
}

void MusicRules::playPause()
{
    if (f1_.playing()) {
        // Recorded only under skip pause, so tick's step 6 does not restart a movie the user
        // paused.
        if (skipPause_)
            userPaused_ = true;
        f1_.stop();
        if (echo_)
            f2_.stop();
        showsPause_ = false;
    } else {
        if (skipPause_)
            userPaused_ = false;
        const QString sel = selectedText();
        // A selection other than the loaded movie is loaded first, then followed by the echo.
        if (sel != f1_.movie()) {
            f1_.stop();
            if (!sel.isEmpty()) {
                f1_.load(sel);
                lastFrame_ = -1;
                checkLoaded(selected_);
            }
            f1_.play();
            if (echo_)
                echoSync(1);
        } else {
            f1_.play();
        }
        if (echo_)
            f2_.play();
        showsPause_ = true;
    }
    notify();
}

void MusicRules::stop()
{
    // As with pause, skip pause must not restart a stopped movie.
    if (skipPause_)
        userPaused_ = true;
    f1_.stop();
    markersHome();
    f1_.setFrame(0);
    f1_.stop();
    showsPause_ = false;
    // After the jump back to frame 0, tick must not read the drop in frame as a wrapped movie.
    lastFrame_ = -1;
    notify();
}

void MusicRules::toggleSkipPause()
{
    skipPause_ = !skipPause_;
    notify();
}

void MusicRules::toggleEcho()
{
    if (echo_) {
        // Turning echo off stops, rewinds and unloads the echo player; turning it on reloads the
        // heard movie into it one frame behind.
        echo_ = false;
        f2_.stopPlay();
        f2_.setFrame(0);
        f2_.load(QString());
    } else {
        echo_ = true;
        echoSync(1);
    }
    notify();
}

// After the first player starts the selected entry: the echo player rewound
// and following, the entry's load checked, the view told.
void MusicRules::startedSelected()
{
    f2_.setFrame(0);
    f2_.stop();
    if (echo_)
        echoSync(1);
    lastFrame_ = -1;
    checkLoaded(selected_);
    notify();
}

void MusicRules::addAndPlay(const QString &path)
{
    items_.append(path);
    f1_.load(path);
    f1_.play();
    selected_ = int(items_.size()) - 1;
    startedSelected();
}

// Bad marks above the removed row move down one so they stay on the same entries, and the removed
// row's mark is dropped: bad {1, 3, 5} with row 3 removed becomes {1, 4}.
void MusicRules::removeSelected()
{
    if (selected_ < 0 || selected_ >= items_.size())
        return;
    items_.removeAt(selected_);
    QSet<int> bad;
    for (int row : std::as_const(bad_))
        if (row != selected_)
            bad.insert(row > selected_ ? row - 1 : row);
    bad_ = bad;
    // The selection index now points at the following entry, or at nothing when the last one was
    // removed.
    if (selected_ >= items_.size())
        selected_ = -1;
    notify();
}

bool MusicRules::playSelected()
{
    if (selected_ < 0)
        return false;
    f1_.stop();
    f1_.load(selectedText());
    markersHome();
    f1_.setFrame(0);
    f1_.play();
    startedSelected();
    return true;
}

void MusicRules::chooseOrder(Order o)
{
    // Choosing the active order again turns ordering off; a new order also sends both A-B markers
    // home, but not the knob.
    if (o == order_) {
        order_ = NoOrder;
    } else {
        order_ = o;
        start_ = kStartHome;
        end_ = kEndHome;
    }
    notify();
}

int MusicRules::togglePinned()
{
    pinned_ = !pinned_;
    notify();
    return pinned_ ? kPinnedTop : kUnpinnedTop;
}

QStringList MusicRules::handBack()
{
    f1_.stop();
    f2_.stop();
    QStringList out;
    // Empty entries are left out of the list handed back.
    for (const QString &s : std::as_const(items_))
        if (!s.isEmpty())
            out.append(s);
    return out;
}

void MusicRules::dragKnob(int x)
{
    // A knob pushed past its range by dragStart is not dragged until tick clamps it back.
    if (knob_ > kKnobMax)
        return;
    draggingKnob_ = true;
    int k = std::clamp(x, kKnobMin, kKnobMax);
    // A moved end marker keeps the knob at least 23 pixels to its left, e.g. end 200 allows at
    // most 177; the start check comes last, so it wins when the two conflict.
    if (endAway())
        k = std::min(k, end_ - kKnobToEnd);
    if (startAway())
        k = std::max(k, start_ + kMarkerWidth);
    knob_ = k;
    notify();
}

void MusicRules::releaseKnob()
{
    draggingKnob_ = false;
    f1_.stop();
    // The knob's pixel becomes a frame, and the echo follows one frame behind without reloading;
    // lastFrame_ = -1 keeps the seek from looking like a wrap.
    f1_.setFrame(frameOf(knob_, f1_.total()));
    f1_.play();
    f2_.stop();
    if (echo_)
        echoSync(1, false);
    lastFrame_ = -1;
    notify();
}

void MusicRules::dragStart(int x)
{
    start_ = std::clamp(x, kStartHome, kStartMax);
    // The knob stays 5 pixels right of the start marker: start 100 pushes a knob at 90 to 105.
    if (start_ + kMarkerWidth > knob_)
        knob_ = start_ + kMarkerWidth;
    notify();
}

void MusicRules::releaseStart()
{
    // With end 150 and the knob at 140, the knob is pulled back to 127 and the start marker goes
    // to 122.
    if (endAway() && knob_ > end_ - kKnobToEnd) {
        knob_ = end_ - kKnobToEnd;
        start_ = knob_ - kMarkerWidth;
    }
    notify();
}

void MusicRules::dragEnd(int x)
{
    // 270 is the end marker's home, meaning no end limit.
    end_ = std::clamp(x, kEndMin, kEndHome);
    if (endAway() && knob_ > end_ - kKnobToEnd)
        knob_ = end_ - kKnobToEnd;
    notify();
}

void MusicRules::releaseEnd()
{
    // A start marker that passed the knob carries the knob to start + 5 and the end marker to knob
    // + 23.
    if (start_ + kMarkerWidth > knob_) {
        knob_ = start_ + kMarkerWidth;
        end_ = knob_ + kKnobToEnd;
    }
    notify();
}

// Same seek as releaseKnob, with the echo resynced inline one frame behind; it does not notify,
// because tick, its caller, does.
void MusicRules::jumpToKnob()
{
    f1_.stop();
    f1_.setFrame(frameOf(knob_, f1_.total()));
    f1_.play();
    if (echo_) {
        f1_.stopPlay();
        f2_.setFrame(std::max(0, f1_.frame() - 1));
        f2_.play();
        f1_.play();
    }
    lastFrame_ = -1;
}

bool MusicRules::checkLoaded(int row)
{
    // Returns true when nothing is loaded or the movie opened; otherwise the row is marked and
    // skipped is told, but only once, and only when the row really holds the heard movie, so
    // repeated ticks on one failure report it a single time.
    if (f1_.movie().isEmpty() || f1_.loaded())
        return true;
    if (row >= 0 && row < items_.size() && items_[row] == f1_.movie() && !bad_.contains(row)) {
        bad_.insert(row);
        if (skipped)
            skipped(f1_.movie());
    }
    return false;
}

void MusicRules::startEntry(int row, int echoOffset)
{
    select(row);
    QString path = selectedText();
    // An out-of-range row clears the selection, and the heard movie is restarted instead.
    if (path.isEmpty())
        path = f1_.movie();
    f1_.stop();
    f1_.load(path);
    f1_.setFrame(0);
    f1_.play();
    if (echo_)
        echoSync(echoOffset);
    lastFrame_ = -1;
    checkLoaded(selected_);
}

int MusicRules::nextPlayable(int from) const
{
    // from = -1 starts the search at row 0.
    for (int row = from + 1; row < items_.size(); ++row)
        if (!bad_.contains(row))
            return row;
    return -1;
}

void MusicRules::endOfMovie()
{
    switch (order_) {
    case Sequential: {
        // At the end of the list the selection stays: the last movie repeats.
        const int next = nextPlayable(selected_);
        // With no selection, startEntry restarts the heard movie.
        startEntry(next >= 0 ? next : selected_, 2);
        break;
    }
    case Loop: startEntry(selected_, 2); break;
    case Random: {
        const QString playing = f1_.movie();
        f1_.stop();
        QList<int> others;
        // Entries with the playing path are never candidates, not even its duplicates at other
        // rows.
        for (int row = 0; row < items_.size(); ++row)
            if (items_[row] != playing && !bad_.contains(row))
                others.append(row);
        // No other movie to choose: the same one again.
        int row = selected_;
        if (!others.isEmpty()) {
            // Clamped below 1 so the index stays in range: r = 0.5 with 4 candidates picks index
            // 2; without a random source the first candidate is taken.
            const double r = std::clamp(random ? random() : 0.0, 0.0, 0.999999999);
            row = others[int(r * others.size())];
        }
        startEntry(row, 2);
        break;
    }
    case NoOrder: break;
    }
}

void MusicRules::tick()
{
    // 1. The play/pause look.
    showsPause_ = f1_.playing();

    // An entry that could not be opened is marked and passed over.
    const int total = f1_.total();
    // Under sequential or random order a failed entry is passed over; if that lands on the same
    // unopened movie, the player is stopped.
    if (!checkLoaded(selected_)) {
        if (order_ == Sequential || order_ == Random) {
            const QString before = f1_.movie();
            endOfMovie();
            if (f1_.movie() == before && !f1_.loaded())
                f1_.stop();
        }
    } else if (total > 0) {
        // 2. End of the movie. A movie that went back to its start from near
        // its end (a short movie looping) has ended as well.
        const int frame = f1_.frame();
        // With 200 frames, frame 199 (> 198) ends the movie, as does a drop from 180 (≥ 160) to 5;
        // lastFrame_ = -1 after a seek disables the wrap test.
        const bool wrapped = lastFrame_ >= 0 && frame < lastFrame_ && lastFrame_ >= total * 0.8 && total > 1;
        if (frame > total * 0.99 || wrapped)
            endOfMovie();
    }

    // 3. and 4. The A-B loop.
    if (startAway() && start_ + kMarkerWidth > knob_) {
        // A knob caught inside the start marker is moved just past it and the movie seeks there.
        knob_ = start_ + kMarkerWidth + 1;
        jumpToKnob();
    }
    if (endAway() && knob_ > end_ - kKnobToEnd) {
        // Reaching the end marker jumps back to just after the start marker, which makes the A-B
        // loop: with start 50 and end 150, a knob past 127 returns to 56.
        knob_ = start_ + kMarkerWidth + 1;
        jumpToKnob();
    }

    // 5.
    knob_ = std::clamp(knob_, kKnobMin, kKnobMax);

    // 6. Skip pause.
    if (skipPause_ && !userPaused_ && !f1_.playing()) {
        // Any stop the user did not ask for, such as a movie stopping itself, is undone, and the
        // echo player is restarted with it.
        f1_.play();
        if (echo_ && !f2_.playing())
            f2_.play();
    }

    // 7. The knob follows the movie unless it is held.
    if (!draggingKnob_ && f1_.total() > 0)
        knob_ = std::clamp(positionOf(f1_.frame(), f1_.total()), kKnobMin, kKnobMax);
    // Kept for the next tick's wrap test.
    lastFrame_ = f1_.frame();
    notify();
}

} // namespace orv
