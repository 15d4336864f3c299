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
    explicit CodeStream(ByteSink &sink) : sink_(sink) { data_.reserve(kChunk + 64); }

    inline void put(int code)
    {
        acc_ |= uint64_t(code) << bits_;
        bits_ += kCodeBits;
        if (bits_ >= 32) {
            const uint32_t word = uint32_t(acc_);
            const size_t at = data_.size();
            data_.resize(at + 4);
            std::memcpy(data_.data() + at, &word, 4); // little-endian host
            acc_ >>= 32;
            bits_ -= 32;
        }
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

// String table of one row: (prefix code, pixel) -> code, open addressing.
// Entries carry a generation number, so emptying the table is one increment.
class StringTable {
public:
    StringTable() { clearAll(); }

    void reset()
    {
        entries_ = 0;
        if (++generation_ == kGenerations)
            clearAll();
    }
    int size() const { return entries_; }

    // Code of prefix + pixel, or -1; on a miss `slot` is where it would go.
    inline int find(int prefix, int pixel, int &slot) const
    {
        const uint32_t key = makeKey(prefix, pixel);
        unsigned h = hash(prefix, pixel);
        for (;;) {
            const uint32_t k = keys_[h];
            if (k == key)
                return codes_[h];
            if ((k >> kGenerationShift) != generation_) {
                slot = int(h);
                return -1;
            }
            h = (h + 1) & (kSlots - 1);
        }
    }
    inline void add(int slot, int prefix, int pixel)
    {
        keys_[size_t(slot)] = makeKey(prefix, pixel);
        codes_[size_t(slot)] = uint16_t(kFirstCode + entries_);
        ++entries_;
    }

private:
    static constexpr int kSlots = 1024;
    static constexpr int kGenerationShift = 17; // prefix (9 bits) and pixel (8 bits) below
    static constexpr uint32_t kGenerations = 1u << 15;

    inline uint32_t makeKey(int prefix, int pixel) const
    {
        return (generation_ << kGenerationShift) | uint32_t(prefix << 8) | uint32_t(pixel);
    }
    static inline unsigned hash(int prefix, int pixel)
    {
        return (unsigned(prefix) * 0x9E37u ^ unsigned(pixel) * 0x2F1u) & (kSlots - 1);
    }
    void clearAll()
    {
        // Generation 0 is never live, so zeroed keys read as empty.
        std::memset(keys_, 0, sizeof keys_);
        generation_ = 1;
    }

    uint32_t keys_[kSlots];
    uint16_t codes_[kSlots];
    uint32_t generation_ = 1;
    int entries_ = 0;
};

void codeRow(const uint8_t *row, int width, StringTable &table, CodeStream &codes)
{
    codes.put(kClearCode);
    table.reset();
    int prefix = row[0];
    for (int x = 1; x < width; ++x) {
        const int p = row[x];
        int slot;
        const int code = table.find(prefix, p, slot);
        if (code >= 0) {
            prefix = code;
            continue;
        }
        codes.put(prefix);
        if (table.size() == kMaxEntries) {
            codes.put(kClearCode);
            table.reset();
        } else {
            table.add(slot, prefix, p);
        }
        prefix = p;
    }
    codes.put(prefix);
}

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
    StringTable table;
    std::vector<uint8_t> indices(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        mapper.mapRow(row, width, indices.data());
        codeRow(indices.data(), width, table, codes);
        codes.drain();
        if ((y + 1) % 10 == 0) {
            emit Progress(percentDone(y + 1, height));
            if (QCoreApplication::instance())
                QCoreApplication::processEvents();
        }
    }
    codes.put(kEndCode);
    codes.finish();

    const uint8_t tail[] = {0, 0x3B};
    sink.write(tail, sizeof tail);
    return sink.ok();
}

} // namespace orv
