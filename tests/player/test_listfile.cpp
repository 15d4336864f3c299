/*
 * Checks two small text formats. A playlist file holds one entry per line, written with a wrapping
 * character at each end and a CRLF after it; on reading, the first and last characters of each
 * line are dropped. The colour file holds a quoted header and then one number per line.
 */
#include "player/core/colordat.h"
#include "player/core/listfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;

TEST(ListFile, RoundTripWithChinesePaths)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/我的列表.OVlist";
    const QStringList entries{QStringLiteral("C:\\动画\\猫.swf"), QStringLiteral("http://x/a\"b.swf"),
                              QString(), QStringLiteral("/home/u/\U0001F600.swf")};
    ASSERT_TRUE(ListFile::write(path, entries));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith(QByteArray("\"C:\\") + QByteArray::fromHex("b6afbbad") + "\\"));
    // A quote inside an entry is written as it is, and an empty entry becomes a pair of quotes.
    EXPECT_TRUE(bytes.contains("\"http://x/a\"b.swf\"\r\n\"\"\r\n"));
    EXPECT_EQ(ListFile::read(path), entries);
}

TEST(ListFile, LineRules)
{
    struct Case {
        QByteArray bytes;
        QStringList entries;
    } cases[] = {
        {"\"a\"\r\n\"b\"\r\n", {"a", "b"}},
        {"\"a\"\r\nx\r\n\r\n\"\"\r\n", {"a", ""}},   // short lines yield nothing, two characters an empty entry
        {"\"last\"", {"last"}},                         // no final line end
        {"[c:\\x.swf]\n'y'\r", {"c:\\x.swf", "y"}},   // first and last characters dropped whatever they are
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListFile::decode(c.bytes), c.entries) << c.bytes.toStdString();

    bool ok = true;
    // A missing file reads as an empty list and sets ok to false.
    EXPECT_TRUE(ListFile::read("/nonexistent/x.OVlist", &ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST(ColourFile, RoundTripAndPartialFile)
{
    QTemporaryDir tmp;
    ListColours c;
    c.gradient1 = 255;
    c.selectedText = 16711680;
    ASSERT_TRUE(c.save(tmp.path() + "/Color.dat"));
    ListColours back;
    ASSERT_TRUE(back.load(tmp.path() + "/Color.dat"));
    EXPECT_EQ(back, c);
    EXPECT_TRUE(c.encode().startsWith("\"listcolors\"\r\n255\r\n"));

    ListColours partial;
    const ListColours defaults;
    // Values are taken in line order. The unparsable second line and the absent fourth leave
    // gradient2 and selectedText at their defaults.
    partial.decode("\"listcolors\"\r\n1\r\nbad\r\n3\r\n");
    EXPECT_EQ(partial.gradient1, 1);
    EXPECT_EQ(partial.gradient2, defaults.gradient2);
    EXPECT_EQ(partial.selected, 3);
    EXPECT_EQ(partial.selectedText, defaults.selectedText);
}
