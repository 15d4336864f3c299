/*
 * Builds the favourites window and passes its commands to a FavouritesBook, which holds the rules
 * and touches the files. The window only mirrors the book's state in the tree, the list, the
 * buttons and the caption. LibraryHost supplies everything outside the window: the file dialog,
 * the current movie and playlist, playback, notices and the lists-changed signal. Clicking a tree
 * node selects the book's group and refills the list, and clicking an item previews it in the
 * small player. A name strip takes the place of the group buttons while a new or changed group
 * name is typed, and confirming it rebuilds the tree.
 */
#include "library/form9.h"

#include "flash/flashplayer.h"
#include "library/libraryhost.h"
#include "library/menubarkeys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orv {

namespace {
// Each tree item carries its node's folder and depth, so a click can rebuild the Node the book
// expects.
constexpr int kKeyRole = Qt::UserRole, kDepthRole = Qt::UserRole + 1;

QPushButton *button(const char *name, const QString &text, const QString &tip = QString())
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    // A given tooltip also becomes the accessible name, which matters for buttons that show only a
    // sign.
    if (!tip.isEmpty()) {
        b->setToolTip(tip);
        b->setAccessibleName(tip);
    }
    return b;
}
} // namespace

Form9::Form9(LibraryHost &host, const QString &favFolder, const QString &listsFolder, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      host_(host), book_(favFolder, listsFolder)
{
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(FavText::kCaption);

    tree_ = new QTreeWidget;
    tree_->setObjectName(QStringLiteral("TreeView1"));
    tree_->setAccessibleName(QStringLiteral("收藏组"));
    tree_->setHeaderHidden(true);
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("List1"));
    list_->setAccessibleName(QStringLiteral("收藏项"));

    command3_ = button("Command3", QStringLiteral("+"), QStringLiteral("添加文件"));
    command2_ = button("Command2", QStringLiteral("+ 当前Flash"), QStringLiteral("添加当前Flash文件"));
    command9_ = button("Command9", QStringLiteral("+ 当前列表"), QStringLiteral("导入当前列表"));
    command4_ = button("Command4", QStringLiteral("-"), QStringLiteral("移除文件"));
    // Remove waits for an item to be clicked; rename and delete wait for a group to be selected.
    command4_->setEnabled(false);
    command5_ = button("Command5", QStringLiteral("添加组"));
    command6_ = button("Command6", QStringLiteral("重命名"));
    command7_ = button("Command7", QStringLiteral("删除组"));
    command6_->setEnabled(false);
    command7_->setEnabled(false);

    label3_ = new QLabel(QStringLiteral("预览："));
    label3_->setObjectName(QStringLiteral("Label3"));
    flash1_ = new FlashPlayer;
    flash1_->setObjectName(QStringLiteral("Flash1"));
    flash1_->setAccessibleName(QStringLiteral("预览"));
    flash1_->setFixedSize(200, 150);

    // The input strip lies over the group buttons while it shows.
    inputPic_ = new QWidget;
    inputPic_->setObjectName(QStringLiteral("InputPic"));
    auto *nameLabel = new QLabel(QStringLiteral("名称:"));
    inputText_ = new QLineEdit;
    inputText_->setObjectName(QStringLiteral("InputTEXT"));
    inputText_->setAccessibleName(QStringLiteral("名称"));
    inputCmd_ = button("InputCmd", FavText::kNew);
    auto *strip = new QHBoxLayout(inputPic_);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(nameLabel);
    strip->addWidget(inputText_, 1);
    strip->addWidget(inputCmd_);
    inputPic_->hide();
    groupButtons_ = new QWidget;
    auto *gb = new QHBoxLayout(groupButtons_);
    gb->setContentsMargins(0, 0, 0, 0);
    gb->addWidget(command5_);
    gb->addWidget(command6_);
    gb->addWidget(command7_);
    auto *bottomLeft = new QWidget;
    auto *stack = new QVBoxLayout(bottomLeft);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(groupButtons_);
    stack->addWidget(inputPic_);

    auto *left = new QVBoxLayout;
    left->addWidget(tree_, 1);
    left->addWidget(bottomLeft);
    auto *itemButtons = new QHBoxLayout;
    for (QPushButton *b : {command3_, command2_, command9_})
        itemButtons->addWidget(b);
    itemButtons->addStretch(1);
    itemButtons->addWidget(command4_);
    auto *preview = new QHBoxLayout;
    preview->addWidget(label3_, 0, Qt::AlignTop);
    preview->addStretch(1);
    preview->addWidget(flash1_);
    auto *right = new QVBoxLayout;
    right->addWidget(list_, 1);
    right->addLayout(itemButtons);
    right->addLayout(preview);
    auto *leftPane = new QWidget;
    leftPane->setFixedWidth(240); // the input strip must not move the panes
    left->setContentsMargins(0, 0, 0, 0);
    leftPane->setLayout(left);
    auto *body = new QHBoxLayout;
    body->addWidget(leftPane);
    body->addLayout(right, 1);
    auto *outer = new QVBoxLayout(this);

    auto *bar = new QMenuBar;
    bar->setNativeMenuBar(false);
    QMenu *groups = bar->addMenu(QStringLiteral("收藏组(&G)"));
    groups->addAction(QStringLiteral("添加组"), QKeySequence(Qt::CTRL | Qt::Key_G), this, &Form9::startNewGroup);
    // The rename and delete menu entries check their buttons' enabled state, so they do nothing
    // while no group is current.
    groups->addAction(QStringLiteral("重命名组"), QKeySequence(Qt::CTRL | Qt::Key_R), this, [this] {
        if (command6_->isEnabled())
            startRename();
    });
    groups->addAction(QStringLiteral("删除组"), this, [this] {
        if (command7_->isEnabled())
            deleteGroup();
    });
    QMenu *items = bar->addMenu(QStringLiteral("收藏项(&F)"));
    items->addAction(QStringLiteral("添加当前Flash文件"), QKeySequence(Qt::CTRL | Qt::Key_A), this, &Form9::addCurrent);
    items->addAction(QStringLiteral("添加当前列表"), QKeySequence(Qt::CTRL | Qt::Key_C), this, &Form9::addList);
    items->addSeparator();
    items->addAction(QStringLiteral("添加文件"), QKeySequence(Qt::CTRL | Qt::Key_F), this, &Form9::addFile);
    items->addSeparator();
    items->addAction(QStringLiteral("删除项"), QKeySequence(Qt::Key_Delete), this, &Form9::removeItem);
    bar->addAction(QStringLiteral("导出列表文件(&O)"), this, &Form9::exportList);
    triggerCommandMnemonics(bar);
    outer->setMenuBar(bar);
    outer->addLayout(body);

    // Choosing with the keys counts as a click, as in the list controls of old.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *it) { nodeClicked(it); });
    // building_ is true while the tree or list is refilled. During that time, the current-item
    // signals raised by clear and setCurrentRow do not count as clicks.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *it) {
        if (!building_)
            nodeClicked(it);
    });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *it) { itemClicked(list_->row(it)); });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!building_)
            itemClicked(row);
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *it) {
        const int row = list_->row(it);
        // The row is checked against the book's items, because the list is filled from the same
        // items and could be out of range.
        if (row >= 0 && row < book_.items().size())
            host_.playFavourite(book_.items()[row].path);
    });
    connect(command3_, &QPushButton::clicked, this, &Form9::addFile);
    connect(command2_, &QPushButton::clicked, this, &Form9::addCurrent);
    connect(command9_, &QPushButton::clicked, this, &Form9::addList);
    connect(command4_, &QPushButton::clicked, this, &Form9::removeItem);
    connect(command5_, &QPushButton::clicked, this, &Form9::startNewGroup);
    connect(command6_, &QPushButton::clicked, this, &Form9::startRename);
    connect(command7_, &QPushButton::clicked, this, &Form9::deleteGroup);
    connect(inputCmd_, &QPushButton::clicked, this, &Form9::confirmInput);
    connect(inputText_, &QLineEdit::returnPressed, this, &Form9::confirmInput);
    // The filter watches mouse presses on the tree's viewport, where item clicks arrive, so that
    // they hide the strip.
    tree_->viewport()->installEventFilter(this);

    setFixedSize(600, 420);
}

