/*
 * Keeps the playlist in memory along with the folder of saved lists. Playlist edits paths and
 * keeps current on the same entry, or sets it to -1 once that entry goes. Pruning duplicates and
 * same-size files both go through removeByKey, which keeps the first entry for each key.
 * SavedLists caches the folder's .ovlist names, matches names to files without regard to case and
 * reads them through ListFile. listPreview numbers a list for display, and checkListName checks a
 * proposed list name.
 */
#include "player/core/playlist.h"

#include "player/core/listfile.h"

#include <QDir>
#include <QFileInfo>

namespace orv {

QString Playlist::displayName(const QString &path)
{
    // Either separator counts. A path with neither, such as a bare name, is returned whole.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return cut >= 0 ? path.mid(cut + 1) : path;
}

QStringList Playlist::displayNames() const
{
    QStringList out;
    for (const QString &p : paths)
        out << displayName(p);
    return out;
}

void Playlist::removeRows(QList<int> rows)
{
    // Rows are sorted, deduplicated and then removed from the highest down, so lower indices stay
    // valid. Example: rows {3,1,3} with current 2 remove row 3 and then row 1, leaving current at
    // 1.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it < 0 || *it >= paths.size())
            continue;
        paths.removeAt(*it);
        if (current > *it)
            --current;
        else if (current == *it)
            current = -1;
    }
}

namespace {
// Drops every later entry whose key equals an earlier entry's key.
void removeByKey(Playlist &list, const std::function<QString(const QString &)> &key, Qt::CaseSensitivity cs)
{
    // j only moves on when nothing is removed, so runs of duplicates next to each other are all
    // caught.
    for (int i = 0; i < list.paths.size() - 1; ++i) {
        const QString ki = key(list.paths[i]);
        for (int j = i + 1; j < list.paths.size();) {
            if (key(list.paths[j]).compare(ki, cs) == 0) {
                list.paths.removeAt(j);
                if (list.current == j)
                    list.current = -1;
                else if (list.current > j)
                    --list.current;
            } else {
                ++j;
            }
        }
    }
}
} // namespace

void Playlist::removeDuplicates(bool caseSensitive)
{
    // The key is the text after the last backslash; on our side paths use
    // "/" too, so either separator ends the folder part.
    removeByKey(*this, [](const QString &p) { return displayName(p); }, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void Playlist::removeMissing(const std::function<bool(const QString &)> &canOpen)
{
    QStringList kept;
    const QString cur = currentPath();
    for (const QString &p : paths)
        if (canOpen(p))
            kept << p;
    paths = kept;
    // current is found again by its path, so it becomes -1 if that file was dropped.
    current = cur.isEmpty() ? -1 : int(paths.indexOf(cur));
}

void Playlist::removeSameSize(const std::function<qint64(const QString &)> &sizeOf)
{
    removeByKey(*this, [&](const QString &p) {
        qint64 s = sizeOf(p);
        if (s >= (qint64(1) << 32))
            s >>= 32;
        return QString::number(s);
    }, Qt::CaseSensitive);
}

void Playlist::takeDropped(const QStringList &dropped, bool drawing, bool caseSensitive)
{
    if (drawing)
        return;
    for (const QString &p : dropped) {
        // Dropped paths are cut to 127 characters and kept only if they contain .swf in lower case
        // and are not already listed. In drawing mode the drop is ignored.
        const QString path = p.left(127);
        if (path.contains(QLatin1String(".swf")) && !paths.contains(path))
            paths << path;
    }
    removeDuplicates(caseSensitive);
}

int Playlist::drawRandom(const std::function<double()> &random, const QString &playing) const
{
    if (paths.isEmpty())
        return -1;
    bool another = false;
    for (const QString &p : paths)
        another = another || p != playing;
    // If every entry is the playing one, the current entry is returned, or 0 when there is none.
    if (!another)
        return current >= 0 ? current : 0;
    for (int guard = 0; guard < 100000; ++guard) {
        // A random value of 0.75 with 4 entries gives index 3; the clamp handles a value of 1 or
        // more.
        const int i = std::clamp(int(random() * paths.size()), 0, int(paths.size()) - 1);
        if (paths[i] != playing)
            return i;
    }
    // After the capped tries, the first entry that differs from the playing one is taken.
    for (int i = 0; i < paths.size(); ++i)
        if (paths[i] != playing)
            return i;
    return 0;
}

void SavedLists::refresh()
{
    // The extension in any letter case.
    files_.clear();
    for (const QString &f : QDir(folder_).entryList(QDir::Files, QDir::Name))
        if (f.endsWith(QLatin1String(".ovlist"), Qt::CaseInsensitive))
            files_ << f;
}

QString SavedLists::pathOf(const QString &name) const
{
    // An existing file of that name in any letter case is the same list.
    for (const QString &f : files_)
        if (f.left(f.size() - 7).compare(name, Qt::CaseInsensitive) == 0)
            return folder_ + QLatin1Char('/') + f;
    // A new list gets the .OVlist spelling.
    return folder_ + QLatin1Char('/') + name + QStringLiteral(".OVlist");
}

int SavedLists::indexOf(const QString &fileName) const
{
    for (int i = 0; i < files_.size(); ++i)
        if (files_[i].compare(fileName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList SavedLists::load(int index) const
{
    if (index < 0 || index >= files_.size())
        return {};
    return ListFile::read(folder_ + QLatin1Char('/') + files_[index]);
}

void SavedLists::remove(const QString &name)
{
    for (const QString &f : files_)
        if (f.left(f.size() - 7) == name)
            QFile::remove(folder_ + QLatin1Char('/') + f);
    refresh();
}

QString listPreview(const QStringList &entries)
{
    QStringList lines;
    for (int i = 0; i < entries.size(); ++i)
        lines << QStringLiteral("(%1)").arg(i + 1) + (i + 1 <= 9 ? QStringLiteral("  ") : QStringLiteral(" ")) + entries[i];
    return lines.join(QLatin1Char('\n'));
}

ListNameCheck checkListName(const QString &name, const SavedLists &lists, bool mustBeNew)
{
    // The Exists test comes first, so a reserved or empty name that matches a file reports Exists.
    if (mustBeNew)
        for (const QString &f : lists.files())
            if (f.left(f.size() - 7).compare(name, Qt::CaseInsensitive) == 0)
                return ListNameCheck::Exists;
    if (name == kUnsavedListTitle)
        return ListNameCheck::Reserved;
    if (name.isEmpty())
        return ListNameCheck::Empty;
    return ListNameCheck::Ok;
}

} // namespace orv
