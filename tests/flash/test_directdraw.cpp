#include "flash/directdraw.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

using namespace orv::flash;

namespace {

// A ramp whose colour and alpha change along it, so a wrong entry shows.
std::array<uint32_t, 256> testRamp()
{
    std::array<uint32_t, 256> r{};
    for (int i = 0; i < 256; ++i)
        r[size_t(i)] = qPremultiply(qRgba(i, 255 - i, (i * 5) & 255, 255 - i / 2));
    return r;
}

// The same ramp as Qt's banded gradient, each entry a band of its own.
QBrush qtBrush(const GradientShade &g)
{
    QGradientStops stops;
    for (int i = 0; i < 256; ++i) {
        const QColor c = QColor::fromRgba(qUnpremultiply((*g.ramp)[size_t(i)]));
        stops.append({i / 256.0, c});
        stops.append({(i + 1) / 256.0 - 1e-6, c});
    }
    const QGradient::Spread spread = g.spread == 1 ? QGradient::ReflectSpread : g.spread == 2 ? QGradient::RepeatSpread : QGradient::PadSpread;
    QGradient grad;
    if (g.kind == GradientShade::Linear)
        grad = QLinearGradient(-16384, 0, 16384, 0);
    else
        grad = QRadialGradient(QPointF(0, 0), 16384, QPointF(g.focal * 16384, 0));
    grad.setStops(stops);
    grad.setSpread(spread);
    grad.setInterpolationMode(QGradient::ComponentInterpolation);
    QBrush b(grad);
    b.setTransform(g.toShape);
    return b;
}

// Pixels drawn (not the background) in Qt's picture, and pixels whose
// colours differ by more than `tolerance` between the two.
struct Compared {
    int drawn = 0, differ = 0;
};
Compared compare(const QImage &mine, const QImage &theirs, QRgb background, int tolerance)
{
    Compared c;
    for (int y = 0; y < theirs.height(); ++y)
        for (int x = 0; x < theirs.width(); ++x) {
            const QRgb a = mine.pixel(x, y), b = theirs.pixel(x, y);
            c.drawn += b != background;
            c.differ += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > tolerance;
        }
    return c;
}

} // namespace

// Shading through the coverage mask gives what Qt's own gradient fill gives,
// for every kind and spread, under a turn, over a background, and stops where
// the painter clips (it steps aside for Qt then).
TEST(DirectDraw, GradientsMatchQtForEveryKindAndSpread)
{
    const auto ramp = testRamp();
    QPainterPath path;
    path.addEllipse(QPointF(100, 90), 85, 60);
    path.addRect(30, 120, 140, 60); // overlapping: odd-even leaves a hole
    for (auto kind : {GradientShade::Linear, GradientShade::Radial, GradientShade::Focal})
        for (uint8_t spread : {0, 1, 2}) {
            GradientShade g;
            g.kind = kind;
            g.spread = spread;
            g.focal = kind == GradientShade::Focal ? -0.6 : 0;
            g.ramp = &ramp;
            // A gradient square of 60 pixels, turned, so spreads repeat inside the shape.
            g.toShape = QTransform::fromScale(60 / 32768.0, 40 / 32768.0) * QTransform().rotate(25) * QTransform::fromTranslate(100, 100);
            QImage mine(200, 200, QImage::Format_ARGB32_Premultiplied), theirs(mine.size(), mine.format());
            mine.fill(qRgb(20, 200, 90));
            theirs.fill(qRgb(20, 200, 90));
            {
                QPainter p(&mine);
                p.setRenderHint(QPainter::Antialiasing);
                ASSERT_TRUE(shadeGradient(p, path, nullptr, g));
                QPainter q(&theirs);
                q.setRenderHint(QPainter::Antialiasing);
                q.fillPath(path, qtBrush(g));
            }
            // Band edges may fall a pixel apart (scattered single pixels);
            // beyond that, colours agree.
            const Compared c = compare(mine, theirs, qRgb(20, 200, 90), 12);
            EXPECT_GT(c.drawn, 10000);
            EXPECT_LT(c.differ, c.drawn / 50) << "kind " << int(kind) << " spread " << int(spread);
        }

    QImage img(50, 50, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    GradientShade g;
    g.ramp = &ramp;
    p.setClipRect(0, 0, 10, 10);
    EXPECT_FALSE(shadeGradient(p, path, nullptr, g));
    p.setClipping(false);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    EXPECT_FALSE(shadeGradient(p, path, nullptr, g));
    // Damaged matrices (NaN, a huge scale) neither crash nor read past the ramp.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (double v : {std::nan(""), 1e30, 0.0}) {
        g.toShape = QTransform(v, 0, 0, v, 0, 0);
        for (auto kind : {GradientShade::Linear, GradientShade::Radial, GradientShade::Focal}) {
            g.kind = kind;
            g.spread = 1;
            shadeGradient(p, path, nullptr, g);
        }
    }
}

// A kept picture turned into place looks as Qt's filtered drawing makes it,
// half transparent too, partly off the target, and damaged matrices are
// refused or harmless.
TEST(DirectDraw, TurnedPicturesMatchQtFilteredDrawing)
{
    QImage picture(60, 40, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(200, 40, 90, 220));
        p.setPen(QPen(QColor(10, 120, 250), 3));
        p.drawEllipse(QRectF(4, 4, 52, 32));
    }
    const struct {
        QTransform to;
        double opacity;
    } cases[] = {
        {QTransform().translate(80, 70).rotate(33).scale(1.5, 1.5).translate(-30, -20), 1.0},
        {QTransform().translate(100, 100).rotate(-120).translate(-30, -20), 0.5},
        {QTransform().translate(-20, 130).rotate(10), 1.0}, // partly off the left and bottom edges
    };
    for (const auto &c : cases) {
        QImage mine(160, 160, QImage::Format_ARGB32_Premultiplied), theirs(mine.size(), mine.format());
        mine.fill(qRgb(240, 230, 200));
        theirs.fill(qRgb(240, 230, 200));
        {
            QPainter p(&mine);
            p.setOpacity(c.opacity);
            ASSERT_TRUE(drawTurned(p, picture, c.to));
            QPainter q(&theirs);
            q.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            q.setOpacity(c.opacity);
            q.setTransform(c.to);
            q.drawImage(0, 0, picture);
        }
        const Compared cmp = compare(mine, theirs, qRgb(240, 230, 200), 6);
        EXPECT_GT(cmp.drawn, 500);
        EXPECT_LT(cmp.differ, cmp.drawn / 50);
    }

    QImage img(50, 50, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    EXPECT_FALSE(drawTurned(p, picture, QTransform(0, 0, 0, 0, 0, 0)));
    EXPECT_FALSE(drawTurned(p, picture, QTransform(1e-9, 0, 0, 1e-9, 0, 0)));
    EXPECT_FALSE(drawTurned(p, picture, QTransform(std::nan(""), 0, 0, 1, 0, 0)));
    EXPECT_TRUE(drawTurned(p, picture, QTransform::fromTranslate(1e5, 1e5))); // wholly outside: nothing to do
    p.setClipRect(0, 0, 10, 10);
    EXPECT_FALSE(drawTurned(p, picture, QTransform()));
}
