// The built programs end to end: swfwrap writes a projector with its embedded
// stub, and the projector plays the movie found at its own end.
#include "testfolder.h"
#include "swfwriter.h"
#include "tools/projector/trailer.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;
using orv::test::readFile;
using orv::test::writeFile;
using namespace orv::test::fixture;
using orv::test::SwfWriter;

namespace {

// Three frames with a red square; the projector should open on frame 1.
QByteArray fixtureMovie()
{
    // Version 6, 160 by 120, 12 fps and 3 frames; the frame count is what the projector's "frame 1
    // of 3" report checks.
    SwfWriter w(6, 160, 120, 12, 3);
    w.background(255, 255, 255);
    // Tag 32 is DefineShape3 and tag 26 PlaceObject2; the square is defined and placed before the
    // first ShowFrame.
    w.tag(32, rectShape(1, 1000, 800, 400, 400, solidFill(0xFF0000FF)));
    w.tag(26, placeObject2(1, 1));
    w.showFrame().showFrame().showFrame();
    // The movie is returned compressed, so the wrap-and-peel round trip carries CWS bytes.
    return w.cws();
}

struct Result {
    int code = -1;
    QString out, err;
};

Result run(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the GUI programs run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    Result r;
    // After 60 seconds the child is killed and the result keeps code -1.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash also reports -1, which keeps it apart from any normal exit code.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

TEST(SwfwrapProgram, WritesAProjectorThatPlaysItsMovie)
{
    QTemporaryDir dir;
    const QByteArray movie = fixtureMovie();
    const QString in = writeFile(dir.filePath("clip.swf"), movie);
    const Result wrap = run(QStringLiteral(SWFWRAP_BIN), {"exe", in, "-o", dir.path()});
    ASSERT_EQ(wrap.code, 0) << wrap.err.toStdString();
    EXPECT_TRUE(wrap.out.startsWith("done: ")) << wrap.out.toStdString();

    const QString exe = dir.filePath("clip.exe");
    const QByteArray p = readFile(exe);
    const QByteArray stub = readFile(QStringLiteral(STUB_FILE));
    ASSERT_FALSE(stub.isEmpty());
    // The projector is exactly the stub, the movie and the trailer, with no other bytes.
    EXPECT_EQ(p, stub + movie + projector::trailer(uint32_t(movie.size())));
    EXPECT_TRUE(QFileInfo(exe).isExecutable());

    // --self-test makes the projector load the movie behind itself and print its position on
    // stdout.
    const Result play = run(exe, {"--self-test"});
    EXPECT_EQ(play.code, 0) << play.err.toStdString();
    EXPECT_TRUE(play.out.contains(QStringLiteral("frame 1 of 3"))) << play.out.toStdString();

    // And back again.
    QTemporaryDir back;
    const Result peel = run(QStringLiteral(SWFWRAP_BIN), {"swf", exe, "-o", back.path()});
    EXPECT_EQ(peel.code, 0) << peel.out.toStdString();
    // Unwrapping gives back the identical compressed bytes.
    EXPECT_EQ(readFile(back.filePath("clip.swf")), movie);
}

TEST(SwfwrapProgram, StubWithoutMovieAndFailedFiles)
{
    // The bare stub finds no trailer.
    QTemporaryDir dir;
    const QString bare = dir.filePath("bare.exe");
    ASSERT_TRUE(QFile::copy(QStringLiteral(STUB_FILE), bare));
    // A stub with nothing appended exits with 1.
    EXPECT_EQ(run(bare, {"--self-test"}).code, 1);
    // The unpacked player reads its own file the same way.
    EXPECT_EQ(run(QStringLiteral(PLAYER_BIN), {"--self-test"}).code, 1);

    const QString ok = writeFile(dir.filePath("ok.swf"), fixtureMovie());
    // One good and one missing input: each file is reported on its own line, and any failure makes
    // the exit code 1.
    const Result r = run(QStringLiteral(SWFWRAP_BIN), {"exe", ok, dir.filePath("missing.swf"), "-o", dir.path()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("done: ") + ok));
    EXPECT_TRUE(r.out.contains(QStringLiteral("failed: ") + dir.filePath("missing.swf")));
    // A nonexistent output folder fails the run.
    EXPECT_EQ(run(QStringLiteral(SWFWRAP_BIN), {"exe", ok, "-o", dir.filePath("nowhere")}).code, 1);
}
