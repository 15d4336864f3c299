// Movies and variables that scripts load from files beside the movie.
#include "flash/player.h"
#include "swfwriter.h"
#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::flash;
using namespace orv::test::fixture;
using orv::test::SwfWriter;

namespace {

QByteArray cstr(const QString &s)
{
    // Gives the UTF-8 bytes followed by a closing zero byte, the string form the action bodies
    // below store.
    return s.toUtf8() + QByteArray(1, '\0');
}

// loadMovie(url, target): GetURL2 asking for a movie into a clip.
QByteArray actLoadMovie(const QString &url, const QString &target)
{
    // The url is pushed before the target, the order in which the fixed action bytes after them
    // read them.
    return actPush(url) + actPush(target) + QByteArray("\x9A\x01\x00\x40", 4);
}

QByteArray actGetURLTo(const QString &url, const QString &window)
{
    // The body holds both zero-terminated strings, and its byte count goes into the 16-bit length
    // after the one-byte action code.
    const QByteArray body = cstr(url) + cstr(window);
    return QByteArray(1, char(0x83)) + SwfWriter::u16(uint16_t(body.size())) + body;
}

// trace(<expression of a variable>)
QByteArray actTraceVariable(const QString &name)
{
    return actPush(name) + QByteArray(1, char(0x1C)) + QByteArray(1, char(0x26));
}

// A 100x100 child movie with a red square at (50,50) and a script that
// reports where it runs and sets a variable.
QByteArray childMovie()
{
    SwfWriter w(8, 100, 100, 12, 1);
    // The square starts at 1000 twips and is 800 wide. At pixel() scale 0.05 it covers 50..90
    // pixels, which holds the probe point (70,70).
    w.tag(32, rectShape(1, 1000, 1000, 800, 800, solidFill(0xFF0000FF)));
    w.tag(26, placeObject2(1, 1));
    // Traces its own path, which shows where it was loaded, then sets fromChild on whatever clip
    // runs it.
    w.tag(12, actTraceVariable("this") + actSetVariable("fromChild", "yes") + actEnd());
    w.showFrame();
    return w.fws();
}

struct Loaded {
    QTemporaryDir dir;
    std::unique_ptr<Player> player;
    explicit Loaded(const QByteArray &parentActions)
    {
        // Both files go in the temporary folder, and movie->folder points there so relative
        // addresses in scripts resolve beside the movie.
        orv::test::writeFile(dir.filePath("child.swf"), childMovie());
        orv::test::writeFile(dir.filePath("vars.txt"), "name=Ann%20Lee&score=12");
        SwfWriter w(8, 100, 100, 12, 1);
        // An empty one-frame sprite placed as holder gives the loads a target, and the parent's
        // actions always end in a stop.
        w.tag(39, defineSprite(5, 1, tagBytes(1, {})));
        w.tag(26, placeObject2(1, 5, 0, 0, "holder"));
        w.tag(12, parentActions + actStop() + actEnd());
        w.showFrame();
        QString error;
        auto movie = Movie::load(w.fws(), &error);
        EXPECT_TRUE(movie) << error.toStdString();
        movie->folder = dir.path();
        player = std::make_unique<Player>(movie);
    }
    QRgb pixel(int x, int y)
    {
        // Renders onto white at scale 0.05, from twips to pixels, and masks off alpha so results
        // compare with plain RGB values.
        QImage img(100, 100, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter painter(&img);
        player->render(painter, QTransform::fromScale(0.05, 0.05), Quality::Low);
        painter.end();
        return img.pixel(x, y) & 0xFFFFFF;
    }
};

} // namespace

TEST(Loading, MoviesComeIntoClipsAndLevelsOnTheNextFrame)
{
    // The load is only queued, so the trace after it runs first and the square is not yet drawn.
    // One tick brings the child in, and its trace names _level0.holder.
    Loaded into(actLoadMovie("child.swf", "holder") + actTrace("asked"));
    EXPECT_EQ(into.player->takeTraces(), QStringList{"asked"});
    EXPECT_EQ(into.pixel(70, 70), 0xFFFFFFu);
    into.player->tick();
    EXPECT_EQ(into.player->takeTraces(), QStringList{"_level0.holder"});
    EXPECT_EQ(into.pixel(70, 70), 0xFF0000u);
    DisplayObject *holder = into.player->resolveTarget("holder", &into.player->root());
    ASSERT_TRUE(holder);
    // The child's variable lands on holder's own object.
    EXPECT_EQ(into.player->interpreter().toString(into.player->interpreter().get(holder->object(), "fromChild")), "yes");

    Loaded level(actGetURLTo("child.swf", "_level2"));
    level.player->tick();
    EXPECT_EQ(level.player->takeTraces(), QStringList{"_level2"});
    ASSERT_TRUE(level.player->level(2));
    EXPECT_EQ(level.pixel(70, 70), 0xFF0000u);
    // Unloading empties the level again.
    EXPECT_TRUE(level.player->loadMovie(QString(), "_level2", nullptr));
    level.player->tick();
    EXPECT_FALSE(level.player->level(2));
    EXPECT_EQ(level.pixel(70, 70), 0xFFFFFFu);
}

TEST(Loading, MissingAndOutsideFilesLeaveTheClipAlone)
{
    // Neither a file that is not there nor one outside the movie's folder
    // loads; the clip keeps what it had.
    for (const QString url : {QStringLiteral("missing.swf"), QStringLiteral("../child.swf"), QStringLiteral("http://example.com/a.swf")}) {
        // holder:kept sets kept inside holder before the load is tried. After two ticks, no child
        // trace and kept still at 1 show that nothing replaced the clip.
        Loaded l(actSetVariable("holder:kept", "1") + actLoadMovie(url, "holder"));
        l.player->tick();
        l.player->tick();
        EXPECT_TRUE(l.player->takeTraces().isEmpty()) << url.toStdString();
        DisplayObject *holder = l.player->resolveTarget("holder", &l.player->root());
        ASSERT_TRUE(holder);
        EXPECT_EQ(l.player->interpreter().toString(l.player->interpreter().get(holder->object(), "kept")), "1");
    }
}

TEST(Loading, VariablesArriveDecodedInTheirClip)
{
    // Pushes the file name and then the target clip, as actLoadMovie does. After one tick the
    // pairs from vars.txt must be variables of holder, with %20 decoded to a space and score kept
    // as the string 12.
    Loaded l(actPush("vars.txt") + actPush("holder") + QByteArray("\x9A\x01\x00\x80", 4));
    l.player->tick();
    DisplayObject *holder = l.player->resolveTarget("holder", &l.player->root());
    ASSERT_TRUE(holder);
    auto &in = l.player->interpreter();
    EXPECT_EQ(in.toString(in.get(holder->object(), "name")), "Ann Lee");
    EXPECT_EQ(in.toString(in.get(holder->object(), "score")), "12");
}
