// Operations that lay something over the picture: another picture, lines, light.
#include "fx/orvane.h"
#include "fx/stage.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace orv::fx;

namespace {

// Lines of one colour at `alpha` / 255 opacity over a copy of the source:
// rows (and/or columns) whose index within the destination rectangle, less
// `offset`, is a multiple of `period`. A pixel where a row and a column line
// cross is blended once.
void drawLines(const Stage &s, int32_t colour, int alpha, int period, bool rows, bool columns,
               int offset)
{
    const int a = std::clamp(alpha, 0, 255);
    unsigned char tr[256], tg[256], tb[256];
    const int cr = (colour & 255) * a, cg = (colour >> 8 & 255) * a, cb = (colour >> 16 & 255) * a;
    for (int k = 0; k < 256; ++k) {
        tr[k] = (unsigned char)((k * (255 - a) + cr + 127) / 255);
        tg[k] = (unsigned char)((k * (255 - a) + cg + 127) / 255);
        tb[k] = (unsigned char)((k * (255 - a) + cb + 127) / 255);
    }
    const auto blend = [&](uint32_t p) {
        return 0xFF000000u | uint32_t(tr[p >> 16 & 255]) << 16 | uint32_t(tg[p >> 8 & 255]) << 8
            | tb[p & 255];
    };
    const auto onLine = [&](int i) { return (i - offset) % period == 0; };
    std::vector<int> lineColumns;
    if (columns)
        for (int u = 0, w = s.w; u < w; ++u)
            if (onLine(s.u0 + u))
                lineColumns.push_back(u);
    forRows(s.h, s.w, [&](int first, int end) {
        for (int v = first; v < end; ++v) {
            const uint32_t *in = s.inRow(v);
            uint32_t *out = s.outRow(v);
            if (rows && onLine(s.v0 + v)) {
                for (int u = 0, w = s.w; u < w; ++u)
                    out[u] = blend(in[u]);
                continue;
            }
            if (out != in)
                for (int u = 0, w = s.w; u < w; ++u)
                    out[u] = in[u] | 0xFF000000u;
            else
                for (int u = 0, w = s.w; u < w; ++u)
                    out[u] |= 0xFF000000u;
            for (int u : lineColumns)
                out[u] = blend(in[u]);
        }
    });
}

// Source over destination at a / 255 opacity, channel by channel, over
// bytes in 16-bit lanes: s * a + d * (255 - a) + 127 stays below 65535,
// where (x + 1 + (x >> 8)) >> 8 is exactly x / 255. Source pixels of the
// key colour (when keyed) leave the destination as it is.
__attribute__((target_clones("avx2", "default"))) void blendRows(const Stage &s, int first, int end, uint16_t a,
                                                               bool keyed, uint32_t key)
{
    const uint16_t keep = uint16_t(255 - a);
    thread_local std::vector<uint32_t> mixedRow;
    mixedRow.resize(size_t(s.w));
    for (int v = first; v < end; ++v) {
        const uint32_t *in = s.inRow(v);
        uint32_t *out = s.outRow(v);
        const uint8_t *__restrict ps = reinterpret_cast<const uint8_t *>(in);
        const uint8_t *__restrict pd = reinterpret_cast<const uint8_t *>(out);
        uint8_t *__restrict pm = reinterpret_cast<uint8_t *>(mixedRow.data());
        for (int i = 0, n = s.w * 4; i < n; ++i) {
            const uint16_t x = uint16_t(uint16_t(ps[i] * a) + uint16_t(pd[i] * keep) + 127);
            pm[i] = uint8_t((x + 1 + (x >> 8)) >> 8);
        }
        const uint32_t *mixed = mixedRow.data();
        for (int u = 0, w = s.w; u < w; ++u)
            out[u] = 0xFF000000u | (keyed && (in[u] & 0xFFFFFFu) == key ? out[u] : mixed[u]);
    }
}

// A row of the spotlight: each channel times ambient + f * light, with f
// worked out here from the squared distances along the row (dx2) and from
// the centre's row (dy2), so the whole row is one vector loop.
template <bool Smooth>
[[gnu::always_inline]] inline void spotRow(uint32_t *__restrict row, const float *__restrict dx2, float dy2,
                                           float invR2, int w, float base, float lr, float lg, float lb)
{
    for (int x = 0; x < w; ++x) {
        float f;
        if constexpr (Smooth) {
            float t = 1.0f - (dx2[x] + dy2) * invR2;
            t = t < 0.0f ? 0.0f : t;
            f = t * t;
        } else {
            f = (dx2[x] + dy2) * invR2 < 1.0f ? 1.0f : 0.0f;
        }
        const uint32_t p = row[x];
        const float r = float(int(p >> 16 & 255)) * (base + f * lr);
        const float g = float(int(p >> 8 & 255)) * (base + f * lg);
        const float b = float(int(p & 255)) * (base + f * lb);
        row[x] = 0xFF000000u | uint32_t(int(std::min(r + 0.5f, 255.0f))) << 16
            | uint32_t(int(std::min(g + 0.5f, 255.0f))) << 8 | uint32_t(int(std::min(b + 0.5f, 255.0f)));
    }
}

__attribute__((target_clones("avx2", "default"))) void lightRow(uint32_t *row, const float *dx2, float dy2,
                                                              float invR2, bool smooth, int w, float base,
                                                              float lr, float lg, float lb)
{
    if (smooth)
        spotRow<true>(row, dx2, dy2, invR2, w, base, lr, lg, lb);
    else
        spotRow<false>(row, dx2, dy2, invR2, w, base, lr, lg, lb);
}

} // namespace

