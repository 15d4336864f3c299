#pragma once
// The rules of Blockfall, without a window: the well, the pieces, dropping,
// sliding, turning and clearing rows. The window listens to the hooks to keep
// its picture of the well in step.
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace orv {

// One orientation picture of a piece as a cell mask (dx to the right, dy down).
struct PiecePicture {
    int width = 0;
    int height = 0;
    std::uint16_t mask = 0; // bit dy * 4 + dx

    bool has(int dx, int dy) const
    {
        return dx >= 0 && dy >= 0 && dx < width && dy < height && (mask >> (dy * 4 + dx)) & 1;
    }
};

struct BlockCell {
    int row = 0;    // 1 … 20 on the board
    int column = 0; // 1 … 10
    bool operator==(const BlockCell &) const = default;
};

class BlockGame {
public:
    static constexpr int kColumns = 10;
    static constexpr int kRows = 20;
    static constexpr int kKinds = 7;
    static constexpr int kFirstPicture = 11;
    static constexpr int kLastPicture = 29;

    // A number in [0, 1); the default draws from a generator reseeded from the clock.
    using Random = std::function<double()>;

    struct Hooks {
        std::function<void()> boardCleared;                                  // new game
        std::function<void(int kind)> nextChosen;                             // next-piece box
        std::function<void()> pieceStarted;                                   // new piece in play
        std::function<void(const std::vector<BlockCell> &, int kind)> landed; // paint into the well
        std::function<void(int row)> rowRemoved;                              // rows above move down
    };

    explicit BlockGame(Random random = {});

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // Pictures 11 … 29; the picture a kind shows at a rotation counter.
    static const PiecePicture &picture(int number);
    static int pictureFor(int kind, int counter);
    static bool isHorizontal(int pictureNumber);

    // Empties the well, chooses a next piece and starts a piece.
    void newGame();
    // Takes the next kind into play and chooses a new next piece.
    void startPiece();
    // One tick of the drop timer (or the Down key).
    void dropStep();
    bool moveLeft();
    bool moveRight();
    bool rotate();

    bool playing() const { return kind_ != 0; }
    int kind() const { return kind_; }
    int nextKind() const { return nextKind_; }
    int left() const { return left_; }
    int top() const { return top_; }
    int counter() const { return counter_; }
    int pictureNumber() const { return pictureFor(kind_, counter_); }
    const PiecePicture &currentPicture() const { return picture(pictureNumber()); }
    std::vector<BlockCell> cells() const;

    // Rows 0 … 20, columns 1 … 10; anything beside the columns or below the
    // last row counts as set, row 0 and above as free.
    bool isSet(int row, int column) const;
    void setCell(int row, int column, bool set);
    // Whether the piece in play would land on the next drop step.
    bool landsNow() const;

    // Puts a piece in play directly (tests and replays).
    void placePiece(int kind, int left, int top, int counter = 0);
    void setNextKind(int kind) { nextKind_ = kind; }

private:
    struct Room {
        int first = 0;
        int last = -1;
        int span() const { return last - first + 1; }
    };

    void chooseNext();
    void land();
    void removeFullRows(int lowest, int highest);
    bool rowFull(int row) const;
    bool overlaps(int pictureNumber, int left, int top) const;
    bool rangeFree(int rowFrom, int rowTo, int colFrom, int colTo) const;
    Room widen(int rowFrom, int rowTo, int first, int last, int reach) const;
    Room lengthen(int colFrom, int colTo, int first, int last, int reach) const;

    Random random_;
    std::mt19937 engine_;
    Hooks hooks_;
    std::array<std::array<bool, kColumns + 1>, kRows + 1> board_{};
    int kind_ = 0;
    int nextKind_ = 0;
    int left_ = 0;
    int top_ = 0;
    int counter_ = 0;
};

} // namespace orv
