/*
 * Checks the GIF writer against independent readers: giflib and Qt decode its output back to
 * palette indices, and dumpCodes walks the byte stream by hand to expose the LZW codes. Expected
 * indices come from a brute-force closestIndex search over the web-safe palette, and that search
 * is also the reference for the fast row mapper in both its scalar and vector modes. Further cases
 * pin the header and transparency block, the progress signal, refusal of a call made while a save
 * is running, failure paths and file replacement, and fix two outputs by hash.
 */
#include "fixtures.h"

#include "imaging/gif.h"
#include "imaging/palette.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace orv;
using namespace orv::test;

namespace {

// Runs one save into memory; an empty array means SaveGIF refused, which callers comparing bytes
// then see as a mismatch.
QByteArray encode(const QImage &image, bool transparent = false, quint32 colour = 0)
{
    GIF gif;
    MemorySink sink;
    if (!gif.SaveGIF(image, sink, transparent, colour))
        return {};
    return sink.toByteArray();
}

// Indices by brute force over the palette.
std::vector<uint8_t> nearestIndices(const QImage &image)
{
    // Reference result in row-major order, the order of the GIF raster: one closestIndex call per
    // pixel.
    cPalette palette;
    palette.createWebSafe();
    std::vector<uint8_t> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            out.push_back(uint8_t(palette.closestIndex(qRed(p), qGreen(p), qBlue(p))));
        }
    return out;
}

// State for giflib's read callback: the bytes being decoded and how far the reader has got.
struct MemoryReader {
    const QByteArray *bytes;
    qsizetype pos = 0;
};

// giflib input callback: copies as many of the requested bytes as remain and returns that count,
// so near the end it returns fewer than asked and at the end 0.
int readFromMemory(GifFileType *file, GifByteType *buffer, int size)
{
    auto *reader = static_cast<MemoryReader *>(file->UserData);
    const int n = int(std::min<qsizetype>(size, reader->bytes->size() - reader->pos));
    std::memcpy(buffer, reader->bytes->constData() + reader->pos, size_t(n));
    reader->pos += n;
    return n;
}

// Indices as giflib decodes them.
std::vector<uint8_t> giflibIndices(const QByteArray &bytes, int &width, int &height)
{
    MemoryReader reader{&bytes};
    int error = 0;
    GifFileType *file = DGifOpen(&reader, readFromMemory, &error);
    if (!file)
        return {};
    std::vector<uint8_t> out;
    // The decode counts only when the whole file parses and holds exactly one image; otherwise the
    // result is empty and width and height keep the caller's values. RasterBits holds one index
    // per pixel, row by row, so width * height bytes are copied.
    if (DGifSlurp(file) == GIF_OK && file->ImageCount == 1) {
        const SavedImage &image = file->SavedImages[0];
        width = image.ImageDesc.Width;
        height = image.ImageDesc.Height;
        out.assign(image.RasterBits, image.RasterBits + size_t(width) * size_t(height));
    }
    // Closed on both paths so the handle is released even when the slurp fails.
    DGifCloseFile(file, &error);
    return out;
}

// The LZW codes of the single image, read 9 bits at a time.
struct CodeDump {
    // Every code read, clear and end codes included, in stream order.
    std::vector<int> codes;
    // Indices rebuilt from the codes, compared with nearestIndices.
    std::vector<uint8_t> pixels;
    std::vector<size_t> clearAt; // pixel count at each clear code
    // Most table entries held between two clears; entry k stands for code 258 + k.
    size_t largestTable = 0;
    // Set only when the end code 257 is reached, so a truncated or differently laid out stream
    // leaves it false.
    bool ok = false;
};

