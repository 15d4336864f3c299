/*
 * A self-drawn scroll bar whose geometry is worked out in twips and converted to pixels only when
 * painting. layout() derives the buttons and thumb from the size, the range and MaxChange.
 * Painting, hit testing, track targets and thumb dragging all read that result. Pressing a button
 * or the track starts a repeat timer that steps the value by MinChange or MaxChange and emits
 * Change on each step. Dragging the thumb emits Scroll whenever the rounded value moves, then a
 * single Change on release. Setters check their input and report problems through a sink shared by
 * every instance. Persistence uses one name and default table for both QVariantMap and QSettings.
 */
#include "controls/slipway/vozevorazu.h"

#include "controls/slipway/vbkeys.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace Slipway {

namespace {

// A function-local static shared by all instances. It is empty until setMessageSink runs, which
// makes report fall back to a message box.
VozevoRazu::MessageSink &messageSink()
{
    static VozevoRazu::MessageSink sink;
    return sink;
}

QColor rgb(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int complement(int bgr)
{
    // Inverts the low 24 bits; 0x000000 becomes 0xFFFFFF and 0x204060 becomes 0xDFBF9F.
    return 0xFFFFFF - (bgr & 0xFFFFFF);
}

QColor halfwayToWhite(int bgr)
{
    QColor c = rgb(bgr);
    // Each channel moves halfway to 255 using integer division; 0x80 becomes (128+255)/2 = 191.
    return QColor((c.red() + 255) / 2, (c.green() + 255) / 2, (c.blue() + 255) / 2);
}

QColor doubled(int bgr)
{
    QColor c = rgb(bgr);
    // Each channel is doubled and capped at 255; 0x60 becomes 192 and 0x90 becomes 255.
    return QColor(std::min(2 * c.red(), 255), std::min(2 * c.green(), 255), std::min(2 * c.blue(), 255));
}

// Twips to pixels, halves to the even neighbour.
int px(double twips)
{
    return int(std::nearbyint(twips / VozevoRazu::kTwipsPerPixel));
}

int roundHalfEven(double v)
{
    // Clamps before converting, because turning a double outside int's range into an int is
    // undefined.
    return int(std::clamp(std::nearbyint(v), double(INT_MIN), double(INT_MAX)));
}

void hline(QPainter &p, int x0, int x1, int y, const QColor &c)
{
    // Both ends are inclusive; nothing is drawn when the end lies before the start, as happens in
    // very small boxes.
    if (x1 >= x0)
        p.fillRect(QRect(x0, y, x1 - x0 + 1, 1), c);
}

void vline(QPainter &p, int x, int y0, int y1, const QColor &c)
{
    if (y1 >= y0)
        p.fillRect(QRect(x, y0, 1, y1 - y0 + 1), c);
}

} // namespace

VozevoRazu::VozevoRazu(QWidget *parent)
    : QWidget(parent)
    , buttonTimer_(new QTimer(this))
    , trackTimer_(new QTimer(this))
{
    // paintEvent covers the whole rect with the scroll colour first, so Qt can skip clearing the
    // background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Both timers repeat every kRepeatMs, and the first tick also comes only after that delay. A
    // quick click is therefore stepped in endPress.
    buttonTimer_->setInterval(kRepeatMs);
    trackTimer_->setInterval(kRepeatMs);
    connect(buttonTimer_, &QTimer::timeout, this, &VozevoRazu::buttonTick);
    connect(trackTimer_, &QTimer::timeout, this, &VozevoRazu::trackTick);
    resize(sizeHint());
}

VozevoRazu::~VozevoRazu() = default;

QSize VozevoRazu::sizeHint() const
{
    // Integer division of twip sizes, so any fraction of a pixel is dropped.
    return QSize(3630 / kTwipsPerPixel, 405 / kTwipsPerPixel);
}

void VozevoRazu::setMessageSink(MessageSink sink)
{
    messageSink() = std::move(sink);
}

void VozevoRazu::report(const QString &text)
{
    if (messageSink()) {
        messageSink()(text);
        return;
    }
    // The box has no parent, and it blocks until the user dismisses it.
    QMessageBox::critical(nullptr, QStringLiteral("Slipway"), text);
}

void VozevoRazu::changed(const char *name)
{
    // Each setter ends here, so propertyChanged is emitted even when the new value equals the old
    // one.
    emit propertyChanged(QString::fromLatin1(name));
    update();
}

// ---- properties ----

void VozevoRazu::setMax(int v)
{
    // A negative value is reported and then treated as 0.
    if (v < 0) {
        report(QStringLiteral("取值范围为0 - 2,147,483,647"));
        v = 0;
    }
    // A Max below Min is reported and the old Max kept. Either way, Value is pulled down
    // afterwards without a Change signal. With 0..100 and Value 80, setMax(50) leaves Value 50.
    if (v < min_) {
        report(QStringLiteral("Max比Min小，无法取值！"));
    } else {
        max_ = v;
        changed("Max");
    }
    if (value_ > max_)
        value_ = max_;
    update();
}

void VozevoRazu::setMin(int v)
{
    if (v < 0) {
        report(QStringLiteral("取值范围为0 - 2,147,483,647"));
        v = 0;
    }
    // Mirrors setMax: a Min above Max keeps the old Min, and Value is pulled up silently.
    if (v > max_) {
        report(QStringLiteral("Min比Max小，无法取值！"));
    } else {
        min_ = v;
        changed("Min");
    }
    if (value_ < min_)
        value_ = min_;
    update();
}

void VozevoRazu::setValue(int v)
{
    // An out-of-range value is reported and ignored; an equal value is ignored without any signal.
    if (v < min_ || v > max_) {
        report(QStringLiteral("无法设置Value值，无效属性。"));
        return;
    }
    if (v == value_)
        return;
    value_ = v;
    changed("Value");
    emit Change();
}

void VozevoRazu::setMaxChange(int v)
{
    // Not checked; zero or negative values reach the tick functions, which clamp their result.
    maxChange_ = v;
    changed("MaxChange");
}

void VozevoRazu::setMinChange(int v)
{
    minChange_ = v;
    changed("MinChange");
}

void VozevoRazu::setEnabledProperty(bool v)
{
    // Disabling goes through changeEvent, which cancels any press in progress.
    setEnabled(v);
    changed("Enabled");
}

void VozevoRazu::setStyle(int v)
{
    // Stored as qint16, so values outside that range are narrowed.
    style_ = qint16(v);
    changed("Style");
}

void VozevoRazu::setAppearance(int v)
{
    appearance_ = qint16(v);
    // Resets the scroll and guide colours, the arrow colour and only the colours the new
    // appearance uses. The other appearance's colours keep whatever they held.
    scrollColor_ = kDefaultScrollColor;
    guideColor_ = kDefaultGuideColor;
    if (appearance_ == 0) {
        borderColor_ = kDefaultBorderColor;
        mouseDownColor_ = kDefaultMouseDownColor;
    } else {
        shadowColor_ = kDefaultShadowColor;
    }
    foreColor_ = 0;
    changed("Appearance");
}

void VozevoRazu::setScrollColor(int v) { scrollColor_ = v; changed("ScrollColor"); }
void VozevoRazu::setGuideColor(int v) { guideColor_ = v; changed("GuideColor"); }
void VozevoRazu::setShadowColor(int v) { shadowColor_ = v; changed("ShadowColor"); }
void VozevoRazu::setBorderColor(int v) { borderColor_ = v; changed("BorderColor"); }
void VozevoRazu::setForeColor(int v) { foreColor_ = v; changed("ForeColor"); }
void VozevoRazu::setMouseDownColor(int v) { mouseDownColor_ = v; changed("MouseDownColor"); }

// ---- persistence ----

namespace {
struct Stored {
    const char *name;
    int def;
};
// The order must match the values and targets arrays in write/readProperties; index 5 is Style and
// index 6 is Appearance.
constexpr Stored kStored[] = {
    {"Max", VozevoRazu::kDefaultMax},
    {"Min", VozevoRazu::kDefaultMin},
    {"MaxChange", VozevoRazu::kDefaultMaxChange},
    {"MinChange", VozevoRazu::kDefaultMinChange},
    {"Value", VozevoRazu::kDefaultValue},
    {"Style", VozevoRazu::kDefaultStyle},
    {"Appearance", VozevoRazu::kDefaultAppearance},
    {"ScrollColor", VozevoRazu::kDefaultScrollColor},
    {"GuideColor", VozevoRazu::kDefaultGuideColor},
    {"ShadowColor", VozevoRazu::kDefaultShadowColor},
    {"BorderColor", VozevoRazu::kDefaultBorderColor},
    {"ForeColor", VozevoRazu::kDefaultForeColor},
    {"MouseDownColor", VozevoRazu::kDefaultMouseDownColor},
};
} // namespace

void VozevoRazu::writeProperties(const PropertyWriter &write) const
{
    const int values[] = {max_, min_, maxChange_, minChange_, value_, style_, appearance_,
                          scrollColor_, guideColor_, shadowColor_, borderColor_, foreColor_, mouseDownColor_};
    // Only values that differ from their defaults are written, and Enabled only when it is false,
    // so a default control stores nothing.
    for (size_t i = 0; i < std::size(kStored); ++i)
        if (values[i] != kStored[i].def)
            write(QString::fromLatin1(kStored[i].name), values[i]);
    if (!isEnabled())
        write(QStringLiteral("Enabled"), false);
}

void VozevoRazu::readProperties(const PropertyReader &read)
{
    int *targets[] = {&max_, &min_, &maxChange_, &minChange_, &value_, nullptr, nullptr,
                      &scrollColor_, &guideColor_, &shadowColor_, &borderColor_, &foreColor_, &mouseDownColor_};
    for (size_t i = 0; i < std::size(kStored); ++i) {
        bool ok = false;
        // A missing key yields the default; a value that is not an integer also falls back to it.
        int v = read(QString::fromLatin1(kStored[i].name), kStored[i].def).toInt(&ok);
        if (!ok)
            v = kStored[i].def;
        // Style and Appearance are assigned directly rather than through their setters, so loading
        // does not reset the stored colours.
        if (targets[i])
            *targets[i] = v;
        else if (i == 5)
            style_ = qint16(v);
        else
            appearance_ = qint16(v);
    }
    // Stored values are taken as they are, but never so that the range
    // breaks: the layout divides by it and the value must lie inside it.
    min_ = std::max(min_, 0);
    // Stored Min 50, Max 20, Value 99 ends as Min 50, Max 50, Value 50; a stored Min of -5 becomes
    // 0.
    max_ = std::max(max_, min_);
    value_ = std::clamp(value_, min_, max_);
    setEnabled(read(QStringLiteral("Enabled"), true).toBool());
    update();
}

QVariantMap VozevoRazu::properties() const
{
    QVariantMap map;
    // Holds only the non-default values, because writeProperties skips defaults.
    writeProperties([&](const QString &name, const QVariant &value) { map.insert(name, value); });
    return map;
}

void VozevoRazu::readProperties(const QVariantMap &stored)
{
    readProperties([&](const QString &name, const QVariant &def) { return stored.value(name, def); });
}

void VozevoRazu::writeProperties(QSettings &settings) const
{
    writeProperties([&](const QString &name, const QVariant &value) { settings.setValue(name, value); });
}

void VozevoRazu::readProperties(QSettings &settings)
{
    readProperties([&](const QString &name, const QVariant &def) {
        QVariant v = settings.value(name, def);
        // Text stores give "true"/"false" back as strings.
        if (def.typeId() == QMetaType::Bool && v.typeId() == QMetaType::QString)
            return QVariant(v.toString().compare(QLatin1String("false"), Qt::CaseInsensitive) != 0
                            && v.toString() != QLatin1String("0"));
        return v;
    });
}

// ---- layout ----

VozevoRazu::Layout VozevoRazu::layout() const
{
    Layout l;
    l.length = (vertical() ? height() : width()) * kTwipsPerPixel;
    l.thickness = (vertical() ? width() : height()) * kTwipsPerPixel;
    const double L = l.length;
    // Lengths of 735 or more get 245-twip buttons and a thumb sized from MaxChange. For L 3630,
    // range 100 and MaxChange 10, the thumb is max(245, 0.8*3140*0.1) = 251.2. A MaxChange of zero
    // or less gives the 245 minimum. An empty range makes the thumb fill the whole track.
    if (L >= 735) {
        l.button = 245;
        l.thumbVisible = true;
        const double range = double(max_) - double(min_);
        if (range == 0) {
            l.thumbStart = 245;
            l.thumbLength = L - 490;
        } else {
            const double page = std::min(double(maxChange_), range);
            l.thumbLength = std::max(245.0, 0.8 * (L - 490) * page / range);
            l.thumbStart = thumbStartFor(l, value_);
        }
    } else if (L >= 490) {
        l.button = 245;
        l.thumbVisible = true;
        l.thumbStart = 245;
        l.thumbLength = L - 490;
    } else {
        // Below 490 twips the two buttons split the length and no thumb is shown.
        l.button = L / 2;
        l.thumbVisible = false;
    }
    return l;
}

double VozevoRazu::thumbStartFor(const Layout &l, int value) const
{
    const double range = double(max_) - double(min_);
    if (range == 0 || l.length < 735)
        return l.button;
    // Linear from 245 at Min to L-245-thumbLength at Max. For L 3630, thumb 251.2 and Value 50 of
    // 0..100, this gives 245 + 0.5*2888.8 = 1689.4.
    return 245 + (double(value) - min_) / range * (l.length - 490 - l.thumbLength);
}

double VozevoRazu::along(const QPointF &pos) const
{
    return (vertical() ? pos.y() : pos.x()) * kTwipsPerPixel;
}

VozevoRazu::Part VozevoRazu::partAt(double a) const
{
    const Layout l = layout();
    // Buttons are tested first, so they win any overlap. Below 490 twips they cover the whole
    // length and Track never comes back. This function never returns None.
    if (a < l.button)
        return Part::StartButton;
    if (a >= l.length - l.button)
        return Part::EndButton;
    if (l.thumbVisible && a >= l.thumbStart && a < l.thumbStart + l.thumbLength)
        return Part::Thumb;
    return Part::Track;
}

int VozevoRazu::trackTarget(double a) const
{
    const Layout l = layout();
    const double span = l.length - 2 * l.button;
    if (span <= 0)
        return value_;
    // Maps the position across the whole space between the buttons, ignoring the thumb's length.
    // For L 3630 and range 0..100, a = 1815 gives (1815-245)/3140*100 = 50.
    const double v = (a - l.button) / span * (double(max_) - min_) + min_;
    return std::clamp(roundHalfEven(v), min_, max_);
}

// ---- painting ----

void VozevoRazu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Layout l = layout();
    const bool flat = appearance_ == 0;
    const bool vert = vertical();

