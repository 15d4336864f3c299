// The fx operations: what they touch, what they leave alone, and results
// worked out by hand on tiny pictures.
#include "fx/orvane.h"
#include "fx/qtpicture.h"

#include <QCryptographicHash>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <cstring>
#include <functional>
#include <string>

namespace {

// A picture of unrelated opaque colours, the same every run.
QImage noise(int w, int h, uint32_t seed = 7)
{
    // Each step updates the 32-bit state by a multiply and an add, wrapping modulo 2^32 because
    // the state is unsigned. The top 24 bits become the RGB value, and alpha is forced to 0xFF, so
    // a given seed always yields the same opaque picture.
    QImage img(w, h, QImage::Format_RGB32);
    uint32_t s = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            img.setPixel(x, y, 0xFF000000u | (s >> 8));
        }
    return img;
}

QImage solid(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

using Op = std::function<void(const FxPicture *, int, int, int, int, const FxPicture *, int, int, int, int)>;

// One operation under test. The name also becomes the test-name suffix through the lambda at
// INSTANTIATE_TEST_SUITE_P. The op lambdas append fixed extra arguments to the ten shared
// rectangle arguments.
struct Case {
    const char *name;
    Op op;
    bool changesItself = true; // blending a picture over itself changes nothing
};

// Each operation with arguments that change an ordinary picture.
const Case kCases[] = {
    {"fxAlphaBlend", [](auto... a) { fxAlphaBlend(a..., 128, 0xFFFFFF); }, false},
    {"fxAmbientLight", [](auto... a) { fxAmbientLight(a..., 0x3399FF, 200); }},
    {"fxBlur", [](auto... a) { fxBlur(a...); }},
    {"fxBrightness", [](auto... a) { fxBrightness(a..., 40); }},
    {"fxEmboss", [](auto... a) { fxEmboss(a..., 0.85); }},
    {"fxEngrave", [](auto... a) { fxEngrave(a..., 0.85); }},
    {"fxGamma", [](auto... a) { fxGamma(a..., 1.7); }},
    {"fxGreyscale", [](auto... a) { fxGreyscale(a...); }},
    {"fxGridelines", [](auto... a) { fxGridelines(a..., 0x00FF00, 128, 2); }},
    {"fxHue", [](auto... a) { fxHue(a..., 0.4); }},
    {"fxInversion", [](auto... a) { fxInversion(a..., 128); }},
    {"fxInvert", [](auto... a) { fxInvert(a...); }},
    {"fxMirror", [](auto... a) { fxMirror(a..., -1, -1, nullptr); }},
    {"fxMosaic", [](auto... a) { fxMosaic(a..., 3); }},
    {"fxReduceColors", [](auto... a) { fxReduceColors(a..., 90); }},
    {"fxRelief", [](auto... a) { fxRelief(a...); }},
    {"fxReplaceColors", [](auto... a) { fxReplaceColors(a..., 0x808080, 0x000000, 100); }},
    {"fxSaturation", [](auto... a) { fxSaturation(a..., 60); }},
    {"fxScanlines", [](auto... a) { fxScanlines(a..., 0x000000, 200, 1, -1, 0, 0); }},
    {"fxTone", [](auto... a) { fxTone(a..., 0x0000FF, 100); }},
};

// a and b must be the same size. Every pixel is visited, and any difference at a pixel outside r
// fails the check.
bool sameOutside(const QImage &a, const QImage &b, QRect r)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!r.contains(x, y) && a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// QRect::bottom() and right() are inclusive (top + height - 1), so this walks exactly the width x
// height pixels of r. r must lie inside both images.
bool changedInside(const QImage &a, const QImage &b, QRect r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return true;
    return false;
}

class EveryOp : public ::testing::TestWithParam<Case> {};

TEST_P(EveryOp, InPlaceChangesOnlyTheRectangle)
{
    QImage img = noise(40, 30);
    const QImage before = img.copy();
    FxPicture p = orv::fxPicture(img);
    const QRect r(5, 4, 20, 15);
    // The same picture and the same rectangle serve as destination and source, so the operation
    // reads and writes the same pixels.
    GetParam().op(&p, r.x(), r.y(), r.width(), r.height(), &p, r.x(), r.y(), r.width(), r.height());
    EXPECT_TRUE(sameOutside(img, before, r));
    // This expects a change exactly when changesItself is set. For fxAlphaBlend it therefore
    // demands that no pixel in the rectangle moves.
    EXPECT_EQ(changedInside(img, before, r), GetParam().changesItself);
}

TEST_P(EveryOp, FromAnotherPictureLeavesTheSourceAlone)
{
    QImage dst = noise(40, 30, 1), src = noise(50, 20, 2);
    const QImage dstBefore = dst.copy(), srcBefore = src.copy();
    FxPicture d = orv::fxPicture(dst), s = orv::fxPicture(src);
    const QRect r(12, 3, 16, 10);
    // The source rectangle (30,8) 16x10 fits inside the 50x20 source, and the destination
    // rectangle fits inside the 40x30 destination.
    GetParam().op(&d, r.x(), r.y(), r.width(), r.height(), &s, 30, 8, 16, 10);
    EXPECT_TRUE(sameOutside(dst, dstBefore, r));
    EXPECT_TRUE(changedInside(dst, dstBefore, r));
    // The whole source image is compared, so a write anywhere in the source fails, not only a
    // write inside the rectangle.
    EXPECT_EQ(src, srcBefore);
}

TEST_P(EveryOp, RectanglesReachingPastThePictureAreClipped)
{
    QImage img = noise(24, 16);
    const QImage before = img.copy();
    FxPicture p = orv::fxPicture(img);
    // The destination 16,10 30x30 in a 24x16 picture clips to 8x6 (24 - 16 = 8, 16 - 10 = 6). The
    // source starts at -5,-5, also past the edge.
    GetParam().op(&p, 16, 10, 30, 30, &p, -5, -5, 30, 30);
    EXPECT_TRUE(sameOutside(img, before, QRect(16, 10, 8, 6)));
    // Empty and missing pictures or rectangles do nothing.
    GetParam().op(&p, 0, 0, 0, 10, &p, 0, 0, 10, 10);
    // Together with the zero-width call above, each of these would touch pixels in 0..9 x 0..9,
    // which lie outside the clipped rectangle. The check at the end therefore catches any write
    // they make.
    GetParam().op(&p, 0, 0, 10, 10, &p, 0, 0, -1, 10);
    // A null destination must be ignored, not dereferenced.
    GetParam().op(nullptr, 0, 0, 10, 10, &p, 0, 0, 10, 10);
    FxPicture empty{};
    // A value-initialised FxPicture stands for a picture with no pixels, used here as the source.
    GetParam().op(&p, 0, 0, 10, 10, &empty, 0, 0, 10, 10);
    EXPECT_TRUE(sameOutside(img, before, QRect(16, 10, 8, 6)));
}

// Reading an overlapping, shifted rectangle of the same picture gives what
// reading an untouched copy gives.
TEST_P(EveryOp, ShiftedOverlapReadsTheOriginalPixels)
{
    // img is processed in place. copy is an untouched separate source, and expected receives the
    // reference result.
    QImage img = noise(40, 30), copy = img.copy(), expected = img.copy();
    FxPicture p = orv::fxPicture(img), c = orv::fxPicture(copy), e = orv::fxPicture(expected);
    // The reference reads from a separate picture, so its input can never have been overwritten
    // during the operation.
    GetParam().op(&e, 6, 5, 20, 15, &c, 3, 2, 20, 15);
    // The source (3,2) and destination (6,5) rectangles overlap and are offset by 3,2. Written
    // pixels lie where later source pixels are read, yet the result must equal the reference.
    GetParam().op(&p, 6, 5, 20, 15, &p, 3, 2, 20, 15);
    EXPECT_EQ(img, expected);
}

INSTANTIATE_TEST_SUITE_P(Fx, EveryOp, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FxLight, LightsAroundTheCentreAndDimsTheRest)
{
    QImage img = solid(101, 61, qRgb(100, 100, 100));
    FxPicture p = orv::fxPicture(img);
    // The corner (0,0) lies far from the centre (50,30), and its expected value comes from the 80
    // alone (see below).
    fxLight(&p, 50, 30, 0xFFFFFF, 100, 150, 80, 1);
    EXPECT_GT(qRed(img.pixel(50, 30)), 100);
    EXPECT_EQ(img.pixel(0, 0), qRgb(31, 31, 31)); // 100 * 80 / 255
    // A red light brightens only red.
    QImage red = solid(21, 21, qRgb(100, 100, 100));
    FxPicture q = orv::fxPicture(red);
    // 0x0000FF is red because fxRGB puts red in the low byte. A red light at full strength drives
    // only the red channel to 255 at the centre.
    fxLight(&q, 10, 10, 0x0000FF, 255, 255, 255, 0);
    EXPECT_EQ(red.pixel(10, 10), qRgb(255, 100, 100));
}

// The spotlight's pixels, worked out in floats, stay exactly as they were
// however the rows are computed (pinned by a digest of the pixels).
TEST(FxLight, PixelsArePinned)
{
    const struct {
        int smooth;
        const char *sha1;
    } cases[] = {{1, "167f6d2934c5b955b0f6650c4afc82eba63cb14a"}, {0, "dcd4a649213ee28766c1c788e8bf8680921d24c9"}};
    for (const auto &c : cases) {
        QImage img = noise(300, 200, 3);
        FxPicture p = orv::fxPicture(img);
        fxLight(&p, 140, 90, 0x3399FF, 120, 150, 80, c.smooth);
        // A 300-pixel RGB32 row is 1200 bytes, already 4-aligned, so sizeInBytes covers only pixel
        // data and no padding.
        const QByteArray bytes(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes());
        EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString(), c.sha1) << c.smooth;
    }
}

