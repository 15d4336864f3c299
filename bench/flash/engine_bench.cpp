// Plays and draws every sample movie (or the files given) at native size
// and prints how many times faster than real time each one runs.
#include "flash/player.h"

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <cstdio>

using namespace orv::flash;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    if (files.isEmpty()) {
        QDirIterator it(QStringLiteral(ORVANE_SAMPLES_DIR), {QStringLiteral("*.swf")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
    }
    double worst = 1e30;
    QString worstName;
    int measured = 0;
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QString error;
        auto movie = Movie::load(f.readAll(), &error);
        if (!movie)
            continue;
        Player p(movie);
        const QRectF stage = movie->frameRect();
        const QSize size(std::clamp(int(stage.width() / 20), 1, 4096), std::clamp(int(stage.height() / 20), 1, 4096));
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        const int frames = std::max(60, p.totalFrames());
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            p.tick();
            img.fill(Qt::white);
            QPainter painter(&img);
            p.render(painter, QTransform::fromTranslate(-stage.x(), -stage.y()) * QTransform::fromScale(size.width() / stage.width(), size.height() / stage.height()), Quality::High);
        }
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double rate = movie->header.frameRate > 0 ? movie->header.frameRate : 12;
        const double ratio = frames / std::max(secs, 1e-9) / rate;
        std::printf("%-60s %8.1f fps  %7.2fx real time\n", qPrintable(QFileInfo(path).fileName()), frames / secs, ratio);
        ++measured;
        if (ratio < worst) {
            worst = ratio;
            worstName = QFileInfo(path).fileName();
        }
    }
    if (measured)
        std::printf("movies: %d; slowest: %s at %.2fx real time (goal >= 4x)\n", measured, qPrintable(worstName), worst);
    return 0;
}
