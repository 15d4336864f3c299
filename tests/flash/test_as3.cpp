// ActionScript 3 movies built by their document class: drawing, display
// objects, geometry, pictures and loading, seen through what they show and
// what they trace.
#include "abcwriter.h"
#include "flash/player.h"
#include "testfolder.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <limits>
#include <gtest/gtest.h>

// Traces read as text when a check fails.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace orv;
using namespace orv::flash;
using orv::test::AbcCode;
using orv::test::AbcWriter;

namespace {

// A failed load marks the test failed but still returns the null pointer; folder is what relative
// URLs in the movie are resolved against, and an empty folder leaves none.
std::shared_ptr<Movie> load(const QByteArray &bytes, const QString &folder = QString())
{
    QString error;
    auto m = Movie::load(bytes, &error);
    EXPECT_TRUE(m) << error.toStdString();
    if (m)
        m->folder = folder;
    return m;
}

// The stage rectangle is in twips, 20 a pixel, so scaling by 0.05 gives one image pixel per stage
// pixel; every pixel check in the file reads images made here.
QImage draw(Player &p)
{
    const QRectF stage = p.movie().frameRect();
    QImage img(int(stage.width() / 20), int(stage.height() / 20), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter painter(&img);
    p.render(painter, QTransform::fromScale(0.05, 0.05), Quality::High);
    return img;
}

QColor at(const QImage &img, int x, int y)
{
    // QColor built from a QRgb is opaque, so comparisons with Qt's named colours ignore the
    // image's alpha.
    return QColor(img.pixel(x, y));
}

bool near(const QColor &a, const QColor &b, int tolerance = 24)
{
    // Each of red, green and blue may differ by up to tolerance; alpha is not compared.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// s = new Shape(); g = s.graphics into locals 1 and 2; addChild(s).
AbcCode &newShape(AbcCode &c, int shapeLocal = 1, int graphicsLocal = 2)
{
    // Returns c for chaining; later calls refer to the shape and its graphics by local number, so
    // each shape in one script needs its own pair.
    return c.make("Shape", shapeLocal).local(shapeLocal).get("graphics").setLocal(graphicsLocal).addChild(shapeLocal);
}

} // namespace

TEST(As3, GraphicsLinesAndPictureFills)
{
    AbcWriter w;
    AbcCode c = w.code();
    newShape(c);
    // A thick line from red to blue across the top:
    // g.lineStyle(10); m.createGradientBox(80, 10, 0, 10, 5);
    // g.lineGradientStyle("linear", [0xFF0000, 0x0000FF], [1, 1], [0, 255], m);
    // g.moveTo(10, 10); g.lineTo(90, 10);
    c.make("Matrix", 3).callOn(3, "createGradientBox", {c.more().pushInt(80), c.more().pushInt(10), c.more().pushInt(0),
                                                         c.more().pushInt(10), c.more().pushInt(5)});
    // lineStyle sets the 10-pixel width, then lineGradientStyle replaces its colour with a
    // gradient box 80 wide starting at x 10, so the stroke runs from red near x 13 to blue near x
    // 87.
    c.callOn(2, "lineStyle", {c.more().pushInt(10), c.more().pushInt(0)});
    c.callOn(2, "lineGradientStyle", {c.more().pushString("linear"),
                                      c.more().pushUint(0xFF0000).pushUint(0x0000FF).newArray(2),
                                      c.more().pushInt(1).pushInt(1).newArray(2), c.more().pushInt(0).pushInt(255).newArray(2),
                                      c.more().local(3)});
    c.callOn(2, "moveTo", {c.more().pushInt(10), c.more().pushInt(10)});
    c.callOn(2, "lineTo", {c.more().pushInt(90), c.more().pushInt(10)});
    // lineStyle with no arguments turns the stroke off, so the picture fills below get no outline.
    c.callOn(2, "lineStyle", {});
    // A 2x2 checker of yellow and cyan pixels, tiled in 10-pixel cells over
    // 10,30 to 50,70: b = new BitmapData(2, 2, false, 0xFFFF00);
    // b.setPixel(1, 0, 0x00FFFF); b.setPixel(0, 1, 0x00FFFF);
    // m2 = new Matrix(); m2.scale(10, 10); g.beginBitmapFill(b, m2, true);
    // g.drawRect(10, 30, 40, 40); g.endFill();
    c.find("BitmapData").pushInt(2).pushInt(2).pushBool(false).pushUint(0xFFFF00).construct("BitmapData", 4).setLocal(4);
    c.callOn(4, "setPixel", {c.more().pushInt(1), c.more().pushInt(0), c.more().pushUint(0x00FFFF)});
    c.callOn(4, "setPixel", {c.more().pushInt(0), c.more().pushInt(1), c.more().pushUint(0x00FFFF)});
    // Scaling by 10 with no translation anchors the tiles at the stage origin: 15,35 maps to
    // picture 1.5,3.5, wraps to 1,1 and is yellow; 25,35 maps to 0,1 and is cyan.
    c.make("Matrix", 5).callOn(5, "scale", {c.more().pushInt(10), c.more().pushInt(10)});
    c.callOn(2, "beginBitmapFill", {c.more().local(4), c.more().local(5), c.more().pushBool(true)});
    c.callOn(2, "drawRect", {c.more().pushInt(10), c.more().pushInt(30), c.more().pushInt(40), c.more().pushInt(40)});
    c.callOn(2, "endFill", {});
    // The same picture unrepeated, its single copy at 60,30 (20 by 20):
    // m3 = new Matrix(10, 0, 0, 10, 60, 30); g.beginBitmapFill(b, m3, false);
    // g.drawRect(60, 30, 35, 35); g.endFill();
    c.find("Matrix").pushInt(10).pushInt(0).pushInt(0).pushInt(10).pushInt(60).pushInt(30).construct("Matrix", 6).setLocal(6);
    c.callOn(2, "beginBitmapFill", {c.more().local(4), c.more().local(6), c.more().pushBool(false)});
    // The rectangle reaches 95, beyond the copy's right edge at 80, so 85,35 shows neither picture
    // colour.
    c.callOn(2, "drawRect", {c.more().pushInt(60), c.more().pushInt(30), c.more().pushInt(35), c.more().pushInt(35)});
    c.callOn(2, "endFill", {});
    // A green square outlined in black: the outline lies over the fill.
    // g.lineStyle(6, 0); g.beginFill(0x00FF00); g.drawRect(20, 80, 20, 15); g.endFill();
    c.callOn(2, "lineStyle", {c.more().pushInt(6), c.more().pushInt(0)});
    c.callOn(2, "beginFill", {c.more().pushUint(0x00FF00)});
    c.callOn(2, "drawRect", {c.more().pushInt(20), c.more().pushInt(80), c.more().pushInt(20), c.more().pushInt(15)});
    c.callOn(2, "endFill", {});

    Player p(load(w.documentMovie(c)));

    const QImage img = draw(p);
    const QColor left = at(img, 13, 10), right = at(img, 87, 10);
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 60);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 60);
    // The stroke along y 10 covers 5..15, so pixel 20 is clear.
    EXPECT_EQ(at(img, 50, 20), QColor(Qt::white)); // the line is 10 wide, no more

    struct Cell {
        int x, y;
        QColor colour;
    };
    const Cell cells[] = {
        {15, 35, Qt::yellow}, {25, 35, Qt::cyan}, {15, 45, Qt::cyan}, {25, 45, Qt::yellow},
        {35, 35, Qt::yellow}, {45, 55, Qt::cyan}, {35, 65, Qt::cyan}, // tiled on
        {65, 35, Qt::yellow}, {75, 35, Qt::cyan}, {75, 45, Qt::yellow}, // the single copy
    };
    for (const Cell &cell : cells)
        EXPECT_EQ(at(img, cell.x, cell.y), cell.colour) << cell.x << "," << cell.y;
    EXPECT_NE(at(img, 85, 35), QColor(Qt::yellow)); // no repeat past it
    EXPECT_NE(at(img, 85, 35), QColor(Qt::cyan));

    EXPECT_EQ(at(img, 30, 88), QColor(Qt::green));
    EXPECT_EQ(at(img, 20, 88), QColor(Qt::black)); // on the edge: the line, over the fill
}

TEST(As3, MaskShowsOnlyWhatItCovers)
{
    // A red square over the stage, masked by a green square at 20,20
    // (30 by 30) that is itself never seen; then the mask taken away from
    // a second, blue one, which shows whole.
    AbcWriter w;
    AbcCode c = w.code();
    newShape(c, 1, 2);
    c.callOn(2, "beginFill", {c.more().pushUint(0xFF0000)});
    c.callOn(2, "drawRect", {c.more().pushInt(0), c.more().pushInt(0), c.more().pushInt(60), c.more().pushInt(60)});
    newShape(c, 3, 4);
    c.callOn(4, "beginFill", {c.more().pushUint(0x00FF00)});
    c.callOn(4, "drawRect", {c.more().pushInt(20), c.more().pushInt(20), c.more().pushInt(30), c.more().pushInt(30)});
    // Shape 3 becomes shape 1's mask: only its 20..50 square of red shows, and the green shape is
    // not drawn.
    c.assign(1, "mask", c.more().local(3));
    c.trace(c.more().local(1).get("mask").local(3).op(0xAB)); // mask == m
    newShape(c, 5, 6);
    c.callOn(6, "beginFill", {c.more().pushUint(0x0000FF)});
    c.callOn(6, "drawRect", {c.more().pushInt(70), c.more().pushInt(0), c.more().pushInt(30), c.more().pushInt(30)});
    // Giving shape 3 to shape 5 as mask and then clearing it leaves shape 5 unmasked, and the
    // pixel checks show shape 1 still masked.
    c.assign(5, "mask", c.more().local(3)).assign(5, "mask", c.more().pushNull());
    Player p(load(w.documentMovie(c)));
    EXPECT_EQ(p.takeTraces(), QStringList{"true"});
    const QImage img = draw(p);
    // 35,35 is inside both the red and the mask; 10,10 and 55,35 are red outside the mask and read
    // white.
    EXPECT_EQ(at(img, 35, 35), QColor(Qt::red));
    EXPECT_EQ(at(img, 10, 10), QColor(Qt::white));
    EXPECT_EQ(at(img, 55, 35), QColor(Qt::white));
    EXPECT_EQ(at(img, 80, 10), QColor(Qt::blue));
    // The mask still covers one: it stays hidden.
    EXPECT_NE(at(img, 45, 45), QColor(Qt::green));
}

