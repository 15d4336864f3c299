/*
 * Settings dialog made of a page list beside a stack of pages, with each control bound to an
 * option record. The helpers tick, choice, slider and digits store a widget in controls_ and a
 * sync function under its record. Options::onChange calls sync(record), which runs those functions
 * with syncing_ set so the widgets' signals do not write back. User edits go to options_ or
 * rules_, and updateDependents then enables or shows the controls that depend on other records.
 * finish and the close box only hide the dialog, and the alive_ flag stops option callbacks once
 * the dialog is destroyed.
 */
#include "commands/form3.h"

#include "player/core/records.h"
#include "player/core/state.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <unistd.h>

namespace orv {

namespace {
// Red sits in the low byte, green in the next byte and blue in the third: 0x336699 gives red 0x99,
// green 0x66, blue 0x33.
QColor qcolour(qint32 c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
// Inverse of qcolour: red 0x99, green 0x66, blue 0x33 give 0x99 + 0x6600 + 0x330000 = 0x336699.
qint32 winColour(const QColor &c)
{
    return c.red() + c.green() * 256 + c.blue() * 65536;
}
QString u(const char *s)
{
    return QString::fromUtf8(s);
}
QPushButton *button(const char *name, const QString &caption, const QString &tip = {})
{
    auto *b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    if (!tip.isEmpty())
        b->setToolTip(tip);
    // Blank captions, as on the colour buttons, fall back to the object name so the button still
    // has an accessible name.
    b->setAccessibleName(caption.trimmed().isEmpty() ? QLatin1String(name) : caption.trimmed());
    return b;
}
QLabel *label(const QString &text, const char *name = nullptr)
{
    auto *l = new QLabel(text);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}
// Pictures that cannot be read show nothing; the caller says so.
QPixmap readPicture(const QString &path)
{
    // Reads the format from the content, so a file with the wrong extension still loads. The size
    // comes from the header without decoding. The limit is 64×1024×1024 = 67,108,864 pixels, so
    // 8192×8192 passes and 8193×8192 is refused; an unknown size is decoded anyway.
    QImageReader r(path);
    r.setDecideFormatFromContent(true);
    // A damaged or huge file must not eat the memory.
    if (r.size().isValid() && qint64(r.size().width()) * r.size().height() > 64LL * 1024 * 1024)
        return {};
    // A file that cannot be decoded gives a null image and so a null pixmap, which callers test
    // with isNull.
    return QPixmap::fromImage(r.read());
}
} // namespace

Form3::Form3(Options &options, CommandHost &host, const ProgramFolder &folder, QWidget *parent)
    : QDialog(parent), options_(options), host_(host), rules_(options, folder), alive_(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(SettingsText::kCaption);
    // Default hooks for the colour picker, file picker and link opener; a cancelled colour dialog
    // becomes nullopt.
    pickColour = [this](const QColor &initial) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(initial, this);
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    };
    pickFile = [this](const QString &title, const QString &filter) {
        return QFileDialog::getOpenFileName(this, title, QString(), filter);
    };
    openAddress = [](const QString &address) { return QDesktopServices::openUrl(QUrl::fromUserInput(address)); };

    pageList_ = new QListWidget;
    pageList_->setObjectName(QStringLiteral("lstPages"));
    pageList_->setAccessibleName(QStringLiteral("页面"));
    pageList_->setFixedWidth(120);
    const QStringList names = SettingsPages::names();
    // The list shows pages in listOrder, while names and the stack are indexed by page number.
    for (int page : SettingsPages::listOrder())
        pageList_->addItem(names[page]);
    pages_ = new QStackedWidget;
    pages_->setObjectName(QStringLiteral("Pages"));
    // The stack order fixes the page numbers, so it must match SettingsPages: stack index i is
    // named "Frame" followed by i and takes names[i].
    for (QWidget *p : {buildOpacityPage(), buildGeneralPage(), buildPlayPage(), buildStartPage(), buildOtherPage(),
                       buildToolsPage(), buildLinksPage(), buildListPage()})
        pages_->addWidget(p);
    for (int i = 0; i < pages_->count(); ++i) {
        pages_->widget(i)->setObjectName(QStringLiteral("Frame%1").arg(i));
        pages_->widget(i)->setAccessibleName(names[i]);
    }
    connect(pageList_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 comes when the list has no current item and is ignored; a row past the order maps
        // through value() to page 0.
        if (row >= 0)
            pages_->setCurrentIndex(SettingsPages::listOrder().value(row));
    });

