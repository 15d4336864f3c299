// Music mode's running cost: CPU seconds per second of playback of its two
// invisible players (echo on) over a real movie, against a budget of 5 % of
// one core; then the resident size after every 10 movies of a list of 50.
#include "flash/flashplayer.h"
#include "library/libraryhost.h"
#include "library/musicfrm.h"
#include "platform/mastervolume.h"
#include "swfwriter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>

using namespace orv;

namespace {

// Answers every question with no or an empty string and accepts every file, so no dialog waits on
// a person during timing.
class QuietHost : public LibraryHost {
public:
    void show(QWidget *, const Notice &) override {}
    bool askYesNo(QWidget *, const QString &, const QString &) override { return false; }
    QString openFileName(QWidget *, const QString &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(QWidget *, const QString &) override { return {}; }
    QStringList playlist() const override { return {}; }
    QString currentMovie() const override { return {}; }
    int appendToPlaylist(const QString &) override { return -1; }
    void playEntryAt(int) override {}
    bool canOpen(const QString &) const override { return true; }
    void listsChanged() override {}
    void menusChanged() override {}
};

double cpuSeconds()
{
    // Process CPU time summed over all threads, so both players and the event loop count.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

long residentKiB()
{
    // Reads the "VmRSS:   12345 kB" line: after the six-character tag, the trimmed text splits on
    // spaces and its first part, 12345, is the KiB; -1 when the file cannot be read or has no such
    // line.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void run(int ms)
{
    // A nested event loop that quits after ms milliseconds, so timers and players keep running
    // while main waits.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A fixture with frames only, for machines without the samples.
QString fixture(const QTemporaryDir &dir, int i)
{
    test::SwfWriter w(8, 320, 240, 24, 240);
    for (int f = 0; f < 240; ++f)
        w.showFrame();
    const QString path = dir.filePath(QStringLiteral("fixture%1.swf").arg(i));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(w.fws());
    return path;
}

// Movies of a samples folder that the player opens, largest first (the
// sound ones carry their sound data).
QStringList samples(const QStringList &folders)
{
    const QString root = QStringLiteral(ORVANE_SAMPLES_DIR "/swf");
    QStringList found;
    for (const QString &sub : folders) {
        QDir d(root + QLatin1Char('/') + sub);
        // QDir::Size sorts the largest files first.
        for (const QFileInfo &fi : d.entryInfoList({QStringLiteral("*.swf")}, QDir::Files, QDir::Size)) {
            // Each file is opened in a throwaway player and kept only when it has an engine and at
            // least one frame.
            FlashPlayer probe;
            probe.setMovie(fi.absoluteFilePath());
            if (probe.engine() && probe.TotalFrames() > 0)
                found << fi.absoluteFilePath();
        }
    }
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, since that is when the platform plugin is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Playback seconds from the first argument, at least 1, else 60.
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    setMasterVolume(std::make_unique<StandInMasterVolume>());
    QTemporaryDir tmp;
    QuietHost host;

    const QStringList sound = samples({QStringLiteral("sound")});
    const QStringList real = samples({QStringLiteral("sound"), QStringLiteral("timeline"), QStringLiteral("render")});
    const QString movie = sound.isEmpty() ? fixture(tmp, 0) : sound.first();
    std::printf("movie: %s%s\n", qPrintable(QFileInfo(movie).fileName()), sound.isEmpty() ? " (fixture; no samples)" : "");

    double perSecond = 0;
    {
        MusicFrm w(host, tmp.path(), 0, 0xFFFFFF);
        w.rules().enter({movie}, movie, 2); // loop order: it plays the whole time
        w.rules().toggleEcho();
        // Half a second of warm-up before the clocks start, so loading the movie is not counted.
        run(500);
        QElapsedTimer wall;
        wall.start();
        const double c0 = cpuSeconds();
        run(seconds * 1000);
        const double cpu = cpuSeconds() - c0;
        const double played = wall.nsecsElapsed() / 1e9;
        // E.g. 1.2 CPU s over 60 s played is 0.02 per second: 2.0 % of a core, 0.40 of the 5 %
        // budget.
        perSecond = cpu / played;
        std::printf("two invisible players, %d frames, echo on: %.1f s played, %.3f CPU s, %.4f CPU s per second "
                    "(%.1f %% of one core; ratio to the 5 %% budget %.2f)\n",
                    w.flash1()->TotalFrames(), played, cpu, perSecond, perSecond * 100, perSecond / 0.05);
    }

    // 50 movies one after the other, as a long list plays.
    QStringList list;
    for (int i = 0; i < 50; ++i)
        list << (real.isEmpty() ? fixture(tmp, i % 5) : real[i % real.size()]);
    MusicFrm w(host, tmp.path(), 0, 0xFFFFFF);
    w.rules().enter(list, list.first(), 1);
    w.rules().toggleEcho();
    // The baseline, taken before any movie changes.
    const long start = residentKiB();
    std::printf("resident at the start: %ld KiB\n", start);
    for (int i = 0; i < 50; ++i) {
        w.rules().select(i);
        w.rules().playSelected();
        run(300);
        // Every tenth movie prints the resident size and its change from the baseline.
        if ((i + 1) % 10 == 0)
            std::printf("after %2d movies: %ld KiB resident (%+ld KiB)\n", i + 1, residentKiB(), residentKiB() - start);
    }
    return 0;
}
