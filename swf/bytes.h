/*
 * ByteReader walks a byte view with a position and an overrun flag that stays set once raised, so
 * a caller can read a run of fields and check overrun() once afterwards. BitReader takes bits one
 * byte at a time from a ByteReader it borrows, leaving that reader on the byte after the last one
 * it touched. sub clamps slices the same way, and the two appenders write little-endian numbers
 * for building headers.
 */
#pragma once
// Bounded readers over a byte buffer: every read past the end yields zeros and
// sets the overrun flag instead of touching memory outside the buffer.
#include <QByteArray>
#include <cstdint>

namespace orv::swf {

// A clamped slice: never reaches outside the view.
inline QByteArrayView sub(QByteArrayView v, qsizetype pos, qsizetype n = -1)
{
    if (pos < 0)
        pos = 0;
    if (pos > v.size())
        pos = v.size();
    // E.g. size 10, pos 8 and n 5 give the last 2 bytes; a pos past the end gives an empty slice.
    if (n < 0 || n > v.size() - pos)
        n = v.size() - pos;
    return v.sliced(pos, n);
}

// Little-endian numbers appended to a buffer (BMP and WAVE headers).
inline void appendLe16(QByteArray &b, uint16_t v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}
inline void appendLe32(QByteArray &b, uint32_t v)
{
    appendLe16(b, uint16_t(v & 0xFFFF));
    appendLe16(b, uint16_t(v >> 16));
}

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(QByteArrayView data) : data_(data) {}

    qsizetype pos() const { return pos_; }
    qsizetype size() const { return data_.size(); }
    qsizetype remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
    bool atEnd() const { return remaining() == 0; }
    bool overrun() const { return overrun_; }
    // Seeking clamps into the buffer and never sets overrun.
    void seek(qsizetype p) { pos_ = p < 0 ? 0 : (p > data_.size() ? data_.size() : p); }
    void skip(qsizetype n) { n <= remaining() ? void(pos_ += n) : (overrun_ = true, void(pos_ = data_.size())); }

    uint8_t u8()
    {
        if (pos_ >= data_.size()) {
            overrun_ = true;
            return 0;
        }
        return static_cast<uint8_t>(data_[pos_++]);
    }
    // Reading the low byte in its own statement fixes the byte order, which a single expression
    // with two u8() calls would leave unspecified.
    uint16_t u16() { const uint16_t a = u8(); return static_cast<uint16_t>(a | (u8() << 8)); }
    uint32_t u32() { const uint32_t a = u16(); return a | (uint32_t(u16()) << 16); }
    int16_t s16() { return static_cast<int16_t>(u16()); }
    int32_t s32() { return static_cast<int32_t>(u32()); }
    float f32()
    {
        const uint32_t b = u32();
        float f;
        static_assert(sizeof f == 4);
        __builtin_memcpy(&f, &b, 4);
        return f;
    }
    double f64()
    {
        // AVM1 doubles store the high word first.
        const uint64_t hi = u32();
        const uint64_t lo = u32();
        const uint64_t b = (hi << 32) | lo;
        double d;
        __builtin_memcpy(&d, &b, 8);
        return d;
    }
    // Fixed 8.8 and 16.16 numbers.
    double fixed8() { return s16() / 256.0; }
    // E.g. fixed8 turns 0x0180 into 384 / 256 = 1.5, and fixed16 turns 0x00018000 into 98304 /
    // 65536 = 1.5.
    double fixed16() { return s32() / 65536.0; }

    QByteArrayView bytes(qsizetype n)
    {
        // A count past the end returns what is left and sets overrun; a negative count returns the
        // rest without setting it.
        if (n < 0 || n > remaining()) {
            overrun_ = overrun_ || n > remaining();
            n = remaining();
        }
        QByteArrayView v = sub(data_, pos_, n);
        pos_ += n;
        return v;
    }
    QByteArrayView rest() { return bytes(remaining()); }
    // A zero-terminated string (the terminator is consumed).
    QByteArray cstring()
    {
        // Without a terminator, the rest of the buffer comes back and overrun is set.
        const qsizetype start = pos_;
        while (pos_ < data_.size() && data_[pos_] != 0)
            ++pos_;
        QByteArray s(data_.data() + start, pos_ - start);
        if (pos_ < data_.size())
            ++pos_;
        else
            overrun_ = true;
        return s;
    }
    QByteArrayView data() const { return data_; }

private:
    QByteArrayView data_;
    qsizetype pos_ = 0;
    bool overrun_ = false;
};

// Big-endian bit fields as SWF packs them, starting at a byte reader's position.
class BitReader {
public:
    // Because it holds a reference, the ByteReader must outlive this reader.
    explicit BitReader(ByteReader &r) : r_(r) {}
    uint32_t ub(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            // Bits come most significant first; a new byte is fetched only when the current one is
            // used up.
            if (bitsLeft_ == 0) {
                cur_ = r_.u8();
                bitsLeft_ = 8;
            }
            --bitsLeft_;
            v = (v << 1) | ((cur_ >> bitsLeft_) & 1u);
        }
        return v;
    }
    int32_t sb(int n)
    {
        if (n <= 0)
            return 0;
        const uint32_t v = ub(n);
        // Sign extension, e.g. n = 5, v = 0b11110: bit 4 is set, so the bits above are filled with
        // ones, giving -2.
        if (n < 32 && (v & (1u << (n - 1))))
            return static_cast<int32_t>(v | ~((1u << n) - 1));
        return static_cast<int32_t>(v);
    }
    double fb(int n) { return sb(n) / 65536.0; }
    bool flag() { return ub(1) != 0; }
    // Drops what is left of the current byte, so the next field starts at a byte boundary.
    void align() { bitsLeft_ = 0; }

private:
    ByteReader &r_;
    uint8_t cur_ = 0;
    int bitsLeft_ = 0;
};

} // namespace orv::swf
