/*
 * The projector tool's window, built on a Session made from the application folder and the player
 * stub. Picking files fills a checkable list from session_.items(), and the target field follows
 * session_.targetFolder(). Converting passes the field's folder to the session, runs convert and
 * copies the resulting tick states back into the list. A FlashPlayer of zero size previews the
 * current item when the session allows it. Settings are read at construction and stored once on
 * close, and RightPressFilter is installed for the whole application.
 */
#include "tools/swfwrap/mainwindow.h"

#include "flash/flashplayer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QToolButton>

namespace orv::swfwrap {

// Returning true consumes each right-button press before its target sees it; every other event
// goes on to the default handling.
bool RightPressFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
        return true;
    return QObject::eventFilter(watched, event);
}

cForm::cForm(std::unique_ptr<QSettings> settings, QWidget *parent)
    : QWidget(parent),
      settings_(settings ? std::move(settings) : std::make_unique<QSettings>(QStringLiteral("Fenwright"), QStringLiteral("Swfwrap"))),
      session_(QCoreApplication::applicationDirPath(), loadStub())
{
    setWindowTitle(msg::kCaption);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(280, 320);
    QFont font;
    // A list of families, so the first one installed is used.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSize(9);
    setFont(font);

    label1_ = new QLabel(msg::kListLabel, this);
    label1_->setGeometry(5, 6, 200, 16);
    sp5_ = new QToolButton(this);
    sp5_->setText(msg::kOpen);
    sp5_->setToolTip(msg::kOpenHint);
    sp5_->setAutoRaise(true);
    sp5_->setGeometry(220, 2, 55, 21);
    listBox1_ = new QListWidget(this);
    listBox1_->setGeometry(5, 24, 270, 220);
    label4_ = new QLabel(msg::kTargetLabel, this);
    label4_->setGeometry(5, 248, 200, 16);
    edit1_ = new QLineEdit(this);
    // Read-only: the folder changes only through the browse dialog, picking files or the session
    // after a conversion.
    edit1_->setReadOnly(true);
    edit1_->setGeometry(5, 266, 200, 21);
    speedButton1_ = new QToolButton(this);
    speedButton1_->setText(msg::kBrowse);
    speedButton1_->setToolTip(msg::kBrowse);
    speedButton1_->setAutoRaise(true);
    speedButton1_->setGeometry(210, 265, 55, 23);
    button1_ = new QPushButton(msg::kConvert, this);
    button1_->setToolTip(msg::kConvertHint);
    button1_->setGeometry(5, 290, 80, 27);
    // Enabled by pickFiles once there is something to convert.
    button1_->setEnabled(false);
    button2_ = new QPushButton(msg::kExit, this);
    button2_->setGeometry(95, 290, 80, 27);

    // The preview plays inside a panel of no size: heard, never seen.
    auto *panel = new QWidget(this);
    panel->setGeometry(0, 0, 0, 0);
    flash1_ = new FlashPlayer(panel);
    flash1_->setGeometry(0, 0, 0, 0);

    // Escape acts like pressing the exit button, which closes the window.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, button2_, &QPushButton::click);
    connect(sp5_, &QToolButton::clicked, this, &cForm::sp5Click);
    connect(speedButton1_, &QToolButton::clicked, this, &cForm::speedButton1Click);
    connect(button1_, &QPushButton::clicked, this, &cForm::convertTicked);
    connect(button2_, &QPushButton::clicked, this, &QWidget::close);
    connect(listBox1_, &QListWidget::itemClicked, this, &cForm::preview);
    connect(listBox1_, &QListWidget::currentRowChanged, this, [this] {
        // Keyboard moves preview at once; a click previews on release.
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            preview();
    });
    // Each tick change goes to the session by row. List rebuilds and syncTicks block signals, so
    // their own changes never reach this handler.
    connect(listBox1_, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        session_.setTicked(listBox1_->row(item), item->checkState() == Qt::Checked);
    });

    // The stored settings are applied first, so the field starts with the stored target folder.
    session_.readSettings(*settings_);
    edit1_->setText(session_.targetFolder());
    // Parented to qApp, which owns the filter from then on.
    qApp->installEventFilter(new RightPressFilter(qApp));

    // Centres the window on the primary screen's free area; without a primary screen it stays
    // where Qt places it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

