/*
 * Puts the game on screen. BoardPicture keeps an image of landed blocks, which the game's hooks
 * update as pieces land, rows vanish and games restart; it paints the piece in play over that
 * image from the game's state. frmForm builds the well, a next-piece preview with a show/hide
 * button, and a scroll bar whose value is the drop timer's interval in milliseconds. The timer and
 * the Down key both call dropStep. An application-wide event filter turns arrow keys into moves
 * and turns and keeps focus off the scroll bar. Nothing moves until newGame, from the menu or F2.
 */
#include "game/frmform.h"

#include "game/piecepaint.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

namespace orv::blockfall {

namespace {
// The well measures 10 × 20 = 200 pixels wide and 20 × 20 = 400 high; the widget adds kBorder on
// every side, giving 204 by 404.
constexpr int kBoardWidth = BlockGame::kColumns * kCellPixels;
constexpr int kBoardHeight = BlockGame::kRows * kCellPixels;
constexpr int kBorder = 2;

QLabel *label(const QString &text, const QRect &geometry, QWidget *parent, const char *name)
{
    // The label is owned by its Qt parent; the returned pointer is needed only when the caller
    // changes the label later.
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    return l;
}
} // namespace

BoardPicture::BoardPicture(const BlockGame &game, QWidget *parent)
    : QFrame(parent)
    , game_(game)
    , picture_(kBoardWidth, kBoardHeight, QImage::Format_ARGB32_Premultiplied)
{
    setFrameStyle(QFrame::NoFrame);
    setFixedSize(kBoardWidth + 2 * kBorder, kBoardHeight + 2 * kBorder);
    setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    // Strong focus lets the well hold keyboard focus; eventFilter hands focus back here from the
    // speed bar.
    setFocusPolicy(Qt::StrongFocus);
    clearPicture();
}

void BoardPicture::clearPicture()
{
    picture_.fill(Qt::transparent);
    update();
}

void BoardPicture::paintLanded(const std::vector<BlockCell> &cells, int kind)
{
    // Row r, column c maps to the pixel rect starting at ((c − 1) × 20, (r − 1) × 20); for
    // example, row 20, column 1 starts at (0, 380).
    QPainter painter(&picture_);
    for (const BlockCell &c : cells)
        if (c.row > 0)
            paintBlock(painter, QRect((c.column - 1) * kCellPixels, (c.row - 1) * kCellPixels,
                                      kCellPixels, kCellPixels), kind);
    update();
}

void BoardPicture::removeRow(int row)
{
    // Everything above the row moves down by one row; the top row comes in empty.
    const int height = (row - 1) * kCellPixels;
    // For row 5, the 80 pixels above it are copied and redrawn starting at y 20, covering row 5.
    // Copying first avoids drawing the image onto itself. Row 1 needs only the clear below.
    if (height > 0) {
        QImage above = picture_.copy(0, 0, kBoardWidth, height);
        QPainter painter(&picture_);
        // Source mode replaces pixels, so transparent parts of the moved strip erase what was
        // underneath instead of blending over it.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, kCellPixels, above);
    }
    QPainter painter(&picture_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The clear also needs Source mode, because filling with transparent in the default mode would
    // leave the old top row visible.
    painter.fillRect(0, 0, kBoardWidth, kCellPixels, Qt::transparent);
    update();
}

void BoardPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Two one-pixel outlines make up the 2-pixel border, and then the origin moves inside it to
    // match the contents margins.
    painter.setPen(QColor(96, 104, 120));
    painter.drawRect(0, 0, width() - 1, height() - 1);
    painter.setPen(QColor(168, 176, 190));
    painter.drawRect(1, 1, width() - 3, height() - 3);
    painter.translate(kBorder, kBorder);
    painter.fillRect(0, 0, kBoardWidth, kBoardHeight, Qt::white);
    // A faint grid helps to aim.
    painter.setPen(QColor(236, 238, 242));
    // Grid lines are drawn every 20 pixels inside the well, skipping the outer edges.
    for (int x = kCellPixels; x < kBoardWidth; x += kCellPixels)
        painter.drawLine(x, 0, x, kBoardHeight - 1);
    for (int y = kCellPixels; y < kBoardHeight; y += kCellPixels)
        painter.drawLine(0, y, kBoardWidth - 1, y);
    // The kept image is drawn over the grid and the piece in play over both. Cells above row 1 are
    // not drawn.
    painter.drawImage(0, 0, picture_);
    // The piece in play: only its cells are drawn, so the well shows through.
    for (const BlockCell &c : game_.cells())
        if (c.row > 0)
            paintBlock(painter, QRect((c.column - 1) * kCellPixels, (c.row - 1) * kCellPixels,
                                      kCellPixels, kCellPixels), game_.kind());
}

frmForm::frmForm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmForm"));
    setWindowTitle(QStringLiteral("Blockfall 方块"));
    // Only the title, system menu and close button are requested, along with a fixed size, so no
    // minimize or maximize buttons appear.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);

