/*
 * Tests the JPEG writer through SaveJpeg for images and EncodeJpeg for raw DIB pixels, with one
 * settings word carrying quality, sampling bits and greyscale. Output is decoded by Qt to check
 * size, format and error, and split by parseJpeg into marker segments to check the quantisation,
 * frame, Huffman and scan headers and byte stuffing. Byte-for-byte comparisons tie 24- and 32-bit
 * input, vector and plain kernels, and memory and file output together, and hashes pin three
 * files. A last case covers the nested timer and its elapsed-time text.
 */
#include "fixtures.h"

#include "imaging/dibsection.h"
#include "imaging/jpeg.h"
#include "imaging/jpegkernels.h"
#include "imaging/savejpeg.h"
#include "imaging/timing.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::test;

namespace {

// Empty on refusal, which tests assert against or see as a mismatch.
QByteArray encode(const QImage &image, quint32 word)
{
    MemorySink sink;
    if (!mSaveJPEG::SaveJpeg(image, sink, word))
        return {};
    return sink.toByteArray();
}

QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    return reader.read();
}

// Payload of one marker's segment, empty when parseJpeg found none.
QByteArray segment(const JpegParts &parts, int marker)
{
    const auto it = parts.segments.find(marker);
    return it == parts.segments.end() ? QByteArray() : it->second;
}

// Largest channel difference between two pictures, averaged over pixels.
double meanError(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Assumes b is at least as large as a; each pixel adds its worst channel, so an error
            // in one channel is not diluted by the others.
            sum += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return sum / (a.width() * a.height());
}

// Switches the process-wide kernel choice for a scope and restores vector kernels (false) on
// destruction, also when an assertion leaves the scope early.
class KernelChoice {
public:
    explicit KernelChoice(bool plain) { jpegkernels::usePlainKernels(plain); }
    ~KernelChoice() { jpegkernels::usePlainKernels(false); }
};

} // namespace

TEST(JpegWriter, SmallAndOddPicturesDecodeForEverySetting)
{
    // 818 is 0x300 | 50; the rest cover qualities 90, 75, 100, 0, 60 and 50 with each sampling bit
    // and with greyscale words.
    const quint32 words[] = {818, 90, 0x100 | 75, 0x200 | 75, 100, 0, 0x400 | 60, 0x700 | 50};
    // Sizes straddle the 8- and 16-pixel block edges, plus 1×1 and a strip 3 rows high.
    const QSize sizes[] = {{1, 1}, {7, 5}, {17, 9}, {33, 31}, {16, 16}, {40, 3}};
    for (const QSize size : sizes) {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, x < (size.width() + 1) / 2 ? qRgb(200, 40, 90) : qRgb(30, 160, 210));
        for (const quint32 word : words) {
            SCOPED_TRACE(QStringLiteral("%1x%2 word %3").arg(size.width()).arg(size.height()).arg(word).toStdString());
            const QByteArray bytes = encode(image, word);
            ASSERT_FALSE(bytes.isEmpty());
            const QImage decoded = decode(bytes);
            ASSERT_EQ(decoded.size(), size);
            // Greyscale words must decode as 8-bit grey and all others as colour.
            ASSERT_EQ(decoded.format() == QImage::Format_Grayscale8, (word & mJPEG::kGreyscale) != 0);
            // Blocks are filled up with mid-grey, not with the edge, so small
            // pictures are pulled towards grey; tiny ones and the coarsest
            // quality are only checked for decoding.
            const int q = mJPEG::quality(word);
            if (q < 50 || (size.width() * size.height() < 8 && q < 100))
                continue;
            QImage expected = image;
            // Greyscale output is compared with the luma of the source, not with its colours.
            if (word & mJPEG::kGreyscale)
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x) {
                        const QRgb p = image.pixel(x, y);
                        const int grey = qRound(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p));
                        expected.setPixel(x, y, qRgb(grey, grey, grey));
                    }
            // Subsampled chroma blurs the colour edge in the middle, so those words get the looser
            // bound.
            const bool halved = (word & 0x300) && !(word & mJPEG::kGreyscale);
            EXPECT_LT(meanError(decoded.convertToFormat(QImage::Format_RGB32), expected),
                      halved ? 45.0 : 25.0);
        }
    }
}

