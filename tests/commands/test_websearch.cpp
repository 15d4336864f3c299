// Web search: the addresses of the six services with awkward terms, and
// the service the dialog remembers.
#include "commands/websearch.h"
#include "player/core/options.h"

#include <QLineEdit>
#include <QUrlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;

TEST(WebSearch, TermsArePercentEncodedAsUtf8)
{
    // Each term holds a character that has a meaning in a query, or a non-ASCII word. Its UTF-8
    // percent-encoding must appear unchanged wherever the service's address places it.
    const struct {
        const char *term, *encoded;
    } terms[] = {{"a&b", "a%26b"}, {"x#y", "x%23y"}, {"k=v", "k%3Dv"}, {"a b", "a%20b"}, {"动画", "%E5%8A%A8%E7%94%BB"}};
    for (const auto &t : terms) {
        const QString e = QLatin1String(t.encoded), term = QString::fromUtf8(t.term);
        EXPECT_EQ(WebSearch::address(1, term), "https://www.baidu.com/m?tn=baidump3&ct=134217728&rn=&word=" + e + "&lm=6");
        // Service 3 places the term twice: once in q, with a filetype filter, and once in btnG.
        EXPECT_EQ(WebSearch::address(3, term),
                  "https://www.google.com/search?hl=zh-CN&q=" + e + "+filetype%3Aswf&btnG=Google+" + e + "&lr=");
        EXPECT_EQ(WebSearch::address(6, term), "https://www.sogou.com/flashsou.php?page=1&word=" + e);
        // Service 2's address is checked only by parsing it strictly and decoding its p parameter
        // back to the original term.
        const QUrl url(WebSearch::address(2, term), QUrl::StrictMode);
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(QUrlQuery(url).queryItemValue("p", QUrl::FullyDecoded), term);
    }
    // A service number outside the known ones gives an empty address.
    EXPECT_TRUE(WebSearch::address(7, "x").isEmpty());
}

TEST(WebSearch, DialogRemembersTheFirstFourServices)
{
    QTemporaryDir dir;
    Options options(dir.filePath("SETS.OVDATE"));
    options.set(Sets::SearchService, "3");
    WebSearchDialog d(options);
    EXPECT_EQ(d.windowTitle(), "- 搜索网络资源 -");
    EXPECT_EQ(d.service(), 3);
    QStringList told;
    QList<QUrl> opened;
    d.tell = [&](const QString &t) { told << t; };
    d.open = [&](const QUrl &u) { opened << u; };
    // With an empty term, search refuses, returns false and tells the user through tell.
    EXPECT_FALSE(d.search());
    EXPECT_EQ(told, QStringList{"请输入要搜索的内容"});
    // Choosing service 2 stores "2" as text at once; service 5 is then chosen but not written.
    d.choose(2);
    EXPECT_EQ(records::read(options.file(), Sets::SearchService).text(), "2");
    d.choose(5); // 中搜 is not remembered
    EXPECT_EQ(records::read(options.file(), Sets::SearchService).text(), "2");
    d.termBox()->setText("猫&狗");
    ASSERT_TRUE(d.search());
    ASSERT_EQ(opened.size(), 1);
    // The & inside the term is encoded as %26, so it cannot split the query.
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded),
              "https://www.zhongsou.com/zsflash.cgi?word=%E7%8C%AB%26%E7%8B%97&webid=&lg=&sr=");
}
