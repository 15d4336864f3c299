#pragma once
// "- 定时工具 -": the timer page. The countdown itself runs in the main
// window's Timer4, so closing this window does not stop it.
#include "commands/timerrules.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orv {

class TimerDialog : public QDialog {
    Q_OBJECT
public:
    TimerDialog(TimerRules &rules, const QStringList &playlist, QWidget *parent = nullptr);

    // Fills the controls from the countdown (opening the page).
    void refresh();
    // The boxes follow the remaining seconds (each tick).
    void showRemaining();
    void chooseAction(int action);
    void pressStart();
    int chosenAction() const;

    // The countdown's timer; set by the owner.
    std::function<void(bool run)> runTimer;
    // Messages and the file chooser; set by the owner, tests replace them.
    std::function<void(const QString &text)> warn;
    std::function<QString()> chooseFile;

private:
    TimerRules &rules_;
    QRadioButton *options_[3] = {};
    QButtonGroup *group_ = nullptr;
    QComboBox *file_ = nullptr;
    QPushButton *browse_ = nullptr;
    QLineEdit *minutes_ = nullptr;
    QLineEdit *seconds_ = nullptr;
    QLabel *label13_ = nullptr;
    QPushButton *start_ = nullptr;
};

} // namespace orv
