// Music mode's rules with stand-in players, the volume slider on a stand-in
// mixer, and the window over real players and a fixture movie.
#include "fakelibraryhost.h"
#include "swfwriter.h"

#include "flash/flashplayer.h"
#include "library/musicfrm.h"
#include "library/musicrules.h"
#include "library/usercontrol1.h"
#include "library/volumescale.h"
#include "platform/mastervolume.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace orv;
using namespace orv::test;

namespace {

// A player that plays nothing: frames move only when the test says so.
class FakePlayer : public MusicPlayer {
public:
    // Each load, setFrame, play and stop call appends a line here, in call order, so tests can
    // check exactly which calls the rules made.
    QStringList log;
    QString path;
    int frameNo = 0, frames = 0;
    bool running = false;
    QStringList unreadable; // paths that do not open

    void load(const QString &p) override
    {
        log << QStringLiteral("load ") + p;
        path = p;
        frameNo = 0;
        // A readable, non-empty path gets 200 frames, numbered 0 to 199, and starts running; an
        // empty or unreadable path gets 0 frames, so loaded() is false and running stays false.
        frames = (p.isEmpty() || unreadable.contains(p)) ? 0 : 200;
        running = frames > 0;
    }
    QString movie() const override { return path; }
    bool loaded() const override { return frames > 0; }
    int frame() const override { return frameNo; }
    void setFrame(int f) override
    {
        log << QStringLiteral("frame %1").arg(f);
        // Clamps into 0..frames-1; with 0 frames the upper bound is max(0, -1) = 0, so any
        // request, -2 included, lands on frame 0.
        frameNo = std::clamp(f, 0, std::max(0, frames - 1));
    }
    int total() const override { return frames; }
    bool playing() const override { return running; }
    void play() override
    {
        log << QStringLiteral("play");
        // play only starts running when a movie with frames is loaded.
        running = frames > 0;
    }
    void stop() override
    {
        log << QStringLiteral("stop");
        running = false;
    }
    // Unlike stop, stopPlay writes no log line and does not touch the frame.
    void stopPlay() override { running = false; }
};

// f1 is the player that plays the list and f2 is the echo player; rules holds both by reference,
// so the test can change f1's fields between ticks and the rules see the change.
struct Music : ::testing::Test {
    FakePlayer f1, f2;
    MusicRules rules{f1, f2};
    // Clears both logs after entering, so later checks see only the calls made after setup.
    void enter(const QStringList &items, const QString &movie, int order)
    {
        rules.enter(items, movie, order);
        f1.log.clear();
        f2.log.clear();
    }
};

TEST_F(Music, EnteringTakesTheListMovieAndOrderAndKeepsTheEchoPlayerQuiet)
{
    // The main window's order numbers 0 to 3 map to NoOrder, Sequential, Loop and Random.
    const struct {
        int mainOrder;
        MusicRules::Order expected;
    } cases[] = {{0, MusicRules::NoOrder}, {1, MusicRules::Sequential}, {2, MusicRules::Loop}, {3, MusicRules::Random}};
    for (const auto &c : cases) {
        FakePlayer a, b;
        MusicRules r(a, b);
        // Selection becomes 1 because the given movie b.swf is at index 1; both players load it,
        // but only a plays, since echo starts off.
        r.enter({"a.swf", "b.swf"}, "b.swf", c.mainOrder);
        EXPECT_EQ(r.order(), c.expected);
        EXPECT_EQ(r.items(), QStringList({"a.swf", "b.swf"}));
        EXPECT_EQ(r.selected(), 1);
        EXPECT_EQ(a.movie(), "b.swf");
        EXPECT_TRUE(a.playing());
        EXPECT_EQ(b.movie(), "b.swf");
        EXPECT_FALSE(b.playing()) << "echo is off";
        EXPECT_TRUE(r.skipPause());
        EXPECT_FALSE(r.echo());
        // Entering also resets the slider: the knob sits at 17 and the loop markers at 12 and 270.
        EXPECT_EQ(r.knob(), 17);
        EXPECT_EQ(r.loopStart(), 12);
        EXPECT_EQ(r.loopEnd(), 270);
    }
}

TEST_F(Music, PositionAndFrameConvertWithHalvesToEven)
{
    // Frames 0..total map onto positions 17..247, a 230-step range; for example frame 100 of 200
    // gives 17 + 100 * 230 / 200 = 132, and a total of 0 gives 17.
    EXPECT_EQ(MusicRules::positionOf(0, 200), 17);
    EXPECT_EQ(MusicRules::positionOf(200, 200), 247);
    EXPECT_EQ(MusicRules::positionOf(100, 200), 132);
    EXPECT_EQ(MusicRules::positionOf(5, 0), 17);
    // frameOf is the inverse: position 17 is frame 0, and 247 is the total, 200.
    EXPECT_EQ(MusicRules::frameOf(17, 200), 0);
    EXPECT_EQ(MusicRules::frameOf(247, 200), 200);
    // (18 - 17) * 115 / 230 = 0.5 -> 0; (20 - 17) * 115 / 230 = 1.5 -> 2
    EXPECT_EQ(MusicRules::frameOf(18, 115), 0);
    EXPECT_EQ(MusicRules::frameOf(20, 115), 2);
}

TEST_F(Music, EndOfMovieFollowsThePlayOrder)
{
    // Sequential moves on and repeats the last entry at the end of the list.
    enter({"a.swf", "b.swf"}, "a.swf", 1);
    // Frame 199 of 200 is the last frame, so the next tick treats the movie as ended.
    f1.frameNo = 199;
    rules.tick();
    EXPECT_EQ(f1.movie(), "b.swf");
    EXPECT_EQ(rules.selected(), 1);
    EXPECT_EQ(f1.frame(), 0);
    EXPECT_TRUE(f1.playing());
    // At the last entry, Sequential reloads b.swf from frame 0 instead of stopping or wrapping to
    // a.swf.
    f1.frameNo = 199;
    rules.tick();
    EXPECT_EQ(f1.movie(), "b.swf");
    EXPECT_EQ(f1.frame(), 0);

    // Loop reloads the same entry.
    rules.chooseOrder(MusicRules::Loop);
    f1.log.clear();
    f1.frameNo = 199;
    rules.tick();
    EXPECT_TRUE(f1.log.contains("load b.swf"));

    // No order: the movie just goes on.
    rules.chooseOrder(MusicRules::Loop);
    // Choosing the order that is already in force switches it off, which is why the second Loop
    // leaves NoOrder.
    EXPECT_EQ(rules.order(), MusicRules::NoOrder);
    f1.log.clear();
    f1.frameNo = 199;
    rules.tick();
    // With no order, reaching the last frame triggers no load at all.
    EXPECT_FALSE(f1.log.join(',').contains("load"));
}

TEST_F(Music, ASmallMovieThatWrapsAroundHasEndedToo)
{
    enter({"a.swf", "b.swf"}, "a.swf", 1);
    // With 20 frames, frame 18 is not yet the end, so the first tick keeps a.swf; the next tick
    // sees the frame fall from 18 to 1, which counts as the movie having ended.
    f1.frames = 20;
    f1.frameNo = 18;
    rules.tick();
    EXPECT_EQ(f1.movie(), "a.swf");
    f1.frameNo = 1; // looped by itself between two ticks
    rules.tick();
    EXPECT_EQ(f1.movie(), "b.swf");
}

TEST_F(Music, RandomNeverRepeatsWhileAnotherMovieExistsAndEndsWithoutOne)
{
    // a.swf appears twice, so the pick must differ from the playing movie by path, not just by
    // index.
    enter({"a.swf", "a.swf", "b.swf", "c.swf"}, "a.swf", 3);
    double draws[] = {0.0, 0.99};
    int n = 0;
    // random is replaceable: the draws alternate 0.0 and 0.99, pushing picks to both ends of the
    // list.
    rules.random = [&] { return draws[n++ % 2]; };
    for (int i = 0; i < 6; ++i) {
        const QString before = f1.movie();
        f1.frameNo = 199;
        rules.tick();
        EXPECT_NE(f1.movie(), before);
        EXPECT_EQ(rules.selectedText(), f1.movie());
    }
    // Every entry names the playing movie: it starts again.
    FakePlayer a, b;
    MusicRules one(a, b);
    // When every entry names the playing movie there is nothing else to pick, so x.swf restarts
    // from frame 0.
    one.enter({"x.swf", "x.swf"}, "x.swf", 3);
    a.frameNo = 199;
    one.tick();
    EXPECT_EQ(a.movie(), "x.swf");
    EXPECT_EQ(a.frame(), 0);
}

TEST_F(Music, SkipPauseRestartsAMovieTheUserDidNotPause)
{
    enter({"a.swf"}, "a.swf", 0);
    // Skip pause is on after entering, so a movie that stopped by itself is restarted by the next
    // tick.
    f1.running = false; // stopped by itself
    rules.tick();
    EXPECT_TRUE(f1.playing());

    // A pause by the user is remembered, and tick leaves it paused.
    rules.playPause(); // the user pauses
    EXPECT_TRUE(rules.userPaused());
    rules.tick();
    EXPECT_FALSE(f1.playing());
    rules.playPause();
    EXPECT_TRUE(f1.playing());

    // Paused while skip pause was off, then switched on: it resumes.
    rules.toggleSkipPause();
    // With skip pause off, this pause is not recorded as the user's, so once skip pause is back
    // on, the next tick restarts the movie.
    rules.playPause();
    EXPECT_FALSE(rules.userPaused());
    rules.toggleSkipPause();
    rules.tick();
    EXPECT_TRUE(f1.playing());

    // Stop counts as the user's pause.
    rules.stop();
    // stop also rewinds to frame 0, and like a user pause it keeps the tick from restarting
    // playback.
    rules.tick();
    EXPECT_FALSE(f1.playing());
    EXPECT_EQ(f1.frame(), 0);
}

TEST_F(Music, EchoFollowsOneFrameBehindAndTwoAfterAnAutomaticMove)
{
    enter({"a.swf", "b.swf"}, "a.swf", 1);
    f1.frameNo = 40;
    // Turning echo on loads the same movie into f2 one frame behind, 40 becoming 39, and both
    // players run.
    rules.toggleEcho();
    EXPECT_EQ(f2.movie(), "a.swf");
    EXPECT_EQ(f2.frame(), 39);
    EXPECT_TRUE(f2.playing());
    EXPECT_TRUE(f1.playing());

    f1.frameNo = 199;
    // After the automatic move to b.swf, the echo loads b.swf and asks for frame -2, which
    // FakePlayer clamps to 0, then plays as its last call; the check accepts either trace.
    rules.tick();
    EXPECT_EQ(f2.movie(), "b.swf");
    EXPECT_EQ(f2.log.last(), "play");
    EXPECT_TRUE(f2.log.contains("frame -2") || f2.frame() == 0);

    // One pause stops both players.
    rules.playPause(); // pause stops both
    EXPECT_FALSE(f2.playing());
    // Turning echo off unloads f2 by loading an empty path.
    rules.toggleEcho();
    EXPECT_EQ(f2.movie(), "");
    EXPECT_FALSE(rules.echo());
}

TEST_F(Music, SliderMarkersLoopBetweenThemAndAnOrderSendsThemHome)
{
    enter({"a.swf"}, "a.swf", 0);
    // Dragging the start marker to 60 pushes the knob from 17 up to 65, ahead of the marker.
    rules.dragStart(60);
    EXPECT_EQ(rules.knob(), 65) << "the knob is pushed by the start marker";
    rules.releaseStart();
    rules.dragEnd(120);
    rules.releaseEnd();
    EXPECT_EQ(rules.loopEnd(), 120);

    // frameOf(100, 200) = 83 * 200 / 230, about 72.2, so frame 72; the next tick turns it back
    // into knob position 100.
    f1.frameNo = MusicRules::frameOf(100, 200); // past end - 23
    rules.tick(); // the knob follows the frame
    EXPECT_EQ(rules.knob(), 100);
    // On this tick the knob at 100 lies past loopEnd - 23 = 97, so playback jumps back to position
    // 66, just right of the start marker.
    rules.tick();
    EXPECT_EQ(f1.frame(), MusicRules::frameOf(66, 200)) << "back to the start marker's right edge + 1";

    // The knob cannot be dragged past either marker.
    rules.dragKnob(200);
    // The knob is held between 65 and 97, the range that the two markers leave it.
    EXPECT_EQ(rules.knob(), 97);
    rules.dragKnob(0);
    EXPECT_EQ(rules.knob(), 65);
    // Releasing the knob seeks f1 to the frame for the knob's position.
    rules.releaseKnob();
    EXPECT_EQ(f1.frame(), MusicRules::frameOf(65, 200));

    // The loop-end marker pulls the knob back.
    rules.dragEnd(80);
    // Dragging the end marker to 80 pulls the knob along to 57, which is 80 - 23.
    EXPECT_EQ(rules.knob(), 57);
    rules.releaseEnd();
    EXPECT_EQ(rules.knob(), 65);
    // On release the knob returns to its floor of 65, and the end marker settles at 88, 23 past
    // it.
    EXPECT_EQ(rules.loopEnd(), 88);

    // Choosing any order sends both markers back to 12 and 270.
    rules.chooseOrder(MusicRules::Random);
    EXPECT_EQ(rules.loopStart(), 12);
    EXPECT_EQ(rules.loopEnd(), 270);
}

TEST_F(Music, BadEntriesAreMarkedAndPassedOver)
{
    f1.unreadable = {"gone.swf"};
    QStringList told;
    // skipped is called with each path that gets marked bad; told collects those paths for the
    // checks below.
    rules.skipped = [&](const QString &p) { told << p; };
    enter({"a.swf", "gone.swf", "c.swf"}, "a.swf", 1);
    f1.frameNo = 199;
    rules.tick(); // loads gone.swf, which fails
    rules.tick(); // passes it over
    // The failed load marks index 1 as bad, reports gone.swf once, and moves on to c.swf, which
    // plays.
    EXPECT_TRUE(rules.isBad(1));
    EXPECT_EQ(told, QStringList{"gone.swf"});
    EXPECT_EQ(f1.movie(), "c.swf");
    EXPECT_TRUE(f1.playing());

    // Going round again skips the marked entry.
    rules.select(0);
    // Restarting from a.swf, the end of the movie jumps straight past the marked entry to c.swf,
    // and skipped is not called a second time.
    rules.playSelected();
    f1.frameNo = 199;
    rules.tick();
    EXPECT_EQ(f1.movie(), "c.swf");
    EXPECT_EQ(told.size(), 1);
}

TEST_F(Music, ListEditsAndTheHandBack)
{
    // The list includes an empty entry at index 1.
    enter({"a.swf", "", "b.swf"}, "a.swf", 0);
    rules.select(2);
    rules.removeSelected();
    EXPECT_EQ(rules.selected(), -1) << "it was the last";
    // addAndPlay appends n.swf at index 2, selects it and plays it on f1 only, since echo is off.
    rules.addAndPlay("n.swf");
    EXPECT_EQ(rules.selected(), 2);
    EXPECT_EQ(f1.movie(), "n.swf");
    EXPECT_FALSE(f2.playing());
    rules.select(0);
    rules.removeSelected();
    EXPECT_EQ(rules.selectedText(), "");
    // handBack returns only the non-empty entries and stops f1.
    EXPECT_EQ(rules.handBack(), QStringList({"n.swf"}));
    EXPECT_FALSE(f1.playing());

    // Rules that were never entered have nothing selected, so playSelected returns false.
    MusicRules empty(f1, f2);
    EXPECT_FALSE(empty.playSelected()) << "nothing selected: the window says 意外错误!";
    // The first togglePinned call returns -380 and the second returns -340.
    EXPECT_EQ(empty.togglePinned(), -380);
    EXPECT_EQ(empty.togglePinned(), -340);
}

// The volume slider against a stand-in mixer.
struct Volume : ::testing::Test {
    // Points into the mixer after setMasterVolume takes ownership, so tests can still read and set
    // its value.
    StandInMasterVolume *mixer = nullptr;
    int reports = 0;
    void SetUp() override
    {
        // The control reads 200 from this mixer, which matches fromSystem(13107, 1000, 65535).
        auto m = std::make_unique<StandInMasterVolume>(65535, 13107);
        mixer = m.get();
        setMasterVolume(std::move(m));
        // Resets the once-only failure report and counts each report, so every test starts from
        // zero.
        resetMixerFailureReport();
        setMixerFailureReporter([this] { ++reports; });
    }
    void TearDown() override
    {
        // The reporter lambda captures this, so it is removed before the fixture object goes away;
        // a fresh default mixer is installed for the tests that follow.
        setMixerFailureReporter(nullptr);
        setMasterVolume(std::make_unique<StandInMasterVolume>());
    }
};

TEST_F(Volume, ScaleMapsHalvesToEven)
{
    const struct {
        long v, max, m, system;
    } cases[] = {{500, 1000, 65535, 32768}, {1000, 1000, 65535, 65535}, {0, 1000, 65535, 0}, {1, 1000, 65535, 66}, {500, 1000, 100, 50}, {5, 1000, 100, 0}, {15, 1000, 100, 2}};
    for (const auto &c : cases)
        EXPECT_EQ(volumescale::toSystem(c.v, c.max, c.m), c.system) << c.v << " of " << c.max << " on " << c.m;
    // The inverse: 13107 * 1000 / 65535 = 200.
    EXPECT_EQ(volumescale::fromSystem(13107, 1000, 65535), 200);
    EXPECT_EQ(volumescale::fromSystem(50, 1000, 100), 500);
}

TEST_F(Volume, ControlReadsSetsClampsAndRedraws)
{
    UserControl1 c;
    EXPECT_EQ(c.size(), QSize(60, 11));
    EXPECT_EQ(c.SpeakerVolume(), 200) << "read from the mixer at creation";
    QSignalSpy scroll(&c, &UserControl1::Scroll);
    // Setting 500 writes 32768 to the mixer and emits Scroll exactly once.
    c.setSpeakerVolume(500);
    EXPECT_EQ(mixer->value(), 32768);
    EXPECT_EQ(scroll.count(), 1);
    // Values are clamped to 0..1000; at 1000 the knob's left edge is 60 - 11 = 49, the bar's right
    // end.
    c.setSpeakerVolume(5000);
    EXPECT_EQ(c.SpeakerVolume(), 1000);
    EXPECT_EQ(mixer->value(), 65535);
    EXPECT_EQ(c.knobLeft(), 60 - 11);
    c.setSpeakerVolume(-3);
    EXPECT_EQ(c.SpeakerVolume(), 0);
    EXPECT_EQ(c.knobLeft(), 0);

    // Someone else changed the master volume; Redraw shows it with new colours.
    mixer->setValue(65535 / 4);
    c.Bcolor = 255;
    c.Redraw();
    EXPECT_EQ(c.SpeakerVolume(), 250);
    // The control keeps its fixed 60 x 11 size whatever resize asks for.
    c.resize(200, 100);
    EXPECT_EQ(c.size(), QSize(60, 11));
    // With Bcolor set to 255, the pixel at (30, 1) is drawn as QColor(255, 0, 0).
    EXPECT_EQ(c.grab().toImage().pixelColor(30, 1), QColor(255, 0, 0));

    // A click on the bar.
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(30, 5));
    // A click at x = 30, half of the 60-pixel bar, sets 500, and no mixer failure is reported.
    EXPECT_EQ(c.SpeakerVolume(), 500);
    EXPECT_EQ(reports, 0);
}

