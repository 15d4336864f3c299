#pragma once
// Menu-bar entries that are commands themselves ("开始搜索(&F)") start with
// their Alt key as well; Qt's bar only opens menus that way.
class QMenuBar;

namespace orv {

void triggerCommandMnemonics(QMenuBar *bar);

} // namespace orv
