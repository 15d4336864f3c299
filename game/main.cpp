#include "game/frmform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    orv::blockfall::frmForm form;
    form.show();
    return app.exec();
}
