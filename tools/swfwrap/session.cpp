/*
 * Builds Flash projectors and pulls movies back out of them, and keeps the builder's state apart
 * from any window. swfToExe writes the stub, the movie bytes and a trailer from
 * projector::trailer. exeToSwf uses projector::readTrailer to find the movie and copies it out.
 * Session::pick sets the folder, the extension and the item list, and convert then runs one
 * conversion per ticked item. readSettings and storeSettings carry the folders between runs as
 * "dir1" and "dir2".
 */
#include "tools/swfwrap/session.h"

#include "tools/projector/trailer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <sys/stat.h>

namespace orv::swfwrap {

namespace {

// Copies move at most 1 MiB per read, so a large movie is never held in memory whole.
constexpr qint64 kChunk = 1 << 20;

// Lets folder + name join into a path, so "C:/out" becomes "C:/out/". An empty folder stays empty,
// leaving a bare file name.
QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// True when both paths name one existing file (hard links and
// case-insensitive mounts included). The source is held open for reading
// while its target is written, so a target that is the source itself
// cannot be created.
bool sameFile(const QString &a, const QString &b)
{
    // A path that cannot be stat'ed, such as a target not yet created, counts as a different file.
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// For n = 2.5 MiB the reads are 1 MiB, 1 MiB and 0.5 MiB. An empty read before n bytes (end of
// file or an error) or a short write fails the copy.
bool copyBytes(QFile &from, QFile &to, qint64 n)
{
    while (n > 0) {
        const QByteArray chunk = from.read(std::min(n, kChunk));
        if (chunk.isEmpty() || to.write(chunk) != chunk.size())
            return false;
        n -= chunk.size();
    }
    return true;
}

// Each class that may read the file also gets execute. The result of setPermissions does not
// affect the conversion's return.
void makeExecutable(QFile &f)
{
    QFile::Permissions p = f.permissions();
    if (p & QFile::ReadOwner)
        p |= QFile::ExeOwner | QFile::ExeUser;
    if (p & QFile::ReadGroup)
        p |= QFile::ExeGroup;
    if (p & QFile::ReadOther)
        p |= QFile::ExeOther;
    f.setPermissions(p);
}

} // namespace

QString extensionOf(const QString &fileName)
{
    // The dot is kept, so "a.tar.swf" gives ".swf". Callers pass bare file names, so dots in
    // folders never count.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot);
}

QString changeExtension(const QString &fileName, const QString &ext)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "a.b.swf" with ".exe" gives "a.b.exe", and "movie" gives "movie.exe".
    return (dot < 0 ? fileName : fileName.left(dot)) + ext;
}

bool swfToExe(const QByteArray &stub, const QString &source, const QString &targetFolder)
{
    if (stub.isEmpty())
        return false;
    const QString target = withSlash(targetFolder) + changeExtension(QFileInfo(source).fileName(), kExeExt);
    // Replacing the source by its own projector would destroy the movie.
    if (sameFile(source, target))
        return false;
    QFile out(target);
    // An existing target is overwritten.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (out.write(stub) != stub.size())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false; // the target keeps the stub only
    // The length is the source's size at open, and it is written into the trailer.
    const qint64 n = in.size();
    // The trailer holds 32 bits of length.
    if (n > qint64(UINT32_MAX))
        return false;
    if (!copyBytes(in, out, n) || out.write(projector::trailer(uint32_t(n))) != projector::kTrailerSize)
        return false;
    if (!out.flush())
        return false;
    out.close();
    // Execute bits are set only after the file is closed, once all bytes have been written.
    makeExecutable(out);
    return true;
}

bool exeToSwf(const QString &source, const QString &targetFolder)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QString target = withSlash(targetFolder) + changeExtension(QFileInfo(source).fileName(), kSwfExt);
    // This check has to come before the target is truncated. Opening the source itself for writing
    // would wipe the movie before it is read.
    if (sameFile(source, target))
        return false;
    const projector::TrailerInfo t = projector::readTrailer(in);
    // A length beyond the file is a damaged projector, not an empty movie.
    if (t.status == projector::TrailerStatus::TooLong)
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Without a trailer the target stays empty and the file still counts as done.
    if (t.status == projector::TrailerStatus::Ok) {
        // readTrailer's read position does not matter, because the copy seeks to movieOffset
        // first.
        if (!in.seek(t.movieOffset) || !copyBytes(in, out, t.length))
            return false;
    }
    return out.flush();
}

QByteArray loadStub()
{
    QFile f(QStringLiteral(":/FLASH"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

Session::Session(const QString &programFolder, QByteArray stub)
    : stub_(std::move(stub)), sourceFolder_(withSlash(programFolder))
{
}

void Session::readSettings(QSettings &settings)
{
    const QString dir1 = settings.value(QStringLiteral("dir1")).toString();
    // Without a usable "dir1", "dir2" is ignored too and the defaults stay.
    if (dir1.isEmpty() || !QFileInfo(dir1).isDir())
        return;
    sourceFolder_ = dir1;
    targetFolder_ = settings.value(QStringLiteral("dir2")).toString();
    // Only a stored folder sets where the open dialog starts.
    openFolder_ = dir1;
}

void Session::storeSettings(QSettings &settings) const
{
    // sourceFolder_ is stored as it stands and is not checked.
    if (targetFolder_.isEmpty() || !QFileInfo(targetFolder_).isDir())
        return;
    settings.setValue(QStringLiteral("dir1"), sourceFolder_);
    settings.setValue(QStringLiteral("dir2"), targetFolder_);
    settings.sync();
}

void Session::pick(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const QFileInfo first(paths.first());
    // absolutePath has no trailing slash, so withSlash follows once the empty-target default has
    // copied it.
    sourceFolder_ = first.absolutePath();
    // Only the first file decides the direction, so a mixed pick is converted all one way.
    sourceExtension_ = extensionOf(first.fileName());
    if (targetFolder_.isEmpty())
        targetFolder_ = sourceFolder_;
    sourceFolder_ = withSlash(sourceFolder_);
    // Each pick replaces the list, and every new item starts ticked.
    items_.clear();
    for (const QString &p : paths)
        items_.push_back({QFileInfo(p).fileName(), true});
}

int Session::convert()
{
    if (targetFolder_.isEmpty() || !QFileInfo(targetFolder_).isDir())
        return -1;
    targetFolder_ = withSlash(targetFolder_);
    // Only an exact ".swf" builds projectors; any other extension, ".SWF" or none included, goes
    // to exeToSwf.
    const bool toExe = sourceExtension_ == kSwfExt;
    int failed = 0;
    for (Item &item : items_) {
        if (!item.ticked)
            continue;
        const QString source = sourceFolder_ + item.name;
        const bool ok = toExe ? swfToExe(stub_, source, targetFolder_) : exeToSwf(source, targetFolder_);
        // With three ticked items and one failure, convert returns 1. Only the failed item stays
        // ticked, so a retry repeats just that one.
        if (ok)
            item.ticked = false;
        else
            ++failed;
    }
    return failed;
}

QString Session::button1Caption() const
{
    return sourceExtension_ == kExeExt ? msg::kToSwf : msg::kToExe;
}

QString Session::itemPath(int index) const
{
    // An index out of range gives an empty path, just as setTicked ignores it.
    if (index < 0 || index >= int(items_.size()))
        return {};
    return sourceFolder_ + items_[size_t(index)].name;
}

void Session::setTicked(int index, bool ticked)
{
    if (index >= 0 && index < int(items_.size()))
        items_[size_t(index)].ticked = ticked;
}

} // namespace orv::swfwrap
