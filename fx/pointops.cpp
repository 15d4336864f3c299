// Operations where each pixel depends only on the source pixel under it.
#include "fx/orvane.h"
#include "fx/stage.h"

#include <algorithm>
#include <cmath>

using namespace orv::fx;

#define FX_PAIR_ARGS const FxPicture *dst, int dx, int dy, int dw, int dh, \
                     const FxPicture *src, int sx, int sy, int sw, int sh
#define FX_STAGE(stage) \
    Stage stage;         \
    if (!stage.prepare(dst, {dx, dy, dw, dh}, src, {sx, sy, sw, sh}, Access::Direct)) return

namespace {

using Lut = unsigned char[256];

// The same table for all three channels, or one per channel.
void applyLuts(const Stage &s, const Lut &r, const Lut &g, const Lut &b)
{
    for (int v = 0; v < s.h; ++v) {
        const uint32_t *in = s.inRow(v);
        uint32_t *out = s.outRow(v);
        for (int u = 0; u < s.w; ++u) {
            const uint32_t p = in[u];
            out[u] = 0xFF000000u | uint32_t(r[p >> 16 & 255]) << 16 | uint32_t(g[p >> 8 & 255]) << 8
                | b[p & 255];
        }
    }
}

void applyLut(const Stage &s, const Lut &t) { applyLuts(s, t, t, t); }

int red(int32_t colour) { return colour & 255; }
int green(int32_t colour) { return colour >> 8 & 255; }
int blue(int32_t colour) { return colour >> 16 & 255; }

// Rec. 601 luma in 16-bit fixed point (the weights sum to 65536).
inline uint32_t luma(uint32_t p)
{
    return ((p >> 16 & 255) * 19595u + (p >> 8 & 255) * 38470u + (p & 255) * 7471u + 32768u) >> 16;
}

} // namespace

extern "C" {

void fxBrightness(FX_PAIR_ARGS, int change)
{
    FX_STAGE(s);
    // Brightness shifts every channel by the same amount.
    Lut t;
    for (int c = 0; c < 256; ++c)
        t[c] = (unsigned char)clampByte(c + std::clamp(change, -255, 255));
    applyLut(s, t);
}

void fxGamma(FX_PAIR_ARGS, double gamma)
{
    FX_STAGE(s);
    // Power curve out = 255 * (in / 255) ^ (1 / gamma): above 1 brightens the
    // mid-tones, below 1 darkens them; black and white stay.
    if (!std::isfinite(gamma))
        gamma = 1.0;
    const double e = 1.0 / std::clamp(gamma, 0.01, 100.0);
    Lut t;
    for (int c = 0; c < 256; ++c)
        t[c] = (unsigned char)std::lround(255.0 * std::pow(c / 255.0, e));
    applyLut(s, t);
}

void fxInversion(FX_PAIR_ARGS, int level)
{
    FX_STAGE(s);
    // Solarisation: channels brighter than 255 - level are inverted, so 0
    // leaves the picture alone and 255 turns all but black into its negative.
    const int threshold = 255 - std::clamp(level, 0, 255);
    Lut t;
    for (int c = 0; c < 256; ++c)
        t[c] = (unsigned char)(c > threshold ? 255 - c : c);
    applyLut(s, t);
}

void fxInvert(FX_PAIR_ARGS)
{
    FX_STAGE(s);
    // The negative: every channel becomes 255 minus itself.
    for (int v = 0; v < s.h; ++v) {
        const uint32_t *in = s.inRow(v);
        uint32_t *out = s.outRow(v);
        for (int u = 0; u < s.w; ++u)
            out[u] = ~in[u] | 0xFF000000u;
    }
}

void fxReduceColors(FX_PAIR_ARGS, int level)
{
    FX_STAGE(s);
    // Posterisation: each channel falls into ceil(256 / level) equal bands,
    // and each band takes one evenly spaced value from black to full.
    const int step = std::clamp(level, 1, 255);
    const int bands = (256 + step - 1) / step;
    Lut t;
    for (int c = 0; c < 256; ++c)
        t[c] = (unsigned char)(bands >= 256 ? c : ((c * bands / 256) * 510 / (bands - 1) + 1) / 2);
    applyLut(s, t);
}

void fxTone(FX_PAIR_ARGS, int32_t colour, int amount)
{
    FX_STAGE(s);
    // Colour overlay: every pixel moves towards the colour by amount / 255.
    const int a = std::clamp(amount, 0, 255);
    Lut t[3];
    const int target[3] = {red(colour), green(colour), blue(colour)};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 256; ++c)
            t[k][c] = (unsigned char)((c * (255 - a) + target[k] * a + 127) / 255);
    applyLuts(s, t[0], t[1], t[2]);
}

