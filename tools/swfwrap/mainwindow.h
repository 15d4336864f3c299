#pragma once
#include "tools/swfwrap/session.h"

#include <QSettings>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace orv {
class FlashPlayer;
}

namespace orv::swfwrap {

// Swallows every right-button press of the application before any window
// sees it, so the embedded player never opens its context menu.
class RightPressFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The tool's single window.
class cForm : public QWidget {
    Q_OBJECT
public:
    // settings: the store of "dir1" and "dir2" (the user's own when null).
    explicit cForm(std::unique_ptr<QSettings> settings = nullptr, QWidget *parent = nullptr);
    ~cForm() override;

    // What a choice in the open dialog does.
    void pickFiles(const QStringList &paths);
    // Button1: converts the ticked items.
    void convertTicked();

    const Session &session() const { return session_; }
    QListWidget *ListBox1() const { return listBox1_; }
    QLineEdit *Edit1() const { return edit1_; }
    QPushButton *Button1() const { return button1_; }
    QPushButton *Button2() const { return button2_; }
    FlashPlayer *flash1() const { return flash1_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    virtual void showFailure();

private:
    void sp5Click();
    void speedButton1Click();
    void preview();
    void syncTicks();

    std::unique_ptr<QSettings> settings_;
    Session session_;
    bool stored_ = false;
    QLabel *label1_, *label4_;
    QToolButton *sp5_, *speedButton1_;
    QListWidget *listBox1_;
    QLineEdit *edit1_;
    QPushButton *button1_, *button2_;
    FlashPlayer *flash1_;
};

} // namespace orv::swfwrap
