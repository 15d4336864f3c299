/*
 * Holds the full-screen and frame-locator rules as plain functions, without windows.
 */
#include "player/core/fullscreen.h"

#include <cstdlib>

namespace orv {

namespace FullScreenRules {

bool pointerMoved(QPoint last, QPoint now, int sensitivity)
{
    return std::abs(now.x() - last.x()) >= sensitivity || std::abs(now.y() - last.y()) >= sensitivity;
}

int wrapIndex(int index, int count)
{
    // An empty list gives -1; only one step past either end wraps: with 5 items, index -1 gives 4
    // and index 5 gives 0.
    if (count <= 0)
        return -1;
    if (index < 0)
        return count - 1;
    if (index >= count)
        return 0;
    return index;
}

QString entryQuality(bool lowerQuality, const QString &mainQuality)
{
    return lowerQuality ? QStringLiteral("medium") : mainQuality;
}

} // namespace FullScreenRules

namespace FrameLocatorRules {

int number(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Negative numbers read as 0 too.
    return ok && n >= 0 ? n : 0;
}

} // namespace FrameLocatorRules

} // namespace orv
