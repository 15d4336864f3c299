// encode_bench: our JPEG and GIF writers against libjpeg-turbo and giflib on a
// 1280x720 photo and a synthetic frame. Prints megapixels per second and, at
// the end, the ratios of one run. The JPEG writers run on one thread and are
// timed by processor time; our GIF writer shares its rows with a second
// thread, so both GIF writers are timed by the clock.
//
// The photo is Dune.jpg from Debian's mate-backgrounds package, scaled and
// cropped to 1280x720; ORVANE_BENCH_PHOTO names another picture. Without
// either, a generated photo-like picture stands in (and the summary says so).
#include "imaging/dibsection.h"
#include "imaging/gif.h"
#include "imaging/jpeg.h"
#include "imaging/palette.h"

#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <jpeglib.h>
#include <map>
#include <string>
#include <vector>

namespace {

// kMegapixels is 1280 × 720 / 1e6 = 0.9216, the megapixels that one encode of either picture
// covers; setRate multiplies it by the iteration count.
constexpr int kWidth = 1280, kHeight = 720;
constexpr double kMegapixels = kWidth * kHeight / 1e6;
// Filled once, by photo(), with where the photo came from; main prints it above the summary table.
std::string g_photoSource;

QImage photoFromFile(const QString &path)
{
    QImage image(path);
    // A missing or unreadable file gives a null image, which photo() takes as the cue to generate
    // a picture instead.
    if (image.isNull())
        return {};
    // KeepAspectRatioByExpanding makes the picture cover 1280x720 in both directions, and the copy
    // then cuts out the centre: a 1920x1200 picture scales by max(1280/1920, 720/1200) to 1280x800
    // and is cut from (0, 40).
    image = image.scaled(kWidth, kHeight, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // Format_RGB32 keeps every row as 32-bit QRgb values, which giflibGif reads straight from the
    // scan lines.
    return image.copy((image.width() - kWidth) / 2, (image.height() - kHeight) / 2, kWidth, kHeight)
        .convertToFormat(QImage::Format_RGB32);
}

QImage generatedPhoto()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // A fixed seed, so every run encodes the same pixels.
    uint32_t s = 1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // A linear congruential step; unsigned arithmetic wraps it modulo 2^32.
            s = s * 1664525u + 1013904223u;
            // Grain from the top eight bits, in -8..8: the first step gives s = 1015568748, s >>
            // 24 = 60, 60 % 17 = 9, so the grain is 1 and pixel (0,0) becomes (91, 121, 181).
            const int grain = int((s >> 24) % 17) - 8;
            const int r = 90 + 100 * x / kWidth + ((x * y / 97) % 23) + grain;
            const int g = 120 + 80 * y / kHeight + ((x / 7 + y / 5) % 19) + grain;
            const int b = 180 - 120 * y / kHeight + grain;
            image.setPixel(x, y, qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)));
        }
    return image;
}

const QImage &photo()
{
    // The lambda runs only on the first call; later calls return the same image and leave
    // g_photoSource as it is.
    static const QImage image = [] {
        QString path = qEnvironmentVariable("ORVANE_BENCH_PHOTO");
        // An unset or empty ORVANE_BENCH_PHOTO falls back to the packaged picture.
        if (path.isEmpty())
            path = QStringLiteral("/usr/share/backgrounds/mate/nature/Dune.jpg");
        QImage img = photoFromFile(path);
        if (!img.isNull()) {
            g_photoSource = path.toStdString() + " scaled to 1280x720";
            return img;
        }
        g_photoSource = "generated stand-in (" + path.toStdString() + " not found)";
        return generatedPhoto();
    }();
    return image;
}

// What a movie frame looks like: flat fills, gradients, smooth edges.
const QImage &frame()
{
    // Built once, like the photo, so no benchmark pays for the painting.
    static const QImage image = [] {
        QImage img(kWidth, kHeight, QImage::Format_RGB32);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, kHeight);
        sky.setColorAt(0, QColor(40, 90, 200));
        sky.setColorAt(1, QColor(250, 220, 160));
        p.fillRect(img.rect(), sky);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 140, 60));
        // Both hills are centred below the bottom edge (y 820 and 860 against a height of 720), so
        // only their upper arcs show.
        p.drawEllipse(QPointF(300, 820), 700, 300);
        p.setBrush(QColor(20, 110, 50));
        p.drawEllipse(QPointF(1000, 860), 600, 320);
        QRadialGradient sun(QPointF(1050, 150), 90);
        sun.setColorAt(0, QColor(255, 250, 200));
        sun.setColorAt(1, QColor(255, 160, 40));
        p.setBrush(sun);
        p.drawEllipse(QPointF(1050, 150), 90, 90);
        // Twelve rounded blocks, 90 pixels apart from x = 80 to x = 1070, stepping down 15 pixels
        // in a cycle of three; the last is coloured (68, 170, 178).
        for (int i = 0; i < 12; ++i) {
            p.setBrush(QColor(200 - 12 * i, 60 + 10 * i, 90 + 8 * i));
            p.drawRoundedRect(QRectF(80 + 90 * i, 380 + 15 * (i % 3), 60, 120), 12, 12);
        }
        p.setPen(QPen(QColor(20, 20, 20), 6));
        p.setBrush(QColor(250, 250, 250));
        p.drawEllipse(QPointF(640, 300), 110, 80);
        // Painting ends before img is returned, so the image handed out is complete and no painter
        // is still attached to it.
        p.end();
        return img;
    }();
    return image;
}

