#include "flash/audio.h"
#include "flash/player.h"
#include "flash/video.h"
#include "abcwriter.h"
#include "swfwriter.h"

#include <QCryptographicHash>
#include <QImage>
#include <array>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

using namespace orv;
using namespace orv::flash;
using namespace orv::test::fixture;
using orv::test::SwfWriter;

namespace {

std::shared_ptr<Movie> load(const QByteArray &bytes)
{
    QString error;
    auto m = Movie::load(bytes, &error);
    EXPECT_TRUE(m) << error.toStdString();
    return m;
}

QImage draw(Player &p, Quality q = Quality::High)
{
    const QRectF stage = p.movie().frameRect();
    QImage img(int(stage.width() / 20), int(stage.height() / 20), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter painter(&img);
    p.render(painter, QTransform::fromScale(0.05, 0.05), q);
    return img;
}

QByteArray doAction(const QByteArray &actions)
{
    return actions + actEnd();
}

// A 100x100 movie whose frames each show a red square that moves right by
// 10 pixels, with scripts as given per frame.
QByteArray steppingMovie(int frames, const std::map<int, QByteArray> &scripts)
{
    SwfWriter w(6, 100, 100, 12, uint16_t(frames));
    w.background(255, 255, 255);
    w.tag(32, rectShape(1, 0, 0, 200, 200, solidFill(0xFF0000FF)));
    for (int f = 0; f < frames; ++f) {
        if (f == 0)
            w.tag(26, placeObject2(1, 1, 0, 0));
        else
            w.tag(26, moveObject2(1, f * 200, 0));
        if (auto it = scripts.find(f); it != scripts.end())
            w.tag(12, doAction(it->second));
        w.showFrame();
    }
    return w.fws();
}

} // namespace

TEST(Engine, FillsOfEachKind)
{
    SwfWriter w(8, 110, 40);
    w.background(0, 0, 255);
    w.tag(32, rectShape(1, 0, 0, 600, 800, solidFill(0x00FF00FF)));
    // Gradient square spans 32768 units: scale 600/32768 centred at x=900.
    w.tag(32, rectShape(2, 600, 0, 600, 800, linearFill(0xFF0000FF, 0x0000FFFF, 600.0 / 32768, 900, 400)));
    QByteArray px;
    for (int i = 0; i < 4; ++i)
        px += QByteArray::fromHex(i % 2 ? "ffffff00" : "ff00ffff"); // ARGB yellow / cyan
    w.tag(36, SwfWriter::lossless(3, 5, 2, 2, px));
    w.tag(32, rectShape(4, 1200, 0, 800, 800, bitmapFill(3, false, 200)));
    for (int i = 0; i < 3; ++i)
        w.tag(26, placeObject2(i + 1, i == 2 ? 4 : i + 1));
    w.showFrame();
    Player p(load(w.fws()));
    const QImage img = draw(p);
    EXPECT_EQ(QColor(img.pixel(10, 20)), QColor(0, 255, 0));       // solid
    EXPECT_GT(qRed(img.pixel(32, 20)), 200);                        // gradient, red end
    EXPECT_GT(qBlue(img.pixel(58, 20)), 200);                       // gradient, blue end
    EXPECT_EQ(QColor(img.pixel(65, 5)), QColor(0, 255, 255));      // bitmap, 10-pixel cells
    EXPECT_EQ(QColor(img.pixel(75, 5)), QColor(255, 255, 0));
    EXPECT_EQ(QColor(img.pixel(105, 35)), QColor(0, 0, 255));      // background
    EXPECT_EQ(p.background(), QColor(0, 0, 255));
}

TEST(Engine, StopOnFrameThreeAndLooping)
{
    Player stopping(load(steppingMovie(5, {{2, actStop()}})));
    EXPECT_TRUE(stopping.isPlaying());
    for (int i = 0; i < 6; ++i)
        stopping.tick();
    EXPECT_FALSE(stopping.isPlaying());
    EXPECT_EQ(stopping.currentFrame(), 2);

    Player looping(load(steppingMovie(4, {})));
    EXPECT_EQ(looping.totalFrames(), 4);
    for (int i = 0; i < 4; ++i)
        looping.tick();
    EXPECT_EQ(looping.currentFrame(), 0);
    EXPECT_TRUE(looping.isPlaying());
}

TEST(Engine, JumpingGivesTheSamePictureAsPlaying)
{
    const QByteArray movie = steppingMovie(6, {});
    Player played(load(movie));
    for (int i = 0; i < 3; ++i)
        played.tick();
    Player jumped(load(movie));
    jumped.gotoFrame(5, false);
    jumped.gotoFrame(3, false);
    EXPECT_EQ(jumped.currentFrame(), 3);
    EXPECT_EQ(draw(jumped), draw(played));
    EXPECT_EQ(QColor(draw(jumped).pixel(35, 5)), QColor(255, 0, 0));
}

TEST(Engine, SpriteTimelineAndScripts)
{
    // A sprite whose own two frames trace; the main timeline stops at once.
    const QByteArray spriteTags = tagBytes(12, doAction(actTrace("a"))) + tagBytes(1, {})
                                + tagBytes(12, doAction(actTrace("b"))) + tagBytes(1, {});
    SwfWriter w(6, 50, 50, 12, 1);
    w.tag(39, defineSprite(5, 2, spriteTags));
    w.tag(26, placeObject2(1, 5, 0, 0, "kid"));
    w.tag(12, doAction(actTrace("root") + actSetVariable("kid:v", "7") + actStop()));
    w.showFrame();
    Player p(load(w.fws()));
    p.tick();
    p.tick();
    EXPECT_EQ(p.takeTraces(), (QStringList{"root", "a", "b", "a"}));
    DisplayObject *kid = p.resolveTarget("/kid", &p.root());
    ASSERT_TRUE(kid);
    EXPECT_EQ(p.interpreter().toString(p.interpreter().get(kid->object(), "v")), "7");
    EXPECT_FALSE(p.isPlaying());
}

TEST(Engine, ClipEventsInPlayerOrder)
{
    // A sprite placed after the frame's script, with initialize, load and
    // key-press (left arrow) handlers.
    auto event = [](uint32_t flags, const QByteArray &actions, int key = -1) {
        const QByteArray body = (key >= 0 ? QByteArray(1, char(key)) : QByteArray()) + actions + actEnd();
        return SwfWriter::u32(flags) + SwfWriter::u32(uint32_t(body.size())) + body;
    };
    const QByteArray handlers = event(1u << 9, actTrace("init")) + event(1u << 0, actTrace("load"))
                              + event(1u << 17, actTrace("left"), 1);
    SwfWriter w(6, 50, 50, 12, 1);
    w.tag(39, defineSprite(5, 1, tagBytes(1, {})));
    w.tag(12, doAction(actTrace("frame") + actStop()));
    w.tag(26, QByteArray(1, char(0x82)) + SwfWriter::u16(1) + SwfWriter::u16(5) + SwfWriter::u16(0)
                  + SwfWriter::u32((1u << 9) | 1u | (1u << 17)) + handlers + SwfWriter::u32(0));
    w.showFrame();
    Player p(load(w.fws()));
    EXPECT_EQ(p.takeTraces(), (QStringList{"init", "frame", "load"}));
    p.keyDown(39, 0); // right arrow: not this handler's key
    EXPECT_TRUE(p.takeTraces().isEmpty());
    p.keyDown(37, 0);
    EXPECT_EQ(p.takeTraces(), QStringList{"left"});
}

TEST(Engine, ScriptsDrawColourAndDragClips)
{
    // An empty sprite "kid" that the frame's script draws a red square
    // into (10..50 pixels), with a blue outline 2 pixels wide.
    SwfWriter w(6, 100, 100, 12, 1);
    w.background(255, 255, 255);
    w.tag(39, defineSprite(5, 1, tagBytes(1, {})));
    w.tag(26, placeObject2(1, 5, 0, 0, "kid"));
    w.tag(12, doAction(actCallMethod("kid", "lineStyle", {2, 0x0000FF, 100}) + actCallMethod("kid", "beginFill", {0xFF0000, 100})
                       + actCallMethod("kid", "moveTo", {10, 10}) + actCallMethod("kid", "lineTo", {50, 10})
                       + actCallMethod("kid", "lineTo", {50, 50}) + actCallMethod("kid", "lineTo", {10, 50})
                       + actCallMethod("kid", "endFill", {}) + actStop()));
    w.showFrame();
    Player p(load(w.fws()));
    DisplayObject *kid = p.resolveTarget("/kid", &p.root());
    ASSERT_TRUE(kid);
    // Timeline depth 1 is depth -16383 to scripts.
    EXPECT_EQ(p.interpreter().callMethod(p.root().object(), "getInstanceAtDepth", {avm1::Value(-16383)}).o, kid->object());
    QImage img = draw(p);
    EXPECT_EQ(QColor(img.pixel(30, 30)), QColor(Qt::red));
    EXPECT_EQ(QColor(img.pixel(10, 30)), QColor(Qt::blue)); // the closing side, drawn by endFill
    EXPECT_EQ(QColor(img.pixel(70, 70)), QColor(Qt::white));
    EXPECT_NEAR(p.interpreter().toNumber(p.getProperty(kid, 8)), 42, 0.01); // 40 wide plus the line

    // Color.setRGB tints it all; getBounds measures the drawing.
    const QByteArray colour = actPush("c") + actPush("kid") + QByteArray(1, char(0x1C)) + actPushNumber(1) + actPush("Color")
                            + QByteArray(1, char(0x40)) + QByteArray(1, char(0x1D)) + actCallMethod("c", "setRGB", {0x00FF00});
    p.interpreter().runActions(&p.root(), colour + actEnd());
    img = draw(p);
    EXPECT_EQ(QColor(img.pixel(30, 30)), QColor(Qt::green));
    const avm1::Value bounds = p.interpreter().callMethod(kid->object(), "getBounds", {});
    ASSERT_EQ(bounds.type, avm1::Value::Obj);
    EXPECT_NEAR(p.interpreter().toNumber(p.interpreter().get(bounds.o, "xMin")), 9, 0.01);
    EXPECT_NEAR(p.interpreter().toNumber(p.interpreter().get(bounds.o, "yMax")), 51, 0.01);

    // Dragged by where the mouse took hold, kept inside a rectangle.
    p.mouseMove(QPointF(400, 400));
    p.interpreter().runActions(&p.root(), actCallMethod("kid", "startDrag", {0, 0, 0, 30, 30}) + actEnd());
    p.mouseMove(QPointF(600, 500));
    EXPECT_EQ(p.interpreter().toNumber(p.getProperty(kid, 0)), 10);
    EXPECT_EQ(p.interpreter().toNumber(p.getProperty(kid, 1)), 5);
    p.mouseMove(QPointF(4000, 4000));
    EXPECT_EQ(p.interpreter().toNumber(p.getProperty(kid, 0)), 30);
    p.interpreter().runActions(&p.root(), actCallMethod("kid", "stopDrag", {}) + actEnd());
    p.mouseMove(QPointF(0, 0));
    EXPECT_EQ(p.interpreter().toNumber(p.getProperty(kid, 0)), 30);

    // clear() takes the drawing away.
    p.interpreter().runActions(&p.root(), actCallMethod("kid", "clear", {}) + actEnd());
    img = draw(p);
    EXPECT_EQ(QColor(img.pixel(50, 50)), QColor(Qt::white));
}

TEST(Engine, DatesInLocalTime)
{
    Player p(load(steppingMovie(1, {})));
    avm1::Interpreter &in = p.interpreter();
    // d = new Date(2026, 11, 15, 10, 30, 0); e = new Date(2026, 0, 32)
    auto newDate = [](const char *name, const std::vector<double> &args) {
        QByteArray code = actPush(name);
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            code += actPushNumber(*it);
        return code + actPushNumber(double(args.size())) + actPush("Date") + QByteArray(1, char(0x40)) + QByteArray(1, char(0x1D));
    };
    in.runActions(&p.root(), newDate("d", {2026, 11, 15, 10, 30, 0}) + newDate("e", {2026, 0, 32}) + actEnd());
    const avm1::ObjectPtr d = in.get(p.root().object(), "d").o, e = in.get(p.root().object(), "e").o;
    ASSERT_TRUE(d && e);
    const std::pair<const char *, double> wanted[] = {{"getFullYear", 2026}, {"getMonth", 11}, {"getDate", 15},
                                                      {"getDay", 2}, {"getHours", 10}, {"getMinutes", 30}};
    for (const auto &[method, value] : wanted)
        EXPECT_EQ(in.toNumber(in.callMethod(d, method, {})), value) << method;
    // Days run over into the next month; dates subtract as milliseconds.
    EXPECT_EQ(in.toNumber(in.callMethod(e, "getMonth", {})), 1);
    EXPECT_EQ(in.toNumber(in.callMethod(e, "getDate", {})), 1);
    const double diff = in.toNumber(avm1::Value(d)) - in.toNumber(avm1::Value(e));
    EXPECT_NEAR(diff / 86400000.0, 317.4375, 0.05); // daylight saving may shift it by an hour
    EXPECT_TRUE(in.toString(avm1::Value(d)).startsWith("Tue Dec 15 10:30:00 GMT"));
}

namespace {

constexpr auto u30 = &orv::test::AbcWriter::u30;

// A version 10 movie on white whose bytecode makes Main its document class.
QByteArray abcMovie(const QByteArray &abc)
{
    SwfWriter w(10, 100, 100, 12, 1);
    w.tag(69, SwfWriter::u32(0x08));
    w.background(255, 255, 255);
    w.tag(82, SwfWriter::u32(1) + QByteArray(1, '\0') + abc, true);
    w.tag(76, SwfWriter::u16(1) + SwfWriter::u16(0) + QByteArray("Main", 5));
    w.showFrame();
    return w.fws();
}

// An ActionScript 3 movie whose document class Main (a MovieClip) draws a
// red rectangle at 10,10 (40 by 30), traces "built" and listens for an
// event (enterFrame unless asked otherwise), tracing "tick".
QByteArray documentClassMovie(const char *event = "enterFrame")
{
    enum { sEmpty = 1, sMain, sMovieClip, sGraphics, sBeginFill, sDrawRect, sTrace, sBuilt, sListen, sEnterFrame, sTick };
    const char *strings[] = {"", "Main", "MovieClip", "graphics", "beginFill", "drawRect", "trace", "built", "addEventListener", event, "tick"};
    enum { mMain = 1, mMovieClip, mGraphics, mBeginFill, mDrawRect, mTrace, mListen };
    QByteArray abc = SwfWriter::u16(16) + SwfWriter::u16(46);
    abc += u30(2) + u30(0xFF0000); // ints
    abc += u30(0) + u30(0);        // uints, doubles
    abc += u30(12);
    for (const char *t : strings)
        abc += u30(uint32_t(qstrlen(t))) + QByteArray(t);
    abc += u30(2) + char(0x16) + u30(sEmpty); // the public namespace
    abc += u30(0);                            // namespace sets
    abc += u30(8);
    for (int name : {sMain, sMovieClip, sGraphics, sBeginFill, sDrawRect, sTrace, sListen})
        abc += char(0x07) + u30(1) + u30(uint32_t(name));
    abc += u30(4); // methods: script init, Main's constructor, its class init, the listener (of the event)
    for (int i = 0; i < 4; ++i)
        abc += i == 3 ? u30(1) + u30(0) + u30(0) + u30(0) + char(0) : u30(0) + u30(0) + u30(0) + char(0);
    abc += u30(0);                                                                           // metadata
    abc += u30(1) + u30(mMain) + u30(mMovieClip) + char(0) + u30(0) + u30(1) + u30(0);      // instance
    abc += u30(2) + u30(0);                                                                  // class
    abc += u30(1) + u30(0) + u30(1) + u30(mMain) + char(4) + u30(1) + u30(0);               // script
    auto body = [](int method, const QByteArray &code) {
        return u30(uint32_t(method)) + u30(10) + u30(2) + u30(0) + u30(5) + u30(uint32_t(code.size())) + code + u30(0) + u30(0);
    };
    const QByteArray init = QByteArray("\xD0\x30\x65\x00", 4) + char(0x60) + u30(mMovieClip) + char(0x58) + u30(0)
                          + char(0x68) + u30(mMain) + char(0x47);
    const QByteArray ctor = QByteArray("\xD0\x30\xD0\x49\x00", 5)
                          + char(0xD0) + char(0x66) + u30(mGraphics) + char(0x2D) + u30(1) + char(0x4F) + u30(mBeginFill) + u30(1)
                          + char(0xD0) + char(0x66) + u30(mGraphics) + QByteArray("\x24\x0A\x24\x0A\x24\x28\x24\x1E", 8)
                          + char(0x4F) + u30(mDrawRect) + u30(4)
                          + char(0x5D) + u30(mTrace) + char(0x2C) + u30(sBuilt) + char(0x4F) + u30(mTrace) + u30(1)
                          + char(0xD0) + char(0x2C) + u30(sEnterFrame) + char(0x40) + u30(3) + char(0x4F) + u30(mListen) + u30(2)
                          + char(0x47);
    const QByteArray listener = char(0x5D) + u30(mTrace) + char(0x2C) + u30(sTick) + char(0x4F) + u30(mTrace) + u30(1) + char(0x47);
    abc += u30(4) + body(0, init) + body(1, ctor) + body(2, QByteArray(1, char(0x47))) + body(3, listener);

    return abcMovie(abc);
}

} // namespace

TEST(Engine, DocumentClassBuildsTheStage)
{
    const QByteArray movie = documentClassMovie();
    Player p(load(movie));
    EXPECT_EQ(p.takeTraces(), QStringList{"built"});
    const QImage img = draw(p);
    EXPECT_EQ(QColor(img.pixel(25, 25)), QColor(Qt::red));
    EXPECT_EQ(QColor(img.pixel(60, 25)), QColor(Qt::white));
    p.tick();
    p.tick();
    EXPECT_EQ(p.takeTraces(), (QStringList{"tick", "tick"}));

    // Clicks on what it shows, and keys, reach listeners too.
    Player clicked(load(documentClassMovie("click")));
    clicked.takeTraces();
    clicked.mouseDown(QPointF(500, 500));
    clicked.mouseUp(QPointF(500, 500));
    clicked.mouseDown(QPointF(500, 500));
    clicked.mouseUp(QPointF(1800, 1800)); // released elsewhere: no click
    EXPECT_EQ(clicked.takeTraces(), QStringList{"tick"});
    Player typed(load(documentClassMovie("keyDown")));
    typed.takeTraces();
    typed.keyDown(65, 'a');
    EXPECT_EQ(typed.takeTraces(), QStringList{"tick"});

    // Any byte flipped, the movie loads and runs without harm.
    for (int cut = 40; cut < movie.size(); cut += 7) {
        QByteArray damaged = movie;
        damaged[cut] = char(~damaged[cut]);
        QString error;
        if (auto m = Movie::load(damaged, &error)) {
            Player q(m);
            q.tick();
            draw(q);
        }
    }
}


namespace {

// A small ActionScript 3 assembler for document-class fixtures: strings,
// names and constants are pooled as the code uses them.
struct As3 {
    std::vector<QByteArray> strings{""};
    std::vector<int> names; // string index of each public name
    std::vector<uint32_t> ints;
    std::vector<double> doubles;

