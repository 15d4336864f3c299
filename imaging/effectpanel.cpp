/*
 * Builds the effect panel's widgets and keeps them in step with an EffectPanelState. A button for
 * each panel effect is created once and hidden, and showPage places only the current page's
 * buttons in the grid. Choosing an icon selects the effect in the state, after which syncSliders
 * copies ranges, values and labels into the three sliders. Slider moves, preset presses and icon
 * choices all end in changed(), so the main window reapplies the effect. Icon pictures are
 * rendered lazily by running each effect over a small drawn scene.
 */
#include "imaging/effectpanel.h"

#include "controls/slipway/vozevorazu.h"
#include "fx/library.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace orv {

namespace {
// The sample every icon shows its effect on.
QImage iconSample()
{
    // A fixed 40x30 scene, the buttons' icon size: a gradient sky, a sun, a hill and a red block.
    QImage img(40, 30, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, 30);
    sky.setColorAt(0, QColor(0x5A, 0xA0, 0xF0));
    sky.setColorAt(1, QColor(0xF0, 0xD0, 0x90));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF5, 0xC5, 0x18));
    p.drawEllipse(QPoint(29, 9), 6, 6);
    p.setBrush(QColor(0x2E, 0x8B, 0x3A));
    const QPoint hill[] = {{0, 30}, {0, 20}, {12, 13}, {24, 22}, {40, 16}, {40, 30}};
    p.drawPolygon(hill, 6);
    p.setBrush(QColor(0xC0, 0x30, 0x30));
    p.drawRect(6, 18, 8, 7);
    return img;
}

} // namespace

