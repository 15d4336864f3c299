/*
 * Exercises the player's core logic without a window. Playback is driven against FakeMovie and
 * FakeHost, which record loads, property writes, errors and history, and let a test set the
 * current frame, the playing state, which files exist and the random numbers drawn. Rig joins an
 * Options file in a temporary folder, a Playlist and the two fakes into one Playback. Further
 * tests cover playlist editing, saved list names, options loading, the exit and start state files,
 * and the full-screen rules.
 */
#include "player/core/fullscreen.h"
#include "player/core/listfile.h"
#include "player/core/playback.h"
#include "player/core/state.h"
#include "platform/programfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;

namespace {

// Stands in for the movie player. It keeps the path, frame and playing flag as plain fields a test
// can set directly, and logs loads, quality changes and property writes as text in calls.
struct FakeMovie : MovieControl {
    QString path;
    int frameNo = 0, totalFrames = 100;
    bool isPlaying = false;
    // Starts at -2, apart from the -1 that clearBackground sets, so a background that was never
    // touched can be told from a cleared one.
    int background = -2;
    QStringList calls;
    void load(const QString &p) override
    {
        path = p;
        frameNo = 0;
        calls << "load " + p;
    }
    QString movie() const override { return path; }
    int frame() const override { return frameNo; }
    // Clamped to the range 0 to total - 1. With 100 frames setFrame(150) gives 99, and with no
    // frames every frame is 0.
    void setFrame(int f) override { frameNo = std::clamp(f, 0, std::max(0, totalFrames - 1)); }
    int total() const override { return totalFrames; }
    bool playing() const override { return isPlaying; }
    void play() override { isPlaying = true; }
    void stop() override { isPlaying = false; }
    void stopPlay() override { isPlaying = false; }
    void setQuality(const QString &q) override { calls << "quality " + q; }
    void setBackground(int rgb) override { background = rgb; }
    void clearBackground() override { background = -1; }
    void setProperty(int p, const QString &v) override { calls << QStringLiteral("prop %1 %2").arg(p).arg(v); }
};

// Stands in for the window. Errors and history are collected, the list row is a plain int, and
// only paths put into files exist.
struct FakeHost : PlaybackHost {
    QStringList errors, history;
    int row = -1;
    QSet<QString> files;
    std::vector<double> randoms;
    void showError(const QString &text, const QString &) override { errors << text; }
    void refreshList() override {}
    int listCurrentRow() const override { return row; }
    void selectOnly(int r) override { row = r; }
    void addToHistory(const QString &p) override { history << p; }
    bool fileExists(const QString &p) const override { return files.contains(p); }
    // Returns the queued values in order and 0 once the queue is empty, so a test can fix every
    // draw.
    double random() override
    {
        if (randoms.empty())
            return 0;
        const double r = randoms.front();
        randoms.erase(randoms.begin());
        return r;
    }
};

// pb is declared last because it takes the movie, host, options and list, and those must be built
// first. options needs dir's path, so dir comes before it.
struct Rig {
    QTemporaryDir dir;
    Options options{dir.filePath("SETS.OVDATE")};
    Playlist list;
    FakeMovie movie;
    FakeHost host;
    Playback pb{movie, host, options, list};
};

} // namespace

