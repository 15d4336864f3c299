/*
 * Runs the main skinned player window: it owns the movie player, the playback logic and the
 * playlist, and builds every visible part as a skin picture laid out from a twip geometry (15
 * twips to a pixel). The constructor creates the player, movie and playback in dependency order,
 * then the widgets, then the menus, whose command interface is the adapter class below that
 * forwards each menu command to the window. layoutNow recomputes all positions from layoutInput
 * and runs on every resize, and the 50 ms position timer keeps the controls in step with playback.
 * loadState is the startup step that restores saved state and applies a skin, and collectState
 * feeds saveState on close or exit.
 */
#include "player/app/form2.h"

#include "imaging/bmp.h"
#include "imaging/form8.h"
#include "imaging/screenshotdialog.h"
#include "platform/programs.h"

#include "player/app/form1.h"
#include "player/app/frmgo.h"
#include "player/app/functionpanel.h"
#include "player/app/livefilter.h"
#include "player/app/drawingmode.h"
#include "commands/websearch.h"
#include "library/frmlinks.h"
#include "fx/library.h"
#include "imaging/effectpanel.h"
#include "player/app/secondplayers.h"

#include "library/librarywindows.h"
#include "library/usercontrol1.h"
#include "commands/desktopwindows.h"
#include "platform/text.h"
#include "player/core/listfile.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QColorDialog>
#include <QVBoxLayout>
#include <unistd.h>

namespace orv {

// The played bar, the remainder bar and the two loop markers, drawn from
// the playback's twip geometry.
class ProgressStrip : public QWidget {
public:
    // The strip is 14 px high: the bars take rows 4 to 9, the markers the top 9 or 14 rows, and
    // the drag handles rows 10 to 13.
    ProgressStrip(Playback &pb, QWidget *parent) : QWidget(parent), pb_(pb) { setFixedHeight(14); }
    // The skin's picture for the played and the remainder bar.
    void setPicture(const QPixmap &pm)
    {
        // A null picture keeps the previous one, so a skin without a strip picture leaves the
        // earlier skin's bar, or the plain colours if there never was one.
        if (!pm.isNull())
            bar_ = pm;
        // Repaints even when the picture was not replaced.
        update();
    }

protected:
    // The strip always spans 3600 twips of the playback's geometry, whatever its pixel width; at
    // 360 px wide one twip is 0.1 px.
    double scale() const { return width() / 3600.0; }
    // Maps a twip position to a pixel from the strip's left origin: at 360 px wide, a marker 500
    // twips right of kStripLeft lands at x = 50.
    int x(int twips) const { return int((twips - Playback::kStripLeft) * scale()); }
    // Inverse of x(), used while dragging: pixel 50 at 360 px wide gives kStripLeft + 500. The
    // int() truncation can lose up to one twip on the round trip.
    int twips(double px) const { return int(px / scale()) + Playback::kStripLeft; }

    // Paints the background, then the two bars, then the markers on top, so a marker always covers
    // the bar beneath it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Dark background for the parts of the strip no bar covers.
        p.fillRect(rect(), QColor(0x30, 0x30, 0x30));
        // The played bar starts at the strip's left edge and is as wide as the played part; the
        // remainder bar runs from its own left position to the strip's right end.
        const QRect played(0, 4, x(Playback::kStripLeft + pb_.playedWidth()), 6);
        const QRect rest(x(pb_.remainderLeft()), 4, width(), 6);
        // With a skin picture both bars use the same tile, and the remainder is drawn at 45%
        // opacity. The opacity is set back to 1 so the markers that follow draw solid.
        if (!bar_.isNull()) {
            p.drawTiledPixmap(played, bar_);
            p.setOpacity(0.45);
            p.drawTiledPixmap(rest, bar_);
            p.setOpacity(1);
        } else {
            // Without a picture the played part is blue and the remainder grey.
            p.fillRect(played, QColor(0x4A, 0x90, 0xE2));
            p.fillRect(rest, QColor(0x70, 0x70, 0x70));
        }
        // No outline, so each marker is exactly 9 px wide.
        p.setPen(Qt::NoPen);
        // aa: the loop start marker; bb: the end marker at the remainder bar.
        p.setBrush(pb_.loopStartSet() ? QColor(0xF5, 0xA6, 0x23) : QColor(0xDD, 0xDD, 0xDD));
        // The start marker is drawn shorter, 9 px, while the handles show, leaving rows 10 to 13
        // free for its handle.
        p.drawRect(QRect(x(pb_.startMarkerLeft()), 0, 9, pb_.handlesShown() ? 9 : 14));
        // The end marker only appears once a loop end is set; it sits at the remainder bar's left
        // edge.
        if (pb_.loopEndSet()) {
            p.setBrush(QColor(0xD0, 0x02, 0x1B));
            p.drawRect(QRect(x(pb_.remainderLeft()), 0, 9, 9));
        }
        // Both handles are drawn whenever handles are shown, even if no loop end is set.
        if (pb_.handlesShown()) {
            // MoveAA and MoveBB, the drag handles under the markers.
            p.setBrush(QColor(0xF0, 0xF0, 0xF0));
            // Handle rectangles start at row 10, under the 9-px markers.
            p.drawRect(QRect(x(pb_.startMarkerLeft()), 10, 9, 4));
            p.drawRect(QRect(x(pb_.remainderLeft()), 10, 9, 4));
        }
    }
    // A press near a marker counts as a hit when the pointer is within 7 px of the marker's
    // centre, which is its left edge plus 4.
    void mousePressEvent(QMouseEvent *e) override
    {
        const double px = e->position().x();
        // Both tests can be true when the markers overlap; the start marker wins in that case.
        const bool onStart = std::abs(px - x(pb_.startMarkerLeft()) - 4) <= 7;
        const bool onEnd = std::abs(px - x(pb_.remainderLeft()) - 4) <= 7;
        // A press on the lower part (y ≥ 9) near a marker, while handles show, starts a drag (1
        // for start, 2 for end) instead of setting a loop point.
        if (pb_.handlesShown() && e->position().y() >= 9 && (onStart || onEnd)) {
            dragging_ = onStart ? 1 : 2;
            return;
        }
        // Otherwise the press sets a loop point. On the start marker it sets the start. On the end
        // marker, or anywhere once a start is set, it sets the end. Anywhere else it sets the
        // start, so two clicks on empty strip set start and then end.
        if (onStart)
            pb_.setLoopStart();
        else if (onEnd || pb_.loopStartSet())
            pb_.setLoopEnd();
        else
            pb_.setLoopStart();
        // Repaints at once so the new marker colour shows before the next timer tick.
        update();
    }
    // Moves are only acted on during a handle drag. The strip repaints on every move even without
    // a drag, which costs only a repaint.
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // The pointer's pixel is converted back to twips before the playback moves the handle.
        if (dragging_ == 1)
            pb_.dragStartHandle(twips(e->position().x()));
        else if (dragging_ == 2)
            pb_.dragEndHandle(twips(e->position().x()) + 135);
        // Repaints so the marker follows the pointer.
        update();
    }
    // Release ends the drag through the playback's own release step, so the playback can settle
    // the final loop point.
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (dragging_ == 1)
            pb_.releaseStartHandle();
        else if (dragging_ == 2)
            pb_.releaseEndHandle();
        // Reset even when no drag was running, so the next press starts clean.
        dragging_ = 0;
        update();
    }

private:
    // The strip holds a reference to the window's playback and must not outlive it; the window
    // creates the strip after the playback.
    Playback &pb_;
    // 0 is no drag, 1 the start handle, 2 the end handle.
    int dragging_ = 0;
    QPixmap bar_;
};

namespace {
// The menus wear the skin's colours.
QString menuStyleSheet(const QColor &back, const QColor &text)
{
    // The hover colour contrasts with the background: a light background (lightness above 128)
    // gets a darker shade, a dark one a lighter shade.
    const QColor hover = back.lightness() > 128 ? back.darker(125) : back.lighter(160);
    // QColor::name gives the #rrggbb form the style sheet expects.
    auto c = [](const QColor &q) { return q.name(); };
    // %1 is the background, %2 the text colour and %3 the hover colour, which is also used for
    // menu borders and separators.
    return QStringLiteral("QMenuBar{background:transparent;color:%2;}"
                          "QMenuBar::item{background:transparent;padding:2px 4px;}"
                          "QMenuBar::item:selected{background:%3;}"
                          "QMenu{background:%1;color:%2;border:1px solid %3;padding:2px;}"
                          "QMenu::item{padding:3px 18px 3px 22px;}"
                          "QMenu::item:selected{background:%3;}"
                          "QMenu::separator{height:1px;background:%3;margin:3px 6px;}")
        .arg(c(back), c(text), c(hover));
}
} // namespace

// The window as the menu commands see it.
class Form2CommandHost : public CommandHost {
public:
    // Holds a reference to the window and reaches into its private members; it is created in
    // buildMenus and lives as long as the window.
    explicit Form2CommandHost(Form2 &w) : w_(w) {}

