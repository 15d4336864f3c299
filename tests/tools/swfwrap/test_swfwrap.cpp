/*
 * Tests swfwrap, which wraps a .swf into a projector (stub, movie, trailer) and unwraps it again.
 * The tests work at three levels: the swfToExe and exeToSwf functions, the Session holding the
 * picked files, folders and ticks, and the cForm window with its QSettings and preview player.
 * fakeStub gives a fixed 1000-byte prefix, so projectorOf can build an expected projector for
 * byte-for-byte comparison. After each convert, Session records each item's outcome in its tick.
 * The window writes its folders to settings only when it closes.
 */
#include "testfolder.h"
#include "swfwriter.h"
#include "flash/flashplayer.h"
#include "tools/projector/trailer.h"
#include "tools/swfwrap/mainwindow.h"
#include "tools/swfwrap/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace orv;
using orv::test::readFile;
using orv::test::writeFile;
using namespace orv::swfwrap;
using orv::test::SwfWriter;

namespace {

QByteArray fakeStub()
{
    QByteArray s("\x7F" "ELF fake player ");
    // Pads to exactly 1000 bytes using the low byte of size * 7, so every call returns identical
    // bytes.
    while (s.size() < 1000)
        s += char(s.size() * 7);
    return s;
}

QByteArray movie(bool compressed = false)
{
    SwfWriter w(6, 120, 80, 12, 2);
    w.background(10, 20, 30);
    w.showFrame().showFrame();
    // Two frames and a background tag, given either as FWS or as CWS.
    return compressed ? w.cws() : w.fws();
}

QByteArray projectorOf(const QByteArray &m)
{
    // The expected projector layout that swfToExe's output is compared against.
    return fakeStub() + m + projector::trailer(uint32_t(m.size()));
}

std::unique_ptr<QSettings> iniSettings(const QTemporaryDir &dir)
{
    // An ini file inside the temporary folder keeps each test's settings apart from the user's.
    return std::make_unique<QSettings>(dir.filePath("swfwrap.ini"), QSettings::IniFormat);
}

// A window whose failure message is counted instead of shown.
class CountingForm : public cForm {
public:
    using cForm::cForm;
    int failures = 0;

protected:
    // Counting instead of showing lets a test assert exactly one report per convert.
    void showFailure() override { ++failures; }
};

} // namespace

