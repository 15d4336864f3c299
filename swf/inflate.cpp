#include "swf/inflate.h"

#include <algorithm>
#include <cstring>
#include <libdeflate.h>
#include <lzma.h>
#include <memory>
#include <zlib.h>

namespace orv::swf {

namespace {

// Deflate turns two bits into at most 258 bytes: no stream of `n` bytes
// inflates to more than this.
qsizetype mostFrom(qsizetype n)
{
    return n > (qsizetype(1) << 40) ? qsizetype(1) << 50 : n * 1032 + 64;
}

// Whole streams inflate about twice as fast in one call as piece by piece;
// a buffer this large is reserved only for an input that could fill it.
constexpr qsizetype kWholeStream = qsizetype(1) << 28;

// Inflates a complete, valid stream into `out` (which holds `pre` bytes of
// prefix already) in one call; false for anything else, which the streaming
// path then handles and reports exactly.
bool inflateWhole(QByteArrayView in, qsizetype room, QByteArray &out, qsizetype pre)
{
    struct Free {
        void operator()(libdeflate_decompressor *d) const { libdeflate_free_decompressor(d); }
    };
    thread_local std::unique_ptr<libdeflate_decompressor, Free> d(libdeflate_alloc_decompressor());
    if (!d)
        return false;
    out.resize(pre + room);
    size_t got = 0;
    if (libdeflate_zlib_decompress(d.get(), in.data(), size_t(in.size()), out.data() + pre, size_t(room), &got)
        != LIBDEFLATE_SUCCESS)
        return false;
    out.resize(pre + qsizetype(got));
    return true;
}

} // namespace

InflateResult inflateZlib(QByteArrayView in, qsizetype limit, QByteArrayView prefix)
{
    InflateResult r;
    if (const qsizetype room = std::min(limit, mostFrom(in.size())); room >= 0 && room <= kWholeStream) {
        r.data.reserve(prefix.size() + room);
        r.data.append(prefix.data(), prefix.size());
        if (inflateWhole(in, room, r.data, prefix.size())) {
            r.status = InflateStatus::Complete;
            return r;
        }
        r.data.clear();
    }
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return r;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    qsizetype inLeft = in.size();
    const qsizetype pre = prefix.size();
    limit += pre;
    qsizetype cap = std::min<qsizetype>(limit, pre + std::max<qsizetype>(4096, in.size() * 4));
    r.data.resize(cap);
    if (pre)
        std::memcpy(r.data.data(), prefix.data(), size_t(pre));
    qsizetype out = pre;
    int ret = Z_OK;
    while (true) {
        if (out == r.data.size()) {
            if (out >= limit) {
                r.status = InflateStatus::Limit;
                break;
            }
            r.data.resize(std::min<qsizetype>(limit, std::max<qsizetype>(out * 2, 4096)));
        }
        const uInt chunkIn = static_cast<uInt>(std::min<qsizetype>(inLeft, 1 << 30));
        zs.avail_in = chunkIn;
        const uInt chunkOut = static_cast<uInt>(std::min<qsizetype>(r.data.size() - out, 1 << 30));
        zs.next_out = reinterpret_cast<Bytef *>(r.data.data() + out);
        zs.avail_out = chunkOut;
        ret = inflate(&zs, Z_NO_FLUSH);
        inLeft -= chunkIn - zs.avail_in;
        out += chunkOut - zs.avail_out;
        if (ret == Z_STREAM_END) {
            r.status = InflateStatus::Complete;
            break;
        }
        if (ret == Z_BUF_ERROR && zs.avail_out != 0) { // no input left
            r.status = InflateStatus::Truncated;
            break;
        }
        if (ret != Z_OK && ret != Z_BUF_ERROR) {
            r.status = InflateStatus::Damaged;
            break;
        }
        if (inLeft == 0 && zs.avail_out != 0) {
            r.status = InflateStatus::Truncated;
            break;
        }
    }
    inflateEnd(&zs);
    r.data.resize(out);
    return r;
}

bool inflateZlibInto(QByteArrayView in, QByteArray &out, qsizetype at, qsizetype size)
{
    // No stream of this length gives that much: nothing to reserve.
    if (size < 0 || at < 0 || size > mostFrom(in.size()))
        return false;
    const qsizetype was = out.size();
    out.resize(at + size);
    if (size <= kWholeStream && inflateWhole(in, size, out, at) && out.size() == at + size)
        return true;
    // Damaged, short or longer than wanted: the stream is read piece by piece.
    const InflateResult r = inflateZlib(in, size);
    if (r.data.size() < size) {
        out.resize(was);
        return false;
    }
    out.resize(at + size);
    std::memcpy(out.data() + at, r.data.constData(), size_t(size));
    return true;
}

InflateResult inflateLzma(QByteArrayView props, QByteArrayView in, qsizetype limit)
{
    InflateResult r;
    if (props.size() < 5)
        return r;
    // Rebuild the classic .lzma header: properties, then the unpacked size.
    QByteArray head(props.data(), 5);
    // The dictionary never needs to be larger than the output; a damaged
    // header must not make the decoder reserve gigabytes.
    uint32_t dict = uint8_t(head[1]) | uint32_t(uint8_t(head[2])) << 8 | uint32_t(uint8_t(head[3])) << 16
                  | uint32_t(uint8_t(head[4])) << 24;
    dict = static_cast<uint32_t>(std::min<qsizetype>({qsizetype(dict), std::max<qsizetype>(limit, 4096), qsizetype(1) << 26}));
    for (int i = 0; i < 4; ++i)
        head[1 + i] = static_cast<char>((dict >> (8 * i)) & 0xFF);
    uint64_t size = static_cast<uint64_t>(limit);
    for (int i = 0; i < 8; ++i)
        head.append(static_cast<char>((size >> (8 * i)) & 0xFF));
    lzma_stream ls = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&ls, uint64_t(256) << 20) != LZMA_OK)
        return r;
    auto feed = [&](QByteArrayView chunk, bool finish) -> lzma_ret {
        ls.next_in = reinterpret_cast<const uint8_t *>(chunk.data());
        ls.avail_in = static_cast<size_t>(chunk.size());
        lzma_ret ret = LZMA_OK;
        while (true) {
            if (r.data.size() >= limit && ls.avail_out == 0)
                return LZMA_BUF_ERROR;
            const qsizetype old = r.data.size();
            const qsizetype grow = std::min<qsizetype>(limit - old, std::max<qsizetype>(old, 65536));
            if (grow <= 0)
                return LZMA_BUF_ERROR;
            r.data.resize(old + grow);
            ls.next_out = reinterpret_cast<uint8_t *>(r.data.data() + old);
            ls.avail_out = static_cast<size_t>(grow);
            ret = lzma_code(&ls, finish ? LZMA_FINISH : LZMA_RUN);
            r.data.resize(old + grow - static_cast<qsizetype>(ls.avail_out));
            if (ret != LZMA_OK || (ls.avail_in == 0 && ls.avail_out != 0))
                return ret;
        }
    };
    lzma_ret ret = feed(head, false);
    if (ret == LZMA_OK)
        ret = feed(in, true);
    lzma_end(&ls);
    if (ret == LZMA_STREAM_END)
        r.status = InflateStatus::Complete;
    else if (r.data.size() >= limit)
        r.status = InflateStatus::Limit;
    else if (ret == LZMA_OK || ret == LZMA_BUF_ERROR)
        r.status = InflateStatus::Truncated;
    else
        r.status = InflateStatus::Damaged;
    return r;
}

} // namespace orv::swf
