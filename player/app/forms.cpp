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

namespace {
struct Range {
    int record, lo, hi;
};
// Numeric controls and their ranges; every other I record is a tick box.
constexpr Range kNumeric[] = {
    {1, 10, 100}, {2, 100, 255}, {3, 1, 100}, {5, 1, 3}, {8, 0, 255}, {9, 0, 255}, {10, 0, 255}, {13, 0, 1},
    {18, 100, 255}, {35, 1, 3}, {42, 10, 90}, {46, 10, 100}, {54, 0, 5},
};
} // namespace

Form3::Form3(Options &options, QWidget *parent) : QDialog(parent), options_(options)
{
    setWindowTitle(QStringLiteral("设置"));
    auto *area = new QScrollArea(this);
    auto *inner = new QWidget;
    auto *form = new QFormLayout(inner);
    for (const Sets::Info &info : Sets::table()) {
        const int r = info.record;
        if (r == Sets::SearchService || r == Sets::ReapplySkin)
            continue;
        const QString caption = QString::fromUtf8(info.control);
        const QString name = caption.section(QLatin1Char(' '), 0, 0);
        const QString label = caption.section(QLatin1Char(' '), 1);
        QWidget *w = nullptr;
        const Range *range = nullptr;
        for (const Range &rg : kNumeric)
            if (rg.record == r)
                range = &rg;
        if (info.enc == Sets::Enc::T) {
            auto *e = new QLineEdit;
            connect(e, &QLineEdit::editingFinished, this, [this, r, e] { options_.set(r, e->text()); });
            w = e;
        } else if (range) {
            auto *s = new QSpinBox;
            s->setRange(range->lo, range->hi);
            connect(s, &QSpinBox::valueChanged, this, [this, r](int v) {
                if (!syncing_)
                    options_.set(r, v);
            });
            w = s;
        } else {
            auto *c = new QCheckBox(label);
            connect(c, &QCheckBox::toggled, this, [this, r](bool on) {
                if (!syncing_)
                    options_.set(r, on ? 1 : 0);
            });
            w = c;
        }
        w->setObjectName(name);
        controls_.insert(r, w);
        form->addRow(qobject_cast<QCheckBox *>(w) ? QString() : label, w);
        options_.onChange(r, [this, r](const QVariant &) { sync(r); });
        sync(r);
    }
    area->setWidget(inner);
    area->setWidgetResizable(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(area);
    auto *restore = new QPushButton(QStringLiteral("恢复默认设置"));
    connect(restore, &QPushButton::clicked, this, [this] {
        if (QMessageBox::question(this, kRestoreTitle, kRestoreQuestion, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        // The program ends at once without saving, so the factory settings
        // are what the next start reads.
        restoreDefaults(ProgramFolder::current());
        ::_exit(0);
    });
    layout->addWidget(restore);
    resize(560, 600);
}

void Form3::sync(int record)
{
    QWidget *w = controls_.value(record);
    if (!w)
        return;
    syncing_ = true;
    if (auto *c = qobject_cast<QCheckBox *>(w))
        c->setChecked(options_.ticked(record));
    else if (auto *s = qobject_cast<QSpinBox *>(w))
        s->setValue(options_.value(record).isNull() ? s->minimum() : options_.integer(record));
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(options_.text(record));
    syncing_ = false;
}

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
    connect(action_, &QPushButton::clicked, this, [this] { emit actionPressed(name_->text()); });
    resize(420, 360);
}

void Form4::showListForm(const QString &caption, const QString &action, const QString &prompt, const QString &name,
                         const QString &preview, bool selectAll)
{
    setWindowTitle(caption);
    action_->setText(action);
    prompt_->setText(prompt);
    name_->setText(name);
    preview_->setPlainText(preview);
    if (selectAll)
        name_->selectAll();
    show();
    raise();
}

void Form3::setLockProgressVisible(bool on)
{
    if (QWidget *w = control(Sets::LockProgress))
        w->setVisible(on);
}

void Form4::closeEvent(QCloseEvent *e)
{
    QDialog::closeEvent(e);
    emit closed();
}

QPixmap Form5::builtInPicture()
{
    QPixmap pm(5985 / 15, 3990 / 15);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0x1B, 0x3B, 0x6F));
    g.setColorAt(1, QColor(0x06, 0x10, 0x22));
    p.fillRect(pm.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xE8, 0xF0, 0xFF));
    QFont f = p.font();
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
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
    resize(picture.isNull() ? QSize(5985 / 15, 3990 / 15) : picture.size());
    if (QScreen *s = screen())
        move(s->geometry().center() - rect().center());
    closeTimer_.setSingleShot(true);
    connect(&closeTimer_, &QTimer::timeout, this, &QWidget::close);
    closeTimer_.start(4000);
}

} // namespace orv