    // A part from `from` to `to` twips along the length, full thickness.
    auto partRect = [&](double from, double to) {
        const int a = px(from), b = px(to);
        return vert ? QRect(0, a, width(), b - a) : QRect(a, 0, b - a, height());
    };

    p.fillRect(rect(), rgb(scrollColor_));
    // While the track is held, the half from the thumb's middle toward the press direction is
    // drawn in the complement colour.
    if (trackFilled_ && l.thumbVisible) {
        const double middle = l.thumbStart + l.thumbLength / 2;
        p.fillRect(direction_ < 0 ? partRect(0, middle) : partRect(middle, l.length), rgb(complement(scrollColor_)));
    }

    auto drawBox = [&](const QRect &r, bool pressed) {
        if (r.width() <= 0 || r.height() <= 0)
            return;
        p.save();
        p.translate(r.topLeft());
        const int w = r.width(), h = r.height();
        // Flat parts draw a fill and a one-pixel border, and use MouseDownColor when pressed. 3D
        // parts draw a two-pixel bevel whose light and dark edges swap when pressed.
        if (flat) {
            p.fillRect(0, 0, w, h, rgb(pressed ? mouseDownColor_ : guideColor_));
            p.setPen(rgb(borderColor_));
            p.setBrush(Qt::NoBrush);
            p.drawRect(0, 0, w - 1, h - 1);
        } else {
            p.fillRect(0, 0, w, h, rgb(guideColor_));
            const QColor outerTL = pressed ? rgb(shadowColor_) : rgb(guideColor_);
            const QColor innerTL = pressed ? doubled(shadowColor_) : QColor(Qt::white);
            const QColor outerBR = pressed ? rgb(guideColor_) : rgb(shadowColor_);
            const QColor innerBR = pressed ? QColor(Qt::white) : halfwayToWhite(shadowColor_);
            hline(p, 0, w - 2, 0, outerTL);
            vline(p, 0, 0, h - 2, outerTL);
            hline(p, 1, w - 3, 1, innerTL);
            vline(p, 1, 1, h - 3, innerTL);
            hline(p, 0, w - 1, h - 1, outerBR);
            vline(p, w - 1, 0, h - 1, outerBR);
            hline(p, 1, w - 2, h - 2, innerBR);
            vline(p, w - 2, 1, h - 3, innerBR);
        }
        p.restore();
    };

