/*
 * Drawing mode of Form2. DrawSurface sits over the player area and shows the picture held by
 * DrawingTools, or a temporary layer in its place, and passes mouse input to the tools. After an
 * edit, it hands the picture from before the edit to DrawingMode, which pushes it onto the history
 * and refreshes the ten thumbnails. enter() stops the main window's activity, shrinks the window,
 * and captures the player frame as the picture to draw on; leave() undoes the window changes.
 * Undo, browse and restoreFull() swap pictures in from the history. The filter and texture-text
 * dialogs are created the first time they are opened and reused after that.
 */
#include "player/app/drawingmode.h"

#include "flash/flashplayer.h"
#include "imaging/bmp.h"
#include "fx/library.h"
#include "player/app/form2.h"
#include "player/app/livefilter.h"
#include "player/app/secondplayers.h"
#include "player/app/skinpart.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace orv {

namespace {
QString swatch(const QColor &c)
{
    // Style sheet for a colour box: the colour as its background, with a thin dark border.
    return QStringLiteral("background:%1; border:1px solid #444;").arg(c.name());
}

// A label that reports left and right clicks (colour boxes and palette).
class ClickBox : public QLabel {
public:
    using QLabel::QLabel;
    // clicked fires on a release inside the box. pressedAt fires on the press and on every move
    // while a button is held, which lets the spectrum strip pick colours by dragging.
    std::function<void(Qt::MouseButton, QPoint)> clicked, pressedAt;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // The pressed button is remembered because a move event reports no single button.
        button_ = e->button();
        if (pressedAt)
            pressedAt(e->button(), e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (pressedAt && button_ != Qt::NoButton)
            pressedAt(button_, e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        button_ = Qt::NoButton;
        // Releasing outside the box cancels the click.
        if (clicked && rect().contains(e->position().toPoint()))
            clicked(e->button(), e->position().toPoint());
    }

private:
    Qt::MouseButton button_ = Qt::NoButton;
};

// A 30×20 light-grey picture for thumbnail slots that have no history image.
QPixmap blankThumbnail()
{
    QPixmap pm(30, 20);
    pm.fill(QColor(224, 224, 224));
    return pm;
}

QImage spectrum(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            // Lightness goes from 0.85 on the top row to 0.15 on the bottom row. Hue is x/w, so
            // with w = 120 the column x = 60 has hue 0.5, and the last column stops just short of
            // 1.
            const double l = 1.0 - double(y) / std::max(1, h - 1);
            img.setPixel(x, y, QColor::fromHslF(double(x) / std::max(1, w), 1.0, 0.15 + 0.7 * l).rgb());
        }
    return img;
}
} // namespace

DrawSurface::DrawSurface(DrawingTools &tools, QWidget *parent) : QWidget(parent), tools_(tools)
{
    setObjectName(QStringLiteral("DrawPic"));
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    // An opaque paint is valid because paintEvent fills the whole rectangle with white before
    // drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void DrawSurface::showLayer(const QImage &picture)
{
    layer_ = picture;
    update();
}

void DrawSurface::clearLayer()
{
    layer_ = QImage();
    update();
}

void DrawSurface::commit(const QImage &after)
{
    // The picture from before the change is copied first, so edited() receives the picture being
    // replaced.
    const QImage before = tools_.picture().copy();
    tools_.setPicture(after);
    layer_ = QImage();
    update();
    if (edited)
        edited(before);
}

void DrawSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // A non-null layer is shown in place of the tools' picture until commit() or clearLayer()
    // drops it.
    p.drawImage(0, 0, layer_.isNull() ? tools_.picture() : layer_);
    if (tools_.rubberShown()) {
        p.setPen(QPen(QColor(128, 128, 128), 0, Qt::DotLine));
        // The dotted rubber line runs from the tools' anchor to the last mouse position.
        p.drawLine(tools_.anchor(), tools_.lastMove());
    }
}

void DrawSurface::mousePressEvent(QMouseEvent *e)
{
    // pressed() runs before the tools change anything, so the history's startEdit() sees the
    // picture from before the stroke.
    if (pressed)
        pressed();
    // This copy is what edited() receives on release, so the whole stroke can be undone as one
    // step.
    before_ = tools_.picture().copy();
    layer_ = QImage();
    down_ = true;
    tools_.press(e->position().toPoint(), e->button() == Qt::RightButton ? DrawingTools::Right : DrawingTools::Left,
                 e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::AltModifier);
    update();
}

