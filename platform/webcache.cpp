/*
 * Saves downloaded SWF movies into the program's cache folder under the last part of their URL
 * path. Names that cannot serve as a file name are replaced by "movie.swf". The folder is created
 * on demand, and the bytes are written through writeFileAtomically.
 */
#include "platform/webcache.h"

#include "platform/filewrite.h"

#include <QDir>
#include <QFileInfo>

namespace orv::WebCache {

QString folderFor(const QString &xdgCacheHome, const QString &home)
{
    // XDG ignores a relative cache folder.
    const QString base = !xdgCacheHome.isEmpty() && QDir::isAbsolutePath(xdgCacheHome)
                             ? xdgCacheHome
                             : home + QStringLiteral("/.cache");
    return QDir::cleanPath(base + QStringLiteral("/orvane/Temporary Internet Files"));
}

QString folder()
{
    return folderFor(qEnvironmentVariable("XDG_CACHE_HOME"), QDir::homePath());
}

QString fileNameFor(const QUrl &url)
{
    const QString name = url.fileName(QUrl::FullyDecoded);
    // Names that are dot entries, contain "/" or NUL, or exceed 200 UTF-8 bytes are all replaced
    // by "movie.swf".
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QChar(0)) || name.toUtf8().size() > 200)
        return QStringLiteral("movie.swf");
    return name;
}

bool keep(const QUrl &url, const QByteArray &bytes)
{
    // FWS, CWS and ZWS are the SWF signatures for the uncompressed, zlib and LZMA forms; 8 bytes
    // is the size of the SWF header.
    const bool swf = bytes.size() >= 8 && (bytes.startsWith("FWS") || bytes.startsWith("CWS") || bytes.startsWith("ZWS"));
    if (!swf)
        return false;
    const QString dir = folder();
    if (!QDir().mkpath(dir))
        return false;
    return writeFileAtomically(dir + QLatin1Char('/') + fileNameFor(url), bytes);
}

} // namespace orv::WebCache
