#pragma once
// The rules of the full-screen player and the frame locator, apart from
// their windows.
#include <QPoint>
#include <QString>

namespace orv {

namespace FullScreenRules {
// Frames the movie moves on at each hand-over between the main and the
// full-screen player.
constexpr int kHandOverFrames = 5;
constexpr int kBarHeight = 540;    // twips
constexpr int kPanelWidth = 2500;  // twips
constexpr int kHideAfterMs = 3000;
constexpr int kTickMs = 100;

// The bar shows when the pointer moved by at least the sensitivity
// (pixels) horizontally or vertically since the last tick.
bool pointerMoved(QPoint last, QPoint now, int sensitivity);
// Previous and next go round the list: before the first is the last.
int wrapIndex(int index, int count);
// The quality the full-screen player starts with.
QString entryQuality(bool lowerQuality, const QString &mainQuality);
} // namespace FullScreenRules

namespace FrameLocatorRules {
// The number box: text that is not a number reads (and is shown) as 0.
int number(const QString &text);
} // namespace FrameLocatorRules

} // namespace orv
