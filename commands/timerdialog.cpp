/*
 * Builds the timer page's controls and passes the start/pause button to a TimerRules object held
 * by reference, so the countdown state lives outside the dialog. The radio buttons pick the
 * action, and the file row is enabled only for playing a file. The minute and second boxes feed
 * startPause, and its result decides the button text, whether the owner's runTimer callback starts
 * or stops the clock, or which message and focus follow. refresh and showRemaining copy the rules'
 * state back into the controls.
 */
#include "commands/timerdialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace orv {

namespace {
const char kStart[] = "开始倒计";
const char kPause[] = "暂停";

// Sets the object name and an accessible name, which falls back to the object name when none is
// given. It returns the same pointer so creation and naming fit in one expression.
template <typename W>
W *named(W *w, const QString &name, const QString &accessible = {})
{
    w->setObjectName(name);
    w->setAccessibleName(accessible.isEmpty() ? name : accessible);
    return w;
}
} // namespace

TimerDialog::TimerDialog(TimerRules &rules, const QStringList &playlist, QWidget *parent)
    : QDialog(parent), rules_(rules)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("- 定时工具 -"));
    auto *outer = new QVBoxLayout(this);
    auto *frame = named(new QGroupBox(QStringLiteral("定时功能")), QStringLiteral("fraTimer"), QStringLiteral("定时功能"));
    outer->addWidget(frame);
    auto *v = new QVBoxLayout(frame);

    auto *row = new QHBoxLayout;
    group_ = new QButtonGroup(this);
    // Button ids 0, 1 and 2 match TimerRules::ShutDown, CloseProgram and PlayFile, which
    // chooseAction and startPause rely on.
    const char *captions[] = {"定时关机", "定时退出", "定时播放"};
    for (int i = 0; i < 3; ++i) {
        options_[i] = named(new QRadioButton(QString::fromUtf8(captions[i])), QStringLiteral("Option7(%1)").arg(i),
                            QString::fromUtf8(captions[i]));
        group_->addButton(options_[i], i);
        row->addWidget(options_[i]);
    }
    v->addLayout(row);
    connect(group_, &QButtonGroup::idClicked, this, &TimerDialog::chooseAction);

    row = new QHBoxLayout;
    file_ = named(new QComboBox, QStringLiteral("Text4"), QStringLiteral("定时播放的文件"));
    file_->setEditable(true);
    file_->addItems(playlist);
    // Index -1 leaves the edit text empty even though the playlist fills the list, so playing a
    // file needs a choice before it starts.
    file_->setCurrentIndex(-1);
    file_->setMinimumWidth(260);
    browse_ = named(new QPushButton(QStringLiteral("浏览")), QStringLiteral("Command7"), QStringLiteral("浏览"));
    row->addWidget(file_, 1);
    row->addWidget(browse_);
    v->addLayout(row);
    // Default chooser; a test can replace it before browse is clicked. An empty result, as from a
    // cancelled dialog, leaves the text as it was.
    chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(),
                                            QStringLiteral("Flash文件(*.swf) (*.swf);;Jpg文件(*.jpg) (*.jpg);;"
                                                           "Flash/Jpg文件(*.swf;*.jpg) (*.swf *.jpg);;所有文件(*.*) (*)"));
    };
    connect(browse_, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile ? chooseFile() : QString();
        if (!path.isEmpty())
            file_->setEditText(path);
    });

    // "在     分     秒" and the action label.
    row = new QHBoxLayout;
    // Limits typing to at most two digits; startPause checks again, since a box can still be
    // empty.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), this);
    minutes_ = named(new QLineEdit(QStringLiteral("00")), QStringLiteral("Text3(0)"), QStringLiteral("分"));
    seconds_ = named(new QLineEdit(QStringLiteral("00")), QStringLiteral("Text3(1)"), QStringLiteral("秒"));
    for (QLineEdit *e : {minutes_, seconds_}) {
        e->setMaxLength(2);
        e->setValidator(digits);
        e->setFixedWidth(36);
        e->setAlignment(Qt::AlignCenter);
    }
    label13_ = named(new QLabel, QStringLiteral("Label13"), QStringLiteral("动作"));
    row->addWidget(new QLabel(QStringLiteral("在")));
    row->addWidget(minutes_);
    row->addWidget(new QLabel(QStringLiteral("分")));
    row->addWidget(seconds_);
    row->addWidget(new QLabel(QStringLiteral("秒")));
    row->addWidget(label13_);
    row->addStretch(1);
    v->addLayout(row);

    row = new QHBoxLayout;
    start_ = named(new QPushButton(QString::fromUtf8(kStart)), QStringLiteral("Command6"), QString::fromUtf8(kStart));
    row->addStretch(1);
    row->addWidget(start_);
    v->addLayout(row);
    connect(start_, &QPushButton::clicked, this, &TimerDialog::pressStart);

    // The dialog's cancel button closes this page, reading "确定".
    auto *ok = named(new QPushButton(QStringLiteral("确定")), QStringLiteral("cmdCancel"), QStringLiteral("确定"));
    // Integer division gives a fixed height of 23 pixels.
    ok->setFixedHeight(350 / 15);
    row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    outer->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);

    warn = [this](const QString &text) { QMessageBox::warning(this, QStringLiteral("Orvane"), text); };
    // setChecked emits no idClicked, so chooseAction is called directly to set the label and
    // disable the file row at once.
    options_[0]->setChecked(true);
    chooseAction(0);
}

int TimerDialog::chosenAction() const
{
    // checkedId is -1 when no button is checked; that case counts as action 0.
    return qMax(0, group_->checkedId());
}

void TimerDialog::chooseAction(int action)
{
    // Also checks the button, so refresh can select the running action from code; action must be 0
    // to 2 because it indexes options_.
    options_[action]->setChecked(true);
    label13_->setText(TimerRules::actionLabel(action));
    const bool on = TimerRules::fileEnabled(action);
    file_->setEnabled(on);
    browse_->setEnabled(on);
}

void TimerDialog::showRemaining()
{
    minutes_->setText(rules_.minutesText());
    seconds_->setText(rules_.secondsText());
}

void TimerDialog::refresh()
{
    showRemaining();
    // While counting, the controls show the running action and file rather than whatever was last
    // typed; when stopped, only the button text and the time boxes change.
    if (rules_.running()) {
        start_->setText(QString::fromUtf8(kPause));
        chooseAction(rules_.action());
        file_->setEditText(rules_.file());
    } else {
        start_->setText(QString::fromUtf8(kStart));
    }
}

void TimerDialog::pressStart()
{
    // The rules decide everything from the raw texts; a press while running pauses without reading
    // them.
    const TimerRules::Start r = rules_.startPause(minutes_->text(), seconds_->text(), chosenAction(), file_->currentText());
    switch (r) {
    case TimerRules::Start::Paused:
        start_->setText(QString::fromUtf8(kStart));
        if (runTimer)
            runTimer(false);
        return;
    case TimerRules::Start::Started:
        // Rewrites the boxes in two-digit form, e.g. "1" and "5" become "01" and "05".
        showRemaining();
        start_->setText(QString::fromUtf8(kPause));
        if (runTimer)
            runTimer(true);
        return;
    case TimerRules::Start::NeedFile:
        if (warn)
            warn(TimerRules::message(r));
        file_->setFocus();
        return;
    // Covers NotDigits and NeedLength, which are both about the time boxes, so focus goes to
    // seconds.
    default:
        if (warn)
            warn(TimerRules::message(r));
        seconds_->setFocus();
        return;
    }
}

} // namespace orv
