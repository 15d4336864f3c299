/*
 * Scalar versions of the JPEG encoder's row and block kernels, published together as the "plain"
 * Kernels table that plainKernels() returns. splitRow turns interleaved pixels into separate 8-bit
 * planes. halveRow and averageRows shrink such planes across and down. lumaRow and chromaRow turn
 * planes into float samples, and fdctQuantise turns an 8x8 float block into quantised
 * coefficients. The functions share no state, so each call depends only on its arguments.
 */
#include "imaging/jpegkernels.h"
#include "imaging/jpegconstants.h"

#include <cmath>

namespace orv::jpegkernels {
namespace {

// Pixels are read `bpp` bytes apart with the bytes in blue, green, red order, so any bytes past
// the third, such as alpha, are skipped.
void splitRow(const uint8_t *src, int bpp, int count, uint8_t *r, uint8_t *g, uint8_t *b)
{
    for (int i = 0; i < count; ++i, src += bpp) {
        b[i] = src[0];
        g[i] = src[1];
        r[i] = src[2];
    }
}

// Subtracting 128 centres samples on zero, as the forward transform expects.
void lumaRow(const uint8_t *r, const uint8_t *g, const uint8_t *b, int count, float *y)
{
    using namespace jpegconst;
    for (int i = 0; i < count; ++i)
        y[i] = kYr * float(r[i]) + kYg * float(g[i]) + kYb * float(b[i]) - 128.0f;
}

void chromaRow(const uint8_t *r, const uint8_t *g, const uint8_t *b, int count, float *cb,
               float *cr)
{
    using namespace jpegconst;
    for (int i = 0; i < count; ++i) {
        const float fr = float(r[i]), fg = float(g[i]), fb = float(b[i]);
        cb[i] = kCbR * fr - kCbG * fg + kCbB * fb;
        cr[i] = kCrR * fr - kCrG * fg - kCrB * fb;
    }
}

// Averages neighbouring pairs, rounding down, and copies an odd last sample unchanged; for example
// {10, 13, 7} gives {11, 7}. `out` needs (inCount + 1) / 2 entries.
void halveRow(const uint8_t *in, int inCount, uint8_t *out)
{
    const int pairs = inCount / 2;
    for (int j = 0; j < pairs; ++j)
        out[j] = uint8_t((in[2 * j] + in[2 * j + 1]) >> 1);
    if (inCount & 1)
        out[pairs] = in[inCount - 1];
}

// Averages two rows sample by sample, rounding down, as in (3 + 4) >> 1 = 3.
void averageRows(const uint8_t *a, const uint8_t *b, int count, uint8_t *out)
{
    for (int j = 0; j < count; ++j)
        out[j] = uint8_t((a[j] + b[j]) >> 1);
}

// One 1-D transform of x[0], x[step], ... x[7*step], in place.
inline void dct8(float *x, ptrdiff_t step)
{
    using namespace jpegconst;
    // All eight inputs are read before any output is written, because the outputs overwrite the
    // same slots.
    const float x0 = x[0], x1 = x[step], x2 = x[2 * step], x3 = x[3 * step];
    const float x4 = x[4 * step], x5 = x[5 * step], x6 = x[6 * step], x7 = x[7 * step];

    const float s07 = x0 + x7, s16 = x1 + x6, s25 = x2 + x5, s34 = x3 + x4;
    const float a = s07 + s34, b = s07 - s34, c = s16 + s25, d = s16 - s25;
    x[0] = (a + c) * kC4 * 0.5f;
    x[4 * step] = (a - c) * kC4 * 0.5f;
    x[2 * step] = (d * kC6 + b * kC2) * 0.5f;
    x[6 * step] = (b * kC6 - d * kC2) * 0.5f;

    const float d07 = x0 - x7, d16 = x1 - x6, d25 = x2 - x5, d34 = x3 - x4;
    const float m = (d16 - d25) * kC4;
    const float l = (d16 + d25) * kC4;
    const float p = d34 + m, q = d07 + l, r = d34 - m, s = d07 - l;
    x[1 * step] = (p * kC7 + q * kC1) * 0.5f;
    x[7 * step] = (q * kC7 - p * kC1) * 0.5f;
    x[5 * step] = (r * kC3 + s * kC5) * 0.5f;
    x[3 * step] = (s * kC3 - r * kC5) * 0.5f;
}

// The block is copied so the caller's rows stay untouched and any stride works; rows are
// transformed first, then columns, giving the 2-D transform.
void fdctQuantise(const float *block, ptrdiff_t stride, const Quantiser &q, int16_t *out)
{
    float t[64];
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
            t[row * 8 + col] = block[row * stride + col];
    for (int row = 0; row < 8; ++row)
        dct8(t + row * 8, 1);
    for (int col = 0; col < 8; ++col)
        dct8(t + col, 8);
    for (int i = 0; i < 64; ++i) {
        // The default rounding mode rounds halves to the even neighbour.
        const int rounded = int(std::nearbyint(t[i]));
        // Integer division truncates toward zero, so -7 / 4 gives -1 and coefficients smaller than
        // their divisor become 0.
        out[i] = int16_t(rounded / int(q.divisor[i]));
    }
}

// The entries must follow the field order of Kernels, whose name field reads "plain".
const Kernels kPlain = {"plain", splitRow, lumaRow, chromaRow, halveRow, averageRows, fdctQuantise};

} // namespace

const Kernels &plainKernels()
{
    return kPlain;
}

} // namespace orv::jpegkernels
