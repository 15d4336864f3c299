#include "player/app/form2.h"

#include "platform/text.h"
#include "player/core/listfile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QActionGroup>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <unistd.h>

namespace orv {

// The played bar, the remainder bar and the two loop markers, drawn from
// the playback's twip geometry.
class ProgressStrip : public QWidget {
public:
    ProgressStrip(Playback &pb, QWidget *parent) : QWidget(parent), pb_(pb) { setFixedHeight(14); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const double scale = width() / 3600.0;
        auto x = [&](int twips) { return int((twips - Playback::kStripLeft) * scale); };
        p.fillRect(rect(), QColor(0x30, 0x30, 0x30));
        p.fillRect(QRect(0, 4, x(Playback::kStripLeft + pb_.playedWidth()), 6), QColor(0x4A, 0x90, 0xE2));
        p.fillRect(QRect(x(pb_.remainderLeft()), 4, width(), 6), QColor(0x70, 0x70, 0x70));
        p.setBrush(pb_.loopStartSet() ? QColor(0xF5, 0xA6, 0x23) : QColor(0xDD, 0xDD, 0xDD));
        p.setPen(Qt::NoPen);
        p.drawRect(QRect(x(pb_.startMarkerLeft()), 0, 9, 14));
        if (pb_.loopEndSet()) {
            p.setBrush(QColor(0xD0, 0x02, 0x1B));
            p.drawRect(QRect(x(pb_.remainderLeft()), 0, 9, 14));
        }
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        // Left half of the strip sets the start marker, right half the end.
        if (e->position().x() < width() / 2.0)
            pb_.setLoopStart();
        else
            pb_.setLoopEnd();
        update();
    }

private:
    Playback &pb_;
};

Form2::Form2(const ProgramFolder &folder, Options &options, QWidget *parent)
    : QMainWindow(parent), folder_(folder), options_(options)
{
    setWindowTitle(QStringLiteral("Orvane"));
    player_ = new FlashPlayer;
    movie_ = std::make_unique<FlashMovie>(*player_);
    playback_ = std::make_unique<Playback>(*movie_, *this, options_, list_);
    buildUi();
    buildMenus();
    form3_ = new Form3(options_, this);
    form4_ = new Form4(this);
    connect(form4_, &Form4::actionPressed, this, [this](const QString &name) {
        SavedLists lists(folder_.path(u"\\lists"));
        const bool renaming = listFormMode_ == 2;
        switch (checkListName(name, lists, renaming)) {
        case ListNameCheck::Exists:
            QMessageBox::information(form4_, QString(), ListMessages::exists(name));
            return;
        case ListNameCheck::Reserved:
            QMessageBox::information(form4_, QString(), ListMessages::kReservedName);
            form4_->nameField()->clear();
            return;
        case ListNameCheck::Empty:
            QMessageBox::information(form4_, QString(), ListMessages::kEnterName);
            return;
        case ListNameCheck::Ok:
            break;
        }
        if (renaming) {
            QFile::rename(lists.pathOf(listTitle_), lists.folder() + QLatin1Char('/') + name + QStringLiteral(".OVlist"));
            setListTitle(name);
        } else {
            ListFile::write(lists.pathOf(name), list_.paths);
        }
        form4_->close();
        show();
    });
    wireOptions();
    timer1_.setInterval(50);
    connect(&timer1_, &QTimer::timeout, this, &Form2::onTimer1);
    timer2_.setInterval(100);
    connect(&timer2_, &QTimer::timeout, this, [this] {
        playback_->fastPlayTick();
        if (!playback_->modes.fastPlay)
            timer2_.stop();
    });
    timer5_.setInterval(1000);
    connect(&timer5_, &QTimer::timeout, this, [this] { playback_->secondTick(); });
    timer5_.start();
}

Form2::~Form2() = default;

void Form2::buildUi()
{
    auto *central = new QWidget;
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    top->addWidget(player_, 1);

    pathBox_ = new QWidget;
    pathBox_->setFixedWidth(1800 / 15 + 60);
    auto *side = new QVBoxLayout(pathBox_);
    side->setContentsMargins(0, 0, 0, 0);
    label28_ = new QLabel(kUnsavedListTitle);
    label28_->setAlignment(Qt::AlignCenter);
    side->addWidget(label28_);
    auto *listButtons = new QHBoxLayout;
    auto listButton = [&](const QString &text, const QString &tip, auto slot) {
        auto *b = new QToolButton;
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, slot);
        listButtons->addWidget(b);
        return b;
    };
    listButton(QStringLiteral("+F"), QStringLiteral("添加文件 [Ctrl+O]"), [this] {
        const QStringList files = QFileDialog::getOpenFileNames(
            this, QStringLiteral("选择文件"), QString(),
            QStringLiteral("Flash文件 (*.swf);;Jpg文件 (*.jpg);;Flash/Jpg文件 (*.swf *.jpg);;所有文件 (*)"));
        addFiles(files);
    });
    listButton(QStringLiteral("+D"), QStringLiteral("添加文件夹 [Ctrl+D]"), [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QStringLiteral("选择需要添加的文件夹"));
        if (!d.isEmpty())
            addFolder(d);
    });
    listButton(QStringLiteral(" -"), QStringLiteral("从列表中清除 [Delete]"), [this] { removeSelected(); });
    listButton(QStringLiteral("|"), QString(), [this] {
        const Qt::Alignment a[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        static int align = 0;
        align = (align + 1) % 3;
        for (int i = 0; i < list2_->count(); ++i)
            list2_->item(i)->setTextAlignment(a[align] | Qt::AlignVCenter);
        list2_->setFocus();
    })->setObjectName(QStringLiteral("Command3"));
    side->addLayout(listButtons);
    list2_ = new QListWidget;
    list2_->setObjectName(QStringLiteral("List2"));
    list2_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list2_->setMouseTracking(true);
    connect(list2_, &QListWidget::itemDoubleClicked, this, [this] { playback_->playSelected(); updateControls(); });
    connect(list2_, &QListWidget::itemEntered, this, [this](QListWidgetItem *it) {
        const int row = list2_->row(it);
        list2_->setToolTip(options_.ticked(Sets::ListFullPathTip) && row >= 0 && row < list_.paths.size() ? list_.paths[row] : QString());
    });
    side->addWidget(list2_, 1);
    top->addWidget(pathBox_);
    outer->addLayout(top, 1);

    strip_ = new ProgressStrip(*playback_, this);
    outer->addWidget(strip_);
    slider1_ = new QSlider(Qt::Horizontal);
    slider1_->setObjectName(QStringLiteral("Slider1"));
    connect(slider1_, &QSlider::sliderMoved, this, [this](int v) {
        playback_->seek(v);
        if (slider1_->value() != playback_->position())
            slider1_->setValue(playback_->position());
        updateControls();
    });
    outer->addWidget(slider1_);

    auto *bar = new QHBoxLayout;
    auto transport = [&](const QString &name, const QString &text, const QString &tip, auto slot) {
        auto *b = new QToolButton;
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        connect(b, &QToolButton::clicked, this, [this, slot] {
            slot();
            updateControls();
        });
        bar->addWidget(b);
        return b;
    };
    play_ = transport(QStringLiteral("PLAY"), QStringLiteral("▶"), QStringLiteral("播放 [Space]"), [this] { playback_->play(); timer1_.start(); });
    pu_ = transport(QStringLiteral("PU"), QStringLiteral("❚❚"), QStringLiteral("暂停 [Space]"), [this] { playback_->pause(); });
    st_ = transport(QStringLiteral("ST"), QStringLiteral("■"), QStringLiteral("停止 [Esc]"), [this] { playback_->stop(); });
    bk_ = transport(QStringLiteral("BK"), QStringLiteral("◀◀"), QStringLiteral("快退 [PageUp]"), [this] { playback_->fastBackward(); });
    fd_ = transport(QStringLiteral("FD"), QStringLiteral("▶▶"), QStringLiteral("快进 [PageDown]"), [this] { playback_->fastForward(); });
    label1_ = new QLabel(QStringLiteral("0/0"));
    label1_->setObjectName(QStringLiteral("Label1"));
    label2_ = new QLabel(QStringLiteral("[0%]"));
    label2_->setObjectName(QStringLiteral("Label2"));
    label5_ = new QLabel;
    label5_->setObjectName(QStringLiteral("Label5"));
    label5_->setMinimumWidth(80);
    bar->addSpacing(8);
    bar->addWidget(label1_);
    bar->addSpacing(2);
    bar->addWidget(label2_);
    bar->addSpacing(8);
    bar->addWidget(label5_, 1);
    outer->addLayout(bar);
    setCentralWidget(central);
    setAcceptDrops(false);
    resize(7300 / 15, 4000 / 15 + 60);
}