    // A modal box parented to the window; only Icon::Error gives the critical style, every other
    // icon the information style.
    void message(const QString &text, const QString &title, Icon icon) override
    {
        // Stack-allocated and shown with exec, so the call blocks until the box is dismissed.
        QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Information, title, text,
                        QMessageBox::Ok, &w_);
        box.exec();
    }
    // Yes and No map directly; any other result, including Cancel and a closed box, maps to
    // Cancel.
    Answer ask(const QString &text, const QString &title, bool withCancel) override
    {
        // Cancel is only offered when the caller asks for it.
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
        if (withCancel)
            buttons |= QMessageBox::Cancel;
        switch (QMessageBox::question(&w_, title, text, buttons)) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return Answer::Cancel;
        }
    }
    // An empty return means the user cancelled the dialog.
    QString saveFileName(const QString &title, const QString &filter, const QString &preset) override
    {
        return QFileDialog::getSaveFileName(&w_, title, preset, filter);
    }

    // Gives commands direct access to the window's list data; commands that change it must call
    // refreshList to update the widget.
    Playlist &playlist() override { return w_.list_; }
    QString listTitle() const override { return w_.listTitle_; }
    void setListTitle(const QString &t) override { w_.setListTitle(t); }
    int playOrder() const override { return w_.playback_->playOrder; }
    void setPlayOrder(int order) override { w_.playback_->playOrder = order; }
    void refreshList() override { w_.refreshList(); }
    // The selected rows in widget order; the list's row numbers match the playlist's path indices
    // because refreshList fills the widget from the playlist in order.
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        for (QListWidgetItem *it : w_.list2_->selectedItems())
            rows << w_.list2_->row(it);
        return rows;
    }
    void selectOnly(int row) override { w_.selectOnly(row); }
    // Invert flips each row individually, since QListWidget has no built-in inversion.
    void selectRows(ListSelection how) override
    {
        QListWidget *l = w_.list2_;
        switch (how) {
        case ListSelection::All: l->selectAll(); break;
        case ListSelection::None: l->clearSelection(); break;
        case ListSelection::Invert:
            for (int i = 0; i < l->count(); ++i)
                l->item(i)->setSelected(!l->item(i)->isSelected());
            break;
        }
    }
    // Plays the selected row, then refreshes the transport buttons and labels.
    void playSelected() override
    {
        w_.playback_->playSelected();
        w_.updateControls();
    }
    void addFiles() override { w_.chooseAndAddFiles(); }
    void addFolder() override { w_.chooseAndAddFolder(); }
    void saveList() override { w_.saveList(); }
    void renameList() override { w_.renameList(); }
    void deleteListFile(const QString &name) override { w_.deleteListFile(name); }
    void loadSavedList(int index) override { w_.loadSavedList(index); }

    QString quality2() const override { return w_.player_->Quality2(); }
    // The player gets the quality name, and the playback keeps a number from 1 to 3: "low" is 1,
    // "medium" is 2 and any other name is 3.
    void setQuality2(const QString &q) override
    {
        w_.player_->setQuality2(q);
        // The number matches the 1..3 range that loadState clamps and that collectState saves.
        w_.playback_->quality = q == QLatin1String("low") ? 1 : q == QLatin1String("medium") ? 2 : 3;
    }
    int scaleMode() const override { return w_.player_->ScaleMode(); }
    // The playback keeps the mode one higher than the player: player mode 0 is stored as 1.
    // loadState undoes this with scaleMode - 1.
    void setScaleMode(int mode) override
    {
        w_.player_->setScaleMode(mode);
        w_.playback_->scaleMode = mode + 1;
    }
    // Properties are read and written on the root target "/".
    QString property(int p) const override { return w_.player_->TGetProperty(QStringLiteral("/"), p); }
    void setProperty(int p, const QString &v) override { w_.player_->TSetProperty(QStringLiteral("/"), p, v); }
    void zoom(int percent) override { w_.player_->Zoom(percent); }
    QString currentMovie() const override { return w_.player_->Movie(); }
    // Shows the movie through the playback so its state follows, then refreshes the controls.
    void loadMovie(const QString &path) override
    {
        w_.playback_->showMovie(path);
        w_.updateControls();
    }
    void playMovie() override { w_.movie_->play(); }
    int hScale() const override { return w_.playback_->hScale; }
    void setHScale(int p) override { w_.playback_->hScale = p; }
    int vScale() const override { return w_.playback_->vScale; }
    void setVScale(int p) override { w_.playback_->vScale = p; }

    // Each transport command goes through transport(), which refreshes the controls after the
    // action.
    void playPause() override { transport([this] { w_.playback_->playPause(); }); }
    void stop() override { transport([this] { w_.playback_->stop(); }); }
    void fastForward() override { transport([this] { w_.playback_->fastForward(); }); }
    void fastBackward() override { transport([this] { w_.playback_->fastBackward(); }); }
    void setLoopStart() override { transport([this] { w_.playback_->setLoopStart(); }); }
    void setLoopEnd() override { transport([this] { w_.playback_->setLoopEnd(); }); }
    // The status area's volume control sets the system's master volume.
    int speakerVolume() const override { return w_.userControl11_->SpeakerVolume(); }
    void setSpeakerVolume(int v) override
    {
        w_.userControl11_->setSpeakerVolume(v);
    }

    // Reports the panel width in twips: 1800 while shown, 0 while hidden. This matches the value
    // layoutInput uses.
    int panelWidth() const override { return w_.panelShown_ ? 1800 : 0; }
    void togglePanel() override { w_.togglePanel(); }
    // Menu pages and the window's tabs are numbered differently: menu page 0 opens tab 1, page 1
    // opens tab 0, and any other page opens tab 2.
    void openPage(int page) override { w_.openTab(page == 0 ? 1 : page == 1 ? 0 : 2); }
    bool alwaysOnTop() const override { return w_.onTop_; }
    void setAlwaysOnTop(bool on) override { w_.setAlwaysOnTop(on); }
    void minimise() override { w_.minimiseWindow(); }
    void showMainWindow() override { w_.show(); }
    // Saves state and ends the process at once, without the normal close path.
    void exitProgram() override { w_.saveAndExitNow(); }
    // Lets commands pause the 50 ms position updates while they work.
    void stopPositionTimer() override { w_.timer1_.stop(); }
    void startPositionTimer() override { w_.timer1_.start(); }
    QString currentSkin() const override { return w_.skinName_; }
    // On success the stored skin name becomes the file that actually loaded, which may be the
    // fallback first skin. The skin list and the layout are refreshed either way.
    void loadSkin(const QString &name) override
    {
        if (w_.applySkin(name))
            w_.skinName_ = w_.skin().file;
        // The skin list is rebuilt from the skins folder so the panel marks the current skin.
        w_.panel_->fillSkinList(listSkins(w_.folder_.path(u"\\skins")), w_.skinName_);
        w_.layoutNow();
    }
    void setSelectedTextColour(int colour) override { w_.colours_.selectedText = colour; }

    // Forwards to the window's check, which succeeds only when the file can be opened for reading.
    bool fileExists(const QString &path) const override { return w_.fileExists(path); }
    void openFolder(const QString &path) override { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
    void startTool(const QString &name) override { desktop().startTool(name); }
    void associateSwf(int icon) override { desktop().associateSwf(icon); }
    void associateBrowser() override { desktop().associateBrowser(); }
    void installScreensaver() override { desktop().installScreensaver(); }
    void openScreensaverSettings() override { desktop().openScreensaverSettings(); }
    void writeQuickDesktopPage() override { desktop().writeQuickPage(); }

    bool drawing() const override { return w_.playback_->modes.drawing; }
    bool filterDisplay() const override { return w_.filter_->on(); }
    void toggleFilterDisplay() override { w_.filter_->toggle(); }
    void showFilterWindow() override { w_.filter_->resume(); }
    void suspendFilterWindow() override { w_.filter_->suspend(); }
    int rotation() const override { return w_.rotation_; }
    void rotate(int direction) override { w_.rotate(direction); }
    void restorePicture() override { w_.restorePicture(); }
    void openFullScreen() override { w_.openFullScreen(); }
    void openFrameLocator() override { w_.openFrameLocator(); }
    // The go-window is created once, on first use, and reused by the licence text, the frame
    // locator and the colour picker.
    void showLicence() override
    {
        if (!w_.frmGO_)
            w_.frmGO_ = new FrmGO(w_);
        w_.frmGO_->openText();
    }

    // Dispatches panel buttons. Several windows are created lazily and kept: Form7 is held by a
    // QPointer, so it is recreated if it was deleted.
    void pressButton(PanelButton b) override
    {
        switch (b) {
        case PanelButton::Settings: w_.form3()->openDialog(-1); break;
        case PanelButton::Help:
        case PanelButton::About:
            // One Form7 serves both Help and About; only the face shown differs.
            if (!form7_)
                form7_ = new Form7(*this, w_.folder_, nullptr, &w_);
            form7_->openFace(b == PanelButton::Help ? Form7::Face::Help : Form7::Face::About);
            break;
        case PanelButton::FastPlay: fastPlay(); break;
        // Echo cannot be toggled while drawing mode is on.
        case PanelButton::Echo:
            if (!w_.playback_->modes.drawing)
                w_.second_->toggleEcho();
            break;
        case PanelButton::Pip: w_.second_->togglePip(); break;
        case PanelButton::EffectPanel: w_.toggleEffectPanel(); break;
        case PanelButton::Screenshot: w_.screenshot(); break;
        case PanelButton::Wallpaper: w_.frameAsWallpaper(); break;
        case PanelButton::Segment: w_.openSpecialWindow(false); break;
        case PanelButton::Game: w_.openSpecialWindow(true); break;
        case PanelButton::Drawing: w_.drawing_->enter(); break;
        case PanelButton::WebSearch: w_.openWebSearch(); break;
        case PanelButton::Favourites: library().openFavourites(); break;
        case PanelButton::LocalSearch: library().openLocalSearch(); break;
        case PanelButton::CacheSearch: library().openCacheSearch(); break;
        // Music pauses playback and suspends the live filter before opening the music window.
        case PanelButton::Music:
            w_.playback_->pause();
            w_.filter_->suspend();
            library().openMusic();
            break;
        case PanelButton::Timer: desktop().openTimer(); break;
        case PanelButton::Desktop: desktop().openGenerator(); break;
        default: break; // the windows behind the other buttons come later
        }
    }
    void openSettings(int page) override { w_.form3()->openDialog(page); }
    // A new wizard is created on every call and parented to the window.
    void openWizard() override { (new Form6(w_.form3()->rules(), *this, &w_))->show(); }
    void hideMultiPurposeDialog() override { if (w_.form4_) w_.form4_->hide(); }
    ListColours listColours() const override { return w_.colours_; }
    // Stores the colours and pushes them to the list widget at once, so the highlight changes
    // without a refresh.
    void setListColours(const ListColours &c) override { w_.colours_ = c; w_.list2_->setHighlightColours(c); }
    int listTextColour() const override { return w_.skin_.textColour; }
    // Drawing commands are ignored unless drawing mode is on.
    void drawingCommand(DrawingCommand c) override
    {
        DrawingMode &d = *w_.drawing_;
        if (!d.on())
            return;
        switch (c) {
        case DrawingCommand::Restore: d.restoreFull(); break;
        case DrawingCommand::OpenPicture: {
            const QString path = QFileDialog::getOpenFileName(&w_, QStringLiteral("打开位图"), QString(),
                                                              QStringLiteral("图像文件 (*.bmp *.jpg *.gif);;位图(Bmp) (*.bmp);;Jpg图像 (*.jpg);;Gif图像) (*.gif)"));
            // A cancelled dialog returns an empty path and is silently ignored; only a failed open
            // shows an error.
            if (!path.isEmpty() && !d.openPicture(path))
                message(QStringLiteral("不能打开这个图像文件：\n") + path, QStringLiteral("画图"), Icon::Error);
            break;
        }
        case DrawingCommand::SavePicture: {
            const QString path = QFileDialog::getSaveFileName(&w_, QStringLiteral("储存位图"), QString(), QStringLiteral("位图(Bmp) (*.bmp)"));
            // Same pattern: cancelling does nothing, and a failed save shows an error.
            if (!path.isEmpty() && !d.savePicture(path))
                message(QStringLiteral("保存失败！"), QStringLiteral("画图"), Icon::Error);
            break;
        }
        case DrawingCommand::Leave: d.leave(); break;
        case DrawingCommand::Undo: d.undo(); break;
        case DrawingCommand::TextureText: d.openTextureText(); break;
        case DrawingCommand::FilterTool: d.openFilterDialog(); break;
        case DrawingCommand::CopyPicture: d.copyToClipboard(); break;
        }
    }
    void openHistoryManager() override { library().openHistory(); }
    void addWebFile() override { w_.openWebCollection(); }

private:
    QPointer<Form7> form7_;
    std::unique_ptr<DesktopWindows> desktop_;
    // The desktop windows are created on first use. They receive two callbacks: one that closes
    // the main window, and one that adds a path to the playlist and plays it.
    DesktopWindows &desktop()
    {
        if (!desktop_)
            desktop_ = std::make_unique<DesktopWindows>(&w_, *this, w_.folder_, [this] { w_.close(); }, [this](const QString &path) {
                // With fast play on, fastPlay() turns it off first (when neither drawing nor
                // filters block it), so the new movie starts at normal speed.
                if (w_.playback_->modes.fastPlay)
                    fastPlay();
                // The path is appended to the end, so its row is the list size minus one once
                // refreshList has run.
                w_.list_.paths.append(path);
                refreshList();
                selectOnly(int(w_.list_.paths.size()) - 1);
                // Plays the selected row, stops it, then plays again through transport, which
                // leaves the movie playing from its start with the controls refreshed.
                playSelected();
                stop();
                transport([this] { w_.playback_->play(); });
            });
        return *desktop_;
    }
    // Created on first use. Its callback rebuilds the menus, so changes the library makes show up
    // in them.
    LibraryWindows &library()
    {
        if (!library_)
            library_ = std::make_unique<LibraryWindows>(&w_, *this, w_.options_, w_.folder_, [this] { w_.menus_->RebuildMenus(); });
        return *library_;
    }
    // Runs a playback action and then updates the controls, so the play/pause buttons, slider and
    // labels match the new state.
    template <typename F>
    void transport(F f)
    {
        f();
        w_.updateControls();
    }
    // Toggles fast play. Drawing mode makes it a no-op, echo is always turned off first, and
    // filter mode refuses with a message.
    void fastPlay()
    {
        Playback &pb = *w_.playback_;
        if (pb.modes.drawing)
            return;
        w_.setEcho(false);
        if (pb.modes.filters) {
            message(QStringLiteral("在滤镜效果下不能启动快速播放功能"), QStringLiteral("Orvane - 消息"), Icon::Information);
            return;
        }
        // The step interval comes from the options, clamped to 1..100 ms.
        w_.timer2_.setInterval(std::clamp(w_.options_.integer(Sets::FastPlayInterval), 1, 100));
        // Any loop range is cleared once an end is set, in both directions of the toggle.
        if (pb.loopEndSet())
            pb.clearLoopMarks();
        // Turning off stops the timer before the playback leaves fast play; turning on starts the
        // playback first, so the first tick finds the mode on.
        if (pb.modes.fastPlay) {
            w_.timer2_.stop();
            pb.stopFastPlay(true);
        } else {
            pb.startFastPlay();
            w_.timer2_.start();
        }
        w_.updateControls();
    }

    // Declared after the members that use it, but it is only read inside methods, so the order of
    // initialisation does not matter.
    Form2 &w_;
    std::unique_ptr<LibraryWindows> library_;
};

