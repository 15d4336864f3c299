// Extraction of a movie full of bitmaps and sounds, against a plain zlib
// inflate of the same compressed file, timed in one run.
#include "swf/bytes.h"
#include "swf/extract.h"
#include "swf/swffile.h"
#include "swfwriter.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <random>
#include <zlib.h>

using namespace orv;
using orv::test::SwfWriter;

namespace {
QByteArray buildMovie()
{
    SwfWriter w(8, 800, 600);
    std::mt19937 rng(7);
    for (int i = 0; i < 60; ++i) {
        // Photo-like 256x256 ARGB bitmaps: smooth gradients with some noise.
        QByteArray px(256 * 256 * 4, '\0');
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                char *p = px.data() + (y * 256 + x) * 4;
                p[0] = char(0xFF);
                p[1] = char(x + i + (rng() & 7));
                p[2] = char(y + (rng() & 7));
                p[3] = char((x ^ y) + i);
            }
        w.tag(36, SwfWriter::lossless(uint16_t(i + 1), 5, 256, 256, px));
    }
    for (int i = 0; i < 20; ++i)
        w.tag(21, SwfWriter::u16(uint16_t(100 + i)) + test::makeJpeg(320, 240, 0x204080u + i));
    QByteArray pcm(44100 * 4, '\0');
    for (int i = 0; i < pcm.size(); ++i)
        pcm[i] = char(rng());
    for (int i = 0; i < 10; ++i)
        w.tag(14, SwfWriter::defineSound(uint16_t(200 + i), (3 << 4) | (3 << 2) | 3, 44100, pcm));
    return w.cws();
}

// The reference: zlib's inflate of the whole file into a buffer that grows
// as the data arrives (first four times the input), as a plain program does.
size_t plainInflate(QByteArrayView in)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return 0;
    QByteArray out(in.size() * 4, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    zs.avail_in = uInt(in.size());
    int ret = Z_OK;
    while (ret == Z_OK) {
        if (zs.total_out == uLong(out.size()))
            out.resize(out.size() * 2);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + zs.total_out);
        zs.avail_out = uInt(out.size() - qsizetype(zs.total_out));
        ret = inflate(&zs, Z_NO_FLUSH);
    }
    const size_t n = zs.total_out;
    inflateEnd(&zs);
    return ret == Z_STREAM_END ? n : 0;
}

template <typename F>
double bestOf(int runs, F &&f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}
} // namespace

int main(int argc, char **argv)
{
    // The JPEG fixtures are made with QImage, which needs no display: a core
    // application finds the image plugins without asking for a platform.
    QCoreApplication app(argc, argv);
    const QByteArray cws = buildMovie();
    size_t sink = 0;
    const double inflateMs = bestOf(7, [&] {
        sink += plainInflate(swf::sub(cws, 8));
    });
    const double extractMs = bestOf(7, [&] {
        const swf::Uncompressed u = swf::uncompress(cws);
        for (const auto &f : swf::extractImages(u.data, "m"))
            sink += f.data.size();
        for (const auto &f : swf::extractSounds(u.data, "m"))
            sink += f.data.size();
    });
    std::printf("movie: %.1f MiB compressed\n", cws.size() / 1048576.0);
    std::printf("zlib inflate of the file: %.2f ms\n", inflateMs);
    std::printf("extraction (unpack + images + sounds): %.2f ms\n", extractMs);
    std::printf("ratio extraction/inflate: %.2fx (goal <= 1.15x)\n", extractMs / inflateMs);
    return sink == 0;
}
