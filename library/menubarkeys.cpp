/*
 * Lets Alt plus a mnemonic trigger menu-bar entries that are plain actions rather than menus. One
 * filter, owned by the bar, watches the bar and every event in the application: on the bar it
 * triggers the matching action for a Shortcut event, and elsewhere in the bar's window it swallows
 * the ShortcutOverride of an Alt key that a command claims.
 */
#include "library/menubarkeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QShortcutEvent>

namespace orv {

namespace {
class MnemonicFilter : public QObject {
public:
    explicit MnemonicFilter(QMenuBar *bar) : QObject(bar), bar_(bar) {}

    // Only enabled, visible actions without a submenu count, and the first whose text mnemonic
    // matches the key wins.
    QAction *command(const QKeySequence &key) const
    {
        for (QAction *a : bar_->actions())
            if (!a->menu() && a->isEnabled() && a->isVisible() && QKeySequence::mnemonic(a->text()) == key)
                return a;
        return nullptr;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == bar_ && e->type() == QEvent::Shortcut) {
            if (QAction *a = command(static_cast<QShortcutEvent *>(e)->key())) {
                a->trigger();
                return true;
            }
            return false;
        }
        // The window sees these keys first: a text field must not take Alt+F
        // as a move by one word.
        if (e->type() == QEvent::ShortcutOverride) {
            auto *w = qobject_cast<QWidget *>(watched);
            auto *k = static_cast<QKeyEvent *>(e);
            if (w && w->window() == bar_->window() && (k->modifiers() & Qt::AltModifier)
                && command(QKeySequence(k->keyCombination()))) {
                e->ignore();
                return true;
            }
        }
        return false;
    }

private:
    QMenuBar *bar_;
};
} // namespace

void triggerCommandMnemonics(QMenuBar *bar)
{
    auto *filter = new MnemonicFilter(bar);
    bar->installEventFilter(filter);
    // Installed on the application too, so ShortcutOverride events reach it from whichever widget
    // has focus.
    qApp->installEventFilter(filter);
}

} // namespace orv
