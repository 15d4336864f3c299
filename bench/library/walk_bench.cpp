// The local search's folder walk over a generated tree of 100 000 files,
// against `find DIR -iname '*.swf'` on the same tree, timed in one run.
#include "library/folderwalk.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace orv;

namespace {
// 1000 folders in three levels, 100 files each, one in ten a movie, names
// in two scripts.
qsizetype buildTree(const QString &root)
{
    qsizetype movies = 0;
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 10; ++c) {
                const QString dir = root + QStringLiteral("/层%1/dir%2/子%3").arg(a).arg(b).arg(c);
                QDir().mkpath(dir);
                for (int i = 0; i < 100; ++i) {
                    const bool movie = i % 10 == 0;
                    movies += movie;
                    QFile f(dir + QStringLiteral("/文件%1%2").arg(i).arg(movie ? (i % 20 ? ".SWF" : ".swf") : ".jpg"));
                    f.open(QIODevice::WriteOnly);
                }
            }
    return movies;
}

template <typename F>
double bestOf(int runs, F f)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString root = tmp.path() + QStringLiteral("/tree");
    std::printf("building 100000 files ...\n");
    const qsizetype movies = buildTree(root);

    qsizetype walked = 0, found = 0;
    auto walk = [&] { walked = FolderWalk::walk(root + QLatin1Char('/')).size(); };
    auto find = [&] {
        QProcess p;
        p.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), QStringLiteral("*.swf")});
        p.waitForFinished(-1);
        found = p.readAllStandardOutput().count('\n');
    };
    walk(); // both start from a warm cache
    find();
    const double tWalk = bestOf(3, walk), tFind = bestOf(3, find);
    std::printf("movies in tree: %lld, walk found %lld, find found %lld\n", (long long)movies, (long long)walked, (long long)found);
    std::printf("walk: %.3f s   find -iname: %.3f s   ratio walk/find: %.2fx (goal <= 1.5x, walk < 2 s)\n", tWalk, tFind,
                tWalk / tFind);
    return walked == movies && found == movies ? 0 : 1;
}
