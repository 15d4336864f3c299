#pragma once
// The item trees of the main bar, the popup holder and the drawing bar, in
// their full form (with accelerators) and plain form (without).
#include <QList>
#include <QString>
#include <QStringList>

namespace orv {

class Options;
class ProgramFolder;
class SmartMenu;

// What the trees show besides their fixed rows.
struct MenuSources {
    QString quality2;  // the main player's Quality2
    int scaleMode = 0; // the main player's ScaleMode, 0..2
    int rotation = 0;  // -1 turned left, 1 turned right, 0 neither
    QStringList recent;     // newest first
    QStringList savedLists; // file names in the lists folder, in listing order
    QStringList skins;      // skin file names
    struct FavGroup {
        QString name;
        QStringList paths; // one per file of the group's folder
    };
    QList<FavGroup> favourites;
};

// The recent paths the menu shows: none while the history is off or the
// menu count is 0, else records 1 ... count up to the first empty one.
QStringList recentForMenu(const QString &historyFile, const Options &options);
// Every group folder below the favourites folder with the paths its files hold.
QList<MenuSources::FavGroup> readFavourites(const QString &favFolder);
// Recent files, saved lists, skins and favourites from the program folder.
void readMenuFiles(MenuSources &s, const ProgramFolder &folder, const Options &options);

void buildMainBar(SmartMenu &menu, bool full, const MenuSources &s);
void buildPopups(SmartMenu &menu, bool full, const MenuSources &s);
void buildDrawingBar(SmartMenu &menu, bool full);

// Every fixed item with an accelerator: its tree ("draw" for the drawing
// bar, else the root key of the main bar), parent, caption and key text.
struct MenuAccelerator {
    QString root, parent, key, caption, keyText;
};
QList<MenuAccelerator> menuAccelerators();

// The text a dynamic caption was made from: its double-byte characters
// counted, that many characters dropped from the end.
QString textOfCaption(const QString &caption);

namespace MenuText {
inline const QString kShortcutsOff = QStringLiteral("关闭快捷键     ");
inline const QString kShortcutsOn = QStringLiteral("打开快捷键     ");
} // namespace MenuText

} // namespace orv
