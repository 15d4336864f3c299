/*
 * A dialog that loads a typed web address into two page browsers, a hidden one that reads the page
 * and a visible preview. It collects the page's addresses into two lists, all of them and the SWF
 * subset, and lets the user build a playlist in List1 from them. open seeds List1 from the main
 * playlist and reloads the last address from record 1 of the web file, which go rewrites on each
 * visit. web1_'s loaded callback triggers collect, which fills the lists once the document
 * arrives. Confirming hands the non-empty List1 entries to handBack, and each close blanks both
 * browsers and calls closed.
 */
#include "library/frmlinks.h"

#include "library/weblinks.h"
#include "player/core/recordfile.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

namespace orv {

namespace {
// Gives the button an object name so it can be found by name, and sets a tooltip only when one is
// passed.
QPushButton *button(const char *name, const QString &text, const QString &tip = {})
{
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}
} // namespace

FrmLinks::FrmLinks(const QString &webFile, std::function<PageBrowser *(QWidget *)> browsers, QWidget *parent)
    : QDialog(parent), webFile_(webFile)
{
    setObjectName(QStringLiteral("frmLinks"));
    setWindowTitle(QStringLiteral("添加网络文件"));
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *back = button("Command10", QStringLiteral("◀"), QStringLiteral("后退"));
    auto *forward = button("Command11", QStringLiteral("▶"), QStringLiteral("前进"));
    auto *stop = button("Command12", QStringLiteral("■"), QStringLiteral("停止"));
    auto *refresh = button("Command2", QStringLiteral("↻"), QStringLiteral("刷新"));
    top->addWidget(back);
    top->addWidget(forward);
    top->addWidget(stop);
    top->addWidget(refresh);
    top->addWidget(new QLabel(QStringLiteral("地址")));
    text1_ = new QComboBox;
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setToolTip(QStringLiteral("地址"));
    text1_->setEditable(true);
    text1_->addItems(WebLinks::presets());
    text1_->setCurrentIndex(-1);
    top->addWidget(text1_, 1);
    auto *goButton = button("Command22", QStringLiteral("转到"), QStringLiteral("转到"));
    top->addWidget(goButton);
    previewToggle_ = button("Command14", QStringLiteral("预览>>"));
    top->addWidget(previewToggle_);
    v->addLayout(top);

    auto *split = new QSplitter;
    auto *left = new QWidget;
    auto *lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(new QLabel(QStringLiteral("网站资源列表:")));
    // lstLinks(0) holds every collected address and lstLinks(1) only the SWF ones, and setFilter
    // shows one of them at a time. A single click previews the address and copies it into the
    // manual URL box; a double click is decided by doubleClickLink.
    for (int i = 0; i < 2; ++i) {
        links_[i] = new QListWidget;
        links_[i]->setObjectName(QStringLiteral("lstLinks(%1)").arg(i));
        links_[i]->setToolTip(QStringLiteral("网站资源列表"));
        lv->addWidget(links_[i], 1);
        connect(links_[i], &QListWidget::itemClicked, this, [this](QListWidgetItem *it) {
            preview_->go(QUrl(it->text()));
            text2_->setText(it->text());
        });
        connect(links_[i], &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *it) { doubleClickLink(it->text()); });
    }
    // The dialog starts unfiltered, matching setFilter(false).
    links_[1]->hide();
    auto *kinds = new QHBoxLayout;
    filterOn_ = button("Command40", QStringLiteral("过滤SWF"), QStringLiteral("过滤出网页中的SWF文件"));
    filterOff_ = button("Command9", QStringLiteral("显示所有"));
    filterOff_->hide();
    auto *addSwf = button("Command1", QStringLiteral("添加*.SWF"), QStringLiteral("添加所有SWF文件"));
    auto *addJpg = button("Command3", QStringLiteral("添加 *.JPG"), QStringLiteral("添加所有JPG文件"));
    for (QPushButton *b : {filterOn_, filterOff_, addSwf, addJpg})
        kinds->addWidget(b);
    lv->addLayout(kinds);
    lv->addWidget(new QLabel(QStringLiteral("Orvane播放列表预览:")));
    list1_ = new QListWidget;
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setToolTip(QStringLiteral("预览窗口"));
    lv->addWidget(list1_, 1);
    auto *manual = new QHBoxLayout;
    manual->addWidget(new QLabel(QStringLiteral("手动输入URL地址:")));
    text2_ = new QLineEdit;
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setToolTip(QStringLiteral("手动输入URL地址"));
    manual->addWidget(text2_, 1);
    auto *add = button("Command13", QStringLiteral("添加"));
    manual->addWidget(add);
    lv->addLayout(manual);
    auto *edit = new QHBoxLayout;
    auto *del = button("Command7", QStringLiteral("删除"));
    auto *clear = button("Command6", QStringLiteral("清空"));
    auto *restoreButton = button("Command5", QStringLiteral("复原"), QStringLiteral("恢复列表内容"));
    auto *help = button("Command4", QStringLiteral("帮助"));
    for (QPushButton *b : {del, clear, restoreButton, help})
        edit->addWidget(b);
    lv->addLayout(edit);
    split->addWidget(left);
    // The factory is called once for each browser, and each result is held in its own unique_ptr;
    // both browsers get the dialog as their parent widget.
    web1_.reset(browsers(this));
    preview_.reset(browsers(this));
    web1_->widget()->setObjectName(QStringLiteral("web1"));
    web1_->widget()->hide(); // it reads the page; the preview shows it
    preview_->widget()->setObjectName(QStringLiteral("webPreview"));
    split->addWidget(preview_->widget());
    v->addWidget(split, 1);

