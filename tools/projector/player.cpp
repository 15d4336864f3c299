// The player of a projector: it finds the movie at the end of the projector
// file (its own file, or the one the loader names) and plays it in a window
// of the movie's size.
#include "flash/flashplayer.h"
#include "flash/player.h"
#include "tools/projector/trailer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

// Hidden option for checks: exit 0 once a frame is on screen, 1 without a
// movie, 2 when the movie does not load, 3 when nothing is shown in time.
const char *kSelfTest = "--self-test";
// Set by the loader: the projector file, and a temporary copy of the player
// to remove.
const char *kProjectorFile = "--projector-file";
const char *kRemoveSelf = "--remove-self";

QString projectorFile(const QStringList &args)
{
    const qsizetype i = args.indexOf(QLatin1String(kProjectorFile));
    if (i > 0 && i + 1 < args.size())
        return args[i + 1];
    return QCoreApplication::applicationFilePath();
}

QByteArray movieIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return orv::projector::readMovie(file);
}

QSize windowSizeFor(const orv::FlashPlayer &player)
{
    QSize size(550, 400);
    if (const orv::flash::Player *engine = player.engine()) {
        const QRectF frame = engine->movie().frameRect();
        const QSize px(int(std::lround(frame.width() / 20.0)), int(std::lround(frame.height() / 20.0)));
        if (px.width() > 0 && px.height() > 0)
            size = px;
    }
    // A stage larger than the screen is shown scaled down, keeping its shape.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize avail = screen->availableSize() * 0.9;
        if (size.width() > avail.width() || size.height() > avail.height())
            size.scale(avail, Qt::KeepAspectRatio);
    }
    return size.expandedTo(QSize(1, 1));
}

// Forwards the first paint of the player once it has been drawn.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void()> done) : done_(std::move(done)) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && done_) {
            QTimer::singleShot(0, std::exchange(done_, nullptr));
        }
        return false;
    }

private:
    std::function<void()> done_;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QLatin1String(kRemoveSelf)))
        QFile::remove(QCoreApplication::applicationFilePath());
    const bool selfTest = args.contains(QLatin1String(kSelfTest));
    const QString file = projectorFile(args);
    const QString title = QFileInfo(file).completeBaseName();
    QApplication::setApplicationName(title);

    const QByteArray movie = movieIn(file);
    if (movie.isEmpty()) {
        if (selfTest) {
            std::fputs("no movie\n", stderr);
            return 1;
        }
        QMessageBox::warning(nullptr, title, QStringLiteral("此程序中没有可以播放的Flash影片。"));
        return 1;
    }

    QWidget window;
    window.setWindowTitle(title);
    auto *player = new orv::FlashPlayer(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(player);

    // The player reads a path; the copy is gone again once it has been read.
    {
        QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/orvane-projector-XXXXXX.swf"));
        if (copy.open() && copy.write(movie) == movie.size() && copy.flush())
            player->setMovie(copy.fileName());
    }
    if (!player->engine()) {
        if (selfTest) {
            std::fputs("movie does not load\n", stderr);
            return 2;
        }
        QMessageBox::warning(nullptr, title, QStringLiteral("Flash影片已损坏，无法播放。"));
        return 2;
    }

    FirstPaint *watch = nullptr;
    if (selfTest) {
        watch = new FirstPaint([player, size = movie.size()] {
            std::printf("movie %lld bytes, frame %d of %d\n", qint64(size), player->FrameNum() + 1, player->TotalFrames());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
        watch->setParent(&window);
        player->installEventFilter(watch);
        QTimer::singleShot(10000, &app, [] {
            std::fputs("no frame shown\n", stderr);
            QCoreApplication::exit(3);
        });
    }

    window.resize(windowSizeFor(*player));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
