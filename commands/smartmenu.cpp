/*
 * Keeps a tree of menu items, each with an integer id and a string key, and builds the matching
 * QMenuBar, QMenu and QAction objects as items are added. A root gets its own menu, placed on the
 * bar when there is one. An item becomes a sub-menu head the first time a child is added under it.
 * Accelerators given as a modifier set and a key code become Qt shortcuts, except keypad ones,
 * which the application-wide event filter matches itself. Every click, whether through an action,
 * the keypad filter or click(), emits itemClicked(id), and a check mark changes only through
 * setChecked.
 */
#include "commands/smartmenu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace orv {

namespace {

// Captions are shown as given; "&" would otherwise mark a mnemonic.
QString shown(const QString &caption)
{
    QString s = caption;
    s.replace(QLatin1Char('&'), QLatin1String("&&"));
    return s;
}

// Letters and digits map by their offset from the first code, and 112 to 135 map to the function
// keys. Codes 96 to 111 set the keypad flag, with 96 to 105 giving the digits and the rest the
// operator keys. Any code not handled returns 0, which callers take to mean no shortcut.
int qtKeyFor(int vk, bool *keypad)
{
    *keypad = false;
    if (vk >= 'A' && vk <= 'Z')
        return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return Qt::Key_0 + (vk - '0');
    if (vk >= 112 && vk <= 135) // F1 ... F24
        return Qt::Key_F1 + (vk - 112);
    if (vk >= 96 && vk <= 111) {
        *keypad = true;
        if (vk <= 105)
            return Qt::Key_0 + (vk - 96);
        switch (vk) {
        case 106: return Qt::Key_Asterisk;
        case 107: return Qt::Key_Plus;
        case 108: return Qt::Key_Comma; // separator key
        case 109: return Qt::Key_Minus;
        case 110: return Qt::Key_Period;
        case 111: return Qt::Key_Slash;
        }
    }
    switch (vk) {
    case 8: return Qt::Key_Backspace;
    case 9: return Qt::Key_Tab;
    case 13: return Qt::Key_Return;
    case 19: return Qt::Key_Pause;
    case 27: return Qt::Key_Escape;
    case 32: return Qt::Key_Space;
    case 33: return Qt::Key_PageUp;
    case 34: return Qt::Key_PageDown;
    case 35: return Qt::Key_End;
    case 36: return Qt::Key_Home;
    case 37: return Qt::Key_Left;
    case 38: return Qt::Key_Up;
    case 39: return Qt::Key_Right;
    case 40: return Qt::Key_Down;
    case 45: return Qt::Key_Insert;
    case 46: return Qt::Key_Delete;
    case 186: return Qt::Key_Semicolon;
    case 187: return Qt::Key_Equal;
    case 188: return Qt::Key_Comma;
    case 189: return Qt::Key_Minus;
    case 190: return Qt::Key_Period;
    case 191: return Qt::Key_Slash;
    case 192: return Qt::Key_QuoteLeft;
    case 219: return Qt::Key_BracketLeft;
    case 220: return Qt::Key_Backslash;
    case 221: return Qt::Key_BracketRight;
    case 222: return Qt::Key_Apostrophe;
    }
    return 0;
}

} // namespace

QList<QKeySequence> keySequencesFor(int modifiers, int virtualKey)
{
    // A zero key code, or one that qtKeyFor cannot map, gives no sequence at all.
    if (virtualKey == 0)
        return {};
    bool keypad = false;
    const int key = qtKeyFor(virtualKey, &keypad);
    if (!key)
        return {};
    Qt::KeyboardModifiers mods;
    if (modifiers & MenuMod::Shift)
        mods |= Qt::ShiftModifier;
    if (modifiers & MenuMod::Ctrl)
        mods |= Qt::ControlModifier;
    if (modifiers & MenuMod::Alt)
        mods |= Qt::AltModifier;
    if (keypad)
        mods |= Qt::KeypadModifier;
    // Ctrl with code 100 gives Ctrl+4 with the keypad modifier; code 13 gives Return and also the
    // keypad Enter.
    QList<QKeySequence> out{QKeySequence(QKeyCombination(mods, Qt::Key(key)))};
    // Enter is one key code for both Enter keys.
    if (virtualKey == 13)
        out << QKeySequence(QKeyCombination(mods | Qt::KeypadModifier, Qt::Key_Enter));
    return out;
}