    auto *bottom = new QHBoxLayout;
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    status_ = new QLabel(QStringLiteral("状态栏"));
    status_->setObjectName(QStringLiteral("lbl(1)"));
    bottom->addWidget(status_, 1);
    bottom->addWidget(progress_);
    auto *cancel = button("quxiao", QStringLiteral("取消"));
    auto *ok = button("Command8", QStringLiteral("确认"));
    QFont bold = ok->font();
    bold.setBold(true);
    ok->setFont(bold);
    bottom->addWidget(cancel);
    bottom->addWidget(ok);
    v->addLayout(bottom);

    connect(goButton, &QPushButton::clicked, this, [this] { go(text1_->currentText()); });
    connect(text1_->lineEdit(), &QLineEdit::returnPressed, this, [this] { go(text1_->currentText()); });
    // Picking a preset opens it in the system browser and also loads it into both dialog browsers.
    connect(text1_, &QComboBox::activated, this, [this](int i) {
        const QString a = text1_->itemText(i);
        QDesktopServices::openUrl(QUrl(a));
        go(a);
    });
    // Refresh empties both link lists and turns the filter off, then collects again from whatever
    // web1_ currently holds; the lists refill when the document callback runs.
    connect(refresh, &QPushButton::clicked, this, [this] {
        fill({});
        setFilter(false);
        collect();
    });
    connect(back, &QPushButton::clicked, this, [this] {
        if (!web1_->back())
            status_->setText(QStringLiteral("前面没有Web页！"));
    });
    connect(forward, &QPushButton::clicked, this, [this] {
        if (!web1_->forward())
            status_->setText(QStringLiteral("后面没有Web页！"));
    });
    connect(stop, &QPushButton::clicked, this, [this] {
        web1_->stop();
        preview_->stop();
        setFilter(false);
        fill({});
    });
    connect(filterOn_, &QPushButton::clicked, this, [this] { setFilter(true); });
    connect(filterOff_, &QPushButton::clicked, this, [this] { setFilter(false); });
    // Both add buttons read the unfiltered list through all(), so they work the same whether or
    // not the SWF filter is shown.
    connect(addSwf, &QPushButton::clicked, this, [this] { list1_->addItems(WebLinks::byKind(all(), "swf")); });
    connect(addJpg, &QPushButton::clicked, this, [this] { list1_->addItems(WebLinks::byKind(all(), "jpg")); });
    connect(add, &QPushButton::clicked, this, [this] {
        if (!text2_->text().isEmpty()) {
            list1_->addItem(text2_->text());
            text2_->clear();
        }
    });
    // After removal the same index stays selected, or the new last row if the last one went:
    // removing row 4 of 5 leaves 4 rows and selects row 3. Emptying the list gives min(0, -1) =
    // -1, which clears the selection. The delete button and a double click in List1 both use this.
    auto removeSelected = [this] {
        const int row = list1_->currentRow();
        if (row < 0)
            return;
        delete list1_->takeItem(row);
        list1_->setCurrentRow(std::min(row, list1_->count() - 1));
    };
    connect(del, &QPushButton::clicked, this, removeSelected);
    connect(list1_, &QListWidget::itemDoubleClicked, this, removeSelected);
    connect(list1_, &QListWidget::itemClicked, this, [this](QListWidgetItem *it) { preview_->go(QUrl(it->text())); });
    connect(clear, &QPushButton::clicked, list1_, &QListWidget::clear);
    connect(restoreButton, &QPushButton::clicked, this, &FrmLinks::restore);
    connect(help, &QPushButton::clicked, this, [this] {
        QMessageBox::information(this, QStringLiteral("使用方法 & 帮助"),
                                 QStringLiteral("你可以通过此功能获取网络Flash文件URL地址, 实现在线播放\n\n获取方法:\n"
                                                " 1.在〃地址〃栏中输入目标站点的地址（例如 https://www.newgrounds.com/portal ，也可以从网页浏览器中复制）\n"
                                                " 2.敲击 回车 或点击〃转到〃按钮即可查看站点资源\n"
                                                " 3.在〃网站资源列表〃中可完成 添加swf文件和jpg文件到Orvane主列表的操作\n"
                                                " 添加完后点击〃确认〃\n（由于网络条件等原因，直接播放网上的影片可能会不流畅或发生错误，你可以重试几次。）"));
    });
    connect(previewToggle_, &QPushButton::clicked, this, [this] {
        // The width must be exactly 1024 pixels (15360 / 15) to count as wide. At 1024 the dialog
        // shrinks to 542 (8130 / 15) and hides the preview. Any other width, including one the
        // user dragged, goes back to 1024 with the preview shown, and the dialog is then
        // re-centred on its screen.
        const bool wide = width() == 15360 / 15;
        resize(wide ? 8130 / 15 : 15360 / 15, height());
        previewToggle_->setText(wide ? QStringLiteral("预览>>") : QStringLiteral("预览<<"));
        preview_->widget()->setVisible(!wide);
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ok, &QPushButton::clicked, this, &FrmLinks::confirm);

    // The argument of loaded is ignored, so a collection runs after every load that web1_ reports.
    web1_->loaded = [this](bool) { collect(); };
    // Only the preview drives the title and the progress bar, while status text comes from both
    // browsers.
    preview_->titleChanged = [this](const QString &t) { setWindowTitle(QStringLiteral("获取URL - ") + t); };
    for (PageBrowser *b : {web1_.get(), preview_.get()})
        b->statusText = [this](const QString &t) { status_->setText(t); };
    preview_->progress = [this](int p) {
        progress_->setRange(0, 100);
        progress_->setValue(p);
    };
    // The dialog starts at the wide 1024 width with the preview visible, so the toggle offers
    // "预览<<".
    resize(15360 / 15, 600);
    previewToggle_->setText(QStringLiteral("预览<<"));
}

FrmLinks::~FrmLinks() = default;

void FrmLinks::open(const QStringList &mainPlaylist)
{
    // mainList_ is kept so that restore can later reset List1 to it.
    mainList_ = mainPlaylist;
    confirmed_ = false;
    // Record 1 of webFile_, read as plain text, holds the last address. An empty record loads no
    // page but still shows the dialog, and restore always leaves List1 equal to the main playlist.
    const QString last = records::read(webFile_, 1, RecordEncoding::PlainText).text();
    text1_->setEditText(last);
    if (!last.isEmpty())
        go(last);
    restore();
    show();
    raise();
}

void FrmLinks::go(const QString &typed)
{
    // Blank input is ignored. Otherwise QUrl::fromUserInput turns a bare host such as example.com
    // into a full URL. Old links are cleared and the filter turned off before both browsers load
    // that URL, and the trimmed text is saved, not the URL.
    const QString address = typed.trimmed();
    if (address.isEmpty())
        return;
    QUrl url = QUrl::fromUserInput(address);
    fill({});
    setFilter(false);
    web1_->go(url);
    preview_->go(url);
    status_->setText(QStringLiteral("正在打开 ") + address + QStringLiteral(" ..."));
    records::write(webFile_, 1, RecordValue::text(address), RecordEncoding::PlainText);
}

void FrmLinks::collect()
{
    // The page address is taken now and passed with the markup to WebLinks::collect. The result is
    // paired with the page at request time, not whatever web1_ shows when the asynchronous
    // callback runs.
    const QUrl page = web1_->url();
    web1_->document([this, page](const QString &html) { fill(WebLinks::collect(html, page)); });
}

void FrmLinks::fill(const QStringList &found)
{
    // Both lists are rebuilt from the same input, so lstLinks(1) always holds the SWF subset of
    // lstLinks(0). An empty result leaves the status text unchanged.
    links_[0]->clear();
    links_[0]->addItems(found);
    links_[1]->clear();
    links_[1]->addItems(WebLinks::swfOnly(found));
    if (!found.isEmpty())
        status_->setText(QStringLiteral("找到 %1 个地址").arg(found.size()));
}

void FrmLinks::setFilter(bool on)
{
    // Exactly one of the two link lists, and one of the two filter buttons, is visible at a time.
    links_[0]->setVisible(!on);
    links_[1]->setVisible(on);
    filterOn_->setVisible(!on);
    filterOff_->setVisible(on);
}

void FrmLinks::doubleClickLink(const QString &address)
{
    // WebLinks chooses the action from the address: AddToList appends it to List1, while Go puts
    // it into the address box and loads it as a new page.
    switch (WebLinks::onDoubleClick(address)) {
    case WebLinks::Open::AddToList: list1_->addItem(address); break;
    case WebLinks::Open::Go:
        text1_->setEditText(address);
        go(address);
        break;
    case WebLinks::Open::Nothing: break;
    }
}

// Reads every address of lstLinks(0) in display order, whether that list is visible or not.
QStringList FrmLinks::all() const
{
    QStringList out;
    for (int i = 0; i < links_[0]->count(); ++i)
        out << links_[0]->item(i)->text();
    return out;
}

QStringList FrmLinks::filtered() const
{
    QStringList out;
    for (int i = 0; i < links_[1]->count(); ++i)
        out << links_[1]->item(i)->text();
    return out;
}

// The entries exactly as shown in List1, including empty ones; confirm drops those.
QStringList FrmLinks::playlist() const
{
    QStringList out;
    for (int i = 0; i < list1_->count(); ++i)
        out << list1_->item(i)->text();
    return out;
}

// Discards every edit made to List1 since open.
void FrmLinks::restore()
{
    list1_->clear();
    list1_->addItems(mainList_);
}

void FrmLinks::blankBrowsers()
{
    // Both browsers are sent to about:blank so neither keeps the old page loaded while the dialog
    // is closed.
    web1_->go(QUrl(QStringLiteral("about:blank")));
    preview_->go(QUrl(QStringLiteral("about:blank")));
}

void FrmLinks::confirm()
{
    // Empty entries are dropped and the order is kept; handBack is optional, and the dialog closes
    // either way.
    QStringList entries;
    for (const QString &e : playlist())
        if (!e.isEmpty())
            entries << e;
    confirmed_ = true;
    if (handBack)
        handBack(entries);
    close();
}

void FrmLinks::closeEvent(QCloseEvent *e)
{
    // Blanking runs before the base handler, and closed is called last, whether the dialog was
    // closed by cancel, by confirm or by the window frame.
    blankBrowsers();
    QDialog::closeEvent(e);
    if (closed)
        closed();
}

} // namespace orv
