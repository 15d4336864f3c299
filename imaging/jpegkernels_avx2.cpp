// AVX2 build of the JPEG inner loops. Every float result is produced by the same
// multiplications, additions and subtractions in the same order as the plain
// build, so the output is identical; this file is compiled with -mavx2 and
// without FMA.
#include "imaging/jpegconstants.h"
#include "imaging/jpegkernels.h"

#include <immintrin.h>

#include <cmath>

namespace orv::jpegkernels {
namespace {

using namespace jpegconst;

// Shuffle masks taking channel `c` of 16 packed 3-byte pixels out of source
// vector `v` (bytes 16v ... 16v+15); other positions become zero.
struct SplitMasks {
    // Indexed [channel][source vector]; channel 0 is blue, the first byte of each pixel.
    __m128i m3[3][3];
    SplitMasks()
    {
        alignas(16) int8_t bytes[16];
        for (int c = 0; c < 3; ++c) {
            for (int v = 0; v < 3; ++v) {
                for (int i = 0; i < 16; ++i) {
                    // Byte 3i+c of the 48-byte run holds channel c of pixel i, and subtracting 16v
                    // gives its place in vector v. For c=2, i=5 that is byte 17, so position 1 of
                    // vector 1, and out of range in vectors 0 and 2. The value -128 has its top
                    // bit set, which makes the byte shuffle write zero there.
                    const int s = 3 * i + c - 16 * v;
                    bytes[i] = (s >= 0 && s < 16) ? int8_t(s) : int8_t(-128);
                }
                m3[c][v] = _mm_load_si128(reinterpret_cast<const __m128i *>(bytes));
            }
        }
    }
};

const SplitMasks &splitMasks()
{
    // Built once, on first use; the language makes that first initialisation safe across threads.
    static const SplitMasks masks;
    return masks;
}

// The vector loops take only whole groups of 32 or 16 pixels that fit inside count, so they read
// at most count*bpp bytes and write at most count bytes per plane. The scalar tail finishes the
// rest, or does all of it when count is below 16.
void splitRow(const uint8_t *src, int bpp, int count, uint8_t *r, uint8_t *g, uint8_t *b)
{
    const SplitMasks &m = splitMasks();
    // Listed in source byte order, so c is both the channel's byte offset within a pixel and its
    // output plane.
    uint8_t *out[3] = {b, g, r};
    int i = 0;
    if (bpp == 3) {
        // Thirty-two pixels at once: the first sixteen in the low 128-bit
        // lanes, the next sixteen in the high ones, so each channel's 32
        // bytes come out in order.
        const __m256i wide[3][3] = {
            {_mm256_broadcastsi128_si256(m.m3[0][0]), _mm256_broadcastsi128_si256(m.m3[0][1]), _mm256_broadcastsi128_si256(m.m3[0][2])},
            {_mm256_broadcastsi128_si256(m.m3[1][0]), _mm256_broadcastsi128_si256(m.m3[1][1]), _mm256_broadcastsi128_si256(m.m3[1][2])},
            {_mm256_broadcastsi128_si256(m.m3[2][0]), _mm256_broadcastsi128_si256(m.m3[2][1]), _mm256_broadcastsi128_si256(m.m3[2][2])}};
        // The first argument of the paired load goes to the high lane: lane 0 gets bytes 16k of
        // pixels 0-15 and lane 1 gets bytes 48+16k of pixels 16-31. The byte shuffle never crosses
        // lanes, so the same 128-bit masks serve both halves.
        for (; i + 32 <= count; i += 32) {
            const uint8_t *p = src + 3 * i;
            __m256i v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(p + 48 + 16 * k),
                                           reinterpret_cast<const __m128i *>(p + 16 * k));
            for (int c = 0; c < 3; ++c) {
                const __m256i x = _mm256_or_si256(
                    _mm256_or_si256(_mm256_shuffle_epi8(v[0], wide[c][0]), _mm256_shuffle_epi8(v[1], wide[c][1])),
                    _mm256_shuffle_epi8(v[2], wide[c][2]));
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(out[c] + i), x);
            }
        }
        // At most one 16-pixel group is left after the 32-pixel loop, and it uses the 128-bit
        // masks directly.
        for (; i + 16 <= count; i += 16) {
            const uint8_t *p = src + 3 * i;
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
            const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32));
            for (int c = 0; c < 3; ++c) {
                const __m128i x = _mm_or_si128(
                    _mm_or_si128(_mm_shuffle_epi8(v0, m.m3[c][0]), _mm_shuffle_epi8(v1, m.m3[c][1])),
                    _mm_shuffle_epi8(v2, m.m3[c][2]));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out[c] + i), x);
            }
        }
    } else {
        // Four pixels of a 128-bit lane grouped by channel, then the lanes'
        // groups gathered: each eight pixels give one 64-bit run per channel.
        const __m256i group = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                               0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
        // After the in-lane grouping the dwords are B0-3 G0-3 R0-3 A0-3 | B4-7 G4-7 R4-7 A4-7.
        // This order pairs them so that qwords 0 to 3 hold B0-7, G0-7, R0-7 and A0-7.
        const __m256i gather = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
        for (; i + 16 <= count; i += 16) {
            const uint8_t *p = src + 4 * i;
            const __m256i first = _mm256_permutevar8x32_epi32(
                _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)), group), gather);
            const __m256i second = _mm256_permutevar8x32_epi32(
                _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32)), group), gather);
            const __m256i blueRed = _mm256_unpacklo_epi64(first, second);    // B0-15 | R0-15
            const __m256i greenAlpha = _mm256_unpackhi_epi64(first, second); // G0-15 | A0-15
            // The fourth byte of each pixel, in the high half of greenAlpha, is dropped.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(b + i), _mm256_castsi256_si128(blueRed));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(r + i), _mm256_extracti128_si256(blueRed, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(g + i), _mm256_castsi256_si128(greenAlpha));
        }
    }
    // p starts where the vector loops stopped, and i keeps counting from there.
    for (const uint8_t *p = src + bpp * i; i < count; ++i, p += bpp) {
        b[i] = p[0];
        g[i] = p[1];
        r[i] = p[2];
    }
}

