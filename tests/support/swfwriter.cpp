/*
 * Builds SWF byte streams for tests. BitWriter packs fields most significant bit first into bytes.
 * SwfWriter collects tag records in tags_; fws() wraps them in a header and an End tag, and cws()
 * zlib-compresses everything after the first eight bytes. Static helpers give little-endian
 * integers, RECT records and resource bodies. The fixture functions build shape, placement, text,
 * font and action bodies from BitWriter fields and those helpers, and the caller passes them to
 * tag() in movie order.
 */
#include "swfwriter.h"

#include <QBuffer>
#include <QImage>
#include <cmath>
#include <zlib.h>

namespace orv::test {

// Writes the low n bits of v, highest first, into cur_; each time eight bits collect, the byte
// moves to out_. Bits of v above n are ignored, and n of 0 writes nothing. For example ub(3, 5)
// then ub(5, 1) gives the bits 101 00001, one byte 0xA1.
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
    // Masks the two's-complement value to n bits so ub writes the sign bits too: sb(4, -3) masks
    // 0xFFFFFFFD to 0xD, bits 1101. The n >= 32 branch avoids shifting 1u by 32.
    return ub(n, static_cast<uint32_t>(v) & (n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1)));
}

int BitWriter::sbits(int32_t v)
{
    // Smallest n whose signed range [-2^(n-1), 2^(n-1)) holds v, capped at 32. For example 0 needs
    // 1 bit, 5 and -8 need 4 bits, and 8 needs 5.
    int n = 1;
    while (n < 32 && (v < -(1 << (n - 1)) || v >= (1 << (n - 1))))
        ++n;
    return n;
}

int BitWriter::ubits(uint32_t v)
{
    // Counts significant bits: 0 gives 0 and 5 gives 3.
    int n = 0;
    while (n < 32 && (v >> n))
        ++n;
    return n;
}

QByteArray BitWriter::bytes()
{
    // Returns a copy and leaves the writer's state untouched, so later writes continue the same
    // stream. A partial last byte is left-aligned: after the bits 101 it comes out as 0xA0.
    QByteArray r = out_;
    if (used_)
        r.append(static_cast<char>(cur_ << (8 - used_)));
    return r;
}

QByteArray SwfWriter::u16(uint16_t v)
{
    QByteArray b;
    // Low byte first (little-endian), as every SWF integer is stored.
    b.append(char(v & 0xFF)).append(char(v >> 8));
    return b;
}

QByteArray SwfWriter::u32(uint32_t v)
{
    return u16(v & 0xFFFF) + u16(v >> 16);
}

QByteArray SwfWriter::rect(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax)
{
    // All four fields share one width, the widest any of them needs, and it is at least 1. For
    // example rect(0, 4000, 0, 3000) needs 13 bits each: 5 + 4*13 = 57 bits, which pads to 8
    // bytes.
    int n = 1;
    for (int32_t v : {xMin, xMax, yMin, yMax})
        n = std::max(n, BitWriter::sbits(v));
    BitWriter w;
    w.ub(5, n).sb(n, xMin).sb(n, xMax).sb(n, yMin).sb(n, yMax);
    return w.bytes();
}

QByteArray SwfWriter::zlib(const QByteArray &data)
{
    // compressBound gives the worst-case output size. compress2 replaces len with the real size,
    // which the resize below trims to.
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
    // The 16-bit record header is code << 6 | length. Lengths of 63 and up, or a forced
    // longHeader, write 0x3F there followed by a 32-bit length. Example: code 9 with a 3-byte body
    // gives 0x0243, stored as 43 02. code must fit in 10 bits.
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
    // The frame size is stored in twips, 20 per pixel.
    h += rect(0, wPx * 20, 0, hPx * 20);
    // The frame rate is 8.8 fixed point: 12.0 becomes 3072 = 0x0C00, stored as 00 0C.
    const int fixed = static_cast<int>(std::lround(fps * 256));
    h.append(char(fixed & 0xFF)).append(char((fixed >> 8) & 0xFF));
    h += u16(frames);
    return h;
}

QByteArray SwfWriter::fws() const
{
    // The two zero bytes are the End tag that closes the movie.
    const QByteArray body = tags_ + u16(0);
    // The first header, built with length 0, only serves to measure the header size. The RECT
    // width does not depend on length, so the second header has the same size. For the default
    // 200x150 movie that is 3+1+4+8+2+2 = 20 bytes.
    QByteArray h = header("FWS", version_, 0, w_, h_, fps_, frames_);
    const uint32_t len = static_cast<uint32_t>(h.size() + body.size());
    h = header("FWS", version_, len, w_, h_, fps_, frames_);
    return h + body;
}