QString keyText(int modifiers, int virtualKey)
{
    if (virtualKey == 0)
        return {};
    QString name;
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        name = QChar(virtualKey);
    else if (virtualKey >= '0' && virtualKey <= '9')
        name = QChar(virtualKey);
    else if (virtualKey >= 112 && virtualKey <= 135)
        name = QStringLiteral("F%1").arg(virtualKey - 111);
    else if (virtualKey >= 96 && virtualKey <= 105)
        name = QStringLiteral("Num %1").arg(virtualKey - 96);
    else {
        static const struct {
            int vk;
            const char *name;
        } names[] = {{106, "Num *"}, {107, "Num +"}, {109, "Num -"}, {110, "Num Del"}, {111, "Num /"},
                     {8, "Backspace"}, {9, "Tab"}, {13, "Enter"}, {27, "Esc"}, {32, "Space"}, {33, "PageUp"},
                     {34, "PageDown"}, {35, "End"}, {36, "Home"}, {45, "Insert"}, {46, "Delete"}, {186, ";"},
                     {187, "="}, {188, ","}, {189, "-"}, {190, "."}, {191, "/"}, {192, "`"}, {219, "["},
                     {220, "\\"}, {221, "]"}, {222, "'"}};
        for (const auto &n : names)
            if (n.vk == virtualKey)
                name = QLatin1String(n.name);
    }
    // A code with no name here gives empty text, even when modifiers are set.
    if (name.isEmpty())
        return {};
    // Modifier words always come in the order Ctrl, Alt, Shift: Ctrl and Shift with code 112 reads
    // Ctrl+Shift+F1.
    QString prefix;
    if (modifiers & MenuMod::Ctrl)
        prefix += QLatin1String("Ctrl+");
    if (modifiers & MenuMod::Alt)
        prefix += QLatin1String("Alt+");
    if (modifiers & MenuMod::Shift)
        prefix += QLatin1String("Shift+");
    return prefix + name;
}

SmartMenu::SmartMenu(const QString &name, QMenuBar *bar, QWidget *window, QObject *parent)
    : QObject(parent), name_(name), bar_(bar), window_(window)
{
    setObjectName(name);
    if (bar_)
        bar_->setObjectName(name);
    // Shortcut matching on X11 loses the keypad modifier: a keypad
    // accelerator would never fire, or fire on the main keyboard's digits
    // too. Keypad keys are matched here instead.
    if (window_) {
        // Keypad keys are only watched when there is a window; addKeyWindow extends the watch to
        // further windows.
        keyWindows_ << window_;
        qApp->installEventFilter(this);
    }
}

void SmartMenu::addKeyWindow(QWidget *w)
{
    keyWindows_ << w;
}

bool SmartMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *e = static_cast<QKeyEvent *>(event);
    if (!(e->modifiers() & Qt::KeypadModifier))
        return false;
    QWidget *target = static_cast<QWidget *>(watched)->window();
    bool ours = false;
    // Windows are held as QPointer, so a window that has been destroyed reads as null and never
    // matches.
    for (const QPointer<QWidget> &w : keyWindows_)
        ours = ours || (w && w == target);
    if (!ours)
        return false;
    // Items store their keypad keys without the keypad bit, so the bit is stripped here before
    // comparing.
    const QKeyCombination pressed(e->modifiers() & ~Qt::KeypadModifier, Qt::Key(e->key()));
    for (const Item &it : items_) {
        if (!it.keypad.contains(pressed) || !it.action || !it.action->isEnabled())
            continue;
        // The first enabled match wins and the key press is consumed. The loop ends right after
        // click because a handler may rebuild items_.
        const int id = it.id;
        click(id);
        return true;
    }
    return false;
}

SmartMenu::~SmartMenu()
{
    clear();
}

