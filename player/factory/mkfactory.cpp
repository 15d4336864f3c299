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

// The plain skin every installation has: its colours and its idle picture.
static bool writeDefaultSkin(const QString &skins)
{
    const QString file = skins + "/Classic.skin";
    QFile::remove(file);
    bool ok = records::write(file, SkinFile::TextColour, RecordValue::int32(0x000000))
           && records::write(file, SkinFile::BackColour, RecordValue::int32(0xF0E8E0));
    QDir().mkpath(skins + "/Classic.skins");
    QImage logo(550, 400, QImage::Format_RGB32);
    QPainter p(&logo);
    QLinearGradient g(0, 0, 0, 400);
    g.setColorAt(0, QColor(0x1E, 0x3A, 0x5F));
    g.setColorAt(1, QColor(0x0B, 0x16, 0x25));
    p.fillRect(logo.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xE8, 0xF0, 0xFF));
    QFont f(QStringLiteral("Sans"), 48, QFont::Bold);
    p.setFont(f);
    p.drawText(QRect(0, 120, 550, 90), Qt::AlignCenter, QStringLiteral("Orvane"));
    f.setPointSize(16);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(0x9F, 0xB8, 0xD8));
    p.drawText(QRect(0, 220, 550, 40), Qt::AlignCenter, QStringLiteral("Flash 播放器"));
    p.end();
    return ok && logo.save(skins + "/Classic.skins/logo.jpg", "JPEG", 92);
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkfactory DATA-FOLDER SKINS-FOLDER\n");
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
    ok = ok && writeDefaultSkin(QString::fromLocal8Bit(argv[2]));
    if (!ok) {
        std::fprintf(stderr, "mkfactory: could not write the data files in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
