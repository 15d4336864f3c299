/*
 * Computes every rectangle of the main window from the input sizes in one pass, without touching
 * widgets. The player area comes first, then the window size, which changes only in fixed-size
 * mode. The later rectangles are built from those and from each other, such as the list bar placed
 * just below the list.
 */
#include "player/core/layout.h"

#include <algorithm>

namespace orv {

Layout layoutWindow(const LayoutInput &in)
{
    Layout l;
    int W = in.width, H = in.height;
    const int e = in.edge, t = in.topEdge, m = in.caption, s = in.strip, p = in.panel, f = in.filterPanel;
    // 1. The main player.
    int playerTop = t + m - 30;
    int playerHeight = H - 2 * t - s + 30 - m;
    int playerLeft = p + e;
    int playerWidth = W - 2 * e - p - f;
    // 2. Fixed size: the movie area decides the window.
    if (in.fixedSize && in.fixedWidth > 0 && in.fixedHeight > 0) {
        // The fixed movie size is scaled by 15 and the window grows around it: 320×240 gives a
        // 4800×3600 player.
        playerWidth = in.fixedWidth * 15;
        playerHeight = in.fixedHeight * 15;
        W = 2 * e + p + playerWidth;
        H = 2 * t + s + playerHeight + m;
    }
    l.width = W;
    l.height = H;
    l.player = QRect(playerLeft, playerTop, std::max(0, playerWidth), std::max(0, playerHeight));
    // 3. Filter panel, strip and status area.
    const int stripTop = H - t - s;
    l.strip = QRect(e, stripTop, in.stripWidth, s);
    l.status = QRect(e + in.stripWidth, stripTop, W - 2 * e - in.stripWidth + 400, in.statusHeight);
    // 14 (with 3). Filter panel.
    l.filterPanel = QRect(playerLeft + playerWidth, 405, f, H - 890);
    // 5. Title and caption images.
    const int w = in.titleImageWidth;
    l.bye = QRect(W - w, 0, w, w);
    l.max = QRect(l.bye.x() - w, 0, w, w);
    l.min = QRect(l.bye.x() - 2 * w, 0, w, w);
    l.putTop = QRect(l.bye.x() - 3 * w - 60, 0, w, w);
    const int c = in.captionImageWidth;
    l.image13 = QRect(W - 2 * e - 1 * c, 0, c, m);
    l.image12 = QRect(W - 2 * e - 2 * c, 0, c, m);
    l.image10 = QRect(W - 2 * e - 3 * c, 0, c, m);
    // The caption images line up leftward from the right edges, with 60 more before the fourth.
    l.image14 = QRect(W - 2 * e - 4 * c - 60, 0, c, m);
    // 6. Playlist and option panels.
    int listTop = 120;
    int listHeight = playerHeight + 375 + 15;
    if (in.optionPanelOpen)
        listHeight -= in.optionPanelHeight;
    int optTop = listTop + listHeight;
    // The option panel never starts above 2000; the list height is then stretched to reach it and
    // squeezed is set. A player height of 1000 with a 600 option panel gives optTop 910, raised to
    // 2000, and a list height of 1880.
    if (optTop < 2000) {
        optTop = 2000;
        listHeight = optTop - listTop;
        l.squeezed = true;
    }
    const int optHeight = H - listHeight - in.statusHeight - 270;
    l.playlistPanel = QRect(e, listTop + t, p, listHeight);
    l.optionPanel = in.optionPanelOpen ? QRect(e, optTop + t, p, std::max(0, optHeight)) : QRect();
    l.pageHeight = std::max(0, optHeight - 255);
    // 4 and 6. Tabs.
    l.tabs = in.optionPanelOpen ? QRect(e, optTop + t - 255, p, 255) : QRect(e, H - 840, p, 255);
    l.splitter = QRect(e, optTop + t, p, 60);
    // 7. Panel toggle.
    l.toggle = QRect(180, s == 330 ? l.status.y() + 60 : l.status.y() + 75 - 330, 255, 255);
    // 8. Edges, caption strip, corner.
    l.leftEdge = QRect(0, 0, e, H);
    l.rightEdge = QRect(W - e, 0, e, H);
    l.topEdge = QRect(e, 0, W - 2 * e, t);
    l.bottomEdge = QRect(e, H - t, W - 2 * e, t);
    l.captionStrip = QRect(e + 15, t - 30, W - 2 * e, m);
    l.corner = QRect(W - 600, H - 600, 600, 600);
    // 10. Playlist component, its bar, the alignment button, the buttons.
    const int listComponentHeight = listHeight - 1350 - in.hbarHeight * 15 - 120;
    l.list = QRect(e, l.playlistPanel.y() + 600, p, std::max(0, listComponentHeight));
    l.hbar = QRect(e, l.list.bottom() + 1, 1800 - 15 * in.scrollBarWidth, in.hbarHeight * 15);
    l.alignButton = QRect(l.hbar.right() + 1, l.hbar.y(), 15 * in.scrollBarWidth - 15, l.hbar.height());
    l.listButtons = QRect(e, l.hbar.bottom() + 1 + 100, p, 300);
    // 11. Picture-in-picture.
    l.pip = QRect(W - in.pipWidth - e - f, H - in.pipHeight - t - 350 + (in.allHidden ? 330 : 0), in.pipWidth, in.pipHeight);
    // 13. Magnifier box.
    if (playerHeight > 0 && playerWidth * 3 > playerHeight * 4)
        l.magnifier = QRect(0, 0, 1500, 1500 * playerHeight / std::max(1, playerWidth));
    else
        l.magnifier = QRect(0, 0, 1125 * playerWidth / std::max(1, playerHeight), 1125);
    l.ratioTrack = QRect(0, l.magnifier.bottom() + 16, 1095, 150);
    return l;
}

int clampSplitterTop(int top, int windowHeight)
{
    // The lower bound of 2000 wins over the window limit: for a window 2800 high the limit of 1700
    // is overridden and 2000 is returned.
    return std::max(2000, std::min(top, windowHeight - 1100));
}

QSize togglePanelSize(QSize window, bool showing, bool allHidden, bool filterPage)
{
    int w = window.width(), h = window.height();
    if (showing) {
        w += 1800;
        if (allHidden)
            h += 255;
        if (filterPage)
            w += 1800;
    } else {
        w -= 1800;
        if (filterPage)
            w -= 1800;
        // Hiding never makes the window narrower than 7300: a window 9000 wide with the filter
        // page loses 3600 and becomes 7300.
        w = std::max(w, 7300);
        if (allHidden)
            h -= 255;
    }
    return QSize(w, h);
}

} // namespace orv
