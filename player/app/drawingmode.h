#pragma once
// Drawing mode: the main window as a small image editor over a frozen
// frame. The surface DrawPic lies over the movie, the tool panel takes the
// playlist's place, the colour bar the transport's, and the snapshot
// history's thumbnails run along the caption strip.
#include "imaging/drawtools.h"
#include "imaging/form10.h"
#include "imaging/form11.h"
#include "imaging/snapshots.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace orv {

class Form2;
class SkinPart;

class DrawSurface : public QWidget, public PictureSurface {
    Q_OBJECT
public:
    DrawSurface(DrawingTools &tools, QWidget *parent);
    // PictureSurface
    QImage base() const override { return tools_.picture(); }
    void showLayer(const QImage &picture) override;
    void clearLayer() override;
    void commit(const QImage &after) override;

    std::function<void()> pressed;               // before a stroke
    std::function<void(const QImage &)> edited; // after it, with the picture before
    std::function<void(QPoint)> moved;           // the coordinate label

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    DrawingTools &tools_;
    QImage layer_, before_;
    bool down_ = false;
};

class DrawingMode : public QObject {
    Q_OBJECT
public:
    explicit DrawingMode(Form2 &main);
    ~DrawingMode() override;

    bool on() const { return on_; }
    void enter();
    void leave();
    DrawingTools &tools() { return tools_; }
    DrawSurface *surface() const { return surface_; }
    SnapshotHistory &history() { return history_; }
    QWidget *toolPanel() const { return panel_; }
    SkinPart *thumbnail(int k) const { return thumbs_[k]; }
    Form10 *textureDialog() const { return form10_; }

    void undo();
    void browse(int k);
    void restoreFull();
    bool openPicture(const QString &path);
    bool savePicture(const QString &path);
    void copyToClipboard();
    void openFilterDialog();
    void openTextureText();
    void place(); // after every layout
    void refreshThumbnails();

private:
    void buildPanel();
    void chooseTool(int t);
    Form2 &main_;
    DrawingTools tools_;
    SnapshotHistory history_;
    DrawSurface *surface_;
    QWidget *panel_ = nullptr, *colourBar_ = nullptr;
    QLabel *label4_ = nullptr, *coords_ = nullptr, *stripLabel_ = nullptr;
    QWidget *fcol_ = nullptr, *bcol_ = nullptr;
    QList<QWidget *> toolButtons_, widthButtons_, styleButtons_;
    SkinPart *getColor_ = nullptr;
    SkinPart *thumbs_[10] = {};
    QPointer<Form11> form11_;
    QPointer<Form10> form10_;
    bool on_ = false;
    QSize savedSize_;
    QString closeTip_;
};

} // namespace orv