    drawBox(partRect(0, l.button), pressed_ == Part::StartButton);
    drawBox(partRect(l.length - l.button, l.length), pressed_ == Part::EndButton);
    const bool enabled = isEnabled();
    if (l.thumbVisible && enabled) {
        // During a drag, the thumb follows the mouse position rather than the spot the rounded
        // value would give.
        const double start = dragThumbStart_ >= 0 ? dragThumbStart_ : l.thumbStart;
        // The thumb shows a pressed look only in the flat appearance.
        drawBox(partRect(start, start + l.thumbLength), flat && pressed_ == Part::Thumb);
    }

    // Arrows: stacked one-twip lines across the thickness.
    const QColor arrow = rgb(enabled ? foreColor_ : complement(foreColor_));
    const int C = l.thickness / 2;
    auto line = [&](double alongTw, double fromTw, double toTw) {
        const int a = px(alongTw);
        const int x0 = px(fromTw), x1 = px(toTw);
        if (x1 <= x0)
            return;
        p.fillRect(vert ? QRect(x0, a, x1 - x0, 1) : QRect(a, x0, 1, x1 - x0), arrow);
    };
    const double endButton = l.length - l.button;
    // Each arrow is 46 one-twip lines that widen by one twip per side. The start arrow widens
    // toward the track and the end arrow narrows toward the end. Lines that round to zero pixels
    // are skipped.
    if (l.length >= 490) {
        for (int i = 0; i <= 45; ++i) {
            line(97 + i, C - i, C + i + 1);
            line(endButton + 97 + i, C - (45 - i), C + (45 - i) + 1);
        }
    } else {
        const double b = l.button;
        // For short bars the arrow scales with the button; with b 225, n is 56 and the offset s is
        // 84.
        const int n = int(std::floor(b / 4));
        const int s = int(std::floor(b / 4 * 1.5));
        for (int i = 0; i <= n; ++i) {
            line(s + i, C - i, C + i + 1);
            line(endButton + s + i, C - (n - i), C + (n - i) + 1);
        }
    }
}

