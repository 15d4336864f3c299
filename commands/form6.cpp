/*
 * Builds the first-run setup wizard as a stack of four pages of tick boxes and radio groups, each
 * bound to one option record. Every control reads its start state from the WizardRules snapshot
 * and writes edits back only to that snapshot, so the option store stays untouched until the
 * wizard finishes. The back and next buttons move the page inside WizardRules, and showPage then
 * mirrors its page, title and button caption. end applies the edits (on finish only), brings back
 * the main window and deletes the dialog.
 */
#include "commands/form6.h"

#include "player/core/records.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orv {

namespace {
// Turns this file's UTF-8 string literals into QString.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

Form6::Form6(SettingsRules &settings, CommandHost &host, QWidget *parent)
    : QDialog(parent), rules_(settings), host_(host)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    pages_ = new QStackedWidget;
    // Pages must be added in the order of WizardRules::records so that the stack index equals the
    // rules' page number; the object name uses the count before adding, which gives Frame0 to
    // Frame3.
    auto page = [this](const QString &title, std::initializer_list<QWidget *> ws) {
        auto *p = new QWidget;
        auto *v = new QVBoxLayout(p);
        auto *t = new QLabel(title);
        QFont f = t->font();
        f.setBold(true);
        // The title is drawn bold at 1.3 times the default point size.
        f.setPointSizeF(f.pointSizeF() * 1.3);
        t->setFont(f);
        v->addWidget(t);
        for (QWidget *w : ws)
            v->addWidget(w);
        v->addStretch(1);
        p->setObjectName(QStringLiteral("Frame%1").arg(pages_->count()));
        p->setAccessibleName(title);
        pages_->addWidget(p);
        return v;
    };
    page(u("常规设置"), {tick(Sets::FilterLowersQuality, "Check9", u("打开滤镜时自动降低画面质量")),
                         tick(Sets::Shortcuts, "Check13", u("允许使用快捷键")),
                         tick(Sets::AllowDrop, "Check32", u("允许使用拖放操作")),
                         tick(Sets::NoFlashMenu, "Check19", u("关闭Macromedia默认右键菜单")),
                         tick(Sets::MinimiseToTray, "Check17", u("最小化到托盘"))});
    auto *associate = new QPushButton(u("关联 *.SWF 文件"));
    associate->setObjectName(QStringLiteral("cmdAssociate"));
    associate->setAccessibleName(associate->text());
    connect(associate, &QPushButton::clicked, this, [this] { host_.associateSwf(1); });
    QWidget *resume = tick(Sets::Resume, "Check4", u("断点续播"));
    QWidget *resumeMode = choices(Sets::ResumeSaveMode, QString(), "Frame5",
                                  {{0, u("播放中实时保存")}, {1, u("仅在退出时保存")}});
    // Kept so that toggling the Resume tick can enable or disable the save-mode choices.
    resumeChoices_ = {resumeMode};
    page(u("程序启动"), {tick(Sets::SingleInstance, "Check28", u("只允许运行一个程序窗口")), resume, resumeMode,
                         tick(Sets::CentreOnStart, "Check7", u("启动程序时自动将窗体居中")),
                         tick(Sets::RandomSkin, "Check8", u("启动时随机选择界面")),
                         tick(Sets::ShowLogo, "Check10", u("显示启动LOGO")), associate});
    page(u("播放设置"), {choices(Sets::TimeDisplay, u("时间显示方式-"), "Frame6",
                                 {{QStringLiteral("0"), u("帧数")}, {QStringLiteral("1"), u("秒数")}}),
                         tick(Sets::SkipPause, "Check2", u("自动忽略暂停(推荐) 免除点击\"PLAY\"的麻烦")),
                         tick(Sets::PlayButtonNoOpen, "Check12", u("单击播放按钮后不打开新文件")),
                         tick(Sets::AutoPlayAdded, "Check16", u("自动播放新加入列表的(一个)文件"))});
    page(u("其它设置"), {tick(Sets::FilterColourDialog, "Check20", u("用\"颜色对话框\"选择滤镜颜色")),
                         choices(Sets::HidePanelMode, u("界面隐藏(双击左边框)"), "Frame7",
                                 {{QStringLiteral("0"), u("保留控制栏")}, {QStringLiteral("1"), u("全部隐藏")}}),
                         choices(Sets::PipSize, u("画中画屏幕大小"), "Frame8", {{1, u("大")}, {2, u("中")}, {3, u("小")}}),
                         choices(Sets::PipContent, u("画中画初始内容"), "Frame9",
                                 {{QStringLiteral("0"), u("当前文件")}, {QStringLiteral("1"), u("时钟")}})});