void Form2::buildMenus()
{
    // The full menu model arrives with the skinned frame; these items keep
    // the essentials reachable by key meanwhile.
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件"));
    QAction *open = file->addAction(QStringLiteral("打开"));
    open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connect(open, &QAction::triggered, this, [this] {
        addFiles(QFileDialog::getOpenFileNames(this, QStringLiteral("选择文件"), QString(),
                                               QStringLiteral("Flash文件 (*.swf);;所有文件 (*)")));
    });
    QAction *saveList = file->addAction(QStringLiteral("保存列表"));
    connect(saveList, &QAction::triggered, this, &Form2::saveList);
    QAction *renameList = file->addAction(QStringLiteral("重命名列表"));
    connect(renameList, &QAction::triggered, this, &Form2::renameList);
    QAction *settings = file->addAction(QStringLiteral("设置"));
    connect(settings, &QAction::triggered, this, [this] { form3_->show(); });
    QAction *exit = file->addAction(QStringLiteral("退出"));
    exit->setObjectName(QStringLiteral("keyExit"));
    connect(exit, &QAction::triggered, this, &Form2::saveAndExitNow);
    QMenu *playMenu = menuBar()->addMenu(QStringLiteral("播放"));
    QAction *pp = playMenu->addAction(QStringLiteral("播放/暂停"));
    pp->setShortcut(Qt::Key_Space);
    connect(pp, &QAction::triggered, this, [this] { playback_->playPause(); updateControls(); });
    QAction *stop = playMenu->addAction(QStringLiteral("停止"));
    stop->setShortcut(Qt::Key_Escape);
    connect(stop, &QAction::triggered, this, [this] { playback_->stop(); updateControls(); });
    QMenu *order = playMenu->addMenu(QStringLiteral("播放顺序"));
    const QString names[] = {QStringLiteral("正常播放"), QStringLiteral("顺序播放"), QStringLiteral("循环播放"), QStringLiteral("随机播放")};
    auto *group = new QActionGroup(this);
    for (int i = 0; i < 4; ++i) {
        QAction *a = order->addAction(names[i]);
        a->setCheckable(true);
        a->setChecked(i == 0);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { playback_->playOrder = i; });
    }
}

