// The menu control: items by key, ids, check marks, clicks and the
// accelerators as key sequences.
#include "commands/smartmenu.h"

#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace orv;

TEST(SmartMenu, ItemsAreFoundByKeyAndKeepTheirCaptions)
{
    QMenuBar bar;
    // The menu puts its root items on the bar it is given, so the bar ends up with one action
    // here.
    SmartMenu m(QStringLiteral("SmartMenuXP1"), &bar, nullptr);
    // addItem returns the new item's id. The first string is the parent's key, and it is empty for
    // a root item.
    const int file = m.addItem({}, QStringLiteral("keyFile"), 0, QStringLiteral("文件  "));
    // The last two arguments give the accelerator as modifier flags and a key code: 2 with 'O'
    // becomes Ctrl+O.
    const int open = m.addItem(QStringLiteral("keyFile"), QStringLiteral("keyOpen"), 0, QStringLiteral("打开&Flash     "), 2, 'O');
    // An item with no key and type 3 becomes a separator, and its key reads back as empty.
    const int sep = m.addItem(QStringLiteral("keyFile"), QString(), 3, QString());
    const int order = m.addItem(QStringLiteral("keyFile"), QStringLiteral("keyList1"), 2, QStringLiteral("顺序播放    "));
    // A parent key that matches no item adds nothing and returns 0, the id that stands for no
    // item.
    EXPECT_EQ(m.addItem(QStringLiteral("noSuchParent"), QStringLiteral("x"), 0, QStringLiteral("x")), 0);

    EXPECT_EQ(m.idOfKey(QStringLiteral("keyOpen")), open);
    // Key lookup is case-sensitive and returns 0 when nothing matches.
    EXPECT_EQ(m.idOfKey(QStringLiteral("keyopen")), 0); // exact text only
    EXPECT_EQ(m.keyOf(open), "keyOpen");
    EXPECT_EQ(m.captionOf(open), "打开&Flash     ");
    EXPECT_EQ(m.keyOf(sep), "");
    // children with an empty key lists the root items, and lists of children keep the order in
    // which items were added.
    EXPECT_EQ(m.children({}), QList<int>{file});
    EXPECT_EQ(m.children(QStringLiteral("keyFile")), (QList<int>{open, sep, order}));
    // On the bar the root shows its caption; "&" shows as itself.
    ASSERT_EQ(bar.actions().size(), 1);
    EXPECT_EQ(bar.actions()[0]->text(), "文件  ");
    // In a menu the "&" is doubled, so it shows instead of marking a mnemonic, and the
    // accelerator's name follows a tab. The action's shortcut is the matching key sequence.
    EXPECT_EQ(m.actionOf(open)->text(), "打开&&Flash     \tCtrl+O");
    EXPECT_EQ(m.actionOf(open)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_TRUE(m.actionOf(sep)->isSeparator());

    // clear drops every item, every key lookup and the bar's actions.
    m.clear();
    EXPECT_EQ(m.count(), 0);
    EXPECT_EQ(m.idOfKey(QStringLiteral("keyOpen")), 0);
    EXPECT_TRUE(bar.actions().isEmpty());
}

TEST(SmartMenu, CheckMarksChangeOnlyWhenSet)
{
    SmartMenu m(QStringLiteral("SmartMenuXP2"), nullptr, nullptr);
    m.addItem({}, QStringLiteral("root"), 0, QStringLiteral("根  "));
    const int item = m.addItem(QStringLiteral("root"), QStringLiteral("keyList0"), 2, QStringLiteral("正常播放    "), 0, 0, true);
    QSignalSpy spy(&m, &SmartMenu::itemClicked);
    // Triggering the action emits itemClicked with the item's id. Afterwards the item is checked
    // both in the menu's own state and on the action.
    m.actionOf(item)->trigger(); // as a mouse click would
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toInt(), item);
    EXPECT_TRUE(m.checked(item));
    EXPECT_TRUE(m.actionOf(item)->isChecked());
    // setChecked clears the mark in both places at once.
    m.setChecked(item, false);
    EXPECT_FALSE(m.checked(item));
    EXPECT_FALSE(m.actionOf(item)->isChecked());
}