EffectPanel::EffectPanel(const fx::Table *ops, QWidget *parent) : QWidget(parent), ops_(ops)
{
    setObjectName(QStringLiteral("ABOUTBOX"));
    setAutoFillBackground(true);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(3, 3, 3, 3);
    v->setSpacing(3);
    auto *top = new QHBoxLayout;
    prev_ = new QToolButton;
    prev_->setObjectName(QStringLiteral("ImagePrev"));
    prev_->setText(QStringLiteral("◀"));
    next_ = new QToolButton;
    next_->setObjectName(QStringLiteral("ImageNext"));
    next_->setText(QStringLiteral("▶"));
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("LabelPage"));
    title_->setAlignment(Qt::AlignCenter);
    top->addWidget(prev_);
    top->addWidget(title_, 1);
    top->addWidget(next_);
    v->addLayout(top);
    // The arrows need no bounds, since showPage wraps any page number around the page count.
    connect(prev_, &QToolButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(next_, &QToolButton::clicked, this, [this] { showPage(page_ + 1); });

    auto *grid = new QGridLayout;
    grid->setSpacing(2);
    // Every panel effect gets a hidden button; its effect index is kept in the fx property, which
    // icon, select and ensureIcons use to find it again. Effects without a picture show their
    // tooltip text instead.
    for (const fx::Effect &e : fx::panelEffects()) {
        auto *b = new QToolButton;
        b->setObjectName(QStringLiteral("mnuFX(%1)").arg(e.index));
        b->setToolTip(QString::fromUtf8(e.tooltip));
        b->setAccessibleName(QString::fromUtf8(e.tooltip));
        b->setAutoRaise(true);
        b->setIconSize(QSize(40, 30));
        if (!e.hasPicture)
            b->setText(QString::fromUtf8(e.tooltip));
        b->setProperty("fx", e.index);
        const int index = e.index;
        connect(b, &QToolButton::clicked, this, [this, index] { select(index); });
        icons_ << b;
        b->hide();
    }
    v->addLayout(grid);
    grid->setObjectName(QStringLiteral("IconGrid"));

    auto *sliders = new QHBoxLayout;
    for (int k = 0; k < 3; ++k) {
        auto *col = new QVBoxLayout;
        labels_[k] = new QLabel(QStringLiteral("无"));
        labels_[k]->setObjectName(QStringLiteral("Label%1r").arg(k + 2));
        labels_[k]->setAlignment(Qt::AlignCenter);
        labels_[k]->setWordWrap(true);
        QFont f = labels_[k]->font();
        f.setPointSizeF(f.pointSizeF() * 0.8);
        labels_[k]->setFont(f);
        sliders_[k] = new Slipway::VozevoRazu;
        sliders_[k]->setObjectName(QStringLiteral("HScroll1(%1)").arg(k));
        sliders_[k]->setStyle(1); // vertical
        sliders_[k]->setToolTip(QStringLiteral("滤镜参数 %1").arg(k + 1));
        sliders_[k]->setMinimumHeight(110);
        col->addWidget(labels_[k]);
        col->addWidget(sliders_[k], 1, Qt::AlignHCenter);
        sliders->addLayout(col);
        // Change and Scroll share this handler. It pushes the value into the state, which holds it
        // to its range, and shows the label the state computes. Anything raised while syncSliders
        // sets the controls is ignored through syncing_.
        auto moved = [this, k] {
            if (syncing_)
                return;
            state_.setSlider(k, sliders_[k]->Value());
            labels_[k]->setText(state_.slider(k).label);
            emit changed();
        };
        connect(sliders_[k], &Slipway::VozevoRazu::Change, this, moved);
        connect(sliders_[k], &Slipway::VozevoRazu::Scroll, this, moved);
    }
    v->addLayout(sliders, 1);

    auto *presets = new QHBoxLayout;
    presets->setSpacing(1);
    // All five preset buttons exist from the start; select shows only the first presetCount.
    for (int i = 0; i < 5; ++i) {
        presets_[i] = new QPushButton(QString::number(i + 1));
        presets_[i]->setObjectName(QStringLiteral("Image5(%1)").arg(i));
        presets_[i]->setToolTip(QStringLiteral("预设 %1").arg(i + 1));
        presets_[i]->setFixedSize(20, 18);
        presets_[i]->hide();
        connect(presets_[i], &QPushButton::clicked, this, [this, i] { pressPreset(i); });
        presets->addWidget(presets_[i]);
    }
    presets->addStretch();
    v->addLayout(presets);

    auto *colourRow = new QHBoxLayout;
    colourLabel_ = new QLabel(QStringLiteral("颜色"));
    colourLabel_->setObjectName(QStringLiteral("LabelColour"));
    picture7_ = new QLabel;
    picture7_->setObjectName(QStringLiteral("Picture7"));
    picture7_->setToolTip(QStringLiteral("单击选择颜色"));
    picture7_->setFixedSize(36, 16);
    picture7_->setCursor(Qt::PointingHandCursor);
    // The event filter turns a click on the colour box into chooseColour.
    picture7_->installEventFilter(this);
    colourRow->addWidget(colourLabel_);
    colourRow->addWidget(picture7_);
    colourRow->addStretch();
    v->addLayout(colourRow);
    colourLabel_->hide();
    picture7_->hide();

    hide_ = new QPushButton(QStringLiteral("<< 隐藏面板"));
    hide_->setObjectName(QStringLiteral("CommandHide"));
    connect(hide_, &QPushButton::clicked, this, &EffectPanel::hideRequested);
    v->addWidget(hide_);
    // setColour styles picture7_, so it must come after that label exists; showPage lays out the
    // first page before the panel is shown.
    setColour(0);
    showPage(fx::kFirstPage);
}

QPixmap EffectPanel::makeIcon(int index) const
{
    QImage img = iconSample();
    // A separate state renders each icon, so the panel's own selection and sliders stay untouched;
    // the effect runs at its start values. Without ops_ the icon is the plain scene.
    EffectPanelState s;
    if (ops_ && s.select(index)) {
        if (index == 1000) { // the frame effect: a plain border stands for the frame
            QImage frame(img.size(), QImage::Format_RGB32);
            frame.fill(Qt::white);
            QPainter p(&frame);
            p.setPen(QPen(QColor(0x80, 0x50, 0x20), 6));
            p.drawRect(frame.rect());
            s.setOverlay(frame);
        }
        // Red is the low byte, so this colour is red 0xF0, green 0x80, blue 0x30.
        s.setColour(0x3080F0);
        s.apply(img, *ops_);
    }
    return QPixmap::fromImage(img);
}

void EffectPanel::ensureIcons() const
{
    // The icons are drawn through the effects themselves, when the panel
    // is first needed rather than while the player starts.
    if (iconsMade_)
        return;
    // iconsMade_ is mutable so the const iconPicture can trigger this one-time render; the flag is
    // set before the work.
    iconsMade_ = true;
    for (QToolButton *b : icons_) {
        const fx::Effect *e = fx::panelEffect(b->property("fx").toInt());
        if (e && e->hasPicture)
            b->setIcon(makeIcon(e->index));
    }
}