TEST(Playlist, DuplicatesMissingSameSizeAndNames)
{
    Playlist l;
    l.paths = {"C:\\a\\Cat.swf", "D:\\b\\cat.swf", "C:\\a\\dog.swf", "E:/c/Cat.swf", "plain.swf"};
    EXPECT_EQ(l.displayNames(), (QStringList{"Cat.swf", "cat.swf", "dog.swf", "Cat.swf", "plain.swf"}));
    Playlist sensitive = l;
    // Case-sensitive removal compares display names. E:/c/Cat.swf goes as a repeat of the first
    // Cat.swf while cat.swf stays. Case-insensitive removal drops cat.swf too, and in both cases
    // the first of each name is kept.
    sensitive.removeDuplicates(true);
    EXPECT_EQ(sensitive.paths, (QStringList{"C:\\a\\Cat.swf", "D:\\b\\cat.swf", "C:\\a\\dog.swf", "plain.swf"}));
    l.removeDuplicates(false);
    EXPECT_EQ(l.paths, (QStringList{"C:\\a\\Cat.swf", "C:\\a\\dog.swf", "plain.swf"}));

    Playlist m;
    m.paths = {"/x/a.swf", "http://w/b.swf", "/x/gone.swf"};
    // Only entries the check accepts stay. The web address goes too, because the check refuses it.
    m.removeMissing([](const QString &p) { return p == "/x/a.swf"; });
    EXPECT_EQ(m.paths, QStringList{"/x/a.swf"});

    Playlist s;
    s.paths = {"a", "b", "c", "d"};
    const QHash<QString, qint64> sizes{{"a", 10}, {"b", 10 + (qint64(10) << 32)}, {"c", 0}};
    // Sizes are compared on their low 32 bits. b is 10 + 10 × 2^32, so it matches a's 10. d is
    // absent from the table and reads 0, like c. The first of each size survives.
    s.removeSameSize([&](const QString &p) { return sizes.value(p, 0); });
    EXPECT_EQ(s.paths, (QStringList{"a", "c"})); // b: upper half 10; d: missing counts as 0

    Playlist r;
    r.paths = {"x", "x", "x"};
    r.current = 1;
    int calls = 0;
    // Every entry equals the current one at index 1, so the draw returns 1 at once without calling
    // the random function.
    EXPECT_EQ(r.drawRandom([&] { ++calls; return 0.5; }, "x"), 1); // no endless search
    EXPECT_EQ(calls, 0);
    r.removeRows({0, 2});
    EXPECT_EQ(r.paths, QStringList{"x"});
}

TEST(Playlist, DroppedFiles)
{
    Playlist l;
    l.takeDropped({"/m/A.SWF", "/m/pic.jpg", "/m/a.swf", "/m/a.swf", "/other/a.swf"}, false, false);
    EXPECT_EQ(l.paths, QStringList{"/m/a.swf"}); // ".SWF" and pictures add nothing; one entry per name
    l.takeDropped({"/x/b.swf"}, true, false);      // not while drawing
    EXPECT_EQ(l.paths, QStringList{"/m/a.swf"});
    l.takeDropped({"/y/A.swf"}, false, true);      // case-sensitive duplicates keep it
    EXPECT_EQ(l.paths.size(), 2);
}

TEST(SavedLists, NamesPreviewAndListing)
{
    QTemporaryDir dir;
    ListFile::write(dir.filePath("b.OVlist"), {"1"});
    ListFile::write(dir.filePath("A.ovlist"), {"2", "3"});
    SavedLists lists(dir.path());
    // Files are listed sorted without regard to case, whatever the case of their .OVlist ending,
    // and load takes an index into that order.
    EXPECT_EQ(lists.files(), (QStringList{"A.ovlist", "b.OVlist"}));
    EXPECT_EQ(lists.load(0), (QStringList{"2", "3"}));
    // Name checks ignore case, so a clashes with A.ovlist. The unsaved-list title is reserved, and
    // an empty name is refused.
    EXPECT_EQ(checkListName("a", lists, true), ListNameCheck::Exists);
    EXPECT_EQ(checkListName(kUnsavedListTitle, lists, false), ListNameCheck::Reserved);
    EXPECT_EQ(checkListName("", lists, false), ListNameCheck::Empty);
    EXPECT_EQ(checkListName("new", lists, true), ListNameCheck::Ok);
    QStringList entries;
    for (int i = 1; i <= 10; ++i)
        entries << QStringLiteral("p%1").arg(i);
    const QStringList lines = listPreview(entries).split('\n');
    // The bracketed number is padded so the names line up: (1) is followed by two spaces, (10) by
    // one.
    EXPECT_EQ(lines[0], "(1)  p1");
    EXPECT_EQ(lines[9], "(10) p10");
    lists.remove("b");
    EXPECT_EQ(lists.files(), QStringList{"A.ovlist"});
}