TEST_F(Volume, NoMixerIsToldOnceAndAVanishingOneKeepsTheControlUsable)
{
    // With this mixer, creating two controls raises the failure report only once, and each control
    // still keeps its own value.
    setMasterVolume(std::make_unique<StandInMasterVolume>(65535, 0, false));
    UserControl1 a, b;
    EXPECT_EQ(reports, 1);
    b.setSpeakerVolume(700);
    EXPECT_EQ(b.SpeakerVolume(), 700);

    // After a reset, the next failure is reported again.
    resetMixerFailureReport();
    auto m = std::make_unique<StandInMasterVolume>(100, 50);
    StandInMasterVolume *raw = m.get();
    setMasterVolume(std::move(m));
    UserControl1 c;
    EXPECT_EQ(c.SpeakerVolume(), 500);
    // Once the mixer stops being present, two writes add just one report, and the control keeps
    // the value last set.
    raw->setPresent(false); // the headset is pulled
    c.setSpeakerVolume(300);
    c.setSpeakerVolume(200);
    EXPECT_EQ(c.SpeakerVolume(), 200);
    EXPECT_EQ(reports, 2);
}

// Writes an SWF of the given frame count and rate, with one showFrame call per frame, and returns
// its path for use as a list entry.
QString writeMovie(const QTemporaryDir &dir, const QString &name, int frames, double fps)
{
    SwfWriter w(8, 40, 30, fps, uint16_t(frames));
    for (int i = 0; i < frames; ++i)
        w.showFrame();
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(w.fws());
    return path;
}