TEST(SmartMenu, VirtualKeysBecomeKeySequencesAndNames)
{
    // Each row pairs modifier flags and a key code with the key combination and name they must
    // give. The flags add up: 2 is Ctrl, 4 is Alt and 6 is both. Keypad codes gain the keypad
    // modifier and a "Num" name.
    const struct {
        int mods, vk;
        QKeyCombination key;
        const char *text;
    } cases[] = {
        {2, 'O', QKeyCombination(Qt::ControlModifier, Qt::Key_O), "Ctrl+O"},
        {6, 'S', QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S), "Ctrl+Alt+S"},
        {4, 115, QKeyCombination(Qt::AltModifier, Qt::Key_F4), "Alt+F4"},
        {0, 123, QKeyCombination(Qt::Key_F12), "F12"},
        {2, '7', QKeyCombination(Qt::ControlModifier, Qt::Key_7), "Ctrl+7"},
        {0, 100, QKeyCombination(Qt::KeypadModifier, Qt::Key_4), "Num 4"},
        {2, 107, QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus), "Ctrl+Num +"},
        {0, 109, QKeyCombination(Qt::KeypadModifier, Qt::Key_Minus), "Num -"},
        {0, 106, QKeyCombination(Qt::KeypadModifier, Qt::Key_Asterisk), "Num *"},
        {0, 111, QKeyCombination(Qt::KeypadModifier, Qt::Key_Slash), "Num /"},
        {0, 110, QKeyCombination(Qt::KeypadModifier, Qt::Key_Period), "Num Del"},
        {0, 32, QKeyCombination(Qt::Key_Space), "Space"},
        {0, 27, QKeyCombination(Qt::Key_Escape), "Esc"},
        {0, 33, QKeyCombination(Qt::Key_PageUp), "PageUp"},
        {0, 34, QKeyCombination(Qt::Key_PageDown), "PageDown"},
        {0, 36, QKeyCombination(Qt::Key_Home), "Home"},
        {0, 35, QKeyCombination(Qt::Key_End), "End"},
        {0, 46, QKeyCombination(Qt::Key_Delete), "Delete"},
        {0, 8, QKeyCombination(Qt::Key_Backspace), "Backspace"},
        {0, 45, QKeyCombination(Qt::Key_Insert), "Insert"},
        {0, 186, QKeyCombination(Qt::Key_Semicolon), ";"},
        {0, 188, QKeyCombination(Qt::Key_Comma), ","},
        {0, 190, QKeyCombination(Qt::Key_Period), "."},
        {0, 191, QKeyCombination(Qt::Key_Slash), "/"},
        {0, 219, QKeyCombination(Qt::Key_BracketLeft), "["},
        {0, 221, QKeyCombination(Qt::Key_BracketRight), "]"},
        {0, 222, QKeyCombination(Qt::Key_Apostrophe), "'"},
    };
    for (const auto &c : cases) {
        // Only the first returned sequence is compared here, and the name comes from keyText with
        // the same inputs.
        const QList<QKeySequence> seqs = keySequencesFor(c.mods, c.vk);
        ASSERT_FALSE(seqs.isEmpty()) << c.vk;
        EXPECT_EQ(seqs[0], QKeySequence(c.key)) << c.mods << " " << c.vk;
        EXPECT_EQ(keyText(c.mods, c.vk), QLatin1String(c.text));
    }
    // Enter answers both Enter keys; code 0 is no key.
    EXPECT_EQ(keySequencesFor(0, 13),
              (QList<QKeySequence>{QKeySequence(Qt::Key_Return), QKeySequence(Qt::KeypadModifier | Qt::Key_Enter)}));
    // Code 0 yields no sequence even with Ctrl set.
    EXPECT_TRUE(keySequencesFor(2, 0).isEmpty());
}

