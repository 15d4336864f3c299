// Plays and draws every sample movie (or the files given), and heavy movies
// of our own, for at least ten seconds of each movie's time, as the player
// widget shows them: at each movie's own size, or letterboxed in the size
// --size WxH gives (as at full screen), into a picture kept from frame to
// frame. Prints how many times faster than real time each one runs, and the
// minimum and median of each set.
#include "flash/player.h"
#include "flash/stagepainter.h"
#include "swfwriter.h"

#include <QDirIterator>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

using namespace orv::flash;
using orv::test::BitWriter;
using orv::test::SwfWriter;

namespace {

QByteArray rgba(uint32_t v)
{
    QByteArray b;
    b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    return b;
}

// MATRIX record: scale s, turned by `angle` radians, moved to (tx, ty) twips.
QByteArray matrix(double s, double angle, double tx, double ty)
{
    BitWriter w;
    const int32_t a = int32_t(s * std::cos(angle) * 65536), r = int32_t(s * std::sin(angle) * 65536);
    const int ns = std::max(BitWriter::sbits(a), 1);
    w.ub(1, 1).ub(5, ns).sb(ns, a).sb(ns, a);
    const int nr = std::max(BitWriter::sbits(r), BitWriter::sbits(-r));
    w.ub(1, 1).ub(5, nr).sb(nr, r).sb(nr, -r);
    const int32_t x = int32_t(std::lround(tx)), y = int32_t(std::lround(ty));
    const int nt = std::max({BitWriter::sbits(x), BitWriter::sbits(y), 1});
    w.ub(5, nt).sb(nt, x).sb(nt, y);
    return w.bytes();
}

// A gradient fill (linear, radial or focal) over `size` twips with `stops` colours.
QByteArray gradientFill(uint8_t type, double size, double angle, const std::vector<uint32_t> &stops, int spread)
{
    QByteArray b(1, char(type));
    b += matrix(size / 32768.0, angle, 0, 0);
    b.append(char(spread << 6 | int(stops.size())));
    for (size_t i = 0; i < stops.size(); ++i)
        b.append(char(i * 255 / (stops.size() - 1))) += rgba(stops[i]);
    if (type == 0x13)
        b += SwfWriter::u16(uint16_t(int16_t(-0.5 * 256)));
    return b;
}

// Edge records of a flower whose control points lie `bulge` radii out: with
// styles (fill 1, line 1) for a shape or a morph's start, without for its end.
void flowerEdges(BitWriter &e, int radius, int petals, double bulge, bool styles)
{
    auto at = [&](int i, double r) {
        const double a = 2 * M_PI * i / petals;
        return std::pair<int, int>(int(std::lround(std::cos(a) * r)), int(std::lround(std::sin(a) * r)));
    };
    auto [x, y] = at(0, radius);
    e.ub(1, 0).ub(5, styles ? 8 | 4 | 1 : 1);
    const int n = std::max({BitWriter::sbits(x), BitWriter::sbits(y), 1});
    e.ub(5, n).sb(n, x).sb(n, y);
    if (styles)
        e.ub(1, 1).ub(1, 1);
    for (int i = 0; i < petals; ++i) {
        const auto [nx, ny] = at(i + 1, radius);
        // The control point sits between this point and the next, pushed out.
        const double a = 2 * M_PI * (i + 0.5) / petals;
        const int px = int(std::lround(std::cos(a) * radius * bulge)), py = int(std::lround(std::sin(a) * radius * bulge));
        const int d[4] = {px - x, py - y, nx - px, ny - py};
        int bits = 2;
        for (int v : d)
            bits = std::max(bits, BitWriter::sbits(v));
        e.ub(1, 1).ub(1, 0).ub(4, bits - 2);
        for (int v : d)
            e.sb(bits, v);
        x = nx;
        y = ny;
    }
    e.ub(1, 0).ub(5, 0);
}

// A DefineShape3 body: a flower of `petals` curved edges around the origin
// with one fill and an outline, its bounds as tight as authoring tools write
// them.
QByteArray flower(uint16_t id, int radius, int petals, const QByteArray &fill, uint32_t line)
{
    // The petals' curves reach out to 1.3 radii; the 2-pixel outline one more pixel.
    const int reach = int(std::lround(radius * (0.8 + 0.5 * std::cos(M_PI / petals)))) + 20;
    QByteArray b = SwfWriter::u16(id) + SwfWriter::rect(-reach, reach, -reach, reach);
    b.append(char(1)) += fill;
    b.append(char(1)) += SwfWriter::u16(40) + rgba(line);
    BitWriter e;
    e.ub(4, 1).ub(4, 1);
    flowerEdges(e, radius, petals, 1.6, true);
    return b + e.bytes();
}

// A DefineMorphShape body: a round flower that grows sharp petals, its
// radial gradient and outline changing colour on the way.
QByteArray morphFlower(uint16_t id, int radius, int petals, uint32_t c1, uint32_t c2, uint32_t line)
{
    const int reach = radius * 2 + 40;
    QByteArray b = SwfWriter::u16(id) + SwfWriter::rect(-reach, reach, -reach, reach) + SwfWriter::rect(-reach, reach, -reach, reach);
    QByteArray styles(1, char(1));
    styles.append(char(0x12));
    styles += matrix(radius * 2 / 32768.0, 0, 0, 0) + matrix(radius * 3 / 32768.0, 1, 0, 0);
    styles.append(char(2));
    styles.append(char(0)) += rgba(c1);
    styles.append(char(0)) += rgba(c2);
    styles.append(char(255)) += rgba(c2);
    styles.append(char(255)) += rgba(c1);
    styles.append(char(1));
    styles += SwfWriter::u16(40) + SwfWriter::u16(60) + rgba(line) + rgba(c1 | 0xFF);
    BitWriter start, end;
    start.ub(4, 1).ub(4, 1);
    flowerEdges(start, radius, petals, 1.1, true);
    end.ub(4, 0).ub(4, 0);
    flowerEdges(end, radius, petals, 2.0, false);
    const QByteArray first = styles + start.bytes();
    return b + SwfWriter::u32(uint32_t(first.size())) + first + end.bytes();
}

// PlaceObject3 of a morph at a ratio (0..65535), new or moved.
QByteArray placeMorph(int depth, int charId, const QByteArray &m, int ratio)
{
    QByteArray b;
    b.append(char(0x10 | 0x04 | (charId ? 0x02 : 0x01)));
    b.append(char(0));
    b += SwfWriter::u16(uint16_t(depth));
    if (charId)
        b += SwfWriter::u16(uint16_t(charId));
    return b + m + SwfWriter::u16(uint16_t(ratio));
}

// PlaceObject3: a new character or a move, with an optional filter list.
QByteArray place(int depth, int charId, const QByteArray &m, const QByteArray &filters = {}, int filterCount = 0, int blend = 0)
{
    QByteArray b;
    b.append(char(0x04 | (charId ? 0x02 : 0x01)));
    b.append(char((filterCount ? 0x01 : 0) | (blend ? 0x02 : 0)));
    b += SwfWriter::u16(uint16_t(depth));
    if (charId)
        b += SwfWriter::u16(uint16_t(charId));
    b += m;
    if (filterCount) {
        b.append(char(filterCount));
        b += filters;
    }
    if (blend)
        b.append(char(blend));
    return b;
}

QByteArray blurFilter(double r)
{
    return QByteArray(1, char(1)) + SwfWriter::u32(uint32_t(r * 65536)) + SwfWriter::u32(uint32_t(r * 65536)) + QByteArray(1, char(2 << 3));
}

QByteArray glowFilter(uint32_t colour, double r)
{
    return QByteArray(1, char(2)) + rgba(colour) + SwfWriter::u32(uint32_t(r * 65536)) + SwfWriter::u32(uint32_t(r * 65536))
         + SwfWriter::u16(512) + QByteArray(1, char(0x20 | 2));
}

QByteArray shadowFilter(double r)
{
    return QByteArray(1, char(0)) + rgba(0x00000099) + SwfWriter::u32(uint32_t(r * 65536)) + SwfWriter::u32(uint32_t(r * 65536))
         + SwfWriter::u32(51472) + SwfWriter::u32(5 << 16) + SwfWriter::u16(256) + QByteArray(1, char(0x20 | 2));
}

constexpr int kFrames = 48;

// Hundreds of gradient flowers with outlines; a third turn and drift.
QByteArray shapesMovie()
{
    SwfWriter w(8, 550, 400, 24, kFrames);
    w.background(255, 255, 255);
    std::mt19937 rng(11);
    const int count = 300;
    const uint8_t kinds[3] = {0x10, 0x12, 0x13};
    for (int i = 0; i < count; ++i) {
        const uint32_t c1 = uint32_t(rng() | 0xFF), c2 = uint32_t(rng() | 0xFF), c3 = uint32_t(rng() | 0x80);
        w.tag(32, flower(uint16_t(i + 1), 300 + int(rng() % 600), 12 + int(rng() % 24),
                         gradientFill(kinds[i % 3], 1800, i * 0.3, {c1, c2, c3}, i % 3), uint32_t(rng() | 0xFF)));
    }
    std::vector<std::pair<double, double>> pos(count);
    for (auto &p : pos)
        p = {double(rng() % 11000), double(rng() % 8000)};
    for (int f = 0; f < kFrames; ++f) {
        for (int i = 0; i < count; ++i) {
            if (f == 0)
                w.tag(70, place(i + 1, i + 1, matrix(1, 0, pos[size_t(i)].first, pos[size_t(i)].second)));
            else if (i % 3 == 0)
                w.tag(70, place(i + 1, 0, matrix(1, f * 0.05 + i, pos[size_t(i)].first + f * 15, pos[size_t(i)].second)));
        }
        w.showFrame();
    }
    return w.cws();
}

// Blurred, glowing and shadowed objects; a quarter of them move.
QByteArray filtersMovie()
{
    SwfWriter w(8, 550, 400, 24, kFrames);
    w.background(20, 30, 60);
    std::mt19937 rng(5);
    const int count = 80;
    for (int i = 0; i < count; ++i)
        w.tag(32, flower(uint16_t(i + 1), 400 + int(rng() % 500), 10, gradientFill(0x12, 1500, 0, {uint32_t(rng() | 0xFF), uint32_t(rng() | 0xFF)}, 0), 0xFFFFFFFF));
    std::vector<std::pair<double, double>> pos(count);
    for (auto &p : pos)
        p = {double(rng() % 11000), double(rng() % 8000)};
    auto filterOf = [&](int i) -> std::pair<QByteArray, int> {
        switch (i % 3) {
        case 0: return {blurFilter(4 + i % 8), 1};
        case 1: return {glowFilter(0xFFEE44FF, 8), 1};
        default: return {shadowFilter(6) + glowFilter(0x44CCFFFF, 4), 2};
        }
    };
    for (int f = 0; f < kFrames; ++f) {
        for (int i = 0; i < count; ++i) {
            const auto [fl, n] = filterOf(i);
            if (f == 0)
                w.tag(70, place(i + 1, i + 1, matrix(1, 0, pos[size_t(i)].first, pos[size_t(i)].second), fl, n));
            else if (i % 4 == 0)
                w.tag(70, place(i + 1, 0, matrix(1, f * 0.04, pos[size_t(i)].first + f * 10, pos[size_t(i)].second)));
        }
        w.showFrame();
    }
    return w.cws();
}

// Shape tweens, as cartoons are full of: 20 morphs shown 4 times each,
// every one at a new ratio every frame.
QByteArray morphsMovie()
{
    SwfWriter w(8, 550, 400, 24, kFrames);
    w.background(250, 245, 230);
    std::mt19937 rng(7);
    for (int i = 0; i < 20; ++i)
        w.tag(46, morphFlower(uint16_t(i + 1), 300 + int(rng() % 500), 8 + int(rng() % 16), uint32_t(rng() | 0xFF), uint32_t(rng() | 0xFF),
                              uint32_t(rng() | 0xFF)));
    std::vector<std::pair<double, double>> pos(80);
    for (auto &p : pos)
        p = {double(rng() % 11000), double(rng() % 8000)};
    for (int f = 0; f < kFrames; ++f) {
        for (int i = 0; i < 80; ++i) {
            // There and back once a loop, each instance a little later.
            const int step = (f + i * 3) % kFrames;
            const int ratio = (step < kFrames / 2 ? step : kFrames - step) * 65535 / (kFrames / 2);
            w.tag(70, placeMorph(i + 1, f ? 0 : i % 20 + 1, matrix(1, 0, pos[size_t(i)].first, pos[size_t(i)].second), ratio));
        }
        w.showFrame();
    }
    return w.cws();
}

// Frame-by-frame drawing: every frame shows 40 shapes drawn for it alone,
// as hand-drawn animation does.
QByteArray drawnMovie()
{
    SwfWriter w(8, 550, 400, 24, kFrames);
    w.background(255, 255, 255);
    std::mt19937 rng(3);
    const int each = 40;
    for (int f = 0; f < kFrames; ++f) {
        for (int i = 0; i < each; ++i) {
            const uint16_t id = uint16_t(1 + f * each + i);
            w.tag(32, flower(id, 300 + int(rng() % 500), 6 + int(rng() % 20),
                             gradientFill(i % 2 ? 0x10 : 0x12, 1500, i * 0.2, {uint32_t(rng() | 0xFF), uint32_t(rng() | 0xFF)}, 0),
                             uint32_t(rng() | 0xFF)));
            if (f)
                w.tag(28, SwfWriter::u16(uint16_t(i + 1)));
            w.tag(70, place(i + 1, id, matrix(1, 0, double(rng() % 11000), double(rng() % 8000))));
        }
        w.showFrame();
    }
    return w.cws();
}

// A photo-sized bitmap that slowly zooms and turns behind moving shapes.
QByteArray bitmapMovie()
{
    SwfWriter w(8, 550, 400, 24, kFrames);
    const int size = 1536;
    QByteArray px(size * size * 4, '\0');
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            char *p = px.data() + (qsizetype(y) * size + x) * 4;
            p[0] = char(0xFF);
            p[1] = char(x * 255 / size);
            p[2] = char((x ^ y) & 0xFF);
            p[3] = char(y * 255 / size);
        }
    w.tag(36, SwfWriter::lossless(1, 5, size, size, px));
    QByteArray shape = SwfWriter::u16(2) + SwfWriter::rect(0, size * 20, 0, size * 20);
    QByteArray fill(1, char(0x41));
    fill += SwfWriter::u16(1) + matrix(20, 0, 0, 0);
    shape.append(char(1)) += fill;
    shape.append(char(0));
    BitWriter e;
    e.ub(4, 1).ub(4, 0);
    e.ub(1, 0).ub(5, 4 | 1).ub(5, 2).sb(2, 0).sb(2, 0).ub(1, 1);
    const int n = BitWriter::sbits(size * 20);
    const int d[4][2] = {{size * 20, 0}, {0, size * 20}, {-size * 20, 0}, {0, -size * 20}};
    for (const auto &edge : d)
        e.ub(1, 1).ub(1, 1).ub(4, n - 2).ub(1, 0).ub(1, edge[0] ? 0 : 1).sb(n, edge[0] ? edge[0] : edge[1]);
    e.ub(1, 0).ub(5, 0);
    w.tag(32, shape + e.bytes());
    for (int i = 0; i < 20; ++i)
        w.tag(32, flower(uint16_t(10 + i), 600, 16, gradientFill(0x10, 1200, i, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF}, 1), 0x000000FF));
    for (int f = 0; f < kFrames; ++f) {
        w.tag(70, place(1, f ? 0 : 2, matrix(0.4 + f * 0.004, f * 0.01, -2000, -2000)));
        for (int i = 0; i < 20; ++i)
            w.tag(70, place(10 + i, f ? 0 : 10 + i, matrix(1, f * 0.1, 500 + i * 500 + f * 20, 1000 + (i % 5) * 1500)));
        w.showFrame();
    }
    return w.cws();
}

