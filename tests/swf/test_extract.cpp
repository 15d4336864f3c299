/*
 * Tests swf::extractImages, extractSounds, resourceBaseName and unpackCompressed on movies built
 * with SwfWriter. Each test appends tag bodies, takes fws() or cws(), and checks output names,
 * counts and contents. byName keys outputs by file name. decode and parseWav check that image and
 * WAV outputs are well formed, not only equal to expected bytes.
 */
#include "swf/extract.h"
#include "swf/jpeg.h"
#include "swfwriter.h"

#include <QBuffer>
#include <QImage>
#include <optional>
#include <gtest/gtest.h>

using namespace orv;
using orv::test::SwfWriter;

namespace {
QImage decode(const QByteArray &bytes)
{
    return QImage::fromData(bytes);
}

std::map<QString, QByteArray> byName(const std::vector<swf::OutputFile> &files)
{
    // A repeated name keeps the last file, so a map size below the vector size would show
    // duplicates.
    std::map<QString, QByteArray> m;
    for (const auto &f : files)
        m[f.name] = f.data;
    return m;
}

QByteArray pngBytes()
{
    // Deterministic, so the bytes made here can be compared exactly with the extracted file.
    QImage img(3, 2, QImage::Format_ARGB32);
    img.fill(qRgba(10, 200, 30, 128));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}
} // namespace

TEST(ExtractImages, EveryJpegKindDecodes)
{
    const QByteArray full = test::makeJpeg(16, 8);
    QByteArray tables, image;
    test::splitJpeg(full, &tables, &image);
    // The split image has no tables, so only the full stream counts as complete.
    ASSERT_FALSE(swf::jpeg::isComplete(image));
    ASSERT_TRUE(swf::jpeg::isComplete(full));

    SwfWriter w;
    w.tag(6, SwfWriter::defineBits(1, image));              // waits for its tables
    w.tag(8, tables);                                        // writes image 1
    w.tag(6, SwfWriter::defineBits(2, image), true);         // long header
    w.tag(21, SwfWriter::u16(3) + tables + image);           // tables, EOI SOI, image
    w.tag(21, SwfWriter::u16(4) + full);                     // one standard stream: no second SOI
    w.tag(21, SwfWriter::u16(5) + QByteArray("\xFF\xD9\xFF\xD8", 4) + full); // old-style prefix
    w.tag(35, SwfWriter::defineBitsJpeg3(6, tables + image, SwfWriter::zlib(QByteArray(128, char(0xFF)))));
    w.tag(21, SwfWriter::u16(7) + pngBytes());
    // Outputs are named prefix_图像<id> with the extension chosen per image.
    const auto files = byName(swf::extractImages(w.fws(), "my"));

    for (int id : {1, 2, 3, 4, 5, 6}) {
        const QString name = QStringLiteral("my_图像%1.JPG").arg(id);
        ASSERT_TRUE(files.count(name)) << name.toStdString();
        const QImage img = decode(files.at(name));
        EXPECT_EQ(img.size(), QSize(16, 8)) << name.toStdString();
    }
    // The usual JPEG3 cut already holds the tables: its bytes are kept.
    const QByteArray jpeg3 = files.at(QStringLiteral("my_图像6.JPG"));
    EXPECT_TRUE(jpeg3.startsWith(image.left(image.indexOf("\xFF\xDA"))));
    // A PNG inside DefineBitsJPEG2 goes out unchanged.
    EXPECT_EQ(files.at(QStringLiteral("my_图像7.PNG")), pngBytes());
    // Seven image tags with distinct ids, so one file each.
    EXPECT_EQ(files.size(), 7u);
}

TEST(ExtractImages, PendingDefineBitsIsNotDropped)
{
    const QByteArray full = test::makeJpeg(8, 8);
    SwfWriter w;
    // The tables tag is empty, so the DefineBits holding a full stream must still come out when
    // the movie ends.
    w.tag(8, QByteArray());                        // empty tables
    w.tag(6, SwfWriter::defineBits(9, full));      // still waiting at End
    const auto files = swf::extractImages(w.fws(), "a");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, QStringLiteral("a_图像9.JPG"));
    EXPECT_EQ(decode(files[0].data).size(), QSize(8, 8));
}