    auto *restore = button("cmdDefault", u("恢复默认设置"), u("恢复到默认设置"));
    // Any answer other than Yes leaves every setting as it is. After a Yes, _exit skips all
    // destructors and exit handlers.
    connect(restore, &QPushButton::clicked, this, [this] {
        if (host_.ask(kRestoreQuestion, kRestoreTitle) != CommandHost::Answer::Yes)
            return;
        // The program ends at once without saving, so the factory settings
        // are what the next start reads.
        restoreDefaults(rules_.folder());
        ::_exit(0);
    });
    styleButton_ = button("cmdStyle", rules_.styleButtonCaption());
    connect(styleButton_, &QPushButton::clicked, this, [this] {
        // The caption is updated from the result whether or not the style file could be changed.
        const SettingsRules::StyleResult r = rules_.toggleStyle();
        styleButton_->setText(r.caption);
        if (r.ok)
            host_.message(r.text, r.title);
        else
            host_.message(u("无法更改界面风格文件：\n") + rules_.manifestPath() + u("\n请检查程序文件夹的写入权限。"),
                          u("错误"), CommandHost::Icon::Error);
    });
    auto *done = button("cmdOK", u("完成"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &Form3::finish);

    auto *top = new QHBoxLayout;
    top->addWidget(pageList_);
    top->addWidget(pages_, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(restore);
    bottom->addWidget(styleButton_);
    bottom->addStretch(1);
    bottom->addWidget(done);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    // Changes made elsewhere (menus, the wizard, loading) show here too.
    std::weak_ptr<bool> alive = alive_;
    // syncs_ was filled by the page builders above. Each record gets one listener however many
    // widgets it has, and the sync right after fills the widgets with current values.
    for (auto it = syncs_.cbegin(); it != syncs_.cend(); ++it) {
        const int r = it.key();
        // The lambdas hold a raw this; the weak flag turns them into no-ops once the dialog is
        // gone, since options_ outlives it.
        options_.onChange(r, [this, r, alive](const QVariant &) {
            if (!alive.expired())
                sync(r);
        });
        sync(r);
    }
    options_.onChange(Sets::SettingsOpacity, [this, alive](const QVariant &v) {
        if (!alive.expired())
            setWindowOpacity(std::clamp(v.toInt(), 100, 255) / 255.0);
    });
    options_.onChange(Sets::DefaultTextColour, [this, alive](const QVariant &v) {
        // Acts only when the option becomes 1: the selected-text colour is reset to the list's own
        // text colour.
        if (alive.expired() || v.toInt() != 1)
            return;
        ListColours c = host_.listColours();
        c.selectedText = host_.listTextColour();
        host_.setListColours(c);
        showColours();
    });
    options_.onChange(Sets::HighlightStyle, [this, alive](const QVariant &) {
        if (alive.expired())
            return;
        // The same colours are applied again so the list repaints in the new highlight style.
        host_.setListColours(host_.listColours());
        showHighlightPreview();
    });
    // Brings the dependent controls, colour boxes and preview into line with the current options
    // before the first show.
    updateDependents();
    showColours();
    showHighlightPreview();
    selectPage(0);
    resize(640, 470);
}

Form3::~Form3() = default;

// Building blocks --------------------------------------------------------

void Form3::addSync(int record, std::function<void()> f)
{
    // Functions accumulate, so one record can drive several widgets; sync runs them in the order
    // they were added.
    syncs_[record].push_back(std::move(f));
}

void Form3::sync(int record)
{
    // The old flag is restored rather than cleared, so a sync that triggers another sync does not
    // end the outer one's guard early.
    const bool was = syncing_;
    syncing_ = true;
    for (const auto &f : syncs_.value(record))
        f();
    syncing_ = was;
    // Runs after every sync, because records such as BackAuto, Resume or SizingRule change which
    // other controls are usable.
    updateDependents();
}

QCheckBox *Form3::tick(int record, const char *name, const QString &caption, const QString &tip)
{
    auto *c = new QCheckBox(caption);
    c->setObjectName(QLatin1String(name));
    c->setAccessibleName(caption.isEmpty() ? QLatin1String(name) : caption);
    if (!tip.isEmpty())
        c->setToolTip(tip);
    controls_.insert(record, c);
    // The box reads options_.ticked, but a user toggle goes through rules_.setTick rather than
    // options_.set.
    addSync(record, [this, c, record] { c->setChecked(options_.ticked(record)); });
    connect(c, &QCheckBox::toggled, this, [this, record](bool on) {
        if (!syncing_)
            rules_.setTick(record, on);
    });
    return c;
}

QRadioButton *Form3::choice(int record, const QVariant &value, const char *name, const QString &caption,
                            const QString &tip)
{
    auto *r = new QRadioButton(caption);
    r->setObjectName(QLatin1String(name));
    r->setAccessibleName(caption);
    if (!tip.isEmpty())
        r->setToolTip(tip);
    // The reference into groups_ makes the first button of a record create the group, register the
    // control and add the sync. Later buttons only join.
    QButtonGroup *&g = groups_[record];
    if (!g) {
        g = new QButtonGroup(this);
        controls_.insert(record, r);
        addSync(record, [this, record, g] {
            // A value that matches none of the options leaves none selected.
            const QVariant v = options_.value(record);
            QAbstractButton *match = nullptr;
            // Values are compared as strings, so int 1 and "1" match. A null value matches
            // nothing, and with duplicate values the last button wins.
            for (QAbstractButton *b : g->buttons())
                if (!v.isNull() && b->property("choice").toString() == v.toString())
                    match = b;
            // An exclusive group will not let its checked button be unchecked. Exclusivity is
            // switched off while the state is applied, so a value with no match can clear every
            // button.
            g->setExclusive(false);
            for (QAbstractButton *b : g->buttons())
                b->setChecked(b == match);
            g->setExclusive(true);
        });
    }
    g->addButton(r);
    r->setProperty("choice", value);
    connect(r, &QRadioButton::toggled, this, [this, record, value](bool on) {
        // Only the button turning on writes, so one click stores one value; the button turning off
        // is ignored.
        if (on && !syncing_)
            options_.set(record, value);
    });
    return r;
}

QSlider *Form3::slider(int record, const char *name, int lo, int hi, QLabel *valueLabel, const QString &suffix)
{
    auto *s = new QSlider(Qt::Horizontal);
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    s->setAccessibleName(QLatin1String(name));
    controls_.insert(record, s);
    addSync(record, [this, s, record, valueLabel, suffix] {
        // setValue clamps to the slider's range, so a stored 5 on a 10..100 slider shows 10. The
        // valueChanged it emits does not write, because syncing_ is set.
        s->setValue(options_.integer(record));
        if (valueLabel)
            valueLabel->setText(QString::number(s->value()) + suffix);
    });
    // The value label follows every change, including those made during a sync; only the option
    // write waits for !syncing_.
    connect(s, &QSlider::valueChanged, this, [this, record, valueLabel, suffix](int v) {
        if (valueLabel)
            valueLabel->setText(QString::number(v) + suffix);
        if (!syncing_)
            options_.set(record, v);
    });
    return s;
}

QLineEdit *Form3::digits(int record, const char *name, int width)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    e->setAccessibleName(QLatin1String(name));
    e->setMaxLength(width);
    // Only the digits get through; every other key is dropped.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    // Width grows with the digit count: 3 digits give 14 + 30 = 44 pixels.
    e->setFixedWidth(14 + 10 * width);
    controls_.insert(record, e);
    addSync(record, [this, e, record] {
        // The text is replaced only when it differs, so a sync caused by the user's own typing
        // leaves the cursor where it is.
        if (e->text() != options_.text(record))
            e->setText(options_.text(record));
    });
    connect(e, &QLineEdit::textEdited, this, [this, e, record](const QString &text) {
        if (syncing_)
            return;
        QString shown;
        // Both history boxes go through setHistoryBox, which returns corrected texts for both;
        // each box shows the one for its own record. Every other digit box goes through
        // setSizingBox.
        if (record == Sets::HistoryLength || record == Sets::MenuHistoryCount) {
            const SettingsRules::HistoryTexts t = rules_.setHistoryBox(record, text);
            shown = record == Sets::HistoryLength ? t.maximum : t.menuCount;
        } else {
            shown = rules_.setSizingBox(record, text);
        }
        // Writes back only a corrected value, so ordinary typing keeps the cursor position.
        if (e->text() != shown)
            e->setText(shown);
    });
    return e;
}

// Pages -----------------------------------------------------------------

QWidget *Form3::buildOpacityPage()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    int row = 0;
    // row is captured by reference and advances on each call. A full button sets its slider to the
    // maximum, and that change reaches the option through the slider's own valueChanged.
    auto addRow = [&](QLabel *caption, QSlider *s, QLabel *value, QPushButton *full) {
        g->addWidget(caption, row, 0);
        g->addWidget(s, row, 1);
        g->addWidget(value, row, 2);
        if (full) {
            g->addWidget(full, row, 3);
            connect(full, &QPushButton::clicked, this, [s] { s->setValue(s->maximum()); });
        }
        ++row;
    };
    auto *v1 = label(QString(), "Label1");
    addRow(label(u("Flash画面半透明值"), "lblFlashOpacity"), slider(Sets::FlashOpacity, "Slider1", 10, 100, v1, QStringLiteral("%")),
           v1, button("cmdFull0", QStringLiteral("100%")));
    auto *v2 = label(QString(), "Label2");
    auto *cap2 = label(u("主窗体半透明值"), "lblMainOpacity");
    cap2->setToolTip(QStringLiteral("For Win2000/XP"));
    auto *s2 = slider(Sets::MainOpacity, "Slider2", 100, 255, v2);
    s2->setToolTip(QStringLiteral("For Win2000/XP"));
    auto *full2 = button("cmdFull1", QStringLiteral("100%"));
    addRow(cap2, s2, v2, full2);
    // Kept so setMainOpacityRowVisible can hide the caption, slider, value and button together.
    mainOpacityRow_ = {cap2, s2, v2, full2};
    auto *v3 = label(QString(), "Label3");
    addRow(label(u("画中画半透明值"), "lblPipOpacity"), slider(Sets::PipOpacity, "HScroll2", 10, 100, v3, QStringLiteral("%")), v3,
           nullptr);
    auto *v4 = label(QString(), "Label4");
    auto *cap4 = label(u("\"设置\"对话框透明值"), "lblSettingsOpacity");
    cap4->setToolTip(QStringLiteral("For Win2000/XP"));
    auto *s4 = slider(Sets::SettingsOpacity, "HScroll1", 100, 255, v4);
    s4->setToolTip(QStringLiteral("For Win2000/XP"));
    addRow(cap4, s4, v4, nullptr);
    g->setRowStretch(row, 1);
    g->setColumnStretch(1, 1);
    return page;
}

