#pragma once
#include <QCoreApplication>

namespace orv {

// Qt's own texts (message-box buttons, dialogs) in Chinese, like the rest
// of the suite, when Qt's translations are installed.
void installChineseQtTexts(QCoreApplication &app);

} // namespace orv
