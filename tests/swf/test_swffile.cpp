/*
 * Checks the SWF loading layer against movies that SwfWriter builds in memory. uncompress turns an
 * FWS or CWS file into FWS bytes, a completeness flag and an error kind. parseHeader reads the
 * version, frame rectangle, rate, frame count and length from those bytes, and gives the tag
 * offset that TagWalker starts from. The last test feeds a hand-packed bit stream to the ADPCM
 * decoder and checks the first samples against worked step arithmetic.
 */
#include "swf/inflate.h"
#include "swf/sound.h"
#include "swf/swffile.h"
#include "swfwriter.h"

#include <gtest/gtest.h>

using namespace orv;
using orv::test::SwfWriter;

// The plain and the compressed form of the same movie must both come out as identical FWS bytes,
// so every header check below runs twice against one set of expected values.
TEST(SwfFile, HeaderOfUncompressedAndCompressed)
{
    SwfWriter w(6, 550, 400, 24.5, 7);
    w.showFrame();
    for (const QByteArray &file : {w.fws(), w.cws()}) {
        const swf::Uncompressed u = swf::uncompress(file);
        ASSERT_EQ(u.error, swf::LoadError::None);
        EXPECT_TRUE(u.data.startsWith("FWS"));
        EXPECT_EQ(u.data, w.fws());
        const auto h = swf::parseHeader(u.data);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->version, 6);
        // The writer takes pixels while the header stores twips: 550 * 20 = 11000 and 400 * 20 =
        // 8000.
        EXPECT_EQ(h->frame.width(), 11000);
        EXPECT_EQ(h->frame.height(), 8000);
        EXPECT_DOUBLE_EQ(h->frameRate, 24.5);
        EXPECT_EQ(h->frameCount, 7);
        // fileLength is the uncompressed size, so it matches fws() even when the input was CWS.
        EXPECT_EQ(h->fileLength, uint32_t(w.fws().size()));
    }
}

TEST(SwfFile, AbsurdLengthAndDamagedStreams)
{
    SwfWriter w;
    w.showFrame().showFrame();
    QByteArray cws = w.cws();
    // A header claiming 4 GiB: we inflate what is there and no more.
    cws[4] = cws[5] = cws[6] = cws[7] = char(0xFF);
    swf::Uncompressed u = swf::uncompress(cws);
    // Output stops at the real inflated size, not the claimed length. The shortfall is reported as
    // Truncated rather than Damaged.
    EXPECT_EQ(u.data.size(), w.fws().size());
    EXPECT_FALSE(u.complete);
    EXPECT_EQ(u.error, swf::LoadError::Truncated);

    // Cut in half, and garbage in the stream.
    const QByteArray cut = w.cws().left(w.cws().size() / 2);
    // Half a deflate stream yields an incomplete result; the error kind isn't checked here.
    EXPECT_FALSE(swf::uncompress(cut).complete);
    QByteArray garbage = w.cws();
    // Overwriting from byte 10 onward spares the 8-byte SWF header and the two-byte zlib header,
    // so only the deflate data is broken and uncompress must call it Damaged.
    for (int i = 10; i < garbage.size(); ++i)
        garbage[i] = char(0xA5);
    EXPECT_EQ(swf::uncompress(garbage).error, swf::LoadError::Damaged);
    EXPECT_EQ(swf::uncompress("GIF89a...").error, swf::LoadError::NotSwf);
    // Four bytes hold only the signature and version with no length or rectangle, so parseHeader
    // gives an empty result.
    EXPECT_FALSE(swf::parseHeader("FWS\x08"));
}

TEST(SwfFile, TagWalkShortLongAndTruncated)
{
    SwfWriter w;
    // Code 12 is forced into the long form although 10 bytes would fit a short header, so the
    // walker must read the form from the bytes. The 100-byte tag exceeds the short form's 62-byte
    // limit and is long anyway.
    w.tag(9, "abc").tag(12, QByteArray(10, 'x'), true).tag(2, QByteArray(100, 'y'));
    const QByteArray fws = w.fws();
    const auto h = swf::parseHeader(fws);
    swf::TagWalker walker(fws, h->tagOffset);
    struct Expect {
        int code, length, header;
    } expected[] = {{9, 3, 2}, {12, 10, 6}, {2, 100, 6}, {0, 0, 2}};
    for (const auto &e : expected) {
        auto t = walker.next();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->code, e.code);
        EXPECT_EQ(int(t->length), e.length);
        EXPECT_EQ(t->headerSize, e.header);
        EXPECT_FALSE(t->truncated());
    }
    // After the End tag the walker yields nothing more.
    EXPECT_FALSE(walker.next());

    // A tag claiming more than the file holds is clipped and ends the walk.
    const QByteArray cut = fws.left(fws.size() - 50);
    swf::TagWalker w2(cut, h->tagOffset);
    int n = 0;
    bool sawTruncated = false;
    while (auto t = w2.next()) {
        ++n;
        sawTruncated = sawTruncated || t->truncated();
        // Even a clipped body points only inside the buffer.
        EXPECT_LE(t->body.data() + t->body.size(), cut.data() + cut.size());
    }
    EXPECT_TRUE(sawTruncated);
    EXPECT_EQ(n, 3);
}

TEST(SwfSound, AdpcmDecodesKnownSignal)
{
    // A 4-bit mono packet: initial sample 1000, index 0, then codes.
    orv::test::BitWriter b;
    // The 2-bit size field stores bits minus two, so 2 selects the 4-bit codes below.
    b.ub(2, 2);          // 4 bits per sample
    // First sample 1000 as a signed 16-bit value, then the 6-bit step index 0.
    b.sb(16, 1000).ub(6, 0);
    for (uint32_t code : {7u, 7u, 15u, 0u})
        b.ub(4, code);
    const auto pcm = swf::sound::decodeAdpcm(b.bytes(), 1);
    ASSERT_GE(pcm.size(), 5u);
    EXPECT_EQ(pcm[0], 1000);
    // step 7: code 7 adds 7>>3 + 7 + 3 + 1 = 11; index goes to 8 (step 16)
    EXPECT_EQ(pcm[1], 1011);
    // At step 16 code 7 adds 2 + 16 + 8 + 4 = 30, giving 1041.
    EXPECT_EQ(pcm[2], 1011 + (16 >> 3) + 16 + 8 + 4);
    // Code 15 has the sign bit set, so the sample moves down.
    EXPECT_LT(pcm[3], pcm[2]);
    // Garbage never crashes and stops at the data's end.
    EXPECT_LE(swf::sound::decodeAdpcm(QByteArray(3, char(0xFF)), 2).size(), 2u);
}