TEST(SwfwrapConvert, ProjectorIsStubMovieTrailerAndConvertsBack)
{
    struct Case {
        const char *name;
        QByteArray movie;
    } cases[] = {{"plain", movie(false)}, {"compressed", movie(true)}, {"empty", QByteArray()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir src, exe, back;
        // The extra dot in clip.v2 checks that only the last extension is replaced.
        const QString in = writeFile(src.filePath(QStringLiteral("clip.v2.swf")), c.movie);
        ASSERT_TRUE(swfToExe(fakeStub(), in, exe.path()));
        const QString out = exe.filePath(QStringLiteral("clip.v2.exe"));
        const QByteArray p = readFile(out);
        const qsizetype n = c.movie.size();
        // The trailer is 8 bytes: a fixed 4-byte marker, then the movie length.
        ASSERT_EQ(p.size(), fakeStub().size() + n + 8);
        EXPECT_TRUE(p.startsWith(fakeStub()));
        EXPECT_EQ(p.mid(fakeStub().size(), n), c.movie);
        const QByteArray tail = p.right(8);
        EXPECT_EQ(tail.left(4), QByteArray("\x56\x34\x12\xFA", 4));
        // The length is stored little-endian in four bytes. These movies are under 65536 bytes, so
        // the top two bytes are zero.
        EXPECT_EQ(tail.right(4), QByteArray(1, char(n & 0xFF)) + char((n >> 8) & 0xFF) + QByteArray(2, '\0'));
        // The projector gets the owner's execute permission.
        EXPECT_TRUE(QFileInfo(out).permissions() & QFile::ExeOwner);

        ASSERT_TRUE(exeToSwf(out, back.path()));
        EXPECT_EQ(readFile(back.filePath(QStringLiteral("clip.v2.swf"))), c.movie);
    }
}

TEST(SwfwrapConvert, TrailerCases)
{
    const QByteArray m = movie();
    struct Case {
        const char *name;
        QByteArray file;
        bool ok;
        bool targetWritten;
        QByteArray target;
    } cases[] = {
        {"no trailer: empty target, counted as done", m, true, true, QByteArray()},
        {"shorter than a trailer", QByteArray("\x56\x34"), true, true, QByteArray()},
        {"length beyond the file", QByteArray("abc") + projector::trailer(4), false, false, QByteArray()},
        {"movie fills the file", m + projector::trailer(uint32_t(m.size())), true, true, m},
        {"zero length", QByteArray("stub") + projector::trailer(0), true, true, QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir src, dst;
        const QString in = writeFile(src.filePath(QStringLiteral("p.exe")), c.file);
        EXPECT_EQ(exeToSwf(in, dst.path()), c.ok);
        const QString out = dst.filePath(QStringLiteral("p.swf"));
        EXPECT_EQ(QFileInfo::exists(out), c.targetWritten);
        if (c.targetWritten) {
            EXPECT_EQ(readFile(out), c.target);
        }
    }
}

TEST(SwfwrapSession, ExactExtensionDecidesCaptionPreviewAndDirection)
{
    struct Case {
        const char *ext;
        QString caption;
        bool previews;
        // The caption reads kToSwf only for exactly .exe, a preview happens only for exactly .swf,
        // and only exactly .swf is wrapped. The other extensions are unwrapped through the
        // trailer.
        bool toExe;
    } cases[] = {
        {".swf", msg::kToExe, true, true},
        {".exe", msg::kToSwf, false, false},
        {".SWF", msg::kToExe, false, false},
        {".Exe", msg::kToExe, false, false},
    };
    const QByteArray m = movie();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ext);
        QTemporaryDir src, dst;
        const QString in = writeFile(src.filePath(QStringLiteral("game") + c.ext), projectorOf(m));
        Session s(src.path(), fakeStub());
        s.pick({in});
        EXPECT_EQ(s.button1Caption(), c.caption);
        EXPECT_EQ(s.previewsMovies(), c.previews);
        s.setTargetFolder(dst.path());
        EXPECT_EQ(s.convert(), 0);
        if (c.toExe) {
            // A .swf input that is itself a projector is wrapped whole: the stub, the entire
            // input, then a trailer for its size.
            EXPECT_EQ(readFile(dst.filePath(QStringLiteral("game.exe"))), fakeStub() + projectorOf(m) + projector::trailer(uint32_t(projectorOf(m).size())));
            EXPECT_FALSE(QFileInfo::exists(dst.filePath(QStringLiteral("game.swf"))));
        } else {
            EXPECT_EQ(readFile(dst.filePath(QStringLiteral("game.swf"))), m);
        }
    }
}

TEST(SwfwrapSession, PickSetsFoldersAndTicks)
{
    QTemporaryDir src;
    const QString a = writeFile(src.filePath("a.swf"), movie());
    const QString b = writeFile(src.filePath("b.swf"), movie());
    Session s(QStringLiteral("/opt/orvane/tools"), fakeStub());
    // The starting folder is stored with a trailing slash.
    EXPECT_EQ(s.sourceFolder(), QStringLiteral("/opt/orvane/tools/"));
    s.pick({b, a});
    EXPECT_EQ(s.sourceFolder(), src.path() + '/');
    EXPECT_EQ(s.sourceExtension(), QStringLiteral(".swf"));
    EXPECT_EQ(s.targetFolder(), src.path()); // an empty target takes the source folder
    ASSERT_EQ(s.items().size(), 2u);
    // Items keep the order they were picked in, not name order.
    EXPECT_EQ(s.items()[0].name, QStringLiteral("b.swf"));
    EXPECT_TRUE(s.items()[0].ticked && s.items()[1].ticked);

    // A later pick keeps a chosen target folder.
    s.setTargetFolder(QStringLiteral("/elsewhere"));
    s.pick({a});
    EXPECT_EQ(s.targetFolder(), QStringLiteral("/elsewhere"));
    // A new pick replaces the list instead of adding to it.
    EXPECT_EQ(s.items().size(), 1u);
}

