// The player end to end: start it on a movie, let it play, end it the way
// a session logout does, and read what it left behind; then start it again.
#include "player/core/listfile.h"
#include "player/core/records.h"
#include "swfwriter.h"
#include "testfolder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::test::fixture;

namespace {

QString writeFixture(const QString &path)
{
    test::SwfWriter w(6, 100, 80, 12, 3);
    w.tag(32, rectShape(1, 0, 0, 400, 400, solidFill(0x3366CCFF)));
    w.tag(26, placeObject2(1, 1));
    w.showFrame();
    w.tag(12, actStop() + actEnd());
    w.showFrame();
    w.showFrame();
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(w.fws());
    return path;
}

void runFor(const QString &program, const QStringList &args, int ms)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(program, args);
    ASSERT_TRUE(p.waitForStarted(10000));
    QThread::msleep(ms);
    p.terminate(); // SIGTERM: saved like the exit command
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().toStdString();
}

} // namespace

TEST(PlayerApp, SavesStateAtExitAndResumes)
{
    test::ProgramFolderCopy copy;
    ASSERT_TRUE(copy.isValid());
    QFile::remove(copy.file("DATA/FirstRun.dat"));
    QTemporaryDir movies;
    const QString movie = writeFixture(movies.filePath("片段.swf"));

    runFor(copy.file("orvane"), {movie}, 2500);

    const QString save = copy.file("DATA/SAVE.OVDATE");
    EXPECT_EQ(records::read(save, Save::Skin).text(), "Classic.skin");
    EXPECT_EQ(records::read(save, Save::Width).type(), RecordValue::Type::Single);
    EXPECT_GE(*records::read(save, Save::Width).number(), 7300);
    EXPECT_GE(*records::read(save, Save::Height).number(), 4000);
    EXPECT_EQ(records::read(save, Save::Quality), RecordValue::int16(3));
    EXPECT_EQ(records::read(save, Save::OptionPanelHeight), RecordValue::int16(2000));
    EXPECT_EQ(records::read(save, Save::MoviePath).text(), movie);
    EXPECT_EQ(records::read(save, Save::ScaleMode), RecordValue::int16(1));
    EXPECT_EQ(records::read(save, Save::TotalFrames), RecordValue::int32(3));
    EXPECT_EQ(records::read(save, Save::FunctionPage), RecordValue::int16(0));
    EXPECT_EQ(records::read(save, Save::Left).type(), RecordValue::Type::Single);
    EXPECT_FALSE(records::read(save, Save::Top, RecordEncoding::PlainInt).type() == RecordValue::Type::Damaged);
    EXPECT_EQ(records::read(save, Save::NamedList), RecordValue::int16(0));
    EXPECT_EQ(records::read(save, Save::FilterColour), RecordValue::int32(0));
    EXPECT_EQ(records::read(save, Save::ListIndex), RecordValue::int32(-1));
    EXPECT_TRUE(records::read(save, Save::Unused).isEmpty());
    EXPECT_EQ(records::read(save, Save::ZoomKnob).type(), RecordValue::Type::Single);
    EXPECT_EQ(records::read(save, Save::PanelHidden), RecordValue::text("0"));
    const auto frame = records::read(copy.file("DATA/ENDNUM.OVDATE"), EndNum::Frame);
    EXPECT_EQ(frame.type(), RecordValue::Type::Int32);
    EXPECT_LE(*frame.integer(), 1);
    QFile endsave(copy.file("DATA/ENDSAVE.OVlist"));
    ASSERT_TRUE(endsave.open(QIODevice::ReadOnly));
    EXPECT_EQ(endsave.readAll(), ListFile::encode({movie}));

    // Again without a file, resuming: the same movie and list come back.
    records::write(copy.file("DATA/SETS.OVDATE"), Sets::Resume, RecordValue::int16(1));
    runFor(copy.file("orvane"), {}, 2500);
    EXPECT_EQ(records::read(save, Save::MoviePath).text(), movie);
    EXPECT_EQ(ListFile::read(copy.file("DATA/ENDSAVE.OVlist")), QStringList{movie});

    // Without resuming the skin's picture is the start movie.
    records::write(copy.file("DATA/SETS.OVDATE"), Sets::Resume, RecordValue::int16(0));
    runFor(copy.file("orvane"), {}, 2000);
    EXPECT_TRUE(records::read(save, Save::MoviePath).text().endsWith("skins/Classic.skins/logo.jpg"));
    EXPECT_EQ(ListFile::read(copy.file("DATA/ENDSAVE.OVlist")), QStringList{movie});
}

TEST(PlayerApp, SecondInstanceRefusedWhenAsked)
{
    test::ProgramFolderCopy copy;
    ASSERT_TRUE(copy.isValid());
    QFile::remove(copy.file("DATA/FirstRun.dat"));
    records::write(copy.file("DATA/SETS.OVDATE"), Sets::SingleInstance, RecordValue::int16(1));
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    first.setProcessEnvironment(env);
    first.start(copy.file("orvane"));
    ASSERT_TRUE(first.waitForStarted());
    QThread::msleep(1500);
    // The second shows its message (a modal box, offscreen) and does not
    // open a window; it is still waiting on the box, so end it.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(copy.file("orvane"), {"/nonexistent.swf"});
    ASSERT_TRUE(second.waitForStarted());
    QThread::msleep(1500);
    second.kill();
    second.waitForFinished();
    first.terminate();
    first.waitForFinished(15000);
    // Only the first saved state: the second never loaded the given file.
    EXPECT_NE(records::read(copy.file("DATA/SAVE.OVDATE"), Save::MoviePath).text(), "/nonexistent.swf");
}