void EffectPanel::showEvent(QShowEvent *e)
{
    ensureIcons();
    QWidget::showEvent(e);
}

QPixmap EffectPanel::iconPicture(int index) const
{
    // The render is forced first, so a real picture comes back even before the panel was ever
    // shown; an unknown index gives a null pixmap.
    ensureIcons();
    const QToolButton *b = icon(index);
    return b ? b->icon().pixmap(40, 30) : QPixmap();
}

QToolButton *EffectPanel::icon(int index) const
{
    for (QToolButton *b : icons_)
        if (b->property("fx").toInt() == index)
            return b;
    return nullptr;
}

void EffectPanel::showPage(int page)
{
    const auto pages = fx::panelPages();
    const int n = int(pages.size());
    // The double modulo wraps both ways: with 6 pages, -1 gives 5 and 6 gives 0.
    page_ = ((page % n) + n) % n;
    title_->setText(QString::fromUtf8(pages[size_t(page_)].name));
    prev_->setToolTip(fx::previousPageTip(page_));
    next_->setToolTip(fx::nextPageTip(page_));
    // The grid is found by the object name set in the constructor. All buttons are taken out and
    // hidden, then the page's buttons are placed two per row: entry i goes to row i/2, column i%2,
    // so the fifth sits at row 2, column 0.
    auto *grid = findChild<QGridLayout *>(QStringLiteral("IconGrid"));
    for (QToolButton *b : icons_) {
        grid->removeWidget(b);
        b->hide();
    }
    const fx::Page &p = pages[size_t(page_)];
    for (int i = 0; i < p.count; ++i)
        if (QToolButton *b = icon(p.effects[size_t(i)])) {
            grid->addWidget(b, i / 2, i % 2);
            b->show();
        }
}

void EffectPanel::syncSliders()
{
    // syncing_ stays set across all three sliders so the move handler ignores these programmatic
    // updates.
    syncing_ = true;
    for (int k = 0; k < 3; ++k) {
        const EffectPanelState::SliderState &s = state_.slider(k);
        sliders_[k]->setMin(s.min);
        // max is raised to min when lower, the same bound the state clamps with, so the control
        // never gets an inverted range.
        sliders_[k]->setMax(std::max(s.min, s.max));
        sliders_[k]->setValue(s.value);
        sliders_[k]->setEnabledProperty(s.enabled);
        labels_[k]->setText(s.label);
    }
    syncing_ = false;
}

void EffectPanel::select(int index)
{
    // An index naming no effect leaves the panel as it was.
    if (!state_.select(index))
        return;
    for (QToolButton *b : icons_) {
        // The chosen button is drawn raised with a border and the rest flat; setDown(false) clears
        // any pressed look.
        const bool chosen = b->property("fx").toInt() == index;
        b->setAutoRaise(!chosen);
        b->setDown(false);
        b->setStyleSheet(chosen ? QStringLiteral("QToolButton{border:2px outset #f0f0f0;}") : QString());
    }
    syncSliders();
    const int n = state_.presetCount();
    for (int i = 0; i < 5; ++i)
        presets_[i]->setVisible(i < n);
    colourLabel_->setVisible(state_.colourShown());
    picture7_->setVisible(state_.colourShown());
    const fx::Effect *e = state_.effect();
    // Here changed comes from pressPreset, which may also decline and emit nothing, so returning
    // avoids a second emit.
    if (e && e->pressesFirstPreset) {
        pressPreset(0);
        return;
    }
    emit changed();
}

void EffectPanel::pressPreset(int i)
{
    if (i >= state_.presetCount())
        return;
    // beforePreset lets the main window veto the preset before any state changes.
    if (beforePreset && !beforePreset())
        return;
    const QString overlay = state_.applyPreset(i);
    // A frame preset names an overlay picture, which only a set loadOverlay can turn into an
    // image; other presets have already set the slider values.
    if (!overlay.isEmpty() && loadOverlay)
        state_.setOverlay(loadOverlay(overlay));
    syncSliders();
    emit changed();
}

bool EffectPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The click counts on release, and the event is consumed only when a chooser is set.
    if (watched == picture7_ && event->type() == QEvent::MouseButtonRelease && chooseColour) {
        chooseColour();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EffectPanel::setColour(int c)
{
    // The state keeps the raw platform colour; the swatch reads it with red in the low byte.
    state_.setColour(c);
    picture7_->setStyleSheet(colourSwatchStyle(c));
}

} // namespace orv
