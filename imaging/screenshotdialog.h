#pragma once
// The save-screenshot page of the multi-purpose dialog: the captured frame
// in a preview, a proposed name, and saving as BMP, or as JPEG or GIF by
// the program's own writers with their settings frames.
#include <QDialog>
#include <QImage>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace orv {

class ScreenshotDialog : public QDialog {
    Q_OBJECT
public:
    // folder: the Screenshot folder (made when missing).
    ScreenshotDialog(const QString &folder, QWidget *parent = nullptr);

    // Shows the page with this picture, the one that is saved whatever the
    // screen shows afterwards.
    void open(const QImage &frame);
    void setOpenFolder(std::function<void(const QString &)> f) { openFolder_ = std::move(f); }
    // Answers the overwrite question (tests answer without a box).
    void setAsk(std::function<bool(const QString &text)> f) { ask_ = std::move(f); }
    void setTell(std::function<void(const QString &text, bool error)> f) { tell_ = std::move(f); }

    bool saveBmp(); // "保存截图"
    bool saveJpg(); // "储存JPG"
    bool saveGif(); // "储存GIF"
    void setJpgTicked(bool on);
    void setGifTicked(bool on);

    QLineEdit *nameBox() const { return name_; }
    QString folder() const { return folder_; }
    const QImage &picture() const { return picture_; }
    // The JPEG settings word, kept for the whole run.
    static quint32 &settingsWord();
    void readJpegControls();  // controls -> word ("确定(&O)")
    void writeJpegControls(); // word -> controls (opening, "恢复(&R)")
    QScrollBar *qualityBar() const { return hsolQuality_; }
    QLineEdit *qualityText() const { return txtQuality_; }
    QCheckBox *transparentBox() const { return transparent_; }
    QLabel *timeBox() const { return time_; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void tickFormat(QCheckBox *box, bool on);
    QString target(const QString &extension) const;
    bool confirmOverwrite(const QString &path);
    void repropose(const QString &extension);
    void fitHeight();
    bool checkedName();
    void fail();

    QString folder_;
    QImage picture_;
    QLineEdit *name_;
    QLabel *preview_, *time_, *sampling_, *progressLabel_;
    QCheckBox *jpg_, *gif_, *hy2_, *vy2_, *autoDht_, *transparent_;
    QRadioButton *colour_, *grey_;
    QScrollBar *hsolQuality_;
    QLineEdit *txtQuality_;
    QGroupBox *jpgFrame_, *gifFrame_;
    QPushButton *save_, *saveJpg_, *saveGif_, *cancel_;
    QProgressBar *progress_;
    std::function<void(const QString &)> openFolder_;
    std::function<bool(const QString &)> ask_;
    std::function<void(const QString &, bool)> tell_;
    bool syncing_ = false;
};

} // namespace orv
