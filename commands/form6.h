/*
 * Declares the wizard dialog, which owns a WizardRules built from the shared SettingsRules and
 * reports through a CommandHost reference that has to outlive it.
 */
#pragma once
// The setup wizard "设置向导 n/4" for first-time users.
#include "commands/commandhost.h"
#include "commands/form6rules.h"

#include <QDialog>

class QPushButton;
class QStackedWidget;

namespace orv {

class Form6 : public QDialog {
    Q_OBJECT
public:
    Form6(SettingsRules &settings, CommandHost &host, QWidget *parent = nullptr);
    WizardRules &rules() { return rules_; }
    QPushButton *nextButton() const { return next_; }

protected:
    void closeEvent(QCloseEvent *e) override;
    // Esc goes through end(false) like the close box, so it never applies.
    void reject() override { end(false); }

private:
    QWidget *tick(int record, const char *name, const QString &caption);
    QWidget *choices(int record, const QString &caption, const char *frame,
                     std::initializer_list<std::pair<QVariant, QString>> options);
    void showPage();
    void end(bool apply);

    WizardRules rules_;
    CommandHost &host_;
    QStackedWidget *pages_;
    QPushButton *back_;
    QPushButton *next_;
    QList<QWidget *> resumeChoices_;
    // Set by the first end call and guards against any second one.
    bool ended_ = false;
};

} // namespace orv
