/*
 * Holds the favourites window's state apart from its widgets. The selected tree node sets group_
 * and folder_, and reread refills items_ from that folder through Favourites::readGroup. Every
 * command that changes files on disk rereads afterwards, so items_ matches the folder again.
 * Commands that add, rename or export first check writable, which holds only when a group or inner
 * folder is current, not the root. What the user must be told comes back as a Notice for the
 * window to show.
 */
#include "library/favouritesbook.h"

#include "player/core/listfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace orv {

FavouritesBook::FavouritesBook(QString favFolder, QString listsFolder) : fav_(std::move(favFolder)), lists_(std::move(listsFolder)) {}

QList<FavouritesBook::Node> FavouritesBook::tree() const
{
    // The root node's key is the favourites folder itself. Only two levels below the root are
    // listed, and depth tells the window how to nest each node.
    QList<Node> out{{FavText::kCaption, fav_, 0}};
    for (const QString &g : Favourites::subFolders(fav_)) {
        const QString key = fav_ + QLatin1Char('/') + g;
        out.push_back({g, key, 1});
        for (const QString &inner : Favourites::subFolders(key))
            out.push_back({inner, key + QLatin1Char('/') + inner, 2});
    }
    return out;
}

void FavouritesBook::select(const Node &node)
{
    group_ = node.text;
    // Selecting the root clears folder_. reread then gets an empty folder and the list becomes
    // empty, and writable and groupCurrent both report false.
    rootCurrent_ = node.depth == 0;
    folder_ = rootCurrent_ ? QString() : node.key;
    reread();
}

QString FavouritesBook::caption() const
{
    if (rootCurrent_ || group_.isEmpty())
        return FavText::kCaption;
    // For a group named Games, this gives the caption followed by " - [Games]".
    return FavText::kCaption + QStringLiteral(" - [") + group_ + QLatin1Char(']');
}

QStringList FavouritesBook::itemPaths() const
{
    QStringList out;
    for (const auto &e : items_)
        out << e.path;
    return out;
}

