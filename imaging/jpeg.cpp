#include "imaging/jpeg.h"

#include "imaging/jpegconstants.h"
#include "imaging/jpegkernels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orv::mJPEG {

namespace {

using namespace jpegconst;

struct HuffCode {
    uint16_t code = 0;
    uint8_t length = 0;
};

struct HuffSet {
    std::array<HuffCode, 16> dc{};
    std::array<HuffCode, 256> ac{};
};

struct Tables {
    std::array<uint8_t, kHuffmanBodySize> dhtBody{};
    std::array<HuffSet, 2> sets{}; // 0: luminance, 1: chrominance
};

int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10;
}

Tables buildTables()
{
    Tables t;
    for (int i = 0; i < kHuffmanBodySize; ++i)
        t.dhtBody[i] = uint8_t(hexValue(kHuffmanHex[2 * i]) * 16 + hexValue(kHuffmanHex[2 * i + 1]));
    size_t pos = 0;
    while (pos < t.dhtBody.size()) {
        const int classAndId = t.dhtBody[pos++];
        const uint8_t *counts = &t.dhtBody[pos];
        pos += 16;
        HuffSet &set = t.sets[classAndId & 1];
        HuffCode *codes = (classAndId >> 4) ? set.ac.data() : set.dc.data();
        // Canonical codes: consecutive within a length, doubled between lengths.
        unsigned code = 0;
        for (int length = 1; length <= 16; ++length) {
            for (int k = 0; k < counts[length - 1]; ++k) {
                const uint8_t symbol = t.dhtBody[pos++];
                codes[symbol].code = uint16_t(code++);
                codes[symbol].length = uint8_t(length);
            }
            code <<= 1;
        }
    }
    return t;
}

const Tables &tables()
{
    static const Tables t = buildTables();
    return t;
}

// Number of bits of |v| (0 for 0, 1 for 1, 2 for 2-3, ...) and the bits that
// follow a value's code in that many bits: the value itself, or for a negative
// one its one's complement. Looked up with the mask of those bits for the
// sizes coefficients nearly always have.
struct Sized {
    int bits;       // the category
    uint32_t extra; // what follows the code
};

struct Categories {
    static constexpr unsigned kSize = 2048;
    uint32_t entry[kSize]; // category | mask << 8
    constexpr Categories() : entry()
    {
        for (unsigned a = 1; a < kSize; ++a) {
            const uint32_t bits = (entry[a / 2] & 0xFF) + 1;
            entry[a] = bits | ((1u << bits) - 1) << 8;
        }
    }
};
constexpr Categories kCategories;

inline Sized sized(int v)
{
    const unsigned a = unsigned(v < 0 ? -v : v);
    if (__builtin_expect(a < Categories::kSize, 1)) {
        const uint32_t e = kCategories.entry[a];
        return {int(e & 0xFF), uint32_t(v + ((v >> 31) & int(e >> 8)))};
    }
    const int bits = 32 - __builtin_clz(a);
    return {bits, uint32_t(v + ((v >> 31) & ((1 << bits) - 1)))};
}

// Buffers the file and hands it to the sink in large pieces.
class Output {
public:
    explicit Output(ByteSink &sink) : sink_(sink), buffer_(kCapacity) {}

    // Makes room for at least `n` more bytes.
    void reserve(size_t n)
    {
        if (used_ + n > buffer_.size())
            flush();
        if (used_ + n > buffer_.size())
            buffer_.resize(used_ + n);
    }
    uint8_t *cursor() { return buffer_.data() + used_; }
    void advance(size_t n) { used_ += n; }

    void byte(uint8_t b)
    {
        reserve(1);
        buffer_[used_++] = b;
    }
    void word(unsigned w)
    {
        byte(uint8_t(w >> 8));
        byte(uint8_t(w));
    }
    void bytes(const uint8_t *p, size_t n)
    {
        reserve(n);
        std::memcpy(buffer_.data() + used_, p, n);
        used_ += n;
    }
    bool flush()
    {
        if (used_ > 0)
            sink_.write(buffer_.data(), used_);
        used_ = 0;
        return sink_.ok();
    }

private:
    static constexpr size_t kCapacity = 1 << 16;
    ByteSink &sink_;
    std::vector<uint8_t> buffer_;
    size_t used_ = 0;
};

