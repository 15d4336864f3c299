// The item trees of the three menu controls in both forms, with their
// dynamic parts read from the program folder.
#include "fakehost.h"

#include "commands/menutrees.h"
#include "platform/text.h"

#include <map>

using namespace orv;
using namespace orv::test;

namespace {

// One expected menu item: its parent key (empty for the top level), its own key, its exact caption
// with its trailing blanks, its style, and, in the full form, its modifiers and virtual key.
struct RowCase {
    const char *parent, *key, *caption;
    int style, mods, vk;
};

// Representative rows with their full-form accelerators.
const RowCase kRows[] = {
    {"", "keyFile", "文件  ", 0, 0, 0},
    {"", "keyHelp", "帮助  ", 0, 0, 0},
    {"keyFile", "keyOpen", "打开Flash文件     ", 0, 2, 'O'},
    {"keyFile", "keySaveAs", "另存为   ", 0, 6, 'S'},
    {"keyFile", "keyExit", "退出  ", 0, 2, 'Q'},
    {"keySearchFlash", "keySearchFlash2", "查找IE缓存    ", 0, 6, 'F'},
    {"keyRecent", "keyHistory", "历史记录管理      ", 0, 0, 121},
    {"keyList", "keyNewList", "新列表   ", 0, 2, 'N'},
    {"keyList", "keyRenameList", "重命名当前列表       ", 1, 2, 'R'},
    {"keyList", "keyList3", "随机播放    ", 2, 2, '9'},
    {"keyRemoveList", "keyListDelThisList", "删除当前列表    ", 1, 0, 0},
    {"keyListRemove", "keyListRemove1", "删除所选项目      ", 0, 0, 46},
    {"keyListRemove", "keyListRemove5", "清空列表    ", 0, 2, 'C'},
    {"keyView", "keyViewZoomOut", "+ 放大  ", 0, 0, 107},
    {"keyView", "keyViewReset", "还原画面    ", 0, 0, 13},
    {"keyView", "keyOnTop", "前端显示    ", 2, 0, 186},
    {"keyView", "keyHideBar", "隐藏/显示面板      ", 1, 0, 8},
    {"keyView1", "keyView1Low", "低画质   ", 2, 2, '3'},
    {"keyView4", "keyView47", "向左下移动     ", 0, 0, 97},
    {"keyView3", "keyView3X1", "向左收缩    ", 0, 2, 100},
    {"keyView5", "keyView52", "右转45度   ", 2, 0, 106},
    {"keyCtrl", "keyVolUP", "增大音量    ", 1, 2, 107},
    {"keyCtrl", "keyCtrlGoto", "帧定位   ", 1, 0, 120},
    {"keyCtrl1", "keyCtrl1Stop", "停止  ", 1, 0, 27},
    {"keyCtrl1", "keyCtrl1Last", "上一首   ", 1, 0, 219},
    {"keyCtrlPartRound", "keyCtrlPartRoundB", "设置结束点     ", 1, 0, 35},
    {"keyFunction", "keyFunctionCatch0", "查看截图文件夹       ", 0, 0, 0},
    {"keyFunction", "keyFunctionFilter", "滤镜开关    ", 1, 0, 45},
    {"keyTools", "keyTools5", "搜索网络资源      ", 1, 2, 'H'},
    {"keyTools2", "keyTools25", "列表设置    ", 1, 0, 0},
    {"keyFav", "keyFavTool", "收藏管理器     ", 1, 2, 'J'},
    {"keyHelp", "keyHelp3", "版权信息    ", 1, 0, 0},
};

// Child counts per parent in the full main bar. Separators count as children. The saved-list and
// skin menus are empty because plainSources gives no lists or skins.
const std::map<QString, int> kFullCounts = {
    {"", 8}, {"keyFile", 15}, {"keySearchFlash", 2}, {"keySpecialMode", 3}, {"keyRecent", 1}, {"keyList", 16},
    {"keyLoadList", 0}, {"keyRemoveList", 2}, {"keyListAdd", 4}, {"keyListRemove", 7}, {"keyListSelect", 3},
    {"keyView", 14}, {"keyView1", 3}, {"keyView2", 3}, {"keyView4", 9}, {"keyView3", 9}, {"keyView5", 2},
    {"keyCtrl", 10}, {"keyCtrl1", 6}, {"keyCtrlPartRound", 2}, {"keyFunction", 14}, {"keyFunctionSkin", 0},
    {"keyTools", 11}, {"keyTools2", 6}, {"keyFav", 2}, {"keyHelp", 6}, {"keyShortKeyMenu", 9},
};

MenuSources plainSources()
{
    MenuSources s;
    // A quality of "high" and scale mode 1 are what the full-form test expects to check
    // keyView1High and keyView2Org at build time.
    s.quality2 = QStringLiteral("high"); // as the player reports it
    s.scaleMode = 1;
    return s;
}

void expectRows(const SmartMenu &m, bool full)
{
    // Each row's item must exist, since idOfKey gives 0 for an absent key, and must sit under its
    // parent with its caption and style. Modifiers and virtual key must match the table in the
    // full form and be 0 in the plain form.
    for (const RowCase &r : kRows) {
        const QString key = QString::fromUtf8(r.key);
        const int id = m.idOfKey(key);
        ASSERT_NE(id, 0) << r.key;
        EXPECT_TRUE(m.children(QString::fromUtf8(r.parent)).contains(id)) << r.key;
        EXPECT_EQ(m.captionOf(id), QString::fromUtf8(r.caption)) << r.key;
        EXPECT_EQ(m.styleOf(id), r.style) << r.key;
        EXPECT_EQ(m.modifiersOf(id), full ? r.mods : 0) << r.key;
        EXPECT_EQ(m.virtualKeyOf(id), full ? r.vk : 0) << r.key;
    }
}

QStringList keys(const SmartMenu &m, const QString &parent)
{
    QStringList out;
    // The keys come out in menu order, and a separator shows as an empty key.
    for (int id : m.children(parent))
        out << m.keyOf(id);
    return out;
}

} // namespace