void Form2::wireOptions()
{
    options_.onChange(Sets::FlashOpacity, [this](const QVariant &v) { player_->TSetProperty(QStringLiteral("/"), 6, QString::number(v.toInt())); });
    options_.onChange(Sets::MainOpacity, [this](const QVariant &v) { setWindowOpacity(v.toInt() / 255.0); });
    options_.onChange(Sets::FastPlayInterval, [this](const QVariant &v) { timer2_.setInterval(std::clamp(v.toInt(), 1, 100)); });
    options_.onChange(Sets::LockProgress, [this](const QVariant &v) { slider1_->setEnabled(v.toInt() != 1); });
    options_.onChange(Sets::NoFlashMenu, [this](const QVariant &v) { player_->setMenu(v.toInt() != 1); });
    options_.onChange(Sets::AllowDrop, [this](const QVariant &v) { setAcceptDrops(v.toInt() == 1); });
    options_.onChange(Sets::ScrollBarWidth, [this](const QVariant &v) {
        const int w = std::clamp(v.toInt(), 9, 32);
        list2_->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: %1px; }").arg(w));
    });
}

void Form2::setListTitle(const QString &t)
{
    listTitle_ = t;
    label28_->setText(t);
}

void Form2::refreshList()
{
    const int row = list2_->currentRow();
    list2_->clear();
    list2_->addItems(list_.displayNames());
    if (row >= 0 && row < list2_->count())
        list2_->setCurrentRow(row);
}

int Form2::listCurrentRow() const
{
    return list2_->currentRow();
}

void Form2::selectOnly(int row)
{
    list2_->clearSelection();
    if (row >= 0 && row < list2_->count()) {
        list2_->setCurrentRow(row);
        list2_->item(row)->setSelected(true);
    }
}

bool Form2::listVisible() const
{
    return pathBox_->isVisible();
}

void Form2::addToHistory(const QString &path)
{
    if (options_.ticked(Sets::NoHistory))
        return;
    bool ok = false;
    const int n = options_.text(Sets::HistoryLength).toInt(&ok);
    History::add(folder_.path(u"\\DATA\\HISTORY.OVDATE"), path, ok ? n : 20);
}

bool Form2::fileExists(const QString &path) const
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly);
}

void Form2::showError(const QString &text, const QString &title)
{
    QMessageBox::critical(this, title, text);
}

