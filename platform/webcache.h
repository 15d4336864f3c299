#pragma once
// The program's own web cache: every movie the player or the web window
// downloads is kept there under its own file name, and the cache search
// walks it.
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace orv::WebCache {

// $XDG_CACHE_HOME/orvane/Temporary Internet Files, with ~/.cache standing in
// when the variable is unset, empty or not an absolute path.
QString folderFor(const QString &xdgCacheHome, const QString &home);
// The folder for this process's environment.
QString folder();

// The file name a download is kept under: the last part of the address's
// path, or "movie.swf" when that is empty or unusable.
QString fileNameFor(const QUrl &url);
// Keeps a downloaded movie (SWF bytes only); false when not kept.
bool keep(const QUrl &url, const QByteArray &bytes);

} // namespace orv::WebCache
