// AVX2 version of the nearest web-safe colour search: the same integer
// distances and tie rule as WebSafeMapper::nearest, eight pixels at a time.
#include "imaging/palette.h"

#include <immintrin.h>

#include <cstring>

namespace orv {

namespace {

inline __m256i sq(__m256i v)
{
    // Products stay far below 2^31, because each difference is at most 255 in size.
    return _mm256_mullo_epi32(v, v);
}

inline __m256i key(__m256i distance, int index)
{
    // Same key as the scalar search: distance in the high bits and index in the low byte, so a
    // 32-bit minimum picks the nearer colour and then the lower index.
    return _mm256_or_si256(_mm256_slli_epi32(distance, 8), _mm256_set1_epi32(index));
}

inline __m256i map8(const int32_t *cubeIndex, __m256i px)
{
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i r = _mm256_and_si256(_mm256_srli_epi32(px, 16), byteMask);
    const __m256i g = _mm256_and_si256(_mm256_srli_epi32(px, 8), byteMask);
    const __m256i b = _mm256_and_si256(px, byteMask);

    // Nearest cube level (c + 25) / 51, exact for 0 ... 255 as a multiply and shift.
    const __m256i k25 = _mm256_set1_epi32(25), k1286 = _mm256_set1_epi32(1286);
    const __m256i k51 = _mm256_set1_epi32(51);
    // Example: channel 76 gives 101 * 1286 = 129886, and shifting right by 16 gives 1; channel 77
    // gives 131172, which gives 2. Both match (c + 25) / 51.
    const __m256i lr = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_add_epi32(r, k25), k1286), 16);
    const __m256i lg = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_add_epi32(g, k25), k1286), 16);
    const __m256i lb = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_add_epi32(b, k25), k1286), 16);
    const __m256i cubeD = _mm256_add_epi32(
        _mm256_add_epi32(sq(_mm256_sub_epi32(r, _mm256_mullo_epi32(lr, k51))),
                         sq(_mm256_sub_epi32(g, _mm256_mullo_epi32(lg, k51)))),
        sq(_mm256_sub_epi32(b, _mm256_mullo_epi32(lb, k51))));
    const __m256i cubePos = _mm256_add_epi32(
        _mm256_add_epi32(lr, _mm256_mullo_epi32(lg, _mm256_set1_epi32(6))),
        _mm256_mullo_epi32(lb, _mm256_set1_epi32(36)));
    // Gathers the palette index of each lane's cube point, with a scale of 4 bytes per int32
    // entry.
    const __m256i cubeIdx = _mm256_i32gather_epi32(cubeIndex, cubePos, 4);
    __m256i best = _mm256_or_si256(_mm256_slli_epi32(cubeD, 8), cubeIdx);

    // Indices 1 ... 7: channels 0, 128 or 192.
    const __m256i k128 = _mm256_set1_epi32(128), k192 = _mm256_set1_epi32(192);
    // The squared distances of each channel to 0, 128 and 192 are computed once and combined into
    // the seven special colours below.
    const __m256i r0 = sq(r), g0 = sq(g), b0 = sq(b);
    const __m256i r1 = sq(_mm256_sub_epi32(r, k128)), g1 = sq(_mm256_sub_epi32(g, k128));
    const __m256i b1 = sq(_mm256_sub_epi32(b, k128));
    const __m256i r2 = sq(_mm256_sub_epi32(r, k192)), g2 = sq(_mm256_sub_epi32(g, k192));
    const __m256i b2 = sq(_mm256_sub_epi32(b, k192));
    auto sum3 = [](__m256i a, __m256i b, __m256i c) {
        return _mm256_add_epi32(_mm256_add_epi32(a, b), c);
    };
    best = _mm256_min_epi32(best, key(sum3(r1, g0, b0), 1));
    best = _mm256_min_epi32(best, key(sum3(r0, g1, b0), 2));
    best = _mm256_min_epi32(best, key(sum3(r1, g1, b0), 3));
    best = _mm256_min_epi32(best, key(sum3(r0, g0, b1), 4));
    best = _mm256_min_epi32(best, key(sum3(r1, g0, b1), 5));
    best = _mm256_min_epi32(best, key(sum3(r0, g1, b1), 6));
    best = _mm256_min_epi32(best, key(sum3(r2, g2, b2), 7));

    // Greys 8t next to the mean: t0 = clamp((r+g+b) / 24, 1, 31) and t0 + 1.
    const __m256i s1 = sum3(r, g, b);
    const __m256i one = _mm256_set1_epi32(1), k31 = _mm256_set1_epi32(31);
    // s * 2731 >> 16 equals s / 24 for every sum up to 765. For example, 330 * 2731 >> 16 is 13.
    const __m256i t0 = _mm256_min_epi32(
        _mm256_max_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(s1, _mm256_set1_epi32(2731)), 16), one),
        k31);
    const __m256i t1 = _mm256_min_epi32(_mm256_add_epi32(t0, one), k31);
    for (__m256i t : {t0, t1}) {
        const __m256i v = _mm256_slli_epi32(t, 3);
        const __m256i d = sum3(sq(_mm256_sub_epi32(r, v)), sq(_mm256_sub_epi32(g, v)),
                               sq(_mm256_sub_epi32(b, v)));
        // Adding 215 to t fills only the low byte, since t is at most 31, so the key layout holds.
        const __m256i k = _mm256_or_si256(_mm256_slli_epi32(d, 8),
                                          _mm256_add_epi32(t, _mm256_set1_epi32(215)));
        best = _mm256_min_epi32(best, k);
    }
    // Keeps only the index byte of each winning key.
    return _mm256_and_si256(best, byteMask);
}

