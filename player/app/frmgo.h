#pragma once
// The frame locator: a small dialog that takes the main movie to a typed
// frame. The same window shows the program's about and licence texts, and
// holds the colour sliders the image filters ask with.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTextBrowser;

namespace orv {

class Form2;

class FrmGO : public QDialog {
    Q_OBJECT
public:
    explicit FrmGO(Form2 &main);

    // The locator: stops the movie and shows where it is.
    void openLocator();
    // The text form: about text with the licence behind a link.
    void openText();
    void jump(); // "跳转"
    // The colour form "调整颜色": three sliders for red, green and blue; each
    // move composes the colour (red in the low byte) and hands it on.
    void openColour(int colour, std::function<void(int)> changed);

    QLineEdit *numberBox() const { return text1_; }
    QSlider *slider() const { return slider1_; }
    QSlider *colourSlider(int i) const { return colour_[i]; }

private:
    void showLicence(bool on);
    Form2 &main_;
    QLineEdit *text1_;
    QSlider *slider1_;
    QPushButton *back_, *forward_, *go_;
    QLabel *label_;
    QTextBrowser *text_;
    QLabel *link_;
    QWidget *locator_, *picker_;
    QSlider *colour_[3] = {};
    bool licenceShown_ = false;
    std::function<void(int)> colourChanged_;
    bool syncing_ = false;
};

} // namespace orv
