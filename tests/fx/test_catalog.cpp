// The effect catalogue: which calls the dialog and the panel make with which
// arguments, and the labels they show.
#include "fx/catalog.h"
#include "fx/qtpicture.h"

#include <QImage>
#include <gtest/gtest.h>

#include <set>

using namespace orv::fx;

namespace {

// Resolves a panel effect's steps with three slider values, a colour, and an area that defaults to
// 320 x 240. An unknown index gives an empty list, which the size assertions then report.
std::vector<Call> panelCalls(int index, std::array<int, 3> sliders, int32_t colour = 0, int w = 320,
                             int h = 240)
{
    const Effect *e = panelEffect(index);
    if (!e)
        return {};
    return resolve(e->steps, Settings{sliders, colour, w, h});
}

// The start value of slider k of an effect.
int startOf(const Effect &e, int k) { return e.sliders[size_t(k)].start; }

TEST(PanelEffects, BrightnessStartsOneAboveNeutralAndPresetOneDarkens)
{
    const Effect *e = panelEffect(1030);
    ASSERT_NE(e, nullptr);
    auto calls = panelCalls(1030, {startOf(*e, 0), 0, 0});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, Op::Brightness);
    // At its start value the slider yields a brightness of 1.
    EXPECT_EQ(calls[0].args, std::vector<double>{1});

    ASSERT_GE(e->presetCount, 2);
    // presets[1] is read only after presetCount has been checked to be at least 2.
    calls = panelCalls(1030, e->presets[1].values);
    EXPECT_EQ(calls[0].args, std::vector<double>{-100});
}

TEST(PanelEffects, HueAtItsStartTurnsNothing)
{
    const Effect *e = panelEffect(1100);
    ASSERT_NE(e, nullptr);
    const auto calls = panelCalls(1100, {startOf(*e, 0), 0, 0});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, Op::Hue);
    EXPECT_EQ(calls[0].args, std::vector<double>{0.0});
    // A slider value of 200 turns the hue by 1.0.
    EXPECT_EQ(panelCalls(1100, {200, 0, 0})[0].args, std::vector<double>{1.0});
}

TEST(PanelEffects, CompositesCallInOrder)
{
    // 亮度光照: the light with range S2 and S1 twice, then brightness S0 - 255.
    auto calls = panelCalls(1170, {148, 185, 154}, 0x00FFFF, 321, 240);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, Op::Light);
    EXPECT_EQ(calls[0].source, Source::None);
    // The centre is half the area: 321 / 2 = 160.5 rounds half to even to 160, and 240 / 2 = 120.
    // Then come the colour, S2 = 154, and S1 = 185 twice.
    EXPECT_EQ(calls[0].args, (std::vector<double>{160, 120, 0x00FFFF, 154, 185, 185, 1}));
    EXPECT_EQ(calls[1].op, Op::Brightness);
    // 148 - 255 = -107.
    EXPECT_EQ(calls[1].args, std::vector<double>{-107});

    // 色相曝光: the exposure level is S0 / 100 rounded, halves to even.
    calls = panelCalls(1210, {50, 0, 0});
    ASSERT_EQ(calls.size(), 2u);
    // The first call gets 50 / 100 = 0.5 unrounded. The inversion gets the rounded level, so 0.5
    // goes to 0 by halves to even, while 99 gives 0.99 and so 1.
    EXPECT_EQ(calls[0].args, std::vector<double>{0.5});
    EXPECT_EQ(calls[1].op, Op::Inversion);
    EXPECT_EQ(calls[1].args, std::vector<double>{0});
    EXPECT_EQ(panelCalls(1210, {99, 0, 0})[1].args, std::vector<double>{1});

    // Even with every slider at zero, this effect still makes three blur calls.
    calls = panelCalls(1200, {0, 0, 0});
    ASSERT_EQ(calls.size(), 3u);
    for (const Call &c : calls)
        EXPECT_EQ(c.op, Op::Blur);

    // 黑白对比: three sliders, each divided by 100.
    calls = panelCalls(1260, {150, 150, 4});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, Op::Engrave);
    EXPECT_EQ(calls[1].op, Op::Emboss);
    EXPECT_EQ(calls[2].op, Op::Gamma);
    // 4 / 100 is not exact in binary, so the comparison allows a rounding error.
    EXPECT_DOUBLE_EQ(calls[2].args[0], 0.04);
}

