/*
 * Drives the favourites, file-search and history windows by looking up their named child widgets,
 * clicking buttons or emitting item signals directly. Each window talks to a FakeLibraryHost,
 * which keeps the messages it was asked to show in shown, the commands it received in calls, and
 * the player list in list. Tests read those back together with the files written under temporary
 * folders. Within one test the steps depend on the state the earlier steps left behind.
 */
#include "fakelibraryhost.h"
#include "library/drvscan.h"
#include "library/form9.h"
#include "library/historyform.h"
#include "player/core/listfile.h"
#include "player/core/records.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace orv;
using namespace orv::test;

namespace {
// Finds a child by object name. When it is missing, the failure names the widget and the test goes
// on, but the result is null.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}
// Matches the exact text at any depth of the tree and gives the first hit, or null.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}
} // namespace

TEST(Form9Window, ClicksButtonsAndPlaysThroughThePlaylist)
{
    LibraryFolder f;
    f.group(QStringLiteral("动画"));
    FakeLibraryHost host;
    Form9 w(host, f.fav, f.lists);
    w.open();
    auto *tree = child<QTreeWidget>(&w, "TreeView1");
    auto *list = child<QListWidget>(&w, "List1");
    auto *command2 = child<QPushButton>(&w, "Command2");
    auto *command4 = child<QPushButton>(&w, "Command4");
    auto *command6 = child<QPushButton>(&w, "Command6");
    EXPECT_EQ(command2->toolTip(), QStringLiteral("添加当前Flash文件"));
    EXPECT_FALSE(command6->isEnabled());

    // Before any click there is no group: "添加失败!".
    host.movie = "/m/现在.swf";
    command2->click();
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, QStringLiteral("添加失败!"));

    // Emitting itemClicked directly selects the group, which puts its name in the title and
    // enables Command6.
    tree->itemClicked(node(tree, QStringLiteral("动画")), 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Flash收藏夹 - [动画]"));
    EXPECT_TRUE(command6->isEnabled());
    command2->click();
    host.list = {"/m/a.swf", "/m/现在.swf"};
    child<QPushButton>(&w, "Command9")->click();
    // Command2 added host.movie and Command9 added the whole host list, so the repeated path
    // appears twice. Each entry is stored as its own numbered .OVFav file.
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(QDir(f.fav + "/动画").entryList(QDir::Files), (QStringList{"0.OVFav", "1.OVFav", "2.OVFav"}));

    // An item in the playlist is played there; another is appended first.
    list->itemDoubleClicked(list->item(1)); // "/m/现在.swf"
    // This path is already at index 1 of the host list, so it is played there without being added
    // again.
    EXPECT_EQ(host.calls.last(), "play 1");
    host.list = {"/other.swf"};
    list->itemDoubleClicked(list->item(0)); // "/m/a.swf"
    // A path missing from the host list is appended to the end and then played at its new index.
    EXPECT_EQ(host.list, (QStringList{"/other.swf", "/m/a.swf"}));
    EXPECT_EQ(host.calls.last(), "play 1");

    // Removing: Command4 waits for a click; the next item is selected after.
    EXPECT_FALSE(command4->isEnabled());
    list->setCurrentRow(0);
    list->itemClicked(list->item(0));
    EXPECT_TRUE(command4->isEnabled());
    // Command4 stays disabled until a row is clicked. Removing row 0 of three leaves two rows, and
    // the next item moves into row 0 as the current one.
    command4->click();
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 0);

    // A new group through the input strip.
    child<QPushButton>(&w, "Command5")->click();
    auto *input = child<QLineEdit>(&w, "InputTEXT");
    auto *inputCmd = child<QPushButton>(&w, "InputCmd");
    EXPECT_EQ(inputCmd->text(), QStringLiteral("新建"));
    input->setText(QStringLiteral("游戏"));
    inputCmd->click();
    EXPECT_NE(node(tree, QStringLiteral("游戏")), nullptr);
    EXPECT_TRUE(child<QWidget>(&w, "InputPic")->isHidden());

    // Closing asks the main window to rebuild its menus.
    int closed = 0;
    // closed fires exactly once per close.
    QObject::connect(&w, &Form9::closed, [&] { ++closed; });
    w.close();
    EXPECT_EQ(closed, 1);
}