    int str(const char *s)
    {
        for (size_t i = 0; i < strings.size(); ++i)
            if (strings[i] == s)
                return int(i);
        strings.push_back(s);
        return int(strings.size() - 1);
    }
    QByteArray name(const char *s)
    {
        const int si = str(s);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == si)
                return u30(uint32_t(i + 1));
        names.push_back(si);
        return u30(uint32_t(names.size()));
    }
    static QByteArray op(int code) { return QByteArray(1, char(code)); }
    QByteArray local(int i) { return i < 4 ? op(0xD0 + i) : op(0x62) + u30(uint32_t(i)); }
    QByteArray setLocal(int i) { return i < 4 ? op(0xD4 + i) : op(0x63) + u30(uint32_t(i)); }
    QByteArray pushString(const char *s) { return op(0x2C) + u30(uint32_t(str(s))); }
    QByteArray pushInt(uint32_t v)
    {
        ints.push_back(v);
        return op(0x2D) + u30(uint32_t(ints.size()));
    }
    QByteArray pushNumber(double v)
    {
        doubles.push_back(v);
        return op(0x2F) + u30(uint32_t(doubles.size()));
    }
    QByteArray get(const char *n) { return op(0x66) + name(n); }
    QByteArray set(const char *n) { return op(0x61) + name(n); }
    QByteArray find(const char *n) { return op(0x5D) + name(n); }
    QByteArray callVoid(const char *n, int argc) { return op(0x4F) + name(n) + u30(uint32_t(argc)); }
    QByteArray construct(const char *n, int argc) { return op(0x4A) + name(n) + u30(uint32_t(argc)); }
    // new Cls() into a local.
    QByteArray make(const char *cls, int intoLocal) { return find(cls) + construct(cls, 0) + setLocal(intoLocal); }
    // local.prop = value code.
    QByteArray assign(int l, const char *prop, const QByteArray &value) { return local(l) + value + set(prop); }
    // local.method(args...)
    QByteArray call(int l, const char *m, const std::vector<QByteArray> &args)
    {
        QByteArray c = local(l);
        for (const QByteArray &a : args)
            c += a;
        return c + callVoid(m, int(args.size()));
    }
    QByteArray array(const std::vector<QByteArray> &items)
    {
        QByteArray c;
        for (const QByteArray &a : items)
            c += a;
        return c + op(0x56) + u30(uint32_t(items.size()));
    }
    // addChild(local) on the document.
    QByteArray addChild(int l) { return local(0) + local(l) + callVoid("addChild", 1); }
    QByteArray trace(const QByteArray &value) { return find("trace") + value + callVoid("trace", 1); }

    // A movie whose document class Main (a MovieClip) runs `ctor` when
    // made; `newfunction 3` makes a closure of `listener` (local 1 the
    // event).
    QByteArray movie(const QByteArray &ctor, const QByteArray &listener = op(0x47))
    {
        const QByteArray mMain = name("Main"), mClip = name("MovieClip");
        const QByteArray init = local(0) + op(0x30) + op(0x65) + u30(0) + op(0x60) + mClip + op(0x58) + u30(0) + op(0x68) + mMain + op(0x47);
        const QByteArray body = local(0) + op(0x30) + local(0) + op(0x49) + u30(0) + ctor + op(0x47);
        QByteArray abc = SwfWriter::u16(16) + SwfWriter::u16(46);
        abc += u30(uint32_t(ints.size() + 1));
        for (uint32_t v : ints)
            abc += u30(v);
        abc += u30(0);
        abc += u30(uint32_t(doubles.size() + 1));
        for (double d : doubles) {
            char b[8];
            std::memcpy(b, &d, 8);
            abc += QByteArray(b, 8);
        }
        abc += u30(uint32_t(strings.size()));
        for (size_t i = 1; i < strings.size(); ++i)
            abc += u30(uint32_t(strings[i].size())) + strings[i];
        abc += u30(2) + char(0x16) + u30(0); // the public namespace
        abc += u30(0);
        abc += u30(uint32_t(names.size() + 1));
        for (int n : names)
            abc += char(0x07) + u30(1) + u30(uint32_t(n));
        abc += u30(4);
        for (int i = 0; i < 4; ++i)
            abc += i == 3 ? u30(1) + u30(0) + u30(0) + u30(0) + char(0) : u30(0) + u30(0) + u30(0) + char(0);
        abc += u30(0);
        abc += u30(1) + mMain + mClip + char(0) + u30(0) + u30(1) + u30(0);
        abc += u30(2) + u30(0);
        abc += u30(1) + u30(0) + u30(1) + mMain + char(4) + u30(1) + u30(0);
        auto method = [](int m, const QByteArray &code) {
            return u30(uint32_t(m)) + u30(20) + u30(8) + u30(0) + u30(5) + u30(uint32_t(code.size())) + code + u30(0) + u30(0);
        };
        abc += u30(4) + method(0, init) + method(1, body) + method(2, op(0x47)) + method(3, listener);
        return abcMovie(abc);
    }
};

} // namespace