using Fn = void (*)(QImage &);

struct Identity {
    const char *name;
    Fn apply;
};

// Wraps the image and hands the callback its full width and height. Each identity can then cover
// the whole picture in place.
void whole(QImage &img, const std::function<void(FxPicture *, int, int)> &f)
{
    FxPicture p = orv::fxPicture(img);
    f(&p, img.width(), img.height());
}

const Identity kIdentities[] = {
    {"Brightness0", [](QImage &i) { whole(i, [](FxPicture *p, int w, int h) { fxBrightness(p, 0, 0, w, h, p, 0, 0, w, h, 0); }); }},
    {"Gamma1", [](QImage &i) { whole(i, [](FxPicture *p, int w, int h) { fxGamma(p, 0, 0, w, h, p, 0, 0, w, h, 1.0); }); }},
    {"Hue0", [](QImage &i) { whole(i, [](FxPicture *p, int w, int h) { fxHue(p, 0, 0, w, h, p, 0, 0, w, h, 0.0); }); }},
    {"SaturationFull", [](QImage &i) { whole(i, [](FxPicture *p, int w, int h) { fxSaturation(p, 0, 0, w, h, p, 0, 0, w, h, 255); }); }},
    {"InversionNone", [](QImage &i) { whole(i, [](FxPicture *p, int w, int h) { fxInversion(p, 0, 0, w, h, p, 0, 0, w, h, 0); }); }},
    {"MirrorTwice", [](QImage &i) { whole(i, [](FxPicture *p, int w, int h) {
         // Each pass makes three mirror calls with different direction arguments. The six calls in
         // all must return every pixel to where it began.
         for (int k = 0; k < 2; ++k) {
             fxMirror(p, 0, 0, w, h, p, 0, 0, w, h, -1, 0, nullptr);
             fxMirror(p, 0, 0, w, h, p, 0, 0, w, h, 0, -1, nullptr);
             fxMirror(p, 0, 0, w, h, p, 0, 0, w, h, -1, -1, nullptr);
         } }); }},
    {"InvertTwice", [](QImage &i) { whole(i, [](FxPicture *p, int w, int h) {
         // Inverting twice must restore each channel exactly, with no rounding loss.
         fxInvert(p, 0, 0, w, h, p, 0, 0, w, h);
         fxInvert(p, 0, 0, w, h, p, 0, 0, w, h); }); }},
    {"MosaicOfOne", [](QImage &i) { whole(i, [](FxPicture *p, int w, int h) { fxMosaic(p, 0, 0, w, h, p, 0, 0, w, h, 1); }); }},
};