TEST(PanelEffects, SaturationCountsDownFromFull)
{
    // The argument is 255 minus the slider: 0 gives 255 and 255 gives 0.
    EXPECT_EQ(panelCalls(1280, {0, 0, 0})[0].args, std::vector<double>{255});
    EXPECT_EQ(panelCalls(1280, {255, 0, 0})[0].args, std::vector<double>{0});
}

TEST(PanelEffects, FrameEffectBlendsTheOverlayAndPressesItsFirstPreset)
{
    const Effect *e = panelEffect(1000);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->pressesFirstPreset);
    EXPECT_STREQ(e->presets[0].overlay, "\\skins\\§Frame§\\Frame1.gif");
    const auto calls = panelCalls(1000, {240, 0, 0});
    EXPECT_EQ(calls[0].source, Source::Overlay);
    // The slider value comes first, then white, even though the colour setting is 0.
    EXPECT_EQ(calls[0].args, (std::vector<double>{240, 0xFFFFFF}));
    EXPECT_EQ(changedLabel(e->onChange[0], 240, QString()), QStringLiteral("透明15"));
}

TEST(PanelEffects, EveryEffectIsOnExactlyOnePage)
{
    // The multiset counts each placement, so an effect listed twice, on one page or across pages,
    // shows a count of 2.
    std::multiset<int> placed;
    for (const Page &page : panelPages())
        for (int i = 0; i < page.count; ++i)
            placed.insert(page.effects[size_t(i)]);
    for (const Effect &e : panelEffects())
        EXPECT_EQ(placed.count(e.index), 1u) << e.index;
    // Equal sizes also catch a page entry that names no effect.
    EXPECT_EQ(placed.size(), panelEffects().size());
    // The pages that hold a given effect.
    const auto pageOf = [](int index) {
        for (const Page &page : panelPages())
            for (int i = 0; i < page.count; ++i)
                if (page.effects[size_t(i)] == index)
                    return QString::fromUtf8(page.name);
        return QString();
    };
    EXPECT_EQ(pageOf(1100), QStringLiteral("色调类"));
    EXPECT_EQ(pageOf(1050), QStringLiteral("浮雕类"));
    EXPECT_EQ(pageOf(1020), QStringLiteral("模糊类"));
    EXPECT_EQ(pageOf(1040), QStringLiteral("镜像类"));
    EXPECT_EQ(pageOf(1280), QStringLiteral("其他类"));
    EXPECT_EQ(pageOf(1030), QStringLiteral("亮度类"));
    EXPECT_EQ(pageOf(1150), QStringLiteral("颜色类"));
}

TEST(PanelPages, TipsNameTheNeighboursInTheRing)
{
    EXPECT_EQ(QString::fromUtf8(panelPages()[kFirstPage].name), QStringLiteral("色调类"));
    // The tips wrap around the ends of the page list. The next page after the last one and the
    // previous page before page 0 each name a page at the other end. kFirstPage need not be page
    // 0.
    EXPECT_EQ(previousPageTip(kFirstPage), QStringLiteral("上一页:[颜色类]"));
    EXPECT_EQ(nextPageTip(kFirstPage), QStringLiteral("下一页:[浮雕类]"));
    const int last = int(panelPages().size()) - 1;
    EXPECT_EQ(nextPageTip(last), QStringLiteral("下一页:[颜色类]"));
    EXPECT_EQ(previousPageTip(0), QStringLiteral("上一页:[亮度类]"));
}

