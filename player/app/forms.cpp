/*
 * Builds two simple windows: a reusable name-entry dialog and a timed splash. Form4 is filled
 * afresh by showListForm on each use and reports back only through its actionPressed and closed
 * signals. Form5 shows a picture centred on its screen and closes itself after a delay.
 */
#include "player/app/forms.h"

#include "platform/programfolder.h"
#include "player/core/state.h"

#include <QCheckBox>
#include <QLinearGradient>
#include <QPainter>
#include <QMessageBox>
#include <unistd.h>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace orv {

Form4::Form4(QWidget *parent) : QDialog(parent)
{
    prompt_ = new QLabel;
    name_ = new QLineEdit;
    previewTitle_ = new QLabel(QStringLiteral("预览:"));
    preview_ = new QPlainTextEdit;
    preview_->setReadOnly(true);
    action_ = new QPushButton;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(name_);
    layout->addWidget(previewTitle_);
    layout->addWidget(preview_, 1);
    layout->addWidget(action_);
    // The signal carries the box's text at the moment of the click, which may differ from the name
    // passed to showListForm.
    connect(action_, &QPushButton::clicked, this, [this] { emit actionPressed(name_->text()); });
    resize(420, 360);
}

void Form4::showListForm(const QString &caption, const QString &action, const QString &prompt, const QString &name,
                         const QString &preview, bool selectAll)
{
    // Every field is overwritten on each call, so nothing from a previous save or rename form
    // carries over.
    setWindowTitle(caption);
    action_->setText(action);
    prompt_->setText(prompt);
    name_->setText(name);
    preview_->setPlainText(preview);
    if (selectAll)
        name_->selectAll();
    // show rather than exec leaves the dialog modeless and returns at once; raise brings an
    // already open dialog to the front.
    show();
    raise();
}

void Form4::closeEvent(QCloseEvent *e)
{
    QDialog::closeEvent(e);
    emit closed();
}

QPixmap Form5::builtInPicture()
{
    // The integer divisions give a 399 by 266 pixel picture.
    QPixmap pm(5985 / 15, 3990 / 15);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0x1B, 0x3B, 0x6F));
    g.setColorAt(1, QColor(0x06, 0x10, 0x22));
    // The gradient covers the whole pixmap, so no uninitialised pixels remain under the text.
    p.fillRect(pm.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xE8, 0xF0, 0xFF));
    QFont f = p.font();
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    // The title sits 30 pixels above the middle and the subtitle 50 pixels below it, so the two
    // lines don't overlap.
    p.drawText(pm.rect().adjusted(0, -30, 0, -30), Qt::AlignCenter, QStringLiteral("Orvane"));
    f.setPixelSize(15);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(0x9F, 0xB8, 0xDF));
    p.drawText(pm.rect().adjusted(0, 50, 0, 50), Qt::AlignCenter, QStringLiteral("Flash 动画播放器"));
    return pm;
}

Form5::Form5(const QPixmap &picture)
{
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setStyleSheet(QStringLiteral("background: black;"));
    setPixmap(picture);
    setAlignment(Qt::AlignCenter);
    // A null picture would otherwise give a zero-size window, so the default 399 by 266 size is
    // used instead.
    resize(picture.isNull() ? QSize(5985 / 15, 3990 / 15) : picture.size());
    // Example: a 399 by 266 window on a 1920 by 1080 screen at the origin moves to (959 − 199, 539
    // − 132) = (760, 407).
    if (QScreen *s = screen())
        move(s->geometry().center() - rect().center());
    closeTimer_.setSingleShot(true);
    connect(&closeTimer_, &QTimer::timeout, this, &QWidget::close);
    // Single-shot after 4000 ms; a click closes it sooner through mousePressEvent.
    closeTimer_.start(4000);
}

} // namespace orv
