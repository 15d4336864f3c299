/*
 * Tests swfpick, which describes a Flash movie, turns CWS into FWS and pulls out sounds and
 * images. It is driven both through a Session with a scripted FakeUi and through the built
 * SWFPICK_BIN program. Session remembers the signature of the last import, and mayDecompress
 * consults it, so the order of import, check and cZip matters. movieWithSound builds a version-8
 * movie with one DefineSound of id 1 and one JPEG of id 2; those ids appear in the extracted file
 * names.
 */
#include "testfolder.h"
#include "swfwriter.h"
#include "tools/swfpick/cli.h"
#include "tools/swfpick/session.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;
using orv::test::readFile;
using orv::test::writeFile;
using orv::test::SwfWriter;

namespace {
struct FakeUi : swfpick::Ui {
    QStringList messages;
    QStringList folders; // answers of the folder chooser, in order
    void showMessage(const QString &t) override { messages << t; }
    // Each call consumes the next scripted answer. Once the list is used up, the empty result acts
    // as a cancelled chooser.
    QString chooseFolder() override { return folders.isEmpty() ? QString() : folders.takeFirst(); }
};

SwfWriter movieWithSound()
{
    SwfWriter w(8);
    // Sound id 1 becomes the SOUND1 in the WAV names that the extraction tests expect.
    w.tag(14, SwfWriter::defineSound(1, (3 << 4) | 2, 2, "abcd"));
    // The tag 21 body is the character id 2 as 16 bits followed by the JPEG; that id shows up in
    // the extracted image name.
    w.tag(21, SwfWriter::u16(2) + test::makeJpeg(4, 4));
    return w;
}
} // namespace

TEST(SwfpickSession, RememberedSignatureDecidesDecompress)
{
    QTemporaryDir tmp;
    const QString cws = writeFile(tmp.filePath("movie.swf"), movieWithSound().cws());
    const QString text = writeFile(tmp.filePath("notes.txt"), "hello");
    swfpick::Session s;
    FakeUi ui;

    // Compressed movie, then a rejected text file: Decompress now refuses.
    ASSERT_TRUE(s.importFile(cws, ui));
    // The rejected import shows kNotFlash and keeps the earlier loaded path, yet it replaces the
    // remembered signature, so Decompress is then refused with kNotCompressed.
    EXPECT_FALSE(s.importFile(text, ui));
    EXPECT_EQ(ui.messages, QStringList{swfpick::msg::kNotFlash});
    EXPECT_EQ(s.loadedPath(), cws);
    EXPECT_FALSE(s.mayDecompress(ui));
    EXPECT_EQ(ui.messages.last(), swfpick::msg::kNotCompressed);

    // Import again; one Decompress works, a second is refused.
    ASSERT_TRUE(s.importFile(cws, ui));
    ASSERT_TRUE(s.mayDecompress(ui));
    // cZip writes the FWS form of the loaded file to the given path.
    ASSERT_TRUE(s.cZip(s.loadedPath(), tmp.filePath("out.swf"), ui));
    EXPECT_EQ(readFile(tmp.filePath("out.swf")), movieWithSound().fws());
    // After one decompression the remembered signature no longer counts as compressed.
    EXPECT_FALSE(s.mayDecompress(ui));
}

TEST(SwfpickSession, ExtractionUnpacksLoadedFileAndReusesFolder)
{
    QTemporaryDir tmp;
    QDir(tmp.path()).mkdir("out");
    const QString path = writeFile(tmp.filePath("a.b.swf"), movieWithSound().cws());
    swfpick::Session s;
    FakeUi ui;
    ASSERT_TRUE(s.importFile(path, ui));
    // The chooser's first answer becomes the output folder, which is stored with a trailing slash.
    ui.folders << tmp.filePath("out");
    ASSERT_TRUE(s.extractSounds(ui));
    EXPECT_EQ(s.outputFolder(), tmp.filePath("out") + "/");
    // Output names use the movie name up to its first dot, so a.b.swf gives a_ followed by SOUND
    // and the sound id.
    EXPECT_TRUE(QFile::exists(tmp.filePath("out/a_SOUND1.WAV")));
    // The loaded file is now uncompressed on disk.
    EXPECT_EQ(readFile(path), movieWithSound().fws());
    // Because the loaded file is now FWS on disk, Decompress is refused too.
    EXPECT_FALSE(s.mayDecompress(ui));

    // A cancelled chooser reuses the earlier folder.
    ASSERT_TRUE(s.extractImages(ui));
    EXPECT_TRUE(QFile::exists(tmp.filePath("out/a_图像2.JPG")));
    // The refused Decompress is the only message; the two extractions that succeeded showed
    // nothing.
    EXPECT_EQ(ui.messages, QStringList{swfpick::msg::kNotCompressed});
}