QWidget *Form3::buildGeneralPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    const QString shortcutTip = u("是否允许右键菜单以及快捷键");
    QWidget *ticks[] = {
        tick(Sets::FilterLowersQuality, "Check9", u("打开滤镜时自动降低画面质量")),
        tick(Sets::EchoLowersQuality, "Check11", u("打开混响时自动降低画面质量")),
        tick(Sets::EchoRestarts, "Check22", u("打开混响时自动从头播放")),
        tick(Sets::FullScreenLowersQuality, "Check23", u("全屏后自动降低画面质量")),
        tick(Sets::NoAutoHideBar, "Check25", u("禁止自动隐藏全屏控制栏")),
        tick(Sets::ShowListInFullScreen, "Check26", u("进入全屏播放时自动显示列表")),
        tick(Sets::Shortcuts, "Check13", u("允许使用快捷键"), shortcutTip),
        tick(Sets::AllowDrop, "Check32", u("允许使用拖放操作"), shortcutTip),
        tick(Sets::NoFlashMenu, "Check19", u("关闭Macromedia默认右键菜单")),
        tick(Sets::MinimiseToTray, "Check17", u("最小化到托盘")),
    };
    // Ten boxes in two columns: i = 7 goes to row 3, column 1.
    for (int i = 0; i < 10; ++i)
        grid->addWidget(ticks[i], i / 2, i % 2);
    v->addLayout(grid);

    auto *sizing = new QGroupBox(u("        窗口调整         "));
    sizing->setObjectName(QStringLiteral("Frame8"));
    auto *sg = new QGridLayout(sizing);
    // Sizing values are the ints 1, 2 and 3. updateDependents enables the ratio boxes only for 2
    // and the size boxes only for 3.
    sg->addWidget(choice(Sets::SizingRule, 1, "Option14", u("自由调整")), 0, 0);
    sg->addWidget(choice(Sets::SizingRule, 2, "Option15", u("固定比例 (整个窗口)")), 1, 0);
    sg->addWidget(choice(Sets::SizingRule, 3, "Option16", u("固定尺寸 (播放区域)")), 2, 0);
    ratioBoxes_ = {digits(Sets::RatioWidth, "Text2", 3), digits(Sets::RatioHeight, "Text3", 3)};
    sizeBoxes_ = {digits(Sets::FixedWidth, "Text4", 3), digits(Sets::FixedHeight, "Text5", 3)};
    auto *rr = new QHBoxLayout;
    rr->addWidget(ratioBoxes_[0]);
    rr->addWidget(label(QStringLiteral(":")));
    rr->addWidget(ratioBoxes_[1]);
    rr->addStretch(1);
    auto *sr = new QHBoxLayout;
    sr->addWidget(sizeBoxes_[0]);
    sr->addWidget(label(QStringLiteral("X")));
    sr->addWidget(sizeBoxes_[1]);
    sr->addStretch(1);
    sg->addLayout(rr, 1, 1);
    sg->addLayout(sr, 2, 1);

    auto *history = new QGroupBox(u("历史记录"));
    history->setObjectName(QStringLiteral("Frame9"));
    auto *hg = new QGridLayout(history);
    hg->addWidget(tick(Sets::NoHistory, "Check14", u("禁用历史记录")), 0, 0, 1, 2);
    historyBoxes_ = {digits(Sets::HistoryLength, "Text1", 2), digits(Sets::MenuHistoryCount, "Text8", 1)};
    hg->addWidget(label(u("最大历史记录数")), 1, 0);
    hg->addWidget(historyBoxes_[0], 1, 1);
    hg->addWidget(label(u("菜单显示记录数")), 2, 0);
    hg->addWidget(historyBoxes_[1], 2, 1);

    auto *h = new QHBoxLayout;
    h->addWidget(sizing, 1);
    h->addWidget(history);
    v->addLayout(h);
    v->addStretch(1);
    return page;
}

