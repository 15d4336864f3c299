/*
 * Search window rules with no display: normalizing the start folder, placing the preview player by
 * corner, and writing results to a list file with the notice to show.
 */
#include "library/scanrules.h"

#include "player/core/listfile.h"
#include "player/core/playlist.h"

namespace orv::ScanRules {

QString startFolder(const QString &text)
{
    if (text.endsWith(QLatin1Char('/')))
        return text;
    return text + QLatin1Char('/');
}

QPoint previewPosition(int corner, int outerWidthTwips, int outerHeightTwips)
{
    // Twips become pixels at 15 per pixel; a 9000-twip-wide window puts the right column at 600 -
    // 188 = 412. Corner 2 and any unknown corner go bottom right.
    const int right = outerWidthTwips / 15 - 188, bottom = outerHeightTwips / 15 - 184;
    switch (corner) {
    case 1: return {right, 23};
    case 3: return {3, 23};
    case 4: return {3, bottom};
    default: return {right, bottom};
    }
}

Notice exportResults(const QString &listsFolder, const QString &fileName, const QStringList &results, bool *wrote)
{
    *wrote = false;
    // Empty results write no file.
    if (results.isEmpty())
        return {ScanText::kEmpty, QString(), Notice::Icon::Information};
    // The same list in another letter case is the one replaced.
    const SavedLists lists(listsFolder);
    // Drops the last seven characters, the length of the ".OVlist" ending the list names carry.
    const QString path = lists.pathOf(fileName.left(fileName.size() - 7));
    if (!ListFile::write(path, results))
        return {ScanText::kExportFailed, QString(), Notice::Icon::Error};
    *wrote = true;
    return {ScanText::exported(fileName), QString(), Notice::Icon::Information};
}

} // namespace orv::ScanRules
