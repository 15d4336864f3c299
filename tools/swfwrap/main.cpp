/*
 * Any argument runs the projector tool's command line, with the stub from loadStub, under a
 * window-less QCoreApplication. With no argument, the cForm window opens with Chinese Qt texts
 * installed.
 */
#include "platform/chinese.h"
#include "tools/swfwrap/cli.h"
#include "tools/swfwrap/mainwindow.h"
#include "tools/swfwrap/session.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc > 1) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout), err(stderr);
        return orv::swfwrap::runCli(app.arguments().mid(1), orv::swfwrap::loadStub(), out, err);
    }
    QApplication app(argc, argv);
    orv::installChineseQtTexts(app);
    QApplication::setApplicationName(orv::swfwrap::msg::kTitle);
    orv::swfwrap::cForm w;
    w.show();
    return app.exec();
}
