/*
 * Tests exercise a falling-block game held in BlockGame: a grid read and written by 1-based row
 * and column (20 x 10 as the tests use it), seven piece kinds, and numbered pictures for each
 * kind's turns. The constructor takes a draw function that returns a number in [0,1], and newGame
 * and piece starts map it to a kind. Tests usually skip play: they set cells, call placePiece to
 * put a piece at a 0-based left and top offset, then call dropStep, moveLeft, moveRight or rotate.
 * rowRemoved and boardCleared hooks report line clears and restarts.
 */
#include "game/blockgame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using orv::BlockCell;
using orv::BlockGame;

namespace {

int orientations(int kind)
{
    // Matches the pictureFor table below: kind 7 has one picture, kinds 1, 2 and 6 alternate
    // between two, and the rest have four.
    return kind == 7 ? 1 : (kind == 1 || kind == 2 || kind == 6) ? 2 : 4;
}

void fillRow(BlockGame &g, int row, int except = 0)
{
    // Columns start at 1, so the default except = 0 fills the whole row.
    for (int c = 1; c <= BlockGame::kColumns; ++c)
        g.setCell(row, c, c != except);
}

bool boardEmpty(const BlockGame &g)
{
    for (int r = 1; r <= BlockGame::kRows; ++r)
        for (int c = 1; c <= BlockGame::kColumns; ++c)
            if (g.isSet(r, c))
                return false;
    return true;
}

bool isPieceCell(const std::vector<BlockCell> &cells, int row, int column)
{
    // Needs BlockCell to compare equal by row and column.
    return std::find(cells.begin(), cells.end(), BlockCell{row, column}) != cells.end();
}

} // namespace

TEST(BlockPictures, EveryPictureHasFourCellsFillingItsBox)
{
    for (int n = BlockGame::kFirstPicture; n <= BlockGame::kLastPicture; ++n) {
        const auto &p = BlockGame::picture(n);
        int count = 0;
        // has takes the column offset first, then the row offset.
        std::vector<bool> rowUsed(p.height), colUsed(p.width);
        for (int dy = 0; dy < p.height; ++dy)
            for (int dx = 0; dx < p.width; ++dx)
                if (p.has(dx, dy)) {
                    ++count;
                    rowUsed[dy] = colUsed[dx] = true;
                }
        EXPECT_EQ(count, 4) << n;
        // Every row and column of the box holding a cell proves the box is tight around the four
        // cells.
        EXPECT_EQ(std::count(rowUsed.begin(), rowUsed.end(), true), p.height) << n;
        EXPECT_EQ(std::count(colUsed.begin(), colUsed.end(), true), p.width) << n;
    }
}

TEST(BlockPictures, ShapesAndTurnSequence)
{
    // The corners that tell the pictures of one kind apart.
    EXPECT_TRUE(BlockGame::picture(13).has(0, 0) && !BlockGame::picture(13).has(2, 0));
    EXPECT_TRUE(BlockGame::picture(27).has(2, 0) && !BlockGame::picture(27).has(0, 0));
    EXPECT_TRUE(BlockGame::picture(15).has(0, 0) && !BlockGame::picture(15).has(0, 2));
    EXPECT_TRUE(BlockGame::picture(16).has(2, 0) && !BlockGame::picture(16).has(0, 0));
    EXPECT_TRUE(BlockGame::picture(17).has(0, 0) && !BlockGame::picture(17).has(1, 0));
    EXPECT_TRUE(BlockGame::picture(18).has(0, 1) && !BlockGame::picture(18).has(2, 1));
    EXPECT_TRUE(BlockGame::picture(19).has(1, 0) && !BlockGame::picture(19).has(0, 0));
    EXPECT_TRUE(BlockGame::picture(21).has(1, 1) && !BlockGame::picture(21).has(0, 1));
    EXPECT_TRUE(BlockGame::picture(23).has(0, 2) && !BlockGame::picture(23).has(1, 2));
    EXPECT_TRUE(BlockGame::picture(25).has(0, 2) && !BlockGame::picture(25).has(0, 0));

    // Row 0 is unused because kinds start at 1.
    const int expected[8][4] = {{}, {11, 12, 11, 12}, {13, 14, 13, 14}, {15, 16, 17, 18},
                                {19, 20, 21, 22}, {23, 24, 25, 26}, {27, 28, 27, 28}, {29, 29, 29, 29}};
    for (int kind = 1; kind <= 7; ++kind)
        for (int counter = 0; counter < 4; ++counter)
            EXPECT_EQ(BlockGame::pictureFor(kind, counter), expected[kind][counter]);
    // The turn counter wraps modulo 4: 6 behaves as 2, giving picture 17.
    EXPECT_EQ(BlockGame::pictureFor(3, 6), 17);
}

