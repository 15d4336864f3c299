/*
 * Tests build a frmForm and reach its parts by object name: the fixture finds the speed scroll
 * bar, the speed label, the drop timer and the board picture, and each test checks one behaviour
 * through them and through form.game(). The tests call newGame before placing pieces and call
 * dropStep themselves instead of waiting for tmrDrop, so nothing depends on timing. Board checks
 * read pixels of the board's picture, game checks read the game model, and the last test compares
 * the two.
 */
#include "game/frmform.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using orv::blockfall::BoardPicture;
using orv::blockfall::frmForm;

namespace {

// A fresh frmForm for each test; each pointer is looked up once at construction and is null when
// no child with that name and type exists, which the first test asserts before any use.
struct Window : testing::Test {
    frmForm form;
    QScrollBar *speed = form.findChild<QScrollBar *>("VScroll1");
    QLabel *number = form.findChild<QLabel *>("Label4");
    QTimer *timer = form.findChild<QTimer *>("tmrDrop");
    BoardPicture *board = form.findChild<BoardPicture *>("picBackGround");

    QAction *action(const char *name) { return form.findChild<QAction *>(name); }
    // Cells are 20 pixels square and rows and columns count from 1; the sample is the cell's
    // centre, e.g. row 19, column 1 reads pixel (10, 370). A non-zero alpha counts as painted, so
    // empty cells must be fully transparent.
    bool painted(int row, int column)
    {
        return qAlpha(board->picture().pixel((column - 1) * 20 + 10, (row - 1) * 20 + 10)) != 0;
    }
};

} // namespace

TEST_F(Window, ControlsStartAsTheGameDescribesThem)
{
    ASSERT_TRUE(speed && number && timer && board);
    EXPECT_EQ(speed->orientation(), Qt::Vertical);
    EXPECT_EQ(speed->minimum(), 100);
    EXPECT_EQ(speed->maximum(), 1000);
    EXPECT_EQ(speed->singleStep(), 100);
    EXPECT_EQ(speed->value(), 800);
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(form.game().playing());
    // 200 by 400 pixels is 10 columns by 20 rows of the 20-pixel cells that painted() assumes.
    EXPECT_EQ(board->contentsRect().size(), QSize(200, 400));
    for (const char *text : {"速度：", "快", "慢"}) {
        bool found = false;
        for (QLabel *l : form.findChildren<QLabel *>())
            found |= l->text() == QString::fromUtf8(text);
        EXPECT_TRUE(found) << text;
    }
    QMenu *menu = form.menuBar()->findChild<QMenu *>("mnuGame");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), QStringLiteral("游戏(&G)"));
    EXPECT_EQ(action("mnuNew")->text(), QStringLiteral("新游戏"));
    EXPECT_EQ(action("mnuNew")->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(action("mnuAbout")->text(), QStringLiteral("关于"));
    EXPECT_EQ(action("mnuExit")->text(), QStringLiteral("退出"));
    EXPECT_EQ(action("mnuExit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_TRUE(menu->actions().at(2)->isSeparator());
}

TEST_F(Window, SpeedBarSetsTheIntervalAndTheShownSpeed)
{
    struct Case { int value; const char *shown; };
    // The timer interval is the bar value itself, while the shown number is 1100 minus it: 100
    // shows 1000, 1000 shows 100, 500 shows 600.
    for (Case c : {Case{100, "1000"}, Case{1000, "100"}, Case{500, "600"}}) {
        speed->setValue(c.value);
        EXPECT_EQ(timer->interval(), c.value);
        EXPECT_EQ(number->text(), QString::fromLatin1(c.shown));
    }
    // A value set before newGame survives the timer being started.
    speed->setValue(300);
    form.newGame();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 300);
}

TEST_F(Window, NextPieceButtonHidesAndShowsThePicture)
{
    auto *button = form.findChild<QPushButton *>("Commannd1");
    auto *next = form.findChild<QLabel *>("imgPictureNext");
    form.newGame();
    EXPECT_FALSE(next->pixmap().isNull());
    EXPECT_EQ(button->text(), QStringLiteral("隐藏(&D)"));
    button->click();
    EXPECT_EQ(button->text(), QStringLiteral("显示(&S)"));
    EXPECT_TRUE(next->isHidden());
    button->click();
    EXPECT_EQ(button->text(), QStringLiteral("隐藏(&D)"));
    EXPECT_FALSE(next->isHidden());
}

TEST_F(Window, ArrowKeysSteerWhicheverControlHasTheFocus)
{
    form.show();
    form.newGame();
    form.game().placePiece(1, 4, 5);
    auto *button = form.findChild<QPushButton *>("Commannd1");
    // Arrow keys reach the game even when a button has the focus: Left moves the piece's left
    // column from 4 to 3, and Right on the scroll bar moves it back instead of moving the bar.
    QTest::keyClick(button, Qt::Key_Left);
    EXPECT_EQ(form.game().left(), 3);
    QTest::keyClick(speed, Qt::Key_Right);
    EXPECT_EQ(form.game().left(), 4);
    // Up changes the game's counter to 1 while the bar stays at 800.
    QTest::keyClick(speed, Qt::Key_Up);
    EXPECT_EQ(form.game().counter(), 1);
    EXPECT_EQ(speed->value(), 800);
    const int top = form.game().top();
    // Down on the board moves the piece one row lower.
    QTest::keyClick(board, Qt::Key_Down);
    EXPECT_EQ(form.game().top(), top + 1);
}

TEST_F(Window, SpeedBarHandsTheFocusBackToTheBoard)
{
    form.show();
    // The form must be the active window for setFocus to take effect; processEvents then lets the
    // form react before the check.
    QApplication::setActiveWindow(&form);
    speed->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(speed->hasFocus());
}

TEST_F(Window, LandedPiecesStayPaintedAndVanishWithTheirRows)
{
    form.newGame();
    orv::BlockGame &g = form.game();
    // Each piece is placed at row 18 and landed by one dropStep; the checks below expect rows 19
    // and 20 painted where pieces landed and row 18 at column 1 left empty.
    for (int left : {0, 2, 4, 6}) {
        g.placePiece(7, left, 18);
        form.dropStep();
    }
    g.placePiece(1, 8, 16);
    form.dropStep();
    EXPECT_TRUE(painted(19, 1) && painted(20, 8) && painted(17, 9));
    EXPECT_FALSE(painted(18, 1) || painted(20, 10));

    g.placePiece(1, 9, 16); // completes rows 19 and 20
    form.dropStep();
    // Once the two bottom rows are removed, only what stood above them at columns 9 and 10
    // remains, moved down into rows 19 and 20; every other cell of rows 17 to 20 must be clear.
    for (int row = 17; row <= 20; ++row)
        for (int column = 1; column <= 10; ++column)
            EXPECT_EQ(painted(row, column), row >= 19 && column >= 9) << row << "," << column;
    // The game model agrees with what the picture shows.
    EXPECT_TRUE(g.isSet(19, 9) && g.isSet(20, 10) && !g.isSet(20, 1));
}