// Sixteen pixels at once, the same search with 16-bit lanes: the cube's
// distance is at most 3 * 25^2, so other candidates count only below it and
// their distances may saturate. Lanes hold the pixels in the order
// a0-3 b0-3 | a4-7 b4-7 (a, b: the two loads of eight).
inline __m128i map16(const int32_t *cubeIndex, __m256i a, __m256i b)
{
    // packus_epi32 packs within each 128-bit half, which gives the lane order described above.
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    auto channel = [&](int shift) {
        return _mm256_packus_epi32(_mm256_and_si256(_mm256_srli_epi32(a, shift), byteMask),
                                   _mm256_and_si256(_mm256_srli_epi32(b, shift), byteMask));
    };
    const __m256i r = channel(16), g = channel(8), bl = channel(0);
    const __m256i k25 = _mm256_set1_epi16(25), k1286 = _mm256_set1_epi16(1286), k51 = _mm256_set1_epi16(51);
    // mulhi_epu16 keeps the high 16 bits of the product, which is the same >> 16 as in map8; c +
    // 25 is at most 280, so the product fits.
    const __m256i lr = _mm256_mulhi_epu16(_mm256_add_epi16(r, k25), k1286);
    const __m256i lg = _mm256_mulhi_epu16(_mm256_add_epi16(g, k25), k1286);
    const __m256i lb = _mm256_mulhi_epu16(_mm256_add_epi16(bl, k25), k1286);
    const __m256i dr = _mm256_sub_epi16(r, _mm256_mullo_epi16(lr, k51));
    const __m256i dg = _mm256_sub_epi16(g, _mm256_mullo_epi16(lg, k51));
    const __m256i db = _mm256_sub_epi16(bl, _mm256_mullo_epi16(lb, k51));
    // 16-bit lanes cannot hold the packed key, so the best distance and its index are kept in
    // separate vectors, `best` and `bestIdx`.
    __m256i best = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(dr, dr), _mm256_mullo_epi16(dg, dg)),
                                    _mm256_mullo_epi16(db, db));
    const __m256i pos = _mm256_add_epi16(_mm256_add_epi16(lr, _mm256_mullo_epi16(lg, _mm256_set1_epi16(6))),
                                         _mm256_mullo_epi16(lb, _mm256_set1_epi16(36)));
    const __m256i zero = _mm256_setzero_si256();
    // Zero-extending the low and high words of each half gives pixels a0 to a7 and b0 to b7 as
    // 32-bit offsets. Packing the two gathers again restores the a0-3 b0-3 | a4-7 b4-7 order of
    // `pos`.
    __m256i bestIdx = _mm256_packus_epi32(_mm256_i32gather_epi32(cubeIndex, _mm256_unpacklo_epi16(pos, zero), 4),
                                          _mm256_i32gather_epi32(cubeIndex, _mm256_unpackhi_epi16(pos, zero), 4));
    const __m256i far = _mm256_set1_epi16(32767);
    auto consider = [&](__m256i d, __m256i idx) {
        // Sums come from saturating unsigned adds and can reach 65535. Capping them at 32767 keeps
        // the signed compares valid; such values are already beyond the cube's distance, so they
        // never win.
        d = _mm256_min_epu16(d, far);
        // A lane switches when the new distance is smaller, or equal with a smaller index, which
        // is the scalar tie rule. The masks cover whole 16-bit lanes, so byte blends move whole
        // lanes.
        const __m256i better = _mm256_or_si256(_mm256_cmpgt_epi16(best, d),
                                               _mm256_and_si256(_mm256_cmpeq_epi16(best, d), _mm256_cmpgt_epi16(bestIdx, idx)));
        best = _mm256_blendv_epi8(best, d, better);
        bestIdx = _mm256_blendv_epi8(bestIdx, idx, better);
    };
    auto square = [](__m256i v) { return _mm256_mullo_epi16(v, v); };
    auto sum3 = [](__m256i x, __m256i y, __m256i z) { return _mm256_adds_epu16(_mm256_adds_epu16(x, y), z); };
    // Indices 1 ... 7: channels 0, 128 or 192.
    const __m256i k128 = _mm256_set1_epi16(128), k192 = _mm256_set1_epi16(192);
    // Squares up to 255^2 do not fit in a signed 16-bit lane, but their low 16 bits are the exact
    // unsigned value, and the sums treat them as unsigned.
    const __m256i r0 = square(r), g0 = square(g), b0 = square(bl);
    const __m256i r1 = square(_mm256_abs_epi16(_mm256_sub_epi16(r, k128)));
    const __m256i g1 = square(_mm256_abs_epi16(_mm256_sub_epi16(g, k128)));
    const __m256i b1 = square(_mm256_abs_epi16(_mm256_sub_epi16(bl, k128)));
    const __m256i r2 = square(_mm256_abs_epi16(_mm256_sub_epi16(r, k192)));
    const __m256i g2 = square(_mm256_abs_epi16(_mm256_sub_epi16(g, k192)));
    const __m256i b2 = square(_mm256_abs_epi16(_mm256_sub_epi16(bl, k192)));
    consider(sum3(r1, g0, b0), _mm256_set1_epi16(1));
    consider(sum3(r0, g1, b0), _mm256_set1_epi16(2));
    consider(sum3(r1, g1, b0), _mm256_set1_epi16(3));
    consider(sum3(r0, g0, b1), _mm256_set1_epi16(4));
    consider(sum3(r1, g0, b1), _mm256_set1_epi16(5));
    consider(sum3(r0, g1, b1), _mm256_set1_epi16(6));
    consider(sum3(r2, g2, b2), _mm256_set1_epi16(7));
    // Greys 8t next to the mean: t0 = clamp((r+g+b) / 24, 1, 31) and t0 + 1.
    const __m256i one = _mm256_set1_epi16(1), k31 = _mm256_set1_epi16(31);
    const __m256i t0 = _mm256_min_epi16(
        _mm256_max_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(_mm256_add_epi16(r, g), bl), _mm256_set1_epi16(2731)), one), k31);
    const __m256i t1 = _mm256_min_epi16(_mm256_add_epi16(t0, one), k31);
    for (const __m256i t : {t0, t1}) {
        const __m256i v = _mm256_slli_epi16(t, 3);
        consider(sum3(square(_mm256_abs_epi16(_mm256_sub_epi16(r, v))), square(_mm256_abs_epi16(_mm256_sub_epi16(g, v))),
                      square(_mm256_abs_epi16(_mm256_sub_epi16(bl, v)))),
                 _mm256_add_epi16(t, _mm256_set1_epi16(215)));
    }
    const __m256i bytes = _mm256_packus_epi16(bestIdx, bestIdx);
    // Each half now holds a-indices then b-indices, twice over. Taking dwords 0, 4, 1 and 5 orders
    // them as pixels 0 to 15.
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0)));
}

