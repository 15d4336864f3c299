/*
 * Turns FWS, CWS and ZWS movie bytes into one uncompressed FWS buffer, reads its header, and walks
 * its tags. uncompress keeps the version and length bytes and rewrites the signature as FWS, so
 * parseHeader and the tag walk see the same layout whatever the input was compressed with.
 */
#include "swf/swffile.h"

#include "swf/bytes.h"
#include "swf/inflate.h"

namespace orv::swf {

QByteArray signatureOf(QByteArrayView file)
{
    // A file shorter than three bytes gives its whole short prefix, which then matches no
    // signature.
    return file.size() >= 3 ? QByteArray(file.data(), 3) : QByteArray(file.data(), file.size());
}

bool isMovieSignature(QByteArrayView sig)
{
    return sig == "FWS" || sig == "CWS" || sig == "ZWS";
}

std::optional<Header> parseHeader(QByteArrayView fws)
{
    if (fws.size() < 9)
        return std::nullopt;
    Header h;
    ByteReader r(fws);
    h.signature = QByteArray(fws.data(), 3);
    r.skip(3);
    h.version = r.u8();
    h.fileLength = r.u32();
    BitReader bits(r);
    // The frame rectangle is a 5-bit width n followed by four signed n-bit fields. The rate is 8.8
    // fixed point with the fraction first, so the bytes 0x80 0x18 give 24.5.
    const int n = static_cast<int>(bits.ub(5));
    h.frame.xMin = bits.sb(n);
    h.frame.xMax = bits.sb(n);
    h.frame.yMin = bits.sb(n);
    h.frame.yMax = bits.sb(n);
    const uint8_t frac = r.u8();
    const uint8_t whole = r.u8();
    h.frameRate = whole + frac / 256.0;
    h.frameCount = r.u16();
    if (r.overrun())
        return std::nullopt;
    h.tagOffset = r.pos();
    return h;
}

Uncompressed uncompress(QByteArrayView file)
{
    Uncompressed u;
    const QByteArray sig = signatureOf(file);
    if (!isMovieSignature(sig) || file.size() < 8) {
        u.error = LoadError::NotSwf;
        return u;
    }
    ByteReader r(file);
    r.skip(4);
    const uint32_t length = r.u32();
    if (sig == "FWS") {
        u.data = QByteArray(file.data(), file.size());
        return u;
    }
    // The body is the stated length less the 8 header bytes, so a length of 1000 wants 992. A
    // length of 8 or less wants nothing.
    const qsizetype want = length > 8 ? qsizetype(length) - 8 : 0;
    QByteArray head("FWS");
    // The version and length bytes are copied behind a new FWS signature, so the output is a whole
    // FWS file. This prefix does not count against the limit.
    head.append(file.data() + 3, 5);
    if (sig == "CWS") {
        InflateResult body = inflateZlib(sub(file, 8), want, head);
        u.data = std::move(body.data);
        // Only a short result marks the data incomplete, and the inflate status decides between a
        // damaged and a truncated error.
        if (u.data.size() < 8 + want) {
            u.complete = false;
            u.error = body.status == InflateStatus::Damaged ? LoadError::Damaged : LoadError::Truncated;
        }
        return u;
    }
    InflateResult body;
    {
        // ZWS: compressed length (4), LZMA properties (5), LZMA data.
        if (file.size() < 17) {
            u.error = LoadError::Truncated;
            return u;
        }
        body = inflateLzma(sub(file, 12, 5), sub(file, 17), want);
    }
    u.data.reserve(8 + body.data.size());
    u.data.append("FWS");
    u.data.append(file.data() + 3, 5);
    u.data.append(body.data);
    if (body.data.size() < want) {
        u.complete = false;
        u.error = body.status == InflateStatus::Damaged ? LoadError::Damaged : LoadError::Truncated;
    }
    return u;
}

std::optional<Tag> TagWalker::next()
{
    if (done_ || pos_ + 2 > data_.size())
        return std::nullopt;
    ByteReader r(data_);
    r.seek(pos_);
    Tag t;
    t.offset = pos_;
    const uint16_t h = r.u16();
    // The upper ten bits are the code and the lower six the length, so 0x0043 is code 1 with
    // length 3. A length of 0x3F means a 32-bit length follows.
    t.code = h >> 6;
    t.length = h & 0x3F;
    if (t.length == 0x3F) {
        if (r.remaining() < 4) {
            done_ = true;
            return std::nullopt;
        }
        t.length = r.u32();
    }
    t.headerSize = r.pos() - pos_;
    const qsizetype avail = r.remaining();
    // A length that reaches past the data is cut to what remains. The walk then stops after an End
    // tag or a truncated tag.
    const qsizetype len = qsizetype(t.length) <= avail ? qsizetype(t.length) : avail;
    t.body = sub(data_, r.pos(), len);
    pos_ = r.pos() + len;
    if (t.code == TagCode::End || t.truncated())
        done_ = true;
    return t;
}

} // namespace orv::swf