void FavouritesBook::reread()
{
    items_ = Favourites::readGroup(folder_);
    // The list is sorted as a list box sorts: letters without regard to case.
    std::stable_sort(items_.begin(), items_.end(), [](const Favourites::Entry &a, const Favourites::Entry &b) {
        const int c = a.path.compare(b.path, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.path < b.path;
    });
}

bool FavouritesBook::writable() const
{
    return !folder_.isEmpty() && !rootCurrent_;
}

Notice FavouritesBook::addFile(const QString &path)
{
    // An empty path, as from a cancelled file choice, returns an empty Notice, so nothing is
    // shown.
    if (path.isEmpty())
        return {};
    if (!writable())
        return {FavText::kAddFailed, QString(), Notice::Icon::Error};
    // The items are reread whatever add returned. NoSlot ends with no notice, the same as Ok.
    const auto r = Favourites::add(folder_, path);
    reread();
    if (r == Favourites::Stored::TooLong)
        return {FavText::kTooLong, QString(), Notice::Icon::Error};
    if (r == Favourites::Stored::Failed)
        return {FavText::kAddFailed, QString(), Notice::Icon::Error};
    return {};
}

Notice FavouritesBook::addCurrent(const QString &path)
{
    // This limit counts the items already in the group. With 99 items the current movie is
    // refused; with 98 it is still added.
    if (items_.size() >= Favourites::kListLimit)
        return {FavText::kTooMany, QString(), Notice::Icon::Information};
    if (!writable() || path.isEmpty())
        return {FavText::kAddFailed, QString(), Notice::Icon::Error};
    return addFile(path);
}

Notice FavouritesBook::addList(const QStringList &paths)
{
    // This limit counts the incoming playlist, not the existing items. A playlist of 99 or more
    // paths is refused as a whole, while 98 paths are all tried.
    if (paths.size() >= Favourites::kListLimit)
        return {FavText::kTooMany, QString(), Notice::Icon::Information};
    if (!writable())
        return {FavText::kAddFailed, QString(), Notice::Icon::Error};
    // Paths that do not fit or find no slot are skipped one by one.
    for (const QString &p : paths)
        Favourites::add(folder_, p);
    reread();
    return {};
}

int FavouritesBook::remove(int index)
{
    if (index < 0 || index >= items_.size())
        return -1;
    // The item is deleted by its stored file name. If the delete fails, the item shows up again on
    // reread.
    QFile::remove(items_[index].file);
    reread();
    // The same row is returned, which now holds the next item, or -1 when no item is left there.
    // For example, removing row 2 of 3 items leaves 2 items, so -1.
    return index < items_.size() ? index : -1;
}

bool FavouritesBook::validName(const QString &name) const
{
    // The name is one folder directly in the favourites folder.
    return name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
           && !name.contains(QChar(0)) && !name.contains(QLatin1Char('\\'));
}

// Files count as well as folders, because mkdir or rename would clash with them. except lets a
// rename to a case variant of the same name pass: renaming Games to games is not taken.
bool FavouritesBook::nameTaken(const QString &name, const QString &except) const
{
    // Folder names match without regard to case, as on the original system.
    for (const QString &g : QDir(fav_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (g.compare(name, Qt::CaseInsensitive) == 0 && g != except)
            return true;
    return false;
}

bool FavouritesBook::newGroup(const QString &name, Notice *notice)
{
    if (name.isEmpty())
        return false;
    // Any failure, including an invalid name or a failed mkdir, is reported with the group-exists
    // text. Returning true still closes the strip.
    if (!validName(name) || nameTaken(name, QString()) || !QDir(fav_).mkdir(name))
        *notice = {FavText::groupExists(name), QString(), Notice::Icon::Information};
    return true;
}

bool FavouritesBook::renameGroup(const QString &name, Notice *notice)
{
    if (name.isEmpty())
        return false;
    const QFileInfo old(folder_);
    const QString parent = old.absolutePath();
    bool ok = writable() && validName(name);
    // Renaming to exactly the current name succeeds without touching the disk.
    if (ok && name != old.fileName())
        ok = !nameTaken(name, old.fileName()) && QDir(parent).rename(old.fileName(), name);
    if (!ok) {
        *notice = {FavText::groupExists(name), QString(), Notice::Icon::Information};
        return true;
    }
    // folder_ and group_ follow the new name, so the current selection stays on the renamed
    // folder.
    folder_ = parent + QLatin1Char('/') + name;
    group_ = name;
    return true;
}

bool FavouritesBook::deleteGroup()
{
    if (!writable())
        return false;
    QDir dir(folder_);
    // Only files are removed. A group that holds inner folders keeps them, so rmdir fails and the
    // list is reread to show what remains.
    for (const QString &f : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(f);
    const bool gone = QDir(QFileInfo(folder_).absolutePath()).rmdir(QFileInfo(folder_).fileName());
    if (gone) {
        folder_.clear();
        group_.clear();
        items_.clear();
    } else {
        reread();
    }
    return gone;
}

Notice FavouritesBook::exportList(bool *wrote)
{
    *wrote = false;
    // wrote stays false on every early return, so the window is told of a change only after a list
    // file was written.
    if (!writable())
        return {};
    if (items_.isEmpty())
        return {FavText::kEmptyList, QString(), Notice::Icon::Information};
    const QString file = lists_ + QLatin1Char('/') + group_ + QStringLiteral(".OVlist");
    // An existing list of that name in another letter case is replaced.
    QString target = file;
    // When several names match in different cases, the last one in the listing is the one
    // replaced.
    for (const QString &f : QDir(lists_).entryList(QDir::Files))
        if (f.compare(group_ + QStringLiteral(".OVlist"), Qt::CaseInsensitive) == 0)
            target = lists_ + QLatin1Char('/') + f;
    if (!ListFile::write(target, itemPaths()))
        return {FavText::kExportFailed, QString(), Notice::Icon::Error};
    *wrote = true;
    return {FavText::exported(group_), QString(), Notice::Icon::Information};
}

} // namespace orv