// Reads exactly eight bytes and widens them to eight exact floats; callers use it only while at
// least eight values remain.
inline __m256 load8(const uint8_t *p)
{
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
}

// Both the vector and the scalar paths sum the products as (red + green) + blue and then subtract
// 128, which keeps the plain build's order. A black pixel gives -128.
void lumaRow(const uint8_t *r, const uint8_t *g, const uint8_t *b, int count, float *y)
{
    const __m256 cr = _mm256_set1_ps(kYr), cg = _mm256_set1_ps(kYg), cb = _mm256_set1_ps(kYb);
    const __m256 shift = _mm256_set1_ps(128.0f);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256 v = _mm256_add_ps(_mm256_mul_ps(cr, load8(r + i)), _mm256_mul_ps(cg, load8(g + i)));
        v = _mm256_add_ps(v, _mm256_mul_ps(cb, load8(b + i)));
        _mm256_storeu_ps(y + i, _mm256_sub_ps(v, shift));
    }
    for (; i < count; ++i)
        y[i] = kYr * float(r[i]) + kYg * float(g[i]) + kYb * float(b[i]) - 128.0f;
}

// The coefficients for green, and for blue in Cr, are kept positive and subtracted. No offset is
// added: a grey pixel (r = g = b) gives Cb of about 0, since -0.1687 - 0.3313 + 0.5 is about 0,
// and likewise Cr.
void chromaRow(const uint8_t *r, const uint8_t *g, const uint8_t *b, int count, float *cb,
               float *cr)
{
    const __m256 bR = _mm256_set1_ps(kCbR), bG = _mm256_set1_ps(kCbG), bB = _mm256_set1_ps(kCbB);
    const __m256 rR = _mm256_set1_ps(kCrR), rG = _mm256_set1_ps(kCrG), rB = _mm256_set1_ps(kCrB);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 fr = load8(r + i), fg = load8(g + i), fb = load8(b + i);
        __m256 u = _mm256_sub_ps(_mm256_mul_ps(bR, fr), _mm256_mul_ps(bG, fg));
        u = _mm256_add_ps(u, _mm256_mul_ps(bB, fb));
        __m256 v = _mm256_sub_ps(_mm256_mul_ps(rR, fr), _mm256_mul_ps(rG, fg));
        v = _mm256_sub_ps(v, _mm256_mul_ps(rB, fb));
        _mm256_storeu_ps(cb + i, u);
        _mm256_storeu_ps(cr + i, v);
    }
    for (; i < count; ++i) {
        const float fr = float(r[i]), fg = float(g[i]), fb = float(b[i]);
        cb[i] = kCbR * fr - kCbG * fg + kCbB * fb;
        cr[i] = kCrR * fr - kCrG * fg - kCrB * fb;
    }
}

