// Operations that lay something over the picture: another picture, lines, light.
#include "fx/orvane.h"
#include "fx/stage.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace orv::fx;

#define FX_PAIR_ARGS const FxPicture *dst, int dx, int dy, int dw, int dh, \
                     const FxPicture *src, int sx, int sy, int sw, int sh

namespace {

// Lines of one colour at `alpha` / 255 opacity over a copy of the source:
// rows (and/or columns) whose index within the destination rectangle, less
// `offset`, is a multiple of `period`. A pixel where a row and a column line
// cross is blended once.
void drawLines(const Stage &s, int32_t colour, int alpha, int period, bool rows, bool columns,
               int offset)
{
    const int a = std::clamp(alpha, 0, 255);
    const uint32_t c = pixelFromColour(colour);
    const uint32_t cr = (c >> 16 & 255) * uint32_t(a), cg = (c >> 8 & 255) * uint32_t(a),
                   cb = (c & 255) * uint32_t(a);
    const uint32_t keep = uint32_t(255 - a);
    const auto blend = [&](uint32_t p) {
        return 0xFF000000u | ((p >> 16 & 255) * keep + cr + 127) / 255 << 16
            | ((p >> 8 & 255) * keep + cg + 127) / 255 << 8 | ((p & 255) * keep + cb + 127) / 255;
    };
    const auto onLine = [&](int i) {
        const int m = (i - offset) % period;
        return m == 0;
    };
    std::vector<int> lineColumns;
    if (columns)
        for (int u = 0; u < s.w; ++u)
            if (onLine(s.u0 + u))
                lineColumns.push_back(u);
    for (int v = 0; v < s.h; ++v) {
        const uint32_t *in = s.inRow(v);
        uint32_t *out = s.outRow(v);
        if (rows && onLine(s.v0 + v)) {
            for (int u = 0; u < s.w; ++u)
                out[u] = blend(in[u]);
            continue;
        }
        if (out != in)
            for (int u = 0; u < s.w; ++u)
                out[u] = in[u] | 0xFF000000u;
        else
            for (int u = 0; u < s.w; ++u)
                out[u] |= 0xFF000000u;
        for (int u : lineColumns)
            out[u] = blend(in[u]);
    }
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
    const uint32_t a = uint32_t(std::clamp(alpha, 0, 255)), keep = 255 - a;
    const bool keyed = transparent >= 0 && transparent <= 0xFFFFFF;
    const uint32_t key = pixelFromColour(transparent) & 0xFFFFFFu;
    for (int v = 0; v < s.h; ++v) {
        const uint32_t *in = s.inRow(v);
        uint32_t *out = s.outRow(v);
        for (int u = 0; u < s.w; ++u) {
            const uint32_t p = in[u], q = out[u];
            if (keyed && (p & 0xFFFFFFu) == key) {
                out[u] = q | 0xFF000000u;
                continue;
            }
            out[u] = 0xFF000000u | ((p >> 16 & 255) * a + (q >> 16 & 255) * keep + 127) / 255 << 16
                | ((p >> 8 & 255) * a + (q >> 8 & 255) * keep + 127) / 255 << 8
                | ((p & 255) * a + (q & 255) * keep + 127) / 255;
        }
    }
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
    for (int y = 0; y < h; ++y) {
        uint32_t *row = picture->bits + y * stride;
        const float dy2 = float(y - cy) * float(y - cy);
        if (radius <= 0 || dy2 * invR2 > 1.0f) {
            for (int x = 0; x < w; ++x) {
                const uint32_t p = row[x];
                row[x] = 0xFF000000u | uint32_t(dark[p >> 16 & 255]) << 16
                    | uint32_t(dark[p >> 8 & 255]) << 8 | dark[p & 255];
            }
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const float t = 1.0f - (dx2[size_t(x)] + dy2) * invR2;
            const float f = smooth ? (t > 0.0f ? t * t : 0.0f) : (t >= 0.0f ? 1.0f : 0.0f);
            const uint32_t p = row[x];
            const float r = float(p >> 16 & 255) * (base + f * lr);
            const float g = float(p >> 8 & 255) * (base + f * lg);
            const float b = float(p & 255) * (base + f * lb);
            row[x] = 0xFF000000u | uint32_t(std::min(r + 0.5f, 255.0f)) << 16
                | uint32_t(std::min(g + 0.5f, 255.0f)) << 8 | uint32_t(std::min(b + 0.5f, 255.0f));
        }
    }
}

int32_t fxRGB(int red, int green, int blue)
{
    return clampByte(red) | clampByte(green) << 8 | clampByte(blue) << 16;
}

} // extern "C"
