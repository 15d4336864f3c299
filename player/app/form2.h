/*
 * Declares the main window and a small adapter that lets playback drive a FlashPlayer. FlashMovie
 * forwards each MovieControl call to whichever FlashPlayer it currently points at, so setTarget
 * can hand the main player's transport to another player and back. Form2 is both the window and
 * the PlaybackHost that Playback calls back into for errors, list rows, history, file checks and
 * random numbers. It owns the playlist, the playback object, the menus and the command host. It
 * gives friend access to the windows and panels that work directly on its private members and
 * controls.
 */
#pragma once
// The main window: the main player, the playlist panel, the control bar
// and the timers that keep them in step.
#include "commands/commands.h"
#include "flash/flashplayer.h"
#include "platform/programfolder.h"
#include "player/app/forms.h"
#include "player/app/form1.h"
#include "imaging/form8.h"
#include "imaging/screenshotdialog.h"
#include "library/frmlinks.h"
#include "player/app/brelwicklist.h"
#include "player/app/skinpart.h"
#include "player/core/colordat.h"
#include "player/core/layout.h"
#include "player/core/skin.h"
#include "player/core/playback.h"
#include "player/core/state.h"

#include <QListWidget>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QMainWindow>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QSlider>
#include <QTimer>
#include <QPointer>
#include <QToolButton>
#include <memory>

namespace orv {

// The main player seen through the operations playback uses.
class FlashMovie : public MovieControl {
public:
    // Stores the player's address and does not own it, so the FlashPlayer has to outlive this
    // adapter or be replaced through setTarget first.
    explicit FlashMovie(FlashPlayer &p) : p_(&p) {}
    // The live filter mode hands the transport to its own player.
    void setTarget(FlashPlayer *p) { p_ = p; }
    // Returns the player that calls go to now, which after setTarget may not be the main player.
    FlashPlayer *target() const { return p_; }
    // Every override below forwards to p_ as it is at the moment of the call, so retargeting takes
    // effect on the next call with no other state to reset.
    void load(const QString &path) override { p_->setMovie(path); }
    QString movie() const override { return p_->Movie(); }
    int frame() const override { return p_->FrameNum(); }
    void setFrame(int f) override { p_->setFrameNum(f); }
    int total() const override { return p_->TotalFrames(); }
    bool playing() const override { return p_->IsPlaying(); }
    void play() override { p_->Play(); }
    void stop() override { p_->Stop(); }
    void stopPlay() override { p_->StopPlay(); }
    void setQuality(const QString &q) override { p_->setQuality2(q); }
    void setBackground(int rgb) override { p_->setBackgroundColor(rgb); }
    // Clears the colour by handing setBGColor an empty string, unlike setBackground, which passes
    // a packed RGB number.
    void clearBackground() override { p_->setBGColor(QString()); }
    // Each property write is sent to the target path "/" and passes the property number and value
    // through unchanged.
    void setProperty(int prop, const QString &v) override { p_->TSetProperty(QStringLiteral("/"), prop, v); }
    void focus() override { p_->setFocus(); }

private:
    FlashPlayer *p_;
};

class ProgressStrip;
class Form2CommandHost;
class Form1;
class FrmGO;
class FunctionPanel;
class SecondPlayers;
class ScreenshotDialog;
class EffectPanel;
class LiveFilter;
class DrawingMode;
class FrmLinks;
namespace fx {
class Library;
}
class Form8;
class UserControl1;

// QMainWindow comes first in the base list, as Q_OBJECT needs its QObject base first; the
// PlaybackHost overrides below are what Playback sees of the window.
class Form2 : public QMainWindow, public PlaybackHost {
    Q_OBJECT
public:
    // options is kept by reference in options_, so the caller's Options must outlive the window;
    // folder is copied into folder_, a value member.
    Form2(const ProgramFolder &folder, Options &options, QWidget *parent = nullptr);
    ~Form2() override;

    // Loading steps after the options are known; returns false when the
    // program has to end (a message has been shown).
    bool loadState(const QString &commandLine);
    void saveAndExitNow(); // keyExit: save, then end the process at once
    ExitState collectState() const;

    FlashPlayer *mainPlayer() const { return player_; }
    // Dereferences playback_ without a check, so it may only be called once playback_ holds an
    // object.
    Playback &playback() { return *playback_; }
    Playlist &playlist() { return list_; }
    QListWidget *list2() const { return list2_; }
    QString listTitle() const { return listTitle_; }
    void setListTitle(const QString &t);
    void refreshList() override;

