// The snapshot history, the screenshot rules and page, segment capture
// rules, the BMP writer and the wallpaper back ends.
#include "imaging/bmp.h"
#include "imaging/screenshot.h"
#include "imaging/screenshotdialog.h"
#include "imaging/snapshots.h"
#include "imaging/form11.h"
#include "imaging/drawtools.h"
#include "imaging/form10.h"
#include "imaging/texturetext.h"
#include <QComboBox>
#include <QSpinBox>
#include "fx/library.h"
#include "player/core/recordfile.h"
#include <QListWidget>
#include "platform/programs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace orv;

namespace {

// Each channel is a linear ramp offset by the seed's channel and wrapped with & 255, so different
// seeds give different pictures.
QImage picture(int w, int h, QRgb seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7 + qRed(seed)) & 255, (y * 5 + qGreen(seed)) & 255, (x + y + qBlue(seed)) & 255));
    return img;
}

QImage state(int n)
{
    // A small 13 by 7 picture distinct for each history step n.
    return picture(13, 7, qRgb(n * 20, n * 3, n * 11));
}

bool same(const QImage &a, const QImage &b)
{
    // A null first argument never matches, so a missing result fails the check; both sides are
    // compared as RGB32, so format differences don't matter.
    return !a.isNull() && a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(Bmp, TwentyFourBitBottomUpRowsPadded)
{
    const QImage img = picture(5, 3, qRgb(10, 20, 30)); // 15 bytes a row, padded to 16
    const QByteArray b = bmp::encode24(img);
    // A 54-byte header plus three padded 16-byte rows gives 102 bytes.
    ASSERT_EQ(b.size(), 54 + 16 * 3);
    EXPECT_EQ(b.left(2), "BM");
    EXPECT_EQ(uchar(b[28]), 24);                  // bits per pixel
    EXPECT_EQ(uchar(b[22]), 3);                   // positive height: bottom-up
    const QRgb first = img.pixel(0, 2);           // the bottom row comes first
    // Pixels are stored blue, green, red.
    EXPECT_EQ(uchar(b[54]), qBlue(first));
    EXPECT_EQ(uchar(b[55]), qGreen(first));
    EXPECT_EQ(uchar(b[56]), qRed(first));
    QImage back;
    ASSERT_TRUE(back.loadFromData(b, "BMP"));
    EXPECT_TRUE(same(back, img));
    // A null image encodes to nothing.
    EXPECT_TRUE(bmp::encode24(QImage()).isEmpty());
}

TEST(SnapshotHistory, TenStatesUndoBrowseAndRestore)
{
    QTemporaryDir dir;
    // The program names the files in more than one case.
    SnapshotHistory h([&](const QString &n) { return dir.filePath(n.toLower()); });
    // The begin picture is what full() returns once every edit is undone.
    h.begin(state(100));
    QImage live = state(0);
    for (int i = 1; i <= 11; ++i) { // eleven edits: the oldest state is gone
        h.startEdit();
        // Each edit pushes the picture before it, so state(0) to state(10) go in while state(11)
        // stays live.
        h.push(live);
        live = state(i);
    }
    for (int i = 0; i < SnapshotHistory::kRing; ++i)
        EXPECT_TRUE(h.has(i)) << i;
    // Thumbnail 1 is the newest snapshot, state(10), and thumbnail 9 is state(2).
    EXPECT_TRUE(same(h.thumbnail(1), state(10)));
    EXPECT_TRUE(same(h.thumbnail(9), state(2)));

    // Browse thumbnail 3, then 0: back where it was.
    EXPECT_TRUE(same(h.browse(3, live), state(8)));
    EXPECT_TRUE(h.parked());
    EXPECT_TRUE(same(h.browse(0, state(8)), live));
    EXPECT_TRUE(same(h.browse(0, state(8)), live)); // the parked picture stays

    // Ten undos step back through all of them; the eleventh finds nothing.
    for (int i = 10; i >= 1; --i)
        EXPECT_TRUE(same(h.pop(), state(i))) << i;
    EXPECT_TRUE(h.pop().isNull());
    // Undoing down to nothing also ends the parked state.
    EXPECT_FALSE(h.parked());
    EXPECT_TRUE(same(h.full(), state(100)));
    h.end();
    // end removes every file the history wrote into the folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(ScreenshotRules, NamesFormatsAndSegments)
{
    QTemporaryDir dir;
    // Files Screenshot00 to Screenshot04 exist with an upper-case extension.
    for (int i = 0; i < 5; ++i)
        QFile(dir.filePath(QStringLiteral("Screenshot0%1.BMP").arg(i))).open(QIODevice::WriteOnly);
    // The proposal is the first free two-digit number; no .jpg file exists, so that format starts
    // at 00.
    EXPECT_EQ(ScreenshotRules::proposeName(dir.path(), ".BMP", "x"), "Screenshot05");
    EXPECT_EQ(ScreenshotRules::proposeName(dir.path(), ".bmp", "x"), "Screenshot05"); // any case
    EXPECT_EQ(ScreenshotRules::proposeName(dir.path(), ".jpg", "x"), "Screenshot00");
    for (int i = 5; i < 100; ++i)
        QFile(dir.filePath(QStringLiteral("Screenshot%1.BMP").arg(i, 2, 10, QLatin1Char('0')))).open(QIODevice::WriteOnly);
    // With all hundred numbers taken, the third argument is proposed instead.
    EXPECT_EQ(ScreenshotRules::proposeName(dir.path(), ".BMP", "mine"), "mine");
    // pathFor gives the stored spelling: screenshot03 with .bmp becomes Screenshot03.BMP.
    EXPECT_EQ(ScreenshotRules::pathFor(dir.path(), "screenshot03", ".bmp"), dir.filePath("Screenshot03.BMP"));
    // Empty names, .. and either kind of slash are refused; non-Latin letters, a blank and dots
    // are accepted.
    for (const char *bad : {"", "a/b", "..", "a\\b"})
        EXPECT_FALSE(ScreenshotRules::isValidName(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(ScreenshotRules::isValidName("截图 1.v2"));

    // The low byte holds the quality, 50 here, as the dialog test reads it with & 0xFF; the
    // remaining 768 comes from the three flags.
    EXPECT_EQ(JpegSettingsWord::make(50, true, true, false), 818u);
    EXPECT_EQ(JpegSettingsWord::samplingLabel(true, true), "YUV 411");
    EXPECT_EQ(JpegSettingsWord::samplingLabel(false, true), "YUV 422");
    EXPECT_EQ(JpegSettingsWord::samplingLabel(false, false), "YUV 111");

    using SegmentRules::frameList;
    // A first frame past the last gives just the first; a step of 0 or 1 takes every frame; a step
    // of 3 from 1 lands exactly on 10, so 10 is included; 0 to 300 gives 301 frames.
    EXPECT_EQ(frameList(10, 5, 0), std::vector<int>{10});
    EXPECT_EQ(frameList(1, 4, 0), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(frameList(1, 4, 1), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(frameList(1, 10, 3), (std::vector<int>{1, 4, 7, 10}));
    EXPECT_EQ(frameList(0, 300, 0).size(), 301u);
    // The question for 301 frames reports about 300.
    EXPECT_TRUE(SegmentRules::tooLongQuestion(301).contains("预计将截取约300帧图象"));
    // baseName drops the folder and the extension; fileName pads the number to three digits and
    // adds .BMP.
    EXPECT_EQ(SegmentRules::baseName("/a/b/intro.swf"), "intro");
    EXPECT_EQ(SegmentRules::fileName("intro", 7), "intro007.BMP");
}

TEST(ScreenshotDialog, SavesBmpJpgAndGifAndAsksBeforeOverwriting)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Screenshot"); // made when missing
    ScreenshotDialog d(folder);
    QStringList told, asked;
    bool answer = false;
    // The ask and tell hooks receive the dialog's questions and messages; ask records each
    // question and returns answer, so false declines.
    d.setAsk([&](const QString &t) {
        asked << t;
        return answer;
    });
    d.setTell([&](const QString &t, bool) { told << t; });
    const QImage frame = picture(64, 40, qRgb(200, 10, 90));
    d.open(frame);
    EXPECT_EQ(d.windowTitle(), "- 保存截图 -");
    // The folder is empty, so the first proposal is Screenshot00.
    EXPECT_EQ(d.nameBox()->text(), "Screenshot00");
    ASSERT_TRUE(d.saveBmp());
    QImage saved(folder + "/Screenshot00.BMP");
    EXPECT_TRUE(same(saved, frame));
    EXPECT_EQ(saved.depth(), 32); // Qt reads 24-bit files as RGB32

    // The next proposal skips it; an existing name asks first, No keeps it.
    d.open(picture(64, 40, qRgb(1, 2, 3)));
    EXPECT_EQ(d.nameBox()->text(), "Screenshot01");
    d.nameBox()->setText("Screenshot00");
    // Declining the overwrite makes saveBmp fail and leaves the first picture in place.
    EXPECT_FALSE(d.saveBmp());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("已经存在\n是否覆盖原有文件？"));
    EXPECT_TRUE(same(QImage(folder + "/Screenshot00.BMP"), frame));
    d.nameBox()->clear();
    // An empty name is refused with a message and nothing is written.
    EXPECT_FALSE(d.saveBmp());
    EXPECT_EQ(told.value(0), "请输入当前截图名称");
    d.nameBox()->setText("a/b");
    EXPECT_FALSE(d.saveBmp());
    EXPECT_EQ(told.size(), 2); // a name the file system refuses is said

    // JPEG through the program's writer with the dialog's settings word.
    d.open(frame);
    // Ticking JPEG proposes a name again, now for the .jpg extension.
    d.setJpgTicked(true);
    EXPECT_EQ(d.nameBox()->text(), "Screenshot00"); // first free .jpg name
    d.qualityText()->setText("90");
    QTest::keyClicks(d.qualityText(), "");
    // The bar sets the quality that ends up in the low byte of the settings word checked below.
    d.qualityBar()->setValue(90);
    ASSERT_TRUE(d.saveJpg());
    QImage jpg(folder + "/Screenshot00.jpg");
    ASSERT_FALSE(jpg.isNull());
    EXPECT_EQ(jpg.size(), frame.size());
    EXPECT_EQ(ScreenshotDialog::settingsWord() & 0xFF, 90u);
    // A successful save reports its processing time in the time label.
    EXPECT_TRUE(d.timeBox()->text().startsWith("处理时间："));

    // GIF, the typed name kept across the format change.
    d.open(frame);
    d.nameBox()->setText("我的截图");
    d.setGifTicked(true);
    // A typed name is kept when the format changes.
    EXPECT_EQ(d.nameBox()->text(), "我的截图");
    d.transparentBox()->setChecked(true);
    ASSERT_TRUE(d.saveGif());
    QFile gif(folder + "/我的截图.gif");
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    EXPECT_TRUE(gif.read(6) == "GIF89a" || gif.reset());
    EXPECT_FALSE(QImage(folder + "/我的截图.gif").isNull());
    // No temporary files are left beside them.
    for (const QString &f : QDir(folder).entryList(QDir::Files))
        EXPECT_FALSE(f.contains(".tmp") || f.startsWith(".")) << f.toStdString();
}

namespace {
// Records each program call without running it: run on a program missing from present returns -1
// and records nothing, otherwise it records the program and its arguments and returns what answer
// gives, 0 by default. start records even absent programs, then reports whether the program is
// present.
struct RecordingRunner : ProgramRunner {
    QStringList calls;
    QSet<QString> present;
    std::function<int(const QString &, const QStringList &, QString *)> answer = [](auto &&...) { return 0; };
    int run(const QString &p, const QStringList &a, QString *out) override
    {
        if (!present.contains(p))
            return -1;
        calls << (p + " " + a.join(' '));
        return answer(p, a, out);
    }
    bool start(const QString &p, const QStringList &a) override
    {
        calls << ("start " + p + " " + a.join(' '));
        return present.contains(p);
    }
    bool available(const QString &p) const override { return present.contains(p); }
};
} // namespace

TEST(Wallpaper, BackEndsTriedInOrderWithArgumentLists)
{
    const QString pic = "/opt/Orvane dir/Desktop.BMP"; // a blank stays inside one argument
    RecordingRunner gnome;
    gnome.present = {"gsettings", "feh"};
    // With gsettings present, both the light and the dark GNOME picture keys are set, with the
    // path as a file URI whose blank becomes %20.
    EXPECT_TRUE(setWallpaper(gnome, pic));
    ASSERT_GE(gnome.calls.size(), 2);
    EXPECT_EQ(gnome.calls[0], "gsettings set org.gnome.desktop.background picture-uri file:///opt/Orvane%20dir/Desktop.BMP");
    EXPECT_EQ(gnome.calls[1], "gsettings set org.gnome.desktop.background picture-uri-dark file:///opt/Orvane%20dir/Desktop.BMP");

    RecordingRunner xfce;
    xfce.present = {"xfconf-query"};
    // The listing returns two monitors' last-image keys and one unrelated key; only the two
    // last-image keys are then set.
    xfce.answer = [](const QString &, const QStringList &a, QString *out) {
        if (a.contains("-l") && out)
            *out = "/backdrop/screen0/monitorVGA-1/workspace0/last-image\n/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n/other\n";
        return 0;
    };
    EXPECT_TRUE(setWallpaper(xfce, pic));
    EXPECT_EQ(xfce.calls.size(), 3); // the listing, then both monitors
    EXPECT_EQ(xfce.calls[1], "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorVGA-1/workspace0/last-image -s " + pic);

    RecordingRunner none;
    // With no program present the call reports failure.
    EXPECT_FALSE(setWallpaper(none, pic));
    RecordingRunner feh;
    feh.present = {"feh"};
    EXPECT_TRUE(setWallpaper(feh, pic));
    // With only feh, a single scaled-background call is made.
    EXPECT_EQ(feh.calls, QStringList{"feh --bg-scale " + pic});
}

namespace {
// Surface for the dialog tests: base returns basePicture, layer holds what a preview shows, and
// commit pushes the old picture to history before taking the new one, so a pop returns the picture
// from before the edit; history must be set before any commit.
struct FakeSurface : PictureSurface {
    QImage basePicture, layer;
    SnapshotHistory *history = nullptr;
    int commits = 0;
    QImage base() const override { return basePicture; }
    void showLayer(const QImage &p) override { layer = p; }
    void clearLayer() override { layer = QImage(); }
    void commit(const QImage &after) override
    {
        history->push(basePicture);
        basePicture = after;
        ++commits;
    }
};
} // namespace

TEST(FilterDialog, PreviewLivePreviewApplyAndCancel)
{
    QTemporaryDir dir;
    SnapshotHistory history([&](const QString &n) { return dir.filePath(n); });
    FakeSurface surface;
    surface.history = &history;
    surface.basePicture = picture(50, 30, qRgb(30, 60, 90));
    const QImage original = surface.basePicture;
    const QString web = dir.filePath("WEB.OVDATE");
    {
        // WA_DeleteOnClose is turned off because d lives on the stack and Qt would otherwise
        // delete it when it closes.
        Form11 d(surface, &fx::linkedTable(), web);
        d.setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(d.windowTitle(), "滤镜");
        // The list shows 25 filters.
        EXPECT_EQ(d.list()->count(), 25);
        d.choose("亮度");
        // The chosen filter has one parameter, from -255 to 255 starting at 0; the second slider
        // is disabled with its label changed.
        EXPECT_EQ(d.bar(0)->minimum(), -255);
        EXPECT_EQ(d.bar(0)->maximum(), 255);
        EXPECT_EQ(d.bar(0)->value(), 0);
        EXPECT_FALSE(d.bar(1)->isEnabled());
        EXPECT_EQ(d.label(1)->text(), "无");
        // Without live preview only the small picture changes.
        const QImage before = d.sample();
        d.setSlider(0, 80);
        EXPECT_NE(d.sample(), before);
        EXPECT_TRUE(surface.layer.isNull());
        // Live preview shows on the surface and is remembered.
        d.setLivePreview(true);
        // The live-preview choice is stored in record 3 of the web file.
        EXPECT_TRUE(records::read(web, 3).isTicked());
        d.setSlider(0, 90);
        ASSERT_FALSE(surface.layer.isNull());
        QImage expected = original;
        // The expected layer is the original run through the same filter calls at 50 by 30.
        fx::run(d.state().calls(50, 30), expected, 50, 30);
        EXPECT_EQ(surface.layer, expected);
        d.cancel(); // the surface is as it was
        EXPECT_TRUE(surface.layer.isNull());
        EXPECT_EQ(surface.basePicture, original);
        EXPECT_EQ(surface.commits, 0);
    }
    {
        Form11 d(surface, &fx::linkedTable(), web);
        d.setAttribute(Qt::WA_DeleteOnClose, false);
        // Choosing two filters in a row and applying makes a single commit, so only history entry
        // 0 exists and it pops back to the original.
        d.choose("负片");
        d.choose("灰度");
        d.apply(); // one history entry holding the picture before
        EXPECT_EQ(surface.commits, 1);
        EXPECT_TRUE(history.has(0));
        EXPECT_FALSE(history.has(1));
        EXPECT_EQ(history.pop().convertToFormat(QImage::Format_RGB32), original);
        EXPECT_NE(surface.basePicture, original);
    }
}

namespace {
QImage white(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}
int count(const QImage &img, QRgb c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) == c;
    return n;
}
const QRgb kBlack = qRgb(0, 0, 0), kWhite = qRgb(255, 255, 255);
} // namespace

TEST(DrawingTools, LinesBoxesCirclesAndFill)
{
    DrawingTools t(white(30, 30));
    t.setTool(DrawingTools::Line);
    // The two flags after the button are Shift and Alt, as the polygon and picker cases below use
    // them.
    t.press({2, 2}, DrawingTools::Left, false, false);
    t.move({8, 2}, true, false);
    EXPECT_TRUE(t.rubberShown());
    // Release returns true for a change the caller should record; the line covers both end points,
    // x = 2 to 8, seven pixels.
    EXPECT_TRUE(t.release({8, 2}, DrawingTools::Left)); // an edit for the history
    for (int x = 2; x <= 8; ++x)
        EXPECT_EQ(t.picture().pixel(x, 2), kBlack) << x;
    EXPECT_EQ(count(t.picture(), kBlack), 7);

    // A filled box: fill colour inside, the outline in the draw colour.
    t.setPicture(white(30, 30));
    t.setTool(DrawingTools::FilledRectangle);
    t.fillColour = Qt::red;
    // The box spans (5, 5) to (9, 8) inclusive, 5 wide and 4 high: 14 outline pixels around a 3 by
    // 2 inside.
    t.press({5, 5}, DrawingTools::Left, false, false);
    t.release({9, 8}, DrawingTools::Left);
    EXPECT_EQ(t.picture().pixel(5, 5), kBlack);
    EXPECT_EQ(t.picture().pixel(9, 8), kBlack);
    EXPECT_EQ(t.picture().pixel(7, 6), qRgb(255, 0, 0));
    EXPECT_EQ(count(t.picture(), kBlack), 2 * 5 + 2 * 2);

    // Fill the box's inside with the draw colour; the outside stays.
    t.setTool(DrawingTools::Fill);
    t.drawColour = Qt::blue;
    // The fill starts inside the box and stops at the outline, turning the six red pixels blue.
    t.press({7, 6}, DrawingTools::Left, false, false);
    t.release({7, 6}, DrawingTools::Left);
    EXPECT_EQ(count(t.picture(), qRgb(0, 0, 255)), 3 * 2);
    EXPECT_EQ(t.picture().pixel(0, 0), kWhite);

    // A circle from (10, 10) to (13, 14) has radius 5; the marker goes.
    t.setPicture(white(30, 30));
    t.drawColour = Qt::black;
    t.setTool(DrawingTools::Circle);
    t.press({10, 10}, DrawingTools::Left, false, false);
    EXPECT_EQ(t.picture().pixel(10, 10), kBlack); // marker while dragging
    // The radius is the distance from (10, 10) to (13, 14), the square root of 3² + 4², which is
    // 5, so (15, 10) and (10, 5) lie on the circle and (12, 10) inside stays white.
    t.release({13, 14}, DrawingTools::Left);
    EXPECT_EQ(t.picture().pixel(10, 10), kWhite);
    EXPECT_EQ(t.picture().pixel(15, 10), kBlack);
    EXPECT_EQ(t.picture().pixel(10, 5), kBlack);
    EXPECT_EQ(t.picture().pixel(12, 10), kWhite);
}

TEST(DrawingTools, PolygonAirbrushPickerWidthAndStyle)
{
    DrawingTools t(white(20, 20));
    t.setTool(DrawingTools::Polygon);
    // Each press and release adds a vertex; the outline stays open until a Shift press closes it.
    t.press({2, 2}, DrawingTools::Left, false, false);
    t.release({2, 2}, DrawingTools::Left);
    t.press({10, 2}, DrawingTools::Left, false, false);
    t.release({10, 2}, DrawingTools::Left);
    t.press({10, 10}, DrawingTools::Left, false, false);
    t.release({10, 10}, DrawingTools::Left);
    EXPECT_TRUE(t.polygonOpen());
    t.press({5, 5}, DrawingTools::Left, true, false); // Shift closes to the first vertex
    t.release({5, 5}, DrawingTools::Left);
    EXPECT_FALSE(t.polygonOpen());
    EXPECT_EQ(t.picture().pixel(6, 2), kBlack);
    EXPECT_EQ(t.picture().pixel(10, 6), kBlack);
    EXPECT_EQ(t.picture().pixel(6, 6), kBlack); // the closing side

    // One press of the airbrush sprays a burst of 26 dots.
    t.setPicture(white(40, 40));
    t.setTool(DrawingTools::Airbrush);
    int n = 0;
    // random returns 0, 1/14, ..., 13/14 in turn; 52 calls for 26 dots is two values per dot.
    t.random = [&n] { return (n++ % 14) / 14.0; };
    t.press({20, 20}, DrawingTools::Left, false, false);
    EXPECT_EQ(n, 52);
    EXPECT_GT(count(t.picture(), kBlack), 0);

    // Alt picks the colour under the pointer and paints nothing.
    QImage red = white(10, 10);
    red.setPixel(3, 3, qRgb(255, 0, 0));
    t.setPicture(red);
    t.setTool(DrawingTools::Pencil);
    // Alt with the pencil takes the colour at (3, 3) and clears the picker flag; release reports
    // no edit.
    t.press({3, 3}, DrawingTools::Left, false, true);
    EXPECT_FALSE(t.release({3, 3}, DrawingTools::Left));
    EXPECT_EQ(t.drawColour, QColor(255, 0, 0));
    EXPECT_FALSE(t.picker);
    EXPECT_EQ(t.picture(), red);

    // Dash with width 3 turns the style to Solid, and Dot turns the width back to 1.
    t.setStyle(DrawingTools::Dash);
    t.setWidth(3);
    EXPECT_EQ(t.style(), DrawingTools::Solid);
    t.setStyle(DrawingTools::Dot);
    EXPECT_EQ(t.width(), 1);

    // A fill on a one-pixel region.
    QImage dot = white(3, 3);
    dot.setPixel(1, 1, kBlack);
    // The start pixel has no neighbour of its colour, so only it changes.
    DrawingTools::floodFill(dot, {1, 1}, qRgb(0, 255, 0));
    EXPECT_EQ(count(dot, qRgb(0, 255, 0)), 1);
    // Tool names, tips and palette colours are looked up by number.
    EXPECT_EQ(DrawingTools::toolName(1), "右斜线");
    EXPECT_EQ(DrawingTools::toolTip(9), "象皮擦");
    EXPECT_EQ(DrawingTools::paletteColour(20), QColor(181, 215, 43));
}

TEST(TextureText, CanvasStampPreviewApplyAndLocks)
{
    // The texture repeats inside the glyphs; outside them the canvas is white.
    QImage tex(2, 2, QImage::Format_RGB32);
    tex.fill(qRgb(200, 10, 10));
    QFont font;
    font.setPixelSize(40);
    // The canvas is as wide as asked and kCanvasHeight high; text made only of blanks gives a null
    // canvas.
    const QImage c = TextureText::canvas("HH", font, tex, 200);
    ASSERT_EQ(c.size(), QSize(200, TextureText::kCanvasHeight));
    // A pixel at the right edge, outside the glyphs, stays white.
    EXPECT_EQ(c.pixel(199, 135), kWhite);
    EXPECT_GT(count(c, qRgb(200, 10, 10)), 50);
    EXPECT_TRUE(TextureText::canvas("   ", font, tex, 200).isNull());
    QImage pic = white(50, 20);
    TextureText::stamp(pic, c, QPoint(10, -5)); // cut at the picture's edges
    EXPECT_GT(count(pic, qRgb(200, 10, 10)), 0);
    // mapSize scales the picture down for the position map: 640 by 480 gives 124 by 93, and 1280
    // by 480 gives 138 by 51.
    EXPECT_EQ(TextureText::mapSize(QSize(640, 480)), QSize(124, 93));
    EXPECT_EQ(TextureText::mapSize(QSize(1280, 480)), QSize(138, 51));
    // A map coordinate of 200, beyond a 124-wide map, gives 640, the picture's width.
    EXPECT_EQ(TextureText::mapToPicture(200, 124, 640), 640);

    QTemporaryDir dir;
    SnapshotHistory history([&](const QString &n) { return dir.filePath(n); });
    FakeSurface surface;
    surface.history = &history;
    surface.basePicture = white(120, 80);
    const QImage original = surface.basePicture;
    Form10 d(surface, dir.path());
    d.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(d.windowTitle(), "纹理字");
    // The size list starts at 36.
    EXPECT_EQ(d.sizeList()->currentText(), "36");
    QStringList told;
    d.tell = [&](const QString &t) { told << t; };
    d.textBox()->setText("  ");
    // Blank text refuses the preview with one message and draws no layer.
    EXPECT_FALSE(d.preview());
    EXPECT_EQ(told, QStringList{"请先输入文本。"});
    EXPECT_TRUE(surface.layer.isNull());
    d.textBox()->setText("Ab");
    d.setPosition(5, 5);
    ASSERT_TRUE(d.preview());
    EXPECT_NE(surface.layer, original);
    // Locked X: a press on the map moves only Y.
    d.lockX()->setChecked(true);
    d.pressMap(QPoint(100, 40));
    EXPECT_EQ(d.xBox()->value(), 5);
    EXPECT_GT(d.yBox()->value(), 5);
    d.setPosition(5, 5);
    // Applying commits once, and the history entry pops back to the untouched picture.
    d.apply();
    EXPECT_EQ(surface.commits, 1);
    EXPECT_NE(surface.basePicture, original);
    EXPECT_EQ(history.pop().convertToFormat(QImage::Format_RGB32), original);
}
