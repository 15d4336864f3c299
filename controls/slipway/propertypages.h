#pragma once
// Design-time pages of the control: "通用" (range, value, look), a colour
// page, and "关于". A host (the Designer plugin) shows them in one dialog.
#include "controls/slipway/vozevorazu.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QPushButton;

namespace Slipway {

// Writes one property of the selected control; a host may route it through
// its undo stack.
using PropertySetter = std::function<void(const char *name, const QVariant &value)>;

class SLIPWAY_EXPORT GeneralPage : public QWidget {
    Q_OBJECT
public:
    explicit GeneralPage(QWidget *parent = nullptr);

    // Fills the fields from the first selected control.
    void selectionChanged(const VozevoRazu *control);
    bool isChanged() const { return changed_; }
    // Enabled, Value, MinChange, MaxChange, Min, Max, Appearance, Style, in
    // this order, each only when its field was edited: writing an unchanged
    // Appearance would throw away the control's custom colours.
    void apply(const PropertySetter &set);

signals:
    void changedStateChanged(bool changed);

private:
    void markChanged();
    std::vector<std::pair<const char *, QVariant>> fields() const;

    QSpinBox *max_, *min_, *maxChange_, *minChange_, *value_;
    QComboBox *appearance_, *style_;
    QCheckBox *enabled_;
    bool changed_ = false;
    bool filling_ = false;
    QVariantMap filled_;
};

class SLIPWAY_EXPORT ColorPage : public QWidget {
    Q_OBJECT
public:
    explicit ColorPage(QWidget *parent = nullptr);
    void selectionChanged(const VozevoRazu *control);
    bool isChanged() const { return changed_; }
    void apply(const PropertySetter &set);

signals:
    void changedStateChanged(bool changed);

private:
    void show(int index);

    struct Entry {
        const char *name;
        int color;
        QPushButton *button;
    };
    std::vector<Entry> entries_;
    bool changed_ = false;
};

class SLIPWAY_EXPORT AboutPage : public QWidget {
    Q_OBJECT
public:
    explicit AboutPage(QWidget *parent = nullptr);
    static QString readMe();
};

// The pages in one dialog with 确定, 取消 and 应用.
class SLIPWAY_EXPORT PropertyDialog : public QDialog {
    Q_OBJECT
public:
    PropertyDialog(VozevoRazu *control, PropertySetter set, QWidget *parent = nullptr);

    GeneralPage *general() const { return general_; }
    void apply();

private:
    VozevoRazu *control_;
    PropertySetter set_;
    GeneralPage *general_;
    ColorPage *colors_;
    QPushButton *applyButton_;
};

} // namespace Slipway
