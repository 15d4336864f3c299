#include "fx/stage.h"

#include "platform/splitgate.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace orv::fx {

namespace {

// One scratch buffer per thread, kept between calls: the live filter runs an
// effect on every tick, and fresh megabytes each time cost page faults.
std::vector<uint32_t> &scratch(size_t pixels)
{
    thread_local std::vector<uint32_t> buffer;
    if (buffer.size() < pixels)
        buffer.resize(pixels);
    return buffer;
}

// Source coordinate for position u (0 = first pixel of the requested
// destination rectangle): stretched by nearest pixel centre, clamped into the
// picture.
struct Axis {
    int start, srcSize, dstSize, limit;
    bool flip;
    int at(int u) const
    {
        if (flip)
            u = dstSize - 1 - u;
        int64_t p = srcSize == dstSize
            ? int64_t(start) + u
            : int64_t(start) + (int64_t(2 * int64_t(u) + 1) * srcSize) / (2 * int64_t(dstSize));
        return int(std::clamp<int64_t>(p, 0, limit - 1));
    }
};

// Rows of one operation, taken a band at a time by whichever thread comes
// first. The caller never waits for a helper that has not started: it takes
// the bands left and waits only for those already being done.
struct Bands {
    const std::function<void(int, int)> *rows;
    int h, size, count;
    std::atomic<int> next{0}, done{0};

    // Takes and does bands until none are left.
    void work()
    {
        for (int b; (b = next.fetch_add(1)) < count;) {
            (*rows)(b * size, std::min(h, (b + 1) * size));
            if (done.fetch_add(1) + 1 == count)
                done.notify_all();
        }
    }
};

// One thread beside the caller's, started on first use and kept: the live
// filter runs an effect on every tick, and starting a thread each time would
// cost a good part of what the split saves.
class Helper {
public:
    static Helper &instance()
    {
        static Helper helper;
        return helper;
    }

    // Hands the helper a share of `bands` (it may come to it late or never).
    void offer(const std::shared_ptr<Bands> &bands)
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable())
            thread_ = std::thread([this] { loop(); });
        pending_ = bands;
        wake_.notify_one();
    }

    ~Helper()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }

private:
    void loop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || pending_; });
            if (stop_)
                return;
            const std::shared_ptr<Bands> bands = std::move(pending_);
            lock.unlock();
            bands->work();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    std::shared_ptr<Bands> pending_;
    bool stop_ = false;
};

bool overlaps(const void *a, size_t aBytes, const void *b, size_t bBytes)
{
    auto pa = reinterpret_cast<uintptr_t>(a), pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + bBytes && pb < pa + aBytes;
}

// Clips [pos, pos + size) to [0, limit); false when nothing is left.
bool clip(int pos, int size, int limit, int &first, int &count)
{
    const int64_t a = std::max<int64_t>(pos, 0);
    const int64_t b = std::min<int64_t>(int64_t(pos) + size, limit);
    if (size <= 0 || b <= a)
        return false;
    first = int(a);
    count = int(b - a);
    return true;
}

} // namespace

void forRows(int h, int w, const std::function<void(int, int)> &rows, int grain)
{
    // Below this the hand-over costs more than the split saves.
    constexpr int64_t kSplitPixels = 1 << 17;
    static const bool twoCores = std::thread::hardware_concurrency() > 1;
    static SplitGate gate;
    grain = std::max(grain, 1);
    const int size = std::max(grain, (h / 16 + grain - 1) / grain * grain);
    const int count = (h + size - 1) / size;
    if (!twoCores || count < 2 || int64_t(w) * h < kSplitPixels || !gate.open()) {
        rows(0, h);
        return;
    }
    const auto bands = std::make_shared<Bands>();
    bands->rows = &rows;
    bands->h = h;
    bands->size = size;
    bands->count = count;
    const auto start = SplitGate::Clock::now();
    Helper::instance().offer(bands);
    bands->work();
    // Bands the helper took are still being done.
    const auto worked = SplitGate::Clock::now();
    for (int done; (done = bands->done.load()) < count;)
        bands->done.wait(done);
    gate.report(worked - start, SplitGate::Clock::now() - worked);
}

