#pragma once
// The main window's regions in twips, laid out for its size and panels.
#include <QRect>

namespace orv {

struct LayoutInput {
    int width = 9000, height = 6000;          // window, twips
    int edge = 150, topEdge = 150;            // Image1 width, Image3 height
    int caption = 375;                        // MenuBox height (0 when all hidden)
    int strip = 330;                          // picShape height (0 when all hidden)
    int stripWidth = 5400;                    // picShape width
    int statusHeight = 330;                   // Keys height
    int panel = 1800;                         // PATHBOX width (0 when hidden)
    int filterPanel = 0;                      // ABOUTBOX width
    bool optionPanelOpen = true;
    int optionPanelHeight = 2000;
    bool fixedSize = false;                   // record 35 = 3
    int fixedWidth = 0, fixedHeight = 0;      // records 38, 39 (pixels)
    int titleImageWidth = 300;                // Bye, MAX, MIN, PutTop
    int captionImageWidth = 300;              // Image13, Image12, Image10, Image14
    int pipWidth = 240 * 15, pipHeight = 175 * 15;
    bool allHidden = false;                   // panel hidden with "全部隐藏"
    int scrollBarWidth = 9, hbarHeight = 12;  // records 55, 56 (pixels)
    int loopHandleWidth = 135;
};

struct Layout {
    int width = 0, height = 0;                // the window after the layout (fixed size may change it)
    QRect player, filterPanel, strip, status, tabs;
    QRect bye, max, min, putTop;
    QRect image13, image12, image10, image14;
    QRect playlistPanel, optionPanel, splitter, toggle;
    QRect leftEdge, rightEdge, topEdge, bottomEdge, captionStrip, corner;
    QRect list, hbar, alignButton, listButtons;
    QRect pip, magnifier, ratioTrack;
    int pageHeight = 0;
    bool squeezed = false;
};

Layout layoutWindow(const LayoutInput &in);

// Dragging the splitter: its top stays between 2000 and window height - 1100.
int clampSplitterTop(int top, int windowHeight);

// Hiding or showing the side panel: the window's new size in twips.
QSize togglePanelSize(QSize window, bool showing, bool allHidden, bool filterPage);

} // namespace orv