TEST(Options, EmptyFileInitialStatesAndChoices)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("SETS.OVDATE");
    QFile(file).open(QIODevice::WriteOnly);
    Options o(file);
    int flashOpacityApplied = -1;
    o.onChange(Sets::FlashOpacity, [&](const QVariant &v) { flashOpacityApplied = v.toInt(); });
    o.loadAll();
    EXPECT_EQ(flashOpacityApplied, -1); // nothing stored, nothing run
    EXPECT_EQ(o.integer(Sets::FlashOpacity), 100);
    EXPECT_EQ(o.integer(Sets::SizingRule), 1);
    EXPECT_FALSE(o.ticked(Sets::Resume));
    EXPECT_EQ(o.text(Sets::HistoryLength), "20");

    // "2" and 2 both select the second sizing rule.
    for (const RecordValue &v : {RecordValue::text("2"), RecordValue::int16(2)}) {
        records::write(file, Sets::SizingRule, v);
        Options fresh(file);
        fresh.loadAll();
        EXPECT_EQ(fresh.integer(Sets::SizingRule), 2);
    }
    // A change writes its record at once and runs the action.
    o.set(Sets::FlashOpacity, 40);
    EXPECT_EQ(flashOpacityApplied, 40);
    EXPECT_EQ(records::read(file, Sets::FlashOpacity), RecordValue::int16(40));
    o.set(Sets::FlashOpacity, 5); // out of range: refused
    EXPECT_EQ(o.integer(Sets::FlashOpacity), 40);
}

TEST(Playback, SkipPauseRestartsOnlyAfterPlay)
{
    Rig r;
    // SkipPause restarts a movie that stopped itself on the next tracking tick, but only while
    // playback is meant to be playing. After pause, the tick leaves the movie stopped.
    r.options.set(Sets::SkipPause, 1);
    r.options.set(Sets::PlayButtonNoOpen, 1);
    r.movie.path = "/m.swf";
    r.pb.play();
    r.movie.isPlaying = false; // the movie stopped itself
    r.pb.trackingTick();
    EXPECT_TRUE(r.movie.isPlaying);
    r.pb.pause();
    r.pb.trackingTick();
    EXPECT_FALSE(r.movie.isPlaying);
}

TEST(Playback, LoopMarkers)
{
    Rig r;
    r.movie.path = "/m.swf";
    r.movie.isPlaying = true;
    r.pb.setRange(100);
    // The end marker before any start sets the start.
    r.pb.seek(10);
    r.pb.setLoopEnd();
    EXPECT_TRUE(r.pb.loopStartSet());
    EXPECT_FALSE(r.pb.loopEndSet());
    EXPECT_EQ(r.pb.loopA(), 10);
    r.pb.setPosition(30);
    r.pb.setLoopEnd();
    ASSERT_TRUE(r.pb.loopEndSet());
    EXPECT_EQ(r.pb.loopB(), 30);
    EXPECT_EQ(r.movie.frameNo, 10);
    // Before A: back to A on the next tick; reaching B: back to A.
    r.pb.setPosition(5);
    r.movie.isPlaying = false;
    // The check runs on the tick even with the movie stopped. Position 5 lies before A and
    // position 30 reaches B, and both send the movie to frame 10.
    r.pb.trackingTick();
    EXPECT_EQ(r.movie.frameNo, 10);
    r.movie.frameNo = 30;
    r.pb.setPosition(30);
    r.pb.trackingTick();
    EXPECT_EQ(r.movie.frameNo, 10);
    // Stop clears the loop.
    r.pb.stop();
    EXPECT_FALSE(r.pb.loopEndSet());
    EXPECT_EQ(r.pb.position(), 0);
}