TEST(MenuTrees, FullFormRowsCountsAndOrder)
{
    SmartMenu m(QStringLiteral("SmartMenuXP1"), nullptr, nullptr);
    buildMainBar(m, true, plainSources());
    expectRows(m, true);
    for (const auto &[parent, n] : kFullCounts)
        EXPECT_EQ(m.children(parent).size(), n) << parent.toStdString();
    EXPECT_EQ(keys(m, {}), (QStringList{"keyFile", "keyList", "keyView", "keyCtrl", "keyFunction", "keyTools", "keyFav", "keyHelp"}));
    EXPECT_EQ(keys(m, QStringLiteral("keyFile")),
              (QStringList{"keyOpen", "keyOpenDir", "", "keySaveAs", "keySaveAsHtml", "keyClose", "", "keySearchFlash",
                           "keyAddURL", "", "keySpecialMode", "", "keyRecent", "", "keyExit"}));
    EXPECT_EQ(keys(m, QStringLiteral("keyShortKeyMenu")),
              (QStringList{"Pan1", "Pan2", "Pan3", "", "HelpReset", "", "WinMin", "HelpFullS", "QuitApp"}));
    // The shortcut toggle shows the "off" caption in the full form and keeps virtual key 123 in
    // both forms, as the plain-form test also checks.
    const int ctrl = m.idOfKey(QStringLiteral("keyCtrlShortKeys"));
    EXPECT_EQ(m.captionOf(ctrl), MenuText::kShortcutsOff);
    EXPECT_EQ(m.virtualKeyOf(ctrl), 123);
    const int quit = m.idOfKey(QStringLiteral("QuitApp"));
    EXPECT_EQ(m.modifiersOf(quit), 4);
    EXPECT_EQ(m.virtualKeyOf(quit), 115);

    // Marks at build: normal order, the player's quality and scale mode.
    for (const char *k : {"keyList0", "keyView1High", "keyView2Org"})
        EXPECT_TRUE(m.checked(m.idOfKey(QLatin1String(k)))) << k;
    for (const char *k : {"keyList1", "keyView1Mid", "keyView1Low", "keyView2All", "keyView2Fit", "keyView51", "keyView52", "keyOnTop"})
        EXPECT_FALSE(m.checked(m.idOfKey(QLatin1String(k)))) << k;
}

