/*
 * Runs a falling-block game on a 20-by-10 boolean board with 1-based rows and columns. The piece
 * in play is described by a kind, a rotation counter and the zero-based offset (left_, top_) of
 * its picture box. Pictures come from a fixed table of 19 cell masks, which pictureFor picks from.
 * newGame clears the board and calls startPiece. dropStep either moves the piece down or calls
 * land, which writes the piece into the board, removes full rows and starts the next piece. Each
 * board change is reported through the hooks in the order it happens, so a listener can mirror it.
 */
#include "game/blockgame.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orv {

namespace {

// Pictures drawn as rows of text, 'X' where the piece has a cell.
PiecePicture draw(std::initializer_list<const char *> rows)
{
    // Rows may hold at most four characters, and there may be at most four rows, so that every bit
    // fits the 16-bit mask. Width counts dots too: {"XX.", ".XX"} sets bits 0, 1, 5 and 6, with
    // width 3 and height 2.
    PiecePicture p;
    int dy = 0;
    for (const char *row : rows) {
        int dx = 0;
        for (const char *c = row; *c; ++c, ++dx)
            if (*c == 'X')
                p.mask |= std::uint16_t(1u << (dy * 4 + dx));
        p.width = std::max(p.width, dx);
        ++dy;
    }
    p.height = dy;
    return p;
}

const std::array<PiecePicture, 19> &pictures()
{
    // The table is built once, on the first call. An entry's index is its picture number minus
    // kFirstPicture, so the trailing numbers are the ones pictureFor returns.
    static const std::array<PiecePicture, 19> table = {
        draw({"X", "X", "X", "X"}),  // 11 I upright
        draw({"XXXX"}),              // 12 I lying
        draw({"XX.", ".XX"}),        // 13 Z
        draw({".X", "XX", "X."}),    // 14
        draw({"XX", ".X", ".X"}),    // 15 L
        draw({"..X", "XXX"}),        // 16
        draw({"X.", "X.", "XX"}),    // 17
        draw({"XXX", "X.."}),        // 18
        draw({".X.", "XXX"}),        // 19 T point up
        draw({"X.", "XX", "X."}),    // 20 point right
        draw({"XXX", ".X."}),        // 21 point down
        draw({".X", "XX", ".X"}),    // 22 point left
        draw({"XX", "X.", "X."}),    // 23 J
        draw({"XXX", "..X"}),        // 24
        draw({".X", ".X", "XX"}),    // 25
        draw({"X..", "XXX"}),        // 26
        draw({".XX", "XX."}),        // 27 S
        draw({"X.", "XX", ".X"}),    // 28
        draw({"XX", "XX"}),          // 29 O
    };
    return table;
}

} // namespace

BlockGame::BlockGame(Random random)
    : random_(std::move(random))
    , engine_(static_cast<std::mt19937::result_type>(
          std::chrono::high_resolution_clock::now().time_since_epoch().count()))
{
}

const PiecePicture &BlockGame::picture(int number)
{
    // Out-of-range numbers are clamped, not rejected: 0 gives picture 11, and 40 gives picture 29.
    number = std::clamp(number, kFirstPicture, kLastPicture);
    return pictures()[number - kFirstPicture];
}

int BlockGame::pictureFor(int kind, int counter)
{
    // Kinds 1, 2 and 6 alternate between two pictures by counter parity, and kinds 3 to 5 cycle
    // through four. Kind 7 and any other value get picture 29. For example, kind 4 at counter 6
    // gives 19 + 2 = 21.
    switch (kind) {
    case 1: return counter % 2 ? 12 : 11;
    case 2: return counter % 2 ? 14 : 13;
    case 3: return 15 + counter % 4;
    case 4: return 19 + counter % 4;
    case 5: return 23 + counter % 4;
    case 6: return counter % 2 ? 28 : 27;
    default: return 29;
    }
}

bool BlockGame::isHorizontal(int pictureNumber)
{
    const PiecePicture &p = picture(pictureNumber);
    // The square O is not horizontal; the lying I (4 by 1) is.
    return p.width > p.height;
}

