/*
 * A search window that walks a folder tree through walk_, lists the files it finds and previews
 * the chosen one in a Flash player laid over the list. A 100 ms timer drives poll, which drains
 * the walk's progress into results_ and the list and calls finish when the walk is done.
 * searching_ tells startOrStop and Esc whether a search is running. Cache mode is marked only by
 * the hidden browse button; it changes the title, locks the path and picks the export list name.
 * place lays out every control by hand after each resize or corner choice.
 */
#include "library/drvscan.h"

#include "flash/flashplayer.h"
#include "library/libraryhost.h"
#include "library/menubarkeys.h"
#include "library/scanrules.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace orv {

namespace {
constexpr int kStatusHeight = 20;
}

DrvScan::DrvScan(LibraryHost &host, const QString &listsFolder, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowStaysOnTopHint), host_(host), lists_(listsFolder)
{
    setObjectName(QStringLiteral("DrvScan"));
    setWindowTitle(ScanText::kCaption);
    auto *client = new QWidget;
    setCentralWidget(client);

    text1_ = new QLineEdit(QDir::homePath() + QLatin1Char('/'), client);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setAccessibleName(QStringLiteral("搜索位置"));
    text1_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(text1_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu m(this);
        m.addAction(ScanText::kStartPopup, this, &DrvScan::startOrStop);
        m.exec(text1_->mapToGlobal(at));
    });
    command1_ = new QPushButton(ScanText::kBrowse, client);
    command1_->setObjectName(QStringLiteral("Command1"));
    connect(command1_, &QPushButton::clicked, this, [this] {
        const QString f = host_.chooseFolder(this, ScanText::kChooseFolder);
        if (!f.isEmpty())
            text1_->setText(f);
    });

    list1_ = new QListWidget(client);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setAccessibleName(QStringLiteral("搜索结果"));
    list1_->setUniformItemSizes(true);
    list1_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list1_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu m(this);
        m.addAction(ScanText::kSaveAs, this, &DrvScan::saveAs);
        m.exec(list1_->viewport()->mapToGlobal(at));
    });
    // This lambda serves both clicks and current-item changes. Comparing with previewed_ stops one
    // selection from loading the same movie twice.
    auto preview = [this](QListWidgetItem *it) {
        if (!it || it->text() == previewed_)
            return;
        previewed_ = it->text();
        flash1_->setMovie(previewed_);
        flash1_->setBGColor(QString());
    };
    connect(list1_, &QListWidget::itemClicked, this, preview);
    connect(list1_, &QListWidget::currentItemChanged, this, preview);
    // A double click hands the file to the host to play.
    connect(list1_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *it) { host_.playAppended(this, it->text()); });

    picture1_ = new QLabel(client);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setAccessibleName(QStringLiteral("状态"));
    picture1_->setFrameShape(QFrame::StyledPanel);
    // The count found so far, at the right end of the status line.
    label1_ = new QLabel(client);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    flash1_ = new FlashPlayer(client);
    flash1_->setObjectName(QStringLiteral("Flash1"));
    flash1_->setAccessibleName(QStringLiteral("预览"));
    flash1_->resize(161, 113);

    // The menu item's text switches between start and stop, but startOrStop decides by searching_,
    // not by the text.
    startAction_ = menuBar()->addAction(ScanText::kStartMenu, this, &DrvScan::startOrStop);
    QMenu *view = menuBar()->addMenu(QStringLiteral("预览窗口(&V)"));
    showPreview_ = view->addAction(QStringLiteral("显示预览"), QKeySequence(Qt::CTRL | Qt::Key_V), this,
                                   [this](bool on) { flash1_->setVisible(on); });
    showPreview_->setCheckable(true);
    showPreview_->setChecked(true);
    view->addSeparator();
    // Corners reach setCorner as 1..4, in this order.
    const char *corners[] = {"右上", "右下", "左上", "左下"};
    for (int c = 1; c <= 4; ++c)
        view->addAction(QString::fromUtf8(corners[c - 1]), this, [this, c] { setCorner(c); });
    view->addSeparator();
    view->addAction(QStringLiteral("全部显示"), this, [this] { flash1_->setScaleMode(0); });
    view->addAction(QStringLiteral("拉伸"), this, [this] { flash1_->setScaleMode(2); });
    menuBar()->addAction(QStringLiteral("导出列表(&O)"), this, &DrvScan::exportList);
    triggerCommandMnemonics(menuBar());

    // The window sees Esc before any control.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Window context makes Esc work whatever child has focus; it does nothing unless a search is
    // running.
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, [this] {
        if (searching_)
            stopSearch();
    });

    pollTimer_.setInterval(100);
    connect(&pollTimer_, &QTimer::timeout, this, &DrvScan::poll);

    // The starting size is 455 x 234, centred on the screen before the first layout.
    resize(6825 / 15, 3510 / 15);
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    place();
}

DrvScan::~DrvScan()
{
    // The walk is stopped before the window's members are destroyed.
    walk_.stop();
}