// Construction order matters. The movie wraps the player and the playback refers to the movie and
// the list, so each must exist before the next. The effects library must be open before buildUi
// passes its table to the effect panel, and buildUi must create the menu bars that buildMenus
// attaches to.
Form2::Form2(const ProgramFolder &folder, Options &options, QWidget *parent)
    : QMainWindow(parent), folder_(folder), options_(options)
{
    setWindowTitle(QStringLiteral("Orvane"));
    // The player has no parent yet; buildUi reparents it into the client area.
    player_ = new FlashPlayer;
    movie_ = std::make_unique<FlashMovie>(*player_);
    playback_ = std::make_unique<Playback>(*movie_, *this, options_, list_);
    // The effects come from the companion library beside the program.
    fxLib_ = fx::Library::open(folder_.path(u"\\liborvane.so"));
    buildUi();
    buildMenus();
    // Drawing mode is created after the widgets and menus it draws on; layoutNow checks for it
    // because layouts can run before it exists.
    drawing_ = new DrawingMode(*this);
    // Movies from addresses: progress in the status area, a clear message
    // with the address when the download fails.
    connect(player_, &FlashPlayer::downloadProgress, this, [this](qint64 got, qint64 total) {
        // With a known total the label shows a percentage, for example 512000 of 1024000 bytes
        // gives 50%. Without a total it shows kilobytes received, for example 307200 bytes gives
        // 300K.
        label2_->setText(total > 0 ? QStringLiteral("[下载 %1%]").arg(int(got * 100 / total)) : QStringLiteral("[下载 %1K]").arg(got / 1024));
    });
    connect(player_, &FlashPlayer::downloadFailed, this, [this](const QString &address, const QString &reason) {
        QMessageBox::warning(this, QStringLiteral("无法播放"), QStringLiteral("无法下载 ") + address + QStringLiteral("\n") + reason);
    });
    // One multi-purpose form serves both saving and renaming lists; listFormMode_ tells its
    // handler which action is meant (1 save, 2 rename).
    form4_ = new Form4(this);
    connect(form4_, &Form4::actionPressed, this, [this](const QString &name) {
        // Lists are read fresh from the folder on each press, so the name check sees files saved
        // since the last one.
        SavedLists lists(folder_.path(u"\\lists"));
        const bool renaming = listFormMode_ == 2;
        // Exists and Empty keep the form open with the typed name; Reserved also clears the field.
        // Only Ok goes on.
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
        // Renaming moves the current list's file to the new name with the .OVlist extension and
        // updates the shown title. Saving writes the current paths under the typed name.
        if (renaming) {
            QFile::rename(lists.pathOf(listTitle_), lists.folder() + QLatin1Char('/') + name + QStringLiteral(".OVlist"));
            setListTitle(name);
        } else {
            ListFile::write(lists.pathOf(name), list_.paths);
        }
        form4_->close();
        // Rebuilt so the saved-list menus show the new or renamed file.
        menus_->RebuildMenus();
    });
    // Forms that hide the main window while they are open show it again
    // however they close.
    connect(form4_, &Form4::closed, this, [this] {
        // Only a form that hid the window through hideForForm4 shows it again. The flag is cleared
        // first, so a second close signal does nothing.
        if (hiddenForForm4_) {
            hiddenForForm4_ = false;
            show();
            activateWindow();
        }
    });
    // Options are wired only after buildUi, because the handlers touch the player, list, slider
    // and timers.
    wireOptions();
    // The position timer is configured here but started later, by loadState or the play button.
    timer1_.setInterval(50);
    connect(&timer1_, &QTimer::timeout, this, &Form2::onTimer1);
    timer2_.setInterval(100);
    // Each fast play step advances the playback; the timer stops itself once the playback has left
    // fast play, even if it was not stopped through the command.
    connect(&timer2_, &QTimer::timeout, this, [this] {
        playback_->fastPlayTick();
        if (!playback_->modes.fastPlay)
            timer2_.stop();
    });
    // A one-second tick that runs from construction onwards, independent of the other timers.
    timer5_.setInterval(1000);
    connect(&timer5_, &QTimer::timeout, this, [this] { playback_->secondTick(); });
    timer5_.start();
}

Form2::~Form2() = default;

