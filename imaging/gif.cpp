#include "imaging/gif.h"

#include "imaging/palette.h"
#include "platform/splitgate.h"

#include <QCoreApplication>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace orv {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstCode = 258;
constexpr uint32_t kMaxEntries = 253; // codes 258 ... 510 keep every code 9 bits wide
constexpr int kCodeBits = 9;

// Rounded percentage, halves to the even neighbour.
int percentDone(int rows, int height)
{
    const int64_t num = int64_t(rows) * 100;
    int64_t q = num / height;
    const int64_t twiceRem = 2 * (num % height);
    if (twiceRem > height || (twiceRem == height && (q & 1)))
        ++q;
    return int(q);
}

// LZW data bytes, least significant bit first, handed on in sub-blocks of
// 255 bytes with a count byte in front.
class CodeStream {
public:
    explicit CodeStream(ByteSink &sink) : sink_(sink) { data_.reserve(kChunk + 4096); }

    void put(const uint16_t *codes, size_t count)
    {
        uint64_t acc = acc_;
        int bits = bits_;
        size_t at = data_.size();
        data_.resize(at + (count * kCodeBits) / 8 + 8);
        uint8_t *out = data_.data();
        for (size_t i = 0; i < count; ++i) {
            acc |= uint64_t(codes[i]) << bits;
            bits += kCodeBits;
            if (bits >= 32) {
                const uint32_t word = uint32_t(acc);
                std::memcpy(out + at, &word, 4); // little-endian host
                at += 4;
                acc >>= 32;
                bits -= 32;
            }
        }
        data_.resize(at);
        acc_ = acc;
        bits_ = bits;
    }

    // Passes on whole sub-blocks once enough bytes have gathered.
    void drain()
    {
        if (data_.size() >= kChunk)
            emitBlocks(false);
    }

    void finish()
    {
        while (bits_ > 0) {
            data_.push_back(uint8_t(acc_));
            acc_ >>= 8;
            bits_ = bits_ > 8 ? bits_ - 8 : 0;
        }
        emitBlocks(true);
    }

private:
    void emitBlocks(bool all)
    {
        size_t pos = 0;
        out_.clear();
        while (data_.size() - pos >= 255 || (all && pos < data_.size())) {
            const size_t n = std::min<size_t>(255, data_.size() - pos);
            out_.push_back(uint8_t(n));
            out_.insert(out_.end(), data_.begin() + ptrdiff_t(pos), data_.begin() + ptrdiff_t(pos + n));
            pos += n;
        }
        data_.erase(data_.begin(), data_.begin() + ptrdiff_t(pos));
        if (!out_.empty())
            sink_.write(out_.data(), out_.size());
    }

    static constexpr size_t kChunk = 255 * 256;
    ByteSink &sink_;
    std::vector<uint8_t> data_;
    std::vector<uint8_t> out_;
    uint64_t acc_ = 0;
    int bits_ = 0;
};

// LZW coder for rows. A string table maps (prefix code, pixel) to a code by
// open addressing (2048 slots for at most 253 strings, so probing is rare);
// each slot holds
//   generation (6 bits) | prefix (9) | pixel (8) | code (9)
// so one load both checks and answers a lookup, and emptying the table is a
// generation step. Each lookup depends on the one before, so two rows are
// coded side by side with a table each, which lets the processor overlap their
// lookups. Codes go into per-row buffers that are bit-packed afterwards.
class RowCoder {
public:
    RowCoder()
    {
        // A fixed scatter per pixel value keeps strings of similar codes apart.
        uint32_t x = 0x2545F491u;
        for (uint32_t &s : scatter_) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            s = x & (kSlots - 1);
        }
        for (int lane = 0; lane < 2; ++lane) {
            std::memset(slots_[lane], 0, sizeof slots_[lane]);
            generation_[lane] = 1;
        }
    }

    // Writes the codes of one row to `codes` (room for 2 * width + 2 needed)
    // and returns their number.
    size_t code(const uint8_t *row, int width, uint16_t *codes)
    {
        Lane a = begin(0, row[0], codes);
        for (int x = 1; x < width; ++x)
            step(a, row[x]);
        return finish(0, a, codes);
    }

    // Two rows at once, each exactly as code() would do it.
    void codePair(const uint8_t *rowA, const uint8_t *rowB, int width, uint16_t *codesA,
                  size_t &countA, uint16_t *codesB, size_t &countB)
    {
        Lane a = begin(0, rowA[0], codesA);
        Lane b = begin(1, rowB[0], codesB);
        for (int x = 1; x < width; ++x) {
            step(a, rowA[x]);
            step(b, rowB[x]);
        }
        countA = finish(0, a, codesA);
        countB = finish(1, b, codesB);
    }