    // Window: skin, layout, side panel, move and resize.
    bool applySkin(const QString &skinFile);
    const Skin &skin() const { return skin_; }
    void layoutNow();
    void togglePanel();
    bool panelShown() const { return panelShown_; }
    void setAlwaysOnTop(bool on);
    bool alwaysOnTop() const { return onTop_; }
    void closeOptionPanel();
    void minimiseWindow();
    LayoutInput layoutInput() const;
    const Layout &currentLayout() const { return layout_; }

    // Playlist operations.
    void addFiles(const QStringList &files);
    void addFolder(const QString &folder);
    void removeSelected();
    void saveList();
    void renameList();
    void deleteListFile(const QString &name);
    void loadSavedList(int index);
    void takeDroppedFiles(const QStringList &paths);
    void chooseAndAddFiles();  // the "+F" button
    void chooseAndAddFolder(); // the "+D" button

    // The menus: every command and every key of the window.
    MenuCommands &menus() { return *menus_; }
    // Picks by number: 1 gives smartMenu1_, 2 gives smartMenu2_, and any other value, such as 0 or
    // 4, gives smartMenu3_; the chosen menu must already exist, since its pointer is dereferenced.
    SmartMenu &menuControl(int n) const { return n == 1 ? *smartMenu1_ : n == 2 ? *smartMenu2_ : *smartMenu3_; }

