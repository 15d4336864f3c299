// Loading any bytes as a movie, running a few frames and drawing them.
#include "flash/player.h"

#include <QGuiApplication>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Fontconfig keeps what it reads about fonts for the life of the process;
// the leak checker would report that at exit as if it were ours.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    auto movie = orv::flash::Movie::load(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &error);
    if (!movie)
        return 0;
    orv::flash::Player player(movie);
    player.instructionBudget = 20000;
    // Fonts used from pool threads keep per-thread caches the leak checker
    // would report; the drawing itself is the same on this thread.
    player.drawFromPool = false;
    QImage img(64, 48, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 3; ++i) {
        player.tick();
        QPainter p(&img);
        const QRectF stage = movie->frameRect();
        QTransform view;
        if (stage.width() > 0 && stage.height() > 0)
            view = QTransform::fromScale(64 / stage.width(), 48 / stage.height());
        // The last frame at high quality: kept pictures turned into place
        // and filtered picture drawing only happen there.
        player.render(p, view, i < 2 ? orv::flash::Quality::Low : orv::flash::Quality::High);
    }
    player.mouseDown(QPointF(100, 100));
    player.mouseUp(QPointF(100, 100));
    player.keyDown(37, 0);
    player.keyDown(65, 'a');
    player.keyUp(65);
    // Back to the start, as a user rewinding does.
    player.gotoFrame(0, true);
    player.tick();
    return 0;
}