void VozevoRazu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

// ---- mouse ----

void VozevoRazu::mousePressEvent(QMouseEvent *event)
{
    // A second button pressed during a press is ignored until the first is released.
    if (pressed_ != Part::None)
        return;
    const double a = along(event->position());
    const Part part = partAt(a);
    const Qt::MouseButton button = event->button();
    switch (part) {
    case Part::StartButton:
    case Part::EndButton:
        if (button != Qt::LeftButton && button != Qt::MiddleButton)
            return;
        pressed_ = part;
        direction_ = part == Part::StartButton ? -1 : +1;
        stepped_ = false;
        buttonTimer_->start();
        break;
    case Part::Track: {
        if (button == Qt::RightButton)
            return;
        pressed_ = part;
        // Fixed for the whole press: a held track only moves the value toward the side first
        // clicked.
        direction_ = a > layout().thumbStart ? +1 : -1;
        target_ = trackTarget(a);
        stepped_ = false;
        trackTimer_->start();
        break;
    }
    case Part::Thumb:
        // With an empty range the thumb cannot be dragged.
        if (button != Qt::LeftButton || max_ == min_)
            return;
        pressed_ = part;
        // Keeps the point where the thumb was grabbed under the cursor while it moves.
        grabOffset_ = a - layout().thumbStart;
        pressValue_ = value_;
        dragThumbStart_ = layout().thumbStart;
        break;
    case Part::None:
        return;
    }
    update();
}

