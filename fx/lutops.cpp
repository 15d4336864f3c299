// Per-pixel operations that treat the three channels alike, each channel's
// new value a function of its old one. Those that are plain arithmetic run
// as such over whole pixels, which the compiler vectorises (with AVX2 where the
// processor has it); the others look their values up in tables.
#include "fx/orvane.h"
#include "fx/stage.h"

#include <algorithm>
#include <cmath>

using namespace orv::fx;

namespace {

using Lut = unsigned char[256];

// Table lookups stay scalar: SSE2 and AVX2 have no byte lookup, and gathers
// run slower than plain loads here.
__attribute__((optimize("no-tree-vectorize"))) void lutRows(const Stage &s, int first, int end, const Lut &r,
                                                           const Lut &g, const Lut &b)
{
    for (int v = first; v < end; ++v) {
        const uint32_t *in = s.inRow(v);
        uint32_t *out = s.outRow(v);
        for (int u = 0, w = s.w; u < w; ++u) {
            const uint32_t p = in[u];
            out[u] = 0xFF000000u | uint32_t(r[p >> 16 & 255]) << 16 | uint32_t(g[p >> 8 & 255]) << 8
                | b[p & 255];
        }
    }
}

void applyLut(const Stage &s, const Lut &t)
{
    forRows(s.h, s.w, [&](int first, int end) { lutRows(s, first, end, t, t, t); });
}

// x / 255 for 0 <= x < 65535, exactly.
inline uint32_t div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// Each channel c becomes (c * keep + add) / 255, with keep and add (rounding
// included) per channel: a blend towards a colour (tone), or a screen with
// one (ambient light).
struct Mix {
    uint32_t keep[3], add[3]; // red, green, blue
};

__attribute__((target_clones("avx2", "default"))) void mixRows(const Stage &s, int first, int end, Mix m)
{
    for (int v = first; v < end; ++v) {
        const uint32_t *in = s.inRow(v);
        uint32_t *out = s.outRow(v);
        for (int u = 0, w = s.w; u < w; ++u) {
            const uint32_t p = in[u];
            const uint32_t r = div255((p >> 16 & 255) * m.keep[0] + m.add[0]);
            const uint32_t g = div255((p >> 8 & 255) * m.keep[1] + m.add[1]);
            const uint32_t b = div255((p & 255) * m.keep[2] + m.add[2]);
            out[u] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
}

void mix(const Stage &s, const Mix &m)
{
    forRows(s.h, s.w, [&](int first, int end) { mixRows(s, first, end, m); });
}

// Every channel c of the rows becomes f(c).
template <typename F>
[[gnu::always_inline]] inline void channelRows(const Stage &s, int first, int end, F f)
{
    for (int v = first; v < end; ++v) {
        const uint32_t *in = s.inRow(v);
        uint32_t *out = s.outRow(v);
        for (int u = 0, w = s.w; u < w; ++u) {
            const uint32_t p = in[u];
            out[u] = 0xFF000000u | f(p >> 16 & 255) << 16 | f(p >> 8 & 255) << 8 | f(p & 255);
        }
    }
}

// Brightness: every channel moved by `change`, clamped.
__attribute__((target_clones("avx2", "default"))) void shiftRows(const Stage &s, int first, int end, int change)
{
    channelRows(s, first, end, [change](uint32_t c) { return uint32_t(std::clamp(int(c) + change, 0, 255)); });
}

// Solarisation: channels above the threshold turned into their negative.
__attribute__((target_clones("avx2", "default"))) void solariseRows(const Stage &s, int first, int end, int threshold)
{
    channelRows(s, first, end, [threshold](uint32_t c) { return int(c) > threshold ? 255 - c : c; });
}

int red(int32_t colour) { return colour & 255; }
int green(int32_t colour) { return colour >> 8 & 255; }
int blue(int32_t colour) { return colour >> 16 & 255; }

} // namespace

extern "C" {

void fxBrightness(FX_PAIR_ARGS, int change)
{
    FX_STAGE(s);
    // Brightness shifts every channel by the same amount.
    const int k = std::clamp(change, -255, 255);
    forRows(s.h, s.w, [&](int first, int end) { shiftRows(s, first, end, k); });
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
    forRows(s.h, s.w, [&](int first, int end) { solariseRows(s, first, end, threshold); });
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
    const uint32_t a = uint32_t(std::clamp(amount, 0, 255));
    const auto add = [a](int target) { return uint32_t(target) * a + 127; };
    mix(s, {{255 - a, 255 - a, 255 - a}, {add(red(colour)), add(green(colour)), add(blue(colour))}});
}

void fxAmbientLight(FX_PAIR_ARGS, int32_t colour, int amount)
{
    FX_STAGE(s);
    // Coloured light over the whole picture: the light (colour scaled by
    // amount / 255) is screened onto each channel, which brightens towards
    // the light's colour and never clips: per channel c + (255 - c) * l / 255
    // rounded, which is (c * (255 - l) + 255 * l + 127) / 255.
    const uint32_t a = uint32_t(std::clamp(amount, 0, 255));
    const auto light = [a](int c) { return (uint32_t(c) * a + 127) / 255; };
    const uint32_t l[3] = {light(red(colour)), light(green(colour)), light(blue(colour))};
    mix(s, {{255 - l[0], 255 - l[1], 255 - l[2]}, {255 * l[0] + 127, 255 * l[1] + 127, 255 * l[2] + 127}});
}

} // extern "C"
