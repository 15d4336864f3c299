/*
 * Drives the FlashPlayer widget end to end with small movies that SwfWriter builds into a
 * temporary folder. The tests cover play state and frame numbers, zoom and scale modes, background
 * colour, quality and clip properties, twips geometry, HTTP downloads, and which web addresses
 * reach the URL handler. Each test wraps a player in Widget, which sizes it to the 200x100 stage
 * and records requested URLs instead of opening them. Pictures are checked by counting pure red
 * pixels in a grab of the stage. The download test runs a local HTTP server whose paths each
 * misbehave in one way, and it puts the shared download limits back at its end.
 */
#include "flash/flashplayer.h"
#include "flash/player.h"
#include "swfwriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::flash;
using namespace orv::test::fixture;
using orv::test::SwfWriter;

namespace {

// 200x100 stage, white; a red 20x20 square in the middle; `frames`
// frames, stop() on frame `stopAt` (0: none).
QString writeMovie(const QTemporaryDir &dir, const QString &name, int frames, int stopAt)
{
    SwfWriter w(6, 200, 100, 12, uint16_t(frames));
    w.background(255, 255, 255);
    // Dividing the twip values by 20 gives the square as 90..110 x 40..60 pixels, the middle of
    // the stage. The picture checks below rely on these numbers.
    w.tag(32, rectShape(1, 1800, 800, 400, 400, solidFill(0xFF0000FF)));
    w.tag(26, placeObject2(1, 1));
    for (int f = 1; f <= frames; ++f) {
        // The stop runs when frame stopAt is shown, so a stopped movie rests on the zero-based
        // index stopAt - 1.
        if (f == stopAt)
            w.tag(12, actStop() + actEnd());
        w.showFrame();
    }
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(w.fws());
    return path;
}

struct Widget {
    FlashPlayer p;
    QStringList urls;
    Widget()
    {
        p.resize(200, 100);
        // Addresses the movie asks to open are collected in urls, so a test can check which
        // requests got through without anything being opened.
        p.setUrlHandler([this](const QString &u) { urls << u; });
    }
    // Converting to RGB32 drops alpha, so grabbed pixels compare directly with opaque QColors.
    QImage shot() { return p.grabStage().convertToFormat(QImage::Format_RGB32); }
};

// Counts only exactly pure red pixels. Anti-aliased edge pixels fall out, which is why the picture
// checks allow a tolerance.
int redPixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += QColor(img.pixel(x, y)) == QColor(255, 0, 0);
    return n;
}

} // namespace

TEST(FlashPlayerWidget, PlayStateAndFrames)
{
    QTemporaryDir dir;
    Widget w;
    w.p.setMovie(writeMovie(dir, "stop3.swf", 5, 3));
    // Valid right after loading.
    EXPECT_EQ(w.p.TotalFrames(), 5);
    EXPECT_EQ(w.p.FrameNum(), 0);
    EXPECT_TRUE(w.p.IsPlaying());
    // Five steps from frame 0 reach index 2, where the stop on the third frame halts play. The
    // remaining steps leave the playhead there.
    for (int i = 0; i < 5; ++i)
        w.p.step();
    EXPECT_FALSE(w.p.IsPlaying()); // stopped by itself
    EXPECT_FALSE(w.p.Playing());
    EXPECT_EQ(w.p.FrameNum(), 2);
    EXPECT_EQ(w.p.CurrentFrame(), 2);
    w.p.setFrameNum(4);
    EXPECT_EQ(w.p.FrameNum(), 4);
    // An index past the end is kept inside the movie rather than taken as given.
    w.p.setFrameNum(99);
    EXPECT_LT(w.p.FrameNum(), w.p.TotalFrames());

    w.p.setMovie(writeMovie(dir, "loop.swf", 3, 0));
    // Starting at 0, seven steps in a three-frame loop wrap to 7 mod 3 = 1. With no stop in the
    // movie, it is still playing.
    for (int i = 0; i < 7; ++i)
        w.p.step();
    EXPECT_TRUE(w.p.IsPlaying());
    EXPECT_EQ(w.p.FrameNum(), 1);
    // StopPlay and Stop both halt play, and Play resumes it.
    w.p.StopPlay();
    EXPECT_FALSE(w.p.IsPlaying());
    w.p.Play();
    EXPECT_TRUE(w.p.IsPlaying());
    w.p.Stop();
    EXPECT_FALSE(w.p.IsPlaying());

    // Stopped by itself on its only frame, the movie's clips still play:
    // a two-frame sprite keeps going round.
    {
        SwfWriter m(6, 200, 100, 50, 1);
        // The root has one frame holding a two-frame sprite named kid. The root's stop leaves only
        // the sprite's own timeline free to advance.
        m.tag(39, defineSprite(5, 2, tagBytes(1, {}) + tagBytes(1, {})));
        m.tag(26, placeObject2(1, 5, 0, 0, "kid"));
        m.tag(12, actStop() + actEnd());
        m.showFrame();
        QFile f(dir.filePath("counting.swf"));
        f.open(QIODevice::WriteOnly);
        f.write(m.fws());
    }
    w.p.setMovie(dir.filePath("counting.swf"));
    EXPECT_FALSE(w.p.IsPlaying());
    const int before = w.p.engine()->currentFrame();
    QElapsedTimer t;
    t.start();
    int changes = 0, last = 1;
    // Real event processing for up to 3 s lets the player's own timer drive the sprite. Property 4
    // of kid is read on each pass and counted whenever it differs from the last value, which
    // starts at 1.
    while (t.elapsed() < 3000 && changes < 3) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        DisplayObject *kid = w.p.engine()->resolveTarget("/kid", &w.p.engine()->root());
        ASSERT_TRUE(kid);
        const int now = int(w.p.engine()->interpreter().toNumber(w.p.engine()->getProperty(kid, 4)));
        changes += now != last;
        last = now;
    }
    EXPECT_GE(changes, 3); // 1, 2, 1, 2: it kept going
    // The root's frame and play state are unchanged, so the sprite advanced on its own.
    EXPECT_EQ(w.p.engine()->currentFrame(), before);
    EXPECT_FALSE(w.p.IsPlaying());

    // A path that does not exist leaves an empty player, with no frames and not playing.
    w.p.setMovie(dir.filePath("missing.swf"));
    EXPECT_EQ(w.p.TotalFrames(), 0);
    EXPECT_FALSE(w.p.IsPlaying());
}

