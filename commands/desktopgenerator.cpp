/*
 * Builds the page-generator dialog. It has a file-name box, a read-only target line that follows
 * the name and folder, playback defaults with a three-way quality choice, and Generate and Cancel
 * buttons. Typing a name calls nameChanged, which asks the DesktopGeneratorRules copy for the full
 * path. Browse goes through the replaceable chooseFolder hook and then setFolder. Generate gathers
 * pageOptions, lets the rules check the name and write the file, and reports a failure through
 * warn. The display-settings hook runs only after a successful write, and only when its box is
 * ticked.
 */
#include "commands/desktopgenerator.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orv {

namespace {
// Sets both the object name and the accessible name and returns the same pointer, so a widget can
// be created, named and stored in one expression.
template <typename W>
W *named(W *w, const QString &name, const QString &accessible)
{
    w->setObjectName(name);
    w->setAccessibleName(accessible);
    return w;
}
} // namespace

DesktopGenerator::DesktopGenerator(const QString &moviePath, const QString &controlPath, const QString &folder,
                                   QWidget *parent)
    : QDialog(parent), rules_(folder), movie_(moviePath), control_(controlPath)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("- Flash动态桌面生成器 -"));
    auto *v = new QVBoxLayout(this);

    auto *prompt = named(new QLabel(QStringLiteral("请输入HTML文件名：")), QStringLiteral("Label1"), QStringLiteral("请输入HTML文件名："));
    name_ = named(new QLineEdit, QStringLiteral("Text1"), QStringLiteral("HTML文件名"));
    v->addWidget(prompt);
    v->addWidget(name_);
    // With moviePath "/m/a.swf" the label reads "生成/m/a.swf 到:"; the path is not shortened, so
    // word wrap keeps long paths inside the dialog.
    const QString line = QStringLiteral("生成") + moviePath + QStringLiteral(" 到:");
    auto *targetLine = named(new QLabel(line), QStringLiteral("Label2"), line);
    targetLine->setWordWrap(true);
    v->addWidget(targetLine);

    auto *frame = named(new QGroupBox, QStringLiteral("fraDesktop"), QStringLiteral("Flash动态桌面生成器"));
    auto *g = new QGridLayout(frame);
    // Starts by showing the bare folder, which is what nameChanged shows while the name is empty.
    target_ = named(new QLineEdit(rules_.folder()), QStringLiteral("Text2"), QStringLiteral("生成的位置"));
    target_->setReadOnly(true);
    auto *browse = named(new QPushButton(QStringLiteral("浏览")), QStringLiteral("cmdBrowse"), QStringLiteral("浏览"));
    browse->setToolTip(QStringLiteral("..."));
    g->addWidget(target_, 0, 0);
    g->addWidget(browse, 0, 1);

    auto *defaults = named(new QGroupBox(QStringLiteral("默认设置")), QStringLiteral("fraDefaults"), QStringLiteral("默认设置"));
    auto *d = new QGridLayout(defaults);
    autoPlay_ = named(new QCheckBox(QStringLiteral("自动播放")), QStringLiteral("chkAutoPlay"), QStringLiteral("自动播放"));
    loop_ = named(new QCheckBox(QStringLiteral("循环播放")), QStringLiteral("chkLoop"), QStringLiteral("循环播放"));
    openSettings_ = named(new QCheckBox(QStringLiteral("生成后打开显示设置")), QStringLiteral("chkOpenSettings"),
                          QStringLiteral("生成后打开显示设置"));
    // These initial ticks and the middle quality button match the DesktopPageOptions defaults
    // (autoPlay and loop true, quality 1).
    autoPlay_->setChecked(true);
    loop_->setChecked(true);
    d->addWidget(autoPlay_, 0, 0);
    d->addWidget(loop_, 0, 1);
    d->addWidget(openSettings_, 1, 0, 1, 2);
    const char *qualities[] = {"高质量", "均衡", "低质量"};
    // The loop index is also the quality value stored in DesktopPageOptions: 0, 1 and 2 in the
    // order of the labels.
    for (int i = 0; i < 3; ++i) {
        quality_[i] = named(new QRadioButton(QString::fromUtf8(qualities[i])), QStringLiteral("optQuality(%1)").arg(i),
                            QString::fromUtf8(qualities[i]));
        d->addWidget(quality_[i], 2, i);
    }
    quality_[1]->setChecked(true);
    g->addWidget(defaults, 1, 0, 1, 2);
    const QString noteText = QStringLiteral("说明: 程序将生成一个HTML文件 ,生成后只需要到\"显示 属性\"中把桌面设为这个HTML文件即可。");
    auto *note = named(new QLabel(noteText), QStringLiteral("lblNote"), noteText);
    note->setWordWrap(true);
    g->addWidget(note, 2, 0, 1, 2);
    v->addWidget(frame);

    auto *buttons = new QHBoxLayout;
    auto *ok = named(new QPushButton(QStringLiteral("生成")), QStringLiteral("cmdOK"), QStringLiteral("生成"));
    auto *cancel = named(new QPushButton(QStringLiteral("取消")), QStringLiteral("cmdCancel"), QStringLiteral("取消"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);

    // Default hooks are installed here; the owner or a test may replace them after construction.
    // openDisplaySettings is left empty, so an unset hook simply skips opening the settings.
    warn = [this](const QString &text) { QMessageBox::warning(this, QStringLiteral("Orvane"), text); };
    chooseFolder = [this] { return QFileDialog::getExistingDirectory(this, QStringLiteral("选择文件储存的地址"), rules_.folder()); };
    setMinimumWidth(440);
    name_->setFocus();
    connect(name_, &QLineEdit::textChanged, this, &DesktopGenerator::nameChanged);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The hook may have been cleared, and an empty result (dialog cancelled) leaves the folder
        // unchanged.
        const QString folder = chooseFolder ? chooseFolder() : QString();
        if (!folder.isEmpty())
            setFolder(folder);
    });
    connect(ok, &QPushButton::clicked, this, &DesktopGenerator::generate);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