class Identities : public ::testing::TestWithParam<Identity> {};

TEST_P(Identities, LeaveThePictureAsItWas)
{
    // 37x23 are odd sizes, so no row or column pairs up evenly.
    QImage img = noise(37, 23);
    const QImage before = img.copy();
    GetParam().apply(img);
    EXPECT_EQ(img, before);
}

INSTANTIATE_TEST_SUITE_P(Fx, Identities, ::testing::ValuesIn(kIdentities),
                         [](const auto &info) { return std::string(info.param.name); });

// The centre of a 3x3 solid picture has neighbours of the same colour on every side.
// Neighbour-reading operations therefore see no picture edge there.
QRgb applied(QRgb colour, const std::function<void(FxPicture *)> &f)
{
    QImage img = solid(3, 3, colour);
    FxPicture p = orv::fxPicture(img);
    f(&p);
    return img.pixel(1, 1);
}

TEST(FxGreyscale, PureColoursTakeTheirLumaWeights)
{
    const auto grey = [](QRgb c) {
        return applied(c, [](FxPicture *p) { fxGreyscale(p, 0, 0, 3, 3, p, 0, 0, 3, 3); });
    };
    // These match luma weights of about 0.299, 0.587 and 0.114. That gives 255 * 0.299 = 76.2 ->
    // 76, 255 * 0.587 = 149.7 -> 150, and 255 * 0.114 = 29.1 -> 29.
    EXPECT_EQ(grey(qRgb(255, 0, 0)), qRgb(76, 76, 76));
    EXPECT_EQ(grey(qRgb(0, 255, 0)), qRgb(150, 150, 150));
    EXPECT_EQ(grey(qRgb(0, 0, 255)), qRgb(29, 29, 29));
    // The weights sum to one, so white and black map to themselves.
    EXPECT_EQ(grey(qRgb(255, 255, 255)), qRgb(255, 255, 255));
    EXPECT_EQ(grey(qRgb(0, 0, 0)), qRgb(0, 0, 0));
}

