// The main window in the test process, on a private copy of the program
// folder.
#include "player/app/form2.h"
#include "player/app/form1.h"
#include "player/app/frmgo.h"
#include "player/app/secondplayers.h"
#include "imaging/form8.h"
#include "imaging/effectpanel.h"
#include "player/app/livefilter.h"
#include "player/app/drawingmode.h"
#include "fx/library.h"
#include "controls/slipway/vozevorazu.h"
#include "imaging/screenshotdialog.h"
#include <QDir>
#include "swfwriter.h"
#include "player/core/listfile.h"
#include "player/core/records.h"
#include "testfolder.h"

#include <QApplication>
#include <functional>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace orv;

namespace {

// Builds one main window on a private copy of the program folder. Members are initialised in
// declaration order, so copy must stay first: folder is built from its path, and options from the
// settings file inside folder.
struct Window {
    test::ProgramFolderCopy copy;
    ProgramFolder folder{copy.path()};
    Options options{folder.path(u"\\DATA\\SETS.OVDATE")};
    // Declared last, so it is destroyed first, before the options, folder and folder copy that the
    // window was given.
    std::unique_ptr<Form2> w;

    // The before callback gets the path of SAVE.OVDATE after FirstRun.dat is gone but before the
    // options and the state are loaded. Records it writes are what the window then reads as its
    // last session.
    explicit Window(const std::function<void(const QString &save)> &before = {})
    {
        QFile::remove(copy.file("DATA/FirstRun.dat"));
        if (before)
            before(copy.file("DATA/SAVE.OVDATE"));
        options.loadAll();
        w = std::make_unique<Form2>(folder, options);
        w->loadState(QString());
        w->show();
        // Lets the events from show run, so the visibility and geometry checks in the tests see
        // the window as shown.
        QApplication::processEvents();
    }
    // The list-name form is looked up among the window's children each time rather than stored by
    // the fixture.
    Form4 *form4() const { return w->findChild<Form4 *>(); }
    // A movie of many frames, playing in the main player.
    QString play(int frames = 200)
    {
        // The movie runs at 24 frames a second, and its header holds frames as the frame count.
        // The rectangle is defined and placed once, and then the loop emits one shown frame per
        // counted frame, so the file agrees with its header.
        test::SwfWriter sw(6, 100, 80, 24, uint16_t(frames));
        sw.tag(32, test::fixture::rectShape(1, 0, 0, 400, 400, test::fixture::solidFill(0x3366CCFF)));
        sw.tag(26, test::fixture::placeObject2(1, 1));
        for (int i = 0; i < frames; ++i)
            sw.showFrame();
        const QString path = test::writeFile(copy.file("movie.swf"), sw.fws());
        // The list is cleared first, so the movie is entry 0. Selecting only row 0 then makes
        // playSelected play exactly that movie.
        w->playlist().clear();
        w->playlist().append({path});
        w->refreshList();
        w->selectOnly(0);
        w->playback().playSelected();
        return path;
    }
};

} // namespace

TEST(MainWindow, SaveListFormHidesTheWindowUntilItCloses)
{
    Window f;
    ASSERT_TRUE(f.copy.isValid());
    f.w->playlist().append({"/m/a.swf", "/m/b.swf"});
    f.w->saveList();
    // Saving a list shows the name form and hides the main window. Clicking the action button with
    // a name in the field writes lists/甲.OVlist and brings the window back.
    EXPECT_TRUE(f.form4()->isVisible());
    EXPECT_FALSE(f.w->isVisible());
    f.form4()->nameField()->setText("甲");
    f.form4()->actionButton()->click();
    EXPECT_FALSE(f.form4()->isVisible());
    EXPECT_TRUE(f.w->isVisible());
    EXPECT_EQ(ListFile::read(f.copy.file("lists/甲.OVlist")), (QStringList{"/m/a.swf", "/m/b.swf"}));

    // Closed by its close box: the window comes back too.
    f.w->saveList();
    EXPECT_FALSE(f.w->isVisible());
    f.form4()->close();
    EXPECT_TRUE(f.w->isVisible());

    // The rename form leaves the window where it is.
    f.w->renameList();
    EXPECT_TRUE(f.form4()->isVisible());
    EXPECT_TRUE(f.w->isVisible());
    f.form4()->close();
}

