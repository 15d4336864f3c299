// Per-pixel operations done by table lookup. Built without auto-vectorising:
// SSE2 has no table lookup, and the compiler's emulated gathers run slower
// than plain scalar code.
#include "fx/orvane.h"
#include "fx/stage.h"

#include <algorithm>
#include <cmath>

using namespace orv::fx;

namespace {

using Lut = unsigned char[256];

// The same table for all three channels, or one per channel.
void applyLuts(const Stage &s, const Lut &r, const Lut &g, const Lut &b)
{
    for (int v = 0; v < s.h; ++v) {
        const uint32_t *in = s.inRow(v);
        uint32_t *out = s.outRow(v);
        for (int u = 0, w = s.w; u < w; ++u) {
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

} // extern "C"