TEST(Playback, StretchMagnifierAndHandles)
{
    Rig r;
    // Thirty steps of +5 and -5 are more than either scale can take, so both stop at their bounds
    // of 200 and 0. Each change is also written as property 2 or 3.
    for (int i = 0; i < 30; ++i)
        r.pb.stretch(5, -5);
    EXPECT_EQ(r.pb.hScale, 200); // bounded at 200 and 0
    EXPECT_EQ(r.pb.vScale, 0);
    EXPECT_TRUE(r.movie.calls.contains("prop 2 200"));
    EXPECT_TRUE(r.movie.calls.contains("prop 3 0"));

    // Knob at 300 of a 1095 track: k = 315 / 325; box 1080 x 1000 over a
    // movie of 9000 x 6000 twips: sx 8, sy 6. Corners come out ordered.
    const QRect z = magnifierRect(QPoint(600, 500), QPoint(300, 100), QSize(1080, 1000), QSize(9000, 6000), 300);
    EXPECT_EQ(z, QRect(QPoint(2326, 582), QPoint(4652, 2908)));
    // 990 / 315 × 60 is about 188.57 and is shown as 188%, so the fraction is dropped.
    EXPECT_EQ(magnifierRatioText(300), "188%"); // 990 / 315 x 60

    // Loop handles: the end handle is kept 220 right of the start marker.
    r.movie.path = "/m.swf";
    r.pb.setRange(100);
    r.pb.setPosition(10);
    r.pb.setLoopStart();
    r.pb.setPosition(50);
    r.pb.setLoopEnd();
    ASSERT_TRUE(r.pb.handlesShown());
    // Dragged to 10 right of the start marker, the end handle is pushed on release to at least 220
    // right of it.
    r.pb.dragEndHandle(r.pb.startMarkerLeft() + 10);
    r.pb.releaseEndHandle();
    EXPECT_GE(r.pb.endHandleLeft(), r.pb.startMarkerLeft() + 220);
    r.pb.dragStartHandle(1000); // never left of 1680
    EXPECT_EQ(r.pb.startHandleLeft(), 1680);
}

TEST(Playback, SeekingDisplaysAndZeroFrames)
{
    Rig r;
    r.movie.path = "http://site/movie.swf";
    r.pb.setRange(100);
    r.pb.seek(40);
    EXPECT_EQ(r.pb.position(), 0); // web movies snap back

    r.movie.path = "/m.swf";
    r.pb.seek(40);
    EXPECT_EQ(r.movie.frameNo, 40);
    EXPECT_FALSE(r.movie.isPlaying); // it was paused and stays so
    EXPECT_EQ(r.pb.timeText(), "40/100");
    EXPECT_EQ(r.pb.percentText(), "[40%]");
    r.options.set(Sets::TimeDisplay, "1");
    EXPECT_EQ(r.pb.timeText(), "00:00/00:00"); // no estimate yet
    r.movie.frameNo = 64;
    // The frame went from 40 to 64 in that second, an estimate of 24 frames a second. Frame 64 is
    // then 2.67 seconds, shown as 00:02, and the 100 frames are 4.17 seconds, shown as 00:04.
    r.pb.secondTick(); // 24 frames in a second
    EXPECT_EQ(r.pb.timeText(), "00:02/00:04");

    const int width = r.pb.playedWidth();
    // With zero frames, a seek leaves the played bar as it was, and the percentage gives empty
    // text.
    r.movie.totalFrames = 0;
    r.pb.setRange(0);
    r.pb.seek(10);
    EXPECT_EQ(r.pb.playedWidth(), width); // bars unchanged
    EXPECT_EQ(r.pb.percentText(), QString()); // the label keeps its text
}

TEST(Playback, EndMarkerStaysAtBAndStartIsKeptBeforeIt)
{
    Rig r;
    r.movie.path = "/m.swf";
    r.movie.isPlaying = true;
    r.pb.setRange(100);
    r.pb.seek(10);
    r.pb.setLoopStart();
    r.pb.seek(60);
    const int atB = r.pb.remainderLeft();
    r.pb.setLoopEnd();
    ASSERT_TRUE(r.pb.loopEndSet());
    // The end marker stays where B was set, not next to A.
    EXPECT_EQ(r.pb.remainderLeft(), atB);
    r.pb.trackingTick();
    EXPECT_EQ(r.pb.remainderLeft(), atB);
    // Dragged, it follows its handle.
    r.pb.dragEndHandle(atB + 300);
    // The end marker sits 135 left of its handle, so a handle at atB + 300 puts the marker at atB
    // + 165.
    EXPECT_EQ(r.pb.remainderLeft(), atB + 300 - 135);
    // A dragged past B is pushed back 100 left of the end marker on release.
    r.pb.dragStartHandle(r.pb.remainderLeft() + 500);
    r.pb.releaseStartHandle();
    EXPECT_EQ(r.pb.startHandleLeft(), r.pb.remainderLeft() - 100);
    EXPECT_LE(r.pb.loopA(), r.pb.loopB());
}