void Form9::open()
{
    buildTree();
    // The window is centred on the available area of its screen before it is shown.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

void Form9::buildTree()
{
    // The guard restores building_ on every return, since clear and each new item can emit
    // currentItemChanged.
    const QScopedValueRollback guard(building_, true);
    tree_->clear();
    QTreeWidgetItem *root = nullptr, *group = nullptr;
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    for (const auto &n : book_.tree()) {
        QTreeWidgetItem *it;
        if (n.depth == 0) {
            it = root = new QTreeWidgetItem(tree_);
            it->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
        } else {
            // book_.tree lists each group before its inner folders. When a depth-2 node arrives,
            // group already holds the latest depth-1 item.
            it = new QTreeWidgetItem(n.depth == 1 ? root : group);
            it->setIcon(0, folderIcon);
            if (n.depth == 1)
                group = it;
        }
        it->setText(0, n.text);
        it->setData(0, kKeyRole, n.key);
        it->setData(0, kDepthRole, n.depth);
    }
    if (root)
        root->setExpanded(true);
}

void Form9::nodeClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Any change of node closes an open name strip, so the strip never applies to a group it was
    // not opened for.
    setStripShown(false);
    const FavouritesBook::Node node{item->text(0), item->data(0, kKeyRole).toString(), item->data(0, kDepthRole).toInt()};
    book_.select(node);
    // Rename and delete apply only while a group or inner folder is current, not the root.
    command6_->setEnabled(book_.groupCurrent());
    command7_->setEnabled(book_.groupCurrent());
    setWindowTitle(book_.caption());
    fillList();
}