// Entropy-coded bits, most significant first; every FF byte gets a 00 after it.
class BitWriter {
public:
    explicit BitWriter(Output &out) : out_(out) {}

    // One block's codes: the accumulator, the room left in it and the output
    // cursor stay in registers until the block is done. Room for the block
    // (64 codes of at most 27 bits, every byte possibly doubled) is made first.
    class Block {
    public:
        explicit Block(BitWriter &w) : w_(w)
        {
            w.out_.reserve(640);
            acc_ = w.acc_;
            free_ = w.free_;
            cursor_ = start_ = w.out_.cursor();
        }
        ~Block()
        {
            w_.acc_ = acc_;
            w_.free_ = free_;
            w_.out_.advance(size_t(cursor_ - start_));
        }

        // `bits` holds `n` <= 32 bits (nothing above them).
        inline void put(uint32_t bits, int n)
        {
            if (n < free_) {
                acc_ = (acc_ << n) | bits;
                free_ -= n;
                return;
            }
            // Completes the 64-bit word. The bits already sent stay in the
            // accumulator above the new ones and are shifted out before the next word.
            const int over = n - free_;
            const uint64_t word = (acc_ << free_) | (uint64_t(bits) >> over);
            emitWord(word);
            acc_ = bits;
            free_ = 64 - over;
        }

    private:
        inline void emitWord(uint64_t w)
        {
            const uint64_t inv = ~w;
            const bool hasFF = ((inv - 0x0101010101010101ull) & ~inv & 0x8080808080808080ull) != 0;
            if (__builtin_expect(!hasFF, 1)) {
                const uint64_t be = __builtin_bswap64(w);
                std::memcpy(cursor_, &be, 8);
                cursor_ += 8;
                return;
            }
            for (int shift = 56; shift >= 0; shift -= 8)
                cursor_ = stuffedByte(cursor_, uint8_t(w >> shift));
        }

        BitWriter &w_;
        uint64_t acc_;
        int free_;
        uint8_t *cursor_, *start_;
    };

    // Pads the last bits with zeros to a whole byte.
    void finish()
    {
        const int pending = 64 - free_;
        if (pending == 0)
            return;
        const int padded = (pending + 7) & ~7;
        uint64_t value = pending == 64 ? acc_ : (acc_ & ((uint64_t(1) << pending) - 1));
        value <<= (padded - pending);
        out_.reserve(16);
        uint8_t *end = out_.cursor();
        for (int shift = padded - 8; shift >= 0; shift -= 8)
            end = stuffedByte(end, uint8_t(value >> shift));
        out_.advance(size_t(end - out_.cursor()));
        acc_ = 0;
        free_ = 64;
    }

private:
    // Writes a byte at p (and a 00 after an FF); returns where the next goes.
    static inline uint8_t *stuffedByte(uint8_t *p, uint8_t b)
    {
        p[0] = b;
        if (b == 0xFF) {
            p[1] = 0;
            return p + 2;
        }
        return p + 1;
    }

    Output &out_;
    uint64_t acc_ = 0;
    int free_ = 64;
};

// Bit n set when natural-order coefficient n is not zero.
inline uint64_t nonZeroMask(const int16_t *natural)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(natural + 16 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(natural + 16 * i + 8));
        const __m128i packed = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        mask |= uint64_t(uint16_t(~_mm_movemask_epi8(packed))) << (16 * i);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int n = 0; n < 64; ++n)
        if (natural[n])
            mask |= uint64_t(1) << n;
    return mask;
#endif
}

// Moves the bits of a natural-order mask to zigzag positions, one row of the
// block (one byte of the mask) at a time.
struct ZigzagBits {
    uint64_t row[8][256];
    ZigzagBits()
    {
        int zigzagOf[64];
        for (int k = 0; k < 64; ++k)
            zigzagOf[kZigzag[k]] = k;
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 256; ++b) {
                uint64_t m = 0;
                for (int c = 0; c < 8; ++c)
                    if (b & (1 << c))
                        m |= uint64_t(1) << zigzagOf[8 * r + c];
                row[r][b] = m;
            }
    }
    uint64_t operator()(uint64_t natural) const
    {
        uint64_t m = 0;
        for (int r = 0; r < 8; ++r)
            m |= row[r][(natural >> (8 * r)) & 0xFF];
        return m;
    }
};

