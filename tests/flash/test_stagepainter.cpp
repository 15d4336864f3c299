// The stage painter: the player's view of the stage, and frames drawn again
// only where they changed, which must look as frames drawn whole.
#include "flash/player.h"
#include "flash/stagepainter.h"
#include "swfwriter.h"
#include "testfolder.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::flash;
using namespace orv::test::fixture;
using orv::test::SwfWriter;

namespace {

QByteArray doAction(const QByteArray &actions)
{
    return actions + actEnd();
}

// field.text = text
QByteArray setText(const QString &text)
{
    return actPush("field") + QByteArray(1, char(0x1C)) + actPush("text") + actPush(text) + QByteArray(1, char(0x4F));
}

// Moves a morph to a place and ratio.
QByteArray moveMorph(int depth, double tx, double ty, int ratio)
{
    QByteArray m = moveObject2(depth, tx, ty);
    m[0] = char(m[0] | 0x10);
    return m + SwfWriter::u16(uint16_t(ratio));
}

// Pixels where some channel differs by more than a kept picture's
// smoothing can explain: what a part not drawn again leaves behind.
qint64 strayPixels(const QImage &a, const QImage &b)
{
    qint64 n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            n += std::abs(qRed(p[x]) - qRed(q[x])) > 48 || std::abs(qGreen(p[x]) - qGreen(q[x])) > 48
              || std::abs(qBlue(p[x]) - qBlue(q[x])) > 48;
    }
    return n;
}

// Plays the movie twice side by side for `frames` frames: one drawn by the
// stage painter into a kept picture, the other drawn whole every frame.
// Returns the first frame where they differ (-1 when none does).
int firstDifferentFrame(const QByteArray &bytes, int frames, QSize size, QString *why = nullptr)
{
    QString error;
    auto a = Movie::load(bytes, &error), b = Movie::load(bytes, &error);
    if (!a || !b)
        return -1;
    Player kept(a), whole(b);
    const QTransform view = fitStage(a->frameRect(), QSizeF(size), 0);
    StagePainter painter;
    QImage frame(size, QImage::Format_ARGB32_Premultiplied), fresh(size, QImage::Format_ARGB32_Premultiplied);
    auto drawWhole = [&] {
        fresh.fill(b->background);
        QPainter p(&fresh);
        whole.render(p, view, Quality::High, false);
    };
    for (int i = 0; i < frames; ++i) {
        painter.paint(kept, frame, view, Quality::High, a->background);
        drawWhole();
        const qint64 stray = strayPixels(frame, fresh);
        if (stray > 0) {
            if (why)
                *why = QStringLiteral("%1 pixels differ").arg(stray);
            return i;
        }
        kept.tick();
        whole.tick();
    }
    return -1;
}

} // namespace

TEST(StagePainter, FitsTheStageAsThePlayerScaleModesDo)
{
    const QRectF stage(0, 0, 8000, 6000); // 400 x 300 pixels
    struct Case {
        int mode;
        QSizeF size;
        QPointF topLeft, bottomRight; // where the stage's corners land
    };
    const Case cases[] = {
        {0, {800, 800}, {0, 100}, {800, 700}},       // show all: bars above and below
        {1, {800, 800}, {-133.333, 0}, {933.333, 800}}, // no border: cut at the sides
        {2, {800, 800}, {0, 0}, {800, 800}},         // exact fit
        {3, {800, 800}, {200, 250}, {600, 550}},     // no scale, centred
    };
    for (const Case &c : cases) {
        const QTransform t = fitStage(stage, c.size, c.mode);
        EXPECT_NEAR(t.map(stage.topLeft()).x(), c.topLeft.x(), 0.01) << c.mode;
        EXPECT_NEAR(t.map(stage.topLeft()).y(), c.topLeft.y(), 0.01) << c.mode;
        EXPECT_NEAR(t.map(stage.bottomRight()).x(), c.bottomRight.x(), 0.01) << c.mode;
        EXPECT_NEAR(t.map(stage.bottomRight()).y(), c.bottomRight.y(), 0.01) << c.mode;
    }
}