TEST(BlockGame, NewGameStartsThePreviousNextPieceAtTheTop)
{
    std::vector<double> draws = {0.5, 0.0, 0.99};
    size_t i = 0;
    BlockGame g([&] { return draws[i++ % draws.size()]; });
    g.setCell(20, 3, true);
    g.newGame();
    EXPECT_TRUE(boardEmpty(g));
    // The draws map as floor(r * 7) + 1, so 0.5 * 7 = 3.5 gives kind 4 and 0.0 gives kind 1.
    EXPECT_EQ(g.kind(), 4);
    EXPECT_EQ(g.nextKind(), 1);
    EXPECT_EQ(g.left(), 4);
    EXPECT_EQ(g.top(), 0);
    EXPECT_EQ(g.counter(), 0);
}

TEST(BlockGame, NextKindFollowsTheDrawAndStaysWithinSeven)
{
    struct Case { double r; int kind; };
    // 0.1428 * 7 = 0.9996 gives 1, and 0.1429 * 7 = 1.0003 gives 2. A draw of exactly 1.0 would
    // give 8 but must stay at 7.
    for (Case c : {Case{0.0, 1}, Case{0.1428, 1}, Case{0.1429, 2}, Case{0.5, 4}, Case{0.9999999, 7}, Case{1.0, 7}}) {
        BlockGame g([&] { return c.r; });
        g.newGame();
        EXPECT_EQ(g.nextKind(), c.kind) << c.r;
    }
    // A default-built game uses its own draws, and 700 games must reach all seven kinds.
    BlockGame g;
    std::vector<bool> seen(8);
    for (int i = 0; i < 700; ++i) {
        g.newGame();
        ASSERT_GE(g.nextKind(), 1);
        ASSERT_LE(g.nextKind(), 7);
        seen[g.nextKind()] = true;
    }
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), true), 7);
}

TEST(BlockGame, PieceFallsOneRowPerStepUntilItLands)
{
    BlockGame g([] { return 0.99; });
    // Kind 7 at left 4 covers columns 5 and 6. Its two rows are top + 1 and top + 2, so it reaches
    // the floor at top 18.
    g.placePiece(7, 4, 0);
    for (int step = 1; step <= 18; ++step) {
        g.dropStep();
        EXPECT_EQ(g.top(), step);
    }
    EXPECT_TRUE(g.landsNow());
    g.dropStep();
    // Landing writes the piece into the grid at rows 19-20.
    EXPECT_TRUE(g.isSet(19, 5) && g.isSet(20, 6));
    // The 0.99 draw puts another kind 7 at the top.
    EXPECT_EQ(g.top(), 0); // the next piece is in play
}

TEST(BlockGame, FourRowsUnderAnUprightIVanishTogether)
{
    BlockGame g([] { return 0.99; });
    std::vector<int> removed;
    g.setHooks({.rowRemoved = [&](int row) { removed.push_back(row); }});
    for (int r = 17; r <= 20; ++r)
        fillRow(g, r, 5);
    g.setCell(16, 1, true);
    g.setCell(15, 2, true);
    g.placePiece(1, 4, 16);
    g.dropStep();
    // Each removal shifts the rows above down into row 20, so row 20 is reported four times.
    EXPECT_EQ(removed, (std::vector<int>{20, 20, 20, 20}));
    for (int r = 1; r <= 20; ++r)
        for (int c = 1; c <= 10; ++c)
            EXPECT_EQ(g.isSet(r, c), (r == 20 && c == 1) || (r == 19 && c == 2)) << r << "," << c;
}

TEST(BlockGame, RowsAreExaminedAgainAfterTheRowsAboveMoveDown)
{
    BlockGame g([] { return 0.99; });
    std::vector<int> removed;
    g.setHooks({.rowRemoved = [&](int row) { removed.push_back(row); }});
    fillRow(g, 20, 5);
    fillRow(g, 19, 1);
    fillRow(g, 18, 5);
    fillRow(g, 17, 1);
    g.placePiece(1, 4, 16);
    g.dropStep();
    // Removing row 20 brings the now full old row 18 down to 19, which is examined again. Old rows
    // 19 and 17 survive.
    EXPECT_EQ(removed, (std::vector<int>{20, 19}));
    for (int c = 1; c <= 10; ++c) {
        EXPECT_EQ(g.isSet(20, c), c != 1);
        EXPECT_EQ(g.isSet(19, c), c != 1);
        EXPECT_FALSE(g.isSet(18, c));
    }
}