void Form2::buildUi()
{
    // Frameless, so the skin's edge pictures do all moving and resizing through the drag handlers
    // below.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    client_ = new QWidget;
    client_->setObjectName(QStringLiteral("Form2Client"));
    // Filled with the palette's Window colour, which applySkin sets to the skin's back colour.
    client_->setAutoFillBackground(true);
    setCentralWidget(client_);
    QWidget *c = client_;

    // Every part is a child of the client area. Stretch is the default fill; the edges, the
    // caption strip and the bars tile instead.
    auto part = [c](const QString &name, SkinPart::Fill fill = SkinPart::Fill::Stretch) { return new SkinPart(name, c, fill); };
    image1_ = part(QStringLiteral("Image1"), SkinPart::Fill::Tile);
    image2_ = part(QStringLiteral("Image2"), SkinPart::Fill::Tile);
    image3_ = part(QStringLiteral("Image3"), SkinPart::Fill::Tile);
    image4_ = part(QStringLiteral("Image4"), SkinPart::Fill::Tile);
    corner_ = part(QStringLiteral("Corner"));
    // The cursors match the resize each part performs in continueDrag.
    corner_->setCursor(Qt::SizeFDiagCursor);
    image2_->setCursor(Qt::SizeHorCursor);
    image4_->setCursor(Qt::SizeVerCursor);
    menuBox_ = part(QStringLiteral("MenuBox"), SkinPart::Fill::Tile);
    // Two menu bars share the caption strip: menuBar1_ for the main menu and menuBar3_ for the
    // drawing menu, hidden until needed.
    menuBar1_ = new QMenuBar(menuBox_);
    menuBar1_->setObjectName(QStringLiteral("SmartMenuXP1"));
    // Non-native, so the bars stay inside the skinned caption on every platform.
    menuBar1_->setNativeMenuBar(false);
    menuBar3_ = new QMenuBar(menuBox_);
    menuBar3_->setObjectName(QStringLiteral("SmartMenuXP3"));
    menuBar3_->setNativeMenuBar(false);
    menuBar3_->hide();
    image14_ = part(QStringLiteral("Image14"));
    image14_->setToolTip(QStringLiteral("窗体最前 [;]"));
    image10_ = part(QStringLiteral("Image10"));
    image10_->setToolTip(QStringLiteral("最小化 [Num Del]"));
    image12_ = part(QStringLiteral("Image12"));
    image13_ = part(QStringLiteral("Image13"));
    image13_->setToolTip(QStringLiteral("关闭 [Ctrl+Q]"));
    bye_ = part(QStringLiteral("Bye"));
    bye_->setToolTip(QStringLiteral("关闭 [Alt+F4]"));
    min_ = part(QStringLiteral("MIN"));
    max_ = part(QStringLiteral("MAX"));
    putTop_ = part(QStringLiteral("PutTop"));
    // These images look pressed while held down.
    for (SkinPart *sp : {image14_, image10_, image12_, image13_, bye_, min_, max_, putTop_})
        sp->setSunkenWhilePressed(true);

    // Side panel: the playlist, then the option panel with its pages.
    pathBack_ = part(QStringLiteral("PATHBOX"));
    // Two names for the same playlist panel widget.
    pathBox_ = pathBack_;
    label28_ = new QLabel(kUnsavedListTitle, pathBack_);
    label28_->setObjectName(QStringLiteral("Label28"));
    label28_->setAlignment(Qt::AlignCenter);
    // The five list buttons in fixed order; the connects below use their index (0 files, 1 folder,
    // 2 web, 3 remove, 4 remove menu).
    const struct {
        const char *name, *text, *tip;
    } buttons[] = {{"Label29", "+F", "添加文件 [Ctrl+O]"}, {"Label31", "+D", "添加文件夹 [Ctrl+D]"},
                   {"Label36", "+W", "添加网络Flash文件 [Ctrl+W]"}, {"Label27", " -", "从列表中清除 [Delete]"},
                   {"Label37", "-A", ""}};
    for (const auto &b : buttons) {
        auto *sp = new SkinPart(QString::fromLatin1(b.name), pathBack_);
        sp->setText(QString::fromLatin1(b.text));
        // Tooltips are UTF-8 text; the last button has none.
        sp->setToolTip(QString::fromUtf8(b.tip));
        sp->setSunkenWhilePressed(true);
        listButtons_ << sp;
    }
    // If this order changes, the connects below must change with it.
    connect(listButtons_[0], &SkinPart::clicked, this, &Form2::chooseAndAddFiles);
    connect(listButtons_[1], &SkinPart::clicked, this, &Form2::chooseAndAddFolder);
    connect(listButtons_[2], &SkinPart::clicked, this, [this] { host().addWebFile(); });
    connect(listButtons_[3], &SkinPart::clicked, this, [this] { removeSelected(); });
    connect(listButtons_[4], &SkinPart::clicked, this, [this] {
        // Opened at the pointer's position at the time of the click.
        menus_->openPopup(QStringLiteral("keyListRemove"), QCursor::pos().x(), QCursor::pos().y());
    });
    // The title label's clicks are handled in eventFilter.
    label28_->installEventFilter(this);
    list2_ = new BrelwickList(pathBack_);
    list2_->setObjectName(QStringLiteral("List2"));
    // HScroll3 moves the rows sideways; "|" (Command3) turns the alignment.
    hscroll3_ = new QScrollBar(Qt::Horizontal, pathBack_);
    hscroll3_->setObjectName(QStringLiteral("HScroll3"));
    // Each scroll step moves the rows 10 px further left: value 3 gives an offset of 1 - 30 = -29.
    connect(hscroll3_, &QScrollBar::valueChanged, this, [this](int v) { list2_->setHorizontalOffset(1 - v * 10); });
    command3_ = new SkinPart(QStringLiteral("Command3"), pathBack_);
    command3_->setText(QStringLiteral("|"));
    command3_->setSunkenWhilePressed(true);
    // Hidden until layoutNow finds alignment allowed.
    command3_->setVisible(false);
    connect(command3_, &SkinPart::clicked, this, [this] {
        // Cycles through the three alignments 0, 1, 2 and back to 0, then returns focus to the
        // list.
        list2_->setRowAlignment((list2_->rowAlignment() + 1) % 3);
        list2_->setFocus();
    });
    // Double-click plays the selected row, then refreshes the controls.
    connect(list2_, &QListWidget::itemDoubleClicked, this, [this] { playback_->playSelected(); updateControls(); });
    // A right press on a row opens the list menu alone.
    list2_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Right-clicks on empty space below the rows open nothing.
    connect(list2_, &QListWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (!list2_->itemAt(at))
            return;
        // The menu needs global coordinates; the request position is in viewport coordinates.
        const QPoint g = list2_->viewport()->mapToGlobal(at);
        menus_->openPopup(QStringLiteral("keyList"), g.x(), g.y());
    });
    // The full-path tooltip only shows when the option is ticked and the row maps to a playlist
    // path; otherwise it is cleared.
    connect(list2_, &QListWidget::itemEntered, this, [this](QListWidgetItem *it) {
        const int row = list2_->row(it);
        list2_->setToolTip(options_.ticked(Sets::ListFullPathTip) && row >= 0 && row < list_.paths.size() ? list_.paths[row] : QString());
    });
    setBox_ = part(QStringLiteral("SETBOX"));
    label64_ = new SkinPart(QStringLiteral("Label64"), setBox_);
    label64_->setText(FunctionPanel::title(0));
    image11_ = new SkinPart(QStringLiteral("Image11"), setBox_);
    image11_->setSunkenWhilePressed(true);
    // The close image on the option panel hides the panel and resets the remembered page.
    connect(image11_, &SkinPart::clicked, this, &Form2::closeOptionPanel);
    const char *pageNames[] = {"画面", "功能", "模式"};
    // Three option pages and their tabs. Only the first page is visible at first; openTab switches
    // them later.
    for (int i = 0; i < 3; ++i) {
        pages_[i] = new SkinPart(QStringLiteral("InSetBox(%1)").arg(i), setBox_);
        pages_[i]->setVisible(i == 0);
        tabs_[i] = part(QStringLiteral("Key(%1)").arg(i));
        tabs_[i]->setText(QString::fromUtf8(pageNames[i]));
        tabs_[i]->setSunkenWhilePressed(true);
        // Each tab captures its own index.
        connect(tabs_[i], &SkinPart::clicked, this, [this, i] { openTab(i); });
    }
    fixedRow_ = new QWidget(setBox_);
    fixedRow_->setObjectName(QStringLiteral("FixedRow"));
    // SecondPlayers and FunctionPanel are built here because the panel's pages and fixed row must
    // already exist.
    second_ = new SecondPlayers(*this);
    panel_ = new FunctionPanel(*this, pages_, fixedRow_);
    splitter_ = part(QStringLiteral("Picture14"));
    splitter_->setToolTip(QStringLiteral("调整面板尺寸"));
    splitter_->setCursor(Qt::SizeVerCursor);
    // aboutBox_ is the same widget as effectPanel_; layoutNow places it through that name.
    effectPanel_ = new EffectPanel(fxLib_ ? &fxLib_->table() : nullptr, c);
    aboutBox_ = effectPanel_;
    aboutBox_->hide();
    filter_ = new LiveFilter(*this);
    connect(effectPanel_, &EffectPanel::hideRequested, this, &Form2::toggleEffectPanel);
    connect(effectPanel_, &EffectPanel::changed, this, [this] { filter_->tick(); });
    // Before a preset is applied, the user is offered to switch the filter on. The hook always
    // returns true, so the preset is applied whatever the answer.
    effectPanel_->beforePreset = [this] {
        if (!filter_->on()) {
            QString q = QStringLiteral("您没有打开滤镜开关，是否现在打开？");
            // Only mentioned when echo is on, since switching the filter on closes it.
            if (second_->echoOn())
                q += QStringLiteral("\n(但这会关闭混响效果!)");
            if (QMessageBox::question(this, QStringLiteral("没有开启滤镜！"), q, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
                filter_->switchOn();
        }
        return true;
    };
    // Overlay paths are resolved against the program folder.
    effectPanel_->loadOverlay = [this](const QString &path) { return QImage(folder_.path(path)); };
    effectPanel_->chooseColour = [this] { chooseEffectColour(); };
    // The switch of the live filter mode, the current effect and the null filter.
    cmdFilters_ = new SkinPart(QStringLiteral("cmdFilters"), c);
    cmdFilters_->setToolTip(QStringLiteral("滤镜开关 [Ins]"));
    cmdFilters_->setText(QStringLiteral("滤镜"));
    cmdFilters_->setSunkenWhilePressed(true);
    // Goes through the command host, so the button and the menu command share one path.
    connect(cmdFilters_, &SkinPart::clicked, this, [this] { host().toggleFilterDisplay(); });
    filterPic_ = new SkinPart(QStringLiteral("FilterPIC"), c);
    image8_ = new SkinPart(QStringLiteral("Image8"), c);
    image8_->setToolTip(QStringLiteral("空滤镜"));
    image8_->setText(QStringLiteral("空"));
    image8_->setSunkenWhilePressed(true);
    connect(image8_, &SkinPart::clicked, this, [this] { filter_->toggleNullFilter(); });

    // The player now belongs to the client area; layoutNow positions it.
    player_->setParent(c);
    player_->setObjectName(QStringLiteral("ShockwaveFlash1"));

    // Control bar: the strip with the transport and the bars, the status area.
    picShape_ = part(QStringLiteral("picShape"), SkinPart::Fill::Tile);
    // Builds a transport button whose click runs the action and then updateControls. The generic
    // slot lets each button capture its own lambda.
    auto transport = [this](const QString &name, const QString &tip, auto slot) {
        auto *b = new SkinPart(name, picShape_);
        b->setToolTip(tip);
        b->setSunkenWhilePressed(true);
        connect(b, &SkinPart::clicked, this, [this, slot] {
            slot();
            updateControls();
        });
        return b;
    };
    // Play also restarts the position timer, which drags and other windows may have stopped.
    playPic_ = transport(QStringLiteral("PLAY"), QStringLiteral("播放 [Space]"), [this] { playback_->play(); timer1_.start(); });
    // Pause shares Play's place; updateControls shows whichever of the two fits the current state.
    puPic_ = transport(QStringLiteral("PU"), QStringLiteral("暂停 [Space]"), [this] { playback_->pause(); });
    stPic_ = transport(QStringLiteral("ST"), QStringLiteral("停止 [Esc]"), [this] { playback_->stop(); });
    bkPic_ = transport(QStringLiteral("BK"), QStringLiteral("快退 [PageUp]"), [this] { playback_->fastBackward(); });
    fdPic_ = transport(QStringLiteral("FD"), QStringLiteral("快进 [PageDown]"), [this] { playback_->fastForward(); });
    // The strip draws the loop and progress bars on top of the slider's transparent groove.
    strip_ = new ProgressStrip(*playback_, picShape_);
    slider1_ = new QSlider(Qt::Horizontal, picShape_);
    slider1_->setObjectName(QStringLiteral("Slider1"));
    slider1_->setStyleSheet(QStringLiteral("QSlider::groove:horizontal{height:3px;background:transparent;}"
                                           "QSlider::handle:horizontal{width:7px;margin:-4px 0;background:#f0f0f0;border-radius:3px;}"));
    // The playback may land elsewhere than the requested frame; the slider is then snapped to the
    // real position so both agree.
    connect(slider1_, &QSlider::sliderMoved, this, [this](int v) {
        playback_->seek(v);
        if (slider1_->value() != playback_->position())
            slider1_->setValue(playback_->position());
        updateControls();
    });
    keys_ = part(QStringLiteral("Keys"), SkinPart::Fill::Tile);
    imageBar_ = new SkinPart(QStringLiteral("ImageBar"), keys_, SkinPart::Fill::Tile);
    label5_ = new QLabel(keys_);
    label5_->setObjectName(QStringLiteral("Label5"));
    // Label1 is the frame or time text, Label2 the percent or download text, Label5 the file name;
    // eventFilter opens the frame locator when Label1 or Label2 is clicked.
    label1_ = new QLabel(QStringLiteral("0/0"), keys_);
    label1_->setObjectName(QStringLiteral("Label1"));
    label2_ = new QLabel(QStringLiteral("[0%]"), keys_);
    label2_->setObjectName(QStringLiteral("Label2"));
    userControl11_ = new UserControl1(keys_);
    userControl11_->setObjectName(QStringLiteral("UserControl11"));
    picture9_ = part(QStringLiteral("Picture9"));
    picture9_->setToolTip(QStringLiteral("隐藏/显示控制面板 [BackSpace]"));
    picture9_->setSunkenWhilePressed(true);
    connect(picture9_, &SkinPart::clicked, this, &Form2::togglePanel);

    // Window commands of the images.
    for (SkinPart *sp : {image13_, bye_})
        connect(sp, &SkinPart::clicked, this, [this] {
            // In drawing mode the close button leaves the mode.
            if (drawing_ && drawing_->on())
                drawing_->leave();
            else
                close();
        });
    // Both minimise images, the caption one and the small corner one, minimise the same way.
    for (SkinPart *sp : {image10_, min_})
        connect(sp, &SkinPart::clicked, this, &Form2::minimiseWindow);
    // Each click flips the current on-top state.
    for (SkinPart *sp : {image14_, putTop_})
        connect(sp, &SkinPart::clicked, this, [this] { setAlwaysOnTop(!onTop_); });

    // Moving by the caption, the left and top edges and the panel backgrounds.
    for (SkinPart *sp : {menuBox_, image1_, image3_, pathBack_, setBox_, label64_}) {
        connect(sp, &SkinPart::pressed, this, [this](QPoint g) { startDrag(Drag::Move, g); });
        connect(sp, &SkinPart::dragged, this, &Form2::continueDrag);
        connect(sp, &SkinPart::released, this, &Form2::endDrag);
    }
    // Each edge or corner resize part, and the splitter, passes its own drag kind. The kind is
    // copied into a plain variable so the lambda captures a value, not a structured binding.
    for (auto [sp, d] : {std::pair{corner_, Drag::ResizeCorner}, std::pair{image2_, Drag::ResizeRight},
                         std::pair{image4_, Drag::ResizeBottom}, std::pair{splitter_, Drag::Splitter}}) {
        const Drag kind = d;
        connect(sp, &SkinPart::pressed, this, [this, kind](QPoint g) { startDrag(kind, g); });
        connect(sp, &SkinPart::dragged, this, &Form2::continueDrag);
        connect(sp, &SkinPart::released, this, &Form2::endDrag);
    }
    // Right presses on the panel backgrounds open the shared right-click menu at the press
    // position.
    for (SkinPart *sp : {pathBack_, setBox_, pages_[0], pages_[1], pages_[2]})
        connect(sp, &SkinPart::rightPressed, this, [this](QPoint g) { menus_->openPopup(QStringLiteral("keyRightMenu"), g.x(), g.y()); });
    // Double-clicking the left edge toggles the side panel, except in drawing mode.
    connect(image1_, &SkinPart::doubleClicked, this, [this] {
        if (!playback_->modes.drawing)
            togglePanel();
    });
    // The bottom edge switches the live filter mode.
    connect(image4_, &SkinPart::doubleClicked, this, [this] { host().toggleFilterDisplay(); });
    // With the option set to "1" a top-edge double-click closes the window; any other value opens
    // full screen.
    connect(image3_, &SkinPart::doubleClicked, this, [this] {
        if (options_.text(Sets::TopEdgeDoubleClick) == QLatin1String("1"))
            close();
        else
            openFullScreen();
    });
    // Full screen: the caption image, the title image, the caption strip.
    image12_->setToolTip(QStringLiteral("全屏播放 [Ctrl+Enter]"));
    max_->setToolTip(QStringLiteral("全屏播放"));
    for (SkinPart *sp : {image12_, max_})
        connect(sp, &SkinPart::clicked, this, &Form2::openFullScreen);
    // Caption double-click opens full screen, except in drawing mode.
    connect(menuBox_, &SkinPart::doubleClicked, this, [this] {
        if (!playback_->modes.drawing)
            openFullScreen();
    });
    // The frame and percent labels open the frame locator.
    for (QLabel *l : {label1_, label2_}) {
        l->setCursor(Qt::PointingHandCursor);
        l->setToolTip(QStringLiteral("帧定位"));
        l->installEventFilter(this);
    }
    // Drops stay off until the AllowDrop option turns them on.
    setAcceptDrops(false);
    // The initial size is 9000 × 6000 twips, rounded up to whole pixels: 600 × 400.
    resize((9000 + 14) / 15, (6000 + 14) / 15);
}

// Loads into a separate Skin and only then replaces skin_. If both the requested skin and the
// first skin in the folder fail, it returns false and the current skin and pictures stay as they
// were.
bool Form2::applySkin(const QString &skinFile)
{
    const QString skins = folder_.path(u"\\skins");
    Skin next;
    // A missing or broken skin falls back to the first skin listed in the folder.
    if (!next.load(skins, skinFile)) {
        const QStringList all = listSkins(skins);
        if (all.isEmpty() || !next.load(skins, all.first()))
            return false;
    }
    skin_ = next;
    const QString dir = skin_.pictureFolder(skins);
    // Every picture comes from the skin's picture folder by fixed file name. A missing file gives
    // a null pixmap, which some parts, such as the progress strip, ignore.
    auto pic = [&](const char *name) { return QPixmap(dir + QLatin1Char('/') + QString::fromLatin1(name)); };
    for (SkinPart *sp : {image3_, image4_})
        sp->setPicture(pic("top.jpg"));
    for (SkinPart *sp : {image1_, image2_, corner_})
        sp->setPicture(pic("left.jpg"));
    bye_->setPicture(pic("!END.jpg"));
    min_->setPicture(pic("!min.jpg"));
    max_->setPicture(pic("!max.jpg"));
    putTop_->setPicture(pic("!top.jpg"));
    image14_->setPicture(pic("menu0.jpg"));
    image12_->setPicture(pic("menu1.jpg"));
    image10_->setPicture(pic("menu2.jpg"));
    image13_->setPicture(pic("menu3.jpg"));
    image11_->setPicture(pic("menu4.jpg"));
    label64_->setPicture(pic("title.jpg"));
    for (SkinPart *sp : {pathBack_, pages_[0], pages_[1], pages_[2]})
        sp->setPicture(pic("main.jpg"));
    for (SkinPart *sp : listButtons_)
        sp->setPicture(pic("key-01.jpg"));
    for (SkinPart *sp : {tabs_[0], tabs_[1], tabs_[2], splitter_, picture9_})
        sp->setPicture(pic("key-00.jpg"));
    playPic_->setPicture(pic("play.jpg"));
    puPic_->setPicture(pic("pt.jpg"));
    stPic_->setPicture(pic("stop.jpg"));
    bkPic_->setPicture(pic("bk.jpg"));
    fdPic_->setPicture(pic("fd.jpg"));
    picShape_->setPicture(pic("mainbar.jpg"));
    keys_->setPicture(pic("bar.jpg"));
    menuBox_->setPicture(pic("title.jpg"));
    // Colours: the back colour behind, the text colour on the labels.
    auto qcolour = [](int platform) { return QColor(platform & 0xFF, (platform >> 8) & 0xFF, (platform >> 16) & 0xFF); };
    const QColor back = qcolour(skin_.backColour), text = qcolour(skin_.textColour);
    QPalette pal = client_->palette();
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::WindowText, text);
    // The list background is slightly lighter than the window background.
    pal.setColor(QPalette::Base, back.lighter(104));
    pal.setColor(QPalette::Text, text);
    client_->setPalette(pal);
    list2_->setPalette(pal);
    for (SkinPart *sp : listButtons_)
        sp->setTextColour(text);
    label64_->setTextColour(text);
    panel_->applySkin(pic, text);
    for (SkinPart *sp : tabs_)
        sp->setTextColour(text);
    const QString labelStyle = QStringLiteral("color: rgb(%1,%2,%3); background: transparent;");
    // The status labels wear the skin's text colour.
    for (QLabel *l : {label1_, label2_, label5_})
        l->setStyleSheet(labelStyle.arg(text.red()).arg(text.green()).arg(text.blue()));
    strip_->setPicture(pic("slider.jpg"));
    imageBar_->setPicture(pic("bar.jpg"));
    label28_->setStyleSheet(labelStyle.arg(text.red()).arg(text.green()).arg(text.blue()));
    // The volume control takes the raw packed colours and must be redrawn to show them.
    userControl11_->Fcolor = skin_.textColour;
    userControl11_->Bcolor = skin_.backColour;
    userControl11_->Redraw();
    const QString menuSheet = menuStyleSheet(back, text);
    // The menus must already exist, so applySkin may only run after buildMenus.
    for (SmartMenu *m : {smartMenu1_.get(), smartMenu2_.get(), smartMenu3_.get()})
        m->setStyleSheet(menuSheet);
    // With the default text colour option ticked, the selected text colour follows each skin.
    if (options_.ticked(Sets::DefaultTextColour)) {
        colours_.selectedText = skin_.textColour;
        list2_->setHighlightColours(colours_);
    }
    update();
    return true;
}

