/*
 * Builds the about window as one stack with two faces: help tabs (topics with a key list, tips,
 * questions and live system figures) and about tabs of fixed text. System figures come from a
 * SystemInfo object, and are shown in value labels registered by object name so that field() can
 * read them back. A 50 ms timer refreshes the time, date and memory figures while the window is
 * visible; the disk figures change only when a drive is chosen. openFace picks the face and brings
 * the window forward.
 */
#include "commands/form7.h"

#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace orv {

namespace {
QString u(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

Form7::Form7(CommandHost &host, const ProgramFolder &folder, std::unique_ptr<SystemInfo> info, QWidget *parent)
    : QDialog(parent), host_(host), folder_(folder), info_(info ? std::move(info) : std::make_unique<ProcSystemInfo>())
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(u("关于 Orvane（Orvane）"));
    // Kept as a replaceable member, so the readme button's way of opening a file can be swapped.
    openAddress = [](const QString &a) { return QDesktopServices::openUrl(QUrl::fromUserInput(a)); };
    faces_ = new QStackedWidget;
    helpTabs_ = new QTabWidget;
    helpTabs_->setObjectName(QStringLiteral("TabStrip1"));
    helpTabs_->addTab(buildHelpPage(), u("使用帮助"));
    helpTabs_->addTab(buildListPage(HelpContent::tips(), u("     关于Orvane的小技巧"), "List2", "Text2"), u("使用技巧"));
    helpTabs_->addTab(buildListPage(HelpContent::questions(), u("        常见的问题和解答"), "List3", "Text3"), u("问题解答"));
    helpTabs_->addTab(buildSystemPage(), u("系统信息"));
    faces_->addWidget(helpTabs_);
    faces_->addWidget(buildAboutFace());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(faces_);
    resize(640, 460);
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Nobody reads the figures of a hidden window.
        if (isVisible())
            refreshLive();
    });
    timer_.start();
    // One refresh runs at once so the figures are filled in before the first tick.
    refreshLive();
}

Form7::~Form7() = default;

QWidget *Form7::buildHelpPage()
{
    auto *page = new QWidget;
    auto *h = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(u("主题")));
    topics_ = new QListWidget;
    topics_->setObjectName(QStringLiteral("List1"));
    topics_->setAccessibleName(u("主题"));
    for (const HelpEntry &e : HelpContent::topics())
        topics_->addItem(e.title);
    topics_->setFixedWidth(200);
    left->addWidget(topics_, 1);
    h->addLayout(left);
    auto *right = new QStackedWidget;
    answer_ = new QTextEdit;
    answer_->setObjectName(QStringLiteral("Text1"));
    answer_->setAccessibleName(u("帮助内容"));
    answer_->setReadOnly(true);
    answer_->setPlainText(HelpContent::kTopicPrompt);
    keys_ = new QPlainTextEdit;
    keys_->setObjectName(QStringLiteral("txtKeys"));
    keys_->setAccessibleName(HelpContent::kKeyListTopic);
    keys_->setReadOnly(true);
    keys_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    keys_->setPlainText(HelpContent::keyList());
    right->addWidget(answer_);
    right->addWidget(keys_);
    h->addWidget(right, 1);
    connect(topics_, &QListWidget::currentRowChanged, this, [this, right](int row) {
        chooseTopic(row);
        // The key list topic swaps the right side to the fixed-width key text, and any other row
        // shows the answer box; lookup uses value(), so an out-of-range row yields an empty title
        // and the answer box.
        right->setCurrentWidget(HelpContent::topics().value(row).title == HelpContent::kKeyListTopic ? static_cast<QWidget *>(keys_)
                                                                                                      : answer_);
    });
    return page;
}

void Form7::chooseTopic(int row)
{
    const QList<HelpEntry> t = HelpContent::topics();
    // Rows outside the topic list, such as -1 when nothing is selected, do nothing.
    if (row < 0 || row >= t.size())
        return;
    // Selecting the row emits currentRowChanged, which calls back here; by then the row already
    // matches, so the call does not repeat.
    if (topics_->currentRow() != row)
        topics_->setCurrentRow(row);
    // The key list topic leaves the answer box as it was, because keys_ shows that text.
    if (t[row].title != HelpContent::kKeyListTopic)
        answer_->setPlainText(t[row].title + QStringLiteral("\n\n") + t[row].text);
}

QString Form7::answerText() const
{
    return answer_->toPlainText();
}

QString Form7::keyListText() const
{
    return keys_->toPlainText();
}