// Seconds of its own time each movie plays at least: long enough that the
// ratio is that of a playing movie, not of its first frames alone (whose
// cost is printed apart).
double g_seconds = 10;
// The size every frame is drawn at (letterboxed as the player shows a
// movie); empty: each movie's own size.
QSize g_size;

double measure(const QString &name, const QByteArray &bytes)
{
    QString error;
    auto movie = Movie::load(bytes, &error);
    if (!movie)
        return -1;
    Player p(movie);
    const QRectF stage = movie->frameRect();
    const QSize size = !g_size.isEmpty() ? g_size
                                         : QSize(std::clamp(int(stage.width() / 20), 1, 4096), std::clamp(int(stage.height() / 20), 1, 4096));
    // As the player widget shows the movie: letterboxed, into a picture kept
    // from frame to frame.
    const QTransform view = fitStage(stage, QSizeF(size), 0);
    StagePainter painter;
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    const double rate = movie->header.frameRate > 0 ? movie->header.frameRate : 12;
    const int frames = std::max({p.totalFrames(), int(std::ceil(g_seconds * rate)), 1});
    double first = 0, slowest = 0;
    const auto t0 = std::chrono::steady_clock::now();
    auto last = t0;
    for (int i = 0; i < frames; ++i) {
        p.tick();
        painter.paint(p, img, view, Quality::High, movie->background);
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        (i ? slowest : first) = std::max(i ? slowest : first, ms);
    }
    const double secs = std::chrono::duration<double>(last - t0).count();
    const double ratio = frames / std::max(secs, 1e-9) / rate;
    std::printf("%-56s %5d frames %8.1f fps %7.2fx real time  (first frame %6.1f ms, slowest after %6.1f ms)\n", qPrintable(name), frames,
                frames / secs, ratio, first, slowest);
    std::fflush(stdout);
    return ratio;
}