void Form2::addFiles(const QStringList &files)
{
    if (files.isEmpty())
        return;
    QStringList paths;
    for (const QString &f : files)
        paths << QDir::toNativeSeparators(f);
    list_.append(paths);
    refreshList();
    if (paths.size() == 1 && options_.ticked(Sets::AutoPlayAdded) && playback_->playOrder == PlayOrder::Normal) {
        movie_->stop();
        playback_->showMovie(list_.paths.last());
        movie_->play();
        playback_->applyOpacityAndBackground();
    }
}

void Form2::addFolder(const QString &folder)
{
    QDir d(folder);
    QStringList paths;
    for (const QString &name : d.entryList({QStringLiteral("*.swf"), QStringLiteral("*.SWF")}, QDir::Files, QDir::NoSort))
        paths << QDir::toNativeSeparators(d.filePath(name));
    paths.removeDuplicates();
    list_.append(paths);
    refreshList();
}

void Form2::removeSelected()
{
    QList<int> rows;
    for (QListWidgetItem *it : list2_->selectedItems())
        rows << list2_->row(it);
    list_.removeRows(rows);
    refreshList();
}

void Form2::saveList()
{
    if (list_.isEmpty()) {
        QMessageBox::information(this, ListMessages::kInfoTitle, ListMessages::kNothingToSave);
        return;
    }
    listFormMode_ = 1;
    form4_->showListForm(QStringLiteral("- 保存列表 -"), QStringLiteral("保存列表"), QStringLiteral("请输入列表名称："),
                         listTitle_ == kUnsavedListTitle ? QString() : listTitle_, listPreview(list_.paths), false);
}

void Form2::renameList()
{
    SavedLists lists(folder_.path(u"\\lists"));
    if (lists.files().isEmpty()) {
        QMessageBox::information(this, QString(), ListMessages::kNoSavedLists);
        return;
    }
    listFormMode_ = 2;
    QStringList entries = ListFile::read(lists.pathOf(listTitle_));
    const qsizetype firstEmpty = entries.indexOf(QString());
    if (firstEmpty >= 0)
        entries = entries.mid(0, firstEmpty);
    form4_->showListForm(QStringLiteral("- 重命名列表 -"), QStringLiteral("重命名列表"), QStringLiteral("请输入新的列表名称："),
                         listTitle_, listPreview(entries), true);
}

void Form2::deleteListFile(const QString &name)
{
    SavedLists lists(folder_.path(u"\\lists"));
    if (lists.files().isEmpty()) {
        QMessageBox::information(this, QString(), ListMessages::kNoSavedLists);
        return;
    }
    lists.remove(name);
}

void Form2::loadSavedList(int index)
{
    SavedLists lists(folder_.path(u"\\lists"));
    list_.clear();
    list_.append(lists.load(index));
    refreshList();
}

void Form2::takeDroppedFiles(const QStringList &paths)
{
    for (const QString &p : paths) {
        const QString path = p.left(127);
        if (path.contains(QLatin1String(".swf")) && !playback_->modes.drawing && !list_.paths.contains(path))
            list_.append({path});
    }
    refreshList();
    if (playback_->modes.drawing)
        return;
    list_.removeDuplicates(options_.ticked(Sets::DuplicatesCaseSensitive));
    refreshList();
}