TEST(Engine, DocumentClassGradientsCurvesAndFigures)
{
    // s = new Shape(); g = s.graphics; m = new Matrix();
    // m.createGradientBox(80, 30, 0, 10, 10);
    // g.beginGradientFill("linear", [0xFF0000, 0x0000FF], [1, 1], [0, 255], m);
    // g.drawRect(10, 10, 80, 30); g.endFill();
    // g.beginFill(0x00FF00); g.drawEllipse(30, 50, 40, 20); g.endFill();
    // g.lineStyle(4, 0); g.moveTo(10, 90); g.curveTo(50, 70, 90, 90);
    As3 a;
    QByteArray code = a.make("Shape", 1) + a.local(1) + a.get("graphics") + a.setLocal(2) + a.make("Matrix", 3);
    code += a.call(3, "createGradientBox", {a.pushInt(80), a.pushInt(30), a.pushInt(0), a.pushInt(10), a.pushInt(10)});
    code += a.call(2, "beginGradientFill", {a.pushString("linear"), a.array({a.pushInt(0xFF0000), a.pushInt(0x0000FF)}),
                                            a.array({a.pushInt(1), a.pushInt(1)}), a.array({a.pushInt(0), a.pushInt(255)}), a.local(3)});
    code += a.call(2, "drawRect", {a.pushInt(10), a.pushInt(10), a.pushInt(80), a.pushInt(30)}) + a.call(2, "endFill", {});
    code += a.call(2, "beginFill", {a.pushInt(0x00FF00)});
    code += a.call(2, "drawEllipse", {a.pushInt(30), a.pushInt(50), a.pushInt(40), a.pushInt(20)}) + a.call(2, "endFill", {});
    code += a.call(2, "lineStyle", {a.pushInt(4), a.pushInt(0)});
    code += a.call(2, "moveTo", {a.pushInt(10), a.pushInt(90)});
    code += a.call(2, "curveTo", {a.pushInt(50), a.pushInt(70), a.pushInt(90), a.pushInt(90)});
    code += a.addChild(1);
    Player p(load(a.movie(code)));
    const QImage img = draw(p);
    const QRgb left = img.pixel(12, 25), mid = img.pixel(50, 25), right = img.pixel(88, 25);
    EXPECT_GT(qRed(left), 220);
    EXPECT_LT(qBlue(left), 40);
    EXPECT_GT(qBlue(right), 220);
    EXPECT_LT(qRed(right), 40);
    EXPECT_NEAR(qRed(mid), 128, 30);
    EXPECT_NEAR(qBlue(mid), 128, 30);
    EXPECT_EQ(QColor(img.pixel(50, 60)), QColor(Qt::green));  // the ellipse
    EXPECT_EQ(QColor(img.pixel(32, 52)), QColor(Qt::white));  // outside its corner
    EXPECT_LT(qRed(img.pixel(50, 80)), 60);                    // the curve's middle, pulled up
    EXPECT_EQ(QColor(img.pixel(50, 89)), QColor(Qt::white));   // not a straight line
}

TEST(Engine, DocumentClassTextFields)
{
    // t = new TextField(); t.x = 10; t.y = 10; t.width = 80; t.height = 40;
    // f = new TextFormat(); f.size = 30; f.color = 0xFF0000;
    // t.defaultTextFormat = f; t.text = "HHHH"; addChild(t);
    // trace(t.text); trace(t.textColor); t.appendText("!"); trace(t.text);
    As3 a;
    QByteArray code = a.make("TextField", 1);
    code += a.assign(1, "x", a.pushInt(10)) + a.assign(1, "y", a.pushInt(10));
    code += a.assign(1, "width", a.pushInt(80)) + a.assign(1, "height", a.pushInt(40));
    code += a.make("TextFormat", 2) + a.assign(2, "size", a.pushInt(30)) + a.assign(2, "color", a.pushInt(0xFF0000));
    code += a.assign(1, "defaultTextFormat", a.local(2)) + a.assign(1, "text", a.pushString("HHHH")) + a.addChild(1);
    code += a.trace(a.local(1) + a.get("text")) + a.trace(a.local(1) + a.get("textColor"));
    code += a.call(1, "appendText", {a.pushString("!")}) + a.trace(a.local(1) + a.get("text"));
    code += a.trace(a.local(1) + a.get("width"));
    Player p(load(a.movie(code)));
    EXPECT_EQ(p.takeTraces(), (QStringList{"HHHH", "16711680", "HHHH!", "80"}));
    const QImage img = draw(p);
    int red = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const QColor c(img.pixel(x, y));
            const bool inField = x >= 10 && x < 90 && y >= 10 && y < 50;
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80 && inField;
            outside += c != QColor(Qt::white) && !inField;
        }
    EXPECT_GT(red, 100);
    EXPECT_EQ(outside, 0);
}

TEST(Engine, DocumentClassMovesItsObjectsEachFrame)
{
    // Four 20x20 red squares made in a loop-free way: s1 at x 0 moves 10
    // pixels right each frame; s2 is scaled twice as wide; s3 is hidden;
    // s4 is turned a quarter about its corner and half transparent.
    As3 a;
    QByteArray code;
    const int ys[] = {0, 25, 50, 75};
    for (int i = 0; i < 4; ++i) {
        const int l = 1 + i;
        code += a.make("Shape", l) + a.local(l) + a.get("graphics") + a.setLocal(5);
        code += a.call(5, "beginFill", {a.pushInt(0xFF0000)});
        code += a.call(5, "drawRect", {a.pushInt(0), a.pushInt(0), a.pushInt(20), a.pushInt(20)});
        code += a.assign(l, "y", a.pushInt(uint32_t(ys[i]))) + a.addChild(l);
    }
    code += a.local(1) + a.pushString("enterFrame") + a.op(0x40) + u30(3) + a.callVoid("addEventListener", 2);
    code += a.assign(2, "scaleX", a.pushInt(2));
    code += a.assign(3, "visible", a.op(0x27));
    code += a.assign(4, "x", a.pushInt(40)) + a.assign(4, "rotation", a.pushInt(90)) + a.assign(4, "alpha", a.pushNumber(0.5));
    // s = e.currentTarget; s.x = s.x + 10
    const QByteArray listener = a.local(1) + a.get("currentTarget") + a.setLocal(2) + a.local(2) + a.local(2) + a.get("x")
                                + a.pushInt(10) + a.op(0xA0) + a.set("x") + a.op(0x47);
    Player p(load(a.movie(code, listener)));
    auto isRed = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60; };
    QImage img = draw(p);
    EXPECT_TRUE(isRed(img.pixel(5, 5)));
    EXPECT_TRUE(isRed(img.pixel(35, 30)));   // twice as wide
    EXPECT_FALSE(isRed(img.pixel(45, 30)));
    EXPECT_EQ(QColor(img.pixel(5, 55)), QColor(Qt::white)); // hidden
    // Turned a quarter: from x 20 to 40, y 75 to 95, half red.
    EXPECT_NEAR(qGreen(img.pixel(30, 85)), 128, 20);
    EXPECT_EQ(qRed(img.pixel(30, 85)), 255);
    EXPECT_EQ(QColor(img.pixel(45, 85)), QColor(Qt::white));
    for (int i = 0; i < 3; ++i)
        p.tick();
    img = draw(p);
    EXPECT_EQ(QColor(img.pixel(5, 5)), QColor(Qt::white));
    EXPECT_TRUE(isRed(img.pixel(45, 5)));
    EXPECT_EQ(QColor(img.pixel(55, 5)), QColor(Qt::white));
}

TEST(Engine, DocumentClassChildOrderAndTimers)
{
    // a (red) and c (blue), 20x20 at the corner, b unnamed-but-"b":
    // addChild(a); addChild(b); addChildAt(c, 0); trace(getChildIndex(c));
    // setChildIndex(c, 2); trace(getChildIndex(c)); trace(getChildByName("b").name);
    // removeChildAt(1); trace(numChildren); trace(contains(c));
    // t = new Timer(100, 2); t.addEventListener("timer", f);
    // t.addEventListener("timerComplete", f); t.start();   f: trace(e.type)
    As3 a;
    QByteArray code;
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    const char *names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        code += a.make("Shape", 1 + i) + a.local(1 + i) + a.get("graphics") + a.setLocal(5);
        code += a.call(5, "beginFill", {a.pushInt(colours[i])});
        code += a.call(5, "drawRect", {a.pushInt(0), a.pushInt(0), a.pushInt(20), a.pushInt(20)});
        code += a.assign(1 + i, "name", a.pushString(names[i]));
    }
    code += a.addChild(1) + a.addChild(2) + a.local(0) + a.local(3) + a.pushInt(0) + a.callVoid("addChildAt", 2);
    auto value = [&](const char *m, const QByteArray &args, int argc) { return a.local(0) + args + As3::op(0x46) + a.name(m) + u30(uint32_t(argc)); };
    code += a.trace(value("getChildIndex", a.local(3), 1));
    code += a.local(0) + a.local(3) + a.pushInt(2) + a.callVoid("setChildIndex", 2);
    code += a.trace(value("getChildIndex", a.local(3), 1));
    code += a.trace(value("getChildByName", a.pushString("b"), 1) + a.get("name"));
    code += a.local(0) + a.pushInt(1) + a.callVoid("removeChildAt", 1);
    code += a.trace(a.local(0) + a.get("numChildren")) + a.trace(value("contains", a.local(3), 1));
    code += a.find("Timer") + a.pushInt(100) + a.pushInt(2) + a.construct("Timer", 2) + a.setLocal(4);
    for (const char *type : {"timer", "timerComplete"})
        code += a.local(4) + a.pushString(type) + As3::op(0x40) + u30(3) + a.callVoid("addEventListener", 2);
    code += a.call(4, "start", {});
    const QByteArray listener = a.trace(a.local(1) + a.get("type")) + As3::op(0x47);
    Player p(load(a.movie(code, listener)));
    EXPECT_EQ(p.takeTraces(), (QStringList{"0", "2", "b", "2", "true"}));
    EXPECT_EQ(QColor(draw(p).pixel(10, 10)), QColor(Qt::blue)); // c went on top, b went away
    for (int i = 0; i < 6; ++i)
        p.tick();
    EXPECT_EQ(p.takeTraces(), (QStringList{"timer", "timer", "timerComplete"}));
}

TEST(Engine, DocumentClassColoursFiltersAndBlendModes)
{
    // square(n, colour, x, y, size) makes local n a filled square, added.
    // s1 (red) turned green by transform.colorTransform; s2 (blue) with a
    // red GlowFilter; s4 (red, multiply) over s3 (grey).
    As3 a;
    auto square = [&](int l, uint32_t colour, int x, int y, int size) {
        QByteArray c = a.make("Shape", l) + a.local(l) + a.get("graphics") + a.setLocal(5);
        c += a.call(5, "beginFill", {a.pushInt(colour)});
        c += a.call(5, "drawRect", {a.pushInt(uint32_t(x)), a.pushInt(uint32_t(y)), a.pushInt(uint32_t(size)), a.pushInt(uint32_t(size))});
        return c + a.addChild(l);
    };
    QByteArray code = square(1, 0xFF0000, 10, 10, 20) + square(2, 0x0000FF, 40, 10, 20) + square(3, 0x808080, 70, 50, 30)
                    + square(4, 0xFF0000, 75, 55, 20);
    code += a.local(1) + a.get("transform") + a.find("ColorTransform");
    for (uint32_t v : {0, 0, 0, 1, 0, 255, 0, 0})
        code += a.pushInt(v);
    code += a.construct("ColorTransform", 8) + a.set("colorTransform");
    code += a.local(2) + a.find("GlowFilter") + a.pushInt(0xFF0000) + a.pushInt(1) + a.pushInt(8) + a.pushInt(8) + a.pushInt(4)
          + a.construct("GlowFilter", 5) + As3::op(0x56) + u30(1) + a.set("filters");
    code += a.assign(4, "blendMode", a.pushString("multiply")) + a.trace(a.local(4) + a.get("blendMode"));
    code += a.trace(a.local(1) + a.get("transform") + a.get("colorTransform") + a.get("greenOffset"));
    Player p(load(a.movie(code)));
    EXPECT_EQ(p.takeTraces(), (QStringList{"multiply", "255"}));
    const QImage img = draw(p);
    EXPECT_EQ(QColor(img.pixel(20, 20)), QColor(Qt::green));
    EXPECT_EQ(QColor(img.pixel(50, 20)), QColor(Qt::blue));
    for (const QPoint at : {QPoint(37, 20), QPoint(50, 7)}) { // the glow just outside
        EXPECT_GT(qRed(img.pixel(at)), 150);
        EXPECT_LT(qGreen(img.pixel(at)), 200);
    }
    EXPECT_EQ(QColor(img.pixel(90, 20)), QColor(Qt::white));
    const QColor multiplied(img.pixel(85, 65));
    EXPECT_NEAR(multiplied.red(), 128, 3);
    EXPECT_LT(multiplied.green(), 4);
}
TEST(Engine, ScriptMadeTextFields)
{
    // _root.createTextField("t", 1, 10, 10, 80, 40); t.text = "HHHH";
    // fmt = new TextFormat(); fmt.color = 0xFF0000; fmt.size = 30;
    // t.setTextFormat(fmt);
    const QByteArray getVar(1, char(0x1C)), setMember(1, char(0x4F));
    QByteArray code;
    for (double v : {40, 80, 10, 10, 1})
        code += actPushNumber(v);
    code += actPush("t") + actPushNumber(6) + actPush("_root") + getVar + actPush("createTextField") + QByteArray("\x52\x17", 2);
    code += actPush("t") + getVar + actPush("text") + actPush("HHHH") + setMember;
    code += actPush("fmt") + actPushNumber(0) + actPush("TextFormat") + QByteArray("\x40\x1D", 2);
    code += actPush("fmt") + getVar + actPush("color") + actPushNumber(0xFF0000) + setMember;
    code += actPush("fmt") + getVar + actPush("size") + actPushNumber(30) + setMember;
    code += actPush("fmt") + getVar + actPushNumber(1) + actPush("t") + getVar + actPush("setTextFormat") + QByteArray("\x52\x17", 2);
    SwfWriter w(7, 100, 100, 12, 1);
    w.background(255, 255, 255);
    w.tag(12, doAction(code + actStop()));
    w.showFrame();
    Player p(load(w.fws()));
    DisplayObject *t = p.resolveTarget("/t", &p.root());
    ASSERT_TRUE(t);
    EXPECT_EQ(p.interpreter().toString(p.interpreter().get(t->object(), "text")), "HHHH");
    // textColor is the colour new text takes, which setTextFormat leaves.
    EXPECT_EQ(p.interpreter().toNumber(p.interpreter().get(t->object(), "textColor")), 0);
    const QImage img = draw(p);
    int red = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const QColor c(img.pixel(x, y));
            const bool isRed = c.red() > 200 && c.green() < 80 && c.blue() < 80;
            const bool inField = x >= 10 && x < 90 && y >= 10 && y < 50;
            red += isRed && inField;
            outside += c != QColor(Qt::white) && !inField;
        }
    EXPECT_GT(red, 100); // big red letters
    EXPECT_EQ(outside, 0);
}