TEST(SwfwrapSession, SameFolderFailuresKeepTheirTickAndTheirFile)
{
    QTemporaryDir dir;
    const QByteArray m = movie();
    // EXE-to-SWF on a .swf into its own folder: the target is the open source.
    const QString a = writeFile(dir.filePath("a.exe"), projectorOf(m));
    const QString b = writeFile(dir.filePath("b.swf"), m);
    Session s(dir.path(), fakeStub());
    // Both files are unwrapped here, so b.swf would become its own target and fails.
    s.pick({a, b});
    // convert returns the failure count. A success is unticked, and a failure stays ticked for the
    // next press.
    EXPECT_EQ(s.convert(), 1);
    EXPECT_EQ(readFile(dir.filePath("a.swf")), m);
    EXPECT_EQ(readFile(b), m);
    EXPECT_FALSE(s.items()[0].ticked);
    EXPECT_TRUE(s.items()[1].ticked);
    // After convert the target folder carries a trailing slash.
    EXPECT_EQ(s.targetFolder(), dir.path() + '/');
    // Pressing again tries only what failed.
    QFile::remove(dir.filePath("a.swf"));
    EXPECT_EQ(s.convert(), 1);
    // The unticked a.exe is not converted again, so a.swf stays gone.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("a.swf")));

    // SWF-to-EXE on an .exe into its own folder would overwrite its source.
    const QString c = writeFile(dir.filePath("c.swf"), m);
    const QString d = writeFile(dir.filePath("d.exe"), projectorOf(m));
    s.pick({c, d});
    EXPECT_EQ(s.convert(), 1);
    EXPECT_EQ(readFile(d), projectorOf(m));
    // c.swf is still wrapped, and its projector is written next to it.
    EXPECT_EQ(readFile(dir.filePath("c.exe")).size(), fakeStub().size() + m.size() + 8);
}

TEST(SwfwrapSession, NoTargetFolderDoesNothingAndNoStubFails)
{
    QTemporaryDir dir, out;
    const QString a = writeFile(dir.filePath("a.swf"), movie());
    Session s(dir.path(), fakeStub());
    s.pick({a});
    for (const QString &target : {QString(), dir.filePath("missing")}) {
        s.setTargetFolder(target);
        // -1 means conversion didn't start. An empty or missing target folder causes it, and the
        // folder text is left exactly as set.
        EXPECT_EQ(s.convert(), -1);
        EXPECT_EQ(s.targetFolder(), target);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("a.exe")));

    // Without a stub every ticked file fails, the missing gone.swf included, and nothing is
    // written.
    Session noStub(dir.path());
    noStub.pick({a, dir.filePath("gone.swf")});
    noStub.setTargetFolder(out.path());
    EXPECT_EQ(noStub.convert(), 2);
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

TEST(SwfwrapSettings, StoredOnlyWhenTheTargetFolderExists)
{
    QTemporaryDir cfg, src, dst;
    const QString a = writeFile(src.filePath("a.swf"), movie());
    {
        CountingForm w(iniSettings(cfg));
        w.pickFiles({a});
        // Edit1 shows the target folder, which the pick set to the source folder without a slash.
        EXPECT_EQ(w.Edit1()->text(), src.path());
        w.close();
    }
    {
        QSettings s(cfg.filePath("swfwrap.ini"), QSettings::IniFormat);
        // dir1 holds the source folder with its slash and dir2 the target as shown.
        EXPECT_EQ(s.value("dir1").toString(), src.path() + '/');
        EXPECT_EQ(s.value("dir2").toString(), src.path());
        s.setValue("dir2", dst.path());
    }
    {
        // Read back at creation: folders and the open dialog's start.
        CountingForm w(iniSettings(cfg));
        EXPECT_EQ(w.session().sourceFolder(), src.path() + '/');
        // The open dialog also starts at the stored source folder.
        EXPECT_EQ(w.session().openFolder(), src.path() + '/');
        EXPECT_EQ(w.Edit1()->text(), dst.path());
        // The target vanishes before closing: nothing is written.
        dst.remove();
        w.pickFiles({a});
        // At close dir2 is written only if its folder exists, so the earlier stored value
        // survives.
        w.close();
    }
    {
        QSettings s(cfg.filePath("swfwrap.ini"), QSettings::IniFormat);
        EXPECT_EQ(s.value("dir2").toString(), dst.path());
        // A stored source folder that is gone is ignored altogether.
        s.setValue("dir1", dst.path());
    }
    CountingForm w(iniSettings(cfg));
    EXPECT_EQ(w.Edit1()->text(), QString());
    // Both stored folders are missing now, so the window starts with an empty target field and no
    // open-dialog folder.
    EXPECT_EQ(w.session().openFolder(), QString());
}