SmartMenu::Item *SmartMenu::find(int id)
{
    for (Item &it : items_)
        if (it.id == id)
            return &it;
    return nullptr;
}

const SmartMenu::Item *SmartMenu::find(int id) const
{
    for (const Item &it : items_)
        if (it.id == id)
            return &it;
    return nullptr;
}

void SmartMenu::clear()
{
    if (bar_)
        bar_->clear();
    // Actions are taken off the window first so their shortcuts stop firing. For an item with a
    // menu only the menu is deleted. A root's action is its menu's own menuAction, and a head's
    // action is a child of its holder's menu, which is deleted in the same loop.
    for (Item &it : items_) {
        if (it.action && window_)
            window_->removeAction(it.action);
        // The click being handled may belong to one of these.
        if (it.menu)
            it.menu->deleteLater();
        if (it.action && !it.menu)
            it.action->deleteLater();
    }
    items_.clear();
}

QMenu *SmartMenu::ensureMenu(Item &item)
{
    if (!item.menu) {
        // A sub-menu belongs to the menu holding its head, so that it looks
        // like its root.
        const Item *holder = find(item.parent);
        // Without a holder menu, the window owns the new menu.
        QWidget *owner = holder && holder->menu ? static_cast<QWidget *>(holder->menu.data()) : window_.data();
        auto *m = new QMenu(owner);
        m->setTitle(shown(item.caption));
        item.action->setMenu(m);
        item.menu = m;
    }
    return item.menu;
}

int SmartMenu::addItem(const QString &parentKey, const QString &key, int style, const QString &caption,
                       int modifiers, int virtualKey, bool checked)
{
    Item item;
    item.id = nextId_;
    // Separators keep no key or caption, so lookups by key never land on them.
    item.key = style == MenuStyle::Separator ? QString() : key;
    item.caption = style == MenuStyle::Separator ? QString() : caption;
    item.style = style;
    item.modifiers = modifiers;
    item.virtualKey = virtualKey;
    item.checked = checked;

    QMenu *into = nullptr;
    if (!parentKey.isEmpty()) {
        Item *parent = nullptr;
        // The parent is the first item added with that key; when no item has it, nothing is added
        // and 0 is returned.
        for (Item &it : items_)
            if (it.key == parentKey) {
                parent = &it;
                break;
            }
        if (!parent)
            return 0;
        item.parent = parent->id;
        into = parent->menu ? parent->menu.data() : ensureMenu(*parent);
    }

    if (!into) {
        // A root: a menu of its own, on the bar when there is one.
        auto *m = bar_ ? new QMenu(shown(item.caption), bar_) : new QMenu(shown(item.caption), window_);
        if (bar_)
            bar_->addMenu(m);
        else if (!styleSheet_.isEmpty())
            m->setStyleSheet(styleSheet_);
        item.menu = m;
        item.action = m->menuAction();
    } else if (style == MenuStyle::Separator) {
        item.action = into->addSeparator();
    } else {
        auto *a = new QAction(shown(item.caption), into);
        // An item is made checkable when it has Check style or arrives checked, so a plain item
        // can start with a mark.
        if (style == MenuStyle::Check || checked) {
            a->setCheckable(true);
            a->setChecked(checked);
        }
        QList<QKeySequence> keys = keySequencesFor(modifiers, virtualKey);
        // Keypad keys go to the key filter, the others to Qt's shortcuts.
        for (qsizetype i = keys.size() - 1; i >= 0; --i) {
            const QKeyCombination k = keys[i][0];
            if (k.keyboardModifiers() & Qt::KeypadModifier) {
                item.keypad << QKeyCombination(k.keyboardModifiers() & ~Qt::KeypadModifier, k.key());
                keys.removeAt(i);
            }
        }
        if (!keys.isEmpty() || !item.keypad.isEmpty()) {
            // Shown the way the key tables name them ("Ctrl+Num 4").
            a->setText(shown(item.caption) + QLatin1Char('\t') + keyText(modifiers, virtualKey));
            // The action is also added to the window so its shortcut fires while the menu is
            // closed. An item whose only key is on the keypad gets an empty shortcut list but
            // still shows its key text.
            a->setShortcuts(keys);
            a->setShortcutContext(Qt::WindowShortcut);
            if (window_)
                window_->addAction(a);
        }
        into->addAction(a);
        item.action = a;
    }
    const int id = item.id;
    if (item.action && style != MenuStyle::Separator) {
        // The item is found again by id because items_ may have reallocated since it was added. Qt
        // has already toggled a checkable action, and setting it back to the stored mark undoes
        // that.
        connect(item.action, &QAction::triggered, this, [this, id] {
            // The mark changes only when the program says so.
            if (Item *it = find(id); it && it->action && it->action->isCheckable())
                it->action->setChecked(it->checked);
            emit itemClicked(id);
        });
    }
    items_.push_back(std::move(item));
    // nextId_ advances only when an item is really added, and clear does not reset it, so ids are
    // not reused.
    ++nextId_;
    return id;
}