void summary(const char *what, std::vector<double> ratios, double minGoal, double medianGoal)
{
    if (ratios.empty())
        return;
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    std::printf("%s: %zu movies; minimum %.2fx real time (goal >= %gx); median %.2fx (goal >= %gx)\n", what, n, ratios.front(), minGoal,
                median, medianGoal);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    // --seconds S: how long each movie plays at least (of its own time).
    if (const qsizetype at = files.indexOf(QStringLiteral("--seconds")); at >= 0 && at + 1 < files.size()) {
        g_seconds = std::clamp(files.at(at + 1).toDouble(), 0.0, 600.0);
        files.remove(at, 2);
    }
    // --size WxH: draw every frame at that size, as the player at that size.
    if (const qsizetype at = files.indexOf(QStringLiteral("--size")); at >= 0 && at + 1 < files.size()) {
        const QStringList wh = files.at(at + 1).split(QLatin1Char('x'));
        if (wh.size() == 2)
            g_size = QSize(std::clamp(wh[0].toInt(), 1, 8192), std::clamp(wh[1].toInt(), 1, 8192));
        files.remove(at, 2);
    }
    // --write DIR: also save our own movies there, to play them elsewhere.
    QString writeTo;
    if (const qsizetype at = files.indexOf(QStringLiteral("--write")); at >= 0 && at + 1 < files.size()) {
        writeTo = files.at(at + 1);
        files.remove(at, 2);
    }
    // --heavy [WORD]: only our own movies (those named with WORD), as for profiling.
    QString only;
    if (const qsizetype at = files.indexOf(QStringLiteral("--heavy")); at >= 0 && at + 1 < files.size())
        only = files.takeAt(at + 1);
    const bool heavyOnly = files.removeAll(QStringLiteral("--heavy")) > 0;
    const bool own = files.isEmpty();
    if (own && !heavyOnly) {
        QDirIterator it(QStringLiteral(ORVANE_SAMPLES_DIR), {QStringLiteral("*.swf")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
    }
    if (g_size.isEmpty())
        std::printf("drawn at each movie's own size\n");
    else
        std::printf("drawn at %dx%d, letterboxed as the player shows a movie at that size\n", g_size.width(), g_size.height());
    std::vector<double> samples, heavy;
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        if (const double r = measure(QFileInfo(path).fileName(), f.readAll()); r >= 0)
            samples.push_back(r);
    }
    if (own) {
        // Heavier than the sample movies, as real cartoons are.
        const std::pair<const char *, QByteArray (*)()> fixtures[] = {
            {"heavy: 300 gradient flowers, a third moving", shapesMovie},
            {"heavy: 80 objects with blur, glow and shadow", filtersMovie},
            {"heavy: 1536x1536 bitmap turning under 20 shapes", bitmapMovie},
            {"heavy: 80 shape tweens with gradients and outlines", morphsMovie},
            {"heavy: 40 new shapes drawn every frame", drawnMovie},
        };
        for (const auto &[name, make] : fixtures)
            if (only.isEmpty() || QString::fromLatin1(name).contains(only)) {
                const QByteArray movie = make();
                if (!writeTo.isEmpty()) {
                    QString file = QString::fromLatin1(name).mid(7);
                    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
                    QFile out(QDir(writeTo).filePath(file + QStringLiteral(".swf")));
                    if (!out.open(QIODevice::WriteOnly) || out.write(movie) != movie.size())
                        std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
                }
                heavy.push_back(measure(QString::fromLatin1(name), movie));
            }
    }
    summary("movies given", samples, 10, 10);
    summary("heavy movies of our own", heavy, 10, 10);
    return 0;
}