CodeDump dumpCodes(const QByteArray &file)
{
    CodeDump dump;
    const auto *d = reinterpret_cast<const uint8_t *>(file.constData());
    // Skips the 6-byte signature, the 7-byte screen descriptor and a 256 × 3 = 768-byte global
    // colour table, the layout SignatureAndTransparencyBlock checks.
    qsizetype pos = 13 + 768;
    // 0x21 starts the graphic control extension, 8 bytes in all.
    if (d[pos] == 0x21)
        pos += 8;
    // 0x2C is the image separator; anything else leaves ok false.
    if (d[pos] != 0x2C)
        return dump;
    // The image descriptor is 10 bytes; the byte after it is the LZW minimum code size, which must
    // be 8 so that 256 is clear, 257 end and new strings start at 258.
    pos += 10;
    if (d[pos++] != 8)
        return dump;
    std::vector<uint8_t> data;
    // Joins the data sub-blocks, each a length byte then that many bytes, up to the zero-length
    // terminator.
    while (pos < file.size() && d[pos] != 0) {
        const int n = d[pos++];
        data.insert(data.end(), d + pos, d + pos + n);
        pos += n;
    }
    // After the terminator only the 0x3B trailer may follow; extra or missing bytes reject the
    // file.
    if (pos + 2 != file.size() || d[pos + 1] != 0x3B)
        return dump;
    std::vector<std::vector<uint8_t>> table;
    int prev = -1;
    // Codes are read at a fixed 9 bits, least significant bit first as GIF packs them, which is
    // right only while the writer never widens codes; the next test checks that through the code
    // and table maxima. Example: the second code starts at bit 9, its low 7 bits in byte 1 and its
    // top 2 in byte 2.
    for (size_t bit = 0; bit + 9 <= data.size() * 8; bit += 9) {
        int code = 0;
        for (int i = 0; i < 9; ++i)
            code |= ((data[(bit + i) / 8] >> ((bit + i) % 8)) & 1) << i;
        dump.codes.push_back(code);
        // A clear empties the table and the next code is taken as a plain literal; clearAt records
        // how many pixels came before it.
        if (code == 256) {
            table.clear();
            prev = -1;
            dump.clearAt.push_back(dump.pixels.size());
            continue;
        }
        if (code == 257) {
            dump.ok = true;
            break;
        }
        // Literals are single indices; codes from 258 up index the table built since the last
        // clear.
        auto expand = [&](int c) {
            return c < 256 ? std::vector<uint8_t>{uint8_t(c)} : table[size_t(c - 258)];
        };
        std::vector<uint8_t> entry;
        if (prev < 0) {
            entry = expand(code);
        } else {
            std::vector<uint8_t> before = expand(prev);
            // A known code expands directly; an unknown one is the code being defined right now,
            // so it must be the previous string plus that string's own first index.
            if (code < 256 || size_t(code - 258) < table.size())
                entry = expand(code);
            else
                entry = before, entry.push_back(before[0]);
            // Each code after the first defines one entry: the previous string plus the first
            // index of the current one.
            before.push_back(entry[0]);
            table.push_back(before);
            dump.largestTable = std::max(dump.largestTable, table.size());
        }
        dump.pixels.insert(dump.pixels.end(), entry.begin(), entry.end());
        prev = code;
    }
    return dump;
}

} // namespace

TEST(GifPalette, WebSafeOrder)
{
    // Spot-checks entries at the edges of runs in the palette; index 255 is black as well as index
    // 0.
    cPalette p;
    p.createWebSafe();
    struct Case {
        int index, r, g, b;
    };
    const Case cases[] = {{0, 0, 0, 0},         {1, 128, 0, 0},       {7, 192, 192, 192},
                          {8, 51, 0, 0},        {11, 204, 0, 0},      {12, 0, 51, 0},
                          {13, 51, 51, 0},
                          {215, 204, 255, 255}, {216, 8, 8, 8},       {246, 248, 248, 248},
                          {247, 128, 128, 128}, {248, 255, 0, 0},     {254, 255, 255, 255},
                          {255, 0, 0, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(p.entry(c.index), (cPalette::Entry{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)}))
            << c.index;
    }
}

