/*
 * A fixed-size volume slider tied to the system master volume. value_ lies in min_..max_;
 * setSpeakerVolume moves the knob, converts the value to the mixer's scale (maximum m_), sets it
 * and emits Scroll, while readSystemVolume does the reverse at construction and on Redraw.
 * Dragging moves the knob pixel by pixel, and a click away from the knob sets the volume from the
 * click's position. Mixer failures go to a shared reporter, which by default shows a non-modal
 * box.
 */
#include "library/usercontrol1.h"

#include "library/volumescale.h"
#include "platform/mastervolume.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace orv {

namespace {
QColor platformColour(int c)
{
    // The platform packs red in the low byte, so 0x0000FF is pure red.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
} // namespace

UserControl1::UserControl1(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UserControl1"));
    setAccessibleName(QStringLiteral("音量"));
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    // Installed only when no reporter is set, so a reporter already set stays.
    if (!hasMixerFailureReporter())
        setMixerFailureReporter([] {
            // Shown without holding anything up: the program and its
            // windows stay usable while it is on screen.
            auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Volume Control"), QStringLiteral("Could not open the mixer."));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            box->show();
        });
    readSystemVolume();
}

void UserControl1::resizeEvent(QResizeEvent *)
{
    // The control keeps its size whatever the host asks.
    if (size() != QSize(kWidth, kHeight))
        resize(kWidth, kHeight);
}

void UserControl1::setSpeakerVolume(int v)
{
    // When max_ is below min_, the value collapses to min_.
    v = std::clamp(v, min_, std::max(min_, max_));
    value_ = v;
    knob_ = std::clamp(volumescale::knobLeft(v, min_, max_, kWidth, kKnob), 0, kWidth - kKnob);
    if (mixer_) {
        MasterVolume &mv = masterVolume();
        if (!mv.setValue(volumescale::toSystem(v, max_, m_))) {
            // The device went away: look for it again, else say so once.
            mixer_ = mv.open() && mv.maximum() > 0;
            if (mixer_) {
                m_ = mv.maximum();
                mv.setValue(volumescale::toSystem(v, max_, m_));
            } else {
                reportMixerFailure();
            }
        }
    }
    update();
    emit Scroll();
}

void UserControl1::readSystemVolume()
{
    MasterVolume &mv = masterVolume();
    mixer_ = mv.open() && mv.maximum() > 0;
    if (!mixer_) {
        m_ = 0;
        reportMixerFailure();
        return;
    }
    m_ = mv.maximum();
    const long s = mv.value();
    // A negative reading leaves the control as it is.
    if (s < 0)
        return;
    setSpeakerVolume(int(volumescale::fromSystem(s, max_, m_)));
}

void UserControl1::Redraw()
{
    update();
    readSystemVolume();
}

void UserControl1::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor back = platformColour(Bcolor), fore = platformColour(Fcolor);
    p.fillRect(rect(), back);
    p.setPen(QPen(fore, 1));
    p.setBrush(back);
    p.drawRoundedRect(QRectF(0.5, 2.5, width() - 1, height() - 5), 3, 3);
    // The part of the bar below the knob is the volume heard.
    p.setPen(Qt::NoPen);
    p.setBrush(fore);
    // The filled part runs from the left edge to the knob's centre.
    p.drawRoundedRect(QRectF(2, 4.5, std::max(0, knob_ + kKnob / 2 - 2), height() - 9), 1, 1);
    // The knob: a disc in the border colour with a light rim.
    p.setPen(QPen(back.lightness() > 128 ? back.darker(160) : back.lighter(160), 1));
    p.setBrush(fore);
    p.drawEllipse(QRectF(knob_ + 0.5, 0.5, kKnob - 1, kKnob - 1));
}

void UserControl1::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int x = int(e->position().x());
    dragging_ = overKnob(x);
    // The grab offset keeps the knob from jumping under the cursor while it is dragged.
    grabX_ = x - knob_;
}

void UserControl1::mouseMoveEvent(QMouseEvent *e)
{
    if (!dragging_ || !(e->buttons() & Qt::LeftButton))
        return;
    int left = int(e->position().x()) - grabX_;
    if (left < 0)
        left = 0;
    if (left + kKnob > kWidth)
        left = kWidth - kKnob;
    setSpeakerVolume(int(volumescale::valueOfKnob(left, min_, max_, kWidth, kKnob)));
    // The exact pixel replaces the knob position setSpeakerVolume derived from the converted
    // value.
    knob_ = left;
    update();
}

void UserControl1::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The release that ends a drag is not also taken as a click.
    if (dragging_) {
        dragging_ = false;
        return;
    }
    const int x = std::clamp(int(e->position().x()), 0, kWidth);
    setSpeakerVolume(int(volumescale::valueOfClick(x, max_, kWidth)));
}

} // namespace orv
