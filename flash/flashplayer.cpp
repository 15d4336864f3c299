/*
 * Loads a movie from a local path, a file: URL or an http, https or ftp address, then runs it in a
 * flash::Player driven by a timer. The player's audio mixer feeds the default audio output through
 * FlashAudio, and each frame is painted by a StagePainter into an offscreen image. Mouse positions
 * are mapped into twips through the same view transform used for painting. The path is setMovie,
 * then a download or file read, then load, which builds the Player and audio and calls Play. After
 * every tick, frame jump or input event, afterTick drains the player's URL and trace queues,
 * repaints and emits frameChanged.
 */
#include "flash/flashplayer.h"

#include "flash/audio.h"
#include "flash/player.h"
#include "flash/stagepainter.h"
#include "platform/winkeys.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMenu>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QUrl>
#include <cmath>

namespace orv {

// Pulls mixed PCM from the engine into an audio sink; without an output
// device nothing is created and the movie plays silently.
class FlashAudio : public QIODevice {
public:
    // Returns early, leaving sink_ null, when there is no default output or it cannot take 16-bit
    // stereo at the mixer's rate; setVolume and setPaused then do nothing and the movie plays
    // silently. The device is opened before the sink starts so the sink can read from it.
    explicit FlashAudio(flash::AudioMixer &mixer) : mixer_(mixer)
    {
        const QAudioDevice dev = QMediaDevices::defaultAudioOutput();
        if (dev.isNull())
            return;
        QAudioFormat fmt;
        fmt.setSampleRate(flash::AudioMixer::kRate);
        fmt.setChannelCount(2);
        fmt.setSampleFormat(QAudioFormat::Int16);
        if (!dev.isFormatSupported(fmt))
            return;
        open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(dev, fmt);
        // kRate frames a second at 4 bytes a frame (two 16-bit channels) makes kRate * 4 one
        // second of bytes, and dividing by 8 gives the eighth.
        sink_->setBufferSize(flash::AudioMixer::kRate * 4 / 8); // an eighth of a second
        sink_->start(this);
    }
    ~FlashAudio() override
    {
        if (sink_)
            sink_->stop();
    }
    void setVolume(double v)
    {
        if (sink_)
            sink_->setVolume(v);
    }
    void setPaused(bool p)
    {
        if (!sink_)
            return;
        if (p)
            sink_->suspend();
        else
            sink_->resume();
    }
    // Always reports 4096 bytes more than are buffered, so the sink never sees the stream as dry;
    // the mixer produces samples on every read.
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    // Reads whole frames only, capped at 8192: a maxlen of 10000 gives 2500 frames and returns
    // 10000 bytes, and 40000 gives 8192 frames and returns 32768 bytes. Fewer than 4 trailing
    // bytes are left for the next read.
    qint64 readData(char *data, qint64 maxlen) override
    {
        const int frames = int(std::min<qint64>(maxlen / 4, 8192));
        mixer_.read(reinterpret_cast<int16_t *>(data), frames);
        return qint64(frames) * 4;
    }
    // The device is opened read-only, so writes are refused.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    flash::AudioMixer &mixer_;
    std::unique_ptr<QAudioSink> sink_;
};

// Mouse tracking delivers moves with no button held, which the button-hover cursor needs.
// WA_OpaquePaintEvent holds because paintEvent covers the whole rect. The default URL handler
// passes addresses to the desktop.
FlashPlayer::FlashPlayer(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    clock_.setTimerType(Qt::PreciseTimer);
    connect(&clock_, &QTimer::timeout, this, &FlashPlayer::onClock);
    urlHandler_ = [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); };
}

// FlashAudio holds a reference to the player's mixer. Resetting it here stops the sink pulling
// before player_ is destroyed, whatever order the members are declared in.
FlashPlayer::~FlashPlayer()
{
    audio_.reset();
    if (reply_)
        reply_->abort();
}

namespace {
// One keeper shared by every player. It is called with the final URL and the bytes of each
// successful download, before they are parsed.
std::function<void(const QUrl &, const QByteArray &)> &downloadKeeper()
{
    static std::function<void(const QUrl &, const QByteArray &)> keeper;
    return keeper;
}
} // namespace

