/*
 * Turns clicks on the three SmartMenu controls (main bar, popup holder, drawing bar) into player
 * commands. mainClicked and popupClicked look up the clicked key in a fixed row table, run the
 * matching Command through one switch of CommandHost calls and private helpers, then hand key and
 * caption to tail for items no table can hold: the shortcut switch, recent files, favourites,
 * skins and saved lists. The drawing bar matches captions instead of keys. The menus are rebuilt
 * from MenuSources in full or plain form, depending on the Shortcuts option, and rebuilt again
 * after commands that change what they show.
 */
#include "commands/commands.h"

#include "player/core/options.h"
#include "player/core/records.h"
#include "player/core/skin.h"

#include <QFile>
#include <QFileInfo>

namespace orv {

// Picks the refusal text by order: 1 and 2 have their own message, and every other value falls to
// the default one.
QString CommandText::orderRefused(int order)
{
    switch (order) {
    case 1: return QStringLiteral("滤镜下不能使用顺序播放！");
    case 2: return QStringLiteral("滤镜下不能使用循环播放！");
    default: return QStringLiteral("滤镜下不能使用随机播放！");
    }
}

namespace {

// Every operation a table row can name. The meaning of a row's two ints depends on the op: Move
// and Stretch take two deltas, PageButton takes a page and a button, and Button, Order, Quality,
// Scale, Select, Zoom and Tool use only the first.
enum class Op {
    AddFiles, AddFolder, AddWebFile, SaveAs, CloseMovie, Exit, QuitApp, History,
    NewList, SaveList, RenameList, DeleteCurrentList, RemoveSelected, RemoveDuplicates, RemoveMissing,
    RemoveSameSize, ClearList, Select, Order,
    Quality, Scale, Move, Stretch, Rotate, Zoom, RestorePicture, FullScreen, OnTop, TogglePanel, Minimise,
    Volume, FrameLocator, PlayPause, Stop, FastForward, FastBackward, Previous, Next, LoopStart, LoopEnd,
    Button, PageButton, Page, ScreenshotFolder, FilterSwitch, SettingsPage, Wizard, Tool, Screensaver, Licence,
};

// Fifth initializer of a Row; run skips such rows while the host is in drawing mode.
constexpr bool kNotWhileDrawing = true;

} // namespace

// The op and arguments copied out of a matched Row, so run works the same for both tables.
struct MenuCommands::Command {
    Op op;
    int a = 0, b = 0;
    bool notWhileDrawing = false;
};

namespace {

// PanelButton values are stored as int so they fit Row's fields; run casts them back with
// PanelButton(c.a) or PanelButton(c.b).
int btn(PanelButton b)
{
    return int(b);
}

// Fields left out of an initializer default to 0 and false. For example, {"keyView41", Op::Move,
// -15, 0} shifts property 0 by -15 and property 1 by nothing.
struct Row {
    const char *key;
    Op op;
    int a = 0, b = 0;
    bool notWhileDrawing = false;
};

// The main bar's fixed rows.
const Row kMainRows[] = {
    {"keyOpen", Op::AddFiles, 0, 0, kNotWhileDrawing},
    {"keyOpenDir", Op::AddFolder},
    {"keySaveAs", Op::SaveAs},
    {"keySaveAsHtml", Op::Button, btn(PanelButton::Desktop)},
    {"keyClose", Op::CloseMovie},
    {"keySearchFlash1", Op::Button, btn(PanelButton::LocalSearch)},
    {"keySearchFlash2", Op::Button, btn(PanelButton::CacheSearch)},
    {"keyAddURL", Op::AddWebFile, 0, 0, kNotWhileDrawing},
    {"keySpecialMode1", Op::Button, btn(PanelButton::Music)},
    {"keySpecialMode2", Op::Button, btn(PanelButton::Game)},
    {"keySpecialMode3", Op::PageButton, 2, btn(PanelButton::Drawing)},
    {"keyHistory", Op::History},
    {"keyExit", Op::Exit},
    {"keyNewList", Op::NewList},
    {"keySaveList", Op::SaveList, 0, 0, kNotWhileDrawing},
    {"keyRenameList", Op::RenameList},
    {"keyListDelThisList", Op::DeleteCurrentList},
    {"keyListAdd1", Op::AddFiles, 0, 0, kNotWhileDrawing},
    {"keyListAdd2", Op::AddFolder},
    {"keyListAdd3", Op::AddWebFile, 0, 0, kNotWhileDrawing},
    {"keyListRemove1", Op::RemoveSelected},
    {"keyListRemove2", Op::RemoveDuplicates, 0, 0, kNotWhileDrawing},
    {"keyListRemove3", Op::RemoveMissing},
    {"keyListRemove4", Op::RemoveSameSize},
    {"keyListRemove5", Op::ClearList},
    {"keyListSelect1", Op::Select, int(ListSelection::All)},
    {"keyListSelect2", Op::Select, int(ListSelection::Invert)},
    {"keyListSelect3", Op::Select, int(ListSelection::None)},
    {"keyList0", Op::Order, 0},
    {"keyList1", Op::Order, 1},
    {"keyList2", Op::Order, 2},
    {"keyList3", Op::Order, 3},
    {"keyViewZoomOut", Op::Zoom, 90},
    {"keyViewZoomIn", Op::Zoom, 110},
    {"keyViewReset", Op::RestorePicture},
    {"keyFullScreen", Op::FullScreen},
    {"keyOnTop", Op::OnTop},
    {"keyHideBar", Op::TogglePanel},
    {"keyView1High", Op::Quality, 0},
    {"keyView1Mid", Op::Quality, 1},
    {"keyView1Low", Op::Quality, 2},
    {"keyView2All", Op::Scale, 0},
    {"keyView2Org", Op::Scale, 1},
    {"keyView2Fit", Op::Scale, 2},
    {"keyView41", Op::Move, -15, 0},
    {"keyView42", Op::Move, 15, 0},
    {"keyView43", Op::Move, 0, -15},
    {"keyView44", Op::Move, 0, 15},
    {"keyView45", Op::Move, -15, -15},
    {"keyView46", Op::Move, 15, -15},
    {"keyView47", Op::Move, -15, 15},
    {"keyView48", Op::Move, 15, 15},
    {"keyView3X1", Op::Stretch, -5, 0},
    {"keyView3X2", Op::Stretch, 5, 0},
    {"keyView3Y1", Op::Stretch, 0, -5},
    {"keyView3Y2", Op::Stretch, 0, 5},
    {"keyView07", Op::Stretch, -5, -5},
    {"keyView09", Op::Stretch, 5, -5},
    {"keyView01", Op::Stretch, -5, 5},
    {"keyView03", Op::Stretch, 5, 5},
    {"keyView51", Op::Rotate, -1},
    {"keyView52", Op::Rotate, 1},
    {"keyVolUP", Op::Volume, 100},
    {"keyVolDown", Op::Volume, -100},
    {"keyCtrlQuickPlay", Op::PageButton, 0, btn(PanelButton::FastPlay)},
    {"keyCtrlGoto", Op::FrameLocator},
    {"keyCtrl1Play", Op::PlayPause},
    {"keyCtrl1Stop", Op::Stop, 0, 0, kNotWhileDrawing},
    {"keyCtrl1FD", Op::FastForward},
    {"keyCtrl1BK", Op::FastBackward},
    {"keyCtrl1Last", Op::Previous},
    {"keyCtrl1Next", Op::Next},
    {"keyCtrlPartRoundA", Op::LoopStart},
    {"keyCtrlPartRoundB", Op::LoopEnd},
    {"keyFunctionCatch1", Op::Button, btn(PanelButton::Screenshot)},
    {"keyFunctionCatch2", Op::Button, btn(PanelButton::Wallpaper)},
    {"keyFunctionCatch3", Op::Button, btn(PanelButton::Segment)},
    {"keyFunctionCatch4", Op::Button, btn(PanelButton::Desktop)},
    {"keyFunctionCatch0", Op::ScreenshotFolder},
    {"keyFunctionPIP", Op::PageButton, 2, btn(PanelButton::Pip)},
    {"keyFunctionRevb", Op::PageButton, 0, btn(PanelButton::Echo)},
    {"keyFunctionTimer", Op::Button, btn(PanelButton::Timer)},
    {"keyFunctionFilter", Op::FilterSwitch},
    {"keyTools1", Op::Button, btn(PanelButton::Settings)},
    {"keyTools9", Op::Wizard},
    {"keyTools3", Op::Button, btn(PanelButton::LocalSearch)},
    {"keyTools4", Op::Button, btn(PanelButton::CacheSearch)},
    {"keyTools5", Op::Button, btn(PanelButton::WebSearch)},
    {"keyTools6", Op::Tool, 0},
    {"keyTools7", Op::Tool, 1},
    {"keyTools8", Op::Tool, 2},
    {"keyTools21", Op::SettingsPage, 0},
    {"keyTools22", Op::SettingsPage, 1},
    {"keyTools23", Op::SettingsPage, 2},
    {"keyTools24", Op::SettingsPage, 3},
    {"keyTools25", Op::SettingsPage, 7},
    {"keyTools26", Op::SettingsPage, 4},
    {"keyFavTool", Op::Button, btn(PanelButton::Favourites)},
    {"keyHelp1", Op::Button, btn(PanelButton::Help)},
    {"keyHelp2", Op::Button, btn(PanelButton::About)},
    {"keyHelp3", Op::Licence},
    {"Pan1", Op::Page, 1},
    {"Pan2", Op::Page, 0},
    {"Pan3", Op::Page, 2},
    {"HelpReset", Op::RestorePicture},
    {"WinMin", Op::Minimise},
    {"HelpFullS", Op::FullScreen},
    {"QuitApp", Op::QuitApp},
};

// The popup holder's rows; a key shared with the main bar may mean
// something else here.
const Row kPopupRows[] = {
    {"keyListRemove2", Op::RemoveDuplicates, 0, 0, kNotWhileDrawing},
    {"keyListRemove3", Op::RemoveMissing},
    {"keyListRemove4", Op::RemoveSameSize},
    {"keyListRemove5", Op::ClearList},
    {"keyNewList", Op::NewList},
    {"keySaveList", Op::SaveList, 0, 0, kNotWhileDrawing},
    {"keyRenameList", Op::RenameList},
    {"keyRemoveList", Op::DeleteCurrentList},
    {"keyList0", Op::Order, 0},
    {"keyList1", Op::Order, 1},
    {"keyList2", Op::Order, 2},
    {"keyList3", Op::Order, 3},
    {"keyCtrl1Play", Op::PlayPause},
    {"keyCtrl1Stop", Op::Stop, 0, 0, kNotWhileDrawing},
    {"keyOpen", Op::AddFiles, 0, 0, kNotWhileDrawing},
    {"keyFullScreen", Op::FullScreen},
    {"keyCtrl1FD", Op::FastForward},
    {"keyCtrl1BK", Op::FastBackward},
    {"keyCtrl1Last", Op::Previous},
    {"keyCtrl1Next", Op::Next},
    {"keyList01", Op::AddFiles, 0, 0, kNotWhileDrawing},
    {"keyList02", Op::AddFolder},
    {"keyList03", Op::AddWebFile, 0, 0, kNotWhileDrawing},
    {"keyList04", Op::RemoveSelected},
    {"keyList05", Op::ClearList},
    {"keyList06", Op::RemoveDuplicates, 0, 0, kNotWhileDrawing},
    {"keyList07", Op::RemoveMissing},
    {"keyList08", Op::RemoveSameSize},
    {"keyList09", Op::SaveList, 0, 0, kNotWhileDrawing},
    {"keyView1High", Op::Quality, 0},
    {"keyView1Mid", Op::Quality, 1},
    {"keyView1Low", Op::Quality, 2},
    {"keyView2All", Op::Scale, 0},
    {"keyView2Org", Op::Scale, 1},
    {"keyView2Fit", Op::Scale, 2},
    {"keyViewZoomOut", Op::Zoom, 90},
    {"keyViewZoomIn", Op::Zoom, 110},
    {"keyView3X1", Op::Stretch, -5, 0},
    {"keyView3X2", Op::Stretch, 5, 0},
    {"keyView3Y1", Op::Stretch, 0, -5},
    {"keyView3Y2", Op::Stretch, 0, 5},
    {"keyFunction1", Op::PageButton, 0, btn(PanelButton::FastPlay)},
    {"keyFunction2", Op::PageButton, 0, btn(PanelButton::Echo)},
    {"keyFunction3", Op::Button, btn(PanelButton::Screenshot)},
    {"keyFunction4", Op::Button, btn(PanelButton::Wallpaper)},
    {"keyFunction5", Op::Button, btn(PanelButton::Segment)},
    {"keyFunction6", Op::PageButton, 2, btn(PanelButton::Pip)},
    {"keyFunction7", Op::FrameLocator},
    {"keyFunction8", Op::History},
    {"keyFunction9", Op::FilterSwitch},
    {"keyTools1", Op::Button, btn(PanelButton::WebSearch)},
    {"keyTools2", Op::Button, btn(PanelButton::LocalSearch)},
    {"keyTools3", Op::Button, btn(PanelButton::CacheSearch)},
    {"keyTools4", Op::Button, btn(PanelButton::Desktop)},
    {"keyTools5", Op::Button, btn(PanelButton::Favourites)},
    {"keyTools6", Op::Button, btn(PanelButton::Timer)},
    {"keyTools7", Op::Tool, 0},
    {"keyTools8", Op::Tool, 1},
    {"keyTools9", Op::Tool, 2},
    {"keyTools10", Op::Screensaver},
    {"keyMode1", Op::Button, btn(PanelButton::Music)},
    {"keyMode2", Op::Button, btn(PanelButton::Game)},
    {"keyMode3", Op::PageButton, 2, btn(PanelButton::Drawing)},
};

// Linear scan with exact key comparison; if a key appeared twice in a table the earlier row would
// win. A null result means only tail acts on the click.
template <size_t N>
const Row *findRow(const Row (&rows)[N], const QString &key)
{
    for (const Row &r : rows)
        if (key == QLatin1String(r.key))
            return &r;
    return nullptr;
}

// The number after a dynamic item's prefix; -1 when the key is not one.
int suffixNumber(const QString &key, QLatin1String prefix)
{
    // A key that is just the prefix gives -1, so fixed items such as "keyRemoveList" or
    // "keyListShortcut" are never taken for dynamic ones, while "keyRecent3" gives 3.
    if (!key.startsWith(prefix) || key.size() == prefix.size())
        return -1;
    bool ok = false;
    // ok is false when the digits overflow an int, which also yields -1.
    const int n = key.mid(prefix.size()).toInt(&ok);
    // Rejects any non-digit, such as a sign or space, so "keyRecent-1" can never give a negative
    // index.
    for (QChar c : key.mid(prefix.size()))
        if (!c.isDigit())
            return -1;
    return ok ? n : -1;
}

// Each array is indexed by the choice number. Quality choice 1 checks "keyView1Mid" and sends
// "medium", and kOrderKeys[i] is the mark for play order i.
const char *const kQualityKeys[] = {"keyView1High", "keyView1Mid", "keyView1Low"};
const char *const kQualityNames[] = {"high", "medium", "low"};
const char *const kScaleKeys[] = {"keyView2All", "keyView2Org", "keyView2Fit"};
const char *const kOrderKeys[] = {"keyList0", "keyList1", "keyList2", "keyList3"};
// Indexed by a Tool row's first argument, so those rows must keep it within 0..2.
const char *const kTools[] = {"Swfpick", "Swfwrap", "Swfpeel"};

// Twelve significant digits in 'g' form with no trailing zeros: 10 + 15 gives "25" and 10.5 + 15
// gives "25.5".
QString number(double v)
{
    return QString::number(v, 'g', 12);
}

} // namespace

MenuCommands::MenuCommands(CommandHost &host, Options &options, const ProgramFolder &folder, SmartMenu &bar,
                           SmartMenu &popups, SmartMenu &drawing, QObject *parent)
    : QObject(parent), host_(host), options_(options), folder_(folder), bar_(bar), popups_(popups), drawing_(drawing),
      alive_(std::make_shared<bool>(true))
{
    // Each control's clicks go to its own handler, because the two tables can give one key
    // different meanings.
    connect(&bar_, &SmartMenu::itemClicked, this, &MenuCommands::mainClicked);
    connect(&popups_, &SmartMenu::itemClicked, this, &MenuCommands::popupClicked);
    connect(&drawing_, &SmartMenu::itemClicked, this, &MenuCommands::drawingClicked);
    // The settings whose change shows in the menus rebuild them.
    std::weak_ptr<bool> alive = alive_;
    // The callback captures only a weak_ptr to alive_, so once this object is destroyed the shared
    // bool is freed and the callback returns without touching this.
    for (int record : {int(Sets::Shortcuts), int(Sets::NoHistory)})
        options_.onChange(record, [this, alive](const QVariant &) {
            if (!alive.expired())
                RebuildMenus();
        });
}

// Destroying alive_ here expires the weak copies held by the option callbacks.
MenuCommands::~MenuCommands() = default;

// Building ------------------------------------------------------------------

void MenuCommands::buildSources()
{
    // Starting from an empty MenuSources drops everything from the previous build; the view state
    // is read from the host before readMenuFiles adds the file-based content.
    sources_ = MenuSources{};
    sources_.quality2 = host_.quality2();
    sources_.scaleMode = host_.scaleMode();
    sources_.rotation = host_.rotation();
    readMenuFiles(sources_, folder_, options_);
}

// Clears all three controls before building, so items never pile up across rebuilds. sources_ must
// be built before the main bar and popups, which both read it.
void MenuCommands::InitMenu()
{
    bar_.clear();
    popups_.clear();
    drawing_.clear();
    buildSources();
    buildMainBar(bar_, true, sources_);
    InitPopupMenu();
}

// Same sequence as InitMenu, but builds the plain form.
void MenuCommands::InitMenu2()
{
    bar_.clear();
    popups_.clear();
    drawing_.clear();
    buildSources();
    buildMainBar(bar_, false, sources_);
    InitPopupMenu2();
}

// Reuses whatever sources_ the last buildSources left, so called on its own it shows that earlier
// state.
void MenuCommands::InitPopupMenu()
{
    buildPopups(popups_, true, sources_);
    drawing_.setVisible(false);
    buildDrawingBar(drawing_, true);
}

void MenuCommands::InitPopupMenu2()
{
    buildPopups(popups_, false, sources_);
    drawing_.setVisible(false);
    buildDrawingBar(drawing_, false);
}

// The tick of Shortcuts chooses between the full and plain forms.
void MenuCommands::RebuildMenus()
{
    if (options_.ticked(Sets::Shortcuts))
        InitMenu();
    else
        InitMenu2();
}

// setPlayOrder only sets marks on the main bar, so the list shortcut root copies the four order
// marks from the bar before it opens.
void MenuCommands::openPopup(const QString &rootKey, int x, int y)
{
    if (rootKey == QLatin1String("keyListShortcut"))
        for (const char *k : kOrderKeys)
            popups_.setChecked(popups_.idOfKey(QLatin1String(k)), bar_.checked(bar_.idOfKey(QLatin1String(k))));
    popups_.popup(popups_.idOfKey(rootKey), x, y);
}

void MenuCommands::setMainChecked(const QString &key, bool on)
{
    bar_.setChecked(bar_.idOfKey(key), on);
}

bool MenuCommands::mainChecked(const QString &key) const
{
    return bar_.checked(bar_.idOfKey(key));
}

// Dispatch ------------------------------------------------------------------

void MenuCommands::mainClicked(int id)
{
    // Key and caption are copied before running, because a command can rebuild the menus, which
    // clears the bar so the id no longer resolves.
    const QString key = bar_.keyOf(id), caption = bar_.captionOf(id);
    busy_ = true;
    // The position timer stays stopped for the whole dispatch and restarts only after tail; popup
    // clicks leave it alone.
    host_.stopPositionTimer();
    if (const Row *r = findRow(kMainRows, key))
        run(Command{r->op, r->a, r->b, r->notWhileDrawing});
    tail(key, caption, true);
    host_.hideListTitleHover();
    busy_ = false;
    host_.startPositionTimer();
}

// Uses the popup table, where a shared key can differ: "keyTools1" opens Settings from the main
// bar but WebSearch from here.
void MenuCommands::popupClicked(int id)
{
    const QString key = popups_.keyOf(id), caption = popups_.captionOf(id);
    busy_ = true;
    if (const Row *r = findRow(kPopupRows, key))
        run(Command{r->op, r->a, r->b, r->notWhileDrawing});
    tail(key, caption, false);
    busy_ = false;
}

void MenuCommands::drawingClicked(int id)
{
    // The drawing bar goes by caption; both forms share the item captions.
    const QString caption = drawing_.captionOf(id);
    // Captions are compared exactly, trailing spaces included, so changing their spacing where the
    // bar is built stops them matching.
    static const struct {
        const char *caption;
        DrawingCommand command;
    } kDrawing[] = {
        {"复原  ", DrawingCommand::Restore},           {"打开文件    ", DrawingCommand::OpenPicture},
        {"保存图像    ", DrawingCommand::SavePicture}, {"退出绘图模式      ", DrawingCommand::Leave},
        {"撤消  ", DrawingCommand::Undo},              {"纹理字工具     ", DrawingCommand::TextureText},
        {"滤镜工具    ", DrawingCommand::FilterTool},  {"复制到剪贴板      ", DrawingCommand::CopyPicture},
    };
    for (const auto &d : kDrawing) {
        if (caption != QString::fromUtf8(d.caption))
            continue;
        // Restore asks first, and any answer other than Yes drops the click.
        if (d.command == DrawingCommand::Restore
            && host_.ask(CommandText::kClearDrawing, CommandText::kDrawingTitle) != CommandHost::Answer::Yes)
            return;
        host_.drawingCommand(d.command);
        // After Undo the menus are rebuilt; other drawing commands leave them alone.
        if (d.command == DrawingCommand::Undo)
            RebuildMenus();
        // Stops at the first matching caption; an unmatched caption does nothing.
        return;
    }
}

void MenuCommands::run(const Command &c)
{
    // Applies to both tables: marked rows do nothing at all while drawing.
    if (c.notWhileDrawing && host_.drawing())
        return;
    switch (c.op) {
    case Op::AddFiles: host_.addFiles(); break;
    case Op::AddFolder: host_.addFolder(); break;
    case Op::AddWebFile: host_.addWebFile(); break;
    case Op::SaveAs: saveAs(); break;
    case Op::CloseMovie: closeMovie(); break;
    case Op::Exit: host_.exitProgram(); break;
    // Only QuitApp asks for confirmation; Exit ends the program at once.
    case Op::QuitApp:
        if (host_.ask(CommandText::kQuit, CommandText::kQuitTitle) == CommandHost::Answer::Yes)
            host_.exitProgram();
        break;
    case Op::History: host_.openHistoryManager(); break;
    case Op::NewList: newList(); break;
    case Op::SaveList: host_.saveList(); break;
    case Op::RenameList: renameList(); break;
    case Op::DeleteCurrentList: deleteCurrentList(); break;
    case Op::RemoveSelected: removeSelected(); break;
    case Op::RemoveDuplicates:
        // Whether duplicates are compared with case is read from the options at each run.
        host_.playlist().removeDuplicates(options_.ticked(Sets::DuplicatesCaseSensitive));
        host_.refreshList();
        break;
    case Op::RemoveMissing:
        host_.playlist().removeMissing([this](const QString &p) { return host_.fileExists(p); });
        host_.refreshList();
        break;
    case Op::RemoveSameSize:
        // A missing file is reported as size 0; the other sizes come from the file system.
        host_.playlist().removeSameSize([](const QString &p) { return QFileInfo(p).exists() ? QFileInfo(p).size() : 0; });
        host_.refreshList();
        break;
    case Op::ClearList: clearList(); break;
    case Op::Select: host_.selectRows(ListSelection(c.a)); break;
    case Op::Order: setPlayOrder(c.a); break;
    case Op::Quality: setQuality(c.a); break;
    case Op::Scale: setScale(c.a); break;
    case Op::Move: move(c.a, c.b); break;
    case Op::Stretch: stretch(c.a, c.b); break;
    case Op::Rotate: rotate(c.a); break;
    case Op::Zoom: host_.zoom(c.a); break;
    case Op::RestorePicture: host_.restorePicture(); break;
    case Op::FullScreen: host_.openFullScreen(); break;
    case Op::OnTop: toggleOnTop(); break;
    case Op::TogglePanel: host_.togglePanel(); break;
    case Op::Minimise: host_.minimise(); break;
    // Volume rows hold ±100, added to the current speaker volume.
    case Op::Volume: host_.setSpeakerVolume(host_.speakerVolume() + c.a); break;
    case Op::FrameLocator: host_.openFrameLocator(); break;
    case Op::PlayPause: host_.playPause(); break;
    case Op::Stop: host_.stop(); break;
    case Op::FastForward: host_.fastForward(); break;
    case Op::FastBackward: host_.fastBackward(); break;
    case Op::Previous: step(-1); break;
    case Op::Next: step(1); break;
    case Op::LoopStart: host_.setLoopStart(); break;
    case Op::LoopEnd: host_.setLoopEnd(); break;
    case Op::Button: host_.pressButton(PanelButton(c.a)); break;
    // The panel is brought to the expected width before the page is opened, and the button is
    // pressed last, on that page.
    case Op::PageButton:
        ensurePanel();
        host_.openPage(c.a);
        host_.pressButton(PanelButton(c.b));
        break;
    case Op::Page:
        ensurePanel();
        host_.openPage(c.a);
        break;
    case Op::ScreenshotFolder: host_.openFolder(folder_.path(u"\\Screenshot")); break;
    case Op::FilterSwitch: filterSwitch(); break;
    case Op::SettingsPage: host_.openSettings(c.a); break;
    case Op::Wizard: host_.openWizard(); break;
    // c.a indexes kTools without a check.
    case Op::Tool: host_.startTool(QString::fromLatin1(kTools[c.a])); break;
    case Op::Screensaver: host_.installScreensaver(); break;
    case Op::Licence: host_.showLicence(); break;
    }
}

// Runs after any table row, so a click can both run a command and match a dynamic prefix. The
// checks are separate ifs, not else-ifs.
void MenuCommands::tail(const QString &key, const QString &caption, bool mainBar)
{
    // 1. The shortcut switch goes by caption.
    if (caption == MenuText::kShortcutsOn || caption == MenuText::kShortcutsOff) {
        // The choice goes both to the live options and, as a 16-bit record, to the options file.
        const int on = caption == MenuText::kShortcutsOn ? 1 : 0;
        options_.set(Sets::Shortcuts, on);
        records::write(options_.file(), Sets::Shortcuts, RecordValue::int16(qint16(on)));
    }
    // Popup clicks handle only the numbered list shortcuts; every other dynamic prefix belongs to
    // the main bar.
    if (!mainBar) {
        if (const int i = suffixNumber(key, QLatin1String("keyListShortcut")); i >= 0)
            loadList(i, caption);
        return;
    }
    // 2, 3. A recent file or a favourite.
    if (suffixNumber(key, QLatin1String("keyRecent")) >= 0 || suffixNumber(key, QLatin1String("FavSecond")) >= 0)
        openRecent(textOfCaption(caption));
    // 4-6. Skins and saved lists.
    if (const int i = suffixNumber(key, QLatin1String("SkinMenu")); i >= 0)
        applySkin(i);
    if (const int i = suffixNumber(key, QLatin1String("keyLoadList")); i >= 0)
        loadList(i, caption);
    if (suffixNumber(key, QLatin1String("keyRemoveList")) >= 0)
        deleteSavedList(caption);
}

// Dynamic items -------------------------------------------------------------

void MenuCommands::openRecent(const QString &path)
{
    // A missing file only shows an error; the playlist is left unchanged.
    if (!host_.fileExists(path)) {
        host_.message(CommandText::kCannotPlay, CommandText::kError, CommandHost::Icon::Error);
        return;
    }
    Playlist &list = host_.playlist();
    // A path that isn't listed yet is appended, so with 5 entries it lands on row 4.
    int row = int(list.paths.indexOf(path));
    if (row < 0) {
        list.append({path});
        host_.refreshList();
        row = int(list.paths.size()) - 1;
    }
    host_.selectOnly(row);
    host_.playSelected();
}

void MenuCommands::applySkin(int index)
{
    // The bar is cleared at once, and RebuildMenus at the end rebuilds all three controls.
    bar_.clear();
    const QString skins = folder_.path(u"\\skins");
    const QStringList all = listSkins(skins);
    // value() gives an empty name for an index outside the listing, which takes the fallback
    // branch; the fallback is the first skin listed.
    QString name = all.value(index);
    Skin skin;
    if (name.isEmpty() || !skin.load(skins, name)) {
        host_.message(skinReadError(name), CommandText::kSkinTitle);
        name = all.value(0);
        skin.load(skins, name);
    }
    // Nothing is applied when even the fallback name is empty, meaning no skins are listed.
    if (!name.isEmpty()) {
        host_.loadSkin(name);
        // The skin's text colour is used only when the DefaultTextColour option is ticked.
        if (options_.ticked(Sets::DefaultTextColour))
            host_.setSelectedTextColour(skin.textColour);
    }
    RebuildMenus();
}

void MenuCommands::loadList(int index, const QString &caption)
{
    // The list is loaded by index; the caption only supplies the title.
    host_.loadSavedList(index);
    // The title is the name before the first dot; a name without one
    // keeps all of it.
    const QString text = textOfCaption(caption);
    // "Music.OVlist  " gives "Music", and "Music" stays "Music".
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    host_.setListTitle(dot >= 0 ? text.left(dot) : text);
    // The menus store the index as a 16-bit number; the exit path stores 32 bits.
    records::write(folder_.path(u"\\DATA\\SAVE.OVDATE"), Save::ListIndex, RecordValue::int16(qint16(index)));
}

// Deletes the saved list named by a caption, after confirmation. The list being shown takes the
// path that also resets the playlist.
void MenuCommands::deleteSavedList(const QString &caption)
{
    QString name = caption;
    // Trailing spaces go first, then seven characters for the extension: "Music.OVlist  " becomes
    // "Music.OVlist" and then "Music".
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    name.chop(7); // ".OVlist"
    if (name == host_.listTitle()) {
        if (host_.ask(CommandText::deleteQuestion(name), CommandText::kListFileTitle) == CommandHost::Answer::Yes)
            deleteCurrentListConfirmed();
        return;
    }
    // Any other list must still exist on disk before the question is asked.
    const SavedLists lists(folder_.path(u"\\lists"));
    if (!QFile::exists(lists.pathOf(name))) {
        host_.message(CommandText::listGone(name), CommandText::kHintTitle);
        return;
    }
    if (host_.ask(CommandText::deleteQuestion(name), CommandText::kListFileTitle) != CommandHost::Answer::Yes)
        return;
    // The file is deleted, then the saved-list listing and the menus are refreshed so the item
    // disappears.
    host_.deleteListFile(name);
    host_.refreshSavedLists();
    RebuildMenus();
}

// List housekeeping ---------------------------------------------------------

void MenuCommands::resetToUnsaved()
{
    // Empties the playlist, marks it unsaved and resets play order, which also resets the order
    // marks on the main bar.
    host_.playlist().clear();
    host_.setListTitle(kUnsavedListTitle);
    setPlayOrder(PlayOrder::Normal);
    host_.refreshList();
}

void MenuCommands::newList()
{
    // An empty playlist is just retitled, with no question and no window changes.
    if (host_.playlist().isEmpty()) {
        host_.setListTitle(kUnsavedListTitle);
        return;
    }
    // Yes empties the list, No keeps the entries but makes the list unsaved, and Cancel changes
    // nothing.
    switch (host_.ask(CommandText::kClearQuestion, CommandText::kNewListTitle, true)) {
    case CommandHost::Answer::Yes:
        resetToUnsaved();
        break;
    case CommandHost::Answer::No:
        host_.setListTitle(kUnsavedListTitle);
        break;
    case CommandHost::Answer::Cancel:
        break;
    }
    // Whatever the answer, the main window is shown, and the filter window too when the filter
    // display is on.
    host_.showMainWindow();
    if (host_.filterDisplay())
        host_.showFilterWindow();
}

void MenuCommands::renameList()
{
    // An unsaved list can't be renamed; the user is offered a save instead, which is skipped while
    // drawing.
    if (host_.listTitle() == kUnsavedListTitle) {
        if (host_.ask(CommandText::kRenameUnsaved, CommandText::kQuestionTitle) == CommandHost::Answer::Yes
            && !host_.drawing())
            host_.saveList();
        return;
    }
    host_.renameList();
}

void MenuCommands::deleteCurrentList()
{
    const QString title = host_.listTitle();
    // The unsaved list has no file to delete; a file already gone is reported instead of being
    // asked about.
    if (title == kUnsavedListTitle) {
        host_.message(CommandText::kDeleteUnsaved, QString());
        return;
    }
    if (!QFile::exists(SavedLists(folder_.path(u"\\lists")).pathOf(title))) {
        host_.message(CommandText::listGone(title), CommandText::kHintTitle);
        return;
    }
    if (host_.ask(CommandText::deleteQuestion(title), CommandText::kListFileTitle) == CommandHost::Answer::Yes)
        deleteCurrentListConfirmed();
}

// Deletes by the current title before resetToUnsaved replaces it; in the other order the unsaved
// title would be deleted.
void MenuCommands::deleteCurrentListConfirmed()
{
    host_.deleteListFile(host_.listTitle());
    resetToUnsaved();
    host_.refreshSavedLists();
    RebuildMenus();
}

// Removes the host's selected rows, then refreshes the list and rebuilds the menus.
void MenuCommands::removeSelected()
{
    host_.playlist().removeRows(host_.selectedRows());
    host_.refreshList();
    RebuildMenus();
}

void MenuCommands::clearList()
{
    if (host_.ask(CommandText::kClearList, CommandText::kClearListTitle) == CommandHost::Answer::Yes)
        resetToUnsaved();
}

// Play order and view state -------------------------------------------------

void MenuCommands::setPlayOrder(int order)
{
    // Out-of-range values are clamped to 0..3.
    order = std::clamp(order, 0, 3);
    // Under the filter display only Normal is allowed: asking for order 2 shows orderRefused(2)
    // and sets Normal instead.
    if (order != PlayOrder::Normal && host_.filterDisplay()) {
        host_.message(CommandText::orderRefused(order), QString());
        order = PlayOrder::Normal;
    }
    host_.setPlayOrder(order);
    // Exactly one of the four marks is left set, the one for the order actually applied.
    for (int i = 0; i < 4; ++i)
        setMainChecked(QLatin1String(kOrderKeys[i]), i == order);
}

void MenuCommands::setQuality(int choice)
{
    // A choice of 5 clamps to 2, so "low" is sent and only "keyView1Low" is checked.
    choice = std::clamp(choice, 0, 2);
    host_.setQuality2(QLatin1String(kQualityNames[choice]));
    for (int i = 0; i < 3; ++i)
        setMainChecked(QLatin1String(kQualityKeys[i]), i == choice);
}

void MenuCommands::setScale(int mode)
{
    // Clamped to 0..2; the mark of the mode applied is the only one left checked.
    mode = std::clamp(mode, 0, 2);
    host_.setScaleMode(mode);
    for (int i = 0; i < 3; ++i)
        setMainChecked(QLatin1String(kScaleKeys[i]), i == mode);
}

void MenuCommands::move(int dx, int dy)
{
    // A property that does not read as a number counts as 0.
    auto shift = [this](int property, int by) {
        // A zero delta writes nothing, so the property text stays as it was.
        if (!by)
            return;
        // A property reading " 30 " with a delta of -15 becomes "15".
        const double v = host_.property(property).trimmed().toDouble();
        host_.setProperty(property, number(v + by));
    };
    shift(0, dx);
    shift(1, dy);
}

void MenuCommands::stretch(int dh, int dv)
{
    if (dh) {
        // Each scale stays within 0..200: 198 + 5 gives 200. The same value is then mirrored into
        // property 2 or 3 as text.
        const int h = std::clamp(host_.hScale() + dh, 0, 200);
        host_.setHScale(h);
        host_.setProperty(2, QString::number(h));
    }
    if (dv) {
        const int v = std::clamp(host_.vScale() + dv, 0, 200);
        host_.setVScale(v);
        host_.setProperty(3, QString::number(v));
    }
}

void MenuCommands::rotate(int direction)
{
    host_.rotate(direction);
    // The mark for this direction is set only if the host's rotation now equals the direction. For
    // -1, "keyView52" is cleared and "keyView51" is set only when rotation() is -1.
    const bool on = host_.rotation() == direction;
    setMainChecked(QLatin1String(direction < 0 ? "keyView52" : "keyView51"), false);
    setMainChecked(QLatin1String(direction < 0 ? "keyView51" : "keyView52"), on);
}

void MenuCommands::toggleOnTop()
{
    // Refused under the filter display, and the mark is cleared.
    if (host_.filterDisplay()) {
        setMainChecked(QStringLiteral("keyOnTop"), false);
        return;
    }
    host_.setAlwaysOnTop(!host_.alwaysOnTop());
    // The mark is read back from the host instead of assumed from the toggle.
    setMainChecked(QStringLiteral("keyOnTop"), host_.alwaysOnTop());
}

void MenuCommands::ensurePanel()
{
    // Toggles the panel once whenever its width is anything other than 1800.
    if (host_.panelWidth() != 1800)
        host_.togglePanel();
}

void MenuCommands::filterSwitch()
{
    // Opens page 2 and presses the effect panel button before toggling the filter display.
    ensurePanel();
    host_.openPage(2);
    host_.pressButton(PanelButton::EffectPanel);
    host_.toggleFilterDisplay();
    // Page 2 is opened again only when the filter display ends up on and the panel is wider than
    // 200.
    if (host_.panelWidth() > 200 && host_.filterDisplay()) {
        ensurePanel();
        host_.openPage(2);
    }
    // Menus are rebuilt because the filter display changes what they allow.
    RebuildMenus();
}

// Other commands ------------------------------------------------------------

void MenuCommands::saveAs()
{
    const QString source = host_.currentMovie();
    const QString target = host_.saveFileName(CommandText::kSaveAsTitle, CommandText::kSaveAsFilter, source);
    // An empty target means the dialog was cancelled; the source must be a regular file.
    if (target.isEmpty() || !QFileInfo(source).isFile())
        return;
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
        return; // copying a file onto itself would lose it
    // QFile::copy doesn't overwrite an existing file, so the target is removed first.
    QFile::remove(target);
    QFile::copy(source, target);
}

void MenuCommands::closeMovie()
{
    host_.stop();
    // Unloads the current movie and turns the filter display off before loading the skin's logo.
    host_.loadMovie(QString());
    if (host_.filterDisplay())
        host_.toggleFilterDisplay();
    // With skin "Blue" the logo path is "\skins\Blues\logo.jpg" under the program folder.
    host_.loadMovie(folder_.path(QStringLiteral("\\skins\\") + host_.currentSkin() + QStringLiteral("s\\logo.jpg")));
    host_.playMovie();
}

void MenuCommands::step(int delta)
{
    const Playlist &list = host_.playlist();
    // Does nothing when the current movie isn't in the playlist.
    const int at = int(list.paths.indexOf(host_.currentMovie()));
    if (at < 0)
        return;
    // The current row is selected first, so at either end it stays selected and nothing plays:
    // with 3 entries, Next from row 2 targets 3 and stops.
    host_.selectOnly(at);
    const int to = at + delta;
    if (to < 0 || to >= list.paths.size())
        return;
    host_.selectOnly(to);
    host_.playSelected();
}

} // namespace orv
