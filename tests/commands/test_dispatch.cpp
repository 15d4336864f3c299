// The dispatch of the menu controls against a stand-in main window.
#include "fakehost.h"

#include "platform/text.h"
#include "player/core/skin.h"

using namespace orv;
using namespace orv::test;
using Answer = CommandHost::Answer;

namespace {

// Returns the keys that are ticked on the main bar, in the order given. Tests compare the result
// to a one-entry list to prove that exactly one mark is set.
QStringList checkedOf(const MenuFixture &f, const QStringList &keys)
{
    QStringList out;
    for (const QString &k : keys)
        if (f.checked(k))
            out << k;
    return out;
}

// The index in this list equals the host's play-order value.
const QStringList kOrderKeys = {"keyList0", "keyList1", "keyList2", "keyList3"};

} // namespace

TEST(Dispatch, PlayOrderAndItsRefusalUnderTheFilterDisplay)
{
    MenuFixture f;
    f.commands.RebuildMenus();
    // Order 1 is set before each click. Under the filter display, orders 1 to 3 are refused with a
    // message, and the order and mark both fall back to 0. Order 0 is always accepted silently.
    const struct {
        const char *key;
        bool filter;
        int order;
        const char *refusal;
    } cases[] = {
        {"keyList2", false, 2, nullptr},
        {"keyList3", false, 3, nullptr},
        {"keyList0", false, 0, nullptr},
        {"keyList1", true, 0, "滤镜下不能使用顺序播放！"},
        {"keyList2", true, 0, "滤镜下不能使用循环播放！"},
        {"keyList3", true, 0, "滤镜下不能使用随机播放！"},
        {"keyList0", true, 0, nullptr},
    };
    for (const auto &c : cases) {
        f.host.messages.clear();
        f.host.order = 1;
        f.host.filter = c.filter;
        f.click(QLatin1String(c.key));
        EXPECT_EQ(f.host.order, c.order) << c.key;
        EXPECT_EQ(checkedOf(f, kOrderKeys), QStringList{kOrderKeys[c.order]}) << c.key;
        if (c.refusal) {
            ASSERT_EQ(f.host.messages.size(), 1u);
            EXPECT_EQ(f.host.messages[0].text, QString::fromUtf8(c.refusal));
        } else {
            EXPECT_TRUE(f.host.messages.empty());
        }
    }
    // A rebuild shows normal order again, whatever the order is.
    f.host.filter = false;
    f.click("keyList2");
    f.commands.RebuildMenus();
    // The rebuild only resets the mark; the host's order stays at 2.
    EXPECT_EQ(f.host.order, 2);
    EXPECT_EQ(checkedOf(f, kOrderKeys), QStringList{"keyList0"});
}

TEST(Dispatch, QualityAndScaleSetThePlayerAndTheMarks)
{
    MenuFixture f;
    f.commands.RebuildMenus();
    // Quality index 0, 1 and 2 maps to high, medium and low, and the scale index is passed on as
    // the scale mode.
    const QStringList quality = {"keyView1High", "keyView1Mid", "keyView1Low"};
    const QStringList scale = {"keyView2All", "keyView2Org", "keyView2Fit"};
    const char *names[] = {"high", "medium", "low"};
    // Walking backwards moves each mark away from the item set in the previous step, so a mark
    // left behind would fail.
    for (int i : {2, 1, 0}) {
        f.click(quality[i]);
        EXPECT_EQ(f.host.quality, QLatin1String(names[i]));
        EXPECT_EQ(checkedOf(f, quality), QStringList{quality[i]});
        f.click(scale[i]);
        EXPECT_EQ(f.host.scale, i);
        EXPECT_EQ(checkedOf(f, scale), QStringList{scale[i]});
    }
    // The popup's items set the main bar's marks.
    f.popups.click(f.popups.idOfKey("keyView1Low"));
    EXPECT_EQ(f.host.quality, "low");
    EXPECT_EQ(checkedOf(f, quality), QStringList{"keyView1Low"});
    // The popup item itself carries no mark.
    EXPECT_FALSE(f.popups.checked(f.popups.idOfKey("keyView1Low")));
}