cForm::~cForm() = default;

void cForm::sp5Click()
{
    QFileDialog od1(this, msg::kOpenTitle, session_.openFolder());
    od1.setAcceptMode(QFileDialog::AcceptOpen);
    od1.setFileMode(QFileDialog::ExistingFiles);
    od1.setNameFilters({QStringLiteral("SWF文件 (*.swf)"), QStringLiteral("EXE文件 (*.exe)")});
    if (od1.exec() != QDialog::Accepted || od1.selectedFiles().isEmpty())
        return;
    pickFiles(od1.selectedFiles());
}

void cForm::pickFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    session_.pick(paths);
    edit1_->setText(session_.targetFolder());
    // Blocking signals keeps the rebuild from sending each row's tick to the session and from
    // previewing every row as it is added.
    const QSignalBlocker block(listBox1_);
    listBox1_->clear();
    for (const Item &item : session_.items()) {
        auto *row = new QListWidgetItem(item.name, listBox1_);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Checked);
    }
    // Signals are blocked, so selecting row 0 does not preview by itself; the explicit preview
    // call does.
    listBox1_->setCurrentRow(0);
    preview();
    button1_->setEnabled(true);
    button1_->setText(session_.button1Caption());
    if (session_.sourceExtension() == kExeExt) {
        // Nothing to show for projectors: an empty stage on black.
        flash1_->setMovie(QString());
        flash1_->setBGColor(QStringLiteral("000000"));
    }
}

void cForm::preview()
{
    if (listBox1_->count() == 0 || listBox1_->currentRow() < 0)
        return;
    // Clears any colour left by an earlier selection. A movie is loaded and played only when
    // previewsMovies() allows it.
    flash1_->setBackgroundColor(-1);
    flash1_->setBGColor(QString());
    if (session_.previewsMovies()) {
        flash1_->setMovie(session_.itemPath(listBox1_->currentRow()));
        flash1_->Play();
    }
}

void cForm::speedButton1Click()
{
    // Browsing starts at the current target, or at the source folder when no target is set.
    const QString start = edit1_->text().isEmpty() ? session_.sourceFolder() : edit1_->text();
    const QString dir = QFileDialog::getExistingDirectory(this, msg::kFolderTitle, start, QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return;
    edit1_->setText(dir);
    session_.setTargetFolder(dir);
}

void cForm::convertTicked()
{
    session_.setTargetFolder(edit1_->text());
    // A negative result means nothing was attempted, so the ticks and the failure box are skipped.
    // The field is refreshed first in any case, because the session may have changed the folder.
    const int failed = session_.convert();
    edit1_->setText(session_.targetFolder());
    if (failed < 0)
        return;
    syncTicks();
    if (failed > 0)
        showFailure();
}

void cForm::syncTicks()
{
    const QSignalBlocker block(listBox1_);
    const auto &items = session_.items();
    // Bounded by both counts, so a list and an item vector of different lengths are never read
    // past either end.
    for (int i = 0; i < listBox1_->count() && i < int(items.size()); ++i)
        listBox1_->item(i)->setCheckState(items[size_t(i)].ticked ? Qt::Checked : Qt::Unchecked);
}

void cForm::showFailure()
{
    QMessageBox box(QMessageBox::NoIcon, msg::kFailedCaption, msg::kFailed, QMessageBox::Ok, this);
    // Only the OK button's text is replaced; the box has no icon.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

void cForm::closeEvent(QCloseEvent *event)
{
    // stored_ makes the settings get written only once, however many close events arrive. The
    // field's folder is pushed into the session first, and the player's movie is cleared.
    if (!stored_) {
        stored_ = true;
        session_.setTargetFolder(edit1_->text());
        session_.storeSettings(*settings_);
        flash1_->setMovie(QString());
    }
    event->accept();
}

} // namespace orv::swfwrap
