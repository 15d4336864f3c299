#include "player/app/frmgo.h"

#include "flash/flashplayer.h"
#include "player/app/form2.h"
#include "player/core/fullscreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace orv {

namespace {
// The about text always comes first in the text box; showLicence appends either the licence or the
// warning after it.
const char *kAbout = "Orvane —— Linux 桌面上的 Flash 动画播放器\n"
                     "版本 2.7.8\n\n"
                     "播放、浏览和拆解 SWF 动画：播放列表、全屏、画中画、截图、滤镜、画图、音乐模式等。\n"
                     "本程序由 Orvane 开发组编写。";
const char *kWarning = "警告：本程序受著作权法保护。未经许可，不得复制、修改或传播本程序的全部或部分内容。";
const char *kLicence = "最终用户许可协议\n\n"
                       "1. 您可以在任意数量的计算机上安装和使用本程序。\n"
                       "2. 本程序按“原样”提供，不附带任何明示或暗示的担保。\n"
                       "3. 因使用本程序造成的任何损失，作者不承担责任。\n"
                       "4. 用本程序播放、截取或提取的内容，其著作权归原作者所有。";
} // namespace

// Parented to the main window, so Qt destroys the dialog together with it.
FrmGO::FrmGO(Form2 &main) : QDialog(&main), main_(main)
{
    setObjectName(QStringLiteral("frmGO"));
    setWindowTitle(QStringLiteral("帧定位"));
    auto *outer = new QVBoxLayout(this);

    locator_ = new QWidget;
    auto *l = new QVBoxLayout(locator_);
    l->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    label_ = new QLabel(QStringLiteral("转到 第"));
    label_->setObjectName(QStringLiteral("Label1"));
    text1_ = new QLineEdit(QStringLiteral("0"));
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setToolTip(QStringLiteral("帧号"));
    auto *frameWord = new QLabel(QStringLiteral("帧"));
    go_ = new QPushButton(QStringLiteral("跳转"));
    go_->setObjectName(QStringLiteral("Command1"));
    // As the default button, Enter in the frame box triggers jump.
    go_->setDefault(true);
    row->addWidget(label_);
    row->addWidget(text1_, 1);
    row->addWidget(frameWord);
    row->addWidget(go_);
    l->addLayout(row);
    auto *row2 = new QHBoxLayout;
    back_ = new QPushButton(QStringLiteral("<"));
    back_->setObjectName(QStringLiteral("Command2"));
    back_->setToolTip(QStringLiteral("单步后退"));
    forward_ = new QPushButton(QStringLiteral(">"));
    forward_->setObjectName(QStringLiteral("Command3"));
    forward_->setToolTip(QStringLiteral("单步前进"));
    slider1_ = new QSlider(Qt::Horizontal);
    slider1_->setObjectName(QStringLiteral("Slider1"));
    for (QPushButton *b : {back_, forward_})
        b->setFixedWidth(28);
    row2->addWidget(back_);
    row2->addWidget(slider1_, 1);
    row2->addWidget(forward_);
    l->addLayout(row2);
    outer->addWidget(locator_);

    text_ = new QTextBrowser;
    text_->setObjectName(QStringLiteral("Text2"));
    link_ = new QLabel;
    link_->setObjectName(QStringLiteral("Label3"));
    link_->setTextFormat(Qt::RichText);
    link_->setCursor(Qt::PointingHandCursor);
    // Each click switches between the licence and the warning.
    connect(link_, &QLabel::linkActivated, this, [this] { showLicence(!licenceShown_); });
    outer->addWidget(text_, 1);
    outer->addWidget(link_);

    picker_ = new QWidget;
    picker_->setObjectName(QStringLiteral("Picture1"));
    auto *p = new QVBoxLayout(picker_);
    const char *names[] = {"红", "绿", "蓝"};
    // Each channel slider covers 0 to 255, one byte of the packed colour.
    for (int i = 0; i < 3; ++i) {
        colour_[i] = new QSlider(Qt::Horizontal);
        colour_[i]->setObjectName(QStringLiteral("Slider2(%1)").arg(i));
        colour_[i]->setToolTip(QString::fromUtf8(names[i]));
        colour_[i]->setRange(0, 255);
        p->addWidget(colour_[i]);
    }
    outer->addWidget(picker_);
    picker_->hide();

    // The box and the slider follow each other; letters read as 0.
    connect(text1_, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int n = FrameLocatorRules::number(t);
        // Text that does not print back as the same number is replaced by "0" in the box, while
        // the slider still receives n.
        if (QString::number(n) != t.trimmed())
            text1_->setText(QStringLiteral("0"));
        // The guard makes the slider's own handler return early, so it does not rewrite the box
        // the user is typing in.
        syncing_ = true;
        slider1_->setValue(n);
        syncing_ = false;
    });
    connect(slider1_, &QSlider::valueChanged, this, [this](int v) {
        if (syncing_)
            return;
        // The range is refreshed from playback before the value goes to the box, so it follows
        // rangeMax as it changes.
        slider1_->setRange(0, main_.playback_->rangeMax());
        text1_->setText(QString::number(v));
    });
    for (int i = 0; i < 3; ++i)
        connect(colour_[i], &QSlider::valueChanged, this, [this] {
            // No callback runs while openColour seeds the sliders, nor before any callback has
            // been given.
            if (syncing_ || !colourChanged_)
                return;
            // Red sits in the low byte: red 153, green 102 and blue 51 give 153 | 102<<8 | 51<<16
            // = 0x336699.
            colourChanged_(colour_[0]->value() | (colour_[1]->value() << 8) | (colour_[2]->value() << 16));
        });
    // Stepping goes through the slider so its handler updates the box; QSlider clamps to its
    // range, so stepping back at 0 leaves the value at 0.
    connect(back_, &QPushButton::clicked, this, [this] { slider1_->setValue(slider1_->value() - 1); });
    connect(forward_, &QPushButton::clicked, this, [this] { slider1_->setValue(slider1_->value() + 1); });
    connect(go_, &QPushButton::clicked, this, &FrmGO::jump);
}

