/*
 * Holds the design-time pages for the control. Each page loads a snapshot of the control in
 * selectionChanged and tracks whether the user has edited it. Each page raises changedStateChanged
 * only when that edited state flips. On apply, a page writes through the host's PropertySetter.
 * PropertyDialog keeps its Apply button in step with both pages. After each apply it reloads the
 * pages from the control, so the fields show what the control accepted. Colours are kept as ints
 * with red in the low byte.
 */
#include "controls/slipway/propertypages.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <climits>

namespace Slipway {

namespace {

// Spans the full int range so any stored value appears unclipped; range checks are left to the
// control's setters.
QSpinBox *numberField()
{
    auto *box = new QSpinBox;
    box->setRange(INT_MIN, INT_MAX);
    return box;
}

// Decodes the low byte as red, the next as green and the third as blue; 0xC08040 gives red 0x40,
// green 0x80, blue 0xC0. Bits above 24 are ignored.
QColor rgb(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The inverse of rgb: bgr(rgb(x)) equals x for any value in 0..0xFFFFFF.
int bgr(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

} // namespace

GeneralPage::GeneralPage(QWidget *parent)
    : QWidget(parent)
    , max_(numberField())
    , min_(numberField())
    , maxChange_(numberField())
    , minChange_(numberField())
    , value_(numberField())
    , appearance_(new QComboBox)
    , style_(new QComboBox)
    , enabled_(new QCheckBox(QStringLiteral("Enabled")))
{
    max_->setObjectName(QStringLiteral("Max"));
    min_->setObjectName(QStringLiteral("Min"));
    maxChange_->setObjectName(QStringLiteral("MaxChange"));
    minChange_->setObjectName(QStringLiteral("MinChange"));
    value_->setObjectName(QStringLiteral("Value"));
    appearance_->setObjectName(QStringLiteral("Appearance"));
    style_->setObjectName(QStringLiteral("Style"));
    enabled_->setObjectName(QStringLiteral("Enabled"));
    // The combo index is written back as the property value, so the item order must stay 0 then 1.
    appearance_->addItems({QStringLiteral("0-平面"), QStringLiteral("1-3D")});
    style_->addItems({QStringLiteral("0-水平"), QStringLiteral("1-竖直")});

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Max:(滚动条预设最大值)"), max_);
    form->addRow(QStringLiteral("Min:(滚动条预设最小值)"), min_);
    form->addRow(QStringLiteral("MaxChange:(大滚动值)"), maxChange_);
    form->addRow(QStringLiteral("MinChange:(小滚动值)"), minChange_);
    form->addRow(QStringLiteral("Value:(滚动条的当前值)"), value_);
    form->addRow(QStringLiteral("Appearance:(滚动条的外观)"), appearance_);
    form->addRow(QStringLiteral("Style:(滚动条的样式)"), style_);
    form->addRow(enabled_);

    for (QSpinBox *box : {max_, min_, maxChange_, minChange_, value_})
        connect(box, &QSpinBox::valueChanged, this, &GeneralPage::markChanged);
    for (QComboBox *box : {appearance_, style_})
        connect(box, &QComboBox::currentIndexChanged, this, &GeneralPage::markChanged);
    connect(enabled_, &QCheckBox::toggled, this, &GeneralPage::markChanged);
}

// filling_ mutes the field signals while selectionChanged loads the fields. changed_ makes only
// the first edit emit; later edits are already covered.
void GeneralPage::markChanged()
{
    if (filling_ || changed_)
        return;
    changed_ = true;
    emit changedStateChanged(true);
}

void GeneralPage::selectionChanged(const VozevoRazu *control)
{
    if (!control)
        return;
    filling_ = true;
    max_->setValue(control->Max());
    min_->setValue(control->Min());
    maxChange_->setValue(control->MaxChange());
    minChange_->setValue(control->MinChange());
    value_->setValue(control->Value());
    // Any appearance other than 0 shows as 3D, matching how the control paints. Any style other
    // than 1 shows as index 0.
    appearance_->setCurrentIndex(control->Appearance() == 0 ? 0 : 1);
    style_->setCurrentIndex(control->Style() == 1 ? 1 : 0);
    enabled_->setChecked(control->Enabled());
    filling_ = false;
    // The baseline is taken after the fields are loaded, so it holds the normalised combo indices.
    // A stored Style of 5 becomes baseline 0 and is written back only if the user edits it.
    filled_.clear();
    for (const auto &[name, value] : fields())
        filled_.insert(QString::fromLatin1(name), value);
    // Reloading drops pending edits, so listeners learn the page is clean again.
    if (changed_) {
        changed_ = false;
        emit changedStateChanged(false);
    }
}

// apply writes the fields in this vector's order. For example, with Max at 100, an edit to Max 200
// and Value 150 writes Value first. The control rejects that Value and reports it; Max then
// becomes 200, and the reload shows the old value.
std::vector<std::pair<const char *, QVariant>> GeneralPage::fields() const
{
    return {
        {"Enabled", enabled_->isChecked()},
        {"Value", value_->value()},
        {"MinChange", minChange_->value()},
        {"MaxChange", maxChange_->value()},
        {"Min", min_->value()},
        {"Max", max_->value()},
        {"Appearance", appearance_->currentIndex()},
        {"Style", style_->currentIndex()},
    };
}

// Writes a field only when it differs from the baseline, as compared by QVariant. Untouched fields
// are never sent, even when other fields on the page were edited.
void GeneralPage::apply(const PropertySetter &set)
{
    for (const auto &[name, value] : fields())
        if (filled_.value(QString::fromLatin1(name)) != value)
            set(name, value);
    if (changed_) {
        changed_ = false;
        emit changedStateChanged(false);
    }
}

ColorPage::ColorPage(QWidget *parent)
    : QWidget(parent)
{
    auto *form = new QFormLayout(this);
    for (const char *name : {"ScrollColor", "GuideColor", "ShadowColor", "BorderColor", "ForeColor", "MouseDownColor"}) {
        auto *button = new QPushButton;
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedWidth(90);
        // The lambda below captures the entry's index, not a reference, because later push_back
        // calls may reallocate entries_.
        entries_.push_back({name, 0, button});
        form->addRow(QString::fromLatin1(name), button);
        const int index = int(entries_.size()) - 1;
        connect(button, &QPushButton::clicked, this, [this, index] {
            // The picker opens on the current colour. Cancelling returns an invalid colour and
            // leaves the entry as it was.
            QColor chosen = QColorDialog::getColor(rgb(entries_[index].color), this);
            if (!chosen.isValid())
                return;
            entries_[index].color = bgr(chosen);
            show(index);
            if (!changed_) {
                changed_ = true;
                emit changedStateChanged(true);
            }
        });
    }
}

void ColorPage::show(int index)
{
    const Entry &e = entries_[index];
    const QColor c = rgb(e.color);
    // Shows the value as six upper-case hex digits after "&H"; 0xC08040 reads "&HC08040".
    e.button->setText(QStringLiteral("&H%1").arg(e.color, 6, 16, QLatin1Char('0')).toUpper());
    e.button->setStyleSheet(QStringLiteral("background:%1;color:%2").arg(
        c.name(), c.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black")));
}

void ColorPage::selectionChanged(const VozevoRazu *control)
{
    if (!control)
        return;
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Reads each colour through QObject::property by name. A name the control does not expose
        // gives an invalid QVariant, which converts to 0.
        entries_[i].color = control->property(entries_[i].name).toInt();
        show(int(i));
    }
    // Cleared without emitting; on the reload inside PropertyDialog::apply, this page's own apply
    // has already emitted false.
    changed_ = false;
}

void ColorPage::apply(const PropertySetter &set)
{
    if (!changed_)
        return;
    // Once any colour was edited, all six are written, including the ones left alone.
    for (const Entry &e : entries_)
        set(e.name, e.color);
    changed_ = false;
    emit changedStateChanged(false);
}

QString AboutPage::readMe()
{
    // Also used as the Designer tooltip help through the plugin's whatsThis.
    return QStringLiteral(
        "Slipway.VozevoRazu 滚动条控件  V1.0\n\n"
        "一个自绘的滚动条，可水平或竖直放置，外观可为平面或 3D，所有颜色都可以自行设置。"
        "它没有系统滚动条的闪烁和固定外观，事件规则与系统水平滚动条相同：滑块已在一端时再点击该端不产生事件。\n\n"
        "颜色属性：\n"
        "ScrollColor     滚动槽的底色（两种外观）\n"
        "GuideColor      滑块和两端按钮的表面颜色（两种外观）\n"
        "ShadowColor     滑块和按钮的阴影颜色（仅 3D）\n"
        "BorderColor     滑块和按钮的边框颜色（仅平面）\n"
        "ForeColor       两端按钮上箭头的颜色（两种外观）\n"
        "MouseDownColor  按下时滑块或按钮的表面颜色（仅平面）\n");
}

AboutPage::AboutPage(QWidget *parent)
    : QWidget(parent)
{
    auto *text = new QTextBrowser;
    text->setPlainText(readMe());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
}

PropertyDialog::PropertyDialog(VozevoRazu *control, PropertySetter set, QWidget *parent)
    : QDialog(parent)
    , control_(control)
    , set_(std::move(set))
    , general_(new GeneralPage)
    , colors_(new ColorPage)
{
    setWindowTitle(QStringLiteral("属性页 - %1").arg(VozevoRazu::className()));
    auto *tabs = new QTabWidget;
    tabs->addTab(general_, QStringLiteral("通用"));
    tabs->addTab(colors_, QStringLiteral("颜色"));
    tabs->addTab(new AboutPage, QStringLiteral("关于"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    applyButton_ = buttons->button(QDialogButtonBox::Apply);
    applyButton_->setText(QStringLiteral("应用(&A)"));
    // Stays off until a page reports an edit.
    applyButton_->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    // The pages are filled before the signals are connected, so loading them cannot touch the
    // Apply button.
    general_->selectionChanged(control);
    colors_->selectionChanged(control);
    // Asks both pages each time, so Apply stays enabled while either page still holds edits.
    auto refresh = [this] { applyButton_->setEnabled(general_->isChanged() || colors_->isChanged()); };
    connect(general_, &GeneralPage::changedStateChanged, this, refresh);
    connect(colors_, &ColorPage::changedStateChanged, this, refresh);
    connect(applyButton_, &QPushButton::clicked, this, &PropertyDialog::apply);
    // OK applies and then closes; Apply writes without closing; Cancel discards unapplied edits.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { apply(); accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The general page runs first because writing Appearance resets the control's colours. The colour
// page then writes its six values over those defaults.
void PropertyDialog::apply()
{
    if (general_->isChanged())
        general_->apply(set_);
    colors_->apply(set_);
    // The page shows what the control took, rejected values included.
    general_->selectionChanged(control_);
    colors_->selectionChanged(control_);
}

} // namespace Slipway
