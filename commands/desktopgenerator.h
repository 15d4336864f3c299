#pragma once
// "- Flash动态桌面生成器 -": writes the Flash desktop page for the current
// movie into a chosen folder.
#include "commands/desktoppage.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orv {

class DesktopGenerator : public QDialog {
    Q_OBJECT
public:
    DesktopGenerator(const QString &moviePath, const QString &controlPath, const QString &folder,
                     QWidget *parent = nullptr);

    QString targetPath() const;
    DesktopPageOptions pageOptions() const;
    // "生成": true when the page was written.
    bool generate();
    void setFolder(const QString &folder);

    // Set by the owner; tests replace them.
    std::function<void(const QString &text)> warn;
    std::function<QString()> chooseFolder;
    std::function<bool()> openDisplaySettings;

private:
    void nameChanged();

    DesktopGeneratorRules rules_;
    QString movie_;
    QString control_;
    QLineEdit *name_ = nullptr;
    QLineEdit *target_ = nullptr;
    QCheckBox *autoPlay_ = nullptr;
    QCheckBox *loop_ = nullptr;
    QCheckBox *openSettings_ = nullptr;
    QRadioButton *quality_[3] = {};
};

} // namespace orv
