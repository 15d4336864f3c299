/*
 * Builds the tool's fixed-size window from twip coordinates and wires it to the session functions.
 * Picking a folder fills the list through exeFilesIn, and choosing a row proposes an output name
 * through targetFor. The two convert buttons hand the current row and the output text to
 * runConversion, which reports back through showMessage and the focus methods. A table of hover
 * hints drives the status label through an event filter on each control.
 */
#include "tools/swfpeel/mainwindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <cmath>

namespace orv::swfpeel {

namespace {
// Converts twips to pixels at 15 twips per pixel, rounded to nearest: the window's 6600 by 4350
// twips become 440 by 290 pixels.
int px(int twips)
{
    return int(std::nearbyint(twips / 15.0));
}

void placeTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(px(left), px(top), px(width), px(height));
}
} // namespace

Form1::Form1(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(msg::kCaption);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(px(6600), px(4350));
    setMouseTracking(true);

    auto label = [this](const QString &text, int left, int top) {
        auto *l = new QLabel(text, this);
        l->move(px(left), px(top));
        l->adjustSize();
        return l;
    };
    auto button = [this](const QString &text, int left, int top, int width, int height) {
        auto *b = new QPushButton(text, this);
        placeTwips(b, left, top, width, height);
        return b;
    };
    label(QStringLiteral("选择源目录 :"), 120, 165);
    text1_ = new QLineEdit(this);
    placeTwips(text1_, 1320, 120, 4095, 270);
    command3_ = button(QStringLiteral("浏览"), 5520, 120, 855, 255);
    label(QStringLiteral("选择源文件 :"), 120, 480);
    list1_ = new QListWidget(this);
    placeTwips(list1_, 1320, 480, 5055, 2220);
    label(QStringLiteral("生成新文件 :"), 120, 2805);
    text2_ = new QLineEdit(this);
    placeTwips(text2_, 1320, 2760, 5055, 270);
    command1_ = button(QStringLiteral("按 Flash5/6 标准转换"), 1320, 3120, 2295, 375);
    command2_ = button(QStringLiteral("按 Flash MX 标准转换"), 1320, 3600, 2295, 375);
    command4_ = button(QStringLiteral("退出程序"), 5040, 3600, 1335, 375);
    command4_->setToolTip(QStringLiteral("退出程序"));
    label3_ = new QLabel(this);
    label3_->setAttribute(Qt::WA_TranslucentBackground);
    label3_->move(px(120), px(4080));
    setHint(msg::kWelcome);

    // Each control maps to the text shown in the status label while the mouse is over it; the keys
    // of this table are also the filter targets set up below.
    hints_ = {
        {command3_, QStringLiteral("浏览文件夹")},
        {command4_, QStringLiteral("退出程序")},
        {list1_, QStringLiteral("选择需要转换的文件 (注意：不要对非Flash EXE文件进行操作)")},
        {command1_, QStringLiteral("若需要转换的EXE源文件是由 Flash5/6 生成的，则选择此项")},
        {command2_, QStringLiteral("若需要转换的EXE源文件是由 Flash7(MX2004) 生成的，则选择此项")},
        {text1_, QStringLiteral("输入源文件所在的文件夹")},
        {text2_, QStringLiteral("提取出来的新文件的地址")},
    };
    for (auto it = hints_.cbegin(); it != hints_.cend(); ++it) {
        auto *w = static_cast<QWidget *>(it.key());
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // The list's rows live in its viewport.
    list1_->viewport()->setMouseTracking(true);
    list1_->viewport()->installEventFilter(this);
    // Mouse moves over the rows reach the viewport rather than the list, so the viewport gets the
    // list's hint and filter as well; the list's own entry must already exist for value() to copy
    // it.
    hints_.insert(list1_->viewport(), hints_.value(list1_));

    connect(command3_, &QPushButton::clicked, this, &Form1::command3Click);
    connect(command1_, &QPushButton::clicked, this, [this] { convert(Rule::Flash5); });
    connect(command2_, &QPushButton::clicked, this, [this] { convert(Rule::FlashMx); });
    connect(command4_, &QPushButton::clicked, qApp, &QApplication::quit);
    connect(list1_, &QListWidget::itemClicked, this, &Form1::listClick);
    // Both signals call listClick, so moving the selection with the keyboard also updates the
    // output name.
    connect(list1_, &QListWidget::currentRowChanged, this, &Form1::listClick);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Form1::setHint(const QString &hint)
{
    // Skipping an unchanged hint avoids resizing the label on every mouse move.
    if (label3_->text() == hint)
        return;
    label3_->setText(hint);
    label3_->adjustSize();
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        const auto it = hints_.constFind(watched);
        if (it != hints_.cend())
            setHint(it.value());
    }
    if (watched == text1_ && event->type() == QEvent::KeyPress) {
        // Any typed key empties the list; only Enter fills it again.
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keys without text, such as Shift or the arrows, leave the list alone.
        if (!key->text().isEmpty()) {
            list1_->clear();
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                fillList(text1_->text());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    // Moves that a control ignores arrive here too; only the free area and
    // the plain labels clear the hint.
    QWidget *under = childAt(event->position().toPoint());
    // The hint label is itself a QLabel, so hovering over it also clears the hint.
    if (!under || qobject_cast<QLabel *>(under))
        setHint(QString());
    QWidget::mouseMoveEvent(event);
}

void Form1::fillList(const QString &folder)
{
    list1_->clear();
    list1_->addItems(exeFilesIn(folder));
}

void Form1::command3Click()
{
    // A cancelled dialog returns an empty folder, which clears the folder field and leaves the
    // list empty, because exeFilesIn returns nothing for an empty folder.
    const QString folder = QFileDialog::getExistingDirectory(this, msg::kFolderTitle, text1_->text(), QFileDialog::ShowDirsOnly);
    text1_->setText(folder);
    list1_->clear();
    fillList(folder);
}

void Form1::listClick()
{
    // currentItem is null after the list is cleared, and in that case the output name keeps its
    // old text.
    if (const QListWidgetItem *item = list1_->currentItem())
        text2_->setText(targetFor(item->text()));
}

void Form1::convert(Rule rule)
{
    // With no row chosen, an empty source path is passed on; runConversion still checks the output
    // name first.
    const QListWidgetItem *item = list1_->currentItem();
    runConversion(rule, item ? item->text() : QString(), text2_->text(), *this);
}

void Form1::showMessage(Icon icon, const QString &caption, const QString &text)
{
    // Any icon other than Information or Warning shows no icon. The dialog is modal, so each
    // message of runConversion waits for OK before the next step runs.
    const QMessageBox::Icon i = icon == Icon::Information ? QMessageBox::Information
                              : icon == Icon::Warning     ? QMessageBox::Warning
                                                          : QMessageBox::NoIcon;
    QMessageBox box(i, caption, text, QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText(msg::kOk);
    box.exec();
}

void Form1::focusList()
{
    list1_->setFocus();
}

void Form1::focusTarget()
{
    text2_->setFocus();
}

} // namespace orv::swfpeel