TEST(FxMosaic, BlocksTakeTheRoundedMeanFromTheRectangleCorner)
{
    QImage img = solid(5, 4, qRgb(9, 9, 9));
    img.setPixel(1, 1, qRgb(0, 10, 255));
    img.setPixel(2, 1, qRgb(100, 20, 255));
    img.setPixel(1, 2, qRgb(0, 30, 0));
    img.setPixel(2, 2, qRgb(1, 41, 0));
    FxPicture p = orv::fxPicture(img);
    // The rectangle 1,1 3x2 with block size 2 makes one 2x2 block at columns 1-2. Column 3 becomes
    // a block clipped to one column.
    fxMosaic(&p, 1, 1, 3, 2, &p, 1, 1, 3, 2, 2);
    const QRgb mean = qRgb(25, 25, 128); // 101 / 4, 101 / 4, 510 / 4, rounded
    EXPECT_EQ(img.pixel(1, 1), mean);
    EXPECT_EQ(img.pixel(2, 2), mean);
    // The clipped block holds (3,1) and (3,2), both 9, so its mean stays 9.
    EXPECT_EQ(img.pixel(3, 1), qRgb(9, 9, 9)); // a clipped one-column block
    // (0,1) lies outside the rectangle and must be untouched.
    EXPECT_EQ(img.pixel(0, 1), qRgb(9, 9, 9));
}

// Every block of a wide picture, whole or cut by the rectangle's edges, is
// the rounded mean of its pixels.
TEST(FxMosaic, EveryBlockIsTheRoundedMeanOfItsPixels)
{
    // 77 and 37 are not multiples of any of these sizes, so the right and bottom blocks are always
    // cut. For n = 5: 77 = 15 * 5 + 2 and 37 = 7 * 5 + 2, leaving edge blocks 2 wide or 2 tall.
    for (const int n : {2, 3, 5, 16, 17}) {
        SCOPED_TRACE(n);
        const QImage before = noise(83, 41, uint32_t(n));
        QImage img = before.copy();
        FxPicture p = orv::fxPicture(img);
        const QRect r(3, 2, 77, 37);
        fxMosaic(&p, r.x(), r.y(), r.width(), r.height(), &p, r.x(), r.y(), r.width(), r.height(), n);
        for (int by = r.top(); by <= r.bottom(); by += n)
            for (int bx = r.left(); bx <= r.right(); bx += n) {
                // Blocks are laid from the rectangle's top-left corner and cut by its edges, so
                // the last block's count can be smaller than n * n.
                const QRect block = QRect(bx, by, n, n) & r;
                int sum[3] = {}, count = 0;
                for (int y = block.top(); y <= block.bottom(); ++y)
                    for (int x = block.left(); x <= block.right(); ++x, ++count) {
                        const QRgb c = before.pixel(x, y);
                        sum[0] += qRed(c);
                        sum[1] += qGreen(c);
                        sum[2] += qBlue(c);
                    }
                // Adding count / 2 before the integer divide rounds halves up, as in 510 / 4 =
                // 127.5 -> 128 in the test above.
                const QRgb want = qRgb((sum[0] + count / 2) / count, (sum[1] + count / 2) / count, (sum[2] + count / 2) / count);
                // Only two corners of each block are checked. For a one-pixel block both checks
                // test the same pixel.
                ASSERT_EQ(img.pixel(block.bottomRight()), want) << bx << "," << by;
                ASSERT_EQ(img.pixel(block.topLeft()), want) << bx << "," << by;
            }
    }
}