QWidget *Form7::buildListPage(const QList<HelpEntry> &entries, const QString &heading, const char *list, const char *text)
{
    auto *page = new QWidget;
    auto *h = new QHBoxLayout(page);
    auto *l = new QListWidget;
    l->setObjectName(QLatin1String(list));
    l->setFixedWidth(220);
    for (const HelpEntry &e : entries)
        l->addItem(e.title);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(heading));
    auto *t = new QTextEdit;
    t->setObjectName(QLatin1String(text));
    t->setReadOnly(true);
    right->addWidget(t, 1);
    h->addWidget(l);
    h->addLayout(right, 1);
    // entries is captured by copy and t is the context object, so the connection ends together
    // with the text box.
    connect(l, &QListWidget::currentRowChanged, t, [t, entries](int row) {
        if (row >= 0 && row < entries.size())
            t->setPlainText(entries[row].title + QStringLiteral("\n\n") + entries[row].text);
    });
    return page;
}

QLabel *Form7::value(const char *name)
{
    auto *l = new QLabel;
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Registered under its object name so that field, chooseDrive and refreshLive can find it.
    values_.insert(QLatin1String(name), l);
    return l;
}

QString Form7::field(const char *name) const
{
    QLabel *l = values_.value(QLatin1String(name));
    // Unknown names read as an empty string.
    return l ? l->text() : QString();
}

QWidget *Form7::buildSystemPage()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    const struct {
        const char *caption, *name;
    } rows[] = {
        {"计算机名称 : ", "lblComputer"},  {"系统时间 : ", "lblTime"},          {"系统日期 : ", "lblDate"},
        {"操作系统版本 : ", "lblOS"},      {"显示器颜色数 : ", "lblColours"},   {"内存已使用 :", "lblMemLoad"},
        {"物理内存 :", "lblPhys"},         {"可用物理内存 : ", "lblPhysAvail"}, {"页文件大小 : ", "lblPage"},
        {"可用页文件大小 :", "lblPageAvail"}, {"虚拟内存: ", "lblVirt"},       {"可用的虚拟内存: ", "lblVirtAvail"},
    };
    int r = 0;
    for (const auto &row : rows) {
        g->addWidget(new QLabel(u(row.caption)), r, 0);
        g->addWidget(value(row.name), r++, 1);
    }
    g->addWidget(new QLabel(u("磁盘空间:")), r, 0);
    drives_ = new QComboBox;
    drives_->setObjectName(QStringLiteral("Combo1"));
    drives_->setAccessibleName(u("磁盘空间:"));
    drives_->addItems(info_->drives());
    // Picks "/" only if the drive list holds it; otherwise the first item stays current.
    drives_->setCurrentText(QStringLiteral("/"));
    g->addWidget(drives_, r++, 1);
    g->addWidget(new QLabel(u("可用空间:")), r, 0);
    g->addWidget(value("lblDiskFree"), r++, 1);
    g->addWidget(new QLabel(u("总空间:")), r, 0);
    g->addWidget(value("lblDiskSize"), r++, 1);
    diskBar_ = new QProgressBar;
    diskBar_->setObjectName(QStringLiteral("picDiskBar"));
    diskBar_->setRange(0, 1000);
    diskBar_->setTextVisible(false);
    g->addWidget(diskBar_, r, 0);
    QLabel *share = value("lblDiskShare");
    share->setText(QStringLiteral("100.00%"));
    g->addWidget(share, r++, 1);
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 1);
    // Connected after the drive is picked, so the first figures come from the explicit chooseDrive
    // call below.
    connect(drives_, &QComboBox::currentTextChanged, this, &Form7::chooseDrive);

    // The figures that do not change while the window exists.
    values_.value(QStringLiteral("lblComputer"))->setText(info_->computerName());
    values_.value(QStringLiteral("lblOS"))->setText(SystemText::osVersion(info_->kernelType(), info_->kernelVersion()));
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QString depth = SystemText::colourDepth(s->depth());
        // An empty depth text leaves the label blank.
        if (!depth.isEmpty())
            values_.value(QStringLiteral("lblColours"))->setText(depth);
    }
    chooseDrive(drives_->currentText());
    return page;
}

void Form7::chooseDrive(const QString &drive)
{
    const std::optional<DiskFigures> d = info_->disk(drive);
    if (!d)
        return; // the last figures stay
    values_.value(QStringLiteral("lblDiskFree"))->setText(QString::number(d->freeBytes));
    values_.value(QStringLiteral("lblDiskSize"))->setText(QString::number(d->totalBytes));
    // The bar runs from 0 to 1000, so usedWidth is asked for a width on that scale.
    diskBar_->setValue(SystemText::usedWidth(*d, 1000));
    values_.value(QStringLiteral("lblDiskShare"))->setText(SystemText::usedShare(*d) + QLatin1Char('%'));
}