    back_ = new QPushButton(u("上一步"));
    back_->setObjectName(QStringLiteral("cmdBack"));
    next_ = new QPushButton(u("下一步"));
    next_->setObjectName(QStringLiteral("cmdNext"));
    // As the default button, it is pressed by Enter.
    next_->setDefault(true);
    auto *quit = new QPushButton(u("结束"));
    quit->setObjectName(QStringLiteral("cmdEnd"));
    for (QPushButton *b : {back_, next_, quit})
        b->setAccessibleName(b->text());
    connect(back_, &QPushButton::clicked, this, [this] {
        rules_.back();
        showPage();
    });
    connect(next_, &QPushButton::clicked, this, [this] {
        // next() returns true only on the press after the last page is reached, which applies and
        // closes; otherwise only the page view is refreshed.
        if (rules_.next())
            end(true);
        else
            showPage();
    });
    // 结束 closes without applying any edits.
    connect(quit, &QPushButton::clicked, this, [this] { end(false); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    buttons->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);
    resize(420, 340);
    // Shows page 0 with its title and the 下一步 caption.
    showPage();
}

QWidget *Form6::tick(int record, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption);
    c->setObjectName(QLatin1String(name));
    c->setAccessibleName(caption);
    // Checked only when the snapshot value reads as integer 1.
    c->setChecked(rules_.value(record).toInt() == 1);
    // Connected after setChecked, so the initial state does not write back into the snapshot.
    connect(c, &QCheckBox::toggled, this, [this, record](bool on) {
        rules_.setValue(record, on ? 1 : 0);
        // In the dialog these two exclude each other; the wizard shows it.
        if (on && record == Sets::Resume)
            for (QWidget *w : resumeChoices_)
                w->setEnabled(true);
        if (!on && record == Sets::Resume)
            for (QWidget *w : resumeChoices_)
                w->setEnabled(false);
    });
    return c;
}

QWidget *Form6::choices(int record, const QString &caption, const char *frame,
                        std::initializer_list<std::pair<QVariant, QString>> options)
{
    auto *box = new QGroupBox(caption);
    box->setObjectName(QLatin1String(frame));
    auto *h = new QHBoxLayout(box);
    auto *group = new QButtonGroup(box);
    const QVariant current = rules_.value(record);
    for (const auto &[value, text] : options) {
        auto *r = new QRadioButton(text);
        r->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(frame)).arg(group->buttons().size()));
        r->setAccessibleName(text);
        group->addButton(r);
        h->addWidget(r);
        // Values compare as strings, so an int 0 and the string "0" match; a null value leaves
        // every button unchecked.
        r->setChecked(!current.isNull() && current.toString() == value.toString());
        const QVariant v = value;
        // Only the button turning on writes its value; in the exclusive group, the button turning
        // off is ignored.
        connect(r, &QRadioButton::toggled, this, [this, record, v](bool on) {
            if (on)
                rules_.setValue(record, v);
        });
    }
    h->addStretch(1);
    if (record == Sets::ResumeSaveMode)
        box->setEnabled(rules_.value(Sets::Resume).toInt() == 1);
    return box;
}

void Form6::showPage()
{
    setWindowTitle(rules_.caption());
    pages_->setCurrentIndex(rules_.page());
    next_->setText(rules_.nextCaption());
    next_->setAccessibleName(next_->text());
}

void Form6::end(bool apply)
{
    // ended_ makes later calls do nothing, so applying, showing the main window and deleteLater
    // happen at most once, even when Esc, the close box and the buttons overlap.
    if (ended_)
        return;
    ended_ = true;
    if (apply)
        rules_.apply();
    host_.showMainWindow();
    // Made afresh each time it opens.
    hide();
    // deleteLater defers destruction so that the slot which called end can return first.
    deleteLater();
}

void Form6::closeEvent(QCloseEvent *e)
{
    // The close box is "结束".
    end(false);
    // Accepting lets the close go ahead; end has already hidden the window.
    e->accept();
}

} // namespace orv
