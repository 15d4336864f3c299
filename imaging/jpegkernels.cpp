/*
 * Chooses the inner-loop set the encoder uses: the AVX2 set when the build has it and the
 * processor reports AVX2, unless usePlainKernels has set the relaxed atomic flag. Also fills one
 * quantiser entry.
 */
#include "imaging/jpegkernels.h"

#include <atomic>

namespace orv::jpegkernels {

namespace {
std::atomic<bool> g_plainOnly{false};
} // namespace

void Quantiser::set(int index, int d)
{
    divisor[index] = float(d);
    scale[index] = float((1.0 / d) * (1.0 + 1.0 / (1 << 20)));
}

const Kernels *avx2Kernels()
{
#if defined(ORVANE_JPEG_AVX2)
    extern const Kernels &avx2KernelSet();
    // Asked once, on the first call.
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported ? &avx2KernelSet() : nullptr;
#else
    return nullptr;
#endif
}

const Kernels &activeKernels()
{
    if (!g_plainOnly.load(std::memory_order_relaxed)) {
        if (const Kernels *fast = avx2Kernels())
            return *fast;
    }
    return plainKernels();
}

void usePlainKernels(bool plain)
{
    g_plainOnly.store(plain, std::memory_order_relaxed);
}

} // namespace orv::jpegkernels