TEST(GifPalette, FastNearestMatchesFullSearch)
{
    cPalette palette;
    palette.createWebSafe();
    const WebSafeMapper mapper;
    // The reference set mixes a grid of step 5 on every channel (52 values each, 0 to 255), 60000
    // random colours from a fixed seed so failures repeat, greys with small offsets, and runs of
    // one colour.
    std::vector<QRgb> colours;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5)
                colours.push_back(qRgb(r, g, b));
    std::mt19937 rng(11);
    for (int i = 0; i < 60000; ++i)
        colours.push_back(0xFF000000u | (rng() & 0xFFFFFF));
    for (int v = 0; v < 256; ++v) // greys and near-greys decide between many entries
        for (int d : {0, 1, 3})
            colours.push_back(qRgb(v, std::min(255, v + d), std::max(0, v - d)));
    for (int run = 0; run < 40; ++run) // flat stretches, as in drawn frames
        colours.insert(colours.end(), size_t(5 + run % 23), qRgb(7 * run, 255 - 5 * run, 90));

    std::vector<uint8_t> expected;
    for (QRgb c : colours)
        expected.push_back(uint8_t(palette.closestIndex(qRed(c), qGreen(c), qBlue(c))));
    // The mapping mode is a process-wide switch, so each pass sets it before mapping the whole
    // set; both modes must match the brute-force answer byte for byte.
    for (bool scalar : {true, false}) {
        useScalarPaletteMapping(scalar);
        std::vector<uint8_t> got(colours.size());
        mapper.mapRow(colours.data(), int(colours.size()), got.data());
        for (size_t i = 0; i < colours.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << std::hex << colours[i] << (scalar ? " scalar" : " vector");
    }
    useScalarPaletteMapping(false);
}

TEST(GifWriter, DecodesToTheNearestPaletteIndices)
{
    QImage small = noise(61, 23, 5);
    // Black, white and mid-grey make the row start with exact palette colours.
    small.setPixel(0, 0, qRgb(0, 0, 0));
    small.setPixel(1, 0, qRgb(255, 255, 255));
    small.setPixel(2, 0, qRgb(128, 128, 128));
    // Wide rows fill the string table and clear it within the row; a large
    // picture is shared with a helper thread, rows coded out of order.
    const QImage images[] = {small, noise(700, 6, 9), photoLike(300, 40), photoLike(640, 360)};
    cPalette palette;
    palette.createWebSafe();
    for (const QImage &image : images) {
        SCOPED_TRACE(image.width());
        const QByteArray file = encode(image);
        const std::vector<uint8_t> expected = nearestIndices(image);
        int width = 0, height = 0;
        EXPECT_EQ(giflibIndices(file, width, height), expected);
        EXPECT_EQ(width, image.width());
        EXPECT_EQ(height, image.height());

        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        // Qt's decoder also checks the colour table: each pixel must come back as the palette
        // colour of its expected index.
        const QImage decoded = QImageReader(&buffer, "gif").read().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(decoded.size(), image.size());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(decoded.pixel(x, y), palette.rgb(expected[size_t(y * image.width() + x)]))
                    << x << "," << y;
    }
}

