#pragma once
// What the menu commands ask of the main window. One operation per entry;
// the ones whose windows or modes do not exist yet have empty bodies here,
// so a window overrides them as they arrive.
#include "player/core/colordat.h"
#include "player/core/playlist.h"

#include <QList>
#include <QString>

namespace orv {

// The buttons of the function panel that menu commands press.
enum class PanelButton {
    Screenshot,  // " 截图"
    Wallpaper,   // " 壁纸"
    Segment,     // " 片段"
    Desktop,     // " 桌面"
    Timer,       // " 定时 "
    WebSearch,   // " 搜索"
    LocalSearch, // " 查找"
    CacheSearch, // " 缓存"
    Favourites,  // " 收藏"
    Echo,        // " 混响"
    FastPlay,    // " 快播"
    EffectPanel, // " 滤镜"
    Music,       // " 音乐"
    Game,        // " 游戏"
    Drawing,     // " 画图"
    Pip,         // " PIP"
    Settings,    // " 设置"
    Help,        // " 台前"
    About,       // " 幕后"
};

// The drawing bar's commands.
enum class DrawingCommand { Restore, OpenPicture, SavePicture, Leave, Undo, TextureText, FilterTool, CopyPicture };

enum class ListSelection { All, Invert, None };

class CommandHost {
public:
    virtual ~CommandHost() = default;

    // Messages.
    enum class Icon { Information, Error, Question };
    enum class Answer { Yes, No, Cancel };
    virtual void message(const QString &text, const QString &title, Icon icon = Icon::Information) = 0;
    virtual Answer ask(const QString &text, const QString &title, bool withCancel = false) = 0;
    // A save dialog; empty when cancelled. filter in Qt's form.
    virtual QString saveFileName(const QString &title, const QString &filter, const QString &preset) = 0;

    // The playlist.
    virtual Playlist &playlist() = 0;
    virtual QString listTitle() const = 0;
    virtual void setListTitle(const QString &title) = 0;
    virtual int playOrder() const = 0;
    virtual void setPlayOrder(int order) = 0;
    virtual void refreshList() = 0;
    virtual QList<int> selectedRows() const = 0;
    virtual void selectOnly(int row) = 0; // that row selected and current
    virtual void selectRows(ListSelection how) = 0;
    virtual void playSelected() = 0;
    virtual void addFiles() = 0;  // the "+F" button, dialog included
    virtual void addFolder() = 0; // the "+D" button, chooser included
    virtual void addWebFile() {}  // the "+W" button: web collection
    virtual void saveList() = 0;
    virtual void renameList() = 0;
    virtual void deleteListFile(const QString &name) = 0;
    virtual void loadSavedList(int index) = 0;
    virtual void refreshSavedLists() {}

    // The main player ("/" as target of the properties).
    virtual QString quality2() const = 0;
    virtual void setQuality2(const QString &quality) = 0;
    virtual int scaleMode() const = 0;
    virtual void setScaleMode(int mode) = 0;
    virtual QString property(int property) const = 0;
    virtual void setProperty(int property, const QString &value) = 0;
    virtual void zoom(int percent) = 0;
    virtual QString currentMovie() const = 0;
    virtual void loadMovie(const QString &path) = 0;
    virtual void playMovie() = 0;
    virtual int hScale() const = 0;
    virtual void setHScale(int percent) = 0;
    virtual int vScale() const = 0;
    virtual void setVScale(int percent) = 0;

    // Transport.
    virtual void playPause() = 0;
    virtual void stop() = 0;
    virtual void fastForward() = 0;
    virtual void fastBackward() = 0;
    virtual void setLoopStart() = 0;
    virtual void setLoopEnd() = 0;
    virtual int speakerVolume() const = 0;
    virtual void setSpeakerVolume(int value) = 0;

    // The window.
    virtual int panelWidth() const = 0; // twips; 1800 while the side panel shows
    virtual void togglePanel() = 0;
    virtual void openPage(int page) = 0; // 0 "[常用功能]", 1 "[画面设置]", 2 "[特殊模式]"
    virtual bool alwaysOnTop() const = 0;
    virtual void setAlwaysOnTop(bool on) = 0;
    virtual void minimise() = 0;
    virtual void showMainWindow() = 0;
    virtual void exitProgram() = 0; // save state, end the process
    virtual void stopPositionTimer() {}
    virtual void startPositionTimer() {}
    virtual void hideListTitleHover() {}
    virtual QString currentSkin() const = 0;
    virtual void loadSkin(const QString &fileName) = 0;
    virtual void setSelectedTextColour(int colour) = 0;

    // Files and the desktop.
    virtual bool fileExists(const QString &path) const = 0;
    virtual void openFolder(const QString &path) = 0;
    virtual void startTool(const QString &name) = 0;

    // Modes.
    virtual bool drawing() const { return false; }
    virtual bool filterDisplay() const { return false; }
    virtual void toggleFilterDisplay() {}
    virtual void showFilterWindow() {}
    virtual void suspendFilterWindow() {} // stop and hide it while a dialog replaces the main window
    virtual int rotation() const { return 0; } // -1 turned left, 1 right
    virtual void rotate(int /*direction*/) {}
    virtual void restorePicture() {}

    // Buttons of the function panel and other windows.
    virtual void pressButton(PanelButton) {}
    virtual void openFullScreen() {}
    virtual void openFrameLocator() {}
    virtual void openHistoryManager() {}
    virtual void openSettings(int /*page*/) {} // -1: as the panel button
    virtual void openWizard() {}
    virtual void showLicence() {}
    virtual void installScreensaver() {}
    // The desktop buttons of the settings dialog and the wizard.
    virtual void associateSwf(int /*icon 1..6*/) {}
    virtual void associateBrowser() {}
    virtual void openScreensaverSettings() {}
    virtual void writeQuickDesktopPage() {}
    virtual void hideMultiPurposeDialog() {}
    // The playlist's highlight colours and its current text colour.
    virtual ListColours listColours() const { return {}; }
    virtual void setListColours(const ListColours &) {}
    virtual int listTextColour() const { return 0; }
    virtual void drawingCommand(DrawingCommand) {}
};

} // namespace orv