TEST(As3, HitTestsBoundsAndCoordinates)
{
    // A circle of radius 20 at 50,50 inside a sprite moved by 10,0:
    // hitTestPoint by bounds and by shape, hitTestObject, getBounds and
    // the two coordinate maps.
    AbcWriter w;
    AbcCode c = w.code();
    // Sprite 1 is moved 10 right, so the circle drawn at local 40,50 lies at 50,50 on the stage
    // with bounds 30..70.
    c.make("Sprite", 1).assign(1, "x", c.more().pushInt(10)).addChild(1);
    c.local(1).get("graphics").setLocal(2);
    c.callOn(2, "beginFill", {c.more().pushUint(0xFF0000)});
    c.callOn(2, "drawCircle", {c.more().pushInt(40), c.more().pushInt(50), c.more().pushInt(20)});
    c.make("Sprite", 3).addChild(3).local(3).get("graphics").setLocal(4);
    c.callOn(4, "beginFill", {c.more().pushUint(0x0000FF)});
    c.callOn(4, "drawRect", {c.more().pushInt(68), c.more().pushInt(68), c.more().pushInt(10), c.more().pushInt(10)});
    struct Probe {
        int x, y;
        bool shape;
        const char *expected;
    };
    // 33,33 is inside the bounding box but about 24 from the centre, beyond radius 20, so only the
    // test by bounds hits.
    const Probe probes[] = {
        {50, 50, true, "true"}, {50, 50, false, "true"},  // the centre
        {33, 33, false, "true"}, {33, 33, true, "false"}, // a corner of the bounds, off the circle
        {80, 50, false, "false"}, {5, 5, true, "false"},   // off it
    };
    QStringList expected;
    for (const Probe &pr : probes) {
        c.trace(c.more().local(1).pushInt(pr.x).pushInt(pr.y).pushBool(pr.shape).call("hitTestPoint", 3));
        expected << pr.expected;
    }
    c.trace(c.more().local(1).local(3).call("hitTestObject", 1));
    expected << "true"; // bounds 30..70 meet 68..78
    // Local 0 is the document, so the bounds are in stage coordinates.
    c.trace(c.more().local(1).local(0).call("getBounds", 1));
    expected << "(x=30, y=30, w=40, h=40)";
    // localToGlobal adds the sprite's offset of 10 to x; globalToLocal subtracts it.
    c.trace(c.more().local(1).find("Point").pushInt(0).pushInt(5).construct("Point", 2).call("localToGlobal", 1));
    expected << "(x=10, y=5)";
    c.trace(c.more().local(1).find("Point").pushInt(0).pushInt(5).construct("Point", 2).call("globalToLocal", 1));
    expected << "(x=-10, y=5)";
    // Scale, rotation, alpha and visibility as scripts set and read them.
    c.assign(3, "scaleX", c.more().pushInt(2)).trace(c.more().local(3).get("width"));
    expected << "20";
    c.assign(3, "width", c.more().pushInt(5)).trace(c.more().local(3).get("scaleX"));
    expected << "0.5";
    c.assign(3, "rotation", c.more().pushInt(90)).trace(c.more().local(3).get("rotation"));
    expected << "90";
    c.assign(1, "alpha", c.more().pushNumber(0.5)).trace(c.more().local(1).get("alpha"));
    expected << "0.5";
    Player p(load(w.documentMovie(c)));
    EXPECT_EQ(p.takeTraces(), expected);
    // Half transparent red over white.
    const QColor half = at(draw(p), 50, 50);
    // Half-transparent red over white leaves green at about 255 * 0.5 = 128 and red at full.
    EXPECT_NEAR(half.green(), 128, 10);
    EXPECT_EQ(half.red(), 255);
}

TEST(As3, PointRectangleAndMatrixArithmetic)
{
    AbcWriter w;
    AbcCode c = w.code();
    // Each helper returns a fresh fragment that constructs the object; raw() splices its bytes
    // wherever the value is needed.
    auto newPoint = [&](int x, int y) { return c.more().find("Point").pushInt(x).pushInt(y).construct("Point", 2); };
    auto newRect = [&](int x, int y, int wd, int ht) {
        return c.more().find("Rectangle").pushInt(x).pushInt(y).pushInt(wd).pushInt(ht).construct("Rectangle", 4);
    };
    // Locals 1 and 2 hold the points (1,2) and (4,6); locals 3 and 4 the rectangles 0,0,10,10 and
    // 5,5,10,10.
    c.raw(newPoint(1, 2).bytes()).setLocal(1).raw(newPoint(4, 6).bytes()).setLocal(2);
    c.raw(newRect(0, 0, 10, 10).bytes()).setLocal(3).raw(newRect(5, 5, 10, 10).bytes()).setLocal(4);
    // Each fragment leaves one value to trace: the distance from (1,2) to (4,6) is sqrt(9 + 16) =
    // 5; the length of (4,6) is sqrt(52); disjoint rectangles intersect to an empty rectangle at
    // 0,0; contains(9.5, 0) is inside while the point 10,5 is not.
    const std::pair<AbcCode, const char *> cases[] = {
        {c.more().local(1).local(2).call("add", 1), "(x=5, y=8)"},
        {c.more().local(2).local(1).call("subtract", 1), "(x=3, y=4)"},
        {c.more().lex("Point").local(1).local(2).call("distance", 2), "5"},
        {c.more().lex("Point").local(1).local(2).pushNumber(0.5).call("interpolate", 3), "(x=2.5, y=4)"},
        {c.more().local(2).get("length"), "7.211102550927978"},
        {c.more().local(1).call("clone", 0), "(x=1, y=2)"},
        {c.more().local(3).local(4).call("intersection", 1), "(x=5, y=5, w=5, h=5)"},
        {c.more().local(3).local(4).call("union", 1), "(x=0, y=0, w=15, h=15)"},
        {c.more().local(3).local(4).call("intersects", 1), "true"},
        {c.more().local(3).raw(newRect(20, 0, 5, 5).bytes()).call("intersects", 1), "false"},
        {c.more().local(3).raw(newRect(20, 0, 5, 5).bytes()).call("intersection", 1), "(x=0, y=0, w=0, h=0)"},
        {c.more().local(3).raw(newPoint(10, 5).bytes()).call("containsPoint", 1), "false"}, // the right edge is out
        {c.more().local(3).pushNumber(9.5).pushInt(0).call("contains", 2), "true"},
        {c.more().local(3).get("bottomRight"), "(x=10, y=10)"},
        {c.more().local(3).call("isEmpty", 0), "false"},
        {c.more().raw(newRect(0, 0, 0, 5).bytes()).call("isEmpty", 0), "true"},
    };
    QStringList expected;
    for (const auto &[code, result] : cases) {
        c.trace(code);
        expected << result;
    }
    // r.offset(2, 3); r.inflate(1, 1); trace(r); trace(r.right)
    c.callOn(3, "offset", {c.more().pushInt(2), c.more().pushInt(3)});
    c.callOn(3, "inflate", {c.more().pushInt(1), c.more().pushInt(1)});
    c.trace(c.more().local(3)).trace(c.more().local(3).get("right"));
    expected << "(x=1, y=2, w=12, h=12)" << "13";
    // m = new Matrix(); m.scale(2, 2); m.rotate(PI / 2); m.translate(10, 0);
    // trace(m.transformPoint(p1)); m.invert(); trace(m.transformPoint(new Point(6, 2)))
    c.make("Matrix", 5).callOn(5, "scale", {c.more().pushInt(2), c.more().pushInt(2)});
    c.callOn(5, "rotate", {c.more().pushNumber(M_PI / 2)}).callOn(5, "translate", {c.more().pushInt(10), c.more().pushInt(0)});
    c.trace(c.more().local(5).local(1).call("transformPoint", 1));
    expected << "(x=6, y=2)";
    c.callOn(5, "invert", {}).trace(c.more().local(5).raw(newPoint(6, 2).bytes()).call("transformPoint", 1));
    expected << "(x=1, y=2)";
    // m.identity(); m.createBox(2, 3, 0, 5, 7); trace(m)
    c.callOn(5, "identity", {});
    c.callOn(5, "createBox", {c.more().pushInt(2), c.more().pushInt(3), c.more().pushInt(0), c.more().pushInt(5), c.more().pushInt(7)});
    c.trace(c.more().local(5));
    expected << "(a=2, b=0, c=0, d=3, tx=5, ty=7)";
    Player p(load(w.documentMovie(c)));
    QStringList traces = p.takeTraces();
    // The turn leaves rounding in the last digits.
    for (QString &t : traces) {
        if (!t.startsWith(QLatin1Char('(')))
            continue;
        static const QRegularExpression number(QStringLiteral("-?[0-9.]+(e[-+][0-9]+)?"));
        QString rounded;
        qsizetype from = 0;
        for (auto it = number.globalMatch(t); it.hasNext();) {
            const auto m = it.next();
            // Each number is rounded to 6 decimals and the text between matches copied; adding 0.0
            // turns a negative zero into 0, so a rounded -0 prints as 0.
            rounded += t.mid(from, m.capturedStart() - from) + QString::number(std::round(m.captured().toDouble() * 1e6) / 1e6 + 0.0);
            from = m.capturedEnd();
        }
        // The text after the last number is appended unchanged.
        t = rounded + t.mid(from);
    }
    EXPECT_EQ(traces, expected);
}

