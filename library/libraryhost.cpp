/*
 * Plays a path through the main window's playlist: a favourite reuses its existing entry, while an
 * appended movie is first checked and refused with an error notice if it cannot be opened.
 */
#include "library/libraryhost.h"

#include "library/scanrules.h"

namespace orv {

void LibraryHost::playFavourite(const QString &path)
{
    int index = playlist().indexOf(path);
    if (index < 0)
        index = appendToPlaylist(path);
    playEntryAt(index);
}

void LibraryHost::playAppended(QWidget *owner, const QString &path)
{
    const QString lower = path.toLower();
    // Paths beginning "htt" or "ftp", in any case, skip the file check.
    const bool address = lower.startsWith(QLatin1String("htt")) || lower.startsWith(QLatin1String("ftp"));
    if (path.isEmpty() || (!address && !canOpen(path))) {
        show(owner, {ScanText::kUnexpected, QString(), Notice::Icon::Error});
        return;
    }
    playEntryAt(appendToPlaylist(path));
}

} // namespace orv