TEST(JpegWriter, QualityNinetyKeepsAPhotoAbove35dB)
{
    const QImage photo = photoLike(320, 240);
    // Covers full-resolution chroma and 0x300 subsampling at the same quality.
    for (const quint32 word : {90u, 0x300u | 90u}) {
        const QImage decoded = decode(encode(photo, word));
        ASSERT_EQ(decoded.size(), photo.size());
        EXPECT_GT(psnr(photo, decoded), 35.0) << "word " << word;
    }
}

TEST(JpegWriter, QuantisationTablesFollowQuality)
{
    const QImage image = photoLike(16, 16);
    const uint8_t baseLuma[64] = {10, 6,  7,  8,  7,  6,  10, 8,  8,  8,  11, 10, 10, 11, 15, 25,
                                  16, 15, 13, 13, 15, 30, 21, 23, 18, 25, 36, 31, 38, 37, 35, 31,
                                  35, 34, 40, 45, 57, 48, 40, 42, 54, 43, 34, 35, 50, 68, 50, 54,
                                  59, 61, 64, 65, 64, 38, 48, 70, 75, 70, 62, 75, 57, 63, 64, 61};
    const uint8_t chromaHead[15] = {15, 16, 16, 22, 19, 22, 44, 24, 24, 44, 92, 61, 52, 61, 92};

    // Quality 0 writes the base tables unchanged: one DQT segment of 130 bytes, table 0 at byte 0
    // and table 1 at byte 65, 64 values each.
    const QByteArray q0 = segment(parseJpeg(encode(image, 0)), 0xDB);
    ASSERT_EQ(q0.size(), 130);
    EXPECT_EQ(q0[0], 0);
    EXPECT_EQ(q0[65], 1);
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(uint8_t(q0[1 + k]), baseLuma[k]) << k;
        EXPECT_EQ(uint8_t(q0[66 + k]), k < 15 ? chromaHead[k] : 92) << k;
    }

    // Quality 100 turns every entry into 1.
    const QByteArray q100 = segment(parseJpeg(encode(image, 100)), 0xDB);
    ASSERT_EQ(q100.size(), 130);
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(q100[1 + k], 1);
        EXPECT_EQ(q100[66 + k], 1);
    }

    // Quality 50: ((v - 1) * 50 + 50) div 100 + 1.
    const QByteArray q50 = segment(parseJpeg(encode(image, 50)), 0xDB);
    ASSERT_EQ(q50.size(), 130);
    EXPECT_EQ(q50[1 + 0], 6);   // 10: (9 * 50 + 50) div 100 + 1
    // 6 and 7 both give 4; 75 gives 3750 div 100 + 1 = 38 and 92 gives 4600 div 100 + 1 = 47.
    EXPECT_EQ(q50[1 + 1], 4);   // 6
    EXPECT_EQ(q50[1 + 2], 4);   // 7
    EXPECT_EQ(q50[1 + 56], 38); // 75
    EXPECT_EQ(q50[66 + 0], 8);  // 15
    EXPECT_EQ(q50[66 + 63], 47); // 92
}

TEST(JpegWriter, FrameHeaderSamplingFollowsTheWord)
{
    struct Case {
        quint32 word;
        int components;
        uint8_t ySampling;
        const char *label;
    };
    // Y sampling is 0x22 for 0x300, 0x21 for 0x100, 0x12 for 0x200 and 0x11 without them; words
    // with 0x400 give one component whatever the other bits say.
    const Case cases[] = {{818, 3, 0x22, "YUV 411"},      {50, 3, 0x11, "YUV 111"},
                          {0x100 | 50, 3, 0x21, "YUV 422"}, {0x200 | 50, 3, 0x12, "YUV 422"},
                          {0x400 | 50, 1, 0x11, nullptr},   {0x700 | 50, 1, 0x11, nullptr}};
    const QImage image = photoLike(24, 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        const QByteArray sof = segment(parseJpeg(encode(image, c.word)), 0xC0);
        // SOF0 payload: precision, height, width, component count, then id, sampling and table for
        // each component.
        ASSERT_EQ(sof.size(), 6 + 3 * c.components);
        EXPECT_EQ(sof[0], 8);
        EXPECT_EQ((uint8_t(sof[1]) << 8) | uint8_t(sof[2]), 20);
        EXPECT_EQ((uint8_t(sof[3]) << 8) | uint8_t(sof[4]), 24);
        EXPECT_EQ(sof[5], c.components);
        for (int i = 0; i < c.components; ++i) {
            EXPECT_EQ(sof[6 + 3 * i], i + 1);
            EXPECT_EQ(uint8_t(sof[7 + 3 * i]), i == 0 ? c.ySampling : 0x11);
            // Y uses quantisation table 0, both chroma components table 1.
            EXPECT_EQ(sof[8 + 3 * i], i == 0 ? 0 : 1);
        }
        // Labels are checked for colour words only.
        if (c.label)
            EXPECT_EQ(mJPEG::samplingLabel(c.word), QLatin1String(c.label));
    }
}