void VozevoRazu::mouseMoveEvent(QMouseEvent *event)
{
    const double a = along(event->position());
    if (pressed_ == Part::Track) {
        // The target follows the mouse. A target behind the press direction makes trackTick stop
        // without moving.
        target_ = trackTarget(a);
        return;
    }
    if (pressed_ != Part::Thumb)
        return;
    const Layout l = layout();
    const double room = l.length - 2 * l.button - l.thumbLength;
    // The thumb start is kept between the end of the start button and the last position where the
    // thumb still fits.
    const double start = std::clamp(a - grabOffset_, l.button, l.button + std::max(room, 0.0));
    if (start == dragThumbStart_)
        return;
    dragThumbStart_ = start;
    update();
    // When the thumb fills the track, it can be moved while held but no value is derived.
    if (room <= 0)
        return;
    // Uses the same linear map as thumbStartFor in reverse; with room 2888.8, a start of 1689.4
    // gives 50. Scroll is emitted only when the rounded value changes.
    const int v = std::clamp(roundHalfEven((start - l.button) / room * (double(max_) - min_) + min_), min_, max_);
    if (v != value_) {
        value_ = v;
        emit Scroll();
    }
}

void VozevoRazu::mouseReleaseEvent(QMouseEvent *)
{
    endPress();
}

