#include "flash/filters.h"

#include "flash/player.h"
#include "platform/splitgate.h"

#include <QPainter>
#include <QThreadPool>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orv::flash {

namespace {

constexpr size_t kScratchKept = size_t(16) << 20;

// One column pass of the box blur over `rowBytes` bytes a row: whole rows
// at a time, so the loops run over contiguous bytes and vectorise (with
// wider registers where the processor has them). Each row is written and
// the running sums moved on in one loop; the rows the window still needs
// after they are written are kept in a ring of r + 1 rows.
__attribute__((target_clones("avx2", "default"))) void blurColumns(uchar *bits, qsizetype rowBytes, int h, qsizetype stride, int r)
{
    if (r < 1)
        return; // a window of one row leaves every row as it is
    thread_local std::vector<uint32_t> sums;
    thread_local std::vector<uchar> ring;
    const uint32_t win = uint32_t(2 * r + 1), mul = (65536 + win - 1) / win;
    const int kept = std::min(r + 1, h);
    sums.assign(size_t(rowBytes), 0);
    ring.resize(size_t(rowBytes) * size_t(kept));
    uint32_t *__restrict sm = sums.data();
    for (int y = 0; y <= r && y < h; ++y) {
        const uchar *in = bits + qsizetype(y) * stride;
        for (qsizetype i = 0; i < rowBytes; ++i)
            sm[i] += in[i];
    }
    const uchar zero[1] = {0};
    for (int y = 0; y < h; ++y) {
        uchar *__restrict out = bits + qsizetype(y) * stride;
        uchar *__restrict keep = ring.data() + size_t(y % kept) * size_t(rowBytes);
        // Row y - r left the window (its original, from the ring); row
        // y + r + 1 enters it (not yet written).
        const bool adds = y + r + 1 < h, drops = y - r >= 0;
        const uchar *__restrict add = adds ? bits + qsizetype(y + r + 1) * stride : zero;
        const uchar *__restrict drop = drops ? ring.data() + size_t((y - r) % kept) * size_t(rowBytes) : zero;
        if (adds && drops) {
            for (qsizetype i = 0; i < rowBytes; ++i) {
                const uchar was = out[i];
                out[i] = uchar(std::min<uint32_t>(255, (sm[i] * mul) >> 16));
                sm[i] += uint32_t(add[i]) - uint32_t(drop[i]);
                keep[i] = was;
            }
        } else {
            for (qsizetype i = 0; i < rowBytes; ++i) {
                const uchar was = out[i];
                out[i] = uchar(std::min<uint32_t>(255, (sm[i] * mul) >> 16));
                if (adds)
                    sm[i] += add[i];
                if (drops)
                    sm[i] -= drop[i];
                keep[i] = was;
            }
        }
    }
    // Scratch kept for the next blur, unless one huge picture made it huge.
    if (ring.capacity() > kScratchKept)
        std::vector<uchar>().swap(ring);
}

// Runs part(first, end) over [0, n) in pieces (cut at multiples of `align`)
// taken by this thread and, when the work is large enough, a free thread of
// Qt's pool. This thread never waits for a helper that has not begun: it
// takes the pieces left, and waits only for the one the helper is doing.
void inPieces(qsizetype n, qsizetype align, qsizetype work, const std::function<void(qsizetype, qsizetype)> &part)
{
    constexpr int kPieces = 8;
    const qsizetype size = std::max(align, (n / kPieces + align - 1) / align * align);
    const int count = int((n + size - 1) / size);
    static SplitGate gate;
    if (work < (qsizetype(1) << 16) || count < 2 || !gate.open()) {
        part(0, n);
        return;
    }
    struct Shared {
        std::atomic<int> next{0}, done{0};
    };
    const auto shared = std::make_shared<Shared>();
    auto take = [shared, count, size, n, &part] {
        for (int i; (i = shared->next.fetch_add(1)) < count;) {
            part(qsizetype(i) * size, std::min(n, qsizetype(i + 1) * size));
            shared->done.fetch_add(1);
            shared->done.notify_all();
        }
    };
    // The helper may begin after all pieces are taken (and this call has
    // returned): it then finds none and touches nothing but `shared`.
    const auto start = SplitGate::Clock::now();
    QThreadPool::globalInstance()->tryStart(take);
    take();
    const auto worked = SplitGate::Clock::now();
    for (int d; (d = shared->done.load()) < count;)
        shared->done.wait(d);
    gate.report(worked - start, SplitGate::Clock::now() - worked);
}

// Copies rows y0 ... h - 1 of a block w pixels wide (T-sized) turned over
// its diagonal, in tiles that stay in the cache.
template <typename T>
void transposeTiles(const uchar *src, qsizetype srcStride, uchar *dst, qsizetype dstStride, int y0, int w, int h)
{
    constexpr int tile = 32;
    for (int ty = y0; ty < h; ty += tile)
        for (int tx = 0; tx < w; tx += tile)
            for (int y = ty; y < std::min(h, ty + tile); ++y) {
                const T *in = reinterpret_cast<const T *>(src + qsizetype(y) * srcStride);
                for (int x = tx; x < std::min(w, tx + tile); ++x)
                    reinterpret_cast<T *>(dst + qsizetype(x) * dstStride)[y] = in[x];
            }
}

#if defined(__SSE2__)
// Sixteen rows of sixteen bytes turned: four rounds of interleaving.
inline void transpose16x16(const uchar *src, qsizetype srcStride, uchar *dst, qsizetype dstStride)
{
    __m128i a[16], b[16];
    for (int i = 0; i < 16; ++i)
        a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i * srcStride));
    // Each round interleaves the rows of the upper half with those of the lower.
    const auto round = [](const __m128i *from, __m128i *to) {
        for (int i = 0; i < 8; ++i) {
            to[2 * i] = _mm_unpacklo_epi8(from[i], from[i + 8]);
            to[2 * i + 1] = _mm_unpackhi_epi8(from[i], from[i + 8]);
        }
    };
    round(a, b);
    round(b, a);
    round(a, b);
    round(b, a);
    for (int i = 0; i < 16; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i * dstStride), a[i]);
}

