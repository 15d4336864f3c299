/*
 * Creates the application, applies installChineseQtTexts, shows the game window and runs the event
 * loop.
 */
#include "platform/chinese.h"
#include "game/frmform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    orv::installChineseQtTexts(app);
    orv::blockfall::frmForm form;
    form.show();
    return app.exec();
}
