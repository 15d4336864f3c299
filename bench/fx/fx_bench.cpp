// fx_bench: each fx operation over a whole 1280x720 picture, in place and on
// one thread, as the live filter applies an effect to every frame. The
// picture is a photo (Dune.jpg from Debian's mate-backgrounds, or
// ORVANE_BENCH_PHOTO), copied afresh before each run outside the timing, so
// every run sees the same pixels.
#include "fx/orvane.h"
#include "fx/qtpicture.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr int kWidth = 1280, kHeight = 720;
// Describes which picture is in use; it is set by photo() and printed by main.
std::string g_source;

// A fallback picture: colour gradients across and down the frame plus per-pixel grain from a
// linear congruential generator seeded with 1, so every run gets the same pixels.
QImage generated()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    uint32_t s = 1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            s = s * 1664525u + 1013904223u;
            // The top byte of s modulo 17 gives 0..16, so the grain added to each channel is
            // between -8 and 8.
            const int grain = int((s >> 24) % 17) - 8;
            image.setPixel(x, y, qRgb(std::clamp(90 + 100 * x / kWidth + grain, 0, 255),
                                      std::clamp(120 + 80 * y / kHeight + grain, 0, 255),
                                      std::clamp(180 - 120 * y / kHeight + grain, 0, 255)));
        }
    return image;
}

QImage &photo()
{
    // Built once on the first call; later calls return the same image.
    static QImage image = [] {
        QString path = qEnvironmentVariable("ORVANE_BENCH_PHOTO");
        if (path.isEmpty())
            path = QStringLiteral("/usr/share/backgrounds/mate/nature/Dune.jpg");
        QImage img(path);
        if (!img.isNull()) {
            // Scaling keeps the aspect ratio and covers the whole frame before the centre is
            // cropped; for example, 1920x1200 becomes 1280x800, and the crop starts 40 rows down.
            img = img.scaled(kWidth, kHeight, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            img = img.copy((img.width() - kWidth) / 2, (img.height() - kHeight) / 2, kWidth, kHeight)
                      .convertToFormat(QImage::Format_RGB32);
            g_source = path.toStdString() + " scaled to 1280x720";
            return img;
        }
        g_source = "generated stand-in (" + path.toStdString() + " not found)";
        return generated();
    }();
    return image;
}

using Pair = std::function<void(const FxPicture *, const FxPicture *)>;
constexpr int W = kWidth, H = kHeight;

void runPair(benchmark::State &state, const Pair &op)
{
    // The operations write into work, while original views the photo and is read only as the
    // source for restoring.
    QImage work = photo().copy();
    FxPicture w = orv::fxPicture(work);
    const FxPicture original = orv::fxPicture(photo());
    const size_t bytes = size_t(original.bytesPerLine) * kHeight;
    for (auto _ : state) {
        // Restoring the pixels is excluded from the timing so that every timed run starts from the
        // same picture.
        state.PauseTiming();
        std::memcpy(w.bits, original.bits, bytes);
        state.ResumeTiming();
        // The same picture is both destination and source, so each operation runs in place.
        op(&w, &w);
        // Keeps the compiler from treating the operation's writes as unused.
        benchmark::ClobberMemory();
    }
    // Reported as a rate of megapixels per second; each run covers 0.9216 MP, so 2 ms per run
    // gives 460.8 MP/s.
    state.counters["MP/s"] = benchmark::Counter(W * H / 1e6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

// Makes each call cover the whole frame, with destination d and source s both spanning 0,0 to W by
// H.
#define PAIR d, 0, 0, W, H, s, 0, 0, W, H

struct Entry {
    const char *name;
    Pair op;
};

const Entry kEntries[] = {
    {"fxAlphaBlend", [](auto d, auto s) { fxAlphaBlend(PAIR, 240, 0xFFFFFF); }},
    {"fxAmbientLight", [](auto d, auto s) { fxAmbientLight(PAIR, 0x3399FF, 120); }},
    {"fxBlur", [](auto d, auto s) { fxBlur(PAIR); }},
    {"fxBrightness", [](auto d, auto s) { fxBrightness(PAIR, 40); }},
    {"fxEmboss", [](auto d, auto s) { fxEmboss(PAIR, 0.85); }},
    {"fxEngrave", [](auto d, auto s) { fxEngrave(PAIR, 0.85); }},
    {"fxGamma", [](auto d, auto s) { fxGamma(PAIR, 1.5); }},
    {"fxGreyscale", [](auto d, auto s) { fxGreyscale(PAIR); }},
    {"fxGridelines", [](auto d, auto s) { fxGridelines(PAIR, 0x3399FF, 128, 4); }},
    {"fxHue", [](auto d, auto s) { fxHue(PAIR, 0.3); }},
    {"fxInversion", [](auto d, auto s) { fxInversion(PAIR, 128); }},
    {"fxInvert", [](auto d, auto s) { fxInvert(PAIR); }},
    {"fxLight", [](auto d, auto) { fxLight(d, W / 2, H / 2, 0x3399FF, 120, 150, 80, 1); }},
    {"fxMirror", [](auto d, auto s) { fxMirror(PAIR, -1, -1, nullptr); }},
    {"fxMosaic", [](auto d, auto s) { fxMosaic(PAIR, 3); }},
    {"fxReduceColors", [](auto d, auto s) { fxReduceColors(PAIR, 90); }},
    {"fxRelief", [](auto d, auto s) { fxRelief(PAIR); }},
    {"fxReplaceColors", [](auto d, auto s) { fxReplaceColors(PAIR, 0x3399FF, 0, 60); }},
    {"fxSaturation", [](auto d, auto s) { fxSaturation(PAIR, 100); }},
    {"fxScanlines", [](auto d, auto s) { fxScanlines(PAIR, 0x000000, 128, 1, -1, 0, 0); }},
    {"fxTone", [](auto d, auto s) { fxTone(PAIR, 0x3399FF, 100); }},
    // No picture: one colour composed per pixel of the frame.
    {"fxRGB", [](auto d, auto) {
         // In RGB32 a 1280-pixel row is 5120 bytes, so the bits form one run of W*H 32-bit words,
         // indexed here by i.
         for (int i = 0, n = W * H; i < n; ++i)
             d->bits[i] = uint32_t(fxRGB(i & 255, (i >> 8) & 255, (i >> 16) & 255));
     }},
};

} // namespace

int main(int argc, char **argv)
{
    // Loads and scales the picture before any benchmark runs, which keeps that work out of the
    // timings and sets g_source before it is printed.
    photo();
    for (const Entry &e : kEntries)
        benchmark::RegisterBenchmark(e.name, [&e](benchmark::State &state) { runPair(state, e.op); })
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    // Unknown command-line flags end the program with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("picture: %s\ngoal: 2 ms or less per operation\n", g_source.c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
