/*
 * Loads Qt's own Chinese translation from Qt's translations folder and installs it, discarding the
 * translator when loading fails.
 */
#include "platform/chinese.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace orv {

void installChineseQtTexts(QCoreApplication &app)
{
    auto *t = new QTranslator(&app);
    if (t->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(t);
    else
        delete t;
}

} // namespace orv
