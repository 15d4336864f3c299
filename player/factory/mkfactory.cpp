// Writes the data files the program folder ships with: the factory settings
// (and a settings file identical to them), the list colours, the first-run
// marker and the empty history and web files.
#include "player/core/colordat.h"
#include "player/core/records.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QFile>
#include <cstdio>

using namespace orv;

static bool writeFactorySettings(const QString &path)
{
    QFile::remove(path);
    for (const Sets::Info &info : Sets::table()) {
        const RecordValue v = Sets::factoryValue(info);
        if (!v.isEmpty() && !records::write(path, info.record, v))
            return false;
    }
    return true;
}

static bool writeEmpty(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkfactory DATA-FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    const QString bk = dir + "/BKSETS.OVDATE";
    const QString sets = dir + "/SETS.OVDATE";
    bool ok = writeFactorySettings(bk);
    QFile::remove(sets);
    ok = ok && QFile::copy(bk, sets);
    ok = ok && ListColours{}.save(dir + "/Color.dat");
    QFile marker(dir + "/FirstRun.dat");
    ok = ok && marker.open(QIODevice::WriteOnly | QIODevice::Truncate) && marker.write("1") == 1;
    marker.close();
    ok = ok && writeEmpty(dir + "/HISTORY.OVDATE") && writeEmpty(dir + "/WEB.OVDATE");
    if (!ok) {
        std::fprintf(stderr, "mkfactory: could not write the data files in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
