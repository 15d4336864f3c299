/*
 * Maps Qt keys to the control's key codes via orv::windowsKeyCode, narrowed to short, and folds
 * the modifiers into one mask; Ctrl+Alt, for example, gives 6.
 */
#include "controls/slipway/vbkeys.h"

#include "platform/winkeys.h"

#include <QKeyEvent>

namespace Slipway {

short vbKeyCode(int key, Qt::KeyboardModifiers modifiers)
{
    return short(orv::windowsKeyCode(key, modifiers));
}

short vbKeyCode(const QKeyEvent *event)
{
    return vbKeyCode(event->key(), event->modifiers());
}

short vbShift(Qt::KeyboardModifiers modifiers)
{
    short shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= 1;
    if (modifiers & Qt::ControlModifier)
        shift |= 2;
    if (modifiers & Qt::AltModifier)
        shift |= 4;
    return shift;
}

} // namespace Slipway