TEST(MainWindow, PanelPageFilterColourAndZoomKnobSurviveARun)
{
    Window f([](const QString &save) {
        records::write(save, Save::FunctionPage, RecordValue::int16(3));
        records::write(save, Save::FilterColour, RecordValue::int32(0x123456));
        records::write(save, Save::ZoomKnob, RecordValue::single(450));
    });
    // collectState hands back the three values the window took from the records written by before,
    // so each one survives loading unchanged.
    const ExitState s = f.w->collectState();
    EXPECT_EQ(s.functionPage, 3);
    EXPECT_EQ(s.filterColour, 0x123456);
    EXPECT_EQ(s.zoomKnob, 450);
}

TEST(MainWindow, FullScreenCoversTheScreenAndComesBackAsItWas)
{
    Window f;
    const QString movie = f.play();
    f.w->move(40, 30);
    f.w->resize(700, 500);
    QApplication::processEvents();
    const QRect before = f.w->geometry();
    // Both the main player's frame and the playback position are set to 20. Full screen then
    // starts five frames on, at 25, and after leave from frame 50 the main player resumes at 55.
    f.w->mainPlayer()->setFrameNum(20);
    f.w->playback().setPosition(20);

    f.w->openFullScreen();
    Form1 *fs = f.w->fullScreen();
    ASSERT_TRUE(fs);
    EXPECT_EQ(fs->windowTitle(), "Orvane[全屏播放]");
    // The full-screen form covers the whole screen the window is on, while the window itself
    // hides.
    EXPECT_EQ(fs->geometry(), f.w->screen()->geometry());
    EXPECT_FALSE(f.w->isVisible());
    EXPECT_EQ(fs->player()->Movie(), movie);
    EXPECT_EQ(fs->player()->FrameNum(), 25); // five frames on
    EXPECT_TRUE(fs->player()->IsPlaying());
    EXPECT_FALSE(f.w->mainPlayer()->IsPlaying());
    EXPECT_EQ(fs->list()->count(), 1);

    fs->player()->setFrameNum(50);
    fs->leave();
    QApplication::processEvents();
    EXPECT_TRUE(f.w->isVisible());
    // Leaving restores the geometry read before full screen was entered.
    EXPECT_EQ(f.w->geometry(), before);
    EXPECT_EQ(f.w->mainPlayer()->Movie(), movie);
    EXPECT_EQ(f.w->mainPlayer()->FrameNum(), 55);
    EXPECT_TRUE(f.w->mainPlayer()->IsPlaying());
}

TEST(MainWindow, FullScreenPreviousAndNextGoRoundTheList)
{
    Window f;
    f.play();
    f.w->playlist().append({f.copy.file("movie.swf"), f.copy.file("movie.swf")});
    f.w->refreshList();
    f.w->openFullScreen();
    Form1 *fs = f.w->fullScreen();
    ASSERT_TRUE(fs);
    fs->previous(); // before the first: the last
    EXPECT_EQ(f.w->playlist().current, 2);
    fs->next(); // after the last: the first
    EXPECT_EQ(f.w->playlist().current, 0);
    fs->leave();
}