// Shared by every player and read afresh for each request, so changes apply to the next download.
FlashPlayer::DownloadLimits &FlashPlayer::downloadLimits()
{
    static DownloadLimits limits;
    return limits;
}

void FlashPlayer::setDownloadKeeper(std::function<void(const QUrl &, const QByteArray &)> keeper)
{
    downloadKeeper() = std::move(keeper);
}

// Tears down the previous movie first. The reply is aborted and cleared so its finished handler
// ignores it, and audio is reset before the player for the same reason as in the destructor. The
// scheme test is case-insensitive and ignores surrounding spaces.
void FlashPlayer::setMovie(const QString &pathOrUrl)
{
    movie_ = pathOrUrl;
    if (reply_) {
        reply_->abort();
        reply_ = nullptr;
    }
    audio_.reset();
    player_.reset();
    loaded_.reset();
    clock_.stop();
    running_ = false;
    zoomRect_ = QRectF();
    const QString lower = pathOrUrl.trimmed().toLower();
    if (lower.startsWith(QLatin1String("http:")) || lower.startsWith(QLatin1String("https:")) || lower.startsWith(QLatin1String("ftp:"))) {
        // The stage stays empty until the download is done.
        if (!net_)
            net_ = new QNetworkAccessManager(this);
        const QString address = pathOrUrl.trimmed();
        QNetworkRequest req{QUrl(address)};
        // Redirects stay on http(s) and never go from https to http; a
        // server that sends nothing for a while ends the download.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        req.setMaximumRedirectsAllowed(8);
        req.setTransferTimeout(downloadLimits().timeoutMs);
        reply_ = net_->get(req);
        QNetworkReply *r = reply_;
        // An abort for size ends as OperationCanceledError, the same as other aborts, so this
        // shared flag is what lets the finished handler tell the two apart.
        auto tooLarge = std::make_shared<bool>(false);
        connect(r, &QNetworkReply::downloadProgress, this, [this, r, tooLarge](qint64 got, qint64 total) {
            // Both the bytes received and the announced total are checked. An unknown total is
            // reported as -1, so it never trips the limit.
            if (got > downloadLimits().maxBytes || total > downloadLimits().maxBytes) {
                *tooLarge = true;
                r->abort(); // no movie is that large
                return;
            }
            if (reply_ == r)
                emit downloadProgress(got, total);
        });
        // Every reply is freed here, including superseded ones. A reply that setMovie replaced no
        // longer equals reply_, so nothing is emitted for it.
        connect(r, &QNetworkReply::finished, this, [this, r, address, tooLarge] {
            r->deleteLater();
            if (reply_ != r)
                return;
            reply_ = nullptr;
            const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // A status of 0 is accepted because non-HTTP transfers such as ftp carry no status
            // code, and an absent attribute converts to 0.
            if (r->error() == QNetworkReply::NoError && (status == 0 || status / 100 == 2)) {
                const QByteArray bytes = r->readAll();
                if (downloadKeeper())
                    downloadKeeper()(r->url(), bytes);
                load(bytes);
                return;
            }
            QString reason;
            // The size flag is checked first because that abort also reports as cancelled.
            if (*tooLarge)
                reason = QStringLiteral("文件太大");
            else if (r->error() == QNetworkReply::OperationCanceledError || r->error() == QNetworkReply::TimeoutError)
                reason = QStringLiteral("连接超时");
            else if (status)
                reason = QStringLiteral("服务器返回 %1").arg(status);
            else
                reason = r->errorString();
            emit downloadFailed(address, reason);
            emit movieLoaded(false);
        });
        update();
        return;
    }
    if (pathOrUrl.isEmpty()) {
        update();
        return;
    }
    // Only file: URLs are converted; any other text is opened as a path.
    QString path = pathOrUrl;
    if (lower.startsWith(QLatin1String("file:")))
        path = QUrl(pathOrUrl).toLocalFile();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        update();
        emit movieLoaded(false);
        return;
    }
    load(f.readAll(), path);
}

