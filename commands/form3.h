#pragma once
// The settings dialog "设置": eight pages of controls bound to the option
// store. A control shows the store's value and every change goes through
// the store (which writes the record and runs the change actions), so the
// dialog and the rest of the program never disagree.
#include "commands/commandhost.h"
#include "commands/form3rules.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QButtonGroup;

namespace orv {

class Form3 : public QDialog {
    Q_OBJECT
public:
    Form3(Options &options, CommandHost &host, const ProgramFolder &folder, QWidget *parent = nullptr);
    ~Form3() override;

    // The " 设置" button and the menu item (page -1), or keyTools21..26.
    void openDialog(int page = -1);
    void selectPage(int page);
    int currentPage() const;
    // "完成" and the close box.
    void finish();

    // Echo hides "锁定进度条(不推荐)" while it runs.
    void setLockProgressVisible(bool on);
    // The row of "主窗体半透明值"; hidden while the filter display is on.
    void setMainOpacityRowVisible(bool on);

    // The control of a record (the first option of a group).
    QWidget *control(int record) const { return controls_.value(record); }
    SettingsRules &rules() { return rules_; }

    // Dialog services that tests replace.
    std::function<std::optional<QColor>(const QColor &initial)> pickColour;
    std::function<QString(const QString &title, const QString &filter)> pickFile;
    std::function<bool(const QString &address)> openAddress;

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override { finish(); }
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QWidget *buildOpacityPage();
    QWidget *buildGeneralPage();
    QWidget *buildPlayPage();
    QWidget *buildStartPage();
    QWidget *buildOtherPage();
    QWidget *buildToolsPage();
    QWidget *buildLinksPage();
    QWidget *buildListPage();

    QCheckBox *tick(int record, const char *name, const QString &caption, const QString &tip = {});
    QRadioButton *choice(int record, const QVariant &value, const char *name, const QString &caption,
                         const QString &tip = {});
    QSlider *slider(int record, const char *name, int lo, int hi, QLabel *valueLabel = nullptr,
                    const QString &suffix = {});
    QLineEdit *digits(int record, const char *name, int width);
    void addSync(int record, std::function<void()> f);
    void sync(int record);
    void updateDependents();
    void colourBoxClicked(ColourBox box);
    void showColours();
    void chooseLogo();
    void chooseHighlightPicture();
    void showHighlightPreview();
    void applyMovieAlpha();

    Options &options_;
    CommandHost &host_;
    SettingsRules rules_;
    QHash<int, QWidget *> controls_;
    QHash<int, QList<std::function<void()>>> syncs_;
    QHash<int, QButtonGroup *> groups_;
    bool syncing_ = false;
    std::shared_ptr<bool> alive_;

    QListWidget *pageList_ = nullptr;
    QStackedWidget *pages_ = nullptr;
    QList<QWidget *> mainOpacityRow_;
    QList<QWidget *> lockRow_;
    QLabel *backSample_ = nullptr;
    QList<QSlider *> backSliders_;
    QList<QWidget *> resumeChoices_;
    QList<QLineEdit *> ratioBoxes_, sizeBoxes_;
    QList<QLineEdit *> historyBoxes_;
    QList<QWidget *> logoParts_;
    QLabel *logoPreview_ = nullptr;
    QHash<int, QPushButton *> colourBoxes_; // by ColourBox
    QHash<int, QLabel *> colourLabels_;
    QPushButton *pictureButton_ = nullptr;
    QLabel *picturePreview_ = nullptr;
    QPushButton *styleButton_ = nullptr;
    QLabel *bullet_ = nullptr;
    QPoint dragFrom_;
};

} // namespace orv