TEST(Dispatch, MoveAndStretchTheMovie)
{
    MenuFixture f;
    f.commands.RebuildMenus();
    // The positions in properties 0 and 1 move in steps of 15. Moving up and left from 10 and from
    // empty gives -5 and -15, and keyView42 adds 15 back.
    f.host.properties[0] = "10";
    f.click("keyView45"); // up and left
    EXPECT_EQ(f.host.properties[0], "-5");
    EXPECT_EQ(f.host.properties[1], "-15"); // empty reads as 0
    f.click("keyView42");
    EXPECT_EQ(f.host.properties[0], "10");

    f.host.h = 198;
    f.host.v = 3;
    // Widening and lowering stop at 200 and 0. A second click leaves both values at those limits,
    // and properties 2 and 3 mirror the scales.
    f.click("keyView09"); // wider, lower
    EXPECT_EQ(f.host.h, 200);
    EXPECT_EQ(f.host.v, 0);
    EXPECT_EQ(f.host.properties[2], "200");
    EXPECT_EQ(f.host.properties[3], "0");
    f.click("keyView09");
    EXPECT_EQ(f.host.h, 200);
    EXPECT_EQ(f.host.v, 0);
    f.click("keyViewZoomOut");
    f.click("keyViewZoomIn");
    // Zoom out and zoom in send the fixed percentages 90 and 110.
    EXPECT_EQ(f.host.calls.filter("zoom"), (QStringList{"zoom 90", "zoom 110"}));
}

TEST(Dispatch, RecentFileOpensExactlyItsPath)
{
    MenuFixture f;
    QDir().mkpath(f.file("动画 片段"));
    const QString chinese = f.file("动画 片段/《猫》第1集.swf");
    const QString other = f.file("other.swf");
    f.touch("动画 片段/《猫》第1集.swf");
    f.touch("other.swf");
    const QString history = f.file("DATA/HISTORY.OVDATE");
    // History records 1, 2 and 3 become keyRecent1, keyRecent2 and keyRecent3.
    records::write(history, 1, RecordValue::text(chinese));
    records::write(history, 2, RecordValue::text(other));
    records::write(history, 3, RecordValue::text(f.file("gone.swf")));
    f.commands.RebuildMenus();
    // The caption is padded with one space per double-byte character of the path.
    EXPECT_EQ(f.bar.captionOf(f.bar.idOfKey("keyRecent1")), chinese + QString(text::doubleByteCount(chinese), ' '));

    // Not in the playlist: appended, selected and played.
    f.host.list.paths = {"/a.swf"};
    f.click("keyRecent1");
    // The missing path is appended at index 1, then the list is refreshed, the row selected and
    // the movie played.
    EXPECT_EQ(f.host.list.paths, (QStringList{"/a.swf", chinese}));
    EXPECT_EQ(f.host.calls, (QStringList{"refreshList", "select 1", "playSelected"}));
    EXPECT_EQ(f.host.movie, chinese);

    // Already there: that entry is played.
    f.host.calls.clear();
    f.host.list.paths = {other, "/b.swf"};
    f.click("keyRecent2");
    EXPECT_EQ(f.host.list.paths.size(), 2);
    // A path already in the list is selected at its row and played, without refreshing or adding.
    EXPECT_EQ(f.host.calls, (QStringList{"select 0", "playSelected"}));

    // Missing: the message and nothing else.
    f.host.calls.clear();
    f.click("keyRecent3");
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].text, "无法播放，可能是因为文件不存在。");
    EXPECT_EQ(f.host.messages[0].title, "错误");
    EXPECT_TRUE(f.host.calls.isEmpty());
    // The item for the missing file stays in the menu after the message.
    EXPECT_NE(f.bar.idOfKey("keyRecent3"), 0);
}

