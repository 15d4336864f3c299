#pragma once
// Qt keys as the old Windows virtual-key codes, which Flash movies and the
// control's hosts both expect (letters and digits as themselves, the keypad
// 96-111, F1 112, punctuation 186-222). 0 for keys without one.
#include <Qt>

namespace orv {

int windowsKeyCode(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace orv