// maddubs with ones adds each neighbouring pair into a 16-bit sum of at most 510. The shift halves
// it, truncating, so 3 and 4 give 3. Each step turns 32 inputs into 16 outputs. For inCount 5,
// pairs is 2 and out[2] copies in[4].
void halveRow(const uint8_t *in, int inCount, uint8_t *out)
{
    const int pairs = inCount / 2;
    const __m256i ones = _mm256_set1_epi8(1);
    int j = 0;
    for (; j + 16 <= pairs; j += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 2 * j));
        const __m256i sums = _mm256_srli_epi16(_mm256_maddubs_epi16(v, ones), 1);
        // The low lane holds pairs 0-7 and the high lane pairs 8-15, so packing them in that order
        // keeps the outputs in order. No value exceeds 255, so the saturation never changes one.
        const __m128i packed = _mm_packus_epi16(_mm256_castsi256_si128(sums),
                                                _mm256_extracti128_si256(sums, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + j), packed);
    }
    for (; j < pairs; ++j)
        out[j] = uint8_t((in[2 * j] + in[2 * j + 1]) >> 1);
    if (inCount & 1)
        out[pairs] = in[inCount - 1];
}

void averageRows(const uint8_t *a, const uint8_t *b, int count, uint8_t *out)
{
    const __m256i one = _mm256_set1_epi8(1);
    int j = 0;
    // For 3 and 4, the rounded-up average is 4, and 3 xor 4 is 7 with its low bit set, so the
    // result is 3, the floor of 3.5. When the sum is even the low bit is 0 and nothing changes.
    for (; j + 32 <= count; j += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + j));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + j));
        // avg rounds up; take the odd bit back off to round down.
        const __m256i avg = _mm256_sub_epi8(_mm256_avg_epu8(x, y),
                                            _mm256_and_si256(_mm256_xor_si256(x, y), one));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + j), avg);
    }
    for (; j < count; ++j)
        out[j] = uint8_t((a[j] + b[j]) >> 1);
}

// Leaves r_j holding what was column j. The unpacks interleave pairs of rows, the shuffles build
// 4x4 blocks inside each 128-bit lane, and the lane permutes join the low lanes (0x20) and the
// high lanes (0x31) of the two halves.
inline void transpose8(__m256 &r0, __m256 &r1, __m256 &r2, __m256 &r3, __m256 &r4, __m256 &r5,
                       __m256 &r6, __m256 &r7)
{
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5);
    const __m256 t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    r0 = _mm256_permute2f128_ps(u0, u4, 0x20);
    r1 = _mm256_permute2f128_ps(u1, u5, 0x20);
    r2 = _mm256_permute2f128_ps(u2, u6, 0x20);
    r3 = _mm256_permute2f128_ps(u3, u7, 0x20);
    r4 = _mm256_permute2f128_ps(u0, u4, 0x31);
    r5 = _mm256_permute2f128_ps(u1, u5, 0x31);
    r6 = _mm256_permute2f128_ps(u2, u6, 0x31);
    r7 = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// The 1-D transform applied lane by lane: x[i] holds sample i of eight
