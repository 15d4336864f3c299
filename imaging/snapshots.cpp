/*
 * Keeps the editors' undo history in BMP files found by name through resolve_; which files exist
 * is the whole state. begin and end bracket drawing mode. push and pop shift the ten-slot Bak ring
 * like a stack, and browse parks the live picture as NowBak on the first look back.
 */
#include "imaging/snapshots.h"

#include "imaging/bmp.h"

#include <QFile>

namespace orv {

SnapshotHistory::SnapshotHistory(std::function<QString(const QString &)> resolve) : resolve_(std::move(resolve)) {}

QString SnapshotHistory::bak(int i) const
{
    return resolve_(QStringLiteral("Bak%1.bmp").arg(i));
}

void SnapshotHistory::begin(const QImage &frame)
{
    clear();
    QFile::remove(resolve_(QStringLiteral("NowBak.bmp")));
    bmp::save(frame, resolve_(QStringLiteral("FullBak.bmp")));
}

void SnapshotHistory::end()
{
    clear();
    QFile::remove(resolve_(QStringLiteral("FullBak.bmp")));
    QFile::remove(resolve_(QStringLiteral("NowBak.bmp")));
}

void SnapshotHistory::clear()
{
    for (int i = 0; i < kRing; ++i)
        QFile::remove(bak(i));
}

void SnapshotHistory::startEdit()
{
    QFile::remove(resolve_(QStringLiteral("NowBak.bmp")));
}

void SnapshotHistory::push(const QImage &before)
{
    // Bak9 is dropped first so Bak8 has a free name to move to. Renaming from the top down keeps
    // every state, e.g. Bak0..Bak2 become Bak1..Bak3 before the new Bak0 is saved.
    QFile::remove(bak(kRing - 1));
    for (int k = kRing - 1; k >= 1; --k)
        QFile::rename(bak(k - 1), bak(k));
    bmp::save(before, bak(0));
}

QImage SnapshotHistory::pop()
{
    // Bak0 is loaded before the shift because the first pass removes it.
    const QImage back = bmp::load(bak(0));
    for (int i = 1; i < kRing; ++i) {
        QFile::remove(bak(i - 1));
        QFile::rename(bak(i), bak(i - 1));
    }
    QFile::remove(bak(kRing - 1));
    // Any parked live picture is given up, since the restored state is now the live one.
    QFile::remove(resolve_(QStringLiteral("NowBak.bmp")));
    return back;
}

QImage SnapshotHistory::browse(int k, const QImage &live)
{
    const QString now = resolve_(QStringLiteral("NowBak.bmp"));
    if (k == 0)
        return bmp::load(now);
    if (!QFile::exists(now))
        bmp::save(live, now);
    return bmp::load(bak(k - 1));
}

QImage SnapshotHistory::full() const
{
    return bmp::load(resolve_(QStringLiteral("FullBak.bmp")));
}

QImage SnapshotHistory::thumbnail(int k) const
{
    return k >= 1 && k <= kRing - 1 ? bmp::load(bak(k - 1)) : QImage();
}

bool SnapshotHistory::has(int index) const
{
    return QFile::exists(bak(index));
}

bool SnapshotHistory::parked() const
{
    return QFile::exists(resolve_(QStringLiteral("NowBak.bmp")));
}

} // namespace orv