TEST(MenuTrees, PlainFormKeepsOnlyF12)
{
    SmartMenu m(QStringLiteral("SmartMenuXP1"), nullptr, nullptr);
    MenuSources s = plainSources();
    // The same sources with rotation −1 are built in both forms below. Only the full form checks
    // keyView51.
    s.rotation = -1;
    buildMainBar(m, false, s);
    expectRows(m, false);
    for (const auto &[parent, n] : kFullCounts) {
        // keyShortKeyMenu is missing entirely in the plain form, and keyHelp has one child fewer
        // (5 against 6).
        if (parent == "keyShortKeyMenu")
            continue;
        EXPECT_EQ(m.children(parent).size(), parent == "keyHelp" ? 5 : n) << parent.toStdString();
    }
    EXPECT_EQ(m.idOfKey(QStringLiteral("keyShortKeyMenu")), 0);
    EXPECT_EQ(m.idOfKey(QStringLiteral("QuitApp")), 0);
    const int ctrl = m.idOfKey(QStringLiteral("keyCtrlShortKeys"));
    EXPECT_EQ(m.captionOf(ctrl), MenuText::kShortcutsOn);
    EXPECT_EQ(m.modifiersOf(ctrl), 0);
    EXPECT_EQ(m.virtualKeyOf(ctrl), 123);
    // The plain form never shows a turn.
    EXPECT_FALSE(m.checked(m.idOfKey(QStringLiteral("keyView51"))));

    SmartMenu full(QStringLiteral("SmartMenuXP1"), nullptr, nullptr);
    buildMainBar(full, true, s);
    EXPECT_TRUE(full.checked(full.idOfKey(QStringLiteral("keyView51"))));
    EXPECT_FALSE(full.checked(full.idOfKey(QStringLiteral("keyView52"))));
}

TEST(MenuTrees, PopupsAndDrawingBarInBothForms)
{
    for (bool full : {true, false}) {
        SmartMenu p(QStringLiteral("SmartMenuXP2"), nullptr, nullptr);
        MenuSources s = plainSources();
        // The saved lists feed the popup's keyListShortcut items in the order given.
        s.savedLists = QStringList{"动画.OVlist", "b.OVlist"};
        buildPopups(p, full, s);
        EXPECT_EQ(keys(p, {}), (QStringList{"keyListRemove", "keyListShortcut", "keyRightMenu"}));
        const std::map<QString, int> counts = {{"keyListRemove", 5}, {"keyListShortcut", 11}, {"keyRightMenu", 19},
                                               {"keyForwardList", 2}, {"keyList", 11}, {"keyView3", 7},
                                               {"keyFunction", 10}, {"keyTools", 11}, {"keyMode", 3}};
        // These counts hold in both forms. Only captions and keys differ between them.
        for (const auto &[parent, n] : counts)
            EXPECT_EQ(p.children(parent).size(), n) << parent.toStdString();
        // "动画.OVlist" gets two blanks, one for each non-ASCII character, as in
        // DynamicCaptionsRoundTrip.
        EXPECT_EQ(p.captionOf(p.idOfKey(QStringLiteral("keyListShortcut0"))), QStringLiteral("动画.OVlist  "));
        EXPECT_EQ(p.captionOf(p.idOfKey(QStringLiteral("keyShortKeys"))), full ? MenuText::kShortcutsOff : MenuText::kShortcutsOn);
        EXPECT_EQ(p.captionOf(p.idOfKey(QStringLiteral("keyTools10"))), QStringLiteral("OrvaneFlash屏保      "));
        // Popup items never carry keys; their quality items are plain.
        for (int id : p.children(QStringLiteral("keyList")))
            EXPECT_EQ(p.virtualKeyOf(id), 0);
        EXPECT_FALSE(p.checked(p.idOfKey(QStringLiteral("keyView1High"))));
        EXPECT_TRUE(p.checked(p.idOfKey(QStringLiteral("keyList0"))));

        SmartMenu d(QStringLiteral("SmartMenuXP3"), nullptr, nullptr);
        buildDrawingBar(d, full);
        // The drawing bar's top captions depend on the form. The copy item has its keys only in
        // the full form, and the file menu has six children either way.
        EXPECT_EQ(d.captionOf(d.idOfKey(QStringLiteral("keyDrawFileMenu"))),
                  full ? QStringLiteral("文件  ") : QStringLiteral("绘图文件菜单      "));
        EXPECT_EQ(d.captionOf(d.idOfKey(QStringLiteral("keyDrawEditMenu"))),
                  full ? QStringLiteral("编辑  ") : QStringLiteral("绘图编辑菜单      "));
        const int copy = d.idOfKey(QStringLiteral("keyDrawEditMenu4"));
        EXPECT_EQ(d.captionOf(copy), QStringLiteral("复制到剪贴板      "));
        EXPECT_EQ(d.modifiersOf(copy), full ? 6 : 0);
        EXPECT_EQ(d.virtualKeyOf(copy), full ? 'S' : 0);
        EXPECT_EQ(d.children(QStringLiteral("keyDrawFileMenu")).size(), 6);
    }
}