std::vector<BlockCell> BlockGame::cells() const
{
    std::vector<BlockCell> out;
    // Returns an empty list while kind_ is 0, that is, while no piece is in play.
    if (!playing())
        return out;
    const PiecePicture &p = currentPicture();
    // Picture cell (dx, dy) lands on board row top_ + 1 + dy and column left_ + 1 + dx. A piece
    // with left_ 4 and top_ 0 therefore starts at column 5, row 1.
    for (int dy = 0; dy < p.height; ++dy)
        for (int dx = 0; dx < p.width; ++dx)
            if (p.has(dx, dy))
                out.push_back({top_ + 1 + dy, left_ + 1 + dx});
    return out;
}

bool BlockGame::isSet(int row, int column) const
{
    // Columns 0 and 11 and row 21 act as walls and floor, so the move and landing checks need no
    // separate bounds test.
    if (column < 1 || column > kColumns || row > kRows)
        return true;
    if (row < 0)
        return false;
    // Row 0 reads board_[0], which always stays empty: setCell refuses row 0, and row removal
    // empties it after each shift.
    return board_[row][column];
}

void BlockGame::setCell(int row, int column, bool set)
{
    // Writes outside rows 1 … 20 and columns 1 … 10 are ignored.
    if (row >= 1 && row <= kRows && column >= 1 && column <= kColumns)
        board_[row][column] = set;
}

void BlockGame::placePiece(int kind, int left, int top, int counter)
{
    // Only the kind is clamped, to 1 … 7; the position and counter are taken as given.
    kind_ = std::clamp(kind, 1, kKinds);
    left_ = left;
    top_ = top;
    counter_ = counter;
}

void BlockGame::chooseNext()
{
    double r;
    // A supplied Random takes precedence over the internal generator.
    if (random_) {
        r = random_();
    } else {
        // Mix the clock into the generator before each draw.
        auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
        // The new seed is the clock value XORed with one draw from the generator's current state.
        engine_.seed(static_cast<std::mt19937::result_type>(now) ^ engine_());
        r = std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
    }
    // Maps r to 1 … 7: r 0.5 gives floor(3.5) + 1 = 4. The clamp also keeps r = 1.0 or a negative
    // r inside the range.
    nextKind_ = std::clamp(int(std::floor(kKinds * r)) + 1, 1, kKinds);
    if (hooks_.nextChosen)
        hooks_.nextChosen(nextKind_);
}

void BlockGame::newGame()
{
    board_ = {};
    // kind_ 0 means no piece is in play until startPiece below runs, so the boardCleared hook sees
    // an empty well.
    kind_ = 0;
    if (hooks_.boardCleared)
        hooks_.boardCleared();
    // This first choice becomes the piece in play inside startPiece, which then chooses the next
    // piece that is shown.
    chooseNext();
    startPiece();
}

void BlockGame::startPiece()
{
    // Handles a next kind that was never chosen or was set to 0 through setNextKind.
    if (nextKind_ < 1)
        chooseNext();
    kind_ = nextKind_;
    chooseNext();
    counter_ = 0;
    // A new piece's box starts at column 5, row 1, with rotation counter 0.
    left_ = 4;
    top_ = 0;
    // The hook fires before the overlap check, so a listener sees the start even when it ends the
    // game. The newGame that follows clears the board, and every picture fits the spawn box in an
    // empty well, so the recursion stops after one round.
    if (hooks_.pieceStarted)
        hooks_.pieceStarted();
    // A stack with overhangs can reach into the entry rows without any piece
    // having landed that high; a piece started inside it would fall through.
    if (overlaps(pictureNumber(), left_, top_))
        newGame();
}