TEST(FxAlphaBlend, SkipsTheTransparentColourAndBlendsTheRest)
{
    QImage dst = solid(2, 1, qRgb(200, 100, 0));
    QImage src(2, 1, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(255, 255, 255));
    src.setPixel(1, 0, qRgb(0, 100, 200));
    FxPicture d = orv::fxPicture(dst), s = orv::fxPicture(src);
    // Alpha 128 with transparent colour 0xFFFFFF, so the white source pixel is skipped.
    fxAlphaBlend(&d, 0, 0, 2, 1, &s, 0, 0, 2, 1, 128, 0xFFFFFF);
    EXPECT_EQ(dst.pixel(0, 0), qRgb(200, 100, 0));
    // A roughly half blend of (200,100,0) and (0,100,200) puts every channel at 100.
    EXPECT_EQ(dst.pixel(1, 0), qRgb(100, 100, 100));
    // The transparent colour is given red-low: 0x0000FF is pure red.
    src.setPixel(0, 0, qRgb(255, 0, 0));
    s = orv::fxPicture(src);
    // Alpha 255 takes the source fully. Now red is the transparent colour, so the red source pixel
    // leaves its destination alone.
    fxAlphaBlend(&d, 0, 0, 2, 1, &s, 0, 0, 2, 1, 255, 0x0000FF);
    EXPECT_EQ(dst.pixel(0, 0), qRgb(200, 100, 0));
    EXPECT_EQ(dst.pixel(1, 0), qRgb(0, 100, 200));
}

TEST(FxAlphaBlend, StretchesASmallerSourceByNearestPixel)
{
    QImage dst = solid(4, 4, qRgb(0, 0, 0));
    QImage src(2, 2, QImage::Format_RGB32);
    const QRgb c[4] = {qRgb(10, 0, 0), qRgb(0, 20, 0), qRgb(0, 0, 30), qRgb(40, 40, 40)};
    for (int i = 0; i < 4; ++i)
        src.setPixel(i % 2, i / 2, c[i]);
    FxPicture d = orv::fxPicture(dst), s = orv::fxPicture(src);
    // A 2x2 source is stretched onto a 4x4 destination at alpha 255. The -1 transparent colour
    // skips none of these pixels.
    fxAlphaBlend(&d, 0, 0, 4, 4, &s, 0, 0, 2, 2, 255, -1);
    // Each source pixel fills a 2x2 destination block, the one at (x / 2, y / 2). For example,
    // destination (3,2) takes c[1 * 2 + 1] = c[3].
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.pixel(x, y), c[(y / 2) * 2 + x / 2]) << x << "," << y;
}

TEST(FxHue, TurnsPrimariesIntoEachOther)
{
    const auto hue = [](QRgb c, double shift) {
        return applied(c, [shift](FxPicture *p) { fxHue(p, 0, 0, 3, 3, p, 0, 0, 3, 3, shift); });
    };
    // A shift of 2/3 gives 120 degrees, so a shift of 1.0 is half a turn.
    EXPECT_EQ(hue(qRgb(255, 0, 0), 2.0 / 3), qRgb(0, 255, 0));   // +120 degrees
    EXPECT_EQ(hue(qRgb(255, 0, 0), -2.0 / 3), qRgb(0, 0, 255));  // -120 degrees
    // A half turn keeps the channel maximum 200 and minimum 50 but swaps which channels hold them.
    EXPECT_EQ(hue(qRgb(200, 50, 50), 1.0), qRgb(50, 200, 200));  // half a turn
    // Equal channels have no hue to rotate, so any shift leaves grey unchanged.
    EXPECT_EQ(hue(qRgb(90, 90, 90), 0.5), qRgb(90, 90, 90));     // grey has no hue
}