TEST(JpegWriter, GreyscaleHasOneComponentButAllFourHuffmanTables)
{
    const QByteArray file = encode(photoLike(30, 20), 0x400 | 70);
    const JpegParts parts = parseJpeg(file);
    ASSERT_TRUE(parts.valid);
    const QByteArray app0 = segment(parts, 0xE0);
    EXPECT_EQ(app0, QByteArray::fromHex("4a46494600010100000100010000"));
    // One quantisation table of 1 + 64 bytes.
    EXPECT_EQ(segment(parts, 0xDB).size(), 65);
    const QByteArray dht = segment(parts, 0xC4);
    // Each DC table is 1 class/id byte + 16 counts + 12 symbols = 29 bytes and each AC table 1 +
    // 16 + 162 = 179, so four tables make 2 × 29 + 2 × 179 = 416; the bytes checked are the four
    // class/id bytes.
    ASSERT_EQ(dht.size(), 416);
    EXPECT_EQ(dht[0], 0x00);
    EXPECT_EQ(dht[29], 0x10);
    EXPECT_EQ(dht[29 + 179], 0x01);
    EXPECT_EQ(dht[29 + 179 + 29], 0x11);
    EXPECT_EQ(segment(parts, 0xDA), QByteArray::fromHex("010100003f00"));
    const QImage decoded = decode(file);
    EXPECT_TRUE(decoded.isGrayscale());
}

TEST(JpegWriter, EveryFFInTheScanIsFollowedByZero)
{
    // Noise at full quality gives long codes and plenty of FF bytes.
    const JpegParts parts = parseJpeg(encode(noise(64, 48, 7), 100));
    ASSERT_TRUE(parts.valid);
    int ffCount = 0;
    // In entropy-coded data a 0xFF byte must be followed by 0x00 so decoders do not take it for a
    // marker; i skips the stuffed zero so it is not examined again.
    for (qsizetype i = 0; i < parts.scan.size(); ++i) {
        if (uint8_t(parts.scan[i]) != 0xFF)
            continue;
        ++ffCount;
        ASSERT_LT(i + 1, parts.scan.size());
        EXPECT_EQ(parts.scan[i + 1], 0) << "at " << i;
        ++i;
    }
    // Makes sure FF bytes really occurred, else the loop checked nothing.
    EXPECT_GT(ffCount, 0);
}

