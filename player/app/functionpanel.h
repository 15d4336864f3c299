#pragma once
// The function panel's three pages and its fixed row: every button starts
// the same operation as its menu item, or switches a mode and shows the
// mode by its pressed look.
#include "commands/commandhost.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QTimer>
#include <functional>

class QLabel;
class QListWidget;

namespace orv {

class Form2;
class SkinPart;

class FunctionPanel : public QObject {
    Q_OBJECT
public:
    // pages: "[画面设置]", "[常用功能]", "[特殊模式]" in tab order; row: the
    // place of the fixed row.
    FunctionPanel(Form2 &main, SkinPart *const pages[3], QWidget *row);

    static QString title(int tab); // "[画面设置]", "[常用功能]", "[特殊模式]"

    // Pictures and colours of the skin.
    void applySkin(const std::function<QPixmap(const char *)> &picture, const QColor &text);
    // The pressed looks follow the mode flags.
    void refresh();
    void fillSkinList(const QStringList &skins, const QString &current);
    void placeRow(int width);

    // The magnifier's ratio knob, in twips inside its track.
    int knobLeft() const { return knobLeft_; }
    void setKnobLeft(int twips);

    SkinPart *button(const QString &objectName) const;
    QListWidget *skinList() const { return file2_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A large button of a page: where it sits and what it presses.
    struct ButtonRow {
        const char *name, *caption, *tip;
        int x, y;
        PanelButton button;
    };
    template <size_t N>
    void addButtons(QWidget *page, const ButtonRow (&rows)[N], bool notWhileDrawing);
    void place(QWidget *w, const QRect &twips);
    SkinPart *make(QWidget *page, const char *name, const char *caption, const char *tip, int x, int y, int w, int h);
    void buildFunctions(QWidget *page);
    void buildPicture(QWidget *page);
    void buildModes(QWidget *page);
    void press(PanelButton b, bool notWhileDrawing);
    void holdWhilePressed(SkinPart *b, std::function<void()> step);

    Form2 &main_;
    QList<SkinPart *> large_, small_, glyphs_, row_;
    SkinPart *pipButtons_[5] = {};
    QListWidget *file2_ = nullptr;
    QTimer holdTimer_;
    std::function<void()> holdStep_;
    int knobLeft_ = 300;
    SkinPart *knob_ = nullptr;
    QLabel *label7_ = nullptr;
    QPoint dragStart_;
    int knobAtPress_ = 0;
};

} // namespace orv