void DrvScan::setCacheMode(const QString &cacheFolder)
{
    setWindowTitle(ScanText::kCacheCaption);
    text1_->setText(cacheFolder);
    text1_->setReadOnly(true);
    command1_->hide();
    place();
}

bool DrvScan::cacheMode() const
{
    // Cache mode is read back from the hidden browse button, the one state setCacheMode leaves
    // behind.
    return command1_->isHidden();
}

void DrvScan::printStatus(const QString &text)
{
    picture1_->setText(text);
}

void DrvScan::startOrStop()
{
    // ScanRules normalises the path even when this call only stops the search.
    text1_->setText(ScanRules::startFolder(text1_->text()));
    if (searching_) {
        stopSearch();
        return;
    }
    searching_ = true;
    startAction_->setText(ScanText::kStopMenu);
    // The results and the list are emptied before the walk starts, so poll only appends this
    // search's files.
    results_.clear();
    list1_->clear();
    label1_->setText(ScanText::found(0));
    walk_.start(text1_->text());
    pollTimer_.start();
}

void DrvScan::stopSearch()
{
    if (!searching_)
        return;
    // After the walk stops, poll collects what was already found and finishes once the walk
    // reports it is not running; otherwise the timer keeps polling.
    walk_.stop();
    poll();
}

void DrvScan::poll()
{
    FolderWalk::Progress p = walk_.take();
    if (!p.found.isEmpty()) {
        results_ += p.found;
        // Updates are paused while the batch is added, so the list repaints once.
        list1_->setUpdatesEnabled(false);
        list1_->addItems(p.found);
        list1_->scrollToBottom();
        list1_->setUpdatesEnabled(true);
    }
    if (!p.folder.isEmpty())
        printStatus(ScanText::kSearching + p.folder);
    label1_->setText(ScanText::found(results_.size()));
    // Either the walk's finished flag or its no longer running ends the search, so a stopped walk
    // also finishes.
    if (p.finished || !walk_.running())
        finish();
}

void DrvScan::finish()
{
    pollTimer_.stop();
    searching_ = false;
    startAction_->setText(ScanText::kStartMenu);
    // When the search ends, the running count moves from label1_ into the status line.
    label1_->clear();
    printStatus(ScanText::found(results_.size()));
}

void DrvScan::exportList()
{
    // A running search is stopped first so the export works on a settled result list.
    stopSearch();
    bool wrote = false;
    // The list name depends on cache mode, and the host hears of a change only when a file was
    // written.
    const Notice n = ScanRules::exportResults(lists_, cacheMode() ? ScanText::kCacheList : ScanText::kResultList, results_, &wrote);
    host_.show(this, n);
    if (wrote)
        host_.listsChanged();
}

void DrvScan::saveAs()
{
    if (previewed_.isEmpty())
        return;
    const QString target = host_.saveFileName(this, ScanText::kSaveAsTitle, ScanText::kFilter, previewed_);
    // Saving onto the previewed file itself is refused, comparing absolute paths.
    if (target.isEmpty() || QFileInfo(target).absoluteFilePath() == QFileInfo(previewed_).absoluteFilePath())
        return;
    // The copy replaces the chosen file; a failure ends silently.
    const QString part = target + QStringLiteral(".part");
    // A leftover .part is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(part);
    if (QFile::copy(previewed_, part)) {
        // The target is removed because QFile::rename does not replace an existing file; if the
        // rename still fails, the partial copy is discarded.
        QFile::remove(target);
        if (!QFile::rename(part, target))
            QFile::remove(part);
    }
}

void DrvScan::setCorner(int corner)
{
    corner_ = corner;
    place();
}

void DrvScan::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    place();
}

void DrvScan::place()
{
    QWidget *c = centralWidget();
    const int w = c->width(), h = c->height();
    // Without the browse button, the path box takes the full width.
    const int browse = command1_->isHidden() ? 0 : 60;
    text1_->setGeometry(0, 0, w - browse, 20);
    command1_->setGeometry(w - browse, 0, browse, 20);
    // The list fills the band between the 20-pixel path row and the status line, and its height
    // never goes negative.
    list1_->setGeometry(0, 20, w, std::max(0, h - kStatusHeight - 20));
    picture1_->setGeometry(0, h - kStatusHeight, w, kStatusHeight);
    // The count label covers the right half of the status line, less 4 pixels.
    label1_->setGeometry(w / 2, h - kStatusHeight, w / 2 - 4, kStatusHeight);
    // The corner rule counts from the window's outer size; the player stays
    // inside the list.
    const QRect outer = frameGeometry();
    // previewPosition receives the outer size multiplied by 15. Its result is clamped so the
    // 161x113 player stays between the path row and the status line, e.g. x within 0..w-161.
    QPoint at = ScanRules::previewPosition(corner_, outer.width() * 15, outer.height() * 15);
    at.setX(std::clamp(at.x(), 0, std::max(0, w - flash1_->width())));
    at.setY(std::clamp(at.y(), 20, std::max(20, h - kStatusHeight - flash1_->height())));
    flash1_->move(at);
    // Raising the player keeps the list, created earlier, from covering it.
    flash1_->raise();
}

} // namespace orv
