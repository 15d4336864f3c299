#pragma once
// The Flash player control: a widget over the engine offering the
// operations the player shell drives (movie, frames, play state, zoom,
// scale mode, colours, quality, context menu and property access).
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace orv::flash {
class Player;
class StagePainter;
class Movie;
} // namespace orv::flash

namespace orv {

class FlashAudio;

class FlashPlayer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Movie READ Movie WRITE setMovie)
    Q_PROPERTY(int FrameNum READ FrameNum WRITE setFrameNum)
    Q_PROPERTY(int TotalFrames READ TotalFrames)
    Q_PROPERTY(bool Playing READ Playing)
    Q_PROPERTY(int ScaleMode READ ScaleMode WRITE setScaleMode)
    Q_PROPERTY(int BackgroundColor READ BackgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QString BGColor READ BGColor WRITE setBGColor)
    Q_PROPERTY(QString Quality2 READ Quality2 WRITE setQuality2)
    Q_PROPERTY(bool Menu READ Menu WRITE setMenu)
public:
    explicit FlashPlayer(QWidget *parent = nullptr);
    ~FlashPlayer() override;

    // Loads a local path or an http/https/ftp address; "" unloads.
    // Movies from addresses: at most maxBytes, and no more than timeoutMs
    // without data.
    struct DownloadLimits {
        qint64 maxBytes = qint64(64) << 20;
        int timeoutMs = 30000;
    };
    static DownloadLimits &downloadLimits();
    void setMovie(const QString &pathOrUrl);
    QString Movie() const { return movie_; }
    int FrameNum() const;          // current frame from 0
    void setFrameNum(int frame);   // jumps there
    int TotalFrames() const;
    bool Playing() const { return IsPlaying(); }
    bool IsPlaying() const;
    int CurrentFrame() const { return FrameNum(); }
    void Play();
    void Stop();
    void StopPlay();
    // Relative zoom: 50 doubles the picture, 200 halves it, 0 shows all.
    void Zoom(int percent);
    // Shows only that rectangle of the movie (twips).
    void SetZoomRect(int left, int top, int right, int bottom);
    int ScaleMode() const { return scaleMode_; }
    void setScaleMode(int mode);
    // red * 65536 + green * 256 + blue; -1 while the movie's own colour applies.
    int BackgroundColor() const;
    void setBackgroundColor(int rgb);
    QString BGColor() const { return bgColorText_; }
    void setBGColor(const QString &text);
    QString Quality2() const { return quality_; }
    void setQuality2(const QString &q);
    bool Menu() const { return menu_; }
    void setMenu(bool on) { menu_ = on; }
    // Target "/" or a clip path; property 0 x, 1 y, 2 x scale, 3 y scale,
    // 6 opacity, 10 rotation; values as decimal text.
    void TSetProperty(const QString &target, int property, const QString &value);
    QString TGetProperty(const QString &target, int property) const;

    // Geometry in twips, as the host lays controls out.
    void setTwipsGeometry(int left, int top, int width, int height);
    QRect twipsGeometry() const;

    // Sound: 0..100 and mute, per player.
    void setVolume(int percent);
    int volume() const { return volume_; }
    void setMuted(bool muted);
    bool isMuted() const { return muted_; }

    // Where getURL addresses go (the desktop's open handler by default).
    void setUrlHandler(std::function<void(const QString &)> handler) { urlHandler_ = std::move(handler); }
    // Where every player's finished downloads go as well (the program's web
    // cache); none by default.
    static void setDownloadKeeper(std::function<void(const QUrl &, const QByteArray &)> keeper);
    // Advances one frame now (the clock does this at the movie's rate).
    void step();
    // The engine, for hosts that capture or inspect the stage.
    flash::Player *engine() const { return player_.get(); }
    // The picture as drawn, at the widget's size.
    QImage grabStage();
    bool isLoading() const { return reply_ != nullptr; }

signals:
    void movieLoaded(bool ok);
    void frameChanged(int frame);
    void framePainted(); // after a movie frame was drawn on the widget
    void downloadProgress(qint64 received, qint64 total);
    void downloadFailed(const QString &address, const QString &reason);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void keyReleaseEvent(QKeyEvent *) override;
    void focusOutEvent(QFocusEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;

private:
    void load(const QByteArray &bytes, const QString &path = {});
    void onClock();
    void afterTick();
    QTransform viewTransform() const;
    QPointF toTwips(QPointF widgetPos) const;
    void showContextMenu(const QPoint &globalPos);

    QString movie_;
    std::shared_ptr<flash::Movie> loaded_;
    std::unique_ptr<flash::Player> player_;
    QTimer clock_;
    QElapsedTimer elapsed_;
    qint64 framesDone_ = 0;
    bool running_ = false;
    int scaleMode_ = 0;
    int bgOverride_ = -1;
    QString bgColorText_;
    QString quality_ = QStringLiteral("high");
    bool menu_ = true;
    bool loop_ = true;
    QRectF zoomRect_; // empty: the whole stage
    int volume_ = 100;
    bool muted_ = false;
    std::function<void(const QString &)> urlHandler_;
    QNetworkAccessManager *net_ = nullptr;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<FlashAudio> audio_;
    QImage frame_; // the movie drawn in device pixels, then shown
    // Draws into frame_ again only what changed since the last paint.
    std::unique_ptr<flash::StagePainter> stagePainter_;
};

} // namespace orv
