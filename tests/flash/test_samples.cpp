// The sample movies with reference pictures and traces: a similarity per
// movie and overall, printed, with a floor that catches regressions.
#include "flash/player.h"
#include "testfolder.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::flash;

namespace {

// Reads the movie's settings file whole as UTF-8. A missing or unreadable file gives an empty
// string, so each parser below falls back to its default.
QString readToml(const QString &toml)
{
    QFile f(toml);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Tries "num_ticks" first and then "num_frames", each only at the start of a line. The first key
// found wins and is raised to at least 1, so "num_ticks = 0" gives 1. When neither key is present
// the result is 1.
int framesToRun(const QString &t)
{
    for (const char *key : {"num_ticks", "num_frames"}) {
        const auto m = QRegularExpression(QStringLiteral("(?m)^%1\\s*=\\s*(\\d+)").arg(QLatin1String(key))).match(t);
        if (m.hasMatch())
            return std::max(1, m.captured(1).toInt());
    }
    return 1;
}

// The reference pictures were drawn at the quality the settings name.
Quality qualityOf(const QString &t)
{
    // The pattern has no line anchor, so it takes the first quoted word after "quality" anywhere
    // in the text. Any word other than low or medium, and no match at all, both give High.
    const auto m = QRegularExpression(QStringLiteral("quality\\s*=\\s*\"(\\w+)\"")).match(t);
    const QString q = m.hasMatch() ? m.captured(1) : QString();
    return q == QLatin1String("low") ? Quality::Low : q == QLatin1String("medium") ? Quality::Medium : Quality::High;
}

// Gives null when the file cannot be opened. Otherwise it returns what Movie::load gives, and the
// loop skips a null result. The error text is dropped.
std::shared_ptr<Movie> loadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    QString error;
    return Movie::load(f.readAll(), &error);
}

// How far a picture may stray: a channel within the reference's own
// tolerance (at least 24, since our rasteriser is not the player's), and
// no more outlying pixels than it allows (at least 5%).
struct Tolerance {
    // Acts as a floor: toleranceOf only ever raises it.
    int channel = 24;
    // similarity always allows at least 5% of the pixels, so -1 never wins over that share.
    qint64 outliers = -1; // -1: 5% of the pixels
};

// "tolerance = 10" leaves the channel limit at 24, while "tolerance = 40" raises it to 40.
// "max_outliers" is taken as written, but similarity still lets through whichever is larger, that
// count or 5%.
Tolerance toleranceOf(const QString &t)
{
    Tolerance tol;
    if (const auto m = QRegularExpression(QStringLiteral("(?m)^tolerance\\s*=\\s*(\\d+)")).match(t); m.hasMatch())
        tol.channel = std::max(tol.channel, m.captured(1).toInt());
    if (const auto m = QRegularExpression(QStringLiteral("(?m)^max_outliers\\s*=\\s*(\\d+)")).match(t); m.hasMatch())
        tol.outliers = m.captured(1).toLongLong();
    return tol;
}

// Share of pixels within the tolerance, and whether the picture passes.
std::pair<double, bool> similarity(const QImage &a, const QImage &b, const Tolerance &tol)
{
    // A size mismatch scores 0 and fails without comparing any pixels.
    if (a.size() != b.size())
        return {0, false};
    qint64 same = 0;
    const int t = tol.channel;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A pixel counts as the same only when red, green and blue are each within t; alpha is
            // not compared. With t = 24, (100,100,100) against (124,76,100) matches, but a red of
            // 125 would not.
            same += std::abs(qRed(p) - qRed(q)) <= t && std::abs(qGreen(p) - qGreen(q)) <= t && std::abs(qBlue(p) - qBlue(q)) <= t;
        }
    const qint64 all = qint64(a.width()) * a.height();
    // For 320 x 240 = 76800 pixels, all / 20 = 3840. An explicit max_outliers of 100 still allows
    // 3840 outlying pixels.
    const qint64 allowed = std::max(tol.outliers, all / 20);
    return {double(same) / double(all), all - same <= allowed};
}

} // namespace

