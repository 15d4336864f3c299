#pragma once
// The filter dialog of the drawing mode: one of 25 filters on the drawing
// surface, with a small preview, an optional live preview on the surface,
// "应用" that keeps the result and records the state before it in the
// snapshot history, and "取消" that leaves the surface as it was.
#include "imaging/effects.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace orv {

// The drawing surface as the filter dialog sees it: a base picture and a
// drawn layer over it.
class PictureSurface {
public:
    virtual ~PictureSurface() = default;
    virtual QImage base() const = 0;
    virtual void showLayer(const QImage &picture) = 0; // the layer shows this
    virtual void clearLayer() = 0;                      // the base shows again
    // "应用": the history gets the base as it was, `after` becomes the base.
    virtual void commit(const QImage &after) = 0;
};

class Form11 : public QDialog {
    Q_OBJECT
public:
    // webFile: WEB.OVDATE (record 3 live preview, record 4 colour).
    Form11(PictureSurface &surface, const fx::Table *ops, const QString &webFile, QWidget *parent = nullptr);

    void choose(const QString &filter); // a row of "选择滤镜"
    void setSlider(int k, int value);
    void setLivePreview(bool on);
    void setColour(int platformColour);
    void setOverlay(const QImage &picture);
    void preview(); // "预览"
    void apply();   // "应用"
    void cancel();  // "取消"
    const QImage &sample() const { return sampleShown_; }
    FilterDialogState &state() { return state_; }
    QListWidget *list() const { return list_; }
    QLabel *label(int k) const { return labels_[k]; }
    QScrollBar *bar(int k) const { return bars_[k]; }

    std::function<QImage()> chooseOverlay; // "自定义叠加图片"; null keeps it
    std::function<int(int current)> chooseColour; // -1: cancelled

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh(bool onSurface);
    void syncBars();
    QImage filtered(const QImage &picture) const;
    PictureSurface &surface_;
    const fx::Table *ops_;
    QString webFile_;
    FilterDialogState state_;
    QImage sampleBase_, sampleShown_;
    QListWidget *list_;
    QLabel *labels_[3], *picView_, *picture1_, *colourLabel_;
    QScrollBar *bars_[3];
    QCheckBox *live_;
    QPushButton *overlayButton_;
    bool syncing_ = false, done_ = false;
};

} // namespace orv