    // PlaybackHost
    void showError(const QString &text, const QString &title) override;
    int listCurrentRow() const override;
    void selectOnly(int row) override;
    bool listVisible() const override;
    void addToHistory(const QString &path) override;
    bool fileExists(const QString &path) const override;
    // Draws from Qt's global generator; generateDouble returns a value in [0, 1), so 1.0 itself
    // never comes back.
    double random() override { return QRandomGenerator::global()->generateDouble(); }

protected:
    void closeEvent(QCloseEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void dragEnterEvent(QDragEnterEvent *) override;
    void dropEvent(QDropEvent *) override;

public:
    // The window as the commands see it.
    CommandHost &host() const;
    Form3 *form3(); // the settings dialog
    // Modes other windows switch.
    void setEcho(bool on);
    void stopPipPlayer();
    void playPipPlayer();
    void openFullScreen();
    void openFrameLocator();
    // Capture: the pixels the player area shows.
    QImage captureWindowArea() const;
    void screenshot();       // " 截图", F4
    void frameAsWallpaper(); // " 壁纸", F5
    void openSpecialWindow(bool game); // " 片段" F6, " 游戏"
    void openWebSearch();              // " 搜索", Ctrl+H
    void openWebCollection();          // "+W", Ctrl+W
    FrmLinks *webCollection() const { return links_; }
    QWidget *webSearchDialog() const { return webSearch_; }
    ScreenshotDialog *screenshotDialog() const { return screenshot_; }
    EffectPanel *effectPanel() const { return effectPanel_; }
    // This and the other reference getters below dereference raw pointers that start as nullptr,
    // so they may only be used once those objects have been created.
    LiveFilter &liveFilter() const { return *filter_; }
    DrawingMode &drawingMode() const { return *drawing_; }
    QWidget *stripWidget() const; // the loop markers' strip
    // True once fxLib_ owns an effects library; the pointer getters around it are plain reads and
    // may return nullptr.
    bool effectsLoaded() const { return fxLib_ != nullptr; }
    Form8 *specialWindow() const { return form8_; }
    // form1_ is a QPointer, so this returns nullptr once the full-screen window has been
    // destroyed, as do the other QPointer-backed getters.
    Form1 *fullScreen() const { return form1_; }
    FrmGO *frameLocator() const { return frmGO_; }
    SecondPlayers &secondPlayers() const { return *second_; }
    FunctionPanel &functionPanel() const { return *panel_; }

private:
    // These classes reach private members directly; FrmGO, for one, reads playback_ and player_
    // and calls updateControls, so changing those members affects it too.
    friend class Form2CommandHost;
    friend class Form1;
    friend class FrmGO;
    friend class FunctionPanel;
    friend class SecondPlayers;
    friend class LiveFilter;
    friend class DrawingMode;
    void buildUi();
    void buildMenus();
    void openTab(int tab);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wireOptions();
    void updateControls();
    void onTimer1();

    ProgramFolder folder_;
    Options &options_;
    Playlist list_;
    QString listTitle_ = kUnsavedListTitle;
    QString skinName_;
    FlashPlayer *player_ = nullptr;
    // movie_ is declared before playback_, and C++ destroys members in reverse order, so playback_
    // is destroyed first.
    std::unique_ptr<FlashMovie> movie_;
    std::unique_ptr<Playback> playback_;
    BrelwickList *list2_ = nullptr;
    QSystemTrayIcon *tray_ = nullptr;
    QScrollBar *hscroll3_ = nullptr;
    SkinPart *command3_ = nullptr;
    void updateHScroll3();
    void setZoomKnob(int twips);
    int functionPage_ = 0; // 0 none, 1 "画面", 2 "功能", 3 "模式"
    int filterColour_ = 0;
    QLabel *label28_ = nullptr, *label1_ = nullptr, *label2_ = nullptr, *label5_ = nullptr;
    QSlider *slider1_ = nullptr;
    ProgressStrip *strip_ = nullptr;
    QWidget *pathBox_ = nullptr;
    QWidget *client_ = nullptr;
    QMenuBar *menuBar1_ = nullptr, *menuBar3_ = nullptr;
    SkinPart *image1_ = nullptr, *image2_ = nullptr, *image3_ = nullptr, *image4_ = nullptr, *corner_ = nullptr;
    SkinPart *menuBox_ = nullptr, *image10_ = nullptr, *image12_ = nullptr, *image13_ = nullptr, *image14_ = nullptr;
    SkinPart *bye_ = nullptr, *min_ = nullptr, *max_ = nullptr, *putTop_ = nullptr;
    SkinPart *pathBack_ = nullptr, *setBox_ = nullptr, *label64_ = nullptr, *image11_ = nullptr, *splitter_ = nullptr;
    // The empty braces set all six pointers to nullptr.
    SkinPart *pages_[3] = {}, *tabs_[3] = {};
    SkinPart *imageBar_ = nullptr;
    SkinPart *picShape_ = nullptr, *keys_ = nullptr, *picture9_ = nullptr;
    SkinPart *playPic_ = nullptr, *puPic_ = nullptr, *stPic_ = nullptr, *bkPic_ = nullptr, *fdPic_ = nullptr;
    QList<SkinPart *> listButtons_;
    QWidget *fixedRow_ = nullptr;
    FunctionPanel *panel_ = nullptr;
    SecondPlayers *second_ = nullptr;
    QPointer<Form1> form1_;
    FrmGO *frmGO_ = nullptr;
    bool effectPanelOn_ = false;
    int rotation_ = 0; // -1 turned left, 1 right
    void toggleEffectPanel();
    void chooseEffectColour();
    std::unique_ptr<fx::Library> fxLib_;
    EffectPanel *effectPanel_ = nullptr;
    LiveFilter *filter_ = nullptr;
    DrawingMode *drawing_ = nullptr;
    SkinPart *cmdFilters_ = nullptr, *filterPic_ = nullptr, *image8_ = nullptr;
    QPointer<ScreenshotDialog> screenshot_;
    QPointer<QWidget> webSearch_;
    QPointer<FrmLinks> links_;
    QPointer<Form8> form8_;
    void rotate(int direction);
    void restorePicture();
    QWidget *aboutBox_ = nullptr;
    Skin skin_;
    Layout layout_;
    // The window starts with the side panel and the option panel shown, not on top and not
    // squeezed.
    bool panelShown_ = true, optionPanelOpen_ = true, onTop_ = false, squeezed_ = false;
    int optionPanelHeight_ = 2000;
    QPoint dragStart_;
    QRect geometryAtPress_;
    // Says which kind of mouse drag is in progress; None means no drag is under way.
    enum class Drag { None, Move, ResizeCorner, ResizeRight, ResizeBottom, Splitter } drag_ = Drag::None;
    void startDrag(Drag d, QPoint global);
    void continueDrag(QPoint global);
    void endDrag();
    // The timers are value members, so the window owns them and they stop when it is destroyed.
    QTimer timer1_, timer2_, timer5_;
    Form3 *form3_ = nullptr;
    Form4 *form4_ = nullptr;
    ListColours colours_;
    bool saved_ = false;
    bool sliderBusy_ = false;
    // Starts at 0, which is neither of those forms.
    int listFormMode_ = 0; // 1 save, 2 rename
    bool hiddenForForm4_ = false;
    void hideForForm4();
    UserControl1 *userControl11_ = nullptr;
    std::unique_ptr<Form2CommandHost> commandHost_;
    std::unique_ptr<SmartMenu> smartMenu1_, smartMenu2_, smartMenu3_;
    // menus_ is the last member, so it is destroyed first, then the three smart menus, then
    // commandHost_.
    std::unique_ptr<MenuCommands> menus_;
};

} // namespace orv
