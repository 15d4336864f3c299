/*
 * Builds the GIF writer's fixed 256-colour palette and finds the nearest palette colour for any
 * RGB value. cPalette stores the entries, and its indexOf and closestIndex search all 256 of them.
 * WebSafeMapper builds a cube-point-to-index table once from that palette. nearest then tests only
 * the nearest cube point, seven extra colours and two greys, which gives the same answer as the
 * full search. mapRow runs the AVX2 routine when the processor supports it and
 * useScalarPaletteMapping has not forced scalar mapping; otherwise it calls nearest for each new
 * colour.
 */
#include "imaging/palette.h"

#include <algorithm>
#include <atomic>

namespace orv {

namespace {

constexpr int kLevel[6] = {0, 51, 102, 153, 204, 255};

// The colours that are not points of the web cube and can be nearest: indices
// 1 ... 7. (Index 247 repeats grey 231, which always wins the tie.)
struct Special {
    int index, red, green, blue;
};
constexpr Special kSpecials[7] = {{1, 128, 0, 0},   {2, 0, 128, 0},   {3, 128, 128, 0},
                                  {4, 0, 0, 128},   {5, 128, 0, 128}, {6, 0, 128, 128},
                                  {7, 192, 192, 192}};

inline int square(int v)
{
    return v * v;
}

std::atomic<bool> g_scalarOnly{false};

} // namespace

void cPalette::createWebSafe()
{
    int i = 0;
    auto add = [&](int r, int g, int b) {
        entries_[size_t(i++)] = Entry{uint8_t(r), uint8_t(g), uint8_t(b)};
    };
    add(0, 0, 0);
    add(128, 0, 0);
    add(0, 128, 0);
    add(128, 128, 0);
    add(0, 0, 128);
    add(128, 0, 128);
    add(0, 128, 128);
    add(192, 192, 192);
    for (int b = 0; b < 6; ++b)
        for (int g = 0; g < 6; ++g)
            for (int r = 0; r < 6; ++r) {
                // The eight cube corners are skipped here because they sit at index 0 (black) and
                // at the end of the table (primaries, secondaries and white), so the cube fills
                // indices 8 to 215.
                const bool corner = (r == 0 || r == 5) && (g == 0 || g == 5) && (b == 0 || b == 5);
                if (!corner)
                    add(kLevel[r], kLevel[g], kLevel[b]);
            }
    // Greys 8 to 248 fill indices 216 to 246, so grey 8t lands at 215 + t, which nearest relies
    // on.
    for (int v = 8; v <= 248; v += 8)
        add(v, v, v);
    add(128, 128, 128);
    add(255, 0, 0);
    add(0, 255, 0);
    add(255, 255, 0);
    add(0, 0, 255);
    add(255, 0, 255);
    add(0, 255, 255);
    add(255, 255, 255);
    add(0, 0, 0);
}

int cPalette::indexOf(int red, int green, int blue) const
{
    for (int i = 0; i < count(); ++i) {
        const Entry &e = entries_[size_t(i)];
        if (e.red == red && e.green == green && e.blue == blue)
            return i;
    }
    return -1;
}

int cPalette::closestIndex(int red, int green, int blue) const
{
    int best = 0;
    int bestDistance = -1;
    for (int i = 0; i < count(); ++i) {
        const Entry &e = entries_[size_t(i)];
        const int d = square(red - e.red) + square(green - e.green) + square(blue - e.blue);
        // The strict comparison keeps the earliest index among equal distances; the negative start
        // marks "nothing seen yet".
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

WebSafeMapper::WebSafeMapper()
{
    cPalette palette;
    palette.createWebSafe();
    // indexOf returns the first match, so cube black maps to index 0 rather than the final black
    // at 255. The loop order r + 6g + 36b must match the lookup in nearest and in the vector
    // version.
    for (int b = 0; b < 6; ++b)
        for (int g = 0; g < 6; ++g)
            for (int r = 0; r < 6; ++r)
                tables_.cubeIndex[size_t(r + 6 * g + 36 * b)] =
                    palette.indexOf(kLevel[r], kLevel[g], kLevel[b]);
}

uint8_t WebSafeMapper::nearest(int red, int green, int blue) const
{
    // Nearest cube point, channel by channel (the cube is a product of levels).
    const int lr = (red + 25) / 51, lg = (green + 25) / 51, lb = (blue + 25) / 51;
    const int cubeDistance =
        square(red - 51 * lr) + square(green - 51 * lg) + square(blue - 51 * lb);
    const int cubeIndex = tables_.cubeIndex[size_t(lr + 6 * lg + 36 * lb)];
    // No special colour or grey equals a cube level, so an exact cube hit cannot be beaten or
    // tied. Channels must lie in 0 to 255 to keep the table index in range.
    if (cubeDistance == 0)
        return uint8_t(cubeIndex);
    // Candidates compared as distance * 256 + index: the lower index wins ties.
    int best = (cubeDistance << 8) | cubeIndex;
    for (const Special &s : kSpecials) {
        const int d = square(red - s.red) + square(green - s.green) + square(blue - s.blue);
        best = std::min(best, (d << 8) | s.index);
    }
    // Greys 8t (t = 1 ... 31, index 215 + t): the sum of squares is a parabola
    // in t, so the nearest grey is next to the mean.
    const int t0 = std::clamp((red + green + blue) / 24, 1, 31);
    const int t1 = std::min(t0 + 1, 31);
    for (int t : {t0, t1}) {
        const int v = 8 * t;
        const int d = square(red - v) + square(green - v) + square(blue - v);
        best = std::min(best, (d << 8) | (215 + t));
    }
    return uint8_t(best & 0xFF);
}

void WebSafeMapper::mapRow(const QRgb *pixels, int count, uint8_t *indices) const
{
    // Resolved once, on the first call; the flag below is read on every call.
    static const MapRowFn vector = webSafeMapRowAvx2();
    if (vector && !g_scalarOnly.load(std::memory_order_relaxed)) {
        vector(tables_, pixels, count, indices);
        return;
    }
    QRgb last = 0;
    // The cache starts as black, so leading black pixels reuse a correct index without a search.
    uint8_t lastIndex = nearest(0, 0, 0);
    for (int i = 0; i < count; ++i) {
        // Alpha is masked off, so pixels that differ only in alpha share the cached result.
        const QRgb p = pixels[i] & 0xFFFFFF;
        if (p != last) {
            last = p;
            lastIndex = nearest(qRed(p), qGreen(p), qBlue(p));
        }
        indices[i] = lastIndex;
    }
}

// Relaxed ordering is enough because the flag only picks between two paths that give the same
// result.
void useScalarPaletteMapping(bool scalar)
{
    g_scalarOnly.store(scalar, std::memory_order_relaxed);
}

#if !defined(ORVANE_PALETTE_AVX2)
// Without AVX2 support in the build, mapRow always takes the scalar path.
MapRowFn webSafeMapRowAvx2()
{
    return nullptr;
}
#endif

} // namespace orv
