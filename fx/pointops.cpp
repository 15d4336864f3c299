// Per-pixel operations done by arithmetic.
#include "fx/orvane.h"
#include "fx/stage.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
// The AVX2 helpers pass vectors by value but are always inlined into code
// built for AVX2: no call crosses the two ABIs.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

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
// so no turn gives back every pixel exactly. rotateHue4 does the same for four
// pixels at once, step for step, so both give identical results.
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

#if defined(__SSE2__)
// Channels sit in 32-bit lanes below 256, so the 16-bit max, min and
// multiply give the 32-bit results.
inline __m128i rotateHue4(__m128i p, float turn)
{
    const __m128i m255 = _mm_set1_epi32(255), one = _mm_set1_epi32(1);
    const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 16), m255);
    const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 8), m255);
    const __m128i b = _mm_and_si128(p, m255);
    const __m128i hi = _mm_max_epi16(_mm_max_epi16(r, g), b);
    const __m128i lo = _mm_min_epi16(_mm_min_epi16(r, g), b);
    const __m128i c = _mm_sub_epi32(hi, lo);
    const __m128i c2 = _mm_add_epi32(c, c), c4 = _mm_add_epi32(c2, c2), six = _mm_add_epi32(c4, c2);
    const __m128i fromR = _mm_add_epi32(_mm_sub_epi32(g, b), _mm_and_si128(_mm_cmplt_epi32(g, b), six));
    const __m128i fromG = _mm_sub_epi32(_mm_add_epi32(c2, b), r);
    const __m128i fromB = _mm_sub_epi32(_mm_add_epi32(c4, r), g);
    const __m128i isR = _mm_cmpeq_epi32(hi, r);
    const __m128i isG = _mm_andnot_si128(isR, _mm_cmpeq_epi32(hi, g));
    __m128i pos = _mm_or_si128(_mm_or_si128(_mm_and_si128(isR, fromR), _mm_and_si128(isG, fromG)),
                               _mm_andnot_si128(_mm_or_si128(isR, isG), fromB));
    const __m128 moved = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(c), _mm_set1_ps(turn)), _mm_set1_ps(2048.5f));
    pos = _mm_add_epi32(pos, _mm_sub_epi32(_mm_cvttps_epi32(moved), _mm_set1_epi32(2048)));
    pos = _mm_add_epi32(pos, _mm_and_si128(_mm_cmplt_epi32(pos, _mm_setzero_si128()), six));
    pos = _mm_sub_epi32(pos, _mm_andnot_si128(_mm_cmplt_epi32(pos, six), six));
    const __m128i sector = _mm_cvttps_epi32(
        _mm_div_ps(_mm_cvtepi32_ps(pos), _mm_cvtepi32_ps(_mm_max_epi16(c, one))));
    const __m128i within = _mm_sub_epi32(pos, _mm_mullo_epi16(sector, c));
    const __m128i odd = _mm_cmpeq_epi32(_mm_and_si128(sector, one), one);
    const __m128i mid = _mm_or_si128(_mm_and_si128(odd, _mm_sub_epi32(hi, within)),
                                     _mm_andnot_si128(odd, _mm_add_epi32(lo, within)));
    const auto is = [&](int k) { return _mm_cmpeq_epi32(sector, _mm_set1_epi32(k)); };
    const __m128i s0 = is(0), s1 = is(1), s2 = is(2), s3 = is(3), s4 = is(4), s5 = is(5);
    const auto pick = [&](__m128i toHi, __m128i toLo, __m128i toMid) {
        return _mm_or_si128(_mm_or_si128(_mm_and_si128(toHi, hi), _mm_and_si128(toLo, lo)),
                            _mm_and_si128(toMid, mid));
    };
    const __m128i nr = pick(_mm_or_si128(s0, s5), _mm_or_si128(s2, s3), _mm_or_si128(s1, s4));
    const __m128i ng = pick(_mm_or_si128(s1, s2), _mm_or_si128(s4, s5), _mm_or_si128(s0, s3));
    const __m128i nb = pick(_mm_or_si128(s3, s4), _mm_or_si128(s0, s1), _mm_or_si128(s2, s5));
    return _mm_or_si128(_mm_or_si128(_mm_set1_epi32(int(0xFF000000u)), _mm_slli_epi32(nr, 16)),
                        _mm_or_si128(_mm_slli_epi32(ng, 8), nb));
}
#endif