TEST(Engine, TextFormatsAndFieldsConvertWhatScriptsStore)
{
    const QByteArray getVar(1, char(0x1C)), setVar(1, char(0x1D)), setMember(1, char(0x4F)), getMember(1, char(0x4E)),
        trace(1, char(0x26));
    // obj.field = value; trace(obj.field)
    auto assign = [&](const char *obj, const char *field, const QByteArray &value) {
        return actPush(obj) + getVar + actPush(field) + value + setMember + actPush(obj) + getVar + actPush(field) + getMember
               + trace;
    };
    const QString longName(70, QLatin1Char('x'));
    // fmt = new TextFormat("f", "10.9"); trace(fmt.size)
    QByteArray code = actPush("fmt") + actPush("10.9") + actPush("f") + actPushNumber(2) + actPush("TextFormat")
                      + QByteArray("\x40", 1) + setVar + actPush("fmt") + getVar + actPush("size") + getMember + trace;
    const struct {
        const char *field;
        QByteArray value;
        QString shown;
    } cases[] = {
        {"size", actPush("2.5"), "2"},          // setters round half to even
        {"size", actPush("1.5"), "2"},
        {"indent", actPushNumber(-3), "-3"},
        {"leftMargin", actPushNumber(-3), "0"}, // margins are never negative
        {"color", actPushNumber(-1), "4294967295"},
        {"align", actPush("CENTER"), "center"},
        {"align", actPush("middle"), "center"}, // unknown alignments change nothing
        {"font", actPush(longName), longName.left(64)},
    };
    QStringList expected{"10"};
    for (const auto &c : cases) {
        code += assign("fmt", c.field, c.value);
        expected << c.shown;
    }
    // A script-made field: dynamic, sized in whole pixels, its properties
    // checked and converted.
    for (double v : {40, 80, 10, 10, 1})
        code += actPushNumber(v);
    code += actPush("t") + actPushNumber(6) + actPush("_root") + getVar + actPush("createTextField") + QByteArray("\x52\x17", 2);
    code += actPush("t") + getVar + actPush("type") + getMember + trace;
    code += actPush("t") + getVar + actPush("maxChars") + getMember + trace;
    code += assign("t", "autoSize", actPush("RIGHT")) + assign("t", "autoSize", actPush("true"));
    code += assign("t", "type", actPush("Input")) + assign("t", "type", actPush("other"));
    code += assign("t", "backgroundColor", actPushNumber(-1));
    expected << "dynamic" << "null" << "right" << "none" << "input" << "input" << "16777215";
    SwfWriter w(8, 100, 100, 12, 1);
    w.tag(12, doAction(code + actStop()));
    w.showFrame();
    Player p(load(w.fws()));
    EXPECT_EQ(p.takeTraces(), expected);
}

TEST(Engine, ClipsWithPressHandlersActAsButtons)
{
    // A sprite holding a 20-pixel square at 10,10, with on(press),
    // on(release), on(releaseOutside) and on(rollOver) handlers.
    auto event = [](uint32_t flags, const QString &text) {
        const QByteArray body = actTrace(text) + actEnd();
        return SwfWriter::u32(flags) + SwfWriter::u32(uint32_t(body.size())) + body;
    };
    const uint32_t press = 1u << 10, release = 1u << 11, outside = 1u << 12, over = 1u << 13;
    SwfWriter w(6, 100, 100, 12, 1);
    w.tag(32, rectShape(1, 200, 200, 400, 400, solidFill(0xFF0000FF)));
    // Its frames are labelled for the button states.
    const QByteArray label = QByteArray(1, 0);
    w.tag(39, defineSprite(5, 3, tagBytes(26, placeObject2(1, 1)) + tagBytes(43, "_up" + label) + tagBytes(1, {})
                                   + tagBytes(43, "_over" + label) + tagBytes(1, {}) + tagBytes(43, "_down" + label) + tagBytes(1, {})));
    w.tag(26, QByteArray(1, char(0x82)) + SwfWriter::u16(1) + SwfWriter::u16(5) + SwfWriter::u16(0)
                  + SwfWriter::u32(press | release | outside | over) + event(press, "press") + event(release, "release")
                  + event(outside, "outside") + event(over, "over") + SwfWriter::u32(0));
    w.tag(12, doAction(actStop()));
    w.showFrame();
    Player p(load(w.fws()));
    p.takeTraces();
    p.mouseMove(QPointF(1000, 1000)); // 50,50: outside the square
    EXPECT_FALSE(p.overButton());
    p.mouseMove(QPointF(400, 400));
    EXPECT_TRUE(p.overButton());
    DisplayObject *clip = p.root().childAt(1);
    ASSERT_TRUE(clip);
    EXPECT_EQ(p.interpreter().toNumber(p.getProperty(clip, 4)), 2); // _over
    p.mouseDown(QPointF(400, 400));
    EXPECT_EQ(p.interpreter().toNumber(p.getProperty(clip, 4)), 3); // _down
    p.mouseUp(QPointF(400, 400));
    EXPECT_EQ(p.takeTraces(), (QStringList{"over", "press", "release"}));
    p.mouseDown(QPointF(400, 400));
    p.mouseMove(QPointF(1500, 1500));
    p.mouseUp(QPointF(1500, 1500));
    EXPECT_EQ(p.takeTraces(), (QStringList{"press", "outside"}));
}

TEST(Engine, ObjectsThatOnlyHoldEachOtherAreFreed)
{
    Player p(load(steppingMovie(1, {})));
    avm1::Interpreter &in = p.interpreter();
    const size_t before = in.liveObjects();
    // Classes: each constructor and its prototype point at each other.
    for (int i = 0; i < 1000; ++i) {
        avm1::ObjectPtr proto = in.newObject();
        in.newClass([](avm1::Interpreter &, const avm1::Value &, avm1::Args &) { return avm1::Value(); }, proto);
    }
    // One kept where scripts reach it, cycle and all.
    avm1::ObjectPtr kept = in.newObject();
    in.set(kept, "self", avm1::Value(kept));
    in.set(kept, "n", avm1::Value(7));
    in.set(p.root().object(), "kept", avm1::Value(kept));
    EXPECT_GT(in.liveObjects(), before + 2000);
    in.collectGarbage();
    EXPECT_LT(in.liveObjects(), before + 10);
    EXPECT_EQ(in.toNumber(in.get(in.get(in.get(p.root().object(), "kept").o, "self").o, "n")), 7);
}

TEST(Engine, NumbersAndArraysAsText)
{
    Player p(load(steppingMovie(1, {})));
    auto inBase = [](double n, double radix) {
        return actPushNumber(radix) + actPushNumber(1) + actPushNumber(n) + actPush("toString") + QByteArray("\x52\x26", 2);
    };
    p.interpreter().runActions(&p.root(), inBase(255, 16) + inBase(-10, 2) + inBase(35, 36) + inBase(7, 10) + actEnd());
    EXPECT_EQ(p.takeTraces(), (QStringList{"ff", "-1010", "z", "7"}));

    // An array holding itself twice is not written without end: the
    // script stops at the player's depth limit, the movie goes on.
    const QByteArray getVar(1, char(0x1C)), setMember(1, char(0x4F));
    QByteArray self = actPush("a") + actPushNumber(0) + QByteArray(1, char(0x42)) + QByteArray(1, char(0x1D));
    for (int i : {0, 1})
        self += actPush("a") + getVar + actPushNumber(i) + actPush("a") + getVar + setMember;
    p.interpreter().runActions(&p.root(), self + actPush("a") + getVar + QByteArray(1, char(0x26)) + actEnd());
    EXPECT_TRUE(p.takeTraces().isEmpty());
    p.interpreter().runActions(&p.root(), actPush("after") + QByteArray(1, char(0x26)) + actEnd());
    EXPECT_EQ(p.takeTraces(), QStringList{"after"});
}

TEST(Engine, KeysHeldTogetherAndKeyListeners)
{
    // obj = {}; obj.onKeyDown = function () { trace("down"); }; Key.addListener(obj);
    const QByteArray getVar(1, char(0x1C));
    const QByteArray body = actTrace("down");
    const QByteArray function = QByteArray(1, char(0x9B)) + SwfWriter::u16(5) + QByteArray(1, '\0') + SwfWriter::u16(0)
                              + SwfWriter::u16(uint16_t(body.size())) + body;
    const QByteArray code = actPush("obj") + actPushNumber(0) + QByteArray("\x43\x1D", 2)
                          + actPush("obj") + getVar + actPush("onKeyDown") + function + QByteArray(1, char(0x4F))
                          + actPush("obj") + getVar + actPushNumber(1) + actPush("Key") + getVar + actPush("addListener")
                          + QByteArray("\x52\x17", 2);
    Player p(load(steppingMovie(1, {{0, code + actStop()}})));
    const avm1::ObjectPtr key = p.interpreter().get(p.interpreter().global(), "Key").o;
    ASSERT_TRUE(key);
    auto down = [&](int code) { return p.interpreter().toBool(p.interpreter().callMethod(key, "isDown", {avm1::Value(code)})); };
    p.keyDown(37, 0);
    p.keyDown(32, ' ');
    EXPECT_TRUE(down(37));
    EXPECT_TRUE(down(32));
    p.keyUp(37);
    EXPECT_FALSE(down(37));
    EXPECT_TRUE(down(32));
    EXPECT_EQ(p.takeTraces(), (QStringList{"down", "down"}));
}