TEST(DialogFilters, BrightnessUsesOneSliderAroundZero)
{
    const Filter *f = dialogFilter(QStringLiteral("亮度"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->sliders[0].min, -255);
    EXPECT_EQ(f->sliders[0].max, 255);
    EXPECT_EQ(f->sliders[0].start, 0);
    for (int k : {1, 2}) {
        // Disabled sliders show the no-value text as their start label.
        EXPECT_FALSE(f->sliders[size_t(k)].enabled);
        EXPECT_EQ(startLabel(f->sliders[size_t(k)], f->onChange[size_t(k)]), QStringLiteral("无"));
    }
    // The slider value passes straight through as the brightness argument.
    EXPECT_EQ(resolve(f->steps, Settings{{-40, 0, 0}, 0, 10, 10})[0].args, std::vector<double>{-40});
}

TEST(DialogFilters, LabelsFollowTheSliders)
{
    const Filter *sat = dialogFilter(QStringLiteral("饱和度"));
    ASSERT_NE(sat, nullptr);
    // The label is the value as a percent of 255: 255 gives 100%, 51 gives 20%.
    EXPECT_EQ(changedLabel(sat->onChange[0], 255, QString()), QStringLiteral("饱和:100%"));
    EXPECT_EQ(changedLabel(sat->onChange[0], 51, QString()), QStringLiteral("饱和:20%"));

    const Filter *grey = dialogFilter(QStringLiteral("灰度"));
    ASSERT_NE(grey, nullptr);
    // For this filter, the text passed as the third argument comes back as the label.
    EXPECT_EQ(changedLabel(grey->onChange[0], 1, QStringLiteral("灰度")), QStringLiteral("灰度"));

    const Filter *light = dialogFilter(QStringLiteral("光照效果"));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(startLabel(light->sliders[0], light->onChange[0]), QStringLiteral("亮度:0"));
    // No text of its own: the label it would show on change, at the start value.
    EXPECT_EQ(startLabel(light->sliders[1], light->onChange[1]), QStringLiteral("亮度:80"));
    EXPECT_EQ(startLabel(light->sliders[2], light->onChange[2]), QStringLiteral("范围:120"));

    const Effect *pillow = panelEffect(1180);
    ASSERT_NE(pillow, nullptr);
    EXPECT_EQ(startLabel(pillow->sliders[2], pillow->onChange[2]), QStringLiteral("Gamma"));
    const Effect *grid = panelEffect(1090);
    ASSERT_NE(grid, nullptr);
    // A grid density slider at 4 is labelled 21.
    EXPECT_EQ(changedLabel(grid->onChange[1], 4, QString()), QStringLiteral("密度: 21"));
}

TEST(DialogFilters, LightIsCentredOnTheAreaHalvesToEven)
{
    const Filter *f = dialogFilter(QStringLiteral("光照效果"));
    ASSERT_NE(f, nullptr);
    const auto calls = resolve(f->steps, Settings{{150, 80, 120}, 0xFF, 101, 103});
    // 101 / 2 = 50.5 rounds to 50 and 103 / 2 = 51.5 rounds to 52, halves to even. Unlike the
    // panel light, the ranges here are S2 = 120, S0 = 150, S1 = 80.
    EXPECT_EQ(calls[0].args, (std::vector<double>{50, 52, 0xFF, 120, 150, 80, 1}));
}

TEST(Run, AppliesTheCallsToTheAreaAndSkipsAMissingOverlay)
{
    QImage target(8, 6, QImage::Format_RGB32);
    target.fill(qRgb(100, 150, 200));
    const QImage before = target.copy();

    const Filter *overlayFilter = dialogFilter(QStringLiteral("透明叠加"));
    ASSERT_NE(overlayFilter, nullptr);
    const auto blend = resolve(overlayFilter->steps, Settings{{240, 0, 0}, 0, 8, 6});
    // No overlay image is passed, so the blend call is skipped and the target keeps every pixel.
    run(blend, target, 8, 6);
    EXPECT_EQ(target, before);

    // The overlay is stretched from its full size; white stays transparent.
    QImage overlay(2, 2, QImage::Format_RGB32);
    overlay.fill(Qt::white);
    overlay.setPixel(0, 0, qRgb(0, 0, 0));
    // The 2 x 2 overlay stretched over 8 x 6 makes its black pixel cover x 0 to 3 and y 0 to 2. At
    // 255 it replaces (3,2) fully, while (4,2) and (3,3) fall under white and keep their colour.
    run(resolve(overlayFilter->steps, Settings{{255, 0, 0}, 0, 8, 6}), target, 8, 6, overlay);
    EXPECT_EQ(target.pixel(3, 2), qRgb(0, 0, 0));
    EXPECT_EQ(target.pixel(4, 2), qRgb(100, 150, 200));
    EXPECT_EQ(target.pixel(3, 3), qRgb(100, 150, 200));

    // Only the area W x H is touched.
    target = before.copy();
    const Effect *negative = panelEffect(1120);
    ASSERT_NE(negative, nullptr);
    // Default settings suffice for the negative. Inside the 4 x 3 area each channel becomes 255
    // minus itself, giving (155,105,55); pixels just outside the area are untouched.
    run(resolve(negative->steps, Settings{}), target, 4, 3);
    EXPECT_EQ(target.pixel(3, 2), qRgb(155, 105, 55));
    EXPECT_EQ(target.pixel(4, 2), qRgb(100, 150, 200));
    EXPECT_EQ(target.pixel(3, 3), qRgb(100, 150, 200));
}

} // namespace