private:
    static constexpr uint32_t kSlots = 2048;
    static constexpr uint32_t kGenerations = 64;

    // State of one row in progress, kept in registers.
    struct Lane {
        uint32_t *table;
        uint16_t *out;
        uint32_t prefix;
        uint32_t generation;
        uint32_t entries;
    };

    static Lane reset(Lane l)
    {
        l.entries = 0;
        if (++l.generation == kGenerations) {
            // Generation 0 is never live, so zeroed slots read as empty.
            std::memset(l.table, 0, kSlots * sizeof(uint32_t));
            l.generation = 1;
        }
        return l;
    }

    Lane begin(int lane, uint32_t first, uint16_t *codes)
    {
        Lane l{slots_[lane], codes, first, generation_[lane], 0};
        *l.out++ = kClearCode;
        return reset(l);
    }

    size_t finish(int lane, Lane &l, uint16_t *codes)
    {
        generation_[lane] = l.generation;
        *l.out++ = uint16_t(l.prefix);
        return size_t(l.out - codes);
    }

    [[gnu::always_inline]] inline void step(Lane &l, uint32_t p) const
    {
        const uint32_t slot = (l.prefix << 2) ^ scatter_[p]; // < 2048
        const uint32_t e = l.table[slot];
        const uint32_t want = l.generation << 17 | l.prefix << 8 | p;
        if (__builtin_expect((e >> 9) == want, 1)) {
            l.prefix = e & 0x1FF;
            return;
        }
        // A slot holding another string, or a full table: the rare path.
        if (__builtin_expect((e >> 26) == l.generation || l.entries == kMaxEntries, 0)) {
            l = slowStep(l, p);
            return;
        }
        *l.out++ = uint16_t(l.prefix);
        l.table[slot] = want << 9 | (kFirstCode + l.entries);
        ++l.entries;
        l.prefix = p;
    }

    // Full lookup with linear probing; emits, clears and inserts as needed.
    [[gnu::noinline]] Lane slowStep(Lane l, uint32_t p) const
    {
        const uint32_t want = l.generation << 17 | l.prefix << 8 | p;
        uint32_t slot = (l.prefix << 2) ^ scatter_[p];
        for (;;) {
            const uint32_t e = l.table[slot];
            if ((e >> 9) == want) {
                l.prefix = e & 0x1FF;
                return l;
            }
            if ((e >> 26) != l.generation)
                break;
            slot = (slot + 1) & (kSlots - 1);
        }
        *l.out++ = uint16_t(l.prefix);
        if (l.entries == kMaxEntries) {
            *l.out++ = kClearCode;
            l = reset(l);
        } else {
            l.table[slot] = want << 9 | (kFirstCode + l.entries);
            ++l.entries;
        }
        l.prefix = p;
        return l;
    }

    uint32_t slots_[2][kSlots];
    uint32_t scatter_[256];
    uint32_t generation_[2];
};

// Rows mapped to the palette and coded in bands of two, handed out in order
// to whichever thread is free: the caller or a helper thread kept for the
// whole picture, each with a coder of its own. The helper runs ahead of the
// caller's writing by at most a ring of bands, so it never stops between
// pieces of the picture; the caller writes each band's codes as soon as it
// is done and codes the next free band itself while the one it needs is not.
class RowBands {
public:
    static constexpr int kBand = 2; // rows, coded as a pair
    static constexpr int kRing = 32; // bands coded ahead of the writing
    using MapRow = std::function<void(int y, uint8_t *indices)>;
    // Writes the codes of one row.
    using PutRow = std::function<void(int y, const uint16_t *codes, size_t count)>;

