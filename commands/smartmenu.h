#pragma once
// A menu control in the manner of the outside menu component the commands
// were designed for: items are added with a parent key, a key, a style, a
// caption and an accelerator given as a Windows virtual-key code, receive an
// integer id, and are found again by key. Clicks (by mouse or accelerator)
// come back as itemClicked(id). The items live in QMenus; a bar control
// shows its roots in a QMenuBar, a popup holder opens them as popups.
#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

namespace orv {

// Accelerator modifier mask.
namespace MenuMod {
enum : int { None = 0, Shift = 1, Ctrl = 2, Alt = 4 };
}

// Item styles.
namespace MenuStyle {
enum : int { Plain = 0, Plain2 = 1, Check = 2, Separator = 3 };
}

// The key sequences a virtual-key code stands for (empty for 0 or codes
// with no key here). Some codes give two sequences (Enter: Return and the
// keypad's Enter).
QList<QKeySequence> keySequencesFor(int modifiers, int virtualKey);
// The accelerator as the menus show it: "Ctrl+O", "Num +", "Alt+F4".
QString keyText(int modifiers, int virtualKey);

class SmartMenu : public QObject {
    Q_OBJECT
public:
    // bar: where the roots show (none for a popup holder). window: the
    // window whose key presses fire the accelerators even while the bar is
    // out of sight; none keeps them to the bar (active only while it shows).
    SmartMenu(const QString &name, QMenuBar *bar, QWidget *window, QObject *parent = nullptr);
    ~SmartMenu() override;

    void clear();
    // Returns the new item's id; 0 when the parent key names no item.
    int addItem(const QString &parentKey, const QString &key, int style, const QString &caption,
                int modifiers = 0, int virtualKey = 0, bool checked = false);

    int idOfKey(const QString &key) const; // 0: none
    QString keyOf(int id) const;
    QString captionOf(int id) const;
    bool checked(int id) const;
    void setChecked(int id, bool on);
    // Opens a root (or any item with children) at screen pixels x, y.
    void popup(int id, int x, int y);

    void setVisible(bool on);
    bool isVisible() const { return visible_; }
    void setTop(int twips);
    // The look of the bar and all its menus (the skin's colours).
    void setStyleSheet(const QString &sheet);

    // Inspection.
    int count() const { return int(items_.size()); }
    QList<int> children(const QString &parentKey) const; // "" for the roots
    int styleOf(int id) const;
    int modifiersOf(int id) const;
    int virtualKeyOf(int id) const;
    QAction *actionOf(int id) const;
    QMenu *menuOf(int id) const; // the sub-menu of a root or head
    QMenuBar *bar() const { return bar_; }
    const QString &name() const { return name_; }

    // As if the user chose the item.
    void click(int id);
    // Another window whose keypad keys reach these accelerators (the
    // full-screen player); the window of the constructor always does.
    void addKeyWindow(QWidget *w);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void itemClicked(int id);

private:
    struct Item {
        int id = 0, parent = 0;
        QString key, caption;
        int style = 0, modifiers = 0, virtualKey = 0;
        bool checked = false;
        QPointer<QAction> action;
        QPointer<QMenu> menu;
        QList<QKeyCombination> keypad; // accelerators on the numeric keypad
    };
    Item *find(int id);
    const Item *find(int id) const;
    QMenu *ensureMenu(Item &item);

    QString name_;
    QPointer<QMenuBar> bar_;
    QPointer<QWidget> window_;
    QList<QPointer<QWidget>> keyWindows_;
    std::vector<Item> items_;
    int nextId_ = 1;
    bool visible_ = true;
    QString styleSheet_;
};

} // namespace orv