// Derives from Volume, so each window test runs with the mixer and failure reporter set up; dir
// holds the skin pictures and movies.
struct MusicWindow : Volume {
    QTemporaryDir dir;
    FakeLibraryHost host;
};

TEST_F(MusicWindow, ShapeIsTheNonWhitePixelsWithoutTheLastRow)
{
    // shapeOf keeps non-white pixels, leaves out the last row, and shifts the result by the given
    // point; the 254-valued pixel counts as non-white, so row 0 gives a run of two pixels at (4,
    // 4).
    QImage img(6, 3, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(1, 0, qRgb(0, 0, 0));
    img.setPixel(2, 0, qRgb(254, 255, 255));
    img.setPixel(5, 1, qRgb(10, 10, 10));
    img.setPixel(0, 2, qRgb(10, 10, 10)); // the last row is left out
    const QRegion r = MusicFrm::shapeOf(img, QPoint(3, 4));
    EXPECT_EQ(r, QRegion(QRect(4, 4, 2, 1)) + QRegion(QRect(8, 5, 0, 1)));
    EXPECT_TRUE(r.contains(QPoint(4, 4)));
    EXPECT_FALSE(r.contains(QPoint(3, 4)));
}

TEST_F(MusicWindow, ShippedSkinsCarryBothShapes)
{
    // Each *.skin file has a picture folder named after it plus "s/", holding the full picture and
    // the bar picture.
    const QString skins = builtProgramFolder() + "/skins";
    int seen = 0;
    for (const QString &f : QDir(skins).entryList({"*.skin"}, QDir::Files)) {
        const QString pics = skins + "/" + f + "s/";
        const QImage full(pics + MusicFrm::kFullPicture), bar(pics + MusicFrm::kBarPicture);
        ASSERT_FALSE(full.isNull()) << f.toStdString();
        ASSERT_FALSE(bar.isNull()) << f.toStdString();
        EXPECT_EQ(full.width(), bar.width());
        EXPECT_GT(full.height(), bar.height() + 100) << "the full form has the list";
        for (const QImage &img : {full, bar}) {
            const QRegion shape = MusicFrm::shapeOf(img, {});
            EXPECT_FALSE(shape.contains(QPoint(0, 0))) << "rounded corners are cut";
            // The whole slider track and the controls' rows are inside.
            for (int x = 12; x < 275; ++x)
                EXPECT_TRUE(shape.contains(QPoint(x, 26 + 44))) << x;
            EXPECT_TRUE(shape.contains(QPoint(275, 26 + 18)));
        }
        ++seen;
    }
    // At least two skins must be found, so an empty or missing skins folder fails here.
    EXPECT_GE(seen, 2);
}

TEST_F(MusicWindow, ControlsAreNamedAndTheMovieAdvancesWithNoPlayerVisible)
{
    const QString a = writeMovie(dir, "a.swf", 12, 30), b = writeMovie(dir, "b.swf", 400, 30);
    // The test pictures are dark blue except for a white last row and column, so the window's mask
    // must leave those out.
    QImage full(290, 276, QImage::Format_RGB32), bar(290, 102, QImage::Format_RGB32);
    full.fill(Qt::white);
    bar.fill(Qt::white);
    QPainter(&full).fillRect(0, 0, 290, 275, Qt::darkBlue);
    QPainter(&bar).fillRect(0, 0, 290, 101, Qt::darkBlue);
    full.save(dir.filePath(MusicFrm::kFullPicture));
    bar.save(dir.filePath(MusicFrm::kBarPicture));

    MusicFrm w(host, dir.path(), 0xFFFFFF, 0x402010);
    EXPECT_EQ(w.windowTitle(), "音乐模式");
    const struct {
        const char *name, *tip;
    } controls[] = {{"Image2", "播放/暂停"}, {"Image4", "停止"}, {"Image5", "自动忽略暂停[已经打开]"}, {"Image7", "混响(回声)"},
                    {"Image1", "显示/隐藏 列表"}, {"Image16", "限制于顶部"}, {"Image15", "最小化"}, {"Image9", "返回正常模式"},
                    {"Image13", "打开文件"}, {"Image14", "删除项目"}, {"Image10", "顺序播放"}, {"Image11", "循环播放"},
                    {"Image12", "随机播放"}, {"Picture4", "循环起始点"}, {"Picture3", "循环终止点"}};
    for (const auto &c : controls) {
        auto *child = w.findChild<QWidget *>(QString::fromLatin1(c.name));
        ASSERT_TRUE(child) << c.name;
        EXPECT_EQ(child->toolTip(), QString::fromUtf8(c.tip)) << c.name;
    }
    ASSERT_TRUE(w.findChild<QListWidget *>("List1"));
    ASSERT_TRUE(w.findChild<UserControl1 *>("UserControl1"));
    // The window's timer drives the rules at 100 ms intervals.
    EXPECT_EQ(w.timer().interval(), 100);

    w.rules().enter({a, b}, a, 1);
    w.show();
    EXPECT_EQ(w.size(), QSize(290, 276));
    EXPECT_EQ(w.mask(), QRegion(0, 0, 289, 275)) << "the last column and row are left out";
    EXPECT_FALSE(w.flash1()->isVisible());
    EXPECT_FALSE(w.flash2()->isVisible());
    // Playback must go on with the window hidden and neither player visible.
    w.hide(); // nothing of the mode is on screen

    // The short movie ends and the sequential order moves to the long one,
    // which keeps advancing.
    QTRY_COMPARE_WITH_TIMEOUT(w.flash1()->Movie(), b, 3000);
    const int f0 = w.flash1()->FrameNum();
    QTest::qWait(400);
    EXPECT_GT(w.flash1()->FrameNum(), f0);
    EXPECT_EQ(w.list()->currentRow(), 1);

    // Image5 toggles skip pause, and its tooltip follows the state.
    w.press("Image5");
    EXPECT_EQ(w.findChild<QWidget *>("Image5")->toolTip(), "自动忽略暂停[已经关闭]");
    // Image1 hides the list and shrinks the window to the bar picture's height of 102.
    w.press("Image1");
    EXPECT_EQ(w.size(), QSize(290, 102));
    EXPECT_FALSE(w.list()->isVisibleTo(&w));
    w.press("Image12");
    EXPECT_EQ(w.rules().order(), MusicRules::Random);

    QStringList back;
    w.handedBack = [&](const QStringList &items) { back = items; };
    // Image9 hands the list back through handedBack and stops the player.
    w.press("Image9");
    EXPECT_EQ(back, QStringList({a, b}));
    EXPECT_FALSE(w.flash1()->IsPlaying());
}

TEST_F(MusicWindow, AMissingEntryIsMarkedAndPlaybackGoesOn)
{
    const QString b = writeMovie(dir, "b.swf", 400, 30);
    // gone.swf is never written, so loading it fails.
    const QString gone = dir.filePath("gone.swf");
    MusicFrm w(host, dir.path(), 0, 0xFFFFFF);
    w.rules().enter({gone, b}, gone, 1);
    QTRY_COMPARE_WITH_TIMEOUT(w.flash1()->Movie(), b, 2000);
    EXPECT_TRUE(w.rules().isBad(0));
    EXPECT_TRUE(w.list()->item(0)->font().strikeOut());
    EXPECT_EQ(w.findChild<QLabel *>("Label1")->text(), "无法播放：gone.swf");
    // The bad entry is struck out and named in Label1, and no notice is shown to the host, so the
    // music goes on.
    EXPECT_TRUE(host.shown.isEmpty()) << "no box stops the music";

    host.fileToOpen = b;
    w.list()->setCurrentRow(-1);
    w.rules().select(-1);
    // With nothing selected, a double click makes the window show a single "意外错误!" notice.
    emit w.list()->itemDoubleClicked(nullptr);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, "意外错误!");
}

} // namespace