TEST(As3, BitmapDataPixelsDrawAndLimits)
{
    AbcWriter w;
    AbcCode c = w.code();
    // s: a red 10x10 square at 0,0. b = new BitmapData(20, 20, false, 0x0000FF);
    // b.draw(s, new Matrix(1, 0, 0, 1, 5, 5));
    c.make("Shape", 1).local(1).get("graphics").setLocal(2);
    c.callOn(2, "beginFill", {c.more().pushUint(0xFF0000)});
    c.callOn(2, "drawRect", {c.more().pushInt(0), c.more().pushInt(0), c.more().pushInt(10), c.more().pushInt(10)});
    c.find("BitmapData").pushInt(20).pushInt(20).pushBool(false).pushUint(0x0000FF).construct("BitmapData", 4).setLocal(3);
    // The translation of 5,5 puts red over 5..15 on blue: 2,2 and 16,16 read blue 255, 8,8 and
    // 14,14 red 16711680, and 30,3, outside the 20 by 20 picture, reads 0.
    c.callOn(3, "draw", {c.more().local(1), c.more().find("Matrix").pushInt(1).pushInt(0).pushInt(0).pushInt(1).pushInt(5).pushInt(5)
                                                .construct("Matrix", 6)});
    QStringList expected;
    const std::pair<std::pair<int, int>, const char *> pixels[] = {
        {{2, 2}, "255"}, {{8, 8}, "16711680"}, {{14, 14}, "16711680"}, {{16, 16}, "255"}, {{30, 3}, "0"}};
    for (const auto &[xy, result] : pixels) {
        c.trace(c.more().local(3).pushInt(xy.first).pushInt(xy.second).call("getPixel", 2));
        expected << result;
    }
    // A transparent one: t = new BitmapData(4, 4, true, 0x80FF0000); its
    // pixels with their alpha; setPixel32, fillRect and copyPixels.
    c.find("BitmapData").pushInt(4).pushInt(4).pushBool(true).pushUint(0x80FF0000).construct("BitmapData", 4).setLocal(4);
    c.trace(c.more().local(4).pushInt(0).pushInt(0).call("getPixel32", 2));
    expected << QString::number(0x80FF0000u);
    c.callOn(4, "setPixel32", {c.more().pushInt(1), c.more().pushInt(1), c.more().pushUint(0xFF00FF00)});
    c.trace(c.more().local(4).pushInt(1).pushInt(1).call("getPixel32", 2));
    expected << QString::number(0xFF00FF00u);
    // The rectangle covers columns 2 and 3 over all four rows, so 3,3 reads the opaque blue.
    c.callOn(4, "fillRect", {c.more().find("Rectangle").pushInt(2).pushInt(0).pushInt(2).pushInt(4).construct("Rectangle", 4),
                             c.more().pushUint(0xFF0000FF)});
    c.trace(c.more().local(4).pushInt(3).pushInt(3).call("getPixel32", 2));
    expected << QString::number(0xFF0000FFu);
    // Copies t's pixel 1,1, set green above, to b's 0,0; getPixel drops alpha, hence 0x00FF00.
    c.callOn(3, "copyPixels", {c.more().local(4), c.more().find("Rectangle").pushInt(1).pushInt(1).pushInt(1).pushInt(1).construct("Rectangle", 4),
                               c.more().find("Point").pushInt(0).pushInt(0).construct("Point", 2)});
    c.trace(c.more().local(3).pushInt(0).pushInt(0).call("getPixel", 2));
    expected << QString::number(0x00FF00);
    // Sizes past the player's limits are refused with its error, caught
    // here: try { trace(new BitmapData(w, h).width) } catch (e) { trace(e) }
    const std::pair<int, int> sizes[] = {{8192, 1}, {5000, 5000}, {0, 10}, {8191, 1}};
    AbcCode limits = w.code();
    std::vector<AbcWriter::Catch> catches;
    for (const auto &[wd, ht] : sizes) {
        // from..to spans the code that may throw; jumpAhead skips the handler on the normal path
        // and target marks where the handler begins.
        const int from = limits.pos();
        limits.trace(limits.more().find("BitmapData").pushInt(wd).pushInt(ht).construct("BitmapData", 2).get("width"));
        const int to = limits.pos();
        const int skip = limits.jumpAhead();
        const int target = limits.pos();
        // At the handler the thrown value is on the stack; trace is found and swapped under it so
        // the error becomes the argument, and land closes the skip.
        limits.find("trace").swap().callVoid("trace", 1).land(skip);
        // Only the zero-width case is caught by type ArgumentError; the others use a catch with no
        // type, and the expected list still wants the same message from both.
        catches.push_back({from, to, target, wd == 0 ? "ArgumentError" : nullptr});
        expected << (wd == 8191 ? "8191" : "ArgumentError: Error #2015: Invalid BitmapData.");
    }
    limits.returnVoid();
    // Wraps the size checks in their own method with these handlers and runs it at once.
    c.newFunction(w.method(limits, 0, 4, catches)).pushNull().op(0x41).u30(0).pop();
    // Once disposed of, its size cannot be read:
    // (function (t) { try { trace(t.width) } catch (e) { trace(e) } })(t)
    c.callOn(4, "dispose", {});
    AbcCode gone = w.code();
    const int goneFrom = gone.pos();
    gone.trace(gone.more().local(1).get("width"));
    const int goneTo = gone.pos();
    const int goneSkip = gone.jumpAhead();
    const int goneTarget = gone.pos();
    gone.find("trace").swap().callVoid("trace", 1).land(goneSkip).returnVoid();
    // The one-argument method is run with t, local 4, as its argument.
    c.newFunction(w.method(gone, 1, 4, {{goneFrom, goneTo, goneTarget}})).pushNull().local(4).op(0x41).u30(1).pop();
    expected << "ArgumentError: Error #2015: Invalid BitmapData.";
    // Shown on the stage at 50,50 by a Bitmap, twice its size.
    c.find("Bitmap").local(3).construct("Bitmap", 1).setLocal(5);
    c.assign(5, "x", c.more().pushInt(50)).assign(5, "y", c.more().pushInt(50)).assign(5, "scaleX", c.more().pushInt(2))
        .assign(5, "scaleY", c.more().pushInt(2)).addChild(5);
    // width reports the scaled size, 20 * 2 = 40.
    c.trace(c.more().local(5).get("width"));
    expected << "40";
    // Wrong arguments change nothing and harm nothing.
    c.callOn(3, "setPixel", {c.more().pushString("x"), c.more().pushNull()});
    c.callOn(3, "draw", {c.more().pushInt(7)});
    c.callOn(3, "copyPixels", {c.more().pushNull(), c.more().pushNull(), c.more().pushNull()});
    c.callOn(3, "fillRect", {c.more().pushString("nothing"), c.more().pushInt(0)});
    Player p(load(w.documentMovie(c)));
    EXPECT_EQ(p.takeTraces(), expected);
    const QImage img = draw(p);
    EXPECT_EQ(at(img, 51, 51), QColor(0, 255, 0)); // the copied pixel, 2 by 2
    EXPECT_EQ(at(img, 56, 56), QColor(Qt::blue));
    EXPECT_EQ(at(img, 70, 70), QColor(Qt::red));
    EXPECT_EQ(at(img, 45, 45), QColor(Qt::white));
}

namespace {

// A movie that loads `url` into a Loader at 10,10 and traces
// "complete WxH" or the kind of failure.
QByteArray loaderMovie(const char *url)
{
    AbcWriter w;
    AbcCode done = w.code();
    // Builds "complete " + width + "x" + height from the event's target, the loader info.
    done.find("trace").pushString("complete ").local(1).get("target").get("width").add().pushString("x").add().local(1).get("target")
        .get("height").add()
        .callVoid("trace", 1).returnVoid();
    AbcCode failed = w.code();
    failed.find("trace").local(1).get("type").callVoid("trace", 1).returnVoid();
    // Both listeners take one argument, the event.
    const int onDone = w.method(done, 1), onFail = w.method(failed, 1);
    AbcCode c = w.code();
    // At 10,10 a 30 by 20 picture covers 10..40 by 10..30, which includes pixel 20,20.
    c.make("Loader", 1).assign(1, "x", c.more().pushInt(10)).assign(1, "y", c.more().pushInt(10)).addChild(1);
    c.local(1).get("contentLoaderInfo").setLocal(2);
    c.callOn(2, "addEventListener", {c.more().pushString("complete"), c.more().newFunction(onDone)});
    // One failure handler serves both error types and traces only the event type.
    for (const char *e : {"ioError", "securityError"})
        c.callOn(2, "addEventListener", {c.more().pushString(e), c.more().newFunction(onFail)});
    c.callOn(1, "load", {c.more().find("URLRequest").pushString(url).construct("URLRequest", 1)});
    return w.documentMovie(c);
}

} // namespace

TEST(As3, LoaderReadsOnlyLocalFilesBesideTheMovie)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The movie folder holds pics/green.png; outside.png lies one level up, beside the folder.
    ASSERT_TRUE(QDir(root.path()).mkpath("movie/pics"));
    const QString folder = root.path() + "/movie";
    QImage pic(30, 20, QImage::Format_RGB32);
    pic.fill(Qt::green);
    ASSERT_TRUE(pic.save(folder + "/pics/green.png"));
    ASSERT_TRUE(pic.save(root.path() + "/outside.png"));
    // A small movie beside it, magenta, then cyan from its next frame on.
    {
        AbcWriter inner;
        AbcCode turn = inner.code();
        // On each frame the listener clears its target and redraws it cyan, so the inner movie
        // shows magenta until its first frame passes.
        turn.local(1).get("currentTarget").get("graphics").setLocal(2).callOn(2, "clear", {});
        turn.callOn(2, "beginFill", {turn.more().pushUint(0x00FFFF)});
        turn.callOn(2, "drawRect", {turn.more().pushInt(0), turn.more().pushInt(0), turn.more().pushInt(40), turn.more().pushInt(40)});
        turn.returnVoid();
        const int onFrame = inner.method(turn, 1);
        AbcCode c = inner.code();
        c.self().get("graphics").setLocal(2);
        c.callOn(2, "beginFill", {c.more().pushUint(0xFF00FF)});
        c.callOn(2, "drawRect", {c.more().pushInt(0), c.more().pushInt(0), c.more().pushInt(40), c.more().pushInt(40)});
        c.callOn(0, "addEventListener", {c.more().pushString("enterFrame"), c.more().newFunction(onFrame)});
        // The inner movie gets a 40 by 40 stage.
        orv::test::writeFile(folder + "/inner.swf", inner.documentMovie(c, 40, 40));
    }

    struct Case {
        const char *url;
        const char *trace;
        QColor at20;
    };
    // Query strings and ./.. segments that stay inside the folder load; a missing file inside
    // gives ioError; a path leaving the folder, existing or not, and a remote URL both give
    // securityError.
    const Case cases[] = {
        {"pics/green.png", "complete 30x20", Qt::green},
        {"./pics/../pics/green.png?v=2", "complete 30x20", Qt::green},
        {"inner.swf", "complete 40x40", Qt::magenta},
        {"pics/missing.png", "ioError", Qt::white},
        {"../outside.png", "securityError", Qt::white},
        {"../nowhere.png", "securityError", Qt::white},
        {"http://example.com/pic.png", "securityError", Qt::white},
    };
    for (const Case &k : cases) {
        Player p(load(loaderMovie(k.url), folder));
        EXPECT_TRUE(p.takeTraces().isEmpty()) << k.url; // loads finish after the script
        // One tick delivers the load's result.
        p.tick();
        EXPECT_EQ(p.takeTraces(), QStringList{k.trace}) << k.url;
        EXPECT_EQ(at(draw(p), 20, 20), k.at20) << k.url;
        if (k.at20 == QColor(Qt::magenta)) {
            // Only the loaded movie's case checks that its frames advance with the host's.
            p.tick(); // the loaded movie moves on with this one
            EXPECT_EQ(at(draw(p), 20, 20), QColor(Qt::cyan));
        }
    }
    // Given as an absolute path outside, or with no folder known: refused.
    Player absolute(load(loaderMovie(qPrintable(QUrl::fromLocalFile(root.path() + "/outside.png").toString())), folder));
    absolute.tick();
    EXPECT_EQ(absolute.takeTraces(), QStringList{"securityError"});
    // With no folder the same relative path that loaded above is refused.
    Player nowhere(load(loaderMovie("pics/green.png")));
    nowhere.tick();
    EXPECT_EQ(nowhere.takeTraces(), QStringList{"securityError"});
}