QWidget *Form3::buildPlayPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *time = new QHBoxLayout;
    time->addWidget(label(u("时间显示方式-")));
    // Stored as strings; choice compares by toString, so a stored int 0 also selects the first
    // button.
    time->addWidget(choice(Sets::TimeDisplay, QStringLiteral("0"), "Option8", u("帧数")));
    time->addWidget(choice(Sets::TimeDisplay, QStringLiteral("1"), "Option9", u("秒数")));
    time->addStretch(1);
    v->addLayout(time);
    v->addWidget(tick(Sets::SkipPause, "Check2", u("自动忽略暂停(推荐) 免除点击\"PLAY\"的麻烦")));
    auto helpRow = [&](QWidget *w, const char *name, const QString &text) {
        auto *h = new QHBoxLayout;
        h->addWidget(w);
        auto *q = button(name, QStringLiteral("?"), u("关于此功能"));
        q->setAccessibleName(u("关于此功能"));
        q->setFixedWidth(24);
        // The help text is shown with an empty title.
        connect(q, &QPushButton::clicked, this, [this, text] { host_.message(text, QString()); });
        h->addWidget(q);
        h->addStretch(1);
        v->addLayout(h);
    };
    helpRow(tick(Sets::PlayButtonNoOpen, "Check12", u("单击播放按钮后不打开新文件")), "cmdHelp0", SettingsText::kHelp0);
    v->addWidget(tick(Sets::AutoPlayAdded, "Check16", u("自动播放新加入列表的文件")));
    v->addWidget(tick(Sets::EmptyFilterPauses, "Check21", u("使用空滤镜时自动暂停播放")));
    helpRow(tick(Sets::SkipFirstFrames, "Check24", u("双击列表播放新文件时自动跳过前三帧")), "cmdHelp1", SettingsText::kHelp1);
    auto *lock = tick(Sets::LockProgress, "Check1", u("锁定进度条(不推荐)"));
    lockRow_ = {lock};
    v->addWidget(lock);

    auto *fast = new QHBoxLayout;
    fast->addWidget(label(u("快速播放速率")));
    fast->addWidget(label(u("快")));
    fast->addWidget(slider(Sets::FastPlayInterval, "Slider3", 1, 100), 1);
    fast->addWidget(label(u("慢")));
    v->addLayout(fast);

    auto *back = new QGroupBox(u("动画背景色"));
    back->setObjectName(QStringLiteral("Frame10"));
    auto *bg = new QGridLayout(back);
    const char *names[] = {"Slider4(0)", "Slider4(1)", "Slider4(2)"};
    const QString tips[] = {u("红"), u("绿"), u("蓝")};
    for (int i = 0; i < 3; ++i) {
        // Green and blue are taken as BackRed + 1 and BackRed + 2, the records updateDependents
        // reads as BackGreen and BackBlue.
        QSlider *s = slider(Sets::BackRed + i, names[i], 0, 255);
        s->setToolTip(tips[i]);
        s->setAccessibleName(tips[i]);
        backSliders_ << s;
        bg->addWidget(s, i, 0);
        // This connection comes after the one made inside slider, so the option is already written
        // when updateDependents repaints the sample.
        connect(s, &QSlider::valueChanged, this, [this] { updateDependents(); });
    }
    backSample_ = label(QString(), "picBackColour");
    backSample_->setFixedSize(48, 48);
    backSample_->setAutoFillBackground(true);
    bg->addWidget(backSample_, 0, 1, 3, 1);
    bg->addWidget(tick(Sets::BackAuto, "Check3", u("自动")), 0, 2);
    v->addWidget(back);

    auto *full = new QGroupBox(u("全屏播放"));
    full->setObjectName(QStringLiteral("Frame11"));
    auto *fg = new QGridLayout(full);
    fg->addWidget(label(u("鼠标灵敏度:")), 0, 0);
    fg->addWidget(label(u("高")), 0, 1);
    fg->addWidget(slider(Sets::MouseSensitivity, "Slider5", 10, 90), 0, 2);
    fg->addWidget(label(u("低")), 0, 3);
    fg->addWidget(label(u("控制栏位于:")), 1, 0);
    fg->addWidget(choice(Sets::FullScreenBarPosition, QStringLiteral("0"), "Option17", u("顶部")), 1, 1, 1, 2);
    fg->addWidget(choice(Sets::FullScreenBarPosition, QStringLiteral("1"), "Option18", u("底部")), 1, 3);
    fg->addWidget(tick(Sets::ExclusiveFullScreen, "Check18", u("全屏播放使用独占模式")), 2, 0, 1, 4);
    fg->setColumnStretch(2, 1);
    v->addWidget(full);
    v->addStretch(1);
    return page;
}