TEST(JpegWriter, ThirtyTwoBitDibGivesTheSameFile)
{
    const QImage image = photoLike(37, 29);
    const cDIBSection dib(image);
    DibHeader header = dib.header();
    header.bitCount = 32;
    // A 32-bit copy of the 24-bit DIB: colour bytes at 4 * x, the fourth byte left zero, rows
    // padded by dibStride.
    std::vector<uchar> pixels(size_t(dibStride(header.width, 32) * header.height));
    for (int y = 0; y < header.height; ++y)
        for (int x = 0; x < header.width; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[size_t(y * dibStride(header.width, 32) + 4 * x + c)] =
                    dib.bits()[y * dib.bytesPerLine() + 3 * x + c];
    for (const quint32 word : {818u, 80u, 0x400u | 50u}) {
        MemorySink a, b;
        ASSERT_TRUE(mJPEG::EncodeJpeg(dib.header(), dib.bits(), a, word));
        ASSERT_TRUE(mJPEG::EncodeJpeg(header, pixels.data(), b, word));
        // The encoder must ignore the extra byte and the different stride.
        EXPECT_EQ(a.bytes(), b.bytes()) << word;
    }
}

TEST(JpegWriter, VectorAndPlainKernelsWriteTheSameBytes)
{
    if (!jpegkernels::avx2Kernels())
        GTEST_SKIP() << "processor has no AVX2";
    const QImage images[] = {photoLike(101, 67), noise(45, 33, 3), photoLike(1, 1)};
    for (const QImage &image : images)
        for (const quint32 word : {818u, 90u, 0x100u | 30u, 0x200u | 100u, 0x400u | 50u, 0u}) {
            QByteArray plain;
            {
                KernelChoice choice(true);
                // The plain run sits in its own scope so vector kernels are back before the second
                // encode.
                plain = encode(image, word);
            }
            EXPECT_EQ(encode(image, word), plain) << image.width() << " word " << word;
        }
}

TEST(JpegWriter, OutputBytesArePinned)
{
    // Any change here changes files users already have; speed work must keep these.
    const QImage photo = photoLike(123, 77);
    EXPECT_EQ(sha1(encode(photo, 818)), QStringLiteral("4e0b681ec54c42a5ab6139b444179b52ebb8313a"));
    EXPECT_EQ(sha1(encode(photo, 90)), QStringLiteral("52f24263659b98a8c3c9fede00adf28afcebec1a"));
    EXPECT_EQ(sha1(encode(photo, 0x400 | 40)), QStringLiteral("4f4c8a01b6932bcdc79c406cfcb450556f147e3b"));
}

TEST(JpegWriter, FailuresReturnFalse)
{
    const QImage image = photoLike(8, 8);
    const cDIBSection dib(image);
    MemorySink sink;
    EXPECT_FALSE(mSaveJPEG::SaveJpeg(QImage(), sink, 818));
    // SaveJpeg refuses quality 101 and the 0x800 bit.
    EXPECT_FALSE(mSaveJPEG::SaveJpeg(image, sink, 101));
    EXPECT_FALSE(mSaveJPEG::SaveJpeg(image, sink, 0x800 | 50));
    EXPECT_FALSE(mSaveJPEG::SaveJpeg(image, QString(), 818));

    struct Case {
        const char *what;
        DibHeader header;
    };
    DibHeader ok = dib.header();
    // Each case changes one field of a valid header.
    Case cases[] = {{"8 bits", ok}, {"16 bits", ok}, {"two planes", ok}, {"compressed", ok},
                    {"too wide", ok}, {"too high", ok}, {"empty", ok}};
    cases[0].header.bitCount = 8;
    cases[1].header.bitCount = 16;
    cases[2].header.planes = 2;
    cases[3].header.compression = 1;
    cases[4].header.width = 65536;
    cases[5].header.height = 65536;
    cases[6].header.width = 0;
    for (const Case &c : cases)
        EXPECT_FALSE(mJPEG::EncodeJpeg(c.header, dib.bits(), sink, 818)) << c.what;
    // None of the refusals wrote anything.
    EXPECT_TRUE(sink.bytes().empty());

    // A quality above 100 only fails at the picture entry; the encoder caps it.
    MemorySink capped, hundred;
    EXPECT_TRUE(mJPEG::EncodeJpeg(ok, dib.bits(), capped, 200));
    EXPECT_TRUE(mJPEG::EncodeJpeg(ok, dib.bits(), hundred, 100));
    EXPECT_EQ(capped.bytes(), hundred.bytes());

    QTemporaryDir dir;
    EXPECT_FALSE(mSaveJPEG::SaveJpeg(image, dir.filePath(QStringLiteral("missing/x.jpg")), 818));
    EXPECT_FALSE(mJPEG::EncodeJpeg(ok, dib.bits(), QString(), 818));
}

TEST(JpegWriter, FileOutputMatchesMemoryAndReplacesOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.jpg"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
    }
    const QImage image = photoLike(50, 40);
    ASSERT_TRUE(mSaveJPEG::SaveJpeg(image, path, 818));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Exact equality shows the 100000-byte old file was truncated, not written over in place.
    EXPECT_EQ(written.readAll(), encode(image, 818));
}

TEST(JpegTiming, OnlyTheOutermostMeasurementCounts)
{
    // Starts nest: only the stop that matches the first start reports a time.
    mBase::Timing timing;
    double ms = -1;
    EXPECT_FALSE(timing.stop(&ms)); // nothing started
    timing.start();
    timing.start();
    // The inner stop returns false and leaves ms untouched.
    EXPECT_FALSE(timing.stop(&ms));
    EXPECT_EQ(ms, -1);
    EXPECT_TRUE(timing.running());
    EXPECT_TRUE(timing.stop(&ms));
    EXPECT_GE(ms, 0.0);
    EXPECT_FALSE(timing.running());

    // The text keeps at most six significant digits and drops trailing zeros: 12.34567 becomes
    // 12.3457, while 8.5 and 3 stay as they are.
    EXPECT_EQ(mBase::elapsedText(12.34567), QStringLiteral("处理时间：12.3457ms"));
    EXPECT_EQ(mBase::elapsedText(8.5), QStringLiteral("处理时间：8.5ms"));
    EXPECT_EQ(mBase::elapsedText(3), QStringLiteral("处理时间：3ms"));
}