TEST(Engine, ArraySortingWithOptionsAndUnreliableComparisons)
{
    Player p(load(steppingMovie(1, {})));
    avm1::Interpreter &in = p.interpreter();
    auto text = [&](const avm1::ObjectPtr &a) { return in.toString(avm1::Value(a)); };
    auto numbers = [&](std::initializer_list<double> list) {
        std::vector<avm1::Value> v;
        for (double d : list)
            v.push_back(avm1::Value(d));
        return in.newArray(v);
    };
    avm1::ObjectPtr a = numbers({10, 9, 100, 1});
    in.callMethod(a, "sort", {});
    EXPECT_EQ(text(a), "1,10,100,9");
    in.callMethod(a, "sort", {avm1::Value(16 | 2)});
    EXPECT_EQ(text(a), "100,10,9,1");

    // Records by one field, then by another as numbers, descending.
    std::vector<avm1::Value> records;
    for (auto [name, value] : {std::pair{"b", 2}, std::pair{"a", 3}, std::pair{"c", 1}}) {
        avm1::ObjectPtr r = in.newObject();
        in.set(r, "n", avm1::Value(name));
        in.set(r, "v", avm1::Value(value));
        records.push_back(avm1::Value(r));
    }
    avm1::ObjectPtr list = in.newArray(records);
    const avm1::Value indices = in.callMethod(list, "sortOn", {avm1::Value("n"), avm1::Value(8)});
    EXPECT_EQ(in.toString(indices), "1,0,2");
    in.callMethod(list, "sortOn", {avm1::Value("v"), avm1::Value(16 | 2)});
    EXPECT_EQ(in.toString(in.get(in.get(list, "0").o, "n")), "a");

    // A comparison that contradicts itself (a shuffle) keeps every element.
    std::vector<avm1::Value> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(avm1::Value(double(i)));
    avm1::ObjectPtr shuffled = in.newArray(many);
    int calls = 0;
    avm1::ObjectPtr chaos = in.newFunction([&calls](avm1::Interpreter &, const avm1::Value &, avm1::Args &) {
        return avm1::Value(double((++calls * 7919) % 3) - 1);
    });
    in.callMethod(shuffled, "sort", {avm1::Value(chaos)});
    std::vector<int> seen;
    for (int i = 0; i < 300; ++i)
        seen.push_back(int(in.toNumber(in.get(shuffled, QString::number(i)))));
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(seen[size_t(i)], i);
}

TEST(Engine, HitTestsByBoundsAndByShape)
{
    // "pair": squares at 10..20 and 40..50 (a gap between); "near"
    // overlaps the second; "far" stands apart.
    SwfWriter w(6, 200, 100, 12, 1);
    w.tag(32, rectShape(1, 200, 200, 200, 200, solidFill(0xFF0000FF)));
    w.tag(32, rectShape(2, 800, 200, 200, 200, solidFill(0xFF0000FF)));
    w.tag(39, defineSprite(3, 1, tagBytes(26, placeObject2(1, 1)) + tagBytes(26, placeObject2(2, 2)) + tagBytes(1, {})));
    w.tag(39, defineSprite(4, 1, tagBytes(26, placeObject2(1, 1)) + tagBytes(1, {})));
    w.tag(26, placeObject2(1, 3, 0, 0, "pair"));
    w.tag(26, placeObject2(2, 4, 700, 0, "near"));
    w.tag(26, placeObject2(3, 4, 2000, 0, "far"));
    w.showFrame();
    Player p(load(w.fws()));
    avm1::Interpreter &in = p.interpreter();
    const avm1::ObjectPtr pair = p.resolveTarget("/pair", &p.root())->object();
    auto hit = [&](std::vector<avm1::Value> args) { return in.toBool(in.callMethod(pair, "hitTest", std::move(args))); };
    EXPECT_TRUE(hit({avm1::Value(30), avm1::Value(15)}));                   // in the bounds, in the gap
    EXPECT_FALSE(hit({avm1::Value(30), avm1::Value(15), avm1::Value(true)})); // but not on the shape
    EXPECT_TRUE(hit({avm1::Value(45), avm1::Value(15), avm1::Value(true)}));
    EXPECT_FALSE(hit({avm1::Value(5), avm1::Value(5)}));
    EXPECT_TRUE(hit({avm1::Value(p.resolveTarget("/near", &p.root())->object())}));
    EXPECT_FALSE(hit({avm1::Value(p.resolveTarget("/far", &p.root())->object())}));
}

TEST(Engine, EndlessScriptIsCutOffAndUrlsAreOnlyRecorded)
{
    SwfWriter w(6, 50, 50, 12, 2);
    w.tag(12, doAction(actGetURL("http://example.invalid/") + actTrace("before") + actJump(-5)));
    w.showFrame();
    w.showFrame();
    Player p(load(w.fws()));
    p.tick(); // returns: the budget ends the loop
    EXPECT_EQ(p.takeUrls().value(0), "http://example.invalid/");
    EXPECT_EQ(p.takeTraces().value(0), "before");
}

TEST(Engine, EndlessEventHandlerIsCutOff)
{
    // function f() { for (;;) {} }  onEnterFrame = f;
    const QByteArray body = actJump(-5);
    QByteArray def = QByteArray("f\0", 2) + SwfWriter::u16(0) + SwfWriter::u16(uint16_t(body.size()));
    QByteArray code = QByteArray(1, char(0x9B)) + SwfWriter::u16(uint16_t(def.size())) + def + body;
    code += actPush("onEnterFrame") + actPush("f") + QByteArray(1, char(0x1C)) + QByteArray(1, char(0x1D));
    code += actTrace("set");
    SwfWriter w(6, 50, 50, 12, 2);
    w.tag(12, doAction(code));
    w.showFrame();
    w.showFrame();
    Player p(load(w.fws()));
    p.tick(); // the handler runs out of budget; the player goes on
    p.tick();
    EXPECT_EQ(p.takeTraces(), QStringList{"set"});
}

TEST(Engine, PropertiesAsTheHostSetsThem)
{
    Player p(load(steppingMovie(1, {})));
    Clip &root = p.root();
    p.setProperty(&root, 0, avm1::Value(10));
    p.setProperty(&root, 1, avm1::Value(5));
    EXPECT_EQ(p.interpreter().toNumber(p.getProperty(&root, 0)), 10);
    EXPECT_EQ(p.interpreter().toNumber(p.getProperty(&root, 1)), 5);
    p.setProperty(&root, 2, avm1::Value(50));
    p.setProperty(&root, 6, avm1::Value(40));
    EXPECT_NEAR(root.matrix.m11(), 0.5, 1e-9);
    EXPECT_NEAR(root.cxform.am, 0.4, 1e-9);
    p.setProperty(&root, 10, avm1::Value(90));
    EXPECT_NEAR(root.matrix.m12(), 0.5, 1e-9); // 50 % scale rotated a quarter turn

    // Size: the 10-pixel square made 40 wide and 5 high, measured unrotated.
    Player q(load(steppingMovie(1, {})));
    Clip &r = q.root();
    q.setProperty(&r, 8, avm1::Value(40));
    q.setProperty(&r, 9, avm1::Value(5));
    EXPECT_NEAR(q.interpreter().toNumber(q.getProperty(&r, 2)), 400, 1e-6);
    EXPECT_NEAR(q.interpreter().toNumber(q.getProperty(&r, 3)), 50, 1e-6);
    EXPECT_NEAR(q.interpreter().toNumber(q.getProperty(&r, 8)), 40, 1e-6);
    // Flattened along one axis, it measures nothing either way.
    q.setProperty(&r, 2, avm1::Value(0));
    EXPECT_EQ(q.interpreter().toNumber(q.getProperty(&r, 8)), 0);
    EXPECT_EQ(q.interpreter().toNumber(q.getProperty(&r, 9)), 0);
}

TEST(Engine, BevelAndInnerGlowFilters)
{
    // A red 40x40 square at (20, 20) on blue, with one filter.
    auto movie = [](const QByteArray &filter) {
        SwfWriter w(8, 100, 100);
        w.background(0, 0, 255);
        w.tag(32, rectShape(1, 400, 400, 800, 800, solidFill(0xFF0000FF)));
        QByteArray po3;
        po3.append(char(0x06)).append(char(0x01));
        po3 += SwfWriter::u16(1) + SwfWriter::u16(1) + QByteArray(1, '\0');
        po3.append(char(1)); // one filter
        w.tag(70, po3 + filter);
        w.showFrame();
        return w.fws();
    };
    // Inner bevel lit from the top left: black shadow, white highlight.
    const QByteArray bevel = QByteArray(1, char(3)) + QByteArray::fromHex("000000ff") + QByteArray::fromHex("ffffffff")
                           + SwfWriter::u32(2 << 16) + SwfWriter::u32(2 << 16) + SwfWriter::u32(51472) + SwfWriter::u32(4 << 16)
                           + SwfWriter::u16(256) + QByteArray(1, char(0x81));
    Player bevelled(load(movie(bevel)));
    const QImage a = draw(bevelled);
    EXPECT_GT(qGreen(a.pixel(22, 22)), 60); // lit corner
    EXPECT_LT(qRed(a.pixel(57, 57)), 200);  // shaded corner
    EXPECT_EQ(QColor(a.pixel(40, 40)), QColor(Qt::red));
    EXPECT_EQ(QColor(a.pixel(15, 15)), QColor(0, 0, 255)); // nothing outside

    // Yellow inner glow.
    const QByteArray glow = QByteArray(1, char(2)) + QByteArray::fromHex("ffff00ff") + SwfWriter::u32(6 << 16) + SwfWriter::u32(6 << 16)
                          + SwfWriter::u16(512) + QByteArray(1, char(0xA1));
    Player glowing(load(movie(glow)));
    const QImage b = draw(glowing);
    EXPECT_GT(qGreen(b.pixel(21, 40)), 60);
    EXPECT_LT(qGreen(b.pixel(40, 40)), 30);
    EXPECT_EQ(QColor(b.pixel(10, 40)), QColor(0, 0, 255));
}

TEST(Engine, MorphAtHalfway)
{
    SwfWriter w(6, 100, 100);
    w.tag(46, rectMorph(1, QRect(0, 0, 400, 400), QRect(1200, 1200, 400, 400), 0xFF0000FF, 0x0000FFFF));
    w.tag(26, placeObject2(1, 1, 0, 0, QString(), 32768));
    w.showFrame();
    Player p(load(w.fws()));
    const QImage img = draw(p);
    const QColor mid(img.pixel(40, 40));
    EXPECT_NEAR(mid.red(), 128, 3);
    EXPECT_NEAR(mid.blue(), 127, 3);
    EXPECT_EQ(qAlpha(img.pixel(5, 5)), 255); // white stage background
    EXPECT_EQ(QColor(img.pixel(5, 5)), QColor(255, 255, 255));
}

TEST(Engine, DropShadowAndBlurFilters)
{
    // A white 40x40 square at (20, 20) with a black drop shadow 10 pixels
    // to the right, then the same square blurred.
    auto movie = [](bool shadow) {
        SwfWriter w(8, 100, 100);
        w.background(0, 0, 255);
        w.tag(32, rectShape(1, 400, 400, 800, 800, solidFill(0xFFFFFFFF)));
        QByteArray po3;
        po3.append(char(0x06)).append(char(0x01)); // character, matrix | filters
        po3 += SwfWriter::u16(1) + SwfWriter::u16(1) + QByteArray(1, '\0');
        po3.append(char(1));
        if (shadow) {
            po3.append(char(0));
            po3 += QByteArray::fromHex("000000ff");
            po3 += SwfWriter::u32(2 << 16) + SwfWriter::u32(2 << 16);                 // blur
            po3 += SwfWriter::u32(0) + SwfWriter::u32(10 << 16);                      // angle 0, distance 10
            po3 += SwfWriter::u16(256);                                              // strength 1
            po3.append(char(0x21));
        } else {
            po3.append(char(1));
            po3 += SwfWriter::u32(8 << 16) + SwfWriter::u32(8 << 16);
            po3.append(char(1 << 3));
        }
        w.tag(70, po3);
        w.showFrame();
        return w.fws();
    };
    Player shadowed(load(movie(true)));
    const QImage a = draw(shadowed);
    EXPECT_EQ(QColor(a.pixel(30, 40)), QColor(255, 255, 255)); // the square itself
    EXPECT_LT(qGray(a.pixel(65, 40)), 80);                      // its shadow, right of it
    EXPECT_EQ(QColor(a.pixel(40, 70)), QColor(0, 0, 255));      // nothing below

    Player blurred(load(movie(false)));
    const QImage b = draw(blurred);
    const QRgb edge = b.pixel(20, 40); // on the square's left edge: half white, half blue
    EXPECT_GT(qRed(edge), 40);
    EXPECT_LT(qRed(edge), 215);
    EXPECT_EQ(QColor(b.pixel(40, 40)), QColor(255, 255, 255)); // the middle stays white

    // Every blurred pixel stays exactly as it was (digests of both frames).
    auto digest = [](const QImage &img) {
        const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
        return QCryptographicHash::hash(QByteArrayView(argb.constBits(), argb.sizeInBytes()), QCryptographicHash::Sha1)
            .toHex()
            .toStdString();
    };
    EXPECT_EQ(digest(a), "851c0012e810d8244d9532eb2d69770704a4ab4b");
    EXPECT_EQ(digest(b), "1ab628f00c9fa72d5c7c255d5799ba8e1f1dae63");
}