// independent sequences. The plain build halves each output; here the halves
// are taken into the constants, which gives the same floats (halving is exact
// and commutes with rounding).
inline void dct8(__m256 x[8])
{
    const __m256 c1 = _mm256_set1_ps(kC1 * 0.5f), c2 = _mm256_set1_ps(kC2 * 0.5f), c3 = _mm256_set1_ps(kC3 * 0.5f);
    const __m256 c4 = _mm256_set1_ps(kC4), c4h = _mm256_set1_ps(kC4 * 0.5f), c5 = _mm256_set1_ps(kC5 * 0.5f);
    const __m256 c6 = _mm256_set1_ps(kC6 * 0.5f), c7 = _mm256_set1_ps(kC7 * 0.5f);

    // Sums of mirrored samples feed the even outputs, and differences feed the odd ones.
    const __m256 s07 = _mm256_add_ps(x[0], x[7]), s16 = _mm256_add_ps(x[1], x[6]);
    const __m256 s25 = _mm256_add_ps(x[2], x[5]), s34 = _mm256_add_ps(x[3], x[4]);
    const __m256 d07 = _mm256_sub_ps(x[0], x[7]), d16 = _mm256_sub_ps(x[1], x[6]);
    const __m256 d25 = _mm256_sub_ps(x[2], x[5]), d34 = _mm256_sub_ps(x[3], x[4]);

    const __m256 a = _mm256_add_ps(s07, s34), b = _mm256_sub_ps(s07, s34);
    const __m256 c = _mm256_add_ps(s16, s25), d = _mm256_sub_ps(s16, s25);
    // A flat input of 1s gives s = 2 and a = c = 4, so x[0] = 8 * cos(pi/4) / 2, about 2.83. Every
    // difference, and hence every other output, is 0.
    x[0] = _mm256_mul_ps(_mm256_add_ps(a, c), c4h);
    x[4] = _mm256_mul_ps(_mm256_sub_ps(a, c), c4h);
    x[2] = _mm256_add_ps(_mm256_mul_ps(d, c6), _mm256_mul_ps(b, c2));
    x[6] = _mm256_sub_ps(_mm256_mul_ps(b, c6), _mm256_mul_ps(d, c2));

    // The middle differences are rotated by the unhalved cos(pi/4) because m and l feed the halved
    // products below and would otherwise be halved twice.
    const __m256 m = _mm256_mul_ps(_mm256_sub_ps(d16, d25), c4);
    const __m256 l = _mm256_mul_ps(_mm256_add_ps(d16, d25), c4);
    const __m256 p = _mm256_add_ps(d34, m), q = _mm256_add_ps(d07, l);
    const __m256 r = _mm256_sub_ps(d34, m), s = _mm256_sub_ps(d07, l);
    x[1] = _mm256_add_ps(_mm256_mul_ps(p, c7), _mm256_mul_ps(q, c1));
    x[7] = _mm256_sub_ps(_mm256_mul_ps(q, c7), _mm256_mul_ps(p, c1));
    x[5] = _mm256_add_ps(_mm256_mul_ps(r, c3), _mm256_mul_ps(s, c5));
    x[3] = _mm256_sub_ps(_mm256_mul_ps(s, c3), _mm256_mul_ps(r, c5));
}

void fdctQuantise(const float *block, ptrdiff_t stride, const Quantiser &q, int16_t *out)
{
    __m256 x[8];
    for (int i = 0; i < 8; ++i)
        x[i] = _mm256_loadu_ps(block + i * stride);
    // Rows first: make each vector one column so the lanes run over the rows.
    transpose8(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]);
    dct8(x);
    // Back to rows of row-coefficients; the lanes now run over the columns.
    transpose8(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]);
    dct8(x);
    // x[v] now holds coefficient row v with its lanes over the columns, so each pair of vectors
    // fills out in natural order. A flat block of 10 gives a DC of 80 after both passes. With
    // divisor 16 the scale is just above 1/16, so 80 gives 5.0000048 and then 5, and -81 gives
    // -5.06, truncated towards zero to -5.
    for (int v = 0; v < 8; v += 2) {
        // Rounding follows the default mode: nearest, halves to even. The
        // rounded value times the quantiser's scale truncates to the integer
        // quotient.
        const __m256i q0 = _mm256_cvttps_epi32(_mm256_mul_ps(
            _mm256_cvtepi32_ps(_mm256_cvtps_epi32(x[v])), _mm256_load_ps(q.scale + 8 * v)));
        const __m256i q1 = _mm256_cvttps_epi32(_mm256_mul_ps(
            _mm256_cvtepi32_ps(_mm256_cvtps_epi32(x[v + 1])), _mm256_load_ps(q.scale + 8 * v + 8)));
        // packs works per 128-bit lane, giving q0 0-3, q1 0-3 | q0 4-7, q1 4-7 as 16-bit values
        // saturated to the int16 range. The qword order 0, 2, 1, 3 restores row v followed by row
        // v+1.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(q0, q1), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 8 * v), packed);
    }
}

// The entries follow the member order of Kernels.
const Kernels kAvx2 = {"avx2", splitRow, lumaRow, chromaRow, halveRow, averageRows, fdctQuantise};

} // namespace

// avx2Kernels reaches this only after the processor reports AVX2, so none of this file's AVX2
// instructions run on a processor without it.
const Kernels &avx2KernelSet()
{
    return kAvx2;
}

} // namespace orv::jpegkernels
