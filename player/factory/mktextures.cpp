// Writes the shipped textures of the texture-text tool into DATA/textures:
// wood, marble and brick, drawn here so nothing is copied from elsewhere.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>

namespace {

QImage wood()
{
    QImage img(96, 96, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // ring is a sine of x bent by a slow sine of y and kept in 0..1. Across the wavy
            // bands, red therefore runs from 150 to 210, green from 95 to 135 and blue from 45 to
            // 65.
            const double ring = std::sin((x * 0.18 + std::sin(y * 0.07) * 3.0) * 1.7) * 0.5 + 0.5;
            const int r = int(150 + 60 * ring), g = int(95 + 40 * ring), b = int(45 + 20 * ring);
            img.setPixel(x, y, qRgb(r, g, b));
        }
    return img;
}

QImage marble()
{
    QImage img(96, 96, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double v = std::sin(x * 0.09 + std::sin(y * 0.11) * 2.5 + std::sin((x + y) * 0.05) * 1.5) * 0.5 + 0.5;
            // c runs from 170 to 250, and blue is c + 10 capped at 255, so the lightest veins
            // reach 255 in blue.
            const int c = int(170 + 80 * v);
            img.setPixel(x, y, qRgb(c, c, std::min(255, c + 10)));
        }
    return img;
}

QImage brick()
{
    QImage img(96, 64, QImage::Format_RGB32);
    img.fill(QColor(0xD8, 0xD0, 0xC0));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    // A fixed seed gives the same brick shades on every run.
    QRandomGenerator rng(7);
    for (int row = 0; row < 4; ++row)
        for (int col = -1; col < 3; ++col) {
            // Odd rows shift by half a brick, and starting at column -1 fills their left edge: row
            // 1, column -1 gives x = -48 + 24 + 2 = -22. Bricks of 44 × 12 in 48 × 16 cells leave
            // 4 pixels of mortar.
            const int x = col * 48 + (row % 2) * 24 + 2, y = row * 16 + 2;
            p.setBrush(QColor(150 + int(rng.bounded(40)), 50 + int(rng.bounded(20)), 35));
            p.drawRect(x, y, 44, 12);
        }
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mktextures DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(dir.path());
    // Once one save fails, the later textures are not saved.
    const bool ok = wood().save(dir.filePath("木纹.jpg"), "JPG", 90) && marble().save(dir.filePath("大理石.jpg"), "JPG", 90)
                 && brick().save(dir.filePath("砖墙.bmp"), "BMP");
    if (!ok) {
        std::fprintf(stderr, "mktextures: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