// Converts the window size to twips (×15) and gathers the options that shape the layout.
LayoutInput Form2::layoutInput() const
{
    LayoutInput in;
    in.width = width() * 15;
    in.height = height() * 15;
    // The caption and control strip disappear only when the side panel is hidden and the hide mode
    // option is "1".
    const bool allHidden = !panelShown_ && options_.text(Sets::HidePanelMode) == QLatin1String("1");
    in.allHidden = allHidden;
    // 375 twips is 25 px of caption, 330 twips is 22 px of strip.
    in.caption = allHidden ? 0 : 375;
    in.strip = allHidden ? 0 : 330;
    in.panel = panelShown_ ? 1800 : 0;
    in.filterPanel = effectPanelOn_ ? 1800 : 0;
    in.optionPanelOpen = optionPanelOpen_ && panelShown_;
    in.optionPanelHeight = optionPanelHeight_;
    // Sizing rule 3 means a fixed size taken from the two options below.
    in.fixedSize = options_.integer(Sets::SizingRule) == 3;
    in.fixedWidth = options_.text(Sets::FixedWidth).toInt();
    in.fixedHeight = options_.text(Sets::FixedHeight).toInt();
    // Unparsable or extreme option values are clamped: scroll bar widths to 9..32 px, horizontal
    // bar heights to 12..32 px.
    in.scrollBarWidth = std::clamp(options_.text(Sets::ScrollBarWidth).toInt(), 9, 32);
    in.hbarHeight = std::clamp(options_.text(Sets::HScrollHeight).toInt(), 12, 32);
    return in;
}

// Computes the twip layout, then places every part in pixels. If the layout wants another window
// size, it only resizes; the resulting resizeEvent calls layoutNow again with the new size.
void Form2::layoutNow()
{
    const LayoutInput in = layoutInput();
    layout_ = layoutWindow(in);
    squeezed_ = layout_.squeezed;
    if (layout_.width != in.width || layout_.height != in.height) {
        resize((layout_.width + 14) / 15, (layout_.height + 14) / 15);
        return; // resizeEvent lays out again
    }
    // Positions are truncated and sizes rounded up to whole pixels: a width of 1800 twips gives
    // 120 px, 1801 gives 121.
    auto px = [](const QRect &r) { return QRect(r.x() / 15, r.y() / 15, (r.width() + 14) / 15, (r.height() + 14) / 15); };
    const Layout &l = layout_;
    image1_->setGeometry(px(l.leftEdge));
    const int edgePx = l.leftEdge.width() / 15;
    // The right edge is placed from the window's actual pixel width, so it touches the right side
    // exactly.
    image2_->setGeometry(width() - edgePx, 0, edgePx, height());
    image3_->setGeometry(px(l.topEdge));
    image4_->setGeometry(px(l.bottomEdge));
    // The corner grip is a 150-twip (10 px) square moved 30 px right and down from the layout's
    // corner point.
    corner_->setGeometry(px(QRect(l.corner.x(), l.corner.y(), 150, 150)).translated((600 - 150) / 15, (600 - 150) / 15));
    const bool allHidden = in.allHidden;
    menuBox_->setVisible(!allHidden);
    menuBox_->setGeometry(px(l.captionStrip));
    // The menu bar leaves room at the right for the four 20-px caption images plus 8 px.
    menuBar1_->setGeometry(0, 0, std::max(0, menuBox_->width() - 4 * 20 - 8), menuBox_->height());
    menuBar3_->setGeometry(menuBar1_->geometry());
    // Caption images sit inside the caption strip, from its right end.
    const int capW = 20, capH = std::max(1, menuBox_->height() - 2);
    // Caption images are placed from the right end of the strip: close, full screen, minimise,
    // then on-top with an extra 4 px gap.
    image13_->setGeometry(menuBox_->x() + menuBox_->width() - 1 * capW - 2, menuBox_->y() + 1, capW, capH);
    image12_->setGeometry(menuBox_->x() + menuBox_->width() - 2 * capW - 2, menuBox_->y() + 1, capW, capH);
    image10_->setGeometry(menuBox_->x() + menuBox_->width() - 3 * capW - 2, menuBox_->y() + 1, capW, capH);
    image14_->setGeometry(menuBox_->x() + menuBox_->width() - 4 * capW - 6, menuBox_->y() + 1, capW, capH);
    for (SkinPart *sp : {image13_, image12_, image10_, image14_})
        sp->setVisible(!allHidden);
    // The small corner buttons replace the caption images only while everything is hidden.
    for (SkinPart *sp : {bye_, max_, min_, putTop_})
        sp->setVisible(allHidden);
    // Corner buttons in 20-px steps from the top right; the on-top button has an extra 4 px gap.
    bye_->setGeometry(width() - 20, 0, 20, 20);
    max_->setGeometry(width() - 40, 0, 20, 20);
    min_->setGeometry(width() - 60, 0, 20, 20);
    putTop_->setGeometry(width() - 84, 0, 20, 20);

    {
        // Whole pixels: the movie reaches the right edge exactly.
        QRect pr = px(l.player);
        // The right edge is set from whole pixels rather than the rounded twip width, so the movie
        // ends right against the effect panel or the right edge.
        pr.setRight(width() - edgePx - l.filterPanel.width() / 15 - 1);
        player_->setGeometry(pr);
    }
    // The side panel sits beside the movie, level with it.
    const int panelTop = l.player.y() / 15;
    // With the panel hidden, in.panel is 0, so every panel part gets zero width.
    const int panelW = in.panel / 15;
    pathBack_->setVisible(panelShown_);
    const int listH = (l.playlistPanel.height() + 14) / 15;
    // The playlist panel starts at the movie's top, just right of the left edge.
    pathBack_->setGeometry(l.leftEdge.width() / 15, panelTop, panelW, std::max(0, listH));
    label28_->setGeometry(0, 2, panelW, 18);
    // Five equal buttons: a 120-px panel gives 24-px slots with 22-px buttons at x = 1, 25, 49,
    // 73, 97.
    const int bw = panelW / 5;
    for (int i = 0; i < listButtons_.size(); ++i)
        listButtons_[i]->setGeometry(i * bw + 1, 22, bw - 2, 18);
    {
        // The horizontal bar is record 56 pixels high; the alignment button
        // sits at its right, as wide as the vertical scroll bar.
        const int barH = std::clamp(options_.text(Sets::HScrollHeight).toInt(), 12, 32);
        const int sbw = std::clamp(options_.text(Sets::ScrollBarWidth).toInt(), 9, 32);
        // The list starts at y 44, below the title (2–20) and the buttons (22–40). A 300-px panel
        // with a 16-px bar gives a 236-px list and puts the bar at y 280.
        const int listH = std::max(0, pathBack_->height() - 48 - barH);
        list2_->setGeometry(2, 44, std::max(0, panelW - 4), listH);
        const bool align = list2_->alignmentAllowed();
        // The bar gives up the alignment button's width only when alignment is allowed.
        hscroll3_->setGeometry(2, 44 + listH, std::max(0, panelW - 4 - (align ? sbw : 0)), barH);
        command3_->setGeometry(panelW - 2 - sbw, 44 + listH, sbw, barH);
        command3_->setVisible(align);
    }
    const bool options = in.optionPanelOpen;
    setBox_->setVisible(options);
    for (SkinPart *t : tabs_)
        t->setVisible(panelShown_);
    splitter_->setVisible(options);
    // The tabs sit right under the playlist panel, each a third of its width and 17 px high.
    const int tabsTop = panelTop + pathBack_->height();
    for (int i = 0; i < 3; ++i)
        tabs_[i]->setGeometry(l.leftEdge.width() / 15 + i * panelW / 3, tabsTop, panelW / 3, 17);
    const int optTop = tabsTop + 17;
    // The option box runs from under the tabs to 2 px above the control strip, and is never
    // negative.
    const int optH = std::max(0, (l.strip.y() / 15) - optTop - 2);
    setBox_->setGeometry(l.leftEdge.width() / 15, optTop, panelW, optH);
    label64_->setGeometry(0, 0, panelW, 18);
    image11_->setGeometry(panelW - 17, 1, 16, 16);
    const int rowH = 20;
    for (SkinPart *pg : pages_)
        pg->setGeometry(0, 18, panelW, std::max(0, optH - 18 - rowH));
    // The row sits no higher than y 18, so in a very short box it overlaps the pages instead of
    // the title.
    fixedRow_->setGeometry(0, std::max(18, optH - rowH), panelW, rowH);
    panel_->placeRow(panelW);
    // The splitter is a 4-px grip just above the tabs.
    splitter_->setGeometry(l.leftEdge.width() / 15, tabsTop - 4, panelW, 4);
    aboutBox_->setGeometry(px(l.filterPanel));
    // Raised so the effect panel stays above the movie.
    aboutBox_->raise();

    picShape_->setVisible(in.strip > 0);
    keys_->setVisible(in.strip > 0);
    const int stripTop = l.strip.y() / 15, stripH = std::max(1, in.strip / 15);
    // The transport strip takes 5/8 of the width between the edges; the status area takes the
    // rest.
    const int stripW = (width() - 2 * (l.leftEdge.width() / 15)) * 5 / 8;
    picShape_->setGeometry(l.leftEdge.width() / 15, stripTop, stripW, stripH);
    // The buttons start at x 22, past the panel toggle, 26 px wide in 27-px steps: play 22, stop
    // 49, back 76, forward 103, ending at x 130.
    int x = 22;
    for (SkinPart *b : {playPic_, stPic_, bkPic_, fdPic_}) {
        b->setGeometry(x, 0, 26, stripH);
        x += 27;
    }
    puPic_->setGeometry(playPic_->geometry());
    // The progress strip and the slider both start 6 px after the last button.
    strip_->setGeometry(x + 6, 2, std::max(10, stripW - x - 10), 8);
    slider1_->setGeometry(x + 6, 10, std::max(10, stripW - x - 10), std::max(4, stripH - 10));
    keys_->setGeometry(picShape_->x() + stripW, stripTop, width() - picShape_->x() - stripW - l.leftEdge.width() / 15, stripH);
    label1_->setGeometry(6, 0, 70, stripH);
    // Label2 follows Label1's text width, so it moves as the frame text grows.
    label2_->setGeometry(label1_->x() + label1_->sizeHint().width() + 2, 0, 44, stripH);
    label5_->setGeometry(label2_->x() + 46, 0, std::max(0, keys_->width() - label2_->x() - 50), stripH);
    imageBar_->setGeometry(label5_->geometry());
    // Lowered so the status labels draw over the bar picture.
    imageBar_->lower();
    {
        // The filter switch, the current effect and the null filter at the
        // right end of the status area.
        const int h = std::max(4, stripH - 4), right = keys_->x() + keys_->width() - 4;
        // From the right: the null filter, the current effect, then the filter switch, each 2 px
        // from its neighbour.
        image8_->setGeometry(right - 22, stripTop + 2, 22, h);
        filterPic_->setGeometry(right - 22 - 26, stripTop + 2, 24, h);
        cmdFilters_->setGeometry(right - 22 - 26 - 36, stripTop + 2, 34, h);
        for (SkinPart *sp : {cmdFilters_, filterPic_, image8_}) {
            sp->setVisible(in.strip > 0);
            // Raised because they overlap the status area.
            sp->raise();
        }
        // Shrinks the file name label so that the volume control and its gaps fit between it and
        // the filter switch.
        label5_->resize(std::max(0, cmdFilters_->x() - keys_->x() - label5_->x() - 4 - UserControl1::kWidth - 6), label5_->height());
        userControl11_->move(label5_->x() + label5_->width() + 4, (stripH - UserControl1::kHeight) / 2);
    }
    // The panel toggle sits at the strip's left, in the 22 px the buttons leave free.
    picture9_->setGeometry(2, stripTop + 2, 16, std::max(4, stripH - 4));
    picture9_->raise();
    second_->place();
    // Drawing mode may not exist yet when the first layouts run during construction.
    if (drawing_)
        drawing_->place();
}

