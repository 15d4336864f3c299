#pragma once
// Builds small SWF movies for tests and benchmarks.
#include <QByteArray>
#include <vector>
#include <QRect>
#include <QString>
#include <cstdint>

namespace orv::test {

class BitWriter {
public:
    BitWriter &ub(int n, uint32_t v);
    BitWriter &sb(int n, int32_t v);
    BitWriter &fb(int n, double v) { return sb(n, static_cast<int32_t>(v * 65536.0)); }
    // Bits needed to hold v as a signed field.
    static int sbits(int32_t v);
    static int ubits(uint32_t v);
    QByteArray bytes(); // pads the last byte with zeros
private:
    QByteArray out_;
    uint8_t cur_ = 0;
    int used_ = 0;
};

class SwfWriter {
public:
    SwfWriter(int version = 8, int widthPx = 200, int heightPx = 150, double fps = 12.0, uint16_t frames = 1);

    SwfWriter &tag(uint16_t code, const QByteArray &body, bool longHeader = false);
    SwfWriter &showFrame() { return tag(1, {}); }
    SwfWriter &background(uint8_t r, uint8_t g, uint8_t b);
    SwfWriter &setFrameCount(uint16_t n) { frames_ = n; return *this; }

    // The movie with an End tag appended.
    QByteArray fws() const;
    QByteArray cws() const;
    QByteArray tags() const { return tags_; }

    static QByteArray header(const char *sig, int version, uint32_t length, int wPx, int hPx, double fps, uint16_t frames);
    static QByteArray rect(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax);
    static QByteArray u16(uint16_t v);
    static QByteArray u32(uint32_t v);
    static QByteArray zlib(const QByteArray &data);

    // Resource tag bodies.
    static QByteArray defineBits(uint16_t id, const QByteArray &jpeg) { return u16(id) + jpeg; }
    static QByteArray defineBitsJpeg3(uint16_t id, const QByteArray &jpeg, const QByteArray &alphaZlib);
    // format 3: palette (RGB or RGBA per entry) + rows padded to 4; 4/5: rows.
    static QByteArray lossless(uint16_t id, uint8_t format, uint16_t w, uint16_t h, const QByteArray &rawPixels, int colours = 0);
    static QByteArray defineSound(uint16_t id, uint8_t formatByte, uint32_t samples, const QByteArray &data);
    static QByteArray streamHead(uint8_t formatByte, uint16_t samplesPerBlock = 0);

private:
    int version_, w_, h_;
    double fps_;
    uint16_t frames_;
    QByteArray tags_;
};

// Shape, placement and action bodies for engine fixtures.
namespace fixture {
QByteArray solidFill(uint32_t rgba);                  // 0xRRGGBBAA
QByteArray linearFill(uint32_t fromRgba, uint32_t toRgba, double scaleX, double tx, double ty);
QByteArray bitmapFill(uint16_t bitmapId, bool clipped, double scale);
// A DefineShape3 body: one rectangle (twips) with the given fill style.
QByteArray rectShape(uint16_t id, int x, int y, int w, int h, const QByteArray &fill, int lineWidth = 0, uint32_t lineRgba = 0);
// DefineMorphShape body: one rectangle morphing into another, solid colours.
QByteArray rectMorph(uint16_t id, QRect from, QRect to, uint32_t fromRgba, uint32_t toRgba);
QByteArray placeObject2(int depth, int charId, double tx = 0, double ty = 0, const QString &name = QString(), int ratio = -1);
QByteArray moveObject2(int depth, double tx, double ty);
QByteArray removeObject2(int depth);
QByteArray defineSprite(uint16_t id, uint16_t frames, const QByteArray &tags);
QByteArray tagBytes(uint16_t code, const QByteArray &body);
// DefineEditText body with a device font.
QByteArray editText(uint16_t id, QRect bounds, const QString &text, uint32_t rgba, int heightTwips);
// DefineFont2 body with one glyph, a filled square of the em, for `code`.
QByteArray squareFont(uint16_t id, uint16_t code);
// DefineEditText body set in an embedded font.
QByteArray outlineText(uint16_t id, QRect bounds, uint16_t fontId, int heightTwips, const QString &text, uint32_t rgba);
// Actions (a DoAction body is actions + 0).
QByteArray actPush(const QString &s);
QByteArray actPushNumber(double d);
QByteArray actStop();
QByteArray actPlay();
QByteArray actTrace(const QString &s);
QByteArray actGotoFrame(int frame);
QByteArray actJump(int16_t offset);
QByteArray actGetURL(const QString &url);
QByteArray actSetVariable(const QString &name, const QString &value);
QByteArray actEnd();
// variable.method(args...), its result dropped; whole numbers only.
QByteArray actCallMethod(const QString &variable, const QString &method, const std::vector<double> &args);
} // namespace fixture

// A small real JPEG (tables and image in one stream) made with Qt.
QByteArray makeJpeg(int w, int h, uint32_t rgb = 0x3366CC);
// Splits a standard JPEG stream into a tables block (SOI, DQT, DHT, EOI) and
// an image without tables (SOI, frame, scan, EOI), as SWF stores them.
void splitJpeg(const QByteArray &jpeg, QByteArray *tables, QByteArray *image);

} // namespace orv::test
