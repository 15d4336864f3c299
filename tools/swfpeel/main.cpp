/*
 * Any argument selects the command-line mode under a window-less QCoreApplication, passing the
 * arguments without the program name to runCli; with no arguments, the Form1 window opens.
 */
#include "platform/chinese.h"
#include "tools/swfpeel/cli.h"
#include "tools/swfpeel/mainwindow.h"
#include "tools/swfpeel/session.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    if (argc > 1) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout), err(stderr);
        return orv::swfpeel::runCli(app.arguments().mid(1), out, err);
    }
    QApplication app(argc, argv);
    orv::installChineseQtTexts(app);
    QApplication::setApplicationName(orv::swfpeel::msg::kAppTitle);
    orv::swfpeel::Form1 w;
    w.show();
    return app.exec();
}