void fxAmbientLight(FX_PAIR_ARGS, int32_t colour, int amount)
{
    FX_STAGE(s);
    // Coloured light over the whole picture: the light (colour scaled by
    // amount / 255) is screened onto each channel, which brightens towards
    // the light's colour and never clips.
    const int a = std::clamp(amount, 0, 255);
    Lut t[3];
    const int light[3] = {red(colour), green(colour), blue(colour)};
    for (int k = 0; k < 3; ++k) {
        const int l = (light[k] * a + 127) / 255;
        for (int c = 0; c < 256; ++c)
            t[k][c] = (unsigned char)(c + ((255 - c) * l + 127) / 255);
    }
    applyLuts(s, t[0], t[1], t[2]);
}

void fxGreyscale(FX_PAIR_ARGS)
{
    FX_STAGE(s);
    // Each pixel becomes its Rec. 601 luma (0.299 R + 0.587 G + 0.114 B).
    for (int v = 0; v < s.h; ++v) {
        const uint32_t *in = s.inRow(v);
        uint32_t *out = s.outRow(v);
        for (int u = 0; u < s.w; ++u)
            out[u] = 0xFF000000u | luma(in[u]) * 0x010101u;
    }
}

void fxSaturation(FX_PAIR_ARGS, int amount)
{
    FX_STAGE(s);
    // Blend with the pixel's own luma: 255 keeps the colour, 0 leaves grey.
    const int a = std::clamp(amount, 0, 255);
    for (int v = 0; v < s.h; ++v) {
        const uint32_t *in = s.inRow(v);
        uint32_t *out = s.outRow(v);
        for (int u = 0; u < s.w; ++u) {
            const uint32_t p = in[u];
            const int y = int(luma(p));
            const int r = y + (int(p >> 16 & 255) - y) * a / 255;
            const int g = y + (int(p >> 8 & 255) - y) * a / 255;
            const int b = y + (int(p & 255) - y) * a / 255;
            out[u] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        }
    }
}

void fxHue(FX_PAIR_ARGS, double shift)
{
    FX_STAGE(s);
    // Hue rotation in HSL by shift * 180 degrees. Lightness and saturation
    // depend only on the largest and smallest channel, which a rotation keeps,
    // so only the hue's position on the colour hexagon (in sixths) is moved
    // and the middle channel rebuilt from it.
    if (!std::isfinite(shift))
        shift = 0;
    double turn = std::fmod(shift, 2.0);
    if (turn > 1.0)
        turn -= 2.0;
    else if (turn <= -1.0)
        turn += 2.0;
    const float offset = float(turn * 3.0);
    float recip[256];
    recip[0] = 0;
    for (int c = 1; c < 256; ++c)
        recip[c] = 1.0f / float(c);

    for (int v = 0; v < s.h; ++v) {
        const uint32_t *in = s.inRow(v);
        uint32_t *out = s.outRow(v);
        for (int u = 0; u < s.w; ++u) {
            const uint32_t p = in[u];
            const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
            const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
            const int chroma = hi - lo;
            if (chroma == 0) {
                out[u] = p | 0xFF000000u;
                continue;
            }
            float h;
            if (hi == r)
                h = float(g - b) * recip[chroma];
            else if (hi == g)
                h = 2.0f + float(b - r) * recip[chroma];
            else
                h = 4.0f + float(r - g) * recip[chroma];
            h += offset;
            if (h < 0.0f)
                h += 6.0f;
            if (h >= 6.0f)
                h -= 6.0f;
            const int sector = std::min(int(h), 5);
            const float f = h - float(sector);
            const int rising = lo + int(float(chroma) * f + 0.5f);
            const int falling = hi - int(float(chroma) * f + 0.5f);
            int nr, ng, nb;
            switch (sector) {
            case 0: nr = hi; ng = rising; nb = lo; break;
            case 1: nr = falling; ng = hi; nb = lo; break;
            case 2: nr = lo; ng = hi; nb = rising; break;
            case 3: nr = lo; ng = falling; nb = hi; break;
            case 4: nr = rising; ng = lo; nb = hi; break;
            default: nr = hi; ng = lo; nb = falling; break;
            }
            out[u] = 0xFF000000u | uint32_t(nr) << 16 | uint32_t(ng) << 8 | uint32_t(nb);
        }
    }
}

void fxReplaceColors(FX_PAIR_ARGS, int32_t colour, int32_t replacement, int tolerance)
{
    FX_STAGE(s);
    // Pixels whose every channel lies within `tolerance` of the colour's
    // become the replacement; a negative tolerance matches nothing.
    const int tr = red(colour), tg = green(colour), tb = blue(colour);
    const int t = tolerance < 0 ? -1 : std::min(tolerance, 255);
    const uint32_t with = pixelFromColour(replacement);
    for (int v = 0; v < s.h; ++v) {
        const uint32_t *in = s.inRow(v);
        uint32_t *out = s.outRow(v);
        for (int u = 0; u < s.w; ++u) {
            const uint32_t p = in[u];
            const bool near = std::abs(int(p >> 16 & 255) - tr) <= t
                && std::abs(int(p >> 8 & 255) - tg) <= t && std::abs(int(p & 255) - tb) <= t;
            out[u] = near ? with : p | 0xFF000000u;
        }
    }
}

} // extern "C"