QByteArray SwfWriter::cws() const
{
    // The first eight bytes (signature, version and length) stay uncompressed, so the length field
    // still gives the uncompressed file size. Only the first letter changes from F to C.
    const QByteArray plain = fws();
    QByteArray out = plain.left(8);
    out[0] = 'C';
    return out + zlib(plain.mid(8));
}

QByteArray SwfWriter::defineBitsJpeg3(uint16_t id, const QByteArray &jpeg, const QByteArray &alphaZlib)
{
    // The 32-bit JPEG byte count lets a reader find where the alpha data starts. alphaZlib must
    // already be compressed by the caller.
    return u16(id) + u32(static_cast<uint32_t>(jpeg.size())) + jpeg + alphaZlib;
}

QByteArray SwfWriter::lossless(uint16_t id, uint8_t format, uint16_t w, uint16_t h, const QByteArray &rawPixels, int colours)
{
    // Palette and pixel rows go into one zlib stream. The colour count, stored minus one, is
    // written only for format 3.
    QByteArray b = u16(id);
    b.append(static_cast<char>(format));
    b += u16(w) + u16(h);
    if (format == 3)
        b.append(static_cast<char>(colours - 1));
    return b + zlib(rawPixels);
}

QByteArray SwfWriter::defineSound(uint16_t id, uint8_t formatByte, uint32_t samples, const QByteArray &data)
{
    // The format byte and sample count come before the sound data, which is appended unchanged.
    QByteArray b = u16(id);
    b.append(static_cast<char>(formatByte));
    return b + u32(samples) + data;
}

QByteArray SwfWriter::streamHead(uint8_t formatByte, uint16_t samplesPerBlock)
{
    QByteArray b;
    // The same format byte fills both format bytes of the stream head, followed by the samples per
    // block.
    b.append(static_cast<char>(formatByte)).append(static_cast<char>(formatByte));
    return b + u16(samplesPerBlock);
}

QByteArray makeJpeg(int w, int h, uint32_t rgb)
{
    // Red varies with x and green with y through XOR patterns, so the image is not one flat
    // colour; it is saved at quality 90.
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
    // Starts after the SOI marker. Each segment is FF, a marker byte and a big-endian length that
    // counts its own two bytes, so the next segment starts 2 + len further on.
    qsizetype i = 2;
    // Four bytes are needed to read the marker and its length.
    while (i + 4 <= jpeg.size()) {
        const uint8_t m = static_cast<uint8_t>(jpeg[i + 1]);
        // The start-of-scan segment and the entropy data and EOI after it have no length framing,
        // so everything from here is copied to the image whole.
        if (m == 0xDA) {
            image->append(jpeg.mid(i));
            break;
        }
        const qsizetype len = (qsizetype(uint8_t(jpeg[i + 2])) << 8) | uint8_t(jpeg[i + 3]);
        const QByteArray seg = jpeg.mid(i, 2 + len);
        // Quantisation (DB) and Huffman (C4) tables go to the tables block; the APP0 segment (E0)
        // is dropped; every other segment stays with the image.
        if (m == 0xDB || m == 0xC4)
            tables->append(seg);
        else if (m != 0xE0) // keep the image lean: no JFIF block
            image->append(seg);
        i += 2 + len;
    }
    // The tables block is closed with EOI, so it is SOI, tables, EOI.
    tables->append("\xFF\xD9", 2);
}


