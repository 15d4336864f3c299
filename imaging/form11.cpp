/*
 * Runs the filter dialog. The filter list, three sliders, a colour swatch and an overlay button
 * all edit a FilterDialogState, and filtered() applies that state with the fx::Table to an RGB32
 * copy of a picture. refresh() always redraws the 120×90 sample and, when asked, shows the
 * filtered surface base on the surface's layer; the live-preview checkbox decides this for filter,
 * slider and colour changes. syncing_ is raised whenever widgets are set from code, so their
 * change signals do not loop back into choose() or setSlider(). Live preview and colour are kept
 * in records 3 and 4 of the web file.
 */
#include "imaging/form11.h"

#include "player/core/recordfile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orv {

namespace {
// The dialog's own sample picture (PicView, also the first overlay).
QImage samplePicture()
{
    // Drawn at a fixed 120×90, which also fixes picView_'s size.
    QImage img(120, 90, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 120, 90);
    g.setColorAt(0, QColor(0xF4, 0x8A, 0x3C));
    g.setColorAt(0.5, QColor(0x3C, 0xB4, 0xE6));
    g.setColorAt(1, QColor(0x30, 0x3C, 0x8C));
    p.fillRect(img.rect(), g);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    p.drawEllipse(QPoint(40, 45), 22, 22);
    p.setBrush(QColor(0xE0, 0x30, 0x40));
    p.drawRect(70, 25, 32, 40);
    return img;
}

} // namespace

Form11::Form11(PictureSurface &surface, const fx::Table *ops, const QString &webFile, QWidget *parent)
    : QDialog(parent), surface_(surface), ops_(ops), webFile_(webFile)
{
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("滤镜"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *h = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("选择滤镜")));
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("List1"));
    list_->setToolTip(QStringLiteral("选择滤镜"));
    for (const fx::Filter &f : fx::dialogFilters())
        list_->addItem(QString::fromUtf8(f.name));
    left->addWidget(list_, 1);
    h->addLayout(left);

    auto *right = new QVBoxLayout;
    sampleBase_ = samplePicture();
    picView_ = new QLabel;
    picView_->setObjectName(QStringLiteral("PicView"));
    picView_->setToolTip(QStringLiteral("预览"));
    picView_->setFixedSize(sampleBase_.size());
    right->addWidget(picView_, 0, Qt::AlignHCenter);
    auto *grid = new QGridLayout;
    for (int k = 0; k < 3; ++k) {
        labels_[k] = new QLabel(QStringLiteral("无"));
        labels_[k]->setObjectName(QStringLiteral("Label2(%1)").arg(k));
        bars_[k] = new QScrollBar(Qt::Horizontal);
        bars_[k]->setObjectName(QStringLiteral("HScroll1(%1)").arg(k));
        bars_[k]->setToolTip(QStringLiteral("滤镜参数 %1").arg(k + 1));
        bars_[k]->setMinimumWidth(160);
        grid->addWidget(labels_[k], k, 0);
        grid->addWidget(bars_[k], k, 1);
        connect(bars_[k], &QScrollBar::valueChanged, this, [this, k](int v) {
            // syncing_ filters out the valueChanged signals that syncBars itself causes.
            if (!syncing_)
                setSlider(k, v);
        });
    }
    right->addLayout(grid);
    auto *colourRow = new QHBoxLayout;
    colourLabel_ = new QLabel(QStringLiteral("设置颜色"));
    picture1_ = new QLabel;
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setToolTip(QStringLiteral("单击选择颜色"));
    picture1_->setFixedSize(40, 16);
    picture1_->installEventFilter(this);
    overlayButton_ = new QPushButton(QStringLiteral("自定义叠加图片"));
    overlayButton_->setObjectName(QStringLiteral("Command4"));
    overlayButton_->setToolTip(QStringLiteral("自定义叠加内容，白色为透明色。"));
    colourRow->addWidget(colourLabel_);
    colourRow->addWidget(picture1_);
    colourRow->addWidget(overlayButton_);
    colourRow->addStretch();
    right->addLayout(colourRow);
    live_ = new QCheckBox(QStringLiteral("实时预览"));
    live_->setObjectName(QStringLiteral("Check1"));
    right->addWidget(live_);
    auto *buttons = new QHBoxLayout;
    auto *previewButton = new QPushButton(QStringLiteral("预览"));
    previewButton->setObjectName(QStringLiteral("Command1"));
    auto *applyButton = new QPushButton(QStringLiteral("应用"));
    applyButton->setObjectName(QStringLiteral("Command2"));
    auto *cancelButton = new QPushButton(QStringLiteral("取消"));
    cancelButton->setObjectName(QStringLiteral("Command3"));
    buttons->addWidget(previewButton);
    buttons->addWidget(applyButton);
    buttons->addWidget(cancelButton);
    right->addLayout(buttons);
    h->addLayout(right);

    connect(list_, &QListWidget::currentTextChanged, this, [this](const QString &t) {
        if (!syncing_)
            choose(t);
    });
    connect(live_, &QCheckBox::toggled, this, &Form11::setLivePreview);
    connect(previewButton, &QPushButton::clicked, this, &Form11::preview);
    connect(applyButton, &QPushButton::clicked, this, &Form11::apply);
    connect(cancelButton, &QPushButton::clicked, this, &Form11::cancel);
    connect(overlayButton_, &QPushButton::clicked, this, [this] {
        if (!chooseOverlay)
            return;
        const QImage picked = chooseOverlay();
        if (!picked.isNull()) {
            // A picked overlay is previewed on the surface at once, whatever the live-preview
            // setting.
            setOverlay(picked);
            preview();
        }
    });

    // Opening: the sample picture is the overlay; colour and live preview
    // come from the web file.
    state_.setOverlay(sampleBase_);
    // A missing or non-integer record 4 gives colour 0.
    const auto colour = records::read(webFile_, 4).integer();
    setColour(colour.value_or(0));
    // syncing_ keeps setLivePreview from writing record 3 back while it is being loaded.
    syncing_ = true;
    live_->setChecked(records::read(webFile_, 3).isTicked());
    syncing_ = false;
    // The colour controls and overlay button start hidden; choose() shows them per filter.
    colourLabel_->hide();
    picture1_->hide();
    overlayButton_->hide();
    sampleShown_ = sampleBase_;
    picView_->setPixmap(QPixmap::fromImage(sampleShown_));
}