TEST(FlashPlayerWidget, ZoomAndScaleModeChangeThePicture)
{
    QTemporaryDir dir;
    Widget w;
    w.p.setMovie(writeMovie(dir, "m.swf", 1, 0));
    // At one screen pixel per stage pixel, the 20x20 square gives about 400 red pixels.
    const int base = redPixels(w.shot());
    EXPECT_NEAR(base, 400, 40); // 20x20 at one pixel per pixel
    // Zoom(50) shows half the width and height, doubling the square each way for four times the
    // area, and Zoom(200) shrinks it to a quarter. Zoom(0) between the checks lets each percentage
    // start from the full view.
    w.p.Zoom(50);
    EXPECT_NEAR(redPixels(w.shot()), base * 4, base * 0.4);
    w.p.Zoom(0);
    w.p.Zoom(200);
    EXPECT_NEAR(redPixels(w.shot()), base / 4, base * 0.1);
    w.p.Zoom(0);
    w.p.Zoom(90);
    EXPECT_GT(redPixels(w.shot()), base);
    w.p.Zoom(0);
    // The rectangle is 800x400 twips, or 40x20 pixels, the stage's 2:1 shape, so it is scaled five
    // times. The square's 20x20 pixels at its left edge become 100x100, filling the left half.
    w.p.SetZoomRect(1800, 800, 2600, 1200); // the square fills the left half
    EXPECT_NEAR(redPixels(w.shot()), 100 * 100, 500);
    w.p.Zoom(0);

    // The widget is 200x200 against a 2:1 stage. Show all scales by the smaller factor 1, no
    // border by the larger factor 2 (area x4), and exact fit by 1 across and 2 down (area x2).
    w.p.resize(200, 200); // taller than the stage
    w.p.setScaleMode(0);  // show all: letterboxed
    EXPECT_NEAR(redPixels(w.shot()), base, 40);
    w.p.setScaleMode(1); // no border: fills, crops the sides
    EXPECT_NEAR(redPixels(w.shot()), base * 4, base * 0.4);
    w.p.setScaleMode(2); // exact fit: stretched vertically
    EXPECT_NEAR(redPixels(w.shot()), base * 2, base * 0.3);
}

