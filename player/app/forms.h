#pragma once
// The player's windows: the multi-purpose dialog Form4 (its list forms for
// now) and the splash Form5; the settings dialog, the wizard and the help
// window come from the commands.
#include "commands/form3.h"
#include "commands/form6.h"
#include "commands/form7.h"
#include "player/core/options.h"

#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QTimer>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orv {

// The multi-purpose dialog in its save-list and rename-list forms.
class Form4 : public QDialog {
    Q_OBJECT
public:
    explicit Form4(QWidget *parent = nullptr);
    void showListForm(const QString &caption, const QString &action, const QString &prompt, const QString &name,
                      const QString &preview, bool selectAll);
    QLineEdit *nameField() const { return name_; }
    QPushButton *actionButton() const { return action_; }

signals:
    void actionPressed(const QString &name);
    void closed(); // by its close box or by the program

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QLabel *prompt_;
    QLineEdit *name_;
    QLabel *previewTitle_;
    QPlainTextEdit *preview_;
    QPushButton *action_;
};

// The splash: borderless and black; it closes after four seconds or a click.
class Form5 : public QLabel {
    Q_OBJECT
public:
    explicit Form5(const QPixmap &picture);
    // The program's own splash picture, shown when loading applies the
    // options (the first splash may have been the user's logo).
    static QPixmap builtInPicture();

protected:
    void mousePressEvent(QMouseEvent *) override { close(); }

private:
    QTimer closeTimer_;
};

} // namespace orv
