/*
 * Gathers the system-information figures from text files below a root folder, normally /proc, so
 * tests can supply their own files. The kernel and host strings fall back to QSysInfo when their
 * file is missing or empty. Memory figures combine meminfo with the process's own status and its
 * address-space limit. Drives come from the mounts file, and disk sizes from QStorageInfo.
 */
#include "platform/sysinfo.h"

#include <QFile>
#include <QHash>
#include <QStorageInfo>
#include <QSysInfo>
#include <sys/resource.h>

namespace orv {

namespace {
// Small text files of /proc only; anything larger is not what we expect.
QByteArray readSmall(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most 256 KiB is read. A file that cannot be opened gives an empty array, which callers
    // treat as missing.
    return f.read(256 * 1024);
}

// "Name:   1234 kB" lines into a table of KiB.
QHash<QByteArray, qint64> kibTable(const QByteArray &text)
{
    QHash<QByteArray, qint64> out;
    for (const QByteArray &line : text.split('\n')) {
        const int colon = line.indexOf(':');
        // Lines with no colon, or with nothing before it, are skipped.
        if (colon <= 0)
            continue;
        // Example: "MemTotal:  16314588 kB" gives the key "MemTotal" with the value 16314588; the
        // unit is dropped.
        const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const qint64 n = parts.value(0).toLongLong(&ok);
        if (ok)
            out.insert(line.left(colon), n);
    }
    return out;
}
} // namespace

ProcSystemInfo::ProcSystemInfo(QString procRoot) : root_(std::move(procRoot))
{
}

QString ProcSystemInfo::computerName() const
{
    const QByteArray name = readSmall(root_ + QStringLiteral("/sys/kernel/hostname")).trimmed();
    return name.isEmpty() ? QSysInfo::machineHostName() : QString::fromLocal8Bit(name);
}

QString ProcSystemInfo::kernelType() const
{
    const QByteArray t = readSmall(root_ + QStringLiteral("/sys/kernel/ostype")).trimmed();
    return t.isEmpty() ? QSysInfo::kernelType() : QString::fromLatin1(t);
}

QString ProcSystemInfo::kernelVersion() const
{
    const QByteArray v = readSmall(root_ + QStringLiteral("/sys/kernel/osrelease")).trimmed();
    return v.isEmpty() ? QSysInfo::kernelVersion() : QString::fromLatin1(v);
}

std::optional<MemoryFigures> ProcSystemInfo::memory() const
{
    const QHash<QByteArray, qint64> mem = kibTable(readSmall(root_ + QStringLiteral("/meminfo")));
    // A positive total is required, so the load percentage below never divides by zero.
    if (!mem.contains("MemTotal") || mem.value("MemTotal") <= 0)
        return std::nullopt;
    MemoryFigures m;
    m.physTotalKiB = mem.value("MemTotal");
    // When MemAvailable is absent, MemFree is used instead.
    m.physAvailKiB = mem.contains("MemAvailable") ? mem.value("MemAvailable") : mem.value("MemFree");
    // Example: a total of 16000000 with 4000000 available gives 75.
    m.loadPercent = int((m.physTotalKiB - m.physAvailKiB) * 100 / m.physTotalKiB);
    m.swapTotalKiB = mem.value("SwapTotal");
    m.swapAvailKiB = mem.value("SwapFree");
    // The address space this process may use, and what it leaves.
    qint64 limitKiB = (qint64(1) << 47) / 1024;
    rlimit rl{};
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        limitKiB = qint64(rl.rlim_cur / 1024);
    const QHash<QByteArray, qint64> self = kibTable(readSmall(root_ + QStringLiteral("/self/status")));
    m.virtTotalKiB = limitKiB;
    // A missing VmSize counts as 0, and the result is clamped so it never goes negative.
    m.virtAvailKiB = std::max<qint64>(0, limitKiB - self.value("VmSize"));
    return m;
}

QStringList ProcSystemInfo::drives() const
{
    QStringList out;
    for (const QByteArray &line : readSmall(root_ + QStringLiteral("/mounts")).split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // Only device-backed mounts are kept, which excludes proc, tmpfs and similar; a line needs
        // at least three fields.
        if (f.size() < 3 || !f[0].startsWith("/dev/"))
            continue;
        // Mount points escape blanks as \040.
        QString point = QString::fromLocal8Bit(f[1]).replace(QLatin1String("\\040"), QLatin1String(" "));
        // A mount point listed more than once is kept only once.
        if (!out.contains(point))
            out << point;
    }
    // "/" is always listed, even when it is not backed by a /dev device.
    if (!out.contains(QStringLiteral("/")))
        out << QStringLiteral("/");
    out.sort();
    return out;
}

std::optional<DiskFigures> ProcSystemInfo::disk(const QString &drive) const
{
    QStorageInfo s(drive);
    // An invalid, unready or zero-size file system gives nullopt rather than figures of zero.
    if (!s.isValid() || !s.isReady() || s.bytesTotal() <= 0)
        return std::nullopt;
    return DiskFigures{s.bytesFree(), s.bytesTotal()};
}

} // namespace orv