TEST(MainWindow, FrameLocatorTakesTheMovieToTheTypedFrame)
{
    Window f;
    f.play();
    f.w->openFrameLocator();
    FrmGO *go = f.w->frameLocator();
    ASSERT_TRUE(go && go->isVisible());
    EXPECT_EQ(go->windowTitle(), "帧定位");
    EXPECT_FALSE(f.w->mainPlayer()->IsPlaying()); // stopped while open
    // A letter typed into the number box leaves the box showing 0 rather than the letter.
    QTest::keyClicks(go->numberBox(), "x");
    EXPECT_EQ(go->numberBox()->text(), "0");
    go->numberBox()->clear();
    QTest::keyClicks(go->numberBox(), "42");
    // Typing 42 moves the slider with it. jump then sends both the player and the playback
    // position to 42 and closes the locator.
    EXPECT_EQ(go->slider()->value(), 42);
    go->jump();
    EXPECT_EQ(f.w->mainPlayer()->FrameNum(), 42);
    EXPECT_EQ(f.w->playback().position(), 42);
    EXPECT_FALSE(go->isVisible());
}

TEST(MainWindow, PictureInPictureShowsASecondPlayingMovie)
{
    Window f;
    const QString movie = f.play();
    SecondPlayers &s = f.w->secondPlayers();
    f.w->host().pressButton(PanelButton::Pip);
    ASSERT_TRUE(s.pipOn());
    EXPECT_EQ(s.pipPlayer()->Movie(), movie);
    EXPECT_TRUE(s.pipPlayer()->isVisible());
    EXPECT_TRUE(s.pipPlayer()->IsPlaying());
    // Bottom-right corner of the movie, at the medium size.
    const QRect m = f.w->mainPlayer()->geometry(), p = s.pipPlayer()->geometry();
    // The medium size is 3615 by 2655 twips. At 15 twips a pixel that is 241 by 177 pixels, placed
    // so its bottom-right corner meets the main player's.
    EXPECT_EQ(p.bottomRight(), m.bottomRight());
    EXPECT_EQ(p.size(), QSize(3615 / 15, 2655 / 15));
    // Swapping the same movie is refused (a message); swap a different one.
    s.toggleHalfTransparent();
    // Once half transparency is turned on, property 6 of the root reads back as the stored
    // PipOpacity value.
    EXPECT_EQ(s.pipPlayer()->TGetProperty("/", 6), QString::number(f.options.integer(Sets::PipOpacity)));
    f.w->host().pressButton(PanelButton::Pip);
    EXPECT_FALSE(s.pipOn());

    // With the clock as first content it plays the shipped clock.
    f.options.set(Sets::PipContent, "1");
    // PipContent is set to 1 before this press, so this time the player loads a clock.swf that has
    // frames in it.
    f.w->host().pressButton(PanelButton::Pip);
    ASSERT_TRUE(s.pipOn());
    EXPECT_TRUE(s.pipPlayer()->Movie().endsWith("clock.swf", Qt::CaseInsensitive));
    EXPECT_GT(s.pipPlayer()->TotalFrames(), 0);
    // A size change moves it at once.
    f.options.set(Sets::PipSize, 3);
    // Size 3 is 2535 by 1815 twips, which is 169 by 121 pixels. The player is resized as soon as
    // the option changes, without another press.
    EXPECT_EQ(s.pipPlayer()->size(), QSize(2535 / 15, 1815 / 15));
    s.pipOff();
}

TEST(MainWindow, EchoFollowsOneFrameBehindUntilStopped)
{
    Window f;
    const QString movie = f.play();
    f.w->mainPlayer()->setFrameNum(30);
    f.w->host().pressButton(PanelButton::Echo);
    SecondPlayers &s = f.w->secondPlayers();
    ASSERT_TRUE(s.echoOn());
    EXPECT_EQ(s.echoPlayer()->Movie(), movie);
    EXPECT_FALSE(s.echoPlayer()->isVisible());
    EXPECT_TRUE(s.echoPlayer()->IsPlaying());
    // The echo player starts one frame behind the main player's current frame and stays hidden
    // while it plays.
    EXPECT_EQ(s.echoPlayer()->FrameNum(), f.w->mainPlayer()->FrameNum() - 1);
    EXPECT_TRUE(f.w->playback().modes.echo);
    // Stop switches echo off, and the echo player goes with it.
    f.w->host().stop();
    EXPECT_FALSE(s.echoOn());
    // Fast play while echo runs switches echo off first.
    f.w->host().pressButton(PanelButton::Echo);
    ASSERT_TRUE(s.echoOn());
    // Fast play and echo exclude each other. Pressing either while the other runs ends the running
    // one, and an echo press during fast play does not go on to start echo.
    f.w->host().pressButton(PanelButton::FastPlay);
    EXPECT_FALSE(s.echoOn());
    EXPECT_TRUE(f.w->playback().modes.fastPlay);
    // Echo while fast play runs only ends fast play.
    f.w->host().pressButton(PanelButton::Echo);
    EXPECT_FALSE(f.w->playback().modes.fastPlay);
    EXPECT_FALSE(s.echoOn());
}

