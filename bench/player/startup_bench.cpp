// Start-up: launches the real player on a movie, headless unless a display
// is there, and times the first painted movie frame, as seen from outside
// (spawn to report) and inside (main to first paint). Runs on a private
// copy of the program folder so the build's settings stay as they are.
#include "swfwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orv::test;
using namespace orv::test::fixture;

namespace {

bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir src(from);
    for (const QFileInfo &fi : src.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir() ? !copyTree(fi.filePath(), target) : !QFile::copy(fi.filePath(), target))
            return false;
    }
    return true;
}

double median(std::vector<double> v)
{
    // Takes a copy so sorting leaves the caller's data alone; an even count gives the upper middle
    // ({4,1,3,2} gives 3), and an empty one gives 0.
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Runs from the first argument, at least 1, else 7.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("Orvane"));
    if (!copyTree(QStringLiteral(ORVANE_PROGRAM_DIR), folder)) {
        std::fprintf(stderr, "startup_bench: cannot copy the program folder %s\n", ORVANE_PROGRAM_DIR);
        return 1;
    }
    QFile::remove(folder + QStringLiteral("/DATA/FirstRun.dat"));
    // A cartoon-sized movie: a few hundred shapes on the first frame.
    SwfWriter w(6, 550, 400, 24, 10);
    for (int i = 0; i < 200; ++i) {
        // Twenty shapes per row, 500 apart, in ten rows 700 apart: shape 45 sits at (2500, 1400).
        w.tag(32, rectShape(uint16_t(i + 1), (i % 20) * 500, (i / 20) * 700, 480, 680, solidFill(0x203040FF + uint32_t(i) * 0x010305)));
        w.tag(26, placeObject2(i + 1, i + 1));
    }
    for (int f = 0; f < 10; ++f)
        w.showFrame();
    const QString movie = tmp.filePath(QStringLiteral("cartoon.swf"));
    QFile out(movie);
    out.open(QIODevice::WriteOnly);
    out.write(w.fws());
    out.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Headless only when neither display variable is set; an existing display is used as it is.
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("WAYLAND_DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::vector<double> outside, inside;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer t;
        // The timer starts before the spawn, so process creation counts toward the outside time.
        t.start();
        p.start(folder + QStringLiteral("/orvane"), {QStringLiteral("--first-frame-time"), movie});
        if (!p.waitForStarted(10000)) {
            std::fprintf(stderr, "startup_bench: the player does not start\n");
            return 1;
        }
        QByteArray line;
        // Reads until a whole line arrives or ten seconds pass with no output.
        while (!line.contains('\n') && p.waitForReadyRead(10000))
            line += p.readAllStandardOutput();
        // Taken at the report, before waiting for exit, so the player's shutdown is not counted.
        const double wall = t.nsecsElapsed() / 1e6;
        p.waitForFinished(10000);
        if (!line.startsWith("first-frame-ms=")) {
            std::fprintf(stderr, "startup_bench: no first frame reported\n");
            return 1;
        }
        outside.push_back(wall);
        // 15 is the length of "first-frame-ms=".
        inside.push_back(line.mid(15).trimmed().toDouble());
    }
    const double wall = median(outside), in = median(inside);
    std::printf("platform: %s, %d runs (medians)\n",
                env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("display")).toLocal8Bit().constData(), runs);
    // The time before main is the outside median minus the inside one.
    std::printf("start to first painted frame: %.1f ms (inside main: %.1f ms, before main: %.1f ms)\n", wall, in, wall - in);
    // E.g. 240 ms gives 0.80 of the target and 2.40 of the window.
    std::printf("ratio to the 300 ms target: %.2f; to a media player's 100 ms window: %.2f\n", wall / 300.0, wall / 100.0);
    return 0;
}