TEST(ExtractImages, LosslessFormatsBecomeBmpWithRightColours)
{
    // Format 3: three colours, rows padded to four bytes.
    QByteArray pal3 = QByteArray::fromHex("ff0000" "00ff00" "0000ff");
    // Three one-byte indices per row plus one pad byte to reach four.
    QByteArray rows3 = QByteArray::fromHex("00010200" "02010000");
    // Format 4 (15-bit, big-endian 0RRRRRGGGGGBBBBB), width 3 padded to 4.
    QByteArray rows4 = QByteArray::fromHex("7c00" "03e0" "001f" "0000" "7fff" "0000" "4210" "0000");
    // Format 5, lossless2: ARGB.
    QByteArray rows5 = QByteArray::fromHex("ffff0000" "8000ff00" "ff0000ff" "ffffffff" "ff000000" "ff808080");
    // Format 3, lossless2: a palette with alpha (RGBA), three rows.
    QByteArray palA = QByteArray::fromHex("10203040" "a0b0c0d0");
    QByteArray rowsA = QByteArray::fromHex("00000000" "01000000" "01010000");
    SwfWriter w;
    w.tag(20, SwfWriter::lossless(1, 3, 3, 2, pal3 + rows3, 3));
    w.tag(20, SwfWriter::lossless(2, 4, 3, 2, rows4));
    w.tag(36, SwfWriter::lossless(3, 5, 3, 2, rows5));
    w.tag(36, SwfWriter::lossless(4, 3, 2, 3, palA + rowsA, 2));
    const auto files = byName(swf::extractImages(w.fws(), "b"));
    ASSERT_EQ(files.size(), 4u);

    // Palette entries as B, G, R, A; rows bottom up.
    const QByteArray bmpA = files.at(QStringLiteral("b_图像4.BMP"));
    // 54 header bytes, then 2 palette entries of 4 bytes, then 3 rows of 2 indices padded to 4
    // bytes.
    ASSERT_EQ(bmpA.size(), 54 + 8 + 12);
    // 10 20 30 40 becomes 30 20 10 40: RGB is reversed and alpha stays last.
    EXPECT_EQ(bmpA.mid(54, 8), QByteArray::fromHex("30201040" "c0b0a0d0"));
    EXPECT_EQ(bmpA.mid(62), QByteArray::fromHex("01010000" "01000000" "00000000"));

    const QImage i1 = decode(files.at(QStringLiteral("b_图像1.BMP")));
    ASSERT_EQ(i1.size(), QSize(3, 2));
    EXPECT_EQ(i1.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(i1.pixel(2, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(i1.pixel(0, 1) & 0xFFFFFF, 0x0000FFu);
    // Byte 28 is the low byte of the BMP bits-per-pixel field.
    EXPECT_EQ(files.at(QStringLiteral("b_图像1.BMP"))[28], 8); // bits per pixel

    const QByteArray bmp4 = files.at(QStringLiteral("b_图像2.BMP"));
    EXPECT_EQ(bmp4[28], 16);
    const QImage i2 = decode(bmp4);
    ASSERT_EQ(i2.size(), QSize(3, 2));
    // Five-bit channels lose their low bits, hence the mask: 0x7c00 has red 31, which reads back
    // as 0xF8.
    EXPECT_EQ(i2.pixel(0, 0) & 0xF8F8F8, 0xF80000u);
    EXPECT_EQ(i2.pixel(1, 0) & 0xF8F8F8, 0x00F800u);
    EXPECT_EQ(i2.pixel(2, 0) & 0xF8F8F8, 0x0000F8u);
    EXPECT_EQ(i2.pixel(0, 1) & 0xF8F8F8, 0xF8F8F8u);

    const QByteArray bmp5 = files.at(QStringLiteral("b_图像3.BMP"));
    EXPECT_EQ(bmp5[28], 32);
    // 54 header bytes plus 3 * 2 pixels * 4 bytes, with no palette.
    EXPECT_EQ(bmp5.size(), 54 + 24);
    const QImage i3 = decode(bmp5);
    ASSERT_EQ(i3.size(), QSize(3, 2));
    EXPECT_EQ(i3.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(i3.pixel(2, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(i3.pixel(2, 1) & 0xFFFFFF, 0x808080u);
    // Bottom-up rows: the file's first pixel row is the picture's last.
    EXPECT_EQ(bmp5.mid(54, 4), QByteArray::fromHex("ffffffff"));
}

TEST(ExtractImages, DamagedTagsStayInsideTheirBodies)
{
    SwfWriter w;
    w.tag(21, SwfWriter::u16(1) + QByteArray("\xFF\xD8\xFF", 3));
    w.tag(35, SwfWriter::u16(2) + SwfWriter::u32(0xFFFFFFF0) + QByteArray(5, char(0xFF)));
    w.tag(20, SwfWriter::u16(3) + QByteArray("\x05\xFF\xFF\xFF\xFF", 5) + QByteArray(20, 'z'));
    w.tag(36, SwfWriter::lossless(4, 3, 65535, 65535, QByteArray(10, '\0'), 256));
    w.tag(6, SwfWriter::u16(5));
    const QByteArray fws = w.fws();
    // No crash, no huge allocation; lossless bitmaps whose data is short are skipped.
    const auto files = swf::extractImages(fws.left(fws.size() - 3), "c");
    for (const auto &f : files)
        EXPECT_TRUE(f.name.endsWith(".JPG"));
}

namespace {
struct Wav {
    int channels = 0, rate = 0, bits = 0;
    QByteArray data;
};
// Parses a RIFF WAVE file strictly; nothing when it is not one.
std::optional<Wav> parseWav(const QByteArray &f)
{
    // Only the canonical 44-byte header is accepted: the RIFF size at offset 4 must be the file
    // size minus 8, the format at 20 must be 1, and data must start at 36.
    if (f.size() < 44 || !f.startsWith("RIFF") || f.mid(8, 8) != "WAVEfmt ")
        return std::nullopt;
    // Reads n bytes at offset o as little-endian.
    auto le = [&](int o, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | uint8_t(f[o + i]);
        return v;
    };
    if (le(4, 4) + 8 != uint32_t(f.size()) || le(20, 2) != 1 || f.mid(36, 4) != "data")
        return std::nullopt;
    Wav w{int(le(22, 2)), int(le(24, 4)), int(le(34, 2)), f.mid(44, le(40, 4))};
    // The byte rate must equal rate * channels * bits / 8, and the data must be exactly as long as
    // declared.
    if (le(28, 4) != uint32_t(w.rate * w.channels * w.bits / 8) || w.data.size() != int(le(40, 4)))
        return std::nullopt;
    return w;
}
} // namespace

TEST(ExtractSounds, FilesThatPlay)
{
    // Format bytes: format << 4 | rate << 2 | 16-bit << 1 | stereo.
    const uint8_t pcm16Stereo44 = (3 << 4) | (3 << 2) | 2 | 1;
    const uint8_t pcm8Mono11 = (0 << 4) | (1 << 2);
    const uint8_t mp3 = (2 << 4) | (3 << 2) | 2 | 1;
    const uint8_t adpcm = (1 << 4) | (2 << 2) | 2;
    const uint8_t nelly = (6 << 4) | (2 << 2) | 2;
    orv::test::BitWriter adpcmData;
    // The first 2-bit field is 2, then a 16-bit initial sample of -500 and a 6-bit index. Nine
    // 4-bit codes follow, and the initial sample makes the tenth sample checked below.
    adpcmData.ub(2, 2).sb(16, -500).ub(6, 10);
    for (int i = 0; i < 9; ++i)
        adpcmData.ub(4, i);
    // One frame header, then 200 filler bytes. The event sound adds a 16-bit zero before these,
    // which the expected MP3 output does not contain.
    const QByteArray mp3Frames = QByteArray::fromHex("fffb9064") + QByteArray(200, 'm');

    SwfWriter w;
    w.tag(14, SwfWriter::defineSound(1, pcm16Stereo44, 2, QByteArray::fromHex("01000200fffffeff")));
    w.tag(14, SwfWriter::defineSound(2, mp3, 1152, SwfWriter::u16(0) + mp3Frames));
    w.tag(14, SwfWriter::defineSound(3, adpcm, 10, adpcmData.bytes()));
    w.tag(14, SwfWriter::defineSound(4, nelly, 10, "NELLY"));   // keeps the extension before it
    w.tag(18, SwfWriter::streamHead(mp3));
    // Each block carries two 16-bit fields before its frames. The expected stream output is
    // exactly the 100 + 104 frame bytes.
    w.tag(19, SwfWriter::u16(576) + SwfWriter::u16(0) + mp3Frames.left(100));
    w.tag(19, SwfWriter::u16(576) + SwfWriter::u16(0) + mp3Frames.mid(100), true);
    // A second stream head starts a new stream; its two PCM blocks are expected joined.
    w.tag(45, SwfWriter::streamHead(pcm8Mono11));
    w.tag(19, QByteArray::fromHex("80818283"));
    w.tag(19, QByteArray::fromHex("7f7e"));
    const auto files = byName(swf::extractSounds(w.fws(), "s"));
    ASSERT_EQ(files.size(), 6u);

    auto w1 = parseWav(files.at("s_SOUND1.WAV"));
    ASSERT_TRUE(w1);
    EXPECT_EQ(w1->channels, 2);
    EXPECT_EQ(w1->rate, 44100);
    EXPECT_EQ(w1->bits, 16);
    EXPECT_EQ(w1->data, QByteArray::fromHex("01000200fffffeff"));

    EXPECT_EQ(files.at("s_SOUND2.MP3"), mp3Frames);

    auto w3 = parseWav(files.at("s_SOUND3.WAV"));
    ASSERT_TRUE(w3);
    EXPECT_EQ(w3->rate, 22050);
    EXPECT_EQ(w3->bits, 16);
    EXPECT_EQ(w3->data.size(), 10 * 2);
    EXPECT_EQ(int16_t(uint8_t(w3->data[0]) | (uint8_t(w3->data[1]) << 8)), -500);

    EXPECT_EQ(files.at("s_SOUND4.WAV"), QByteArray(1, char(nelly)) + SwfWriter::u32(10) + "NELLY");

    EXPECT_EQ(files.at("s_StreamSound1.MP3"), mp3Frames);
    auto s2 = parseWav(files.at("s_StreamSound2.WAV"));
    ASSERT_TRUE(s2);
    EXPECT_EQ(s2->bits, 8);
    EXPECT_EQ(s2->rate, 11025);
    EXPECT_EQ(s2->data, QByteArray::fromHex("808182837f7e")); // PCM blocks kept whole
}

TEST(ExtractSounds, UnknownStreamFormatKeepsPreviousExtension)
{
    const uint8_t speex = (11 << 4) | (1 << 1);
    SwfWriter w;
    w.tag(18, SwfWriter::streamHead(speex));
    // Only ABCD is expected out: the four leading zero bytes of the block are not written.
    w.tag(19, QByteArray::fromHex("0000000041424344"));
    const auto files = swf::extractSounds(w.fws(), "x");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "x_StreamSound1.WAV");
    EXPECT_EQ(files[0].data, QByteArray("ABCD"));
}

TEST(Extract, BaseNameAndUnpack)
{
    // Directories are removed with either separator, and the name stops at the first dot.
    EXPECT_EQ(swf::resourceBaseName("/tmp/a.b.swf"), "a");
    EXPECT_EQ(swf::resourceBaseName("C:\\x\\动画.swf"), "动画");
    EXPECT_EQ(swf::resourceBaseName("noext"), "noext");

    SwfWriter w(6);
    w.showFrame();
    swf::Unpacked u = swf::unpackCompressed(w.cws());
    ASSERT_EQ(u.status, swf::UnpackStatus::Ok);
    EXPECT_EQ(u.data, w.fws());
    EXPECT_EQ(swf::unpackCompressed(w.fws()).status, swf::UnpackStatus::NotCompressed);
    // A version 4 compressed header counts as OldVersion. Twelve bytes keep the header but cut the
    // zlib data, which counts as Damaged.
    EXPECT_EQ(swf::unpackCompressed(SwfWriter(4).cws()).status, swf::UnpackStatus::OldVersion);
    EXPECT_EQ(swf::unpackCompressed(w.cws().left(12)).status, swf::UnpackStatus::Damaged);
}