    QMenu *menu = menuBar()->addMenu(QStringLiteral("游戏(&G)"));
    menu->setObjectName(QStringLiteral("mnuGame"));
    QAction *newGameAction = menu->addAction(QStringLiteral("新游戏"));
    newGameAction->setObjectName(QStringLiteral("mnuNew"));
    newGameAction->setShortcut(QKeySequence(Qt::Key_F2));
    QAction *aboutAction = menu->addAction(QStringLiteral("关于"));
    aboutAction->setObjectName(QStringLiteral("mnuAbout"));
    menu->addSeparator();
    QAction *exitAction = menu->addAction(QStringLiteral("退出"));
    exitAction->setObjectName(QStringLiteral("mnuExit"));
    exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(newGameAction, &QAction::triggered, this, &frmForm::newGame);
    connect(aboutAction, &QAction::triggered, this, &frmForm::showAbout);
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    auto *central = new QWidget(this);
    setCentralWidget(central);

    picBackGround = new BoardPicture(game_, central);
    picBackGround->setObjectName(QStringLiteral("picBackGround"));
    picBackGround->move(10, 10);

    const int x = 10 + picBackGround->width() + 14;
    const int w = 120;
    Frame1 = new QGroupBox(QStringLiteral("下一个"), central);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(x, 4, w, 124);
    imgPictureNext = new QLabel(Frame1);
    imgPictureNext->setObjectName(QStringLiteral("imgPictureNext"));

    Commannd1 = new QPushButton(QStringLiteral("隐藏(&D)"), central);
    Commannd1->setObjectName(QStringLiteral("Commannd1"));
    Commannd1->setGeometry(x, 136, w, 30);
    connect(Commannd1, &QPushButton::clicked, this, &frmForm::toggleNext);

    label(QStringLiteral("速度："), QRect(x, 188, 48, 22), central, "Label1");
    // The shown speed is 1100 minus the interval, so the starting interval of 800 shows as 300.
    Label4 = label(QString::number(1100 - 800), QRect(x + 48, 188, w - 48, 22), central, "Label4");
    QFont big = Label4->font();
    big.setBold(true);
    Label4->setFont(big);

    VScroll1 = new QScrollBar(Qt::Vertical, central);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    // The interval ranges from 100 to 1000 ms in steps of 100, so the shown speed runs from 1000
    // down to 100. The upper end of the bar gives the shortest interval.
    VScroll1->setRange(100, 1000);
    VScroll1->setSingleStep(100);
    VScroll1->setPageStep(100);
    VScroll1->setValue(800);
    VScroll1->setGeometry(x + 40, 216, 20, 190);
    VScroll1->installEventFilter(this);
    label(QStringLiteral("快"), QRect(x + 66, 216, 30, 20), central, "Label2");
    label(QStringLiteral("慢"), QRect(x + 66, 386, 30, 20), central, "Label3");
    connect(VScroll1, &QScrollBar::valueChanged, this, &frmForm::speedChanged);

    tmrDrop = new QTimer(this);
    tmrDrop->setObjectName(QStringLiteral("tmrDrop"));
    // The timer is set up here but not started; the first game begins only with newGame.
    tmrDrop->setInterval(VScroll1->value());
    connect(tmrDrop, &QTimer::timeout, this, &frmForm::dropStep);

