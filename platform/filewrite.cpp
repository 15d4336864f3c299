/*
 * Writes whole files through QSaveFile and, for the program's own files, keeps a process-wide set
 * of paths whose last write failed, so the failure handler hears of each file once until it is
 * written again.
 */
#include "platform/filewrite.h"

#include <QSaveFile>
#include <QSet>

namespace orv {

namespace writes {
namespace {
Handler &handler()
{
    static Handler h;
    return h;
}
QSet<QString> &failing()
{
    static QSet<QString> s;
    return s;
}
} // namespace

void setFailureHandler(Handler h)
{
    handler() = std::move(h);
    // A new handler clears the set, so it hears of files already failing.
    failing().clear();
}

void failed(const QString &path)
{
    if (failing().contains(path))
        return;
    failing().insert(path);
    if (handler())
        handler()(path);
}

void succeeded(const QString &path)
{
    failing().remove(path);
}
} // namespace writes

bool replaceFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    // A file in a folder that refuses new files can still be replaced in place.
    file.setDirectWriteFallback(true);
    // An open failure or a short write discards the write and returns false without committing.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool writeFileAtomically(const QString &path, const QByteArray &data)
{
    const bool ok = replaceFile(path, data);
    if (ok)
        writes::succeeded(path);
    else
        writes::failed(path);
    return ok;
}

} // namespace orv