void DesktopGenerator::setFolder(const QString &folder)
{
    rules_.setFolder(folder);
    // Re-derives the shown target so it follows the new folder at once.
    nameChanged();
}

void DesktopGenerator::nameChanged()
{
    // For example, folder "/home/a" and name "wall" show "/home/a/wall.html"; clearing the name
    // shows "/home/a" again.
    target_->setText(name_->text().isEmpty() ? rules_.folder() : rules_.targetPath(name_->text()));
}

QString DesktopGenerator::targetPath() const
{
    // Returns the displayed text, so while the name is empty this is the folder alone, not a file
    // path.
    return target_->text();
}

DesktopPageOptions DesktopGenerator::pageOptions() const
{
    DesktopPageOptions o;
    o.moviePath = movie_;
    o.controlPath = control_;
    o.autoPlay = autoPlay_->isChecked();
    o.loop = loop_->isChecked();
    // Only the first and third buttons are tested; any other state, including none checked, counts
    // as 1.
    o.quality = quality_[0]->isChecked() ? 0 : quality_[2]->isChecked() ? 2 : 1;
    return o;
}

bool DesktopGenerator::generate()
{
    // write checks the name before touching the disk, so an empty or rejected name returns its
    // message and no file is created.
    const QString error = rules_.write(name_->text(), pageOptions());
    if (!error.isEmpty()) {
        if (warn)
            warn(error);
        // Focus goes back to the name box so the user can correct it and press Generate again.
        name_->setFocus();
        return false;
    }
    // A failure to open the settings only warns; the result stays true because the page is already
    // written.
    if (openSettings_->isChecked() && openDisplaySettings && !openDisplaySettings() && warn)
        warn(QStringLiteral("不能打开显示设置!"));
    return true;
}

} // namespace orv
