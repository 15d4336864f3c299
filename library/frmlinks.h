#pragma once
// "添加网络文件": open a web page, collect its links, pictures and movies,
// and build the main playlist from them.
#include "library/pagebrowser.h"

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace orv {

class FrmLinks : public QDialog {
    Q_OBJECT
public:
    // webFile: WEB.OVDATE (record 1, the last address). browsers: makes the
    // page browser and the preview browser.
    FrmLinks(const QString &webFile, std::function<PageBrowser *(QWidget *)> browsers, QWidget *parent = nullptr);
    ~FrmLinks() override;

    void open(const QStringList &mainPlaylist); // restore, go to the last address
    void go(const QString &address);
    void collect(); // from the page browser's document
    void setFilter(bool on);
    void confirm(); // "确认"
    void restore(); // "复原"

    QStringList all() const;      // lstLinks(0)
    QStringList filtered() const; // lstLinks(1)
    QStringList playlist() const; // List1
    QListWidget *list1() const { return list1_; }
    QListWidget *links(int i) const { return links_[i]; }
    QComboBox *address() const { return text1_; }
    void doubleClickLink(const QString &address);

    std::function<void(const QStringList &)> handBack; // "确认"
    std::function<void()> closed;                       // shown the main window again

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void fill(const QStringList &found);
    void blankBrowsers();
    QString webFile_;
    std::unique_ptr<PageBrowser> web1_, preview_;
    QComboBox *text1_;
    QListWidget *links_[2], *list1_;
    QLineEdit *text2_;
    QPushButton *filterOn_, *filterOff_, *previewToggle_;
    QProgressBar *progress_;
    QLabel *status_;
    QStringList mainList_;
    QTimer timer1_;
    bool confirmed_ = false;
};

} // namespace orv