TEST(MenuTrees, DynamicCaptionsRoundTrip)
{
    const struct {
        const char *text;
        int blanks;
    } cases[] = {
        {"/home/a/movie.swf", 0},
        {"/home/用户/动画 片段.swf", 6},
        {"D:\\Flash\\《猫和老鼠》第1集.swf", 8},
        {"收藏", 2},
        {"emoji 😀.swf", 1}, // outside GBK: four bytes, still one mark
    };
    for (const auto &c : cases) {
        // dynamicCaption adds one blank per non-ASCII character: "收藏" becomes "收藏  ", and the
        // emoji, a surrogate pair, counts once. textOfCaption must strip exactly those blanks to
        // get the text back.
        const QString text = QString::fromUtf8(c.text);
        const QString caption = text::dynamicCaption(text);
        EXPECT_EQ(caption, text + QString(c.blanks, QLatin1Char(' '))) << c.text;
        EXPECT_EQ(textOfCaption(caption), text) << c.text;
    }
}

TEST(MenuTrees, RecentFilesFollowTheHistoryOptions)
{
    MenuFixture f;
    const QString history = f.file("DATA/HISTORY.OVDATE");
    // Twenty records are written, but the recent menu below shows only the first five, followed by
    // a separator and keyHistory.
    for (int n = 1; n <= 20; ++n)
        records::write(history, n, RecordValue::text(QStringLiteral("/movies/第%1集.swf").arg(n)));

    f.commands.RebuildMenus();
    EXPECT_EQ(f.childKeys(f.bar, "keyRecent"),
              (QStringList{"keyRecent1", "keyRecent2", "keyRecent3", "keyRecent4", "keyRecent5", "", "keyHistory"}));
    EXPECT_EQ(f.bar.captionOf(f.bar.idOfKey("keyRecent2")), QStringLiteral("/movies/第2集.swf  "));

    // An empty record ends the list early.
    records::write(history, 3, RecordValue::text(QString()));
    f.commands.RebuildMenus();
    EXPECT_EQ(f.childKeys(f.bar, "keyRecent"), (QStringList{"keyRecent1", "keyRecent2", "", "keyHistory"}));

    f.options.set(Sets::MenuHistoryCount, QStringLiteral("0"));
    f.commands.RebuildMenus();
    EXPECT_EQ(f.childKeys(f.bar, "keyRecent"), QStringList{"keyHistory"});
    f.options.set(Sets::MenuHistoryCount, QStringLiteral("5"));
    // Setting NoHistory rebuilds the menus by itself, so no RebuildMenus call is made here, yet
    // the list still shrinks to keyHistory with a count of 5.
    f.options.set(Sets::NoHistory, 1); // its change rebuilds the menus
    EXPECT_EQ(f.childKeys(f.bar, "keyRecent"), QStringList{"keyHistory"});
}