const QImage &picture(int which)
{
    // 0 picks the photo; any other value picks the frame.
    return which == 0 ? photo() : frame();
}
const char *pictureName(int which)
{
    return which == 0 ? "photo" : "frame";
}

void setRate(benchmark::State &state)
{
    // kIsRate makes the library divide by the measured time, which is processor time for the JPEG
    // cases and clock time for the GIF cases that call UseRealTime: 500 iterations in 2 s give
    // 0.9216 × 500 / 2 = 230.4 MP/s.
    state.counters["MP/s"] = benchmark::Counter(kMegapixels * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

// ---- JPEG ----

void ourJpeg(benchmark::State &state, int which, quint32 word)
{
    // The conversion to a DIB happens before the loop, so it is not timed.
    const orv::cDIBSection dib(picture(which));
    orv::MemorySink sink;
    sink.reserve(4 << 20);
    size_t size = 0;
    for (auto _ : state) {
        sink.clear();
        // A failed encode marks the whole run as skipped with an error.
        if (!orv::mJPEG::EncodeJpeg(dib.header(), dib.bits(), sink, word))
            state.SkipWithError("encoding failed");
        // Only the last iteration's size survives, reported as the KiB counter.
        size = sink.bytes().size();
        benchmark::DoNotOptimize(sink.bytes().data());
    }
    state.counters["KiB"] = double(size) / 1024.0;
    setRate(state);
}

void turboJpeg(benchmark::State &state, int which, int quality, bool halved)
{
    // libjpeg-turbo gets packed 3-byte RGB, converted once and outside the timed loop.
    const QImage rgb = picture(which).convertToFormat(QImage::Format_RGB888);
    std::vector<JSAMPROW> rows(kHeight);
    for (int y = 0; y < kHeight; ++y)
        rows[size_t(y)] = const_cast<JSAMPROW>(rgb.constScanLine(y));
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    // One compressor object serves every iteration and is destroyed after the loop.
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    for (auto _ : state) {
        // buffer and size carry over between iterations; after jpeg_finish_compress, size holds
        // the length of the file just written.
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        // Size, component count and colour space must be set before jpeg_set_defaults, which
        // derives the other settings from them.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        // Set after jpeg_set_defaults, which would reset them: component 0 is luma, and 2x2
        // against the chroma components' default 1x1 gives 4:2:0, while 1x1 gives 4:4:4.
        cinfo.comp_info[0].h_samp_factor = halved ? 2 : 1;
        cinfo.comp_info[0].v_samp_factor = halved ? 2 : 1;
        jpeg_start_compress(&cinfo, TRUE);
        jpeg_write_scanlines(&cinfo, rows.data(), kHeight);
        jpeg_finish_compress(&cinfo);
        benchmark::DoNotOptimize(buffer);
    }
    state.counters["KiB"] = double(size) / 1024.0;
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    setRate(state);
}

// ---- GIF ----

void ourGif(benchmark::State &state, int which)
{
    // The image goes to SaveGIF unmapped, so its palette mapping is inside the timed loop.
    const QImage &image = picture(which);
    orv::GIF gif;
    orv::MemorySink sink;
    sink.reserve(4 << 20);
    size_t size = 0;
    for (auto _ : state) {
        sink.clear();
        if (!gif.SaveGIF(image, sink, false, 0))
            state.SkipWithError("encoding failed");
        size = sink.bytes().size();
        benchmark::DoNotOptimize(sink.bytes().data());
    }
    state.counters["KiB"] = double(size) / 1024.0;
    setRate(state);
}

int writeToVector(GifFileType *file, const GifByteType *data, int n)
{
    // UserData is the pointer given to EGifOpen; returning n tells giflib every byte was written.
    auto *out = static_cast<std::vector<uint8_t> *>(file->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// giflib gets the picture already mapped to the palette: it only codes.
void giflibGif(benchmark::State &state, int which)
{
    const QImage &image = picture(which);
    orv::WebSafeMapper mapper;
    // The mapping to palette indices happens once, here, so giflib is timed on coding alone.
    std::vector<GifPixelType> indices(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        mapper.mapRow(reinterpret_cast<const QRgb *>(image.constScanLine(y)), kWidth,
                      indices.data() + size_t(y) * kWidth);
    orv::cPalette palette;
    palette.createWebSafe();
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {palette.entry(i).red, palette.entry(i).green, palette.entry(i).blue};
    std::vector<uint8_t> out;
    out.reserve(4 << 20);
    size_t size = 0;
    for (auto _ : state) {
        out.clear();
        int error = 0;
        GifFileType *file = EGifOpen(&out, writeToVector, &error);
        ColorMapObject *map = GifMakeMapObject(256, colours);
        EGifPutScreenDesc(file, kWidth, kHeight, 8, 0, map);
        // One full-screen, non-interlaced image with no local map, so the global web-safe map
        // applies.
        EGifPutImageDesc(file, 0, 0, kWidth, kHeight, false, nullptr);
        for (int y = 0; y < kHeight; ++y)
            EGifPutLine(file, indices.data() + size_t(y) * kWidth, kWidth);
        EGifCloseFile(file, &error);
        GifFreeMapObject(map);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["KiB"] = double(size) / 1024.0;
    setRate(state);
}

// Remembers each result's MP/s for the summary.
class Collector : public benchmark::ConsoleReporter {
public:
    // Keyed by the registered name, e.g. "JPEG/photo/q50_420/orvane".
    std::map<std::string, double> rate;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const auto it = run.counters.find("MP/s");
            // RT_Iteration leaves out aggregate rows such as means, so with repetitions the last
            // plain run's rate remains; function_name is the registered name without the min-time
            // suffix, which is what main looks up.
            if (it != run.counters.end() && run.run_type == Run::RT_Iteration)
                rate[run.run_name.function_name] = it->second.value;
        }
        // Passing the runs on keeps the normal console table.
        ConsoleReporter::ReportRuns(runs);
    }
};

// One case gives our writer a packed word and libjpeg-turbo the matching quality and subsampling.
struct JpegCase {
    const char *label;
    quint32 word;
    int quality;
    bool halved;
};
// The word for q50_420 is 50 | 0x300 = 0x332 (818); q90_444 passes plain 90.
const JpegCase kJpegCases[] = {{"q50_420", 50 | 0x300, 50, true}, {"q90_444", 90, 90, false}};

} // namespace

int main(int argc, char **argv)
{
    // Initialize takes the library's own command-line flags out of argv before registration.
    benchmark::Initialize(&argc, argv);
    // Loads the photo up front so g_photoSource is set for the summary even when a filter leaves
    // out every photo case.
    photo();
    for (int which = 0; which < 2; ++which) {
        for (const JpegCase &c : kJpegCases) {
            // Names run kind/picture/case/writer; the summary rebuilds the same strings to find
            // each rate.
            const std::string base = std::string("JPEG/") + pictureName(which) + "/" + c.label;
            benchmark::RegisterBenchmark((base + "/orvane").c_str(), ourJpeg, which, c.word)
                ->Unit(benchmark::kMillisecond)->MinTime(1.0);
            benchmark::RegisterBenchmark((base + "/libjpeg-turbo").c_str(), turboJpeg, which,
                                         c.quality, c.halved)
                ->Unit(benchmark::kMillisecond)->MinTime(1.0);
        }
    }
    for (int which = 0; which < 2; ++which) {
        const std::string base = std::string("GIF/") + pictureName(which);
        benchmark::RegisterBenchmark((base + "/orvane_SaveGIF").c_str(), ourGif, which)
            ->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
        benchmark::RegisterBenchmark((base + "/giflib_EGifPutLine").c_str(), giflibGif, which)
            ->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
    }
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::printf("\nPhoto: %s\n", g_photoSource.c_str());
    std::printf("%-26s %12s %14s %8s  %s\n", "case", "ours MP/s", "reference MP/s", "ratio", "goal");
    auto line = [&](const std::string &label, const std::string &ours, const std::string &ref,
                    const char *goal) {
        const auto a = collector.rate.find(ours), b = collector.rate.find(ref);
        // A case whose side has no rate, as when a filter excluded it, is left out of the table.
        if (a == collector.rate.end() || b == collector.rate.end())
            return;
        // The ratio is ours over the reference: 120 against 60 MP/s prints 2.00, beside its goal.
        std::printf("%-26s %12.1f %14.1f %8.2f  %s\n", label.c_str(), a->second, b->second,
                    a->second / b->second, goal);
    };
    for (int which = 0; which < 2; ++which) {
        for (const JpegCase &c : kJpegCases) {
            const std::string base = std::string("JPEG/") + pictureName(which) + "/" + c.label;
            line(base, base + "/orvane", base + "/libjpeg-turbo", ">= 1.00 of libjpeg-turbo");
        }
    }
    for (int which = 0; which < 2; ++which) {
        const std::string base = std::string("GIF/") + pictureName(which);
        line(base, base + "/orvane_SaveGIF", base + "/giflib_EGifPutLine", ">= 2.00 of giflib");
    }
    return 0;
}