bool BlockGame::landsNow() const
{
    if (!playing())
        return false;
    const PiecePicture &p = currentPicture();
    // For each picture column only the lowest filled cell is tested; it lands when it sits on row
    // 20 or on a set cell. For example, picture 19 at top_ 18 has its bottom row on row 20, so it
    // lands.
    for (int dx = 0; dx < p.width; ++dx) {
        for (int dy = p.height - 1; dy >= 0; --dy) {
            if (!p.has(dx, dy))
                continue;
            // The lowest cell of this column of the piece.
            int row = top_ + 1 + dy;
            int column = left_ + 1 + dx;
            // Cells at row 0 or above never cause a landing.
            if (row > 0 && (row >= kRows || isSet(row + 1, column)))
                return true;
            break;
        }
    }
    return false;
}

void BlockGame::dropStep()
{
    if (!playing())
        return;
    // A piece that lands does not move on this tick; land starts the next piece instead.
    if (landsNow()) {
        land();
        return;
    }
    ++top_;
    // A box that would reach past row 20 is discarded without being written to the board, and the
    // next piece starts.
    if (top_ + currentPicture().height > kRows)
        startPiece();
}

void BlockGame::land()
{
    // Cells, kind and top are copied first because startPiece or newGame below overwrite them.
    const std::vector<BlockCell> landed = cells();
    const int landedKind = kind_;
    const int landedTop = top_;
    // This is the board row of the box's bottom edge: top_ 16 with height 2 gives 18.
    const int lowest = top_ + currentPicture().height;
    for (const BlockCell &c : landed)
        if (c.row > 0)
            setCell(c.row, c.column, true);
    // The hook runs before any row is removed, so a listener paints the cells first and then sees
    // each removal in the board's own order.
    if (hooks_.landed)
        hooks_.landed(landed, landedKind);
    // Only rows the box covered are checked, clipped to 1 … 20. For example, top_ 16 with height 2
    // checks rows 18 down to 17.
    removeFullRows(std::min(lowest, int(kRows)), std::max(landedTop + 1, 1));
    // The test uses the top from before row removal. A piece whose box begins at row 1 or 2 ends
    // the game and starts a new one.
    if (landedTop <= 1)
        newGame();
    else
        startPiece();
}

bool BlockGame::rowFull(int row) const
{
    // Rows outside 1 … 20 are never full.
    if (row < 1 || row > kRows)
        return false;
    for (int c = 1; c <= kColumns; ++c)
        if (!board_[row][c])
            return false;
    return true;
}

void BlockGame::removeFullRows(int lowest, int highest)
{
    int row = lowest;
    while (row >= highest) {
        if (!rowFull(row)) {
            --row;
            continue;
        }
        // Each row from row up to 1 copies the row above it. board_[0] is empty, so row 1 comes
        // out empty. Example: with rows 19 and 20 full and range 20 to 19, row 20 is removed, the
        // old row 19 moves into row 20 and is removed as well.
        for (int r = row; r >= 1; --r)
            board_[r] = board_[r - 1];
        board_[0] = {};
        // The hook gets the row just removed, so a listener can shift its own picture the same
        // way, one row at a time.
        if (hooks_.rowRemoved)
            hooks_.rowRemoved(row);
        // The row that moved down into this place is looked at again.
    }
}

bool BlockGame::overlaps(int pictureNumber, int left, int top) const
{
    const PiecePicture &p = picture(pictureNumber);
    for (int dy = 0; dy < p.height; ++dy)
        for (int dx = 0; dx < p.width; ++dx)
            if (p.has(dx, dy)) {
                int row = top + 1 + dy;
                // Here cells above the board count as overlapping, unlike in isSet.
                if (row < 1 || isSet(row, left + 1 + dx))
                    return true;
            }
    return false;
}

bool BlockGame::rangeFree(int rowFrom, int rowTo, int colFrom, int colTo) const
{
    // Bounds are inclusive, and an empty range counts as free. Any row above row 1 makes the range
    // not free, and so do columns beyond the walls, because isSet reports them as set.
    for (int r = rowFrom; r <= rowTo; ++r) {
        if (r < 1)
            return false;
        for (int c = colFrom; c <= colTo; ++c)
            if (isSet(r, c))
                return false;
    }
    return true;
}