// On a parse failure player_ stays null, so paintEvent shows only the background. The folder and
// url are set before the Player is built, so first-frame scripts see them. A fresh StagePainter is
// made on the next paint, and afterTick runs before Play so the opening frame is shown and its
// queues drained.
void FlashPlayer::load(const QByteArray &bytes, const QString &path)
{
    QString error;
    loaded_ = flash::Movie::load(bytes, &error);
    if (!loaded_) {
        update();
        emit movieLoaded(false);
        return;
    }
    // Its scripts may load the files beside it, from the first frame on.
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        loaded_->folder = info.absolutePath();
        loaded_->url = QUrl::fromLocalFile(info.absoluteFilePath()).toString();
    }
    player_ = std::make_unique<flash::Player>(loaded_);
    stagePainter_.reset();
    audio_ = std::make_unique<FlashAudio>(player_->audio());
    audio_->setVolume(muted_ ? 0.0 : volume_ / 100.0);
    afterTick();
    Play();
    emit movieLoaded(true);
}

int FlashPlayer::FrameNum() const
{
    return player_ ? player_->currentFrame() : 0;
}

// Keeps the current playing state. For a 5-frame movie, frame 10 becomes 4 and -1 becomes 0; a
// movie with no frames always goes to 0.
void FlashPlayer::setFrameNum(int frame)
{
    if (!player_)
        return;
    const bool wasPlaying = player_->isPlaying();
    player_->gotoFrame(std::clamp(frame, 0, std::max(0, player_->totalFrames() - 1)), wasPlaying);
    afterTick();
}

int FlashPlayer::TotalFrames() const
{
    return player_ ? player_->totalFrames() : 0;
}

// True only while both this widget's clock runs and the player itself is playing.
bool FlashPlayer::IsPlaying() const
{
    return player_ && running_ && player_->isPlaying();
}

// Restarting elapsed_ and framesDone_ counts frames from now. The timer fires at half a frame
// period so no frame is late by a whole period: at 24 fps that is floor(1000 / 24 / 2) = 20 ms,
// and any rate above 500 fps uses the 1 ms floor. A rate that is not positive is treated as 12.
void FlashPlayer::Play()
{
    if (!player_)
        return;
    player_->play();
    running_ = true;
    elapsed_.restart();
    framesDone_ = 0;
    const double rate = loaded_->header.frameRate > 0 ? loaded_->header.frameRate : 12.0;
    clock_.start(std::max(1, int(std::floor(1000.0 / rate / 2))));
    if (audio_)
        audio_->setPaused(false);
}

// Unlike StopPlay, this also stops every sound the mixer is playing.
void FlashPlayer::Stop()
{
    StopPlay();
    if (player_)
        player_->audio().stopAll();
}

void FlashPlayer::StopPlay()
{
    if (player_)
        player_->stop();
    running_ = false;
    clock_.stop();
    if (audio_)
        audio_->setPaused(true);
}

void FlashPlayer::step()
{
    if (!player_)
        return;
    player_->tick();
    afterTick();
}

// due is the number of frames the elapsed time calls for: at 24 fps after 1.5 s, due is 36. At
// most 4 ticks run per timeout.
void FlashPlayer::onClock()
{
    if (!player_ || !running_)
        return;
    // Frames follow a steady clock, so playback never drifts.
    const double rate = loaded_->header.frameRate > 0 ? loaded_->header.frameRate : 12.0;
    const qint64 due = qint64(elapsed_.nsecsElapsed() * rate / 1e9);
    int n = 0;
    while (framesDone_ < due && n < 4) {
        ++framesDone_;
        ++n;
        // Checked before ticking, so without looping a movie on its last frame stops there instead
        // of wrapping to the first.
        if (!loop_ && player_->currentFrame() + 1 >= player_->totalFrames()) {
            StopPlay();
            break;
        }
        player_->tick();
    }
    if (framesDone_ < due)
        framesDone_ = due; // too slow: skip rather than fall further behind
    if (n)
        afterTick();
}

