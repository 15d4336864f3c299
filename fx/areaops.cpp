// Operations that read neighbouring or other source pixels. They work from a
// private copy of the source, so the destination can be the source itself.
#include "fx/orvane.h"
#include "fx/stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace orv::fx;

namespace {

void makeOpaque(const Stage &s, int v)
{
    uint32_t *out = s.outRow(v);
    for (int u = 0, w = s.w; u < w; ++u)
        out[u] |= 0xFF000000u;
}

const uint8_t *bytes(const uint32_t *p) { return reinterpret_cast<const uint8_t *>(p); }

// Shared by relief, raised and sunken relief: the directional difference
// K = (right + below + below-right) - (left + above + above-left), i.e. the
// slope seen by a light from the top left. out = base + gain * K / 256, with
// base the pixel itself or mid-grey. Kept in 16-bit lanes so that it
// vectorises: K * 32 and gain * 8 fit, and the high half of their product is
// gain * K / 256.
__attribute__((target_clones("avx2", "default"))) void directionalRows(const Stage &s, int first, int end, int gain,
                                                                      bool onGrey)
{
    const int n = s.w * 4;
    const int16_t g = int16_t(gain * 8);
    const int16_t keep = onGrey ? 0 : 1;
    const int16_t grey = onGrey ? 128 : 0;
    for (int v = first; v < end; ++v) {
        const uint8_t *__restrict a = bytes(s.inRow(v - 1));
        const uint8_t *__restrict b = bytes(s.inRow(v));
        const uint8_t *__restrict c = bytes(s.inRow(v + 1));
        uint8_t *__restrict o = reinterpret_cast<uint8_t *>(s.outRow(v));
        for (int i = 0; i < n; ++i) {
            const int16_t k = int16_t(int16_t(b[i + 4] + c[i] + c[i + 4]) - int16_t(b[i - 4] + a[i] + a[i - 4]));
            const int16_t t = int16_t((int32_t(int16_t(k * 32)) * g) >> 16);
            int16_t x = int16_t(keep * b[i] + grey + t);
            x = x < 0 ? int16_t(0) : x;
            x = x > 255 ? int16_t(255) : x;
            o[i] = uint8_t(x);
        }
        makeOpaque(s, v);
    }
}

void directional(const Stage &s, int gain, bool onGrey)
{
    forRows(s.h, s.w, [&](int first, int end) { directionalRows(s, first, end, gain, onGrey); });
}

// 3x3 Gaussian [1 2 1] x [1 2 1] / 16, done as a vertical then a horizontal
// pass over bytes; edge pixels repeat outwards.
__attribute__((target_clones("avx2", "default"))) void blurRows(const Stage &s, int first, int end)
{
    const int n = (s.w + 2) * 4;
    thread_local std::vector<uint16_t> column;
    column.resize(static_cast<size_t>(n));
    for (int v = first; v < end; ++v) {
        const uint8_t *__restrict a = bytes(s.inRow(v - 1) - 1);
        const uint8_t *__restrict b = bytes(s.inRow(v) - 1);
        const uint8_t *__restrict c = bytes(s.inRow(v + 1) - 1);
        uint16_t *__restrict t = column.data();
        for (int i = 0; i < n; ++i)
            t[i] = uint16_t(uint16_t(a[i] + c[i]) + uint16_t(b[i] << 1));
        uint8_t *__restrict o = reinterpret_cast<uint8_t *>(s.outRow(v));
        const int m = s.w * 4;
        for (int i = 0; i < m; ++i)
            o[i] = uint8_t(uint16_t(uint16_t(t[i] + t[i + 8]) + uint16_t(t[i + 4] << 1) + 8) >> 4);
        makeOpaque(s, v);
    }
}

// Block rows of the mosaic from row `first` (where a block row starts) to
// `end`: channel sums down each column, then across each block.
void mosaicRows(const Stage &s, int n, int first, int end)
{
    const int w = s.w;
    std::vector<uint32_t> sums(size_t(w) * 3), row(static_cast<size_t>(w));
    uint32_t *cr = sums.data(), *cg = cr + w, *cb = cg + w, *line = row.data();
    // Small blocks are many and their means the most work: the rounded mean
    // of every possible total of a whole block is looked up.
    std::vector<uint8_t> means;
    uint32_t meansCount = 0;
    for (int v = first; v < end;) {
        const int rows = std::min(n - (s.v0 + v) % n, end - v);
        std::fill(sums.begin(), sums.end(), 0u);
        for (int r = 0; r < rows; ++r) {
            const uint32_t *in = s.inRow(v + r);
            for (int u = 0; u < w; ++u) {
                cr[u] += in[u] >> 16 & 255;
                cg[u] += in[u] >> 8 & 255;
                cb[u] += in[u] & 255;
            }
        }
        // Most blocks hold n x rows pixels: their rounded means by multiplying.
        const uint32_t fullCount = uint32_t(n) * uint32_t(rows);
        const double inverse = 1.0 / fullCount;
        if (fullCount <= 256 && fullCount != meansCount) {
            means.resize(size_t(fullCount) * 255 + 1);
            for (uint32_t total = 0; total < means.size(); ++total)
                means[total] = uint8_t((total + fullCount / 2) / fullCount);
            meansCount = fullCount;
        }
        const uint8_t *lookup = fullCount == meansCount ? means.data() : nullptr;
        // Only the first block may be cut by the rectangle's corner.
        for (int left = 0, cut = s.u0 % n; left < w; cut = 0) {
            const int right = std::min(w, left + n - cut);
            uint32_t tr = 0, tg = 0, tb = 0;
            for (int u = left; u < right; ++u) {
                tr += cr[u];
                tg += cg[u];
                tb += cb[u];
            }
            const uint32_t count = uint32_t(right - left) * uint32_t(rows);
            uint32_t pixel;
            if (lookup && count == fullCount) {
                pixel = 0xFF000000u | uint32_t(lookup[tr]) << 16 | uint32_t(lookup[tg]) << 8 | lookup[tb];
            } else {
                const auto mean = [&](uint32_t total) {
                    const uint32_t x = total + count / 2;
                    if (count != fullCount)
                        return x / count;
                    // The estimate is off by at most one either way.
                    uint32_t q = uint32_t(double(x) * inverse);
                    q -= q * count > x;
                    q += (q + 1) * count <= x;
                    return q;
                };
                pixel = 0xFF000000u | mean(tr) << 16 | mean(tg) << 8 | mean(tb);
            }
            for (int u = left; u < right; ++u)
                line[u] = pixel;
            left = right;
        }
        for (int r = 0; r < rows; ++r)
            std::memcpy(s.outRow(v + r), line, size_t(w) * 4);
        v += rows;
    }
}

int gainOf(double amount)
{
    if (!std::isfinite(amount))
        return 0;
    return int(std::lround(std::clamp(amount, -15.99, 15.99) * 256.0));
}

} // namespace