TEST(FxHue, KeepsLightnessAndSaturation)
{
    for (double shift : {0.37, -0.81, 1.0}) {
        QImage img = noise(37, 5);
        const QImage before = img.copy();
        FxPicture p = orv::fxPicture(img);
        fxHue(&p, 0, 0, 37, 5, &p, 0, 0, 37, 5, shift);
        // Lightness and saturation depend only on the largest and smallest channel. Checking that
        // both are unchanged at every pixel proves both are kept.
        const auto hi = [](QRgb c) { return std::max({qRed(c), qGreen(c), qBlue(c)}); };
        const auto lo = [](QRgb c) { return std::min({qRed(c), qGreen(c), qBlue(c)}); };
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 37; ++x) {
                EXPECT_EQ(hi(img.pixel(x, y)), hi(before.pixel(x, y)));
                EXPECT_EQ(lo(img.pixel(x, y)), lo(before.pixel(x, y)));
            }
    }
}

// Wide rows go through vector code, narrow ones not; both give the same.
TEST(FxPixels, ResultsDoNotDependOnThePictureWidth)
{
    using Whole = std::function<void(FxPicture *, int, int)>;
    const Whole ops[] = {
        [](FxPicture *p, int w, int h) { fxHue(p, 0, 0, w, h, p, 0, 0, w, h, 0.37); },
        [](FxPicture *p, int w, int h) { fxHue(p, 0, 0, w, h, p, 0, 0, w, h, -0.81); },
        [](FxPicture *p, int w, int h) { fxSaturation(p, 0, 0, w, h, p, 0, 0, w, h, 128); },
        [](FxPicture *p, int w, int h) { fxSaturation(p, 0, 0, w, h, p, 0, 0, w, h, 30); },
        [](FxPicture *p, int w, int h) { fxGreyscale(p, 0, 0, w, h, p, 0, 0, w, h); },
        [](FxPicture *p, int w, int h) { fxBrightness(p, 0, 0, w, h, p, 0, 0, w, h, -70); },
        [](FxPicture *p, int w, int h) { fxInversion(p, 0, 0, w, h, p, 0, 0, w, h, 100); },
        [](FxPicture *p, int w, int h) { fxTone(p, 0, 0, w, h, p, 0, 0, w, h, 0x3399FF, 77); },
        [](FxPicture *p, int w, int h) { fxAmbientLight(p, 0, 0, w, h, p, 0, 0, w, h, 0x3399FF, 201); },
        [](FxPicture *p, int w, int h) { fxReplaceColors(p, 0, 0, w, h, p, 0, 0, w, h, 0x808080, 0x123456, 100); },
        [](FxPicture *p, int w, int h) { fxReplaceColors(p, 0, 0, w, h, p, 0, 0, w, h, 0x3399FF, 0x000000, 70); },
    };
    for (size_t i = 0; i < std::size(ops); ++i) {
        // 37 is prime, so no grouping of pixels by 2, 4, 8 or 16 divides a row. The last pixels of
        // each row take whatever path handles a remainder.
        QImage wide = noise(37, 5);
        const QImage before = wide.copy();
        whole(wide, ops[i]);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 37; ++x) {
                // A 1x1 picture runs each pixel alone. Its result must equal the same pixel's
                // result inside the 37-wide picture.
                QImage one = solid(1, 1, before.pixel(x, y));
                whole(one, ops[i]);
                EXPECT_EQ(one.pixel(0, 0), wide.pixel(x, y)) << "op " << i << " at " << x << "," << y;
            }
    }
}