// Four rows of four 32-bit pixels turned.
inline void transpose4x4(const uchar *src, qsizetype srcStride, uchar *dst, qsizetype dstStride)
{
    const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
    const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + srcStride));
    const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 2 * srcStride));
    const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 3 * srcStride));
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpackhi_epi32(r0, r1);
    const __m128i t2 = _mm_unpacklo_epi32(r2, r3), t3 = _mm_unpackhi_epi32(r2, r3);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_unpacklo_epi64(t0, t2));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + dstStride), _mm_unpackhi_epi64(t0, t2));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * dstStride), _mm_unpacklo_epi64(t1, t3));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 3 * dstStride), _mm_unpackhi_epi64(t1, t3));
}
#endif

// The same, whole squares of pixels at a time in vector registers where
// the instructions are there, the edges left over pixel by pixel.
template <typename T>
void transpose(const uchar *src, qsizetype srcStride, uchar *dst, qsizetype dstStride, int w, int h)
{
#if defined(__SSE2__)
    constexpr int n = sizeof(T) == 1 ? 16 : 4;
    const int fullW = w / n * n, fullH = h / n * n;
    // Squares in bands of rows, so the rows read stay in the cache.
    for (int y = 0; y < fullH; y += n)
        for (int x = 0; x < fullW; x += n) {
            const uchar *from = src + qsizetype(y) * srcStride + qsizetype(x) * qsizetype(sizeof(T));
            uchar *to = dst + qsizetype(x) * dstStride + qsizetype(y) * qsizetype(sizeof(T));
            if constexpr (sizeof(T) == 1)
                transpose16x16(from, srcStride, to, dstStride);
            else
                transpose4x4(from, srcStride, to, dstStride);
        }
    // The columns right of the squares, then the rows below them.
    if (fullW < w)
        for (int y = 0; y < fullH; ++y) {
            const T *in = reinterpret_cast<const T *>(src + qsizetype(y) * srcStride);
            for (int x = fullW; x < w; ++x)
                reinterpret_cast<T *>(dst + qsizetype(x) * dstStride)[y] = in[x];
        }
    if (fullH < h)
        transposeTiles<T>(src, srcStride, dst, dstStride, fullH, w, h);
#else
    transposeTiles<T>(src, srcStride, dst, dstStride, 0, w, h);
#endif
}

