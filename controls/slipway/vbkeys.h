#pragma once
// Key codes and shift states in the numbering hosts of the control expect:
// virtual-key codes, and Shift 1, Ctrl 2, Alt 4.
#include <Qt>

class QKeyEvent;

namespace Slipway {

short vbKeyCode(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
short vbKeyCode(const QKeyEvent *event);
short vbShift(Qt::KeyboardModifiers modifiers);

} // namespace Slipway