void DrawSurface::mouseMoveEvent(QMouseEvent *e)
{
    if (moved)
        moved(e->position().toPoint());
    tools_.move(e->position().toPoint(), e->buttons() & Qt::LeftButton, e->buttons() & Qt::RightButton);
    // Repainting happens only while a button is held; plain hovering only updates the coordinates.
    if (e->buttons())
        update();
}

void DrawSurface::mouseReleaseEvent(QMouseEvent *e)
{
    // A release with no press on this surface before it is ignored.
    if (!down_)
        return;
    down_ = false;
    // edited() fires only when release() reports that the stroke changed the picture.
    if (tools_.release(e->position().toPoint(), e->button() == Qt::RightButton ? DrawingTools::Right : DrawingTools::Left) && edited)
        edited(before_);
    update();
}

DrawingMode::DrawingMode(Form2 &main)
    : QObject(&main), main_(main), history_([&main](const QString &name) { return main.folder_.path(QStringLiteral("\\data\\") + name); })
{
    surface_ = new DrawSurface(tools_, main_.client_);
    surface_->pressed = [this] { history_.startEdit(); };
    surface_->edited = [this](const QImage &before) {
        history_.push(before);
        refreshThumbnails();
    };
    surface_->moved = [this](QPoint at) {
        if (coords_)
            coords_->setText(QStringLiteral("%1×%2").arg(at.x()).arg(at.y()));
    };
    // Slot 0 shows the current picture and slots 1..9 show the history ring; clicking a slot calls
    // browse(k).
    for (int k = 0; k < 10; ++k) {
        thumbs_[k] = new SkinPart(QStringLiteral("DrawModeImage(%1)").arg(k), main_.menuBox_);
        thumbs_[k]->setToolTip(k == 0 ? QStringLiteral("缩略图（当前）") : QStringLiteral("历史记录 %1").arg(k));
        thumbs_[k]->setSunkenWhilePressed(true);
        thumbs_[k]->hide();
        connect(thumbs_[k], &SkinPart::clicked, this, [this, k] { browse(k); });
    }
    stripLabel_ = new QLabel(QStringLiteral("| 缩略图-       记录-"), main_.menuBox_);
    stripLabel_->setObjectName(QStringLiteral("LabelThumbs"));
    stripLabel_->hide();
    buildPanel();
}

DrawingMode::~DrawingMode() = default;

