/*
 * Tests the library's search side: FolderWalk's name pattern matching and its depth-first folder
 * walk, run both as a direct call and on its own thread polled with take; WebCache's cache folder,
 * file naming and keep rule; and ScanRules' start folder, preview corners and result export.
 * relative turns found paths into names under the walk root, and touch creates files with their
 * parent folders in temporary trees.
 */
#include "fakelibraryhost.h"
#include "library/folderwalk.h"
#include "library/scanrules.h"
#include "platform/webcache.h"
#include "player/core/listfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <unistd.h>

using namespace orv;
using namespace orv::test;

namespace {
// Relative names under a walk's root.
QStringList relative(const QStringList &found, const QString &root)
{
    QStringList out;
    for (const QString &f : found)
        out << (f.startsWith(root) ? f.mid(root.size()) : QStringLiteral("OUTSIDE:") + f);
    return out;
}
void touch(const QString &path)
{
    // Creates the parent folders first so nested names such as 动画/深/狗.swf can be written.
    QDir().mkpath(QFileInfo(path).path());
    writeFile(path, "FWS");
}
} // namespace

TEST(FolderWalk, PatternMatching)
{
    // Matching ignores case and covers the whole name: a.swf.bak fails, * also matches an empty
    // stem, and ? needs exactly one character.
    struct Case {
        const char *name, *pattern;
        bool match;
    } cases[] = {
        {"a.swf", "*.swf", true},  {"A.SWF", "*.swf", true}, {"a.swf.bak", "*.swf", false},
        {".swf", "*.swf", true},   {"aswf", "*.swf", false},  {"x.sw", "*.sw?", false},
        {"x.swz", "*.sw?", true},  {"abc", "*", true},        {"", "*", true},
        {"动画.swf", "*.swf", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST(FolderWalk, OrderLinksLoopsDotFoldersAndUnreadableFolders)
{
    QTemporaryDir tmp, outside;
    const QString root = tmp.path() + "/";
    touch(root + "b.SWF");
    touch(root + "A.swf");
    touch(root + "notes.txt");
    touch(root + "动画/猫.swf");
    touch(root + "动画/深/狗.swf");
    touch(root + "a-dir/x.swf");
    touch(root + ".hidden/no.swf");
    touch(root + "locked/secret.swf");
    touch(outside.path() + "/far.swf");
    // A loop back to the root, a link out of the tree, an in-tree file link
    // and a dangling one.
    ASSERT_TRUE(QFile::link(root, root + "动画/loop"));
    ASSERT_TRUE(QFile::link(outside.path(), root + "away"));
    ASSERT_TRUE(QFile::link(outside.path() + "/far.swf", root + "far.swf"));
    ASSERT_TRUE(QFile::link(root + "A.swf", root + "c-link.swf"));
    ASSERT_TRUE(QFile::link(root + "gone.swf", root + "d-dangling.swf"));
    ASSERT_TRUE(QFile::link(root + "动画", root + "a-alias")); // walked once, under its own path
    // A root user can read the folder whatever its permissions, so its file is then expected too,
    // at index 4, after a-dir and before 动画.
    const bool canLock = ::geteuid() != 0;
    QFile::setPermissions(root + "locked", QFileDevice::Permissions());

    const QStringList found = relative(FolderWalk::walk(root), root);
    // Owner permissions are restored so QTemporaryDir can remove the folder.
    QFile::setPermissions(root + "locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Each folder's matches in name order, then its folders, depth first.
    QStringList expected{"A.swf", "b.SWF", "c-link.swf", "a-dir/x.swf", "动画/猫.swf", "动画/深/狗.swf"};
    if (!canLock)
        expected.insert(4, "locked/secret.swf");
    EXPECT_EQ(found, expected);

    // A start folder without its separator gets one; a missing one finds nothing.
    EXPECT_EQ(ScanRules::startFolder(tmp.path()), root);
    EXPECT_EQ(ScanRules::startFolder(root), root);
    EXPECT_TRUE(FolderWalk::walk(root + "missing/").isEmpty());
}

TEST(FolderWalk, RunsOnItsThreadAndStops)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/";
    // 40 folders of 25 files each make 1000 movies, with zero-padded names so name order matches
    // number order.
    for (int d = 0; d < 40; ++d)
        for (int i = 0; i < 25; ++i)
            touch(root + QStringLiteral("d%1/m%2.swf").arg(d, 2, 10, QChar('0')).arg(i, 2, 10, QChar('0')));

    FolderWalk walk;
    walk.start(root);
    QStringList all;
    QElapsedTimer t;
    t.start();
    for (;;) {
        // take returns what was found since the previous take plus a finished flag; the loop polls
        // every 5 ms and fails after 20 seconds.
        auto p = walk.take();
        all += p.found;
        if (p.finished)
            break;
        ASSERT_LT(t.elapsed(), 20000);
        QThread::msleep(5);
    }
    // One more take after finished collects anything still left; the thread's results must equal a
    // direct walk, order included.
    all += walk.take().found;
    EXPECT_EQ(all.size(), 1000);
    EXPECT_EQ(all, FolderWalk::walk(root));
    EXPECT_FALSE(walk.running());

    // Stopping leaves what was found so far and ends the thread at once.
    walk.start(root);
    // Stopping straight after starting ends the thread before stop returns, so running is already
    // false.
    walk.stop();
    EXPECT_FALSE(walk.running());
    EXPECT_LE(walk.take().found.size(), 1000);

    // A tree removed while it is walked ends the walk without harm.
    walk.start(root);
    // The tree is removed while the walk may still be running; stop must still end it.
    QDir(root).removeRecursively();
    walk.stop();
    EXPECT_FALSE(walk.running());
}

TEST(WebCache, FolderFromTheEnvironment)
{
    struct Case {
        QString xdg, home, expected;
    } cases[] = {
        {"/var/cache/u", "/home/u", "/var/cache/u/orvane/Temporary Internet Files"},
        {"", "/home/u", "/home/u/.cache/orvane/Temporary Internet Files"},
        {"relative/cache", "/home/u", "/home/u/.cache/orvane/Temporary Internet Files"},
        {"/x/缓存/", "/home/u", "/x/缓存/orvane/Temporary Internet Files"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WebCache::folderFor(c.xdg, c.home), c.expected) << c.xdg.toStdString();
    // The file name is the percent-decoded last path segment without the query; a URL with no file
    // name gets movie.swf.
    EXPECT_EQ(WebCache::fileNameFor(QUrl("http://h/a/%E5%8A%A8.swf?x=1")), QStringLiteral("动.swf"));
    EXPECT_EQ(WebCache::fileNameFor(QUrl("http://h/")), QStringLiteral("movie.swf"));

    // Downloads are kept under their own names; only movies are kept.
    QTemporaryDir tmp;
    // The variable is saved here and restored at the end, so later tests see the original
    // environment.
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", tmp.path().toUtf8());
    // Data starting with FWS under a .swf name is kept under its decoded name; the HTML page is
    // not kept, so the folder holds a single file.
    EXPECT_TRUE(WebCache::keep(QUrl("http://h/m/%E7%8C%AB.swf"), QByteArray("FWS\x08\x10\x00\x00\x00", 8)));
    EXPECT_FALSE(WebCache::keep(QUrl("http://h/page.html"), QByteArray("<html></html>")));
    const QString folder = tmp.path() + "/orvane/Temporary Internet Files";
    EXPECT_EQ(WebCache::folder(), folder);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("猫.swf")});
    if (saved.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", saved);
}

TEST(ScanRules, PreviewCorners)
{
    // A window 6825 x 3510 twips: 455 x 234 pixels.
    struct Case {
        int corner;
        QPoint at;
    } cases[] = {{1, {267, 23}}, {2, {267, 50}}, {3, {3, 23}}, {4, {3, 50}}};
    // Corners 1 and 2 sit at x = 267 and corners 3 and 4 at x = 3; corners 1 and 3 sit at y = 23
    // and corners 2 and 4 at y = 50.
    for (const auto &c : cases)
        EXPECT_EQ(ScanRules::previewPosition(c.corner, 6825, 3510), c.at) << c.corner;
}

TEST(ScanRules, ExportsKeepTheirOwnNames)
{
    QTemporaryDir tmp;
    bool wrote = true;
    // An empty result list writes nothing and returns only a notice.
    EXPECT_EQ(ScanRules::exportResults(tmp.path(), ScanText::kResultList, {}, &wrote).text, QStringLiteral("空列表!"));
    EXPECT_FALSE(wrote);
    const QStringList found{"/t/动画/猫.swf", "/t/a.swf"};
    const Notice a = ScanRules::exportResults(tmp.path(), ScanText::kResultList, found, &wrote);
    EXPECT_TRUE(wrote);
    EXPECT_EQ(a.text, QStringLiteral("已导出列表\"搜索结果.OVlist\""));
    // Each kind of list is written under its own file name, so the two exports in one folder do
    // not overwrite each other.
    const Notice b = ScanRules::exportResults(tmp.path(), ScanText::kCacheList, {"/c/x.swf"}, &wrote);
    EXPECT_EQ(b.text, QStringLiteral("已导出列表\"IE缓存.OVlist\""));
    EXPECT_EQ(ListFile::read(tmp.path() + "/搜索结果.OVlist"), found);
    EXPECT_EQ(ListFile::read(tmp.path() + "/IE缓存.OVlist"), QStringList{"/c/x.swf"});
    // A folder that does not exist leaves wrote false and returns an error notice.
    const Notice c = ScanRules::exportResults(tmp.path() + "/missing", ScanText::kResultList, found, &wrote);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(c.icon, Notice::Icon::Error);
}
