#pragma once
// The menus of the main window and the commands they start: building the
// three menu controls in their full or plain form, and the dispatch of
// their clicks, including the command logic that lives in the dispatch
// (list housekeeping, play order, view state, the shortcut switch and the
// dynamic items).
#include "commands/commandhost.h"
#include "commands/menutrees.h"
#include "commands/smartmenu.h"
#include "platform/programfolder.h"

#include <QObject>
#include <memory>

namespace orv {

class Options;

namespace CommandText {
inline const QString kCannotPlay = QStringLiteral("无法播放，可能是因为文件不存在。");
inline const QString kError = QStringLiteral("错误");
inline const QString kClearQuestion = QStringLiteral("是否清除当前列表中的内容？");
inline const QString kNewListTitle = QStringLiteral("新建列表");
inline const QString kRenameUnsaved = QStringLiteral("当前列表还没有保存，不能进行重命名操作。\n您希望现在就保存这个列表吗？");
inline const QString kQuestionTitle = QStringLiteral("问题");
inline const QString kDeleteUnsaved = QStringLiteral("当前列表还没有保存，因此无法进行删除操作！");
inline const QString kListFileTitle = QStringLiteral("列表文件");
inline const QString kHintTitle = QStringLiteral("提示");
inline const QString kClearList = QStringLiteral("你现在的列表内容将被清空\n        是否继续?");
inline const QString kClearListTitle = QStringLiteral("清空列表");
inline const QString kQuit = QStringLiteral("确实要退出《Orvane》吗？");
inline const QString kQuitTitle = QStringLiteral("Alt+F4");
inline const QString kSaveAsTitle = QStringLiteral("SWF文件 另存为");
inline const QString kSaveAsFilter = QStringLiteral("Flash文件(*.swf);;所有文件(*.*)");
inline const QString kSkinTitle = QStringLiteral("消息");
inline const QString kClearDrawing = QStringLiteral("要清除所有的绘图操作吗？");
inline const QString kDrawingTitle = QStringLiteral("画图");
inline QString listGone(const QString &name)
{
    return QStringLiteral("列表“") + name + QStringLiteral("”已经被删除！");
}
inline QString deleteQuestion(const QString &name)
{
    return QStringLiteral("确实要删除列表“") + name + QStringLiteral("”吗？");
}
// Orders 1, 2, 3 under the filter display.
QString orderRefused(int order);
} // namespace CommandText

class MenuCommands : public QObject {
    Q_OBJECT
public:
    // The controls: the main bar, the popup holder and the drawing bar.
    MenuCommands(CommandHost &host, Options &options, const ProgramFolder &folder, SmartMenu &bar, SmartMenu &popups,
                 SmartMenu &drawing, QObject *parent = nullptr);
    ~MenuCommands() override;

    void InitMenu();
    void InitMenu2();
    void InitPopupMenu();
    void InitPopupMenu2();
    void RebuildMenus();

    // Click handlers of the three controls.
    void mainClicked(int id);
    void popupClicked(int id);
    void drawingClicked(int id);

    // Opens a root of the popup holder at screen pixels.
    void openPopup(const QString &rootKey, int x, int y);

    bool busy() const { return busy_; }
    // A check mark of the main bar (the on-top buttons of the frame use it).
    void setMainChecked(const QString &key, bool on);
    bool mainChecked(const QString &key) const;

    // Shared command logic, also for the function panel.
    void setPlayOrder(int order);
    void setQuality(int choice); // 0 high, 1 medium, 2 low
    void setScale(int mode);     // 0 show all, 1 original, 2 fit
    void stretch(int dh, int dv);
    void move(int dx, int dy);
    void rotateBy(int direction) { rotate(direction); } // -1 left, 1 right
    void chooseSkin(int index) { applySkin(index); }   // index in the skin listing

private:
    struct Command;
    void run(const Command &c);
    void tail(const QString &key, const QString &caption, bool mainBar);
    void buildSources();

    void newList();
    void renameList();
    void deleteCurrentList();
    void deleteCurrentListConfirmed();
    void removeSelected();
    void clearList();
    void resetToUnsaved();
    void saveAs();
    void closeMovie();
    void step(int delta);
    void toggleOnTop();
    void rotate(int direction);
    void filterSwitch();
    void ensurePanel();
    void openRecent(const QString &path);
    void applySkin(int index);
    void loadList(int index, const QString &caption);
    void deleteSavedList(const QString &caption);

    CommandHost &host_;
    Options &options_;
    ProgramFolder folder_;
    SmartMenu &bar_, &popups_, &drawing_;
    MenuSources sources_;
    bool busy_ = false;
    std::shared_ptr<bool> alive_;
};

} // namespace orv