void Form9::fillList(int select)
{
    const QScopedValueRollback guard(building_, true);
    list_->clear();
    list_->addItems(book_.itemPaths());
    // A valid row is selected without counting as a click. Otherwise nothing is selected and
    // remove is disabled.
    if (select >= 0 && select < list_->count()) {
        list_->setCurrentRow(select);
    } else {
        command4_->setEnabled(false);
    }
}

void Form9::itemClicked(int row)
{
    if (row < 0 || row >= book_.items().size())
        return;
    command4_->setEnabled(true);
    // The preview shows the movie's first frame.
    flash1_->setMovie(book_.items()[row].path);
    flash1_->setBGColor(QString());
    flash1_->Stop();
}

void Form9::notify(const Notice &n)
{
    // Empty notices, meaning success with nothing to say, are dropped.
    if (!n.empty())
        host_.show(this, n);
}

void Form9::addFile()
{
    const QString path = host_.openFileName(this, QStringLiteral("Flash文件(*.swf);;Jpg文件(*.jpg);;Flash/Jpg文件(*.swf *.jpg);;所有文件(*)"));
    if (path.isEmpty())
        return;
    notify(book_.addFile(path));
    // The list is refilled after every attempt, so it shows what is now on disk whether or not the
    // add worked.
    fillList();
}

void Form9::addCurrent()
{
    notify(book_.addCurrent(host_.currentMovie()));
    fillList();
}

void Form9::addList()
{
    notify(book_.addList(host_.playlist()));
    fillList();
}

void Form9::removeItem()
{
    const int row = list_->currentRow();
    // Removing needs a visibly selected item, not just a current row.
    if (row < 0 || !list_->currentItem() || !list_->currentItem()->isSelected())
        return;
    // The row the book returns, or -1, decides which item stays selected after the delete.
    fillList(book_.remove(row));
}

void Form9::showStrip(const QString &caption, const QString &text)
{
    inputCmd_->setText(caption);
    inputText_->setText(text);
    setStripShown(true);
    inputText_->setFocus();
}

void Form9::setStripShown(bool shown)
{
    // The strip lies over the group buttons.
    groupButtons_->setVisible(!shown);
    inputPic_->setVisible(shown);
}

void Form9::startNewGroup()
{
    showStrip(FavText::kNew, QString());
}

void Form9::startRename()
{
    if (!command6_->isEnabled())
        return;
    // A rename starts with the current group's name in the field.
    showStrip(FavText::kChange, book_.currentGroup());
}

void Form9::confirmInput()
{
    // Pressing Enter while the strip is hidden does nothing.
    if (inputPic_->isHidden())
        return;
    Notice n;
    // The button's caption tells which command the strip was opened for.
    const bool renaming = inputCmd_->text() == FavText::kChange;
    const bool done = renaming ? book_.renameGroup(inputText_->text(), &n) : book_.newGroup(inputText_->text(), &n);
    if (!done)
        return; // an empty name: the strip stays
    setStripShown(false);
    // The rebuilt tree shows the new or renamed folder. Rebuilding under building_ does not select
    // a node.
    buildTree();
    // Only a rename changes the current group's name, so only then does the caption change.
    if (renaming)
        setWindowTitle(book_.caption());
    notify(n);
}

void Form9::deleteGroup()
{
    if (!command7_->isEnabled())
        return;
    // The tree is rebuilt only when the folder is gone. Either way, the delete button is disabled
    // and the list is refilled from the book.
    if (book_.deleteGroup())
        buildTree();
    command7_->setEnabled(false);
    fillList();
}

void Form9::exportList()
{
    bool wrote = false;
    const Notice n = book_.exportList(&wrote);
    // The host hears of a change only when a list file was actually written.
    if (wrote)
        host_.listsChanged();
    notify(n);
}

bool Form9::eventFilter(QObject *watched, QEvent *e)
{
    // Any click in the tree hides the input strip.
    if (watched == tree_->viewport() && e->type() == QEvent::MouseButtonPress)
        setStripShown(false);
    return QWidget::eventFilter(watched, e);
}

void Form9::closeEvent(QCloseEvent *e)
{
    // Clearing the movie ends the preview before the window closes, and closed lets the owner
    // react.
    flash1_->setMovie(QString());
    emit closed();
    QWidget::closeEvent(e);
}

} // namespace orv
