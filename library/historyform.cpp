/*
 * The history dialog shows the entries loaded by HistoryBook and replays one on a double click. It
 * turns HistoryBook's export and clear results into layout changes, messages and host calls.
 * Widgets are placed by hand, and place is rerun whenever nameShown may have changed.
 */
#include "library/historyform.h"

#include "library/libraryhost.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>

namespace orv {

namespace {
// Twips of the list's top before and after the name box is uncovered.
constexpr int kListTop = 180, kNamedListTop = 800, kListHeight = 3600;
// Integer division drops the remainder: 180 gives 12 and 4220 gives 281.
constexpr int px(int twips) { return twips / 15; }
} // namespace

HistoryForm::HistoryForm(LibraryHost &host, const QString &historyFile, const QString &listsFolder, QWidget *parent)
    : QDialog(parent), host_(host), book_(historyFile, listsFolder)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(HistoryText::kCaption);
    prompt_ = new QLabel(QStringLiteral("请输入列表名称："), this);
    prompt_->setObjectName(QStringLiteral("Label1"));
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setAccessibleName(QStringLiteral("列表名称"));
    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setAccessibleName(HistoryText::kCaption);
    command1_ = new QPushButton(HistoryText::kExport, this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command2_ = new QPushButton(HistoryText::kClear, this);
    command2_->setObjectName(QStringLiteral("Command2"));
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("Command3"));
    // With autoDefault off, pressing Enter in the name box runs pressExport through returnPressed
    // only and does not also click a button.
    command1_->setAutoDefault(false);
    command2_->setAutoDefault(false);
    cancel_->setAutoDefault(false);

    connect(command1_, &QPushButton::clicked, this, &HistoryForm::pressExport);
    connect(command2_, &QPushButton::clicked, this, &HistoryForm::pressClear);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::close);
    connect(list1_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *it) { replay(list1_->row(it)); });
    connect(text1_, &QLineEdit::returnPressed, this, &HistoryForm::pressExport);
    // The fixed size fits the layout with the name box shown: px(6600) by px(5300), that is 440 by
    // 353 pixels.
    setFixedSize(px(6600), px(kNamedListTop + kListHeight + 900));
    place();
}

void HistoryForm::place()
{
    const int w = width();
    prompt_->setGeometry(px(120), px(200), px(1600), px(300));
    text1_->setGeometry(px(1700), px(180), w - px(1700) - px(120), px(330));
    // The list covers the name box until the first export press.
    const int top = book_.nameShown() ? kNamedListTop : kListTop;
    const int height = book_.nameShown() ? kListHeight : kListHeight + kNamedListTop - kListTop;
    list1_->setGeometry(px(120), px(top), w - px(240), px(height));
    // Raising the list keeps it above the prompt and the name box, so it hides them while it is
    // stretched.
    list1_->raise();
    const int y = px(kNamedListTop + kListHeight + 240);
    command1_->setGeometry(px(120), y, px(1500), px(400));
    command2_->setGeometry(px(1740), y, px(1500), px(400));
    cancel_->setGeometry(w - px(1620), y, px(1500), px(400));
}

void HistoryForm::showHistory(int maximum)
{
    list1_->clear();
    book_.load(maximum);
    list1_->addItems(book_.entries());
    place();
    show();
    raise();
    activateWindow();
}

void HistoryForm::pressExport()
{
    Notice n;
    // The name is read on every press but is only checked once the name box has been shown.
    switch (book_.pressExport(text1_->text(), &n)) {
    case HistoryBook::ExportStep::Nothing:
        break;
    case HistoryBook::ExportStep::ShowName:
        place();
        text1_->setFocus();
        break;
    case HistoryBook::ExportStep::Refused:
        host_.show(this, n);
        text1_->setFocus();
        break;
    case HistoryBook::ExportStep::Written:
        // The host is told that the saved lists changed. The name box stays shown for further
        // exports.
        host_.listsChanged();
        break;
    }
}

void HistoryForm::pressClear()
{
    // With nothing listed, no question is asked and the file is left alone.
    if (book_.entries().isEmpty())
        return;
    if (!host_.askYesNo(this, HistoryText::kClearQuestion, QString()))
        return;
    book_.clear();
    list1_->clear();
}

void HistoryForm::replay(int row)
{
    // List rows and book entries stay in step because showHistory and pressClear change both
    // together, so a valid row indexes the same path.
    if (row < 0 || row >= book_.entries().size())
        return;
    host_.playAppended(this, book_.entries()[row]);
}

} // namespace orv
