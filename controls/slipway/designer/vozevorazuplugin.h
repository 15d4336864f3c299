/*
 * Declares three classes that work together. The plugin is found through its Q_PLUGIN_METADATA
 * IID. The factory is registered once, when the plugin is initialized. The task menu it creates
 * holds a control pointer and a single action, which serves as both the preferred edit action and
 * the only task action.
 */
#pragma once
// Places VozevoRazu in Designer's widget box and offers its property pages
// from the widget's context menu.
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionFactory>

namespace Slipway {

class VozevoRazu;

class VozevoRazuPlugin : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)
public:
    explicit VozevoRazuPlugin(QObject *parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    // Returns false, so Designer will not let other widgets be dropped inside the control.
    bool isContainer() const override { return false; }
    QWidget *createWidget(QWidget *parent) override;
    // Read by Designer to decide whether initialize still has to run.
    bool isInitialized() const override { return initialized_; }
    void initialize(QDesignerFormEditorInterface *core) override;
    QString domXml() const override;

private:
    // Set by initialize; it blocks the factory from being registered twice.
    bool initialized_ = false;
};

class VozevoRazuTaskMenu : public QObject, public QDesignerTaskMenuExtension {
    Q_OBJECT
    Q_INTERFACES(QDesignerTaskMenuExtension)
public:
    VozevoRazuTaskMenu(VozevoRazu *control, QObject *parent);
    // Returning the same action here and from taskActions makes a double-click open the property
    // pages too.
    QAction *preferredEditAction() const override { return pages_; }
    QList<QAction *> taskActions() const override { return {pages_}; }

private:
    void showPages();

    // Not owned; it points at the form's widget this menu was created for.
    VozevoRazu *control_;
    // A child of this object, so it is destroyed along with the menu.
    QAction *pages_;
};

class VozevoRazuTaskMenuFactory : public QExtensionFactory {
    Q_OBJECT
public:
    explicit VozevoRazuTaskMenuFactory(QExtensionManager *parent = nullptr);

protected:
    QObject *createExtension(QObject *object, const QString &iid, QObject *parent) const override;
};

} // namespace Slipway