TEST(SmartMenu, AcceleratorsFireWhileTheBarIsHidden)
{
    QWidget window;
    auto *bar = new QMenuBar(&window);
    // Keys sent to the window passed third are matched against the accelerators, whether or not
    // the bar is visible.
    SmartMenu m(QStringLiteral("SmartMenuXP1"), bar, &window);
    m.addItem({}, QStringLiteral("keyList"), 0, QStringLiteral("列表  "));
    const int order = m.addItem(QStringLiteral("keyList"), QStringLiteral("keyList1"), 2, QStringLiteral("顺序播放    "), 2, '7');
    const int del = m.addItem(QStringLiteral("keyList"), QStringLiteral("keyListRemove1"), 0, QStringLiteral("删除所选项目      "), 0, 46);
    QSignalSpy spy(&m, &SmartMenu::itemClicked);
    window.show();
    window.activateWindow();
    // Key clicks are only delivered reliably to an active window, so the test waits for activation
    // before sending them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    bar->hide();
    QTest::keyClick(&window, Qt::Key_7, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Delete);
    // Ctrl+8 matches nothing, so exactly two signals arrive, in the order the keys were pressed.
    QTest::keyClick(&window, Qt::Key_8, Qt::ControlModifier); // no such accelerator
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[0][0].toInt(), order);
    EXPECT_EQ(spy[1][0].toInt(), del);
}

TEST(SmartMenu, KeypadAcceleratorsFireOnlyFromTheKeypad)
{
    QWidget window;
    auto *bar = new QMenuBar(&window);
    // Keys go to a focused child rather than to the window itself, and they must still reach the
    // menu.
    auto *focus = new QWidget(&window); // the movie has the focus
    focus->setFocusPolicy(Qt::StrongFocus);
    SmartMenu m(QStringLiteral("SmartMenuXP1"), bar, &window);
    m.addItem({}, QStringLiteral("keyView"), 0, QStringLiteral("画面  "));
    const int zoomIn = m.addItem(QStringLiteral("keyView"), QStringLiteral("keyView41"), 0, QStringLiteral("放大    "), 0, 107);
    const int page = m.addItem(QStringLiteral("keyView"), QStringLiteral("keyView42"), 0, QStringLiteral("页    "), 2, 100);
    // Code 13 is Enter, which answers the keypad's Enter as well.
    const int restore = m.addItem(QStringLiteral("keyView"), QStringLiteral("keyView43"), 0, QStringLiteral("复原    "), 0, 13);
    QSignalSpy spy(&m, &SmartMenu::itemClicked);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    focus->setFocus();
    // Shown as the key tables name them, but no Qt shortcut of their own.
    EXPECT_EQ(m.actionOf(zoomIn)->text(), "放大    \tNum +");
    // Keypad accelerators carry no QAction shortcut and are matched by the menu itself. As a
    // result, the main keyboard's + and a plain Ctrl+4 fire nothing.
    EXPECT_TRUE(m.actionOf(zoomIn)->shortcuts().isEmpty());

    QTest::keyClick(focus, Qt::Key_Plus); // the main keyboard's "+"
    QTest::keyClick(focus, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(spy.size(), 0);
    // With the keypad modifier the same keys fire, and keypad Enter fires the code 13 item. Keypad
    // 5 has no item, so three signals arrive.
    QTest::keyClick(focus, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(focus, Qt::Key_4, Qt::ControlModifier | Qt::KeypadModifier);
    QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(focus, Qt::Key_5, Qt::KeypadModifier); // no such accelerator
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy[0][0].toInt(), zoomIn);
    EXPECT_EQ(spy[1][0].toInt(), page);
    EXPECT_EQ(spy[2][0].toInt(), restore);

    // Another window's keys are not ours unless it is added.
    QWidget other;
    other.show();
    // Keys in a window the menu was not given are ignored until addKeyWindow adds it; after that,
    // keypad + fires again.
    QTest::keyClick(&other, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(spy.size(), 3);
    m.addKeyWindow(&other);
    QTest::keyClick(&other, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(spy.size(), 4);
}
