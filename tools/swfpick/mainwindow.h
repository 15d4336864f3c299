/*
 * Main owns the Session and implements its Ui, so session operations show messages and ask for
 * folders through the window. The widget pointers are children created in the constructor.
 */
#pragma once
#include "tools/swfpick/session.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orv::swfpick {

// The tool's single window.
class Main : public QWidget, public Ui {
    Q_OBJECT
public:
    explicit Main(QWidget *parent = nullptr);

    void showMessage(const QString &text) override;
    QString chooseFolder() override;

private:
    void cmdOpenClick();
    void button1Click();
    void button3Click();
    void button4Click();

    Session session_;
    QPushButton *cmdOpen_, *button1_, *button2_, *button3_, *button4_;
    QLabel *lblFilename_, *lblZip_;
};

} // namespace orv::swfpick