TEST(Engine, ChineseDeviceTextIsDrawn)
{
    SwfWriter w(8, 200, 60);
    w.tag(37, editText(1, QRect(0, 0, 4000, 1200), QStringLiteral("中文动画"), 0x000000FF, 600));
    w.tag(26, placeObject2(1, 1));
    w.showFrame();
    Player p(load(w.fws()));
    const QImage img = draw(p);
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            dark += qGray(img.pixel(x, y)) < 100;
    EXPECT_GT(dark, 50);
}

TEST(Engine, EditTextInEmbeddedOutlines)
{
    // "AAA" in a font whose A is a full-em square, 400 twips high: three
    // 20-pixel squares in a row from the text field's inner corner.
    SwfWriter w(8, 120, 60);
    w.background(255, 255, 255);
    w.tag(48, squareFont(1, 'A'));
    w.tag(37, outlineText(2, QRect(0, 0, 2400, 800), 1, 400, "AAA", 0x000000FF));
    w.tag(26, placeObject2(1, 2));
    w.showFrame();
    Player p(load(w.fws()));
    const QImage img = draw(p);
    for (int x : {10, 32, 54}) // advance: the glyph plus a tenth of the em
        EXPECT_EQ(QColor(img.pixel(x, 15)), QColor(0, 0, 0)) << x;
    EXPECT_EQ(QColor(img.pixel(90, 15)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(img.pixel(30, 40)), QColor(255, 255, 255));
}

TEST(Engine, DamagedInputLoadsOrFailsCleanly)
{
    const QByteArray good = steppingMovie(3, {{1, actTrace("x")}});
    QString error;
    EXPECT_FALSE(Movie::load("not a movie at all", &error));
    EXPECT_FALSE(error.isEmpty());
    for (int cut : {9, 20, 40, int(good.size()) - 7}) {
        auto m = Movie::load(good.left(cut), &error);
        if (m) {
            Player p(m);
            p.tick();
            draw(p);
        }
    }
    // A sprite that places itself.
    SwfWriter self(6);
    self.tag(39, defineSprite(3, 1, tagBytes(26, placeObject2(1, 3)) + tagBytes(1, {})));
    self.tag(26, placeObject2(1, 3));
    self.showFrame();
    {
        Player p(load(self.fws()));
        p.tick();
    }

    // A font whose name runs past the end of its tag.
    SwfWriter font(8);
    font.tag(48, SwfWriter::u16(1) + QByteArray::fromHex("0000ff") + "ab");
    font.showFrame();
    ASSERT_TRUE(Movie::load(font.fws(), &error));

    QByteArray cws = SwfWriter(6).cws();
    cws[4] = cws[5] = cws[6] = char(0xFF);
    auto m = Movie::load(cws, &error);
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->complete);
}

TEST(Engine, HeaderKeepsTheSignatureAsStored)
{
    // What `swfrender info` prints: a compressed movie says so.
    SwfWriter w(8, 20, 20);
    w.showFrame();
    for (const auto &[bytes, sig] : {std::pair{w.fws(), "FWS"}, std::pair{w.cws(), "CWS"}}) {
        auto m = load(bytes);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->header.signature, QByteArray(sig));
        EXPECT_EQ(m->header.version, 8);
        EXPECT_EQ(m->frameRect().width(), 400);
    }
}

TEST(Engine, PicturesLoadAsOneFrameMovies)
{
    const QByteArray jpeg = test::makeJpeg(40, 30, 0x00FF00);
    auto m = load(jpeg);
    ASSERT_TRUE(m);
    Player p(m);
    EXPECT_EQ(p.totalFrames(), 1);
    EXPECT_EQ(m->frameRect().width(), 800);
    const QImage img = draw(p);
    EXPECT_GT(qGreen(img.pixel(1, 1)), 150);
}

TEST(Engine, ScriptStartsAnAttachedSound)
{
    QByteArray pcm(4410 * 2, '\x10');
    SwfWriter w(6, 50, 50, 12, 1);
    w.tag(14, SwfWriter::defineSound(7, (3 << 4) | (3 << 2) | 2, 4410, pcm));
    w.tag(56, SwfWriter::u16(1) + SwfWriter::u16(7) + QByteArray("snd\0", 4));
    const QByteArray op = [] {
        QByteArray b;
        b.append(char(0x1C)); // GetVariable
        return b;
    }();
    // s = new Sound(); s.attachSound("snd"); s.start();
    QByteArray code = actPush("s") + actPushNumber(0) + actPush("Sound") + QByteArray(1, char(0x40)) + QByteArray(1, char(0x1D));
    code += actPush("snd") + actPushNumber(1) + actPush("s") + op + actPush("attachSound") + QByteArray(1, char(0x52)) + QByteArray(1, char(0x17));
    code += actPushNumber(0) + actPush("s") + op + actPush("start") + QByteArray(1, char(0x52)) + QByteArray(1, char(0x17));
    w.tag(12, doAction(code));
    w.showFrame();
    Player p(load(w.fws()));
    EXPECT_EQ(p.audio().activeVoices(), 1);
}

TEST(Engine, EventSoundIsMixed)
{
    QByteArray pcm;
    for (int i = 0; i < 4410; ++i)
        pcm += SwfWriter::u16(uint16_t(i % 2 ? 8000 : -8000));
    SwfWriter w(6, 50, 50, 12, 1);
    w.tag(14, SwfWriter::defineSound(7, (3 << 4) | (3 << 2) | 2, 4410, pcm));
    w.tag(15, SwfWriter::u16(7) + QByteArray(1, '\0'));
    w.showFrame();
    Player p(load(w.fws()));
    ASSERT_EQ(p.soundLog.size(), 1u);
    EXPECT_EQ(p.soundLog[0].soundId, 7);
    std::vector<int16_t> buf(2 * 512);
    p.audio().read(buf.data(), 512);
    EXPECT_EQ(std::abs(buf[0]), 8000);
    EXPECT_EQ(buf[0], buf[1]); // mono into both channels

    // A script's sound: half volume, panned fully right, played twice.
    AudioMixer &mix = p.audio();
    mix.stopAll();
    mix.setGain(5, {0, 0, 0, 100, 50});
    mix.startSound(7, false, 0, 2, 5);
    std::vector<int16_t> all(2 * 8820);
    mix.read(all.data(), 8820);
    EXPECT_EQ(all[0], 0);
    EXPECT_EQ(std::abs(all[1]), 4000);
    EXPECT_EQ(std::abs(all[2 * 8800 + 1]), 4000); // still playing in its second run
    EXPECT_GE(mix.positionMs(7), 0);
    mix.read(all.data(), 100);
    EXPECT_EQ(mix.activeVoices(), 0);
    EXPECT_EQ(mix.positionMs(7), -1);
}

namespace {

// Frames of one solid colour each through the Sorenson H.263 encoder: the
// first a key frame, the rest built on it.
std::vector<QByteArray> encodeSolidFrames(const std::vector<QColor> &colours, int w, int h)
{
    std::vector<QByteArray> out;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_FLV1);
    if (!codec)
        return out;
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->width = w;
    ctx->height = h;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = {1, 12};
    ctx->gop_size = 100;
    ctx->max_b_frames = 0;
    // A new colour over the whole picture must not count as a scene cut.
    av_opt_set_int(ctx, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return out;
    }
    AVFrame *f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w;
    f->height = h;
    av_frame_get_buffer(f, 0);
    AVPacket *pkt = av_packet_alloc();
    int pts = 0;
    for (const QColor &c : colours) {
        av_frame_make_writable(f);
        // Full-range colour to the encoder's studio-range YCbCr.
        const double r = c.red(), g = c.green(), b = c.blue();
        const int y = int(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255);
        const int cb = int(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255);
        const int cr = int(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255);
        for (int row = 0; row < h; ++row)
            std::memset(f->data[0] + row * f->linesize[0], y, size_t(w));
        for (int row = 0; row < h / 2; ++row) {
            std::memset(f->data[1] + row * f->linesize[1], cb, size_t(w / 2));
            std::memset(f->data[2] + row * f->linesize[2], cr, size_t(w / 2));
        }
        f->pts = pts++;
        avcodec_send_frame(ctx, f);
        while (avcodec_receive_packet(ctx, pkt) == 0) {
            out.emplace_back(reinterpret_cast<const char *>(pkt->data), pkt->size);
            av_packet_unref(pkt);
        }
    }
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&ctx);
    return out;
}

} // namespace

TEST(Engine, EmbeddedVideoFollowsItsFrameBothWays)
{
    const std::vector<QColor> colours = {Qt::red, Qt::green, Qt::blue};
    const auto frames = encodeSolidFrames(colours, 64, 48);
    ASSERT_EQ(frames.size(), colours.size());
    EXPECT_TRUE(VideoDecoder::isKeyFrame(2, frames[0]));
    EXPECT_FALSE(VideoDecoder::isKeyFrame(2, frames[1]));

    SwfWriter w(8, 64, 48, 12, 3);
    w.tag(60, SwfWriter::u16(1) + SwfWriter::u16(3) + SwfWriter::u16(64) + SwfWriter::u16(48) + QByteArray("\0\2", 2));
    for (int i = 0; i < 3; ++i) {
        if (i == 0)
            w.tag(26, placeObject2(1, 1, 0, 0, QString(), 0));
        else // move, with a new ratio
            w.tag(26, QByteArray(1, char(0x11)) + SwfWriter::u16(1) + SwfWriter::u16(uint16_t(i)));
        w.tag(61, SwfWriter::u16(1) + SwfWriter::u16(uint16_t(i)) + frames[size_t(i)]);
        w.showFrame();
    }
    Player p(load(w.fws()));
    auto centre = [&] { return QColor(draw(p).pixel(32, 24)); };
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
    };
    EXPECT_TRUE(near(centre(), Qt::red)) << centre().name().toStdString();
    p.tick();
    p.tick();
    EXPECT_TRUE(near(centre(), Qt::blue)) << centre().name().toStdString();
    // Back to a frame built on the key frame, then onward again.
    p.gotoFrame(1, false);
    EXPECT_TRUE(near(centre(), Qt::green)) << centre().name().toStdString();
    p.gotoFrame(0, false);
    EXPECT_TRUE(near(centre(), Qt::red)) << centre().name().toStdString();
    p.gotoFrame(2, false);
    EXPECT_TRUE(near(centre(), Qt::blue)) << centre().name().toStdString();

    // Damaged frame data shows nothing rather than failing.
    SwfWriter bad(8, 64, 48);
    bad.tag(60, SwfWriter::u16(1) + SwfWriter::u16(1) + SwfWriter::u16(64) + SwfWriter::u16(48) + QByteArray("\0\2", 2));
    bad.tag(26, placeObject2(1, 1, 0, 0, QString(), 0));
    bad.tag(61, SwfWriter::u16(1) + SwfWriter::u16(0) + frames[0].left(frames[0].size() / 3) + QByteArray(40, '\xff'));
    bad.showFrame();
    Player q(load(bad.fws()));
    draw(q);
}