TEST(Dispatch, FavouriteOpensItsPath)
{
    MenuFixture f;
    const QString movie = f.file("收藏的.swf");
    f.touch("收藏的.swf");
    QDir().mkpath(f.file("DATA/fav/组"));
    records::write(f.file("DATA/fav/组/0.OVFav"), FavEntry::Path, RecordValue::text(movie), RecordEncoding::PlainText);
    f.commands.RebuildMenus();
    // The favourite's path is added to the empty playlist and played.
    f.click("FavSecond20");
    EXPECT_EQ(f.host.list.paths, QStringList{movie});
    EXPECT_EQ(f.host.movie, movie);
}

TEST(Dispatch, LoadSavedList)
{
    MenuFixture f;
    f.touch("lists/b.OVlist");
    f.touch("lists/甲组.v2.OVlist");
    f.commands.RebuildMenus();
    f.click("keyLoadList1");
    // The saved lists are in menu order with b.OVlist at 0. The title keeps the file name up to
    // its first dot, and the index is saved as a 16-bit record.
    EXPECT_EQ(f.host.calls, QStringList{"loadSavedList 1"});
    EXPECT_EQ(f.host.title, "甲组");
    EXPECT_EQ(records::read(f.file("DATA/SAVE.OVDATE"), Save::ListIndex), RecordValue::int16(1));
    // The list popup does the same.
    f.popups.click(f.popups.idOfKey("keyListShortcut0"));
    EXPECT_EQ(f.host.title, "b");
    EXPECT_EQ(records::read(f.file("DATA/SAVE.OVDATE"), Save::ListIndex), RecordValue::int16(0));
}

TEST(Dispatch, DeleteSavedList)
{
    MenuFixture f;
    f.touch("lists/动画.OVlist");
    f.touch("lists/b.OVlist");
    f.commands.RebuildMenus();
    // Each remove item's caption is the file name followed by two spaces.
    ASSERT_EQ(f.bar.captionOf(f.bar.idOfKey("keyRemoveList1")), QStringLiteral("动画.OVlist  "));

    // Answered No: nothing happens.
    f.click("keyRemoveList1");
    ASSERT_EQ(f.host.questions.size(), 1u);
    EXPECT_EQ(f.host.questions[0].text, "确实要删除列表“动画”吗？");
    EXPECT_EQ(f.host.questions[0].title, "列表文件");
    EXPECT_TRUE(QFile::exists(f.file("lists/动画.OVlist")));

    // Yes: the file goes and the menus follow.
    f.host.answers = {Answer::Yes};
    f.click("keyRemoveList1");
    EXPECT_FALSE(QFile::exists(f.file("lists/动画.OVlist")));
    // The remove rebuilt the menus, leaving only one load item.
    EXPECT_EQ(f.childKeys(f.bar, "keyLoadList"), QStringList{"keyLoadList0"});

    // Gone behind the program's back: the message, no question.
    f.host.questions.clear();
    QFile::remove(f.file("lists/b.OVlist"));
    f.click("keyRemoveList0");
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].text, "列表“b”已经被删除！");
    EXPECT_EQ(f.host.messages[0].title, "提示");
    EXPECT_TRUE(f.host.questions.empty());
}

TEST(Dispatch, DeletingTheLoadedListEmptiesThePlaylist)
{
    MenuFixture f;
    f.touch("lists/动画.OVlist");
    f.commands.RebuildMenus();
    f.host.title = "动画";
    f.host.list.paths = {"/a.swf", "/b.swf"};
    f.host.order = 3;
    f.host.answers = {Answer::Yes};
    // Deleting the list whose name matches the title also resets the title, empties the playlist,
    // sets order 0 and refreshes.
    f.click("keyRemoveList0");
    EXPECT_FALSE(QFile::exists(f.file("lists/动画.OVlist")));
    EXPECT_EQ(f.host.title, "播放列表");
    EXPECT_TRUE(f.host.list.paths.isEmpty());
    EXPECT_EQ(f.host.order, 0);
    EXPECT_TRUE(f.host.calls.contains("refreshList"));
    EXPECT_EQ(f.childKeys(f.bar, "keyLoadList"), QStringList{});
}