void DrawingMode::buildPanel()
{
    panel_ = new QWidget(main_.client_);
    panel_->setObjectName(QStringLiteral("picDrawTools"));
    panel_->setAutoFillBackground(true);
    auto *grid = new QGridLayout(panel_);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(2);
    // This table has 18 glyphs, so kToolCount must not exceed 18.
    const char *glyphs[] = {"✎", "╱", "╲", "─", "│", "✕", "✚", "∴", "▨", "⌫", "○", "●", "□", "■", "⬠", "◌", "╲", "✳"};
    for (int t = 0; t < DrawingTools::kToolCount; ++t) {
        auto *b = new QToolButton;
        b->setObjectName(QStringLiteral("PenMode(%1)").arg(t));
        b->setText(QString::fromUtf8(glyphs[t]));
        b->setToolTip(DrawingTools::toolTip(t));
        b->setAccessibleName(DrawingTools::toolTip(t));
        b->setCheckable(true);
        b->setFixedSize(26, 22);
        connect(b, &QToolButton::clicked, this, [this, t] { chooseTool(t); });
        // Four tools per row. With 18 tools the buttons fill rows 0..4, and the next row is
        // (18+3)/4 = 5.
        grid->addWidget(b, t / 4, t % 4);
        toolButtons_ << b;
    }
    int row = (DrawingTools::kToolCount + 3) / 4;
    label4_ = new QLabel(DrawingTools::toolName(0));
    label4_->setObjectName(QStringLiteral("Label4"));
    grid->addWidget(label4_, row++, 0, 1, 4);
    const char *styleTips[] = {"实线", "虚线", "点线", "点划线", "双点划线"};
    for (int i = 0; i < 5; ++i) {
        auto *w = new QToolButton;
        w->setObjectName(QStringLiteral("LineWidth1(%1)").arg(i));
        w->setText(QString::number(i + 1));
        w->setToolTip(QStringLiteral("%1像素").arg(i + 1));
        w->setCheckable(true);
        w->setFixedSize(22, 18);
        // Sets a width of 1..5, then calls chooseTool() again to refresh the checked buttons.
        connect(w, &QToolButton::clicked, this, [this, i] {
            tools_.setWidth(i + 1);
            chooseTool(tools_.tool());
        });
        widthButtons_ << w;
        auto *s = new QToolButton;
        s->setObjectName(QStringLiteral("DrawLineMode(%1)").arg(i));
        s->setText(QString::fromUtf8(std::array{"━", "╍", "┅", "╍·", "╍··"}[size_t(i)]));
        s->setToolTip(QString::fromUtf8(styleTips[i]));
        s->setCheckable(true);
        s->setFixedSize(22, 18);
        connect(s, &QToolButton::clicked, this, [this, i] {
            tools_.setStyle(i);
            chooseTool(tools_.tool());
        });
        styleButtons_ << s;
    }
    auto *widths = new QHBoxLayout;
    auto *styles = new QHBoxLayout;
    for (QWidget *w : widthButtons_)
        widths->addWidget(w);
    for (QWidget *s : styleButtons_)
        styles->addWidget(s);
    grid->addLayout(widths, row++, 0, 1, 4);
    grid->addLayout(styles, row++, 0, 1, 4);
    auto *texture = new SkinPart(QStringLiteral("DrawTools(0)"), panel_);
    texture->setText(QStringLiteral("纹理字"));
    texture->setToolTip(QStringLiteral("纹理字"));
    texture->setSunkenWhilePressed(true);
    texture->setMinimumHeight(20);
    connect(texture, &SkinPart::clicked, this, &DrawingMode::openTextureText);
    auto *filters = new SkinPart(QStringLiteral("DrawTools(1)"), panel_);
    filters->setText(QStringLiteral("滤镜"));
    filters->setToolTip(QStringLiteral("滤镜"));
    filters->setSunkenWhilePressed(true);
    filters->setMinimumHeight(20);
    connect(filters, &SkinPart::clicked, this, &DrawingMode::openFilterDialog);
    grid->addWidget(texture, row, 0, 1, 2);
    grid->addWidget(filters, row++, 2, 1, 2);
    coords_ = new QLabel;
    coords_->setObjectName(QStringLiteral("Label5"));
    grid->addWidget(coords_, row++, 0, 1, 4);
    auto *back = new SkinPart(QStringLiteral("LabelReturn"), panel_);
    back->setText(QStringLiteral("返回"));
    back->setToolTip(QStringLiteral("退出绘图模式"));
    back->setSunkenWhilePressed(true);
    back->setMinimumHeight(20);
    connect(back, &SkinPart::clicked, this, &DrawingMode::leave);
    grid->addWidget(back, row++, 0, 1, 4);
    grid->setRowStretch(row, 1);
    panel_->hide();

    // The colour bar.
    colourBar_ = new QWidget(main_.client_);
    colourBar_->setObjectName(QStringLiteral("picColorBar"));
    colourBar_->setAutoFillBackground(true);
    auto *h = new QHBoxLayout(colourBar_);
    h->setContentsMargins(2, 1, 2, 1);
    h->setSpacing(2);
    auto *f = new ClickBox;
    f->setObjectName(QStringLiteral("picFCol"));
    f->setToolTip(QStringLiteral("绘图色"));
    auto *b = new ClickBox;
    b->setObjectName(QStringLiteral("picBCol"));
    b->setToolTip(QStringLiteral("填充色"));
    fcol_ = f;
    bcol_ = b;
    // The draw-colour and fill-colour boxes, side by side.
    for (ClickBox *box : {f, b}) {
        box->setFixedSize(18, 18);
        h->addWidget(box);
    }
    // A cancelled dialog leaves the colour unchanged; chooseTool() repaints both swatches either
    // way.
    f->clicked = [this](Qt::MouseButton, QPoint) {
        const QColor c = QColorDialog::getColor(tools_.drawColour, &main_);
        if (c.isValid())
            tools_.drawColour = c;
        chooseTool(tools_.tool());
    };
    b->clicked = [this](Qt::MouseButton, QPoint) {
        const QColor c = QColorDialog::getColor(tools_.fillColour, &main_);
        if (c.isValid())
            tools_.fillColour = c;
        chooseTool(tools_.tool());
    };
    auto *palette = new QGridLayout;
    palette->setSpacing(1);
    // Twenty-two swatches in two rows of 11: palette entries 0–8, 18 and 20 on top, and 9–17, 19
    // and 21 below.
    const int top[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 18, 20}, bottom[] = {9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 21};
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 11; ++i) {
            const int index = (r == 0 ? top : bottom)[i];
            auto *c = new ClickBox;
            c->setObjectName(QStringLiteral("DrawColors(%1)").arg(index));
            c->setToolTip(DrawingTools::paletteColour(index).name());
            c->setFixedSize(9, 8);
            c->setStyleSheet(swatch(DrawingTools::paletteColour(index)));
            c->clicked = [this, index](Qt::MouseButton button, QPoint) {
                (button == Qt::RightButton ? tools_.fillColour : tools_.drawColour) = DrawingTools::paletteColour(index);
                chooseTool(tools_.tool());
            };
            palette->addWidget(c, r, i);
        }
    h->addLayout(palette);
    auto *strip = new ClickBox;
    strip->setObjectName(QStringLiteral("Picture5"));
    strip->setToolTip(QStringLiteral("颜色"));
    strip->setFixedSize(120, 17);
    const QImage colours = spectrum(120, 17);
    strip->setPixmap(QPixmap::fromImage(colours));
    // The image is captured by value, so the colour picked is the pixel the strip shows; points
    // outside it are ignored while dragging.
    strip->pressedAt = [this, colours](Qt::MouseButton button, QPoint at) {
        if (!colours.rect().contains(at))
            return;
        (button == Qt::RightButton ? tools_.fillColour : tools_.drawColour) = QColor(colours.pixel(at));
        chooseTool(tools_.tool());
    };
    h->addWidget(strip);
    getColor_ = new SkinPart(QStringLiteral("GetColor"), colourBar_);
    getColor_->setToolTip(QStringLiteral("画面取色工具"));
    getColor_->setText(QStringLiteral("取色"));
    getColor_->setFixedSize(32, 18);
    connect(getColor_, &SkinPart::clicked, this, [this] {
        // Toggles the screen colour picker; the button's border shows whether it is on.
        tools_.picker = !tools_.picker;
        getColor_->setBorder(tools_.picker);
    });
    h->addWidget(getColor_);
    h->addStretch();
    colourBar_->hide();
    // Starts on tool 0, which also sets the initial checked buttons, label and swatches.
    chooseTool(0);
}

