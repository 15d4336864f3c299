/*
 * Tests for a file of fixed 128-byte records numbered from 1: record n always starts at byte (n -
 * 1) * 128. The tests cover how values are encoded and read back, how empty, missing and damaged
 * records read, and size limits that refuse a write and keep the old record. They also check that
 * a write touches only its own bytes, that a failing path is reported once until a success on it,
 * and the newest-first history list.
 */
#include "testfolder.h"
#include "player/core/records.h"
#include "platform/filewrite.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;
using orv::test::readFile;
using orv::test::writeFile;

TEST(RecordFile, EncodingsRoundTripAndBytes)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/SAVE.OVDATE";
    struct Case {
        int n;
        RecordValue value;
        RecordEncoding enc;
        // Only this prefix is compared; the rest of the 128-byte record is not checked.
        QByteArray bytes; // what the record starts with
    } cases[] = {
        {1, RecordValue::text(QStringLiteral("蓝色.skin")), RecordEncoding::Tagged, QByteArray::fromHex("0800") + QByteArray::fromHex("0900") + QByteArray::fromHex("c0b6c9ab") + ".skin"},
        {2, RecordValue::single(9000.5f), RecordEncoding::Tagged, QByteArray::fromHex("040000a20c46")},
        {4, RecordValue::int16(-2), RecordEncoding::Tagged, QByteArray::fromHex("0200feff")},
        {8, RecordValue::int32(123456), RecordEncoding::Tagged, QByteArray::fromHex("030040e20100")},
        {11, RecordValue::int16(1234), RecordEncoding::PlainInt, QByteArray::fromHex("d204")},
        {12, RecordValue::text(QStringLiteral("http://a/b.swf")), RecordEncoding::PlainText, QByteArray::fromHex("0e00") + "http://a/b.swf"},
        {13, RecordValue::text(QStringLiteral("\U0001F600")), RecordEncoding::Tagged, QByteArray::fromHex("080004009439fc36")},
    };
    for (const auto &c : cases)
        ASSERT_TRUE(records::write(file, c.n, c.value, c.enc)) << c.n;
    const QByteArray all = readFile(file);
    // The highest record written is 13, so the file holds 13 whole records; records 3, 5 to 7, 9
    // and 10 are gaps that still take space.
    EXPECT_EQ(all.size(), 13 * 128);
    for (const auto &c : cases) {
        // For n = 8 the comparison starts at byte 7 * 128 = 896.
        EXPECT_EQ(all.mid((c.n - 1) * 128, c.bytes.size()).toHex(), c.bytes.toHex()) << c.n;
        EXPECT_EQ(records::read(file, c.n, c.enc), c.value) << c.n;
    }
    // With no encoding argument, read still decodes record 13 to the same text.
    EXPECT_EQ(records::read(file, 13).text(), QStringLiteral("\U0001F600"));
}

TEST(RecordFile, EmptyMissingAndDamagedRecords)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/SETS.OVDATE";
    // A fresh, empty file and a missing file both read empty everywhere.
    EXPECT_TRUE(records::read(file, 1).isEmpty());
    // Opening for writing creates the file with zero length, so every record lies past its end.
    QFile(file).open(QIODevice::WriteOnly);
    for (int n = 1; n <= Sets::kCount; ++n) {
        const RecordValue v = records::read(file, n);
        EXPECT_TRUE(v.isEmpty());
        EXPECT_FALSE(v.isTicked());
        EXPECT_FALSE(v.selects(0)); // an empty choice matches none of its values
        // number() is an optional; comparing it with 0.0 passes only when it holds zero, unlike
        // the damaged case below, where it holds nothing.
        EXPECT_EQ(v.number(), 0.0);
        EXPECT_EQ(v.text(), QString());
    }
    // Writing record 62 on a 10-record file: 62 records, 11..61 read empty.
    for (int n = 1; n <= 10; ++n)
        records::write(file, n, RecordValue::int16(1));
    // The size check below relies on AllowDrop being record 62. The file grows straight from 10 to
    // 62 records.
    ASSERT_TRUE(records::write(file, Sets::AllowDrop, RecordValue::int16(1)));
    EXPECT_EQ(QFile(file).size(), 62 * 128);
    for (int n = 11; n <= 61; ++n)
        EXPECT_TRUE(records::read(file, n).isEmpty()) << n;
    EXPECT_TRUE(records::read(file, 62).isTicked());
    EXPECT_TRUE(records::read(file, 63).isEmpty());

    // An unknown tag matches nothing and is no number.
    QFile f(file);
    f.open(QIODevice::ReadWrite);
    // 128 * 4 = 512 is the first byte of record 5.
    f.seek(127 * 0 + 128 * 4);
    // The four bytes overwrite the start of record 5 with a tag that read does not recognise.
    f.write(QByteArray::fromHex("07000100"));
    f.close();
    const RecordValue damaged = records::read(file, 5);
    EXPECT_EQ(damaged.type(), RecordValue::Type::Damaged);
    EXPECT_FALSE(damaged.selects(1));
    EXPECT_FALSE(damaged.number().has_value());
}

