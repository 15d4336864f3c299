#pragma once
// The texture-text dialog: a line of text whose glyphs show a texture,
// written onto the drawing surface at a chosen place.
#include "imaging/form11.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QSpinBox;
class QToolButton;

namespace orv {

class TextureMap;

class Form10 : public QDialog {
    Q_OBJECT
public:
    // texturesFolder: data/textures beside the program.
    Form10(PictureSurface &surface, const QString &texturesFolder, QWidget *parent = nullptr);

    bool preview(); // "预览"; false for a blank text (after the message)
    void apply();   // "应用"
    void cancel();  // "取消"
    void setPosition(int x, int y);
    void pressMap(QPoint at); // a press or drag on the position map
    void setTexture(const QImage &texture);

    QLineEdit *textBox() const { return txtMessage_; }
    QComboBox *fontList() const { return cbofont_; }
    QComboBox *sizeList() const { return cbofontsize_; }
    QListWidget *textures() const { return textures_; }
    QSpinBox *xBox() const { return x_; }
    QSpinBox *yBox() const { return y_; }
    QCheckBox *lockX() const { return lockX_; }
    QCheckBox *lockY() const { return lockY_; }
    QFont chosenFont() const;

    std::function<void(const QString &)> tell; // messages
    std::function<QImage()> chooseTexture;     // "自定义纹理"

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QImage stamped() const;
    PictureSurface &surface_;
    QImage texture_;
    QLineEdit *txtMessage_;
    QComboBox *cbofont_, *cbofontsize_;
    QToolButton *bold_, *italic_, *underline_;
    QListWidget *textures_;
    QLabel *texturePreview_;
    QSpinBox *x_, *y_;
    QCheckBox *lockX_, *lockY_;
    TextureMap *map_;
    QProgressBar *progress_;
    bool done_ = false;
};

} // namespace orv