int SmartMenu::idOfKey(const QString &key) const
{
    // Separators have an empty key, so an empty key returns 0 instead of matching one of them.
    if (key.isEmpty())
        return 0;
    for (const Item &it : items_)
        if (it.key == key)
            return it.id;
    return 0;
}

QString SmartMenu::keyOf(int id) const
{
    const Item *it = find(id);
    return it ? it->key : QString();
}

QString SmartMenu::captionOf(int id) const
{
    const Item *it = find(id);
    return it ? it->caption : QString();
}

bool SmartMenu::checked(int id) const
{
    const Item *it = find(id);
    return it && it->checked;
}

void SmartMenu::setChecked(int id, bool on)
{
    Item *it = find(id);
    if (!it)
        return;
    it->checked = on;
    if (it->action && it->style != MenuStyle::Separator) {
        // Marking a plain action makes it checkable; unmarking it leaves it checkable.
        if (on && !it->action->isCheckable())
            it->action->setCheckable(true);
        it->action->setChecked(on);
    }
}

void SmartMenu::popup(int id, int x, int y)
{
    const Item *it = find(id);
    if (it && it->menu)
        it->menu->popup(QPoint(x, y));
}

void SmartMenu::setVisible(bool on)
{
    visible_ = on;
    if (bar_)
        bar_->setVisible(on);
}

void SmartMenu::setStyleSheet(const QString &sheet)
{
    styleSheet_ = sheet;
    if (bar_)
        bar_->setStyleSheet(sheet);
    else
        for (Item &it : items_)
            if (!it.parent && it.menu)
                it.menu->setStyleSheet(sheet);
}

void SmartMenu::setTop(int twips)
{
    // The value is divided by 15 with integer division: 300 gives 20, and 310 also gives 20.
    if (bar_)
        bar_->move(bar_->x(), twips / 15);
}

QList<int> SmartMenu::children(const QString &parentKey) const
{
    // An empty key lists the roots, whose parent is 0, while an unknown key gives an empty list
    // rather than the roots. Ids come back in the order their items were added.
    const int parent = parentKey.isEmpty() ? 0 : idOfKey(parentKey);
    if (!parentKey.isEmpty() && !parent)
        return {};
    QList<int> out;
    for (const Item &it : items_)
        if (it.parent == parent)
            out << it.id;
    return out;
}

int SmartMenu::styleOf(int id) const
{
    const Item *it = find(id);
    return it ? it->style : 0;
}

int SmartMenu::modifiersOf(int id) const
{
    const Item *it = find(id);
    return it ? it->modifiers : 0;
}

int SmartMenu::virtualKeyOf(int id) const
{
    const Item *it = find(id);
    return it ? it->virtualKey : 0;
}

QAction *SmartMenu::actionOf(int id) const
{
    const Item *it = find(id);
    return it ? it->action.data() : nullptr;
}

QMenu *SmartMenu::menuOf(int id) const
{
    const Item *it = find(id);
    return it ? it->menu.data() : nullptr;
}

void SmartMenu::click(int id)
{
    // Unknown ids are ignored; the check mark and the action's enabled state are not looked at
    // here.
    if (find(id))
        emit itemClicked(id);
}

} // namespace orv