TEST(BlockGame, LandingHighRestartsTheGame)
{
    struct Case { int top; bool restarts; };
    for (Case c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        BlockGame g([] { return 0.2; }); // Z pieces follow, clear of the stack
        int cleared = 0;
        g.setHooks({.boardCleared = [&] { ++cleared; }});
        // Column 5 fills from row top + 3 down. A kind 7 piece on rows top + 1 and top + 2
        // therefore rests on it at once.
        for (int r = c.top + 3; r <= 20; ++r)
            g.setCell(r, 5, true);
        g.placePiece(7, 4, c.top);
        ASSERT_TRUE(g.landsNow());
        g.dropStep();
        // Landing with top 0 or 1 restarts the game once through boardCleared, while top 2 only
        // lands.
        EXPECT_EQ(cleared, c.restarts ? 1 : 0) << c.top;
        EXPECT_EQ(boardEmpty(g), c.restarts) << c.top;
        EXPECT_EQ(g.top(), 0);
        EXPECT_TRUE(g.playing());
    }
}

TEST(BlockGame, PieceStartedInsideAnOverhangRestartsInsteadOfFallingThrough)
{
    // A T pointing down landed at Top 2 leaves row 4 open under its left end.
    BlockGame g([] { return 0.0; });
    for (int c : {5, 6, 7})
        g.setCell(3, c, true);
    g.setCell(4, 6, true);
    g.setNextKind(5); // J: its upright stem reaches row 3 in column 5
    // The new piece overlaps the stack where it starts. The game restarts and clears the board,
    // and the piece never moves down.
    g.startPiece();
    EXPECT_TRUE(boardEmpty(g));
    EXPECT_EQ(g.top(), 0);
}

TEST(BlockGame, WallsAndStackStopEveryPieceInEveryOrientation)
{
    for (int kind = 1; kind <= 7; ++kind) {
        for (int counter = 0; counter < orientations(kind); ++counter) {
            const auto &p = BlockGame::picture(BlockGame::pictureFor(kind, counter));
            // Three free rows stay below the piece, so nothing under it blocks and row + 1 stays
            // inside the grid.
            const int top = 20 - p.height - 3;
            for (int left = 0; left + p.width <= 10; ++left) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " counter " << counter << " left " << left);
                BlockGame g;
                g.placePiece(kind, left, top, counter);
                EXPECT_FALSE(g.landsNow());
                EXPECT_EQ(g.moveLeft(), left > 0);
                // The piece is placed again because a successful move changed left.
                g.placePiece(kind, left, top, counter);
                EXPECT_EQ(g.moveRight(), left + p.width < 10);

                g.placePiece(kind, left, top, counter);
                const auto cells = g.cells();
                for (const BlockCell &c : cells) {
                    // Each empty cell beside the piece is blocked one at a time and then freed, so
                    // the stack alone must stop the move.
                    if (!isPieceCell(cells, c.row, c.column - 1) && c.column > 1) {
                        g.setCell(c.row, c.column - 1, true);
                        EXPECT_FALSE(g.moveLeft());
                        g.setCell(c.row, c.column - 1, false);
                    }
                    if (!isPieceCell(cells, c.row, c.column + 1) && c.column < 10) {
                        g.setCell(c.row, c.column + 1, true);
                        EXPECT_FALSE(g.moveRight());
                        g.setCell(c.row, c.column + 1, false);
                    }
                    if (!isPieceCell(cells, c.row + 1, c.column)) {
                        g.setCell(c.row + 1, c.column, true);
                        EXPECT_TRUE(g.landsNow());
                        g.setCell(c.row + 1, c.column, false);
                    }
                }
                // Every blocked move left the position unchanged.
                EXPECT_EQ(g.left(), left);
                g.placePiece(kind, left, 20 - p.height, counter);
                EXPECT_TRUE(g.landsNow());
            }
        }
    }
}