QWidget *Form3::buildStartPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->addWidget(tick(Sets::SingleInstance, "Check28", u("只允许运行一个程序窗口")));
    v->addWidget(tick(Sets::NoSaveOnExit, "Check5", u("退出时不保存设置")));
    v->addWidget(tick(Sets::NoSaveListOnExit, "Check6", u("退出时不保存列表")));
    auto *resume = new QHBoxLayout;
    resume->addWidget(tick(Sets::Resume, "Check4", u("断点续播")));
    auto *brace = label(QStringLiteral("{"), "lblBrace");
    resume->addWidget(brace);
    auto *opts = new QVBoxLayout;
    auto *o6 = choice(Sets::ResumeSaveMode, 0, "Option6", u("播放中实时保存"));
    auto *o7 = choice(Sets::ResumeSaveMode, 1, "Option7", u("仅在退出时保存"));
    opts->addWidget(o6);
    opts->addWidget(o7);
    resume->addLayout(opts);
    resume->addStretch(1);
    // These are enabled only while Resume is ticked, via updateDependents.
    resumeChoices_ = {brace, o6, o7};
    v->addLayout(resume);
    v->addWidget(tick(Sets::CentreOnStart, "Check7", u("启动程序时自动将窗体居中")));
    v->addWidget(tick(Sets::RandomSkin, "Check8", u("启动时随机选择界面")));
    v->addWidget(tick(Sets::ShowLogo, "Check10", u("显示启动LOGO")));

    auto *logo = new QHBoxLayout;
    logo->addWidget(tick(Sets::CustomLogo, "Check27", u("自定义启动LOGO")));
    auto *browse = button("cmdBrowse", u("浏览"));
    connect(browse, &QPushButton::clicked, this, &Form3::chooseLogo);
    auto *path = new QLineEdit;
    path->setObjectName(QStringLiteral("Text6"));
    path->setAccessibleName(u("启动LOGO文件"));
    path->setReadOnly(true);
    controls_.insert(Sets::CustomLogoPath, path);
    // This record has no helper. Its sync sets the path text and the preview, and it first runs in
    // the constructor's sync loop, after logoPreview_ below exists.
    addSync(Sets::CustomLogoPath, [this, path] {
        path->setText(options_.text(Sets::CustomLogoPath));
        // An unreadable or oversized file gives a null pixmap, so the preview goes blank.
        logoPreview_->setPixmap(readPicture(path->text()).scaled(logoPreview_->size(), Qt::KeepAspectRatio));
    });
    logoPreview_ = label(QString(), "picLogo");
    logoPreview_->setFixedSize(96, 64);
    logoPreview_->setFrameShape(QFrame::Box);
    logoPreview_->setToolTip(u("Logo 预览"));
    logoPreview_->setAccessibleName(u("Logo 预览"));
    logo->addWidget(browse);
    logo->addWidget(path, 1);
    logo->addWidget(logoPreview_);
    logoParts_ = {browse, path, logoPreview_};
    v->addLayout(logo);

    auto *assoc = new QGroupBox(u("设置SWF文件的关联"));
    assoc->setObjectName(QStringLiteral("Frame12"));
    auto *ah = new QHBoxLayout(assoc);
    auto *icons = new QComboBox;
    icons->setObjectName(QStringLiteral("ImageCombo1"));
    icons->setToolTip(u("选择图标"));
    icons->setAccessibleName(u("选择图标"));
    // Six placeholder squares with hues 0, 60, …, 300; the combo index plus one is the icon
    // number.
    for (int i = 1; i <= 6; ++i) {
        QPixmap pm(16, 16);
        pm.fill(QColor::fromHsv((i - 1) * 60, 160, 220));
        icons->addItem(QIcon(pm), QString::number(i));
    }
    auto *toPlayer = button("cmdAssociate", u("关联到Orvane"));
    connect(toPlayer, &QPushButton::clicked, this, [this, icons] { host_.associateSwf(icons->currentIndex() + 1); });
    auto *toBrowser = button("cmdAssociateIE", u("关联IE"), u("用IE浏览器打开Flash文件"));
    connect(toBrowser, &QPushButton::clicked, this, [this] { host_.associateBrowser(); });
    ah->addWidget(toPlayer);
    ah->addWidget(icons);
    ah->addWidget(toBrowser);
    ah->addStretch(1);
    v->addWidget(assoc);
    v->addStretch(1);
    return page;
}

