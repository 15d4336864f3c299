/*
 * Loads the Designer plugin from SLIPWAY_DESIGNER_PLUGIN and checks that it names the VozevoRazu
 * control, declares that class in its XML, has an icon and creates a widget of that class.
 */
#include "controls/slipway/vozevorazu.h"

#include <QPluginLoader>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <gtest/gtest.h>

TEST(DesignerPlugin, OffersTheControlToDesigner)
{
    QPluginLoader loader(QStringLiteral(SLIPWAY_DESIGNER_PLUGIN));
    QObject *instance = loader.instance();
    // On failure the loader's error text is printed, to show why the library would not load.
    ASSERT_TRUE(instance) << loader.errorString().toStdString();
    auto *plugin = qobject_cast<QDesignerCustomWidgetInterface *>(instance);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->name(), QStringLiteral("Slipway::VozevoRazu"));
    EXPECT_EQ(plugin->toolTip(), QStringLiteral("Slipway.VozevoRazu"));
    EXPECT_TRUE(plugin->domXml().contains(QStringLiteral("class=\"Slipway::VozevoRazu\"")));
    EXPECT_FALSE(plugin->icon().isNull());
    // The widget has no parent, so unique_ptr deletes it.
    std::unique_ptr<QWidget> widget(plugin->createWidget(nullptr));
    EXPECT_TRUE(qobject_cast<Slipway::VozevoRazu *>(widget.get()));
}
