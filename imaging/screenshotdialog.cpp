/*
 * Lets the user save one captured frame as BMP, JPEG or GIF under a name in the screenshot folder.
 * open() stores the frame, proposes a name and resets the page. The two format boxes then show one
 * settings frame and its save button, and they switch the proposed extension. Each save method
 * checks the name, asks before overwriting through ask_ and reports through tell_; both can be
 * replaced, so tests run without message boxes. JPEG settings live in one static word shared by
 * every dialog: the controls are packed into it on OK or before a JPEG save, and unpacked from it
 * on open or Reset.
 */
#include "imaging/screenshotdialog.h"

#include "imaging/bmp.h"
#include "imaging/bytesink.h"
#include "imaging/gif.h"
#include "imaging/savejpeg.h"
#include "imaging/screenshot.h"
#include "platform/filewrite.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orv {

namespace {
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}
} // namespace

// One word for the whole process, set to kInitial on the first call. Returning a reference lets
// readJpegControls overwrite it and lets every later dialog read the same settings.
quint32 &ScreenshotDialog::settingsWord()
{
    static quint32 word = JpegSettingsWord::kInitial;
    return word;
}

ScreenshotDialog::ScreenshotDialog(const QString &folder, QWidget *parent) : QDialog(parent), folder_(folder)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("- 保存截图 -"));
    // The default question and notice use message boxes. setAsk and setTell replace them, and the
    // save paths only ever go through ask_ and tell_.
    ask_ = [this](const QString &text) {
        return QMessageBox::question(this, QStringLiteral("提示"), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    tell_ = [this](const QString &text, bool error) {
        if (error)
            QMessageBox::critical(this, QString(), text);
        else
            QMessageBox::information(this, QString(), text);
    };
    auto *outer = new QVBoxLayout(this);
    auto *prompt = new QLabel(QStringLiteral("请输入截图名称："));
    prompt->setObjectName(QStringLiteral("Label1"));
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("Text1"));
    name_->setToolTip(QStringLiteral("截图名称"));
    outer->addWidget(prompt);
    outer->addWidget(name_);
    auto *previewTitle = new QLabel(QStringLiteral("预览:"));
    preview_ = new QLabel;
    preview_->setObjectName(QStringLiteral("Image1"));
    preview_->setToolTip(QStringLiteral("这个预览图像可能会有一些拉伸变形，但不影响保存后的文件效果。"));
    preview_->setFixedSize(240, 150);
    preview_->setScaledContents(true);
    preview_->setFrameShape(QFrame::Box);
    outer->addWidget(previewTitle);
    outer->addWidget(preview_, 0, Qt::AlignHCenter);
    auto *note = new QLabel(QStringLiteral("截图将存放在Screenshot目录下"));
    note->setObjectName(QStringLiteral("Label3"));
    auto *link = new QLabel(QStringLiteral("<a href=\"#\">打开Screen shot目录</a>"));
    link->setObjectName(QStringLiteral("Label4"));
    link->setToolTip(QStringLiteral("打开Screen shot目录"));
    // The folder is made first so the opener always gets an existing path. With no opener set, the
    // click only makes the folder.
    connect(link, &QLabel::linkActivated, this, [this] {
        QDir().mkpath(folder_);
        if (openFolder_)
            openFolder_(folder_);
    });
    auto *noteRow = new QHBoxLayout;
    noteRow->addWidget(note);
    noteRow->addStretch();
    noteRow->addWidget(link);
    outer->addLayout(noteRow);
    jpg_ = new QCheckBox(QStringLiteral("储存为Jpg格式"));
    jpg_->setObjectName(QStringLiteral("Check1"));
    gif_ = new QCheckBox(QStringLiteral("储存为Gif格式"));
    gif_->setObjectName(QStringLiteral("Check2"));
    auto *formats = new QHBoxLayout;
    formats->addWidget(jpg_);
    formats->addWidget(gif_);
    outer->addLayout(formats);

    // "JPG 输出设置"
    jpgFrame_ = new QGroupBox(QStringLiteral("JPG 输出设置"));
    jpgFrame_->setObjectName(QStringLiteral("FrameJpg"));
    auto *jl = new QVBoxLayout(jpgFrame_);
    auto *qrow = new QHBoxLayout;
    qrow->addWidget(new QLabel(QStringLiteral("品质:")));
    hsolQuality_ = new QScrollBar(Qt::Horizontal);
    hsolQuality_->setObjectName(QStringLiteral("HSolQuality"));
    hsolQuality_->setToolTip(QStringLiteral("品质"));
    hsolQuality_->setRange(0, 100);
    hsolQuality_->setPageStep(10);
    txtQuality_ = new QLineEdit;
    txtQuality_->setObjectName(QStringLiteral("TxtQuality"));
    txtQuality_->setToolTip(QStringLiteral("品质"));
    txtQuality_->setMaxLength(4);
    txtQuality_->setFixedWidth(48);
    qrow->addWidget(hsolQuality_, 1);
    qrow->addWidget(txtQuality_);
    jl->addLayout(qrow);
    auto *srow = new QHBoxLayout;
    hy2_ = new QCheckBox(QStringLiteral("2:1 水平"));
    hy2_->setObjectName(QStringLiteral("ChkHy2"));
    vy2_ = new QCheckBox(QStringLiteral("2:1 垂直"));
    vy2_->setObjectName(QStringLiteral("ChkVy2"));
    sampling_ = new QLabel;
    sampling_->setObjectName(QStringLiteral("LblSampling"));
    srow->addWidget(hy2_);
    srow->addWidget(vy2_);
    srow->addWidget(sampling_);
    jl->addLayout(srow);
    auto *crow = new QHBoxLayout;
    colour_ = new QRadioButton(QStringLiteral("彩色(&C)"));
    colour_->setObjectName(QStringLiteral("OptGray(0)"));
    grey_ = new QRadioButton(QStringLiteral("灰度(&G)"));
    grey_->setObjectName(QStringLiteral("OptGray(1)"));
    autoDht_ = new QCheckBox(QStringLiteral("最优化H&uffman表"));
    autoDht_->setObjectName(QStringLiteral("ChkAutoDHT"));
    // The Huffman option is built but kept disabled and hidden, and readJpegControls does not read
    // it.
    autoDht_->setEnabled(false);
    autoDht_->hide();
    crow->addWidget(colour_);
    crow->addWidget(grey_);
    crow->addWidget(autoDht_);
    jl->addLayout(crow);
    auto *brow = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("确定(&O)"));
    ok->setObjectName(QStringLiteral("CmdOK"));
    auto *reset = new QPushButton(QStringLiteral("恢复(&R)"));
    reset->setObjectName(QStringLiteral("CmdReset"));
    time_ = new QLabel;
    time_->setObjectName(QStringLiteral("TxtTime"));
    time_->hide();
    brow->addWidget(ok);
    brow->addWidget(reset);
    brow->addWidget(time_);
    jl->addLayout(brow);
    outer->addWidget(jpgFrame_);

    // "GIF输出设置"
    gifFrame_ = new QGroupBox(QStringLiteral("GIF输出设置"));
    gifFrame_->setObjectName(QStringLiteral("FrameGif"));
    auto *gl = new QVBoxLayout(gifFrame_);
    transparent_ = new QCheckBox(QStringLiteral("透明色"));
    transparent_->setObjectName(QStringLiteral("ChkTransparent"));
    transparent_->setToolTip(QStringLiteral("以图像左上角的颜色作为透明色"));
    gl->addWidget(transparent_);
    outer->addWidget(gifFrame_);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("picProgress"));
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    // The label is a child of the bar, laid over it, and saveGif resizes it to the bar on every
    // progress report.
    progressLabel_ = new QLabel(progress_);
    progressLabel_->setObjectName(QStringLiteral("lblProgress"));
    progressLabel_->setAlignment(Qt::AlignCenter);
    progressLabel_->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    progress_->hide();
    outer->addWidget(progress_);

    auto *buttons = new QHBoxLayout;
    save_ = new QPushButton(QStringLiteral("保存截图"));
    save_->setObjectName(QStringLiteral("Command1"));
    save_->setDefault(true);
    saveJpg_ = new QPushButton(QStringLiteral("储存JPG"));
    saveJpg_->setObjectName(QStringLiteral("CmdSaveJpg"));
    saveGif_ = new QPushButton(QStringLiteral("储存GIF"));
    saveGif_->setObjectName(QStringLiteral("CmdSaveGif"));
    cancel_ = new QPushButton(QStringLiteral("取消"));
    cancel_->setObjectName(QStringLiteral("Command2"));
    for (QPushButton *b : {save_, saveJpg_, saveGif_, cancel_})
        buttons->addWidget(b);
    outer->addLayout(buttons);

    connect(save_, &QPushButton::clicked, this, &ScreenshotDialog::saveBmp);
    connect(saveJpg_, &QPushButton::clicked, this, &ScreenshotDialog::saveJpg);
    connect(saveGif_, &QPushButton::clicked, this, &ScreenshotDialog::saveGif);
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
    connect(jpg_, &QCheckBox::toggled, this, &ScreenshotDialog::setJpgTicked);
    connect(gif_, &QCheckBox::toggled, this, &ScreenshotDialog::setGifTicked);
    connect(ok, &QPushButton::clicked, this, &ScreenshotDialog::readJpegControls);
    connect(reset, &QPushButton::clicked, this, &ScreenshotDialog::writeJpegControls);
    // The quality box and bar follow each other.
    connect(txtQuality_, &QLineEdit::textEdited, this, [this](const QString &t) {
        // textEdited fires only on typing, so setText from the bar does not come back here. Text
        // that is not a number or lies outside 0..100, such as 150, leaves the bar alone; 42.6
        // rounds to 43.
        bool okNumber = false;
        const double v = t.toDouble(&okNumber);
        if (okNumber && v >= 0 && v <= 100)
            hsolQuality_->setValue(int(std::nearbyint(v)));
    });
    connect(hsolQuality_, &QScrollBar::valueChanged, this, [this](int v) {
        // Comparing first avoids rewriting the box with text it already shows, e.g. when "43" is
        // typed and the bar then reaches 43.
        if (txtQuality_->text() != QString::number(v))
            txtQuality_->setText(QString::number(v));
    });
    auto samplingChanged = [this] { sampling_->setText(JpegSettingsWord::samplingLabel(hy2_->isChecked(), vy2_->isChecked())); };
    connect(hy2_, &QCheckBox::toggled, this, samplingChanged);
    connect(vy2_, &QCheckBox::toggled, this, samplingChanged);
    // Grey output disables both 2:1 boxes; choosing colour enables them again.
    connect(grey_, &QRadioButton::toggled, this, [this](bool on) {
        hy2_->setEnabled(!on);
        vy2_->setEnabled(!on);
    });
    // 3795 / 15 gives 253 pixels, the same height fitHeight picks when no format is ticked.
    resize(420, 3795 / 15);
}