namespace {

QByteArray rgbaBytes(uint32_t v)
{
    QByteArray b;
    b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    return b;
}

// MATRIX record with scale and translation only (twips).
QByteArray scaleMatrix(double sx, double sy, int tx, int ty)
{
    test::BitWriter w;
    const int32_t a = int32_t(sx * 65536), d = int32_t(sy * 65536);
    const int ns = std::max(test::BitWriter::sbits(a), test::BitWriter::sbits(d));
    w.ub(1, 1).ub(5, ns).sb(ns, a).sb(ns, d).ub(1, 0);
    const int nt = std::max({test::BitWriter::sbits(tx), test::BitWriter::sbits(ty), 1});
    w.ub(5, nt).sb(nt, tx).sb(nt, ty);
    return w.bytes();
}

// A gradient fill style: type 0x10/0x12/0x13, its square scaled to `size`
// twips around (cx, cy), stops as (ratio, 0xRRGGBBAA).
QByteArray gradient(uint8_t type, double size, int cx, int cy, int spread, int interpolation,
                    const std::vector<std::pair<int, uint32_t>> &stops, double focal = 0)
{
    QByteArray b(1, char(type));
    b += scaleMatrix(size / 32768, size / 32768, cx, cy);
    b.append(char(spread << 6 | interpolation << 4 | int(stops.size())));
    for (const auto &[ratio, colour] : stops)
        b.append(char(ratio)) += rgbaBytes(colour);
    if (type == 0x13)
        b += SwfWriter::u16(uint16_t(int16_t(std::lround(focal * 256))));
    return b;
}

// PlaceObject3 of a character at a depth with a blend mode and/or a colour
// transform with alpha (multipliers then additions, 8.8 and whole numbers).
QByteArray place3(int depth, int charId, int blend, const std::array<int, 8> *cx = nullptr)
{
    QByteArray b;
    b.append(char(0x02 | 0x04 | (cx ? 0x08 : 0)));
    b.append(char(blend ? 0x02 : 0));
    b += SwfWriter::u16(uint16_t(depth)) + SwfWriter::u16(uint16_t(charId));
    b += scaleMatrix(1, 1, 0, 0);
    if (cx) {
        test::BitWriter w;
        int n = 1;
        for (int v : *cx)
            n = std::max(n, test::BitWriter::sbits(v));
        w.ub(1, 1).ub(1, 1).ub(4, n);
        for (int v : *cx)
            w.sb(n, v);
        b += w.bytes();
    }
    if (blend)
        b.append(char(blend));
    return b;
}

int channelGap(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

TEST(Engine, GradientSpreadRampAndInterpolation)
{
    // 200x20 stage; each movie one shape filling it with one gradient whose
    // square spans 100 pixels around x = 50.
    auto drawn = [](const QByteArray &fill) {
        SwfWriter w(8, 200, 20);
        w.tag(32, rectShape(1, 0, 0, 4000, 400, fill));
        w.tag(26, placeObject2(1, 1));
        w.showFrame();
        Player p(load(w.fws()));
        return draw(p);
    };
    const std::vector<std::pair<int, uint32_t>> redBlue = {{64, 0xFF0000FF}, {191, 0x0000FFFF}};
    // Stops not at the ends: padded with the outer colours inside the square.
    const QImage pad = drawn(gradient(0x10, 2000, 1000, 200, 0, 0, redBlue));
    EXPECT_LE(channelGap(pad.pixel(10, 10), qRgb(255, 0, 0)), 4);
    EXPECT_LE(channelGap(pad.pixel(90, 10), qRgb(0, 0, 255)), 4);
    EXPECT_LE(channelGap(pad.pixel(150, 10), qRgb(0, 0, 255)), 4); // beyond: padded
    EXPECT_NEAR(qRed(pad.pixel(50, 10)), 128, 12);                  // halfway
    // Reflect: past the square the ramp runs back; repeat: it starts again.
    const QImage reflect = drawn(gradient(0x10, 2000, 1000, 200, 1, 0, redBlue));
    EXPECT_LE(channelGap(reflect.pixel(110, 10), qRgb(0, 0, 255)), 4);
    EXPECT_LE(channelGap(reflect.pixel(190, 10), qRgb(255, 0, 0)), 4);
    const QImage repeat = drawn(gradient(0x10, 2000, 1000, 200, 2, 0, redBlue));
    EXPECT_LE(channelGap(repeat.pixel(110, 10), qRgb(255, 0, 0)), 4);
    EXPECT_LE(channelGap(repeat.pixel(190, 10), qRgb(0, 0, 255)), 4);
    // Equal ratios in the middle: a hard step, not a blend.
    const QImage step = drawn(gradient(0x10, 2000, 1000, 200, 0, 0, {{0, 0xFF0000FF}, {128, 0xFF0000FF}, {128, 0x00FF00FF}, {255, 0x00FF00FF}}));
    EXPECT_LE(channelGap(step.pixel(47, 10), qRgb(255, 0, 0)), 4);
    EXPECT_LE(channelGap(step.pixel(53, 10), qRgb(0, 255, 0)), 4);
    // Linear light: black to white passes the middle much brighter than 128.
    const std::vector<std::pair<int, uint32_t>> greys = {{0, 0x000000FF}, {255, 0xFFFFFFFF}};
    EXPECT_NEAR(qRed(drawn(gradient(0x10, 2000, 1000, 200, 0, 0, greys)).pixel(50, 10)), 128, 8);
    EXPECT_GT(qRed(drawn(gradient(0x10, 2000, 1000, 200, 0, 1, greys)).pixel(50, 10)), 170);
    // A focal point left of the centre: the inner colour lies left.
    const QImage focal = drawn(gradient(0x13, 2000, 1000, 200, 0, 0, {{0, 0xFFFFFFFF}, {255, 0x000000FF}}, -0.75));
    EXPECT_GT(qRed(focal.pixel(20, 10)), 200);
    EXPECT_GT(qRed(focal.pixel(20, 10)), qRed(focal.pixel(80, 10)) + 60);
}

TEST(Engine, BlendModesMixWithWhatIsBelow)
{
    // A square of colour s laid with a blend mode over a full-stage shape
    // of colour d: the pixel is the mode's mix of the two.
    const QColor s(100, 150, 250), d(200, 100, 50);
    struct Case {
        int mode;
        const char *name;
        std::function<int(int, int)> mix;
    };
    auto overlay = [](int src, int dst) { return dst <= 127 ? 2 * src * dst / 255 : 255 - 2 * (255 - src) * (255 - dst) / 255; };
    const std::vector<Case> cases = {
        {1, "normal", [](int a, int) { return a; }},
        {2, "layer", [](int a, int) { return a; }},
        {3, "multiply", [](int a, int b) { return a * b / 255; }},
        {4, "screen", [](int a, int b) { return a + b - a * b / 255; }},
        {5, "lighten", [](int a, int b) { return std::max(a, b); }},
        {6, "darken", [](int a, int b) { return std::min(a, b); }},
        {7, "difference", [](int a, int b) { return std::abs(a - b); }},
        {8, "add", [](int a, int b) { return std::min(255, a + b); }},
        {9, "subtract", [](int a, int b) { return std::max(0, b - a); }},
        {10, "invert", [](int, int b) { return 255 - b; }},
        {13, "overlay", overlay},
        {14, "hardlight", [&](int a, int b) { return overlay(b, a); }},
    };
    for (const Case &c : cases) {
        SwfWriter w(8, 40, 40);
        w.tag(32, rectShape(1, 0, 0, 800, 800, solidFill(uint32_t(d.rgb()) << 8 | 0xFF)));
        w.tag(32, rectShape(2, 200, 200, 400, 400, solidFill(uint32_t(s.rgb()) << 8 | 0xFF)));
        w.tag(26, placeObject2(1, 1));
        w.tag(70, place3(2, 2, c.mode));
        w.showFrame();
        Player p(load(w.fws()));
        const QImage img = draw(p);
        const QRgb want = qRgb(c.mix(s.red(), d.red()), c.mix(s.green(), d.green()), c.mix(s.blue(), d.blue()));
        EXPECT_LE(channelGap(img.pixel(20, 20), want), 3) << c.name << " gives " << qPrintable(QColor(img.pixel(20, 20)).name());
        EXPECT_EQ(QColor(img.pixel(3, 3)), d) << c.name << " reaches past the object";
    }
}

TEST(Engine, AlphaAndEraseCutTheirLayer)
{
    // A layer sprite holding a red square and, over its middle, a square in
    // erase (or alpha) mode: the hole shows the green stage beneath.
    for (int mode : {11, 12}) {
        SwfWriter w(8, 40, 40);
        w.background(0, 255, 0);
        w.tag(32, rectShape(1, 0, 0, 800, 800, solidFill(0xFF0000FF)));
        w.tag(32, rectShape(2, 200, 200, 400, 400, solidFill(mode == 12 ? 0x000000FF : 0x00000000)));
        w.tag(39, defineSprite(3, 1, tagBytes(26, placeObject2(1, 1)) + tagBytes(70, place3(2, 2, mode)) + tagBytes(1, {})));
        w.tag(70, place3(1, 3, 2));
        w.showFrame();
        Player p(load(w.fws()));
        const QImage img = draw(p);
        EXPECT_EQ(QColor(img.pixel(20, 20)), QColor(0, 255, 0)) << mode;
        EXPECT_EQ(QColor(img.pixel(3, 3)), QColor(255, 0, 0)) << mode;
    }
}

TEST(Engine, AdditiveAlphaShowsTransparentObjects)
{
    // A wholly transparent square made visible by an alpha addition, and
    // one seen at half its alpha through a multiplier.
    SwfWriter w(8, 40, 20);
    w.background(255, 255, 255);
    w.tag(32, rectShape(1, 0, 0, 400, 400, solidFill(0x0000FF00)));
    w.tag(32, rectShape(2, 400, 0, 400, 400, solidFill(0x0000FFFF)));
    const std::array<int, 8> add = {256, 256, 256, 256, 0, 0, 0, 255};
    const std::array<int, 8> half = {256, 256, 256, 128, 0, 0, 0, 0};
    w.tag(70, place3(1, 1, 0, &add));
    w.tag(70, place3(2, 2, 0, &half));
    w.showFrame();
    Player p(load(w.fws()));
    const QImage img = draw(p);
    EXPECT_EQ(QColor(img.pixel(10, 10)), QColor(0, 0, 255));
    EXPECT_LE(channelGap(img.pixel(30, 10), qRgb(127, 127, 255)), 3);
}

TEST(Engine, AdjacentFillsOfOneShapeLeaveNoSeam)
{
    // Two fills of one shape meet along x = 20.5 pixels; both red over a
    // white stage. Drawn one over the other, the shared edge would let the
    // white show through.
    QByteArray b = SwfWriter::u16(1) + SwfWriter::rect(0, 800, 0, 800);
    b.append(char(2)) += solidFill(0xFF0000FF) + solidFill(0xFF0000FF);
    b.append(char(0));
    test::BitWriter e;
    e.ub(4, 2).ub(4, 0);
    auto move = [&](int x, int y, int fill0, int fill1) {
        e.ub(1, 0).ub(5, 4 | 2 | 1).ub(5, 12).sb(12, x).sb(12, y).ub(2, uint32_t(fill0)).ub(2, uint32_t(fill1));
    };
    auto line = [&](int dx, int dy) {
        e.ub(1, 1).ub(1, 1).ub(4, 10).ub(1, 1).sb(12, dx).sb(12, dy);
    };
    // Left square (fill 1 on its right-hand side going clockwise), the
    // shared edge once with fill 1 left and fill 2 right, the right square.
    move(0, 0, 0, 1);
    line(410, 0);
    e.ub(1, 0).ub(5, 4 | 2).ub(2, 2).ub(2, 1);
    line(0, 800);
    e.ub(1, 0).ub(5, 4 | 2).ub(2, 0).ub(2, 1);
    line(-410, 0);
    line(0, -800);
    move(410, 0, 0, 2);
    line(390, 0);
    line(0, 800);
    line(-390, 0);
    e.ub(1, 0).ub(5, 0);
    b += e.bytes();
    SwfWriter w(8, 40, 40);
    w.background(255, 255, 255);
    w.tag(32, b);
    w.tag(26, placeObject2(1, 1));
    w.showFrame();
    Player p(load(w.fws()));
    const QImage img = draw(p);
    for (int y = 2; y < 38; y += 7)
        EXPECT_EQ(QColor(img.pixel(20, y)), QColor(255, 0, 0)) << y;
}

TEST(Engine, Jpeg3AlphaPlaneAtItsPlaceAndDamagedJpegHeaders)
{
    // A 40x20 picture whose alpha plane keeps its left half, in a shape at
    // (10, 10) pixels with the usual twenty-twips-a-pixel fill matrix.
    const QByteArray jpeg = test::makeJpeg(40, 20, 0x2040C0);
    QByteArray alpha(40 * 20, '\0');
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            alpha[y * 40 + x] = char(255);
    QByteArray fill(1, char(0x43));
    fill += SwfWriter::u16(1) + scaleMatrix(20, 20, 200, 200);
    SwfWriter w(8, 80, 40);
    w.background(255, 255, 255);
    w.tag(35, SwfWriter::defineBitsJpeg3(1, jpeg, SwfWriter::zlib(alpha)));
    w.tag(32, rectShape(2, 200, 200, 800, 400, fill));
    // The same picture as JPEG2 behind an extra end-and-start marker pair,
    // as old authoring tools wrote it, drawn as a character of its own.
    w.tag(21, SwfWriter::u16(3) + QByteArray::fromHex("ffd9ffd8") + jpeg);
    // And behind a second start marker.
    w.tag(21, SwfWriter::u16(4) + QByteArray::fromHex("ffd8") + jpeg);
    w.tag(26, placeObject2(1, 2));
    w.tag(26, placeObject2(2, 3, 1000, 200));
    w.tag(26, placeObject2(3, 4, 1000, 500));
    w.showFrame();
    Player p(load(w.fws()));
    const QImage img = draw(p);
    EXPECT_LT(qRed(img.pixel(15, 20)), 120);               // opaque half
    EXPECT_GT(qBlue(img.pixel(15, 20)), 150);
    EXPECT_EQ(QColor(img.pixel(40, 20)), QColor(Qt::white)); // transparent half
    EXPECT_EQ(QColor(img.pixel(8, 20)), QColor(Qt::white));  // left of it
    EXPECT_EQ(QColor(img.pixel(15, 33)), QColor(Qt::white)); // below it
    EXPECT_GT(qBlue(img.pixel(60, 20)), 150);                // the JPEG2 copies
    EXPECT_GT(qBlue(img.pixel(60, 35)), 150);
}


namespace {

// A full fill matrix: scale, rotate-skew and translation (twips).
QByteArray fullMatrix(double a, double b, double c, double d, int tx, int ty)
{
    test::BitWriter w;
    const int32_t sa = int32_t(a * 65536), sd = int32_t(d * 65536), rb = int32_t(b * 65536), rc = int32_t(c * 65536);
    const int ns = std::max(test::BitWriter::sbits(sa), test::BitWriter::sbits(sd));
    const int nr = std::max(test::BitWriter::sbits(rb), test::BitWriter::sbits(rc));
    w.ub(1, 1).ub(5, ns).sb(ns, sa).sb(ns, sd);
    w.ub(1, 1).ub(5, nr).sb(nr, rb).sb(nr, rc);
    const int nt = std::max({test::BitWriter::sbits(tx), test::BitWriter::sbits(ty), 1});
    w.ub(5, nt).sb(nt, tx).sb(nt, ty);
    return w.bytes();
}

} // namespace

TEST(Engine, Jpeg3WithAlphaFillsLikeTheSameLosslessPicture)
{
    // A 40x20 picture, its left half opaque, once as JPEG3 with an alpha
    // plane and once as DefineBitsLossless2, each a clipped (hard and
    // smoothed) or repeating bitmap fill under a scaled, turned and moved
    // matrix: both cover the same pixels.
    const QByteArray jpeg = test::makeJpeg(40, 20, 0x2040C0);
    QByteArray alpha(40 * 20, '\0'), argb;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool on = x < 20;
            alpha[y * 40 + x] = char(on ? 255 : 0);
            argb += on ? QByteArray::fromHex("ff2040c0") : QByteArray(4, '\0');
        }
    const QByteArray matrices[] = {fullMatrix(30, 0, 0, 30, 400, 200), fullMatrix(0, 25, -25, 0, 1200, 100),
                                   fullMatrix(12, 8, -6, 18, 300, 300)};
    for (const QByteArray &m : matrices) {
        for (const char kind : {char(0x43), char(0x41), char(0x40)}) {
            auto movie = [&](bool lossless) {
                QByteArray fill(1, kind);
                fill += SwfWriter::u16(1) + m;
                SwfWriter w(8, 80, 60);
                w.background(255, 255, 255);
                if (lossless)
                    w.tag(36, SwfWriter::lossless(1, 5, 40, 20, argb));
                else
                    w.tag(35, SwfWriter::defineBitsJpeg3(1, jpeg, SwfWriter::zlib(alpha)));
                w.tag(32, rectShape(2, 100, 100, 1400, 1000, fill));
                w.tag(26, placeObject2(1, 2, 20, 40));
                w.showFrame();
                return w.fws();
            };
            Player pj(load(movie(false))), pl(load(movie(true)));
            const QImage a = draw(pj), b = draw(pl);
            int differ = 0, covered = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const bool inA = qBlue(a.pixel(x, y)) > 150 && qRed(a.pixel(x, y)) < 120;
                    const bool inB = qBlue(b.pixel(x, y)) > 150 && qRed(b.pixel(x, y)) < 120;
                    covered += inB;
                    differ += inA != inB;
                }
            EXPECT_GT(covered, 100);
            EXPECT_LT(differ, covered / 20 + 8) << int(kind);
        }
    }
}