bool validPicture(const FxPicture *p)
{
    return p && p->bits && p->width > 0 && p->height > 0 && p->bytesPerLine % 4 == 0
        && int64_t(p->bytesPerLine) >= int64_t(p->width) * 4;
}

bool Stage::prepare(const FxPicture *dst, Rect d, const FxPicture *src, Rect s, Access access,
                    int pad, bool flipX, bool flipY)
{
    if (!validPicture(dst) || !validPicture(src) || s.w <= 0 || s.h <= 0)
        return false;
    int x0, y0;
    if (!clip(d.x, d.w, dst->width, x0, w) || !clip(d.y, d.h, dst->height, y0, h))
        return false;
    u0 = x0 - d.x;
    v0 = y0 - d.y;
    outStride = dst->bytesPerLine / 4;
    out = dst->bits + y0 * outStride + x0;

    const ptrdiff_t srcStride = src->bytesPerLine / 4;
    const Axis ax{s.x, s.w, d.w, src->width, flipX};
    const Axis ay{s.y, s.h, d.h, src->height, flipY};
    const bool sameSize = s.w == d.w && s.h == d.h && !flipX && !flipY;
    const int sx0 = s.x + u0, sy0 = s.y + v0;
    const bool inside = sx0 >= 0 && sy0 >= 0 && int64_t(sx0) + w <= src->width
        && int64_t(sy0) + h <= src->height;

    if (access == Access::Direct && sameSize && inside) {
        in = src->bits + sy0 * srcStride + sx0;
        inStride = srcStride;
        const size_t outBytes = size_t((h - 1) * outStride + w) * 4;
        const size_t inBytes = size_t((h - 1) * inStride + w) * 4;
        // In place is fine pixel by pixel; a shifted overlap is not.
        if (!overlaps(out, outBytes, in, inBytes) || (in == out && inStride == outStride))
            return true;
        pad = 0;
    }

    // Gather a private copy, `pad` pixels wider on every side (edges repeated).
    const int cw = w + 2 * pad, ch = h + 2 * pad;
    std::vector<uint32_t> &buf = scratch(size_t(cw) * ch);
    const bool straight = !flipX && s.w == d.w && sx0 >= 0 && int64_t(sx0) + w <= src->width;
    std::vector<int> xs;
    if (!straight) {
        xs.resize(size_t(w));
        for (int u = 0; u < w; ++u)
            xs[size_t(u)] = ax.at(u0 + u);
    }
    uint32_t *copy = buf.data();
    forRows(h, w, [&](int first, int end) {
        for (int v = first; v < end; ++v) {
            const uint32_t *row = src->bits + ptrdiff_t(ay.at(v0 + v)) * srcStride;
            uint32_t *o = copy + size_t(v + pad) * cw + pad;
            if (straight) {
                std::memcpy(o, row + sx0, size_t(w) * 4);
            } else {
                for (int u = 0; u < w; ++u)
                    o[u] = row[xs[size_t(u)]];
            }
            for (int k = 1; k <= pad; ++k) {
                o[-k] = o[0];
                o[w - 1 + k] = o[w - 1];
            }
        }
    });
    for (int k = 1; k <= pad; ++k) {
        std::memcpy(buf.data() + size_t(pad - k) * cw, buf.data() + size_t(pad) * cw, size_t(cw) * 4);
        std::memcpy(buf.data() + size_t(pad + h - 1 + k) * cw, buf.data() + size_t(pad + h - 1) * cw,
                    size_t(cw) * 4);
    }
    in = buf.data() + size_t(pad) * cw + pad;
    inStride = cw;
    return true;
}

} // namespace orv::fx
