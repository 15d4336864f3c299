/*
 * Builds the texture-text dialog and stamps a line of text onto a PictureSurface. The font
 * controls, a texture from the folder list or from chooseTexture, and an X/Y place set with spin
 * boxes or the TextureMap all feed stamped(). stamped() hands them to TextureText to make a canvas
 * and stamp it on a copy of the surface's base. preview() shows that copy on the surface's layer,
 * apply() runs preview() first and then commits a fresh copy, and closeEvent() clears the layer
 * unless apply() already committed. The spin boxes hold the place; the map only mirrors them
 * through the sync lambda and writes back through pressMap().
 */
#include "imaging/form10.h"

#include "imaging/texturetext.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace orv {

// The position map: the surface's shape in small, a cross-hair at the
// place, a line across for each locked axis.
class TextureMap : public QWidget {
public:
    explicit TextureMap(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("Picture1"));
        setToolTip(QStringLiteral("坐标定位"));
        setCursor(Qt::CrossCursor);
    }
    // Form10 sets these public fields: picture is the surface size that points are scaled from, at
    // is the place in picture pixels, lockX/lockY add the lock lines, and pressed receives
    // widget-local points.
    QSize picture;
    QPoint at;
    bool lockX = false, lockY = false;
    std::function<void(QPoint)> pressed;

protected:
    // Scales a picture point to the widget by integer division: with an 800×600 picture and a
    // 160×120 map, (400,300) lands on (80,60). A zero picture dimension maps that axis to 0
    // instead of dividing by zero.
    QPoint toMap(QPoint p) const
    {
        return {picture.width() > 0 ? p.x() * width() / picture.width() : 0,
                picture.height() > 0 ? p.y() * height() / picture.height() : 0};
    }
    // Draws the frame, a red cross of about nine pixels centred on the place, and, for each locked
    // axis, a blue line across the whole map at that coordinate.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        const QPoint m = toMap(at);
        p.setPen(Qt::red);
        p.drawLine(m.x() - 4, m.y(), m.x() + 5, m.y());
        p.drawLine(m.x(), m.y() - 4, m.x(), m.y() + 5);
        p.setPen(Qt::blue);
        if (lockX)
            p.drawLine(m.x(), 0, m.x(), height());
        if (lockY)
            p.drawLine(0, m.y(), width(), m.y());
    }
    // Both a press and a drag with the left button held report the point, so dragging moves the
    // place continuously; without a pressed handler the map ignores the mouse.
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && pressed)
            pressed(e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if ((e->buttons() & Qt::LeftButton) && pressed)
            pressed(e->position().toPoint());
    }
};

