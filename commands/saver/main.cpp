// orvane-saver: plays a movie full screen until the first key, click or
// pointer move, or inside the window XScreenSaver hands it.
#include "commands/saver/saverrules.h"
#include "flash/flashplayer.h"
#include "platform/programfolder.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <optional>

namespace {

// Ends the saver on input anywhere in the application.
class InputWatch : public QObject {
public:
    // Key presses, button presses and wheel turns end the saver at once. A pointer move only
    // counts once it has gone past the threshold from the first position seen, so the first move
    // event just records where the pointer is.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            QCoreApplication::quit();
            break;
        case QEvent::MouseMove: {
            const QPoint p = static_cast<QMouseEvent *>(e)->globalPosition().toPoint();
            if (!first_)
                first_ = p;
            else if (orv::saverPointerMoved(*first_, p))
                QCoreApplication::quit();
            break;
        }
        default: break;
        }
        // Events are passed on, not consumed, so the player still receives them.
        return QObject::eventFilter(o, e);
    }

private:
    std::optional<QPoint> first_;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The program name is dropped, and the XScreenSaver variable is passed as the fallback window.
    const orv::SaverOptions opts = orv::parseSaverArguments(app.arguments().mid(1), qEnvironmentVariable("XSCREENSAVER_WINDOW"));
    if (!opts.error.isEmpty()) {
        std::fprintf(stderr, "orvane-saver: %s\n%s\n", qPrintable(opts.error), qPrintable(orv::saverUsage()));
        return 2;
    }
    QString movie = opts.movie;
    if (movie.isEmpty())
        movie = orv::ProgramFolder::current().path(u"\\DATA\\clock.swf");
    // A missing movie only produces a warning; the player is still set up and shown.
    if (!QFileInfo(movie).isFile())
        std::fprintf(stderr, "orvane-saver: no movie at %s\n", qPrintable(movie));

    orv::FlashPlayer player;
    player.setWindowTitle(QStringLiteral("OrvaneFlash屏保"));
    player.setMenu(false);
    player.setStyleSheet(QStringLiteral("background:black;"));
    player.setMovie(movie);
    player.Play();

    InputWatch watch;
    QTimer follow;
    QWindow *host = opts.window ? QWindow::fromWinId(WId(opts.window)) : nullptr;
    if (host) {
        // XScreenSaver's window: it watches the input itself.
        player.winId();
        player.windowHandle()->setParent(host);
        player.setGeometry(QRect(QPoint(), host->size()));
        player.show();
        // Every 500 ms the player is resized to the host window if their sizes differ.
        QObject::connect(&follow, &QTimer::timeout, &player, [&] {
            if (player.size() != host->size())
                player.setGeometry(QRect(QPoint(), host->size()));
        });
        follow.start(500);
    } else {
        player.setCursor(Qt::BlankCursor);
        player.setMouseTracking(true);
        // The input filter is only installed in full-screen mode.
        app.installEventFilter(&watch);
        player.showFullScreen();
    }
    // The time limit applies in both modes.
    if (opts.quitAfterMs > 0)
        QTimer::singleShot(opts.quitAfterMs, &app, &QCoreApplication::quit);
    return app.exec();
}