TEST(GifWriter, SignatureAndTransparencyBlock)
{
    struct Case {
        bool transparent;
        quint32 colour;
        int index; // -1: no extension block
    };
    // The colour has red in the low byte: 0x0000FF gives red, index 248, and 0x000033 gives (51,
    // 0, 0), index 8.
    const Case cases[] = {{false, 0x0000FF, -1},
                          {true, 0x0000FF, 248},   // red
                          {true, 0x000033, 8},     // (51, 0, 0)
                          {true, 0x808080, 231},   // grey 128 is first at 231
                          {true, 0x000000, 0},
                          {true, 0x030201, 0}};    // not in the palette
    const QImage image = photoLike(20, 12);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colour);
        const QByteArray file = encode(image, c.transparent, c.colour);
        // Long enough for header, colour table and a following descriptor, so the fixed-offset
        // reads below stay inside the file.
        ASSERT_GT(file.size(), 13 + 768 + 10);
        // GIF89a only when the extension block is written.
        EXPECT_EQ(file.left(6), c.transparent ? QByteArray("GIF89a") : QByteArray("GIF87a"));
        EXPECT_EQ(file.mid(6, 7), QByteArray::fromHex("14000c00f70000"));
        const QByteArray next = file.mid(13 + 768, 8);
        if (c.index < 0) {
            EXPECT_EQ(uint8_t(next[0]), 0x2C);
        } else {
            // Block size 4, restore to background + transparent flag, delay 0.
            QByteArray control = QByteArray::fromHex("21f904090000");
            control.append(char(c.index)).append('\0');
            EXPECT_EQ(next, control);
        }
        // The image descriptor follows the colour table directly or after the 8-byte extension;
        // its bytes and the code-size byte must match in both layouts.
        const qsizetype desc = 13 + 768 + (c.index < 0 ? 0 : 8);
        EXPECT_EQ(file.mid(desc, 11), QByteArray::fromHex("2c000000001400" "0c000708"));
        // The last sub-block terminator, then the trailer.
        EXPECT_EQ(file.right(2), QByteArray::fromHex("003b"));
    }
}

TEST(GifWriter, CodesStayNineBitsWithAClearPerRow)
{
    // Wide noise fills the string table several times within a row.
    const QImage images[] = {noise(700, 6, 9), photoLike(90, 14), noise(9, 7, 2)};
    for (const QImage &image : images) {
        SCOPED_TRACE(image.width());
        const CodeDump dump = dumpCodes(encode(image));
        ASSERT_TRUE(dump.ok);
        EXPECT_EQ(dump.pixels, nearestIndices(image));
        // With at most 253 table entries, the largest defined code is 258 + 252 = 510.
        EXPECT_LE(*std::max_element(dump.codes.begin(), dump.codes.end()), 510);
        EXPECT_LE(dump.largestTable, 253u); // a decoder's next code never reaches 512
        // Every row begins with a clear code.
        for (int y = 0; y < image.height(); ++y)
            EXPECT_NE(std::find(dump.clearAt.begin(), dump.clearAt.end(), size_t(y) * image.width()),
                      dump.clearAt.end()) << "row " << y;
        // A 9-pixel row never fills the table, so there is exactly one clear per row; 700-pixel
        // noise rows need extra clears inside rows.
        if (image.width() == 9)
            EXPECT_EQ(dump.clearAt.size(), 7u);
        else if (image.width() == 700)
            EXPECT_GT(dump.clearAt.size(), 6u);
    }
}

TEST(GifWriter, SimpleCodeSequences)
{
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(qRgb(255, 0, 0));
    // One red pixel: clear, its literal index 248, end.
    EXPECT_EQ(dumpCodes(encode(one)).codes, (std::vector<int>{256, 248, 257}));

    QImage row(10, 1, QImage::Format_RGB32);
    row.fill(qRgb(0, 0, 0));
    // 1 + 2 + 3 + 4 pixels: literal 0, then ever longer strings.
    EXPECT_EQ(dumpCodes(encode(row)).codes, (std::vector<int>{256, 0, 258, 259, 260, 257}));

    QImage twoRows(3, 2, QImage::Format_RGB32);
    twoRows.fill(qRgb(255, 255, 255));
    // Each 3-pixel white row codes as literal 254 then 258; 258 is not yet in the table when read,
    // the case dumpCodes handles by appending the first index, and the clear at the second row
    // lets 258 mean the same pair again.
    EXPECT_EQ(dumpCodes(encode(twoRows)).codes, (std::vector<int>{256, 254, 258, 256, 254, 258, 257}));
}