    // x is 228, so the central area is 358 by 424; the window adds the menu bar's height to that.
    central->setFixedSize(x + w + 10, picBackGround->height() + 20);
    setFixedSize(central->width(), central->height() + menuBar()->sizeHint().height());

    // The hooks mirror each board change into the kept image and each next choice into the
    // preview. They are set before any game starts, so every change reaches the picture.
    BlockGame::Hooks hooks;
    hooks.boardCleared = [this] { picBackGround->clearPicture(); };
    hooks.nextChosen = [this](int kind) { showNext(kind); };
    hooks.pieceStarted = [this] { picBackGround->update(); };
    hooks.landed = [this](const std::vector<BlockCell> &cells, int kind) {
        picBackGround->paintLanded(cells, kind);
    };
    hooks.rowRemoved = [this](int row) { picBackGround->removeRow(row); };
    game_.setHooks(std::move(hooks));

    // The window sees every key before the control that has the focus.
    qApp->installEventFilter(this);

    // Centres the window on the primary screen's available area, when a primary screen is
    // reported.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    picBackGround->setFocus();
}

frmForm::~frmForm()
{
    // The filter was installed on the application, so it is removed before the window goes away.
    qApp->removeEventFilter(this);
}

void frmForm::newGame()
{
    // The interval is read from the bar again before the timer starts; start also restarts a timer
    // that is already running.
    tmrDrop->setInterval(VScroll1->value());
    game_.newGame();
    tmrDrop->start();
    picBackGround->update();
}

void frmForm::dropStep()
{
    // The Down key calls this too, so the label is refreshed on manual drops as well as on timer
    // ticks.
    Label4->setText(QString::number(1100 - VScroll1->value()));
    game_.dropStep();
    picBackGround->update();
}

void frmForm::showAbout()
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("关于"),
                    QStringLiteral("Orvane(Orvane)周年纪念 特别版"), QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

void frmForm::toggleNext()
{
    // isVisibleTo checks the label's own visibility relative to the box, whether or not the window
    // itself is shown.
    const bool show = !imgPictureNext->isVisibleTo(Frame1);
    imgPictureNext->setVisible(show);
    Commannd1->setText(show ? QStringLiteral("隐藏(&D)") : QStringLiteral("显示(&S)"));
}

void frmForm::speedChanged(int value)
{
    tmrDrop->setInterval(value);
    Label4->setText(QString::number(1100 - value));
}

void frmForm::showNext(int kind)
{
    // Shows the kind's rotation-0 picture on a transparent background, centred in the box contents
    // with a one-pixel nudge.
    const QPixmap pixmap = piecePicture(BlockGame::pictureFor(kind, 0), kind, Qt::transparent);
    imgPictureNext->setPixmap(pixmap);
    imgPictureNext->resize(pixmap.size());
    const QRect area = Frame1->contentsRect();
    imgPictureNext->move(area.center() - QPoint(pixmap.width() / 2, pixmap.height() / 2) + QPoint(1, 1));
}

bool frmForm::steer(int key)
{
    switch (key) {
    // The results of the moves are ignored. Every handled key repaints the well and returns true,
    // so the key is consumed.
    case Qt::Key_Left: game_.moveLeft(); break;
    case Qt::Key_Right: game_.moveRight(); break;
    case Qt::Key_Down: dropStep(); break;
    case Qt::Key_Up: game_.rotate(); break;
    default: return false;
    }
    picBackGround->update();
    return true;
}

bool frmForm::eventFilter(QObject *watched, QEvent *event)
{
    // Returning false lets the scroll bar still receive its focus event while focus moves on to
    // the well.
    if (watched == VScroll1 && event->type() == QEvent::FocusIn) {
        // The arrow keys belong to the game, not to the speed bar.
        picBackGround->setFocus();
        return false;
    }
    // Only key presses aimed at widgets of this window are taken. Because the filter is
    // application-wide, other windows, such as the about box, are left alone.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Control and Alt combinations pass through, so shortcuts such as Ctrl+Q still reach the
        // menu.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        // Arrow keys are consumed before the focused control sees them, so buttons and the bar
        // never react to them.
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right
            || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
            return steer(key->key());
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace orv::blockfall