void Form2::dragEnterEvent(QDragEnterEvent *e)
{
    if (acceptDrops() && e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void Form2::dropEvent(QDropEvent *e)
{
    QStringList paths;
    for (const QUrl &u : e->mimeData()->urls())
        if (u.isLocalFile())
            paths << u.toLocalFile();
    takeDroppedFiles(paths);
    e->acceptProposedAction();
}

void Form2::updateControls()
{
    const bool playing = playback_->showsPause();
    play_->setVisible(!playing);
    pu_->setVisible(playing);
    if (!slider1_->isSliderDown()) {
        slider1_->setRange(0, std::max(0, playback_->rangeMax()));
        slider1_->setValue(playback_->position());
    }
    label1_->setText(playback_->timeText());
    label2_->setText(playback_->percentText());
    label5_->setText(playback_->fileLabel());
    label5_->setToolTip(playback_->fileLabel());
    strip_->update();
}

void Form2::onTimer1()
{
    playback_->trackingTick();
    if (options_.integer(Sets::ResumeSaveMode) == 0 && options_.ticked(Sets::Resume) && !playback_->fileLabel().isEmpty()) {
        records::write(folder_.path(u"\\DATA\\SAVE.OVDATE"), Save::MoviePath, RecordValue::text(playback_->fileLabel()));
        records::write(folder_.path(u"\\DATA\\ENDNUM.OVDATE"), EndNum::Frame, RecordValue::int32(playback_->position()));
    }
    updateControls();
}

bool Form2::loadState(const QString &commandLine)
{
    // Skins: at least one must exist.
    QDir skins(folder_.path(u"\\skins"));
    const QStringList skinFiles = skins.entryList({QStringLiteral("*.skin")}, QDir::Files, QDir::Name);
    if (skinFiles.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("程序无法运行"), QStringLiteral("在Skins目录下没有发现任何皮肤文件！"));
        return false;
    }
    StartState s = readStartState(folder_);
    if (s.namedList) {
        SavedLists lists(folder_.path(u"\\lists"));
        if (s.listIndex != -1 && s.listIndex < lists.files().size()) {
            loadSavedList(s.listIndex);
            setListTitle(lists.files()[s.listIndex].chopped(7));
        }
    }
    skin_ = s.skin;
    if (!QFile::exists(folder_.path(QStringLiteral("\\skins\\") + skin_)) || skin_.isEmpty()) {
        if (!skin_.isEmpty())
            QMessageBox::information(this, QString(), QStringLiteral("界面文件 - ") + skin_ + QStringLiteral(" 损坏或无法读取"));
        skin_ = skinFiles.first();
        s.skin = skin_;
    }
    if (s.hasGeometry) {
        resize(std::max(1, int(s.width / 15)), std::max(1, int(s.height / 15)));
        move(int(s.left / 15), s.top / 15);
    }
    options_.loadAll();
    colours_.load(folder_.path(u"\\DATA\\Color.dat"));
    if (options_.ticked(Sets::CentreOnStart))
        if (QScreen *sc = screen())
            move(sc->availableGeometry().center() - rect().center());
    if (options_.ticked(Sets::RandomSkin)) {
        skin_ = skinFiles[std::clamp(int(random() * skinFiles.size()), 0, int(skinFiles.size()) - 1)];
        s.skin = skin_;
    }
    playback_->quality = std::clamp(s.quality, 1, 3);
    playback_->scaleMode = std::clamp(s.scaleMode, 1, 3);
    player_->setScaleMode(playback_->scaleMode - 1);
    player_->setQuality2(playback_->qualityName());

    const QString startMovie = chooseStartMovie(folder_, options_, s, false);
    if (!commandLine.isEmpty()) {
        setListTitle(kUnsavedListTitle);
        bool quoted = false;
        const QString path = pathFromCommandLine(commandLine, &quoted);
        list_.clear();
        list_.append({path});
        playback_->showMovie(path);
        movie_->stop();
        playback_->setRange(player_->TotalFrames());
        playback_->setPosition(0);
        movie_->stopPlay();
        movie_->play();
        if (quoted)
            playback_->play();
    } else {
        playback_->showMovie(startMovie);
        movie_->play();
        if (!s.namedList) {
            setListTitle(kUnsavedListTitle);
            list_.clear();
            list_.append(ListFile::read(folder_.path(u"\\DATA\\ENDSAVE.OVlist")));
        }
        movie_->setFrame(s.resumeFrame);
        playback_->setPosition(s.resumeFrame);
    }
    resize(std::max(width(), (7300 + 14) / 15), std::max(height(), (4000 + 14) / 15));
    playback_->applyOpacityAndBackground();
    refreshList();
    timer1_.start();
    updateControls();
    return true;
}

ExitState Form2::collectState() const
{
    ExitState s;
    s.skin = skin_;
    s.width = width() * 15.0;
    s.height = height() * 15.0;
    s.left = x() * 15.0;
    s.top = y() * 15;
    s.quality = playback_->quality;
    s.scaleMode = playback_->scaleMode;
    s.moviePath = player_->Movie();
    s.totalFrames = player_->TotalFrames();
    s.panelHidden = !pathBox_->isVisible() && isVisible();
    s.listTitle = listTitle_;
    s.playlist = list_.paths;
    s.position = playback_->position();
    return s;
}

void Form2::closeEvent(QCloseEvent *e)
{
    if (!saved_) {
        orv::saveState(folder_, options_, collectState());
        saved_ = true;
    }
    e->accept();
    QApplication::quit();
}

void Form2::saveAndExitNow()
{
    if (!saved_)
        orv::saveState(folder_, options_, collectState());
    saved_ = true;
    ::_exit(0);
}

} // namespace orv