Form10::Form10(PictureSurface &surface, const QString &texturesFolder, QWidget *parent) : QDialog(parent), surface_(surface)
{
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("纹理字"));
    setAttribute(Qt::WA_DeleteOnClose);
    texture_ = TextureText::builtInTexture();
    tell = [this](const QString &t) { QMessageBox::information(this, QString(), t); };
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("输出文本")), 0, 0);
    txtMessage_ = new QLineEdit(QStringLiteral("BrelwickLAb"));
    txtMessage_->setObjectName(QStringLiteral("txtMessage"));
    txtMessage_->setToolTip(QStringLiteral("输出文本"));
    grid->addWidget(txtMessage_, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("字体")), 1, 0);
    cbofont_ = new QComboBox;
    cbofont_->setObjectName(QStringLiteral("cbofont"));
    cbofont_->setToolTip(QStringLiteral("字体"));
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    cbofont_->addItems(families);
    cbofont_->setCurrentIndex(0);
    grid->addWidget(cbofont_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("大小")), 1, 2);
    cbofontsize_ = new QComboBox;
    cbofontsize_->setObjectName(QStringLiteral("cbofontsize"));
    cbofontsize_->setToolTip(QStringLiteral("大小"));
    for (int s = 12; s <= 72; s += 4)
        cbofontsize_->addItem(QString::number(s));
    cbofontsize_->setCurrentIndex(6); // 36
    grid->addWidget(cbofontsize_, 1, 3);
    auto *format = new QHBoxLayout;
    format->addWidget(new QLabel(QStringLiteral("格式")));
    const char *names[] = {"B", "I", "U"}, *tips[] = {"粗体", "斜体", "下划线"};
    QToolButton **buttons[] = {&bold_, &italic_, &underline_};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QToolButton;
        b->setObjectName(QStringLiteral("Image1(%1)").arg(i));
        b->setText(QLatin1String(names[i]));
        b->setToolTip(QString::fromUtf8(tips[i]));
        b->setCheckable(true);
        *buttons[i] = b;
        format->addWidget(b);
    }
    format->addStretch();
    grid->addLayout(format, 2, 0, 1, 4);

    auto *tex = new QGroupBox(QStringLiteral("默认纹理"));
    auto *tl = new QVBoxLayout(tex);
    textures_ = new QListWidget;
    textures_->setObjectName(QStringLiteral("File1"));
    textures_->setToolTip(QStringLiteral("默认纹理"));
    QString folder = texturesFolder;
    const QDir dir(folder);
    // The folder is listed once, here, keeping .jpg, .bmp and .gif files sorted by name ignoring
    // case; a missing folder leaves the list empty.
    const QStringList files = dir.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.bmp"), QStringLiteral("*.gif")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    textures_->addItems(files);
    // dir is captured by value so later clicks resolve the name against the same folder; a file
    // that fails to load reports its name and keeps the current texture.
    connect(textures_, &QListWidget::itemClicked, this, [this, dir](QListWidgetItem *it) {
        const QImage img(dir.filePath(it->text()));
        if (img.isNull())
            tell(QStringLiteral("不能读取纹理图片：") + it->text());
        else
            setTexture(img);
    });
    tl->addWidget(textures_);
    auto *custom = new QPushButton(QStringLiteral("自定义纹理"));
    custom->setObjectName(QStringLiteral("Command4"));
    // With no chooseTexture handler the button does nothing, and a null image from it keeps the
    // current texture.
    connect(custom, &QPushButton::clicked, this, [this] {
        if (!chooseTexture)
            return;
        const QImage img = chooseTexture();
        if (!img.isNull())
            setTexture(img);
    });
    tl->addWidget(custom);
    grid->addWidget(tex, 3, 0, 1, 2);
    auto *previewBox = new QGroupBox(QStringLiteral("纹理预览"));
    auto *pl = new QVBoxLayout(previewBox);
    texturePreview_ = new QLabel;
    texturePreview_->setObjectName(QStringLiteral("Picture2"));
    texturePreview_->setFixedSize(80, 60);
    texturePreview_->setScaledContents(true);
    pl->addWidget(texturePreview_);
    grid->addWidget(previewBox, 3, 2, 1, 2);

    auto *place = new QGroupBox(QStringLiteral("坐标定位"));
    auto *ql = new QGridLayout(place);
    x_ = new QSpinBox;
    x_->setObjectName(QStringLiteral("Text2"));
    x_->setToolTip(QStringLiteral("X坐标"));
    y_ = new QSpinBox;
    y_->setObjectName(QStringLiteral("Text3"));
    y_->setToolTip(QStringLiteral("Y坐标"));
    // QSpinBox clamps setValue to this range, so pressMap and setPosition store at most 999
    // whatever the picture size.
    for (QSpinBox *s : {x_, y_})
        s->setRange(0, 999);
    lockX_ = new QCheckBox(QStringLiteral("锁定X值"));
    lockX_->setObjectName(QStringLiteral("Check1"));
    lockY_ = new QCheckBox(QStringLiteral("锁定Y值"));
    lockY_->setObjectName(QStringLiteral("Check2"));
    ql->addWidget(new QLabel(QStringLiteral("X坐标")), 0, 0);
    ql->addWidget(x_, 0, 1);
    ql->addWidget(lockX_, 0, 2);
    ql->addWidget(new QLabel(QStringLiteral("Y坐标")), 1, 0);
    ql->addWidget(y_, 1, 1);
    ql->addWidget(lockY_, 1, 2);
    map_ = new TextureMap(place);
    // picture is set only here, from the base size at construction, and the map's fixed size is
    // derived from it.
    map_->picture = surface_.base().size();
    map_->setFixedSize(TextureText::mapSize(map_->picture));
    map_->pressed = [this](QPoint at) { pressMap(at); };
    ql->addWidget(map_, 0, 3, 3, 1);
    grid->addWidget(place, 4, 0, 1, 4);
    // sync copies the spin boxes into the map, so every route that changes them (typing,
    // setPosition, pressMap) moves the cross-hair.
    auto sync = [this] {
        map_->at = QPoint(x_->value(), y_->value());
        map_->update();
    };
    connect(x_, &QSpinBox::valueChanged, this, sync);
    connect(y_, &QSpinBox::valueChanged, this, sync);
    // Locking disables the spin box and draws the lock line; pressMap checks the same checkbox and
    // leaves that axis alone, while setPosition still changes it.
    connect(lockX_, &QCheckBox::toggled, this, [this](bool on) {
        x_->setReadOnly(on);
        x_->setEnabled(!on);
        map_->lockX = on;
        map_->update();
    });
    connect(lockY_, &QCheckBox::toggled, this, [this](bool on) {
        y_->setReadOnly(on);
        y_->setEnabled(!on);
        map_->lockY = on;
        map_->update();
    });

    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->hide();
    grid->addWidget(progress_, 5, 0, 1, 4);
    auto *buttonsRow = new QHBoxLayout;
    auto *pv = new QPushButton(QStringLiteral("预览"));
    pv->setObjectName(QStringLiteral("Command1"));
    auto *ap = new QPushButton(QStringLiteral("应用"));
    ap->setObjectName(QStringLiteral("Command2"));
    auto *ca = new QPushButton(QStringLiteral("取消"));
    ca->setObjectName(QStringLiteral("Command3"));
    buttonsRow->addWidget(pv);
    buttonsRow->addWidget(ap);
    buttonsRow->addWidget(ca);
    grid->addLayout(buttonsRow, 6, 0, 1, 4);
    connect(pv, &QPushButton::clicked, this, &Form10::preview);
    connect(ap, &QPushButton::clicked, this, &Form10::apply);
    connect(ca, &QPushButton::clicked, this, &Form10::cancel);
    // Runs last so the built-in texture goes through the RGB32 conversion and appears in
    // texturePreview_, which must already exist.
    setTexture(texture_);
}