QImage Form11::filtered(const QImage &picture) const
{
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    // With no table the copy is returned unfiltered, only converted to RGB32.
    if (ops_)
        state_.apply(out, *ops_);
    return out;
}

void Form11::syncBars()
{
    // Bars are written from the state, not the reverse, so after setSlider they show whatever
    // value the state kept.
    syncing_ = true;
    for (int k = 0; k < 3; ++k) {
        const auto &s = state_.slider(k);
        // std::max keeps the range valid when a slider's max is below its min: min 5 and max 0
        // give the range 5..5.
        bars_[k]->setRange(s.min, std::max(s.min, s.max));
        bars_[k]->setValue(s.value);
        bars_[k]->setEnabled(s.enabled);
        labels_[k]->setText(s.label);
    }
    syncing_ = false;
}

void Form11::refresh(bool onSurface)
{
    sampleShown_ = filtered(sampleBase_);
    picView_->setPixmap(QPixmap::fromImage(sampleShown_));
    if (onSurface) {
        surface_.clearLayer();
        surface_.showLayer(filtered(surface_.base()));
    }
}

void Form11::choose(const QString &name)
{
    // The layer is cleared before the name is checked, so even an unknown filter removes a live
    // preview; it then returns, leaving the previous bars and visibility.
    surface_.clearLayer();
    if (!state_.select(name))
        return;
    // Selecting the row from code under syncing_ keeps currentTextChanged from calling choose()
    // again.
    syncing_ = true;
    const auto rows = list_->findItems(name, Qt::MatchExactly);
    if (!rows.isEmpty())
        list_->setCurrentItem(rows.first());
    syncing_ = false;
    syncBars();
    colourLabel_->setVisible(state_.colourShown());
    picture1_->setVisible(state_.colourShown());
    overlayButton_->setVisible(state_.overlayShown());
    refresh(live_->isChecked());
}

void Form11::setSlider(int k, int value)
{
    state_.setSlider(k, value);
    syncBars();
    refresh(live_->isChecked());
}

void Form11::setLivePreview(bool on)
{
    // When the value differs from the checkbox, this only ticks the box; the resulting toggled
    // signal calls back with a matching value, and that call writes record 3 as int16 1 or 0, so
    // the record is written once.
    if (live_->isChecked() != on) {
        live_->setChecked(on);
        return;
    }
    if (!syncing_)
        records::write(webFile_, 3, RecordValue::int16(on ? 1 : 0));
}

void Form11::setColour(int c)
{
    state_.setColour(c);
    picture1_->setStyleSheet(colourSwatchStyle(c));
}

void Form11::setOverlay(const QImage &picture)
{
    state_.setOverlay(picture);
}

bool Form11::eventFilter(QObject *watched, QEvent *event)
{
    // A release on the swatch is consumed even when chooseColour reports a cancel with a negative
    // value; only a colour of 0 or more is stored, saved as int32 in record 4 and previewed.
    if (watched == picture1_ && event->type() == QEvent::MouseButtonRelease && chooseColour) {
        const int c = chooseColour(state_.colour());
        if (c >= 0) {
            setColour(c);
            records::write(webFile_, 4, RecordValue::int32(c));
            refresh(live_->isChecked());
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Form11::preview()
{
    refresh(true);
}

void Form11::apply()
{
    surface_.clearLayer();
    // The dialog hides before the filter runs on the full picture; with no filter selected nothing
    // is committed, but the dialog still closes.
    hide();
    if (state_.filter())
        surface_.commit(filtered(surface_.base())); // one history entry
    // done_ keeps closeEvent from clearing the layer after the commit.
    done_ = true;
    close();
}

void Form11::cancel()
{
    close();
}

void Form11::closeEvent(QCloseEvent *e)
{
    // Closing drops any live preview; "应用" already kept its result.
    if (!done_)
        surface_.clearLayer();
    done_ = true;
    QDialog::closeEvent(e);
}

} // namespace orv