const ZigzagBits &zigzagBits()
{
    static const ZigzagBits bits;
    return bits;
}

struct Source {
    const uint8_t *top = nullptr; // row 0 = top row of the picture
    ptrdiff_t stride = 0;         // from one row to the row below
    int bytesPerPixel = 3;
    int width = 0;
    int height = 0;
    const uint8_t *row(int y) const { return top + stride * y; }
};

class Encoder {
public:
    Encoder(ByteSink &sink, quint32 settings)
        : out_(sink), bits_(out_), tables_(tables()), kernels_(jpegkernels::activeKernels())
    {
        settings_ = settings;
        if (settings_ & kGreyscale)
            settings_ &= ~(kHalfHorizontal | kHalfVertical);
        quality_ = std::min(quality(settings_), 100);
        grey_ = (settings_ & kGreyscale) != 0;
        h_ = (settings_ & kHalfHorizontal) ? 2 : 1;
        v_ = (settings_ & kHalfVertical) ? 2 : 1;
    }

    bool run(const Source &src)
    {
        if (settings_ & kOptimisedHuffman)
            return false;
        writeHeader(src.width, src.height);
        encodePixels(src);
        bits_.finish();
        out_.word(0xFFD9); // EOI
        return out_.flush();
    }

private:
    void writeHeader(int width, int height)
    {
        const int nf = grey_ ? 1 : 3;
        out_.word(0xFFD8); // SOI

        static const uint8_t app0[] = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0,
                                       1,    1,    0, 0, 1, 0,   1,   0,   0};
        out_.bytes(app0, sizeof app0);

        out_.word(0xFFC0); // SOF0
        out_.word(unsigned(3 * nf + 8));
        out_.byte(8);
        out_.word(unsigned(height));
        out_.word(unsigned(width));
        out_.byte(uint8_t(nf));
        for (int i = 1; i <= nf; ++i) {
            out_.byte(uint8_t(i));
            out_.byte(i == 1 && !grey_ ? uint8_t(h_ * 16 + v_) : uint8_t(0x11));
            out_.byte(i == 1 ? 0 : 1);
        }

        const int tableCount = grey_ ? 1 : 2;
        out_.word(0xFFDB); // DQT
        out_.word(unsigned(65 * tableCount + 2));
        for (int t = 0; t < tableCount; ++t) {
            const auto &base = t == 0 ? kBaseLuma : kBaseChroma;
            out_.byte(uint8_t(t));
            for (int k = 0; k < 64; ++k) {
                const int q = ((base[k] - 1) * (100 - quality_) + 50) / 100 + 1;
                out_.byte(uint8_t(q));
                quantisers_[t].set(kZigzag[k], q);
            }
        }

        out_.word(0xFFC4); // DHT: all four tables, greyscale too
        out_.word(unsigned(kHuffmanBodySize + 2));
        out_.bytes(tables_.dhtBody.data(), tables_.dhtBody.size());