TEST(SwfpickSession, RefusalsInTheWindowsWords)
{
    QTemporaryDir tmp;
    swfpick::Session s;
    FakeUi ui;
    // Old compressed version, damaged stream: nothing written, message shown.
    const QString old = writeFile(tmp.filePath("old.swf"), SwfWriter(4).cws());
    EXPECT_FALSE(s.cZip(old, tmp.filePath("o.swf"), ui));
    EXPECT_EQ(ui.messages.last(), swfpick::msg::kOldVersion);
    const QByteArray cws = movieWithSound().cws();
    // Dropping 20 bytes breaks the deflate stream, which cZip reports as kDamaged while writing no
    // output.
    const QString cut = writeFile(tmp.filePath("cut.swf"), cws.left(cws.size() - 20));
    EXPECT_FALSE(s.cZip(cut, tmp.filePath("o.swf"), ui));
    EXPECT_EQ(ui.messages.last(), swfpick::msg::kDamaged);
    EXPECT_FALSE(QFile::exists(tmp.filePath("o.swf")));
    // In place: the damaged source survives untouched.
    EXPECT_FALSE(s.cZip(cut, cut, ui));
    EXPECT_EQ(readFile(cut), cws.left(cws.size() - 20));

    // A file that stopped being a movie after import.
    ASSERT_TRUE(s.importFile(writeFile(tmp.filePath("m.swf"), movieWithSound().fws()), ui));
    // The file is overwritten after import, so extraction rereads it from disk and finds no movie.
    writeFile(tmp.filePath("m.swf"), "garbage");
    ui.messages.clear();
    EXPECT_FALSE(s.extractImages(ui));
    EXPECT_FALSE(s.extractSounds(ui));
    // Each extractor reports the failure with its own message.
    EXPECT_EQ(ui.messages, (QStringList{swfpick::msg::kImagesNotSwf, swfpick::msg::kSoundsNotSwf}));
}

TEST(SwfpickCli, CommandsMatchTheWindowAndLeaveInputAlone)
{
    QTemporaryDir tmp;
    const QByteArray cws = movieWithSound().cws();
    const QString in = writeFile(tmp.filePath("x.y.swf"), cws);
    // Runs the built program with a 30-second limit and returns its exit code, capturing whichever
    // streams were asked for.
    auto run = [](const QStringList &args, QString *outText = nullptr, QString *errText = nullptr) {
        QProcess p;
        p.start(QStringLiteral(SWFPICK_BIN), args);
        p.waitForFinished(30000);
        if (outText)
            *outText = QString::fromUtf8(p.readAllStandardOutput());
        if (errText)
            *errText = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString out, err;
    EXPECT_EQ(run({"info", in}, &out), 0);
    // info prints key=value lines, including a count for each tag code.
    EXPECT_TRUE(out.contains("signature=CWS\nversion=8\n"));
    EXPECT_TRUE(out.contains("width=200\nheight=150\n"));
    EXPECT_TRUE(out.contains("tag 14=1\n"));
    EXPECT_EQ(run({"images", in, tmp.filePath("img")}), 0);
    EXPECT_EQ(run({"sounds", in, tmp.filePath("snd")}), 0);
    // The command line names outputs as the window does: the name before the first dot, an
    // underscore, then the resource label.
    EXPECT_TRUE(QFile::exists(tmp.filePath("img/x_图像2.JPG")));
    EXPECT_TRUE(QFile::exists(tmp.filePath("snd/x_SOUND1.WAV")));
    EXPECT_EQ(run({"decompress", in, tmp.filePath("u.swf")}), 0);
    EXPECT_EQ(readFile(tmp.filePath("u.swf")), movieWithSound().fws());
    // Unlike Session extraction, which rewrites the loaded file, the command line leaves its input
    // unchanged.
    EXPECT_EQ(readFile(in), cws);

    EXPECT_EQ(run({"decompress", tmp.filePath("u.swf"), tmp.filePath("v.swf")}, nullptr, &err), 1);
    EXPECT_TRUE(err.contains(swfpick::msg::kNotCompressed.trimmed()));
    EXPECT_EQ(run({"images", writeFile(tmp.filePath("t.txt"), "text"), tmp.path()}, nullptr, &err), 1);
    EXPECT_TRUE(err.contains(swfpick::msg::kImagesNotSwf));
    EXPECT_EQ(run({"--help"}, &out), 0);
    EXPECT_TRUE(out.contains("usage"));
    EXPECT_EQ(run({"bogus"}), 1);
}