void ScreenshotDialog::readJpegControls()
{
    // Packs quality, the two 2:1 boxes and the grey choice into the shared word.
    settingsWord() = JpegSettingsWord::make(hsolQuality_->value(), hy2_->isChecked(), vy2_->isChecked(), grey_->isChecked());
}

void ScreenshotDialog::writeJpegControls()
{
    const quint32 w = settingsWord();
    // The text is set as well as the bar because valueChanged does not fire when the bar already
    // holds that value, which would leave old text in the box.
    hsolQuality_->setValue(JpegSettingsWord::quality(w));
    txtQuality_->setText(QString::number(JpegSettingsWord::quality(w)));
    hy2_->setChecked(JpegSettingsWord::halfH(w));
    vy2_->setChecked(JpegSettingsWord::halfV(w));
    grey_->setChecked(JpegSettingsWord::grey(w));
    // Both radios are set explicitly, so colour ends up chosen even when neither radio was checked
    // yet.
    colour_->setChecked(!JpegSettingsWord::grey(w));
    // The label is refreshed directly because toggled does not fire when the boxes already match
    // the word.
    sampling_->setText(JpegSettingsWord::samplingLabel(hy2_->isChecked(), vy2_->isChecked()));
}

void ScreenshotDialog::open(const QImage &frame)
{
    QDir().mkpath(folder_);
    picture_ = frame;
    // The current text is passed so ScreenshotRules can decide from it; each opening starts with
    // the BMP extension.
    name_->setText(ScreenshotRules::proposeName(folder_, QStringLiteral(".BMP"), name_->text()));
    preview_->setPixmap(QPixmap::fromImage(frame));
    // syncing_ makes the toggled handlers return right after unticking, so the visibility is set
    // here in one place instead.
    syncing_ = true;
    jpg_->setChecked(false);
    gif_->setChecked(false);
    syncing_ = false;
    jpgFrame_->hide();
    gifFrame_->hide();
    saveJpg_->hide();
    saveGif_->hide();
    save_->show();
    progress_->hide();
    writeJpegControls();
    // The height is fitted before show, so the window appears at the size of the layout with no
    // format ticked.
    fitHeight();
    show();
    raise();
    activateWindow();
    name_->setFocus();
}

