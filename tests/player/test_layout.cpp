/*
 * Checks the window layout arithmetic, all in twips. layoutWindow turns a LayoutInput into
 * rectangles for the player, strip, corner and buttons, togglePanelSize gives the window size when
 * the panel is hidden or shown, and clampSplitterTop bounds the splitter. The last test loads
 * every shipped skin and checks its colours and pictures.
 */
#include "player/core/layout.h"
#include "player/core/skin.h"
#include "testfolder.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace orv;

TEST(WindowLayout, MoviePanelsAndStrip)
{
    LayoutInput in;
    in.width = 9000;
    in.height = 6000;
    const Layout l = layoutWindow(in);
    // Player: top t + m - 30, height H - 2t - s + 30 - m, left p + e, width W - 2e - p - f.
    EXPECT_EQ(l.player, QRect(1950, 495, 9000 - 300 - 1800, 6000 - 300 - 330 + 30 - 375));
    EXPECT_EQ(l.strip.y(), 6000 - 150 - 330);
    // The corner is a 600-twip square at the bottom right: 9000 - 600 = 8400 and 6000 - 600 =
    // 5400.
    EXPECT_EQ(l.corner, QRect(8400, 5400, 600, 600));
    EXPECT_EQ(l.bye.x(), 9000 - 300);
    EXPECT_EQ(l.putTop.x(), 9000 - 300 - 900 - 60);
    EXPECT_FALSE(l.squeezed);

    // A short window squeezes the option panel down to 2000.
    in.height = 4000;
    in.optionPanelHeight = 2000;
    const Layout s = layoutWindow(in);
    EXPECT_TRUE(s.squeezed);
    // With a height of 4000 the layout marks itself squeezed and puts the option panel 2000 below
    // the top edge.
    EXPECT_EQ(s.optionPanel.y() - in.topEdge, 2000);

    // Fixed size: the window follows the movie area.
    in.fixedSize = true;
    in.fixedWidth = 400;
    in.fixedHeight = 300;
    const Layout f = layoutWindow(in);
    // 400 by 300 pixels at 15 twips a pixel is 6000 by 4500 twips. The window's size is that plus
    // fixed margins on each axis.
    EXPECT_EQ(f.player.size(), QSize(6000, 4500));
    EXPECT_EQ(f.width, 300 + 1800 + 6000);
    EXPECT_EQ(f.height, 300 + 330 + 4500 + 375);
}

TEST(WindowLayout, TogglingThePanel)
{
    // Hiding the panel of a 7400-twip window leaves 7300, not 5600.
    EXPECT_EQ(togglePanelSize({7400, 5000}, false, false, false), QSize(7300, 5000));
    EXPECT_EQ(togglePanelSize({9000, 5000}, false, false, false), QSize(7300, 5000));
    EXPECT_EQ(togglePanelSize({12000, 5000}, false, false, false), QSize(10200, 5000));
    // "全部隐藏" takes the control bar's 255 twips away and gives them back.
    EXPECT_EQ(togglePanelSize({9000, 5000}, false, true, false), QSize(7300, 4745));
    // Showing the panel again while everything is hidden adds the 255 back and widens 7300 by 1800
    // to 9100, not back to 9000.
    EXPECT_EQ(togglePanelSize({7300, 4745}, true, true, false), QSize(9100, 5000));
    LayoutInput in;
    in.panel = 0;
    in.allHidden = true;
    in.caption = 0;
    in.strip = 0;
    const Layout l = layoutWindow(in);
    // With panel, caption and strip at zero and everything hidden, the player fills the width
    // between the two edges.
    EXPECT_EQ(l.player.x(), in.edge);
    EXPECT_EQ(l.player.width(), in.width - 2 * in.edge);
}

TEST(WindowLayout, SplitterStopsAt2000)
{
    // The top is held between 2000 and 1100 below the height: 1500 rises to 2000, and 5500 falls
    // to 4900 for a height of 6000.
    EXPECT_EQ(clampSplitterTop(1500, 6000), 2000);
    EXPECT_EQ(clampSplitterTop(3000, 6000), 3000);
    EXPECT_EQ(clampSplitterTop(5500, 6000), 4900);
}

TEST(ShippedSkins, EveryPictureAndColours)
{
    const QString skins = test::builtProgramFolder() + "/skins";
    const QStringList files = listSkins(skins);
    ASSERT_GE(files.size(), 2);
    for (const QString &f : files) {
        Skin s;
        ASSERT_TRUE(s.load(skins, f));
        EXPECT_NE(s.textColour, s.backColour);
        for (const QString &pic : skinPictureNames())
            EXPECT_FALSE(QImage(s.pictureFolder(skins) + "/" + pic).isNull()) << f.toStdString() << " " << pic.toStdString();
    }
    for (int i = 1; i <= 5; ++i)
        EXPECT_FALSE(QImage(skins + QStringLiteral("/§Frame§/Frame%1.gif").arg(i)).isNull());
    Skin missing;
    EXPECT_FALSE(missing.load(skins, "nothing.skin"));
    EXPECT_TRUE(skinReadError("x.skin").contains("“x.skin”"));
}
