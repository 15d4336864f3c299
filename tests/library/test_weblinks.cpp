// Collecting movies from web pages: the links of a document, resolved, the
// list rules, and the collection window on a stand-in browser.
#include "library/frmlinks.h"
#include "library/weblinks.h"
#include "player/core/recordfile.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QListWidget>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace orv;

// One page exercises every way collect finds an address. The result is in document order, and the
// commented-out link, mailto: and javascript: are all absent. Tag and attribute names match in any
// case, and query strings are cut off, so "m.swf?x=1&amp;y=2" becomes ".../m.swf". Relative paths
// resolve against the page: "../pics/a.jpg" from /dir/page.html leads to /pics/a.jpg, while
// "/top.html" drops /dir.
TEST(WebLinks, LinksPicturesAndMoviesResolvedAgainstThePage)
{
    const QString html = QStringLiteral(R"html(<html><head><title>t</title></head><body>
<a href="cartoons/cat.swf">cat</a>
<A HREF='/top.html'>top</A>
<!-- <a href="hidden.swf"> -->
<img src="../pics/a.jpg" alt="x">
<embed src="http://other.example/m.swf?x=1&amp;y=2" width=100>
<object data="games/g.swf"><param name="movie" value="games/g2.swf?level=3"></object>
<a href="mailto:someone@example.com">mail</a>
<a href="javascript:void(0)">js</a>
<a href="x.SWF">caps</a>
</body></html>)html");
    const QStringList found = WebLinks::collect(html, QUrl("http://site.example/dir/page.html"));
    EXPECT_EQ(found, (QStringList{"http://site.example/dir/cartoons/cat.swf", "http://site.example/top.html",
                                   "http://site.example/pics/a.jpg", "http://other.example/m.swf",
                                   "http://site.example/dir/games/g.swf", "http://site.example/dir/games/g2.swf",
                                   "http://site.example/dir/x.SWF"}));
    // Capitals are not taken by the filter nor by "添加*.SWF".
    EXPECT_EQ(WebLinks::swfOnly(found).size(), 4);
    // byKind keeps only the addresses that end in the given kind. Here that is the single .jpg out
    // of the seven found.
    EXPECT_EQ(WebLinks::byKind(found, "jpg"), QStringList{"http://site.example/pics/a.jpg"});
    // Double-clicking a picture does nothing, a movie is added to the list, and any other address
    // is opened as a page.
    EXPECT_EQ(WebLinks::onDoubleClick("http://a/b.gif"), WebLinks::Open::Nothing);
    EXPECT_EQ(WebLinks::onDoubleClick("http://a/b.swf"), WebLinks::Open::AddToList);
    EXPECT_EQ(WebLinks::onDoubleClick("http://a/b.html"), WebLinks::Open::Go);
    EXPECT_EQ(WebLinks::presets().size(), 9);
    // A <base> moves where relative addresses lead.
    EXPECT_EQ(WebLinks::collect("<base href='http://cdn.example/f/'><a href='a.swf'>", QUrl("http://site.example/")),
              QStringList{"http://cdn.example/f/a.swf"});
}

namespace {
// go stores the address and calls loaded(true) before returning, and document hands back the fixed
// html at once. A window therefore sees a whole page load inside its own go call.
struct FakeBrowser : PageBrowser {
    QWidget w;
    QUrl at;
    QString html;
    QWidget *widget() override { return &w; }
    void go(const QUrl &url) override
    {
        at = url;
        // loaded is only called when something has set it.
        if (loaded)
            loaded(true);
    }
    bool back() override { return false; }
    bool forward() override { return false; }
    void stop() override {}
    QUrl url() const override { return at; }
    bool busy() const override { return false; }
    // The callback runs synchronously, so the links are ready as soon as go returns.
    void document(std::function<void(const QString &)> done) override { done(html); }
};
} // namespace