void ScreenshotDialog::fitHeight()
{
    // The height in twips is divided by 15 and never drops below the layout's hint: JPG ticked
    // gives 6500/15 = 433, GIF gives 4575/15 = 305, neither gives 3795/15 = 253.
    const int twips = jpg_->isChecked() ? 6500 : gif_->isChecked() ? 4575 : 3795;
    // The frames need their room; the height follows the chosen format.
    adjustSize();
    resize(width(), std::max(sizeHint().height(), twips / 15));
}

void ScreenshotDialog::repropose(const QString &extension)
{
    // Only a name that ScreenshotRules still recognises as proposed is replaced, so a name the
    // user typed keeps its text when the format changes.
    if (ScreenshotRules::isProposed(name_->text()))
        name_->setText(ScreenshotRules::proposeName(folder_, extension, name_->text()));
}

// Behaves like a click on the JPG box and also serves as the slot for that box's toggled signal.
void ScreenshotDialog::setJpgTicked(bool on)
{
    tickFormat(jpg_, on);
}

void ScreenshotDialog::setGifTicked(bool on)
{
    tickFormat(gif_, on);
}

// Both the toggled signals and direct calls end here. When the box differs from on, setChecked
// emits toggled and the nested call does the work with the box already matching; this call then
// repeats that work with the same result.
void ScreenshotDialog::tickFormat(QCheckBox *box, bool on)
{
    if (box->isChecked() != on)
        box->setChecked(on); // comes back here through the box's signal
    // The flag is set while code unticks a box, so the side effects below run once, from the call
    // that caused the change.
    if (syncing_)
        return;
    const bool isJpg = box == jpg_;
    QCheckBox *other = isJpg ? gif_ : jpg_;
    // The two formats exclude each other.
    if (on && other->isChecked()) {
        // Unticking the other box re-enters tickFormat. Without the flag, that call would propose
        // ".bmp" and undo this box's extension.
        syncing_ = true;
        other->setChecked(false);
        syncing_ = false;
    }
    jpgFrame_->setVisible(jpg_->isChecked());
    saveJpg_->setVisible(jpg_->isChecked());
    gifFrame_->setVisible(gif_->isChecked());
    saveGif_->setVisible(gif_->isChecked());
    // The plain save button shows only when neither format is ticked.
    save_->setVisible(!jpg_->isChecked() && !gif_->isChecked());
    // Ticking JPG proposes ".jpg" and ticking GIF proposes ".gif"; unticking either falls back to
    // ".bmp".
    repropose(!on ? QStringLiteral(".bmp") : isJpg ? QStringLiteral(".jpg") : QStringLiteral(".gif"));
    fitHeight();
}

