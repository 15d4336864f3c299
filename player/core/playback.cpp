/*
 * Drives the main movie through MovieControl, and asks the window for list rows, messages, history
 * and random numbers through PlaybackHost, reading options and the playlist as it goes. Commands
 * such as playSelected, play, seek and stop change the movie and the position. trackingTick, run
 * every 50 ms, brings the position in line with the movie, moves on at the end, wraps the A-B loop
 * and applies skip pause and the background again. The strip is measured in twips: updateBars maps
 * position 0..rangeMax to a played bar 120..3453 wide, and the loop handles map back the other
 * way. fileLabel_ holds the shown path, so play can tell a new selection from the movie already
 * playing.
 */
#include "player/core/playback.h"

#include <cmath>

namespace orv {

Playback::Playback(MovieControl &movie, PlaybackHost &host, Options &options, Playlist &list)
    : movie_(movie), host_(host), opt_(options), list_(list)
{
}

QString Playback::qualityName() const
{
    // quality 1 gives low and 2 gives medium; any other value, 3 included, gives high.
    return quality == 1 ? QStringLiteral("low") : quality == 2 ? QStringLiteral("medium") : QStringLiteral("high");
}

void Playback::applyOpacityAndBackground()
{
    movie_.setProperty(6, QString::number(opt_.integer(Sets::FlashOpacity)));
    // Unless automatic background is ticked, the colour is packed as red*65536+green*256+blue; red
    // 255, green 128, blue 0 give 16744448.
    if (!opt_.ticked(Sets::BackAuto))
        movie_.setBackground(opt_.integer(Sets::BackRed) * 65536 + opt_.integer(Sets::BackGreen) * 256 + opt_.integer(Sets::BackBlue));
}

void Playback::clearLoop()
{
    startSet_ = endSet_ = false;
    handlesShown_ = false;
}

void Playback::showMovie(const QString &path)
{
    movie_.load(path);
    movie_.clearBackground();
    fileLabel_ = path;
    // A negative total is clamped to 0, and updateBars relies on that to leave the bars alone for
    // a movie without frames.
    rangeMax_ = std::max(0, movie_.total());
}

void Playback::startLoaded(const QString &path, int startFrame)
{
    movie_.stop();
    movie_.load(path);
    host_.addToHistory(path);
    movie_.clearBackground();
    fileLabel_ = path;
    rangeMax_ = std::max(0, movie_.total());
    movie_.setFrame(startFrame);
    movie_.setQuality(qualityName());
    movie_.play();
}

void Playback::playSelected()
{
    const int row = host_.listCurrentRow();
    if (row < 0 || row >= list_.paths.size())
        return;
    list_.current = row;
    const QString path = list_.currentPath();
    // Nothing happens when the row's entry is already the labelled movie, so choosing the playing
    // entry does not restart it.
    if (path.isEmpty() || path == fileLabel_)
        return;
    const QString lower = path.toLower();
    // Paths beginning htt or ftp, in any letter case, skip the existence test.
    if (!host_.fileExists(path) && !lower.startsWith(QLatin1String("htt")) && !lower.startsWith(QLatin1String("ftp"))) {
        host_.showError(ListMessages::notFound(path), ListMessages::kCannotPlay);
        return;
    }
    playEntry();
    movie_.focus();
    clearLoop();
    position_ = movie_.frame();
    applyOpacityAndBackground();
    // Both stretches go back to 100, in the fields and on properties 2 and 3, which are the ones
    // stretch changes.
    hScale = vScale = 100;
    movie_.setProperty(2, QStringLiteral("100"));
    movie_.setProperty(3, QStringLiteral("100"));
    updateBars();
}

void Playback::playEntry()
{
    const QString path = list_.currentPath();
    if (path.isEmpty())
        return;
    modes.echo = false;
    skipPause_ = true;
    // With SkipFirstFrames ticked the movie starts at frame 3 instead of 0.
    startLoaded(path, opt_.ticked(Sets::SkipFirstFrames) ? 3 : 0);
}

void Playback::advanceByPlayOrder()
{
    auto continueWith = [this](int index) {
        list_.current = index;
        host_.selectOnly(index);
        modes.echo = false;
        const QString path = list_.currentPath();
        movie_.load(path);
        movie_.clearBackground();
        fileLabel_ = path;
        rangeMax_ = std::max(0, movie_.total());
        // The next movie starts at 1% of its frames; for 500 frames that is frame 5.
        movie_.setFrame(int(movie_.total() * 0.01));
        movie_.play();
    };
    switch (playOrder) {
    case PlayOrder::Sequential: {
        if (list_.isEmpty())
            return;
        int next = list_.current + 1;
        // A current of -1, meaning no entry, starts from the first entry.
        if (list_.current < 0)
            next = 0;
        if (next >= list_.paths.size())
            next = list_.current; // the last entry starts again
        movie_.stop();
        continueWith(next);
        break;
    }
    case PlayOrder::Loop:
        // Loop replays the same movie from frame 0 without loading it again.
        movie_.setFrame(0);
        position_ = 0;
        movie_.play();
        break;
    case PlayOrder::Random: {
        if (list_.isEmpty())
            return;
        const QString playing = movie_.movie();
        movie_.stop();
        // drawRandom avoids the path just playing whenever another path exists.
        const int i = list_.drawRandom([this] { return host_.random(); }, playing);
        continueWith(i);
        break;
    }
    // Normal and any other order leave the movie stopped at its end.
    default:
        break;
    }
}

void Playback::play()
{
    // Unless PlayButtonNoOpen is ticked, a current entry that differs from the shown movie is
    // opened through playSelected instead of resuming.
    if (!opt_.ticked(Sets::PlayButtonNoOpen)) {
        const QString cur = list_.currentPath();
        if (!cur.isEmpty() && cur != fileLabel_) {
            playSelected();
            return;
        }
    }
    modes.echo = false;
    skipPause_ = true;
    if (host_.listVisible()) {
        const int row = host_.listCurrentRow();
        // With the list visible, a valid selected row becomes the current entry and its path the
        // label, without loading the movie.
        if (row >= 0 && row < list_.paths.size()) {
            list_.current = row;
            fileLabel_ = list_.currentPath();
            movie_.clearBackground();
        }
        movie_.play();
    } else {
        if (!list_.currentPath().isEmpty())
            fileLabel_ = list_.currentPath();
        movie_.play();
    }
    rangeMax_ = std::max(0, movie_.total());
    movie_.setQuality(qualityName());
    movie_.play();
    applyOpacityAndBackground();
}

void Playback::pause()
{
    modes.echo = false;
    movie_.stopPlay();
    skipPause_ = false;
}

void Playback::playPause()
{
    if (!movie_.playing()) {
        play();
    } else if (opt_.ticked(Sets::PlayButtonNoOpen)) {
        pause();
    } else {
        const QString cur = list_.currentPath();
        if (!cur.isEmpty() && cur != fileLabel_)
            play();
        else
            pause();
    }
    // The label is then taken from the control, so it names what the control has loaded.
    fileLabel_ = movie_.movie();
}

void Playback::stop()
{
    modes.echo = false;
    stopFastPlay(false);
    skipPause_ = false;
    if (endSet_)
        setLoopEnd(); // pressing the end marker again clears the loop
    movie_.stopPlay();
    movie_.setFrame(0);
    position_ = 0;
    host_.layout();
    pause();
    updateBars();
}

void Playback::jumpBy(int delta)
{
    modes.echo = false;
    // The jump stops at frame 0 but not at the end. The movie plays afterwards, so fastBackward
    // from frame 30 lands on 0 and plays.
    movie_.setFrame(std::max(0, movie_.frame() + delta));
    play();
}

void Playback::seek(int pos)
{
    const bool wasPaused = !movie_.playing();
    const QString path = movie_.movie();
    // Without a loaded movie the position is forced to 0.
    if (path.isEmpty())
        pos = 0;
    if (path.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
        position_ = 0; // web movies cannot be sought
        return;
    }
    // Example: with rangeMax 400, seek(520) clamps to 400 and seek(-3) to 0.
    position_ = std::clamp(pos, 0, std::max(0, rangeMax_));
    if (opt_.ticked(Sets::SkipPause))
        skipPause_ = true;
    // While a loop end is set, the bars stay on the loop marks.
    if (!endSet_)
        updateBars();
    movie_.setFrame(position_);
    sample();
    movie_.play();
    // A movie that was paused is paused again after the play, so seeking keeps it paused.
    if (wasPaused)
        pause();
    movie_.focus();
}

void Playback::updateBars()
{
    if (rangeMax_ <= 0)
        return; // a movie without frames leaves the bars as they are
    // With rangeMax 400 and position 200, the played width is int(1666.5 + 120) = 1786.
    playedWidth_ = int(3333.0 * position_ / rangeMax_ + 120);
    // The remainder bar starts 119 after the played bar ends: 1560 + 1786 + 119 = 3465.
    remainderLeft_ = kStripLeft + playedWidth_ + 119;
    // Until A is set, the start marker follows the position and sits 15 past the played bar's end.
    if (!startSet_)
        startMarkerLeft_ = kStripLeft + playedWidth_ - 135 + 150;
}

void Playback::setLoopStart()
{
    modes.echo = false;
    stopFastPlay(false);
    // A second press clears both marks. Either way, A takes the current position.
    if (startSet_) {
        handlesShown_ = false;
        startSet_ = endSet_ = false;
    } else {
        startSet_ = true;
    }
    a_ = position_;
}

void Playback::setLoopEnd()
{
    stopFastPlay(false);
    remainderLeft_ = kStripLeft + playedWidth_ + 119;
    endHandleLeft_ = remainderLeft_ + 135;
    startHandleLeft_ = startMarkerLeft_;
    // A start marker right of the remainder bar means the position is before A, and the press is
    // ignored.
    if (startMarkerLeft_ > remainderLeft())
        return;
    // If A is not set yet, the press sets A instead.
    if (!startSet_) {
        setLoopStart();
        return;
    }
    if (endSet_) {
        startSet_ = endSet_ = false;
        handlesShown_ = false;
        return;
    }
    endSet_ = true;
    b_ = position_;
    // Setting B redraws the played bar to end at the start marker and sends playback back to A.
    playedWidth_ = startMarkerLeft_ - kStripLeft + 135 - 160;
    position_ = a_;
    movie_.setFrame(a_);
    sample();
    movie_.play();
    handlesShown_ = true;
}

void Playback::dragStartHandle(int left)
{
    // 1680 is kStripLeft + 120, the played width at frame 0, so A never drops below 0.
    left = std::max(left, 1680);
    startHandleLeft_ = left;
    playedWidth_ = left - kStripLeft;
    startMarkerLeft_ = left;
    // This reverses updateBars. A handle at 3346 with rangeMax 400 gives (1786 - 120) * 400 / 3333
    // ≈ 199.9, rounded to 200.
    a_ = int(std::nearbyint((playedWidth_ - 120.0) * rangeMax_ / 3333.0));
}

void Playback::dragEndHandle(int left)
{
    left = std::max(left, 1800);
    endHandleLeft_ = left;
    const int remLeft = left - 135;
    remainderLeft_ = remLeft;
    // The end handle sits 135 right of the remainder bar. B scales that bar's left, less 1799
    // (kStripLeft + 120 + 119), by rangeMax/3333.
    b_ = int(std::nearbyint((remLeft - 1799.0) * rangeMax_ / 3333.0));
}

void Playback::releaseStartHandle()
{
    // Pushed back to 100 left of the remainder bar if it went further.
    if (startHandleLeft_ > remainderLeft() - 100)
        dragStartHandle(remainderLeft() - 100);
}

void Playback::releaseEndHandle()
{
    // The end handle is kept at least 220 right of the start marker and no further than 5200.
    int left = std::max(endHandleLeft_, startMarkerLeft_ + 220);
    left = std::min(left, 5200);
    dragEndHandle(left);
}

void Playback::stretch(int dx, int dy)
{
    hScale = std::clamp(hScale + dx, 0, 200);
    vScale = std::clamp(vScale + dy, 0, 200);
    if (dx)
        movie_.setProperty(2, QString::number(hScale));
    if (dy)
        movie_.setProperty(3, QString::number(vScale));
}

QRect magnifierRect(QPoint press, QPoint now, QSize box, QSize movie, int knobLeft, int trackWidth, int knobWidth)
{
    // k grows with the knob: knobLeft 350 on the default 1095 track with a 120 knob gives 365/325
    // ≈ 1.12. sx and sy are integer ratios of movie size to box size, and 0 for an empty box.
    const double k = (knobLeft + 15) / ((trackWidth - knobWidth) / 3.0);
    const int sx = box.width() > 0 ? movie.width() / box.width() : 0;
    const int sy = box.height() > 0 ? movie.height() / box.height() : 0;
    int left = int(std::nearbyint(press.x() * sx * k)), right = int(std::nearbyint(now.x() * sx * k));
    int top = int(std::nearbyint(press.y() * sy * k)), bottom = int(std::nearbyint(now.y() * sy * k));
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QString magnifierRatioText(int knobLeft, int trackWidth, int knobWidth)
{
    // Example: the knob at 350 gives int(990/365*60) = 162, shown as 162%.
    return QString::number(int((trackWidth - knobWidth + 15) / double(knobLeft + 15) * 60)) + QLatin1Char('%');
}

void Playback::startFastPlay()
{
    modes.fastPlay = true;
    pause();
}

void Playback::stopFastPlay(bool andPlay)
{
    if (!modes.fastPlay)
        return;
    modes.fastPlay = false;
    if (andPlay)
        play();
}

void Playback::fastPlayTick()
{
    if (!modes.fastPlay)
        return;
    // Fast play advances two frames a tick. Reaching rangeMax ends it and resumes normal play.
    position_ += 2;
    if (position_ >= rangeMax_) {
        position_ = rangeMax_;
        movie_.setFrame(position_);
        stopFastPlay(true);
        return;
    }
    movie_.setFrame(position_);
    sample();
    updateBars();
}

void Playback::sample()
{
    const int f = movie_.frame();
    if (f < 0)
        return;
    // rate_ is the frame change between two samples, and secondTick samples once a second. It
    // keeps its last value when the frame has not moved.
    if (lastSample_ >= 0 && f != lastSample_)
        rate_ = std::abs(f - lastSample_) & 0xFFFF;
    lastSample_ = f;
}

void Playback::secondTick()
{
    sample();
}

QString Playback::timeText() const
{
    const int total = movie_.total();
    const int cur = movie_.frame();
    // Any TimeDisplay other than "1" shows frames as current/total.
    if (opt_.text(Sets::TimeDisplay) != QLatin1String("1"))
        return QStringLiteral("%1/%2").arg(cur).arg(total);
    if (rate_ == 0)
        return QStringLiteral("00:00/00:00");
    // Example: 1800 frames at a rate of 12 give t = 150, shown as 02:30.
    const int t = total / rate_, c = cur / rate_;
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(c / 60) + QLatin1Char(':') + two(c % 60) + QLatin1Char('/') + two(t / 60) + QLatin1Char(':') + two(t % 60);
}

QString Playback::percentText() const
{
    const int total = movie_.total();
    if (total <= 0)
        return {};
    // The percent is truncated: frame 199 of 400 shows [49%].
    return QStringLiteral("[%1%]").arg(int(double(movie_.frame()) / total * 100));
}

void Playback::trackingTick()
{
    showsPause_ = movie_.playing();
    if (opt_.ticked(Sets::BackAuto))
        movie_.clearBackground();
    const QString path = movie_.movie();
    if (!path.isEmpty())
        fileLabel_ = path;
    if (!endSet_)
        handlesShown_ = false;
    const int total = movie_.total();
    // End of the movie.
    if (total > 0 && movie_.frame() > total * 0.99) {
        stopFastPlay(false);
        // Moving on may load another movie, so the loop is cleared after it.
        advanceByPlayOrder();
        clearLoop();
    }
    // The A-B loop.
    if (endSet_ && (position_ < a_ || position_ >= b_)) {
        position_ = a_;
        movie_.setFrame(a_);
        movie_.play();
    }
    // The position follows the movie only in normal play. During fast play or filters it is left
    // as it was set.
    if (movie_.playing() && !modes.fastPlay && !modes.filters)
        position_ = movie_.frame();
    rangeMax_ = std::max(0, movie_.total());
    if (!endSet_)
        updateBars();
    if (!movie_.playing() && modes.echo)
        modes.echo = false;
    // Drawing mode pauses the movie on every tick that finds it playing.
    if (movie_.playing() && modes.drawing)
        pause();
    // Skip pause: a movie that stopped by itself runs on.
    if (opt_.ticked(Sets::SkipPause) && !movie_.playing() && skipPause_ && !modes.filters)
        movie_.play();
    if (!opt_.ticked(Sets::BackAuto))
        movie_.setBackground(opt_.integer(Sets::BackRed) * 65536 + opt_.integer(Sets::BackGreen) * 256 + opt_.integer(Sets::BackBlue));
    showsPause_ = movie_.playing();
    if (onTick)
        onTick();
}

} // namespace orv