#if defined(__x86_64__)
// Eight pixels at once, step for step as rotateHue (the sector found by
// comparing with multiples of the chroma instead of dividing).
__attribute__((target("avx2"), always_inline)) inline __m256i rotateHue8(__m256i p, __m256 turn)
{
    const __m256i m255 = _mm256_set1_epi32(255);
    const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 16), m255);
    const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 8), m255);
    const __m256i b = _mm256_and_si256(p, m255);
    const __m256i hi = _mm256_max_epi32(_mm256_max_epi32(r, g), b);
    const __m256i lo = _mm256_min_epi32(_mm256_min_epi32(r, g), b);
    const __m256i c = _mm256_sub_epi32(hi, lo);
    const __m256i c2 = _mm256_add_epi32(c, c), c3 = _mm256_add_epi32(c2, c), c4 = _mm256_add_epi32(c2, c2);
    const __m256i c5 = _mm256_add_epi32(c4, c), six = _mm256_add_epi32(c4, c2);
    const __m256i fromR = _mm256_add_epi32(_mm256_sub_epi32(g, b), _mm256_and_si256(_mm256_cmpgt_epi32(b, g), six));
    const __m256i fromG = _mm256_sub_epi32(_mm256_add_epi32(c2, b), r);
    const __m256i fromB = _mm256_sub_epi32(_mm256_add_epi32(c4, r), g);
    const __m256i isR = _mm256_cmpeq_epi32(hi, r);
    const __m256i isG = _mm256_andnot_si256(isR, _mm256_cmpeq_epi32(hi, g));
    __m256i pos = _mm256_blendv_epi8(_mm256_blendv_epi8(fromB, fromG, isG), fromR, isR);
    const __m256 moved = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(c), turn), _mm256_set1_ps(2048.5f));
    pos = _mm256_add_epi32(pos, _mm256_sub_epi32(_mm256_cvttps_epi32(moved), _mm256_set1_epi32(2048)));
    pos = _mm256_add_epi32(pos, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), pos), six));
    pos = _mm256_sub_epi32(pos, _mm256_andnot_si256(_mm256_cmpgt_epi32(six, pos), six));
    // 5 less one for each multiple of the chroma above the position.
    __m256i sector = _mm256_add_epi32(_mm256_set1_epi32(5), _mm256_cmpgt_epi32(c, pos));
    sector = _mm256_add_epi32(sector, _mm256_add_epi32(_mm256_cmpgt_epi32(c2, pos), _mm256_cmpgt_epi32(c3, pos)));
    sector = _mm256_add_epi32(sector, _mm256_add_epi32(_mm256_cmpgt_epi32(c4, pos), _mm256_cmpgt_epi32(c5, pos)));
    const __m256i within = _mm256_sub_epi32(pos, _mm256_mullo_epi32(sector, c));
    const __m256i odd = _mm256_slli_epi32(sector, 31);
    const __m256i mid = _mm256_blendv_epi8(_mm256_add_epi32(lo, within), _mm256_sub_epi32(hi, within), _mm256_srai_epi32(odd, 31));
    const __m256i s0 = _mm256_cmpeq_epi32(sector, _mm256_setzero_si256());
    const __m256i s1 = _mm256_cmpeq_epi32(sector, _mm256_set1_epi32(1));
    const __m256i s2 = _mm256_cmpeq_epi32(sector, _mm256_set1_epi32(2));
    const __m256i s3 = _mm256_cmpeq_epi32(sector, _mm256_set1_epi32(3));
    const __m256i s4 = _mm256_cmpeq_epi32(sector, _mm256_set1_epi32(4));
    const __m256i s5 = _mm256_cmpeq_epi32(sector, _mm256_set1_epi32(5));
    // Each channel takes the largest, the smallest or the rebuilt middle value.
    const __m256i nr = _mm256_blendv_epi8(_mm256_blendv_epi8(mid, lo, _mm256_or_si256(s2, s3)), hi, _mm256_or_si256(s0, s5));
    const __m256i ng = _mm256_blendv_epi8(_mm256_blendv_epi8(mid, lo, _mm256_or_si256(s4, s5)), hi, _mm256_or_si256(s1, s2));
    const __m256i nb = _mm256_blendv_epi8(_mm256_blendv_epi8(mid, lo, _mm256_or_si256(s0, s1)), hi, _mm256_or_si256(s3, s4));
    return _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(int(0xFF000000u)), _mm256_slli_epi32(nr, 16)),
                           _mm256_or_si256(_mm256_slli_epi32(ng, 8), nb));
}

// Rows [first, end) of the hue turn, eight pixels at a time (for processors
// with AVX2).
__attribute__((target("avx2"))) void hueRowsAvx2(const Stage &s, int first, int end, float turn)
{
    const __m256 t = _mm256_set1_ps(turn);
    for (int v = first; v < end; ++v) {
        const uint32_t *in = s.inRow(v);
        uint32_t *out = s.outRow(v);
        int u = 0;
        for (const int w8 = s.w - 7; u < w8; u += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + u),
                                rotateHue8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + u)), t));
        for (; u < s.w; ++u)
            out[u] = rotateHue(in[u], turn);
    }
}
#endif

bool hasAvx2()
{
#if defined(__x86_64__)
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
#else
    return false;
#endif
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
    forRows(s.h, s.w, [&](int first, int end) {
#if defined(__x86_64__)
        if (hasAvx2()) {
            hueRowsAvx2(s, first, end, turn);
            return;
        }
#endif
        for (int v = first; v < end; ++v) {
            const uint32_t *in = s.inRow(v);
            uint32_t *out = s.outRow(v);
            int u = 0;
#if defined(__SSE2__)
            for (const int w4 = s.w - 3; u < w4; u += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + u),
                                 rotateHue4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + u)), turn));
#endif
            for (; u < s.w; ++u)
                out[u] = rotateHue(in[u], turn);
        }
    });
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
            for (int u = 0, w = s.w; u < w; ++u) {
                const uint32_t p = in[u];
                const bool near = std::abs(int(p >> 16 & 255) - tr) <= t
                    && std::abs(int(p >> 8 & 255) - tg) <= t && std::abs(int(p & 255) - tb) <= t;
                out[u] = near ? with : p | 0xFF000000u;
            }
        }
    });
}

} // extern "C"