QWidget *Form3::buildOtherPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->addWidget(tick(Sets::FilterColourDialog, "Check20", u("用\"颜色对话框\"选择滤镜颜色")));
    // This box has no caption and is hidden, yet it is still registered and synced like the
    // others.
    auto *hidden = tick(Sets::DuplicatesCaseSensitive, "Check15", QString());
    hidden->hide();
    v->addWidget(hidden);
    auto group = [&](const QString &caption, const char *name, std::initializer_list<QWidget *> ws, const QString &tip = {}) {
        auto *g = new QGroupBox(caption);
        g->setObjectName(QLatin1String(name));
        if (!tip.isEmpty())
            g->setToolTip(tip);
        auto *h = new QHBoxLayout(g);
        for (QWidget *w : ws)
            h->addWidget(w);
        h->addStretch(1);
        v->addWidget(g);
    };
    group(u("双击上边框"), "Frame13",
          {choice(Sets::TopEdgeDoubleClick, QStringLiteral("0"), "Option10", u("全屏播放")),
           choice(Sets::TopEdgeDoubleClick, QStringLiteral("1"), "Option11", u("退出程序"))});
    group(u("界面隐藏(双击左边框)"), "Frame14",
          {choice(Sets::HidePanelMode, QStringLiteral("0"), "Option12", u("保留控制栏")),
           choice(Sets::HidePanelMode, QStringLiteral("1"), "Option13", u("全部隐藏"))},
          u("按下BackSpace键时..."));
    // Sizes are stored as the ints 1, 2 and 3, with the pixel sizes shown only as tool tips.
    group(u("画中画屏幕大小"), "Frame15",
          {choice(Sets::PipSize, 1, "Option3", u("大"), u("337×240像素")),
           choice(Sets::PipSize, 2, "Option4", u("中"), u("240×175像素")),
           choice(Sets::PipSize, 3, "Option5", u("小"), u("170×120像素"))});
    group(u("画中画初始内容"), "Frame16",
          {choice(Sets::PipContent, QStringLiteral("0"), "Option19", u("当前文件")),
           choice(Sets::PipContent, QStringLiteral("1"), "Option20", u("时钟"))});
    v->addStretch(1);
    return page;
}

QWidget *Form3::buildToolsPage()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    const struct {
        const char *name, *text;
    } tools[] = {
        {"Swfpeel", "Swfpeel：从 Flash 放映文件 (EXE) 中取出原来的 SWF 动画。"},
        {"Swfwrap", "Swfwrap：把 SWF 动画制作成可以独立运行的放映文件，也能把放映文件还原为动画。"},
        {"Swfpick", "Swfpick：提取 SWF 动画中的声音和图像，并能解压缩 SWF 文件。"},
    };
    int row = 0;
    for (const auto &t : tools) {
        const QString name = QLatin1String(t.name);
        auto *b = button(t.name, name, name);
        b->setObjectName(QStringLiteral("cmdTool") + name);
        b->setMinimumSize(72, 40);
        // The tool is started and the dialog then finishes as if Done was pressed; a failed start
        // is reported by the host.
        connect(b, &QPushButton::clicked, this, [this, name] {
            host_.startTool(name);
            finish();
        });
        g->addWidget(b, row, 0);
        auto *l = label(u(t.text));
        l->setWordWrap(true);
        g->addWidget(l, row++, 1);
    }
    auto *saver = button("cmdScreensaver", u("屏保"), u("Flash 屏幕保护"));
    saver->setMinimumSize(72, 40);
    connect(saver, &QPushButton::clicked, this, [this] {
        host_.openScreensaverSettings();
        finish();
    });
    g->addWidget(saver, row, 0);
    auto *l = label(u("打开桌面的屏幕保护程序设置，在其中选择 Orvane 的 Flash 屏幕保护程序。"));
    l->setWordWrap(true);
    g->addWidget(l, row++, 1);
    g->setRowStretch(row, 1);
    g->setColumnStretch(1, 1);
    return page;
}

QWidget *Form3::buildLinksPage()
{
    auto *page = new QWidget;
    bullet_ = new QLabel(QStringLiteral("●"), page);
    bullet_->setObjectName(QStringLiteral("imgBullet"));
    const QList<WebLink> links = flashLinks();
    int y = 8;
    int i = 0;
    for (const WebLink &link : links) {
        // The address and caption are HTML-escaped so they show literally. linkActivated hands the
        // href to openAddress.
        auto *l = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(link.address.toHtmlEscaped(), link.caption.toHtmlEscaped()), page);
        l->setObjectName(QStringLiteral("lblLink%1").arg(i++));
        l->setAccessibleName(link.caption);
        l->setToolTip(link.address);
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        l->setGeometry(28, y, 360, 20);
        connect(l, &QLabel::linkActivated, this, [this](const QString &a) { openAddress(a); });
        // The filter moves the bullet beside whichever link the mouse enters.
        l->installEventFilter(this);
        y += 22;
    }
    // The bullet starts beside the first link row.
    bullet_->setGeometry(10, 8, 16, 20);
    auto *note = new QLabel(u("注：这些链接不能保证长期有效"), page);
    note->setObjectName(QStringLiteral("lblLinkNote"));
    note->setGeometry(28, y + 8, 360, 20);
    return page;
}