QFont Form10::chosenFont() const
{
    QFont f(cbofont_->currentText());
    // The size list is applied as a pixel size, so the entry 36 gives a 36-pixel font, not 36
    // points.
    f.setPixelSize(cbofontsize_->currentText().toInt());
    f.setBold(bold_->isChecked());
    f.setItalic(italic_->isChecked());
    f.setUnderline(underline_->isChecked());
    return f;
}

void Form10::setTexture(const QImage &texture)
{
    // Every texture is kept as RGB32 whatever its source format; the preview label scales it into
    // its fixed 80×60 box.
    texture_ = texture.convertToFormat(QImage::Format_RGB32);
    texturePreview_->setPixmap(QPixmap::fromImage(texture_));
}

void Form10::setPosition(int x, int y)
{
    x_->setValue(x);
    y_->setValue(y);
}

void Form10::pressMap(QPoint at)
{
    // The base size is read on each press, and each unlocked axis is converted on its own from map
    // to picture pixels.
    const QSize pic = surface_.base().size();
    if (!lockX_->isChecked())
        x_->setValue(TextureText::mapToPicture(at.x(), map_->width(), pic.width()));
    if (!lockY_->isChecked())
        y_->setValue(TextureText::mapToPicture(at.y(), map_->height(), pic.height()));
}

QImage Form10::stamped() const
{
    // The canvas width argument is the primary screen's width, or 1280 when no screen is reported.
    const int width = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size().width() : 1280;
    const QImage canvas = TextureText::canvas(txtMessage_->text(), chosenFont(), texture_, width);
    // The stamp goes onto a copy of the base, so the surface changes only through showLayer or
    // commit.
    QImage picture = surface_.base();
    TextureText::stamp(picture, canvas, QPoint(x_->value(), y_->value()));
    return picture;
}

bool Form10::preview()
{
    // Whitespace-only text counts as blank; the layer is still cleared so an earlier preview does
    // not stay visible.
    if (txtMessage_->text().trimmed().isEmpty()) {
        tell(QStringLiteral("请先输入文本。"));
        txtMessage_->setFocus();
        surface_.clearLayer();
        return false;
    }
    surface_.clearLayer();
    surface_.showLayer(stamped());
    return true;
}

void Form10::apply()
{
    // A blank text stops apply inside preview(), which has already shown the message; otherwise
    // the preview is dropped and a copy rendered again by stamped() is committed.
    if (!preview())
        return;
    surface_.clearLayer();
    surface_.commit(stamped()); // one history entry, without the text
    // Setting done_ before close() keeps closeEvent from clearing the layer after the commit.
    done_ = true;
    close();
}

void Form10::cancel()
{
    close();
}

void Form10::closeEvent(QCloseEvent *e)
{
    // Cancel, the window's close button and apply all arrive here; only a close without a commit
    // clears the preview, and done_ then keeps later close events from clearing again.
    if (!done_)
        surface_.clearLayer();
    done_ = true;
    QDialog::closeEvent(e);
}

} // namespace orv