// Large pictures are shared out between two threads by rows; the result is
// what the same operation gives strip by strip.
TEST(FxPixels, LargePicturesGiveWhatTheirStripsGive)
{
    // Each op writes rows y ... y + h of p from the same rows of s.
    using Part = std::function<void(FxPicture *, const FxPicture *, int, int, int)>;
    // One operation under test. strip is the row count of each piece call, and neighbours marks
    // operations that read adjacent rows.
    struct Split {
        Part op;
        int strip = 40;         // the halves meet inside a strip
        // These rows are skipped in the comparison below, because they differ legitimately from
        // the whole-picture result.
        bool neighbours = false; // a strip's edge rows see its own edges repeated
    };
    // The mosaic uses 36 rows, 6 whole 6-row blocks, and 360 = 10 * 36. Each strip's blocks then
    // line up with the whole picture's blocks.
    const Split ops[] = {
        {[](FxPicture *p, const FxPicture *s, int y, int w, int h) { fxHue(p, 0, y, w, h, s, 0, y, w, h, 0.37); }},
        {[](FxPicture *p, const FxPicture *s, int y, int w, int h) { fxGamma(p, 0, y, w, h, s, 0, y, w, h, 1.8); }},
        {[](FxPicture *p, const FxPicture *s, int y, int w, int h) { fxTone(p, 0, y, w, h, s, 0, y, w, h, 0x3399FF, 90); }},
        {[](FxPicture *p, const FxPicture *s, int y, int w, int h) { fxAlphaBlend(p, 0, y, w, h, s, 3, y, w, h, 90, -1); }},
        {[](FxPicture *p, const FxPicture *s, int y, int w, int h) { fxScanlines(p, 0, y, w, h, s, 0, y, w, h, 0, 99, 2, 1, 1, 0); }, 45},
        {[](FxPicture *p, const FxPicture *s, int y, int w, int h) { fxRelief(p, 0, y, w, h, s, 0, y, w, h); }, 40, true},
        {[](FxPicture *p, const FxPicture *s, int y, int w, int h) { fxBlur(p, 0, y, w, h, s, 0, y, w, h); }, 40, true},
        // Lines and blocks count from the rectangle's corner: the strips hold whole periods.
        {[](FxPicture *p, const FxPicture *s, int y, int w, int h) { fxMosaic(p, 0, y, w, h, s, 0, y, w, h, 6); }, 36},
    };
    const int w = 700, h = 360;
    QImage source = noise(w, h, 5);
    // The shared source is only ever read, so every operation sees the same input.
    const FxPicture s = orv::fxPicture(source);
    for (size_t i = 0; i < std::size(ops); ++i) {
        const Split &c = ops[i];
        // Both destinations start from the same seed-11 picture, so any difference comes from the
        // operation.
        QImage whole = noise(w, h, 11), parts = whole.copy();
        FxPicture a = orv::fxPicture(whole), b = orv::fxPicture(parts);
        // A single call covers the whole 700x360 picture, the size that is split between threads.
        c.op(&a, &s, 0, w, h);
        // Each call covers rows y .. y + strip - 1. The min shortens a final strip that would pass
        // row 360.
        for (int y = 0; y < h; y += c.strip)
            c.op(&b, &s, y, w, std::min(c.strip, h - y));
        for (int y = 0; y < h; ++y) {
            // With strip 40 this skips rows 0, 39, 40, 79 and so on: each strip's first and last
            // row.
            if (c.neighbours && (y % c.strip == 0 || y % c.strip == c.strip - 1))
                continue;
            // RGB32 uses 4 bytes per pixel, so w * 4 compares exactly the row's pixels.
            EXPECT_EQ(std::memcmp(whole.constScanLine(y), parts.constScanLine(y), size_t(w) * 4), 0) << "op " << i << " row " << y;
        }
    }
}

TEST(FxPixels, SmallKnownResults)
{
    const auto on = [](QRgb c, const std::function<void(FxPicture *)> &f) { return applied(c, f); };
    // +20 on each channel, clamped: 250 -> 255, 10 -> 30, 100 -> 120.
    EXPECT_EQ(on(qRgb(250, 10, 100), [](FxPicture *p) { fxBrightness(p, 0, 0, 3, 3, p, 0, 0, 3, 3, 20); }),
              qRgb(255, 30, 120));
    // Gamma 0.5 takes 128 to 64 and keeps the ends 0 and 255 fixed.
    EXPECT_EQ(on(qRgb(0, 128, 255), [](FxPicture *p) { fxGamma(p, 0, 0, 3, 3, p, 0, 0, 3, 3, 0.5); }),
              qRgb(0, 64, 255));
    // Level 128 inverts 200 and 130 to 55 and 125 and keeps 10.
    EXPECT_EQ(on(qRgb(10, 200, 130), [](FxPicture *p) { fxInversion(p, 0, 0, 3, 3, p, 0, 0, 3, 3, 128); }),
              qRgb(10, 55, 125));
    // Each channel lands on an end: 10 and 100 go to 0, 200 goes to 255.
    EXPECT_EQ(on(qRgb(10, 100, 200), [](FxPicture *p) { fxReduceColors(p, 0, 0, 3, 3, p, 0, 0, 3, 3, 128); }),
              qRgb(0, 0, 255));
    // The tone 0x0000FF is red, and at full strength the pixel becomes that colour.
    EXPECT_EQ(on(qRgb(0, 100, 200), [](FxPicture *p) { fxTone(p, 0, 0, 3, 3, p, 0, 0, 3, 3, 0x0000FF, 255); }),
              qRgb(255, 0, 0));
    // Saturation 0 leaves only the grey of red, the same 76 as fxGreyscale gives.
    EXPECT_EQ(on(qRgb(255, 0, 0), [](FxPicture *p) { fxSaturation(p, 0, 0, 3, 3, p, 0, 0, 3, 3, 0); }),
              qRgb(76, 76, 76));
    // Tolerance counts per channel: 20 away in each is inside 20, not 19.
    EXPECT_EQ(on(qRgb(120, 80, 20), [](FxPicture *p) { fxReplaceColors(p, 0, 0, 3, 3, p, 0, 0, 3, 3, 0x286464, 0xFFFFFF, 20); }),
              qRgb(255, 255, 255));
    // 0x286464 is red 100, green 100, blue 40, each 20 away from (120,80,20). Tolerance 19
    // therefore leaves the pixel alone.
    EXPECT_EQ(on(qRgb(120, 80, 20), [](FxPicture *p) { fxReplaceColors(p, 0, 0, 3, 3, p, 0, 0, 3, 3, 0x286464, 0xFFFFFF, 19); }),
              qRgb(120, 80, 20));
}