TEST(MainWindow, RotationTurnsTheMovieRootAndBack)
{
    Window f;
    f.play();
    FlashPlayer *p = f.w->mainPlayer();
    // A step of -1 turns the root by -45 degrees, read back through property 10, and ticks
    // keyView51.
    f.w->menus().rotateBy(-1);
    EXPECT_EQ(p->TGetProperty("/", 10).toDouble(), -45);
    EXPECT_TRUE(f.w->menus().mainChecked("keyView51"));
    // Right while turned left: only right.
    f.w->menus().rotateBy(1);
    // From -45 a right turn goes straight to +45 rather than to 0, and the tick moves from
    // keyView51 to keyView52.
    EXPECT_EQ(p->TGetProperty("/", 10).toDouble(), 45);
    EXPECT_FALSE(f.w->menus().mainChecked("keyView51"));
    EXPECT_TRUE(f.w->menus().mainChecked("keyView52"));
    // Right again straightens.
    f.w->menus().rotateBy(1);
    EXPECT_EQ(p->TGetProperty("/", 10).toDouble(), 0);
    EXPECT_EQ(p->TGetProperty("/", 0).toDouble(), 0);
    EXPECT_FALSE(f.w->menus().mainChecked("keyView52"));
    // Restore picture undoes a turn and the stretches.
    f.w->menus().rotateBy(-1);
    f.w->menus().stretch(5, -5);
    // After a turn and a stretch of 5 and -5, restorePicture puts the turn back to 0, property 2
    // back to 100 and the playback's horizontal scale back to 100.
    f.w->host().restorePicture();
    EXPECT_EQ(p->TGetProperty("/", 10).toDouble(), 0);
    EXPECT_EQ(p->TGetProperty("/", 2).toDouble(), 100);
    EXPECT_EQ(f.w->playback().hScale, 100);
}

TEST(MainWindow, ScreenshotSavesTheFrameShownWhenAsked)
{
    Window f;
    f.play();
    const QImage shown = f.w->captureWindowArea();
    ASSERT_FALSE(shown.isNull());
    // The captured area has the main player's size, and the dialog later shows exactly this image.
    EXPECT_EQ(shown.size(), f.w->mainPlayer()->size());
    f.w->host().pressButton(PanelButton::Screenshot);
    ScreenshotDialog *d = f.w->screenshotDialog();
    ASSERT_TRUE(d && d->isVisible());
    EXPECT_FALSE(f.w->isVisible());
    EXPECT_FALSE(f.w->mainPlayer()->IsPlaying()); // paused
    EXPECT_EQ(d->picture(), shown);
    ASSERT_TRUE(d->saveBmp());
    // The BMP is converted to RGB32 before comparing, so only the pixels decide and not the format
    // the file loads in. The first file is numbered 00, and saving brings the main window back.
    EXPECT_EQ(QImage(f.copy.file("Screenshot/Screenshot00.BMP")).convertToFormat(QImage::Format_RGB32), shown);
    EXPECT_TRUE(f.w->isVisible());
}