// The new size is computed from the current size before the flag flips, then the window is resized
// and laid out, and the menus are rebuilt to show the new state.
void Form2::togglePanel()
{
    const bool showing = !panelShown_;
    const bool allHidden = options_.text(Sets::HidePanelMode) == QLatin1String("1");
    const QSize twips = togglePanelSize(QSize(width() * 15, height() * 15), showing, allHidden, false);
    panelShown_ = showing;
    resize((twips.width() + 14) / 15, (twips.height() + 14) / 15);
    layoutNow();
    menus_->RebuildMenus();
}

// Page 0 means no option page is open; collectState saves it as such.
void Form2::closeOptionPanel()
{
    optionPanelOpen_ = false;
    functionPage_ = 0;
    layoutNow();
}

// The settings dialog is hidden first, so it does not stay stacked under or over the main window.
void Form2::setAlwaysOnTop(bool on)
{
    if (form3_)
        form3_->hide();
    onTop_ = on;
    image14_->setBorder(on);
    putTop_->setBorder(on);
    const bool visible = isVisible();
    // Changing a window flag hides a visible widget in Qt, so a visible window is shown again
    // right after.
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        show();
    menus_->setMainChecked(QStringLiteral("keyOnTop"), on);
}

// Uses the tray only when the option is ticked and the desktop has a tray; otherwise it minimises
// normally.
void Form2::minimiseWindow()
{
    // To the notification area when asked and the desktop has one.
    if (options_.ticked(Sets::MinimiseToTray) && QSystemTrayIcon::isSystemTrayAvailable()) {
        // The tray icon is created and painted once, a circle with a play triangle, and reused on
        // later minimises.
        if (!tray_) {
            tray_ = new QSystemTrayIcon(this);
            QPixmap icon(32, 32);
            icon.fill(Qt::transparent);
            QPainter p(&icon);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(0x4A, 0x9B, 0xF0));
            p.setPen(Qt::NoPen);
            p.drawEllipse(1, 1, 30, 30);
            p.setBrush(Qt::white);
            const QPointF tri[] = {{12, 8}, {25, 16}, {12, 24}};
            p.drawPolygon(tri, 3);
            p.end();
            tray_->setIcon(QIcon(icon));
            tray_->setToolTip(QStringLiteral("Orvane(Orvane)"));
            connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
                // Only a click or a double-click restores; other activations, such as the context
                // menu, are ignored.
                if (r != QSystemTrayIcon::Trigger && r != QSystemTrayIcon::DoubleClick)
                    return;
                tray_->hide();
                showNormal();
                raise();
                activateWindow();
            });
        }
        // The window is hidden instead of minimised, so only the tray icon remains.
        tray_->show();
        hide();
        return;
    }
    showMinimized();
}

// Remembers the press point and the geometry at that moment, so every move is computed from the
// start, not added up step by step.
void Form2::startDrag(Drag d, QPoint global)
{
    drag_ = d;
    dragStart_ = global;
    geometryAtPress_ = geometry();
    // Position updates pause while dragging; endDrag restarts them whether they were running
    // before or not.
    timer1_.stop();
}

void Form2::continueDrag(QPoint global)
{
    const QPoint delta = global - dragStart_;
    switch (drag_) {
    case Drag::Move:
        move(geometryAtPress_.topLeft() + delta);
        break;
    case Drag::ResizeCorner:
    case Drag::ResizeRight:
    case Drag::ResizeBottom: {
        // Only corner and right drags change the width; only corner and bottom drags change the
        // height.
        int w = geometryAtPress_.width() + (drag_ != Drag::ResizeBottom ? delta.x() : 0);
        int h = geometryAtPress_.height() + (drag_ != Drag::ResizeRight ? delta.y() : 0);
        // The minimum size is 7300 × 4000 twips, rounded up: 487 × 267 px.
        w = std::max(w, (7300 + 14) / 15);
        h = std::max(h, (4000 + 14) / 15);
        // Under sizing rule 2 the height follows the width's ratio: 4:3 at 640 px gives 480. A
        // zero or unparsable ratio leaves the height free.
        if (options_.integer(Sets::SizingRule) == 2) {
            const int rw = options_.text(Sets::RatioWidth).toInt(), rh = options_.text(Sets::RatioHeight).toInt();
            if (rw > 0 && rh > 0)
                h = std::max((4000 + 14) / 15, w * rh / rw);
        }
        resize(w, h);
        break;
    }
    case Drag::Splitter: {
        // The splitter's new top is clamped against the window height in twips.
        const int topTwips = clampSplitterTop((splitter_->y() + delta.y()) * 15, height() * 15);
        // Moving the splitter down shrinks the option panel by the same amount: 10 px down takes
        // 150 twips off its height, which never drops below 0.
        optionPanelHeight_ = std::max(0, optionPanelHeight_ - (topTwips - splitter_->y() * 15));
        // Unlike move and resize, the splitter works in steps, so the start point moves with each
        // step.
        dragStart_ = global;
        layoutNow();
        break;
    }
    case Drag::None:
        break;
    }
}

void Form2::endDrag()
{
    // Any later move without a press is ignored, since Drag::None does nothing.
    drag_ = Drag::None;
    timer1_.start();
}

void Form2::buildMenus()
{
    // Three menu controls: the main bar, the popups and the drawing bar.
    // The main bar's accelerators belong to the window, so they work while
    // the bar is out of sight; they are the window's only keys.
    commandHost_ = std::make_unique<Form2CommandHost>(*this);
    // The popup menu has no bar. The drawing menu's control gets no window, so, unlike the other
    // two, it does not attach to this window.
    smartMenu1_ = std::make_unique<SmartMenu>(QStringLiteral("SmartMenuXP1"), menuBar1_, this);
    smartMenu2_ = std::make_unique<SmartMenu>(QStringLiteral("SmartMenuXP2"), nullptr, this);
    smartMenu3_ = std::make_unique<SmartMenu>(QStringLiteral("SmartMenuXP3"), menuBar3_, nullptr);
    // The menu commands reach the window only through the host interface.
    menus_ = std::make_unique<MenuCommands>(*commandHost_, options_, folder_, *smartMenu1_, *smartMenu2_, *smartMenu3_);
}

void Form2::setZoomKnob(int twips)
{
    panel_->setKnobLeft(twips);
}

// Tabs are numbered from 0, but functionPage_ stores them from 1, so 0 means closed.
void Form2::openTab(int i)
{
    functionPage_ = i + 1;
    label64_->setText(FunctionPanel::title(i));
    for (int k = 0; k < 3; ++k) {
        pages_[k]->setVisible(k == i);
        // The chosen tab gets the border that marks it as current.
        tabs_[k]->setBorder(k == i);
    }
    // Lays out only when the panel opens; switching between tabs of an open panel only changes
    // visibility.
    if (!optionPanelOpen_) {
        optionPanelOpen_ = true;
        layoutNow();
    }
}