        out_.word(0xFFDA); // SOS
        out_.word(unsigned(2 * nf + 6));
        out_.byte(uint8_t(nf));
        for (int i = 1; i <= nf; ++i) {
            out_.byte(uint8_t(i));
            out_.byte(i == 1 ? 0x00 : 0x11);
        }
        out_.byte(0);
        out_.byte(63);
        out_.byte(0);
    }

    void encodePixels(const Source &src)
    {
        const int w = src.width, h = src.height;
        // Size of the chroma picture after halving.
        const int cw = h_ == 2 ? (w + 1) / 2 : w;
        const int ch = v_ == 2 ? (h + 1) / 2 : h;
        const int mcuCols = (cw + 7) / 8;
        const int mcuRows = (ch + 7) / 8;
        const int bandRows = 8 * v_;
        const ptrdiff_t yStride = ptrdiff_t(mcuCols) * 8 * h_;
        const ptrdiff_t cStride = ptrdiff_t(mcuCols) * 8;

        // One band of MCUs at a time; area outside the picture stays zero
        // (mid-grey after the level shift, neutral chroma).
        std::vector<float> yPlane(size_t(bandRows) * size_t(yStride), 0.0f);
        std::vector<float> cbPlane, crPlane;
        std::vector<uint8_t> rgb(size_t(bandRows) * 3 * size_t(w));
        std::vector<uint8_t> work(size_t(w) * 6);
        if (!grey_) {
            cbPlane.assign(size_t(8) * size_t(cStride), 0.0f);
            crPlane.assign(size_t(8) * size_t(cStride), 0.0f);
        }
        auto plane = [&](int bandRow, int channel) {
            return rgb.data() + (size_t(bandRow) * 3 + size_t(channel)) * size_t(w);
        };

        const int blocksPerMcu = h_ * v_ + (grey_ ? 0 : 2);
        std::vector<int16_t> coefs(size_t(mcuCols) * size_t(blocksPerMcu) * 64);
        // Where each luma block of an MCU starts, from the MCU's corner.
        ptrdiff_t lumaAt[4];
        for (int j = 0; j < h_ * v_; ++j)
            lumaAt[j] = ptrdiff_t(j / h_) * 8 * yStride + ptrdiff_t(j % h_) * 8;
        for (int m = 0; m < mcuRows; ++m) {
            for (int r = 0; r < bandRows; ++r) {
                const int y = m * bandRows + r;
                float *yRow = yPlane.data() + ptrdiff_t(r) * yStride;
                if (y < h) {
                    kernels_.splitRow(src.row(y), src.bytesPerPixel, w, plane(r, 0), plane(r, 1),
                                      plane(r, 2));
                    kernels_.lumaRow(plane(r, 0), plane(r, 1), plane(r, 2), w, yRow);
                } else {
                    std::fill(yRow, yRow + w, 0.0f);
                }
            }
            if (!grey_)
                prepareChroma(m, w, h, cw, ch, cStride, plane, work, cbPlane, crPlane);

            // The whole row of MCUs is transformed first: the transforms
            // of neighbouring blocks then overlap, instead of each waiting
            // behind the coding of the block before.
            int16_t *c = coefs.data();
            for (int n = 0; n < mcuCols; ++n) {
                for (int j = 0; j < h_ * v_; ++j, c += 64)
                    kernels_.fdctQuantise(yPlane.data() + ptrdiff_t(h_ * n) * 8 + lumaAt[j], yStride, quantisers_[0], c);
                if (!grey_) {
                    kernels_.fdctQuantise(cbPlane.data() + ptrdiff_t(n) * 8, cStride, quantisers_[1], c);
                    kernels_.fdctQuantise(crPlane.data() + ptrdiff_t(n) * 8, cStride, quantisers_[1], c + 64);
                    c += 128;
                }
            }
            c = coefs.data();
            for (int n = 0; n < mcuCols; ++n) {
                for (int j = 0; j < h_ * v_; ++j, c += 64)
                    encodeBlock(c, 0, tables_.sets[0]);
                if (!grey_) {
                    encodeBlock(c, 1, tables_.sets[1]);
                    encodeBlock(c + 64, 2, tables_.sets[1]);
                    c += 128;
                }
            }
        }
    }

    // Cb and Cr of the 8 chroma rows of MCU row m. Halving works on whole
    // pixels per channel: pairs in a row first, then pairs of rows.
    template <typename PlaneFn>
    void prepareChroma(int m, int w, int h, int cw, int ch, ptrdiff_t cStride, PlaneFn plane,
                       std::vector<uint8_t> &work, std::vector<float> &cbPlane,
                       std::vector<float> &crPlane)
    {
        const int bandRows = 8 * v_;
        for (int k = 0; k < 8; ++k) {
            const int cy = m * 8 + k;
            float *cbRow = cbPlane.data() + ptrdiff_t(k) * cStride;
            float *crRow = crPlane.data() + ptrdiff_t(k) * cStride;
            if (cy >= ch) {
                std::fill(cbRow, cbRow + cw, 0.0f);
                std::fill(crRow, crRow + cw, 0.0f);
                continue;
            }
            const int y0 = v_ * cy;
            const int y1 = (v_ == 2 && y0 + 1 < h) ? y0 + 1 : y0;
            const int r0 = y0 - m * bandRows, r1 = y1 - m * bandRows;
            const uint8_t *channel[3];
            for (int c = 0; c < 3; ++c) {
                const uint8_t *a = plane(r0, c);
                const uint8_t *b = plane(r1, c);
                if (h_ == 2) {
                    uint8_t *ha = work.data() + size_t(c) * size_t(cw);
                    kernels_.halveRow(a, w, ha);
                    if (r1 != r0) {
                        uint8_t *hb = work.data() + size_t(3 + c) * size_t(cw);
                        kernels_.halveRow(b, w, hb);
                        kernels_.averageRows(ha, hb, cw, ha);
                    }
                    channel[c] = ha;
                } else if (r1 != r0) {
                    uint8_t *avg = work.data() + size_t(c) * size_t(cw);
                    kernels_.averageRows(a, b, cw, avg);
                    channel[c] = avg;
                } else {
                    channel[c] = a;
                }
            }
            kernels_.chromaRow(channel[0], channel[1], channel[2], cw, cbRow, crRow);
        }
    }

    void encodeBlock(const int16_t *natural, int component, const HuffSet &set)
    {
        BitWriter::Block bits(bits_);
        const int dc = natural[0];
        const int diff = dc - lastDc_[component];
        lastDc_[component] = dc;
        {
            const Sized d = sized(diff);
            const HuffCode hc = set.dc[d.bits];
            bits.put((uint32_t(hc.code) << d.bits) | d.extra, hc.length + d.bits);
        }

        // Non-zero AC coefficients in zigzag order.
        uint64_t mask = zigzag_(nonZeroMask(natural)) & ~uint64_t(1);
        int last = 0;
        while (mask) {
            const int k = __builtin_ctzll(mask);
            mask &= mask - 1;
            int run = k - last - 1;
            last = k;
            if (__builtin_expect(run > 15, 0)) {
                const HuffCode zrl = set.ac[0xF0];
                for (; run > 15; run -= 16)
                    bits.put(zrl.code, zrl.length);
            }
            const Sized v = sized(natural[kZigzag[k]]);
            const HuffCode hc = set.ac[(run << 4) | v.bits];
            bits.put((uint32_t(hc.code) << v.bits) | v.extra, hc.length + v.bits);
        }
        if (last != 63) {
            const HuffCode eob = set.ac[0x00];
            bits.put(eob.code, eob.length);
        }
    }

    Output out_;
    BitWriter bits_;
    const Tables &tables_;
    const jpegkernels::Kernels &kernels_;
    const ZigzagBits &zigzag_ = zigzagBits();
    quint32 settings_ = 0;
    int quality_ = 0;
    bool grey_ = false;
    int h_ = 1, v_ = 1;
    int lastDc_[3] = {0, 0, 0};
    jpegkernels::Quantiser quantisers_[2] = {};
};