inline void store8(uint8_t *out, __m256i indices)
{
    // Takes the low byte of each 32-bit lane into the first four bytes of each 128-bit half and
    // zeroes the other bytes.
    const __m256i gatherLow = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                               -1, -1, 0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1,
                                               -1, -1, -1, -1);
    const __m256i bytes = _mm256_shuffle_epi8(indices, gatherLow);
    // Brings both groups of four bytes into the low eight bytes, which are the only ones stored.
    const __m256i packed = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(packed));
}

void mapRowAvx2(const WebSafeMapper::Tables &tables, const QRgb *pixels, int count,
                uint8_t *indices)
{
    const int32_t *cube = tables.cubeIndex.data();
    int i = 0;
    const __m256i colour = _mm256_set1_epi32(0xFFFFFF);
    // Flat areas repeat the same pixels; their indices are reused.
    __m256i lastA = _mm256_set1_epi32(-1), lastB = lastA;
    __m128i lastIdx16 = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels + i)), colour);
        const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels + i + 8)), colour);
        // The movemask is -1 only when all sixteen pixels match the previous block; otherwise this
        // block is mapped again.
        if (_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi32(a, lastA), _mm256_cmpeq_epi32(b, lastB))) != -1) {
            lastA = a;
            lastB = b;
            lastIdx16 = map16(cube, a, b);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(indices + i), lastIdx16);
    }
    __m256i lastPx = _mm256_set1_epi32(-1);
    __m256i lastIdx = _mm256_setzero_si256();
    // After the 16-pixel loop fewer than sixteen pixels remain, so this loop handles at most one
    // group of eight.
    for (; i + 8 <= count; i += 8) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels + i));
        const __m256i same = _mm256_cmpeq_epi32(_mm256_and_si256(px, _mm256_set1_epi32(0xFFFFFF)),
                                                lastPx);
        if (_mm256_movemask_epi8(same) != -1) {
            lastPx = _mm256_and_si256(px, _mm256_set1_epi32(0xFFFFFF));
            // The unmasked pixels can be passed here, because map8 extracts the channels with
            // masks and so ignores alpha.
            lastIdx = map8(cube, px);
        }
        store8(indices + i, lastIdx);
    }
    if (i < count) {
        // The zeroed buffer lets a full 8-lane load run without reading past the row. The padding
        // lanes map to black, and only count - i results are copied out.
        QRgb tail[8] = {};
        uint8_t out[8];
        std::memcpy(tail, pixels + i, sizeof(QRgb) * size_t(count - i));
        store8(out, map8(cube, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(tail))));
        std::memcpy(indices + i, out, size_t(count - i));
    }
}

} // namespace

MapRowFn webSafeMapRowAvx2()
{
    // Checked once; the result decides whether callers get the vector routine or null.
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported ? &mapRowAvx2 : nullptr;
}

} // namespace orv