namespace fixture {

namespace {
QByteArray matrixBytes(double sx, double sy, double tx, double ty)
{
    // MATRIX record: a scale flag, an optional 16.16 scale pair, a rotate flag that is always 0,
    // then the translation in twips. The identity with no offset takes 1 + 1 + 5 + 1 + 1 = 9 bits,
    // so 2 bytes. A scale of 2 gives 131072, which needs 19 bits.
    BitWriter w;
    const bool scale = sx != 1 || sy != 1;
    w.ub(1, scale);
    if (scale) {
        const int32_t a = int32_t(sx * 65536), d = int32_t(sy * 65536);
        const int n = std::max(BitWriter::sbits(a), BitWriter::sbits(d));
        w.ub(5, n).sb(n, a).sb(n, d);
    }
    w.ub(1, 0);
    const int32_t x = int32_t(std::lround(tx)), y = int32_t(std::lround(ty));
    // The translate field is at least 1 bit wide even when both values are 0.
    const int n = std::max({BitWriter::sbits(x), BitWriter::sbits(y), 1});
    w.ub(5, n).sb(n, x).sb(n, y);
    return w.bytes();
}
QByteArray rgba(uint32_t v)
{
    QByteArray b;
    // Takes 0xRRGGBBAA and writes R, G, B, A in that order.
    b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    return b;
}
QByteArray cstr(const QString &s)
{
    // UTF-8 with a terminating zero; an empty string gives a single zero byte.
    QByteArray b = s.toUtf8();
    b.append('\0');
    return b;
}
// Edges of a rectangle: move to (x, y), then four straight edges.
void rectEdges(BitWriter &w, int x, int y, int wd, int ht, bool withStyles, int fillBits, int lineBits, int line)
{
    // The move-to field is sized from x and y only.
    const int n = std::max({BitWriter::sbits(x), BitWriter::sbits(y), 1});
    // A 0 here marks a non-edge record.
    w.ub(1, 0);
    if (withStyles) {
        w.ub(5, (line ? 8 : 0) | 4 | 1); // line?, fill1, moveTo
    } else {
        w.ub(5, 1);
    }
    w.ub(5, n).sb(n, x).sb(n, y);
    if (withStyles) {
        // Fill style index 1 (the only style) sets fill1, and line style 1 when there is a line.
        // The widths must match the fill and line bit counts the caller wrote.
        w.ub(fillBits, 1);
        if (line)
            w.ub(lineBits, 1);
    }
    // Four edges go round the rectangle from (x, y) and return to the start, so the path closes.
    const int d[4][2] = {{wd, 0}, {0, ht}, {-wd, 0}, {0, -ht}};
    for (const auto &e : d) {
        const int v = e[0] ? e[0] : e[1];
        const int bits = std::max(BitWriter::sbits(v), 2);
        // Straight edge: the edge and straight flags, the width minus 2 in 4 bits, a 0 for a
        // horizontal or vertical line, the vertical flag, then the signed delta. The width is at
        // least 2 because the field stores bits - 2.
        w.ub(1, 1).ub(1, 1).ub(4, bits - 2).ub(1, 0).ub(1, e[0] ? 0 : 1).sb(bits, v);
    }
}
} // namespace

QByteArray solidFill(uint32_t c)
{
    // Fill type 0 followed by the colour.
    return QByteArray(1, char(0x00)) + rgba(c);
}

QByteArray linearFill(uint32_t from, uint32_t to, double scaleX, double tx, double ty)
{
    // The gradient fill takes a matrix with the same scale on both axes and two stops, at ratios 0
    // and 255.
    QByteArray b(1, char(0x10));
    b += matrixBytes(scaleX, scaleX, tx, ty);
    b.append(char(2));
    b.append(char(0)) += rgba(from);
    b.append(char(255)) += rgba(to);
    return b;
}

QByteArray bitmapFill(uint16_t bitmapId, bool clipped, double scale)
{
    // The type byte depends only on clipped. A uniform scale matrix follows the bitmap id.
    QByteArray b(1, char(clipped ? 0x43 : 0x42)); // unsmoothed: exact pixels in tests
    b += SwfWriter::u16(bitmapId);
    b += matrixBytes(scale, scale, 0, 0);
    return b;
}

QByteArray rectShape(uint16_t id, int x, int y, int w, int h, const QByteArray &fill, int lineWidth, uint32_t lineRgba)
{
    QByteArray b = SwfWriter::u16(id);
    // The bounds are the plain rectangle and leave the line width out.
    b += SwfWriter::rect(x, x + w, y, y + h);
    b.append(char(1)) += fill;
    if (lineWidth) {
        b.append(char(1)) += SwfWriter::u16(uint16_t(lineWidth)) + rgba(lineRgba);
    } else {
        b.append(char(0));
    }
    BitWriter e;
    // Fill bits 1, and line bits 1 only when there is a line; these must agree with the widths
    // passed to rectEdges below.
    e.ub(4, 1).ub(4, lineWidth ? 1 : 0);
    rectEdges(e, x, y, w, h, true, 1, 1, lineWidth ? 1 : 0);
    // An edge flag of 0 with five zero flag bits is the end-of-shape record.
    e.ub(1, 0).ub(5, 0);
    return b + e.bytes();
}

QByteArray rectMorph(uint16_t id, QRect from, QRect to, uint32_t fromRgba, uint32_t toRgba)
{
    QByteArray b = SwfWriter::u16(id);
    // Start bounds, then end bounds.
    b += SwfWriter::rect(from.x(), from.x() + from.width(), from.y(), from.y() + from.height());
    b += SwfWriter::rect(to.x(), to.x() + to.width(), to.y(), to.y() + to.height());
    QByteArray styles;
    // One morph fill style: type 0 with a start colour and an end colour.
    styles.append(char(1)).append(char(0x00)) += rgba(fromRgba) + rgba(toRgba);
    styles.append(char(0)); // no lines
    BitWriter s;
    s.ub(4, 1).ub(4, 0);
    rectEdges(s, from.x(), from.y(), from.width(), from.height(), true, 1, 0, 0);
    s.ub(1, 0).ub(5, 0);
    const QByteArray startEdges = s.bytes();
    BitWriter e;
    e.ub(4, 0).ub(4, 0);
    rectEdges(e, to.x(), to.y(), to.width(), to.height(), false, 0, 0, 0);
    e.ub(1, 0).ub(5, 0);
    const QByteArray body = styles + startEdges;
    // The 32-bit offset covers styles plus start edges, so a reader can skip straight to the end
    // edges. The end edges only move to the new corner and carry no style bits, which is why that
    // writer gets 0 fill and 0 line bits.
    return b + SwfWriter::u32(uint32_t(body.size())) + body + e.bytes();
}

QByteArray placeObject2(int depth, int charId, double tx, double ty, const QString &name, int ratio)
{
    // The character and matrix flags are always set. A name and a ratio add flags only when given;
    // a negative ratio leaves it out, so the default -1 writes no ratio.
    uint8_t flags = 0x02 | 0x04;
    if (!name.isEmpty())
        flags |= 0x20;
    if (ratio >= 0)
        flags |= 0x10;
    QByteArray b(1, char(flags));
    b += SwfWriter::u16(uint16_t(depth)) + SwfWriter::u16(uint16_t(charId));
    b += matrixBytes(1, 1, tx, ty);
    // Ratio goes before name, matching the order the flags imply.
    if (ratio >= 0)
        b += SwfWriter::u16(uint16_t(ratio));
    if (!name.isEmpty())
        b += cstr(name);
    return b;
}

QByteArray moveObject2(int depth, double tx, double ty)
{
    // Move flag plus matrix with no character id, so the object already at depth keeps its
    // character and only gets a new translation.
    QByteArray b(1, char(0x01 | 0x04));
    return b + SwfWriter::u16(uint16_t(depth)) + matrixBytes(1, 1, tx, ty);
}

QByteArray removeObject2(int depth)
{
    return SwfWriter::u16(uint16_t(depth));
}

QByteArray tagBytes(uint16_t code, const QByteArray &body)
{
    QByteArray t;
    // Same header rule as SwfWriter::tag, with no forced long form. It gives whole tags for
    // nesting inside defineSprite.
    if (body.size() >= 63)
        t = SwfWriter::u16(uint16_t((code << 6) | 0x3F)) + SwfWriter::u32(uint32_t(body.size()));
    else
        t = SwfWriter::u16(uint16_t((code << 6) | body.size()));
    return t + body;
}

QByteArray defineSprite(uint16_t id, uint16_t frames, const QByteArray &tags)
{
    // The sprite's own tag list ends with a 16-bit zero End tag.
    return SwfWriter::u16(id) + SwfWriter::u16(frames) + tags + SwfWriter::u16(0);
}

QByteArray editText(uint16_t id, QRect bounds, const QString &text, uint32_t c, int heightTwips)
{
    QByteArray b = SwfWriter::u16(id);
    b += SwfWriter::rect(bounds.x(), bounds.x() + bounds.width(), bounds.y(), bounds.y() + bounds.height());
    b.append(char(0x80 | 0x04 | 0x08)); // has text, colour, read only
    b.append(char(0x00));
    // No font: a device font of the given height comes through the font
    // class path, so give the height via a font id of 0 with hasFont.
    b[b.size() - 2] = char(uint8_t(b[b.size() - 2]) | 0x01);
    b += SwfWriter::u16(0) + SwfWriter::u16(uint16_t(heightTwips));
    b += rgba(c);
    // An empty variable name comes before the initial text.
    b += cstr(QString());
    b += cstr(text);
    return b;
}

QByteArray squareFont(uint16_t id, uint16_t code)
{
    BitWriter g;
    // Fill bits 1 and line bits 0; the square starts at (0, -1024), so it fills the em above the
    // baseline.
    g.ub(4, 1).ub(4, 0);
    rectEdges(g, 0, -1024, 1024, 1024, true, 1, 0, 0);
    g.ub(1, 0).ub(5, 0);
    const QByteArray glyph = g.bytes();
    QByteArray b = SwfWriter::u16(id);
    b.append(char(0x04)); // wide codes
    b.append(char(0));    // language
    b.append(char(0));    // no name
    // One glyph. The next two offsets are counted from the start of the offset table, so the glyph
    // comes right after them, at 4.
    b += SwfWriter::u16(1);
    b += SwfWriter::u16(4);                                   // offset of the glyph
    b += SwfWriter::u16(uint16_t(4 + glyph.size()));          // offset of the code table
    b += glyph;
    b += SwfWriter::u16(code);
    return b;
}

QByteArray outlineText(uint16_t id, QRect bounds, uint16_t fontId, int heightTwips, const QString &text, uint32_t c)
{
    QByteArray b = SwfWriter::u16(id);
    b += SwfWriter::rect(bounds.x(), bounds.x() + bounds.width(), bounds.y(), bounds.y() + bounds.height());
    b.append(char(0x80 | 0x08 | 0x04 | 0x01)); // text, read only, colour, font
    b.append(char(0x01));                      // use outlines
    b += SwfWriter::u16(fontId) + SwfWriter::u16(uint16_t(heightTwips));
    b += rgba(c);
    b += cstr(QString());
    b += cstr(text);
    return b;
}

QByteArray actPush(const QString &s)
{
    const QByteArray body = QByteArray(1, char(0)) + cstr(s);
    // The action record's 16-bit length is the payload size. Pushing "a" gives a 3-byte body (type
    // 0, 'a', 0) and 6 bytes in all.
    return QByteArray(1, char(0x96)) + SwfWriter::u16(uint16_t(body.size())) + body;
}

QByteArray actPushNumber(double d)
{
    QByteArray body(1, char(7));
    // Type 7 pushes a 32-bit integer, so d is truncated toward zero.
    body += SwfWriter::u32(uint32_t(int32_t(d)));
    return QByteArray(1, char(0x96)) + SwfWriter::u16(uint16_t(body.size())) + body;
}

QByteArray actStop() { return QByteArray(1, char(0x07)); }
QByteArray actPlay() { return QByteArray(1, char(0x06)); }
QByteArray actTrace(const QString &s) { return actPush(s) + QByteArray(1, char(0x26)); }
// Both records carry a 2-byte payload, stated by the length field.
QByteArray actGotoFrame(int frame) { return QByteArray(1, char(0x81)) + SwfWriter::u16(2) + SwfWriter::u16(uint16_t(frame)); }
QByteArray actJump(int16_t offset) { return QByteArray(1, char(0x99)) + SwfWriter::u16(2) + SwfWriter::u16(uint16_t(offset)); }
QByteArray actGetURL(const QString &url)
{
    // URL and target, both zero-terminated; the target is always "_blank".
    const QByteArray body = cstr(url) + cstr(QStringLiteral("_blank"));
    return QByteArray(1, char(0x83)) + SwfWriter::u16(uint16_t(body.size())) + body;
}
QByteArray actSetVariable(const QString &name, const QString &value)
{
    // Name is pushed first and value second, so the value is on top when the set-variable action
    // runs.
    return actPush(name) + actPush(value) + QByteArray(1, char(0x1D));
}
QByteArray actEnd() { return QByteArray(1, char(0)); }

QByteArray actCallMethod(const QString &variable, const QString &method, const std::vector<double> &args)
{
    QByteArray out;
    // Arguments are pushed last first, so the first argument sits nearest the top. The argument
    // count, the object from the variable and the method name go on top of them.
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        out += actPushNumber(*it);
    out += actPushNumber(double(args.size())) + actPush(variable) + QByteArray(1, char(0x1C)) + actPush(method);
    return out + QByteArray(1, char(0x52)) + QByteArray(1, char(0x17));
}

} // namespace fixture
} // namespace orv::test
