#pragma once
// Inner loops of the JPEG writer. Two builds of them exist: a plain one and one
// for AVX2 processors. Both do the same single-precision operations in the same
// order without fused multiply-adds, so they produce the same bytes; the choice
// only changes speed.
#include <cstddef>
#include <cstdint>

namespace orv::jpegkernels {

// One quantisation table in natural (row-major) order: the divisors, and
// for multiplying instead, their reciprocals made a millionth larger, so that
// truncating the product of any rounded coefficient (below 2^16 in size) gives
// exactly the truncated quotient.
struct Quantiser {
    alignas(32) float divisor[64];
    alignas(32) float scale[64];
    void set(int index, int divisor);
};

struct Kernels {
    const char *name;
    // Splits `count` pixels stored blue, green, red (and a fourth byte when
    // bytesPerPixel is 4) into three planes.
    void (*splitRow)(const uint8_t *src, int bytesPerPixel, int count,
                     uint8_t *r, uint8_t *g, uint8_t *b);
    // Level-shifted luminance of `count` pixels.
    void (*lumaRow)(const uint8_t *r, const uint8_t *g, const uint8_t *b, int count, float *y);
    // Cb and Cr of `count` pixels.
    void (*chromaRow)(const uint8_t *r, const uint8_t *g, const uint8_t *b, int count,
                      float *cb, float *cr);
    // Averages pairs of neighbours into `outCount` values: out[j] =
    // (in[2j] + in[2j+1]) / 2, the last one copied when `inCount` is odd.
    void (*halveRow)(const uint8_t *in, int inCount, uint8_t *out);
    // out[j] = (a[j] + b[j]) / 2 for `count` values.
    void (*averageRows)(const uint8_t *a, const uint8_t *b, int count, uint8_t *out);
    // Forward DCT (rows, then columns) of the 8x8 floats at `block` (row
    // stride in floats), rounded to the nearest integer (halves to even) and
    // divided, truncating, by the quantiser's divisors. In natural order.
    void (*fdctQuantise)(const float *block, ptrdiff_t stride, const Quantiser &q, int16_t *out);
};

const Kernels &plainKernels();
// Null when the processor lacks AVX2 (or the build has no such variant).
const Kernels *avx2Kernels();

// The set the encoder uses: AVX2 where possible unless told otherwise.
const Kernels &activeKernels();
// For tests and measurements: true makes the encoder use the plain set.
void usePlainKernels(bool plain);

} // namespace orv::jpegkernels