TEST(As3, DamagedMoviesRunWithoutHarm)
{
    // Every byte of a movie that uses the new classes flipped in turn.
    AbcWriter w;
    AbcCode c = w.code();
    newShape(c);
    c.find("BitmapData").pushInt(8).pushInt(8).construct("BitmapData", 2).setLocal(3);
    c.callOn(2, "beginBitmapFill", {c.more().local(3)});
    c.callOn(2, "drawCircle", {c.more().pushInt(20), c.more().pushInt(20), c.more().pushInt(10)});
    c.callOn(3, "draw", {c.more().local(1)});
    // A shape masking itself and a picture filled from a picture drawn from the shape are there to
    // be damaged.
    c.assign(1, "mask", c.more().local(1));
    c.trace(c.more().find("Rectangle").pushInt(1).pushInt(2).pushInt(3).pushInt(4).construct("Rectangle", 4));
    const QByteArray movie = w.documentMovie(c);
    {
        Player p(load(movie));
        EXPECT_EQ(p.takeTraces(), QStringList{"(x=1, y=2, w=3, h=4)"});
    }
    // Each copy has the bits of one byte inverted, every third byte from offset 40 on; copies that
    // fail to load are skipped, the rest must tick and draw without crashing.
    for (int cut = 40; cut < movie.size(); cut += 3) {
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

TEST(As3, DisplayListEventsOrderAndFilters)
{
    AbcWriter w;
    // class Ball extends Sprite: made off the stage, it draws itself when
    // added to it.
    AbcCode added = w.code();
    // Traces whether stage is set: "made false" comes from construction off the stage and "on
    // stage true" once addChild fires addedToStage.
    added.find("trace").pushString("on stage ").self().get("stage").pushNull().op(0xAB).op(0x96).add().callVoid("trace", 1);
    added.self().get("graphics").setLocal(1);
    added.callOn(1, "beginFill", {added.more().pushUint(0x00FF00)});
    added.callOn(1, "drawRect", {added.more().pushInt(70), added.more().pushInt(70), added.more().pushInt(20), added.more().pushInt(20)});
    added.returnVoid();
    AbcCode ball = w.code();
    ball.find("trace").pushString("made ").self().get("stage").pushNull().op(0xAB).op(0x96).add().callVoid("trace", 1);
    // The constructor registers its own onAdded method as the listener.
    ball.self().pushString("addedToStage").self().get("onAdded").callVoid("addEventListener", 2);
    w.addClass("Ball", "Sprite", ball, {{"onAdded", w.method(added, 1)}});

    AbcCode c = w.code();
    // Ball is added first, at index 0, so shapes 2 and 4 follow at 1 and 2.
    c.make("Ball", 1).addChild(1);
    // Red under blue, both over 0..40; then swapped.
    newShape(c, 2, 3);
    c.callOn(3, "beginFill", {c.more().pushUint(0xFF0000)});
    c.callOn(3, "drawRect", {c.more().pushInt(0), c.more().pushInt(0), c.more().pushInt(40), c.more().pushInt(40)});
    newShape(c, 4, 5);
    c.callOn(5, "beginFill", {c.more().pushUint(0x0000FF)});
    c.callOn(5, "drawRect", {c.more().pushInt(20), c.more().pushInt(0), c.more().pushInt(40), c.more().pushInt(40)});
    // swapChildren puts red at index 2, above blue, so 30,20, where they overlap, is red.
    c.self().local(2).local(4).callVoid("swapChildren", 2);
    c.trace(c.more().self().local(2).call("getChildIndex", 1));
    // A grey of the red through a colour matrix, on a third square.
    newShape(c, 6, 7);
    c.callOn(7, "beginFill", {c.more().pushUint(0xFF0000)});
    c.callOn(7, "drawRect", {c.more().pushInt(0), c.more().pushInt(60), c.more().pushInt(20), c.more().pushInt(20)});
    AbcCode grey = c.more();
    // Each of the three colour rows takes half the red and half the green, so red 255 becomes
    // about 128 in every channel; the last row keeps alpha unchanged.
    for (int row = 0; row < 3; ++row)
        grey.pushNumber(0.5).pushNumber(0.5).pushNumber(0).pushInt(0).pushInt(0);
    grey.pushInt(0).pushInt(0).pushInt(0).pushInt(1).pushInt(0).newArray(20);
    c.assign(6, "filters", c.more().find("ColorMatrixFilter").raw(grey.bytes()).construct("ColorMatrixFilter", 1).newArray(1));
    Player p(load(w.documentMovie(c)));
    EXPECT_EQ(p.takeTraces(), (QStringList{"made false", "on stage true", "2"}));
    const QImage img = draw(p);
    EXPECT_EQ(at(img, 80, 80), QColor(Qt::green));
    EXPECT_EQ(at(img, 30, 20), QColor(Qt::red)); // swapped over the blue
    EXPECT_EQ(at(img, 50, 20), QColor(Qt::blue));
    const QColor g = at(img, 10, 70);
    EXPECT_TRUE(near(g, QColor(128, 128, 128), 3)) << g.name().toStdString();
}

TEST(As3, PointerOverOutAndDragging)
{
    // A square at 10,10 (20 by 20) that says when the pointer comes and
    // goes, and follows it while pressed.
    AbcWriter w;
    // Each listener takes one argument, the event.
    const int over = w.method(w.code().traceString("over").returnVoid(), 1);
    // Listeners are plain functions: the square is the event's currentTarget.
    const int out = w.method(w.code().find("trace").pushString("out ").local(1).get("currentTarget").get("x").add()
                                 .local(1).get("currentTarget").get("y").add().callVoid("trace", 1).returnVoid(), 1);
    const int down = w.method(w.code().local(1).get("currentTarget").callVoid("startDrag", 0).returnVoid(), 1);
    const int up = w.method(w.code().local(1).get("currentTarget").callVoid("stopDrag", 0).returnVoid(), 1);
    AbcCode c = w.code();
    c.make("Sprite", 1).addChild(1).local(1).get("graphics").setLocal(2);
    c.callOn(2, "beginFill", {c.more().pushUint(0xFF0000)});
    c.callOn(2, "drawRect", {c.more().pushInt(10), c.more().pushInt(10), c.more().pushInt(20), c.more().pushInt(20)});
    const std::pair<const char *, int> handlers[] = {{"rollOver", over}, {"rollOut", out}, {"mouseDown", down}, {"mouseUp", up}};
    for (const auto &[event, fn] : handlers)
        c.callOn(1, "addEventListener", {c.more().pushString(event), c.more().newFunction(fn)});
    Player p(load(w.documentMovie(c)));
    // Player coordinates are in twips, so pixel points are multiplied by 20; 5,5 is outside the
    // square and 20,20 inside, firing rollOver.
    p.mouseMove(QPointF(5, 5) * 20);
    p.mouseMove(QPointF(20, 20) * 20);
    p.mouseMove(QPointF(22, 21) * 20); // still over it: nothing new
    // Pressing at 22,21 and moving to 42,31 drags the square by 20,10, to 30..50 by 20..40.
    p.mouseDown(QPointF(22, 21) * 20);
    p.mouseMove(QPointF(42, 31) * 20);
    p.mouseUp(QPointF(42, 31) * 20);
    // 80,80 is outside the moved square, so rollOut fires here.
    p.mouseMove(QPointF(80, 80) * 20);
    EXPECT_EQ(p.takeTraces(), (QStringList{"over", "out 2010"}));
    EXPECT_EQ(at(draw(p), 45, 35), QColor(Qt::red));
}

TEST(As3, TextMeasuresAndPictureEffects)
{
    AbcWriter w;
    AbcCode c = w.code();
    // t = new TextField(); format size 20; t.text = "AB\nCD";
    c.make("TextField", 1).make("TextFormat", 2).assign(2, "size", c.more().pushInt(20));
    // The default format must be set before the text for size 20 to apply.
    c.assign(1, "defaultTextFormat", c.more().local(2)).assign(1, "text", c.more().pushString("AB\nCD"));
    c.trace(c.more().local(1).get("numLines"));
    c.trace(c.more().local(1).get("textWidth").pushInt(10).op(0xAF));  // wider than 10
    c.trace(c.more().local(1).get("textHeight").pushInt(36).op(0xAF)); // two lines of 20
    // b = new BitmapData(4, 1, false, 0x808080): half of its red taken away
    // on the left two pixels, then all of it moved right by one.
    c.find("BitmapData").pushInt(4).pushInt(1).pushBool(false).pushUint(0x808080).construct("BitmapData", 4).setLocal(3);
    // ColorTransform(0.5) halves red only on pixels 0 and 1: 0x80 becomes 0x40, so 0x808080
    // becomes 0x408080 while pixel 3 keeps 0x808080.
    c.callOn(3, "colorTransform", {c.more().find("Rectangle").pushInt(0).pushInt(0).pushInt(2).pushInt(1).construct("Rectangle", 4),
                                   c.more().find("ColorTransform").pushNumber(0.5).construct("ColorTransform", 1)});
    c.trace(c.more().local(3).pushInt(0).pushInt(0).call("getPixel", 2)).trace(c.more().local(3).pushInt(3).pushInt(0).call("getPixel", 2));
    // scroll(2, 0) shifts the pixels right by 2, so pixel 2 takes pixel 0's 0x408080; pixel 0,
    // uncovered, keeps its old value.
    c.callOn(3, "scroll", {c.more().pushInt(2), c.more().pushInt(0)});
    c.trace(c.more().local(3).pushInt(2).pushInt(0).call("getPixel", 2)).trace(c.more().local(3).pushInt(0).pushInt(0).call("getPixel", 2));
    // A blur spreads a single white pixel of a black picture.
    c.find("BitmapData").pushInt(9).pushInt(9).pushBool(false).pushUint(0).construct("BitmapData", 4).setLocal(4);
    c.callOn(4, "setPixel", {c.more().pushInt(4), c.more().pushInt(4), c.more().pushUint(0xFFFFFF)});
    // The blur reads and writes the same picture over its whole rect.
    c.callOn(4, "applyFilter", {c.more().local(4), c.more().local(4).get("rect"), c.more().find("Point").construct("Point", 0),
                                c.more().find("BlurFilter").pushInt(3).pushInt(3).construct("BlurFilter", 2)});
    c.trace(c.more().local(4).pushInt(4).pushInt(4).call("getPixel", 2).pushUint(0xFFFFFF).op(0xAD));  // dimmer
    c.trace(c.more().local(4).pushInt(5).pushInt(4).call("getPixel", 2).pushInt(0).op(0xAF));         // spread
    Player p(load(w.documentMovie(c)));
    EXPECT_EQ(p.takeTraces(), (QStringList{"2", "true", "true", QString::number(0x408080), QString::number(0x808080),
                                           QString::number(0x408080), QString::number(0x408080), "true", "true"}));
}

TEST(As3, ThrowsReachTheirHandlers)
{
    AbcWriter w;
    // Throws the string "boom" and never returns.
    const int thrower = w.method(w.code().pushString("boom").op(0x03), 0);
    // Called through another function that does not catch.
    AbcCode middle = w.code();
    // middle calls thrower without a handler, so its later trace never runs and the throw passes
    // on to its caller.
    middle.newFunction(thrower).pushNull().op(0x41).u30(0).pop().traceString("not here").returnVoid();
    const int through = w.method(middle);
    AbcCode c = w.code();
    const int from = c.pos();
    // Only from..to is guarded; the handler code after jumpAhead is reached only by a throw.
    c.newFunction(through).pushNull().op(0x41).u30(0).pop().traceString("not here either");
    const int to = c.pos();
    const int skip = c.jumpAhead();
    const int target = c.pos();
    // The caught value goes to local 1 and is traced as "caught boom"; land ends the normal-path
    // skip, so "after" runs either way.
    c.setLocal(1).find("trace").pushString("caught ").local(1).add().callVoid("trace", 1).land(skip);
    c.traceString("after");
    c.returnVoid();
    const int tryMethod = w.method(c, 0, 4, {{from, to, target}});
    // The document runs it, and listens twice a frame: the first listener
    // throws with nobody to catch it (the log shows it), the second still
    // hears the frame.
    AbcCode doc = w.code();
    doc.newFunction(tryMethod).pushNull().op(0x41).u30(0).pop();
    const int throwingListener = w.method(w.code().pushString("boom").op(0x03), 1);
    // Listeners run in registration order each frame; the throwing one's error is traced as "boom"
    // and the next still runs, on both ticks.
    doc.callOn(0, "addEventListener", {doc.more().pushString("enterFrame"), doc.more().newFunction(throwingListener)});
    doc.callOn(0, "addEventListener", {doc.more().pushString("enterFrame"), doc.more().newFunction(w.method(w.code().traceString("tick").returnVoid(), 1))});
    doc.traceString("built");
    Player p(load(w.documentMovie(doc)));
    EXPECT_EQ(p.takeTraces(), (QStringList{"caught boom", "after", "built"}));
    p.tick();
    p.tick();
    EXPECT_EQ(p.takeTraces(), (QStringList{"boom", "tick", "boom", "tick"}));
}

TEST(As3, LibrarySymbolsBecomeTheirClasses)
{
    // Sprite 2 (a red 20x20 square) is linked to class Ball, whose
    // constructor traces its first child: one Ball placed by the timeline
    // at 0,0 and one made by the document at 50,50.
    AbcWriter w;
    // Both instances trace numChildren 1, so the linked symbol's child is in place before the
    // constructor body runs, even for the one made by script.
    w.addClass("Ball", "MovieClip", w.code().find("trace").pushString("ball ").self().get("numChildren").add().callVoid("trace", 1));
    w.link(2, "Ball");
    AbcCode c = w.code();
    c.make("Ball", 1).assign(1, "x", c.more().pushInt(50)).assign(1, "y", c.more().pushInt(50)).addChild(1);
    c.trace(c.more().local(1));
    c.trace(c.more().self().pushInt(0).call("getChildAt", 1));
    using namespace orv::test::fixture;
    // A 400 by 400 twip red square as character 1, sprite 2 placing it, and a placement of sprite
    // 2 at 0,0 named placed.
    const std::vector<std::pair<uint16_t, QByteArray>> tags = {
        {32, rectShape(1, 0, 0, 400, 400, solidFill(0xFF0000FF))},
        {39, defineSprite(2, 1, tagBytes(26, placeObject2(1, 1)) + tagBytes(1, {}))},
        {26, placeObject2(1, 2, 0, 0, "placed")},
    };
    // The placed one is named "placed", a variable the document declares.
    c.trace(c.more().self().get("placed").get("name"));
    // Stores the placed instance in the declared variable, then moves it to y 10: the square now
    // spans 10..30, so 10,15 is red and 10,5 white.
    c.assign(0, "placed", c.more().self().get("placed")).self().get("placed").pushInt(10).set("y");
    // A 100 by 100 stage with one frame, declaring placed as a document variable.
    Player p(load(w.documentMovie(c, 100, 100, tags, 1, {"placed"})));
    EXPECT_EQ(p.takeTraces(), (QStringList{"ball 1", "ball 1", "[object Ball]", "[object Ball]", "placed"}));
    const QImage img = draw(p);
    EXPECT_EQ(at(img, 10, 15), QColor(Qt::red)); // moved down by 10 through the variable
    EXPECT_EQ(at(img, 10, 5), QColor(Qt::white));
    EXPECT_EQ(at(img, 60, 60), QColor(Qt::red));
    EXPECT_EQ(at(img, 40, 40), QColor(Qt::white));
}

namespace {

// for (each) over the object in local `from`: `step` runs with the name
// or value on the stack. Locals 10 and 11 hold the loop's state.
void forEach(AbcCode &c, int from, bool values, const AbcCode &step)
{
    // Local 11 starts at 0 as the loop index and local 10 holds the object; the first jump goes to
    // the check at the bottom.
    c.pushInt(0).setLocal(11).local(from).setLocal(10);
    const int toCheck = c.jumpAhead();
    const int body = c.pos();
    // The body pushes the value or the name for the current index, as values chooses, then runs
    // step.
    c.op(0x09).local(10).local(11).op(values ? 0x23 : 0x1E).raw(step.bytes());
    c.land(toCheck);
    // The check updates both locals and branches back to the body.
    c.op(0x32).u30(10).u30(11).branchBack(0x11, body);
}

} // namespace

TEST(As3, LoopsOverArraysObjectsAndDictionaries)
{
    AbcWriter w;
    AbcCode c = w.code();
    // traceIt expects the item on the stack: it pushes trace's receiver and swaps it under the
    // item, which becomes the argument.
    const AbcCode traceIt = c.more().find("trace").swap().callVoid("trace", 1);
    c.pushInt(10).pushInt(20).pushInt(30).newArray(3).setLocal(1);
    forEach(c, 1, true, traceIt);
    c.pushString("a").pushInt(1).pushString("b").pushInt(2).newObject(2).setLocal(2);
    forEach(c, 2, false, traceIt);
    // d = new Dictionary(); d[s1] = "one"; d[s2] = "two"; values, and
    // each key is one of the sprites.
    c.make("Dictionary", 3).make("Sprite", 4).make("Sprite", 5);
    // Two sprites as keys; the expected list wants the values in insertion order and d[s1] reading
    // back "one".
    c.local(3).local(4).pushString("one").setIndexed().local(3).local(5).pushString("two").setIndexed();
    forEach(c, 3, true, traceIt);
    c.trace(c.more().local(3).local(4).getIndexed());
    // A typed vector: v = new Vector.<int>(); v.push(5); trace(v.length)
    c.lex("Vector").lex("int").op(0x53).u30(1).op(0x42).u30(0).setLocal(6);
    c.callOn(6, "push", {c.more().pushInt(5)}).trace(c.more().local(6).get("length"));
    Player p(load(w.documentMovie(c)));
    EXPECT_EQ(p.takeTraces(), (QStringList{"10", "20", "30", "a", "b", "one", "two", "one", "1"}));
}

TEST(As3, GraphicsPathsTrianglesAndCopies)
{
    AbcWriter w;
    AbcCode c = w.code();
    newShape(c);
    // drawPath([1, 2, 2, 2], [10,10, 40,10, 40,40, 10,40]) in red.
    c.callOn(2, "beginFill", {c.more().pushUint(0xFF0000)});
    AbcCode commands = c.more(), data = c.more();
    // Command 1 starts the path at the first point and each 2 adds a line to the next, outlining
    // the square 10..40.
    for (int k : {1, 2, 2, 2})
        commands.pushInt(k);
    for (int v : {10, 10, 40, 10, 40, 40, 10, 40})
        data.pushInt(v);
    c.callOn(2, "drawPath", {commands.newArray(4), data.newArray(8)});
    c.callOn(2, "endFill", {});
    // drawTriangles([60,10, 90,10, 60,40]) in blue: the lower right half stays empty.
    c.callOn(2, "beginFill", {c.more().pushUint(0x0000FF)});
    AbcCode tri = c.more();
    // Triangle 60,10, 90,10, 60,40: 65,15 is inside, 85,35 beyond its slanted side.
    for (int v : {60, 10, 90, 10, 60, 40})
        tri.pushInt(v);
    c.callOn(2, "drawTriangles", {tri.newArray(6)});
    c.callOn(2, "endFill", {});
    // A second shape copies all of it, moved down by 50.
    newShape(c, 3, 4);
    // copyFrom duplicates the whole drawing into shape 4's graphics and shape 3 is moved to y 50,
    // so the probes 50 lower repeat the colours above.
    c.callOn(4, "copyFrom", {c.more().local(2)}).assign(3, "y", c.more().pushInt(50));
    Player p(load(w.documentMovie(c)));
    const QImage img = draw(p);
    struct Probe {
        int x, y;
        QColor colour;
    };
    const Probe probes[] = {{25, 25, Qt::red},  {65, 15, Qt::blue},  {85, 35, Qt::white}, {5, 5, Qt::white},
                            {25, 75, Qt::red},  {65, 65, Qt::blue},  {85, 85, Qt::white}};
    for (const Probe &pr : probes)
        EXPECT_EQ(at(img, pr.x, pr.y), pr.colour) << pr.x << "," << pr.y;
}

TEST(As3, NamedConstantsAndTheStage)
{
    AbcWriter w;
    AbcCode c = w.code();
    // Enum-like classes trace lower-case strings, while the Keyboard entries trace numbers.
    const std::pair<const char *, const char *> constants[] = {
        {"GradientType", "RADIAL"}, {"SpreadMethod", "REFLECT"}, {"BlendMode", "ADD"}, {"CapsStyle", "SQUARE"},
        {"Keyboard", "LEFT"}, {"Keyboard", "A"}, {"Keyboard", "F1"}, {"StageScaleMode", "NO_SCALE"}};
    for (const auto &[cls, name] : constants)
        c.trace(c.more().lex(cls).get(name));
    c.trace(c.more().self().get("stage").get("stageWidth"));
    // The stage's width in a child made off the stage is out of reach.
    c.make("Sprite", 1).trace(c.more().local(1).get("stage"));
    // The stage is 120 by 80, so stageWidth traces 120.
    Player p(load(w.documentMovie(c, 120, 80)));
    EXPECT_EQ(p.takeTraces(), (QStringList{"radial", "reflect", "add", "square", "37", "65", "112", "noScale", "120", "null"}));
}

TEST(As3, PictureCallsWithAbsurdNumbersHarmNothing)
{
    // Rectangles and points far off every picture, and not numbers at all.
    AbcWriter w;
    AbcCode c = w.code();
    c.find("BitmapData").pushInt(8).pushInt(8).construct("BitmapData", 2).setLocal(1);
    // Huge, negative, NaN and infinite numbers are passed to every picture call; the picture keeps
    // width 8 and drawing still completes.
    const double absurd[] = {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (double v : absurd) {
        auto rect = [&] { return c.more().find("Rectangle").pushNumber(v).pushNumber(v).pushNumber(v).pushNumber(v).construct("Rectangle", 4); };
        auto point = [&] { return c.more().find("Point").pushNumber(v).pushNumber(v).construct("Point", 2); };
        c.callOn(1, "fillRect", {rect(), c.more().pushInt(0)});
        c.callOn(1, "copyPixels", {c.more().local(1), rect(), point()});
        c.callOn(1, "colorTransform", {rect(), c.more().find("ColorTransform").construct("ColorTransform", 0)});
        c.callOn(1, "applyFilter", {c.more().local(1), rect(), point(), c.more().find("BlurFilter").construct("BlurFilter", 0)});
        c.callOn(1, "scroll", {c.more().pushNumber(v), c.more().pushNumber(v)});
        // self() draws the document into the picture through the absurd matrix.
        c.callOn(1, "draw", {c.more().self(), c.more().find("Matrix").pushNumber(v).pushNumber(v).pushNumber(v).pushNumber(v)
                                                  .pushNumber(v).pushNumber(v).construct("Matrix", 6)});
        c.callOn(1, "setPixel32", {c.more().pushNumber(v), c.more().pushNumber(v), c.more().pushNumber(v)});
    }
    c.trace(c.more().local(1).get("width"));
    Player p(load(w.documentMovie(c)));
    EXPECT_EQ(p.takeTraces(), QStringList{"8"});
    draw(p);
}

TEST(As3, TextFieldAndOpaqueBackgrounds)
{
    AbcWriter w;
    AbcCode c = w.code();
    // t at 10,10 (60 by 20), green behind its text; then a sprite whose
    // drawn bounds (50..90) are backed in red under a blue corner.
    c.make("TextField", 1).assign(1, "x", c.more().pushInt(10)).assign(1, "y", c.more().pushInt(10));
    c.assign(1, "width", c.more().pushInt(60)).assign(1, "height", c.more().pushInt(20));
    // 60,25 is inside the field's 10..70 by 10..30, away from the single character, so it shows
    // the green background.
    c.assign(1, "backgroundColor", c.more().pushUint(0x00FF00)).assign(1, "background", c.more().pushBool(true));
    c.assign(1, "text", c.more().pushString("i")).addChild(1);
    c.trace(c.more().local(1).get("background"));
    newShape(c, 2, 3);
    c.callOn(3, "beginFill", {c.more().pushUint(0x0000FF)});
    c.callOn(3, "drawRect", {c.more().pushInt(50), c.more().pushInt(50), c.more().pushInt(10), c.more().pushInt(10)});
    c.callOn(3, "drawRect", {c.more().pushInt(80), c.more().pushInt(80), c.more().pushInt(10), c.more().pushInt(10)});
    // opaqueBackground fills the drawn bounds 50..90 red under both blue squares: 70,70 between
    // them is red, 95,95 outside is white.
    c.assign(2, "opaqueBackground", c.more().pushUint(0xFF0000)).trace(c.more().local(2).get("opaqueBackground"));
    Player p(load(w.documentMovie(c)));
    EXPECT_EQ(p.takeTraces(), (QStringList{"true", QString::number(0xFF0000)}));
    const QImage img = draw(p);
    EXPECT_EQ(at(img, 60, 25), QColor(Qt::green));
    EXPECT_EQ(at(img, 5, 5), QColor(Qt::white));
    EXPECT_EQ(at(img, 55, 55), QColor(Qt::blue));
    EXPECT_EQ(at(img, 70, 70), QColor(Qt::red));
    EXPECT_EQ(at(img, 95, 95), QColor(Qt::white));
}

TEST(As3, TheMovieAnnouncesItIsLoaded)
{
    // A preloader: the document waits for its loaderInfo's complete.
    AbcWriter w;
    // The complete handler traces whether bytesLoaded equals bytesTotal.
    const int done = w.method(w.code().find("trace").pushString("loaded ").self().get("bytesLoaded").self().get("bytesTotal")
                                  .op(0xAB).add().callVoid("trace", 1).returnVoid(), 1);
    AbcCode c = w.code();
    c.self().get("loaderInfo").setLocal(1);
    c.callOn(1, "addEventListener", {c.more().pushString("complete"), c.more().newFunction(done)});
    // The written movie reports swfVersion 11, and the complete event is heard only on the ticks,
    // not while the script runs.
    c.trace(c.more().local(1).get("swfVersion"));
    Player p(load(w.documentMovie(c)));
    EXPECT_EQ(p.takeTraces(), QStringList{"11"});
    p.tick();
    p.tick();
    EXPECT_EQ(p.takeTraces(), QStringList{"loaded true"});
}

TEST(As3, ArrayAndStringAdditions)
{
    AbcWriter w;
    // double(x) = x * 2; odd(x) = x % 2 == 1
    const int twice = w.method(w.code().local(1).pushInt(2).multiply().returnValue(), 3);
    const int odd = w.method(w.code().local(1).pushInt(2).op(0xA4).pushInt(1).op(0xAB).returnValue(), 3);
    AbcCode c = w.code();
    // In [1, 2, 3, 2] the value 2 is first at index 1 and last at 3; 9 is absent and gives -1.
    c.pushInt(1).pushInt(2).pushInt(3).pushInt(2).newArray(4).setLocal(1);
    c.trace(c.more().local(1).pushInt(2).call("indexOf", 1)).trace(c.more().local(1).pushInt(2).call("lastIndexOf", 1));
    c.trace(c.more().local(1).pushInt(9).call("indexOf", 1));
    c.trace(c.more().local(1).newFunction(twice).call("map", 1)).trace(c.more().local(1).newFunction(odd).call("filter", 1));
    c.trace(c.more().local(1).newFunction(odd).call("some", 1)).trace(c.more().local(1).newFunction(odd).call("every", 1));
    // With a string pattern, replace changes only the first "-".
    c.trace(c.more().pushString("a-b-c").pushString("-").pushString("+").call("replace", 2));
    c.trace(c.more().pushString("a-b-c").pushString("-").call("split", 1).get("length"));
    c.trace(c.more().pushString("abc").pushInt(1).call("charAt", 1)).trace(c.more().pushString("abc").call("toUpperCase", 0));
    // toFixed(2) of 3.14159 gives "3.14" and toFixed(1) of 5 gives "5.0".
    c.trace(c.more().pushNumber(3.14159).pushInt(2).call("toFixed", 1)).trace(c.more().pushInt(5).pushInt(1).call("toFixed", 1));
    Player p(load(w.documentMovie(c)));
    EXPECT_EQ(p.takeTraces(), (QStringList{"1", "3", "-1", "2,4,6,4", "1,3", "true", "false", "a+b-c", "3", "b", "ABC", "3.14", "5.0"}));
}

TEST(As3, EverydayLibraryCalls)
{
    AbcWriter w;
    AbcCode c = w.code();
    struct Case {
        AbcCode code;
        const char *expected;
    };
    // Cases are traced in this order and share locals: the Sprite made in local 1 is read by the
    // next case, and the ColorTransform stored in local 2 by the last.
    const Case cases[] = {
        {c.more().lex("Math").pushNumber(2.7).call("floor", 1), "2"},
        {c.more().lex("Math").get("PI").pushInt(3).op(0xAF), "true"},
        {c.more().lex("Math").pushInt(1).pushInt(5).pushInt(3).call("max", 3), "5"},
        {c.more().find("String").pushInt(5).call("String", 1), "5"},
        {c.more().find("Number").pushString("3.5").call("Number", 1), "3.5"},
        {c.more().find("int").pushString("7").call("int", 1), "7"},
        {c.more().find("parseInt").pushString("ff").pushInt(16).call("parseInt", 2), "255"},
        {c.more().pushInt(255).pushInt(16).call("toString", 1), "ff"},
        {c.more().lex("String").pushInt(65).call("fromCharCode", 1), "A"},
        {c.more().pushString("abc").get("length"), "3"},
        {c.more().pushString("hello").pushInt(1).pushInt(3).call("substr", 2), "ell"},
        {c.more().pushInt(3).pushInt(1).pushInt(2).newArray(3).call("sort", 0), "1,2,3"},
        {c.more().pushInt(1).pushInt(2).newArray(2).pushString("-").call("join", 1), "1-2"},
        {c.more().pushString("a").pushInt(1).newObject(1).pushString("a").call("hasOwnProperty", 1), "true"},
        {c.more().find("isNaN").pushNumber(std::numeric_limits<double>::quiet_NaN()).call("isNaN", 1), "true"},
        {c.more().make("Sprite", 1).local(1).lex("Sprite").op(0xB3), "true"},
        {c.more().local(1).lex("Point").op(0xB3), "false"},
        {c.more().pushNumber(0.1).pushNumber(0.2).add(), "0.30000000000000004"},
        {c.more().pushInt(7).pushInt(2).op(0xA3), "3.5"},
        {c.more().find("getQualifiedClassName").local(1).call("getQualifiedClassName", 1), "flash.display::Sprite"},
        // ct = new ColorTransform(1, 1, 1, 1, 10); ct.concat(new ColorTransform(2)): red doubled after the offset.
        {c.more().find("ColorTransform").pushInt(1).pushInt(1).pushInt(1).pushInt(1).pushInt(10).construct("ColorTransform", 5).setLocal(2)
             .local(2).find("ColorTransform").pushInt(2).construct("ColorTransform", 1).callVoid("concat", 1)
             .local(2).get("redMultiplier").pushString(" ").add().local(2).get("redOffset").add(), "2 20"},
        {c.more().local(2).pushUint(0x336699).set("color").local(2).get("color"), "3368601"},
    };
    QStringList expected;
    for (const Case &k : cases) {
        c.trace(k.code);
        expected << k.expected;
    }
    Player p(load(w.documentMovie(c)));
    EXPECT_EQ(p.takeTraces(), expected);
}

TEST(As3, MethodsPassedAsHandlersKeepTheirObject)
{
    // class Ball extends Sprite { Ball() { name = "ball"; } function onFrame(e) { trace(this.name) } }
    // The document listens with the ball's method: it runs as the ball's;
    // and the same method read twice is the same closure, so it can be
    // taken off again.
    AbcWriter w;
    // onFrame traces this.name.
    const int onFrame = w.method(w.code().trace(w.code().self().get("name")).returnVoid(), 1);
    w.addClass("Ball", "Sprite", w.code().self().pushString("ball").set("name"), {{"onFrame", onFrame}});
    AbcCode c = w.code();
    c.make("Ball", 1);
    // The listener is the method read from the ball, so when the document's frame runs it, this is
    // the ball and it traces "ball".
    c.callOn(0, "addEventListener", {c.more().pushString("enterFrame"), c.more().local(1).get("onFrame")});
    c.trace(c.more().local(1).get("onFrame").local(1).get("onFrame").op(0xAC));
    c.callOn(0, "addEventListener", {c.more().pushString("click"), c.more().local(1).get("onFrame")});
    // The removal works because reading the method again yields the same closure, so the click
    // below traces nothing.
    c.callOn(0, "removeEventListener", {c.more().pushString("click"), c.more().local(1).get("onFrame")});
    Player p(load(w.documentMovie(c)));
    EXPECT_EQ(p.takeTraces(), QStringList{"true"});
    p.tick();
    // In twips, a press and release at pixel 5,5.
    p.mouseDown(QPointF(100, 100));
    p.mouseUp(QPointF(100, 100));
    EXPECT_EQ(p.takeTraces(), QStringList{"ball"});
}

TEST(As3, PictureFillsNoiseAndColourBounds)
{
    AbcWriter w;
    AbcCode c = w.code();
    // A white 10x10 picture with a black wall down column 5: a fill from
    // the left stops at the wall; the bounds of the black pixels are the wall.
    c.find("BitmapData").pushInt(10).pushInt(10).pushBool(false).pushUint(0xFFFFFF).construct("BitmapData", 4).setLocal(1);
    // Column 5 becomes opaque black; floodFill from 0,0 turns the left part red and leaves the
    // right part white.
    c.callOn(1, "fillRect", {c.more().find("Rectangle").pushInt(5).pushInt(0).pushInt(1).pushInt(10).construct("Rectangle", 4),
                             c.more().pushUint(0xFF000000)});
    c.callOn(1, "floodFill", {c.more().pushInt(0), c.more().pushInt(0), c.more().pushUint(0xFFFF0000)});
    c.trace(c.more().local(1).pushInt(4).pushInt(9).call("getPixel", 2)).trace(c.more().local(1).pushInt(6).pushInt(0).call("getPixel", 2));
    // Bounds of the pixels whose full value equals 0xFF000000 are exactly the wall.
    c.trace(c.more().local(1).pushUint(0xFFFFFFFF).pushUint(0xFF000000).call("getColorBoundsRect", 2));
    // Noise in grey: every pixel grey, not all the same.
    c.find("BitmapData").pushInt(16).pushInt(16).construct("BitmapData", 2).setLocal(2);
    // noise with grey set true; two pixels compared for equality trace "false".
    c.callOn(2, "noise", {c.more().pushInt(7), c.more().pushInt(0), c.more().pushInt(255), c.more().pushInt(7), c.more().pushBool(true)});
    c.trace(c.more().local(2).pushInt(3).pushInt(3).call("getPixel", 2).local(2).pushInt(9).pushInt(12).call("getPixel", 2).op(0xAB));
    Player p(load(w.documentMovie(c)));
    EXPECT_EQ(p.takeTraces(), (QStringList{QString::number(0xFF0000), QString::number(0xFFFFFF), "(x=5, y=0, w=1, h=10)", "false"}));
}

TEST(As3, FrameScriptsRunAsTheirFramesAreEntered)
{
    AbcWriter w;
    const int first = w.method(w.code().traceString("frame 1").returnVoid());
    const int third = w.method(w.code().traceString("frame 3").self().callVoid("stop", 0).returnVoid());
    AbcCode c = w.code();
    // Scripts go on frame indices 0 and 2, frames 1 and 3 of a three-frame movie.
    c.self().pushInt(0).newFunction(first).pushInt(2).newFunction(third).callVoid("addFrameScript", 4);
    Player p(load(w.documentMovie(c, 100, 100, {}, 3)));
    for (int i = 0; i < 5; ++i)
        p.tick();
    // stop on frame 3 keeps the movie from looping back, so frame 1's script runs once in five
    // ticks.
    EXPECT_EQ(p.takeTraces(), (QStringList{"frame 1", "frame 3"}));
    // currentFrame reports 2, the same zero-based index addFrameScript used.
    EXPECT_EQ(p.currentFrame(), 2);
}

TEST(As3, EventsBubbleUntilStopped)
{
    // A sprite inside a box inside the document: "ping" bubbles from the
    // sprite to the box and the document; the box stops "pong" on its way.
    AbcWriter w;
    const int heard = w.method(w.code().find("trace").pushString("heard ").local(1).get("type").add().pushString(" ").add()
                                   .local(1).get("currentTarget").get("name").add().callVoid("trace", 1).returnVoid(), 1);
    // if (e.type == "pong") e.stopPropagation();
    AbcCode stop = w.code();
    // The jump skips stopPropagation unless the type equals "pong".
    stop.local(1).get("type").pushString("pong").op(0xAB);
    const int skip = stop.jumpAhead(0x12);
    stop.local(1).callVoid("stopPropagation", 0).land(skip).returnVoid();
    const int stopper = w.method(stop, 1);
    AbcCode c = w.code();
    c.assign(0, "name", c.more().pushString("doc"));
    c.make("Sprite", 1).assign(1, "name", c.more().pushString("box")).addChild(1);
    c.make("Sprite", 2).assign(2, "name", c.more().pushString("dot")).local(1).local(2).callVoid("addChild", 1);
    for (const char *type : {"ping", "pong"}) {
        c.callOn(0, "addEventListener", {c.more().pushString(type), c.more().newFunction(heard)});
        // On the box the stopper is registered before the tracing listener and both run, since
        // stopPropagation ends the event only after the box's listeners; the document never hears
        // pong.
        c.callOn(1, "addEventListener", {c.more().pushString(type), c.more().newFunction(stopper)});
        c.callOn(1, "addEventListener", {c.more().pushString(type), c.more().newFunction(heard)});
    }
    for (const char *type : {"ping", "pong"})
        c.callOn(2, "dispatchEvent", {c.more().find("Event").pushString(type).pushBool(true).construct("Event", 2)});
    // A non-bubbling ping dispatched at the dot reaches no listener, since only the box and the
    // document listen.
    c.callOn(2, "dispatchEvent", {c.more().find("Event").pushString("ping").construct("Event", 1)}); // does not bubble
    Player p(load(w.documentMovie(c)));
    EXPECT_EQ(p.takeTraces(), (QStringList{"heard ping box", "heard ping doc", "heard pong box"}));
}

TEST(As3, SimpleButtonsFollowThePointer)
{
    AbcWriter w;
    AbcCode c = w.code();
    // Three squares at 10,10 (30 by 30), red, green and blue, as the up,
    // over and down states; the red one is also the hit area.
    const std::pair<int, uint32_t> squares[] = {{1, 0xFF0000}, {2, 0x00FF00}, {3, 0x0000FF}};
    for (const auto &[l, rgb] : squares) {
        c.make("Shape", l).local(l).get("graphics").setLocal(9);
        c.callOn(9, "beginFill", {c.more().pushUint(rgb)});
        c.callOn(9, "drawRect", {c.more().pushInt(10), c.more().pushInt(10), c.more().pushInt(30), c.more().pushInt(30)});
    }
    // The states are passed as up, over, down and hit, with shape 1 serving as both up and hit
    // area.
    c.find("SimpleButton").local(1).local(2).local(3).local(1).construct("SimpleButton", 4).setLocal(4).addChild(4);
    c.callOn(4, "addEventListener", {c.more().pushString("click"), c.more().newFunction(w.method(w.code().traceString("clicked").returnVoid(), 1))});
    Player p(load(w.documentMovie(c)));
    // Pixel 25,25 is inside all three squares, so its colour shows the current state.
    auto colour = [&] { return at(draw(p), 25, 25); };
    EXPECT_EQ(colour(), QColor(Qt::red));
    p.mouseMove(QPointF(20, 20) * 20);
    EXPECT_EQ(colour(), QColor(Qt::green));
    p.mouseDown(QPointF(20, 20) * 20);
    EXPECT_EQ(colour(), QColor(Qt::blue));
    p.mouseUp(QPointF(20, 20) * 20);
    EXPECT_EQ(colour(), QColor(Qt::green));
    p.mouseMove(QPointF(80, 80) * 20);
    EXPECT_EQ(colour(), QColor(Qt::red));
    // One press and release on the button make exactly one click.
    EXPECT_EQ(p.takeTraces(), QStringList{"clicked"});
}

TEST(As3, UrlLoaderReadsTextBesideTheMovie)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    orv::test::writeFile(root.path() + "/notes.txt", "hello 世界");
    // The variables format decodes + as a space, so name reads "Ann Lee".
    orv::test::writeFile(root.path() + "/vars.txt", "name=Ann+Lee&score=42");
    AbcWriter w;
    const int done = w.method(w.code().trace(w.code().local(1).get("target").get("data")).returnVoid(), 1);
    const int named = w.method(w.code().trace(w.code().local(1).get("target").get("data").get("name")).returnVoid(), 1);
    const int failed = w.method(w.code().find("trace").local(1).get("type").callVoid("trace", 1).returnVoid(), 1);
    AbcCode c = w.code();
    const std::tuple<const char *, const char *, int> loads[] = {
        {"notes.txt", "text", done}, {"vars.txt", "variables", named}, {"/etc/hostname", "text", done}};
    for (const auto &[url, format, handler] : loads) {
        c.make("URLLoader", 1).assign(1, "dataFormat", c.more().pushString(format));
        c.callOn(1, "addEventListener", {c.more().pushString("complete"), c.more().newFunction(handler)});
        c.callOn(1, "addEventListener", {c.more().pushString("securityError"), c.more().newFunction(failed)});
        c.callOn(1, "load", {c.more().find("URLRequest").pushString(url).construct("URLRequest", 1)});
    }
    Player p(load(w.documentMovie(c), root.path()));
    p.tick();
    // UTF-8 text comes back decoded, and the traces follow load order.
    EXPECT_EQ(p.takeTraces(), (QStringList{QString::fromUtf8("hello 世界"), "Ann Lee", "securityError"}));
}

TEST(As3, RandomBytecodeEndsQuietly)
{
    // Constructors of random instructions (the machine's own among them,
    // with random operands) and random try blocks: each movie loads, runs
    // a few frames and draws, within the instruction budget.
    const uint8_t ops[] = {0x03, 0x08, 0x10, 0x11, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x23, 0x24, 0x29, 0x2A, 0x2B, 0x2C, 0x30,
                           0x32, 0x40, 0x41, 0x42, 0x46, 0x49, 0x4A, 0x4F, 0x50, 0x53, 0x55, 0x56, 0x57, 0x58, 0x5A, 0x5D,
                           0x5F, 0x60, 0x61, 0x62, 0x63, 0x65, 0x66, 0x68, 0x6A, 0x6C, 0x6D, 0xA0, 0xB3, 0xD0, 0xD1, 0xD5};
    // A fixed seed makes the 120 movies the same on every run; next takes a linear congruential
    // step and drops its low 8 bits.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 120; ++round) {
        AbcWriter w;
        AbcCode c = w.code();
        // Names and strings the operands may point at.
        for (const char *n : {"graphics", "x", "Sprite", "BitmapData", "addChild", "trace", "Point", "mask"})
            w.name(n);
        w.runtimeName();
        const int length = 8 + int(next() % 48);
        for (int i = 0; i < length; ++i) {
            // Each instruction comes from ops and gets zero to two random operands below 12.
            c.op(ops[next() % sizeof ops]);
            for (int k = int(next() % 3); k > 0; --k)
                c.u30(next() % 12);
        }
        const int body = c.pos();
        // A random argument count below 3 and one try entry whose end and target are random and
        // may lie past the code's end.
        const int method = w.method(c, int(next() % 3), 6, {{0, int(next() % uint32_t(body + 1)), int(next() % uint32_t(body + 4))}});
        AbcCode doc = w.code();
        // The method runs once during construction and again as an enterFrame listener for three
        // ticks; the test passes if nothing crashes.
        doc.newFunction(method).pushNull().pushInt(1).op(0x41).u30(1).pop();
        doc.callOn(0, "addEventListener", {doc.more().pushString("enterFrame"), doc.more().newFunction(method)});
        Player p(load(w.documentMovie(doc)));
        for (int f = 0; f < 3; ++f)
            p.tick();
        draw(p);
    }
}

TEST(As3, BitmapHitTests)
{
    // a: a 10x10 picture, only its left half opaque. b: 4x4 opaque.
    AbcWriter w;
    AbcCode c = w.code();
    // A 10 by 10 transparent picture whose left half, columns 0..4, is filled opaque green; b is 4
    // by 4 and opaque.
    c.find("BitmapData").pushInt(10).pushInt(10).pushBool(true).pushUint(0).construct("BitmapData", 4).setLocal(1);
    c.callOn(1, "fillRect", {c.more().find("Rectangle").pushInt(0).pushInt(0).pushInt(5).pushInt(10).construct("Rectangle", 4),
                             c.more().pushUint(0xFF00FF00)});
    c.find("BitmapData").pushInt(4).pushInt(4).pushBool(false).construct("BitmapData", 3).setLocal(2);
    auto point = [&](int x, int y) { return c.more().find("Point").pushInt(x).pushInt(y).construct("Point", 2); };
    // a at 100,100: 102,105 meets its opaque pixel 2,5 and 107,105 its transparent pixel 7,5; b at
    // 3,3 overlaps a's opaque columns 3 and 4, while at 6,3 it meets only transparent ones; the
    // rectangle at 4,0, 3 by 3, covers opaque column 4.
    const std::pair<AbcCode, const char *> cases[] = {
        {c.more().local(1).raw(point(100, 100).bytes()).pushInt(255).raw(point(102, 105).bytes()).call("hitTest", 3), "true"},
        {c.more().local(1).raw(point(100, 100).bytes()).pushInt(255).raw(point(107, 105).bytes()).call("hitTest", 3), "false"},
        {c.more().local(1).raw(point(0, 0).bytes()).pushInt(1).local(2).raw(point(3, 3).bytes()).call("hitTest", 4), "true"},
        {c.more().local(1).raw(point(0, 0).bytes()).pushInt(1).local(2).raw(point(6, 3).bytes()).call("hitTest", 4), "false"},
        {c.more().local(1).raw(point(0, 0).bytes()).pushInt(1)
             .find("Rectangle").pushInt(4).pushInt(0).pushInt(3).pushInt(3).construct("Rectangle", 4).call("hitTest", 3), "true"},
    };
    QStringList expected;
    for (const auto &[code, result] : cases) {
        c.trace(code);
        expected << result;
    }
    Player p(load(w.documentMovie(c)));
    EXPECT_EQ(p.takeTraces(), expected);
}

TEST(As3, CachedAsBitmapLiesOnWholePixels)
{
    // A square at x = 20.3 asked to be cached as a bitmap is laid on the
    // whole pixel 20, as the player lays bitmap-cached objects; filters
    // make an object report itself cached.
    auto movie = [](double x, bool cached) {
        AbcWriter w;
        AbcCode c = w.code();
        newShape(c, 1, 2);
        c.callOn(2, "beginFill", {c.more().pushUint(0xFF0000)});
        c.callOn(2, "drawRect", {c.more().pushInt(0), c.more().pushInt(0), c.more().pushInt(30), c.more().pushInt(30)});
        c.assign(1, "x", c.more().pushNumber(x)).assign(1, "y", c.more().pushInt(10));
        if (cached)
            c.assign(1, "cacheAsBitmap", c.more().pushBool(true));
        c.trace(c.more().local(1).get("cacheAsBitmap"));
        // Filters make cacheAsBitmap read true even when it was not set; they are cleared again
        // before drawing, so only the cache setting affects the pixels.
        c.assign(1, "filters", c.more().find("BlurFilter").construct("BlurFilter", 0).newArray(1));
        c.trace(c.more().local(1).get("cacheAsBitmap"));
        c.assign(1, "filters", c.more().newArray(0));
        return w.documentMovie(c);
    };
    Player cached(load(movie(20.3, true)));
    EXPECT_EQ(cached.takeTraces(), (QStringList{"true", "true"}));
    Player whole(load(movie(20, false)));
    EXPECT_EQ(whole.takeTraces(), (QStringList{"false", "true"}));
    Player plain(load(movie(20.3, false)));
    plain.takeTraces();
    // The cached square at 20.3 must draw exactly as an uncached one at 20, while the uncached one
    // at 20.3 must differ.
    EXPECT_EQ(draw(cached), draw(whole));
    EXPECT_NE(draw(plain), draw(whole)); // without the cache, its edges fall between pixels
}

TEST(As3, LinkedSoundsPlayAndEndByTheClock)
{
    // Sound 3 is 4410 samples of 44.1 kHz mono: 100 ms. Its class plays
    // it; the channel says soundComplete once the movie's clock passes
    // its end, and a panned transform keeps its two gains.
    AbcWriter w;
    // Beep extends Sound with an empty constructor; linking symbol 3 to it gives new Beep() the
    // defined sound.
    w.addClass("Beep", "Sound", w.code());
    w.link(3, "Beep");
    const int done = w.method(w.code().traceString("complete").returnVoid(), 1);
    AbcCode c = w.code();
    // length traces 100, in milliseconds, for 4410 samples at 44.1 kHz.
    c.make("Beep", 1).trace(c.more().local(1).get("length"));
    c.local(1).call("play", 0).setLocal(2);
    c.callOn(2, "addEventListener", {c.more().pushString("soundComplete"), c.more().newFunction(done)});
    c.trace(c.more().find("SoundTransform").pushInt(1).pushNumber(0.5).construct("SoundTransform", 2).get("leftToLeft"));
    // A Sound loading a URL must add no trace.
    c.make("Sound", 3).callOn(3, "load", {c.more().find("URLRequest").pushString("a.mp3").construct("URLRequest", 1)});
    const std::vector<std::pair<uint16_t, QByteArray>> tags = {
        {14, orv::test::SwfWriter::defineSound(3, 0x3E, 4410, QByteArray(8820, '\0'))}};
    Player p(load(w.documentMovie(c, 100, 100, tags)));
    EXPECT_EQ(p.takeTraces(), (QStringList{"100", "0.7071067811865476"}));
    // Five ticks move the movie's clock past the sound's 100 ms, and soundComplete fires once.
    for (int i = 0; i < 5; ++i)
        p.tick();
    EXPECT_EQ(p.takeTraces(), QStringList{"complete"});
}