QString ScreenshotDialog::target(const QString &extension) const
{
    return ScreenshotRules::pathFor(folder_, name_->text(), extension);
}

bool ScreenshotDialog::confirmOverwrite(const QString &path)
{
    // A missing file needs no question and counts as a yes.
    if (!QFile::exists(path))
        return true;
    // The path is shown with native separators, e.g. backslashes on Windows.
    return ask_(ScreenshotRules::overwriteQuestion(shown(path)));
}

bool ScreenshotDialog::checkedName()
{
    // A name the file system refuses is said, and the dialog stays.
    if (!ScreenshotRules::isValidName(name_->text())) {
        tell_(QStringLiteral("截图名称中含有文件名不能使用的字符，请换一个名称。"), false);
        name_->setFocus();
        return false;
    }
    return true;
}

void ScreenshotDialog::fail()
{
    tell_(QStringLiteral("保存失败！"), true);
}

bool ScreenshotDialog::saveBmp()
{
    // When a name is present, the overwrite question comes first. Declining ends the save before
    // the empty-name, validity and picture checks.
    const QString path = target(QStringLiteral(".BMP"));
    if (!name_->text().isEmpty() && !confirmOverwrite(path))
        return false;
    if (name_->text().isEmpty()) {
        tell_(QStringLiteral("请输入当前截图名称"), false);
        name_->setFocus();
        return false;
    }
    if (!checkedName())
        return false;
    // A dialog never opened with a frame holds a null picture; the notice keeps the dialog open.
    if (picture_.isNull()) {
        tell_(QStringLiteral("还没有可以保存的画面。"), false);
        return false;
    }
    QDir().mkpath(folder_);
    if (!jpg_->isChecked() && !bmp::save(picture_, path)) {
        fail(); // a full or read-only folder: said, and the dialog stays
        return false;
    }
    // Success closes the dialog, and closeEvent then emits closed.
    close();
    return true;
}

