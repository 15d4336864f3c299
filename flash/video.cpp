/*
 * Decodes the frames of an embedded video character into premultiplied ARGB pictures, using
 * decoder and scaler libraries that are opened at run time. codecs() opens them and resolves their
 * entry points once, and every decoder shares the result. Impl owns one decoder context, frame,
 * packet and scaler. frame(n) either carries on from the last frame it decoded or reopens the
 * decoder and replays from the latest key frame up to n. Each frame's bytes go through decode(),
 * and convert() turns each picture that comes out into `shown`.
 */
#include "flash/video.h"

#include "swf/bytes.h"

#include <cstring>
#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace orv::flash {

namespace {

// The video libraries pull in a hundred more; they are opened the first
// time a movie shows video, so the player starts without loading them.
struct Codecs {
    // Each pointer takes the type of the library's own declaration, so calls through it keep the
    // real signature. All stay null until codecs() resolves them.
    decltype(&avcodec_find_decoder) find_decoder = nullptr;
    decltype(&avcodec_alloc_context3) alloc_context3 = nullptr;
    decltype(&avcodec_open2) open2 = nullptr;
    decltype(&avcodec_free_context) free_context = nullptr;
    decltype(&avcodec_send_packet) send_packet = nullptr;
    decltype(&avcodec_receive_frame) receive_frame = nullptr;
    decltype(&av_packet_alloc) packet_alloc = nullptr;
    decltype(&av_packet_free) packet_free = nullptr;
    decltype(&av_frame_alloc) frame_alloc = nullptr;
    decltype(&av_frame_free) frame_free = nullptr;
    decltype(&av_frame_unref) frame_unref = nullptr;
    decltype(&av_pix_fmt_desc_get) pix_fmt_desc_get = nullptr;
    decltype(&av_log_set_level) log_set_level = nullptr;
    decltype(&sws_getCachedContext) getCachedContext = nullptr;
    decltype(&sws_scale) scale = nullptr;
    decltype(&sws_freeContext) freeContext = nullptr;
    // True only when all three libraries opened and every symbol below resolved; this flag is the
    // only thing callers check.
    bool ok = false;
};

// Two levels are needed so that the macro's value, the major version number, is stringised rather
// than its name. The result is a name such as libavutil.so.N that matches the headers this code
// was built against.
#define ORV_STR2(x) #x
#define ORV_STR(x) ORV_STR2(x)

const Codecs &codecs()
{
    // A function-local static, so the lambda runs once on first use and C++ makes that first call
    // thread-safe. A failure is kept, with ok false, and is never retried; the library handles are
    // never closed.
    static const Codecs c = [] {
        Codecs c;
        void *util = dlopen("libavutil.so." ORV_STR(LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        void *codec = dlopen("libavcodec.so." ORV_STR(LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        void *scale = dlopen("libswscale.so." ORV_STR(LIBSWSCALE_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        if (!util || !codec || !scale)
            return c;
        // Generic lambda: it casts the dlsym result to the exact type of the pointer it fills and
        // reports whether the symbol was found.
        auto get = [](void *lib, auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        // The && chain stops at the first missing symbol and leaves the pointers after it null,
        // which is harmless because ok is then false.
        c.ok = get(codec, c.find_decoder, "avcodec_find_decoder") && get(codec, c.alloc_context3, "avcodec_alloc_context3")
            && get(codec, c.open2, "avcodec_open2") && get(codec, c.free_context, "avcodec_free_context")
            && get(codec, c.send_packet, "avcodec_send_packet") && get(codec, c.receive_frame, "avcodec_receive_frame")
            && get(codec, c.packet_alloc, "av_packet_alloc") && get(codec, c.packet_free, "av_packet_free")
            && get(util, c.frame_alloc, "av_frame_alloc") && get(util, c.frame_free, "av_frame_free")
            && get(util, c.frame_unref, "av_frame_unref") && get(util, c.pix_fmt_desc_get, "av_pix_fmt_desc_get")
            && get(util, c.log_set_level, "av_log_set_level") && get(scale, c.getCachedContext, "sws_getCachedContext")
            && get(scale, c.scale, "sws_scale") && get(scale, c.freeContext, "sws_freeContext");
        if (c.ok)
            c.log_set_level(AV_LOG_QUIET);
        return c;
    }();
    return c;
}

// Maps the video codec byte of the movie to a decoder id; any other value gives AV_CODEC_ID_NONE.
AVCodecID codecFor(uint8_t codec)
{
    switch (codec) {
    case 2:
        return AV_CODEC_ID_FLV1;
    case 3:
        return AV_CODEC_ID_FLASHSV;
    case 4:
        return AV_CODEC_ID_VP6F;
    case 5:
        return AV_CODEC_ID_VP6A;
    case 6:
        return AV_CODEC_ID_FLASHSV2;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// Pictures beyond this many pixels are refused: no real movie has them,
// and a damaged header must not make us reserve gigabytes.
constexpr int64_t maxPixels = 4096 * 4096;

} // namespace

struct VideoDecoder::Impl {
    // Held by reference, so the VideoChar must outlive this decoder.
    const VideoChar &video;
    AVCodecContext *ctx = nullptr;
    AVFrame *picture = nullptr;
    AVPacket *packet = nullptr;
    SwsContext *sws = nullptr;
    // Padded copy of the current packet, reused from call to call.
    QByteArray buffer;
    // Scaler output, wider and taller than the picture; `shown` is cut from it.
    QImage image;
    int last = -1; // frame number decoded last, -1: none

    const Codecs &lib = codecs();
    explicit Impl(const VideoChar &v) : video(v) {}
    ~Impl() { close(); }

    // The library free functions take the address of the pointer and set it to null; sws is nulled
    // by hand because sws_freeContext takes it by value. `shown` is left as it is.
    void close()
    {
        if (sws)
            lib.freeContext(sws);
        sws = nullptr;
        if (packet)
            lib.packet_free(&packet);
        if (picture)
            lib.frame_free(&picture);
        if (ctx)
            lib.free_context(&ctx);
        last = -1;
    }

    bool open()
    {
        close();
        if (!lib.ok)
            return false; // no video libraries: nothing shows
        const AVCodec *codec = lib.find_decoder(codecFor(video.codec));
        if (!codec)
            return false;
        ctx = lib.alloc_context3(codec);
        picture = lib.frame_alloc();
        packet = lib.packet_alloc();
        if (!ctx || !picture || !packet)
            return false;
        // With a single thread, each picture can be taken out right after its packet goes in,
        // instead of being held back for other threads.
        ctx->thread_count = 1;
        // Size from the character header, given to the decoder before it opens.
        ctx->width = video.width;
        ctx->height = video.height;
        if (lib.open2(ctx, codec, nullptr) < 0) {
            close();
            return false;
        }
        return true;
    }

    void decode(QByteArrayView data)
    {
        if (!ctx || data.isEmpty())
            return;
        // The decoder reads a little past the end of its input.
        buffer.resize(data.size() + AV_INPUT_BUFFER_PADDING_SIZE);
        std::memcpy(buffer.data(), data.data(), size_t(data.size()));
        std::memset(buffer.data() + data.size(), 0, AV_INPUT_BUFFER_PADDING_SIZE);
        packet->data = reinterpret_cast<uint8_t *>(buffer.data());
        packet->size = int(data.size());
        // A packet the decoder rejects is dropped and gives no picture.
        if (lib.send_packet(ctx, packet) < 0)
            return;
        // Drains every picture this packet produced; each one replaces `shown`, so the last one
        // wins.
        while (lib.receive_frame(ctx, picture) == 0) {
            convert();
            lib.frame_unref(picture);
        }
    }

    void convert()
    {
        const int w = picture->width, h = picture->height;
        if (w <= 0 || h <= 0 || int64_t(w) * h > maxPixels)
            return;
        // Reuses the scaler context while size and format stay the same and builds a new one when
        // they change. Source and destination sizes are equal, so it only converts the pixel
        // format.
        sws = lib.getCachedContext(sws, w, h, AVPixelFormat(picture->format), w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                   nullptr, nullptr);
        if (!sws)
            return;
        // The scaler may write a little past each row and past the end:
        // it gets a wider, taller picture than it fills.
        const int padW = (w + 63) & ~63;
        if (image.width() != padW || image.height() != h + 2)
            image = QImage(padW, h + 2, QImage::Format_ARGB32);
        if (image.isNull())
            return;
        // A single BGRA plane: on a little-endian machine that is the byte order of Format_ARGB32.
        uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
        int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
        lib.scale(sws, picture->data, picture->linesize, 0, h, dst, dstStride);
        const AVPixFmtDescriptor *desc = lib.pix_fmt_desc_get(AVPixelFormat(picture->format));
        // Crops the real w by h area into an image of its own, leaving the padding behind.
        shown = image.copy(0, 0, w, h);
        // Opaque pictures already are premultiplied.
        if (desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA))
            shown = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        else
            shown.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    }

    QImage shown;
};

VideoDecoder::VideoDecoder(const VideoChar &video) : d(std::make_unique<Impl>(video)) {}

VideoDecoder::~VideoDecoder() = default;

// Only the picture header is read: codec 2 is parsed bit by bit, and codecs 4 and 5 use the top
// bit of one byte, where a clear bit means a key frame.
bool VideoDecoder::isKeyFrame(uint8_t codec, QByteArrayView data)
{
    if (data.isEmpty())
        return false;
    switch (codec) {
    case 2: {
        // Sorenson H.263: start code, version, time, size, then the type.
        swf::ByteReader r(data);
        swf::BitReader b(r);
        if (b.ub(17) != 1)
            return false;
        // Skips the 5-bit version and the 8-bit temporal reference. In the size code, 0 means two
        // 8-bit dimensions follow and 1 means two 16-bit ones; other codes have none.
        b.ub(5);
        b.ub(8);
        const uint32_t size = b.ub(3);
        if (size == 0)
            b.ub(16);
        else if (size == 1)
            b.ub(32);
        const uint32_t type = b.ub(2);
        // The picture type must be 0, and every bit read must lie within the data.
        return !r.overrun() && type == 0;
    }
    case 4:
        return (uint8_t(data[0]) & 0x80) == 0;
    case 5:
        return data.size() > 3 && (uint8_t(data[3]) & 0x80) == 0;
    default:
        return false; // screen video: only the first frame is sure
    }
}

// Trace, with frames keyed 0, 4 and 8 and last=3: for n=8, `from` is the entry at 4. If only frame
// 0 is a key frame, start stays at `from`, so frames 4 and 8 are decoded without reopening. If
// frame 8 is a key frame, the decoder reopens and decodes frame 8 alone. Going backwards, the scan
// starts from the first frame.
const QImage &VideoDecoder::frame(int n)
{
    Impl &s = *d;
    if (n == s.last)
        return s.shown;
    const auto &frames = s.video.frames;
    // Carrying on needs an open decoder and a frame number past the last one decoded.
    const bool onward = s.ctx && s.last >= 0 && n > s.last;
    auto from = onward ? frames.upper_bound(s.last) : frames.begin();
    // Start at the last key frame on the way, if there is one.
    auto start = from;
    for (auto it = from; it != frames.end() && it->first <= n; ++it)
        if (isKeyFrame(s.video.codec, it->second))
            start = it;
    // Reopening clears `shown`, so a stale picture does not show if nothing decodes. If open
    // fails, `last` is not updated, so the next call tries again.
    if (!onward || start != from) {
        if (!s.open())
            return s.shown;
        s.shown = QImage();
    }
    // Frame numbers with no entry of their own keep the picture of the latest earlier entry.
    for (auto it = start; it != frames.end() && it->first <= n; ++it)
        s.decode(it->second);
    s.last = n;
    return s.shown;
}

} // namespace orv::flash