TEST(Dispatch, DeleteCurrentListRefusesAnUnsavedList)
{
    MenuFixture f;
    f.commands.RebuildMenus();
    f.host.list.paths = {"/a.swf"};
    // The bar item and the popup item give the same refusal and leave the playlist as it was.
    for (bool popup : {false, true}) {
        f.host.messages.clear();
        if (popup)
            f.popups.click(f.popups.idOfKey("keyRemoveList"));
        else
            f.click("keyListDelThisList");
        ASSERT_EQ(f.host.messages.size(), 1u);
        EXPECT_EQ(f.host.messages[0].text, "当前列表还没有保存，因此无法进行删除操作！");
        EXPECT_EQ(f.host.list.paths.size(), 1);
    }
}

TEST(Dispatch, NewListAndClearList)
{
    // Yes clears the entries, resets the order and resets the title. No keeps the entries and
    // order but still resets the title. Cancel changes nothing. The main window is shown in every
    // case.
    const struct {
        Answer answer;
        int entriesLeft;
    } cases[] = {{Answer::Yes, 0}, {Answer::No, 2}, {Answer::Cancel, 2}};
    for (const auto &c : cases) {
        MenuFixture f;
        f.commands.RebuildMenus();
        f.host.list.paths = {"/a.swf", "/b.swf"};
        f.host.title = "mine";
        f.host.order = 2;
        f.host.answers = {c.answer};
        f.click("keyNewList");
        ASSERT_EQ(f.host.questions.size(), 1u);
        EXPECT_EQ(f.host.questions[0].text, "是否清除当前列表中的内容？");
        EXPECT_EQ(f.host.questions[0].title, "新建列表");
        EXPECT_EQ(f.host.list.paths.size(), c.entriesLeft);
        EXPECT_EQ(f.host.title, c.answer == Answer::Cancel ? "mine" : "播放列表");
        EXPECT_EQ(f.host.order, c.answer == Answer::Yes ? 0 : 2);
        EXPECT_TRUE(f.host.calls.contains("showMainWindow"));
    }
    MenuFixture f;
    f.commands.RebuildMenus();
    f.host.title = "mine";
    f.click("keyNewList"); // empty: no question
    EXPECT_TRUE(f.host.questions.empty());
    EXPECT_EQ(f.host.title, "播放列表");

    f.host.list.paths = {"/a.swf"};
    f.host.answers = {Answer::Yes};
    // Clearing asks first and then empties the list on Yes.
    f.click("keyListRemove5");
    EXPECT_EQ(f.host.questions.back().text, "你现在的列表内容将被清空\n        是否继续?");
    EXPECT_TRUE(f.host.list.paths.isEmpty());
}

TEST(Dispatch, RemoveSelectedAndRenameUnsaved)
{
    MenuFixture f;
    f.commands.RebuildMenus();
    f.host.list.paths = {"/a.swf", "/b.swf", "/c.swf"};
    // Selected rows 2 and 0 are both removed, even though they are not sorted.
    f.host.selected = {2, 0};
    f.click("keyListRemove1");
    EXPECT_EQ(f.host.list.paths, QStringList{"/b.swf"});

    f.host.answers = {Answer::Yes};
    // Renaming an unsaved list asks to save it, and Yes leads to saveList. Once the list has a
    // name, renameList is called directly.
    f.click("keyRenameList");
    EXPECT_EQ(f.host.questions.back().text, "当前列表还没有保存，不能进行重命名操作。\n您希望现在就保存这个列表吗？");
    EXPECT_EQ(f.host.calls.filter("List").last(), "saveList");
    f.host.title = "mine";
    f.click("keyRenameList");
    EXPECT_EQ(f.host.calls.last(), "renameList");
}