BlockGame::Room BlockGame::widen(int rowFrom, int rowTo, int first, int last, int reach) const
{
    // Grows the column span one column at a time, first to the left, then to the right, each side
    // by at most reach columns. A column is added only while it is free in rowFrom … rowTo. A
    // reach of 0 or less leaves the span as given.
    Room room{first, last};
    for (int i = 0; i < reach && rangeFree(rowFrom, rowTo, room.first - 1, room.first - 1); ++i)
        --room.first;
    for (int i = 0; i < reach && rangeFree(rowFrom, rowTo, room.last + 1, room.last + 1); ++i)
        ++room.last;
    return room;
}

BlockGame::Room BlockGame::lengthen(int colFrom, int colTo, int first, int last, int reach) const
{
    // Works like widen with rows and columns swapped: it grows the row span upward first, then
    // downward, while each new row is free across colFrom … colTo.
    Room room{first, last};
    for (int i = 0; i < reach && rangeFree(room.first - 1, room.first - 1, colFrom, colTo); ++i)
        --room.first;
    for (int i = 0; i < reach && rangeFree(room.last + 1, room.last + 1, colFrom, colTo); ++i)
        ++room.last;
    return room;
}

bool BlockGame::moveLeft()
{
    // left_ 0 puts the box at column 1, so the wall test uses the box. After that, each cell's
    // left neighbour must also be free.
    if (!playing() || left_ - 1 < 0)
        return false;
    for (const BlockCell &c : cells())
        if (c.row > 0 && isSet(c.row, c.column - 1))
            return false;
    --left_;
    return true;
}

bool BlockGame::moveRight()
{
    if (!playing() || left_ + currentPicture().width >= kColumns)
        return false;
    for (const BlockCell &c : cells())
        if (c.row > 0 && isSet(c.row, c.column + 1))
            return false;
    ++left_;
    return true;
}

// The room a turn needs reaches no further than the turned piece could use:
// towards a lying piece it is searched only in the rows the piece will take,
// towards an upright one only in its new columns, and never more cells beyond
// the present box than the new orientation is longer.
bool BlockGame::rotate()
{
    // Kind 7 has only one picture, so turning it does nothing and returns false.
    if (!playing() || kind_ == 7)
        return false;
    const PiecePicture &now = currentPicture();
    const int nextNumber = pictureFor(kind_, counter_ + 1);
    const PiecePicture &next = picture(nextNumber);
    const int c0 = left_ + 1, c1 = left_ + now.width;
    const int r0 = top_ + 1, r1 = top_ + now.height;
    // The whole current box must be free, including its empty corners, and must lie within rows 1
    // … 20.
    if (!rangeFree(r0, r1, c0, c1))
        return false;

    int newLeft = left_, newTop = top_;
    if (isHorizontal(nextNumber)) {
        const int need = next.width;
        // Room for a lying piece is searched in the bottom next.height rows of the present box, so
        // the turned piece keeps its bottom row.
        Room room = widen(r1 - next.height + 1, r1, c0, c1, need - now.width);
        if (room.span() < need)
            return false;
        if (kind_ == 1) {
            newTop = top_ + 3;
            if (room.last - c0 <= 2)
                newLeft = room.last - 4;
            else if (c0 == room.first)
                newLeft = left_;
            else
                newLeft = left_ - 1;
        } else {
            // Going from height 3 to height 2, moving the box down one row keeps the bottom row.
            // If fewer than two free columns lie right of c0, the piece ends at room.last instead:
            // room.last 10 with c0 9 gives newLeft 7.
            newTop = top_ + 1;
            if (room.last - c0 < 2)
                newLeft = room.last - 3;
        }
    } else {
        if (kind_ == 1)
            newLeft = left_ + 1;
        const int need = next.height;
        // Room is searched only in the columns the turned piece will occupy.
        Room room = lengthen(newLeft + 1, newLeft + next.width, r0, r1, need - now.height);
        if (room.span() < need)
            return false;
        if (kind_ == 1 || room.last - r0 <= 1)
            newTop = room.first - 1;
    }
    ++counter_;
    left_ = newLeft;
    top_ = newTop;
    return true;
}

} // namespace orv