TEST(GifWriter, ProgressAfterEveryTenthRow)
{
    struct Case {
        int height;
        std::vector<int> percents;
    };
    // Percent is sent after rows 10, 20, … and rounded with halves to even: 1000/23 = 43.48 gives
    // 43, 2000/23 = 86.96 gives 87, and for 80 rows 12.5 gives 12 while 37.5 gives 38; 9 rows
    // reach no tenth row.
    const Case cases[] = {{23, {43, 87}}, {30, {33, 67, 100}}, {9, {}}, {80, {12, 25, 38, 50, 62, 75, 88, 100}}};
    for (const Case &c : cases) {
        GIF gif;
        std::vector<int> seen;
        QObject::connect(&gif, &GIF::Progress, [&](int p) { seen.push_back(p); });
        MemorySink sink;
        ASSERT_TRUE(gif.SaveGIF(photoLike(5, c.height), sink, false, 0));
        EXPECT_EQ(seen, c.percents) << c.height;
    }
}

TEST(GifWriter, CallWhileBusyFails)
{
    GIF gif;
    int nestedResults = 0, nestedFailures = 0;
    // The slot runs inside the outer save, so each nested call must fail and write nothing; 25
    // rows send progress at rows 10 and 20, hence two attempts.
    QObject::connect(&gif, &GIF::Progress, [&](int) {
        MemorySink inner;
        ++nestedResults;
        if (!gif.SaveGIF(photoLike(4, 4), inner, false, 0))
            ++nestedFailures;
        EXPECT_TRUE(inner.bytes().empty());
    });
    MemorySink sink;
    EXPECT_TRUE(gif.SaveGIF(photoLike(4, 25), sink, false, 0));
    EXPECT_EQ(nestedResults, 2);
    EXPECT_EQ(nestedFailures, 2);
    // The busy flag clears once the outer save returns, so the object can save again.
    EXPECT_FALSE(gif.isBusy());
    MemorySink again;
    EXPECT_TRUE(gif.SaveGIF(photoLike(4, 4), again, false, 0));
}

TEST(GifWriter, Failures)
{
    GIF gif;
    MemorySink sink;
    EXPECT_FALSE(gif.SaveGIF(QImage(), sink, false, 0));
    // 65536 does not fit the 16-bit width field of a GIF.
    EXPECT_FALSE(gif.SaveGIF(QImage(65536, 1, QImage::Format_RGB32), sink, false, 0));
    // Refused saves leave the sink untouched.
    EXPECT_TRUE(sink.bytes().empty());
    QTemporaryDir dir;
    EXPECT_FALSE(gif.SaveGIF(photoLike(4, 4), dir.filePath(QStringLiteral("no/such.gif")), false, 0));
    EXPECT_FALSE(gif.SaveGIF(photoLike(4, 4), QString(), false, 0));
}

TEST(GifWriter, FileReplacesAnOldOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.gif"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(50000, 'x'));
        // The old file is longer and owner read-only; the bytes checked below must equal a fresh
        // encoding, so none of it may survive.
        old.setPermissions(QFile::ReadOwner);
    }
    const QImage image = photoLike(33, 21);
    GIF gif;
    ASSERT_TRUE(gif.SaveGIF(image, path, true, 0xFFFFFF));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), encode(image, true, 0xFFFFFF));
}

TEST(GifWriter, OutputBytesArePinned)
{
    // Hashes fix the exact bytes of an opaque and a transparent save; any change to palette
    // mapping or code layout shows here.
    EXPECT_EQ(sha1(encode(photoLike(123, 77))), QStringLiteral("44a1b3c9975ab601c114cb94bba4a14f6f6b45dc"));
    EXPECT_EQ(sha1(encode(noise(300, 40, 4), true, 0x000033)), QStringLiteral("31c602085ac3e8c09ca831f51e044238ebf4be6a"));
}