// Separable box blur of a plane of bytes (`channels` to a pixel), `passes`
// times. Running sums make every pixel cost the same whatever the radius.
// The row passes run as column passes over the plane turned on its
// diagonal, so both directions go through the vectorised loops.
template <int channels>
void blurPlane(uchar *bits, int w, int h, qsizetype stride, int rx, int ry, int passes)
{
    using Pixel = std::conditional_t<channels == 4, uint32_t, uint8_t>;
    if (w < 1 || h < 1)
        return;
    if (rx > 0 && w > 1) {
        thread_local std::vector<uchar> turned;
        const qsizetype turnedStride = qsizetype(h) * channels;
        turned.resize(size_t(turnedStride) * size_t(w));
        uchar *t = turned.data();
        const qsizetype work = turnedStride * w;
        // Rows of the picture become columns of the turned plane: each half
        // of them is turned, blurred and turned back on its own.
        inPieces(h, 16, work, [&](qsizetype first, qsizetype end) {
            const int rows = int(end - first);
            transpose<Pixel>(bits + first * stride, stride, t + first * channels, turnedStride, w, rows);
            for (int pass = 0; pass < passes; ++pass)
                blurColumns(t + first * channels, rows * channels, w, turnedStride, std::min(rx, w));
            transpose<Pixel>(t + first * channels, turnedStride, bits + first * stride, stride, rows, w);
        });
        if (turned.capacity() > kScratchKept)
            std::vector<uchar>().swap(turned);
    }
    if (ry > 0 && h > 1)
        inPieces(qsizetype(w) * channels, 32, qsizetype(w) * channels * h, [&](qsizetype first, qsizetype end) {
            for (int pass = 0; pass < passes; ++pass)
                blurColumns(bits + first, end - first, h, stride, std::min(ry, h));
        });
}

// A premultiplied picture blurred, all four channels.
void boxBlur(QImage &img, int rx, int ry, int passes)
{
    blurPlane<4>(img.bits(), img.width(), img.height(), img.bytesPerLine(), rx, ry, passes);
}

// The layer's alpha (or its inverse) alone, blurred: a quarter of the work
// of blurring the picture, and all a shadow, glow or bevel needs.
QImage blurredAlpha(const QImage &layer, bool inverse, int rx, int ry, int passes)
{
    QImage a(layer.size(), QImage::Format_Alpha8);
    const int w = layer.width(), h = layer.height();
    for (int y = 0; y < h; ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        uchar *dst = a.scanLine(y);
        for (int x = 0; x < w; ++x)
            dst[x] = uchar(inverse ? 255 - qAlpha(src[x]) : qAlpha(src[x]));
    }
    blurPlane<1>(a.bits(), a.width(), a.height(), a.bytesPerLine(), rx, ry, passes);
    return a;
}

int alphaAt(const QImage &img, int x, int y)
{
    return x < 0 || y < 0 || x >= img.width() || y >= img.height() ? 0 : img.constScanLine(y)[x];
}

// Inner shadow or glow: the blurred outside, shifted, seen only inside.
QImage innerShadow(const QImage &layer, const Filter &f, int rx, int ry, int passes, double distance)
{
    const QImage outside = blurredAlpha(layer, true, rx, ry, passes);
    const int dx = int(std::lround(std::cos(f.angle) * distance)), dy = int(std::lround(std::sin(f.angle) * distance));
    const double strength = std::clamp(f.strength, 0.0, 255.0) * f.colour.alphaF();
    QImage out = f.knockout ? QImage(layer.size(), QImage::Format_ARGB32_Premultiplied) : layer.copy();
    if (f.knockout)
        out.fill(Qt::transparent);
    QPainter p(&out);
    QImage shade(layer.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < layer.height(); ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        QRgb *dst = reinterpret_cast<QRgb *>(shade.scanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
            // Beyond the picture lies the outside too.
            const int sx = x - dx, sy = y - dy;
            const int o = sx < 0 || sy < 0 || sx >= layer.width() || sy >= layer.height() ? 255 : alphaAt(outside, sx, sy);
            const int a = std::min(255, int(o * strength)) * qAlpha(src[x]) / 255;
            dst[x] = qRgba(f.colour.red() * a / 255, f.colour.green() * a / 255, f.colour.blue() * a / 255, a);
        }
    }
    p.drawImage(0, 0, shade);
    return out;
}

// Bevel: the lit and shaded sides of the edges, from the blurred shape
// shifted against itself, inside, outside or on both sides of the edge.
QImage bevel(const QImage &layer, const Filter &f, int rx, int ry, int passes, double distance)
{
    const QImage blurred = blurredAlpha(layer, false, rx, ry, passes);
    const int dx = int(std::lround(std::cos(f.angle) * distance)), dy = int(std::lround(std::sin(f.angle) * distance));
    const double strength = std::clamp(f.strength, 0.0, 255.0);
    QImage edges(layer.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < layer.height(); ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        QRgb *dst = reinterpret_cast<QRgb *>(edges.scanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
            const int lit = alphaAt(blurred, x + dx, y + dy), dark = alphaAt(blurred, x - dx, y - dy);
            const int a = qAlpha(src[x]);
            const int mask = f.onTop ? 255 : f.inner ? a : 255 - a;
            const int h = std::min(255, int(std::max(0, lit - dark) * strength)) * mask / 255 * f.highlight.alpha() / 255;
            const int s = std::min(255, int(std::max(0, dark - lit) * strength)) * mask / 255 * f.colour.alpha() / 255;
            const QColor &c = h >= s ? f.highlight : f.colour;
            const int v = std::max(h, s);
            dst[x] = qRgba(c.red() * v / 255, c.green() * v / 255, c.blue() * v / 255, v);
        }
    }
    QImage out = f.knockout ? QImage(layer.size(), QImage::Format_ARGB32_Premultiplied) : layer.copy();
    if (f.knockout)
        out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, edges);
    return out;
}

} // namespace