void Form7::refreshLive()
{
    const QDateTime now = QDateTime::currentDateTime();
    auto set = [this](const char *name, const QString &text) {
        // A label is rewritten only when its text differs, so the 50 ms refresh leaves unchanged
        // labels alone.
        if (QLabel *l = values_.value(QLatin1String(name)); l && l->text() != text)
            l->setText(text);
    };
    set("lblTime", QLocale::system().toString(now.time(), QLocale::LongFormat));
    set("lblDate", SystemText::weekdayDate(now.date()));
    // When memory figures are unavailable, the memory labels keep their last texts.
    if (const std::optional<MemoryFigures> m = info_->memory()) {
        set("lblMemLoad", QString::number(m->loadPercent) + u(" % 已用"));
        set("lblPhys", SystemText::kib(m->physTotalKiB));
        set("lblPhysAvail", SystemText::kib(m->physAvailKiB));
        set("lblPage", SystemText::kib(m->swapTotalKiB));
        set("lblPageAvail", SystemText::kib(m->swapAvailKiB));
        set("lblVirt", SystemText::kib(m->virtTotalKiB));
        set("lblVirtAvail", SystemText::kib(m->virtAvailKiB));
    }
}

QWidget *Form7::buildAboutFace()
{
    aboutTabs_ = new QTabWidget;
    aboutTabs_->setObjectName(QStringLiteral("TabStrip2"));
    auto textPage = [](const QString &text) {
        auto *t = new QTextEdit;
        t->setReadOnly(true);
        t->setPlainText(text);
        return t;
    };
    aboutTabs_->addTab(textPage(u("Orvane —— Flash 动画播放器\n\n"
                                  "程序设计：Orvane 开发组\n"
                                  "    播放器外壳、列表与设置\n"
                                  "界面设计：Orvane 开发组\n"
                                  "    皮肤、图标与启动画面\n"
                                  "图像处理：Orvane 开发组\n"
                                  "    截图、JPEG/GIF 编码与滤镜\n"
                                  "测试：所有提出意见和报告问题的朋友\n\n"
                                  "感谢 Qt 和 zlib 的作者。")),
                       u("制作人员"));
    auto *makers = new QWidget;
    auto *mv = new QVBoxLayout(makers);
    auto *ml = new QLabel(u("Orvane 是一个自由的 Flash 动画播放、浏览和分析工具集，\n"
                            "包括播放器、SWF 资源提取、SWF 与 EXE 互相转换的工具和一个小游戏。\n\n"
                            "更多说明请查看 Readme 文件。"));
    ml->setWordWrap(true);
    mv->addWidget(ml);
    auto *readme = new QPushButton(u("查看Readme文件"));
    readme->setObjectName(QStringLiteral("cmdReadme"));
    readme->setAccessibleName(readme->text());
    connect(readme, &QPushButton::clicked, this, [this] {
        // The readme is looked up in the program folder and must exist as a file before it is
        // opened; a missing file and a failed open both show the same error.
        const QString doc = folder_.path(u"\\幕后.doc");
        if (!QFileInfo(doc).isFile() || !openAddress(doc))
            host_.message(u("文件未找到！"), u("意外错误"), CommandHost::Icon::Error);
    });
    mv->addWidget(readme, 0, Qt::AlignLeft);
    mv->addStretch(1);
    aboutTabs_->addTab(makers, u("关于我们"));
    aboutTabs_->addTab(textPage(u("欢迎提出意见和建议。\n\n"
                                  "问题报告和建议请通过项目的问题跟踪页面提交，\n"
                                  "提交时请写明所用的发行版、桌面环境和出现问题的动画文件。")),
                       u("联系方式"));
    aboutTabs_->addTab(textPage(u("主题曲与影片\n\n"
                                  "程序的启动画面和示例动画都可以在\"设置\"中更换为您自己喜欢的图片和动画。")),
                       u("主题曲与影片"));
    aboutTabs_->addTab(textPage(u("写在后面\n\n"
                                  "做这个播放器，是因为想让收藏的 Flash 动画在 Linux 桌面上也能方便地播放和整理。\n"
                                  "希望它对您有用。")),
                       u("写在后面"));
    // The about face is the tab widget itself.
    return aboutTabs_;
}

void Form7::openFace(Face face)
{
    // Hiding, showing again and then raising and activating brings an already open window to the
    // front with the new face.
    if (isVisible())
        hide();
    face_ = face;
    // Stack index 0 is the help tabs and 1 is the about tabs, matching the order in which they
    // were added.
    faces_->setCurrentIndex(face == Face::Help ? 0 : 1);
    show();
    raise();
    activateWindow();
}

} // namespace orv