TEST(SwfwrapWindow, PickFillsListAndPreviewFollowsExtension)
{
    QTemporaryDir cfg, src;
    const QString lower = writeFile(src.filePath("a.swf"), movie());
    const QString upper = writeFile(src.filePath("B.SWF"), movie());
    CountingForm w(iniSettings(cfg));
    // Before any pick the button is disabled and shows the generic caption.
    EXPECT_FALSE(w.Button1()->isEnabled());
    EXPECT_EQ(w.Button1()->text(), msg::kConvert);

    w.pickFiles({lower, upper});
    EXPECT_TRUE(w.Button1()->isEnabled());
    EXPECT_EQ(w.Button1()->text(), msg::kToExe);
    ASSERT_EQ(w.ListBox1()->count(), 2);
    EXPECT_EQ(w.ListBox1()->currentRow(), 0);
    EXPECT_EQ(w.ListBox1()->item(1)->checkState(), Qt::Checked);
    // The first row is selected and previewed in flash1, which reports the movie's frames.
    EXPECT_EQ(w.flash1()->Movie(), lower);
    EXPECT_GT(w.flash1()->TotalFrames(), 0);

    // Capitals: treated as a projector, nothing previewed.
    w.flash1()->setMovie(QString());
    w.pickFiles({upper});
    EXPECT_EQ(w.Button1()->text(), msg::kToExe);
    EXPECT_EQ(w.flash1()->Movie(), QString());
    EXPECT_EQ(w.flash1()->TotalFrames(), 0);
}

TEST(SwfwrapWindow, FailuresAreReportedOnceAndKeepTheirTicks)
{
    QTemporaryDir cfg, src, dst;
    const QString a = writeFile(src.filePath("a.swf"), movie());
    const QString b = writeFile(src.filePath("b.swf"), movie());
    CountingForm w(iniSettings(cfg)); // the test program carries no stub
    w.pickFiles({a, b});
    // Only the first item stays ticked. With no stub it fails, keeps its tick, and a single
    // failure report covers the run.
    w.ListBox1()->item(1)->setCheckState(Qt::Unchecked);
    w.Edit1()->setText(dst.path());
    w.Button1()->click();
    EXPECT_EQ(w.failures, 1);
    EXPECT_EQ(w.Edit1()->text(), dst.path() + '/');
    EXPECT_EQ(w.ListBox1()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(w.ListBox1()->item(1)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(QDir(dst.path()).isEmpty());
}

TEST(SwfwrapWindow, RightButtonPressesNeverArrive)
{
    struct Recorder : QWidget {
        QList<Qt::MouseButton> presses;
        void mousePressEvent(QMouseEvent *e) override { presses << e->button(); }
    };
    QTemporaryDir cfg;
    // Recorder is not part of the window, yet its right press is not delivered while its left
    // press is.
    CountingForm w(iniSettings(cfg));
    Recorder r;
    r.resize(50, 50);
    r.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&r));
    QTest::mousePress(&r, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&r, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mousePress(&r, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&r, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(r.presses, QList<Qt::MouseButton>{Qt::LeftButton});
}

TEST(SwfwrapWindow, EscapeExitsAndStoresSettings)
{
    QTemporaryDir cfg, src;
    const QString a = writeFile(src.filePath("a.swf"), movie());
    CountingForm w(iniSettings(cfg));
    w.pickFiles({a});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Escape hides the window and stores dir2, as closing it does.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    QSettings s(cfg.filePath("swfwrap.ini"), QSettings::IniFormat);
    EXPECT_EQ(s.value("dir2").toString(), src.path());
}