void FlashPlayer::afterTick()
{
    if (!player_)
        return;
    // A movie opens web pages and mail only when the user clicked or typed,
    // never by itself, and nothing on this machine.
    player_->takeUrls();
    // URLs from takeUrls are dropped unopened. Of the user-triggered ones, only valid http, https
    // and mailto addresses reach the handler; traces are discarded too.
    for (const QString &url : player_->takeUserUrls()) {
        const QUrl u(url.trimmed());
        const QString scheme = u.scheme().toLower();
        if (urlHandler_ && u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")))
            urlHandler_(u.toString());
    }
    player_->takeTraces();
    // A movie that stopped by itself reads as not playing, but its clock
    // runs on: its clips, frame handlers and buttons keep working, and a
    // script or a click may start it again.
    update();
    emit frameChanged(player_->currentFrame());
}

// Scales the current view about its centre: 50 halves its width and height (zooming in), 200
// doubles them, and 0 or less shows the whole stage. On an 11000 by 8000 twip stage, Zoom(50)
// gives 5500 by 4000 about the same centre. Results under 20 twips or over 1000 stage widths keep
// the current view.
void FlashPlayer::Zoom(int percent)
{
    if (!loaded_)
        return;
    const QRectF stage = loaded_->frameRect();
    if (percent <= 0) {
        zoomRect_ = QRectF();
    } else {
        const QRectF cur = zoomRect_.isEmpty() ? stage : zoomRect_;
        const double f = percent / 100.0;
        const QPointF c = cur.center();
        zoomRect_ = QRectF(c.x() - cur.width() * f / 2, c.y() - cur.height() * f / 2, cur.width() * f, cur.height() * f);
        if (zoomRect_.width() < 20 || zoomRect_.height() < 20 || zoomRect_.width() > stage.width() * 1000)
            zoomRect_ = cur;
    }
    update();
}

void FlashPlayer::SetZoomRect(int left, int top, int right, int bottom)
{
    // Normalising accepts corners given in either order; a rect with no area shows the whole
    // stage.
    const QRectF r = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
    zoomRect_ = r.width() > 0 && r.height() > 0 ? r : QRectF();
    update();
}

void FlashPlayer::setScaleMode(int mode)
{
    // Clamped to the four modes that fitStage is given.
    scaleMode_ = std::clamp(mode, 0, 3);
    update();
}

// Returns the override if set, else the movie's colour packed as 0xRRGGBB (red 255, green 128,
// blue 0 gives 16744448), else -1 when there is no movie.
int FlashPlayer::BackgroundColor() const
{
    if (bgOverride_ >= 0)
        return bgOverride_;
    if (!loaded_)
        return -1;
    const QColor c = loaded_->background;
    return c.red() * 65536 + c.green() * 256 + c.blue();
}

void FlashPlayer::setBackgroundColor(int rgb)
{
    bgOverride_ = rgb < 0 ? -1 : (rgb & 0xFFFFFF);
    update();
}

// The text is always stored. Hex with an optional '#' sets the override ("#FF8000" gives
// 0xFF8000), empty text clears it, and text that does not parse leaves the previous override in
// place.
void FlashPlayer::setBGColor(const QString &text)
{
    bgColorText_ = text;
    QString t = text.trimmed();
    if (t.isEmpty()) {
        bgOverride_ = -1;
    } else {
        if (t.startsWith(QLatin1Char('#')))
            t.remove(0, 1);
        bool ok = false;
        const int v = t.toInt(&ok, 16);
        if (ok)
            bgOverride_ = v & 0xFFFFFF;
    }
    update();
}

// Only the six listed names are accepted, in any case; other text is ignored. paintEvent maps
// every accepted name other than low and medium to High.
void FlashPlayer::setQuality2(const QString &q)
{
    const QString l = q.trimmed().toLower();
    if (l == QLatin1String("low") || l == QLatin1String("medium") || l == QLatin1String("high")
        || l == QLatin1String("autolow") || l == QLatin1String("autohigh") || l == QLatin1String("best"))
        quality_ = l;
    update();
}

// The target is resolved relative to the root, and an unresolved target is ignored. Text that
// parses as a number is passed as a number, otherwise as a string.
void FlashPlayer::TSetProperty(const QString &target, int property, const QString &value)
{
    if (!player_)
        return;
    flash::DisplayObject *o = player_->resolveTarget(target, &player_->root());
    if (!o)
        return;
    bool ok = false;
    const double v = value.trimmed().toDouble(&ok);
    player_->setProperty(o, property, ok ? flash::avm1::Value(v) : flash::avm1::Value(value));
    update();
}

QString FlashPlayer::TGetProperty(const QString &target, int property) const
{
    if (!player_)
        return {};
    flash::DisplayObject *o = player_->resolveTarget(target, &player_->root());
    if (!o)
        return {};
    return player_->interpreter().toString(player_->getProperty(o, property));
}

void FlashPlayer::setTwipsGeometry(int left, int top, int width, int height)
{
    // 15 twips to the pixel, rounded: 1500 twips gives 100 px and 1507 also gives 100, so
    // twipsGeometry returns 1500. Negative sizes become 0.
    auto px = [](int twips) { return int(std::nearbyint(twips / 15.0)); };
    setGeometry(px(left), px(top), std::max(0, px(width)), std::max(0, px(height)));
}

QRect FlashPlayer::twipsGeometry() const
{
    return QRect(x() * 15, y() * 15, width() * 15, height() * 15);
}

// Muting sends 0 to the sink but keeps volume_, so unmuting restores the level; setMuted reapplies
// through here.
void FlashPlayer::setVolume(int percent)
{
    volume_ = std::clamp(percent, 0, 100);
    if (audio_)
        audio_->setVolume(muted_ ? 0.0 : volume_ / 100.0);
}

void FlashPlayer::setMuted(bool muted)
{
    muted_ = muted;
    setVolume(volume_);
}

// Maps the zoom rect, or the whole frame when none is set, into the widget. With no area on either
// side it returns the identity, which toTwips inverts without trouble.
QTransform FlashPlayer::viewTransform() const
{
    if (!loaded_)
        return {};
    const QRectF src = zoomRect_.isEmpty() ? loaded_->frameRect() : zoomRect_;
    if (src.width() <= 0 || src.height() <= 0 || width() <= 0 || height() <= 0)
        return {};
    return flash::fitStage(src, QSizeF(size()), scaleMode_);
}

QPointF FlashPlayer::toTwips(QPointF pos) const
{
    bool ok = false;
    const QTransform inv = viewTransform().inverted(&ok);
    // A transform that cannot be inverted maps every point to (0, 0).
    return ok ? inv.map(pos) : QPointF();
}

void FlashPlayer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int bg = BackgroundColor();
    const QColor bgColor = bg >= 0 ? QColor((bg >> 16) & 0xFF, (bg >> 8) & 0xFF, bg & 0xFF) : QColor(Qt::white);
    // With no movie, only the background is drawn: the override or the default white.
    if (!player_) {
        p.fillRect(rect(), bgColor);
        return;
    }
    const flash::Quality q = quality_ == QLatin1String("low")      ? flash::Quality::Low
                           : quality_ == QLatin1String("medium")   ? flash::Quality::Medium
                                                                   : flash::Quality::High;
    // Drawn into a picture of our own first: the engine's fast ways of
    // drawing need a 32-bit picture at device pixels, which the window's
    // painter is not.
    const qreal dpr = devicePixelRatioF();
    // A 100 by 50 widget at a ratio of 2 gives a 200 by 100 image. The view transform is scaled by
    // the same ratio, and the image is drawn back into the logical rect.
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (pixels.isEmpty())
        return;
    // Reallocated only when the size changes, so the same image is reused from frame to frame.
    if (frame_.size() != pixels)
        frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    if (!stagePainter_)
        stagePainter_ = std::make_unique<flash::StagePainter>();
    stagePainter_->paint(*player_, frame_, viewTransform() * QTransform::fromScale(dpr, dpr), q, bgColor);
    p.drawImage(QRectF(rect()), frame_);
    emit framePainted();
}