TEST(Engine, FilteredAndBitmapCachedObjectsLieOnWholePixels)
{
    // A blurred square, and one cached as a bitmap, placed at fractions of
    // a pixel are laid down at the nearest whole pixel: at 20.3 pixels each
    // looks exactly as at 20, at 20.6 exactly as at 21.
    for (const bool blurred : {true, false}) {
        auto at = [blurred](int xTwips) {
            SwfWriter w(8, 100, 60);
            w.background(0, 0, 255);
            w.tag(32, rectShape(1, 0, 0, 600, 600, solidFill(0xFFFFFFFF)));
            QByteArray po3;
            po3.append(char(0x06)).append(char(blurred ? 0x01 : 0x04));
            po3 += SwfWriter::u16(1) + SwfWriter::u16(1) + fullMatrix(1, 0, 0, 1, xTwips, 300);
            if (blurred) {
                po3.append(char(1)).append(char(1));
                po3 += SwfWriter::u32(4 << 16) + SwfWriter::u32(4 << 16);
                po3.append(char(1 << 3));
            } else {
                po3.append(char(1));
            }
            w.tag(70, po3);
            w.showFrame();
            Player p(load(w.fws()));
            return draw(p);
        };
        EXPECT_EQ(at(406), at(400)) << blurred;
        EXPECT_EQ(at(412), at(420)) << blurred;
        EXPECT_NE(at(400), at(420)) << blurred;
    }
}

TEST(Engine, KeptPicturesMatchFreshDrawing)
{
    // Gradients, outlines, a glow and a morph drawn three times without a
    // change: the pictures kept from earlier frames give the same pixels.
    SwfWriter w(8, 100, 60);
    w.background(240, 240, 240);
    w.tag(32, rectShape(1, 100, 100, 700, 500, gradient(0x12, 800, 450, 350, 1, 0, {{0, 0xFF8000FF}, {255, 0x2020A0FF}}), 40, 0x000000FF));
    w.tag(32, rectShape(2, 1000, 300, 500, 500, solidFill(0x20C040FF)));
    w.tag(46, rectMorph(3, QRect(200, 700, 200, 200), QRect(600, 800, 300, 300), 0xFF0000FF, 0x0000FFFF));
    w.tag(26, placeObject2(1, 1, 7, 3));
    QByteArray po3;
    po3.append(char(0x06)).append(char(0x01));
    po3 += SwfWriter::u16(2) + SwfWriter::u16(2) + QByteArray(1, '\0');
    po3.append(char(1)) += QByteArray(1, char(2)) + rgbaBytes(0xFFFF00FF) + SwfWriter::u32(6 << 16) + SwfWriter::u32(6 << 16)
                          + SwfWriter::u16(512) + QByteArray(1, char(0x21));
    w.tag(70, po3);
    w.tag(26, placeObject2(3, 3, 0, 0, QString(), 20000));
    w.showFrame();
    Player p(load(w.fws()));
    const QImage first = draw(p);
    for (int round = 0; round < 3; ++round) {
        const QImage again = draw(p);
        int worst = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                worst = std::max(worst, channelGap(first.pixel(x, y), again.pixel(x, y)));
        EXPECT_LE(worst, 2) << round;
    }
}


namespace {

// Plays `frames` frames, each drawn as it plays (from kept and shared
// pictures), and checks each against a fresh player drawing that frame
// first: close on average, and at most `farPixels` pixels far apart.
void expectPlaysAsDrawnFresh(Player &playing, const QByteArray &movie, int frames, int farPixels)
{
    for (int f = 0; f < frames; ++f) {
        const QImage shown = draw(playing);
        Player fresh(load(movie));
        for (int i = 0; i < f; ++i)
            fresh.tick();
        const QImage direct = draw(fresh);
        long total = 0;
        int far = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const int gap = channelGap(shown.pixel(x, y), direct.pixel(x, y));
                total += gap;
                far += gap > 96;
            }
        EXPECT_LT(double(total) / (shown.width() * shown.height()), 2.0) << f;
        EXPECT_LE(far, farPixels) << f;
        playing.tick();
    }
}

} // namespace

TEST(Engine, TurningObjectsDrawnFromKeptPicturesStayInPlace)
{
    // An outlined gradient square turning 7 degrees and moving each frame:
    // drawn frame after frame (from its kept unturned picture once moving)
    // it covers what a fresh drawing of the same frame covers.
    const int frames = 8;
    SwfWriter w(8, 100, 80, 12, frames);
    w.background(255, 255, 255);
    w.tag(32, rectShape(1, -400, -300, 800, 600, gradient(0x10, 800, 0, 0, 0, 0, {{0, 0xFF0000FF}, {255, 0x0000FFFF}}), 40, 0x000000FF));
    for (int f = 0; f < frames; ++f) {
        const double a = f * 7 * M_PI / 180;
        QByteArray po(1, char(f == 0 ? 0x06 : 0x05));
        po += SwfWriter::u16(1);
        if (f == 0)
            po += SwfWriter::u16(1);
        po += fullMatrix(std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 600 + f * 60, 800);
        w.tag(f == 0 ? 26 : 26, po);
        w.showFrame();
    }
    Player playing(load(w.fws()));
    expectPlaysAsDrawnFresh(playing, w.fws(), frames, 6);
}
TEST(Engine, LoopingTweenSharesItsPicturesFaithfully)
{
    // Two copies of one morph turning and moving, its ratio going round
    // four steps: from the third round on, each step's picture is found
    // again (shared by both copies), and every frame still covers what a
    // fresh drawing of it covers.
    const int frames = 14, ratios[] = {0, 20000, 45000, 65535};
    SwfWriter w(8, 120, 80, 12, frames);
    w.background(255, 255, 255);
    w.tag(46, rectMorph(1, QRect(-300, -200, 600, 400), QRect(-400, -250, 800, 500), 0xFF0000FF, 0x0000FFFF));
    for (int f = 0; f < frames; ++f) {
        for (int depth : {1, 2}) {
            const double a = (f * 9 + depth * 40) * M_PI / 180;
            QByteArray po(1, char(0x04 | 0x10 | (f == 0 ? 0x02 : 0x01)));
            po += SwfWriter::u16(uint16_t(depth));
            if (f == 0)
                po += SwfWriter::u16(1);
            po += fullMatrix(std::cos(a), std::sin(a), -std::sin(a), std::cos(a), depth * 1000 + f * 40, 800);
            po += SwfWriter::u16(uint16_t(ratios[f % 4]));
            w.tag(26, po);
        }
        w.showFrame();
    }
    Player playing(load(w.fws()));
    expectPlaysAsDrawnFresh(playing, w.fws(), frames, 8);
    EXPECT_GE(playing.sharedPictures().hits, 8);
}

TEST(Engine, PaletteIndexPastTheTableShowsNothing)
{
    // A two-colour palette bitmap whose rows point at entry 200 too: those
    // pixels stay transparent instead of reading past the table.
    QByteArray raw = QByteArray::fromHex("ff0000") + QByteArray::fromHex("0000ff"); // red, blue
    raw += QByteArray::fromHex("0001c800");                                       // one row of 3, padded to 4
    SwfWriter w(8, 30, 10);
    w.background(255, 255, 255);
    w.tag(20, SwfWriter::lossless(1, 3, 3, 1, raw, 2));
    w.tag(26, placeObject2(1, 1));
    w.showFrame();
    auto m = load(w.fws());
    ASSERT_TRUE(m);
    const auto *b = static_cast<const BitmapChar *>(m->character(1));
    ASSERT_TRUE(b);
    EXPECT_EQ(QColor(b->image.pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(b->image.pixel(1, 0)), QColor(0, 0, 255));
    EXPECT_EQ(qAlpha(b->image.pixel(2, 0)), 0);
}