// The export before any search checks the empty-list message.
TEST(DrvScanWindow, SearchesExportsAndPlays)
{
    LibraryFolder f;
    QTemporaryDir tree;
    writeFile(tree.path() + "/动画/猫.swf", "FWS");
    QDir().mkpath(tree.path() + "/动画");
    writeFile(tree.path() + "/动画/猫.swf", "FWS");
    writeFile(tree.path() + "/a.swf", "FWS");
    FakeLibraryHost host;
    auto *w = new DrvScan(host, f.lists);
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("查找本地 Flash 文件"));
    w->exportList();
    EXPECT_EQ(host.shown.last().text, QStringLiteral("空列表!"));

    child<QLineEdit>(w, "Text1")->setText(tree.path());
    // startOrStop begins a walk that runs in the background, so searching() is already true when
    // it returns.
    w->startOrStop();
    EXPECT_TRUE(w->searching());
    QElapsedTimer t;
    t.start();
    // Poll for up to ten seconds while processing events, so the walk can report progress and
    // finish.
    while (w->searching() && t.elapsed() < 10000)
        QTest::qWait(20);
    ASSERT_FALSE(w->searching());
    // The folder box gets a trailing slash.
    EXPECT_EQ(child<QLineEdit>(w, "Text1")->text(), tree.path() + "/");
    const QStringList expected{tree.path() + "/a.swf", tree.path() + "/动画/猫.swf"};
    // The file at the top level comes before the one in the subfolder.
    EXPECT_EQ(w->results(), expected);
    EXPECT_EQ(child<QLabel>(w, "Picture1")->text(), QStringLiteral("共找到 2 个Flash文件"));

    w->exportList();
    // The export writes a list file with a fixed name, and the host is told to reload its lists.
    EXPECT_EQ(host.shown.last().text, QStringLiteral("已导出列表\"搜索结果.OVlist\""));
    EXPECT_EQ(host.calls.last(), "lists");
    EXPECT_EQ(ListFile::read(f.lists + "/搜索结果.OVlist"), expected);

    // A double-click appends and plays; a vanished file is refused.
    auto *list = child<QListWidget>(w, "List1");
    list->itemDoubleClicked(list->item(1));
    EXPECT_EQ(host.list, QStringList{expected[1]});
    // The host list was empty, so the appended file plays at index 0.
    EXPECT_EQ(host.calls.last(), "play 0");
    QFile::remove(expected[0]);
    list->itemDoubleClicked(list->item(0));
    // A file deleted after the search is refused with a message and not appended.
    EXPECT_EQ(host.shown.last().text, QStringLiteral("意外错误!"));
    EXPECT_EQ(host.list.size(), 1);

    // "另存为..." copies the previewed file.
    list->itemClicked(list->item(1));
    host.fileToSave = tree.path() + "/copy.swf";
    w->saveAs();
    EXPECT_EQ(bytesOf(host.fileToSave), QByteArray("FWS"));

    // Cache mode: its caption, a fixed folder, its own list.
    w->setCacheMode(tree.path());
    EXPECT_TRUE(w->cacheMode());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("搜索 IE 缓存"));
    EXPECT_TRUE(child<QLineEdit>(w, "Text1")->isReadOnly());
    EXPECT_TRUE(child<QPushButton>(w, "Command1")->isHidden());
    w->exportList();
    EXPECT_EQ(host.shown.last().text, QStringLiteral("已导出列表\"IE缓存.OVlist\""));
    EXPECT_TRUE(QFile::exists(f.lists + "/IE缓存.OVlist"));

    // Starting again while a walk runs only stops it.
    w->startOrStop();
    // A second call while the walk is still running stops it, and no new walk starts.
    w->startOrStop();
    EXPECT_FALSE(w->searching());
    delete w;
}

// HistoryForm reads the records file itself. Record 1 points to a real file and record 2 to a path
// that does not exist.
TEST(HistoryWindow, ExportClearAndReplay)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/HISTORY.OVDATE", lists = dir.path() + "/lists";
    QDir().mkpath(lists);
    writeFile(dir.path() + "/b.swf", "FWS");
    records::write(file, 1, RecordValue::text(dir.path() + "/b.swf"));
    records::write(file, 2, RecordValue::text("/gone/猫.swf"));
    FakeLibraryHost host;
    HistoryForm w(host, file, lists);
    w.showHistory(20);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("历史记录"));
    auto *list = child<QListWidget>(&w, "List1");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(child<QPushButton>(&w, "Command1")->text(), QStringLiteral("导出列表"));
    EXPECT_EQ(child<QPushButton>(&w, "Command2")->text(), QStringLiteral("清空记录"));

    // Playing a history entry appends it to the empty host list as index 0. The missing file gets
    // an error and the list stays at one.
    list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(host.calls.last(), "play 0");
    list->itemDoubleClicked(list->item(1));
    EXPECT_EQ(host.shown.last().text, QStringLiteral("意外错误!"));
    EXPECT_EQ(host.list.size(), 1);

    const int top = list->y();
    // Export takes three presses. The first moves the list down to reveal the name box, the second
    // finds the name empty and asks for one, and the third writes the list in record order.
    w.pressExport();
    EXPECT_GT(list->y(), top); // the name box is uncovered
    w.pressExport();
    EXPECT_EQ(host.shown.last().text, QStringLiteral("请输入当前列表名称"));
    child<QLineEdit>(&w, "Text1")->setText(QStringLiteral("看过的"));
    w.pressExport();
    EXPECT_EQ(ListFile::read(lists + "/看过的.OVlist"), (QStringList{dir.path() + "/b.swf", "/gone/猫.swf"}));
    EXPECT_EQ(host.calls.last(), "lists");

    // Clear asks the host first. Answering no keeps the file, and answering yes deletes it and
    // empties the list.
    host.answerYes = false;
    w.pressClear();
    EXPECT_TRUE(QFile::exists(file));
    host.answerYes = true;
    w.pressClear();
    EXPECT_EQ(host.calls.last(), QStringLiteral("ask 所有的历史记录将被清空，继续吗？"));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(list->count(), 0);
}

// Alt+O runs the same export as the menu. It needs an active window so the key reaches the menu
// bar, and with no results it shows the empty-list message.
TEST(DrvScanWindow, MenuCommandsAnswerTheirAltKeys)
{
    LibraryFolder f;
    FakeLibraryHost host;
    DrvScan w(host, f.lists);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_O, Qt::AltModifier);
    ASSERT_FALSE(host.shown.isEmpty());
    EXPECT_EQ(host.shown.last().text, QStringLiteral("空列表!"));
}
