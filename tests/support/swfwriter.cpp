#include "swfwriter.h"

#include <QBuffer>
#include <QImage>
#include <cmath>
#include <zlib.h>

namespace orv::test {

BitWriter &BitWriter::ub(int n, uint32_t v)
{
    for (int i = n - 1; i >= 0; --i) {
        cur_ = static_cast<uint8_t>((cur_ << 1) | ((v >> i) & 1u));
        if (++used_ == 8) {
            out_.append(static_cast<char>(cur_));
            cur_ = 0;
            used_ = 0;
        }
    }
    return *this;
}

BitWriter &BitWriter::sb(int n, int32_t v)
{
    return ub(n, static_cast<uint32_t>(v) & (n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1)));
}

int BitWriter::sbits(int32_t v)
{
    int n = 1;
    while (n < 32 && (v < -(1 << (n - 1)) || v >= (1 << (n - 1))))
        ++n;
    return n;
}

int BitWriter::ubits(uint32_t v)
{
    int n = 0;
    while (n < 32 && (v >> n))
        ++n;
    return n;
}

QByteArray BitWriter::bytes()
{
    QByteArray r = out_;
    if (used_)
        r.append(static_cast<char>(cur_ << (8 - used_)));
    return r;
}

QByteArray SwfWriter::u16(uint16_t v)
{
    QByteArray b;
    b.append(char(v & 0xFF)).append(char(v >> 8));
    return b;
}

QByteArray SwfWriter::u32(uint32_t v)
{
    return u16(v & 0xFFFF) + u16(v >> 16);
}

QByteArray SwfWriter::rect(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax)
{
    int n = 1;
    for (int32_t v : {xMin, xMax, yMin, yMax})
        n = std::max(n, BitWriter::sbits(v));
    BitWriter w;
    w.ub(5, n).sb(n, xMin).sb(n, xMax).sb(n, yMin).sb(n, yMax);
    return w.bytes();
}

QByteArray SwfWriter::zlib(const QByteArray &data)
{
    uLongf len = compressBound(data.size());
    QByteArray out(static_cast<qsizetype>(len), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &len, reinterpret_cast<const Bytef *>(data.constData()), data.size(), 6);
    out.resize(static_cast<qsizetype>(len));
    return out;
}

SwfWriter::SwfWriter(int version, int widthPx, int heightPx, double fps, uint16_t frames)
    : version_(version), w_(widthPx), h_(heightPx), fps_(fps), frames_(frames)
{
}

SwfWriter &SwfWriter::tag(uint16_t code, const QByteArray &body, bool longHeader)
{
    if (longHeader || body.size() >= 63) {
        tags_ += u16(static_cast<uint16_t>((code << 6) | 0x3F));
        tags_ += u32(static_cast<uint32_t>(body.size()));
    } else {
        tags_ += u16(static_cast<uint16_t>((code << 6) | body.size()));
    }
    tags_ += body;
    return *this;
}

SwfWriter &SwfWriter::background(uint8_t r, uint8_t g, uint8_t b)
{
    QByteArray body;
    body.append(char(r)).append(char(g)).append(char(b));
    return tag(9, body);
}

QByteArray SwfWriter::header(const char *sig, int version, uint32_t length, int wPx, int hPx, double fps, uint16_t frames)
{
    QByteArray h(sig, 3);
    h.append(static_cast<char>(version));
    h += u32(length);
    h += rect(0, wPx * 20, 0, hPx * 20);
    const int fixed = static_cast<int>(std::lround(fps * 256));
    h.append(char(fixed & 0xFF)).append(char((fixed >> 8) & 0xFF));
    h += u16(frames);
    return h;
}

QByteArray SwfWriter::fws() const
{
    const QByteArray body = tags_ + u16(0);
    QByteArray h = header("FWS", version_, 0, w_, h_, fps_, frames_);
    const uint32_t len = static_cast<uint32_t>(h.size() + body.size());
    h = header("FWS", version_, len, w_, h_, fps_, frames_);
    return h + body;
}

QByteArray SwfWriter::cws() const
{
    const QByteArray plain = fws();
    QByteArray out = plain.left(8);
    out[0] = 'C';
    return out + zlib(plain.mid(8));
}

QByteArray SwfWriter::defineBitsJpeg3(uint16_t id, const QByteArray &jpeg, const QByteArray &alphaZlib)
{
    return u16(id) + u32(static_cast<uint32_t>(jpeg.size())) + jpeg + alphaZlib;
}

QByteArray SwfWriter::lossless(uint16_t id, uint8_t format, uint16_t w, uint16_t h, const QByteArray &rawPixels, int colours)
{
    QByteArray b = u16(id);
    b.append(static_cast<char>(format));
    b += u16(w) + u16(h);
    if (format == 3)
        b.append(static_cast<char>(colours - 1));
    return b + zlib(rawPixels);
}

QByteArray SwfWriter::defineSound(uint16_t id, uint8_t formatByte, uint32_t samples, const QByteArray &data)
{
    QByteArray b = u16(id);
    b.append(static_cast<char>(formatByte));
    return b + u32(samples) + data;
}

QByteArray SwfWriter::streamHead(uint8_t formatByte, uint16_t samplesPerBlock)
{
    QByteArray b;
    b.append(static_cast<char>(formatByte)).append(static_cast<char>(formatByte));
    return b + u16(samplesPerBlock);
}

QByteArray makeJpeg(int w, int h, uint32_t rgb)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(int((rgb >> 16) & 0xFF) ^ (x * 7 & 0x3F), int((rgb >> 8) & 0xFF) ^ (y * 5 & 0x3F), int(rgb & 0xFF)));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 90);
    return out;
}

void splitJpeg(const QByteArray &jpeg, QByteArray *tables, QByteArray *image)
{
    *tables = QByteArray("\xFF\xD8", 2);
    *image = QByteArray("\xFF\xD8", 2);
    qsizetype i = 2;
    while (i + 4 <= jpeg.size()) {
        const uint8_t m = static_cast<uint8_t>(jpeg[i + 1]);
        if (m == 0xDA) {
            image->append(jpeg.mid(i));
            break;
        }
        const qsizetype len = (qsizetype(uint8_t(jpeg[i + 2])) << 8) | uint8_t(jpeg[i + 3]);
        const QByteArray seg = jpeg.mid(i, 2 + len);
        if (m == 0xDB || m == 0xC4)
            tables->append(seg);
        else if (m != 0xE0) // keep the image lean: no JFIF block
            image->append(seg);
        i += 2 + len;
    }
    tables->append("\xFF\xD9", 2);
}

} // namespace orv::test