void VozevoRazu::endPress()
{
    const Part part = pressed_;
    if (part == Part::None)
        return;
    if (part == Part::StartButton || part == Part::EndButton) {
        buttonTimer_->stop();
        // A click shorter than the first repeat still moves one step.
        if (!stepped_)
            buttonTick();
    } else if (part == Part::Track) {
        trackTimer_->stop();
        if (!stepped_)
            trackTick();
        trackFilled_ = false;
    }
    pressed_ = Part::None;
    direction_ = 0;
    if (part == Part::Thumb) {
        dragThumbStart_ = -1;
        update();
        // A drag that ends on the value it started with emits no Change.
        if (value_ != pressValue_)
            emit Change();
        return;
    }
    update();
}

void VozevoRazu::buttonTick()
{
    // Set before the end checks, so a click at an end counts as handled and produces no event.
    stepped_ = true;
    // Works in 64 bits so that v plus or minus the step cannot overflow near INT_MAX. With value
    // 95, max 100 and MinChange 10, the step lands on 100.
    const qint64 v = value_;
    qint64 next;
    if (direction_ < 0) {
        if (v <= min_)
            return;
        next = std::max<qint64>(min_, v - minChange_);
    } else {
        if (v >= max_)
            return;
        next = std::min<qint64>(max_, v + minChange_);
    }
    // A negative step must not carry the value out of its range.
    value_ = int(std::clamp<qint64>(next, min_, max_));
    update();
    emit Change();
}

void VozevoRazu::trackTick()
{
    stepped_ = true;
    const qint64 v = value_;
    qint64 next;
    if (direction_ < 0) {
        // Moves toward the target by at most MaxChange per tick and stops once the target is
        // reached. From 0 toward 50 with MaxChange 20, the value goes 20, 40, 50.
        if (target_ >= v)
            return;
        next = std::max<qint64>(target_, v - maxChange_);
    } else {
        if (target_ <= v)
            return;
        next = std::min<qint64>(target_, v + maxChange_);
    }
    value_ = int(std::clamp<qint64>(next, min_, max_));
    trackFilled_ = layout().thumbVisible;
    update();
    emit Change();
}

void VozevoRazu::changeEvent(QEvent *event)
{
    // Disabling drops any press without stopping or stepping in endPress, so no final Change is
    // emitted for it.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        buttonTimer_->stop();
        trackTimer_->stop();
        pressed_ = Part::None;
        trackFilled_ = false;
        dragThumbStart_ = -1;
    }
    // Every enabled change repaints, because the thumb and the arrow colour depend on the enabled
    // state.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

// ---- keys ----

void VozevoRazu::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeats also emit KeyDown. KeyPress carries the first UTF-16 unit of the text. Keys
    // never change the value, and accepting the event keeps it from reaching the parent.
    emit KeyDown(vbKeyCode(event), vbShift(event->modifiers()));
    const QString text = event->text();
    if (!text.isEmpty())
        emit KeyPress(short(text.at(0).unicode()));
    event->accept();
}

void VozevoRazu::keyReleaseEvent(QKeyEvent *event)
{
    // Auto-repeat releases are dropped, so a held key gives one KeyUp.
    if (!event->isAutoRepeat())
        emit KeyUp(vbKeyCode(event), vbShift(event->modifiers()));
    event->accept();
}

} // namespace Slipway