bool ScreenshotDialog::saveJpg()
{
    // Unlike saveBmp, an empty name here only moves the focus and shows no notice.
    if (name_->text().isEmpty()) {
        name_->setFocus();
        return false;
    }
    if (!checkedName())
        return false;
    const QString path = target(QStringLiteral(".jpg"));
    if (!confirmOverwrite(path))
        return false;
    // The controls are read into the shared word first. The save therefore uses what is shown even
    // if OK was never pressed, and the choice carries over to later dialogs.
    readJpegControls();
    QElapsedTimer t;
    t.start();
    MemorySink sink;
    // Encoding goes to memory first, and the file is written only when SaveJpeg succeeds. The
    // comma operator discards the folder-creation result, so only the write's result counts.
    const bool ok = !picture_.isNull() && mSaveJPEG::SaveJpeg(picture_, sink, settingsWord())
                 && (QDir().mkpath(folder_), writeFileAtomically(path, sink.toByteArray()));
    // The elapsed time covers encoding and writing, and it is set even when the save fails.
    time_->setText(QStringLiteral("处理时间：") + QString::number(t.elapsed()) + QStringLiteral("ms"));
    if (!ok) {
        fail();
        return false;
    }
    close();
    return true;
}

bool ScreenshotDialog::saveGif()
{
    if (name_->text().isEmpty()) {
        name_->setFocus();
        return false;
    }
    if (!checkedName())
        return false;
    const QString path = target(QStringLiteral(".gif"));
    if (!confirmOverwrite(path))
        return false;
    GIF gif;
    // The connection lasts as long as the local GIF object, so it ends when this method returns.
    connect(&gif, &GIF::Progress, this, [this](int percent) {
        progress_->setValue(percent);
        progressLabel_->setText(QString::number(percent) + QLatin1Char('%'));
        // The label is resized to the bar each time so the centred percentage stays in the middle
        // if the bar's width changed.
        progressLabel_->resize(progress_->size());
        // Once the blue reaches the label, the label turns white.
        const bool reached = progress_->width() * percent / 100 >= progressLabel_->width() / 2 - 12;
        // For example, with bar and label both 400 px wide, the fill at 47% is 400*47/100 = 188,
        // which meets 400/2 - 12 = 188, so from 47% on the text is white.
        progressLabel_->setStyleSheet(QStringLiteral("background: transparent; color: %1;").arg(reached ? "white" : "black"));
    });
    progress_->setValue(0);
    progress_->show();
    // The button stays disabled and the wait cursor stays up for the whole encode; both are undone
    // before any failure notice appears.
    saveGif_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    MemorySink sink;
    // The top-left pixel supplies the transparent colour. A null picture gets 0, and the save then
    // fails on the null check that follows.
    const quint32 transparentColour = picture_.isNull() ? 0 : colourNumber(picture_.pixel(0, 0));
    // As with JPEG, the file is written only after the whole GIF has been encoded into memory.
    const bool ok = !picture_.isNull() && gif.SaveGIF(picture_, sink, transparent_->isChecked(), transparentColour)
                 && (QDir().mkpath(folder_), writeFileAtomically(path, sink.toByteArray()));
    QApplication::restoreOverrideCursor();
    saveGif_->setEnabled(true);
    progress_->hide();
    if (!ok) {
        fail();
        return false;
    }
    close();
    return true;
}

void ScreenshotDialog::closeEvent(QCloseEvent *e)
{
    // closed is emitted after the base handler for any close: Cancel, a successful save or the
    // title bar.
    QDialog::closeEvent(e);
    emit closed();
}

} // namespace orv