TEST(Dispatch, SkinItemsApplyTheSkin)
{
    MenuFixture f;
    f.touch("skins/Blue.skin");
    records::write(f.file("skins/Classic.skin"), SkinFile::TextColour, RecordValue::int32(255));
    // With the default text colour option set, loading a skin passes that skin's text colour
    // record (255) on to the host.
    f.options.set(Sets::DefaultTextColour, 1);
    f.commands.RebuildMenus();
    // Skins are listed in folder order, so item 1 is Classic.skin after Blue.skin. Applying it
    // rebuilds the menus.
    f.click("SkinMenu1");
    EXPECT_EQ(f.host.skin, "Classic.skin");
    EXPECT_TRUE(f.host.calls.contains("selectedTextColour 255"));
    EXPECT_TRUE(f.host.messages.empty());
    EXPECT_NE(f.bar.idOfKey("SkinMenu1"), 0); // rebuilt

    // A skin file gone since the menu was built: the message, the first skin.
    QFile::remove(f.file("skins/Classic.skin"));
    // The file behind item 1 is gone, so the read error is shown and the first skin, Blue.skin, is
    // loaded instead.
    f.click("SkinMenu1");
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].text, skinReadError(QString()));
    EXPECT_EQ(f.host.messages[0].title, "消息");
    EXPECT_EQ(f.host.skin, "Blue.skin");
}

TEST(Dispatch, ShortcutSwitchWritesRecord26AndRebuilds)
{
    MenuFixture f;
    f.commands.RebuildMenus();
    ASSERT_EQ(f.bar.virtualKeyOf(f.bar.idOfKey("keyOpen")), 0);
    f.click("keyCtrlShortKeys"); // "打开快捷键     "
    // The shortcut switch is stored as a 16-bit record. Switching on gives keyOpen the 'O' key,
    // swaps the caption and adds keyShortKeyMenu.
    EXPECT_EQ(records::read(f.options.file(), Sets::Shortcuts), RecordValue::int16(1));
    EXPECT_TRUE(f.options.ticked(Sets::Shortcuts));
    EXPECT_EQ(f.bar.virtualKeyOf(f.bar.idOfKey("keyOpen")), 'O');
    EXPECT_EQ(f.bar.captionOf(f.bar.idOfKey("keyCtrlShortKeys")), "关闭快捷键     ");
    EXPECT_NE(f.bar.idOfKey("keyShortKeyMenu"), 0);

    // The popup's item switches back.
    f.popups.click(f.popups.idOfKey("keyShortKeys"));
    EXPECT_EQ(records::read(f.options.file(), Sets::Shortcuts), RecordValue::int16(0));
    EXPECT_EQ(f.bar.virtualKeyOf(f.bar.idOfKey("keyOpen")), 0);
    EXPECT_EQ(f.popups.captionOf(f.popups.idOfKey("keyShortKeys")), "打开快捷键     ");
}

TEST(Dispatch, PreviousAndNextStopAtTheEnds)
{
    MenuFixture f;
    f.commands.RebuildMenus();
    f.host.list.paths = {"/a.swf", "/b.swf"};
    f.host.movie = "/a.swf";
    f.click("keyCtrl1Last");
    // At the first entry, Previous only reselects row 0 and plays nothing.
    EXPECT_EQ(f.host.calls, QStringList{"select 0"});
    f.click("keyCtrl1Next");
    EXPECT_EQ(f.host.movie, "/b.swf");
    f.host.calls.clear();
    // At the last entry, Next reselects row 1 and plays nothing.
    f.click("keyCtrl1Next");
    EXPECT_EQ(f.host.calls, QStringList{"select 1"});
}