TEST(MainWindow, SegmentCaptureWritesNumberedPictures)
{
    Window f;
    f.play(60);
    f.w->host().pressButton(PanelButton::Segment);
    Form8 *s = f.w->specialWindow();
    ASSERT_TRUE(s && s->isVisible());
    EXPECT_EQ(s->windowTitle(), "连续截图");
    EXPECT_FALSE(f.w->isVisible());
    QStringList told;
    // The message and folder hooks are replaced, so the finish text is recorded and no folder
    // opens during the test.
    s->tell = [&](const QString &t) { told << t; };
    s->openFolder = [](const QString &) {};
    s->setRange(2, 10, 4); // 2, 6, 10
    s->run();
    EXPECT_EQ(s->frames(), (std::vector<int>{2, 6, 10}));
    // Capture goes on after run returns, so the test waits up to five seconds for it to end before
    // reading the results.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s->running(); }, 5000));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("截图完成!"));
    const QStringList files = QDir(f.copy.file("Screenshot")).entryList({"movie*.BMP"});
    EXPECT_GE(files.size(), 2);
    EXPECT_TRUE(files.contains("movie000.BMP"));
    EXPECT_TRUE(f.w->isVisible()); // back to the main window

    // The game form: no control bar, its own caption.
    f.w->host().pressButton(PanelButton::Game);
    // The same special window serves the game form, with its own caption and the movie playing.
    // leave returns to the main window.
    EXPECT_EQ(f.w->specialWindow()->windowTitle(), "Orvane - 游戏模式");
    EXPECT_TRUE(f.w->specialWindow()->player()->IsPlaying());
    f.w->specialWindow()->leave();
    QApplication::processEvents();
    EXPECT_TRUE(f.w->isVisible());
}

TEST(MainWindow, LiveFilterShowsTheFilterPlayersFrameThroughTheEffect)
{
    Window f;
    ASSERT_TRUE(f.w->effectsLoaded()); // liborvane.so from the program folder
    f.play();
    const int narrow = f.w->width();
    f.w->host().pressButton(PanelButton::EffectPanel);
    EffectPanel *panel = f.w->effectPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(f.w->width(), narrow + 120); // 1800 twips wider
    f.w->host().pressButton(PanelButton::Pip);
    LiveFilter &lf = f.w->liveFilter();
    for (int effect : {1080, 1120, 1140}) { // greyscale, inversion, mosaic
        panel->select(effect);
        // The display is toggled only when it is off. It stays on from the previous effect, and a
        // toggle would then turn it off.
        if (!lf.on())
            f.w->host().toggleFilterDisplay();
        ASSERT_TRUE(lf.on());
        // The filter player is stopped and ticked once. The expected image is then built by
        // applying the same effect state, through fx::linkedTable, to the filter player's own
        // grabbed frame.
        lf.player()->Stop(); // hold the frame still
        lf.tick();
        QImage expected = lf.player()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EffectPanelState state;
        state.select(effect);
        state.apply(expected, fx::linkedTable());
        EXPECT_EQ(lf.filtered(), expected) << effect;
        EXPECT_EQ(lf.surface()->geometry(), f.w->mainPlayer()->geometry());
        EXPECT_TRUE(lf.surface()->isVisible());
    }
    EXPECT_FALSE(f.w->secondPlayers().pipOn()); // the filter ends picture in picture
    EXPECT_FALSE(f.w->mainPlayer()->IsPlaying());
    // Transport reaches the filter player meanwhile.
    f.w->host().playPause();
    EXPECT_TRUE(lf.player()->IsPlaying());
    lf.player()->setFrameNum(40);
    f.w->host().toggleFilterDisplay();
    EXPECT_FALSE(lf.on());
    EXPECT_EQ(f.w->mainPlayer()->FrameNum(), 40);
    EXPECT_TRUE(f.w->mainPlayer()->IsPlaying());
    EXPECT_FALSE(lf.surface()->isVisible());
}