extern "C" {

void fxAlphaBlend(FX_PAIR_ARGS, int alpha, int32_t transparent)
{
    Stage s;
    if (!s.prepare(dst, {dx, dy, dw, dh}, src, {sx, sy, sw, sh}, Access::Direct))
        return;
    // Source over destination at alpha / 255 opacity, channel by channel;
    // source pixels of the transparent colour leave the destination as it is.
    const uint16_t a = uint16_t(std::clamp(alpha, 0, 255));
    const bool keyed = transparent >= 0 && transparent <= 0xFFFFFF;
    const uint32_t key = pixelFromColour(transparent) & 0xFFFFFFu;
    forRows(s.h, s.w, [&](int first, int end) { blendRows(s, first, end, a, keyed, key); });
}

void fxGridelines(FX_PAIR_ARGS, int32_t colour, int alpha, int spacing)
{
    Stage s;
    if (!s.prepare(dst, {dx, dy, dw, dh}, src, {sx, sy, sw, sh}, Access::Direct))
        return;
    // A grid of one-pixel lines with `spacing` pixels between them, drawn
    // translucently in the colour.
    drawLines(s, colour, alpha, std::clamp(spacing, 0, 1 << 20) + 1, true, true, 0);
}

void fxScanlines(FX_PAIR_ARGS, int32_t colour, int alpha, int size, int horizontal, int vertical,
                 int offset)
{
    Stage s;
    if (!s.prepare(dst, {dx, dy, dw, dh}, src, {sx, sy, sw, sh}, Access::Direct))
        return;
    // Like a television screen: translucent one-pixel lines with `size`
    // pixels between them.
    const int period = std::clamp(size, 0, 1 << 20) + 1;
    drawLines(s, colour, alpha, period, horizontal != 0, vertical != 0, ((offset % period) + period) % period);
}

void fxLight(const FxPicture *picture, int cx, int cy, int32_t colour, int range, int strength,
             int ambient, int smooth)
{
    if (!validPicture(picture))
        return;
    // A spotlight: each channel is multiplied by ambient + 2 * strength * f *
    // light, where f falls from 1 at the centre to 0 at the spot's radius
    // ((1 - d^2 / r^2)^2 when smooth) and light is the colour's channel / 255.
    const int w = picture->width, h = picture->height;
    cx = std::clamp(cx, -(1 << 20), 1 << 20);
    cy = std::clamp(cy, -(1 << 20), 1 << 20);
    const double far = std::sqrt(double(std::max(std::abs(cx), std::abs(w - 1 - cx)))
                                     * std::max(std::abs(cx), std::abs(w - 1 - cx))
                                 + double(std::max(std::abs(cy), std::abs(h - 1 - cy)))
                                     * std::max(std::abs(cy), std::abs(h - 1 - cy)));
    const double radius = std::clamp(range, 0, 4096) / 255.0 * std::max(far, 1.0);
    const float base = float(std::clamp(ambient, 0, 1020)) / 255.0f;
    const float gain = 2.0f * float(std::clamp(strength, 0, 1020)) / 255.0f;
    const float lr = float(colour & 255) / 255.0f * gain;
    const float lg = float(colour >> 8 & 255) / 255.0f * gain;
    const float lb = float(colour >> 16 & 255) / 255.0f * gain;

    unsigned char dark[256];
    for (int c = 0; c < 256; ++c)
        dark[c] = (unsigned char)std::min(255, int(float(c) * base + 0.5f));
    const float invR2 = radius > 0 ? float(1.0 / (radius * radius)) : 0.0f;
    std::vector<float> dx2(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        dx2[size_t(x)] = float(x - cx) * float(x - cx);
    const ptrdiff_t stride = picture->bytesPerLine / 4;
    forRows(h, w, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            uint32_t *row = picture->bits + y * stride;
            const float dy2 = float(y - cy) * float(y - cy);
            if (radius <= 0 || dy2 * invR2 >= 1.0f) {
                for (int x = 0; x < w; ++x) {
                    const uint32_t p = row[x];
                    row[x] = 0xFF000000u | uint32_t(dark[p >> 16 & 255]) << 16
                        | uint32_t(dark[p >> 8 & 255]) << 8 | dark[p & 255];
                }
                continue;
            }
            lightRow(row, dx2.data(), dy2, invR2, smooth != 0, w, base, lr, lg, lb);
        }
    });
}

int32_t fxRGB(int red, int green, int blue)
{
    return fxComposeRGB(red, green, blue);
}

} // extern "C"