// Checks what the encoder accepts; fills `src` from the DIB.
bool describe(const DibHeader &header, const uchar *pixels, Source &src)
{
    if (!pixels || header.planes != 1 || header.compression != 0)
        return false;
    if (header.bitCount != 24 && header.bitCount != 32)
        return false;
    if (header.width < 1 || header.width > 65535 || header.height < 1 || header.height > 65535)
        return false;
    const ptrdiff_t stride = ptrdiff_t(dibStride(header.width, header.bitCount));
    src.width = header.width;
    src.height = header.height;
    src.bytesPerPixel = header.bitCount / 8;
    // Bottom-up: the top row is stored last.
    src.top = pixels + stride * (header.height - 1);
    src.stride = -stride;
    return true;
}

} // namespace

QString samplingLabel(quint32 settings)
{
    const bool hh = settings & kHalfHorizontal, hv = settings & kHalfVertical;
    if (hh && hv)
        return QStringLiteral("YUV 411");
    if (hh || hv)
        return QStringLiteral("YUV 422");
    return QStringLiteral("YUV 111");
}

bool EncodeJpeg(const DibHeader &header, const uchar *pixels, ByteSink &sink, quint32 settings)
{
    Source src;
    if (!describe(header, pixels, src))
        return false;
    if (settings & kOptimisedHuffman)
        return false;
    Encoder encoder(sink, settings);
    return encoder.run(src);
}

bool EncodeJpeg(const DibHeader &header, const uchar *pixels, const QString &path,
                quint32 settings)
{
    Source src;
    if (!describe(header, pixels, src) || path.isEmpty())
        return false;
    if (settings & kOptimisedHuffman)
        return false;
    FileSink file;
    if (!file.open(path))
        return false;
    Encoder encoder(file, settings);
    const bool written = encoder.run(src);
    return file.close() && written;
}

} // namespace orv::mJPEG
