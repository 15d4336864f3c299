#pragma once
// What an operation reads and writes: the clipped destination rectangle and a
// source view of the same size laid over it.
#include "fx/orvane.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace orv::fx {

struct Rect {
    int x, y, w, h;
};

enum class Access {
    Direct, // per-pixel operations: the source may be read where it lies, even in place
    Copy,   // operations that read neighbours or other positions: always a private copy
};

struct Stage {
    // The clipped destination; u0, v0 is where it starts inside the requested
    // rectangle, so patterns stay anchored to that rectangle when it is clipped.
    uint32_t *out = nullptr;
    ptrdiff_t outStride = 0; // in pixels
    int w = 0, h = 0;
    int u0 = 0, v0 = 0;

    // The source pixel for out[v * outStride + u] is in[v * inStride + u].
    // With Access::Copy the view has `pad` replicated pixels on every side.
    const uint32_t *in = nullptr;
    ptrdiff_t inStride = 0;

    // False when there is nothing to do (empty or missing picture or rectangle).
    bool prepare(const FxPicture *dst, Rect d, const FxPicture *src, Rect s, Access access,
                 int pad = 0, bool flipX = false, bool flipY = false);

    uint32_t *outRow(int v) const { return out + v * outStride; }
    const uint32_t *inRow(int v) const { return in + v * inStride; }
};

bool validPicture(const FxPicture *p);

// Runs rows(first, end) over the rows [0, h) of a picture `w` pixels wide:
// a large picture is split at `grain` rows (bands that must stay whole) between
// the calling thread and a helper thread; each row is written by one of them.
void forRows(int h, int w, const std::function<void(int, int)> &rows, int grain = 1);

// The 24-bit argument colour (red in the low byte) as an opaque pixel.
inline uint32_t pixelFromColour(int32_t colour)
{
    const uint32_t c = uint32_t(colour);
    return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

inline int clampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

} // namespace orv::fx

// Every operation takes a destination and a source picture with a rectangle
// of each; most begin by staging them for direct access.
#define FX_PAIR_ARGS const FxPicture *dst, int dx, int dy, int dw, int dh, \
                     const FxPicture *src, int sx, int sy, int sw, int sh
#define FX_STAGE(stage) \
    Stage stage;         \
    if (!stage.prepare(dst, {dx, dy, dw, dh}, src, {sx, sy, sw, sh}, Access::Direct)) return
