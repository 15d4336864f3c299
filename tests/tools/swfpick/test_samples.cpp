// Every sample movie: describe it, pull out its resources, and check that
// what comes out opens.
#include "swf/extract.h"
#include "swf/swffile.h"
#include "testfolder.h"
#include "tools/swfpick/cli.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace orv;

TEST(SwfpickSamples, EveryMovieExtractsCleanly)
{
    const QString dir = test::samplesSwfDir();
    // Without a configured sample folder the test is skipped, not failed.
    if (dir.isEmpty())
        GTEST_SKIP() << "no sample movies";
    int movies = 0, pictures = 0, sounds = 0;
    QDirIterator it(dir, {"*.swf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ++movies;
        QString error;
        const QString info = swfpick::describeMovie(bytes, &error);
        // Every file must yield either a description or an error message, never neither.
        EXPECT_TRUE(!info.isEmpty() || !error.isEmpty()) << path.toStdString();
        const swf::Uncompressed u = swf::uncompress(bytes);
        // Files that inflate to nothing are only described, not extracted from.
        if (u.data.isEmpty())
            continue;
        for (const auto &img : swf::extractImages(u.data, "s")) {
            ++pictures;
            // Each extracted picture must decode with QImage, so the written bytes form a complete
            // image file.
            EXPECT_FALSE(QImage::fromData(img.data).isNull()) << path.toStdString() << " " << img.name.toStdString();
        }
        for (const auto &snd : swf::extractSounds(u.data, "s")) {
            ++sounds;
            // Only WAV output that begins with RIFF is checked for the WAVE form tag at offset 8.
            if (snd.name.endsWith(".WAV") && snd.data.startsWith("RIFF"))
                EXPECT_EQ(snd.data.mid(8, 4), "WAVE") << path.toStdString();
        }
    }
    // The counts go to the test log so a run shows how much was covered.
    std::printf("samples: %d movies, %d pictures, %d sounds\n", movies, pictures, sounds);
    EXPECT_GT(movies, 0);
}
