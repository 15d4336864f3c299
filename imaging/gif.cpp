#include "imaging/gif.h"

#include "imaging/palette.h"

#include <QCoreApplication>

#include <cstring>
#include <vector>

namespace orv {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstCode = 258;
constexpr int kMaxEntries = 253; // codes 258 ... 510 keep every code 9 bits wide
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

// LZW coder of one row at a time. The string table maps (prefix code, pixel)
// to a code through open addressing (4096 slots for at most 253 strings, so
// probing is rare); each slot holds
//   generation (6 bits) | prefix (9) | pixel (8) | code (9)
// so one load both checks and answers a lookup, and emptying the table is a
// generation step. The common cases run without branches; codes go into a
// buffer that is bit-packed afterwards.
class RowCoder {
public:
    RowCoder()
    {
        wipe();
        // A fixed scatter per pixel value keeps strings of similar codes apart.
        uint32_t x = 0x2545F491u;
        for (uint32_t &s : scatter_) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            s = x & (kSlots - 1);
        }
    }

    // Appends the codes of one row to `codes` (which needs 2 * width + 2 free
    // entries) and returns how many were written.
    size_t code(const uint8_t *row, int width, uint16_t *codes)
    {
        uint16_t *out = codes;
        *out++ = kClearCode;
        reset();
        uint32_t prefix = row[0];
        for (int x = 1; x < width; ++x) {
            const uint32_t p = row[x];
            const uint32_t slot = (prefix << 3) ^ scatter_[p]; // < 4096
            const uint32_t e = slots_[slot];
            const uint32_t want = generation_ << 17 | prefix << 8 | p;
            const bool hit = (e >> 9) == want;
            if (!hit && (e >> 26) == generation_) {
                // Slot taken by another string: the rare probing path.
                prefix = probe(prefix, p, out);
                continue;
            }
            *out = uint16_t(prefix);
            out += !hit;
            if (!hit && entries_ == kMaxEntries) {
                *out++ = kClearCode;
                reset();
                prefix = p;
                continue;
            }
            // A hit writes into the spare slot instead of the table.
            slots_[hit ? kSpare : slot] = want << 9 | uint32_t(kFirstCode + entries_);
            entries_ += !hit;
            prefix = hit ? (e & 0x1FF) : p;
        }
        *out++ = uint16_t(prefix);
        return size_t(out - codes);
    }

private:
    static constexpr uint32_t kSlots = 4096;
    static constexpr uint32_t kSpare = kSlots;
    static constexpr uint32_t kGenerations = 64;

    // Full lookup with linear probing; emits and inserts like the fast path.
    uint32_t probe(uint32_t prefix, uint32_t p, uint16_t *&out)
    {
        const uint32_t want = generation_ << 17 | prefix << 8 | p;
        uint32_t slot = (prefix << 3) ^ scatter_[p];
        for (;;) {
            const uint32_t e = slots_[slot];
            if ((e >> 9) == want)
                return e & 0x1FF;
            if ((e >> 26) != generation_)
                break;
            slot = (slot + 1) & (kSlots - 1);
        }
        *out++ = uint16_t(prefix);
        if (entries_ == kMaxEntries) {
            *out++ = kClearCode;
            reset();
        } else {
            slots_[slot] = want << 9 | uint32_t(kFirstCode + entries_);
            ++entries_;
        }
        return p;
    }

    void reset()
    {
        entries_ = 0;
        if (++generation_ == kGenerations)
            wipe();
    }
    void wipe()
    {
        // Generation 0 is never live, so zeroed slots read as empty.
        std::memset(slots_, 0, sizeof slots_);
        generation_ = 1;
    }

    uint32_t slots_[kSlots + 1];
    uint32_t scatter_[256];
    uint32_t generation_ = 1;
    int entries_ = 0;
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
    if (busy_)
        return false;
    BusyGuard guard(busy_);
    if (picture.isNull() || picture.width() > 65535 || picture.height() > 65535)
        return false;
    FileSink file;
    if (!file.open(fileName, /*removeFirst=*/true))
        return false;
    const bool written = encode(picture, file, transparent, transparentColour);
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
    RowCoder coder;
    std::vector<uint8_t> indices(static_cast<size_t>(width));
    std::vector<uint16_t> rowCodes(2 * static_cast<size_t>(width) + 4);
    for (int y = 0; y < height; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        mapper.mapRow(row, width, indices.data());
        codes.put(rowCodes.data(), coder.code(indices.data(), width, rowCodes.data()));
        codes.drain();
        if ((y + 1) % 10 == 0) {
            emit Progress(percentDone(y + 1, height));
            if (QCoreApplication::instance())
                QCoreApplication::processEvents();
        }
    }
    const uint16_t end = kEndCode;
    codes.put(&end, 1);
    codes.finish();

    const uint8_t tail[] = {0, 0x3B};
    sink.write(tail, sizeof tail);
    return sink.ok();
}

} // namespace orv