bool Form2::eventFilter(QObject *watched, QEvent *event)
{
    // The list title opens the list management menu below itself.
    if ((watched == label1_ || watched == label2_) && event->type() == QEvent::MouseButtonRelease) {
        // A release on the frame or percent label opens the frame locator and is consumed.
        openFrameLocator();
        return true;
    }
    if (watched == label28_ && event->type() == QEvent::MouseButtonRelease) {
        // The menu opens at the title's bottom-left corner.
        const QPoint g = label28_->mapToGlobal(QPoint(0, label28_->height()));
        menus_->openPopup(QStringLiteral("keyListShortcut"), g.x(), g.y());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form2::chooseAndAddFiles()
{
    // A cancelled dialog returns an empty list, which addFiles ignores.
    addFiles(QFileDialog::getOpenFileNames(this, QStringLiteral("选择文件"), QString(),
                                           QStringLiteral("Flash文件 (*.swf);;Jpg文件 (*.jpg);;Flash/Jpg文件 (*.swf *.jpg);;所有文件 (*)")));
}

void Form2::chooseAndAddFolder()
{
    const QString d = QFileDialog::getExistingDirectory(this, QStringLiteral("选择需要添加的文件夹"));
    if (!d.isEmpty())
        addFolder(d);
}

// Each handler runs when its option changes; options that change the layout also re-run layoutNow.
void Form2::wireOptions()
{
    // Flash opacity is property 6 of the root target.
    options_.onChange(Sets::FlashOpacity, [this](const QVariant &v) { player_->TSetProperty(QStringLiteral("/"), 6, QString::number(v.toInt())); });
    // Opacity is stored on a 0–255 scale: 255 is opaque, 128 about half.
    options_.onChange(Sets::MainOpacity, [this](const QVariant &v) { setWindowOpacity(v.toInt() / 255.0); });
    options_.onChange(Sets::PipSize, [this](const QVariant &) { second_->sizeChanged(); });
    options_.onChange(Sets::PipOpacity, [this](const QVariant &) { second_->opacityChanged(); });
    options_.onChange(Sets::FastPlayInterval, [this](const QVariant &v) { timer2_.setInterval(std::clamp(v.toInt(), 1, 100)); });
    // Value 1 locks the progress slider.
    options_.onChange(Sets::LockProgress, [this](const QVariant &v) { slider1_->setEnabled(v.toInt() != 1); });
    options_.onChange(Sets::NoFlashMenu, [this](const QVariant &v) { player_->setMenu(v.toInt() != 1); });
    options_.onChange(Sets::AllowDrop, [this](const QVariant &v) { setAcceptDrops(v.toInt() == 1); });
    options_.onChange(Sets::HighlightStyle, [this](const QVariant &v) { list2_->setHighlightStyle(BrelwickList::styleForOption(v.toInt())); });
    options_.onChange(Sets::HighlightPicture, [this](const QVariant &v) { list2_->setHighlightPicture(QPixmap(v.toString())); });
    options_.onChange(Sets::AllowAlignment, [this](const QVariant &v) {
        list2_->setAlignmentAllowed(v.toInt() == 1);
        layoutNow();
    });
    options_.onChange(Sets::HScrollHeight, [this](const QVariant &) { layoutNow(); });
    // The same 9..32 clamp as in layoutInput, so the list's scroll bar and the layout agree.
    options_.onChange(Sets::ScrollBarWidth, [this](const QVariant &v) {
        const int w = std::clamp(v.toInt(), 9, 32);
        list2_->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: %1px; }").arg(w));
        layoutNow();
    });
}

void Form2::setListTitle(const QString &t)
{
    listTitle_ = t;
    label28_->setText(t);
}

// The scroll range grows with the longest row and the font size.
void Form2::updateHScroll3()
{
    // Maximum: nearest integer of (longest row × font size ÷ 1.5 ÷ 10).
    qsizetype longest = 0;
    for (const QString &n : list_.displayNames())
        longest = std::max(longest, n.size());
    const double pt = list2_->font().pointSizeF() > 0 ? list2_->font().pointSizeF() : 9;
    hscroll3_->setMaximum(int(std::nearbyint(longest * pt / 1.5 / 10)));
}

// Rebuilds every row from the playlist and keeps the current row if it still exists. Selection
// beyond the current row is lost.
void Form2::refreshList()
{
    const int row = list2_->currentRow();
    list2_->clear();
    list2_->addItems(list_.displayNames());
    if (row >= 0 && row < list2_->count())
        list2_->setCurrentRow(row);
    updateHScroll3();
}

int Form2::listCurrentRow() const
{
    return list2_->currentRow();
}

// An out-of-range row only clears the selection.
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
    return panelShown_;
}

// Does nothing when history is off. An unparsable length passes no limit, leaving the choice to
// History::add.
void Form2::addToHistory(const QString &path)
{
    if (options_.ticked(Sets::NoHistory))
        return;
    bool ok = false;
    const int n = options_.text(Sets::HistoryLength).toInt(&ok);
    const QString file = folder_.path(u"\\DATA\\HISTORY.OVDATE");
    // The newest entry is read before adding, to see whether the menus need rebuilding.
    const QString newest = records::read(file, 1).text();
    History::add(file, path, ok ? std::optional<int>(n) : std::nullopt);
    // The first entry of an empty history shows from the next rebuild on.
    if (!newest.isEmpty() && newest != path)
        menus_->RebuildMenus();
}

// True only if the file can be opened for reading; an existing file without read access counts as
// missing.
bool Form2::fileExists(const QString &path) const
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly);
}

void Form2::showError(const QString &text, const QString &title)
{
    QMessageBox::critical(this, title, text);
}

// Paths are stored with native separators, so later comparisons see one form.
void Form2::addFiles(const QStringList &files)
{
    if (files.isEmpty())
        return;
    QStringList paths;
    for (const QString &f : files)
        paths << QDir::toNativeSeparators(f);
    list_.append(paths);
    refreshList();
    // Only a single added file plays at once, and only with the option ticked and normal play
    // order.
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
    // Only the folder's own files, not subfolders, in file system order.
    for (const QString &name : d.entryList({QStringLiteral("*.swf"), QStringLiteral("*.SWF")}, QDir::Files, QDir::NoSort))
        paths << QDir::toNativeSeparators(d.filePath(name));
    // Keeps each path once within this batch; paths already in the playlist are not checked.
    paths.removeDuplicates();
    list_.append(paths);
    refreshList();
}

// Removes every selected row, then rebuilds the widget.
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
    // An empty playlist cannot be saved.
    if (list_.isEmpty()) {
        QMessageBox::information(this, ListMessages::kInfoTitle, ListMessages::kNothingToSave);
        return;
    }
    listFormMode_ = 1;
    // The name field starts empty for an unsaved list and with the current title otherwise; the
    // form shows a preview of the paths.
    form4_->showListForm(QStringLiteral("- 保存列表 -"), QStringLiteral("保存列表"), QStringLiteral("请输入列表名称："),
                         listTitle_ == kUnsavedListTitle ? QString() : listTitle_, listPreview(list_.paths), false);
    // The main window hides until the form closes; the closed handler shows it again.
    hideForForm4();
}

void Form2::hideForForm4()
{
    hiddenForForm4_ = true;
    hide();
}

// Needs at least one saved list. The preview reads the current title's file up to its first empty
// entry.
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
    // The name is not checked here; with no saved lists at all the user is told so instead.
    if (lists.files().isEmpty()) {
        QMessageBox::information(this, QString(), ListMessages::kNoSavedLists);
        return;
    }
    lists.remove(name);
}

// Replaces the whole playlist with the chosen saved list. The shown title is not changed here;
// loadState sets it afterwards.
void Form2::loadSavedList(int index)
{
    SavedLists lists(folder_.path(u"\\lists"));
    list_.clear();
    list_.append(lists.load(index));
    refreshList();
}

void Form2::takeDroppedFiles(const QStringList &paths)
{
    // The playlist decides how to take dropped files, given whether drawing mode is on and whether
    // duplicate checks are case-sensitive.
    list_.takeDropped(paths, playback_->modes.drawing, options_.ticked(Sets::DuplicatesCaseSensitive));
    refreshList();
}

