// Loads a page through the program's web view module and prints what the
// collection finds, one address a line; the web test runs it as a child
// so a web engine that cannot start here only skips the test.
#include "library/pagebrowser.h"
#include "library/weblinks.h"

#include <QApplication>
#include <QWidget>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: webprobe PROGRAM_FOLDER URL\n");
        return 2;
    }
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    std::unique_ptr<orv::PageBrowser> b(orv::createPageBrowser(QString::fromLocal8Bit(argv[1]), nullptr));
    b->widget()->resize(800, 600);
    b->loaded = [&](bool ok) {
        if (!ok) {
            app.exit(3);
            return;
        }
        b->document([&](const QString &html) {
            for (const QString &a : orv::WebLinks::collect(html, b->url()))
                std::printf("%s\n", a.toUtf8().constData());
            std::fflush(stdout);
            app.exit(0);
        });
    };
    b->go(QUrl(QString::fromLocal8Bit(argv[2])));
    QTimer::singleShot(25000, &app, [&] { app.exit(4); });
    return app.exec();
}