QWidget *Form3::buildListPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *styles = new QGroupBox(u("高亮显示样式"));
    styles->setObjectName(QStringLiteral("Frame17"));
    auto *sg = new QGridLayout(styles);
    const QString names[] = {u("单色"), u("下划线"), u("线框包围"), u("垂直方向渐变"), u("水平方向渐变"), u("图片叠加")};
    for (int i = 0; i < 6; ++i) {
        // The QByteArray keeps the name's bytes alive until choice has copied them into the object
        // name.
        const QByteArray n = QStringLiteral("Option21(%1)").arg(i).toLatin1();
        // Style values are 0 to 5; updateDependents treats 5 as the picture style and shows the
        // picture button only then.
        sg->addWidget(choice(Sets::HighlightStyle, i, n.constData(), names[i]), i / 3, i % 3);
    }
    v->addWidget(styles);

    auto *colours = new QGridLayout;
    const struct {
        ColourBox box;
        const char *name, *caption;
    } boxes[] = {
        {ColourBox::Selected, "picColour0", "选中项目"},       {ColourBox::Gradient1, "picColour1", "渐变色 1"},
        {ColourBox::Gradient2, "picColour2", "渐变色 2"},      {ColourBox::Border, "picColour3", "边框颜色"},
        {ColourBox::SelectedText, "picColour4", "被选中项目的文字"},
    };
    int col = 0;
    for (const auto &b : boxes) {
        auto *btn = button(b.name, QString(), u(b.caption));
        btn->setAccessibleName(u(b.caption));
        btn->setFixedSize(40, 22);
        auto *cap = label(u(b.caption));
        // Both maps are keyed by the ColourBox value, so showColours and updateDependents can find
        // a button and its caption.
        colourBoxes_.insert(int(b.box), btn);
        colourLabels_.insert(int(b.box), cap);
        const ColourBox box = b.box;
        connect(btn, &QPushButton::clicked, this, [this, box] { colourBoxClicked(box); });
        colours->addWidget(btn, 0, col);
        colours->addWidget(cap, 1, col++);
    }
    v->addLayout(colours);
    auto *pic = new QHBoxLayout;
    pictureButton_ = button("cmdPicture", u("选择图像文件"));
    connect(pictureButton_, &QPushButton::clicked, this, &Form3::chooseHighlightPicture);
    picturePreview_ = label(QString(), "picPreview");
    picturePreview_->setFixedSize(120, 24);
    picturePreview_->setFrameShape(QFrame::Box);
    pic->addWidget(pictureButton_);
    pic->addWidget(picturePreview_);
    pic->addStretch(1);
    v->addLayout(pic);
    addSync(Sets::HighlightPicture, [this] { showHighlightPreview(); });

    v->addWidget(tick(Sets::DefaultTextColour, "Check30", u("默认颜色")));
    v->addWidget(tick(Sets::ListFullPathTip, "Check29", u("允许列表提示文件的完整路径")));
    v->addWidget(tick(Sets::AllowAlignment, "Check31", u("允许设置列表的对齐方式")));
    auto spinner = [&](int record, const char *name, int lo, int hi, const QString &caption) {
        auto *h = new QHBoxLayout;
        h->addWidget(label(caption));
        auto *s = new QSpinBox;
        s->setObjectName(QLatin1String(name));
        s->setAccessibleName(caption);
        s->setRange(lo, hi);
        controls_.insert(record, s);
        // The option is text. A non-number shows the minimum, and an out-of-range number is
        // clamped: "40" on a 12..32 box shows 32.
        addSync(record, [this, s, record, lo, hi] {
            bool ok = false;
            const int n = options_.text(record).toInt(&ok);
            s->setValue(ok ? std::clamp(n, lo, hi) : lo);
        });
        connect(s, &QSpinBox::valueChanged, this, [this, record](int n) {
            if (!syncing_)
                options_.set(record, QString::number(n));
        });
        h->addWidget(s);
        h->addStretch(1);
        v->addLayout(h);
    };
    spinner(Sets::HScrollHeight, "Text7", 12, 32, u("水平滚动条高度"));
    spinner(Sets::ScrollBarWidth, "txtScrollBarWidth", 9, 32, u("垂直滚动条宽度"));
    v->addStretch(1);
    return page;
}

// Behaviour -------------------------------------------------------------

void Form3::updateDependents()
{
    // Automatic background disables the three sliders and hides the sample.
    const bool autoBack = options_.ticked(Sets::BackAuto);
    for (QSlider *s : backSliders_)
        s->setEnabled(!autoBack);
    if (backSample_) {
        backSample_->setVisible(!autoBack);
        QPalette p = backSample_->palette();
        p.setColor(QPalette::Window, QColor(options_.integer(Sets::BackRed), options_.integer(Sets::BackGreen),
                                            options_.integer(Sets::BackBlue)));
        backSample_->setPalette(p);
    }
    for (QWidget *w : resumeChoices_)
        w->setEnabled(options_.ticked(Sets::Resume));
    for (QLineEdit *e : historyBoxes_)
        e->setEnabled(!options_.ticked(Sets::NoHistory));
    const int rule = options_.integer(Sets::SizingRule);
    for (QLineEdit *e : ratioBoxes_)
        e->setEnabled(rule == 2);
    for (QLineEdit *e : sizeBoxes_)
        e->setEnabled(rule == 3);
    for (QWidget *w : logoParts_)
        w->setVisible(options_.ticked(Sets::CustomLogo));
    const QVariant style = options_.value(Sets::HighlightStyle);
    // A missing style is passed as -1, leaving it to boxesFor which colour boxes to show.
    const QList<ColourBox> shown = SettingsRules::boxesFor(style.isNull() ? -1 : style.toInt());
    for (auto it = colourBoxes_.cbegin(); it != colourBoxes_.cend(); ++it) {
        const bool on = shown.contains(ColourBox(it.key()));
        it.value()->setVisible(on);
        colourLabels_.value(it.key())->setVisible(on);
    }
    if (pictureButton_) {
        // The picture button and preview appear only for style 5.
        const bool picture = !style.isNull() && style.toInt() == 5;
        pictureButton_->setVisible(picture);
        picturePreview_->setVisible(picture);
    }
}

void Form3::showColours()
{
    const ListColours c = host_.listColours();
    for (auto it = colourBoxes_.cbegin(); it != colourBoxes_.cend(); ++it) {
        ListColours copy = c;
        const QColor q = qcolour(SettingsRules::colour(copy, ColourBox(it.key())));
        // Each box shows its colour as a background with a black border.
        it.value()->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;").arg(q.name()));
    }
}

void Form3::colourBoxClicked(ColourBox box)
{
    // With "默认颜色" the selected text follows the list's own text colour.
    if (box == ColourBox::SelectedText && options_.ticked(Sets::DefaultTextColour))
        return;
    ListColours c = host_.listColours();
    // A cancelled picker returns nullopt and leaves every colour unchanged.
    const std::optional<QColor> picked = pickColour(qcolour(SettingsRules::colour(c, box)));
    if (!picked)
        return;
    // The rules update the copy, the host applies it, and the boxes are repainted from the host's
    // colours.
    rules_.setColour(c, box, winColour(*picked));
    host_.setListColours(c);
    showColours();
}