void applyFilters(QImage &layer, const std::vector<Filter> &filters, double scale)
{
    for (const Filter &f : filters) {
        const int rx = std::clamp(int(f.blurX * scale / 2), 0, 255), ry = std::clamp(int(f.blurY * scale / 2), 0, 255);
        const int passes = std::clamp(f.passes, 1, 3);
        if (f.type == Filter::Blur) {
            boxBlur(layer, rx, ry, passes);
        } else if ((f.type == Filter::DropShadow || f.type == Filter::Glow) && f.inner) {
            layer = innerShadow(layer, f, rx, ry, passes, f.type == Filter::DropShadow ? f.distance * scale : 0);
        } else if (f.type == Filter::Bevel) {
            layer = bevel(layer, f, rx, ry, passes, f.distance * scale);
        } else if (f.type == Filter::DropShadow || f.type == Filter::Glow) {
            // The blurred alpha, strengthened, in the filter's colour.
            const QImage alpha = blurredAlpha(layer, false, rx, ry, passes);
            QImage shadow(layer.size(), QImage::Format_ARGB32_Premultiplied);
            const double gain = std::clamp(f.strength, 0.0, 255.0) * f.colour.alphaF();
            std::array<QRgb, 256> tint;
            for (int i = 0; i < 256; ++i) {
                const int a = std::min(255, int(i * gain));
                tint[size_t(i)] = qRgba(f.colour.red() * a / 255, f.colour.green() * a / 255, f.colour.blue() * a / 255, a);
            }
            const int w = layer.width(), h = layer.height();
            for (int y = 0; y < h; ++y) {
                const uchar *src = alpha.constScanLine(y);
                QRgb *dst = reinterpret_cast<QRgb *>(shadow.scanLine(y));
                for (int x = 0; x < w; ++x)
                    dst[x] = tint[src[x]];
            }
            QImage out(layer.size(), QImage::Format_ARGB32_Premultiplied);
            out.fill(Qt::transparent);
            QPainter p(&out);
            const double d = f.type == Filter::DropShadow ? f.distance * scale : 0;
            p.drawImage(QPointF(std::cos(f.angle) * d, std::sin(f.angle) * d), shadow);
            p.setCompositionMode(f.knockout ? QPainter::CompositionMode_DestinationOut : QPainter::CompositionMode_SourceOver);
            p.drawImage(0, 0, layer);
            p.end();
            layer = out;
        } else if (f.type == Filter::ColorMatrix) {
            const float *m = f.matrix;
            for (int y = 0; y < layer.height(); ++y) {
                QRgb *px = reinterpret_cast<QRgb *>(layer.scanLine(y));
                for (int x = 0; x < layer.width(); ++x) {
                    const int a = qAlpha(px[x]);
                    const double r = a ? qRed(px[x]) * 255.0 / a : 0, g = a ? qGreen(px[x]) * 255.0 / a : 0, b = a ? qBlue(px[x]) * 255.0 / a : 0;
                    auto ch = [](double v) { return std::clamp(int(v), 0, 255); };
                    const int na = ch(m[15] * r + m[16] * g + m[17] * b + m[18] * a + m[19]);
                    const int nr = ch(m[0] * r + m[1] * g + m[2] * b + m[3] * a + m[4]);
                    const int ng = ch(m[5] * r + m[6] * g + m[7] * b + m[8] * a + m[9]);
                    const int nb = ch(m[10] * r + m[11] * g + m[12] * b + m[13] * a + m[14]);
                    px[x] = qRgba(nr * na / 255, ng * na / 255, nb * na / 255, na);
                }
            }
        }
    }
}

void filterPicture(QImage &picture, const std::vector<Filter> &filters)
{
    if (picture.format() == QImage::Format_ARGB32_Premultiplied)
        applyFilters(picture, filters, 1.0);
}

} // namespace orv::flash