TEST(Dispatch, SaveAsCopiesTheMovie)
{
    MenuFixture f;
    f.commands.RebuildMenus();
    f.touch("m.swf", "movie");
    f.touch("old.swf", "old");
    f.host.movie = f.file("m.swf");
    f.host.saveTarget = f.file("old.swf");
    f.click("keySaveAs");
    // The save dialog is preset to the current movie's path. The copy replaces the existing
    // target's content.
    EXPECT_EQ(f.host.calls[0], "saveFileName SWF文件 另存为 " + f.file("m.swf"));
    QFile copy(f.file("old.swf"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "movie");
    // Onto itself: the movie stays.
    f.host.saveTarget = f.file("m.swf");
    f.click("keySaveAs");
    // Saving onto the movie itself leaves its 5 bytes intact.
    EXPECT_EQ(QFileInfo(f.file("m.swf")).size(), 5);
}

TEST(Dispatch, WindowCommands)
{
    MenuFixture f;
    f.commands.RebuildMenus();
    f.click("keyOnTop");
    EXPECT_TRUE(f.host.onTop);
    EXPECT_TRUE(f.checked("keyOnTop"));
    f.host.filter = true;
    f.click("keyOnTop"); // under the filter display only the mark goes
    EXPECT_TRUE(f.host.onTop);
    EXPECT_FALSE(f.checked("keyOnTop"));
    f.host.filter = false;

    f.host.calls.clear();
    f.host.panel = 0;
    // With the panel closed, quick play opens it, goes to page 0 and presses the fast-play button,
    // in that order.
    f.click("keyCtrlQuickPlay");
    EXPECT_EQ(f.host.calls, (QStringList{"togglePanel", "openPage 0", QStringLiteral("press %1").arg(int(PanelButton::FastPlay))}));

    f.host.calls.clear();
    f.click("keyClose");
    // Closing stops the movie, unloads it, then loads and plays the current skin's logo.
    EXPECT_EQ(f.host.calls, (QStringList{"stop", "loadMovie ", "loadMovie " + f.file("skins/Classic.skins/logo.jpg"), "playMovie"}));

    f.host.calls.clear();
    f.click("keyVolUP");
    // Volume up adds 100, taking 500 to 600.
    EXPECT_EQ(f.host.volume, 600);
    f.click("keyFunctionCatch0");
    EXPECT_EQ(f.host.calls.last(), "openFolder " + f.file("Screenshot"));

    f.host.drawingMode = true;
    f.host.calls.clear();
    // In drawing mode, these commands reach the host not at all.
    for (const char *k : {"keyOpen", "keyCtrl1Stop", "keySaveList", "keyListRemove2"})
        f.click(QLatin1String(k));
    EXPECT_TRUE(f.host.calls.isEmpty());
    f.host.drawingMode = false;

    f.click("keyExit");
    EXPECT_EQ(f.host.calls.last(), "exitProgram");
    f.host.calls.clear();
    f.options.set(Sets::Shortcuts, 1);
    // With shortcuts on, QuitApp asks before exiting. The default No answer leaves no call.
    f.click("QuitApp"); // answered No
    EXPECT_EQ(f.host.questions.back().text, "确实要退出《Orvane》吗？");
    EXPECT_EQ(f.host.questions.back().title, "Alt+F4");
    EXPECT_TRUE(f.host.calls.isEmpty());
}

TEST(Dispatch, PopupCopiesThePlayOrderMarks)
{
    MenuFixture f;
    f.commands.RebuildMenus();
    f.click("keyList2");
    // Opening the list popup copies the main bar's play-order mark, so only item 2 is ticked.
    f.commands.openPopup("keyListShortcut", 10, 10);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.popups.checked(f.popups.idOfKey(kOrderKeys[i])), i == 2);
    f.popups.menuOf(f.popups.idOfKey("keyListShortcut"))->close();
    // The list sub-menu of the general context menu also opens alone.
    f.commands.openPopup("keyList", 10, 10);
    QMenu *list = f.popups.menuOf(f.popups.idOfKey("keyList"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(f.popups.menuOf(f.popups.idOfKey("keyRightMenu"))->isVisible());
    list->close();
}
