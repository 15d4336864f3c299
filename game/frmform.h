#pragma once
// The game window: the well, the next-piece box and the speed bar.
#include "game/blockgame.h"

#include <QFrame>
#include <QImage>
#include <QMainWindow>

class QAction;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;

namespace orv::blockfall {

// The well. Landed pieces are painted into a picture that is kept, rows are
// taken out of it as they vanish, and the piece in play is drawn over it.
class BoardPicture : public QFrame {
    Q_OBJECT
public:
    BoardPicture(const BlockGame &game, QWidget *parent);

    void clearPicture();
    void paintLanded(const std::vector<BlockCell> &cells, int kind);
    void removeRow(int row);
    const QImage &picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const BlockGame &game_;
    QImage picture_;
};

class frmForm : public QMainWindow {
    Q_OBJECT
public:
    explicit frmForm(QWidget *parent = nullptr);
    ~frmForm() override;

    BlockGame &game() { return game_; }

    void newGame();
    void dropStep();
    void showAbout();
    void toggleNext();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void speedChanged(int value);
    void showNext(int kind);
    bool steer(int key);

    BlockGame game_;
    BoardPicture *picBackGround = nullptr;
    QGroupBox *Frame1 = nullptr;
    QLabel *imgPictureNext = nullptr;
    QPushButton *Commannd1 = nullptr;
    QScrollBar *VScroll1 = nullptr;
    QLabel *Label4 = nullptr;
    QTimer *tmrDrop = nullptr;
};

} // namespace orv::blockfall
