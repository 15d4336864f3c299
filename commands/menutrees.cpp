/*
 * Turns the static row tables into SmartMenu trees for the main bar, the popups and the drawing
 * bar. build walks the rows in table order. A row whose key starts with @ expands into items drawn
 * from MenuSources, which readMenuFiles must fill first; every other row becomes one fixed item.
 * SmartMenu::addItem finds a parent by key and adds nothing when it is absent, so a parent row
 * must come before its children. menuAccelerators reads the same tables again to list their keys
 * for the help window.
 */
#include "commands/menutrees.h"

#include "commands/smartmenu.h"
#include "library/favouritesbook.h"
#include "platform/programfolder.h"
#include "platform/text.h"
#include "player/core/options.h"
#include "player/core/playlist.h"
#include "player/core/records.h"
#include "player/core/skin.h"

#include <QDir>

namespace orv {

namespace {

// One table row. An empty parent marks a root and style is a MenuStyle value. modifiers and
// virtualKey are the pair handed to keySequencesFor and keyText, and a zero virtualKey means no
// accelerator.
struct MenuRow {
    const char *parent;
    const char *key;
    int style;
    const char *caption;
    int modifiers;
    int virtualKey;
};

#include "commands/menurows.inc"

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

bool isQuality(const QString &q, const char *name)
{
    // The player reports its quality in lower case whatever it was given.
    return q.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Only asked for Check-style rows. keyList0 starts checked, and the quality and scale rows follow
// the main player's figures. The two rotation rows can be checked only in the full form, and every
// other key starts unchecked.
bool checkedAtBuild(const QString &key, bool full, const MenuSources &s)
{
    if (key == QLatin1String("keyList0"))
        return true;
    if (key == QLatin1String("keyView1High"))
        return isQuality(s.quality2, "High");
    if (key == QLatin1String("keyView1Mid"))
        return isQuality(s.quality2, "Medium");
    if (key == QLatin1String("keyView1Low"))
        return isQuality(s.quality2, "Low");
    if (key == QLatin1String("keyView2All"))
        return s.scaleMode == 0;
    if (key == QLatin1String("keyView2Org"))
        return s.scaleMode == 1;
    if (key == QLatin1String("keyView2Fit"))
        return s.scaleMode == 2;
    if (key == QLatin1String("keyView51"))
        return full && s.rotation < 0;
    if (key == QLatin1String("keyView52"))
        return full && s.rotation > 0;
    return false;
}

void addDynamic(SmartMenu &m, const QString &marker, const QString &parent, const MenuSources &s)
{
    using text::dynamicCaption;
    // Recent entries are numbered from 1 (keyRecent1 upward) and are followed by a separator only
    // when there is at least one; saved lists and skins are numbered from 0.
    if (marker == QLatin1String("@recent")) {
        for (int i = 0; i < s.recent.size(); ++i)
            m.addItem(parent, QStringLiteral("keyRecent%1").arg(i + 1), MenuStyle::Plain, dynamicCaption(s.recent[i]));
        if (!s.recent.isEmpty())
            m.addItem(parent, QString(), MenuStyle::Separator, QString());
    } else if (marker == QLatin1String("@loadLists") || marker == QLatin1String("@removeLists")
               || marker == QLatin1String("@forwardLists")) {
        // The three list menus use the same index for the same file, so keyLoadList3,
        // keyRemoveList3 and keyListShortcut3 all refer to savedLists[3].
        const QString prefix = marker == QLatin1String("@loadLists")     ? QStringLiteral("keyLoadList")
                               : marker == QLatin1String("@removeLists") ? QStringLiteral("keyRemoveList")
                                                                         : QStringLiteral("keyListShortcut");
        for (int i = 0; i < s.savedLists.size(); ++i)
            m.addItem(parent, prefix + QString::number(i), MenuStyle::Plain, dynamicCaption(s.savedLists[i]));
    } else if (marker == QLatin1String("@skins")) {
        for (int i = 0; i < s.skins.size(); ++i)
            m.addItem(parent, QStringLiteral("SkinMenu%1").arg(i), MenuStyle::Plain2, dynamicCaption(s.skins[i]));
    } else if (marker == QLatin1String("@favourites")) {
        // Group nodes are numbered from 2: node 1 is the favourites root.
        for (int g = 0; g < s.favourites.size(); ++g) {
            const int k = g + 2;
            const QString head = QStringLiteral("FFavout%1").arg(k);
            // The group head is added before its paths so that addItem can find it by key as their
            // parent.
            m.addItem(parent, head, MenuStyle::Plain, dynamicCaption(s.favourites[g].name));
            const QStringList &paths = s.favourites[g].paths;
            for (int i = 0; i < paths.size(); ++i)
                m.addItem(head, QStringLiteral("FavSecond%1%2").arg(k).arg(i), MenuStyle::Plain, dynamicCaption(paths[i]));
        }
    }
}

template <size_t N>
void build(SmartMenu &m, const MenuRow (&rows)[N], bool full, const MenuSources &s, bool keysInFull)
{
    for (const MenuRow &r : rows) {
        const QString parent = u(r.parent), key = u(r.key);
        if (key.startsWith(QLatin1Char('@'))) {
            addDynamic(m, key, parent, s);
            continue;
        }
        // The plain form leaves out the sub-menu that only carries keys.
        if (!full && (key == QLatin1String("keyShortKeyMenu") || parent == QLatin1String("keyShortKeyMenu")))
            continue;
        QString caption = u(r.caption);
        // Accelerators are kept only when the caller allows them and the form is full. The popups
        // pass false, so only keyCtrlShortKeys keeps a key there.
        int mods = keysInFull && full ? r.modifiers : 0;
        int vk = keysInFull && full ? r.virtualKey : 0;
        if (key == QLatin1String("keyCtrlShortKeys")) {
            mods = r.modifiers; // F12 in both forms: the way back
            vk = r.virtualKey;
        }
        // In the plain form both shortcut toggles show the turn-on caption, since that form
        // carries no accelerators.
        if ((key == QLatin1String("keyCtrlShortKeys") || key == QLatin1String("keyShortKeys")) && !full)
            caption = MenuText::kShortcutsOn;
        if (!full && key == QLatin1String("keyDrawFileMenu"))
            caption = QStringLiteral("绘图文件菜单      ");
        if (!full && key == QLatin1String("keyDrawEditMenu"))
            caption = QStringLiteral("绘图编辑菜单      ");
        m.addItem(parent, key, r.style, caption, mods, vk, r.style == MenuStyle::Check && checkedAtBuild(key, full, s));
    }
}

} // namespace

QStringList recentForMenu(const QString &historyFile, const Options &options)
{
    if (options.ticked(Sets::NoHistory))
        return {};
    // The count is trimmed and then parsed; text that is not a number parses as 0, which gives an
    // empty list.
    const int count = options.text(Sets::MenuHistoryCount).trimmed().toInt();
    QStringList out;
    for (int n = 1; n <= count; ++n) {
        const QString path = records::read(historyFile, n).text();
        // Records are read by 1-based index and reading stops at the first empty one, so a gap
        // ends the list even when later records hold paths.
        if (path.isEmpty())
            break;
        out << path;
    }
    return out;
}

QList<MenuSources::FavGroup> readFavourites(const QString &favFolder)
{
    // Every node of the favourites window's tree after its root, numbered as
    // there; each reads the folder of its name below the favourites folder.
    QList<MenuSources::FavGroup> out;
    const QList<FavouritesBook::Node> nodes = FavouritesBook(favFolder, QString()).tree();
    // Index 0 is the tree's root and is skipped; each later node's text names both the group and
    // its folder below favFolder.
    for (qsizetype i = 1; i < nodes.size(); ++i) {
        MenuSources::FavGroup g;
        g.name = nodes[i].text;
        for (const Favourites::Entry &e : Favourites::readGroup(favFolder + QLatin1Char('/') + g.name))
            g.paths << e.path;
        out << g;
    }
    return out;
}

void readMenuFiles(MenuSources &s, const ProgramFolder &folder, const Options &options)
{
    s.recent = recentForMenu(folder.path(u"\\DATA\\HISTORY.OVDATE"), options);
    s.savedLists = SavedLists(folder.path(u"\\lists")).files();
    s.skins = listSkins(folder.path(u"\\skins"));
    s.favourites = readFavourites(folder.path(u"\\Data\\Fav"));
}

void buildMainBar(SmartMenu &menu, bool full, const MenuSources &s)
{
    build(menu, kMainBar, full, s, true);
}

void buildPopups(SmartMenu &menu, bool full, const MenuSources &s)
{
    build(menu, kPopups, full, s, false);
}

void buildDrawingBar(SmartMenu &menu, bool full)
{
    // With no sources, any @ row adds nothing, and check rows see the defaults: empty quality,
    // scale mode 0 and no rotation.
    build(menu, kDrawingBar, full, MenuSources{}, true);
}

QString textOfCaption(const QString &caption)
{
    // A caption of 10 characters holding 2 double-byte ones keeps its first 8; the max guards
    // against a count larger than the caption.
    const int n = text::doubleByteCount(caption);
    return caption.left(std::max<qsizetype>(0, caption.size() - n));
}

QList<MenuAccelerator> menuAccelerators()
{
    QList<MenuAccelerator> out;
    // Climbs from a row's parent to its root: while some main-bar row has key p and a non-empty
    // parent, p moves to that parent. For parent keyView4, whose row hangs under keyView, the
    // result is keyView; a root key is returned as it is.
    auto rootOf = [](const char *parent) {
        QString p = u(parent);
        for (bool moved = true; moved;) {
            moved = false;
            for (const MenuRow &r : kMainBar)
                if (p == u(r.key) && *r.parent) {
                    p = u(r.parent);
                    moved = true;
                    break;
                }
        }
        return p;
    };
    // Only rows with a non-zero key code are listed. Captions are trimmed of their padding spaces,
    // and drawing-bar rows are tagged draw instead of with a root.
    for (const MenuRow &r : kMainBar)
        if (r.virtualKey)
            out.push_back({rootOf(r.parent), u(r.parent), u(r.key), u(r.caption).trimmed(), keyText(r.modifiers, r.virtualKey)});
    for (const MenuRow &r : kDrawingBar)
        if (r.virtualKey)
            out.push_back({QStringLiteral("draw"), u(r.parent), u(r.key), u(r.caption).trimmed(), keyText(r.modifiers, r.virtualKey)});
    return out;
}

} // namespace orv
