// Per-pixel operations done by arithmetic.
#include "fx/orvane.h"
#include "fx/stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The vector helpers pass vectors by value but are always inlined: no call
// crosses two ABIs.
#pragma GCC diagnostic ignored "-Wpsabi"

using namespace orv::fx;

namespace {

int red(int32_t colour) { return colour & 255; }
int green(int32_t colour) { return colour >> 8 & 255; }
int blue(int32_t colour) { return colour >> 16 & 255; }

// Rec. 601 luma, 0.299 R + 0.587 G + 0.114 B, in 15-bit fixed point (the
// weights sum to 32768, so white stays 255).
constexpr int kLumaR = 9798, kLumaG = 19235, kLumaB = 3735;

inline int luma(uint32_t p)
{
    return (int(p >> 16 & 255) * kLumaR + int(p >> 8 & 255) * kLumaG + int(p & 255) * kLumaB + 16384) >> 15;
}

// Saturation moves each channel from the luma y by k / 512 of its distance
// (k = amount * 512 / 255 rounded), with the distance scaled by 128 so that
// the vector code can take the high half of a 16-bit product.
inline uint32_t saturate(uint32_t p, int k)
{
    const int y = luma(p);
    const auto move = [&](int c) { return uint32_t(y + (((c - y) * 128 * k) >> 16)); };
    return 0xFF000000u | move(int(p >> 16 & 255)) << 16 | move(int(p >> 8 & 255)) << 8 | move(int(p & 255));
}

#if defined(__SSE2__)
// Luma of two pixels widened to 16-bit lanes (B, G, R, A each), spread over
// all four lanes of its pixel.
inline __m128i luma2(__m128i px16)
{
    const __m128i weights = _mm_setr_epi16(kLumaB, kLumaG, kLumaR, 0, kLumaB, kLumaG, kLumaR, 0);
    __m128i sum = _mm_madd_epi16(px16, weights); // B*wb + G*wg, R*wr per pixel
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    sum = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(16384)), 15); // y0 y0 y1 y1
    const __m128i y16 = _mm_packs_epi32(sum, sum);                         // y0 y0 y1 y1 ...
    return _mm_unpacklo_epi16(y16, y16);                                  // y0 x4, y1 x4
}

// Four pixels at once, as saturate() (k = 512 keeps them, 0 turns them grey).
inline __m128i saturate4(__m128i p, __m128i k)
{
    const __m128i zero = _mm_setzero_si128();
    const auto half = [&](__m128i c) {
        const __m128i y = luma2(c);
        const __m128i moved = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(c, y), 7), k);
        return _mm_add_epi16(y, moved);
    };
    const __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(p, zero)), half(_mm_unpackhi_epi8(p, zero)));
    return _mm_or_si128(out, _mm_set1_epi32(int(0xFF000000u)));
}
#endif

// Hue rotation in HSL. Lightness and saturation depend only on the largest
// and smallest channel, which a rotation keeps; the hue is a position on the
// colour hexagon, whose perimeter is 6 * C channel steps for chroma
// C = max - min. The position moves by turn * C steps (turn in sixths of a
// circle, rounded to whole steps) and the middle channel is rebuilt from it,
// so no turn gives back every pixel exactly.
inline uint32_t rotateHue(uint32_t p, float turn)
{
    const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const int chroma = hi - lo, six = 6 * chroma;
    int pos = hi == r ? g - b + (g < b ? six : 0) : hi == g ? 2 * chroma + b - r : 4 * chroma + r - g;
    pos += int(turn * float(chroma) + 2048.5f) - 2048; // rounded, within -6C ... 6C
    pos += pos < 0 ? six : 0;
    pos -= pos >= six ? six : 0;
    // Exact: pos / C is never nearer than 1/255 below a whole number.
    const int sector = int(float(pos) / float(std::max(chroma, 1)));
    const int within = pos - sector * chroma;
    const int mid = (sector & 1) ? hi - within : lo + within;
    const int nr = (sector == 0 || sector == 5) ? hi : (sector == 2 || sector == 3) ? lo : mid;
    const int ng = (sector == 1 || sector == 2) ? hi : (sector == 4 || sector == 5) ? lo : mid;
    const int nb = (sector == 3 || sector == 4) ? hi : (sector == 0 || sector == 1) ? lo : mid;
    return 0xFF000000u | uint32_t(nr) << 16 | uint32_t(ng) << 8 | uint32_t(nb);
}

// Eight pixels at once, step for step as rotateHue (the sector found by
// comparing with multiples of the chroma instead of dividing). Written with
// the compiler's vector types, so one text serves every instruction set.
using Ints = int32_t __attribute__((vector_size(32)));
using Floats = float __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Ints rotateHue8(Ints p, float turn)
{
    const Ints zero{};
    const Ints r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
    Ints hi = r > g ? r : g, lo = r < g ? r : g;
    hi = hi > b ? hi : b;
    lo = lo < b ? lo : b;
    const Ints c = hi - lo, six = 6 * c;
    const Ints fromR = g - b + (g < b ? six : zero);
    Ints pos = hi == r ? fromR : hi == g ? 2 * c + b - r : 4 * c + r - g;
    pos += __builtin_convertvector(__builtin_convertvector(c, Floats) * turn + 2048.5f, Ints) - 2048;
    pos += pos < 0 ? six : zero;
    pos -= pos >= six ? six : zero;
    // Comparisons give -1 where true: 5 less one per multiple above pos.
    const Ints sector = 5 + (c > pos) + (2 * c > pos) + (3 * c > pos) + (4 * c > pos) + (5 * c > pos);
    const Ints within = pos - sector * c;
    const Ints mid = (sector & 1) != 0 ? hi - within : lo + within;
    const Ints nr = sector == 0 || sector == 5 ? hi : sector == 2 || sector == 3 ? lo : mid;
    const Ints ng = sector == 1 || sector == 2 ? hi : sector == 4 || sector == 5 ? lo : mid;
    const Ints nb = sector == 3 || sector == 4 ? hi : sector == 0 || sector == 1 ? lo : mid;
    return int32_t(0xFF000000u) | nr << 16 | ng << 8 | nb;
}

