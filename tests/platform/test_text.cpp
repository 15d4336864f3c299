#include "platform/text.h"

#include <gtest/gtest.h>

using namespace orv;

TEST(Text, GbkBytesAndRoundTrip)
{
    // GBK bytes for plain Chinese; a character outside GBK (an emoji) still
    // survives the round trip through GB18030's four-byte form.
    EXPECT_EQ(text::encode(u"中文").toHex(), QByteArray("d6d0cec4"));
    EXPECT_EQ(text::encode(u"abc"), QByteArray("abc"));
    for (const QString s : {QStringLiteral("C:\\动画\\猫.swf"), QStringLiteral("\U0001F600 ©é"), QString()})
        EXPECT_EQ(text::decode(text::encode(s)), s);
}

TEST(Text, DoubleByteCountAndCaption)
{
    struct Case {
        QString text;
        int count;
    } cases[] = {
        {QStringLiteral("movie.swf"), 0},
        {QStringLiteral("动画.swf"), 2},
        {QStringLiteral("a\U0001F600b"), 1}, // one character, four bytes
        {QString(), 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(text::doubleByteCount(c.text), c.count) << c.text.toStdString();
        EXPECT_EQ(text::dynamicCaption(c.text), c.text + QString(c.count, QLatin1Char(' ')));
    }
}
