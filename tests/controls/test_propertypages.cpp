/*
 * Fills the general page from a live VozevoRazu through selectionChanged, edits three fields and
 * applies them through a callback that sets each property on the bar by name. Meanwhile a message
 * sink collects what the bar reports. A second test checks that the about page's text names the
 * version and all six colour properties.
 */
#include "controls/slipway/propertypages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace Slipway;

TEST(GeneralPage, FillsFromTheControlAndAppliesInItsOrder)
{
    QStringList messages;
    // The sink is static and its lambda captures a local list, so it is reset at the end to keep
    // the lambda from outliving the list.
    VozevoRazu::setMessageSink([&](const QString &text) { messages << text; });
    VozevoRazu bar;
    bar.setMax(40);
    bar.setValue(12);
    bar.setStyle(1);
    GeneralPage page;
    page.selectionChanged(&bar);
    // Filling the page from the control does not count as an edit.
    EXPECT_FALSE(page.isChanged());
    EXPECT_EQ(page.findChild<QSpinBox *>("Max")->value(), 40);
    EXPECT_EQ(page.findChild<QSpinBox *>("Value")->value(), 12);
    EXPECT_EQ(page.findChild<QComboBox *>("Style")->currentText(), QStringLiteral("1-竖直"));
    EXPECT_EQ(page.findChild<QComboBox *>("Appearance")->currentText(), QStringLiteral("1-3D"));
    QStringList labels;
    for (QLabel *l : page.findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Max:(滚动条预设最大值)")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Value:(滚动条的当前值)")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Style:(滚动条的样式)")));

    // This is changed on the bar after the page was filled, so applying would overwrite it only if
    // the page sent Appearance.
    bar.setGuideColor(0x00FF00);
    page.findChild<QSpinBox *>("Max")->setValue(200);
    page.findChild<QSpinBox *>("Value")->setValue(150);
    page.findChild<QCheckBox *>("Enabled")->setChecked(false);
    EXPECT_TRUE(page.isChanged());
    QStringList order;
    page.apply([&](const char *name, const QVariant &v) {
        order << QString::fromLatin1(name);
        bar.setProperty(name, v);
    });
    // Edited fields only, in the page's order; Value goes before Max and is
    // refused while the old Max still holds.
    EXPECT_EQ(order, (QStringList{"Enabled", "Value", "Max"}));
    EXPECT_EQ(bar.Max(), 200);
    // 150 is above the old Max of 40 when Value is applied, so the bar keeps 12 and sends one
    // message; Max becomes 200 only afterwards.
    EXPECT_EQ(bar.Value(), 12);
    EXPECT_FALSE(bar.Enabled());
    EXPECT_EQ(bar.GuideColor(), 0x00FF00); // Appearance was not touched
    // Applying clears the changed flag.
    EXPECT_FALSE(page.isChanged());
    EXPECT_EQ(messages, QStringList{QStringLiteral("无法设置Value值，无效属性。")});
    VozevoRazu::setMessageSink({});
}

TEST(AboutPage, NamesTheVersionAndEveryColour)
{
    const QString text = AboutPage::readMe();
    EXPECT_TRUE(text.contains(QStringLiteral("V1.0")));
    for (const char *name : {"ScrollColor", "GuideColor", "ShadowColor", "BorderColor", "ForeColor", "MouseDownColor"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(name))) << name;
}