TEST(StagePainter, DrawsAgainOnlyWhatChanged)
{
    // A still square and one that moves right every frame.
    SwfWriter w(8, 200, 100, 12, 3);
    w.background(255, 255, 255);
    w.tag(32, rectShape(1, 0, 0, 400, 400, solidFill(0xFF0000FF)));
    w.tag(32, rectShape(2, 0, 0, 400, 400, solidFill(0x0000FFFF)));
    w.tag(26, placeObject2(1, 1, 200, 200));
    w.tag(26, placeObject2(2, 2, 2000, 1000));
    w.showFrame();
    w.tag(26, moveObject2(2, 2400, 1000));
    w.showFrame();
    w.showFrame();
    QString error;
    Player p(Movie::load(w.fws(), &error));
    StagePainter painter;
    QImage frame(200, 100, QImage::Format_ARGB32_Premultiplied);
    const QTransform view = fitStage(p.movie().frameRect(), QSizeF(frame.size()), 0);
    painter.paint(p, frame, view, Quality::High, Qt::white);
    EXPECT_EQ(painter.lastDrawn(), QRegion(frame.rect())); // the first frame whole
    // The same frame again: what stayed is drawn once more, from the
    // pictures kept of still objects.
    painter.paint(p, frame, view, Quality::High, Qt::white);
    EXPECT_TRUE(painter.lastDrawn().boundingRect().contains(QRect(10, 10, 20, 20)));
    painter.paint(p, frame, view, Quality::High, Qt::white);
    EXPECT_TRUE(painter.lastDrawn().isEmpty());
    p.tick();
    painter.paint(p, frame, view, Quality::High, Qt::white);
    // Where the moving square was and is (100 ... 140, 50 ... 70), a little more.
    const QRect drawn = painter.lastDrawn().boundingRect();
    EXPECT_TRUE(drawn.contains(QRect(100, 50, 40, 20))) << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
    EXPECT_FALSE(drawn.intersects(QRect(10, 10, 20, 20))); // the still one
    EXPECT_LT(drawn.width() * drawn.height(), 60 * 40);
    EXPECT_EQ(QColor(frame.pixel(130, 60)), QColor(Qt::blue));
    EXPECT_EQ(QColor(frame.pixel(105, 60)), QColor(Qt::white));
    p.tick();
    painter.paint(p, frame, view, Quality::High, Qt::white); // the square settles
    painter.paint(p, frame, view, Quality::High, Qt::white);
    EXPECT_TRUE(painter.lastDrawn().isEmpty()); // nothing moved
    // A new view draws everything.
    painter.paint(p, frame, view * QTransform::fromTranslate(1, 0), Quality::High, Qt::white);
    EXPECT_EQ(painter.lastDrawn(), QRegion(frame.rect()));
}

TEST(StagePainter, FramesDrawnInPartsLookAsFramesDrawnWhole)
{
    // Objects that move, leave and come back; a morph; a mask over a moving
    // square; a text field and a drawing changed by script in place.
    SwfWriter w(8, 320, 240, 12, 8);
    w.background(240, 240, 220);
    w.tag(32, rectShape(1, 0, 0, 1200, 800, linearFill(0xFF0000FF, 0x00FF00FF, 1, 0, 0), 40, 0x000000FF));
    w.tag(32, rectShape(2, 0, 0, 900, 900, solidFill(0x3366CCFF)));
    w.tag(46, rectMorph(3, QRect(0, 0, 400, 400), QRect(200, 100, 1600, 900), 0xFF8800FF, 0x0088FFFF));
    w.tag(32, rectShape(4, 0, 0, 1000, 1000, solidFill(0x000000FF))); // the mask
    w.tag(37, editText(5, QRect(0, 0, 3000, 800), "score", 0x000000FF, 600));
    w.tag(39, defineSprite(6, 1, tagBytes(1, {})));
    w.tag(26, placeObject2(1, 1, 400, 400));
    w.tag(26, placeObject2(2, 2, 3000, 2000));
    w.tag(26, placeObject2(3, 3, 600, 3000, QString(), 0));
    QByteArray mask = placeObject2(4, 4, 4000, 600);
    mask[0] = char(mask[0] | 0x40); // clip depth follows the character
    mask.insert(mask.size(), SwfWriter::u16(5));
    w.tag(26, mask);
    w.tag(26, placeObject2(5, 2, 3800, 500));
    w.tag(26, placeObject2(6, 5, 5000, 4000, "field"));
    w.tag(26, placeObject2(7, 6, 0, 0, "kid"));
    // The same triangle in another colour each frame: its bounds stay.
    const auto triangle = [](int colour) {
        return actCallMethod("kid", "clear", {}) + actCallMethod("kid", "beginFill", {double(colour), 100})
             + actCallMethod("kid", "moveTo", {250, 150}) + actCallMethod("kid", "lineTo", {300, 150})
             + actCallMethod("kid", "lineTo", {300, 200}) + actCallMethod("kid", "endFill", {});
    };
    w.tag(12, doAction(setText("0") + triangle(0xCC00CC)));
    w.showFrame();
    for (int f = 1; f < 8; ++f) {
        w.tag(26, moveObject2(1, 400 + f * 300, 400 + f * 100));
        w.tag(26, moveMorph(3, 600, 3000, f * 8000));
        w.tag(26, moveObject2(5, 3800 + f * 200, 500 + f * 150));
        if (f == 3)
            w.tag(28, removeObject2(2));
        if (f == 5)
            w.tag(26, placeObject2(2, 2, 1000, 1000));
        w.tag(12, doAction(setText(QString::number(f * 1111)) + triangle(0x00CC00 + f * 0x20)));
        w.showFrame();
    }
    QString why;
    EXPECT_EQ(firstDifferentFrame(w.fws(), 8, QSize(480, 300), &why), -1) << why.toStdString();
}

TEST(StagePainter, SampleMoviesDrawnInPartsLookAsDrawnWhole)
{
    const QString dir = test::samplesSwfDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "no sample movies";
    QDirIterator it(dir, {"*.swf"}, QDir::Files, QDirIterator::Subdirectories);
    int movies = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QString why;
        EXPECT_EQ(firstDifferentFrame(f.readAll(), 24, QSize(400, 300), &why), -1) << path.toStdString() << ": " << why.toStdString();
        ++movies;
    }
    EXPECT_GT(movies, 50);
}
