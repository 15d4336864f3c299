/*
 * Declares the tool's window, which also acts as the Ui that runConversion reports to. showMessage
 * shows a modal box, and the two focus methods move the keyboard focus after a rejected output
 * name.
 */
#pragma once
#include "tools/swfpeel/session.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orv::swfpeel {

// The tool's single window; geometry in twips as the controls were laid out.
class Form1 : public QWidget, public Ui {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);

    void showMessage(Icon icon, const QString &caption, const QString &text) override;
    void focusList() override;
    void focusTarget() override;

    // Empties List1 and fills it from the folder.
    void fillList(const QString &folder);

    // These give access to the controls that the constructor creates as children of the window.
    QLineEdit *Text1() const { return text1_; }
    QLineEdit *Text2() const { return text2_; }
    QListWidget *List1() const { return list1_; }
    QLabel *Label3() const { return label3_; }
    QPushButton *Command1() const { return command1_; }
    QPushButton *Command2() const { return command2_; }
    QPushButton *Command3() const { return command3_; }
    QPushButton *Command4() const { return command4_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void setHint(const QString &hint);
    void command3Click();
    void listClick();
    void convert(Rule rule);

    QLineEdit *text1_, *text2_;
    QListWidget *list1_;
    QLabel *label3_;
    QPushButton *command1_, *command2_, *command3_, *command4_;
    // Maps each watched control, and the list's viewport, to its hover hint; eventFilter looks up
    // the watched object here.
    QHash<QObject *, QString> hints_;
};

} // namespace orv::swfpeel