TEST(Playback, StopEndsFastPlay)
{
    Rig r;
    r.movie.path = "/m.swf";
    r.pb.setRange(100);
    r.pb.startFastPlay();
    ASSERT_TRUE(r.pb.modes.fastPlay);
    r.pb.stop();
    EXPECT_FALSE(r.pb.modes.fastPlay);
    EXPECT_FALSE(r.movie.isPlaying);
}

TEST(Playback, PlayOrders)
{
    Rig r;
    r.list.paths = {"/a.swf", "/b.swf", "/c.swf"};
    r.list.current = 2;
    r.pb.playOrder = PlayOrder::Sequential;
    r.pb.advanceByPlayOrder();
    EXPECT_EQ(r.movie.path, "/c.swf"); // the last entry starts again
    EXPECT_EQ(r.host.row, 2);

    r.list.paths = {"/c.swf", "/c.swf"};
    r.list.current = 0;
    r.pb.playOrder = PlayOrder::Random;
    // With both entries the same path, the random order still lands on /c.swf. With a different
    // second entry, the queued draws of 0.1, 0.2 and 0.9 end on /d.swf.
    r.pb.advanceByPlayOrder();
    EXPECT_EQ(r.movie.path, "/c.swf");

    r.list.paths = {"/c.swf", "/d.swf"};
    r.host.randoms = {0.1, 0.2, 0.9};
    r.pb.advanceByPlayOrder();
    EXPECT_EQ(r.movie.path, "/d.swf");
}

TEST(Playback, PlaySelectedChecksFilesButNotAddresses)
{
    Rig r;
    r.list.paths = {"/missing.swf", "http://site/x.swf"};
    r.host.row = 0;
    // FakeHost knows no files, so the local path counts as missing: it gives the not-found error
    // and nothing is loaded. The web address is loaded without a check, added to history, shown as
    // the file label and played.
    r.pb.playSelected();
    EXPECT_EQ(r.host.errors, QStringList{ListMessages::notFound("/missing.swf")});
    EXPECT_TRUE(r.movie.path.isEmpty());
    r.host.row = 1;
    r.pb.playSelected();
    EXPECT_EQ(r.movie.path, "http://site/x.swf");
    EXPECT_EQ(r.host.history, QStringList{"http://site/x.swf"});
    EXPECT_EQ(r.pb.fileLabel(), "http://site/x.swf");
    EXPECT_TRUE(r.movie.isPlaying);
}