    RowBands(int width, int height, MapRow map)
        : width_(width), height_(height), bands_((height + kBand - 1) / kBand), map_(std::move(map))
    {
        const size_t w = size_t(width);
        codes_.resize(size_t(kRing) * kBand * (2 * w + 4));
        for (Worker &k : workers_)
            k.indices.resize(kBand * w);
        static SplitGate gate;
        gate_ = &gate;
        if (std::thread::hardware_concurrency() > 1 && int64_t(width) * height >= 65536 && gate.open())
            helper_ = std::thread([this] { serve(); });
    }

    ~RowBands()
    {
        if (helper_.joinable()) {
            stop_.store(true);
            written_.fetch_add(1); // wakes a helper waiting for room
            written_.notify_all();
            helper_.join();
        }
    }

    // Maps, codes and writes every row in order.
    void run(const PutRow &put)
    {
        const size_t stride = 2 * size_t(width_) + 4;
        const auto start = SplitGate::Clock::now();
        SplitGate::Clock::duration waited{};
        for (int e = 0; e < bands_; ++e) {
            std::atomic<int> &ready = ready_[e % kRing];
            while (ready.load() != e + 1) {
                const int b = claim(e);
                if (b >= 0) {
                    work(workers_[0], b);
                    continue;
                }
                // Every band up to the ring's end is taken: the one wanted is
                // the helper's, in progress.
                const auto from = SplitGate::Clock::now();
                waiting_.store(true);
                for (int r; (r = ready.load()) != e + 1;)
                    ready.wait(r);
                waiting_.store(false);
                waited += SplitGate::Clock::now() - from;
            }
            const int slot = e % kRing;
            for (int i = 0; i < kBand && e * kBand + i < height_; ++i)
                put(e * kBand + i, codes_.data() + (size_t(slot) * kBand + size_t(i)) * stride, counts_[slot][i]);
            written_.store(e + 1);
            if (helperWaiting_.load())
                written_.notify_all();
        }
        if (helper_.joinable())
            gate_->report(SplitGate::Clock::now() - start - waited, waited);
    }

private:
    struct Worker {
        RowCoder coder;
        std::vector<uint8_t> indices;
    };

    // The next band not yet taken, if it lies within the ring ahead of band
    // `written` (the first not yet written); -1 otherwise.
    int claim(int written)
    {
        int b = next_.load();
        while (b < bands_ && b < written + kRing)
            if (next_.compare_exchange_weak(b, b + 1))
                return b;
        return -1;
    }

    void serve()
    {
        while (!stop_.load()) {
            const int written = written_.load();
            const int b = claim(written);
            if (b >= 0) {
                work(workers_[1], b);
                continue;
            }
            if (next_.load() >= bands_)
                return;
            // The ring is full: wait for the writing to move on.
            helperWaiting_.store(true);
            if (written_.load() == written && !stop_.load())
                written_.wait(written);
            helperWaiting_.store(false);
        }
    }

    void work(Worker &k, int b)
    {
        const size_t w = size_t(width_), stride = 2 * w + 4;
        const int y = b * kBand, slot = b % kRing;
        uint16_t *a = codes_.data() + size_t(slot) * kBand * stride;
        map_(y, k.indices.data());
        if (y + 1 < height_) {
            map_(y + 1, k.indices.data() + w);
            k.coder.codePair(k.indices.data(), k.indices.data() + w, width_, a, counts_[slot][0], a + stride,
                             counts_[slot][1]);
        } else {
            counts_[slot][0] = k.coder.code(k.indices.data(), width_, a);
        }
        ready_[slot].store(b + 1);
        if (waiting_.load())
            ready_[slot].notify_all();
    }