TEST(EngineSamples, RendersAndTracesMatchReferences)
{
    const QString dir = test::samplesSwfDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "no sample movies";
    int pictures = 0, picturesClose = 0, traces = 0, tracesSame = 0, loaded = 0, movies = 0;
    int avm2Pictures = 0, avm2Close = 0;
    QDirIterator it(dir, {"*.swf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Drops the 4-character ".swf" so the sibling files (.test.toml, .output.expected.png,
        // .output.txt) can be named from the same base.
        const QString base = path.left(path.size() - 4);
        ++movies;
        // A movie that fails to load still counts in movies, which the 90% load floor below relies
        // on.
        auto movie = loadFile(path);
        if (!movie)
            continue;
        ++loaded;
        Player p(movie);
        const QString toml = readToml(base + ".test.toml");
        const int frames = framesToRun(toml);
        // Runs frames - 1 ticks, so the state right after construction stands for frame 1;
        // "num_ticks = 3" gives two ticks. The bound caps any larger count at 1999 ticks.
        for (int i = 1; i < frames && i < 2000; ++i)
            p.tick();
        const QString expectedPng = base + ".output.expected.png";
        if (QFile::exists(expectedPng)) {
            // Both pictures use the same format for pixel comparison. The canvas starts white, so
            // anything the movie leaves undrawn is white.
            const QImage ref = QImage(expectedPng).convertToFormat(QImage::Format_RGB32);
            QImage img(ref.size(), QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter painter(&img);
            const QRectF stage = movie->frameRect();
            // First moves the stage origin to 0, then scales the stage to the reference's pixel
            // size. A stage 8000 wide drawn into a 400-pixel reference scales x by 0.05.
            p.render(painter, QTransform::fromTranslate(-stage.x(), -stage.y()) * QTransform::fromScale(ref.width() / stage.width(), ref.height() / stage.height()), qualityOf(toml));
            // Painting must finish before similarity reads the pixels.
            painter.end();
            const auto [s, close] = similarity(img, ref, toleranceOf(toml));
            // Script-driven AVM2 movies are drawn from their timelines only.
            if (movie->isAvm2) {
                // AVM2 pictures are tallied apart, so the 90% floor on picturesClose applies to
                // the other movies only.
                ++avm2Pictures;
                avm2Close += close;
            } else {
                ++pictures;
                picturesClose += close;
            }
            std::printf("picture %-60s %5.1f%% %s%s\n", qPrintable(QFileInfo(path).fileName()), s * 100, close ? "close" : "differs",
                        movie->isAvm2 ? " (AVM2)" : "");
        }
        const QString expectedTrace = base + ".output.txt";
        if (QFile::exists(expectedTrace) && !movie->isAvm2) {
            QFile f(expectedTrace);
            f.open(QIODevice::ReadOnly);
            // Removing carriage returns and trimming both sides keeps line endings and trailing
            // newlines from counting as differences. The traces are joined with single newlines to
            // match.
            const QString want = QString::fromUtf8(f.readAll()).remove('\r').trimmed();
            const QString got = p.takeTraces().join('\n').trimmed();
            ++traces;
            tracesSame += want == got;
            std::printf("trace   %-60s %s\n", qPrintable(QFileInfo(path).fileName()), want == got ? "same" : "differs");
        }
    }
    std::printf("loaded %d of %d movies; AVM1 pictures within tolerance: %d of %d; AVM2 pictures (timeline only): %d of %d; "
                "traces identical: %d of %d\n",
                loaded, movies, picturesClose, pictures, avm2Close, avm2Pictures, tracesSame, traces);
    const int allPictures = pictures + avm2Pictures, allClose = picturesClose + avm2Close;
    if (allPictures)
        std::printf("reference pictures met: %d of %d (%.1f%%)\n", allClose, allPictures, 100.0 * allClose / allPictures);
    // Each floor is written as a product, so it never divides and holds when a count is zero.
    // Integer division truncates here: 25 movies require 22 loaded.
    EXPECT_GE(loaded, movies * 9 / 10);
    // Floors under today's figures, so a regression shows.
    EXPECT_GE(picturesClose * 10, pictures * 9);
    EXPECT_GE(allClose * 100, allPictures * 95);
    EXPECT_GE(tracesSame * 10, traces * 9);
}
