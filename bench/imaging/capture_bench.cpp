// The imaging paths a user waits on, at 1280x720 and in one run: saving a
// captured frame as BMP, JPEG and GIF; the live filter's tick (frame from
// the engine, every panel effect, hand-over to the surface) against the
// 50 ms tick. Starts headless when there is no display.
#include "flash/flashplayer.h"
#include "fx/catalog.h"
#include "fx/library.h"
#include "imaging/bmp.h"
#include "imaging/bytesink.h"
#include "imaging/drawtools.h"
#include "imaging/effects.h"
#include "imaging/gif.h"
#include "imaging/savejpeg.h"
#include "swfwriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

using namespace orv;
using namespace orv::test::fixture;

namespace {

template <typename F>
double bestMs(int runs, F f)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    // A cartoon-like frame: a hundred gradient shapes over the stage.
    orv::test::SwfWriter w(8, 1280, 720, 24, 2);
    for (int i = 0; i < 100; ++i) {
        w.tag(32, rectShape(uint16_t(i + 1), (i % 10) * 2500, (i / 10) * 1400, 2400, 1300,
                            linearFill(0x204080FF + uint32_t(i) * 0x01020300, 0xF0C040FF, 1.5, 0, 0)));
        w.tag(26, placeObject2(i + 1, i + 1));
    }
    w.showFrame();
    w.showFrame();
    const QString movie = dir.filePath("frame.swf");
    QFile f(movie);
    f.open(QIODevice::WriteOnly);
    f.write(w.fws());
    f.close();

    FlashPlayer player;
    player.resize(1280, 720);
    player.setMovie(movie);
    player.setFrameNum(1);
    const QImage frame = player.grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::printf("frame %dx%d\n", frame.width(), frame.height());

    const double bmpMs = bestMs(5, [&] { bmp::save(frame, dir.filePath("f.BMP")); });
    const double jpgMs = bestMs(5, [&] {
        MemorySink sink;
        mSaveJPEG::SaveJpeg(frame, sink, 818);
    });
    const double gifMs = bestMs(3, [&] {
        GIF gif;
        MemorySink sink;
        gif.SaveGIF(frame, sink, false, 0);
    });
    std::printf("save BMP %.1f ms (target 100, ratio %.2f)\n", bmpMs, bmpMs / 100);
    std::printf("save JPEG %.1f ms (target 100, ratio %.2f)\n", jpgMs, jpgMs / 100);
    std::printf("save GIF %.1f ms (target 300, ratio %.2f)\n", gifMs, gifMs / 300);

    const fx::Table &ops = fx::linkedTable();
    double worst = 0;
    int worstIndex = 0;
    for (const fx::Effect &e : fx::panelEffects()) {
        EffectPanelState s;
        s.select(e.index);
        s.setOverlay(frame);
        QImage shown;
        const double ms = bestMs(5, [&] {
            QImage img = player.grab().toImage().convertToFormat(QImage::Format_RGB32);
            s.apply(img, ops);
            shown = std::move(img); // the surface takes it
        });
        if (ms > worst) {
            worst = ms;
            worstIndex = e.index;
        }
    }
    std::printf("live filter tick, slowest effect %d: %.1f ms (ratio to the 50 ms tick %.2f; aim under 5 ms)\n", worstIndex, worst,
                worst / 50);

    // Drawing mode: a freehand segment and the repaint of the surface, and
    // a flood fill of the whole picture.
    DrawingTools tools(frame);
    tools.setTool(DrawingTools::Pencil);
    tools.press({100, 100}, DrawingTools::Left, false, false);
    QImage screen(frame.size(), QImage::Format_RGB32);
    int step = 0;
    const double strokeMs = bestMs(50, [&] {
        ++step;
        tools.move({100 + step % 900, 100 + (step * 7) % 500}, true, false);
        QPainter p(&screen); // what the surface's paint does
        p.drawImage(0, 0, tools.picture());
    });
    QImage flat(1280, 720, QImage::Format_RGB32);
    QRgb colour = qRgb(10, 20, 30);
    const double fillMs = bestMs(5, [&] {
        flat.fill(Qt::white);
        colour ^= 0x00FFFFFF;
        DrawingTools::floodFill(flat, {640, 360}, colour);
    });
    std::printf("drawing: freehand segment and repaint %.2f ms (target 4, ratio %.2f); flood fill of 1280x720 %.1f ms (target 30, ratio %.2f)\n",
                strokeMs, strokeMs / 4, fillMs, fillMs / 30);
    return 0;
}