QImage FlashPlayer::grabStage()
{
    return grab().toImage();
}

void FlashPlayer::mouseMoveEvent(QMouseEvent *e)
{
    if (!player_)
        return;
    player_->mouseMove(toTwips(e->position()));
    // The hand cursor shows while the pointer is over a button in the movie.
    setCursor(player_->overButton() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    afterTick();
}

void FlashPlayer::mousePressEvent(QMouseEvent *e)
{
    // Only the left button reaches the movie; other buttons go to QWidget's default handling.
    if (!player_ || e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    player_->mouseDown(toTwips(e->position()));
    afterTick();
}

void FlashPlayer::mouseReleaseEvent(QMouseEvent *e)
{
    if (!player_ || e->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    player_->mouseUp(toTwips(e->position()));
    afterTick();
}

void FlashPlayer::keyPressEvent(QKeyEvent *e)
{
    if (!player_) {
        QWidget::keyPressEvent(e);
        return;
    }
    const QString t = e->text();
    // Passes the key's Windows code and the first UTF-16 unit of its text, or 0 for keys that type
    // nothing.
    player_->keyDown(windowsKeyCode(e->key(), e->modifiers()), t.isEmpty() ? 0 : t.at(0).unicode());
    afterTick();
}

void FlashPlayer::keyReleaseEvent(QKeyEvent *e)
{
    if (!player_) {
        QWidget::keyReleaseEvent(e);
        return;
    }
    // Held keys repeat as presses; their releases in between are not real.
    if (!e->isAutoRepeat())
        player_->keyUp(windowsKeyCode(e->key(), e->modifiers()));
    afterTick();
}

void FlashPlayer::focusOutEvent(QFocusEvent *e)
{
    // Keys held when the focus leaves are released for the movie.
    if (player_)
        player_->releaseKeys();
    QWidget::focusOutEvent(e);
}

void FlashPlayer::contextMenuEvent(QContextMenuEvent *e)
{
    // With no menu_ the event is ignored so a parent widget can handle it.
    if (!menu_) {
        e->ignore();
        return;
    }
    showContextMenu(e->globalPos());
}

// The menu runs modally until closed. Zoom in and out call Zoom(50) and Zoom(200); the play entry
// toggles between Play and StopPlay. Rewind jumps to frame 0 and then stops, while step forward
// and back stop first and rely on setFrameNum's clamp at either end.
void FlashPlayer::showContextMenu(const QPoint &globalPos)
{
    QMenu m(this);
    const bool have = player_ != nullptr;
    m.addAction(QStringLiteral("放大"), this, [this] { Zoom(50); })->setEnabled(have);
    m.addAction(QStringLiteral("缩小"), this, [this] { Zoom(200); })->setEnabled(have);
    m.addAction(QStringLiteral("全部显示"), this, [this] { Zoom(0); })->setEnabled(have);
    m.addSeparator();
    QMenu *quality = m.addMenu(QStringLiteral("品质"));
    for (const QString &q : {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high")}) {
        QAction *a = quality->addAction(q == QLatin1String("low") ? QStringLiteral("低") : q == QLatin1String("medium") ? QStringLiteral("中") : QStringLiteral("高"),
                                        this, [this, q] { setQuality2(q); });
        a->setCheckable(true);
        a->setChecked(quality_ == q);
    }
    m.addSeparator();
    QAction *play = m.addAction(QStringLiteral("播放"), this, [this] { IsPlaying() ? StopPlay() : Play(); });
    play->setCheckable(true);
    play->setChecked(IsPlaying());
    play->setEnabled(have);
    QAction *loop = m.addAction(QStringLiteral("循环"), this, [this] { loop_ = !loop_; });
    loop->setCheckable(true);
    loop->setChecked(loop_);
    m.addSeparator();
    m.addAction(QStringLiteral("倒带"), this, [this] { setFrameNum(0); StopPlay(); })->setEnabled(have);
    m.addAction(QStringLiteral("前进"), this, [this] { StopPlay(); setFrameNum(FrameNum() + 1); })->setEnabled(have);
    m.addAction(QStringLiteral("后退"), this, [this] { StopPlay(); setFrameNum(FrameNum() - 1); })->setEnabled(have);
    m.exec(globalPos);
}

} // namespace orv