void Form3::chooseLogo()
{
    const QString path = pickFile(u("选择启动LOGO"), u("Bmp/Jpg文件 (*.bmp *.jpg);;BMP位图文件 (*.bmp);;Jpg文件 (*.jpg);;所有文件 (*.*)"));
    if (path.isEmpty())
        return;
    // The picture is checked before it is stored, and the path is saved with native separators.
    if (readPicture(path).isNull()) {
        host_.message(u("无法读取所选的图片文件：\n") + path + u("\n请选择一个有效的 BMP 或 JPG 图片。"), u("错误"),
                      CommandHost::Icon::Error);
        return;
    }
    options_.set(Sets::CustomLogoPath, QDir::toNativeSeparators(path));
}

void Form3::chooseHighlightPicture()
{
    const QString path = pickFile(u("选择图像文件"), u("图像文件 (*.Bmp *.Jpg *.Gif *.bmp *.jpg *.gif)"));
    if (path.isEmpty())
        return;
    if (readPicture(path).isNull()) {
        host_.message(u("无法读取所选的图片文件：\n") + path + u("\n请选择一个有效的 BMP、JPG 或 GIF 图片。"), u("错误"),
                      CommandHost::Icon::Error);
        return;
    }
    options_.set(Sets::HighlightPicture, QDir::toNativeSeparators(path));
}

void Form3::showHighlightPreview()
{
    if (!picturePreview_)
        return;
    const QString path = options_.text(Sets::HighlightPicture);
    // An empty or missing path clears the preview without trying to read a file.
    const QPixmap pm = path.isEmpty() || !QFile::exists(path) ? QPixmap() : readPicture(path);
    picturePreview_->setPixmap(pm.isNull() ? QPixmap() : pm.scaled(picturePreview_->size(), Qt::IgnoreAspectRatio));
}

void Form3::applyMovieAlpha()
{
    const QString movie = host_.currentMovie();
    if (movie.isEmpty())
        return;
    // Paths containing "://" are treated as addresses and are not checked on disk.
    if (!movie.contains(QLatin1String("://")) && !host_.fileExists(movie)) {
        host_.message(SettingsText::movieAlphaError(movie), u("消息"));
        return;
    }
    // The movie opacity percentage is sent to host property 6 as text.
    host_.setProperty(6, QString::number(options_.integer(Sets::FlashOpacity)));
}

void Form3::openDialog(int page)
{
    // A negative page means "open as it was". Always-on-top is turned off, and the main-opacity
    // row is hidden while the filter display is on; otherwise the given page is selected.
    if (page < 0) {
        if (host_.alwaysOnTop())
            host_.setAlwaysOnTop(false);
        setMainOpacityRowVisible(!host_.filterDisplay());
    } else {
        selectPage(page);
    }
    // Same clamp and scale as the opacity listener: 100..255 mapped to 0..1.
    setWindowOpacity(std::clamp(options_.integer(Sets::SettingsOpacity), 100, 255) / 255.0);
    styleButton_->setText(rules_.styleButtonCaption());
    showColours();
    show();
    raise();
    activateWindow();
    // Runs after the dialog is shown, so any error message about the movie appears in front of it.
    applyMovieAlpha();
    host_.hideMultiPurposeDialog();
}

void Form3::selectPage(int page)
{
    // An unknown page has row -1 and changes nothing.
    const int row = SettingsPages::rowOf(page);
    if (row < 0)
        return;
    pageList_->setCurrentRow(row);
    // Setting the row already moves the stack through currentRowChanged; setting the index as well
    // keeps the two in step even if the row did not change.
    pages_->setCurrentIndex(page);
}

int Form3::currentPage() const
{
    return pages_->currentIndex();
}

void Form3::finish()
{
    // The skin is reloaded only when closing the rules reports true.
    if (rules_.close())
        host_.loadSkin(host_.currentSkin());
    hide();
}

void Form3::setLockProgressVisible(bool on)
{
    for (QWidget *w : lockRow_)
        w->setVisible(on);
}

void Form3::setMainOpacityRowVisible(bool on)
{
    for (QWidget *w : mainOpacityRow_)
        w->setVisible(on);
}

void Form3::closeEvent(QCloseEvent *e)
{
    // The close box is "完成": the dialog is hidden, never destroyed.
    e->ignore();
    finish();
}

void Form3::mousePressEvent(QMouseEvent *e)
{
    // The press position is kept in global coordinates so a drag on the dialog's background can
    // move it.
    dragFrom_ = e->globalPosition().toPoint();
    QDialog::mousePressEvent(e);
}

void Form3::mouseMoveEvent(QMouseEvent *e)
{
    if (e->buttons() & Qt::LeftButton) {
        const QPoint now = e->globalPosition().toPoint();
        // The window moves by the distance since the last event: a press at (100,100) and a move
        // to (110,105) shift it by (10,5).
        move(pos() + now - dragFrom_);
        dragFrom_ = now;
    }
    QDialog::mouseMoveEvent(e);
}

bool Form3::eventFilter(QObject *o, QEvent *e)
{
    // Only the link labels have this filter installed, so entering one aligns the bullet with that
    // label.
    if (e->type() == QEvent::Enter && bullet_)
        if (auto *w = qobject_cast<QWidget *>(o))
            bullet_->move(bullet_->x(), w->y() + 1); // its top plus 20 twips
    // The event is always passed on, so the labels still handle their own hover and clicks.
    return QDialog::eventFilter(o, e);
}

} // namespace orv