void DrawingMode::chooseTool(int t)
{
    const bool picker = tools_.picker;
    tools_.setTool(t);
    Q_UNUSED(picker);
    // The picker button's border is cleared whenever a tool, width, style or colour is chosen.
    if (getColor_)
        getColor_->setBorder(false);
    for (int i = 0; i < toolButtons_.size(); ++i)
        static_cast<QToolButton *>(toolButtons_[i])->setChecked(i == t);
    for (int i = 0; i < 5; ++i) {
        // The width buttons hold widths 1..5, so button i matches width i+1.
        static_cast<QToolButton *>(widthButtons_[i])->setChecked(i + 1 == tools_.width());
        static_cast<QToolButton *>(styleButtons_[i])->setChecked(i == tools_.style());
    }
    if (label4_)
        label4_->setText(DrawingTools::toolName(t));
    if (fcol_) {
        fcol_->setStyleSheet(swatch(tools_.drawColour));
        bcol_->setStyleSheet(swatch(tools_.fillColour));
    }
}

void DrawingMode::enter()
{
    // A second call while drawing mode is on does nothing.
    if (on_)
        return;
    Form2 &m = main_;
    // timer1_ stays stopped during the switch and is restarted as the last step.
    m.timer1_.stop();
    if (m.filter_->on())
        m.filter_->switchOff();
    if (m.effectPanelOn_)
        m.toggleEffectPanel();
    if (m.playback_->modes.fastPlay) {
        m.timer2_.stop();
        m.playback_->stopFastPlay(false);
    }
    m.second_->pipOff();
    m.setEcho(false);
    if (!m.panelShown_)
        m.togglePanel();
    m.playback_->pause();
    on_ = true;
    m.playback_->modes.drawing = true;
    // Saved so that leave() can restore the window's size.
    savedSize_ = m.size();
    // (n + 7) / 15 rounds to the nearest pixel: 9480 gives 632 and 6500 gives 433, so the window
    // becomes 632×433.
    m.resize((9480 + 7) / 15, (6500 + 7) / 15);
    m.layoutNow();
    // The frame as the resized player area shows it is the one to draw on.
    const QImage frame = m.captureWindowArea();
    // The close button's tooltip is kept so leave() can put it back.
    closeTip_ = m.image13_->toolTip();
    m.image13_->setToolTip(QStringLiteral("退出绘图模式"));
    for (QWidget *w : {static_cast<QWidget *>(m.splitter_), static_cast<QWidget *>(m.picture9_), static_cast<QWidget *>(m.corner_),
                       m.stripWidget(), static_cast<QWidget *>(m.image12_)})
        w->hide();
    m.smartMenu1_->setVisible(false);
    m.smartMenu3_->setVisible(true);
    m.menuBox_->setBackColour(QColor(224, 224, 224));
    QImage base = frame;
    // When the capture fails, the picture is a white image the size of the player.
    if (base.isNull()) {
        base = QImage(m.player_->size(), QImage::Format_RGB32);
        base.fill(Qt::white);
    }
    tools_.setPicture(base);
    // The history starts from the picture that drawing begins with.
    history_.begin(tools_.picture());
    surface_->clearLayer();
    surface_->show();
    panel_->show();
    colourBar_->show();
    stripLabel_->show();
    for (SkinPart *t : thumbs_)
        t->show();
    // place() runs only while on_ is set, which is why on_ is set earlier in this function.
    place();
    refreshThumbnails();
    m.updateControls();
    m.timer1_.start();
}

