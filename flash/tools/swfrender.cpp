// Developer tool: describe, render or time a movie without a display.
#include "flash/player.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace orv::flash;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: swfrender info FILE\n"
                 "       swfrender render FILE --frames N [--size WxH] -o OUT.png\n"
                 "       swfrender bench FILE\n"
                 "options: --timeout SECONDS (default 120)\n");
    return 2;
}

std::shared_ptr<Movie> loadMovie(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "swfrender: cannot read %s\n", qPrintable(path));
        return nullptr;
    }
    QString error;
    auto m = Movie::load(f.readAll(), &error);
    if (!m)
        std::fprintf(stderr, "swfrender: cannot load %s: %s\n", qPrintable(path), qPrintable(error));
    return m;
}

QImage renderStage(Player &p, QSize size)
{
    const QRectF stage = p.movie().frameRect();
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter painter(&img);
    QTransform view;
    if (stage.width() > 0 && stage.height() > 0)
        view = QTransform::fromTranslate(-stage.x(), -stage.y()) * QTransform::fromScale(size.width() / stage.width(), size.height() / stage.height());
    p.render(painter, view, Quality::High);
    painter.end();
    return img;
}

QSize nativeSize(const Movie &m)
{
    return QSize(std::clamp(int(std::lround(m.header.frame.width() / 20.0)), 1, 4096),
                 std::clamp(int(std::lround(m.header.frame.height() / 20.0)), 1, 4096));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int timeout = 120;
    if (int i = int(args.indexOf(QStringLiteral("--timeout"))); i >= 0 && i + 1 < args.size()) {
        timeout = args[i + 1].toInt();
        args.remove(i, 2);
    }
    // A guard against any movie that would keep us forever.
    std::thread([timeout] {
        std::this_thread::sleep_for(std::chrono::seconds(std::max(1, timeout)));
        std::fprintf(stderr, "swfrender: timed out\n");
        _exit(3);
    }).detach();
    if (args.size() < 2)
        return usage();
    const QString cmd = args[0];
    auto movie = loadMovie(args[1]);
    if (!movie)
        return 1;
    if (cmd == QLatin1String("info")) {
        const auto &h = movie->header;
        const QColor bg = movie->background;
        std::printf("signature=%s\nversion=%d\nwidth=%g\nheight=%g\nframe_rate=%g\nframe_count=%d\nframes=%d\nbackground=#%02X%02X%02X\n",
                    h.signature.constData(), h.version, h.frame.width() / 20.0, h.frame.height() / 20.0, h.frameRate,
                    h.frameCount, int(movie->root.frames.size()), bg.red(), bg.green(), bg.blue());
        return 0;
    }
    if (cmd == QLatin1String("render")) {
        int frames = 1;
        QSize size = nativeSize(*movie);
        QString out;
        for (int i = 2; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--frames") && i + 1 < args.size())
                frames = std::max(1, args[++i].toInt());
            else if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
                const QStringList wh = args[++i].split(QLatin1Char('x'));
                if (wh.size() == 2)
                    size = QSize(std::clamp(wh[0].toInt(), 1, 8192), std::clamp(wh[1].toInt(), 1, 8192));
            } else if (args[i] == QLatin1String("-o") && i + 1 < args.size())
                out = args[++i];
        }
        if (out.isEmpty())
            return usage();
        Player p(movie);
        for (int i = 1; i < frames; ++i)
            p.tick();
        for (const QString &t : p.takeTraces())
            std::printf("%s\n", qPrintable(t));
        if (!renderStage(p, size).save(out)) {
            std::fprintf(stderr, "swfrender: cannot write %s\n", qPrintable(out));
            return 1;
        }
        return 0;
    }
    if (cmd == QLatin1String("bench")) {
        Player p(movie);
        const QSize size = nativeSize(*movie);
        const int frames = std::max(60, p.totalFrames());
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            p.tick();
            renderStage(p, size);
        }
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double fps = frames / std::max(secs, 1e-9);
        const double rate = movie->header.frameRate > 0 ? movie->header.frameRate : 12;
        std::printf("frames=%d\nseconds=%.3f\nframes_per_second=%.1f\nrealtime_ratio=%.2f\n", frames, secs, fps, fps / rate);
        return 0;
    }
    return usage();
}
