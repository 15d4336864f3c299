/*
 * Builds the resource tool's fixed-size window and turns button presses into Session calls; Main
 * itself is the Ui through which the session shows messages and asks for folders. The decompress
 * and extract buttons stay disabled until cmdOpenClick has had a file accepted by
 * Session::importFile. After that, decompress goes through mayDecompress and a save dialog before
 * cZip. The extract buttons hand straight to the session, which asks for its output folder through
 * chooseFolder.
 */
#include "tools/swfpick/mainwindow.h"

#include <QFileDialog>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

namespace orv::swfpick {

namespace {
// The tool's logo, drawn rather than shipped.
QPixmap logo()
{
    // The card is inset by 4 pixels on a transparent 128 by 160 pixmap, so its 2-pixel border
    // stays inside the picture.
    QPixmap pm(128, 160);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 160);
    g.setColorAt(0, QColor(0xE8, 0x4A, 0x27));
    g.setColorAt(1, QColor(0x8E, 0x1B, 0x10));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x5A, 0x10, 0x08), 2));
    p.drawRoundedRect(QRectF(4, 4, 120, 152), 14, 14);
    p.setPen(Qt::white);
    // One font object is reused and shrunk for each of the three text lines stacked down the card.
    QFont f(QStringLiteral("Sans"), 30, QFont::Bold);
    p.setFont(f);
    p.drawText(QRectF(4, 20, 120, 60), Qt::AlignCenter, QStringLiteral("ƒ"));
    f.setPointSize(16);
    p.setFont(f);
    p.drawText(QRectF(4, 78, 120, 30), Qt::AlignCenter, QStringLiteral("SWF"));
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRectF(4, 112, 120, 30), Qt::AlignCenter, QStringLiteral("资源提取"));
    return pm;
}
} // namespace

Main::Main(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Orvane 资源提取工具"));
    // There is no maximize hint, and setFixedSize below keeps the size at 290 by 265.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(290, 265);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    // Buttons are children of the window, which deletes them. Positions are absolute, with no
    // layout.
    auto button = [this](const QString &text, int x, int y, int w, int h) {
        auto *b = new QPushButton(text, this);
        b->setGeometry(x, y, w, h);
        return b;
    };
    cmdOpen_ = button(QStringLiteral("导入文件"), 8, 8, 89, 25);
    button3_ = button(QStringLiteral("提取图像资源"), 8, 58, 100, 25);
    button4_ = button(QStringLiteral("提取音频资源"), 8, 88, 100, 25);
    button1_ = button(QStringLiteral("解压缩"), 8, 158, 81, 25);
    button2_ = button(QStringLiteral("关闭"), 8, 198, 80, 25);
    // These three have nothing to act on until a file is imported; cmdOpenClick enables them.
    button1_->setEnabled(false);
    button3_->setEnabled(false);
    button4_->setEnabled(false);

    auto *label1 = new QLabel(QStringLiteral("当前文件"), this);
    label1->setGeometry(8, 35, 68, 13);
    lblFilename_ = new QLabel(QStringLiteral("未打开文件"), this);
    lblFilename_->setGeometry(70, 35, 457, 39);
    // Word wrap with top alignment lets a long path continue onto a second line within the label's
    // 39-pixel height.
    lblFilename_->setWordWrap(true);
    lblFilename_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblZip_ = new QLabel(QStringLiteral("欢迎使用OrvaneFlash提取"), this);
    lblZip_->setGeometry(8, 240, 225, 13);
    auto *label2 = new QLabel(QStringLiteral("  若随意公开有版权保护的资源  "), this);
    label2->move(130, 5);
    auto *label222 = new QLabel(QStringLiteral("    将会受到法律的制裁！    "), this);
    label222->move(130, 20);
    // Neither warning label got a size, so adjustSize fits each one to its text.
    for (QLabel *l : {label2, label222}) {
        l->setStyleSheet(QStringLiteral("color: #B00000;"));
        l->adjustSize();
    }
    auto *image1 = new QLabel(this);
    image1->setPixmap(logo());
    image1->move(150, 60);
    image1->adjustSize();

    // The tab order is open, decompress, images, sounds, close, which differs from the on-screen
    // order, where decompress sits below the extract buttons.
    setTabOrder(cmdOpen_, button1_);
    setTabOrder(button1_, button3_);
    setTabOrder(button3_, button4_);
    setTabOrder(button4_, button2_);

    connect(cmdOpen_, &QPushButton::clicked, this, &Main::cmdOpenClick);
    connect(button1_, &QPushButton::clicked, this, &Main::button1Click);
    connect(button3_, &QPushButton::clicked, this, &Main::button3Click);
    connect(button4_, &QPushButton::clicked, this, &Main::button4Click);
    connect(button2_, &QPushButton::clicked, this, &QWidget::close);
}

void Main::showMessage(const QString &text)
{
    QMessageBox::information(this, msg::kTitle, text);
}

QString Main::chooseFolder()
{
    // Starts in the session's last output folder. An empty return means the dialog was cancelled.
    return QFileDialog::getExistingDirectory(this, msg::kFolderTitle, session_.outputFolder(), QFileDialog::ShowDirsOnly);
}

void Main::cmdOpenClick()
{
    QFileDialog openDialog1(this);
    openDialog1.setAcceptMode(QFileDialog::AcceptOpen);
    openDialog1.setFileMode(QFileDialog::ExistingFile);
    openDialog1.setNameFilter(QStringLiteral("Flash文件 (*.swf)"));
    openDialog1.setDefaultSuffix(QStringLiteral("swf"));
    // Cancelling, or choosing nothing, leaves the window and the session unchanged.
    if (openDialog1.exec() != QDialog::Accepted || openDialog1.selectedFiles().isEmpty())
        return;
    const QString path = openDialog1.selectedFiles().first();
    // importFile has already shown its refusal, so the labels and buttons keep their previous
    // state.
    if (!session_.importFile(path, *this))
        return;
    lblFilename_->setText(path);
    button1_->setEnabled(true);
    button3_->setEnabled(true);
    button4_->setEnabled(true);
    lblZip_->setText(msg::kLoaded);
}

void Main::button1Click()
{
    // Refuses, with a message, unless the imported file's signature was CWS, so the save dialog
    // opens only for compressed movies.
    if (!session_.mayDecompress(*this))
        return;
    QFileDialog saveDialog1(this);
    saveDialog1.setAcceptMode(QFileDialog::AcceptSave);
    saveDialog1.setNameFilters({QStringLiteral("Flash文件 (*.swf)"), QStringLiteral("所有文件 (*)")});
    saveDialog1.setDefaultSuffix(QStringLiteral("swf"));
    if (saveDialog1.exec() != QDialog::Accepted || saveDialog1.selectedFiles().isEmpty())
        return;
    // The source is the loaded path, and the save dialog does not stop it from being chosen as the
    // target too. cZip reports its own failures.
    session_.cZip(session_.loadedPath(), saveDialog1.selectedFiles().first(), *this);
}

void Main::button3Click()
{
    session_.extractImages(*this);
}

void Main::button4Click()
{
    session_.extractSounds(*this);
}

} // namespace orv::swfpick