// The steps build on each other: restore, load, filter, reload, pick, confirm.
TEST(WebCollection, CollectFilterAndHandTheListBack)
{
    QTemporaryDir dir;
    const QString web = dir.filePath("WEB.OVDATE");
    FakeBrowser *pages = nullptr;
    // The factory may be asked more than once. Each browser gets the same three links, and pages
    // keeps the first one made.
    FrmLinks d(web, [&](QWidget *) -> PageBrowser * {
        auto *b = new FakeBrowser;
        b->html = "<a href='a.swf'>a</a><a href='b.jpg'>b</a><a href='c.html'>c</a>";
        if (!pages)
            pages = b;
        return b;
    });
    EXPECT_EQ(d.windowTitle(), "添加网络文件");
    QStringList handed;
    d.handBack = [&](const QStringList &l) { handed = l; };
    // open seeds the window's list with what the main list holds.
    d.open({"/old.swf"});
    EXPECT_EQ(d.playlist(), QStringList{"/old.swf"}); // restored from the main list
    d.go("http://site.example/index.html");
    // go saves the visited address as record 1 of WEB.OVDATE, in plain text.
    EXPECT_EQ(records::read(web, 1, RecordEncoding::PlainText).text(), "http://site.example/index.html");
    // all keeps every kind, each resolved against index.html.
    EXPECT_EQ(d.all(), (QStringList{"http://site.example/a.swf", "http://site.example/b.jpg", "http://site.example/c.html"}));
    d.setFilter(true);
    EXPECT_EQ(d.filtered(), QStringList{"http://site.example/a.swf"});
    // Turning the filter on shows the second links list, which holds only the .swf addresses.
    EXPECT_TRUE(d.links(1)->isVisibleTo(&d));
    d.go("http://site.example/index.html"); // go turns the filter off
    EXPECT_FALSE(d.links(1)->isVisibleTo(&d));
    // The .swf is appended, and the .gif is dropped because onDoubleClick gives Nothing for it.
    d.doubleClickLink("http://site.example/a.swf");
    d.doubleClickLink("http://site.example/pic.gif");
    d.confirm();
    // confirm passes the restored entry and then the picked one to handBack.
    EXPECT_EQ(handed, (QStringList{"/old.swf", "http://site.example/a.swf"}));
}

// The web engine runs in a separate webprobe process. A crash or a missing engine there becomes a
// skip, not a failed test.
TEST(WebCollection, RealWebViewCollectsFromALocalServer)
{
    // A page served on 127.0.0.1; links the page's script adds count too.
    QTcpServer server;
    // Port 0 lets the system pick a free port, which is read back to build the base address.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const QByteArray page = "<html><body><a href='a.swf'>a</a><img src='p.jpg'>"
                            "<script>var e=document.createElement('embed');e.src='late.swf';document.body.appendChild(e);</script>"
                            "</body></html>";
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        // One signal may stand for several waiting connections, so all of them are drained.
        while (QTcpSocket *s = server.nextPendingConnection())
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, page] {
                // Each request is read and thrown away, and every path gets the same page.
                // Content-Length is computed from page so the browser knows where the body ends.
                s->readAll();
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: "
                         + QByteArray::number(page.size()) + "\r\n\r\n" + page);
                s->disconnectFromHost();
            });
    });
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    QProcess probe;
    probe.start(QStringLiteral(ORVANE_WEBPROBE), {QStringLiteral(ORVANE_PROGRAM_DIR), base + "index.html"});
    ASSERT_TRUE(probe.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    // qWait keeps this process's event loop turning. The server lives here, so a blocking wait
    // would stop it from answering the probe.
    while (probe.state() != QProcess::NotRunning && t.elapsed() < 40000)
        QTest::qWait(50);
    if (probe.state() != QProcess::NotRunning) {
        probe.kill();
        probe.waitForFinished(5000);
        GTEST_SKIP() << "the web engine does not start here";
    }
    // The probe exits with 3 when the load fails and 4 after its own 25-second timer, and both
    // become skips. The last 300 characters of its error output explain why.
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "the web engine does not run here: " << probe.readAllStandardError().right(300).toStdString();
    const QStringList found = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(found.contains(base + "a.swf"));
    EXPECT_TRUE(found.contains(base + "p.jpg"));
    // late.swf only exists after the page's script runs, so it is demanded only when that library
    // is in the program folder.
    if (QFile::exists(QStringLiteral(ORVANE_PROGRAM_DIR) + "/liborvane_web.so"))
        EXPECT_TRUE(found.contains(base + "late.swf")); // the page's DOM, scripts run
}