    const int width_, height_, bands_;
    const MapRow map_;
    SplitGate *gate_ = nullptr;
    Worker workers_[2];
    std::vector<uint16_t> codes_;
    size_t counts_[kRing][kBand] = {};
    std::atomic<int> ready_[kRing] = {};
    std::atomic<int> next_{0}, written_{0};
    std::atomic<bool> waiting_{false}, helperWaiting_{false}, stop_{false};
    std::thread helper_;
};

void put16(std::vector<uint8_t> &out, int v)
{
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

// Resets the busy flag however the call ends.
struct BusyGuard {
    bool &flag;
    explicit BusyGuard(bool &f) : flag(f) { flag = true; }
    ~BusyGuard() { flag = false; }
};

} // namespace

bool GIF::SaveGIF(const QImage &picture, const QString &fileName, bool transparent,
                  quint32 transparentColour)
{
    // Checked before the file is touched, so an old file stays as it was.
    if (busy_ || picture.isNull() || picture.width() > 65535 || picture.height() > 65535)
        return false;
    FileSink file;
    if (!file.open(fileName, /*removeFirst=*/true))
        return false;
    const bool written = SaveGIF(picture, file, transparent, transparentColour);
    return file.close() && written;
}

bool GIF::SaveGIF(const QImage &picture, ByteSink &sink, bool transparent,
                  quint32 transparentColour)
{
    if (busy_)
        return false;
    BusyGuard guard(busy_);
    if (picture.isNull() || picture.width() > 65535 || picture.height() > 65535)
        return false;
    return encode(picture, sink, transparent, transparentColour);
}

bool GIF::encode(const QImage &picture, ByteSink &sink, bool transparent, quint32 colour)
{
    QImage image = picture;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = picture.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return false;
    const int width = image.width(), height = image.height();

    cPalette palette;
    palette.createWebSafe();
    static const WebSafeMapper mapper;

    std::vector<uint8_t> head;
    head.reserve(800);
    const char *signature = transparent ? "GIF89a" : "GIF87a";
    head.insert(head.end(), signature, signature + 6);
    put16(head, width);
    put16(head, height);
    head.push_back(0xF7); // global table of 256 entries, 8-bit colour resolution
    head.push_back(0);    // background index
    head.push_back(0);    // aspect ratio
    for (int i = 0; i < cPalette::count(); ++i) {
        const cPalette::Entry &e = palette.entry(i);
        head.push_back(e.red);
        head.push_back(e.green);
        head.push_back(e.blue);
    }
    if (transparent) {
        int index = palette.indexOf(int(colour & 0xFF), int((colour >> 8) & 0xFF),
                                    int((colour >> 16) & 0xFF));
        if (index < 0)
            index = 0;
        const uint8_t control[] = {0x21, 0xF9, 4, 0x09, 0, 0, uint8_t(index), 0};
        head.insert(head.end(), control, control + sizeof control);
    }
    head.push_back(0x2C);
    put16(head, 0);
    put16(head, 0);
    put16(head, width);
    put16(head, height);
    head.push_back(0x07);
    head.push_back(8); // LZW minimum code size
    sink.write(head.data(), head.size());

    CodeStream codes(sink);
    auto rowDone = [&](int rows) {
        if (rows % 10 == 0) {
            emit Progress(percentDone(rows, height));
            if (QCoreApplication::instance())
                QCoreApplication::processEvents();
        }
    };
    auto pixels = [&](int y) { return reinterpret_cast<const QRgb *>(image.constScanLine(y)); };
    // Every row is coded on its own, so bands of rows go to this thread and
    // a helper; the codes go out in row order, with the progress.
    RowBands bands(width, height, [&](int y, uint8_t *indices) { mapper.mapRow(pixels(y), width, indices); });
    bands.run([&](int y, const uint16_t *rowCodes, size_t count) {
        codes.put(rowCodes, count);
        rowDone(y + 1);
        codes.drain();
    });
    const uint16_t end = kEndCode;
    codes.put(&end, 1);
    codes.finish();

    const uint8_t tail[] = {0, 0x3B};
    sink.write(tail, sizeof tail);
    return sink.ok();
}

} // namespace orv
