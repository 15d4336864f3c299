#pragma once
// The music mode window "音乐模式": a small shaped window over two invisible
// players, with its playlist, transport, position slider with A-B markers,
// play orders, echo, skip pause and volume control. The rules live in
// MusicRules.
#include "library/musicrules.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;

namespace orv {

class FlashPlayer;
class LibraryHost;
class MusicButton;
class UserControl1;

class MusicFrm : public QWidget {
    Q_OBJECT
public:
    // pictureFolder: the skin's picture folder; colours as the platform has them.
    MusicFrm(LibraryHost &host, const QString &pictureFolder, int textColour, int backColour, QWidget *parent = nullptr);
    ~MusicFrm() override;

    MusicRules &rules() { return *rules_; }
    FlashPlayer *flash1() const { return flash1_; }
    FlashPlayer *flash2() const { return flash2_; }
    QListWidget *list() const { return list1_; }
    UserControl1 *volume() const { return volume_; }
    QTimer &timer() { return timer1_; }
    const QImage &shapePicture() const { return shown_; }

    // Told with the list when the window hands back to the main window.
    std::function<void(const QStringList &)> handedBack;

    // Clicks of the named picture controls, as the user's.
    void press(const QString &control);
    void backToMain(); // Image9

    // The non-white pixels of the picture at (cx, cy); the last row left out.
    static QRegion shapeOf(const QImage &picture, QPoint corner);
    // The window's own skin pictures, by file name.
    static const QString kFullPicture, kBarPicture;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void closeEvent(QCloseEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reshape();
    void refresh();
    void refreshList();
    void openFile();
    void doubleClicked();

    LibraryHost &host_;
    std::unique_ptr<MusicPlayer> port1_, port2_;
    std::unique_ptr<MusicRules> rules_;
    FlashPlayer *flash1_ = nullptr, *flash2_ = nullptr;
    QImage shown_, spare_; // PicShape and FormIMG
    QListWidget *list1_ = nullptr;
    QLabel *label1_ = nullptr;
    UserControl1 *volume_ = nullptr;
    QWidget *picture1_ = nullptr, *picture3_ = nullptr, *picture4_ = nullptr;
    QList<MusicButton *> buttons_;
    MusicButton *image2_ = nullptr, *image5_ = nullptr, *image7_ = nullptr, *image16_ = nullptr;
    MusicButton *order_[3] = {};
    QTimer timer1_;
    QString notice_;
    int noticeTicks_ = 0;
    bool handedBack_ = false;
    // Window and slider drags.
    enum class Drag { None, Window, Knob, Start, End } drag_ = Drag::None;
    QPoint dragFrom_;
    int dragOrigin_ = 0;
    QStringList shownItems_;
    QSet<int> shownBad_;
};

} // namespace orv