void DrawingMode::leave()
{
    if (!on_)
        return;
    Form2 &m = main_;
    m.timer1_.stop();
    // The dialogs are closed but kept, and they reopen as they were.
    if (form11_)
        form11_->close();
    if (form10_)
        form10_->close();
    history_.end();
    for (SkinPart *t : thumbs_) {
        t->setPicture(blankThumbnail());
        t->hide();
    }
    stripLabel_->hide();
    surface_->hide();
    panel_->hide();
    colourBar_->hide();
    on_ = false;
    m.playback_->modes.drawing = false;
    // When no tooltip was saved, a default close tooltip is used.
    m.image13_->setToolTip(closeTip_.isEmpty() ? QStringLiteral("关闭 [Ctrl+Q]") : closeTip_);
    for (QWidget *w : {static_cast<QWidget *>(m.picture9_), static_cast<QWidget *>(m.corner_), m.stripWidget(),
                       static_cast<QWidget *>(m.image12_)})
        w->show();
    m.menuBox_->setBackColour(Qt::transparent);
    m.smartMenu1_->setVisible(true);
    // The window returns to the size it had before enter().
    m.resize(savedSize_);
    m.layoutNow();
    m.menus_->RebuildMenus();
    m.timer1_.start();
}

void DrawingMode::place()
{
    // Geometry is laid out only while drawing mode is on.
    if (!on_)
        return;
    Form2 &m = main_;
    surface_->setGeometry(m.player_->geometry());
    surface_->raise();
    panel_->setGeometry(m.pathBack_->x(), m.pathBack_->y(), m.pathBack_->width(),
                        std::max(80, m.height() - 2 * m.menuBox_->height() - m.pathBack_->y() + m.menuBox_->height()));
    panel_->raise();
    const int edge = m.image1_->width();
    // The colour bar starts after the left edge image and ends 18 pixels (280/15) short of the
    // right edge, with a minimum size of 100×20.
    colourBar_->setGeometry(edge, m.picShape_->y(), std::max(100, m.width() - 280 / 15 - edge), std::max(20, m.picShape_->height()));
    colourBar_->raise();
    // Thumbnails along the caption strip: the current one, then the ring.
    const int h = std::max(8, m.menuBox_->height() - 4);
    // After the drawing menu bar, which keeps its place at the left.
    const int x0 = m.menuBar3_->x() + m.menuBar3_->sizeHint().width() + 8;
    thumbs_[0]->setGeometry(x0, 2, 30, h);
    // With 1080/15 = 72 and 480/15 = 32: the label sits 32 pixels after thumbnail 0 and is 40
    // wide, and ring slot k starts at x0 + 72 + 32(k-1), so the 30-wide thumbnails have 2-pixel
    // gaps.
    stripLabel_->setGeometry(x0 + 32, 2, 1080 / 15 - 32, h);
    for (int k = 1; k < 10; ++k)
        thumbs_[k]->setGeometry(x0 + 1080 / 15 + (k - 1) * 480 / 15, 2, 30, h);
    for (SkinPart *t : thumbs_)
        t->raise();
}