TEST(FxLines, ScanlinesAndGridFollowTheSpacing)
{
    QImage img = solid(6, 6, qRgb(200, 200, 200));
    FxPicture p = orv::fxPicture(img);
    fxScanlines(&p, 0, 0, 6, 6, &p, 0, 0, 6, 6, 0x000000, 255, 2, -1, 0, 0);
    // Spacing 2 draws one line row then two gaps, so lines fall on rows 0 and 3.
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(img.pixel(4, y), y % 3 == 0 ? qRgb(0, 0, 0) : qRgb(200, 200, 200)) << y;

    img = solid(6, 6, qRgb(200, 200, 200));
    p = orv::fxPicture(img);
    // Red lines at alpha 128, with the same spacing, cross at columns and rows 0 and 3.
    fxGridelines(&p, 0, 0, 6, 6, &p, 0, 0, 6, 6, 0x0000FF, 128, 2);
    const QRgb line = qRgb(228, 100, 100); // (255 * 128 + 200 * 127 + 127) / 255, (200 * 127 + 127) / 255
    // A crossing pixel lies on both a row line and a column line, yet it takes the blend only
    // once.
    EXPECT_EQ(img.pixel(3, 3), line);     // crossing: blended once
    EXPECT_EQ(img.pixel(3, 1), line);
    // (1,1) lies on no line and keeps its colour.
    EXPECT_EQ(img.pixel(1, 1), qRgb(200, 200, 200));
}

TEST(FxRGB, ComposesRedInTheLowByte)
{
    // The header composes in place; the library's export (for programs that
    // look it up by name) must give the same.
    using Compose = int32_t (*)(int, int, int);
    // RTLD_DEFAULT searches the symbols already loaded in the process, so this finds fxRGB only if
    // the library exports it.
    const auto exported = reinterpret_cast<Compose>(dlsym(RTLD_DEFAULT, "fxRGB"));
    ASSERT_NE(exported, nullptr);
    const struct {
        int r, g, b;
        int32_t want;
    } cases[] = {{255, 0, 0, 255}, {0, 0, 255, 16711680}, {1, 2, 3, 0x030201}, {300, -4, 256, 0xFF00FF}, {-1, 999, 0, 0x00FF00}};
    for (const auto &c : cases) {
        EXPECT_EQ(fxRGB(c.r, c.g, c.b), c.want) << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ(exported(c.r, c.g, c.b), c.want) << c.r << " " << c.g << " " << c.b;
    }
}

TEST(FxPicture, OtherFormatsAreConvertedAndWrittenOpaque)
{
    // RGB888 is not RGB32, so the picture works on converted pixels. The result must still reach
    // img.
    QImage img(4, 4, QImage::Format_RGB888);
    img.fill(QColor(10, 20, 30));
    FxPicture p = orv::fxPicture(img);
    fxInvert(&p, 0, 0, 4, 4, &p, 0, 0, 4, 4);
    // Each channel becomes 255 minus itself.
    EXPECT_EQ(img.pixel(2, 2), qRgb(245, 235, 225));

    QImage clear(4, 4, QImage::Format_ARGB32);
    // Every channel is 0, alpha included.
    clear.fill(Qt::transparent);
    p = orv::fxPicture(clear);
    fxBrightness(&p, 0, 0, 4, 4, &p, 0, 0, 4, 4, 10);
    // qRgb carries alpha 255, so the brightened pixel must come back opaque, not transparent.
    EXPECT_EQ(clear.pixel(1, 1), qRgb(10, 10, 10));
}

} // namespace