extern "C" {

void fxBlur(FX_PAIR_ARGS)
{
    Stage s;
    if (!s.prepare(dst, {dx, dy, dw, dh}, src, {sx, sy, sw, sh}, Access::Copy, 1))
        return;
    forRows(s.h, s.w, [&](int first, int end) { blurRows(s, first, end); });
}

void fxRelief(FX_PAIR_ARGS)
{
    Stage s;
    if (!s.prepare(dst, {dx, dy, dw, dh}, src, {sx, sy, sw, sh}, Access::Copy, 1))
        return;
    // Classic emboss: the directional difference on mid-grey, halved so that
    // ordinary edges stay within range; flat areas turn grey.
    directional(s, 128, true);
}

void fxEngrave(FX_PAIR_ARGS, double height)
{
    Stage s;
    if (!s.prepare(dst, {dx, dy, dw, dh}, src, {sx, sy, sw, sh}, Access::Copy, 1))
        return;
    // Raised relief: the picture plus height times the directional
    // difference, so edges facing the top-left light brighten.
    directional(s, gainOf(height), false);
}

void fxEmboss(FX_PAIR_ARGS, double depth)
{
    Stage s;
    if (!s.prepare(dst, {dx, dy, dw, dh}, src, {sx, sy, sw, sh}, Access::Copy, 1))
        return;
    // Sunken relief: the same difference subtracted, as if lit from the
    // bottom right.
    directional(s, -gainOf(depth), false);
}

void fxMirror(FX_PAIR_ARGS, int horizontal, int vertical, const FxPicture *work)
{
    (void)work;
    Stage s;
    if (!s.prepare(dst, {dx, dy, dw, dh}, src, {sx, sy, sw, sh}, Access::Copy, 0, horizontal != 0,
                   vertical != 0))
        return;
    // The copy is gathered already flipped about the destination rectangle.
    forRows(s.h, s.w, [&](int first, int end) {
        for (int v = first; v < end; ++v) {
            std::memcpy(s.outRow(v), s.inRow(v), size_t(s.w) * 4);
            makeOpaque(s, v);
        }
    });
}

void fxMosaic(FX_PAIR_ARGS, int blockSize)
{
    // In place is safe: each row of blocks is read whole before it is written.
    Stage s;
    if (!s.prepare(dst, {dx, dy, dw, dh}, src, {sx, sy, sw, sh}, Access::Direct))
        return;
    // Blocks of blockSize x blockSize from the rectangle's top left, each
    // filled with the rounded mean of its pixels.
    const int n = std::clamp(blockSize, 1, std::max(dw, dh));
    const int w = s.w;
    // Rows of blocks go to the two threads whole: the first ends where the
    // rectangle's first block row does.
    const int top = std::min(n - s.v0 % n, s.h);
    forRows(s.h - top, w, [&](int first, int end) {
        // The first band of rows also takes the top block row.
        mosaicRows(s, n, first == 0 ? 0 : top + first, top + end);
    }, n);
}

} // extern "C"
