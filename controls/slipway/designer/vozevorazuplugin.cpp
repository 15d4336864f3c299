/*
 * Connects the control to Qt Designer. The plugin object supplies the widget box entry, builds its
 * icon by rendering a real control, and gives the XML for a newly dropped instance. On its first
 * initialize it registers a factory with Designer's extension manager. For each VozevoRazu in a
 * form, that factory creates a task menu whose one action opens PropertyDialog. The dialog's
 * setter writes through the form cursor, so each change lands on Designer's undo stack.
 */
#include "controls/slipway/designer/vozevorazuplugin.h"

#include "controls/slipway/propertypages.h"
#include "controls/slipway/vozevorazu.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowCursorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QExtensionManager>

namespace Slipway {

VozevoRazuPlugin::VozevoRazuPlugin(QObject *parent)
    : QObject(parent)
{
}

// Must match the class attribute in domXml, or Designer cannot tie the XML to this plugin.
QString VozevoRazuPlugin::name() const { return QStringLiteral("Slipway::VozevoRazu"); }
QString VozevoRazuPlugin::group() const { return QStringLiteral("Slipway"); }
QString VozevoRazuPlugin::toolTip() const { return VozevoRazu::className(); }
// Reuses the About page text, so the help shown in Designer and in the dialog cannot drift apart.
QString VozevoRazuPlugin::whatsThis() const { return AboutPage::readMe(); }
QString VozevoRazuPlugin::includeFile() const { return QStringLiteral("controls/slipway/vozevorazu.h"); }

// Draws a 22x8 sample into a transparent 22x22 pixmap at y 7, which leaves 7 pixels free above and
// below, so the bar sits vertically centred.
QIcon VozevoRazuPlugin::icon() const
{
    // A small picture of the control itself.
    VozevoRazu sample;
    sample.resize(22, 8);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.drawPixmap(0, 7, sample.grab());
    return QIcon(pixmap);
}

QWidget *VozevoRazuPlugin::createWidget(QWidget *parent)
{
    return new VozevoRazu(parent);
}

void VozevoRazuPlugin::initialize(QDesignerFormEditorInterface *core)
{
    // Designer may call initialize more than once; without this guard a second factory would be
    // registered.
    if (initialized_)
        return;
    QExtensionManager *manager = core->extensionManager();
    // The factory is created with the manager as parent, so the manager owns it.
    manager->registerExtensions(new VozevoRazuTaskMenuFactory(manager), Q_TYPEID(QDesignerTaskMenuExtension));
    initialized_ = true;
}

QString VozevoRazuPlugin::domXml() const
{
    // The default geometry of 242x27 is the same size the demo uses for its 3D bar.
    return QStringLiteral(
        "<ui language=\"c++\">\n"
        " <widget class=\"Slipway::VozevoRazu\" name=\"VozevoRazu1\">\n"
        "  <property name=\"geometry\"><rect><x>0</x><y>0</y><width>242</width><height>27</height></rect></property>\n"
        " </widget>\n"
        "</ui>\n");
}

VozevoRazuTaskMenu::VozevoRazuTaskMenu(VozevoRazu *control, QObject *parent)
    : QObject(parent)
    , control_(control)
    , pages_(new QAction(QStringLiteral("属性页..."), this))
{
    connect(pages_, &QAction::triggered, this, &VozevoRazuTaskMenu::showPages);
}

void VozevoRazuTaskMenu::showPages()
{
    // findFormWindow gives null when the control is not inside a form; the setter then falls back
    // to setProperty, which bypasses undo.
    QDesignerFormWindowInterface *form = QDesignerFormWindowInterface::findFormWindow(control_);
    // Through the form's cursor, so that every change can be undone.
    PropertySetter set = [this, form](const char *name, const QVariant &value) {
        if (form)
            form->cursor()->setWidgetProperty(control_, QString::fromLatin1(name), value);
        else
            control_->setProperty(name, value);
    };
    // A null form leaves the dialog without a parent, as a top-level window.
    PropertyDialog dialog(control_, set, form);
    dialog.exec();
}

VozevoRazuTaskMenuFactory::VozevoRazuTaskMenuFactory(QExtensionManager *parent)
    : QExtensionFactory(parent)
{
}

QObject *VozevoRazuTaskMenuFactory::createExtension(QObject *object, const QString &iid, QObject *parent) const
{
    // Only task-menu extensions are served; any other interface request gets null.
    if (iid != Q_TYPEID(QDesignerTaskMenuExtension))
        return nullptr;
    // qobject_cast yields null for other widget classes, so they get no menu from this factory.
    if (auto *control = qobject_cast<VozevoRazu *>(object))
        return new VozevoRazuTaskMenu(control, parent);
    return nullptr;
}

} // namespace Slipway