TEST(ExitState, SavedAndReadBackAsTheOptionsAllow)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("DATA");
    QDir(dir.path()).mkpath("lists");
    QFile(dir.filePath("DATA/FirstRun.dat")).open(QIODevice::WriteOnly);
    ProgramFolder folder(dir.path());
    Options o(folder.path(u"\\DATA\\SETS.OVDATE"));
    ExitState s;
    s.skin = "Classic.skin";
    s.width = 9000;
    s.height = 6000;
    s.left = 150;
    s.top = 300;
    s.moviePath = "/movies/动画.swf";
    s.totalFrames = 120;
    s.playlist = {"/movies/动画.swf", "/b.swf"};
    s.position = 42;
    s.listTitle = "我的";
    saveState(folder, o, s);
    StartState back = readStartState(folder);
    EXPECT_EQ(back.skin, "Classic.skin");
    EXPECT_EQ(back.width, 9000);
    EXPECT_EQ(back.top, 300);
    EXPECT_EQ(back.moviePath, "/movies/动画.swf");
    // Giving a list title saves the playlist as the named list lists/我的.OVlist, and its index
    // among the saved lists, 0, is stored as a 32-bit record.
    EXPECT_TRUE(back.namedList);
    EXPECT_EQ(back.listIndex, 0);
    EXPECT_EQ(records::read(folder.path(u"\\DATA\\SAVE.OVDATE"), Save::ListIndex), RecordValue::int32(0));
    // The menus store the index in 16 bits; either form reads back.
    records::write(folder.path(u"\\DATA\\SAVE.OVDATE"), Save::ListIndex, RecordValue::int16(3));
    EXPECT_EQ(readStartState(folder).listIndex, 3);
    EXPECT_EQ(back.resumeFrame, 42);
    EXPECT_EQ(ListFile::read(dir.filePath("lists/我的.OVlist")), s.playlist);
    EXPECT_EQ(ListFile::read(dir.filePath("DATA/ENDSAVE.OVlist")), s.playlist);
    EXPECT_FALSE(QFile::exists(dir.filePath("DATA/FirstRun.dat")));

    // "Do not save settings": SAVE and ENDNUM stay, ENDSAVE is still written.
    o.set(Sets::NoSaveOnExit, 1);
    s.position = 7;
    s.moviePath = "/other.swf";
    s.playlist = {"/z.swf"};
    saveState(folder, o, s);
    back = readStartState(folder);
    EXPECT_EQ(back.resumeFrame, 42);
    EXPECT_EQ(back.moviePath, "/movies/动画.swf");
    EXPECT_EQ(ListFile::read(dir.filePath("DATA/ENDSAVE.OVlist")), QStringList{"/z.swf"});

    // The start movie: the logo unless resuming a movie that is no picture.
    o.set(Sets::NoSaveOnExit, 0);
    // Without Resume the start movie is the skin's logo. With Resume it is the saved movie, unless
    // that is a picture such as x.jpg, which falls back to the logo.
    EXPECT_TRUE(chooseStartMovie(folder, o, back, false).endsWith("skins/Classic.skins/logo.jpg"));
    o.set(Sets::Resume, 1);
    EXPECT_EQ(chooseStartMovie(folder, o, back, false), "/movies/动画.swf");
    back.moviePath = "/pics/x.jpg";
    EXPECT_TRUE(chooseStartMovie(folder, o, back, false).endsWith("logo.jpg"));

    // Restoring the factory settings.
    QFile::copy(folder.path(u"\\DATA\\SETS.OVDATE"), dir.filePath("DATA/BKSETS.OVDATE"));
    // The settings as they stand were copied as the backup before FlashOpacity becomes 33, so
    // restoring from that backup leaves some value other than 33.
    o.set(Sets::FlashOpacity, 33);
    ASSERT_TRUE(restoreDefaults(folder));
    EXPECT_NE(records::read(folder.path(u"\\DATA\\SETS.OVDATE"), Sets::FlashOpacity), RecordValue::int16(33));

    bool quoted = false;
    EXPECT_EQ(pathFromCommandLine("\"/a b/c.swf\"", &quoted), "/a b/c.swf");
    EXPECT_TRUE(quoted);
    EXPECT_EQ(pathFromCommandLine("/a b/c.swf", &quoted), "/a b/c.swf");
    EXPECT_FALSE(quoted);
}

TEST(FullScreenRules, PointerWatchWrapAndLocatorNumbers)
{
    using namespace FullScreenRules;
    // Movement counts once either axis reaches the sensitivity: 9 across and 9 down with
    // sensitivity 10 do not, 10 across does, and 30 down with sensitivity 30 does.
    EXPECT_FALSE(pointerMoved({100, 100}, {109, 91}, 10)); // under the sensitivity both ways
    EXPECT_TRUE(pointerMoved({100, 100}, {110, 100}, 10));
    EXPECT_TRUE(pointerMoved({100, 100}, {100, 70}, 30));
    const struct {
        int index, count, expected;
    } wraps[] = {{-1, 3, 2}, {3, 3, 0}, {1, 3, 1}, {0, 0, -1}};
    // Indices wrap round the list: -1 goes to the last entry, count goes to 0, and an empty list
    // gives -1.
    for (const auto &w : wraps)
        EXPECT_EQ(wrapIndex(w.index, w.count), w.expected) << w.index;
    EXPECT_EQ(entryQuality(true, "high"), "medium");
    EXPECT_EQ(entryQuality(false, "low"), "low");
    for (auto [text, n] : {std::pair{"42", 42}, {"abc", 0}, {"", 0}, {"-3", 0}, {" 7 ", 7}})
        EXPECT_EQ(FrameLocatorRules::number(QString::fromUtf8(text)), n) << text;
}