TEST(FlashPlayerWidget, ColoursQualityAndProperties)
{
    QTemporaryDir dir;
    Widget w;
    w.p.setMovie(writeMovie(dir, "m.swf", 1, 0));
    EXPECT_EQ(w.p.BackgroundColor(), 0xFFFFFF);
    // Pixel (150,50) lies right of the square, so it shows only the background.
    w.p.setBackgroundColor(0 * 65536 + 0 * 256 + 255); // blue: red x 65536 + green x 256 + blue
    EXPECT_EQ(QColor(w.shot().pixel(150, 50)), QColor(0, 0, 255));
    w.p.setBGColor(QString()); // the movie's own colour again
    EXPECT_EQ(QColor(w.shot().pixel(150, 50)), QColor(255, 255, 255));
    EXPECT_EQ(w.p.BackgroundColor(), 0xFFFFFF);

    // Quality2 reads back the name it was given, and an upper-case name comes back in lower case.
    for (const char *q : {"low", "medium", "high"}) {
        w.p.setQuality2(q);
        EXPECT_EQ(w.p.Quality2(), q);
    }
    w.p.setQuality2("HIGH");
    EXPECT_EQ(w.p.Quality2(), "high");

    // Properties 0 and 1 of the root move it by 30 and 20 pixels. The square moves from 90..110 x
    // 40..60 to 120..140 x 60..80, covering (130,70) and no longer (95,45). Values go in and come
    // back as strings.
    w.p.TSetProperty("/", 0, "30");
    w.p.TSetProperty("/", 1, "20");
    EXPECT_EQ(w.p.TGetProperty("/", 0), "30");
    EXPECT_EQ(w.p.TGetProperty("/", 1), "20");
    EXPECT_EQ(QColor(w.shot().pixel(130, 70)), QColor(255, 0, 0));
    EXPECT_NE(QColor(w.shot().pixel(95, 45)), QColor(255, 0, 0));
    w.p.TSetProperty("/", 0, "0");
    w.p.TSetProperty("/", 1, "0");
    // With the offsets back at 0, properties 2 and 3 at 200 double the root about the stage
    // origin. Set back to 100, the square is its normal 400 pixels again.
    w.p.TSetProperty("/", 2, "200");
    w.p.TSetProperty("/", 3, "200");
    EXPECT_EQ(QColor(w.shot().pixel(190, 90)), QColor(255, 0, 0)); // 180..220 x 80..120
    w.p.TSetProperty("/", 2, "100");
    w.p.TSetProperty("/", 3, "100");
    EXPECT_NEAR(redPixels(w.shot()), 400, 40);
    // At 50 the square's centre blends half red over white, so green comes out near 128 instead of
    // 0.
    w.p.TSetProperty("/", 6, "50");
    const QColor half(w.shot().pixel(100, 50));
    EXPECT_NEAR(half.green(), 128, 3);
    w.p.TSetProperty("/", 6, "100");
    w.p.TSetProperty("/", 10, "90"); // a quarter turn about the stage origin: off the stage
    EXPECT_EQ(redPixels(w.shot()), 0);
    w.p.TSetProperty("/", 10, "0");
    EXPECT_NEAR(redPixels(w.shot()), 400, 40);
}

TEST(FlashPlayerWidget, GeometryInTwipsAndMenuFlag)
{
    FlashPlayer p;
    // The expected QRect gives 15 twips to a pixel: 150/15 = 10 and 3000/15 = 200. The twips value
    // reads back exactly.
    p.setTwipsGeometry(150, 300, 3000, 1500);
    EXPECT_EQ(p.geometry(), QRect(10, 20, 200, 100));
    EXPECT_EQ(p.twipsGeometry(), QRect(150, 300, 3000, 1500));
    // The menu flag starts out true.
    EXPECT_TRUE(p.Menu());
    p.setMenu(false);
    EXPECT_FALSE(p.Menu());
}

namespace {

// A small HTTP server on 127.0.0.1 for the download tests: each path has
// its own behaviour.
class LocalServer : public QObject {
public:
    // Body served for /movie.swf, which the test fills before any request is made.
    QByteArray movie;
    QTcpServer server;
    // Sockets of /slow requests are kept open with no answer, so the client has to time out.
    QList<QTcpSocket *> held;
    LocalServer()
    {
        // Port 0 lets the system pick a free port, and url() reads back the one chosen.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
        });
    }
    QString url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(QLatin1String(path)); }

private:
    void answer(QTcpSocket *s)
    {
        const QByteArray request = s->readAll();
        // The path is the second space-separated word of the request line. Each readyRead is
        // answered from whatever has arrived so far.
        const QByteArray path = request.split(' ').value(1);
        auto send = [s](const QByteArray &head, const QByteArray &body) {
            // Content-Length, Connection: close and the disconnect together make each reply a
            // complete, closed response.
            s->write(head + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            s->disconnectFromHost();
        };
        // /moved redirects to /movie.swf, /slow never answers and /endless streams without end.
        // Any other path gets a 404 with the body missing.
        if (path == "/movie.swf")
            send("HTTP/1.1 200 OK\r\nContent-Type: application/x-shockwave-flash\r\n", movie);
        else if (path == "/moved")
            send("HTTP/1.1 302 Found\r\nLocation: /movie.swf\r\n", {});
        else if (path == "/slow")
            held << s; // says nothing
        else if (path == "/endless") {
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n");
            // The timer is a child of the socket, so it goes away with it. Every 1 ms it adds 64
            // KiB, with no Content-Length announced, so the byte limit is passed quickly.
            auto *t = new QTimer(s);
            connect(t, &QTimer::timeout, s, [s] { s->write(QByteArray(64 * 1024, 'x')); });
            t->start(1);
        } else
            send("HTTP/1.1 404 Not Found\r\n", "missing");
    }
};

} // namespace