void Form2::dragEnterEvent(QDragEnterEvent *e)
{
    // Drags are refused unless drops are allowed and carry URLs.
    if (acceptDrops() && e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void Form2::dropEvent(QDropEvent *e)
{
    QStringList paths;
    // Only local files are taken; web URLs are skipped.
    for (const QUrl &u : e->mimeData()->urls())
        if (u.isLocalFile())
            paths << u.toLocalFile();
    takeDroppedFiles(paths);
    e->acceptProposedAction();
}

void Form2::updateControls()
{
    // The pause button shows while playback is running, the play button otherwise.
    const bool playing = playback_->showsPause();
    playPic_->setVisible(!playing);
    puPic_->setVisible(playing);
    // The slider is left alone while the user holds it, so timer updates do not fight the drag.
    if (!slider1_->isSliderDown()) {
        slider1_->setRange(0, std::max(0, playback_->rangeMax()));
        slider1_->setValue(playback_->position());
    }
    label1_->setText(playback_->timeText());
    // An empty percent text leaves the label as it was, so download progress stays visible.
    if (const QString percent = playback_->percentText(); !percent.isEmpty())
        label2_->setText(percent);
    label5_->setText(playback_->fileLabel());
    label5_->setToolTip(playback_->fileLabel());
    strip_->update();
    second_->followFlag();
    panel_->refresh();
}

QWidget *Form2::stripWidget() const
{
    return strip_;
}

CommandHost &Form2::host() const
{
    return *commandHost_;
}

// Created on first use. The lock-progress control only shows while echo is off.
Form3 *Form2::form3()
{
    // Made when first needed: the option store holds the values meanwhile,
    // and the window appears sooner.
    if (!form3_) {
        form3_ = new Form3(options_, host(), folder_, this);
        form3_->setLockProgressVisible(!second_->echoOn());
    }
    return form3_;
}

// Toggles only when the state differs, then records the actual result, so the flag matches even if
// the toggle did not take effect.
void Form2::setEcho(bool on)
{
    if (on != second_->echoOn())
        second_->toggleEcho();
    playback_->modes.echo = second_->echoOn();
}

void Form2::stopPipPlayer()
{
    second_->stopPip();
}

void Form2::playPipPlayer()
{
    second_->playPip();
}

// Only one full-screen window at a time, and none in drawing mode. form1_ must be cleared when it
// closes, or full screen cannot open again.
void Form2::openFullScreen()
{
    if (form1_ || playback_->modes.drawing)
        return;
    form1_ = new Form1(*this);
    form1_->enter();
}

void Form2::openFrameLocator()
{
    if (!frmGO_)
        frmGO_ = new FrmGO(*this);
    frmGO_->openLocator();
}

// Grabs the player's rectangle from the client area. There is nothing to capture when the area is
// empty or no movie is loaded.
QImage Form2::captureWindowArea() const
{
    // What the player area shows, drawn by the widgets themselves (the
    // movie with its zoom and turn, and whatever lies over it), so a
    // covered or off-screen window captures right too.
    const QRect area = player_->geometry();
    if (area.isEmpty() || player_->Movie().isEmpty())
        return {};
    // The image is converted to 32-bit RGB.
    return client_->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// Pauses before capturing, so the frame matches what the controls show.
void Form2::screenshot()
{
    if (playback_->modes.drawing)
        return;
    playback_->pause();
    updateControls();
    const QImage frame = captureWindowArea();
    if (frame.isNull()) {
        QMessageBox::information(this, QStringLiteral("Orvane-信息"), QStringLiteral("还没有可以截取的画面。"));
        return;
    }
    // The dialog is created once. Its close handler shows the main window again only if it was
    // hidden for it.
    if (!screenshot_) {
        screenshot_ = new ScreenshotDialog(folder_.path(u"\\Screenshot"), this);
        screenshot_->setOpenFolder([](const QString &dir) { QDesktopServices::openUrl(QUrl::fromLocalFile(dir)); });
        connect(screenshot_, &ScreenshotDialog::closed, this, [this] {
            if (hiddenForForm4_) {
                hiddenForForm4_ = false;
                show();
            }
        });
    }
    // The frame is handed over first, then the main window hides.
    screenshot_->open(frame);
    hideForForm4();
}

void Form2::frameAsWallpaper()
{
    if (playback_->modes.drawing)
        return;
    playback_->pause();
    updateControls();
    if (QMessageBox::question(this, QString(), QStringLiteral("确定要将这一帧设为桌面吗？"), QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes) {
        // Waits half a second on the GUI thread before grabbing; no events are processed
        // meanwhile.
        QThread::msleep(500);
        const QImage frame = captureWindowArea();
        const QString file = folder_.path(u"\\Desktop.BMP");
        // A failed capture, a failed BMP save or a failed wallpaper change all give the same
        // error.
        if (frame.isNull() || !bmp::save(frame, file) || !setWallpaper(programs(), file))
            QMessageBox::critical(this, QStringLiteral("Orvane 错误消息"), QStringLiteral("不能更换桌面!"));
    }
    // Playback resumes whatever the answer and whether the change worked.
    playback_->play();
    updateControls();
}

// The collection window is created once. Its hand-back replaces the playlist, and its close shows
// the main window and resumes the filter.
void Form2::openWebCollection()
{
    if (!links_) {
        const QString root = folder_.root();
        links_ = new FrmLinks(folder_.path(u"\\DATA\\WEB.OVDATE"),
                              [root](QWidget *parent) { return createPageBrowser(root, parent); }, nullptr);
        links_->setWindowIcon(windowIcon());
        links_->handBack = [this](const QStringList &entries) {
            list_.clear();
            list_.append(entries);
            refreshList();
        };
        links_->closed = [this] {
            show();
            activateWindow();
            filter_->resume();
        };
    }
    // The main window, the settings dialog and the multi-purpose dialog
    // step aside while the collection window is open.
    if (form3_)
        form3_->hide();
    form4_->hide();
    filter_->suspend();
    // The window receives the current paths; the main window hides while it is open.
    links_->open(list_.paths);
    hide();
}

void Form2::openWebSearch()
{
    if (playback_->modes.drawing)
        return;
    // Every use starts from the dialog's first state.
    auto *d = new WebSearchDialog(options_, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    webSearch_ = d;
    connect(d, &WebSearchDialog::closed, this, [this] {
        if (hiddenForForm4_) {
            hiddenForForm4_ = false;
            show();
            activateWindow();
        }
        // The filter resumes on close even when the main window was not hidden for the dialog.
        filter_->resume();
    });
    filter_->suspend();
    d->show();
    hideForForm4();
}

void Form2::openSpecialWindow(bool game)
{
    if (playback_->modes.drawing)
        return;
    // The special window is created once; leaving it shows the main window and restarts the
    // position timer.
    if (!form8_) {
        const QString shown = QDir::toNativeSeparators(folder_.root());
        form8_ = new Form8(folder_.path(u"\\Screenshot"), shown, nullptr);
        form8_->setWindowIcon(windowIcon());
        form8_->openFolder = [](const QString &dir) { QDesktopServices::openUrl(QUrl::fromLocalFile(dir)); };
        form8_->onLeave = [this] {
            show();
            timer1_.start();
        };
    }
    playback_->pause();
    setEcho(false);
    hide();
    Form8::Start s;
    s.movie = player_->Movie();
    s.quality = player_->Quality2();
    // A game starts from the playback's position, a segment from the slider's value; these differ
    // while the slider is being dragged.
    s.frame = game ? playback_->position() : slider1_->value();
    if (game) {
        form8_->startGame(s);
        // In both cases the main and PiP players stop after the special window takes the movie.
        player_->Stop();
        stopPipPlayer();
    } else {
        form8_->startSegment(s);
        player_->Stop();
        stopPipPlayer();
    }
}

void Form2::chooseEffectColour()
{
    const int old = effectPanel_->state().colour();
    // Stores the colour in the panel, in the window for collectState and in the save file, then
    // refreshes the filter.
    auto store = [this](int c) {
        effectPanel_->setColour(c);
        filterColour_ = c;
        records::write(folder_.path(u"\\DATA\\SAVE.OVDATE"), Save::FilterColour, RecordValue::int32(c));
        filter_->tick();
    };
    if (options_.ticked(Sets::FilterColourDialog)) {
        // The stored colour is unpacked with red in the low byte for the dialog and packed back
        // the same way.
        const QColor chosen = QColorDialog::getColor(QColor(old & 255, (old >> 8) & 255, (old >> 16) & 255), this);
        // Cancelling the dialog gives an invalid colour, which is stored as 0.
        store(chosen.isValid() ? chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16) : 0);
        return;
    }
    if (!frmGO_)
        frmGO_ = new FrmGO(*this);
    // Without the dialog option, the go-window's own picker is used, with the same store step.
    frmGO_->openColour(old, [this, store](int c) { store(c); });
}

void Form2::toggleEffectPanel()
{
    // The effect panel opens beside the movie; with the side panel shown
    // the window grows by its width.
    effectPanelOn_ = !effectPanelOn_;
    // With the side panel shown, the window grows or shrinks by 1800 twips (120 px) but never
    // below 487 px. With it hidden, the size stays and the movie gives up the room.
    const int change = effectPanelOn_ ? 1800 : -1800;
    if (panelShown_)
        resize(std::max((7300 + 14) / 15, width() + change / 15), height());
    aboutBox_->setVisible(effectPanelOn_);
    layoutNow();
    panel_->refresh();
}

void Form2::rotate(int direction)
{
    // Turning again the same way straightens; the other way turns over.
    auto apply = [this](int rotation, int x, int y, int zoom) {
        player_->TSetProperty(QStringLiteral("/"), 10, QString::number(rotation));
        player_->TSetProperty(QStringLiteral("/"), 0, QString::number(x));
        player_->TSetProperty(QStringLiteral("/"), 1, QString::number(y));
        player_->Zoom(zoom);
    };
    // Turning the other way first straightens. Example: at 1, direction -1 resets to 0, then the
    // else branch turns to -1.
    if (rotation_ == -direction)
        rotation_ = 0;
    // Turning the same way again straightens and clears both menu checks.
    if (rotation_ == direction) {
        rotation_ = 0;
        menus_->setMainChecked(QStringLiteral("keyView51"), false);
        menus_->setMainChecked(QStringLiteral("keyView52"), false);
        apply(0, 0, 0, 100);
    } else {
        rotation_ = direction;
        menus_->setMainChecked(QStringLiteral("keyView51"), direction < 0);
        menus_->setMainChecked(QStringLiteral("keyView52"), direction > 0);
        // Each direction uses fixed turn, offset and zoom values.
        if (direction < 0)
            apply(-45, -90, 250, 200);
        else
            apply(45, 250, -90, 200);
    }
    panel_->refresh();
}

// Zooms by 200 six times, straightens any turn through rotate(), then resets the scale and offset
// properties and the playback's stored scales.
void Form2::restorePicture()
{
    for (int i = 0; i < 6; ++i)
        player_->Zoom(200);
    // rotate() with the current direction takes the straightening branch.
    if (rotation_ != 0)
        rotate(rotation_);
    for (int p : {2, 3})
        player_->TSetProperty(QStringLiteral("/"), p, QStringLiteral("100"));
    for (int p : {0, 1})
        player_->TSetProperty(QStringLiteral("/"), p, QStringLiteral("0"));
    playback_->hScale = playback_->vScale = 100;
    menus_->setMainChecked(QStringLiteral("keyView51"), false);
    menus_->setMainChecked(QStringLiteral("keyView52"), false);
}

// Every 50 ms: track the position, refresh the filter, save resume data if asked, then update the
// controls.
void Form2::onTimer1()
{
    playback_->trackingTick();
    filter_->tick();
    // The resume records are written on every tick only in save mode 0, with resume on and a movie
    // loaded.
    if (options_.integer(Sets::ResumeSaveMode) == 0 && options_.ticked(Sets::Resume) && !playback_->fileLabel().isEmpty()) {
        records::write(folder_.path(u"\\DATA\\SAVE.OVDATE"), Save::MoviePath, RecordValue::text(playback_->fileLabel()));
        records::write(folder_.path(u"\\DATA\\ENDNUM.OVDATE"), EndNum::Frame, RecordValue::int32(playback_->position()));
    }
    updateControls();
}

// Restores the saved state at start-up. It fails only when the skins folder is empty, after
// showing an error.
bool Form2::loadState(const QString &commandLine)
{
    // Skins: at least one must exist.
    const QStringList skinFiles = listSkins(folder_.path(u"\\skins"));
    if (skinFiles.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("程序无法运行"), QStringLiteral("在Skins目录下没有发现任何皮肤文件！"));
        return false;
    }
    StartState s = readStartState(folder_);
    if (s.namedList) {
        SavedLists lists(folder_.path(u"\\lists"));
        // An index of -1 or one past the saved files leaves the list as it is.
        if (s.listIndex != -1 && s.listIndex < lists.files().size()) {
            loadSavedList(s.listIndex);
            // The title is the file name without ".OVlist", whose 7 characters chopped(7) removes.
            setListTitle(lists.files()[s.listIndex].chopped(7));
        }
    }
    skinName_ = s.skin;
    // A missing or empty skin name falls back to the first skin; only a named but missing skin is
    // reported.
    if (!QFile::exists(folder_.path(QStringLiteral("\\skins\\") + skinName_)) || skinName_.isEmpty()) {
        if (!skinName_.isEmpty())
            QMessageBox::information(this, QString(), QStringLiteral("界面文件 - ") + skinName_ + QStringLiteral(" 损坏或无法读取"));
        skinName_ = skinFiles.first();
        s.skin = skinName_;
    }
    if (s.hasGeometry) {
        // The saved geometry is in twips; the size is kept at 1 px or more.
        resize(std::max(1, int(s.width / 15)), std::max(1, int(s.height / 15)));
        move(int(s.left / 15), s.top / 15);
    }
    // A saved height of 0 or less falls back to 2000 twips.
    optionPanelHeight_ = s.optionPanelHeight > 0 ? s.optionPanelHeight : 2000;
    setZoomKnob(int(s.zoomKnob));
    filterColour_ = s.filterColour;
    effectPanel_->setColour(filterColour_);
    // The options are loaded here, so their change handlers run with the widgets in place.
    options_.loadAll();
    colours_.load(folder_.path(u"\\DATA\\Color.dat"));
    list2_->setHighlightColours(colours_);
    if (options_.ticked(Sets::CentreOnStart))
        if (QScreen *sc = screen())
            move(sc->availableGeometry().center() - rect().center());
    if (options_.ticked(Sets::RandomSkin)) {
        // The random index is clamped so it always falls inside the skin list.
        skinName_ = skinFiles[std::clamp(int(random() * skinFiles.size()), 0, int(skinFiles.size()) - 1)];
        s.skin = skinName_;
    }
    // If the chosen skin fails to load, the first skin is tried; skinName_ then follows whatever
    // actually loaded.
    if (!applySkin(skinName_)) {
        QMessageBox::information(this, QStringLiteral("消息"), skinReadError(skinName_));
        applySkin(skinFiles.first());
    }
    skinName_ = skin().file;
    panel_->fillSkinList(listSkins(folder_.path(u"\\skins")), skinName_);
    // Saved values are clamped to 1..3; the player takes the scale mode 0-based.
    playback_->quality = std::clamp(s.quality, 1, 3);
    playback_->scaleMode = std::clamp(s.scaleMode, 1, 3);
    player_->setScaleMode(playback_->scaleMode - 1);
    player_->setQuality2(playback_->qualityName());

    const QString startMovie = chooseStartMovie(folder_, options_, s, false);
    // A command line plays one path as a fresh unsaved list. Playback starts at once only if the
    // path was quoted.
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
        // Without a named list, the playlist comes from the list saved at last exit.
        if (!s.namedList) {
            setListTitle(kUnsavedListTitle);
            list_.clear();
            list_.append(ListFile::read(folder_.path(u"\\DATA\\ENDSAVE.OVlist")));
        }
        // Both the movie and the playback jump to the saved frame.
        movie_->setFrame(s.resumeFrame);
        playback_->setPosition(s.resumeFrame);
    }
    // The same minimum as when dragging: 487 × 267 px.
    resize(std::max(width(), (7300 + 14) / 15), std::max(height(), (4000 + 14) / 15));
    // The panel starts shown, so one toggle hides it.
    if (s.panelHidden)
        togglePanel();
    // Only pages 1 to 3 reopen; 0 or other values leave the panel closed.
    if (s.functionPage >= 1 && s.functionPage <= 3)
        openTab(s.functionPage - 1);
    // A final layout, list fill, menu build, timer start and control update, in an order that lets
    // each step see the completed state.
    layoutNow();
    playback_->applyOpacityAndBackground();
    refreshList();
    menus_->RebuildMenus();
    timer1_.start();
    updateControls();
    return true;
}

// Sizes and positions are saved in twips (×15).
ExitState Form2::collectState() const
{
    ExitState s;
    s.skin = skinName_;
    s.width = width() * 15.0;
    s.height = height() * 15.0;
    s.left = x() * 15.0;
    s.top = y() * 15;
    s.quality = playback_->quality;
    s.scaleMode = playback_->scaleMode;
    s.moviePath = player_->Movie();
    s.totalFrames = player_->TotalFrames();
    s.panelHidden = !panelShown_;
    // A squeezed layout saves 620 instead of the stored panel height.
    s.optionPanelHeight = squeezed_ ? 620 : optionPanelHeight_;
    s.listTitle = listTitle_;
    s.playlist = list_.paths;
    s.position = playback_->position();
    s.functionPage = functionPage_;
    s.filterColour = filterColour_;
    s.zoomKnob = panel_->knobLeft();
    return s;
}

void Form2::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    layoutNow();
}

// State is saved once, guarded by saved_, before the close is accepted. Closing the main window
// quits the whole application.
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
    // The state is saved unless it already was. _exit then ends the process at once, without
    // destructors, atexit handlers or Qt cleanup.
    if (!saved_)
        orv::saveState(folder_, options_, collectState());
    saved_ = true;
    ::_exit(0);
}

} // namespace orv