void DrawingMode::refreshThumbnails()
{
    // Slot 0 always shows the tools' current picture.
    thumbs_[0]->setPicture(QPixmap::fromImage(tools_.picture()));
    for (int k = 1; k < 10; ++k) {
        const QImage t = history_.thumbnail(k);
        // Empty history slots show the blank grey thumbnail.
        thumbs_[k]->setPicture(t.isNull() ? blankThumbnail() : QPixmap::fromImage(t));
    }
}

void DrawingMode::undo()
{
    // A null result means nothing was popped; the picture stays, but the thumbnails are still
    // refreshed.
    const QImage back = history_.pop();
    if (!back.isNull()) {
        tools_.setPicture(back);
        surface_->clearLayer();
    }
    refreshThumbnails();
}

void DrawingMode::browse(int k)
{
    // The history is given the current picture along with the slot number; a null result leaves
    // the picture as it is.
    const QImage shown = history_.browse(k, tools_.picture());
    if (!shown.isNull()) {
        tools_.setPicture(shown);
        surface_->clearLayer();
    }
}

void DrawingMode::restoreFull()
{
    const QImage full = history_.full();
    if (!full.isNull()) {
        tools_.setPicture(full);
        surface_->clearLayer();
    }
}

bool DrawingMode::openPicture(const QString &path)
{
    // A damaged or huge picture is refused; the picture on the surface stays.
    QImageReader reader(path);
    const QSize size = reader.size();
    // Pictures over 64 Mi pixels are refused. The product is computed in qint64 so that width
    // times height cannot overflow int.
    if (!reader.canRead() || size.width() * qint64(size.height()) > 64LL * 1024 * 1024)
        return false;
    const QImage img = reader.read();
    if (img.isNull())
        return false;
    // The image is stretched to the current picture's size, ignoring aspect ratio, so the surface
    // keeps its dimensions. Only when the current picture is empty is the file's own size kept.
    tools_.setPicture(img.scaled(tools_.picture().size().isEmpty() ? img.size() : tools_.picture().size(), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation));
    surface_->clearLayer();
    return true;
}

bool DrawingMode::savePicture(const QString &path)
{
    // Always saved as BMP, whatever extension the path has.
    return bmp::save(tools_.picture(), path);
}

void DrawingMode::copyToClipboard()
{
    // The clipboard is cleared first, so only the image is left on it.
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setImage(tools_.picture());
}

void DrawingMode::openFilterDialog()
{
    // Opening a dialog turns off the screen colour picker.
    tools_.picker = false;
    if (!form11_) {
        // Created only once, with the main window as parent. When no effect library is loaded, a
        // null table is passed.
        form11_ = new Form11(*surface_, main_.fxLib_ ? &main_.fxLib_->table() : nullptr, main_.folder_.path(u"\\DATA\\WEB.OVDATE"), &main_);
        form11_->chooseOverlay = [this] {
            const QString p = QFileDialog::getOpenFileName(&main_, QString(), QString(),
                                                           QStringLiteral("图像文件(Bmp;Jpg;Gif) (*.bmp *.jpg *.gif);;Bmp位图 (*.bmp);;Jpg图像 (*.jpg);;Gif图像 (*.gif);;所有文件 (*)"));
            return p.isEmpty() ? QImage() : QImage(p);
        };
        form11_->chooseColour = [this](int current) {
            // Colours are exchanged as 0x00BBGGRR integers, and a cancelled dialog returns -1.
            const QColor c = QColorDialog::getColor(QColor(current & 255, (current >> 8) & 255, (current >> 16) & 255), &main_);
            return c.isValid() ? c.red() | (c.green() << 8) | (c.blue() << 16) : -1;
        };
    }
    form11_->show();
    form11_->raise();
}

void DrawingMode::openTextureText()
{
    tools_.picker = false;
    if (!form10_) {
        // Created only once; the dialog is given the program folder's \data\textures path.
        form10_ = new Form10(*surface_, main_.folder_.path(u"\\data\\textures"), &main_);
        form10_->chooseTexture = [this] {
            const QString p = QFileDialog::getOpenFileName(&main_, QString(), QString(),
                                                           QStringLiteral("图像文件(Bmp;Jpg;Gif) (*.bmp *.jpg *.gif);;Bmp位图 (*.bmp);;Jpg图像 (*.jpg);;Gif图像 (*.gif);;所有文件 (*)"));
            return p.isEmpty() ? QImage() : QImage(p);
        };
    }
    form10_->show();
    form10_->raise();
}

} // namespace orv