TEST(FlashPlayerWidget, DownloadsFromAddressesWithinLimits)
{
    QTemporaryDir dir;
    LocalServer http;
    QFile f(writeMovie(dir, "m.swf", 3, 0));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    http.movie = f.readAll();
    // downloadLimits() returns the shared settings by reference, and this copy restores them for
    // the tests that follow.
    FlashPlayer::DownloadLimits saved = FlashPlayer::downloadLimits();
    // With 1 MiB and 800 ms, /endless passes the byte limit and /slow the timeout well within the
    // 8 s bound checked for each case.
    FlashPlayer::downloadLimits().maxBytes = 1 << 20;
    FlashPlayer::downloadLimits().timeoutMs = 800;

    // reason is the exact text downloadFailed must report for an address that fails; it is empty
    // for the ones that load.
    const struct {
        const char *path;
        bool loads;
        const char *reason;
    } cases[] = {{"/movie.swf", true, ""},
                 {"/moved", true, ""},
                 {"/missing.swf", false, "服务器返回 404"},
                 {"/slow", false, "连接超时"},
                 {"/endless", false, "文件太大"}};
    for (const auto &c : cases) {
        // A fresh widget per case keeps one address's signals and state out of the next.
        Widget w;
        QStringList failed;
        // Each failure adds the address and then the reason, so a failed case leaves exactly two
        // entries.
        QObject::connect(&w.p, &FlashPlayer::downloadFailed, [&](const QString &a, const QString &why) { failed << a << why; });
        bool done = false, ok = false;
        QObject::connect(&w.p, &FlashPlayer::movieLoaded, [&](bool loaded) {
            done = true;
            ok = loaded;
        });
        QElapsedTimer t;
        t.start();
        w.p.setMovie(http.url(c.path));
        // movieLoaded must arrive within 10 s, for success and failure alike.
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000)) << c.path; // never a hang
        EXPECT_EQ(ok, c.loads) << c.path;
        if (c.loads) {
            EXPECT_EQ(w.p.TotalFrames(), 3);
            EXPECT_TRUE(failed.isEmpty());
        } else {
            ASSERT_EQ(failed.size(), 2) << c.path;
            EXPECT_EQ(failed[0], http.url(c.path));
            EXPECT_EQ(failed[1], QString::fromUtf8(c.reason)) << c.path;
        }
        EXPECT_LT(t.elapsed(), 8000) << c.path;
    }
    FlashPlayer::downloadLimits() = saved;
}

TEST(FlashPlayerWidget, OpensWebAddressesOnlyForAKeyOrAClick)
{
    // The first frame asks for a page by itself; a key handler asks for a
    // page and for a file on this machine.
    const QByteArray handler = actGetURL("http://b.example/") + actGetURL("file:///etc/passwd") + actEnd();
    const QByteArray events = SwfWriter::u32(1u << 6) + SwfWriter::u32(uint32_t(handler.size())) + handler + SwfWriter::u32(0);
    SwfWriter m(6, 200, 100, 12, 1);
    m.tag(39, defineSprite(5, 1, tagBytes(1, {})));
    // This frame action asks for a page on its own, with no key press or click behind it.
    m.tag(12, actGetURL("http://a.example/") + actEnd());
    m.tag(26, QByteArray(1, char(0x82)) + SwfWriter::u16(1) + SwfWriter::u16(5) + SwfWriter::u16(0) + SwfWriter::u32(1u << 6) + events);
    m.showFrame();
    QTemporaryDir dir;
    const QString path = dir.filePath("links.swf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(m.fws());
    f.close();
    Widget w;
    w.p.setMovie(path);
    // After the first frame has run, its own request must not have reached the handler.
    w.p.step();
    EXPECT_TRUE(w.urls.isEmpty());
    // The key press runs the handler. Only its web address is passed on, not the file on this
    // machine.
    QTest::keyClick(&w.p, Qt::Key_A);
    EXPECT_EQ(w.urls, QStringList{"http://b.example/"});
}