TEST(EffectPanel, SlidersPresetsAndLabels)
{
    Window f;
    EffectPanel *panel = f.w->effectPanel();
    panel->select(1030); // brightness: start 256 means +1
    EffectPanelState &s = panel->state();
    EXPECT_EQ(s.slider(0).value, 256);
    // The first argument of the first entry in calls(10, 10) follows the slider: 256 gives 1, and
    // after preset 1 sets 155 it gives -100.
    EXPECT_EQ(s.calls(10, 10).at(0).args.at(0), 1);
    EXPECT_FALSE(s.slider(1).enabled);
    EXPECT_EQ(s.slider(1).label, "无");
    EXPECT_EQ(panel->slider(0)->Max(), 511);
    EXPECT_EQ(panel->slider(0)->Style(), 1); // the scroll bar control, vertical
    int asked = 0;
    // The hook is counted and returns true, so the preset goes ahead after the question.
    panel->beforePreset = [&] { return ++asked, true; }; // the live filter question
    panel->pressPreset(1); // 155 gives -100
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(s.calls(10, 10).at(0).args.at(0), -100);
    EXPECT_EQ(s.slider(0).label, "亮度: 155");
    panel->select(1100);
    EXPECT_EQ(s.calls(10, 10).at(0).args.at(0), 0); // hue at 100 turns nothing
    panel->showPage(1);
    EXPECT_TRUE(panel->icon(1100)->isVisibleTo(panel));
    EXPECT_FALSE(panel->icon(1150)->isVisibleTo(panel));
}

TEST(MainWindow, DrawingModeDrawsUndoesSavesAndLeavesNoHistory)
{
    Window f;
    f.play();
    f.w->host().pressButton(PanelButton::Drawing);
    DrawingMode &d = f.w->drawingMode();
    ASSERT_TRUE(d.on());
    EXPECT_TRUE(f.w->playback().modes.drawing);
    EXPECT_TRUE(d.surface()->isVisible());
    // The frame as the resized movie area shows it, the size of the surface.
    const QImage frame = d.tools().picture();
    EXPECT_EQ(frame, f.w->captureWindowArea());
    EXPECT_EQ(frame.size(), d.surface()->size());
    EXPECT_TRUE(QFile::exists(f.copy.file("DATA/FullBak.bmp")));
    // Commands refused while drawing: the screenshot page does not open.
    f.w->host().pressButton(PanelButton::Screenshot);
    EXPECT_FALSE(f.w->screenshotDialog());

    // A rectangle dragged with the mouse.
    d.tools().setTool(DrawingTools::Rectangle);
    QTest::mousePress(d.surface(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(d.surface(), QPoint(30, 20));
    QTest::mouseRelease(d.surface(), Qt::LeftButton, {}, QPoint(30, 20));
    // A rectangle dragged from 10,10 to 30,20 turns both corners black and records history entry
    // 0.
    EXPECT_EQ(d.tools().picture().pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(d.tools().picture().pixel(30, 20), qRgb(0, 0, 0));
    EXPECT_TRUE(d.history().has(0));
    QImage drawn = d.tools().picture();

    // Saved as BMP, pixel for pixel.
    const QString saved = f.copy.file("drawn.bmp");
    ASSERT_TRUE(d.savePicture(saved));
    EXPECT_EQ(QImage(saved).convertToFormat(QImage::Format_RGB32), drawn);

    // Undo brings the frame back; past the oldest nothing changes.
    f.w->host().drawingCommand(DrawingCommand::Undo);
    EXPECT_EQ(d.tools().picture(), frame);
    f.w->host().drawingCommand(DrawingCommand::Undo);
    EXPECT_EQ(d.tools().picture(), frame);

    // Leaving clears the drawing mode in playback, hides the surface, and deletes both FullBak.bmp
    // and Bak0.bmp from DATA.
    f.w->host().drawingCommand(DrawingCommand::Leave);
    EXPECT_FALSE(d.on());
    EXPECT_FALSE(f.w->playback().modes.drawing);
    EXPECT_FALSE(d.surface()->isVisible());
    EXPECT_FALSE(QFile::exists(f.copy.file("DATA/FullBak.bmp")));
    EXPECT_FALSE(QFile::exists(f.copy.file("DATA/Bak0.bmp")));
}