__attribute__((target_clones("avx2", "default"))) void hueRows(const Stage &s, int first, int end, float turn)
{
    for (int v = first; v < end; ++v) {
        const uint32_t *in = s.inRow(v);
        uint32_t *out = s.outRow(v);
        int u = 0;
        for (const int w8 = s.w - 7; u < w8; u += 8) {
            Ints p;
            std::memcpy(&p, in + u, sizeof p);
            const Ints q = rotateHue8(p, turn);
            std::memcpy(out + u, &q, sizeof q);
        }
        for (; u < s.w; ++u)
            out[u] = rotateHue(in[u], turn);
    }
}

} // namespace

extern "C" {

void fxInvert(FX_PAIR_ARGS)
{
    FX_STAGE(s);
    // The negative: every channel becomes 255 minus itself.
    forRows(s.h, s.w, [&](int first, int end) {
        for (int v = first; v < end; ++v) {
            const uint32_t *in = s.inRow(v);
            uint32_t *out = s.outRow(v);
            for (int u = 0, w = s.w; u < w; ++u)
                out[u] = ~in[u] | 0xFF000000u;
        }
    });
}

namespace {

// Each pixel moved towards its luma: k = 512 keeps the colour, 0 leaves grey.
void saturateAll(Stage &s, int k)
{
    forRows(s.h, s.w, [&](int first, int end) {
        for (int v = first; v < end; ++v) {
            const uint32_t *in = s.inRow(v);
            uint32_t *out = s.outRow(v);
            int u = 0;
#if defined(__SSE2__)
            const __m128i kv = _mm_set1_epi16(int16_t(k));
            for (const int w4 = s.w - 3; u < w4; u += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + u),
                                 saturate4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + u)), kv));
#endif
            for (; u < s.w; ++u)
                out[u] = saturate(in[u], k);
        }
    });
}

} // namespace

void fxGreyscale(FX_PAIR_ARGS)
{
    FX_STAGE(s);
    // Each pixel becomes its luma: saturation taken down to nothing.
    saturateAll(s, 0);
}

void fxSaturation(FX_PAIR_ARGS, int amount)
{
    FX_STAGE(s);
    // A blend with the pixel's own luma: 255 keeps the colour, 0 leaves grey.
    saturateAll(s, (std::clamp(amount, 0, 255) * 512 + 127) / 255);
}

void fxHue(FX_PAIR_ARGS, double shift)
{
    FX_STAGE(s);
    if (!std::isfinite(shift))
        shift = 0;
    const float turn = float(std::fmod(shift, 2.0) * 3.0);
    forRows(s.h, s.w, [&](int first, int end) { hueRows(s, first, end, turn); });
}

void fxReplaceColors(FX_PAIR_ARGS, int32_t colour, int32_t replacement, int tolerance)
{
    FX_STAGE(s);
    // Pixels whose every channel lies within `tolerance` of the colour's
    // become the replacement; a negative tolerance matches nothing.
    const int tr = red(colour), tg = green(colour), tb = blue(colour);
    const int t = tolerance < 0 ? -1 : std::min(tolerance, 255);
    const uint32_t with = pixelFromColour(replacement);
    forRows(s.h, s.w, [&](int first, int end) {
        for (int v = first; v < end; ++v) {
            const uint32_t *in = s.inRow(v);
            uint32_t *out = s.outRow(v);
            int u = 0;
#if defined(__SSE2__)
            // Four pixels at once: each channel's distance to the colour as
            // the larger of two saturated differences, past the tolerance
            // what is left over; a pixel with nothing left over is near.
            if (t >= 0) {
                const __m128i target = _mm_set1_epi32(int(uint32_t(tr) << 16 | uint32_t(tg) << 8 | uint32_t(tb)));
                const __m128i limit = _mm_set1_epi8(char(t));
                const __m128i rgb = _mm_set1_epi32(0x00FFFFFF), opaque = _mm_set1_epi32(int(0xFF000000u));
                const __m128i replaced = _mm_set1_epi32(int(with));
                for (const int w4 = s.w - 3; u < w4; u += 4) {
                    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + u));
                    const __m128i d = _mm_or_si128(_mm_subs_epu8(p, target), _mm_subs_epu8(target, p));
                    const __m128i over = _mm_and_si128(_mm_subs_epu8(d, limit), rgb);
                    const __m128i near = _mm_cmpeq_epi32(over, _mm_setzero_si128());
                    const __m128i kept = _mm_or_si128(p, opaque);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + u),
                                     _mm_or_si128(_mm_and_si128(near, replaced), _mm_andnot_si128(near, kept)));
                }
            }
#endif
            for (int w = s.w; u < w; ++u) {
                const uint32_t p = in[u];
                const bool near = std::abs(int(p >> 16 & 255) - tr) <= t
                    && std::abs(int(p >> 8 & 255) - tg) <= t && std::abs(int(p & 255) - tb) <= t;
                out[u] = near ? with : p | 0xFF000000u;
            }
        }
    });
}

} // extern "C"
