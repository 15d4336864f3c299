#include "flash/video.h"

#include "swf/bytes.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace orv::flash {

namespace {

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
    const VideoChar &video;
    AVCodecContext *ctx = nullptr;
    AVFrame *picture = nullptr;
    AVPacket *packet = nullptr;
    SwsContext *sws = nullptr;
    QByteArray buffer;
    QImage image;
    int last = -1; // frame number decoded last, -1: none

    explicit Impl(const VideoChar &v) : video(v) {}
    ~Impl() { close(); }

    void close()
    {
        sws_freeContext(sws);
        sws = nullptr;
        av_packet_free(&packet);
        av_frame_free(&picture);
        avcodec_free_context(&ctx);
        last = -1;
    }

    bool open()
    {
        close();
        const AVCodec *codec = avcodec_find_decoder(codecFor(video.codec));
        if (!codec)
            return false;
        ctx = avcodec_alloc_context3(codec);
        picture = av_frame_alloc();
        packet = av_packet_alloc();
        if (!ctx || !picture || !packet)
            return false;
        ctx->thread_count = 1;
        ctx->width = video.width;
        ctx->height = video.height;
        if (avcodec_open2(ctx, codec, nullptr) < 0) {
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
        if (avcodec_send_packet(ctx, packet) < 0)
            return;
        while (avcodec_receive_frame(ctx, picture) == 0) {
            convert();
            av_frame_unref(picture);
        }
    }

    void convert()
    {
        const int w = picture->width, h = picture->height;
        if (w <= 0 || h <= 0 || int64_t(w) * h > maxPixels)
            return;
        sws = sws_getCachedContext(sws, w, h, AVPixelFormat(picture->format), w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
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
        uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
        int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
        sws_scale(sws, picture->data, picture->linesize, 0, h, dst, dstStride);
        const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(picture->format));
        shown = image.copy(0, 0, w, h);
        // Opaque pictures already are premultiplied.
        if (desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA))
            shown = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        else
            shown.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    }

    QImage shown;
};

VideoDecoder::VideoDecoder(const VideoChar &video) : d(std::make_unique<Impl>(video))
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
}

VideoDecoder::~VideoDecoder() = default;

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
        b.ub(5);
        b.ub(8);
        const uint32_t size = b.ub(3);
        if (size == 0)
            b.ub(16);
        else if (size == 1)
            b.ub(32);
        const uint32_t type = b.ub(2);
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

const QImage &VideoDecoder::frame(int n)
{
    Impl &s = *d;
    if (n == s.last)
        return s.shown;
    const auto &frames = s.video.frames;
    const bool onward = s.ctx && s.last >= 0 && n > s.last;
    auto from = onward ? frames.upper_bound(s.last) : frames.begin();
    // Start at the last key frame on the way, if there is one.
    auto start = from;
    for (auto it = from; it != frames.end() && it->first <= n; ++it)
        if (isKeyFrame(s.video.codec, it->second))
            start = it;
    if (!onward || start != from) {
        if (!s.open())
            return s.shown;
        s.shown = QImage();
    }
    for (auto it = start; it != frames.end() && it->first <= n; ++it)
        s.decode(it->second);
    s.last = n;
    return s.shown;
}

} // namespace orv::flash