TEST(RecordFile, ChoicesAcceptNumberOrText)
{
    // A choice matches by numeric value, whether it was stored as a 16-bit integer, a 32-bit
    // integer or text.
    for (const RecordValue &v : {RecordValue::int16(2), RecordValue::int32(2), RecordValue::text("2")}) {
        EXPECT_TRUE(v.selects(2));
        EXPECT_TRUE(v.selects(QStringLiteral("2")));
        EXPECT_FALSE(v.selects(1));
        EXPECT_FALSE(v.selects(3));
    }
    // Text that is not a number does not count as 0.
    EXPECT_FALSE(RecordValue::text("abc").selects(0));
    EXPECT_TRUE(RecordValue::text("1").isTicked());
    // A tick is not just any nonzero value: the number 2 does not tick.
    EXPECT_FALSE(RecordValue::int16(2).isTicked());
}

TEST(RecordFile, OversizedTextKeepsOldContent)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/SAVE.OVDATE";
    const QString old = QStringLiteral("D:\\动画\\old.swf");
    ASSERT_TRUE(records::write(file, Save::MoviePath, RecordValue::text(old)));
    // "C:\" is 3 characters, so adding 127 letters gives 130.
    const QString path130 = QStringLiteral("C:\\") + QString(127, QLatin1Char('a'));
    ASSERT_EQ(path130.size(), 130);
    // The write is refused as a whole, not cut short, and the record keeps its earlier path.
    EXPECT_FALSE(records::write(file, Save::MoviePath, RecordValue::text(path130)));
    EXPECT_EQ(records::read(file, Save::MoviePath).text(), old);

    // Limits: 124 bytes tagged, 126 bytes plain.
    EXPECT_TRUE(records::write(file, 1, RecordValue::text(QString(124, 'x'))));
    EXPECT_FALSE(records::write(file, 1, RecordValue::text(QString(125, 'x'))));
    EXPECT_TRUE(records::write(file, 2, RecordValue::text(QString(126, 'x')), RecordEncoding::PlainText));
    EXPECT_FALSE(records::write(file, 2, RecordValue::text(QString(127, 'x')), RecordEncoding::PlainText));
    // 62 Chinese characters take 124 bytes; 63 do not fit.
    EXPECT_TRUE(records::write(file, 3, RecordValue::text(QString(62, QChar(0x4E2D)))));
    EXPECT_FALSE(records::write(file, 3, RecordValue::text(QString(63, QChar(0x4E2D)))));
    // The refused 63-character write left the 62-character text in place.
    EXPECT_EQ(records::read(file, 3).text(), QString(62, QChar(0x4E2D)));
}

TEST(RecordFile, WriteLeavesRestOfRecordAlone)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/x.OVDATE";
    records::write(file, 1, RecordValue::text(QString(100, 'z')));
    records::write(file, 1, RecordValue::int16(7));
    const QByteArray all = readFile(file);
    // The int16 rewrite replaced only the first four bytes of record 1.
    EXPECT_EQ(all.mid(0, 4).toHex(), QByteArray("02000700"));
    // Bytes 4 to 13 are still letters left over from the 100-character text, so the tail of the
    // record is never cleared.
    EXPECT_EQ(all.mid(4, 10), QByteArray(10, 'z'));
}

TEST(RecordFile, FailedWritesAreReportedOncePerFile)
{
    QStringList reported;
    // The handler gathers each reported path so the test can count the reports.
    writes::setFailureHandler([&](const QString &path) { reported << path; });
    // A full disk: the device takes no bytes.
    EXPECT_FALSE(records::write("/dev/full", 3, RecordValue::int16(1)));
    // A second failure on the same path adds no second report.
    EXPECT_FALSE(records::write("/dev/full", 4, RecordValue::int16(1)));
    EXPECT_EQ(reported, QStringList{"/dev/full"});

    QTemporaryDir dir;
    const QString missing = dir.filePath("no/such/folder/SETS.OVDATE");
    EXPECT_FALSE(writeFileAtomically(missing, "x"));
    EXPECT_FALSE(records::write(missing, 1, RecordValue::int16(1)));
    // The atomic writer and the record writer both failed on the missing path, and it was reported
    // only once.
    EXPECT_EQ(reported, (QStringList{"/dev/full", missing}));

    // A success re-arms the message; a refused oversized text is no failure.
    const QString file = dir.filePath("SAVE.OVDATE");
    EXPECT_TRUE(records::write(file, 1, RecordValue::int16(1)));
    EXPECT_FALSE(records::write(file, 1, RecordValue::text(QString(200, 'x'))));
    // A refused oversized text adds no report.
    EXPECT_EQ(reported.size(), 2);
    // The earlier success on this path re-armed reporting, so this failure is reported.
    writes::failed(file);
    EXPECT_EQ(reported.size(), 3);
    EXPECT_EQ(records::read(file, 1), RecordValue::int16(1));
    // Clearing the handler keeps later tests from writing into this test's local list.
    writes::setFailureHandler({});
}

TEST(History, NewestFirstAndRepeatOfNewestIgnored)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/HISTORY.OVDATE";
    for (const char *p : {"a.swf", "b.swf", "b.swf", "c.swf", "动画.swf"})
        History::add(file, QString::fromUtf8(p), 3);
    // The repeated "b.swf" was added once, the maximum of 3 dropped "a.swf", and asking for 4
    // entries pads the list with an empty string.
    EXPECT_EQ(History::entries(file, 4), (QStringList{"动画.swf", "c.swf", "b.swf", ""}));

    // A maximum of 0 or one that is not a number still replaces the newest.
    History::add(file, "x.swf", 0);
    EXPECT_EQ(History::entries(file, 3), (QStringList{"x.swf", "c.swf", "b.swf"}));
    History::add(file, "y.swf", std::nullopt);
    EXPECT_EQ(History::entries(file, 3), (QStringList{"y.swf", "c.swf", "b.swf"}));
}