void FrmGO::openLocator()
{
    Playback &pb = *main_.playback_;
    // If a loop end is set, the loop marks are cleared before the locator opens.
    if (pb.loopEndSet())
        pb.clearLoopMarks();
    setWindowTitle(QStringLiteral("帧定位"));
    text_->hide();
    link_->hide();
    picker_->hide();
    locator_->show();
    // 247 by 99 pixels, the same size openColour uses.
    resize(3705 / 15, 1485 / 15);
    // Seeding under the guard keeps the slider handler from writing the position into the box; the
    // box then gets the player's own frame number.
    syncing_ = true;
    slider1_->setRange(0, pb.rangeMax());
    slider1_->setValue(pb.position());
    syncing_ = false;
    text1_->setText(QString::number(main_.player_->FrameNum()));
    // The player is stopped so the shown frame stays put while the user picks a new one.
    main_.player_->Stop();
    show();
    raise();
    // Selecting the whole number lets typing replace it at once.
    text1_->setFocus();
    text1_->selectAll();
}

void FrmGO::openText()
{
    setWindowTitle(QStringLiteral("版权信息及用户协议"));
    locator_->hide();
    picker_->hide();
    text_->show();
    link_->show();
    // The dialog opens on the warning each time, with the link offering the licence.
    showLicence(false);
    // 515 by 326 pixels.
    resize(7725 / 15, 4890 / 15);
    show();
    raise();
}

void FrmGO::openColour(int colour, std::function<void(int)> changed)
{
    setWindowTitle(QStringLiteral("调整颜色"));
    locator_->hide();
    text_->hide();
    link_->hide();
    picker_->show();
    syncing_ = true;
    // Unpacks the same layout the handler packs: 0x336699 gives red 153, green 102 and blue 51.
    colour_[0]->setValue(colour & 255);
    colour_[1]->setValue((colour >> 8) & 255);
    colour_[2]->setValue((colour >> 16) & 255);
    syncing_ = false;
    // Each open replaces the previous callback, so slider moves after this point reach only the
    // new caller.
    colourChanged_ = std::move(changed);
    resize(3705 / 15, 1485 / 15);
    show();
    raise();
}

void FrmGO::showLicence(bool on)
{
    licenceShown_ = on;
    text_->setPlainText(QString::fromUtf8(kAbout) + QStringLiteral("\n\n") + QString::fromUtf8(on ? kLicence : kWarning));
    link_->setText(QStringLiteral("<a href=\"#\">") + (on ? QStringLiteral("隐藏《最终用户许可协议》") : QStringLiteral("查看《最终用户许可协议》"))
                   + QStringLiteral("</a>"));
}

void FrmGO::jump()
{
    Playback &pb = *main_.playback_;
    // The frame number comes from the box and the playback position from the slider; the two are
    // applied separately, position first.
    const int frame = FrameLocatorRules::number(text1_->text());
    pb.setPosition(slider1_->value());
    // The bars and the main window's controls are then refreshed, and the dialog closes.
    pb.refreshBars();
    main_.player_->setFrameNum(frame);
    main_.updateControls();
    close();
}

} // namespace orv