TEST(BlockGame, TurnsPlaceThePieceAsTheRulesSay)
{
    struct Case {
        const char *what;
        int kind, counter, left, top;
        std::vector<BlockCell> blocked;
        bool turns;
        int newLeft, newTop;
    };
    const std::vector<Case> cases = {
        {"I upright in open space lies one to the left", 1, 0, 4, 5, {}, true, 3, 8},
        {"I against the left wall keeps its column", 1, 0, 0, 5, {}, true, 0, 8},
        {"I against the right wall ends at the wall", 1, 0, 9, 5, {}, true, 6, 8},
        {"I one from the right wall ends at the wall", 1, 0, 8, 5, {}, true, 6, 8},
        {"I next to a stack keeps its column", 1, 0, 4, 5, {{9, 4}}, true, 4, 8},
        {"I between close walls cannot lie", 1, 0, 4, 5, {{9, 3}, {9, 7}}, false, 4, 5},
        {"lying I stands on its own bottom row", 1, 1, 3, 8, {}, true, 4, 5},
        {"lying I at the top hangs down", 1, 1, 3, 0, {}, true, 4, 0},
        {"lying I on the floor rises", 1, 1, 3, 19, {}, true, 4, 16},
        {"upright Z lies one row down", 2, 1, 3, 5, {}, true, 3, 6},
        {"upright Z at the right wall", 2, 1, 8, 5, {}, true, 7, 6},
        {"upright L next to a stack on its right", 3, 0, 4, 5, {{7, 7}, {8, 7}}, true, 3, 6},
        {"upright J walled in both sides cannot lie", 5, 2, 4, 5, {{8, 4}, {8, 7}}, false, 4, 5},
        {"lying T stands up in place", 4, 0, 3, 5, {}, true, 3, 5},
        {"lying T on the floor rises one row", 4, 0, 3, 18, {}, true, 3, 17},
        {"lying S under a ceiling and over a stack cannot stand", 6, 0, 3, 5, {{5, 4}, {8, 4}}, false, 3, 5},
        {"a set cell inside the box forbids the turn", 3, 0, 4, 5, {{7, 5}}, false, 4, 5},
        {"O never turns", 7, 0, 4, 5, {}, false, 4, 5},
    };
    for (const Case &c : cases) {
        BlockGame g;
        for (const BlockCell &b : c.blocked)
            g.setCell(b.row, b.column, true);
        g.placePiece(c.kind, c.left, c.top, c.counter);
        // rotate reports success and moves the piece to new left and top values, which each case
        // gives.
        EXPECT_EQ(g.rotate(), c.turns) << c.what;
        EXPECT_EQ(g.left(), c.newLeft) << c.what;
        EXPECT_EQ(g.top(), c.newTop) << c.what;
        EXPECT_EQ(g.counter(), c.counter + (c.turns ? 1 : 0)) << c.what;
    }
}

TEST(BlockGame, TurnedPieceNeverOverlapsTheStackOrTheWalls)
{
    std::mt19937 rng(20240611);
    int turns = 0;
    for (int board = 0; board < 300; ++board) {
        BlockGame base;
        // board % 10 steps density from 0.05 up to 0.59 in steps of 0.06.
        const double density = 0.05 + 0.6 * (board % 10) / 10.0;
        std::bernoulli_distribution set(density);
        for (int r = 1; r <= 20; ++r)
            for (int c = 1; c <= 10; ++c)
                base.setCell(r, c, set(rng));
        BlockGame &g = base;
        for (int kind = 1; kind <= 7; ++kind) {
            for (int counter = 0; counter < 4; ++counter) {
                const auto &p = BlockGame::picture(BlockGame::pictureFor(kind, counter));
                for (int top = 0; top + p.height <= 20; ++top) {
                    for (int left = 0; left + p.width <= 10; ++left) {
                        g.placePiece(kind, left, top, counter);
                        const auto before = g.cells();
                        // Start positions that already overlap the stack are skipped.
                        if (std::any_of(before.begin(), before.end(),
                                        [&](const BlockCell &c) { return g.isSet(c.row, c.column); }))
                            continue;
                        if (!g.rotate())
                            continue;
                        ++turns;
                        // A successful turn advances the picture to the next counter's picture.
                        ASSERT_EQ(g.pictureNumber(), BlockGame::pictureFor(kind, counter + 1));
                        for (const BlockCell &c : g.cells()) {
                            ASSERT_TRUE(c.row >= 1 && c.row <= 20 && c.column >= 1 && c.column <= 10)
                                << "kind " << kind << " counter " << counter << " at " << left << "," << top;
                            ASSERT_FALSE(g.isSet(c.row, c.column))
                                << "kind " << kind << " counter " << counter << " at " << left << "," << top;
                        }
                        ASSERT_GE(g.top(), 0);
                        ASSERT_GE(g.left(), 0);
                    }
                }
            }
        }
    }
    // This proves the random boards allowed some turns, so the checks above actually ran.
    EXPECT_GT(turns, 0);
}