TEST(MenuTrees, SavedListsSkinsAndFavourites)
{
    MenuFixture f;
    f.touch("lists/甲组.OVlist");
    f.touch("lists/b.OVlist");
    f.touch("skins/Blue.skin");
    f.touch("skins/Classic.skin");
    // Only the two .skin files become skin items; readme.txt is left out.
    f.touch("skins/readme.txt");
    QDir().mkpath(f.file("DATA/fav/动画"));
    QDir().mkpath(f.file("DATA/fav/games"));
    // The favourite entries are written as plain text under the Path field. Only the "动画" folder
    // gets any, so "games" gives an empty submenu.
    records::write(f.file("DATA/fav/动画/0.OVFav"), FavEntry::Path, RecordValue::text(QStringLiteral("/m/猫.swf")), RecordEncoding::PlainText);
    records::write(f.file("DATA/fav/动画/1.OVFav"), FavEntry::Path, RecordValue::text(QStringLiteral("/m/dog.swf")), RecordEncoding::PlainText);
    f.commands.RebuildMenus();

    // "b.OVlist" comes first though it was touched second. Its caption gets no blanks, while
    // "甲组.OVlist" gets two.
    EXPECT_EQ(f.childKeys(f.bar, "keyLoadList"), (QStringList{"keyLoadList0", "keyLoadList1"}));
    EXPECT_EQ(f.bar.captionOf(f.bar.idOfKey("keyLoadList0")), "b.OVlist");
    EXPECT_EQ(f.bar.captionOf(f.bar.idOfKey("keyLoadList1")), QStringLiteral("甲组.OVlist  "));
    EXPECT_EQ(f.childKeys(f.bar, "keyRemoveList"), (QStringList{"keyRemoveList0", "keyRemoveList1", "", "keyListDelThisList"}));
    EXPECT_EQ(f.childKeys(f.bar, "keyFunctionSkin"), (QStringList{"SkinMenu0", "SkinMenu1"}));
    EXPECT_EQ(f.bar.styleOf(f.bar.idOfKey("SkinMenu1")), 1);
    EXPECT_EQ(f.bar.captionOf(f.bar.idOfKey("SkinMenu1")), "Classic.skin");
    // The folder items carry the numbers 2 and 3, the places they take after keyFavTool and the
    // separator. Their entries are numbered after the folder, as in FavSecond30.
    EXPECT_EQ(f.childKeys(f.bar, "keyFav"), (QStringList{"keyFavTool", "", "FFavout2", "FFavout3"}));
    EXPECT_EQ(f.bar.captionOf(f.bar.idOfKey("FFavout3")), QStringLiteral("动画  "));
    EXPECT_EQ(f.childKeys(f.bar, "FFavout2"), QStringList{});
    EXPECT_EQ(f.childKeys(f.bar, "FFavout3"), (QStringList{"FavSecond30", "FavSecond31"}));
    EXPECT_EQ(f.bar.captionOf(f.bar.idOfKey("FavSecond30")), QStringLiteral("/m/猫.swf "));
    // The popup's list menu names the same files.
    EXPECT_EQ(f.childKeys(f.popups, "keyForwardList"), (QStringList{"keyListShortcut0", "keyListShortcut1"}));
    // Every rebuild hides the drawing bar.
    f.drawing.setVisible(true);
    f.commands.RebuildMenus();
    // The drawing bar was made visible on purpose, so this shows that the rebuild itself hides it.
    EXPECT_FALSE(f.drawing.isVisible());
}
