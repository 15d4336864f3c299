/*
 * Any argument runs the command line under a window-less QCoreApplication and returns its exit
 * code. With none, the window opens with Chinese Qt texts installed.
 */
#include "platform/chinese.h"
#include "tools/swfpick/cli.h"
#include "tools/swfpick/mainwindow.h"
#include "tools/swfpick/session.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc > 1) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout), err(stderr);
        return orv::swfpick::runCli(app.arguments().mid(1), out, err);
    }
    QApplication app(argc, argv);
    orv::installChineseQtTexts(app);
    QApplication::setApplicationName(orv::swfpick::msg::kTitle);
    orv::swfpick::Main w;
    w.show();
    return app.exec();
}
